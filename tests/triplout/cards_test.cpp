// Sharing the name cards between species and samples.
#include "triplout/cards.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "triplout/stores.h"

namespace tri {
namespace {

// The name cards of the tests.
stores &cards() {
  static stores s;
  return s;
}
const store<card> &com1 = cards().com1;
const int maxcrd = cards().lim.maxcrd;

// A card drawn as up to ten marks: 'x' a name, '.' a blank name; missing
// marks are blank names.
void put(int q, const char *marks) {
  card &c = com1(q);
  for (int k = 0; k < 10; ++k) {
    bool named = k < static_cast<int>(std::strlen(marks)) && marks[k] == 'x';
    std::memcpy(c.nam[k].c, named ? "Name    " : "        ", 8);
  }
}

struct dcase {
  const char *what;
  int ms, mt;                      // highest species and sample numbers
  std::vector<const char *> cards;
  int want;                        // cards of species names
};

const dcase d_cases[] = {
    {"exactly the cards needed", 10, 5, {"xxxxxxxxxx", "xxxxx"}, 1},
    {"fewer cards than needed", 25, 15, {"xxxxxxxxxx", "xxxxxxxxxx", "xxxxx", "xxxxxxxxxx"}, 3},
    {"species end inside their last card, samples follow", 12, 3, {"xxxxxxxxxx", "xx", "xxx", "x"}, 2},
    {"a blank card after the species: run on to the card before a name", 12, 3,
     {"xxxxxxxxxx", "xx", "", "xxx"}, 3},
    {"more species names than species", 10, 2, {"xxxxxxxxxx", "xxx", "xx"}, 2},
    {"no card ends in a blank name: nt before the last named card", 10, 2,
     {"xxxxxxxxxx", "xxxxxxxxxx", "xx"}, 2},
    {"the same with two sample cards", 10, 20,
     {"xxxxxxxxxx", "xxxxxxxxxx", "xxxxxxxxxx", "xxxxxxxxxx", ""}, 2},
    {"blank cards at the end only", 10, 2, {"xxxxxxxxxx", "xx", "", ""}, 1},
    {"blank cards at the end after extra species names", 10, 2, {"xxxxxxxxxx", "xxx", "xx", "", ""}, 2},
    {"a name beyond the cards looked back over does not count", 20, 2,
     {"xxxxxxxxxx", "xxxxxxxxxx", "xx", ""}, 2},
    {"no samples: the last card cannot end the species names", 0, 0,
     {"xxxxxxxxxx", "xxxxxxxxxx", "x"}, 3},
};

TEST(cards, species_cards_by_the_sharing_rules) {
  for (const auto &c : d_cases) {
    SCOPED_TRACE(c.what);
    int n = static_cast<int>(c.cards.size());
    for (int q = 1; q <= n; ++q) put(q, c.cards[q - 1]);
    put(n + 1, "x");   // a stale card after the last one read never counts
    EXPECT_EQ(spcards(com1, n, (c.ms + 9) / 10, (c.mt + 9) / 10, c.ms), c.want);
  }
}

// With every card of the store read and no samples, the rule would look at
// the card after the last: it must not.
TEST(cards, full_store_looks_at_no_card_beyond_it) {
  for (int q = 1; q < maxcrd; ++q) put(q, "xxxxxxxxxx");
  put(maxcrd, "x");
  EXPECT_EQ(spcards(com1, maxcrd, 0, 0, 0), maxcrd);
}

}  // namespace
}  // namespace tri
