// The stores of a run, sized from its limits.
#include "triplout/stores.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "format/status.h"

#if defined(__SANITIZE_ADDRESS__)
#define TRI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRI_ASAN 1
#endif
#endif
#ifdef TRI_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace tri {

namespace {

// Every store starts on a cache line, and one line apart from the store
// before: in a build with the address sanitizer the gap is poisoned, so that
// a store overrun is found as it was between separate tables.
constexpr std::size_t align = 64;

std::size_t aligned(std::size_t n) { return (n + align - 1) / align * align; }

// Calls f(store, entries) for every store, in the order they lie in memory.
template <class F> void each(stores &s, const limits &l, F f) {
  f(s.com1, l.maxcrd);
  f(s.com2, l.maxnum);
  f(s.com3, l.maxnum);
  f(s.iorder, l.maxnum);
  f(s.jorder, l.maxnum);
  f(s.badsam, l.maxnum);
  f(s.badsp, l.maxnum);
  f(s.counts.inuse, l.nslot());
  f(s.counts.taken, l.nslot());
  f(s.counts.firstp, l.maxnum);
  f(s.isp, l.maxcpl);
  f(s.ab, l.maxcpl);
}

}  // namespace

stores::stores(const limits &l) : lim(l) {
  std::size_t size = 0;
  each(*this, lim, [&](auto &st, int n) {
    size = aligned(size) + align + static_cast<std::size_t>(n) * sizeof(*st.v);
  });
  // Zero-filled by calloc, which maps a block of this size afresh.
  mem_ = std::calloc(aligned(size) + align, 1);
  if (mem_ == nullptr) fio::fatal(fio::e_space, "malloc failure");
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mem_);
  char *const base = static_cast<char *>(mem_) + (aligned(start) - start);
  std::size_t at = 0;
  each(*this, lim, [&](auto &st, int n) {
    at = aligned(at);
#ifdef TRI_ASAN
    ASAN_POISON_MEMORY_REGION(base + at, align);
#endif
    at += align;
    st.v = reinterpret_cast<decltype(st.v)>(base + at);
    st.n = n;
    at += static_cast<std::size_t>(n) * sizeof(*st.v);
  });
  counts.slotbits = lim.slotbits();
}

// The gaps need no unpoisoning: the allocator poisons a block it takes back
// and unpoisons what it hands out.
stores::~stores() { std::free(mem_); }

}  // namespace tri
