#include "condense/table.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>

#include "condense/names.h"
#include "condense/number.h"

namespace cond {

namespace {

std::string trim(std::string_view s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

std::string trim_right(std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// What a text reads as; tables repeat few values many times, so each text is
// read once.
struct reading {
  numerr err;
  abundance a;
};
using readings = std::unordered_map<std::string, reading>;

// Reads one abundance; false with r filled when it is refused.
bool take(std::string_view text, int line, int col, const options &o, abundance &a, table &t,
          refusal &r, readings &seen) {
  const std::string shown = trim(text);
  auto [it, fresh] = seen.try_emplace(shown);
  if (fresh) it->second.err = read_abundance(shown, o.decimal_comma, it->second.a);
  a = it->second.a;
  switch (it->second.err) {
    case numerr::none:
      if (!a.exact) ++t.inexact;
      if (!a.zero && a.code == 0) ++t.tiny;
      return true;
    case numerr::not_number: {
      // A number with the other decimal mark says which option is missing.
      abundance other;
      const bool would = read_abundance(shown, !o.decimal_comma, other) == numerr::none;
      r = {line, col,
           !would ? "not a number"
           : o.decimal_comma ? "not a number with --decimal-comma, which takes 0,5 for one half"
                             : "not a number (--decimal-comma reads 0,5 as one half)",
           shown};
      break;
    }
    case numerr::negative: r = {line, col, "a negative abundance", shown}; break;
    case numerr::too_large:
      r = {line, col, "its abundance code would exceed 2147483647", shown};
      break;
  }
  return false;
}

bool counts(const table &t, refusal &r) {
  if (t.sam.empty() || t.spe.empty() || t.occ.empty()) {
    r = {0, 0, "the table is empty: no species occurs in any sample", ""};
    return false;
  }
  if (static_cast<int>(t.sam.size()) > max_items || static_cast<int>(t.spe.size()) > max_items) {
    r = {0, 0, std::to_string(t.sam.size()) + " samples and " + std::to_string(t.spe.size()) +
                   " species, more than 200000", ""};
    return false;
  }
  return true;
}

bool wide(const std::vector<row> &rows, char delim, const options &o, table &t, refusal &r) {
  if (rows.empty()) return counts(t, r);
  const row &head = rows[0];
  // A header without the corner cell (as R writes without col.names = NA: its
  // first cell is a name, and the first row has one cell more) names every
  // column after the first.
  const bool corner = !head.cells.empty() && trim(head.cells[0].text).empty();
  const std::size_t ncell =
      !corner && rows.size() > 1 && rows[1].cells.size() == head.cells.size() + 1
          ? head.cells.size() + 1
          : head.cells.size();
  const std::size_t shift = ncell - head.cells.size();   // column j is headed by cell j - shift
  // The names and at least one column of values: a single cell means that the
  // rows are not split at the delimiter.
  if (ncell < 2) {
    r = {head.line, 0,
         std::string("a single column: no cells separated by ") +
             (delim == '\t' ? "tabs" : delim == ';' ? "semicolons" : "commas") +
             " (--delimiter sets the delimiter)",
         ""};
    return false;
  }
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const row &rw = rows[i];
    if (rw.cells.size() != ncell) {
      const int col = static_cast<int>(std::min(rw.cells.size(), ncell)) + 1;
      r = {rw.line, col,
           std::to_string(rw.cells.size()) + " cells where the header makes " + std::to_string(ncell),
           ""};
      return false;
    }
  }
  // Trailing columns with no name and no value, as spreadsheets export beyond
  // the table, are no part of it.
  auto blank = [](const std::string &s) { return s.find_first_not_of(' ') == std::string::npos; };
  std::size_t used = ncell;
  while (used > 1 && blank(head.cells[used - 1 - shift].text) &&
         std::all_of(rows.begin() + 1, rows.end(), [&](const row &rw) { return blank(rw.cells[used - 1].text); }))
    --used;
  readings values;
  std::vector<std::string> &cols = o.transpose ? t.sam : t.spe;
  std::vector<std::string> &rws = o.transpose ? t.spe : t.sam;
  for (std::size_t j = 1; j < used; ++j) cols.push_back(trim(head.cells[j - shift].text));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const row &rw = rows[i];
    rws.push_back(trim(rw.cells[0].text));
    const int here = static_cast<int>(rws.size());
    for (std::size_t j = 1; j < used; ++j) {
      const cell &c = rw.cells[j];
      if (c.text.find_first_not_of(' ') == std::string::npos) continue;   // an absence
      abundance a;
      if (!take(c.text, c.line, static_cast<int>(j) + 1, o, a, t, r, values)) return false;
      if (a.zero) continue;
      const int there = static_cast<int>(j);
      t.occ.push_back(o.transpose ? occurrence{there, here, a.code} : occurrence{here, there, a.code});
    }
  }
  return counts(t, r);
}

// Numbers of names: by first appearance, or by name with sort.
struct numbering {
  std::unordered_map<std::string, int> num;
  std::vector<std::string> names;
  int of(const std::string &s) {
    auto [it, fresh] = num.try_emplace(s, static_cast<int>(names.size()) + 1);
    if (fresh) names.push_back(s);
    return it->second;
  }
  // With sort: the new number of each old one, names in byte order.
  std::vector<int> sorted() {
    std::vector<int> by(names.size());
    std::iota(by.begin(), by.end(), 0);
    std::stable_sort(by.begin(), by.end(), [&](int a, int b) { return names[a] < names[b]; });
    std::vector<int> renum(names.size() + 1);
    std::vector<std::string> nn(names.size());
    for (std::size_t k = 0; k < by.size(); ++k) {
      renum[by[k] + 1] = static_cast<int>(k) + 1;
      nn[k] = names[by[k]];
    }
    names = std::move(nn);
    return renum;
  }
};

struct listed {
  std::string sam, spe, value;
  int line, col;   // col: where the value stands
};

// The long and database layouts: every entry an occurrence.
bool occurrences(const std::vector<listed> &ls, bool refuse_twice, const options &o, table &t,
                 refusal &r) {
  numbering ns, np;
  readings values;
  std::map<std::pair<int, int>, int> seen;   // (sample, species) -> line
  for (const listed &l : ls) {
    abundance a;
    if (!take(l.value, l.line, l.col, o, a, t, r, values)) return false;
    const occurrence oc{ns.of(l.sam), np.of(l.spe), a.code};
    if (refuse_twice) {
      auto [it, fresh] = seen.try_emplace({oc.sam, oc.spe}, l.line);
      if (!fresh) {
        r = {l.line, 0,
             "sample " + shown(l.sam) + " and species " + shown(l.spe) + " are given already on line " +
                 std::to_string(it->second), ""};
        return false;
      }
    }
    if (a.zero) ++t.zeros;
    t.occ.push_back(oc);
    if (static_cast<int>(ns.names.size()) > max_items || static_cast<int>(np.names.size()) > max_items)
      break;   // refused below, before the numbers grow further
  }
  if (o.sort) {
    const std::vector<int> rs = ns.sorted(), rp = np.sorted();
    for (occurrence &oc : t.occ) oc = {rs[oc.sam], rp[oc.spe], oc.code};
  }
  t.sam = std::move(ns.names);
  t.spe = std::move(np.names);
  return counts(t, r);
}

bool long_(const std::vector<row> &rows, const options &o, table &t, refusal &r) {
  std::vector<listed> ls;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const row &rw = rows[i];
    if (rw.cells.size() != 3) {
      r = {rw.line, static_cast<int>(std::min<std::size_t>(rw.cells.size(), 3)) + 1,
           std::to_string(rw.cells.size()) + " cells where sample, species and abundance make 3", ""};
      return false;
    }
    if (i == 0) {
      // A first row whose abundance is a number is data, not the header: taken
      // as the header it would be lost.
      abundance a;
      if (read_abundance(rw.cells[2].text, o.decimal_comma, a) != numerr::not_number) {
        r = {rw.line, 3, "a number where the header names the abundance column (the header row is missing)",
             trim(rw.cells[2].text)};
        return false;
      }
      continue;
    }
    ls.push_back({trim(rw.cells[0].text), trim(rw.cells[1].text), rw.cells[2].text,
                  rw.cells[2].line, 3});
  }
  return occurrences(ls, true, o, t, r);
}

// A name of the database file back as it was: underscores are blanks, the
// default names blank.
std::string unsafe(std::string s, std::string_view none) {
  if (s == none) return {};
  std::replace(s.begin(), s.end(), '_', ' ');
  return trim_right(s);
}

// The database file's fixed columns: sample name in 1-8, species name in
// 10-18 (its two halves around column 14), abundance in 21-26.
bool database(std::string_view d, const options &o, table &t, refusal &r) {
  std::vector<listed> ls;
  int line = 0;
  std::size_t pos = 0;
  while (pos < d.size()) {
    std::size_t e = d.find('\n', pos);
    if (e == std::string_view::npos) e = d.size();
    std::string_view ln = d.substr(pos, e - pos);
    pos = e + 1;
    ++line;
    if (!ln.empty() && ln.back() == '\r') ln.remove_suffix(1);
    const std::string s = trim_right(ln);
    if (s.empty()) continue;
    int bad = 0;
    if (s.size() < 21 || s.size() > 26) bad = static_cast<int>(std::min<std::size_t>(s.size(), 26)) + 1;
    else if (s[8] != ' ') bad = 9;
    else if (s[18] != ' ' || s[19] != ' ') bad = s[18] != ' ' ? 19 : 20;
    if (bad) {
      r = {line, bad, "not a line of a database file (names in columns 1-8 and 10-18, abundance in 21-26)",
           s};
      return false;
    }
    // triplout writes an abundance of 10000 or more as asterisks.
    if (s.find_first_not_of(" *", 20) == std::string::npos && s.find('*', 20) != std::string::npos) {
      r = {line, 21, "an abundance of 10000 or more, which the database file does not hold", trim(s.substr(20))};
      return false;
    }
    std::string spe = s.substr(9, 9);
    // triplout's default name, made unique, ends in a digit in place of its
    // last underscore and has no halves: No_Name_0 is No Name0, as the
    // samples' No_Name0 is.
    if (spe.starts_with("No_Name_") && spe[8] >= '0' && spe[8] <= '9') spe.erase(7, 1);
    else if (spe != "No_Name__") spe.erase(4, 1);   // the separator triplout puts between the halves
    ls.push_back({unsafe(s.substr(0, 8), "No_Name_"), unsafe(spe, "No_Name__"), s.substr(20), line, 21});
  }
  return occurrences(ls, false, o, t, r);
}

}  // namespace

bool read_table(std::string_view data, const options &o, table &t, refusal &r) {
  // Spreadsheets' "Unicode text" is UTF-16, which no cell of it would read in.
  if (data.starts_with("\xFF\xFE") || data.starts_with("\xFE\xFF")) {
    r = {0, 0, "UTF-16 text: save the table as CSV or text in UTF-8", ""};
    return false;
  }
  data = strip_bom(data);
  bool ok;
  if (o.lay == layout::database) {
    ok = database(data, o, t, r);
  } else {
    std::vector<row> rows;
    const char delim = o.delim ? o.delim : detect_delimiter(data);
    if (!split_csv(data, delim, rows, r)) return false;
    ok = o.lay == layout::wide ? wide(rows, delim, o, t, r) : long_(rows, o, t, r);
  }
  if (!ok) return false;
  // Data records go in sample order; within a sample by species number, a
  // species given twice in the order given.
  std::stable_sort(t.occ.begin(), t.occ.end(), [](const occurrence &a, const occurrence &b) {
    return a.sam != b.sam ? a.sam < b.sam : a.spe < b.spe;
  });
  return true;
}

}  // namespace cond
