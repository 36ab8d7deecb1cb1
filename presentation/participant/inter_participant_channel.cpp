/*
 * Sends the participant's liveliness assertions to other participants over a built-in topic, with
 * a second, secure topic when authentication is enabled. A channel is created, enabled, shut down
 * and then deleted, in that order. Automatic assertions come from timer events that reschedule
 * themselves, one chain for each topic, while manual ones are written when asked for. Both go
 * through one write function, which keys the sample with this participant's identity and passes it
 * to the writer. Each chain has an atomic rate and an epoch counter, by which a rate change or a
 * shutdown retires events still queued.
 */
#include "presentation/participant/inter_participant_channel.h"

#include <cstring>
#include <new>

#include "platform/heap.h"
#include "presentation/participant/inter_participant_endpoints.h"
#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;

const QEXLogMessage COULD_NOT_CREATE_TYPE_PLUGIN = {QEXLog_makeId(M, 2, 0x722), "Could not create type plugin\n"};
const QEXLogMessage COULD_NOT_REGISTER_TYPE = {QEXLog_makeId(M, 2, 0x723), "Could not register type\n"};
const QEXLogMessage COULD_NOT_CREATE_TOPIC_s = {QEXLog_makeId(M, 2, 0x724), "Could not create %s topic\n"};
const QEXLogMessage CREATE_READER_FAILURE = {QEXLog_makeId(M, 2, 0x725), "!create reader\n"};
const QEXLogMessage CREATE_WRITER_FAILURE = {QEXLog_makeId(M, 2, 0x726), "!create writer\n"};
const QEXLogMessage ENABLING_TOPIC_FAILED_s = {QEXLog_makeId(M, 2, 0x727), "Enabling builtin %s topic failed\n"};
const QEXLogMessage ENABLING_READERS_FAILED = {QEXLog_makeId(M, 2, 0x728),
                                               "Enabling builtin liveliness reader(s) failed\n"};
const QEXLogMessage ENABLING_WRITERS_FAILED = {QEXLog_makeId(M, 2, 0x729),
                                               "Enabling builtin liveliness writer(s) failed\n"};
const QEXLogMessage COULD_NOT_ASSERT_REMOTE_ENDPOINT = {QEXLog_makeId(M, 2, 0x72A),
                                                        "Could not assert remote endpoint\n"};
const QEXLogMessage COULD_NOT_REMOVE_REMOTE_ENDPOINTS = {QEXLog_makeId(M, 2, 0x72B),
                                                         "Could not remove remote endpoints\n"};
const QEXLogMessage WRITE_OF_LIVELINESS_FAILED = {QEXLog_makeId(M, 2, 0x72C), "Write of liveliness VAR failed\n"};
const QEXLogMessage COULD_NOT_DESTROY_TOPIC_s = {QEXLog_makeId(M, 2, 0x72D), "Could not destroy %s topic\n"};
const QEXLogMessage COPY_SEQUENCE_FAILURE = {QEXLog_makeId(M, 2, 0x72E), "!copy sequence\n"};

constexpr int32_t TRANSIENT_LOCAL_DURABILITY = 1;
constexpr int32_t BEST_EFFORT_RELIABILITY = 1;
constexpr uint32_t LIVELINESS_PROTECTED_ATTRIBUTES = 0x4;
constexpr int32_t DATA_MAX_LENGTH_DEFAULT = 256;

// Puts a time into one 64-bit word so that a rate can sit in a single atomic: a reader can't see
// the seconds of one rate with the fraction of another. The seconds take the upper half, so 1.5 s
// (sec 1, frac 0x80000000) becomes 0x0000000180000000.
uint64_t packTime(const QEXNtpTime &t) {
  return (uint64_t{static_cast<uint32_t>(t.sec)} << 32) | uint64_t{t.frac};
}
// The inverse of packTime: 0x0000000180000000 gives sec 1 and frac 0x80000000 again. The two must
// change together, since every stored rate passes through both.
QEXNtpTime unpackTime(uint64_t v) {
  QEXNtpTime t{};
  t.sec = static_cast<decltype(t.sec)>(static_cast<uint32_t>(v >> 32));
  t.frac = static_cast<decltype(t.frac)>(static_cast<uint32_t>(v));
  return t;
}

