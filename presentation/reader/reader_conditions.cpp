// A data reader's read and query conditions.
#include "presentation/reader/reader_conditions.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "containers/buffer_pool.h"
#include "platform/heap.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/entity.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_record_access.h"
#include "presentation/reader/topic_query.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/records/record_finalizers.h"
#include "presentation/store/reader_queue_index.h"

namespace {

// Creates, deletes and iterates a reader's read and query conditions, and reads or takes samples
// through them. A condition's masks are folded into one 24-bit state mask, which is compared with
// the state words kept in the reader's record to decide whether the condition triggers. Query
// conditions also refer to a compiled content filter in the record's filter table; conditions with
// equal filters share an entry by reference count, and an enabled reader's stores are told when an
// entry comes or goes. Work on the record goes through a worker cursor whose write area must be
// finished on the way out.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

void setFailReason(int *failReason, int32_t value) {
  if (failReason != nullptr) *failReason = value;
}

// A state word has one bit for each combination of sample state, view state, instance state and
// stream kind: 2 * 2 * 3 * 2 = 24 bits. The bit number is sample + 2 * view + 4 * instance + 12 *
// stream, each counted from 0. Bit 0 is read, new, alive, stream one; bit 19 = 1 + 2 + 4 + 12 is
// not read, not new, disposed, stream two. The constants below select the bits of one state value,
// so a bitwise AND of them narrows a selection.
constexpr uint32_t READ_BITS = 0x555555, NOT_READ_BITS = 0xAAAAAA;
constexpr uint32_t NEW_BITS = 0x333333, NOT_NEW_BITS = 0xCCCCCC;
constexpr uint32_t ALIVE_BITS = 0x00F00F, DISPOSED_BITS = 0x0F00F0, NO_WRITERS_BITS = 0xF00F00;
constexpr uint32_t STREAM_ONE_BITS = 0x000FFF, STREAM_TWO_BITS = 0xFFF000;
constexpr uint32_t ALL_MASK = 0xFFFFFFFFu;

// The union of the condition masks of a list (the filter index restricts a query-condition list).
uint32_t unionOf(const REDAInlineList *list, const PRESPsQueryConditionFilter *filter) {
  uint32_t mask = 0;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    // The cast takes the list node for the start of the condition, so node has to stay at offset 0
    // of PRESPsReadCondition. Filters are compared by address, that is by table entry and not by
    // content.
    const auto *c = reinterpret_cast<const PRESPsReadCondition *>(n);
    if (filter == nullptr || c->queryFilter == filter) mask |= c->conditionStateMask;
  }
  return mask;
}

// Frees what an entry owns and resets it to an empty one, which also sets its reference count and
// filterIndex back to their defaults. A caller that keeps the table slot must write the index
// again. The type's finalize runs first, while the handle is still held; setting finalize to null
// beforehand skips it, which is how an entry whose compile failed is dropped.
void releaseFilter(PRESPsQueryConditionFilter *filter) {
  if (filter->finalize != nullptr) filter->finalize(filter->filterData, filter->handle);
  QEXOsapiHeap_freeString(filter->filterName);
  QEXOsapiHeap_freeString(filter->filterExpression);
  if (filter->filterParameters != nullptr) {
    for (int32_t i = 0; i < filter->parameterCount; ++i) QEXOsapiHeap_freeString(filter->filterParameters[i]);
    QEXOsapiHeap_freeArray(filter->filterParameters);
  }
  *filter = PRESPsQueryConditionFilter{};
}


constexpr int32_t MAX_FILTER_PARAMETERS = 99;
constexpr int32_t MAX_FILTERS = 32;
const QEXLogMessage FILTER_NOT_REGISTERED_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 8, 0x801),
                                               "content filter type %s is not registered\n"};
const QEXLogMessage COMPILE_ERROR_d = {QEXLog_makeId(QEXLog_MODULE_PRES, 8, 0x802), "content filter compile error %d\n"};

// The built-in test filter: compiles to a constant handle and accepts every sample.
int testCompile(void *, void **compiled, const char *, const PRESSequenceString *, const void *, const char *, void *) {
  // The address of this static serves as the handle. It needs no clean-up, which fits the null
  // finalize that takeFilterType leaves for this filter.
  static int handle;
  *compiled = &handle;
  return 0;
}
int testEvaluate(void *, void *, const void *, const void *) { return 1; }
int testEvaluateOnSerialized(void *, void *, const void *, const void *) { return 1; }

PRESPsService *serviceOf(PRESPsReader *reader) { return reinterpret_cast<PRESPsService *>(reader->_parent.service); }

// The reader's record through the worker's condition cursor, refused when the reader is being
// destroyed ("%s already destroyed").
PRESPsServiceReaderRW *openReader(PRESPsServiceCursors &cursors, PRESPsReader *reader, bool lock, const char *method,
                                  REDACursor **cursorOut) {
  // On success the record's write area is open and the caller has to finish it. Deleting
  // conditions and changing parameters pass lock as true; creation and the getters pass false.
  PRESPsServiceReaderRW *rw =
      PRESPsReader_openRecord(cursors, reader, PRES_PS_SERVICE_READER_CURSOR_CONDITION, lock, method, cursorOut);
  if (rw != nullptr && PRESPsReader_isBeingDestroyed(reader)) {
    PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, "pres psReader");
    // The caller gets null and so will not finish the area itself; it has to be closed here.
    REDACursor_finishReadWriteArea(*cursorOut);
    return nullptr;
  }
  return rw;
}

// Number of table entries that may be used. A limit of 10 gives 10 and a limit of 40 is cut to 32;
// a negative limit or a missing table gives 0, which leaves no room for a query condition.
int32_t maxFilterCount(const PRESPsServiceReaderRW *rw) {
  const int32_t max = rw->_readerResourceLimits.maxQueryConditionFilters;
  if (rw->queryConditionFilters == nullptr || max < 0) return 0;
  return max < MAX_FILTERS ? max : MAX_FILTERS;
}

// The lowest entry no condition uses, or -1 when the filter table is full.
int32_t freeFilterIndex(const PRESPsServiceReaderRW *rw) {
  // A reference count of 0 is the only mark of a free entry, so an entry must have its count set
  // as soon as it is placed in the table.
  for (int32_t i = 0; i < maxFilterCount(rw); ++i) {
    if (rw->queryConditionFilters[i].referenceCount == 0) return i;
  }
  return -1;
}

// Two null strings are equal, and a null differs from an empty string.
bool sameString(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// Parameters are compared by position, so the same values in another order make a different
// filter. With a count of 0 on both sides neither array is touched, and either may be null.
bool sameParameters(const PRESPsQueryConditionFilter &f, const char *const *parameters, int32_t count) {
  if (f.parameterCount != count) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (!sameString(f.filterParameters[i], parameters[i])) return false;
  }
  return true;
}

// Returns null both for null text and for a failed allocation; the callers here treat null as
// failure. The requested length leaves out the terminator that memcpy copies, so this relies on
// the string allocator adding a byte for it.
char *copyString(const char *text) {
  if (text == nullptr) return nullptr;
  char *copy = nullptr;
  const size_t length = std::strlen(text);
  if (QEXOsapiHeap_allocateString(&copy, length) == nullptr) return nullptr;
  std::memcpy(copy, text, length + 1);
  return copy;
}

