// triplout: converts a condensed data file into a database file.
#include "triplout/convert.h"

int main() { tri::triplo(); }
