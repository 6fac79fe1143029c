// Parse-level presolve: single-variable rows become bounds (an equality fixes its variable),
// two-variable equalities express one variable through the other. The substitutions replace
// the variables' leaves in the objective tree and in the trees of the nonlinear rows; used-up
// rows are marked in their linear record (elim 2 removed, 1 kept after serving a substitution).
#pragma once

#include <vector>

struct exprnode;
struct zancolumn;

/// A substitution: constant + sum of coefs[k] times column cols[k]; count 0 fixes the
/// variable to the constant.
struct lterm {
  int count = 0;
  std::vector<int> cols;        ///< 1-based columns
  std::vector<double> coefs;
  double constant = 0.0;
};

/// Runs the passes when presolvedo is not 0, prints the counts and applies the substitutions
/// to the trees; reduces linindex by the rows it removed.
void zanpresolve();
/// Pass 1, over the single-variable rows: variables fixed and rows used up.
void zanprecheckforfixedvars(int& vars, int& rows);
/// Passes 2 (pass 0) and 3 (pass 1), over the two-variable equalities: variables eliminated
/// and rows removed (their substitution was a constant).
void zanprecheckfor2terms(int pass, int& vars, int& rows);
/// The substitution b + c * column, or b + c * L when L is the column's substitution.
lterm* lterm_distribute(int column, const lterm* substitution, double b, double c);
/// Bounds along the substitution d + c*v of the eliminated variable (one term), taken from
/// the row a*eliminated + b*other = rhs: the eliminated variable, v, then the other variable
/// of the row when it is not v. A missing bound (beyond 1e51) tightens nothing.
void zanltermupdatebounds(zancolumn* eliminated, zancolumn* other, double a, double b,
                          double rhs);
/// Expression tree of a substitution (a constant leaf when it has no term).
exprnode* zantermtobintree(const lterm* substitution);
/// Replaces every variable leaf below the node whose column has a substitution by the tree of
/// that substitution (constant-valued subtrees are skipped; inserted trees are not walked).
void zanapplyfixingtreevar(exprnode* node);
/// Applies the substitutions to the objective tree and to the tree of every nonlinear row;
/// the objective's variable list takes the variables the substitutions bring in.
void zanapplyfixing();
/// Prints the column's substitution on the screen: "name = constant + coef*name ...".
void zanpreltermprint(int column);
/// The column's substitution, or none.
const lterm* zanpresubstitution(int column);
/// Frees every substitution made so far (for a new run; the columns are freed separately).
void zanpresolvereset();
