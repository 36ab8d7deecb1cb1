/*
 * Gives each thread a worker that enters and leaves levelled mutexes, called exclusive areas, and
 * carries one lazily created object per registered kind. A factory with its own mutex lists the
 * workers and hands out the slot indexes that are shared by them. A worker records the areas it
 * holds and their highest level; a new area must lie above that level, so threads take areas in a
 * common order, and actions deferred meanwhile run after the last area is left. The per-thread
 * layer keeps the worker in thread-specific storage and builds it on first request. A 64-bit
 * counter at the end uses an area as its lock.
 */
#include "containers/worker.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "containers/precondition.h"
#include "containers/string.h"
#include "containers/thread_counters.h"
#include "platform/heap.h"

const QEXLogMessage REDA_LOG_WORKER_EA_FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_REDA, 0x1, 0x000),
                                                   "worker %s !EA\n"};
// The arguments follow the format in this order: worker name, area address, level of the wanted
// area, current level of the worker. The emit call in enterExclusiveArea must keep to it.
const QEXLogMessage REDA_LOG_WORKER_DEADLOCK_RISK_spdd = {
    QEXLog_makeId(QEXLog_MODULE_REDA, 0x1, 0x001),
    "worker %s deadlock risk: cannot enter %p of level %d from level %d\n"};
const QEXLogMessage REDA_LOG_WORKER_ENTER_EA_FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_REDA, 0x1, 0x002),
                                                         "!enter worker (%s)'s exclusive area\n"};
const QEXLogMessage REDA_LOG_WORKER_LEAVE_EA_FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_REDA, 0x1, 0x003),
                                                         "!leave worker (%s)'s exclusive area\n"};

// Nodes are the first members of the records they list.
static_assert(std::is_standard_layout_v<REDAExclusiveArea> && offsetof(REDAExclusiveArea, node) == 0);
static_assert(std::is_standard_layout_v<REDAWorker> && offsetof(REDAWorker, _node) == 0);

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_WORKER;
// The counter functions log under their own submodule, so their messages can be filtered apart
// from those of workers and areas.
constexpr uint32_t SUB_COUNTER = REDALog_SUBMODULE_ATOMIC_LONG_LONG;

// These casts hold only because the node sits at offset 0 of a standard-layout record. A node from
// a worker's _inEA list must go through areaOf and one from a factory's _workerList through
// workerOf; the compiler cannot catch a mix-up.
inline REDAExclusiveArea *areaOf(REDAInlineListNode *n) { return reinterpret_cast<REDAExclusiveArea *>(n); }
inline REDAWorker *workerOf(REDAInlineListNode *n) { return reinterpret_cast<REDAWorker *>(n); }

// Folds each status other than OK into false, so callers cannot tell the causes of a failed take
// apart.
bool takeMutex(QEXOsapiSemaphore *mutex) {
  return QEXOsapiSemaphore_take(mutex, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_OK;
}
bool giveMutex(QEXOsapiSemaphore *mutex) { return QEXOsapiSemaphore_give(mutex) == QEX_OSAPI_SEMAPHORE_STATUS_OK; }

// Frees a worker that is in no list and holds no area; its objects are already destroyed.
void freeWorker(REDAWorker *w) {
  // The two arrays are reached through w, so the structure itself goes last.
  QEXOsapiHeap_freeArray(w->_workerSpecificObject);
  QEXOsapiHeap_freeString(w->_name);
  QEXOsapiHeap_freeStructure(w);
}

// Removes a worker from its factory and destroys its objects; the factory mutex is held.
void destroyWorkerLocked(REDAWorkerFactory *m, REDAWorker *w) {
  REDAInlineList_removeNodeEA(&m->_workerList, &w->_node);
  // Slot i of a worker belongs to the kind registered at index i of the factory. A slot is skipped
  // when it is empty or when its kind is no longer registered, since the destroy function is found
  // through the registration.
  for (int32_t i = 0; i < m->_maxStorageCount; ++i) {
    if (w->_workerSpecificObject[i] != nullptr && m->_objectPerWorker[i] != nullptr) {
      // The worker being destroyed is also named as the calling worker, so destroy functions
      // receive a worker that is still allocated but already out of the factory's list.
      REDAWorker_destroyObject(w, m->_objectPerWorker[i], w);
    }
  }
  freeWorker(w);
}

// Returns 0 for an empty list, which is below the lowest level an area can have (1), so a worker
// that holds nothing may enter any area. The full scan makes the result independent of the list's
// order.
int32_t highestLevel(const REDAInlineList *held) {
  int32_t level = 0;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(held); n != nullptr; n = n->next) {
    if (areaOf(n)->_level > level) {
      level = areaOf(n)->_level;
    }
  }
  return level;
}

