// Missing-bound handling: counts the bounds of integer variables and of the arguments of
// logarithms, powers, monomials and products that are absent or too wide for their term,
// sets safe bounds when autobounds is on, explains each finding in the summary file and
// warns that globality may not be guaranteed.
#include <cmath>
#include <string>

#include "frontend/zanfereports.h"
#include "newsolver/core/zanformat.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanheur.h"

// The explanation writers belong to the front end. Programs without it (the solver core's own
// tests and benchmarks) still link the missing-bound test; there the explanations are skipped.
void zannlpopensummary_() __attribute__((weak));
void zannlpclosesummary_() __attribute__((weak));
void zannlpprintrelation_(const int&, const int&, const int&, const int&, const int&,
                          const Array1<int>&, const Array1<int>&, const int&, const Array1<int>&,
                          const Array1<int>&, const Array1<double>&, const int&,
                          const Array1<int>&, const Array1<int>&, const Array1<double>&,
                          const int&, const Array1<int>&, const Array1<int>&,
                          const Array1<int>&) __attribute__((weak));
void zannlprecprintrelation_(const int&, const int&, const Array1<int>&, const int&,
                             const Array1<int>&, const Array1<int>&, const int&,
                             const Array1<int>&, const Array1<int>&, const Array1<double>&,
                             const int&, const Array1<int>&, const Array1<int>&,
                             const Array1<double>&, const int&, const Array1<int>&,
                             const Array1<int>&, const Array1<int>&, const Array1<double>&,
                             const Array1<int>&, const Array1<int>&, const Array1<double>&,
                             const Array1<double>&, const int&) __attribute__((weak));

namespace {

bool haveWriters() {
  return zannlpopensummary_ != nullptr && zannlpclosesummary_ != nullptr &&
         zannlpprintrelation_ != nullptr && zannlprecprintrelation_ != nullptr;
}

constexpr double kIntLimit = 32000;
constexpr double kExpLimit = 20;     // largest exponent a power term may reach
constexpr double kLogFloor = 1e-5;   // lower bound of a logarithm's argument
constexpr double kBilLimit = 1e8;    // bound of a factor of a product
constexpr int kLower = 1, kUpper = 2;

struct Pass {
  Array1<double>& lo;
  Array1<double>& up;
  int norig;
  bool explain;  // explanations to the summary stream
  bool set;      // bounds are set
  int missing = 0;
  int setcount = 0;
};

void explain(const Pass& p, int kind, int v, int k) {
  if (!p.explain) return;
  const ZanSpace& s = zanspace;
  zannlpprintrelation_(kind, v, k, p.norig, s.mlog, s.logx, s.logy, s.mpow, s.powx, s.powy,
                       s.powp, s.mmono, s.monox, s.monoy, s.monop, s.mbil, s.bilx, s.bily,
                       s.bilw);
}

// One finding of kind on variable v of term k, with the bound setting of its side.
void finding(Pass& p, int kind, int v, int k, int side, double value) {
  ++p.missing;
  explain(p, kind, v, k);
  if (p.set)
    zannlpsetbnd_(p.setcount, side, p.lo(v), p.up(v), value, zanspace.debug, zanspace.dout);
}

// The expanded definition of an intermediate expression after its findings.
void define(const Pass& p, int v) {
  if (!p.explain || v <= p.norig) return;
  const ZanSpace& s = zanspace;
  const int tosummary = 1;
  zannlprecprintrelation_(v, p.norig, s.nlinvar, s.mlog, s.logx, s.logy, s.mpow, s.powx,
                          s.powy, s.powp, s.mmono, s.monox, s.monoy, s.monop, s.mbil, s.bilx,
                          s.bily, s.bilw, s.alin, s.ialin, s.jalin, s.lrlin, s.urlin,
                          tosummary);
}

void integerPass(Pass& p) {
  for (int i = 1; i <= zanspace.numint; ++i) {
    const int before = p.missing;
    if (p.lo(i) < -kIntLimit) finding(p, 0, i, i, kLower, -kIntLimit);
    if (p.up(i) > kIntLimit) finding(p, 0, i, i, kUpper, kIntLimit);
    if (p.missing > before) define(p, i);
  }
}

void logPass(Pass& p) {
  const ZanSpace& s = zanspace;
  for (int k = 1; k <= s.mlog; ++k) {
    const int v = s.logx(k);
    if (p.lo(v) <= 0) {
      finding(p, 1, v, k, kLower, kLogFloor);
      define(p, v);
    }
  }
}

void powerPass(Pass& p) {
  const ZanSpace& s = zanspace;
  for (int k = 1; k <= s.mpow; ++k) {
    const int v = s.powx(k);
    const double b = s.powp(k);
    const int before = p.missing;
    if (b < 0) {
      if (p.lo(v) < -kIntLimit) finding(p, 2, v, k, kLower, -kIntLimit);
      if (p.up(v) > kIntLimit) finding(p, 2, v, k, kUpper, kIntLimit);
    } else if (b > 0 && b < 1) {
      const double h = std::log(b);
      if (p.lo(v) < 0 && p.lo(v) * h > kExpLimit) finding(p, 2, v, k, kLower, kExpLimit / h);
    } else if (b > 1) {
      const double h = std::log(b);
      if (p.up(v) > 0 && p.up(v) * h > kExpLimit) finding(p, 2, v, k, kUpper, kExpLimit / h);
    }
    if (p.missing > before) define(p, v);
  }
}

// Tests of one monomial term; every test reads the bounds as the earlier settings left them.
void monomialTerm(Pass& p, int k) {
  const ZanSpace& s = zanspace;
  const int v = s.monox(k);
  const double e = s.monop(k);
  bool define_it = false;
  if (std::fabs(e - std::round(e)) > 1e-6 && p.lo(v) < 0) {
    finding(p, 3, v, k, kLower, 0);
    define_it = true;
  }
  if (e < 0) {
    if (p.lo(v) == 0 && p.up(v) > 0) {
      finding(p, 3, v, k, kLower, kLogFloor), define_it = true;
    } else if (p.up(v) == 0 && p.lo(v) < 0) {
      finding(p, 3, v, k, kUpper, -kLogFloor), define_it = true;
    } else if (p.lo(v) < 0 && 0 < p.up(v)) {
      ++p.missing;  // a pole inside the range: no bound can be set
      explain(p, 3, v, k);
    }
  } else if (e > 0) {
    if (p.lo(v) < 0 && std::log(-p.lo(v)) * e > kExpLimit)
      finding(p, 3, v, k, kLower, -std::exp(kExpLimit / e)), define_it = true;
    if (p.up(v) > 0 && std::log(p.up(v)) * e > kExpLimit)
      finding(p, 3, v, k, kUpper, std::exp(kExpLimit / e)), define_it = true;
  }
  if (define_it) define(p, v);
}

void factor(Pass& p, int v, int k) {
  if (p.lo(v) < -kBilLimit) finding(p, 4, v, k, kLower, -kBilLimit);
  if (p.up(v) > kBilLimit) finding(p, 4, v, k, kUpper, kBilLimit);
}

void bilinearPass(Pass& p) {
  const ZanSpace& s = zanspace;
  for (int k = 1; k <= s.mbil; ++k) {
    const int before = p.missing;
    factor(p, s.bilx(k), k);
    factor(p, s.bily(k), k);
    if (p.missing > before) define(p, s.bilx(k));
  }
}

// One line on the screen, and by the settings on the debug output and the report files.
void closingLine(std::string_view format, zanio::Items items, int prsum, bool todebug) {
  const ZanSpace& s = zanspace;
  zanio::write(zanio::kScreen, format, items);
  if (todebug && s.debug > 9) zanio::write(s.dout, format, items);
  if (prsum != 0) zanio::write(zanio::kSummary, format, items);
  if (s.results != 0) zanio::write(zanio::kResults, format, items);
}

void closingMessages(const Pass& p, int prsum) {
  const ZanSpace& s = zanspace;
  const std::string rule(75, '=');
  const std::string_view text = "(a)", line = "(1x, a)", count = "(1x, a50, i6)";
  const zanio::Item r[] = {rule};
  closingLine(text, r, prsum, false);
  for (std::string_view t : {"User did not provide appropriate variable bounds.",
                             "Some model expressions are unbounded.",
                             "We may not be able to guarantee globality."}) {
    std::string padded(t);
    padded.resize(50, ' ');
    const zanio::Item it[] = {padded};
    closingLine(line, it, prsum, true);
  }
  const zanio::Item m[] = {"Number of missing variable or expression bounds = ", p.missing};
  closingLine(count, m, prsum, true);
  if (p.setcount > 0) {
    const zanio::Item a[] = {"Number of variable or expression bounds autoset = ", p.setcount};
    closingLine(count, a, prsum, true);
  }
  closingLine(text, r, prsum, true);
  if (prsum != 0) zanio::flush(zanio::kSummary);
  if (s.results != 0) zanio::flush(zanio::kResults);
}

}  // namespace

