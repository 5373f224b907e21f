// What a run leaves behind: each program's main keeps the list of the files
// and folders its run has created, so that a refusal or an interrupt removes
// them again and nothing the user did not ask for stays on the disk. Files
// that existed before the run are never on the list.
//
// The list is changed only with the signals below held off, so that the
// handler, which may interrupt the run anywhere (a keyboard read included),
// always finds it whole; the handler itself only removes, writes one line and
// ends the program.
#pragma once

#include "format/fio.h"

namespace common {

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is
// closed, so that no file the run opens takes one of them (and receives the
// console text). Called first thing in main.
void open_std_streams();

// From now on SIGINT, SIGTERM and SIGHUP (unless they were ignored when the
// program started) and SIGPIPE remove every file and folder on the list,
// write "PROG: interrupted by SIG...: removed NAMES" (or "nothing to remove")
// on standard error, and end the program by the signal (status 128 + its
// number as the shell reports it).
void catch_signals(const char *prog);

// The run's work is complete: a signal from now on leaves every file in place.
void work_complete();

// Puts a file or folder the run has just created on the list. The name is the
// one it was created under.
void made_file(const char *name);
void made_dir(const char *name);

// Creates the folder name (mode 0777) with the signals held off until it is on
// the list; returns 0 or the system's error number.
int make_dir(const char *name);

// Puts every file a unit open creates on the list (the engine's hooks), on
// the current run's context; unit_hooks() are those hooks, for a run that
// makes its own context.
void watch_unit_creates();
fio::create_hooks unit_hooks();

// Holds the signals off while the run creates a file, until the file is on
// the list (the engine's hooks around an open that may create one).
void hold_signals();
void release_signals();

// Removes every file and folder on the list, the latest first, and empties it:
// a refused run leaves nothing behind.
void remove_made();

}  // namespace common
