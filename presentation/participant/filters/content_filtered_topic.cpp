/*
 * Ties data readers to content-filtered topics and pushes a topic's filter to them when it
 * changes. A group table holds one record per association, keyed by topic name, topic record and
 * reader, while the topic's own record counts its readers and holds the expression, parameters and
 * compiled data. Association and filter updates share one path: lock both tables through a cursor
 * pair, open the topic's read-write area, pack the filter into a pooled property buffer, sign it
 * and notify the reader's service. The accessors use a topic cursor started without the lock, and
 * some return pointers that still belong to the topic.
 */
#include "presentation/participant/filters/content_filtered_topic.h"

#include <cstddef>
#include <cstring>

#include "containers/string.h"
#include "platform/heap.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/remote/participant_remote_tables.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/participant/topics/topic.h"

const char *const PRES_CONTENT_FILTERED_GROUP_TABLE_NAME = "contentFilteredGroup";

namespace {

constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

// The current length reported is the total the buffer would need up to and including the rejected
// field, terminators counted, not the length of that field alone.
const QEXLogMessage PROPERTY_TOO_LONG_sdd = {
    QEXLog_makeId(M, 1, 0x0C2),
    "!copy content filtered property \"%s\" field: reached maximum length for content filter property (current "
    "length: %d, max. length: %d). Please consider increasing contentfilter_property_max_length parameter under "
    "participant's resource limits.\n"};

constexpr const char *PROPERTY_DATA = "content filtered property data";

PRESService *serviceOf(PRESPsReader *reader) {
  // A reader begins with the local endpoint head, which names its service.
  return reinterpret_cast<PRESLocalEndpoint *>(reader)->service;
}

// Releases the array block with a single aligned free and does not walk the strings, so a
// parameter array handed to this code must come from the matching aligned allocation.
void freeParameters(char **parameters) {
  if (parameters != nullptr) QEXOsapiHeap_freeBufferAligned(parameters);
}

// The worker's cursors on both tables, started, with the group table locked (which, both tables
// sharing the participant's table area, holds the topic table too).
struct CursorPair {
  REDACursor *group = nullptr;
  REDACursor *topic = nullptr;
  // A failed start leaves the remaining pointer null, so callers must test ok() before using
  // either cursor. The destructor still runs after a partial start and finishes whatever was
  // started.
  CursorPair(PRESParticipant *me, REDAWorker *worker, const char *method) {
    group = PRESParticipantTable_startCursor(me->contentFilteredGroupCursorPerWorker, worker, method,
                                             PRES_CONTENT_FILTERED_GROUP_TABLE_NAME, true);
    if (group == nullptr) return;
    topic = PRESParticipantTable_startCursor(me->contentFilteredTopicCursorPerWorker, worker, method,
                                             PRES_CONTENT_FILTERED_TOPIC_TABLE_NAME, false);
  }
  ~CursorPair() {
    // Finished in the reverse order of starting, so the group cursor, the one started with the
    // table lock, is released last.
    if (topic != nullptr) REDACursor_finish(topic);
    if (group != nullptr) REDACursor_finish(group);
  }
  bool ok() const { return group != nullptr && topic != nullptr; }
};

// Positions the worker's topic cursor (started without the lock) on the topic's record.
struct TopicReader {
  REDACursor *cursor = nullptr;
  TopicReader(PRESContentFilteredTopic *topic, REDAWorker *worker, const char *method) {
    PRESParticipant *me = topic->_participant;
    cursor = PRESParticipantTable_startCursor(me->contentFilteredTopicCursorPerWorker, worker, method,
                                              PRES_CONTENT_FILTERED_TOPIC_TABLE_NAME, false);
    // A topic whose record cannot be reached ends with a null cursor. It is finished here and
    // cleared so that the destructor does not finish it twice, and callers need only the one null
    // test.
    if (cursor != nullptr && !REDACursor_gotoWeakReference(cursor, nullptr, &topic->_selfWR)) {
      PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, PRES_CONTENT_FILTERED_TOPIC_TABLE_NAME);
      REDACursor_finish(cursor);
      cursor = nullptr;
    }
  }
  ~TopicReader() {
    if (cursor != nullptr) REDACursor_finish(cursor);
  }
  // Copies sizeof(T) bytes starting at the given offset of the read-write area, so the offset must
  // be that of a field of exactly type T. Like ro() and key(), it requires a cursor that is not
  // null.
  template <typename T>
  bool read(T *out, size_t offset) {
    return REDACursor_copyReadWriteArea(cursor, nullptr, out, static_cast<int>(sizeof(T)), static_cast<int>(offset),
                                        0) != 0;
  }
  const PRESContentFilteredTopicRO *ro() {
    return static_cast<const PRESContentFilteredTopicRO *>(REDACursor_getReadOnlyArea(cursor));
  }
  const PRESContentFilteredTopicKey *key() {
    return static_cast<const PRESContentFilteredTopicKey *>(REDACursor_getKey(cursor));
  }
};

