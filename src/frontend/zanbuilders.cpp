// The builders the grammar calls: every leaf and operator builds the expression tree and the
// term list of an expression together.
#include "frontend/zanbuild.h"

#include <cstdlib>

#include "frontend/zanoptions.h"
#include "frontend/zanpipeline.h"
#include "frontend/zanregistry.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "frontend/zanterm.h"
#include "frontend/zantree.h"
#include "newsolver/core/zancore.h"

namespace {

// Builds two forms of an expression side by side: a term list, and an expression tree that hangs
// on the list's tree field. The leaf builders create both; the operators detach the operand trees,
// combine the lists and hang a new node on the result. zanbuildreset releases what a run has built
// and puts the globals back to their starting values, so that the next parse begins without an
// objective.
constexpr double kE = 2.718281828459045;

exprnode* take_tree(term* list) {
  exprnode* n = list->tree;
  list->tree = nullptr;
  return n;
}

term* with_tree(term* list, exprnode* node) {
  list->tree = node;
  return list;
}

using BinaryOp = term* (*)(term*, term*);

term* binary(const char* op, BinaryOp f, term* a, term* b) {
  // Both trees come off before f runs because f consumes the lists; the new node takes the trees
  // over and goes on whatever list f returns.
  exprnode* l = take_tree(a);
  exprnode* r = take_tree(b);
  exprnode* node = make_binary_node(op, l, r);
  return with_tree(f(a, b), node);
}

}  // namespace

term* add_var_nlp(const char* name) {
  if (printheader == 1) {
    printheader = 0;
    zanwriteheader1parser_(prtimefreq, prlevel);
  }
  zanparsetimecheck();
  zancolumn* c = get_col(name);
  return with_tree(add_var(c), make_var_node(c->index));
}

term* add_const_nlp(double value) { return with_tree(add_const(value), make_const_node(value)); }

term* op_plus_nlp(term* a, term* b) { return binary("+", op_plus, a, b); }
term* op_minus_nlp(term* a, term* b) { return binary("-", op_minus, a, b); }
term* op_mult_nlp(term* a, term* b) { return binary("*", op_mult, a, b); }
term* op_div_nlp(term* a, term* b) { return binary("/", op_div, a, b); }
term* op_pow_nlp(term* a, term* b) { return binary("^", op_pow, a, b); }

term* negate_list_nlp(term* a) {
  exprnode* node = make_unary_node("-", take_tree(a));
  return with_tree(negate_list(a), node);
}

term* op_exp_nlp(term* a) {
  exprnode* node = make_unary_node("exp", take_tree(a));
  // The two forms differ here: the list becomes the power e ^ a, while the tree keeps an exp node,
  // which the row compiler turns into kExp.
  return with_tree(op_pow(add_const(kE), a), node);
}

term* op_log_nlp(term* a) {
  exprnode* node = make_unary_node("log", take_tree(a));
  return with_tree(op_log(a), node);
}

int zanobjectivestored() { return obj_tree != nullptr || coeff != nullptr ? 1 : 0; }

int zanlinconelim(const lin_con* record) { return record != nullptr ? record->elim : 0; }

void zanbuildreset() {
  zanrelationsreset();
  zanregistryreset();
  zantreefreeadjoints();
  // Everything the parse built, also what a stopped parse left on the parser's stack.
  zanlinconsfree();
  zantermsfree();
  zantreesfree();
  zanpipelinereset();
  std::free(coeff);
  coeff = nullptr;
  std::free(objvar);
  objvar = nullptr;
  nobjvar = 0;
  // The tree nodes are gone after zantreesfree, so the pointer must be cleared too; with coeff
  // null as well, zanobjectivestored returns 0 again.
  obj_tree = nullptr;
  linearobj = 0;
  printheader = 1;
}
