/*
 * Keeps a participant's registry of named content filters in a database table. A record's key is
 * the weak reference of the interned filter name, its read-only area is a copy of the filter's
 * callbacks, and its read-write area holds a user count and the record's own weak reference.
 * Registering takes one use of the name in the string table, and removing the record normally
 * gives it back. Lookups may raise the user count, which blocks removal until it is back at zero.
 * The PRESParticipant functions at the end wrap the table functions in a short-lived view of the
 * participant's fields.
 */
#include "presentation/participant/filters/content_filter_types.h"

#include <cstring>

#include "containers/hashed_skiplist.h"
#include "containers/string.h"
#include "platform/heap.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"

const char *const PRES_CONTENT_FILTER_TYPE_TABLE_NAME = "contentFilterType";
const char *const PRES_DEFAULT_CONTENT_FILTER_NAME = "QEXSQLFILTER";
const QEXLogMessage PRESLog_ALREADY_EXISTS_ss = {QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x030), "%s %s already exists\n"};
const QEXLogMessage PRESLog_CONTENT_FILTER_TYPE_NOT_REGISTERED_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x033),
                                                                    "content filter type %s is not registered\n"};

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;

// Shared by the two ways to remove a single type, by name and by cursor, which both refuse while
// the user count is not zero.
const QEXLogMessage HAS_USERS_d = {QEXLog_makeId(M, 1, 0x034), "content filter type has %d users\n"};
const QEXLogMessage LIST_TRUNCATED_d = {QEXLog_makeId(M, 1, 0x036),
                                        "content filter type list truncated at %d names\n"};

void logTable(const char *method, const QEXLogMessage &message) {
  PRES_logError(SUB, method, &message, PRES_CONTENT_FILTER_TYPE_TABLE_NAME);
}

// Either sign is enough: no manager, or the index 0xFFFFFFFF. Callers test this before they use a
// reference to position a cursor.
bool isNullWeakReference(const REDAWeakReference *wr) {
  return wr->_manager == nullptr || wr->_referentIndex == 0xFFFFFFFFu;
}

// The default filter: every sample passes.
int defaultCompile(void *, void **compiledData, const char *, const PRESSequenceString *, const void *, const char *,
                   void *) {
  *compiledData = reinterpret_cast<void *>(PRES_DEFAULT_CONTENT_FILTER_COMPILED_DATA);
  return 0;
}
int defaultEvaluate(void *, void *, const void *, const void *) { return 1; }
int defaultEvaluateOnSerialized(void *, void *, const void *, const void *) { return 1; }
int defaultIsInstanceFilter(void *, void *) { return 0; }
void defaultFinalize(void *, void *) {}

}  // namespace

// Clears every callback, then switches evaluation on serialized samples on. For a registered
// filter this setting does not last: PRESParticipantFilterTypeTable_register overwrites it with
// its registrationFlag.
void PRESContentFilter_initialize(PRESContentFilter *me) {
  *me = PRESContentFilter{};
  me->evaluateOnSerializedEnabled = 1;
}

void PRESContentFilter_getDefaultFilter(PRESContentFilter *me) {
  PRESContentFilter_initialize(me);
  me->compile = &defaultCompile;
  me->evaluate = &defaultEvaluate;
  me->evaluateOnSerialized = &defaultEvaluateOnSerialized;
  me->isInstanceFilter = &defaultIsInstanceFilter;
  me->finalize = &defaultFinalize;
}

// Reads the key directly as a weak reference, so PRESContentFilterTypeKey has to begin with
// nameWR. Comparing references instead of text works because names are interned: the same name
// leads to the same string record.
int32_t PRESContentFilterTypeKey_compare(const void *left, const void *right) {
  return REDAWeakReference_compare(left, right);
}

// Has to agree with the compare function above: keys that compare equal must land in the same
// bucket, or a registered name would not be found.
int PRESContentFilterTypeKey_hash(const void *key, int32_t bucketCount) {
  return PRESParticipantTable_hashWeakReference(key, bucketCount);
}

