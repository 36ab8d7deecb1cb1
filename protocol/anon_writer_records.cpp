// The anonymous writer service: its tables, writers and remote readers.
#include <cstddef>
#include <cstring>

#include "containers/hashed_skiplist.h"
#include "containers/ordered_data_type.h"
#include "netio/sender.h"
#include "platform/heap.h"
#include "protocol/anon_writer_service.h"
#include "protocol/commend_log.h"
#include "protocol/local_reader.h"
#include "protocol/service_cursor.h"
#include "protocol/unreachable_locator_log.h"

// The three names serve both as the table names in the database and as the text argument of the
// log messages below, so a changed name shows up in both places.
const char *const COMMEND_ANON_WRITER_TABLE_NAME = "commend anon writer";
const char *const COMMEND_ANON_REMOTE_READER_TABLE_NAME = "commend anon remote reader";
const char *const COMMEND_ANON_GROUP_TABLE_NAME = "commend anon group";

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_ANON_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;
// isInfinite looks at the seconds alone, so a time with the largest seconds and some other
// fraction counts as infinite too. Code that stores "no end" uses this constant.
constexpr QEXNtpTime TIME_INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
constexpr QEXNtpTime TIME_ZERO = {0, 0};

const QEXLogMessage LOG_SHOULD_NOT_BE_CALLED = {QEXLog_makeId(M, 14, 0x001), "should not be called.\n"};
const QEXLogMessage LOG_GET_READ_ONLY_AREA_FAILURE_s = {QEXLog_makeId(M, 14, 0x002), "!getReadOnlyArea %s\n"};
// The cast holds only while the method table is the first member of COMMENDAnonWriterService.
// COMMENDAnonWriterService_new relies on the same layout in the other direction when it passes
// &me->methods to shutdown and delete.
COMMENDAnonWriterService *asService(COMMENDWriterService *me) {
  return reinterpret_cast<COMMENDAnonWriterService *>(me);
}

// This is text for the log and is never evaluated. setWriterProperty prints it when it refuses a
// heartbeat rate of zero. The expression it quotes yields the seconds if positive, 0 or 1 from the
// fraction when the seconds are 0, and -1 for negative seconds, so it equals 0 just for {0, 0}.
constexpr const char *HEARTBEAT_RATE_ZERO_TEXT =
    "(((void*)&property->heartbeatRate == ((void *)0)) ? 1 : ((&property->heartbeatRate)->sec > 0 ? "
    "(&property->heartbeatRate)->sec : (((&property->heartbeatRate)->sec == 0) ? "
    "((&property->heartbeatRate)->frac != 0) : -1))) == 0";

// Both parts must be zero: {0, 1} is a very short time, not "off".
bool isZeroTime(const QEXNtpTime &t) { return t.sec == 0 && t.frac == 0; }
bool isInfinite(const QEXNtpTime &t) { return t.sec == QEX_NTP_TIME_SEC_MAX; }
// The comparison is exact. setWriterProperty uses it to leave a pending event alone when its time
// did not change; a difference in the fraction alone already restarts the event.
bool sameTime(const QEXNtpTime &a, const QEXNtpTime &b) { return a.sec == b.sec && a.frac == b.frac; }
// Only the kind is looked at. That is why a locator is cleared below by setting its kind to
// invalid, with its other fields left as they are.
bool validLocator(const QEXNetioLocator &l) { return l.kind != QEX_NETIO_LOCATOR_KIND_INVALID; }

// The record areas are compared as raw bytes, padding included, so two areas with equal fields can
// still differ if their padding does. This is one reason to clear an area with memset before
// filling it. The result of memcmp is reduced to -1, 0 or 1; the order it gives has no meaning
// beyond being consistent.
template <typename T>
int32_t compareBytes(const void *a, const void *b) {
  int r = std::memcmp(a, b, sizeof(T));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void setInvalid(REDAWeakReference *wr) { REDAWeakReference_setInvalid(wr); }

// Fields that are not set here stay zero. The alias list is copied at its full fixed size, not up
// to its terminator, so the caller must pass an array at least that large and not a short string.
// The last byte is then forced to zero, which cuts an overlong list instead of leaving it
// unterminated.
QEXNetioLocatorInfo locatorInfo(const QEXNetioLocator &locator, int32_t priority, const char *aliasList) {
  QEXNetioLocatorInfo info;
  std::memset(static_cast<void *>(&info), 0, sizeof info);
  info.locator = locator;
  info.transport_priority = priority;
  std::memcpy(info.aliasList, aliasList, sizeof info.aliasList);
  info.aliasList[sizeof info.aliasList - 1] = '\0';
  return info;
}

// Gives every destination of a remote reader back to the sender and its node to the pool.
void releaseReaderDestinations(COMMENDAnonWriterService *me, QEXNetioSenderDestinationGroup *group,
                               COMMENDAnonRemoteReaderRW *rw, REDAWorker *worker) {
  // Each round takes the current head, so the loop needs no saved next pointer. The order inside
  // matters: the destination reference and the list link both live in the node, so the sender and
  // the list must be finished with it before the pool gets it back. An empty list leaves the loop
  // at once.
  while (REDAInlineListNode *n = rw->destinations._head.next) {
    auto *node = reinterpret_cast<COMMENDAnonDestinationNode *>(n);
    me->facade->removeDestination(me->facade, group, &node->destination, worker);
    REDAInlineList_removeNodeEA(&rw->destinations, n);
    REDAFastBufferPool_returnBuffer(me->destinationPool, node);
  }
  rw->destinationCount = 0;
}

// The same reader GUID can be asserted with several writers, so the writer's object id is part of
// the key. Registration in assertRemoteReader and removal both build the key here; if they
// differed, a listener would stay registered after its reader is gone.
MIGInterpreterListenerKey listenerKeyOf(const MIGRtpsGuid &reader, uint32_t writerOid) {
  return MIGInterpreterListenerKey{reader.prefix, reader.objectId, writerOid};
}

// A failure is logged and not returned: both callers have already removed the reader record and
// have nothing left to undo. A facade without an interpreter is passed over silently.
void removeInterpreterListener(COMMENDAnonWriterService *me, const MIGRtpsGuid &reader, uint32_t writerOid,
                               const char *method, REDAWorker *worker) {
  MIGInterpreterListenerKey key = listenerKeyOf(reader, writerOid);
  if (me->facade->interpreter != nullptr && !MIGInterpreter_remove(me->facade->interpreter, &key, worker)) {
    char text[44];
    REDABuffer buffer = {static_cast<int32_t>(sizeof text), text};
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_DESTRUCTION_FAILURE_s,
                REDAOrderedDataType_toStringQuadUInt(&reader, &buffer));
  }
}

// Fills in this service's log submodule. A null result is the failure its callers test for; they
// then return or stop without a log line of their own.
REDACursor *startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker, const char *method, const char *table,
                        bool lock) {
  return COMMENDService_startCursor(SUB, perWorker, worker, method, table, lock);
}

// For these two writer ids assertRemoteReader records the first asserted remote reader in
// rw->peerReader. Other writers keep that reference invalid.
bool isPeerWriter(uint32_t oid) {
  return oid == COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID || oid == COMMEND_ANON_LOCATOR_PING_OID;
}

// The local static is filled once, on the first call, and C++ makes that initialization
// thread-safe. The returned reference stays valid afterwards, so createWriter can use it in place
// of a caller's property.
const COMMENDAnonWriterServiceWriterProperty &defaultProperty() {
  static const COMMENDAnonWriterServiceWriterProperty p = [] {
    COMMENDAnonWriterServiceWriterProperty d;
    COMMENDAnonWriterServiceWriterProperty_getDefault(&d);
    return d;
  }();
  return p;
}

// What createWriter made before it failed, given back.
struct WriterParts {
  // This is the local copy from which the record's read-only area is filled. Its entry port count
  // and group pointer say how far createWriter got, which is what releaseWriterParts goes by.
  COMMENDAnonWriterRO ro;
  // A second copy of the reference in the read-write area, kept here so that the destination can
  // still be given back once the record is removed.
  REDAWeakReference domainBroadcastDestination;
};

