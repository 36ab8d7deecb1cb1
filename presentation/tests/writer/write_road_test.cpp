// The write road over the real driver and in-memory history with recording protocol services:
// its results for out-of-order time stamps and sequence numbers and an expired lifespan, the
// order of the hand-over per sample, the anonymous writer's single session, liveliness for user
// writers only, the group numbering of the GROUP access scope, and the reader GUID of a directed
// write.
#include "presentation/writer/write_road.h"

#include <gtest/gtest.h>

#include <cstring>

#include "containers/buffer_pool.h"
#include "presentation/tests/writer/write_road_fixture.h"
#include "protocol/writer_service.h"
#include "rtps/primitives.h"

namespace korvane::test {
namespace {

class WriteRoadTest : public WriteRoadFixture {
 protected:
  // Two channels that take every sample: each write gives one sample per session.
  void useTwoChannels() {
    driverProperty_.channelList = &channelList_;
    ASSERT_NO_FATAL_FAILURE(enable(2));
  }
  PRESWriterHistoryDriverChannel channels_[2] = {{nullptr, 1, 1, 0}, {nullptr, 1, 1, 0}};
  PRESWriterHistoryDriverChannelList channelList_{2, channels_, nullptr, nullptr, nullptr, 0};
};

constexpr MIGRtpsGuid kForeignWriter{{0x11, 0x22, 0x33}, 0x102};

TEST_F(WriteRoadTest, OutOfOrderWritesNameWhoGaveTheTimeOrTheNumber) {
  driverProperty_.destinationOrderKind = 1;  // by source time stamp
  driverProperty_.sourceTimestampTolerance = {0, 0};
  driverProperty_.sampleAllocation = {8, 8, -1};
  ASSERT_NO_FATAL_FAILURE(enable());
  int32_t fr = 0;
  struct Case {
    const char *what;
    bool applicationTime;
    int32_t expected;
  };
  const Case cases[] = {{"time stamp given by the application", true, PRES_WRITE_RETCODE_GIVEN_ORDER},
                        {"time stamp from the writer's clock", false, PRES_WRITE_RETCODE_CLOCK_TIME_ORDER}};
  int32_t base = 2000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    manual_.now = {base, 0};
    const QEXNtpTime later{base, 0};
    ASSERT_EQ(1, writeKey(1, &fr, &later)) << log_.text();
    const QEXNtpTime earlier{base - 10, 0};
    manual_.now = earlier;
    log_.clear();
    EXPECT_EQ(0, writeKey(1, &fr, c.applicationTime ? &earlier : nullptr));
    EXPECT_EQ(c.expected, fr);
    EXPECT_NE(std::string::npos, log_.text().find("!timestamp order")) << log_.text();
    base += 1000;
  }

