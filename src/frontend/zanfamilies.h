// Services of the relaxation families that the problem build calls: their assemblers, the
// writers of their static rows, the aggregated linear form, and the hand-over of the file
// names and tolerances to the solver core.
#pragma once
#include "frontend/zansparse.h"
#include "newsolver/mip/zanmip.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/mult/zanmult.h"

/// Counts an assembler reports (rows and nonzeros of each kind it generates).
struct zanfamilycounts {
  int cutrows = 0, cutnz = 0;
  int initrows = 0, initnz = 0;
  int statrows = 0, statnz = 0;
};

void zanenvassemble_(zanfamilycounts& c);
/// Problem name and file names into the shared state, then the three tolerances read by name.
void zansolveroptions_(const char* problemname, const char* optionsfile, const char* summaryfile,
                       const char* resultsfile, const char* timefile, int length);
