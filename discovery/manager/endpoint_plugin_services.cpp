// The endpoint discovery plug-in services: what any endpoint plug-in learns of remote writers and
// readers becomes the presentation participant's remote endpoints, the manager's records of
// which plug-ins assert them, samples of the built-in publication and subscription readers, and
// entries of the plug-ins' cookies.
//
// Every table of the manager lives under its one table area, which the services hold (through the
// locked endpoint table) while they call the presentation participant and the built-in readers.
#include "discovery/manager/endpoint_plugin_services.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/inline_list.h"
#include "containers/ordered_data_type.h"
#include "discovery/disc_log.h"
#include "discovery/manager/plugin_cookies.h"
#include "discovery/manager/participant_plugin_services.h"
#include "discovery/manager/plugin_manager.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/log_rate.h"
#include "presentation/participant/dropped_input.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/reader/reader_remote_writer_queues.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/remote/remote_endpoint_assertion.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "protocol/facade.h"

namespace {

// Used both as the submodule argument of the log calls and as the bit that remoteStatusEnabled
// tests in the submodule mask.
constexpr uint32_t SUBMODULE = DISCLog_SUBMODULE_PLUGIN_MANAGER;

constexpr const char *WRITERS_TABLE = DISC_REMOTE_WRITER_TABLE_NAME;
constexpr const char *READERS_TABLE = DISC_REMOTE_READER_TABLE_NAME;
constexpr const char *PARTICIPANTS_TABLE = DISC_REMOTE_PARTICIPANT_TABLE_NAME;
constexpr const char *COOKIES_TABLE = DISC_COOKIE_TABLE_NAME;
constexpr const char *RECORDS_TEXT = "remote endpoints";

// The service's answer for an endpoint it does not know, which removal and unregistration accept.
constexpr int PRES_FAIL_REASON_UNKNOWN_ENDPOINT = 0x020D1008;

// Entity ids of the discovery writers: a secure built-in writer has 0xFF as its first octet and
// the built-in bit in its kind octet.
constexpr uint32_t ENTITY_KIND_BUILTIN_BIT = 0x80;

// Message templates of the services.
const QEXLogMessage LOG_REMOVING_BY_COOKIE_d = {0x020C1009, "plugin removing %d remote entities by cookie\n"};
const QEXLogMessage LOG_UNREGISTERING_BY_COOKIE_d = {0x020C100A,
                                                     "plugin unregistering %d remote entities by cookie\n"};
const QEXLogMessage LOG_COOKIE_ASSERT_FAILURE_s = {0x020C100D, "could not assert remote entity with cookie: %s\n"};
const QEXLogMessage LOG_COOKIE_UNREGISTER_FAILURE = {0x020C100E, "could not unregister remote entities with cookie\n"};
const QEXLogMessage LOG_COOKIE_REMOVE_FAILURE = {0x020C100F, "could not remove remote entities with cookie\n"};
const QEXLogMessage LOG_PARTICIPANT_NOT_ASSERTED_s = {
    0x020C1012, "remote participant of remote endpoint not previously asserted: %s\n"};
const QEXLogMessage LOG_NOT_ASSERTED_BY_PLUGIN_s = {0x020C1015,
                                                    "remote endpoint not previously asserted by plugin: %s\n"};
const QEXLogMessage LOG_NOT_KNOWN_BY_PLUGIN_s = {0x020C1016, "remote endpoint not known by plugin: %s\n"};
const QEXLogMessage LOG_OWN_ENTITY_s = {0x020C101B, "plugin asserting participant's own entity (ignored): %s\n"};
const QEXLogMessage LOG_REMOVED_FROM_DATABASE_s = {0x020C101C, "remote entity removed from database: %s\n"};
const QEXLogMessage LOG_ENTITY_UNREGISTERED_s = {0x020C101D, "remote entity unregistered: %s\n"};
const QEXLogMessage LOG_DISCOVERED_s = {0x020C1022, "plugin discovered/updated remote endpoint: %s\n"};
const QEXLogMessage LOG_DISPOSED_s = {0x020C1023, "plugin discovered disposed remote endpoint: %s\n"};
const QEXLogMessage LOG_PLUGIN_UNREGISTERED_s = {0x020C1024, "plugin unregistered remote endpoint: %s\n"};
const QEXLogMessage LOG_FULLY_UNREGISTERED_s = {0x020C1025, "fully unregistered remote endpoint: %s\n"};
// The arguments go in this order: three words of the local prefix, three of the remote prefix, the
// endpoint's object id, the topic. The call in passesProtectionCheck has to match it, and needs a
// non-null topic for the final %s.
const QEXLogMessage LOG_NON_SECURE_DISCOVERY_xxxxxxxs = {
    0x020C1026,
    "[Local Participant: %x %x %x] [Remote Participant: %x %x %x] unexpected non-secure discovery received for "
    "remote endpoint %x (topic: %s)\n"};
const QEXLogMessage LOG_ENTITY_IGNORED_s = {0x020C1039, "remote entity ignored by user: %s\n"};
const QEXLogMessage LOG_ASSERT_FAILURE_s = {0x020C1041, "!assert remote endpoint: %s\n"};
// The rate-limited emit is given the GUID text and the ceiling only and is left the last %s.
// Through EDS_logError the same two arguments would fall one short of the template.
const QEXLogMessage LOG_WRITER_TABLE_FULL_sds = {0x020C1046,
                                                 "remote writer %s dropped: remote endpoint maximum %d reached%s\n"};
const QEXLogMessage LOG_READER_TABLE_FULL_sds = {0x020C1047,
                                                 "remote reader %s dropped: remote endpoint maximum %d reached%s\n"};
const QEXLogMessage LOG_REMOVE_FAILURE_s = {0x020C1042, "!remove remote endpoint: %s\n"};
const QEXLogMessage LOG_UNREGISTER_FAILURE_s = {0x020C1043, "!unregister remote endpoint: %s\n"};
const QEXLogMessage LOG_FOREIGN_ANNOUNCER_sss = {
    0x020C1044, "remote endpoint announced by another participant's writer (dropped): %s, writer prefix %s%s\n"};

#define EDS_logError(METHOD, ...) QEXLog_emit(DISCLog_g_module, SUBMODULE, QEXLog_LEVEL_ERROR, (METHOD), __VA_ARGS__)
#define EDS_logWarning(METHOD, ...) \
  QEXLog_emit(DISCLog_g_module, SUBMODULE, QEXLog_LEVEL_WARNING, (METHOD), __VA_ARGS__)
#define EDS_logRemote(METHOD, ...) \
  QEXLog_emit(DISCLog_g_module, SUBMODULE, QEXLog_LEVEL_STATUS_REMOTE, (METHOD), __VA_ARGS__)

// The four words of a GUID (or any four words) as "%#X,%#X,%#X,%#X".
struct GuidText {
  // The longest text is four times 0xFFFFFFFF at 10 characters, three commas and the terminator:
  // 40 + 3 + 1 = 44, which fits in 48.
  char text[48];
  // Reads four 32-bit words from the pointer, which a MIGRtpsGuid supplies as its three prefix
  // words and the object id. The text starts empty so that c_str() is a proper string even if the
  // conversion writes nothing.
  explicit GuidText(const void *words) {
    text[0] = '\0';
    REDABuffer buffer = {static_cast<int32_t>(sizeof text), text};
    REDAOrderedDataType_toStringQuadUInt(words, &buffer);
  }
  // The pointer is into this object, so a GuidText must be a named local that outlives the log
  // call using it, as it is throughout this file.
  const char *c_str() const { return text; }
};

// True only when both the submodule's bit and the remote status bit are open. The masks are read
// anew on each call, so a change of log level takes effect at the next message.
bool remoteStatusEnabled() {
  uint32_t submoduleMask = 0;
  uint32_t instrumentationMask = 0;
  DISCLog_getBitmaps(&submoduleMask, &instrumentationMask);
  return (submoduleMask & SUBMODULE) != 0 && (instrumentationMask & QEXLog_LEVEL_STATUS_REMOTE) != 0;
}

// A progress line at remote status with its time stamp; built only when that level is open.
void logProgress(const char *method, const QEXLogMessage *message, const MIGRtpsGuid *guid,
                 const QEXNtpTime *stamp) {
  // Leaving here spares the GUID formatting in the usual case of a closed level; removals and
  // assertions pass through this function several times each.
  if (!remoteStatusEnabled()) {
    return;
  }
  GuidText text(guid);
  EDS_logRemote(method, message, text.c_str());
  // The time goes out as a second line of its own, in raw seconds and fraction, so a progress
  // message takes two log entries.
  EDS_logRemote(method, &QEX_LOG_AT_xX, static_cast<unsigned>(stamp->sec), static_cast<unsigned>(stamp->frac));
}

// The reception time stamp (the participant's time-stamp clock) and the current time (its internal
// clock; the same reading when both are one clock).
struct TimeStamps {
  // Both stay at zero when the manager offers no clock to read.
  QEXNtpTime reception{0, 0};
  QEXNtpTime now{0, 0};
};

// Fills both stamps from the best clocks at hand. The facade's external clock gives the reception
// time and its internal clock the current time; without a facade the participant's single clock
// serves for both. Each service reads the stamps once near its start, so the sample and the
// progress lines of one operation carry the same times.
void readTimeStamps(DISCPluginManager *manager, TimeStamps *stamps) {
  QEXClock *clock = nullptr;
  QEXClock *timestampClock = nullptr;
  if (manager->facade != nullptr) {
    clock = manager->facade->internalClock;
    timestampClock = manager->facade->externalClock;
  } else if (manager->_participant != nullptr) {
    clock = manager->_participant->clock;
    timestampClock = clock;
  }
  if (timestampClock != nullptr) {
    timestampClock->getTime(timestampClock, &stamps->reception);
  }
  // One clock is read only once, so both stamps are then exactly equal instead of a few ticks
  // apart. The same copy is taken when there is no internal clock. With an internal clock but no
  // external one, reception stays zero and only now is read.
  if (clock != nullptr && clock != timestampClock) {
    clock->getTime(clock, &stamps->now);
  } else {
    stamps->now = stamps->reception;
  }
}

// What a discovered-by record gives the built-in sample: its writer (all zero without one) and its
// source time when not zero.
struct Origin {
  MIGRtpsGuid writerGuid = GUID_UNKNOWN;
  QEXNtpTime sourceTime{0, 0};
  bool hasSourceTime = false;
};

Origin originOf(const DISCDiscoveredBy *discoveredBy) {
  Origin o;
  if (discoveredBy != nullptr) {
    o.writerGuid = discoveredBy->writerGuid;
    // A time of 0 seconds and 0 fraction means that no source time was given. Seconds 0 with
    // fraction 1 already counts as a time, because either part is enough.
    if (discoveredBy->sourceTimestamp.sec != 0 || discoveredBy->sourceTimestamp.frac != 0) {
      o.sourceTime = discoveredBy->sourceTimestamp;
      o.hasSourceTime = true;
    }
  }
  return o;
}

// The kind octet is the lowest byte of the object id. For example 0x000003C2 has 0xC2 & 0x80 =
// 0x80 and is built-in, while 0x00000102 has 0x02 & 0x80 = 0 and is a user endpoint.
bool isBuiltinEntity(uint32_t objectId) { return (objectId & ENTITY_KIND_BUILTIN_BIT) != 0; }

// Whatever is not a publication is taken for a subscription, with no error for other kinds.
// endpointCursorHolder decides by the same test, and the two have to stay alike or messages would
// name the wrong table.
const char *tableNameOf(int32_t entityKind) {
  return entityKind == DISC_BUILTIN_TOPIC_KIND_PUBLICATION ? WRITERS_TABLE : READERS_TABLE;
}

// The cursors one operation started, finished on every way out, the last started first.
class CursorStack {
 public:
  CursorStack() = default;
  // A copy would hold the same cursors and finish them a second time in its destructor.
  CursorStack(const CursorStack &) = delete;
  CursorStack &operator=(const CursorStack &) = delete;
  ~CursorStack() {
    while (count_ > 0) {
      REDACursor_finish(cursors_[--count_]);
    }
  }
  // The worker's cursor of the holder, started and (when lock) locked; null after the message.
  REDACursor *start(REDACursorPerWorker *holder, const char *tableName, bool lock, const char *method,
                    REDAWorker *worker) {
    // The result must be checked by the caller. A cursor that did not start is not put on the
    // stack, so the destructor finishes just those that did.
    REDACursor *c = DISCPluginManager_startCursor(holder, tableName, lock ? 1 : 0, method, worker);
    if (c != nullptr) {
      cursors_[count_++] = c;
    }
    return c;
  }

