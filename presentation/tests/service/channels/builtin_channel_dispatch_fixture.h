// The built-in channel samples a service receives in slot 19, as the function interface's
// readers hand them over: a service on an enabled harness participant, registered with it, whose
// built-in channel forwarder turns the test's reachability reports and generic messages into
// their presentation forms (the reports' locator nodes borrowed from the service's locator pool,
// the messages through the security channel's test forwarder), a security channel over the same
// forwarder, a recording security forwarder on the participant, and remote participant records
// with their security states.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/security_channel.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/channels/builtin_channel_dispatch.h"
#include "presentation/service/topic_queries/remote_topic_queries.h"
#include "presentation/tests/fixtures/generic_message_forwarder.h"
#include "presentation/tests/fixtures/received_sample_info.h"
#include "presentation/tests/service/remote_endpoint_fixture.h"
#include "presentation/tests/service/service_entity_fixture.h"

namespace korvane::test {

// A locator reachability report as the test writes it.
struct TestReachabilityReport {
  MIGRtpsGuid participantGuid{};
  std::vector<QEXNetioLocator> reachable;
};

// The service's forwarder: reachability reports and topic queries on "DDSServiceRequest", the
// test generic messages on "[ParticipantGenericMessage]". A copy of a received message (a tracked
// sample) carries the whole received message.
struct DispatchForwarder {
  PRESPsServiceBuiltinChannelForwarder record{};
  GenericMessageForwarder messages;
  int reportTransforms = 0;
  int reportReturns = 0;
  int reportTransformAnswer = 1;
  int reportReturnAnswer = 1;
  int queryTransforms = 0;
  int queryReturns = 0;
  const void *queryContext = nullptr;  // what the topic query's transform was given as its pool
  PRESTopicQueryDispatchInfo query{};  // what a topic query transforms to
  int messageTransforms = 0;

  static inline DispatchForwarder *current = nullptr;

  DispatchForwarder() {
    current = this;
    record = messages.record;
    record.createSample = [](const char *channel, int32_t kind, void *poolParameter, const void *data) -> void * {
      void *made = current->messages.record.createSample(channel, kind, poolParameter, nullptr);
      if (made != nullptr && data != nullptr) {
        *static_cast<TestGenericMessage *>(made) = *static_cast<const TestGenericMessage *>(data);
      }
      return made;
    };
    record.transformSampleToPres = [](const char *channel, int32_t serviceId, void *pool, void *pres,
                                      const void *sample) {
      DispatchForwarder &f = *current;
      if (std::string(channel) == "[ParticipantGenericMessage]") {
        ++f.messageTransforms;
        return f.messages.record.transformSampleToPres(channel, serviceId, pool, pres, sample);
      }
      if (serviceId == 1) {
        ++f.queryTransforms;
        f.queryContext = pool;
        *static_cast<PRESTopicQueryDispatchInfo *>(pres) = f.query;
        return 1;
      }
      ++f.reportTransforms;
      if (!f.reportTransformAnswer) return 0;
      auto &report = *static_cast<PRESLocatorReachabilitySample *>(pres);
      const auto &in = *static_cast<const TestReachabilityReport *>(sample);
      report.participantGuid = in.participantGuid;
      for (const QEXNetioLocator &l : in.reachable) {
        auto *node = static_cast<QEXNetioLocatorInlineList *>(REDAFastBufferPool_getBuffer(
            static_cast<REDAFastBufferPool *>(pool)));
        if (node == nullptr) return 0;
        REDAInlineListNode_init(&node->node);
        node->locator = l;
        REDAInlineList_addNodeToBackEA(&report.reachableLocatorList.list, &node->node);
      }
      return 1;
    };
    record.returnPresSampleLoan = [](const char *channel, int32_t serviceId, void *pool, void *pres) {
      DispatchForwarder &f = *current;
      EXPECT_STREQ("DDSServiceRequest", channel);
      if (serviceId == 1) {
        ++f.queryReturns;
        return 1;
      }
      ++f.reportReturns;
      auto &report = *static_cast<PRESLocatorReachabilitySample *>(pres);
      while (REDAInlineListNode *n = REDAInlineList_getFirst(&report.reachableLocatorList.list)) {
        REDAInlineList_removeNodeEA(&report.reachableLocatorList.list, n);
        REDAFastBufferPool_returnBuffer(static_cast<REDAFastBufferPool *>(pool), n);
      }
      return f.reportReturnAnswer;
    };
  }
  ~DispatchForwarder() { current = nullptr; }
  DispatchForwarder(const DispatchForwarder &) = delete;
  DispatchForwarder &operator=(const DispatchForwarder &) = delete;
};

class BuiltinChannelDispatchFixture : public RemoteEndpointFixture {
 protected:
  static constexpr int32_t SERVICE_ID = 1;
  static constexpr const char *SERVICE_REQUEST = "DDSServiceRequest";
  static constexpr const char *GENERIC_MESSAGE = "[ParticipantGenericMessage]";

