// The node observer's runs (see nodecheck_run.h).
#include "nodecheck_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../frontend/fe_harness.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/search/zannodecheck.h"

namespace nodecheck {

namespace fs = std::filesystem;

namespace {

// Both are set only in the child that solve forks. While recording is null, the hooks below pass
// everything through and keep nothing.
SearchRecord* recording = nullptr;
SearchSetup beforesearch = nullptr;

// Shifts from 1-based to 0-based. The result has n entries even when the array is shorter, the
// rest staying 0; a negative n gives an empty vector.
std::vector<double> copyOf(const Array1<double>& a, int n) {
  std::vector<double> v(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 1; i <= n && i <= a.size(); ++i) v[static_cast<std::size_t>(i - 1)] = a(i);
  return v;
}

// Called by the search through zannodeobserver. Every call adds a node record; the incumbent is
// added only when it is complete and new.
void observe(const ZanNodeBound& b) {
  if (recording == nullptr) return;
  NodeRecord r{copyOf(b.ylo, b.n), copyOf(b.yup, b.n), b.nodeid, b.lbstatus, b.zlbrelax,
               b.zlbnode,          b.cutoff,            b.parentid, b.nodepass};
  recording->nodes.push_back(std::move(r));
  // Written as a negation so that a NaN bound is turned away too, as in keepResult.
  if (!(b.zub < kHuge) || b.xbest.size() < b.n) return;
  for (int i = 1; i <= b.n; ++i)
    if (b.xbest(i) == kMissing) return;  // auxiliaries not evaluated yet: not a search point
  std::vector<FeasiblePoint>& seen = recording->incumbents;
  FeasiblePoint p{copyOf(b.xbest, b.n), b.zub};
  // Compares with the last stored point only: successive passes with the same incumbent add it
  // once, but a point that returns after a different one is stored again.
  if (seen.empty() || seen.back().f != p.f || seen.back().x != p.x) seen.push_back(std::move(p));
}

// The search's result once the real search has returned.
void keepResult(const Array1<double>& xbest, int n, double ubound) {
  // Without a finite bound searched stays false, and solve then adds no final point to the
  // incumbents.
  if (recording == nullptr || !(ubound < kHuge)) return;
  const ZanSpace& s = zanspace;
  recording->searched = true;
  recording->best = FeasiblePoint{copyOf(xbest, n), ubound};
  recording->objadd = s.objadd;
  // Computed here, while zanspace still holds the tolerances this search ran with.
  recording->leastcutoff = zanzubreduce_(ubound, s.cutoff, s.epsr, s.epsa, s.epsred);
  recording->lowerbound = s.zlbest;
}

// Every MIP relaxation solve of the search, by its status.
void countmip(int status) {
  if (recording == nullptr) return;
  recording->mipsolves += 1;
  if (status == 19) recording->mipfailed += 1;
}

// ---- the record's way back from the child ----------------------------------------------------

// The record travels from the child as a flat file of numbers.
class RecordFile {
 public:
  explicit RecordFile(const fs::path& p, bool writing)
      : f_(p, std::ios::binary | (writing ? std::ios::out | std::ios::trunc : std::ios::in)) {}
  // Raw bytes in the machine's own layout, which suits a file written and read by two processes of
  // the same program. The type comes from the argument here but is named by hand in get, so the
  // two must agree.
  template <class T> void put(T v) { f_.write(reinterpret_cast<const char*>(&v), sizeof v); }
  template <class T> T get() {
    // Starts at zero, so once the stream has failed every further read gives 0 and the vector
    // lengths read from it are 0 as well.
    T v{};
    f_.read(reinterpret_cast<char*>(&v), sizeof v);
    return v;
  }
  // The length goes first, since getVector must size its vector before reading the elements.
  void putVector(const std::vector<double>& v) {
    put(v.size());
    for (double d : v) put(d);
  }
  std::vector<double> getVector() {
    std::vector<double> v(get<std::size_t>());
    for (double& d : v) d = get<double>();
    return v;
  }
  // A failed read or write leaves the stream failed, so one check at the end covers all that came
  // before.
  bool good() const { return f_.good(); }

