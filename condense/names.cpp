#include "condense/names.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace cond {

namespace {

// Base letters of U+00C0 to U+017F; '*' marks a ligature written as two
// letters and '_' a character with no base letter.
constexpr std::string_view latin =
    "AAAAAA*CEEEEIIII" "DNOOOOO_OUUUUY__"     // U+00C0
    "aaaaaa*ceeeeiiii" "dnooooo_ouuuuy_y"     // U+00E0
    "AaAaAaCcCcCcCcDd" "DdEeEeEeEeEeGgGg"     // U+0100
    "GgGgHhHhIiIiIiIi" "Ii**JjKkkLlLlLlL"     // U+0120
    "lLlNnNnNnnNnOoOo" "Oo**RrRrRrSsSsSs"     // U+0140
    "SsTtTtTtUuUuUuUu" "UuUuWwYyYZzZzZzs";    // U+0160

std::string_view ligature(unsigned cp) {
  switch (cp) {
    case 0xC6: return "AE";
    case 0xE6: return "ae";
    case 0xDF: return "ss";
    case 0x132: return "IJ";
    case 0x133: return "ij";
    case 0x152: return "OE";
    case 0x153: return "oe";
    default: return "_";
  }
}

// The base letter (or two) of U+00C0 to U+017F.
std::string_view latin_letter(unsigned cp) {
  const std::size_t k = cp - 0xC0;
  const char base = latin[k];
  if (base == '*' || (base == '_' && cp != 0xD7 && cp != 0xF7)) return ligature(cp);
  return latin.substr(k, 1);
}

bool separator(char ch) { return ch == ' ' || ch == '.' || ch == '_'; }

}  // namespace

std::string ascii(std::string_view s) {
  std::string out;
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // The length of a UTF-8 sequence from its lead byte; 0: not a lead byte.
    const int len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    unsigned cp = len == 2 ? b & 0x1Fu : len == 3 ? b & 0x0Fu : b & 0x07u;
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = cp << 6 | (c & 0x3Fu);
    }
    // Overlong forms and surrogates are not UTF-8.
    if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
               (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      ok = false;
    if (!ok) {
      // Not UTF-8: a file in Latin-1 or Windows-1252, as spreadsheets save
      // plain CSV, holds its accented letters as single bytes of the same
      // numbers (0xE9 is U+00E9).
      out += b >= 0xC0 ? latin_letter(b) : std::string_view("_");
      ++i;
      continue;
    }
    i += len;
    if (cp >= 0x300 && cp <= 0x36F) continue;   // a combining accent
    out += cp >= 0xC0 && cp <= 0x17F ? latin_letter(cp) : std::string_view("_");
  }
  return out;
}

// GCC 12 at -O2 and above reports -Wrestrict inside std::string when a
// literal is joined to a temporary string, as the quote to the name here: the
// insert it inlines copies between two buffers that never overlap, a false
// positive of that compiler (its bug 105329). Silenced for this function only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string shown(std::string_view s) {
  return "\"" + ascii(s.substr(0, 60)) + (s.size() > 60 ? "...\"" : "\"");
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::string abbreviate(std::string_view name, bool species) {
  if (name.size() <= name_len) return std::string(name);
  if (species) {
    std::string_view word[2];
    int nw = 0;
    std::size_t i = 0;
    while (i < name.size() && nw < 2) {
      while (i < name.size() && separator(name[i])) ++i;
      const std::size_t from = i;
      while (i < name.size() && !separator(name[i])) ++i;
      if (i > from) word[nw++] = name.substr(from, i - from);
    }
    if (nw == 2) return std::string(word[0].substr(0, 4)).append(word[1].substr(0, 4));
  }
  return std::string(name.substr(0, name_len));
}

namespace {

// A name of at most 8 characters as triplout compares it, in one word: blanks
// and the fill as "_"; 0 for a blank species name, which no name of
// printable characters gives.
std::uint64_t tri_key(std::string_view nm, bool species) {
  if (nm.find_first_not_of(' ') == std::string_view::npos) {
    if (species) return 0;
    nm = "No_Name_";
  }
  std::uint64_t k = 0;
  for (std::size_t i = 0; i < name_len; ++i) {
    const char ch = i < nm.size() && nm[i] != ' ' ? nm[i] : '_';
    k = k << 8 | static_cast<unsigned char>(ch);
  }
  return k;
}

// A set of keys by open addressing; no key has every bit set.
class key_set {
 public:
  explicit key_set(std::size_t n) {
    std::size_t size = 16;
    while (size < 2 * n + 2) size *= 2;
    slot_.assign(size, empty);
  }
  bool contains(std::uint64_t k) const { return slot_[find(k)] == k; }
  // False if k was there already.
  bool insert(std::uint64_t k) {
    const std::size_t i = find(k);
    if (slot_[i] == k) return false;
    slot_[i] = k;
    if (++count_ * 2 > slot_.size()) grow();
    return true;
  }

 private:
  static constexpr std::uint64_t empty = ~std::uint64_t{0};
  std::size_t find(std::uint64_t k) const {
    const std::size_t mask = slot_.size() - 1;
    std::size_t i = static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (slot_[i] != empty && slot_[i] != k) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<std::uint64_t> old(slot_.size() * 2, empty);
    old.swap(slot_);
    count_ = 0;
    for (std::uint64_t k : old)
      if (k != empty) insert(k);
  }
  std::vector<std::uint64_t> slot_;
  std::size_t count_ = 0;
};

}  // namespace

int make_unique(std::vector<std::string> &names, bool species) {
  key_set taken(names.size());
  for (const std::string &nm : names) taken.insert(tri_key(nm, species));
  key_set kept(names.size());                      // names whose first holder is seen
  // The next number to try after the first 8 - d characters of a name, for
  // numbers of d digits. A candidate depends on nothing else, and one found
  // taken stays taken, so names that share those characters share the count:
  // many repeated names with numbers in them (P0000001 twice, P0000002
  // twice, ...) are then not each tried against every number the others hold.
  std::unordered_map<std::string, int> next;
  int changed = 0;
  for (std::string &nm : names) {
    if (kept.insert(tri_key(nm, species))) continue;
    const std::string base = nm.find_first_not_of(' ') == std::string::npos ? "No Name" : nm;
    std::string cand;
    for (int d = 1, lo = 2, hi = 9; cand.empty(); ++d, lo = hi + 1, hi = hi * 10 + 9) {
      const std::string pre = base.substr(0, name_len - d);
      int &k = next.try_emplace(pre + '/' + std::to_string(d), lo).first->second;
      for (; k <= hi && cand.empty(); ++k)
        if (!taken.contains(tri_key(pre + std::to_string(k), species))) cand = pre + std::to_string(k);
    }
    const std::uint64_t ck = tri_key(cand, species);
    taken.insert(ck);
    kept.insert(ck);
    nm = cand;
    ++changed;
  }
  return changed;
}

int names8(const std::vector<std::string_view> &originals, bool species, std::vector<std::string> &out) {
  out.clear();
  for (std::string_view s : originals) {
    std::string a = ascii(s);
    const auto b = a.find_first_not_of(' ');
    a = b == std::string::npos ? std::string() : a.substr(b, a.find_last_not_of(' ') - b + 1);
    out.push_back(abbreviate(a, species));
    const auto e = out.back().find_last_not_of(' ');
    out.back().resize(e == std::string::npos ? 0 : e + 1);
  }
  return make_unique(out, species);
}

}  // namespace cond
