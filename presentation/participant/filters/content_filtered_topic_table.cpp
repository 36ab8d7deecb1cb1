/*
 * Keeps the table of content-filtered topics and compiles filter expressions, both for these
 * topics and for single endpoints. A record is keyed by its name and holds the expression, the
 * parameter buffer and an optional user object, which its finalizer cleans up. Creation takes a
 * count on the related topic, a reference on the filter type and one on the name; destruction
 * gives these three back, but refuses while endpoints are still counted. Both kinds of compile go
 * through one helper that packs the parameters. A listing runs from getCFTIterator through
 * getNextCFT to returnCFTIterator on the worker's own cursor.
 */
#include "presentation/participant/filters/content_filtered_topic_table.h"

#include <algorithm>
#include <cstring>

#include "cdr/md5.h"
#include "containers/string.h"
#include "platform/heap.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/remote/participant_remote_tables.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/participant/topics/topic.h"

const char *const PRES_CONTENT_FILTERED_TOPIC_TABLE_NAME = "contentFilteredTopic";
const QEXLogMessage PRESLog_INVALID_CONTENT_FILTERED_TOPIC = {QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x0B3),
                                                              "invalid content filtered topic\n"};

namespace {

constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

const QEXLogMessage COMPILE_ERROR_d = {QEXLog_makeId(M, 1, 0x0B2), "content filter compile error %d\n"};
const QEXLogMessage HAS_ENDPOINTS_d = {QEXLog_makeId(M, 1, 0x0B4), "has %d endpoints on contentfilteredtopic\n"};

void logTable(const char *method, const QEXLogMessage &message) {
  PRES_logError(SUB, method, &message, PRES_CONTENT_FILTERED_TOPIC_TABLE_NAME);
}

// The lock flag separates two uses: creation and destruction pass true because they change
// records, while lookup and counting pass false. A null result means that no cursor was started,
// so the caller has nothing to finish.
REDACursor *startCursor(PRESParticipant *me, REDAWorker *worker, const char *method, bool lock) {
  return PRESParticipantTable_startCursor(me->contentFilteredTopicCursorPerWorker, worker, method,
                                          PRES_CONTENT_FILTERED_TOPIC_TABLE_NAME, lock);
}

// Sets the manager pointer as well as the invalid mark, so a local reference that was never filled
// holds no stray pointer.
void setNullWeakReference(REDAWeakReference *wr) {
  REDAWeakReference_setInvalid(wr);
  wr->_manager = nullptr;
}

// Rounds up by division, so the alignment need not be a power of two, but it must not be zero.
// With value 40 and alignment 16, 55 / 16 is 3 and the result is 48.
size_t alignUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// A request of zero or less counts as 1 and is then raised to the strictest fundamental alignment,
// so the result is never zero and alignUp can divide by it. A larger request, such as 64, is kept.
size_t userObjectAlignment(const PRESParticipantProperty *p) {
  const auto requested = static_cast<size_t>(std::max<int32_t>(p->contentFilteredTopicUserObjectAlignment, 1));
  return std::max(requested, alignof(std::max_align_t));
}

void freeParameters(char **parameters) {
  if (parameters != nullptr) QEXOsapiHeap_freeBufferAligned(parameters);
}

// The format must consume exactly one argument. That is why the callers' fixed "= NULL" lines
// begin with %s and pass an empty string.
void printLine(int32_t indent, const char *format, const void *pointer) {
  REDAString_printIndent(indent);
  QEXLog_printf(format, pointer);
}

// The filter type's operations and object, as a policy compiled with it holds them.
void takeFilterOperations(PRESContentFilterPolicy *policy, const PRESContentFilter &filter) {
  // Leaves handle, doFilter and endpoint alone, because those depend on a successful compile and
  // the callers set them afterwards.
  policy->evaluate = filter.evaluate;
  policy->evaluateOnSerialized = filter.evaluateOnSerialized;
  policy->isInstanceFilter = filter.isInstanceFilter;
  policy->finalize = filter.finalize;
  policy->filterData = filter.filterData;
  policy->evaluateOnSerializedEnabled = filter.evaluateOnSerializedEnabled;
}

// Turns a function pointer into a data pointer, since %p takes only the latter.
template <typename F>
const void *address(F function) {
  return reinterpret_cast<const void *>(function);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Records

int32_t PRESContentFilteredTopicKey_compare(const void *left, const void *right) {
  // Hands the key's own address to the weak reference comparison, so nameWR has to stay at the
  // start of the key. Names are compared as references, not as text.
  return REDAWeakReference_compare(left, right);
}

// Two areas are equal when related topic and filter object are the same addresses; filterTypeWR
// takes no part. This is what distinguishes a repeated creation of the same topic from a name
// already used for something else.
int32_t PRESContentFilteredTopicRO_compare(const void *left, const void *right) {
  const auto *a = static_cast<const PRESContentFilteredTopicRO *>(left);
  const auto *b = static_cast<const PRESContentFilteredTopicRO *>(right);
  if (int32_t r = PRESParticipantTable_compareAddress(a->_related_topic, b->_related_topic)) return r;
  return PRESParticipantTable_compareAddress(a->_filter_object, b->_filter_object);
}

void PRESContentFilteredTopicRO_print(const void *ro, const char *description, int32_t indent) {
  const auto *r = static_cast<const PRESContentFilteredTopicRO *>(ro);
  if (description != nullptr) {
    REDAString_printIndent(indent);
    QEXLog_printf("Description = %s\n", description);
  }
  if (r == nullptr) {
    printLine(indent, "%scontentfilteredtopicRO = NULL\n", "");
    return;
  }
  if (r->_filter_object == nullptr) {
    printLine(indent, "%s_filter_object = NULL\n", "");
  } else {
    printLine(indent, "_filter_object = %p\n", r->_filter_object);
  }
  if (r->_related_topic == nullptr) {
    printLine(indent, "%s_related_topic = NULL\n", "");
  } else {
    printLine(indent, "_related_topic = %p\n", r->_related_topic);
  }
}

// Compares the fixed structure octet by octet, so pointers count by address: two records with the
// same expression text in different buffers differ. Octets that a user object takes beyond the
// structure are not looked at. The result is brought down to -1, 0 or 1.
int32_t PRESContentFilteredTopicRW_compare(const void *left, const void *right) {
  const int r = std::memcmp(left, right, sizeof(PRESContentFilteredTopicRW));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void PRESContentFilteredTopicRW_print(const void *rw, const char *description, int32_t indent) {
  const auto *r = static_cast<const PRESContentFilteredTopicRW *>(rw);
  REDAString_printIndent(indent);
  QEXLog_printf("%s:\n", description != nullptr ? description : "");
  if (r == nullptr) {
    printLine(indent, "%scontentfilteredtopic = NULL\n", "");
    return;
  }
  REDAString_printIndent(indent);
  QEXLog_printf("_filterExpression = %s\n", r->_filterExpression != nullptr ? r->_filterExpression : "NULL");
  printLine(indent, "contentfilteredtopic = %p\n", &r->topicObject);
  if (r->_topic == nullptr) {
    printLine(indent, "%s_topic = NULL\n", "");
  } else {
    printLine(indent, "_topic = %p\n", r->_topic);
  }
  const PRESContentFilteredTopicImmutableProperty &im = r->property.imutable;
  const PRESContentFilterPolicy &policy = r->property.mutable_.filterPolicy;
  printLine(indent, "imutable.compile = %p\n", address(im.compile));
  printLine(indent, "imutable.evaluate= %p\n", address(im.evaluate));
  if (im.evaluateOnSerialized == nullptr) {
    printLine(indent, "%simutable.evaluateOnSerialized = NULL\n", "");
  } else {
    printLine(indent, "imutable.evaluateOnSerialized = %p\n", address(im.evaluateOnSerialized));
  }
  REDAString_printIndent(indent);
  QEXLog_printf("mutable.filterPolicy.doFilter = %d\n", policy.doFilter);
  printLine(indent, "mutable.filterPolicy.handle = %p\n", policy.handle);
  printLine(indent, "mutable.filterPolicy.evaluate = %p\n", address(policy.evaluate));
  if (policy.evaluateOnSerialized == nullptr) {
    printLine(indent, "%smutable.filterPolicy.evaluateOnSerialized = NULL\n", "");
  } else {
    printLine(indent, "mutable.filterPolicy.evaluateOnSerialized = %p\n", address(policy.evaluateOnSerialized));
  }
  REDAString_printIndent(indent);
  QEXLog_printf("_numLocalEndpoint = %d\n", r->_numLocalEndpoint);
}

// The user object follows the topic object at the next aligned distance. If the topic object took
// 40 octets and the alignment were 16, it would start 48 octets after the topic object. Creation
// uses this same function to set _userObject, so the record size and the pointer agree.
size_t PRESParticipant_getContentFilteredTopicUserObjectOffset(const PRESParticipantProperty *property) {
  return offsetof(PRESContentFilteredTopicRW, topicObject) +
         alignUp(sizeof(PRESContentFilteredTopic), userObjectAlignment(property));
}

// Without a user object the plain structure is enough. Otherwise the larger of the structure and
// the end of the user object is taken, so neither is cut short.
size_t PRESParticipant_getContentFilteredTopicRWSize(const PRESParticipantProperty *property) {
  if (property->contentFilteredTopicUserObjectSize <= 0) return sizeof(PRESContentFilteredTopicRW);
  return std::max(sizeof(PRESContentFilteredTopicRW),
                  PRESParticipant_getContentFilteredTopicUserObjectOffset(property) +
                      static_cast<size_t>(property->contentFilteredTopicUserObjectSize));
}

// Run by the table for a record it gives up, including one that creation removes after a failed
// compile. It does not finalize the compiled filter; the destroy operation does that itself.
void PRESParticipant_finalizeContentFilteredTopicRecord(void *participant, void *, void *, void *topicRW,
                                                        REDAWorker *worker) {
  PRES_precondition(SUB, "PRESParticipant_finalizeContentFilteredTopicRecord",
                    topicRW == nullptr || worker == nullptr, "topicRW == ((void *)0) || worker == ((void *)0)",
                    return);
  auto *me = static_cast<PRESParticipant *>(participant);
  auto *rw = static_cast<PRESContentFilteredTopicRW *>(topicRW);
  // A null participant only skips the user object's finalizer; the strings and parameters are
  // still freed.
  const PRESPsServiceEntityFinalizer *finalizer =
      me != nullptr ? &me->userObjectFinalizer.contentFilteredTopic : nullptr;
  // The user object is finalized first, while the topic object still holds its address. The next
  // step clears that address.
  if (finalizer != nullptr && finalizer->finalize != nullptr && rw->topicObject._userObject != nullptr) {
    finalizer->finalize(finalizer->parameter, rw->topicObject._userObject, worker);
  }
  rw->topicObject = PRESContentFilteredTopic{};
  rw->_topic = nullptr;
  if (rw->_filterExpression != nullptr) {
    QEXOsapiHeap_freeString(rw->_filterExpression);
    rw->_filterExpression = nullptr;
  }
  freeParameters(rw->_filterParameters);
  rw->_filterParameters = nullptr;
}

int PRESParticipant_createContentFilteredTopicTable(PRESParticipant *me, REDAWorker *worker) {
  const PRESParticipantProperty &p = me->_property;
  REDAOrderedDataType key, ro, rw;
  REDAOrderedDataType_define(&key, sizeof(PRESContentFilteredTopicKey), alignof(PRESContentFilteredTopicKey),
                             &PRESContentFilteredTopicKey_compare, nullptr);
  REDAOrderedDataType_define(&ro, sizeof(PRESContentFilteredTopicRO), alignof(PRESContentFilteredTopicRO),
                             &PRESContentFilteredTopicRO_compare, &PRESContentFilteredTopicRO_print);
  // The record must be aligned as strictly as the user object inside it, or the computed offset
  // would not give an aligned address.
  const size_t rwAlignment =
      p.contentFilteredTopicUserObjectSize > 0 ? userObjectAlignment(&p) : alignof(PRESContentFilteredTopicRW);
  REDAOrderedDataType_define(&rw, static_cast<int32_t>(PRESParticipant_getContentFilteredTopicRWSize(&p)),
                             static_cast<int32_t>(rwAlignment), &PRESContentFilteredTopicRW_compare,
                             &PRESContentFilteredTopicRW_print);
  // Records are hashed by the name's weak reference, the same value that the key comparison uses,
  // so equal keys land in the same bucket.
  const REDAHashDefinition hash = {&PRESParticipantTable_hashWeakReference, p.contentFilteredTopicTable.hashBucketCount};
  const REDAFastBufferPoolGrowthProperty growth = p.contentFilteredTopicTable.growth;
  // The participant goes along as the finalizer's parameter, since the user object's finalizer is
  // found through it.
  return PRESParticipantTable_create(me->tableDatabase, &me->contentFilteredTopicTable,
                                     &me->contentFilteredTopicCursorPerWorker, 1,
                                     PRES_CONTENT_FILTERED_TOPIC_TABLE_NAME, &key, &ro, &rw, &hash, me->tableEa,
                                     &PRESParticipant_finalizeContentFilteredTopicRecord, me, &growth,
                                     "PRESParticipant_new", worker);
}

void PRESParticipant_destroyContentFilteredTopicTable(PRESParticipant *me, REDAWorker *worker) {
  PRESParticipantTable_destroy(me->tableDatabase, &me->contentFilteredTopicTable,
                               &me->contentFilteredTopicCursorPerWorker, 1, worker);
}

// ---------------------------------------------------------------------------------------------
// Defaults, signature, parameters

PRESContentFilterPolicy *PRESContentFilterPolicy_initialize(PRESContentFilterPolicy *policy) {
  *policy = PRESContentFilterPolicy{};
  // The reference is marked invalid explicitly instead of relying on the zeroed value above.
  setNullWeakReference(&policy->filterTypeWR);
  policy->evaluateOnSerializedEnabled = 1;
  return policy;
}

const char *PRESParticipant_getDefaultContentFilterName() { return PRES_DEFAULT_CONTENT_FILTER_NAME; }

// Fills in the default filter's functions but leaves filterData empty. Creation replaces all of
// these from the registered filter type anyway. Null is passed straight back.
PRESContentFilteredTopicProperty *PRESParticipant_getDefaultContentFilteredTopicProperty(
    PRESContentFilteredTopicProperty *property) {
  if (property == nullptr) return nullptr;
  *property = PRESContentFilteredTopicProperty{};
  // The default filter's operations: the same the registered "QEXSQLFILTER" type has.
  PRESContentFilter filter;
  PRESContentFilter_getDefaultFilter(&filter);
  property->imutable.compile = filter.compile;
  property->imutable.evaluate = filter.evaluate;
  property->imutable.evaluateOnSerialized = filter.evaluateOnSerialized;
  property->imutable.isInstanceFilter = filter.isInstanceFilter;
  property->imutable.finalize = filter.finalize;
  PRESContentFilterPolicy_initialize(&property->mutable_.filterPolicy);
  return property;
}

// Packed and separate forms of one property are meant to give the same digest, so both cover the
// strings with their terminators, in the same order, and stop one octet short of length. A length
// of zero or less gives sixteen zero octets.
void PRESContentFilterProperty_computeSignature(const PRESContentFilterProperty *property,
                                                unsigned char signature[16]) {
  if (property->length <= 0) {
    std::memset(signature, 0, 16);
    return;
  }
  if (property->buffer != nullptr) {
    QEXOsapiMD5_compute(signature, property->buffer, property->length - 1);
    return;
  }
  // A copied property keeps its strings apart: digest them as the packed form would lie.
  QEXCdrMD5State state;
  QEXCdrMD5_init(&state);
  // Counts the octets still to digest. With length 8 and the strings "A", "B", "C" and "x", it
  // starts at 7: three strings take 2 octets each and the last one gives only its letter, without
  // the terminator.
  int32_t left = property->length - 1;
  auto digest = [&](const char *text) {
    if (text == nullptr || left <= 0) return;
    // The terminator is digested too, so "AB","C" and "A","BC" do not give the same octets. The
    // minimum cuts the last string at the limit.
    const int32_t n = std::min<int32_t>(left, static_cast<int32_t>(std::strlen(text)) + 1);
    QEXCdrMD5_update(&state, text, n);
    left -= n;
  };
  digest(property->contentFilterName);
  digest(property->relatedTopicName);
  digest(property->filterName);
  digest(property->filterExpression);
  const char *parameter = property->parameters;
  // The parameters lie one behind the other, so each step moves past one terminator. The loop also
  // ends when the octet limit is used up, before reading further strings.
  for (int32_t i = 0; parameter != nullptr && i < property->parameterCount && left > 0; ++i) {
    digest(parameter);
    parameter += std::strlen(parameter) + 1;
  }
  QEXCdrMD5_final(&state, signature);
}

// An exact, case-sensitive match; null is no match. The endpoint policy code uses it to decide who
// gets rid of the previous compiled data.
bool PRESContentFilter_isBuiltinSqlClass(const char *filterClassName) {
  return filterClassName != nullptr &&
         (std::strcmp(filterClassName, "DDSSQL") == 0 || std::strcmp(filterClassName, "DDSSTRINGMATCH") == 0);
}

// Packs the parameters into one block of terminated strings, because the compile function takes a
// sequence and not an array of pointers. The parameters "10" and "abc" become 3 + 4 = 7 octets.
// Returns the compile function's code, where 0 is success, or -1 when the copy cannot be made.
int PRESContentFilter_compileWithParameters(PRESContentFilter_CompileFunction compile, void *filterData,
                                            void **compiledData, const char *expression, char *const *parameters,
                                            int32_t count, const void *typeCode, const char *typeClassName,
                                            void *previousCompiledData, const char *method) {
  size_t total = 0;
  // The sizes are added up first so that one allocation holds everything. Null entries add nothing
  // and are skipped in the copy as well; the two loops must agree or the copy would overrun the
  // block.
  for (int32_t i = 0; i < count; ++i) {
    if (parameters[i] != nullptr) total += std::strlen(parameters[i]) + 1;
  }
  PRESSequenceString sequence{};
  char *storage = nullptr;
  if (total > 0) {
    // The sequence's length is a signed 32-bit number, so a larger total is refused before the
    // casts below.
    if (total > static_cast<size_t>(INT32_MAX) || QEXOsapiHeap_allocateString(&storage, total) == nullptr) {
      PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copy filter parameters");
      return -1;
    }
    char *at = storage;
    for (int32_t i = 0; i < count; ++i) {
      if (parameters[i] == nullptr) continue;
      const size_t n = std::strlen(parameters[i]) + 1;
      std::memcpy(at, parameters[i], n);
      at += n;
    }
    sequence = {static_cast<int32_t>(total), static_cast<uint32_t>(total), storage};
  }
  // With no parameters the function still gets a sequence, an empty one with null storage. On
  // success it leaves its result in compiledData.
  const int code = compile(filterData, compiledData, expression, &sequence, typeCode, typeClassName,
                           previousCompiledData);
  // The block lives only for the duration of the call, whatever code came back, so compiled data
  // must not point into it.
  if (storage != nullptr) QEXOsapiHeap_freeString(storage);
  return code;
}

// Code 1 is logged as an error. Code 2 is a warning for endpoint policies, which pass false, but
// an error for topic creation, which passes true. With false, other codes are not logged here and
// reach the caller only as the fail reason.
void PRESContentFilter_logCompileError(const char *method, int errorCode, bool everyCodeIsAnError) {
  if (errorCode == 1 || (everyCodeIsAnError && errorCode != 0)) {
    PRES_logError(SUB, method, &COMPILE_ERROR_d, errorCode);
  } else if (errorCode == 2) {
    PRES_logWarning(SUB, method, &COMPILE_ERROR_d, errorCode);
  }
}

// ---------------------------------------------------------------------------------------------
// Create and destroy

PRESContentFilteredTopic *PRESParticipant_createContentFilteredTopic(
    PRESParticipant *me, int *failReason, const char *name, PRESTopic *related_topic, const char *filter_expression,
    char **filter_parameters, int32_t parameter_length, const char *filterClassName,
    const PRESContentFilteredTopicProperty *property, REDAWorker *worker) {
  // The parameter buffer belongs to this operation from the moment of the call: each failing path
  // frees it, directly or through the record's finalizer. The expression and the name stay with
  // the caller; the expression is copied.
  const char *const METHOD = "PRESParticipant_createContentFilteredTopic";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || filter_expression == nullptr ||
                        (filter_parameters == nullptr && parameter_length > 0) ||
                        (filter_parameters != nullptr &&
                         (parameter_length < 0 || parameter_length > PRES_CONTENT_FILTER_PARAMETER_COUNT_MAX)) ||
                        name == nullptr || related_topic == nullptr || related_topic->parent.participant != me ||
                        worker == nullptr,
                    "me == ((void *)0) || filter_expression == ((void *)0) || (filter_parameters == ((void *)0) && "
                    "parameter_length > 0) || (filter_parameters != ((void *)0) && (parameter_length < 0 || "
                    "parameter_length > 100)) || name == ((void *)0) || related_topic == ((void *)0) || "
                    "related_topic->parent.participant != me || worker == ((void *)0)",
                    freeParameters(filter_parameters);
                    return nullptr);
  // A null buffer with a negative length passes the precondition, so the length is set to 0 here
  // before anything loops over it.
  if (filter_parameters == nullptr) parameter_length = 0;

  // The type code for the compile comes from this plugin. It is fetched before any count is taken,
  // so a failure has only the parameters to free.
  const PRESTypePlugin *typePlugin = PRESParticipant_getTypePluginFromTopicType(me, related_topic, worker);
  if (typePlugin == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "type plugin of the related topic");
    freeParameters(filter_parameters);
    return nullptr;
  }
  PRESContentFilteredTopicProperty working;
  if (property != nullptr) {
    working = *property;
  } else {
    PRESParticipant_getDefaultContentFilteredTopicProperty(&working);
  }
  const char *className = filterClassName != nullptr ? filterClassName : PRES_DEFAULT_CONTENT_FILTER_NAME;

  // What has been done so far, undone in reverse on failure.
  bool endpointCounted = false;
  // Each flag is set only after its step has succeeded, so the cleanup gives back exactly what was
  // taken.
  bool filterReferenced = false;
  bool nameTaken = false;
  bool recordMade = false;
  char *expression = nullptr;
  REDAWeakReference filterWR;
  setNullWeakReference(&filterWR);
  PRESContentFilteredTopicKey key{};
  REDACursor *cursor = nullptr;
  PRESContentFilteredTopic *result = nullptr;
  PRESContentFilter filter;
  PRESContentFilter_initialize(&filter);

  do {
    // The content-filtered topic counts as an endpoint of its related topic for as long as it
    // exists. Destruction takes the count back with -1.
    if (!PRESParticipant_changeLocalEndpointCountInLocalTopic(me, &related_topic->localTopicWR, 1, worker)) break;
    endpointCounted = true;
    // The argument 1 takes a reference on the filter type, matched by the -1 in the cleanup and in
    // destruction.
    if (!PRESParticipant_lookupContentFilterType(me, className, &filter, &filterWR, 1, worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_CONTENT_FILTER_TYPE_NOT_REGISTERED_s, className);
      break;
    }
    filterReferenced = true;
    // The registered filter type decides the operations, even when the caller's property brought
    // others, so the compile, evaluate and finalize functions all belong together.
    working.imutable.compile = filter.compile;
    working.imutable.evaluate = filter.evaluate;
    working.imutable.evaluateOnSerialized = filter.evaluateOnSerialized;
    working.imutable.isInstanceFilter = filter.isInstanceFilter;
    working.imutable.finalize = filter.finalize;
    working.imutable.filterData = filter.filterData;

    const size_t expressionLength = std::strlen(filter_expression);
    if (QEXOsapiHeap_allocateString(&expression, expressionLength) == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copy filter expression");
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OUT_OF_RESOURCES);
      break;
    }
    std::memcpy(expression, filter_expression, expressionLength + 1);

    cursor = startCursor(me, worker, METHOD, true);
    if (cursor == nullptr) break;
    if (!PRESParticipant_addStringWeakReference(me, failReason, &key.nameWR, name, worker)) break;
    nameTaken = true;
    // The call above was given failReason and may have written to it, so the general error is put
    // back for the steps that follow.
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);

