// Auxiliary variables and their defining relations, with the reuse of an auxiliary that
// already stands for the same relation.
#include "frontend/zanrelations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "frontend/zanoptions.h"
#include "frontend/zanregistry.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "frontend/zanterm.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

bil_con* bil_con_first = nullptr;
poly_con* poly_con_first = nullptr;
pow_con* pow_con_first = nullptr;
log_con* log_con_first = nullptr;
int bilindex = 0;
int polyindex = 0;
int powindex = 0;
int logindex = 0;
int new_var = 0;

namespace {

constexpr std::size_t kKeyBytes = 2 * sizeof(std::int64_t);

template <class T>
T* new_record() {
  return new (allocate(sizeof(T))) T{};
}

template <class T>
void free_records(T*& first) {
  while (first != nullptr) {
    T* next = first->next;
    std::free(first);
    first = next;
  }
}

const char* key_text(const std::int64_t* key) { return reinterpret_cast<const char*>(key); }

bil_con* find_key(htab* table, std::int64_t a, std::int64_t b) {
  std::int64_t key[2] = {a, b};
  if (table == nullptr || hfind(table, key_text(key), kKeyBytes) == 0) return nullptr;
  return static_cast<bil_con*>(hstuff(table));
}

// A registry or list hit counts only when its column exists.
int existing(int column) { return column > 0 && column <= colindex ? column : 0; }

// The term t becomes the single term coefficient * auxiliary.
term* on_auxiliary(term* t, int column, unsigned char lin_class) {
  const zancolumn* c = get_ind_col(column);
  term* r = add_var(c);
  r->coef = t->coef;
  r->lin_class = lin_class;
  free_list(t);
  return r;
}

int find_poly(int x, double p) {
  if (domid != 0) {
    int r = 0;
    zanmid_(x, p, colindex, r);
    return existing(r);
  }
  return check_poly(x, p);
}

int find_pow(int x, double p) {
  if (dopid != 0) {
    int r = 0;
    zanpid_(x, p, colindex, r);
    return existing(r);
  }
  return check_pow(x, p);
}

int find_log(int x) {
  if (dologid != 0) {
    int r = 0;
    zanlogid_(x, colindex, r);
    return existing(r);
  }
  return check_log(x);
}

int find_product(int x, int y) {
  if (dobid != 0) {
    bil_con* b = find_key(bilt, std::min(x, y), std::max(x, y));
    return b != nullptr ? existing(b->w) : 0;
  }
  return check_bilinear(x, y);
}

int find_ratio(int numerator, int denominator) {
  if (dobid == 0) return check_cross_bilinear(denominator, numerator);
  bil_con* b = find_key(cbilt, numerator, denominator);
  if (b == nullptr) return 0;
  if (b->x != denominator && b->y != denominator) {
    zanio::cprintf(zanio::kScreen, "Problem in cross bilinear hfind");
    return 0;
  }
  return existing(b->x == denominator ? b->y : b->x);
}

// Exponent term a*x of p^(a*x): folds a into the base when that stays representable, else
// replaces a*x by a linear auxiliary whose factor is 1.
term* fold_exponent(term* e, double& base) {
  if (e->coef == 1.0) return e;
  double t = e->coef * std::log(base);
  double folded = !(t > -50.0) ? 0.0 : std::pow(base, e->coef);   // also base < 0: t is NaN
  bool underflow = std::fabs(folded) <= 1e-10 && std::fabs(base) >= 1e-10;
  if (t > 50.0 || underflow) {
    term* z = create_linear_constraint(e, 0);
    if (z->coef != 1.0) z = create_linear_constraint(z, -1);   // a fresh z' = k*z
    return z;
  }
  base = folded;
  e->coef = 1.0;
  return e;
}

void enter_keys(bil_con* b) {
  hadd(bilt, key_text(b->key), kKeyBytes, b);
  hadd(cbilt, key_text(b->wkey1), kKeyBytes, b);
  hadd(cbilt, key_text(b->wkey2), kKeyBytes, b);
}

}  // namespace

zancolumn* new_auxiliary() {
  ++new_var;
  char* name = name_file("zan_var", new_var);
  zancolumn* c = add_col(name);
  std::free(name);
  return c;
}