void freeParameters(char **parameters, int32_t count) {
  if (parameters == nullptr) return;
  for (int32_t i = 0; i < count; ++i) QEXOsapiHeap_freeString(parameters[i]);
  QEXOsapiHeap_freeArray(parameters);
}

// A deep copy of the parameters (an empty array for none); false on an allocation failure.
bool copyParameters(const char *const *parameters, int32_t count, char ***out) {
  *out = nullptr;
  // No parameters is a success with a null array, so the count and not the pointer tells how many
  // there are.
  if (count == 0) return true;
  char **copy = nullptr;
  if (QEXOsapiHeap_allocateArray(&copy, static_cast<size_t>(count), "filter parameters") == nullptr) return false;
  // Cleared before the first copy, so that freeParameters finds null and not an undefined pointer
  // in the places a failed copy did not reach.
  for (int32_t i = 0; i < count; ++i) copy[i] = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    copy[i] = copyString(parameters[i] != nullptr ? parameters[i] : "");
    if (copy[i] == nullptr) {
      freeParameters(copy, count);
      return false;
    }
  }
  *out = copy;
  return true;
}

// The parameters as the packed sequence the compile operation takes.
bool packParameters(const char *const *parameters, int32_t count, PRESSequenceString *out) {
  // Lays the strings one after another, each with its terminator. For the parameters "a" and "10"
  // the total is 2 + 3 = 5 bytes, the second string starts at offset 2 and length becomes 5. The
  // total counts terminators, so it is 0 only when there are no parameters, and then the sequence
  // stays as initialized.
  PRESSequenceString_initialize(out);
  size_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += std::strlen(parameters[i]) + 1;
  if (total == 0) return true;
  if (QEXOsapiHeap_allocateArray(&out->buffer, total, "filter parameter strings") == nullptr) return false;
  size_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    const size_t n = std::strlen(parameters[i]) + 1;
    std::memcpy(out->buffer + at, parameters[i], n);
    at += n;
  }
  out->length = static_cast<int32_t>(total);
  out->bufferLength = static_cast<uint32_t>(total);
  return true;
}

// Compiles the expression with the parameters into a handle; the filter type's error code, or -1
// when the parameters could not be packed.
int compileFilter(const PRESPsQueryConditionFilter &f, const PRESPsServiceReaderRW *rw,
                  const char *const *parameters, int32_t count, void **handle) {
  PRESSequenceString packed;
  if (!packParameters(parameters, count, &packed)) return -1;
  // A reader without a type plugin compiles with a null type code.
  const void *typeCode = rw->_typePlugin != nullptr ? rw->_typePlugin->typeCode : nullptr;
  const int code = f.compile(f.filterData, handle, f.filterExpression, &packed, typeCode, nullptr, nullptr);
  // The packed strings live only for the compile call. The handle outlives them, so the entry
  // keeps its own separate copy of the parameters.
  PRESSequenceString_finalize(&packed);
  return code;
}

// Fills a free entry with the filter type's operations and data (the built-in test filter needs
// no registered type); false after the logged failure.
bool takeFilterType(PRESPsService *service, const char *name, PRESPsQueryConditionFilter *f, const char *method,
                    REDAWorker *worker) {
  // The name is tested before the lookup, so this filter works without registration and takes
  // precedence over a registered type of the same name. Only the operations are set; finalize,
  // flagOperation and filterData keep their empty values.
  if (std::strcmp(name, PRES_SPECIAL_TEST_FILTER_NAME) == 0) {
    f->compile = &testCompile;
    f->evaluate = &testEvaluate;
    f->evaluateOnSerialized = &testEvaluateOnSerialized;
    return true;
  }
  // The lookup fills a local copy of the type, from which the operations and filterData are moved
  // into the entry.
  PRESContentFilter type{};
  REDAWeakReference filterWR{};
  if (!PRESParticipant_lookupContentFilterType(service->_participant, name, &type, &filterWR, 0, worker)) {
    PRES_logError(SUB, method, &FILTER_NOT_REGISTERED_s, name);
    return false;
  }
  f->compile = type.compile;
  f->finalize = type.finalize;
  f->evaluate = type.evaluate;
  f->evaluateOnSerialized = type.evaluateOnSerialized;
  // Kept as an operation here because it needs the compiled handle. It is called after the
  // compile, and its result goes into the entry's flag.
  f->flagOperation = type.isInstanceFilter;
  f->filterData = type.filterData;
  return true;
}

// Decides whether a filter change is passed to the stores right away or only recorded in the
// table.
bool readerEnabled(const PRESPsReader *reader) {
  return reader->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
}

// A record without an endpoint counts as keyed, which makes the callers look at the collator.
bool unkeyedReader(const PRESPsServiceReaderRW *rw) {
  return rw->_endpoint != nullptr && PRESPsReader_isUnkeyedKind(rw->_endpoint->_parent.parent.guid.objectId);
}

// Carries a plain integer through a pointer-typed argument. The step through intptr_t widens it to
// pointer size first and keeps the sign.
void *asPointer(int32_t value) { return reinterpret_cast<void *>(static_cast<intptr_t>(value)); }

}  // namespace

// Adds the filter to one store and returns the state word the store reports for it, or 0 when
// there is no store or the index is out of range. The store pointer is untyped, so unkeyed must
// match what it really points to: true for a reader queue, false for a collator.
uint32_t PRESPsReader_addFilterToStore(void *store, bool unkeyed, const PRESPsQueryConditionFilter *f) {
  const int32_t index = f->filterIndex;
  if (store == nullptr || index < 0 || index >= PRES_QUERY_CONDITION_STATE_COUNT) return 0;
  // The store reports into this array with the filter words following one leading word, so the
  // word of filter 3 is words[4]. Starting from zero makes an unreported word read as no state.
  uint32_t words[1 + PRES_QUERY_CONDITION_STATE_COUNT] = {};
  if (unkeyed) {
    PRESPsReaderQueue_addQueryConditionFilter(static_cast<PRESPsReaderQueue *>(store), index, asPointer(f->reserved),
                                              f->handle, f->evaluate, f->evaluateOnSerialized, f->filterData, f->flag,
                                              asPointer(f->typeValue), words);
  } else {
    PRESCstReaderCollator_addQueryConditionFilter(static_cast<PRESCstReaderCollator *>(store), index,
                                                  asPointer(f->reserved), f->handle, f->evaluate,
                                                  f->evaluateOnSerialized, f->filterData, f->flag,
                                                  asPointer(f->typeValue), words);
  }
  return words[1 + index];
}

