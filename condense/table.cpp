#include "condense/table.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "condense/names.h"
#include "condense/number.h"

namespace cond {

// ---- name_list ----

name_list &name_list::operator=(std::initializer_list<std::string_view> names) {
  clear();
  for (std::string_view s : names) push_back(s);
  return *this;
}

void name_list::assign(std::size_t n, std::string_view name) {
  clear();
  for (std::size_t i = 0; i < n; ++i) push_back(name);
}

void name_list::clear() {
  block_.clear();
  at_.clear();
  size_ = used_ = 0;
}

void name_list::push_back(std::string_view name) {
  if (block_.empty() || name.size() > size_ - used_) {
    size_ = std::max(block_.empty() ? first_block : std::min(block_size, 2 * size_), name.size());
    block_.push_back(std::make_unique_for_overwrite<char[]>(size_));
    used_ = 0;
  }
  if (!name.empty()) std::memcpy(block_.back().get() + used_, name.data(), name.size());
  at_.push_back({static_cast<std::uint32_t>(block_.size() - 1), static_cast<std::uint32_t>(used_),
                 static_cast<std::uint32_t>(name.size())});
  used_ += name.size();
}

void name_list::permute(const std::vector<int> &by) {
  std::vector<place> at(by.size());
  for (std::size_t k = 0; k < by.size(); ++k) at[k] = at_[static_cast<std::size_t>(by[k])];
  at_ = std::move(at);
}

std::vector<std::string> name_list::all() const {
  std::vector<std::string> v;
  for (std::string_view s : *this) v.emplace_back(s);
  return v;
}

namespace {

std::string_view trim(std::string_view s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string trim_right(std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

constexpr const char *cell_too_long = "a cell of more than 65536 characters";
static_assert(max_cell == 65536, "the refusal of a long cell names max_cell");

// The refusals as they are found: the cells refused, the first column's, and
// the one that ends the reading.
class collector {
 public:
  void cell(refusal x) {
    ++cells_;
    if (shown_.size() < static_cast<std::size_t>(max_shown)) shown_.push_back(std::move(x));
  }
  // A row's refused cells are taken back when the row itself is refused.
  struct mark { std::size_t shown; long long cells; };
  mark here() const { return {shown_.size(), cells_}; }
  void back_to(mark m) {
    shown_.resize(m.shown);
    cells_ = m.cells;
  }
  void first(refusal x) { first_ = std::move(x); }
  void fatal(refusal x) {
    if (!fatal_) fatal_ = std::move(x);
  }
  bool stopped() const { return fatal_.has_value(); }
  bool any() const { return cells_ > 0 || first_ || fatal_; }
  void out(refusals &r) const {
    r.cells = cells_;
    if (first_) r.list.push_back(*first_);
    r.list.insert(r.list.end(), shown_.begin(), shown_.end());
    if (cells_ > max_shown)
      r.list.push_back({0, 0,
                        std::to_string(cells_ - max_shown) + " more cells refused (" + std::to_string(cells_) +
                            " in all)",
                        ""});
    if (fatal_) r.list.push_back(*fatal_);
  }

 private:
  std::vector<refusal> shown_;
  long long cells_ = 0;
  std::optional<refusal> first_, fatal_;
};

// What a text reads as; tables repeat few values many times, so each text is
// read once while the memo is not full.
struct reading {
  numerr err;
  abundance a;
};
class readings {
 public:
  const reading &of(std::string_view text, bool decimal_comma) {
    // A text longer than any number is read, and refused, without the memo.
    if (text.size() > 80) {
      long_.err = read_abundance(text, decimal_comma, long_.a);
      return long_;
    }
    if (memo_.size() >= 65536) memo_.clear();
    auto [it, fresh] = memo_.try_emplace(std::string(text));
    if (fresh) it->second.err = read_abundance(text, decimal_comma, it->second.a);
    return it->second;
  }

 private:
  std::unordered_map<std::string, reading> memo_;
  reading long_{};
};

// Reads one abundance; false (the cell refused) when it is not one.
bool take(std::string_view text, bool cut, int line, int col, const options &o, abundance &a, table &t,
          collector &c, readings &seen) {
  if (cut) {
    c.cell({line, col, cell_too_long, ""});
    return false;
  }
  const std::string_view shown = trim(text);
  const reading &rd = seen.of(shown, o.decimal_comma);
  a = rd.a;
  switch (rd.err) {
    case numerr::none:
      if (!a.exact) ++t.inexact;
      if (!a.zero && a.code == 0) ++t.tiny;
      return true;
    case numerr::not_number: {
      // A number with the other decimal mark says which option is missing.
      abundance other;
      const bool would = read_abundance(shown, !o.decimal_comma, other) == numerr::none;
      c.cell({line, col,
              !would ? "not a number"
              : o.decimal_comma ? "not a number with --decimal-comma, which takes 0,5 for one half"
                                : "not a number (--decimal-comma reads 0,5 as one half)",
              std::string(shown)});
      break;
    }
    case numerr::negative: c.cell({line, col, "a negative abundance", std::string(shown)}); break;
    case numerr::too_large:
      c.cell({line, col, "its abundance code would exceed 2147483647", std::string(shown)});
      break;
  }
  return false;
}

// The refusal of a table without occurrences or with too many names, from
// its counts.
std::optional<refusal> counts(long long nsam, long long nspe, long long nocc) {
  if (nsam == 0 || nspe == 0 || nocc == 0) return refusal{0, 0, "the table is empty: no species occurs in any sample", ""};
  if (nsam > max_items || nspe > max_items)
    return refusal{0, 0,
                   std::to_string(nsam) + " samples and " + std::to_string(nspe) + " species, more than " +
                       std::to_string(max_items),
                   ""};
  return std::nullopt;
}

// The characters of names kept so far, against max_name_chars, or
// name_chars_each for every name kept.
struct name_budget {
  std::size_t used = 0, names = 0;
  // False (the reading refused) when name takes the names past the limit.
  bool take(std::string_view name, int line, int col, collector &c) {
    used += name.size();
    ++names;
    if (used <= max_name_chars || used <= name_chars_each * names) return true;
    c.fatal({line, col,
             "the names up to here take more than " + std::to_string(max_name_chars >> 20) +
                 " MiB, more than a table of samples by species needs",
             ""});
    return false;
  }
};

// Data records go in sample order; within a sample by species number, a
// species given twice in the order of its lines.
void sort_occurrences(table &t) {
  auto before = [](const occurrence &a, const occurrence &b) {
    return a.sam != b.sam ? a.sam < b.sam : a.spe != b.spe ? a.spe < b.spe : a.line < b.line;
  };
  if (!std::is_sorted(t.occ.begin(), t.occ.end(), before)) std::sort(t.occ.begin(), t.occ.end(), before);
}

// The wide layout: a header row of column names, then a row for every sample
// (species with --transpose), its name first unless --no-names-column.
class wide_reader final : public csv_sink {
 public:
  wide_reader(const options &o, table &t, collector &c, char delim) : o_(o), t_(t), c_(c), delim_(delim) {}

  void cell(std::string_view text, bool cut, int line, int col) override {
    if (c_.stopped() || broken_) return;
    if (rows_ == 0) {
      if (cut) c_.cell({line, col, cell_too_long, ""});
      if (cut || !blank(text)) last_named_ = col;
      if (col <= max_items + 2) {
        const std::string_view nm = trim(text);
        if (!budget_.take(nm, line, col, c_)) return;
        head_.push_back(nm);
      }
      return;
    }
    const bool names = o_.first != names_col::none;
    if (col > limit()) return;   // the row is refused for its length at its end
    const int rowno = rows_;
    if (names && col == 1) {
      if (cut) {
        c_.cell({line, col, cell_too_long, ""});
        return;
      }
      const std::string_view nm = trim(text);
      if (!nm.empty()) {
        abundance a;
        if (read_abundance(nm, o_.decimal_comma, a) == numerr::not_number) all_numbers_ = false;
        else any_number_ = true;
      }
      if (rowno <= max_items) {
        if (!budget_.take(nm, line, col, c_)) return;
        rows().push_back(nm);
      }
      return;
    }
    const int j = names ? col - 1 : col;   // the column's item number
    if (blank(text) && !cut) return;       // an absence
    last_valued_ = std::max(last_valued_, j);
    abundance a;
    if (!take(text, cut, line, col, o_, a, t_, c_, values_)) return;
    if (a.zero) return;
    ++nocc_;
    if (rowno <= max_items && j <= max_items && !c_.any())
      t_.occ.push_back(o_.transpose ? occurrence{j, rowno, a.code, line} : occurrence{rowno, j, a.code, line});
  }

  bool row_end(int line, int ncells) override {
    if (c_.stopped()) return false;
    if (broken_) return true;
    if (rows_ == 0) {
      head_line_ = line;
      head_n_ = ncells;
      corner_ = blank(head_[0]);
      rows_ = 1;
      row_mark_ = c_.here();
      return true;
    }
    if (rows_ == 1 && !decide(ncells)) return true;
    if (ncells != ncell_) {
      const int col = std::min(ncells, ncell_) + 1;
      broken({line, col, std::to_string(ncells) + " cells where the header makes " + std::to_string(ncell_), ""});
      return true;
    }
    if (o_.first == names_col::none && rows_ <= max_items) {
      const std::string nm = std::to_string(rows_);
      rows().push_back(nm);
    }
    ++rows_;
    row_mark_ = c_.here();
    return true;
  }

  // At the end of the input, when the reading went through.
  void finish() {
    if (c_.stopped()) return;
    if (broken_) {
      c_.fatal(*structure_);
      return;
    }
    if (rows_ == 0) {
      c_.fatal(*counts(0, 0, 0));
      return;
    }
    if (rows_ == 1 && !decide(-1)) {
      c_.fatal(*structure_);
      return;
    }
    const bool names = o_.first != names_col::none;
    if (o_.first == names_col::guess && !corner_ && shift_ == 0 && all_numbers_ && any_number_) {
      c_.first({head_line_, 1,
                shown(head_[0]) + " has only numbers: it looks like a " +
                    (o_.transpose ? "sample; give --names-column to take it as species names, or "
                                    "--no-names-column to number the species"
                                  : "species; give --names-column to take it as sample names, or "
                                    "--no-names-column to number the samples"),
                ""});
    }
    if (c_.any()) return;
    // Trailing columns with no name and no value, as spreadsheets export
    // beyond the table, are no part of it: the columns end with the last
    // one that has either (header cell k names item column k - 1 + shift
    // after the names, k + shift without them).
    const int keep = std::max(last_named_ - (names ? 1 : 0) + shift_, last_valued_);
    auto header = [&](int j) {   // the header cell over item column j
      const int k = j + (names ? 1 : 0) - 1 - shift_;
      return k >= 0 && static_cast<std::size_t>(k) < head_.size() ? head_[k] : std::string_view();
    };
    name_list &cols = o_.transpose ? t_.sam : t_.spe;
    if (keep <= max_items)
      for (int j = 1; j <= keep; ++j) cols.push_back(header(j));
    const long long nrows = rows_ - 1;
    if (auto r = o_.transpose ? counts(keep, nrows, nocc_) : counts(nrows, keep, nocc_)) c_.fatal(*r);
  }

 private:
  name_list &rows() { return o_.transpose ? t_.spe : t_.sam; }
  // A refusal of the table's shape, given when the rest of the text has
  // shown that it splits into cells (a quote that does not close, found
  // later, is the first thing to mend); the row's refused cells are taken
  // back, and the rows after it are not read.
  void broken(refusal x) {
    c_.back_to(row_mark_);
    structure_ = std::move(x);
    broken_ = true;
  }
  // The cells a data row may have that are taken: beyond them it is refused.
  int limit() const { return ncell_ >= 0 ? ncell_ : head_n_ + 1; }

  // The number of cells of a row, from the header and the first data row
  // (ncells; -1 when there is none): a header without the corner cell (as R
  // writes without col.names = NA: its first cell is a name, and the first
  // row has one cell more) names every column after the first.
  bool decide(int ncells) {
    const bool names = o_.first != names_col::none;
    shift_ = names && !corner_ && ncells == head_n_ + 1 ? 1 : 0;
    ncell_ = head_n_ + shift_;
    // The names and at least one column of values: a single cell means that
    // the rows are not split at the delimiter.
    if (names && ncell_ < 2) {
      broken({head_line_, 0,
                std::string("a single column: no cells separated by ") +
                    (delim_ == '\t' ? "tabs" : delim_ == ';' ? "semicolons" : "commas") +
                    " (--delimiter sets the delimiter)",
                ""});
      return false;
    }
    return true;
  }

  const options &o_;
  table &t_;
  collector &c_;
  char delim_;
  readings values_;
  name_budget budget_;
  name_list head_;
  int head_line_ = 0, head_n_ = 0;
  bool corner_ = false;
  int rows_ = 0;              // rows so far, the header included
  int ncell_ = -1, shift_ = 0;
  bool all_numbers_ = true, any_number_ = false;   // the first column's values
  int last_named_ = 0;                             // the last header cell with a name
  int last_valued_ = 0;                            // the last item column with a value
  long long nocc_ = 0;
  collector::mark row_mark_{};
  bool broken_ = false;
  std::optional<refusal> structure_;
};

// Numbers of names: by first appearance, or by name with sort.
class numbering {
 public:
  name_list names;
  // The number of s, a new one if it is new.
  int of(std::string_view s) {
    if (names.size() * 2 + 2 > slot_.size()) grow();
    std::size_t i = find(s);
    if (slot_[i] == 0) {
      names.push_back(s);
      slot_[i] = static_cast<std::int32_t>(names.size());
    }
    return slot_[i];
  }
  // With sort: the new number of each old one, names in byte order.
  std::vector<int> sorted() {
    std::vector<int> by(names.size());
    std::iota(by.begin(), by.end(), 0);
    std::sort(by.begin(), by.end(), [&](int a, int b) { return names[a] < names[b]; });
    std::vector<int> renum(names.size() + 1);
    for (std::size_t k = 0; k < by.size(); ++k) renum[by[k] + 1] = static_cast<int>(k) + 1;
    names.permute(by);
    slot_ = {};
    return renum;
  }

 private:
  std::size_t find(std::string_view s) const {
    const std::size_t mask = slot_.size() - 1;
    std::size_t i = std::hash<std::string_view>{}(s) & mask;
    while (slot_[i] != 0 && names[static_cast<std::size_t>(slot_[i]) - 1] != s) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    slot_.assign(std::max<std::size_t>(64, slot_.size() * 2), 0);
    for (std::size_t k = 0; k < names.size(); ++k) slot_[find(names[k])] = static_cast<std::int32_t>(k) + 1;
  }
  std::vector<std::int32_t> slot_;   // 1 + the index of a name, 0 for none
};

// The long and database layouts: every entry an occurrence.
class listing {
 public:
  listing(bool refuse_twice, const options &o, table &t, collector &c)
      : twice_(refuse_twice), o_(o), t_(t), c_(c) {}

  // False when the reading ends here.
  bool add(std::string_view sam, std::string_view spe, std::string_view value, bool cut, int line, int col) {
    abundance a;
    if (!take(value, cut, line, col, o_, a, t_, c_, values_)) return true;
    const std::size_t ms = ns_.names.size(), mp = np_.names.size();
    const occurrence oc{ns_.of(sam), np_.of(spe), a.code, line};
    if ((ns_.names.size() > ms && !budget_.take(sam, line, 1, c_)) ||
        (np_.names.size() > mp && !budget_.take(spe, line, 2, c_)))
      return false;
    if (a.zero) ++t_.zeros;
    t_.occ.push_back(oc);
    if (static_cast<int>(ns_.names.size()) > max_items || static_cast<int>(np_.names.size()) > max_items) {
      over_ = true;
      return false;   // refused at the end, before the numbers grow further
    }
    return true;
  }

  void finish() {
    if (o_.sort) {
      const std::vector<int> rs = ns_.sorted(), rp = np_.sorted();
      for (occurrence &oc : t_.occ) oc = {rs[oc.sam], rp[oc.spe], oc.code, oc.line};
    }
    sort_occurrences(t_);
    if (twice_) {
      // A sample and species given twice: the first repeat in the file.
      std::size_t best = 0;
      for (std::size_t k = 1; k < t_.occ.size(); ++k) {
        const occurrence &a = t_.occ[k - 1], &b = t_.occ[k];
        if (a.sam == b.sam && a.spe == b.spe && (k == 1 || !(t_.occ[k - 2].sam == a.sam && t_.occ[k - 2].spe == a.spe)) &&
            (best == 0 || b.line < t_.occ[best].line))
          best = k;
      }
      if (best > 0) {
        const occurrence &a = t_.occ[best - 1], &b = t_.occ[best];
        c_.fatal({b.line, 0,
                  "sample " + shown(ns_.names[a.sam - 1]) + " and species " + shown(np_.names[a.spe - 1]) +
                      " are given already on line " + std::to_string(a.line),
                  ""});
      }
    }
    if (c_.any()) return;
    if (auto r = counts(static_cast<long long>(ns_.names.size()), static_cast<long long>(np_.names.size()),
                        static_cast<long long>(t_.occ.size())))
      c_.fatal(*r);
    t_.sam = std::move(ns_.names);
    t_.spe = std::move(np_.names);
  }

  bool over() const { return over_; }

 private:
  bool twice_;
  const options &o_;
  table &t_;
  collector &c_;
  numbering ns_, np_;
  readings values_;
  name_budget budget_;
  bool over_ = false;
};

// The long layout: rows of sample, species and abundance after a header.
class long_reader final : public csv_sink {
 public:
  long_reader(const options &o, table &t, collector &c) : o_(o), c_(c), l_(true, o, t, c) {}
  void cell(std::string_view text, bool cut, int line, int col) override {
    if (col > 3) return;
    text_[col - 1].assign(text);
    cut_[col - 1] = cut;
    line_[col - 1] = line;
  }
  bool row_end(int line, int ncells) override {
    if (structure_) return true;
    if (ncells != 3) {
      structure_ = {line, std::min(ncells, 3) + 1,
                    std::to_string(ncells) + " cells where sample, species and abundance make 3", ""};
      return true;
    }
    if (first_) {
      first_ = false;
      // A first row whose abundance is a number is data, not the header:
      // taken as the header it would be lost.
      abundance a;
      if (read_abundance(text_[2], o_.decimal_comma, a) != numerr::not_number) {
        structure_ = {line, 3, "a number where the header names the abundance column (the header row is missing)",
                      std::string(trim(text_[2]))};
        return true;
      }
      return true;
    }
    for (int k = 0; k < 2; ++k)
      if (cut_[k]) {
        c_.cell({line_[k], k + 1, cell_too_long, ""});
        return true;
      }
    return l_.add(trim(text_[0]), trim(text_[1]), text_[2], cut_[2], line_[2], 3);
  }
  void finish() {
    if (structure_ && !c_.stopped()) c_.fatal(*structure_);
    l_.finish();
  }

 private:
  const options &o_;
  collector &c_;
  listing l_;
  bool first_ = true;
  std::optional<refusal> structure_;   // given at the end, as in the wide layout
  std::string text_[3];
  bool cut_[3] = {};
  int line_[3] = {};
};

// A name of the database file back as it was: underscores are blanks, the
// default names blank.
std::string unsafe(std::string s, std::string_view none) {
  if (s == none) return {};
  std::replace(s.begin(), s.end(), '_', ' ');
  return trim_right(s);
}

// The database file's fixed columns: sample name in 1-8, species name in
// 10-18 (its two halves around column 14), abundance in 21-26. Lines are
// taken as they arrive; of a line far longer than that, the start is kept.
class database_reader {
 public:
  database_reader(const options &o, table &t, collector &c) : l_(false, o, t, c), c_(c) {}

  bool put(std::string_view d) {
    for (char ch : d) {
      if (stopped_) return false;
      if (ch == '\n') {
        line_end();
        continue;
      }
      started_ = true;
      if (cr_) {
        cr_ = false;
        flush();
        add('\r');
      }
      if (ch == ' ') ++blanks_;
      else if (ch == '\r') cr_ = true;
      else {
        flush();
        add(ch);
      }
    }
    return !stopped_;
  }
  void end() {
    if (!stopped_ && started_) line_end();
    if (!stopped_ || l_.over()) l_.finish();
  }

 private:
  static constexpr std::size_t keep = 4096;
  void add(char ch) {
    if (s_.size() < keep) s_ += ch;
    else cut_ = true;
  }
  // Blanks count only when something follows them on the line.
  void flush() {
    const std::size_t room = keep - std::min(keep, s_.size());
    if (blanks_ > room) cut_ = true;
    s_.append(std::min(blanks_, room), ' ');
    blanks_ = 0;
  }
  void line_end() {
    ++line_;
    process();
    s_.clear();
    blanks_ = 0;
    cr_ = cut_ = started_ = false;
  }
  void process() {
    const std::string &s = s_;
    if (s.empty()) return;
    int bad = 0;
    if (cut_ || s.size() < 21 || s.size() > 26) bad = static_cast<int>(std::min<std::size_t>(s.size(), 26)) + 1;
    else if (s[8] != ' ') bad = 9;
    else if (s[18] != ' ' || s[19] != ' ') bad = s[18] != ' ' ? 19 : 20;
    if (bad) {
      c_.fatal({line_, bad, "not a line of a database file (names in columns 1-8 and 10-18, abundance in 21-26)", s});
      stopped_ = true;
      return;
    }
    // triplout writes an abundance of 10000 or more as asterisks.
    if (s.find_first_not_of(" *", 20) == std::string::npos && s.find('*', 20) != std::string::npos) {
      c_.cell({line_, 21, "an abundance of 10000 or more, which the database file does not hold",
               std::string(trim(s.substr(20)))});
      return;
    }
    std::string spe = s.substr(9, 9);
    // triplout's default name, made unique, ends in a digit in place of its
    // last underscore and has no halves: No_Name_0 is No Name0, as the
    // samples' No_Name0 is.
    if (spe.starts_with("No_Name_") && spe[8] >= '0' && spe[8] <= '9') spe.erase(7, 1);
    else if (spe != "No_Name__") spe.erase(4, 1);   // the separator triplout puts between the halves
    if (!l_.add(unsafe(s.substr(0, 8), "No_Name_"), unsafe(spe, "No_Name__"), s.substr(20), false, line_, 21))
      stopped_ = true;
  }

  listing l_;
  collector &c_;
  std::string s_;
  std::size_t blanks_ = 0;
  bool cr_ = false, cut_ = false, started_ = false, stopped_ = false;
  int line_ = 0;
};

// The input from its first byte: the text's encoding, the delimiter from the
// first row, then the layout's reader.
class pipeline {
 public:
  pipeline(const options &o, table &t) : o_(o), t_(t) {}

  void put(std::string_view d) {
    if (done_) return;
    if (stage_ == stage::start) {
      const std::size_t k = std::min(3 - prefix_.size(), d.size());
      prefix_.append(d.substr(0, k));
      d.remove_prefix(k);
      if (prefix_.size() < 3) return;
      start();
    }
    pass(d);
  }

  // The end of the input; false when it is refused.
  bool end(refusals &r) {
    if (!done_ && stage_ == stage::start) start();
    if (!done_ && stage_ == stage::first_row) {
      open_csv(first_);
      first_.clear();
      first_.shrink_to_fit();
    }
    if (!done_ && csv_) csv_->end();
    if (csv_ && csv_->refused()) c_.fatal(csv_->why());
    if (wide_) {
      wide_->finish();
      if (!c_.any()) sort_occurrences(t_);
    }
    if (long_) long_->finish();
    if (db_) db_->end();
    if (!c_.any()) return true;
    c_.out(r);
    return false;
  }

 private:
  enum class stage { start, first_row, body };

  // The first three bytes (or fewer, in a shorter input) are in prefix_.
  void start() {
    std::string_view p = prefix_;
    // Spreadsheets' "Unicode text" is UTF-16, which no cell of it would read in.
    if (p.starts_with("\xFF\xFE") || p.starts_with("\xFE\xFF")) {
      c_.fatal({0, 0, "UTF-16 text: save the table as CSV or text in UTF-8", ""});
      done_ = true;
      return;
    }
    p = strip_bom(p);
    if (o_.lay == layout::database) {
      db_.emplace(o_, t_, c_);
      stage_ = stage::body;
    } else if (o_.delim) {
      open_csv({});
    } else {
      stage_ = stage::first_row;
    }
    const std::string rest(p);
    prefix_.clear();
    pass(rest);
  }

  void pass(std::string_view d) {
    if (done_ || d.empty()) return;
    if (stage_ == stage::first_row) {
      // The delimiter is the first row's; the row is held until it ends
      // (or until it is far longer than any header).
      std::size_t i = 0;
      for (; i < d.size(); ++i) {
        const char ch = d[i];
        if (ch == '"') quoted_ = !quoted_;
        else if (!quoted_ && (ch == '\n' || ch == '\r')) break;
      }
      first_.append(d.substr(0, i));
      if (i == d.size() && first_.size() < (std::size_t{8} << 20)) return;
      const std::string held = std::move(first_);
      first_.clear();
      open_csv(held);
      d.remove_prefix(i);
      if (done_ || d.empty()) return;
    }
    if (db_) done_ = !db_->put(d);
    else done_ = !csv_->put(d);
  }

  void open_csv(std::string_view held) {
    const char delim = o_.delim ? o_.delim : detect_delimiter(held);
    if (o_.lay == layout::wide) wide_.emplace(o_, t_, c_, delim);
    else long_.emplace(o_, t_, c_);
    csv_.emplace(delim, wide_ ? static_cast<csv_sink &>(*wide_) : static_cast<csv_sink &>(*long_));
    stage_ = stage::body;
    if (!held.empty()) done_ = !csv_->put(held);
  }

  const options &o_;
  table &t_;
  collector c_;
  stage stage_ = stage::start;
  bool done_ = false, quoted_ = false;
  std::string prefix_, first_;
  std::optional<wide_reader> wide_;
  std::optional<long_reader> long_;
  std::optional<database_reader> db_;
  std::optional<csv_reader> csv_;
};

}  // namespace

// The input goes to the reader in pieces of this size, between which the
// run may be cancelled: a piece holds at most that many lines.
constexpr std::size_t poll_piece = 8192;

got read_table(std::FILE *f, const options &o, table &t, refusals &r, int &err, const cancel_point &poll) {
  pipeline p(o, t);
  std::vector<char> buf(65536);
  std::size_t got_ = 0, total = 0;
  // Lines and cells are counted in int; a stream without end (/dev/zero) is
  // refused when it passes that size.
  while ((got_ = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
    total += got_;
    if (total >= static_cast<std::size_t>(INT_MAX)) return got::too_large;
    for (std::size_t at = 0; at < got_; at += poll_piece) {
      if (poll) poll();
      p.put({buf.data() + at, std::min(poll_piece, got_ - at)});
    }
  }
  if (std::ferror(f)) {
    err = errno;
    return got::unreadable;
  }
  if (poll) poll();
  return p.end(r) ? got::table : got::refused;
}

got read_text(std::string_view data, const options &o, table &t, refusals &r, const cancel_point &poll) {
  if (data.size() >= static_cast<std::size_t>(INT_MAX)) return got::too_large;
  pipeline p(o, t);
  for (std::size_t at = 0; at < data.size(); at += poll_piece) {
    if (poll) poll();
    p.put(data.substr(at, poll_piece));
  }
  if (poll) poll();
  return p.end(r) ? got::table : got::refused;
}

bool read_table(std::string_view data, const options &o, table &t, refusals &r) {
  pipeline p(o, t);
  p.put(data);
  return p.end(r);
}

}  // namespace cond
