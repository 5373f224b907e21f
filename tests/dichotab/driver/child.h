// Runs one piece of a dichotab run in a child process, in a fresh directory,
// with a keyboard script on standard input, and collects what it wrote: the
// console, standard error, the listing, and a dump of tables the piece chose
// to report. Every routine of a run may end it through hold, so nothing of it
// runs in the test process itself.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "common/process_end.h"
#include "dichotab/base/put.h"
#include "format/fio.h"
#include "tests/dichotab/run_names.h"
#include "tests/files.h"

namespace child {

struct outcome {
  int status = -1;        // exit status, or 128 + signal
  std::string console, stderr_, listing, dump;
  std::string dir;        // the run directory, kept for further looks
  std::string file(const std::string &name) const;
};

using test_files::slurp;
using test_files::spit;

inline std::string outcome::file(const std::string &name) const { return slurp(dir + "/" + name); }

struct setup {
  std::string keys;                                        // keyboard script
  std::vector<std::pair<std::string, std::string>> files;  // put into the run directory
  bool data = true;      // the data file opened old on DATA (when a DATA file is given)
  bool listing = true;   // the listing opened new on LIST
};

// Runs body in the child; what body returns is the dump. The child ends with
// the normal stop when body returns.
inline outcome run(const setup &s, const std::function<std::string()> &body) {
  char tmpl[] = "/tmp/dtchild.XXXXXX";
  outcome o;
  o.dir = mkdtemp(tmpl);
  spit(o.dir + "/.keys", s.keys);
  bool has_data = false;
  for (const auto &[n, t] : s.files) {
    spit(o.dir + "/" + n, t);
    if (n == "DATA") has_data = true;
  }
  std::cout.flush();
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(o.dir.c_str()) != 0) _exit(90);
    int k = open(".keys", O_RDONLY);
    int c = open(".console", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(k, 0);
    dup2(c, 1);
    dup2(e, 2);
    common::end_process(fio::run([&] {
      if (has_data && s.data) fio::open(dt::dfile, "DATA", fio::status_kw::old_, false, false);
      if (s.listing) fio::open(dt::lst, "LIST", fio::status_kw::new_, false, false);
      std::string d = body();
      spit(".dump", d);
      fio::stop();
    }));
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  o.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  o.console = slurp(o.dir + "/.console");
  o.stderr_ = slurp(o.dir + "/.stderr");
  o.listing = slurp(o.dir + "/LIST");
  o.dump = slurp(o.dir + "/.dump");
  return o;
}

inline outcome run(const std::string &keys, const std::function<std::string()> &body) {
  setup s;
  s.keys = keys;
  return run(s, body);
}

// Lines of text, each with its line end.
inline std::string lines(std::initializer_list<std::string> ls) {
  std::string r;
  for (const auto &l : ls) r += l + "\n";
  return r;
}

// GCC 12 at -O2 and above reports -Wrestrict inside std::string when a
// literal is joined to a temporary string ("x" + std::to_string(i)): the
// insert it inlines copies between two buffers that never overlap, a false
// positive of that compiler (its bug 105329). The warning is silenced around
// the code that builds such strings, and only there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
// The values v(1..n) of a table, blank-separated, for a dump.
template <class V> std::string list(V v, int n) {
  std::string r;
  for (int i = 1; i <= n; ++i) r += (i > 1 ? " " : "") + std::to_string(v(i));
  return r;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace child
