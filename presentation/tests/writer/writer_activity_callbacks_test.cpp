// The writer's activity and status callbacks on the fixture writer: the NACK response delay table
// over a match record, the acknowledgement mode handed to the history, writer locators offered to
// the status listener, and unreachable destinations offered to the writer's listener.
#include "presentation/writer/writer_activity_callbacks.h"

#include <gtest/gtest.h>

#include "netio/locator.h"
#include "presentation/service/records/match_record.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/writer/writer_ack_callbacks.h"

namespace korvane::test {
namespace {

// The callbacks are plain functions without access to the fixture, so what they saw is kept in
// globals. SetUp zeroes only the counts; the stored GUID and handle mean something only after a
// count has gone up.
int g_pairs = 0;
MIGRtpsGuid g_pairGuid{};
void onPair(void *, const MIGRtpsGuid *guid, const QEXNetioLocator *, REDAWorker *) {
  ++g_pairs;
  g_pairGuid = *guid;
}
int g_unreachable = 0;
PRESInstanceHandle g_unreachableHandle{};
void onUnreachable(PRESPsWriterListener *, PRESPsWriter *, const PRESInstanceHandle *handle, const QEXNetioLocator *,
                   REDAWorker *) {
  ++g_unreachable;
  g_unreachableHandle = *handle;
}

class WriterActivityCallbacksTest : public WriterFixture {
 protected:
  // A fatal failure in the base SetUp returns only from that function, so it is checked here
  // before the writer is enabled.
  void SetUp() override {
    WriterFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(enableWriter());
    g_pairs = 0;
    g_unreachable = 0;
  }
  // Names the fixture writer by its record's weak reference, the form in which these callbacks are
  // told which writer they are called for.
  COMMENDWriterInfo storage() {
    const PRESPsServiceWriterStorage s{rw_->endpoint.selfReference, 0};
    return PRESPsServiceWriterStorage_toWriterInfo(&s);
  }
  // A reference to the service's own listener table, so the tests call the functions installed
  // there and pass each listener as its own first argument.
  PRESPsServiceProtocolListeners &listeners() { return service_->protocolListeners; }
};

TEST_F(WriterActivityCallbacksTest, StateRequestTimingTable) {
  // The match record of the writer and one remote reader, as matching inserts it.
  const ReaderMatch m = addReaderMatch({{0x01, 0x02, 0x03}, 0x107}, {}, 1, 0);
  const REDAWeakReference matchWR = m.matchWR;
  const COMMENDSrWriterRemoteReaderRO remoteReader = m.remoteReader;

  const QEXNtpTime inf{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  struct Row {
    const char *what;
    QEXNtpTime min, max;
    int result;
    QEXNtpTime time, range;
  };
  // 1000.5 s: the fraction counts in units of 2^-32 s, so 0x80000000 is one half. In the third row
  // 1000.5 + 0.5 carries to {1001, 0}, and the range is 2 - 0.5 = 1.5 s. An infinite minimum gives
  // an infinite time and a zero range.
  const QEXNtpTime now{1000, 0x80000000u};
  const Row rows[] = {
      {"no delay", {0, 0}, {0, 0}, 0, {7, 7}, {7, 7}},
      {"0 to 0.5 s", {0, 0}, {0, 0x80000000u}, 1, now, {0, 0x80000000u}},
      {"0.5 to 2 s carries into the seconds", {0, 0x80000000u}, {2, 0}, 1, {1001, 0}, {1, 0x80000000u}},
      {"infinite minimum", inf, inf, 1, inf, {0, 0}},
  };
  COMMENDWriterActivityListener *l = &listeners().writerActivityListener;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    rw_->_reliableWriter.minNackResponseDelay = row.min;
    rw_->_reliableWriter.maxNackResponseDelay = row.max;
    // Values no computed row yields: the "no delay" row expects them back, which shows that a
    // result of 0 leaves both outputs untouched.
    QEXNtpTime time{7, 7}, range{7, 7};
    EXPECT_EQ(row.result, l->onStateRequest(l, &time, &range, &now, &remoteReader, worker_)) << log_.text();
    EXPECT_EQ(row.time.sec, time.sec);
    EXPECT_EQ(row.time.frac, time.frac);
    EXPECT_EQ(row.range.sec, range.sec);
    EXPECT_EQ(row.range.frac, range.frac);
  }
  // Removes the match record through this worker's own cursor, which is finished before the
  // callback runs again with the same worker.
  auto *c = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker_, service_->tables.writerMatchCursor[0]->_objectPerWorker));
  ASSERT_TRUE(REDACursor_start(c, nullptr));
  EXPECT_TRUE(REDACursor_lockTable(c, nullptr));
  EXPECT_TRUE(REDACursor_gotoWeakReference(c, nullptr, &matchWR));
  EXPECT_TRUE(REDACursor_removeRecord(c, nullptr, nullptr));
  REDACursor_finish(c);
  QEXNtpTime time{}, range{};
  // The last row left an infinite minimum delay, which gave 1 while the record existed, so this 0
  // comes from the missing record. The log line tells it apart from the 0 that means no delay.
  EXPECT_EQ(0, l->onStateRequest(l, &time, &range, &now, &remoteReader, worker_));
  EXPECT_NE(std::string::npos, log_.text().find("!goto WR pres writer matching remote reader"));
}

