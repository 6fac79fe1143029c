// The convexity detector asked about real models inside the solver entry (see
// ../search/model_harness.h): a fresh detector per model, and boxes built from the entry's
// bounds.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../search/model_harness.h"
#include "newsolver/convexity/zanconvexity.h"

namespace detectorharness {

using searchmodel::Problem;

inline const std::string kQuiet =
    "OPTIONS { prlevel: 0; summary: 0; results: 0; times: 0; }\n";

// A fresh detector for each model.
inline void freshDetector() {
  zannlpisconvexfree_();
  zaniscvxreset_();
}

// The box of the entry with the bounds of some original variables replaced.
struct Box {
  Array1<double> lo, up;
  int n = 0;
  explicit Box(const Problem& p) : lo(p.xlo), up(p.xup), n(p.n) {}
  Box& set(int k, double l, double u) {
    lo(k) = l, up(k) = u;
    return *this;
  }
  /// Variable k fixed at the middle of its range.
  Box& fix(int k) { return set(k, 0.5 * (lo(k) + up(k)), 0.5 * (lo(k) + up(k))); }
  int ask(int level) const { return zannlpisconvexbox_(lo, up, n, level); }
};

// Runs model text and hands the entry's problem to body with a fresh detector.
inline void inside(const std::string& model, const std::function<void(Problem&)>& body) {
  ASSERT_TRUE(searchmodel::runinside(kQuiet + model, [&](Problem& p) {
    freshDetector();
    body(p);
    freshDetector();
  }));
}

inline int rootVerdict(const std::string& model) {
  int r = -99;
  inside(model, [&](Problem& p) { r = Box(p).ask(0); });
  return r;
}

}  // namespace detectorharness
