// The table shapes of both programs and the one-character words their tables
// hold. Tables are fixed-size and count their entries from 1, as the system
// does; a view reaches a table, or a part of one, from the entry it starts at.
#pragma once

#include "format/fio.h"

namespace common {

template <class T, int N> struct tab {   // entries 1..N, as the system counts
  T v[N];
  T &operator()(int i) { return v[i - 1]; }
  T *from(int i) { return v + (i - 1); }   // start of a view at entry i
};
template <class T> struct vec {          // a view whose entry 1 is p[0]
  T *p;
  T &operator()(int i) const { return p[i - 1]; }
};
template <class T> struct mat {          // column-major, leading dimension ld
  T *p;
  int ld;
  T &operator()(int i, int j) const { return p[(i - 1) + (j - 1) * ld]; }
};
template <class T, int N> vec<T> view(tab<T, N> &t, int from = 1) { return {t.from(from)}; }

// The words of one character that the printed codes, diagrams and tables are
// made of.
using fio::word;
inline constexpr word blank = fio::make_word(" ");
inline constexpr word star = fio::make_word("*");
inline constexpr word dash = fio::make_word("-");
inline constexpr word digit[10] = {fio::make_word("0"), fio::make_word("1"), fio::make_word("2"),
                                   fio::make_word("3"), fio::make_word("4"), fio::make_word("5"),
                                   fio::make_word("6"), fio::make_word("7"), fio::make_word("8"),
                                   fio::make_word("9")};

}  // namespace common