  // A sequence number below the virtual writer's last is refused as the application's fault.
  PRESOriginalWriterInfo identity{kForeignWriter, {0, 5}};
  ASSERT_EQ(1, writeKey(2, &fr, nullptr, &identity)) << log_.text();
  identity.sn = {0, 4};
  log_.clear();
  EXPECT_EQ(0, writeKey(2, &fr, nullptr, &identity));
  EXPECT_EQ(PRES_WRITE_RETCODE_GIVEN_ORDER, fr);
  EXPECT_NE(std::string::npos, log_.text().find("!sequence number order")) << log_.text();
}

TEST_F(WriteRoadTest, ASampleWhoseLifespanHasPassedIsAcceptedAndSentToNobody) {
  // A zero lifespan has passed by the time the history takes the sample.
  driverProperty_.lifespanQos.duration = {0, 0};
  ASSERT_NO_FATAL_FAILURE(enable());
  int32_t fr = 0;
  for (int32_t key = 1; key <= 3; ++key) {
    log_.clear();
    EXPECT_EQ(1, writeKey(key, &fr)) << log_.text();
    EXPECT_NE(std::string::npos, log_.text().find("lifespan expired")) << log_.text();
  }
  EXPECT_TRUE(roadWrites().empty());
  EXPECT_EQ(nullptr, rw_->endpoint.writeState.historySamples[0]);
}

TEST_F(WriteRoadTest, EverySampleGoesToBestEffortThenToReliable) {
  ASSERT_NO_FATAL_FAILURE(useTwoChannels());
  int32_t fr = 0;
  ASSERT_EQ(1, writeKey(1, &fr)) << log_.text();
  const std::vector<RoadWrite> w = roadWrites();
  ASSERT_EQ(4u, w.size()) << log_.text();
  for (size_t i = 0; i < w.size(); i += 2) {
    SCOPED_TRACE(i);
    const uint32_t session = w[i].writerIndex - 10;
    EXPECT_EQ("bew", w[i].service);
    EXPECT_EQ("srw", w[i + 1].service);
    EXPECT_EQ(20 + session, w[i + 1].writerIndex);
    EXPECT_EQ(0, REDASequenceNumber_compare(w[i].sn, w[i + 1].sn));
  }
  EXPECT_NE(w[0].writerIndex, w[2].writerIndex);
  // What was handed over is remembered per session.
  EXPECT_EQ(0, REDASequenceNumber_compare(sessionSn_[1][0], w[0].sn));
  EXPECT_EQ(0, REDASequenceNumber_compare(sessionSn_[1][1], w[2].sn));

  // A best-effort writer stops before the reliable one when it fails.
  beWriter_.answer = 0;
  log_.clear();
  EXPECT_EQ(0, writeKey(2, &fr));
  EXPECT_NE(std::string::npos, log_.text().find("!bew->write")) << log_.text();
  EXPECT_EQ(5u, roadWrites().size());
  EXPECT_EQ("bew", roadWrites().back().service);
}

// The protocol writers are done with what a write hands them when their write returns: the write
// road holds the view itself and takes none from the writer's pool of views (which serves the
// protocol's own requests and the resends), so no view of the pool is out while a service has the
// sample, and none is out afterwards.
TEST_F(WriteRoadTest, TheHandOverTakesNoViewFromTheWritersPool) {
  ASSERT_NO_FATAL_FAILURE(useTwoChannels());
  ASSERT_NE(nullptr, rw_->_loanedSamplePool);
  int32_t fr = 0;
  for (int32_t key = 1; key <= 2; ++key) ASSERT_EQ(1, writeKey(key, &fr)) << log_.text();
  const std::vector<RoadWrite> w = roadWrites();
  ASSERT_EQ(8u, w.size()) << log_.text();
  for (size_t i = 0; i < w.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(0, w[i].viewsLent) << w[i].service;
    if (i % 2 == 1) {
      EXPECT_EQ(0, REDASequenceNumber_compare(w[i - 1].sn, w[i].sn));
    }
  }
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(rw_->_loanedSamplePool, &info);
  EXPECT_EQ(0, info.buffersInUse);
}

TEST_F(WriteRoadTest, AnAnonymousWriterRefusesAnAddThatGaveTwoSamples) {
  ASSERT_NO_FATAL_FAILURE(useTwoChannels());
  rw_->_writerKindMask |= 0x2;
  int32_t fr = 0;
  log_.clear();
  EXPECT_EQ(0, writeKey(1, &fr));
  EXPECT_NE(std::string::npos, log_.text().find("sampleCount_out > 1")) << log_.text();
  EXPECT_TRUE(roadWrites().empty());
}

TEST_F(WriteRoadTest, AnAnonymousWriterSendsItsSingleSampleToTheAnonymousService) {
  ASSERT_NO_FATAL_FAILURE(enable());
  rw_->_writerKindMask |= 0x2;
  int32_t fr = 0;
  EXPECT_EQ(1, writeKey(1, &fr)) << log_.text();
  const std::vector<RoadWrite> w = roadWrites();
  ASSERT_EQ(1u, w.size());
  EXPECT_EQ("anonw", w[0].service);
}

TEST_F(WriteRoadTest, OnlyUserWritersAssertTheParticipantsLiveliness) {
  ASSERT_NO_FATAL_FAILURE(enable());
  PRESParticipant *participant = service_->_participant;
  ASSERT_NE(nullptr, participant);
  const int32_t savedState = participant->_parent.state.load();
  participant->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  const uint32_t userObjectId = writer_->parent.guid.objectId;
  int32_t fr = 0;
  struct Case {
    const char *what;
    uint32_t objectId;
    bool asserts;
  };
  const Case cases[] = {{"user writer", userObjectId, true}, {"built-in writer", (userObjectId & ~0xFFu) | 0xC2, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    writer_->parent.guid.objectId = c.objectId;
    participant->lastLivelinessUpdate = {0, 0};
    participant->manualLivelinessAsserted.store(0);
    advance(1);
    const QEXNtpTime ts = manual_.now;
    EXPECT_EQ(1, writeKey(static_cast<int32_t>(c.objectId & 0xFF), &fr, &ts)) << log_.text();
    EXPECT_EQ(c.asserts ? 1 : 0, participant->manualLivelinessAsserted.load());
    EXPECT_EQ(c.asserts ? manual_.now.sec : 0, participant->lastLivelinessUpdate.sec);
  }
  writer_->parent.guid.objectId = userObjectId;
  participant->_parent.state.store(savedState);
}

// The writer enabled as a writer of a GROUP-scope publisher whose numbering starts at 0.
class WriteRoadGroupTest : public WriteRoadTest {
 protected:
  void enableInGroup() {
    groupInfo().writerGuid = {{0x77, 0x66, 0x55}, 0x3C8};
    groupInfo().sn = {0, 0};
    ASSERT_NO_FATAL_FAILURE(enable());
    rw_->_groupAccessScope = 2;
  }
};

TEST_F(WriteRoadGroupTest, GroupScopeNumbersEveryWriteAndAZeroGuidIdentityResetsTheCounter) {
  driverProperty_.sampleAllocation = {8, 8, -1};
  driverProperty_.historyKind = 0;  // keep last: the numbering is what is watched
  ASSERT_NO_FATAL_FAILURE(enableInGroup());
  int32_t fr = 0;
  PRESOriginalWriterInfo out{};
  struct Step {
    const char *what;
    bool withIdentity;
    PRESOriginalWriterInfo identity;
    REDASequenceNumber counter;  // the group's number after the write
    MIGRtpsGuid expectedGuid;
    REDASequenceNumber expectedSn;
  };
  const MIGRtpsGuid group = groupInfo().writerGuid;
  const Step steps[] = {
      {"no identity", false, {}, {0, 1}, group, {0, 1}},
      {"no identity again", false, {}, {0, 2}, group, {0, 2}},
      {"zero GUID with a number", true, {{{0, 0, 0}, 0}, {0, 10}}, {0, 10}, group, {0, 10}},
      {"zero GUID without a number", true, {{{0, 0, 0}, 0}, {-1, 0xFFFFFFFFu}}, {0, 11}, group, {0, 11}},
      {"a full identity is used as given", true, {kForeignWriter, {0, 50}}, {0, 12}, kForeignWriter, {0, 50}},
      {"and the counter goes on", false, {}, {0, 13}, group, {0, 13}},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_EQ(1, writeKey(1, &fr, nullptr, s.withIdentity ? &s.identity : nullptr, nullptr, nullptr, &out))
        << log_.text();
    EXPECT_EQ(0, REDASequenceNumber_compare(s.counter, groupInfo().sn));
    EXPECT_EQ(0, MIGRtpsGuid_compare(&s.expectedGuid, &out.writerGuid));
    EXPECT_EQ(0, REDASequenceNumber_compare(s.expectedSn, out.sn));
  }
  // An exempt writer leaves the group's counter alone.
  rw_->endpoint.writeState.groupNumberingExemption = 1;
  ASSERT_EQ(1, writeKey(1, &fr)) << log_.text();
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 13}, groupInfo().sn));
}