  void SetUp() override {
    RemoteEndpointFixture::SetUp();
    if (HasFatalFailure()) return;
    formerForwarder_ = service_->_builtinChannelForwarder;
    service_->_builtinChannelForwarder = &forwarder_.record;
    ASSERT_EQ(1, PRESParticipant_assertService(participant_, SERVICE_ID, ops(), worker_)) << log_.text();
    registered_ = true;
    const PRESSecurityChannelProperty property = forwarder_.messages.property(participant_, SERVICE_ID);
    channel_ = PRESSecurityChannel_new(participant_, &property, worker_);
    ASSERT_NE(nullptr, channel_) << log_.text();
    ASSERT_EQ(1, PRESParticipant_setSecurityChannel(participant_, channel_)) << log_.text();
    // A participant made with security plug-ins keeps them; the others get the recording ones.
    formerSecurityForwarder_ = participant_->_security.forwarder;
    if (formerSecurityForwarder_ == nullptr) {
      participant_->_security.forwarder = &security_.table;
      participant_->_security.localInterceptorHandle = reinterpret_cast<PRESSecurityHandle>(0x10C);
    }
    current_ = this;
    security_.table.setRemoteParticipantInterceptorState = [](PRESParticipant *, PRESSecurityHandle,
                                                              PRESSecurityHandle remote,
                                                              const PRESSecurityChannelSample *) {
      current_->tokensApplied_.push_back(remote);
      return 1;
    };
    log_.clear();
  }
  void TearDown() override {
    if (participant_ != nullptr) {
      // The records go while the channel their security samples return to is still there.
      removeRemoteParticipants();
      participant_->_security.forwarder = formerSecurityForwarder_;
      participant_->_securityState.channel.store(nullptr);
      if (channel_ != nullptr) PRESSecurityChannel_delete(channel_, worker_);
      channel_ = nullptr;
      EXPECT_EQ(0, forwarder_.messages.outstanding) << "a security channel sample was not given back";
      if (registered_) {
        int failReason = 0;
        EXPECT_EQ(1, PRESParticipant_removeService(participant_, &failReason, SERVICE_ID, worker_)) << log_.text();
      }
    }
    if (service_ != nullptr) service_->_builtinChannelForwarder = formerForwarder_;
    current_ = nullptr;
    RemoteEndpointFixture::TearDown();
  }

