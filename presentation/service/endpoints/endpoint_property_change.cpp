/*
 * Changes the property of a local writer or reader whose record already exists, enabled or not.
 * The entry point picks writer or reader from the object id, opens the endpoint's record and its
 * group's record, and lets changeWriter or changeReader take pool buffers, copy the new values in,
 * return buffers no longer needed and apply the change. A Closing value carries what is needed out
 * of the records, so that an enabled endpoint's re-matching event and announcement run after the
 * cursors are gone. A refusal up to the copy returns only the buffers this call took.
 */
#include "presentation/service/endpoints/endpoint_property_change.h"

#include "platform/heap.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_pools.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/final_reader_property.h"
#include "presentation/service/endpoints/final_writer_property.h"
#include "presentation/service/endpoints/reader_property_change.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/endpoints/writer_property_change.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/group_rematch.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/remote/remote_endpoint_assertion.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/writer/writer_record.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *METHOD = "PRESPsService_setLocalEndpointProperty";
constexpr QEXNtpTime TIME_ZERO = {0, 0};
// Compared with the group's _accessScope; in changeWriter it is one of the conditions for handing
// the group's virtual guid to the copy.
constexpr int32_t GROUP_ACCESS_SCOPE = 2;
const QEXLogMessage RETURN_BUFFER_FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 8, 0x7A1), "!return buffer for %s\n"};

enum class Kind { Writer, Reader, Other };

// Only the low six bits count; in RTPS the top two bits of the kind octet tell user, built-in and
// vendor entities apart. So an id ending in 0xC2 gives 0x02, a writer, and one ending in 0xC7
// gives 0x07, a reader.
Kind kindOf(uint32_t objectId) {
  switch (objectId & 0x3Fu) {
    case 0x02:
    case 0x03:
      return Kind::Writer;
    case 0x04:
    case 0x07:
    case 0x3C:
    case 0x3D:
      return Kind::Reader;
    default:
      return Kind::Other;
  }
}

// These two kinds are readers to kindOf as well, so their records are changed like other readers';
// the difference is that the closing steps are left out for them.
bool isolatedReader(uint32_t objectId) {
  const uint32_t k = objectId & 0x3Fu;
  return k == 0x3C || k == 0x3D;
}

void setFailReason(int *failReason, int value) { PRESParticipantTable_setFailReason(failReason, value); }

// The variable-length parts of a record that live in pool buffers, and their pools.
struct Parts {
  // The pointers lead to the record's own fields, so a Parts value is a view that holds only while
  // the record's read-write area is open.
  PRESSequenceOctet *userData;
  PRESPropertyQosPolicy *properties;
  PRESSequenceEndpointGroup *groups;
  char **name;
  char **roleName;
  REDAFastBufferPool *userDataPool;
  REDAFastBufferPool *propertyPool;
  REDAFastBufferPool *groupPool;
  REDAFastBufferPool *namePool;
  // Used in the log messages only; a failed return of properties logs "property" instead.
  const char *table;
};

// Which of them hold a buffer.
struct Held {
  // Must be filled before buffers are taken; afterwards a buffer of this call can't be told from
  // one the record had.
  bool userData, properties, groups, name, roleName;
};

Held heldOf(const Parts &p) {
  // Positional, in the order of Held's members.
  return {p.userData->_buffer != nullptr, p.properties->_buffer != nullptr, p.groups->buffer != nullptr,
          *p.name != nullptr, *p.roleName != nullptr};
}

// A part without a buffer counts as returned, so callers need not test first. False means the pool
// refused the buffer, which is logged here.
bool returnOctets(const Parts &p) {
  if (p.userData->_buffer == nullptr) return true;
  if (PRESParticipant_returnBufferFromSequenceOctet(p.userData, p.userDataPool)) return true;
  PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, p.table);
  return false;
}
bool returnProperties(const Parts &p) {
  if (p.properties->_buffer == nullptr) return true;
  if (PRESParticipant_returnBufferFromSequenceProperty(p.properties, p.propertyPool)) return true;
  PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, "property");
  return false;
}
bool returnGroups(const Parts &p) {
  if (p.groups->buffer == nullptr) return true;
  if (PRESParticipant_returnBufferFromSequenceEndpointGroup(p.groups, p.groupPool)) return true;
  PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, p.table);
  return false;
}

