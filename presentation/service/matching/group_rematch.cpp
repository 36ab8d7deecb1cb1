/*
 * Rebuilds the descriptions of a service's local endpoints after their group data, partition or
 * topic data changed, and passes the result on. The two notify functions start their cursors, put
 * the new values into one RefreshInput and hand endpoint after endpoint to refreshEndpoint. That
 * function works in two stages: the description is made while the endpoint's record is open, and
 * the match event and the announcement follow once it is closed. A Closing carries what the second
 * stage needs, while its property pointers lead into the Described buffers, which the next
 * endpoint overwrites. A failed endpoint stops neither walk, but only the topic operation reports
 * it in its result.
 */
#include "presentation/service/matching/group_rematch.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "containers/cursor.h"
#include "platform/heap.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_listener_records.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/endpoints/final_reader_property.h"
#include "presentation/service/endpoints/final_writer_property.h"
#include "presentation/service/endpoints/group_endpoint_walk.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/remote/remote_endpoint_assertion.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_record.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
// Serves both as the snooze of posted events and as the due time that a writer's event keeps.
constexpr QEXNtpTime TIME_ZERO = {0, 0};
// Reader kinds that are never announced nor asserted among the service's remote endpoints.
constexpr uint32_t VIRTUAL_SUBSCRIPTION_KIND = 0x3C;
constexpr uint32_t VIRTUAL_CST_READER_KIND = 0x3D;

// An index means something only together with its manager: index 5 under two managers names two
// different records, so both fields have to agree.
bool sameReferent(const REDAWeakReference &a, const REDAWeakReference &b) {
  return a._manager == b._manager && a._referentIndex == b._referentIndex;
}

// What one refresh is told: the group operation's new values, or the topic operation's.
struct RefreshInput {
  // Group operation.
  const PRESSequenceOctet *groupData = nullptr;
  const PRESPartitionQosPolicy *partition = nullptr;
  // Stays false in a topic operation, which therefore neither rewrites an endpoint's partition nor
  // posts a match event.
  bool partitionChanged = false;
  // Topic operation.
  const REDAWeakReference *topicTypeWR = nullptr;
  const PRESSequenceOctet *topicData = nullptr;
  const char *topicName = nullptr;
  const char *typeName = nullptr;
  // The topic reference doubles as the mark of the operation, so a group operation has to leave it
  // null. The pointers of the other operation are null and must not be followed.
  bool topicOperation() const { return topicTypeWR != nullptr; }
};

// The records one operation fills, made once for the whole walk.
struct Described {
  // Both pointers stay null until make() has run. The destructor owns what they lead to.
  PRESPsSrWriterProperty *writer = nullptr;
  PRESPsAnonReaderProperty *reader = nullptr;
  PRESPsRemoteWriterProperty remoteWriter;
  PRESPsRemoteReaderProperty remoteReader;
  // The remote forms live inside the object and are ready from the start, unlike the two final
  // properties, which need make().
  Described() {
    PRESPsRemoteWriterProperty_initialize(&remoteWriter);
    PRESPsRemoteReaderProperty_initialize(&remoteReader);
  }
  // A copy would hold the same two heap pointers and free them a second time.
  Described(const Described &) = delete;
  Described &operator=(const Described &) = delete;
  ~Described() {
    if (writer != nullptr) {
      PRESPsSrWriterProperty_finalize(writer);
      QEXOsapiHeap_freeStructure(writer);
    }
    if (reader != nullptr) {
      PRESPsAnonReaderProperty_finalize(reader);
      QEXOsapiHeap_freeStructure(reader);
    }
  }
  // Has to succeed before the first endpoint is described, because the describing functions write
  // through both pointers without testing them. On false the caller gives up the whole operation.
  bool make(const char *method) {
    if (QEXOsapiHeap_allocateStructure(&writer, "PRESPsSrWriterProperty") == nullptr ||
        QEXOsapiHeap_allocateStructure(&reader, "PRESPsAnonReaderProperty") == nullptr) {
      PRES_logError(SUB, method, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof(PRESPsSrWriterProperty)));
      return false;
    }
    PRESPsSrWriterProperty_initialize(writer);
    PRESPsAnonReaderProperty_initialize(reader);
    return true;
  }
};