// Gives back just what was really made. If the third addEntryport fails, entryPortCount is 2 and
// ports 0 and 1 are removed. The count, the reference and the group pointer are reset as they are
// released, so a second call finds nothing to do.
void releaseWriterParts(COMMENDAnonWriterService *me, WriterParts *parts, REDAWorker *worker) {
  for (int32_t i = 0; i < parts->ro.entryPortCount; ++i) {
    me->facade->removeEntryport(me->facade, &parts->ro.entryPorts[i], worker);
  }
  parts->ro.entryPortCount = 0;
  COMMENDAnonWriterService_removeLoneDestination(me, &parts->domainBroadcastDestination, worker);
  if (parts->ro.destinationGroup != nullptr) {
    QEXNetioSender_destroyDestinationGroup(me->facade->sender, parts->ro.destinationGroup);
    parts->ro.destinationGroup = nullptr;
  }
}

// A missing clock and a failed reading are treated alike: one log line and false. In that case now
// must not be used.
bool currentTime(COMMENDAnonWriterService *me, QEXNtpTime *now, const char *method) {
  QEXClock *clock = me->facade->internalClock;
  if (clock == nullptr || !clock->getTime(clock, now)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "time");
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared helpers

bool COMMENDAnonWriterService_addLoneDestination(COMMENDAnonWriterService *me, REDAWeakReference *destination,
                                                 const QEXNetioLocator &locator, int32_t priority,
                                                 const char *aliasList, REDAWorker *worker) {
  // The reference is made invalid before the attempt and again after a failure, so the caller can
  // test the reference alone to learn whether a destination exists.
  setInvalid(destination);
  QEXNetioLocatorInfo info = locatorInfo(locator, priority, aliasList);
  // Changes the copy inside info; the locator passed by the caller keeps its count.
  info.locator.encapsulationCount = 0;
  // The null after the reference is the destination group: a lone destination belongs to none.
  // removeLoneDestination passes null for the group as well, and the two must stay in step.
  if (!QEXNetioSender_addDestination(me->facade->sender, nullptr, nullptr, nullptr, 0, destination, nullptr, &info,
                                     worker)) {
    setInvalid(destination);
    return false;
  }
  return true;
}

// An invalid reference means there is nothing to remove, and the reference is made invalid after
// the removal. Callers can therefore use it without checking first, and a repeated call does
// nothing.
void COMMENDAnonWriterService_removeLoneDestination(COMMENDAnonWriterService *me, REDAWeakReference *destination,
                                                    REDAWorker *worker) {
  if (QEXNetioWeakReference_isInvalid(destination)) return;
  me->facade->removeDestination(me->facade, nullptr, destination, worker);
  setInvalid(destination);
}

// Ends what enterWriter began, the read-write area before the cursor that holds it. A null rw says
// that the area was already finished or never opened; destroyWriter sets it to null for that
// reason. Since the cursor is cleared too, a second call returns at once.
void COMMENDAnonWriterService_leaveWriter(COMMENDAnonWriterHold *w) {
  if (w->cursor == nullptr) return;
  if (w->rw != nullptr) REDACursor_finishReadWriteArea(w->cursor);
  REDACursor_finish(w->cursor);
  w->cursor = nullptr;
  w->rw = nullptr;
}

bool COMMENDAnonWriterService_enterWriter(COMMENDAnonWriterService *me, COMMENDAnonWriterHold *w,
                                          const REDAWeakReference *wr, const uint32_t *oid, bool lock,
                                          COMMENDAnonWriterMissing missing, const char *method, REDAWorker *worker) {
  *w = COMMENDAnonWriterHold{nullptr, 0, nullptr, nullptr};
  // From here on a failed step must go through leaveWriter, or the cursor would stay open. On a
  // false return nothing is held; on true the caller owes one call of leaveWriter.
  w->cursor = startCursor(me->writerCursor, worker, method, COMMEND_ANON_WRITER_TABLE_NAME, lock);
  if (w->cursor == nullptr) return false;
  int failReason = 0;
  // The weak reference wins when both are given; oid is read only if wr is null, so one of the two
  // must be there.
  const bool found = wr != nullptr ? REDACursor_gotoWeakReference(w->cursor, &failReason, wr) != 0
                                   : REDACursor_gotoKeyEqual(w->cursor, &failReason, oid) != 0;
  if (!found) {
    // A lookup by object id that finds nothing is always an error. For a weak reference the caller
    // chooses: ERROR and WARNING log any miss at their level, while the remaining choice stays
    // silent if the record is simply gone and warns about other reasons. That suits callers for
    // whom a destroyed writer is normal.
    if (wr == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, COMMEND_ANON_WRITER_TABLE_NAME);
    } else if (missing == COMMENDAnonWriterMissing::ERROR) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, COMMEND_ANON_WRITER_TABLE_NAME);
    } else if (missing == COMMENDAnonWriterMissing::WARNING || failReason != REDA_FAIL_REASON_REFERENT_GONE) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, COMMEND_ANON_WRITER_TABLE_NAME);
    }
    COMMENDAnonWriterService_leaveWriter(w);
    return false;
  }
  // Copied out because a caller that came with a weak reference does not know the object id.
  // assertRemoteReader builds its reader key and its listener key from it.
  w->oid = *static_cast<const uint32_t *>(REDACursor_getKey(w->cursor));
  w->ro = static_cast<const COMMENDAnonWriterRO *>(REDACursor_getReadOnlyArea(w->cursor));
  w->rw = static_cast<COMMENDAnonWriterRW *>(REDACursor_modifyReadWriteArea(w->cursor, nullptr));
  // The read-write area may be open although the read-only area is null. leaveWriter covers both
  // cases, since it finishes the area only if rw is set.
  if (w->ro == nullptr || w->rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_ANON_WRITER_TABLE_NAME);
    COMMENDAnonWriterService_leaveWriter(w);
    return false;
  }
  return true;
}

// Adds times without wrapping. {100, 0} and {30, 0} give {130, 0}; if either side is infinite the
// result is infinite, so an endless delay never turns into a real date.
QEXNtpTime COMMENDAnonWriterService_addTime(const QEXNtpTime &a, const QEXNtpTime &b) {
  if (isInfinite(a) || isInfinite(b)) return TIME_INFINITE;
  QEXNtpTime sum = QEXNtpTime_add(a, b);
  // If a.sec is 5 below the largest value and b.sec is 30, a sum that wraps comes out below a.sec
  // or negative, and infinity is returned instead. The test assumes that b is not negative:
  // subtracting by adding a negative time would also end up here.
  if (sum.sec < a.sec || sum.sec < 0) return TIME_INFINITE;  // beyond the largest time
  return sum;
}

// Posts an event that carries a weak reference to the writer and a generation number, and no
// pointer into the record. The record can therefore be removed while the event is pending. Callers
// pass the current generation, so they must raise it before posting whenever an older event is to
// end.
int COMMENDAnonWriterService_postEvent(COMMENDAnonWriterService *me, COMMENDAnonWriterServiceEventListener *listener,
                                       const QEXNtpTime *time, const REDAWeakReference *writer, int32_t generation,
                                       const char *method) {
  QEXEventGeneratorListenerStorage storage;
  std::memset(&storage, 0, sizeof storage);
  auto *bytes = reinterpret_cast<unsigned char *>(&storage);
  // The two values are copied bytewise to the offsets of COMMENDAnonWriterEventStorage, which
  // avoids treating the generator's storage as an object of that type. That struct must fit into
  // QEXEventGeneratorListenerStorage, and whoever reads the event must use the same offsets.
  std::memcpy(bytes + offsetof(COMMENDAnonWriterEventStorage, writer), writer, sizeof *writer);
  std::memcpy(bytes + offsetof(COMMENDAnonWriterEventStorage, generation), &generation, sizeof generation);
  QEXEventGenerator *events = me->facade->eventGenerator;
  // Comparison length 0: a new post never replaces a pending event; the generation ends the old.
  if (events == nullptr || !events->postEvent(events, time, &TIME_ZERO, &listener->base, &storage, 0)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ADD_FAILURE_s, "event");
    return 0;
  }
  return 1;
}