// A refused change gives back the buffers this call took, so that the record is as it was.
void returnTaken(const Parts &p, const Held &before) {
  // A part that had a buffer before keeps it. If the record held user data but no groups, only the
  // groups buffer goes back. Parts this call never got to are still null and pass through the
  // helpers unharmed, which is why a half-finished take can use this too. A failed return is
  // logged and not reported further.
  if (!before.userData) returnOctets(p);
  if (!before.properties) returnProperties(p);
  if (!before.groups) returnGroups(p);
  if (!before.name) PRESPsService_returnNameBuffer(p.name, p.namePool);
  if (!before.roleName) PRESPsService_returnNameBuffer(p.roleName, p.namePool);
}

// After the copy, the parts the new property lacks give their buffers back.
template <typename Property>
bool returnAbsent(const Parts &p, const Property &property, const PRESEntityNameQosPolicy &names) {
  // The helper stands left of "&& ok" so that it runs even after an earlier failure: with ok
  // already false, "ok && returnGroups(p)" would skip the call and keep the buffer. The names come
  // as a separate argument because writers and readers hold them in differently named members.
  bool ok = true;
  if (property.userData._length == 0) ok = returnOctets(p) && ok;
  if (property.property._length == 0) ok = returnProperties(p) && ok;
  if (property.availability.required_matched_endpoint_groups.length == 0) ok = returnGroups(p) && ok;
  if (names.name == nullptr) PRESPsService_returnNameBuffer(p.name, p.namePool);
  if (names.roleName == nullptr) PRESPsService_returnNameBuffer(p.roleName, p.namePool);
  return ok;
}

Parts writerParts(PRESPsService *me, PRESPsServiceWriterRW *rw) {
  const PRESPsServicePools &pools = me->pools;
  // Positional, so the order must follow the fields of Parts. The pools share one type, and
  // swapping two of them would compile and send buffers to the wrong pool.
  return {&rw->_userData,
          &rw->_propertyList,
          &rw->_availability.required_matched_endpoint_groups,
          &rw->_publicationName.name,
          &rw->_publicationName.roleName,
          pools.writerUserDataBufferPool,
          pools.writerPropertyBufferPool,
          pools.writerEndpointGroupBufferPool,
          pools.writerPublicationNameBufferPool,
          PRES_PS_WRITER_TABLE_NAME};
}

Parts readerParts(PRESPsService *me, PRESPsServiceReaderRW *rw) {
  const PRESPsServicePools &pools = me->pools;
  return {&rw->_userData,
          &rw->_propertyList,
          &rw->_availability.required_matched_endpoint_groups,
          &rw->_subscriptionName.name,
          &rw->_subscriptionName.roleName,
          pools.readerUserDataBufferPool,
          pools.readerPropertyBufferPool,
          pools.readerEndpointGroupBufferPool,
          pools.readerSubscriptionNameBufferPool,
          PRES_PS_READER_TABLE_NAME};
}

// What an enabled endpoint's closing steps need once the record is given up.
struct Closing {
  // Read once from the endpoint's state while the record is open; every later choice between
  // enabled and disabled uses this value.
  bool enabled = false;
  bool matching = false;
  bool localMatch = false;
  bool isolated = false;
  // Copied, not pointed to, because the closing steps run after the record is given up.
  REDAWeakReference endpointWR{};
  MIGRtpsGuid guid{};
};

// The closing steps of an enabled endpoint: the re-matching event, endpoint discovery and the
// endpoint's own remote image. Their failures are logged only.
void closeChange(PRESPsService *me, const Closing &c, const void *finalProperty, const void *remoteProperty,
                 REDAWorker *worker) {
  // The event is posted before the announcement. The remote image is passed on only when the
  // change affects matching and the endpoint may match locally; otherwise null is passed and the
  // endpoint's final property is announced alone.
  if (c.matching) PRESPsService_postModifyLocalEndpointEvent(me, &c.endpointWR, c.guid.objectId, &TIME_ZERO, METHOD);
  PRESPsService_announceChangedLocalEndpoint(me, &c.guid, finalProperty,
                                             c.matching && c.localMatch ? remoteProperty : nullptr, METHOD, worker);
}

