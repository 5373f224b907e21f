// dichotab: two-way divisive classification of a samples-by-species table.
#include <string_view>

#include "dichotab/driver/run.h"
#include "dichotab/output/export.h"

int main(int argc, char **argv) {
  // dichotab --export DIR: the interactive run, with its results also exported.
  if (argc == 3 && std::string_view(argv[1]) == "--export")
    if (int r = dt::exp::prepare(argv[2]); r != 0) return r;
  dt::run();
}
