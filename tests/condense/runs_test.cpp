// Runs of condense through its interface, many in one process: each case
// (the end-to-end cases of condense and a few larger tables) gives the same
// bytes as the program run on it in a process of its own, one run after the
// other in two orders, and on several threads at once; and a cancelled run.
#include "condense/condense.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/files.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using test_files::slurp;
using test_files::spit;

// A case: the command line (INPUT and OUTPUT last, names in the case's
// folder) and the files the folder holds before the run.
struct run_case {
  std::string name;
  std::vector<std::string> args;
  std::map<std::string, std::string> files;
};

// What a run gives: status, standard output and error, every file it made.
struct outputs {
  int status = -1;
  std::string out, err;
  std::map<std::string, std::string> files;
  friend bool operator==(const outputs &, const outputs &) = default;
};

std::string scratch(const std::string &name) {
  const char *t = std::getenv("TEST_TMPDIR");
  const fs::path d = fs::path(t ? t : "/tmp/") / ("runs_" + name + "_" + std::to_string(getpid()));
  return d.string();
}

// The case's folder as it is before a run.
void reset(const std::string &dir, const run_case &c) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto &[n, text] : c.files) spit(dir + "/" + n, text);
}

// The files of dir that the case did not hold.
std::map<std::string, std::string> made(const std::string &dir, const run_case &c) {
  std::map<std::string, std::string> m;
  for (const auto &e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (!c.files.contains(n)) m[n] = slurp(e.path().string());
  }
  return m;
}

// INPUT and OUTPUT of a case, as paths in dir.
std::vector<std::string> argv_in(const std::string &dir, const run_case &c) {
  std::vector<std::string> a = c.args;
  a[a.size() - 2] = dir + "/" + a[a.size() - 2];
  a[a.size() - 1] = dir + "/" + a[a.size() - 1];
  return a;
}

// The program on the case, in a process of its own.
outputs program(const std::string &dir, const run_case &c) {
  reset(dir, c);
  std::vector<std::string> a = argv_in(dir, c);
  a.insert(a.begin(), CONDENSE_BIN);
  std::vector<char *> argv;
  for (std::string &s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string o = dir + ".out", e = dir + ".err";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, o.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, e.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  outputs r;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) return r;
  posix_spawn_file_actions_destroy(&fa);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = slurp(o);
  r.err = slurp(e);
  r.files = made(dir, c);
  fs::remove(o);
  fs::remove(e);
  return r;
}

// The command line's options as the interface's, for the options the cases
// give.
condense::options parse(const std::vector<std::string> &a) {
  condense::options o;
  for (std::size_t i = 0; i + 2 < a.size(); ++i) {
    const std::string &s = a[i];
    if (s == "--layout") {
      const std::string &v = a[++i];
      o.lay = v == "long" ? condense::layout::long_ : v == "database" ? condense::layout::database
                                                                         : condense::layout::wide;
    } else if (s == "--transpose") o.transpose = true;
    else if (s == "--names-column") o.first = condense::names_col::names;
    else if (s == "--no-names-column") o.first = condense::names_col::none;
    else if (s == "--sort") o.sort = true;
    else if (s == "--decimal-comma") o.decimal_comma = true;
    else if (s == "--delimiter") o.delimiter = a[++i] == "tab" ? '\t' : a[i][0];
    else if (s == "--title") o.title = a[++i];
    else ADD_FAILURE() << "no such option in a case: " << s;
  }
  o.input = a[a.size() - 2];
  o.output = a[a.size() - 1];
  return o;
}

enum class mode { files, memory };

// The case through the interface: its files in dir (files), or its input
// given as text and its files asked for in memory (memory).
outputs library(const std::string &dir, const run_case &c, mode m) {
  reset(dir, c);
  condense::options o = parse(argv_in(dir, c));
  o.messages = condense::console::memory;
  std::string text;
  if (m == mode::memory) {
    text = c.files.at(c.args[c.args.size() - 2]);
    o.text = text;
    o.files = condense::to::memory;
  }
  const condense::result r = condense::run(o);
  outputs got;
  got.status = r.end == condense::ending::fatal ? 128 + 6 : r.status;
  got.out = r.out;
  got.err = r.err + r.report;
  got.files = made(dir, c);
  if (m == mode::memory) {
    EXPECT_TRUE(got.files.empty()) << c.name << ": a run in memory made a file";
    const std::string out = c.args.back();
    if (r.end == condense::ending::written) got.files = {{out, r.data}, {out + ".names.csv", r.key}};
  }
  return got;
}