// Decides whether two registrations under one name count as the same filter. Only compile,
// evaluate, evaluateOnSerialized and filterData take part, so filters that differ just in
// finalize, the writer callbacks or the enabled flag compare as equal. A field added to
// PRESContentFilter is ignored here until it is compared too.
int32_t PRESContentFilterType_compareReadOnlyArea(const void *left, const void *right) {
  const PRESContentFilter &a = static_cast<const PRESContentFilterTypeRO *>(left)->filter;
  const PRESContentFilter &b = static_cast<const PRESContentFilterTypeRO *>(right)->filter;
  if (int32_t r = PRESParticipantTable_compareAddress(a.compile, b.compile)) return r;
  if (int32_t r = PRESParticipantTable_compareAddress(a.evaluate, b.evaluate)) return r;
  if (int32_t r = PRESParticipantTable_compareAddress(a.evaluateOnSerialized, b.evaluateOnSerialized)) return r;
  return PRESParticipantTable_compareAddress(a.filterData, b.filterData);
}

int32_t PRESContentFilterType_compareReadWriteArea(const void *left, const void *right) {
  const auto *a = static_cast<const PRESContentFilterTypeRW *>(left);
  const auto *b = static_cast<const PRESContentFilterTypeRW *>(right);
  // Compared with < and not by subtraction, so that the difference of two counts cannot overflow.
  if (a->_referenceCount != b->_referenceCount) return a->_referenceCount < b->_referenceCount ? -1 : 1;
  return REDAWeakReference_compare(&a->_weakReference, &b->_weakReference);
}

void PRESContentFilterTypeRO_print(const void *value, const char *description, int32_t indent) {
  const PRESContentFilter &f = static_cast<const PRESContentFilterTypeRO *>(value)->filter;
  // A description gets a line of its own and pushes the fields one level deeper; without one they
  // start at the given indent.
  if (description != nullptr) {
    REDAString_printIndent(indent);
    QEXLog_printf("Description = %s\n", description);
    ++indent;
  }
  REDAString_printIndent(indent);
  QEXLog_printf("_compile = %p\n", reinterpret_cast<void *>(f.compile));
  REDAString_printIndent(indent);
  QEXLog_printf("_evaluate = %p\n", reinterpret_cast<void *>(f.evaluate));
  REDAString_printIndent(indent);
  // This callback is optional, since registration insists only on compile and evaluate.
  if (f.evaluateOnSerialized == nullptr) {
    QEXLog_printf("_evaluateOnSerialized = NULL\n");
  } else {
    QEXLog_printf("_evaluateOnSerialized = %p\n", reinterpret_cast<void *>(f.evaluateOnSerialized));
  }
  REDAString_printIndent(indent);
  QEXLog_printf("_filter_object = %p\n", f.filterData);
}

void PRESContentFilterTypeRW_print(const void *value, const char *, int32_t indent) {
  REDAString_printIndent(indent);
  QEXLog_printf("_referenceCount = %d\n", static_cast<const PRESContentFilterTypeRW *>(value)->_referenceCount);
}

