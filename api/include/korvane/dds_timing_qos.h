// The small policies of timing, ownership, presentation, entity creation and instance lifecycle,
// and the one-flag protocol policies of topics, publishers and subscribers. Plain values,
// assigned by value.
#pragma once

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

// Declares small DDS policies as plain structs, with free functions that compare, fill and save
// them. The structs hold only enums, integers, flags and DDS_Duration_t values, so they own no
// memory, need no finalize step and can sit by value inside larger types such as
// DDS_SubscriptionBuiltinTopicData. None of them initializes its own fields: a caller fills one
// through its get_default function where one is declared here, or field by field, before it is
// compared or saved. A pointer-like member added to any of them would break plain assignment.
struct QEXXMLSaveContext;

// The values rise with strictness in the order the DDS standard uses to match an offered kind
// against a requested one, so renumbering would upset code that compares them numerically. A
// zero-filled policy reads as automatic.
enum DDS_LivelinessQosPolicyKind : DDS_Enum {
  DDS_AUTOMATIC_LIVELINESS_QOS = 0,
  DDS_MANUAL_BY_PARTICIPANT_LIVELINESS_QOS = 1,
  DDS_MANUAL_BY_TOPIC_LIVELINESS_QOS = 2,
};

// Unlike liveliness, the DDS standard ranks neither kind above the other: writer and reader must
// use the same one to match.
enum DDS_OwnershipQosPolicyKind : DDS_Enum {
  DDS_SHARED_OWNERSHIP_QOS = 0,
  DDS_EXCLUSIVE_OWNERSHIP_QOS = 1,
};

// Instance, topic and group widen in numeric order, so 2 covers more than 1. The last value is not
// a wider scope but a reader-side request to follow the scope the publisher offers, so it needs
// its own case in code that compares scopes by number.
enum DDS_PresentationQosPolicyAccessScopeKind : DDS_Enum {
  DDS_INSTANCE_PRESENTATION_QOS = 0,
  DDS_TOPIC_PRESENTATION_QOS = 1,
  DDS_GROUP_PRESENTATION_QOS = 2,
  DDS_HIGHEST_OFFERED_PRESENTATION_QOS = 3,
};

// In the DDS standard a reader's period must not be shorter than its time-based filter's
// minimum_separation, so change the two together.
struct DDS_DeadlineQosPolicy {
  DDS_Duration_t period;
};
// Equality here looks at the raw fields: {0x7FFFFFFF, 0} and DDS_DURATION_INFINITE are both
// infinite, yet they compare as different policies.
struct DDS_LatencyBudgetQosPolicy {
  DDS_Duration_t duration;
};
// Same shape as the latency budget, but equality goes through DDS_Duration_compare, so
// {0x7FFFFFFF, 0} and DDS_DURATION_INFINITE count as equal here.
struct DDS_LifespanQosPolicy {
  DDS_Duration_t duration;
};
// Zero-filling is not the same as the default: it gives a lease of 0 s and 0 assertions, where
// DDS_LivelinessQosPolicy_get_default gives an infinite lease and 3.
struct DDS_LivelinessQosPolicy {
  DDS_LivelinessQosPolicyKind kind;
  DDS_Duration_t lease_duration;
  // Independent of the lease field: taking the default and then setting only lease_duration to 10
  // s leaves 3 here.
  DDS_Long assertions_per_lease_duration;
};
struct DDS_TimeBasedFilterQosPolicy {
  DDS_Duration_t minimum_separation;
};
struct DDS_OwnershipQosPolicy {
  DDS_OwnershipQosPolicyKind kind;
};
// Under the DDS standard this matters only with exclusive ownership, where the strongest live
// writer of an instance supplies its data.
struct DDS_OwnershipStrengthQosPolicy {
  DDS_Long value;
};
// The two flags are independent of each other, and access_scope sets how far both reach: with
// instance scope, ordering holds only within one instance.
struct DDS_PresentationQosPolicy {
  DDS_PresentationQosPolicyAccessScopeKind access_scope;
  DDS_Boolean coherent_access;
  DDS_Boolean ordered_access;
};
struct DDS_TransportPriorityQosPolicy {
  DDS_Long value;
};
// The DDS standard's default is true, so a zero-filled policy means the opposite: created entities
// stay disabled until they are enabled explicitly.
struct DDS_EntityFactoryQosPolicy {
  DDS_Boolean autoenable_created_entities;
};
struct DDS_WriterDataLifecycleQosPolicy {
  // When true, unregistering an instance also disposes it, as the DDS standard defines.
  DDS_Boolean autodispose_unregistered_instances;
  DDS_Duration_t autopurge_unregistered_instances_delay;
  DDS_Duration_t autopurge_disposed_instances_delay;
};
// Equality compares raw fields, so a delay written as {0x7FFFFFFF, 0} differs from the default's
// infinite delay although both mean never. Use DDS_DURATION_INFINITE to keep such policies equal.
struct DDS_ReaderDataLifecycleQosPolicy {
  DDS_Duration_t autopurge_nowriter_samples_delay;
  DDS_Duration_t autopurge_disposed_samples_delay;
  DDS_Duration_t autopurge_disposed_instances_delay;
};
// The topic, publisher and subscriber versions share one layout but are separate types, so the
// compiler rejects passing one to another's functions.
struct DDS_TopicProtocolQosPolicy {
  DDS_Boolean vendor_specific_entity;
};
struct DDS_PublisherProtocolQosPolicy {
  DDS_Boolean vendor_specific_entity;
};
struct DDS_SubscriberProtocolQosPolicy {
  DDS_Boolean vendor_specific_entity;
};

