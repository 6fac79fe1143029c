// Services of the front end that the solver core calls. They are defined by the front end
// and linked into the program with it.
#pragma once

/// Re-installs the program's signal handlers; a pending interrupt stays pending.
void zanresetsignalhandler_();
/// Safe point: when an interrupt is pending, leaves the run through the interrupt path
/// (status 130) and does not return; otherwise returns at once.
void zaninterruptpoll();
