// A remote reader of the fixture writer that stops answering and answers again, as the reliable
// writer service reports it through the activity listener: the match state, the writer's
// reliable-reader activity status, the history's registration of application-acknowledging
// readers, and the status report printed when a reader is deactivated.
#include <gtest/gtest.h>

#include <string>

#include "netio/locator.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_activity_callbacks.h"
#include "presentation/writer/writer_status_report.h"
#include "protocol/writer_records.h"
#include "protocol/writer_statistics.h"

namespace korvane::test {
namespace {

// The history's registrations of remote readers, counted and passed on.
int g_registrations = 0;
// Minus one means no registration has been seen yet, since the tests expect 0 for inactive and 1
// for active.
int32_t g_registeredActive = -1;
// Holds the plugin's own function while the counting one stands in for it. It must be filled
// before the swap, because countingAssertRemoteReader calls through it without a null check.
int32_t (*g_assertRemoteReader)(ZOVA_WriterHistory_Plugin *, int32_t *, ZOVA_WriterHistory_Handle *,
                                const MIGRtpsGuid *, const MIGRtpsGuid *, const char *, int32_t, int32_t,
                                int32_t) = nullptr;
int32_t countingAssertRemoteReader(ZOVA_WriterHistory_Plugin *self, int32_t *reusable, ZOVA_WriterHistory_Handle *h,
                                   const MIGRtpsGuid *guid, const MIGRtpsGuid *virtualGuid, const char *name,
                                   int32_t appAck, int32_t session, int32_t active) {
  ++g_registrations;
  g_registeredActive = active;
  return g_assertRemoteReader(self, reusable, h, guid, virtualGuid, name, appAck, session, active);
}

// The reliable writer service's statistics for the reader: lowest unacknowledged numbers 11, 12, ...
// in the order the sessions are asked; refused with g_statisticsAnswer 0.
int g_statisticsCalls = 0;
// Handed back as the result of statistics(), so a test can make the query fail without replacing
// the function.
int g_statisticsAnswer = 1;
int statistics(COMMENDWriterService *, COMMENDMatchedSubscriptionStats *stats, const MIGRtpsGuid *,
               const REDAWeakReference *, int32_t, REDAWorker *) {
  // Counting comes before the number is built, so the first call gives 10 + 1 = 11 and the third
  // gives 13. A test that expects exact numbers therefore depends on the count having been reset.
  ++g_statisticsCalls;
  stats->first_unacknowledged_sample_sequence_number = {0, static_cast<uint32_t>(10 + g_statisticsCalls)};
  return g_statisticsAnswer;
}

// Drives the activity callbacks against one remote reader and one match record. Its helpers share
// remoteReaderWR_, matchWR_ and remoteReader_: a test that replaces the remote reader's record
// must call setPair afterwards, so that the pair refers to the new record.
class WriterRemoteReaderActivityTest : public WriterFixture {
 protected:
  void SetUp() override {
    WriterFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be checked here before its members are used.
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(enableWriter());
    // The counters are globals and outlive each test object, so values left by an earlier test
    // would otherwise leak into this one.
    g_registrations = 0;
    g_registeredActive = -1;
    g_statisticsCalls = 0;
    g_statisticsAnswer = 1;
    // Saving must come before the swap on the next line. In the other order the counting function
    // would save itself and call itself without end.
    g_assertRemoteReader = plugin_->assert_remote_reader;
    plugin_->assert_remote_reader = &countingAssertRemoteReader;
    srWriter_.methods.getMatchedSubscriptionStatistics = &statistics;
    // The remote reader's record and the pair's, as matching inserts them.
    PRESPsServiceRemoteReaderRO ro{};
    ro.recvQueueSize = 7;
    // Together with a writer _ackMode of 1, this is what makes a state change reach the history.
    // With either one at 0 the tests expect no registration.
    ro.acknowledgmentKind = 1;
    PRESPsServiceRemoteReaderRW rw{};
    rw.unicastLocator.value.count = 1;
    rw.unicastLocator.value.locators[0].kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
    rw.unicastLocator.value.locators[0].port = 7411;
    remoteReaderWR_ = insertRecord(service_->tables.remoteReaderCursor[0], &readerGuid_, &ro, &rw);
    // Needs remoteReaderWR_ from the line above, since the pair is built with that reference. Each
    // test thus starts with an active pair that is counted in the statuses.
    setPair(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1);
  }
  void TearDown() override {
    // The plugin gets its own function back before the base teardown, which then runs without the
    // counting step.
    if (plugin_ != nullptr && g_assertRemoteReader != nullptr) plugin_->assert_remote_reader = g_assertRemoteReader;
    WriterFixture::TearDown();
  }
  // Replaces the pair's record with one in state, counted in the matched statuses or not.
  void setPair(int32_t state, int32_t reported) {
    // The old record goes first, so the fixture keeps one pair for the reader at a time. havePair_
    // skips this on the first call, when matchWR_ refers to nothing yet.
    if (havePair_) removeRecord(service_->tables.writerMatchCursor[0], matchWR_);
    havePair_ = true;
    const ReaderMatch m = addReaderMatch(readerGuid_, remoteReaderWR_, state, reported);
    matchWR_ = m.matchWR;
    // This is the description of the reader that call() passes to the listener, so it must be
    // renewed along with the record.
    remoteReader_ = m.remoteReader;
  }
  int32_t pairState() {
    int32_t state = -1;
    // Used only to read: the callback copies the state out and changes nothing. If it is not run,
    // the -1 set above is returned.
    modifyRecord<PRESPsServiceWrrRW>(service_->tables.writerMatchCursor[0], matchWR_,
                                     [&](PRESPsServiceWrrRW &rw, const void *, const void *) { state = rw._state; });
    return state;
  }
  int call(bool active) {
    COMMENDWriterActivityListener *l = &service_->protocolListeners.writerActivityListener;
    return active ? l->onRemoteReaderActive(l, &remoteReader_, worker_)
                  : l->onRemoteReaderInactive(l, &remoteReader_, worker_);
  }
  // Turns the module's remote-status lines (the status report) off or on.
  void remoteStatusLines(bool on) {
    // The bitmaps are read first so that only the remote-status bit changes. The submodule mask
    // and the other levels, which the log checks rely on, are written back as they were.
    uint32_t sub = 0, levels = 0;
    PRESLog_getBitmaps(&sub, &levels);
    PRESLog_setBitmaps(sub, on ? (levels | QEXLog_LEVEL_STATUS_REMOTE) : (levels & ~QEXLog_LEVEL_STATUS_REMOTE));
  }

