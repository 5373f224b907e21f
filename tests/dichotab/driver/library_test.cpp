// Runs as values: a table of cases run through dt::run in one process, one
// after the other in several orders (triplout and condense runs between
// them), on threads at once and a thousand times over, each compared byte
// for byte with the program run as a process on the same files.
#include "dichotab/dichotab.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "condense/condense.h"
#include "tests/files.h"
#include "triplout/triplout.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DT_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DT_TEST_ASAN 1
#endif

namespace {

namespace fs = std::filesystem;
using test_files::slurp;
using test_files::spit;

std::string fresh_dir() {
  const char *t = std::getenv("TEST_TMPDIR");
  std::string tmpl = std::string(t ? t : "/tmp/") + "dtlibXXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

// A condensed data file under (I5,10(I5,F5.0)): sample k holds the couplets
// samples[k - 1] (species, abundance), ten to a record; then the end record,
// the species names S0000001... and the sample names Q0000001..., ten to a
// card.
std::string data_file(const std::vector<std::vector<std::pair<int, int>>> &samples, int nspe) {
  std::string s = "Generated\n";
  const std::string fmt = "(I5,10(I5,F5.0))";
  s += fmt + std::string(68 - fmt.size(), ' ') + "10\n";
  char b[32];
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const auto &c = samples[k];
    for (std::size_t j = 0; j < c.size(); j += 10) {
      std::snprintf(b, sizeof b, "%5zu", k + 1);
      s += b;
      for (std::size_t i = j; i < c.size() && i < j + 10; ++i) {
        std::snprintf(b, sizeof b, "%5d%5d", c[i].first, c[i].second);
        s += b;
      }
      s += '\n';
    }
  }
  s += "    0\n";
  const auto cards = [&](char prefix, int n) {
    for (int i = 1; i <= n; ++i) {
      std::snprintf(b, sizeof b, "%c%07d", prefix, i);
      s += b;
      if (i % 10 == 0 || i == n) s += '\n';
    }
  };
  cards('S', nspe);
  cards('Q', static_cast<int>(samples.size()));
  return s;
}

// nsam samples, each holding the species 1 + (k + j) % nspe for j below per,
// at the abundance ab.
std::string uniform(int nsam, int nspe, int per, int ab) {
  std::vector<std::vector<std::pair<int, int>>> v(nsam);
  for (int k = 0; k < nsam; ++k) {
    std::vector<int> sp;
    for (int j = 0; j < per; ++j) sp.push_back(1 + (k + j) % nspe);
    std::sort(sp.begin(), sp.end());
    for (int x : sp) v[k].push_back({x, ab});
  }
  return data_file(v, nspe);
}

// 9999 samples (or more), three species each of 40, abundances 1 to 21: two
// communities by the parity of the sample, so that divisions are made.
std::string many_samples(int nsam) {
  std::vector<std::vector<std::pair<int, int>>> v(nsam);
  for (int k = 1; k <= nsam; ++k) {
    const int base = k % 2 == 0 ? 0 : 20;
    v[k - 1] = {{base + 1 + k % 7, 1 + k % 21}, {base + 8 + k % 5, 1 + k % 13}, {base + 13 + k % 7, 1 + k % 3}};
    std::sort(v[k - 1].begin(), v[k - 1].end());
  }
  return data_file(v, 40);
}

struct dcase {
  const char *what;
  std::vector<std::pair<std::string, std::string>> files;   // put into the run's directory
  std::vector<std::string> args;                             // after the program's name
  bool light = true;   // quick enough for the runs on threads and the thousand runs
};

const std::vector<dcase> &cases() {
  static const std::vector<dcase> cs = [] {
    const std::string dune = slurp(TEST_SOURCE_DIR "/examples/dune.dat");
    // Sample 2's abundance "   x2" in an F5.0 field.
    std::string bad_line = data_file({{{1, 2}, {3, 1}}, {{1, 1}}}, 3);
    bad_line.replace(bad_line.find("\n    2    1    1\n") + 11, 5, "   x2");
    return std::vector<dcase>{
        {"example, defaults", {{"dune.dat", dune}}, {"dune.dat", "dune.lis"}},
        {"example, parameters of its own",
         {{"dune.dat", dune}},
         {"--cut-levels", "0,1,3,6", "--min-group", "3", "--max-indicators", "4", "--max-table", "20",
          "--max-level", "3", "--level-weights", "1,2,2,3", "--indicator-potentials", "1,0,1,1",
          "--omit-species", "3,5-7", "--omit-samples", "2", "--no-indicators", "1,4", "dune.dat", "dune.lis"}},
        {"example, ordering file", {{"dune.dat", dune}}, {"--ordering", "dune.ord", "dune.dat", "dune.lis"}},
        {"example, diagrams, quiet", {{"dune.dat", dune}}, {"-q", "--diagrams", "dune.dat", "dune.lis"}},
        {"stop: ABORT in the data loading",
         {{"neg.dat", data_file({{{1, 2}, {2, 3}}, {{1, 1}, {3, -2}}}, 3)}},
         {"neg.dat", "neg.lis"}},
        {"stop, quiet: ABORT in the data loading",
         {{"neg.dat", data_file({{{1, 2}, {2, 3}}, {{1, 1}, {3, -2}}}, 3)}},
         {"-q", "--ordering", "neg.ord", "neg.dat", "neg.lis"}},
        {"fatal report: a data line that does not fit its format", {{"bad.dat", bad_line}}, {"bad.dat", "bad.lis"}},
        {"refusal: no data file", {}, {"missing.dat", "m.lis"}},
        {"export", {{"dune.dat", dune}}, {"--export", "out", "--ordering", "dune.ord", "dune.dat", "dune.lis"}},
        {"stop: no more space for the data", {{"full.dat", uniform(9000, 35, 35, 3)}}, {"full.dat", "full.lis"}, false},
        {"stop: BEWARE, more than half the data array",
         {{"half.dat", uniform(1000, 64, 64, 25)}},
         {"half.dat", "half.lis"},
         false},
        {"at the limits: 9999 samples", {{"big.dat", many_samples(9999)}}, {"--max-level", "3", "big.dat", "big.lis"}, false},
        {"one sample past the limits", {{"big.dat", many_samples(10000)}}, {"big.dat", "big.lis"}, false},
    };
  }();
  return cs;
}

// How a run ended and everything it wrote, as a process shows it.
struct seen {
  int status = 0;          // exit status; with aborted, the process ended by SIGABRT
  bool aborted = false;
  std::string out, err;
  std::map<std::string, std::string> files;   // every file written, by its path in the directory
};

void lay_out(const dcase &c, const std::string &dir) {
  for (const auto &[n, t] : c.files) spit(dir + "/" + n, t);
}

// Every file of dir but the case's own inputs and the process's streams.
std::map<std::string, std::string> written(const dcase &c, const std::string &dir) {
  std::map<std::string, std::string> m;
  for (const auto &e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    if (rel == ".out" || rel == ".err" || !e.is_regular_file()) continue;
    if (std::any_of(c.files.begin(), c.files.end(), [&](const auto &f) { return f.first == rel; })) continue;
    m[rel] = slurp(e.path());
  }
  return m;
}

// The case's command line with its files named by their paths in dir.
std::vector<std::string> absolute(const dcase &c, const std::string &dir) {
  std::vector<std::string> v;
  for (std::size_t i = 0; i < c.args.size(); ++i) {
    const std::string &a = c.args[i];
    const std::string prev = i > 0 ? c.args[i - 1] : "";
    const bool valued = prev.starts_with("--") && prev != "--diagrams";
    const bool file = (!a.starts_with("-") && !valued) || prev == "--ordering" || prev == "--export";
    v.push_back(file ? dir + "/" + a : a);
  }
  return v;
}

// Every mention of dir in the texts of s marked as such: runs in two
// directories of one length compare equal.
void mark(seen &s, const std::string &dir) {
  const auto in = [&](std::string &t) {
    for (std::size_t at; (at = t.find(dir)) != std::string::npos;) t.replace(at, dir.size(), "<DIR>");
  };
  in(s.out);
  in(s.err);
  for (auto &[n, t] : s.files) in(t);
}

// The program itself in a fresh directory, standard input empty; with
// by_path, the files named by their paths (marked in what it wrote).
seen as_process(const char *bin, const dcase &c, bool by_path = false) {
  const std::string dir = fresh_dir();
  lay_out(c, dir);
  std::vector<std::string> argv_s = {bin};
  for (const std::string &a : by_path ? absolute(c, dir) : c.args) argv_s.push_back(a);
  std::vector<char *> argv;
  for (std::string &a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = dir + "/.out", err = dir + "/.err";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(90);
    const int i = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0 || e < 0) _exit(91);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    execv(argv[0], argv.data());
    _exit(92);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  seen r;
  r.aborted = WIFSIGNALED(ws) && WTERMSIG(ws) == SIGABRT;
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  r.files = written(c, dir);
  if (by_path) mark(r, dir);
  fs::remove_all(dir);
  return r;
}

// "3,5-7" as the options take an omission list: 3, 5, -7.
std::vector<std::int64_t> omission(const std::string &s) {
  std::vector<std::int64_t> v;
  for (std::size_t at = 0; at <= s.size();) {
    std::size_t e = s.find(',', at);
    if (e == std::string::npos) e = s.size();
    const std::string item = s.substr(at, e - at);
    const std::size_t dash = item.find('-', 1);
    v.push_back(std::stoll(item.substr(0, dash)));
    if (dash != std::string::npos) v.push_back(-std::stoll(item.substr(dash + 1)));
    at = e + 1;
  }
  return v;
}

template <class T, class F> std::vector<T> list(const std::string &s, F conv) {
  std::vector<T> v;
  for (std::size_t at = 0; at <= s.size();) {
    std::size_t e = s.find(',', at);
    if (e == std::string::npos) e = s.size();
    v.push_back(conv(s.substr(at, e - at)));
    at = e + 1;
  }
  return v;
}

// The options that the case's command line stands for; files named as given
// (the caller puts them where they go). names[0] the data, [1] the listing,
// [2] the ordering file, [3] the export folder.
dt::options options_of(const std::vector<std::string> &args, std::vector<std::string> &names) {
  dt::options o;
  names.assign(4, "");
  const auto ints = [](const std::string &s) { return list<int>(s, [](const std::string &x) { return std::stoi(x); }); };
  std::vector<std::string> pos;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    const auto next = [&] { return args[++i]; };
    if (a == "-q") o.quiet = true;
    else if (a == "--diagrams") o.diagrams = true;
    else if (a == "--cut-levels") o.cut_levels = list<float>(next(), [](const std::string &x) { return std::strtof(x.c_str(), nullptr); });
    else if (a == "--min-group") o.min_group = std::stoi(next());
    else if (a == "--max-indicators") o.max_indicators = std::stoi(next());
    else if (a == "--max-table") o.max_table = std::stoi(next());
    else if (a == "--max-level") o.max_level = std::stoi(next());
    else if (a == "--level-weights") o.level_weights = ints(next());
    else if (a == "--indicator-potentials") o.indicator_potentials = ints(next());
    else if (a == "--omit-species") o.omit_species = omission(next());
    else if (a == "--omit-samples") o.omit_samples = omission(next());
    else if (a == "--no-indicators") o.no_indicators = omission(next());
    else if (a == "--ordering") names[2] = next();
    else if (a == "--export") names[3] = next();
    else pos.push_back(a);
  }
  names[0] = pos.at(0);
  names[1] = pos.at(1);
  o.console = dt::sink::text();
  return o;
}