bool sameWeakReference(const REDAWeakReference &a, const REDAWeakReference &b) {
  return REDAWeakReference_compare(&a, &b) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The group table

int32_t PRESContentFilteredGroupKey_compare(const void *left, const void *right) {
  // The order is name, then topic record, then reader address. This keeps the readers of one topic
  // next to each other, which the update walk depends on: it seeks to the topic's first record and
  // stops at the first one that differs.
  const auto *a = static_cast<const PRESContentFilteredGroupKey *>(left);
  const auto *b = static_cast<const PRESContentFilteredGroupKey *>(right);
  if (int32_t r = REDAWeakReference_compare(&a->nameWR, &b->nameWR)) return r;
  if (int32_t r = REDAWeakReference_compare(&a->topicRecordWR, &b->topicRecordWR)) return r;
  return PRESParticipantTable_compareAddress(a->reader, b->reader);
}

// The service is the only read-only field compared, so two areas are equal when they name the same
// service object.
int32_t PRESContentFilteredGroupRO_compare(const void *left, const void *right) {
  return PRESParticipantTable_compareAddress(static_cast<const PRESContentFilteredGroupRO *>(left)->service,
                                             static_cast<const PRESContentFilteredGroupRO *>(right)->service);
}

void PRESContentFilteredGroupRO_print(const void *ro, const char *description, int32_t indent) {
  REDAString_printIndent(indent);
  QEXLog_printf("%s: %p\n", description != nullptr ? description : "",
                static_cast<void *>(static_cast<const PRESContentFilteredGroupRO *>(ro)->service));
}

int PRESParticipant_createContentFilteredGroupTable(PRESParticipant *me, REDAWorker *worker) {
  REDAOrderedDataType key, ro;
  REDAOrderedDataType_define(&key, sizeof(PRESContentFilteredGroupKey), alignof(PRESContentFilteredGroupKey),
                             &PRESContentFilteredGroupKey_compare, nullptr);
  // No read-write type is passed to the create call below: a group record is fully described by
  // its key and its service, and it is added or removed as a whole rather than edited.
  REDAOrderedDataType_define(&ro, sizeof(PRESContentFilteredGroupRO), alignof(PRESContentFilteredGroupRO),
                             &PRESContentFilteredGroupRO_compare, &PRESContentFilteredGroupRO_print);
  // All readers of one topic share a bucket: the hash looks at the name alone.
  const REDAHashDefinition hash = {&PRESParticipantTable_hashWeakReference,
                                   me->_property.contentFilteredTopicTable.hashBucketCount};
  // Hash and growth settings are borrowed from the content-filtered topic table, so changing that
  // table's limits resizes this one too.
  const REDAFastBufferPoolGrowthProperty growth = me->_property.contentFilteredTopicTable.growth;
  return PRESParticipantTable_create(me->tableDatabase, &me->contentFilteredGroupTable,
                                     &me->contentFilteredGroupCursorPerWorker, 1,
                                     PRES_CONTENT_FILTERED_GROUP_TABLE_NAME, &key, &ro, nullptr, &hash, me->tableEa,
                                     nullptr, nullptr, &growth, "PRESParticipant_new", worker);
}

void PRESParticipant_destroyContentFilteredGroupTable(PRESParticipant *me, REDAWorker *worker) {
  PRESParticipantTable_destroy(me->tableDatabase, &me->contentFilteredGroupTable,
                               &me->contentFilteredGroupCursorPerWorker, 1, worker);
}

// ---------------------------------------------------------------------------------------------
// The filter property

int PRESContentFilteredTopic_createFilterProperty(PRESParticipant *me, PRESContentFilterProperty *property,
                                                  const PRESContentFilteredTopicKey *topicKey,
                                                  const PRESContentFilteredTopicRO *topicRO,
                                                  const PRESContentFilteredTopicRW *topicRW, REDAWorker *worker) {
  // Packs the topic's filter into one pool buffer as consecutive terminated strings. On success
  // the caller owns the buffer and must give it back with
  // PRESContentFilteredTopic_deleteFilterProperty; on failure the property is left empty.
  const char *const METHOD = "PRESContentFilteredTopic_createFilterProperty";
  *property = PRESContentFilterProperty{};
  // A participant without a property pool is treated just like an exhausted pool: the failure is
  // logged and 0 is returned.
  char *buffer = me->contentFilterPropertyPool == nullptr
                     ? nullptr
                     : static_cast<char *>(REDAFastBufferPool_getBuffer(me->contentFilterPropertyPool));
  if (buffer == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, "content filter property");
    return 0;
  }
  const int32_t size = REDAFastBufferPool_getBufferSize(me->contentFilterPropertyPool);
  property->buffer = buffer;
  property->maximum = size;
  int32_t used = 0;
  // Appends one string with its terminator; false (logged) when it does not fit.
  auto append = [&](const char *text, const char *label, char **field) {
    const auto length = static_cast<int64_t>(std::strlen(text)) + 1;
    // The sum is done in 64 bits, so a very long string cannot wrap it. An exact fit is accepted:
    // with 31 bytes used, the parameter "10" needs 3 more and fits a buffer of 34 but not one of
    // 33.
    if (used + length > size) {
      PRES_logError(SUB, METHOD, &PROPERTY_TOO_LONG_sdd, label, static_cast<int>(used + length), size);
      return false;
    }
    std::memcpy(buffer + used, text, static_cast<size_t>(length));
    // Parameters pass no field, because only the start of their run is recorded; a consumer finds
    // the later ones by stepping over terminators.
    if (field != nullptr) *field = buffer + used;
    used += static_cast<int32_t>(length);
    return true;
  };
  const char *name = PRESParticipant_getStringFromStringWeakReference(me, &topicKey->nameWR, worker);
  const char *related = PRESTopic_getTopicName(topicRO->_related_topic, worker);
  const char *filterName = PRESParticipant_getContentFilterTypeName(me, &topicRO->filterTypeWR, worker);
  bool ok = name != nullptr && related != nullptr;
  // The filter name comes from the filter type's record, so it is null when that type can no
  // longer be resolved. Without it the receiver could not tell which filter the expression belongs
  // to, so the whole property is refused.
  if (ok && filterName == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "filter name");
    ok = false;
  }
  // The order of these calls is the layout of the buffer, and the first failure stops the rest.
  // For example "cft", "Square", "QEXSQLFILTER" and "x > %0" take 4, 7, 13 and 7 bytes, which
  // leaves 31 used.
  ok = ok && append(name, "content filter name", &property->contentFilterName) &&
       append(related, "related topic name", &property->relatedTopicName) &&
       append(filterName, "filter name", &property->filterName) &&
       append(topicRW->_filterExpression != nullptr ? topicRW->_filterExpression : "", "filter expression",
              &property->filterExpression);
  // Set even when there are no parameters; parameterCount, not this pointer, tells whether
  // anything follows. In the example above the run starts at offset 31, and one parameter "10"
  // brings the final length to 34.
  property->parameters = buffer + used;
  for (int32_t i = 0; ok && i < topicRW->_filterParameterLength; ++i) {
    // A null entry is stored as an empty string, taking one byte, so that the positions of the
    // parameters after it do not shift.
    const char *parameter = topicRW->_filterParameters[i] != nullptr ? topicRW->_filterParameters[i] : "";
    ok = append(parameter, "filter parameters", nullptr);
  }
  if (!ok) {
    // The buffer goes back to the pool and the property is cleared, so a caller that deletes the
    // property again after a failure does nothing.
    PRESContentFilteredTopic_deleteFilterProperty(me, property);
    return 0;
  }
  property->parameterCount = topicRW->_filterParameterLength;
  property->length = used;
  return 1;
}

