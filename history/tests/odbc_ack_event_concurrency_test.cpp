// The acknowledgement event of a history kept in a database against its history: the event sweeps
// what the readers acknowledged every "ack_period", and a history destroyed while its event is due
// and the event thread waits for the writer's area the test holds is left alone by the event (the
// token goes back exactly once, nothing of the history is read or written after it went).
#include <gtest/gtest.h>

#include <string>

#include "history/odbc_history.h"
#include "history/odbc_plugin.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_history_property.h"
#include "history/tests/odbc_event_wait.h"
#include "history/tests/odbc_plugin_fixture.h"
#include "history/virtual_writer_list.h"
#include "testsupport/odbc_fake_driver.h"

namespace {

using korvane::test::Attributes;
using korvane::test::fakeConnection;
using korvane::test::FakeOdbcDriver;
using korvane::test::makePlugin;
using korvane::test::WriterSide;

using korvane::test::EventsLogCapture;
using korvane::test::waitForEvents;

class OdbcAckEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_ = QEXOsapiHeap_g_outstandingAllocations.load();
    FakeOdbcDriver::instance().reset("SQLite", "3.40.1");
    plugin_ = makePlugin(&side_, Attributes{});
    ASSERT_NE(nullptr, plugin_);
    // Application-acknowledging, keyed, transient local, no sample maximum: the period stands.
    property_.make(harness_, true, true, true, -1);
  }
  void TearDown() override {
    harness_.plugin = nullptr;
    harness_.history = nullptr;
    if (plugin_ != nullptr) {
      EXPECT_EQ(0, plugin_->parent.destroy(&plugin_->parent));
    }
    EXPECT_EQ(0, FakeOdbcDriver::instance().openHandles());
    EXPECT_TRUE(FakeOdbcDriver::instance().misuse().empty());
    EXPECT_EQ(heap_, QEXOsapiHeap_g_outstandingAllocations.load());
  }

  ZOVA_WriterHistory_Plugin *p() { return &plugin_->parent; }
  int32_t create(ZOVA_WriterHistory_Handle **history, const char *ackPeriodMs) {
    return korvane::test::OdbcHistory_create(p(), history, property_, harness_,
                                             {{"dsn", "fake"},
                                              {"driver_ptr", FakeOdbcDriver::recordText()},
                                              {"ack_period", ackPeriodMs}},
                                             harness_.writerGuid, harness_.writerGuid, side_.area);
  }
  // A history with ack_period 1 ms and one application-acknowledging reader, made inside the area.
  void createWithReader(ZOVA_WriterHistory_Handle **history) {
    side_.enter();
    ASSERT_EQ(0, create(history, "1")) << log_.text();
    harness_.plugin = p();
    harness_.history = *history;
    EXPECT_EQ(0, harness_.assertAppAckReader(1));
    // As after the first write of the writer's own samples: its acknowledgements reach the rows.
    static_cast<WriterHistoryOdbcHistory *>(*history)->ownVirtualWriterUnused = 0;
    side_.leave();
  }
  int32_t tokens() { return WriterHistoryOdbcPlugin_getEventTokenCount(plugin_); }
  int32_t areaReferences() { return REDAExclusiveArea_getReferenceCount(side_.area); }
  bool eventWaitsForTheArea() { return waitForEvents([&] { return areaReferences() == 1; }); }
  // Executions of the statements that write application acknowledgements into the rows.
  int appAckUpdates() {
    side_.enter();
    const int n = appAckUpdatesInTheArea();
    side_.leave();
    return n;
  }
  // The same, by a caller that holds the writer's area.
  int appAckUpdatesInTheArea() {
    int n = 0;
    for (const std::string &sql : FakeOdbcDriver::instance().sqlTexts(korvane::test::OdbcEntry::Execute)) {
      n += sql.find("is_appack") != std::string::npos ? 1 : 0;
    }
    return n;
  }
  // Whether a virtual writer waits on the application-acknowledgement change list, read inside
  // the writer's area.
  bool appAckQueued(WriterHistoryOdbcHistory *h) {
    side_.enter();
    const bool queued = REDAInlineList_getFirst(&h->virtualWriterList->appAckDirtyList) != nullptr;
    side_.leave();
    return queued;
  }
  // The reader acknowledges [first, last] of the writer (under the area, as the driver calls).
  // *updatesInTheArea (when given): the acknowledgement updates counted before the area is given
  // back, so that an event run after it cannot be among them.
  void acknowledge(int64_t first, int64_t last, int *updatesInTheArea = nullptr) {
    korvane::test::OwnIntervalList list({{first, last}});
    side_.enter();
    EXPECT_EQ(0, harness_.appAck(1, list.get())) << log_.text();
    if (updatesInTheArea != nullptr) *updatesInTheArea = appAckUpdatesInTheArea();
    side_.leave();
  }

  EventsLogCapture log_;
  WriterSide side_;
  WriterHistoryOdbcPlugin *plugin_ = nullptr;
  korvane::history_harness::HistoryHarness harness_;
  korvane::test::OdbcHistoryProperty property_;
  int64_t heap_ = 0;
};