// What the program writes for an outcome: the console and standard error as
// its main does.
seen as_process_would(const dt::outcome &r) {
  seen s;
  s.aborted = r.fatal;
  s.status = r.fatal ? -1 : r.status;
  s.out = r.console;
  s.err = r.errors + (r.refusal.empty() ? "" : r.refusal + "\n") + r.report;
  return s;
}

// The case through the interface with its files in memory: the data as
// text, the listing and the ordering file into the outcome, under the names
// the command line gives them (an export still goes to a folder, and a
// data file that the case does not hold is looked for as named).
seen in_memory(const dcase &c) {
  std::vector<std::string> names;
  dt::options o = options_of(c.args, names);
  const auto data = std::find_if(c.files.begin(), c.files.end(), [&](const auto &f) { return f.first == names[0]; });
  if (data != c.files.end()) {
    o.data_is_text = true;
    o.data_text = data->second;
    o.data_name = names[0];
  } else {
    o.data_path = names[0];
  }
  o.listing = dt::sink::text();
  o.listing_name = names[1];
  if (!names[2].empty()) {
    o.ordering = dt::sink::text();
    o.ordering_name = names[2];
  }
  std::string dir;
  if (!names[3].empty()) {
    dir = fresh_dir();
    o.export_dir = dir + "/" + names[3];
  }
  const dt::outcome r = dt::run(o);
  seen s = as_process_would(r);
  // A refused run makes no file; the ordering file is made only when its
  // question is reached.
  if (r.refusal.empty()) s.files[names[1]] = r.listing;
  if (!names[2].empty() && !r.ordering.empty()) s.files[names[2]] = r.ordering;
  if (!dir.empty()) {
    for (const auto &[n, t] : written(c, dir)) s.files[n] = t;
    mark(s, dir);
    fs::remove_all(dir);
  }
  return s;
}

