// A real model for the hook and acceptance tests: the model text goes through the front end,
// and the test body runs inside the solver entry, where the stored problem and the compiled
// evaluation programs are live. The link wraps the solver entry; the run ends right after the
// body (as a run stopped by the program), so no search is made.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../frontend/fe_harness.h"
#include "newsolver/core/zanarray.h"

namespace searchmodel {

/// The problem as the solver entry receives it: its bounds (already clamped) and size.
struct Problem {
  Array1<double> xlo, xup;
  int n = 0;
};

/// Runs the model through the front end and calls body inside the solver entry; false when
/// the front end failed or never reached the entry.
bool runinside(const std::string& modeltext, const std::function<void(Problem&)>& body);

/// Search-time settings of a quiet run with an empty one-point pool and no incumbent.
void settle();
/// n zeros.
Array1<double> zeros(int n);
/// Index of x in problem order (y is the other original variable).
int xindex(const Problem& p);
/// The point (x, y) of kBilinear in problem order, the product's auxiliary after the two.
Array1<double> point(const Problem& p, double x, double y);

/// min x - y subject to x * y >= 4 on 0.5 <= x <= 4, 0 <= y <= 4; optimum -3 at (1, 4).
extern const char* const kBilinear;

}  // namespace searchmodel
