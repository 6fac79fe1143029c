// STAND-IN: the envelope family's assembler, until that family is built. An assembler that has
// nothing to assemble reports zero counts.
#include "frontend/zanfamilies.h"

void zanenvassemble_(zanfamilycounts& c) { c = {}; }