 private:
  // Room for two cursors per operation. start() adds without comparing count_ to the array size,
  // so an operation that needs a third has to enlarge this array first. The operations here each
  // put one cursor on their own stack.
  REDACursor *cursors_[2] = {nullptr, nullptr};
  int count_ = 0;
};

REDACursorPerWorker *endpointCursorHolder(DISCPluginManager *manager, int32_t entityKind) {
  return entityKind == DISC_BUILTIN_TOPIC_KIND_PUBLICATION ? manager->remoteWriterCursorPerWorker
                                                           : manager->remoteReaderCursorPerWorker;
}

// Gives a record's cookie entry back: unlinked from its cookie's list while it is still linked,
// returned to the manager's pool, the record's pointer cleared.
void releaseCookieEntry(DISCPluginManager *manager, DISCCookieAssertedEntity **slot) {
  // Takes the address of the record's slot so that it can clear it. An empty slot is accepted and
  // does nothing, which lets callers release slots of plug-ins that never listed the endpoint.
  DISCCookieAssertedEntity *entry = *slot;
  if (entry == nullptr) {
    return;
  }
  *slot = nullptr;
  // The unlinking has to come before the return to the pool. Otherwise the cookie's list would
  // still reach a buffer that the pool may hand out again for another entry.
  if (entry->node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(entry->node.inlineList, &entry->node);
  }
  REDAFastBufferPool_returnBuffer(manager->_cookieAssertedEntitiesPool, entry);
}

void releaseAllCookieEntries(DISCPluginManager *manager, DISCRemoteEndpointRW *rw) {
  // The loop variable is a reference to the slot, not a copy of the pointer, so each slot in the
  // record is really set to null. The array is indexed by plug-in, which makes this cover the
  // entries of all plug-ins and not just the caller's.
  for (DISCCookieAssertedEntity *&slot : rw->_edpAssertedEntity) {
    releaseCookieEntry(manager, &slot);
  }
}

// The built-in reader's sample of a remote endpoint, when a reader is registered for the kind and
// enabled and the endpoint is not a built-in one. A failure is logged and the operation goes on.
void addBuiltinSample(DISCPluginManager *manager, int32_t entityKind, const void *data, const MIGRtpsGuid *guid,
                      const Origin &origin, int32_t sampleKind, const TimeStamps &stamps, const char *method,
                      REDAWorker *worker) {
  // The kind is used directly as an index into builtinTopics, so it must already have been checked
  // against _DISC_BUILTIN_TOPIC_KIND, as the public functions do.
  PRESPsReader *reader = manager->builtinTopics[entityKind].reader;
  if (reader == nullptr || isBuiltinEntity(guid->objectId) ||
      reader->_parent.parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
    return;
  }
  // The instance key is the endpoint's GUID as 16 bytes in network order, the same on hosts of
  // either byte order. Object id 0x00000102 thus ends the hash as 00 00 01 02. Data, dispose and
  // unregister samples of one endpoint get the same key and so meet in the same instance.
  MIGRtpsKeyHash keyHash{};
  MIGRtpsGuid networkGuid;
  MIGRtpsGuid_toNetworkOrder(&networkGuid, guid);
  // Guards the memcpy below: the GUID must fill the key hash exactly, with no bytes left unset and
  // none written past the end.
  static_assert(sizeof networkGuid == MIG_RTPS_KEY_HASH_MAX_LENGTH);
  memcpy(keyHash.value, &networkGuid, sizeof networkGuid);
  keyHash.length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  // The reader's store calls the registered transform with the reader's endpoint data.
  if (!PRESPsReader_addSample(reader, data != nullptr ? manager->builtinTopics[entityKind].transformFnc : nullptr,
                              data, &origin.writerGuid,
                              &keyHash, origin.hasSourceTime ? &origin.sourceTime : nullptr, sampleKind,
                              &stamps.reception, &stamps.now, worker)) {
    // There is no result for the caller to test. A sample that could not be stored does not keep
    // the service and the manager's tables from being updated.
    EDS_logError(method, &QEX_LOG_ADD_FAILURE_s, "sample");
  }
}

// The remote writer's session count: its locator filters (1 without any) and its topic-query
// sessions, held within the 32-bit range.
int32_t writerSessionCount(const PRESPsPublicationParameter &p) {
  // Counted in 64 bits so that the sum cannot overflow before it is limited. No filters and depth
  // 0 give 1; 3 filters and depth 2 give 5; no filter and depth 2147483647 give 2147483648, which
  // is returned as 2147483647.
  int64_t count = p.locatorFilterQosProperty._seq_length == 0 ? 1 : p.locatorFilterQosProperty._seq_length;
  // A depth of zero or below adds nothing, so a negative value from a remote writer cannot lower
  // the count under the sessions its filters need.
  if (p.topicQueryPublicationProperty.sessionDepth > 0) {
    count += p.topicQueryPublicationProperty.sessionDepth;
  }
  return count > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(count);
}

// The protection check of received discovery: 1 when the assertion may go on; 0 when it was
// refused (logged), which the caller reports as a success that asserted nothing.
int passesProtectionCheck(DISCEndpointDiscoveryPlugin *me, int32_t entityKind, const void *endpointData,
                          const MIGRtpsGuid *guid, const DISCDiscoveredBy *discoveredBy, const char *method,
                          REDAWorker *worker) {
  DISCPluginManager *manager = me->_parent.manager;
  // Without the requirement every announcement passes, and neither the topic nor the security
  // attributes are looked at.
  if (!manager->receivedDiscoveryProtectionRequired) {
    return 1;
  }
  if (discoveredBy != nullptr) {
    const uint32_t writerId = discoveredBy->writerGuid.objectId;
    // Both parts are needed: 0xFF0003C2 has 0xFF on top and the 0x80 bit in 0xC2, so it passes at
    // once, whereas 0x000003C2 fails the first test and goes on to the attribute check. An
    // assertion without a discovered-by record has no writer to vouch for it and goes on too.
    if ((writerId >> 24) == 0xFFu && isBuiltinEntity(writerId)) {
      return 1;  // from a secure built-in writer
    }
  }
  // The topic name is needed to look up the endpoint's security attributes. Data without a
  // parameter leaves it null, and the lookup is then made with a null name.
  const char *topicName = nullptr;
  if (entityKind == DISC_BUILTIN_TOPIC_KIND_PUBLICATION) {
    const auto *p = static_cast<const DISCBuiltinTopicPublicationData *>(endpointData)->parameter;
    topicName = p != nullptr ? p->topic : nullptr;
  } else if (entityKind == DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION) {
    const auto *p = static_cast<const DISCBuiltinTopicSubscriptionData *>(endpointData)->parameter;
    topicName = p != nullptr ? p->topic : nullptr;
  } else {
    // The participant kind ends here, since it has no topic. It is refused and not let through,
    // like a failed attribute lookup below: what cannot be checked is not asserted.
    EDS_logError(method, &QEX_LOG_ANY_FAILURE_s, "unexpected entity kind");
    return 0;
  }
  uint32_t mask = 0;
  if (!PRESParticipant_getEndpointSecAttributes(manager->_participant, &mask, guid, topicName, worker)) {
    EDS_logError(method, &QEX_LOG_GET_FAILURE_s, "endpoint security attributes");
    return 0;
  }
  // Bit 0x2 of the attributes is what turns the announcement away: a mask of 0x6 is refused, a
  // mask of 0x5 passes. At this point the announcement is already known not to come from a secure
  // built-in writer.
  if ((mask & 0x2u) != 0) {
    MIGRtpsGuid local = GUID_UNKNOWN;
    PRESParticipant_getGuid(manager->_participant, &local);
    EDS_logWarning(method, &LOG_NON_SECURE_DISCOVERY_xxxxxxxs, local.prefix.hostId, local.prefix.appId,
                   local.prefix.instanceId, guid->prefix.hostId, guid->prefix.appId, guid->prefix.instanceId,
                   guid->objectId, topicName != nullptr ? topicName : "");
    return 0;
  }
  return 1;
}

// The two assertions offered to plug-ins: kind, table, data and property differ.
int assertOnTable(DISCEndpointDiscoveryPlugin *me, int *failReason, int32_t entityKind, const void *endpointData,
                  const MIGRtpsGuid *guid, const void *property, const DISCDiscoveredBy *discoveredBy,
                  const DISCCookieHandle *cookieHandle, const char *method, REDAWorker *worker) {
  // A cookie belongs to the plug-in that made it. The entry would be stored in this plug-in's slot
  // of the record, so a handle from another plug-in is turned away before any table is locked.
  if (cookieHandle != nullptr && cookieHandle->_plugin != &me->_parent) {
    EDS_logError(method, &DISCLog_BAD_PARAMETER_s, "cookieHandle->_plugin");
    return 0;
  }
  DISCPluginManager *manager = me->_parent.manager;
  CursorStack cursors;
  // The endpoint table is locked here, before the cookie table is reached through
  // DISCPluginManager_addToCookie. byCookieOnTable and walkCookie take the two in the same order,
  // and a new path should keep to it.
  REDACursor *cursor =
      cursors.start(endpointCursorHolder(manager, entityKind), tableNameOf(entityKind), true, method, worker);
  if (cursor == nullptr) {
    return 0;
  }
  // Stands in when the caller wants no reason, because the reason is needed below to tell a full
  // table from other failures.
  int ownReason = 0;
  int *reason = failReason != nullptr ? failReason : &ownReason;
  const int ok = DISCEndpointDiscoveryPlugin_assertRemoteEndpoint(me, reason, entityKind, cursor, endpointData,
                                                                  property, discoveredBy, cookieHandle, worker);
  // A refusal at the table's ceiling has logged itself, rate-limited.
  if (!ok && *reason != DISC_FAIL_REASON_TABLE_FULL) {
    // The guid argument serves this message alone; the assertion itself takes the GUID from
    // endpointData.
    GuidText text(guid);
    EDS_logError(method, &LOG_ASSERT_FAILURE_s, text.c_str());
  }
  return ok;
}

// The argument check the one-endpoint removals and unregistrations share.
bool endpointArgumentsBad(DISCEndpointDiscoveryPlugin *me, int *failReason, const MIGRtpsGuid *guid, REDAWorker *worker,
                          const char *method) {
  // The reason is set to 1 before anything can fail, so an early return never leaves the caller's
  // old value in place. It is not reset on success, so it means something only when the service
  // returned 0.
  if (failReason != nullptr) {
    *failReason = 1;
  }
  DISC_precondition(SUBMODULE, method, me == nullptr || guid == nullptr || worker == nullptr,
                    "me == NULL || guid == NULL || worker == NULL", return true);
  return false;
}

int removeOnTable(DISCEndpointDiscoveryPlugin *me, int *failReason, int32_t entityKind, const MIGRtpsGuid *guid,
                  const DISCDiscoveredBy *discoveredBy, const char *method, REDAWorker *worker) {
  if (endpointArgumentsBad(me, failReason, guid, worker, method)) {
    return 0;
  }
  CursorStack cursors;
  REDACursor *cursor = cursors.start(endpointCursorHolder(me->_parent.manager, entityKind), tableNameOf(entityKind), true,
                                     method, worker);
  if (cursor == nullptr) {
    return 0;
  }
  // An endpoint without a record counts as already removed and answers 1, so a repeated disposal
  // is no error. The not-found message shows at remote status only.
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, guid)) {
    if (remoteStatusEnabled()) {
      GuidText text(guid);
      EDS_logRemote(method, &LOG_NOT_ASSERTED_BY_PLUGIN_s, text.c_str());
    }
    return 1;
  }
  // Relies on the cursor standing on the endpoint's record after the lookup above, since the
  // removal deletes the record under the cursor and does not search for it again.
  if (!DISCEndpointDiscoveryPlugin_removeRemoteEndpoint(me, failReason, entityKind, guid, cursor, discoveredBy,
                                                        worker)) {
    GuidText text(guid);
    EDS_logError(method, &LOG_REMOVE_FAILURE_s, text.c_str());
    return 0;
  }
  return 1;
}

