/*
 * Publishes the local participant's liveliness samples and turns those received from remote
 * participants into liveliness updates. Both halves are built in the same sequence: a zeroed
 * record, a group, then a plain and a secure endpoint for whichever topics were given. The
 * endpoint fields double as state, since null means absent or already destroyed, and this lets a
 * record that was only partly built go through the ordinary shutdown. On the receiving side one
 * listener serves both readers, and a sample must prove that its writer belongs to the participant
 * it names before it counts. The order of calls is new, enable, use, shutdown, delete.
 */
#include "presentation/participant/inter_participant_endpoints.h"

#include <cstdio>
#include <cstring>

#include "platform/heap.h"
#include "presentation/channel_types/inter_participant_key.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/inter_participant_channel.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_read.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/endpoints/service_groups.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/write_road.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;

// Lower-case letters at the end of a message name list the arguments its format takes, in order:
// _s takes one string, _sxxx a string and three words printed in hexadecimal. A call has to pass
// matching arguments.
const QEXLogMessage COULD_NOT_CREATE_GROUP = {QEXLog_makeId(M, 2, 0x702), "Could not create group\n"};
const QEXLogMessage COULD_NOT_CREATE_ENDPOINT_s = {QEXLog_makeId(M, 2, 0x703), "Could not create %s local endpoint\n"};
const QEXLogMessage COULD_NOT_ENABLE_GROUP = {QEXLog_makeId(M, 2, 0x704), "Could not enable local group\n"};
const QEXLogMessage COULD_NOT_ENABLE_ENDPOINT_s = {QEXLog_makeId(M, 2, 0x705), "Could not enable %s local endpoint\n"};
const QEXLogMessage WRITE_FAILED_s = {QEXLog_makeId(M, 2, 0x706), "Write using %s endpoint failed\n"};
const QEXLogMessage TAKE_FAILED = {QEXLog_makeId(M, 2, 0x707), "Take failed\n"};
const QEXLogMessage UPDATING_LIVELINESS_FAILED = {QEXLog_makeId(M, 2, 0x708), "Updating liveliness failed\n"};
const QEXLogMessage COULD_NOT_SET_LISTENER_s = {QEXLog_makeId(M, 2, 0x709),
                                                "Could not set %s local endpoint listener\n"};
const QEXLogMessage COULD_NOT_DESTROY_ENDPOINT_s = {QEXLog_makeId(M, 2, 0x70A),
                                                    "Could not destroy %s local endpoint\n"};
const QEXLogMessage COULD_NOT_DESTROY_GROUP = {QEXLog_makeId(M, 2, 0x70B), "Could not destroy local group\n"};
const QEXLogMessage FOREIGN_LIVELINESS_sxxx = {
    QEXLog_makeId(M, 2, 0x70C), "%s: dropped a liveliness sample naming %08x.%08x.%08x that its writer did not send\n"};

// These two words fill the %s of the endpoint messages, so a log line tells which of a half's two
// endpoints failed.
constexpr const char *PLAIN = "non-secure";
constexpr const char *SECURE = "secure";
constexpr int32_t TRANSIENT_LOCAL_DURABILITY = 1;
constexpr int32_t BEST_EFFORT_RELIABILITY = 1;
// The one bit in the status mask given with the readers' listener, so new data is the status that
// listener is registered for.
constexpr PRESStatusKind DATA_AVAILABLE_STATUS = 0x80;
// The endpoint's security attributes when the participant protects liveliness.
constexpr uint32_t LIVELINESS_PROTECTED_ATTRIBUTES = 0x4;

