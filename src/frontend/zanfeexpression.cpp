// Expression detail of the front-end reports: an intermediate expression expanded through the
// term tables and the linear form back into the model's own variables, printed with a wrap at
// 80 columns; and the debugging dump of a sparse structure by names.
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frontend/zanfereports.h"
#include "frontend/zanfereportsimpl.h"
#include "frontend/zansparse.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

namespace {

constexpr double kSmallConstant = 1e-6;      // a row side this small is left out of the sum
constexpr double kTinyCoefficient = 1e-12;   // an auxiliary's coefficient this small: no division
constexpr int kLineWidth = 80;

enum class Rec { kVariable, kConstant, kLog, kPower, kMonomial, kProduct, kRatio, kSum };

/// A node of the expanded expression; it owns its operands and exists for one report.
struct RecNode {
  Rec kind = Rec::kVariable;
  int column = 0;
  double constant = 0.0;
  // Makes the printer put parentheses around this node when it stands as an operand.
  bool expanded = false;   ///< the expansion of an auxiliary
  std::vector<std::unique_ptr<RecNode>> operands;
};
using Node = std::unique_ptr<RecNode>;

// The kind stays at its default, a variable.
Node leaf(int column) {
  auto n = std::make_unique<RecNode>();
  n->column = column;
  return n;
}

Node constant(double value) {
  auto n = std::make_unique<RecNode>();
  n->kind = Rec::kConstant;
  n->constant = value;
  return n;
}

// A null b gives a node with a single operand, as the logarithm needs; the printer reads two
// operands for the power, monomial, product and ratio kinds.
Node combine(Rec kind, Node a, Node b) {
  auto n = std::make_unique<RecNode>();
  n->kind = kind;
  n->operands.push_back(std::move(a));
  if (b != nullptr) n->operands.push_back(std::move(b));
  return n;
}

/// The term tables and the linear form an expansion reads.
struct Tables {
  // The counts are copied but the arrays are held by reference, so a Tables must not outlive the
  // arrays it was built from.
  int n;
  const Array1<int>& nlinvar;
  int mlog;
  const Array1<int>& logx;
  int mpow;
  const Array1<int>& powx;
  const Array1<double>& powp;
  int mmono;
  const Array1<int>& monox;
  const Array1<double>& monop;
  int mbil;
  const Array1<int>& bilx;
  const Array1<int>& bily;
  const Array1<int>& bilw;
  const Array1<double>& alin;
  const Array1<int>& ialin;
  const Array1<int>& jalin;
  const Array1<double>& lrlin;
};

// An index must lie within both the count in use and the allocated array, since the two may
// differ.
bool within(int t, int count, int size) { return t >= 1 && t <= count && t <= size; }

// Expands a column by recursion: expand decodes which relation defines it, definition builds the
// node, and its operands go through expand again until they end in leaves.
class Expander {
 public:
  explicit Expander(const Tables& tables) : t_(tables) {}

  /// Column v in original variables and constants; an auxiliary already being expanded (a
  /// cycle) or without a usable definition stays a variable.
  Node expand(int v) {
    if (v <= t_.n || v > t_.nlinvar.size() || path_.count(v) != 0) return leaf(v);
    // The last digit of the code is the kind of relation and the rest its index from 1: 123 means
    // monomial 12. A code below 10 has index 0 and so names no relation.
    const int code = t_.nlinvar(v);
    if (code < 10) return leaf(v);
    // The path holds just the columns now being expanded, not all those seen. Erasing v afterwards
    // lets an auxiliary that occurs twice in an expression be expanded both times, while one that
    // leads back to itself stops as a leaf.
    path_.insert(v);
    Node d = definition(v, code / 10, code % 10);
    path_.erase(v);
    if (d == nullptr) return leaf(v);
    d->expanded = true;
    return d;
  }

 private:
  Node definition(int v, int t, int kind) {
    switch (kind) {
      case 0: return linearrow(v, t);
      case 1:
        if (!within(t, t_.mlog, t_.logx.size())) return nullptr;
        return combine(Rec::kLog, expand(t_.logx(t)), nullptr);
      case 2:
        if (!within(t, t_.mpow, t_.powx.size())) return nullptr;
        return combine(Rec::kPower, constant(t_.powp(t)), expand(t_.powx(t)));
      case 3:
        if (!within(t, t_.mmono, t_.monox.size())) return nullptr;
        return combine(Rec::kMonomial, expand(t_.monox(t)), constant(t_.monop(t)));
      case 4: return bilinear(v, t);
      default: return nullptr;
    }
  }

