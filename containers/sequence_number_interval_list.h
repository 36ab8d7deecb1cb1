// Sequence-number interval lists: a set of 64-bit sequence numbers kept as sorted, non-overlapping
// intervals, each optionally carrying a small block of user data and an expiration time. They hold
// acknowledgement state (what a reader has read or acknowledged, what each remote reader and
// durable subscription has acknowledged), combine with merge, intersect and subtract, and are
// stored in a 16-byte-per-interval buffer form.
//
// The intervals are a skip list ordered by first number; interval records and user-data blocks come
// from fast buffer pools that the caller creates and owns. A second, intrusive list orders the
// intervals by creation or last refresh, for expiration. The list has no lock: its owner serialises
// every access (even a reading walk moves the list's iteration position).
//
// Touching intervals join when their user data match; intervals with different user data, and an
// invalidated interval next to a valid one, stay apart. An ordered list takes numbers in ascending
// order and counts every number up to an asserted one as present: it is one range from 1.
#pragma once

#include <cstdint>

#include "containers/buffer.h"
#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/skiplist.h"
#include "platform/log.h"
#include "platform/ntp_time.h"

// Submodule bit of the interval lists in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_SEQUENCE_NUMBER_INTERVAL_LIST = 0x8;

// Bytes of one interval in the buffer form: first high, first low, last high, last low, each a
// 32-bit word in the machine's byte order.
constexpr int32_t REDA_SEQUENCE_NUMBER_INTERVAL_BUFFER_ENTRY_SIZE = 16;

struct REDASequenceNumberListInterval {
  REDAInlineListNode node;         // place in expirationList; first member
  REDASkiplistNode *skiplistNode;  // the interval's node in the skip list
  REDASequenceNumber firstSn;
  REDASequenceNumber lastSn;       // never before firstSn
  REDABuffer userData;             // a block of userDataPool; length 0 and null when none
  int32_t userDataValid;           // 1 from creation, 0 once the user data was invalidated
  QEXNtpTime expirationTime;       // the infinite time when none was given
};

struct REDASequenceNumberIntervalList {
  REDASkiplist _skiplist;                 // first member: the list can be handed to the skip-list functions
  REDAInlineList expirationList;          // every valid interval, oldest creation or refresh first
  REDAFastBufferPool *intervalPool;       // not owned
  REDAFastBufferPool *userDataPool;       // not owned; null: no user data; its buffer size is the largest
  REDASkiplistNode *iterationNode;        // position of getFirstInterval / getNextInterval
  int32_t ordered;
};

// The skip list's compare of (interval in the list, key record): only the key's firstSn k is read.
// 0 when the interval holds k, 1 when it starts after k, -1 when it ends before k.
int REDASequenceNumberIntervalList_compareInterval(const void *interval, const void *key);

REDASequenceNumberIntervalList *REDASequenceNumberIntervalList_new(REDASkiplistDescription *listDes,
                                                                   REDAFastBufferPool *intervalPool,
                                                                   REDAFastBufferPool *userDataPool, int ordered);
int REDASequenceNumberIntervalList_initialize(REDASequenceNumberIntervalList *self, REDASkiplistDescription *listDes,
                                              REDAFastBufferPool *intervalPool, REDAFastBufferPool *userDataPool,
                                              int ordered);
void REDASequenceNumberIntervalList_finalize(REDASequenceNumberIntervalList *self);
void REDASequenceNumberIntervalList_delete(REDASequenceNumberIntervalList *self);
void REDASequenceNumberIntervalList_clear(REDASequenceNumberIntervalList *self);

// Asserts one number: the skip-list node of the interval that holds it afterwards (the interval is
// the node's user data), or null. alreadyExists (may be null) tells whether it was held before.
// The ordered form is used when the list is ordered, else the explicit one.
REDASkiplistNode *REDASequenceNumberIntervalList_assertSequenceNumberWithUserData(
    REDASequenceNumberIntervalList *self, int *alreadyExists, const REDASequenceNumber *sn, const REDABuffer *userData,
    const QEXNtpTime *expiration);
REDASkiplistNode *REDASequenceNumberIntervalList_assertExplicitSequenceNumberWithUserData(
    REDASequenceNumberIntervalList *self, int *alreadyExists, const REDASequenceNumber *sn, const REDABuffer *userData,
    const QEXNtpTime *expiration);
REDASkiplistNode *REDASequenceNumberIntervalList_assertOrderedSequenceNumberWithUserData(
    REDASequenceNumberIntervalList *self, int *alreadyExists, const REDASequenceNumber *sn, const REDABuffer *userData,
    const QEXNtpTime *expiration);