// Overwrites whatever me held, so it must not be called on a view whose table is still alive. The
// string table and the service list are kept as pointers only and have to outlive the view. On
// failure those pointers and recordEA stay unset.
int PRESParticipantFilterTypeTable_create(PRESParticipantFilterTypeTable *me, REDADatabase *database,
                                          REDAExclusiveArea *tableEA, REDAExclusiveArea *recordEA,
                                          PRESParticipantStringTable *strings,
                                          const REDAInlineList *serviceList,
                                          const REDAFastBufferPoolGrowthProperty *growth, int32_t hashBucketCount,
                                          REDAWorker *worker) {
  const char *const METHOD = "PRESParticipantFilterTypeTable_create";
  *me = PRESParticipantFilterTypeTable{};
  REDAOrderedDataType key, ro, rw;
  // The key gets no print function, whereas both data areas do.
  REDAOrderedDataType_define(&key, sizeof(PRESContentFilterTypeKey), alignof(PRESContentFilterTypeKey),
                             &PRESContentFilterTypeKey_compare, nullptr);
  REDAOrderedDataType_define(&ro, sizeof(PRESContentFilterTypeRO), alignof(PRESContentFilterTypeRO),
                             &PRESContentFilterType_compareReadOnlyArea, &PRESContentFilterTypeRO_print);
  REDAOrderedDataType_define(&rw, sizeof(PRESContentFilterTypeRW), alignof(PRESContentFilterTypeRW),
                             &PRESContentFilterType_compareReadWriteArea, &PRESContentFilterTypeRW_print);
  REDAHashDefinition hash = {&PRESContentFilterTypeKey_hash, hashBucketCount};
  if (!PRESParticipantTable_create(database, &me->table, &me->cursorPerWorker, 1, PRES_CONTENT_FILTER_TYPE_TABLE_NAME,
                                   &key, &ro, &rw, &hash, tableEA, nullptr, nullptr, growth, METHOD, worker)) {
    return 0;
  }
  me->recordEA = recordEA;
  me->strings = strings;
  me->serviceList = serviceList;
  return 1;
}

// Takes down the whole table without looking at user counts, so users of the filters have to be
// done by then. A second call finds no per-worker cursor and only resets the table reference
// again.
void PRESParticipantFilterTypeTable_destroy(PRESParticipantFilterTypeTable *me, REDADatabase *database,
                                            REDAWorker *worker) {
  // The string uses of the names still registered are given back with the records.
  if (me->cursorPerWorker != nullptr) {
    REDACursor *cursor = PRESParticipantTable_startCursor(me->cursorPerWorker, worker,
                                                          "PRESParticipantFilterTypeTable_destroy",
                                                          PRES_CONTENT_FILTER_TYPE_TABLE_NAME, true);
    if (cursor != nullptr) {
      // gotoTop places the cursor before the first record and the first gotoNext moves onto it, so
      // an empty table skips the body.
      for (REDACursor_gotoTop(cursor); REDACursor_gotoNext(cursor);) {
        const auto *key = static_cast<const PRESContentFilterTypeKey *>(REDACursor_getKey(cursor));
        PRESParticipantStringTable_remove(me->strings, &key->nameWR, worker);
      }
      // Has to follow the walk, because the name references are read from the records that go away
      // here.
      REDACursor_removeTable(cursor, nullptr, nullptr);
      REDACursor_finish(cursor);
    }
    REDADatabase_destroyCursorPerWorker(database, me->cursorPerWorker, worker);
    me->cursorPerWorker = nullptr;
  }
  me->table = REDAWeakReference{};
}

