// Term tables, column arrays and convex row lists of the hand-over, and the check that the
// problem stays within what the LP relaxation takes.
#include "frontend/zanassemble.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "frontend/zanconstants.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zanlplimits.h"

namespace {

inline constexpr double kAuxBound = 1e30;

std::size_t atleastone(int n) { return static_cast<std::size_t>(std::max(1, n)); }

template <class T>
void sized(std::vector<T>& v, int n) { v.assign(atleastone(n), T{}); }

void assemblebilinear(zantermarrays& t) {
  t.mbil = bilindex;
  sized(t.bilx, bilindex), sized(t.bily, bilindex), sized(t.bilw, bilindex);
  std::size_t i = 0;
  for (const bil_con* b = bil_con_first; b != nullptr && i < t.bilx.size(); b = b->next, ++i)
    t.bilx[i] = b->x, t.bily[i] = b->y, t.bilw[i] = b->w;
}

void assemblemono(zantermarrays& t) {
  t.mmono = polyindex;
  sized(t.monox, polyindex), sized(t.monoy, polyindex), sized(t.monop, polyindex);
  std::size_t i = 0;
  for (const poly_con* m = poly_con_first; m != nullptr && i < t.monox.size(); m = m->next, ++i)
    t.monox[i] = m->x, t.monoy[i] = m->y, t.monop[i] = m->p;
}

void assemblepower(zantermarrays& t) {
  t.mpow = powindex;
  sized(t.powx, powindex), sized(t.powy, powindex), sized(t.powp, powindex);
  std::size_t i = 0;
  for (const pow_con* p = pow_con_first; p != nullptr && i < t.powx.size(); p = p->next, ++i)
    t.powx[i] = p->x, t.powy[i] = p->y, t.powp[i] = p->p;
}

void assemblelog(zantermarrays& t) {
  t.mlog = logindex;
  sized(t.logx, logindex), sized(t.logy, logindex);
  std::size_t i = 0;
  for (const log_con* l = log_con_first; l != nullptr && i < t.logx.size(); l = l->next, ++i)
    t.logx[i] = l->x, t.logy[i] = l->y;
}

// ---- What the LP relaxation cannot take ---------------------------------------------------

std::string columnlabel(int j) {
  const zancolumn* c = j <= colindex - new_var ? get_ind_col(j) : nullptr;
  if (c == nullptr || c->name == nullptr) return "a nonlinear term";
  return std::string("variable ") + c->name;
}

// A record of no model row defines an auxiliary: the linear part of a nonlinear term.
std::string rowlabel(const zanrownamemap& names, const lin_con* l) {
  const auto found = names.find(l);
  return found != names.end() ? std::string("row ") + found->second : "a nonlinear term";
}

std::string refusal(const char* what, double v, const std::string& of, double limit,
                    const char* remedy) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %g of ", what, v);
  std::string m = text + of;
  std::snprintf(text, sizeof text, " is too large (limit %g); ", limit);
  return m + text + remedy;
}

constexpr char kRescale[] = "rescale the model";
constexpr char kRescaleOrDrop[] = "rescale the model or leave the bound out";

// A finite value beyond the limit: at least kLpValueLimit in magnitude, below none.
bool toolarge(double v, double none) {
  return std::fabs(v) >= kLpValueLimit && std::fabs(v) < none;
}

std::string rowrefusal(const zanrownamemap& names, const lin_con& l, double inf) {
  for (int e = 0; e < l.count; ++e)
    if (!zanlprowcoefficientok(l.coefs[e]))
      return refusal("Coefficient", l.coefs[e],
                     columnlabel(static_cast<int>(l.cols[e])) + " in " + rowlabel(names, &l),
                     kLpRowCoefficientLimit, kRescale);
  // The relaxation's row carries the constant in its sides; beyond half of infinity a side
  // is none.
  const double lo = l.lo - l.constant, up = l.hi - l.constant;
  const char* what = lo == up ? "Side" : nullptr;
  if (toolarge(lo, inf / 2))
    return refusal(what != nullptr ? what : "Lower side", lo, rowlabel(names, &l),
                   kLpValueLimit, kRescale);
  if (toolarge(up, inf / 2))
    return refusal(what != nullptr ? what : "Upper side", up, rowlabel(names, &l),
                   kLpValueLimit, kRescale);
  return "";
}

}  // namespace

