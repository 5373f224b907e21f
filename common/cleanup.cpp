// The list of what a run has created, and the signal handler that removes it.
#include "common/cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "format/fio.h"

namespace common {

namespace {

struct made {
  char *name;
  bool dir;
};

// The list: changed only with the signals held off; the handler reads it.
made *list = nullptr;
int nlist = 0, caplist = 0;

const char *program = "";
volatile sig_atomic_t complete = 0;
int held = 0;   // hold_signals calls not yet released
sigset_t saved;

constexpr int caught[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t caught_set() {
  sigset_t s;
  sigemptyset(&s);
  for (int g : caught) sigaddset(&s, g);
  return s;
}

// ---- What the handler may call: write, unlink, rmdir and _exit only ---------

void put(const char *s, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(2, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}
void put(const char *s) { put(s, std::strlen(s)); }

// A name on the one line: control characters shown as '?'.
void put_name(const char *s) {
  char buf[256];
  std::size_t n = 0;
  for (; *s; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    buf[n++] = c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    if (n == sizeof buf) {
      put(buf, n);
      n = 0;
    }
  }
  put(buf, n);
}

const char *signal_name(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
    default: return "a signal";
  }
}

extern "C" void on_signal(int sig) {
  if (!complete) {
    put(program);
    put(": stopped by ");
    put(signal_name(sig));
    bool any = false;
    for (int i = nlist - 1; i >= 0; --i) {
      const int r = list[i].dir ? ::rmdir(list[i].name) : ::unlink(list[i].name);
      if (r != 0) continue;
      put(any ? ", " : "; removed ");
      put_name(list[i].name);
      any = true;
    }
    put(any ? "\n" : "; nothing to remove\n");
  }
  // The status of an interrupted run: 128 and the signal's number.
  _exit(128 + sig);
}

void add(const char *name, bool dir) {
  hold_signals();
  if (nlist == caplist) {
    const int c = caplist == 0 ? 16 : 2 * caplist;
    void *p = std::realloc(list, static_cast<std::size_t>(c) * sizeof(made));
    if (!p) {   // memory gone: the name cannot be kept, the run goes on
      release_signals();
      return;
    }
    list = static_cast<made *>(p);
    caplist = c;
  }
  char *copy = strdup(name);
  if (copy) list[nlist++] = {copy, dir};
  release_signals();
}

}  // namespace

void open_std_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: fd itself, the ones below it being open.
    const int n = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (n < 0) _exit(2);   // no console to say it on, and none may be faked
    if (n != fd) {
      dup2(n, fd);
      ::close(n);
    }
  }
}

void catch_signals(const char *prog) {
  program = prog;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sa.sa_mask = caught_set();   // one handler at a time
  for (int g : caught) {
    struct sigaction old {};
    sigaction(g, nullptr, &old);
    // A signal ignored by whoever started the program (nohup, a background
    // job) stays ignored; a closed standard output always ends the run.
    if (g != SIGPIPE && old.sa_handler == SIG_IGN) continue;
    sigaction(g, &sa, nullptr);
  }
}

void work_complete() { complete = 1; }

void made_file(const char *name) { add(name, false); }
void made_dir(const char *name) { add(name, true); }

int make_dir(const char *name) {
  hold_signals();
  const int r = ::mkdir(name, 0777) == 0 ? 0 : errno;
  if (r == 0) made_dir(name);
  release_signals();
  return r;
}

fio::create_hooks unit_hooks() {
  return {.before = hold_signals,
          .after =
              [](const char *name) {
                if (name) made_file(name);
                release_signals();
              },
          .made_dir = made_dir,
          .complete = work_complete};
}

void watch_unit_creates() { fio::watch_creates(unit_hooks()); }

void hold_signals() {
  if (held++ > 0) return;
  const sigset_t s = caught_set();
  sigprocmask(SIG_BLOCK, &s, &saved);
}

void release_signals() {
  if (held == 0 || --held > 0) return;
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

void remove_made() {
  hold_signals();
  for (int i = nlist - 1; i >= 0; --i) {
    if (list[i].dir) ::rmdir(list[i].name);
    else ::unlink(list[i].name);
    std::free(list[i].name);
  }
  nlist = 0;
  release_signals();
}

}  // namespace common
