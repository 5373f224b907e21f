#include "condense/number.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cond::numerr;

struct ncase {
  const char *text;
  bool comma;
  numerr err;
  std::int32_t code;   // when read
  bool exact;
};
// Codes by hand: the nearest single-precision real to the text, x 1000, + 0.5,
// truncated. 2.0005 is 2.00049996... in single precision; 16385.001 lies between
// the reals 16385 and 16385.001953125 (steps of 1/512 there) and reads as the
// latter; 0.0625 is exact and its code rounds half up.
constexpr ncase n_cases[] = {
    {"12", false, numerr::none, 12000, true},
    {"0.5", false, numerr::none, 500, true},
    {" 2.50 ", false, numerr::none, 2500, true},
    {"1e-04", false, numerr::none, 0, true},
    {"1E3", false, numerr::none, 1000000, true},
    {"+3", false, numerr::none, 3000, true},
    {".5", false, numerr::none, 500, true},
    {"5.", false, numerr::none, 5000, true},
    {"0.0005", false, numerr::none, 1, true},
    {"0.0625", false, numerr::none, 63, true},
    {"2.0005", false, numerr::none, 2000, false},
    {"16385.001", false, numerr::none, 16385002, false},
    {"2147483.5", false, numerr::none, 2147483500, true},
    {"0,5", true, numerr::none, 500, true},
    {"-0", false, numerr::none, 0, true},
    {"2147483.647", false, numerr::too_large, 0, true},
    {"1e40", false, numerr::too_large, 0, true},
    {"1e999999999", false, numerr::too_large, 0, true},
    {"-1", false, numerr::negative, 0, true},
    {"-0.5", true, numerr::not_number, 0, true},   // a point where a comma is the mark
    {"0.5", true, numerr::not_number, 0, true},
    {"0,5", false, numerr::not_number, 0, true},
    {"NA", false, numerr::not_number, 0, true},
    {"", false, numerr::not_number, 0, true},
    {"1 2", false, numerr::not_number, 0, true},
    {"1e", false, numerr::not_number, 0, true},
    {"Inf", false, numerr::not_number, 0, true},
    {"0x10", false, numerr::not_number, 0, true},
    {"1.5-3", false, numerr::not_number, 0, true},   // the engine's own exponent form is not typed
};

TEST(number, abundance_codes) {
  for (const ncase &c : n_cases) {
    SCOPED_TRACE(c.text);
    cond::abundance a;
    ASSERT_EQ(cond::read_abundance(c.text, c.comma, a), c.err);
    if (c.err != numerr::none) continue;
    EXPECT_EQ(a.code, c.code);
    EXPECT_EQ(a.exact, c.exact);
  }
}

TEST(number, zero_is_the_value_not_the_code) {
  cond::abundance a;
  ASSERT_EQ(cond::read_abundance("0.000", false, a), numerr::none);
  EXPECT_TRUE(a.zero);
  ASSERT_EQ(cond::read_abundance("0.0004", false, a), numerr::none);
  EXPECT_FALSE(a.zero);   // present, with code 0
  EXPECT_EQ(a.code, 0);
  // Values below the smallest real, however far below, are present with code
  // 0 too; zero is zero with any exponent; a tiny negative value is negative.
  const std::string far = "0." + std::string(64, '0') + "1";
  for (const std::string &tiny : {std::string("1e-46"), std::string("1e-99999"), std::string("1e-999999999"),
                                  std::string("1e-99999999999999"), far}) {
    SCOPED_TRACE(tiny);
    a = {.code = 7, .zero = true, .exact = false};
    ASSERT_EQ(cond::read_abundance(tiny, false, a), numerr::none);
    EXPECT_FALSE(a.zero);
    EXPECT_EQ(a.code, 0);
    EXPECT_TRUE(a.exact);
    EXPECT_EQ(cond::read_abundance('-' + tiny, false, a), numerr::negative);
  }
  for (const char *zero : {"0e999999999", "0.0e-999999999", "-0e5"}) {
    SCOPED_TRACE(zero);
    ASSERT_EQ(cond::read_abundance(zero, false, a), numerr::none);
    EXPECT_TRUE(a.zero);
    EXPECT_EQ(a.code, 0);
  }
}

}  // namespace