// Prints one invariant violation with the plain print function, under the workers' error gate.
void printViolation(const char *methodName, const REDAWorker *worker, const char *what) {
  // The gate is asked first, so nothing is formatted when errors of this submodule are switched
  // off.
  if (QEXLog_gate(&REDALog_g_module, SUB, QEXLog_LEVEL_ERROR)) {
    QEXLog_printf("%s:worker %s !EA (%s)\n", methodName != nullptr ? methodName : "", REDAWorker_getLogName(worker),
                  what);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Worker factory

REDAWorkerFactory *REDAWorkerFactory_new(int32_t maxStorageCount) {
  // The storage count is fixed for the factory's life: it sizes the table of registered kinds here
  // and the slot array of each worker created later, so an index valid for one is valid for the
  // other. A failing step releases what the earlier steps made and returns null.
  const char *const METHOD_NAME = "REDAWorkerFactory_new";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, maxStorageCount<=0, return nullptr);
  REDAWorkerFactory *m = nullptr;
  if (QEXOsapiHeap_allocateStructure(&m, "struct REDAWorkerFactory") == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "factory: allocation failure");
    return nullptr;
  }
  m->_mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (m->_mutex == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "mutex");
    QEXOsapiHeap_freeStructure(m);
    return nullptr;
  }
  REDAInlineList_init(&m->_workerList);
  m->_maxStorageCount = maxStorageCount;
  if (QEXOsapiHeap_allocateArray(&m->_objectPerWorker, static_cast<size_t>(maxStorageCount),
                                 "REDAObjectPerWorker*") == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "_objectPerWorker: allocation failure");
    QEXOsapiSemaphore_delete(m->_mutex);
    QEXOsapiHeap_freeStructure(m);
    return nullptr;
  }
  return m;
}

// Destroys the workers still listed and then the factory itself. No other thread may use the
// factory during or after this call, because the mutex that guards it is deleted too. If the mutex
// cannot be taken, nothing is freed.
void REDAWorkerFactory_delete(REDAWorkerFactory *m) {
  const char *const METHOD_NAME = "REDAWorkerFactory_delete";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, m==((void *)0), return);
  if (!takeMutex(m->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return;
  }
  // Both branches unlink the first worker, and that is what ends the loop; the list is read afresh
  // each round instead of following a next pointer out of a freed node.
  while (REDAInlineList_getFirst(&m->_workerList) != nullptr) {
    REDAWorker *w = workerOf(REDAInlineList_getFirst(&m->_workerList));
    if (w->_inEA._size > 0) {
      // Freeing it would leave its areas naming freed memory; it stays allocated instead.
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s,
                  "destroy worker that still holds an exclusive area: worker left allocated");
      REDAInlineList_removeNodeEA(&m->_workerList, &w->_node);
      // With no manager, this worker fails the ownership check of REDAWorkerFactory_destroyWorker
      // for whatever factory is passed, so nobody can unlink it a second time.
      w->_manager = nullptr;
      continue;
    }
    destroyWorkerLocked(m, w);
  }
  // The mutex is given back before it is deleted below; the table of kinds had to outlive the loop
  // because destroying a worker's objects looks up their destroy functions there.
  giveMutex(m->_mutex);
  QEXOsapiHeap_freeArray(m->_objectPerWorker);
  QEXOsapiSemaphore_delete(m->_mutex);
  QEXOsapiHeap_freeStructure(m);
}

// Builds a worker and lists it while the factory mutex is held, so other threads see it either
// complete or not at all. A null name is accepted and leaves the worker unnamed. Returns null on
// failure, with nothing left in the list.
REDAWorker *REDAWorkerFactory_createWorker(REDAWorkerFactory *m, const char *workerName) {
  const char *const METHOD_NAME = "REDAWorkerFactory_createWorker";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, m==((void *)0), return nullptr);
  if (!takeMutex(m->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return nullptr;
  }
  REDAWorker *w = nullptr;
  // Serves as both the error text and the failure flag: each step that fails sets it, and a single
  // cleanup path below handles them all.
  const char *failure = nullptr;
  if (QEXOsapiHeap_allocateStructure(&w, "struct REDAWorker") == nullptr) {
    failure = "worker: allocation failure";
  } else if (workerName != nullptr && (w->_name = REDAString_duplicate(workerName)) == nullptr) {
    failure = "workerName: allocation failure";
  } else {
    w->_manager = m;
    if (QEXOsapiHeap_allocateArray(&w->_workerSpecificObject, static_cast<size_t>(m->_maxStorageCount),
                                   "void*") == nullptr) {
      failure = "_workerSpecificObject: allocation failure";
    }
  }
  if (failure != nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, failure);
    // The worker is null here only when its own allocation failed; after a failed name or slot
    // array there is a partly built worker to free.
    if (w != nullptr) {
      freeWorker(w);
    }
    giveMutex(m->_mutex);
    return nullptr;
  }
  REDAInlineListNode_init(&w->_node);
  REDAInlineList_init(&w->_inEA);
  // Level 0 means no area is held. Areas start at level 1, so the first one entered always passes
  // the level check.
  w->_currentLevel = 0;
  w->_deferredCount = 0;
  REDAInlineList_addNodeToFrontEA(&m->_workerList, &w->_node);
  if (!giveMutex(m->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
    // The caller gets nothing, so the worker must not stay listed once it is freed.
    REDAInlineList_removeNodeEA(&m->_workerList, &w->_node);
    freeWorker(w);
    return nullptr;
  }
  return w;
}