// The writer's steps on its open record; the closing values in *c.
bool changeWriter(PRESPsService *me, int *failReason, PRESPsServiceWriterRW *rw, const PRESPsServiceEndpointKey *key,
                  const PRESPsServiceEndpointRO *ro, PRESPsServiceWriterGroupRW *g, const PRESPsWriterProperty *p,
                  PRESPsSrWriterProperty *finalProperty, PRESPsRemoteWriterProperty *remoteProperty, Closing *c,
                  REDAWorker *worker) {
  PRESPsServiceWriterPropertyChange change{};
  // Comes before any buffer is taken, so a refusal here has nothing to return. It also fills
  // change, whose enableTurboMode is read below.
  if (!PRESPsService_beginWriterPropertyChange(me, failReason, rw, p, c->enabled ? 1 : 0, &change)) return false;
  const Parts parts = writerParts(me, rw);
  const Held before = heldOf(parts);
  if (!PRESPsService_takeWriterBuffers(me, rw, *p, METHOD)) {
    returnTaken(parts, before);
    return false;
  }
  // All three conditions must hold: group access scope, a service kind other than 1, and batching,
  // whether asked for or through turbo mode. With scope 2, service kind 0, batch.enable 0 and
  // turbo mode 1 the guid is passed; with service kind 1 the copy gets null.
  const bool groupVirtualGuid = g->_accessScope == GROUP_ACCESS_SCOPE && p->service.kind != 1 &&
                                (p->batch.enable != 0 || change.enableTurboMode != 0);
  // Presentation and partition belong to the group, not to the property passed in, so they are
  // read from the group's open record.
  PRESPsWriterGroupProperty groupProperty{};
  groupProperty.presentation = {g->_accessScope, g->_coherentAccess, g->_orderedAccess};
  if (!PRESPsServiceWriterRW_copyFromProperty(failReason, rw, me, p, &groupProperty, &g->_partition,
                                              groupVirtualGuid ? &g->group.originalWriterInfo.writerGuid : nullptr,
                                              c->enabled ? 1 : 0, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copyToWriterRW");
    returnTaken(parts, before);
    return false;
  }
  // Only after the copy, since until then the record may still use the old buffers. From here on
  // the buffers belong to the record's new contents, and returnTaken is no longer called.
  if (!returnAbsent(parts, *p, p->publicationName)) return false;
  c->matching = (rw->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED) != 0;
  c->localMatch = rw->_localMatch != 0;
  // Holds pointers into the open records, so it must be used before their areas are finished. A
  // disabled writer passes null instead, as it has nothing to announce.
  const PRESPsServiceWriterAnnouncement announcement{key, ro, g, finalProperty, remoteProperty};
  return PRESPsService_applyWriterPropertyChange(me, failReason, rw, &change, c->enabled ? 1 : 0,
                                                 c->enabled ? &announcement : nullptr, worker) != 0;
}

bool changeReader(PRESPsService *me, int *failReason, PRESPsServiceReaderRW *rw, const PRESPsServiceEndpointKey *key,
                  const PRESPsServiceEndpointRO *ro, PRESPsServiceReaderGroupRW *g, const PRESPsReaderProperty *p,
                  PRESPsAnonReaderProperty *finalProperty, PRESPsRemoteReaderProperty *remoteProperty, Closing *c,
                  REDAWorker *worker) {
  // Saves the old deadline and lease duration before the copy puts the new ones into the record;
  // the apply step needs them to see what changed.
  const PRESPsServiceReaderPropertyChange change{rw->_deadline, rw->_liveliness.leaseDuration};
  const Parts parts = readerParts(me, rw);
  const Held before = heldOf(parts);
  if (!PRESPsService_takeReaderBuffers(me, rw, *p, METHOD)) {
    returnTaken(parts, before);
    return false;
  }
  PRESPsReaderGroupProperty groupProperty{};
  groupProperty.presentation = {g->_accessScope, g->_coherentAccess, g->_orderedAccess};
  if (!PRESPsServiceReaderRW_copyFromProperty(failReason, rw, me, p, &groupProperty, &g->_partition,
                                              c->enabled ? 1 : 0)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copyToReaderRW");
    returnTaken(parts, before);
    return false;
  }
  if (!returnAbsent(parts, *p, p->subscriptionName)) return false;
  // A disabled reader is finished once its record holds the new values; unlike the writer, it
  // skips the apply step altogether.
  if (!c->enabled) return true;
  c->matching = (rw->_readerKindMask & PRES_PS_SERVICE_READER_PROPERTY_MATCHED) != 0;
  c->localMatch = rw->_localMatch != 0;
  const PRESPsServiceReaderAnnouncement announcement{key, ro, g, finalProperty, remoteProperty};
  return PRESPsService_applyReaderPropertyChange(me, failReason, rw, &change, &announcement, worker) != 0;
}

}  // namespace

