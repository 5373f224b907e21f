// Runs as values: a table of cases run through tri::run in one process, in
// two orders and on threads at once, each compared byte for byte with the
// program run as a process on the same files.
#include "triplout/triplout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/files.h"

namespace {

using test_files::slurp;
using test_files::spit;

// A fresh directory of this build's scratch folder.
std::string fresh_dir() {
  const char *t = std::getenv("TEST_TMPDIR");
  std::string tmpl = std::string(t ? t : "/tmp/") + "trirunXXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

// A condensed data file of ncoup couplets a record under (I6,n(I6,F3.0)):
// the records given as (sample, species list), the end record, then the
// name cards.
std::string data_file(int ncoup, const std::vector<std::pair<int, std::vector<int>>> &recs,
                      const std::vector<std::string> &cards) {
  std::string fmt = "(I6," + std::to_string(ncoup) + "(I6,F3.0))";
  std::string s = "Generated\n" + fmt + std::string(68 - fmt.size(), ' ');
  char b[16];
  std::snprintf(b, sizeof b, "%2d\n", ncoup);
  s += b;
  for (const auto &[sam, sps] : recs) {
    std::snprintf(b, sizeof b, "%6d", sam);
    s += b;
    for (int sp : sps) {
      std::snprintf(b, sizeof b, "%6d  1", sp);
      s += b;
    }
    s += "\n";
  }
  s += "     0\n";
  for (const std::string &c : cards) s += c + "\n";
  return s;
}

// Name cards of ten names each, prefix and a seven-digit number.
std::vector<std::string> name_cards(char prefix, int ncards) {
  std::vector<std::string> v;
  char b[16];
  for (int q = 0; q < ncards; ++q) {
    std::string c;
    for (int k = 1; k <= 10; ++k) {
      std::snprintf(b, sizeof b, "%c%07d", prefix, q * 10 + k);
      c += b;
    }
    v.push_back(c);
  }
  return v;
}

// The classic limits exactly: the highest sample and species numbers
// 200000, 64 couplets a record, 40000 name cards of which 20000 hold species
// names; one more card, or sample number, is a stop.
std::string at_limits(int extra_cards, int last_sample) {
  std::vector<int> first;
  for (int j = 1; j <= 63; ++j) first.push_back(j);
  first.push_back(200000);
  std::vector<std::string> cards = name_cards('S', 20000);
  for (const std::string &c : name_cards('P', 20000 + extra_cards)) cards.push_back(c);
  return data_file(64, {{1, first}, {last_sample, {5, 0, 7}}}, cards);
}

struct tcase {
  const char *what;
  std::string data;                 // the input file d.dat (none for a missing input)
  std::vector<std::string> args;    // after the program's name; "d.dat" the input
  bool exists = false;              // the output exists before the run
};

std::vector<tcase> cases() {
  const std::string dune = slurp(DUNE_DAT);
  return {
      {"example", dune, {"d.dat", "out.db"}},
      {"example, quiet, default output", dune, {"-q", "d.dat"}},
      {"stop: too many repeats of a sample name", data_file(1, {{1, {1}}, {11, {1}}}, {"Sp1"}), {"d.dat", "out.db"}},
      {"stop, quiet: negative species", data_file(2, {{1, {3, -4}}}, {"Sp1"}), {"-q", "d.dat", "out.db"}},
      {"fatal report: a record that does not fit", "T\n(I3,I4,F3.0)\n  1   1  1\n  x\n", {"d.dat", "out.db"}},
      {"fatal report: no end record", "T\n(I3,I4,F3.0)\n  1   1  1\n  2   1  1\n", {"d.dat", "out.db"}},
      {"refusal: the output exists", dune, {"d.dat", "out.db"}, true},
      {"refusal: no input", "", {"missing.dat", "out.db"}},
      {"at the limits", at_limits(0, 200000), {"d.dat", "out.db"}},
      {"one name card past the limit", at_limits(1, 200000), {"d.dat", "out.db"}},
      {"one sample past the limit", at_limits(0, 200001), {"-q", "d.dat", "out.db"}},
  };
}

// How a run ended and everything it wrote.
struct outcome {
  int status = 0;          // exit status; with aborted, the process ended by SIGABRT
  bool aborted = false;
  std::string out, err, database;
  bool database_made = false;
};

std::string output_name(const tcase &c) {
  std::vector<std::string> files;
  for (const std::string &a : c.args)
    if (a != "-q") files.push_back(a);
  return files.size() == 2 ? files[1] : "SAMPLES.DAT";
}

// Puts the case's files into dir.
void lay_out(const tcase &c, const std::string &dir) {
  if (!c.data.empty()) spit(dir + "/d.dat", c.data);
  if (c.exists) spit(dir + "/" + output_name(c), "already here\n");
}

// The program itself in a fresh directory, with keys on standard input.
// The database is output_name(c), or db when given.
outcome as_process(const tcase &c, const std::string &keys = "", const std::string &db_name = "") {
  const std::string dir = fresh_dir();
  lay_out(c, dir);
  spit(dir + "/.keys", keys);
  std::vector<std::string> argv_s = {TRIPLOUT_BIN};
  for (const std::string &a : c.args) argv_s.push_back(a);
  std::vector<char *> argv;
  for (std::string &a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string in = dir + "/.keys", out = dir + "/.out", err = dir + "/.err";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(90);
    const int i = open(in.c_str(), O_RDONLY);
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
  outcome r;
  r.aborted = WIFSIGNALED(ws) && WTERMSIG(ws) == SIGABRT;
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  const std::string db = dir + "/" + (db_name.empty() ? output_name(c) : db_name);
  r.database_made = !c.exists && std::filesystem::exists(db);
  if (r.database_made) r.database = slurp(db);
  std::filesystem::remove_all(dir);
  return r;
}

// The options of the case's command line.
tri::options options_of(const tcase &c) {
  tri::options o;
  for (const std::string &a : c.args) {
    if (a == "-q") {
      o.quiet = true;
    } else if (o.input.empty()) {
      o.input = a;
    } else {
      o.output = a;
    }
  }
  o.console = tri::console_to::memory;
  return o;
}

// What the program writes for a result: the console and standard error as
// its main does.
outcome as_process_would(const tri::result &r) {
  outcome o;
  o.aborted = r.fatal;
  o.status = r.fatal ? -1 : r.status;
  o.out = r.console;
  o.err = r.errors + (r.message.empty() ? "" : r.message + "\n") + r.report;
  return o;
}

// The case through the interface, with its files in memory: the input as
// text, the database into the result.
outcome in_memory(const tcase &c) {
  tri::options o = options_of(c);
  if (!c.data.empty()) o.input_text = c.data;
  o.output_to_memory = !c.exists;
  std::string here;
  if (c.exists) {   // an output that exists is a file, in a directory of its own
    here = fresh_dir();
    lay_out(c, here);
    o.output = here + "/" + output_name(c);
  }
  const tri::result r = tri::run(o);
  outcome m = as_process_would(r);
  if (c.exists) {
    const std::string name = output_name(c);
    // The refusal names the file as the command line did.
    const std::size_t at = m.err.find(here + "/");
    if (at != std::string::npos) m.err.erase(at, here.size() + 1);
    EXPECT_EQ(slurp(here + "/" + name), "already here\n");
    std::filesystem::remove_all(here);
  } else {
    m.database_made = r.status != 2;   // refused: nothing written
    m.database = r.database;
  }
  return m;
}

// The case through the interface on files: the input read and the database
// written in a directory of its own, named by absolute paths.
outcome on_files(const tcase &c) {
  const std::string dir = fresh_dir();
  lay_out(c, dir);
  tri::options o = options_of(c);
  o.input = dir + "/" + o.input;
  o.output = dir + "/" + output_name(c);
  const tri::result r = tri::run(o);
  outcome m = as_process_would(r);
  for (std::size_t at; (at = m.err.find(dir + "/")) != std::string::npos;) m.err.erase(at, dir.size() + 1);
  EXPECT_TRUE(r.database.empty());
  m.database_made = !c.exists && std::filesystem::exists(o.output);
  if (m.database_made) m.database = slurp(o.output);
  std::filesystem::remove_all(dir);
  return m;
}

void expect_same(const outcome &got, const outcome &want) {
  EXPECT_EQ(got.aborted, want.aborted);
  EXPECT_EQ(got.status, want.status);
  EXPECT_TRUE(got.out == want.out) << got.out.substr(0, 2000) << "\n---- wanted\n" << want.out.substr(0, 2000);
  EXPECT_EQ(got.err, want.err);
  EXPECT_EQ(got.database_made, want.database_made);
  EXPECT_TRUE(got.database == want.database) << got.database.size() << " against " << want.database.size();
}

// The processes' outcomes, once for every test.
const std::vector<outcome> &processes() {
  static const std::vector<outcome> p = [] {
    std::vector<outcome> v;
    for (const tcase &c : cases()) v.push_back(as_process(c));
    return v;
  }();
  return p;
}

// What each process did, checked by hand against the rules, so that the
// comparisons below compare with the intended behaviour.
TEST(run, the_processes_end_as_intended) {
  const std::vector<tcase> cs = cases();
  const std::vector<outcome> &p = processes();
  ASSERT_EQ(p.size(), cs.size());
  // Example: ten species a sample at most; finished, status 0.
  EXPECT_EQ(p[0].status, 0);
  EXPECT_TRUE(p[0].database_made);
  EXPECT_NE(p[0].out.find("*** Program finished  ***"), std::string::npos);
  EXPECT_EQ(p[1].out, "");
  EXPECT_EQ(p[1].database, p[0].database);
  // Eleven samples without names: one name "No_Name_" eleven times.
  EXPECT_EQ(p[2].status, 1);
  EXPECT_NE(p[2].out.find("*** Too many repeats of sample name No_Name_ ***"), std::string::npos);
  EXPECT_EQ(p[2].database, "");
  EXPECT_EQ(p[3].status, 1);
  EXPECT_EQ(p[3].out, "");
  EXPECT_NE(p[3].err.find("*** ERROR ***  Negative species number      -4 in sample       1"), std::string::npos);
  EXPECT_TRUE(p[4].aborted);
  EXPECT_TRUE(p[5].aborted);
  EXPECT_NE(p[5].err.find("end of file"), std::string::npos);
  EXPECT_EQ(p[6].status, 2);
  EXPECT_EQ(p[6].err, "triplout: out.db: File exists\n");
  EXPECT_EQ(p[6].out, "");
  EXPECT_EQ(p[7].status, 2);
  EXPECT_EQ(p[7].err, "triplout: missing.dat: No such file or directory\n");
  EXPECT_FALSE(p[7].database_made);
  // At the limits: 64 lines for sample 1, two for sample 200000, the empty
  // line (a skip alone writes nothing); the last species and sample names are those of the last cards.
  EXPECT_EQ(p[8].status, 0);
  EXPECT_NE(p[8].out.find("Highest species number in data matrix is200000"), std::string::npos);
  EXPECT_NE(p[8].out.find("Length of data array       66"), std::string::npos);
  EXPECT_NE(p[8].database.find("P0000001 S020_0000     1.0\n"), std::string::npos);
  EXPECT_NE(p[8].database.find("P0200000 S000_0007     1.0\n\n"), std::string::npos);
  EXPECT_EQ(p[9].status, 1);
  EXPECT_NE(p[9].out.find("*** ERROR ***  More name cards than 40000"), std::string::npos);
  EXPECT_EQ(p[10].status, 1);
  EXPECT_NE(p[10].err.find("*** ERROR ***  Sample number200001exceeds200000"), std::string::npos);
}

// The table run one case after the other in one process, forwards and
// backwards, each case once with its files in memory and once on files.
TEST(run, many_runs_in_one_process_as_separate_processes) {
  const std::vector<tcase> cs = cases();
  const std::vector<outcome> &p = processes();
  for (bool backwards : {false, true}) {
    for (std::size_t k = 0; k < cs.size(); ++k) {
      const std::size_t i = backwards ? cs.size() - 1 - k : k;
      SCOPED_TRACE(std::string(cs[i].what) + (backwards ? " (backwards)" : ""));
      expect_same(in_memory(cs[i]), p[i]);
      expect_same(on_files(cs[i]), p[i]);
    }
  }
}

// Every case, in memory and on files, on threads of its own at once.
TEST(run, runs_on_threads_at_once) {
  const std::vector<tcase> cs = cases();
  const std::vector<outcome> &p = processes();
  std::vector<outcome> mem(cs.size()), files(cs.size());
  std::vector<std::thread> ts;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    ts.emplace_back([&, i] { mem[i] = in_memory(cs[i]); });
    ts.emplace_back([&, i] { files[i] = on_files(cs[i]); });
  }
  for (std::thread &t : ts) t.join();
  for (std::size_t i = 0; i < cs.size(); ++i) {
    SCOPED_TRACE(cs[i].what);
    expect_same(mem[i], p[i]);
    expect_same(files[i], p[i]);
  }
}

// The dialogue run, as the program without arguments: the names typed (a
// missing input asked again), the default output, the waits.
TEST(run, a_dialogue_run_as_the_program_without_arguments) {
  const tcase c{"dialogue", slurp(DUNE_DAT), {}};
  for (const std::string keys : {"nofile\nd.dat\n\n\n\n", "d.dat\nout.db\n\n\n\n", "d.dat\n"}) {
    SCOPED_TRACE(keys);
    const std::string name = keys.find("out.db") != std::string::npos ? "out.db" : "SAMPLES.DAT";
    const outcome want = as_process(c, keys, name);
    // The input asked again; the keyboard ending at the output's name: the
    // report of the end of file.
    EXPECT_EQ(want.out.find("*** ERROR ***  file does not exist") != std::string::npos, keys[0] == 'n');
    EXPECT_EQ(want.aborted, keys == "d.dat\n");
    if (!want.aborted) {   // as many lines as the console counts, then the empty one
      const std::size_t at = want.out.find("Length of data array ");
      ASSERT_NE(at, std::string::npos);
      const long lines = std::count(want.database.begin(), want.database.end(), '\n');
      EXPECT_EQ(std::stol(want.out.substr(at + 21, 8)) + 1, lines);
      EXPECT_TRUE(want.database.ends_with("\n\n"));
    }
    const std::string dir = fresh_dir(), home = std::filesystem::current_path();
    lay_out(c, dir);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    tri::options o;
    o.dialogue = true;
    o.keyboard = keys;
    o.console = tri::console_to::memory;
    const tri::result r = tri::run(o);
    ASSERT_EQ(chdir(home.c_str()), 0);
    outcome got = as_process_would(r);
    const std::string db = dir + "/" + name;
    got.database_made = std::filesystem::exists(db);
    got.database = slurp(db);
    std::filesystem::remove_all(dir);
    expect_same(got, want);
  }
}

// The large field: every case within the classic limits runs as it does
// without it, byte for byte; the two cases past a limit convert to their end.
TEST(run, large_runs_past_the_limits_and_as_ever_within_them) {
  const std::vector<tcase> cs = cases();
  const std::vector<outcome> &p = processes();
  std::vector<outcome> large;
  for (const tcase &c : cs) {
    const tcase &l = c;
    tri::options o = options_of(l);
    o.large = true;
    if (!l.data.empty()) o.input_text = l.data;
    o.output_to_memory = !l.exists;
    std::string here;
    if (l.exists) {
      here = fresh_dir();
      lay_out(l, here);
      o.output = here + "/" + output_name(l);
    }
    const tri::result r = tri::run(o);
    outcome m = as_process_would(r);
    m.database = r.database;
    if (!here.empty()) std::filesystem::remove_all(here);
    large.push_back(m);
  }
  for (std::size_t i = 0; i < cs.size(); ++i) {
    const std::string what = cs[i].what;
    SCOPED_TRACE(what);
    if (what == "one name card past the limit" || what == "one sample past the limit") continue;
    EXPECT_EQ(large[i].status, p[i].status);
    EXPECT_EQ(large[i].aborted, p[i].aborted);
    EXPECT_TRUE(large[i].out == p[i].out);
    if (!cs[i].exists) {   // else it names a directory of its own
      EXPECT_TRUE(large[i].err == p[i].err);
    }
    if (p[i].database_made) {
      EXPECT_TRUE(large[i].database == p[i].database);
    }
  }
  // 40001 cards: the one more card goes to the species (it is the last one
  // holding names, and no card ends in a blank name), so the samples' names
  // begin with the second P card.
  EXPECT_EQ(large[9].status, 0);
  EXPECT_NE(large[9].out.find("Length of data array       66\n"), std::string::npos);
  EXPECT_TRUE(large[9].database.starts_with("P0000011 S000_0001     1.0\n"));
  EXPECT_TRUE(large[9].database.ends_with("P0200010 S000_0005     1.0\nP0200010 S000_0007     1.0\n\n"));
  // Sample 200001 has no name card: No_Name_, once.
  EXPECT_EQ(large[10].status, 0);
  EXPECT_EQ(large[10].out, "");
  EXPECT_TRUE(large[10].database.ends_with("No_Name_ S000_0005     1.0\nNo_Name_ S000_0007     1.0\n\n"));
  EXPECT_EQ(std::count(large[10].database.begin(), large[10].database.end(), '\n'), 66 + 1);

  // The dialogue takes it too, and answers as without it.
  tri::options d;
  d.dialogue = true;
  d.console = tri::console_to::memory;
  const std::string dir = fresh_dir(), home = std::filesystem::current_path();
  spit(dir + "/d.dat", slurp(DUNE_DAT));
  ASSERT_EQ(chdir(dir.c_str()), 0);
  d.keyboard = "d.dat\na.db\n\n\n\n";
  const tri::result classic = tri::run(d);
  d.keyboard = "d.dat\nb.db\n\n\n\n";
  d.large = true;
  const tri::result large_dialogue = tri::run(d);
  ASSERT_EQ(chdir(home.c_str()), 0);
  EXPECT_EQ(classic.status, 0);
  EXPECT_EQ(large_dialogue.status, 0);
  EXPECT_TRUE(large_dialogue.console == classic.console);
  EXPECT_TRUE(slurp(dir + "/a.db") == slurp(dir + "/b.db"));
  std::filesystem::remove_all(dir);
}

// A cancelled run ends at once with the interrupted status and keeps what it
// wrote; the hook is asked at least every 10000 data records, and a hook that
// never cancels changes nothing.
TEST(run, the_cancel_hook) {
  std::vector<std::pair<int, std::vector<int>>> recs;
  for (int i = 1; i <= 25000; ++i) recs.push_back({i, {1 + i % 7}});
  tri::options o;
  o.input = "d.dat";
  std::vector<std::string> cards = {"Sp1     Sp2     Sp3     Sp4     Sp5     Sp6     Sp7"};
  for (const std::string &c : name_cards('P', 2500)) cards.push_back(c);
  o.input_text = data_file(1, recs, cards);
  o.output_to_memory = true;
  o.console = tri::console_to::memory;
  const tri::result plain = tri::run(o);
  ASSERT_EQ(plain.status, 0);

  int asked = 0;
  o.cancel = [&] { return ++asked > 1000000; };
  const tri::result never = tri::run(o);
  EXPECT_EQ(never.status, 0);
  EXPECT_FALSE(never.cancelled);
  EXPECT_TRUE(never.console == plain.console);
  EXPECT_TRUE(never.database == plain.database);
  EXPECT_GE(asked, 2 * 25000 / 10000);

  // Cancelled at each look in turn: the run ends there, having written part
  // of what the whole run writes.
  for (int at = 1; at <= asked; ++at) {
    SCOPED_TRACE(at);
    int n = 0;
    o.cancel = [&] { return ++n == at; };
    const tri::result r = tri::run(o);
    EXPECT_EQ(r.status, tri::interrupted);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.fatal);
    EXPECT_EQ(n, at);
    EXPECT_EQ(plain.console.rfind(r.console, 0), 0u);
    EXPECT_EQ(plain.database.rfind(r.database, 0), 0u);
    EXPECT_EQ(r.console.find("Program finished"), std::string::npos);
  }

  // A flag set before the run: nothing is written, and a file made by no one.
  std::atomic<bool> stop{true};
  o.cancel = nullptr;
  o.cancel_flag = &stop;
  const std::string dir = fresh_dir();
  o.output_to_memory = false;
  o.output = dir + "/out.db";
  const tri::result r = tri::run(o);
  EXPECT_EQ(r.status, tri::interrupted);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.console, "");
  EXPECT_FALSE(std::filesystem::exists(o.output));
  std::filesystem::remove_all(dir);
}

}  // namespace
