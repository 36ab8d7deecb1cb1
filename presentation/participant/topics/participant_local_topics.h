// The participant's topics ("localTopic"): one record per topic with its name and type, a copy
// of its property, its listener, its inconsistent-topic counts, the counts of endpoints and finds
// that hold it, and the PRESTopic itself, whose address is the topic handle. Creating, finding
// (with a bounded wait until another thread creates and enables the topic), enabling, destroying
// and finalizing topics, and the reads that reach a topic by name, weak reference, GUID or
// iteration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/cursor.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/topics/topic.h"

extern const char *const PRES_LOCAL_TOPIC_TABLE_NAME;  // "localTopic"
// The participant property that lets one topic name exist once per type.
extern const char *const PRES_ALLOW_DUPLICATE_TOPIC_PROPERTY;  // "dds.participant.allow_duplicate_topic"

// Key: the topic name's string weak reference, then the type name's when duplicate topics are
// allowed, else the all-zero reference.
struct PRESLocalTopicKey {
  REDAWeakReference topicNameWR;
  REDAWeakReference typeNameWR;
};
// Read-only area: the topic's "localType" record.
struct PRESLocalTopicRO {
  REDAWeakReference localTypeWR;
};
// Read-write area. With a topic user-object size the area is longer: the user object starts at
// PRESParticipant_getTopicUserObjectOffset.
struct PRESLocalTopicRW {
  PRESTopic *topic;  // topicObject below
  PRESInconsistentTopicStatus inconsistentTopicStatus;
  const PRESTopicListener *listener;
  PRESStatusKind listenerMask;
  PRESTopicProperty property;  // its topic data owns a buffer of the participant's topic-data pool
  int32_t localEndpointCount;  // content-filtered topics, writers and readers on the topic
  int32_t findCount;           // successful finds not yet matched by a destroy
  PRESTopic topicObject;
};

// The messages of topic operations beside the routine table messages.
extern const QEXLogMessage PRESLog_TOPIC_NOT_ENABLED_s;      // "%s not enabled"
extern const QEXLogMessage PRESLog_RETURN_BUFFER_FAILURE_s;  // "!return buffer for %s"
extern const QEXLogMessage PRESLog_INVALID_TOPIC;            // "invalid topic"

// How PRESParticipant_openLocalTopic goes to the record.
enum : int {
  PRES_LOCAL_TOPIC_FIRST_CURSOR = 0,
  PRES_LOCAL_TOPIC_SECOND_CURSOR = 1,  // the worker's second cursor (event handlers, listener calls)
  PRES_LOCAL_TOPIC_SILENT_GOTO = 2,    // a record that is gone is no error
  PRES_LOCAL_TOPIC_GOTO_WARNING = 4,   // a record that is gone is a warning
};
// The worker's "localTopic" cursor standing on the record of the weak reference with its
// read-write area open; null after logging "!goto WR %s" (as the flags say) or "!modify %s".
// *cursorOut is then the cursor to finish, or null.
PRESLocalTopicRW *PRESParticipant_openLocalTopic(PRESParticipant *me, REDACursor **cursorOut,
                                                 const REDAWeakReference *localTopicWR, const char *method, int flags,
                                                 REDAWorker *worker);
// The "localType" record of a topic's record; a record that is gone logs gotoMessage ("%s" takes
// the table name).
int PRESParticipant_getLocalTypeWRFromLocalTopic(PRESParticipant *me, REDAWeakReference *localTypeWR,
                                                 const REDAWeakReference *localTopicWR,
                                                 const QEXLogMessage *gotoMessage, const char *method,
                                                 REDAWorker *worker);

// Two weak references compared in turn (the key form of "localTopic" and "topicType").
int32_t PRESParticipant_compareWeakReferencePair(const void *left, const void *right);
void PRESLocalTopicKey_print(const void *key, const char *description, int32_t indent);
int32_t PRESLocalTopicRO_compare(const void *left, const void *right);
void PRESLocalTopicRO_print(const void *ro, const char *description, int32_t indent);
int32_t PRESLocalTopicRW_compare(const void *left, const void *right);
void PRESLocalTopicRW_print(const void *rw, const char *description, int32_t indent);

// Where a topic's user object starts in its read-write area, and the area's size and alignment
// for the participant's topic user-object size and alignment.
size_t PRESParticipant_getTopicUserObjectOffset(const PRESParticipantProperty *property);
size_t PRESParticipant_getLocalTopicRWSize(const PRESParticipantProperty *property);

// The "localTopic" table with its two per-worker cursors (the second only for the "invoke" and
// "notify" event handlers). On failure logs and leaves nothing behind.
int PRESParticipant_createLocalTopicTable(PRESParticipant *me, REDAWorker *worker);
void PRESParticipant_destroyLocalTopicTable(PRESParticipant *me, REDAWorker *worker);
// The record finalizer of the table: calls the participant's topic user-object finalizer, returns
// the topic-data buffer and clears the topic.
void PRESParticipant_finalizeLocalTopicRecord(void *participant, void *key, void *readOnlyArea, void *readWriteArea,
                                              REDAWorker *worker);

