#include "condense/names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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
  EXPECT_EQ(cond::make_unique(n, false), 13);
  EXPECT_EQ(n[0], "A");
  EXPECT_EQ(n[1], "A3");     // A2 is taken by a name of its own
  EXPECT_EQ(n[2], "A2");
  EXPECT_EQ(n[3], "A4");
  EXPECT_EQ(n[4], "");       // the first blank name stays blank
  EXPECT_EQ(n[5], "No Name2");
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

// The name triplout makes of a name card's 8 characters: blanks and the fill
// as "_", the species' halves around a "_", its names for blank ones.
std::string tri_form(std::string nm, bool species) {
  if (nm.find_first_not_of(' ') == std::string::npos) return species ? "No_Name__" : "No_Name_";
  nm.resize(8, ' ');
  for (char &ch : nm)
    if (ch == ' ') ch = '_';
  return species ? nm.substr(0, 4) + '_' + nm.substr(4) : nm;
}

TEST(names, unique_as_triplout_tells_them_apart) {
  struct ucase {
    bool species;
    std::vector<std::string> in, want;
  };
  const ucase cases[] = {
      // A blank and "_" are one character there, and so are trailing blanks
      // and none; a_b2 is taken, so the second a b gets a_b3.
      {false, {"a b", "a_b", "a b_", "ab", "a_b2"}, {"a b", "a_b3", "a b_2", "ab", "a_b2"}},
      // A blank sample name is No_Name_ there, as No_Name is; the second blank
      // one is numbered as No Name, past the numbers taken.
      {false, {"", "No_Name", "", "No Name2"}, {"", "No_Name3", "No Name4", "No Name2"}},
      // A blank species name is like no other one.
      {true, {"", "", "No_Name", "No Name"}, {"", "No Name2", "No_Name", "No Name3"}},
      {true, {"Abie alb", "Abie_alb", "Abiealb"}, {"Abie alb", "Abie_al2", "Abiealb"}},
  };
  for (const ucase &c : cases) {
    std::vector<std::string> n = c.in;
    cond::make_unique(n, c.species);
    EXPECT_EQ(n, c.want);
    std::set<std::string> forms;
    for (const std::string &nm : n) EXPECT_TRUE(forms.insert(tri_form(nm, c.species)).second) << nm;
  }
  // Twelve samples that triplout would read as one name (it stops after ten).
  std::vector<std::string> n;
  for (int k = 0; k < 12; ++k) n.push_back(k % 3 == 0 ? "a b" : k % 3 == 1 ? "a_b" : "a b_");
  EXPECT_EQ(cond::make_unique(n, false), 11);
  std::set<std::string> forms;
  for (const std::string &nm : n) EXPECT_TRUE(forms.insert(tri_form(nm, false)).second) << nm;
}

}  // namespace