zanrownamemap zanlinearrownames() {
  zanrownamemap names;
  for (int i = 1; const zanrow* r = get_ind_row(i); ++i)
    if (r->linear != nullptr) names.emplace(r->linear, r->name);
  return names;
}

std::string zanlprefusal(const zanrownamemap& names) {
  double inf = zanspace.infinity;
  zanoneoption_(zanoptionsfilepath(), "infinity", inf);
  // A bound or side at or beyond this value is taken for none, before the solve and in the
  // build steps. Below the largest finite value the LP takes, a
  // bound the model wrote would be moved (x in [-5, 5] solved over [-1, 1] for 1); above the
  // value that marks a missing bound, a missing one would count as finite.
  if (!(inf >= kLpValueLimit && inf <= kNoBound)) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Option infinity %g is out of range (%g to %g); leave the option out", inf,
                  kLpValueLimit, kNoBound);
    return text;
  }
  for (const lin_con* l = ori_lin_con_first; l != nullptr; l = l->next) {
    if (l->elim >= 2) continue;
    std::string why = rowrefusal(names, *l, inf);
    if (!why.empty()) return why;
  }
  for (int j = 1; coeff != nullptr && j <= colindex; ++j)
    if (!zanlpobjcoefficientok(coeff[j]))
      return refusal("Coefficient", coeff[j], columnlabel(j) + " in the objective",
                     kLpObjectiveCoefficientLimit, kRescale);
  for (int j = 1; j <= colindex - new_var; ++j) {
    const zancolumn* c = get_ind_col(j);
    if (c == nullptr) continue;
    if (toolarge(c->lower, inf))
      return refusal("Lower bound", c->lower, columnlabel(j), kLpValueLimit, kRescaleOrDrop);
    if (toolarge(c->upper, inf))
      return refusal("Upper bound", c->upper, columnlabel(j), kLpValueLimit, kRescaleOrDrop);
  }
  return "";
}

void assembleterms(zantermarrays& t) {
  assemblebilinear(t);
  assemblemono(t);
  assemblepower(t);
  assemblelog(t);
}

void assemblecolumnbounds(zancolumnarrays& c) {
  const int n = colindex;
  const int norig = colindex - new_var;
  sized(c.xlo, n), sized(c.xup, n), sized(c.xbest, n), sized(c.vardual, n);
  sized(c.rayvertex, n), sized(c.raydir, n), sized(c.priority, n);
  for (int j = 1; j <= n; ++j) {
    const std::size_t k = static_cast<std::size_t>(j - 1);
    const zancolumn* col = get_ind_col(j);
    c.priority[k] = col != nullptr ? col->priority : 1.0;
    if (j <= norig && col != nullptr) {
      c.xlo[k] = col->lower, c.xup[k] = col->upper, c.xbest[k] = col->start;
    } else {
      c.xlo[k] = -kAuxBound, c.xup[k] = kAuxBound, c.xbest[k] = kUnsetStart;
    }
  }
}

void assembleconvexequations(zanconvexrows& r, int m, const int* rowtable, const int* mapmto) {
  r.all.clear();
  r.relaxonly.clear();
  for (int j = 1; j <= m; ++j) {
    const zanrow* row = get_ind_row(rowtable[j - 1]);
    if (row == nullptr || (row->kind & 2) == 0) continue;
    r.all.push_back(mapmto[j - 1]);
    if ((row->kind & 1) != 0) r.relaxonly.push_back(mapmto[j - 1]);
  }
}
