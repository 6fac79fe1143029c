// Interior-point wrapper: one local NLP solve of the local-NLP form with the Ipopt library
// through its by-reference procedural interface.
#include <algorithm>
#include <string>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanipopt.h"
#include "newsolver/local/zanlocal.h"

ZanIpoptRecord zanipoptstruct;

namespace {

/// Bound given to the library for the free objective row.
constexpr double kFreeRow = 1e51;

// Grows the exchange arrays for m rows, n variables, ne nonzeros and nejac block entries.
bool growArrays(int m, int n, int ne, int nejac) {
  ZanNlpsRecord& r = zannlpsstruct;
  ZanIpoptRecord& p = zanipoptstruct;
  const int rows = std::max(m, 1);
  p.nejac_struct = nejac;
  using zanmem::zanchksizeint;
  using zanmem::zanchksizereal;
  return zanchksizereal(r.bl, n + rows) == 0 && zanchksizereal(r.bu, n + rows) == 0 &&
         zanchksizereal(r.rc, n + rows) == 0 && zanchksizereal(r.xs, n + rows) == 0 &&
         zanchksizereal(p.g, rows) == 0 && zanchksizereal(p.constrain_struct, rows) == 0 &&
         zanchksizereal(p.zl, n) == 0 && zanchksizereal(p.zu, n) == 0 &&
         zanchksizeint(r.xind, n) == 0 && zanchksizereal(r.cobj, n) == 0 &&
         zanchksizereal(r.df, n) == 0 && zanchksizereal(p.a_struct, ne) == 0 &&
         zanchksizeint(p.acon_struct, ne) == 0 && zanchksizeint(p.avar_struct, ne) == 0 &&
         zanchksizereal(p.jacobian_struct, ne) == 0 && zanchksizereal(r.dg, nejac) == 0 &&
         zanchksizeint(p.gindex, nejac) == 0;
}

// The nonzeros as triplets, and the positions of the nonlinear block's nonzeros.
void buildTriplets(int ne, const Array1<double>& a, const Array1<int>& ia,
                   const Array1<int>& ja) {
  ZanIpoptRecord& p = zanipoptstruct;
  const int blockcols = std::max(p.nnjac_struct, p.nnobj_struct);
  int column = 1, count = 0;
  for (int k = 1; k <= ne; ++k) {
    while (k >= ja(column + 1)) ++column;
    p.avar_struct(k) = ia(k);
    p.acon_struct(k) = column;
    p.a_struct(k) = a(k);
    if (column <= blockcols && ia(k) <= p.nncon_struct && count < p.gindex.size())
      p.gindex(++count) = k;
  }
}

// Variable bounds, then row bounds (the objective row m free), and the start point.
void setBoundsAndStart(int m, int n, const Array1<double>& bl, const Array1<double>& bu,
                       const Array1<double>& rl, const Array1<double>& ru,
                       const Array1<double>& x, Array1<double>& pi) {
  ZanNlpsRecord& r = zannlpsstruct;
  ZanIpoptRecord& p = zanipoptstruct;
  for (int i = 1; i <= n; ++i) r.bl(i) = bl(i), r.bu(i) = bu(i), r.xs(i) = x(i);
  for (int i = 1; i <= m; ++i) r.bl(n + i) = rl(i), r.bu(n + i) = ru(i), pi(i) = 0;
  if (m > 0) r.bl(n + m) = -kFreeRow, r.bu(n + m) = kFreeRow;
  for (int i = 1; i <= n; ++i) p.zl(i) = 0, p.zu(i) = 0;
}

int addString(ZanIpoptHandle& h, std::string key, std::string value) {
  return ipaddstroption_(&h, key.data(), value.data(), static_cast<int>(key.size()),
                         static_cast<int>(value.size()));
}

int addInt(ZanIpoptHandle& h, std::string key, int value) {
  return ipaddintoption_(&h, key.data(), &value, static_cast<int>(key.size()));
}

int addNum(ZanIpoptHandle& h, std::string key, double value) {
  return ipaddnumoption_(&h, key.data(), &value, static_cast<int>(key.size()));
}

// The solver options in their order; 0, or the failing call's result. The last two keep the
// library's banner off the screen and stop it from reading an options file of its own from
// the working directory, which would change the solve and its output behind the model's back.
int setOptions(ZanIpoptHandle& h, double maxtime) {
  int rc = addString(h, "hessian_approximation", "limited-memory");
  if (rc == 0) rc = addInt(h, "print_level", 0);
  if (rc == 0) rc = addInt(h, "mumps_pivot_order", 7);
  if (rc == 0) rc = addString(h, "mu_strategy", "adaptive");
  if (rc == 0) rc = addNum(h, "bound_relax_factor", 1e-10);
  if (rc == 0) rc = addInt(h, "max_iter", 32000);
  if (rc == 0) rc = addNum(h, "max_cpu_time", maxtime);
  if (rc == 0) rc = addString(h, "sb", "yes");
  if (rc == 0) rc = addString(h, "option_file_name", "");
  return rc;
}

void debugDump(int dout, int status, double objadd, double obj, int n) {
  const ZanNlpsRecord& r = zannlpsstruct;
  zanio::writefree(dout, {"in zanipopt inform = ", status});
  zanio::writefree(dout, {" obj = ", objadd + obj});
  for (int i = 1; i <= n; ++i) zanio::writefree(dout, {"x(", i, ") = ", r.xs(i)});
}

}  // namespace

