/*
 * Stands in for the writers that explain missing bounds and records their calls instead of
 * printing text. The functions share one WriterLog, reached through writerlog(), which a test can
 * read after the code under test has run. Entries keep the order of the calls and pile up until
 * clear() is called, so a test that needs a fresh log must clear it first.
 */
#include "heur_fixture.h"

#include "frontend/zanfereports.h"

namespace zanheurtest {
WriterLog& writerlog() {
  static WriterLog log;
  return log;
}
}  // namespace zanheurtest

// The front end's explanation writers, recording what they are asked to write.
void zannlpopensummary_() { ++zanheurtest::writerlog().opens; }
void zannlpclosesummary_() { ++zanheurtest::writerlog().closes; }
void zannlpprintrelation_(const int& kind, const int& v, const int& t, const int&, const int&,
                          const Array1<int>&, const Array1<int>&, const int&, const Array1<int>&,
                          const Array1<int>&, const Array1<double>&, const int&,
                          const Array1<int>&, const Array1<int>&, const Array1<double>&,
                          const int&, const Array1<int>&, const Array1<int>&,
                          const Array1<int>&) {
  // Only the first three arguments are kept, joined by blanks: kind 1, variable 3 and term 2 give
  // "1 3 2".
  zanheurtest::writerlog().relations.push_back(std::to_string(kind) + " " + std::to_string(v) +
                                               " " + std::to_string(t));
}
void zannlprecprintrelation_(const int& v, const int&, const Array1<int>&, const int&,
                             const Array1<int>&, const Array1<int>&, const int&,
                             const Array1<int>&, const Array1<int>&, const Array1<double>&,
                             const int&, const Array1<int>&, const Array1<int>&,
                             const Array1<double>&, const int&, const Array1<int>&,
                             const Array1<int>&, const Array1<int>&, const Array1<double>&,
                             const Array1<int>&, const Array1<int>&, const Array1<double>&,
                             const Array1<double>&, const int&) {
  zanheurtest::writerlog().definitions.push_back(v);
}
