// dichotab: two-way divisive classification of a samples-by-species table.
#include "dichotab/driver/run.h"

int main() { dt::run(); }
