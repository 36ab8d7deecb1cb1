// The local writers and readers of the publish/subscribe service: creation, destruction and
// enabling.
#include "presentation/service/endpoints/service_endpoints.h"

#include <cstring>

#include "platform/heap.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/reader/read_condition.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_lookup.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/group_record.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/writer/inline_qos.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;

// The suffix of each message's name lists its arguments in order: _sd takes a string and then an
// int. The arguments of a log call must follow the format string, or the wrong values are printed.
const QEXLogMessage EXCEED_MAXIMUM_sd = {QEXLog_makeId(M, 8, 0x401), "%s exceed maximum count %d\n"};
const QEXLogMessage RETURN_BUFFER_FAILURE_s = {QEXLog_makeId(M, 8, 0x402), "!return buffer for %s\n"};
const QEXLogMessage SECURITY_FAILURE_xxxxs = {
    QEXLog_makeId(M, 8, 0x403), "[Local Participant: %x %x %x | Local Endpoint: %x] !security function %s\n"};
const QEXLogMessage OBJECT_ID_IN_USE_x = {QEXLog_makeId(M, 8, 0x404), "object id %#x is in use\n"};

// Read from the writer's own property list by turboModeOf, whose result affects which virtual GUID
// a new writer gets.
constexpr const char *TURBO_MODE_PROPERTY = "dds.data_writer.enable_turbo_mode";
// One of these bits is enough to have an endpoint registered with the security plug-ins. Together
// they are 0x1C, so attributes of 0x08 lead to registration and attributes of 0x03 do not.
constexpr uint32_t SECURITY_REGISTRATION_BITS = 0x04 | 0x08 | 0x10;

// Text for the log when endpoint and group don't go together. The test itself is the comparison of
// type and groupType in createLocalEndpoint, so changing this string changes no behaviour.
const char *ENDPOINT_TYPE_TEXT =
    "((((kind) & 0x3F) == 0x02 || ((kind) & 0x3F) == 0x03) ? MIG_RTPS_RW_TYPE_WRITER : ((((kind) & 0x3F) == 0x04 || "
    "((kind) & 0x3F) == 0x07 || ((kind) & 0x3F) == 0x3C || ((kind) & 0x3F) == 0x3D) ? MIG_RTPS_RW_TYPE_READER : "
    "MIG_RTPS_RW_TYPE_UNKNOWN)) != (((groupKind) & 0x0F) == 0x08 ? MIG_RTPS_RW_TYPE_WRITER : (((groupKind) & 0x0F) == "
    "0x09 ? MIG_RTPS_RW_TYPE_READER : (((groupKind) == PRES_GROUP_SUFFIX_NORMAL_USER_VIRTUAL_READER_GROUP) ? "
    "MIG_RTPS_RW_TYPE_READER : MIG_RTPS_RW_TYPE_UNKNOWN)))";

// Used by openLocalEndpoint to refuse an endpoint whose record is still in the table though its
// destruction has begun or ended.
bool isDestroyedState(int32_t state) {
  return state == PRES_ENTITY_STATE_SHUTDOWN_WOKEN || state == PRES_ENTITY_STATE_DESTROYED;
}

int32_t typeOf(const PRESLocalEndpoint *endpoint) { return PRESParticipant_getEndpointType(endpoint->parent.guid.objectId); }

// Falls back to the reader's layout for any type that isn't writer, so an unknown type has to be
// refused before this is used.
const REDAWeakReference *selfReferenceOf(PRESLocalEndpoint *endpoint) {
  return typeOf(endpoint) == MIG_RTPS_RW_TYPE_WRITER ? &reinterpret_cast<PRESPsWriter *>(endpoint)->selfReference
                                                     : &reinterpret_cast<PRESPsReader *>(endpoint)->selfReference;
}

// The reference leads to the group's record in the table that belongs to the group's type; the
// cursor it is used with must have been started on that same table.
const REDAWeakReference *groupSelfReferenceOf(PRESGroup *group) {
  return PRESPsService_getGroupType(group->_parent.guid.objectId) == MIG_RTPS_RW_TYPE_WRITER
             ? &reinterpret_cast<PRESPsWriterGroup *>(group)->selfReference
             : &reinterpret_cast<PRESPsReaderGroup *>(group)->selfReference;
}

PRESLocalEndpoint *endpointOf(int32_t type, void *rw) {
  return type == MIG_RTPS_RW_TYPE_WRITER
             ? reinterpret_cast<PRESLocalEndpoint *>(static_cast<PRESPsServiceWriterRW *>(rw)->_endpoint)
             : reinterpret_cast<PRESLocalEndpoint *>(static_cast<PRESPsServiceReaderRW *>(rw)->_endpoint);
}

void setFailReason(int *failReason, int value) { PRESParticipantTable_setFailReason(failReason, value); }

// An IPv4 multicast address in the last four octets, or an IPv6 multicast address.
bool isMulticast(const QEXNetioLocator &locator) {
  // The first twelve octets zero mark an IPv4 address in the last four. There the top four bits of
  // the first octet decide: 239 is 0xEF, masked 0xE0, so multicast; 192 is 0xC0 and is not.
  // Otherwise a first octet of 0xFF means IPv6 multicast.
  const uint8_t *a = locator.address.network_ordered_value;
  static const uint8_t zero[12] = {};
  if (std::memcmp(a, zero, sizeof zero) == 0 && (a[12] & 0xF0u) == 0xE0u) return true;
  return a[0] == 0xFFu;
}

void returnEndpointGroups(PRESSequenceEndpointGroup *seq, REDAFastBufferPool *pool, const char *table,
                          const char *method) {
  // A sequence without a buffer took nothing from the pool and is skipped. A failed return is
  // logged and no more, so that the caller goes on releasing the other parts.
  if (seq->buffer != nullptr && !PRESParticipant_returnBufferFromSequenceEndpointGroup(seq, pool)) {
    PRES_logError(SUB, method, &RETURN_BUFFER_FAILURE_s, table);
  }
}

void releasePartition(PRESPsService *service, REDAWeakReference *partition, REDAWorker *worker, const char *method) {
  // A reference with no manager means that no partition is held. Afterwards the reference is
  // cleared even if the removal failed, so that a second release can't lower the count twice.
  if (partition->_manager != nullptr && !PRESPsQosTable_removePartition(service, partition, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "removePartition");
  }
  *partition = REDAWeakReference{};
}

// What a creation has done so far, so that a failure takes back exactly that.
struct Progress {
  // The fields of this record are set right after their step has succeeded and not before it, as
  // the cleanup at the end of createLocalEndpoint undoes whatever is marked here.
  bool topicCount = false;
  // Serves as flag and as value: null when no writer count was raised, otherwise the controller
  // whose count has to be lowered again.
  PRESFlowController *flowController = nullptr;
  // Stays false when the key already existed, which keeps the cleanup from removing a record that
  // belongs to another endpoint.
  bool record = false;
  // Separate from record, because kinds that are not counted get a record without raising the user
  // count.
  bool counted = false;
  bool groupCount = false;
  // Tells whether the status condition was initialized; a failure while taking buffers comes
  // earlier and must not finalize it.
  bool condition = false;
};

}  // namespace