// The settings both halves' endpoints share.
template <typename Property>
void setCommonEndpointSettings(Property *e, const PRESInterParticipantProperty &channel) {
  // Property is the writer or the reader property type. Both have these members under the same
  // names, so a setting changed here changes both halves. The caller has to initialize the
  // property first, because whatever is not set here stays as it was found.
  e->builtinFlag = 1;
  e->durability.kind = TRANSIENT_LOCAL_DURABILITY;
  // Together with transient-local durability, a depth of 1 keeps the newest liveliness sample of
  // an instance for readers that match late, while older samples are replaced and do not pile up.
  e->history.kind = PRES_KEEP_LAST_HISTORY_QOS;
  e->history.depth = 1;
  e->transportPriority = channel.metatrafficTransportPriority;
  // The copy takes its length from the destination array, so the channel's array has to be at
  // least as long. The last octet is then overwritten, which keeps the text terminated even when
  // the source fills the whole array.
  std::memcpy(e->enabledTransports, channel.enabledTransports, sizeof e->enabledTransports);
  e->enabledTransports[sizeof e->enabledTransports - 1] = '\0';
  e->resourceLimits = channel.resourceLimits;
  e->typeSupport.pluginData = nullptr;
  e->typeSupport.cdrPaddingKind = channel.cdrPaddingKind;
}

// The writers' endpoint property: the service's default with the channel's settings.
void buildWriterProperty(PRESPsWriterProperty *w, const PRESInterParticipantProperty &channel) {
  // Initialization has to come first: it would wipe out settings made before it, and it supplies
  // the protocol defaults that are saved further down.
  PRESPsWriterProperty_initialize(w);
  setCommonEndpointSettings(w, channel);
  w->writerKindMask = PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED;
  w->carriedWordA = 0;  // not matched by the participant's own endpoints
  w->reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
  w->writerResourceLimits = channel.writerResourceLimits;
  w->writerResourceLimits.initialConcurrentBlockingThreads = 1;
  // The participant-message writer's reliable protocol, but for the values that keep their
  // defaults on this channel.
  PRESPsReliableWriterProtocol &r = w->protocol.rtpsReliableWriter;
  // A copy by value and not a reference. The next statement overwrites the storage that r refers
  // to, so a reference would give back the channel's values where the defaults are wanted.
  const PRESPsReliableWriterProtocol defaults = r;
  r = channel.writerProperty.protocol.rtpsReliableWriter;
  r.virtualHeartbeatPeriod = defaults.virtualHeartbeatPeriod;
  r.samplesPerVirtualHeartbeat = defaults.samplesPerVirtualHeartbeat;
  r.disablePositiveAcksIncreaseSampleKeepDurationFactor = defaults.disablePositiveAcksIncreaseSampleKeepDurationFactor;
  r.enableMulticastPeriodicHeartbeat = defaults.enableMulticastPeriodicHeartbeat;
  r.multicastResendThreshold = defaults.multicastResendThreshold;
  // Forced on whatever the channel's own writer protocol says, since it is set after that protocol
  // was copied over r.
  r.pushOnWrite = 1;
  w->topicQueryDispatch.enable = 0;
}

// The readers' endpoint property, without its property list.
void buildReaderProperty(PRESPsReaderProperty *r, const PRESInterParticipantProperty &channel) {
  // Unlike the writer side, the reliable protocol is not taken over whole: the four timing fields
  // copied at the end come from the channel and the others keep their initial values. The property
  // list is left to the caller, because its buffers must live until the readers have been created.
  PRESPsReaderProperty_initialize(r);
  setCommonEndpointSettings(r, channel);
  r->readerKindMask = PRES_PS_SERVICE_READER_PROPERTY_MATCHED;
  r->carriedFlagE = 0;  // not matched by the participant's own endpoints
  // The readers may be best effort although the writers are set to reliable. Such a pair still
  // matches, as a reliable writer offers more than a best-effort reader requests.
  r->reliability.kind = channel.isReaderReliable ? PRES_RELIABLE_RELIABILITY_QOS : BEST_EFFORT_RELIABILITY;
  r->readerResourceLimits = channel.readerResourceLimits;
  PRESPsReliableReaderProtocol &p = r->protocol.rtpsReliableReader;
  const PRESPsReliableReaderProtocol &from = channel.readerProperty.protocol.rtpsReliableReader;
  p.minHeartbeatResponseDelay = from.minHeartbeatResponseDelay;
  p.maxHeartbeatResponseDelay = from.maxHeartbeatResponseDelay;
  p.heartbeatSuppressionDuration = from.heartbeatSuppressionDuration;
  p.nackPeriod = from.nackPeriod;
}