void REDAWorkerFactory_destroyWorker(REDAWorkerFactory *m, REDAWorker *w) {
  const char *const METHOD_NAME = "REDAWorkerFactory_destroyWorker";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, m == ((void *)0), return);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, w == ((void *)0), return);
  // A worker of another factory would be unlinked from the wrong list and its slots matched with
  // the wrong kinds, so it is refused.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, w->_manager != m, return);
  // A held area stores the worker's address as its holder and is linked into the worker's own
  // list; freeing the worker now would leave both dangling. The caller has to leave all areas
  // first.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, (&w->_inEA)->_size > 0, return);
  if (!takeMutex(m->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return;
  }
  destroyWorkerLocked(m, w);
  if (!giveMutex(m->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
}

// Returns -1 on failure, which keeps 0 free to mean a factory without workers. The count is a
// snapshot and may be outdated once the mutex is given back.
int32_t REDAWorkerFactory_getWorkerCount(REDAWorkerFactory *m) {
  const char *const METHOD_NAME = "REDAWorkerFactory_getWorkerCount";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, m == ((void *)0), return -1);
  if (!takeMutex(m->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return -1;
  }
  const int32_t count = m->_workerList._size;
  if (!giveMutex(m->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return -1;
  }
  return count;
}

// Needs no mutex because the value does not change after the factory is created. A null factory
// yields 0.
int32_t REDAWorkerFactory_getMaxStorageCount(const REDAWorkerFactory *m) {
  return m != nullptr ? m->_maxStorageCount : 0;
}

// Levels below 1 are refused because entering requires a level above the worker's current one,
// which is 0 at rest; an area of level 0 could never be entered. The factory is only checked for
// null and keeps no record of the area, so the creator must destroy it.
REDAExclusiveArea *REDAWorkerFactory_createExclusiveArea(REDAWorkerFactory *m, int32_t level) {
  const char *const METHOD_NAME = "REDAWorkerFactory_createExclusiveArea";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, m==((void *)0) || level<1, return nullptr);
  REDAExclusiveArea *ea = nullptr;
  if (QEXOsapiHeap_allocateStructure(&ea, "struct REDAExclusiveArea") == nullptr) {
    return nullptr;
  }
  REDAInlineListNode_init(&ea->node);
  // No holder, a count of 0 and a node in no list together form the free state that
  // REDAWorker_testEaInvariants accepts. All three have to change together whenever an area is
  // entered or left.
  ea->_workerInEA.store(nullptr, std::memory_order_relaxed);
  ea->_enteredCount = 0;
  ea->_mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (ea->_mutex == nullptr) {
    QEXOsapiHeap_freeStructure(ea);
    return nullptr;
  }
  ea->_level = level;
  ea->_refCount = 0;
  return ea;
}

// Refuses an area that is still entered or referenced, so holders must leave and references must
// be removed first. A null area is ignored, but a null factory is a precondition failure even
// then.
void REDAWorkerFactory_destroyExclusiveArea(REDAWorkerFactory *m, REDAExclusiveArea *ea) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAWorkerFactory_destroyExclusiveArea",
                      m == ((void *)0) || (ea != ((void *)0) && (ea->_enteredCount > 0 || ea->_refCount != 0)),
                      return);
  if (ea == nullptr) {
    return;
  }
  QEXOsapiSemaphore_delete(ea->_mutex);
  QEXOsapiHeap_freeStructure(ea);
}

// Registers a kind of object without creating one; each worker's own instance is made later by
// assertObject. The name is stored as a pointer and not copied, so it must outlive the
// registration, as must the two parameters.
REDAObjectPerWorker *REDAWorkerFactory_createObjectPerWorker(REDAWorkerFactory *m, const char *name,
                                                            REDAObjectPerWorkerCreateFunction createFnc,
                                                            void *createParam,
                                                            REDAObjectPerWorkerDestroyFunction destroyFnc,
                                                            void *destroyParam) {
  const char *const METHOD_NAME = "REDAWorkerFactory_createObjectPerWorker";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, m==((void *)0), return nullptr);
  if (!takeMutex(m->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return nullptr;
  }
  // Takes the lowest free index. With entries 0 and 2 in use and a maximum of 4, the loop stops at
  // 1; with all four in use it stops at 4, which equals the maximum and is reported as full.
  int32_t index = 0;
  while (index < m->_maxStorageCount && m->_objectPerWorker[index] != nullptr) {
    ++index;
  }
  REDAObjectPerWorker *opw = nullptr;
  if (index == m->_maxStorageCount) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "objectPerWorker: worker factory's max. storage count reached (you may need to increase "
                "resource_limits.max_objects_per_thread value)");
  } else if (QEXOsapiHeap_allocateStructure(&opw, "struct REDAObjectPerWorker") == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "objectPerWorker: allocation failure");
  } else {
    opw->_name = name;
    opw->_index = index;
    opw->_createFnc = createFnc;
    opw->_createParam = createParam;
    opw->_destroyFnc = destroyFnc;
    opw->_destroyParam = destroyParam;
    m->_objectPerWorker[index] = opw;
  }
  if (!giveMutex(m->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
    // The caller receives no handle, so the registration is undone; otherwise its index would stay
    // occupied for good.
    if (opw != nullptr) {
      m->_objectPerWorker[index] = nullptr;
      QEXOsapiHeap_freeStructure(opw);
    }
    return nullptr;
  }
  return opw;
}

