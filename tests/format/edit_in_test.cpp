// Formatted input: fields under every descriptor, positioning, records,
// reversion, end of file and the positions left after a handled failure.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "tests/format/helpers.h"

using fio_test::in_unit;
using fio_test::input;

namespace {

constexpr fio::ctl handled{.err = true, .end = true};

// Reads one integer from the single record text under fmt; returns the status.
int read_int(std::string_view text, std::string_view fmt, std::int32_t &v) {
  fio::in r(text.data(), static_cast<int>(text.size()), 1, fmt, handled);
  r >> v;
  return r.end();
}

struct icase {
  const char *text, *fmt;
  int st, v;
};
constexpr icase i_cases[] = {
    {" 1 2", "(I4)", 0, 12},        {" 1 2", "(BZ,I4)", 0, 102},   {"  12", "(BZ,I4)", 0, 12},
    {"    ", "(I4)", 0, 0},         {"+   ", "(I4)", 0, 0},        {"  -7", "(I4)", 0, -7},
    {"12x45", "(I5)", 115, 12},     {"x", "(I1)", 115, 0},         {"1\t2", "(I3)", 115, 1},
    {"1,2", "(I5)", 0, 1},          {"12", "(I5)", 0, 12},         {"1234", "(I2)", 0, 12},
    {"2147483647", "(I10)", 0, 2147483647}, {"-2147483648", "(I11)", 0, -2147483647 - 1},
    // Outside 32 bits: error 115 and the value before the digit that overflowed.
    {"2147483648", "(I10)", 115, 214748364}, {"99999999999", "(I11)", 115, 999999999},
    {"17", "(O2)", 0, 15},          {"19", "(O2)", 0, 17},         {"1F2A", "(Z4)", 0, 0x1F2A},
    {"123456789A", "(Z10)", 0, 0x3456789A}, {"G1", "(Z2)", 115, -1},
    {" .T.", "(L4)", 0, 1},         {"f ", "(L2)", 0, 0},          {"   ", "(L3)", 116, -1},
    {" x ", "(L3)", 116, -1},
    // The one-character answers of the dialogue.
    {"7", "(I1)", 0, 7},            {" ", "(I1)", 0, 0},           {"+", "(I1)", 0, 0},
    {"-", "(I1)", 0, 0},            {",", "(I1)", 0, 0},
};

TEST(edit_in, integer_logical_and_hex_fields) {
  for (const auto &c : i_cases) {
    SCOPED_TRACE(std::string(c.fmt) + " [" + c.text + "]");
    std::int32_t v = -1;
    int st;
    if (std::strchr(c.fmt, 'L')) {
      fio::in r(c.text, static_cast<int>(std::strlen(c.text)), 1, c.fmt, handled);
      r.logical(v);
      st = r.end();
    } else {
      st = read_int(c.text, c.fmt, v);
    }
    EXPECT_EQ(st, c.st);
    EXPECT_EQ(v, c.v);
  }
}

struct fcase {
  const char *text, *fmt;
  int st;
  float v;
};
constexpr fcase f_cases[] = {
    {"1234", "(F4.2)", 0, 12.34f},   {"1.5 ", "(F4.2)", 0, 1.5f},     {"15E1", "(F4.2)", 0, 1.5f},
    {"1.5", "(2P,F4.2)", 0, 0.015f}, {"15E1", "(2P,F4.2)", 0, 1.5f},  {"1.5-3", "(F5.0)", 0, 0.0015f},
    {"  -1.25", "(F7.2)", 0, -1.25f}, {"-", "(F3.0)", 0, 0.0f},       {"    ", "(F4.1)", 0, 0.0f},
    {"1 2 ", "(F4.1)", 0, 1.2f},     {"1 2 ", "(BZ,F4.1)", 0, 102.0f}, {" 1.234E+02", "(E10.3)", 0, 123.4f},
    {"1.5D 2", "(D6.0)", 0, 150.0f}, {".005", "(F4.0)", 0, 0.005f},   {"0012", "(F4.2)", 0, 0.12f},
    {"1,5", "(F4.1,F3.0)", 0, 0.1f}, {"1E", "(F2.0)", 115, 7.0f},      {"1.2x", "(F4.1)", 115, 7.0f},
    {"1.2.3", "(F5.1)", 115, 7.0f},  {"1E999999999", "(F11.0)", 115, 7.0f},
    {"0E999999999", "(F11.0)", 0, 0.0f},
};

TEST(edit_in, real_fields) {
  for (const auto &c : f_cases) {
    SCOPED_TRACE(std::string(c.fmt) + " [" + c.text + "]");
    float v = 7.0f;
    fio::in r(c.text, static_cast<int>(std::strlen(c.text)), 1, c.fmt, handled);
    r >> v;
    EXPECT_EQ(r.end(), c.st);
    EXPECT_EQ(v, c.v);
  }
  // Forty significant digits, then the power of ten only.
  double d = 0;
  std::string t = "1" + std::string(49, '0');
  fio::in(t.data(), 50, 1, "(F50.0)") >> d;
  EXPECT_EQ(d, 1e49);
  // A real item read under I receives an integer's bits.
  float f = 0;
  fio::in("1", 1, 1, "(I1)") >> f;
  std::int32_t bits;
  std::memcpy(&bits, &f, 4);
  EXPECT_EQ(bits, 1);
}

TEST(edit_in, character_fields) {
  fio::word a, b, c, d;
  char e[4];
  fio::in("ABCDEFGHIJKLMNOPQ", 17, 1, "(A,A2,A6,A4,A3)") >> a >> b >> c >> d;
  EXPECT_EQ(a, fio::make_word("ABCD"));
  EXPECT_EQ(b, fio::make_word("EF"));     // padded with blanks
  EXPECT_EQ(c, fio::make_word("IJKL"));   // the last four of six
  EXPECT_EQ(d, fio::make_word("MNOP"));
  // The end of the record reads as blanks; commas are ordinary characters.
  fio::in("A,", 2, 1, "(A4)").chars(e, 4);
  EXPECT_EQ(std::string(e, 4), "A,  ");
  // A 4-character name held in an integer item.
  std::int32_t n = 0;
  fio::in("SALI", 4, 1, "(A4)") >> n;
  EXPECT_EQ(std::memcmp(&n, "SALI", 4), 0);
  // Z into an item larger than 16 bytes.
  char big[20];
  fio::in r("FF", 2, 1, "(Z2)", handled);
  r.chars(big, 20);
  EXPECT_EQ(r.end(), 117);
}

TEST(edit_in, positioning_and_literals) {
  fio::word a, b, c;
  fio::in("ABCDEF", 6, 1, "(T3,A2,TL4,A1,TR2,A1)") >> a >> b >> c;
  EXPECT_EQ(a, fio::make_word("CD"));
  EXPECT_EQ(b, fio::make_word("A"));
  EXPECT_EQ(c, fio::make_word("D"));
  fio::in("ABC", 3, 1, "(T10,A1)") >> a;   // past the record end: blank
  EXPECT_EQ(a, fio::make_word(" "));
  std::int32_t v = 0, w = 0;
  fio::in("ab12", 4, 1, "('XX',I2)") >> v;   // a literal takes as many characters
  EXPECT_EQ(v, 12);
  fio::in("1,2", 3, 1, "(2I5)") >> v >> w;   // the comma ends the first field
  EXPECT_EQ(v, 1);
  EXPECT_EQ(w, 2);
  fio::in("1234", 2, 2, "(I1/I1)") >> v >> w;   // "/" goes to the next record
  EXPECT_EQ(v, 1);
  EXPECT_EQ(w, 3);
  // An internal read beyond its last record is end of file.
  fio::in r("12", 2, 1, "(I1/I1)", handled);
  r >> v >> w;
  EXPECT_EQ(r.end(), -1);
}

// A file can move back within its record; the console cannot (error 106,
// under unhandled_failures).
TEST(edit_in, backward_positioning_on_a_file) {
  input("ABCDEF\nGH\n");
  fio::word a, b, c;
  fio::in(in_unit, "(A3,T1,A1,TL1,A2)") >> a >> b >> c;
  EXPECT_EQ(a, fio::make_word("ABC"));
  EXPECT_EQ(b, fio::make_word("A"));
  EXPECT_EQ(c, fio::make_word("AB"));
  fio::in(in_unit, "(A2)") >> a;
  EXPECT_EQ(a, fio::make_word("GH"));
}

TEST(edit_in, records_of_a_file) {
  input("    7   3 1.   5 2.\n   7 3.   9 9.\n  101\n");
  std::int32_t s = 0, sp[3] = {};
  float ab[3] = {};
  {
    fio::in r(in_unit, "(I5,2(I4,F3.0))");
    r >> s;
    for (int i = 0; i < 3; ++i) r >> sp[i] >> ab[i];   // the third couplet comes from line 2
  }
  EXPECT_EQ(s, 7);
  EXPECT_EQ(sp[0], 3);
  EXPECT_EQ(ab[0], 1.0f);
  EXPECT_EQ(sp[1], 5);
  EXPECT_EQ(ab[1], 2.0f);
  EXPECT_EQ(sp[2], 7);
  EXPECT_EQ(ab[2], 3.0f);
  fio::in(in_unit, "(I5)") >> s;   // the rest of line 2 went with the statement
  EXPECT_EQ(s, 101);

  // A record shorter than its format: zeros and blanks, no error.
  input("   42AB\n");
  std::int32_t a = -1, c = -1;
  fio::word w;
  fio::in r(in_unit, "(I5,A4,I3)", handled);
  r >> a >> w >> c;
  EXPECT_EQ(r.end(), 0);
  EXPECT_EQ(a, 42);
  EXPECT_EQ(w, fio::make_word("AB"));
  EXPECT_EQ(c, 0);
}

TEST(edit_in, twelve_couplets_over_two_lines) {
  // Sample 12, then species 1 to 12 with abundances 1 to 12 (F3.0 of "n.").
  std::string l1 = "   12", l2;
  for (int j = 1; j <= 10; ++j) l1 += (j < 10 ? "   " : "  ") + std::to_string(j) + (j < 10 ? " " : "") + std::to_string(j) + ".";
  l2 = "  1111.  1212.  9999.";   // couplets 11 and 12 in the first 14 columns
  ASSERT_EQ(l1.size(), 75u);
  input(l1 + "\n" + l2 + "\n");
  std::int32_t s = 0, sp[12] = {};
  float ab[12] = {};
  {
    fio::in r(in_unit, "(I5,10(I4,F3.0))");
    r >> s;
    for (int j = 0; j < 12; ++j) r >> sp[j] >> ab[j];
  }
  EXPECT_EQ(s, 12);
  for (int j = 0; j < 12; ++j) {
    EXPECT_EQ(sp[j], j + 1);
    EXPECT_EQ(ab[j], static_cast<float>(j + 1));
  }
}

// The bulk read of couplets, one record a statement, on the edges of its own
// path: couplets past the record end, a comma ending a field early, a sign, a
// blank inside a number, a field cut by the record end, an error inside a
// couplet, and a last line without line end that the format outruns.
TEST(edit_in, couplets_read_at_once) {
  input("   7  12  3  45 10\n"
        "   8,5,2.5\n"
        "   9 -1 1 2   6 .5\n"
        "  10 123 4.  7 8\n"
        "  11   x  1\n"
        "  12  11  2");
  struct want {
    int st, m, sp[3];
    float ab[3];
  };
  constexpr int u = -7;   // untouched
  constexpr float uf = -7.0f;
  const want rows[] = {
      {0, 7, {12, 45, 0}, {3.0f, 10.0f, 0.0f}},
      // ",5,2" ends at once: 0; "5," is 5; "2.5" is no integer (2 is kept).
      {115, 8, {0, 2, u}, {5.0f, uf, uf}},
      // " -1 " is -1, "1 2" 12 (the blank is ignored), "   6" 6, " .5" 0.5.
      {0, 9, {-1, 6, 0}, {12.0f, 0.5f, 0.0f}},
      // " 123" 123, " 4." 4; "  7 " 7, "8" (cut) 8.
      {0, 10, {123, 7, 0}, {4.0f, 8.0f, 0.0f}},
      {115, 11, {0, u, u}, {uf, uf, uf}},
      // No line end: the second couplet runs into the end of the data.
      {-1, 12, {11, u, u}, {2.0f, uf, uf}},
  };
  for (const want &w : rows) {
    SCOPED_TRACE(w.m);
    std::int32_t m = u, sp[3] = {u, u, u};
    float ab[3] = {uf, uf, uf};
    fio::in r(in_unit, "(I4,3(I4,F3.0))", handled);
    r >> m;
    r.pairs(sp, ab, 3);
    EXPECT_EQ(r.end(), w.st);
    EXPECT_EQ(m, w.m);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(sp[j], w.sp[j]);
      EXPECT_EQ(ab[j], w.ab[j]);
    }
    if (w.st > 0) fio::in(in_unit, "(A1)").end();   // the rest of the failed record
  }
}