void add_bilinear_constraint(int x, int y, int w) {
  auto* b = new_record<bil_con>();
  b->x = x;
  b->y = y;
  b->w = w;
  b->key[0] = std::min(x, y);
  b->key[1] = std::max(x, y);
  b->wkey1[0] = b->wkey2[0] = w;
  b->wkey1[1] = b->key[0];
  b->wkey2[1] = b->key[1];
  ++bilindex;
  b->next = bil_con_first;
  bil_con_first = b;
  enter_keys(b);
}

void add_poly_constraint(int x, int y, double p) {
  auto* r = new_record<poly_con>();
  *r = poly_con{x, y, p, poly_con_first};
  poly_con_first = r;
  ++polyindex;
}

term* create_poly_constraint(term* t) {
  int found = find_poly(t->col, t->expo);
  if (found != 0) return on_auxiliary(t, found, 3);
  int x = t->col;
  double p = t->expo;
  zancolumn* y = new_auxiliary();
  add_poly_constraint(x, y->index, p);
  return on_auxiliary(t, y->index, 3);
}

term* create_pow_constraint(term* exponent, double base) {
  exponent = fold_exponent(exponent, base);
  int x = exponent->col;
  int found = find_pow(x, base);
  if (found == 0) {
    zancolumn* y = new_auxiliary();
    auto* r = new_record<pow_con>();
    *r = pow_con{base, x, y->index, pow_con_first};
    pow_con_first = r;
    ++powindex;
    found = y->index;
  }
  exponent->coef = 1.0;
  return on_auxiliary(exponent, found, 3);
}

term* create_log_constraint(term* t) {
  int x = t->col;
  int found = find_log(x);
  if (found == 0) {
    zancolumn* arg = get_ind_col(x);
    if (arg != nullptr) makepos(arg);
    zancolumn* y = new_auxiliary();
    auto* r = new_record<log_con>();
    *r = log_con{x, y->index, log_con_first};
    log_con_first = r;
    ++logindex;
    found = y->index;
  }
  t->coef = 1.0;
  return on_auxiliary(t, found, 3);
}

term* create_bilinear_constraint(term* a, term* b) {
  a = make_plain(a);
  b = make_plain(b);
  int lin_class = std::min(a->lin_class + b->lin_class, 3);
  int i = a->col;
  int j = b->col;
  double c = a->coef * b->coef;
  free_list(b);
  int found = find_product(i, j);
  if (found == 0) {
    found = new_auxiliary()->index;
    add_bilinear_constraint(i, j, found);
  }
  a->coef = c;
  return on_auxiliary(a, found, static_cast<unsigned char>(lin_class));
}

term* create_cross_bilinear_constraint(term* numerator, term* denominator) {
  numerator = make_plain(numerator);
  denominator = make_plain(denominator);
  double a = numerator->coef;
  double b = denominator->coef;
  double c = b != 0.0 ? a / b : (a >= 0.0 ? 1e51 : -1e51);
  int x = numerator->col;
  int y = denominator->col;
  free_list(denominator);
  int found = find_ratio(x, y);
  if (found == 0) {
    found = new_auxiliary()->index;
    add_bilinear_constraint(found, y, x);
  }
  numerator->coef = c;
  return on_auxiliary(numerator, found, 3);
}

// Registry look-up of the linear form of the list; the column found (with its factor) or 0.
int zanidentifylinear(const term* list, int flag, double& factor) {
  double constant = 0.0;
  for (const term* t = list; t != nullptr; t = t->next) {
    if (t->expo == 0.0) constant += t->coef;
    if (t->expo != 1.0) continue;
    int column = t->col;
    zanlidcoeff_(t->coef, column);
    if (column == -1) {   // an incomplete form must not be looked up or registered
      zanspace.klid = 0;
      return 0;
    }
  }
  int result = 0;
  int noriginal = colindex - new_var;
  zanlid_(constant, flag, factor, result, colindex, noriginal);
  return existing(result);
}

