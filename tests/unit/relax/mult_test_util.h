// A problem for the multilinear family as the build leaves it: variables with bounds and kind
// codes, the term tables, and the aggregated linear form in the shared state (the rows as
// given, then the objective row). The assembly runs on it; the elements it builds can be
// checked against the products they stand for.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "newsolver/core/zanarray.h"
#include "newsolver/relax/mult/zanmultparts.h"

namespace multtest {

inline constexpr double kInf = 1e30;
using Terms = std::vector<std::pair<int, double>>;

/// The four outputs of the assembly.
struct Counts {
  int nrowcut = -1, nnzcut = -1, nrowinit = -1, nnzinit = -1;
};

struct Problem {
  int norig = 0;
  std::vector<double> xl, xu;
  std::vector<int> nlinvar;
  std::vector<int> bilx, bily, bilw, logx, logy, monox, monoy;
  struct Row {
    Terms terms;
    double lo, up;
    int kind;
  };
  std::vector<Row> rows;
  Terms objective;
  Counts counts;

  /// An original variable; declare them all before any auxiliary.
  int var(double lo = 0, double up = 1);
  /// The product auxiliary w = x*y (code 10k + 4).
  int prod(int x, int y);
  /// The ratio v = w/y, recorded as the relation w = v*y with v the largest index.
  int ratio(int w, int y);
  /// The auxiliary w = log(x) (code 10k + 1).
  int log(int x);
  /// A row of the aggregated form (kind 0 constraint unless given).
  int row(Terms terms, double lo, double up, int kind = 0);
  int n() const { return static_cast<int>(xl.size()); }

  /// The term tables as the family reads them.
  ZanMultTables tables() const;
  /// The aggregated form into the shared state: the rows, then the objective row.
  void install() const;
  /// Installs the form and runs the assembly; its outputs go to counts.
  void assemble();
  /// Value of every variable at a point of the originals (auxiliaries from their terms).
  std::vector<double> evaluate(const std::vector<double>& originals) const;
};

/// The shared state of a fresh process and empty multilinear records before every test, the
/// records and an options file (when written) removed after it.
class Fixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /// Writes the options file the assembly reads its settings from.
  void options(const std::string& text);
  std::string file;
};

/// Element k's variables, its term columns, and each term's factors as variables.
std::vector<int> varsOf(int k);
std::vector<int> columnsOf(int k);
std::vector<std::vector<int>> termFactors(int k);

/// Checks every element against the problem: variables increasing and distinct, each term's
/// factors distinct, and at random points each term's column (a product element's auxiliary)
/// equal to its constant factor times the product of its factors. values(x) gives every
/// variable's value at a random point of the originals x.
template <class Values>
void checkElements(int nelem, int firstprod, int norig, const std::vector<double>& lo,
                   const std::vector<double>& up, Values values);

}  // namespace multtest

#include "mult_test_check.h"