// Destroys the instances in all listed workers, frees the index for reuse and releases the
// registration. The worker argument stands for the calling thread and is handed to the destroy
// functions, which run with the factory mutex held and so must not call functions that take it.
void REDAWorkerFactory_destroyObjectPerWorker(REDAWorkerFactory *m, REDAObjectPerWorker *objectPerWorker,
                                              REDAWorker *worker) {
  const char *const METHOD_NAME = "REDAWorkerFactory_destroyObjectPerWorker";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, m == ((void *)0), return);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, worker == ((void *)0), return);
  if (objectPerWorker == nullptr) {
    return;
  }
  if (!takeMutex(m->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return;
  }
  const int32_t index = objectPerWorker->_index;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&m->_workerList); n != nullptr; n = n->next) {
    REDAWorker *w = workerOf(n);
    // Workers that never asked for this kind have an empty slot and are passed over, so the
    // destroy function is not called with null from here.
    if (w->_workerSpecificObject[index] != nullptr) {
      REDAWorker_destroyObject(w, objectPerWorker, worker);
    }
  }
  // The table entry is cleared only if it still points to this registration, so a different one at
  // the same index is left alone.
  if (index >= 0 && index < m->_maxStorageCount && m->_objectPerWorker[index] == objectPerWorker) {
    m->_objectPerWorker[index] = nullptr;
  }
  // Freed only after the loop, because REDAWorker_destroyObject reads the index, destroy function
  // and parameter from it.
  QEXOsapiHeap_freeStructure(objectPerWorker);
  if (!giveMutex(m->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
}

// ---------------------------------------------------------------------------------------------
// Worker

int REDAWorker_testEaInvariants(const char *methodName, REDAWorker *worker, REDAExclusiveArea *exclusiveArea) {
  // Returns 1 when the area's holder, count and list link agree with each other, and 0 otherwise.
  // A violation is also printed, except for null arguments, which just give 0. The fields are
  // stable only while the caller holds the area or its mutex.
  if (worker == nullptr || exclusiveArea == nullptr) {
    return 0;
  }
  // The two consistent states answered at once: held by this worker, or free.
  if (reda_worker_detail::heldConsistently(worker, exclusiveArea, 1) ||
      (exclusiveArea->_enteredCount == 0 && exclusiveArea->node.inlineList == nullptr &&
       exclusiveArea->_workerInEA.load(std::memory_order_acquire) == nullptr)) {
    return 1;
  }
  const int32_t count = exclusiveArea->_enteredCount;
  REDAWorker *const holder = exclusiveArea->_workerInEA.load(std::memory_order_acquire);
  if (count < 0) {
    printViolation(methodName, worker, "enteredCount < 0");
    return 0;
  }
  // A count of 0 must go with no holder and no list. Both are checked before returning, so one
  // call can print two violations.
  if (count == 0) {
    bool ok = true;
    if (holder != nullptr) {
      printViolation(methodName, worker, "workerInEA != NULL");
      ok = false;
    }
    if (exclusiveArea->node.inlineList != nullptr) {
      printViolation(methodName, worker, "node.inlineList != NULL");
      ok = false;
    }
    return ok ? 1 : 0;
  }
  if (holder == nullptr) {
    printViolation(methodName, worker, "workerInEA == NULL");
    return 0;
  }
  // The list link is compared only when the holder is the given worker. An area with count 1 held
  // by another worker passes, since this function judges consistency and not ownership.
  if (holder == worker && exclusiveArea->node.inlineList != &worker->_inEA) {
    printViolation(methodName, worker, "node.inlineList != worker");
    return 0;
  }
  return 1;
}

// Returns 1 once the worker holds the area, 0 otherwise. The fail reason is written only for a
// level conflict or a failed mutex take; after other failures it keeps the caller's value, so
// initialise it before relying on it.
int reda_worker_detail::enterExclusiveArea(REDAWorker *worker, int32_t *failReason,
                                           REDAExclusiveArea *exclusiveArea) {
  const char *const METHOD_NAME = "REDAWorker_enterExclusiveArea";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, worker == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, exclusiveArea == ((void *)0), return 0);

  // Only the holder stores its own address here, so finding it means this worker holds the area.
  if (exclusiveArea->_workerInEA.load(std::memory_order_acquire) == worker) {
    REDA_PRECONDITION(SUB, METHOD_NAME, !REDAWorker_testEaInvariants(METHOD_NAME, worker, exclusiveArea),
                        "!REDAWorker_testEaInvariants(METHOD_NAME, worker, exclusiveArea)", return 0);
    // Re-entry takes no mutex and skips the level check, which would refuse the worker its own
    // area. Each entry needs its own leave: after three entries the count is 3, and only the third
    // leave releases the area.
    ++exclusiveArea->_enteredCount;
    ++REDAThreadCounters_g_own.exclusiveAreaReentries;
    return 1;
  }
  ++REDAThreadCounters_g_own.exclusiveAreaEntries;
  // Levels must strictly rise. A worker at level 3 may enter an area of level 5 but not one of
  // level 3 or 2. Since threads then take areas in ascending order, no two can wait for each other
  // in a circle. The check comes before the take, so a bad order is reported instead of blocking.
  if (exclusiveArea->_level <= worker->_currentLevel) {
    if (failReason != nullptr) {
      *failReason = REDA_WORKER_FAIL_REASON_LEVEL;
    }
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &REDA_LOG_WORKER_DEADLOCK_RISK_spdd,
                REDAWorker_getLogName(worker), static_cast<void *>(exclusiveArea), exclusiveArea->_level,
                worker->_currentLevel);
    return 0;
  }
  if (!takeMutex(exclusiveArea->_mutex)) {
    if (failReason != nullptr) {
      *failReason = REDA_WORKER_FAIL_REASON_OS;
    }
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &REDA_LOG_WORKER_EA_FAILURE_s,
                REDAWorker_getLogName(worker));
    return 0;
  }
  // Checked only after the take, because until then another holder could be changing the count and
  // the list link.
  if (!REDAWorker_testEaInvariants(METHOD_NAME, worker, exclusiveArea)) {
    // Corrupted bookkeeping: the area is not taken, so its mutex goes back.
    giveMutex(exclusiveArea->_mutex);
    REDA_PRECONDITION(SUB, METHOD_NAME, true, "!REDAWorker_testEaInvariants(METHOD_NAME, worker, exclusiveArea)",
                        return 0);
  }
  // From here on the re-entry test above recognises this worker. The remaining fields are written
  // under the area's mutex, so they need no atomics of their own.
  exclusiveArea->_workerInEA.store(worker, std::memory_order_release);
  exclusiveArea->_enteredCount = 1;
  // No maximum is needed: the level check has already shown that this area lies above the ones
  // held.
  worker->_currentLevel = exclusiveArea->_level;
  REDAInlineList_addNodeToFrontEA(&worker->_inEA, &exclusiveArea->node);
  return 1;
}