int unregisterOnTable(DISCEndpointDiscoveryPlugin *me, int *failReason, int32_t entityKind, const MIGRtpsGuid *guid,
                      const DISCDiscoveredBy *discoveredBy, const char *method, REDAWorker *worker) {
  if (endpointArgumentsBad(me, failReason, guid, worker, method)) {
    return 0;
  }
  const char *tableName = tableNameOf(entityKind);
  CursorStack cursors;
  REDACursor *cursor = cursors.start(endpointCursorHolder(me->_parent.manager, entityKind), tableName, true, method, worker);
  if (cursor == nullptr) {
    return 0;
  }
  // As with removal, an endpoint the manager has no record of is a success. This differs from a
  // record that exists but was asserted by other plug-ins, which the call below answers with a
  // warning.
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, guid)) {
    if (remoteStatusEnabled()) {
      GuidText text(guid);
      EDS_logRemote(method, &LOG_NOT_KNOWN_BY_PLUGIN_s, text.c_str());
    }
    return 1;
  }
  // The writable area is opened here, and not in the callee as for a removal, because the
  // unregistration takes the area as an argument and changes its asserter counts directly.
  auto *rw = static_cast<DISCRemoteEndpointRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    EDS_logError(method, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, tableName);
    return 0;
  }
  if (!DISCEndpointDiscoveryPlugin_unregisterRemoteEndpoint(me, failReason, nullptr, entityKind, guid, cursor, rw,
                                                            discoveredBy, worker)) {
    GuidText text(guid);
    EDS_logError(method, &LOG_UNREGISTER_FAILURE_s, text.c_str());
    return 0;
  }
  return 1;
}

