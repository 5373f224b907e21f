// Gradient data for the large benchmarks, and a buffered writer for files of
// hundreds of megabytes. NSAM samples lie along one gradient and every one of
// NSPE species has its optimum on it: sample i holds PER distinct species
// drawn from a window of 2 * max(NSPE / 80, PER) + 1 species (or all of them)
// centred on its position, with abundances 1 to 9, so that a classification
// finds a real, deep structure. The same seed gives the same data.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace large {

class gradient {
 public:
  gradient(long nsam, long nspe, long per, long seed)
      : nsam_(nsam), nspe_(nspe), per_(per), mark_(static_cast<std::size_t>(nspe) + 1, 0),
        got_(static_cast<std::size_t>(per)) {
    state_ += static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull;
    const long half = nspe / 80 > per ? nspe / 80 : per;
    width_ = 2 * half + 1 < nspe ? 2 * half + 1 : nspe;
    half_ = half;
  }
  // The species of sample i (1 to NSAM, in turn), in the order drawn.
  const std::vector<long> &sample(long i) {
    const long centre = 1 + (2 * i - 1) * nspe_ / (2 * nsam_);
    long lo = centre - half_;
    if (lo < 1) lo = 1;
    if (lo + width_ - 1 > nspe_) lo = nspe_ - width_ + 1;
    for (long n = 0; n < per_;) {
      const long s = lo + static_cast<long>(below(static_cast<std::uint32_t>(width_)));
      if (mark_[static_cast<std::size_t>(s)] == i) continue;
      mark_[static_cast<std::size_t>(s)] = i;
      got_[static_cast<std::size_t>(n++)] = s;
    }
    return got_;
  }
  // An abundance, 1 to 9.
  int abundance() { return 1 + static_cast<int>(below(9)); }

 private:
  std::uint32_t next() {   // xorshift64
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 32);
  }
  // A draw from 0 to n - 1 by multiply and shift (each value's chance off
  // by less than n / 2^32 of itself).
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(next()) * n) >> 32);
  }
  std::uint64_t state_ = 88172645463325252ull;
  long nsam_, nspe_, per_, half_ = 0, width_ = 0;
  std::vector<long> mark_;   // the sample that last drew each species
  std::vector<long> got_;
};

class writer {
 public:
  explicit writer(std::FILE *f) : f_(f), buf_(std::size_t{1} << 22) {}
  // Right-justifies v (0 or more) in w columns, blank-filled; v must fit.
  void num(long v, int w) {
    room(static_cast<std::size_t>(w));
    char *p = buf_.data() + n_ + w;
    for (int k = 0; k < w; ++k) {
      *--p = k > 0 && v == 0 ? ' ' : static_cast<char>('0' + v % 10);
      v /= 10;
    }
    n_ += static_cast<std::size_t>(w);
  }
  // v (0 or more) in 7 digits with leading zeros.
  void digits7(long v) {
    room(7);
    char *p = buf_.data() + n_ + 7;
    for (int k = 0; k < 7; ++k, v /= 10) *--p = static_cast<char>('0' + v % 10);
    n_ += 7;
  }
  void text(const char *s, std::size_t len) {
    room(len);
    std::memcpy(buf_.data() + n_, s, len);
    n_ += len;
  }
  void text(const char *s) { text(s, std::strlen(s)); }
  void ch(char c) { text(&c, 1); }
  // Writes what is buffered and flushes the stream; false if a write failed.
  bool finish() {
    flush();
    return ok_ && std::fflush(f_) == 0;
  }

 private:
  void room(std::size_t len) {
    if (n_ + len > buf_.size()) flush();
    if (len > buf_.size()) buf_.resize(len);
  }
  void flush() {
    if (n_ > 0 && std::fwrite(buf_.data(), 1, n_, f_) != n_) ok_ = false;
    n_ = 0;
  }
  std::FILE *f_;
  std::vector<char> buf_;
  std::size_t n_ = 0;
  bool ok_ = true;
};

// Parses a whole decimal argument within lo..hi; false otherwise.
inline bool arg(const char *s, long lo, long hi, long &v) {
  char *end = nullptr;
  errno = 0;
  v = std::strtol(s, &end, 10);
  return errno == 0 && end != s && *end == '\0' && v >= lo && v <= hi;
}

}  // namespace large
