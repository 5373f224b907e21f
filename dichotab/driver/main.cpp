// dichotab: two-way divisive classification of a samples-by-species table.
#include "common/process_end.h"
#include "dichotab/driver/cli.h"
#include "dichotab/driver/run_state.h"
#include "dichotab/driver/run.h"

int main(int argc, char **argv) {
  fio::context run_context;
  common::end_process(fio::run(run_context, [&] {
    dt::run_scope scope;   // the run's state, for the whole of the process's one run
    if (argc > 1) dt::command_line(argc, argv);
    dt::run();
  }));
}
