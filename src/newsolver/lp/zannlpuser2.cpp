// Entry of the node lower bounding: the hot-start frame of probes, the record of what the
// node LP holds, and the interval bound of the objective row when the LP gives no bound.
#include <cmath>

#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanheur.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"

ZanLowerBoundState zanlowerboundstate;

namespace {

// Interval bound of the objective row over the box, or -infinity without a linear form.
double intervalbound(const Array1<double>& lb, const Array1<double>& ub) {
  const ZanSpace& s = zanspace;
  const int mlin = zannlpcore::s.mlin;
  if (mlin < 1 || s.ialin.size() <= mlin) return -s.infinity;
  const double b = zannlpbndobj_(s.alin, s.ialin, s.jalin, mlin, lb, ub);
  return std::isnan(b) ? -s.infinity : b;  // a NaN bound in the box gives no bound
}

// The interval bound replaces the LP result: no reduced costs, the point moved into the box
// (0 where the range holds it, else the bound of smaller magnitude, the lower on a tie).
void takeintervalbound(ZanLowerBoundCall& c, double b) {
  c.status = zanlpstatus::kOptimal;
  c.value = c.dualvalue = b;
  for (int i = 1; i <= c.n; ++i) {
    c.marg(i) = 0;
    const double lo = c.lb(i), up = c.ub(i);
    if (c.x(i) >= lo && c.x(i) <= up) continue;
    if (lo <= 0 && up >= 0) c.x(i) = 0;
    else c.x(i) = std::fabs(up) < std::fabs(lo) ? up : lo;
  }
}

// What the node LP holds after a plain call: the initial-row store serves the next call
// only while the LP is unchanged (no node preparation or reload in between).
void recordlp() {
  const ZanRowMngt& r = zanrowmngtstruct;
  ZanLowerBoundState& st = zanlowerboundstate;
  st.leftrows = r.lpnumrows;
  st.leftlocal = r.lcutsizerow;
  st.leftglobal = r.gcutsizerow;
}

}  // namespace

void zannlpuser2_(double zub, Array1<double>& lb, Array1<double>& ub, Array1<double>& x,
                  Array1<double>& xloc, const Array1<double>& start, const Array1<double>& xlo,
                  const Array1<double>& xup, double& value, double& dualvalue,
                  Array1<double>& marg, int& tightened, int n, int& status, int ptype,
                  int pvar, double newbound, const Array1<double>& altobj, int nodelevel,
                  int mipflag, int nodeid, int parentid, double zubreducenode, double zubnode,
                  int feasknown, int itera, int& lbpoint, Array1<double>& margloc,
                  Array1<double>& piloc, int nodepass, double& firstpass, double& bestvalue,
                  int /*parentbrvar*/, int /*parentbrvarcomp*/, double /*parentbrpoint*/,
                  double parentvalue) {
  ZanLowerBoundCall c{zub,        lb,        ub,       x,         xloc,      start,
                      xlo,        xup,       value,    dualvalue, marg,      tightened,
                      n,          status,    ptype,    pvar,      newbound,  altobj,
                      nodelevel,  mipflag,   nodeid,   parentid,  zubreducenode,
                      zubnode,    feasknown, itera,    lbpoint,   margloc,   piloc,
                      nodepass,   firstpass, bestvalue, parentvalue};
  ZanLowerBoundState& st = zanlowerboundstate;
  const int holder = st.curnodeid;
  if (ptype != 0) zanmarkhotstart_();
  zannlpuser2actual_(c);
  if (ptype != 0) {
    // The LP returns to the mark, so it holds what it held before this call.
    zanloadhotstart_();
    st.curnodeid = holder;
    return;
  }
  if (st.pastmip == 1) recordlp();
  const ZanSpace& s = zanspace;
  if (s.watchdog > 1 || status == zanlpstatus::kInfeasible) return;
  const double b = intervalbound(lb, ub);
  if (status <= zanlpstatus::kOptimal && b <= value) return;
  if (s.debug >= 50)
    zanio::writefree(s.dout, {">>> LP status, LP bound, interval bound", status, value, b});
  takeintervalbound(c, b);
}
