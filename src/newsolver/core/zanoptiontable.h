// The option table: every setting of the solver core with its kind, default and range.
#pragma once

#include <span>
#include <string_view>

#include "newsolver/core/zanspace.h"

enum class OptKind : int { kInteger, kReal, kLogical };

enum class OptGroup : int {
  kUser,      ///< one of the 72 names the options file sets at the solver core's start
  kInternal,  ///< given its default at the solver core's start
  kKept,      ///< left as it is at the solver core's start
};

/// One setting: the member of zanspace that holds it (the one pointer of its kind).
struct OptEntry {
  std::string_view name;  ///< lowercase, at most 16 characters
  OptKind kind;
  OptGroup group;
  double def;             ///< default (logicals 1 for true, 0 for false)
  double lo;              ///< minimum of a user option (range check), else 0
  double hi;              ///< maximum of a user option, else 0
  int ZanSpace::*ival;
  double ZanSpace::*rval;
  bool ZanSpace::*lval;
};

/// The 214 settings in alphabetical order (72 user options among them).
std::span<const OptEntry> zanoptiontable_();
/// The setting of that exact (lowercase, unpadded) name, or nullptr.
const OptEntry* zanfindoption_(std::string_view name);
/// Current value of a setting as a real (logicals 1 or 0).
double zangetoption_(const OptEntry& e);
/// Stores v in a setting: a real as it is, an integer truncated toward zero (a value that is
/// not a number stores the default), a logical true when v rounds to 1.
void zansetoption_(const OptEntry& e, double v);
/// Gives every user option and internal setting its default; kept settings stay.
void zanoptionsreset_();
