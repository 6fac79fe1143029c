// Harness of the node lower-bounding tests. A model text runs through the front end; the link
// wraps the root preprocessing (it settles nothing) and the search (it runs the test's
// scenario on the built problem instead). The LP solve, the initial rows and the row
// generation of the cut rounds are wrapped too, so that a test can count and script them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "newsolver/core/zanarray.h"
#include "newsolver/lp/zanlowerbound.h"

namespace lowertest {

/// One node LP solve as the lower bounding asked for it.
struct SolveSeen {
  int lpalg = 0;      ///< LP method at the solve
  int ptype = 0;      ///< probe type
  double limit = 0;   ///< objective limit handed to the LP
  int lprows = 0;     ///< rows in the node LP
};

/// Replaces the result of a node LP solve: called after the real solve with its number (from
/// 0 within the scenario); returns true when it changed the result.
using SolveScript = std::function<bool(int k, int& status, double& value, double& dualvalue)>;
/// Extra rows of a cut round, appended to the row buffer after the real families.
using RoundRows = std::function<void(int round, const Array1<double>& x)>;

/// Switches and records of the wrapped services (reset by run()).
struct Wraps {
  std::vector<SolveSeen> solves;
  SolveScript script;
  std::vector<ZanFamilyFlags> flags;  ///< families asked for, per generation round
  RoundRows roundrows;
  bool mccormick = false;  ///< initial rows: McCormick rows of every product at the box
  int initcalls = 0;
  std::vector<ZanInitTarget> targets;  ///< where each call's initial rows went
};
Wraps& wraps();

/// The search's bounds of the built problem, valid inside a scenario.
const Array1<double>& problemlo();
const Array1<double>& problemup();

/// Runs the model; the scenario executes where the search would start, with the LP layer
/// opened on the problem's linear form. Returns the exit status of the run.
int run(const std::string& model, const std::function<void()>& scenario);

/// One call of the lower bounding and what it returned.
struct Node {
  std::vector<double> lo, up;  ///< box of the original variables (auxiliaries from the root)
  int id = 1, parent = 0, level = 0, pass = 1;
  int ptype = 0, pvar = 0;
  double newbound = 0;
  std::vector<double> altobj;  ///< ptype 2
  double zubnode = 1e51, zubreducenode = 1e51;
  int feasknown = 0;
  int mipflag = 0;             ///< ask for the MIP relaxation first
  bool reduce = true;          ///< range reduction of the box first, as the search does
};

struct Result {
  int status = -1, tightened = 0, lbpoint = 0;
  double value = 0, dualvalue = 0, firstpass = 0, best = 0;
  Array1<double> lb, ub, x;
};

Result lowerbound(const Node& node);

/// The McCormick rows of the products, appended to a row store (the test's own family).
void mccormickrows(ZanInitTarget kind, const Array1<double>& lb, const Array1<double>& ub);

}  // namespace lowertest
