// Debug traces around the hook calls: free-format lines, single values and per-variable
// tables on the debug unit. Observers only; nothing is written while debug <= 9.
#include "newsolver/search/zantraces.h"

#include <initializer_list>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

namespace {

// Writes what enters and leaves each of seven hooks, in paired routines that share one pattern:
// return at debug 9 or less, announce the call or the exit, and add tables or details where debug
// reaches a higher threshold of that routine. A table is a heading line in one of the kF formats
// followed by rows that table() writes in a kR format. The column list must therefore follow the
// order of the heading names. Data arrives as arguments, except that the routines for hook 2 also
// read zanspace.
constexpr const char* kF1 = "(' >>>', t9, 'i', t20, a, t36, a, t52, a, t68, a)";
constexpr const char* kF2 = "(' >>>', t9, 'i', t19, a, t36, a, t57, a, t74, a)";
constexpr const char* kF3 = "(' >>>', t9, 'i', t19, a, t38, a, t56, a, t71, a, t93, a)";
constexpr const char* kF4 =
    "(' >>>', t9, 'i', t19, a, t36, a, t57, a, t72, a,               t89, a, t108, a)";
// The index ends in column 9, under the 'i' that the headings place with t9, and each value then
// takes 19 columns: 11 to 28, 30 to 47 and so on. A change of width here means moving the tab
// stops of the kF formats as well. The repeat count is an upper limit, as kR4 also serves tables
// of one, two or three columns.
constexpr const char* kR4 = "(' >>>', i5, 4(1x, g18.12))";
constexpr const char* kR5 = "(' >>>', i5, 5(1x, g18.12))";
constexpr const char* kR6 = "(' >>>', i5, 6(1x, g18.12))";
constexpr const char* kV = "(' >>> ', a, t35, g18.12)";
constexpr const char* kI = "(' >>> ', a, t35, i10)";

// Entry i of a column, 0 where the array is shorter (a trace never reads past an array).
double at(const Array1<double>& a, int i) { return i <= a.size() ? a(i) : 0.0; }

// One row per variable: the index and entry i of every column.
void table(int dout, const char* rowformat, int n,
           std::initializer_list<const Array1<double>*> columns) {
  // One buffer serves all rows; it is cleared at the start of each pass so that a row holds its
  // own index and values only.
  std::vector<zanio::Item> items;
  for (int i = 1; i <= n; ++i) {
    items.clear();
    items.emplace_back(i);
    for (const Array1<double>* c : columns) items.emplace_back(at(*c, i));
    zanio::write(dout, rowformat, zanio::Items(items.data(), items.size()));
  }
}

void line(int dout, const char* text) { zanio::writefree(dout, {text}); }

}  // namespace

// From debug 10 to 79 only the bound and the calling line appear, which keeps a long run's trace
// to two lines per call.
void zandeb1in_(const Array1<double>& lo, const Array1<double>& up, double bound, int n,
                int debug, int dout) {
  if (debug <= 9) return;
  zanio::writefree(dout, {">>> supplying zub to user1 = ", bound});
  if (debug >= 80) {
    line(dout, ">>> supplying bounds to user1");
    zanio::write(dout, kF1, {"ylow", "yup"});
    table(dout, kR4, n, {&lo, &up});
  }
  line(dout, ">>> calling user1");
}

// Takes the same table layout as zandeb1in_, so the box before and after the hook can be compared
// row by row.
void zandeb1out_(const Array1<double>& lo, const Array1<double>& up, int n, int r, int debug,
                 int dout) {
  if (debug <= 9) return;
  line(dout, ">>> exiting user1");
  if (debug >= 80) {
    line(dout, ">>> user1 returns bounds");
    zanio::write(dout, kF1, {"ylow", "yup"});
    table(dout, kR4, n, {&lo, &up});
  }
  zanio::write(dout, kI, {"with successtight = ", r});
}

