// Formatted input of records under a fuzzed format into integer, real,
// character and logical items, from a unit or from an internal buffer, with
// errors and end of file handled by the caller. Where the format is cheap
// enough to walk every repeat, the walk that folds repeats must give the same
// items and status.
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
  int status;
};

items run(std::uint8_t flags, int n, std::string_view fmt, std::string &data, bool fold) {
  static items r;
  std::memset(&r, 0x5a, sizeof r);
  r.status = 999;
  fio::fold_passes = fold;
  bool internal = flags & 1;
  fuzz::guarded([&] {
    if (!internal) fuzz::memory_unit(21, data, flags & 2);
    int reclen = 1 + (flags >> 4);
    int nrec = static_cast<int>(data.size()) / reclen;
    fio::in s = internal ? fio::in(data.data(), reclen, nrec, fmt, {.err = true, .end = true})
                         : fio::in(21, fmt, {.err = true, .end = true});
    for (int k = 0; k < n; ++k) {
      int j = k % 8;
      switch ((k + (flags >> 2)) % 5) {
        case 0: s >> r.i[j]; break;
        case 1: s >> r.f[j]; break;
        case 2: s >> r.d[j]; break;
        case 3: s.chars(r.c[j], 1 + (k % 12)); break;
        default: s.logical(r.l[j]); break;
      }
    }
    r.status = s.end();
  });
  fio::fold_passes = true;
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
