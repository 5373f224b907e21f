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
  const std::int64_t maxnum = l.maxnum;
  f(s.com1, std::int64_t{l.maxcrd});
  f(s.com2, maxnum);
  f(s.com3, maxnum);
  f(s.iorder, maxnum);
  f(s.jorder, maxnum);
  f(s.badsam, maxnum);
  f(s.badsp, maxnum);
  f(s.counts.inuse, l.nslot());
  f(s.counts.taken, l.nkeys() + 1);
  f(s.counts.firstp, maxnum);
  f(s.isp, std::int64_t{l.maxcpl});
  f(s.ab, std::int64_t{l.maxcpl});
}

}  // namespace

stores::stores(const limits &l) : lim(l) { allocate(); }

void stores::reset(const limits &l) {
  std::free(mem_);
  mem_ = nullptr;
  lim = l;
  allocate();
}

void stores::allocate() {
  std::size_t size = 0;
  each(*this, lim, [&](auto &st, std::int64_t n) {
    size = aligned(size) + align + static_cast<std::size_t>(n) * sizeof(*st.v);
  });
  // Zero-filled by calloc, which maps a block of this size afresh.
  mem_ = std::calloc(aligned(size) + align, 1);
  if (mem_ == nullptr) fio::fatal(fio::e_space, "malloc failure");
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mem_);
  char *const base = static_cast<char *>(mem_) + (aligned(start) - start);
  std::size_t at = 0;
  each(*this, lim, [&](auto &st, std::int64_t n) {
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
  counts.ntaken = 0;
}

// The gaps need no unpoisoning: the allocator poisons a block it takes back
// and unpoisons what it hands out.
stores::~stores() { std::free(mem_); }

}  // namespace tri