// The case through the interface on files: read and written in a directory
// of its own, named by their paths there, as the process with by_path.
seen on_files(const dcase &c) {
  const std::string dir = fresh_dir();
  lay_out(c, dir);
  std::vector<std::string> names;
  dt::options o = options_of(absolute(c, dir), names);
  o.data_path = names[0];
  o.listing = dt::sink::file(names[1]);
  if (!names[2].empty()) o.ordering = dt::sink::file(names[2]);
  o.export_dir = names[3];
  const dt::outcome r = dt::run(o);
  seen s = as_process_would(r);
  EXPECT_EQ(r.listing, "");
  EXPECT_EQ(r.ordering, "");
  s.files = written(c, dir);
  mark(s, dir);
  fs::remove_all(dir);
  return s;
}

void expect_same(const seen &got, const seen &want) {
  EXPECT_EQ(got.aborted, want.aborted);
  EXPECT_EQ(got.status, want.status);
  EXPECT_TRUE(got.out == want.out) << "the console, " << got.out.size() << " bytes against " << want.out.size();
  EXPECT_EQ(got.err, want.err);
  std::vector<std::string> gn, wn;
  for (const auto &f : got.files) gn.push_back(f.first);
  for (const auto &f : want.files) wn.push_back(f.first);
  EXPECT_EQ(gn, wn);
  for (const auto &[n, t] : want.files)
    if (got.files.contains(n)) {
      EXPECT_TRUE(got.files.at(n) == t) << n << ": " << got.files.at(n).size() << " bytes against " << t.size();
    }
}

