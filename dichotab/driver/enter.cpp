#include "dichotab/driver/enter.h"

#include "dichotab/driver/cli.h"
#include "dichotab/driver/dialog.h"
#include "dichotab/driver/put.h"

namespace dt {

namespace {

// The cut levels: their number, then the levels themselves, non-decreasing
// and each within the integer range once multiplied by 1000. Asked again from
// the number of levels until both hold.
void cut_levels(int &ncut, vec<std::int32_t> icut) {
  float cut[9];
  for (;;) {
    put(con_lst, "(1X,'ENTER NUMBER (IN RANGE 1 TO 9) OF PSEUDOSPCIES CUT',' LEVELS',/,1X,'OR USE DEFAULT CUT LEVELS',', WHICH ARE 0 2 5 10 20.')");
    para(ncut, 1, 9, 0);
    if (ncut == 0) {
      ncut = 5;
      const float def[5] = {0.0f, 2.0f, 5.0f, 10.0f, 20.0f};
      for (int i = 0; i < 5; ++i) cut[i] = def[i];
    } else {
      put(con_lst, "(1X,'ANSWER = ',I2)", ncut);
      put(con_lst, "(/,1X,'NOW ENTER',I4,'  CUT LEVELS')", ncut);
      for (int i = 0; i < 9; ++i) cut[i] = 0.0f;   // a null value leaves 0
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
      for (int i = 0; i < ncut; ++i) {
        const double d = static_cast<double>(cut[i]) * 1000.0 + 0.5;
        if (!(d > -2147483649.0 && d < 2147483648.0)) range = false;
      }
      if (!range) {
        put(con_lst, "(1X,'*** BEWARE ***   CUT LEVEL OUT OF RANGE - TRY',' AGAIN')");
        continue;
      }
    }
    put(con_lst, "(/,1X,'CUT LEVELS',/,1X,9F8.2)", entries<float>{cut, ncut});
    // Formed like the abundance code, in double, so that an abundance equal to
    // a cut level reaches it; truncated toward zero.
    for (int i = 1; i <= ncut; ++i)
      icut(i) = static_cast<std::int32_t>(static_cast<double>(cut[i - 1]) * 1000.0 + 0.5);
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
  put(con_lst, "(/,1X,'ENTER MINIMUM GROUP SIZE FOR DIVISION')");
  para(mingrp, 2, 10000, 5);
  put(con_lst, "(/,1X,'ENTER MAXIMUM NUMBER OF INDICATORS PER DIVISION')");
  para(maxind, 0, 15, 7);
  put(con_lst, "(/,1X,'ENTER MAXIMUM NUMBER OF SPECIES IN FINAL TABULATION')");
  para(maxtab, 0, 1000, 100);
  put(con_lst, "(/,1X,'ENTER MAXIMUM LEVEL OF DIVISIONS')");
  para(maxlev, 0, 15, 6);
  put(con_lst, "(/,1X,'TYPE 1 IF DIAGRAMS OF DIVISIONS ARE WANTED.')");
  para(idiagr, 0, 1, 0);
  put(con_lst, "(/,1X,'TYPE 1 IF SPECIES AND SAMPLE ORDERING ','TO BE WRITTEN TO A SEPARATE FILE')");
  para(iordf, 0, 1, 0);
  if (iordf == 1) {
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
  put(con_lst, "(/,1X,'ENTER WEIGHTS FOR LEVELS OF PSEUDOSPECIES.',/,1X,'FOR EXAMPLE WEIGHTS  1 2 2 2  SIGNIFY THAT PSEUDOSPECIES',/,1X,'CORRESPONDING TO 3 HIGHER CUT LEVELS ARE TO BE GIVEN TWICE',/,1X,'THE WEIGHT OF PSEUDOSPECIES AT THE LOWEST LEVEL.')");
  vpara(levwt, ncut, 0, 1000000);
  put(con_lst, "(/,1X,'ENTER INDICATOR POTENTIALS FOR CUT LEVELS.',/,1X,'FOR EXAMPLE INDICATOR POTENTIALS   1 0 0 1 0   SIGNIFY ',/,1X,'THAT PSEUDOSPECIES AT LEVELS 1 AND 4 CAN BE USED AS',/,1X,'INDICATORS, BUT THAT THOSE AT OTHER LEVELS CANNOT.',/,1X,'IN THE DEFAULT CASE, ALL PSEUDOSPECIES ARE AVAILABLE',/,1X,'AS INDICATORS.')");
  vpara(levpot, ncut, 0, 1);
  put(con_lst, "(/,1X,'DO YOU WISH TO OMIT SOME SPECIES FROM LIST OF',/,1X,'POTENTIAL INDICATORS?  SPECIES OMITTED FROM THIS LIST',/,1X,'ARE USED IN THE CALCULATION, BUT CANNOT APPEAR AS',' INDICATORS.')");
  for (int s = 1; s <= nspe; ++s) indord(s) = 1;
  omit(indord, nspe);
}

}  // namespace dt