    PRESContentFilteredTopicRO ro{filter.filterData, filterWR, related_topic};
    int exists = 0;
    int reason = 0;
    REDAWeakReference recordWR{};
    // Finds or makes the record in one step, so there is no gap between checking the name and
    // taking it. On success the record's area is open and must be finished on every path below.
    auto *rw = static_cast<PRESContentFilteredTopicRW *>(
        REDACursor_assertAndModifyReadWriteArea(cursor, &reason, &exists, &recordWR, &key, &ro, me->tableEa));
    // The record belongs to an earlier creation with the same related topic and filter object. It
    // is left untouched; recordMade stays false, so the cleanup does not remove it.
    if (rw != nullptr && exists) {
      REDACursor_finishReadWriteArea(cursor);
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ALREADY_EXISTS);
      PRES_logWarning(SUB, METHOD, &PRESLog_ALREADY_EXISTS_ss, "ContentFilteredTopic", name);
      break;
    }
    if (rw == nullptr) {
      // A mismatch means that the name exists with another related topic or filter object. The
      // caller gets the same code as for an exact repeat, but the log names the clash.
      if (reason == REDA_FAIL_REASON_RECORD_MISMATCH) {
        PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ALREADY_EXISTS);
        PRES_logWarning(SUB, METHOD, &PRESLog_NAME_NOT_UNIQUE_s, name);
      } else {
        PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OUT_OF_RESOURCES);
        PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, name);
      }
      break;
    }
    recordMade = true;
    PRESContentFilteredTopic *topic = &rw->topicObject;
    // The handle keeps a weak reference to its record, so destruction can go straight to it
    // without looking up the name.
    topic->_selfWR = recordWR;
    topic->_relatedTopic = related_topic;
    topic->_participant = me;
    // The record stores the address of its own topic object. Lookup and listing can then copy out
    // this one pointer without opening the record for modification.
    rw->_topic = topic;
    // The record owns the expression and the parameters from here on (its finalizer frees them).
    rw->_filterExpression = expression;
    // Clearing the local pointer marks the change of owner. Otherwise a failed compile would free
    // the expression twice, once in the record's finalizer and once in the cleanup.
    expression = nullptr;
    rw->_filterParameters = filter_parameters;
    rw->_filterParameterLength = parameter_length;
    filter_parameters = nullptr;
    rw->property = working;
    rw->_numLocalEndpoint = 0;

    void *compiled = nullptr;
    // Compiles from the record's own strings. There is no earlier compiled data to hand over,
    // since the topic is new.
    const int errorCode = PRESContentFilter_compileWithParameters(
        working.imutable.compile, working.imutable.filterData, &compiled, rw->_filterExpression,
        rw->_filterParameters, rw->_filterParameterLength, typePlugin->typeCode, nullptr, nullptr, METHOD);
    // The area is closed before the cleanup removes the record. The compile code itself becomes
    // the fail reason, so a caller can see more than a general error.
    if (errorCode != 0) {
      REDACursor_finishReadWriteArea(cursor);
      PRESContentFilter_logCompileError(METHOD, errorCode, true);
      PRESParticipantTable_setFailReason(failReason, errorCode);
      break;
    }
    PRESContentFilterPolicy &policy = rw->property.mutable_.filterPolicy;
    // The handle and the functions that work on it are set together. Destruction later passes this
    // handle and filterData to finalize.
    policy.handle = compiled;
    policy.endpoint = topic;
    policy.doFilter = 1;
    takeFilterOperations(&policy, filter);  // the operations the working property took from the filter type
    policy.filterTypeWR = filterWR;
    // The user object is handed out (and later finalized) only for a topic that was created.
    if (me->_property.contentFilteredTopicUserObjectSize > 0) {
      topic->_userObject = reinterpret_cast<char *>(rw) +
                           PRESParticipant_getContentFilteredTopicUserObjectOffset(&me->_property);
    }
    REDACursor_finishReadWriteArea(cursor);
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
    result = topic;
  } while (false);

  // Reached by each failure after the setup. Removing the record also frees the expression and
  // parameters it has taken over; the last two steps free them only when no record owned them yet.
  if (result == nullptr) {
    if (endpointCounted) {
      PRESParticipant_changeLocalEndpointCountInLocalTopic(me, &related_topic->localTopicWR, -1, worker);
    }
    if (filterReferenced) PRESParticipant_updateReferenceCountToContentFilterType(me, &filterWR, -1, worker);
    if (recordMade && !REDACursor_removeRecord(cursor, nullptr, nullptr)) {
      logTable(METHOD, PRESLog_REMOVE_RECORD_FAILURE_s);
    }
    if (nameTaken) PRESParticipant_removeStringWeakReference(me, &key.nameWR, worker);
    if (expression != nullptr) QEXOsapiHeap_freeString(expression);
    freeParameters(filter_parameters);
  }
  // Finished last on success and failure alike, because the removal above still needs the cursor
  // on its record.
  if (cursor != nullptr) REDACursor_finish(cursor);
  return result;
}

