// Column and row records with their name tables and lists, and the parse-time check.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <algorithm>

#include "frontend/zanbuild.h"
#include "frontend/zanfrontend.h"
#include "frontend/zanoptions.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanunits.h"

// Holds the columns and rows of the model, each reachable by name through a hash table and by
// position through a list. Declarations create records with provisional indices; after parsing,
// the row passes drop undefined rows and move relaxation-only and eliminated rows out of el. Those
// passes leave gaps in the numbering, so zansetcorrectindices has to run after them before a
// record's index is used as its position. The lists and tables share the same records, which
// zanfreesymtab releases before emptying the containers for the next run.
htab* vart = nullptr;
htab* eqt = nullptr;
htab* releqt = nullptr;
htab* conveqt = nullptr;
htab* elmeqt = nullptr;
htab* bilt = nullptr;
htab* cbilt = nullptr;
vlist* vl = nullptr;
vlist* el = nullptr;
vlist* convel = nullptr;
int colindex = 0;
int rowindex = 0;
int relrowindex = 0;
int numint = 0;
int timecounter = 0;

namespace {

char* copy_name(const char* name) {
  std::size_t n = std::strlen(name);
  auto* s = static_cast<char*>(remalloc(n + 1, "name"));
  std::memcpy(s, name, n + 1);
  return s;
}

std::size_t key_length(const char* name) { return std::strlen(name); }

void* find_in(htab* t, const char* name) {
  if (t == nullptr) return nullptr;
  // hfind leaves the table positioned on the match and hstuff reads from that position, so the two
  // calls must stay together.
  return hfind(t, name, key_length(name)) != 0 ? hstuff(t) : nullptr;
}

// Removes the row of that name from the table; the position is on it after hfind.
void remove_from(htab* t, zanrow* r) {
  if (hfind(t, r->name, key_length(r->name)) != 0) hdel(t);
}

// Every row record lives in el or, once moved out of it, in releqt or elmeqt.
void free_all_rows() {
  // The callback given to vlmap captures nothing, so it reaches the local vector through this
  // static pointer. The pointer is set anew on entry.
  static std::vector<zanrow*>* rows;
  std::vector<zanrow*> all;
  rows = &all;
  if (el != nullptr) {
    vlmap(el, [](void* item) {
      rows->push_back(static_cast<zanrow*>(item));
      return 0;
    });
  }
  for (htab* t : {releqt, elmeqt}) {
    if (t == nullptr) continue;
    for (void* r : hitems(t)) all.push_back(static_cast<zanrow*>(r));
  }
  // A row made by add_relrow sits in both el and releqt and is collected twice. Sorting brings
  // equal pointers together so that unique leaves one of them and no record is freed twice. Convex
  // rows need no pass of their own, since they stay in el.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  for (zanrow* r : all) {
    std::free(r->name);
    delete r;
  }
}

// A table of the run: created the first time, emptied for every later run. A table that grew
// past its first size is made anew, so that every run starts from the same bucket count.
int fresh_table(htab*& t, int logsize) {
  // Returns 0 on success and 1 when no table could be made, as fresh_list does for lists.
  if (t != nullptr && t->logsize == logsize) {
    hclear(t);
    return 0;
  }
  hdestroy(t);
  t = hcreate(logsize);
  return t == nullptr ? 1 : 0;
}

int fresh_list(vlist*& l) {
  if (l != nullptr) {
    l = vlclear(l);
    return 0;
  }
  l = vlcreate(kListLog);
  return l == nullptr ? 1 : 0;
}

// The emptied declarator list kept for the next declaration.
vlist* g_spare_declist = nullptr;

}  // namespace

// Stops at the first container that fails and returns its code, 0 when all are ready. Code 4
// stands for either conveqt or elmeqt, and code 8 for either bilt or cbilt.
int createhashvlist() {
  if (fresh_table(vart, kNameTableLog) != 0) return 1;
  if (fresh_table(eqt, kNameTableLog) != 0) return 2;
  if (fresh_table(releqt, kNameTableLog) != 0) return 3;
  if (fresh_table(conveqt, kNameTableLog) != 0) return 4;
  if (fresh_table(elmeqt, kNameTableLog) != 0) return 4;
  if (fresh_table(bilt, kTermTableLog) != 0) return 8;
  if (fresh_table(cbilt, kTermTableLog) != 0) return 8;
  if (fresh_list(vl) != 0) return 5;
  if (fresh_list(el) != 0) return 6;
  if (fresh_list(convel) != 0) return 7;
  return 0;
}

void zanfreesymtab() {
  // The records are found through the lists and tables, so they must be freed before
  // createhashvlist empties those.
  if (vl != nullptr) {
    vlmap(vl, [](void* item) {
      auto* c = static_cast<zancolumn*>(item);
      std::free(c->name);
      delete c;
      return 0;
    });
  }
  free_all_rows();
  createhashvlist();
  colindex = rowindex = relrowindex = numint = timecounter = 0;
}

