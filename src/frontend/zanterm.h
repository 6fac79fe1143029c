// Term lists: every expression as a sum of coefficient times variable^exponent terms and
// constants, rewritten while it is built so that a finished list is linear in original and
// auxiliary variables.
#pragma once

#include <cstddef>

struct exprnode;
struct zancolumn;

struct term {
  char* name = nullptr;          ///< the variable's name (own copy), or cstr for a constant
  double expo = 1.0;             ///< exponent; 1 plain variable, 0 constant
  int kind = 1;                  ///< head: 0 one constant, 1 one variable term, 2 a sum
  unsigned char lin_class = 1;   ///< head: 1 linear, 2 bilinear, 3 nonlinear
  double coef = 1.0;             ///< coefficient; a constant's value
  term* next = nullptr;
  term* tail = nullptr;          ///< head: the last element
  exprnode* tree = nullptr;      ///< head: the expression node of the whole expression
  int col = 0;                   ///< 1-based column of the variable, 0 for a constant
};

/// The shared name of constant terms; never freed.
extern char cstr[];

/// malloc and realloc that print "out of memory" and end the run when memory runs out.
void* allocate(std::size_t size);
void* reallocate(void* block, std::size_t size);

/// One variable term (coefficient 1, exponent 1) on the column.
term* add_var(const zancolumn* column);
/// One constant.
term* add_const(double value);
/// Flips the sign of every coefficient; returns the list.
term* negate_list(term* a);
/// Frees every element and the names of the variable elements (the head's tree stays).
void free_list(term* a);
/// Frees every term element of the run that is still allocated, wherever it is held.
void zantermsfree();
/// Number of term elements allocated and not yet freed.
std::size_t zantermcount();
/// 1 when the head is a constant list.
inline bool is_constant(const term* t) { return t->kind == 0; }

// The operations consume their operands and return the result list.
term* op_plus(term* a, term* b);
term* op_minus(term* a, term* b);
term* op_mult(term* a, term* b);
term* op_div(term* a, term* b);
term* op_pow(term* a, term* b);
term* op_log(term* a);

/// A single term with an exponent other than 1 replaced by its monomial auxiliary.
term* make_plain(term* t);
/// The list replaced by one term on its linear auxiliary (reuse with any factor).
term* linearise(term* list);

/// Sets the lower side (which 1), the upper side (-1) or both (0) of a row.
void set_row_bnd(const char* name, int which, double value);
