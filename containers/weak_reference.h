// Weak references: small values that refer to a record of a table and stay harmless after the
// record is removed.
//
// One manager per database hands out referent slots. Each record that has a weak reference owns a
// slot; the slot's epoch changes when the slot is given to a record and again when it is taken
// back (it is odd while in use). A reference records the slot and the epoch seen when it was made:
// it resolves only while the slot still has that epoch and still points into the expected table,
// so it is invalid forever once its record is removed, even after the slot is reused.
//
// Handing out and taking back run under the database's admin area. Resolving and looking up are
// lock-free reads of single atomic words: a slot that is being taken back or handed out meanwhile
// either still gives the old record (which the caller's started cursor keeps in memory) or gives
// nothing.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/log.h"
#include "korvane/containers/weak_reference.h"

struct REDAExclusiveArea;
struct REDASkiplistNode;
struct REDATable;
struct REDAWorker;
struct REDAWeakReferenceManager;

// Submodule bit of tables, cursors and weak references in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_WEAK_REFERENCE = 0x800;

// Fail reason of REDAWeakReference_getReferent for a malformed reference or a missing table.
constexpr int REDA_FAIL_REASON_BAD_REFERENCE = 0x020000FF;

// Rows of slots a manager may allocate; row r holds the slots whose index has r in its top 4 bits.
constexpr int REDA_WEAK_REFERENCE_ROW_COUNT_MAX = 16;
// The most slots in use at once when the creator sets no limit.
constexpr int32_t REDA_WEAK_REFERENCE_COUNT_MAX = 0x0FFFFFFF;

// One slot. Its words are written under the admin area and read without a lock.
struct REDAWeakReferent {
  std::atomic<REDASkiplistNode *> _node;  // the record's index node, null while free
  std::atomic<uint32_t> _epoch;           // 0 never used; odd while in use
  std::atomic<REDATable *> _table;        // the record's table, null while free
  uint32_t _nextFree;                     // next free slot (under the admin area); 0xFFFFFFFF for none
};

struct REDAWeakReferenceManager {
  REDAExclusiveArea *_adminEA;  // not owned
  int32_t _maxCount;            // most slots in use at once
  int32_t _rowBaseCount;
  // Rows and their sizes are written once, before _numRows counts them in.
  REDAWeakReferent *_referentRow[REDA_WEAK_REFERENCE_ROW_COUNT_MAX];
  std::atomic<int32_t> _numRows;
  int32_t _referentRowSize[REDA_WEAK_REFERENCE_ROW_COUNT_MAX];
  uint32_t _freeHead;
  uint32_t _freeTail;
  int32_t _inUseCount;
  int32_t _highestInUseCount;
  int32_t _allocatedCount;
};

// Message of the table group: no slot can be handed out (warning).
extern const QEXLogMessage REDAWeakReference_LOG_OUT_OF_REFERENCES;  // "out of references\n"

// The invalid reference.
inline void REDAWeakReference_setInvalid(REDAWeakReference *reference) {
  reference->_manager = nullptr;
  reference->_referentIndex = REDA_WEAK_REFERENCE_INDEX_INVALID;
  reference->_referentEpochAtCreation = 0;
}

REDAWeakReferenceManager *REDAWeakReferenceManager_new(int32_t uniqueWeakRefCountInit, int32_t uniqueWeakRefCountMax,
                                                       REDAExclusiveArea *adminEA);
void REDAWeakReferenceManager_delete(REDAWeakReferenceManager *manager);
// Makes sure a slot can be handed out, adding a row when needed; the caller holds the admin area.
int REDAWeakReferenceManager_ensureFreeReferent(REDAWeakReferenceManager *manager);
// The record's reference: its existing one, or a new slot. The caller holds the record's table area.
int REDAWeakReferenceManager_createWeakReferenceTableEA(REDAWeakReferenceManager *manager, int *failReason,
                                                        REDAWeakReference *reference, REDASkiplistNode *slNode,
                                                        REDATable *table, REDAWorker *worker);
// Hands a new slot to a record that has none. The caller holds the record's table area.
int REDAWeakReferenceManager_addWeakReferenceTableEA(REDAWeakReferenceManager *manager, int *failReason,
                                                     REDAWeakReference *reference, REDASkiplistNode *slNode,
                                                     REDATable *table, REDAWorker *worker);
// The record's existing reference, without a lock; 0 and the invalid reference when it has none.
int REDAWeakReferenceManager_lookupWeakReference(REDAWeakReferenceManager *manager, int *failReason,
                                                 REDAWeakReference *reference, REDASkiplistNode *slNode,
                                                 REDATable *table, REDAWorker *worker);
// Takes a record's slot back at the record's removal; every reference to the record becomes invalid.
int REDAWeakReferenceManager_removeWeakReferent(REDAWeakReferenceManager *manager, uint32_t referentIndex,
                                                REDAWorker *worker);
int32_t REDAWeakReferenceManager_getWeakRefCountInit(const REDAWeakReferenceManager *me);
int32_t REDAWeakReferenceManager_getWeakRefCountMax(const REDAWeakReferenceManager *me);

namespace reda_weak_reference_detail {
// A slot index: the row in its top 4 bits, the column below.
constexpr uint32_t ROW_SHIFT = 28;
constexpr uint32_t COLUMN_MASK = 0x0FFFFFFFu;
inline int rowOf(uint32_t index) { return static_cast<int>(index >> ROW_SHIFT); }
inline int columnOf(uint32_t index) { return static_cast<int>(index & COLUMN_MASK); }
// The resolution in full, with every argument check and its log line.
void getReferent(const REDAWeakReference *reference, REDASkiplistNode **slNode, int *failReason,
                 const REDATable *tableWithStartedCursor);
}  // namespace reda_weak_reference_detail

// Resolves a reference without a lock: *slNode = the record's node while the reference is valid
// and leads into tableWithStartedCursor, else null. A well-formed reference to a slot the manager
// has is resolved here; the rest is reda_weak_reference_detail's.
inline void REDAWeakReference_getReferent(const REDAWeakReference *reference, REDASkiplistNode **slNode,
                                          int *failReason, const REDATable *tableWithStartedCursor) {
  using namespace reda_weak_reference_detail;
  if (slNode != nullptr && reference != nullptr && reference->_manager != nullptr &&
      reference->_referentEpochAtCreation != 0 && tableWithStartedCursor != nullptr) {
    const REDAWeakReferenceManager *manager = reference->_manager;
    const int row = rowOf(reference->_referentIndex);
    const int col = columnOf(reference->_referentIndex);
    // The row count is read first (acquire): the rows it counts and their sizes are complete.
    if (row < manager->_numRows.load(std::memory_order_acquire) && col < manager->_referentRowSize[row]) {
      const REDAWeakReferent *slot = &manager->_referentRow[row][col];
      // The node first, then the epoch: a node of a later record comes with a later epoch.
      REDASkiplistNode *node = slot->_node.load(std::memory_order_acquire);
      if (slot->_epoch.load(std::memory_order_acquire) != reference->_referentEpochAtCreation ||
          slot->_table.load(std::memory_order_acquire) != tableWithStartedCursor) {
        node = nullptr;
      }
      *slNode = node;
      return;
    }
  }
  getReferent(reference, slNode, failReason, tableWithStartedCursor);
}
// Orders by slot (signed, so the invalid reference first), then epoch, then manager address.
int REDAWeakReference_compare(const void *left, const void *right);
void REDAWeakReference_print(const REDAWeakReference *reference, const char *name, int32_t indent);
