// The parser on fuzzed format texts: a text either does not parse, or gives
// a well-formed list of entries that the walk can follow: groups balanced,
// every data descriptor and inner group after its repeat count, the
// reversion point a repeat count of a group directly inside the outermost
// (or the start), and no more entries than the parsed form holds. Then the
// walk, folding repeats, takes items from it with a sink that does nothing.
#include "format/walk.h"
#include "fuzz/harness.h"

namespace {

struct still : fio::fold_sink {
  bool control(const fio::entry &) { return true; }
  bool next_record() { return true; }
  bool idle_pass() { return true; }
  void snap(fio::fold_snap &) const {}
  void shift(long long, long long) {}
};

void check(std::string_view text) {
  static fio::parsed_format pf;
  bool bad = false;
  if (fio::parse(text, pf, bad) != 0) {
    if (fio::shown_text(text).size() > 80) std::abort();
    return;
  }
  if (pf.n < 3 || pf.n > fio::max_entries || pf.end > static_cast<int>(text.size())) std::abort();
  if (pf.e[0].k != fio::kind::group || pf.e[pf.n - 1].k != fio::kind::fmt_end) std::abort();
  int depth = 0;
  for (int i = 1; i <= pf.n; ++i) {
    const fio::entry &e = pf.e[i - 1];
    const fio::entry *before = i > 1 ? &pf.e[i - 2] : nullptr;
    switch (e.k) {
      case fio::kind::group:
        if (i > 1 && (before->k != fio::kind::repeat || e.p1 != i - 1)) std::abort();
        if (++depth > fio::max_nest + 1) std::abort();
        break;
      case fio::kind::data:
        if (!before || before->k != fio::kind::repeat || e.p1 < 0) std::abort();
        break;
      case fio::kind::group_end:
        if (--depth < 1) std::abort();
        break;
      case fio::kind::fmt_end: {
        if (i != pf.n || depth != 1) std::abort();
        int r = e.p1;
        if (r != 1 && (r < 1 || r > pf.n || pf.e[r - 1].k != fio::kind::repeat ||
                       pf.e[r].k != fio::kind::group))
          std::abort();
        break;
      }
      case fio::kind::repeat:
        if (e.p1 < 0) std::abort();
        break;
      case fio::kind::control:
        if (e.c == fio::code::literal && e.text + e.p1 > static_cast<int>(text.size())) std::abort();
        break;
    }
  }
  // A sink whose state never changes: every pass that takes no item is a
  // fixed point, so even the largest repeat counts cost one pass each.
  fio::walk_state w;
  still s;
  for (int k = 0; k < 50; ++k)
    if (fio::advance(pf.e, w, s, k < 49) <= 0) break;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *p, std::size_t n) {
  std::string_view text(reinterpret_cast<const char *>(p), n);
  fuzz::guarded([&] { check(text); });
  return 0;
}