// A wide table of many samples and species whose names need making unique,
// with values of every kind of decimal.
std::string big_wide() {
  std::string t = "\"\"";
  for (int j = 1; j <= 150; ++j) t += ",Species number" + std::to_string(j % 40) + " sp";
  t += '\n';
  for (int i = 1; i <= 400; ++i) {
    t += "\"Plot " + std::to_string(i % 97) + "\"";
    for (int j = 1; j <= 150; ++j) {
      t += ',';
      if ((i * 7 + j * 3) % 5 == 0) t += std::to_string((i * j) % 13) + "." + std::to_string(j % 10);
      else if ((i + j) % 11 == 0) t += "1e-05";
    }
    t += '\n';
  }
  return t;
}

// A long table of more lines than a run reads between two polls: 1500
// samples, each with one in 1500 of the lines.
std::string big_long(int lines = 30000) {
  std::string t = "sample\tspecies\tcover\r\n";
  for (int i = 1; i <= lines; ++i)
    t += "S" + std::to_string(i % 1500) + "\tsp" + std::to_string(i / 1500) + "\t" + std::to_string(i % 9) + "\r\n";
  return t;
}

// The end-to-end cases of condense that run on files, and the larger tables.
std::vector<run_case> cases() {
  std::vector<run_case> v;
  const fs::path root = fs::path(TEST_SOURCE_DIR) / "tests/e2e/cases";
  std::vector<fs::path> dirs;
  for (const auto &e : fs::directory_iterator(root))
    if (e.path().filename().string().starts_with("cond_")) dirs.push_back(e.path());
  std::sort(dirs.begin(), dirs.end());
  for (const fs::path &d : dirs) {
    run_case c{d.filename().string(), {}, {}};
    std::string args = slurp((d / "args").string());
    for (std::size_t at = 0; at < args.size();) {
      const std::size_t e = args.find('\n', at);
      c.args.push_back(args.substr(at, e - at));
      at = e == std::string::npos ? args.size() : e + 1;
    }
    // The cases of the command line alone (--version, a usage error) are
    // main's.
    if (c.args.size() < 2 || c.args[0] == "--version" || c.name == "cond_usage") continue;
    if (fs::is_directory(d / "in"))
      for (const auto &e : fs::directory_iterator(d / "in"))
        c.files[e.path().filename().string()] = slurp(e.path().string());
    v.push_back(c);
  }
  v.push_back({"big_wide", {"--title", "Many plots", "big.csv", "big.dat"}, {{"big.csv", big_wide()}}});
  v.push_back({"big_long", {"--layout", "long", "long.tsv", "long.dat"}, {{"long.tsv", big_long()}}});
  v.push_back({"big_long_sorted", {"--layout", "long", "--sort", "l.tsv", "l.dat"}, {{"l.tsv", big_long()}}});
  return v;
}

// The modes a case runs in: in memory when its input is there and no
// output exists.
std::vector<mode> modes(const run_case &c) {
  const std::string in = c.args[c.args.size() - 2], out = c.args.back();
  if (c.files.contains(in) && !c.files.contains(out) && !c.files.contains(out + ".names.csv"))
    return {mode::files, mode::memory};
  return {mode::files};
}

void expect_same(const outputs &got, const outputs &want, const std::string &what) {
  EXPECT_EQ(got.status, want.status) << what;
  EXPECT_EQ(got.out, want.out) << what;
  EXPECT_EQ(got.err, want.err) << what;
  EXPECT_EQ(got.files.size(), want.files.size()) << what;
  for (const auto &[n, text] : want.files) {
    const auto it = got.files.find(n);
    EXPECT_TRUE(it != got.files.end() && it->second == text) << what << ": file " << n << " differs";
  }
}

