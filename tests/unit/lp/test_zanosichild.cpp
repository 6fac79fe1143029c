// The child process of a node MIP solve ends with its parent, whatever ends the parent. The
// parent here is a process of the test's own, with the program's signal handlers, that runs a
// MIP solve in a child; a test hook holds the child inside its solve (at the first event of
// its search) until it is told to stop, or for ever. The test process takes in the orphans of
// its children (a subreaper), so that it sees the child end once the parent is gone.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "frontend/zansignal.h"
#include "newsolver/core/zancorecalls.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zanosi.h"
#include "newsolver/lp/zanosistate.h"

namespace {

int reportfd = -1;       // where the MIP solve's child writes its pid
bool responsive = false; // the held child stops when an interrupt reaches it

void holdchild() {
  zanosi::OsiState& s = zanosi::state();
  if (!s.inchild) return;
  const pid_t self = getpid();
  if (reportfd >= 0) {
    (void)!write(reportfd, &self, sizeof self);
    close(reportfd);
    reportfd = -1;
  }
  while (!(responsive && zanosi::cancelflags() != 0)) pause();
}

// min -(5x + 4y + 3z): 2x + 3y + z <= 5, 4x + y + 2z <= 11, 3x + 4y + 2z <= 8, integers in
// [0, 10], in slot 1, solved in a child.
[[noreturn]] void runparent(int fd, bool stops) {
  zansetsignalhandler();
  zanspace = zaninitialspace_();
  zanspace.maxtime = 500;
  zanosiinit_(2, 1);
  zanosiinitlp_(1);
  const int starts[] = {0, 3, 6, 9}, rows[] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
  const double vals[] = {2, 4, 3, 3, 1, 4, 1, 2, 2}, lo[] = {0, 0, 0}, up[] = {10, 10, 10};
  const double obj[] = {-5, -4, -3}, rlo[] = {-1e51, -1e51, -1e51}, rup[] = {5, 11, 8};
  zanosiloadprob_(1, 3, 3, starts, rows, vals, lo, up, obj, rlo, rup);
  for (int j = 0; j < 3; ++j) zanosisetint_(1, j);
  zanosi::OsiState& s = zanosi::state();
  s.mipsapart = true;
  s.eventhook = holdchild;
  reportfd = fd;
  responsive = stops;
  double x[3] = {}, bound = 0, value = 0;
  int status = 0, nsol = 0;
  zanosisolvemip_(1, nullptr, x, 100, status, bound, value, 1e-6, 1e-4, 1e-7, 1e-7, 0, 0, 10, -1,
                  1e51, 1, nsol);
  _exit(0);
}

struct ChildCase {
  const char* name;
  int signal;      // sent to the parent alone
  bool responsive; // the child stops on the interrupt the parent passes on
  double within;   // seconds in which the child must be gone
};

// A process that ended: reaped here (it became this process's child once its parent was
// gone), or reaped by its parent before the parent ended.
bool gone(pid_t pid) {
  int st = 0;
  const pid_t r = waitpid(pid, &st, WNOHANG);
  return r == pid || (r < 0 && errno == ECHILD);
}

class ChildEndsWithParent : public ::testing::TestWithParam<ChildCase> {};

TEST_P(ChildEndsWithParent, WhateverEndsTheParent) {
  const ChildCase& c = GetParam();
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // The parent's interrupt path writes the run's files where it runs.
  char dir[] = "/tmp/zanchild-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t parent = fork();
  if (parent == 0) {
    close(fds[0]);
    if (chdir(dir) != 0) _exit(2);
    runparent(fds[1], c.responsive);
  }
  close(fds[1]);
  pid_t child = -1;
  pollfd pfd{fds[0], POLLIN, 0};
  ASSERT_EQ(poll(&pfd, 1, 20000), 1);
  ASSERT_EQ(read(fds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  close(fds[0]);
  ASSERT_GT(child, 0);
  ASSERT_EQ(kill(parent, c.signal), 0);
  int st = 0;
  ASSERT_EQ(waitpid(parent, &st, 0), parent);
  if (c.signal == SIGKILL) {
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL);
  } else {
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 130) << st;  // the interrupt's status
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(c.within);
  bool ended = gone(child);
  while (!ended && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ended = gone(child);
  }
  EXPECT_TRUE(ended);
  if (!ended) kill(child, SIGKILL), waitpid(child, &st, 0);
  std::filesystem::remove_all(dir);
}

// SIGKILL of the parent; SIGTERM and SIGINT, passed on to a child that stops on them; and
// SIGTERM to a parent whose child does not stop, which the forced end five seconds later ends.
const ChildCase kChildCases[] = {
    {"sigkill", SIGKILL, false, 2},
    {"sigterm", SIGTERM, true, 2},
    {"sigint", SIGINT, true, 2},
    {"sigterm_forced_end", SIGTERM, false, 2},
};

INSTANTIATE_TEST_SUITE_P(Lp, ChildEndsWithParent, ::testing::ValuesIn(kChildCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
