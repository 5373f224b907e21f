#include "condense/names.h"

#include <gtest/gtest.h>

namespace {

TEST(names, ascii) {
  struct acase { const char *in, *want; };
  const acase cases[] = {
      {"\xC3\x85sa", "Asa"},                  // Å
      {"Stra\xC3\x9F" "e", "Strasse"},        // ß
      {"\xC5\x92nanthe", "OEnanthe"},         // Œ
      {"Ca\xC5\x82ka", "Calka"},              // ł
      {"Pe\xCC\x81rez", "Perez"},             // e and a combining acute accent
      {"Salix \xC3\x97rubens", "Salix _rubens"},   // ×: one character, one "_"
      {"\xE6\x97\xA5\xE6\x9C\xAC", "__"},     // two CJK characters
      {"a\x85" "b\xA0", "a_b_"},              // bytes that are not UTF-8
      {"Gro\xDF" "er B\xE4r \xC3", "Grosser Bar A"},   // Latin-1 letters outside UTF-8
      {"a\tb\x7F", "a_b_"},                   // control characters
      {"\xE0\x80\x80x", "a__x"},              // an overlong form is no character: byte by byte
  };
  for (const acase &c : cases) EXPECT_EQ(cond::ascii(c.in), c.want) << c.in;
}

TEST(names, abbreviations) {
  struct bcase { const char *in; bool species; const char *want; };
  const bcase cases[] = {
      {"Empetrum nigrum", true, "Empenigr"},
      {"Cladonia.arbuscula", true, "Cladarbu"},     // as R's names are made
      {"Poa_pratensis", true, "Poaprat"},
      {"Vaccinium vitis-idaea", true, "Vaccviti"},
      {"  Carex  nigra  var. x", true, "Carenigr"},
      {"Polytrichum", true, "Polytric"},
      {"Poa annu", true, "Poa annu"},               // 8 characters are kept as they are
      {"Plot number 12", false, "Plot num"},         // samples: the first 8 characters
      {"Dicranum.", true, "Dicranum"},
      {"Hylocomium.", true, "Hylocomi"},             // one word only
  };
  for (const bcase &c : cases) EXPECT_EQ(cond::abbreviate(c.in, c.species), c.want) << c.in;
}

TEST(names, made_unique) {
  std::vector<std::string> n = {"A", "A", "A2", "A", "", "", "Carexnig", "Carexnig"};
  for (int k = 0; k < 9; ++k) n.push_back("Carexnig");
  EXPECT_EQ(cond::make_unique(n, false), 12);
  EXPECT_EQ(n[0], "A");
  EXPECT_EQ(n[1], "A3");     // A2 is taken by a name of its own
  EXPECT_EQ(n[2], "A2");
  EXPECT_EQ(n[3], "A4");
  EXPECT_EQ(n[4], "");       // blank names are no names: they stay blank
  EXPECT_EQ(n[5], "");
  EXPECT_EQ(n[6], "Carexnig");
  EXPECT_EQ(n[7], "Carexni2");
  EXPECT_EQ(n[15], "Carexn10");   // the number takes as many characters as it needs
  EXPECT_EQ(n[16], "Carexn11");
  // Repeated names that share all but their last characters draw on the same
  // numbers: P0000002 is taken, P0000003 goes to the first repeat, so the
  // second gets P0000004; a short name takes its number at the end.
  n = {"P0000001", "P0000001", "P0000002", "P0000002", "P1", "P1"};
  EXPECT_EQ(cond::make_unique(n, false), 3);
  EXPECT_EQ(n, (std::vector<std::string>{"P0000001", "P0000003", "P0000002", "P0000004", "P1", "P12"}));
}

}  // namespace
