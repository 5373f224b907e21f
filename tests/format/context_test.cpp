// Runs as values: a context holds a run's units, statement, formats and report
// state; a run returns how it ended; units can live in memory.
#include <string>
#include <thread>
#include <vector>

#include "format/engine.h"
#include "tests/format/helpers.h"

using fio_test::fresh_path;
using fio_test::slurp;
using fio_test::spit;

namespace {

// A run on a fresh context with the keyboard reading keys and the console
// kept in console.
struct in_memory {
  fio::result r;
  std::string console;
};
in_memory run_in_memory(const std::string &keys, const std::function<void()> &body) {
  in_memory m;
  fio::context c;
  c.attach_text(5, keys);
  c.attach_output(6, &m.console);
  m.r = fio::run(c, body);
  return m;
}

// Every way a run ends, run as a process (its standard streams, its end) and
// as a value: the same console, the same report text, the same kind of end.
TEST(context, a_run_returns_what_the_process_wrote) {
  const std::string exists = fresh_path();
  spit(exists, "");
  std::string too_complicated = "(";
  for (int i = 0; i < 160; ++i) too_complicated += "I1,";
  too_complicated += "I1)";
  struct end_case {
    const char *what;
    std::string keys;
    std::function<void()> body;
    int status;   // the report's error number, or stop's status
    bool fatal;
  };
  const std::vector<end_case> cases = {
      {"body returns", "", [] { fio::out(6, "(1X,'DONE')"); }, 0, false},
      {"stop", "", [] { fio::out(6, "(1X,I3)") << 7; fio::stop(2); }, 2, false},
      {"bad integer", "12.5\n",
       [] {
         fio::out(6, "(1X,' > ',$)");
         std::int32_t v;
         fio::lin(5) >> v;
       },
       115, true},
      {"end of file", "", [] { std::int32_t v; fio::in(5, "(I4)") >> v; }, -1, true},
      {"unit number", "", [] { fio::out(100, "(I5)") << 1; }, 101, true},
      {"format", "", [] { fio::out(6, "(I5,,I6)") << 1; }, 100, true},
      {"recursion", "",
       [] {
         fio::out o(6, "(I5)");
         fio::out(6, "(I3)") << 1;
       },
       131, true},
      {"open new", "1\n",
       [&] {
         std::int32_t v;
         fio::in(5, "(I1)") >> v;
         fio::open(10, exists, fio::status_kw::new_, false, false);
       },
       128, true},
      {"too complicated", "", [&] { fio::out(6, too_complicated) << 1; }, 1000, true},
  };
  for (const end_case &k : cases) {
    SCOPED_TRACE(k.what);
    const fio_test::child c = fio_test::in_child(k.keys, k.body);
    const in_memory m = run_in_memory(k.keys, k.body);
    EXPECT_EQ(m.r.fatal, k.fatal);
    EXPECT_EQ(m.r.status, k.status);
    EXPECT_EQ(c.aborted, k.fatal);
    if (!k.fatal) {
      EXPECT_EQ(c.code, k.status);
    }
    EXPECT_EQ(m.r.report, c.err);
    EXPECT_EQ(m.console, c.out);
    EXPECT_EQ(m.r.fatal, !m.r.report.empty());
  }
  // One report in full, as the engine has always written it.
  const in_memory m = run_in_memory("", cases[4].body);
  EXPECT_EQ(m.r.report, "startio: illegal unit number\napparent state: unit 100 (unnamed)\nlast format: (I5)\n"
                        "lately writing sequential formatted external IO\n");
}

// Stop and the fatal end both leave every file complete: the units are
// closed where the run ends.
TEST(context, the_end_of_a_run_closes_its_units) {
  for (bool fatal : {false, true}) {
    const std::string p = fresh_path();
    fio::context c;
    const fio::result r = fio::run(c, [&] {
      fio::open(9, p, fio::status_kw::new_, false, false);
      for (int i = 1; i <= 3; ++i) fio::out(9, "(1X,I3)") << i;
      if (fatal) fio::out(9, "(I5,,I6)") << 1;
      fio::stop(1);
    });
    EXPECT_EQ(r.fatal, fatal);
    EXPECT_EQ(r.status, fatal ? 100 : 1);
    EXPECT_EQ(slurp(p), "   1\n   2\n   3\n");
  }
}

// Two contexts, or one context's two runs, share nothing: not a unit, not the
// statement in progress, not what the report tells of the latest statement.
TEST(context, runs_share_nothing) {
  const std::string p = fresh_path(), q = fresh_path();
  spit(q, "");
  fio::context a, b;
  // The first run leaves a unit open, a statement that read unit 5 as the
  // latest one, and ends with a report.
  fio::result r = fio::run(a, [&] {
    fio::open(30, p, fio::status_kw::new_, false, false);
    fio::out(30, "('LEFT OPEN')");
    fio::attach_text(5, "1\n");
    std::int32_t v;
    fio::in(5, "(I1)") >> v;
    fio::open(10, q, fio::status_kw::new_, false, false);
  });
  EXPECT_EQ(r.report, "open: 'new' file exists\napparent state: unit 5 (unnamed)\n"
                      "lately reading sequential formatted external IO\n");
  EXPECT_EQ(slurp(p), "LEFT OPEN\n");
  // A run that starts afresh reports the unit of the open itself, and its
  // statements have been writing.
  const std::string fresh = "open: 'new' file exists\napparent state: unit 10 (unnamed)\n"
                            "lately writing sequential formatted external IO\n";
  for (fio::context *c : {&b, &a}) {
    bool open = true;
    r = fio::run(*c, [&] {
      open = fio::units()[30].connected;
      fio::open(10, q, fio::status_kw::new_, false, false);
    });
    EXPECT_FALSE(open);
    EXPECT_EQ(r.report, fresh);
  }
  // A run inside a run: the inner one does not see the statement in
  // progress of the outer one, which goes on after it.
  std::string outer, inner;
  fio::context o, i;
  o.attach_output(6, &outer);
  r = fio::run(o, [&] {
    fio::out w(6, "(1X,2I3)");
    w << 1;
    i.attach_output(6, &inner);
    const fio::result ri = fio::run(i, [] { fio::out(6, "(1X,'INNER')"); });
    EXPECT_EQ(ri.status, 0);
    EXPECT_FALSE(ri.fatal);
    w << 2;
  });
  EXPECT_FALSE(r.fatal);
  EXPECT_EQ(outer, "   1  2\n");
  EXPECT_EQ(inner, " INNER\n");
}

// A context serves run after run alike, whatever the previous run did.
TEST(context, one_context_many_runs) {
  fio::context c;
  std::string out;
  c.memory_output("OUT", &out);
  const auto body = [](int k) {
    return [k] {
      fio::open(12, "OUT", fio::status_kw::new_, false, false);
      for (int i = 0; i < 5; ++i) fio::out(12, "(I3,F6.2,1X,A4)") << i << 0.25f * static_cast<float>(i) << "ABCD";
      if (k % 3 == 1) fio::out(12, "(Q)") << 1;
      if (k % 3 == 2) fio::stop(1);
    };
  };
  std::vector<fio::result> first;
  std::vector<std::string> first_out;
  for (int k = 0; k < 300; ++k) {
    const fio::result r = fio::run(c, body(k));
    if (k < 3) {
      first.push_back(r);
      first_out.push_back(out);
      continue;
    }
    ASSERT_EQ(r.status, first[k % 3].status) << k;
    ASSERT_EQ(r.fatal, first[k % 3].fatal) << k;
    ASSERT_EQ(r.report, first[k % 3].report) << k;
    ASSERT_EQ(out, first_out[k % 3]) << k;
  }
  EXPECT_EQ(first_out[0], "  0  0.00 ABCD\n  1  0.25 ABCD\n  2  0.50 ABCD\n  3  0.75 ABCD\n  4  1.00 ABCD\n");
  EXPECT_TRUE(first[1].fatal);
  EXPECT_EQ(first[2].status, 1);
  // What the context keeps from run to run is the parsed formats, no more
  // of them than the runs used.
  EXPECT_LE(c.state().formats.map.size(), 2u);
  // Contexts made and dropped one after the other, each with its own run
  // (the sanitizer build finds what one would leave behind).
  for (int k = 0; k < 1000; ++k) {
    fio::context d;
    std::string o;
    d.memory_output("OUT", &o);
    const fio::result r = fio::run(d, body(k));
    ASSERT_EQ(r.report, first[k % 3].report) << k;
    ASSERT_EQ(o, first_out[k % 3]) << k;
  }
}

// Eight runs on eight threads at once, each with its own context: each ends
// as the same run alone.
TEST(context, runs_on_threads_at_once) {
  const auto job = [](int t, std::string &console, std::string &listing) {
    return [t, &console, &listing] {
      fio::attach_output(6, &console);
      fio::attach_text(5, std::to_string(t) + "\n" + std::to_string(3 * t) + "\n");
      fio::memory_output("LIST", &listing);
      fio::open(7, "LIST", fio::status_kw::new_, false, false);
      std::int32_t a = 0, b = 0;
      fio::lin(5) >> a;
      fio::in(5, "(I3)") >> b;
      for (int i = 0; i < 3000; ++i) {
        fio::out(7, "(1X,I5,F9.3,2X,A4)") << i * a << static_cast<float>(i) / static_cast<float>(b + 1) << "WORD";
        if (i % 500 == 0) fio::out(6, "(1X,'AT',I5)") << i;
      }
      if (t == 3) fio::out(7, "(I5,,I6)") << 1;
      if (t == 5) fio::stop(1);
    };
  };
  struct outcome {
    fio::result r;
    std::string console, listing;
  };
  std::vector<outcome> alone(8), together(8);
  for (int t = 0; t < 8; ++t) {
    fio::context c;
    alone[t].r = fio::run(c, job(t, alone[t].console, alone[t].listing));
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      fio::context c;
      together[t].r = fio::run(c, job(t, together[t].console, together[t].listing));
    });
  for (auto &th : threads) th.join();
  for (int t = 0; t < 8; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(together[t].r.status, alone[t].r.status);
    EXPECT_EQ(together[t].r.fatal, alone[t].r.fatal);
    EXPECT_EQ(together[t].r.report, alone[t].r.report);
    EXPECT_EQ(together[t].console, alone[t].console);
    EXPECT_TRUE(together[t].listing == alone[t].listing);   // (too long to show)
  }
  EXPECT_TRUE(alone[3].r.fatal);
  EXPECT_EQ(alone[5].r.status, 1);
  EXPECT_EQ(alone[2].listing.substr(0, 44), "     0    0.000  WORD\n     2    0.143  WORD\n");
}

