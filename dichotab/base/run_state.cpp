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
// orders, topind's ranking) and the species set-up's reached groups in one
// word of words. A large run holds them wide enough for any of its numbers.
bool representable(const limits &l) {
  if (l.large) return l.MMAX >= 1 && l.maxspe >= 9999 && l.maxdat >= 2 && l.maxdat % 2 == 0;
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
  try {
    grow_data(lim.maxdat, 0);
  } catch (...) {
    std::free(mem_);
    throw;
  }
}

run_state::~run_state() {
  std::free(dat_);
  std::free(mem_);
}

void run_state::grow_data(int maxdat, int keep) {
  void *const d = std::calloc(static_cast<std::size_t>(maxdat) + align / sizeof(std::int32_t), sizeof(std::int32_t));
  if (d == nullptr) fio::fatal(fio::e_space, "malloc failure");
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(d);
  auto *const v = reinterpret_cast<std::int32_t *>(static_cast<char *>(d) + (aligned(start) - start));
  for (int i = 0; i < keep; ++i) v[i] = t.idat.v[i];
  std::free(dat_);
  dat_ = d;
  t.idat.v = v;
  t.idat.n = maxdat;
  lim.maxdat = maxdat;
}

void cancelled(int records) {
  run_state &rs = this_run();
  if (!rs.cancel) return;
  if (records > 0 && (rs.unasked += records) < 10000) return;
  rs.unasked = 0;
  if (rs.cancel()) fio::stop(st_cancelled);
}

}  // namespace dt