namespace {

// Hands the filter to the reader's own store and to the store of every topic query; the filter's
// current state word becomes the word they report for its index.
void PRESPsReader_addFilterToStores(PRESPsServiceReaderRW *rw, PRESPsQueryConditionFilter *f) {
  const int32_t index = f->filterIndex;
  if (index < 0 || index >= PRES_QUERY_CONDITION_STATE_COUNT) return;
  uint32_t state = 0;
  // The words are joined by OR, so a state counts when at least one store holds such a sample. If
  // the reader's queue reports 0x02 and a topic query's queue 0x10, the filter's state becomes
  // 0x12.
  auto toQueue = [&](PRESPsReaderQueue *queue) { state |= PRESPsReader_addFilterToStore(queue, true, f); };
  auto toCollator = [&](PRESCstReaderCollator *collator) { state |= PRESPsReader_addFilterToStore(collator, false, f); };
  if (unkeyedReader(rw)) {
    if (rw->_queue != nullptr) toQueue(rw->_queue);
  } else if (rw->_collator != nullptr) {
    toCollator(rw->_collator);
  }
  // Topic queries keep stores of their own, which must know the same filters under the same index
  // as the reader's store.
  for (PRESTopicQuery *q = rw->_topicQueryList; q != nullptr; q = PRESTopicQuery_getNextTopicQuery(q)) {
    if (q->queue != nullptr) toQueue(q->queue);
    if (q->collator != nullptr) toCollator(q->collator);
  }
  // The word is replaced, not merged, so nothing of an earlier filter at this index survives.
  rw->_queryConditionState.states[index] = state;
}

// Takes the filter index out of the reader's own store and the store of every topic query.
void PRESPsReader_removeFilterFromStores(PRESPsServiceReaderRW *rw, int32_t index) {
  // Must run while the filter's handle is still valid, because the stores were given that handle
  // together with the evaluate operations. The callers therefore remove first and release the
  // entry afterwards.
  if (index < 0 || index >= PRES_QUERY_CONDITION_STATE_COUNT) return;
  if (unkeyedReader(rw)) {
    if (rw->_queue != nullptr) PRESPsReaderQueue_removeQueryConditionFilter(rw->_queue, index);
  } else if (rw->_collator != nullptr) {
    PRESCstReaderCollator_removeQueryConditionFilter(rw->_collator, index);
  }
  for (PRESTopicQuery *q = rw->_topicQueryList; q != nullptr; q = PRESTopicQuery_getNextTopicQuery(q)) {
    if (q->queue != nullptr) PRESPsReaderQueue_removeQueryConditionFilter(q->queue, index);
    if (q->collator != nullptr) PRESCstReaderCollator_removeQueryConditionFilter(q->collator, index);
  }
}

// A query condition whose filter's current state meets its mask triggers now.
void triggerQueryConditionIfMet(PRESPsServiceReaderRW *rw, PRESPsReadCondition *c, REDAWorker *worker) {
  const int32_t index = c->queryFilter->filterIndex;
  PRESPsServiceQueryConditionState &q = rw->_queryConditionState;
  // Only the bits both present in the filter's state and selected by the condition count. With
  // state 0x06 and mask 0x02, met is 0x02: the condition triggers and that bit is recorded as
  // applied. With mask 0x08 nothing happens.
  const uint32_t met = q.states[index] & c->conditionStateMask;
  if (met == 0) return;
  PRESCondition_set_trigger_valueI(&c->base, 1, worker);
  q.lastAppliedStates[index] |= met;
}

// Places the user object behind the condition in the same pool buffer, at the next multiple of the
// alignment. If the condition ends at address 1004 and the alignment is 16, the result is (1004 +
// 15) / 16 * 16 = 1008. The buffer thus has to hold the condition, up to alignment - 1 bytes of
// padding and the object. A size of 0 or less means no user object, and a missing alignment counts
// as 1.
void *userObjectArea(PRESPsReadCondition *record, const PRESPsServiceUserObjectSetting &setting) {
  if (setting.size <= 0) return nullptr;
  const uintptr_t end = reinterpret_cast<uintptr_t>(record) + sizeof *record;
  const uintptr_t alignment = setting.alignment > 0 ? static_cast<uintptr_t>(setting.alignment) : 1;
  return reinterpret_cast<void *>((end + alignment - 1) / alignment * alignment);
}

}  // namespace

// Common path for both kinds of condition. It opens the reader's record, takes a buffer, finds or
// builds the filter for a query, fills the condition, links it into its list and finally triggers
// it if matching samples are already there. The callers have checked the arguments; a read
// condition passes null for expression, parameters and filter name. The result points into the
// pool buffer and stays valid until the condition is deleted.
PRESCondition *PRESPsReader_createReadOrQueryConditionI(PRESPsReader *me, uint32_t s, uint32_t v, uint32_t i, uint32_t k,
                                          bool query, const char *expression, const char *const *parameters,
                                          int32_t parameterLength, const char *filterName, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_createReadOrQueryConditionI";
  PRESPsService *service = serviceOf(me);
  // The two kinds have separate pools, and a buffer must go back to the one it came from. Deletion
  // makes the same choice again.
  REDAFastBufferPool *pool = query ? service->pools.queryConditionBufferPool : service->pools.readConditionBufferPool;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = openReader(cursors, me, false, METHOD, &cursor);
  if (rw == nullptr) return nullptr;
  // The record first: a pool that is empty leaves no filter entry behind.
  auto *record = static_cast<PRESPsReadCondition *>(REDAFastBufferPool_getBuffer(pool));
  if (record == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, query ? "query condition" : "read condition");
    REDACursor_finishReadWriteArea(cursor);
    return nullptr;
  }
  PRESPsQueryConditionFilter *filter = nullptr;
  if (query) {
    // Looks for an entry in use with the same type name, expression and parameters. A second
    // condition on "x > %0" with "5" shares the first one's entry and raises its count to 2; the
    // same expression with "6" needs an entry and a compile of its own.
    for (int32_t n = 0; n < maxFilterCount(rw) && filter == nullptr; ++n) {
      PRESPsQueryConditionFilter &f = rw->queryConditionFilters[n];
      if (f.referenceCount > 0 && sameString(f.filterName, filterName) && sameString(f.filterExpression, expression) &&
          sameParameters(f, parameters, parameterLength)) {
        filter = &f;
        ++f.referenceCount;
      }
    }
    if (filter == nullptr) {
      const int32_t index = freeFilterIndex(rw);
      // The new filter is put together in a local entry and copied to the table only when
      // complete, so a failure on the way leaves the table as it was.
      PRESPsQueryConditionFilter entry{};
      entry.filterIndex = index;
      bool ok = index >= 0;
      if (!ok) PRES_logWarning(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "QueryConditionContentFilterCount maximum");
      ok = ok && takeFilterType(service, filterName, &entry, METHOD, worker);
      if (ok) {
        entry.filterName = copyString(filterName);
        entry.filterExpression = copyString(expression);
        ok = entry.filterName != nullptr && entry.filterExpression != nullptr &&
             copyParameters(parameters, parameterLength, &entry.filterParameters);
        // The count is set only when the array was really copied, because releaseFilter uses it to
        // walk that array.
        entry.parameterCount = ok ? parameterLength : 0;
      }
      if (ok) {
        const int code = compileFilter(entry, rw, parameters, parameterLength, &entry.handle);
        if (code != 0) {
          PRES_logError(SUB, METHOD, &COMPILE_ERROR_d, code);
          entry.finalize = nullptr;  // nothing was compiled
          ok = false;
        }
      }
      if (!ok) {
        // Undoes the steps so far: the partly filled filter, the pool buffer and the open write
        // area. The record has not been linked into a list or constructed yet, so returning its
        // buffer is enough.
        releaseFilter(&entry);
        REDAFastBufferPool_returnBuffer(pool, record);
        REDACursor_finishReadWriteArea(cursor);
        return nullptr;
      }
      entry.referenceCount = 1;
      // Needs the handle, so it comes after the compile. The flag must be in place before the
      // filter is handed to a store, which receives it as an argument.
      entry.flag = entry.flagOperation != nullptr ? entry.flagOperation(entry.filterData, entry.handle) : 0;
      rw->queryConditionFilters[index] = entry;
      // The slot may have served another filter before. Its old words must go, because the watched
      // states are extended by OR below and would otherwise keep bits that no condition asks for.
      rw->_queryConditionState.states[index] = 0;
      rw->_queryConditionState.watchedStates[index] = 0;
      rw->_queryConditionState.lastAppliedStates[index] = 0;
      filter = &rw->queryConditionFilters[index];
    }
  }
  // Constructs the condition in the raw pool buffer, which may still hold the contents of an
  // earlier condition.
  new (record) PRESPsReadCondition();
  record->reader = me;
  record->readConditionNode = record;
  record->sampleStateMask = s;
  record->viewStateMask = v;
  record->instanceStateMask = i;
  record->streamKindMask = k;
  record->queryFilter = filter;
  // The separate masks are kept for read and take calls and for the getters; this combined form is
  // what triggering compares with the state words.
  record->conditionStateMask = PRESReadCondition_getStateMask(s, v, i, k);
  if (query) {
    // New conditions go to the front, so iteration meets the newest one first. The watched states
    // must cover the masks of all conditions on the filter, which is why the new mask is added and
    // does not replace them.
    REDAInlineList_addNodeToFrontEA(PRESPsReader_getQueryConditionListEA(rw), &record->node);
    rw->_queryConditionState.watchedStates[filter->filterIndex] |= record->conditionStateMask;
  } else {
    REDAInlineList_addNodeToFrontEA(PRESPsReader_getReadConditionListEA(rw), &record->node);
    rw->_readConditionState.watchedStates |= record->conditionStateMask;
  }
  const PRESPsServiceUserObjectSetting &setting =
      service->userObjects[query ? PRES_PS_SERVICE_USER_OBJECT_QUERY_CONDITION : PRES_PS_SERVICE_USER_OBJECT_READ_CONDITION];
  // The condition has to be initialized before its trigger value can be set further down.
  PRESCondition_initialize(&record->base, userObjectArea(record, setting), 0, REDACursor_getRecordEA(cursor));
  // An enabled reader's stores take a new filter now and the condition triggers when they hold
  // what it selects; a reader enabled later hands its filters to the stores it makes.
  const bool enabled = readerEnabled(me);
  if (query) {
    if (enabled) {
      // A count of 1 means the entry was made in this call. A shared entry has at least 2 here and
      // was already handed to the stores when needed.
      if (filter->referenceCount == 1) PRESPsReader_addFilterToStores(rw, filter);
      triggerQueryConditionIfMet(rw, record, worker);
    }
  } else {
    // An enabled reader's samples are looked at now and their states added to the current state.
    // For a reader that is not enabled the state is used as it stands.
    if (enabled) rw->_readConditionState.currentState |= PRESReadCondition_getReadConditionState(rw);
    // With current state 0x03 and a mask of 0x02, met is 0x02 and the condition starts out
    // triggered. The met bits are remembered as applied so that this state counts as already
    // signalled.
    const uint32_t met = rw->_readConditionState.currentState & record->conditionStateMask;
    if (met != 0) {
      PRESCondition_set_trigger_valueI(&record->base, 1, worker);
      rw->_readConditionState.lastAppliedState |= met;
    }
  }
  REDACursor_finishReadWriteArea(cursor);
  return &record->base;
}

