// Small services shared by the whole solver core: index sorts, the random generator, the NaN
// and nonzero tests, strings between the front end and the core, and a debug row printer.
#pragma once

#include <optional>
#include <span>

#include "newsolver/core/zanarray.h"

// ---- Index sorts ------------------------------------------------------------------------
// Each permutes idx(1..n), positions in key(1..n), so that the keys it points to are in the
// given order; the keys stay untouched. Equal keys end in the order the partitioning leaves
// them (the sort is not stable). The key array must not be a scratch array the sort uses.

/// Decreasing, integer keys; the caller's segment stacks (at least n entries each).
void zansorti_(const Array1<int>& key, Array1<int>& idx, Array1<int>& rightstack,
               Array1<int>& leftstack, int n);
/// Decreasing, real keys; the caller's segment stacks (at least n entries each).
void zansortr_(const Array1<double>& key, Array1<int>& idx, Array1<int>& rightstack,
               Array1<int>& leftstack, int n);
/// Decreasing, integer keys; stacks in zanspace.intwork/intwork2. status 1 (nothing sorted)
/// when a scratch array cannot grow, else 0.
void zansortdecint_(const Array1<int>& key, Array1<int>& idx, int n, int& status);
/// Increasing, integer keys (reversed copy in zanspace.intwork3); status as above.
void zansortincint_(const Array1<int>& key, Array1<int>& idx, int n, int& status);
/// Decreasing, real keys; status as above.
void zansortdecreal_(const Array1<double>& key, Array1<int>& idx, int n, int& status);
/// Increasing, real keys (negated copy in zanspace.realwork); status as above.
void zansortincreal_(const Array1<double>& key, Array1<int>& idx, int n, int& status);

// ---- Numbers ------------------------------------------------------------------------------

/// Next number in [0, 1) of the generator x <- 65539 x mod 2^31; the seed is used only while
/// the state is 0 (the first call, or every call with seed 0).
double zanrandom_(int seed);
/// 1 when x is a NaN, else 0.
int zanisnan_(double x);
/// 1 when some of v(1..n) exceeds 1e-9 in absolute value, else 0 (0 for n <= 0).
int zannonzero_(const Array1<double>& v, int n);

// ---- Strings between the front end and the core -------------------------------------------

/// Characters of s before its first NUL, at most n (0 for n < 1); also stored in len.
int zanstringlength_(const char* s, int n, int& len);
/// Copies s up to its NUL or n characters (and at most buf.size()) into the fixed-length
/// buffer buf; len receives the number copied (0 for n <= 0). The rest of buf is kept.
void zandecodestring_(const char* s, int n, std::span<char> buf, int& len);
/// Copies the first n characters of buf (at most s.size() - 1) to s and ends them with a
/// NUL; returns the count copied plus 1. For n <= 0, s becomes the empty string.
int zanencodestring_(const char* buf, int n, std::span<char> s);

namespace zanutil {

/// Writes row i of a compressed-row matrix (coefficients a, row starts ia, columns ja, sides
/// lr and ur) to an output unit in three records, the third only when value is given.
void zanprintrow(const Array1<double>& a, const Array1<int>& ia, const Array1<int>& ja,
                 const Array1<double>& lr, const Array1<double>& ur, int i, int unit,
                 std::optional<double> value = std::nullopt);

}  // namespace zanutil
