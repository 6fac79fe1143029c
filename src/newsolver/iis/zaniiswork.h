// The working record of the infeasibility analysis: the four member families (the set found,
// the candidate set, the set under test and the kept set), the activity flags that say which
// constraint sides and variable bounds the next test problem enforces, and the scalars that
// carry the analysis's state between its filters. One instance, filled and released within
// one call of zaniis_.
#pragma once

#include "newsolver/core/zanarray.h"

struct ZanIisWork {
  // I: the members proven necessary; at the end, the set that is reported.
  Array1<int> iisloconlist, iisupconlist, iislovarlist, iisupvarlist;
  int mlocon = 0, mupcon = 0, mlo = 0, mup = 0;
  // S: the current candidates, in the order in which the filters visit them.
  Array1<int> iissetloconlist, iissetupconlist, iissetlolist, iissetuplist;
  int msetlocon = 0, msetupcon = 0, msetlo = 0, msetup = 0;
  // T: the part still under test (binary search); marks of the addition filter.
  Array1<int> iistestloconlist, iistestupconlist, iistestlolist, iistestuplist;
  int mtestlocon = 0, mtestupcon = 0, mtestlo = 0, mtestup = 0;
  // P: the best infeasible set known so far, reported when no filter completes.
  Array1<int> iispreloconlist, iispreupconlist, iisprelovarlist, iispreupvarlist;
  int mprelocon = 0, mpreupcon = 0, mprelo = 0, mpreup = 0;
  // Activity flags (0/1): 1 enforces the side or bound in the next test problem.
  Array1<int> locon, upcon, lovar, upvar;

  int zanstatusin = 0;      ///< run status carried through the analysis
  int maxiterin = 0;        ///< the user's node limit at entry
  int missingboundsin = 0;  ///< missingbounds at entry
  int loops = 0;            ///< passes of the addition and binary-search filters
  int maxloops = 0;         ///< their bound n*(n-1) over the n candidates
  int loop_rows = 0;        ///< 1: the deletion filter also examines constraint sides
  int preproc = 0;          ///< 1: the preprocessing filters run
  int inconclusive = 0;     ///< 1 once a test was inconclusive (the set may be reducible)
  int testlot1 = 1;         ///< first lower-side position of the second half of T
  int testupt1 = 1;         ///< first upper-side position of the second half of T
  double bminus = -1e30;    ///< a side or bound above this is finite, so a candidate
  double bplus = 1e30;      ///< a side or bound below this is finite, so a candidate
  double neginfinity = -1e51;  ///< the value of a relaxed lower side or bound
};

extern ZanIisWork zaniiswork;

/// The four lists and counts of one family, for the operations shared by all of them.
struct ZanIisFamily {
  Array1<int>& locon;
  Array1<int>& upcon;
  Array1<int>& lovar;
  Array1<int>& upvar;
  int& mlocon;
  int& mupcon;
  int& mlo;
  int& mup;
};

/// I, S, T and P of the working record.
ZanIisFamily zaniisfamilyi();
ZanIisFamily zaniisfamilys();
ZanIisFamily zaniisfamilyt();
ZanIisFamily zaniisfamilyp();
