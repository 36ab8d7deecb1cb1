// The internal operations of the publication policies: their checks and their conversions to and
// from the presentation layer's records.
#pragma once

#include "korvane/dds_publication_qos_policies.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/qos_policy.h"

struct DISCSimpleEndpointDiscoveryPluginProperty;
struct DISCSimpleParticipantDiscoveryPluginProperty;
struct PRESInterParticipantProperty;
struct PRESParticipantProperty;

// The name release of finalize, copy, get_default and the conversion from the presentation layer:
// frees an owned name (never a built-in constant) and sets it null.
void DDS_PublishModeQosPolicy_finalizeI(DDS_PublishModeQosPolicy *self);

// Availability. First failure logged: more groups than max_groups; a writer's groups without
// enable_required_subscriptions; per group a quorum of 0 or -1, a missing or over-long role name,
// role names (each with a terminator) beyond max_cumulative_characters, a duplicate role name.
DDS_Boolean DDS_AvailabilityQosPolicy_is_consistentI(const DDS_AvailabilityQosPolicy *self, DDS_Boolean is_writer,
                                                     DDS_Long max_groups, DDS_Long max_cumulative_characters);
// Prepares a presentation policy to receive a copy: one block holding room for max_groups entries
// and, behind them at a pointer-aligned place, a string area of string_size octets. OK, or ERROR
// (the policy left empty) when the block cannot be sized or allocated.
DDS_ReturnCode_t DDS_AvailabilityQosPolicy_setup_presentation_policyI(PRESAvailabilityQosPolicy *dst,
                                                                      DDS_Long max_groups, DDS_Long string_size);
// Frees the block of setup; OK.
DDS_ReturnCode_t DDS_AvailabilityQosPolicy_finalize_presentation_policyI(PRESAvailabilityQosPolicy *dst);
// The flag, the waiting times and an entry array (for the sequence's maximum, which the caller
// frees with QEXOsapiHeap_freeArray) whose entries lend the policy's role names. OK, or ERROR on
// allocation failure (the list left empty).
DDS_ReturnCode_t DDS_AvailabilityQosPolicy_to_presentation_qos_policy(const DDS_AvailabilityQosPolicy *self,
                                                                      PRESAvailabilityQosPolicy *dst);
// The flag, the waiting times and copies of the groups into the policy's owning sequence. OK, or
// ERROR for a borrowing sequence, a sequence that cannot grow or a role name that cannot be copied.
DDS_ReturnCode_t DDS_AvailabilityQosPolicy_from_presentation_qos_policy(DDS_AvailabilityQosPolicy *self,
                                                                        const PRESAvailabilityQosPolicy *src);

// Type support. Each stores the padding kind when it is 0, 1 or 2 and gives OK; any other kind is
// logged and gives BAD_PARAMETER, the target's padding kind untouched (the plug-in data of the
// presentation policies is copied all the same).
DDS_ReturnCode_t DDS_TypeSupportQosPolicy_to_presentation_qos_policy(const DDS_TypeSupportQosPolicy *self,
                                                                     PRESTypeSupportQosPolicy *dst);
DDS_ReturnCode_t DDS_TypeSupportQosPolicy_to_presentation_qos_policy(const DDS_TypeSupportQosPolicy *self,
                                                                     PRESParticipantProperty *dst);
DDS_ReturnCode_t DDS_TypeSupportQosPolicy_from_presentation_qos_policy(DDS_TypeSupportQosPolicy *self,
                                                                       const PRESTypeSupportQosPolicy *src);
DDS_ReturnCode_t DDS_TypeSupportQosPolicy_from_presentation_qos_policy(DDS_TypeSupportQosPolicy *self,
                                                                       const PRESParticipantProperty *src);
DDS_ReturnCode_t DDS_TypeSupportQosPolicy_to_liveliness_property(const DDS_TypeSupportQosPolicy *self,
                                                                 PRESInterParticipantProperty *dst);
// The endpoint discovery property has no padding field of its own: the kind goes into its four
// endpoints' type support.
DDS_ReturnCode_t DDS_TypeSupportQosPolicy_to_sedp_property(const DDS_TypeSupportQosPolicy *self,
                                                           DISCSimpleEndpointDiscoveryPluginProperty *dst);
DDS_ReturnCode_t DDS_TypeSupportQosPolicy_to_spdp_property(const DDS_TypeSupportQosPolicy *self,
                                                           DISCSimpleParticipantDiscoveryPluginProperty *dst);

struct DDS_DomainParticipant;
struct QEXXMLSaveContext;

// Publish mode. First failure logged: with a participant, a name (neither null nor empty) that
// none of its flow controllers has; a kind other than synchronous or asynchronous; a priority
// other than undefined with the synchronous kind.
DDS_Boolean DDS_PublishModeQosPolicy_is_consistentI(const DDS_PublishModeQosPolicy *self,
                                                    const DDS_DomainParticipant *participant);
