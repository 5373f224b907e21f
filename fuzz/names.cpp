// The de-duplication of a fuzzed list of sample (8 characters) or species
// (9 characters) names. When it succeeds, every name of the list must be
// unique and the list back in item order.
//
// Input: a byte choosing the name length, then the names back to back.
#include <set>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "triplout/names.h"

namespace {

struct quiet final : tri::recode_log {
  void recoded(std::string_view, std::string_view) override {}
  void too_many(std::string_view) override {}
};

template <int L>
void run(fuzz::bytes &in) {
  int n = static_cast<int>(in.n / L);
  if (n > 200) n = 200;
  std::vector<tri::nm<L>> names(static_cast<std::size_t>(n) + 1), bad(static_cast<std::size_t>(n) + 1);
  std::vector<std::int32_t> order(static_cast<std::size_t>(n) + 1, -7);
  for (auto &w : names)
    for (char &c : w.c) c = static_cast<char>(in.byte());
  quiet log;
  int nbad = -1;
  bool ok;
  static tri::stores st;   // its name count table serves every input in turn
  if constexpr (L == 8)
    ok = tri::uniq8({names.data()}, {order.data()}, n, {bad.data()}, nbad, log, st.counts);
  else
    ok = tri::uniq9({names.data()}, {order.data()}, n, {bad.data()}, nbad, log, st.counts);
  if (!ok) return;
  std::set<std::string> seen;
  for (int i = 0; i < n; ++i) {
    if (order[static_cast<std::size_t>(i)] != i + 1) std::abort();
    if (!seen.insert(std::string(names[static_cast<std::size_t>(i)].c, L)).second) std::abort();
  }
  if (nbad < 0 || nbad > n) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *p, std::size_t n) {
  fuzz::bytes in{p, n};
  fuzz::guarded([&] {
    if (in.byte() & 1)
      run<9>(in);
    else
      run<8>(in);
  });
  return 0;
}
