// Simplification passes of the compiled row programs. They run on the programs of one row
// treated as one concatenated program in which every slot is written at most once, and change
// no result: a constant-aware peephole simplifier, the removal of gradient additions of zero,
// the merging of repeated variable loads, copy propagation, the removal of operations whose
// result nobody reads, and a compression that reuses slots once their value is dead.
#pragma once

#include <span>

#include "frontend/zanprogram.h"

/// Value classes of the simplifier (a position from 0 means: computed by that operation).
namespace zanfopclass {
inline constexpr int kZero = -5;          ///< exactly 0
inline constexpr int kOne = -4;           ///< within 1e-11 of 1
inline constexpr int kMinusOne = -6;      ///< within 1e-11 of -1
inline constexpr int kOtherConstant = -3;
inline constexpr double kUnitTolerance = 1e-11;   ///< how close to 1 or -1 counts as one
}  // namespace zanfopclass

/// Class of one value.
int zanfopclassof(double v);
/// The class of each of the n values.
void zanfopclassifyr(int* classes, int n, const double* values);

/// Constant-aware peephole simplifier over the concatenated programs: redirects operands of
/// class 0, 1, -1 to the canonical slots, folds the classes of constant operations and turns
/// operations with neutral or absorbing operands into copies and negations.
void zanfopsimplifyop(int ne, int one, int zero, int minusone, double* e,
                      std::span<const zanfoppart> parts);
/// Turns every gradient addition of the slot of 0 into a copy of that slot onto itself.
void zanfopremovezeroa(int n, zanop* gop, int zero);
/// Every load (the given opcode) of a variable after its first becomes a copy of the first
/// load's slot; variables 0..nvars-1.
void zanfopinptoeq(int n, zanop* ops, int opcode, int nvars);
/// Copy propagation: operands read the slot that a chain of copies started from.
void zanfopdangleequalities(int ne, std::span<const zanfoppart> parts);
/// Removes operations whose results nobody reads (and copies onto themselves), updating the
/// counts.
void zanfopremoveextraneous(int ne, std::span<const zanfoppart> parts);
/// Reuses slots once their last reader has run: read-only slots first (never freed), then
/// computed ones. Returns the new work-array length; map (ne entries) gives the new slot of each
/// read-only slot and of each written slot's last writer (-1 for unused slots).
int zanfopcompress(int ne, std::span<int> map, std::span<const zanfoppart> parts);

/// Keeps, in order, the operations whose flag is not 1; returns their number.
int zanremoveops(int n, zanop* ops, const int* flags);
/// Free list of indices: a head (-1 empty) and one link per index.
void zanfoppushstack(int& head, int* link, int k);
/// Pops the head (-1 when empty); the popped index gets link -1.
int zanfoppopstack(int& head, int* link);
