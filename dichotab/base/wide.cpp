/*
 * Rewrites the integer fields of format texts for a large run and keeps the results in the run's
 * wide_texts, so that the returned views outlast the call. In a classic run wide hands back the
 * caller's own view and stores nothing.
 */
#include "dichotab/base/wide.h"

#include <cctype>
#include <string>

#include "dichotab/base/run_state.h"

namespace dt {

// The sign is not counted: 0 and 9 give 1, 10 and -10 give 2.
int digits(std::int64_t v) {
  int d = 1;
  for (v = v < 0 ? -v : v; v >= 10; v /= 10) ++d;
  return d;
}

std::string_view wide(std::string_view fmt, std::initializer_list<int> widths) {
  run_state &rs = this_run();
  if (!rs.wide.on) return fmt;
  std::string key(fmt);
  // The widths are part of the key, since one fmt may come with different widths.
  key += '\0';
  for (const int w : widths) key += std::to_string(w) + ',';
  if (auto f = rs.wide_texts.find(key); f != rs.wide_texts.end()) return f->second;
  std::string out;
  bool any = false;   // otherwise the text stays fmt's
  auto next = widths.begin();
  for (std::size_t i = 0; i < fmt.size();) {
    const char ch = fmt[i];
    if (ch == '\'') {   // a literal, its doubled quotes included
      std::size_t e = i + 1;
      for (;;) {
        e = fmt.find('\'', e);
        if (e == std::string_view::npos) { e = fmt.size(); break; }
        if (e + 1 < fmt.size() && fmt[e + 1] == '\'') { e += 2; continue; }
        ++e;
        break;
      }
      out.append(fmt.substr(i, e - i));
      i = e;
      continue;
    }
    const bool edit = (ch == 'I' || ch == 'i') && i + 1 < fmt.size() &&
                      std::isdigit(static_cast<unsigned char>(fmt[i + 1])) &&
                      (i == 0 || !std::isalpha(static_cast<unsigned char>(fmt[i - 1])));
    if (!edit) {
      out += ch;
      ++i;
      continue;
    }
    std::size_t e = i + 1;
    int w = 0;
    while (e < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[e]))) w = 10 * w + (fmt[e++] - '0');
    // Each descriptor uses up one width even when it stays as it is, and a repeat count takes no
    // more: with {6, 3}, 2I4,I5 becomes 2I6,I5.
    const int want = next != widths.end() ? *next++ : 0;
    if (want > w) {
      out += 'I' + std::to_string(want);
      any = true;
    } else {
      out.append(fmt.substr(i, e - i));
    }
    i = e;
  }
  if (!any) out = fmt;
  return rs.wide_texts.emplace(std::move(key), std::move(out)).first->second;
}

}  // namespace dt

namespace dt {

std::string_view wide_text(std::string fmt) {
  auto &texts = this_run().wide_texts;
  // The prefix keeps these keys apart from those of wide in the same table.
  std::string key = '\1' + fmt;
  return texts.try_emplace(std::move(key), std::move(fmt)).first->second;
}

}  // namespace dt