// Both null: true; one null: false (except the latency budget and the protocol policies, whose
// arguments are never null); durations by DDS_Duration_compare where not said otherwise.
DDS_Boolean DDS_DeadlineQosPolicy_equals(const DDS_DeadlineQosPolicy *left, const DDS_DeadlineQosPolicy *right);
// Seconds and nanoseconds compared exactly.
DDS_Boolean DDS_LatencyBudgetQosPolicy_equals(const DDS_LatencyBudgetQosPolicy *left,
                                              const DDS_LatencyBudgetQosPolicy *right);
DDS_Boolean DDS_LifespanQosPolicy_equals(const DDS_LifespanQosPolicy *left, const DDS_LifespanQosPolicy *right);
DDS_Boolean DDS_LivelinessQosPolicy_equals(const DDS_LivelinessQosPolicy *left, const DDS_LivelinessQosPolicy *right);
DDS_Boolean DDS_TimeBasedFilterQosPolicy_equals(const DDS_TimeBasedFilterQosPolicy *left,
                                                const DDS_TimeBasedFilterQosPolicy *right);
DDS_Boolean DDS_OwnershipQosPolicy_equals(const DDS_OwnershipQosPolicy *left, const DDS_OwnershipQosPolicy *right);
DDS_Boolean DDS_OwnershipStrengthQosPolicy_equals(const DDS_OwnershipStrengthQosPolicy *left,
                                                  const DDS_OwnershipStrengthQosPolicy *right);
DDS_Boolean DDS_PresentationQosPolicy_equals(const DDS_PresentationQosPolicy *left,
                                             const DDS_PresentationQosPolicy *right);
DDS_Boolean DDS_TransportPriorityQosPolicy_equals(const DDS_TransportPriorityQosPolicy *left,
                                                  const DDS_TransportPriorityQosPolicy *right);
DDS_Boolean DDS_EntityFactoryQosPolicy_equals(const DDS_EntityFactoryQosPolicy *left,
                                              const DDS_EntityFactoryQosPolicy *right);
// The flag and both delays' seconds and nanoseconds compared exactly.
DDS_Boolean DDS_WriterDataLifecycleQosPolicy_equals(const DDS_WriterDataLifecycleQosPolicy *left,
                                                    const DDS_WriterDataLifecycleQosPolicy *right);
// The six seconds and nanoseconds compared exactly.
DDS_Boolean DDS_ReaderDataLifecycleQosPolicy_equals(const DDS_ReaderDataLifecycleQosPolicy *left,
                                                    const DDS_ReaderDataLifecycleQosPolicy *right);
// The three protocol comparisons need both pointers valid, so a caller holding an optional policy
// must test it first.
DDS_Boolean DDS_TopicProtocolQosPolicy_equals(const DDS_TopicProtocolQosPolicy *left,
                                              const DDS_TopicProtocolQosPolicy *right);
DDS_Boolean DDS_PublisherProtocolQosPolicy_equals(const DDS_PublisherProtocolQosPolicy *left,
                                                  const DDS_PublisherProtocolQosPolicy *right);
DDS_Boolean DDS_SubscriberProtocolQosPolicy_equals(const DDS_SubscriberProtocolQosPolicy *left,
                                                   const DDS_SubscriberProtocolQosPolicy *right);

