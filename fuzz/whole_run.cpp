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
// Input: the data file, the separator line "@@keys@@", then the keyboard
// script.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "dichotab/dichotab.h"

namespace {

namespace fs = std::filesystem;

std::string get(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

const std::string &run_dir() {
  static std::string d;
  if (d.empty()) {
    char t[] = "/tmp/fuzz-run-XXXXXX";
    if (!mkdtemp(t)) std::abort();
    d = t;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(d, ec);
    });
  }
  return d;
}

// Everything in the directory but the data file, by name.
std::map<std::string, std::string> written() {
  std::map<std::string, std::string> m;
  std::error_code ec;
  for (const auto &e : fs::recursive_directory_iterator(run_dir(), ec)) {
    const std::string rel = fs::relative(e.path(), run_dir(), ec).string();
    if (rel == "d") continue;
    m[rel] = e.is_regular_file() ? get(e.path()) : std::string("(not a file)");
  }
  return m;
}

void clear_but_data() {
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(run_dir(), ec))
    if (e.path().filename() != "d") fs::remove_all(e.path(), ec);
}

// The report's first line: a context word or words, ": ", a message.
bool designed_report(const std::string &err) {
  if (err.rfind("format too complicated:\n", 0) == 0) return true;
  std::size_t e = err.find('\n');
  std::string_view l(err.data(), e == std::string::npos ? err.size() : e);
  std::size_t c = l.find(": ");
  return c != std::string_view::npos && c != 0;
}

[[noreturn]] void finding(const char *what, const dt::outcome &r) {
  std::fprintf(stderr, "whole run of dichotab: %s (status %d%s); report:\n%.4000s\n", what, r.status,
               r.fatal ? ", fatal" : "", r.report.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *p, std::size_t n) {
  std::string_view in(reinterpret_cast<const char *>(p), n);
  const std::string_view sep = "\n@@keys@@\n";
  const std::size_t at = in.find(sep);
  const std::string_view data = at == std::string_view::npos ? in : in.substr(0, at);
  const std::string_view keys = at == std::string_view::npos ? std::string_view{} : in.substr(at + sep.size());
  const std::string &d = run_dir();
  clear_but_data();
  {
    std::ofstream f(d + "/d", std::ios::binary | std::ios::trunc);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!f) std::abort();
  }

  // The run works in its directory: the names it is given are relative.
  const std::string home = fs::current_path().string();
  if (chdir(d.c_str()) != 0) std::abort();
  dt::options o;
  o.dialogue = true;
  o.keyboard = std::string(keys);
  o.console = dt::sink::text();
  o.keep_result = false;
  const dt::outcome first = dt::run(o);
  const std::map<std::string, std::string> files = written();
  clear_but_data();
  const dt::outcome again = dt::run(o);
  if (chdir(home.c_str()) != 0) std::abort();

  const bool ok = (!first.fatal && first.status >= dt::st_done && first.status <= dt::st_refused) ||
                  (first.fatal && designed_report(first.report));
  if (!ok) finding("an end of no designed kind", first);
  if (keys.find('/') != std::string_view::npos) return 0;
  if (again.status != first.status || again.fatal != first.fatal || again.report != first.report ||
      again.refusal != first.refusal || again.console != first.console || again.errors != first.errors ||
      written() != files)
    finding("a second run that differs from the first", again);
  return 0;
}
