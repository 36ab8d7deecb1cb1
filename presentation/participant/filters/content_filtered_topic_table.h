// The participant's content-filtered topics ("contentFilteredTopic"): named views of a local topic
// through a filter type, an expression and its parameters. A record owns the expression, the
// parameters, the compiled filter, the filter policy readers copy and the PRESContentFilteredTopic
// the function interface wraps. Also the filter policies that endpoints compile from a content
// filter property (remote readers for writer-side filtering, topic queries) and the property's
// signature.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/cursor.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "presentation/values/filter_property.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_types.h"

struct PRESTopic;

extern const char *const PRES_CONTENT_FILTERED_TOPIC_TABLE_NAME;  // "contentFilteredTopic"

// The most parameters a filter expression takes (%0 to %99).
constexpr int32_t PRES_CONTENT_FILTER_PARAMETER_COUNT_MAX = 100;

// The compiled filter as an endpoint or a content-filtered topic holds it and readers receive it.
struct PRESContentFilterPolicy {
  void *endpoint;  // what the filter was compiled for: the content-filtered topic or an endpoint
  void *handle;    // the compiled data
  PRESContentFilter_EvaluateFunction evaluate;
  PRESContentFilter_EvaluateOnSerializedFunction evaluateOnSerialized;
  PRESContentFilter_IsInstanceFilterFunction isInstanceFilter;
  PRESContentFilter_FinalizeFunction finalize;
  unsigned char signature[16];  // MD5 of the filter property the policy was made from
  REDAWeakReference filterTypeWR;
  int32_t doFilter;
  void *filterData;
  int32_t evaluateOnSerializedEnabled;
};

struct PRESContentFilteredTopicImmutableProperty {
  PRESContentFilter_CompileFunction compile;
  PRESContentFilter_EvaluateFunction evaluate;
  PRESContentFilter_EvaluateOnSerializedFunction evaluateOnSerialized;
  PRESContentFilter_IsInstanceFilterFunction isInstanceFilter;
  PRESContentFilter_FinalizeFunction finalize;
  void *filterData;
  int32_t vendorSpecificEntity;  // the middleware's own: destroy-all leaves it to its creator
};
struct PRESContentFilteredTopicMutableProperty {
  PRESContentFilterPolicy filterPolicy;
};
struct PRESContentFilteredTopicProperty {
  PRESContentFilteredTopicImmutableProperty imutable;
  PRESContentFilteredTopicMutableProperty mutable_;
};

// The object the function interface holds; it lives in the read-write area of its record.
struct PRESContentFilteredTopic {
  void *_userObject;  // the record's user-object area, or null
  PRESTopic *_relatedTopic;
  PRESParticipant *_participant;
  REDAWeakReference _selfWR;
};

struct PRESContentFilteredTopicKey {
  REDAWeakReference nameWR;
};
struct PRESContentFilteredTopicRO {
  void *_filter_object;  // the filter type's filterData
  REDAWeakReference filterTypeWR;
  PRESTopic *_related_topic;
};
// With a user-object size the area is longer: the user object follows the topic object at
// PRESParticipant_getContentFilteredTopicUserObjectOffset.
struct PRESContentFilteredTopicRW {
  PRESContentFilteredTopic *_topic;  // topicObject below
  char *_filterExpression;           // owned heap string
  // Owned aligned heap buffer: _filterParameterLength string pointers, then the strings.
  char **_filterParameters;
  int32_t _filterParameterLength;
  PRESContentFilteredTopicProperty property;
  int32_t _numLocalEndpoint;  // readers associated with the topic
  PRESContentFilteredTopic topicObject;
};

int32_t PRESContentFilteredTopicKey_compare(const void *left, const void *right);
int32_t PRESContentFilteredTopicRO_compare(const void *left, const void *right);
void PRESContentFilteredTopicRO_print(const void *ro, const char *description, int32_t indent);
int32_t PRESContentFilteredTopicRW_compare(const void *left, const void *right);
void PRESContentFilteredTopicRW_print(const void *rw, const char *description, int32_t indent);

// Where a content-filtered topic's user object starts in its read-write area, and the area's
// size, for the participant's user-object size and alignment.
size_t PRESParticipant_getContentFilteredTopicUserObjectOffset(const PRESParticipantProperty *property);
size_t PRESParticipant_getContentFilteredTopicRWSize(const PRESParticipantProperty *property);

// The table and the worker's cursor on it; on failure nothing of it is left.
int PRESParticipant_createContentFilteredTopicTable(PRESParticipant *me, REDAWorker *worker);
void PRESParticipant_destroyContentFilteredTopicTable(PRESParticipant *me, REDAWorker *worker);
// The record finalizer: the participant's user-object finalizer, then the expression and the
// parameter buffer are freed.
void PRESParticipant_finalizeContentFilteredTopicRecord(void *participant, void *key, void *readOnlyArea,
                                                        void *topicRW, REDAWorker *worker);

