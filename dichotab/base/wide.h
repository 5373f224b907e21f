// The fields of a large run. Every field of the listing, the ordering file
// and the console that carries an item number, a count, a size, a data
// length or a group number takes, in a large run, a width fixed when the run
// starts from the bound of what it can hold: the digits of that bound (and a
// column for the sign where the value may be negative), and never less than
// the classic width. A large run whose bounds fit the classic fields writes
// every byte as a classic run does.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dt {

// The digits of the bounds of a large run; all 0 in a classic run, whose
// fields keep their widths.
struct field_widths {
  bool on = false;
  int sam = 0;       // sample numbers and counts: the highest sample number
  int spe = 0;       // species numbers and counts: the highest species number
  int item = 0;      // items of either pass: the larger of the two
  int tot = 0;       // pseudospecies: the cut levels times the species
  int dat = 0;       // data lengths: the longer of the raw and the pseudospecies data
  int grp = 0;       // group numbers: 2^(maxlev + 1) + 1
  int typed = 0;     // numbers of the omission lists: the largest
  int omitted = 0;   // species omitted: the sum of the numbers of the list
};

// The digits of v (at least 1).
int digits(std::int64_t v);

// fmt with the k-th integer edit descriptor Iw (in the order of the text,
// outside its literals) widened to widths[k] where that is more than w (0
// keeps w); in a classic run, and where nothing widens, fmt itself. The text
// lives as long as the run.
std::string_view wide(std::string_view fmt, std::initializer_list<int> widths);
// A format made for a large run, kept as long as the run.
std::string_view wide_text(std::string fmt);

}  // namespace dt
