// The state of the format engine during a run: the unit table, the statement
// in progress, the parsed-format cache, the output record buffer, the holder
// of internal records and what the fatal report tells. A run owns one engine
// (through its fio::context); the engine's code finds it through `current`,
// the one pointer of the thread, fetched once per statement.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "format/stmt.h"

namespace fio {

// Parsed formats by their text. Only texts that parse are kept, so a text in
// error is parsed (and reported) again at every statement.
struct text_hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct cached {
  std::unique_ptr<entry[]> e;
  int end = 0;
};
inline constexpr std::size_t max_cached = 512;
// A text met lately at the same place in memory, with its key in the map: a
// statement of a program's own texts finds its format after one comparison
// of characters, whatever other formats came in between.
struct recent_text {
  const char *p = nullptr;
  std::size_t n = 0;
  const std::string *text = nullptr;
  const cached *c = nullptr;
};
inline constexpr std::size_t recent_slots = 64;
struct format_cache {
  std::unordered_map<std::string, cached, text_hash, std::equal_to<>> map;
  recent_text recent[recent_slots];
  parsed_format scratch;     // a text parsed when the cache is full
};

struct engine {
  engine() = default;
  engine(const engine &) = delete;
  engine &operator=(const engine &) = delete;
  ~engine();                 // closes what is still connected, without reports

  unit table[max_unit + 1];  // units 0, 5 and 6 connected on first use
  bool started = false;      // the standard units are connected
  bool reporting = false;    // the fatal report is closing the units: no further report
  create_hooks hooks{};      // told of the files that opens create
  stmt st{};                 // the statement in progress, or the latest one
  record_buffer out_buf{};   // the characters of every output record
  unit internal{};           // the record holder of an internal read
  format_cache formats;
  report_state rstate{};
  fold_pass fold_frames[max_nest + 2]{};
  // Work buffers of the editors: the characters of a numeric input field,
  // the conversion text of a real.
  char *tbuf = nullptr;
  long tcap = 0;
  char *fbuf = nullptr;
  long fcap = 0;
  // Switched off, the engine takes the general paths that the tests and the
  // fuzzing targets compare the quick ones with: every repeat walked one by
  // one (fold_passes), input items through the general walk and editors
  // (in_shortcuts), output steps between items through the general walk
  // (out_shortcuts). A statement takes them at its start.
  bool fold_passes = true, in_shortcuts = true, out_shortcuts = true;
  long long out_limit = pos_cap;   // see out_limit in stmt.h
  long long out_budget = -1;
  int last_status = 0;       // the status of the latest statement that ended
  // An end met where no exception may leave (see fio.h): raised at the
  // engine's next use, or taken up where the run is caught.
  std::optional<run_end> pending;
  // Files held in memory, by the name a run opens them with.
  std::unordered_map<std::string, std::string> memory_in;
  std::unordered_map<std::string, std::string *> memory_out;
};

// The engine of the run in progress on this thread.
inline thread_local constinit engine *current = nullptr;
// The engine of a thread that uses the format engine outside any run (a
// test, a tool calling it directly), made on its first use.
engine *own_engine();
inline engine &cx() {
  engine *e = current;
  if (!e) [[unlikely]] e = own_engine();
  return *e;
}

// Ends the run: every statement object still alive becomes inert, and the
// end goes to the place that started the run.
[[noreturn]] void end_run(run_end r);
// Keeps r as the pending end of the run (the first one kept stays).
void defer(run_end &&r);
// Raises the pending end, if there is one: the first step of every use of
// the engine.
[[noreturn]] void raise_pending(engine &e);
inline void go_on(engine &e) {
  if (e.pending) [[unlikely]] raise_pending(e);
}

}  // namespace fio