void PRESContentFilteredTopic_deleteFilterProperty(PRESParticipant *me, PRESContentFilterProperty *property) {
  // The buffer must have come from this participant's pool. Clearing the property afterwards drops
  // the pointers into the returned buffer and makes a second call harmless.
  if (property->buffer != nullptr) REDAFastBufferPool_returnBuffer(me->contentFilterPropertyPool, property->buffer);
  *property = PRESContentFilterProperty{};
}

int PRESContentFilterProperty_copyToBuffer(PRESContentFilterProperty *dst, const PRESContentFilterProperty *src) {
  // The caller supplies dst with its own buffer and maximum already set; this is a deep copy into
  // that storage, with no allocation. A missing or too small buffer is refused before anything is
  // written.
  if (dst->buffer == nullptr || dst->maximum < src->length) return 0;
  int32_t used = 0;
  // Each copy is checked against the destination as well: a source whose strings pass its
  // stated length never writes past the buffer.
  auto copy = [&](const char *text, char **field) {
    // A null source string stays null in the copy and takes no space, which keeps it distinct from
    // an empty string, stored as one terminator byte.
    if (text == nullptr) {
      *field = nullptr;
      return true;
    }
    const auto length = static_cast<int64_t>(std::strlen(text)) + 1;
    if (used + length > dst->maximum) return false;
    std::memcpy(dst->buffer + used, text, static_cast<size_t>(length));
    *field = dst->buffer + used;
    used += static_cast<int32_t>(length);
    return true;
  };
  if (!copy(src->contentFilterName, &dst->contentFilterName) ||
      !copy(src->relatedTopicName, &dst->relatedTopicName) || !copy(src->filterName, &dst->filterName) ||
      !copy(src->filterExpression, &dst->filterExpression)) {
    return 0;
  }
  // Fields are pointed at the destination's own bytes rather than copied from the source, so the
  // copy stays usable after the source buffer goes back to its pool.
  dst->parameters = dst->buffer + used;
  dst->parameterCount = 0;
  const char *parameter = src->parameters;
  // The parameters are read as a packed run: after "10" the pointer moves 3 bytes to the next
  // string. The source must therefore hold at least parameterCount terminated strings. If one does
  // not fit, the method returns 0 with dst partly filled, and the caller must not use it.
  for (int32_t i = 0; parameter != nullptr && i < src->parameterCount; ++i) {
    char *copied = nullptr;
    if (!copy(parameter, &copied)) return 0;
    parameter += std::strlen(parameter) + 1;
    ++dst->parameterCount;
  }
  dst->length = src->length;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Readers

int PRESContentFilteredTopic_associateReader(PRESContentFilteredTopic *topic, PRESPsReader *reader, int *failReason,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESContentFilteredTopic_associateReader";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, topic == nullptr || reader == nullptr || worker == nullptr,
                    "topic == ((void *)0) || reader == ((void *)0) || worker == ((void *)0)", return 0);
  PRESParticipant *me = topic->_participant;
  CursorPair cursors(me, worker, METHOD);
  if (!cursors.ok()) return 0;
  if (!REDACursor_gotoWeakReference(cursors.topic, nullptr, &topic->_selfWR)) {
    PRES_logError(SUB, METHOD, &PRESLog_INVALID_CONTENT_FILTERED_TOPIC);
    return 0;
  }
  const PRESContentFilteredTopicKey topicKey =
      *static_cast<const PRESContentFilteredTopicKey *>(REDACursor_getKey(cursors.topic));
  const PRESContentFilteredTopicRO topicRO =
      *static_cast<const PRESContentFilteredTopicRO *>(REDACursor_getReadOnlyArea(cursors.topic));
  // From here on the method has one exit, because this area has to be finished before the
  // destructor of the cursor pair finishes the cursor it was opened on.
  auto *topicRW = static_cast<PRESContentFilteredTopicRW *>(REDACursor_modifyReadWriteArea(cursors.topic, nullptr));
  if (topicRW == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_CONTENT_FILTERED_TOPIC_TABLE_NAME);
    return 0;
  }
  int result = 0;
  PRESContentFilterProperty property{};
  PRESService *service = serviceOf(reader);
  // The property is built before the group record is asserted, so a filter too long for the buffer
  // leaves both the group table and the reader count unchanged.
  if (!PRESContentFilteredTopic_createFilterProperty(me, &property, &topicKey, &topicRO, topicRW, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, PROPERTY_DATA);
  } else {
    // The topic's own weak reference is part of the key, so each record leads straight back to its
    // topic; disassociation uses this to find the count it must lower.
    const PRESContentFilteredGroupKey groupKey{topicKey.nameWR, topic->_selfWR, reader};
    const PRESContentFilteredGroupRO groupRO{service};
    int exists = 0;
    if (!REDACursor_assertRecord(cursors.group, nullptr, &exists, nullptr, &groupKey, &groupRO)) {
      PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, PRES_CONTENT_FILTERED_GROUP_TABLE_NAME);
    } else {
      // A reader associated again keeps its one record and its one count.
      if (!exists) ++topicRW->_numLocalEndpoint;
      PRESContentFilterPolicy &policy = topicRW->property.mutable_.filterPolicy;
      // The signature is stored in the topic's record first and then passed on with the policy, so
      // the reader's service gets the signature that matches the property sent in the same call.
      PRESContentFilterProperty_computeSignature(&property, policy.signature);
      result = service->notifyOfContentFilterPolicyChange(service, reader, 1, &policy, &property, worker);
    }
  }
  // Runs for failures too; when the property could not be built its buffer is null and this call
  // only clears it.
  PRESContentFilteredTopic_deleteFilterProperty(me, &property);
  REDACursor_finishReadWriteArea(cursors.topic);
  return result;
}

