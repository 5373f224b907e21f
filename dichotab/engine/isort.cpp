#include "dichotab/engine/isort.h"

namespace dt {

// Heap sort: a max-heap is built by sifting each new element up; then the top
// is swapped with the last element of the heap and the new top sifted down.
void isort(vec<std::int32_t> a, int n) {
  for (int i = 2; i <= n; ++i) {
    int c = i;
    while (c > 1 && a(c / 2) < a(c)) {
      std::int32_t t = a(c);
      a(c) = a(c / 2);
      a(c / 2) = t;
      c /= 2;
    }
  }
  for (int last = n; last > 1; --last) {
    std::int32_t t = a(1);
    a(1) = a(last);
    a(last) = t;
    int len = last - 1, p = 1;
    for (;;) {
      int c = 2 * p;
      if (c > len) break;
      if (c < len && a(c + 1) > a(c)) ++c;
      if (a(c) <= a(p)) break;
      t = a(c);
      a(c) = a(p);
      a(p) = t;
      p = c;
    }
  }
}

}  // namespace dt
