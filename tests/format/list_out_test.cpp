// List-directed output: blanks before values, the 80-column records and the
// empty line of a statement with no values.
#include <string>

#include "tests/format/helpers.h"

using fio_test::output_of;
using fio_test::out_unit;

namespace {

TEST(list_out, values_and_lines) {
  EXPECT_EQ(output_of([] { fio::lout(out_unit) << "Reading sample " << 100; }), " Reading sample  100\n");
  EXPECT_EQ(output_of([] { fio::lout(out_unit) << " *** FILE ALREADY EXISTS - TYPE ANOTHER NAME ***"; }),
            "  *** FILE ALREADY EXISTS - TYPE ANOTHER NAME ***\n");
  EXPECT_EQ(output_of([] { fio::lout(out_unit).end(); }), "\n");
  EXPECT_EQ(output_of([] { fio::lout(out_unit) << -5 << "AB"; }), " -5AB\n");
}

TEST(list_out, eighty_columns) {
  // Each 1000 takes five columns; the 17th would reach column 80 or beyond.
  std::string got = output_of([] {
    fio::lout o(out_unit);
    for (int i = 0; i < 20; ++i) o << 1000;
  });
  std::string l1, l2;
  for (int i = 0; i < 16; ++i) l1 += " 1000";
  for (int i = 0; i < 4; ++i) l2 += " 1000";
  EXPECT_EQ(got, l1 + "\n" + l2 + "\n");
  // A character value that would reach column 80 starts a record, with its blank.
  got = output_of([] {
    fio::lout o(out_unit);
    o << std::string_view(std::string(69, 'x')) << "ABCDEFGHIJ";
  });
  EXPECT_EQ(got, " " + std::string(69, 'x') + "\n ABCDEFGHIJ\n");
}

}  // namespace
