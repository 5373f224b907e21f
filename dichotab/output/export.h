// Tidy results of a run for other tools: CSV tables, Newick trees and SVG
// pictures, written into a directory named on the command line (--export).
// The run's console, listing and ordering file do not depend on whether an
// export was asked for.
#pragma once

#include <string>
#include <vector>

#include "dichotab/engine/class_.h"

namespace dt::exp {

// Before the run starts: creates DIR when missing and refuses export files
// that already exist there, and any of the files the run will create (a
// batch run's listing and ordering file; empty names are none) that would be
// an export file. Returns 0, or writes one line "dichotab: NAME: REASON" on
// standard error and returns 2 (nothing is then written).
int prepare(const std::string &dir, const std::vector<std::string> &made = {});

// Once the two-way table is written: writes every export file (nothing when
// no export was prepared).
void write_all();

// At the run's closing sequence: when an export was prepared but the run did
// not reach the two-way table, says so in one line on standard error.
void note_unwritten();

// ---- What the run hands over while it goes (each does nothing without an
// export) -------------------------------------------------------------------

// After the data file is read, before the samples are compacted: the names
// of samples 1..nsam and species 1..nspe as the file holds them.
void keep_names(int nsam, int nspe);
// The eigenvalue and iteration count of the ordination just written.
void note_eigen(float eig, int iter);
// A division that reached its report, once a.x holds the item codes 1 to 6
// and a.y still the indicator values: its size, halves, threshold and
// indicators.
void note_division(const class_args &a, int n, int g);
// At the end of the sample pass: the sample codes before the species set-up
// merges the deepest groups.
void keep_sample_codes();
// Once the orders are listed: the sample order ix and the species order iy,
// before the tabulated species are moved to the front.
void keep_orders();

}  // namespace dt::exp
