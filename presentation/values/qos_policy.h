// The presentation forms of the QoS policies that the publish/subscribe service keeps for remote
// writers and readers, with the comparison of each, and the availability policy with its required
// endpoint groups. Comparisons return -1, 0 or 1 unless they say "difference".
#pragma once

#include <cstdint>

#include "platform/ntp_time.h"

struct PRESDestinationOrderQosPolicy {
  int32_t kind;
  int32_t scope;
  QEXNtpTime sourceTimestampTolerance;
};

struct PRESDurabilityQosPolicy {
  int32_t kind;
  int32_t direct_communication;
};

struct PRESHistoryQosPolicy {
  int32_t kind;
  int32_t depth;
  int32_t refilter;
};

struct PRESResourceLimitsQosPolicy {
  int32_t initialSamples;
  int32_t maxSamples;
  int32_t sampleIncrement;
  int32_t initialInstances;
  int32_t maxInstances;
  int32_t instanceIncrement;
  int32_t maxSamplesPerInstance;
  int32_t instanceHashBuckets;
};

struct PRESDurabilityServiceQosPolicy {
  QEXNtpTime serviceCleanupDelay;
  PRESHistoryQosPolicy history;
  PRESResourceLimitsQosPolicy resourceLimits;
};

struct PRESLivelinessQosPolicy {
  int32_t kind;
  QEXNtpTime leaseDuration;
  int32_t assertionsPerLeaseDuration;
};

struct PRESOwnershipQosPolicy {
  int32_t kind;
};

struct PRESPresentationQosPolicy {
  int32_t accessScope;
  int32_t coherentAccess;
  int32_t orderedAccess;
};

struct PRESServiceQosPolicy {
  int32_t kind;
};

struct PRESTopicQueryPublicationProperty {
  int32_t enable;  // an octet held in a 32-bit word
  int32_t sessionDepth;
};

struct PRESTypeConsistencyEnforcementQosPolicy {
  int32_t kind;
};

int PRESDestinationOrderQosPolicy_compare(const PRESDestinationOrderQosPolicy *left,
                                          const PRESDestinationOrderQosPolicy *right);
// kind -1/0/1, then direct_communication by difference.
int PRESDurabilityQosPolicy_compare(const PRESDurabilityQosPolicy *left, const PRESDurabilityQosPolicy *right);
int PRESDurabilityServiceQosPolicy_compare(const PRESDurabilityServiceQosPolicy *left,
                                           const PRESDurabilityServiceQosPolicy *right);
int PRESHistoryQosPolicy_compare(const PRESHistoryQosPolicy *left, const PRESHistoryQosPolicy *right);
int PRESLivelinessQosPolicy_compare(const PRESLivelinessQosPolicy *left, const PRESLivelinessQosPolicy *right);
int PRESOwnershipQosPolicy_compare(const PRESOwnershipQosPolicy *left, const PRESOwnershipQosPolicy *right);
// access scope -1/0/1, then the two flags by difference.
int PRESPresentationQosPolicy_compare(const PRESPresentationQosPolicy *left, const PRESPresentationQosPolicy *right);
int PRESResourceLimitsQosPolicy_compare(const PRESResourceLimitsQosPolicy *left,
                                        const PRESResourceLimitsQosPolicy *right);
int PRESServiceQosPolicy_compare(const PRESServiceQosPolicy *left, const PRESServiceQosPolicy *right);
// enable by difference, then the value -1/0/1.
int PRESTopicQueryPublicationProperty_compare(const PRESTopicQueryPublicationProperty *left,
                                              const PRESTopicQueryPublicationProperty *right);
int PRESTypeConsistencyEnforcementQosPolicy_compare(const PRESTypeConsistencyEnforcementQosPolicy *left,
                                                    const PRESTypeConsistencyEnforcementQosPolicy *right);

// ---------------------------------------------------------------------------------------------
// Availability and required endpoint groups
// ---------------------------------------------------------------------------------------------
struct PRESEndpointGroup {
  char *role_name;
  int32_t quorum_count;
};

struct PRESSequenceEndpointGroup {
  uint32_t maximum;
  uint32_t length;
  PRESEndpointGroup *buffer;
  uint32_t _string_maximum;
  uint32_t _string_length;
  char *_string_buffer;
};

struct PRESAvailabilityQosPolicy {
  int32_t enable_required_subscriptions;
  QEXNtpTime max_data_availability_waiting_time;
  QEXNtpTime max_endpoint_availability_waiting_time;
  PRESSequenceEndpointGroup required_matched_endpoint_groups;
};

int PRESSequenceEndpointGroup_compare(const PRESSequenceEndpointGroup *left, const PRESSequenceEndpointGroup *right);
// Rebuilds the destination from the source, the role names in the destination's string space.
// Role names that with their terminators do not fit the space left fail the copy before anything
// is written.
bool PRESSequenceEndpointGroup_copy(PRESSequenceEndpointGroup *toSeq, const PRESSequenceEndpointGroup *fromSeq);
int PRESAvailabilityQosPolicy_compare(const PRESAvailabilityQosPolicy *left, const PRESAvailabilityQosPolicy *right);
bool PRESAvailabilityQosPolicy_copy(PRESAvailabilityQosPolicy *out, const PRESAvailabilityQosPolicy *in);