void *PRESPsService_openLocalEndpoint(PRESPsServiceCursors &cursors, PRESPsService *me, PRESLocalEndpoint *endpoint,
                                      int slot, bool lock, const char *method, REDACursor **cursorOut) {
  // Contract: on success the record's area is left open, the cursor stands on it, and the caller
  // closes the area once through *cursorOut. On null no area stays open and *cursorOut is not
  // written. The cursor belongs to cursors in both cases.
  const int32_t type = typeOf(endpoint);
  const char *table = PRESPsService_getEndpointTableName(type);
  REDACursor *cursor = cursors.start(PRESPsService_getEndpointCursor(me, type, slot), table, lock);
  if (cursor == nullptr) return nullptr;
  // Positions by the stored reference and not by key. The endpoint object must still be readable
  // at this point, since the reference is taken out of it.
  if (!REDACursor_gotoWeakReference(cursor, nullptr, selfReferenceOf(endpoint))) {
    PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, table);
    return nullptr;
  }
  void *rw = REDACursor_modifyReadWriteArea(cursor, nullptr);
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
    return nullptr;
  }
  PRESLocalEndpoint *object = endpointOf(type, rw);
  // Tested with the area open. A destroyed endpoint counts as an error here and is logged, whereas
  // the walks over all endpoints pass over it silently.
  if (object == nullptr || isDestroyedState(object->parent.state.load(std::memory_order_acquire))) {
    PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, table);
    // This is the one failure that comes after the area was opened, so it has to close it.
    REDACursor_finishReadWriteArea(cursor);
    return nullptr;
  }
  if (cursorOut != nullptr) *cursorOut = cursor;
  return rw;
}

// Makes the file's own selfReferenceOf available to other files; the pointer refers into the
// endpoint object and lasts no longer than that.
const REDAWeakReference *PRESPsService_getLocalEndpointSelfReference(PRESLocalEndpoint *endpoint) {
  return selfReferenceOf(endpoint);
}

// ---------------------------------------------------------------------------------------------
// Releasing an endpoint record's parts
// ---------------------------------------------------------------------------------------------
void PRESPsService_releaseWriterParts(PRESPsService *service, PRESPsServiceWriterRW *rw, REDAWorker *worker) {
  // Gives back what a writer record holds, whether complete or half built: creation calls it after
  // a failure at any step following the insertion of the record. That's why each part has to cope
  // with never having been taken. The record itself is left in the table.
  const char *const METHOD = "PRESPsService_releaseWriterParts";
  if (service == nullptr || rw == nullptr) return;
  // The buffers must go back to the pools that takeWriterBuffers drew them from; writer and reader
  // have separate pools.
  const PRESPsServicePools &pools = service->pools;
  PRESPsService_returnOctets(&rw->_userData, pools.writerUserDataBufferPool, &RETURN_BUFFER_FAILURE_s,
                             PRES_PS_WRITER_TABLE_NAME, METHOD);
  PRESPsService_returnProperties(&rw->_propertyList, pools.writerPropertyBufferPool, &RETURN_BUFFER_FAILURE_s, METHOD);
  returnEndpointGroups(&rw->_availability.required_matched_endpoint_groups, pools.writerEndpointGroupBufferPool,
                       PRES_PS_WRITER_TABLE_NAME, METHOD);
  // A null buffer means that the property had no locator filters or that creation failed earlier;
  // the pool is then not touched.
  if (rw->_locatorFilter._seq_buffer != nullptr &&
      !PRESPsService_returnBufferFromSequenceLocatorFilterProperty(&rw->_locatorFilter,
                                                                   pools.writerLocatorFilterPropertyBufferPool)) {
    PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
  }
  if (rw->_locatorFilterPolicy._seq_buffer != nullptr &&
      !PRESPsService_returnBufferFromSequenceLocatorFilterPolicy(&rw->_locatorFilterPolicy,
                                                                 pools.writerLocatorFilterPolicyBufferPool)) {
    PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
  }
  PRESPsService_returnNameBuffer(&rw->_publicationName.name, pools.writerPublicationNameBufferPool);
  PRESPsService_returnNameBuffer(&rw->_publicationName.roleName, pools.writerPublicationNameBufferPool);
  // Cleared after the return, so the record doesn't keep a pointer to a buffer that the pool may
  // hand out again.
  if (rw->immutableInlineQos._buffer != nullptr) {
    REDAFastBufferPool_returnBuffer(pools.writerInlineQosBufferPool, rw->immutableInlineQos._buffer);
    rw->immutableInlineQos = PRESSequenceOctet{};
  }
  // This array comes from the heap and not from a pool, so it is freed differently from the parts
  // above. The sequence is reset in either case.
  if (rw->_encapsulations._buffer != nullptr) QEXOsapiHeap_freeArray(rw->_encapsulations._buffer);
  rw->_encapsulations = PRESTransportEncapsulationPropertySeq{};
  // Lowers the partition's reference count if the record took a reference. When creation failed
  // before that step the record's reference is still empty and the table's count stays as it is.
  releasePartition(service, &rw->_groupPartition, worker, METHOD);
}

void PRESPsService_releaseReaderParts(PRESPsService *service, PRESPsServiceReaderRW *rw, REDAWorker *worker) {
  // The reader's counterpart of releaseWriterParts, with the same demand: it has to work on a
  // record whose parts were only partly taken.
  const char *const METHOD = "PRESPsService_releaseReaderParts";
  if (service == nullptr || rw == nullptr) return;
  const PRESPsServicePools &pools = service->pools;
  PRESPsService_returnOctets(&rw->_userData, pools.readerUserDataBufferPool, &RETURN_BUFFER_FAILURE_s,
                             PRES_PS_READER_TABLE_NAME, METHOD);
  returnEndpointGroups(&rw->_availability.required_matched_endpoint_groups, pools.readerEndpointGroupBufferPool,
                       PRES_PS_READER_TABLE_NAME, METHOD);
  PRESPsService_returnProperties(&rw->_propertyList, pools.readerPropertyBufferPool, &RETURN_BUFFER_FAILURE_s, METHOD);
  PRESPsService_returnNameBuffer(&rw->_subscriptionName.name, pools.readerSubscriptionNameBufferPool);
  PRESPsService_returnNameBuffer(&rw->_subscriptionName.roleName, pools.readerSubscriptionNameBufferPool);
  // The filter policy and the filter property below are separate buffers from separate pools; a
  // reader may hold one, both or neither, so each has its own test.
  if (rw->contentFilter != nullptr) {
    REDAFastBufferPool_returnBuffer(pools.readerContentFilterPolicyBufferPool, rw->contentFilter);
    rw->contentFilter = nullptr;
  }
  if (rw->_contentFilterProperty.buffer != nullptr) {
    REDAFastBufferPool_returnBuffer(pools.readerFilterPropertyBufferPool, rw->_contentFilterProperty.buffer);
    rw->_contentFilterProperty = PRESContentFilterProperty{};
  }
  // Allocated as a heap array in takeReaderBuffers when the resource limits ask for query
  // condition filters, hence freed and not returned to a pool.
  if (rw->queryConditionFilters != nullptr) QEXOsapiHeap_freeArray(rw->queryConditionFilters);
  rw->queryConditionFilters = nullptr;
  releasePartition(service, &rw->_groupPartition, worker, METHOD);
}

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------
namespace {

}  // namespace

