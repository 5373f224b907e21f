// Whole runs of dichotab in process, through its interface, on a fuzzed
// condensed data file and keyboard script: the dialogue run of the program
// with no arguments, in a directory of its own holding the data file "d".
//
// A run must end by a normal end (status 0), a stop through hold (status 1),
// a refusal (status 2) or the engine's fatal report (a report whose first
// line is a context and a message). Each input is run twice, the directory
// emptied of all but "d" in between: the second run must end and write
// exactly as the first (status, report, console, standard error and every
// file), so that nothing of one run reaches the next (unless the keyboard
// holds a "/": a name typed with it may make a file outside the directory,
// which the second run then finds). Anything else is a finding, as are a
// sanitizer's report and a hang (the fuzzer's timeout bounds a run).
//
// The run's limits are a tenth of the classic ones (in the classic relations):
// every stop at a limit is as near as in a classic run of ten times the data,
// and the tables cost a tenth to set up, so that a campaign runs ten times as
// many runs.
//
// Input: the data file, the separator line "@@keys@@", then the keyboard
// script.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "dichotab/dichotab.h"
#include "fuzz/whole_run.h"

using namespace whole;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *p, std::size_t n) {
  const std::string_view keys = prepare(p, n);
  const std::string &d = run_dir();

  // The run works in its directory: the names it is given are relative.
  const std::string home = fs::current_path().string();
  if (chdir(d.c_str()) != 0) std::abort();
  dt::options o;
  o.dialogue = true;
  o.keyboard = std::string(keys);
  o.console = dt::sink::text();
  o.keep_result = false;
  o.lim = {.MMAX = 999, .maxspe = 999, .maxdat = 61998};
  const dt::outcome first = dt::run(o);
  const std::map<std::string, std::string> files = written();
  clear_but_data();
  const dt::outcome again = dt::run(o);
  if (chdir(home.c_str()) != 0) std::abort();

  const bool ok = (!first.fatal && first.status >= dt::st_done && first.status <= dt::st_refused) ||
                  (first.fatal && designed_report(first.report));
  if (!ok) finding("dichotab", "an end of no designed kind", first);
  if (keys.find('/') != std::string_view::npos) return 0;
  if (again.status != first.status || again.fatal != first.fatal || again.report != first.report ||
      again.refusal != first.refusal || again.console != first.console || again.errors != first.errors ||
      written() != files)
    finding("dichotab", "a second run that differs from the first", again);
  return 0;
}