void zandeb2in_(const Array1<double>& lo, const Array1<double>& up, int n, int debug,
                int dout) {
  if (debug <= 9) return;
  if (debug >= 50) {
    line(dout, ">>> supplying bounds to user2");
    zanio::write(dout, kF1, {"ylo", "yup"});
    table(dout, kR4, n, {&lo, &up});
  }
  const ZanSpace& s = zanspace;
  int freebin = 0, fixedbin = 0, freeint = 0, fixedint = 0;
  // Only the first numint variables are counted, and the loop also stops at the end of the shorter
  // bound array.
  for (int j = 1; j <= s.numint && j <= lo.size() && j <= up.size(); ++j) {
    // A width of at most 1e-5 counts as fixed, so small rounding in the bounds does not make a
    // variable look free. With binaries in [0, 0] and [0, 1] and another integer in [2, 2], the
    // line reports 1 free and 1 fixed binary, 0 free and 1 fixed integer.
    const bool fixed = up(j) - lo(j) <= 1e-5;
    // A variable beyond the end of typeofvar falls into the general integer counts.
    const bool binary = j <= s.typeofvar.size() && s.typeofvar(j) == 1;
    if (binary) (fixed ? fixedbin : freebin) += 1;
    else (fixed ? fixedint : freeint) += 1;
  }
  zanio::writefree(dout, {">>> calling user2 with", freebin, "free and", fixedbin,
                          "fixed binaries and", freeint, "free and", fixedint,
                          "fixed integers"});
}

// The ray flag and the ray itself come from zanspace rather than from arguments, so the call has
// to be made before another relaxation result overwrites them.
void zandeb2out_(const Array1<double>& lo, const Array1<double>& up,
                 const Array1<double>& ylevel, const Array1<double>& marg, double value, int n,
                 int status, int debug, int dout) {
  if (debug <= 9) return;
  const ZanSpace& s = zanspace;
  line(dout, ">>> exiting user2");
  if (debug >= 50) {
    line(dout, ">>> user2 returns solution");
    zanio::write(dout, kF4, {"ylo", "ylevel", "yup", "marg", "vertex", "direction"});
    // The empty array has to stay alive until table() returns, because the two references below
    // may be bound to it.
    const Array1<double> none;  // the ray columns read as 0 without a ray
    const Array1<double>& vertex = s.gotray != 0 ? s.vertex : none;
    const Array1<double>& direction = s.gotray != 0 ? s.direction : none;
    table(dout, kR6, n, {&lo, &ylevel, &up, &marg, &vertex, &direction});
  }
  // The flag is passed as a truth value to match the l2 field, so any non-zero gotray reads as
  // true.
  zanio::write(dout, "(' >>> ', a, i10, a, l2)",
               {"with a status of", status, "   gotray equal to =  ", s.gotray != 0});
  zanio::write(dout, kV, {"and a value of", value});
}

// The single heading and the single column use the general kF1 and kR4 formats; their unused
// fields stay empty.
void zandeb3in_(const Array1<double>& x, int n, int debug, int dout) {
  if (debug <= 9) return;
  if (debug >= 40) {
    line(dout, ">>> supplying candidate solution to user3");
    zanio::write(dout, kF1, {"ylevel"});
    table(dout, kR4, n, {&x});
  }
  line(dout, ">>> calling user3");
}

// Writes isfeas as it was returned, so a result other than 0 or 1 stays visible in the trace.
void zandeb3out_(int isfeas, int debug, int dout) {
  if (debug <= 9) return;
  line(dout, ">>> exiting user3");
  zanio::write(dout, kI, {"returned bfs (1=feas)", isfeas});
}

void zandeb4in_(const Array1<double>& lo, const Array1<double>& up, int n, int debug,
                int dout) {
  if (debug <= 9) return;
  if (debug >= 90) {
    line(dout, ">>> supplying information to user4");
    zanio::write(dout, kF1, {"ylow", "yup"});
    table(dout, kR4, n, {&lo, &up});
  }
  line(dout, ">>> calling user4");
}

