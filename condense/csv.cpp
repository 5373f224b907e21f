/*
 * Splits delimited text with a state machine that takes one character at a time, so a piece may
 * end anywhere, even inside a quoted cell. put feeds take, which gathers a cell in text_; end_cell
 * and end_row pass it to the sink, and end settles whatever the last state left open. A refusal,
 * or a sink that answers false, sets stopped_, and nothing more is read. split_csv runs the same
 * reader over a whole text, with a sink that stores the rows.
 */
#include "condense/csv.h"

namespace cond {

std::string_view strip_bom(std::string_view data) {
  // Left in place, the mark would join the first cell's text, and a quote right after it would
  // count as one inside an unquoted cell.
  if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
  return data;
}

char detect_delimiter(std::string_view data) {
  int tab = 0, semi = 0, comma = 0;
  bool quoted = false;
  for (char ch : data) {
    if (ch == '"') quoted = !quoted;   // a doubled quote toggles twice
    else if (quoted) continue;
    else if (ch == '\n' || ch == '\r') break;
    else if (ch == '\t') ++tab;
    else if (ch == ';') ++semi;
    else if (ch == ',') ++comma;
  }
  // For the header "x,y";b;c the quoted comma is skipped, so semi is 2 and comma 0, and ';' is
  // returned.
  if (tab > 0 && tab >= semi && tab >= comma) return '\t';
  if (semi > 0 && semi >= comma) return ';';
  return ',';
}

namespace {

bool line_end(char ch) { return ch == '\n' || ch == '\r'; }

// The text a refusal quotes is shown cut short; this much of it is kept.
constexpr std::size_t max_quoted = 256;

}  // namespace

// refused_ tells this stop from one the sink asked for, which sets stopped_ alone and leaves why_
// empty.
void csv_reader::refuse(int line, int col, std::string reason, std::string text) {
  why_ = {line, col, std::move(reason), std::move(text)};
  refused_ = stopped_ = true;
}

void csv_reader::add(char ch) {
  if (text_.size() < max_cell) text_ += ch;
  else cut_ = true;
}

void csv_reader::end_cell() {
  // For the row ,,x the first two cells only raise empties_ to 2; x then sets any_, cells 1 and 2
  // are handed on empty, and x follows as cell 3. A row that never sets any_ reaches the sink not
  // at all.
  if (!any_) {
    // Empty cells wait until the row shows that it is one.
    if (text_.empty() && !quoted_cell_) {
      ++empties_;
      return;
    }
    any_ = true;
    for (int k = 1; k <= empties_; ++k) sink_.cell({}, false, row_line_, k);
  }
  sink_.cell(text_, cut_, cell_line_, col_);
}

void csv_reader::end_row() {
  if (any_ && !sink_.row_end(row_line_, col_)) stopped_ = true;
  s_ = st::row_start;
}

void csv_reader::take(char ch) {
  // The flag outlives the call, so a CR-LF split between two pieces still ends one line.
  if (skip_lf_) {
    skip_lf_ = false;
    if (ch == '\n') return;
  }
  switch (s_) {
    case st::row_start:
      row_line_ = line_;
      col_ = empties_ = 0;
      any_ = false;
      [[fallthrough]];
    case st::cell_start:
      cell_line_ = line_;
      ++col_;
      text_.clear();
      cut_ = false;
      quoted_cell_ = ch == '"';
      if (quoted_cell_) {
        quote_line_ = line_;
        s_ = st::quoted;
        return;
      }
      s_ = st::plain;
      [[fallthrough]];
    case st::plain:
      if (ch == delim_) {
        end_cell();
        s_ = st::cell_start;
      } else if (line_end(ch)) {
        end_cell();
        end_row();
        skip_lf_ = ch == '\r';
        ++line_;
      } else if (ch == '"') {
        bad_ = text_.substr(0, max_quoted);
        bad_ += ch;
        s_ = st::bad_plain;
      } else {
        add(ch);
      }
      return;
    case st::quoted: {
      // Both characters of a CR-LF stay in the cell's text, but line_ goes up once, at the CR.
      const bool after_cr = quoted_cr_;
      quoted_cr_ = false;
      if (ch == '"') {
        s_ = st::quote_seen;
      } else {
        add(ch);
        if (ch == '\r') quoted_cr_ = true;
        if (line_end(ch) && !(ch == '\n' && after_cr)) ++line_;
      }
      return;
    }
    case st::quote_seen:
      if (ch == '"') {
        add(ch);
        s_ = st::quoted;
      } else if (ch == delim_) {
        end_cell();
        s_ = st::cell_start;
      } else if (line_end(ch)) {
        end_cell();
        end_row();
        skip_lf_ = ch == '\r';
        ++line_;
      } else {
        bad_.assign(1, ch);
        s_ = st::bad_after;
      }
      return;
    case st::bad_plain:
    case st::bad_after:
      // The refusal waits for the end of the cell so that it can quote the text around the fault:
      // ab"cd is quoted whole, not just up to the quote.
      if (ch == delim_ || line_end(ch)) {
        if (s_ == st::bad_plain) refuse(line_, col_, "a quote inside a cell that does not begin with one", bad_);
        else refuse(line_, col_, "text after the closing quote of a cell", bad_);
      } else if (bad_.size() < max_quoted) {
        bad_ += ch;
      }
      return;
  }
}

bool csv_reader::put(std::string_view data) {
  for (std::size_t i = 0; i < data.size() && !stopped_; ++i) take(data[i]);
  return !stopped_;
}

// Without this call a last row that has no line end would never reach the sink.
bool csv_reader::end() {
  if (stopped_) return false;
  switch (s_) {
    case st::row_start: break;
    case st::cell_start:   // after a delimiter: one more, empty cell
      ++col_;
      text_.clear();
      cut_ = quoted_cell_ = false;
      cell_line_ = line_;
      [[fallthrough]];
    case st::plain:
    case st::quote_seen:
      end_cell();
      end_row();
      break;
    // Such a cell runs to the end of the text, so the line of its opening quote is reported, not
    // the last one read.
    case st::quoted: refuse(quote_line_, col_, "the quote that opens this cell is not closed", ""); break;
    case st::bad_plain: refuse(line_, col_, "a quote inside a cell that does not begin with one", bad_); break;
    case st::bad_after: refuse(line_, col_, "text after the closing quote of a cell", bad_); break;
  }
  return !stopped_;
}

namespace {

// The rows of a whole text, for split_csv.
struct collect final : csv_sink {
  std::vector<row> &rows;
  row cur;
  explicit collect(std::vector<row> &r) : rows(r) {}
  void cell(std::string_view text, bool, int line, int) override { cur.cells.push_back({std::string(text), line}); }
  bool row_end(int line, int) override {
    cur.line = line;
    rows.push_back(std::move(cur));
    cur = {};
    return true;
  }
};

}  // namespace

// collect never stops the reading, so a false here is always a refusal and why() is filled. Rows
// completed before it stay in rows.
bool split_csv(std::string_view d, char delim, std::vector<row> &rows, refusal &r) {
  collect c(rows);
  csv_reader rd(delim, c);
  if (rd.put(d) && rd.end()) return true;
  r = rd.why();
  return false;
}

}  // namespace cond