bool PRESPsService_takeWriterBuffers(PRESPsService *me, PRESPsServiceWriterRW *rw, const PRESPsWriterProperty &p,
                       const char *method) {
  // Takes buffers for the parts the property really uses: a length above 0 and no buffer in the
  // record yet. With userData of length 0 no user data buffer is drawn. On false, the buffers
  // taken so far stay in the record, and the caller must release them with releaseWriterParts. The
  // contents are copied later.
  const PRESPsServicePools &pools = me->pools;
  const char *table = PRESPsService_getEndpointTableName(MIG_RTPS_RW_TYPE_WRITER);
  if (p.userData._length > 0 && rw->_userData._buffer == nullptr &&
      !PRESParticipant_getBufferForSequenceOctet(&rw->_userData, pools.writerUserDataBufferPool)) {
    PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, table);
    return false;
  }
  // A missing pool counts as failure here: the property asks for locator filters, but the service
  // has nothing to hold them in.
  if (p.locatorFilter._seq_length > 0 && rw->_locatorFilter._seq_buffer == nullptr &&
      (pools.writerLocatorFilterPropertyBufferPool == nullptr ||
       !PRESPsService_getBufferForSequenceLocatorFilterProperty(&rw->_locatorFilter,
                                                                pools.writerLocatorFilterPropertyBufferPool,
                                                                me->channelSeqMaxLength,
                                                                me->channelFilterExpressionMaxLength))) {
    PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, table);
    return false;
  }
  if (p.locatorFilterPolicy._seq_length > 0 && rw->_locatorFilterPolicy._seq_buffer == nullptr &&
      (pools.writerLocatorFilterPolicyBufferPool == nullptr ||
       !PRESPsService_getBufferForSequenceLocatorFilterPolicy(&rw->_locatorFilterPolicy,
                                                              pools.writerLocatorFilterPolicyBufferPool,
                                                              me->channelSeqMaxLength))) {
    PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, table);
    return false;
  }
  if (p.property._length > 0 && rw->_propertyList._buffer == nullptr &&
      (pools.writerPropertyBufferPool == nullptr ||
       !PRESParticipant_getBufferForSequenceProperty(me->writerPropertyListMaxLength, me->writerPropertyStringMaxLength,
                                                     &rw->_propertyList, pools.writerPropertyBufferPool))) {
    PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, "property");
    return false;
  }
  // The groups have two limits, the number of groups and the total length of their text, and both
  // go into the layout of the buffer.
  if (p.availability.required_matched_endpoint_groups.length > 0 &&
      rw->_availability.required_matched_endpoint_groups.buffer == nullptr &&
      (pools.writerEndpointGroupBufferPool == nullptr ||
       !PRESParticipant_getBufferForSequenceEndpointGroup(me->endpointGroupMaxCount, me->endpointGroupMaxCumulativeLength,
                                                          &rw->_availability.required_matched_endpoint_groups,
                                                          pools.writerEndpointGroupBufferPool))) {
    PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, table);
    return false;
  }
  // Name and role name are separate buffers from the same pool. If the second fails, the first is
  // already in the record and goes back with the rest.
  if (!PRESPsService_takeNameBuffer(&rw->_publicationName.name, p.publicationName.name, pools.writerPublicationNameBufferPool) ||
      !PRESPsService_takeNameBuffer(&rw->_publicationName.roleName, p.publicationName.roleName,
                      pools.writerPublicationNameBufferPool)) {
    PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, table);
    return false;
  }
  return true;
}

bool PRESPsService_takeReaderBuffers(PRESPsService *me, PRESPsServiceReaderRW *rw, const PRESPsReaderProperty &p,
                       const char *method) {
  // Same scheme as for the writer: draw only what is needed and missing, and on false leave what
  // was taken for releaseReaderParts.
  const PRESPsServicePools &pools = me->pools;
  const char *table = PRESPsService_getEndpointTableName(MIG_RTPS_RW_TYPE_READER);
  if (p.userData._length > 0 && rw->_userData._buffer == nullptr &&
      !PRESParticipant_getBufferForSequenceOctet(&rw->_userData, pools.readerUserDataBufferPool)) {
    PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, table);
    return false;
  }
  if (p.property._length > 0 && rw->_propertyList._buffer == nullptr &&
      (pools.readerPropertyBufferPool == nullptr ||
       !PRESParticipant_getBufferForSequenceProperty(me->readerPropertyListMaxLength, me->readerPropertyStringMaxLength,
                                                     &rw->_propertyList, pools.readerPropertyBufferPool))) {
    PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, "property");
    return false;
  }
  if (p.availability.required_matched_endpoint_groups.length > 0 &&
      rw->_availability.required_matched_endpoint_groups.buffer == nullptr &&
      (pools.readerEndpointGroupBufferPool == nullptr ||
       !PRESParticipant_getBufferForSequenceEndpointGroup(me->endpointGroupMaxCount, me->endpointGroupMaxCumulativeLength,
                                                          &rw->_availability.required_matched_endpoint_groups,
                                                          pools.readerEndpointGroupBufferPool))) {
    PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, table);
    return false;
  }
  // The limit decides whether there is an array at all: 0 or a negative value gives none, 8 gives
  // eight entries. Code using the filters must therefore allow for a null array.
  const int32_t filters = p.readerResourceLimits.maxQueryConditionFilters;
  if (filters >= 1 && rw->queryConditionFilters == nullptr && QEXOsapiHeap_allocateArray(&rw->queryConditionFilters, static_cast<size_t>(filters),
                                                 "struct PRESQueryConditionContentFilter") == nullptr) {
    // Logs the number of entries and the size of one, so the size of the failed request is their
    // product.
    PRES_logError(SUB, method, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, filters,
                  static_cast<int>(sizeof(PRESPsQueryConditionFilter)));
    return false;
  }
  if (!PRESPsService_takeNameBuffer(&rw->_subscriptionName.name, p.subscriptionName.name, pools.readerSubscriptionNameBufferPool) ||
      !PRESPsService_takeNameBuffer(&rw->_subscriptionName.roleName, p.subscriptionName.roleName,
                      pools.readerSubscriptionNameBufferPool)) {
    PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, table);
    return false;
  }
  return true;
}

