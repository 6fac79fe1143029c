// Linear records of rows and auxiliary definitions, and the objective, as the problem build
// reads them after the parse.
#pragma once

#include <cstdint>

struct term;
struct exprnode;

struct lin_con {
  term* terms = nullptr;        ///< the row's term list as built
  double lo = 0.0;              ///< sides; -1e51 and 1e51: none
  double hi = 0.0;
  int defvar = 0;               ///< column of the auxiliary this row defines, 0 none
  int kind = 0;                 ///< 0 equation, 1 relaxation-only, 2 convex, 3 both, 4 definition
  double constant = 0.0;        ///< sum of the constant terms of the left side
  double* coefs = nullptr;      ///< one entry per distinct column, order of first appearance
  std::int64_t* cols = nullptr;
  int count = 0;
  unsigned char elim = 0;       ///< set by the presolve to mark a row it has used up
  lin_con* next = nullptr;
};

extern lin_con* ori_lin_con_first;   ///< user rows of class 1, newest first
extern lin_con* add_lin_con_first;   ///< other user rows and auxiliary definitions
extern int linindex;                 ///< all linear records

// The objective in minimisation form.
extern double* coeff;        ///< colindex + 1 entries: [0] the constant, [j] column j
extern int* objvar;          ///< increasing 1-based original variables of the objective
extern int nobjvar;
extern exprnode* obj_tree;
extern int linearobj;        ///< 1 when the objective is linear

/// New linear record of the list (not linked into a list).
lin_con* add_linear_constr(term* list, int kind, double lower, double upper);
/// Frees every linear record of the run (with its arrays; the term lists stay for
/// zantermsfree) and empties the two record lists.
void zanlinconsfree();
/// Stores the definition row of an auxiliary (kind 4, sides 0 and 0).
void store_eqn_nlp(term* list, int defvar, int kind, double lower, double upper);
/// As set_obj_nlp without tree, linearobj and maximisation handling.
void store_obj_nlp(term* list, int sense);
/// Fills coeff, objvar and nobjvar from the list and frees it.
void set_obj(term* list, int sense);
