// Gap test of the search, used by the end-of-run reports and the time file.
#pragma once

/// 1 when the gap between the lower bound l and the upper bound u counts as closed, else 0.
/// Reads zanspace.contol and zanspace.objadd; changes nothing.
[[nodiscard]] int zandel_(double l, double u, double cutoff, double epsa, double epsr);
