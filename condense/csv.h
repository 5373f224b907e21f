// Delimited text as spreadsheets and R write it: rows of cells, quoted cells
// as the common CSV rules have them, every cell with the line it starts on.
#pragma once

#include <cstddef>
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

// The characters of a cell the reader keeps; a longer cell is handed on cut,
// so that a file without delimiters or line ends is never held whole.
inline constexpr std::size_t max_cell = 65536;

// The data without a leading UTF-8 byte-order mark.
std::string_view strip_bom(std::string_view data);
// The delimiter of the first row: the most frequent of tab, semicolon and
// comma outside quotes (a tie goes to that order); a comma when there is none.
char detect_delimiter(std::string_view data);

// What the cells of the rows are handed to, one at a time, in file order.
// Rows whose cells are all empty and unquoted are not handed on.
struct csv_sink {
  virtual ~csv_sink() = default;
  // Cell col (from 1) of the current row: its text (the first max_cell
  // characters when cut), and the line it starts on.
  virtual void cell(std::string_view text, bool cut, int line, int col) = 0;
  // The end of the row that starts on line, with its number of cells. False
  // stops the reading.
  virtual bool row_end(int line, int ncells) = 0;
};

// Splits text into rows at line ends (LF, CR-LF or CR) outside quotes and into
// cells at the delimiter, as it arrives in pieces of any size. A quote that
// does not close, a quote inside an unquoted cell, or text after a closing
// quote stops the reading with a refusal.
class csv_reader {
 public:
  csv_reader(char delim, csv_sink &sink) : delim_(delim), sink_(sink) {}
  // False once the reading has stopped (refused, or by the sink).
  bool put(std::string_view data);
  // The end of the text; false if the reading has stopped.
  bool end();
  // Set when the reading stopped on a refusal of the reader's own.
  bool refused() const { return refused_; }
  const refusal &why() const { return why_; }

 private:
  enum class st { row_start, cell_start, plain, quoted, quote_seen, bad_plain, bad_after };
  void take(char ch);
  void add(char ch);
  void end_cell();
  void end_row();
  void refuse(int line, int col, std::string reason, std::string text);

  char delim_;
  csv_sink &sink_;
  st s_ = st::row_start;
  bool stopped_ = false, refused_ = false;
  bool skip_lf_ = false;          // a CR ended a line outside quotes: an LF after it belongs to it
  bool quoted_cr_ = false;        // a CR inside quotes: an LF after it is part of the same line end
  int line_ = 1;                  // the line being read
  int row_line_ = 1, cell_line_ = 1, quote_line_ = 1;
  int col_ = 0;                   // cells of the row so far
  int empties_ = 0;               // empty unquoted cells of the row not yet handed on
  bool any_ = false;              // a cell of the row holds text or is quoted
  bool cut_ = false;
  bool quoted_cell_ = false;      // the current cell began with a quote
  std::string text_;              // the current cell
  std::string bad_;               // the text a refusal quotes
  refusal why_;
};

// Splits data into rows at line ends (LF, CR-LF or CR) outside quotes and
// into cells at delim. A row whose cells are all empty and unquoted (an empty
// line, or delimiters only) is left out. Returns false with r filled for a
// quote that does not close, a quote inside an unquoted cell, or text after a
// closing quote.
bool split_csv(std::string_view data, char delim, std::vector<row> &rows, refusal &r);

}  // namespace cond
