#include "dichotab/driver/run_state.h"

#include <cassert>
#include <cstddef>
#include <cstdlib>

#include "format/status.h"

namespace dt {

namespace {

constexpr std::size_t align = 64;   // every table starts on a cache line

std::size_t aligned(std::size_t n) { return (n + align - 1) / align * align; }

// The representations that the classic limits allow and the engine keeps:
// 16-bit positions and counts of the group index and of the ordination's
// turned lists, species set-up keys closed by 9999 above every group number,
// and the set-up's reached groups in one word of words.
bool representable(const limits &l) {
  return l.MMAX >= 1 && l.maxspe >= 3 && l.maxdat >= 2 && l.maxdat % 2 == 0 &&
         l.MMAX <= 65535 && l.maxgrp() < 9999 && l.maxgrp() / 64 + 1 <= 64;
}
static_assert(classic.MMAX <= 65535 && classic.maxgrp() < 9999 && classic.maxgrp() / 64 + 1 <= 64);

}  // namespace

run_state::run_state(const limits &l) : lim(l) {
  assert(representable(lim));
  (void)representable;
  std::size_t size = 0;
  auto measure = [&](auto &tb, int n) {
    size = aligned(size) + static_cast<std::size_t>(n) * sizeof(*tb.v);
  };
  t.each(lim, measure);
  eng.each(lim, measure);
  // Large enough to be mapped afresh: calloc hands out zero pages untouched.
  mem_ = std::calloc(aligned(size), 1);
  if (mem_ == nullptr) fio::fatal(fio::e_space, "malloc failure");
  char *const base = static_cast<char *>(mem_);
  std::size_t at = 0;
  auto bind = [&](auto &tb, int n) {
    at = aligned(at);
    tb.v = reinterpret_cast<decltype(tb.v)>(base + at);
    tb.n = n;
    at += static_cast<std::size_t>(n) * sizeof(*tb.v);
  };
  t.each(lim, bind);
  eng.each(lim, bind);
}

run_state::~run_state() { std::free(mem_); }

}  // namespace dt