// The group record of the endpoint's group, opened through the group cursor; null after the
// logged failure. The caller finishes the area.
void *openGroupOf(REDACursor *groupCursor, const REDAWeakReference &groupWR, const char *groupTable,
                  const char *method) {
  // Moves the shared group cursor to the group of the endpoint at hand. On null no area was
  // opened, so the caller must not finish one; on any other result it has to, before the cursor is
  // used for the next endpoint.
  if (!REDACursor_gotoWeakReference(groupCursor, nullptr, &groupWR)) {
    PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, groupTable);
    return nullptr;
  }
  void *rw = REDACursor_modifyReadWriteArea(groupCursor, nullptr);
  if (rw == nullptr) PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, groupTable);
  return rw;
}

typedef PRESPsServiceEndpointAnnouncement Closing;

// The endpoint's part of its announcement; fillRemote fills its remote form when it is asserted
// locally and answers it.
template <typename Endpoint, typename FillRemote>
void noteAnnouncement(Closing &c, const Endpoint *endpoint, bool matching, int32_t localMatch,
                      const void *finalProperty, FillRemote fillRemote) {
  // GUID and weak reference are copied by value, as they are used after the endpoint's record has
  // been closed.
  c.guid = endpoint->_parent.parent.guid;
  c.endpointWR = endpoint->selfReference;
  c.matching = matching;
  // Both conditions are needed: an endpoint with local matching enabled that takes no part in
  // matching gets no remote form.
  c.selfAsserted = matching && localMatch != 0;
  c.finalProperty = finalProperty;
  // The callback runs only for a self-asserted endpoint, and only now, so whatever the caller
  // changed in the final property beforehand is in the remote form too.
  c.remoteProperty = c.selfAsserted ? fillRemote() : nullptr;
}

// The topic operation's names and topic data in a filled description.
template <typename Final, typename Parameter>
void takeTopicValues(Final *property, Parameter &parameter, const RefreshInput &in) {
  // snprintf ends the text with a null and cuts a name that does not fit: a field of N bytes keeps
  // at most N - 1 characters.
  std::snprintf(property->topicName, sizeof property->topicName, "%s", in.topicName);
  std::snprintf(property->typeName, sizeof property->typeName, "%s", in.typeName);
  parameter.topicDataQosPolicy = *in.topicData;
}

// The writer's description on its open record; false after a logged failure.
bool describeWriter(PRESPsService *service, PRESPsServiceWriterRW *rw, const PRESPsServiceEndpointKey *key,
                    const PRESPsServiceEndpointRO *ro, const RefreshInput &in, REDACursor *groupCursor,
                    Described &d, Closing &c, const char *method, REDAWorker *worker) {
  PRESPsWriter *writer = rw->_endpoint;
  // The group record is needed only for the fill below. Its area is finished before the result is
  // looked at, so a failed fill leaves nothing open.
  auto *groupRW = static_cast<PRESPsServiceWriterGroupRW *>(
      openGroupOf(groupCursor, writer->_group->selfReference, PRES_PS_WRITER_GROUP_TABLE_NAME, method));
  if (groupRW == nullptr) return false;
  const int filled = PRESPsService_fillFinalWriterProperty(service, d.writer, key, ro, rw, groupRW, worker);
  REDACursor_finishReadWriteArea(groupCursor);
  if (!filled) return false;
  PRESPsPublicationParameter &p = d.writer->parameter;
  // The operation's own values are laid over what the fill produced, so the description carries
  // the new data whatever the records hold at this moment.
  if (in.topicOperation()) {
    takeTopicValues(d.writer, p, in);
  } else {
    p.groupDataQosPolicy = *in.groupData;
  }
  // Comes last because the remote form is derived from d.writer, which by now holds the new topic
  // or group values.
  noteAnnouncement(c, writer, (rw->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED) != 0, rw->_localMatch,
                   d.writer, [&] {
                     PRESPsService_fillRemoteWriterPropertyFromFinal(&d.remoteWriter, d.writer, rw);
                     return &d.remoteWriter;
                   });
  return true;
}

