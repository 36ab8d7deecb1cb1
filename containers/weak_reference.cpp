/*
 * Keeps a pool of referent slots in rows that grow on demand and ties each slot to one table
 * record through an epoch number. Handing out pops the slot at the head of a free list, raises its
 * epoch and writes its index into the record's admin area; taking back undoes this and appends the
 * slot at the tail. Changes to the free list and the counters rely on the manager's admin area,
 * while lookup and resolution read atomics without it. Those readers are correct only because of
 * the order in which the writers store the slot words, so that order must be kept.
 */
#include "containers/weak_reference.h"

#include <new>

#include "containers/string.h"
#include "containers/table.h"
#include "containers/worker.h"
#include "platform/heap.h"

// The table group of the containers module's catalogue (that of the 0x0204B000 fail reasons).
const QEXLogMessage REDAWeakReference_LOG_OUT_OF_REFERENCES = {QEXLog_makeId(QEXLog_MODULE_REDA, 0xB, 0x20),
                                                               "out of references\n"};

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_WEAK_REFERENCE;

using reda_weak_reference_detail::COLUMN_MASK;
using reda_weak_reference_detail::columnOf;
using reda_weak_reference_detail::ROW_SHIFT;
using reda_weak_reference_detail::rowOf;
// The most slots one row can index.
constexpr int64_t ROW_SIZE_MAX = COLUMN_MASK;
// _maxCount / this, rounded up, is the smallest row base that reaches _maxCount within 16 rows.
constexpr int32_t ROW_BASE_DIVISOR = 0x1FFFF;

// Packs row and column into one word: row 2, column 5 gives 0x20000005. The column must fit in 28
// bits, since nothing is masked here and a larger value would spill into the row.
inline uint32_t slotIndex(int row, int64_t column) {
  return (static_cast<uint32_t>(row) << ROW_SHIFT) | static_cast<uint32_t>(column);
}

// There is no bounds check here, so the index must come from the manager's own lists, from a
// record's slot word, or have been checked by the caller.
inline REDAWeakReferent *slotAt(const REDAWeakReferenceManager *manager, uint32_t index) {
  return &manager->_referentRow[rowOf(index)][columnOf(index)];
}

// The record's slot word in its admin area; read without a lock by lookups.
inline std::atomic<int32_t> &recordSlot(REDATable *table, REDASkiplistNode *node) {
  // The word holds the bits of an unsigned slot index, or -1 when the record has no slot. Indexes
  // in rows 8 to 15 read as negative numbers, so test for exactly -1 and not for a value below
  // zero.
  return REDATable_getAdminArea(table, node)->_weakReferenceIndex;
}

// Hands the slot at the free head to the record; the caller holds the admin area and has ensured a
// free slot, so the free list keeps at least one slot after this.
void handOut(REDAWeakReferenceManager *manager, REDAWeakReference *reference, REDASkiplistNode *slNode,
             REDATable *table) {
  // The head is popped without an empty test. ensureFreeReferent must have returned 1 under the
  // same hold of the admin area.
  const uint32_t index = manager->_freeHead;
  REDAWeakReferent *slot = slotAt(manager, index);
  // The epoch goes from even to odd here: a fresh slot moves from 0 to 1, and a slot used once
  // before from 2 to 3. An epoch of 0 can therefore mark an invalid reference.
  const uint32_t epoch = slot->_epoch.load(std::memory_order_relaxed) + 1;
  // The epoch moves before the slot leads to the new record: a resolver that sees the new node
  // also sees the new epoch and refuses an older reference.
  slot->_epoch.store(epoch, std::memory_order_release);
  slot->_table.store(table, std::memory_order_release);
  slot->_node.store(slNode, std::memory_order_release);
  // Stored after the slot's own words, so a lookup that acquires this index also sees the epoch
  // that belongs to it.
  recordSlot(table, slNode).store(static_cast<int32_t>(index), std::memory_order_release);
  reference->_manager = manager;
  reference->_referentIndex = index;
  reference->_referentEpochAtCreation = epoch;
  manager->_freeHead = slot->_nextFree;
  slot->_nextFree = REDA_WEAK_REFERENCE_INDEX_INVALID;
  ++manager->_inUseCount;
  if (manager->_inUseCount > manager->_highestInUseCount) {
    manager->_highestInUseCount = manager->_inUseCount;
  }
}

