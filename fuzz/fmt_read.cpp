// Formatted input of records under a fuzzed format into integer, real,
// character and logical items, from a unit or from an internal buffer, with
// errors and end of file handled by the caller, and through the bulk reads of
// pairs. Where the format is cheap enough to walk every repeat, the run that
// folds repeats and takes the quick paths (fields straight from the record,
// the bulk reads) must give the same items and status as the run that walks
// every repeat and reads every item through the general editor.
//
// Input: a flags byte, an item count byte, the format text up to a line
// feed, then the records.
#include "fuzz/harness.h"

namespace {

struct items {
  std::int32_t i[8];
  float f[8];
  double d[8];
  char c[8][12];
  std::int32_t l[8];
  std::int32_t pi[4];   // pairs of an integer and a real
  float pf[4];
  fio::word wa[4], wb[4];   // pairs of words
  int status;
};

items run(std::uint8_t flags, int n, std::string_view fmt, std::string &data, bool fold) {
  static items r;
  std::memset(static_cast<void *>(&r), 0x5a, sizeof r);   // every byte, padding too
  r.status = 999;
  fio::cx().fold_passes = fold;
  fio::cx().in_shortcuts = fold;
  bool internal = flags & 1;
  fuzz::guarded([&] {
    if (!internal) fuzz::memory_unit(21, data, flags & 2);
    int reclen = 1 + (flags >> 4);
    int nrec = static_cast<int>(data.size()) / reclen;
    fio::in s = internal ? fio::in(data.data(), reclen, nrec, fmt, {.err = true, .end = true})
                         : fio::in(21, fmt, {.err = true, .end = true});
    for (int k = 0; k < n; ++k) {
      int j = k % 8;
      const int np = 1 + k % 4;
      switch ((k + (flags >> 2)) % 7) {
        case 0: s >> r.i[j]; break;
        case 1: s >> r.f[j]; break;
        case 2: s >> r.d[j]; break;
        case 3: s.chars(r.c[j], 1 + (k % 12)); break;
        case 4: s.logical(r.l[j]); break;
        case 5:
          if (fold) s.pairs(r.pi, r.pf, np);
          else
            for (int q = 0; q < np; ++q) s >> r.pi[q] >> r.pf[q];
          break;
        default:
          if (fold) s.word_pairs(r.wa, r.wb, np);
          else
            for (int q = 0; q < np; ++q) s >> r.wa[q] >> r.wb[q];
          break;
      }
    }
    r.status = s.end();
  });
  fio::cx().fold_passes = true;
  fio::cx().in_shortcuts = true;
  if (!internal) fio::close(21);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *p, std::size_t n) {
  fuzz::bytes in{p, n};
  std::uint8_t flags = in.byte();
  int count = in.byte() % 40;
  std::string fmt(in.line());
  std::string data(in.rest());
  fuzz::folded_as_literal(
      fmt, [&](bool fold) { return run(flags, count, fmt, data, fold); },
      [](const items &a, const items &b) { return std::memcmp(&a, &b, sizeof a) == 0; });
  return 0;
}
