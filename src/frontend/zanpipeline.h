// Products of the problem build that the evaluation callbacks read while the solver runs, and
// the builder of the lifted linear relaxation.
#pragma once
#include <array>
#include <vector>

struct zansparse;
struct lin_con;

/// Jacobian pattern of the original rows in original order, by columns (aorigrow by rows).
extern zansparse* aorig;
/// Constraint Jacobian in solver order (by columns, by rows), its leading nonlinear block, the
/// full gradient pattern in solver order by columns and the objective pattern.
extern zansparse* borigcons;
extern zansparse* borigconsrow;
extern zansparse* bnonlin;
extern zansparse* bnonlinrow;
extern zansparse* borig;
extern zansparse* fmat;
/// Position maps between the two storages of aorig, borig, borigcons and bnonlin.
extern std::array<std::vector<int>, 2> goff, gboff, gboffcons, gbnonlin;
extern std::vector<int> foff;
/// Constant of each program (0 the objective, then the original rows).
extern std::vector<double> rowconstants;
/// Objective constant.
extern double objadd;

/// The lifted linear relaxation: every linear row not eliminated (its sides, less the
/// record's constant, are taken by the caller),
/// with room for extra rows and nonzeros, then the objective row when wanted. auxmap(k - 1)
/// receives the row that defines auxiliary column k; rowof, when given, the row of each record
/// (as a pair list in list order).
zansparse* getlinearrelax(bool objectiverow, int extrarows, int extranz, std::vector<int>& auxmap,
                          std::vector<std::pair<const lin_con*, int>>* rowof);
/// Appends the objective row (every column with a nonzero coefficient) to a row-major matrix.
void addobjrow(zansparse* matrix);
/// Joins the rows created by rewriting behind the model's linear rows (ori_lin_con_first
/// then walks all of them; add_lin_con_first keeps heading its part).
void zanjoinlinearrows();
/// Frees the products of the problem build (matrices, orders, offsets, dependency records,
/// compiled programs), for a new run.
void zanpipelinereset();
/// Rounds the bounds of the integer columns inwards to the nearest integers before anything
/// reads them (again after the presolve, whose rows of one variable can leave fractional
/// ones): every part of the solver then sees the same box, and an integer variable with a
/// bound of 0.5 starts at 1 everywhere.
void zanroundintegerbounds();
/// Renumbers the original columns with the integer ones first (binaries, then general
/// integers, each in model order) in every record of the model and in the column list.
void zanorderintegersfirst();
/// The column of the model's k-th variable (declaration order, k from 1): the reports list the
/// variables in that order.
int zanmodelcolumn(int k);
/// The column of each of the model's variables in declaration order (1-based values), for
/// the solver's reports.
const std::vector<int>& zanmodelcolumns();
/// Forgets the order of the last model: column k is the model's variable k again.
void zanmodelorderreset();
