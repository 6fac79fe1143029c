/*
 * Builds small linear forms in compressed row layout, hands them to the MIP layer and reads its
 * knapsack and GUB rows back as plain vectors. The layer keeps its data in global records, so the
 * helpers share state: reset puts the records back to their initial values, assemble or classify
 * fills them from a Model, and the readers copy out what was filled. An options file has to be
 * written before the assembly that is to read it, and it lasts until the next reset.
 */
#include "mip_test_util.h"

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmip.h"
#include "newsolver/mip/zanmipcg.h"
#include "newsolver/mip/zanmipclq.h"
#include "newsolver/mip/zanmipcr.h"
#include "newsolver/mip/zanmipgub.h"
#include "newsolver/mip/zanmipimpl.h"
#include "newsolver/mip/zanmipknap.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmippool.h"
#include "newsolver/mip/zanmipstruct.h"

namespace miptest {

namespace {
// Path of the options file last written, empty when there is none; reset removes the file by it.
std::string optionsfile;
}  // namespace

Model::Model(std::vector<int> columntypes, std::vector<Row> linearrows)
    : types(std::move(columntypes)), rows(std::move(linearrows)) {
  // Row starts are 1-based: rows of 2 and 3 terms give 1, 3, 6, and the empty objective row
  // repeats the 6.
  ia.push_back(1);
  for (const Row& r : rows) {
    for (const auto& [j, v] : r.terms) ja.push_back(j), a.push_back(v);
    ia.push_back(static_cast<int>(a.size()) + 1);
    lr.push_back(r.lo), ur.push_back(r.up);
  }
  ia.push_back(static_cast<int>(a.size()) + 1);  // the objective row, empty
  lr.push_back(0), ur.push_back(0);
  m = static_cast<int>(rows.size()) + 1;
  for (int t : types) xlo.push_back(0), xup.push_back(t == 1 ? 1 : 3);
  // Room for the reads one past the last entry.
  a.push_back(0), ja.push_back(1);
}

int Model::numint() const {
  int k = 0;
  for (int t : types) k += t != 0 ? 1 : 0;
  return k;
}

void reset() {
  zanmipfree_();
  zanmipreset_();
  zanspace = zaninitialspace_();
  // Has to follow the assignment above, which would overwrite these switches.
  zanspace.prlevel = zanspace.summary = zanspace.results = zanspace.times = 0;
  zanmipstruct = {};
  zanmipcrstruct = {};
  zanmipgubstruct = {};
  zanmipknapstruct = {};
  zanmiplocalcutpoolstruct = {};
  zanmipglobalcutpoolstruct = {};
  zanmipcgstruct = {};
  zanmipclqcgstruct = {};
  zanmipclqstruct = {};
  zanmipimplstruct = {};
  zanmipcrstate = {};
  if (!optionsfile.empty()) std::remove(optionsfile.c_str());
  optionsfile.clear();
}

// The assembly changes the by-value copy of the limits, which is then returned; the caller's own
// object stays as it was.
Limits assemble(const Model& model, int restore, Limits in) {
  const int n = model.n(), numint = model.numint(), norig = n;
  std::vector<int> nlinvar(static_cast<std::size_t>(n), 0);
  zanmipassemble_(model.a.data(), model.ia.data(), model.ja.data(), model.m, n, norig, numint,
                  model.lr.data(), model.ur.data(), model.xlo.data(), model.xup.data(),
                  nlinvar.data(), model.types.data(), in.cuts, in.nnz, in.initcuts, in.initnnz,
                  restore);
  return in;
}

// Sets the sizes itself because no assembly runs. A failed ASSERT leaves only this function, so
// the calling test goes on.
void classify(const Model& model) {
  zanmipstruct.numcols = model.n();
  zanmipstruct.numrows = model.m;
  ASSERT_TRUE(zanmipinit_(model.types.data(), model.numint()));
  ASSERT_TRUE(zanmipclassify_(model.form(), model.types.data()));
}

// ia has one element more than there are rows because row r ends where row r + 1 starts.
Buffer::Buffer(int rowcap, int nnzcap) : cntmax(rowcap), nnzmax(nnzcap) {
  EXPECT_EQ(zanmem::zanchksizereal(a, nnzcap), 0);
  EXPECT_EQ(zanmem::zanchksizeint(ja, nnzcap), 0);
  EXPECT_EQ(zanmem::zanchksizereal(lr, rowcap), 0);
  EXPECT_EQ(zanmem::zanchksizereal(ur, rowcap), 0);
  EXPECT_EQ(zanmem::zanchksizeint(glob, rowcap), 0);
  EXPECT_EQ(zanmem::zanchksizeint(ia, rowcap + 1), 0);
  ia(1) = 1;
}

std::vector<std::pair<int, double>> Buffer::row(int r) const {
  std::vector<std::pair<int, double>> out;
  for (int p = ia(r); p < ia(r + 1); ++p) out.emplace_back(ja(p), a(p));
  return out;
}

KnapRow knaprow(int i) {
  const ZanMipKnapStruct& k = zanmipknapstruct;
  KnapRow r;
  for (int e = k.knaprbeg(i); e < k.knaprbeg(i + 1); ++e)
    r.literals.push_back(k.knaprind(e)), r.coefs.push_back(k.knaprval(e));
  r.rhs = k.knaprrhs(i);
  r.active = k.knaprowtype(i) != 0;
  return r;
}

std::vector<int> gubliterals(int g) {
  const ZanMipGubStruct& s = zanmipgubstruct;
  std::vector<int> out;
  for (int e = s.gubrbeg(g); e < s.gubrbeg(g + 1); ++e) out.push_back(s.gubrind(e));
  return out;
}

// With 3 binaries, literal 2 is x[1] and literal 5 is its complement, 1 - x[1].
int literalvalue(int l, const std::vector<int>& x) {
  const int nb = zanmipstruct.numbins;
  return l <= nb ? x[static_cast<std::size_t>(l - 1)] : 1 - x[static_cast<std::size_t>(l - nb - 1)];
}

// Call it only inside a running test: elsewhere current_test_info() is null.
void writeoptions(const std::string& text) {
  optionsfile = ::testing::TempDir() + "mip_options_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // The temporary stream closes at the end of the statement, so the text is on disk before an
  // assembly reads it.
  std::ofstream(optionsfile) << text;
  zanspace.optionsfile.assign(optionsfile);
}

}  // namespace miptest
