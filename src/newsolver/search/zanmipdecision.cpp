// The decision whether a node's next pass solves its relaxation as a MIP. Until the MIP
// relaxation at a node is built, the search always solves the LP relaxation.
#include "newsolver/search/zanloop.h"

int zanmipdecision_(double, double, int&, int, int) { return 0; }
