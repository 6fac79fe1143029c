// Evaluation callbacks of the filter-SQP solver: values through the local-NLP evaluations plus
// the linear parts kept by the wrapper, and the cached derivatives placed into the layout.
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/local/zanfiltersd.h"
#include "newsolver/local/zanlocal.h"
#include "newsolver/local/zannlpform.h"

// Splits one evaluation over two callbacks: functions_ runs both model evaluations for values and
// derivatives together, leaves the derivatives in df and dg of the exchange record and adds the
// linear terms, while gradients_ evaluates nothing and only copies df and dg into the solver's
// value array. A gradient is therefore valid only for the point of the preceding functions_ call.
// Both add to the same error count in zanspace, which neither resets.
ZanFiltersdModel zanfiltersdmodel{zannlpuser6funobj_, zannlpuser6funcon_};

namespace {

bool anynan(filtersd::RV x, int n) {
  for (int i = 1; i <= n; ++i)
    if (zanisnan_(x(i)) != 0) return true;
  return false;
}

// Adds the linear objective entries and the linear constraint entries at x.
void addlinearparts(int m, filtersd::RV x, double& f, filtersd::RV c) {
  const ZanFiltersdRecord& z = zanfiltersdstruct;
  const ZanNlpsRecord& r = zannlpsstruct;
  for (int k = 1; k <= z.nelinobj; ++k) f += r.cobj(k) * x(r.xind(k));
  for (int i = 1; i <= m; ++i) {
    double t = c(i);
    for (int k = z.starts(i); k < z.starts(i + 1); ++k) t += z.alinpart(k) * x(z.cols(k));
    c(i) = t;
  }
}

}  // namespace

void functions_(int n, int m, filtersd::RV x, double& f, filtersd::RV c, filtersd::RV,
                filtersd::IV, int& code) {
  zaninterruptpoll();   // a safe point for a pending interrupt
  ZanSpace& s = zanspace;
  ZanNlpsRecord& r = zannlpsstruct;
  const ZanFiltersdRecord& z = zanfiltersdstruct;
  code = anynan(x, n) ? 20 : 0;
  f = 0.0;
  for (int i = 1; i <= m; ++i) c(i) = 0.0;
  for (int i = 1; i <= n; ++i) r.df(i) = 0.0;
  for (int k = 1; k <= z.thisnejac; ++k) r.dg(k) = 0.0;
  // With any other marker the call ends on the zeros just stored: no evaluation, no linear terms,
  // and code 0 or 20.
  if (z.thisnprob != kNlpProblemMarker) return;
  int modeobj = 2, modecon = 2, errors = 0;
  zanfiltersdmodel.funobj(modeobj, errors, &n, x.data(), f, r.df.data(), kNlpMissing);
  s.nlperrcount += errors;
  zanfiltersdmodel.funcon(modecon, errors, x.data(), c.data(), r.dg.data(), kNlpMissing);
  s.nlperrcount += errors;
  // From here on a later condition overwrites an earlier code and none ends the call, so a failed
  // evaluation with no time left returns 25, not 21.
  if (modeobj == -1 || modecon == -1) code = 21;
  if (anynan(x, n)) code = 22;
  if (zanisnan_(f) != 0) {
    f = 0.0;
    ++s.nlperrcount;
    code = 23;
  }
  // A NaN would survive the linear sums, so it is replaced before they are added.
  for (int i = 1; i <= m; ++i) {
    if (zanisnan_(c(i)) == 0) continue;
    c(i) = kNlpMissing;
    ++s.nlperrcount;
  }
  if (s.nlperrcount > s.nlperrmax) code = 24;
  addlinearparts(m, x, f, c);
  if (zannlptimeleft_() <= 0.0) code = 25;
}

void gradients_(int, int, filtersd::RV, filtersd::RV g, filtersd::RV, filtersd::IV, int& code) {
  ZanSpace& s = zanspace;
  ZanNlpsRecord& r = zannlpsstruct;
  const ZanFiltersdRecord& z = zanfiltersdstruct;
  code = 0;
  for (int i = 1; i <= z.thisnnobj; ++i)
    if (zanisnan_(r.df(i)) != 0) r.df(i) = kNlpMissing, ++s.nlperrcount;
  for (int k = 1; k <= z.thisnejac; ++k)
    if (zanisnan_(r.dg(k)) != 0) r.dg(k) = kNlpMissing, ++s.nlperrcount;
  // Leaves before g is written, so under code 26 it keeps its earlier contents.
  if (s.nlperrcount > s.nlperrmax) {
    code = 26;
    return;
  }
  for (int i = 1; i <= z.thisnnobj; ++i) g(i) = r.df(i);
  // A linear term in a nonlinear objective variable shares that variable's position, so it is
  // added to the value just assigned; later variables have constant entries packed at set-up.
  for (int k = 1; k <= z.nelinobj; ++k)
    if (r.xind(k) <= z.thisnnobj) g(r.xind(k)) += r.cobj(k);
  for (int k = 1; k <= z.thisnejac; ++k) g(z.dgmap(k)) = r.dg(k);
  if (zannlptimeleft_() <= 0.0) code = 27;
}