  // The relation w = x*y is solved for whichever member v is. With x=4, y=5, w=9, column 9 becomes
  // column 4 times column 5, and column 5 becomes column 9 over column 4.
  Node bilinear(int v, int t) {
    if (!within(t, t_.mbil, t_.bilx.size())) return nullptr;
    if (v == t_.bilw(t)) return combine(Rec::kProduct, expand(t_.bilx(t)), expand(t_.bily(t)));
    const int other = v == t_.bilx(t) ? t_.bily(t) : t_.bilx(t);
    return combine(Rec::kRatio, expand(t_.bilw(t)), expand(other));
  }

  /// v from row t of the linear form: M/a_v minus the other entries over a_v. A (nearly) zero
  /// coefficient of v leaves it unexpanded.
  Node linearrow(int v, int t) {
    // The end of row t is read from the start of row t + 1, so that entry must exist too.
    if (t < 1 || t + 1 > t_.ialin.size()) return nullptr;
    const int first = t_.ialin(t), last = t_.ialin(t + 1) - 1;
    if (first < 1 || last > t_.alin.size() || last > t_.jalin.size()) return nullptr;
    double av = 0.0;
    // If v does not occur in the row, av stays 0 and the test below gives up.
    for (int p = first; p <= last; ++p)
      if (t_.jalin(p) == v) av = t_.alin(p);
    // Written as a negated comparison so that a NaN coefficient is rejected as well.
    if (!(std::fabs(av) > kTinyCoefficient)) return nullptr;
    auto sum = std::make_unique<RecNode>();
    sum->kind = Rec::kSum;
    const double m = t <= t_.lrlin.size() ? t_.lrlin(t) : 0.0;
    // For the row 2v + 4x = 6 the constant is 6/2 = 3 and the term of x gets -4/2 = -2, so v
    // prints as 3 + (-2) * x.
    if (std::fabs(m) > kSmallConstant) sum->operands.push_back(constant(m / av));
    for (int p = first; p <= last; ++p) {
      if (t_.jalin(p) == v) continue;
      sum->operands.push_back(
          combine(Rec::kProduct, constant(-t_.alin(p) / av), expand(t_.jalin(p))));
    }
    // With no other entry and a negligible side v is zero; an empty sum would print nothing.
    if (sum->operands.empty()) return constant(0.0);
    return sum;
  }

  const Tables& t_;
  std::set<int> path_;
};

class Printer {
 public:
  explicit Printer(int unit) : unit_(unit) {}

  // The operand flag says that x stands beside a binary operator, where an expanded auxiliary
  // needs parentheses to keep its grouping. The outermost node, the argument of a logarithm and
  // the terms of a sum are passed false, because nothing binds tighter around them.
  void print(const RecNode& x, bool operand) {
    const bool parens = operand && x.expanded;
    if (parens) emit("(");
    switch (x.kind) {
      case Rec::kVariable: emit(zanfecolumnname(x.column)); break;
      case Rec::kConstant: number(x.constant); break;
      case Rec::kLog:
        emit("log(");
        print(*x.operands[0], false);
        emit(")");
        break;
      case Rec::kPower:
      case Rec::kMonomial: binary(x, " ^ "); break;
      case Rec::kProduct: binary(x, " * "); break;
      case Rec::kRatio: binary(x, " / "); break;
      case Rec::kSum:
        for (std::size_t k = 0; k < x.operands.size(); ++k) {
          if (k > 0) emit(" + ");
          print(*x.operands[k], false);
        }
        break;
    }
    if (parens) emit(")");
  }

 private:
  void binary(const RecNode& x, const char* op) {
    print(*x.operands[0], true);
    emit(op);
    print(*x.operands[1], true);
  }

  // A negative constant carries its own parentheses, so that x ^ (-2) or a sum with a negative
  // factor stays readable.
  void number(double c) {
    char text[64];
    std::snprintf(text, sizeof text, c < 0.0 ? "(%lg)" : "%lg", c);
    emit(text);
  }

  // The width is tested after the piece is written, so a piece is never split and a line may run
  // past the limit by part of its last piece: at 78 columns, " + " makes 81 and the break follows.
  // Text written directly to the unit, such as the headings, is not counted.
  void emit(const std::string& text) {
    zanio::writeraw(unit_, text);
    width_ += static_cast<int>(text.size());
    if (width_ > kLineWidth) {
      zanio::writeraw(unit_, "\n ");
      width_ = 0;
    }
  }