// The cursor must stand on the content-filtered topic's own record, with localTopicRW as its open
// area. This operation closes the area on each path but leaves the cursor to the caller, who
// finishes it.
int PRESParticipant_destroyOneContentFilteredTopicWithCursor(PRESParticipant *me, int *failReason,
                                                             REDACursor *localTopicCursor,
                                                             PRESContentFilteredTopicRW *localTopicRW,
                                                             REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_destroyOneContentFilteredTopicWithCursor";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  // A participant that was never enabled must still be able to delete its content-filtered
  // topics (or neither they nor their related topics could ever go): only a destroyed one refuses.
  PRES_precondition(SUB, METHOD,
                    me == nullptr || localTopicCursor == nullptr || localTopicRW == nullptr || worker == nullptr ||
                        me->_parent.state.load() == PRES_ENTITY_STATE_DESTROYED,
                    "me == ((void *)0) || localTopicCursor == ((void *)0) || localTopicRW == ((void *)0) || worker "
                    "== ((void *)0) || ((me->_parent).state == PRES_ENTITY_STATE_DESTROYED)",
                    {
                      // The caller's open area is closed on this refusal too, when it was given.
                      if (localTopicCursor != nullptr && localTopicRW != nullptr) {
                        REDACursor_finishReadWriteArea(localTopicCursor);
                      }
                      return 0;
                    });
  // Endpoints still use this topic's filter, so nothing is released and the caller may try again
  // once they are gone.
  if (localTopicRW->_numLocalEndpoint != 0) {
    PRES_logWarning(SUB, METHOD, &HAS_ENDPOINTS_d, localTopicRW->_numLocalEndpoint);
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_PRECONDITION_NOT_MET);
    REDACursor_finishReadWriteArea(localTopicCursor);
    return 0;
  }
  // Policy, key and read-only area are copied while the record is still in place, since the
  // releases below come after its removal.
  const PRESContentFilterPolicy policy = localTopicRW->property.mutable_.filterPolicy;
  const PRESContentFilteredTopicKey key =
      *static_cast<const PRESContentFilteredTopicKey *>(REDACursor_getKey(localTopicCursor));
  const PRESContentFilteredTopicRO ro =
      *static_cast<const PRESContentFilteredTopicRO *>(REDACursor_getReadOnlyArea(localTopicCursor));
  PRESContentFilteredTopic *topic = &localTopicRW->topicObject;
  REDACursor_finishReadWriteArea(localTopicCursor);
  // When the record was already removed, the call succeeds without any release. Going on would
  // lower the name, related topic and filter type counts a second time.
  int alreadyRemoved = 0;
  if (!REDACursor_removeRecord(localTopicCursor, nullptr, &alreadyRemoved)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "remove record from table");
    return 0;
  }
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  if (alreadyRemoved) return 1;
  // These three releases mirror the three steps of creation. They come after the removal, so a
  // failed removal leaves the topic with all its references.
  PRESParticipant_removeStringWeakReference(me, &key.nameWR, worker);
  PRESParticipant_changeLocalEndpointCountInLocalTopic(me, &ro._related_topic->localTopicWR, -1, worker);
  PRESParticipant_updateReferenceCountToContentFilterType(me, &ro.filterTypeWR, -1, worker);
  // The record stays readable until this worker's cursor is finished.
  if (policy.finalize != nullptr) policy.finalize(policy.filterData, policy.handle);
  (void)topic;
  return 1;
}