bool describeReader(PRESPsService *service, PRESPsServiceReaderRW *rw, const PRESPsServiceEndpointKey *key,
                    const PRESPsServiceEndpointRO *ro, const RefreshInput &in, REDACursor *groupCursor,
                    Described &d, Closing &c, const char *method, REDAWorker *worker) {
  // A group operation hands its new group data straight in. A topic operation passes null, which
  // makes the callee read the data from the reader's group record.
  if (!PRESPsService_describeEnabledReader(service, rw, key, ro, in.topicOperation() ? nullptr : in.groupData,
                                           groupCursor, d.reader, &d.remoteReader, &c, method, worker)) {
    return false;
  }
  if (in.topicOperation()) {
    takeTopicValues(d.reader, d.reader->parameter, in);
    // The call above already filled the remote form, but before the topic values were put in. It
    // is filled once more so that both forms agree.
    if (c.selfAsserted) PRESPsService_fillRemoteReaderPropertyFromFinal(&d.remoteReader, d.reader, rw);
  }
  return true;
}

// Lets refreshEndpoint treat writer and reader records alike, since both keep their partition
// reference under the same field name.
template <typename RW>
REDAWeakReference *partitionOf(RW *rw) {
  return &rw->_groupPartition;
}

// Refreshes the endpoint the cursor stands on. false when it could not be described (logged);
// an endpoint that is not enabled, or not of the topic, is passed over with true.
bool refreshEndpoint(PRESPsService *service, int32_t type, REDACursor *cursor, REDACursor *groupCursor,
                     const RefreshInput &in, Described &d, const char *method, REDAWorker *worker) {
  // Chooses the record layout for the whole function. Type and cursor must belong together,
  // because the area is cast on the strength of this flag alone.
  const bool writer = type == MIG_RTPS_RW_TYPE_WRITER;
  const char *table = PRESPsService_getEndpointTableName(type);
  void *area = REDACursor_modifyReadWriteArea(cursor, nullptr);
  if (area == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
    return false;
  }
  // Declared outside the block below so that it outlives the open area: the block fills it, and
  // the event and the announcement read it.
  Closing c;
  bool described = false;
  bool virtualReader = false;
  {
    // Finishes the area on each way out of the block, the early returns included. What follows the
    // block, listener calls among it, thus runs with the record closed.
    struct AreaEnd {
      REDACursor *cursor;
      ~AreaEnd() { REDACursor_finishReadWriteArea(cursor); }
    } end{cursor};
    const auto *ro = static_cast<const PRESPsServiceEndpointRO *>(REDACursor_getReadOnlyArea(cursor));
    if (ro == nullptr) {
      PRES_logError(SUB, method, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, table);
      return false;
    }
    auto *wrw = writer ? static_cast<PRESPsServiceWriterRW *>(area) : nullptr;
    auto *rrw = writer ? nullptr : static_cast<PRESPsServiceReaderRW *>(area);
    // Disabled endpoints follow the new partition too.
    if (in.partitionChanged &&
        !PRESPsService_updateGroupPartition(service, writer ? partitionOf(wrw) : partitionOf(rrw), in.partition,
                                            worker)) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "copyPartitionFromProperty");
      return false;
    }
    PRESLocalEndpoint *endpoint = writer ? reinterpret_cast<PRESLocalEndpoint *>(wrw->_endpoint)
                                         : reinterpret_cast<PRESLocalEndpoint *>(rrw->_endpoint);
    // Passing over a disabled endpoint counts as success, so it does not turn the result of a
    // topic operation into 0. This test comes after the partition update on purpose, as that one
    // applies in any state.
    if (endpoint == nullptr || endpoint->parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
      return true;
    }
    const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(cursor));
    if (key == nullptr) {
      PRES_logError(SUB, method, &PRESLog_GET_KEY_FAILURE_s, table);
      return false;
    }
    // The topic walk visits the endpoints of all topics, so those of another topic are dropped
    // here. A group operation skips the comparison, its topicTypeWR being null.
    if (in.topicOperation() &&
        !sameReferent(writer ? wrw->_endpoint->topicTypeWR : rrw->_endpoint->topicTypeWR, *in.topicTypeWR)) {
      return true;
    }
    // The low byte of the object id is the kind: 0x0000013C gives 0x3C, a virtual subscription. A
    // writer is never taken for a virtual reader, whatever its kind byte.
    const uint32_t kind = endpoint->parent.guid.objectId & 0xFFu;
    virtualReader = !writer && (kind == VIRTUAL_SUBSCRIPTION_KIND || kind == VIRTUAL_CST_READER_KIND);
    described = writer ? describeWriter(service, wrw, key, ro, in, groupCursor, d, c, method, worker)
                       : describeReader(service, rrw, key, ro, in, groupCursor, d, c, method, worker);
  }
  // Tested only here, after the block, so that the area is already finished. The describing
  // function has logged the cause.
  if (!described) return false;
  // New group data alone posts no event; it travels with the announcement further down. Only a
  // changed partition has the existing matches evaluated again.
  if (in.partitionChanged && c.matching) {
    // A reader's re-evaluation is due now on the participant's clock, a writer's at once.
    QEXNtpTime time = TIME_ZERO;
    QEXClock *clock = service->_clock;
    // Without a clock the time stays zero, and the reader's event is then posted with the same
    // time as a writer's.
    if (!writer && clock != nullptr) clock->getTime(clock, &time);
    // The result is not used: a failed post is logged inside, and the endpoint is still announced.
    PRESPsService_postModifyLocalEndpointEvent(service, &c.endpointWR, c.guid.objectId, &time, method);
  }
  // Virtual readers leave out only the announcement. Their partition, description and match event
  // were handled like those of other readers.
  if (!virtualReader) {
    PRESPsService_announceChangedLocalEndpoint(service, &c.guid, c.finalProperty,
                                               c.selfAsserted ? c.remoteProperty : nullptr, method, worker);
  }
  return true;
}

}  // namespace