// Both failures are logged under the calling method's name. After a 0 the area is not held, so the
// caller must touch no free-list state and must not call leaveAdmin.
int enterAdmin(REDAWeakReferenceManager *manager, const char *method, REDAWorker *worker) {
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, manager->_adminEA)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_MUTEX_TAKE_FAILURE);
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_FATAL_EXCEPTION);
    return 0;
  }
  return 1;
}

int leaveAdmin(REDAWeakReferenceManager *manager, const char *method, REDAWorker *worker) {
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, manager->_adminEA)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_MUTEX_GIVE_FAILURE);
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_FATAL_EXCEPTION);
    return 0;
  }
  return 1;
}

}  // namespace

// Rejects an initial count of zero or less, a missing area, and a positive limit below the initial
// count. A negative or too large limit becomes REDA_WEAK_REFERENCE_COUNT_MAX. A limit of 0 passes
// the precondition, but the first ensureFreeReferent then finds the limit already reached and the
// result is null.
REDAWeakReferenceManager *REDAWeakReferenceManager_new(int32_t uniqueWeakRefCountInit, int32_t uniqueWeakRefCountMax,
                                                       REDAExclusiveArea *adminEA) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAWeakReferenceManager_new",
                      uniqueWeakRefCountInit<=0 || adminEA==((void *)0) ||
                          ((uniqueWeakRefCountMax > 0) && (uniqueWeakRefCountMax < uniqueWeakRefCountInit)),
                      return nullptr);
  REDAWeakReferenceManager *manager = nullptr;
  if (QEXOsapiHeap_allocateStructure(&manager, "struct REDAWeakReferenceManager") == nullptr) {
    return nullptr;
  }
  // Value-initialisation zeroes the counters, the row count and the free head. Head 0 is already
  // the index of row 0, column 0, so adding the first row never has to set it.
  new (manager) REDAWeakReferenceManager();
  manager->_adminEA = adminEA;
  manager->_maxCount = (uniqueWeakRefCountMax < 0 || uniqueWeakRefCountMax > REDA_WEAK_REFERENCE_COUNT_MAX)
                           ? REDA_WEAK_REFERENCE_COUNT_MAX
                           : uniqueWeakRefCountMax;
  // Division rounded up: a limit of 100 gives 1, and 0x0FFFFFFF gives 2049. The sum stays within
  // int32_t because _maxCount is at most 0x0FFFFFFF.
  const int32_t rowBase = (manager->_maxCount + ROW_BASE_DIVISOR - 1) / ROW_BASE_DIVISOR;
  manager->_rowBaseCount = uniqueWeakRefCountInit > rowBase ? uniqueWeakRefCountInit : rowBase;
  if (!REDAWeakReferenceManager_ensureFreeReferent(manager)) {
    REDAWeakReferenceManager_delete(manager);
    return nullptr;
  }
  return manager;
}

// Also serves as the cleanup of a half-built manager, where no rows are counted yet. References
// keep a plain pointer to the manager, so none may be resolved or looked up once this has run. The
// admin area is left to its owner.
void REDAWeakReferenceManager_delete(REDAWeakReferenceManager *manager) {
  if (manager == nullptr) {
    return;
  }
  const int rows = manager->_numRows.load(std::memory_order_relaxed);
  for (int r = 0; r < rows; ++r) {
    QEXOsapiHeap_freeArray(manager->_referentRow[r]);
  }
  manager->~REDAWeakReferenceManager();
  QEXOsapiHeap_freeStructure(manager);
}

