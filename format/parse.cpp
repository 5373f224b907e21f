// The format parser: text -> entries.
#include "format/parse.h"

#include "format/status.h"

namespace fio {
namespace {

// What a data descriptor takes after its letter.
struct ddesc {
  char letter;
  code c;
  bool w_required;   // false: A, whose width may be left out
  bool d;            // .d (or .m) may follow
  bool e;            // Ee may follow .d
};
constexpr ddesc data_descriptors[] = {
    {'I', code::I, true, true, false},  {'F', code::F, true, true, false},
    {'E', code::E, true, true, true},   {'D', code::D, true, true, false},
    {'G', code::G, true, true, true},   {'L', code::L, true, false, false},
    {'A', code::A, false, false, false}, {'O', code::O, true, true, false},
    {'Z', code::Z, true, true, false},
};

constexpr const ddesc *find_data(char c) {
  for (const auto &d : data_descriptors)
    if (d.letter == c) return &d;
  return nullptr;
}

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool digit(char c) { return c >= '0' && c <= '9'; }

inline constexpr long max_number = 2147483647;   // larger numbers are refused

struct parser {
  std::string_view t;
  parsed_format &pf;
  std::size_t i = 0;
  int revert = 1;
  bool bad_string = false;

  char peek() const { return i < t.size() ? t[i] : '\0'; }
  bool at_end() const { return i >= t.size(); }
  void blanks() {
    while (i < t.size() && t[i] == ' ') ++i;
  }

  bool full = false;   // an entry did not fit: the text is too complicated

  int emit(kind k, code c, int p1 = 0, int p2 = 0, int p3 = 0, int text = 0) {
    if (pf.n == max_entries) {
      full = true;
      return pf.n;
    }
    pf.e[pf.n++] = entry{k, c, p1, p2, p3, text};
    return pf.n;
  }

  // An unsigned number, blanks inside it ignored; -1 when there is no digit,
  // -2 when it is too large.
  long number() {
    blanks();
    if (!digit(peek())) return -1;
    long v = 0;
    while (digit(peek())) {
      v = v * 10 + (t[i] - '0');
      if (v > max_number) return -2;
      ++i;
      blanks();
    }
    return v;
  }

  bool literal(char q) {
    std::size_t start = ++i;
    int n = 0, doubled = 0;
    for (;;) {
      if (at_end()) {
        bad_string = true;
        return false;
      }
      if (t[i] == q) {
        if (i + 1 < t.size() && t[i + 1] == q) {
          i += 2;
          ++n;
          doubled = 1;
          continue;
        }
        ++i;
        break;
      }
      ++i;
      ++n;
    }
    emit(kind::control, code::literal, n, q, doubled, static_cast<int>(start));
    return true;
  }

  bool data(const ddesc &d, long rep) {
    long w = number();
    if (w == -2) return false;
    if (w == -1) {
      if (d.w_required) return false;
      w = 0;
    } else if (w == 0) {
      return false;   // a width of 0 is refused
    }
    long dd = -1, ee = -1;
    if (d.d && peek() == '.') {
      ++i;
      dd = number();
      if (dd < 0) return false;
      if (d.e && upper(peek()) == 'E') {
        ++i;
        ee = number();
        if (ee < 0) return false;
      }
    }
    emit(kind::repeat, code::none, static_cast<int>(rep));
    emit(kind::data, d.c, static_cast<int>(w), static_cast<int>(dd), static_cast<int>(ee));
    return true;
  }

  // A control descriptor with a count, column or scale (nX, Tn, kP, ...).
  bool counted(code c, long n) {
    if (n < 0) return false;
    emit(kind::control, c, static_cast<int>(n));
    return true;
  }

