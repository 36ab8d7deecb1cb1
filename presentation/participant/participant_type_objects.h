// The participant's TypeObjects ("typeObject"): one copy of every TypeObject its local types and
// the remote endpoints it knows use, kept once per 16-byte identifier with a count of each kind of
// user. Matching asks the table whether two stored TypeObjects are equal or assignable.
//
// The stored copies are made by the participant's TypeObject factory and deleted through it when
// the table database reclaims a removed record, so the factory must outlive the table's cleanup.
// Copies are made, and deleted, by several workers (get-copy takes no lock) and by the database's
// cleanup, so the factory's buffer pool must be one that serves several threads.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "presentation/participant/participant_core.h"

struct QEXCdrTypeCode;
struct QEXCdrTypeObject;
struct QEXCdrTypeObjectAssignabilityProperty;

extern const char *const PRES_TYPE_OBJECT_TABLE_NAME;  // "typeObject"

constexpr int32_t PRES_TYPE_OBJECT_ID_LENGTH = 16;

// Key: the TypeObject's identifier, compared byte-wise over all 16 bytes.
struct PRESTypeObjectKey {
  unsigned char typeObjectMd5[PRES_TYPE_OBJECT_ID_LENGTH];
};
// Read-only area: the participant's own copy (any two areas compare equal).
struct PRESTypeObjectRO {
  QEXCdrTypeObject *typeObject;
};
struct PRESTypeObjectRW {
  int32_t _numRemoteEndpoints;
  int32_t _numLocalTopics;
};

// Whether a TypeObject weak reference is the null one (nothing stored).
inline bool PRESParticipant_isNullTypeObjectWR(const REDAWeakReference *wr) {
  return wr->_manager == nullptr || wr->_referentIndex == REDA_WEAK_REFERENCE_INDEX_INVALID;
}

int32_t PRESTypeObjectKey_compare(const void *left, const void *right);
// The sum of the key's four 32-bit words modulo the bucket count.
int PRESTypeObjectKey_hash(const void *key, int32_t bucketCount);
void PRESTypeObjectKey_print(const void *key, const char *description, int32_t indent);
void PRESTypeObjectRW_print(const void *rw, const char *description, int32_t indent);

// The table and the worker's cursor on it, sized by the participant property's TypeObject-table
// setting; on failure nothing of it is left.
int PRESParticipant_createTypeObjectTable(PRESParticipant *me, REDAWorker *worker);
void PRESParticipant_destroyTypeObjectTable(PRESParticipant *me, REDAWorker *worker);
// The table's record finalizer: deletes the stored TypeObject through the factory.
void PRESParticipant_finalizeTypeObjectRecord(void *participant, void *key, void *readOnlyArea, void *readWriteArea,
                                              REDAWorker *worker);

// Counts one use of the TypeObject with that identifier (isRemoteEndpoint non-zero: a remote
// endpoint; zero: a local topic), storing a copy when it is new. 1 with the record's weak
// reference, or 1 with the null weak reference when nothing was stored (no TypeObject, handling
// disabled, above the deserialized limit, or an identifier already stored with other content);
// 0 on failure.
int PRESParticipant_assertTypeObject(PRESParticipant *me, int *failReason, REDAWeakReference *typeObjectWR,
                                     const unsigned char *typeObjectMd5, QEXCdrTypeObject *typeObject,
                                     int isRemoteEndpoint, REDAWorker *worker);
// The same for a local type's TypeCode: always counts a local-topic use.
int PRESParticipant_assertTypeObjectFromTypeCode(PRESParticipant *me, REDAWeakReference *typeObjectWR,
                                                 const QEXCdrTypeCode *typeCode, REDAWorker *worker);
// Gives one use back (isLocalTopic non-zero: a local topic; zero: a remote endpoint) and removes
// the record when no use is left. 1 also when the record is already gone.
int PRESParticipant_removeTypeObject(PRESParticipant *me, const REDAWeakReference *typeObjectWR, int isLocalTopic,
                                     REDAWorker *worker);
// The stored TypeObject (valid while its record exists), or null. With a cursor, the caller's
// (started, the table held); otherwise the worker's, with the table locked for the call.
QEXCdrTypeObject *PRESParticipant_getTypeObject(PRESParticipant *me, unsigned char *typeObjectMd5,
                                                const REDAWeakReference *typeObjectWR, REDACursor *cursor,
                                                REDAWorker *worker);
// A copy made by the factory, which the caller deletes through the factory; or null.
QEXCdrTypeObject *PRESParticipant_getTypeObjectCopy(PRESParticipant *me, unsigned char *typeObjectMd5,
                                                    const REDAWeakReference *typeObjectWR, int forceDynamic,
                                                    REDAWorker *worker);
int32_t PRESParticipant_getTypeObjectCount(PRESParticipant *me, REDAWorker *worker);
// 1 when the two stored TypeObjects are equal (with isAssignability, when the first is assignable
// from the second under the property), else 0.
int PRESParticipant_compareTypeObjects(PRESParticipant *me, const REDAWeakReference *typeObjectWR1,
                                       const REDAWeakReference *typeObjectWR2, int isAssignability,
                                       const QEXCdrTypeObjectAssignabilityProperty *assignabilityProperty,
                                       REDACursor *cursor, REDAWorker *worker);

// Holding the table across calls (the participant's table area, shared by all its tables).
int PRESParticipant_lockTypeObjectTable(PRESParticipant *me, REDAWorker *worker);
int PRESParticipant_unlockTypeObjectTable(PRESParticipant *me, REDAWorker *worker);
// The worker's cursor on the table, started and before the first record, or null.
REDACursor *PRESParticipant_getTypeObjectTableIterator(PRESParticipant *me, int32_t *recordCount,
                                                       REDAWorker *worker);
int PRESParticipant_beginGetTypeObjectTable(PRESParticipant *me, REDACursor **iterator, int32_t *recordCount,
                                            REDAWorker *worker);
int PRESParticipant_endGetTypeObjectTable(PRESParticipant *me, REDACursor *iterator, REDAWorker *worker);
