// A problem for the bilinear family as the build hands it over (variables with bounds and
// kind codes, term tables, linear rows with the objective row last), and the family's four
// routines run on it: the assembly, the static block, the initial rows and a cut round.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "newsolver/core/zanarray.h"
#include "relax_test_util.h"

namespace biltest {

/// One row of a row buffer or static block: (column, coefficient) terms and its sides.
struct BuiltRow {
  std::vector<std::pair<int, double>> terms;
  double lo = 0, up = 0;
  double activity(const std::vector<double>& x) const;
  /// Violation at x measured against the magnitude of the row's terms and sides there.
  double violation(const std::vector<double>& x) const;
};

/// The six counts of the assembly, in its output order.
struct Counts {
  int nstatrows = -1, nzstatrows = -1, ninitrows = -1, nzinitrows = -1, maxcutrows = -1,
      maxcutnz = -1;
};

struct Model {
  int norig = 0;
  std::vector<double> xl, xu;
  std::vector<int> nlinvar;
  std::vector<int> monox, monoy, bilx, bily, bilw;
  std::vector<double> monop;
  std::vector<relaxtest::Row> rows;
  std::vector<int> introrow;  // per column: the row defining a linearly defined auxiliary
  Counts counts;

  /// An original variable; declare them all before any auxiliary.
  int var(double lo, double up);
  /// The product auxiliary w = x*y of bilinear term k (code 10k + 4).
  int bil(int x, int y, double lo = -relaxtest::kInf, double up = relaxtest::kInf);
  /// A bilinear term on existing columns, the relation w = x*y whatever their order (a
  /// ratio's output among the factors); the largest index gets the term's code.
  void relation(int x, int y, int w);
  /// The square auxiliary y = x^p of a monomial (code 10k + 3).
  int mono(int x, double p, double lo = -relaxtest::kInf, double up = relaxtest::kInf);
  /// An auxiliary Z defined by the row sum of terms - Z = b (kind 4, code 10r).
  int def(std::vector<std::pair<int, double>> terms, double b, double lo = -relaxtest::kInf,
          double up = relaxtest::kInf);
  /// A constraint row (terms in increasing column order).
  int row(std::vector<std::pair<int, double>> terms, double lo, double up);
  int n() const { return static_cast<int>(xl.size()); }

  /// The linear form: the rows, then the objective row (the first column).
  relaxtest::Form form() const;
  /// Runs the assembly; its outputs go to counts.
  void assemble();
  /// The static block written for the assembled templates.
  std::vector<BuiltRow> statics() const;
  /// The initial rows at the box [lo, up], into a buffer of the given room.
  std::vector<BuiltRow> initial(const std::vector<double>& lo, const std::vector<double>& up,
                                double infinity = 1e51, int bufrows = 400,
                                int bufnnz = 1200) const;
  /// One cut round at the point x in the box [lo, up].
  std::vector<BuiltRow> cuts(const std::vector<double>& lo, const std::vector<double>& up,
                             const std::vector<double>& x, int round, double infinity = 1e51,
                             int bufrows = 400, int bufnnz = 1200) const;
};

/// The shared state of a fresh process and an empty bilinear record before every test, the
/// templates released after it.
class Fixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

/// The rows a row buffer holds; checks the buffer protocol on the way.
std::vector<BuiltRow> rowsOf(const relaxtest::RowBuffer& b, int from = 1);

}  // namespace biltest
