// Problem-matrix file of "-f" mode: the linear data of a model without objective as plain
// text (sizes, matrix by columns, row sides, column bounds, objective, starting point), and the
// row lists it is built from.
#pragma once

#include <vector>

struct term;
struct zanrow;

/// One nonzero of the row lists: its 1-based position, value and column.
struct zannonzeronode {
  int position = 0;
  double value = 0.0;
  int column = 0;
};
/// The start of one row in the row lists: its row number and its first position.
struct zanrowstartnode {
  int row = 0;
  int start = 0;
};

/// The row lists in order of insertion, the nonzero count and the rows added so far.
extern std::vector<zannonzeronode> a_first;
extern std::vector<zanrowstartnode> ja_first;
extern int nonzero;
extern int current_row;
/// Per-column work array of the writer (colindex doubles), released by it.
extern double* qu;

/// Writes the file at path and prints "Output in file" with the path on the screen.
void generate_output(const char* path);
/// The row lists as a matrix by columns: values and 1-based row indices (nonzero entries
/// each) and colindex + 1 column starts (the caller sizes it max(rowindex, colindex) + 1);
/// the lists are released.
void extract_column_major(double* values, int* rows, int* starts);
/// Appends one row: its start, then every column 1..colindex whose entry of the dense row
/// (indexed by column) is not 0; a NaN entry counts as not 0.
void update_a_ia(const double* dense, int row);
/// Adds the row of that name from a linear term list: sense 0 sets both sides to
/// value - constant, 1 the lower side, -1 the upper side. The list is freed.
zanrow* decipher_list(const char* name, term* list, int sense, double value);
/// The same with both sides given (each less the constant); no list adds an empty row.
zanrow* decipher_lr_ur_list(const char* name, term* list, double lower, double upper);
/// qu with colindex zeroes.
void allocate_qu();
/// coeff with n zeroes.
void allocate_coeff(int n);
/// Releases the lists and qu and zeroes the counters (for a new run).
void zanmatrixfilereset();
