/*
 * Builds small bilinear problems in memory, hands them to the assembly, static-block, initial-row
 * and cut routines, and turns what those write into BuiltRow lists that can be evaluated at a
 * point. The Model adders append to parallel per-column and per-term vectors, form() flattens the
 * rows, and assemble() fills counts. The other runs check their output against counts, so
 * assemble() has to come first. The routines also work on global state, which Fixture resets
 * before each test.
 */
#include "bil_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/bil/zanbilstruct.h"

namespace biltest {

namespace {

using relaxtest::kInf;

// Columns, rows and terms are numbered from 1 and vectors from 0, so column 1 maps to element 0.
// An argument of 0 would wrap to a huge index.
std::size_t at(int k) { return static_cast<std::size_t>(k - 1); }

// The shared state's copy of the linear form, as the node routines read it.
struct Shared {
  Array1<double> alin, lrlin, urlin;
  Array1<int> ialin, jalin;
  explicit Shared(const relaxtest::Form& f)
      : alin(relaxtest::reals(f.a)),
        lrlin(relaxtest::reals(f.lr)),
        urlin(relaxtest::reals(f.ur)),
        ialin(relaxtest::ints(f.ia)),
        jalin(relaxtest::ints(f.ja)) {}
};

}  // namespace

void Fixture::SetUp() {
  relaxtest::resetState();
  zanbilfree_();
  zanbilstruct::bil = {};
}

void Fixture::TearDown() { zanbilfree_(); }

double BuiltRow::activity(const std::vector<double>& x) const {
  double s = 0;
  for (const auto& [col, coef] : terms) s += coef * x[at(col)];
  return s;
}

// The result is signed and relative: negative when the activity lies strictly between the sides.
// With the single term 2*x at x = 3, no lower side and up = 5, the activity is 6, the scale is
// max(1, 6, 5) = 6 and the violation is 1/6.
double BuiltRow::violation(const std::vector<double>& x) const {
  double scale = 1;
  for (const auto& [col, coef] : terms) scale = std::max(scale, std::fabs(coef * x[at(col)]));
  const double s = activity(x);
  // Sides of magnitude 1e50 or more count as infinite. Letting them into the scale would shrink a
  // real violation of the other side to almost nothing.
  if (lo > -1e50) scale = std::max(scale, std::fabs(lo));
  if (up < 1e50) scale = std::max(scale, std::fabs(up));
  return std::max(lo - s, s - up) / scale;
}

int Model::var(double lo, double up) {
  // The two counts agree only while no auxiliary exists. This keeps the originals in columns 1 to
  // norig, the split that relation() and cuts() rely on.
  EXPECT_EQ(norig, n()) << "declare the original variables first";
  xl.push_back(lo), xu.push_back(up), nlinvar.push_back(-19), introrow.push_back(0);
  return ++norig;
}

int Model::bil(int x, int y, double lo, double up) {
  // The kind code 0 is a placeholder. The new column is the largest index of its relation and lies
  // above norig, so relation() overwrites it.
  xl.push_back(lo), xu.push_back(up), nlinvar.push_back(0), introrow.push_back(0);
  relation(x, y, n());
  return n();
}

void Model::relation(int x, int y, int w) {
  bilx.push_back(x), bily.push_back(y), bilw.push_back(w);
  const int top = std::max({x, y, w});
  // The table size after the push is the number of this term, so the second term gives code 24.
  // When all three columns are originals, no code changes.
  if (top > norig) nlinvar[at(top)] = 10 * static_cast<int>(bilx.size()) + 4;
}

int Model::mono(int x, double p, double lo, double up) {
  monox.push_back(x), monop.push_back(p);
  xl.push_back(lo), xu.push_back(up), introrow.push_back(0);
  nlinvar.push_back(10 * static_cast<int>(monox.size()) + 3);
  monoy.push_back(n());
  return n();
}

int Model::def(std::vector<std::pair<int, double>> terms, double b, double lo, double up) {
  xl.push_back(lo), xu.push_back(up);
  // The column number is taken before the row is built because the row has to mention it. The row
  // reads sum - z = b, so z = sum - b: for 2*x1 + 3*x2 with b = 1, the point (1, 1) gives z = 4.
  const int z = n();
  terms.emplace_back(z, -1.0);
  const int r = row(std::move(terms), b, b);
  rows.back().kind = 4;
  // Both entries wait for the row number r. They bring nlinvar and introrow back to one entry per
  // column, which later adders depend on.
  nlinvar.push_back(10 * r);
  introrow.push_back(r);
  return z;
}

int Model::row(std::vector<std::pair<int, double>> terms, double lo, double up) {
  // Sorting by column gives the order that rowsOf() also demands of generated rows. Repeated
  // columns are not merged.
  std::sort(terms.begin(), terms.end());
  relaxtest::Row r;
  r.terms = std::move(terms);
  r.lo = lo, r.up = up;
  rows.push_back(r);
  return static_cast<int>(rows.size());
}

relaxtest::Form Model::form() const {
  relaxtest::Form f{};
  for (const relaxtest::Row& r : rows) {
    for (const auto& [col, coef] : r.terms) f.ja.push_back(col), f.a.push_back(coef);
    // Each push is the 1-based position just past the row, which is also where the next row
    // starts. Rows of 2 and 3 terms push 3 and 6, and the objective row then pushes 7.
    f.ia.push_back(static_cast<int>(f.a.size()) + 1);
    f.lr.push_back(r.lo), f.ur.push_back(r.up), f.eqtype.push_back(r.kind);
    ++f.mlin;
  }
  f.ja.push_back(1), f.a.push_back(1.0);
  f.ia.push_back(static_cast<int>(f.a.size()) + 1);
  f.lr.push_back(0), f.ur.push_back(0), f.eqtype.push_back(0);
  ++f.mlin;
  return f;
}

void Model::assemble() {
  const relaxtest::Form f = form();
  const int ncol = n(), mmono = static_cast<int>(monox.size()),
            mbil = static_cast<int>(bilx.size()), zero = 0;
  // An empty vector may return a null data pointer, so absent tables are passed as one dummy
  // element instead.
  const std::vector<int> none{0};
  const std::vector<double> nonereal{0.0};
  const auto ptr = [&none](const std::vector<int>& v) {
    return v.empty() ? none.data() : v.data();
  };
  zanbilassemble_(f.a.data(), f.ia.data(), f.ja.data(), f.mlin, ncol, norig, f.lr.data(),
                  f.ur.data(), xl.data(), xu.data(), mmono, mbil, zero, zero, ptr(monox),
                  monop.empty() ? nonereal.data() : monop.data(), ptr(monoy), nonereal.data(),
                  none.data(), none.data(), none.data(), none.data(), ptr(bilx), ptr(bily),
                  ptr(bilw), nlinvar.data(), counts.nstatrows, counts.nzstatrows, counts.ninitrows,
                  counts.nzinitrows, counts.maxcutrows, counts.maxcutnz);
}

std::vector<BuiltRow> Model::statics() const {
  const relaxtest::Form f = form();
  const int m = std::max(counts.nstatrows, 0), nz = std::max(counts.nzstatrows, 0);
  // Since at(k) is k - 1, these sizes are exactly nz entries and m rows, with m + 1 row starts.
  // The filler -7 and the initial -1 outputs let the checks below notice values that were not
  // written.
  std::vector<double> a(at(nz + 1)), lr(at(m + 1)), ur(at(m + 1));
  std::vector<int> ia(at(m + 2), -7), ja(at(nz + 1));
  int written = -1, nnz = -1;
  zanbilconastat_(a.data(), ia.data(), ja.data(), written, nnz, lr.data(), ur.data(), f.a.data(),
                  f.ia.data(), f.ja.data(), f.lr.data(), f.ur.data());
  std::vector<BuiltRow> out;
  if (m == 0) {
    EXPECT_EQ(written, 0);
    return out;
  }
  // The static block has to match the assembled counts exactly, whereas the initial and cut rows
  // only have to stay within theirs.
  EXPECT_EQ(written, m);
  EXPECT_EQ(nnz, nz);
  EXPECT_EQ(ia[at(m + 1)], nnz + 1);
  for (int k = 1; k <= written; ++k) {
    BuiltRow r;
    for (int e = ia[at(k)]; e < ia[at(k + 1)]; ++e) r.terms.emplace_back(ja[at(e)], a[at(e)]);
    r.lo = lr[at(k)], r.up = ur[at(k)];
    out.push_back(r);
  }
  return out;
}

std::vector<BuiltRow> Model::initial(const std::vector<double>& lo, const std::vector<double>& up,
                                     double infinity, int bufrows, int bufnnz) const {
  const Shared s(form());
  relaxtest::RowBuffer b(bufrows, bufnnz);
  const Array1<double> xlo = relaxtest::reals(lo), xup = relaxtest::reals(up), none;
  const int unused = 0;
  zanbilgeninit_(unused, b.a, b.ia, b.ja, b.nnz, b.nrow, b.lr, b.ur, s.alin, s.ialin, s.jalin,
                 s.lrlin, s.urlin, xlo, xup, none, infinity);
  // The default buffer may have more room than the assembly promised, so a routine that exceeds
  // its promise shows up here as a failed expectation.
  EXPECT_LE(b.nrow, std::max(counts.ninitrows, 0));
  EXPECT_LE(b.nnz, std::max(counts.nzinitrows, 0));
  return rowsOf(b);
}

std::vector<BuiltRow> Model::cuts(const std::vector<double>& lo, const std::vector<double>& up,
                                  const std::vector<double>& x, int round, double infinity,
                                  int bufrows, int bufnnz) const {
  const Shared s(form());
  // The shared state lists the defining rows of the auxiliaries only, from norig + 1.
  const int naux = n() - norig;
  // The array is indexed by column number, starting at norig + 1. With norig = 3 and n() = 5 it
  // holds entries 4 and 5, and an entry of 0 marks an auxiliary without a defining row.
  EXPECT_EQ(zanmem::zanchksizeint(zanspace.introrow, naux, norig + 1), 0);
  for (int j = norig + 1; j <= n(); ++j) zanspace.introrow(j) = introrow[at(j)];
  relaxtest::RowBuffer b(bufrows, bufnnz);
  const Array1<double> xlo = relaxtest::reals(lo), xup = relaxtest::reals(up),
                       point = relaxtest::reals(x);
  const int unused = 0;
  zanbilgencuts_(unused, b.a, b.ia, b.ja, b.nrow, b.nnz, b.lr, b.ur, xlo, xup, point, unused,
                 infinity, s.alin, s.ialin, s.jalin, unused, unused, unused, round, s.lrlin,
                 s.urlin);
  EXPECT_LE(b.nrow, std::max(counts.maxcutrows, 0));
  EXPECT_LE(b.nnz, std::max(counts.maxcutnz, 0));
  return rowsOf(b);
}

std::vector<BuiltRow> rowsOf(const relaxtest::RowBuffer& b, int from) {
  std::vector<BuiltRow> out;
  // This holds for an empty buffer too, where ia(1) must be 1. It covers the whole buffer even
  // when from skips the first rows.
  EXPECT_EQ(b.ia(b.nrow + 1), b.nnz + 1) << "the entry after the last row";
  for (int r = from; r <= b.nrow; ++r) {
    BuiltRow row;
    row.terms = b.row(r);
    row.lo = b.lr(r), row.up = b.ur(r);
    // The strict comparison rejects repeated columns as well as unsorted ones. Rows with fewer
    // than two terms pass untested.
    for (std::size_t k = 1; k < row.terms.size(); ++k)
      EXPECT_LT(row.terms[k - 1].first, row.terms[k].first) << "row " << r << ": columns";
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace biltest