// The storage of an automatic-liveliness event: the epoch it was posted in and its kind.
struct EventStorage {
  // The counter's value right after the rate change that posted the event. It stays the same while
  // the event reschedules itself, so a later change makes the whole chain stale.
  uint32_t epoch;
  // 0 or 1; selects the epoch, the rate and the topic the event works with.
  uint32_t secure;
};
// The event generator keeps this struct as raw bytes in its own storage type, copied with memcpy
// both ways, so it must never outgrow that type.
static_assert(sizeof(EventStorage) <= sizeof(QEXEventGeneratorListenerStorage));

// The plain and the secure chain count separately, so changing the rate of one does not end the
// other.
std::atomic<uint32_t> &epochOf(PRESInterParticipant *me, int secure) { return secure ? me->secureEpoch : me->epoch; }
std::atomic<uint64_t> &rateOf(PRESInterParticipant *me, int secure) {
  return secure ? me->automaticSecureRate : me->automaticRate;
}

// Gives the topic listener a callback to run; the channel takes no action on an inconsistent
// topic.
void ignoreInconsistentTopic(void *, PRESTopic *, const PRESInconsistentTopicStatus *, REDAWorker *) {}

// The topic and type names a remote endpoint property points at (the service copies them).
struct ChannelNames {
  // The buffers live on the stack of the asserting function, so a property pointing at them is
  // good only until that function returns.
  char topic[256];
  char secureTopic[256];
  char typeName[256];
  ChannelNames() {
    // strncpy writes no terminator when the source fills the count, so at most 255 characters are
    // copied and the last byte is set by hand. A longer name would be cut to 255 characters.
    std::strncpy(topic, PRES_INTER_PARTICIPANT_TOPIC_NAME, sizeof topic - 1);
    topic[sizeof topic - 1] = '\0';
    std::strncpy(secureTopic, PRES_INTER_PARTICIPANT_SECURE_TOPIC_NAME, sizeof secureTopic - 1);
    secureTopic[sizeof secureTopic - 1] = '\0';
    std::strncpy(typeName, PRES_INTER_PARTICIPANT_TYPE_NAME, sizeof typeName - 1);
    typeName[sizeof typeName - 1] = '\0';
  }
};

// The deadline and the liveliness lease of the channel's endpoints are unbounded, as the
// participant's own are: a remote endpoint left at zero would ask for what no writer offers (and
// a remote writer's samples would expire at once).
template <typename Parameter>
void setUnboundedPeriods(Parameter *p) {
  p->deadlineQosPolicy.period = QEX_EVENT_TIME_INFINITE;
  p->livelinessQosPolicy.leaseDuration = QEX_EVENT_TIME_INFINITE;
}

// One assertion of the remote participant's endpoints: done when it succeeded or the endpoint is
// ignored; the reason is kept as the last one reported.
bool assertOne(PRESInterParticipant *me, int *failReason, const MIGRtpsGuid &guid, const void *property,
               REDAWorker *worker) {
  int reason = PRES_RETCODE_OK;
  const int ok = PRESParticipant_assertRemoteEndpoint(me->participant, &reason, me->property.serviceId, &guid, property,
                                                      worker);
  if (failReason != nullptr) *failReason = ok ? PRES_RETCODE_OK : reason;
  // An ignored endpoint counts as done so that the caller goes on to the remaining endpoints
  // instead of giving up on the whole participant. The true result can therefore come with the
  // ignored code, not OK, in failReason.
  if (ok || reason == PRES_RETCODE_ENTITY_IGNORED) return true;
  PRES_logError(SUB, "PRESInterParticipant_assertRemoteParticipant", &COULD_NOT_ASSERT_REMOTE_ENDPOINT);
  return false;
}

}  // namespace

