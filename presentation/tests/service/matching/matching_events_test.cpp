// The matching events on a real service, seen in the match records and matched statuses of local
// readers and writers that the remote endpoints asserted here match: which link, re-evaluation or
// removal each endpoint kind reaches, the wait of user and secure endpoints for a post-enabled participant (about 10 ms a retry, the
// fraction carried into the seconds), nothing done while the service is not enabled, and the
// crypto tokens event that always gives its sample back.
#include <gtest/gtest.h>


#include <string>
#include <vector>

#include "platform/semaphore.h"
#include "presentation/participant/security_channel.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/tests/service/reader_matching_fixture.h"
#include "presentation/tests/service/remote_endpoint_fixture.h"
#include "presentation/tests/service/writer_matching_fixture.h"

namespace korvane::test {
namespace {

// The events on a service whose keyed reader of "Squares" (the reader fixture's, ready for
// matching) the remote writers asserted here match.
class MatchingEventsTest : public RemoteEndpointFixtureOn<ReaderMatchingFixture> {
 protected:
  void SetUp() override {
    RemoteEndpointFixtureOn<ReaderMatchingFixture>::SetUp();
    if (HasFatalFailure()) return;
    participant_->postEnabled = 1;
    assertRemoteParticipant(remoteGuid(1, 0x02).prefix);
  }

  typedef int32_t (*Handler)(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *,
                             const QEXNtpTime *, const QEXNtpTime *, QEXEventGeneratorListenerStorage *, REDAWorker *);
  // Fires the handler once at now_ with an endpoint storage; its result.
  int32_t fireWith(Handler handler, PRESPsServiceEventListener &record, uint32_t objectId,
                   const REDAWeakReference &endpointWR = REDAWeakReference{}) {
    QEXEventGeneratorListenerStorage storage =
        PRESPsServiceEvent_toStorage(PRESPsServiceEndpointEventStorage{endpointWR, objectId});
    const QEXNtpTime zero{0, 0};
    return handler(&record.base, &newTime_, &newSnooze_, &now_, &zero, &zero, &storage, worker_);
  }
  static const REDAWeakReference &selfOf(PRESLocalEndpoint *e) {
    return reinterpret_cast<PRESPsReader *>(e)->selfReference;
  }
  // The reader-side match records of the remote writer with the reader.
  std::vector<MatchCopy> recordsOf(const MIGRtpsGuid &writer, PRESLocalEndpoint *e) {
    MatchingRemoteWriter w;
    w.guid = writer;
    return matchesOf(w, e);
  }
  const PRESSubscriptionMatchStatus &matchedOf(PRESLocalEndpoint *e) { return recordOf(e)->statuses.subscriptionMatch; }
  // The pair is matched: one record, active, and the reader's status at count with the writer's
  // handle.
  void expectMatched(const MIGRtpsGuid &writer, PRESLocalEndpoint *e, int32_t count = 1) {
    const std::vector<MatchCopy> records = recordsOf(writer, e);
    ASSERT_EQ(1u, records.size()) << log_.text();
    EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, records[0].rw._state);
    EXPECT_EQ(count, matchedOf(e).currentCount);
    EXPECT_TRUE(handleNames(matchedOf(e).lastPublicationHandle, writer));
  }