  // The interceptor handle a remote participant's record is given.
  static PRESSecurityHandle interceptorOf(const MIGRtpsGuidPrefix &prefix) {
    return reinterpret_cast<PRESSecurityHandle>(0xC000u + prefix.hostId);
  }
  // A remote participant of the prefix: its record in the security state, with an identity and
  // an interceptor handle (its crypto tokens can be applied).
  static MIGRtpsGuidPrefix prefixOf(uint32_t host) { return {host, 0x22, 0x33}; }
  void insertRemoteParticipant(const MIGRtpsGuidPrefix &prefix, int32_t state) {
    nodes_.push_back(std::make_unique<PRESRemoteParticipantInterceptorHandleNode>());
    nodes_.back()->handle = interceptorOf(prefix);
    PRESRemoteParticipantRO ro{};
    auto rw = std::make_unique<PRESRemoteParticipantRW>();
    rw->security = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    rw->secondarySecurity = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    rw->security.state = state;
    rw->security.identityHandle = reinterpret_cast<PRESSecurityHandle>(0x1D00u + prefix.hostId);
    rw->security.interceptorHandleNode = nodes_.back().get();
    insertRecord(participant_->remoteParticipantCursorPerWorker, &prefix, &ro, rw.get());
  }
  // Runs change on the read-only area of a remote participant's record (the test's stand-in for
  // what a new announcement would write there).
  template <typename Change>
  void modifyRemoteParticipantRO(const MIGRtpsGuidPrefix &prefix, Change &&change) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, participant_->remoteParticipantCursorPerWorker->_objectPerWorker));
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    ASSERT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &prefix));
    change(*static_cast<PRESRemoteParticipantRO *>(const_cast<void *>(REDACursor_getReadOnlyArea(c))));
    REDACursor_finish(c);
  }
  // Removes every remote participant record and lets the database finalize them.
  void removeRemoteParticipants() {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, participant_->remoteParticipantCursorPerWorker->_objectPerWorker));
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    ASSERT_TRUE(REDACursor_lockTable(c, nullptr));
    REDACursor_gotoTop(c);
    while (REDACursor_gotoNext(c)) REDACursor_removeRecord(c, nullptr, nullptr);
    REDACursor_finish(c);
    int canBeDeleted = 0;
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
  }
  // The security state of a remote participant's record, -1 when it has none.
  int32_t remoteState(const MIGRtpsGuidPrefix &prefix) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, participant_->remoteParticipantCursorPerWorker->_objectPerWorker));
    if (!REDACursor_start(c, nullptr)) return -2;
    int32_t state = -1;
    if (REDACursor_gotoKeyEqual(c, nullptr, &prefix)) {
      auto rw = std::make_unique<PRESRemoteParticipantRW>();
      if (REDACursor_copyReadWriteArea(c, nullptr, rw.get(), static_cast<int>(sizeof *rw), 0, 0)) {
        state = rw->security.state;
      }
    }
    REDACursor_finish(c);
    return state;
  }

  // Sets the security state of a remote participant's record (none: nothing).
  void setRemoteState(const MIGRtpsGuidPrefix &prefix, int32_t state) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, participant_->remoteParticipantCursorPerWorker->_objectPerWorker));
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    if (REDACursor_gotoKeyEqual(c, nullptr, &prefix)) {
      auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
      EXPECT_NE(nullptr, rw);
      if (rw != nullptr) rw->security.state = state;
      REDACursor_finishReadWriteArea(c);
    }
    REDACursor_finish(c);
  }

  // The sample info of a sample delivered by the writer, alive with data unless told otherwise.
  static PRESSampleInfo infoFrom(const MIGRtpsGuid &writer, bool alive = true, bool validData = true) {
    return receivedSampleInfo(writer, alive, validData);
  }
  // A participant's writers of the two channels.
  static MIGRtpsGuid serviceRequestWriterOf(const MIGRtpsGuidPrefix &p) { return {p, 0x00020082u}; }
  static MIGRtpsGuid messageWriterOf(const MIGRtpsGuidPrefix &p, int32_t kind) {
    return {p, kind <= 2 ? 0x000201C3u : 0xFF0202C3u};
  }

  // A generic message of the kind whose identity names source, addressed to this participant,
  // from the endpoint of source with the object id.
  TestGenericMessage message(int32_t kind, const MIGRtpsGuidPrefix &source, uint32_t sourceObjectId = 0x102u) {
    TestGenericMessage m{};
    m.kind = kind;
    std::snprintf(m.classId, sizeof m.classId, "%s", PRESSecurityChannel_getMessageClassId(kind));
    std::snprintf(m.data, sizeof m.data, "message %d", kind);
    m.stamped.messageIdentitySource = {source, 0x1C1u};
    m.stamped.messageIdentitySequenceNumber = 1;
    m.stamped.destinationParticipantGuid = participant_->_parent.guid;
    m.stamped.sourceEndpointGuid = {source, sourceObjectId};
    m.stamped.destinationEndpointGuid = {participant_->_parent.guid.prefix, 0x207u};
    return m;
  }

  // Slot 19 of the service, as the participant's dispatch calls it.
  int dispatch(const char *channel, int32_t serviceId, void *sample, PRESSampleInfo *info) {
    failReason_ = 0;
    return ops()->dispatchBuiltinChannelSample(ops(), &failReason_, channel, serviceId, nullptr, sample, info,
                                               worker_);
  }
  int dispatchMessage(TestGenericMessage &m, const MIGRtpsGuid &writer) {
    PRESSampleInfo info = infoFrom(writer);
    return dispatch(GENERIC_MESSAGE, m.kind, &m, &info);
  }
  int dispatchReport(TestReachabilityReport &r, const MIGRtpsGuid &writer, bool alive = true) {
    PRESSampleInfo info = infoFrom(writer, alive);
    return dispatch(SERVICE_REQUEST, 2, &r, &info);
  }

  // The tracked samples the security channel holds.
  int trackedSamples() {
    int n = 0;
    for (REDAInlineListNode *node = REDAInlineList_getFirst(&channel_->_trackedSampleList); node != nullptr;
         node = node->next) {
      ++n;
    }
    return n;
  }

  DispatchForwarder forwarder_;
  RecordingSecurityForwarder security_;
  PRESSecurityChannel *channel_ = nullptr;
  const PRESPsServiceBuiltinChannelForwarder *formerForwarder_ = nullptr;
  const PRESSecurityForwarder *formerSecurityForwarder_ = nullptr;
  bool registered_ = false;
  std::vector<std::unique_ptr<PRESRemoteParticipantInterceptorHandleNode>> nodes_;
  int failReason_ = 0;
  // The remote interceptor handles participant crypto tokens were applied to, in order.
  std::vector<PRESSecurityHandle> tokensApplied_;
  static inline BuiltinChannelDispatchFixture *current_ = nullptr;
};

}  // namespace korvane::test
