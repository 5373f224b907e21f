#include "dichotab/base/run_state.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "format/status.h"

namespace dt {

namespace {

constexpr std::size_t align = 64;   // every table starts on a cache line

std::uintptr_t aligned(std::uintptr_t n) { return (n + align - 1) / align * align; }

}  // namespace

// The representations that the classic limits allow and the engine keeps:
// sort keys and codes that pack an item or species number below 10000 (the
// orders, topind's ranking, the misclassification counts that start at
// 10000), 16-bit positions and counts of the group index and of the
// ordination's turned lists, the species set-up's keys closed by 9999 above
// every group number and its reached groups in one word of words.
bool representable(const limits &l) {
  return l.MMAX >= 1 && l.maxspe >= 3 && l.maxdat >= 2 && l.maxdat % 2 == 0 &&
         l.MMAX < 10000 && l.maxspe < 10000 && l.MMAX <= 65535 && l.maxgrp() < 9999 &&
         l.maxgrp() / 64 + 1 <= 64;
}

run_state::run_state(const limits &l) : lim(l) {
  assert(representable(lim));
  std::size_t size = 0;
  auto measure = [&](auto &tb, int n) {
    size = aligned(size) + static_cast<std::size_t>(n) * sizeof(*tb.v);
  };
  t.each(lim, measure);
  eng.each(lim, measure);
  // Zero-filled by calloc, which maps a block of this size afresh: a page
  // costs memory only once the run writes to it.
  mem_ = std::calloc(aligned(size) + align, 1);
  if (mem_ == nullptr) fio::fatal(fio::e_space, "malloc failure");
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mem_);
  char *const base = static_cast<char *>(mem_) + (aligned(start) - start);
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

void cancelled(int records) {
  run_state &rs = this_run();
  if (!rs.cancel) return;
  if (records > 0 && (rs.unasked += records) < 10000) return;
  rs.unasked = 0;
  if (rs.cancel()) fio::stop(st_cancelled);
}

}  // namespace dt