// Finds the record through the handle's weak reference and leaves the rest to the cursor variant.
// The participant test keeps a topic from being destroyed through a participant that did not
// create it.
int PRESParticipant_destroyContentFilteredTopic(PRESParticipant *me, int *failReason,
                                                PRESContentFilteredTopic *topic, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_destroyContentFilteredTopic";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || topic == nullptr || topic->_participant != me || worker == nullptr ||
                        me->_parent.state.load() == PRES_ENTITY_STATE_DESTROYED,
                    "me == ((void *)0) || topic == ((void *)0) || topic->_participant != me || worker == ((void "
                    "*)0) || ((me->_parent).state == PRES_ENTITY_STATE_DESTROYED)",
                    return 0);
  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  if (cursor == nullptr) return 0;
  int ok = 0;
  // A record that can no longer be reached is reported as an invalid topic, and the result stays
  // 0.
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &topic->_selfWR)) {
    PRES_logError(SUB, METHOD, &PRESLog_INVALID_CONTENT_FILTERED_TOPIC);
  } else if (auto *rw = static_cast<PRESContentFilteredTopicRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
             rw == nullptr) {
    logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  } else {
    // Closes the record's area on every way out.
    ok = PRESParticipant_destroyOneContentFilteredTopicWithCursor(me, failReason, cursor, rw, worker);
  }
  REDACursor_finish(cursor);
  return ok;
}