bool PRESPsService_describeEnabledReader(PRESPsService *service, PRESPsServiceReaderRW *rw,
                                         const PRESPsServiceEndpointKey *key, const PRESPsServiceEndpointRO *ro,
                                         const PRESSequenceOctet *groupData, REDACursor *groupCursor,
                                         PRESPsAnonReaderProperty *finalProperty,
                                         PRESPsRemoteReaderProperty *remoteProperty,
                                         PRESPsServiceEndpointAnnouncement *out, const char *method,
                                         REDAWorker *worker) {
  PRESPsReader *reader = rw->_endpoint;
  PRESSequenceOctet groupRecordData{};
  // The group cursor is touched only in this branch, so a caller that supplies the data does not
  // depend on the group record being reachable.
  if (groupData == nullptr) {
    auto *groupRW = static_cast<PRESPsServiceReaderGroupRW *>(
        openGroupOf(groupCursor, reader->_group->selfReference, PRES_PS_READER_GROUP_TABLE_NAME, method));
    if (groupRW == nullptr) return false;
    groupRecordData = groupRW->_groupData;
    REDACursor_finishReadWriteArea(groupCursor);
    groupData = &groupRecordData;
  }
  // Taken before the fill so that a failure leaves no trace: an epoch of 7 is 7 again afterwards,
  // and no change is signalled that was never described.
  const int64_t epochBefore = rw->_propertyChangeEpoch;
  if (!PRESPsService_fillFinalReaderProperty(service, finalProperty, key, ro, rw, groupData, &rw->_groupPartition,
                                             worker)) {
    rw->_propertyChangeEpoch = epochBefore;
    return false;
  }
  // Reached only after a successful fill. On failure *out is left as it was, so the caller must
  // not use it then.
  noteAnnouncement(*out, reader, (rw->_readerKindMask & PRES_PS_SERVICE_READER_PROPERTY_MATCHED) != 0, rw->_localMatch,
                   finalProperty, [&] {
                     PRESPsService_fillRemoteReaderPropertyFromFinal(remoteProperty, finalProperty, rw);
                     return remoteProperty;
                   });
  return true;
}