namespace {

// "true", "yes" or "1" in the writer's own property list.
bool turboModeOf(uint32_t objectId, const PRESPsWriterProperty &p) {
  // Built-in writers are answered before the property is looked at, so setting it on one has no
  // effect.
  if (PRESEntity_isBuiltinKind(objectId)) return false;
  int value = 0;
  // Both parts are needed: the look-up says whether the property is there as a boolean, and value
  // says which. A missing property therefore means off.
  return PRESSequenceProperty_getBoolean(&p.property, &value, TURBO_MODE_PROPERTY) && value != 0;
}

}  // namespace

PRESLocalEndpoint *PRESPsService_createLocalEndpoint(PRESService *service, int *failReason, void *autoenable,
                                                     PRESGroup *group, const REDAWeakReference *localTopicWR,
                                                     PRESTypePlugin *typePlugin, int32_t kindOrObjectId,
                                                     const void *property, const void *listener, PRESStatusKind mask,
                                                     REDAWorker *worker) {
  // Makes the endpoint's record in the table and fills it in. Steps that raise a count or take
  // something are noted in done, and a failure undoes them at the end. The endpoint is returned in
  // the created state; enabling it is a separate call. property may be null and then means the
  // defaults; property and listener must be of the writer's or the reader's type, as the kind
  // demands.
  const char *const METHOD = "PRESPsService_createLocalEndpoint";
  // More precise reasons are set by the multicast check and by the functions that receive
  // failReason. Nothing in this body sets it to OK, so callers judge success by the returned
  // pointer.
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr, "me == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, group == nullptr, "group == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, typePlugin == nullptr, "typePlugin == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, localTopicWR == nullptr, "localTopicWR == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  const uint32_t kindOrId = static_cast<uint32_t>(kindOrObjectId);
  // Works for both forms of kindOrObjectId, since the type can be told from a bare kind as well as
  // from a whole object id.
  const int32_t type = PRESParticipant_getEndpointType(kindOrId);
  const int32_t groupType = PRESPsService_getGroupType(group->_parent.guid.objectId);
  // A writer belongs in a writer group and a reader in a reader group. Later casts of the group's
  // record rely on this, as they go by the endpoint's type.
  PRES_precondition(SUB, METHOD, type != groupType, ENDPOINT_TYPE_TEXT, return nullptr);
  PRESPsService *me = PRESPsService_fromService(service);
  PRESParticipant *participant = me->_participant;
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return nullptr);
  QEXLog_preconditionNoText(PRESLog_g_module, SUB, METHOD, type == MIG_RTPS_RW_TYPE_UNKNOWN, return nullptr);
  const bool writer = type == MIG_RTPS_RW_TYPE_WRITER;
  const char *table = PRESPsService_getEndpointTableName(type);
  const char *groupTable = PRESPsService_getGroupTableName(type);
  PRESParticipantSecurity security{};
  PRESParticipant_getSecurity(participant, &security);

  // These are declared outside the branches below because wp or rp may point at them until the
  // function returns.
  PRESPsWriterProperty writerDefault;
  PRESPsReaderProperty readerDefault;
  const PRESPsWriterProperty *wp = nullptr;
  const PRESPsReaderProperty *rp = nullptr;
  if (writer) {
    wp = static_cast<const PRESPsWriterProperty *>(property);
    if (wp == nullptr) {
      PRESPsWriterProperty_initialize(&writerDefault);
      wp = &writerDefault;
    }
  } else {
    rp = static_cast<const PRESPsReaderProperty *>(property);
    if (rp == nullptr) {
      PRESPsReaderProperty_initialize(&readerDefault);
      rp = &readerDefault;
    }
  }

  // Starts with nothing done; the cleanup below reads it, so a new step that takes something needs
  // a field here and its undoing there.
  Progress done;
  PRESLocalEndpoint *result = nullptr;
  PRESPsServiceCursors cursors(worker, METHOD);
  // The cursors and record areas are declared before the loop because both the success path and
  // the cleanup need them afterwards.
  REDACursor *groupCursor = nullptr;
  REDACursor *cursor = nullptr;
  void *groupRw = nullptr;
  void *rw = nullptr;
  const bool counted = PRESEntity_isCountedKind(kindOrId);
  // The body runs once; every failure leaves it with result still null.
  do {
    // The topic's count goes up first and is lowered last in the cleanup, so the topic counts this
    // endpoint for as long as anything of it exists.
    if (!PRESParticipant_changeLocalEndpointCountInLocalTopic(participant, localTopicWR, 1, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "property");
      break;
    }
    done.topicCount = true;
    REDAWeakReference typeObjectWR{};
    // Fetched before any cursor is started and stored in the record later.
    if (!PRESTopic_getTypeObjectWR(localTopicWR, &typeObjectWR, participant, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "TypeObject from topic");
      break;
    }
    groupCursor =
        cursors.start(PRESPsService_getGroupCursor(me, type, PRES_PS_SERVICE_GROUP_CURSOR_ENDPOINT), groupTable, false);
    if (groupCursor == nullptr) break;
    cursor = cursors.start(PRESPsService_getEndpointCursor(me, type, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN), table, true);
    if (cursor == nullptr) break;
    if (!writer) {
      const int32_t count = rp->multicastLocators.count;
      // An empty list is valid. The count is checked before the loop, and the loop tests valid
      // before each access, so a count beyond the maximum never leads to reading past the array.
      // One address that isn't multicast is enough to refuse the list.
      bool valid = count >= 0 && count <= PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE;
      for (int32_t i = 0; valid && i < count; ++i) valid = isMulticast(rp->multicastLocators.locators[i]);
      if (!valid) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "invalid multicast address");
        // Replaces the general error set on entry, so that the caller can tell a bad argument from
        // an inner failure.
        setFailReason(failReason, PRES_RETCODE_BAD_PARAMETER);
        break;
      }
    }
    // The controller counts the writers that use it. The pointer is noted only after the count was
    // raised, so a failed raise isn't lowered again.
    if (writer && wp->publishMode.flowController != nullptr) {
      if (!PRESFlowController_changeWriterCount(wp->publishMode.flowController, 1, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "property");
        break;
      }
      done.flowController = wp->publishMode.flowController;
    }
    uint32_t objectId = kindOrId;
    // Values below 256 are a kind, one byte, for which an id has to be made; larger ones are a
    // whole object id chosen by the caller. So 0x03 asks for a new id, while 0x103 is used as it
    // stands.
    if (kindOrId >= 256) {
      // A chosen id must not be any local endpoint's: the key alone tells apart only the ids of
      // one group.
      const MIGRtpsGuid guid = {participant->_parent.guid.prefix, objectId};
      // The look-up covers the service's entities by GUID and runs before the record is asserted.
      if (PRESPsService_lookupEntity(service, nullptr, &guid, worker) != nullptr) {
        PRES_logError(SUB, METHOD, &OBJECT_ID_IN_USE_x, objectId);
        break;
      }
      PRESPsService_noteChosenObjectId(me, objectId);
    } else {
      objectId = PRESPsService_getUniqueObjectId(me, kindOrId, worker);
      // Zero is the generator's sign of failure and is never used as an id here.
      if (objectId == 0) {
        PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s,
                      writer ? "unique DataWriter object ID" : "unique DataReader object ID");
        break;
      }
    }
    if (!REDACursor_gotoWeakReference(groupCursor, nullptr, groupSelfReferenceOf(group))) {
      PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, groupTable);
      break;
    }
    // The group's exclusive area is passed on to the new record and to the endpoint's status
    // condition, so that all of them are guarded by the same lock. Without an area the group's
    // record isn't opened at all.
    REDAExclusiveArea *groupEa = REDACursor_getRecordEA(groupCursor);
    groupRw = groupEa != nullptr ? REDACursor_modifyReadWriteArea(groupCursor, nullptr) : nullptr;
    if (groupRw == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, groupTable);
      break;
    }
    // Runs before the record exists, so a refused property leaves nothing to release but the
    // counts. The check receives failReason and can give a reason of its own.
    const int checked = writer ? PRESPsServiceWriterProperty_checkProperty(me, failReason, wp)
                               : PRESPsServiceReaderProperty_checkProperty(me, failReason, rp);
    if (!checked) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, writer ? "check writer property" : "check reader property");
      break;
    }
    // A reference, so that the increment further down reaches the service's own counter for the
    // right kind.
    int32_t &userCount = writer ? me->_userWriterCount : me->_userReaderCount;
    const int32_t maximum = writer ? me->writerAllocation.maximal : me->readerAllocation.maximal;
    // A negative maximum means no limit. With a maximum of 4 the fifth endpoint is refused, as the
    // count is then already 4. Kinds that isCountedKind doesn't accept skip the limit and don't
    // use up a place.
    if (counted && maximum >= 0 && userCount >= maximum) {
      PRES_logError(SUB, METHOD, &EXCEED_MAXIMUM_sd, table, maximum);
      break;
    }
    const PRESPsServiceEndpointRO ro = {participant->_property.parameter.protocolVersion,
                                        participant->_property.parameter.vendorId,
                                        participant->_property.parameter.productVersion};
    // Group id first, then endpoint id: this order makes the endpoints of one group adjacent,
    // which the walks within a group need.
    const PRESPsServiceEndpointKey key = {group->_parent.guid.objectId, objectId};
    int alreadyExists = 0;
    REDAWeakReference recordWR{};
    rw = REDACursor_assertAndModifyReadWriteArea(cursor, nullptr, &alreadyExists, &recordWR, &key, &ro, groupEa);
    // If the key exists, the call has opened someone else's record. It is closed again and rw is
    // set to null, while done.record stays false, so the cleanup doesn't touch that record.
    if (rw == nullptr || alreadyExists) {
      if (rw != nullptr) REDACursor_finishReadWriteArea(cursor);
      rw = nullptr;
      PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, table);
      break;
    }
    done.record = true;
    // Raised only once the record is there, so that a refused insertion doesn't use up a place.
    if (counted) {
      ++userCount;
      done.counted = true;
    }
    const MIGRtpsGuid guid = {participant->_parent.guid.prefix, objectId};
    PRESLocalEndpoint *object = nullptr;
    const REDAWeakReference *groupPartition = nullptr;
    if (writer) {
      auto *w = static_cast<PRESPsServiceWriterRW *>(rw);
      auto *g = static_cast<PRESPsServiceWriterGroupRW *>(groupRw);
      w->typeObjectWR = typeObjectWR;
      // From here on a failure leaves a record with some parts filled in; done.record sends it
      // through releaseWriterParts.
      if (!PRESPsService_takeWriterBuffers(me, w, *wp, METHOD)) break;
      groupPartition = &g->_partition;
      object = reinterpret_cast<PRESLocalEndpoint *>(&w->endpoint);
    } else {
      auto *r = static_cast<PRESPsServiceReaderRW *>(rw);
      auto *g = static_cast<PRESPsServiceReaderGroupRW *>(groupRw);
      r->typeObjectWR = typeObjectWR;
      if (!PRESPsService_takeReaderBuffers(me, r, *rp, METHOD)) break;
      groupPartition = &g->_partition;
      object = reinterpret_cast<PRESLocalEndpoint *>(&r->endpoint);
    }
    // A group without a partition has no manager in its reference, and the record's own reference
    // then stays empty. If the raise fails, the reference isn't stored either, so the release
    // doesn't lower a count that never went up.
    if (groupPartition->_manager != nullptr) {
      if (!PRESPsQosTable_incrementPartitionReferenceCount(me, groupPartition, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "incrementPartitionReferenceCount");
        break;
      }
      // The record holds the reference from now on (the property copy below keeps it there).
      (writer ? static_cast<PRESPsServiceWriterRW *>(rw)->_groupPartition
              : static_cast<PRESPsServiceReaderRW *>(rw)->_groupPartition) = *groupPartition;
    }

    // The endpoint object inside the record.
    const PRESPsServiceUserObjectSetting &userObject =
        me->userObjects[writer ? PRES_PS_SERVICE_USER_OBJECT_WRITER : PRES_PS_SERVICE_USER_OBJECT_READER];
    object->parent.guid = guid;
    object->parent.participant = participant;
    // The user object lies in the record behind the endpoint's structure, whose size is passed for
    // that purpose. Writers and readers differ in it, so the size has to match the kind.
    object->parent.userObject =
        PRESPsService_getUserObjectArea(rw, writer ? sizeof(PRESPsServiceWriterRW) : sizeof(PRESPsServiceReaderRW),
                                        &userObject, objectId);
    // The release store pairs with the acquire loads that test the state elsewhere: a thread that
    // sees the created state also sees the GUID and the participant written above.
    object->parent.state.store(PRES_ENTITY_STATE_CREATED, std::memory_order_release);
    object->service = service;
    PRESStatusCondition_initialize(&object->parent.statusCondition, groupEa, worker);
    done.condition = true;
    if (writer) {
      auto *w = static_cast<PRESPsServiceWriterRW *>(rw);
      auto *g = static_cast<PRESPsServiceWriterGroupRW *>(groupRw);
      // Points into the same record. The look-ups and walks get the endpoint through this pointer
      // and take null to mean that there is none.
      w->_endpoint = &w->endpoint;
      // Everything that later reopens the record from an endpoint pointer, such as
      // openLocalEndpoint, goes by this reference, so it must be the one returned by the
      // insertion.
      w->endpoint.selfReference = recordWR;
      w->endpoint._group = &g->group;
      w->endpoint.localTopicWR = *localTopicWR;
      w->endpoint.topicTypeWR = REDAWeakReference{};
      w->_asynchPubThread = nullptr;
      w->_synchronousSampleSizeMax = -1;
      // A group-scope writer of a batching or turbo writer takes the group's virtual GUID when its
      // property names none.
      const bool turbo = turboModeOf(objectId, *wp);
      // Worked through: in a group with group access scope, a batching writer passes the group's
      // writerGuid to the copy below; without batching and turbo mode, or with service.kind 1, it
      // passes its own guid.
      const bool groupVirtualGuid = g->_accessScope == PRES_GROUP_PRESENTATION_QOS && wp->service.kind != 1 &&
                                    (wp->batch.enable != 0 || turbo);
      PRESPsWriterGroupProperty groupProperty{};
      groupProperty.presentation = {g->_accessScope, g->_coherentAccess, g->_orderedAccess};
      // Needs the buffers taken above, as it copies contents into them. The group's access scope
      // and its coherent and ordered flags go along, since they are settings of the group and not
      // part of the writer's property.
      if (!PRESPsServiceWriterRW_copyFromProperty(failReason, w, me, wp, &groupProperty, &g->_partition,
                                                  groupVirtualGuid ? &g->group.originalWriterInfo.writerGuid : &guid, 0, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copyToWriterRW");
        break;
      }
      if (!PRESLocatorFilterQosProperty_copy(&w->_locatorFilter, &wp->locatorFilter)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copyLocatorFilterQosProperty");
        break;
      }
      if (!PRESSequenceLocatorFilterPolicy_copy(&w->_locatorFilterPolicy, &wp->locatorFilterPolicy)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copySequenceLocatorFilterPolicy");
        break;
      }
      // The group's listener and mask are copied into the writer's record, so that
      // setLocalEndpointListener can weigh them without opening the group's record.
      w->groupListener = static_cast<PRESPsWriterListener *>(g->listener);
      w->groupListenerMask = g->listenerMask;
      w->listener = static_cast<PRESPsWriterListener *>(const_cast<void *>(listener));
      w->listenerMask = mask;
      w->_typePlugin = typePlugin;
      // A writer made while its group has coherent changes open joins in that state. The group
      // keeps a depth, the writer a flag: a depth of 2 gives 1, a depth of 0 gives 0.
      w->coherentChangesOpen = g->coherentChangesDepth > 0 ? 1 : 0;
      w->bookkeepingSn[0] = {0, 0};
      w->bookkeepingSn[1] = {0x7FFFFFFF, 0xFFFFFFFFu};
      w->bookkeepingWords[0] = w->bookkeepingWords[1] = 1;
      w->carriedWordOne = 1;
      REDAInlineList_init(&w->carriedList);
      PRESPsWriterStatuses_initialize(&w->statuses);
      // Changed in the group's open record, so the cleanup has to lower it again before that area
      // is closed.
      ++g->_endpointCount;
      done.groupCount = true;
      // Hands the group's setting back, so that the caller can decide whether to enable the
      // endpoint; nothing is enabled here. Not written if creation failed earlier, so the caller
      // should look at it only after success.
      if (autoenable != nullptr) *static_cast<int *>(autoenable) = g->_entityFactoryAutoenable;
      // Comes after the property copy, because serializing reads the writer's record. The buffer
      // is drawn from the pool that releaseWriterParts returns it to.
      const char *topicName = PRESTopic_getTopicNameFromWR(localTopicWR, participant, worker);
      REDABuffer inlineQos{};
      if (topicName == nullptr ||
          !PRESPsWriter_serializeImmutableInlineQos(w, topicName, &inlineQos, me->pools.writerInlineQosBufferPool, 0,
                                                    nullptr, nullptr, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "serializeImmutableInlineQos");
      }
    } else {
      auto *r = static_cast<PRESPsServiceReaderRW *>(rw);
      auto *g = static_cast<PRESPsServiceReaderGroupRW *>(groupRw);
      // From here the reader goes through the same steps as the writer: pointers and references
      // into the record first, then the property, then the listeners and the group's count.
      r->_endpoint = &r->endpoint;
      r->endpoint.selfReference = recordWR;
      r->endpoint._group = &g->group;
      r->endpoint.localTopicWR = *localTopicWR;
      r->endpoint.topicTypeWR = REDAWeakReference{};
      PRESPsReaderGroupProperty groupProperty{};
      groupProperty.presentation = {g->_accessScope, g->_coherentAccess, g->_orderedAccess};
      // Contents go into the buffers that takeReaderBuffers put in the record. The function gets
      // failReason, so it can tell the caller why a property was refused.
      if (!PRESPsServiceReaderRW_copyFromProperty(failReason, r, me, rp, &groupProperty, &g->_partition, 0)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copyToReaderRW");
        break;
      }
      r->groupListener = static_cast<PRESPsReaderListener *>(g->listener);
      r->groupListenerMask = g->listenerMask;
      r->listener = static_cast<PRESPsReaderListener *>(const_cast<void *>(listener));
      r->listenerMask = mask;
      r->_typePlugin = typePlugin;
      r->odbcConnectionGroup = g->odbcConnectionGroup;
      r->carriedWordOne = 1;
      // A list has to be initialized before anything can be added to it or walked, so each one in
      // the array is set up here, before the reader can be reached by its caller.
      for (REDAInlineList &list : r->carriedLists) REDAInlineList_init(&list);
      PRESPsReaderStatuses_initialize(&r->statuses);
      ++g->_endpointCount;
      done.groupCount = true;
      if (autoenable != nullptr) *static_cast<int *>(autoenable) = g->_entityFactoryAutoenable;
    }

    // Protected endpoints are registered with the security plug-ins.
    PRESLocalEndpointSecurity &endpointSecurity = writer ? static_cast<PRESPsServiceWriterRW *>(rw)->endpoint.security
                                                         : static_cast<PRESPsServiceReaderRW *>(rw)->endpoint.security;
    const uint32_t volatileSecure = writer ? 0xFF0202C3u : 0xFF0202C4u;
    // Three conditions: a protection bit is set, there is no handle yet, and the endpoint isn't
    // the one whose id is named volatileSecure for its kind. Attributes of 0 skip the whole block,
    // so an unprotected endpoint can be created without a security forwarder.
    if ((endpointSecurity.attributes.endpointSecurityAttributes & SECURITY_REGISTRATION_BITS) != 0 &&
        endpointSecurity.localCryptoHandle == nullptr && objectId != volatileSecure) {
      // An endpoint that asks for protection is refused when there is no forwarder; it is not
      // created unprotected.
      if (security.forwarder == nullptr) {
        PRES_logError(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "securityForwarder == (0)");
        QEXLog_onPreconditionFailed();
        break;
      }
      // Taken from the endpoint's record and not from the caller's property, so the plug-ins are
      // given the list that the endpoint itself keeps.
      const PRESPropertyQosPolicy &properties =
          writer ? static_cast<PRESPsServiceWriterRW *>(rw)->_propertyList : static_cast<PRESPsServiceReaderRW *>(rw)->_propertyList;
      PRESSecurityHandle handle =
          writer ? security.forwarder->registerLocalDataWriter(participant, security.localInterceptorHandle, &properties)
                 : security.forwarder->registerLocalDataReader(participant, security.localInterceptorHandle, &properties);
      // A null handle is a refusal by the plug-in and undoes the creation; the log names the
      // participant and the endpoint by the parts of the GUID.
      if (handle == nullptr) {
        PRES_logError(SUB, METHOD, &SECURITY_FAILURE_xxxxs, guid.prefix.hostId, guid.prefix.appId,
                      guid.prefix.instanceId, guid.objectId,
                      writer ? "register local datawriter" : "register local datareader");
        break;
      }
      // Registering is the last step that can fail, which is why the cleanup has no handle to give
      // back. A new step that can fail after this one would need that added.
      endpointSecurity.localCryptoHandle = handle;
    }
    // Set here and nowhere else, so a non-null result means that none of the steps above left the
    // loop early.
    result = object;
  } while (false);

  if (result != nullptr) {
    // Both areas are closed on the way out, the endpoint's before the group's. The counts raised
    // stay as they are: they now belong to the endpoint.
    REDACursor_finishReadWriteArea(cursor);
    REDACursor_finishReadWriteArea(groupCursor);
    return result;
  }

  // Nothing of the endpoint stays: its record with what it holds, and every count raised.
  if (done.record) {
    if (writer) {
      auto *w = static_cast<PRESPsServiceWriterRW *>(rw);
      // The parts are released while the record is still open, since their pointers are in it;
      // after the removal they could no longer be found.
      PRESPsService_releaseWriterParts(me, w, worker);
      if (done.condition) PRESStatusCondition_finalize(&w->endpoint._parent.parent.statusCondition, worker);
      // The group's area is still open here, which this needs; it is closed further down, after
      // the endpoint's record is gone.
      if (done.groupCount) --static_cast<PRESPsServiceWriterGroupRW *>(groupRw)->_endpointCount;
    } else {
      auto *r = static_cast<PRESPsServiceReaderRW *>(rw);
      PRESPsService_releaseReaderParts(me, r, worker);
      if (done.condition) PRESStatusCondition_finalize(&r->endpoint._parent.parent.statusCondition, worker);
      if (done.groupCount) --static_cast<PRESPsServiceReaderGroupRW *>(groupRw)->_endpointCount;
    }
    // The area is closed before the removal, and the cursor stays on the record, so that
    // removeRecord takes out this one.
    REDACursor_finishReadWriteArea(cursor);
    if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
      PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, table);
    }
    // Inside the block for done.record, as the count can't have been raised without a record.
    if (done.counted) --(writer ? me->_userWriterCount : me->_userReaderCount);
  }
  // groupRw is null when the failure came before the group's record was opened; there is then no
  // area to close.
  if (groupRw != nullptr) REDACursor_finishReadWriteArea(groupCursor);
  // The cursors are given back explicitly, ahead of the end of the scope, so that the two calls
  // below, which use the same worker, run with none of them held.
  cursors.finishAll();
  if (done.flowController != nullptr) PRESFlowController_changeWriterCount(done.flowController, -1, worker);
  // Last in the cleanup, as it was the first step done: the undoing runs roughly in reverse order.
  if (done.topicCount) PRESParticipant_changeLocalEndpointCountInLocalTopic(participant, localTopicWR, -1, worker);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Destruction and enabling