  bool item(int depth) {
    char c = peek();
    if (c == '\'' || c == '"') return literal(c);
    switch (c) {
      case '/': ++i; emit(kind::control, code::slash); return true;
      case ':': ++i; emit(kind::control, code::colon); return true;
      case '$': ++i; emit(kind::control, code::dollar); return true;
      case '(': return group(depth, 1);
      default: break;
    }
    if (c == '+' || c == '-') {   // a signed scale factor
      ++i;
      long k = number();
      if (k < 0 || upper(peek()) != 'P') return false;
      ++i;
      emit(kind::control, code::P, static_cast<int>(c == '-' ? -k : k));
      return true;
    }
    if (digit(c)) {
      long n = number();
      if (n < 0) return false;
      char l = upper(peek());
      if (l == 'X') { ++i; return counted(code::X, n); }
      if (l == 'P') { ++i; return counted(code::P, n); }
      if (l == 'H') {
        ++i;
        if (static_cast<std::size_t>(n) > t.size() - i) return false;
        emit(kind::control, code::literal, static_cast<int>(n), 0, 0, static_cast<int>(i));
        i += static_cast<std::size_t>(n);
        return true;
      }
      if (l == '(') return group(depth, n);
      if (const ddesc *d = find_data(l)) {
        ++i;
        return data(*d, n);
      }
      return false;
    }
    char l = upper(c);
    ++i;
    switch (l) {
      case 'X': emit(kind::control, code::X, 1); return true;
      case 'P': emit(kind::control, code::P, 1); return true;
      case 'T': {
        char m = upper(peek());
        if (m == 'L' || m == 'R') {
          ++i;
          return counted(m == 'L' ? code::TL : code::TR, number());
        }
        return counted(code::T, number());
      }
      case 'S': {
        char m = upper(peek());
        if (m == 'P' || m == 'S') ++i;
        emit(kind::control, m == 'P' ? code::SP : m == 'S' ? code::SS : code::S);
        return true;
      }
      case 'B': {
        char m = upper(peek());
        if (m != 'N' && m != 'Z') return false;
        ++i;
        emit(kind::control, m == 'N' ? code::BN : code::BZ);
        return true;
      }
      default: break;
    }
    if (const ddesc *d = find_data(l)) return data(*d, 1);
    return false;
  }

  // An inner group with its repeat count; the opening parenthesis is next.
  bool group(int depth, long rep) {
    if (depth == max_nest) return false;
    ++i;
    int r = emit(kind::repeat, code::none, static_cast<int>(rep));
    int g = emit(kind::group, code::none, r);
    if (depth == 0) revert = r;   // the last group opened inside the outermost
    if (!list(depth + 1)) return false;
    int takes = full ? 0 : every_pass_takes(g);
    if (!full) pf.e[g - 1].p2 = takes;
    emit(kind::group_end, code::none, 0, takes);
    return true;
  }

  // 1 when every pass of the group whose entry is g (its items are the
  // entries after it) takes an item: one of its own items is a data
  // descriptor with a positive count, or a group with a positive count whose
  // every pass takes one.
  int every_pass_takes(int g) {
    int depth = 0;
    for (int j = g; j < pf.n; ++j) {   // entry j + 1
      const entry &x = pf.e[j];
      if (x.k == kind::group) ++depth;
      else if (x.k == kind::group_end) --depth;
      if (depth != 0 || x.k != kind::repeat || x.p1 <= 0 || j + 1 >= pf.n) continue;
      const entry &n = pf.e[j + 1];
      if (n.k == kind::data || (n.k == kind::group && n.p2 == 1)) return 1;
    }
    return 0;
  }

  // The items of a group up to and including its closing parenthesis.
  bool list(int depth) {
    for (;;) {
      blanks();
      if (!item(depth)) return false;
      blanks();
      if (at_end()) return false;
      if (t[i] == ',') {
        ++i;
        blanks();
        if (at_end()) return false;
      }
      if (t[i] == ')') {
        ++i;
        return true;
      }
    }
  }
};

}  // namespace

int parse(std::string_view text, parsed_format &pf, bool &bad_string) {
  pf.n = 0;
  parser p{text, pf};
  p.blanks();
  bool ok = false;
  if (p.peek() == '(') {
    ++p.i;
    // The outermost group ends at the format's end, never at a group end: no
    // pass of it is folded, so its passes need no folding bookkeeping.
    p.emit(kind::group, code::none, 0, 1);
    ok = p.list(0);
  }
  bad_string = p.bad_string;
  if (p.full) return e_complicated;   // whatever follows the entry that did not fit
  if (!ok) return e_format;
  p.emit(kind::fmt_end, code::none, p.revert);
  if (p.full) return e_complicated;
  pf.end = static_cast<int>(p.i);
  return 0;
}

std::string_view shown_text(std::string_view text) {
  std::size_t i = 0, depth = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'' || c == '"') {   // parentheses inside a literal do not count
      for (++i; i < text.size() && text[i] != c; ++i) {}
      if (i == text.size()) break;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0 && --depth == 0) {
      ++i;
      break;
    }
  }
  return text.substr(0, i < 80 ? i : 80);
}

}  // namespace fio
