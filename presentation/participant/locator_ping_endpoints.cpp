/*
 * Sends pings to single locators and records the pings heard from other participants. On the way
 * out, write directs a message to the locator the message itself names, as a sample of the one
 * instance that enable registered, so enable must succeed before the first write. On the way in,
 * the data callback takes the waiting samples and hands them one at a time to processPing, which
 * drops invalid, local and wrongly attributed pings and asserts the rest in the participant's
 * locator table. Both wrappers go through new, enable, shutdown and delete: shutdown destroys the
 * endpoint, delete frees just the wrapper. An atomic flag shared by suspend, resume and write
 * switches the outgoing side off.
 */
#include "presentation/participant/locator_ping_endpoints.h"

#include <cstring>
#include <new>

#include "platform/heap.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/locator_ping_channel.h"
#include "presentation/participant/locator_ping_table.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_read.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/endpoints/endpoint_property_change.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_destinations.h"
#include "presentation/writer/writer_instances.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t LOCATOR_PING = PRESLog_GROUP_LOCATOR_PING;

const QEXLogMessage INVALID_INSTANCE_HANDLE = {QEXLog_makeId(M, LOCATOR_PING, 0x000),
                                               "Obtained writer instance handle is invalid\n"};
const QEXLogMessage REGISTER_INSTANCE_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x011),
                                                 "Failed to register writer instance\n"};
const QEXLogMessage SET_WRITER_PROPERTY_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x010),
                                                   "Failed to set writer property\n"};
const QEXLogMessage LOCATOR_LIST_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x012),
                                            "Failed to get the locator directed write destination list\n"};
const QEXLogMessage DIRECTED_WRITE_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x013),
                                              "Failed to complete directed write\n"};
const QEXLogMessage SET_READER_LISTENER_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x014),
                                                   "Failed to set reader listener\n"};
const QEXLogMessage TAKE_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x015), "Failed to take sample from reader\n"};
// The suffix _xxx stands for three hexadecimal arguments, the host, application and instance ids
// of the GUID prefix that the ping names.
const QEXLogMessage FOREIGN_PING_xxx = {QEXLog_makeId(M, LOCATOR_PING, 0x024),
                                        "dropped a locator ping naming %08x.%08x.%08x that its writer did not send\n"};
const QEXLogMessage DESTROY_ENDPOINT_FAILURE_s = {QEXLog_makeId(M, LOCATOR_PING, 0x016),
                                                  "Failed to destroy %s endpoint\n"};

constexpr int32_t BEST_EFFORT_RELIABILITY = 1;
constexpr int32_t MANUAL_BY_TOPIC_LIVELINESS = 2;
constexpr int32_t VOLATILE_DURABILITY = 0;
constexpr int32_t KEEP_LAST_HISTORY = 0;
// The ping writer addresses readers by object id and sends only where a write directs it; the
// ping reader hears the ping writers of any participant. Neither takes part in matching.
constexpr uint32_t PING_WRITER_KIND_MASK = PRES_PS_SERVICE_WRITER_PROPERTY_ANON | PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_20;
constexpr uint32_t PING_READER_KIND_MASK = PRES_PS_SERVICE_READER_PROPERTY_ANON | 0x4u;
// The one status the ping reader's listener is created for; the writer has no listener and a mask
// of 0.
constexpr PRESStatusKind DATA_AVAILABLE_STATUS = 0x80;

// Undoes the cast made in the two new methods, which store the PRESLocalEndpoint they get under a
// writer or reader type. The address is the same, so the pointer must come from there.
PRESLocalEndpoint *endpointOf(void *endpoint) { return static_cast<PRESLocalEndpoint *>(endpoint); }

// The ping endpoint of the object id in its group, or null after "!create %s" naming which.
PRESLocalEndpoint *createPingEndpoint(PRESParticipant *participant, void *group, PRESTopic *topic, uint32_t objectId,
                                      const void *property, const void *listener, PRESStatusKind mask,
                                      const char *which, const char *method, REDAWorker *worker) {
  int failReason = PRES_RETCODE_OK;
  // The ping groups do not enable what they create, so the endpoint returned here is still idle
  // and needs enablePingEndpoint.
  PRESLocalEndpoint *endpoint =
      PRESParticipant_createLocalEndpoint(participant, &failReason, nullptr, static_cast<PRESGroup *>(group), topic,
                                          static_cast<int32_t>(objectId), property, listener, mask, worker);
  if (endpoint == nullptr) PRES_logError(SUB, method, &QEX_LOG_CREATION_FAILURE_s, which);
  return endpoint;
}