// Undoes one entry and, on the last one, releases the mutex and runs the deferred actions. Returns
// 0 if the worker is not the holder, so a surplus leave has no effect on the area.
int reda_worker_detail::leaveExclusiveArea(REDAWorker *worker, int32_t *failReason,
                                           REDAExclusiveArea *exclusiveArea) {
  const char *const METHOD_NAME = "REDAWorker_leaveExclusiveArea";
  if (worker == nullptr || exclusiveArea == nullptr) {
    return 0;
  }
  // The owner test comes first: the rest of the area's bookkeeping may only be read by its holder
  // (another thread may be entering or leaving it right now). For consistent bookkeeping this
  // answers as the invariant test followed by the owner check would.
  if (exclusiveArea->_workerInEA.load(std::memory_order_acquire) != worker) {
    REDA_PRECONDITION(SUB, METHOD_NAME, true, "exclusiveArea->_workerInEA != worker", return 0);
  }
  if (!REDAWorker_testEaInvariants(METHOD_NAME, worker, exclusiveArea)) {
    return 0;
  }
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, exclusiveArea->_enteredCount < 1, return 0);
  // Inner leaves end here; the mutex, level and list stay as they are until the count reaches 0.
  if (--exclusiveArea->_enteredCount > 0) {
    return 1;
  }
  // All bookkeeping is reset before the mutex is given back. Once it is, another thread may enter
  // at once and write these same fields, so touching them later would destroy its state.
  exclusiveArea->_workerInEA.store(nullptr, std::memory_order_release);
  REDAInlineList_removeNodeEA(&worker->_inEA, &exclusiveArea->node);
  // Areas may be left in any order, so the level is computed afresh after the unlink. Holding
  // levels 2 and 5, leaving 2 keeps the level at 5, while leaving 5 brings it down to 2.
  worker->_currentLevel = highestLevel(&worker->_inEA);
  if (!giveMutex(exclusiveArea->_mutex)) {
    if (failReason != nullptr) {
      *failReason = REDA_WORKER_FAIL_REASON_OS;
    }
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &REDA_LOG_WORKER_EA_FAILURE_s,
                REDAWorker_getLogName(worker));
    return 0;
  }
  // Out of the last area: the actions kept for then, in their order; one that enters and leaves
  // an area itself may keep another, which runs in the next round.
  while (worker->_inEA._size == 0 && worker->_deferredCount > 0) {
    // The actions run from a local copy with the count already at 0. An action that enters an area
    // and defers something writes to the worker's array from index 0 again, which would otherwise
    // overwrite entries not yet run, and a nested leave would run the old ones twice.
    REDAWorkerDeferred due[REDA_WORKER_DEFERRED_MAX];
    const int32_t count = worker->_deferredCount;
    std::memcpy(static_cast<void *>(due), worker->_deferred, sizeof(REDAWorkerDeferred) * static_cast<size_t>(count));
    worker->_deferredCount = 0;
    for (int32_t i = 0; i < count; ++i) {
      due[i].action(due[i].context, due[i].argument);
    }
  }
  return 1;
}

// Keeps an action to be run by the leave that empties the worker's list of areas. Returns false
// when no area is held, the queue is full or the argument is too large or missing; nothing is kept
// then, and the caller has to deal with the action itself.
bool REDAWorker_deferUntilOutsideAreas(REDAWorker *worker, REDAWorkerDeferredAction action, void *context,
                                       const void *argument, size_t length) {
  if (worker == nullptr || action == nullptr || worker->_inEA._size == 0 ||
      worker->_deferredCount >= REDA_WORKER_DEFERRED_MAX || length > REDA_WORKER_DEFERRED_ARGUMENT_SIZE ||
      (length > 0 && argument == nullptr)) {
    return false;
  }
  REDAWorkerDeferred &d = worker->_deferred[worker->_deferredCount++];
  // The argument bytes are copied, so the caller's buffer may go away at once, but the context is
  // kept as a bare pointer and must live until the action has run.
  d.action = action;
  d.context = context;
  // The action is not told the length, so the bytes beyond the argument are zeroed rather than
  // left over from an earlier entry.
  std::memset(d.argument, 0, sizeof d.argument);
  if (length > 0) std::memcpy(d.argument, argument, length);
  return true;
}