namespace {

// Steps back from the embedded base to the condition that contains it. This is valid only for read
// and query conditions; an index condition has another layout and must be sorted out before the
// call.
PRESPsReadCondition *recordOf(PRESCondition *condition) {
  return reinterpret_cast<PRESPsReadCondition *>(reinterpret_cast<char *>(condition) -
                                                 offsetof(PRESPsReadCondition, base));
}

}  // namespace

// Reserved name: takeFilterType compares against it before looking at registered types.
const char *const PRES_SPECIAL_TEST_FILTER_NAME = "PRESSpecialTestFilter";

// Starts with the sample state and removes bits for each further mask that restricts something.
// Not read (2), new (1), alive (1) and stream one (1) give 0xAAAAAA, then 0x222222, 0x002002 and
// finally 0x000002, which is bit 1 alone. With every mask set to ALL_MASK the result is 0xFFFFFF.
uint32_t PRESReadCondition_getStateMask(uint32_t sampleStateMask, uint32_t viewStateMask, uint32_t instanceStateMask,
                                        uint32_t streamKindMask) {
  uint32_t mask = 0;
  switch (sampleStateMask) {
    case 1: mask = READ_BITS; break;
    case 2: mask = NOT_READ_BITS; break;
    case 3: case ALL_MASK: mask = READ_BITS | NOT_READ_BITS; break;
    // An unknown sample mask selects nothing. The other masks behave the other way round: a value
    // without a case of its own, such as 7 for the instance state, leaves the selection
    // unrestricted.
    default: return 0;
  }
  switch (viewStateMask) {
    case 1: mask &= NEW_BITS; break;
    case 2: mask &= NOT_NEW_BITS; break;
    default: break;
  }
  switch (instanceStateMask) {
    case 1: mask &= ALIVE_BITS; break;
    case 2: mask &= DISPOSED_BITS; break;
    case 4: mask &= NO_WRITERS_BITS; break;
    // Combined instance states join their bit groups before the AND: 3 keeps 0x00F00F | 0x0F00F0 =
    // 0x0FF0FF.
    case 3: mask &= ALIVE_BITS | DISPOSED_BITS; break;
    case 5: mask &= ALIVE_BITS | NO_WRITERS_BITS; break;
    case 6: mask &= DISPOSED_BITS | NO_WRITERS_BITS; break;
    default: break;
  }
  switch (streamKindMask) {
    case 1: mask &= STREAM_ONE_BITS; break;
    case 2: mask &= STREAM_TWO_BITS; break;
    default: break;
  }
  return mask;
}

// A null condition yields 0, a mask that no state can meet.
uint32_t PRESReadCondition_getConditionStateMask(const PRESPsReadCondition *self) {
  return self == nullptr ? 0 : self->conditionStateMask;
}

// Slot 0 of the carried lists holds the read conditions and slot 1 the query conditions. The count
// functions below rely on the same positions.
REDAInlineList *PRESPsReader_getReadConditionListEA(PRESPsServiceReaderRW *rwReader) {
  return &rwReader->carriedLists[0];
}
REDAInlineList *PRESPsReader_getQueryConditionListEA(PRESPsServiceReaderRW *rwReader) {
  return &rwReader->carriedLists[1];
}
// Reads the list's own size field, so the record must already be open; the variants that take a
// reader open it themselves.
int32_t PRESPsReader_getReadConditionCountEA(const PRESPsServiceReaderRW *rwReader) {
  return rwReader->carriedLists[0]._size;
}
int32_t PRESPsReader_getQueryConditionCountEA(const PRESPsServiceReaderRW *rwReader) {
  return rwReader->carriedLists[1]._size;
}

