// Term tables, column arrays and convex row lists of the hand-over.
#include "frontend/zanassemble.h"

#include <algorithm>
#include <cstddef>

#include "frontend/zanconstants.h"
#include "frontend/zanrelations.h"
#include "frontend/zansymtab.h"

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

}  // namespace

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
