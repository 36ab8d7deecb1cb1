// The committal information that every reader store begins with. When one commit of virtual
// samples touches several stores (the readers of a group-ordered subscriber), each store's
// outcome is collected in its committal information, so that the service can afterwards notify
// each affected reader once.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "rtps/primitives.h"

struct PRESReaderQueueComittalInfo;

// The store kinds of committal information.
constexpr int32_t PRES_READER_QUEUE_COMITTAL_INFO_KIND_QUEUE = 0;
constexpr int32_t PRES_READER_QUEUE_COMITTAL_INFO_KIND_COLLATOR = 1;

// Words of query-condition state: one word, then one per query condition.
constexpr int PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS = 33;

// A second list node followed by its committal information.
struct PRESReaderQueueComittalInfoNode {
  REDAInlineListNode node;
  PRESReaderQueueComittalInfo *info;
};

struct PRESReaderQueueComittalInfo {
  REDAInlineListNode node;  // in the list of stores one commit touched; first member
  PRESReaderQueueComittalInfoNode secondNode;
  int32_t kind;  // PRES_READER_QUEUE_COMITTAL_INFO_KIND_*
  void *owner;   // the store
  // The outcome of one commit, meaningful from a reset until the service has handled it.
  int32_t committed;  // the store's commit results combined with OR: non-zero when samples became available
  int32_t lostCount;
  int32_t lostReason;  // the reason of the last loss
  int32_t rejectedCount;
  int32_t rejectedReason;                  // the reason of the last rejection
  MIGRtpsKeyHash rejectedInstanceKeyHash;  // the instance of the last rejected sample
  uint32_t readConditionState;             // the state last reported by the store
  // Word 0 marks changed query conditions, word 1 + i holds condition i's state; the stores'
  // reports are combined with OR.
  uint32_t queryConditionState[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS];
  void *reader;  // the reader record (read-write area) that owns the store
};

// Both nodes unlinked, the second node's back pointer to the info, the kind, owner and reader
// set, and the outcome cleared as a reset does.
void PRESReaderQueueComittalInfo_initialize(PRESReaderQueueComittalInfo *ci, int32_t kind, void *owner, void *reader);
// Clears the outcome before the info is appended to a commit's list: the counts, reasons and
// committed flag, the key hash (16 zero octets, length 16), the read-condition state and the
// first query-condition word. The per-condition words are left for the stores to overwrite.
void PRESReaderQueueComittalInfo_reset(PRESReaderQueueComittalInfo *ci);
// The store's record put on its list of records to report, unless the list already holds it.
void PRESReaderQueueComittalInfo_enlist(PRESReaderQueueComittalInfo *ci, REDAInlineList *list);