// A file held in memory reads, writes, rewinds and ends as the same file on
// disk: the same sequence of statements gives the same values, statuses and
// text.
TEST(context, memory_files_behave_as_files) {
  const fio::ctl handled{.err = true, .end = true};
  // name: the file to open (on disk or in memory); returns what was read and the text written.
  const auto script = [&](const std::string &in, const std::string &out) {
    std::string log;
    fio::open(21, in, fio::status_kw::old_, false, false);
    for (int pass = 0; pass < 2; ++pass) {
      for (;;) {
        char w[3] = {'?', '?', '?'};
        fio::in r(21, "(A3)", handled);
        r.chars(w, 3);
        const int st = r.end();
        log += std::string(w, 3) + ":" + std::to_string(st) + " ";
        if (st != 0) break;
      }
      fio::rewind(21, false);
    }
    fio::open(22, out, fio::status_kw::none, false, false);
    for (const char *t : {"ONE", "TWO", "THREE"}) fio::out(22, "(A)") << t;
    fio::rewind(22, false);
    char w[5];
    fio::in(22, "(A5)").chars(w, 5);
    log += std::string(w, 5);
    fio::out(22, "(A)") << "X";
    fio::close(22);
    return log;
  };
  const std::string text = "A1\r\nB2\n\nC3";
  const std::string in = fresh_path(), out = fresh_path();
  spit(in, text);
  std::string disk_log, mem_log, mem_out;
  fio::context disk, mem;
  EXPECT_FALSE(fio::run(disk, [&] { disk_log = script(in, out); }).fatal);
  mem.memory_file("IN", text);
  mem.memory_output("OUT", &mem_out);
  EXPECT_FALSE(fio::run(mem, [&] { mem_log = script("IN", "OUT"); }).fatal);
  EXPECT_EQ(mem_log, disk_log);
  // The last line, without its line end, is shorter than the field: the
  // field meets the end of the file.
  EXPECT_EQ(mem_log, "A1 :0 B2 :0    :0 C3?:-1 A1 :0 B2 :0    :0 C3?:-1 ONE  ");
  EXPECT_EQ(mem_out, slurp(out));
  EXPECT_EQ(mem_out, "ONE\nX\n");   // opened without status: ends at the last record written

  // The names answer as files do: the input exists, the output can be made.
  std::string sink;
  const fio::result r = fio::run(mem, [&] {
    EXPECT_EQ(fio::probe("IN", fio::status_kw::old_), 0);
    EXPECT_EQ(fio::probe("IN", fio::status_kw::new_), 128);
    EXPECT_EQ(fio::probe("OUT", fio::status_kw::new_), 0);
    EXPECT_EQ(fio::open(23, "IN", fio::status_kw::new_, false, true), 128);
    // A unit given memory for its records, and one writing to nowhere.
    fio::attach_output(24, &sink);
    fio::out(24, "('KEPT',$)");
    fio::out(24, "(I2)") << 5;
    fio::attach_output(6, nullptr);
    fio::out(6, "('GONE')");
    std::int32_t v = 0;
    fio::in r24(24, "(I2)", handled);
    r24 >> v;
    EXPECT_EQ(r24.end(), 126);   // written only, as the console
  });
  EXPECT_FALSE(r.fatal);
  EXPECT_EQ(sink, "KEPT 5\n");
}

