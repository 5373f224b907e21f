#include "condense/number.h"

#include <cstdio>
#include <string>

#include "format/fio.h"

namespace cond {

namespace {

bool digit(char ch) { return ch >= '0' && ch <= '9'; }

// The typed decimal x 1000, rounded half up, from its significant digits and
// the position of its point; -1 when it is beyond the code range.
long long typed_code(const std::string &digits, long long point) {
  const long long k = point + 3;   // digits that make the whole part of x 1000
  if (k > 12) return -1;
  long long v = 0;
  for (long long i = 0; i < k; ++i)
    v = v * 10 + (i < static_cast<long long>(digits.size()) ? digits[i] - '0' : 0);
  if (k >= 0 && k < static_cast<long long>(digits.size()) && digits[k] >= '5') ++v;
  return v;
}

}  // namespace

numerr read_abundance(std::string_view text, bool decimal_comma, abundance &a) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const char mark = decimal_comma ? ',' : '.';
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool minus = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
  std::string sig;            // significant digits, leading zeros dropped
  long long point = 0;        // digits of sig before the point
  int ndig = 0;
  bool seen_point = false;
  for (; i < n; ++i) {
    const char ch = text[i];
    if (digit(ch)) {
      ++ndig;
      if (sig.empty() && ch == '0') {
        if (seen_point) --point;
        continue;
      }
      sig += ch;
      if (!seen_point) ++point;
    } else if (ch == mark && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  if (ndig == 0) return numerr::not_number;
  long long exp = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool eminus = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) eminus = text[i++] == '-';
    if (i >= n || !digit(text[i])) return numerr::not_number;
    for (; i < n && digit(text[i]); ++i)
      if (exp < 1000000000) exp = exp * 10 + (text[i] - '0');
    if (eminus) exp = -exp;
  }
  if (i != n || n > 80) return numerr::not_number;

  // Zero with any exponent is 0. A value with a digit other than 0 is never
  // an absence: one far below the smallest real (1e-99999, 1e-999999999,
  // beyond what the engine's exponent holds) is present with the code 0, as
  // 1e-04 is.
  if (sig.empty()) {
    a = {.code = 0, .zero = true, .exact = true};
    return numerr::none;
  }
  if (point + exp < -60) {
    if (minus) return numerr::negative;
    a = {.code = 0, .zero = false, .exact = true};
    return numerr::none;
  }

  // The format engine reads the text with a point, as the data reader would.
  std::string t(text.substr(minus || text[0] == '+' ? 1 : 0));
  if (decimal_comma)
    for (char &ch : t)
      if (ch == ',') ch = '.';
  char fmt[16];
  std::snprintf(fmt, sizeof fmt, "(F%d.0)", static_cast<int>(t.size()));
  float f = 0.0f;
  fio::in rd(t.data(), static_cast<int>(t.size()), 1, fmt, {.err = true, .end = true});
  rd >> f;
  if (rd.end() != 0) return numerr::too_large;   // an exponent beyond the engine's range
  a.zero = false;   // a real that comes to 0 is still the value typed
  if (minus) return numerr::negative;
  const double code = static_cast<double>(f) * 1000.0 + 0.5;
  if (!(code < 2147483648.0)) return numerr::too_large;
  a.code = static_cast<std::int32_t>(code);
  a.exact = typed_code(sig, point + exp) == a.code;
  return numerr::none;
}

}  // namespace cond
