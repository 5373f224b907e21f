// The shared integer sort.
#pragma once

#include <cstdint>

#include "dichotab/base/tables.h"

namespace dt {

// Sorts a(1..n) into ascending order in place (n >= 0).
void isort(vec<std::int32_t> a, int n);

}  // namespace dt