// Makes every number of [firstSn, lastSn] held. changed (may be null) is 1 when the list holds
// numbers it did not hold before.
int REDASequenceNumberIntervalList_assertInterval(REDASequenceNumberIntervalList *self, int *changed,
                                                  const REDASequenceNumber *firstSn, const REDASequenceNumber *lastSn,
                                                  const REDABuffer *userData, const QEXNtpTime *expiration);
int REDASequenceNumberIntervalList_deleteSequenceNumber(REDASequenceNumberIntervalList *self,
                                                        const REDASequenceNumber *sn);
int REDASequenceNumberInterval_containsSequenceNumber(REDASequenceNumberIntervalList *self,
                                                      const REDASequenceNumber *sn);

// Walks: one position per list; a walk must not be interleaved with another walk of the same list.
REDASequenceNumberListInterval *REDASequenceNumberIntervalList_getFirstInterval(REDASequenceNumberIntervalList *self);
REDASequenceNumberListInterval *REDASequenceNumberIntervalList_getNextInterval(REDASequenceNumberIntervalList *self);
REDASequenceNumberListInterval *REDASequenceNumberIntervalList_getLastInterval(REDASequenceNumberIntervalList *self);
int32_t REDASequenceNumberIntervalList_getIntervalCount(REDASequenceNumberIntervalList *self);
uint64_t REDASequenceNumberIntervalList_getSampleCount(REDASequenceNumberIntervalList *self);
// The highest number n such that every number from 1 to n is held; 0 when 1 is not held.
void REDASequenceNumberIntervalList_findLowestContiguousNumber(REDASequenceNumberIntervalList *self,
                                                               REDASequenceNumber *result);

// Set operations. merge asserts every interval of srcLst with its own user data and expiration;
// mergeWithUserData with the given ones. intersect and substract write into out, which must be a
// list other than il1 and il2 (it is cleared first), without user data.
int REDASequenceNumberIntervalList_merge(REDASequenceNumberIntervalList *self, int *modified,
                                         REDASequenceNumberIntervalList *srcLst);
int REDASequenceNumberIntervalList_mergeWithUserData(REDASequenceNumberIntervalList *self, int *modified,
                                                     REDASequenceNumberIntervalList *srcLst,
                                                     const REDABuffer *userData, const QEXNtpTime *expiration);
int REDASequenceNumberIntervalList_intersect(REDASequenceNumberIntervalList *out, REDASequenceNumberIntervalList *il1,
                                             REDASequenceNumberIntervalList *il2);
int REDASequenceNumberIntervalList_substract(REDASequenceNumberIntervalList *out, REDASequenceNumberIntervalList *il1,
                                             REDASequenceNumberIntervalList *il2);

// Expiry: invalidates the user data of the intervals whose expiration time is not after now, in
// order of creation or refresh, stopping at the first that is later.
void REDASequenceNumberIntervalList_invalidateExpiredUserData(REDASequenceNumberIntervalList *self,
                                                              const QEXNtpTime *now);
// Drops the user data of the node's interval, which joins invalidated neighbours that touch it.
REDASequenceNumberListInterval *REDASequenceNumberIntervalList_invalidateIntervalUserData(
    REDASequenceNumberIntervalList *self, REDASkiplistNode *listIntervalNode);

// The buffer form. toBuffer writes into buffer->pointer (at most maximumLength bytes) and sets
// buffer->length; mergeAdjacent writes touching intervals as one entry; allowTruncation makes a
// full buffer a success with the entries written so far. fromBuffer adds the entries to the list
// as it is.
int REDASequenceNumberIntervalList_toBuffer(REDASequenceNumberIntervalList *self, REDABuffer *buffer,
                                            int32_t maximumLength, int mergeAdjacent, int allowTruncation);
int REDASequenceNumberIntervalList_fromBuffer(REDASequenceNumberIntervalList *self, const REDABuffer *buffer);

// "{[first,last]...}" on the standard output.
void REDASequenceNumberIntervalList_print(REDASequenceNumberIntervalList *self);

// Internal steps, with their own messages.
REDASkiplistNode *REDASequenceNumberIntervalList_createInterval(REDASequenceNumberIntervalList *self,
                                                                const REDASequenceNumber *firstSn,
                                                                const REDASequenceNumber *lastSn,
                                                                const REDABuffer *userData,
                                                                const QEXNtpTime *expiration);
void REDASequenceNumberIntervalList_deleteInterval(REDASequenceNumberIntervalList *self,
                                                   REDASequenceNumberListInterval *listInterval);
void REDASequenceNumberIntervalList_updateExpiration(REDASequenceNumberIntervalList *self,
                                                     REDASequenceNumberListInterval *listInterval,
                                                     const QEXNtpTime *expiration);