TEST(edit_in, line_ends_and_end_of_file) {
  for (const char *text : {"  12\r\nAB\r\n", "  12\nAB\n"}) {
    SCOPED_TRACE(text);
    input(text);
    std::int32_t v = 0;
    fio::word w;
    fio::in(in_unit, "(I4)") >> v;
    fio::in(in_unit, "(A4)") >> w;
    EXPECT_EQ(v, 12);
    EXPECT_EQ(w, fio::make_word("AB"));
    fio::in r(in_unit, "(A4)", handled);
    r >> w;
    EXPECT_EQ(r.end(), -1);
    // The flag stays: the next read fails at its start, until a rewind.
    fio::in r2(in_unit, "(A4)", handled);
    r2 >> w;
    EXPECT_EQ(r2.end(), -1);
    EXPECT_EQ(fio::rewind(in_unit, false), 0);
    fio::in(in_unit, "(I4)") >> v;
    EXPECT_EQ(v, 12);
  }
  // A last line without a line end that fits its format is read; the next
  // read statement finds the end of the file.
  input("   12");
  std::int32_t v = 0;
  fio::in r(in_unit, "(I5)", handled);
  r >> v;
  EXPECT_EQ(r.end(), 0);
  EXPECT_EQ(v, 12);
  fio::in r2(in_unit, "(I5)", handled);
  r2 >> v;
  EXPECT_EQ(r2.end(), -1);
  // One shorter than its format: end of file inside the item.
  input("  12");
  fio::in r3(in_unit, "(I5)", handled);
  r3 >> v;
  EXPECT_EQ(r3.end(), -1);
}