// Both fields; returns self.
DDS_LatencyBudgetQosPolicy *DDS_LatencyBudgetQosPolicy_copy(DDS_LatencyBudgetQosPolicy *self,
                                                            const DDS_LatencyBudgetQosPolicy *src);
// Every field; returns self.
DDS_WriterDataLifecycleQosPolicy *DDS_WriterDataLifecycleQosPolicy_copy(DDS_WriterDataLifecycleQosPolicy *self,
                                                                        const DDS_WriterDataLifecycleQosPolicy *src);

// Automatic, infinite lease, 3 assertions per lease.
void DDS_LivelinessQosPolicy_get_default(DDS_LivelinessQosPolicy *self);
void DDS_TimeBasedFilterQosPolicy_get_default(DDS_TimeBasedFilterQosPolicy *self);
void DDS_OwnershipQosPolicy_get_default(DDS_OwnershipQosPolicy *self);
void DDS_OwnershipStrengthQosPolicy_get_default(DDS_OwnershipStrengthQosPolicy *self);
void DDS_PresentationQosPolicy_get_default(DDS_PresentationQosPolicy *self);
// All three delays infinite.
void DDS_ReaderDataLifecycleQosPolicy_get_default(DDS_ReaderDataLifecycleQosPolicy *self);
void DDS_TopicProtocolQosPolicy_get_default(DDS_TopicProtocolQosPolicy *self);
void DDS_PublisherProtocolQosPolicy_get_default(DDS_PublisherProtocolQosPolicy *self);
void DDS_SubscriberProtocolQosPolicy_get_default(DDS_SubscriberProtocolQosPolicy *self);

// XML output, one element each; base is ignored.
void DDS_DeadlineQosPolicy_save(const DDS_DeadlineQosPolicy *self, const DDS_DeadlineQosPolicy *base,
                                QEXXMLSaveContext *dst);
// Because base plays no part, a policy equal to its base is still written rather than skipped as
// unchanged.
void DDS_LatencyBudgetQosPolicy_save(const DDS_LatencyBudgetQosPolicy *self, const DDS_LatencyBudgetQosPolicy *base,
                                     QEXXMLSaveContext *dst);
void DDS_LifespanQosPolicy_save(const DDS_LifespanQosPolicy *self, const DDS_LifespanQosPolicy *base,
                                QEXXMLSaveContext *dst);
void DDS_LivelinessQosPolicy_save(const DDS_LivelinessQosPolicy *self, const DDS_LivelinessQosPolicy *base,
                                  QEXXMLSaveContext *dst);
void DDS_TimeBasedFilterQosPolicy_save(const DDS_TimeBasedFilterQosPolicy *self,
                                       const DDS_TimeBasedFilterQosPolicy *base, QEXXMLSaveContext *dst);
void DDS_OwnershipQosPolicy_save(const DDS_OwnershipQosPolicy *self, const DDS_OwnershipQosPolicy *base,
                                 QEXXMLSaveContext *dst);
void DDS_OwnershipStrengthQosPolicy_save(const DDS_OwnershipStrengthQosPolicy *self,
                                         const DDS_OwnershipStrengthQosPolicy *base, QEXXMLSaveContext *dst);
void DDS_PresentationQosPolicy_save(const DDS_PresentationQosPolicy *self, const DDS_PresentationQosPolicy *base,
                                    QEXXMLSaveContext *dst);
void DDS_TransportPriorityQosPolicy_save(const DDS_TransportPriorityQosPolicy *self,
                                         const DDS_TransportPriorityQosPolicy *base, QEXXMLSaveContext *dst);
void DDS_EntityFactoryQosPolicy_save(const DDS_EntityFactoryQosPolicy *self, const DDS_EntityFactoryQosPolicy *base,
                                     QEXXMLSaveContext *dst);
// Under the element name the caller gives; an infinite delay is left out.
void DDS_WriterDataLifecycleQosPolicy_save(const char *tag, const DDS_WriterDataLifecycleQosPolicy *self,
                                           const DDS_WriterDataLifecycleQosPolicy *base, QEXXMLSaveContext *dst);
// Takes no element name, unlike the writer's version, so the caller cannot choose the tag.
void DDS_ReaderDataLifecycleQosPolicy_save(const DDS_ReaderDataLifecycleQosPolicy *self,
                                           const DDS_ReaderDataLifecycleQosPolicy *base, QEXXMLSaveContext *dst);