// The fields not named here are zero, among them replyOnly, the unicast locator count and the
// domain broadcast period. A writer created from these defaults gets a single event: the
// broadcast, due 30 seconds after creation. Its liveliness delay is infinite and it has no domain
// broadcast locator, so the other two are not posted.
void COMMENDAnonWriterServiceWriterProperty_getDefault(COMMENDAnonWriterServiceWriterProperty *p) {
  std::memset(static_cast<void *>(p), 0, sizeof *p);
  p->livelinessDelay = TIME_INFINITE;
  for (QEXNetioLocator &l : p->unicastLocators) l.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
  const int32_t unused[16] = {1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 512};
  std::memcpy(p->unusedWords, unused, sizeof unused);
  MIGGeneratorSecureReceivers_initialize(&p->secureReceivers);
  p->repeatLastSample = 1;
  p->heartbeatRate = {30, 0};
  p->maxReplyBytes = 5000;
  // Set explicitly, as for the unicast locators above, so that validLocator does not depend on
  // which kind the value zero happens to be.
  p->domainBroadcastLocator.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
}

// ---------------------------------------------------------------------------------------------
// Table functions

int32_t COMMENDAnonWriterService_compareWriterRO(const void *l, const void *r) {
  return compareBytes<COMMENDAnonWriterRO>(l, r);
}
int32_t COMMENDAnonWriterService_compareWriterRW(const void *l, const void *r) {
  return compareBytes<COMMENDAnonWriterRW>(l, r);
}
int32_t COMMENDAnonWriterService_compareRemoteReaderRW(const void *l, const void *r) {
  return compareBytes<COMMENDAnonRemoteReaderRW>(l, r);
}
int32_t COMMENDAnonWriterService_compareGroupRW(const void *l, const void *r) {
  return compareBytes<COMMENDAnonGroupRW>(l, r);
}
// The table types need a print function for each area. These areas have no text form, so nothing
// is printed.
void COMMENDAnonWriterService_printWriterRO(const void *, const char *, int32_t) {}
void COMMENDAnonWriterService_printWriterRW(const void *, const char *, int32_t) {}
void COMMENDAnonWriterService_printRemoteReaderRW(const void *, const char *, int32_t) {}
void COMMENDAnonWriterService_printGroupRW(const void *, const char *, int32_t) {}

// Registered for the writer table, with the facade as its first argument. It destroys the
// destination group that the record owns, which is why destroyWriter has no such call. A null
// group means that someone else took it over, as the failure path of createWriter arranges.
void COMMENDAnonWriterService_finalizeWriterRecord(void *facade, void *, void *readOnlyArea, void *, REDAWorker *) {
  auto *f = static_cast<COMMENDFacade *>(facade);
  auto *ro = static_cast<COMMENDAnonWriterRO *>(readOnlyArea);
  if (f == nullptr || ro == nullptr || ro->destinationGroup == nullptr) return;
  QEXNetioSender_destroyDestinationGroup(f->sender, ro->destinationGroup);
  ro->destinationGroup = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Service

COMMENDAnonWriterService *COMMENDAnonWriterService_new(REDADatabase *database, COMMENDFacade *facade,
                                                       const COMMENDAnonWriterServiceProperty *serviceProperty,
                                                       REDAExclusiveArea *tableExclusiveArea, REDAWorker *worker) {
  // Makes the service in this order: memory, method table and listeners, node pool, then the three
  // tables with their cursors. Null is returned if the arguments, the memory or a table fail, and
  // what was made before is given back. The service keeps the database and facade pointers, so
  // both must outlive it.
  const char *method = "COMMENDAnonWriterService_new";
  COMMEND_preconditionNoText(SUB, method, database == nullptr || facade == nullptr || serviceProperty == nullptr ||
                                              tableExclusiveArea == nullptr || worker == nullptr,
                             return nullptr);
  COMMENDAnonWriterService *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct COMMENDAnonWriterService") == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_NO_HEAP_STRUCTURE_d,
                static_cast<int>(sizeof(COMMENDAnonWriterService)));
    return nullptr;
  }
  // Null pointers everywhere let shutdown and delete run on a service whose tables were made only
  // in part.
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  me->database = database;
  me->facade = facade;
  // A zeroed reference is not taken to be an invalid one, so each is set explicitly before a table
  // exists.
  for (REDAWeakReference *t : {&me->writerTable, &me->remoteReaderTable, &me->groupTable}) setInvalid(t);
  COMMENDWriterService &m = me->methods;
  m.createWriter = &COMMENDAnonWriterService_createWriter;
  m.setWriterProperty = &COMMENDAnonWriterService_setWriterProperty;
  m.destroyWriter = &COMMENDAnonWriterService_destroyWriter;
  m.assertRemoteReader = &COMMENDAnonWriterService_assertRemoteReader;
  m.removeRemoteReader = &COMMENDAnonWriterService_removeRemoteReader;
  m.write = &COMMENDAnonWriterService_write;
  m.firstLastSequenceNumberChanged = &COMMENDAnonWriterService_firstLastSequenceNumberChanged;
  m.assertLiveliness = &COMMENDAnonWriterService_assertLiveliness;
  m.shutdown = &COMMENDAnonWriterService_shutdown;
  m.deleteService = &COMMENDAnonWriterService_delete;
  // Each listener pairs a callback with this service. The pointer is stored as it is, so the
  // service must not be freed while an interpreter listener or a pending event can still call
  // back.
  me->submessageListener = {&COMMENDAnonWriterService_onSubmessage, me};
  me->livelinessListener = {{&COMMENDAnonWriterService_onLivelinessEvent}, me};
  me->broadcastListener = {{&COMMENDAnonWriterService_onBroadcastEvent}, me};
  me->domainBroadcastListener = {{&COMMENDAnonWriterService_onDomainBroadcastEvent}, me};
  me->replyListener = {{&COMMENDAnonWriterService_onSendDataEvent}, me};

  bool ok = true;
  REDAFastBufferPoolProperty pool = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  // The order is initial, maximal, increment, the same as for the table growth below.
  pool.growth = {2, -1, -1};
  me->destinationPool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(COMMENDAnonDestinationNode)), 4, &pool);
  if (me->destinationPool == nullptr) {
    // The service can still be made; it fails when it needs a node.
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "destination pool");
  }

  struct TableSpec {
    // Describes one table so that a single loop can make all three. The reference and cursor
    // members point into the service, so the loop's results land there directly.
    const char *name;
    REDAWeakReference *reference;
    REDAOrderedDataType key;
    REDAOrderedDataType readOnly;
    REDAOrderedDataType readWrite;
    const COMMENDAnonWriterServiceTableProperty *property;
    // False passes a null read-only type to the table creation. Of the three tables just the
    // writers have a read-only area.
    bool hasReadOnly;
    bool finalizer;
    REDACursorPerWorker **cursor;
  } tables[3] = {};
  // The three types are left empty here and defined in place by the calls that follow, since
  // REDAOrderedDataType_define fills them through a pointer.
  tables[0] = {COMMEND_ANON_WRITER_TABLE_NAME, &me->writerTable, {}, {}, {}, &serviceProperty->writerTableProperty,
               true, true, &me->writerCursor};
  REDAOrderedDataType_define(&tables[0].key, sizeof(uint32_t), alignof(uint32_t), &REDAOrderedDataType_compareUInt,
                             &REDAOrderedDataType_printUInt);
  REDAOrderedDataType_define(&tables[0].readOnly, sizeof(COMMENDAnonWriterRO), alignof(COMMENDAnonWriterRO),
                             &COMMENDAnonWriterService_compareWriterRO, &COMMENDAnonWriterService_printWriterRO);
  REDAOrderedDataType_define(&tables[0].readWrite, sizeof(COMMENDAnonWriterRW), alignof(COMMENDAnonWriterRW),
                             &COMMENDAnonWriterService_compareWriterRW, &COMMENDAnonWriterService_printWriterRW);
  tables[1] = {COMMEND_ANON_REMOTE_READER_TABLE_NAME, &me->remoteReaderTable, {}, {}, {},
               &serviceProperty->remoteReaderTableProperty, false, false, &me->remoteReaderCursor};
  // The key is five 32-bit words, the writer's object id followed by the four words of the
  // reader's GUID. With the writer id compared first, the readers of one writer lie next to each
  // other, and the scan in destroyWriter depends on that order.
  REDAOrderedDataType_define(&tables[1].key, sizeof(COMMENDAnonRemoteReaderKey), alignof(COMMENDAnonRemoteReaderKey),
                             &REDAOrderedDataType_compareQuintUInt, &REDAOrderedDataType_printQuintUInt);
  REDAOrderedDataType_define(&tables[1].readWrite, sizeof(COMMENDAnonRemoteReaderRW),
                             alignof(COMMENDAnonRemoteReaderRW), &COMMENDAnonWriterService_compareRemoteReaderRW,
                             &COMMENDAnonWriterService_printRemoteReaderRW);
  tables[2] = {COMMEND_ANON_GROUP_TABLE_NAME, &me->groupTable, {}, {}, {}, &serviceProperty->groupTableProperty, false,
               false, &me->groupCursor};
  // This key has its own comparison. It too must keep the groups of one writer together, because
  // destroyWriter stops at the first key that has another writer id.
  REDAOrderedDataType_define(&tables[2].key, sizeof(COMMENDAnonGroupKey), alignof(COMMENDAnonGroupKey),
                             &COMMENDWriterService_compareGroupKey, &REDAOrderedDataType_printQuadUInt);
  REDAOrderedDataType_define(&tables[2].readWrite, sizeof(COMMENDAnonGroupRW), alignof(COMMENDAnonGroupRW),
                             &COMMENDAnonWriterService_compareGroupRW, &COMMENDAnonWriterService_printGroupRW);
  for (TableSpec &t : tables) {
    // After a failure the remaining tables are not tried, and their cursors stay null from the
    // memset.
    if (!ok) break;
    const REDAFastBufferPoolGrowthProperty growth = {t.property->initial, t.property->maximal,
                                                     t.property->increment};
    ok = COMMENDService_createTable(SUB, database, t.reference, t.name, &t.key, t.hasReadOnly ? &t.readOnly : nullptr,
                                    &t.readWrite, t.property->hashBuckets, growth, tableExclusiveArea,
                                    t.finalizer ? &COMMENDAnonWriterService_finalizeWriterRecord : nullptr,
                                    t.finalizer ? facade : nullptr, &t.cursor, 1, method, worker);
  }
  if (!ok) {
    // Shutdown has to come first: it removes the tables through the cursors that delete then
    // destroys.
    COMMENDAnonWriterService_shutdown(&me->methods, worker);
    COMMENDAnonWriterService_delete(&me->methods, worker);
    return nullptr;
  }
  return me;
}

