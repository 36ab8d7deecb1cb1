// The life of the locator ping channel: creation makes its type, topic, groups and endpoints,
// enable starts them, posts the periodic events and attaches the channel to its participant;
// shutdown stops its events and destroys its entities, delete frees what is left.
#include <cstring>
#include <new>

#include "platform/heap.h"
#include "presentation/channel_types/locator_ping_message.h"
#include "presentation/participant/locator_ping_channel.h"
#include "presentation/participant/locator_ping_endpoints.h"
#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/service/channels/builtin_channel_forwarder.h"
#include "presentation/service/endpoints/service_groups.h"
#include "presentation/service/records/endpoint_property.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t LOCATOR_PING = PRESLog_GROUP_LOCATOR_PING;

// A message whose name ends in _s takes one string argument, which the log call has to supply:
// createGroup passes "reader" or "writer" here. Messages without the suffix are printed as they
// stand.
const QEXLogMessage CREATE_GROUP_FAILURE_s = {QEXLog_makeId(M, LOCATOR_PING, 0x001),
                                              "Failed to create locator ping %s group\n"};
const QEXLogMessage ENABLE_GROUP_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x003),
                                            "Failed to create locator ping group\n"};
const QEXLogMessage CREATE_TOPIC_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x004),
                                            "Failed to create locator ping topic\n"};
const QEXLogMessage ENABLE_TOPIC_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x005),
                                            "Failed to enable locator ping topic\n"};
const QEXLogMessage ENABLE_WRITER_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x007),
                                             "Failed to enable locator ping writer\n"};
const QEXLogMessage ENABLE_READER_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x008),
                                             "Failed to enable locator ping reader\n"};
const QEXLogMessage CREATE_READER_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x009),
                                             "Failed to create locator ping reader\n"};
const QEXLogMessage CREATE_WRITER_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x00A),
                                             "Failed to create locator ping writer\n"};
const QEXLogMessage CREATE_TYPE_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x00B),
                                           "Failed to create locator ping type\n"};
const QEXLogMessage REGISTER_TYPE_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x00C),
                                             "Failed to register locator ping type\n"};
const QEXLogMessage DESTROY_GROUP_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x002),
                                             "Failed to destroy locator ping local group\n"};
const QEXLogMessage DESTROY_TOPIC_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x006),
                                             "Failed to destroy locator ping topic\n"};
const QEXLogMessage REMOVE_REMOTE_ENDPOINT_FAILURE_s = {QEXLog_makeId(M, LOCATOR_PING, 0x00D),
                                                        "Failed to remove ping locator remote %s endpoint\n"};

constexpr const char *PING_TOPIC_NAME = "PRESLocatorPingMessageTopic";
// createSample gets this name in enable, while shutdown passes the same text to deleteSample as a
// literal, so a change here has to be repeated there.
constexpr const char *SERVICE_REQUEST_TOPIC = "DDSServiceRequest";
constexpr int32_t PING_READER_GROUP_KIND = 0xC9;
constexpr int32_t PING_WRITER_GROUP_KIND = 0xC8;
constexpr PRESStatusKind PING_ENTITY_STATUS_MASK = 0x1EEFFF;
constexpr QEXNtpTime TIME_ZERO = {0, 0};

// Compares the seconds alone, so any fraction beside the maximum seconds still counts as infinite.
// In enable an infinite period means that the event is not posted.
bool isInfinite(const QEXNtpTime &t) { return t.sec == QEX_NTP_TIME_SEC_MAX; }