// Enables a ping endpoint through its service; false after "!enable %s" naming which.
bool enablePingEndpoint(void *endpoint, const char *which, const char *method, REDAWorker *worker) {
  PRESLocalEndpoint *e = endpointOf(endpoint);
  int failReason = PRES_RETCODE_OK;
  // The null test comes first because the service is read from the endpoint itself. A missing
  // endpoint is thus logged as a failed enable.
  if (e == nullptr || !PRESPsService_enableLocalEndpoint(e->service, &failReason, e, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_ENABLE_FAILURE_s, which);
    return false;
  }
  return true;
}

// Destroys a ping endpoint in its group; false after "Failed to destroy %s endpoint" naming which.
bool destroyPingEndpoint(PRESParticipant *participant, void *group, void *endpoint, const char *which,
                         const char *method, REDAWorker *worker) {
  int failReason = PRES_RETCODE_OK;
  // The endpoint is destroyed through the participant and the group it was created in, so both
  // wrappers keep those two pointers for this call.
  if (!PRESParticipant_destroyLocalEndpoint(participant, &failReason, static_cast<PRESGroup *>(group),
                                            endpointOf(endpoint), worker)) {
    PRES_logError(SUB, method, &DESTROY_ENDPOINT_FAILURE_s, which);
    return false;
  }
  return true;
}

// Both new methods accept a null channel, and the endpoint then gets priority 0.
int32_t transportPriorityOf(const PRESLocatorPingChannel *channel) {
  return channel != nullptr ? channel->property.metatrafficTransportPriority : 0;
}

// The settings both ping endpoints share: best effort, volatile, manual by topic, one sample kept,
// a built-in endpoint that the participant's own endpoints never see.
template <typename Property>
void setCommonPingSettings(Property *p, int32_t transportPriority) {
  p->transportPriority.value = transportPriority;
  // With best effort a lost ping is not sent again; the next one takes its place.
  p->reliability.kind = BEST_EFFORT_RELIABILITY;
  p->durability.kind = VOLATILE_DURABILITY;
  p->liveliness.kind = MANUAL_BY_TOPIC_LIVELINESS;
  p->history.kind = KEEP_LAST_HISTORY;
  // With keep last and a depth of 1, a new ping replaces the previous sample of its instance, so
  // old pings do not pile up.
  p->history.depth = 1;
  p->builtinFlag = 1;
}

void buildPingWriterProperty(PRESPsWriterProperty *p, int32_t transportPriority) {
  // Initialization must come first, since the settings below replace single defaults and leave the
  // others as they are.
  PRESPsWriterProperty_initialize(p);
  setCommonPingSettings(p, transportPriority);
  // Clears the matched bit and adds the anonymous ones, keeping other bits. A mask holding nothing
  // but the matched bit becomes exactly PING_WRITER_KIND_MASK.
  p->writerKindMask = (p->writerKindMask & ~PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED) | PING_WRITER_KIND_MASK;
  // One sample of one instance is enough because the writer registers a single key, this
  // participant's GUID. A second key would not fit within these limits.
  p->resourceLimits.initialSamples = 1;
  p->resourceLimits.maxSamples = 1;
  p->resourceLimits.initialInstances = 1;
  p->resourceLimits.maxInstances = 1;
  p->resourceLimits.maxSamplesPerInstance = 1;
  p->writerResourceLimits.initialConcurrentBlockingThreads = 1;
  p->writerResourceLimits.maxConcurrentBlockingThreads = 1;
  p->carriedWordA = 0;  // not matched by the participant's own readers
  // Without matching, the writer has to be told which reader to address: the ping reader's object
  // id, which is the same in every participant.
  p->protocol.anonymousWriter.destinationObjectId = PRES_LOCATOR_PING_READER_OID;
  p->topicQueryDispatch.enable = 0;
  // The wrapper stores this property, and its copy should not hold a pointer to a list it does not
  // own. The list is filled in just for the calls that need it.
  p->anonDestinationList = nullptr;
}

