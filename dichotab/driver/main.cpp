// dichotab: two-way divisive classification of a samples-by-species table.
#include "common/cleanup.h"
#include "dichotab/driver/cli.h"
#include "dichotab/driver/run.h"

int main(int argc, char **argv) {
  // Before any file is opened: no file may take a closed standard descriptor,
  // and what the run creates is listed, to be removed if it is interrupted.
  common::open_std_streams();
  common::catch_signals("dichotab");
  common::watch_unit_creates();
  if (argc > 1) dt::command_line(argc, argv);
  dt::run();
}