// A write of a GROUP-scope writer that fails gives its group number back: the group's numbering
// has no gap where the failed write was, and the next write takes the number after the last one
// stored.
TEST_F(WriteRoadGroupTest, AFailedGroupScopeWriteLeavesNoGapInTheGroupsNumbers) {
  driverProperty_.destinationOrderKind = 1;  // by source time stamp: an earlier one fails the write
  driverProperty_.sourceTimestampTolerance = {0, 0};
  driverProperty_.sampleAllocation = {8, 8, -1};
  ASSERT_NO_FATAL_FAILURE(enableInGroup());
  int32_t fr = 0;
  PRESOriginalWriterInfo out{};
  manual_.now = {2000, 0};
  const QEXNtpTime first{2000, 0};
  ASSERT_EQ(1, writeKey(1, &fr, &first, nullptr, nullptr, nullptr, &out)) << log_.text();
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 1}, out.sn));
  const QEXNtpTime earlier{1990, 0};
  EXPECT_EQ(0, writeKey(1, &fr, &earlier));
  EXPECT_EQ(PRES_WRITE_RETCODE_GIVEN_ORDER, fr);
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 1}, groupInfo().sn))
      << "the failed write kept the group's number " << groupInfo().sn.low;
  const QEXNtpTime later{2001, 0};
  ASSERT_EQ(1, writeKey(1, &fr, &later, nullptr, nullptr, nullptr, &out)) << log_.text();
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 2}, out.sn));
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 2}, groupInfo().sn));
}

