#include "condense/csv.h"

#include <gtest/gtest.h>

namespace {

std::vector<cond::row> split(std::string_view d, char delim) {
  std::vector<cond::row> rows;
  cond::refusal r;
  EXPECT_TRUE(cond::split_csv(d, delim, rows, r)) << r.reason;
  return rows;
}

TEST(csv, quoted_cells_and_line_ends) {
  // As R writes: a quoted header with an empty corner, CR-LF line ends; a
  // quoted cell holding the delimiter, a doubled quote and a line end.
  const auto rows = split("\"\",\"a, b\"\r\n\"x\"\"y\",1\r\n\"two\nlines\",2\r\n;;\n,,\r\nlast,3", ',');
  ASSERT_EQ(rows.size(), 5u);   // the row of empty cells is left out
  EXPECT_EQ(rows[0].cells[0].text, "");
  EXPECT_EQ(rows[0].cells[1].text, "a, b");
  EXPECT_EQ(rows[1].cells[0].text, "x\"y");
  EXPECT_EQ(rows[2].cells[0].text, "two\nlines");
  EXPECT_EQ(rows[2].line, 3);
  EXPECT_EQ(rows[2].cells[1].line, 4);   // after the line end inside the quotes
  EXPECT_EQ(rows[3].cells[0].text, ";;");   // one cell under commas; ",," is two empty ones
  ASSERT_EQ(rows[4].cells.size(), 2u);
  EXPECT_EQ(rows[4].line, 7);
  EXPECT_EQ(rows[4].cells[1].text, "3");
}

TEST(csv, trailing_delimiter_gives_an_empty_cell) {
  const auto rows = split("a\tb\t\n1\t2\t\n", '\t');
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].cells.size(), 3u);
}

TEST(csv, refusals_name_line_and_column) {
  struct rcase { const char *data; int line, col; const char *text; };
  const rcase cases[] = {
      {"a,b\n1,\"open\n\n", 2, 2, ""},
      {"a,b\n1,ab\"c\n", 2, 2, "ab\"c"},
      {"a,b\nx,\"ab\"c,d\n", 2, 2, "c"},
  };
  for (const rcase &c : cases) {
    SCOPED_TRACE(c.data);
    std::vector<cond::row> rows;
    cond::refusal r;
    ASSERT_FALSE(cond::split_csv(c.data, ',', rows, r));
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.col, c.col);
    EXPECT_EQ(r.text, c.text);
  }
}

TEST(csv, delimiter_from_the_header_row) {
  struct dcase { const char *data; char want; };
  const dcase cases[] = {
      {"\"\",\"a;b\",\"c\"\n1;2;3;4;5\n", ','},   // quoted semicolons and later rows do not count
      {"plot;Poa;Carex\n1;0,5;2\n", ';'},
      {"plot\tPoa, annual\tCarex\n", '\t'},
      {"plot\n", ','},
      {"a;b,c\n", ';'},                           // a tie goes to the semicolon
  };
  for (const dcase &c : cases) EXPECT_EQ(cond::detect_delimiter(c.data), c.want) << c.data;
  EXPECT_EQ(cond::strip_bom("\xEF\xBB\xBF" "a,b"), "a,b");
  EXPECT_EQ(cond::strip_bom("a,b"), "a,b");
}

}  // namespace