bool PRESPsService_postModifyLocalEndpointEvent(PRESPsService *service, const REDAWeakReference *endpointWR,
                                                uint32_t objectId, const QEXNtpTime *time, const char *method) {
  // The event carries a weak reference and the object id instead of a pointer into the record, so
  // the endpoint may be gone by the time it fires.
  const PRESPsServiceEndpointEventStorage modify{*endpointWR, objectId};
  const QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(modify);
  // A missing facade and a missing generator take the same path as a refused post: one logged
  // failure and false.
  QEXEventGenerator *generator = service->_facade != nullptr ? service->_facade->eventGenerator : nullptr;
  if (generator == nullptr ||
      !generator->postEvent(generator, time, &TIME_ZERO, &service->eventListeners.modifyLocalEndpoint.base, &storage,
                            0)) {
    PRES_logError(SUB, method, &QEX_LOG_ADD_FAILURE_s, "event");
    return false;
  }
  return true;
}

void PRESPsService_announceChangedLocalEndpoint(PRESPsService *service, const MIGRtpsGuid *guid,
                                                const void *finalProperty, const void *remoteProperty,
                                                const char *method, REDAWorker *worker) {
  // Loaded once, so the null tests and the call use the same listener even when another thread
  // replaces it meanwhile.
  PRESPsServiceLocalEndpointConfigListener *listener =
      service->_localEndpointConfigListener.load(std::memory_order_acquire);
  if (listener != nullptr && listener->onAfterLocalEndpointPropertyChanged != nullptr) {
    listener->onAfterLocalEndpointPropertyChanged(listener, guid, finalProperty, worker);
  }
  // The listener has been told by now; a null remote form only leaves out the local assertion.
  if (remoteProperty == nullptr) return;
  // Starts as OK so that a refusal which sets no reason is still logged. Only an explicit IGNORED
  // keeps the log quiet.
  int reason = PRES_RETCODE_OK;
  if (!PRESPsService_assertRemoteEndpointWithLinkEvent(&service->_parent, &reason, guid, remoteProperty, worker) &&
      reason != PRES_RETCODE_IGNORED) {
    PRES_logError(SUB, method, &QEX_LOG_ASSERT_FAILURE_s, "remote endpoint");
  }
}

