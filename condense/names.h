// Names of 8 characters from the names users give: plain ASCII, abbreviated
// so that they stay readable, and unique within samples and within species.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cond {

inline constexpr int name_len = 8;   // characters of a name on a name card

// The UTF-8 text in printable ASCII: an accented Latin letter becomes its
// base letter (a ligature its two letters, combining accents vanish), every
// other character outside printable ASCII becomes "_". A byte that is not
// part of UTF-8 is taken as Latin-1: a letter from 0xC0 on as above, "_"
// below.
std::string ascii(std::string_view utf8);
// Input text as a message may show it: in printable ASCII, quoted, and cut
// after 60 characters.
std::string shown(std::string_view s);
// A name of at most 8 characters from an ASCII name: kept when it fits; a
// species name with a separator (blank, "." or "_") becomes up to four
// characters of its first word and up to four of its second; anything else
// its first 8 characters.
std::string abbreviate(std::string_view name, bool species);
// Makes names of at most 8 characters unique as triplout tells them apart: a
// blank and "_" are the same character there, a name is filled to 8
// characters with "_", and a blank sample name is No_Name_ (a blank species
// name is like no other). The first of equal names keeps it, each later one
// ends in 2, 3, ... in place of its last characters (skipping any name
// already taken); a blank name after the first is numbered as "No Name".
// Returns the number of names changed.
int make_unique(std::vector<std::string> &names, bool species);
// The names a data file gives the originals (UTF-8, any length): each in
// ASCII, its blanks around it dropped, abbreviated, trailing blanks
// dropped, then all made unique as above. Returns the number made unique.
int names8(const std::vector<std::string_view> &originals, bool species, std::vector<std::string> &out);

}  // namespace cond
