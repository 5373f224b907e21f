#include "condense/table.h"

#include <gtest/gtest.h>

namespace {

using cond::layout;

struct occ { int sam, spe, code; };

void expect_occ(const cond::table &t, std::vector<occ> want) {
  ASSERT_EQ(t.occ.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(t.occ[k].sam, want[k].sam);
    EXPECT_EQ(t.occ[k].spe, want[k].spe);
    EXPECT_EQ(t.occ[k].code, want[k].code);
  }
}

cond::table read(std::string_view data, cond::options o) {
  cond::table t;
  cond::refusals r;
  EXPECT_TRUE(cond::read_table(data, o, t, r)) << r.list.at(0).line << ':' << r.list.at(0).col << ' '
                                              << r.list.at(0).reason;
  return t;
}

// The one refusal of data.
cond::refusal refused(std::string_view data, cond::options o) {
  cond::table t;
  cond::refusals r;
  EXPECT_FALSE(cond::read_table(data, o, t, r));
  EXPECT_EQ(r.list.size(), 1u);
  return r.list.empty() ? cond::refusal{} : r.list[0];
}

TEST(table, wide_and_transposed) {
  // Semicolons and decimal commas, an empty cell and a 0 as absences, a
  // sample with no species keeping its number.
  const char *d = "\xEF\xBB\xBFplot;Poa;Carex nigra\r\nQ1;0,5;\r\nQ2;0;0\r\nQ3;2;1e-04\r\n";
  cond::table t = read(d, {.decimal_comma = true});
  EXPECT_EQ(t.sam.all(), (std::vector<std::string>{"Q1", "Q2", "Q3"}));
  EXPECT_EQ(t.spe.all(), (std::vector<std::string>{"Poa", "Carex nigra"}));
  expect_occ(t, {{1, 1, 500}, {3, 1, 2000}, {3, 2, 0}});
  EXPECT_EQ(t.tiny, 1);   // 1e-04: present, written as 0
  EXPECT_EQ(t.zeros, 0);
  t = read(d, {.transpose = true, .decimal_comma = true});
  EXPECT_EQ(t.sam.all(), (std::vector<std::string>{"Poa", "Carex nigra"}));
  expect_occ(t, {{1, 1, 500}, {1, 3, 2000}, {2, 3, 0}});
  // Trailing columns without name or value, as spreadsheets export them, are
  // left out; an unnamed column with values is kept.
  t = read("plot;Poa;;;\nQ1;1;;;\nQ2;;;2;\n", {});
  EXPECT_EQ(t.spe.all(), (std::vector<std::string>{"Poa", "", ""}));
  expect_occ(t, {{1, 1, 1000}, {2, 3, 2000}});
  // A header without the corner cell names the columns after the first.
  t = read("Poa,Carex\nQ1,1,2\n", {});
  EXPECT_EQ(t.spe.size(), 2u);
  expect_occ(t, {{1, 1, 1000}, {1, 2, 2000}});
}

TEST(table, long_numbering_and_zeros) {
  const char *d = "sample,species,cover\nQ2,Poa,1\nQ1,Carex,0\nQ2,Carex,2.5\n";
  cond::table t = read(d, {.lay = layout::long_});
  EXPECT_EQ(t.sam.all(), (std::vector<std::string>{"Q2", "Q1"}));
  EXPECT_EQ(t.zeros, 1);   // kept as an occurrence
  expect_occ(t, {{1, 1, 1000}, {1, 2, 2500}, {2, 2, 0}});
  t = read(d, {.lay = layout::long_, .sort = true});
  EXPECT_EQ(t.sam.all(), (std::vector<std::string>{"Q1", "Q2"}));
  EXPECT_EQ(t.spe.all(), (std::vector<std::string>{"Carex", "Poa"}));
  expect_occ(t, {{1, 1, 0}, {2, 1, 2500}, {2, 2, 1000}});
}

TEST(table, database_names_come_back) {
  // triplout's lines: a separator in column 14, underscores for blanks, its
  // default names for blank ones, and the empty line it ends with.
  const char *d =
      "Q1_north Abie_alba     2.5\n"
      "No_Name_ No_Name__     0.0\n"
      "Q1_north Poa______    12.0\n"
      " \n";
  cond::table t = read(d, {.lay = layout::database});
  EXPECT_EQ(t.sam.all(), (std::vector<std::string>{"Q1 north", ""}));
  EXPECT_EQ(t.spe.all(), (std::vector<std::string>{"Abiealba", "", "Poa"}));
  expect_occ(t, {{1, 1, 2500}, {1, 3, 12000}, {2, 2, 0}});
  // Several blank names: triplout numbers its default names, which stay
  // apart (read as one blank name, two species would merge).
  t = read("No_Name0 No_Name_0     1.0\n"
           "No_Name0 No_Name_1     2.0\n"
           "No_Name1 No_Name_1     3.0\n",
           {.lay = layout::database});
  EXPECT_EQ(t.sam.all(), (std::vector<std::string>{"No Name0", "No Name1"}));
  EXPECT_EQ(t.spe.all(), (std::vector<std::string>{"No Name0", "No Name1"}));
  expect_occ(t, {{1, 1, 1000}, {1, 2, 2000}, {2, 2, 3000}});
}

TEST(table, refusals) {
  struct rcase { layout lay; const char *data; int line, col; const char *text; };
  const rcase cases[] = {
      {layout::wide, "\"\",a,b\n\"1\",1,NA\n", 2, 3, "NA"},
      {layout::wide, "\"\",a,b\n\"1\",1,-2\n", 2, 3, "-2"},
      {layout::wide, "\"\",a,b\n\"1\",1,2147483.647\n", 2, 3, "2147483.647"},
      {layout::wide, "\"\",a,b\n\"1\",1\n", 2, 3, ""},          // a cell missing
      {layout::wide, "\"\",a,b\n\"1\",1,2,3\n", 2, 4, ""},      // one too many
      {layout::wide, "\"\",a,b\n\"1\",0,\n", 0, 0, ""},         // nothing present
      {layout::wide, "\"\",a,b\n", 0, 0, ""},
      {layout::long_, "s,p,v\nQ1,Poa,1\nQ2,Poa,1\nQ1,Poa,2\n", 4, 0, ""},   // given twice
      {layout::long_, "s,p,v\nQ1,Poa\n", 2, 3, ""},
      {layout::long_, "s,p,v\nQ1,Poa,\n", 2, 3, ""},            // an empty abundance
      {layout::long_, "Q1,Poa,1\nQ2,Poa,2\n", 1, 3, "1"},         // no header: its row not lost
      {layout::long_, "Q1,Poa,-1\nQ2,Poa,2\n", 1, 3, "-1"},
      {layout::database, "Q1       Poa______    xx\n", 1, 21, "xx"},
      {layout::database, "Q1      XPoa______    1.0\n", 1, 9, ""},
      {layout::database, "Q1       Poa\n", 1, 13, ""},
      // What triplout writes for an abundance of 10000 or more.
      {layout::database, "Q1       Poa______  ******\n", 1, 21, "******"},
      // No delimiter in the header: one column, not an empty table.
      {layout::wide, "plot Poa\nQ1 3\n", 1, 0, ""},
      // Spreadsheets' UTF-16 text, by its byte-order mark.
      {layout::wide, "\xFF\xFE\"\0\"\0,\0", 0, 0, ""},
  };
  for (const rcase &c : cases) {
    SCOPED_TRACE(c.data);
    const cond::refusal r = refused(c.data, {.lay = c.lay});
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.col, c.col);
    if (*c.text) {
      EXPECT_EQ(r.text, c.text);
    }
  }
  // A number with the other decimal mark names the option.
  EXPECT_EQ(refused("plot;Poa\nQ1;0,5\n", {}).reason, "not a number (--decimal-comma reads 0,5 as one half)");
  EXPECT_EQ(refused("plot;Poa\nQ1;0.5\n", {.decimal_comma = true}).reason,
            "not a number with --decimal-comma, which takes 0,5 for one half");
  const cond::refusal r = refused("s,p,v\nQ1,Poa,1\nQ2,Poa,1\nQ1,Poa,2\n", {.lay = layout::long_});
  EXPECT_NE(r.reason.find("line 2"), std::string::npos) << r.reason;   // both lines named
  // The names a message quotes are shown in printable characters.
  EXPECT_EQ(refused("s,p,v\nQ\x1b[2J,Poa,1\nQ\x1b[2J,Poa,2\n", {.lay = layout::long_}).reason,
            "sample \"Q_[2J\" and species \"Poa\" are given already on line 2");
}

}  // namespace