// The processes' outcomes, once for every test: the files named as given,
// and by their paths.
const std::vector<seen> &processes(bool by_path = false) {
  static const std::vector<seen> p[2] = {[] {
                                           std::vector<seen> v;
                                           for (const dcase &c : cases()) v.push_back(as_process(DICHOTAB_BIN, c));
                                           return v;
                                         }(),
                                         [] {
                                           std::vector<seen> v;
                                           for (const dcase &c : cases()) v.push_back(as_process(DICHOTAB_BIN, c, true));
                                           return v;
                                         }()};
  return p[by_path];
}

bool has(const std::string &s, const std::string &what) { return s.find(what) != std::string::npos; }

// What each process did, checked against the rules, so that the comparisons
// below compare with the intended behaviour.
TEST(library, the_processes_end_as_intended) {
  const std::vector<seen> &p = processes();
  ASSERT_EQ(p.size(), cases().size());
  for (int i : {0, 1, 2, 8}) {
    EXPECT_EQ(p[i].status, 0) << i;
    EXPECT_EQ(p[i].err, "") << i;
  }
  EXPECT_EQ(p[3].status, 0);
  EXPECT_EQ(p[3].out, "");
  // The parameters of their own are echoed in the listing.
  EXPECT_NE(p[1].files.at("dune.lis"), p[0].files.at("dune.lis"));
  EXPECT_TRUE(has(p[3].files.at("dune.lis"), "DIAGRAM") || p[3].files.at("dune.lis").size() > p[0].files.at("dune.lis").size());
  EXPECT_TRUE(p[2].files.contains("dune.ord"));
  EXPECT_TRUE(has(p[2].files.at("dune.lis"), " Name of file for ordering\n dune.ord            \n"));
  // A negative abundance in sample 2: the run stops there, with nothing on
  // standard error unless it is quiet, and no ordering file is reached.
  EXPECT_EQ(p[4].status, 1);
  EXPECT_TRUE(has(p[4].files.at("neg.lis"), "***ABORT*** NEGATIVE NUMBER FOUND IN SAMPLE   2"));
  EXPECT_EQ(p[4].err, "");
  EXPECT_EQ(p[5].status, 1);
  EXPECT_EQ(p[5].out, "");
  EXPECT_TRUE(has(p[5].err, "***ABORT*** NEGATIVE NUMBER FOUND IN SAMPLE   2"));
  EXPECT_FALSE(p[5].files.contains("neg.ord"));
  // "x2" in an F5.0 field: the report of the engine, the listing made.
  EXPECT_TRUE(p[6].aborted);
  EXPECT_NE(p[6].err, "");
  EXPECT_TRUE(p[6].files.contains("bad.lis"));
  EXPECT_EQ(p[7].status, 2);
  EXPECT_EQ(p[7].err, "dichotab: missing.dat: No such file or directory\n");
  EXPECT_TRUE(p[7].files.empty());
  EXPECT_GT(p[8].files.size(), 2u);
  // 9000 samples of 35 couplets (70 words and the -1 each): the array of
  // 619998 words is full within sample 619998 / 71 + 1 = 8733.
  EXPECT_EQ(p[9].status, 1);
  EXPECT_TRUE(has(p[9].files.at("full.lis"), "***ABORT*** NO MORE SPACE FOR DATA MATRIX, STOPPED AT SAMPLE8733"));
  // 1000 samples of 64 species at 25: five pseudospecies each, 1000 x (320 +
  // 1) = 321000 words, more than half of 619998.
  EXPECT_EQ(p[10].status, 1);
  EXPECT_TRUE(has(p[10].files.at("half.lis"), "LENGTH OF DATA ARRAY AFTER DEFINING PSEUDOSPECIES 321000"));
  EXPECT_TRUE(has(p[10].files.at("half.lis"), "*** BEWARE ***  THIS EXCEEDS ONE-HALF LENGTH OF DATA ARRAY (=619998)"));
  EXPECT_EQ(p[11].status, 0);
  EXPECT_TRUE(has(p[11].files.at("big.lis"), "DIVISION    1  (N=9999)"));
  EXPECT_EQ(p[12].status, 1);
  EXPECT_TRUE(has(p[12].files.at("big.lis"), "***ABORT*** LARGEST SAMPLE NUMBER IS****BUT SHOULD NOT EXCEED9999"));
}

