// The shortcuts of formatted input (the walk's common steps, the fields read
// straight from the record, the bulk reads of pairs and of pairs of words)
// against the general walk and editors item by item: the same values,
// statuses and positions left, on random records under formats that mix
// data, groups, repeats and control descriptors; and the same walk and
// folding frames left behind.
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "format/engine.h"
#include "format/stmt.h"
#include "tests/format/helpers.h"

using fio_test::in_unit;
using fio_test::input;

namespace {

constexpr fio::ctl handled{.err = true, .end = true};

constexpr const char *formats[] = {
    "(I4,16(I4,F3.0))", "(I5,10(I4,F3.0))",  "(I3,F4.1)",         "(2(I2,F3.1),I1)",
    "(BZ,I4,F3.0)",     "(I4,2X,F5.2)",      "(3(2(I2,F3.1),1X),I1)", "(I3,(I2,F3.0))",
    "(F6.2,E8.3,D5.1,G6.2)", "(2P,F4.1,I3)", "(-1P,F3.0,I2)",    "(I2,/,F3.0)",
    "(T5,I3,TL2,F4.1)", "(20I4)",            "(I12,F12.0)",       "(0(I2),I3,2(F2.0))",
    "(I1,F1.0)",        "(2(3(I2),F3.0))",   "(I3,'ab',F3.1)",    "(I4,:,F3.0)",
    "(I3,5(I10,F8.2))", "(I2,4(I3,E6.1))",   "(I2,4(F3.0,I2))",   "(I1,3(I2,F2.0),2X)",
    "(I2,3(1X),F3.0)",  "(I1,5(2X,1X),I2)",  "(2(3X,2(T2)),I3,4(TR1,TL1),F2.0)", "(I1,3(/),I2)",
    "(I0,F0.0,I2)",     "(BN,I3,BZ,F3.1,BN,F2.0)", "(O3,I3,Z2,L2,F3.0)", "(A2,I3,F4.2)",
    "(I1,6(I4,F4.2))",  "(I2,6(I1,F1.0))",   "(I2,-2P,6(I3,F2.0))", "(I3,12P,4(I2,F3.0))",
    "(20A4)",           "(A4,2(A2,A5),3A4)", "(2A4,/,A1,2X,A)",   "(I2,5A4,TL3,A4)",
};

// Characters of the random records: mostly digits and blanks, with the
// characters that end or spoil a field.
constexpr char alphabet[] = "0123456789012345678901234567890      +-.,.EDxd\t";

struct gen {
  std::mt19937 r;
  explicit gen(unsigned seed) : r(seed) {}
  unsigned below(unsigned n) { return static_cast<unsigned>(r() % n); }
  std::string record() {
    std::string t;
    unsigned len = below(4) == 0 ? below(8) : below(60);
    for (unsigned k = 0; k < len; ++k) t += alphabet[below(sizeof alphabet - 1)];
    return t;
  }
  // A record of couplets as data files hold them: fields of blanks before
  // digits, with now and then a blank after a digit, a sign, a point or a
  // comma in them.
  std::string plain_record() {
    std::string t;
    unsigned len = below(120);
    while (t.size() < len) {
      unsigned w = 1 + below(4), blanks = below(w + 1);
      for (unsigned k = 0; k < w; ++k) t += k < blanks ? ' ' : static_cast<char>('0' + below(10));
      if (below(12) == 0) t[t.size() - 1 - below(w)] = " +-.,x"[below(6)];
    }
    return t;
  }
};

// What a run of statements read: every item's bits after its statement, and
// every status, in order.
using log = std::vector<std::uint64_t>;

// The walk of the latest statement and the folding frames, which the
// shortcuts must leave as the general walk leaves them.
void walk_after(log &out) {
  const fio::walk_state &w = fio::statement().w;
  out.push_back(static_cast<std::uint64_t>(w.cur) << 32 | static_cast<std::uint32_t>(w.ncount));
  out.push_back(static_cast<std::uint64_t>(w.nret) << 8 | (w.moved ? 4 : 0) | (w.pass_moved ? 2 : 0) | (w.again ? 1 : 0));
  out.push_back(static_cast<std::uint64_t>(w.taken));
  for (int k = 0; k < fio::max_nest + 2; ++k) {
    out.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(w.count[k])) << 32 |
                  static_cast<std::uint32_t>(w.ret[k]));
    const fio::fold_pass &f = fio::fold_frames()[k];
    for (long long v : {f.taken, f.events, f.progress, f.start.a, f.start.b, f.da, f.db, f.saved_lo,
                        f.saved_hi, f.acc_lo, f.acc_hi})
      out.push_back(static_cast<std::uint64_t>(v));
    for (long long v : f.start.o) out.push_back(static_cast<std::uint64_t>(v));
    out.push_back((f.took ? 2u : 0u) | (f.have_prev ? 1u : 0u));
  }
}