int byCookieOnTable(DISCEndpointDiscoveryPlugin *me, int *failReason, int32_t entityKind,
                    const DISCCookieHandle *cookieHandle, const DISCDiscoveredBy *discoveredBy, bool removal,
                    const char *method, REDAWorker *worker) {
  if (failReason != nullptr) {
    *failReason = 1;
  }
  DISC_precondition(SUBMODULE, method, me == nullptr || cookieHandle == nullptr || worker == nullptr,
                    "me == NULL || cookieHandle == NULL || worker == NULL", return 0);
  // The same owner check as for assertions: the walk clears the slot of this plug-in in each
  // record, which would be the wrong slot for another plug-in's cookie.
  if (cookieHandle->_plugin != &me->_parent) {
    EDS_logError(method, &DISCLog_BAD_PARAMETER_s, "cookieHandle->_plugin");
    return 0;
  }
  CursorStack cursors;
  REDACursor *cursor = cursors.start(endpointCursorHolder(me->_parent.manager, entityKind), tableNameOf(entityKind), true,
                                     method, worker);
  if (cursor == nullptr) {
    return 0;
  }
  // Both calls get the locked endpoint cursor, and the cookie cursor is then started inside
  // walkCookie on top of it.
  const int ok = removal ? DISCEndpointDiscoveryPlugin_removeRemoteEndpointsByCookie(
                               me, failReason, entityKind, cursor, cookieHandle, discoveredBy, worker)
                         : DISCEndpointDiscoveryPlugin_unregisterRemoteEndpointsByCookie(
                               me, failReason, entityKind, cursor, cookieHandle, discoveredBy, worker);
  if (!ok) {
    EDS_logError(method, removal ? &LOG_COOKIE_REMOVE_FAILURE : &LOG_COOKIE_UNREGISTER_FAILURE);
  }
  return ok;
}

// The walk of the cookie's list of the kind, removing or withdrawing each listed endpoint.
int walkCookie(DISCEndpointDiscoveryPlugin *me, int *failReason, int32_t entityKind, REDACursor *remoteEndpointCursor,
               const DISCCookieHandle *cookieHandle, const DISCDiscoveredBy *discoveredBy, bool removal,
               const char *method, REDAWorker *worker) {
  // Removal and withdrawal share this walk and differ only in the call made for each endpoint. The
  // endpoint cursor comes from the caller already locked and is moved from record to record; the
  // cookie's record stays under its own cursor for the whole walk. The first failure ends the walk
  // with 0, and endpoints handled before it stay removed or withdrawn.
  DISCPluginManager *manager = me->_parent.manager;
  const char *tableName = tableNameOf(entityKind);
  TimeStamps stamps;
  readTimeStamps(manager, &stamps);
  CursorStack cursors;
  REDACursor *cookieCursor = cursors.start(manager->cookieCursorPerWorker[1], COOKIES_TABLE, true, method,
                                           worker);
  if (cookieCursor == nullptr) {
    return 0;
  }
  // The handle holds a weak reference, so a cookie removed in the meantime is noticed here. That
  // is a failure, unlike a cookie that exists but lists nothing, which answers 1 below.
  if (!REDACursor_gotoWeakReference(cookieCursor, nullptr, &cookieHandle->cookieWR)) {
    EDS_logError(method, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s, COOKIES_TABLE);
    return 0;
  }
  auto *cookie = static_cast<DISCCookieRW *>(REDACursor_modifyReadWriteArea(cookieCursor, nullptr));
  if (cookie == nullptr) {
    EDS_logError(method, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, COOKIES_TABLE);
    return 0;
  }
  // Each cookie keeps a separate list for each entity kind, so clearing the readers of a cookie
  // leaves its writers listed.
  REDAInlineList *list = &cookie->entityList[entityKind];
  if (list->_size == 0) {
    return 1;
  }
  if (remoteStatusEnabled()) {
    EDS_logRemote(method, removal ? &LOG_REMOVING_BY_COOKIE_d : &LOG_UNREGISTERING_BY_COOKIE_d,
                  static_cast<int>(list->_size));
    EDS_logRemote(method, &QEX_LOG_AT_xX, static_cast<unsigned>(stamps.reception.sec),
                  static_cast<unsigned>(stamps.reception.frac));
  }
  const int index = me->_parent.index;
  REDAInlineListNode *node = REDAInlineList_getFirst(list);
  while (node != nullptr) {
    // Read before the node is unlinked and its buffer returned to the pool at the end of the pass;
    // afterwards node->next could no longer be used.
    REDAInlineListNode *next = node->next;
    // The cast from node to entry holds only while node is the first member of
    // DISCCookieAssertedEntity.
    auto *entry = reinterpret_cast<DISCCookieAssertedEntity *>(node);
    // A weak reference that no longer resolves means the endpoint's record has gone by another
    // way. There is nothing left to remove then, and the entry is simply unlinked and returned
    // below.
    if (REDACursor_gotoWeakReference(remoteEndpointCursor, nullptr, &entry->remoteEntityWR)) {
      auto *rw = static_cast<DISCRemoteEndpointRW *>(REDACursor_modifyReadWriteArea(remoteEndpointCursor, nullptr));
      if (rw == nullptr) {
        EDS_logError(method, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, RECORDS_TEXT);
        return 0;
      }
      // The walk gives this entry back itself below.
      if (rw->_edpAssertedEntity[index] == entry) {
        // Without this, the removal or unregistration called below would find the entry in the
        // record and return it to the pool, and the walk would then return the same buffer a
        // second time.
        rw->_edpAssertedEntity[index] = nullptr;
      }
      const auto *key = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(remoteEndpointCursor));
      if (key == nullptr) {
        REDACursor_finishReadWriteArea(remoteEndpointCursor);
        EDS_logError(method, &QEX_LOG_GET_FAILURE_s, tableName);
        return 0;
      }
      // Copied because the calls below can delete the record that key points into, while the GUID
      // is still needed for them and for the failure message.
      const MIGRtpsGuid guid = *key;
      int ok;
      if (removal) {
        // The removal opens the writable area itself, so this one is finished first. The
        // unregistration in the other branch works on the rw opened here, and there the area is
        // finished only after the call.
        REDACursor_finishReadWriteArea(remoteEndpointCursor);
        ok = DISCEndpointDiscoveryPlugin_removeRemoteEndpoint(me, failReason, entityKind, &guid,
                                                              remoteEndpointCursor, discoveredBy, worker);
      } else {
        int fullyUnregistered = 0;
        ok = DISCEndpointDiscoveryPlugin_unregisterRemoteEndpoint(me, failReason, &fullyUnregistered, entityKind,
                                                                  &guid, remoteEndpointCursor, rw, discoveredBy,
                                                                  worker);
        REDACursor_finishReadWriteArea(remoteEndpointCursor);
      }
      if (!ok) {
        GuidText text(&guid);
        EDS_logError(method, removal ? &LOG_REMOVE_FAILURE_s : &LOG_UNREGISTER_FAILURE_s, text.c_str());
        return 0;
      }
    }
    // Reached for endpoints that were handled and for stale references alike, so a completed walk
    // leaves the cookie's list of this kind empty.
    REDAInlineList_removeNodeEA(list, node);
    REDAFastBufferPool_returnBuffer(manager->_cookieAssertedEntitiesPool, entry);
    node = next;
  }
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Asserting

int DISCEndpointDiscoveryPlugin_assertRemoteReader(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                   const DISCBuiltinTopicSubscriptionData *subscriptionData,
                                                   const DISCDiscoveredBy *discoveredBy,
                                                   const DISCCookieHandle *cookieHandle, REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_assertRemoteReader";
  if (failReason != nullptr) {
    *failReason = 1;
  }
  DISC_precondition(SUBMODULE, METHOD, me == nullptr || subscriptionData == nullptr || worker == nullptr,
                    "me == NULL || subscriptionData == NULL || worker == NULL", return 0);
  // The property starts zeroed, so subscription data without a parameter is still asserted, with
  // an all-zero parameter, and is not refused.
  PRESPsRemoteReaderProperty property;
  memset(&property, 0, sizeof property);
  if (subscriptionData->parameter != nullptr) {
    property.parameter = *subscriptionData->parameter;
  }
  return assertOnTable(me, failReason, DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION, subscriptionData,
                       &subscriptionData->guid, &property, discoveredBy, cookieHandle, METHOD, worker);
}