// A clock that moves on by one millisecond at every reading.
struct SteppingClock {
  QEXClock base{};
  QEXNtpTime now{500, 0};
  int readings = 0;
  SteppingClock() { base.getTime = &getTime; }
  static bool getTime(QEXClock *clock, QEXNtpTime *t) {
    auto *self = reinterpret_cast<SteppingClock *>(clock);
    ++self->readings;
    *t = self->now;
    self->now = QEXNtpTime_add(self->now, QEXNtpTime{0, 0x00418937u});  // 1 ms
    return true;
  }
};

// A writer without positive acknowledgements pauses for its per-sample spin time once its
// unacknowledged samples reach the threshold, and not before; an infinite spin time or a
// threshold of -1 never pauses.
TEST_F(WriteRoadTest, AWriterWithoutPositiveAcksPausesItsSpinTimeAtTheThreshold) {
  ASSERT_NO_FATAL_FAILURE(enable());
  PRESPsWriterWriteState &state = rw_->endpoint.writeState;
  rw_->_disablePositiveAcks = 1;
  state.positiveAckSpinWaitEnabled = 1;
  state.positiveAckSpinThreshold = 2;
  state.positiveAckPerSampleSpinTime = {0, 0x0147AE14u};  // 5 ms
  rw_->_unacknowledgedSampleCount = 1;
  EXPECT_FALSE(PRESPsWriter_positiveAckSpinDue(rw_));
  rw_->_unacknowledgedSampleCount = 2;
  EXPECT_TRUE(PRESPsWriter_positiveAckSpinDue(rw_));
  SteppingClock clock;
  PRESPsWriter_spinPerSample(&clock.base, rw_);
  EXPECT_GE(clock.readings, 6) << "the pause ended before its 5 ms";
  EXPECT_LE(clock.readings, 7);

  state.positiveAckPerSampleSpinTime = {QEX_NTP_TIME_SEC_MAX, 0xFFFFFFFFu};
  clock.readings = 0;
  PRESPsWriter_spinPerSample(&clock.base, rw_);
  EXPECT_EQ(clock.readings, 1) << "an infinite spin time is no pause";
  state.positiveAckSpinThreshold = -1;
  EXPECT_FALSE(PRESPsWriter_positiveAckSpinDue(rw_));
  state.positiveAckSpinThreshold = 2;
  rw_->_disablePositiveAcks = 0;
  EXPECT_FALSE(PRESPsWriter_positiveAckSpinDue(rw_)) << "a writer with positive acknowledgements never pauses";

  // Through the write road, on the service's clock.
  rw_->_disablePositiveAcks = 1;
  state.positiveAckPerSampleSpinTime = {0, 0x0147AE14u};
  int32_t fr = 0;
  QEXClock *saved = service_->_clock;
  SteppingClock serviceClock;
  service_->_clock = &serviceClock.base;
  rw_->_unacknowledgedSampleCount = 0;
  state.positiveAckSpinThreshold = 1000;
  const int ok = writeKey(1, &fr);
  const int withoutPause = serviceClock.readings;
  state.positiveAckSpinThreshold = 0;
  serviceClock.readings = 0;
  const int ok2 = writeKey(2, &fr);
  const int withPause = serviceClock.readings;
  service_->_clock = saved;
  ASSERT_EQ(1, ok) << log_.text();
  ASSERT_EQ(1, ok2) << log_.text();
  EXPECT_GE(withPause - withoutPause, 5) << "the write did not pause";
}