// ---------------------------------------------------------------------------------------------
int PRESPsService_destroyLocalEndpoint(PRESService *service, int *failReason, PRESGroup *group,
                                       PRESLocalEndpoint *endpoint, REDAWorker *worker) {
  // Checks that endpoint, group and service belong together, finds the records of both and leaves
  // the work to destroyLocalEndpointWithCursor, with the group's record open all the while.
  const char *const METHOD = "PRESPsService_destroyLocalEndpoint";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  // The order of the terms matters: the null tests come first and stop the evaluation, as the
  // later ones read the group out of the endpoint and the service out of the group.
  PRES_precondition(SUB, METHOD,
                    service == nullptr || group == nullptr || endpoint == nullptr || worker == nullptr ||
                        (typeOf(endpoint) == MIG_RTPS_RW_TYPE_WRITER
                             ? reinterpret_cast<PRESGroup *>(reinterpret_cast<PRESPsWriter *>(endpoint)->_group)
                             : reinterpret_cast<PRESGroup *>(reinterpret_cast<PRESPsReader *>(endpoint)->_group)) !=
                            group ||
                        group->service != service,
                    "me == (0) || group == (0) || endpoint == (0) || worker == (0) || endpoint->_group != group || "
                    "group->_service != me",
                    return 0);
  QEXLog_preconditionNoText(PRESLog_g_module, SUB, METHOD, typeOf(endpoint) == MIG_RTPS_RW_TYPE_UNKNOWN, return 0);
  PRESPsService *me = PRESPsService_fromService(service);
  // Matches can be waiting for a remote side's authentication only if authentication is in use, so
  // the removal is skipped otherwise. It takes the object id while the endpoint still exists and
  // runs before any cursor is started here.
  if (PRESParticipant_isAuthenticationEnabled(me->_participant)) {
    PRESPsService_removeLocalEndpointPendingMatches(me, endpoint->parent.guid.objectId, nullptr, worker);
  }
  const int32_t type = typeOf(endpoint);
  const char *table = PRESPsService_getEndpointTableName(type);
  const char *groupTable = PRESPsService_getGroupTableName(type);
  // Declared before cursors, so it is destroyed after them: the cursors are given up while the
  // service's area is still entered.
  PRESPsServiceArea area(me, worker, METHOD);
  if (!area.entered()) return 0;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *groupCursor =
      cursors.start(PRESPsService_getGroupCursor(me, type, PRES_PS_SERVICE_GROUP_CURSOR_ENDPOINT), groupTable, false);
  if (groupCursor == nullptr) return 0;
  // The endpoint is held by the group-walk cursor, as the group's destruction of all its endpoints
  // holds it: the destruction listener then writes the endpoint's disposal on a discovery announcer
  // through the main cursor, which a destruction holding that one would refuse.
  REDACursor *cursor = cursors.start(
      PRESPsService_getEndpointCursor(me, type, PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK), table, true);
  if (cursor == nullptr) return 0;
  if (!REDACursor_gotoWeakReference(groupCursor, nullptr, groupSelfReferenceOf(group))) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, groupTable);
    return 0;
  }
  // From here on each way out has to close the group's area; the endpoint's own record is only
  // positioned on and is not opened in this function.
  void *groupRw = REDACursor_modifyReadWriteArea(groupCursor, nullptr);
  if (groupRw == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, groupTable);
    return 0;
  }
  // Checked with the group's record open. Without a live group there is no endpoint count to keep
  // right, so the call ends with an error.
  if (group->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_DESTROYED) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, groupTable);
    REDACursor_finishReadWriteArea(groupCursor);
    return 0;
  }
  if (!REDACursor_gotoWeakReference(cursor, nullptr, selfReferenceOf(endpoint))) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, table);
    REDACursor_finishReadWriteArea(groupCursor);
    return 0;
  }
  REDACursor_unfreezeReadWriteArea(groupCursor);
  // Gets the group's open record together with the endpoint's cursor, so both can be changed in
  // one go, and failReason, so that it can give the caller its own reason.
  const int ok = PRESPsService_destroyLocalEndpointWithCursor(me, failReason, type, groupRw, cursor, worker);
  if (!ok) {
    PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s,
                  type == MIG_RTPS_RW_TYPE_WRITER ? "local writer" : "local reader");
  }
  // Reached after success and failure alike, which is why ok is kept and not returned at once.
  REDACursor_finishReadWriteArea(groupCursor);
  return ok;
}

