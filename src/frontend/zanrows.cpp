// Linear records of rows and auxiliary definitions, the storing of parsed rows and of the
// objective.
#include "frontend/zanrows.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "frontend/zanbuild.h"
#include "frontend/zanconstants.h"
#include "frontend/zanfrontend.h"
#include "frontend/zanoptions.h"
#include "frontend/zanrecords.h"
#include "frontend/zanregistry.h"
#include "frontend/zanrelations.h"
#include "frontend/zansymtab.h"
#include "frontend/zanterm.h"
#include "frontend/zantree.h"
#include "newsolver/core/zanunits.h"

// Turns parsed term lists into linear records and into the dense objective that the problem build
// reads. A row arrives with its expression tree: the tree goes to the row as its definition, while
// the list becomes a record holding merged coefficients and is linked into one of two lists by its
// class. Definitions of auxiliaries take the same path without a tree. Records live in one
// run-wide store that owns their arrays, so the two lists are only views of it. The objective is
// handled apart: its variables are marked first, then its coefficients are summed with the sign of
// the sense.
lin_con* ori_lin_con_first = nullptr;
lin_con* add_lin_con_first = nullptr;
int linindex = 0;
double* coeff = nullptr;
int* objvar = nullptr;
int nobjvar = 0;
exprnode* obj_tree = nullptr;
int linearobj = 0;
int printheader = 1;

namespace {

constexpr double kEqualSides = 1e-6;
constexpr double kConstantRowTol = 1e-6;

// Position of each column in the record being built: stamped per record, so that merging
// costs one step per term.
std::vector<int> g_slot;
// A slot counts only while its column's stamp equals g_record, so raising that number voids all
// slots without clearing them.
std::vector<int> g_stamp;
int g_record = 0;

// Every linear record of the run; each owns its coefficient and column arrays (its term list
// belongs to the term elements of the run).
zanrecordlist g_lincons;

void free_arrays(void* record) {
  auto* r = static_cast<lin_con*>(record);
  std::free(r->coefs);
  std::free(r->cols);
}

// The row's definition becomes tree; a definition it had before is no longer used.
void define(zanrow* row, exprnode* tree) {
  // The comparison keeps a tree that is stored again from being freed while the row still points
  // at it.
  if (row->definition != tree) zantreefree(static_cast<exprnode*>(row->definition));
  row->definition = tree;
}

void ensure_scratch() {
  std::size_t n = static_cast<std::size_t>(colindex) + 1;
  if (g_slot.size() < n) {
    // Doubling spares a resize for each new auxiliary. New stamps are 0, which no record uses
    // because g_record is raised before its first use.
    g_slot.resize(2 * n);
    g_stamp.resize(2 * n, 0);
  }
}

int list_length(const term* list) {
  int n = 0;
  for (const term* t = list; t != nullptr; t = t->next) ++n;
  return n;
}

// Merges repeated columns and sums the constants: 2x + 3 + 4x gives one entry with coefficient 6
// and constant 3. Powers other than 0 and 1 are passed over, so callers replace a power term by
// its auxiliary first. The arrays hold one place per term, which is enough for the distinct
// columns.
void fill_columns(lin_con* r) {
  ensure_scratch();
  ++g_record;
  for (const term* t = r->terms; t != nullptr; t = t->next) {
    if (t->expo == 0.0) r->constant += t->coef;
    if (t->expo != 1.0) continue;
    auto c = static_cast<std::size_t>(t->col);
    if (g_stamp[c] == g_record) {
      r->coefs[g_slot[c]] += t->coef;
      continue;
    }
    g_stamp[c] = g_record;
    g_slot[c] = r->count;
    r->coefs[r->count] = t->coef;
    r->cols[r->count] = t->col;
    ++r->count;
  }
}

// A linear equality row enters the linear-form registry.
void register_equation(const lin_con* r) {
  for (const term* t = r->terms; t != nullptr; t = t->next) {
    if (t->expo != 1.0) continue;
    int column = t->col;
    // The form is handed over term by term and closed by zanlid_ below. The column goes in as a
    // copy, since a negative value coming back reports failure.
    zanlidcoeff_(t->coef, column);
    if (column < 0) parserexitroutine(1, 1, "Out of Memory", 0);
  }
  // The constant moves to the right side: x + 2 = 5 is registered with right side 3.
  double rhs = r->lo - r->constant;
  double factor = 0.0;
  int result = 0;
  int mode = -1;
  int noriginal = colindex - new_var;
  zanlid_(rhs, mode, factor, result, colindex, noriginal);
  if (result < 0) parserexitroutine(1, 1, "Out of Memory", 0);
}

void link_record(lin_con* r, lin_con*& first) {
  r->next = first;
  first = r;
}

// A row whose expression is the constant v: checked against its sides here. A satisfied
// row is dropped; a violated one is kept as a row without variables, which no point can
// satisfy, so the model is infeasible.
void store_constant_row(zanrow* row, term* list, exprnode* tree, double lower, double upper) {
  double v = list->coef;
  bool satisfied = v >= lower - kConstantRowTol && v <= upper + kConstantRowTol;
  if (satisfied) {
    zanio::cprintf(zanio::kStderr,
                   "warning: row %s is the constant %g within its sides;\n\t it is dropped\n",
                   row->name, v);
    free_list(list);
    zantreefree(tree);
    return;
  }
  zanio::cprintf(zanio::kStderr,
                 "warning: row %s is the constant %g outside its sides;\n\t the model is "
                 "infeasible\n",
                 row->name, v);
  row->lower = lower;
  row->upper = upper;
  define(row, tree);
  row->lin_class = 1;
  lin_con* r = add_linear_constr(list, row->kind, lower, upper);
  row->linear = r;
  link_record(r, ori_lin_con_first);
}

// Only leaves that name an original column count; auxiliaries have numbers above noriginal.
void mark_tree_variables(exprnode* root, std::vector<char>& mark, int noriginal) {
  zantreepostorder(root, [&mark, noriginal](exprnode* n) {
    if (n->arity == 0 && n->kind == 1 && n->payload.column <= noriginal) {
      mark[static_cast<std::size_t>(n->payload.column)] = 1;
    }
  });
}

}  // namespace