// Returns 1 on success and 0 on failure. p must point to a PRESPsWriterProperty for a writer and a
// PRESPsReaderProperty for a reader; the cast follows the endpoint's object id alone.
int PRESPsService_setLocalEndpointProperty(PRESService *service, int *failReason, PRESLocalEndpoint *endpoint,
                                           const void *p, REDAWorker *worker) {
  // Set first, so that each early return already reports an error; success overwrites it near the
  // end.
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr || endpoint == nullptr || p == nullptr || worker == nullptr,
                    "me == (0) || endpoint == (0) || p == (0) || worker == (0)", return 0);
  PRESPsService *me = PRESPsService_fromService(service);
  // Declared outside the cursor block, so it outlives the cursors and still covers the closing
  // steps.
  PRESPsServiceArea area(me, worker, METHOD);
  if (!area.entered()) return 0;
  const Kind kind = kindOf(endpoint->parent.guid.objectId);
  QEXLog_preconditionNoText(PRESLog_g_module, SUB, METHOD, kind == Kind::Other, return 0);
  const bool writer = kind == Kind::Writer;
  const int32_t type = writer ? MIG_RTPS_RW_TYPE_WRITER : MIG_RTPS_RW_TYPE_READER;
  const char *groupTable = PRESPsService_getGroupTableName(type);
  const char *table = PRESPsService_getEndpointTableName(type);

  // The records this change writes into, and what the closing steps hand on.
  PRESPsSrWriterProperty *finalWriter = nullptr;
  PRESPsAnonReaderProperty *finalReader = nullptr;
  PRESPsRemoteWriterProperty remoteWriter;
  PRESPsRemoteReaderProperty remoteReader;
  PRESPsRemoteWriterProperty_initialize(&remoteWriter);
  PRESPsRemoteReaderProperty_initialize(&remoteReader);
  Closing closing;
  bool ok = false;
  {
    // The block bounds the cursors' life: they are gone before the closing steps post events and
    // announce.
    PRESPsServiceCursors cursors(worker, METHOD);
    REDACursor *cursor = nullptr;
    // Finds the record and refuses a destroyed endpoint ("%s already destroyed").
    void *rw = PRESPsService_openLocalEndpoint(cursors, me, endpoint, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, true,
                                               METHOD, &cursor);
    if (rw == nullptr) return 0;
    const auto *ro = static_cast<const PRESPsServiceEndpointRO *>(REDACursor_getReadOnlyArea(cursor));
    const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(cursor));
    PRESLocalEndpoint *held = writer ? reinterpret_cast<PRESLocalEndpoint *>(static_cast<PRESPsServiceWriterRW *>(rw)->_endpoint)
                                     : reinterpret_cast<PRESLocalEndpoint *>(static_cast<PRESPsServiceReaderRW *>(rw)->_endpoint);
    void *groupRw = nullptr;
    REDACursor *groupCursor = nullptr;
    // Each failure in this chain leaves groupRw null instead of returning, so that control still
    // reaches the call that finishes the endpoint's read-write area.
    if (ro == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, table);
    } else if (key == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_KEY_FAILURE_s, table);
    } else if (held != endpoint) {
      PRES_precondition(SUB, METHOD, true, writer ? "rwWriter->_endpoint != endpoint" : "rwReader->_endpoint != endpoint",
                        (void)0);
    } else if ((groupCursor = cursors.start(PRESPsService_getGroupCursor(me, type, PRES_PS_SERVICE_GROUP_CURSOR_ENDPOINT),
                                            groupTable, true)) == nullptr) {
      // logged by the start
    } else {
      const REDAWeakReference *groupWR =
          writer ? &static_cast<PRESPsServiceWriterRW *>(rw)->endpoint._group->selfReference
                 : &static_cast<PRESPsServiceReaderRW *>(rw)->endpoint._group->selfReference;
      if (!REDACursor_gotoWeakReference(groupCursor, nullptr, groupWR)) {
        PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, groupTable);
      } else if ((groupRw = REDACursor_modifyReadWriteArea(groupCursor, nullptr)) == nullptr) {
        PRES_logError(SUB, METHOD, writer ? &PRESLog_GET_FAILURE_s : &PRESLog_MODIFY_FAILURE_s, groupTable);
      }
    }
    if (groupRw != nullptr) {
      closing.enabled = endpoint->parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
      closing.guid = endpoint->parent.guid;
      closing.isolated = !writer && isolatedReader(closing.guid.objectId);
      closing.endpointWR = *PRESPsService_getLocalEndpointSelfReference(endpoint);
      // Allocated before the record is touched, so running out of memory leaves it unchanged. A
      // disabled endpoint allocates nothing.
      if (closing.enabled && writer && QEXOsapiHeap_allocateStructure(&finalWriter, "PRESPsSrWriterProperty") != nullptr) {
        PRESPsSrWriterProperty_initialize(finalWriter);
      }
      if (closing.enabled && !writer &&
          QEXOsapiHeap_allocateStructure(&finalReader, "PRESPsAnonReaderProperty") != nullptr) {
        PRESPsAnonReaderProperty_initialize(finalReader);
      }
      // Only one of the two is tried, by kind, so both being null on an enabled endpoint means
      // that the allocation failed.
      if (closing.enabled && finalWriter == nullptr && finalReader == nullptr) {
        PRES_logError(SUB, METHOD, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d,
                      static_cast<int>(writer ? sizeof(PRESPsSrWriterProperty) : sizeof(PRESPsAnonReaderProperty)));
      } else if (writer) {
        ok = changeWriter(me, failReason, static_cast<PRESPsServiceWriterRW *>(rw), key, ro,
                          static_cast<PRESPsServiceWriterGroupRW *>(groupRw),
                          static_cast<const PRESPsWriterProperty *>(p), finalWriter, &remoteWriter, &closing, worker);
      } else {
        ok = changeReader(me, failReason, static_cast<PRESPsServiceReaderRW *>(rw), key, ro,
                          static_cast<PRESPsServiceReaderGroupRW *>(groupRw),
                          static_cast<const PRESPsReaderProperty *>(p), finalReader, &remoteReader, &closing, worker);
      }
      REDACursor_finishReadWriteArea(groupCursor);
    }
    // Reached on success and failure alike, after the group's area, the reverse of the order in
    // which they were opened.
    REDACursor_finishReadWriteArea(cursor);
  }
  // The result is settled here: closeChange returns nothing, so trouble in the closing steps can't
  // turn a stored change into a failure.
  if (ok) {
    setFailReason(failReason, PRES_RETCODE_OK);
    if (closing.enabled && !closing.isolated) {
      if (writer) {
        closeChange(me, closing, finalWriter, &remoteWriter, worker);
      } else {
        closeChange(me, closing, finalReader, &remoteReader, worker);
      }
    }
  }
  // Freed only now because closeChange reads it; a null pointer means it was never allocated, as
  // for a disabled endpoint or a reader.
  if (finalWriter != nullptr) {
    PRESPsSrWriterProperty_finalize(finalWriter);
    QEXOsapiHeap_freeStructure(finalWriter);
  }
  if (finalReader != nullptr) {
    PRESPsAnonReaderProperty_finalize(finalReader);
    QEXOsapiHeap_freeStructure(finalReader);
  }
  return ok ? 1 : 0;
}
