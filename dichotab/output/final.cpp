#include "dichotab/output/final.h"

namespace dt {

// Placeholder until the species stage lands.
void species_stage() {}

}  // namespace dt