// Records are taken whole from the stream: NUL bytes and a carriage return
// not before the line feed stay in the record, a line longer than any buffer
// start comes in one piece, and a last line without line end keeps its
// carriage return.
TEST(edit_in, records_as_the_stream_holds_them) {
  const std::string longline(3000, 'z');
  input(std::string("a\0b\r\n", 5) + "x\ry\n" + longline + "Q\n" + "end\r");
  char p[3001];
  fio::in(in_unit, "(A4)").chars(p, 4);
  EXPECT_EQ(std::string(p, 4), std::string("a\0b ", 4));
  fio::in(in_unit, "(A4)").chars(p, 4);
  EXPECT_EQ(std::string(p, 4), "x\ry ");
  fio::in(in_unit, "(T2992,A10)").chars(p, 10);
  EXPECT_EQ(std::string(p, 10), "zzzzzzzzzQ");
  fio::in r(in_unit, "(A4)", handled);
  r.chars(p, 4);
  EXPECT_EQ(r.end(), 0);
  EXPECT_EQ(std::string(p, 4), "end\r");
  fio::in r2(in_unit, "(A1)", handled);
  r2.chars(p, 1);
  EXPECT_EQ(r2.end(), -1);
}

// A pipe that delivers a line in pieces gives the same records as a file;
// after its end a read statement finds the end of the file at once.
TEST(edit_in, records_from_a_pipe_in_pieces) {
  int fd[2];
  ASSERT_EQ(pipe(fd), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    const char *pieces[] = {"  1", "2\n  ", "34\n", "  56"};
    for (const char *q : pieces) {
      if (write(fd[1], q, std::strlen(q)) < 0) std::_Exit(1);
      usleep(20000);
    }
    std::_Exit(0);
  }
  close(fd[1]);
  std::FILE *f = fdopen(fd[0], "r");
  ASSERT_NE(f, nullptr);
  fio::attach_stream(in_unit, f, true);
  std::int32_t a = 0, b = 0, c = 0;
  fio::in(in_unit, "(I4)") >> a;
  fio::in(in_unit, "(I4)") >> b;
  fio::in r(in_unit, "(I4)", handled);
  r >> c;
  EXPECT_EQ(r.end(), 0);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);
  EXPECT_EQ(c, 56);
  fio::in r2(in_unit, "(I4)", handled);
  r2 >> c;
  EXPECT_EQ(r2.end(), -1);
  fio::close(in_unit);
  std::fclose(f);
  waitpid(pid, nullptr, 0);
}

