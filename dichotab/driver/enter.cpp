#include "dichotab/driver/enter.h"

#include "dichotab/driver/run.h"
#include "dichotab/base/dialog.h"
#include "dichotab/base/put.h"
#include "dichotab/base/questions.h"

namespace dt {

namespace {

namespace q = questions;

static_assert(maxcut == q::cut_levels.hi, "the tables hold every cut level the dialogue takes");

// A question answered by one number: its text to the console and the listing,
// then the answer within its limits.
void ask(const q::question &a, int &v) {
  put(con_lst, a.prompt);
  para(v, a.lo, a.hi, a.def);
}

// The cut levels: their number, then the levels themselves, non-decreasing
// and each within the integer range once multiplied by 1000. Asked again from
// the number of levels until both hold.
void cut_levels(int &ncut, vec<std::int32_t> icut) {
  float cut[maxcut];
  for (;;) {
    ask(q::cut_levels, ncut);
    if (ncut == q::cut_levels.def) {
      ncut = static_cast<int>(q::default_cuts.size());
      for (int i = 0; i < ncut; ++i) cut[i] = q::default_cuts[i];
    } else {
      put(con_lst, "(1X,'ANSWER = ',I2)", ncut);
      put(con_lst, "(/,1X,'NOW ENTER',I4,'  CUT LEVELS')", ncut);
      for (float &c : cut) c = 0.0f;   // a null value leaves 0
      {
        fio::lin r(kbd);
        for (int i = 0; i < ncut; ++i) r >> cut[i];
        r.end();
      }
      bool order = true;
      for (int i = 1; i < ncut; ++i)
        if (cut[i] < cut[i - 1]) order = false;
      if (!order) {
        put(con_lst, "(1X,'*** BEWARE ***   CUT LEVELS OUT OF ORDER - TRY',' AGAIN')");
        continue;
      }
      bool range = true;
      for (int i = 0; i < ncut; ++i)
        if (!q::cut_in_range(cut[i])) range = false;
      if (!range) {
        put(con_lst, "(1X,'*** BEWARE ***   CUT LEVEL OUT OF RANGE - TRY',' AGAIN')");
        continue;
      }
    }
    put(con_lst, "(/,1X,'CUT LEVELS',/,1X,9F8.2)", entries<float>{cut, ncut});
    // Formed like the abundance code, in double, so that an abundance equal to
    // a cut level reaches it; truncated toward zero.
    for (int i = 1; i <= ncut; ++i)
      icut(i) = static_cast<std::int32_t>(q::thousandfold(cut[i - 1]));
    return;
  }
}

}  // namespace

void enter(int nspe, int &ncut, vec<std::int32_t> icut, int &mingrp, int &maxind, int &maxtab,
           int &maxlev, int &idiagr, int &iordf, vec<std::int32_t> levwt,
           vec<std::int32_t> levpot, vec<std::int32_t> indord) {
  const batch_run &batch = this_run().batch;
  put(con_lst, "(1X,'NOW ENTER INPUT PARAMETERS',/,1X)");
  cut_levels(ncut, icut);
  ask(q::min_group, mingrp);
  ask(q::max_indicators, maxind);
  ask(q::max_table, maxtab);
  ask(q::max_level, maxlev);
  ask(q::diagrams, idiagr);
  ask(q::ordering, iordf);
  if (iordf == q::yes) {
    put(con_lst, "(1X,'Name of file for ordering')");
    char name[20];
    for (;;) {
      prompt();
      if (batch.on) {   // a batch run's name, any length
        echo_name(con_lst, batch.ordering);
        const int r = fio::open(ord, batch.ordering, fio::status_kw::new_, false, true);
        if (r != 0) refuse_file(batch.ordering, r);
        break;
      }
      read20(name);
      echo_name(con_lst, {name, 20});
      if (fio::open(ord, std::string_view(name, 20), fio::status_kw::new_, false, true) == 0) break;
      fio::lout(con) << " *** FILE ALREADY EXISTS - TYPE ANOTHER NAME ***";
    }
  }
  put(con_lst, q::level_weights.prompt);
  vpara(levwt, ncut, q::level_weights.lo, q::level_weights.hi);
  put(con_lst, q::indicator_potentials.prompt);
  vpara(levpot, ncut, q::indicator_potentials.lo, q::indicator_potentials.hi);
  put(con_lst, q::no_indicators.prompt);
  for (int s = 1; s <= nspe; ++s) indord(s) = 1;
  omit(indord, nspe);
}

}  // namespace dt
