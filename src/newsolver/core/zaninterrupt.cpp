// The pending interrupt and the texts kept for a forced end. A signal handler may read a
// kept text at any moment, also while a new one is being kept: every text has two slots,
// the new one is built in the slot the handler does not read, and the handler is then
// pointed to it by one signal-safe store.
#include "newsolver/core/zaninterrupt.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>

namespace zaninterrupt {

namespace {

volatile std::sig_atomic_t waiting = 0;   // signal number waiting, 0 for none

struct Kept {
  std::string path;   // empty: nothing kept
  std::string text;
};

struct TwoSlots {
  Kept slot[2];
  volatile std::sig_atomic_t current = -1;   // the slot a handler reads, -1 for none
};

TwoSlots timerecord;
TwoSlots table;
void (*tablekeeper)(bool) = nullptr;

std::string trimmed(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(name.substr(0, end + 1));
}

void keep(TwoSlots& s, std::string_view path, std::string_view text) {
  const int next = s.current == 0 ? 1 : 0;
  Kept& k = s.slot[next];
  k.path = text.empty() ? std::string() : trimmed(path);
  k.text.assign(text);
  std::atomic_signal_fence(std::memory_order_seq_cst);   // the slot is complete ...
  s.current = next;                                      // ... before the handler sees it
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void writeall(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void writeslot(const TwoSlots& s, int flags) {
  const int c = s.current;
  if (c < 0) return;
  const Kept& k = s.slot[c];
  if (k.path.empty()) return;
  const int fd = ::open(k.path.c_str(), flags, 0666);
  if (fd < 0) return;
  writeall(fd, k.text);
  ::close(fd);
}

}  // namespace

void note(int signal) { waiting = signal; }
int pending() { return static_cast<int>(waiting); }
void clear() { waiting = 0; }

void keeptimerecord(std::string_view path, std::string_view text) { keep(timerecord, path, text); }
void keeptable(std::string_view path, std::string_view text) { keep(table, path, text); }
void settablekeeper(void (*keeper)(bool)) { tablekeeper = keeper; }

void refreshtable(bool thorough) {
  if (tablekeeper != nullptr) tablekeeper(thorough);
}

void writekept() {
  const int saved = errno;
  writeslot(timerecord, O_WRONLY | O_TRUNC);   // no O_CREAT: only a time file that exists
  writeslot(table, O_WRONLY | O_APPEND | O_CREAT);
  errno = saved;
}

void reset() {
  waiting = 0;
  tablekeeper = nullptr;
  for (TwoSlots* s : {&timerecord, &table}) {
    s->current = -1;
    s->slot[0] = {};
    s->slot[1] = {};
  }
}

}  // namespace zaninterrupt
