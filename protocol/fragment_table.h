// Reassembly of fragmented samples, per remote writer. A DATA_FRAG carries a run of consecutive
// fragments of one serialized sample; the table keeps one entry per sequence number with the
// sample's geometry, a bitmap of the fragments received, the data buffer the fragments are copied
// into, the inline QoS of the submessage and the source timestamp of fragment 1. It tells when a
// sample is complete, hands its bytes out in place and builds the bitmaps of missing fragments for
// NACK_FRAGs. Eviction is the caller's choice.
//
// All tables of one local reader take their memory from one resource pool. Neither has a lock:
// the reader services call them only inside the exclusive area of their remote-writer table.
//
// Everything here is peer data: a fragment is marked received only when all of its bytes were
// copied, and heap data buffers (used when no fixed-size data pool is configured) are counted
// against the pool's byte limit, so that declared sample sizes cannot make a reader allocate
// without bound.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/buffer.h"
#include "containers/sequence_number.h"
#include "platform/ntp_time.h"
#include "rtps/bitmap.h"

struct REDAFastBufferPool;

// Fail reasons of assertSample and assertSampleParams.
enum : int32_t {
  COMMEND_FST_FAIL_REASON_NO_MEMORY = 0,
  COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES = 1,
  COMMEND_FST_FAIL_REASON_INCONSISTENT = 2,
  COMMEND_FST_FAIL_REASON_INVALID = 3,
  COMMEND_FST_FAIL_REASON_NOT_FOUND = 4,
};

// Fragments one bitmap node covers.
constexpr int32_t COMMEND_FST_FRAGMENTS_PER_BITMAP_NODE = 256;
// The pool's limit on the bytes of heap data and parameter buffers, unless its creator sets another.
constexpr size_t COMMEND_FST_HEAP_BYTES_MAX_DEFAULT = 64u * 1024u * 1024u;

struct COMMENDFragmentedSampleTableResourcePoolProperty {
  int32_t initialFragmentedSamples;      // at least 1
  int32_t maxFragmentedSamples;          // over all tables; negative: no maximum
  int32_t maxFragmentedSamplesPerTable;  // 0 or below admits none
  int32_t maxFragmentsPerSample;         // -1: no maximum
  int32_t maxSampleSize;                 // size of the fixed data buffers; -1: heap buffers
  int32_t maxSampleParamsSize;           // size of the fixed parameter buffers; -1: heap buffers
};

// The reader property's defaults: 4, 1024, 2, 256, -1, -1.
constexpr COMMENDFragmentedSampleTableResourcePoolProperty COMMEND_FST_RESOURCE_POOL_PROPERTY_DEFAULT = {
    4, 1024, 2, 256, -1, -1};

struct COMMENDFragmentedSampleTableResourcePool {
  COMMENDFragmentedSampleTableResourcePoolProperty properties;
  REDAFastBufferPool *sampleInfoNodePool;
  REDAFastBufferPool *bitmapNodePool;
  REDAFastBufferPool *sampleDataPool;    // null when maxSampleSize is -1
  REDAFastBufferPool *sampleParamsPool;  // null when maxSampleParamsSize is -1
  int32_t tableCount;
  size_t heapBytesInUse;  // heap data and parameter buffers of all tables
  size_t heapBytesMax;
};

struct COMMENDFragmentedSampleBitmapNode {
  COMMENDFragmentedSampleBitmapNode *previous;
  COMMENDFragmentedSampleBitmapNode *next;
  MIGRtpsBitmap bitmap;  // base 256 x k, 256 bits; a set bit: fragment received
};

struct COMMENDFragmentedSampleInfoNode {
  COMMENDFragmentedSampleInfoNode *nextLower;
  COMMENDFragmentedSampleInfoNode *nextHigher;
  REDASequenceNumber sampleSeqNum;
  int32_t fragmentSize;
  int32_t numFragments;
  COMMENDFragmentedSampleBitmapNode *bitmapNodes;
  int32_t sampleSize;
  char *data;
  int32_t paramsLength;
  char *params;
  int32_t hasTimestamp;
  QEXNtpTime timestamp;
};

struct COMMENDFragmentedSampleTable {
  COMMENDFragmentedSampleInfoNode *highestSample;
  COMMENDFragmentedSampleInfoNode *lowestSample;
  int32_t sampleCount;
  COMMENDFragmentedSampleTableResourcePool *resourcePool;
};

