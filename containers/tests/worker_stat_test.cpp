// Worker statistics: registration as per-worker objects, zeroed records per worker, prints.
#include <gtest/gtest.h>

#include <string>

#include "containers/tests/log_capture.h"
#include "containers/worker_stat.h"

namespace {

using korvane::test::ContainersLogCapture;

// Two workers share one factory, and its four per-worker slots leave room for both registrations.
// The log masks belong to the modules and not to the factory, so SetUp saves them before opening
// every bit, and TearDown puts the saved values back for the tests that follow.
class WorkerStatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = REDAWorkerFactory_new(4);
    ASSERT_NE(nullptr, factory);
    a = REDAWorkerFactory_createWorker(factory, "a");
    b = REDAWorkerFactory_createWorker(factory, "b");
    QEXNetioLog_getBitmaps(&netioSub, &netioInst);
    COMMENDLog_getBitmaps(&commendSub, &commendInst);
    QEXNetioLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
    COMMENDLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
  }
  void TearDown() override {
    QEXNetioLog_setBitmaps(netioSub, netioInst);
    COMMENDLog_setBitmaps(commendSub, commendInst);
    REDAWorkerFactory_delete(factory);
  }
  REDAWorkerFactory *factory = nullptr;
  REDAWorker *a = nullptr, *b = nullptr;
  uint32_t netioSub = 0, netioInst = 0, commendSub = 0, commendInst = 0;
};

// Each worker gets its own zeroed record; finalize needs a worker and, without one, leaves the
// registration in place.
TEST_F(WorkerStatTest, EachWorkerGetsItsOwnRecordUntilFinalize) {
  ContainersLogCapture log;
  ASSERT_EQ(1, QEXNetioWorkerStat_init(factory));
  ASSERT_EQ(1, COMMENDWorkerStat_init(factory));
  auto *na = static_cast<QEXNetioWorkerStat *>(REDAWorker_assertObject(a, QEXNetioWorkerStat_g_objectPerWorker));
  auto *nb = static_cast<QEXNetioWorkerStat *>(REDAWorker_assertObject(b, QEXNetioWorkerStat_g_objectPerWorker));
  auto *ca = static_cast<COMMENDWorkerStat *>(REDAWorker_assertObject(a, COMMENDWorkerStat_g_objectPerWorker));
  ASSERT_TRUE(na && nb && ca);
  EXPECT_NE(na, nb);
  EXPECT_NE(static_cast<void *>(na), static_cast<void *>(ca));
  EXPECT_EQ(0u, na->sent.low);
  EXPECT_EQ(0, ca->timeHandedOff.sec);
  // Distinct pointers alone would not prove separate storage, so a's record is changed and b's
  // must still read 0.
  na->sent.low = 3;
  EXPECT_EQ(0u, nb->sent.low);

  // A refused finalize must leave the global registration and a's record as they were, because the
  // later call with a worker still needs both.
  QEXNetioWorkerStat_finalize(factory, nullptr);
  EXPECT_TRUE(log.contains("QEXNetioWorkerStat_finalize:!precondition"));
  ASSERT_NE(nullptr, QEXNetioWorkerStat_g_objectPerWorker);
  EXPECT_EQ(na, REDAWorker_getObject(a, QEXNetioWorkerStat_g_objectPerWorker));

  QEXNetioWorkerStat_finalize(factory, a);
  COMMENDWorkerStat_finalize(factory, a);
  EXPECT_EQ(nullptr, QEXNetioWorkerStat_g_objectPerWorker);
  EXPECT_EQ(nullptr, COMMENDWorkerStat_g_objectPerWorker);
  EXPECT_EQ(0, QEXNetioWorkerStat_init(nullptr));
  EXPECT_TRUE(log.contains("QEXNetioWorkerStat_init:!create worker-specific object"));
}

// The first number of a pair is padded to ten characters including its 0X prefix, and a zero has
// no prefix: 10 prints as 0X0000000A but 0 as 0000000000. The second number is eight hex digits
// without a prefix.
TEST_F(WorkerStatTest, PrintsEveryFieldAsAPairUnderItsLabel) {
  // The values 0x80000000 and 0xFFFFFFFF have the top bit set, so they would show a second half
  // that was handled as signed.
  QEXNetioWorkerStat netio = {{0, 5}, {1, 2}, {10, 0x80000000u}, {11, 0}, {12, 1}, {13, 0xFFFFFFFFu}};
  COMMENDWorkerStat commend = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
  ContainersLogCapture log;
  QEXNetioWorkerStat_print(&netio, "netio", 0);
  const std::string expectedNetio =
      "netio:\n"
      "   sent: (0000000000,00000005)\n"
      "   received: (0X00000001,00000002)\n"
      "   send\n"
      "      timeSendEntered: (0X0000000A,80000000)\n"
      "      timeSendExited: (0X0000000B,00000000)\n"
      "   receive\n"
      "      timeReceiveEntered: (0X0000000C,00000001)\n"
      "      timeReceiveExited: (0X0000000D,FFFFFFFF)\n";
  EXPECT_EQ(expectedNetio, log.text());

  log.clear();
  // A null label still produces the heading line, which then holds only its indentation. Each
  // level adds three spaces, so starting at 1 puts the groups at six and the fields at nine.
  COMMENDWorkerStat_print(&commend, nullptr, 1);
  const std::string expectedCommend =
      "   \n"
      "      send\n"
      "         timeSendEntered: (0X00000001,00000001)\n"
      "         timeSent: (0X00000002,00000002)\n"
      "         timeSendExited: (0X00000003,00000003)\n"
      "      receive\n"
      "         timeReceiveEntered: (0X00000004,00000004)\n"
      "         timeHandedOff: (0X00000005,00000005)\n"
      "         timeReceivedExited: (0X00000006,00000006)\n";
  EXPECT_EQ(expectedCommend, log.text());
}

}  // namespace