void COMMENDAnonWriterService_shutdown(COMMENDWriterService *service, REDAWorker *worker) {
  // Removes the tables but keeps the service itself; its memory, cursors and node pool last until
  // delete. A service without a database has no tables and is left alone. The cursors handed on
  // can be null when this is called for a half-made service.
  const char *method = "COMMENDAnonWriterService_shutdown";
  COMMENDAnonWriterService *me = asService(service);
  if (me == nullptr || me->database == nullptr) return;
  const COMMENDServiceTable tables[] = {{me->writerCursor, COMMEND_ANON_WRITER_TABLE_NAME},
                                        {me->groupCursor, COMMEND_ANON_GROUP_TABLE_NAME},
                                        {me->remoteReaderCursor, COMMEND_ANON_REMOTE_READER_TABLE_NAME}};
  // A table whose cursor was held before one failed is still removed.
  COMMENDService_removeTables(SUB, tables, 3, method, worker, false);
}

// Must come after shutdown, which still needs the cursors destroyed here. Null is accepted, as are
// cursors and a pool that were never made.
void COMMENDAnonWriterService_delete(COMMENDWriterService *service, REDAWorker *worker) {
  COMMENDAnonWriterService *me = asService(service);
  if (me == nullptr) return;
  if (me->database != nullptr) {
    for (REDACursorPerWorker *c : {me->writerCursor, me->groupCursor, me->remoteReaderCursor}) {
      if (c != nullptr) REDADatabase_destroyCursorPerWorker(me->database, c, worker);
    }
  }
  if (me->destinationPool != nullptr) REDAFastBufferPool_delete(me->destinationPool);
  // Clearing the memory first means that a stale pointer to the service finds null members instead
  // of plausible old ones for as long as the memory is not reused.
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  QEXOsapiHeap_freeStructure(me);
}

// ---------------------------------------------------------------------------------------------
// Writers

