// Term-list constructors and the sum, difference, product and quotient of two lists.
#include "frontend/zanterm.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "frontend/zanfrontend.h"
#include "frontend/zanrecords.h"
#include "frontend/zanrelations.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanunits.h"

// Constants are recognised for freeing by this address, not by the text, so a constant's name must
// point here and never to a copy.
char cstr[] = "const";

namespace {

constexpr int kDivisionByZero = 13;

// Every term element of the run, also those a stopped parse leaves on the parser's stack.
zanrecordlist g_terms;

term* new_term() {
  // The storage comes from g_terms, so an element must go back through free_term and not through
  // delete.
  auto* t = new (g_terms.take(sizeof(term))) term{};
  // A lone element is its own last element, which lets append work on it without a special case.
  t->tail = t;
  return t;
}

char* copy_text(const char* s) {
  std::size_t n = std::strlen(s);
  auto* c = static_cast<char*>(allocate(n + 1));
  std::memcpy(c, s, n + 1);
  return c;
}

void free_name(term* t) {
  if (t->name != cstr) std::free(t->name);
}

void free_term(term* t) {
  free_name(t);
  g_terms.give(t);
}

// Puts b's elements after a's; the former head of b becomes an inner element.
term* append(term* a, term* b) {
  // Only a head may have kind 2, so a sum's head drops back to 1 as it moves inside the list.
  b->kind = is_constant(b) ? 0 : 1;
  // Linking through the tails avoids walking either list; from here on only a's tail is kept
  // current.
  term* last = b->tail;
  a->tail->next = b;
  a->tail = last;
  a->kind = 2;
  return a;
}

term* scale(term* list, double factor) {
  for (term* t = list; t != nullptr; t = t->next) t->coef *= factor;
  return list;
}

bool same_variable(const term* a, const term* b) { return a->col == b->col; }

unsigned char max_class(const term* a, const term* b) {
  return a->lin_class > b->lin_class ? a->lin_class : b->lin_class;
}

term* single_times_single(term* a, term* b) {
  if (!same_variable(a, b)) return create_bilinear_constraint(a, b);
  // Exponents add and coefficients multiply: 3x^2 times 2x gives 6x^3.
  a->expo += b->expo;
  a->coef *= b->coef;
  a->lin_class = 3;
  free_list(b);
  return a;
}

term* divide_by_constant(term* a, term* b) {
  // Read before free_list releases the element that holds it.
  double v = b->coef;
  free_list(b);
  if (v == 0.0) exec_error(1, kDivisionByZero);
  return scale(a, 1.0 / v);
}

// Both operands are a constant or a single term; b is not a constant.
term* divide_singles(term* a, term* b) {
  if (b->coef == 0.0) exec_error(1, kDivisionByZero);   // the divisor is identically 0
  if (is_constant(a)) {
    // The divisor's element is reused for the result: 6 / (2x^3) becomes 3x^-3.
    b->coef = a->coef / b->coef;
    b->expo = -b->expo;
    b->lin_class = 3;
    free_list(a);
    return b;
  }
  if (!same_variable(a, b)) return create_cross_bilinear_constraint(a, b);
  // For one variable, 6x^3 / (2x) becomes 3x^2.
  a->coef /= b->coef;
  a->expo -= b->expo;
  // Any other power than the first of the variable (x/x, (x/x)/x) becomes a monomial
  // auxiliary when it is made plain: the expression is no longer linear.
  if (a->expo != 1.0) a->lin_class = 3;
  free_list(b);
  return a;
}

}  // namespace

void* allocate(std::size_t size) {
  // A request of 0 bytes asks for 1, so a null result can only mean that memory ran out.
  void* p = std::malloc(size > 0 ? size : 1);
  if (p == nullptr) {
    zanio::cprintf(zanio::kStderr, "out of memory");
    parserexitroutine(1, 1, "Out of Memory", 0);
  }
  return p;
}