// A group of the channel in its service: not enabling what it creates, vendor specific.
template <typename GroupProperty>
PRESGroup *createGroup(PRESLocatorPingChannel *me, int32_t kind, void (*initialize)(GroupProperty *),
                       REDAExclusiveArea *ea, const char *which, const char *method, REDAWorker *worker) {
  GroupProperty property;
  // The defaults go in first: called after the two assignments below, initialize could overwrite
  // them.
  initialize(&property);
  // Endpoints made in the group stay disabled until enable starts them, after the topic and the
  // groups.
  property.entityFactory.autoenableCreatedEntities = 0;
  property.vendorSpecificEntity = 1;
  int failReason = PRES_RETCODE_OK;
  // The group lives in the service named by the channel's property, the same one that enable later
  // asks for its forwarder.
  PRESGroup *group = PRESParticipant_createGroup(me->participant, &failReason, nullptr, me->property.serviceId, kind,
                                                 &property, nullptr, PING_ENTITY_STATUS_MASK, ea, worker);
  if (group == nullptr) PRES_logError(SUB, method, &CREATE_GROUP_FAILURE_s, which);
  return group;
}

// Posts a periodic event of the channel at now plus its period (infinite when either is), with
// the event epoch in the first storage word.
bool postPeriodicEvent(PRESLocatorPingChannel *me, PRESLocatorPingEventListener *listener, const QEXNtpTime &now,
                       const QEXNtpTime &period) {
  QEXEventGenerator *generator = me->facade->eventGenerator;
  // A finite case: now at 100 s with a period of 30 s gives 130 s. Infinite input is caught before
  // the addition, because adding to the maximum seconds could run past the range.
  const QEXNtpTime time = isInfinite(now) || isInfinite(period)
                              ? QEXNtpTime{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX}
                              : QEXNtpTime_add(now, period);
  QEXEventGeneratorListenerStorage storage{};
  // The first enable raises the epoch from 0 to 1 and posts events stamped 1; shutdown then makes
  // it 2. Comparing the stamp with the current epoch shows that such an event belongs to a run
  // that has ended.
  storage.field[0] = me->eventEpoch;
  // A facade without an event generator is reported as a failed post, so the caller needs no test
  // of its own.
  return generator != nullptr && generator->postEvent(generator, &time, &TIME_ZERO, &listener->base, &storage, 0) != 0;
}

// The participant's built-in entity of the object id under its own prefix, or null.
PRESPsWriter *lookupOwnWriter(PRESLocatorPingChannel *me, uint32_t objectId, REDAWorker *worker) {
  // Joining the object id to this participant's own prefix keeps the lookup from matching an
  // entity of another participant that has the same object id.
  const MIGRtpsGuid guid = {me->participantGuid.prefix, objectId};
  int failReason = PRES_RETCODE_OK;
  // The cast is not checked at run time, so the object id passed in must be that of a writer.
  return static_cast<PRESPsWriter *>(PRESParticipant_lookupEntity(me->participant, &failReason, &guid, worker));
}

// Destroys either kind of group, which is why the pointer is untyped. Null counts as success, so
// shutdown can run on a partly built channel, or run again after it stopped halfway.
bool destroyGroup(PRESLocatorPingChannel *me, void *group, const char *method, REDAWorker *worker) {
  if (group == nullptr) return true;
  int failReason = PRES_RETCODE_OK;
  if (!PRESParticipant_destroyGroup(me->participant, &failReason, static_cast<PRESGroup *>(group), worker)) {
    PRES_logError(SUB, method, &DESTROY_GROUP_FAILURE);
    return false;
  }
  return true;
}

}  // namespace

