// The fatal run-time report and the abnormal end of a run.
#include <cstring>
#include <string>

#include "format/engine.h"
#include "format/parse.h"
#include "format/status.h"
#include "format/units.h"

namespace fio {
namespace {

// Builds the text of the fatal report and ends the run with it; nothing is printed here. The entry
// points below first adjust the engine's report_state where the failure did not come from the
// statement it describes, then report() turns that state, the status and the caller's context into
// text and hands it to end_run, which does not return. The table is indexed by status minus 100,
// so its order is fixed.
constexpr const char *messages[] = {
    "error in format",                          // 100
    "illegal unit number",
    "formatted io not allowed",
    "unformatted io not allowed",
    "direct io not allowed",
    "sequential io not allowed",
    "can't backspace file",
    "null file name",
    "can't stat file",
    "unit not connected",
    "off end of record",                        // 110
    "truncation failed in endfile",
    "incomprehensible list input",
    "out of free space",
    "unit not connected",
    "read unexpected character",
    "bad logical input field",
    "bad variable type",
    "bad namelist name",
    "variable not in namelist",
    "no end record",                            // 120
    "variable count incorrect",
    "subscript for scalar variable",
    "invalid array section",
    "substring out of bounds",
    "subscript out of bounds",
    "can't read file",
    "can't write file",
    "'new' file exists",
    "can't append to file",
    "non-positive record number",               // 130
    "I/O started while already doing I/O",
    "Temporary file name (TMPDIR?) too long",   // 132
};

// A null name means the file name is looked up in the unit table; a non-null one is used instead
// of the table, and if empty prints "(unnamed)".
[[noreturn]] void report(int st, const char *ctx, bool with_state, const std::string_view *name = nullptr) {
  const report_state &rstate = cx().rstate;
  std::string r = ctx;
  // The table is tried first, then -1, then 1 to 99 as system error numbers; the rest, such as 0
  // or 133, print as illegal.
  if (const char *m = message(st)) {
    r += ": ";
    r += m;
  } else if (st == -1) {
    r += ": end of file";
  } else if (st > 0 && st < 100) {
    r += ": ";
    r += std::strerror(st);
  } else {
    r += ": illegal error number " + std::to_string(st);
  }
  r += '\n';
  if (with_state) {
    if (rstate.internal) {
      r += "apparent state: internal I/O\n";
    } else {
      r += "apparent state: unit " + std::to_string(rstate.unit) + ' ';
      // The unit number may be out of range, as with error 101, so it is checked before it indexes
      // the table.
      const unit *u = rstate.unit >= 0 && rstate.unit <= max_unit ? &units()[rstate.unit] : nullptr;
      if (name) {
        if (name->empty()) {
          r += "(unnamed)";
        } else {
          r += "named ";
          r += *name;
        }
      } else if (u && u->connected && !u->std_stream && !u->name.empty()) {   // a unit attached to memory has no name
        r += "named " + u->name;
      }
      else if (!name)
        r += "(unnamed)";
      r += '\n';
    }
    // Skipped when fatal_unit or fatal_closed cleared active, since no format belongs to their
    // failure.
    if (rstate.active) {
      r += "last format: ";
      if (rstate.list)
        r += "list io";
      else if (rstate.fmt_len >= 0)
        r += rstate.fmt.substr(0, static_cast<std::size_t>(rstate.fmt_len));
      else
        r += shown_text(rstate.fmt);
      r += '\n';
    }
    r += "lately ";
    r += rstate.reading ? "reading" : "writing";
    r += " sequential formatted ";
    r += rstate.internal ? "internal" : "external";
    r += " IO\n";
  }
  end_run(run_end{.status = st, .fatal = true, .report = std::move(r)});
}

}  // namespace

// Status 127 gives messages[27], "can't write file"; outside 100 to 132 the result is null, which
// report() relies on.
const char *message(int st) { return st >= 100 && st <= 132 ? messages[st - 100] : nullptr; }

void fatal(int st, const char *ctx) { report(st, ctx, true); }

void fatal_unit(int st, const char *ctx, int n) {
  report_state &rstate = cx().rstate;
  rstate.active = false;
  // Once a statement has been recorded, its unit stays in the report and n is ignored.
  if (!rstate.any) {
    rstate.unit = n;
    rstate.internal = false;
  }
  report(st, ctx, true);
}

// Unlike fatal_unit, this overwrites the recorded unit, so that number and name describe the same
// file.
void fatal_closed(int st, const char *ctx, int n, std::string_view name) {
  report_state &rstate = cx().rstate;
  rstate.active = false;
  rstate.internal = false;
  rstate.unit = n;
  report(st, ctx, true, &name);
}

// Bypasses report(), so the text carries neither a status message nor the apparent state.
void too_complicated(std::string_view text) {
  std::string r = "format too complicated:\n";
  r += text;
  r += '\n';
  end_run(run_end{.status = e_complicated, .fatal = true, .report = std::move(r)});
}

}  // namespace fio
