// dichotab: two-way divisive classification of a samples-by-species table.
#include "dichotab/driver/cli.h"
#include "dichotab/driver/run.h"

int main(int argc, char **argv) {
  if (argc > 1) dt::command_line(argc, argv);
  dt::run();
}
