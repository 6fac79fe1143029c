// What probing at the root learns on a real run: the knapsack model goes through the front end
// and the whole solver in a child process, with the probing entry wrapped at link time, and
// after every root call of probing the test looks at the conflict graph's root copy, the
// reduced-row store's root rows and the LP layer's root rows.
//
// Model (tests/models/mip_knapsack.zan): cap: 3 y1 + 4 y2 + 5 y3 <= 8, link: x - 10 y1 <= 0.
// Probing y2 = 1 leaves 3 y1 + 5 y3 <= 4, which rounds y3 down to 0: y2 and y3 cannot both be
// 1. The binary rule on cap for y2 then has slack 0 at y2 = 0 (3 + 5 = 8) and 1 at y2 = 1
// (8 - 4 - 3), so cap becomes 3 y1 + 5 y2 + 5 y3 <= 8.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../frontend/fe_harness.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/mip/zanmipcg.h"
#include "newsolver/mip/zanmipcr.h"
#include "newsolver/mip/zanmipstruct.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxCalls = 16;

// One root call of probing, seen right after it.
struct RootCall {
  int nodeid = 0;
  int slots = 0, rootslots = 0;  // slots in use, and in the root copy
  int conflict = 0;              // y2 = 1 and y3 = 1 adjacent in the graph (both ways)
  int rootconflict = 0;          // ... in the lists of the root copy
  int y2fixed = 0;               // y2's box closed at 0 after the call
  int storerow = 0;              // cap's row in the store was found
  double store[3] = {0, 0, 0};   // its root coefficients of y1, y2, y3 in the store
  double storeur = 0;
  int lprow = 0;                 // cap's root row in the LP layer was found
  double lp[3] = {0, 0, 0};
  double lpur = 0;
};

struct Record {
  int done = 0;
  int exitstatus = -1;
  int calls = 0;
  int columns[3] = {0, 0, 0};  // the columns of y1, y2, y3
  RootCall root[kMaxCalls];
};

Record record;

// The column of binary variable k of the model (1..3): y1, y2, y3 are the first columns.
// Resolved through the layer's numbering so that a change of the column order shows.
int column(int k) {
  const ZanMipStruct& p = zanmipstruct;
  return k <= p.numbins && p.imap.size() >= k ? p.imap(k) : 0;
}

// Is v in u's adjacency list as walked from the given heads, using slots 1..slots only?
bool adjacent(const Array1<int>& heads, int u, int v, int slots) {
  const ZanMipCgStruct& g = zanmipcgstruct;
  if (heads.size() < u) return false;
  int steps = 0;
  for (int s = heads(u); s != 0 && s <= slots && steps <= slots; s = g.cgnext(s), ++steps)
    if (g.cgadj(s) == v) return true;
  return false;
}

// The coefficients of y1, y2, y3 in row k of an (a, ia, ja) store when the row holds exactly
// those three columns.
bool capRow(const Array1<double>& a, const Array1<int>& ia, const Array1<int>& ja, int k,
            double out[3]) {
  if (ia.size() < k + 1 || ia(k + 1) - ia(k) != 3) return false;
  int found = 0;
  for (int p = ia(k); p < ia(k + 1); ++p)
    for (int b = 0; b < 3; ++b)
      if (ja(p) == record.columns[b]) out[b] = a(p), found += 1;
  return found == 3;
}

void snapshot(int nodeid, const Array1<double>& ylo, const Array1<double>& yup) {
  if (record.calls >= kMaxCalls) return;
  RootCall& c = record.root[record.calls];
  const ZanSpace& s = zanspace;
  const ZanMipCgStruct& g = zanmipcgstruct;
  const ZanMipStruct& p = zanmipstruct;
  for (int b = 0; b < 3; ++b) record.columns[b] = column(b + 1);
  c.nodeid = nodeid;
  c.slots = g.numcgelem, c.rootslots = g.numcgelemrt;
  const int l2 = p.revmap.size() >= record.columns[1] ? p.revmap(record.columns[1]) : 0;
  const int l3 = p.revmap.size() >= record.columns[2] ? p.revmap(record.columns[2]) : 0;
  if (l2 > 0 && l3 > 0) {
    c.conflict = cgadjcheck2_(l2, l3) == 1 && cgadjcheck2_(l3, l2) == 1 ? 1 : 0;
    c.rootconflict = adjacent(g.cglastrt, l2, l3, g.numcgelemrt) &&
                             adjacent(g.cglastrt, l3, l2, g.numcgelemrt)
                         ? 1
                         : 0;
  }
  const int y2 = record.columns[1];
  c.y2fixed = y2 > 0 && yup(y2) - ylo(y2) < 0.5 && yup(y2) < 0.5 ? 1 : 0;
  const ZanMipCrState& cr = zanmipcrstate;
  for (int i = 1; i <= cr.numredrows && !c.storerow; ++i)
    if (capRow(cr.aredrt, s.iared, s.jared, i, c.store)) c.storerow = 1, c.storeur = cr.urredrt(i);
  const ZanRowMngt& r = zanrowmngtstruct;
  for (int k = 1; k <= r.rootsizerow && !c.lprow; ++k)
    if (capRow(r.aroot, r.iaroot, r.jaroot, k, c.lp)) c.lprow = 1, c.lpur = r.rootur(k);
}