int PRESContentFilteredTopic_disassociateReader(PRESParticipant *participant, PRESPsReader *reader,
                                                int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESContentFilteredTopic_disassociateReader";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, reader == nullptr || worker == nullptr,
                    "reader == ((void *)0) || worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == ((void *)0)", return 0);
  CursorPair cursors(participant, worker, METHOD);
  if (!cursors.ok()) return 0;
  PRESService *service = serviceOf(reader);
  // The key starts with the topic name, which the caller does not supply, so the whole group table
  // is scanned. The cost grows with the number of associations in the participant, not with those
  // of one topic.
  for (REDACursor_gotoTop(cursors.group); REDACursor_gotoNext(cursors.group);) {
    const auto *key = static_cast<const PRESContentFilteredGroupKey *>(REDACursor_getKey(cursors.group));
    const auto *ro = static_cast<const PRESContentFilteredGroupRO *>(REDACursor_getReadOnlyArea(cursors.group));
    if (key->reader != reader || ro->service != service) continue;
    // The topic is reached and opened before the group record is removed: its reference is read
    // from that record's key, and a failure here leaves the record and the count in agreement.
    if (!REDACursor_gotoWeakReference(cursors.topic, nullptr, &key->topicRecordWR)) {
      PRES_logError(SUB, METHOD, &PRESLog_INVALID_CONTENT_FILTERED_TOPIC);
      return 0;
    }
    auto *topicRW =
        static_cast<PRESContentFilteredTopicRW *>(REDACursor_modifyReadWriteArea(cursors.topic, nullptr));
    if (topicRW == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_CONTENT_FILTERED_TOPIC_TABLE_NAME);
      return 0;
    }
    int ok = REDACursor_removeRecord(cursors.group, nullptr, nullptr);
    if (!ok) {
      PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, PRES_CONTENT_FILTERED_GROUP_TABLE_NAME);
    } else {
      // Lowered only once the record is really gone, so that _numLocalEndpoint keeps matching the
      // number of group records for this topic.
      --topicRW->_numLocalEndpoint;
    }
    REDACursor_finishReadWriteArea(cursors.topic);
    // Returning at the first match ends the scan, so the cursor is not advanced from a record that
    // has just been removed.
    return ok;
  }
  // A reader that is not associated with a filtered topic is not an error: nothing changes and the
  // call succeeds.
  return 1;
}