// Adds a message under the caller's own module and method, so the log shows which operation needed
// the area and not just that an entry failed.
bool REDAWorker_enterExclusiveAreaOrLog(REDAWorker *worker, int32_t *failReason, REDAExclusiveArea *exclusiveArea,
                                        QEXLogModule &module, uint32_t submodule, const char *method) {
  if (!REDAWorker_enterExclusiveArea(worker, failReason, exclusiveArea)) {
    QEXLog_emit(module, submodule, QEXLog_LEVEL_ERROR, method, &REDA_LOG_WORKER_EA_FAILURE_s,
                REDAWorker_getLogName(worker));
    return false;
  }
  return true;
}

// The counterpart for leaving. A false result does not by itself mean the area is still held: a
// failed mutex give is reported after the bookkeeping has been cleared.
bool REDAWorker_leaveExclusiveAreaOrLog(REDAWorker *worker, int32_t *failReason, REDAExclusiveArea *exclusiveArea,
                                        QEXLogModule &module, uint32_t submodule, const char *method) {
  if (!REDAWorker_leaveExclusiveArea(worker, failReason, exclusiveArea)) {
    QEXLog_emit(module, submodule, QEXLog_LEVEL_ERROR, method, &REDA_LOG_WORKER_EA_FAILURE_s,
                REDAWorker_getLogName(worker));
    return false;
  }
  return true;
}

// Returns the worker's instance of this kind, creating it on first use. No lock is taken, so only
// the thread that owns the worker should call it. If the create function returns null, the slot
// stays empty and the next call tries again.
void *reda_worker_detail::assertObject(REDAWorker *worker, REDAObjectPerWorker *objectPerWorker) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAWorker_assertObject",
                      worker==((void *)0) || objectPerWorker==((void *)0), return nullptr);
  void **slot = &worker->_workerSpecificObject[objectPerWorker->_index];
  if (*slot == nullptr && objectPerWorker->_createFnc != nullptr) {
    void *created = objectPerWorker->_createFnc(objectPerWorker->_createParam, worker);
    // A create function may reach this object again on the same worker (the logger's does, when
    // an allocation it makes fails and the failure is logged): the object made by that inner call
    // is already in the slot, and it stays; the outer one, if any, is destroyed.
    if (*slot == nullptr) {
      *slot = created;
    } else if (created != nullptr && objectPerWorker->_destroyFnc != nullptr) {
      objectPerWorker->_destroyFnc(created, objectPerWorker->_destroyParam, worker);
    }
  }
  return *slot;
}

// Unlike assertObject this never creates anything, so null is the normal answer for a kind this
// worker has not used yet.
void *REDAWorker_getObject(REDAWorker *worker, REDAObjectPerWorker *objectPerWorker) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAWorker_getObject",
                      worker==((void *)0) || objectPerWorker==((void *)0), return nullptr);
  return worker->_workerSpecificObject[objectPerWorker->_index];
}

// The first worker owns the object, the last one belongs to the calling thread; they differ when a
// kind is removed from all workers at once. A kind without a destroy function only has its slot
// cleared. The slot is passed on unchecked, so callers test it for null first.
void REDAWorker_destroyObject(REDAWorker *worker, REDAObjectPerWorker *objectPerWorker,
                              REDAWorker *callingThreadWorker) {
  const char *const METHOD_NAME = "REDAWorker_destroyObject";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, worker == ((void *)0), return);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, objectPerWorker == ((void *)0), return);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, callingThreadWorker == ((void *)0), return);
  void **slot = &worker->_workerSpecificObject[objectPerWorker->_index];
  if (objectPerWorker->_destroyFnc != nullptr) {
    objectPerWorker->_destroyFnc(*slot, objectPerWorker->_destroyParam, callingThreadWorker);
  }
  *slot = nullptr;
}

int32_t REDAExclusiveArea_getLevel(const REDAExclusiveArea *ea) { return ea->_level; }
// References only count users and block destroyExclusiveArea while the count is not 0. Dropping
// the last one does not free the area.
void REDAExclusiveArea_addReference(REDAExclusiveArea *ea) { ea->_refCount.fetch_add(1); }
void REDAExclusiveArea_removeReference(REDAExclusiveArea *ea) { ea->_refCount.fetch_sub(1); }
int32_t REDAExclusiveArea_getReferenceCount(const REDAExclusiveArea *ea) { return ea->_refCount.load(); }

// ---------------------------------------------------------------------------------------------
// Worker per thread

