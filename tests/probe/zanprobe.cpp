// Test-only probe: parses a model in-process and prints the records the rewriting built
// (auxiliaries, term relations, linear records, objective), or with "eval" and a point the
// compiled rows: orders, full values, constants, linear coefficients, nonlinear flags, the
// values and gradients of the nonlinear parts and the operation counts. Not installed.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "frontend/zancompile.h"
#include "frontend/zanfrontend.h"
#include "frontend/zanjacobian.h"
#include "frontend/zannonlinear.h"
#include "frontend/zanprogram.h"
#include "frontend/zansparse.h"
#include "frontend/zantree.h"
#include "frontend/zanoptions.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanunits.h"

namespace {

// Carries the status of a run that ends inside the front end. stop throws it and main catches it,
// so the records built up to that point can still be printed.
struct Stopped {
  int status;
};

void stop(int status) { throw Stopped{status}; }
void no_sub_nlp() {}

const char* name_of(long column) {
  const zancolumn* c = get_ind_col(static_cast<int>(column));
  return c != nullptr ? c->name : "?";
}

// Walks the next links and inserts each record at the front, which reverses the list: c -> b -> a
// comes back as a, b, c. The vector holds pointers into the list, so the records must outlive it.
template <class T>
std::vector<const T*> oldest_first(const T* first) {
  std::vector<const T*> v;
  for (const T* r = first; r != nullptr; r = r->next) v.insert(v.begin(), r);
  return v;
}

void print_relations() {
  // The new_var added columns sit at the end of the table: with colindex 5 and new_var 2 this
  // names columns 4 and 5.
  for (int j = colindex - new_var + 1; j <= colindex; ++j) zanio::cprintf(6, "aux %s\n", name_of(j));
  for (const bil_con* b : oldest_first(bil_con_first)) {
    zanio::cprintf(6, "bilinear %s %s %s\n", name_of(b->x), name_of(b->y), name_of(b->w));
  }
  for (const poly_con* p : oldest_first(poly_con_first)) {
    zanio::cprintf(6, "monomial %s %s %.17g\n", name_of(p->x), name_of(p->y), p->p);
  }
  for (const pow_con* p : oldest_first(pow_con_first)) {
    zanio::cprintf(6, "power %.17g %s %s\n", p->p, name_of(p->x), name_of(p->y));
  }
  for (const log_con* l : oldest_first(log_con_first)) {
    zanio::cprintf(6, "log %s %s\n", name_of(l->x), name_of(l->y));
  }
}

void print_records(const char* list, const lin_con* first) {
  for (const lin_con* r : oldest_first(first)) {
    // A defvar of 0 means that no column is defined by the record, and prints as "-".
    zanio::cprintf(6, "linear %s kind %d lo %g hi %g defvar %s constant %.17g :", list, r->kind,
                   r->lo, r->hi, r->defvar != 0 ? name_of(r->defvar) : "-", r->constant);
    for (int i = 0; i < r->count; ++i) {
      zanio::cprintf(6, " %.17g %s", r->coefs[i], name_of(static_cast<long>(r->cols[i])));
    }
    zanio::cprintf(6, "\n");
  }
}

void print_objective() {
  // Without coefficients the objvar and option lines are left out too, not just the objective.
  if (coeff == nullptr) return;
  zanio::cprintf(6, "objective constant %.17g :", coeff[0]);
  // Slot 0 holds the constant, so columns start at 1.
  for (int j = 1; j <= colindex; ++j) {
    if (coeff[j] != 0.0) zanio::cprintf(6, " %.17g %s", coeff[j], name_of(j));
  }
  zanio::cprintf(6, "\nobjvar");
  for (int i = 0; i < nobjvar; ++i) zanio::cprintf(6, " %s", name_of(objvar[i]));
  zanio::cprintf(6, "\n");
  for (const zanoption* o = opt_main; o != nullptr; o = o->next) {
    // Only options of kind 1 are printed, as their value is read through the integer member i.
    if (o->kind == 1) zanio::cprintf(6, "option %s %d\n", o->name, o->value.i);
  }
}

void print_list(const char* name, const std::vector<int>& v) {
  zanio::cprintf(6, "%s", name);
  for (int k : v) zanio::cprintf(6, " %d", k);
  zanio::cprintf(6, "\n");
}

/// The compiled-row steps of the problem build on the parsed model, printed at the point x.
void print_compiled(const std::vector<double>& x) {
  const int n = colindex - new_var;
  int nnz = 0;
  std::vector<int> zero;
  // Sizing comes first, because the next call takes nnz and mapmorig as this one leaves them.
  zannonconvexsize(rowindex, n, nnz, mapmorig);
  nneq = zannonconvexjac(aorigrow, lrorig, urorig, zero, mapmorig, n, nnz);
  print_list("mapmorig", mapmorig);
  zanio::cprintf(6, "nneq %d\n", nneq);
  adjoints = static_cast<double*>(std::calloc(static_cast<std::size_t>(n + 1), sizeof(double)));
  zancompilefunctions(nneq, mapmorig.data());
  zanmakecopyoffunctions(nneq);
  std::vector<int> obj, con, flags;
  zannlpnonlinearvarandeq(nneq, obj, con, flags);
  print_list("objective nonlinear", obj);
  print_list("constraint nonlinear", con);
  // One slot more than nneq: programs run from 0 to nneq, and the compiled rows start at 1.
  std::vector<double> constants(static_cast<std::size_t>(nneq + 1), 0.0);
  zanconstanteval(0, nneq, 0, constants.data());
  // Ask for every column and store it densely. For n = 3, cols and map are 1, 2, 3 and pos is 0,
  // 1, 2, so column j lands in a[j - 1].
  std::vector<int> cols, pos, map;
  for (int j = 1; j <= n; ++j) {
    cols.push_back(j);
    pos.push_back(j - 1);
    map.push_back(j);
  }
  // This pass has to precede the weeding below, after which the programs give only their nonlinear
  // parts.
  for (int p = 0; p <= nneq; ++p) {
    std::vector<double> a(static_cast<std::size_t>(n), 0.0);
    zanevaluateconsacc(p, n, a.data(), cols.data(), pos.data(), map.data());
    zanio::cprintf(6, "program %d full %.17g constant %.17g flag %d linear", p,
                   zanevaluatefcopy(p, x.data()), constants[static_cast<std::size_t>(p)],
                   flags[static_cast<std::size_t>(p)]);
    for (double v : a) zanio::cprintf(6, " %.17g", v);
    zanio::cprintf(6, "\n");
  }
  zanweedoutlinear(0, nneq, 1);
  zanonlynonlinearfunctions(nneq);
  for (int p = 0; p <= nneq; ++p) {
    // A fresh zero vector per program keeps one gradient from leaking into the next.
    std::vector<double> g(static_cast<std::size_t>(n), 0.0);
    const double v = zanevaluatefg(p, x.data(), n, g.data(), map.data());
    const std::size_t i = static_cast<std::size_t>(p);
    zanio::cprintf(6, "program %d value %.17g ops %d %d gradient", p, v, zanprograms.NCfnops[i],
                   zanprograms.NCgnops[i]);
    for (double d : g) zanio::cprintf(6, " %.17g", d);
    zanio::cprintf(6, "\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A lone "eval" fails the count test and is taken as the name of a model.
  const bool eval = argc >= 3 && std::string_view(argv[1]) == "eval";
  if (argc != 2 && !eval) {
    zanio::cprintf(zanio::kStderr, "usage: zanprobe model.zan | zanprobe eval model.zan x...\n");
    return 2;
  }
  char* args[] = {argv[0], argv[eval ? 2 : 1], nullptr};
  int status = 0;
  try {
    status = zanin(2, args, stop, no_sub_nlp);
  } catch (const Stopped& s) {
    status = s.status;
  }
  // A stopped run is reported here and printing goes on. The exit code stays 0, so callers must
  // read this status line.
  zanio::cprintf(6, "status %d\ncolumns %d\n", status, colindex);
  if (eval) {
    std::vector<double> x;
    for (int k = 3; k < argc; ++k) x.push_back(std::strtod(argv[k], nullptr));
    // Fits the point to the column count: with three columns, "1.5 2" becomes 1.5, 2, 0, and
    // surplus values are dropped. At least one entry remains even with no columns.
    x.resize(static_cast<std::size_t>(colindex > 0 ? colindex : 1), 0.0);
    print_compiled(x);
    zanio::flushall();
    return 0;
  }
  print_relations();
  print_records("ori", ori_lin_con_first);
  print_records("add", add_lin_con_first);
  print_objective();
  zanio::flushall();
  return 0;
}
