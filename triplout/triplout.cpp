// One run of the converter as a value: its units set up on a context of its
// own, its files checked, the run, and how it ended.
#include "triplout/triplout.h"

#include <sys/stat.h>

#include <optional>
#include <string>

#include "common/datafile.h"
#include "format/fio.h"
#include "triplout/convert.h"

namespace tri {

static_assert(interrupted == status_interrupted);

namespace {

// A batch run's files, refused before anything is written: the input opens
// and is no pipe (it is read twice, and a pipe cannot go back to its start),
// the output can be created and does not exist. Returns the refusal line, or
// an empty one.
std::string refusal(const options &o, const std::string &out) {
  auto line = [](const std::string &what, const std::string &why) { return "triplout: " + what + ": " + why; };
  if (!o.input_text) {
    const std::string &in = o.input;
    if (const int r = fio::probe(in, fio::status_kw::old_)) return line(in, fio::open_reason(r));
    struct stat sb;
    if (stat(in.c_str(), &sb) == 0 && (S_ISFIFO(sb.st_mode) || S_ISSOCK(sb.st_mode)))
      return line(in, "a pipe, which cannot be read twice");
    if (const std::string why = common::not_condensed(in, common::format_at::first_non_blank);
        !why.empty())
      return line(in, why);
  }
  if (!o.output_to_memory) {
    if (const int r = fio::probe(out, fio::status_kw::new_)) return line(out, fio::open_reason(r));
  }
  return {};
}

}  // namespace

result run(const options &o) {
  result res;
  fio::context c;
  switch (o.console) {
    case console_to::process: break;
    case console_to::memory:
      c.attach_output(con, &res.console);
      c.attach_output(errs, &res.errors);
      break;
    case console_to::nowhere:
      c.attach_output(con, nullptr);
      c.attach_output(errs, nullptr);
      break;
  }
  if (o.quiet) c.attach_output(con, nullptr);

  std::string input = o.input, output = o.output.empty() ? std::string("SAMPLES.DAT") : o.output;
  if (!o.dialogue) {
    if (o.input_text) {
      if (input.empty()) input = "INPUT";
      c.memory_file(input, *o.input_text);
    }
    if (o.output_to_memory) c.memory_output(output, &res.database);
    // The keyboard: a Return for each wait the run may make (the one-couplet
    // notice, the first non-sequential warning) and the closing wait.
    c.attach_text(kbd, "\n\n\n");
  } else if (o.keyboard) {
    c.attach_text(kbd, *o.keyboard);
  }

  std::optional<run_state> rs;
  const fio::result end = fio::run(c, [&] {
    fio::watch_creates(o.created);
    if (!o.dialogue) {
      res.message = refusal(o, output);
      if (!res.message.empty()) fio::stop(2);
    }
    rs.emplace(o.large ? limits{.maxnum = 0, .maxcpl = 0, .maxcrd = 0} : o.lim);   // large: sized later
    rs->quiet = o.quiet;
    rs->large = o.large;
    rs->cancel = {.flag = o.cancel_flag, .ask = o.cancel};
    if (!o.dialogue) rs->batch = {.on = true, .input = input, .output = output};
    triplo(*rs);
  });
  res.status = end.status;
  res.fatal = end.fatal;
  res.report = end.report;
  if (rs) {
    res.cancelled = rs->interrupted && !end.fatal;
    if (!rs->refusal.empty()) res.message = rs->refusal;
  }
  return res;
}

}  // namespace tri
