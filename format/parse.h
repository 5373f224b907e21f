// The parsed form of a format text. Parsing does no I/O.
#pragma once

#include <cstdint>
#include <string_view>

namespace fio {

enum class kind : std::uint8_t { group, repeat, group_end, fmt_end, data, control };
enum class code : std::uint8_t { none, I, F, E, D, G, L, A, O, Z, X, T, TL, TR, slash, colon,
                                 P, S, SP, SS, BN, BZ, dollar, literal };

// p1, p2, p3 by kind: group: index of its repeat entry (0 outermost), and 1
// in p2 when its passes need no folding bookkeeping (every pass takes an
// item, or it is the outermost); group_end: that p2 of its group; repeat:
// the count; fmt_end: index of the reversion point; data: w, d, e (w is 0 for
// A without width, d and e are -1 when omitted); X, TR, TL, T: the count or
// column; P: the scale; literal: its length in characters, the quote character
// (0 for nH), 1 when a doubled quote stands among its characters, and text,
// the index of its first character in the format text.
struct entry {
  kind k = kind::control;
  code c = code::none;
  int p1 = 0, p2 = 0, p3 = 0;
  int text = 0;
};

inline constexpr int max_entries = 300;   // entries of one parsed format
inline constexpr int max_nest = 9;        // groups open inside the outermost

struct parsed_format {
  entry e[max_entries];   // entry i is e[i - 1]
  int n = 0;
  int end = 0;            // characters of the text up to the closing parenthesis
};

// Parses text into pf. Returns 0; 100 when the text does not parse, then
// bad_string tells that a quoted literal was not closed; or e_complicated
// (status.h) when it needs more than max_entries entries, which ends the run
// of a statement that meets it.
int parse(std::string_view text, parsed_format &pf, bool &bad_string);

// The characters of a text that did not parse that the report shows: up to the
// parenthesis closing the first one, at most 80.
std::string_view shown_text(std::string_view text);

}  // namespace fio
