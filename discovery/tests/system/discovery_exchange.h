// User endpoints on a harness participant for the discovery tests: the keyed test type and its
// topic, a reliable keyed writer in a publisher or a reliable keyed reader in a subscriber (which
// discovery announces once they are enabled), their match counts, and what the participant's
// remote-participant table holds of a peer.
#pragma once

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "discovery/tests/fixtures/discovery_harness.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/reader/reader_status.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/endpoints/service_groups.h"
#include "presentation/tests/fixtures/sample_exchange.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"
#include "presentation/writer/writer_status.h"

namespace korvane::test {

constexpr const char *kExchangeTopicName = "Squares";
constexpr const char *kExchangeTypeName = "TestKey8";

// A sample of the exchange: instance key[0] = instance, the value.
inline TestTypeSample DiscoveryExchange_sample(int32_t value, uint8_t instance) {
  TestTypeSample s{};
  s.key[0] = instance;
  for (int k = 1; k < 8; ++k) s.key[k] = static_cast<uint8_t>(0xB0 + k);
  s.value = value;
  return s;
}

// Room in the writer's history and the reader's store for every sample a test writes: no limit on
// samples or instances.
constexpr PRESResourceLimitsQosPolicy kDiscoveryExchangeLimits = {16, -1, -1, 4, -1, -1, -1, 1};

struct DiscoveryExchange {
  DiscoveryParticipant *side = nullptr;
  std::unique_ptr<TestType> type;
  bool typeRegistered = false;
  PRESTopic *topic = nullptr;
  PRESGroup *group = nullptr;
  PRESLocalEndpoint *endpoint = nullptr;
  bool isWriter = false;
  // An exchange that shares another's topic (DiscoveryExchange_shareTopic) uses its type and
  // leaves both to it.
  TestType *sharedType = nullptr;

