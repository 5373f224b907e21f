// The first check of a file named as a condensed data file: its second card
// holds a format text that the engine parses, where the reader looks for it.
// A batch run makes it before it creates anything, so that a spreadsheet or
// any other file given by mistake is refused with a clear line instead of
// ending the run part-way.
#pragma once

#include <string>

namespace common {

enum class format_at {
  columns_1_to_30,   // dichotab: exactly columns 1 to 30
  first_non_blank,   // triplout: 30 columns from the first non-blank of columns 1 to 20
};

// Empty when the file passes; otherwise the whole reason of the refusal line,
// "not a condensed data file (card 2 is not a format: "...")" with a pointer
// to condense(1). The card is quoted as read, trailing blanks dropped, at most
// 80 characters, and anything but printable ASCII shown as '?'.
std::string not_condensed(const std::string &path, format_at where);

}  // namespace common