// Builds a channel that is complete but not yet enabled, or returns null with its partial work
// taken down. The steps follow their dependencies: destination list, type, topic, groups, then the
// endpoints that need a group and the topic. The caller owns the result and ends its life with
// shutdown followed by delete.
PRESLocatorPingChannel *PRESLocatorPingChannel_new(PRESParticipant *participant, COMMENDFacade *facade,
                                                   REDAExclusiveArea *readerGroupEA,
                                                   REDAExclusiveArea *writerGroupEA,
                                                   const PRESLocatorPingChannelProperty *property,
                                                   REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingChannel_new";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, facade == nullptr, "facade == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, readerGroupEA == nullptr, "readerGroupEA == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, writerGroupEA == nullptr, "writerGroupEA == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, property == nullptr, "property == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  PRESLocatorPingChannel *memory = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&memory, "struct PRESLocatorPingChannel", PRESLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  // The failure path relies on this zeroing: a pointer that was not reached is null, and shutdown
  // and delete pass over it. enable also relies on it when it tests whether a service request
  // sample exists.
  std::memset(static_cast<void *>(memory), 0, sizeof *memory);
  PRESLocatorPingChannel *me = memory;
  // The property is copied, so the caller's structure need not outlive this call.
  me->property = *property;
  me->participant = participant;
  PRESParticipant_getGuid(participant, &me->participantGuid);
  me->facade = facade;
  // This area is kept because enable and shutdown change the enabled flag and the epochs under it.
  // The reader group's area is merely handed on to that group.
  me->writerGroupEA = writerGroupEA;
  me->enabled = 0;
  me->eventEpoch = 0;
  me->updateEpoch = 0;
  for (PRESLocatorPingEventListener *l : {&me->pingListener, &me->checkListener, &me->updateListener}) {
    // The back pointer leads from an event listener to its channel. The callbacks themselves are
    // filled in by enable.
    l->channel = me;
  }
  if (!QEXNetioDestinationList_init(&me->destinations, writerGroupEA)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "destination list");
    // The memory is freed directly here, because delete would finalize a destination list whose
    // initialization failed.
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }

  bool ok = true;
  // Kept apart from the plugin pointer: if registration fails, the plugin exists and must be
  // deleted, yet there is no registration to take back.
  bool registered = false;
  me->typePlugin = PRESLocatorPingMessageTypePlugin_new();
  if (me->typePlugin == nullptr) {
    PRES_logError(SUB, METHOD, &CREATE_TYPE_FAILURE);
    ok = false;
  } else if (!PRESParticipant_registerType(participant, nullptr, me->typePlugin, PRES_LOCATOR_PING_MESSAGE_TYPE_NAME,
                                           nullptr, worker)) {
    PRES_logError(SUB, METHOD, &REGISTER_TYPE_FAILURE);
    ok = false;
  } else {
    registered = true;
  }
  // From here on each step runs only if the ones before it succeeded, so a failure falls through
  // to the single cleanup block at the end.
  if (ok) {
    PRESTopicProperty topicProperty;
    PRESTopicProperty_getDefault(&topicProperty);
    topicProperty.immutable_part.vendorSpecificEntity = 1;
    me->topic = PRESParticipant_createTopic(participant, nullptr, nullptr, PING_TOPIC_NAME,
                                            PRES_LOCATOR_PING_MESSAGE_TYPE_NAME, PRES_TOPIC_KIND_CORE, &topicProperty,
                                            nullptr, PING_ENTITY_STATUS_MASK, worker);
    if (me->topic == nullptr) {
      PRES_logError(SUB, METHOD, &CREATE_TOPIC_FAILURE);
      ok = false;
    }
  }
  if (ok) {
    // The cast hides that the service hands out a plain PRESGroup; enable casts it back before it
    // enables the group.
    me->readerGroup = reinterpret_cast<PRESPsReaderGroup *>(createGroup<PRESPsReaderGroupProperty>(
        me, PING_READER_GROUP_KIND, &PRESPsReaderGroupProperty_initialize, readerGroupEA, "reader", METHOD, worker));
    ok = me->readerGroup != nullptr;
  }
  if (ok) {
    me->writerGroup = reinterpret_cast<PRESPsWriterGroup *>(createGroup<PRESPsWriterGroupProperty>(
        me, PING_WRITER_GROUP_KIND, &PRESPsWriterGroupProperty_initialize, writerGroupEA, "writer", METHOD, worker));
    ok = me->writerGroup != nullptr;
  }
  if (ok) {
    // The reader is made before the writer. It takes the channel to read the metatraffic transport
    // priority from its property, which was set above.
    me->reader = PRESLocatorPingReader_new(participant, me->readerGroup, me->topic, me, worker);
    if (me->reader == nullptr) {
      PRES_logError(SUB, METHOD, &CREATE_READER_FAILURE);
      ok = false;
    }
  }
  if (ok) {
    // The writer is given the address of a list inside the channel, so the channel has to stay in
    // place until the writer's endpoint is gone.
    me->writer = PRESLocatorPingWriter_new(participant, me->writerGroup, me->topic, &me->destinations, me, worker);
    if (me->writer == nullptr) {
      PRES_logError(SUB, METHOD, &CREATE_WRITER_FAILURE);
      ok = false;
    }
  }
  if (!ok) {
    // The order matters: shutdown destroys the topic that uses the type, then the type is
    // unregistered, and delete frees the plugin behind it last.
    PRESLocatorPingChannel_shutdown(me, worker);
    // The registration goes with the partial channel, so that creating the channel again finds
    // the type name free.
    if (registered) {
      PRESParticipant_unregisterType(participant, nullptr, PRES_LOCATOR_PING_MESSAGE_TYPE_NAME, worker);
    }
    PRESLocatorPingChannel_delete(me, worker);
    return nullptr;
  }
  return me;
}

