// dichotab: two-way divisive classification of a samples-by-species table.
#include "common/process_end.h"
#include "dichotab/driver/cli.h"
#include "dichotab/driver/run.h"

int main(int argc, char **argv) {
  fio::context run_context;
  common::end_process(fio::run(run_context, [&] {
    if (argc > 1) dt::command_line(argc, argv);
    dt::run();
  }));
}