int DISCEndpointDiscoveryPlugin_assertRemoteWriter(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                   const DISCBuiltinTopicPublicationData *publicationData,
                                                   const DISCDiscoveredBy *discoveredBy,
                                                   const DISCCookieHandle *cookieHandle, REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_assertRemoteWriter";
  if (failReason != nullptr) {
    *failReason = 1;
  }
  DISC_precondition(SUBMODULE, METHOD, me == nullptr || publicationData == nullptr || worker == nullptr,
                    "me == NULL || publicationData == NULL || worker == NULL", return 0);
  PRESPsRemoteWriterProperty property;
  memset(&property, 0, sizeof property);
  if (publicationData->parameter != nullptr) {
    property.parameter = *publicationData->parameter;
    property.sessionCount = writerSessionCount(property.parameter);
  } else {
    // One session is the least a writer has, the same value writerSessionCount gives for no
    // filters and no topic queries. Leaving it out would keep the 0 from the memset.
    property.sessionCount = 1;
  }
  property.sessionSns = nullptr;
  return assertOnTable(me, failReason, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, publicationData,
                       &publicationData->guid, &property, discoveredBy, cookieHandle, METHOD, worker);
}

int DISCEndpointDiscoveryPlugin_assertRemoteEndpoint(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                     int32_t entityKind, REDACursor *remoteEndpointCursor,
                                                     const void *endpointData, const void *endpointProperty,
                                                     const DISCDiscoveredBy *discoveredBy,
                                                     const DISCCookieHandle *cookieHandle, REDAWorker *worker) {
  // The work goes from checks to effects. First come the tests that drop or refuse an announcement
  // while nothing has heard of it; then the built-in reader gets its sample, the service is told,
  // the manager's record is made, and last the cookie entry. Dropped announcements return 1, so a
  // plug-in does not take them for errors. The endpoint cursor must arrive started and locked, and
  // is left on the endpoint's record on success.
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_assertRemoteEndpoint";
  if (failReason != nullptr) {
    *failReason = 1;
  }
  DISC_precondition(SUBMODULE, METHOD,
                    me == nullptr || endpointData == nullptr || endpointProperty == nullptr ||
                        entityKind >= _DISC_BUILTIN_TOPIC_KIND || entityKind < 0 || worker == nullptr,
                    "me == NULL || endpointData == NULL || endpointProperty == NULL || entityKind >= "
                    "_DISC_BUILTIN_TOPIC_KIND || worker == NULL",
                    return 0);
  DISCPluginManager *manager = me->_parent.manager;
  // The two data records begin alike: the participant's GUID, then the endpoint's.
  static_assert(offsetof(DISCBuiltinTopicPublicationData, participantGuid) ==
                offsetof(DISCBuiltinTopicSubscriptionData, participantGuid));
  // Together with the assertion above this is what allows the cast below: data of either kind is
  // read as publication data, but only for these two GUIDs. Other members must not be read through
  // common.
  static_assert(offsetof(DISCBuiltinTopicPublicationData, guid) == offsetof(DISCBuiltinTopicSubscriptionData, guid));
  const auto *common = static_cast<const DISCBuiltinTopicPublicationData *>(endpointData);
  const MIGRtpsGuid participantGuid = common->participantGuid;
  const MIGRtpsGuid guid = common->guid;

  TimeStamps stamps;
  readTimeStamps(manager, &stamps);

  // The local participant's own endpoints must not become remote ones. Unlike the other drops this
  // returns 0, with a reason of its own by which the caller can tell it from a real failure.
  if (MIGRtpsGuidPrefix_equals(participantGuid.prefix, manager->property.participantGuidPrefix)) {
    GuidText text(&guid);
    EDS_logWarning(METHOD, &LOG_OWN_ENTITY_s, text.c_str());
    if (failReason != nullptr) {
      *failReason = DISC_FAIL_REASON_OWN_PARTICIPANT;
    }
    return 0;
  }
  const Origin origin = originOf(discoveredBy);
  // A participant announces only its own endpoints: one whose prefix is not that of the writer
  // that announced it is dropped before anything hears of it.
  if (discoveredBy != nullptr && !MIGRtpsGuidPrefix_equals(guid.prefix, discoveredBy->writerGuid.prefix)) {
    // Returns 1 although nothing was asserted. The check needs a discovered-by record; an
    // assertion made without one is not compared with any writer.
    GuidText text(&guid);
    GuidText writer(&discoveredBy->writerGuid);
    DISC_logDroppedInput(manager->_participant, &stamps.reception, SUBMODULE, QEXLog_LEVEL_WARNING, METHOD,
                         &LOG_FOREIGN_ANNOUNCER_sss, text.c_str(), writer.c_str());
    return 1;
  }

  {
    // The property is fetched only to learn whether the service knows the participant; its
    // contents are not used. An endpoint whose participant is unknown is dropped with 1 and no
    // record, so it has to be announced again after the participant has been asserted.
    PRESRemoteParticipantProperty participantProperty;
    PRESRemoteParticipantProperty_initialize(&participantProperty);
    if (!PRESParticipant_getRemoteParticipantProperty(manager->_participant, &participantProperty,
                                                      &participantGuid.prefix, worker)) {
      if (remoteStatusEnabled()) {
        GuidText text(&participantGuid);
        EDS_logRemote(METHOD, &LOG_PARTICIPANT_NOT_ASSERTED_s, text.c_str());
      }
      return 1;
    }
  }

  // A refusal has already been logged by the check, as a warning or an error, and nothing has been
  // stored yet that would need undoing.
  if (!passesProtectionCheck(me, entityKind, endpointData, &guid, discoveredBy, METHOD, worker)) {
    return 1;
  }

  // An endpoint the manager did not know until now is taken back from the service when its
  // record or its cookie entry cannot be made: nothing would ever remove it otherwise.
  const bool knownBefore = REDACursor_gotoKeyEqual(remoteEndpointCursor, nullptr, &guid) != 0;
  // A new endpoint takes a record only while the table is below its ceiling, so that a peer
  // announcing ever new endpoints cannot grow it without bound: one line, then a count at most
  // every 10 s. It is refused before anything hears of it, and taken when it is announced again
  // once there is room.
  const int32_t ceiling = entityKind == DISC_BUILTIN_TOPIC_KIND_PUBLICATION
                              ? manager->property.remoteWriterAllocation.maximal
                              : manager->property.remoteReaderAllocation.maximal;
  // An endpoint that already has a record skips the test, so its changes are still accepted at a
  // full table. With a ceiling of 100 and 100 records, an update of one of them goes on while a
  // new endpoint is refused.
  if (!knownBefore && !DISCPluginManager_tableHasRoom(ceiling, remoteEndpointCursor)) {
    GuidText text(&guid);
    const QEXLogMessage *full =
        entityKind == DISC_BUILTIN_TOPIC_KIND_PUBLICATION ? &LOG_WRITER_TABLE_FULL_sds : &LOG_READER_TABLE_FULL_sds;
    // The rate is looked up by message, and writers and readers have different messages, so a
    // flood of one kind does not silence the first line about the other.
    QEXLog_emitRateLimited(PRESParticipant_getDroppedInputRate(manager->_participant, full), &stamps.reception,
                           DISCLog_g_module, SUBMODULE, QEXLog_LEVEL_ERROR, METHOD, full, text.c_str(), ceiling);
    PRESParticipant_armDroppedInputFlush(manager->_participant);
    // This reason also tells assertOnTable not to add its own error line, which would go out for
    // each refusal and defeat the rate limit.
    if (failReason != nullptr) *failReason = DISC_FAIL_REASON_TABLE_FULL;
    return 0;
  }
  // Undoes the assertion of a new endpoint: the record if it was made, then the built-in sample,
  // then the service's endpoint. An endpoint known before is left alone, since earlier assertions
  // still stand behind it and a failed update must not take it from them. recordMade tells whether
  // the cursor stands on a record that this call created.
  auto withdrawNewEndpoint = [&](bool recordMade) {
    if (knownBefore) return;
    if (recordMade) {
      REDACursor_finishReadWriteArea(remoteEndpointCursor);
      if (!REDACursor_removeRecord(remoteEndpointCursor, nullptr, nullptr)) {
        EDS_logError(METHOD, &REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s, RECORDS_TEXT);
      }
    }
    // The data sample has already gone to the built-in reader, so a dispose for the same key
    // follows it. Otherwise the reader would go on showing an endpoint that was never kept.
    addBuiltinSample(manager, entityKind, nullptr, &guid, origin, PRES_PS_READER_SAMPLE_KIND_DISPOSE, stamps, METHOD,
                     worker);
    int reason = 0;
    // The service not knowing the endpoint is as good as having removed it. Its reason goes into a
    // local variable, so the caller still sees the reason of the failure that led here.
    if (!PRESParticipant_removeRemoteEndpoint(manager->_participant, &reason, me->serviceId, &guid, worker) &&
        reason != PRES_FAIL_REASON_UNKNOWN_ENDPOINT) {
      GuidText text(&guid);
      EDS_logError(METHOD, &LOG_REMOVE_FAILURE_s, text.c_str());
    }
  };

  // The sample is stored before the service is asked, so it exists even when the service then
  // answers that the endpoint is ignored.
  addBuiltinSample(manager, entityKind, endpointData, &guid, origin, PRES_PS_READER_SAMPLE_KIND_DATA, stamps, METHOD,
                   worker);
  logProgress(METHOD, &LOG_DISCOVERED_s, &guid, &stamps.reception);

  int presFailReason = 0;
  if (!PRESParticipant_assertRemoteEndpoint(manager->_participant, &presFailReason, me->serviceId, &guid,
                                            endpointProperty, worker)) {
    GuidText text(&guid);
    // An endpoint the user ignores is a success without a record. As the manager then holds
    // nothing for its GUID, DISCDetectorPurge_note will mark the instance of the sample stored
    // above for purging.
    if (presFailReason == PRES_RETCODE_IGNORED) {
      EDS_logRemote(METHOD, &LOG_ENTITY_IGNORED_s, text.c_str());
      return 1;
    }
    EDS_logError(METHOD, &LOG_ASSERT_FAILURE_s, text.c_str());
    return 0;
  }

  DISCRemoteEndpointRO ro;
  memset(&ro, 0, sizeof ro);
  ro.serviceId = me->serviceId;
  REDAWeakReference_setInvalid(&ro.reference);
  REDAWeakReference recordWR;
  int alreadyExists = 0;
  // Finds the record or makes it, and alreadyExists tells which. recordWR receives a weak
  // reference to it, which the cookie entry keeps so that walkCookie can find the record later or
  // see that it is gone.
  auto *rw = static_cast<DISCRemoteEndpointRW *>(REDACursor_assertAndModifyReadWriteArea(
      remoteEndpointCursor, nullptr, &alreadyExists, &recordWR, &guid, &ro, manager->tableEA));
  if (rw == nullptr) {
    EDS_logError(METHOD, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, RECORDS_TEXT);
    withdrawNewEndpoint(false);
    return 0;
  }
  const int index = me->_parent.index;
  if (alreadyExists) {
    ++rw->_assertSerial;
    // _numEdpAsserters counts plug-ins, not assertions. If plug-ins 0 and 2 assert an endpoint and
    // plug-in 0 asserts it again, the count stays 2, so one unregistration from each is enough to
    // drop it.
    if (rw->_edpAsserted[index] == 0) {
      ++rw->_numEdpAsserters;
      rw->_edpAsserted[index] = 1;
    }
  } else {
    // Clearing the whole area matters for the cookie slots, which must be null for the test
    // further down and for releaseAllCookieEntries. It must not be done to an existing record,
    // where it would lose the other plug-ins' flags and entries.
    memset(rw, 0, sizeof *rw);
    // A new record takes its first serial from the counter of the manager and not from 1, so an
    // endpoint that is removed and found again does not start with the serial its former record
    // started with. Later assertions add 1 to the record's own serial.
    rw->_assertSerial = ++manager->remoteParticipantCounter;
    rw->_edpAsserted[index] = 1;
    rw->_numEdpAsserters = 1;
  }

  // One entry per record and plug-in: an endpoint already listed under one of the plug-in's
  // cookies is not listed again, however often it is asserted.
  if (cookieHandle != nullptr && rw->_edpAssertedEntity[index] == nullptr) {
    DISCCookieAssertedEntity *entry = nullptr;
    // The third argument from the end is the weak reference to the record, not its GUID. If a new
    // endpoint cannot be listed, it is withdrawn entirely, because a later walk of the cookie
    // would not find it; a known one keeps its record and the assertion noted above.
    if (!DISCPluginManager_addToCookie(manager, nullptr, &entry, manager->cookieCursorPerWorker[1],
                                       &me->_parent, cookieHandle, entityKind, &recordWR, worker)) {
      GuidText text(&guid);
      EDS_logError(METHOD, &LOG_COOKIE_ASSERT_FAILURE_s, text.c_str());
      withdrawNewEndpoint(true);
      return 0;
    }
    // Kept in the record so that a removal or unregistration can unlink the entry directly,
    // without searching the cookie's list.
    rw->_edpAssertedEntity[index] = entry;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Removing

int DISCEndpointDiscoveryPlugin_removeRemoteReader(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                   const MIGRtpsGuid *guid, const DISCDiscoveredBy *discoveredBy,
                                                   REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_removeRemoteReader";
  return removeOnTable(me, failReason, DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION, guid, discoveredBy, METHOD, worker);
}

int DISCEndpointDiscoveryPlugin_removeRemoteWriter(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                   const MIGRtpsGuid *guid, const DISCDiscoveredBy *discoveredBy,
                                                   REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_removeRemoteWriter";
  return removeOnTable(me, failReason, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, guid, discoveredBy, METHOD, worker);
}

int DISCEndpointDiscoveryPlugin_removeRemoteEndpoint(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                     int32_t entityKind, const MIGRtpsGuid *guid,
                                                     REDACursor *remoteEndpointCursor,
                                                     const DISCDiscoveredBy *discoveredBy, REDAWorker *worker) {
  // Drops the endpoint for all plug-ins at once, without looking at _numEdpAsserters; a plug-in
  // that only withdraws its own word uses the unregistration instead. The cursor must stand on the
  // endpoint's record with no writable area open, since the area is opened here.
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_removeRemoteEndpoint";
  DISC_precondition(SUBMODULE, METHOD,
                    me == nullptr || guid == nullptr || remoteEndpointCursor == nullptr ||
                        entityKind >= _DISC_BUILTIN_TOPIC_KIND || entityKind < 0 || worker == nullptr,
                    "me == NULL || guid == NULL || remoteEndpointCursor == NULL || entityKind >= "
                    "_DISC_BUILTIN_TOPIC_KIND || worker == NULL",
                    return 0);
  if (failReason != nullptr) {
    *failReason = 1;
  }
  DISCPluginManager *manager = me->_parent.manager;
  TimeStamps stamps;
  readTimeStamps(manager, &stamps);
  const Origin origin = originOf(discoveredBy);
  // Sent before the service is asked, so the built-in reader sees the disposal even if the service
  // then fails and the record stays.
  addBuiltinSample(manager, entityKind, nullptr, guid, origin, PRES_PS_READER_SAMPLE_KIND_DISPOSE, stamps, METHOD,
                   worker);
  logProgress(METHOD, &LOG_DISPOSED_s, guid, &stamps.reception);
  int presFailReason = 0;
  // A service that does not know the endpoint is no obstacle: the manager's record still has to
  // go. Any other failure returns here and leaves the record in place, so the removal can be tried
  // again.
  if (!PRESParticipant_removeRemoteEndpoint(manager->_participant, &presFailReason, me->serviceId, guid, worker) &&
      presFailReason != PRES_FAIL_REASON_UNKNOWN_ENDPOINT) {
    GuidText text(guid);
    EDS_logError(METHOD, &LOG_REMOVE_FAILURE_s, text.c_str());
    return 0;
  }
  logProgress(METHOD, &LOG_REMOVED_FROM_DATABASE_s, guid, &stamps.reception);
  // The cookie entries of every plug-in that listed the endpoint go with it.
  auto *rw = static_cast<DISCRemoteEndpointRW *>(REDACursor_modifyReadWriteArea(remoteEndpointCursor, nullptr));
  // If the writable area cannot be had, the record is still removed, just without giving its
  // cookie entries back here.
  if (rw != nullptr) {
    // Has to happen before the record is deleted, since the pointers to the entries are kept in
    // it. Afterwards the entries could be reached only through the cookies' lists.
    releaseAllCookieEntries(manager, rw);
    REDACursor_finishReadWriteArea(remoteEndpointCursor);
  }
  if (!REDACursor_removeRecord(remoteEndpointCursor, nullptr, nullptr)) {
    EDS_logError(METHOD, &REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s, RECORDS_TEXT);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Unregistering

int DISCEndpointDiscoveryPlugin_unregisterRemoteReader(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                       const MIGRtpsGuid *guid, const DISCDiscoveredBy *discoveredBy,
                                                       REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_unregisterRemoteReader";
  return unregisterOnTable(me, failReason, DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION, guid, discoveredBy, METHOD, worker);
}

int DISCEndpointDiscoveryPlugin_unregisterRemoteWriter(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                       const MIGRtpsGuid *guid, const DISCDiscoveredBy *discoveredBy,
                                                       REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_unregisterRemoteWriter";
  return unregisterOnTable(me, failReason, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, guid, discoveredBy, METHOD, worker);
}

int DISCEndpointDiscoveryPlugin_unregisterRemoteEndpoint(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                         int *fullyUnregistered, int32_t entityKind,
                                                         const MIGRtpsGuid *guid, REDACursor *remoteEndpointCursor,
                                                         DISCRemoteEndpointRW *remoteEndpointRW,
                                                         const DISCDiscoveredBy *discoveredBy, REDAWorker *worker) {
  // Takes back the word of one plug-in. The endpoint itself goes only when no plug-in is left
  // asserting it. The caller supplies both the cursor on the record and its opened writable area,
  // and the area is not finished here.
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_unregisterRemoteEndpoint";
  DISC_precondition(SUBMODULE, METHOD,
                    me == nullptr || guid == nullptr || remoteEndpointCursor == nullptr ||
                        remoteEndpointRW == nullptr || entityKind >= _DISC_BUILTIN_TOPIC_KIND || entityKind < 0 ||
                        worker == nullptr,
                    "me == NULL || guid == NULL || remoteEndpointCursor == NULL || remoteEndpointRW == NULL || "
                    "entityKind >= _DISC_BUILTIN_TOPIC_KIND || worker == NULL",
                    return 0);
  if (failReason != nullptr) {
    *failReason = 1;
  }
  if (fullyUnregistered != nullptr) {
    *fullyUnregistered = 0;
  }
  DISCPluginManager *manager = me->_parent.manager;
  TimeStamps stamps;
  readTimeStamps(manager, &stamps);
  const Origin origin = originOf(discoveredBy);
  const int index = me->_parent.index;
  // Without this test a second unregistration by the same plug-in would lower the count again and
  // drop an endpoint that another plug-in still asserts. It answers 1 with a warning.
  if (remoteEndpointRW->_edpAsserted[index] == 0) {
    GuidText text(guid);
    EDS_logWarning(METHOD, &LOG_NOT_ASSERTED_BY_PLUGIN_s, text.c_str());
    return 1;
  }
  --remoteEndpointRW->_numEdpAsserters;
  remoteEndpointRW->_edpAsserted[index] = 0;
  // Only this plug-in's entry is released, because other plug-ins may still have the endpoint
  // listed under their own cookies.
  releaseCookieEntry(manager, &remoteEndpointRW->_edpAssertedEntity[index]);
  // With two asserters the first unregistration leaves 1, and the function returns below without a
  // sample or a word to the service. The second leaves 0 and goes on to the full unregistration.
  const bool last = remoteEndpointRW->_numEdpAsserters <= 0;
  if (fullyUnregistered != nullptr) {
    *fullyUnregistered = last ? 1 : 0;
  }
  logProgress(METHOD, &LOG_PLUGIN_UNREGISTERED_s, guid, &stamps.reception);
  if (!last) {
    return 1;
  }
  // The sample kind is unregister and not dispose, so readers of the built-in topic can tell an
  // endpoint nobody asserts any longer from one that was announced as deleted.
  addBuiltinSample(manager, entityKind, nullptr, guid, origin, PRES_PS_READER_SAMPLE_KIND_UNREGISTER, stamps, METHOD,
                   worker);
  logProgress(METHOD, &LOG_FULLY_UNREGISTERED_s, guid, &stamps.reception);
  int presFailReason = 0;
  // As in removal, an endpoint unknown to the service is accepted and the record is still deleted.
  if (!PRESParticipant_unregisterRemoteEndpoint(manager->_participant, &presFailReason, me->serviceId, guid,
                                                worker) &&
      presFailReason != PRES_FAIL_REASON_UNKNOWN_ENDPOINT) {
    GuidText text(guid);
    EDS_logError(METHOD, &LOG_UNREGISTER_FAILURE_s, text.c_str());
    return 0;
  }
  logProgress(METHOD, &LOG_ENTITY_UNREGISTERED_s, guid, &stamps.reception);
  // Clears whatever slots are still filled before the record holding the pointers goes. The slot
  // of this plug-in is already null and is passed over.
  releaseAllCookieEntries(manager, remoteEndpointRW);
  if (!REDACursor_removeRecord(remoteEndpointCursor, nullptr, nullptr)) {
    EDS_logError(METHOD, &REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s, tableNameOf(entityKind));
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// By cookie

int DISCEndpointDiscoveryPlugin_removeRemoteReadersByCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                            const DISCCookieHandle *cookieHandle,
                                                            const DISCDiscoveredBy *discoveredBy,
                                                            REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_removeRemoteReadersByCookie";
  // The flag true selects removal: the listed readers are dropped even if other plug-ins assert
  // them too.
  return byCookieOnTable(me, failReason, DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION, cookieHandle, discoveredBy, true,
                         METHOD, worker);
}

int DISCEndpointDiscoveryPlugin_removeRemoteWritersByCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                            const DISCCookieHandle *cookieHandle,
                                                            const DISCDiscoveredBy *discoveredBy,
                                                            REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_removeRemoteWritersByCookie";
  return byCookieOnTable(me, failReason, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, cookieHandle, discoveredBy, true,
                         METHOD, worker);
}

int DISCEndpointDiscoveryPlugin_unregisterRemoteReadersByCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                                const DISCCookieHandle *cookieHandle,
                                                                const DISCDiscoveredBy *discoveredBy,
                                                                REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_unregisterRemoteReadersByCookie";
  // The flag false selects withdrawal, so a reader that another plug-in still asserts keeps its
  // record and only loses this cookie's entry.
  return byCookieOnTable(me, failReason, DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION, cookieHandle, discoveredBy, false,
                         METHOD, worker);
}

int DISCEndpointDiscoveryPlugin_unregisterRemoteWritersByCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                                const DISCCookieHandle *cookieHandle,
                                                                const DISCDiscoveredBy *discoveredBy,
                                                                REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_unregisterRemoteWritersByCookie";
  return byCookieOnTable(me, failReason, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, cookieHandle, discoveredBy, false,
                         METHOD, worker);
}

int DISCEndpointDiscoveryPlugin_removeRemoteEndpointsByCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                              int32_t entityKind, REDACursor *remoteEndpointCursor,
                                                              const DISCCookieHandle *cookieHandle,
                                                              const DISCDiscoveredBy *discoveredBy,
                                                              REDAWorker *worker) {
  // For a caller that already holds the endpoint cursor, which removeRemoteReadersByCookie and
  // removeRemoteWritersByCookie obtain for others. The cursor must be locked, be from the table
  // that entityKind stands for, and is moved by the walk, so its position is not kept.
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_removeRemoteEndpointsByCookie";
  DISC_precondition(SUBMODULE, METHOD,
                    me == nullptr || cookieHandle == nullptr || remoteEndpointCursor == nullptr ||
                        entityKind >= _DISC_BUILTIN_TOPIC_KIND || entityKind < 0 || worker == nullptr ||
                        &me->_parent != cookieHandle->_plugin,
                    "me == NULL || cookieHandle == NULL || entityKind >= _DISC_BUILTIN_TOPIC_KIND || worker == NULL "
                    "|| &me->_parent != cookieHandle->_plugin",
                    return 0);
  if (failReason != nullptr) {
    *failReason = 1;
  }
  return walkCookie(me, failReason, entityKind, remoteEndpointCursor, cookieHandle, discoveredBy, true, METHOD,
                    worker);
}

int DISCEndpointDiscoveryPlugin_unregisterRemoteEndpointsByCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                                  int32_t entityKind,
                                                                  REDACursor *remoteEndpointCursor,
                                                                  const DISCCookieHandle *cookieHandle,
                                                                  const DISCDiscoveredBy *discoveredBy,
                                                                  REDAWorker *worker) {
  // The counterpart for withdrawal, under the same conditions for the cursor. A cookie made by
  // another plug-in fails the precondition and nothing is walked.
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_unregisterRemoteEndpointsByCookie";
  DISC_precondition(SUBMODULE, METHOD,
                    me == nullptr || cookieHandle == nullptr || remoteEndpointCursor == nullptr ||
                        worker == nullptr || entityKind >= _DISC_BUILTIN_TOPIC_KIND || entityKind < 0 ||
                        &me->_parent != cookieHandle->_plugin,
                    "me == NULL || cookieHandle == NULL || remoteEndpointCursor == NULL || worker == NULL || "
                    "entityKind >= _DISC_BUILTIN_TOPIC_KIND || &me->_parent != cookieHandle->_plugin",
                    return 0);
  if (failReason != nullptr) {
    *failReason = 1;
  }
  return walkCookie(me, failReason, entityKind, remoteEndpointCursor, cookieHandle, discoveredBy, false, METHOD,
                    worker);
}