void zanipopt_(const int& m, const int& n, const int& ne, const Array1<double>& bl,
               const Array1<double>& bu, const Array1<double>& rl, const Array1<double>& ru,
               const double& objadd, const int&, double&, const int&, Array1<double>& pi,
               const Array1<double>& a, const Array1<int>& ia, const Array1<int>& ja,
               double& f, Array1<double>& x, Array1<double>& rc, int& status, const int&,
               const int& debug, const int& dout, const int& nnobj, const int& nncon,
               const int& nnjac, const int&, const int&, const int&, const double& maxtime,
               const double&, const double&, const int& nejac) {
  ZanNlpsRecord& r = zannlpsstruct;
  ZanIpoptRecord& p = zanipoptstruct;
  if (!growArrays(m, n, ne, nejac)) return;
  for (int i = 1; i <= r.rc.size(); ++i) r.rc(i) = 0;
  for (int i = 1; i <= r.xs.size(); ++i) r.xs(i) = 0;
  p.neobj_struct = zannlplinobj_(m, n, a, ia, ja);
  p.nncon_struct = nncon, p.nnjac_struct = nnjac, p.nnobj_struct = nnobj, p.ne_struct = ne;
  p.lastcalled_struct = 0;
  buildTriplets(ne, a, ia, ja);
  setBoundsAndStart(m, n, bl, bu, rl, ru, x, pi);

  ZanIpoptInt nv = n, mv = m, nz = ne, nh = 0, style = 1;
  ZanIpoptHandle h = ipcreate_(&nv, r.bl.data(), r.bu.data(), &mv, r.bl.data() + n,
                               r.bu.data() + n, &nz, &nh, &style, zanipoptf_, zanipoptg_,
                               zanipoptgradf_, zanipoptjacg_, zanipopthess_);
  if (h == 0) return;
  const int rcopt = setOptions(h, maxtime);
  if (rcopt != 0) {
    status = rcopt;
    ipfree_(&h);
    return;
  }
  ipsetcallback_(&h, zanipoptcb_);
  p.stopipopt = 0;
  zanmumpsnewsolve();
  double obj = 0, dat[2] = {0, 0};
  ZanIpoptInt idat[2] = {0, 0};
  status = ipsolve_(&h, r.xs.data(), p.g.data(), &obj, pi.data(), p.zl.data(), p.zu.data(),
                    idat, dat);
  if (debug > 90) debugDump(dout, status, objadd, obj, n);
  if (status >= -1) status = 0;
  // The library's row multipliers belong to the Lagrangian f + pi'g; the optimality test
  // reads a positive multiplier as an active lower side, so they are handed on negated.
  for (int i = 1; i <= m; ++i) pi(i) = -pi(i);
  f = objadd + obj;
  for (int i = 1; i <= n; ++i) x(i) = r.xs(i), rc(i) = p.zl(i) - p.zu(i);
  ipfree_(&h);
}

void zanipoptfree_() { zanipoptstruct = {}; }
