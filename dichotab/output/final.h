// The run after the sample pass: the species set-up, the species pass, the
// final orderings, the two-way table and the ordering file.
#pragma once

namespace dt {

// Steps from the species set-up to the two-way table; returns to the driver,
// which ends the run through hold. Stops the run itself on array space.
void species_stage();

}  // namespace dt
