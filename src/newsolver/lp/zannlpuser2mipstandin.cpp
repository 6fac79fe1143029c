// STAND-IN for the MIP relaxation of a node until it is built: every request fails, so the
// node lower bounding goes on with its LP relaxation.
#include "newsolver/lp/zanlowerbound.h"

void zannlpuser2mip_(ZanLowerBoundCall& c, double /*cutoff*/) { c.status = 19; }