// ---------------------------------------------------------------------------------------------
// By participant

int DISCEndpointDiscoveryPlugin_unregisterParticipantRemoteEndpoints(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                                     int32_t kind, const MIGRtpsGuid *participantGuid,
                                                                     const DISCDiscoveredBy *discoveredBy,
                                                                     REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_unregisterParticipantRemoteEndpoints";
  if (failReason != nullptr) {
    *failReason = 1;
  }
  DISC_precondition(SUBMODULE, METHOD, me == nullptr || participantGuid == nullptr || worker == nullptr,
                    "me == NULL || participantGuid == NULL || worker == NULL", return 0);
  // Checked strictly here because tableNameOf and endpointCursorHolder would take any other kind
  // for a subscription, and the walk would then withdraw readers by mistake.
  DISC_precondition(SUBMODULE, METHOD,
                    kind != DISC_BUILTIN_TOPIC_KIND_PUBLICATION && kind != DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION,
                    "kind != DISC_BUILTIN_TOPIC_KIND_PUBLICATION && kind != DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION",
                    return 0);
  const char *tableName = tableNameOf(kind);
  CursorStack cursors;
  REDACursor *cursor = cursors.start(endpointCursorHolder(me->_parent.manager, kind), tableName, true, METHOD, worker);
  if (cursor == nullptr) {
    return 0;
  }
  // Object id 0 is the lowest, so this key sorts ahead of all endpoints with the prefix. The walk
  // depends on the table being ordered by prefix first, which keeps one participant's endpoints
  // together. With ids 0x102 and 0x107 under the prefix, the search lands on 0x102, steps to 0x107
  // and stops at the next prefix.
  const MIGRtpsGuid start = {participantGuid->prefix, 0};
  // Fails only when the table has no key at or after the start. This is a warning and a success,
  // as there is nothing to withdraw.
  if (!REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &start)) {
    GuidText text(&start);
    EDS_logWarning(METHOD, &LOG_NOT_ASSERTED_BY_PLUGIN_s, text.c_str());
    return 1;
  }
  for (;;) {
    const auto *key = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(cursor));
    if (key == nullptr) {
      EDS_logError(METHOD, &QEX_LOG_GET_FAILURE_s, tableName);
      return 0;
    }
    // The first key of another participant ends the walk. This may already be the first key found,
    // when the participant has no endpoints of the kind but later prefixes exist; that returns 1
    // without a warning.
    if (!MIGRtpsGuidPrefix_equals(key->prefix, participantGuid->prefix)) {
      return 1;
    }
    // A copy, because the unregistration deletes the record when this plug-in was its last
    // asserter, and the GUID is still used for the message after it.
    const MIGRtpsGuid guid = *key;
    auto *rw = static_cast<DISCRemoteEndpointRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      EDS_logError(METHOD, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, tableName);
      return 0;
    }
    // Endpoints that other plug-ins also assert keep their records and merely lose this plug-in. A
    // failure ends the walk, with the endpoints before it already withdrawn.
    if (!DISCEndpointDiscoveryPlugin_unregisterRemoteEndpoint(me, failReason, nullptr, kind, &guid, cursor, rw,
                                                              discoveredBy, worker)) {
      GuidText text(&guid);
      EDS_logError(METHOD, &LOG_UNREGISTER_FAILURE_s, text.c_str());
      return 0;
    }
    REDACursor_finishReadWriteArea(cursor);
    // The step is taken from the current position even when its record has just been deleted, so
    // the loop relies on the cursor being able to move on from a removed record.
    if (!REDACursor_gotoNext(cursor)) {
      return 1;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Participant asserters

int DISCEndpointDiscoveryPlugin_getRemoteParticipantAsserters(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                              DISCParticipantDiscoveryPlugin **pdpAsserters,
                                                              int32_t *numPdpAsserters, const MIGRtpsGuid *guid,
                                                              int32_t maxPdpAsserters, REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_getRemoteParticipantAsserters";
  if (failReason != nullptr) {
    *failReason = 1;
  }
  DISC_precondition(SUBMODULE, METHOD,
                    me == nullptr || pdpAsserters == nullptr || numPdpAsserters == nullptr || guid == nullptr ||
                        maxPdpAsserters <= 0 || worker == nullptr,
                    "me == NULL || pdpAsserters == NULL || numPdpAsserters == NULL || guid == NULL || "
                    "maxPdpAsserters <= 0 || worker == NULL",
                    return 0);
  *numPdpAsserters = 0;
  DISCPluginManager *manager = me->_parent.manager;
  CursorStack cursors;
  // Started with lock false, unlike the endpoint cursors in this file.
  REDACursor *cursor =
      cursors.start(manager->remoteParticipantCursorPerWorker[1], PARTICIPANTS_TABLE, false, METHOD, worker);
  if (cursor == nullptr) {
    return 0;
  }
  // A participant without a record is a success with a count of 0, so the caller has to look at
  // the count and not just at the result.
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, guid)) {
    return 1;
  }
  auto *rw = static_cast<DISCRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    EDS_logError(METHOD, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, PARTICIPANTS_TABLE);
    return 0;
  }
  // A short array is refused and not filled in part, so the caller never mistakes some of the
  // plug-ins for all of them. The count stays 0 and the reason tells the caller to come back with
  // more room.
  if (maxPdpAsserters < rw->_numPdpAsserters) {
    if (failReason != nullptr) {
      *failReason = DISC_FAIL_REASON_ARRAY_TOO_SMALL;
    }
    return 0;
  }
  int32_t count = 0;
  // The flags may have gaps, so the slots are scanned and the hits packed. With slots 0 and 3 set,
  // the array gets the addresses of plug-ins 0 and 3 and the count is 2. The scan ends early once
  // all counted asserters have been found.
  for (int i = 0; i < DISC_REMOTE_PARTICIPANT_PLUGIN_MAX && count < maxPdpAsserters && count < rw->_numPdpAsserters;
       ++i) {
    if (rw->_pdpAsserted[i] != 0) {
      // The pointers lead into the manager's own plug-in array. The caller gets no ownership and
      // may use them only while the manager exists.
      pdpAsserters[count++] = &manager->_pdpPlugins[i];
    }
  }
  *numPdpAsserters = count;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Cookies and user data