// Interns the name first, because its reference is the key, and then inserts the record or finds
// the one already there. Returns 1 only for a new record; a repeated registration of the same
// filter returns 0 with PRES_RETCODE_ALREADY_EXISTS and leaves the stored record's count alone.
int PRESParticipantFilterTypeTable_register(PRESParticipantFilterTypeTable *me, int *failReason, const char *name,
                                            const PRESContentFilter *presContentFilter, int32_t registrationFlag,
                                            REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_registerContentFilterType";
  // Set up front so that the early returns below already report an error; the more exact reasons
  // replace it later.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || name == nullptr || presContentFilter == nullptr ||
                        presContentFilter->compile == nullptr || presContentFilter->evaluate == nullptr ||
                        worker == nullptr,
                    "me == ((void *)0) || name == ((void *)0) || presContentFilter == ((void *)0) || "
                    "presContentFilter->compile == ((void *)0) || presContentFilter->evaluate == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  // The two writer callbacks come as a pair. The condition is true, and the call refused, when
  // exactly one of them is null; both null or both set passes.
  PRES_precondition(SUB, METHOD, (presContentFilter->writerAttach == nullptr) != (presContentFilter->writerDetach == nullptr),
                    "!(presContentFilter->writerAttach == ((void *)0) && presContentFilter->writerDetach == ((void "
                    "*)0)) && !(presContentFilter->writerAttach != ((void *)0) && presContentFilter->writerDetach != "
                    "((void *)0))",
                    return 0);
  PRESContentFilterTypeKey key{};
  if (!PRESParticipantStringTable_add(me->strings, failReason, &key.nameWR, name, worker)) return 0;
  // The string table was given the same failReason and may have written to it, so the general
  // error is put back before the cursor is started.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->cursorPerWorker, worker, METHOD,
                                                        PRES_CONTENT_FILTER_TYPE_TABLE_NAME, true);
  int ok = 0;
  if (cursor != nullptr) {
    PRESContentFilterTypeRO ro{*presContentFilter};
    // The caller's flag wins over the value inside the filter. Only the local copy changes, so the
    // caller's structure stays as it was.
    ro.filter.evaluateOnSerializedEnabled = registrationFlag;
    int exists = 0;
    int reason = 0;
    REDAWeakReference recordWR{};
    // One call covers four outcomes, told apart below. A record with exists set means the same
    // filter is registered already. Null with a record mismatch means the name belongs to a
    // different filter. Null with another reason means the insert failed. A record without exists
    // is new and still has to be filled in.
    auto *rw = static_cast<PRESContentFilterTypeRW *>(REDACursor_assertAndModifyReadWriteArea(
        cursor, &reason, &exists, &recordWR, &key, &ro, me->recordEA));
    if (rw != nullptr && exists) {
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ALREADY_EXISTS);
      PRES_logError(SUB, METHOD, &PRESLog_ALREADY_EXISTS_ss, "ContentFilterType", name);
    } else if (rw == nullptr && reason == REDA_FAIL_REASON_RECORD_MISMATCH) {
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ALREADY_EXISTS);
      PRES_logError(SUB, METHOD, &PRESLog_NAME_NOT_UNIQUE_s, name);
    } else if (rw == nullptr) {
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OUT_OF_RESOURCES);
      PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, name);
    } else {
      // The record keeps its own weak reference next to the count. The count starts at 0 because
      // the registration itself is not a user; only lookups that take a reference and explicit
      // updates change it.
      rw->_weakReference = recordWR;
      rw->_referenceCount = 0;
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
      ok = 1;
    }
    REDACursor_finish(cursor);
  }
  // Gives back the use taken by the add above. With an existing record this matters as well: that
  // record still holds the use from its own registration, so the name stays interned for it.
  if (!ok) PRESParticipantStringTable_remove(me->strings, &key.nameWR, worker);
  return ok;
}

// The filter may live on the stack because registration stores a copy. Calling this twice on one
// table makes the second call return 0, since the name is taken by then.
int PRESParticipantFilterTypeTable_registerDefaultFilter(PRESParticipantFilterTypeTable *me, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESContentFilteredTopic_registerDefaultFilter", me == nullptr, "me == ((void *)0)",
                    return 0);
  PRESContentFilter filter;
  PRESContentFilter_getDefaultFilter(&filter);
  return PRESParticipantFilterTypeTable_register(me, nullptr, PRES_DEFAULT_CONTENT_FILTER_NAME, &filter, 1, worker);
}

