// Auxiliary variables and the term relations that define them: products, ratios (as
// products), powers with a constant base, monomials with a constant exponent, logarithms;
// linear auxiliaries are defined by rows of kind 4 (zanrows.h).
#pragma once

#include <cstdint>

struct term;
struct zancolumn;

struct bil_con {              ///< x * y = w
  int x = 0, y = 0, w = 0;    ///< 1-based columns
  std::int64_t key[2] = {};   ///< (smaller factor, larger factor), in bilt
  std::int64_t wkey1[2] = {}; ///< (w, smaller factor), in cbilt
  std::int64_t wkey2[2] = {}; ///< (w, larger factor), in cbilt
  bil_con* next = nullptr;
};
struct poly_con {             ///< y = x ^ p
  int x = 0, y = 0;
  double p = 0.0;
  poly_con* next = nullptr;
};
struct pow_con {              ///< y = p ^ x
  double p = 0.0;
  int x = 0, y = 0;
  pow_con* next = nullptr;
};
struct log_con {              ///< y = log(x)
  int x = 0, y = 0;
  log_con* next = nullptr;
};

// Relation lists (newest first) and their counts; new_var counts the auxiliaries.
extern bil_con* bil_con_first;
extern poly_con* poly_con_first;
extern pow_con* pow_con_first;
extern log_con* log_con_first;
extern int bilindex;
extern int polyindex;
extern int powindex;
extern int logindex;
extern int new_var;

/// A new auxiliary column "zan_var<n>" with the column defaults.
zancolumn* new_auxiliary();

// Creators: each consumes its terms and returns a one-term list on the auxiliary.
term* create_poly_constraint(term* t);
term* create_pow_constraint(term* exponent, double base);
term* create_log_constraint(term* t);
term* create_bilinear_constraint(term* a, term* b);
term* create_cross_bilinear_constraint(term* numerator, term* denominator);
/// Linear auxiliary of the list; flag 0 reuses an existing one with any factor, 1 only with a
/// positive factor, -1 always makes a new one.
term* create_linear_constraint(term* list, int flag);
/// Registry look-up (and registration) of the list's linear form: the column found, with
/// the factor, or 0.
int zanidentifylinear(const term* list, int flag, double& factor);

/// Records x * y = w with its keys.
void add_bilinear_constraint(int x, int y, int w);
/// Records y = x ^ p.
void add_poly_constraint(int x, int y, double p);

// Lookups: the auxiliary's column, or 0 when there is none.
int check_poly(int x, double p);
int check_pow(int x, double p);
int check_log(int x);
int check_bilinear(int x, int y);
/// The ratio r with r * denominator = numerator, or 0.
int check_cross_bilinear(int denominator, int numerator);
/// Product column of the two factors, or -1.
int zanfindbilinearterm_(const int& x, const int& y);
/// Ratio column of numerator / denominator, or -1.
int zanfindratioterm_(const int& numerator, const int& denominator);
/// 1 when v lies within 1e-10 of floor(v + 0.5).
int isint(double v);

/// Frees the relation records and zeroes the counts (for a new run).
void zanrelationsreset();