void zanparsetimecheck() {
  ++timecounter;
  // The clock is read on one call in kTimeCheckPeriod, which keeps the check cheap on long models.
  // A negative maxtime turns the limit off.
  if (timecounter % kTimeCheckPeriod != 0) return;
  double t = zantime_() - starttime;
  if (t > maxtime && maxtime >= 0) {
    parserexitroutine(1, 1, "Time limit exceeded in parsing phase", 0);
    return;
  }
  zanparseralive_(t);
}

// ---- Columns -----------------------------------------------------------------------------

zancolumn* add_col(const char* name) {
  zanparsetimecheck();
  auto* c = new zancolumn;
  c->name = copy_name(name);
  // Indices start at 1 and follow the order in vl, which is what get_ind_col relies on. No check
  // is made for an existing column of that name; createdeclist and lookup_col look first.
  c->index = ++colindex;
  vl = vlappend(vl, c);
  hadd(vart, c->name, key_length(c->name), c);
  return c;
}

zancolumn* get_old_col(const char* name) { return static_cast<zancolumn*>(find_in(vart, name)); }

zancolumn* get_col(const char* name) {
  zancolumn* c = get_old_col(name);
  if (c == nullptr) exec_error(1, 6);
  return c;
}

// An existing column is returned whatever the flags. For an unknown name, create other than 1
// gives null silently, create 1 with report 1 raises error 6, and create 1 without report adds the
// column.
zancolumn* lookup_col(const char* name, int create, int report) {
  zancolumn* c = get_old_col(name);
  if (c != nullptr || create != 1) return c;
  if (report == 1) {
    exec_error(1, 6);
    return nullptr;
  }
  return add_col(name);
}

zancolumn* get_ind_col(int i) {
  void** slot = vlindex(vl, i - 1);
  return slot != nullptr ? static_cast<zancolumn*>(*slot) : nullptr;
}

vlist* createdeclist(vlist* list, const char* name) {
  if (list == nullptr) {
    // The spare list is taken over rather than shared, so the global is cleared at once and a
    // second open declaration gets a list of its own.
    list = g_spare_declist != nullptr ? g_spare_declist : vlcreate(kListLog);
    g_spare_declist = nullptr;
  }
  zancolumn* c = get_old_col(name);
  // A name declared before keeps its record, with its bounds and index, and is simply appended to
  // this list.
  if (c == nullptr) c = add_col(name);
  return vlappend(list, c);
}

void zanfreedeclist(vlist* list) {
  if (list == nullptr) return;
  // One emptied list is kept for reuse and further ones are freed. The columns themselves stay,
  // because vl holds them.
  if (g_spare_declist == nullptr) {
    g_spare_declist = vlclear(list);
  } else {
    vlfree(list);
  }
}

void makebin(zancolumn* c) {
  c->lower = 0;
  c->upper = 1;
  makeint(c);
}

void makeint(zancolumn* c) {
  // Counting happens before the flag is set, so a column declared integer or binary twice adds 1
  // to numint, not 2.
  if (c->integer == 0) ++numint;
  c->integer = 1;
}

void makepos(zancolumn* c) {
  // A lower bound already at or above zero is kept: -5 becomes 0, while 2 stays 2.
  if (c->lower < 0) c->lower = 0;
}

double set_col_bnd(int side, const char* name, double value) {
  // Side 1 sets the upper bound and -1 the lower; another side changes nothing. An undeclared name
  // ends the run inside get_col.
  zancolumn* c = get_col(name);
  if (side == 1) c->upper = value;
  if (side == -1) c->lower = value;
  return value;
}

int set_col_intbnd(int side, const char* name, int value) {
  set_col_bnd(side, name, value);
  return value;
}

double set_col_pr(const char* name, double value) {
  get_col(name)->priority = value;
  return value;
}

int set_col_intpr(const char* name, int value) {
  set_col_pr(name, value);
  return value;
}

double set_col_start(const char* name, double value) {
  get_col(name)->start = value;
  return value;
}

char* name_file(const char* prefix, int n) {
  constexpr std::size_t kLength = 19;
  auto* s = static_cast<char*>(remalloc(kLength + 1, "name"));
  // Prefix "x" and number 12 give "x12". Results longer than 19 characters are cut at the end, so
  // a long prefix can lose the digits. The string is newly allocated for the caller.
  std::snprintf(s, kLength + 1, "%s%d", prefix, n);
  return s;
}

void zansetindicesvar(zancolumn* c, int i) { c->index = i; }

// ---- Rows --------------------------------------------------------------------------------

