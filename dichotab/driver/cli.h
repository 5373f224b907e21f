// The command line of dichotab. With no arguments the run is interactive (or
// reads a keyboard script on standard input). With the data file and the
// listing named, it is a batch run: every question is answered from the
// options, or as an empty answer would answer it, by a keyboard script that
// the dialogue reads in place of standard input; the file names, which may be
// any length, are handed to the dialogue's name questions directly.
#pragma once

namespace dt {

// Reads the command line into the options of a run: a batch run with the two
// files named, else the dialogue. Refusals end the program with one line on
// standard error and status 2; --help and --version print their text and
// end it with status 0. The run itself checks the files.
struct options;
options command_line(int argc, char **argv);

}  // namespace dt
