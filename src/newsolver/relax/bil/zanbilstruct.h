// Record of the bilinear family: switches, statistics and the template counts.
#pragma once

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

/// Rows the footer counts for the family: static, initial, bound-factor and substitution.
int zanbilrowcount();

}  // namespace zanbilstruct
