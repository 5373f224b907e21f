// Tidy results of a run for other tools: CSV tables, Newick trees and SVG
// pictures, written into a directory named on the command line (--export).
// The run's console, listing and ordering file do not depend on whether an
// export was asked for.
#pragma once

#include <string>

namespace dt::exp {

// Before the run starts: creates DIR when missing and refuses export files
// that already exist there. Returns 0, or writes one line "dichotab: DIR:
// REASON" on standard error and returns 2 (nothing is then written).
int prepare(const std::string &dir);

// Once the two-way table is written: writes every export file (nothing when
// no export was prepared).
void write_all();

// At the run's closing sequence: when an export was prepared but the run did
// not reach the two-way table, says so in one line on standard error.
void note_unwritten();

}  // namespace dt::exp