void buildPingReaderProperty(PRESPsReaderProperty *p, int32_t transportPriority) {
  // Unlike the writer, the reader keeps the default resource limits. It hears several
  // participants, each with an instance of its own, so room for one sample would not do.
  PRESPsReaderProperty_initialize(p);
  setCommonPingSettings(p, transportPriority);
  p->readerKindMask = (p->readerKindMask & ~PRES_PS_SERVICE_READER_PROPERTY_MATCHED) | PING_READER_KIND_MASK;
  p->carriedFlagE = 0;  // not matched by the participant's own writers
  // The counterpart of the writer's destination object id: the reader listens to whatever carries
  // the ping writer's object id.
  p->protocol.anonSourceObjectId = PRES_LOCATOR_PING_WRITER_OID;
}

// True when the sample came from the ping writer of the participant the ping names: a ping that
// names another participant would refresh that one's records.
bool sentByNamedParticipant(const PRESSampleInfo &info, const MIGRtpsGuid &named) {
  // Only the prefix is compared, since it identifies the participant; the object id in the named
  // GUID plays no part.
  return PRESSampleInfo_speaksForParticipant(&info, named.prefix);
}

}  // namespace

// Returns a wrapper around a writer that is created but not enabled, or null with nothing left
// behind. It cannot send yet: the instance handle is filled in by enable.
PRESLocatorPingWriter *PRESLocatorPingWriter_new(PRESParticipant *participant, PRESPsWriterGroup *writerGroup,
                                                 PRESTopic *topic, QEXNetioDestinationList *destinationList,
                                                 PRESLocatorPingChannel *channel, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingWriter_new";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, writerGroup == nullptr, "writerGroup == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, topic == nullptr, "topic == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, destinationList == nullptr, "destinationList == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  PRESPsWriterProperty property;
  buildPingWriterProperty(&property, transportPriorityOf(channel));
  PRESLocatorPingWriter *memory = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&memory, "struct PRESLocatorPingWriter", PRESLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  // The atomic flag needs a real construction, so the object is built in place in the heap memory.
  // delete pairs this with an explicit destructor call.
  auto *me = new (memory) PRESLocatorPingWriter();
  me->participant = participant;
  me->writerGroup = writerGroup;
  // Copied before the destination list is put in, so the stored property keeps a null list.
  me->property = property;
  PRESParticipant_getGuid(participant, &me->participantGuid);
  // A new writer is not suspended. Relaxed order is enough because no other thread can reach the
  // object yet.
  me->suspended.store(0, std::memory_order_relaxed);
  // The destinations go with the property for this call only.
  property.anonDestinationList = destinationList;
  me->writer = reinterpret_cast<PRESPsWriter *>(createPingEndpoint(
      participant, writerGroup, topic, PRES_LOCATOR_PING_WRITER_OID, &property, nullptr, 0, "writer", METHOD, worker));
  if (me->writer == nullptr) {
    // With a null endpoint shutdown returns at once with success, so what remains is to free the
    // wrapper.
    PRESLocatorPingWriter_shutdown(me, worker);
    PRESLocatorPingWriter_delete(me);
    return nullptr;
  }
  return me;
}

// Enables the endpoint, hands it its destinations and registers the instance, in that order, and
// stops at the first failure. It returns 1 only with an instance handle that write can use.
int PRESLocatorPingWriter_enable(PRESLocatorPingWriter *me, QEXNetioDestinationList *destinationList,
                                 REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingWriter_enable";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  if (!enablePingEndpoint(me->writer, "writer", METHOD, worker)) return 0;
  // The service gives the writer its one remote reader, the ping reader at every destination.
  if (!PRESLocatorPingWriter_updateDestinations(me, destinationList, worker)) return 0;
  // Every ping is a sample of the one instance keyed by this participant's GUID.
  PRESLocatorPingMessage key{};
  // The rest of the message stays zero, as the GUID is what sets the instance apart.
  key.guid = me->participantGuid;
  if (!PRESPsWriter_registerInstance(me->writer, &me->instanceHandle, &key, nullptr, worker)) {
    PRES_logError(SUB, METHOD, &REGISTER_INSTANCE_FAILURE);
    return 0;
  }
  // Registration can succeed and still yield a nil handle. The handle is refused only if validity,
  // length and hash bytes all equal those of nil; a difference in one of them lets it through.
  PRESTypePluginInstanceHandle nil{};
  PRESTypePluginInstanceHandle_setNil(&nil);
  if (me->instanceHandle.isValid == nil.isValid && me->instanceHandle.length == nil.length &&
      std::memcmp(me->instanceHandle.keyHash, nil.keyHash, sizeof nil.keyHash) == 0) {
    PRES_logError(SUB, METHOD, &INVALID_INSTANCE_HANDLE);
    return 0;
  }
  return 1;
}

