// STAND-INS for the search, the root preprocessing, the infeasibility analysis and the LP
// layer, until those subsystems are built. Each follows its service description as far as it
// can without the subsystem: the search finds no point and ends as stopped by the program,
// the root preprocessing settles nothing, the LP layer holds nothing.
#include <cmath>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

void zaniis_(Array1<double>&, Array1<double>&, int, int, int&, int&) {}