void PRESInterParticipantProperty_initialize(PRESInterParticipantProperty *property) {
  if (property == nullptr) return;
  // Clears everything first, so fields not named below start at zero; the nested initializers have
  // to come after it or their defaults would be wiped.
  std::memset(static_cast<void *>(property), 0, sizeof *property);
  PRESPsWriterProperty_initialize(&property->writerProperty);
  PRESPsReaderProperty_initialize(&property->readerProperty);
  property->isReaderReliable = 1;
  property->remoteWriterSendQueueSize = 2;
  property->maxInterParticipantDataLength = DATA_MAX_LENGTH_DEFAULT;
  property->serviceId = 1;
  // From here on defaults are copied out of the nested writer and reader properties, so those must
  // already be initialized. They are copies: a later change to writerProperty or readerProperty
  // does not reach them.
  property->metatrafficTransportPriority = property->writerProperty.transportPriority;
  property->resourceLimits = property->writerProperty.resourceLimits;
  property->writerResourceLimits = property->writerProperty.writerResourceLimits;
  property->readerResourceLimits = property->readerProperty.readerResourceLimits;
  property->cdrPaddingKind = property->writerProperty.typeSupport.cdrPaddingKind;
}

// Builds the channel in dependency order: type plugin, type registration, topics, reader, writer.
// Each step runs only if the ones before it succeeded, and any failure leads to one common cleanup
// that returns null. The result is not yet attached to the participant and posts no events; that
// takes enable.
PRESInterParticipant *PRESInterParticipant_new(PRESParticipant *participant, COMMENDFacade *facade,
                                               REDAExclusiveArea *readerGroupEA, REDAExclusiveArea *writerGroupEA,
                                               const PRESInterParticipantProperty *property, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipant_new";
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, facade == nullptr, "facade == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, readerGroupEA == nullptr, "readerGroupEA == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, writerGroupEA == nullptr, "writerGroupEA == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, property == nullptr, "property == (0)", return nullptr);
  const bool secure = PRESParticipant_isAuthenticationEnabled(participant) != 0;
  MIGRtpsGuid guid{};
  PRESParticipant_getGuid(participant, &guid);
  PRESInterParticipant *memory = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&memory, "struct PRESInterParticipant", PRESLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  // The heap gives raw memory, while the atomics and the mutex need real construction. The delete
  // function therefore runs the destructor by hand before it frees the structure.
  auto *me = new (memory) PRESInterParticipant();
  // The channel keeps its own copy, and the reader and writer below are given the address of that
  // copy, not of the caller's property.
  me->property = *property;
  me->participant = participant;
  me->guidPrefix = guid.prefix;
  me->facade = facade;
  me->eventListener.channel = me;
  me->topicListener.onInconsistentTopic = &ignoreInconsistentTopic;
  me->topicListener.listenerData = me;
  const QEXNtpTime infinite = QEX_EVENT_TIME_INFINITE;
  // Both rates start as infinite, the value that stands for no automatic assertions, until a rate
  // change sets a finite one.
  me->automaticRate.store(packTime(infinite));
  me->automaticSecureRate.store(packTime(infinite));

  bool ok = true;
  bool registered = false;
  me->typePlugin = PRESInterParticipantDataTypePlugin_new();
  if (me->typePlugin == nullptr) {
    PRES_logError(SUB, METHOD, &COULD_NOT_CREATE_TYPE_PLUGIN);
    ok = false;
  } else if (!PRESParticipant_registerType(participant, nullptr, me->typePlugin, PRES_INTER_PARTICIPANT_TYPE_NAME,
                                           nullptr, worker)) {
    PRES_logError(SUB, METHOD, &COULD_NOT_REGISTER_TYPE);
    ok = false;
  } else {
    // Remembered apart from ok, because a later failure must unregister the type while a failed
    // registration must not.
    registered = true;
  }
  PRESTopicProperty topicProperty;
  PRESTopicProperty_getDefault(&topicProperty);
  topicProperty.immutable_part.vendorSpecificEntity = 1;
  // Both topics share the type, the property and the listener and differ only by name. A failure
  // is logged with that name and shows as null.
  auto createTopic = [&](const char *name) -> PRESTopic * {
    PRESTopic *t = PRESParticipant_createTopic(participant, nullptr, nullptr, name, PRES_INTER_PARTICIPANT_TYPE_NAME,
                                               PRES_INTER_PARTICIPANT_TOPIC_KIND, &topicProperty, &me->topicListener,
                                               PRES_INTER_PARTICIPANT_LISTENER_MASK, worker);
    if (t == nullptr) PRES_logError(SUB, METHOD, &COULD_NOT_CREATE_TOPIC_s, name);
    return t;
  };
  if (ok) {
    me->interParticipantTopic = createTopic(PRES_INTER_PARTICIPANT_TOPIC_NAME);
    ok = me->interParticipantTopic != nullptr;
  }
  // Without authentication the secure topic stays null. The reader and writer are handed that
  // null, and enable and shutdown test for it before they touch the topic.
  if (ok && secure) {
    me->interParticipantSecureTopic = createTopic(PRES_INTER_PARTICIPANT_SECURE_TOPIC_NAME);
    ok = me->interParticipantSecureTopic != nullptr;
  }
  if (ok) {
    me->reader = PRESInterParticipantReader_new(participant, readerGroupEA, me->interParticipantTopic,
                                                me->interParticipantSecureTopic, &me->property, worker);
    if (me->reader == nullptr) {
      PRES_logError(SUB, METHOD, &CREATE_READER_FAILURE);
      ok = false;
    }
  }
  if (ok) {
    me->writer = PRESInterParticipantWriter_new(participant, writerGroupEA, me->interParticipantTopic,
                                                me->interParticipantSecureTopic, &me->property, worker);
    if (me->writer == nullptr) {
      PRES_logError(SUB, METHOD, &CREATE_WRITER_FAILURE);
      ok = false;
    }
  }
  if (!ok) {
    // What this call made goes again, in reverse order.
    if (me->reader != nullptr) PRESInterParticipantReader_shutdown(me->reader, worker);
    for (PRESTopic **topic : {&me->interParticipantSecureTopic, &me->interParticipantTopic}) {
      if (*topic != nullptr) PRESParticipant_destroyTopic(participant, nullptr, *topic, worker);
      *topic = nullptr;
    }
    if (registered) PRESParticipant_unregisterType(participant, nullptr, PRES_INTER_PARTICIPANT_TYPE_NAME, worker);
    PRESInterParticipant_delete(me);
    return nullptr;
  }
  return me;
}

