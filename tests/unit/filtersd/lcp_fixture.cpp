/*
 * Connects a quadratic test objective to the LCP solver and wraps calls of the solver and its
 * checker. The solver reaches the objective through plain function hooks, so use_objective must
 * name it before solve runs; the hooks then read it through a file-level pointer. solve leaves its
 * state in the problem's members, and check, value and point read it from there.
 */
#include "lcp_fixture.h"

#include "filtersd/sparseA.h"

namespace fsdtest {

namespace {

// Not owned: the Quadratic given to use_objective has to live as long as the hooks may be called.
const Quadratic* current = nullptr;
double seconds_left = 1e6;

void funct(int n, RV y, double& f, RV, IV, filtersd::CV, int& iflag) {
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) x[static_cast<std::size_t>(i - 1)] = y(i);
  f = current->value(x);
  iflag = 0;
}

// Returns c + Hx, which is the gradient of value when H is symmetric. With n = 1, c = 1, H = 2 and
// y = 3 the value is 12 and the gradient 7.
void grad(int n, RV y, RV g, RV, IV, filtersd::CV, int& iflag) {
  const Quadratic& q = *current;
  for (int i = 1; i <= n; ++i) {
    double s = q.c[static_cast<std::size_t>(i - 1)];
    if (!q.H.empty())
      for (int j = 1; j <= n; ++j) s += q.H[static_cast<std::size_t>((i - 1) * n + j - 1)] * y(j);
    g(i) = s;
  }
  iflag = 0;
}

double timeleft() { return seconds_left; }

std::vector<std::vector<Entry>> with_objective(const std::vector<std::vector<Entry>>& cons) {
  std::vector<std::vector<Entry>> v;
  v.emplace_back();
  v.insert(v.end(), cons.begin(), cons.end());
  return v;
}

}  // namespace

double Quadratic::value(const std::vector<double>& x) const {
  const std::size_t n = x.size();
  double f = 0.0;
  for (std::size_t i = 0; i < n; ++i) f += c[i] * x[i];
  if (H.empty()) return f;
  double q = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) q += x[i] * H[i * n + j] * x[j];
  return f + 0.5 * q;
}

void use_objective(const Quadratic& q, double seconds) {
  current = &q;
  seconds_left = seconds;
  filtersd::lcphooks.funct = funct;
  filtersd::lcphooks.grad = grad;
  filtersd::lcphooks.timeleft = timeleft;
}

LcpProblem::LcpProblem(int n_, const std::vector<std::vector<Entry>>& cons,
                       std::vector<double> bl_, std::vector<double> bu_, Quadratic phi_)
    : n(n_),
      m(static_cast<int>(cons.size())),
      nm(n_ + static_cast<int>(cons.size())),
      phi(std::move(phi_)),
      vecs(with_objective(cons)),
      lay(vecs),
      x(n_),
      bl(nm),
      bu(nm),
      g(n_),
      r(nm),
      w(nm),
      e(nm),
      flev(60),
      ws(20000),
      v(20),
      ilist(nm),
      lend(60),
      lws(2000),
      cstype(static_cast<std::size_t>(m) + 1, 'N'),
      kmax(n_) {
  // The bounds list the n variables first and then the m constraints, so both vectors need n + m
  // entries.
  for (int i = 1; i <= nm; ++i) {
    bl(i) = bl_[static_cast<std::size_t>(i - 1)];
    bu(i) = bu_[static_cast<std::size_t>(i - 1)];
  }
}

int LcpProblem::solve(int mode, int iprint, int nout) {
  // The limits below repeat the sizes of ws and lws from the constructor and have to change with
  // them. They are set on each call because wsc is shared with other problems.
  filtersd::wsc.wsused = 0;
  filtersd::wsc.lwsused = 0;
  filtersd::wsc.mxws = 20000;
  filtersd::wsc.mxlws = 2000;
  filtersd::glcpd_(n, m, k, kmax, maxg, lay.av(), lay.lav(), x.v(), bl.v(), bu.v(), f, fmin,
                   g.v(), r.v(), w.v(), e.v(), ilist.v(), flev.v(), lend.v(), maxlev, neq, ws.v(),
                   lws.v(), filtersd::CV(cstype.data()), v.v(), nv, rgtol, mode, ifail, maxgrad,
                   iprint, nout);
  return ifail;
}

int LcpProblem::check(std::string& said) {
  int rc = -1;
  // ifail comes from the last solve, so check belongs after it.
  const int sumflag = ifail == 3 ? 1 : 0;
  ::testing::internal::CaptureStderr();
  RBuf gw(n);
  filtersd::check_(n, nm, nm, lay.av(), lay.lav(), x.v(), bl.v(), bu.v(), r.v(), ilist.v(), gw.v(),
                   f, ws.v(), lws.v(), filtersd::CV(cstype.data()), sumflag, neq, k, 1, rc);
  said = ::testing::internal::GetCapturedStderr();
  return rc;
}

double LcpProblem::value(int i) {
  // Indices above n are constraints, valued as the product of their sparse column with x.
  if (i <= n) return x(i);
  return filtersd::aiscpr_(n, lay.av(), lay.lav(), i - n, x.v(), 0.0);
}

std::vector<double> LcpProblem::point() {
  std::vector<double> p;
  for (int i = 1; i <= n; ++i) p.push_back(x(i));
  return p;
}

}  // namespace fsdtest