// One statement of nitems items of the kinds drawn from kinds (bit k set: a
// real, else an integer; bit 31: a double for the reals).
void statement(fio::in &r, std::uint32_t kinds, int nitems, log &out) {
  std::int32_t iv[40];
  float fv[40];
  double dv[40];
  for (int k = 0; k < nitems; ++k) {
    iv[k] = -7;
    fv[k] = -7.0f;
    dv[k] = -7.0;
    if ((kinds >> (k % 31)) & 1) {
      if (kinds >> 31) r >> dv[k];
      else r >> fv[k];
    } else {
      r >> iv[k];
    }
  }
  out.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.end())));
  walk_after(out);
  for (int k = 0; k < nitems; ++k) {
    out.push_back(static_cast<std::uint32_t>(iv[k]));
    out.push_back(std::bit_cast<std::uint32_t>(fv[k]));
    out.push_back(std::bit_cast<std::uint64_t>(dv[k]));
  }
}

// A statement of an integer (when lead is set) and npairs pairs of an
// integer and a real, read as pairs at once (bulk) or item by item.
void pairs_statement(fio::in &r, bool lead, int npairs, bool bulk, log &out) {
  std::int32_t first = -7, iv[20];
  float fv[20];
  for (int k = 0; k < 20; ++k) {
    iv[k] = -7;
    fv[k] = -7.0f;
  }
  if (lead) r >> first;
  if (bulk) {
    r.pairs(iv, fv, npairs);
  } else {
    for (int k = 0; k < npairs; ++k) r >> iv[k] >> fv[k];
  }
  out.push_back(static_cast<std::uint32_t>(r.end()));
  walk_after(out);
  out.push_back(static_cast<std::uint32_t>(first));
  for (int k = 0; k < 20; ++k) {
    out.push_back(static_cast<std::uint32_t>(iv[k]));
    out.push_back(std::bit_cast<std::uint32_t>(fv[k]));
  }
}

// Reads a file of random records under fmt, statement by statement, until end
// of file or 40 statements; half the statements read pairs (at once when bulk).
log read_file(const std::string &text, bool bz, const char *fmt, unsigned seed, bool bulk) {
  input(text, bz);
  for (int k = 0; k < fio::fold_levels; ++k) fio::fold_frames()[k] = {};
  gen g(seed);
  log out;
  for (int n = 0; n < 40; ++n) {
    fio::in r(in_unit, fmt, handled);
    const std::uint32_t kinds = static_cast<std::uint32_t>(g.r());
    const int nitems = 1 + static_cast<int>(g.below(36));
    if (kinds & 0x40000000)
      pairs_statement(r, kinds & 1, nitems % 21, bulk, out);
    else
      statement(r, kinds, nitems, out);
    if (fio::cx().last_status == fio::st_eof) break;
  }
  fio::close(in_unit);
  return out;
}

