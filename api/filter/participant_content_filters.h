// The participant's registry of content filter classes: the record a class is kept in, the
// wrappers that adapt a class to the presentation participant's filter operations, and the
// registration of the built-in classes at participant creation.
#pragma once

#include <cstdint>

#include "korvane/dds_content_filtered_topic.h"
#include "korvane/dds_participant_content_filters.h"
#include "presentation/participant/participant_types.h"

struct DDS_DomainParticipant;
struct DDS_DomainParticipantQos;

// One per registered class, owned by its registry entry.
struct DDS_ContentFilterInternal {
  DDS_ContentFilter filter;  // the registrant's record, copied
  DDS_ContentFilterEvaluateOnSerializedFunction evaluate_on_serialized;
  DDS_ContentFilterWriterEvaluateOnSerializedFunction writer_evaluate_on_serialized;
  DDS_ContentFilterKeyOnlyQueryFunction key_only_query;
};

// Registers FILTER under NAME with the presentation participant; the three further operations may
// be null; SERIALIZED tells that evaluate_on_serialized may be used.
DDS_ReturnCode_t DDS_ContentFilter_register_filter(DDS_DomainParticipant *participant, const char *name,
                                                   const DDS_ContentFilter *filter,
                                                   DDS_ContentFilterEvaluateOnSerializedFunction evaluate_on_serialized,
                                                   DDS_ContentFilterWriterEvaluateOnSerializedFunction
                                                       writer_evaluate_on_serialized,
                                                   DDS_ContentFilterKeyOnlyQueryFunction key_only_query,
                                                   DDS_Boolean serialized);
// On success *filter_data (when given) receives the class's filter_data.
DDS_ReturnCode_t DDS_ContentFilter_unregister_filter(DDS_DomainParticipant *participant, const char *name,
                                                     void **filter_data);
void *DDS_ContentFilter_lookup_filter(DDS_DomainParticipant *participant, const char *name);
DDS_ReturnCode_t DDS_ContentFilter_get_registered_filters(DDS_DomainParticipant *participant,
                                                          DDS_StringSeq *filter_names);

// The wrappers of the presentation record; FILTER_DATA is the DDS_ContentFilterInternal.
int DDS_ContentFilter_compile_wrapper(void *filter_data, void **compiled_data, const char *expression,
                                      const PRESSequenceString *parameters, const void *type_code,
                                      const char *type_class_name, void *old_compiled_data);
// The reader presentation names (its match record and GUID) becomes the reader cookie: the 32
// octets of that PRESContentFilterCookieData; without one, the match reference is invalid.
int DDS_ContentFilter_writer_compile_wrapperI(void *filter_data, void *writer_filter_data, void **property,
                                              const char *expression, const PRESSequenceString *parameters,
                                              const void *type_code, const char *type_class_name,
                                              const PRESContentFilterCookieData *reader);
// Fills the presentation record for INTERNAL with the wrappers.
void DDS_ContentFilter_fill_presentation_filterI(PRESContentFilter *record, DDS_ContentFilterInternal *internal,
                                                 DDS_Boolean serialized);

// Participant side of the registry.
DDS_ReturnCode_t DDS_DomainParticipant_register_contentfilterI(
    DDS_DomainParticipant *self, const char *filter_name, const DDS_ContentFilter *contentFilter,
    DDS_ContentFilterEvaluateOnSerializedFunction evaluate_on_serialized,
    DDS_ContentFilterWriterEvaluateOnSerializedFunction writer_evaluate_on_serialized,
    DDS_ContentFilterKeyOnlyQueryFunction key_only_query, DDS_Boolean serialized);
DDS_ReturnCode_t DDS_DomainParticipant_register_sql_filterI(DDS_DomainParticipant *self,
                                                            const DDS_DomainParticipantQos *qos);
DDS_ReturnCode_t DDS_DomainParticipant_register_stringmatch_filterI(DDS_DomainParticipant *self);
DDS_ReturnCode_t DDS_DomainParticipant_register_priority_filterI(DDS_DomainParticipant *self);
// Unregisters every class that is not built in (participant deletion).
DDS_ReturnCode_t DDS_DomainParticipant_unregister_all_content_filtersI(DDS_DomainParticipant *self);
// Unregisters the built-in classes whose flags are set and releases their filter data; failures
// are warnings. Participant deletion calls it after unregister_all_content_filtersI.
void DDS_DomainParticipant_unregister_builtin_content_filtersI(DDS_DomainParticipant *self);

// The content-filtered topic object itself: made with the participant's presentation participant
// (null when the class is not registered, the name is taken or the expression does not compile),
// and deleted.
DDS_ContentFilteredTopic *DDS_ContentFilteredTopic_createI(DDS_DomainParticipant *participant, const char *name,
                                                           DDS_Topic *related_topic, const char *filter_expression,
                                                           const DDS_StringSeq *filter_parameters,
                                                           const char *filter_name);
DDS_ReturnCode_t DDS_ContentFilteredTopic_deleteI(DDS_DomainParticipant *participant,
                                                  DDS_ContentFilteredTopic *topic);

struct DDS_Subscriber;
struct DDS_DataReader;
struct DDS_TopicDescription;
// Hands the new reader of subscriber to the content-filtered topic's filter; OK or ERROR.
DDS_ReturnCode_t DDS_ContentFilteredTopic_associate_readerI(DDS_Subscriber *subscriber, DDS_ContentFilteredTopic *self,
                                                            DDS_DataReader *reader);