// Enables the topics first, then the reader and writer that use them, and only then announces and
// attaches the channel. It stops at the first failure and leaves the steps already taken in place.
int PRESInterParticipant_enable(PRESInterParticipant *me, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipant_enable";
  PRES_precondition(SUB, METHOD, me == nullptr, "self == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  // The callback is installed here and not at creation, so a finite automatic rate should be set
  // only after this call.
  me->eventListener.base.onEvent = &PRESInterParticipant_onAutomaticLivelinessEvent;
  // Must not run while automatic events are pending: resetting the counters would make events of
  // earlier epochs look current again.
  me->epoch.store(0, std::memory_order_release);
  me->secureEpoch.store(0, std::memory_order_release);
  PRES_precondition(SUB, METHOD, me->interParticipantTopic == nullptr, "me->interParticipantTopic == (0)", return 0);
  int failReason = PRES_RETCODE_OK;
  if (!PRESTopic_enable(me->interParticipantTopic, &failReason, worker)) {
    PRES_logError(SUB, METHOD, &ENABLING_TOPIC_FAILED_s, PRES_INTER_PARTICIPANT_TOPIC_NAME);
    return 0;
  }
  if (me->interParticipantSecureTopic != nullptr &&
      !PRESTopic_enable(me->interParticipantSecureTopic, &failReason, worker)) {
    PRES_logError(SUB, METHOD, &ENABLING_TOPIC_FAILED_s, PRES_INTER_PARTICIPANT_SECURE_TOPIC_NAME);
    return 0;
  }
  if (!PRESInterParticipantReader_enable(me->reader, worker)) {
    PRES_logError(SUB, METHOD, &ENABLING_READERS_FAILED);
    return 0;
  }
  if (!PRESInterParticipantWriter_enable(me->writer, &me->property, worker)) {
    PRES_logError(SUB, METHOD, &ENABLING_WRITERS_FAILED);
    return 0;
  }
  const uint32_t mask = PRESInterParticipantWriter_getBuiltinEndpointMask(me->writer) |
                        PRESInterParticipantReader_getBuiltinEndpointMask(me->reader);
  // The mask is changed by read, or and write back, so it needs the participant's area to keep
  // another thread's bits from being lost. Or-ing also preserves the bits that other built-in
  // endpoints have set.
  if (!PRESParticipant_enterArea(me->participant, worker, METHOD)) return 0;
  me->participant->_property.parameter.builtinEndpointMask |= mask;
  PRESParticipant_leaveArea(me->participant, worker, METHOD);
  // Attached last, so whoever finds the channel through the participant finds it with its reader
  // and writer already enabled.
  if (!PRESParticipant_setInterParticipantChannel(me->participant, me)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "set participant's inter participant channel");
    return 0;
  }
  return 1;
}