// Sends one ping to the locator inside the message. A suspended writer also returns 1, so the
// result does not prove that a ping went out.
int PRESLocatorPingWriter_write(PRESLocatorPingWriter *me, const PRESLocatorPingMessage *data, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingWriter_write";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, data == nullptr, "data == (0)", return 0);
  // A suspended writer drops the ping: it is not queued for later.
  if (me->suspended.load(std::memory_order_acquire) != 0) return 1;
  // The list holds one entry, the message's own locator. It is borrowed from the writer and has to
  // be given back below.
  REDAInlineList *locatorList = PRESPsWriter_getLocatorList(me->writer, &data->locator, 1, worker);
  if (locatorList == nullptr) {
    PRES_logError(SUB, METHOD, &LOCATOR_LIST_FAILURE);
    return 0;
  }
  PRESPsWriterWriteParams writeParams{};
  // The handle registered by enable ties the sample to its instance, so the caller's message
  // should carry the same GUID that was registered.
  writeParams.handle = &me->instanceHandle;
  writeParams.identity.sn = {-1, 0xFFFFFFFFu};
  writeParams.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
  // This makes the write a directed one: the sample goes to the listed locator.
  writeParams.locatorList = locatorList;
  int32_t failReason = PRES_RETCODE_OK;
  const int ok = PRESPsWriter_writeInternal(me->writer, &failReason, -1, nullptr, nullptr, data, &writeParams, worker);
  if (!ok) PRES_logError(SUB, METHOD, &DIRECTED_WRITE_FAILURE);
  // The list is returned after a failed write as well, otherwise each failure would keep one from
  // the writer. It must not be returned earlier, because the write uses it.
  PRESPsWriter_returnLocatorList(me->writer, locatorList, worker);
  return ok;
}

// Hands the destination list to the writer by setting its whole property again, so the stored
// property has to match what the endpoint was created with. Both enable and later changes of the
// list can go through here.
int PRESLocatorPingWriter_updateDestinations(PRESLocatorPingWriter *me, QEXNetioDestinationList *destinationList,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingWriter_updateDestinations";
  if (me == nullptr || me->writer == nullptr) {
    PRES_logError(SUB, METHOD, &SET_WRITER_PROPERTY_FAILURE);
    return 0;
  }
  PRESLocalEndpoint *endpoint = endpointOf(me->writer);
  // The list is lent for this one call. It is taken out again before the result is tested, so the
  // stored property ends without it on success and on failure.
  me->property.anonDestinationList = destinationList;
  int failReason = PRES_RETCODE_OK;
  const int ok =
      PRESPsService_setLocalEndpointProperty(endpoint->service, &failReason, endpoint, &me->property, worker);
  me->property.anonDestinationList = nullptr;
  if (!ok) {
    PRES_logError(SUB, METHOD, &SET_WRITER_PROPERTY_FAILURE);
    return 0;
  }
  return 1;
}

// Takes no lock: the release store pairs with the acquire load in write. A write that is already
// past its test still completes, so one ping may go out just after this returns.
int PRESLocatorPingWriter_suspendPingI(PRESLocatorPingWriter *me) {
  PRES_precondition(SUB, "PRESLocatorPingWriter_suspendPingI", me == nullptr, "me == (0)", return 0);
  me->suspended.store(1, std::memory_order_release);
  return 1;
}

