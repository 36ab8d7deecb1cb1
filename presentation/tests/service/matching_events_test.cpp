// The matching events on a real service: which link or re-evaluation each endpoint kind reaches,
// the wait of user and secure endpoints for a post-enabled participant (about 10 ms a retry, the
// fraction carried into the seconds), nothing done while the service is not enabled, and the
// crypto tokens event that always gives its sample back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/service/matching_events.h"
#include "presentation/service/service_events.h"
#include "presentation/tests/doubles/tracked_sample_calls.h"
#include "presentation/tests/service/remote_endpoint_fixture.h"

namespace korvane::test {
namespace {

class MatchingEventsTest : public RemoteEndpointFixture {
 protected:
  void SetUp() override {
    RemoteEndpointFixture::SetUp();
    if (HasFatalFailure()) return;
    participant_->postEnabled = 1;
    TrackedSampleCalls::instance().reset(0, 0);
  }
  void TearDown() override {
    TrackedSampleCalls::instance().reset(0, 0);
    RemoteEndpointFixture::TearDown();
  }

  typedef int32_t (*Handler)(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *,
                             const QEXNtpTime *, const QEXNtpTime *, QEXEventGeneratorListenerStorage *, REDAWorker *);
  // Fires the handler once at now_ with an endpoint storage; its result.
  int32_t fireWith(Handler handler, PRESPsServiceEventListener &record, uint32_t objectId) {
    QEXEventGeneratorListenerStorage storage =
        PRESPsServiceEvent_toStorage(PRESPsServiceEndpointEventStorage{REDAWeakReference{}, objectId});
    const QEXNtpTime zero{0, 0};
    return handler(&record.base, &newTime_, &newSnooze_, &now_, &zero, &zero, &storage, worker_);
  }

