// What the participant's creation, property handling and teardown lean on without needing the
// participant record: the rule by which variable-length sequences take their storage from
// fixed-size buffer pools (one pool buffer holds the entries and then their strings), the product
// version order, the transport-information copy, the history-policy equality, and the callbacks
// the participant hands to its "string" table and to its workers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "presentation/values/property.h"
#include "presentation/values/qos_policy.h"
#include "presentation/values/value_types.h"

struct REDAFastBufferPool;
struct REDAWorker;

// Where the string space of a pool buffer begins: after the entries. On x86-64 a property entry
// is 24 octets and an endpoint group 16.
constexpr size_t PRESParticipant_propertyStringOffset(int32_t propertyCount) {
  return static_cast<size_t>(propertyCount) * sizeof(PRESProperty);
}
constexpr size_t PRESParticipant_endpointGroupStringOffset(int32_t groupCount) {
  return static_cast<size_t>(groupCount) * sizeof(PRESEndpointGroup);
}
static_assert(PRESParticipant_propertyStringOffset(3) == 72, "3 property entries before the strings");
static_assert(PRESParticipant_endpointGroupStringOffset(2) == 32, "2 endpoint groups before the strings");

// The pool-buffer getters: the sequence must be empty (no buffer, maximum 0); an empty pool gives
// 0 without a message. A pool whose buffers cannot hold the layout is refused.
int PRESParticipant_getBufferForSequenceOctet(PRESSequenceOctet *seq, REDAFastBufferPool *fastBufferPool);
int PRESParticipant_getBufferForSequenceProperty(int32_t maxPropertyLength, int32_t maxPropertyStringLength,
                                                 PRESPropertyQosPolicy *seq, REDAFastBufferPool *fastBufferPool);
int PRESParticipant_getBufferForSequenceEndpointGroup(int32_t maxEndpointGroups,
                                                      int32_t maxEndpointGroupCumulativeCharacters,
                                                      PRESSequenceEndpointGroup *seq,
                                                      REDAFastBufferPool *fastBufferPool);
int PRESParticipant_getBufferForSequenceTransportInfo(int32_t maxTransportInfoLength, PRESTransportInfoSeq *seq,
                                                      REDAFastBufferPool *fastBufferPool);
int PRESParticipant_returnBufferFromSequenceOctet(PRESSequenceOctet *seq, REDAFastBufferPool *fastBufferPool);
int PRESParticipant_returnBufferFromSequenceProperty(PRESPropertyQosPolicy *seq, REDAFastBufferPool *fastBufferPool);
int PRESParticipant_returnBufferFromSequenceEndpointGroup(PRESSequenceEndpointGroup *seq,
                                                          REDAFastBufferPool *fastBufferPool);
int PRESParticipant_returnBufferFromSequenceTransportInfo(PRESTransportInfoSeq *seq,
                                                          REDAFastBufferPool *fastBufferPool);

// Major, minor, release, revision.
struct PRESProductVersion {
  int8_t major;
  int8_t minor;
  int8_t release;
  int8_t revision;
};

// The difference of the first unequal pair, each byte taken as signed.
int PRESProductVersion_compare(const PRESProductVersion *a, const PRESProductVersion *b);
// 0 without touching the destination when the source is longer than its maximum.
int PRESTransportInfoSeq_copy(PRESTransportInfoSeq *out, const PRESTransportInfoSeq *in);
// Equal in kind and depth; two absent policies are equal.
int PRESHistoryQosPolicy_equals(const PRESHistoryQosPolicy *a, const PRESHistoryQosPolicy *b);

// The "string" table's key is a 256-octet array holding a terminated string.
constexpr size_t PRES_PARTICIPANT_STRING_KEY_SIZE = 256;
int32_t PRESParticipant_compareStrings(const void *a, const void *b);
int PRESParticipant_hashString(const void *key, int32_t bucketCount);

// The per-worker wait semaphore (a binary semaphore, not signalled), made on a worker's first use.
void *PRESParticipant_createWorkerSemaphore(void *createParam, REDAWorker *worker);
void PRESParticipant_destroyWorkerSemaphore(void *semaphore, void *destroyParam, REDAWorker *worker);