// Removes a type by name, provided nobody uses it, and hands the filter's own data back through
// filterData so that the caller can dispose of it. filterData is written only once the record is
// gone; after a refusal, for example with a user count of 2, it is untouched.
int PRESParticipantFilterTypeTable_unregister(PRESParticipantFilterTypeTable *me, int *failReason, const char *name,
                                              void **filterData, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_unregisterContentFilterType";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || name == nullptr || worker == nullptr,
                    "me == ((void *)0) || name == ((void *)0) || worker == ((void *)0)", return 0);
  PRESContentFilterTypeKey key{};
  // A lookup, not an add: it takes no use of the name, so the failure paths have none to give
  // back. A name that was never interned cannot be a key either, which is why the search is
  // skipped in that case.
  int interned = PRESParticipantStringTable_lookup(me->strings, &key.nameWR, name, worker);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->cursorPerWorker, worker, METHOD,
                                                        PRES_CONTENT_FILTER_TYPE_TABLE_NAME, true);
  if (cursor == nullptr) return 0;
  int ok = 0;
  REDAWeakReference recordWR{};
  if (!interned || !REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_NOT_FOUND);
    PRES_logWarning(SUB, METHOD, &PRESLog_CONTENT_FILTER_TYPE_NOT_REGISTERED_s, name);
  } else if (!REDACursor_lookupWeakReference(cursor, nullptr, &recordWR)) {
    logTable(METHOD, PRESLog_GET_WEAK_REFERENCE_FAILURE_s);
  } else if (auto *rw = static_cast<PRESContentFilterTypeRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
             rw == nullptr) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_NOT_FOUND);
    logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  } else if (rw->_referenceCount != 0) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_PRECONDITION_NOT_MET);
    PRES_logError(SUB, METHOD, &HAS_USERS_d, rw->_referenceCount);
  } else {
    // Read before the removal, since the read-only area belongs to the record.
    void *data = static_cast<const PRESContentFilterTypeRO *>(REDACursor_getReadOnlyArea(cursor))->filter.filterData;
    // The read-write area was opened just to check the count and is closed before the record is
    // removed.
    REDACursor_finishReadWriteArea(cursor);
    if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
      logTable(METHOD, PRESLog_REMOVE_RECORD_FAILURE_s);
    } else {
      if (filterData != nullptr) *filterData = data;
      // The services drop the filtered remote readers, then the writers' filtered types, of this
      // filter type; each walk stops at the first refusal.
      ok = PRESParticipantServiceList_finalizeFilteredRemoteReader(me->serviceList, &recordWR, worker) &&
           PRESParticipantServiceList_finalizeFilteredTypeWriter(me->serviceList, &key.nameWR, worker);
      // Comes last because the step before it still identifies the writers' filtered types by this
      // name reference.
      if (ok) PRESParticipantStringTable_remove(me->strings, &key.nameWR, worker);
    }
  }
  REDACursor_finish(cursor);
  return ok;
}

// Copies the filter out by value, so the caller can call its callbacks after the cursor is
// finished. The copy alone does not keep the type registered; a caller that needs this has to pass
// both filterWR and takeReference, and later give the reference back through
// PRESParticipantFilterTypeTable_updateReferenceCount.
int PRESParticipantFilterTypeTable_lookup(PRESParticipantFilterTypeTable *me, const char *name,
                                          PRESContentFilter *presContentFilter, REDAWeakReference *filterWR,
                                          int takeReference, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_lookupContentFilterType";
  PRES_precondition(SUB, METHOD, me == nullptr || name == nullptr || presContentFilter == nullptr || worker == nullptr,
                    "me == ((void *)0) || name == ((void *)0) || presContentFilter == ((void *)0) || worker == "
                    "((void *)0)",
                    return 0);
  PRESContentFilterTypeKey key{};
  int interned = PRESParticipantStringTable_lookup(me->strings, &key.nameWR, name, worker);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->cursorPerWorker, worker, METHOD,
                                                        PRES_CONTENT_FILTER_TYPE_TABLE_NAME, false);
  if (cursor == nullptr) return 0;
  int ok = 0;
  if (!interned || !REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
    PRES_logWarning(SUB, METHOD, &PRESLog_CONTENT_FILTER_TYPE_NOT_REGISTERED_s, name);
  } else {
    *presContentFilter = static_cast<const PRESContentFilterTypeRO *>(REDACursor_getReadOnlyArea(cursor))->filter;
    ok = 1;
    // takeReference has an effect only inside this branch: without filterWR no count is raised. If
    // a step in here fails, the function returns 0 although presContentFilter is already filled,
    // so the result has to be checked before the copy is used.
    if (filterWR != nullptr) {
      if (!REDACursor_lookupWeakReference(cursor, nullptr, filterWR)) {
        logTable(METHOD, PRESLog_GET_WEAK_REFERENCE_FAILURE_s);
        ok = 0;
      } else if (takeReference) {
        auto *rw = static_cast<PRESContentFilterTypeRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
        if (rw == nullptr) {
          logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
          ok = 0;
        } else {
          // Stops both removal functions until it is taken back. Two such lookups bring a new type
          // to 2, and two updates with a change of -1 bring it back to 0.
          ++rw->_referenceCount;
        }
      }
    }
  }
  REDACursor_finish(cursor);
  return ok;
}

