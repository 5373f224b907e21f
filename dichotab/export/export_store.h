// Where the export writes, and the text helpers every export file
// shares (names, codes, quoting, writing a file through the format engine).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dichotab/base/run_state.h"
#include "dichotab/result.h"

namespace dt::exp {

// The export's store of the current run.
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

void write_svg_tree(const result &r);    // classification.svg
void write_svg_table(const result &r);   // table.svg: its two-way table holds species

}  // namespace dt::exp