int PRESContentFilteredTopic_updateContentFilteredGroup(PRESContentFilteredTopic *topic, REDACursor *groupCursor,
                                                        const PRESContentFilteredGroupKey *groupKey,
                                                        const PRESContentFilteredTopicKey *topicKey,
                                                        const PRESContentFilteredTopicRO *topicRO,
                                                        PRESContentFilteredTopicRW *topicRW, REDAWorker *worker) {
  // Sends the filter now held in topicRW to the topic's readers. The caller must hold the table
  // lock through groupCursor's pair and have the topic's read-write area open, since the new
  // signature is written into it.
  const char *const METHOD = "PRESContentFilteredTopic_updateContentFilteredGroup";
  PRES_precondition(SUB, METHOD, topic == nullptr, "topic == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, groupCursor == nullptr, "groupCursor == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, groupKey == nullptr, "groupKey == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, topicKey == nullptr, "topicKey == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, topicRO == nullptr, "topicRO == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, topicRW == nullptr, "topicRW == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  // Compares name and topic record but leaves out the reader, so it stays true across the topic's
  // whole run of records. It reads the record under the cursor and may be called only after a
  // successful move.
  auto ofThisTopic = [&]() {
    const auto *key = static_cast<const PRESContentFilteredGroupKey *>(REDACursor_getKey(groupCursor));
    return sameWeakReference(key->nameWR, groupKey->nameWR) &&
           sameWeakReference(key->topicRecordWR, groupKey->topicRecordWR);
  };
  // The caller passes a key with a null reader, which sorts ahead of real reader addresses, so the
  // seek lands on the topic's first association. With no readers there is nobody to notify: the
  // call succeeds without taking a pool buffer, and the signature is left as it was.
  if (!REDACursor_gotoKeyLargerOrEqual(groupCursor, nullptr, groupKey) || !ofThisTopic()) return 1;
  PRESParticipant *me = topic->_participant;
  PRESContentFilterProperty property{};
  // This is the only failure past the preconditions that returns 0, and it comes before the first
  // notification. A caller that gets 0 therefore knows that no reader has seen the new filter.
  if (!PRESContentFilteredTopic_createFilterProperty(me, &property, topicKey, topicRO, topicRW, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, PROPERTY_DATA);
    return 0;
  }
  PRESContentFilterPolicy &policy = topicRW->property.mutable_.filterPolicy;
  PRESContentFilterProperty_computeSignature(&property, policy.signature);
  // One property and one signature serve every reader in the run, so they are computed once before
  // the loop.
  do {
    const auto *key = static_cast<const PRESContentFilteredGroupKey *>(REDACursor_getKey(groupCursor));
    PRESService *service = static_cast<const PRESContentFilteredGroupRO *>(REDACursor_getReadOnlyArea(groupCursor))->service;
    // A reader that refuses the change is logged as a warning and the walk goes on, so one failing
    // reader neither keeps the others on the old filter nor makes the update fail.
    if (!service->notifyOfContentFilterPolicyChange(service, key->reader, 1, &policy, &property, worker)) {
      PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "failed to update reader's filter parameters");
    }
  } while (REDACursor_gotoNext(groupCursor) && ofThisTopic());
  PRESContentFilteredTopic_deleteFilterProperty(me, &property);
  return 1;
}