// Describes the remote participant's channel endpoints from what it announced and asserts them
// locally: the plain writer, the secure writer if it counts as secure, then the two readers in the
// same way. A failure returns at once and keeps the endpoints asserted before it;
// removeRemoteParticipant covers all four.
int PRESInterParticipant_assertRemoteParticipant(PRESInterParticipant *me, int *failReason,
                                                 const MIGRtpsGuidPrefix *remoteParticipantId,
                                                 const PRESRemoteParticipantProperty *property, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipant_assertRemoteParticipant";
  // Set before the checks, so a call refused for a null argument still reports an error. Each
  // assertion then overwrites it.
  if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  PRES_precondition(SUB, METHOD, me == nullptr, "self == (0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantId == nullptr, "remoteParticipantId == (0)", return 0);
  PRES_precondition(SUB, METHOD, property == nullptr, "property == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  const PRESParticipantParameter &p = property->parameter;
  // The remote counts as secure when it announced an identity token.
  const bool secure = !PRESDataHolder_isEmpty(&p.identityToken);
  // Protection needs both sides: a remote with an identity token and a local participant whose
  // liveliness is protected. A secure remote without local protection still gets secure endpoints,
  // but without the protected attribute.
  const bool isProtected = secure && PRESParticipant_isLivelinessProtected(me->participant) != 0;
  ChannelNames names;
  int32_t queue = me->property.remoteWriterSendQueueSize;
  // A negative size or one above the maximum becomes the maximum, so -1 works as "as large as
  // allowed". The default of 2 passes unchanged, and so does 0.
  if (queue < 0 || queue > PRES_INTER_PARTICIPANT_SEND_QUEUE_SIZE_MAX) queue = PRES_INTER_PARTICIPANT_SEND_QUEUE_SIZE_MAX;

  // The writer of the remote participant.
  PRESPsRemoteWriterProperty w;
  PRESPsRemoteWriterProperty_initialize(&w);
  w.parameter.topic = names.topic;
  w.parameter.typeName = names.typeName;
  w.parameter.unicastLocator = p.metatrafficUnicastLocators;
  w.parameter.unicastLocatorEmpty = p.metatrafficUnicastLocators.count == 0 ? 1 : 0;
  w.parameter.reliabilityQosPolicy.kind = PRES_RELIABLE_RELIABILITY_QOS;
  w.parameter.durabilityQosPolicy.kind = TRANSIENT_LOCAL_DURABILITY;
  w.parameter.sendQueueSize = queue;
  w.parameter.protocolVersion = p.protocolVersion;
  w.parameter.vendorId = p.vendorId;
  setUnboundedPeriods(&w.parameter);
  w.parameter.lifespanQosPolicy.duration = QEX_EVENT_TIME_INFINITE;  // a zero lifespan expires every sample
  // The prefix comes from the remote and the object id is the channel's fixed one, so the
  // endpoint's GUID is known without the remote announcing the endpoint itself.
  MIGRtpsGuid guid = {*remoteParticipantId, PRES_INTER_PARTICIPANT_WRITER_OID};
  if (!assertOne(me, failReason, guid, &w, worker)) return 0;
  if (secure) {
    // The same property is reused, with only the topic, the attributes and the object id changed.
    // The plain writer must be asserted first, or the protected attribute would carry over to it.
    w.parameter.topic = names.secureTopic;
    if (isProtected) w.parameter.securityAttributes = LIVELINESS_PROTECTED_ATTRIBUTES;
    guid.objectId = PRES_INTER_PARTICIPANT_SECURE_WRITER_OID;
    if (!assertOne(me, failReason, guid, &w, worker)) return 0;
  }

  // The reader of the remote participant.
  PRESPsRemoteReaderProperty r;
  PRESPsRemoteReaderProperty_initialize(&r);
  r.parameter.topic = names.topic;
  r.parameter.typeName = names.typeName;
  r.parameter.durabilityQosPolicy.kind = TRANSIENT_LOCAL_DURABILITY;
  // Unlike the remote writer, which is always described as reliable, the remote reader follows the
  // local isReaderReliable setting.
  r.parameter.reliabilityQosPolicy.kind =
      me->property.isReaderReliable ? PRES_RELIABLE_RELIABILITY_QOS : BEST_EFFORT_RELIABILITY;
  r.parameter.protocolVersion = p.protocolVersion;
  r.parameter.vendorId = p.vendorId;
  setUnboundedPeriods(&r.parameter);
  if (!PRESLocatorQosPolicy_copy(&r.parameter.unicastLocator, &p.metatrafficUnicastLocators)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copy metatrafficUnicastLocator");
    return 0;
  }
  r.parameter.unicastLocatorEmpty = p.metatrafficUnicastLocators.count == 0 ? 1 : 0;
  if (!PRESLocatorQosPolicy_copy(&r.parameter.multicastLocator, &p.metatrafficMulticastLocators)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copy metatrafficMulticastLocator");
    return 0;
  }
  guid.objectId = PRES_INTER_PARTICIPANT_READER_OID;
  if (!assertOne(me, failReason, guid, &r, worker)) return 0;
  if (secure) {
    // Reuses the reader's property as was done for the writer, so the plain reader has to come
    // first here too.
    r.parameter.topic = names.secureTopic;
    if (isProtected) r.parameter.securityAttributes = LIVELINESS_PROTECTED_ATTRIBUTES;
    guid.objectId = PRES_INTER_PARTICIPANT_SECURE_READER_OID;
    if (!assertOne(me, failReason, guid, &r, worker)) return 0;
  }
  return 1;
}

// Tries all four endpoints whatever happens to each, since a remote without security has just two.
// A failed removal is logged at the remote status level, and the call returns 1 once its arguments
// pass the checks.
int PRESInterParticipant_removeRemoteParticipant(PRESInterParticipant *me,
                                                 const MIGRtpsGuidPrefix *remoteParticipantId, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipant_removeRemoteParticipant";
  PRES_precondition(SUB, METHOD, me == nullptr, "self == (0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantId == nullptr, "remoteParticipantId == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  for (uint32_t oid : {PRES_INTER_PARTICIPANT_WRITER_OID, PRES_INTER_PARTICIPANT_READER_OID,
                       PRES_INTER_PARTICIPANT_SECURE_WRITER_OID, PRES_INTER_PARTICIPANT_SECURE_READER_OID}) {
    const MIGRtpsGuid guid = {*remoteParticipantId, oid};
    int reason = PRES_RETCODE_OK;
    if (!PRESParticipant_removeRemoteEndpoint(me->participant, &reason, me->property.serviceId, &guid, worker)) {
      // The secure endpoints need not exist.
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &COULD_NOT_REMOVE_REMOTE_ENDPOINTS);
    }
  }
  return 1;
}

// Replaces one automatic chain with another without cancelling anything. If the epoch is 4, the
// change makes it 5 and posts an event carrying 5; the old event, still carrying 4, finds itself
// behind when it fires and ends.
void PRESInterParticipant_changeAutomaticLivelinessRate(PRESInterParticipant *me, const QEXNtpTime *rate, int secure,
                                                        REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipant_changeAutomaticLivelinessRate";
  PRES_precondition(SUB, METHOD, me == nullptr, "self == (0)", return);
  PRES_precondition(SUB, METHOD, rate == nullptr, "rate == (0)", return);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return);
  secure = secure ? 1 : 0;
  // Stored before the epoch is raised and the event is posted, so an event of the new epoch never
  // reads the rate it replaced.
  rateOf(me, secure).store(packTime(*rate), std::memory_order_release);
  const uint32_t epoch = epochOf(me, secure).fetch_add(1, std::memory_order_acq_rel) + 1;
  // An infinite rate starts no chain: the pending event dies at its next firing.
  if (rate->sec == QEX_NTP_TIME_SEC_MAX) return;
  QEXNtpTime now{};
  me->facade->internalClock->getTime(me->facade->internalClock, &now);
  // The first sample comes one full period from now, not at once: a rate of 3 s set at 10 s fires
  // first at 13 s. A caller that needs an assertion right away has to write one itself.
  const QEXNtpTime time = PRESParticipant_addTime(now, *rate);
  const QEXNtpTime snooze = {0, 0};
  QEXEventGeneratorListenerStorage storage{};
  const EventStorage s = {epoch, static_cast<uint32_t>(secure)};
  std::memcpy(&storage, &s, sizeof s);
  QEXEventGenerator *generator = me->facade->eventGenerator;
  // A failed post is only logged. The epoch is already raised by then, so the old chain ends as
  // well and automatic assertions on this topic wait for the next rate change.
  if (!generator->postEvent(generator, &time, &snooze, &me->eventListener.base, &storage, 0)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "event");
  }
}

