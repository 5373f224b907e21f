// The converter run. The data file is read twice: a first pass checks the
// records and finds the highest species and sample numbers, the name cards
// after the end record are shared out between species and samples, the names
// are made unique, and a second pass writes one database line per occurrence.
// A large run looks the file over once more before its first pass, saying
// nothing, to size its stores and the console's number fields from the data.
#include "triplout/convert.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "format/fio.h"
#include "format/status.h"
#include "triplout/cards.h"
#include "triplout/names.h"
#include "triplout/stores.h"

namespace tri {

namespace {

using std::int32_t;
using std::int64_t;
using std::string_view;

// The largest sample and species number, and name card count, that a large
// run holds: one below the largest integer, so that every count up to it
// has a successor.
constexpr int32_t large_top = std::numeric_limits<int32_t>::max() - 1;

// The characters v takes when written in full: its digits and a sign.
int chars(int64_t v) {
  int n = v < 0 ? 2 : 1;
  for (int64_t a = v < 0 ? -(v / 10) : v / 10; a > 0; a /= 10) ++n;
  return n;
}

// The widths of the console's number fields. A classic run has the classic
// ones; a large run widens a field, as it starts, to what the widest value
// its data can put there takes, so that a run whose values fit the classic
// fields writes the classic lines.
struct fields {
  int cpl = 3;      // the couplets per line
  int sam = 6;      // sample numbers: the non-sequential warning, the highest one, a stop at the largest
  int spe = 6;      // the highest species number, a stop at the largest
  int negspe = 8;   // the negative number stops: the species number
  int negsam = 8;   //   and the sample number
  int lines = 8;    // the length of the data array
};
std::string iw(int w) { return "I" + std::to_string(w); }

// v in a field of w columns as the Iw edit writes it: right-justified,
// asterisks when it does not fit.
std::string in_field(int64_t v, int w) {
  const std::string t = std::to_string(v);
  if (static_cast<int>(t.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
}

void say(const char *fmt) { fio::out(con, fmt).end(); }
// Where a stop's message goes: the console, or standard error when it is quiet.
int stop_con(const run_state &rs) { return rs.quiet ? errs : con; }
void say_stop(const run_state &rs, const char *fmt) { fio::out(stop_con(rs), fmt).end(); }

// Waits for the Return key: one line is read and ignored.
void wait() { fio::lin(kbd).end(); }

// The end of a run after a stop's message: exit status 1.
[[noreturn]] void finish() {
  hold();
  fio::stop(1);
}

// A run cancelled by its caller ends here at once, removing nothing.
void look_for_cancel(run_state &rs) {
  rs.unasked = 0;
  if (!rs.cancel()) return;
  rs.interrupted = true;
  fio::stop(status_interrupted);
}

// One more data record or name card read: the cancel hook is asked every
// cancel_every of them.
void count_read(run_state &rs) {
  if (++rs.unasked >= cancel_every) look_for_cancel(rs);
}

bool blank(const char *c, int len) {
  for (int i = 0; i < len; ++i)
    if (c[i] != ' ') return false;
  return true;
}
bool blank(const name8 &w) { return blank(w.c, 8); }

template <int L> void underscores(nm<L> &w) {
  for (char &ch : w.c)
    if (ch == ' ') ch = '_';
}

// Reads one card under (80A1); false at the end of the file.
bool read80(char *c) {
  fio::in r(indat, "(80A1)", {.end = true});
  for (int i = 0; i < 80; ++i) r.chars(c + i, 1);
  return r.end() == 0;
}

// Reads one name card, ten names of 8 characters; false when no card is left.
// The characters are taken one at a time, so that a last card cut short by
// the end of the file (no line end) keeps the names it holds, with blanks for
// the rest, instead of being lost.
bool read_card(card &c) {
  char b[80];
  int k = 0;
  {
    fio::in r(indat, "(80A1)", {.end = true});
    for (; k < 80; ++k) {
      r.chars(b + k, 1);
      if (r.status() != 0) break;
    }
    r.end();
  }
  if (k == 0) return false;
  std::memset(b + k, ' ', static_cast<std::size_t>(80 - k));
  for (int j = 0; j < 10; ++j) std::memcpy(c.nam[j].c, b + 8 * j, 8);
  return true;
}

// Skips n cards of the data file, one list-directed read with no items each.
void skip(int n) {
  for (int i = 0; i < n; ++i) fio::lin(indat).end();
}

// Reads one data record under the file's own format into the run's record;
// every failure is fatal, or, when asked, the status (0 for a record read).
int read_record(run_state &rs, string_view fmt, int ncoup, bool quiet_failure = false) {
  count_read(rs);
  fio::in r(indat, fmt, {.err = quiet_failure, .end = quiet_failure});
  r >> rs.isam;
  r.pairs(rs.s.isp.v, rs.s.ab.v, ncoup);
  return r.end();
}

// Writes the recoding lines of one name list to the console.
struct console_log final : recode_log {
  const char *fmt_recoded, *fmt_too_many;
  int stop_unit;
  console_log(const char *r, const char *t, int u) : fmt_recoded(r), fmt_too_many(t), stop_unit(u) {}
  void recoded(string_view from, string_view to) override {
    fio::out(con, fmt_recoded) << from << to;
  }
  void too_many(string_view name) override { fio::out(stop_unit, fmt_too_many) << name; }
};

// The end of a run that got past the file names: the closing empty line of the
// database file and the count of its entries.
[[noreturn]] void close_run(int64_t nline, int width = 8) {
  fio::out(iout, "(1X)").end();
  fio::flush_all();   // the database file is complete before its length is announced
  if (nline <= std::numeric_limits<int32_t>::max()) {
    fio::out(con, "(/,'Length of data array '," + iw(width) + ",/,/,1X,'End of data')")
        << static_cast<int32_t>(nline);
  } else {   // past the integers of the engine: the same field, made here
    fio::out(con, "(/,'Length of data array ',A,/,/,1X,'End of data')") << string_view(in_field(nline, width));
  }
  fio::close(indat);
  fio::close(iout);
  hold();
  fio::stop(0);
}

// The input file, asked for until one opens, and the output file: the default
// name is checked, a typed one is not. A batch run's names, which may be any
// length, take the place of the answers.
void open_files(run_state &rs) {
  const batch_run &batch = rs.batch;
  for (;;) {
    say("(1X,'Type name of input file (Halvern format) ...')");
    if (batch.on) {
      if (const int r = fio::open(indat, batch.input, fio::status_kw::old_, false, true); r != 0)
        refuse_file(rs, batch.input, r);
      break;
    }
    char fname[20];
    {
      fio::in r(kbd, "(A20)");
      r.chars(fname, 20);
      r.end();
    }
    if (fio::open(indat, {fname, 20}, fio::status_kw::old_, false, true) == 0) break;
    say("(1X,'*** ERROR ***  file does not exist',/,' Type another name')");
  }

  say("(1X,'Type name of output file (database format)',/,1X,"
      "'or press <RETURN> for default = SAMPLES.DAT')");
  if (batch.on) {
    const std::string &o = batch.output.empty() ? std::string("SAMPLES.DAT") : batch.output;
    if (const int r = fio::open(iout, o, fio::status_kw::new_, false, true); r != 0) refuse_file(rs, o, r);
  } else {
    char oname[20];
    {
      fio::in r(kbd, "(A20)");
      r.chars(oname, 20);
      r.end();
    }
    if (blank(oname, 20)) {
      if (fio::open(iout, "SAMPLES.DAT", fio::status_kw::new_, false, true) != 0) {
        say_stop(rs, "(/,/,1X,'** ERROR ** Cannot open SAMPLES.DAT for writing',/,1X,"
                     "'Delete or change name of existing file of that name')");
        finish();
      }
    } else {
      fio::open(iout, {oname, 20}, fio::status_kw::new_, false, false);
    }
  }
}

// How the data records are laid out: their format, the couplets per record
// and the cards before the first one.
struct layout {
  char fmt_text[30];
  int32_t ncoup;
  int nskip;
  string_view fmt() const { return {fmt_text, 30}; }
};

// The title and format card, the couplet count (from the format card, or from
// card 3, or taken to be 1) and a trial read of the first data card, so that a
// format or card that does not fit stops the run here. Leaves the file at the
// first data card. A file without its two first cards ends the run at once.
// A large run takes any count, its field as wide as the count.
layout read_layout(run_state &rs, fields &w) {
  char card1[80], card2[80];
  if (!read80(card1) || !read80(card2)) close_run(0);

  // The format text: 30 columns from the first non-blank one among 1 to 20.
  int p = 21;
  for (int i = 1; i <= 20; ++i) {
    if (card2[i - 1] != ' ') {
      p = i;
      break;
    }
  }
  layout d{};
  std::memcpy(d.fmt_text, card2 + (p - 1), 30);
  const string_view fmt = d.fmt();
  fio::out(con, "(1X,A30)") << fmt;

  // The couplet count from columns 69 and 70, and the first number of card 3.
  int32_t ncoup = 0;
  {
    fio::in r(card2 + 68, 2, 1, "(I2)", {.err = true});
    r >> ncoup;
    if (r.end() != 0) ncoup = 0;
  }
  int32_t n3 = 0;
  {
    fio::lin r(indat, {.err = true});
    r >> n3;
    if (r.end() != 0) n3 = 1;   // not a number: taken as if it were 1
  }

  // The data begin on card 4 only when card 3 holds the count.
  const bool count_on_card3 = ncoup == 0 && n3 > 1;
  const int nskip = count_on_card3 ? 3 : 2;
  fio::rewind(indat, false);
  skip(nskip);
  {
    int32_t isam = 0, isp = 0;
    float ab = 0.0f;
    fio::in r(indat, fmt, {.err = true});
    r >> isam >> isp >> ab;
    if (r.end() != 0) {
      say_stop(rs, count_on_card3
                   ? "(/,/,1X,'*** Error *** Format on card 2 has wrong syntax',/,1X,"
                     "'              or data on card 4 do not fit format')"
                   : "(/,/,1X,'*** Error *** Format on card 2 has wrong syntax',/,1X,"
                     "'              or data on card 3 do not fit format')");
      finish();
    }
  }
  if (ncoup > 0) {
    if (n3 != 1) {
      fio::out(con, "(/,1X,'Beware - number of items seems to be',I4,/,1X,"
                    "'yet first number on next card is    ',I4)")
          << ncoup << n3;
    }
  } else if (count_on_card3) {
    ncoup = n3;
  } else {
    say("(/,1X,'Number of couplets per line is taken to be 1',/,1X,"
        "'If wrong, put desired number as card 3 of data',/,1X,'Press <RETURN> to continue')");
    wait();
    ncoup = 1;
  }
  if (const int maxcpl = rs.s.lim.maxcpl; !rs.large && ncoup > maxcpl) {
    fio::out(stop_con(rs), "(/,/,1X,'*** ERROR ***  Number of couplets per record',I6,' exceeds',I6,/,1X,"
                  "'Program must be redimensioned and recompiled')")
        << ncoup << maxcpl;
    finish();
  }

  fio::rewind(indat, false);
  if (rs.large) w.cpl = std::max(w.cpl, chars(ncoup));
  if (ncoup != 1) fio::out(con, "(/,1X,'Number of couplets per line is'," + iw(w.cpl) + ")") << ncoup;
  skip(nskip);
  d.ncoup = ncoup;
  d.nskip = nskip;
  return d;
}

// The extent of the data: the highest species and sample numbers, and the
// name cards that each needs.
struct extent {
  int32_t ms, mt;   // highest species, highest sample
  int ns, nt;       // cards of species names, of sample names
};

// What a large run finds when it looks its data over: the highest numbers,
// the characters of the widest sample and species numbers, the database
// lines and the name cards.
struct survey {
  bool whole = true;   // read to the end record: no stop in the records
  int32_t ms = 0, mt = 0;
  int wsam = 1, wspe = 1;
  int64_t lines = 0;
  int32_t cards = 0;
};

// A large run's look over the data before its first pass, saying nothing.
// It reads the records as the first pass will and stops where that pass
// stops: at the end record, after a record with a negative number or one
// past large_top, or at a record that does not read (the first pass then
// ends there with the fatal report); after the end record it counts the
// name cards. Leaves the file at its first data card.
survey look_over(run_state &rs, const layout &d) {
  survey v;
  const int32_t *const isp = rs.s.isp.v;
  bool &whole = v.whole;
  for (;;) {
    if (read_record(rs, d.fmt(), d.ncoup, true) != 0) {
      whole = false;
      break;
    }
    const int32_t isam = rs.isam;
    if (isam == 0) break;
    v.wsam = std::max(v.wsam, chars(isam));
    v.mt = std::max(v.mt, isam);
    bool stops = isam < 0;
    for (int j = 0; j < d.ncoup; ++j) {
      v.wspe = std::max(v.wspe, chars(isp[j]));
      v.ms = std::max(v.ms, isp[j]);
      stops = stops || isp[j] < 0;
      v.lines += isp[j] != 0;
    }
    if (stops || v.ms > large_top || v.mt > large_top) {
      whole = false;
      break;
    }
  }
  if (whole) {
    card spare;
    while (read_card(spare)) {
      if (v.cards == large_top) fio::fatal(fio::e_space, "malloc failure");   // more than any store holds
      ++v.cards;
      count_read(rs);
    }
  }
  fio::rewind(indat, false);
  skip(d.nskip);
  return v;
}

// A large run's stores and fields, sized from its survey: the stores made
// afresh, so that the first pass begins on an empty record as a classic
// one does. A run that will stop in its first pass needs the record alone.
void size_from(run_state &rs, const layout &d, const survey &v, fields &w) {
  if (v.whole) rs.s.reset({.maxnum = std::max(v.ms, v.mt), .maxcpl = d.ncoup, .maxcrd = v.cards});
  else rs.s.reset({.maxnum = 0, .maxcpl = d.ncoup, .maxcrd = 0});
  w.sam = std::max(w.sam, v.wsam);
  w.spe = std::max(w.spe, v.wspe);
  w.negspe = std::max(w.negspe, v.wspe);
  w.negsam = std::max(w.negsam, v.wsam);
  w.lines = std::max(w.lines, chars(v.lines));
}

[[noreturn]] void file_changed(const run_state &rs) {
  say_stop(rs, "(/,/,1X,'*** ERROR ***  Data file changed while it was read')");
  finish();
}

// First pass: checks and extent. The highest sample number is the highest
// read, so that every sample of the file is named even when the numbers go
// down. Leaves the file after the end record.
extent first_pass(run_state &rs, const layout &d, const fields &w) {
  const int32_t maxnum = rs.large ? large_top : rs.s.lim.maxnum;
  const std::string warn = "(1X,'*** BEWARE *** Non-sequential sample numbers',2" + iw(w.sam) + ")";
  const int32_t *const isp = rs.s.isp.v;
  int32_t prev = 0, ms = 0, mt = 0;   // previous sample, highest species, highest sample
  int nwarn = 0;
  for (;;) {
    read_record(rs, d.fmt(), d.ncoup);
    const int32_t isam = rs.isam;
    if (isam == 0) break;
    if (isam != prev) {
      if (isam % 100 == 0) fio::lout(con) << "Reading sample " << isam;
      if (isam != prev + 1) {
        fio::out(con, warn) << prev << isam;
        if (++nwarn == 1) {
          say("(/,1X,'Press <RETURN> to continue')");
          wait();
        }
      }
      prev = isam;
      if (isam > mt) mt = isam;
    }
    int32_t neg = 0;   // the record's first negative species number
    for (int j = 0; j < d.ncoup; ++j) {
      if (isp[j] > ms) ms = isp[j];
      if (isp[j] < 0 && neg == 0) neg = isp[j];
    }
    if (ms > maxnum) {
      fio::out(stop_con(rs), "(/,/,1X,'*** ERROR ***  Species number'," + iw(w.spe) + ",'exceeds'," +
                                 iw(w.spe) + ",/,1X,'Program must be redimensioned and recompiled')")
          << ms << maxnum;
      finish();
    }
    if (mt > maxnum) {
      fio::out(stop_con(rs), "(/,/,1X,'*** ERROR ***  Sample number'," + iw(w.sam) + ",'exceeds'," +
                                 iw(w.sam) + ",/,1X,'Program must be redimensioned and recompiled')")
          << mt << maxnum;
      finish();
    }
    if (neg < 0) {
      fio::out(stop_con(rs), "(/,/,1X,'*** ERROR ***  Negative species number'," + iw(w.negspe) +
                                 ",' in sample'," + iw(w.negsam) + ",/,1X,'Program cannot use it')")
          << neg << isam;
      finish();
    }
    if (isam < 0) {
      fio::out(stop_con(rs), "(/,/,1X,'*** ERROR ***  Negative sample number'," + iw(w.negsam) +
                                 ",/,1X,'Program cannot use it')")
          << isam;
      finish();
    }
  }

  // A large run's stores hold what the survey found.
  if (rs.large && (ms > rs.s.lim.maxnum || mt > rs.s.lim.maxnum)) file_changed(rs);
  fio::out(con, "(/,1X,'Highest species number in data matrix is'," + iw(w.spe) + ")") << ms;
  fio::out(con, "(1X,'Highest sample number in data matrix is '," + iw(w.sam) + ",/)") << mt;
  return {.ms = ms, .mt = mt, .ns = ms / 10 + (ms % 10 != 0), .nt = mt / 10 + (mt % 10 != 0)};
}

// Every card left is a name card: into com1, at most maxcrd of them (a large
// run: those the survey counted). Returns their number; too many cards, or
// fewer than the species names need, end the run.
int read_name_cards(run_state &rs, const extent &e) {
  const store<card> &com1 = rs.s.com1;
  const int maxcrd = rs.s.lim.maxcrd;
  int n = 0;
  for (;;) {
    card spare;
    if (!read_card(n < maxcrd ? com1(n + 1) : spare)) break;
    if (n == maxcrd) {
      if (rs.large) file_changed(rs);
      fio::out(stop_con(rs), "(/,/,1X,'*** ERROR ***  More name cards than',I6,/,1X,"
                    "'Program must be redimensioned and recompiled')")
          << maxcrd;
      finish();
    }
    ++n;
    count_read(rs);
  }
  if (n < e.ns) {
    say_stop(rs, "(/,/,1X,'*** Not enough species names ***')");
    finish();
  }
  return n;
}

// The n name cards shared out: the species names (half, blank, half) into
// com2, the sample names into com3, "No Name" for a blank field and for the
// samples no card is left for; blanks in every name become underscores.
// Rewinds the data file for the second pass.
void share_names(run_state &rs, int n, const extent &e) {
  const store<card> &com1 = rs.s.com1;
  const store<name9> &com2 = rs.s.com2;
  const store<name8> &com3 = rs.s.com3;
  const int nc = spcards(com1, n, e.ns, e.nt, e.ms);   // cards of species names
  if (const int maxspc = rs.s.lim.maxspc(); !rs.large && nc > maxspc) {
    fio::out(stop_con(rs), "(/,/,1X,'*** ERROR ***  Species names take',I6,' cards, more than',I6,/,1X,"
                  "'Program must be redimensioned and recompiled')")
        << nc << maxspc;
    finish();
  }
  const int m = e.nt < n - nc ? e.nt : n - nc;   // cards of sample names

  // Only the names up to the highest numbers are kept: no other is used.
  for (int q = 1; q <= e.ns; ++q) {
    for (int k = 0; k < 10 && (q - 1) * 10 + k < e.ms; ++k) {
      const name8 &w = com1(q).nam[k];
      name9 &s = com2((q - 1) * 10 + k + 1);
      if (blank(w)) {
        std::memcpy(s.c, "No Name  ", 9);
      } else {
        std::memcpy(s.c, w.c, 4);
        s.c[4] = ' ';
        std::memcpy(s.c + 5, w.c + 4, 4);
      }
    }
  }
  for (int q = 1; q <= m; ++q) {
    for (int k = 0; k < 10 && (q - 1) * 10 + k < e.mt; ++k) {
      const name8 &w = com1(nc + q).nam[k];
      name8 &s = com3((q - 1) * 10 + k + 1);
      if (blank(w)) std::memcpy(s.c, "No Name ", 8);
      else s = w;
    }
  }
  for (int64_t i = 10 * int64_t{m} + 1; i <= e.mt; ++i)   // no card left
    std::memcpy(com3(static_cast<int>(i)).c, "No Name ", 8);
  fio::rewind(indat, false);
  for (int i = 1; i <= e.mt; ++i) underscores(com3(i));
  for (int j = 1; j <= e.ms; ++j) underscores(com2(j));
}

// Unique names: the samples first, then the species; a name repeated more
// often than the digits allow ends the run.
void unique_names(run_state &rs, const extent &e) {
  stores &s = rs.s;
  int nbad = 0;
  console_log samlog("('RECODED ',A8,' as ',A8)",
                     "(/,'*** Too many repeats of sample name ',A8,' ***',/)", stop_con(rs));
  if (!uniq8({s.com3.from(1)}, {s.iorder.from(1)}, e.mt, {s.badsam.from(1)}, nbad, samlog, s.counts))
    finish();
  console_log splog("('RECODED ',A9,' as ',A9)",
                    "(/,'*** Too many repeats of species name ',A9,' ***',/)", stop_con(rs));
  if (!uniq9({s.com2.from(1)}, {s.jorder.from(1)}, e.ms, {s.badsp.from(1)}, nbad, splog, s.counts))
    finish();
}

// Second pass: one line per occurrence, in the order of the file. Returns the
// number of lines written.
int64_t second_pass(run_state &rs, const layout &d, const extent &e) {
  const store<name9> &com2 = rs.s.com2;
  const store<name8> &com3 = rs.s.com3;
  const int32_t *const sp = rs.s.isp.v;
  const float *const ab = rs.s.ab.v;
  skip(d.nskip);
  int64_t nline = 0;
  for (;;) {
    read_record(rs, d.fmt(), d.ncoup);
    const int32_t isam = rs.isam;
    if (isam == 0) break;
    for (int j = 0; j < d.ncoup; ++j) {
      const int32_t isp = sp[j];
      if (isp == 0) continue;
      if (isam < 1 || isam > e.mt || isp < 0 || isp > e.ms) file_changed(rs);   // only if the file changed meanwhile
      fio::out(iout, "(A8,1X,A9,2X,F6.1)")
          << string_view(com3(isam).c, 8) << string_view(com2(isp).c, 9) << ab[j];
      ++nline;
    }
  }
  return nline;
}

}  // namespace

void refuse_file(run_state &rs, std::string_view name, int st) {
  rs.refusal = "triplout: " + std::string(name) + ": " + fio::open_reason(st);
  fio::stop(2);
}

void hold() {
  fio::flush_all();   // no closing text after a write that was lost
  fio::work_complete();   // from here an interrupt leaves the files
  say("(/,/,/,/,'*** Program finished  ***',/,/,/,'Press <RETURN> to exit',/,/,/,"
      "'*************************')");
  // The run's work is complete: an input that has ended counts as Return.
  char ch;
  fio::in r(kbd, "(A1)", {.end = true});
  r.chars(&ch, 1);
  r.end();
}

void triplo(run_state &rs) {
  look_for_cancel(rs);
  say("(1X,'TRIPLOUT  condensed data to database format, by the triplout authors, "
      "December 2026',/,/,1X,'Converts Halvern Condensed format to database format',/,/)");
  open_files(rs);
  fields w;
  const layout d = read_layout(rs, w);
  if (rs.large) {
    rs.s.reset({.maxnum = 0, .maxcpl = d.ncoup, .maxcrd = 0});   // the record alone
    size_from(rs, d, look_over(rs, d), w);
  }
  const extent e = first_pass(rs, d, w);
  const int n = read_name_cards(rs, e);
  look_for_cancel(rs);
  share_names(rs, n, e);
  unique_names(rs, e);
  look_for_cancel(rs);
  close_run(second_pass(rs, d, e), w.lines);
}

}  // namespace tri
