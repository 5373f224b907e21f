#include "dichotab/engine/class_.h"

namespace dt {

// Placeholder until the division driver lands: classifies nothing.
void class_(const class_args &) {}

}  // namespace dt
