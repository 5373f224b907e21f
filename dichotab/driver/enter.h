// The run parameters of a dichotab run.
#pragma once

#include <cstdint>

#include "dichotab/base/tables.h"

namespace dt {

// Asks for every run parameter, with its default and limits, and records the
// dialogue in the listing; opens the ordering file on unit 7 when it is wanted.
void enter(int nspe, int &ncut, vec<std::int32_t> icut, int &mingrp, int &maxind, int &maxtab,
           int &maxlev, int &idiagr, int &iordf, vec<std::int32_t> levwt,
           vec<std::int32_t> levpot, vec<std::int32_t> indord);

}  // namespace dt
