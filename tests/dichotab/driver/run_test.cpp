// The run driver between the stages: the array-space check on the raw data,
// the weights and indicator permissions of the sample pass, and the species
// stage's stop for lack of array space.
#include "dichotab/driver/run.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "dichotab/base/tables.h"
#include "tests/dichotab/driver/child.h"

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace {

const std::string hold_text =
    "\n\n\n\n*** Program finished  ***\n\n\nPress <RETURN> to exit\n\n\n*************************\n";

// 154999 couplets of species 1 to 10 (abundance 1) in one sample, or split
// 154990 and 9 over two: raw data of 309999 and of 310000 words.
std::string big_file(int nsam) {
  std::string r = "Array space\n(I5,10(I4,F3.0))" + std::string(52, ' ') + "10\n";
  int left = 154999;
  for (int m = 1; m <= nsam; ++m) {
    int here = nsam == 1 ? left : (m == 1 ? 154990 : 9);
    while (here > 0) {
      char line[16];
      std::snprintf(line, sizeof line, "%5d", m);
      r += line;
      for (int k = 1; k <= std::min(here, 10); ++k) r += "  " + std::string(k < 10 ? " " : "") + std::to_string(k) + " 1.";
      r += "\n";
      here -= std::min(here, 10);
    }
  }
  return r + "\nS1      S2      S3      S4      S5      S6      S7      S8      S9      S10\none     two\n";
}

TEST(run, raw_data_may_fill_half_the_array_and_no_more) {
  const std::string keys = "\n\nDATA\nLIST\n\n\n" + std::string(10, '\n') + "\n";
  for (int nsam : {1, 2}) {
    SCOPED_TRACE(nsam);
    auto o = child::run({.keys = keys, .files = {{"DATA", big_file(nsam)}}, .data = false,
                         .listing = false},
                        [] {
                          dt::run();
                          return std::string();
                        });
    ASSERT_EQ(o.status, nsam == 1 ? 0 : 1) << o.stderr_;   // 1: the array-space stop
    const std::string listing = o.file("LIST");
    EXPECT_NE(listing.find(nsam == 1 ? " LENGTH OF RAW DATA ARRAY309999\n"
                                     : " LENGTH OF RAW DATA ARRAY310000\n"),
              std::string::npos);
    if (nsam == 1) {
      // The run goes on to the pseudospecies, then ends quietly: one sample
      // is fewer than the minimum group size.
      const std::string tail =
          "\n\n LENGTH OF DATA ARRAY AFTER DEFINING PSEUDOSPECIES 155000\n"
          "\n\n TOTAL NUMBER OF SPECIES AND PSEUDOSPECIES     10\n"
          "\n\n NUMBER OF SPECIES, EXCLUDING PSEUDOSPECIES AND ONES WITH NO OCCURRENCES   10\n";
      EXPECT_EQ(listing.substr(listing.size() - tail.size()), tail);
      EXPECT_EQ(o.console.substr(o.console.size() - tail.size() - hold_text.size()),
                tail + hold_text);
    } else {
      const std::string stop = " ** STOP **  INSUFFICIENT ARRAY SPACE TO CONTINUE\n";
      EXPECT_EQ(listing.substr(listing.size() - stop.size()), stop);
      EXPECT_EQ(o.console.substr(o.console.size() - stop.size() - hold_text.size()),
                stop + hold_text);
      EXPECT_EQ(listing.find("NOW ENTER INPUT PARAMETERS"), std::string::npos);
    }
  }
}

std::string bits(float f) { return std::to_string(std::bit_cast<std::uint32_t>(f)); }

TEST(run, sample_pass_weights_and_barred_indicators) {
  auto o = child::run("", [] {
    using namespace dt;
    // Species 1 and 2 (file numbers 3 and 7) at two levels, the second level
    // weighted 3; file species 7 barred; pseudospecies 4 already barred.
    nsam = 2;
    ntot = 4;
    for (int k = 1; k <= 4; ++k) jnam(k) = k <= 2 ? 1 : 2;
    levwt(1) = 1;
    levwt(2) = 3;
    jnflag(1) = 3;
    jnflag(2) = 7;
    indpot(1) = 1;
    indpot(2) = 2;
    indpot(3) = 1;
    indpot(4) = -2;
    for (int f = 1; f <= 7; ++f) indord(f) = f == 7 ? 0 : 1;
    sample_pass_setup();
    return bits(rrwt(1)) + " " + bits(rrwt(2)) + " " + bits(ccwt(1)) + " " + bits(ccwt(3)) +
           " | " + child::list(view(indpot), 4);
  });
  EXPECT_EQ(o.dump, bits(1.0f) + " " + bits(1.0f) + " " + bits(1.0f + 0.00001f) + " " +
                        bits(3.0f + 0.00001f) + " | 1 -2 1 -2");
}

}  // namespace

namespace dt {
namespace {

// The species stage as the driver calls it. One sample: species 1 r times,
// then species 2 to 5 once each; 309999 words of keys hold r up to 309990 (r
// entries, 4 more and 5 sentinels).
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

TEST(run, species_stage_stops_without_array_space) {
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