// The reliable writer, filtering for its readers, shapes the lent inline QoS in place: the
// content-filter information goes where the sentinel was and stays there, with one signature,
// for its repairs. A stored sample is lent again with the history's length: the block must still
// end with its sentinel there, or every repair and resend of the sample carries a parameter that
// runs past its inline QoS.
struct FilteringWrite {
  const char *pointer = nullptr;  // the block the reliable writer was lent
  int32_t length = 0;
  uint8_t flags = 0;
};
FilteringWrite g_filteringWrite;

int writeLikeAFilteringReliableWriter(COMMENDWriterService *, REDASequenceNumber *, const REDAWeakReference *,
                                      const REDASequenceNumber *, const REDASequenceNumber *, MIGGeneratorSample *s,
                                      const QEXNtpTime *, const QEXNtpTime *, COMMENDFilterStatusEx *, REDAWorker *) {
  g_filteringWrite = {s->inlineQos.pointer, s->inlineQos.length, s->flags};
  if (s->inlineQos.pointer == nullptr || s->inlineQos.length < 4) return 1;
  const bool little = (s->flags & 0x01) != 0;
  const int32_t at = s->inlineQos.length - 4;
  char *q = s->inlineQos.pointer;
  COMMENDSrWriterService_putFilterInfoHead(q + at, 1, 0x80000000u, little);
  std::memset(q + at + 16, 0x5A, 16);
  COMMENDSrWriterService_putSentinel(q + at + 32, little);
  s->inlineQos.length = at + 36;
  s->filterInfoOffset = at + 16;
  s->flags |= MIG_RTPS_DATA_FLAG_Q;
  return 1;
}

TEST_F(WriteRoadTest, TheStoredInlineQosEndsAtItsLengthAfterAWriterFilteredForItsReaders) {
  ASSERT_NO_FATAL_FAILURE(enable());
  srWriter_.methods.write = &writeLikeAFilteringReliableWriter;
  int32_t fr = 0;
  for (int32_t key = 1; key <= 2; ++key) {
    SCOPED_TRACE(key);
    g_filteringWrite = {};
    ASSERT_EQ(1, writeKey(key, &fr)) << log_.text();
    const FilteringWrite w = g_filteringWrite;
    ASSERT_NE(nullptr, w.pointer) << "the sample has inline QoS (its key hash)";
    ASSERT_GE(w.length, 4);
    // Walked as a receiver walks it: the parameters and the sentinel, ending at the length.
    const char *cursor = w.pointer;
    ASSERT_EQ(1, MIGRtps_skipParameterList(&cursor, (w.flags & 0x01) != 0 ? 0 : 1, static_cast<uint32_t>(w.length)))
        << "a parameter runs past the stored inline QoS";
    EXPECT_EQ(w.pointer + w.length, cursor);
  }
}