namespace {

using cond::names_col;

TEST(table, the_first_column) {
  // write.csv(..., row.names = FALSE): a named first column of numbers is a
  // species, and is refused unless an option says what it is.
  const char *nr = "\"Callvulg\",\"Empenigr\"\n0.55,11.13\n0,0.4\n,2\n";
  cond::refusal r = refused(nr, {});
  EXPECT_EQ(r.line, 1);
  EXPECT_EQ(r.col, 1);
  EXPECT_EQ(r.reason, "\"Callvulg\" has only numbers: it looks like a species; give --names-column to take it as "
                      "sample names, or --no-names-column to number the samples");
  EXPECT_EQ(r.text, "");
  r = refused(nr, {.transpose = true});
  EXPECT_EQ(r.reason, "\"Callvulg\" has only numbers: it looks like a sample; give --names-column to take it as "
                      "species names, or --no-names-column to number the species");
  cond::table t = read(nr, {.first = names_col::none});
  EXPECT_EQ(t.sam.all(), (std::vector<std::string>{"1", "2", "3"}));   // the rows' numbers
  EXPECT_EQ(t.spe.all(), (std::vector<std::string>{"Callvulg", "Empenigr"}));
  expect_occ(t, {{1, 1, 550}, {1, 2, 11130}, {2, 2, 400}, {3, 2, 2000}});
  t = read(nr, {.first = names_col::names});
  EXPECT_EQ(t.sam.all(), (std::vector<std::string>{"0.55", "0", ""}));
  EXPECT_EQ(t.spe.all(), (std::vector<std::string>{"Empenigr"}));
  t = read(nr, {.transpose = true, .first = names_col::none});
  EXPECT_EQ(t.spe.all(), (std::vector<std::string>{"1", "2", "3"}));
  expect_occ(t, {{1, 1, 550}, {2, 1, 11130}, {2, 2, 400}, {2, 3, 2000}});
  // Sample names: an empty corner, a header without it, a name that is not
  // a number, a column of blanks; one column of values with no names.
  struct ncase { const char *data; std::vector<std::string> sam; };
  const ncase cases[] = {
      {"\"\",a\n1,2\n3,4\n", {"1", "3"}},
      {"a\n1,2\n3,4\n", {"1", "3"}},
      {"plot,a\n1,2\n3b,4\n", {"1", "3b"}},
      {"plot,a\n,2\n,4\n", {"", ""}},
  };
  for (const ncase &c : cases) EXPECT_EQ(read(c.data, {}).sam.all(), c.sam) << c.data;
  t = read("Poa\n1\n\n0\n2\n", {.first = names_col::none});
  EXPECT_EQ(t.sam.all(), (std::vector<std::string>{"1", "2", "3"}));
  expect_occ(t, {{1, 1, 1000}, {3, 1, 2000}});
  // Without a names column the header names every column: no corner.
  EXPECT_EQ(refused("a\n1,2\n", {.first = names_col::none}).reason, "2 cells where the header makes 1");
}

TEST(table, every_refused_cell_is_reported) {
  // 25 cells that are not numbers, one negative, one too large: the first 20
  // in file order, then a count; the cells of a row refused for its length
  // are not reported, the row is.
  std::string d = "\"\",a,b,c\n";
  for (int i = 1; i <= 9; ++i) d += 's' + std::to_string(i) + ",NA,x,y\n";
  d += "s10,-1,1e99,1\n";
  cond::table t;
  cond::refusals r;
  ASSERT_FALSE(cond::read_table(d + "s11,1,2,NA,3\n", {}, t, r));
  ASSERT_EQ(r.list.size(), 22u);
  EXPECT_EQ(r.cells, 29);
  EXPECT_EQ(r.list[0].line, 2);
  EXPECT_EQ(r.list[0].col, 2);
  EXPECT_EQ(r.list[0].text, "NA");
  EXPECT_EQ(r.list[19].line, 8);
  EXPECT_EQ(r.list[19].col, 3);
  EXPECT_EQ(r.list[20].line, 0);
  EXPECT_EQ(r.list[20].reason, "9 more cells refused (29 in all)");
  EXPECT_EQ(r.list[21].line, 12);
  EXPECT_EQ(r.list[21].reason, "5 cells where the header makes 4");
  // The long layout too, and a pair given twice after the cells.
  r = {};
  ASSERT_FALSE(cond::read_table("s,p,v\nQ1,Poa,NA\nQ1,Carex,1\nQ2,Poa,-1\nQ1,Carex,2\n", {.lay = cond::layout::long_},
                                t, r));
  ASSERT_EQ(r.list.size(), 3u);
  EXPECT_EQ(r.list[0].line, 2);
  EXPECT_EQ(r.list[1].reason, "a negative abundance");
  EXPECT_EQ(r.list[2].reason, "sample \"Q1\" and species \"Carex\" are given already on line 3");
}

TEST(table, long_cells_and_lines) {
  // A cell longer than the reader keeps is refused, not held whole.
  const std::string big(cond::max_cell + 10, 'x');
  cond::refusal r = refused("\"\",a\n" + big + ",1\n", {});
  EXPECT_EQ(r.line, 2);
  EXPECT_EQ(r.col, 1);
  EXPECT_EQ(r.reason, "a cell of more than 65536 characters");
  // Of a database line, blanks at its end do not count, however many.
  const cond::table t =
      read("Q1       Poa______     2.5" + std::string(100000, ' ') + "\r\n", {.lay = cond::layout::database});
  expect_occ(t, {{1, 1, 2500}});
  r = refused("Q1       Poa______     2.5" + std::string(100000, ' ') + "x\n", {.lay = cond::layout::database});
  EXPECT_EQ(r.col, 27);
  EXPECT_EQ(r.text.substr(0, 26), "Q1       Poa______     2.5");
}

TEST(table, too_many_names_counted_to_the_end) {
  // The counts of a wide table beyond the limit are its whole counts.
  std::string d = "\"\"";
  for (int j = 1; j <= cond::max_items + 1; ++j) d += ",a";
  d += "\nQ1,1";
  d += std::string(cond::max_items, ',');
  d += "\nQ2" + std::string(cond::max_items + 1, ',') + "\n";
  EXPECT_EQ(refused(d, {}).reason, "2 samples and 10000001 species, more than 10000000");
}

}  // namespace

namespace {

// The names' blocks grow from 4 KiB; an empty name first (the fuzzing target
// found one read through a block never made), names longer than a block,
// and names across the growth all read back.
TEST(table, name_list_blocks) {
  cond::name_list l;
  std::vector<std::string> want;
  auto add = [&](std::string s) {
    l.push_back(s);
    want.push_back(std::move(s));
  };
  add("");
  add("Poa annua");
  add(std::string(5000, 'x'));
  for (int i = 0; i < 20000; ++i) add(std::string(static_cast<std::size_t>(i % 90), static_cast<char>('a' + i % 26)));
  add(std::string(70000, 'y'));
  add("");
  ASSERT_EQ(l.size(), want.size());
  EXPECT_EQ(l.all(), want);
  l.clear();
  l.push_back("");
  EXPECT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0], "");
}

}  // namespace