// Adds a signed change to the user count, so one function serves for taking and for returning
// references. Callers have to keep the changes balanced, because removal requires a count of
// exactly 0.
int PRESParticipantFilterTypeTable_updateReferenceCount(PRESParticipantFilterTypeTable *me,
                                                        const REDAWeakReference *filterWR, int32_t change,
                                                        REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_updateReferenceCountToContentFilterType";
  PRES_precondition(SUB, METHOD, me == nullptr || filterWR == nullptr || worker == nullptr,
                    "me == ((void *)0) || filterWR == ((void *)0) || worker == ((void *)0)", return 0);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->cursorPerWorker, worker, METHOD,
                                                        PRES_CONTENT_FILTER_TYPE_TABLE_NAME, false);
  if (cursor == nullptr) return 0;
  int ok = 0;
  // The null test runs first, so a null reference never reaches the cursor; it ends in the same
  // log line and result as a reference that no longer leads to a record.
  if (isNullWeakReference(filterWR) || !REDACursor_gotoWeakReference(cursor, nullptr, filterWR)) {
    logTable(METHOD, PRESLog_GOTO_WR_FAILURE_s);
  } else if (auto *rw = static_cast<PRESContentFilterTypeRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
             rw == nullptr) {
    logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  } else {
    rw->_referenceCount += change;
    ok = 1;
  }
  REDACursor_finish(cursor);
  return ok;
}

// Goes from the filter's record to its name reference and from there to the text in the string
// table. The text is not copied here, so the caller must not free it.
const char *PRESParticipantFilterTypeTable_getName(PRESParticipantFilterTypeTable *me,
                                                   const REDAWeakReference *filterWR, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getContentFilterTypeName";
  PRES_precondition(SUB, METHOD, me == nullptr || filterWR == nullptr || worker == nullptr,
                    "me == ((void *)0) || filterWR == ((void *)0) || worker == ((void *)0)", return nullptr);
  // A null reference is an ordinary case, a filter that was never set, and gives null without a
  // log line. Failing to reach the record of a non-null reference is logged.
  if (isNullWeakReference(filterWR)) return nullptr;
  REDACursor *cursor = PRESParticipantTable_startCursor(me->cursorPerWorker, worker, METHOD,
                                                        PRES_CONTENT_FILTER_TYPE_TABLE_NAME, false);
  if (cursor == nullptr) return nullptr;
  const char *name = nullptr;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, filterWR)) {
    logTable(METHOD, PRESLog_GOTO_WR_FAILURE_s);
  } else {
    // Copied by value because the key is used after the cursor is finished, when a pointer into
    // the record must no longer be followed.
    PRESContentFilterTypeKey key = *static_cast<const PRESContentFilterTypeKey *>(REDACursor_getKey(cursor));
    REDACursor_finish(cursor);
    return PRESParticipantStringTable_get(me->strings, &key.nameWR, worker);
  }
  REDACursor_finish(cursor);
  return name;
}

