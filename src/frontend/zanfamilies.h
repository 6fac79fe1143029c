// Services of the relaxation families that the problem build calls: their assemblers, the
// writers of their static rows, the aggregated linear form, and the hand-over of the file
// names and tolerances to the solver core.
#pragma once
#include "frontend/zansparse.h"

/// Counts an assembler reports (rows and nonzeros of each kind it generates).
struct zanfamilycounts {
  int cutrows = 0, cutnz = 0;
  int initrows = 0, initnz = 0;
  int statrows = 0, statnz = 0;
};

void zancvxassemble_(zanfamilycounts& c);
void zanmultassemble_(zanfamilycounts& c);
void zanenvassemble_(zanfamilycounts& c);
void zanbilassemble_(zanfamilycounts& c);
void zanmipassemble_(zanfamilycounts& c, int numint, const int* typeofvar, int mode);
/// Static rows of the convex and bilinear families into block (row-major, rows appended) and
/// their sides from slot first (0-based) of lo and up.
void zancvxconastat_(zansparse* block, double* lo, double* up, int first);
void zanbilconastat_(zansparse* block, double* lo, double* up, int first);
/// Copy of the relaxation values for the linear-row preprocessing's extended form.
void zancpalin2alinplus_(const zansparse* relaxation);
/// Problem name and file names into the shared state, then the three tolerances read by name.
void zansolveroptions_(const char* problemname, const char* optionsfile, const char* summaryfile,
                       const char* resultsfile, const char* timefile, int length);