COMMENDFragmentedSampleTableResourcePool *COMMENDFragmentedSampleTableResourcePool_new(
    const COMMENDFragmentedSampleTableResourcePoolProperty *propertiesIn);
// Refused (1 kept, 0 returned) while a table of the pool exists.
int COMMENDFragmentedSampleTableResourcePool_delete(COMMENDFragmentedSampleTableResourcePool *me);
// The limit on the heap bytes of the pool's tables (COMMEND_FST_HEAP_BYTES_MAX_DEFAULT at creation).
void COMMENDFragmentedSampleTableResourcePool_setHeapBytesMax(COMMENDFragmentedSampleTableResourcePool *me,
                                                              size_t bytes);

COMMENDFragmentedSampleTable *COMMENDFragmentedSampleTable_new(COMMENDFragmentedSampleTableResourcePool *pool);
void COMMENDFragmentedSampleTable_delete(COMMENDFragmentedSampleTable *me);

// 1 when the DATA_FRAG's numbers are usable; every failed check is logged.
int COMMENDFragmentedSampleTable_checkSizes(COMMENDFragmentedSampleTable *me, uint32_t sampleSize,
                                            uint16_t fragmentSize, uint16_t numFragmentsInSubmessage,
                                            uint32_t fragmentStartingNumber);
int COMMENDFragmentedSampleTable_assertSample(COMMENDFragmentedSampleTable *me,
                                              const REDASequenceNumber *sampleSeqNumIn, int32_t sampleSizeIn,
                                              int32_t fragmentSizeIn, const REDABuffer *paramsIn,
                                              int32_t *failReasonOut);
// Copies a run of fragments (numbered from 1) and marks them received. The run must be whole:
// fragments holds the bytes of every fragment of the run (the sample's last one may be short);
// a shorter run is dropped and nothing is marked.
int COMMENDFragmentedSampleTable_addFragments(COMMENDFragmentedSampleTable *me,
                                              const REDASequenceNumber *sampleSeqNumIn, int32_t firstFragmentNumIn,
                                              int32_t numFragmentsIn, const REDABuffer *fragments,
                                              const QEXNtpTime *timestampIn);
// 1 only when the entry exists and no fragment is missing; the buffers point into the entry.
int COMMENDFragmentedSampleTable_getData(COMMENDFragmentedSampleTable *me, const REDASequenceNumber *sampleSeqNumIn,
                                         REDABuffer *dataOut, int *hasParamsOut, REDABuffer *paramsOut,
                                         int *hasTimestampOut, QEXNtpTime *timestampOut);
// The missing fragments of the entry's first incomplete node: base = first missing position
// (fragment number - 1), a set bit per missing fragment. 0 (bitmap untouched) when the entry is
// absent or complete.
int COMMENDFragmentedSampleTable_getBitmap(COMMENDFragmentedSampleTable *me, const REDASequenceNumber *sampleSeqNumIn,
                                           MIGRtpsBitmap *bitmapInOut);
int COMMENDFragmentedSampleTable_getFirstIncompleteSample(COMMENDFragmentedSampleTable *me,
                                                          int *incompleteSampleFoundOut,
                                                          REDASequenceNumber *sampleSeqNumOut,
                                                          MIGRtpsBitmap *bitmapOut);
int COMMENDFragmentedSampleTable_lookupLowestSn(COMMENDFragmentedSampleTable *me, REDASequenceNumber *seqNumOut);
int COMMENDFragmentedSampleTable_removeSample(COMMENDFragmentedSampleTable *me,
                                              const REDASequenceNumber *sampleSeqNumIn);
int COMMENDFragmentedSampleTable_removeSamplesBelow(COMMENDFragmentedSampleTable *me,
                                                    const REDASequenceNumber *sampleSeqNumIn);
int COMMENDFragmentedSampleTable_assertSampleParams(COMMENDFragmentedSampleTable *me,
                                                    const REDASequenceNumber *sampleSeqNumIn,
                                                    const REDABuffer *paramsBuffer, int32_t *failReasonOut);
int COMMENDFragmentedSampleTable_getParams(COMMENDFragmentedSampleTable *me, REDABuffer *paramsOut,
                                           const REDASequenceNumber *sampleSeqNumIn);
