// The participant's content filter types ("contentFilterType"): the named filter operations that
// content-filtered topics, reader filter policies and writer-side filtering compile and evaluate
// with, kept by name with a count of the content-filtered topics that use each.
#pragma once

#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "presentation/participant/participant_table_access.h"
#include "containers/inline_list.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/participant/participant_types.h"

extern const char *const PRES_CONTENT_FILTER_TYPE_TABLE_NAME;  // "contentFilterType"
extern const char *const PRES_DEFAULT_CONTENT_FILTER_NAME;     // "QEXSQLFILTER"
extern const QEXLogMessage PRESLog_ALREADY_EXISTS_ss;                     // "%s %s already exists"
extern const QEXLogMessage PRESLog_CONTENT_FILTER_TYPE_NOT_REGISTERED_s;  // "content filter type %s is not registered"
// The compiled data of the default filter.
constexpr uintptr_t PRES_DEFAULT_CONTENT_FILTER_COMPILED_DATA = 0xDEADC0DE;


// Key: the name's weak reference in the string table.
struct PRESContentFilterTypeKey {
  REDAWeakReference nameWR;
};
// Read-only area: the registered operations and filter object; the registration flag is kept in
// evaluateOnSerializedEnabled.
struct PRESContentFilterTypeRO {
  PRESContentFilter filter;
};
struct PRESContentFilterTypeRW {
  int32_t _referenceCount;  // content-filtered topics created with the type that still exist
  REDAWeakReference _weakReference;  // the record's own
};

// A fresh filter record: no operation, evaluateOnSerializedEnabled 1, no filter object.
void PRESContentFilter_initialize(PRESContentFilter *me);
// The operations of the default filter "QEXSQLFILTER", which passes every sample.
void PRESContentFilter_getDefaultFilter(PRESContentFilter *me);

int32_t PRESContentFilterTypeKey_compare(const void *left, const void *right);
int PRESContentFilterTypeKey_hash(const void *key, int32_t bucketCount);
// Read-only areas compare on compile, evaluate, evaluateOnSerialized and the filter object.
int32_t PRESContentFilterType_compareReadOnlyArea(const void *left, const void *right);
int32_t PRESContentFilterType_compareReadWriteArea(const void *left, const void *right);
void PRESContentFilterTypeRO_print(const void *value, const char *description, int32_t indent);
void PRESContentFilterTypeRW_print(const void *value, const char *description, int32_t indent);

// What the filter-type operations need of their owner; the participant embeds one.
struct PRESParticipantFilterTypeTable {
  REDAWeakReference table;
  REDACursorPerWorker *cursorPerWorker;
  REDAExclusiveArea *recordEA;
  PRESParticipantStringTable *strings;
  const REDAInlineList *serviceList;  // the participant's services
};

int PRESParticipantFilterTypeTable_create(PRESParticipantFilterTypeTable *me, REDADatabase *database,
                                          REDAExclusiveArea *tableEA, REDAExclusiveArea *recordEA,
                                          PRESParticipantStringTable *strings,
                                          const REDAInlineList *serviceList,
                                          const REDAFastBufferPoolGrowthProperty *growth, int32_t hashBucketCount,
                                          REDAWorker *worker);
void PRESParticipantFilterTypeTable_destroy(PRESParticipantFilterTypeTable *me, REDADatabase *database,
                                            REDAWorker *worker);

int PRESParticipantFilterTypeTable_register(PRESParticipantFilterTypeTable *me, int *failReason, const char *name,
                                            const PRESContentFilter *presContentFilter, int32_t registrationFlag,
                                            REDAWorker *worker);
int PRESParticipantFilterTypeTable_unregister(PRESParticipantFilterTypeTable *me, int *failReason, const char *name,
                                              void **filterData, REDAWorker *worker);
int PRESParticipantFilterTypeTable_lookup(PRESParticipantFilterTypeTable *me, const char *name,
                                          PRESContentFilter *presContentFilter, REDAWeakReference *filterWR,
                                          int takeReference, REDAWorker *worker);
int PRESParticipantFilterTypeTable_updateReferenceCount(PRESParticipantFilterTypeTable *me,
                                                        const REDAWeakReference *filterWR, int32_t change,
                                                        REDAWorker *worker);
const char *PRESParticipantFilterTypeTable_getName(PRESParticipantFilterTypeTable *me,
                                                   const REDAWeakReference *filterWR, REDAWorker *worker);
// Counts the registered types into *count and, with names (room for capacity strings) and copy
// set, copies each name into its heap string. A table that grew past capacity since the caller
// sized the array fills the array and returns 0 (truncated); 1 when the whole table was walked.
int PRESParticipantFilterTypeTable_getTypes(PRESParticipantFilterTypeTable *me, char **names, int32_t capacity,
                                            int32_t *count, int copy, REDAWorker *worker);
// Removes the record the cursor (started, table locked) stands on, unless topics still use it.
int PRESParticipantFilterTypeTable_destroyOneWithCursor(PRESParticipantFilterTypeTable *me, int *failReason,
                                                        REDACursor *cursor, PRESContentFilterTypeRW *typeRW,
                                                        REDAWorker *worker);
// Registers "QEXSQLFILTER", which passes every sample.
int PRESParticipantFilterTypeTable_registerDefaultFilter(PRESParticipantFilterTypeTable *me, REDAWorker *worker);

// The operations on a participant's own table.
struct PRESParticipant;
int PRESParticipant_registerContentFilterType(PRESParticipant *me, int *failReason, const char *name,
                                              const PRESContentFilter *presContentFilter, int32_t registrationFlag,
                                              REDAWorker *worker);
int PRESParticipant_unregisterContentFilterType(PRESParticipant *me, int *failReason, const char *name,
                                                void **filterData, REDAWorker *worker);
int PRESParticipant_lookupContentFilterType(PRESParticipant *me, const char *name,
                                            PRESContentFilter *presContentFilter, REDAWeakReference *filterWR,
                                            int takeReference, REDAWorker *worker);
int PRESParticipant_updateReferenceCountToContentFilterType(PRESParticipant *me, const REDAWeakReference *filterWR,
                                                            int32_t change, REDAWorker *worker);
const char *PRESParticipant_getContentFilterTypeName(PRESParticipant *me, const REDAWeakReference *filterWR,
                                                     REDAWorker *worker);
int PRESParticipant_getContentFilterTypes(PRESParticipant *me, char **names, int32_t capacity, int32_t *count,
                                          int copy, REDAWorker *worker);
int PRESParticipant_destroyOneContentFilterTypeWithCursor(PRESParticipant *me, int *failReason, REDACursor *cursor,
                                                          PRESContentFilterTypeRW *typeRW, REDAWorker *worker);
int PRESContentFilteredTopic_registerDefaultFilter(PRESParticipant *me, REDAWorker *worker);