int REDAWorkerPerThread_initialize(REDAWorkerPerThread *self, REDAWorkerFactory *workerFactory,
                                   QEXOsapiThreadTssFactory *tssFactory) {
  // A null factory or storage factory is replaced by one made here and owned by this object; one
  // passed in is borrowed and must outlive it. Returns 1 on success; on failure whatever was built
  // has already been released.
  const char *const METHOD_NAME = "REDAWorkerPerThread_initialize";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, self == ((void *)0), return 0);
  std::memset(self, 0, sizeof *self);
  // Set before any step that can fail, because finalize runs on those paths and compares the key
  // with this constant to decide whether there is one to delete.
  self->_tssKey = REDA_WORKER_PER_THREAD_TSS_KEY_INVALID;
  if (workerFactory != nullptr) {
    self->_factory = workerFactory;
  } else {
    self->_factory = REDAWorkerFactory_new(REDA_WORKER_PER_THREAD_STORAGE_COUNT);
    if (self->_factory == nullptr) {
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                  "REDAWorkerFactory");
      REDAWorkerPerThread_finalize(self);
      return 0;
    }
    // Marked as owned only after the creation succeeded; a borrowed factory keeps 0 here and is
    // left alone by finalize.
    self->_ownsFactory = 1;
  }
  if (tssFactory != nullptr) {
    self->_tssFactory = tssFactory;
  } else {
    self->_tssFactory = QEXOsapiThread_getTssFactory();
    if (self->_tssFactory == nullptr) {
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                  "thread-specific storage factory");
      REDAWorkerPerThread_finalize(self);
      return 0;
    }
    self->_ownsTssFactory = 1;
  }
  // The key is received in a local variable and stored only on success, so a failed creation
  // leaves the invalid mark in place.
  QEXOsapiThreadTssKey key = 0;
  if (!QEXOsapiThread_createKey(&key, self->_tssFactory)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "thread-specific key");
    REDAWorkerPerThread_finalize(self);
    return 0;
  }
  self->_tssKey = key;
  return 1;
}

REDAWorkerPerThread *REDAWorkerPerThread_newWithTss(REDAWorkerFactory *workerFactory,
                                                    QEXOsapiThreadTssFactory *tssFactory) {
  const char *const METHOD_NAME = "REDAWorkerPerThread_newWithTss";
  REDAWorkerPerThread *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct REDAWorkerPerThread", REDALog_g_module, SUB, METHOD_NAME) ==
      nullptr) {
    return nullptr;
  }
  if (!REDAWorkerPerThread_initialize(self, workerFactory, tssFactory)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s,
                "REDAWorkerPerThread");
    // Only the memory is left to free, since a failed initialize has finalized the object already.
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

REDAWorkerPerThread *REDAWorkerPerThread_new(REDAWorkerFactory *workerFactory) {
  return REDAWorkerPerThread_newWithTss(workerFactory, nullptr);
}

// Releases only what this object owns and resets each field, so calling it twice, or on a
// half-initialised object, does no harm. Workers made in a borrowed factory stay alive in it.
void REDAWorkerPerThread_finalize(REDAWorkerPerThread *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAWorkerPerThread_finalize", self == ((void *)0), return);
  if (self->_ownsFactory && self->_factory != nullptr) {
    REDAWorkerFactory_delete(self->_factory);
  }
  self->_factory = nullptr;
  self->_ownsFactory = 0;
  // The key has to go before the storage factory, which is needed to delete it.
  if (self->_tssKey != REDA_WORKER_PER_THREAD_TSS_KEY_INVALID) {
    QEXOsapiThread_deleteKey(self->_tssFactory, self->_tssKey);
    self->_tssKey = REDA_WORKER_PER_THREAD_TSS_KEY_INVALID;
  }
  if (self->_ownsTssFactory && self->_tssFactory != nullptr) {
    QEXOsapiThread_deleteTssFactory(self->_tssFactory);
  }
  self->_tssFactory = nullptr;
  self->_ownsTssFactory = 0;
}

void REDAWorkerPerThread_delete(REDAWorkerPerThread *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAWorkerPerThread_delete", self == ((void *)0), return);
  REDAWorkerPerThread_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

// Names a new worker after the thread id in hexadecimal, so id 255 gives 0xff. Even a full 64-bit
// id takes 19 bytes with prefix and terminator, well within the buffer.
REDAWorker *REDAWorkerPerThread_getWorker(REDAWorkerPerThread *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAWorkerPerThread_getWorker", self == ((void *)0), return nullptr);
  char name[32];
  std::snprintf(name, sizeof name, "%#llx", static_cast<unsigned long long>(QEXOsapiThread_getCurrentThreadId()));
  return REDAWorkerPerThread_getWorkerWithName(self, name);
}

// The name counts only on the thread's first call; later calls return the existing worker whatever
// name they pass.
REDAWorker *REDAWorkerPerThread_getWorkerWithName(REDAWorkerPerThread *self, const char *workerName) {
  const char *const METHOD_NAME = "REDAWorkerPerThread_getWorkerWithName";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, self == ((void *)0), return nullptr);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, workerName == ((void *)0), return nullptr);
  REDAWorker *w = static_cast<REDAWorker *>(QEXOsapiThread_getTssValue(self->_tssKey));
  if (w != nullptr) {
    return w;
  }
  w = REDAWorkerFactory_createWorker(self->_factory, workerName);
  if (w == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "REDAWorker");
    return nullptr;
  }
  if (!QEXOsapiThread_setTssValue(self->_tssKey, w)) {
    // A worker that cannot be stored would never be found again, and each later call would add
    // another to the factory, so it is destroyed at once.
    REDAWorkerFactory_destroyWorker(self->_factory, w);
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s,
                "store worker in thread-specific storage");
    return nullptr;
  }
  return w;
}