// Starts a channel made by new and returns 1 once its events are posted. The lookups come first,
// so a missing forwarder or service request writer is found before any entity is enabled. As long
// as the enabled flag has not been set, a failed call can be repeated.
int PRESLocatorPingChannel_enable(PRESLocatorPingChannel *me, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingChannel_enable";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  // A channel runs one set of events: enabling it again would start a second one and retire
  // nothing of the first.
  if (me->enabled) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_INITIALIZED_s, "locator ping channel");
    return 0;
  }
  // The callbacks must be in place before an event can fire. The update listener gets its callback
  // here too, although this method posts only the ping and check events.
  me->pingListener.base.onEvent = &PRESLocatorPingEventGeneratorListener_onPingRemoteLocatorsEvent;
  me->checkListener.base.onEvent = &PRESLocatorPingEventGeneratorListener_onCheckLocalLocatorsEvent;
  me->updateListener.base.onEvent = &PRESLocatorPingEventGeneratorListener_onUpdateWriteDestinationsEvent;

  PRESService *service = PRESParticipant_getServiceOrWarn(me->participant, me->property.serviceId, METHOD);
  if (service == nullptr) return 0;
  // A service that offers no getter ends up with a null forwarder and is reported in the same way
  // as a getter that returns null.
  me->forwarder =
      service->getBuiltinChannelForwarder != nullptr ? service->getBuiltinChannelForwarder(service) : nullptr;
  if (me->forwarder == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "builtin channel forwarder");
    return 0;
  }
  // The forwarder is a table of functions, so it is validated before createSample is called
  // through it below.
  if (!PRESPsServiceBuiltinChannelForwarder_isValid(me->forwarder)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "builtin channel forwarder functions");
    return 0;
  }
  // The writer belongs to the participant and is only looked up here, so it must already exist;
  // shutdown and delete leave it alone.
  me->serviceRequestWriter = lookupOwnWriter(me, PRES_SERVICE_REQUEST_WRITER_OID, worker);
  if (me->serviceRequestWriter == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "service request writer");
    return 0;
  }
  // The secure writer is required only with authentication enabled. Otherwise the pointer stays
  // null from the zeroed memory.
  if (PRESParticipant_isAuthenticationEnabled(me->participant)) {
    me->secureServiceRequestWriter = lookupOwnWriter(me, PRES_SERVICE_REQUEST_SECURE_WRITER_OID, worker);
    if (me->secureServiceRequestWriter == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "service request secure writer");
      return 0;
    }
  }
  // A failed enable that is tried again reuses the sample it already made.
  if (me->serviceRequestSample == nullptr) {
    // The channel owns this sample until shutdown gives it back through the same forwarder.
    me->serviceRequestSample = me->forwarder->createSample(SERVICE_REQUEST_TOPIC, PRES_LOCATOR_REACHABILITY_SERVICE_ID,
                                                           nullptr, &me->participantGuid);
  }
  if (me->serviceRequestSample == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "service request sample");
    return 0;
  }
  int failReason = PRES_RETCODE_OK;
  // Enabling goes from the outside in: topic, groups, then endpoints. The groups do not enable
  // what they contain, so the two endpoints need their own calls.
  if (!PRESTopic_enable(me->topic, &failReason, worker)) {
    PRES_logError(SUB, METHOD, &ENABLE_TOPIC_FAILURE);
    return 0;
  }
  for (PRESGroup *group :
       {reinterpret_cast<PRESGroup *>(me->readerGroup), reinterpret_cast<PRESGroup *>(me->writerGroup)}) {
    if (!PRESPsService_enableGroup(group->service, &failReason, group, worker)) {
      PRES_logError(SUB, METHOD, &ENABLE_GROUP_FAILURE);
      return 0;
    }
  }
  if (!PRESLocatorPingReader_enable(me->reader, worker)) {
    PRES_logError(SUB, METHOD, &ENABLE_READER_FAILURE);
    return 0;
  }
  // The writer also receives its destinations and registers its instance in this call, so pings
  // cannot be written before it succeeds.
  if (!PRESLocatorPingWriter_enable(me->writer, &me->destinations, worker)) {
    PRES_logError(SUB, METHOD, &ENABLE_WRITER_FAILURE);
    return 0;
  }
  if (!PRESParticipant_enterArea(me->participant, worker, METHOD)) return 0;
  // The bits are added once both endpoints are enabled, and with OR so that bits already in the
  // mask survive. The participant's area is held because the mask is the participant's, not the
  // channel's.
  me->participant->_property.parameter.vendorBuiltinEndpointMask |= PRES_LOCATOR_PING_BUILTIN_ENDPOINT_BITS;
  PRESParticipant_leaveArea(me->participant, worker, METHOD);

  if (!REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, PRESLog_g_module, SUB, METHOD)) {
    return 0;
  }
  // The flag and the epoch change in one hold of the area, as they do in shutdown. The epoch has
  // to move before the events are posted, since each takes its stamp from it.
  me->enabled = 1;
  ++me->eventEpoch;
  REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, PRESLog_g_module, SUB, METHOD);
  // The channel is attached before its events start: a participant that already has a channel
  // refuses this one, which must then leave nothing running.
  if (!PRESParticipant_setLocatorPingChannel(me->participant, me)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_INITIALIZED_s, "participant's locator ping channel");
    // A refused channel goes back to not enabled, and the epoch moves on, for instance from 1 to
    // 2, so nothing stamped with the value just set counts as current.
    if (REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, PRESLog_g_module, SUB, METHOD)) {
      me->enabled = 0;
      ++me->eventEpoch;
      REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, PRESLog_g_module, SUB, METHOD);
    }
    return 0;
  }
  // Both events are timed from this one reading, so their first runs are exactly one period of
  // their own away from the same instant.
  QEXNtpTime now{};
  QEXClock *clock = me->facade->internalClock;
  if (clock == nullptr || !clock->getTime(clock, &now)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "time");
    return 0;
  }
  // With an infinite assert period no ping event is posted and that is no failure: enable goes on
  // and can still return 1.
  if (!isInfinite(me->property.assertPeriod) &&
      !postPeriodicEvent(me, &me->pingListener, now, me->property.assertPeriod)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "event");
    return 0;
  }
  if (!isInfinite(me->property.changeDetectionPeriod) &&
      !postPeriodicEvent(me, &me->checkListener, now, me->property.changeDetectionPeriod)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "event");
    return 0;
  }
  return 1;
}