// Serves both steps of sizing and filling. With names null it only counts, and capacity plays no
// part; with names set it stops at capacity, and it writes the entries only if copy is set. With
// three types and a capacity of 2, *count ends at 2 and the result is 0.
int PRESParticipantFilterTypeTable_getTypes(PRESParticipantFilterTypeTable *me, char **names, int32_t capacity,
                                            int32_t *count, int copy, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getContentFilterTypes";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || count == nullptr,
                    "me == ((void *)0) || worker == ((void *)0) || num_filters == ((void *)0)", return 0);
  *count = 0;
  REDACursor *cursor = PRESParticipantTable_startCursor(me->cursorPerWorker, worker, METHOD,
                                                        PRES_CONTENT_FILTER_TYPE_TABLE_NAME, false);
  if (cursor == nullptr) return 0;
  int ok = 1;
  for (REDACursor_gotoTop(cursor); REDACursor_gotoNext(cursor);) {
    if (names != nullptr) {
      if (*count >= capacity) {
        // Registered since the caller sized its array: never write past it.
        PRES_logWarning(SUB, METHOD, &LIST_TRUNCATED_d, capacity);
        ok = 0;
        break;
      }
      const auto *key = static_cast<const PRESContentFilterTypeKey *>(REDACursor_getKey(cursor));
      const char *name = PRESParticipantStringTable_get(me->strings, &key->nameWR, worker);
      if (name == nullptr) {
        ok = 0;
        break;
      }
      if (copy) {
        size_t length = std::strlen(name);
        // Entries are reallocated, so each one has to be null or a string from the same heap on
        // entry. The length leaves out the terminator, while the copy below includes it:
        // "QEXSQLFILTER" has length 12 and 13 bytes are copied.
        if (QEXOsapiHeap_reallocateString(&names[*count], length) == nullptr) {
          PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "allocate string");
          ok = 0;
          break;
        }
        std::memcpy(names[*count], name, length + 1);
      }
    }
    // Raised only after an entry is complete, so on an early stop *count still tells how many
    // entries at the front were finished, and the caller can release exactly those it owns.
    ++*count;
  }
  REDACursor_finish(cursor);
  return ok;
}

// Removes the record a caller's cursor stands on, for callers that walk the table themselves.
// typeRW must be the read-write area of that same record. The cursor stays open and is the
// caller's to finish. Unlike the removal by name, this one does not notify the services and does
// not hand back the filter's data.
int PRESParticipantFilterTypeTable_destroyOneWithCursor(PRESParticipantFilterTypeTable *me, int *failReason,
                                                        REDACursor *cursor, PRESContentFilterTypeRW *typeRW,
                                                        REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_destroyOneContentFilterTypeWithCursor";
  PRES_precondition(SUB, METHOD, me == nullptr || cursor == nullptr || typeRW == nullptr || worker == nullptr,
                    "me == ((void *)0) || cursor == ((void *)0) || typeRW == ((void *)0) || worker == ((void *)0)",
                    return 0);
  if (typeRW->_referenceCount != 0) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_PRECONDITION_NOT_MET);
    PRES_logError(SUB, METHOD, &HAS_USERS_d, typeRW->_referenceCount);
    return 0;
  }
  // Copied before the removal, because the name reference is needed once the record is gone.
  PRESContentFilterTypeKey key = *static_cast<const PRESContentFilterTypeKey *>(REDACursor_getKey(cursor));
  int alreadyRemoved = 0;
  if (!REDACursor_removeRecord(cursor, nullptr, &alreadyRemoved)) {
    logTable(METHOD, PRESLog_REMOVE_RECORD_FAILURE_s);
    return 0;
  }
  // If the record had been removed already, its use of the name is not given back a second time;
  // doing so could release a name that others still hold.
  if (!alreadyRemoved) PRESParticipantStringTable_remove(me->strings, &key.nameWR, worker);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The participant's table