  // Three of the four words differ in every byte, and each word starts with a zero digit. The
  // printed form drops that zero: 0x01020304 appears as 0X1020304.
  const MIGRtpsGuid readerGuid_{{0x01020304, 0x05060708, 0x090A0B0C}, 0x0D0E0F07};
  REDAWeakReference remoteReaderWR_{};
  REDAWeakReference matchWR_{};
  bool havePair_ = false;
  COMMENDSrWriterRemoteReaderRO remoteReader_{};
};

// Each row sets up its own pair, makes one callback and compares state, status changes, log and
// registrations. The rows share one writer, so its counts carry over from row to row.
TEST_F(WriterRemoteReaderActivityTest, ActivityTransitionTable) {
  struct Row {
    const char *what;
    bool active;         // the callback
    int32_t state;       // the pair's state before
    int32_t reported;    // the pair counts in the matched statuses
    int result;
    int32_t stateAfter;
    int32_t aliveChange, notAliveChange;
    const char *line;  // the liveliness line, or null for none
    int registrations;
  };
  const int32_t ACTIVE = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
  const int32_t INACTIVE = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE;
  // The invalid flag is combined with a valid state, so the record is found and still counts as
  // unmatched. Both callbacks must return 0 and leave the combined value as it is.
  const int32_t UNMATCHED = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID | ACTIVE;
  const Row rows[] = {
      {"an active pair falls silent", false, ACTIVE, 1, 1, INACTIVE, -1, 1, "writer liveliness change to BECAME_INACTIVE",
       1},
      {"an inactive pair answers again", true, INACTIVE, 1, 1, ACTIVE, 1, -1, "writer liveliness change to BECAME_ACTIVE",
       1},
      {"active for a pair not inactive changes nothing", true, ACTIVE, 1, 1, ACTIVE, 0, 0, nullptr, 0},
      {"inactive for a pair already inactive changes nothing", false, INACTIVE, 1, 1, INACTIVE, 0, 0, nullptr, 0},
      {"a pair not counted moves without a status", false, ACTIVE, 0, 1, INACTIVE, 0, 0, nullptr, 1},
      {"a pair recorded but not matched gives 0", true, UNMATCHED, 1, 0, UNMATCHED, 0, 0, nullptr, 0},
      {"the same, inactive", false, UNMATCHED, 1, 0, UNMATCHED, 0, 0, nullptr, 0},
  };
  // The reader's record from SetUp acknowledges by application, so with this mode each real move
  // registers once. The row that is not counted still expects 1: registration does not depend on
  // the matched statuses.
  rw_->_ackMode = 1;
  // The status report would add its own lines to the log, while the rows that return 0 expect an
  // empty one.
  remoteStatusLines(false);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    setPair(row.state, row.reported);
    // Taken after setPair and before the callback, so the differences below hold only what the
    // callback did. For the first row they are -1 alive and +1 not alive.
    const PRESLivelinessChangedStatus before = rw_->statuses.livelinessChanged;
    g_registrations = 0;
    log_.clear();
    EXPECT_EQ(row.result, call(row.active)) << log_.text();
    EXPECT_EQ(row.stateAfter, pairState());
    EXPECT_EQ(row.aliveChange, rw_->statuses.livelinessChanged.aliveCountChange - before.aliveCountChange);
    EXPECT_EQ(row.notAliveChange, rw_->statuses.livelinessChanged.notAliveCountChange - before.notAliveCountChange);
    // Counting the common part of the text also catches a second line or one for the wrong
    // direction; the full text is checked separately.
    EXPECT_EQ(row.line != nullptr ? 1 : 0, log_.count("liveliness change to")) << log_.text();
    if (row.line != nullptr) {
      EXPECT_TRUE(log_.contains(row.line)) << log_.text();
    }
    EXPECT_EQ(row.registrations, g_registrations);
    if (row.result == 0) {
      EXPECT_EQ("", log_.text());
    }
  }
  remoteStatusLines(true);
}

TEST_F(WriterRemoteReaderActivityTest, OnlyReadersAcknowledgingByApplicationReachTheHistory) {
  remoteStatusLines(false);
  // A writer acknowledging by protocol only never looks at the remote reader: its record may be
  // gone.
  rw_->_ackMode = 0;
  ASSERT_TRUE(removeRecord(service_->tables.remoteReaderCursor[0], remoteReaderWR_));
  EXPECT_EQ(1, call(false)) << log_.text();
  EXPECT_EQ(0, g_registrations);
  // An application-acknowledging writer needs the record.
  rw_->_ackMode = 1;
  // The call above left the pair inactive, so this is a real move. It fails only later, when the
  // remote reader's record is looked up.
  EXPECT_EQ(0, call(true));
  EXPECT_TRUE(log_.contains("!goto WR pres psRemoteReader")) << log_.text();
  // A result of 0 therefore does not mean that nothing changed: the state is moved first and is
  // not rolled back when the lookup fails.
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, pairState()) << "the move made before stays";
  // A reader acknowledging by protocol only is not registered.
  PRESPsServiceRemoteReaderRO ro{};
  PRESPsServiceRemoteReaderRW rw{};
  remoteReaderWR_ = insertRecord(service_->tables.remoteReaderCursor[0], &readerGuid_, &ro, &rw);
  // The pair must be rebuilt because the record was inserted anew, and it must be active again for
  // the next callback to have a move to make.
  setPair(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1);
  EXPECT_EQ(1, call(false)) << log_.text();
  EXPECT_EQ(0, g_registrations);
  // One that acknowledges by application is registered inactive, then active.
  ASSERT_TRUE(removeRecord(service_->tables.remoteReaderCursor[0], remoteReaderWR_));
  ro.acknowledgmentKind = 1;
  remoteReaderWR_ = insertRecord(service_->tables.remoteReaderCursor[0], &readerGuid_, &ro, &rw);
  setPair(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1);
  EXPECT_EQ(1, call(false)) << log_.text();
  EXPECT_EQ(1, g_registrations);
  EXPECT_EQ(0, g_registeredActive);
  // No setPair in between: the pair is inactive from the call before, so this one moves it back
  // and brings the count from 1 to 2.
  EXPECT_EQ(1, call(true)) << log_.text();
  EXPECT_EQ(2, g_registrations);
  EXPECT_EQ(1, g_registeredActive);
  remoteStatusLines(true);
}

