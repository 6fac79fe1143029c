// Hook 2: the lower bound of a node's box. A box collapsed to a point is settled at its
// midpoint when the midpoint is feasible; any other box, and a collapsed one whose midpoint
// fails, goes to the node lower bounding, whose solution is then repaired and screened for
// undefined values.
#include <cmath>

#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/search/zancollapse.h"
#include "newsolver/search/zanhooks.h"

namespace {

constexpr int kSolved = 0;
constexpr int kTrouble = 19;

// A corner of a collapsed box in ylevel (its original variables 1..norig at their lower ends,
// or at their upper ends), completed with its auxiliaries; false when they leave their ranges.
bool corner(const Array1<double>& ylo, const Array1<double>& yup, Array1<double>& ylevel,
            bool upper, int norig, int n) {
  for (int j = 1; j <= norig; ++j) ylevel(j) = upper ? yup(j) : ylo(j);
  return zancompletepoint_(ylo, yup, ylevel, norig, n) == 1;
}

// A collapsed box is settled by its midpoint, or else by one of its two corners, when that
// point is feasible: it is the bound and the node's value; true when the box was settled. A
// midpoint that fails proves nothing about the box: on a steep row (a cubic scaled by 1e4,
// say) a feasible point at the box's end has a midpoint a few 1e-9 away whose residual is
// beyond the tolerance. A box that no point settles is left to the relaxation, which bounds it
// or proves it empty; the midpoint stays in ylevel.
bool settlepoint(const Array1<double>& ylo, const Array1<double>& yup, Array1<double>& ylevel,
                 int& lbpoint, double& zlbrelax, double& ubnode, Array1<double>& marg, int n,
                 int norig, int numint, int& lbstatus, int infeasible, int debug, int dout) {
  if (infeasible == 0) zanuser3_(ylo, yup, ylevel, n, numint, lbpoint, debug, dout);
  for (const bool upper : {false, true}) {
    if (infeasible == 0 && lbpoint == 1) break;
    Array1<double> mid = ylevel;
    infeasible = corner(ylo, yup, ylevel, upper, norig, n) ? 0 : 1;
    if (infeasible == 0) zanuser3_(ylo, yup, ylevel, n, numint, lbpoint, debug, dout);
    if (infeasible != 0 || lbpoint != 1) ylevel = mid;
  }
  if (infeasible != 0 || lbpoint != 1) {
    lbpoint = 0;
    return false;
  }
  lbstatus = kSolved;
  zanuser7_(ylevel, zlbrelax, n, numint, debug, dout);
  ubnode = zlbrelax;
  for (int i = 1; i <= n; ++i) marg(i) = 0;
  return true;
}

// NaN in the relaxation value or the returned point: status 19, lower bounds in the point.
void screen(double lpobj, Array1<double>& xlevel, const Array1<double>& ylo, int n,
            int& lbstatus) {
  if (std::isnan(lpobj)) lbstatus = kTrouble;
  for (int i = 1; i <= n && i <= xlevel.size(); ++i) {
    if (!std::isnan(xlevel(i))) continue;
    xlevel(i) = ylo(i);
    lbstatus = kTrouble;
  }
}

// Repairs the solution over the box the relaxation was solved in. A fixing probe (ptype -1 or
// 1) solved it with one side of its variable at the split: the repair clears the reduced costs
// of variables strictly inside the box, and the variable's reduced cost at the split is what
// carries the probe's value over the node's whole range of it.
void repair(Array1<double>& ylo, Array1<double>& yup, Array1<double>& ylevel,
            Array1<double>& marg, double& zlbrelax, int& lbstatus, int n, int ptype, int pvar,
            double split) {
  Array1<double> noprices;
  const bool fixing = (ptype == 1 || ptype == -1) && pvar >= 1 && pvar <= n;
  if (!fixing) {
    zansmoothsolution_(n, ylevel, marg, zlbrelax, ylo, yup, lbstatus, noprices, 0);
    return;
  }
  Array1<double>& side = ptype == 1 ? ylo : yup;
  const double kept = side(pvar);
  side(pvar) = split;
  zansmoothsolution_(n, ylevel, marg, zlbrelax, ylo, yup, lbstatus, noprices, 0);
  side(pvar) = kept;
}

}  // namespace

void zanuser2_(Array1<double>& ylo, Array1<double>& yup, Array1<double>& ylevel,
               Array1<double>& xlevel, const Array1<double>& xbest, int& lbpoint,
               const double* /*userdata*/, double& zlbrelax, double& lpobj,
               const Array1<double>& xlo, const Array1<double>& xup, double /*zlsecond*/,
               double zub, double& ubnode, int /*periodic*/, int& mipsolved,
               Array1<double>& marg, int n, int numint, int norig, Array1<double>& margloc,
               Array1<double>& piloc, int& lbstatus, int ptype, int pvar, double newbound,
               const Array1<double>& pobj, int debug, int dout, int& tightened, int nodepass,
               double& firstlp, double& bestlp, int parentbrvar, int brvarcomp,
               double brpoint, double lastlp, int, int, int, int, int, int nodelevel,
               int nodeid, int parentid, double zubreducenode, double zubnode, int feasknown,
               int itera) {
  const double inf = zanspace.infinity;
  lbpoint = 0;
  zlbrelax = ubnode = inf;
  lpobj = -inf;
  int collapsed = 0, infeasible = 0;
  zancollapsed_(ylo, yup, ylevel, norig, n, collapsed, infeasible);
  if (collapsed != 0 && settlepoint(ylo, yup, ylevel, lbpoint, zlbrelax, ubnode, marg, n,
                                     norig, numint, lbstatus, infeasible, debug, dout))
    return;
  zannlpuser2_(zub, ylo, yup, ylevel, xlevel, xbest, xlo, xup, zlbrelax, lpobj, marg, tightened,
               n, lbstatus, ptype, pvar, newbound, pobj, nodelevel, mipsolved, nodeid,
               parentid, zubreducenode, zubnode, feasknown, itera, lbpoint, margloc, piloc,
               nodepass, firstlp, bestlp, parentbrvar, brvarcomp, brpoint, lastlp);
  repair(ylo, yup, ylevel, marg, zlbrelax, lbstatus, n, ptype, pvar, newbound);
  screen(lpobj, xlevel, ylo, n, lbstatus);
}