// Creates one endpoint of a half; null after the logged failure.
PRESLocalEndpoint *createEndpoint(PRESParticipant *participant, PRESGroup *group, PRESTopic *topic, uint32_t objectId,
                                  const void *property, const void *listener, PRESStatusKind mask, const char *which,
                                  const char *method, REDAWorker *worker) {
  // property is untyped, so the caller must pair a writer's object id with a writer property and a
  // reader's with a reader property. The reason code stays here; the caller learns of a failure
  // through null.
  int failReason = PRES_RETCODE_OK;
  PRESLocalEndpoint *e = PRESParticipant_createLocalEndpoint(participant, &failReason, nullptr, group, topic,
                                                             static_cast<int32_t>(objectId), property, listener, mask,
                                                             worker);
  if (e == nullptr) PRES_logError(SUB, method, &COULD_NOT_CREATE_ENDPOINT_s, which);
  return e;
}

PRESGroup *createGroup(PRESParticipant *participant, const PRESInterParticipantProperty &channel, int32_t kind,
                       const void *groupProperty, REDAExclusiveArea *ea, const char *method, REDAWorker *worker) {
  // The group gets a listener mask but no listener. Data notifications reach this code through the
  // listener installed on the readers themselves.
  int failReason = PRES_RETCODE_OK;
  PRESGroup *g = PRESParticipant_createGroup(participant, &failReason, nullptr, channel.serviceId, kind, groupProperty,
                                             nullptr, PRES_INTER_PARTICIPANT_LISTENER_MASK, ea, worker);
  if (g == nullptr) PRES_logError(SUB, method, &COULD_NOT_CREATE_GROUP);
  return g;
}

// Enables a half's group, then its plain and its secure endpoint.
int enableHalf(PRESGroup *group, PRESLocalEndpoint *plain, PRESLocalEndpoint *secure, const char *method,
               REDAWorker *worker) {
  // The group goes first, because in DDS an entity cannot be enabled before the one that contains
  // it. A missing group is a failure, while a missing endpoint is skipped, since a half may have
  // been created for one topic. The first failure ends the call and leaves what was already
  // enabled as it is.
  int failReason = PRES_RETCODE_OK;
  if (group == nullptr || !PRESPsService_enableGroup(group->service, &failReason, group, worker)) {
    PRES_logError(SUB, method, &COULD_NOT_ENABLE_GROUP);
    return 0;
  }
  if (plain != nullptr && !PRESPsService_enableLocalEndpoint(plain->service, &failReason, plain, worker)) {
    PRES_logError(SUB, method, &COULD_NOT_ENABLE_ENDPOINT_s, PLAIN);
    return 0;
  }
  if (secure != nullptr && !PRESPsService_enableLocalEndpoint(secure->service, &failReason, secure, worker)) {
    PRES_logError(SUB, method, &COULD_NOT_ENABLE_ENDPOINT_s, SECURE);
    return 0;
  }
  return 1;
}

// Destroys one endpoint of a half (a reader's listener removed first) and clears its field.
int destroyEndpoint(PRESParticipant *participant, PRESGroup *group, PRESLocalEndpoint **endpoint, bool reader,
                    const char *which, const char *method, REDAWorker *worker) {
  // Nothing to destroy counts as success. This lets a shutdown be repeated after a failure, and
  // lets a half with one endpoint or none take the same path.
  if (*endpoint == nullptr) return 1;
  int failReason = PRES_RETCODE_OK;
  // The listener is a member of the half's own record, which is released after shutdown. Detaching
  // it before the reader goes keeps the service from calling into a record that is being taken
  // down.
  if (reader && !PRESPsService_setLocalEndpointListener((*endpoint)->service, &failReason, *endpoint, nullptr, 0,
                                                        worker)) {
    PRES_logError(SUB, method, &COULD_NOT_SET_LISTENER_s, which);
    return 0;
  }
  // The field is cleared only once the service has reported success. After a failure it still
  // holds the endpoint, so a second shutdown takes up the work at this one.
  if (!PRESParticipant_destroyLocalEndpoint(participant, &failReason, group, *endpoint, worker)) {
    PRES_logError(SUB, method, &COULD_NOT_DESTROY_ENDPOINT_s, which);
    return 0;
  }
  *endpoint = nullptr;
  return 1;
}