// Removes one condition from a record that the caller has already opened for change; the write
// area stays open for the caller to finish. The order matters: detach, unlink, give up the filter,
// recompute the watched states, finalize the user object, and only then return the buffer.
int PRESPsReader_deleteReadOrQueryConditionWithCursor(PRESPsReader *me, int *failReason,
                                                      PRESPsReadCondition *condition, REDACursor * /*cursor*/,
                                                      PRESPsServiceReaderRW *rwReader, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_deleteReadOrQueryConditionWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || condition == nullptr || rwReader == nullptr || worker == nullptr,
                    "me == (0) || condition == (0) || rwReader == (0) || worker == (0)", return 0);
  // The lists, filters and pools used below are those of this reader, so a condition of another
  // reader must not get past this point.
  PRES_precondition(SUB, METHOD, condition->reader != me, "reader not owner", return 0);
  // Comes before any change, so a condition that cannot be detached stays fully in place.
  if (!PRESCondition_detach(&condition->base, worker)) return 0;
  PRESPsService *service = reinterpret_cast<PRESPsService *>(me->_parent.service);
  REDAFastBufferPool *pool = nullptr;
  // A query condition is recognized by its filter or by the list its node is in. The answer also
  // picks the pool that gets the buffer back.
  if (condition->queryFilter != nullptr || condition->node.inlineList == PRESPsReader_getQueryConditionListEA(rwReader)) {
    PRESPsQueryConditionFilter *filter = condition->queryFilter;
    REDAInlineList_removeNodeEA(PRESPsReader_getQueryConditionListEA(rwReader), &condition->node);
    if (filter != nullptr) {
      // The index is saved because releaseFilter resets the entry. It is written back afterwards
      // and still serves for the state words below.
      const int32_t index = filter->filterIndex;
      if (--filter->referenceCount <= 0) {
        // Only the last user takes the filter out of the stores, and before the handle is
        // released, since a store could otherwise evaluate with a finalized handle. A reader that
        // is not enabled skips this step.
        if (readerEnabled(me)) PRESPsReader_removeFilterFromStores(rwReader, index);
        releaseFilter(filter);
        filter->filterIndex = index;
      }
      if (index >= 0 && index < PRES_QUERY_CONDITION_STATE_COUNT) {
        PRESPsServiceQueryConditionState &q = rwReader->_queryConditionState;
        // The node is already unlinked, so the union covers the remaining conditions only. If
        // masks 0x02 and 0x08 shared the filter and the second goes, watched drops from 0x0A to
        // 0x02 and the applied bits are cut to match. For a released filter no condition is left
        // and both become 0.
        q.watchedStates[index] = unionOf(PRESPsReader_getQueryConditionListEA(rwReader), filter);
        q.lastAppliedStates[index] &= q.watchedStates[index];
      }
    }
    pool = service->pools.queryConditionBufferPool;
  } else {
    REDAInlineList_removeNodeEA(PRESPsReader_getReadConditionListEA(rwReader), &condition->node);
    // Read conditions have no filter, so the null argument takes the union over the whole list.
    rwReader->_readConditionState.watchedStates = unionOf(PRESPsReader_getReadConditionListEA(rwReader), nullptr);
    rwReader->_readConditionState.lastAppliedState &= rwReader->_readConditionState.watchedStates;
    pool = service->pools.readConditionBufferPool;
  }
  // The function interface's condition lives in the record's buffer: it is told before the
  // buffer goes back.
  PRESPsService_finalizeUserObject(service, &PRESPsServiceEntityFinalizeListener::readCondition,
                                   PRESCondition_get_user_object(&condition->base, worker), worker);
  // The condition is the start of the pool buffer, so the pointer the application holds is invalid
  // from here on.
  if (pool != nullptr) REDAFastBufferPool_returnBuffer(pool, condition);
  setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

// Deletes the conditions of both lists through a cursor that already stands on the reader's
// record. One failed deletion does not stop the rest, but the result is then 0 and failReason
// keeps the error code.
int PRESPsReader_destroyAllConditionsWithCursor(PRESPsService *service, int *failReason, REDACursor *readerCursor,
                                                REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_destroyAllConditionsWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr || readerCursor == nullptr || worker == nullptr,
                    "service == (0) || readerCursor == (0) || worker == (0)", return 0);
  PRESPsServiceReaderRW *rw = PRESPsReader_modifyRecordWithCursor(readerCursor, METHOD);
  if (rw == nullptr) return 0;
  bool ok = true;
  for (REDAInlineList *list : {PRESPsReader_getReadConditionListEA(rw), PRESPsReader_getQueryConditionListEA(rw)}) {
    REDAInlineListNode *node = REDAInlineList_getFirst(list);
    while (node != nullptr) {
      // Fetched before the deletion, because the node lies in the buffer that goes back to the
      // pool.
      REDAInlineListNode *next = node->next;
      // The record's own endpoint is passed as the reader, which the ownership check compares with
      // the condition's. The null fail reason keeps a single success from overwriting the overall
      // result.
      if (!PRESPsReader_deleteReadOrQueryConditionWithCursor(rw->_endpoint, nullptr,
                                                             reinterpret_cast<PRESPsReadCondition *>(node),
                                                             readerCursor, rw, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "read condition");
        ok = false;
      }
      node = next;
    }
  }
  REDACursor_finishReadWriteArea(readerCursor);
  if (ok) setFailReason(failReason, PRES_RETCODE_OK);
  return ok ? 1 : 0;
}

PRESCondition *PRESPsReader_createReadCondition(PRESPsReader *me, uint32_t sampleStateMask, uint32_t viewStateMask,
                                                uint32_t instanceStateMask, uint32_t streamKindMask,
                                                REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_createReadCondition";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return nullptr);
  // A zero mask would select no sample at all, so the condition could not trigger. It is refused
  // with a warning before the record is opened.
  if (sampleStateMask == 0 || viewStateMask == 0 || instanceStateMask == 0 || streamKindMask == 0) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "empty mask");
    return nullptr;
  }
  // A read condition has no filter, hence the null expression, parameters and filter name.
  return PRESPsReader_createReadOrQueryConditionI(me, sampleStateMask, viewStateMask, instanceStateMask, streamKindMask, false,
                                    nullptr, nullptr, 0, nullptr, worker);
}

PRESCondition *PRESPsReader_createQueryCondition(PRESPsReader *me, uint32_t sampleStateMask, uint32_t viewStateMask,
                                                 uint32_t instanceStateMask, uint32_t streamKindMask,
                                                 const char *filter_expression, const char *const *filter_parameters,
                                                 int32_t parameter_length, const char *filter_name_in,
                                                 REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_createQueryCondition";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || worker == nullptr || filter_expression == nullptr || filter_name_in == nullptr,
                    "me == (0) || worker == (0) || filter_expression == (0) || filter_name_in == (0)", return nullptr);
  // A null parameter array is accepted only with a length of 0, and the length may run from 0 to
  // 99.
  PRES_precondition(SUB, METHOD,
                    parameter_length < 0 || parameter_length > MAX_FILTER_PARAMETERS ||
                        (filter_parameters == nullptr && parameter_length != 0),
                    "parameter_length < 0 || parameter_length > 99 || (filter_parameters == (0) && parameter_length != 0)",
                    return nullptr);
  // Each parameter is checked before any record or buffer is taken, because packing measures the
  // strings with strlen.
  for (int32_t n = 0; n < parameter_length; ++n) {
    PRES_precondition(SUB, METHOD, filter_parameters[n] == nullptr, "filter_parameters[i] == (0)", return nullptr);
  }
  if (sampleStateMask == 0 || viewStateMask == 0 || instanceStateMask == 0 || streamKindMask == 0) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "empty mask");
    return nullptr;
  }
  return PRESPsReader_createReadOrQueryConditionI(me, sampleStateMask, viewStateMask, instanceStateMask, streamKindMask, true,
                                    filter_expression, filter_parameters, parameter_length, filter_name_in, worker);
}