int PRESContentFilteredTopic_updateFilterExpression(PRESContentFilteredTopic *topic, int *failReason,
                                                    char *newExpression, char **newParameters,
                                                    int32_t newParameterLength, REDAWorker *worker) {
  // Takes ownership of newExpression and newParameters whatever the outcome: they are stored on
  // success and freed on refusal, so the caller must not free or reuse them. A null expression
  // keeps the current one, but the parameters are always replaced, and null clears them.
  const char *const METHOD = "PRESContentFilteredTopic_updateFilterExpression";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  // Meant for exits before the topic's read-write area is open. Once it is open, undoing also has
  // to restore the record, which the end of the method does.
  auto refuse = [&]() {
    if (newExpression != nullptr) QEXOsapiHeap_freeString(newExpression);
    freeParameters(newParameters);
    return 0;
  };
  PRES_precondition(SUB, METHOD, topic == nullptr, "topic == ((void *)0)", return refuse());
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return refuse());
  PRES_precondition(SUB, METHOD,
                    (newParameters == nullptr && newParameterLength > 0) || newParameterLength < 0 ||
                        newParameterLength > PRES_CONTENT_FILTER_PARAMETER_COUNT_MAX,
                    "(newParameters == ((void *)0) && newParameterLength > 0) || newParameterLength < 0 || "
                    "newParameterLength > 100",
                    return refuse());
  if (newParameters == nullptr) newParameterLength = 0;
  PRESParticipant *me = topic->_participant;
  const PRESTypePlugin *typePlugin = PRESParticipant_getTypePluginFromTopicType(me, topic->_relatedTopic, worker);
  if (typePlugin == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "type plugin of the related topic");
    return refuse();
  }
  CursorPair cursors(me, worker, METHOD);
  if (!cursors.ok()) return refuse();
  if (!REDACursor_gotoWeakReference(cursors.topic, nullptr, &topic->_selfWR)) {
    PRES_logError(SUB, METHOD, &PRESLog_INVALID_CONTENT_FILTERED_TOPIC);
    return refuse();
  }
  const PRESContentFilteredTopicKey topicKey =
      *static_cast<const PRESContentFilteredTopicKey *>(REDACursor_getKey(cursors.topic));
  const PRESContentFilteredTopicRO topicRO =
      *static_cast<const PRESContentFilteredTopicRO *>(REDACursor_getReadOnlyArea(cursors.topic));
  // Once this succeeds, both remaining exits must finish the area before returning.
  auto *rw = static_cast<PRESContentFilteredTopicRW *>(REDACursor_modifyReadWriteArea(cursors.topic, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_CONTENT_FILTERED_TOPIC_TABLE_NAME);
    return refuse();
  }
  // The null reader makes this a search key for the start of the topic's run of group records, not
  // the key of a real record.
  const PRESContentFilteredGroupKey groupKey{topicKey.nameWR, topic->_selfWR, nullptr};
  PRESContentFilterPolicy &policy = rw->property.mutable_.filterPolicy;
  const PRESContentFilteredTopicImmutableProperty &im = rw->property.imutable;

  // Kept so that a refused change can put the record back exactly; the old strings are not freed
  // until the new filter has been accepted.
  char *const oldExpression = rw->_filterExpression;
  char **const oldParameters = rw->_filterParameters;
  const int32_t oldParameterLength = rw->_filterParameterLength;
  void *const oldHandle = policy.handle;
  // The built-in SQL filters keep no state across compiles: the old compiled data stays valid (and
  // ours) until the change is accepted. An application filter is handed the old data instead.
  const bool builtinSql =
      PRESContentFilter_isBuiltinSqlClass(PRESParticipant_getContentFilterTypeName(me, &topicRO.filterTypeWR, worker));
  // Say the current data is H1. A built-in filter is given null and H1 stays usable; an
  // application filter is given H1 and may reuse or release it, so from then on H1 must be neither
  // restored nor finalized here.
  void *const handedOver = builtinSql ? nullptr : oldHandle;

  auto compile = [&](const char *expression, char **parameters, int32_t count, void *previous, void **compiled) {
    return PRESContentFilter_compileWithParameters(im.compile, topicRO._filter_object, compiled, expression,
                                                   parameters, count, typePlugin->typeCode, nullptr, previous,
                                                   METHOD);
  };

  void *newHandle = nullptr;
  // When only the parameters change, the old expression is compiled again with the new parameters,
  // so the compiled data always matches the pair stored in the record.
  const int errorCode = compile(newExpression != nullptr ? newExpression : oldExpression, newParameters,
                                newParameterLength, handedOver, &newHandle);
  if (errorCode == 0) {
    // The record is switched over before the readers are notified, because the property sent to
    // them is built from these fields and the policy passed along is the one stored here.
    if (newExpression != nullptr) rw->_filterExpression = newExpression;
    rw->_filterParameters = newParameters;
    rw->_filterParameterLength = newParameterLength;
    policy.handle = newHandle;
    if (PRESContentFilteredTopic_updateContentFilteredGroup(topic, cursors.group, &groupKey, &topicKey, &topicRO, rw,
                                                            worker)) {
      // Done only after the readers have been given the new handle, since until then they may
      // still evaluate with the old one. Application filters are skipped because their compile
      // call already received the old data.
      if (builtinSql && oldHandle != nullptr && im.finalize != nullptr) im.finalize(im.filterData, oldHandle);
      // Without a new expression the record still points at the old string, so freeing it would
      // leave the topic with a dangling pointer.
      if (newExpression != nullptr) QEXOsapiHeap_freeString(oldExpression);
      freeParameters(oldParameters);
      REDACursor_finishReadWriteArea(cursors.topic);
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
      return 1;
    }
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "update content filtered group");
  } else {
    PRESContentFilter_logCompileError(METHOD, errorCode, false);
    // A compile failure passes the filter's own error code to the caller; a failure to update the
    // group keeps the general error set on entry.
    PRESParticipantTable_setFailReason(failReason, errorCode);
  }

  // Refused: the topic and its readers keep the old filter.
  void *restored = oldHandle;
  if (!builtinSql) {
    // The application filter took the old data over: compile the old filter again from it.
    restored = nullptr;
    // Example: an application filter held H1 for "x > 1" and the new expression was rejected. The
    // old text is compiled again with whatever the first compile left in newHandle as the previous
    // data, which gives a fresh handle H2 that may differ from H1.
    if (compile(oldExpression, oldParameters, oldParameterLength, newHandle, &restored) != 0) {
      PRESContentFilter_logCompileError(METHOD, 1, true);
      // When even the old filter cannot be rebuilt, the leftover data is finalized and the policy
      // handle becomes null, so the topic keeps its expression text but has no compiled data.
      if (newHandle != nullptr && im.finalize != nullptr) im.finalize(im.filterData, newHandle);
      restored = nullptr;
    }
  } else if (newHandle != nullptr && im.finalize != nullptr) {
    // Reached when a built-in filter compiled but the readers could not be updated. No reader
    // received the new data, so it can be released, and the old handle goes back into the record.
    im.finalize(im.filterData, newHandle);
  }
  if (newExpression != nullptr) QEXOsapiHeap_freeString(newExpression);
  freeParameters(newParameters);
  // Must come before the group update below, which would otherwise send the refused expression and
  // parameters that were just freed.
  rw->_filterExpression = oldExpression;
  rw->_filterParameters = oldParameters;
  rw->_filterParameterLength = oldParameterLength;
  policy.handle = restored;
  // Readers of an application filter may still hold the handle that was handed over, so they are
  // given the rebuilt one. Readers of a built-in filter need no message, because their old handle
  // was neither replaced nor released.
  if (!builtinSql && !PRESContentFilteredTopic_updateContentFilteredGroup(topic, cursors.group, &groupKey, &topicKey,
                                                                          &topicRO, rw, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "update content filtered group (old data))");
  }
  REDACursor_finishReadWriteArea(cursors.topic);
  return 0;
}