// A half's shutdown: its endpoints, then its group.
template <typename Half>
int shutdownHalf(Half *me, PRESLocalEndpoint **plain, PRESLocalEndpoint **secure, bool reader, const char *method,
                 REDAWorker *worker) {
  // Endpoints go before their group, which is still needed as an argument when they are destroyed.
  // The || stops at the first failure: if the plain endpoint cannot be destroyed, the secure one
  // and the group are not tried and keep their fields.
  if (!destroyEndpoint(me->participant, me->group, plain, reader, PLAIN, method, worker) ||
      !destroyEndpoint(me->participant, me->group, secure, reader, SECURE, method, worker)) {
    return 0;
  }
  if (me->group != nullptr) {
    int failReason = PRES_RETCODE_OK;
    if (!PRESParticipant_destroyGroup(me->participant, &failReason, me->group, worker)) {
      PRES_logError(SUB, method, &COULD_NOT_DESTROY_GROUP);
      return 0;
    }
    me->group = nullptr;
  }
  return 1;
}

// The opening of both halves' creation: the arguments, the zeroed record, its participant and
// area. Null after the logged refusal.
template <typename Half>
Half *allocateHalf(PRESParticipant *participant, REDAExclusiveArea *groupEA, const PRESInterParticipantProperty *property,
                   REDAWorker *worker, const char *groupEAText, const char *typeName, const char *method) {
  // The checks run before the allocation, so a refused call has nothing to free. The text for the
  // area comes from the caller because the two halves name that parameter differently.
  PRES_precondition(SUB, method, participant == nullptr, "participant == (0)", return nullptr);
  PRES_precondition(SUB, method, groupEA == nullptr, groupEAText, return nullptr);
  PRES_precondition(SUB, method, property == nullptr, "property == (0)", return nullptr);
  PRES_precondition(SUB, method, worker == nullptr, "worker == (0)", return nullptr);
  Half *me = nullptr;
  // Shutdown relies on the zeroing: the endpoint fields and the group start as null, so it can
  // tell what creation had reached when it stopped halfway.
  if (QEXOsapiHeap_allocateStructureOrLog(&me, typeName, PRESLog_g_module, SUB, method) == nullptr) return nullptr;
  me->participant = participant;
  me->groupEA = groupEA;
  return me;
}

// The 12 octets of a prefix as the key's words read them.
void prefixOfKey(const PRESInterParticipantKey &key, MIGRtpsGuidPrefix *prefix) {
  // Both uses of a sample's key go through this conversion, the check of the writer and the lookup
  // of the remote participant, so the two cannot disagree on which participant is meant.
  prefix->hostId = key.hostId;
  prefix->appId = key.appId;
  prefix->instanceId = key.instanceId;
}