// Writes one automatic sample and reschedules itself. Returning 1 asks for another firing at
// newTime with the same storage, and returning 0 ends the chain.
int32_t PRESInterParticipant_onAutomaticLivelinessEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                        QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                        const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                        QEXEventGeneratorListenerStorage *listenerStorage,
                                                        REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipant_onAutomaticLivelinessEvent";
  PRES_precondition(SUB, METHOD, listener == nullptr, "listener == (0)", return 0);
  PRES_precondition(SUB, METHOD, newTime == nullptr, "newTime == (0)", return 0);
  PRES_precondition(SUB, METHOD, time == nullptr, "time == (0)", return 0);
  PRES_precondition(SUB, METHOD, snooze == nullptr, "snooze == (0)", return 0);
  PRES_precondition(SUB, METHOD, listenerStorage == nullptr, "listenerStorage == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  // The generator knows only the embedded base listener. The cast back to the channel's listener
  // depends on base staying its first member.
  PRESInterParticipant *me = reinterpret_cast<PRESInterParticipantEventListener *>(listener)->channel;
  EventStorage s{};
  std::memcpy(&s, listenerStorage, sizeof s);
  const int secure = s.secure ? 1 : 0;
  {
    // The epoch is checked and the sample written as one step: once a rate change or the
    // shutdown has raised the epoch, no event of the old one reaches the writer any more.
    std::lock_guard<std::mutex> hold(me->writeMutex);
    const uint32_t current = epochOf(me, secure).load(std::memory_order_acquire);
    // The signed difference keeps the order right when the counter wraps: an event with 0xFFFFFFFF
    // against a current 0 gives -1 and is stale, where a plain "less than" would call it newer.
    // Equal epochs give 0 and go on.
    if (static_cast<int32_t>(s.epoch - current) < 0) return 0;
    // Writes to exactly one topic, the one this chain serves. A failed write is logged but does
    // not end the chain, so the next period tries again.
    if (!PRESInterParticipant_write(me, secure ? 0 : 1, secure, PRES_INTER_PARTICIPANT_KIND_AUTOMATIC, nullptr,
                                    worker)) {
      PRES_logError(SUB, METHOD, &WRITE_OF_LIVELINESS_FAILED);
    }
  }
  // The next firing counts from the actual time when it is given, not from the scheduled one. An
  // event due at 10 s that runs at 10.2 s with a rate of 3 s fires next at 13.2 s, so delays cause
  // no burst of catch-up samples.
  const QEXNtpTime base = now != nullptr ? *now : *time;
  *newTime = PRESParticipant_addTime(base, unpackTime(rateOf(me, secure).load(std::memory_order_acquire)));
  if (newSnooze != nullptr) *newSnooze = *snooze;
  return 1;
}

