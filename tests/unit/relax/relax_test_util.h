// Helpers of the relaxation unit tests: a linear form built row by row in the build's layout
// (element k at p[k - 1]), evaluation of its rows, and the reset of the shared state.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "newsolver/core/zanarray.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace relaxtest {

inline constexpr double kInf = 1e30;

/// One row: (column, coefficient) terms in increasing column order, its sides and kind.
struct Row {
  std::vector<std::pair<int, double>> terms;
  double lo = -kInf;
  double up = kInf;
  int kind = 0;
};

/// Linear rows, the objective row last.
struct Form {
  std::vector<double> a;
  std::vector<int> ia{1};
  std::vector<int> ja;
  std::vector<double> lr, ur;
  std::vector<int> eqtype;
  int mlin = 0;

  Form(std::initializer_list<Row> rows);
  /// Runs the whole preprocessing over this form with n variables, norig of them original.
  void preprocess(int n, int norig);
};

/// Row r of the aggregated linear form as (column, coefficient) terms.
std::vector<std::pair<int, double>> plusRow(int r);
/// Activity of row r of the aggregated linear form at the point x (x[j - 1] for column j).
double plusActivity(int r, const std::vector<double>& x);
/// Activity of row r of the form at x.
double activity(const Form& f, int r, const std::vector<double>& x);

/// The shared state of a fresh process, every report switched off.
void resetState();

/// A 1-based real array holding v.
Array1<double> reals(const std::vector<double>& v);
/// A 1-based integer array holding v.
Array1<int> ints(const std::vector<int>& v);

/// A row buffer of the relaxation generators (rows rows, nnz entries of room).
struct RowBuffer {
  Array1<double> a, lr, ur;
  Array1<int> ia, ja;
  int nrow = 0, nnz = 0;
  explicit RowBuffer(int rows = 400, int nnz = 1200);
  /// Row r as (column, coefficient) terms.
  std::vector<std::pair<int, double>> row(int r) const;
  /// Activity of row r at x (x[j - 1] for variable j).
  double activity(int r, const std::vector<double>& x) const;
  /// Largest violation of any row at x, each measured relative to the row's magnitude there.
  double worstViolation(const std::vector<double>& x) const;
};

/// Convex records, their lists and counts emptied, as before an assembly.
void resetCvxRecords();
/// Convex records emptied and the lists of the initial outer approximation prepared for
/// npoints tangent points.
void resetCvx(int npoints);
/// Appends a convex item (group 0 with function code, power and coefficient, or group -1)
/// on (x, w) and files it in the lists of the initial outer approximation; its number.
int addCvxItem(int group, int cuttype, int x, int w, int code = 1, double p = 1, double a = 1);

/// The work vectors of the convex cut rounds sized for items of up to s entries.
void sizeCvxWork(int s);
/// Appends a convex item built by the caller and sizes the work vectors for it; its number.
int addCvxRecord(zancvxstruct::ZanCvxItem it);

}  // namespace relaxtest