int COMMENDAnonWriterService_createWriter(COMMENDWriterService *service, REDAWeakReference *recordWR,
                                          uint32_t writerObjectId, COMMENDWriterSampleListener *sListener,
                                          COMMENDWriterActivityListener *, COMMENDWriterStatusListener *,
                                          const COMMENDWriterInfo *listenerStorage,
                                          const COMMENDSrWriterServiceWriterProperty *propertyIn,
                                          const REDASequenceNumber *firstSn, const REDASequenceNumber *lastSn,
                                          const REDASequenceNumber *firstVirtualSn,
                                          const REDASequenceNumber *lastVirtualSn, const REDASequenceNumber *,
                                          REDAExclusiveArea *ea, REDAWorker *worker) {
  // Builds both record areas in local variables, makes the network resources, inserts the record
  // and then posts the timed events. The events need the weak reference that the insertion yields,
  // so they come last. Whichever step fails, the end of the method removes the record if it went
  // in, releases the parts and returns 0. Three of the listener and sequence number parameters are
  // unnamed and ignored.
  const char *method = "COMMENDAnonWriterService_createWriter";
  COMMENDAnonWriterService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || recordWR == ((void *)0) || sListener == ((void *)0) || ea == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  // The parameter has the type of the shared method table, but a non-null pointer must really
  // point to a COMMENDAnonWriterServiceWriterProperty. Null selects the defaults.
  const auto &p = propertyIn != nullptr ? *reinterpret_cast<const COMMENDAnonWriterServiceWriterProperty *>(propertyIn)
                                        : defaultProperty();
  REDACursor *writers = startCursor(me->writerCursor, worker, method, COMMEND_ANON_WRITER_TABLE_NAME, true);
  if (writers == nullptr) return 0;
  // A second writer with the same object id is refused before anything is made. The cursor is
  // finished first because the precondition macro returns from the method.
  if (REDACursor_gotoKeyEqual(writers, nullptr, &writerObjectId)) {
    REDACursor_finish(writers);
    COMMEND_preconditionNoText(SUB, method, true, return 0);
  }

  COMMENDAnonWriterRW rw;
  // Besides clearing the padding this starts the three event generations at 0, the number carried
  // by the first events.
  std::memset(static_cast<void *>(&rw), 0, sizeof rw);
  rw.transportPriority = p.transportPriority;
  rw.livelinessDelay = p.livelinessDelay;
  rw.heartbeatRate = p.heartbeatRate;
  rw.maxReplyBytes = p.maxReplyBytes;
  rw.replyDelay = p.replyDelay;
  rw.domainBroadcastPeriod = p.domainBroadcastPeriod;
  rw.secureReceivers = p.secureReceivers;
  rw.sampleListener = sListener;
  // Without given numbers the range runs from 1 to 0. First above last is how an empty history
  // looks, so no sample is claimed to exist.
  rw.firstSn = firstSn != nullptr ? *firstSn : REDASequenceNumber{0, 1};
  rw.lastSn = lastSn != nullptr ? *lastSn : REDASequenceNumber{0, 0};
  rw.firstVirtualSn = firstVirtualSn != nullptr ? *firstVirtualSn : REDASequenceNumber{0, 1};
  rw.lastVirtualSn = lastVirtualSn != nullptr ? *lastVirtualSn : REDASequenceNumber{0, 1};
  // The locator stays invalid unless its destination is really made. setWriterProperty compares
  // against this field, so a locator whose destination failed counts as new on the next call and
  // is tried again.
  rw.domainBroadcastLocator.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
  setInvalid(&rw.domainBroadcastDestination);
  setInvalid(&rw.peerReader);

  WriterParts parts;
  std::memset(static_cast<void *>(&parts), 0, sizeof parts);
  setInvalid(&parts.domainBroadcastDestination);
  COMMENDAnonWriterRO &ro = parts.ro;
  ro.hasKey = p.hasKey;
  if (listenerStorage != nullptr) ro.listenerStorage = *listenerStorage;
  std::memcpy(ro.aliasList, p.aliasList, sizeof ro.aliasList);
  ro.aliasList[sizeof ro.aliasList - 1] = '\0';
  ro.repeatLastSample = p.repeatLastSample;
  ro.replyOnly = p.replyOnly;
  // Settled once, in the read-only area. An ordinary writer with rate {0, 0} gets 1, with {30, 0}
  // it gets 0, and a reply-only writer gets 0 whatever its rate. Writers marked here get no timed
  // events, neither now nor through setWriterProperty.
  ro.heartbeatDisabled = (p.replyOnly == 0 && isZeroTime(p.heartbeatRate)) ? 1 : 0;
  for (REDAWeakReference &e : ro.entryPorts) setInvalid(&e);

  bool ok = true;
  if (ro.replyOnly) {
    // The count is limited to the range from 0 to COMMEND_ANON_UNICAST_LOCATOR_MAX: -3 becomes 0,
    // and locators beyond the maximum are ignored without an error.
    int32_t count = p.unicastLocatorCount;
    if (count < 0) count = 0;
    if (count > COMMEND_ANON_UNICAST_LOCATOR_MAX) count = COMMEND_ANON_UNICAST_LOCATOR_MAX;
    for (int32_t i = 0; ok && i < count; ++i) {
      QEXNetioLocatorInfo info = locatorInfo(p.unicastLocators[i], rw.transportPriority, ro.aliasList);
      // entryPortCount is both the next free slot and the number of ports made. It grows after a
      // success alone, so the failed slot is not released later.
      if (!me->facade->addEntryport(me->facade, &ro.entryPorts[ro.entryPortCount], &info, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "entryport");
        ok = false;
      } else {
        ++ro.entryPortCount;
      }
    }
  }
  if (ok) {
    // Reply-only writers get a group as well; the destinations of remote readers join it in
    // assertRemoteReader.
    ro.destinationGroup = QEXNetioSender_createDestinationGroup(me->facade->sender);
    ok = ro.destinationGroup != nullptr;
  }
  if (ok && !ro.replyOnly && !ro.heartbeatDisabled && validLocator(p.domainBroadcastLocator)) {
    // The reference goes to parts first and is copied to the record area only on success. A
    // failure here costs a warning and not the writer, which then runs without a domain broadcast.
    if (COMMENDAnonWriterService_addLoneDestination(me, &parts.domainBroadcastDestination, p.domainBroadcastLocator, rw.transportPriority,
                           ro.aliasList, worker)) {
      rw.domainBroadcastDestination = parts.domainBroadcastDestination;
      rw.domainBroadcastLocator = p.domainBroadcastLocator;
    } else {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_CREATION_FAILURE_s,
                  "domain broadcast multicast destination");
    }
  }
  if (ok) {
    int existed = 0;
    // The call also fills recordWR. A record that already existed counts as a failure, and since
    // inserted then stays false, the cleanup does not remove that older record.
    if (!REDACursor_assertAndReplaceRecord(writers, nullptr, &existed, recordWR, &writerObjectId, &ro, &rw, ea) ||
        existed) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, COMMEND_ANON_WRITER_TABLE_NAME);
      ok = false;
    }
  }
  // Remembers that the record is in the table, since ok can still turn false when the clock or an
  // event fails.
  bool inserted = ok;
  if (ok && !ro.replyOnly && !ro.heartbeatDisabled) {
    QEXNtpTime now{};
    // One reading serves the events below, so their due times are measured from the same moment.
    ok = currentTime(me, &now, method);
    // The first broadcast is due one full period after creation. An infinite rate posts nothing,
    // though the writer is not marked as disabled and can get a finite rate later.
    if (ok && !isZeroTime(rw.heartbeatRate) && !isInfinite(rw.heartbeatRate)) {
      QEXNtpTime at = COMMENDAnonWriterService_addTime(now, rw.heartbeatRate);
      ok = COMMENDAnonWriterService_postEvent(me, &me->broadcastListener, &at, recordWR, rw.heartbeatGeneration,
                                              method) != 0;
    }
    // This first event is due at once instead of after one period. It needs a period that is
    // neither zero nor infinite and a destination that was really made.
    if (ok && !isZeroTime(rw.domainBroadcastPeriod) && !isInfinite(rw.domainBroadcastPeriod) &&
        !QEXNetioWeakReference_isInvalid(&rw.domainBroadcastDestination)) {
      ok = COMMENDAnonWriterService_postEvent(me, &me->domainBroadcastListener, &now, recordWR,
                                              rw.domainBroadcastGeneration, method) != 0;
    }
    // An infinite delay means that liveliness is not timed, so no event is posted until
    // setWriterProperty brings a finite one.
    if (ok && !isInfinite(rw.livelinessDelay)) {
      QEXNtpTime at = COMMENDAnonWriterService_addTime(now, rw.livelinessDelay);
      ok = COMMENDAnonWriterService_postEvent(me, &me->livelinessListener, &at, recordWR, rw.livelinessGeneration,
                                              method) != 0;
    }
  }
  if (!ok) {
    // A failed creation gives back everything it made; events already posted find the record
    // gone and end.
    if (inserted && REDACursor_gotoKeyEqual(writers, nullptr, &writerObjectId)) {
      // The finalizer must not destroy the group a second time.
      auto *stored = const_cast<COMMENDAnonWriterRO *>(
          static_cast<const COMMENDAnonWriterRO *>(REDACursor_getReadOnlyArea(writers)));
      if (stored != nullptr) stored->destinationGroup = nullptr;
      REDACursor_removeRecord(writers, nullptr, nullptr);
    }
    // By now the record no longer points to the group, so the group is destroyed here and just
    // once. The entry ports and the broadcast destination go the same way through the local
    // copies.
    releaseWriterParts(me, &parts, worker);
    // The caller must not be left with a reference to a record that was removed again.
    REDAWeakReference_setInvalid(recordWR);
  }
  REDACursor_finish(writers);
  return ok ? 1 : 0;
}