PRESContentFilteredTopic *PRESParticipant_lookupContentFilteredTopic(PRESParticipant *me, const char *name,
                                                                     REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_lookupContentFilteredTopic";
  PRES_precondition(SUB, METHOD, me == nullptr || name == nullptr || worker == nullptr,
                    "me == ((void *)0) || name == ((void *)0) || worker == ((void *)0)", return nullptr);
  PRESContentFilteredTopicKey key{};
  // The name is first turned into its weak reference, which is the record key. A name without one
  // cannot have a record, so no cursor is started.
  if (!PRESParticipant_lookupStringWeakReference(me, &key.nameWR, name, worker)) return nullptr;
  REDACursor *cursor = startCursor(me, worker, METHOD, false);
  if (cursor == nullptr) return nullptr;
  PRESContentFilteredTopic *topic = nullptr;
  if (REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
    // If the copy fails, topic keeps its null value and the caller sees the same result as for an
    // unknown name.
    REDACursor_copyReadWriteArea(cursor, nullptr, &topic, sizeof topic, offsetof(PRESContentFilteredTopicRW, _topic),
                                 0);
  }
  REDACursor_finish(cursor);
  return topic;
}

// ---------------------------------------------------------------------------------------------
// Listing

int32_t PRESParticipant_getCFTCount(PRESParticipant *me, REDAWorker *worker) {
  // A null participant or a cursor that does not start also gives 0, so 0 does not prove that the
  // table is empty.
  if (me == nullptr) return 0;
  REDACursor *cursor = startCursor(me, worker, "PRESParticipant_getCFTCount", false);
  if (cursor == nullptr) return 0;
  const int32_t count = REDACursor_getTableRecordCount(cursor);
  REDACursor_finish(cursor);
  return count;
}