  PRESService *ops() const { return &side->service->_parent; }
  TestType *typeOf() const { return sharedType != nullptr ? sharedType : type.get(); }
};

// A further endpoint on the topic of an exchange made with DiscoveryExchange_makeTopic, which must
// outlive it.
inline void DiscoveryExchange_shareTopic(DiscoveryExchange *me, const DiscoveryExchange &owner) {
  me->side = owner.side;
  me->sharedType = owner.typeOf();
  me->topic = owner.topic;
}

// Registers the type and makes the topic; the name of what failed, or nullptr.
inline const char *DiscoveryExchange_makeTopic(DiscoveryExchange *me, DiscoveryParticipant *side) {
  me->side = side;
  me->type = std::make_unique<TestType>(TestTypeKind::Key8);
  PRESTypePlugin &p = me->type->plugin;
  // The type's endpoint data reaches its operations through the registration, in the default
  // participant data (which a participant with security plug-ins fills in).
  passRegistrationDataToEndpoints(&p);
  p.getSampleFnc = [](PRESTypePluginEndpointData, void **) -> void * { return std::calloc(1, sizeof(TestTypeSample)); };
  p.returnSampleFnc = [](PRESTypePluginEndpointData, void *sample, void *) { std::free(sample); };
  if (PRESParticipant_registerType(side->participant, nullptr, &p, kExchangeTypeName, me->type->endpointData(),
                                   side->worker) != 1) {
    return "type registration";
  }
  me->typeRegistered = true;
  me->topic = PRESParticipant_createTopic(side->participant, nullptr, nullptr, kExchangeTopicName, kExchangeTypeName,
                                          PRES_TOPIC_KIND_USER, nullptr, nullptr, 0, side->worker);
  if (me->topic == nullptr) return "topic";
  int failReason = 0;
  return PRESTopic_enable(me->topic, &failReason, side->worker) == 1 ? nullptr : "topic enable";
}

// A reliable keyed writer that keeps every sample (or a reliable keyed reader) in a group of its
// own, enabled with its group, with the security attributes given; the name of what failed, or
// nullptr.
inline const char *DiscoveryExchange_makeEndpoint(DiscoveryExchange *me, bool writer, uint32_t securityAttributes = 0) {
  me->isWriter = writer;
  int failReason = 0;
  REDAWorker *w = me->side->worker;
  PRESService *ops = me->ops();
  if (writer) {
    PRESPsWriterGroupProperty g;
    PRESPsWriterGroupProperty_initialize(&g);
    PRESPsWriterProperty e;
    PRESPsWriterProperty_initialize(&e);
    e.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
    e.history.kind = 1;  // keep all
    e.resourceLimits = kDiscoveryExchangeLimits;
    e.endpointSecurityAttributes.endpointSecurityAttributes = securityAttributes;
    DiscoveryHarness_setWriterPeriods(&e, me->side->settings);
    me->group = ops->createGroup(ops, &failReason, nullptr, 0x08, &g, nullptr, 0, nullptr, w);
    if (me->group == nullptr) return "publisher";
    me->endpoint = ops->createLocalEndpoint(ops, &failReason, nullptr, me->group, &me->topic->localTopicWR,
                                            &me->typeOf()->plugin, 0x02, &e, nullptr, 0, w);
  } else {
    PRESPsReaderGroupProperty g;
    PRESPsReaderGroupProperty_initialize(&g);
    PRESPsReaderProperty e;
    PRESPsReaderProperty_initialize(&e);
    e.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
    e.history.kind = 1;
    e.resourceLimits = kDiscoveryExchangeLimits;
    e.endpointSecurityAttributes.endpointSecurityAttributes = securityAttributes;
    me->group = ops->createGroup(ops, &failReason, nullptr, 0x09, &g, nullptr, 0, nullptr, w);
    if (me->group == nullptr) return "subscriber";
    me->endpoint = ops->createLocalEndpoint(ops, &failReason, nullptr, me->group, &me->topic->localTopicWR,
                                            &me->typeOf()->plugin, 0x07, &e, nullptr, 0, w);
  }
  if (me->endpoint == nullptr) return writer ? "writer" : "reader";
  if (ops->enableGroup(ops, &failReason, me->group, w) != 1) return "group enable";
  if (me->endpoint->parent.state.load() != PRES_ENTITY_STATE_ENABLED &&
      ops->enableLocalEndpoint(ops, &failReason, me->endpoint, w) != 1) {
    return "endpoint enable";
  }
  return nullptr;
}

// The endpoint's GUID.
inline MIGRtpsGuid DiscoveryExchange_guid(const DiscoveryExchange &me) { return me.endpoint->parent.guid; }

// How many remote endpoints the writer or reader is matched with now; -1 when it cannot say.
inline int32_t DiscoveryExchange_matchedCount(const DiscoveryExchange &me) {
  if (me.endpoint == nullptr) return -1;
  if (me.isWriter) {
    PRESPublicationMatchStatus s{};
    if (PRESPsWriter_getPublicationMatchStatus(reinterpret_cast<PRESPsWriter *>(me.endpoint), &s, 0,
                                               me.side->worker) != 1) {
      return -1;
    }
    return s.currentCount;
  }
  PRESSubscriptionMatchStatus s{};
  if (PRESPsReader_getSubscriptionMatchStatus(reinterpret_cast<PRESPsReader *>(me.endpoint), &s, 0,
                                              me.side->worker) != 1) {
    return -1;
  }
  return s.currentCount;
}

// Destroys the endpoint with its group; true when both went.
inline bool DiscoveryExchange_destroyEndpoint(DiscoveryExchange *me) {
  if (me->group == nullptr) return true;
  int failReason = 0;
  PRESService *ops = me->ops();
  const bool ok = ops->destroyAllLocalEndpointsInGroup(ops, &failReason, me->group, me->side->worker) == 1 &&
                  ops->destroyGroup(ops, &failReason, me->group, me->side->worker) == 1;
  me->group = nullptr;
  me->endpoint = nullptr;
  return ok;
}

// Destroys the endpoint, the topic and the type registration.
inline bool DiscoveryExchange_destroy(DiscoveryExchange *me) {
  if (me->side == nullptr || me->side->participant == nullptr) return true;
  bool ok = DiscoveryExchange_destroyEndpoint(me);
  if (me->sharedType != nullptr) {
    me->topic = nullptr;
    return ok;
  }
  if (me->topic != nullptr) {
    ok = PRESParticipant_destroyTopic(me->side->participant, nullptr, me->topic, me->side->worker) == 1 && ok;
  }
  me->topic = nullptr;
  if (me->typeRegistered) PRESParticipant_unregisterType(me->side->participant, nullptr, kExchangeTypeName, me->side->worker);
  me->typeRegistered = false;
  return ok;
}

// The liveliness time stamp of the participant's record of the remote participant (the last
// announcement or liveliness sample it had from it, on the participant's clock); false when it has
// no record of it.
inline bool DiscoveryExchange_remoteParticipantStamp(DiscoveryParticipant &me, const MIGRtpsGuidPrefix &remote,
                                                     QEXNtpTime *stamp) {
  auto *c = static_cast<REDACursor *>(
      REDAWorker_assertObject(me.worker, me.participant->remoteParticipantCursorPerWorker->_objectPerWorker));
  if (c == nullptr || !REDACursor_start(c, nullptr)) return false;
  const PRESRemoteParticipantKey key = remote;
  PRESRemoteParticipantRW rw{};
  const bool found = REDACursor_gotoKeyEqual(c, nullptr, &key) &&
                     REDACursor_copyReadWriteArea(c, nullptr, &rw, sizeof rw, 0, 0);
  REDACursor_finish(c);
  if (found && stamp != nullptr) *stamp = rw.autoLivelinessTs;
  return found;
}

// The participant's clock now.
inline QEXNtpTime DiscoveryExchange_now(DiscoveryParticipant &me) {
  QEXNtpTime t{};
  me.clock->getTime(me.clock, &t);
  return t;
}

// Waits (polling, at most the time given) until done holds; its last answer. A wait, never a
// timed assertion: the time only bounds a run that would otherwise hang.
template <typename F>
bool DiscoveryExchange_waitUntil(F done, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace korvane::test