int PRESContentFilteredTopic_updateFilterParameters(PRESContentFilteredTopic *topic, int *failReason,
                                                    char **newParameters, int32_t newParameterLength,
                                                    REDAWorker *worker) {
  // The null expression tells the shared method to keep the current one. Ownership of the
  // parameter array passes on exactly as it does there.
  return PRESContentFilteredTopic_updateFilterExpression(topic, failReason, nullptr, newParameters,
                                                         newParameterLength, worker);
}

// ---------------------------------------------------------------------------------------------
// Accessors

void PRESContentFilteredTopic_getContentFilterPolicy(PRESParticipant *me, PRESContentFilteredTopic *topic,
                                                     PRESContentFilterPolicy *policy, REDAWorker *worker) {
  const char *const METHOD = "PRESContentFilteredTopic_getContentFilterPolicy";
  PRES_precondition(SUB, METHOD, me == nullptr || topic == nullptr || policy == nullptr || worker == nullptr,
                    "me == ((void *)0) || topic == ((void *)0) || policy == ((void *)0) || worker == ((void *)0)",
                    return);
  // There is no return value: when the topic's record cannot be reached, policy is left untouched,
  // so a caller that must detect this has to initialize it first.
  TopicReader r(topic, worker, METHOD);
  if (r.cursor == nullptr) return;
  // The offset stops at mutable_ while the type read is the policy, so this holds only as long as
  // filterPolicy is the first member of mutable_.
  r.read(policy, offsetof(PRESContentFilteredTopicRW, property) +
                     offsetof(PRESContentFilteredTopicProperty, mutable_));
}

const char *PRESContentFilteredTopic_getFilterExpression(PRESContentFilteredTopic *me, REDAWorker *worker) {
  const char *const METHOD = "PRESContentFilteredTopic_getFilterExpression";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return nullptr);
  TopicReader r(me, worker, METHOD);
  char *expression = nullptr;
  // The pointer is copied, not the text. The string still belongs to the topic, and a later
  // accepted update with a new expression frees it, so callers that keep it need their own copy.
  if (r.cursor == nullptr || !r.read(&expression, offsetof(PRESContentFilteredTopicRW, _filterExpression))) {
    return nullptr;
  }
  return expression;
}

const char *PRESContentFilteredTopic_getFilterName(PRESContentFilteredTopic *me, REDAWorker *worker) {
  const char *const METHOD = "PRESContentFilteredTopic_getFilterName";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return nullptr);
  TopicReader r(me, worker, METHOD);
  if (r.cursor == nullptr) return nullptr;
  // The record stores only a reference to the filter type, so the name is resolved through the
  // filter type table on each call and is null if that lookup fails.
  const REDAWeakReference filterWR = r.ro()->filterTypeWR;
  return PRESParticipant_getContentFilterTypeName(me->_participant, &filterWR, worker);
}

char **PRESContentFilteredTopic_getFilterParameters(PRESContentFilteredTopic *me, int32_t *paramLength,
                                                    int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESContentFilteredTopic_getFilterParameters";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || paramLength == nullptr,
                    "me == ((void *)0) || worker == ((void *)0) || paramLength == ((void *)0)", return nullptr);
  TopicReader r(me, worker, METHOD);
  char **parameters = nullptr;
  // The array and its strings remain the topic's property and are freed by the next accepted
  // filter update.
  if (r.cursor == nullptr || !r.read(&parameters, offsetof(PRESContentFilteredTopicRW, _filterParameters)) ||
      !r.read(paramLength, offsetof(PRESContentFilteredTopicRW, _filterParameterLength))) {
    return nullptr;
  }
  // Needed to tell two null results apart: a topic without parameters returns null with an OK
  // reason and a length of 0, while a failed read returns null with the error reason.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return parameters;
}

