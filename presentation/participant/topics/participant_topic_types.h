// The participant's topic/type records ("topicType"): one record per pair of topic and type name
// met through a remote endpoint or an enabled local topic. Remote endpoints and local topics of
// the same names share the record; its weak reference is what matching and ignoring work with,
// and the participant's discovered topics are read from this table.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"
#include "containers/cursor.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/topics/topic.h"

extern const char *const PRES_TOPIC_TYPE_TABLE_NAME;  // "topicType"

struct PRESTopicTypeKey {
  REDAWeakReference topicStringWR;
  REDAWeakReference typeStringWR;
};
// Zero-filled when a record is made.
struct PRESTopicTypeRW {
  int32_t numRemoteEndpoints;      // remote endpoints, plus one per ignore
  REDAWeakReference localTopicWR;  // the linked local topic, or the invalid reference
  int32_t ignoreTopic;             // non-zero once the topic has been ignored
};

void PRESTopicTypeKey_print(const void *key, const char *description, int32_t indent);
int32_t PRESTopicTypeRW_compare(const void *left, const void *right);
void PRESTopicTypeRW_print(const void *rw, const char *description, int32_t indent);

// A weak reference to a local topic names one when it has a referent and a slot.
bool PRESParticipant_isLocalTopicWRValid(const REDAWeakReference *wr);

// The table with its two per-worker cursors (the second for equal-topic-name). On failure logs
// and leaves nothing behind.
int PRESParticipant_createTopicTypeTable(PRESParticipant *me, REDAWorker *worker);
void PRESParticipant_destroyTopicTypeTable(PRESParticipant *me, REDAWorker *worker);

// Remote endpoints.
int PRESParticipant_addRemoteTopicType(PRESParticipant *me, int *failReason, REDAWeakReference *topicTypeWR,
                                       const char *topicName, const char *typeName, REDAWorker *worker);
int PRESParticipant_lookupRemoteTopicType(PRESParticipant *me, REDAWeakReference *topicTypeWR, const char *topicName,
                                          const char *typeName, REDAWorker *worker);
int PRESParticipant_isRemoteTopicTypeIgnored(PRESParticipant *me, const REDAWeakReference *topicTypeWR,
                                             REDAWorker *worker);
int PRESParticipant_removeRemoteTopicType(PRESParticipant *me, const REDAWeakReference *topicTypeWR,
                                          REDAWorker *worker);

// Local topics.
int PRESParticipant_assertTopicTypeWeakReference(PRESParticipant *me, int *failReason, REDAWeakReference *topicTypeWR,
                                                 int32_t *inconsistentTopicCount,
                                                 const REDAWeakReference *topicStringWR,
                                                 const REDAWeakReference *typeStringWR,
                                                 const REDAWeakReference *localTopicWR, REDAWorker *worker);
int PRESParticipant_removeTopicTypeWeakReference(PRESParticipant *me, const REDAWeakReference *topicTypeWR,
                                                 REDAWorker *worker);
int PRESParticipant_getTopicTypeWR(PRESParticipant *me, REDAWeakReference *topicTypeWR,
                                   const REDAWeakReference *localTopicWR, REDAWorker *worker);

// Handles of discovered topics.
int PRESParticipant_ignoreTopicByHandle(PRESParticipant *me, int *failReason,
                                        const PRESTypePluginInstanceHandle *handle, REDAWorker *worker);
int PRESParticipant_getTopicTypeByHandle(PRESParticipant *me, REDAWeakReference *topicTypeWR,
                                         const PRESTypePluginInstanceHandle *handle, REDAWorker *worker);
int PRESParticipant_getTopicPropertyByHandle(PRESParticipant *me, int *failReason, PRESTopicProperty *property,
                                             char *topicName, int32_t topicNameMaxLength, char *typeName,
                                             int32_t typeNameMaxLength, const PRESTypePluginInstanceHandle *handle,
                                             REDAWorker *worker);
// The synthetic handle of a record known only remotely.
void PRESParticipant_topicTypeWRToInstanceHandle(PRESTypePluginInstanceHandle *handle, const REDAWeakReference *wr);

// Names.
int PRESParticipant_copyStringsFromTopicType(PRESParticipant *me, char *topicName, int32_t topicNameMaxLength,
                                             char *typeName, int32_t typeNameMaxLength,
                                             REDAWeakReference *localTopicWR, const REDAWeakReference *topicTypeWR,
                                             REDACursor *cursor, REDAWorker *worker);
int PRESParticipant_equalTopicName(PRESParticipant *me, const REDAWeakReference *topicTypeWR1,
                                   const REDAWeakReference *topicTypeWR2, REDACursor *cursor, REDAWorker *worker);
int PRESParticipant_equalTypeName(PRESParticipant *me, const REDAWeakReference *topicTypeWR1,
                                  const REDAWeakReference *topicTypeWR2, REDACursor *cursor, REDAWorker *worker);

// Discovered-topic iteration: begin locks the table until end, which every path after a
// successful begin must call.
int PRESParticipant_beginGetTopicTypes(PRESParticipant *me, REDACursor **iterator, int32_t *recordCount,
                                       REDAWorker *worker);
int PRESParticipant_getNextTopicType(PRESParticipant *me, int *failReason, REDACursor *iterator,
                                     PRESTypePluginInstanceHandle *handle, REDAWorker *worker);
int PRESParticipant_endGetTopicTypes(PRESParticipant *me, REDACursor *iterator, REDAWorker *worker);
int PRESParticipant_lockTopicType(PRESParticipant *me, REDAWorker *worker);
int PRESParticipant_unlockTopicType(PRESParticipant *me, REDAWorker *worker);
REDACursor *PRESParticipant_getTopicTypeIterator(PRESParticipant *me, int32_t *recordCount, REDAWorker *worker);