int PRESLocatorPingWriter_resumePingI(PRESLocatorPingWriter *me) {
  PRES_precondition(SUB, "PRESLocatorPingWriter_resumePingI", me == nullptr, "me == (0)", return 0);
  // Pings dropped in the meantime are not made up for; sending starts again with the next write.
  me->suspended.store(0, std::memory_order_release);
  return 1;
}

// Destroys the endpoint but keeps the wrapper. Calling it again is harmless, because a null
// endpoint counts as done.
int PRESLocatorPingWriter_shutdown(PRESLocatorPingWriter *me, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingWriter_shutdown";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  if (me->writer == nullptr) return 1;
  if (!destroyPingEndpoint(me->participant, me->writerGroup, me->writer, "writer", METHOD, worker)) return 0;
  // Cleared only after the endpoint is really gone, so a failed shutdown can be tried again with
  // the same pointer.
  me->writer = nullptr;
  return 1;
}

void PRESLocatorPingWriter_delete(PRESLocatorPingWriter *me) {
  PRES_precondition(SUB, "PRESLocatorPingWriter_delete", me == nullptr, "me == (0)", return );
  // The memory comes from the platform heap and the object from placement new, so destructor and
  // free are two separate steps.
  me->~PRESLocatorPingWriter();
  QEXOsapiHeap_freeStructure(me);
}

// Works like the writer's counterpart, but installs a listener at creation, since receiving is
// driven by a callback. The reader is still disabled on return.
PRESLocatorPingReader *PRESLocatorPingReader_new(PRESParticipant *participant, PRESPsReaderGroup *readerGroup,
                                                 PRESTopic *topic, PRESLocatorPingChannel *channel,
                                                 REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingReader_new";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, readerGroup == nullptr, "readerGroup == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, topic == nullptr, "topic == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  PRESPsReaderProperty property;
  buildPingReaderProperty(&property, transportPriorityOf(channel));
  PRESLocatorPingReader *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct PRESLocatorPingReader", PRESLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  me->participant = participant;
  me->readerGroup = readerGroup;
  // Resetting the listener leaves the callbacks other than data available empty, and the status
  // mask passed below asks for that one alone.
  me->listener = PRESPsReaderListener{};
  me->listener.onDataAvailable = &PRESLocatorPingReaderGroupListener_onDataAvailable;
  me->droppedPingCount = 0;
  // The endpoint gets the address of the listener inside the wrapper, so the wrapper must stay in
  // place for as long as the endpoint exists.
  me->reader = reinterpret_cast<PRESPsReader *>(createPingEndpoint(participant, readerGroup, topic,
                                                                    PRES_LOCATOR_PING_READER_OID, &property,
                                                                    &me->listener, DATA_AVAILABLE_STATUS, "reader",
                                                                    METHOD, worker));
  if (me->reader == nullptr) {
    // Nothing was created, so shutdown finds a null endpoint and succeeds, and delete then frees
    // the wrapper.
    PRESLocatorPingReader_shutdown(me, worker);
    PRESLocatorPingReader_delete(me);
    return nullptr;
  }
  return me;
}

int PRESLocatorPingReader_enable(PRESLocatorPingReader *me, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingReader_enable";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  // Unlike the writer, the reader needs no destinations and no instance: enabling the endpoint is
  // all there is to do.
  return enablePingEndpoint(me->reader, "reader", METHOD, worker) ? 1 : 0;
}

// Removes the listener, then destroys the endpoint, and returns 1 at once if that has been done
// before. The wrapper may be freed only after this succeeds.
int PRESLocatorPingReader_shutdown(PRESLocatorPingReader *me, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingReader_shutdown";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  if (me->reader == nullptr) return 1;
  PRESLocalEndpoint *endpoint = endpointOf(me->reader);
  int failReason = PRES_RETCODE_OK;
  // No callback may run on an endpoint that is going.
  if (!PRESPsService_setLocalEndpointListener(endpoint->service, &failReason, endpoint, nullptr, 0, worker)) {
    PRES_logError(SUB, METHOD, &SET_READER_LISTENER_FAILURE);
    return 0;
  }
  if (!destroyPingEndpoint(me->participant, me->readerGroup, me->reader, "reader", METHOD, worker)) return 0;
  me->reader = nullptr;
  return 1;
}