// A sample lent without inline QoS: the reliable writer, filtering for its readers, takes a block of
// the sample's pool for the filter information. The lent view ends with the hand-over, and the
// block with it: a write per sample must not keep one.
int takeAPoolBlockLikeAFilteringReliableWriter(COMMENDWriterService *, REDASequenceNumber *,
                                               const REDAWeakReference *, const REDASequenceNumber *,
                                               const REDASequenceNumber *, MIGGeneratorSample *s, const QEXNtpTime *,
                                               const QEXNtpTime *, COMMENDFilterStatusEx *, REDAWorker *) {
  if (s->inlineQos.pointer != nullptr || s->inlineQosPool == nullptr) return 0;
  s->inlineQos.pointer = static_cast<char *>(REDAFastBufferPool_getBuffer(s->inlineQosPool));
  if (s->inlineQos.pointer == nullptr) return 0;
  COMMENDSrWriterService_putSentinel(s->inlineQos.pointer, true);
  s->inlineQos.length = 4;
  s->flags |= MIG_RTPS_DATA_FLAG_Q;
  return 1;
}

TEST_F(WriteRoadTest, ThePoolBlockAWriterTookForALentSampleWithoutInlineQosGoesBack) {
  ASSERT_NO_FATAL_FAILURE(enable());
  srWriter_.methods.write = &takeAPoolBlockLikeAFilteringReliableWriter;
  REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  REDAFastBufferPool *pool = REDAFastBufferPool_new(64, 8, &property);
  ASSERT_NE(nullptr, pool);
  const REDASequenceNumber sn{0, 1};
  const QEXNtpTime now{1, 0};
  for (int i = 0; i < 3; ++i) {
    MIGGeneratorSample sample{};
    sample.sn = sn;
    sample.inlineQosPool = pool;
    sample.filterInfoOffset = -1;
    REDASequenceNumber firstUnacked{};
    REDASequenceNumber removed{};
    ASSERT_EQ(1, PRESPsWriter_handOverSample(service_, &firstUnacked, rw_, &sample, 0, &sn, &sn, &now, &now, nullptr,
                                             &removed, "test", worker_))
        << log_.text();
    EXPECT_EQ(nullptr, sample.inlineQos.pointer) << "the view is left as it was lent";
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(pool, &info);
    EXPECT_EQ(0, info.buffersInUse) << "write " << i;
  }
  REDAFastBufferPool_delete(pool);
}

TEST_F(WriteRoadTest, ADirectedWriteCarriesTheReaderGuidOfTheHandlesOctets) {
  ASSERT_NO_FATAL_FAILURE(enable());
  PRESInstanceHandle directed{};
  for (int i = 0; i < 16; ++i) directed.keyHash[i] = static_cast<unsigned char>(0x10 + i);
  directed.length = 16;
  directed.isValid = 1;
  int32_t fr = 0;
  ASSERT_EQ(1, writeKey(1, &fr, nullptr, nullptr, &directed)) << log_.text();
  const std::vector<RoadWrite> w = roadWrites();
  ASSERT_FALSE(w.empty());
  // The octets read as big-endian words whatever the host's byte order.
  const MIGRtpsGuid expected{{0x10111213u, 0x14151617u, 0x18191A1Bu}, 0x1C1D1E1Fu};
  EXPECT_EQ(0, MIGRtpsGuid_compare(&expected, &w[0].targetReaderGuid));

  // A handle that is not valid, or not 16 octets long, is refused before anything happens.
  for (auto change : {+[](PRESInstanceHandle *h) { h->isValid = 0; }, +[](PRESInstanceHandle *h) { h->length = 20; }}) {
    PRESInstanceHandle bad = directed;
    change(&bad);
    log_.clear();
    EXPECT_EQ(0, writeKey(1, &fr, nullptr, nullptr, &bad));
    EXPECT_EQ(PRES_RETCODE_ERROR, fr);
    EXPECT_NE(std::string::npos, log_.text().find("!precondition")) << log_.text();
  }
  EXPECT_EQ(w.size(), roadWrites().size());
}

