// Content filter classes of a participant, its content-filtered topics and multitopics.
//
// A filter class is a name bound to a DDS_ContentFilter record of operations. Every participant
// keeps its own registry of classes; "DDSSQL", "DDSSTRINGMATCH" and "DDSPRIFLTR" are registered
// by the participant itself when it is created and cannot be unregistered.
#pragma once

#include "korvane/dds_cookie.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_filter_sample_info.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_DomainParticipantQos;
struct DDS_ContentFilteredTopic;
struct DDS_Topic;
struct DDS_SqlFilterGeneratorQos;
struct QEXCdrStream;

// What a writer-side compilation tells about a reader's filter: it reads only key members, and a
// class-specific writer-side optimisation flag. Both zero when the filter leaves them untouched.
struct DDS_ExpressionProperty {
  DDS_Boolean key_only_filter;
  DDS_Boolean writer_side_filter_optimization;
};

typedef DDS_ReturnCode_t (*DDS_ContentFilterCompileFunction)(void *filter_data, void **new_compile_data,
                                                             const char *expression,
                                                             const DDS_StringSeq *parameters,
                                                             const DDS_TypeCode *type_code,
                                                             const char *type_class_name, void *old_compile_data);
typedef DDS_ReturnCode_t (*DDS_ContentFilterWriterCompileFunction)(
    void *filter_data, void *writer_filter_data, DDS_ExpressionProperty *property, const char *expression,
    const DDS_StringSeq *parameters, const DDS_TypeCode *type_code, const char *type_class_name,
    const DDS_Cookie_t *reader_cookie);
typedef DDS_Boolean (*DDS_ContentFilterEvaluateFunction)(void *filter_data, void *compile_data, const void *sample,
                                                         const DDS_FilterSampleInfo *sample_info);
typedef DDS_CookieSeq *(*DDS_ContentFilterWriterEvaluateFunction)(void *filter_data, void *writer_filter_data,
                                                                  const void *sample,
                                                                  const DDS_FilterSampleInfo *sample_info);
typedef void (*DDS_ContentFilterFinalizeFunction)(void *filter_data, void *compile_data);
typedef void (*DDS_ContentFilterWriterFinalizeFunction)(void *filter_data, void *writer_filter_data,
                                                        const DDS_Cookie_t *reader_cookie);
typedef DDS_ReturnCode_t (*DDS_ContentFilterWriterAttachFunction)(void *filter_data, void **writer_filter_data,
                                                                  void *reserved);
typedef void (*DDS_ContentFilterWriterDetachFunction)(void *filter_data, void *writer_filter_data);
typedef void (*DDS_ContentFilterWriterReturnLoanFunction)(void *filter_data, void *writer_filter_data,
                                                          DDS_CookieSeq *cookies);
// Evaluation of a serialized sample (a stream positioned on the serialized data).
typedef DDS_Boolean (*DDS_ContentFilterEvaluateOnSerializedFunction)(void *filter_data, void *compile_data,
                                                                     QEXCdrStream *stream,
                                                                     const DDS_FilterSampleInfo *sample_info);
typedef DDS_CookieSeq *(*DDS_ContentFilterWriterEvaluateOnSerializedFunction)(
    void *filter_data, void *writer_filter_data, QEXCdrStream *stream, const DDS_FilterSampleInfo *sample_info);
// Whether a compiled filter reads only key members.
typedef DDS_Boolean (*DDS_ContentFilterKeyOnlyQueryFunction)(void *filter_data, void *compile_data);

// A filter class. compile and evaluate are required; the six writer_* operations are all present
// or all absent; finalize is optional. filter_data is handed to every operation first.
struct DDS_ContentFilter {
  DDS_ContentFilterCompileFunction compile;
  DDS_ContentFilterWriterCompileFunction writer_compile;
  DDS_ContentFilterEvaluateFunction evaluate;
  DDS_ContentFilterWriterEvaluateFunction writer_evaluate;
  DDS_ContentFilterFinalizeFunction finalize;
  DDS_ContentFilterWriterFinalizeFunction writer_finalize;
  DDS_ContentFilterWriterAttachFunction writer_attach;
  DDS_ContentFilterWriterDetachFunction writer_detach;
  DDS_ContentFilterWriterReturnLoanFunction writer_return_loan;
  void *filter_data;
};

// The maximum length of a content-filtered topic's name and of a filter class name.
inline constexpr DDS_Long DDS_CONTENT_FILTER_NAME_MAX_LENGTH = 255;
// The most parameters a content-filtered topic takes.
inline constexpr DDS_Long DDS_CONTENT_FILTER_PARAMETERS_MAX = 100;

// Content-filtered topics. The first uses the class "DDSSQL".
DDS_ContentFilteredTopic *DDS_DomainParticipant_create_contentfilteredtopic(DDS_DomainParticipant *self,
                                                                            const char *name,
                                                                            DDS_Topic *related_topic,
                                                                            const char *filter_expression,
                                                                            const DDS_StringSeq *filter_parameters);
DDS_ContentFilteredTopic *DDS_DomainParticipant_create_contentfilteredtopic_with_filter(
    DDS_DomainParticipant *self, const char *name, DDS_Topic *related_topic, const char *filter_expression,
    const DDS_StringSeq *filter_parameters, const char *filter_name);
DDS_ReturnCode_t DDS_DomainParticipant_delete_contentfilteredtopic(DDS_DomainParticipant *self,
                                                                   DDS_ContentFilteredTopic *topic);
DDS_ReturnCode_t DDS_DomainParticipant_get_contentfilteredtopics(DDS_DomainParticipant *self,
                                                                 DDS_ContentFilteredTopicSeq *content_filtered_topics);

// Multitopics are not supported: creation always gives null, deletion never OK.
struct DDS_MultiTopic;
DDS_MultiTopic *DDS_DomainParticipant_create_multitopic(DDS_DomainParticipant *self, const char *name,
                                                        const char *type_name, const char *subscription_expression,
                                                        const DDS_StringSeq *expression_parameters);
DDS_ReturnCode_t DDS_DomainParticipant_delete_multitopic(DDS_DomainParticipant *self, DDS_MultiTopic *multitopic);

// The registry of filter classes.
DDS_ReturnCode_t DDS_DomainParticipant_register_contentfilter(DDS_DomainParticipant *self, const char *filter_name,
                                                              const DDS_ContentFilter *contentFilter);
// The filter_data of the class, or null (also for a class registered without filter data).
void *DDS_DomainParticipant_lookup_contentfilter(DDS_DomainParticipant *self, const char *filter_name);
DDS_ReturnCode_t DDS_DomainParticipant_unregister_contentfilter(DDS_DomainParticipant *self, const char *filter_name);
// The names of all registered classes, built-in ones included.
DDS_ReturnCode_t DDS_DomainParticipant_get_registered_contentfilters(DDS_DomainParticipant *self,
                                                                     DDS_StringSeq *filter_names);

// Reads "dds.content_filter.sql.deserialized_sample.min_buffer_size" and
// "dds.content_filter.sql.deserialized_sample.trim_to_size" of qos into settings (defaults 32768
// and false). False when the size cannot be read (logged); the defaults then stay.
DDS_Boolean DDS_DomainParticipantFactory_get_sqlfilter_memory_magement_property(DDS_SqlFilterGeneratorQos *settings,
                                                                               const DDS_DomainParticipantQos *qos);