TEST_F(WriterActivityCallbacksTest, TheAcknowledgementModeReachesTheHistory) {
  COMMENDWriterActivityListener *l = &listeners().writerActivityListener;
  const COMMENDWriterInfo info = storage();
  // The mode is switched on and then off again, so the second check fails if the callback can only
  // set the flag.
  EXPECT_EQ(1, l->onRemoteReaderAckModeChanged(l, &info, 1, 1, worker_)) << log_.text();
  EXPECT_EQ(1, rw_->_positiveAcksDisabledByReaders);
  EXPECT_EQ(1, l->onRemoteReaderAckModeChanged(l, &info, 1, 0, worker_)) << log_.text();
  EXPECT_EQ(0, rw_->_positiveAcksDisabledByReaders);
}

TEST_F(WriterActivityCallbacksTest, WriterLocatorPairsGoToTheStatusListener) {
  COMMENDWriterStatusListener *l = &listeners().writerStatusListener;
  const COMMENDWriterInfo info = storage();
  QEXNetioLocator locator{};
  const uint32_t oid = writer_->parent.guid.objectId;
  // Without a status listener: 1.
  EXPECT_EQ(1, l->onNewWriterLocatorPair(l, &info, oid, &locator, worker_));
  // This listener lives on the stack, so it is taken out of the service again before the test
  // ends. Only EXPECTs stand between, since a failing ASSERT would return with the pointer still
  // stored.
  PRESPsServiceStatusListener status{};
  status.onNewWriterLocatorPair = &onPair;
  // One function serves both events, so one new and one deleted pair bring the count to 2.
  status.onDeletedWriterLocatorPair = &onPair;
  service_->_statusListener.store(&status);
  EXPECT_EQ(1, l->onNewWriterLocatorPair(l, &info, oid, &locator, worker_));
  EXPECT_EQ(1, l->onDeletedWriterLocatorPair(l, &info, oid, &locator, worker_));
  EXPECT_EQ(2, g_pairs);
  EXPECT_EQ(0, std::memcmp(&g_pairGuid, &writer_->parent.guid, sizeof g_pairGuid));
  // A built-in writer's pair is not looked at.
  EXPECT_EQ(1, l->onNewWriterLocatorPair(l, &info, 0x000002C2, &locator, worker_));
  EXPECT_EQ(2, g_pairs);
  service_->_statusListener.store(nullptr);
}

TEST_F(WriterActivityCallbacksTest, AnUnreachableDestinationGoesToTheListenerThatTakesIt) {
  COMMENDWriterSampleListener *l = &listeners().writerSampleListener;
  const COMMENDWriterInfo info = storage();
  const MIGRtpsGuid reader{{0x01020304, 0x05060708, 0x090A0B0C}, 0x0D0E0F07};
  QEXNetioLocator locator{};
  PRESPsWriterListener own{};
  // The listener's field has a generic operation type, hence the cast; onUnreachable must keep the
  // parameter list the writer calls it with.
  own.onDestinationUnreachable = reinterpret_cast<PRESPsWriterListener_Operation>(&onUnreachable);
  // The bit in the mask without a listener: nobody.
  rw_->listener = nullptr;
  rw_->listenerMask = 0x10000;
  EXPECT_EQ(1, l->onDestinationUnreachable(l, &info, &reader, &locator, worker_));
  EXPECT_EQ(0, g_unreachable);
  rw_->listener = &own;
  EXPECT_EQ(1, l->onDestinationUnreachable(l, &info, &reader, &locator, worker_));
  // Fatal on failure, because the handle checked below is filled only by the call.
  ASSERT_EQ(1, g_unreachable);
  // The reader's GUID, each 32-bit part big-endian.
  EXPECT_EQ(0x01, g_unreachableHandle.keyHash[0]);
  // The first part, 0x01020304, fills bytes 0 to 3 as 01 02 03 04; byte 15 is the low byte of the
  // object id 0x0D0E0F07. Four parts of four bytes give the length 16.
  EXPECT_EQ(0x04, g_unreachableHandle.keyHash[3]);
  EXPECT_EQ(0x07, g_unreachableHandle.keyHash[15]);
  EXPECT_EQ(16, g_unreachableHandle.length);
  EXPECT_EQ(1, g_unreachableHandle.isValid);
}

}  // namespace
}  // namespace korvane::test