namespace {

// The filter-type view of a participant with the string view it points at (not movable).
struct FilterView {
  PRESParticipantStringTable strings{};
  PRESParticipantFilterTypeTable filters{};
  bool null;
  explicit FilterView(PRESParticipant *me) : null(me == nullptr) {
    if (null) return;
    strings = PRESParticipant_getStringTable(me);
    // Aggregate initialization, so the values have to follow the field order of
    // PRESParticipantFilterTypeTable. The string table pointer refers to the member of this very
    // object.
    filters = {me->contentFilterTypeTable, me->contentFilterTypeCursorPerWorker, me->recordEa, &strings,
               &me->serviceList};
  }
  // A copy would keep pointing at the strings member of the source. Deleting the copy constructor
  // also keeps the compiler from supplying a move.
  FilterView(const FilterView &) = delete;
  // Null for a null participant, so that the precondition check in the table function rejects the
  // call instead of each wrapper testing for it.
  PRESParticipantFilterTypeTable *get() { return null ? nullptr : &filters; }
};

}  // namespace

// The table function logs under this function's name, so its METHOD text has to follow if this one
// is renamed. The same holds for the wrappers below.
int PRESParticipant_registerContentFilterType(PRESParticipant *me, int *failReason, const char *name,
                                              const PRESContentFilter *presContentFilter, int32_t registrationFlag,
                                              REDAWorker *worker) {
  FilterView v(me);
  return PRESParticipantFilterTypeTable_register(v.get(), failReason, name, presContentFilter, registrationFlag,
                                                 worker);
}

int PRESParticipant_unregisterContentFilterType(PRESParticipant *me, int *failReason, const char *name,
                                                void **filterData, REDAWorker *worker) {
  FilterView v(me);
  return PRESParticipantFilterTypeTable_unregister(v.get(), failReason, name, filterData, worker);
}

// A reference taken here is counted in the record, not in the view, so it remains after the view
// is gone.
int PRESParticipant_lookupContentFilterType(PRESParticipant *me, const char *name,
                                            PRESContentFilter *presContentFilter, REDAWeakReference *filterWR,
                                            int takeReference, REDAWorker *worker) {
  FilterView v(me);
  return PRESParticipantFilterTypeTable_lookup(v.get(), name, presContentFilter, filterWR, takeReference, worker);
}

int PRESParticipant_updateReferenceCountToContentFilterType(PRESParticipant *me, const REDAWeakReference *filterWR,
                                                            int32_t change, REDAWorker *worker) {
  FilterView v(me);
  return PRESParticipantFilterTypeTable_updateReferenceCount(v.get(), filterWR, change, worker);
}

// The text comes from the string table's records and not from the view, so it does not end with
// the local v.
const char *PRESParticipant_getContentFilterTypeName(PRESParticipant *me, const REDAWeakReference *filterWR,
                                                     REDAWorker *worker) {
  FilterView v(me);
  return PRESParticipantFilterTypeTable_getName(v.get(), filterWR, worker);
}

int PRESParticipant_getContentFilterTypes(PRESParticipant *me, char **names, int32_t capacity, int32_t *count,
                                          int copy, REDAWorker *worker) {
  FilterView v(me);
  return PRESParticipantFilterTypeTable_getTypes(v.get(), names, capacity, count, copy, worker);
}

// The cursor must come from this participant's own filter type table; the view supplies just the
// string table needed to give back the name.
int PRESParticipant_destroyOneContentFilterTypeWithCursor(PRESParticipant *me, int *failReason, REDACursor *cursor,
                                                          PRESContentFilterTypeRW *typeRW, REDAWorker *worker) {
  FilterView v(me);
  return PRESParticipantFilterTypeTable_destroyOneWithCursor(v.get(), failReason, cursor, typeRW, worker);
}

int PRESContentFilteredTopic_registerDefaultFilter(PRESParticipant *me, REDAWorker *worker) {
  FilterView v(me);
  return PRESParticipantFilterTypeTable_registerDefaultFilter(v.get(), worker);
}