// Returns a return code and not the 1 or 0 of most functions here: PRES_RETCODE_OK after a
// deletion, 0x020D1014 for a condition of another reader and PRES_RETCODE_ERROR for other
// failures.
int32_t PRESPsReader_deleteReadCondition(PRESPsReader *me, PRESCondition *self, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_deleteReadCondition";
  PRES_precondition(SUB, METHOD, me == nullptr || self == nullptr || worker == nullptr,
                    "me == (0) || self == (0) || worker == (0)", return PRES_RETCODE_ERROR);
  // self must point to a live read or query condition, as its owner is read from the enclosing
  // record before anything else is opened.
  PRESPsReadCondition *condition = recordOf(self);
  if (condition->reader != me) {
    PRES_logError(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "reader not owner");
    return 0x020D1014;
  }
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = openReader(cursors, me, true, METHOD, &cursor);
  if (rw == nullptr) return PRES_RETCODE_ERROR;
  int failReason = PRES_RETCODE_ERROR;
  // The int result is not needed: the function sets failReason to OK just before it returns 1 and
  // leaves the error code otherwise.
  PRESPsReader_deleteReadOrQueryConditionWithCursor(me, &failReason, condition, cursor, rw, worker);
  REDACursor_finishReadWriteArea(cursor);
  return failReason;
}

// Gives one query condition new parameters under the same filter type and expression. A sole user
// gets the new filter in its old slot; a condition that shares its filter moves to a free slot, so
// the others keep their parameters. The trigger is then worked out again from nothing.
int PRESPsQueryCondition_setQueryParameters(PRESPsQueryCondition *self, int *failReason,
                                            const char *const *filter_parameters, int32_t parameterCount,
                                            REDAWorker *worker) {
  const char *const METHOD = "PRESPsQueryCondition_setQueryParameters";
  setFailReason(failReason, 0x020D1014);
  PRES_precondition(SUB, METHOD, self == nullptr || self->queryFilter == nullptr || self->reader == nullptr ||
                                     worker == nullptr,
                    "self == (0) || self->queryFilter == (0) || self->reader == (0) || worker == (0)", return 0);
  PRES_precondition(SUB, METHOD,
                    parameterCount < 0 || parameterCount > MAX_FILTER_PARAMETERS ||
                        (filter_parameters == nullptr && parameterCount != 0),
                    "parameterCount < 0 || parameterCount > 99", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = openReader(cursors, self->reader, true, METHOD, &cursor);
  if (rw == nullptr) return 0;
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRESPsQueryConditionFilter *old = self->queryFilter;
  const bool shared = old->referenceCount > 1;
  // With a reference count of 2 in slot 0 and slot 1 free, the condition moves to slot 1. With a
  // count of 1 it stays in slot 0, so even a full table allows the change.
  const int32_t index = shared ? freeFilterIndex(rw) : old->filterIndex;
  if (index < 0) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "QueryConditionContentFilterCount maximum");
    setFailReason(failReason, PRES_RETCODE_OUT_OF_RESOURCES);
    REDACursor_finishReadWriteArea(cursor);
    return 0;
  }
  // The new filter is made apart and compiled first: a failure leaves the condition with its old
  // filter, parameters and trigger.
  PRESPsQueryConditionFilter entry = *old;
  // The entry started as a copy of the old one and still holds its pointers. The handle, both
  // strings and the parameter array must be replaced by own ones, or two entries would free the
  // same memory. The operations and filterData are meant to stay the same.
  entry.handle = nullptr;
  entry.filterIndex = index;
  entry.filterName = copyString(old->filterName);
  entry.filterExpression = copyString(old->filterExpression);
  bool ok = entry.filterName != nullptr && entry.filterExpression != nullptr &&
            copyParameters(filter_parameters, parameterCount, &entry.filterParameters);
  entry.parameterCount = ok ? parameterCount : 0;
  // If a string copy failed, copyParameters was not called and this still points to the old
  // filter's array. Clearing it keeps releaseFilter from freeing parameters the condition goes on
  // using.
  if (!ok) entry.filterParameters = nullptr;
  int code = 0;
  if (ok) {
    code = compileFilter(entry, rw, filter_parameters, parameterCount, &entry.handle);
    if (code != 0) {
      PRES_logError(SUB, METHOD, &COMPILE_ERROR_d, code);
      // The caller receives the filter type's own compile code here, or -1 when the parameters
      // could not be packed, and not a general return code.
      setFailReason(failReason, code);
      ok = false;
    }
  }
  if (!ok) {
    entry.finalize = nullptr;  // nothing was compiled
    releaseFilter(&entry);
    REDACursor_finishReadWriteArea(cursor);
    return 0;
  }
  const bool enabled = readerEnabled(self->reader);
  if (shared) {
    // The other conditions keep the old entry, so only the count goes down; the stores go on using
    // its handle.
    --old->referenceCount;
  } else {
    // The stores must let go of the old handle before releaseFilter finalizes it.
    if (enabled) PRESPsReader_removeFilterFromStores(rw, old->filterIndex);
    releaseFilter(old);
  }
  entry.referenceCount = 1;
  entry.flag = entry.flagOperation != nullptr ? entry.flagOperation(entry.filterData, entry.handle) : 0;
  // In the unshared case this refills the slot just released, and index is the number saved before
  // the release. The condition is then pointed at the table entry, since the local one ends with
  // this call.
  rw->queryConditionFilters[index] = entry;
  self->queryFilter = &rw->queryConditionFilters[index];
  // The trigger may stem from the old parameters. It is cleared here and set again below only if
  // samples pass the new filter.
  PRESCondition_set_trigger_valueI(&self->base, 0, worker);
  PRESPsServiceQueryConditionState &q = rw->_queryConditionState;
  // self already refers to the new entry, so the union on the old filter leaves its mask out.
  if (shared) q.watchedStates[old->filterIndex] = unionOf(PRESPsReader_getQueryConditionListEA(rw), old);
  q.states[index] = 0;
  // The condition is the only user of this filter, so its own mask is the whole watched set.
  q.watchedStates[index] = self->conditionStateMask;
  q.lastAppliedStates[index] = 0;
  if (enabled) {
    // Must precede the trigger check, because it fills in the state word that the check compares
    // with the mask.
    PRESPsReader_addFilterToStores(rw, self->queryFilter);
    triggerQueryConditionIfMet(rw, self, worker);
  }
  REDACursor_finishReadWriteArea(cursor);
  setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

// Returns the filter's own array, not a copy: the caller must not free it, and it becomes invalid
// when the parameters are replaced or the filter's last condition is deleted. A filter without
// parameters gives null with length 0 and an OK reason, so null alone does not mean failure.
char **PRESPsQueryCondition_getQueryParameters(PRESPsQueryCondition *self, int32_t *paramLength, int *failReason,
                                               REDAWorker * /*worker*/) {
  setFailReason(failReason, 0x020D1014);
  if (paramLength != nullptr) *paramLength = 0;
  if (self == nullptr || self->queryFilter == nullptr) return nullptr;
  if (paramLength != nullptr) *paramLength = self->queryFilter->parameterCount;
  setFailReason(failReason, PRES_RETCODE_OK);
  return self->queryFilter->filterParameters;
}