// Where no exception may leave (a statement ended by its destructor, a unit
// closed by close()), the run ends at the engine's next use, with the report
// of the failure as it stood.
TEST(context, an_end_inside_a_destructor_ends_the_run_at_the_next_use) {
  if (std::FILE *f = std::fopen("/dev/full", "r+")) {
    std::fclose(f);
  } else {
    GTEST_SKIP() << "no /dev/full";
  }
  for (bool at_close : {false, true}) {
    SCOPED_TRACE(at_close);
    bool went_on = false;
    const in_memory m = run_in_memory("", [&] {
      fio::open(40, "/dev/full", fio::status_kw::none, false, false);
      if (at_close) {
        fio::out(40, "('A')");   // held in the stream's buffer until the close
        fio::close(40);
      } else {
        fio::out(40, "('A',$)");   // written at once: fails in the destructor
      }
      went_on = true;
      fio::out(6, "('NOT WRITTEN')");
    });
    EXPECT_TRUE(went_on);
    EXPECT_TRUE(m.r.fatal);
    EXPECT_EQ(m.r.status, 127);
    EXPECT_EQ(m.console, "");
    EXPECT_EQ(m.r.report, at_close ? "close: can't write file\napparent state: unit 40 named /dev/full\n"
                                     "lately writing sequential formatted external IO\n"
                                   : "write: can't write file\napparent state: unit 40 named /dev/full\n"
                                     "last format: ('A',$)\nlately writing sequential formatted external IO\n");
  }
}

}  // namespace
