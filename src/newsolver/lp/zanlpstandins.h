// STAND-INS: services of the MIP cutting planes that the node start calls, until that
// subsystem is built.
#pragma once

/// Puts the conflict graph back to its root state.
void loadrootcg_();
/// Puts the implications back to their root state.
void loadrootimpl2_();
