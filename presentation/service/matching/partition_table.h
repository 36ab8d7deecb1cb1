// The participant-wide partition table "pres partition" of a service: every partition list in
// use is kept once, with the number of holders (groups, local endpoints, remote endpoints) that
// refer to it, and the partition test of a writer and a reader.
//
// A holder keeps a weak reference to its list's record, or the invalid reference for the default
// (empty) partition. A record exists while its count is above zero.
#pragma once

#include <cstdint>

#include "containers/weak_reference.h"
#include "presentation/values/endpoint_qos_policy.h"

struct PRESPsService;
struct PRESPsServiceProperty;
struct REDADatabase;
struct REDAExclusiveArea;
struct REDAWorker;

extern const char *const PRES_PARTITION_TABLE_NAME;  // "pres partition"

// Characters of one element the matcher compares; longer elements never match.
constexpr int32_t PRES_PARTITION_ELEMENT_LENGTH_MAX = 255;

// The key is a fixed area of partitionMaximumCumulativeLength bytes holding the terminated text.
struct PRESPsQosTablePartitionRW {
  int32_t referenceCount;
};

// Shorter text first, equal lengths by strcmp.
int32_t PRESPsQosTable_comparePartitionKey(const void *left, const void *right);
void PRESPsQosTable_printPartitionKey(const void *key, const char *description, int32_t indent);
void PRESPsQosTable_printPartitionRW(const void *rw, const char *description, int32_t indent);

// Creates the table and its two per-worker cursors (initial 2 records, unlimited).
int PRESPsQosTable_createPartitionTable(PRESPsService *service, const PRESPsServiceProperty *property,
                                        REDADatabase *database, REDAExclusiveArea *tableEa, REDAWorker *worker);
// Removes the table and its cursors, where they exist.
void PRESPsQosTable_destroyPartitionTable(PRESPsService *service, REDAWorker *worker);

// Finds or creates the record of the text and takes one reference to it.
int PRESPsQosPolicy_addPartition(PRESPsService *service, int *resultCode, REDAWeakReference *partitionWR,
                                 const PRESPartitionQosPolicy *partition, REDAWorker *worker);
// Finds the record of the text without taking a reference; 0 when there is none.
int PRESPsQosTable_lookupPartition(PRESPsService *service, REDAWeakReference *partitionWR,
                                   const PRESPartitionQosPolicy *partition, REDAWorker *worker);
int PRESPsQosTable_incrementPartitionReferenceCount(PRESPsService *service, const REDAWeakReference *partitionWR,
                                                    REDAWorker *worker);
// Drops one reference; the record goes when no reference is left.
int PRESPsQosTable_removePartition(PRESPsService *service, const REDAWeakReference *partitionWR,
                                   REDAWorker *worker);
int PRESPsQosTable_copyPartitionString(PRESPsService *service, PRESPartitionQosPolicy *destination,
                                       const REDAWeakReference *partitionWR, REDAWorker *worker);

// Moves a holder to a new list (an empty text: to the default partition). A text too long for the
// table is refused (0, no message) and the holder keeps its reference.
int PRESPsService_updateGroupPartition(PRESPsService *service, REDAWeakReference *partitionWR,
                                       const PRESPartitionQosPolicy *partition, REDAWorker *worker);
// A holder's list; the empty string for the default partition.
int PRESPsService_copyGroupPartition(PRESPsService *service, PRESPartitionQosPolicy *destination,
                                     const REDAWeakReference *partitionWR, REDAWorker *worker);
// 1 when the two holders' lists meet.
int PRESPsService_matchPartitions(PRESPsService *service, const REDAWeakReference *remotePartitionWR,
                                  const REDAWeakReference *localPartitionWR, REDAWorker *worker);
int PRESPsQosTable_hasMatchingStringElement(PRESPsService *service, const REDAWeakReference *leftWR,
                                            const REDAWeakReference *rightWR, char delimiter, REDAWorker *worker);