  QEXNtpTime now_{100, 0};
  QEXNtpTime newTime_{};
  QEXNtpTime newSnooze_{};
};

// Each event reaches the operation of its endpoint's side, seen in the reader-side table: the
// link event of a new remote writer makes its match, the modify events of the remote writer and
// of the local reader re-evaluate it (a partition they no longer share unmatches), the removal
// event removes it, and the link event of a new local reader matches it with the known writer.
// An event of a kind of neither side changes nothing.
TEST_F(MatchingEventsTest, EachEventCallsTheOperationOfItsEndpointsSide) {
  const MIGRtpsGuid g = remoteGuid(1, 0x02);
  PRESPsRemoteWriterProperty w = writer("Squares");
  ASSERT_EQ(1, assertRemote(g, &w)) << log_.text();
  EXPECT_TRUE(recordsOf(g, reader_).empty()) << "the link event matches";
  fireEvents();
  expectMatched(g, reader_);
  if (HasFatalFailure()) return;

  // The remote writer re-announced in another partition, then back in the reader's.
  std::string other = "B";
  w.parameter.partitionQosPolicy = {2, 1, other.data()};
  ASSERT_EQ(1, assertRemote(g, &w)) << log_.text();
  fireEvents();
  EXPECT_EQ(0, matchedOf(reader_).currentCount) << log_.text();
  w.parameter.partitionQosPolicy = {};
  ASSERT_EQ(1, assertRemote(g, &w)) << log_.text();
  fireEvents();
  EXPECT_EQ(1, matchedOf(reader_).currentCount) << log_.text();

  // The local reader moved to a partition of its own, then back.
  setReaderPartition(reader_, "A");
  EXPECT_EQ(0, fireWith(&PRESPsService_onModifyLocalEndpointInMatchingTableEvent,
                        service_->eventListeners.modifyLocalEndpoint, readerObjectId(reader_), selfOf(reader_)));
  EXPECT_EQ(0, matchedOf(reader_).currentCount) << log_.text();
  setReaderPartition(reader_, "");
  EXPECT_EQ(0, fireWith(&PRESPsService_onModifyLocalEndpointInMatchingTableEvent,
                        service_->eventListeners.modifyLocalEndpoint, readerObjectId(reader_), selfOf(reader_)));
  EXPECT_EQ(1, matchedOf(reader_).currentCount) << log_.text();

  // A new local reader is linked by its own event with the writer already known.
  PRESLocalEndpoint *second = addReader();
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(recordsOf(g, second).empty());
  EXPECT_EQ(0, fireWith(&PRESPsService_onLinkToRemoteEndpointEvent, service_->eventListeners.linkToRemoteEndpoint,
                        readerObjectId(second), selfOf(second)));
  expectMatched(g, second);

  // A kind of neither side: nothing changes.
  log_.clear();
  for (Handler h : {&PRESPsService_onLinkToLocalEndpointEvent, &PRESPsService_onLinkToRemoteEndpointEvent,
                    &PRESPsService_onModifyRemoteEndpointInMatchingTableEvent,
                    &PRESPsService_onModifyLocalEndpointInMatchingTableEvent}) {
    EXPECT_EQ(0, fireWith(h, service_->eventListeners.linkToLocalEndpoint, 0x108));
  }
  EXPECT_EQ(2u, matches().size());
  EXPECT_FALSE(log_.contains("failure")) << log_.text();

  // The removal event removes both records.
  int failReason = 0;
  ASSERT_EQ(1, ops()->removeRemoteEndpoint(ops(), &failReason, &g, worker_)) << log_.text();
  asserted_.clear();
  fireEvents();
  EXPECT_TRUE(matches().empty()) << log_.text();
  EXPECT_EQ(0, matchedOf(reader_).currentCount);
  EXPECT_EQ(0, matchedOf(second).currentCount);
}

// The same events on the writer side, beside the writer fixture's writer of "Squares" (whose
// service keeps its posts until the test fires them): the link event of a new remote reader
// makes its match, the modify events of the remote reader and of the local writer re-evaluate it,
// the removal event removes it.
class MatchingEventsOnWriterTest : public RemoteEndpointFixtureOn<WriterMatchingFixture> {
 protected:
  void SetUp() override {
    RemoteEndpointFixtureOn<WriterMatchingFixture>::SetUp();
    if (HasFatalFailure()) return;
    participant_->postEnabled = 1;
  }
  // Fires the local writer's modify event.
  void modifyLocalWriter() {
    QEXEventGeneratorListenerStorage storage =
        PRESPsServiceEvent_toStorage(PRESPsServiceEndpointEventStorage{rw_->endpoint.selfReference, writerOid()});
    QEXNtpTime t = now(), newTime{}, newSnooze{};
    EXPECT_EQ(0, PRESPsService_onModifyLocalEndpointInMatchingTableEvent(
                     &service_->eventListeners.modifyLocalEndpoint.base, &newTime, &newSnooze, &t, &t, &t, &storage,
                     worker_));
  }
};

TEST_F(MatchingEventsOnWriterTest, EachEventCallsTheOperationOfItsEndpointsSide) {
  const MIGRtpsGuid g = ownGuid(0x107);
  PRESPsRemoteReaderProperty r = undemandingReader("Squares");
  PRESPsServiceWrrRW m{};
  ASSERT_EQ(1, assertRemote(g, &r)) << log_.text();
  EXPECT_FALSE(findMatch(g, &m)) << "the link event matches";
  fireKeptPosts();
  ASSERT_TRUE(findMatch(g, &m)) << log_.text();
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, m._state);
  EXPECT_EQ(1, matched().currentCount);

  // The remote reader re-announced in another partition, then back in the writer's.
  std::string other = "B";
  r.parameter.partitionQosPolicy = {2, 1, other.data()};
  ASSERT_EQ(1, assertRemote(g, &r)) << log_.text();
  fireKeptPosts();
  EXPECT_EQ(0, matched().currentCount) << log_.text();
  r.parameter.partitionQosPolicy = {};
  ASSERT_EQ(1, assertRemote(g, &r)) << log_.text();
  fireKeptPosts();
  EXPECT_EQ(1, matched().currentCount) << log_.text();

