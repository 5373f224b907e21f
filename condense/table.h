// The table of samples by species, read from one of the input layouts and
// checked before anything is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "condense/csv.h"

namespace cond {

inline constexpr int max_items = 10000000;   // samples or species a file may hold
// The characters of all names together that a table may hold: this many, or
// name_chars_each for every name, whichever is more.
inline constexpr std::size_t max_name_chars = std::size_t{24} << 20;
inline constexpr std::size_t name_chars_each = 64;
inline constexpr int max_shown = 20;       // refused cells listed one by one

enum class layout { wide, long_, database };

// Wide layout: what the first column holds.
enum class names_col {
  guess,    // the names when its header cell is empty or a value is not a number
  names,    // --names-column
  none,     // --no-names-column: every column holds values, rows are numbered
};

struct options {
  layout lay = layout::wide;
  bool transpose = false;       // wide: species as rows
  bool sort = false;            // long, database: number by name, not first appearance
  bool decimal_comma = false;
  char delim = 0;               // 0: recognised from the header row
  names_col first = names_col::guess;
};

struct occurrence {
  int sam = 0, spe = 0;         // numbers from 1
  std::int32_t code = 0;        // abundance code
  int line = 0;                 // the line of its value, which orders a pair given twice
};

// Names one after the other in blocks, without a string for each.
class name_list {
 public:
  name_list() = default;
  name_list(std::initializer_list<std::string_view> names) { *this = names; }
  name_list &operator=(std::initializer_list<std::string_view> names);
  void assign(std::size_t n, std::string_view name);
  void push_back(std::string_view name);
  void clear();
  std::size_t size() const { return at_.size(); }
  bool empty() const { return at_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const place &p = at_[i];
    return {block_[p.block].get() + p.off, p.len};
  }
  std::vector<std::string> all() const;
  // The names in the order by[0], by[1], ... of their present positions.
  void permute(const std::vector<int> &by);

  class iterator {
   public:
    iterator(const name_list *l, std::size_t i) : l_(l), i_(i) {}
    std::string_view operator*() const { return (*l_)[i_]; }
    iterator &operator++() { ++i_; return *this; }
    bool operator!=(const iterator &o) const { return i_ != o.i_; }
   private:
    const name_list *l_;
    std::size_t i_;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

 private:
  // Blocks grow from the first size to the last, so that a short list costs
  // little and a long one few blocks.
  static constexpr std::size_t first_block = 4096, block_size = std::size_t{1} << 20;
  struct place { std::uint32_t block, off, len; };
  std::vector<std::unique_ptr<char[]>> block_;
  std::size_t size_ = 0, used_ = 0;   // the last block's size, and the characters used of it
  std::vector<place> at_;
};

struct table {
  name_list sam, spe;                  // names as given, by number - 1
  std::deque<occurrence> occ;          // by sample, then species, else as given
  int zeros = 0;                       // occurrences of abundance 0 kept
  int inexact = 0;                     // codes that differ from the typed decimal's
  int tiny = 0;                        // values above 0 whose code is 0, kept as present
};

// Every reason the input is refused, in the order to report them: at most
// max_shown refused cells, each with its place, then a line that counts the
// others, and a refusal that ended the reading.
struct refusals {
  std::vector<refusal> list;
  long long cells = 0;                 // refused cells, shown or not
  bool any() const { return !list.empty(); }
};

enum class got { table, refused, unreadable, too_large };

// Called now and then while a run reads and writes (at least once every
// 8 KiB of input, and so every 8192 lines, and every 4096 records written);
// it ends the run, when the run is cancelled, by throwing.
using cancel_point = std::function<void()>;

// Reads the input as a stream and checks it, keeping the names, the
// occurrences and what each column needs. refused: r says why; unreadable:
// err is the system's error number; too_large: the input passes 2 GiB.
got read_table(std::FILE *f, const options &o, table &t, refusals &r, int &err,
               const cancel_point &poll = {});
// The same for an input held whole (unreadable never).
got read_text(std::string_view data, const options &o, table &t, refusals &r, const cancel_point &poll = {});
// The same, false when it is refused.
bool read_table(std::string_view data, const options &o, table &t, refusals &r);

}  // namespace cond
