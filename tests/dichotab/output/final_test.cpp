// The species stage as the driver calls it: the stop for lack of array space.
#include "dichotab/output/final.h"

#include <gtest/gtest.h>

#include <string>

#include "../driver/child.h"
#include "dichotab/driver/run.h"
#include "dichotab/driver/tables.h"

namespace dt {
namespace {

// One sample: species 1 r times, then species 2 to 5 once each; 309999 words
// of keys hold r up to 309990 (r entries, 4 more and 5 sentinels).
std::string stage(int r, int status) {
  child::outcome o = child::run("\n", [r] {
    nsam = 1, nspe = 5, iaddr(1) = 1, iclass(1) = 1;
    int p = 0;
    for (int k = 1; k <= r; ++k) idat(++p) = 1;
    for (int s = 2; s <= 5; ++s) idat(++p) = s;
    idat(++p) = -1;
    for (int s = 1; s <= 5; ++s) indpot(s) = s, ccwt(s) = 1.0f;
    rrwt(1) = 1.0f;
    store_constants();
    iarbs.mingrp = 5, iarbs.maxlev = 6;   // every species list is empty: no division
    maxtab = 0;
    species_stage();
    return std::string("returned");
  });
  EXPECT_EQ(o.status, status);   // 1 after the stop's message
  EXPECT_EQ(o.stderr_, "");
  return o.listing + "|" + o.console + "|" + o.dump;
}

TEST(final, array_space_stop) {
  const std::string stop = " ** STOP **  INSUFFICIENT ARRAY SPACE TO CONTINUE\n";
  std::string full = stage(halfdat - 8, 1);
  EXPECT_EQ(full.substr(0, full.find('|')), stop);                  // the listing
  EXPECT_EQ(full.find("|" + stop + "\n\n\n\n*** Program finished  ***"), full.find('|'));
  EXPECT_EQ(full.find("returned"), std::string::npos);              // ended through hold

  std::string fits = stage(halfdat - 9, 0);
  EXPECT_EQ(fits.find("INSUFFICIENT"), std::string::npos);
  EXPECT_NE(fits.find("ORDER OF SAMPLES"), std::string::npos);
  EXPECT_NE(fits.find("returned"), std::string::npos);
}

}  // namespace
}  // namespace dt