  QEXNtpTime now_{100, 0};
  QEXNtpTime newTime_{};
  QEXNtpTime newSnooze_{};
};

// Each endpoint kind reaches its own operation; a kind of neither side reaches none.
TEST_F(MatchingEventsTest, EachEventCallsTheOperationOfItsEndpointsSide) {
  struct Row {
    Handler handler;
    PRESPsServiceEventListener PRESPsServiceEventListeners::*record;
    uint32_t objectId;
    const char *expected;  // null: no call
  };
  const Row rows[] = {
      {&PRESPsService_onLinkToLocalEndpointEvent, &PRESPsServiceEventListeners::linkToLocalEndpoint, 0x107,
       "PRESPsService_linkToLocalWriter"},
      {&PRESPsService_onLinkToLocalEndpointEvent, &PRESPsServiceEventListeners::linkToLocalEndpoint, 0x13C,
       "PRESPsService_linkToLocalWriter"},
      {&PRESPsService_onLinkToLocalEndpointEvent, &PRESPsServiceEventListeners::linkToLocalEndpoint, 0x13D,
       "PRESPsService_linkToLocalWriter"},
      {&PRESPsService_onLinkToLocalEndpointEvent, &PRESPsServiceEventListeners::linkToLocalEndpoint, 0x102,
       "PRESPsService_linkToLocalReader"},
      {&PRESPsService_onLinkToLocalEndpointEvent, &PRESPsServiceEventListeners::linkToLocalEndpoint, 0x108, nullptr},
      {&PRESPsService_onLinkToRemoteEndpointEvent, &PRESPsServiceEventListeners::linkToRemoteEndpoint, 0x104,
       "PRESPsService_linkToRemoteWriter"},
      {&PRESPsService_onLinkToRemoteEndpointEvent, &PRESPsServiceEventListeners::linkToRemoteEndpoint, 0x103,
       "PRESPsService_linkToRemoteReader"},
      {&PRESPsService_onModifyRemoteEndpointInMatchingTableEvent, &PRESPsServiceEventListeners::modifyRemoteEndpoint,
       0x107, "PRESPsService_modifyRemoteReaderInWrrTable"},
      {&PRESPsService_onModifyRemoteEndpointInMatchingTableEvent, &PRESPsServiceEventListeners::modifyRemoteEndpoint,
       0x102, "PRESPsService_modifyRemoteWriterInRrwTable"},
      {&PRESPsService_onModifyRemoteEndpointInMatchingTableEvent, &PRESPsServiceEventListeners::modifyRemoteEndpoint,
       0x109, nullptr},
      {&PRESPsService_onModifyLocalEndpointInMatchingTableEvent, &PRESPsServiceEventListeners::modifyLocalEndpoint,
       0x107, "PRESPsService_modifyLocalReaderInRrwTable"},
      {&PRESPsService_onModifyLocalEndpointInMatchingTableEvent, &PRESPsServiceEventListeners::modifyLocalEndpoint,
       0x02, "PRESPsService_modifyLocalWriterInWrrTable"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.objectId << " " << (row.expected ? row.expected : "none"));
    MatchingCalls::instance().clear();
    EXPECT_EQ(0, fireWith(row.handler, service_->eventListeners.*row.record, row.objectId));
    if (row.expected != nullptr) {
      EXPECT_EQ(std::vector<std::string>{row.expected}, MatchingCalls::instance().calls);
    } else {
      EXPECT_TRUE(MatchingCalls::instance().calls.empty());
    }
  }
}

// Before the participant is post-enabled, user endpoints and secure built-in ones wait about 10 ms
// a firing; plain built-in endpoints and the two volatile-message endpoints link at once.
TEST_F(MatchingEventsTest, LinkEventsOfEndpointsNeedingTheSecureChannelWaitForPostEnable) {
  participant_->postEnabled = 0;
  struct Row {
    uint32_t objectId;
    bool waits;
  };
  for (const Row row : {Row{0x00000107u, true}, Row{0x000100C2u, false}, Row{0x000003C7u, false},
                        Row{0xFF0003C2u, true}, Row{0xFF0202C3u, false}, Row{0xFF0202C4u, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << row.objectId);
    MatchingCalls::instance().clear();
    log_.clear();
    const int32_t again = fireWith(&PRESPsService_onLinkToLocalEndpointEvent,
                                   service_->eventListeners.linkToLocalEndpoint, row.objectId);
    EXPECT_EQ(row.waits ? 1 : 0, again);
    EXPECT_EQ(row.waits ? 0u : 1u, MatchingCalls::instance().calls.size());
    if (row.waits) {
      EXPECT_EQ(100, newTime_.sec);
      EXPECT_EQ(43000000u, newTime_.frac);
      EXPECT_EQ(0, QEXNtpTime_compare(newSnooze_, QEXNtpTime{0, 0}));
      EXPECT_TRUE(log_.contains("security channel not ready: delaying event")) << log_.text();
    }
  }
  // A retry within the last 10 ms of a second comes in the next second.
  now_ = {100, 0xFFFFFFFFu - 1000u};
  EXPECT_EQ(1, fireWith(&PRESPsService_onLinkToRemoteEndpointEvent, service_->eventListeners.linkToRemoteEndpoint,
                        0x104));
  EXPECT_EQ(101, newTime_.sec);
  EXPECT_EQ(43000000u - 1001u, newTime_.frac);
  // Once post-enabled, the same event links.
  participant_->postEnabled = 1;
  MatchingCalls::instance().clear();
  EXPECT_EQ(0, fireWith(&PRESPsService_onLinkToRemoteEndpointEvent, service_->eventListeners.linkToRemoteEndpoint,
                        0x104));
  EXPECT_EQ(1, calls("PRESPsService_linkToRemoteWriter"));
}

// A waiting link event fires again on the event thread until the participant is post-enabled,
// then links once.
TEST_F(MatchingEventsTest, AWaitingLinkEventRetriesOnTheEventThreadThenLinksOnce) {
  participant_->postEnabled = 0;
  PRESPsRemoteReaderProperty r = reader();
  ASSERT_EQ(1, assertRemote(remoteGuid(1, 0x07), &r)) << log_.text();
  for (int i = 0; i < 3; ++i) {
    advance(0, 50000000u);  // past the 10 ms retry
    fire(participant_);
  }
  EXPECT_EQ(0, calls("PRESPsService_linkToLocalWriter"));
  EXPECT_GE(log_.count("security channel not ready: delaying event"), 3) << log_.text();
  participant_->postEnabled = 1;
  fireEvents();
  fireEvents();
  EXPECT_EQ(1, calls("PRESPsService_linkToLocalWriter"));
}

TEST_F(MatchingEventsTest, NothingHappensWhileTheServiceIsNotEnabled) {
  service_->_enabled.store(0);
  for (Handler h : {&PRESPsService_onLinkToLocalEndpointEvent, &PRESPsService_onLinkToRemoteEndpointEvent,
                    &PRESPsService_onModifyRemoteEndpointInMatchingTableEvent,
                    &PRESPsService_onModifyLocalEndpointInMatchingTableEvent}) {
    EXPECT_EQ(0, fireWith(h, service_->eventListeners.linkToLocalEndpoint, 0x107));
  }
  EXPECT_TRUE(MatchingCalls::instance().calls.empty());
  service_->_enabled.store(1);
}

// The crypto tokens event owns its tracked sample until it gives it back, whatever happened: the
// service not enabled, a sample the forwarder cannot transform, or one handed on.
struct Forwarder {
  static int answer;
  static int transforms;
  static PRESPsServiceBuiltinChannelForwarder record() {
    PRESPsServiceBuiltinChannelForwarder f{};
    f.transformSampleToPres = [](const char *channel, int32_t, void *, void *, const void *) {
      EXPECT_STREQ("[ParticipantGenericMessage]", channel);
      ++transforms;
      return answer;
    };
    return f;
  }
};
int Forwarder::answer = 1;
int Forwarder::transforms = 0;

TEST_F(MatchingEventsTest, TheCryptoTokensEventAlwaysGivesItsSampleBack) {
  const PRESPsServiceBuiltinChannelForwarder forwarder = Forwarder::record();
  const PRESPsServiceBuiltinChannelForwarder *former = service_->_builtinChannelForwarder;
  service_->_builtinChannelForwarder = &forwarder;
  int sampleObject = 0;
  auto *sample = reinterpret_cast<PRESSecurityChannelSample *>(&sampleObject);
  QEXEventGeneratorListenerStorage storage =
      PRESPsServiceEvent_toStorage(PRESPsServiceCryptoTokensEventStorage{4, sample});
  const QEXNtpTime zero{0, 0};
  TrackedSampleCalls &calls = TrackedSampleCalls::instance();
  auto fireOnce = [&] {
    return PRESPsService_onProcessEndpointCryptoTokens(&service_->eventListeners.processEndpointCryptoTokens.base,
                                                       &newTime_, &newSnooze_, &now_, &zero, &zero, &storage, worker_);
  };

  calls.reset(1, 1);
  Forwarder::answer = 1;
  EXPECT_EQ(0, fireOnce());
  EXPECT_EQ(1, calls.processed);
  EXPECT_EQ(std::vector<PRESSecurityChannelSample *>{sample}, calls.returned);

  calls.reset(0, 1);
  Forwarder::answer = 0;
  EXPECT_EQ(0, fireOnce());
  EXPECT_TRUE(log_.contains("failed to transform [ParticipantGenericMessage] sample")) << log_.text();
  EXPECT_EQ(std::vector<PRESSecurityChannelSample *>{sample}, calls.returned);

  calls.reset(0, 1);
  Forwarder::transforms = 0;
  service_->_enabled.store(0);
  EXPECT_EQ(0, fireOnce());
  EXPECT_EQ(0, Forwarder::transforms);
  EXPECT_EQ(std::vector<PRESSecurityChannelSample *>{sample}, calls.returned);
  service_->_enabled.store(1);
  service_->_builtinChannelForwarder = former;
}

}  // namespace
}  // namespace korvane::test
