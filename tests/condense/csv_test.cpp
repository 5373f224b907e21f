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

namespace {

// The cells and row ends a reader hands on, as text.
struct trace final : cond::csv_sink {
  std::string out;
  void cell(std::string_view text, bool cut, int line, int col) override {
    out += std::to_string(line) + ':' + std::to_string(col) + (cut ? "!" : "") + '[' + std::string(text) + "] ";
  }
  bool row_end(int line, int ncells) override {
    out += '/';
    out += std::to_string(line) + ',' + std::to_string(ncells) + '\n';
    return true;
  }
};

std::string pieces(std::string_view d, std::size_t size, bool &ok) {
  trace t;
  cond::csv_reader rd(',', t);
  ok = true;
  for (std::size_t i = 0; i < d.size() && ok; i += size) ok = rd.put(d.substr(i, size));
  ok = ok && rd.end();
  return t.out;
}

TEST(csv, any_split_of_the_text_reads_alike) {
  // Line ends of every kind, inside quotes and out, split between two pieces
  // at every place.
  const std::string d = "\"\",\"a\r\nb\"\r\n\r\n\"x\"\"y\",\"q\"\"\",\r,,\n1,\"2\r\r3\"\n \t,\"\"\rlast,";
  bool ok;
  const std::string whole = pieces(d, d.size(), ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(whole,
            "1:1[] 1:2[a\r\nb] /1,2\n"
            "4:1[x\"y] 4:2[q\"] 4:3[] /4,3\n"
            "6:1[1] 6:2[2\r\r3] /6,2\n"
            "9:1[ \t] 9:2[] /9,2\n"
            "10:1[last] 10:2[] /10,2\n");
  for (std::size_t size = 1; size < 4; ++size) {
    EXPECT_EQ(pieces(d, size, ok), whole) << size;
    EXPECT_TRUE(ok);
  }
  // A cell beyond what the reader keeps is handed on cut.
  const std::string big(cond::max_cell + 1, 'z');
  EXPECT_TRUE(pieces("a," + big + "\n", 1000, ok) == "1:1[a] 1:2![" + big.substr(1) + "] /1,2\n");
}

}  // namespace
