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
// time) by a normal end (status 0), a stop through hold (status 1) or the
// engine's fatal report (an abort whose standard error begins with the
// report's first line).
// Anything else is a finding: a sanitizer report, another signal, a hang.
//
// Input: the data file (written as "d"), the separator line "@@keys@@",
// then the keyboard script.
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
  std::error_code ec;
  for (const auto &e : std::filesystem::directory_iterator(run_dir(), ec)) std::filesystem::remove_all(e.path(), ec);
}

// The report's first line: a context word or words, ": ", a message. A
// sanitizer's finding is no abort: the run exits with status 77.
bool designed_report(const std::string &err) {
  if (err.rfind("format too complicated:\n", 0) == 0) return true;
  std::size_t e = err.find('\n');
  std::string_view l(err.data(), e == std::string::npos ? err.size() : e);
  std::size_t c = l.find(": ");
  if (c == std::string_view::npos || c == 0) return false;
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
  // Spawned, not forked: the harness process is large, and a copy of it
  // would cost more than the run. The limits are set on the child at once.
  static const std::string p_in = d + "/.keys", p_out = d + "/.out", p_err = d + "/.err";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, d.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, p_in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, p_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, p_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  static char asan[] = "ASAN_OPTIONS=hard_rss_limit_mb=1024:malloc_limit_mb=1024:exitcode=77:detect_leaks=0";
  static char ubsan[] = "UBSAN_OPTIONS=halt_on_error=1:exitcode=77:print_stacktrace=1";
  char *envp[] = {asan, ubsan, nullptr};
  char prog[] = PROG_PATH;
  char *argv[] = {prog, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, prog, &fa, nullptr, argv, envp) != 0) std::abort();
  posix_spawn_file_actions_destroy(&fa);
  rlimit cpu{10, 10}, fsz{64 << 20, 64 << 20};
  prlimit(pid, RLIMIT_CPU, &cpu, nullptr);
  prlimit(pid, RLIMIT_FSIZE, &fsz, nullptr);
  int st = 0;
  timespec nap{0, 500000};
  for (int waited = 0;; ++waited) {
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) break;
    if (waited == 60000) {   // 30 seconds of wall time
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      std::fprintf(stderr, "whole run: no end within 30 seconds\n");
      std::abort();
    }
    nanosleep(&nap, nullptr);
  }
  std::string err = get(d + "/.err");
  bool ok = (WIFEXITED(st) && (WEXITSTATUS(st) == 0 || WEXITSTATUS(st) == 1)) ||
            (WIFSIGNALED(st) && WTERMSIG(st) == SIGABRT && designed_report(err));
  if (!ok) {
    std::fprintf(stderr, "whole run of %s ended %s %d; standard error:\n%.4000s\n", PROG_PATH,
                 WIFEXITED(st) ? "with status" : "by signal", WIFEXITED(st) ? WEXITSTATUS(st) : WTERMSIG(st),
                 err.c_str());
    std::abort();
  }
  return 0;
}
