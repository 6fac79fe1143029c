// Stand-ins for the row builders, the term-list operators and the problem build, until those
// are built: the operators return one shared handle at constant cost, rows and the objective
// keep only what the driver needs (sides, sense, the objective flag).
#include "frontend/zanbuild.h"

#include "frontend/zanfrontend.h"
#include "frontend/zanoptions.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zancore.h"

struct term {
  int unused = 0;
};

namespace {

term g_handle;
int g_objective_stored = 0;
int g_objective_sense = 0;
int printheader = 1;

}  // namespace

term* add_var_nlp(const char* name) {
  if (printheader == 1) {
    printheader = 0;
    zanwriteheader1parser_(prtimefreq, prlevel);
  }
  zanparsetimecheck();
  get_col(name);
  return &g_handle;
}

term* add_const_nlp(double) { return &g_handle; }
term* op_plus_nlp(term*, term*) { return &g_handle; }
term* op_minus_nlp(term*, term*) { return &g_handle; }
term* op_mult_nlp(term*, term*) { return &g_handle; }
term* op_div_nlp(term*, term*) { return &g_handle; }
term* op_pow_nlp(term*, term*) { return &g_handle; }
term* negate_list_nlp(term*) { return &g_handle; }
term* op_exp_nlp(term*) { return &g_handle; }
term* op_log_nlp(term*) { return &g_handle; }

void decipher_nlp_row(const char* name, term*, double lower, double upper) {
  zanparsetimecheck();
  zanrow* r = get_row(name);
  r->lower = lower;
  r->upper = upper;
}

void set_obj_nlp(term*, int sense) {
  g_objective_sense = sense;
  if (sense == -1) {
    char name[] = "maximize";
    opt_main = link_opt(opt_main, make_i_opt(name, 1));
  }
  g_objective_stored = 1;
  algo = 100;
}

int zanobjectivestored() { return g_objective_stored; }

int zanlinconelim(const lin_con*) { return 0; }

void zanbuildreset() {
  g_objective_stored = 0;
  g_objective_sense = 0;
  printheader = 1;
}

void zannlpsolver(const char*, const char*, const char*, const char*, const char*, int) {}

void generate_output(const char*) {}

void zansetsignalhandler() {}