int DISCEndpointDiscoveryPlugin_assertCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                             DISCCookieHandle *cookieHandle, const void *cookieValue,
                                             REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_assertCookie";
  // Only me is checked, since it is dereferenced here to reach the manager. The other arguments go
  // on to the manager's function unchecked.
  DISC_precondition(SUBMODULE, METHOD, me == nullptr, "me == NULL", return 0);
  // cookieValue is untyped in the interface but is passed on as a
  // QEXEventGeneratorListenerStorage, so it has to point to one. The plug-in's own base is passed
  // along and marks the cookie as belonging to it, which is what the later checks of
  // cookieHandle->_plugin compare.
  return DISCPluginManager_assertCookie(me->_parent.manager, failReason, cookieHandle,
                                        me->_parent.manager->cookieCursorPerWorker[1], &me->_parent,
                                        static_cast<const QEXEventGeneratorListenerStorage *>(cookieValue), worker);
}

int DISCEndpointDiscoveryPlugin_removeCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                             DISCCookieHandle *cookieHandle, REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_removeCookie";
  DISC_precondition(SUBMODULE, METHOD, me == nullptr, "me == NULL", return 0);
  return DISCPluginManager_removeCookie(me->_parent.manager, failReason, me->_parent.manager->cookieCursorPerWorker[1],
                                        &me->_parent, cookieHandle, worker);
}