namespace {

// The power of two by which a sum is divided before it gets its auxiliary: the one nearest
// the largest coefficient of its variables when that exceeds 1e2, or nearest the largest of
// those coefficients and the constant when that is below 1e-2; else 1. A sum such as
// 1440*x - 288000 inside a quotient, power, product or logarithm then gets an auxiliary of
// the variables' own size (1.40625*x - 281.25, times 1024) instead of one of size 1e6,
// whose reciprocal (1e-6) no relaxation row or bound change can follow: its tangents'
// slopes fall below the rows' coefficient threshold and its range below the reductions'
// thresholds. A form of small coefficients is scaled up only when its constant is small as
// well (1e-6*x + 1 stays). A power of two scales every coefficient exactly.
double unit_scale(const term* list) {
  if (list->kind != 2) return 1.0;
  double variables = 0.0, constant = 0.0;
  for (const term* t = list; t != nullptr; t = t->next) {
    if (t->col != 0) variables = std::max(variables, std::fabs(t->coef));
    else constant += t->coef;
  }
  const double all = std::max(variables, std::fabs(constant));
  if (!std::isfinite(all)) return 1.0;
  if (variables > 1e2) return std::exp2(std::round(std::log2(variables)));
  if (all > 0.0 && all < 1e-2) return std::exp2(std::round(std::log2(all)));
  return 1.0;
}

}  // namespace

term* create_linear_constraint(term* list, int flag) {
  list = make_plain(list);
  // The auxiliary stands for list / factor; the caller gets factor * auxiliary.
  const double factor = flag >= 0 ? unit_scale(list) : 1.0;
  if (factor != 1.0)
    for (term* t = list; t != nullptr; t = t->next) t->coef /= factor;
  if (dolid != 0 && flag >= 0) {
    double k = 1.0;
    int z = zanidentifylinear(list, flag, k);
    if (z != 0 && (flag == 0 || k > 0.0)) {
      free_list(list);
      term* r = add_var(get_ind_col(z));
      r->coef = k * factor;
      return r;
    }
  }
  zancolumn* z = new_auxiliary();
  term* minus_z = add_var(z);
  minus_z->coef = -1.0;
  store_eqn_nlp(op_plus(list, minus_z), z->index, 4, 0.0, 0.0);
  term* r = add_var(z);
  r->coef = factor;
  return r;
}

int check_poly(int x, double p) {
  for (poly_con* r = poly_con_first; r != nullptr; r = r->next) {
    if (r->x == x && r->p == p) return existing(r->y);
  }
  return 0;
}

int check_pow(int x, double p) {
  for (pow_con* r = pow_con_first; r != nullptr; r = r->next) {
    if (r->x == x && r->p == p) return existing(r->y);
  }
  return 0;
}

int check_log(int x) {
  for (log_con* r = log_con_first; r != nullptr; r = r->next) {
    if (r->x == x) return existing(r->y);
  }
  return 0;
}

int check_bilinear(int x, int y) {
  for (bil_con* r = bil_con_first; r != nullptr; r = r->next) {
    if ((r->x == x && r->y == y) || (r->x == y && r->y == x)) return existing(r->w);
  }
  return 0;
}

int check_cross_bilinear(int denominator, int numerator) {
  for (bil_con* r = bil_con_first; r != nullptr; r = r->next) {
    if (r->w != numerator) continue;
    if (r->x == denominator) return existing(r->y);
    if (r->y == denominator) return existing(r->x);
  }
  return 0;
}

int zanfindbilinearterm_(const int& x, const int& y) {
  bil_con* b = find_key(bilt, std::min(x, y), std::max(x, y));
  return b != nullptr ? b->w : -1;
}

int zanfindratioterm_(const int& numerator, const int& denominator) {
  bil_con* b = find_key(cbilt, numerator, denominator);
  if (b == nullptr) return -1;
  if (b->x == denominator) return b->y;
  if (b->y == denominator) return b->x;
  zanio::cprintf(zanio::kScreen, "Problem in finding ratio term in hfind");
  return -1;
}

int isint(double v) { return std::fabs(v - std::floor(v + 0.5)) <= 1e-10 ? 1 : 0; }

void zanrelationsreset() {
  free_records(bil_con_first);
  free_records(poly_con_first);
  free_records(pow_con_first);
  free_records(log_con_first);
  bilindex = polyindex = powindex = logindex = new_var = 0;
}