struct Outcome {
  Record rec;
  std::string screen, results;
};

Outcome solveKnapsack() {
  const fs::path dir = fetest::enter_scratch_directory();
  std::ifstream f(fs::path(ZANTRO_MODELS) / "mip_knapsack.zan", std::ios::binary);
  std::stringstream t;
  t << f.rdbuf();
  const std::string text = t.str();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    record = Record{};
    const fetest::RunResult r = fetest::run_model(text);
    record.exitstatus = r.status;
    record.done = 1;
    std::ofstream(dir / "screen.txt", std::ios::binary) << r.out;
    std::ofstream(dir / "record.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(&record), sizeof record);
    std::fflush(nullptr);
    _exit(0);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
  Outcome out;
  std::ifstream(dir / "record.bin", std::ios::binary)
      .read(reinterpret_cast<char*>(&out.rec), sizeof out.rec);
  const auto slurp = [&](const char* name) {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  out.screen = slurp("screen.txt");
  out.results = slurp("res.lst");
  return out;
}

std::string describe(const Record& rec) {
  std::ostringstream o;
  for (int k = 0; k < std::min(rec.calls, kMaxCalls); ++k) {
    const RootCall& c = rec.root[k];
    o << "root call " << k + 1 << ": node " << c.nodeid << ", slots " << c.slots << "/"
      << c.rootslots << ", conflict " << c.conflict << "/" << c.rootconflict << ", y2 fixed "
      << c.y2fixed << ", store " << c.store[0] << " " << c.store[1] << " " << c.store[2]
      << " <= " << c.storeur << ", lp " << c.lp[0] << " " << c.lp[1] << " " << c.lp[2]
      << " <= " << c.lpur << "\n";
  }
  return o.str();
}

TEST(MipLearning, RootProbingOfTheKnapsackModelLearnsTheConflictAndTheReducedRow) {
  const Outcome r = solveKnapsack();
  const Record& rec = r.rec;
  ASSERT_EQ(rec.done, 1);
  EXPECT_EQ(rec.exitstatus, 0) << r.screen;
  EXPECT_TRUE(r.screen.find("*** Normal completion ***") != std::string::npos) << r.screen;
  EXPECT_TRUE(r.results.find("-12.25") != std::string::npos) << r.results;
  ASSERT_GE(rec.calls, 1) << "probing never ran at the root";
  const RootCall& first = rec.root[0];
  const std::string seen = describe(rec);
  std::printf("%s", seen.c_str());
  // The first root call learns the conflict and keeps it in the root copy.
  EXPECT_EQ(first.conflict, 1) << seen;
  EXPECT_EQ(first.rootconflict, 1) << seen;
  EXPECT_GE(first.rootslots, 2) << seen;
  // ... and folds the reduced row into the root rows of the store and of the LP layer.
  ASSERT_EQ(first.storerow, 1) << seen;
  EXPECT_EQ(first.store[0], 3) << seen;
  EXPECT_EQ(first.store[1], 5) << seen;
  EXPECT_EQ(first.store[2], 5) << seen;
  EXPECT_EQ(first.storeur, 8) << seen;
  ASSERT_EQ(first.lprow, 1) << seen;
  EXPECT_EQ(first.lp[0], 3) << seen;
  EXPECT_EQ(first.lp[1], 5) << seen;
  EXPECT_EQ(first.lp[2], 5) << seen;
  EXPECT_EQ(first.lpur, 8) << seen;
  // Every later root call keeps a row that every 0-1 point of the original row satisfies.
  for (int k = 0; k < std::min(rec.calls, kMaxCalls); ++k) {
    const RootCall& c = rec.root[k];
    if (!c.storerow) continue;
    for (int y1 = 0; y1 <= 1; ++y1)
      for (int y2 = 0; y2 <= 1; ++y2)
        for (int y3 = 0; y3 <= 1; ++y3) {
          if (3 * y1 + 4 * y2 + 5 * y3 > 8) continue;
          EXPECT_LE(c.store[0] * y1 + c.store[1] * y2 + c.store[2] * y3, c.storeur + 1e-9)
              << "root call " << k + 1 << " cuts off (" << y1 << y2 << y3 << ")\n" << seen;
        }
  }
}

}  // namespace

extern "C" void ZAN_REAL_PCR(Array1<double>& ylo, Array1<double>& yup, int n, int nodeid,
                             int& success, const Array1<double>& xloorig,
                             const Array1<double>& xuporig, int nodelevel, int ptype,
                             double zub);

// Probing: the real call, then a look at what it left when it ran at the root.
extern "C" void ZAN_WRAP_PCR(Array1<double>& ylo, Array1<double>& yup, int n, int nodeid,
                             int& success, const Array1<double>& xloorig,
                             const Array1<double>& xuporig, int nodelevel, int ptype,
                             double zub) {
  ZAN_REAL_PCR(ylo, yup, n, nodeid, success, xloorig, xuporig, nodelevel, ptype, zub);
  if (nodelevel > 0) return;
  snapshot(nodeid, ylo, yup);
  record.calls += 1;
}