// The element tag_name (the caller's) with the kind, the name (none for null) and the priority.
// An unknown kind is logged, sets dst's failed flag and leaves the element open.
void DDS_PublishModeQosPolicy_save(const char *tag_name, const DDS_PublishModeQosPolicy *self,
                                   const DDS_PublishModeQosPolicy *base, QEXXMLSaveContext *dst);
// Synchronous: no flow controller, OK. Asynchronous: the participant's flow controller of the
// policy's name (the default controller's for a null or empty name) and the priority, OK; when
// the participant has none of that name the flow controller is null, the "not found" line is
// printed and the result is ERROR, so that the entity is not created without its pacing.
DDS_ReturnCode_t DDS_PublishModeQosPolicy_to_presentation_qos_policy(const DDS_PublishModeQosPolicy *self,
                                                                     PRESPublishModeQosPolicy *dst,
                                                                     const DDS_DomainParticipant *participant);
// No flow controller: synchronous and an owned copy of the default controller's name. A flow
// controller: asynchronous, an owned copy of its name and the priority.
void DDS_PublishModeQosPolicy_from_presentation_qos_policy(DDS_PublishModeQosPolicy *self,
                                                           const PRESPublishModeQosPolicy *src,
                                                           const DDS_DomainParticipant *participant);

// The element "availability" with the flag, both waiting times and every group's role name and
// quorum inside "required_matched_endpoint_groups".
void DDS_AvailabilityQosPolicy_save(const DDS_AvailabilityQosPolicy *self, const DDS_AvailabilityQosPolicy *base,
                                    QEXXMLSaveContext *dst);

// The element "asynchronous_publisher" with the three flags and the three threads (the blocking
// kind is not written).
void DDS_AsynchronousPublisherQosPolicy_save(const DDS_AsynchronousPublisherQosPolicy *self,
                                             const DDS_AsynchronousPublisherQosPolicy *base, QEXXMLSaveContext *dst);
// Flags as 1 or 0, the three threads with their CPU bitmaps, the blocking kind. An unknown
// blocking kind is logged and leaves the twin's unset, and a thread whose rotation is refused
// gives its code; the other fields are converted all the same. OK or BAD_PARAMETER.
DDS_ReturnCode_t DDS_AsynchronousPublisherQosPolicy_to_presentation_qos_policy(
    const DDS_AsynchronousPublisherQosPolicy *self, PRESAsynchronousPublisherQosPolicy *dst);
DDS_ReturnCode_t DDS_AsynchronousPublisherQosPolicy_from_presentation_qos_policy(
    DDS_AsynchronousPublisherQosPolicy *self, const PRESAsynchronousPublisherQosPolicy *src);

// Batch. Only an enabled policy is checked; first failure logged: data bytes and samples both
// unlimited; data bytes neither unlimited nor positive; meta-data bytes neither unlimited nor at
// least 8; samples neither unlimited nor positive. The durations are not checked.
DDS_Boolean DDS_BatchQosPolicy_is_consistentI(const DDS_BatchQosPolicy *self);
// The element "batch" with the flag, the data-byte and sample limits, both durations and the
// thread-safe flag (the meta-data limit is not written).
void DDS_BatchQosPolicy_save(const DDS_BatchQosPolicy *self, const DDS_BatchQosPolicy *base, QEXXMLSaveContext *dst);
// Field by field, the durations as NTP times and the flags as 1 or 0; back, any non-zero flag is
// true.
void DDS_BatchQosPolicy_to_presentation_qos_policy(const DDS_BatchQosPolicy *self, PRESBatchQosPolicy *dst);
void DDS_BatchQosPolicy_from_presentation_qos_policy(DDS_BatchQosPolicy *self, const PRESBatchQosPolicy *src);

// Topic-query dispatch, given whether the writer batches. First failure logged, whether or not
// the policy is enabled: enabled together with batching; a negative period; a finite period above
// a year; samples per period outside 1..100000000 and not unlimited.
DDS_Boolean DDS_TopicQueryDispatchQosPolicy_is_consistentI(const DDS_TopicQueryDispatchQosPolicy *self,
                                                           DDS_Boolean batching_enabled);
// The element "topic_query_dispatch" with the flag, the period and the samples as a plain number.
void DDS_TopicQueryDispatchQosPolicy_save(const DDS_TopicQueryDispatchQosPolicy *self,
                                          const DDS_TopicQueryDispatchQosPolicy *base, QEXXMLSaveContext *dst);
// Field by field, the period through its NTP form; OK.
DDS_ReturnCode_t DDS_TopicQueryDispatchQosPolicy_to_presentation_qos_policy(
    const DDS_TopicQueryDispatchQosPolicy *self, PRESTopicQueryDispatchQosPolicy *dst);
DDS_ReturnCode_t DDS_TopicQueryDispatchQosPolicy_from_presentation_qos_policy(
    DDS_TopicQueryDispatchQosPolicy *self, const PRESTopicQueryDispatchQosPolicy *src);