lin_con* add_linear_constr(term* list, int kind, double lower, double upper) {
  auto* r = new (g_lincons.take(sizeof(lin_con))) lin_con{};
  r->terms = list;
  r->lo = lower;
  r->hi = upper;
  r->kind = kind;
  ++linindex;
  auto n = static_cast<std::size_t>(list_length(list));
  r->coefs = static_cast<double*>(allocate(n * sizeof(double)));
  r->cols = static_cast<std::int64_t*>(allocate(n * sizeof(std::int64_t)));
  fill_columns(r);
  // Definitions stay out of the registry here, and so do rows whose sides differ by 1e-6 or more.
  if (kind != 4 && dolid > 1 && std::fabs(lower - upper) < kEqualSides) register_equation(r);
  return r;
}

void zanlinconsfree() {
  g_lincons.sweep(free_arrays);
  // Both heads point into the swept records, so they must be emptied with them.
  ori_lin_con_first = add_lin_con_first = nullptr;
  linindex = 0;
}

void store_eqn_nlp(term* list, int defvar, int kind, double lower, double upper) {
  list = make_plain(list);   // a single power term: its monomial auxiliary
  lin_con* r = add_linear_constr(list, kind, lower, upper);
  r->defvar = defvar;
  link_record(r, add_lin_con_first);
}

void decipher_nlp_row(const char* name, term* list, double lower, double upper) {
  zanparsetimecheck();
  exprnode* tree = list->tree;
  list->tree = nullptr;
  zanrow* row = get_row(name);
  if (row->definition != nullptr) {
    zanio::cprintf(zanio::kStderr,
                   "warning: row %s is multiply defined;\n\t last definition will be used for "
                   "feasibility\n\t but all definitions used in constructing relaxation\n",
                   name);
  }
  // A constant row has no column to define or relax, so it leaves before the row's sides and class
  // are touched.
  if (is_constant(list)) {
    store_constant_row(row, list, tree, lower, upper);
    return;
  }
  row->lower = lower;
  row->upper = upper;
  define(row, tree);
  // The class is taken before make_plain, so a row such as x^2 <= 4 is filed by the class of its
  // own expression, although its record holds just the auxiliary.
  row->lin_class = list->lin_class;
  int defvar = 0;
  if (list->expo != 1.0) {
    list = make_plain(list);
    // Read after make_plain, when the term's column is the auxiliary and no longer the base of the
    // power.
    defvar = list->col;
  }
  unsigned char lin_class = row->lin_class;
  lin_con* r = add_linear_constr(list, row->kind, lower, upper);
  r->defvar = defvar;
  row->linear = r;
  link_record(r, lin_class == 1 ? ori_lin_con_first : add_lin_con_first);
}

void set_obj_nlp(term* list, int sense) {
  // Must precede set_obj, which chooses by this flag where it looks for the variables.
  if (list->lin_class == 1) linearobj = 1;
  exprnode* tree = list->tree;
  list->tree = nullptr;
  if (sense == -1) {
    char option[] = "maximize";
    opt_main = link_opt(opt_main, make_i_opt(option, 1));
    tree = make_unary_node("-", tree);
  }
  obj_tree = tree;
  algo = 100;
  // Runs before set_obj because it can add an auxiliary, and coeff is sized by colindex there. A
  // constant keeps exponent 0 and ends up in coeff[0].
  if (list->expo != 1.0 && !is_constant(list)) list = make_plain(list);
  set_obj(list, sense);
}

void store_obj_nlp(term* list, int sense) {
  list->tree = nullptr;
  if (list->expo != 1.0 && !is_constant(list)) list = make_plain(list);
  set_obj(list, sense);
}

void set_obj(term* list, int sense) {
  int noriginal = colindex - new_var;
  std::vector<char> mark(static_cast<std::size_t>(noriginal) + 1, 0);
  if (linearobj == 1) {
    for (const term* t = list; t != nullptr; t = t->next) {
      if (t->expo == 1.0 && t->col <= noriginal) mark[static_cast<std::size_t>(t->col)] = 1;
    }
  } else if (obj_tree != nullptr) {
    // A nonlinear list may name only auxiliaries, so the original variables come from the tree: a
    // product of columns 3 and 1 gives objvar 1, 3.
    mark_tree_variables(obj_tree, mark, noriginal);
  }
  std::free(objvar);
  objvar = static_cast<int*>(allocate(static_cast<std::size_t>(noriginal + 1) * sizeof(int)));
  nobjvar = 0;
  for (int j = 1; j <= noriginal; ++j) {
    if (mark[static_cast<std::size_t>(j)] != 0) objvar[nobjvar++] = j;
  }
  std::free(coeff);
  // Zeroed memory is needed, as repeated columns are added up and absent ones must read 0. With
  // sense -1, 3x + 2 is stored as -3 for x and -2 in coeff[0].
  coeff = static_cast<double*>(std::calloc(static_cast<std::size_t>(colindex) + 1, sizeof(double)));
  if (coeff == nullptr) parserexitroutine(1, 1, "Out of memory", 0);
  double constant = 0.0;
  for (const term* t = list; t != nullptr; t = t->next) {
    if (t->expo == 1.0) coeff[t->col] += sense * t->coef;
    if (t->expo == 0.0) constant += sense * t->coef;
  }
  coeff[0] = constant;
  free_list(list);
}
