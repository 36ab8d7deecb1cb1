// The pair over two processes: participant A here, participant B in a child process started with
// the pair's GUID prefixes, indices and this test's ports on its command line. Each asserts the
// other's participant and endpoint by hand; the child's reader hears the writer's HEARTBEAT, owes
// no historical data any more and acknowledges, and this writer receives that ACKNACK from the
// other process. The child's exit status is its test's.
#include <gtest/gtest.h>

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

// Run only as the child of the test above.
TEST_F(ProcessPair, DISABLED_ReaderSideInTheChild) {
  startInChild([] {});
  if (HasFatalFailure()) return;
  EXPECT_TRUE(waitForRelease()) << "the parent did not let the child finish";
}

}  // namespace
}  // namespace korvane::test
