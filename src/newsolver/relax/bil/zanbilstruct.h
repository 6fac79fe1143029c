// Record of the bilinear family: switches, statistics, the template counts and the templates
// the assembly stores for the static rows, the bound-factor rows and the substitution cuts.
#pragma once

#include "newsolver/core/zanarray.h"

namespace zanbilstruct {

struct ZanBilRecord {
  int ratiochk = 0;       ///< 1: rows with coefficient magnitudes more than 1e8 apart are dropped
  int solchk = 0;         ///< switch of the known-solution check
  int solfirst = 0;       ///< 1: the known solution is still to be completed
  int effchk = 0;         ///< 1: measure the efficacy of cuts per node
  int nodeactive = 0;     ///< the family takes part in further cut rounds of the node
  double infval = 0;      ///< the option infinity read at assembly
  double avginit = 0;     ///< initial rows per call of zanbilgeninit_
  double avgbfcuts = 0;   ///< bound-factor rows per call of zanbilgencuts_
  double avgsubcuts = 0;  ///< substitution cuts per call of zanbilgencuts_
  double time = 0;        ///< CPU seconds of the whole family
  double avgstopround = 0;  ///< cut round at which the family stopped at a node
  double efftol = 0;      ///< efficacy threshold of a cut
  double efffrac = 0;     ///< fraction of efficacious cuts below which the family stops
  int bilrel = 0;         ///< the option bilrel read at assembly
  int nstatrows = 0;      ///< static rows
  int nzstatrows = 0;     ///< their nonzeros after merging
  int nstattempl = 0;     ///< static templates
  int nzstattempl = 0;    ///< their entries
  int ninitrows = 0;      ///< initial rows per node
  int nzinitrows = 0;     ///< their nonzeros
  int nbftempl = 0;       ///< bound-factor templates
  int nzbftempl = 0;      ///< their entries
  int maxcutrows = 0;     ///< rows one call of zanbilgencuts_ can append
  int maxcutnz = 0;       ///< their nonzeros
  int nsubtempl = 0;      ///< substitution templates
  int nzsubtempl = 0;     ///< their entries
  int initcalls = 0;      ///< calls of zanbilgeninit_ made with initial rows
  int cutcalls = 0;       ///< calls of zanbilgencuts_ that ran
  int nstat1 = 0, nstat2 = 0, nstat3 = 0;         ///< static rows written, by type
  int mininit = 0, maxinit = 0, totinit = 0;      ///< initial rows per call
  int minbfcuts = 0, maxbfcuts = 0, totbfcuts = 0;     ///< bound-factor rows per call
  int minsubcuts = 0, maxsubcuts = 0, totsubcuts = 0;  ///< substitution cuts per call
  int stopcount = 0, minstopround = 0, maxstopround = 0;  ///< rounds at which it stopped
};

/// The family's record; it lives to the end of the run and is never released.
extern ZanBilRecord bil;

// Templates, all 1-based. The entries of a template are sorted by increasing column, equal
// columns adjacent. A coefficient reference p > 0 stands for alin(p) of the linear form, p < 0
// for alin(-p) times a bound of the multiplier, 0 for the bound term on the multiplier.

/// Static templates: a linear row times a variable, valid everywhere.
extern Array1<int> statiaref;   ///< nstattempl + 1 starts in stataref/statjaref
extern Array1<int> statcuttyp;  ///< 1 equality row, 2 inequality times y >= 0, 3 times y <= 0
extern Array1<int> statrowid;   ///< the linear row that is multiplied
extern Array1<int> stataref;    ///< coefficient reference of each entry (p > 0 or 0)
extern Array1<int> statjaref;   ///< column of each entry

/// Bound-factor templates: a linear inequality times the distances of y from its bounds.
extern Array1<int> initiaref;   ///< nbftempl + 1 starts in initaref/initjaref
extern Array1<int> initrowid;   ///< the inequality that is multiplied
extern Array1<int> initcolid;   ///< the multiplier y
extern Array1<int> initaref;    ///< coefficient reference of each entry
extern Array1<int> initjaref;   ///< column of each entry

/// Substitution templates: w = Z*y with Z an auxiliary defined by a linear row.
extern Array1<int> cutssumid;   ///< Z
extern Array1<int> cutscolid;   ///< y, negated when y occurs in Z's defining row
extern Array1<int> cutsbilid;   ///< w
extern Array1<int> cutsialin;   ///< nsubtempl + 1 starts in cutsjalin
extern Array1<int> cutsjalin;   ///< the distinct columns of the cut, increasing

/// Number of distinct columns among cols(first..last), a run of sorted columns: the entries
/// of a template's row once equal columns are merged.
int zanbildistinct(const Array1<int>& cols, int first, int last);

/// Rows the footer counts for the family: static, initial, bound-factor and substitution.
int zanbilrowcount();

}  // namespace zanbilstruct
