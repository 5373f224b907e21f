// The table of samples by species, read from one of the input layouts and
// checked before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "condense/csv.h"

namespace cond {

inline constexpr int max_items = 200000;   // samples or species a file may hold

enum class layout { wide, long_, database };

struct options {
  layout lay = layout::wide;
  bool transpose = false;       // wide: species as rows
  bool sort = false;            // long, database: number by name, not first appearance
  bool decimal_comma = false;
  char delim = 0;               // 0: recognised from the header row
};

struct occurrence {
  int sam = 0, spe = 0;         // numbers from 1
  std::int32_t code = 0;        // abundance code
};

struct table {
  std::vector<std::string> sam, spe;   // names as given, by number - 1
  std::vector<occurrence> occ;         // by sample, then species, else as given
  int zeros = 0;                       // occurrences of abundance 0 kept
  int inexact = 0;                     // codes that differ from the typed decimal's
  int tiny = 0;                        // values above 0 whose code is 0, kept as present
};

// Reads and checks the whole input. Returns false with r filled when the
// input is refused.
bool read_table(std::string_view data, const options &o, table &t, refusal &r);

}  // namespace cond
