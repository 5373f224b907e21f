#include "common/datafile.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "format/parse.h"

namespace common {

namespace {

constexpr long longest_title = 1L << 24;   // a first card longer than this is not a title
constexpr std::size_t shown_max = 80;

std::string refusal(const std::string &why) {
  return "not a condensed data file (" + why + "); condense(1) writes one from a table";
}

}  // namespace

std::string not_condensed(const std::string &path, format_at where) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return {};   // the run's own open reports it
  int c;
  long n = 0;
  while ((c = std::getc(f)) != EOF && c != '\n')
    if (++n > longest_title) break;
  std::string card;   // card 2 without its line end, cut after what is shown
  bool have = false, longer = false;   // longer: a non-blank beyond what is kept
  long len = 0;
  if (c == '\n') {
    while ((c = std::getc(f)) != EOF && c != '\n') {
      have = true;
      ++len;
      if (card.size() < shown_max + 2) card += static_cast<char>(c);
      else if (c != ' ' && c != '\r') longer = true;
    }
    if (c == '\n') have = true;
  }
  std::fclose(f);
  if (!have) return refusal("no card 2, which holds the format of the data");
  // A carriage return before the line feed belongs to the line end.
  if (c == '\n' && len == static_cast<long>(card.size()) && !card.empty() && card.back() == '\r')
    card.pop_back();

  std::string cols = card.substr(0, card.size() < 50 ? card.size() : 50);
  cols.resize(50, ' ');
  std::size_t from = 0;
  if (where == format_at::first_non_blank) {
    from = 20;
    for (std::size_t i = 0; i < 20; ++i)
      if (cols[i] != ' ') {
        from = i;
        break;
      }
  }
  // Large: kept out of the stack, and the check's own, so that runs on
  // several threads at once share nothing.
  const auto pf = std::make_unique<fio::parsed_format>();
  bool bad_string = false;
  if (fio::parse(std::string_view(cols).substr(from, 30), *pf, bad_string) == 0) return {};

  std::size_t end = card.size();
  while (end > 0 && card[end - 1] == ' ') --end;
  if (end > shown_max) {
    end = shown_max;
    longer = true;
  }
  std::string shown = card.substr(0, end);
  for (char &ch : shown)
    if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7f) ch = '?';
  return refusal("card 2 is not a format: \"" + shown + (longer ? "...\"" : "\""));
}

}  // namespace common
