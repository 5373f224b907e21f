// One run of condense: the input read and checked, then the data file and
// its key file written, every message as the program prints it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "condense/condense.h"
#include "condense/writer.h"
#include "format/fio.h"

namespace condense {

namespace {

constexpr int out_unit = 10, key_unit = 11;
// The names the files have in the engine when they go to memory.
const char *const data_sink = "\x01" "condense data", *const key_sink = "\x01" "condense key";

// The end of a run before its files are written, with its status.
struct stopped {
  int status;
};
// The end of a cancelled run.
struct cancelled {};

// The messages of a run, where its options send them.
class messages {
 public:
  messages(console c, result &r) : c_(c), r_(r) {}
  // A line on standard error.
  void err(const std::string &line) {
    if (c_ == console::process) std::fputs(line.c_str(), stderr);
    else if (c_ == console::memory) r_.err += line;
  }
  [[noreturn]] void file_error(const std::string &file, const std::string &why, int status) {
    err("condense: " + file + ": " + why + "\n");
    throw stopped{status};
  }
  void warn(const std::string &msg) { err("condense: warning: " + msg + "\n"); }

 private:
  console c_;
  result &r_;
};

// "1 name" or "3 names".
std::string count(std::size_t n, const char *one, const char *many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// Why a file could not be created, from the engine's open status (a system
// error number, or the engine's own numbers from 100 on).
std::string not_created(int e) {
  return e < 100 ? std::string("cannot be created: ") + std::strerror(e)
                 : std::string("cannot be created");
}

bool exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string base_name(std::string_view path) {
  const auto s = path.find_last_of('/');
  return std::string(s == std::string_view::npos ? path : path.substr(s + 1));
}

std::string cut_title(const std::string &title) { return cond::ascii(title).substr(0, 80); }

std::string raw_title(std::string_view input, std::size_t nsam, std::size_t nspe) {
  return base_name(input == "-" ? std::string_view("stdin") : input) + ": " + std::to_string(nsam) +
         " samples, " + std::to_string(nspe) + " species";
}

struct file_closer {
  void operator()(std::FILE *f) const {
    if (f != stdin) std::fclose(f);
  }
};

// The run from its first step; ends by returning (the files written), or by
// stopped, cancelled, or the engine's end of a run.
void body(const options &o, result &res, messages &msg, const cond::cancel_point &poll) {
  cond::options ro;
  ro.lay = o.lay;
  ro.transpose = o.transpose;
  ro.sort = o.sort;
  ro.decimal_comma = o.decimal_comma;
  ro.delim = o.delimiter;
  ro.first = o.first;
  const std::string &input = o.input, &output = o.output;
  const std::string key = o.key.empty() ? output + ".names.csv" : o.key;
  const bool files = o.files == to::file;

  // All input is read and checked before anything is created.
  cond::table t;
  cond::refusals r;
  cond::got outcome;
  poll();
  if (o.text) {
    outcome = cond::read_text(*o.text, ro, t, r, poll);
  } else {
    struct stat st;
    if (input != "-" && stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      msg.file_error(input, "is a directory", 2);
    std::unique_ptr<std::FILE, file_closer> f(input == "-" ? stdin : std::fopen(input.c_str(), "rb"));
    if (!f) msg.file_error(input, std::strerror(errno), 2);
    int err = 0;
    outcome = cond::read_table(f.get(), ro, t, r, err, poll);
    if (outcome == cond::got::unreadable)
      msg.file_error(input, std::string("cannot be read: ") + std::strerror(err), 2);
  }
  if (outcome == cond::got::too_large)
    msg.file_error(input, "larger than 2 GiB, more than a table of samples by species needs", 1);

  if (files && exists(output)) msg.file_error(output, "exists; condense does not replace a file", 2);
  if (files && exists(key)) msg.file_error(key, "exists; condense does not replace a file", 2);

  if (outcome == cond::got::refused) {
    for (const cond::refusal &x : r.list) {
      std::string where = input;
      if (x.line > 0) where += ": line " + std::to_string(x.line);
      if (x.col > 0) where += ", column " + std::to_string(x.col);
      msg.err("condense: " + where + ": " + x.reason + (x.text.empty() ? "" : ": " + cond::shown(x.text)) + "\n");
    }
    throw stopped{1};
  }

  std::vector<std::string> sam8, spe8;
  int renamed = 0;
  {
    std::vector<std::string_view> orig;
    for (std::string_view s : t.sam) orig.push_back(s);
    renamed += cond::names8(orig, false, sam8);
    orig.clear();
    for (std::string_view s : t.spe) orig.push_back(s);
    renamed += cond::names8(orig, true, spe8);
  }
  poll();
  cond::plan p;
  if (!cond::choose(t, p)) msg.file_error(input, "an abundance cannot be written exactly", 1);
  const std::string title = cut_title(o.title ? *o.title : raw_title(input, t.sam.size(), t.spe.size()));

  const auto nsam = t.sam.size(), nspe = t.spe.size();
  // dichotab holds the raw data in half of its data array: two words for each
  // couplet and one for each sample that has any. Past its classic limits, or
  // triplout's, the program reads the file with --large.
  {
    long long words = 2 * static_cast<long long>(t.occ.size());
    for (std::size_t k = 0; k < t.occ.size(); ++k) words += k == 0 || t.occ[k].sam != t.occ[k - 1].sam;
    const bool tri = nsam > 200000 || nspe > 200000;
    if (nsam > 9999 || nspe > 9999 || words > 309999)
      msg.warn(std::to_string(nsam) + " samples and " + std::to_string(nspe) + " species, " +
               count(t.occ.size(), "occurrence", "occurrences") + " in " + std::to_string(words) +
               " words of raw data: past dichotab's 9999 samples, 9999 species or 309999 words" +
               (tri ? " and triplout's 200000 samples or species; dichotab and triplout read"
                    : "; dichotab reads") +
               " the file with --large");
  }
  if (const auto unseen = nspe - static_cast<std::size_t>(cond::last_species(t)); unseen > 0)
    msg.warn(count(unseen, "species", "species") + " after the last one present occur" + (unseen == 1 ? "s" : "") +
             " in no sample: no name card, as dichotab and triplout read names only up to that one; " + key +
             " lists " + (unseen == 1 ? "it" : "them"));
  if (renamed > 0)
    msg.warn(count(renamed, "name", "names") + " made unique by a number at the end; " + key +
             " has the originals");
  if (t.zeros > 0)
    msg.warn(count(t.zeros, "occurrence", "occurrences") + " of abundance 0 kept; dichotab counts " +
             (t.zeros == 1 ? "it" : "them") + " present at a cut level of 0");
  if (t.tiny > 0)
    msg.warn(count(t.tiny, "value", "values") + " below 0.0005 written as 0; dichotab counts " +
             (t.tiny == 1 ? "it" : "them") + " present at a cut level of 0");
  if (t.inexact > 0)
    msg.warn(count(t.inexact, "value", "values") + " written as dichotab reads " +
             (t.inexact == 1 ? "it" : "them") + " in single precision, not as typed x 1000");

  poll();
  const std::string &out_name = files ? output : std::string(data_sink);
  const std::string &key_name = files ? key : std::string(key_sink);
  if (!files) {
    fio::memory_output(data_sink, &res.data);
    fio::memory_output(key_sink, &res.key);
  }
  if (const int e = fio::open(out_unit, out_name, fio::status_kw::new_, false, true); e != 0)
    msg.file_error(output, not_created(e), 2);
  if (const int e = fio::open(key_unit, key_name, fio::status_kw::new_, false, true); e != 0) {
    fio::close(out_unit);
    // Empty, made a moment ago, under its name without trailing blanks.
    std::remove(output.substr(0, output.find_last_not_of(' ') + 1).c_str());
    msg.file_error(key, not_created(e), 2);
  }
  cond::write_data(out_unit, title, t, p, sam8, spe8, poll);
  cond::write_key(key_unit, t, sam8, spe8, poll);
}

}  // namespace

std::string conflict(const options &o) {
  if (o.lay != layout::wide && o.lay != layout::long_ && o.lay != layout::database)
    return "--layout: not wide, long or database";
  if (o.transpose && o.lay != layout::wide) return "--transpose: only for --layout wide";
  if (o.first != names_col::guess && o.lay != layout::wide)
    return std::string(o.first == names_col::names ? "--names-column" : "--no-names-column") +
           ": only for --layout wide";
  if (o.sort && o.lay == layout::wide) return "--sort: only for --layout long or database";
  if (o.lay == layout::database && o.decimal_comma)
    return "--decimal-comma: not for --layout database, whose numbers have points";
  if (o.lay == layout::database && o.delimiter)
    return "--delimiter: not for --layout database, whose columns are fixed";
  if (o.delimiter != 0 && o.delimiter != ',' && o.delimiter != ';' && o.delimiter != '\t')
    return "--delimiter: not , ; or tab";
  return {};
}

result run(const options &o) {
  result res;
  messages msg(o.messages, res);
  if (const std::string why = conflict(o); !why.empty()) {
    msg.err("condense: " + why + "\n");
    res.status = 2;
    res.end = ending::not_done;
    return res;
  }
  const cond::cancel_point poll = [&o] {
    if ((o.cancel_flag && o.cancel_flag->load(std::memory_order_relaxed)) || (o.cancel && o.cancel()))
      throw cancelled{};
  };
  std::optional<fio::context> own;
  fio::context &cx = o.engine ? *o.engine : own.emplace();
  try {
    const fio::result fr = fio::run(cx, [&] {
      fio::watch_creates(o.created);
      body(o, res, msg, poll);
      fio::close_all();
      fio::work_complete();   // both files whole: an interrupt now leaves them
      fio::stop();
    });
    res.status = fr.status;
    res.end = fr.fatal ? ending::fatal : ending::written;
    if (fr.fatal) res.report = fr.report;
  } catch (const stopped &s) {
    res.status = s.status;
    res.end = s.status == 1 ? ending::refused : ending::not_done;
  } catch (const cancelled &) {
    res.status = 130;
    res.end = ending::interrupted;
  } catch (const std::bad_alloc &) {
    // The names and the occurrences are held in memory; it runs short, if at
    // all, while the input is read, before anything is created.
    msg.err("condense: the input is too large to hold in memory\n");
    res.status = 1;
    res.end = ending::refused;
  }
  // The names stay in a caller's context: later runs on it find no string.
  if (o.engine && o.files == to::memory) {
    o.engine->memory_output(data_sink, nullptr);
    o.engine->memory_output(key_sink, nullptr);
  }
  return res;
}

std::vector<cond::numerr> read_values(const std::vector<std::string_view> &texts, bool decimal_comma,
                                      std::vector<cond::abundance> &a) {
  std::vector<cond::numerr> err(texts.size());
  a.assign(texts.size(), {});
  fio::context cx;
  const fio::result r = fio::run(cx, [&] {
    for (std::size_t i = 0; i < texts.size(); ++i) err[i] = cond::read_abundance(texts[i], decimal_comma, a[i]);
  });
  if (r.fatal) throw std::runtime_error(r.report);   // never expected: every failure is handled
  return err;
}

cond::numerr read_value(std::string_view text, bool decimal_comma, cond::abundance &a) {
  std::vector<cond::abundance> one;
  const cond::numerr e = read_values({text}, decimal_comma, one)[0];
  a = one[0];
  return e;
}

std::string default_title(std::string_view input, std::size_t samples, std::size_t species) {
  return cut_title(raw_title(input, samples, species));
}

}  // namespace condense
