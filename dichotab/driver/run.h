// The run driver of dichotab: start-up, the two files, the tuning constants,
// then the stages in their fixed order, each on the tables of the current run;
// every end of the run, normal or on an error, goes through hold.
#pragma once

#include <string_view>

namespace dt {

[[noreturn]] void run();   // one whole run; ends through hold

// A batch run that cannot open one of its files: the line "dichotab: FILE:
// REASON" kept for the caller, who removes what the run created; status 2.
[[noreturn]] void refuse_file(std::string_view name, int st);

// Every stage of the run once its two files are open: the data, the run
// parameters, the pseudospecies, both passes, the orderings, the two-way
// table and the export. Ends the run through hold where it stops early;
// returns when the stages are done.
void stages();

// The tuning constants of every run: the limits of the indicator and
// preference rules, the weights and fractions of the ordination and its
// polishing, the zones of the division diagram and the weights of the species
// pass. Fields of the blocks that the run parameters set are left alone.
void store_constants();

// The run after the sample pass: the species set-up (the sample groups become
// the attributes of the species), the species pass, the final orderings, the
// two-way table and the ordering file. Returns to the driver, which ends the
// run through hold; stops the run itself on array space.
void species_stage();

// Weights and indicator permissions for the sample pass: every sample weighs
// 1, every pseudospecies the weight of its cut level; a species barred from
// the indicators bars all its pseudospecies.
void sample_pass_setup();

}  // namespace dt