// Reads a file of random records under fmt as statements of pairs of words
// (at once when bulk, else item by item), after an integer now and then,
// until end of file or 40 statements.
log read_words(const std::string &text, const char *fmt, unsigned seed, bool bulk) {
  input(text);
  for (int k = 0; k < fio::fold_levels; ++k) fio::fold_frames()[k] = {};
  gen g(seed);
  log out;
  for (int n = 0; n < 40; ++n) {
    fio::in r(in_unit, fmt, handled);
    std::int32_t first = -7;
    fio::word a[12], b[12];
    for (int k = 0; k < 12; ++k) a[k] = b[k] = fio::make_word("?!?!");
    if (g.below(3) == 0) r >> first;
    const int npairs = static_cast<int>(g.below(13));
    if (bulk) {
      r.word_pairs(a, b, npairs);
    } else {
      for (int k = 0; k < npairs; ++k) r >> a[k] >> b[k];
    }
    out.push_back(static_cast<std::uint32_t>(r.end()));
    walk_after(out);
    out.push_back(static_cast<std::uint32_t>(first));
    for (int k = 0; k < 12; ++k) {
      out.push_back(std::bit_cast<std::uint32_t>(a[k]));
      out.push_back(std::bit_cast<std::uint32_t>(b[k]));
    }
    if (fio::cx().last_status == fio::st_eof) break;
  }
  fio::close(in_unit);
  return out;
}

// An internal read of the records, each padded to the longest.
log read_internal(const std::vector<std::string> &recs, const char *fmt, unsigned seed) {
  std::size_t len = 0;
  for (const auto &t : recs) len = std::max(len, t.size());
  std::string buf;
  for (const auto &t : recs) buf += t + std::string(len - t.size(), ' ');
  gen g(seed);
  log out;
  for (int k = 0; k < fio::fold_levels; ++k) fio::fold_frames()[k] = {};
  fio::in r(buf.data(), static_cast<int>(len), static_cast<int>(recs.size()), fmt, handled);
  statement(r, static_cast<std::uint32_t>(g.r()), 1 + static_cast<int>(g.below(40)), out);
  return out;
}

struct shortcuts_off {
  explicit shortcuts_off(bool off) { fio::cx().in_shortcuts = !off; }
  ~shortcuts_off() { fio::cx().in_shortcuts = true; }
};

// Seeds past 60 give records of plain couplets, which the bulk read of
// pairs takes several at once.
TEST(in_shortcuts, same_as_the_general_path) {
  for (unsigned seed = 1; seed <= 90; ++seed) {
    gen g(seed * 7919);
    std::vector<std::string> recs;
    unsigned nrec = 1 + g.below(12);
    std::string text;
    for (unsigned k = 0; k < nrec; ++k) {
      recs.push_back(seed > 60 ? g.plain_record() : g.record());
      text += recs.back();
      if (k + 1 < nrec || g.below(3) != 0) text += g.below(5) == 0 ? "\r\n" : "\n";   // a last line without line end too
    }
    bool bz = g.below(4) == 0;
    for (const char *fmt : formats) {
      for (int fold = 0; fold <= 1; ++fold) {
        SCOPED_TRACE(std::string(fmt) + " seed " + std::to_string(seed) + " fold " + std::to_string(fold));
        fio::cx().fold_passes = fold == 1;
        log want, got;
        {
          shortcuts_off off(true);
          want = read_file(text, bz, fmt, seed, false);
        }
        got = read_file(text, bz, fmt, seed, true);
        EXPECT_EQ(got, want);
        {
          shortcuts_off off(true);
          want = read_internal(recs, fmt, seed);
        }
        got = read_internal(recs, fmt, seed);
        EXPECT_EQ(got, want);
        if (std::string_view(fmt).find('A') != std::string_view::npos) {
          {
            shortcuts_off off(true);
            want = read_words(text, fmt, seed, false);
          }
          got = read_words(text, fmt, seed, true);
          EXPECT_EQ(got, want);
        }
        fio::cx().fold_passes = true;
      }
    }
  }
}

}  // namespace
