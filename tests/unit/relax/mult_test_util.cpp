/*
 * Builds multilinear test problems, writes their aggregated linear form into the shared state,
 * runs the assembly and reads back the elements. The Problem adders number columns and terms from
 * 1, and assemble() installs the form before it calls the family. The installed form must stay in
 * place while elements are inspected, because columnsOf() looks up term positions in it.
 * evaluate() computes auxiliaries from the term tables alone, which gives values independent of
 * the family.
 */
#include "mult_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/mult/zanmult.h"
#include "newsolver/relax/mult/zanmultstruct.h"
#include "relax_test_util.h"

namespace multtest {

namespace {

std::size_t at(int k) { return static_cast<std::size_t>(k - 1); }

// The dummy is static, so the pointer stays valid after the call, even for ptr({}), whose
// temporary vector is gone by then.
const int* ptr(const std::vector<int>& v) {
  static const int none = 0;
  return v.empty() ? &none : v.data();
}

}  // namespace

int Problem::var(double lo, double up) {
  EXPECT_EQ(norig, n()) << "declare the original variables first";
  xl.push_back(lo), xu.push_back(up), nlinvar.push_back(-19);
  return ++norig;
}

int Problem::prod(int x, int y) {
  xl.push_back(-kInf), xu.push_back(kInf);
  bilx.push_back(x), bily.push_back(y), bilw.push_back(n());
  nlinvar.push_back(10 * static_cast<int>(bilx.size()) + 4);
  return n();
}

int Problem::ratio(int w, int y) {
  xl.push_back(-kInf), xu.push_back(kInf);
  // The new column was pushed just above, so n() is the ratio itself and it takes the place of a
  // factor. With w = 3, y = 2 and three columns so far, the ratio is column 4 and the relation
  // reads x3 = x4 * x2.
  bilx.push_back(n()), bily.push_back(y), bilw.push_back(w);
  nlinvar.push_back(10 * static_cast<int>(bilx.size()) + 4);
  return n();
}

int Problem::log(int x) {
  xl.push_back(-kInf), xu.push_back(kInf);
  logx.push_back(x), logy.push_back(n());
  nlinvar.push_back(10 * static_cast<int>(logx.size()) + 1);
  return n();
}

int Problem::row(Terms terms, double lo, double up, int kind) {
  std::sort(terms.begin(), terms.end());
  rows.push_back({std::move(terms), lo, up, kind});
  return static_cast<int>(rows.size());
}

// The result borrows pointers into this problem's vectors, so it is valid only until one of them
// grows or the problem is destroyed.
ZanMultTables Problem::tables() const {
  ZanMultTables t;
  t.n = n(), t.norig = norig, t.xlo = xl.data(), t.xup = xu.data();
  t.nlinvar = nlinvar.data();
  t.mbil = static_cast<int>(bilx.size());
  t.bilx = ptr(bilx), t.bily = ptr(bily), t.bilw = ptr(bilw);
  t.mlog = static_cast<int>(logx.size());
  t.logx = ptr(logx), t.powx = ptr({}), t.monox = ptr(monox);
  return t;
}

void Problem::install() const {
  ZanSpace& z = zanspace;
  std::vector<Row> all = rows;
  Terms obj = objective;
  std::sort(obj.begin(), obj.end());
  // The objective becomes the last row even when it has no terms. It then adds a row without
  // entries, and its start equals the closing entry.
  all.push_back({obj, 0, 0, 0});
  const int m = static_cast<int>(all.size());
  int ne = 0;
  for (const Row& r : all) ne += static_cast<int>(r.terms.size());
  ASSERT_EQ(zanmem::zanchksizereal(z.alinplusagg, ne), 0);
  ASSERT_EQ(zanmem::zanchksizeint(z.jalinplusagg, ne), 0);
  ASSERT_EQ(zanmem::zanchksizeint(z.ialinplusagg, m + 1), 0);
  ASSERT_EQ(zanmem::zanchksizereal(z.lrlinplusagg, m), 0);
  ASSERT_EQ(zanmem::zanchksizereal(z.urlinplusagg, m), 0);
  ASSERT_EQ(zanmem::zanchksizeint(z.eqtypeplusagg, m), 0);
  int e = 0;
  for (int r = 1; r <= m; ++r) {
    const Row& row = all[at(r)];
    // At this point e counts the entries already written. Rows of 2 and 3 entries followed by an
    // objective of 1 start at 1, 3 and 6, and the closing entry is 7.
    z.ialinplusagg(r) = e + 1;
    for (const auto& [col, coef] : row.terms) ++e, z.jalinplusagg(e) = col, z.alinplusagg(e) = coef;
    z.lrlinplusagg(r) = row.lo, z.urlinplusagg(r) = row.up, z.eqtypeplusagg(r) = row.kind;
  }
  z.ialinplusagg(m + 1) = e + 1;
  z.mlinplusagg = m;
  z.nelinplusagg = ne;
}

void Problem::assemble() {
  install();
  const ZanMultTables t = tables();
  const int nn = n(), mmono = static_cast<int>(monox.size()), zero = 0;
  zanmultassemble_(xl.data(), xu.data(), nn, norig, t.mbil, t.bilx, t.bily, t.bilw,
                   nlinvar.data(), mmono, ptr(monox), ptr(monoy), zero, ptr({}), ptr({}),
                   t.mlog, ptr(logx), ptr(logy), counts.nrowcut, counts.nnzcut, counts.nrowinit,
                   counts.nnzinit);
}

std::vector<double> Problem::evaluate(const std::vector<double>& originals) const {
  std::vector<double> v(originals);
  v.resize(at(n() + 1));
  // Increasing order matters: an auxiliary built by the adders refers to earlier columns, so their
  // values are ready. Columns with a code not handled here keep the 0 from resize.
  for (int j = norig + 1; j <= n(); ++j) {
    const int code = nlinvar[at(j)], t = code / 10;
    // Products and ratios share the final digit 4, and the position of column j in its relation
    // tells them apart. If j is the w of term t it is a product, otherwise it is w / y: w = 6 and
    // y = 3 give 2.
    if (code % 10 == 4 && bilw[at(t)] == j)
      v[at(j)] = v[at(bilx[at(t)])] * v[at(bily[at(t)])];
    else if (code % 10 == 4)
      v[at(j)] = v[at(bilw[at(t)])] / v[at(bily[at(t)])];
    else if (code % 10 == 1)
      v[at(j)] = std::log(v[at(logx[at(t)])]);
  }
  return v;
}

void Fixture::SetUp() {
  relaxtest::resetState();
  zanmultfree_();
  zanmultstruct::mult = {};
  // No options file unless a test writes one.
  zanspace.optionsfile.assign(::testing::TempDir() + "mult_no_options_file");
}

void Fixture::TearDown() {
  zanmultfree_();
  // The name is empty unless options() ran, so tests without an options file delete nothing.
  if (!file.empty()) std::remove(file.c_str());
}

void Fixture::options(const std::string& text) {
  file = ::testing::TempDir() + "mult_options_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // path is handed to the shared state.
  std::ofstream(file) << text;
  zanspace.optionsfile.assign(file);
}

std::vector<int> varsOf(int k) {
  const zanmultstruct::ZanMultElem& e = zanmultstruct::elem(k);
  std::vector<int> out;
  for (int i = 1; i <= e.nvars; ++i) out.push_back(e.vars(i));
  return out;
}

std::vector<int> columnsOf(int k) {
  const zanmultstruct::ZanMultElem& e = zanmultstruct::elem(k);
  std::vector<int> out;
  // termpos gives a position in the aggregated form, not a column, hence the lookup.
  for (int t = 1; t <= e.nterms; ++t) out.push_back(zanspace.jalinplusagg(e.termpos(t)));
  return out;
}

std::vector<std::vector<int>> termFactors(int k) {
  const zanmultstruct::ZanMultElem& e = zanmultstruct::elem(k);
  std::vector<std::vector<int>> out;
  for (int t = 1; t <= e.nterms; ++t) {
    std::vector<int> f;
    // Factors are stored as positions in the element's own variable list. With variables 2, 5, 7
    // and stored positions 1 and 3, the factors are 2 and 7. The range ends at termstart(t + 1),
    // so nterms + 1 starts are needed.
    for (int p = e.termstart(t); p < e.termstart(t + 1); ++p) f.push_back(e.vars(e.termvars(p)));
    out.push_back(f);
  }
  return out;
}

}  // namespace multtest
