// Flat arrays of the hand-over assembled from the front end's records: the four term tables,
// the per-column bounds, start point and priorities, and the lists of convex rows.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

struct lin_con;

/// Term tables, one entry per relation in list order (newest first), at least one entry each.
struct zantermarrays {
  std::vector<int> bilx, bily, bilw;
  std::vector<int> monox, monoy;
  std::vector<double> monop;
  std::vector<int> powx, powy;
  std::vector<double> powp;
  std::vector<int> logx, logy;
  int mbil = 0, mmono = 0, mpow = 0, mlog = 0;
};

/// Per-column arrays of colindex entries (entry j - 1 for column j).
struct zancolumnarrays {
  std::vector<double> xlo, xup;     ///< original bounds; -1e30 and 1e30 for auxiliaries
  std::vector<double> xbest;        ///< the start point (-111111 where none), later the best point
  std::vector<double> vardual;      ///< column marginals returned by the solver
  std::vector<double> rayvertex, raydir;
  std::vector<double> priority;     ///< branching priorities
};

/// Convex rows of the original constraints, as solver row numbers.
struct zanconvexrows {
  std::vector<int> all;       ///< rows declared convex (kinds 2 and 3)
  std::vector<int> relaxonly; ///< those also relaxation-only (kind 3)
};

/// The four term tables from the relation lists.
void assembleterms(zantermarrays& t);
/// Bounds, start point, marginals, ray arrays and priorities of the colindex columns.
void assemblecolumnbounds(zancolumnarrays& c);
/// Convex rows among the m original rows: original row j is the row-table row
/// rowtable[j - 1]; its solver row is mapmto[j - 1].
void assembleconvexequations(zanconvexrows& r, int m, const int* rowtable, const int* mapmto);

/// The model's rows by their linear records; taken while the row list still holds all of
/// them (before the relaxation-only rows leave it).
using zanrownamemap = std::unordered_map<const lin_con*, const char*>;
zanrownamemap zanlinearrownames();
/// Why the problem cannot go to the LP relaxation: the first coefficient of a linear row or
/// of the objective, finite row side or finite variable bound beyond the LP layer's limits,
/// as a message that names its row and variable; "" when there is none. Rows are those of
/// the linear records that the relaxation takes; a bound at or beyond the option infinity,
/// or a row side beyond half of it, counts as none.
std::string zanlprefusal(const zanrownamemap& names);