// The string belongs to the filter and lives as long as its entry; replacing the parameters of an
// unshared filter also replaces this copy.
const char *PRESPsQueryCondition_getQueryExpression(PRESPsQueryCondition *self, REDAWorker * /*worker*/) {
  return self == nullptr || self->queryFilter == nullptr ? nullptr : self->queryFilter->filterExpression;
}

// ---------------------------------------------------------------------------------------------
// Iteration and getters
// ---------------------------------------------------------------------------------------------
namespace {

// The reader's read-write area through the worker's condition cursor (open for change until
// the cursors finish), or null when the reader is destroyed.
template <typename F>
auto withReader(PRESPsReader *me, const char *method, REDAWorker *worker, F f) -> decltype(f(nullptr)) {
  using Result = decltype(f(nullptr));
  // f(nullptr) above serves only to find the result type and is not run. Result{} is null for the
  // condition getters and 0 for the counts, so those callers cannot tell a refused call from an
  // empty list.
  if (me == nullptr || worker == nullptr) return Result{};
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = openReader(cursors, me, false, method, &cursor);
  if (rw == nullptr) return Result{};
  // f runs while the write area is open, which is what lets it read the lists. It must not finish
  // the area itself.
  Result result = f(rw);
  REDACursor_finishReadWriteArea(cursor);
  return result;
}

// The end of a list has to be caught here: taking the address of base from a null node would not
// give a null pointer.
PRESCondition *baseOf(REDAInlineListNode *node) {
  return node == nullptr ? nullptr : &reinterpret_cast<PRESPsReadCondition *>(node)->base;
}

}  // namespace

// Opens the reader's record for a caller that keeps its own cursor stack. On success the write
// area stays open, and the caller finishes the cursors on the stack when done. The stack must have
// room for one more entry.
PRESPsServiceReaderRW *PRESPsReader_getRwReader(PRESPsReader *me, REDACursor **cursorStack, int *cursorCount,
                                                REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_getRwReader";
  PRES_precondition(SUB, METHOD, me == nullptr || cursorStack == nullptr || cursorCount == nullptr || worker == nullptr,
                    "me == (0) || cursorStack == (0) || cursorCount == (0) || worker == (0)", return nullptr);
  REDACursorPerWorker *handle = PRESPsService_getEndpointCursor(serviceOf(me), MIG_RTPS_RW_TYPE_READER,
                                                                PRES_PS_SERVICE_READER_CURSOR_CONDITION);
  auto *cursor = static_cast<REDACursor *>(REDAWorker_assertObject(worker, handle->_objectPerWorker));
  if (cursor == nullptr || !REDACursor_start(cursor, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_START_CURSOR_FAILURE_s, "pres psReader");
    return nullptr;
  }
  // Pushed as soon as the cursor has started and before the steps that may fail, so the caller
  // finds it on the stack and can finish it even when null is returned.
  cursorStack[(*cursorCount)++] = cursor;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &me->selfReference)) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, "pres psReader");
    return nullptr;
  }
  PRESPsServiceReaderRW *rw = PRESPsReader_modifyRecordWithCursor(cursor, METHOD);
  // A reader under destruction is refused without a log entry, unlike in openReader.
  if (rw == nullptr || PRESPsReader_isBeingDestroyed(me)) return nullptr;
  return rw;
}

// Returns the condition created last, because creation adds to the front of the list; null ends
// the iteration.
PRESCondition *PRESPsReader_getFirstReadCondition(PRESPsReader *me, REDAWorker *worker) {
  return withReader(me, "PRESPsReader_getFirstReadCondition", worker, [](PRESPsServiceReaderRW *rw) {
    return baseOf(REDAInlineList_getFirst(PRESPsReader_getReadConditionListEA(rw)));
  });
}
PRESCondition *PRESPsReader_getFirstQueryCondition(PRESPsReader *me, REDAWorker *worker) {
  return withReader(me, "PRESPsReader_getFirstQueryCondition", worker, [](PRESPsServiceReaderRW *rw) {
    return baseOf(REDAInlineList_getFirst(PRESPsReader_getQueryConditionListEA(rw)));
  });
}
// The record is opened although the lambda does not use it: this refuses a destroyed reader and
// holds the record while the link is followed. condition must still be in the reader's list, so
// fetch the next one before deleting it.
PRESCondition *PRESPsReader_getNextReadCondition(PRESPsReader *me, PRESCondition *condition, REDAWorker *worker) {
  if (condition == nullptr) return nullptr;
  return withReader(me, "PRESPsReader_getNextReadCondition", worker,
                    [&](PRESPsServiceReaderRW *) { return baseOf(recordOf(condition)->node.next); });
}
// The next link leads through the list the condition is in, so starting from a query condition
// yields query conditions only.
PRESCondition *PRESPsReader_getNextQueryCondition(PRESPsReader *me, PRESCondition *condition, REDAWorker *worker) {
  if (condition == nullptr) return nullptr;
  return withReader(me, "PRESPsReader_getNextQueryCondition", worker,
                    [&](PRESPsServiceReaderRW *) { return baseOf(recordOf(condition)->node.next); });
}
int32_t PRESPsReader_getReadConditionCount(PRESPsReader *me, REDAWorker *worker) {
  return withReader(me, "PRESPsReader_getReadConditionCount", worker,
                    [](PRESPsServiceReaderRW *rw) { return PRESPsReader_getReadConditionCountEA(rw); });
}
int32_t PRESPsReader_getQueryConditionCount(PRESPsReader *me, REDAWorker *worker) {
  return withReader(me, "PRESPsReader_getQueryConditionCount", worker,
                    [](PRESPsServiceReaderRW *rw) { return PRESPsReader_getQueryConditionCountEA(rw); });
}

int PRESPsReader_destroyAllConditions(PRESPsReader *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_destroyAllConditions";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  if (openReader(cursors, me, true, METHOD, &cursor) == nullptr) return 0;
  // Only the write area is closed; the cursor still stands on the record. The next call opens that
  // area again through the same cursor, so cursors must live until it returns.
  REDACursor_finishReadWriteArea(cursor);
  return PRESPsReader_destroyAllConditionsWithCursor(serviceOf(me), failReason, cursor, worker);
}

// These getters read the condition directly without opening the reader's record, and self must not
// be null. The masks come back as they were given at creation, not in the combined 24-bit form.
PRESPsReader *PRESPsReadCondition_getDataReader(const PRESPsReadCondition *self) { return self->reader; }
uint32_t PRESPsReadCondition_getSampleStateMask(const PRESPsReadCondition *self) { return self->sampleStateMask; }
uint32_t PRESPsReadCondition_getViewStateMask(const PRESPsReadCondition *self) { return self->viewStateMask; }
uint32_t PRESPsReadCondition_getInstanceStateMask(const PRESPsReadCondition *self) { return self->instanceStateMask; }
uint32_t PRESPsReadCondition_getStreamKindMask(const PRESPsReadCondition *self) { return self->streamKindMask; }
void *PRESPsReadCondition_getUserObject(const PRESPsReadCondition *self) { return self->base._userObject; }

