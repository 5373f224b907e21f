// Abundances as they are typed, and the abundance code the classification
// program makes of them.
#pragma once

#include <cstdint>
#include <string_view>

namespace cond {

inline constexpr std::int32_t max_code = 2147483647;   // largest abundance code

enum class numerr { none, not_number, negative, too_large };

struct abundance {
  std::int32_t code = 0;   // the text read as a single-precision real, x 1000, rounded half up
  bool zero = false;       // the value typed is 0 (no digit but 0)
  bool exact = true;       // code is the typed decimal x 1000, rounded half up
};

// Reads text (blanks around it allowed) as R, spreadsheets and C write
// numbers: digits with an optional point and exponent, an optional "+".
// With decimal_comma the point is a comma (and a point is refused). The code
// is formed from the value the format engine reads, as the data reader forms
// it.
numerr read_abundance(std::string_view text, bool decimal_comma, abundance &a);

}  // namespace cond
