// Rows of the node relaxation: the initial rows of every family at the node's box, and one
// round of cut generation at the LP point. Every family appends to the shared row buffer (or
// the initial-row store) by the buffer protocol; only the MIP cuts may be global.
#include <algorithm>

#include "frontend/zanconvexeq.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/mip/zanmip.h"
#include "newsolver/mip/zanmipcr.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/bil/zanbilstruct.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/mult/zanmult.h"

// The convex-equation rows come from the model front end. Programs without it (the solver
// core's own test programs) link without them and produce no such rows.
void zanconveqsubgradientsinit_(int count, const int* list, zanconveqbuffer& buffer, double* x,
                                const double* xlo, const double* xup, const int* varmap,
                                const zanconveqrows& rows) __attribute__((weak));
void zanconveqsubgradients_(double tol, int count, const int* list, zanconveqbuffer& buffer,
                            const double* x, const double* z, const zanconveqrows& rows)
    __attribute__((weak));

namespace {

// A row target: the buffer or the initial-row store with its counts.
struct Target {
  Array1<double>& a;
  Array1<int>& ia;
  Array1<int>& ja;
  Array1<double>& lo;
  Array1<double>& up;
  Array1<int>& glob;
  int& rows;
  int& nnz;
  ZanInitTarget kind;
};

Target target(ZanInitTarget kind) {
  ZanRowMngt& r = zanrowmngtstruct;
  if (kind == ZanInitTarget::kStore)
    return {r.inita, r.initia, r.initja, r.initlr, r.initur, r.initglob, r.initcnt, r.initnnz,
            kind};
  return {r.rowa, r.rowia, r.rowja, r.rowlr, r.rowur, r.rowglob, r.rowcnt, r.rownnz, kind};
}

// Room for `rows` more rows and `nnz` more nonzeros in the target; false when it cannot grow.
bool room(const Target& t, int rows, int nnz) {
  rows = std::max(rows, 0), nnz = std::max(nnz, 0);
  return (t.kind == ZanInitTarget::kStore ? zaninitstoreroom_(rows, nnz)
                                          : zanrowbufferroom_(rows, nnz)) == 0;
}

// The rows a family appended after `from` become local cuts.
void makelocal(const Target& t, int from) {
  for (int i = from + 1; i <= t.rows && i <= t.glob.size(); ++i) t.glob(i) = 0;
}

// Rows and nonzeros the convex-equation rows may take: every listed row's cuts at most the
// number of relaxation columns long.
void conveqroom(int& rows, int& nnz, bool initial) {
  const ZanSpace& s = zanspace;
  const int count = zannlpcore::s.nconveq;
  const int per = initial ? std::max(s.noutpervar, 1) * std::max(s.norig, 1) : 1;
  rows = count * per;
  nnz = rows * std::max(s.n, 1);
}

zanconveqrows conveqrows() {
  const ZanSpace& s = zanspace;
  return {s.lr.data(), s.ur.data(), s.feval.data(), s.mapm.data()};
}

bool conveqready() {
  const ZanSpace& s = zanspace;
  return zannlpcore::s.nconveq > 0 && s.conveq.size() >= zannlpcore::s.nconveq &&
         s.xs1.size() >= s.norig && s.mapn.size() >= s.norig;
}

void conveqinit(const Target& t, const Array1<double>& lb, const Array1<double>& ub) {
  ZanSpace& s = zanspace;
  if (&zanconveqsubgradientsinit_ == nullptr || !conveqready()) return;
  int rows = 0, nnz = 0;
  conveqroom(rows, nnz, true);
  if (!room(t, rows, nnz)) return;
  zanconveqbuffer b{t.a.data(), t.ia.data(), t.ja.data(), t.rows, t.nnz, t.lo.data(),
                    t.up.data()};
  const zanconveqrows rowdata = conveqrows();
  zanconveqsubgradientsinit_(zannlpcore::s.nconveq, s.conveq.data(), b, s.xs1.data(),
                             lb.data(), ub.data(), s.mapn.data(), rowdata);
}

void conveqcuts(const Target& t, const Array1<double>& x) {
  ZanSpace& s = zanspace;
  if (&zanconveqsubgradients_ == nullptr || !conveqready()) return;
  int rows = 0, nnz = 0;
  conveqroom(rows, nnz, false);
  if (!room(t, rows, nnz)) return;
  zanconveqbuffer b{t.a.data(), t.ia.data(), t.ja.data(), t.rows, t.nnz, t.lo.data(),
                    t.up.data()};
  const zanconveqrows rowdata = conveqrows();
  zanconveqsubgradients_(s.contol, zannlpcore::s.nconveq, s.conveq.data(), b, s.xs1.data(),
                         x.data(), rowdata);
}

}  // namespace