// Affects only the calling thread's worker and does nothing if there is none. The thread must have
// left its areas, because the factory refuses to destroy a worker that still holds one.
void REDAWorkerPerThread_deleteWorker(REDAWorkerPerThread *self) {
  const char *const METHOD_NAME = "REDAWorkerPerThread_deleteWorker";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, self == ((void *)0), return);
  REDAWorker *w = static_cast<REDAWorker *>(QEXOsapiThread_getTssValue(self->_tssKey));
  if (w == nullptr) {
    return;
  }
  // The stored pointer is cleared first, so a later getWorker on this thread builds a new worker
  // instead of returning a freed one. If clearing fails, the worker is kept, as the storage still
  // points to it.
  if (!QEXOsapiThread_setTssValue(self->_tssKey, nullptr)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s,
                "remove worker from thread-specific storage");
    return;
  }
  REDAWorkerFactory_destroyWorker(self->_factory, w);
}

// ---------------------------------------------------------------------------------------------
// Guarded 64-bit counter

int REDAAtomicLongLong_initialize(REDAAtomicLongLong *self, REDAExclusiveArea *ea) {
  // The area is borrowed and several counters may share it. Its level decides where the counter
  // can be used: a worker that does not already hold the area must be at a lower level.
  const char *const METHOD_NAME = "REDAAtomicLongLong_initialize";
  QEXLog_precondition(REDALog_g_module, SUB_COUNTER, METHOD_NAME, self == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB_COUNTER, METHOD_NAME, ea == ((void *)0), return 0);
  self->_value = 0;
  self->_ea = ea;
  return 1;
}

// Releases nothing, since the counter owns no resources; the area stays with whoever created it.
void REDAAtomicLongLong_finalize(REDAAtomicLongLong *self) {
  QEXLog_precondition(REDALog_g_module, SUB_COUNTER, "REDAAtomicLongLong_finalize", self == ((void *)0), return);
}

// Reads the value inside the area, so it cannot overlap an update. If leaving fails, the result is
// 0 although epoch has already been written.
int REDAAtomicLongLong_read(REDAAtomicLongLong *self, int64_t *epoch, REDAWorker *worker) {
  const char *const METHOD_NAME = "REDAAtomicLongLong_read";
  QEXLog_precondition(REDALog_g_module, SUB_COUNTER, METHOD_NAME, self == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB_COUNTER, METHOD_NAME, epoch == ((void *)0), return 0);
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, self->_ea)) {
    QEXLog_emit(REDALog_g_module, SUB_COUNTER, QEXLog_LEVEL_ERROR, METHOD_NAME, &REDA_LOG_WORKER_ENTER_EA_FAILURE_s,
                "value EA");
    return 0;
  }
  *epoch = self->_value;
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, self->_ea)) {
    QEXLog_emit(REDALog_g_module, SUB_COUNTER, QEXLog_LEVEL_ERROR, METHOD_NAME, &REDA_LOG_WORKER_LEAVE_EA_FAILURE_s,
                "value EA");
    return 0;
  }
  return 1;
}

namespace {

// Stores the new value in epoch, not the old one. The sum is formed in unsigned arithmetic: a
// delta of -1 becomes 2^64-1, so 5 turns into 4, and the largest value plus 1 wraps to the
// smallest. A result of 0 does not prove the counter is unchanged, because the read or the leave
// may fail after the addition.
int addToCounter(REDAAtomicLongLong *self, int64_t *epoch, REDAWorker *worker, int64_t delta,
                 const char *method) {
  QEXLog_precondition(REDALog_g_module, SUB_COUNTER, method, self == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB_COUNTER, method, epoch == ((void *)0), return 0);
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, self->_ea)) {
    QEXLog_emit(REDALog_g_module, SUB_COUNTER, QEXLog_LEVEL_ERROR, method, &REDA_LOG_WORKER_ENTER_EA_FAILURE_s,
                "value EA");
    return 0;
  }
  // Wraps like the two 32-bit halves with carry would, without signed overflow.
  self->_value = static_cast<int64_t>(static_cast<uint64_t>(self->_value) + static_cast<uint64_t>(delta));
  int ok = 1;
  // The worker already holds the area, so this read enters it a second time and only raises the
  // count. No other thread can change the value between the addition and the read.
  if (!REDAAtomicLongLong_read(self, epoch, worker)) {
    QEXLog_emit(REDALog_g_module, SUB_COUNTER, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "value");
    ok = 0;
  }
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, self->_ea)) {
    QEXLog_emit(REDALog_g_module, SUB_COUNTER, QEXLog_LEVEL_ERROR, method, &REDA_LOG_WORKER_LEAVE_EA_FAILURE_s,
                "value EA");
    return 0;
  }
  return ok;
}

}  // namespace

int REDAAtomicLongLong_increment(REDAAtomicLongLong *self, int64_t *epoch, REDAWorker *worker) {
  return addToCounter(self, epoch, worker, 1, "REDAAtomicLongLong_increment");
}

int REDAAtomicLongLong_decrement(REDAAtomicLongLong *self, int64_t *epoch, REDAWorker *worker) {
  return addToCounter(self, epoch, worker, -1, "REDAAtomicLongLong_decrement");
}