// A stream that cannot be read (a folder) answers the system's error number,
// also when its error was met before the unit took it.
TEST(edit_in, a_read_error_answers_its_number) {
  for (bool met_before : {false, true}) {
    SCOPED_TRACE(met_before);
    std::FILE *f = std::fopen(fio_test::temp_dir().c_str(), "r");
    ASSERT_NE(f, nullptr);
    if (met_before) {
      EXPECT_EQ(std::getc(f), EOF);
    }
    fio::attach_stream(in_unit, f, true);
    std::int32_t v = -1;
    fio::in r(in_unit, "(I4)", handled);
    r >> v;
    EXPECT_EQ(r.end(), EISDIR);
    EXPECT_EQ(v, -1);
    fio::close(in_unit);
    std::fclose(f);
  }
}

TEST(edit_in, a_reverted_part_without_data_descriptors_ends_at_the_end_of_the_data) {
  input("1\n2\n3\n");
  std::int32_t a = 0, b = 0;
  fio::in r(in_unit, "(I1,(1X))", handled);
  r >> a >> b;
  EXPECT_EQ(r.end(), -1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  fio::in q("12", 1, 2, "(I1,(/))", handled);
  q >> a >> b;
  EXPECT_EQ(q.end(), -1);
}

TEST(edit_in, records_consumed) {
  input("1\n2\n3\n4\n");
  std::int32_t v = 0;
  fio::in(in_unit, "(I5/)") >> v;   // two records
  EXPECT_EQ(v, 1);
  fio::in(in_unit, "(A1)").end();   // no items: one record
  fio::in(in_unit, "(I1)") >> v;
  EXPECT_EQ(v, 4);
}

TEST(edit_in, a_handled_failure_leaves_the_rest_of_the_record) {
  input("12x45 678\nnext\n");
  std::int32_t v = 0;
  fio::in r(in_unit, "(I5,I4)", {.err = true});
  r >> v >> v;
  EXPECT_EQ(r.end(), 115);
  EXPECT_EQ(v, 12);
  fio::word w;
  fio::in(in_unit, "(A4)") >> w;   // continues after the five characters taken
  EXPECT_EQ(w, fio::make_word(" 678"));
  fio::in(in_unit, "(A4)") >> w;
  EXPECT_EQ(w, fio::make_word("next"));
}

TEST(edit_in, blank_mode_of_the_unit) {
  input(" 1 2\n 1 2\n", true);
  std::int32_t v = 0;
  fio::in(in_unit, "(I4)") >> v;
  EXPECT_EQ(v, 102);
  fio::in(in_unit, "(BN,I4)") >> v;
  EXPECT_EQ(v, 12);
}

TEST(edit_in, unhandled_failures) {
  struct failure {
    const char *text, *fmt, *report1;
  };
  const failure cases[] = {
      {"1\t2\n", "(I3)", "fmt: read unexpected character"},
      {"  12", "(I5)", "fmt: end of file"},
      {"ABC\n", "(A2,TL1,A1)", "fmt: can't backspace file"},
      {"1\n", "(I5,,I6)", "startio: error in format"},
      {"T\n", "(L1,Q)", "startio: error in format"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fmt);
    auto r = fio_test::in_child(c.text, [&] {
      fio::out(6, "(1X,' > ',$)");
      std::int32_t v;
      fio::word w;
      fio::in i(5, c.fmt);
      if (c.fmt[1] == 'A') i >> w >> w; else i >> v;
    });
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.out, "  > ");
    EXPECT_EQ(r.err, std::string(c.report1) + "\napparent state: unit 5 (unnamed)\nlast format: " + c.fmt +
                         "\nlately reading sequential formatted external IO\n");
  }
  auto r = fio_test::in_child("", [] {
    std::int32_t v;
    fio::in("x", 1, 1, "(I1") >> v;
  });
  EXPECT_EQ(r.err, "startint: error in format\napparent state: internal I/O\nlast format: (I1\n"
                   "lately reading sequential formatted internal IO\n");
}

}  // namespace
