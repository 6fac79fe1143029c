// The decision whether a node's next pass solves its relaxation as a MIP. It asks for a MIP
// at least every mipfreq first decisions at a node, always while no MIP outcome is known or no
// feasible point has been found, and whenever the gains recorded so far suggest that a MIP
// bound may reach the incumbent; the recordings after a MIP pass learn those gains and let
// the period grow with the number of nodes processed.
#include <algorithm>

#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/mip/zanmipstruct.h"
#include "newsolver/search/zanloop.h"

ZanMipDecisionState zanmipdecisionstate;

namespace {

constexpr double kNoLpValue = -1e10;  ///< a first LP value at or below this is not usable

// After a MIP pass: the gain of the MIP bound over the first LP value, and the period.
void record(double zl, double lpfirst, int lbstatus) {
  ZanMipDecisionState& d = zanmipdecisionstate;
  // An infeasible MIP counts as reaching the incumbent. Any other status (a failed or
  // postponed MIP pass) says nothing about the gain, so it adds none.
  if ((lbstatus == zanlbstatus::kSolved || lbstatus == zanlbstatus::kInfeasible) &&
      lpfirst > kNoLpValue) {
    const double v = lbstatus == zanlbstatus::kSolved ? zl : zanspace.zub;
    d.mipcnt += 1;
    d.mipdiff += v - lpfirst;
  }
  if (zanmipstruct.nodecnt / d.mipfreq >= 5) d.mipfreq *= 2;
  d.mipfreq = std::min(d.mipfreq, zanspace.mipmaxfreq);
  d.mipfreq = std::max(d.mipfreq, 1);  // a period of 0 would divide by zero above
}

// The first decision at a node: 1 when the next pass shall solve the MIP.
int decide(double lpfirst, int& mipsolved) {
  ZanMipDecisionState& d = zanmipdecisionstate;
  const ZanSpace& s = zanspace;
  int result = 0;
  d.mipcalls += 1;
  if (d.mipcalls >= d.mipfreq || d.mipcnt == 0 || lpfirst + s.mipgapratio * d.mipdiff > s.zub) {
    mipsolved = 1;
    result = 1;
    d.mipcalls = 0;
  }
  if (s.numsolfound == 0) {
    mipsolved = 1;
    result = 1;
  }
  return result;
}

}  // namespace

int zanmipdecision_(double zl, double lpfirst, int& mipsolved, int skip, int lbstatus) {
  const ZanSpace& s = zanspace;
  ZanMipDecisionState& d = zanmipdecisionstate;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> entered zanmipdecision"});
  int result = 0;
  if (mipsolved != 0) record(zl, lpfirst, lbstatus);
  else if (skip == 0 && zanmipstruct.nodeid != d.prevnodeid) result = decide(lpfirst, mipsolved);
  d.prevnodeid = zanmipstruct.nodeid;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> exiting zanmipdecision"});
  return result;
}
