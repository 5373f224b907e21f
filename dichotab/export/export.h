// Tidy results of a run for other tools: CSV tables, Newick trees and SVG
// pictures, written into a directory named on the command line (--export).
// The run's console, listing and ordering file do not depend on whether an
// export was asked for.
#pragma once

#include <string>
#include <vector>

#include "dichotab/export/synoptic.h"
#include "dichotab/result.h"

namespace dt::exp {

// Before the run starts: creates DIR when missing and refuses export files
// that already exist there, and any of the files the run will create (a
// batch run's listing and ordering file; empty names are none) that would be
// an export file. Returns nothing, or the refusal's one line "dichotab: NAME:
// REASON" for the caller to write (the export then writes nothing; the
// folders it made are the caller's to remove). The synoptic table is written
// with the settings syn.
std::string prepare(const std::string &dir, const std::vector<std::string> &made = {},
                    const syn::settings &syn = {});

// Once the two-way table is written: writes every export file from the run's
// result r (nothing when no export was prepared).
void write_all(const result &r);

// At the run's closing sequence: when an export was prepared but the run did
// not reach the two-way table, says so in one line on standard error.
void note_unwritten();

}  // namespace dt::exp