// With a positive period an acknowledgement only queues its virtual writer; the event takes it off
// the queue (the rows are written then) at its next run, and again after the next acknowledgement.
TEST_F(OdbcAckEventTest, TheEventSweepsWhatWasAcknowledgedEveryPeriod) {
  ZOVA_WriterHistory_Handle *history = nullptr;
  ASSERT_NO_FATAL_FAILURE(createWithReader(&history));
  auto *h = static_cast<WriterHistoryOdbcHistory *>(history);
  for (int64_t round = 1; round <= 3; ++round) {
    const int before = appAckUpdates();
    int afterAcknowledgement = -1;
    ASSERT_NO_FATAL_FAILURE(acknowledge(1, round, &afterAcknowledgement));
    // The acknowledgement itself only queues the writer (counted before the event can run).
    EXPECT_EQ(before, afterAcknowledgement);
    EXPECT_TRUE(waitForEvents([&] { return !appAckQueued(h); })) << "round " << round << ": " << log_.text();
    EXPECT_LT(before, appAckUpdates()) << "round " << round;
  }
  EXPECT_EQ(0, h->inErrorState.load()) << log_.text();
  side_.enter();
  EXPECT_EQ(0, p()->destroy_history(p(), history));
  side_.leave();
  EXPECT_TRUE(waitForEvents([&] { return tokens() == 0; }));
}

// A failing sweep puts the history into its error state and ends the event (its token back).
TEST_F(OdbcAckEventTest, AFailedSweepPutsTheHistoryIntoItsErrorState) {
  ZOVA_WriterHistory_Handle *history = nullptr;
  ASSERT_NO_FATAL_FAILURE(createWithReader(&history));
  auto *h = static_cast<WriterHistoryOdbcHistory *>(history);
  FakeOdbcDriver::instance().failCall(korvane::test::OdbcEntry::Execute, "is_appack", "HY000", 1, -1);
  ASSERT_NO_FATAL_FAILURE(acknowledge(1, 5));
  ASSERT_TRUE(waitForEvents([&] { return h->inErrorState.load() == 1; })) << log_.text();
  // The history's own token plus the connection's; the event's reference went with its end.
  side_.enter();
  EXPECT_EQ(2, tokens());
  REDASequenceNumber sn{};
  REDASequenceNumber virtualSn{};
  const int32_t session = 0;
  EXPECT_EQ(2, p()->get_first_available_sn(p(), &sn, &virtualSn, history, 1, &session));
  side_.leave();
  EXPECT_TRUE(log_.contains("change app ack state")) << log_.text();
  side_.enter();
  p()->destroy_history(p(), history);
  side_.leave();
  EXPECT_TRUE(waitForEvents([&] { return tokens() == 0; }));
}

// The writer destroys its history inside its area while the acknowledgement event is due, every
// millisecond: in odd rounds the event thread already waits for the area when the history goes,
// in even ones the event is still pending. Every token goes back exactly once, the area is
// referenced only while the event may enter it, and the withdrawn event touches nothing of the
// history: the records handed out again by the pool never come out in the error state.
TEST_F(OdbcAckEventTest, HistoryDestroyedWhileItsAckEventWaitsForTheArea) {
  int blockedRounds = 0;
  for (int round = 0; round < 1000; ++round) {
    side_.enter();
    ZOVA_WriterHistory_Handle *history = nullptr;
    ASSERT_EQ(0, create(&history, "1")) << "round " << round << ": " << log_.text();
    auto *h = static_cast<WriterHistoryOdbcHistory *>(history);
    ASSERT_EQ(0, h->inErrorState.load()) << "round " << round;
    if (round % 2 == 1) {
      ASSERT_TRUE(eventWaitsForTheArea()) << "round " << round;
      ++blockedRounds;
    }
    ASSERT_EQ(0, p()->destroy_history(p(), history)) << "round " << round << ": " << log_.text();
    side_.leave();
    ASSERT_TRUE(waitForEvents([&] { return tokens() == 0; })) << "round " << round << ": " << tokens() << " tokens";
    ASSERT_TRUE(waitForEvents([&] { return areaReferences() == 0; })) << "round " << round;
  }
  EXPECT_EQ(500, blockedRounds);
  EXPECT_FALSE(log_.contains("already free")) << log_.text();
  EXPECT_FALSE(log_.contains("!enter EA")) << log_.text();
  EXPECT_FALSE(log_.contains("not allowed due to previous error")) << log_.text();
  EXPECT_FALSE(log_.contains("precondition")) << log_.text();
}

}  // namespace