TEST(condense_runs, one_process_two_orders_as_separate_processes) {
  const std::vector<run_case> cs = cases();
  ASSERT_GE(cs.size(), 12u);
  std::vector<outputs> want;
  for (const run_case &c : cs) want.push_back(program(scratch(c.name), c));
  // The cases cover what they are there for: files written, refusals of
  // both statuses, warnings.
  int written = 0, refused = 0, not_done = 0, warned = 0;
  for (const outputs &w : want) {
    written += w.status == 0 && w.files.size() == 2;
    refused += w.status == 1;
    not_done += w.status == 2;
    warned += w.status == 0 && w.err.find("warning") != std::string::npos;
  }
  EXPECT_GE(written, 6);
  EXPECT_GE(refused, 4);
  EXPECT_GE(not_done, 2);
  EXPECT_GE(warned, 3);

  std::vector<std::pair<std::size_t, mode>> runs;
  for (std::size_t k = 0; k < cs.size(); ++k)
    for (mode m : modes(cs[k])) runs.push_back({k, m});
  for (int order = 0; order < 2; ++order) {
    if (order == 1) std::reverse(runs.begin(), runs.end());
    for (const auto &[k, m] : runs)
      expect_same(library(scratch(cs[k].name), cs[k], m), want[k],
                  cs[k].name + (m == mode::memory ? " in memory" : " on files") + (order ? ", reversed" : ""));
  }
  for (const run_case &c : cs) fs::remove_all(scratch(c.name));
}

TEST(condense_runs, threads_at_once_as_separate_processes) {
  const std::vector<run_case> cs = cases();
  std::vector<outputs> want;
  for (const run_case &c : cs) want.push_back(program(scratch(c.name), c));
  // Each thread runs its own case, on files in the case's folder or in
  // memory, several times; the cases are taken in turn until each has run.
  constexpr int threads = 8, rounds = 3;
  std::atomic<std::size_t> next{0};
  std::vector<std::vector<std::string>> differs(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (std::size_t k; (k = next.fetch_add(1)) < cs.size();) {
        const std::vector<mode> ms = modes(cs[k]);
        for (int i = 0; i < rounds; ++i) {
          const mode m = ms[static_cast<std::size_t>(i) % ms.size()];
          if (!(library(scratch(cs[k].name), cs[k], m) == want[k]))
            differs[static_cast<std::size_t>(t)].push_back(cs[k].name + (m == mode::memory ? " in memory" : " on files"));
        }
      }
    });
  for (std::thread &th : pool) th.join();
  for (const auto &d : differs)
    for (const std::string &s : d) ADD_FAILURE() << s << " differs from its process on a thread";
  for (const run_case &c : cs) fs::remove_all(scratch(c.name));
}

// A cancelled run ends at once, interrupted, and removes nothing; the run
// asks at least once every 10000 lines read and records written.
TEST(condense_runs, cancelled) {
  // 60000 lines: 1500 samples of 40 species, 6000 data records.
  const std::string table = big_long(60000);
  const std::string dir = scratch("cancel");
  const run_case c{"cancel", {"--layout", "long", "long.tsv", "long.dat"}, {{"long.tsv", table}}};
  condense::options o = parse(argv_in(dir, c));
  o.messages = condense::console::memory;
  int asked = 0;
  o.cancel = [&] { return ++asked < 0; };
  reset(dir, c);
  const condense::result full = condense::run(o);
  ASSERT_EQ(full.end, condense::ending::written);
  const std::size_t lines = 60001, records = 2 + 6000 + 1 + 4 + 150 + 1 + 1500 + 40;
  EXPECT_GE(static_cast<std::size_t>(asked), lines / 10000 + records / 10000);
  const outputs done = library(dir, c, mode::files);

  const int total = asked;
  for (int at : {1, 2, total / 2, total}) {
    SCOPED_TRACE(at);
    reset(dir, c);
    asked = 0;
    o.cancel = [&] { return ++asked >= at; };
    const condense::result r = condense::run(o);
    EXPECT_EQ(r.end, condense::ending::interrupted);
    EXPECT_EQ(r.status, 130);
    EXPECT_EQ(asked, at);   // at once: asked no more
    // What was written stays, each file no longer than the finished one.
    for (const auto &[n, text] : made(dir, c)) {
      ASSERT_TRUE(done.files.contains(n)) << n;
      EXPECT_EQ(text, done.files.at(n).substr(0, text.size())) << n;
    }
  }
  // Cancelled at the last poll, while the data records are written: both
  // files are there, the data file cut short.
  const auto last = made(dir, c);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_LT(last.at("long.dat").size(), done.files.at("long.dat").size());

  // The flag, set before the run: nothing read, nothing made.
  std::atomic<bool> stop{true};
  o.cancel = nullptr;
  o.cancel_flag = &stop;
  reset(dir, c);
  EXPECT_EQ(condense::run(o).end, condense::ending::interrupted);
  EXPECT_TRUE(made(dir, c).empty());
  fs::remove_all(dir);
}

