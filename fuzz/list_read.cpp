// List-directed input of fuzzed text into integer and real items, errors and
// end of file handled by the caller; then a second statement on what is left.
//
// Input: a byte giving the item count and kinds, then the text.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *p, std::size_t n) {
  fuzz::bytes in{p, n};
  std::uint8_t k = in.byte();
  static std::string text;
  text.assign(in.rest());
  static std::int32_t iv[16];
  static float fv[16];
  fuzz::guarded([&] {
    fuzz::memory_unit(21, text, false);
    for (int round = 0; round < 2; ++round) {
      fio::lin r(21, {.err = true, .end = true});
      for (int j = 0; j < (k & 15); ++j) {
        if ((k >> 4) & (1 << (j % 4)))
          r >> fv[j];
        else
          r >> iv[j];
      }
      if (r.end() == fio::st_eof) break;
    }
  });
  fio::close(21);
  return 0;
}
