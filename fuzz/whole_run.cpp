// Whole runs of a program (PROG_PATH, built with the sanitizers) on a fuzzed
// condensed data file and keyboard script, one process per input.
//
// One process each, because a run cannot be reset in-process: its designed
// ends leave the process (the fatal report aborts it; a normal end and a
// stop through hold exit it), and its tables, shared blocks, unit table,
// parsed-format cache and exit handlers are static state set up once per
// process, which the program itself never resets.
//
// A run must end within the bounds (CPU seconds, memory, file size, wall
// time) by a normal end or stop (status 0) or by the engine's fatal report
// (an abort whose standard error begins with the report's first line).
// Anything else is a finding: a sanitizer report, another signal, a hang.
//
// Input: the data file (written as "d"), the separator line "@@keys@@",
// then the keyboard script.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

const std::string &run_dir() {
  static std::string d;
  if (d.empty()) {
    char t[] = "/tmp/fuzz-run-XXXXXX";
    if (!mkdtemp(t)) std::abort();
    d = t;
  }
  return d;
}

void put(const std::string &path, std::string_view s) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  while (!s.empty()) {
    ssize_t k = ::write(fd, s.data(), s.size());
    if (k <= 0) std::abort();
    s.remove_prefix(static_cast<std::size_t>(k));
  }
  ::close(fd);
}

std::string get(const std::string &path) {
  std::string s;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    char b[4096];
    for (std::size_t k; (k = std::fread(b, 1, sizeof b, f)) > 0;) s.append(b, k);
    std::fclose(f);
  }
  return s;
}

void clear_dir() {
  std::string cmd = "find '" + run_dir() + "' -mindepth 1 -delete";
  if (std::system(cmd.c_str()) != 0) std::abort();
}

// The report's first line: a context word or words, ": ", a message.
bool designed_report(const std::string &err) {
  if (err.rfind("format too complicated:\n", 0) == 0) return true;
  std::size_t e = err.find('\n');
  std::string_view l(err.data(), e == std::string::npos ? err.size() : e);
  std::size_t c = l.find(": ");
  if (c == std::string_view::npos || c == 0) return false;
  if (err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *p, std::size_t n) {
  std::string_view in(reinterpret_cast<const char *>(p), n);
  const std::string_view sep = "\n@@keys@@\n";
  std::size_t at = in.find(sep);
  std::string_view data = at == std::string_view::npos ? in : in.substr(0, at);
  std::string_view keys = at == std::string_view::npos ? std::string_view{} : in.substr(at + sep.size());
  const std::string &d = run_dir();
  clear_dir();
  put(d + "/d", data);
  put(d + "/.keys", keys);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(d.c_str()) != 0) _exit(120);
    int i = ::open(".keys", O_RDONLY), o = ::open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644),
        e = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0 || e < 0) _exit(121);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    rlimit cpu{10, 10}, fsz{64 << 20, 64 << 20};
    setrlimit(RLIMIT_CPU, &cpu);
    setrlimit(RLIMIT_FSIZE, &fsz);
    setenv("ASAN_OPTIONS", "hard_rss_limit_mb=1024:malloc_limit_mb=1024:exitcode=77:detect_leaks=0", 1);
    setenv("UBSAN_OPTIONS", "halt_on_error=1:exitcode=77:print_stacktrace=1", 1);
    unsetenv("LLVM_PROFILE_FILE");
    execl(PROG_PATH, PROG_PATH, static_cast<char *>(nullptr));
    _exit(122);
  }
  int st = 0;
  timespec nap{0, 2000000};
  for (int waited = 0;; ++waited) {
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) break;
    if (waited == 15000) {   // 30 seconds of wall time
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      std::fprintf(stderr, "whole run: no end within 30 seconds\n");
      std::abort();
    }
    nanosleep(&nap, nullptr);
  }
  std::string err = get(d + "/.err");
  bool ok = (WIFEXITED(st) && WEXITSTATUS(st) == 0) ||
            (WIFSIGNALED(st) && WTERMSIG(st) == SIGABRT && designed_report(err));
  if (!ok) {
    std::fprintf(stderr, "whole run of %s ended %s %d; standard error:\n%.4000s\n", PROG_PATH,
                 WIFEXITED(st) ? "with status" : "by signal", WIFEXITED(st) ? WEXITSTATUS(st) : WTERMSIG(st),
                 err.c_str());
    std::abort();
  }
  return 0;
}