// True when the sample information names a writer of the participant that the key names.
bool writerBelongsToKey(const PRESSampleInfo &info, const PRESInterParticipantKey &key) {
  // The key is content that the sender filled in, while the sample information describes the
  // writer the sample came from. Comparing the two ties the claim in the data to its origin.
  MIGRtpsGuidPrefix named;
  prefixOfKey(key, &named);
  return PRESSampleInfo_speaksForParticipant(&info, named);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The writer half.
// ---------------------------------------------------------------------------------------------

PRESInterParticipantWriter *PRESInterParticipantWriter_new(PRESParticipant *participant,
                                                           REDAExclusiveArea *writerGroupEA, PRESTopic *topic,
                                                           PRESTopic *secureTopic,
                                                           PRESInterParticipantProperty *property,
                                                           REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipantWriter_new";
  // Once the record exists, later failures are carried in ok instead of returning at once, so that
  // the single cleanup block at the end sees the partly built record and frees it.
  PRESInterParticipantWriter *me = allocateHalf<PRESInterParticipantWriter>(
      participant, writerGroupEA, property, worker, "writerGroupEA == (0)", "struct PRESInterParticipantWriter", METHOD);
  if (me == nullptr) return nullptr;
  PRESPsWriterGroupProperty groupProperty;
  PRESPsWriterGroupProperty_initialize(&groupProperty);
  me->group = createGroup(participant, *property, PRES_INTER_PARTICIPANT_WRITER_GROUP_KIND, &groupProperty,
                          writerGroupEA, METHOD, worker);
  bool ok = me->group != nullptr;
  if (ok) {
    // Built in a local first, because the builder reads its protocol settings from the channel's
    // writerProperty, the very field that is replaced right after.
    PRESPsWriterProperty w;
    buildWriterProperty(&w, *property);
    property->writerProperty = w;
    if (topic != nullptr) {
      me->_interParticipantWriter = createEndpoint(participant, me->group, topic, PRES_INTER_PARTICIPANT_WRITER_OID,
                                                   &property->writerProperty, nullptr, 0, PLAIN, METHOD, worker);
      ok = me->_interParticipantWriter != nullptr;
    }
    if (ok && secureTopic != nullptr) {
      // The attributes go into the shared property after the plain writer has been created from
      // it, so the secure writer alone gets them. With the two creations swapped, the plain writer
      // would be created as protected too.
      if (PRESParticipant_isLivelinessProtected(participant)) {
        property->writerProperty.endpointSecurityAttributes.endpointSecurityAttributes =
            LIVELINESS_PROTECTED_ATTRIBUTES;
      }
      me->_interParticipantSecureWriter =
          createEndpoint(participant, me->group, secureTopic, PRES_INTER_PARTICIPANT_SECURE_WRITER_OID,
                         &property->writerProperty, nullptr, 0, SECURE, METHOD, worker);
      ok = me->_interParticipantSecureWriter != nullptr;
    }
  }
  if (!ok) {
    // Undone as shutdown undoes it; what cannot be destroyed is logged there.
    PRESInterParticipantWriter_shutdown(me, worker);
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  return me;
}

int PRESInterParticipantWriter_enable(PRESInterParticipantWriter *me, PRESInterParticipantProperty * /*property*/,
                                      REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipantWriter_enable";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  return enableHalf(me->group, me->_interParticipantWriter, me->_interParticipantSecureWriter, METHOD, worker);
}

uint32_t PRESInterParticipantWriter_getBuiltinEndpointMask(const PRESInterParticipantWriter *me) {
  if (me == nullptr) return 0;
  // The mask tells which writers exist, not whether they are enabled. With both it is 0x400 |
  // 0x100000 = 0x100400, and after a complete shutdown it is 0.
  uint32_t mask = 0;
  if (me->_interParticipantWriter != nullptr) mask |= PRES_INTER_PARTICIPANT_WRITER_BUILTIN_ENDPOINT;
  if (me->_interParticipantSecureWriter != nullptr) mask |= PRES_INTER_PARTICIPANT_SECURE_WRITER_BUILTIN_ENDPOINT;
  return mask;
}

int PRESInterParticipantWriter_write(PRESInterParticipantWriter *me, int writePlain, int writeSecure,
                                     const PRESInterParticipantData *data, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipantWriter_write";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, data == nullptr, "data == (0)", return 0);
  // The nil handle: the instance follows from the sample's key.
  PRESTypePluginInstanceHandle nil{};
  PRESTypePluginInstanceHandle_setNil(&nil);
  auto writeOn = [&](PRESLocalEndpoint *endpoint, const char *which) {
    // Each write starts from its own value-initialized parameters, in which both sequence numbers
    // are then set explicitly. The nil handle is captured by reference and outlives both writes.
    PRESPsWriterWriteParams params{};
    params.handle = &nil;
    params.identity.sn = {-1, 0xFFFFFFFFu};
    params.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
    int32_t failReason = PRES_RETCODE_OK;
    if (PRESPsWriter_writeInternal(reinterpret_cast<PRESPsWriter *>(endpoint), &failReason, -1, nullptr, nullptr,
                                   data, &params, worker)) {
      return true;
    }
    PRES_logError(SUB, METHOD, &WRITE_FAILED_s, which);
    return false;
  };
  int result = 1;
  // A failed plain write turns the result to 0 but still lets the secure write go ahead. A missing
  // plain writer is treated differently: the call returns at once, before the secure write is
  // tried.
  if (writePlain) {
    PRES_precondition(SUB, METHOD, me->_interParticipantWriter == nullptr, "me->_interParticipantWriter == (0)",
                      return 0);
    if (!writeOn(me->_interParticipantWriter, PLAIN)) result = 0;
  }
  // With writePlain and writeSecure both 1 on a half that has no secure writer, one write is made
  // and the result is 1 if it succeeds.
  if (writeSecure && me->_interParticipantSecureWriter != nullptr &&
      !writeOn(me->_interParticipantSecureWriter, SECURE)) {
    result = 0;
  }
  return result;
}

int PRESInterParticipantWriter_shutdown(PRESInterParticipantWriter *me, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipantWriter_shutdown";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  // The false says that these endpoints are writers. They were created without a listener, so
  // there is none to detach.
  return shutdownHalf(me, &me->_interParticipantWriter, &me->_interParticipantSecureWriter, false, METHOD, worker);
}

void PRESInterParticipantWriter_delete(PRESInterParticipantWriter *me) {
  PRES_precondition(SUB, "PRESInterParticipantWriter_delete", me == nullptr, "me == (0)", return);
  // No endpoint or group is destroyed here, so a shutdown must have succeeded first; otherwise the
  // half would lose its pointers to objects that still exist in the service.
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  QEXOsapiHeap_freeStructure(me);
}

// ---------------------------------------------------------------------------------------------
// The reader half.
// ---------------------------------------------------------------------------------------------

PRESInterParticipantReader *PRESInterParticipantReader_new(PRESParticipant *participant,
                                                           REDAExclusiveArea *readerGroupEA, PRESTopic *topic,
                                                           PRESTopic *secureTopic,
                                                           PRESInterParticipantProperty *property,
                                                           REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipantReader_new";
  PRESInterParticipantReader *me = allocateHalf<PRESInterParticipantReader>(
      participant, readerGroupEA, property, worker, "readerGroupEA == (0)", "struct PRESInterParticipantReader", METHOD);
  if (me == nullptr) return nullptr;
  // Set before a reader exists, because the listener's address is handed over when one is created.
  // The address lies inside me, so the record must not move and has to outlive both readers.
  me->listener.onDataAvailable = PRESInterParticipantReaderListener_onDataAvailable;
  PRESPsReaderGroupProperty groupProperty;
  PRESPsReaderGroupProperty_initialize(&groupProperty);
  me->group = createGroup(participant, *property, PRES_INTER_PARTICIPANT_READER_GROUP_KIND, &groupProperty,
                          readerGroupEA, METHOD, worker);
  bool ok = me->group != nullptr;
  // The one property the readers carry, in two allocations of this call: the text (name, its
  // terminator and room for the decimal value) and the property record.
  const size_t nameLength = std::strlen(PRES_INTER_PARTICIPANT_DATA_MAX_LENGTH_PROPERTY);
  constexpr size_t VALUE_ROOM = 12;  // "-2147483648" and its terminator
  char *text = nullptr;
  PRESProperty *entry = nullptr;
  // The && skips this allocation when the group could not be made, and the next one when this one
  // fails. Both pointers start as null, so the release further down can test them whichever step
  // was reached.
  if (ok && QEXOsapiHeap_allocateString(&text, nameLength + 1 + VALUE_ROOM) == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_CREATE_FAILURE_s, "property string buffer");
    ok = false;
  }
  if (ok && QEXOsapiHeap_allocateStructure(&entry, "struct PRESProperty") == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_CREATE_FAILURE_s, "property buffer");
    ok = false;
  }
  if (ok) {
    std::memcpy(text, PRES_INTER_PARTICIPANT_DATA_MAX_LENGTH_PROPERTY, nameLength + 1);
    // One buffer holds two strings back to back: for a name of n characters, octets 0 to n are the
    // name with its terminator and the value starts at n + 1. A maximum length of 512 is stored as
    // the text "512".
    char *value = text + nameLength + 1;
    std::snprintf(value, VALUE_ROOM, "%d", static_cast<int>(property->maxInterParticipantDataLength));
    entry->name = text;
    entry->value = value;
    entry->propagate = 0;
    PRESPsReaderProperty r;
    buildReaderProperty(&r, *property);
    r.property = {};
    // The sequence is laid over the single entry by hand and only borrows it. Copying r into the
    // channel's property copies the pointer as well, which is why the stored sequence has to be
    // emptied before the entry is freed.
    r.property._maximum = 1;
    r.property._length = 1;
    r.property._buffer = entry;
    property->readerProperty = r;
    if (topic != nullptr) {
      me->_interParticipantReader =
          createEndpoint(participant, me->group, topic, PRES_INTER_PARTICIPANT_READER_OID, &property->readerProperty,
                         &me->listener, DATA_AVAILABLE_STATUS, PLAIN, METHOD, worker);
      ok = me->_interParticipantReader != nullptr;
    }
    if (ok && secureTopic != nullptr) {
      // Done after the plain reader's creation, which uses the same stored property and must not
      // see the protected attributes.
      if (PRESParticipant_isLivelinessProtected(participant)) {
        property->readerProperty.endpointSecurityAttributes.endpointSecurityAttributes =
            LIVELINESS_PROTECTED_ATTRIBUTES;
      }
      me->_interParticipantSecureReader =
          createEndpoint(participant, me->group, secureTopic, PRES_INTER_PARTICIPANT_SECURE_READER_OID,
                         &property->readerProperty, &me->listener, DATA_AVAILABLE_STATUS, SECURE, METHOD, worker);
      ok = me->_interParticipantSecureReader != nullptr;
    }
    // The service keeps its own copy: the stored property no longer points at the buffers.
    property->readerProperty.property = {};
  }
  // Reached on success and on failure alike. The two buffers serve the creation calls above and
  // are not used again after them.
  if (entry != nullptr) QEXOsapiHeap_freeStructure(entry);
  if (text != nullptr) QEXOsapiHeap_freeString(text);
  if (!ok) {
    PRESInterParticipantReader_shutdown(me, worker);
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  return me;
}

int PRESInterParticipantReader_enable(PRESInterParticipantReader *me, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipantReader_enable";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  return enableHalf(me->group, me->_interParticipantReader, me->_interParticipantSecureReader, METHOD, worker);
}

uint32_t PRESInterParticipantReader_getBuiltinEndpointMask(const PRESInterParticipantReader *me) {
  if (me == nullptr) return 0;
  // With both readers the mask is 0x800 | 0x200000 = 0x200800. Shutdown clears the fields one by
  // one, so a reader drops out of the mask as soon as it is destroyed.
  uint32_t mask = 0;
  if (me->_interParticipantReader != nullptr) mask |= PRES_INTER_PARTICIPANT_READER_BUILTIN_ENDPOINT;
  if (me->_interParticipantSecureReader != nullptr) mask |= PRES_INTER_PARTICIPANT_SECURE_READER_BUILTIN_ENDPOINT;
  return mask;
}

int PRESInterParticipantReader_shutdown(PRESInterParticipantReader *me, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipantReader_shutdown";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  // The true makes the shared code detach the listener from each reader before destroying it.
  return shutdownHalf(me, &me->_interParticipantReader, &me->_interParticipantSecureReader, true, METHOD, worker);
}

void PRESInterParticipantReader_delete(PRESInterParticipantReader *me) {
  PRES_precondition(SUB, "PRESInterParticipantReader_delete", me == nullptr, "me == (0)", return);
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  QEXOsapiHeap_freeStructure(me);
}

void PRESInterParticipantReaderListener_onDataAvailable(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                        REDAWorker *worker) {
  constexpr const char *METHOD = "PRESInterParticipantReaderListener_onDataAvailable";
  PRES_precondition(SUB, METHOD, listener == nullptr || reader == nullptr || worker == nullptr,
                    "listener == (0) || reader == (0) || worker == (0)", return);
  // The cast holds because listener is the first member of PRESInterParticipantReader, so both
  // share one address. A member placed before it would make me point to the wrong place.
  auto *me = reinterpret_cast<PRESInterParticipantReader *>(listener);
  // Both readers share this callback and one listener, so the reader's object id is what tells a
  // secure sample from a plain one.
  const int secure = reader->_parent.parent.guid.objectId == PRES_INTER_PARTICIPANT_SECURE_READER_OID ? 1 : 0;
  void **data = nullptr;
  PRESSampleInfo **info = nullptr;
  int32_t dataCount = 0, infoCount = 0;
  int failReason = PRES_RETCODE_OK;
  // After a failed take there is nothing to give back. After a successful one the finish at the
  // end must run, which is why the loop skips unwanted samples with continue and never returns
  // from inside.
  if (!PRESPsReader_take(reader, &failReason, &data, &dataCount, &info, &infoCount, -1, PRES_ANY_STATE_MASK,
                         PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, worker)) {
    PRES_logError(SUB, METHOD, &TAKE_FAILED);
    return;
  }
  // Both counts bound the loop because the two arrays are read with the same index.
  for (int32_t i = 0; i < infoCount && i < dataCount; ++i) {
    // Written data only: dispose and unregister notifications carry no liveliness.
    if (info[i] == nullptr || !info[i]->valid_data || data[i] == nullptr) continue;
    const PRESInterParticipantKey &key = static_cast<const PRESInterParticipantData *>(data[i])->key;
    // The participant-message topic can carry other kinds of message too. They say nothing about
    // liveliness, so they are passed over without a log entry.
    if (key.kind != PRES_INTER_PARTICIPANT_KIND_AUTOMATIC && key.kind != PRES_INTER_PARTICIPANT_KIND_MANUAL) continue;
    // Only a participant's own writer speaks for it: a sample naming another participant would
    // keep that one alive however long it has been gone.
    if (!writerBelongsToKey(*info[i], key)) {
      PRES_logWarning(SUB, METHOD, &FOREIGN_LIVELINESS_sxxx, METHOD, key.hostId, key.appId, key.instanceId);
      continue;
    }
    PRESRemoteParticipantKey prefix{};
    prefixOfKey(key, &prefix);
    int updateReason = PRES_RETCODE_OK;
    // A failed update is logged and the loop goes on, so one participant that cannot be updated
    // does not cost the others their refresh. A key of the manual kind passes 1 here and one of
    // the automatic kind 0.
    if (!PRESParticipant_updateRemoteParticipantLiveliness(me->participant, &updateReason, &prefix,
                                                           key.kind == PRES_INTER_PARTICIPANT_KIND_MANUAL ? 1 : 0,
                                                           secure, worker)) {
      PRES_logError(SUB, METHOD, &UPDATING_LIVELINESS_FAILED);
    }
  }
  // Gives the arrays back to the reader. It has to follow the last use of key, which is a
  // reference into the sample data and not a copy.
  PRESPsReader_finish(reader, data, dataCount, info, infoCount, 0, worker);
}
