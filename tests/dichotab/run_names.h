// The run of a test process and its tables, blocks and switches by name. A
// program makes its run when it starts; a test process makes one on first use,
// current on its main thread, and every test (and every child it forks) works
// on it as the stages of a run do, reaching the tables by the names the stages
// use.
#pragma once

#include "dichotab/base/run_state.h"

namespace dt {

// Made on first use, so that the names below may be bound in any order.
inline run_state &test_run() {
  static run_state *const r = [] {
    auto *n = new run_state();
    current_run = n;
    return n;
  }();
  return *r;
}

namespace tables {

inline constexpr int MMAX = classic.MMAX;
inline constexpr int maxspe = classic.maxspe;
inline constexpr int maxdat = classic.maxdat;
inline constexpr int halfdat = classic.halfdat();
inline constexpr int maxgrp = classic.maxgrp();

inline auto &idat = test_run().t.idat;
inline auto &iaddr = test_run().t.iaddr;
inline auto &inflag = test_run().t.inflag;
inline auto &iname1 = test_run().t.iname1;
inline auto &iname2 = test_run().t.iname2;
inline auto &iclass = test_run().t.iclass;
inline auto &jnflag = test_run().t.jnflag;
inline auto &jname1 = test_run().t.jname1;
inline auto &jname2 = test_run().t.jname2;
inline auto &jnam = test_run().t.jnam;
inline auto &indpot = test_run().t.indpot;
inline auto &indord = test_run().t.indord;
inline auto &jomit = test_run().t.jomit;
inline auto &ix = test_run().t.ix;
inline auto &iirow = test_run().t.iirow;
inline auto &izone = test_run().t.izone;
inline auto &iy = test_run().t.iy;
inline auto &jjcol = test_run().t.jjcol;
inline auto &ix1 = test_run().t.ix1;
inline auto &ix2 = test_run().t.ix2;
inline auto &ix3 = test_run().t.ix3;
inline auto &x = test_run().t.x;
inline auto &xx = test_run().t.xx;
inline auto &rtot = test_run().t.rtot;
inline auto &rrwt = test_run().t.rrwt;
inline auto &rowwgt = test_run().t.rowwgt;
inline auto &y = test_run().t.y;
inline auto &yy = test_run().t.yy;
inline auto &ccwt = test_run().t.ccwt;
inline auto &colwgt = test_run().t.colwgt;
inline auto &ctot = test_run().t.ctot;
inline auto &wrk = test_run().t.wrk;
inline auto &lvnum = test_run().t.lvnum;
inline auto &grptot = test_run().t.grptot;
inline auto &grpocc = test_run().t.grpocc;
inline int &nsam = test_run().t.nsam;
inline int &nspe = test_run().t.nspe;
inline int &ntot = test_run().t.ntot;
inline int &ndat = test_run().t.ndat;
inline int &ncut = test_run().t.ncut;
inline int &maxind = test_run().t.maxind;
inline int &maxtab = test_run().t.maxtab;
inline int &iordf = test_run().t.iordf;
inline int &ldtab = test_run().t.ldtab;
inline int &ldsgn = test_run().t.ldsgn;
inline auto &icut = test_run().t.icut;
inline auto &levwt = test_run().t.levwt;
inline auto &levpot = test_run().t.levpot;
inline auto &title = test_run().t.title;
inline auto &fname8 = test_run().t.fname8;
inline auto &fname9 = test_run().t.fname9;
inline auto &isgn = test_run().t.isgn;
inline auto &itab = test_run().t.itab;

inline lims_blk &lims = test_run().b.lims;
inline arbs_blk &arbs = test_run().b.arbs;
inline iarbs_blk &iarbs = test_run().b.iarbs;
inline switch_blk &switch_ = test_run().b.switch_;
inline pict_blk &pict = test_run().b.pict;
inline second_blk &second = test_run().b.second;
inline spespe_blk &spespe = test_run().b.spespe;
inline auto &work = test_run().b.work;

inline std::int32_t *const index_at = test_run().eng.ordin.index_at.v;
inline std::int32_t *const index_len = test_run().eng.ordin.index_len.v;

inline batch_run &batch = test_run().batch;
inline bool &quiet = test_run().quiet;
inline int &stop_status = test_run().stop_status;

}  // namespace tables

using namespace tables;   // the tests reach the run's tables by name

}  // namespace dt