int PRESPsService_enableLocalEndpoint(PRESService *service, int *failReason, PRESLocalEndpoint *endpoint,
                                      REDAWorker *worker) {
  // Finds the endpoint's and the group's records, copies out the group settings the endpoint
  // needs, closes both and passes the cursors to enableLocalEndpointWithCursor.
  const char *const METHOD = "PRESPsService_enableLocalEndpoint";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr || endpoint == nullptr || worker == nullptr,
                    "me == (0) || endpoint == (0) || worker == (0)", return 0);
  PRESPsService *me = PRESPsService_fromService(service);
  // Enabling goes from the outside in: participant and service must be enabled before this, and
  // the group is tested further down, once its record is open.
  PRES_precondition(SUB, METHOD,
                    !me->_enabled.load(std::memory_order_acquire) || !PRESParticipant_isEnabled(me->_participant),
                    "!service->_enabled || !PRESParticipant_isEnabled(service->_participant)", return 0);
  const int32_t type = typeOf(endpoint);
  QEXLog_preconditionNoText(PRESLog_g_module, SUB, METHOD, type == MIG_RTPS_RW_TYPE_UNKNOWN, return 0);
  const bool writer = type == MIG_RTPS_RW_TYPE_WRITER;
  const char *groupTable = PRESPsService_getGroupTableName(type);
  PRESPsServiceArea area(me, worker, METHOD);
  if (!area.entered()) return 0;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  // The record is held through the endpoint's announcement, which registers an instance on a
  // built-in writer of this service through the main cursor of the writer table: the record is
  // opened with the cursor of group walks, as a group's enabling opens its endpoints.
  void *rw = PRESPsService_openLocalEndpoint(cursors, me, endpoint, PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK, true,
                                             METHOD, &cursor);
  // Nothing was opened in this case, so a plain return is enough; the log entry has already been
  // written by openLocalEndpoint.
  if (rw == nullptr) return 0;
  REDACursor *groupCursor =
      cursors.start(PRESPsService_getGroupCursor(me, type, PRES_PS_SERVICE_GROUP_CURSOR_ENDPOINT), groupTable, true);
  // The group isn't an argument but is found through the endpoint's record, which is why that
  // record is opened before the group's.
  PRESGroup *group = writer ? reinterpret_cast<PRESGroup *>(static_cast<PRESPsServiceWriterRW *>(rw)->endpoint._group)
                            : reinterpret_cast<PRESGroup *>(static_cast<PRESPsServiceReaderRW *>(rw)->endpoint._group);
  // Stays null if the cursor, the positioning or the opening fails, so that one test below covers
  // all three and closes the endpoint's record.
  void *groupRw = nullptr;
  if (groupCursor != nullptr) {
    if (!REDACursor_gotoWeakReference(groupCursor, nullptr, groupSelfReferenceOf(group))) {
      PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, groupTable);
    } else if ((groupRw = REDACursor_modifyReadWriteArea(groupCursor, nullptr)) == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, groupTable);
    }
  }
  if (groupRw == nullptr) {
    REDACursor_finishReadWriteArea(cursor);
    return 0;
  }
  // Any state but enabled is refused, so an endpoint can't be enabled ahead of its group; both
  // areas are open by now and have to be closed.
  if (group->_parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "group enabled");
    REDACursor_finishReadWriteArea(groupCursor);
    REDACursor_finishReadWriteArea(cursor);
    return 0;
  }
  // Local copies, because both records are closed before the enabling call and their areas may not
  // be read after that.
  PRESSequenceOctet groupData{};
  REDAWeakReference partition{};
  PRESPresentationQosPolicy presentation{};
  // Writer groups alone have this policy. For a reader it keeps its empty value and is not passed
  // on; the call below gets null instead.
  PRESAsynchronousPublisherQosPolicy asynchronousPublisher{};
  if (writer) {
    const auto *g = static_cast<PRESPsServiceWriterGroupRW *>(groupRw);
    groupData = g->_groupData;
    partition = g->_partition;
    presentation = {g->_accessScope, g->_coherentAccess, g->_orderedAccess};
    asynchronousPublisher = g->_asynchronousPublisher;
  } else {
    const auto *g = static_cast<PRESPsServiceReaderGroupRW *>(groupRw);
    groupData = g->_groupData;
    partition = g->_partition;
    presentation = {g->_accessScope, g->_coherentAccess, g->_orderedAccess};
  }
  // Only the areas are closed: both cursors remain positioned on their records, which is how the
  // next call finds the endpoint and the group without looking them up again.
  REDACursor_finishReadWriteArea(groupCursor);
  REDACursor_finishReadWriteArea(cursor);
  // The copied settings and the two cursors must belong to the same endpoint and group. A failure
  // here returns 0 with the fail reason still at the general error set on entry, since failReason
  // isn't passed along.
  if (!PRESPsService_enableLocalEndpointWithCursor(me, type, &groupData, &partition, &presentation,
                                                   writer ? &asynchronousPublisher : nullptr, groupCursor, cursor,
                                                   worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "enable local endpoint");
    return 0;
  }
  return 1;
}