  int unit_;
  int width_ = 0;
};

// The expander keeps a reference to t, and the whole tree is freed on return.
void printexpansion(const Tables& t, int v, int unit) {
  Expander e(t);
  const Node x = e.expand(v);
  Printer p(unit);
  p.print(*x, false);
  zanio::writeraw(unit, "\n");
}

// The initializers are positional and must follow the member order of Tables; several neighbours
// share a type, so a swap would still compile.
Tables sharedtables() {
  const ZanSpace& s = zanspace;
  return Tables{zannlpcore::s.norig, s.nlinvar, s.mlog, s.logx, s.mpow, s.powx, s.powp,
                s.mmono, s.monox, s.monop, s.mbil, s.bilx, s.bily, s.bilw, s.alin, s.ialin,
                s.jalin, s.lrlin};
}

}  // namespace

void zannlprecprintrelation_(const int& v, const int& n, const Array1<int>& nlinvar,
                             const int& mlog, const Array1<int>& logx, const Array1<int>& /*logy*/,
                             const int& mpow, const Array1<int>& powx, const Array1<int>& /*powy*/,
                             const Array1<double>& powp, const int& mmono,
                             const Array1<int>& monox, const Array1<int>& /*monoy*/,
                             const Array1<double>& monop, const int& mbil,
                             const Array1<int>& bilx, const Array1<int>& bily,
                             const Array1<int>& bilw, const Array1<double>& alin,
                             const Array1<int>& ialin, const Array1<int>& jalin,
                             const Array1<double>& lrlin, const Array1<double>& /*urlin*/,
                             const int& destination) {
  // A column up to n is a variable of the model itself and has no expression to detail.
  if (v <= n) return;
  int unit = zanio::kScreen;
  if (destination == 1) {
    unit = zanfesummaryunit();
    // A negative unit means there is no summary to write to, and the report is dropped.
    if (unit < 0) return;
  }
  zanio::writeraw(unit, " Detail of the");
  zanio::writeraw(unit, " intermediate expression:\n ");
  const Tables t{n,     nlinvar, mlog, logx, mpow, powx, powp,  mmono, monox,
                 monop, mbil,    bilx, bily, bilw, alin, ialin, jalin, lrlin};
  printexpansion(t, v, unit);
}

void zannlpreciisvar_(const int& v) {
  const Tables t = sharedtables();
  if (v > t.n) {
    zanio::writeraw(zanio::kScreen, " Infeasible intermediate expression ");
    printexpansion(t, v, zanio::kScreen);
  } else {
    zanio::cprintf(zanio::kScreen, "  ===> Infeasibility for variable %s\n", zanfecolumnname(v));
  }
  zanio::writeraw(zanio::kScreen, "\n");
}

void zannlpprintexpression_(const int& v) {
  const Tables t = sharedtables();
  if (v <= t.n) return;
  zanio::writeraw(zanio::kScreen, " Detail of the intermediate expression:\n ");
  printexpansion(t, v, zanio::kScreen);
}

void zanprintsparsestructnamed(const zansparse& matrix, int objrow) {
  // The loop below reads the starts as row starts and the minor indices as columns, which fits
  // this orientation alone.
  if (matrix.major != 0) return;
  const std::vector<int>& starts = zanstarts(matrix);
  const std::vector<int>& cols = zanminor(matrix);
  // Row i needs starts[i] as its end, hence the second bound.
  for (int i = 1; i <= matrix.rows && static_cast<std::size_t>(i) < starts.size(); ++i) {
    if (i == objrow) {
      zanio::cprintf(zanio::kScreen, "\nRow %d:(Obj)", i);
    } else {
      const zanrow* row = get_ind_row(i);
      zanio::cprintf(zanio::kScreen, "\nRow %d:(%s)", i,
                     row != nullptr && row->name != nullptr ? row->name : "");
    }
    // Starts and positions count from 1: starts 1 and 4 give positions 1 to 3, read from the
    // vector at 0 to 2.
    const int first = starts[static_cast<std::size_t>(i - 1)];
    for (int p = first; p < starts[static_cast<std::size_t>(i)]; ++p) {
      const int k = p - first + 1;
      if (k > 1) zanio::writeraw(zanio::kScreen, ", ");
      // Breaks before every fourth entry, so the heading line carries three entries and the lines
      // after it up to four.
      if (k % 4 == 0) zanio::writeraw(zanio::kScreen, "\n\t");
      const int j = cols[static_cast<std::size_t>(p - 1)];
      zanio::cprintf(zanio::kScreen, "%d:V%d (%s)", k, j, zanfecolumnname(j));
    }
    zanio::writeraw(zanio::kScreen, "\n");
  }
}