int PRESPsService_notifyOfGroupDataOrPartitionChange(PRESPsService *service, PRESGroup *group,
                                                     const PRESSequenceOctet *groupData,
                                                     const PRESPartitionQosPolicy *partition, int partitionChanged,
                                                     REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_notifyOfGroupDataOrPartitionChange";
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, group == nullptr, "group == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, groupData == nullptr, "groupData == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, partition == nullptr, "partition == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  // Both endpoint cursors are started before the group's type is known; just one of them is walked
  // later.
  REDACursor *writers = cursors.start(service->tables.writerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK],
                                      PRES_PS_WRITER_TABLE_NAME, false);
  if (writers == nullptr) return 0;
  REDACursor *readers = cursors.start(service->tables.readerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK],
                                      PRES_PS_READER_TABLE_NAME, false);
  if (readers == nullptr) return 0;
  const uint32_t objectId = group->_parent.guid.objectId;
  const int32_t type = PRESPsService_getGroupType(objectId & 0xFFu);
  // A group of neither type has no endpoints to refresh, which counts as success.
  if (type != MIG_RTPS_RW_TYPE_WRITER && type != MIG_RTPS_RW_TYPE_READER) return 1;
  REDACursor *groupCursor = cursors.start(PRESPsService_getGroupCursor(service, type, PRES_PS_SERVICE_GROUP_CURSOR_ENDPOINT),
                                          PRESPsService_getGroupTableName(type), false);
  if (groupCursor == nullptr) return 0;
  // One set of buffers serves the whole walk. Being declared after the cursors, it is destroyed
  // before them.
  Described d;
  if (!d.make(METHOD)) return 0;
  RefreshInput in;
  in.groupData = groupData;
  in.partition = partition;
  in.partitionChanged = partitionChanged != 0;
  PRESPsService_walkGroupEndpointsWithCursor(type == MIG_RTPS_RW_TYPE_WRITER ? writers : readers,
                                             PRESPsService_getEndpointTableName(type), objectId, false, METHOD,
                                             [&](REDACursor *cursor) {
                                               // The result is dropped and true returned, so an
                                               // endpoint that fails, already logged, does not end
                                               // the walk. This function therefore returns 1 even
                                               // when some endpoints could not be refreshed.
                                               refreshEndpoint(service, type, cursor, groupCursor, in, d, METHOD,
                                                               worker);
                                               return true;
                                             });
  return 1;
}

int PRESPsService_notifyOfTopicDataChangeWithStrings(PRESPsService *service, const REDAWeakReference *topicTypeWR,
                                                     const PRESSequenceOctet *topicData, const char *topicName,
                                                     const char *typeName, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_notifyOfTopicDataChangeWithStrings";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || topicTypeWR == nullptr || topicData == nullptr || topicName == nullptr ||
                        typeName == nullptr || worker == nullptr,
                    "service == ((void *)0) || topicTypeWR == ((void *)0) || topicData == ((void *)0) || "
                    "topicName == ((void *)0) || typeName == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  // Index 0 stands for writers and index 1 for readers in all three arrays, so one i always picks
  // a matching cursor, group cursor and type.
  REDACursor *tableCursors[2] = {};
  REDACursor *groupCursors[2] = {};
  const int32_t types[2] = {MIG_RTPS_RW_TYPE_WRITER, MIG_RTPS_RW_TYPE_READER};
  // All four cursors are started before the first endpoint is touched. A cursor that cannot be had
  // thus ends the operation with nothing changed.
  for (int i = 0; i < 2; ++i) {
    tableCursors[i] = cursors.start(PRESPsService_getEndpointCursor(service, types[i], PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION),
                                    PRESPsService_getEndpointTableName(types[i]), false);
    if (tableCursors[i] == nullptr) return 0;
  }
  for (int i = 0; i < 2; ++i) {
    groupCursors[i] = cursors.start(PRESPsService_getGroupCursor(service, types[i], PRES_PS_SERVICE_GROUP_CURSOR_ENDPOINT),
                                    PRESPsService_getGroupTableName(types[i]), false);
    if (groupCursors[i] == nullptr) return 0;
  }
  Described d;
  if (!d.make(METHOD)) return 0;
  RefreshInput in;
  in.topicTypeWR = topicTypeWR;
  in.topicData = topicData;
  in.topicName = topicName;
  in.typeName = typeName;
  // Remembers a failure without ending the walk: if the second of three writers fails, the third
  // writer and the readers are still refreshed, and the result is 0.
  bool all = true;
  for (int i = 0; i < 2; ++i) {  // writers first
    REDACursor_gotoTop(tableCursors[i]);
    while (REDACursor_gotoNext(tableCursors[i])) {
      if (!refreshEndpoint(service, types[i], tableCursors[i], groupCursors[i], in, d, METHOD, worker)) all = false;
    }
  }
  return all ? 1 : 0;
}
