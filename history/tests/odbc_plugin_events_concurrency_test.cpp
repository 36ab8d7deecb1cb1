// The plug-in's event thread against its owners: the periodic commit of a batched connection, a
// connection released while its commit event is due and the event thread waits for the writer's
// area the test holds (the token goes back exactly once and the event touches nothing of the
// released connection), and a plug-in destroyed while withdrawn events are still pending (the
// event thread ends first and leaves no thread behind).
#include <gtest/gtest.h>

#include "history/odbc_history.h"
#include "history/odbc_plugin.h"
#include "history/tests/history_harness.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/odbc_event_wait.h"
#include "history/tests/odbc_plugin_fixture.h"
#include "testsupport/odbc_fake_driver.h"
#include "testsupport/proc_counters.h"

namespace {

using korvane::test::Attributes;
using korvane::test::fakeConnection;
using korvane::test::FakeOdbcDriver;
using korvane::test::makePlugin;
using korvane::test::WriterSide;

using korvane::test::EventsLogCapture;

template <typename F>
bool waitFor(F condition) {
  return korvane::test::waitForEvents(condition);
}

class OdbcPluginEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_ = QEXOsapiHeap_g_outstandingAllocations.load();
    FakeOdbcDriver::instance().reset("SQLite", "3.40.1");
  }
  void TearDown() override {
    if (plugin_ != nullptr) {
      EXPECT_EQ(0, plugin_->parent.destroy(&plugin_->parent));
    }
    EXPECT_EQ(0, FakeOdbcDriver::instance().openHandles());
    EXPECT_TRUE(FakeOdbcDriver::instance().misuse().empty());
    EXPECT_EQ(heap_, QEXOsapiHeap_g_outstandingAllocations.load());
  }

  int32_t tokens() { return WriterHistoryOdbcPlugin_getEventTokenCount(plugin_); }
  int32_t areaReferences() { return REDAExclusiveArea_getReferenceCount(side_.area); }
  // Waits (within the generous bound) until the event thread has reached the area the test holds
  // and waits on it (it references the area then); true when it did.
  bool eventWaitsForTheArea() { return waitFor([&] { return areaReferences() == 1; }); }
  // After the owner went and the test left the area: the token back, the area no longer referenced.
  void expectEventsEnded(int round) {
    ASSERT_TRUE(waitFor([&] { return tokens() == 0; })) << "round " << round << ": " << tokens() << " tokens";
    ASSERT_TRUE(waitFor([&] { return areaReferences() == 0; })) << "round " << round;
  }
  WriterHistoryOdbcDatabaseConnection *batched(const char *periodMs) {
    Attributes a = fakeConnection();
    a.set("checkpoint_period", periodMs);
    WriterHistoryOdbcDatabaseConnection *cx = nullptr;
    EXPECT_EQ(1, WriterHistoryOdbcPlugin_createDatabaseConnection(&cx, plugin_, 0, side_.area, a.seq()));
    return cx;
  }

  EventsLogCapture log_;
  WriterSide side_;
  WriterHistoryOdbcPlugin *plugin_ = nullptr;
  int64_t heap_ = 0;
};

TEST_F(OdbcPluginEventsTest, CommitEventCommitsBatchedChangesEveryPeriod) {
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  side_.enter();
  WriterHistoryOdbcDatabaseConnection *cx = batched("1");
  ASSERT_NE(nullptr, cx);
  cx->pendingChanges = 5;
  const int commits = FakeOdbcDriver::instance().commitCount();
  side_.leave();
  ASSERT_TRUE(waitFor([&] { return FakeOdbcDriver::instance().commitCount() >= commits + 3; }));
  side_.enter();
  EXPECT_EQ(0, cx->pendingChanges);
  EXPECT_EQ(1, WriterHistoryOdbcPlugin_cleanupDatabaseConnection(plugin_, cx, 0, 0));
  side_.leave();
  ASSERT_TRUE(waitFor([&] { return tokens() == 0; }));
  EXPECT_EQ(0, areaReferences());
}

