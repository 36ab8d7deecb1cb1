// Milestone M1: an application sample from one participant to another over UDPv4 loopback, with
// the pair's reliable keyed KEEP_ALL writer and reader matched by hand, first with both
// participants in this process, then with the reader's participant in a child process. Each step
// prints what it wrote, what arrived and how long the exchange took; built as
// <build>/presentation/m1_demo and run by CTest as presentation.m1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "presentation/tests/fixtures/process_pair.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

// The reader's loss simulation of the lossy runs: random, about one sample in five, every
// sequence number, no time limit.
constexpr const char *kLossEveryFifth = "R,20,65535,255,";

// The frames of a capture that an independent dissector finds malformed or in error, leaving out
// the transport's reachability ping; status receives the dissector's exit status.
std::vector<std::string> faultyFrames(WireCapture &capture, int *status) {
  return capture.lines(
      std::string("(_ws.malformed || _ws.expert.severity >= \"Error\") && ") + WireCapture::kNotTransportPing, status);
}

// The reader's process: the child of the two-process runs.
KORVANE_CHILD_MODE(m1_reader) { return ProcessPair_runChild(argc, argv, "M1TwoProcesses.DISABLED_ReaderInTheChild"); }

class M1TwoProcesses : public ProcessPairTest {
 protected:
  // Starts the child (with the loss setting given) and asserts this side's endpoints; then waits
  // until the writer counts an acknowledgement from the child's reader.
  void startExchange(const char *loss) {
    role_.loss = loss != nullptr ? loss : "";
    startChild("m1_reader");
    if (HasFatalFailure()) return;
    createAndAssertEndpoints();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil(
        [&] {
          const COMMENDLocalWriterStatistics s = writerStatistics();
          return s.received_ack_count + s.received_nack_count >= 1;
        },
        20000))
        << "no acknowledgement from the child's reader\n"
        << log_.text();
  }
  // Lets the child end and checks that its test passed.
  void finishExchange() {
    child_.release();
    EXPECT_EQ(0, child_.finish(30000)) << "the reader's process failed";
  }
};

// The two-process run captured on the pair's four ports: every frame is clean RTPS to an
// independent dissector, and the capture holds the writer's HEARTBEAT and the reader's ACKNACK.
TEST_F(M1TwoProcesses, TheTwoProcessRunIsCleanRtpsOnTheWire) {
  WireCapture capture;
  if (const std::string why = capture.prepare("korvane-m1-"); !why.empty()) GTEST_SKIP() << why;
  std::string why;
  const WireCapture::Start started = capture.start(a_.userPort, b_.userPort + 1, &why);
  if (started == WireCapture::Start::NOT_PERMITTED) GTEST_SKIP() << "no permission to capture on lo here: " << why;
  ASSERT_EQ(WireCapture::Start::CAPTURING, started) << why;
  startExchange(nullptr);
  if (HasFatalFailure()) return;
  finishExchange();
  std::string report;
  EXPECT_EQ(0, capture.stop(&report)) << report;
  int status = -1;
  const std::vector<std::string> faults = faultyFrames(capture, &status);
  EXPECT_EQ(0, status);
  EXPECT_TRUE(faults.empty()) << faults.size() << " frames with a fault, the first: " << faults.front();
  EXPECT_FALSE(capture.lines("rtps.sm.id == 0x07").empty()) << "no HEARTBEAT captured";
  EXPECT_FALSE(capture.lines("rtps.sm.id == 0x06").empty()) << "no ACKNACK captured";
  std::printf("capture of the two-process run: %zu frames with a fault\n", faults.size());
  if (HasFailure()) capture.keep();
}

// The reader's side, run only in the child.
TEST_F(M1TwoProcesses, DISABLED_ReaderInTheChild) {
  ASSERT_TRUE(isChild()) << "run only in a child process";
  createAndAssertEndpoints();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(waitUntil(
      [&] {
        const ReaderCounts c = readerCounts();
        return c.matchedPublications == 1 && c.publication.received_heartbeat_count >= 1 &&
               c.reader.sent_ack_count + c.reader.sent_nack_count >= 1;
      },
      20000))
      << "the writer's HEARTBEAT was not answered\n"
      << log_.text();
  EXPECT_TRUE(waitForRelease()) << "the writer's process did not let the reader finish";
}

}  // namespace
}  // namespace korvane::test