// Hands out the worker's own cursor object, not a new one. The caller has to give it back with
// returnCFTIterator, even when the listing stops early.
REDACursor *PRESParticipant_getCFTIterator(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getCFTIterator";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return nullptr);
  if (me->contentFilteredTopicCursorPerWorker == nullptr) return nullptr;
  auto *cursor = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker, me->contentFilteredTopicCursorPerWorker->_objectPerWorker));
  if (cursor == nullptr) return nullptr;
  if (!REDACursor_start(cursor, nullptr)) {
    logTable(METHOD, PRESLog_START_CURSOR_FAILURE_s);
    return cursor;  // the caller checks the fail reason
  }
  // Goes to the top of the table and not to a record, so the first getNextCFT moves onto the first
  // one.
  REDACursor_gotoTop(cursor);
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return cursor;
}

// A null result has two meanings, told apart by failReason: PRES_RETCODE_OK is the end of the
// list, and PRES_RETCODE_ERROR is a failed call.
PRESContentFilteredTopic *PRESParticipant_getNextCFT(PRESParticipant *me, int *failReason, REDACursor *iterator,
                                                     REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getNextCFT";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, iterator == nullptr, "iterator == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return nullptr);
  if (!REDACursor_gotoNext(iterator)) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
    return nullptr;
  }
  PRESContentFilteredTopic *topic = nullptr;
  if (!REDACursor_copyReadWriteArea(iterator, nullptr, &topic, sizeof topic,
                                    offsetof(PRESContentFilteredTopicRW, _topic), 0)) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, PRES_CONTENT_FILTERED_TOPIC_TABLE_NAME);
    return nullptr;
  }
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return topic;
}

