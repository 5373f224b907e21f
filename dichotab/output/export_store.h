// What the export keeps of a run, and the text helpers every export file
// shares (names, codes, quoting, writing a file through the format engine).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dichotab/driver/tables.h"

namespace dt::exp {

struct indicator {
  int species = 0;       // number in the data file
  std::string name;      // display form
  int level = 0;
  int value = 0;         // signed, x 100, rounded as the listing rounds it
};

struct division {
  int pass = 1;          // 1 samples, 2 species
  int g = 0;             // the group divided
  int n = 0;             // its size
  bool made = false;     // false: the division failed and finished the group
  std::string eig;       // eigenvalue as the listing prints it; empty when none
  int iter = 0;
  bool has_thr = false;  // an indicator threshold was printed
  int thr = 0;           // printed under I4, as the listing prints it
  int neg = 0, pos = 0;  // sizes of the halves
  int ind0 = 0, ind1 = 0;  // its indicators: entries ind0 .. ind1-1
};

struct store {
  bool on = false;                    // an export was prepared
  bool written = false;
  std::string dir;
  int file_nsam = 0, file_nspe = 0;   // items as the data file numbers them
  std::vector<std::string> sname, pname;   // display names by file number (index 0 unused)
  std::vector<std::int32_t> scode;    // final sample codes by run sample (index 0 unused)
  std::vector<std::int32_t> sord, pord;    // position -> run item, from 1
  std::vector<division> div;
  std::vector<indicator> ind;
  bool have_eig = false;
  float eig = 0.0f;
  int iter = 0;
};

store &st();

// The display form of an 8-character name: trailing blanks removed, bytes of
// 0x80 and above read as Latin-1 and written as UTF-8, control bytes as '?'.
std::string show_name(const word &w1, const word &w2);
std::string show_text(std::string_view raw);   // the same for any text
// A group code as the ordering file writes it: "*" and one digit per
// division; empty for code 0.
std::string code_text(std::int32_t g);
// Divisions on the path of code g (its binary digits after the leading 1).
int depth(std::int32_t g);
// v under the edit descriptor fmt (an internal write), blanks trimmed.
std::string edited(std::string_view fmt, float v);
std::string edited(std::string_view fmt, std::int32_t v);
// A CSV field, quoted when it holds a comma, a quote, a line end or an outer
// blank.
std::string csv(std::string_view s);
// Appends text escaped for XML character data and attribute values.
void xml(std::string &out, std::string_view s);
// "DIR/name".
std::string path_of(std::string_view name);

// Writes one export file, line by line, through the format engine: created
// new, every record checked by the engine, closed at the end.
class file {
 public:
  explicit file(std::string_view name);
  ~file();
  file(const file &) = delete;
  file &operator=(const file &) = delete;
  void line(std::string_view s);   // one record
 private:
  int unit_;
};

void write_svg_tree();    // classification.svg
void write_svg_table(int ntab, const std::vector<std::int32_t> &cells);   // table.svg

}  // namespace dt::exp
