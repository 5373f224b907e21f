// The report page (--report FILE.html): one self-contained HTML file to
// explore a classification in a browser, written from the run's result once
// the two-way table is written. Styles, scripts and data are inline; the run
// summary, the hierarchies and the synoptic table are HTML, readable with
// scripts off; the scripts add the heat map of the two-way table, the
// selection of a group, the sorting of the tables and the search.
#pragma once

#include <string>

#include "dichotab/export/synoptic.h"
#include "dichotab/result.h"

namespace dt::exp {

// Before the run starts: refuses a report file that exists or cannot be
// created, and reads the key file names (condense's OUTPUT.names.csv; empty:
// none). Returns nothing, or the refusal's one line "dichotab: NAME: REASON".
std::string prepare_report(const std::string &path, const std::string &names,
                           const syn::settings &syn = {});

// At the run's closing sequence: writes the page when one was prepared and
// the run reached the two-way table (stop: the run's stop message, if any;
// warnings: the warnings of the run, as written);
// otherwise, when one was prepared, says in one line on standard error that
// none was written.
void close_report(const result &r, const std::string &stop, const std::string &warnings);

// The text of a JSON string literal for s, safe inside a <script> element:
// every '<' as \u003c (so that neither "</script" nor "<!--" occurs), U+2028
// and U+2029 escaped.
std::string json_string(std::string_view s);

}  // namespace dt::exp
