// The element check of mult_test_util.h: every element is a true identity between its
// columns and the products of its variables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/relax/mult/zanmultstruct.h"

namespace multtest {

template <class Values>
void checkElements(int nelem, int firstprod, int norig, const std::vector<double>& lo,
                   const std::vector<double>& up, Values values) {
  using zanmultstruct::elem;
  // The fixed seed makes each run draw the same points from a given standard library, so a failure
  // can be reproduced.
  std::mt19937 gen(20240529);
  for (int k = 1; k <= nelem; ++k) {
    const zanmultstruct::ZanMultElem& e = elem(k);
    const std::vector<int> vars = varsOf(k);
    ASSERT_EQ(static_cast<int>(vars.size()), e.nvars) << "element " << k;
    // Elements from firstprod on store their factors first and the auxiliary last, so the
    // auxiliary is left out of the ordering test and must differ from every factor.
    const bool product = k >= firstprod;
    // Variables increasing (a product element: its factors, then the auxiliary).
    const int nsorted = product ? e.nvars - 1 : e.nvars;
    for (int i = 1; i < nsorted; ++i)
      EXPECT_LT(vars[static_cast<std::size_t>(i - 1)], vars[static_cast<std::size_t>(i)])
          << "element " << k;
    if (product) {
      EXPECT_EQ(std::count(vars.begin(), vars.end(), vars.back()), 1) << "element " << k;
      EXPECT_GE(e.maxdeg, 3) << "element " << k;
      continue;
    }
    for (const std::vector<int>& f : termFactors(k)) {
      EXPECT_EQ(std::set<int>(f.begin(), f.end()).size(), f.size())
          << "element " << k << ": a factor repeats";
      EXPECT_GE(f.size(), 2u) << "element " << k;
    }
  }
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<double> x(static_cast<std::size_t>(norig));
    for (int j = 0; j < norig; ++j) {
      // Infinite bounds cannot be sampled, so the box is cut to [-10, 10]: bounds -1e30 and 5 give
      // the range -10 to 5. The caller's box must overlap that interval, because the distribution
      // needs a <= b.
      const double a = std::max(lo[static_cast<std::size_t>(j)], -10.0);
      const double b = std::min(up[static_cast<std::size_t>(j)], 10.0);
      x[static_cast<std::size_t>(j)] = std::uniform_real_distribution<double>(a, b)(gen);
    }
    const std::vector<double> v = values(x);
    const auto at = [&v](int j) { return v[static_cast<std::size_t>(j - 1)]; };
    for (int k = 1; k <= nelem; ++k) {
      const zanmultstruct::ZanMultElem& e = elem(k);
      const std::vector<int> vars = varsOf(k);
      if (k >= firstprod) {
        // The loop stops before the last variable, which is the auxiliary the product is compared
        // with.
        double p = e.fixc(1);
        for (int i = 0; i + 1 < e.nvars; ++i) p *= at(vars[static_cast<std::size_t>(i)]);
        // The tolerance is absolute up to magnitude 1 and relative above it: a product of 500
        // allows 5e-7, one of 0.01 allows 1e-9.
        EXPECT_NEAR(at(vars.back()), p, 1e-9 * std::max(1.0, std::fabs(p))) << "element " << k;
        continue;
      }
      const std::vector<int> cols = columnsOf(k);
      const std::vector<std::vector<int>> f = termFactors(k);
      // Term t pairs the t-th column with the t-th factor list. With constant 2 and factors worth
      // 3 and 4, the column must hold 24.
      for (int t = 1; t <= e.nterms; ++t) {
        double p = e.fixc(t);
        for (int j : f[static_cast<std::size_t>(t - 1)]) p *= at(j);
        EXPECT_NEAR(at(cols[static_cast<std::size_t>(t - 1)]), p,
                    1e-9 * std::max(1.0, std::fabs(p)))
            << "element " << k << ", term " << t;
      }
    }
  }
}

}  // namespace multtest
