// The pair over two processes: participant A here, participant B in a child process started with
// the pair's GUID prefixes, indices and this test's ports on its command line. Each asserts the
// other's participant and endpoint by hand; the child's reader hears the writer's HEARTBEAT, owes
// no historical data any more and acknowledges, and this writer receives that ACKNACK from the
// other process. The child's exit status is its test's.
#include <gtest/gtest.h>
#include <signal.h>

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "presentation/tests/fixtures/process_pair.h"

namespace korvane::test {
namespace {

using ProcessPair = ProcessPairTest;

KORVANE_CHILD_MODE(process_pair_reader) {
  return ProcessPair_runChild(argc, argv, "ProcessPair.DISABLED_ReaderSideInTheChild");
}

TEST_F(ProcessPair, ParticipantsInTwoProcessesMatchAndAcknowledge) {
  startWithChild("process_pair_reader");
  if (HasFatalFailure()) return;
  child_.release();
  EXPECT_EQ(0, child_.finish(30000)) << "the child's test failed";
}

// A child told no ports (no default ports are taken) refuses to run, with its own exit status.
TEST_F(ProcessPair, AChildWithoutARoleRefusesToRun) {
  ASSERT_EQ("", child_.prepare());
  ProcessPairRole none;
  none.releaseFile = child_.releaseFile();
  none.portBase = 0;  // no default ports: a child given none refuses
  none.parent = getpid();
  ASSERT_TRUE(child_.start("process_pair_reader", none));
  EXPECT_EQ(2, child_.finish(20000));
}

// A child that its test lets go of while it still runs (its test failed or ended early) is
// killed and reaped then: nothing of it is left, neither the process nor its directory with what
// the test and the child wrote there (a file of events, besides the child's own).
TEST_F(ProcessPair, AChildStillRunningIsKilledAndReapedWhenItsTestLetsGo) {
  pid_t pid = -1;
  std::string directory;
  {
    PairChild child;
    ASSERT_EQ("", child.prepare());
    directory = child.directory();
    std::ofstream(directory + "/events") << "ready\n";
    ProcessPairRole r = role_;
    r.index = 1;
    r.releaseFile = child.releaseFile();
    ASSERT_TRUE(child.start("process_pair_reader", r));
    pid = child.pid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(0, kill(pid, 0)) << "the child runs";
  }
  errno = 0;
  EXPECT_EQ(-1, kill(pid, 0));
  EXPECT_EQ(ESRCH, errno) << "the child was killed and reaped";
  ASSERT_FALSE(directory.empty());
  EXPECT_NE(0, access(directory.c_str(), F_OK)) << directory << " left behind";
}

// The pair with the teardown of the tests of two processes: the child is let finish and must pass,
// unless the test skipped or never started it. The teardown also checks that no child is left.
class ProcessPairSkip : public ProcessPairTest {
 protected:
  void TearDown() override {
    const pid_t pid = child_.pid();
    finishChild(20000, "the child's test failed");
    if (pid > 0) {
      errno = 0;
      EXPECT_EQ(-1, kill(pid, 0));
      EXPECT_EQ(ESRCH, errno) << "the child was ended and reaped";
    }
    ProcessPairTest::TearDown();
  }
};

// A test that skips once its child runs (as one that finds part of its ground missing would) ends
// the child and stays a skip: the child, which never met the parent's endpoints, is not asked how
// its test went.
TEST_F(ProcessPairSkip, ATestThatSkipsAfterStartingItsChildEndsItAndStaysSkipped) {
  startChild("process_pair_reader");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(child_.running());
  GTEST_SKIP() << "skipped with its child running";
}

// A test that skips before it starts its child is a skip, not a child that failed.
TEST_F(ProcessPairSkip, ATestThatSkipsBeforeStartingItsChildStaysSkipped) {
  GTEST_SKIP() << "skipped before its child was started";
}

// Run only as the child of the first test.
TEST_F(ProcessPair, DISABLED_ReaderSideInTheChild) {
  startInChild([] {});
  if (HasFatalFailure()) return;
  EXPECT_TRUE(waitForRelease()) << "the parent did not let the child finish";
}

}  // namespace
}  // namespace korvane::test
