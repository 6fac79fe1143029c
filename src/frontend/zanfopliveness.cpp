// Copy propagation, dead-operation removal and slot compression of the compiled programs.
#include <cstddef>
#include <vector>

#include "frontend/zansimplify.h"
#include "newsolver/core/zanunits.h"

namespace {

using namespace zanopcode;

// Negative numbers become 0, so a negative slot count gives empty work arrays instead of a huge
// size.
std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

bool within(int k, int ne) { return k >= 0 && k < ne; }
// Stores and gradient additions write no slot. They are therefore never dropped as dead, and their
// operands are what keeps other operations alive.
bool hastarget(const zanop& op) { return op.opcode != kStore && op.opcode != kAddGrad; }
// The right field of a load is not a slot number, so it must not be renamed, counted or marked
// live.
bool readsright(const zanop& op) { return op.opcode != kLoad; }

/// Removes the flagged operations of one program and updates its count.
void compact(const zanfoppart& part, const std::vector<char>& drop, int base) {
  // The kept operations slide forward in place and stay in order. base is the position of this
  // program's first operation in the concatenated list that drop is indexed by.
  int kept = 0;
  for (int k = 0; k < *part.count; ++k)
    if (drop[sz(base + k)] == 0) part.ops[kept++] = part.ops[k];
  *part.count = kept;
}

int total(std::span<const zanfoppart> parts) {
  int n = 0;
  for (const zanfoppart& part : parts) n += *part.count;
  return n;
}

/// The concatenated operations as one list of pointers, in order.
std::vector<zanop*> flatten(std::span<const zanfoppart> parts) {
  // The pointers lead into the callers' own arrays, so edits through them change the programs.
  // They match the operations only until compact moves these.
  std::vector<zanop*> ops;
  ops.reserve(sz(total(parts)));
  for (const zanfoppart& part : parts)
    for (int k = 0; k < *part.count; ++k) ops.push_back(part.ops + k);
  return ops;
}

/// Slot compression state: remaining reads per old slot and the new slot of its live value.
struct Compressor {
  int ne;
  std::vector<int> remaining, current;
  std::vector<char> readonly;
  int head = -1;
  std::vector<int> link;
  // Next unused slot number, and at the end the number of slots needed. link keeps exactly this
  // many entries.
  int fresh = 0;

  /// Replaces an operand by its new slot; true when this read was its value's last.
  bool read(int32_t& operand) {
    const int old = operand;
    if (!within(old, ne) || current[sz(old)] < 0) {
      zanio::cprintf(zanio::kStderr, "error: fop compression failed. please report\n");
      return false;
    }
    operand = current[sz(old)];
    // A slot that is only read has no counted value and is never put on the free list.
    if (readonly[sz(old)] != 0) return false;
    return --remaining[sz(old)] == 0;
  }
  int take() {
    const int k = zanfoppopstack(head, link.data());
    if (k >= 0) return k;
    link.push_back(-1);
    return fresh++;
  }
};

}  // namespace

// Forward copy propagation over all programs as one sequence. rep[s] is the slot to read in place
// of s: after a copy from 3 to 5, a later read of 5 becomes a read of 3. Operands are replaced
// before the target is recorded, so a further copy from 5 to 6 also leads to 3.
void zanfopdangleequalities(int ne, std::span<const zanfoppart> parts) {
  std::vector<int> rep(sz(ne));
  for (int k = 0; k < ne; ++k) rep[sz(k)] = k;
  for (zanop* op : flatten(parts)) {
    if (op->left != -1 && within(op->left, ne)) op->left = rep[sz(op->left)];
    if (readsright(*op) && within(op->right, ne)) op->right = rep[sz(op->right)];
    if (!hastarget(*op) || !within(op->target, ne)) continue;
    rep[sz(op->target)] = op->opcode == kCopy && within(op->right, ne) ? rep[sz(op->right)]
                                                                        : op->target;
  }
}

