// STAND-INS: the relaxation families' assemblers and static-row writers, until those families
// are built. An assembler that has nothing to assemble reports zero counts; the writers add
// nothing.
#include "frontend/zanfamilies.h"

void zanmipassemble_(zanfamilycounts& c, int, const int*, int) { c = {}; }