// Defaults.
PRESContentFilterPolicy *PRESContentFilterPolicy_initialize(PRESContentFilterPolicy *policy);
PRESContentFilteredTopicProperty *PRESParticipant_getDefaultContentFilteredTopicProperty(
    PRESContentFilteredTopicProperty *property);
const char *PRESParticipant_getDefaultContentFilterName();

// Creates a content-filtered topic on the participant's topic related_topic. The parameter buffer
// (an aligned heap buffer of parameter_length string pointers followed by the strings) passes to
// this operation in every case: the record keeps it, or it is freed on failure. A null class name
// is the default filter, a null property the default property.
PRESContentFilteredTopic *PRESParticipant_createContentFilteredTopic(
    PRESParticipant *me, int *failReason, const char *name, PRESTopic *related_topic, const char *filter_expression,
    char **filter_parameters, int32_t parameter_length, const char *filterClassName,
    const PRESContentFilteredTopicProperty *property, REDAWorker *worker);
int PRESParticipant_destroyContentFilteredTopic(PRESParticipant *me, int *failReason,
                                                PRESContentFilteredTopic *topic, REDAWorker *worker);
// localTopicCursor is the worker's cursor of the table, locked and standing on the record whose
// read-write area localTopicRW the caller has open; the area is closed on return (unless the
// cursor or the record is missing). Refused while readers are associated (+7).
int PRESParticipant_destroyOneContentFilteredTopicWithCursor(PRESParticipant *me, int *failReason,
                                                             REDACursor *localTopicCursor,
                                                             PRESContentFilteredTopicRW *localTopicRW,
                                                             REDAWorker *worker);
PRESContentFilteredTopic *PRESParticipant_lookupContentFilteredTopic(PRESParticipant *me, const char *name,
                                                                     REDAWorker *worker);

// Listing, under PRESParticipant_lockTopics: count, iterator, next until null, return.
int32_t PRESParticipant_getCFTCount(PRESParticipant *me, REDAWorker *worker);
REDACursor *PRESParticipant_getCFTIterator(PRESParticipant *me, int *failReason, REDAWorker *worker);
PRESContentFilteredTopic *PRESParticipant_getNextCFT(PRESParticipant *me, int *failReason, REDACursor *iterator,
                                                     REDAWorker *worker);
void PRESParticipant_returnCFTIterator(PRESParticipant *me, REDACursor *iterator);

// Compiles the filter a content filter property describes for an endpoint into policy. 1 also
// when the property asks for no filtering (doFilter stays 0). With a previous policy of the
// endpoint, its compiled data is handed to an application filter's compile, or finalized after a
// successful compile of the built-in SQL and string-match filters.
int PRESParticipant_createContentFilteredTopicPolicy(PRESParticipant *me, int *failReason, void *endpoint,
                                                     const PRESContentFilterProperty *property,
                                                     PRESContentFilterPolicy *policy,
                                                     const PRESContentFilterPolicy *previousPolicy,
                                                     const void *typeCode, const char *typeClassName,
                                                     REDAWorker *worker);
void PRESParticipant_finalizeContentFilteredTopicPolicy(PRESContentFilterPolicy *policy);

// The MD5 of a property's used bytes without the last terminator; all zero for an empty property.
void PRESContentFilterProperty_computeSignature(const PRESContentFilterProperty *property,
                                                unsigned char signature[16]);
// Whether the class is one of the built-in filters that keep no state across compiles
// ("DDSSQL", "DDSSTRINGMATCH").
bool PRESContentFilter_isBuiltinSqlClass(const char *filterClassName);
// Compiles an expression with its parameters (count string pointers) as the filter operations
// take them, packed one after another: the filter's error code (0 on success), or -1 (logged under
// method) when the parameters cannot be packed.
int PRESContentFilter_compileWithParameters(PRESContentFilter_CompileFunction compile, void *filterData,
                                            void **compiledData, const char *expression, char *const *parameters,
                                            int32_t count, const void *typeCode, const char *typeClassName,
                                            void *previousCompiledData, const char *method);
// Logs a refused compile: code 1 as an error, code 2 as a warning (as an error too with
// everyCodeIsAnError), other codes only with everyCodeIsAnError.
void PRESContentFilter_logCompileError(const char *method, int errorCode, bool everyCodeIsAnError);

extern const QEXLogMessage PRESLog_INVALID_CONTENT_FILTERED_TOPIC;  // "invalid content filtered topic"
