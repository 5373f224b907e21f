/*
 * Ends a run with one line on standard error, or with its text on standard output, and can send a
 * unit's output to /dev/null. The two option reports work out which option getopt stumbled on and
 * hand it to refuse, which cleans up, prints through say and exits. They rely on that exit to stop
 * at the first matching case.
 */
#include "common/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/cleanup.h"
#include "format/fio.h"

namespace common {

void program::say(std::string_view what, std::string_view why) const {
  // Buffered output goes out first, so it precedes the message where both share a terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %.*s: %.*s\n", name, static_cast<int>(what.size()), what.data(),
               static_cast<int>(why.size()), why.data());
}

void program::refuse(std::string_view what, std::string_view why, int status) const {
  remove_made();
  say(what, why);
  std::exit(status);
}

void program::print(std::string_view text) const {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // A full disk may show only at the flush, so success waits for it.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) refuse("standard output", std::strerror(errno));
  std::exit(0);
}

void program::quiet_console(int unit) const {
  std::FILE *null = std::fopen("/dev/null", "w");
  if (!null) refuse("/dev/null", std::strerror(errno));
  fio::attach_stream(unit, null, false);
}

std::string program::option_name(const option *longopts, int val) {
  for (const option *l = longopts; l->name; ++l)
    if (l->val == val) return std::string("--") + l->name;
  return std::string("-") + static_cast<char>(val);
}

void program::refuse_option(const option *longopts, std::string_view arg) const {
  if (!arg.starts_with("--")) refuse(std::string("-") + static_cast<char>(optopt), "unknown option");
  const std::size_t eq = arg.find('=');
  // For "--sor=3" eq is 5, so 3 characters from position 2 give "sor".
  const std::string given(arg.substr(2, eq == std::string_view::npos ? std::string_view::npos : eq - 2));
  const option *found = nullptr;
  int matches = 0;
  for (const option *l = longopts; l->name && !given.empty(); ++l) {
    if (given == l->name) {   // an exact name is never ambiguous
      found = l;
      matches = 1;
      break;
    }
    if (std::string_view(l->name).starts_with(given)) {
      found = l;
      ++matches;
    }
  }
  if (matches == 1 && found->has_arg == no_argument && eq != std::string_view::npos)
    refuse(std::string("--") + found->name, "takes no value");
  refuse("--" + given, matches > 1 ? "ambiguous option" : "unknown option");
}

void program::refuse_missing(const option *longopts, std::string_view arg) const {
  // With optopt 0 there is no option value to look up, so the argument is shown as passed.
  refuse(optopt ? option_name(longopts, optopt) : std::string(arg), "needs a value");
}

}  // namespace common