PRESTopic *PRESContentFilteredTopic_getRelatedTopic(PRESContentFilteredTopic *me, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESContentFilteredTopic_getRelatedTopic", me == nullptr || worker == nullptr,
                    "me == ((void *)0) || worker == ((void *)0)", return nullptr);
  // Taken from the topic object rather than from its table record, so no cursor is started and the
  // call works without reaching the tables.
  return me->_relatedTopic;
}

const char *PRESContentFilteredTopic_getTopicName(PRESContentFilteredTopic *me, REDAWorker *worker) {
  const char *const METHOD = "PRESContentFilteredTopic_getTopicName";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return nullptr);
  TopicReader r(me, worker, METHOD);
  if (r.cursor == nullptr) return nullptr;
  const REDAWeakReference nameWR = r.key()->nameWR;
  return PRESParticipant_getStringFromStringWeakReference(me->_participant, &nameWR, worker);
}

const char *PRESContentFilteredTopic_getTypeName(PRESContentFilteredTopic *me, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESContentFilteredTopic_getTypeName", me == nullptr || worker == nullptr,
                    "me == ((void *)0) || worker == ((void *)0)", return nullptr);
  // A filtered topic has no type of its own here; it reports the type name of the topic it
  // filters.
  return PRESTopic_getTypeName(me->_relatedTopic, worker);
}

void *PRESContentFilteredTopic_getUserObject(const PRESContentFilteredTopic *me) {
  PRES_precondition(SUB, "PRESContentFilteredTopic_getUserObject", me == nullptr, "me == ((void *)0)",
                    return nullptr);
  return me->_userObject;
}

PRESPsReader *PRESContentFilteredTopic_lookupDataReader(PRESParticipant *participant, const char *topicName,
                                                        int *isRelated, REDAWorker *worker) {
  const char *const METHOD = "PRESContentFilteredTopic_lookupDataReader";
  PRES_precondition(SUB, METHOD,
                    participant == nullptr || topicName == nullptr || isRelated == nullptr || worker == nullptr,
                    "participant == ((void *)0) || topicName == ((void *)0) || isRelated == ((void *)0) || worker "
                    "== ((void *)0)",
                    return nullptr);
  *isRelated = 0;
  REDAWeakReference nameWR{};
  // Topic names are kept as references into the string table, so a string unknown there cannot
  // match by reference. The lookup ends before either pass, with isRelated still 0.
  if (!PRESParticipant_lookupStringWeakReference(participant, &nameWR, topicName, worker)) return nullptr;
  REDACursor *group = PRESParticipantTable_startCursor(participant->contentFilteredGroupCursorPerWorker, worker, METHOD,
                                                       PRES_CONTENT_FILTERED_GROUP_TABLE_NAME, false);
  if (group == nullptr) return nullptr;
  // The first reader of the topic whose record the predicate picks, in key order.
  auto firstReader = [&](auto picks) -> PRESPsReader * {
    for (REDACursor_gotoTop(group); REDACursor_gotoNext(group);) {
      const auto *key = static_cast<const PRESContentFilteredGroupKey *>(REDACursor_getKey(group));
      if (picks(*key)) return key->reader;
    }
    return nullptr;
  };
  // The first pass takes the argument as the name of a filtered topic. It wins over the second
  // pass, so isRelated becomes 1 only if no filtered topic of that name has a reader.
  PRESPsReader *reader =
      firstReader([&](const PRESContentFilteredGroupKey &key) { return sameWeakReference(key.nameWR, nameWR); });
  if (reader == nullptr) {
    REDACursor *topics = PRESParticipantTable_startCursor(participant->contentFilteredTopicCursorPerWorker, worker,
                                                          METHOD, PRES_CONTENT_FILTERED_TOPIC_TABLE_NAME, false);
    if (topics != nullptr) {
      // The second pass takes the argument as the name of a related topic. If "cft" filters
      // "Square", looking up "Square" finds nothing in the first pass, then reaches "cft" here and
      // returns its reader with isRelated 1. Filtered topics without readers are passed over until
      // one yields a reader.
      for (REDACursor_gotoTop(topics); reader == nullptr && REDACursor_gotoNext(topics);) {
        const auto *ro = static_cast<const PRESContentFilteredTopicRO *>(REDACursor_getReadOnlyArea(topics));
        const char *related = PRESTopic_getTopicName(ro->_related_topic, worker);
        if (related == nullptr) {
          PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "related topic name");
          // A related topic whose name cannot be read ends the search rather than being skipped,
          // so later filtered topics are not examined and the result is null.
          break;
        }
        if (std::strcmp(related, topicName) != 0) continue;
        REDAWeakReference recordWR{};
        if (!REDACursor_lookupWeakReference(topics, nullptr, &recordWR)) continue;
        // Matches on the topic's record instead of its name, because the name being looked up is
        // that of the related topic and does not appear in the group keys.
        reader = firstReader(
            [&](const PRESContentFilteredGroupKey &key) { return sameWeakReference(key.topicRecordWR, recordWR); });
      }
      REDACursor_finish(topics);
    }
    if (reader != nullptr) *isRelated = 1;
  }
  REDACursor_finish(group);
  return reader;
}
