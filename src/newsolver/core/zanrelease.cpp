// Release of the shared state at the end of a solve, or at once when the set-up failed.
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanpool.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zancorecalls.h"
#include "newsolver/mip/zanmip.h"
#include "newsolver/relax/mult/zanmult.h"
#include "newsolver/relax/env/zanenv.h"

namespace {

// The front end's term registries live on after the release only as their counts.
void releaseRegistries(ZanRegistries& r) {
  r.clid = {};
  r.cjlid = {};
  r.sortindlid = {};
  r.alid = {};
  r.jalid = {};
  r.ialid = {};
  r.conslid = {};
  r.logxid = {};
  r.logyid = {};
  r.powxid = {};
  r.powyid = {};
  r.powpid = {};
  r.monoxid = {};
  r.monoyid = {};
  r.monopid = {};
}

}  // namespace

void zannlpfree_() {
  zannlpsfree_();
  zanpoolfree_();
  zanbbbfree_();
  static_cast<ZanProblemArrays&>(zanspace) = {};
  static_cast<ZanWorkVectors&>(zanspace) = {};
  static_cast<ZanForeignArrays&>(zanspace) = {};
  static_cast<ZanScratch&>(zanspace) = {};
  // The root-marginal and extreme-point counts describe arrays released above.
  static_cast<ZanReduceState&>(zanspace) = {};
  releaseRegistries(zanspace);
}

void zanfreemem_() {
  zannlpfree_();
  zanlpfreemem_();
  zanmultfree_();
  zancvxfree_();
  zanenvfree_();
  zanmipfree_();
  zanipoptfree_();
  // The filter-SQP arrays outlive every solve; freeing them here leaves nothing behind for a
  // later run in the same process.
  zanfiltersdfree_();
  zannlpisconvexfree_();
  zanwritebfsreset_();
}
