#include "relax_test_util.h"

#include "newsolver/core/zanspace.h"
#include "newsolver/relax/bil/zanbil.h"

namespace relaxtest {

Form::Form(std::initializer_list<Row> rows) {
  for (const Row& r : rows) {
    for (const auto& [col, coef] : r.terms) {
      ja.push_back(col);
      a.push_back(coef);
    }
    ia.push_back(static_cast<int>(a.size()) + 1);
    lr.push_back(r.lo);
    ur.push_back(r.up);
    eqtype.push_back(r.kind);
    ++mlin;
  }
}

void Form::preprocess(int n, int norig) {
  std::vector<int> nlinvar(static_cast<std::size_t>(n), 0);
  zanalinpre_(a.data(), ia.data(), ja.data(), mlin, nlinvar.data(), n, norig, lr.data(),
              ur.data(), eqtype.data());
}

std::vector<std::pair<int, double>> plusRow(int r) {
  const ZanSpace& z = zanspace;
  std::vector<std::pair<int, double>> out;
  for (int e = z.ialinplusagg(r); e < z.ialinplusagg(r + 1); ++e)
    out.emplace_back(z.jalinplusagg(e), z.alinplusagg(e));
  return out;
}

double plusActivity(int r, const std::vector<double>& x) {
  double s = 0;
  for (const auto& [col, coef] : plusRow(r)) s += coef * x[static_cast<std::size_t>(col - 1)];
  return s;
}

double activity(const Form& f, int r, const std::vector<double>& x) {
  double s = 0;
  for (int e = f.ia[static_cast<std::size_t>(r - 1)]; e < f.ia[static_cast<std::size_t>(r)]; ++e)
    s += f.a[static_cast<std::size_t>(e - 1)] *
         x[static_cast<std::size_t>(f.ja[static_cast<std::size_t>(e - 1)] - 1)];
  return s;
}

void resetState() {
  zanspace = zaninitialspace_();
  zanspace.prlevel = 0;
  zanspace.summary = 0;
  zanspace.results = 0;
  zanspace.times = 0;
}

}  // namespace relaxtest
