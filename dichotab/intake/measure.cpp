#include "dichotab/intake/measure.h"

#include <algorithm>

#include "dichotab/base/put.h"
#include "dichotab/base/questions.h"
#include "dichotab/intake/quikin.h"
#include "format/fio.h"

namespace dt {

data_extent measure(const std::string &name, const std::string *text,
                    const std::vector<std::int32_t> &icut, const std::function<bool()> &cancel) {
  data_extent x;
  x.last_sample = 1;   // as the intake counts: sample 1 before any record
  std::vector<std::uint8_t> top;   // by species number: its highest level count
  fio::context c;
  if (text != nullptr) c.memory_file(name, *text);
  // Every way the reads can end (the end record, a stop, the engine's fatal
  // report at a record that does not fit its format) ends the pass; the
  // extent holds what was counted until then.
  fio::run(c, [&] {
    if (fio::open(dfile, name, fio::status_kw::old_, false, true) != 0) return;
    char fmt[30];
    std::int32_t n = 0;
    {
      fio::in r(dfile, "(A1)");
      r.end();
    }
    {
      fio::in r(dfile, "(A30,38X,I2)");
      r.chars(fmt, 30);
      r >> n;
      r.end();
    }
    const int ncpl = std::clamp<int>(n, 0, maxcpl);
    std::int32_t sp[maxcpl + 1]{};
    float ab[maxcpl + 1]{};
    std::int64_t cur = 1;   // the current sample number
    for (std::int64_t records = 1;; ++records) {
      if (records % 10000 == 0 && cancel && cancel()) return;
      std::int32_t m = 0;
      {
        fio::in r(dfile, std::string_view(fmt, 30));
        r >> m;
        r.pairs(&sp[1], &ab[1], ncpl);
        r.end();
      }
      if (m != cur) {
        ++x.runs;
        if (m == 0 || m < cur) return;
        cur = m;
        x.last_sample = std::max<std::int64_t>(x.last_sample, m);
      }
      for (int j = 1; j <= ncpl; ++j) {
        const std::int32_t s = sp[j];
        if (s <= 0) {
          if (s < 0) return;
          break;
        }
        const double code = questions::thousandfold(ab[j]);
        if (ab[j] < 0.0f || !(code < 2147483648.0)) return;
        const auto v = static_cast<std::int32_t>(code);
        x.max_species = std::max<std::int64_t>(x.max_species, s);
        ++x.couplets;
        std::uint8_t levels = 0;
        for (const std::int32_t level : icut) levels += v >= level;
        x.entries += levels;
        if (static_cast<std::size_t>(s) >= top.size()) top.resize(static_cast<std::size_t>(s) + 1 + top.size() / 2);
        top[static_cast<std::size_t>(s)] = std::max(top[static_cast<std::size_t>(s)], levels);
      }
    }
  });
  for (const std::uint8_t t : top) x.pseudospecies += t;
  return x;
}

}  // namespace dt
