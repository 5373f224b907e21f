/*
 * Turns the raw bytes of a delimited text into rows of cells in one forward pass, with a byte
 * position and a line count that move together. The byte-order mark has to go first: left in front
 * of an opening quote, it would make split_csv see a quote inside an unquoted cell. The delimiter
 * is judged from the first row alone and then holds for the whole text. A refusal ends the split
 * at once, and rows then holds just the rows finished before it.
 */
#include "condense/csv.h"

namespace cond {

std::string_view strip_bom(std::string_view data) {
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
  // With counts of 2 semicolons and 1 comma the answer is a semicolon, and with 1 of each it is
  // too. The tests for more than 0 let a header of one column fall through to the comma.
  if (tab > 0 && tab >= semi && tab >= comma) return '\t';
  if (semi > 0 && semi >= comma) return ';';
  return ',';
}

namespace {

bool line_end(char ch) { return ch == '\n' || ch == '\r'; }

// Consumes one line end at pos (CR-LF counts once) and counts the line.
void take_line_end(std::string_view d, std::size_t &pos, int &line) {
  // The caller must have found a line end at pos, as d[pos] is read untested.
  if (d[pos] == '\r' && pos + 1 < d.size() && d[pos + 1] == '\n') ++pos;
  ++pos;
  ++line;
}

}  // namespace

bool split_csv(std::string_view d, char delim, std::vector<row> &rows, refusal &r) {
  std::size_t pos = 0;
  int line = 1;
  const std::size_t n = d.size();
  while (pos < n) {
    row rw;
    rw.line = line;
    bool any = false;   // a cell with text, or a quoted one
    for (;;) {
      cell c;
      c.line = line;
      const int col = static_cast<int>(rw.cells.size()) + 1;
      if (pos < n && d[pos] == '"') {
        any = true;
        // The line count moves on inside a cell that spans lines, so the opening line is kept for
        // the refusal.
        const int start = line;
        ++pos;
        for (;;) {
          if (pos >= n) {
            r = {start, col, "the quote that opens this cell is not closed", ""};
            return false;
          }
          const char ch = d[pos];
          if (ch == '"') {
            if (pos + 1 < n && d[pos + 1] == '"') {
              c.text += '"';
              pos += 2;
              continue;
            }
            ++pos;
            break;
          }
          if (line_end(ch)) {
            // The line end goes into the text as it stands, CR-LF as two characters, though it
            // adds one to the line count.
            const std::size_t from = pos;
            take_line_end(d, pos, line);
            c.text.append(d.substr(from, pos - from));
            continue;
          }
          c.text += ch;
          ++pos;
        }
        if (pos < n && d[pos] != delim && !line_end(d[pos])) {
          std::size_t e = pos;
          while (e < n && d[e] != delim && !line_end(d[e])) ++e;
          r = {line, col, "text after the closing quote of a cell", std::string(d.substr(pos, e - pos))};
          return false;
        }
      } else {
        const std::size_t from = pos;
        while (pos < n && d[pos] != delim && !line_end(d[pos])) {
          if (d[pos] == '"') {
            std::size_t e = pos;
            while (e < n && d[e] != delim && !line_end(d[e])) ++e;
            r = {line, col, "a quote inside a cell that does not begin with one",
                 std::string(d.substr(from, e - from))};
            return false;
          }
          ++pos;
        }
        c.text.assign(d.substr(from, pos - from));
        if (!c.text.empty()) any = true;
      }
      rw.cells.push_back(std::move(c));
      // A delimiter is followed by one more cell even at the end of the data, so "a,b," gives
      // three cells, the last one empty.
      if (pos < n && d[pos] == delim) {
        ++pos;
        continue;
      }
      if (pos < n) take_line_end(d, pos, line);
      break;
    }
    if (any) rows.push_back(std::move(rw));
  }
  return true;
}

}  // namespace cond