TEST_F(WriteRoadTest, ATopicQueryReplyGoesToTheHistoricalSessionWithoutTheFilterStatus) {
  driverProperty_.enableHistoricalSession = 1;
  driverProperty_.sampleAllocation = {4, 4, -1};
  ASSERT_NO_FATAL_FAILURE(enable(2));
  COMMENDFilterStatusEx filterStatus{};
  rw_->_filterStatus = &filterStatus;
  int32_t fr = 0;
  ASSERT_EQ(1, writeKey(1, &fr)) << log_.text();
  std::vector<RoadWrite> w = roadWrites();
  ASSERT_EQ(2u, w.size());
  EXPECT_EQ(10u, w[0].writerIndex);
  EXPECT_TRUE(w[0].withFilterStatus && w[1].withFilterStatus);

  // The stored sample, lent again, written as a reply to one reader.
  ZOVA_WriterHistory_Sample *stored = nullptr;
  int valid = 0;
  REDASequenceNumber firstSn{}, nextSn{}, firstVirtualSn{}, nextVirtualSn{};
  const REDASequenceNumber sn{0, 1};
  ASSERT_EQ(1, PRESWriterHistoryDriver_requestData(rw_->_whDriver, &stored, &valid, &firstSn, &nextSn, &firstVirtualSn,
                                                   &nextVirtualSn, &sn, nullptr,
                                                   PRES_WRITER_HISTORY_DRIVER_NO_FILTER_INDEX, nullptr, nullptr, 0,
                                                   &manual_.now, worker_));
  ASSERT_TRUE(valid && stored != nullptr);
  PRESOctetGuid query{};
  query.value[15] = 7;
  PRESInstanceHandle reader{};
  for (int i = 0; i < 16; ++i) reader.keyHash[i] = static_cast<unsigned char>(0xA0 + i);
  reader.length = 16;
  reader.isValid = 1;
  auto *cursor = static_cast<REDACursor *>(REDAWorker_assertObject(
      worker_, service_->tables.writerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN]->_objectPerWorker));
  ASSERT_EQ(1, REDACursor_start(cursor, nullptr));
  ASSERT_EQ(1, REDACursor_gotoWeakReference(cursor, nullptr, &rw_->endpoint.selfReference));
  ASSERT_EQ(rw_, REDACursor_modifyReadWriteArea(cursor, nullptr));
  EXPECT_EQ(1, PRESPsWriter_writeHistoricalWithCursor(psWriter(), &fr, rw_, cursor, -1, &query, &reader, 1, stored,
                                                      worker_))
      << log_.text();
  REDACursor_finish(cursor);
  PRESWriterHistoryDriver_finish(rw_->_whDriver, stored, &manual_.now, worker_);
  w = roadWrites();
  ASSERT_EQ(4u, w.size()) << log_.text();
  EXPECT_EQ("bew", w[2].service);
  EXPECT_EQ(11u, w[2].writerIndex);
  EXPECT_EQ("srw", w[3].service);
  EXPECT_EQ(21u, w[3].writerIndex);
  EXPECT_FALSE(w[2].withFilterStatus || w[3].withFilterStatus);
  const MIGRtpsGuid expected{{0xA0A1A2A3u, 0xA4A5A6A7u, 0xA8A9AAABu}, 0xACADAEAFu};
  EXPECT_EQ(0, MIGRtpsGuid_compare(&expected, &w[3].targetReaderGuid));
  EXPECT_EQ(nullptr, rw_->endpoint.writeState.historySamples[0]);
  rw_->_filterStatus = nullptr;
}