 private:
  std::fstream f_;
};

void putPoint(RecordFile& f, const FeasiblePoint& p) {
  f.putVector(p.x);
  f.put(p.f);
}

FeasiblePoint getPoint(RecordFile& f) {
  FeasiblePoint p;
  p.x = f.getVector();
  p.f = f.get<double>();
  return p;
}

// The order of the puts is the file's only format: a field added here needs a get of the same type
// at the same place in readRecord. The complete flag is not written, as only the reader can tell.
void writeRecord(const fs::path& file, const SearchRecord& run) {
  RecordFile f(file, true);
  f.put(run.exitstatus), f.put(run.normal), f.put(run.searched);
  f.put(run.objadd), f.put(run.leastcutoff);
  f.put(run.lowerbound), f.put(run.mipsolves), f.put(run.mipfailed);
  putPoint(f, run.best);
  f.put(run.incumbents.size());
  for (const FeasiblePoint& p : run.incumbents) putPoint(f, p);
  f.put(run.nodes.size());
  for (const NodeRecord& r : run.nodes) {
    f.putVector(r.lo), f.putVector(r.up);
    f.put(r.nodeid), f.put(r.lbstatus), f.put(r.zlbrelax), f.put(r.zlbnode), f.put(r.cutoff);
    f.put(r.parentid), f.put(r.nodepass);
  }
}

// Mirrors writeRecord field by field. The commas evaluate left to right, so the reads keep the
// order of the writes.
SearchRecord readRecord(const fs::path& file) {
  RecordFile f(file, false);
  SearchRecord run;
  run.exitstatus = f.get<int>(), run.normal = f.get<bool>(), run.searched = f.get<bool>();
  run.objadd = f.get<double>(), run.leastcutoff = f.get<double>();
  run.lowerbound = f.get<double>(), run.mipsolves = f.get<int>(), run.mipfailed = f.get<int>();
  run.best = getPoint(f);
  run.incumbents.resize(f.get<std::size_t>());
  for (FeasiblePoint& p : run.incumbents) p = getPoint(f);
  run.nodes.resize(f.get<std::size_t>());
  for (NodeRecord& r : run.nodes) {
    r.lo = f.getVector(), r.up = f.getVector();
    r.nodeid = f.get<int>(), r.lbstatus = f.get<int>(), r.zlbrelax = f.get<double>();
    r.zlbnode = f.get<double>(), r.cutoff = f.get<double>();
    r.parentid = f.get<int>(), r.nodepass = f.get<int>();
  }
  // Reading exactly to the last byte does not set the end-of-file state, so a full record passes,
  // while a missing or shortened file fails.
  run.complete = f.good();
  return run;
}

}  // namespace

// The child runs the model and writes its record to a file; the parent waits, reads it back and
// checks it. Changes the search makes to global state end with the child.
SearchRecord solve(const std::string& model, const std::string& extraoptions,
                   SearchSetup setup) {
  // Path and model text are made before the fork, so both processes know the same file.
  const fs::path file = fs::path(fetest::enter_scratch_directory()) / "record.bin";
  const std::string text = modelText(model, extraoptions);
  // Output still buffered would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    SearchRecord run;
    // The hooks write through this pointer during run_model, so run must outlive that call.
    recording = &run;
    beforesearch = setup;
    zannodeobserver = observe;
    const fetest::RunResult r = fetest::run_model(text);
    run.exitstatus = r.status;
    run.normal = r.out.find("*** Normal completion ***") != std::string::npos;
    writeRecord(file, run);
    // Ends the child without exit handlers or static destructors, which belong to the parent's
    // test program. The record is already on disk, since its stream closed when writeRecord
    // returned.
    _exit(0);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  // The child exits with 0 whatever the front end's status was, so this catches a crash or early
  // exit; the status itself is checked below from the record.
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << model << " " << extraoptions;
  SearchRecord run = readRecord(file);
  EXPECT_TRUE(run.complete) << model << " " << extraoptions;
  EXPECT_EQ(run.exitstatus, 0) << model << " " << extraoptions;
  // The final point goes last and may repeat the last one the observer stored.
  if (run.searched) run.incumbents.push_back(run.best);
  return run;
}

// Only the first options block is extended; a model without one gets a new block in front.
std::string modelText(const std::string& model, const std::string& extraoptions) {
  std::ifstream f(fs::path(ZANTRO_MODELS) / (model + ".zan"), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  std::string text = s.str();
  const std::string quiet = "summary: 0; results: 0; " + extraoptions;
  const std::size_t at = text.find("OPTIONS {");
  if (at == std::string::npos) return "OPTIONS { " + quiet + " }\n" + text;
  // The text "OPTIONS {" has 9 characters, so the insertion lands just behind the brace: "OPTIONS
  // { prlevel: 0;" becomes "OPTIONS { summary: 0; results: 0; ...  prlevel: 0;".
  return text.insert(at + 9, " " + quiet + " ");
}

}  // namespace nodecheck

// The search entry, wrapped: the real search runs, then its final incumbent is kept.
extern "C" void ZAN_REAL_MAIN(Array1<double>& xlo, Array1<double>& xup, int n, int morig,
                              int leftopenspace, int rightopenspace, int boundsspace,
                              int maxsub, int nbin, int ndisc, int ncont, double& ubound,
                              Array1<double>& xbest, Array1<double>& vardual,
                              Array1<double>& rowdual, int& status, int& infvar);

extern "C" void ZAN_WRAP_MAIN(Array1<double>& xlo, Array1<double>& xup, int n, int morig,
                              int leftopenspace, int rightopenspace, int boundsspace,
                              int maxsub, int nbin, int ndisc, int ncont, double& ubound,
                              Array1<double>& xbest, Array1<double>& vardual,
                              Array1<double>& rowdual, int& status, int& infvar) {
  // Runs in the child on every entry to the search, before the real one reads the shared state.
  if (nodecheck::beforesearch != nullptr) nodecheck::beforesearch();
  ZAN_REAL_MAIN(xlo, xup, n, morig, leftopenspace, rightopenspace, boundsspace, maxsub, nbin,
                ndisc, ncont, ubound, xbest, vardual, rowdual, status, infvar);
  // xbest and ubound are references that the real search has filled by now, so this must stay
  // after the call.
  nodecheck::keepResult(xbest, n, ubound);
}

// The MIP relaxation solve, wrapped: the real solve runs, then its status is counted.
extern "C" void ZAN_REAL_SOLVEMIP(Array1<double>& x, const Array1<double>& point,
                                  const Array1<double>& start, double cutoff, int& status,
                                  double& value, double& bound, int nodeid, int n, int& nsol);

extern "C" void ZAN_WRAP_SOLVEMIP(Array1<double>& x, const Array1<double>& point,
                                  const Array1<double>& start, double cutoff, int& status,
                                  double& value, double& bound, int nodeid, int n, int& nsol) {
  ZAN_REAL_SOLVEMIP(x, point, start, cutoff, status, value, bound, nodeid, n, nsol);
  // The status is an output of the real solve and means nothing before it returns.
  nodecheck::countmip(status);
}