// The writer releases its connection inside its area while the commit event is due: in some
// rounds the event thread already waits for the area, in others the event is still pending. The
// token goes back exactly once in every round, the area is referenced only while the event thread
// may enter it, and nothing of the released connection is used.
TEST_F(OdbcPluginEventsTest, ConnectionReleasedWhileItsCommitEventWaitsForTheArea) {
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  int blockedRounds = 0;
  for (int round = 0; round < 1000; ++round) {
    side_.enter();
    WriterHistoryOdbcDatabaseConnection *cx = batched("1");
    ASSERT_NE(nullptr, cx);
    if (round % 2 == 1) {
      // Odd rounds: the event thread waits for the area when the owner goes.
      ASSERT_TRUE(eventWaitsForTheArea()) << "round " << round;
      ++blockedRounds;
    }
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_cleanupDatabaseConnection(plugin_, cx, 0, 0));
    side_.leave();
    ASSERT_NO_FATAL_FAILURE(expectEventsEnded(round));
  }
  // The race the test is about happened in every odd round.
  EXPECT_EQ(500, blockedRounds);
  EXPECT_FALSE(log_.contains("precondition")) << log_.text();
  EXPECT_FALSE(log_.contains("already free")) << log_.text();
  EXPECT_FALSE(log_.contains("!enter EA")) << log_.text();
}

// The same race through a history: its connection commits every millisecond, and the writer
// destroys the history inside its area while the commit event is due.
TEST_F(OdbcPluginEventsTest, HistoryDestroyedWhileItsCommitEventWaitsForTheArea) {
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  korvane::history_harness::HistoryHarness harness;
  korvane::history_harness::HarnessConfig config;
  config.keepAll = true;
  config.durable = true;
  ZOVA_WriterHistory_Property property = harness.property(config);
  QEXEncapsulationInfo encapsulation{1, 0, 0, 0};
  ZOVA_WriterHistory_SizeAndAlignment sampleSize{64, 4};
  ZOVA_WriterHistory_SizeAndAlignment keySize{20, 4};
  property.inlineQosMaxSize = 64;
  property.encapsulationCount = 1;
  property.encapsulationInfos = &encapsulation;
  property.serializedSampleMaxSizes = &sampleSize;
  property.serializedKeyMaxSizes = &keySize;
  const MIGRtpsGuid writer = {{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x00000102u};
  Attributes a = fakeConnection();
  a.set("checkpoint_period", "1");
  ZOVA_WriterHistory_Plugin *p = &plugin_->parent;
  int blockedRounds = 0;
  for (int round = 0; round < 1000; ++round) {
    side_.enter();
    ZOVA_WriterHistory_Handle *history = nullptr;
    ASSERT_EQ(0, p->create_history(p, &history, &property, &harness.listener, &writer, &writer, a.seq(),
                                   &harness.clock.clock, side_.area))
        << log_.text();
    if (round % 2 == 1) {
      // Odd rounds: the event thread waits for the area when the owner goes.
      ASSERT_TRUE(eventWaitsForTheArea()) << "round " << round;
      ++blockedRounds;
    }
    ASSERT_EQ(0, p->destroy_history(p, history));
    side_.leave();
    ASSERT_NO_FATAL_FAILURE(expectEventsEnded(round));
  }
  EXPECT_EQ(500, blockedRounds);
  EXPECT_FALSE(log_.contains("already free")) << log_.text();
  EXPECT_FALSE(log_.contains("!enter EA")) << log_.text();
}

// Destroying the plug-in right after its last connection went, with the withdrawn commit event
// (and one still scheduled for an hour) pending: the event thread is stopped and joined before
// anything it uses is freed, and no thread is left.
TEST_F(OdbcPluginEventsTest, PluginDestroyedWithWithdrawnEventsPendingLeavesNoThread) {
  // A first plug-in with its thread, so that whatever the process starts along with the first
  // thread it makes (a sanitizer's own) is counted before.
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  EXPECT_EQ(0, plugin_->parent.destroy(&plugin_->parent));
  plugin_ = nullptr;
  const int before = korvane::test::threadCount();
  for (int round = 0; round < 50; ++round) {
    plugin_ = makePlugin(&side_, Attributes{});
    ASSERT_NE(nullptr, plugin_);
    side_.enter();
    WriterHistoryOdbcDatabaseConnection *withdrawn = batched("3600000");
    WriterHistoryOdbcDatabaseConnection *due = batched("1");
    ASSERT_NE(nullptr, withdrawn);
    ASSERT_NE(nullptr, due);
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_cleanupDatabaseConnection(plugin_, withdrawn, 0, 0));
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_cleanupDatabaseConnection(plugin_, due, 0, 0));
    side_.leave();
    EXPECT_EQ(0, plugin_->parent.destroy(&plugin_->parent));
    plugin_ = nullptr;
    EXPECT_EQ(0, REDAExclusiveArea_getReferenceCount(side_.area));
    EXPECT_EQ(before, korvane::test::threadCountSettledAt(before));
  }
  EXPECT_FALSE(log_.contains("!delete")) << log_.text();
}

}  // namespace