void PRESInterParticipant_changeManualLivelinessAsserted(PRESInterParticipant *me, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipant_changeManualLivelinessAsserted";
  PRES_precondition(SUB, METHOD, me == nullptr, "self == (0)", return);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return);
  // Unlike an automatic event, a manual assertion asks for both topics in one call. It doesn't
  // take writeMutex; shutdown waits for it by way of the participant's area.
  if (!PRESInterParticipant_write(me, 1, 1, PRES_INTER_PARTICIPANT_KIND_MANUAL, nullptr, worker)) {
    PRES_logError(SUB, METHOD, &WRITE_OF_LIVELINESS_FAILED);
  }
}

int PRESInterParticipant_write(PRESInterParticipant *me, int writePlain, int writeSecure, uint32_t kind,
                               const PRESSequenceOctet *data, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipant_write";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  // Value initialization leaves the data sequence empty, which is the only content a sample may
  // have here.
  PRESInterParticipantData sample{};
  sample.key.hostId = me->guidPrefix.hostId;
  sample.key.appId = me->guidPrefix.appId;
  sample.key.instanceId = me->guidPrefix.instanceId;
  // The kind is part of the key along with the participant's prefix, so automatic and manual
  // assertions of one participant are separate instances and do not replace each other.
  sample.key.kind = kind;
  // The data sequence has no room: only empty data is carried.
  if (data != nullptr && data->_length > 0) {
    PRES_logError(SUB, METHOD, &COPY_SEQUENCE_FAILURE);
    return 0;
  }
  if (!PRESInterParticipantWriter_write(me->writer, writePlain, writeSecure, &sample, worker)) {
    PRES_logError(SUB, METHOD, &WRITE_OF_LIVELINESS_FAILED);
    return 0;
  }
  return 1;
}

