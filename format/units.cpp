// The unit table and the operations on whole units.
#include "format/units.h"

#include "format/engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "format/status.h"

namespace fio {
namespace {

// Creates name exclusively (it never replaces a file), between the run's
// hooks.
std::FILE *create(const std::string &name) {
  const create_hooks &hooks = cx().hooks;
  if (hooks.before) hooks.before();
  std::FILE *f = std::fopen(name.c_str(), "w+x");
  const int e = errno;
  if (hooks.after) hooks.after(f ? name.c_str() : nullptr);
  errno = e;
  return f;
}

void preconnect(unit &u, std::FILE *f, bool reads) {
  u.f = f;
  u.connected = u.std_stream = true;
  u.can_read = reads;
  u.can_write = !reads;
  u.writing = !reads;
}

// After writing, a file opened without status ends at the last record written.
// False when the file could not be written or cut.
bool trim(unit &u) {
  if (!u.trim_at_close || !u.writing || !u.seekable) return true;
  if (u.memory) {
    if (u.mem && static_cast<std::size_t>(u.mpos) < u.mem->size()) u.mem->resize(static_cast<std::size_t>(u.mpos));
    return true;
  }
  if (std::fflush(u.f) != 0) return false;
  long at = std::ftell(u.f);
  if (at < 0) return true;
  std::error_code ec;
  std::filesystem::resize_file(u.name, static_cast<std::uintmax_t>(at), ec);
  return !ec;
}

// The failure of a unit found with no statement of it in progress: at a
// flush before the end of a run, or at a close.
[[noreturn]] void close_failed(int n, const std::string &name) {
  fatal_closed(e_write, "close", n, name);
}

// A unit connected to memory; its stream fields as for a file.
void on_memory(unit &u, std::string *mem, bool reads, bool writes) {
  u.f = nullptr;
  u.connected = true;
  u.std_stream = false;
  u.seekable = true;
  u.blank_zero = false;
  u.can_read = reads;
  u.can_write = writes;
  u.writing = false;
  u.eof = false;
  u.trim_at_close = false;
  u.have = false;
  u.memory = true;
  u.discard = mem == nullptr;
  u.mem = mem;
  u.mpos = 0;
}

}  // namespace

unit *units() {
  // Connected on first use in each run: every unit is closed where the run ends.
  engine &e = cx();
  if (!e.started) [[unlikely]] {
    e.started = true;
    preconnect(e.table[0], stderr, false);
    preconnect(e.table[5], stdin, true);
    preconnect(e.table[6], stdout, false);
  }
  return e.table;
}

bool grow(char *&p, long &cap, long need) {
  if (need <= cap) return true;
  long c = cap < 256 ? 256 : cap;
  while (c < need) c *= 2;
  void *q = std::realloc(p, static_cast<std::size_t>(c));
  if (!q) return false;
  p = static_cast<char *>(q);
  cap = c;
  return true;
}

unit *attach(engine &e, int n, int *st) {
  unit &u = e.table[n];   // the standard units are connected: a statement has begun
  if (u.connected) return &u;
  int r = open_unit(n, std::to_string(n), status_kw::none, false);
  if (r != 0) {
    *st = r;
    return nullptr;
  }
  return &u;
}

namespace {

// The record of n characters now in the line, and the status of its read: a
// line that ended without its line feed may have ended at an error.
int record_read(unit &u, long n, bool terminated) {
  u.terminated = terminated;
  // A carriage return before the line feed belongs to the line end.
  if (terminated && n > 0 && u.line[n - 1] == '\r') --n;
  u.len = n;
  u.pos = 0;
  u.have = true;
  if (!terminated && u.f && std::ferror(u.f)) return errno > 0 && errno < 100 ? errno : e_read;
  return 0;
}

// The next line of u one character at a time, for a stream that met an error
// before: each read tries the stream again.
int fetch_chars(unit &u) {
  long n = 0;
  int c;
  std::FILE *f = u.f;
  for (;;) {
    c = getc_unlocked(f);
    if (c == EOF || c == '\n') break;
    if (n == u.cap && !grow(u.line, u.cap, n + 1)) {
      u.len = n;
      u.pos = 0;
      u.have = false;
      return e_space;
    }
    u.line[n++] = static_cast<char>(c);
  }
  return record_read(u, n, c == '\n');
}

// The next line of a unit on memory, as from a stream.
int fetch_memory(unit &u) {
  const std::string &t = *u.mem;
  const std::size_t at = static_cast<std::size_t>(u.mpos) < t.size() ? static_cast<std::size_t>(u.mpos) : t.size();
  const std::size_t lf = t.find('\n', at);
  const bool terminated = lf != std::string::npos;
  const long n = static_cast<long>((terminated ? lf : t.size()) - at);
  if (n > 0 && !grow(u.line, u.cap, n)) {
    u.len = u.pos = 0;
    u.have = false;
    return e_space;
  }
  if (n > 0) std::memcpy(u.line, t.data() + at, static_cast<std::size_t>(n));
  u.mpos = static_cast<long>(at) + n + (terminated ? 1 : 0);
  return record_read(u, n, terminated);
}

// One record onto a unit on memory, over what stands at its position.
bool write_memory(unit &u, const char *p, long n, bool lf) {
  if (u.discard) return true;
  std::string &t = *u.mem;
  const std::size_t k = static_cast<std::size_t>(n > 0 ? n : 0) + (lf ? 1 : 0);
  const std::size_t at = static_cast<std::size_t>(u.mpos);
  if (at == t.size()) {
    t.append(p, static_cast<std::size_t>(n > 0 ? n : 0));
    if (lf) t.push_back('\n');
  } else {
    if (t.size() < at + k) t.resize(at + k);
    if (n > 0) std::memcpy(t.data() + at, p, static_cast<std::size_t>(n));
    if (lf) t[at + k - 1] = '\n';
  }
  u.mpos = static_cast<long>(at + k);
  return true;
}

}  // namespace

int fetch(unit &u) {
  if (u.memory) [[unlikely]] return fetch_memory(u);
  // A prompt stays visible before the program waits for the keyboard.
  if (u.f == stdin) std::fflush(stdout);
  std::FILE *f = u.f;
  if (std::ferror(f)) return fetch_chars(u);
  // The line is taken from the stream's buffer in one piece, NUL bytes
  // included, up to its line feed or the end of the stream. The end of the
  // stream stays seen: a read after it waits for nothing, as before.
  std::size_t cap = static_cast<std::size_t>(u.cap);
  const ssize_t got = getdelim(&u.line, &cap, '\n', f);
  u.cap = static_cast<long>(cap);
  // No line and neither the end nor an error of the stream: memory ran out.
  if (got < 0 && !std::ferror(f) && !std::feof(f)) {
    u.len = u.pos = 0;
    u.have = false;
    return e_space;
  }
  long n = got > 0 ? static_cast<long>(got) : 0;
  const bool terminated = n > 0 && u.line[n - 1] == '\n';
  return record_read(u, terminated ? n - 1 : n, terminated);
}

bool to_reading(unit &u) {
  if (!u.can_read) return false;
  if (u.writing) {
    if (u.f) {
      std::fflush(u.f);
      if (u.seekable) std::fseek(u.f, 0, SEEK_CUR);
    }
    u.writing = false;
  }
  return true;
}

bool to_writing(unit &u) {
  if (!u.can_write) return false;
  if (!u.writing) {
    if (u.seekable && u.f) std::fseek(u.f, 0, SEEK_CUR);
    u.have = false;
    u.writing = true;
  }
  return true;
}

bool write_record(unit &u, const char *p, long n, bool lf) {
  // One statement is in progress at a time and a stream belongs to one run:
  // it needs no lock.
  if (u.memory) [[unlikely]] return write_memory(u, p, n, lf);
  bool ok = n <= 0 || fwrite_unlocked(p, 1, static_cast<std::size_t>(n), u.f) == static_cast<std::size_t>(n);
  if (lf)
    ok = putc_unlocked('\n', u.f) != EOF && ok;
  else
    ok = std::fflush(u.f) == 0 && ok;
  // The error indicator also keeps a failure of an earlier flush of the buffer.
  return ok && !ferror_unlocked(u.f);
}

int open_unit(int n, const std::string &name, status_kw kw, bool blank_zero) {
  if (n < 0 || n > max_unit) return e_unit;
  if (name.empty()) return e_nullname;
  if (name.find('\0') != std::string::npos) return EINVAL;
  unit &u = units()[n];
  if (u.connected && !u.std_stream && u.name == name) {
    if (kw == status_kw::new_) return e_exists;
    u.blank_zero = blank_zero;
    return 0;
  }
  engine &e = cx();
  if (auto m = e.memory_in.find(name); m != e.memory_in.end()) {
    if (kw == status_kw::new_) return e_exists;
    if (u.connected) close_unit(n);
    on_memory(u, nullptr, true, false);
    u.text = m->second;
    u.mem = &u.text;
    u.discard = false;
    u.blank_zero = blank_zero;
    u.name = name;
    return 0;
  }
  if (auto m = e.memory_out.find(name); m != e.memory_out.end() && kw != status_kw::old_) {
    if (u.connected) close_unit(n);
    on_memory(u, m->second, true, true);
    if (m->second) m->second->clear();
    u.blank_zero = blank_zero;
    u.trim_at_close = kw == status_kw::none;
    u.name = name;
    return 0;
  }
  std::FILE *f = nullptr;
  bool r = true, w = true;
  errno = 0;
  switch (kw) {
    case status_kw::old_: {
      f = std::fopen(name.c_str(), "r");
      if (!f) return errno > 0 ? errno : ENOENT;
      w = false;
      std::error_code ec;
      if (std::filesystem::is_directory(name, ec)) {
        std::fclose(f);
        return EISDIR;
      }
      break;
    }
    case status_kw::new_:
      // Created exclusively: an existing file is never replaced.
      f = create(name);
      if (!f) return errno == EEXIST ? e_exists : (errno > 0 ? errno : e_write);
      break;
    case status_kw::none:
      f = std::fopen(name.c_str(), "r+");
      if (!f && errno == ENOENT) {
        errno = 0;
        f = create(name);
      }
      if (!f && errno == EACCES) {
        errno = 0;
        f = std::fopen(name.c_str(), "r");
        w = false;
      }
      if (!f) return errno > 0 ? errno : ENOENT;
      break;
  }
  if (u.connected) close_unit(n);
  u.f = f;
  u.connected = true;
  u.std_stream = false;
  u.seekable = std::ftell(f) >= 0;
  u.blank_zero = blank_zero;
  u.can_read = r;
  u.can_write = w;
  u.writing = false;
  u.eof = false;
  u.trim_at_close = kw == status_kw::none;
  u.name = name;
  u.have = false;
  u.memory = u.discard = false;
  u.mem = nullptr;
  return 0;
}

int rewind_unit(int n) {
  if (n < 0 || n > max_unit) return e_unit;
  unit &u = units()[n];
  if (!u.connected) return 0;
  if (!u.seekable) return e_backspace;
  if (u.memory) {
    trim(u);
    u.mpos = 0;
    u.eof = u.have = u.writing = false;
    return 0;
  }
  if (!trim(u) || std::fflush(u.f) != 0 || std::ferror(u.f)) return e_write;
  if (std::fseek(u.f, 0, SEEK_SET) != 0) return e_backspace;
  std::clearerr(u.f);
  u.eof = false;
  u.have = false;
  u.writing = false;
  return 0;
}

bool close_unit(int n) {
  engine &e = cx();
  unit &u = units()[n];
  if (!u.connected) return true;
  bool ok = trim(u);
  if (u.memory)
    ;   // nothing held back: every record is in memory already
  else if (u.std_stream)
    ok = std::fflush(u.f) == 0 && !(u.can_write && std::ferror(u.f)) && ok;
  else
    ok = (!u.can_write || !std::ferror(u.f)) && std::fclose(u.f) == 0 && ok;
  u.f = nullptr;
  u.connected = u.std_stream = false;
  u.have = u.eof = u.writing = false;
  u.memory = u.discard = false;
  u.mem = nullptr;
  std::string().swap(u.text);
  if (!ok && u.can_write && !e.reporting) {
    std::string name;
    name.swap(u.name);
    if (std::uncaught_exceptions() == 0) close_failed(n, name);
    // Closed by a destructor while the run's end unwinds: the report waits
    // for the place where the run is caught, as the first failure at the end.
    try {
      close_failed(n, name);
    } catch (run_end &r) {
      defer(std::move(r));
    }
  }
  u.name.clear();
  return ok;
}

void close_units() {
  unit *t = units();
  for (int n = 0; n <= max_unit; ++n)
    if (t[n].connected) close_unit(n);
}

void close_after_report() {
  cx().reporting = true;
  close_units();
}

void end_units(engine &e, run_end &r) {
  if (e.pending && !r.fatal) r = std::move(*e.pending);
  e.pending.reset();
  if (!r.fatal) {
    try {
      close_units();
    } catch (run_end &f) {   // a unit that could not be closed
      r = std::move(f);
    }
  }
  if (r.fatal) close_after_report();
  // The next run starts as a program does.
  e.reporting = false;
  e.started = false;
  e.st = stmt{};
  e.rstate = report_state{};
  e.last_status = 0;
}

void flush_units() {
  unit *t = units();
  for (int n = 0; n <= max_unit; ++n) {
    unit &u = t[n];
    if (u.connected && u.can_write && !u.memory && (std::fflush(u.f) != 0 || std::ferror(u.f)))
      close_failed(n, u.name);
  }
}

// ---- The operations of the public interface ------------------------------------

int probe(std::string_view name, status_kw st) {
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  const std::string path(name.substr(0, n));
  if (path.empty()) return e_nullname;
  if (path.find('\0') != std::string::npos) return EINVAL;
  const engine &e = cx();
  if (e.memory_in.contains(path)) return st == status_kw::new_ ? e_exists : 0;
  if (e.memory_out.contains(path) && st != status_kw::old_) return 0;
  struct stat sb;
  if (st == status_kw::old_) {
    // A named pipe is not opened to try it: that would wait for a writer, or
    // take the writer's connection, before the run itself opens it.
    if (stat(path.c_str(), &sb) == 0 && S_ISFIFO(sb.st_mode))
      return access(path.c_str(), R_OK) == 0 ? 0 : errno;
    errno = 0;
    std::FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return errno > 0 ? errno : ENOENT;
    std::fclose(f);
    return stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode) ? EISDIR : 0;
  }
  if (lstat(path.c_str(), &sb) == 0) return e_exists;
  if (errno != ENOENT) return errno;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (stat(dir.c_str(), &sb) != 0) return errno;
  if (!S_ISDIR(sb.st_mode)) return ENOTDIR;
  return access(dir.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

std::string open_reason(int st) {
  if (st == e_exists) return std::strerror(EEXIST);
  if (const char *m = message(st)) return m;
  return std::strerror(st);
}

void close(int unit) {
  engine &e = cx();
  go_on(e);
  if (unit < 0 || unit > max_unit) return;
  try {
    close_unit(unit);
  } catch (run_end &r) {   // destructors close units: the end waits for the next use
    defer(std::move(r));
  }
}

void close_all() {
  go_on(cx());
  close_units();
}

void flush_all() {
  go_on(cx());
  flush_units();
}

void stop(int status) {
  go_on(cx());
  end_run(run_end{.status = status, .fatal = false, .report = {}});
}

void watch_creates(create_hooks h) { cx().hooks = h; }

int make_dir(const char *name) {
  const create_hooks &hooks = cx().hooks;
  if (hooks.before) hooks.before();
  const int r = ::mkdir(name, 0777) == 0 ? 0 : errno;
  if (r == 0 && hooks.made_dir) hooks.made_dir(name);
  if (hooks.after) hooks.after(nullptr);
  return r;
}

void work_complete() {
  if (const create_hooks &hooks = cx().hooks; hooks.complete) hooks.complete();
}

void attach_stream(int n, std::FILE *f, bool reads) {
  go_on(cx());
  if (n < 0 || n > max_unit) return;
  unit &u = units()[n];
  if (u.connected) close_unit(n);
  preconnect(u, f, reads);
  u.seekable = u.blank_zero = u.trim_at_close = false;
  u.memory = u.discard = false;
  u.mem = nullptr;
}

void attach_text(int n, std::string text) {
  go_on(cx());
  if (n < 0 || n > max_unit) return;
  unit &u = units()[n];
  if (u.connected) close_unit(n);
  on_memory(u, nullptr, true, false);
  u.text = std::move(text);
  u.mem = &u.text;
  u.discard = false;
}

void attach_output(int n, std::string *sink) {
  go_on(cx());
  if (n < 0 || n > max_unit) return;
  unit &u = units()[n];
  if (u.connected) close_unit(n);
  on_memory(u, sink, false, true);
  if (sink) u.mpos = static_cast<long>(sink->size());
}

void memory_file(std::string name, std::string text) { cx().memory_in[std::move(name)] = std::move(text); }

void memory_output(std::string name, std::string *sink) { cx().memory_out[std::move(name)] = sink; }

// ---- Contexts and runs ---------------------------------------------------------

engine::~engine() {
  for (unit &u : table) {
    if (u.f && !u.std_stream) std::fclose(u.f);
    else if (u.f) std::fflush(u.f);
    std::free(u.line);
  }
  std::free(out_buf.p);
  std::free(tbuf);
  std::free(fbuf);
}

engine *own_engine() {
  // Kept until the process ends; its streams are flushed by the library's
  // own end of the process.
  current = new engine;
  return current;
}

void end_run(run_end r) {
  engine &e = cx();
  // Statement objects alive on the way out do nothing more.
  e.st.busy = false;
  e.st.dead = true;
  e.rstate.active = false;
  throw r;
}

void defer(run_end &&r) {
  engine &e = cx();
  if (!e.pending) e.pending = std::move(r);
}

void raise_pending(engine &e) {
  run_end r = std::move(*e.pending);
  e.pending.reset();
  end_run(std::move(r));
}

context::context() : e_(std::make_unique<engine>()) {}
context::~context() = default;

namespace {

// Runs f with e as the current engine.
template <class F>
void on(engine *e, F f) {
  engine *was = current;
  current = e;
  struct restore {
    engine *was;
    ~restore() { current = was; }
  } r{was};
  f();
}

result run_on(engine &e, const std::function<void()> &body) {
  result r;
  try {
    body();
  } catch (run_end &end) {
    r = std::move(end);
  } catch (...) {
    // Another exception leaves the run: the units are closed first.
    run_end quiet{.status = 0, .fatal = true, .report = {}};
    end_units(e, quiet);
    throw;
  }
  end_units(e, r);
  return r;
}

}  // namespace

void context::attach_text(int unit, std::string text) { on(e_.get(), [&] { fio::attach_text(unit, std::move(text)); }); }
void context::attach_output(int unit, std::string *sink) { on(e_.get(), [&] { fio::attach_output(unit, sink); }); }
void context::memory_file(std::string name, std::string text) {
  on(e_.get(), [&] { fio::memory_file(std::move(name), std::move(text)); });
}
void context::memory_output(std::string name, std::string *sink) {
  on(e_.get(), [&] { fio::memory_output(std::move(name), sink); });
}

result run(context &c, const std::function<void()> &body) {
  result r;
  on(&c.state(), [&] { r = run_on(c.state(), body); });
  return r;
}

result run(const std::function<void()> &body) { return run_on(cx(), body); }


}  // namespace fio