void* reallocate(void* block, std::size_t size) {
  // A size of 0 is raised to 1 because realloc with 0 may free the block and return null.
  void* p = std::realloc(block, size > 0 ? size : 1);
  if (p == nullptr) {
    zanio::cprintf(zanio::kStderr, "out of memory");
    parserexitroutine(1, 1, "Out of Memory", 0);
  }
  return p;
}

term* add_var(const zancolumn* column) {
  term* t = new_term();
  t->name = copy_text(column->name);
  // The index is copied now; renumbering the column later does not reach this term.
  t->col = column->index;
  return t;
}

term* add_const(double value) {
  term* t = new_term();
  t->name = cstr;
  t->expo = 0.0;
  t->kind = 0;
  t->coef = value;
  return t;
}

term* negate_list(term* a) { return scale(a, -1.0); }

void free_list(term* a) {
  while (a != nullptr) {
    // The successor must be read before the element is given back. A null list is accepted.
    term* next = a->next;
    free_term(a);
    a = next;
  }
}

void zantermsfree() {
  // The callback releases just the name, since the element itself belongs to the store. Term
  // pointers held elsewhere are invalid afterwards.
  g_terms.sweep([](void* t) { free_name(static_cast<term*>(t)); });
}

std::size_t zantermcount() { return g_terms.count(); }

term* make_plain(term* t) {
  // Sums pass unchanged, as op_plus has already made their terms plain.
  if (t->kind == 1 && t->expo != 1.0) return create_poly_constraint(t);
  return t;
}

term* linearise(term* list) { return create_linear_constraint(list, 0); }

term* op_plus(term* a, term* b) {
  if (is_constant(a) && is_constant(b)) {
    a->coef += b->coef;
    free_list(b);
    return a;
  }
  // The constant goes last, so the head of a sum is a variable term and its linearity class
  // stands.
  if (is_constant(a)) return append(make_plain(b), a);
  if (is_constant(b)) return append(make_plain(a), b);
  a = make_plain(a);
  b = make_plain(b);
  // Taken after make_plain, which may replace a head together with its class.
  unsigned char c = max_class(a, b);
  append(a, b);
  a->lin_class = c;
  return a;
}

term* op_minus(term* a, term* b) { return op_plus(a, negate_list(b)); }

term* op_mult(term* a, term* b) {
  if (is_constant(a) && is_constant(b)) {
    a->coef *= b->coef;
    free_list(b);
    return a;
  }
  if (is_constant(a)) {
    // A factor 0 leaves the terms in place with coefficient 0, so 0*x is still a variable term and
    // not a constant.
    scale(b, a->coef);
    free_list(a);
    return b;
  }
  if (is_constant(b)) {
    scale(a, b->coef);
    free_list(b);
    return a;
  }
  // Each sum is first reduced to one term on an auxiliary variable, because the product routine
  // handles single terms only.
  if (a->kind == 2) a = linearise(a);
  if (b->kind == 2) b = linearise(b);
  return single_times_single(a, b);
}

term* op_div(term* a, term* b) {
  // Handled first, so a sum is divided term by term without an auxiliary: (4x + 2) / 2 gives 2x +
  // 1.
  if (is_constant(b)) return divide_by_constant(a, b);
  // Must be noted before linearise replaces the heads; a quotient involving a sum is then marked
  // nonlinear whatever class the single terms gave.
  bool sum = a->kind == 2 || b->kind == 2;
  if (a->kind == 2) a = linearise(a);
  if (b->kind == 2) b = linearise(b);
  term* r = divide_singles(a, b);
  if (sum) r->lin_class = 3;
  return r;
}

void set_row_bnd(const char* name, int which, double value) {
  // An unknown row name ends the run here, so r needs no check.
  zanrow* r = get_row(name);
  if (which == 0 || which == 1) r->lower = value;
  if (which == 0 || which == -1) r->upper = value;
  // Any other side changes neither bound and is reported as an error.
  if (which != 0 && which != 1 && which != -1) {
    parserexitroutine(1, 2, "Error in assigning row bound", 0);
  }
}
