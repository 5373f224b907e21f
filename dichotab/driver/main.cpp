// dichotab: two-way divisive classification of a samples-by-species table.
#include "common/cleanup.h"
#include "common/process_end.h"
#include "dichotab/driver/cli.h"
#include "dichotab/driver/run_state.h"
#include "dichotab/driver/run.h"

int main(int argc, char **argv) {
  // Before any file is opened: no file may take a closed standard descriptor,
  // and what the run creates is listed, to be removed if it is interrupted.
  common::open_std_streams();
  common::catch_signals("dichotab");
  fio::context run_context;
  common::end_process(fio::run(run_context, [&] {
    common::watch_unit_creates();
    dt::run_scope scope;   // the run's state, for the whole of the process's one run
    if (argc > 1) dt::command_line(argc, argv);
    dt::run();
  }));
}