// With base 4 and limit 100, row 0 adds 4 usable slots, then rows of 8, 16 and 32 bring the total
// to 60. Row 4 would add 64 but is cut to the remaining 40. Failure changes nothing in the
// manager, so a later call may try again.
int REDAWeakReferenceManager_ensureFreeReferent(REDAWeakReferenceManager *manager) {
  // _allocatedCount leaves out one spare slot, so the free list holds one more slot than this
  // difference shows.
  if (manager->_allocatedCount > manager->_inUseCount) {
    return 1;
  }
  const int row = manager->_numRows.load(std::memory_order_relaxed);
  if (row == REDA_WEAK_REFERENCE_ROW_COUNT_MAX || manager->_inUseCount == manager->_maxCount) {
    return 0;
  }
  int64_t count;
  // The extra slot is the spare that keeps the free list from ever running empty. Without it
  // _freeTail would name a slot in use once the last one was handed out, and the next append would
  // be lost.
  if (row == 0) {
    count = static_cast<int64_t>(manager->_rowBaseCount) + 1;
  } else {
    // Each row doubles the one before it. The shift is done in 64 bits because a large base
    // shifted by up to 15 would overflow int32_t.
    count = static_cast<int64_t>(manager->_rowBaseCount) << row;
    // At this point each counted slot is in use, so cutting the row to this room keeps
    // _allocatedCount from passing _maxCount.
    const int64_t room = static_cast<int64_t>(manager->_maxCount) - manager->_inUseCount;
    if (room < count) {
      count = room;
    }
  }
  // A row indexes at most 2^28 - 1 columns; a larger one could not be addressed.
  if (count < 1 || count > ROW_SIZE_MAX) {
    // The bound also keeps index 0xFFFFFFFF free to mean "none", since row 15 never gets a column
    // 0x0FFFFFFF.
    return 0;
  }
  REDAWeakReferent *slots = nullptr;
  if (QEXOsapiHeap_allocateArray(&slots, static_cast<size_t>(count), "struct REDAWeakReferent") == nullptr) {
    return 0;
  }
  for (int64_t i = 0; i < count; ++i) {
    new (&slots[i]) REDAWeakReferent();
    // The new slots are chained in column order and the last one ends the list.
    slots[i]._nextFree = (i + 1 < count) ? slotIndex(row, i + 1) : REDA_WEAK_REFERENCE_INDEX_INVALID;
  }
  manager->_referentRow[row] = slots;
  manager->_referentRowSize[row] = static_cast<int32_t>(count);
  if (row == 0) {
    manager->_allocatedCount = manager->_rowBaseCount;
  } else {
    manager->_allocatedCount += static_cast<int32_t>(count);
    // The spare is the only free slot left here and so is both head and tail. Linking the new row
    // behind it makes the spare the next slot handed out, and the last slot of the new row takes
    // over as spare.
    slotAt(manager, manager->_freeTail)->_nextFree = slotIndex(row, 0);
  }
  manager->_freeTail = slotIndex(row, count - 1);
  // Published last: a resolver that sees the row count sees the row.
  manager->_numRows.store(row + 1, std::memory_order_release);
  return 1;
}

// Does not look at the record's slot word, so the record must have no slot: a second call would
// take another slot and overwrite the index of the first. Past the preconditions, each failure
// leaves the reference invalid.
int REDAWeakReferenceManager_addWeakReferenceTableEA(REDAWeakReferenceManager *manager, int * /*failReason*/,
                                                     REDAWeakReference *reference, REDASkiplistNode *slNode,
                                                     REDATable *table, REDAWorker *worker) {
  const char *const METHOD = "REDAWeakReferenceManager_addWeakReferenceTableEA";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD,
                      manager == ((void *)0) || reference == ((void *)0) || slNode == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, table == ((void *)0), return 0);
  if (!enterAdmin(manager, METHOD, worker)) {
    REDAWeakReference_setInvalid(reference);
    return 0;
  }
  int result = 0;
  if (!REDAWeakReferenceManager_ensureFreeReferent(manager)) {
    // Reached both when the limit or the row count is exhausted and when memory for a new row
    // cannot be had.
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &REDAWeakReference_LOG_OUT_OF_REFERENCES);
  } else {
    handOut(manager, reference, slNode, table);
    result = 1;
  }
  if (!leaveAdmin(manager, METHOD, worker)) {
    result = 0;
  }
  if (!result) {
    REDAWeakReference_setInvalid(reference);
  }
  return result;
}

