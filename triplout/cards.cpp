// Sharing the name cards between species and samples.
#include "triplout/cards.h"

namespace tri {

namespace {

bool blank(const name8 &w) {
  for (char ch : w.c)
    if (ch != ' ') return false;
  return true;
}

bool blank_card(const card &c) {
  for (const name8 &w : c.nam)
    if (!blank(w)) return false;
  return true;
}

}  // namespace

int spcards(const store<card> &com1, int n, int ns, int nt, int ms) {
  if (n <= ns + nt) return ns;
  // The species names fill part of their last card and the next card begins
  // the samples.
  if (ms % 10 != 0 && blank(com1(ns).nam[9]) && !blank(com1(ns + 1).nam[0])) return ns;
  // The last card holding a name, looking back over the cards not needed.
  int last = 0;
  for (int q = n; q >= ns + nt + 1; --q) {
    if (!blank_card(com1(q))) {
      last = q;
      break;
    }
  }
  if (last == 0) return ns;
  // A card after the last one read (possible only when no sample needs a
  // name) begins with no name.
  for (int r = ns + 1; r <= last - nt; ++r) {
    if (blank(com1(r).nam[9]) && r + 1 <= n && !blank(com1(r + 1).nam[0])) return r;
  }
  return last - nt;
}

}  // namespace tri
