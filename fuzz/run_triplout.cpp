// Whole runs of triplout in process, through its interface, on a fuzzed
// condensed data file and keyboard script: the dialogue run of the program
// with no arguments, in a directory of its own holding the data file "d".
//
// A run must end by a normal end (status 0), a stop through hold (status 1)
// or the engine's fatal report (a report whose first line is a context and a
// message). Each input is run twice, the directory emptied of all but "d" in
// between: the second run must end and write exactly as the first, so that
// nothing of one run reaches the next (unless the keyboard holds a "/": a
// name typed with it may make a file outside the directory, which the second
// run then finds). A run that stops at no limit and prints no number too wide
// for its field runs a third time, large: it must end and write exactly as
// the first. Anything else is a finding, as are a sanitizer's report and a
// hang.
//
// Input: the data file, the separator line "@@keys@@", then the keyboard
// script.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/whole_run.h"
#include "triplout/triplout.h"

using namespace whole;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *p, std::size_t n) {
  const std::string_view keys = prepare(p, n);
  const std::string &d = run_dir();

  // The run works in its directory: the names it is given are relative.
  const std::string home = fs::current_path().string();
  if (chdir(d.c_str()) != 0) std::abort();
  tri::options o;
  o.dialogue = true;
  o.keyboard = std::string(keys);
  o.console = tri::console_to::memory;
  o.lim = {.maxnum = 2000, .maxcpl = 64, .maxcrd = 400};   // a hundredth: see whole_run.cpp
  const tri::result first = tri::run(o);
  const std::map<std::string, std::string> files = written();
  clear_but_data();
  const tri::result again = tri::run(o);
  const std::map<std::string, std::string> again_files = written();
  // The closing text aside, no run of six asterisks: no field overflowed.
  std::string shown = first.console + first.errors;
  for (std::size_t at; (at = shown.find("*************************")) != std::string::npos;) shown.erase(at, 25);
  const bool classic_fits = shown.find("redimensioned") == std::string::npos &&
                            shown.find("******") == std::string::npos;
  std::map<std::string, std::string> large_files;
  tri::result large;
  if (classic_fits) {
    clear_but_data();
    o.large = true;
    large = tri::run(o);
    large_files = written();
  }
  if (chdir(home.c_str()) != 0) std::abort();

  const bool ok = (!first.fatal && (first.status == 0 || first.status == 1) && !first.cancelled) ||
                  (first.fatal && designed_report(first.report));
  if (!ok) finding("triplout", "an end of no designed kind", first);
  if (keys.find('/') != std::string_view::npos) return 0;
  if (classic_fits && (large.status != first.status || large.fatal != first.fatal || large.report != first.report ||
                       large.console != first.console || large.errors != first.errors || large_files != files))
    finding("triplout", "a large run that differs from the classic one", large);
  if (again.status != first.status || again.fatal != first.fatal || again.report != first.report ||
      again.console != first.console || again.errors != first.errors || again_files != files)
    finding("triplout", "a second run that differs from the first", again);
  return 0;
}
