// Construction of the pseudospecies from the raw data array.
#pragma once

#include <cstdint>

#include "dichotab/base/tables.h"

namespace dt {

// Replaces every stored couplet by its pseudospecies (one per cut level its
// abundance reaches), renumbers them level by level, and compacts the species
// tables to the species that remain. ntot may reach max_spe, the data array
// holds max_dat words. Ends the run through hold when the data do not fit.
// Works in the tables wrk and lvnum.
void pseudo(int nsam, int &ntot, int max_spe, int ncut, int max_dat, int &nspe,
            vec<std::int32_t> idat, vec<std::int32_t> icut, vec<std::int32_t> jnflag,
            vec<word> jname1, vec<word> jname2, vec<std::int32_t> jnam,
            vec<std::int32_t> indpot);

}  // namespace dt
