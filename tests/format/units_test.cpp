// Units: open with its statuses and failures, rewind, close, and the end of a
// run (normal and fatal) with everything written so far in its files.
#include <poll.h>

#include <cerrno>
#include <string>

#include "tests/format/helpers.h"

using fio_test::fresh_path;
using fio_test::slurp;
using fio_test::spit;

namespace {

TEST(units, open_statuses) {
  std::string p = fresh_path();
  spit(p, "keep me\n");
  // status new never replaces an existing file
  EXPECT_EQ(fio::open(30, p, fio::status_kw::new_, false, true), 128);
  EXPECT_EQ(slurp(p), "keep me\n");
  EXPECT_EQ(fio::open(30, fresh_path(), fio::status_kw::old_, false, true), ENOENT);
  EXPECT_EQ(fio::open(30, "                    ", fio::status_kw::old_, false, true), 107);
  EXPECT_EQ(fio::open(30, fio_test::temp_dir(), fio::status_kw::old_, false, true), EISDIR);
  EXPECT_EQ(fio::open(130, p, fio::status_kw::old_, false, true), 101);

  // The name is the field without its trailing blanks; status new creates it.
  std::string q = fresh_path();
  EXPECT_EQ(fio::open(30, q + "     ", fio::status_kw::new_, false, true), 0);
  fio::out(30, "('LINE')");
  fio::close(30);
  EXPECT_EQ(slurp(q), "LINE\n");

  // Opening the same name again only changes the blank mode.
  spit(q, " 1 2\n 1 2\n");
  ASSERT_EQ(fio::open(30, q, fio::status_kw::old_, false, true), 0);
  std::int32_t v = 0;
  fio::in(30, "(I4)") >> v;
  EXPECT_EQ(v, 12);
  ASSERT_EQ(fio::open(30, q, fio::status_kw::old_, true, true), 0);
  fio::in(30, "(I4)") >> v;   // the second line: not reopened at the start
  EXPECT_EQ(v, 102);
  fio::close(30);
}

TEST(units, status_none_ends_the_file_at_the_last_record) {
  std::string p = fresh_path();
  spit(p, "a long first line\nsecond\n");
  ASSERT_EQ(fio::open(31, p, fio::status_kw::none, false, true), 0);
  fio::out(31, "('NEW')");
  fio::close(31);
  EXPECT_EQ(slurp(p), "NEW\n");
}

TEST(units, rewind) {
  std::string p = fresh_path();
  spit(p, "1\n");
  ASSERT_EQ(fio::open(32, p, fio::status_kw::old_, false, true), 0);
  std::int32_t v = 0;
  fio::in(32, "(I1)") >> v;
  fio::in r(32, "(I1)", {.end = true});
  r >> v;
  EXPECT_EQ(r.end(), -1);
  EXPECT_EQ(fio::rewind(32, false), 0);
  v = 0;
  fio::in(32, "(I1)") >> v;
  EXPECT_EQ(v, 1);
  fio::close(32);
  EXPECT_EQ(fio::rewind(32, false), 0);   // an unconnected unit is left alone
  EXPECT_EQ(fio::rewind(5, true), 106);   // the console cannot be positioned
}

TEST(units, failed_open_and_rewind_reports) {
  std::string p = fresh_path();
  spit(p, "x\n");
  // The report names the latest statement: the keyboard read of the name.
  auto c = fio_test::in_child("NAME\n", [&] {
    fio::word w;
    fio::in(5, "(A4)") >> w;
    fio::open(10, p, fio::status_kw::new_, false, false);
  });
  EXPECT_TRUE(c.aborted);
  EXPECT_EQ(c.err, "open: 'new' file exists\napparent state: unit 5 (unnamed)\n"
                   "lately reading sequential formatted external IO\n");
  c = fio_test::in_child("", [&] {
    fio::out(6, "('X')");
    fio::open(8, p + ".missing", fio::status_kw::old_, false, false);
  });
  EXPECT_EQ(c.err, "open: No such file or directory\napparent state: unit 6 (unnamed)\n"
                   "lately writing sequential formatted external IO\n");
  c = fio_test::in_child("", [&] {
    fio::open(8, p, fio::status_kw::old_, false, false);
    fio::in(8, "(A1)").end();
    fio::rewind(5, false);
  });
  EXPECT_EQ(c.err, "rewind: can't backspace file\napparent state: unit 8 named " + p +
                       "\nlately reading sequential formatted external IO\n");
}

TEST(units, ends_of_a_run) {
  std::string p = fresh_path();
  // stop: exit status 0, every unit written out.
  auto c = fio_test::in_child("", [&] {
    fio::open(9, p, fio::status_kw::new_, false, false);
    fio::out(9, "('LISTING LINE')");
    fio::out(6, "(1X,'CONSOLE')");
    fio::stop();
  });
  EXPECT_FALSE(c.aborted);
  EXPECT_EQ(c.code, 0);
  EXPECT_EQ(c.out, " CONSOLE\n");
  EXPECT_EQ(slurp(p), "LISTING LINE\n");

  // A fatal end leaves everything written so far in the files and on the console.
  std::string q = fresh_path();
  c = fio_test::in_child("12.5\n", [&] {
    fio::open(9, q, fio::status_kw::new_, false, false);
    for (int i = 1; i <= 3; ++i) fio::out(9, "(1X,I3)") << i;
    fio::out(6, "(1X,' > ',$)");
    std::int32_t v;
    fio::lin(5) >> v;
  });
  EXPECT_TRUE(c.aborted);
  EXPECT_EQ(c.out, "  > ");
  EXPECT_EQ(slurp(q), "   1\n   2\n   3\n");
  EXPECT_EQ(c.err.substr(0, c.err.find('\n')), "invalid integer: read unexpected character");
}

TEST(units, statement_failures_at_the_start) {
  auto c = fio_test::in_child("", [] { fio::out(100, "(I5)") << 1; });
  EXPECT_EQ(c.err, "startio: illegal unit number\napparent state: unit 100 (unnamed)\nlast format: (I5)\n"
                   "lately writing sequential formatted external IO\n");
  c = fio_test::in_child("", [] { fio::out(6, "(I5,,I6)") << 1; });
  EXPECT_EQ(c.err, "startio: error in format\napparent state: unit 6 (unnamed)\nlast format: (I5,,I6)\n"
                   "lately writing sequential formatted external IO\n");
  c = fio_test::in_child("", [] { fio::out(6, "(1X,'ABC)") << 1; });
  EXPECT_EQ(c.err, "bad string: error in format\napparent state: unit 6 (unnamed)\nlast format: (1X,'ABC)\n"
                   "lately writing sequential formatted external IO\n");
  // A unit never opened whose default file cannot be made (a directory of
  // that name stands in the way) is not connected.
  std::string dir = fresh_path("dir");
  std::filesystem::create_directories(dir + "/44");
  c = fio_test::in_child("", [&] {
    if (chdir(dir.c_str()) != 0) std::_Exit(98);
    fio::out(44, "(I5)") << 1;
  });
  EXPECT_TRUE(c.aborted);
  EXPECT_EQ(c.err, "sfe: unit not connected\napparent state: unit 44 (unnamed)\nlast format: (I5)\n"
                   "lately writing sequential formatted external IO\n");
  // One statement at a time: the report shows the statement in progress.
  c = fio_test::in_child("", [] {
    fio::out o(6, "(I5)");
    fio::out(6, "(I3)") << 1;
  });
  EXPECT_EQ(c.err, "I/O recursion: I/O started while already doing I/O\napparent state: unit 6 (unnamed)\n"
                   "last format: (I5)\nlately writing sequential formatted external IO\n");
  // The same good statements work.
  c = fio_test::in_child("", [] { fio::out(6, "(I5,I6)") << 1 << 2; });
  EXPECT_EQ(c.out, "    1     2\n");
  EXPECT_EQ(c.err, "");
}

TEST(units, handled_recursion) {
  char b[5];
  fio::out o(b, 5, "(I5)");
  fio::in r("1", 1, 1, "(I1)", {.err = true});
  std::int32_t v = 0;
  r >> v;
  EXPECT_EQ(r.end(), 131);
  EXPECT_EQ(v, 0);
}

}  // namespace

namespace {

// A question written to a pipe is seen before the program waits for its
// answer: reading the keyboard flushes the console.
TEST(units, console_flushed_before_a_keyboard_read) {
  int to_child[2], from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    ::close(to_child[1]);
    ::close(from_child[0]);
    common::end_process(fio::run([] {
      fio::out(6, "(1X,'QUESTION')");
      std::int32_t v = 0;
      fio::lin(5) >> v;
      fio::out(6, "(1X,I3)") << v;
    }));
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  std::string seen;
  pollfd p{from_child[0], POLLIN, 0};
  while (seen.find('\n') == std::string::npos && poll(&p, 1, 10000) == 1) {
    char b[64];
    ssize_t n = read(from_child[0], b, sizeof b);
    if (n <= 0) break;
    seen.append(b, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(seen, " QUESTION\n");
  ASSERT_EQ(write(to_child[1], "42\n", 3), 3);
  ::close(to_child[1]);
  char b[64];
  ssize_t n;
  while ((n = read(from_child[0], b, sizeof b)) > 0) seen.append(b, static_cast<std::size_t>(n));
  ::close(from_child[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_EQ(seen, " QUESTION\n  42\n");
}

}  // namespace