// triplout's run of the example, through its interface and as a process.
void expect_triplout_as_process() {
  const dcase c{"triplout", {{"d.dat", slurp(TEST_SOURCE_DIR "/examples/dune.dat")}}, {"d.dat", "out.db"}};
  static const seen want = as_process(TRIPLOUT_BIN, c);
  tri::options o;
  o.input = "d.dat";
  o.input_text = c.files[0].second;
  o.output_to_memory = true;
  o.console = tri::console_to::memory;
  const tri::result r = tri::run(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.console == want.out);
  ASSERT_TRUE(want.files.contains("out.db"));
  EXPECT_TRUE(r.database == want.files.at("out.db"));
}

// condense's run of a small spreadsheet with decimal commas, through its
// interface and as a process.
void expect_condense_as_process() {
  const std::string csv = "Plot;Agrostis stolonifera;Poa annua;Ranunculus\nQ1;1,5;2;\nQ2;;0,25;3\nQ3;4;;1\n";
  const dcase c{"condense", {{"veg.csv", csv}}, {"--decimal-comma", "veg.csv", "veg.dat"}};
  static const seen want = as_process(CONDENSE_BIN, c);
  condense::options o;
  o.decimal_comma = true;
  o.input = "veg.csv";
  o.text = csv;
  o.output = "veg.dat";
  o.files = condense::to::memory;
  o.messages = condense::console::memory;
  const condense::result r = condense::run(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(want.status, 0);
  EXPECT_TRUE(r.out == want.out);
  EXPECT_TRUE(r.err == want.err);
  ASSERT_TRUE(want.files.contains("veg.dat") && want.files.contains("veg.dat.names.csv"));
  EXPECT_TRUE(r.data == want.files.at("veg.dat"));
  EXPECT_TRUE(r.key == want.files.at("veg.dat.names.csv"));
}

// The table run one case after the other in one process, forwards,
// backwards and in a shuffled order, each case with its files in memory and
// on files, a triplout and a condense run after each.
TEST(library, many_runs_in_one_process_as_separate_processes) {
  const std::vector<dcase> &cs = cases();
  const std::vector<seen> &p = processes(), &pp = processes(true);
  std::vector<std::size_t> forwards(cs.size());
  for (std::size_t i = 0; i < cs.size(); ++i) forwards[i] = i;
  std::vector<std::size_t> backwards(forwards.rbegin(), forwards.rend()), shuffled;
  for (std::size_t i = 0; i < cs.size(); ++i) shuffled.push_back((i * 5 + 3) % cs.size());
  ASSERT_EQ(cs.size() % 5 != 0, true);   // 5 and the size coprime: every case once
  for (const auto &order : {forwards, backwards, shuffled}) {
    for (std::size_t i : order) {
      SCOPED_TRACE(cs[i].what);
      expect_same(in_memory(cs[i]), p[i]);
      expect_same(on_files(cs[i]), pp[i]);
      expect_triplout_as_process();
      expect_condense_as_process();
    }
  }
}

// Refused options: one line naming the option and its limits, nothing run.
TEST(library, options_outside_their_limits_are_refused) {
  struct bad {
    void (*set)(dt::options &);
    const char *line;
  };
  const bad bads[] = {
      {[](dt::options &o) { o.min_group = 1; }, "dichotab: min_group: 1 is outside 2 to 10000"},
      {[](dt::options &o) { o.max_level = 16; }, "dichotab: max_level: 16 is outside 0 to 15"},
      {[](dt::options &o) { o.max_table = -1; }, "dichotab: max_table: -1 is outside 0 to 1000"},
      {[](dt::options &o) { o.level_weights = std::vector<int>{1, 2}; },
       "dichotab: level_weights: 2 values given, 5 needed (one per cut level)"},
      {[](dt::options &o) { o.cut_levels = std::vector<float>{3, 2}; },
       "dichotab: cut_levels: a level is below the level before it (levels may not decrease)"},
      {[](dt::options &o) { o.omit_samples = std::vector<std::int64_t>{4, -1}; },
       "dichotab: omit_samples: -1 would end the list (-1 is added at its end)"},
  };
  for (const bad &b : bads) {
    SCOPED_TRACE(b.line);
    const std::string dir = fresh_dir();
    dt::options o;
    o.data_is_text = true;
    o.data_text = slurp(TEST_SOURCE_DIR "/examples/dune.dat");
    o.listing = dt::sink::file(dir + "/l");
    o.console = dt::sink::text();
    b.set(o);
    const dt::outcome r = dt::run(o);
    EXPECT_EQ(r.status, dt::st_refused);
    EXPECT_EQ(r.refusal, b.line);
    EXPECT_EQ(r.console, "");
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
  }
}

// Eight different cases on eight threads at once, as the serial runs.
TEST(library, eight_runs_on_threads_at_once) {
  const std::vector<dcase> &cs = cases();
  const std::vector<seen> &p = processes();
  std::vector<std::size_t> pick;
  for (std::size_t i = 0; i < cs.size() && pick.size() < 8; ++i)
    if (cs[i].light) pick.push_back(i);
  ASSERT_EQ(pick.size(), 8u);
  const std::vector<seen> &pp = processes(true);
  std::vector<seen> serial, serial_files;
  for (std::size_t i : pick) serial.push_back(in_memory(cs[i]));
  for (std::size_t i : pick) serial_files.push_back(on_files(cs[i]));
  // In memory, on files, and half of each.
  for (int round = 0; round < 3; ++round) {
    std::vector<seen> got(8);
    std::vector<std::thread> ts;
    const auto files = [&](std::size_t k) { return round == 1 || (round == 2 && k % 2 == 1); };
    for (std::size_t k = 0; k < 8; ++k)
      ts.emplace_back([&, k] { got[k] = files(k) ? on_files(cs[pick[k]]) : in_memory(cs[pick[k]]); });
    for (std::thread &t : ts) t.join();
    for (std::size_t k = 0; k < 8; ++k) {
      SCOPED_TRACE(std::string(cs[pick[k]].what) + (files(k) ? " (on files)" : " (in memory)"));
      expect_same(got[k], files(k) ? serial_files[k] : serial[k]);
      expect_same(got[k], files(k) ? pp[pick[k]] : p[pick[k]]);
    }
  }
}

#ifndef DT_TEST_ASAN
long resident_kb() {
  std::FILE *f = std::fopen("/proc/self/statm", "r");
  long size = 0, res = 0;
  if (!f || std::fscanf(f, "%ld %ld", &size, &res) != 2) std::abort();
  std::fclose(f);
  return res * (sysconf(_SC_PAGESIZE) / 1024);
}
#endif

// A thousand runs of the light cases in turn (a triplout and a condense run
// after every tenth): resident memory after the
// thousandth as after the hundredth. The sanitizers' quarantine and shadow
// memory would distort it, so it runs in the plain build only.
TEST(library, a_thousand_runs_keep_resident_memory) {
#ifdef DT_TEST_ASAN
  GTEST_SKIP() << "resident memory is not measured under the sanitizers";
#else
  const std::vector<dcase> &cs = cases();
  std::vector<std::size_t> light;
  for (std::size_t i = 0; i < cs.size(); ++i)
    if (cs[i].light && cs[i].what != std::string("export")) light.push_back(i);
  const std::vector<seen> &p = processes(), &pp = processes(true);
  long at100 = 0;
  for (int n = 1; n <= 1000; ++n) {
    const std::size_t i = light[n % light.size()];
    const seen s = n % 2 ? in_memory(cs[i]) : on_files(cs[i]);
    const seen &want = n % 2 ? p[i] : pp[i];
    if (s.status != want.status || s.out != want.out || s.files != want.files) FAIL() << cs[i].what << " differs at run " << n;
    if (n % 10 == 0) {
      expect_triplout_as_process();
      expect_condense_as_process();
    }
    if (n == 100) at100 = resident_kb();
  }
  const long at1000 = resident_kb();
  std::printf("resident memory: %ld kB after 100 runs, %ld kB after 1000\n", at100, at1000);
  EXPECT_LE(at1000, at100 + std::max(1024L, at100 / 50)) << at100 << " kB after 100 runs, " << at1000 << " kB after 1000";
#endif
}

// A cancelled run returns at once with the interrupted status, its listing
// the beginning of the whole run's; the hook is asked at every division and
// at least every 10000 data records, and a hook that never cancels changes
// nothing.
TEST(library, the_cancel_hook) {
  // The data records of each, the end record included: the example's 28,
  // one a sample at the limits.
  const std::pair<const char *, std::size_t> runs[] = {{"example, defaults", 28}, {"at the limits: 9999 samples", 10000}};
  for (const auto &run : runs) {
    const std::string what = run.first;
    const std::size_t records = run.second;
    SCOPED_TRACE(what);
    const dcase &c = *std::find_if(cases().begin(), cases().end(), [&](const dcase &d) { return d.what == what; });
    std::vector<std::string> names;
    dt::options o = options_of(c.args, names);
    o.data_is_text = true;
    o.data_text = c.files[0].second;
    o.data_name = names[0];
    o.listing_name = names[1];
    const dt::outcome whole = dt::run(o);
    ASSERT_EQ(whole.status, 0);
    int asked = 0;
    o.cancel = [&] { return ++asked < 0; };
    const dt::outcome never = dt::run(o);
    EXPECT_EQ(never.status, 0);
    EXPECT_TRUE(never.listing == whole.listing);
    EXPECT_TRUE(never.console == whole.console);
    // A look at every division of both passes (the headers "DIVISION n"),
    // and one for every 10000 records.
    std::size_t divisions = 0;
    for (std::size_t at = 0; (at = whole.listing.find("\n DIVISION ", at)) != std::string::npos; ++at)
      if (whole.listing.compare(at + 11, 5, "FAILS") != 0) ++divisions;
    EXPECT_GT(divisions, 10u);
    EXPECT_GE(std::size_t(asked), divisions + records / 10000);
    std::vector<int> at_looks;
    for (int at = 1; at <= asked; ++at)
      if (asked < 40 || at % (asked / 20) == 1 || at == asked) at_looks.push_back(at);
    for (int at : at_looks) {
      SCOPED_TRACE(at);
      int n = 0;
      o.cancel = [&] { return ++n == at; };
      const dt::outcome r = dt::run(o);
      EXPECT_EQ(r.status, dt::st_interrupted);
      EXPECT_FALSE(r.fatal);
      EXPECT_EQ(n, at);
      EXPECT_EQ(whole.listing.rfind(r.listing, 0), 0u);
      EXPECT_EQ(whole.console.rfind(r.console, 0), 0u);
      EXPECT_LT(r.listing.size(), whole.listing.size());
    }
  }
}

}  // namespace