void PRESParticipant_returnCFTIterator(PRESParticipant *, REDACursor *iterator) {
  if (iterator != nullptr) REDACursor_finish(iterator);
}

// ---------------------------------------------------------------------------------------------
// Endpoint filter policies

int PRESParticipant_createContentFilteredTopicPolicy(PRESParticipant *me, int *failReason, void *endpoint,
                                                     const PRESContentFilterProperty *property,
                                                     PRESContentFilterPolicy *policy,
                                                     const PRESContentFilterPolicy *previousPolicy,
                                                     const void *typeCode, const char *typeClassName,
                                                     REDAWorker *worker) {
  // Builds an endpoint's policy from a filter property. Three outcomes are possible: 1 with
  // doFilter 1 for a compiled filter, 1 with doFilter 0 when the property asks for no filtering,
  // and 0 on failure.
  const char *const METHOD = "PRESParticipant_createContentFilteredTopicPolicy";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || endpoint == nullptr || policy == nullptr || worker == nullptr ||
                        (property != nullptr && (property->parameterCount < 0 ||
                                                 property->parameterCount > PRES_CONTENT_FILTER_PARAMETER_COUNT_MAX)),
                    "me == ((void *)0) || endpoint == ((void *)0) || policy == ((void *)0) || worker == ((void *)0) "
                    "|| ((property->parameterLength < 0) || (property->parameterLength > 100))",
                    return 0);
  // The previous policy may be the one being filled: keep what is needed of it first.
  PRESContentFilterPolicy previous;
  PRESContentFilterPolicy_initialize(&previous);
  if (previousPolicy != nullptr) previous = *previousPolicy;
  // Cleared first and set only after a successful compile, so each return in between leaves a
  // policy that does not filter.
  policy->doFilter = 0;
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  // No property or no filter name means no filtering, which is a success. Once that name is
  // present, the related topic and filter class must be given too, or the call fails; a missing
  // expression again means no filtering.
  if (property == nullptr || property->contentFilterName == nullptr) return 1;
  if (property->relatedTopicName == nullptr || property->filterName == nullptr) return 0;
  if (property->filterExpression == nullptr) return 1;

  PRESContentFilter filter;
  PRESContentFilter_initialize(&filter);
  REDAWeakReference filterWR;
  setNullWeakReference(&filterWR);
  // The argument 0 takes no reference on the filter type, unlike creation, and finalizing the
  // policy gives none back.
  if (!PRESParticipant_lookupContentFilterType(me, property->filterName, &filter, &filterWR, 0, worker)) return 0;
  takeFilterOperations(policy, filter);

  const bool builtinSql = PRESContentFilter_isBuiltinSqlClass(property->filterName);
  // Filter classes outside the two built-in ones get their previous compiled data passed to
  // compile. For the built-in ones it is held back here and finalized further down.
  void *handedOver = previousPolicy != nullptr && !builtinSql ? previous.handle : nullptr;

  // The parameters follow one another, each after the previous one's terminator.
  char *pointers[PRES_CONTENT_FILTER_PARAMETER_COUNT_MAX];
  const char *at = property->parameters;
  int32_t count = 0;
  // For two parameters stored as "10" and "abc", the pointers are at offsets 0 and 3. The
  // precondition limits parameterCount to the array's size, and a null block leaves count at 0.
  for (; at != nullptr && count < property->parameterCount; ++count) {
    pointers[count] = const_cast<char *>(at);
    at += std::strlen(at) + 1;
  }
  void *compiled = nullptr;
  const int errorCode =
      PRESContentFilter_compileWithParameters(filter.compile, filter.filterData, &compiled, property->filterExpression,
                                              pointers, count, typeCode, typeClassName, handedOver, METHOD);
  if (errorCode != 0) {
    PRESContentFilter_logCompileError(METHOD, errorCode, false);
    PRESParticipantTable_setFailReason(failReason, errorCode);
    return 0;
  }
  // Done only after the new compile has succeeded, so a failure leaves the old compiled data
  // alive. It uses the saved copy, because policy may be the same object and already holds the new
  // operations.
  if (builtinSql && previousPolicy != nullptr && previous.handle != nullptr && previous.finalize != nullptr) {
    previous.finalize(previous.filterData, previous.handle);
  }
  policy->handle = compiled;
  policy->doFilter = 1;
  policy->endpoint = endpoint;
  policy->filterTypeWR = filterWR;
  // Digests the property this policy was compiled from, so the signature always matches the handle
  // set above.
  PRESContentFilterProperty_computeSignature(property, policy->signature);
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

// Hands the compiled data back to the filter that made it. The policy itself is not changed, so
// call this once for each compiled policy. A null policy or a filter without a finalize function
// is skipped.
void PRESParticipant_finalizeContentFilteredTopicPolicy(PRESContentFilterPolicy *policy) {
  if (policy != nullptr && policy->finalize != nullptr) policy->finalize(policy->filterData, policy->handle);
}
