// The start-up screens, the prompt, the closing sequence and the numeric
// answer primitives. Questions and accepted answers reach the console and the
// listing; messages about bad answers reach the console only, so the listing
// records exactly the accepted dialogue.
#include "dichotab/base/dialog.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "dichotab/base/put.h"
#include "dichotab/base/questions.h"
#include "dichotab/base/run_state.h"
#include "dichotab/base/wide.h"

namespace dt {

namespace {

// A line of n blanks: a literal, since a skip that no character follows adds
// nothing to a record.
std::string blanks_fmt(int n) { return "('" + std::string(n, ' ') + "')"; }

void wait_return() { fio::lin(kbd).end(); }   // reads one line, ignores it

}  // namespace

void read20(char (&ans)[20]) {
  std::memset(ans, ' ', sizeof ans);
  fio::in r(kbd, "(A20)");
  r.chars(ans, 20);
  r.end();
}

void screen() {
  blank_lines(10);
  put(con, "(36X,'DICHOTAB')");
  blank_lines(1);
  put(con, "(17X,'Divisive two-way classification of samples and species')");
  put(con, blanks_fmt(58));
  put(con, blanks_fmt(53));
  blank_lines(2);
  put(con, "(17X,'             Version 1.2, written')");
  put(con, "(17X,'by the dichotab authors, 2024-2026')");
  blank_lines(1);
  blank_lines(5);
  put(con, "(1X,'Press <RETURN> to continue')");
  wait_return();
  blank_lines(2);
  put(con, "(/,/,/,18X,'A windowed edition is recommended for general use;',/,"
           "18X,'this console edition is the distribution itself.',/)");
  put(con, "(/,/,/,18X,'                                       ',/,17X,'                                  ',/,/,/,17X,'Data input is in Halvern Condensed Format',/)");
  blank_lines(3);
  put(con, "(1X,'Press <RETURN> to continue')");
  wait_return();
}

void prompt() { put(con, "(1X,' > ',$)"); }

void hold() {
  if (const run_state &rs = this_run(); rs.closing) rs.closing();
  fio::flush_all();   // no closing text after a write that was lost
  fio::work_complete();   // from here an interrupt leaves the files
  put(con, "(/,/,/,/,'*** Program finished  ***',/,/,/,'Press <RETURN> to exit',/,/,/,'*************************')");
  // The run's work is complete: an input that has ended counts as Return.
  char c = ' ';
  fio::in r(kbd, "(A1)", {.end = true});
  r.chars(&c, 1);
  r.end();
  fio::stop(this_run().stop_status);
}

void echo_name(int unit, std::string_view name) {
  if (name.size() > 20) {
    fio::out(unit, "(1X,A)") << name;
    return;
  }
  char f[20];
  std::memset(f, ' ', sizeof f);
  std::memcpy(f, name.data(), name.size());
  fio::out(unit, "(1X,A20)").chars(f, 20);
}

void echo_name(unit_pair u, std::string_view name) {
  echo_name(u.first, name);
  echo_name(u.second, name);
}

void para(int &ival, int imin, int imax, int idef) {
  put(con_lst, "(1X,'PRESS <RETURN> FOR DEFAULT ( =',I3,');','  OR TYPE (INTEGER) VALUE REQUIRED,',/,1X,'WHICH MUST NOT LIE OUTSIDE LIMITS',2I6)",
      idef, imin, imax);
  char ans[20];
  for (;;) {
    ival = idef;
    prompt();
    read20(ans);
    int p = 0;
    while (p < 20 && ans[p] == ' ') ++p;
    if (p == 20) {
      put(lst_con, "(1X,'ANSWER = <DEFAULT>')");
      return;
    }
    // Digit by digit under (I1): a sign or a comma reads as 0, anything else
    // but a digit fails. The number ends at the next blank or at column 20.
    std::int64_t v = 0;
    bool bad = false, wide = false;
    char last = ' ';
    for (; p < 20; ++p) {
      last = ans[p];
      if (last == ' ') break;
      std::int32_t d = 0;
      fio::in r(&ans[p], 1, 1, "(I1)", {.err = true});
      r >> d;
      if (r.end() != 0) {
        bad = true;
        break;
      }
      if (!wide) v = 10 * v + d;
      if (v > INT32_MAX) wide = true;   // refused like any value above the limits
    }
    if (!bad && !wide && v >= imin && v <= imax) {
      ival = static_cast<int>(v);
      put(lst_con, "(1X,'ANSWER=',I5)", ival);
      return;
    }
    fio::out(con, "(1X,'*** INADMISSIBLE ENTRY ***',A1)").chars(&last, 1);
  }
}

void vpara(vec<std::int32_t> ivec, int nval, int imin, int imax) {
  char ans[20];
  for (;;) {
    put(lst_con, "(1X,'PRESS <RETURN> FOR DEFAULT VALUES (I.E. ALL VALUES',' SET TO 1)',/,1X,'OR TYPE 1 IF NON-DEFAULT VALUES ARE TO BE',' ENTERED')");
    prompt();
    read20(ans);
    for (;;) {
      int p = 0;
      while (p < 20 && ans[p] == ' ') ++p;
      if (p == 20) {
        put(lst_con, "(1X,'ANSWER= <DEFAULT>')");
        for (int i = 1; i <= nval; ++i) ivec(i) = questions::level_default;
        return;
      }
      if (ans[p] == '1' && (p == 19 || ans[p + 1] == ' ')) break;
      put(con, "(1X,'*** INADMISSIBLE VALUE - REENTER')");
      read20(ans);
    }
    put(lst_con, "(1X,'ANSWER=',I5)", 1);
    put(lst_con, "(1X,'NOW',I5,'  INTEGER VALUES MUST BE SUPPLIED',/,1X,'NONE OF WHICH MUST LIE OUTSIDE LIMITS',2I9)",
         nval, imin, imax);
    {
      fio::lin r(kbd);
      for (int i = 1; i <= nval; ++i) r >> ivec(i);
      r.end();
    }
    put(con_lst, "(1X,'ANSWER = ')");
    put(con, "(1X,20I4)", entries<std::int32_t>{ivec.p, nval});
    put(lst, "(1X,20I6)", entries<std::int32_t>{ivec.p, nval});
    int i = 1;
    while (i <= nval && ivec(i) >= imin && ivec(i) <= imax) ++i;
    if (i > nval) return;
    put(con_lst, "(1X,'*** BEWARE ***  UNACCEPTABLE VALUE',I6,2X,' - TRY AGAIN')", ivec(i));
  }
}

void omit(vec<std::int32_t> iflag, int nflag) {
  int ians = 0;
  para(ians, questions::no, questions::yes, questions::no);
  if (ians == questions::no) return;
  put(con_lst, "(1X,'ENTER NUMBERS (NOT NAMES) OF ITEMS TO BE ','OMITTED',/,1X,'ONE PER LINE, ENDING LIST WITH A -1.',/,1X,'OTHER NEGATIVE NUMBERS DENOTE SEQUENCES.  FOR EXAMPLE ',/,1X,'A 4 FOLLOWED BY A -8 OMITS ITEMS 4 THROUGH 8.')");
  int pend = 0;   // pending start of a sequence; 0 when there is none
  std::int32_t k = 0;   // a null answer keeps the number read before
  for (;;) {
    {
      fio::lin r(kbd);
      r >> k;
      r.end();
    }
    if (k == -1) {
      put(lst_con, "(1X,9X,I6)", k);
      return;
    }
    if (k >= 1 && k <= nflag) {
      iflag(k) = 0;
      put(lst_con, wide("(1X,'OMIT ITEM',I6)", {widths().item}), k);
      pend = k;
    } else if (k <= 0 && pend != 0 && k < -pend && k >= -nflag) {
      for (int i = pend; i <= -k; ++i) iflag(i) = 0;
      put(lst_con, wide("(1X,'OMIT ITEMS',2I5)", {widths().item + 1}), pend, k);
      pend = 0;
    } else {
      put(lst_con, wide("(1X,'*** BEWARE *** INADMISSIBLE NUMBER',I6,' - IGNORED')", {widths().typed + 1}), k);
      if (this_run().notes) put(warn_note, wide("(1X,'*** BEWARE *** INADMISSIBLE NUMBER',I6,' - IGNORED')", {widths().typed + 1}), k);
    }
  }
}

}  // namespace dt
