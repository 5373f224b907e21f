// List-directed output: values separated by blanks in records of at most 80 columns.
#include "format/stmt.h"

namespace fio {
namespace {

inline constexpr long list_width = 80;   // record length limit

}  // namespace

lout::lout(int unit) : s_(nullptr) {
  begin(false, true, false, unit, {}, {});
  s_ = &g;
  attach_unit();
}

lout::~lout() { end(); }

lout &lout::operator<<(std::int32_t v) {
  if (s_ != &g) return *this;
  char t[16];
  int k = 0;
  unsigned long m = v < 0 ? 0ul - static_cast<unsigned long>(static_cast<long>(v)) : static_cast<unsigned long>(v);
  do {
    t[k++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (g.rec.pos > 0 && g.rec.pos + k >= list_width) end_record(true);
  put(' ');
  if (v < 0) put('-');
  while (k > 0) put(t[--k]);
  return *this;
}

lout &lout::operator<<(std::string_view s) {
  if (s_ != &g) return *this;
  long len = static_cast<long>(s.size());
  if (g.rec.pos > 0 && g.rec.pos + len >= list_width) end_record(true);
  // A character value that starts a record gets one leading blank.
  if (g.rec.pos == 0) put(' ');
  put_n(s.data(), len);
  return *this;
}

void lout::end() {
  if (s_ != &g) return;
  s_ = nullptr;
  end_record(true);
  finish();
}

}  // namespace fio