// Cuts off the sources of writes first and takes down the endpoints after: detach from the
// participant, wait for manual assertions, retire the automatic chains, then reader, writer,
// topics and remote endpoints. It returns 0 at the first failure with the later steps not done.
// The memory stays until delete.
int PRESInterParticipant_shutdown(PRESInterParticipant *me, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipant_shutdown";
  PRES_precondition(SUB, METHOD, me == nullptr, "self == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  // Has to come before the wait below: otherwise a new manual assertion could pick up the channel
  // after the wait was over.
  if (!PRESParticipant_setInterParticipantChannel(me->participant, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "unset participant's inter participant channel");
    return 0;
  }
  // A manual assertion that found the channel still attached runs under the participant's area:
  // passing through it waits for that one to end.
  if (PRESParticipant_enterArea(me->participant, worker, METHOD)) {
    PRESParticipant_leaveArea(me->participant, worker, METHOD);
  }
  {
    // Waits for an automatic write in progress; every later event finds its epoch stale.
    std::lock_guard<std::mutex> hold(me->writeMutex);
    // Raised under the mutex that the event callback holds while it checks and writes, so no
    // automatic event can pass its check with the old epoch and then write to a writer being shut
    // down.
    me->epoch.fetch_add(1, std::memory_order_acq_rel);
    me->secureEpoch.fetch_add(1, std::memory_order_acq_rel);
  }
  if (me->reader != nullptr && !PRESInterParticipantReader_shutdown(me->reader, worker)) return 0;
  if (me->writer != nullptr && !PRESInterParticipantWriter_shutdown(me->writer, worker)) return 0;
  // Only after the reader and writer, which were created on these topics. Each pointer is cleared
  // once its topic is gone, so it can't be destroyed twice.
  for (PRESTopic **topic : {&me->interParticipantTopic, &me->interParticipantSecureTopic}) {
    if (*topic == nullptr) continue;
    if (!PRESParticipant_destroyTopic(me->participant, nullptr, *topic, worker)) {
      PRES_logError(SUB, METHOD, &COULD_NOT_DESTROY_TOPIC_s,
                    topic == &me->interParticipantTopic ? PRES_INTER_PARTICIPANT_TOPIC_NAME
                                                        : PRES_INTER_PARTICIPANT_SECURE_TOPIC_NAME);
      return 0;
    }
    *topic = nullptr;
  }
  if (PRESParticipant_isEnabled(me->participant)) {
    for (uint32_t oid : {PRES_INTER_PARTICIPANT_WRITER_OID, PRES_INTER_PARTICIPANT_READER_OID}) {
      if (!PRESParticipant_removeRemoteEndpointsWithOid(me->participant, oid, worker)) {
        PRES_logError(SUB, METHOD, &COULD_NOT_REMOVE_REMOTE_ENDPOINTS);
        return 0;
      }
    }
  }
  return 1;
}

// Frees memory and nothing more: it neither detaches the channel nor destroys topics, so an
// enabled channel must be shut down first. The plugin goes after the reader and writer that handle
// its type. It also serves the cleanup of a failed creation, hence the null checks on each part.
void PRESInterParticipant_delete(PRESInterParticipant *me) {
  if (me == nullptr) return;
  if (me->reader != nullptr) PRESInterParticipantReader_delete(me->reader);
  if (me->writer != nullptr) PRESInterParticipantWriter_delete(me->writer);
  if (me->typePlugin != nullptr) PRESInterParticipantDataTypePlugin_delete(me->typePlugin);
  me->~PRESInterParticipant();
  QEXOsapiHeap_freeStructure(me);
}
