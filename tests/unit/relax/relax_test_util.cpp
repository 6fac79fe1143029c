/*
 * Sets up input for the relaxation tests and reads results back from shared state. Form packs rows
 * into 1-based sparse arrays and hands them to the preprocessing, which leaves the aggregated rows
 * in the global zanspace for plusRow and plusActivity to read. RowBuffer offers the same row
 * access over arrays of fixed room. The convex helpers append items to global records and count
 * them, so a reset has to come before the first item of a test. The same holds for resetState and
 * the settings a test changes in zanspace.
 */
#include "relax_test_util.h"

#include <algorithm>
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace relaxtest {

// ia starts as {1}, and each row appends the 1-based start of the row after it: rows of 2 and 3
// terms give ia = 1, 3, 6. mlin counts the objective row too.
Form::Form(std::initializer_list<Row> rows) {
  for (const Row& r : rows) {
    for (const auto& [col, coef] : r.terms) {
      ja.push_back(col);
      a.push_back(coef);
    }
    ia.push_back(static_cast<int>(a.size()) + 1);
    lr.push_back(r.lo);
    ur.push_back(r.up);
    eqtype.push_back(r.kind);
    ++mlin;
  }
}

// The arrays are passed as raw pointers and can be changed in place, so a test that needs the
// original coefficients must copy them first.
void Form::preprocess(int n, int norig) {
  std::vector<int> nlinvar(static_cast<std::size_t>(n), 0);
  zanalinpre_(a.data(), ia.data(), ja.data(), mlin, nlinvar.data(), n, norig, lr.data(),
              ur.data(), eqtype.data());
}

std::vector<std::pair<int, double>> plusRow(int r) {
  const ZanSpace& z = zanspace;
  std::vector<std::pair<int, double>> out;
  for (int e = z.ialinplusagg(r); e < z.ialinplusagg(r + 1); ++e)
    out.emplace_back(z.jalinplusagg(e), z.alinplusagg(e));
  return out;
}

double plusActivity(int r, const std::vector<double>& x) {
  double s = 0;
  for (const auto& [col, coef] : plusRow(r)) s += coef * x[static_cast<std::size_t>(col - 1)];
  return s;
}

double activity(const Form& f, int r, const std::vector<double>& x) {
  double s = 0;
  // Row r runs from ia[r - 1] up to but excluding ia[r]. With ia = 1, 3, 6, row 2 covers elements
  // 3 to 5, stored at a[2] to a[4].
  for (int e = f.ia[static_cast<std::size_t>(r - 1)]; e < f.ia[static_cast<std::size_t>(r)]; ++e)
    s += f.a[static_cast<std::size_t>(e - 1)] *
         x[static_cast<std::size_t>(f.ja[static_cast<std::size_t>(e - 1)] - 1)];
  return s;
}

void resetState() {
  // The whole state is replaced here, so settings made before this call are lost; the report
  // switches therefore follow it.
  zanspace = zaninitialspace_();
  zanspace.prlevel = 0;
  zanspace.summary = 0;
  zanspace.results = 0;
  zanspace.times = 0;
}

Array1<double> reals(const std::vector<double>& v) {
  Array1<double> out;
  if (zanmem::zanchksizereal(out, static_cast<int>(v.size())) != 0) return out;
  for (std::size_t i = 0; i < v.size(); ++i) out(static_cast<int>(i) + 1) = v[i];
  return out;
}

Array1<int> ints(const std::vector<int>& v) {
  Array1<int> out;
  if (zanmem::zanchksizeint(out, static_cast<int>(v.size())) != 0) return out;
  for (std::size_t i = 0; i < v.size(); ++i) out(static_cast<int>(i) + 1) = v[i];
  return out;
}

RowBuffer::RowBuffer(int rows, int entries) {
  // ia gets one entry more than there are rows, because row(r) reads ia(r + 1) for the last row as
  // well.
  if (zanmem::zanchksizereal(a, entries) || zanmem::zanchksizeint(ja, entries) ||
      zanmem::zanchksizereal(lr, rows) || zanmem::zanchksizereal(ur, rows) ||
      zanmem::zanchksizeint(ia, rows + 1))
    return;
  ia(1) = 1;
}

std::vector<std::pair<int, double>> RowBuffer::row(int r) const {
  std::vector<std::pair<int, double>> out;
  for (int e = ia(r); e < ia(r + 1); ++e) out.emplace_back(ja(e), a(e));
  return out;
}

double RowBuffer::activity(int r, const std::vector<double>& x) const {
  double s = 0;
  for (const auto& [col, coef] : row(r)) s += coef * x[static_cast<std::size_t>(col - 1)];
  return s;
}

double RowBuffer::worstViolation(const std::vector<double>& x) const {
  double worst = 0;
  for (int r = 1; r <= nrow; ++r) {
    double scale = std::max(1.0, std::fabs(ur(r)));
    for (const auto& [col, coef] : row(r))
      scale = std::max(scale, std::fabs(coef * x[static_cast<std::size_t>(col - 1)]));
    const double act = activity(r, x);
    // Starting from 0, worst stays 0 when the row holds. With ur = 4 and terms 3 and 2, the
    // activity is 5, the scale 4 and the violation 0.25.
    worst = std::max(worst, (act - ur(r)) / scale);
    worst = std::max(worst, (lr(r) - act) / scale);
  }
  return worst;
}

void resetCvxRecords() {
  zancvxfree_();
  zancvxinitfree_();
  zancvxstruct::cvx = {};
}

void resetCvx(int npoints) {
  resetCvxRecords();
  zancvxstruct::initoa = 1;
  zancvxstruct::ZanCvxInitOa& o = zancvxinitoa;
  o.npoints = npoints;
  // addCvxItem writes into these lists without checking their length, which limits a test to 50
  // items of each kind.
  if (zanmem::zanchksizeint(o.monolist, 50) || zanmem::zanchksizeint(o.powlist, 50) ||
      zanmem::zanchksizeint(o.loglist, 50) || zanmem::zanchksizeint(o.abslist, 50) ||
      zanmem::zanchksizereal(o.slope, std::max(npoints, 1)))
    return;
}

int addCvxItem(int group, int cuttype, int x, int w, int code, double p, double a) {
  zancvxstruct::ZanCvxItem it;
  it.group = group;
  it.cuttype = cuttype;
  it.nvars = it.nfree = 2;
  it.indices = ints({x, w});
  if (group == 0) {
    it.functions = ints({code});
    // An item with code 3 gets no powers, and p is ignored.
    if (code != 3) it.powers = reals({p});
    it.coefficients = reals({a});
  }
  zancvxstruct::cx.push_back(std::move(it));
  const int k = ++zancvxstruct::cvx.ncx;
  zancvxstruct::ZanCvxInitOa& o = zancvxinitoa;
  ++o.nuni;
  // The group is tested before the code, so a group -1 item lands in abslist whatever its code;
  // each item enters exactly one list.
  if (group == -1) o.abslist(++o.nabs) = k;
  else if (code == 1) o.monolist(++o.nmono) = k;
  else if (code == 2) o.powlist(++o.npow) = k;
  else o.loglist(++o.nlog) = k;
  return k;
}

void sizeCvxWork(int s) {
  zancvxstruct::ZanCvxWorkVectors& w = zancvxstruct::wk;
  // Items with fewer than six entries still get work vectors of six.
  const int n = std::max(s, 6);
  if (zanmem::zanchksizeint(w.ix, n) || zanmem::zanchksizereal(w.x0, n) ||
      zanmem::zanchksizereal(w.ac, n) || zanmem::zanchksizereal(w.grad, n) ||
      zanmem::zanchksizereal(w.f0, n) || zanmem::zanchksizereal(w.xl, n) ||
      zanmem::zanchksizereal(w.xu, n) || zanmem::zanchksizeint(w.mark, n) ||
      zanmem::zanchksizeint(w.fixvars, n) || zanmem::zanchksizeint(w.repeats, n) ||
      zanmem::zanchksizereal(w.pwrs, n) || zanmem::zanchksizereal(w.c, n) ||
      zanmem::zanchksizeint(w.fty, n))
    return;
}

int addCvxRecord(zancvxstruct::ZanCvxItem it) {
  // nfree is recomputed from nvars, overriding the caller's value, and then reduced by the repeat
  // marks: nvars = 3 with repeats 0, 0, 1 gives nfree = 2.
  it.nfree = it.nvars;
  if (it.repeats.size() == 0) {
    it.repeats = ints(std::vector<int>(static_cast<std::size_t>(it.nvars), 0));
  } else {
    for (int i = 1; i <= it.nvars; ++i) it.nfree -= it.repeats(i);
  }
  sizeCvxWork(it.nvars);
  zancvxstruct::cx.push_back(std::move(it));
  return ++zancvxstruct::cvx.ncx;
}

}  // namespace relaxtest