// ---------------------------------------------------------------------------------------------
// Read and take through a condition
// ---------------------------------------------------------------------------------------------
namespace {

// The read or query condition of the reader, or null after "reader not owner" (fail reason
// 0x020D1014).
PRESPsReadCondition *ownCondition(PRESPsReader *me, PRESCondition *condition, int *failReason, const char *method) {
  setFailReason(failReason, 0x020D1014);
  // Index conditions are turned away before recordOf, which would compute a wrong address for
  // them. They end in the same refusal as a null condition.
  PRESPsReadCondition *c = condition == nullptr || PRESCondition_is_index_condition(condition)
                               ? nullptr
                               : recordOf(condition);
  if (me == nullptr || c == nullptr || c->reader != me) {
    PRES_logError(SUB, method, &QEX_LOG_PRECONDITION_s, "reader not owner");
    return nullptr;
  }
  return c;
}

// -1 stands for no content filter, the case of a plain read condition.
int32_t filterIndexOf(const PRESPsReadCondition *c) {
  return c->queryFilter != nullptr ? c->queryFilter->filterIndex : -1;
}

int readOrTakeWithCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                            PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t take, int32_t maxSamples,
                            PRESCondition *condition, const char *method, REDAWorker *worker) {
  // Index conditions are handled first because their type has its own owner and mask fields. The
  // condition itself is passed on in this case, with -1 for the filter index, while read and query
  // conditions are reduced to their masks and filter index and pass null instead.
  if (condition != nullptr && PRESCondition_is_index_condition(condition)) {
    auto *index = reinterpret_cast<PRESPsIndexCondition *>(condition);
    setFailReason(failReason, 0x020D1014);
    if (me == nullptr || index->owner != me) {
      PRES_logError(SUB, method, &QEX_LOG_PRECONDITION_s, "reader not owner");
      return 0;
    }
    return PRESPsReader_readOrTakeI(me, failReason, dataArray, dataCount, infoArray, infoCount, take, maxSamples,
                                    static_cast<uint32_t>(index->sampleStateMask),
                                    static_cast<uint32_t>(index->viewStateMask),
                                    static_cast<uint32_t>(index->instanceStateMask), 255, -1, condition, worker);
  }
  PRESPsReadCondition *c = ownCondition(me, condition, failReason, method);
  if (c == nullptr) return 0;
  // The original masks are used here, not conditionStateMask. failReason still holds the refusal
  // code from the ownership check and is handed on for the read itself to set.
  return PRESPsReader_readOrTakeI(me, failReason, dataArray, dataCount, infoArray, infoCount, take, maxSamples,
                                  c->sampleStateMask, c->viewStateMask, c->instanceStateMask, c->streamKindMask,
                                  filterIndexOf(c), nullptr, worker);
}

}  // namespace

// Differs from the take variant only in the flag 0 or 1 and in the method name used for logging.
int PRESPsReader_readWCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                PRESCondition *condition, REDAWorker *worker) {
  return readOrTakeWithCondition(me, failReason, dataArray, dataCount, infoArray, infoCount, 0, maxSamples, condition,
                                 "PRESPsReader_readWCondition", worker);
}

int PRESPsReader_takeWCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                PRESCondition *condition, REDAWorker *worker) {
  return readOrTakeWithCondition(me, failReason, dataArray, dataCount, infoArray, infoCount, 1, maxSamples, condition,
                                 "PRESPsReader_takeWCondition", worker);
}

namespace {

// Shared by the four instance variants. Index conditions are not accepted here, since ownCondition
// refuses them. With next set, handle is passed on as the previous instance's handle; otherwise it
// names the instance to read.
int instanceWithCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                          PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t take, int32_t maxSamples,
                          const PRESTypePluginInstanceHandle *handle, bool next, PRESCondition *condition,
                          const char *method, REDAWorker *worker) {
  PRESPsReadCondition *c = ownCondition(me, condition, failReason, method);
  if (c == nullptr) return 0;
  if (next) {
    return PRESPsReader_readOrTakeNextInstanceI(me, failReason, dataArray, dataCount, infoArray, infoCount, take,
                                                maxSamples, handle, c->sampleStateMask, c->viewStateMask,
                                                c->instanceStateMask, c->streamKindMask, filterIndexOf(c), worker);
  }
  // The call reports two reasons; the first stays in this local and only the second reaches the
  // caller.
  int storeFailReason = 0;
  return PRESPsReader_readOrTakeInstanceI(me, &storeFailReason, failReason, dataArray, dataCount, infoArray, infoCount,
                                          take, maxSamples, handle, c->sampleStateMask, c->viewStateMask,
                                          c->instanceStateMask, c->streamKindMask, filterIndexOf(c), worker);
}

}  // namespace

int PRESPsReader_readInstanceWCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                        PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                        const PRESTypePluginInstanceHandle *handle, PRESCondition *condition,
                                        REDAWorker *worker) {
  return instanceWithCondition(me, failReason, dataArray, dataCount, infoArray, infoCount, 0, maxSamples, handle,
                               false, condition, "PRESPsReader_readInstanceWCondition", worker);
}

int PRESPsReader_takeInstanceWCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                        PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                        const PRESTypePluginInstanceHandle *handle, PRESCondition *condition,
                                        REDAWorker *worker) {
  return instanceWithCondition(me, failReason, dataArray, dataCount, infoArray, infoCount, 1, maxSamples, handle,
                               false, condition, "PRESPsReader_takeInstanceWCondition", worker);
}

// previousHandle is forwarded unchecked, so what a null or unknown handle means is decided by the
// next-instance read.
int PRESPsReader_readNextInstanceWCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                            PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                            const PRESTypePluginInstanceHandle *previousHandle,
                                            PRESCondition *condition, REDAWorker *worker) {
  return instanceWithCondition(me, failReason, dataArray, dataCount, infoArray, infoCount, 0, maxSamples,
                               previousHandle, true, condition, "PRESPsReader_readNextInstanceWCondition", worker);
}

int PRESPsReader_takeNextInstanceWCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                            PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                            const PRESTypePluginInstanceHandle *previousHandle,
                                            PRESCondition *condition, REDAWorker *worker) {
  return instanceWithCondition(me, failReason, dataArray, dataCount, infoArray, infoCount, 1, maxSamples,
                               previousHandle, true, condition, "PRESPsReader_takeNextInstanceWCondition", worker);
}

// The index condition keeps its masks as signed values; the read path casts them to unsigned when
// it uses them.
int32_t PRESPsIndexCondition_getSampleStateMask(const PRESPsIndexCondition *self) { return self->sampleStateMask; }
int32_t PRESPsIndexCondition_getViewStateMask(const PRESPsIndexCondition *self) { return self->viewStateMask; }
int32_t PRESPsIndexCondition_getInstanceStateMask(const PRESPsIndexCondition *self) {
  return self->instanceStateMask;
}

// Index conditions report through the same listener entry as read conditions. A null condition is
// ignored, and the condition's own memory is left to the caller.
void PRESPsService_indexConditionFinalize(PRESPsService *service, PRESPsIndexCondition *indexCondition,
                                          REDAWorker *worker) {
  if (indexCondition == nullptr) return;
  PRESPsService_finalizeUserObject(service, &PRESPsServiceEntityFinalizeListener::readCondition,
                                   indexCondition->_base._userObject, worker);
}
