// Symbol tables of the front end: chained hash tables with their record store, growable
// chunk lists, and the column and row records reachable through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/zanconstants.h"

// ---- Record store ------------------------------------------------------------------------

struct recblock;            ///< one block of items, linked to the block made before it
struct reroot {             ///< store of equal-sized items, carved from blocks
  recblock* list = nullptr; ///< newest block first
  void* trash = nullptr;    ///< free list of returned items
  std::size_t size = 0;     ///< item size, a multiple of 8
  int logsize = 0;          ///< growth exponent of the next block
  std::size_t numleft = 0;  ///< bytes left in the newest block
};

/// New store for items of the given size (rounded up to a multiple of 8).
reroot* remkroot(std::size_t size);
/// A zeroed item from the store.
void* renewx(reroot* r);
/// Returns an item to the store's free list.
void redel(reroot* r, void* item);
/// Frees every block and the store itself.
void refree(reroot* r);
/// malloc that ends the run with "Out of Memory" (status 1) when memory runs out.
void* remalloc(std::size_t len, const char* purpose);

// ---- Hash tables -------------------------------------------------------------------------

struct hitem {
  const char* key = nullptr;  ///< the name's characters, not owned, no terminating zero
  std::size_t keyl = 0;       ///< key length
  void* data = nullptr;       ///< the column or row record
  std::uint64_t hval = 0;     ///< hash value of the key
  hitem* next = nullptr;      ///< next item of the chain
};

struct htab {
  hitem** table = nullptr;    ///< 2^logsize chains
  int logsize = 0;
  std::uint64_t mask = 0;     ///< bucket count minus 1
  unsigned count = 0;         ///< number of items
  std::uint64_t apos = 0;     ///< position: bucket
  hitem* ipos = nullptr;      ///< position: item (none when the table has no position)
  reroot* space = nullptr;    ///< where the items live
  std::vector<std::uint64_t> used;   ///< buckets that have held an item since the last clear
};

/// Jenkins' lookup2 hash of length bytes, in 64-bit unsigned arithmetic.
std::uint64_t lookup(const unsigned char* k, std::size_t length, std::uint64_t level);
/// New empty table of 2^logsize buckets with a record store for its items.
htab* hcreate(int logsize);
/// Frees the record store, the buckets and the table (keys and data stay).
void hdestroy(htab* t);
/// Empties the table for reuse: its items go back, its buckets stay; the cost follows the
/// buckets used since the last clear, not the bucket count.
void hclear(htab* t);
/// The data of every item, each once, in no particular order; the cost follows the buckets
/// used, not the bucket count.
std::vector<void*> hitems(const htab* t);
/// 1 and the position on the item when the key exists, else 0.
int hfind(htab* t, const char* key, std::size_t keyl);
/// 0 when the key exists (position moves to it); else inserts, positions on it and returns 1.
int hadd(htab* t, const char* key, std::size_t keyl, void* data);
/// Inserts without looking for the key; returns 1.
int haddnofind(htab* t, const char* key, std::size_t keyl, void* data);
/// Removes the item at the position (see the position rules in zanhash.cpp); 0 without one.
int hdel(htab* t);
/// Moves the position to the first item; 1 when there is one.
int hfirst(htab* t);
/// Moves the position to the first item of the next non-empty bucket, wrapping; 0 when empty.
int hnbucket(htab* t);
/// Prints the chain-length statistics on the screen.
void hstat(const htab* t);
/// Data of the item at the position, or none.
inline void* hstuff(const htab* t) { return t->ipos != nullptr ? t->ipos->data : nullptr; }

// ---- Growable lists ----------------------------------------------------------------------

struct vlist {            ///< one chunk of a list; the list's handle is its newest chunk
  int logsize = 0;        ///< log2 of the slot count
  int count = 0;          ///< slots in use
  void** slots = nullptr;
  vlist* next = nullptr;  ///< next chunk; the newest chunk's successor is the oldest
};

/// New list whose first chunk has 2^k slots.
vlist* vlcreate(int k);
/// Appends the item; the caller keeps the returned handle (it changes when a chunk is added).
vlist* vlappend(vlist* handle, void* item);
/// The slot of the item with 0-based number i, or none beyond the items.
void** vlindex(vlist* handle, int i);
/// Applies f to the items in order; stops when f returns 1.
void vlmap(vlist* handle, int (*f)(void*));
/// Applies f(item, 1-based position) the same way.
void vlmapind(vlist* handle, int (*f)(void*, int));
/// Clears every slot whose item makes the test return non-zero.
void vldel(vlist* handle, int (*test)(void*));
/// Moves the remaining items to the front, in order; later chunks become empty.
void vlcompress(vlist* handle);
/// Number of items (cleared slots not counted).
int vlnum(vlist* handle);
/// Frees every chunk.
void vlfree(vlist* handle);
/// Empties the list for reuse: keeps its first chunk, frees the others; returns the handle.
vlist* vlclear(vlist* handle);
/// Adds an empty chunk of twice the newest chunk's slots; returns the new handle.
vlist* vlgrow(vlist* handle);
/// Joins two rings (and splits them again) by exchanging the successors of the handles.
void vlmerge(vlist* a, vlist* b);
void vldetach(vlist* a, vlist* b);
/// Prints every chunk's items through the printer, each followed by the separator.
void vlprint(vlist* handle, void (*printer)(void*), char separator);