void zaninitrel_(int n, int nodelevel, int nodeid, ZanInitTarget kind,
                 const Array1<double>& lb, const Array1<double>& ub, const Array1<double>& x,
                 int& rows, int& nnz) {
  ZanSpace& s = zanspace;
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  const Target t = target(kind);
  const double inf = s.infinity, tol = s.contol;
  const int unused = 0;
  int from = t.rows;
  if (d.mmultinit > 0 && d.nemultinit > 0 && room(t, d.mmultinit, d.nemultinit)) {
    zanmultgeninit_(t.a, t.ia, t.ja, t.nnz, t.rows, t.lo, t.up, lb, ub, tol, inf);
    makelocal(t, from);
  }
  from = t.rows;
  if (d.mcvxinit > 0 && d.necvxinit > 0 && room(t, d.mcvxinit, d.necvxinit)) {
    zancvxgeninit_(t.a, t.ia, t.ja, t.nnz, t.rows, t.lo, t.up, lb, ub, unused, inf, s.mbil,
                   s.bilx, s.bily, s.bilw, nodelevel);
    makelocal(t, from);
  }
  from = t.rows;
  if (d.mbilinit > 0 && d.nebilinit > 0 && room(t, d.mbilinit, d.nebilinit)) {
    zanbilgeninit_(n, t.a, t.ia, t.ja, t.nnz, t.rows, t.lo, t.up, s.alin, s.ialin, s.jalin,
                   s.lrlin, s.urlin, lb, ub, x, inf);
    makelocal(t, from);
  }
  if (s.miprel > 0) zanmipgeninit_();  // scales the MIP cut limits once; adds no row
  // Rows that probing reduced at this node (below the root they are not in the LP).
  from = t.rows;
  int redrows = 0, rednnz = 0;
  if (nodeid > 1) zancrreducedsize(redrows, rednnz);
  if (redrows > 0 && room(t, redrows, rednnz)) {
    zancrreducecuts_(t.a, t.ia, t.ja, t.nnz, t.rows, t.lo, t.up);
    makelocal(t, from);
  }
  from = t.rows;
  conveqinit(t, lb, ub);
  makelocal(t, from);
  rows = t.rows;
  nnz = t.nnz;
}

int zangencuts_(int /*nodelevel*/, int nodeid, int round, const ZanFamilyFlags& flags,
                const Array1<double>& x, const Array1<double>& lb, const Array1<double>& ub,
                int n) {
  ZanSpace& s = zanspace;
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  ZanRowMngt& r = zanrowmngtstruct;
  const Target t = target(ZanInitTarget::kBuffer);
  r.rowcnt = r.rownnz = 0;
  if (r.rowia.size() > 0) r.rowia(1) = 1;
  const double inf = s.infinity;
  const int unused = 0;
  // Room for every row a round may add, but for the triplet cuts: their stage makes room for
  // the cuts it appends (a tenth of the triplets per round may be allowed, and few are made).
  int triprows = 0, tripnnz = 0;
  zancvxtripletreserve_(triprows, tripnnz);
  if (!room(t, d.mmultcut + d.mcvxcut - triprows + d.menvcut + d.mbilcut,
            d.nerefcuts - tripnnz))
    return 0;
  if (flags.mult)
    zanmultgencuts_(n, t.a, t.ia, t.ja, t.rows, t.nnz, t.lo, t.up, lb, ub, x, inf, round);
  if (flags.cvx)
    zancvxgencuts_(s.ialin, s.jalin, s.alin, d.mlin, round, s.cvxrel, t.a, t.ia, t.ja, t.rows,
                   t.nnz, s.norig, t.lo, t.up, lb, ub, x, unused, unused, inf);
  if (flags.env)
    zanenvgencuts_(n, t.a, t.ia, t.ja, t.rows, t.nnz, unused, t.lo, t.up, lb, ub, x, unused, inf);
  // The bilinear cuts follow the rows of the families before them: room for all of them.
  if (flags.bil && room(t, zanbilstruct::bil.maxcutrows, zanbilstruct::bil.maxcutnz))
    zanbilgencuts_(n, t.a, t.ia, t.ja, t.rows, t.nnz, t.lo, t.up, lb, ub, x, unused, inf,
                   s.alin, s.ialin, s.jalin, unused, unused, unused, round, s.lrlin, s.urlin);
  makelocal(t, 0);
  // The MIP cuts set their own global flags; the buffer grows for them.
  if (flags.mip)
    zanmipgencuts_(n, t.a, t.ia, t.ja, t.rows, t.nnz, t.lo, t.up, lb, ub, x, s.alin, s.ialin,
                   s.jalin, s.lrlin, s.urlin, t.glob, r.rowcntmax, r.rownnzmax, nodeid, round);
  const int from = t.rows;
  conveqcuts(t, x);
  makelocal(t, from);
  return t.rows;
}