// Resident pages of the process.
long resident() {
  long size = 0, pages = 0;
  if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &size, &pages) != 2) pages = 0;
    std::fclose(f);
  }
  return pages;
}

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_SANITIZER 1
#endif
#endif

// A thousand runs in one process, in memory and refused, hold no more
// memory than the first hundred (the sanitizers' quarantine would).
TEST(condense_runs, memory_does_not_grow) {
#ifdef UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizers keep freed memory";
#endif
  const std::string table = big_wide(), bad = "plot,a\nQ1,NA\n";
  condense::options o;
  o.output = "t.dat";
  o.files = condense::to::memory;
  o.messages = condense::console::memory;
  long after100 = 0;
  for (int i = 1; i <= 1000; ++i) {
    o.text = i % 2 ? std::string_view(table) : std::string_view(bad);
    const condense::result r = condense::run(o);
    ASSERT_EQ(r.status, i % 2 ? 0 : 1);
    if (i == 100) after100 = resident();
  }
  const long pages = sysconf(_SC_PAGESIZE);
  EXPECT_LT((resident() - after100) * pages, 2L << 20) << "resident memory grew";
}

// Options that conflict are refused by the run as by the command line.
TEST(condense_runs, conflicting_options) {
  condense::options o;
  o.lay = condense::layout::database;
  o.decimal_comma = true;
  o.text = "x";
  o.output = "t.dat";
  o.messages = condense::console::memory;
  const condense::result r = condense::run(o);
  EXPECT_EQ(r.end, condense::ending::not_done);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "condense: --decimal-comma: not for --layout database, whose numbers have points\n");
  o.decimal_comma = false;
  o.delimiter = ':';
  EXPECT_EQ(condense::conflict(o), "--delimiter: not for --layout database, whose columns are fixed");
  o.lay = condense::layout::wide;
  EXPECT_EQ(condense::conflict(o), "--delimiter: not , ; or tab");
  o.delimiter = ';';
  EXPECT_EQ(condense::conflict(o), "");
}

// The reading of values, the names and the title, on values in memory, as a
// run makes them: a run on a one-row table holds them in its files.
TEST(condense_runs, values_names_and_title_in_memory) {
  const std::vector<std::string> species = {"Poa annua", "Poa_annua", "Poa  annua L.", "Carex arenaria"};
  const std::vector<std::string_view> cells = {"0,5", "1e-04", "2,0004", "3"};
  std::string table = "\"\"";
  for (const std::string &s : species) table += ";" + s;
  table += "\nQ1";
  for (std::string_view v : cells) table += ";" + std::string(v);
  table += '\n';
  condense::options o;
  o.text = table;
  o.input = "dir/x.csv";
  o.output = "x.dat";
  o.decimal_comma = true;
  o.files = condense::to::memory;
  o.messages = condense::console::nowhere;
  const condense::result r = condense::run(o);
  ASSERT_EQ(r.end, condense::ending::written);
  EXPECT_TRUE(r.err.empty());

  std::vector<cond::abundance> a;
  const std::vector<cond::numerr> e = condense::read_values(cells, true, a);
  ASSERT_EQ(e, std::vector<cond::numerr>(4, cond::numerr::none));
  // 0,5 -> 500; 1e-04 -> 0.1 -> 0, present; 2,0004 -> 2000 (not exact); 3 -> 3000.
  EXPECT_EQ(a[0].code, 500);
  EXPECT_EQ(a[1].code, 0);
  EXPECT_FALSE(a[1].zero);
  EXPECT_EQ(a[2].code, 2000);
  EXPECT_EQ(a[3].code, 3000);
  cond::abundance one;
  EXPECT_EQ(condense::read_value("0.5", true, one), cond::numerr::not_number);

  std::vector<std::string> n8;
  const std::vector<std::string_view> orig(species.begin(), species.end());
  EXPECT_EQ(cond::names8(orig, true, n8), 2);
  // Four characters of each of the first two words; the repeats numbered
  // in place of their last characters.
  EXPECT_EQ(n8, (std::vector<std::string>{"Poaannu", "Poaannu2", "Poaannu3", "Carearen"}));
  EXPECT_NE(r.data.find("\nPoaannu Poaannu2Poaannu3Carearen\n"), std::string::npos);
  const std::string title = condense::default_title("dir/x.csv", 1, 4);
  EXPECT_EQ(title, "x.csv: 1 samples, 4 species");
  EXPECT_EQ(r.data.substr(0, r.data.find('\n')), title);
}

}  // namespace
