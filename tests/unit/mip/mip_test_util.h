// Helpers of the MIP layer's tests: a linear form built row by row (the objective row is
// appended), its assembly, a row buffer of the relaxation, and the reset of the layer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "newsolver/core/zanarray.h"
#include "newsolver/mip/zanmipform.h"

namespace miptest {

inline constexpr double kInf = 1e51;

/// One row: (column, coefficient) terms and its sides.
struct Row {
  std::vector<std::pair<int, double>> terms;
  double lo = -kInf;
  double up = kInf;
};

/// Columns with their types (1 binary, 2 general integer, 0 continuous; integers first) and
/// rows; the arrays hold the form in the build's layout with the objective row last.
struct Model {
  std::vector<int> types;
  std::vector<Row> rows;
  std::vector<double> a, lr, ur, xlo, xup;
  std::vector<int> ia, ja;
  int m = 0;

  Model(std::vector<int> columntypes, std::vector<Row> linearrows);
  int n() const { return static_cast<int>(types.size()); }
  int numint() const;
  ZanMipForm form() const { return {a.data(), ia.data(), ja.data(), m, lr.data(), ur.data()}; }
};

/// The four cut limits the assembly keeps for its caller.
struct Limits {
  int cuts = -1, nnz = -1, initcuts = -1, initnnz = -1;
};

/// A fresh layer and shared state: every record at its initial value, reports switched off.
void reset();

/// A test that starts and ends with a fresh layer.
class Fresh : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
};
/// The same for a table of cases.
template <class Case>
class FreshWith : public Fresh, public ::testing::WithParamInterface<Case> {};
/// zanmipassemble_ on the model; restore 1 takes the limits from `in`.
Limits assemble(const Model& model, int restore = 0, Limits in = {});
/// Numbering and classification alone (the counts as the classification leaves them).
void classify(const Model& model);

/// The relaxation's row buffer, sized as the LP layer sizes it.
struct Buffer {
  Array1<double> a, lr, ur;
  Array1<int> ia, ja, glob;
  int rows = 0, nnz = 0, cntmax = 0, nnzmax = 0;
  Buffer(int rowcap, int nnzcap);
  /// Row r as (column, coefficient) terms.
  std::vector<std::pair<int, double>> row(int r) const;
};

/// The literals and coefficients of knapsack row i.
struct KnapRow {
  std::vector<int> literals, coefs;
  int rhs = 0;
  bool active = false;
};
KnapRow knaprow(int i);
/// The literals of GUB row g.
std::vector<int> gubliterals(int g);
/// The value of literal l at the 0-1 point x (x[k - 1] the value of binary k).
int literalvalue(int l, const std::vector<int>& x);

/// Writes an options file for the run and names it in the shared state; removed by reset.
void writeoptions(const std::string& text);

}  // namespace miptest