// ---- Column and row records --------------------------------------------------------------

struct zancolumn {
  char* name = nullptr;         ///< owned copy
  double lower = -kNoBound;
  double upper = kNoBound;
  double priority = 1.0;        ///< branching priority
  double start = kUnsetStart;
  int index = 0;                ///< 1-based number in creation order
  int integer = 0;              ///< 1 for binary and integer variables
  void* substitution = nullptr; ///< the presolve's substitution of the column
};

struct lin_con;   // linear record of a row, built with the rows
struct zanrow {
  char* name = nullptr;           ///< owned copy
  double lower = -kNoBound;
  double upper = kNoBound;
  int index = 0;                  ///< 1-based number among the rows of its table
  int kind = 0;                   ///< section flags: relaxation-only 1, convex 2
  unsigned char lin_class = 0;    ///< linearity class of its definition, 1 linear
  void* definition = nullptr;     ///< expression tree; none: declared but not defined
  lin_con* linear = nullptr;      ///< its linear-part record
};

/// Process-wide tables, lists and counters of the front end.
extern htab* vart;
extern htab* eqt;
extern htab* releqt;
extern htab* conveqt;
extern htab* elmeqt;
extern htab* bilt;
extern htab* cbilt;
extern vlist* vl;
extern vlist* el;
extern vlist* convel;
extern int colindex;
extern int rowindex;
extern int relrowindex;
extern int numint;
extern int timecounter;

/// Creates the tables and lists, or empties those of an earlier run in the process; 0, or the
/// code of the first failed creation.
int createhashvlist();
/// Frees every column and row record (the names too), empties the tables and lists for the
/// next run (their buckets and first chunks stay) and zeroes the counters.
void zanfreesymtab();
/// Parse-time check: every 1000th call compares the CPU time with maxtime.
void zanparsetimecheck();

/// New column (after the parse-time check), numbered colindex + 1, in vl and vart.
zancolumn* add_col(const char* name);
/// The column of that name; an unknown name is error 6, which ends the run.
zancolumn* get_col(const char* name);
/// The column of that name or none.
zancolumn* get_old_col(const char* name);
/// The column; unknown: none, with create 1 a new column, with create and report 1 error 6.
zancolumn* lookup_col(const char* name, int create, int report);
/// The column at 1-based position i of vl, or none.
zancolumn* get_ind_col(int i);
/// Appends the column of that name (created when new) to the list (created when none).
vlist* createdeclist(vlist* list, const char* name);
/// Releases a list made by createdeclist; its first chunk serves the next declaration.
void zanfreedeclist(vlist* list);
/// Bounds 0 and 1 and the integer mark.
void makebin(zancolumn* c);
/// The integer mark (numint counts each column once).
void makeint(zancolumn* c);
/// Raises a negative lower bound to 0.
void makepos(zancolumn* c);
/// Side 1 sets the upper bound, -1 the lower bound, other sides nothing; returns value.
double set_col_bnd(int side, const char* name, double value);
int set_col_intbnd(int side, const char* name, int value);
/// Branching priority.
double set_col_pr(const char* name, double value);
int set_col_intpr(const char* name, int value);
/// Starting value.
double set_col_start(const char* name, double value);
/// New text (malloc, at most 19 characters): prefix followed by n in decimal.
char* name_file(const char* prefix, int n);
/// Sets the column's index.
void zansetindicesvar(zancolumn* c, int i);

/// New row numbered rowindex + 1, appended to el and inserted in eqt.
zanrow* add_row(const char* name);
/// The same with relrowindex and releqt.
zanrow* add_relrow(const char* name);
/// The same with a given table and counter.
zanrow* add_row_hash(htab* table, const char* name, int& counter);
/// The row of that name in eqt; an unknown name is error 5, which ends the run.
zanrow* get_row(const char* name);
/// The row of that name in eqt or none.
zanrow* get_old_row(const char* name);
/// The same on releqt.
zanrow* get_relrow(const char* name);
zanrow* get_old_relrow(const char* name);
/// The row; unknown: none, with create 1 a new row in eqt, with create and report 1 error 5.
zanrow* lookup_row(htab* table, const char* name, int create, int report);
/// The row at 1-based position i of el, or none.
zanrow* get_ind_row(int i);
/// The row at position i of el (type 0) or convel (type 2); other types print a notice.
zanrow* get_ind_row_type(int i, int type);
/// Removes every row without a definition from el (with a warning) and compacts el.
void zandeleteundefinedrows();
/// Lists convex rows in convel and conveqt; moves relaxation-only rows to releqt.
void zanmoverelaxrows();
/// Moves rows eliminated by the presolve to elmeqt.
void zanmoveeliminatedrows();
/// Sets the row's index.
void zansetindicesrow(zanrow* r, int i);
/// Renumbers the columns of vl and the rows of el by their positions.
void zansetcorrectindices();

/// a / b; a zero b gives 1e51 for a >= 0 and -1e51 for a < 0.
double safe_div(double a, double b);