TEST_F(WriterRemoteReaderActivityTest, ADestroyedWriterIsNotTouched) {
  writer_->parent.state.store(PRES_ENTITY_STATE_DESTROYED);
  EXPECT_EQ(0, call(false));
  EXPECT_TRUE(log_.contains("pres psWriter already destroyed")) << log_.text();
  // Restored before the state is read and the fixture is torn down, so both work on an enabled
  // writer.
  writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, pairState());
}

TEST_F(WriterRemoteReaderActivityTest, ADeactivatedReaderGetsTheStatusReport) {
  // Three sessions: each list prints three values.
  REDASequenceNumber firstSn[3] = {{0, 1}, {0, 2}, {1, 3}};
  PRESPsServiceWriterInfo writers[3] = {};
  // The count must match the two arrays, which have one entry per session and belong to this
  // test's stack frame.
  rw_->_sessionCount = 3;
  rw_->_rtpsWriters.writerInfo = writers;
  rw_->_rtpsWriters.firstSn = firstSn;
  rw_->_unacknowledgedSampleCount = 4;
  rw_->_ackMode = 0;
  log_.clear();
  EXPECT_EQ(1, call(false)) << log_.text();
  char locator[100] = {};
  PRESPsServiceRemoteReaderRW rw{};
  rw.unicastLocator.value.locators[0].kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
  rw.unicastLocator.value.locators[0].port = 7411;
  ASSERT_GT(QEXNetioLocator_toString(&rw.unicastLocator.value.locators[0], nullptr, locator, sizeof locator), 0);
  // Built at run time because the fixture chooses the writer's GUID. The format has to match the
  // report's: upper-case hex with the 0X prefix and no leading zeros.
  const std::string writerGuid = [&] {
    char text[64];
    const MIGRtpsGuid &g = writer_->parent.guid;
    std::snprintf(text, sizeof text, "%#X,%#X,%#X,%#X", g.prefix.hostId, g.prefix.appId, g.prefix.instanceId,
                  g.objectId);
    return std::string(text);
  }();
  // A sequence number is printed as one 64-bit value, high * 2^32 + low. The third session's {1,
  // 3} gives 4294967296 + 3 = 4294967299, which shows that the high word is not lost.
  const std::string expected = std::string("PRESPsService_logWriterStatusInfo:Deactivating remote reader\n") +
                               "\tLocal writer: (" + writerGuid + ")\n" +
                               "\tWriter's first available sequence number: 1,2,4294967299\n" +
                               "\tWriter's unacknowledged sample count: 4\n" +
                               "\tRemote reader: (0X1020304,0X5060708,0X90A0B0C,0XD0E0F07)\n" +
                               "\tReader's lowest unacknowledged sequence number: 11,12,13\n" +
                               "\tReader's max samples: 7\n" + "\tReader's locators: " + locator + "\n";
  // Searched for as one block, so the order of the lines is checked too, while other lines, such
  // as the liveliness change, may stand around it.
  EXPECT_NE(std::string::npos, log_.text().find(expected)) << log_.text();
  EXPECT_EQ(3, g_statisticsCalls);
  // An inactive pair prints the report again; without statistics nothing is printed.
  log_.clear();
  g_statisticsAnswer = 0;
  // The result is still 1: failing to get the statistics costs the report, not the callback.
  EXPECT_EQ(1, call(false));
  EXPECT_FALSE(log_.contains("Local writer")) << log_.text();
  EXPECT_TRUE(log_.contains("!srw getMatchedSubscriptionStatistics")) << log_.text();
  // With remote-status lines off the report is not made at all.
  remoteStatusLines(false);
  g_statisticsCalls = 0;
  EXPECT_EQ(1, call(false));
  EXPECT_EQ(0, g_statisticsCalls);
  remoteStatusLines(true);
  // The arrays end with this function but the writer lives on into TearDown, so the pointers are
  // cleared and the session count goes back to one.
  rw_->_rtpsWriters.writerInfo = nullptr;
  rw_->_rtpsWriters.firstSn = nullptr;
  rw_->_sessionCount = 1;
}

