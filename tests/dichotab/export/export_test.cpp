// The text rules every export file shares: display names, group codes, CSV
// quoting and numbers written with the listing's own edit descriptors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "dichotab/export/export_store.h"
#include "tests/dichotab/run_names.h"

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace dt::exp {
namespace {

std::string name8(const char (&s)[9]) {
  return show_name(fio::make_word(std::string_view(s, 4)), fio::make_word(std::string_view(s + 4, 4)));
}

TEST(export_text, names) {
  struct { const char raw[9]; const char *shown; } cases[] = {
      {"Poa  tri", "Poa  tri"},        // inner blanks stay
      {"dup     ", "dup"},             // trailing blanks go
      {"  lead  ", "  lead"},          // leading blanks stay
      {"        ", ""},
      {"C\xf4te    ", "C\xc3\xb4te"},   // Latin-1 o circumflex as UTF-8
      {"\xff\xa0\xe9x    ", "\xc3\xbf\xc2\xa0\xc3\xa9x"},
      {"a\x01\x1f\x7f b  ", "a??? b"},  // control bytes
      {"\x85\x9f x    ", "?? x"},       // the C1 controls of Latin-1 too
  };
  for (const auto &c : cases) EXPECT_EQ(name8(c.raw), c.shown) << c.raw;
  // A NUL byte is a control byte like the others.
  const char nul[9] = {'a', '\0', 'b', ' ', ' ', ' ', ' ', ' ', '\0'};
  EXPECT_EQ(name8(nul), "a?b");
}

TEST(export_text, codes) {
  struct { std::int32_t g; const char *text; int depth; } cases[] = {
      {0, "", 0}, {1, "*", 0}, {2, "*0", 1}, {3, "*1", 1}, {5, "*01", 2}, {14, "*110", 3},
      {65535, "*111111111111111", 15},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(code_text(c.g), c.text) << c.g;
    EXPECT_EQ(depth(c.g), c.depth) << c.g;
  }
}

TEST(export_text, csv_fields) {
  struct { const char *in, *out; } cases[] = {
      {"plain", "plain"},        {"", ""},
      {"a,b", "\"a,b\""},        {"say \"hi", "\"say \"\"hi\""},
      {"  lead", "\"  lead\""},  {"line\nend", "\"line\nend\""},
      {"cr\r", "\"cr\r\""},      {"O'Hara_1", "O'Hara_1"},
  };
  for (const auto &c : cases) EXPECT_EQ(csv(c.in), c.out) << c.in;
}

TEST(export_text, xml_escapes) {
  std::string o;
  xml(o, "a<b>&\"c'");
  EXPECT_EQ(o, "a&lt;b&gt;&amp;&quot;c&apos;");
}

// Numbers carry the digits the listing prints: the same edit descriptor, the
// blanks of the field trimmed.
TEST(export_text, edited_numbers) {
  EXPECT_EQ(edited("(F6.3)", 0.25f), "0.250");
  EXPECT_EQ(edited("(F6.3)", 1.0f), "1.000");
  EXPECT_EQ(edited("(F6.3)", 0.0625f), "0.062");    // exactly half way: as the fixed-point conversion rounds it
  EXPECT_EQ(edited("(F6.3)", 123.5f), "******");   // too wide, as the listing shows it
  EXPECT_EQ(edited("(I4)", -100), "-100");
  EXPECT_EQ(edited("(I4)", 7), "7");
}

}  // namespace
}  // namespace dt::exp

namespace dt::exp {
namespace {

// GCC 12 at -O2 and above reports -Wrestrict inside std::string when a
// literal is joined to a temporary string ("x" + std::to_string(i)): the
// insert it inlines copies between two buffers that never overlap, a false
// positive of that compiler (its bug 105329). The warning is silenced around
// the code that builds such strings, and only there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
// A sample tree of 299 final groups: divisions made on every group of depths
// 0 to 7 and on the 43 groups 256 to 298 of depth 8, one sample in every final
// group (213 of depth 8, 86 of depth 9). Drawn in full its 299 columns of 110
// pixels and the two margins of 10 would be 32910 pixels wide, more than
// common renderers draw (32767); the picture collapses the divisions of depth
// 8 instead: 256 columns, 20 + 256 x 110 = 28180 pixels.
TEST(export_svg, wide_tree_collapsed_to_a_width_renderers_draw) {
  char tmpl[] = "/tmp/export_svg_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  store &s = st();
  s = store{};
  s.on = true;
  s.dir = tmpl;
  result r;
  r.maxlev = 10;
  r.title = std::string(80, ' ');
  for (int g = 1; g <= 298; ++g) {
    result_division &d = r.divisions.emplace_back();
    d.group = g;
    d.made = true;
    d.eig = 0.5f;
  }
  std::vector<std::int32_t> codes;
  for (int g = 299; g <= 511; ++g) codes.push_back(g);
  for (int g = 512; g <= 597; ++g) codes.push_back(g);
  r.nsam = static_cast<int>(codes.size());
  ASSERT_EQ(r.nsam, 299);
  for (int i = 1; i <= r.nsam; ++i) {
    result_item &v = r.samples.emplace_back();
    v.number = v.run = i;
    const std::string name = "s" + std::to_string(i) + "       ";
    std::copy_n(name.begin(), 8, v.name8.begin());
    v.group = codes[static_cast<std::size_t>(i) - 1];
    r.sample_run.push_back(i);
  }
  write_svg_tree(r);

  const std::string path = std::string(tmpl) + "/classification.svg";
  std::ifstream f(path);
  std::stringstream text;
  text << f.rdbuf();
  EXPECT_NE(text.str().find("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"28180\" "),
            std::string::npos);
  EXPECT_NE(text.str().find("divisions drawn to level 8,"), std::string::npos);
  std::remove(path.c_str());
  rmdir(tmpl);
  s = store{};
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace
}  // namespace dt::exp
