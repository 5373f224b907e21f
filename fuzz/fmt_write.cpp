// Formatted output of integer, real and character values under a fuzzed
// format, to a unit or into a character variable. The records go to a sink
// with a fixed budget of records and characters; reaching it ends the input
// as an exhausted memory would; runs of words go in through the bulk
// transfer. Where the format is cheap enough to walk every repeat, the run
// that folds repeats and takes the quick paths (the steps between items
// without the sink, the bulk transfer) must write the same bytes as the run
// that walks every repeat and writes every item through the general walk.
//
// Input: a flags byte, a value count byte, the format text up to a line
// feed, then the bytes the values are taken from.
#include "fuzz/harness.h"

namespace {

std::string written;   // what the last run wrote

std::string run(std::uint8_t flags, int count, std::string_view fmt, std::string_view vals, bool fold,
                bool budget) {
  static char ibuf[64];
  char *mem = nullptr;
  std::size_t len = 0;
  std::FILE *f = open_memstream(&mem, &len);
  if (!f) std::abort();
  fio::unit &u = fio::units()[20];
  u.f = f;
  u.connected = true;
  u.std_stream = false;
  u.seekable = false;
  u.can_read = false;
  u.can_write = u.writing = true;
  u.name = "fuzz";
  fio::cx().fold_passes = fold;
  fio::cx().out_shortcuts = fold;
  fio::cx().out_limit = 1 << 14;
  fio::cx().out_budget = budget ? 1 << 14 : -1;
  std::memset(ibuf, '#', sizeof ibuf);
  bool internal = flags & 1;
  int ilen = 1 + (flags >> 3) % 63;
  fuzz::guarded([&] {
    fio::out o = internal ? fio::out(ibuf, ilen, fmt) : fio::out(20, fmt);
    fuzz::bytes v{reinterpret_cast<const std::uint8_t *>(vals.data()), vals.size()};
    for (int k = 0; k < count; ++k) {
      switch ((k + (flags >> 1)) % 4) {
        case 0: {
          std::uint32_t x = 0;
          for (int b = 0; b < 4; ++b) x = x << 8 | v.byte();
          o << static_cast<std::int32_t>(x);
          break;
        }
        case 1: {
          std::uint32_t x = 0;
          for (int b = 0; b < 4; ++b) x = x << 8 | v.byte();
          float r;
          std::memcpy(&r, &x, 4);
          o << r;
          break;
        }
        case 2: {
          static fio::word w[8];
          int l = v.byte() % 9;
          for (int q = 0; q < l; ++q)
            for (int b = 0; b < 4; ++b) w[q].c[b] = static_cast<char>(v.byte());
          if (fold) {
            o.words(w, l);
          } else {
            for (int q = 0; q < l; ++q) o << w[q];
          }
          break;
        }
        default: {
          // Static: a fatal end jumps past the destructors of this frame.
          static std::string s;
          s.clear();
          int l = v.byte() % 24;
          for (int b = 0; b < l; ++b) s.push_back(static_cast<char>(v.byte()));
          o << std::string_view(s);
          break;
        }
      }
    }
    o.end();
  });
  fio::cx().fold_passes = true;
  fio::cx().out_shortcuts = true;
  fio::cx().out_limit = fio::pos_cap;
  fio::cx().out_budget = -1;
  u.connected = false;
  u.f = nullptr;
  std::fclose(f);
  std::string r(mem, len);
  std::free(mem);
  if (internal) r.append("|").append(ibuf, sizeof ibuf);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *p, std::size_t n) {
  fuzz::bytes in{p, n};
  std::uint8_t flags = in.byte();
  int count = in.byte() % 40;
  std::string fmt(in.line());
  std::string_view vals = in.rest();
  // Records take their characters straight in only while no budget is
  // counted. A format whose every repeat is cheap to walk can write only so
  // much (a reversion after a pass that took no item stops the statement, so
  // it is walked at most once an item), and runs without the budget, so that
  // the comparison covers those paths too.
  const bool budget = fuzz::literal_cost(fmt) * static_cast<long long>(fmt.size() + 1) >= (1LL << 21);
  fuzz::folded_as_literal(
      fmt, [&](bool fold) { return run(flags, count, fmt, vals, fold, budget); },
      [](const std::string &a, const std::string &b) { return a == b; });
  return 0;
}
