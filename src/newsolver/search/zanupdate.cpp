// Recording an accepted point: the best value and point, the pool offer, the duals, and the
// fathoming of every open node that the incumbent now dominates.
#include <cmath>

#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/search/zanbbb.h"
#include "newsolver/search/zansearch.h"

namespace {

// Takes in an accepted point and prunes the tree with it. The point first replaces the best one if
// it improves enough, then goes to zannewsolution_ together with zub. The fathoming limits are
// copied into a FathomContext only after that call, so a change it makes to zub counts in the
// tests. Each block is then pruned on its own, and its keys in the block-level heaps are refreshed
// if it lost a node.
struct FathomContext {
  double cutoff, zub, epsa, epsr;
  int node, blk;
};

// Fathoms block b's open nodes from the largest lower bound down while zandel_ deletes them;
// true when some node went.
bool fathomDominated(int b, const FathomContext& c, double& zlfathomed, int& nodealive,
                     int& opennodes, int& headslot, int& headblk) {
  zanblock& k = zanbbb.bbb[static_cast<std::size_t>(b - 1)];
  bool any = false;
  for (;;) {
    const int slot = zanheapfindmin_(k.upperheap);
    if (slot == -1) break;
    const double lb = zanheapvalue2_(k.lowerheap, k.lowerindex, slot);
    // The first node that survives ends the loop, since the remaining bounds are no larger. If
    // zandel_ deletes from 6 up, bounds 9, 7 and 4 lose 9 and 7 and stop at 4.
    if (zandel_(lb, c.zub, c.cutoff, c.epsa, c.epsr) == 0) break;
    zanfathomslot(slot, b, headslot, headblk, opennodes);
    // Slot numbers repeat between blocks, so the current node is recognised by slot and block
    // together.
    if (slot == c.node && b == c.blk) nodealive = 0;
    // NaN means no bound recorded yet; it needs its own test because lb < NaN is false.
    if (std::isnan(zlfathomed) || lb < zlfathomed) zlfathomed = lb;
    any = true;
  }
  return any;
}

void copyDuals(Array1<double>& vardualbest, Array1<double>& rowdualbest, int norig, int nrows,
               const Array1<double>& vardual, const Array1<double>& rowdual) {
  for (int j = 1; j <= norig; ++j) vardualbest(j) = vardual(j);
  for (int i = 1; i <= nrows; ++i) rowdualbest(i) = rowdual(i);
}

}  // namespace

void zanupdate_(double cutoff, double& zub, double& zbest, double& hizub, double f,
                Array1<double>& xbest, const Array1<double>& x, int& stored,
                Array1<double>& vardualbest, Array1<double>& rowdualbest, int nrows,
                const Array1<double>& vardual, const Array1<double>& rowdual, int gotdual,
                double epsa, double epsr, double imptol, double isoltol, double& zlfathomed,
                int& nodealive, int& opennodes, int n, int norig, int numbranch, int& headslot,
                int& headblk, int node, int blk, int numblks, int debug, int dout, int numsol,
                int& numsolfound, Array1<double>& solutions, zanheap& solheap,
                ZanHeapPos& solindex, int& nodeopt, int itera) {
  if (debug > 9) zanio::writefree(dout, {">>> entered zanupdate"});
  // With zbest 10 and imptol 0.01, 9.995 is not enough but 9.98 is. A nodeopt of -3 takes the
  // point whatever its value.
  if (f < zbest - imptol || nodeopt == -3) {
    zbest = f;
    for (int j = 1; j <= n; ++j) xbest(j) = x(j);
  }
  zannewsolution_(zub, hizub, numsol, numsolfound, norig, numbranch, solutions, solheap,
                  solindex, x, stored, f, isoltol, nodeopt);
  if (stored == 1) nodeopt = itera;
  if (gotdual != 0) copyDuals(vardualbest, rowdualbest, norig, nrows, vardual, rowdual);
  const FathomContext c{cutoff, zub, epsa, epsr, node, blk};
  for (int b = 1; b <= numblks; ++b) {
    if (!fathomDominated(b, c, zlfathomed, nodealive, opennodes, headslot, headblk)) continue;
    // The roots returned here are discarded; the call matters for the block-level heaps it
    // updates.
    int s1 = 0, s2 = 0, s3 = 0;
    double k1 = 0, k2 = 0, k3 = 0;
    zanupdatetreeheaps_(b, s1, s2, s3, k1, k2, k3);
  }
  if (debug >= 10) zanio::writefree(dout, {">>> exiting zanupdate"});
}
