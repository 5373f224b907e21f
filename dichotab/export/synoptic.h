// The synoptic table of a classification: for every species and every group
// of samples, the species' frequency in the group, its fidelity (phi, with
// the group sizes equalised), the one-sided Fisher's exact p of its
// concentration there and its mean abundance; and each group's diagnostic
// species. Computed from plain inputs (no run tables, no format engine), so
// that any caller can hand it the samples, the codes and the orders it has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dichotab/export/export_store.h"
#include "dichotab/result.h"

namespace dt::syn {

// The settings of a synoptic table, with their limits (the command line, the
// library's check of its options and --help all read them here).
inline constexpr int level_lo = 1, level_hi = 15;              // 0: the final groups
inline constexpr double phi_lo = 0.0, phi_hi = 100.0, phi_default = 25.0;
inline constexpr double p_lo = 0.0, p_hi = 1.0, p_default = 0.05;

struct settings {
  int level = 0;                  // 0: final groups; level_lo..level_hi: codes cut to that many digits
  double phi_min = phi_default;   // diagnostic when phi x 100 >= phi_min ...
  double p_max = p_default;       // ... and p < p_max
};

struct couplet {
  int species = 0;        // number in the data file, 1..nspe
  float abundance = 0.0f; // the data file's value, as the run reads it
};

struct sample {
  std::int32_t code = 0;  // final group code; 0: never classified (takes part in nothing)
  std::vector<couplet> data;   // its couplets, as the data file gives them
};

struct input {
  // Entry i - 1 is sample i, by its number in the run or in the data file
  // (sample_order numbers them the same way; either keeps the run's order).
  std::vector<sample> samples;
  // The two-way table's sample order: run sample numbers (from 1). The groups
  // come in the order in which their samples first appear here; a group none
  // of whose samples is listed follows, in the order of its first sample in
  // the run. Numbers out of range, repeats and code-0 samples are passed over.
  std::vector<int> sample_order;
  // The two-way table's species order: species numbers (from 1). The rows
  // follow it, then the species not listed in number order. Numbers out of
  // range and repeats are passed over.
  std::vector<int> species_order;
  // Display names by species number (entry 0 unused); nspe = size - 1. A
  // couplet whose number lies outside 1..nspe is passed over.
  std::vector<std::string> names;
  int level = 0;              // 0: final groups; 1..15: codes cut to that many digits
  double phi_min = 25.0;      // diagnostic when phi x 100 >= phi_min ...
  double p_max = 0.05;        // ... and p < p_max
};

struct group {
  std::int32_t code = 0;      // after the cut to the synoptic level
  int size = 0;               // its samples
};

// One line of synoptic.csv. A species repeated within a sample is present
// there once, with the sum of its couplets' abundances (added in data order).
struct row {
  int species = 0;            // number in the data file
  int g = 0;                  // index into table::groups
  int occurrences = 0;        // the group's samples where the species is present
  double frequency = 0.0;     // 100 occurrences / size
  bool has_phi = false;       // false: a single group, or present in every grouped sample
  double phi = 0.0;           // fidelity x 100
  double p = 1.0;             // P(X >= occurrences), X hypergeometric
  double mean = 0.0;          // mean abundance where present; valid when occurrences > 0
  bool diagnostic = false;    // phi >= phi_min and p < p_max, on these unrounded values
};

struct table {
  int n = 0;                        // grouped samples (N)
  std::vector<group> groups;        // in table order
  std::vector<row> rows;            // by species in row order, then groups in table order
  std::vector<std::vector<int>> diag;   // by group: its diagnostic rows (indices into rows),
                                        // phi descending, ties by species number
  std::vector<std::string> names;   // display names by species number, as given
};

// Builds the synoptic table; a species present in no grouped sample gets no
// row. Codes are cut first: a group deeper than level keeps its first level
// digits after the '*', a shallower one stays as it is.
table synoptic(const input &in);

// The synoptic table of a run's result: its samples with their final codes
// (none for a sample left out or without data), their couplets as the run
// read them (the species omitted already left out), the two-way table's
// sample and species orders and the species names. Empty (no groups, no
// rows) for a run that did not reach the two-way table.
table synoptic(const result &r, const settings &s = {});

// Group code g cut to its first level digits (level 0: g itself).
std::int32_t cut(std::int32_t g, int level);

// The fidelity x 100 of a species present in n of N grouped samples in G
// groups, ng of them in a group of Ng: the groups equalised to N / G samples
// each, then phi of the 2 x 2 table. False when undefined (G = 1, or the
// expression under the root is 0, as when the species is in every sample).
bool fidelity(int N, int G, int Ng, int n, int ng, double &phi);

// P(X >= k) for X hypergeometric: m draws from N items of which n are marked.
// Exact (one rounding) while C(N, m) stays below 2^53; otherwise the terms
// on the side of k without the mode, found in log space (Stirling's error
// terms, no cancelling large logarithms) and added in double from the
// smallest: about 1e-12 relative for N to a million. In [0, 1].
double upper_tail(int N, int n, int m, int k);

// The texts the files share: a group code and a CSV field as every export
// file writes them, and the numbers.
using exp::code_text;
using exp::csv;
std::string fixed1(double v);   // "%.1f"
std::string g3(double v);       // "%.3g"
std::string g6(double v);       // "%.6g"

// The files' records, header first, without line ends; and each file's whole
// text, every record ended by '\n'.
std::vector<std::string> synoptic_lines(const table &t);
std::vector<std::string> diagnostic_lines(const table &t);
std::string synoptic_text(const table &t);
// synoptic.csv's header and the record of one row of t, for a caller that
// writes the file row by row.
inline constexpr std::string_view synoptic_head =
    "species,name,group,size,occurrences,frequency,phi,p,mean,diagnostic";
std::string synoptic_line(const table &t, const row &r);
std::string diagnostic_text(const table &t);

}  // namespace dt::syn
