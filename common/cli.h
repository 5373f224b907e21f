// The command-line helpers every program of the suite shares: the one-line
// refusal, --help and --version, the quiet console, and the lines for the
// options getopt_long does not accept. A program holds one `program` naming
// it, constant data only.
#pragma once

#include <getopt.h>

#include <string>
#include <string_view>

namespace common {

struct program {
  const char *name;   // as the lines begin: "NAME: WHAT: WHY"

  // "NAME: WHAT: WHY" on standard error, standard output flushed first; the
  // run goes on (the caller ends it).
  void say(std::string_view what, std::string_view why) const;

  // A command line or a file refused: every file and folder the run has
  // created is removed, then the line, then the program ends with status.
  [[noreturn]] void refuse(std::string_view what, std::string_view why, int status = 2) const;

  // --help and --version: text on standard output and status 0; a write that
  // fails is refused like a file ("NAME: standard output: WHY").
  [[noreturn]] void print(std::string_view text) const;

  // --quiet: the console unit writes to /dev/null (refused if it cannot open).
  void quiet_console(int unit) const;

  // The option of longopts whose value is val as the user knows it: "--name",
  // or "-c" for a letter without a long name.
  static std::string option_name(const option *longopts, int val);

  // getopt_long, called with opterr = 0, returned '?' for the argument arg:
  // an unknown letter or name, an abbreviation of more than one name, or a
  // value given to an option that takes none (named in full even when it was
  // abbreviated). Refused with the reason.
  [[noreturn]] void refuse_option(const option *longopts, std::string_view arg) const;

  // getopt_long, called with a leading ':' in its letters, returned ':': the
  // option named by optopt (or, without one, arg as typed) needs a value.
  [[noreturn]] void refuse_missing(const option *longopts, std::string_view arg) const;
};

}  // namespace common