TEST_F(WriteRoadTest, AWriteWithALocatorListSendsEachSampleToThoseLocatorsAlone) {
  ASSERT_NO_FATAL_FAILURE(enable());
  REDAInlineList list;
  REDAInlineList_init(&list);
  QEXNetioLocatorInlineList nodes[2]{};
  for (int i = 0; i < 2; ++i) {
    REDAInlineListNode_init(&nodes[i].node);
    nodes[i].locator.kind = 1;
    nodes[i].locator.port = static_cast<uint32_t>(7410 + i);
    REDAInlineList_addNodeToBackEA(&list, &nodes[i].node);
  }
  locatorList_ = &list;
  int32_t fr = 0;
  ASSERT_EQ(1, writeKey(1, &fr)) << log_.text();
  locatorList_ = nullptr;
  ASSERT_EQ(1, writeKey(2, &fr)) << log_.text();
  const std::vector<RoadWrite> w = roadWrites();
  ASSERT_EQ(4u, w.size());
  for (int i = 0; i < 2; ++i) EXPECT_EQ((std::vector<uint32_t>{7410, 7411}), w[i].destinationPorts) << i;
  // The list stays the caller's, and the next write goes to every matched reader again.
  EXPECT_EQ(2, list._size);
  EXPECT_TRUE(w[2].destinationPorts.empty());
  EXPECT_TRUE(w[3].destinationPorts.empty());
}

TEST_F(WriteRoadTest, AWriterNotEnabledIsAlreadyDestroyed) {
  ASSERT_NO_FATAL_FAILURE(enable());
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  int32_t fr = 0;
  log_.clear();
  EXPECT_EQ(0, writeKey(1, &fr));
  EXPECT_EQ(PRES_RETCODE_ERROR, fr);
  EXPECT_NE(std::string::npos, log_.text().find("pres psWriter already destroyed")) << log_.text();
  writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
}

TEST_F(WriteRoadTest, TheAutoThrottleGrowsAboveTheHighThresholdAndShrinksBelowTheLow) {
  ASSERT_NO_FATAL_FAILURE(enable());
  rw_->endpoint.writeState.reliableQueueSize = 100;
  rw_->_autoThrottleSpinUpdateSampleCount = 1;
  rw_->_autoThrottleLowSpinThreshold = 20;
  rw_->_autoThrottleHighSpinThreshold = 40;
  rw_->_autoThrottleSpinIncrement = 5;
  rw_->_autoThrottleSpinDecrement = 1;
  rw_->_autoThrottleMaxSpinTime = 12;
  rw_->_autoThrottleSpinFactorDecrement = 50;
  rw_->_autoThrottleSlowThroughputDetection = 0;
  PRESPsWriterWriteState &state = rw_->endpoint.writeState;
  const QEXNtpTime now = manual_.now;
  // 41 unacknowledged of 100 is above 40 %: +5, capped at 12.
  const int64_t grown[] = {5, 10, 12};
  for (int64_t expected : grown) {
    PRESPsWriter_spin(rw_, 41, 1, &now);
    EXPECT_EQ(expected, state.autoThrottleCurrentSpinTime);
  }
  // Between the thresholds nothing changes; below 20 % the time halves, or with a factor of 100
  // or more it loses the decrement.
  PRESPsWriter_spin(rw_, 30, 1, &now);
  EXPECT_EQ(12, state.autoThrottleCurrentSpinTime);
  PRESPsWriter_spin(rw_, 19, 1, &now);
  EXPECT_EQ(6, state.autoThrottleCurrentSpinTime);
  rw_->_autoThrottleSpinFactorDecrement = 100;
  PRESPsWriter_spin(rw_, 19, 1, &now);
  EXPECT_EQ(5, state.autoThrottleCurrentSpinTime);
  // Only every update interval's first call adjusts.
  rw_->_autoThrottleSpinUpdateSampleCount = 2;
  state.autoThrottleSampleCounter = 1;
  PRESPsWriter_spin(rw_, 41, 1, &now);
  EXPECT_EQ(5, state.autoThrottleCurrentSpinTime);
  PRESPsWriter_spin(rw_, 41, 1, &now);
  EXPECT_EQ(10, state.autoThrottleCurrentSpinTime);
}

}  // namespace
}  // namespace korvane::test
