// Test helpers: fresh files, units connected to them, and runs in a child
// process whose standard streams are captured.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/process_end.h"
#include "format/fio.h"
#include "tests/files.h"

namespace fio_test {

// A directory of the test process, removed when that process (not a child) ends.
inline const std::string &temp_dir() {
  static std::string d;
  static pid_t owner = 0;
  if (d.empty()) {
    char t[] = "/tmp/fio-test-XXXXXX";
    if (!mkdtemp(t)) std::abort();
    d = t;
    owner = getpid();
    std::atexit([] {
      if (getpid() == owner) {
        std::error_code ec;
        std::filesystem::remove_all(d, ec);
      }
    });
  }
  return d;
}

// A path no test has used yet.
inline std::string fresh_path(const char *tag = "f") {
  static int n = 0;
  return temp_dir() + "/" + tag + std::to_string(getpid()) + "_" + std::to_string(++n);
}

using test_files::slurp;
using test_files::spit;

inline constexpr int out_unit = 20;   // output tests write here
inline constexpr int in_unit = 21;    // input tests read here

// Everything body writes to unit 20, connected to a fresh file.
template <class F>
std::string output_of(F body) {
  std::string p = fresh_path("out");
  EXPECT_EQ(fio::open(out_unit, p, fio::status_kw::new_, false, true), 0);
  body();
  fio::close(out_unit);
  return slurp(p);
}

// Connects unit 21 to a fresh file holding text.
inline std::string input(const std::string &text, bool blank_zero = false) {
  std::string p = fresh_path("in");
  spit(p, text);
  fio::close(in_unit);
  EXPECT_EQ(fio::open(in_unit, p, fio::status_kw::old_, blank_zero, true), 0);
  return p;
}

// A record written under fmt with the given values.
template <class... T>
std::string line_of(std::string_view fmt, const T &...v) {
  return output_of([&] { (fio::out(out_unit, fmt) << ... << v); });
}

struct child {
  std::string out, err;   // standard output and error of the child
  bool aborted = false;   // ended by abort()
  int code = -1;          // exit status when it exited
};

// Runs body in a child process with in on its standard input, as a program's
// run: the child ends as a program's main ends it (a body that returns ends
// it with status 0, a fatal report by abort()).
template <class F>
child in_child(const std::string &in, F body) {
  std::string pi = fresh_path("stdin"), po = fresh_path("stdout"), pe = fresh_path("stderr");
  spit(pi, in);
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(pi.c_str(), "r", stdin) || !std::freopen(po.c_str(), "w", stdout) ||
        !std::freopen(pe.c_str(), "w", stderr))
      std::_Exit(99);
    common::end_process(fio::run(body));
  }
  int st = 0;
  waitpid(pid, &st, 0);
  child c;
  c.out = slurp(po);
  c.err = slurp(pe);
  c.aborted = WIFSIGNALED(st) && WTERMSIG(st) == SIGABRT;
  c.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return c;
}

}  // namespace fio_test
