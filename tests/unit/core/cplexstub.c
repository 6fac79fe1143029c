/* A stand-in of the CPLEX callable library for the loader tests: every entry point the loader
   looks up, each doing nothing. Built without the last entry when ZAN_STUB_PARTIAL is set. */
int CPXopenCPLEX(void) { return 0; }
int CPXcloseCPLEX(void) { return 0; }
int CPXcreateprob(void) { return 0; }
int CPXfreeprob(void) { return 0; }
int CPXcopylp(void) { return 0; }
int CPXlpopt(void) { return 0; }
int CPXmipopt(void) { return 0; }
int CPXsolution(void) { return 0; }
int CPXgetobjval(void) { return 0; }
int CPXsetintparam(void) { return 0; }
int CPXsetdblparam(void) { return 0; }
#ifndef ZAN_STUB_PARTIAL
int CPXgetstat(void) { return 0; }
#endif
