// STAND-INS for the MIP cutting planes (see zanlpstandins.h): without that subsystem there is
// no conflict graph and no implication to restore.
#include "newsolver/lp/zanlpstandins.h"

void loadrootcg_() {}
void loadrootimpl2_() {}
