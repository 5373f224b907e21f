// triplout: converts a condensed data file into a database file.
//
// With no arguments the run asks for its two files on the console. With
// INPUT (and OUTPUT) on the command line it is a batch run: the names go to
// the two questions directly and every wait passes at once, the keyboard
// being a script of Returns; the console and the database file are those of
// the interactive run.
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/cleanup.h"
#include "common/cli.h"
#include "common/process_end.h"
#include "triplout/triplout.h"

namespace {

constexpr const char *help_text =
    "Usage: triplout [OPTIONS] INPUT [OUTPUT]\n"
    "       triplout --help | --version\n"
    "\n"
    "Converts the condensed data file INPUT into the database file OUTPUT\n"
    "(default SAMPLES.DAT), one line per species occurrence: sample name, species\n"
    "name and abundance. OUTPUT must not exist yet. With INPUT named, nothing is\n"
    "read from the keyboard; without it the run asks for both files on the console.\n"
    "\n"
    "Options:\n"
    "  -q, --quiet    nothing on standard output; a stop's message goes to\n"
    "                 standard error\n"
    "      --large    no limit but memory on the sample and species numbers, the\n"
    "                 name cards and the couplets a record; a console number\n"
    "                 field the data outgrow is widened for the whole run\n"
    "  -h, --help     this text\n"
    "  -V, --version  the program's name and version\n"
    "\n"
    "Exit status: 0 a finished run; 1 a run stopped by its data; 2 a command line\n"
    "or a file refused, nothing written. See triplout(1).\n";

// A refusal's line on standard error, after what standard output holds.
void write_refusal(const std::string &line) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", line.c_str());
}

constexpr common::program prog{"triplout"};

[[noreturn]] void refuse(const std::string &what, const std::string &why) { prog.refuse(what, why); }

// The command line into opts; a batch run when it names INPUT.
void command_line(int argc, char **argv, tri::options &opts) {
  constexpr option longopts[] = {{"quiet", no_argument, nullptr, 'q'},
                                 {"large", no_argument, nullptr, 'L'},
                                 {"help", no_argument, nullptr, 'h'},
                                 {"version", no_argument, nullptr, 'V'},
                                 {nullptr, 0, nullptr, 0}};
  opterr = 0;
  bool quiet = false;
  std::vector<std::string> files;
  for (;;) {
    const int at = optind > 0 ? optind : 1;   // the argument worked on (-qx stays on it)
    const int o = getopt_long(argc, argv, "-qhV", longopts, nullptr);
    if (o == -1) break;
    if (o == 1) files.push_back(optarg);   // a file, wherever it stands
    if (o == 'h') prog.print(help_text);
    if (o == 'V') prog.print("triplout 1.2\n");
    if (o == 'q') quiet = true;
    if (o == 'L') opts.large = true;   // the dialogue too
    if (o == '?') prog.refuse_option(longopts, argv[at]);
  }
  for (int i = optind; i < argc; ++i) files.push_back(argv[i]);   // after "--"
  if (files.empty()) {
    if (quiet) refuse("--quiet", "only with the file INPUT");
    return;   // "--" alone: the interactive run, as without arguments
  }
  if (files.size() > 2) refuse(files[2], "one file too many (INPUT [OUTPUT])");
  if (files[0].empty()) refuse("INPUT", "an empty file name");
  if (files.size() == 2 && files[1].empty()) refuse("OUTPUT", "an empty file name");
  // The run checks the files themselves (the refusals of a file come back
  // in its result).
  opts.dialogue = false;
  opts.input = files[0];
  if (files.size() == 2) opts.output = files[1];
  opts.quiet = quiet;
}

}  // namespace

int main(int argc, char **argv) {
  // Before any file is opened: no file may take a closed standard descriptor,
  // and what the run creates is listed, to be removed if it is interrupted.
  common::open_std_streams();
  common::catch_signals("triplout");
  tri::options o;
  o.dialogue = true;   // without INPUT the run asks for both files
  o.created = common::unit_hooks();
  if (argc > 1) command_line(argc, argv, o);
  const tri::result r = tri::run(o);
  if (!r.message.empty()) {
    common::remove_made();   // a refused run leaves nothing behind
    write_refusal(r.message);
  }
  common::end_process({.status = r.status, .fatal = r.fatal, .report = r.report});
}
