// Delimited text as spreadsheets and R write it: rows of cells, quoted cells
// as the common CSV rules have them, every cell with the line it starts on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cond {

// Why a file is refused: where (line 0: the file as a whole; col 0: the whole
// line), what is wrong and the offending text.
struct refusal {
  int line = 0, col = 0;
  std::string reason, text;
};

struct cell {
  std::string text;
  int line = 0;          // line of the file the cell starts on, from 1
};
struct row {
  std::vector<cell> cells;
  int line = 0;          // line the row starts on
};

// The data without a leading UTF-8 byte-order mark.
std::string_view strip_bom(std::string_view data);
// The delimiter of the first row: the most frequent of tab, semicolon and
// comma outside quotes (a tie goes to that order); a comma when there is none.
char detect_delimiter(std::string_view data);
// Splits data into rows at line ends (LF, CR-LF or CR) outside quotes and
// into cells at delim. A row whose cells are all empty and unquoted (an empty
// line, or delimiters only) is left out. Returns false with r filled for a
// quote that does not close, a quote inside an unquoted cell, or text after a
// closing quote.
bool split_csv(std::string_view data, char delim, std::vector<row> &rows, refusal &r);

}  // namespace cond
