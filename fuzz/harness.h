// What the in-process fuzzing targets share: a return from every fatal end of
// the engine to the next input, units on memory, and the input split into
// its parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "format/engine.h"
#include "format/stmt.h"
#include "format/status.h"
#include "format/units.h"

namespace fuzz {


// The input, taken from the front.
struct bytes {
  const std::uint8_t *p;
  std::size_t n;
  std::uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  // Up to the next line feed (dropped), or the rest.
  std::string_view line() {
    const void *e = std::memchr(p, '\n', n);
    std::size_t k = e ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(e) - p) : n;
    std::string_view s(reinterpret_cast<const char *>(p), k);
    p += k;
    n -= k;
    if (n > 0) {
      ++p;
      --n;
    }
    return s;
  }
  std::string_view rest() {
    std::string_view s(reinterpret_cast<const char *>(p), n);
    p += n;
    n = 0;
    return s;
  }
};

// Connects unit n for reading the text held in s (kept alive by the caller).
inline void memory_unit(int n, std::string &s, bool blank_zero) {
  fio::unit &u = fio::units()[n];
  if (u.connected) fio::close(n);
  if (s.empty()) s.push_back('\0'), s.clear();   // fmemopen wants a buffer
  std::FILE *f = fmemopen(s.data(), s.size(), "r");
  if (!f) std::abort();
  u.f = f;
  u.connected = true;
  u.std_stream = false;
  u.seekable = true;
  u.blank_zero = blank_zero;
  u.can_read = true;
  u.can_write = false;
  u.writing = false;
  u.eof = false;
  u.trim_at_close = false;
  u.name = "fuzz";
  u.have = false;
}

// The parsed-format cost of one walk through the text, repeats multiplied
// out (capped): small enough, the walk that carries out every repeat can run
// too, and its result be compared.
void guarded_parse(std::string_view fmt, fio::parsed_format &pf, int &st);
inline long long literal_cost(std::string_view fmt) {
  static fio::parsed_format pf;
  int st = 1;
  guarded_parse(fmt, pf, st);   // a format too complicated is not 0 either
  if (st != 0) return 0;
  long long stack[64], mul = 1, cost = 0, pending = 1;
  int depth = 0;
  for (int i = 0; i < pf.n; ++i) {
    const fio::entry &e = pf.e[i];
    switch (e.k) {
      case fio::kind::repeat: pending = e.p1 > 0 ? e.p1 : 1; break;
      case fio::kind::group:
        if (e.p1 != 0) {
          stack[depth++] = mul;
          if (__builtin_mul_overflow(mul, pending, &mul) || mul > (1LL << 40)) mul = 1LL << 40;
        }
        break;
      case fio::kind::group_end: mul = stack[--depth]; break;
      default: cost += mul; break;
    }
    if (cost > (1LL << 40)) return 1LL << 40;
  }
  return cost;
}

// The check of the statement targets: the statement run with the folded walk
// and, where the walk that carries out every repeat is cheap enough, with
// that one too; the two results must be the same.
template <class Run, class Same>
void folded_as_literal(const std::string &fmt, Run run, Same same) {
  const auto folded = run(true);
  if (literal_cost(fmt) >= 20000) return;
  if (!same(folded, run(false))) {
    std::fprintf(stderr, "folded and literal walks differ on %s\n", fmt.c_str());
    std::abort();
  }
}

// Runs body; a fatal end of the engine (the report, "format too
// complicated", an exhausted budget) is a designed end of a statement and
// comes back here, the statement left in progress dropped and the units kept
// as they are for the target to disconnect.
template <class F>
void guarded(const F &body) {
  try {
    body();
  } catch (const fio::run_end &) {
  }
}

inline void guarded_parse(std::string_view fmt, fio::parsed_format &pf, int &st) {
  guarded([&] {
    bool bad = false;
    st = fio::parse(fmt, pf, bad);
  });
}

}  // namespace fuzz