int COMMENDAnonWriterService_setWriterProperty(COMMENDWriterService *service, const REDAWeakReference *writer,
                                               const COMMENDSrWriterServiceWriterProperty *propertyIn,
                                               REDAWorker *worker) {
  // Compares each timed property with the stored one and restarts just the events whose values
  // changed. An event is replaced by raising its generation and posting a new one with that
  // number. Most stored values are updated at the end and only if all went well, so after a
  // failure a repeated call still sees the difference and tries again.
  const char *method = "COMMENDAnonWriterService_setWriterProperty";
  COMMENDAnonWriterService *me = asService(service);
  const auto *property = reinterpret_cast<const COMMENDAnonWriterServiceWriterProperty *>(propertyIn);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writer == ((void *)0) || property == ((void *)0) || worker == ((void *)0),
                       return 0);
  COMMENDAnonWriterHold hold;
  if (!COMMENDAnonWriterService_enterWriter(me, &hold, writer, nullptr, false, COMMENDAnonWriterMissing::ERROR, method,
                                            worker)) {
    return 0;
  }
  const COMMENDAnonWriterRO *ro = hold.ro;
  COMMENDAnonWriterRW *rw = hold.rw;
  bool ok = true;
  // Reply-only writers and those created with a zero rate have no timed events. For them the clock
  // is not read and just the plain values are taken over.
  const bool timed = !ro->replyOnly && !ro->heartbeatDisabled;
  QEXNtpTime now{};
  if (timed) ok = currentTime(me, &now, method);
  if (ok && timed && !sameTime(property->heartbeatRate, rw->heartbeatRate)) {
    if (isZeroTime(property->heartbeatRate)) {
      // The hold is ended before logging because this branch returns directly and would otherwise
      // leave the cursor open.
      COMMENDAnonWriterService_leaveWriter(&hold);
      // A running writer's periodic event cannot be switched off: that would stop its
      // announcements for good.
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION_s, HEARTBEAT_RATE_ZERO_TEXT);
      QEXLog_onPreconditionFailed();
      return 0;
    }
    // Raised before posting: if the pending event carries 4, the new one carries 5 and the old one
    // no longer matches the record.
    ++rw->heartbeatGeneration;
    QEXNtpTime at = COMMENDAnonWriterService_addTime(now, property->heartbeatRate);
    ok = COMMENDAnonWriterService_postEvent(me, &me->broadcastListener, &at, writer, rw->heartbeatGeneration,
                                            method) != 0;
  }
  // A new destination needs a new event even if the period is unchanged, because the generation
  // may have been raised when the old destination was removed.
  bool newDestination = false;
  if (ok && timed &&
      QEXNetioLocator_compare(&property->domainBroadcastLocator, &rw->domainBroadcastLocator) != 0) {
    // The old destination goes before the new one is added, with the locator and the generation
    // brought in line at once. If the addition then fails, the record consistently says that there
    // is no destination, and the event for the old one is outdated.
    if (validLocator(rw->domainBroadcastLocator)) {
      COMMENDAnonWriterService_removeLoneDestination(me, &rw->domainBroadcastDestination, worker);
      rw->domainBroadcastLocator.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
      ++rw->domainBroadcastGeneration;
    }
    if (validLocator(property->domainBroadcastLocator)) {
      if (COMMENDAnonWriterService_addLoneDestination(me, &rw->domainBroadcastDestination, property->domainBroadcastLocator,
                             rw->transportPriority, ro->aliasList, worker)) {
        rw->domainBroadcastLocator = property->domainBroadcastLocator;
        newDestination = true;
      } else {
        COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_CREATION_FAILURE_s,
                    "domain broadcast multicast destination");
      }
    }
  }
  // Without a destination there is nothing to send to, so no event is posted even if the period
  // changed.
  if (ok && timed && !QEXNetioWeakReference_isInvalid(&rw->domainBroadcastDestination) &&
      (newDestination || !sameTime(property->domainBroadcastPeriod, rw->domainBroadcastPeriod))) {
    // The generation can rise twice in one call, for example from 3 to 4 when the old destination
    // goes and to 5 here. The event posted below carries the last value.
    ++rw->domainBroadcastGeneration;
    // A zero period stops the sending: the pending event is outdated and no other follows.
    // Otherwise the new event is due at once, as in createWriter.
    if (!isZeroTime(property->domainBroadcastPeriod)) {
      ok = COMMENDAnonWriterService_postEvent(me, &me->domainBroadcastListener, &now, writer,
                                              rw->domainBroadcastGeneration, method) != 0;
    }
  }
  if (ok) rw->domainBroadcastPeriod = property->domainBroadcastPeriod;
  // An infinite new delay raises the generation without posting, which ends the timing. A finite
  // one counts from now and not from the last sign of life.
  if (ok && timed && !sameTime(property->livelinessDelay, rw->livelinessDelay)) {
    ++rw->livelinessGeneration;
    if (!isInfinite(property->livelinessDelay)) {
      QEXNtpTime at = COMMENDAnonWriterService_addTime(now, property->livelinessDelay);
      ok = COMMENDAnonWriterService_postEvent(me, &me->livelinessListener, &at, writer, rw->livelinessGeneration,
                                              method) != 0;
    }
  }
  // Reached with ok set only if each needed event was posted. The stored priority is read when
  // destinations are added; the ones that remote readers already have are not changed by this
  // method.
  if (ok) {
    rw->transportPriority = property->transportPriority;
    rw->livelinessDelay = property->livelinessDelay;
    rw->heartbeatRate = property->heartbeatRate;
    rw->replyDelay = property->replyDelay;
    rw->maxReplyBytes = property->maxReplyBytes;
  }
  COMMENDAnonWriterService_leaveWriter(&hold);
  return ok ? 1 : 0;
}

int COMMENDAnonWriterService_destroyWriter(COMMENDWriterService *service, uint32_t writerObjectId,
                                           REDAWorker *worker) {
  // Takes the writer apart from the outside in: it is marked as going, then its remote readers,
  // its groups and its own resources are released, and the record goes last. The readers'
  // destinations belong to the group in the writer record, so that record has to outlive them. The
  // first failure stops the work and returns 0; the writer then stays in the table, still marked.
  const char *method = "COMMENDAnonWriterService_destroyWriter";
  COMMENDAnonWriterService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || worker == nullptr, return 0);
  COMMENDAnonWriterHold hold;
  if (!COMMENDAnonWriterService_enterWriter(me, &hold, nullptr, &writerObjectId, true, COMMENDAnonWriterMissing::ERROR,
                                            method, worker)) {
    return 0;
  }
  REDACursor *writers = hold.cursor;
  const COMMENDAnonWriterRO *ro = hold.ro;
  COMMENDAnonWriterRW *rw = hold.rw;
  // A null sample listener is the mark of a writer being destroyed, and assertRemoteReader adds no
  // reader once it sees it. Raising the three generations outdates the events still pending.
  rw->sampleListener = nullptr;
  ++rw->livelinessGeneration;
  ++rw->heartbeatGeneration;
  ++rw->domainBroadcastGeneration;
  REDACursor_finishReadWriteArea(writers);
  // Tells leaveWriter that the area is already finished. The cursor stays on the record, so ro and
  // its destination group remain usable for the loops below.
  hold.rw = nullptr;

  bool ok = true;
  REDACursor *readers = startCursor(me->remoteReaderCursor, worker, method, COMMEND_ANON_REMOTE_READER_TABLE_NAME, true);
  if (readers == nullptr) ok = false;
  if (ok) {
    // The unknown GUID is all zero and hence the smallest, so the search lands on the first reader
    // of this writer, or on a later writer's record if it has none.
    COMMENDAnonRemoteReaderKey first{writerObjectId, GUID_UNKNOWN};
    bool more = REDACursor_gotoKeyLargerOrEqual(readers, nullptr, &first) != 0;
    while (ok && more) {
      const auto *key = static_cast<const COMMENDAnonRemoteReaderKey *>(REDACursor_getKey(readers));
      // With keys (5, a), (5, b) and (7, c), destroying writer 5 handles the first two and stops
      // at the third.
      if (key == nullptr || key->writerObjectId != writerObjectId) break;
      // Copied because the key belongs to the record, which is removed before the interpreter
      // listener that needs the GUID.
      const COMMENDAnonRemoteReaderKey k = *key;
      auto *r = static_cast<COMMENDAnonRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
      if (r == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s,
                    COMMEND_ANON_REMOTE_READER_TABLE_NAME);
        ok = false;
        break;
      }
      // Must come before the record is removed: the list that leads to the destinations and pool
      // nodes is stored in it.
      releaseReaderDestinations(me, ro->destinationGroup, r, worker);
      REDACursor_finishReadWriteArea(readers);
      if (!REDACursor_removeRecord(readers, nullptr, nullptr)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s,
                    COMMEND_ANON_REMOTE_READER_TABLE_NAME);
        ok = false;
        break;
      }
      removeInterpreterListener(me, k.readerGuid, writerObjectId, method, worker);
      // The cursor moves on from the record just removed, so removing and stepping can be done
      // with the same cursor.
      more = REDACursor_gotoNext(readers) != 0;
    }
  }
  REDACursor *groups = ok ? startCursor(me->groupCursor, worker, method, COMMEND_ANON_GROUP_TABLE_NAME, true) : nullptr;
  if (ok && groups == nullptr) ok = false;
  if (ok) {
    // This start key has to sort at or before each group of the writer, since the scan only moves
    // forward and a group sorting below it would be left behind.
    COMMENDAnonGroupKey first{};
    first.writerOid = writerObjectId;
    first.destinationMessageSizeMax = -1;
    setInvalid(&first.destination);
    bool more = REDACursor_gotoKeyLargerOrEqual(groups, nullptr, &first) != 0;
    while (ok && more) {
      const auto *key = static_cast<const COMMENDAnonGroupKey *>(REDACursor_getKey(groups));
      if (key == nullptr || key->writerOid != writerObjectId) break;
      // Taken out of the key before the record goes, because the destination is released only
      // after a successful removal.
      REDAWeakReference destination = key->destination;
      if (!REDACursor_removeRecord(groups, nullptr, nullptr)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s,
                    COMMEND_ANON_GROUP_TABLE_NAME);
        ok = false;
        break;
      }
      COMMENDAnonWriterService_removeLoneDestination(me, &destination, worker);
      more = REDACursor_gotoNext(groups) != 0;
    }
  }
  if (ok) {
    // The read-write area was finished before the loops, so it is opened again to release the
    // broadcast destination.
    rw = static_cast<COMMENDAnonWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_ANON_WRITER_TABLE_NAME);
      ok = false;
    } else {
      for (int32_t i = 0; i < ro->entryPortCount && i < COMMEND_ANON_ENTRYPORT_MAX; ++i) {
        me->facade->removeEntryport(me->facade, &ro->entryPorts[i], worker);
      }
      ++rw->domainBroadcastGeneration;
      COMMENDAnonWriterService_removeLoneDestination(me, &rw->domainBroadcastDestination, worker);
      rw->domainBroadcastLocator.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
      REDACursor_finishReadWriteArea(writers);
      // The area has to be finished first. The removal hands the record to finalizeWriterRecord,
      // which destroys the destination group, so the group is not destroyed here.
      if (!REDACursor_removeRecord(writers, nullptr, nullptr)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s,
                    COMMEND_ANON_WRITER_TABLE_NAME);
        ok = false;
      }
    }
  }
  // The cursors are finished in the reverse order of their opening. Each may be null if an earlier
  // step failed.
  if (groups != nullptr) REDACursor_finish(groups);
  if (readers != nullptr) REDACursor_finish(readers);
  COMMENDAnonWriterService_leaveWriter(&hold);
  return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Remote readers