int REDAWeakReferenceManager_createWeakReferenceTableEA(REDAWeakReferenceManager *manager, int *failReason,
                                                        REDAWeakReference *reference, REDASkiplistNode *slNode,
                                                        REDATable *table, REDAWorker *worker) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAWeakReferenceManager_createWeakReferenceTableEA",
                      manager == ((void *)0) || reference == ((void *)0) || slNode == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB, "REDAWeakReferenceManager_createWeakReferenceTableEA",
                      table == ((void *)0), return 0);
  // The word is read once and not checked again, unlike in lookupWeakReference. The table area
  // held by the caller has to keep the record from losing its slot meanwhile.
  const int32_t index = recordSlot(table, slNode).load(std::memory_order_acquire);
  if (index == -1) {
    return REDAWeakReferenceManager_addWeakReferenceTableEA(manager, failReason, reference, slNode, table, worker);
  }
  // The record keeps its slot for its whole life: every reference to it is the same.
  reference->_manager = manager;
  reference->_referentIndex = static_cast<uint32_t>(index);
  reference->_referentEpochAtCreation =
      slotAt(manager, static_cast<uint32_t>(index))->_epoch.load(std::memory_order_acquire);
  return 1;
}

int REDAWeakReferenceManager_lookupWeakReference(REDAWeakReferenceManager *manager, int * /*failReason*/,
                                                 REDAWeakReference *reference, REDASkiplistNode *slNode,
                                                 REDATable *table, REDAWorker * /*worker*/) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAWeakReferenceManager_lookupWeakReference",
                      manager == ((void *)0) || reference == ((void *)0) || slNode == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB, "REDAWeakReferenceManager_lookupWeakReference",
                      table == ((void *)0), return 0);
  std::atomic<int32_t> &word = recordSlot(table, slNode);
  // The word is read on both sides of the epoch. Suppose it gives 5 and the record is then
  // removed: the epoch load may return the value already moved on, but the second read then gives
  // -1 and the lookup reports no reference.
  const int32_t index = word.load(std::memory_order_acquire);
  if (index != -1) {
    const uint32_t epoch = slotAt(manager, static_cast<uint32_t>(index))->_epoch.load(std::memory_order_acquire);
    // Unchanged meanwhile: the epoch read belongs to this record's slot.
    if (word.load(std::memory_order_acquire) == index) {
      reference->_manager = manager;
      reference->_referentIndex = static_cast<uint32_t>(index);
      reference->_referentEpochAtCreation = epoch;
      return 1;
    }
  }
  REDAWeakReference_setInvalid(reference);
  return 0;
}

// Call this while the record's memory still exists, because its admin area is written here.
int REDAWeakReferenceManager_removeWeakReferent(REDAWeakReferenceManager *manager, uint32_t referentIndex,
                                                REDAWorker *worker) {
  const char *const METHOD = "REDAWeakReferenceManager_removeWeakReferent";
  const int row = rowOf(referentIndex);
  const int column = columnOf(referentIndex);
  // The row test must come before the column test, which indexes the size array by row. The
  // invalid index 0xFFFFFFFF is refused too: if row 15 exists, its size is at most 0x0FFFFFFF,
  // which is the column asked for.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD,
                      manager == ((void *)0) || (row >= manager->_numRows) ||
                          (column >= manager->_referentRowSize[row]),
                      return 0);
  REDAWeakReferent *slot = slotAt(manager, referentIndex);
  REDASkiplistNode *node = slot->_node.load(std::memory_order_relaxed);
  REDATable *table = slot->_table.load(std::memory_order_relaxed);
  // A slot that is not in use has no record; taking it back again would put it twice on the free list.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, node == ((void *)0) || table == ((void *)0), return 0);
  if (!enterAdmin(manager, METHOD, worker)) {
    return 0;
  }
  // Cleared before the epoch moves: a lookup that reads the new epoch is then sure to find -1 on
  // its second read of this word.
  recordSlot(table, node).store(-1, std::memory_order_release);
  // The epoch turns even, for example from 1 to 2, so references made with 1 stop matching. The
  // next handing out makes it 3, and they stay invalid when the slot serves another record.
  slot->_epoch.store(slot->_epoch.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  slot->_node.store(nullptr, std::memory_order_release);
  slot->_table.store(nullptr, std::memory_order_release);
  // Taken-back slots go to the tail and new ones come from the head, so a slot is reused only
  // after those already waiting. The spare slot guarantees that there is a tail to link to.
  slotAt(manager, manager->_freeTail)->_nextFree = referentIndex;
  manager->_freeTail = referentIndex;
  slot->_nextFree = REDA_WEAK_REFERENCE_INDEX_INVALID;
  --manager->_inUseCount;
  // A 0 from here means only that the area could not be left; the slot has already been taken
  // back.
  return leaveAdmin(manager, METHOD, worker);
}

