// List-directed output: values separated by blanks in records of at most 80 columns.
#include "format/engine.h"
#include "format/stmt.h"

namespace fio {
namespace {

inline constexpr long list_width = 80;   // record length limit

}  // namespace

// Like formatted output, list-directed output handles no failure, so begin
// always gives the statement.
lout::lout(int unit) : s_(begin(false, true, false, unit, {}, {})) {
  if (s_) attach_unit(*s_);
}

lout::~lout() {
  if (!s_) return;
  try {
    end();
  } catch (run_end &r) {   // no exception leaves a destructor: the end waits for the next use
    defer(std::move(r));
  }
}

lout &lout::operator<<(std::int32_t v) {
  if (!s_) return *this;
  stmt &s = *s_;
  out_record &r = s.out.rec;
  char t[16];
  int k = 0;
  unsigned long m = v < 0 ? 0ul - static_cast<unsigned long>(static_cast<long>(v)) : static_cast<unsigned long>(v);
  do {
    t[k++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (r.pos > 0 && r.pos + k >= list_width) end_record(s, true);
  put(s, ' ');
  if (v < 0) put(s, '-');
  while (k > 0) put(s, t[--k]);
  return *this;
}

lout &lout::operator<<(std::string_view text) {
  if (!s_) return *this;
  stmt &s = *s_;
  out_record &r = s.out.rec;
  long len = static_cast<long>(text.size());
  if (r.pos > 0 && r.pos + len >= list_width) end_record(s, true);
  // A character value that starts a record gets one leading blank.
  if (r.pos == 0) put(s, ' ');
  put_n(s, text.data(), len);
  return *this;
}

void lout::end() {
  if (!s_) return;
  stmt &s = *s_;
  s_ = nullptr;
  if (s.dead) [[unlikely]] return;
  end_record(s, true);
  finish(s);
}

}  // namespace fio