int COMMENDAnonWriterService_assertRemoteReader(COMMENDWriterService *service, REDAWeakReference *reader,
                                                int *readerAlreadyExisted, const REDAWeakReference *writer, void *,
                                                const MIGRtpsGuid *guid, const MIGRtpsGuid *, int32_t,
                                                const COMMENDPresReaderRef *,
                                                const COMMENDRemoteReaderProperty *propertyIn, REDAWorker *worker) {
  // Finds or creates the record of one remote reader under the writer and replaces its
  // destinations with the given locators. A new record is also registered with the interpreter, so
  // that submessages from this reader to the writer reach the service. Asserting a known reader
  // again is how its locators are changed. Returns 1 even if no locator can be reached.
  const char *method = "COMMENDAnonWriterService_assertRemoteReader";
  COMMENDAnonWriterService *me = asService(service);
  const auto *property = reinterpret_cast<const COMMENDAnonRemoteReaderProperty *>(propertyIn);
  COMMEND_precondition(SUB, method, me == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, writer == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, guid == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, property == ((void *)0), return 0);
  // The condition names the forbidden case: both output parameters must be null. This service
  // reports neither the reader's reference nor whether it existed, and it refuses callers that
  // expect them.
  COMMEND_precondition(SUB, method, reader != ((void *)0), return 0);
  COMMEND_precondition(SUB, method, readerAlreadyExisted != ((void *)0), return 0);
  COMMEND_preconditionNoText(SUB, method, worker == nullptr, return 0);

  COMMENDAnonWriterHold hold;
  if (!COMMENDAnonWriterService_enterWriter(me, &hold, writer, nullptr, true, COMMENDAnonWriterMissing::ERROR, method,
                                            worker)) {
    return 0;
  }
  REDACursor *writers = hold.cursor;
  // The reader record is created with the writer record's exclusive area, so the same area
  // protects both.
  REDAExclusiveArea *recordEA = REDACursor_getRecordEA(writers);
  const uint32_t writerOid = hold.oid;
  const COMMENDAnonWriterRO *ro = hold.ro;
  COMMENDAnonWriterRW *rw = hold.rw;
  REDACursor *readers = startCursor(me->remoteReaderCursor, worker, method, COMMEND_ANON_REMOTE_READER_TABLE_NAME, true);
  if (readers == nullptr) {
    COMMENDAnonWriterService_leaveWriter(&hold);
    return 0;
  }
  int ok = 0;
  COMMENDAnonRemoteReaderRW *rr = nullptr;
  bool created = false;
  REDAWeakReference readerWR;
  setInvalid(&readerWR);
  // A loop that runs once: each break leads to the common cleanup below, which decides from ok and
  // created what has to be undone.
  do {
    if (rw->sampleListener == nullptr) break;  // being destroyed
    REDAWeakReference writerWR;
    // Fetched before the reader record is touched, so that a failure here leaves nothing to undo.
    // The interpreter listener stores it later.
    if (!REDACursor_getWeakReference(writers, nullptr, &writerWR)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_ANON_WRITER_TABLE_NAME);
      break;
    }
    COMMENDAnonRemoteReaderKey key{writerOid, *guid};
    int existed = 0;
    rr = static_cast<COMMENDAnonRemoteReaderRW *>(
        REDACursor_assertAndModifyReadWriteArea(readers, nullptr, &existed, &readerWR, &key, nullptr, recordEA));
    if (rr == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, COMMEND_ANON_REMOTE_READER_TABLE_NAME);
      break;
    }
    // Only a new record needs its list initialized; an existing one still holds the destinations
    // to be replaced. The created flag later decides on the listener and on whether a failure
    // removes the record.
    if (!existed) {
      created = true;
      REDAInlineList_init(&rr->destinations);
      rr->destinationCount = 0;
    }
    // These two writers keep every peer in one remote reader: the first one asserted is theirs.
    if (isPeerWriter(writerOid) && QEXNetioWeakReference_isInvalid(&rw->peerReader)) rw->peerReader = readerWR;

    // New nodes go to the front of the list, so the old ones stay together at its end. With old
    // nodes A and B and new ones C and D, the list becomes D, C, A, B; oldFirst is A and oldCount
    // is 2, which is enough to remove the old part later.
    REDAInlineListNode *oldFirst = rr->destinations._head.next;
    const int32_t oldCount = rr->destinationCount;
    int32_t added = 0;
    const int32_t listed = property->locators != nullptr ? property->locators->_size : 0;
    bool failed = false;
    for (REDAInlineListNode *n = property->locators != nullptr ? property->locators->_head.next : nullptr;
         n != nullptr; n = n->next) {
      const QEXNetioLocator &locator = reinterpret_cast<const COMMENDAnonLocatorNode *>(n)->locator;
      // The service can exist without a pool, so a missing pool is handled like an exhausted one.
      auto *node = me->destinationPool != nullptr
                       ? static_cast<COMMENDAnonDestinationNode *>(REDAFastBufferPool_getBuffer(me->destinationPool))
                       : nullptr;
      if (node == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "destination");
        failed = true;
        break;
      }
      REDAInlineListNode_init(&node->node);
      setInvalid(&node->destination);
      QEXNetioLocatorInfo info = locatorInfo(locator, rw->transportPriority, ro->aliasList);
      // A locator the sender does not accept is skipped, its node goes back to the pool and the
      // next one is tried. Running out of nodes, in contrast, ends the whole assertion.
      if (QEXNetioSender_addDestination(me->facade->sender, nullptr, nullptr, nullptr, 0, &node->destination,
                                        ro->destinationGroup, &info, worker)) {
        REDAInlineList_addNodeToFrontEA(&rr->destinations, &node->node);
        ++added;
      } else {
        REDAFastBufferPool_returnBuffer(me->destinationPool, node);
      }
    }
    if (failed) {
      // The new destinations go again; the old ones stay as they were.
      for (int32_t i = 0; i < added; ++i) {
        // The nodes added in this call are at the front, so taking the head as many times as were
        // added removes just those and stops before oldFirst.
        auto *node = reinterpret_cast<COMMENDAnonDestinationNode *>(rr->destinations._head.next);
        me->facade->removeDestination(me->facade, ro->destinationGroup, &node->destination, worker);
        REDAInlineList_removeNodeEA(&rr->destinations, &node->node);
        REDAFastBufferPool_returnBuffer(me->destinationPool, node);
      }
      break;
    }
    // Reached when locators were given and none worked. An empty list is not reported: it is a
    // valid way to leave the reader without destinations.
    if (listed > 0 && added == 0) {
      COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &QEX_LOG_CREATION_FAILURE_s, "reachable destination");
      // One rate-limited line for all of the participant's endpoints, naming the first locator.
      const REDAInlineListNode *n = property->locators->_head.next;
      if (n != nullptr) {
        COMMENDFacade_logUnreachableLocator(me->facade, SUB, method, "remote reader", guid,
                                            &reinterpret_cast<const COMMENDAnonLocatorNode *>(n)->locator,
                                            ro->aliasList, false);
      }
    }
    // The old destinations go after the new ones were added, so that the sender's reference
    // counts keep those that are in both lists.
    REDAInlineListNode *n = oldFirst;
    // Walks the old part of the list, and oldCount bounds it. For a new record oldFirst is null
    // and nothing happens.
    for (int32_t i = 0; i < oldCount && n != nullptr; ++i) {
      // Read before the node is unlinked and returned to the pool, after which its link must not
      // be used.
      REDAInlineListNode *next = n->next;
      auto *node = reinterpret_cast<COMMENDAnonDestinationNode *>(n);
      me->facade->removeDestination(me->facade, ro->destinationGroup, &node->destination, worker);
      REDAInlineList_removeNodeEA(&rr->destinations, n);
      REDAFastBufferPool_returnBuffer(me->destinationPool, node);
      n = next;
    }
    rr->destinationCount = added;
    ok = 1;
    // A known reader already has its listener from the first assertion. The storage carries a weak
    // reference to the writer, so the listener does not depend on the record's address.
    if (created) {
      MIGInterpreterListenerStorage storage;
      std::memset(&storage, 0, sizeof storage);
      std::memcpy(storage.octets, &writerWR, sizeof writerWR);
      MIGInterpreterListenerKey lk = listenerKeyOf(*guid, writerOid);
      if (!MIGInterpreter_assertListener(me->facade->interpreter, &lk, &me->submessageListener, &storage, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, "assert interpreter listener");
        ok = 0;
      }
    }
  } while (false);
  if (!ok && created && rr != nullptr) {
    // A reader that could not be made whole does not stay behind.
    releaseReaderDestinations(me, ro->destinationGroup, rr, worker);
    // The peer reference may have been set to this reader a moment ago and must not outlast it, or
    // no later reader could take its place.
    if (QEXNetioWeakReference_sameReferent(&rw->peerReader, &readerWR)) setInvalid(&rw->peerReader);
    REDACursor_finishReadWriteArea(readers);
    // The area is finished already; null keeps the common end from finishing it again.
    rr = nullptr;
    REDACursor_removeRecord(readers, nullptr, nullptr);
  }
  if (rr != nullptr) REDACursor_finishReadWriteArea(readers);
  REDACursor_finish(readers);
  COMMENDAnonWriterService_leaveWriter(&hold);
  return ok;
}