TEST_F(WriterRemoteReaderActivityTest, ATimedOutWriteNamesTheReaderAndItsParticipant) {
  // The record from SetUp has no name, so it is replaced by one that has. The pair is not rebuilt,
  // because the report is called directly here with its own match record.
  ASSERT_TRUE(removeRecord(service_->tables.remoteReaderCursor[0], remoteReaderWR_));
  PRESPsServiceRemoteReaderRO ro{};
  ro.entityName.name = const_cast<char *>("Pumps");
  ro.recvQueueSize = 2;
  PRESPsServiceRemoteReaderRW rw{};
  remoteReaderWR_ = insertRecord(service_->tables.remoteReaderCursor[0], &readerGuid_, &ro, &rw);
  PRESPsServiceWrrRW wrr{};
  rw_->_publicationName.name = const_cast<char *>("Pressure");
  log_.clear();
  PRESPsService_logWriterStatusInfo(service_, rw_, &wrr, &readerGuid_, PRES_PS_SERVICE_WRITER_STATUS_REASON_TIMEOUT,
                                    worker_);
  // The name points to a string literal that the writer does not own, so it is taken away before
  // teardown.
  rw_->_publicationName.name = nullptr;
  const std::string text = log_.text();
  // The reason passed in picks the heading: this one gives the timeout text, where the activity
  // callback gave "Deactivating remote reader".
  EXPECT_NE(std::string::npos, text.find("PRESPsService_logWriterStatusInfo:Timeout due to remote reader\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\tLocal writer: \"Pressure\" (")) << text;
  // No participant of that prefix is known: the name alone.
  EXPECT_NE(std::string::npos, text.find("\tRemote reader: \"Pumps\" (0X1020304,")) << text;
  EXPECT_NE(std::string::npos, text.find("\tReader's max samples: 2\n")) << text;
  // The preconditions, one by one.
  log_.clear();
  PRESPsService_logWriterStatusInfo(service_, rw_, nullptr, &readerGuid_, 0, worker_);
  EXPECT_TRUE(log_.contains("!precondition: rwWrr == ((void *)0)")) << log_.text();
}

}  // namespace
}  // namespace korvane::test
