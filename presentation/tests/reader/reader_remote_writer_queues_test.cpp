// Feeding a reader directly over a real service: application-made remote-writer queues and their
// samples, samples injected into a virtual reader, and the reliable reader's last received number.
#include "presentation/reader/reader_remote_writer_queues.h"

#include <gtest/gtest.h>

#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/tests/fixtures/reader_fixture.h"

namespace korvane::test {
namespace {

constexpr int32_t NO_SUCH_QUEUE = 0x020D1014;

class ReaderRemoteWriterQueues : public ReaderFixture {
 protected:
  PRESPsReader *psReader(PRESLocalEndpoint *e = nullptr) {
    return reinterpret_cast<PRESPsReader *>(e != nullptr ? e : reader_);
  }
  PRESPsWriterProperty writerProperty() {
    PRESPsWriterProperty p;
    PRESPsWriterProperty_initialize(&p);
    return p;
  }
  int addQueue(const MIGRtpsGuid &guid) {
    const PRESPsWriterProperty p = writerProperty();
    return PRESPsReader_addRemoteWriterQueue(psReader(), &guid, &p, worker_);
  }
  int exists(const MIGRtpsGuid &guid) { return PRESPsReader_remoteWriterQueueExists(psReader(), &guid, worker_); }
  int remove(const MIGRtpsGuid &guid) { return PRESPsReader_deleteRemoteWriterQueue(psReader(), &guid, worker_); }

  // A local sample of the Key8 type for the writer's queue, with the given source timestamp.
  PRESCstReaderCollatorLocalData localSample(TestTypeSample *sample, int64_t sn, PRESDdsTime timestamp) {
    PRESCstReaderCollatorLocalData d{};
    d.userData = sample;
    d.timestamp = timestamp;
    d.sn = snOf(sn);
    d.virtualSn = {-1, 0xFFFFFFFFu};
    d.relatedVirtualSn = {-1, 0xFFFFFFFFu};
    return d;
  }