// Gives the row base actually used, which can exceed the count passed in: an initial count of 4
// with no limit yields 2049.
int32_t REDAWeakReferenceManager_getWeakRefCountInit(const REDAWeakReferenceManager *me) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAWeakReferenceManager_getWeakRefCountInit", me == ((void *)0),
                      return 0);
  return me->_rowBaseCount;
}

// Gives the limit after clamping, so a manager created with a negative limit reports 0x0FFFFFFF.
int32_t REDAWeakReferenceManager_getWeakRefCountMax(const REDAWeakReferenceManager *me) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAWeakReferenceManager_getWeakRefCountMax", me == ((void *)0),
                      return 0);
  return me->_maxCount;
}

// The inline form comes here when one of its checks fails. Each check is repeated with a log line,
// and the fail reason is set if the caller asked for one. A reference that is well formed but
// stale is no error: it yields a null node and leaves failReason untouched.
void reda_weak_reference_detail::getReferent(const REDAWeakReference *reference, REDASkiplistNode **slNode,
                                             int *failReason, const REDATable *tableWithStartedCursor) {
  const char *const METHOD = "REDAWeakReference_getReferent";
  const auto fail = [&]() {
    if (failReason != nullptr) {
      *failReason = REDA_FAIL_REASON_BAD_REFERENCE;
    }
  };
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, slNode==((void *)0), fail(); return);
  // An epoch of 0 is what setInvalid writes, so the invalid reference is stopped here before its
  // index is used.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD,
                      !((reference) != ((void *)0) && (reference)->_manager != ((void *)0) &&
                        (reference)->_referentEpochAtCreation != (0)) ||
                          tableWithStartedCursor==((void *)0),
                      *slNode = nullptr; fail(); return);
  const int row = rowOf(reference->_referentIndex);
  const int col = columnOf(reference->_referentIndex);
  // The row count is read first (acquire): the rows it counts and their sizes are complete.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD,
                      ( (row<0) || (row>=reference->_manager->_numRows) || (col<0) || (col>=reference->_manager->_referentRowSize[row]) ),
                      *slNode = nullptr; fail(); return);
  // Well formed: the inline form resolves it.
  REDAWeakReference_getReferent(reference, slNode, failReason, tableWithStartedCursor);
}

// Compares step by step instead of subtracting, which could overflow. The signed cast makes
// 0xFFFFFFFF count as -1, before slot 0, and makes indexes of rows 8 to 15 negative as well. Two
// references are equal only when slot, epoch and manager all agree.
int REDAWeakReference_compare(const void *left, const void *right) {
  const auto *l = static_cast<const REDAWeakReference *>(left);
  const auto *r = static_cast<const REDAWeakReference *>(right);
  const int32_t li = static_cast<int32_t>(l->_referentIndex);
  const int32_t ri = static_cast<int32_t>(r->_referentIndex);
  if (li != ri) {
    return li < ri ? -1 : 1;
  }
  if (l->_referentEpochAtCreation != r->_referentEpochAtCreation) {
    return l->_referentEpochAtCreation < r->_referentEpochAtCreation ? -1 : 1;
  }
  // Converted to integers because ordering unrelated pointers with < has no specified result.
  const uintptr_t lm = reinterpret_cast<uintptr_t>(l->_manager);
  const uintptr_t rm = reinterpret_cast<uintptr_t>(r->_manager);
  if (lm != rm) {
    return lm < rm ? -1 : 1;
  }
  return 0;
}

// Index and epoch are printed in hexadecimal, so the invalid reference shows FFFFFFFF and 0.
void REDAWeakReference_print(const REDAWeakReference *reference, const char *name, int32_t indent) {
  REDAString_printLabel(name, indent);
  QEXLog_printf("(%p,%X,%X)\n", static_cast<void *>(reference->_manager), reference->_referentIndex,
                reference->_referentEpochAtCreation);
}
