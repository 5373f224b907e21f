// Loading of the condensed data file into the raw data array.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dichotab/base/tables.h"
#include "dichotab/result.h"

namespace dt {

inline constexpr int maxcpl = 99;   // couplets per record: the count is a two-column field

// Reads the condensed data file on unit 8 (title, format card, data records
// under the file's own format, species and sample names), with the species and
// sample omission dialogues, reports counts, names and the raw array in the
// listing, and compacts the table to the samples that keep data. Sample
// numbers go up to max_sam, species numbers to max_spe, the raw array holds
// max_dat words. Ends the run through hold on bad data. Returns the names of
// every sample and species of the file, 8 characters each, as read, and when
// the run keeps its result the couplets kept, with their abundances as read.
struct names_read {
  std::vector<std::array<char, 8>> samples, species;   // by number in the file, from [0]
  std::vector<result_couplet> couplets;   // in file order, before the sample omission
};
names_read quikin(int max_sam, int max_spe, int max_dat, int &nsam, int &nspe, vec<word> iname1,
            vec<word> iname2, vec<word> jname1, vec<word> jname2, vec<std::int32_t> idat,
            vec<std::int32_t> iaddr, int &ndat, vec<word> title, vec<std::int32_t> inflag,
            vec<std::int32_t> jomit);

}  // namespace dt