// Takes the channel down and returns 1 when it gets to the end. Pointers to destroyed groups are
// cleared on the way, so a call that stopped at a failure can be repeated and resumes with what is
// left. It also serves new as cleanup, hence the null tests.
int PRESLocatorPingChannel_shutdown(PRESLocatorPingChannel *me, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingChannel_shutdown";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  if (!REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, PRESLog_g_module, SUB, METHOD)) {
    return 0;
  }
  // Flag and epochs change in one hold of the area, so code that reads them under it sees the
  // channel either running or stopped, not a mixture.
  me->enabled = 0;
  ++me->eventEpoch;
  ++me->updateEpoch;
  if (!REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, PRESLog_g_module, SUB, METHOD)) {
    return 0;
  }
  // The participant forgets the channel before its entities go, so that no later remote
  // participant or endpoint reaches a channel that delete is about to free. Only this channel is
  // detached: another one attached in its place stays.
  PRESLocatorPingChannel *attached = me;
  if (me->participant != nullptr) {
    // If another channel is attached, the exchange fails and writes that channel's address into
    // the local variable, which leaves me untouched.
    me->participant->_locatorPingChannel.compare_exchange_strong(attached, nullptr, std::memory_order_acq_rel);
  }
  // An endpoint has to go before the group that contains it. The wrapper structure stays behind
  // with an empty endpoint pointer until delete frees it, so repeating this step is harmless.
  if (me->reader != nullptr && !PRESLocatorPingReader_shutdown(me->reader, worker)) return 0;
  if (!destroyGroup(me, me->readerGroup, METHOD, worker)) return 0;
  me->readerGroup = nullptr;
  if (me->writer != nullptr && !PRESLocatorPingWriter_shutdown(me->writer, worker)) return 0;
  if (!destroyGroup(me, me->writerGroup, METHOD, worker)) return 0;
  me->writerGroup = nullptr;
  // The topic goes after both endpoints that were created on it. A failure here is logged but does
  // not end the shutdown.
  if (me->topic != nullptr) {
    int failReason = PRES_RETCODE_OK;
    if (!PRESParticipant_destroyTopic(me->participant, &failReason, me->topic, worker)) {
      PRES_logError(SUB, METHOD, &DESTROY_TOPIC_FAILURE);
    }
    me->topic = nullptr;
  }
  // The remote ping writers and readers are removed by their object ids. A participant that is not
  // enabled skips this step.
  if (me->participant != nullptr && PRESParticipant_isEnabled(me->participant)) {
    if (!PRESParticipant_removeRemoteEndpointsWithOid(me->participant, PRES_LOCATOR_PING_WRITER_OID, worker)) {
      PRES_logError(SUB, METHOD, &REMOVE_REMOTE_ENDPOINT_FAILURE_s, "writer");
      return 0;
    }
    if (!PRESParticipant_removeRemoteEndpointsWithOid(me->participant, PRES_LOCATOR_PING_READER_OID, worker)) {
      PRES_logError(SUB, METHOD, &REMOVE_REMOTE_ENDPOINT_FAILURE_s, "reader");
      return 0;
    }
  }
  if (me->forwarder != nullptr && me->serviceRequestSample != nullptr) {
    if (me->forwarder->deleteSample != nullptr) {
      me->forwarder->deleteSample("DDSServiceRequest", PRES_LOCATOR_REACHABILITY_SERVICE_ID, nullptr,
                                  me->serviceRequestSample);
    }
    // Cleared so that a second shutdown does not delete the sample twice.
    me->serviceRequestSample = nullptr;
  }
  return 1;
}

// Frees memory but destroys no entities, so shutdown has to come first: the endpoints refer to the
// wrappers and the destination list released here.
void PRESLocatorPingChannel_delete(PRESLocatorPingChannel *me, REDAWorker * /*worker*/) {
  if (me == nullptr) return;
  if (me->reader != nullptr) {
    PRESLocatorPingReader_delete(me->reader);
    me->reader = nullptr;
  }
  if (me->writer != nullptr) {
    PRESLocatorPingWriter_delete(me->writer);
    me->writer = nullptr;
  }
  if (me->typePlugin != nullptr) {
    PRESLocatorPingMessageTypePlugin_delete(me->typePlugin);
    me->typePlugin = nullptr;
  }
  // The list is part of the channel's own memory and was lent to the writer, so it is finalized
  // after the writer is deleted and before the structure is freed.
  QEXNetioDestinationList_finalize(&me->destinations);
  QEXOsapiHeap_freeStructure(me);
}