// Backward liveness pass: an operation with a target survives only if a later one reads that
// target. Propagated copies lose their readers and disappear here.
void zanfopremoveextraneous(int ne, std::span<const zanfoppart> parts) {
  std::vector<zanop*> ops = flatten(parts);
  std::vector<char> live(sz(ne), 0), drop(ops.size(), 0);
  for (std::size_t k = ops.size(); k-- > 0;) {
    const zanop& op = *ops[k];
    if (hastarget(op)) {
      const bool selfcopy = op.opcode == kCopy && op.right == op.target;
      if (selfcopy || !within(op.target, ne) || live[sz(op.target)] == 0) {
        drop[k] = 1;
        continue;
      }
      // The target is cleared before the operands are marked. An operation that reads and writes
      // slot 4 needs the older value, so 4 must be live again above it.
      live[sz(op.target)] = 0;
    }
    if (op.left != -1 && within(op.left, ne)) live[sz(op.left)] = 1;
    if (readsright(op) && within(op.right, ne)) live[sz(op.right)] = 1;
  }
  int base = 0;
  for (const zanfoppart& part : parts) {
    // The old count is saved because compact changes it, while drop is still laid out by the old
    // positions.
    const int n = *part.count;
    compact(part, drop, base);
    base += n;
  }
}

int zanfopcompress(int ne, std::span<int> map, std::span<const zanfoppart> parts) {
  std::vector<zanop*> ops = flatten(parts);
  // Backward pass: reads of each value, and which slots are only read.
  std::vector<int> reads(sz(ne), 0), readcount(ops.size(), 0);
  std::vector<char> mark(sz(ne), 0);   // 0 unmarked, 1 read, 2 written
  for (std::size_t k = ops.size(); k-- > 0;) {
    const zanop& op = *ops[k];
    if (hastarget(op) && within(op.target, ne)) {
      // The reads seen so far belong to the value written here. The counter restarts for the
      // slot's earlier value, which this operation's own operands may still read.
      readcount[k] = reads[sz(op.target)];
      reads[sz(op.target)] = 0;
      mark[sz(op.target)] = 2;
    }
    const auto count = [&](int s) {
      if (!within(s, ne)) return;
      ++reads[sz(s)];
      if (mark[sz(s)] == 0) mark[sz(s)] = 1;
    };
    if (op.left != -1) count(op.left);
    if (readsright(op)) count(op.right);
  }
  Compressor c{ne, std::vector<int>(sz(ne), 0), std::vector<int>(sz(ne), -1),
               std::vector<char>(sz(ne), 0), -1, {}, 0};
  for (int& m : map) m = -1;
  for (int s = 0; s < ne; ++s) {
    if (mark[sz(s)] != 1) continue;
    c.readonly[sz(s)] = 1;
    // Slots that are only read get the lowest numbers in ascending order: if these are 1 and 4,
    // they become 0 and 1. Untouched slots keep -1 in the map.
    c.current[sz(s)] = c.fresh++;
    map[sz(s)] = c.current[sz(s)];
  }
  c.link.assign(sz(c.fresh), -1);
  // Forward pass: a slot is pushed on the free list after its value's last read.
  for (std::size_t k = 0; k < ops.size(); ++k) {
    zanop& op = *ops[k];
    bool leftfreed = false, rightfreed = false;
    if (op.left != -1) leftfreed = c.read(op.left);
    // read has already replaced op.left, so the new number is pushed. When both operands are the
    // same slot, two reads were counted and only the right one can free it.
    if (leftfreed) zanfoppushstack(c.head, c.link.data(), op.left);
    if (readsright(op)) rightfreed = c.read(op.right);
    if (!hastarget(op) || !within(op.target, ne)) {
      if (rightfreed) zanfoppushstack(c.head, c.link.data(), op.right);
      continue;
    }
    // A right operand read for the last time hands its slot straight to the target. Otherwise take
    // may return the slot the left operand has just released, so a target can share a slot with an
    // operand.
    const int slot = rightfreed ? op.right : c.take();
    c.current[sz(op.target)] = slot;
    c.remaining[sz(op.target)] = readcount[k];
    // Later writes overwrite this entry, so the map ends with the new slot of each old slot's last
    // value.
    map[sz(op.target)] = slot;
    op.target = slot;
  }
  return c.fresh;
}

// Only a flag of exactly 1 removes an operation. The new count is returned and the caller has to
// store it.
int zanremoveops(int n, zanop* ops, const int* flags) {
  int kept = 0;
  for (int k = 0; k < n; ++k)
    if (flags[k] != 1) ops[kept++] = ops[k];
  return kept;
}

void zanfoppushstack(int& head, int* link, int k) {
  link[k] = head;
  head = k;
}

// Gives the slot pushed last, or -1 when the list is empty.
int zanfoppopstack(int& head, int* link) {
  const int k = head;
  if (k < 0) return -1;
  head = link[k];
  link[k] = -1;
  return k;
}
