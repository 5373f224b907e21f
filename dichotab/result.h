// What a dichotab run hands back besides its listing and ordering file: the
// classification as data. The run fills it as its stages return (the names
// as the data file is read, each division as the division driver heads it,
// the codes at the end of each pass, the orders and the two-way table at the
// end), whether an export was asked for or not; the export writes every one
// of its files from it alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dichotab/result_text.h"

namespace dt {

// A name of the data file: its 8 characters.
using name8 = std::array<char, 8>;

// A sample or a species of the data file.
struct result_item {
  int number = 0;          // its number in the data file
  dt::name8 name8{};       // its name as the data file holds it
  int run = 0;             // its number in the run; 0: not classified (omitted,
                           // or no data)
  std::int32_t group = 0;  // final group code (samples: as the sample pass ends;
                           // species: as the species pass ends); 0: none
  int order = 0;           // position in the final order, from 1; 0: none
  bool tabulated = false;  // species: a row of the two-way table

  // The display form of the name: trailing blanks removed, bytes of 0x80 and
  // above read as Latin-1 and written as UTF-8, control bytes as '?'.
  std::string name() const { return display_form({name8.data(), name8.size()}); }
};

// An indicator of a division in use (one of the score classes).
struct result_indicator {
  int species = 0;        // number in the data file
  dt::name8 name8{};      // the species' name
  int level = 0;          // the pseudospecies' cut level
  int value = 0;          // signed, x 100, rounded as the listing rounds it

  std::string name() const { return display_form({name8.data(), name8.size()}); }
};

// One division the listing heads, made or failed.
struct result_division {
  int pass = 1;            // 1 samples, 2 species
  std::int32_t group = 0;  // the group divided
  int size = 0;            // its items
  bool made = false;       // false: the division failed and finished the group
  // Of a made division:
  float eig = 0.0f;        // eigenvalue of the axis
  int iter = 0;            // iterations of the ordination
  bool has_threshold = false;   // an indicator threshold was printed
  int threshold = 0;       // the maximum indicator score of the negative group
  int neg = 0, pos = 0;    // sizes of the halves
  std::vector<result_indicator> indicators;
  // Of a sample division of a --groups run (step 0 otherwise):
  int step = 0;            // the order in which it was made, from 1
  double heterogeneity = 0.0;   // the group's, which chose it

  // The eigenvalue as the listing prints it (F6.3), blanks trimmed.
  std::string eig_text() const { return edited_text("(F6.3)", eig); }
};

// One cell of the two-way table that holds a level.
struct result_cell {
  int column = 0;          // the sample's position in the final order, from 1
  std::int32_t level = 0;  // the species' level in it: its pseudospecies there
                           // (past the cut levels when it is repeated in a sample)
};

// A couplet of the data file as the run reads it: a species' abundance in a
// sample, the value under the file's format in single precision (the
// classification itself keeps only its code, abundance x 1000 rounded).
struct result_couplet {
  int sample = 0;          // numbers in the data file
  int species = 0;
  float abundance = 0.0f;
};

struct result {
  std::string title;       // the data file's title line, 80 characters

  // Every sample and species of the data file, by number: samples[k - 1].
  std::vector<result_item> samples, species;
  // The file numbers of the run's items by run number: sample_run[i - 1].
  std::vector<int> sample_run, species_run;
  // The file numbers in the final orders: sample_order[p - 1].
  std::vector<int> sample_order, species_order;

  // Every division of both passes in the listing's order.
  std::vector<result_division> divisions;

  // The two-way table: its species (file numbers, rows in table order) and, for
  // row q, the cells cells[row_start[q - 1]] .. cells[row_start[q] - 1] that
  // hold a level, by increasing column; every other cell is 0.
  std::vector<int> table_species;
  std::vector<int> row_start;
  std::vector<result_cell> cells;

  // The data of the run: every couplet of the samples classified, of the
  // species not omitted, in the data file's order (by sample).
  std::vector<result_couplet> couplets;

  // Counts and settings of the run.
  int nsam = 0;            // samples classified
  int nspe = 0;            // species classified (those that occur)
  int ntot = 0;            // pseudospecies
  int ncut = 0;            // cut levels
  int maxlev = 0;          // deepest level of division asked for
  bool complete = false;   // the run reached the two-way table: everything above is filled

  // The file numbers of the run's items in a view from 1.
  int sample_file(int i) const { return sample_run[static_cast<std::size_t>(i) - 1]; }
  int species_file(int k) const { return species_run[static_cast<std::size_t>(k) - 1]; }
  const result_item &sample_item(int number) const { return samples[static_cast<std::size_t>(number) - 1]; }
  const result_item &species_item(int number) const { return species[static_cast<std::size_t>(number) - 1]; }
};

}  // namespace dt