// Creation and lifecycle. objectIdOrKind is a whole object id, or a kind alone (a value of one
// octet) to which the participant's topic counter adds the key.
PRESTopic *PRESParticipant_createTopic(PRESParticipant *me, int *failReason, int *autoenable, const char *topicName,
                                       const char *typeName, uint32_t objectIdOrKind,
                                       const PRESTopicProperty *property, const PRESTopicListener *listener,
                                       PRESStatusKind mask, REDAWorker *worker);
// Waits up to timeout (relative core time; 0x7FFFFFFF s: no limit) for an enabled topic of the
// name (and of the type, when duplicates are allowed and one is given). A found topic must be
// destroyed once more.
PRESTopic *PRESParticipant_findTopic(PRESParticipant *me, const char *topicName, const char *typeName,
                                     const QEXNtpTime *timeout, REDAWorker *worker);
PRESTopic *PRESParticipant_lookupTopic(PRESParticipant *me, const char *topicName, REDAWorker *worker);
int PRESParticipant_lookupLocalTopicWR(PRESParticipant *me, REDAWeakReference *localTopicWR, const char *topicName,
                                       REDAWorker *worker);
int PRESParticipant_destroyTopic(PRESParticipant *me, int *failReason, PRESTopic *topic, REDAWorker *worker);
// cursor is the worker's "localTopic" cursor, locked and standing on the record whose read-write
// area localTopicRW the caller has open.
int PRESParticipant_destroyOneTopicWithCursor(PRESParticipant *me, int *failReason, REDACursor *cursor,
                                              PRESLocalTopicRW *localTopicRW, int force, REDAWorker *worker);
// cursor is the worker's "localTopic" cursor, locked and standing on the record.
int PRESParticipant_enableOneTopicWithCursor(PRESParticipant *me, int *failReason, REDACursor *cursor,
                                             REDAWorker *worker);

// Reads.
int PRESParticipant_getLocalTopicByGuid(PRESParticipant *me, REDAWeakReference *topicTypeWR, const MIGRtpsGuid *guid,
                                        REDAWorker *worker);
int PRESParticipant_getInstanceHandleFromLocalTopic(PRESParticipant *me, PRESTypePluginInstanceHandle *handle,
                                                    const REDAWeakReference *localTopicWR, REDAWorker *worker);
int PRESParticipant_getPropertyFromLocalTopic(PRESParticipant *me, PRESTopicProperty *property,
                                              const REDAWeakReference *localTopicWR, REDAWorker *worker);
// The stored topic-data header itself: the caller's sequence refers to the record's buffer.
int PRESParticipant_getTopicDataFromLocalTopic(PRESParticipant *me, PRESSequenceOctet *topicData,
                                               const REDAWeakReference *localTopicWR, REDAWorker *worker);
int PRESParticipant_copyTopicDataFromLocalTopic(PRESParticipant *me, PRESSequenceOctet *topicData,
                                                const REDAWeakReference *localTopicWR, REDAWorker *worker);
int PRESParticipant_changeLocalEndpointCountInLocalTopic(PRESParticipant *me, const REDAWeakReference *localTopicWR,
                                                         int32_t delta, REDAWorker *worker);

// Listing: lock, count (an upper bound), iterate, return the iterator, unlock.
int PRESParticipant_lockTopics(PRESParticipant *me, int *failReason, REDAWorker *worker);
int PRESParticipant_unlockTopics(PRESParticipant *me, int *failReason, REDAWorker *worker);
int32_t PRESParticipant_getUserTopicCount(PRESParticipant *me, REDAWorker *worker);
// The worker's "localTopic" cursor before the first record; the fail reason is OK only when the
// start succeeded.
REDACursor *PRESParticipant_getTopicIterator(PRESParticipant *me, int *failReason, REDAWorker *worker);
PRESTopic *PRESPsService_getNextUserTopic(PRESParticipant *me, int *failReason, REDACursor *iterator,
                                          uint32_t objectKind, REDAWorker *worker);
void PRESParticipant_returnTopicIterator(PRESParticipant *me, REDACursor *iterator, REDAWorker *worker);

// Lookups of other parts of the core.
int PRESParticipant_hasTopic(PRESParticipant *me, REDAWorker *worker);
// The topic of the smallest key with that name (any type, any state); no string is created.
PRESTopic *PRESParticipant_lookupTopicorTopicTypeWR(PRESParticipant *me, REDAWeakReference *localTopicWR,
                                                    const char *topicName, REDAWorker *worker);
const PRESTypePlugin *PRESParticipant_getTypePluginFromTopicType(PRESParticipant *me, const PRESTopic *topic,
                                                                 REDAWorker *worker);