int COMMENDAnonWriterService_removeRemoteReader(COMMENDWriterService *service, uint32_t writerObjectId,
                                                const MIGRtpsGuid *guid, REDAWorker *worker) {
  // Undoes assertRemoteReader for one reader: it clears the peer reference if it names this
  // reader, releases the destinations, and removes the record and then the interpreter listener.
  // An unknown writer or reader is logged and gives 0.
  const char *method = "COMMENDAnonWriterService_removeRemoteReader";
  COMMENDAnonWriterService *me = asService(service);
  COMMEND_precondition(SUB, method, me == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, guid == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, worker == ((void *)0), return 0);
  REDACursor *writers = startCursor(me->writerCursor, worker, method, COMMEND_ANON_WRITER_TABLE_NAME, false);
  if (writers == nullptr) return 0;
  if (!REDACursor_gotoKeyEqual(writers, nullptr, &writerObjectId)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, COMMEND_ANON_WRITER_TABLE_NAME);
    REDACursor_finish(writers);
    return 0;
  }
  // Needed for the destination group, from which the reader's destinations have to be removed.
  const auto *ro = static_cast<const COMMENDAnonWriterRO *>(REDACursor_getReadOnlyArea(writers));
  if (ro == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_GET_READ_ONLY_AREA_FAILURE_s, COMMEND_ANON_WRITER_TABLE_NAME);
    REDACursor_finish(writers);
    return 0;
  }
  REDACursor *readers = startCursor(me->remoteReaderCursor, worker, method, COMMEND_ANON_REMOTE_READER_TABLE_NAME, true);
  if (readers == nullptr) {
    REDACursor_finish(writers);
    return 0;
  }
  int ok = 0;
  COMMENDAnonRemoteReaderKey key{writerObjectId, *guid};
  do {
    // The weak reference is what rw->peerReader can be compared with; the key alone would not do.
    REDAWeakReference readerWR;
    if (!REDACursor_gotoKeyEqual(readers, nullptr, &key) ||
        !REDACursor_getWeakReference(readers, nullptr, &readerWR)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s,
                  COMMEND_ANON_REMOTE_READER_TABLE_NAME);
      break;
    }
    // The writer is opened for changes only once the reader is known to exist, and is finished
    // again before the reader is opened. If a later step fails, the peer reference stays cleared.
    auto *rw = static_cast<COMMENDAnonWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_ANON_WRITER_TABLE_NAME);
      break;
    }
    // Only the removal of the peer reader itself leaves the writer without one.
    if (QEXNetioWeakReference_sameReferent(&rw->peerReader, &readerWR)) setInvalid(&rw->peerReader);
    REDACursor_finishReadWriteArea(writers);
    auto *rr = static_cast<COMMENDAnonRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
    if (rr == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s,
                  COMMEND_ANON_REMOTE_READER_TABLE_NAME);
      break;
    }
    // Done while the record still exists, because the list of destinations is stored in it.
    releaseReaderDestinations(me, ro->destinationGroup, rr, worker);
    REDACursor_finishReadWriteArea(readers);
    if (!REDACursor_removeRecord(readers, nullptr, nullptr)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s,
                  COMMEND_ANON_REMOTE_READER_TABLE_NAME);
      break;
    }
    // The GUID comes from the caller and not from the removed record, so no copy of the key is
    // needed as in destroyWriter.
    removeInterpreterListener(me, *guid, writerObjectId, method, worker);
    ok = 1;
  } while (false);
  REDACursor_finish(readers);
  REDACursor_finish(writers);
  return ok;
}

// Makes no group. It logs a warning, hands back an invalid reference and still returns 1, so a
// caller must test the reference and not the result to learn whether there is a group.
int COMMENDAnonWriterService_assertGroup(COMMENDAnonWriterService *, REDAWeakReference *groupWR, REDAWorker *) {
  COMMEND_log(SUB, QEXLog_LEVEL_WARNING, "COMMENDAnonWriterService_assertGroup", &LOG_SHOULD_NOT_BE_CALLED);
  if (groupWR != nullptr) setInvalid(groupWR);
  return 1;
}

// Changes nothing apart from writing the warning. The group records of a writer are removed in
// destroyWriter.
void COMMENDAnonWriterService_removeGroup(COMMENDAnonWriterService *, REDAWorker *) {
  COMMEND_log(SUB, QEXLog_LEVEL_WARNING, "COMMENDAnonWriterService_removeGroup", &LOG_SHOULD_NOT_BE_CALLED);
}