void zannlpsetbnd_(int& count, int side, double& lo, double& up, double value, int debug,
                   int dout) {
  if (debug > 9) {
    const zanio::Item items[] = {side == kLower ? "Setting missing lower bound to "
                                         : "Setting missing upper bound to ",
                          value};
    zanio::write(dout, "(1x, a, g18.12)", items);
  }
  if (side == kLower) {
    if (up >= value) lo = value, ++count;
  } else if (lo <= value) {
    up = value, ++count;
  }
}

int zannlpmissingbnds_(Array1<double>& lo, Array1<double>& up, int /*n*/, int norig, int prsum,
                       int dryrun) {
  const ZanSpace& s = zanspace;
  const bool normal = s.iiscall == 0 && dryrun == 0;
  Pass p{lo, up, norig, normal && prsum != 0 && haveWriters(),
         dryrun == 0 && s.autobounds == 1};
  if (p.explain) zannlpopensummary_();
  if (dryrun == 0) integerPass(p);
  logPass(p);
  powerPass(p);
  for (int k = 1; k <= s.mmono; ++k) monomialTerm(p, k);
  bilinearPass(p);
  if (p.explain) zannlpclosesummary_();
  if (p.missing == 0) return static_cast<int>(MissingBounds::kNone);
  const MissingBounds code = p.setcount > 0 ? MissingBounds::kSet : MissingBounds::kMissing;
  if (normal) closingMessages(p, prsum);
  return static_cast<int>(code);
}

void zanmissingbnds_(Array1<double>& lo, Array1<double>& up) {
  ZanSpace& s = zanspace;
  if (s.debug > 9) zanio::write(s.dout, "(a, a)", {" >>> ", "entered zannlpchkbnds wrapper"});
  s.missingbounds = zannlpmissingbnds_(lo, up, zannlpcore::s.n, zannlpcore::s.norig, s.summary, 0);
}
