// The participant's registered data types ("localType"): a copy of each type plug-in under its
// type name, the data the plug-in attached to the participant, the type's TypeObject record and
// the count of local topics that use the type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdr/type_plugin.h"
#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "presentation/participant/participant_table_access.h"

extern const char *const PRES_LOCAL_TYPE_TABLE_NAME;  // "localType"


struct PRESLocalTypeKey {
  REDAWeakReference typeNameWR;
};
struct PRESLocalTypeRO {
  PRESTypePlugin typePlugin;  // first: lookups hand out the area as the plug-in
  void *registrationData;     // the caller's, not owned
  REDAWeakReference typeObjectWR;  // the null reference when the type has no stored TypeObject
  int32_t filterOnSerialized;
};
struct PRESLocalTypeRW {
  int32_t topicCount;
  PRESTypePluginParticipantData participantData;  // given back through onParticipantDetached
};
static_assert(offsetof(PRESLocalTypeRW, topicCount) == 0, "the count leads the area");

int32_t PRESLocalTypeKey_compare(const void *left, const void *right);
// Equal when the plug-ins agree in every member but the type code, the user data and the
// type-specific word, and their type codes are one object or equal in content.
int32_t PRESParticipant_compareRegistrationData(const void *left, const void *right);
void PRESLocalTypeRO_print(const void *value, const char *description, int32_t indent);

// Creates the table (the participant keeps the reference and the cursors).
int PRESParticipant_createLocalTypeTable(REDAWeakReference *table, REDACursorPerWorker **cursorPerWorker,
                                         REDADatabase *database, REDAExclusiveArea *tableEA,
                                         const REDAFastBufferPoolGrowthProperty *growth, int32_t hashBucketCount,
                                         REDAWorker *worker);

struct PRESParticipant;
int PRESParticipant_registerType(PRESParticipant *me, int *failReason, const PRESTypePlugin *typePlugin,
                                 const char *typeName, void *registrationData, REDAWorker *worker);
int PRESParticipant_unregisterType(PRESParticipant *me, int *failReason, const char *typeName, REDAWorker *worker);
int PRESParticipant_unregisterAllTypes(PRESParticipant *me, int *failReason, REDAWorker *worker);
const PRESLocalTypeRO *PRESParticipant_lookupTypePlugin(PRESParticipant *me, const char *typeName,
                                                        REDAWorker *worker);
int PRESParticipant_lookupLocalTypeWeakReferenceAndIncrementCount(PRESParticipant *me, REDAWeakReference *wr,
                                                                  const REDAWeakReference *typeStringWR,
                                                                  REDAWorker *worker);
const PRESLocalTypeRO *PRESParticipant_getTypePluginFromLocalType(PRESParticipant *me,
                                                                  const REDAWeakReference *localTypeWR,
                                                                  REDAWorker *worker);
int PRESParticipant_getTypeStringWeakReferenceFromLocalType(PRESParticipant *me, REDAWeakReference *typeStringWR,
                                                            const REDAWeakReference *localTypeWR,
                                                            REDAWorker *worker);
int PRESParticipant_lookupLocalTypeTypeObjectWR(PRESParticipant *me, REDAWeakReference *typeObjectWROut,
                                                const char *typeName, REDAWorker *worker);
// Adds signed change to the topic count of a local type (topics give back their count with -1).
int PRESParticipant_changeLocalTypeTopicCount(PRESParticipant *me, const REDAWeakReference *localTypeWR,
                                              int32_t change, REDAWorker *worker);
// The same with the topic code's argument order.
int PRESParticipant_changeLocalTopicCOuntInLocalType(PRESParticipant *me, int32_t delta,
                                                     const REDAWeakReference *localTypeWR, REDAWorker *worker);
// The size a serialized sample of size has after the outgoing security transformation.
uint32_t PRESParticipant_getEncodedSerializedSampleSize(void *participant, uint32_t serializedSize);