int DISCEndpointDiscoveryPlugin_removeCookieByValue(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                    const void *cookieValue, REDAWorker *worker) {
  static const char *const METHOD = "DISCEndpointDiscoveryPlugin_removeCookieByValue";
  DISC_precondition(SUBMODULE, METHOD, me == nullptr, "me == NULL", return 0);
  // For a plug-in that did not keep the handle: the cookie is named by its value, which must have
  // the same type as the one given to assertCookie.
  return DISCPluginManager_removeCookieByValue(me->_parent.manager, failReason,
                                               me->_parent.manager->cookieCursorPerWorker[1], &me->_parent,
                                               static_cast<const QEXEventGeneratorListenerStorage *>(cookieValue),
                                               worker);
}

void *DISCEndpointDiscoveryPlugin_getUserData(DISCEndpointDiscoveryPlugin *me) {
  DISC_precondition(SUBMODULE, "DISCEndpointDiscoveryPlugin_getUserData", me == nullptr, "me == NULL",
                    return nullptr);
  // The pointer is returned just as it was stored, and it is null as well when me is null, so a
  // null result alone does not tell the two cases apart.
  return me->_parent.userData;
}

void DISCEndpointDiscoveryPlugin_setUserData(DISCEndpointDiscoveryPlugin *me, void *userData) {
  DISC_precondition(SUBMODULE, "DISCEndpointDiscoveryPlugin_setUserData", me == nullptr, "me == NULL", return);
  // Only the pointer is stored. A former value is overwritten without being released, so the
  // plug-in has to free its old data itself.
  me->_parent.userData = userData;
}
