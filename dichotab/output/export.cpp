#include "dichotab/output/export.h"

namespace dt::exp {

int prepare(const std::string &) { return 0; }
void write_all() {}
void note_unwritten() {}

}  // namespace dt::exp
