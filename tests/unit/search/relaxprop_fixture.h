// The random models as fixtures of tests/models: a model file that holds the model as the
// generator writes it, and beside it a file of its feasible points, found by the generator's
// enumeration, so that the node checker can run the model without the generator.
#pragma once

#include <string>
#include <vector>

#include "relaxprop_models.h"

namespace relaxprop {

/// What the node checker knows of a model: its variables' names in the model's order, its
/// sense, whether it leaves a bound of a variable out, and the feasible points it checks.
struct Known {
  std::vector<std::string> names;
  bool maximize = false;
  bool missingbounds = false;  // a variable other than a binary lacks a declared bound
  std::vector<Point> points;
  // Unbounded along an integer variable with one bound: the best value with it within the
  // program's own bounds of integers (points hold it near its bound only).
  bool unbounded = false;
  double farbest = 0;

  /// The best value of the points in the model's sense (+-1e50 without points).
  double best() const;
};

/// The points the checker takes of a model: every optimal one and a spread of at most about
/// 400 others, in the order of the enumeration.
Known known(const Model& m);

/// The points file of a fixture (a few comment lines, then the sense, the names and one
/// point per line) and its reading; a file it cannot read gives a Known without names.
std::string pointsText(const Known& k);
Known readPoints(const std::string& text);

/// The model file of a fixture: the comment lines given, then the model as the generator
/// writes it, with its own limits in the options block and no block when it has none.
std::string fixtureText(const Model& m, const std::string& comment);

/// The fixture's model text as the generator writes it for a run with these options and extra
/// limits after the model's own: the same text, byte for byte, as the generator's model with
/// those limits, the comment lines at the top aside. Empty when the options block is not a line
/// of its own below the comments.
std::string withOptions(const std::string& fixture, const std::string& options,
                        const std::string& limits);

}  // namespace relaxprop