zanrow* add_row_hash(htab* table, const char* name, int& counter) {
  auto* r = new zanrow;
  r->name = copy_name(name);
  // Equations and relaxation-only rows have separate counters but share el, so indices in el can
  // repeat until zansetcorrectindices renumbers them.
  r->index = ++counter;
  el = vlappend(el, r);
  hadd(table, r->name, key_length(r->name), r);
  return r;
}

zanrow* add_row(const char* name) { return add_row_hash(eqt, name, rowindex); }
zanrow* add_relrow(const char* name) { return add_row_hash(releqt, name, relrowindex); }

zanrow* get_old_row(const char* name) { return static_cast<zanrow*>(find_in(eqt, name)); }

zanrow* get_row(const char* name) {
  zanrow* r = get_old_row(name);
  if (r == nullptr) exec_error(1, 5);
  return r;
}

zanrow* get_old_relrow(const char* name) { return static_cast<zanrow*>(find_in(releqt, name)); }

zanrow* get_relrow(const char* name) {
  zanrow* r = get_old_relrow(name);
  if (r == nullptr) exec_error(1, 5);
  return r;
}

zanrow* lookup_row(htab* table, const char* name, int create, int report) {
  auto* r = static_cast<zanrow*>(find_in(table, name));
  if (r != nullptr || create != 1) return r;
  if (report == 1) {
    exec_error(1, 5);
    return nullptr;
  }
  return add_row(name);
}

zanrow* get_ind_row(int i) {
  void** slot = vlindex(el, i - 1);
  return slot != nullptr ? static_cast<zanrow*>(*slot) : nullptr;
}

zanrow* get_ind_row_type(int i, int type) {
  // Type 0 indexes el and type 2 the convex rows in convel; other types print a message and return
  // null. Positions count from 1.
  vlist* list = type == 0 ? el : type == 2 ? convel : nullptr;
  if (list == nullptr) {
    zanio::cprintf(zanio::kStderr, "cannot index row of this type\n");
    return nullptr;
  }
  void** slot = vlindex(list, i - 1);
  return slot != nullptr ? static_cast<zanrow*>(*slot) : nullptr;
}

namespace {

int isrowundefined(void* item) {
  auto* r = static_cast<zanrow*>(item);
  if (r->definition != nullptr) return 0;
  zanio::cprintf(zanio::kStderr, "warning: constraint %s not defined, declaration ignored\n",
                 r->name);
  // The table entry must go while the name is still there, since the lookup uses it; the record is
  // freed last. Returning 1 tells vldel to drop the item.
  remove_from(eqt, r);
  --rowindex;
  std::free(r->name);
  delete r;
  return 1;
}

int isrowspecialtype(void* item) {
  auto* r = static_cast<zanrow*>(item);
  // Kind holds flags, so 3 is relaxation-only and convex together. Kinds 2 and 3 are also entered
  // in the convex table and list but stay in el; kind 1 alone leaves el for releqt.
  if (r->kind == 2 || r->kind == 3) {
    hadd(conveqt, r->name, key_length(r->name), r);
    convel = vlappend(convel, r);
    return 0;
  }
  if (r->kind != 1) return 0;
  remove_from(eqt, r);
  --rowindex;
  hadd(releqt, r->name, key_length(r->name), r);
  return 1;
}

int isroweliminated(void* item) {
  auto* r = static_cast<zanrow*>(item);
  // A row moves to elmeqt when its class is 1, it has a linear record and presolve marked that
  // record 2 or higher. The record stays alive there for free_all_rows.
  if (r->lin_class != 1 || r->linear == nullptr || zanlinconelim(r->linear) < 2) return 0;
  remove_from(eqt, r);
  --rowindex;
  hadd(elmeqt, r->name, key_length(r->name), r);
  return 1;
}

}  // namespace

void zandeleteundefinedrows() {
  vldel(el, isrowundefined);
  // The list is compressed right after deletion because get_ind_row finds a row by its position.
  vlcompress(el);
}

void zanmoverelaxrows() {
  vldel(el, isrowspecialtype);
  vlcompress(el);
}

void zanmoveeliminatedrows() {
  vldel(el, isroweliminated);
  vlcompress(el);
}

void zansetindicesrow(zanrow* r, int i) { r->index = i; }

void zansetcorrectindices() {
  vlmapind(vl, [](void* item, int i) {
    zansetindicesvar(static_cast<zancolumn*>(item), i);
    return 0;
  });
  vlmapind(el, [](void* item, int i) {
    zansetindicesrow(static_cast<zanrow*>(item), i);
    return 0;
  });
}

double safe_div(double a, double b) {
  // Division by zero gives a bound with the sign of a: -3 / 0 is -kNoBound, and both 3 / 0 and 0 /
  // 0 are kNoBound. The sign of the zero plays no part.
  if (b == 0) return a < 0 ? -kNoBound : kNoBound;
  return a / b;
}
