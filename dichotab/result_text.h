// The text forms the run's result holds: a name of the data file as its 8
// characters and as shown, and a number under an edit descriptor.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "format/fio.h"

namespace dt {

// The 8 characters of a name held in two words.
inline std::array<char, 8> word_pair(const fio::word &w1, const fio::word &w2) {
  std::array<char, 8> s;
  std::memcpy(s.data(), w1.c, 4);
  std::memcpy(s.data() + 4, w2.c, 4);
  return s;
}

// The display form of a text of the data file: trailing blanks removed, bytes
// of 0x80 and above read as Latin-1 and written as UTF-8, control bytes as '?'.
inline std::string display_form(std::string_view raw) {
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  std::string o;
  o.reserve(raw.size());
  for (char ch : raw) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
      o += '?';
    } else if (c < 0x80) {
      o += ch;
    } else {
      o += static_cast<char>(0xc0 | (c >> 6));
      o += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return o;
}

// v under the edit descriptor fmt (an internal write), blanks trimmed.
template <class T> std::string edited_text(std::string_view fmt, T v) {
  char b[32];
  {
    fio::out o(b, sizeof b, fmt);
    o << v;
    o.end();
  }
  std::string_view t(b, sizeof b);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  return std::string(t);
}

}  // namespace dt
