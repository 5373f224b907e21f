// dichotab: two-way divisive classification of a samples-by-species table.
#include <cstdio>

#include "common/cleanup.h"
#include "common/process_end.h"
#include "dichotab/dichotab.h"
#include "dichotab/driver/cli.h"

int main(int argc, char **argv) {
  // Before any file is opened: no file may take a closed standard descriptor,
  // and what the run creates is listed, to be removed if it is interrupted.
  common::open_std_streams();
  common::catch_signals("dichotab");
  dt::options o;
  o.dialogue = true;
  o.console = dt::sink::stdout_();
  o.keep_result = false;
  if (argc > 1) o = dt::command_line(argc, argv);
  o.created = common::unit_hooks();
  const dt::outcome r = dt::run(o);
  if (!r.refusal.empty()) {
    common::remove_made();   // a refused run leaves nothing behind
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", r.refusal.c_str());
  }
  common::end_process({.status = r.status, .fatal = r.fatal, .report = r.report});
}