void PRESLocatorPingReader_delete(PRESLocatorPingReader *me) {
  PRES_precondition(SUB, "PRESLocatorPingReader_delete", me == nullptr, "me == (0)", return );
  // No destructor runs here because the reader's wrapper was filled in field by field, not built
  // with placement new.
  QEXOsapiHeap_freeStructure(me);
}

int PRESLocatorPingChannel_suspendPingI(PRESLocatorPingChannel *me) {
  PRES_precondition(SUB, "PRESLocatorPingChannel_suspendPingI", me == nullptr, "me == (0)", return 0);
  // The channel has no flag of its own for this. With a null writer the call below logs its
  // precondition and returns 0.
  return PRESLocatorPingWriter_suspendPingI(me->writer);
}

int PRESLocatorPingChannel_resumePingI(PRESLocatorPingChannel *me) {
  PRES_precondition(SUB, "PRESLocatorPingChannel_resumePingI", me == nullptr, "me == (0)", return 0);
  return PRESLocatorPingWriter_resumePingI(me->writer);
}

// Returns 1 only if the ping was recorded. A 0 covers both a ping that was rightly left out and a
// failed table update, and the log tells them apart where something was logged.
int PRESLocatorPingReader_processPing(PRESLocatorPingReader *me, const PRESLocatorPingMessage *ping,
                                      const PRESSampleInfo *info, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingReaderGroupListener_onDataAvailable";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  // A sample without valid data reports a change of state and carries no ping to read, so this
  // test comes before the first access to the message.
  if (info == nullptr || !info->valid_data || ping == nullptr) return 0;
  MIGRtpsGuid local{};
  PRESParticipant_getGuid(me->participant, &local);
  // The reader accepts the ping writer of any participant, its own included, so the local ping is
  // sorted out here without a warning or a count.
  if (MIGRtpsGuid_compare(&ping->guid, &local) == 0) return 0;  // our own ping
  if (!sentByNamedParticipant(*info, ping->guid)) {
    // Say a participant with prefix 1.2.3 sends a ping that names 4.5.6: the count goes up by one
    // and the warning shows 00000004.00000005.00000006. Nothing is recorded for either
    // participant.
    ++me->droppedPingCount;
    PRES_logWarning(SUB, METHOD, &FOREIGN_PING_xxx, ping->guid.prefix.hostId, ping->guid.prefix.appId,
                    ping->guid.prefix.instanceId);
    return 0;
  }
  // The drop counter is lent to the table, so pings turned away there can be added to the same
  // total.
  if (!PRESLocatorParticipantTable_assertPingLocator(me->participant, &ping->guid.prefix, &ping->locator,
                                                     &me->droppedPingCount, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "assert ping\n");
    return 0;
  }
  return 1;
}

void PRESLocatorPingReaderGroupListener_onDataAvailable(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                        REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingReaderGroupListener_onDataAvailable";
  PRES_precondition(SUB, METHOD, listener == nullptr || reader == nullptr || worker == nullptr,
                    "listener == (0) || reader == (0) || worker == (0)", return);
  // The cast works because the listener that was registered lies at the very start of the wrapper.
  // Moving that member would break it.
  auto *me = reinterpret_cast<PRESLocatorPingReader *>(listener);
  void **data = nullptr;
  PRESSampleInfo **info = nullptr;
  int32_t dataCount = 0;
  int32_t infoCount = 0;
  int failReason = PRES_RETCODE_OK;
  if (!PRESPsReader_take(reader, &failReason, &data, &dataCount, &info, &infoCount, -1, PRES_ANY_STATE_MASK,
                         PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, worker)) {
    PRES_logError(SUB, METHOD, &TAKE_FAILURE);
    return;
  }
  // Both counts bound the loop, so data and info are read in pairs. The result of a ping is
  // ignored: one that is dropped does not hold up those after it.
  for (int32_t i = 0; i < dataCount && i < infoCount; ++i) {
    PRESLocatorPingReader_processPing(me, static_cast<const PRESLocatorPingMessage *>(data[i]), info[i], worker);
  }
  // The arrays are on loan from the reader and go back after the loop, when no ping is being read
  // from them any more. Without this the reader would not get its samples back.
  PRESPsReader_finish(reader, data, dataCount, info, infoCount, 0, worker);
}
