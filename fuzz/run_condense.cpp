// Whole runs of condense in process, through its interface: a fuzzed table
// with fuzzed options, read from memory, its files written to memory.
//
// A run must end as the program ends: written (status 0, a data file and a
// key file, warnings only), refused (status 1, every line a message of
// condense's own), options that conflict refused before anything (status 2),
// or interrupted when the cancel hook said so. A run again on the same
// options must give the same bytes. Anything else is a finding, as is a
// crash, a sanitizer's report, a hang or unbounded memory (the fuzzer's
// limits).
//
// Input: byte 0 the layout (bits 0-1: wide, long, database, wide) and the
// options (bit 2 --transpose or --sort, bits 3-4 the first column: guess,
// names, none, guess; bit 5 --decimal-comma, bit 6 a title, bit 7 options
// whatever the layout); byte 1 the delimiter (bits 0-1: from the header, ",",
// ";", tab), whether the run is made twice (bit 3) and the cancel point
// (bits 4-7: 0 never, else the run is cancelled at that poll); then the
// title line when byte 0 asks for one, then the table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "condense/condense.h"
#include "fuzz/harness.h"

namespace {

[[noreturn]] void finding(const char *what, const condense::result &r) {
  std::fprintf(stderr, "run_condense: %s (status %d)\nstandard error:\n%.4000s\n", what, r.status, r.err.c_str());
  std::abort();
}

// Every line of text begins with prefix.
bool lines_begin(const std::string &text, std::string_view prefix) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (std::string_view(text).substr(at, prefix.size()) != prefix) return false;
    const std::size_t e = text.find('\n', at);
    if (e == std::string::npos) return false;   // every message ends its line
    at = e + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *p, std::size_t n) {
  fuzz::bytes in{p, n};
  const unsigned a = in.byte(), b = in.byte();
  condense::options o;
  o.lay = (a & 3) == 1 ? condense::layout::long_ : (a & 3) == 2 ? condense::layout::database : condense::layout::wide;
  const bool wide = o.lay == condense::layout::wide, db = o.lay == condense::layout::database;
  // Options that go with the layout; bit 7 lets any of them through, so
  // that the refusal of a conflict is run too.
  const bool any = a & 0x80;
  o.transpose = (a & 0x04) && (wide || any);
  o.sort = (a & 0x04) && (!wide || any);
  const unsigned first = (a >> 3) & 3;
  if (wide || any) o.first = first == 1 ? condense::names_col::names : first == 2 ? condense::names_col::none
                                                                                 : condense::names_col::guess;
  if (!db || any) {
    o.decimal_comma = a & 0x20;
    static constexpr char delims[] = {0, ',', ';', '\t'};
    o.delimiter = delims[b & 3];
  }
  if (a & 0x40) o.title = std::string(in.line());
  const std::string table(in.rest());
  o.text = table;
  o.input = "t.csv";
  o.output = "t.dat";
  o.files = condense::to::memory;
  o.messages = condense::console::memory;
  const unsigned cancel_at = b >> 4;
  int polls = 0;
  if (cancel_at) o.cancel = [&] { return ++polls >= static_cast<int>(cancel_at); };

  const condense::result r = condense::run(o);
  switch (r.end) {
    case condense::ending::written:
      if (r.status != 0) finding("written with a status", r);
      if (r.data.empty() || r.key.rfind("kind,number,name,original\n", 0) != 0) finding("written without its files", r);
      if (!lines_begin(r.err, "condense: warning: ")) finding("written with a message that is no warning", r);
      break;
    case condense::ending::refused:
      if (r.status != 1 || r.err.empty() || !lines_begin(r.err, "condense: t.csv")) finding("refused without its message", r);
      break;
    case condense::ending::not_done:
      if (condense::conflict(o).empty()) finding("not done with options that go together", r);
      break;
    case condense::ending::interrupted:
      if (!cancel_at || polls < static_cast<int>(cancel_at)) finding("interrupted without a cancel", r);
      break;
    case condense::ending::fatal: finding("the fatal report on memory", r);
  }
  if (cancel_at && r.end != condense::ending::interrupted && polls >= static_cast<int>(cancel_at))
    finding("went on after its cancel", r);

  // Runs share nothing: the same run again, the same bytes.
  if (b & 0x08) {
    polls = 0;
    const condense::result again = condense::run(o);
    if (again.end != r.end || again.status != r.status || again.err != r.err || again.data != r.data ||
        again.key != r.key)
      finding("a second run differs", r);
  }
  return 0;
}