// The point is listed between its bounds, so a value outside the box shows up within one row.
void zandeb4out_(const Array1<double>& lo, const Array1<double>& x, const Array1<double>& up,
                 int n, int debug, int dout) {
  if (debug <= 9) return;
  line(dout, ">>> exiting user4");
  if (debug >= 90) {
    line(dout, ">>> user4 returns the following");
    zanio::write(dout, kF1, {"ylow", "xlevel", "yup"});
    table(dout, kR4, n, {&lo, &x, &up});
  }
}

// The arguments come as lo, up, x, but the table lists lo, x, up to match the heading; swapping
// the pointers would mislabel the columns without any error.
void zandeb5in_(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& x,
                int n, int debug, int dout) {
  if (debug <= 9) return;
  if (debug >= 60) {
    line(dout, ">>> supplying information to user5");
    zanio::write(dout, kF2, {"ylo", "ylevel", "yup"});
    table(dout, kR4, n, {&lo, &x, &up});
  }
  line(dout, ">>> calling user5");
}

void zandeb5out_(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& x,
                 const Array1<double>& violas, double brpoint, int n, int brvar, int brvarcomp,
                 int fixedcharge, int bropen, int debug, int dout) {
  if (debug <= 9) return;
  line(dout, ">>> exiting user5");
  // The suggested branching is held back together with the table, so below debug 60 only the exit
  // line is written.
  if (debug < 60) return;
  line(dout, ">>> user5 returns the following");
  zanio::write(dout, kF2, {"ylo", "ylevel", "yup", "viola"});
  table(dout, kR4, n, {&lo, &x, &up, &violas});
  zanio::write(dout, kV, {"suggested branching is as follows:"});
  zanio::write(dout, kI, {"branching variable", brvar});
  zanio::write(dout, kI, {"complementarity branching variable", brvarcomp});
  zanio::write(dout, kI, {"branching open flag", bropen});
  zanio::write(dout, kV, {"branching point", brpoint});
  // This line carries no number and appears only when fixedcharge is exactly 1.
  if (fixedcharge == 1) zanio::write(dout, kI, {"fixed charge branching is requested"});
}

// Five columns need the kF3 and kR5 pair. The start point goes under locylevel, between ylo and
// yup, with the outer bounds to their left.
void zandeb6in_(const Array1<double>& xlo, const Array1<double>& xup, const Array1<double>& lo,
                const Array1<double>& up, const Array1<double>& start, double target, int n,
                int debug, int dout) {
  if (debug <= 9) return;
  if (debug >= 90) {
    line(dout, ">>> supplying information to user6");
    zanio::write(dout, kV, {"target", target});
    zanio::write(dout, kF3, {"xlo", "xup", "ylo", "locylevel", "yup"});
    table(dout, kR5, n, {&xlo, &xup, &lo, &start, &up});
  }
  line(dout, ">>> calling user6");
}

// Repeats the column order of zandeb6in_ with the returned point in place of the start point, so
// the two tables show how far the hook moved it.
void zandeb6out_(const Array1<double>& xlo, const Array1<double>& xup, const Array1<double>& lo,
                 const Array1<double>& up, const Array1<double>& x, int n, int debug, int dout) {
  if (debug <= 9) return;
  line(dout, ">>> exiting user6");
  if (debug > 90) {
    line(dout, ">>> user6 returns the following");
    zanio::write(dout, kF3, {"xlo", "xup", "ylo", "xlevel", "yup"});
    table(dout, kR5, n, {&xlo, &xup, &lo, &x, &up});
  }
}

// Only the point is traced, since this routine receives no bounds.
void zandeb7in_(const Array1<double>& x, int n, int debug, int dout) {
  if (debug <= 9) return;
  line(dout, ">>> calling user7");
  if (debug >= 90) {
    line(dout, ">>> supplying candidate solution to user7");
    zanio::write(dout, kF1, {"xlevel"});
    table(dout, kR4, n, {&x});
  }
  line(dout, ">>> calling user7");
}

// Writes f exactly as passed, with no sign change or offset added here, to 12 significant digits.
void zandeb7out_(double f, int debug, int dout) {
  if (debug <= 9) return;
  line(dout, ">>> exiting user7");
  zanio::write(dout, kV, {"returned obj fcn value is", f});
}
