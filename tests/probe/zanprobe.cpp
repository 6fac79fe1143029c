// Test-only probe: parses a model in-process and prints the records the rewriting built
// (auxiliaries, term relations, linear records, objective). Not installed.
#include <vector>

#include "frontend/zanfrontend.h"
#include "frontend/zanoptions.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanunits.h"

namespace {

struct Stopped {
  int status;
};

void stop(int status) { throw Stopped{status}; }
void no_sub_nlp() {}

const char* name_of(long column) {
  const zancolumn* c = get_ind_col(static_cast<int>(column));
  return c != nullptr ? c->name : "?";
}

template <class T>
std::vector<const T*> oldest_first(const T* first) {
  std::vector<const T*> v;
  for (const T* r = first; r != nullptr; r = r->next) v.insert(v.begin(), r);
  return v;
}

void print_relations() {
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
    zanio::cprintf(6, "linear %s kind %d lo %g hi %g defvar %s constant %.17g :", list, r->kind,
                   r->lo, r->hi, r->defvar != 0 ? name_of(r->defvar) : "-", r->constant);
    for (int i = 0; i < r->count; ++i) {
      zanio::cprintf(6, " %.17g %s", r->coefs[i], name_of(static_cast<long>(r->cols[i])));
    }
    zanio::cprintf(6, "\n");
  }
}

void print_objective() {
  if (coeff == nullptr) return;
  zanio::cprintf(6, "objective constant %.17g :", coeff[0]);
  for (int j = 1; j <= colindex; ++j) {
    if (coeff[j] != 0.0) zanio::cprintf(6, " %.17g %s", coeff[j], name_of(j));
  }
  zanio::cprintf(6, "\nobjvar");
  for (int i = 0; i < nobjvar; ++i) zanio::cprintf(6, " %s", name_of(objvar[i]));
  zanio::cprintf(6, "\n");
  for (const zanoption* o = opt_main; o != nullptr; o = o->next) {
    if (o->kind == 1) zanio::cprintf(6, "option %s %d\n", o->name, o->value.i);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    zanio::cprintf(zanio::kStderr, "usage: zanprobe model.zan\n");
    return 2;
  }
  char* args[] = {argv[0], argv[1], nullptr};
  int status = 0;
  try {
    status = zanin(2, args, stop, no_sub_nlp);
  } catch (const Stopped& s) {
    status = s.status;
  }
  zanio::cprintf(6, "status %d\ncolumns %d\n", status, colindex);
  print_relations();
  print_records("ori", ori_lin_con_first);
  print_records("add", add_lin_con_first);
  print_objective();
  zanio::flushall();
  return 0;
}