  // The local writer moved to a partition of its own, then back.
  setWriterPartition("A");
  modifyLocalWriter();
  EXPECT_EQ(0, matched().currentCount) << log_.text();
  setWriterPartition("");
  modifyLocalWriter();
  EXPECT_EQ(1, matched().currentCount) << log_.text();

  // The removal event removes the record.
  int failReason = 0;
  ASSERT_EQ(1, ops()->removeRemoteEndpoint(ops(), &failReason, &g, worker_)) << log_.text();
  asserted_.clear();
  fireKeptPosts();
  EXPECT_FALSE(findMatch(g, &m)) << log_.text();
  EXPECT_EQ(0, matched().currentCount);
  EXPECT_TRUE(everyAssertRemoved());
}

// Before the participant is post-enabled, user endpoints and secure built-in ones wait about 10 ms
// a firing; plain built-in endpoints and the two volatile-message endpoints go on at once.
TEST_F(MatchingEventsTest, LinkEventsOfEndpointsNeedingTheSecureChannelWaitForPostEnable) {
  participant_->postEnabled = 0;
  struct Row {
    uint32_t objectId;
    bool waits;
  };
  for (const Row row : {Row{0x00000107u, true}, Row{0x000100C2u, false}, Row{0x000003C7u, false},
                        Row{0xFF0003C2u, true}, Row{0xFF0202C3u, false}, Row{0xFF0202C4u, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << row.objectId);
    log_.clear();
    newTime_ = {};
    const int32_t again = fireWith(&PRESPsService_onLinkToLocalEndpointEvent,
                                   service_->eventListeners.linkToLocalEndpoint, row.objectId);
    EXPECT_EQ(row.waits ? 1 : 0, again);
    EXPECT_EQ(row.waits, log_.contains("security channel not ready: delaying event")) << log_.text();
    if (row.waits) {
      EXPECT_EQ(100, newTime_.sec);
      EXPECT_EQ(43000000u, newTime_.frac);
      EXPECT_EQ(0, QEXNtpTime_compare(newSnooze_, QEXNtpTime{0, 0}));
    }
  }
  // A retry within the last 10 ms of a second comes in the next second.
  const MIGRtpsGuid g = remoteGuid(1, 0x02);
  PRESPsRemoteWriterProperty w = writer("Squares");
  ASSERT_EQ(1, assertRemote(g, &w, nullptr, 0)) << log_.text();
  PRESLocalEndpoint *second = addReader();
  ASSERT_NE(nullptr, second);
  now_ = {100, 0xFFFFFFFFu - 1000u};
  EXPECT_EQ(1, fireWith(&PRESPsService_onLinkToRemoteEndpointEvent, service_->eventListeners.linkToRemoteEndpoint,
                        readerObjectId(second), selfOf(second)));
  EXPECT_EQ(101, newTime_.sec);
  EXPECT_EQ(43000000u - 1001u, newTime_.frac);
  EXPECT_TRUE(recordsOf(g, second).empty()) << "a waiting event links nothing";
  // Once post-enabled, the same event links.
  participant_->postEnabled = 1;
  EXPECT_EQ(0, fireWith(&PRESPsService_onLinkToRemoteEndpointEvent, service_->eventListeners.linkToRemoteEndpoint,
                        readerObjectId(second), selfOf(second)));
  expectMatched(g, second);
}

// A waiting link event fires again on the event thread until the participant is post-enabled,
// then links once.
TEST_F(MatchingEventsTest, AWaitingLinkEventRetriesOnTheEventThreadThenLinksOnce) {
  participant_->postEnabled = 0;
  const MIGRtpsGuid g = remoteGuid(1, 0x02);
  PRESPsRemoteWriterProperty w = writer("Squares");
  ASSERT_EQ(1, assertRemote(g, &w)) << log_.text();
  for (int i = 0; i < 3; ++i) {
    advance(0, 50000000u);  // past the 10 ms retry
    fire(participant_);
  }
  EXPECT_TRUE(recordsOf(g, reader_).empty());
  EXPECT_EQ(0, matchedOf(reader_).totalCount);
  EXPECT_GE(log_.count("security channel not ready: delaying event"), 3) << log_.text();
  participant_->postEnabled = 1;
  fireEvents();
  fireEvents();
  expectMatched(g, reader_);
  EXPECT_EQ(1, matchedOf(reader_).totalCount) << "linked once";
}

TEST_F(MatchingEventsTest, NothingHappensWhileTheServiceIsNotEnabled) {
  const MIGRtpsGuid g = remoteGuid(1, 0x02);
  PRESPsRemoteWriterProperty w = writer("Squares");
  ASSERT_EQ(1, assertRemote(g, &w, nullptr, 0)) << log_.text();
  PRESLocalEndpoint *second = addReader();
  ASSERT_NE(nullptr, second);
  service_->_enabled.store(0);
  EXPECT_EQ(0, fireWith(&PRESPsService_onLinkToRemoteEndpointEvent, service_->eventListeners.linkToRemoteEndpoint,
                        readerObjectId(second), selfOf(second)));
  setReaderPartition(reader_, "A");
  for (Handler h : {&PRESPsService_onModifyLocalEndpointInMatchingTableEvent,
                    &PRESPsService_onLinkToLocalEndpointEvent}) {
    EXPECT_EQ(0, fireWith(h, service_->eventListeners.modifyLocalEndpoint, readerObjectId(reader_), selfOf(reader_)));
  }
  service_->_enabled.store(1);
  EXPECT_TRUE(recordsOf(g, second).empty());
  EXPECT_EQ(1, matchedOf(reader_).currentCount) << "not re-evaluated";
}

// The crypto tokens event owns its tracked sample until it gives it back, whatever happened: the
// service not enabled, a sample the forwarder cannot transform, or one handed on.
struct Forwarder {
  static int answer;
  static int transforms;
  static std::vector<PRESSecurityChannelSample *> returned;  // what came back to the channel
  static PRESPsServiceBuiltinChannelForwarder record() {
    PRESPsServiceBuiltinChannelForwarder f{};
    f.transformSampleToPres = [](const char *channel, int32_t, void *, void *, const void *) {
      EXPECT_STREQ("[ParticipantGenericMessage]", channel);
      ++transforms;
      return answer;
    };
    f.deleteSample = [](const char *, int32_t, void *, void *sample) {
      returned.push_back(static_cast<PRESSecurityChannelSample *>(sample));
    };
    return f;
  }
};
int Forwarder::answer = 1;
int Forwarder::transforms = 0;
std::vector<PRESSecurityChannelSample *> Forwarder::returned;

TEST_F(MatchingEventsTest, TheCryptoTokensEventAlwaysGivesItsSampleBack) {
  const PRESPsServiceBuiltinChannelForwarder forwarder = Forwarder::record();
  const PRESPsServiceBuiltinChannelForwarder *former = service_->_builtinChannelForwarder;
  service_->_builtinChannelForwarder = &forwarder;
  // The participant's security channel, over the same forwarder: the sample goes back through it.
  PRESSecurityChannel channel{};
  channel._builtinChannelForwarder = &forwarder;
  channel._trackedSampleListMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  REDAInlineList_init(&channel._trackedSampleList);
  participant_->_securityState.channel.store(&channel);
  int sampleObject = 0;
  auto *sample = reinterpret_cast<PRESSecurityChannelSample *>(&sampleObject);
  QEXEventGeneratorListenerStorage storage =
      PRESPsServiceEvent_toStorage(PRESPsServiceCryptoTokensEventStorage{4, sample});
  const QEXNtpTime zero{0, 0};
  // The processing is reached when the sample was transformed: on this participant without
  // security plug-ins it stops at its forwarder check.
  const char *const reached = "!precondition: forwarder == (0)";
  auto fireOnce = [&] {
    return PRESPsService_onProcessEndpointCryptoTokens(&service_->eventListeners.processEndpointCryptoTokens.base,
                                                       &newTime_, &newSnooze_, &now_, &zero, &zero, &storage, worker_);
  };

  Forwarder::returned.clear();
  Forwarder::answer = 1;
  EXPECT_EQ(0, fireOnce());
  EXPECT_TRUE(log_.contains(reached)) << log_.text();
  EXPECT_EQ(std::vector<PRESSecurityChannelSample *>{sample}, Forwarder::returned);

  log_.clear();
  Forwarder::returned.clear();
  Forwarder::answer = 0;
  EXPECT_EQ(0, fireOnce());
  EXPECT_TRUE(log_.contains("failed to transform [ParticipantGenericMessage] sample")) << log_.text();
  EXPECT_FALSE(log_.contains(reached));
  EXPECT_EQ(std::vector<PRESSecurityChannelSample *>{sample}, Forwarder::returned);

  log_.clear();
  Forwarder::returned.clear();
  Forwarder::transforms = 0;
  service_->_enabled.store(0);
  EXPECT_EQ(0, fireOnce());
  EXPECT_EQ(0, Forwarder::transforms);
  EXPECT_FALSE(log_.contains(reached));
  EXPECT_EQ(std::vector<PRESSecurityChannelSample *>{sample}, Forwarder::returned);
  service_->_enabled.store(1);
  service_->_builtinChannelForwarder = former;
  participant_->_securityState.channel.store(nullptr);
  QEXOsapiSemaphore_delete(channel._trackedSampleListMutex);
}

}  // namespace
}  // namespace korvane::test