  const MIGRtpsGuid writerA_ = guidOf(21, 0x00000102u);
  const MIGRtpsGuid writerB_ = guidOf(22, 0x00000102u);
};

TEST_F(ReaderRemoteWriterQueues, AddExistsDeleteAndTheirCodes) {
  EXPECT_EQ(0, exists(writerA_));
  ASSERT_EQ(1, addQueue(writerA_)) << log_.text();
  EXPECT_EQ(1, exists(writerA_));
  EXPECT_EQ(0, exists(writerB_));

  EXPECT_EQ(PRES_RETCODE_OK, remove(writerA_)) << log_.text();
  EXPECT_EQ(0, exists(writerA_));
  log_.clear();
  EXPECT_EQ(NO_SUCH_QUEUE, remove(writerA_));
  EXPECT_TRUE(log_.contains("!get remote writer queue")) << log_.text();

  // Every queue at once; a reader without queues is no failure either.
  ASSERT_EQ(1, addQueue(writerA_));
  ASSERT_EQ(1, addQueue(writerB_));
  EXPECT_EQ(1, PRESPsReader_deleteAllRemoteWriterQueues(psReader(), worker_));
  EXPECT_EQ(0, exists(writerA_));
  EXPECT_EQ(0, exists(writerB_));
  EXPECT_EQ(1, PRESPsReader_deleteAllRemoteWriterQueues(psReader(), worker_));
}

// Deleting the queue of a matched writer would leave its match holding a queue the store took
// back: it is refused, and the match gives its queue back when it goes.
TEST_F(ReaderRemoteWriterQueues, AMatchedWritersQueueIsNotDeleted) {
  FixtureRemoteWriter &w = addRemoteWriter(7);
  (void)addMatch(w);
  ASSERT_EQ(1, exists(w.guid));
  EXPECT_EQ(PRES_RETCODE_ERROR, remove(w.guid));
  EXPECT_TRUE(log_.contains("!remove remote writer queue of a matched writer")) << log_.text();
  EXPECT_EQ(1, exists(w.guid));

  // Deleting every queue takes the application's and leaves the match its own.
  ASSERT_EQ(1, addQueue(writerA_));
  EXPECT_EQ(1, PRESPsReader_deleteAllRemoteWriterQueues(psReader(), worker_));
  EXPECT_EQ(0, exists(writerA_));
  EXPECT_EQ(1, exists(w.guid));
}

TEST_F(ReaderRemoteWriterQueues, TheStoreRefusesAQueueBeyondItsRemoteWriterLimit) {
  remakeCollator(reader_, [](PRESCstReaderCollatorProperty &p) { p.remoteWriterCount = {1, 1, -1}; });
  ASSERT_EQ(1, addQueue(writerA_)) << log_.text();
  log_.clear();
  EXPECT_EQ(0, addQueue(writerB_));
  EXPECT_TRUE(log_.contains("!get remote writer queue")) << log_.text();
  EXPECT_EQ(0, exists(writerB_));
}

TEST_F(ReaderRemoteWriterQueues, AReaderNotEnabledIsRefused) {
  reader_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  EXPECT_EQ(0, addQueue(writerA_));
  EXPECT_EQ(PRES_RETCODE_ERROR, remove(writerA_));
  EXPECT_EQ(0, PRESPsReader_deleteAllRemoteWriterQueues(psReader(), worker_));
  EXPECT_TRUE(log_.contains("pres psReader already destroyed")) << log_.text();
  reader_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
}

TEST_F(ReaderRemoteWriterQueues, ALocalSampleIsStoredAndAnUnknownTimestampBecomesNow) {
  ASSERT_EQ(1, addQueue(writerA_)) << log_.text();
  advance(40, 0x80000000u);
  auto sample = makeTestSample(3, 7);
  PRESCstReaderCollatorLocalData d = localSample(sample.get(), 1, PRES_DDS_TIME_INVALID);
  ASSERT_EQ(1, PRESPsReader_addSampleToRemoteWriterQueue(psReader(), &d, &writerA_, worker_)) << log_.text();
  EXPECT_EQ(now().sec, d.timestamp.sec);
  EXPECT_NEAR(500000000.0, static_cast<double>(d.timestamp.nanosec), 1.0);

  auto second = makeTestSample(4, 8);
  PRESCstReaderCollatorLocalData given = localSample(second.get(), 2, PRESDdsTime{12, 250});
  ASSERT_EQ(1, PRESPsReader_addSampleToRemoteWriterQueue(psReader(), &given, &writerA_, worker_)) << log_.text();
  EXPECT_EQ(12, given.timestamp.sec) << "a given source timestamp stays as it is";
  EXPECT_EQ(250u, given.timestamp.nanosec);
  EXPECT_EQ(2, takeAllCount());
}

TEST_F(ReaderRemoteWriterQueues, ALocalSampleForAWriterWithoutQueueFails) {
  auto sample = makeTestSample(3, 7);
  PRESCstReaderCollatorLocalData d = localSample(sample.get(), 1, PRESDdsTime{1, 0});
  EXPECT_EQ(0, PRESPsReader_addSampleToRemoteWriterQueue(psReader(), &d, &writerB_, worker_));
  EXPECT_TRUE(log_.contains("!get cstRemoteWriterQueue")) << log_.text();
  EXPECT_EQ(0, takeAllCount());
}

// The last received number goes to the reliable protocol, with the protocol's refusals mapped.
int32_t g_setLastReason = 0;
int g_setLastAnswer = 1;
uint32_t g_setLastOid = 0;
REDASequenceNumber g_setLastSn{};

TEST_F(ReaderRemoteWriterQueues, LastReceivedSnReachesTheReliableProtocol) {
  srReader_.methods.setLastReceivedSn = [](COMMENDReaderService *, int32_t *failReason, uint32_t readerOid,
                                           const MIGRtpsGuid *, int32_t, const REDASequenceNumber *sn, REDAWorker *) {
    g_setLastOid = readerOid;
    g_setLastSn = *sn;
    if (failReason != nullptr) *failReason = g_setLastReason;
    return g_setLastAnswer;
  };
  const REDASequenceNumber sn{0, 17};
  int failReason = 0;
  EXPECT_EQ(1, PRESPsReader_setLastReceivedSn(psReader(), &failReason, &writerA_, 0, &sn, worker_)) << log_.text();
  EXPECT_EQ(readerObjectId(), g_setLastOid);
  EXPECT_EQ(17u, g_setLastSn.low);

  const struct {
    int32_t protocolReason;
    int32_t expected;
  } refusals[] = {{3, NO_SUCH_QUEUE}, {1, PRES_RETCODE_ERROR}};
  for (const auto &r : refusals) {
    g_setLastAnswer = 0;
    g_setLastReason = r.protocolReason;
    log_.clear();
    EXPECT_EQ(0, PRESPsReader_setLastReceivedSn(psReader(), &failReason, &writerA_, 0, &sn, worker_));
    EXPECT_EQ(r.expected, failReason) << "protocol reason " << r.protocolReason;
    EXPECT_TRUE(log_.contains("!set last received sequence number in reader")) << log_.text();
  }
  g_setLastAnswer = 1;

  // A best-effort reader has no reliable protocol to ask.
  PRESLocalEndpoint *bestEffort = makeReader(false);
  ASSERT_NE(nullptr, bestEffort);
  log_.clear();
  g_setLastOid = 0;
  EXPECT_EQ(0, PRESPsReader_setLastReceivedSn(psReader(bestEffort), &failReason, &writerA_, 0, &sn, worker_));
  EXPECT_EQ(NO_SUCH_QUEUE, failReason);
  EXPECT_TRUE(log_.contains("!reliable reader")) << log_.text();
  EXPECT_EQ(0u, g_setLastOid);
  srReader_.methods.setLastReceivedSn = nullptr;
}

// Injected samples: the virtual built-in readers' feed from the discovery plug-ins.
class ReaderInjectedSamples : public ReaderRemoteWriterQueues {
 protected:
  void SetUp() override {
    ReaderRemoteWriterQueues::SetUp();
    if (HasFatalFailure()) return;
    int failReason = 0;
    virtual_ = ops()->createLocalEndpoint(ops(), &failReason, nullptr, subscriber_, &topic_->localTopicWR,
                                          &typePlugin_, 0x3D, nullptr, nullptr, 0, worker_);
    ASSERT_NE(virtual_, nullptr) << std::hex << failReason << log_.text();
    readers_.push_back(virtual_);
    recordOf(virtual_)->_isReliable = 0;
    remakeCollator(virtual_, [](PRESCstReaderCollatorProperty &p) {
      p.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
      p.maxSamplesPerInstance = 1;
    });
    virtual_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  }
  // The key hash of an announced endpoint: its GUID's words, each most significant octet first.
  static MIGRtpsKeyHash keyHashOfGuid(const MIGRtpsGuid &g) {
    const uint32_t words[4] = {g.prefix.hostId, g.prefix.appId, g.prefix.instanceId, g.objectId};
    MIGRtpsKeyHash h{};
    for (int i = 0; i < 4; ++i) {
      for (int b = 0; b < 4; ++b) h.value[4 * i + b] = static_cast<uint8_t>(words[i] >> (24 - 8 * b));
    }
    h.length = 16;
    return h;
  }
  static int copySample(void *userData, const void *data, void *) {
    std::memcpy(userData, data, sizeof(TestTypeSample));
    return 1;
  }
  int inject(PRESLocalEndpoint *e, const MIGRtpsGuid &endpoint, int32_t value) {
    auto sample = makeTestSample(5, value);
    const MIGRtpsKeyHash hash = keyHashOfGuid(endpoint);
    const QEXNtpTime t = now();
    const QEXNtpTime source{3, 0};
    return PRESPsReader_addSample(psReader(e), copySample, sample.get(), &writerA_, &hash, &source,
                                  PRES_PS_READER_SAMPLE_KIND_DATA, &t, &t, worker_);
  }
  int32_t takeAllFrom(PRESLocalEndpoint *e) {
    PRESLocalEndpoint *saved = reader_;
    reader_ = e;
    const int32_t n = takeAllCount();
    reader_ = saved;
    return n;
  }
  PRESLocalEndpoint *virtual_ = nullptr;
  const MIGRtpsGuid announced_{{0x0A0B0C0Du, 0x01020304u, 0x11121314u}, 0x000001C2u};
};

TEST_F(ReaderInjectedSamples, AnIgnoredEndpointsSampleIsDroppedWithSuccess) {
  // The ignore list is read only from an enabled participant, as discovery runs.
  participant_->_parent.state = PRES_ENTITY_STATE_ENABLED;
  EXPECT_EQ(1, inject(virtual_, announced_, 1)) << log_.text();
  EXPECT_EQ(1, takeAllFrom(virtual_));

  PRESIgnoredEntityRW ignored{};
  insertRecord(participant_->ignoredEntityCursorPerWorker, &announced_, nullptr, &ignored);
  EXPECT_EQ(1, PRESParticipant_isEndpointIgnored(participant_, &announced_, worker_)) << log_.text();
  EXPECT_EQ(1, inject(virtual_, announced_, 2)) << log_.text();
  EXPECT_EQ(0, takeAllFrom(virtual_)) << "nothing was added for the ignored endpoint";
  participant_->_parent.state = PRES_ENTITY_STATE_CREATED;
}

TEST_F(ReaderInjectedSamples, ARejectedSamplesHandleTellsWhetherItsKeysAreProtected) {
  for (const uint32_t attributes : {0u, 0x10u}) {
    SCOPED_TRACE(attributes);
    PRESPsServiceReaderRW *rw = recordOf(virtual_);
    rw->endpoint.security.attributes.endpointSecurityAttributes = attributes;
    const int32_t before = rw->statuses.sampleRejected.totalCount;
    ASSERT_EQ(1, inject(virtual_, announced_, 1)) << log_.text();
    EXPECT_EQ(1, inject(virtual_, announced_, 2)) << "the store's refusal is not this call's failure";
    EXPECT_EQ(before + 1, rw->statuses.sampleRejected.totalCount);
    EXPECT_EQ(PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT, rw->statuses.sampleRejected.lastReason);
    const MIGRtpsKeyHash hash = keyHashOfGuid(announced_);
    EXPECT_EQ(attributes != 0 ? 2 : 1, rw->statuses.sampleRejected.lastInstanceHandle.isValid);
    EXPECT_EQ(16u, rw->statuses.sampleRejected.lastInstanceHandle.length);
    EXPECT_EQ(0, std::memcmp(hash.value, rw->statuses.sampleRejected.lastInstanceHandle.keyHash, 16));
    EXPECT_EQ(1, takeAllFrom(virtual_));
  }
}

// Discovery injects into its built-in readers from inside the service's own walks of the reader
// table (a match removal tells the announcement detector of the change, and its listener removes a
// participant, whose dispose is injected): the injection shares no cursor with any walk, so that a
// slot a walk holds on this worker never makes it fail and lose the sample.
TEST_F(ReaderInjectedSamples, ASampleIsInjectedFromInsideEveryWalkOfTheReaderTable) {
  const struct {
    const char *walk;
    int slot;
  } walks[] = {
      {"a match removal or a matching", PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION},
      {"a group's endpoints", PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK},
      {"a listener notification", PRES_PS_SERVICE_ENDPOINT_CURSOR_NOTIFY},
      {"the liveliness pass", PRES_PS_SERVICE_READER_CURSOR_CALLBACK},
      {"a subscriber's readers", PRES_PS_SERVICE_READER_CURSOR_SUBSCRIBER_ITERATION},
  };
  int32_t value = 0;
  for (const auto &w : walks) {
    SCOPED_TRACE(w.walk);
    auto *walk = static_cast<REDACursor *>(REDAWorker_assertObject(
        worker_, PRESPsService_getEndpointCursor(service_, MIG_RTPS_RW_TYPE_READER, w.slot)->_objectPerWorker));
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(REDACursor_start(walk, nullptr));
    REDACursor_gotoTop(walk);
    ASSERT_TRUE(REDACursor_gotoNext(walk));
    log_.clear();
    const int injected = inject(virtual_, announced_, ++value);
    const MIGRtpsKeyHash hash = keyHashOfGuid(announced_);
    const QEXNtpTime t = now();
    const int disposed = PRESPsReader_addSample(psReader(virtual_), nullptr, nullptr, &writerA_, &hash, nullptr,
                                                PRES_PS_READER_SAMPLE_KIND_DISPOSE, &t, &t, worker_);
    REDACursor_finish(walk);
    EXPECT_EQ(1, injected) << log_.text();
    EXPECT_EQ(1, disposed) << log_.text();
    EXPECT_FALSE(log_.contains("!start")) << log_.text();
    EXPECT_EQ(2, takeAllFrom(virtual_)) << "the sample and its dispose";
  }
}

TEST_F(ReaderInjectedSamples, OnlyVirtualReadersTakeInjectedSamples) {
  EXPECT_EQ(0, inject(reader_, announced_, 1));
  EXPECT_TRUE(log_.contains("MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_CST_READER")) << log_.text();
  EXPECT_EQ(0, takeAllCount());
  log_.clear();
  const QEXNtpTime t = now();
  EXPECT_EQ(0, PRESPsReader_addSample(psReader(virtual_), copySample, nullptr, &writerA_, nullptr, nullptr,
                                      PRES_PS_READER_SAMPLE_KIND_DISPOSE, &t, &t, worker_));
  EXPECT_TRUE(log_.contains("keyHash == ((void *)0)")) << log_.text();
}

}  // namespace
}  // namespace korvane::test
