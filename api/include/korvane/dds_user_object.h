// The application memory block the middleware allocates with every entity of one kind (its size
// and alignment), the participant policy holding one such block per entity kind, and the
// participant's protocol policy. Plain values: a copy is an assignment. Neither policy has an XML
// form of its own.
#pragma once

#include "korvane/dds_types.h"

struct DDS_UserObjectSettings_t {
  DDS_Long size;       // bytes attached to each entity of the kind; 0: none
  DDS_Long alignment;  // a power of two from 1 to 1024
};

// One block per entity kind.
struct DDS_UserObjectQosPolicy {
  DDS_UserObjectSettings_t participant_user_object;
  DDS_UserObjectSettings_t topic_user_object;
  DDS_UserObjectSettings_t content_filtered_topic_user_object;
  DDS_UserObjectSettings_t publisher_user_object;
  DDS_UserObjectSettings_t data_writer_user_object;
  DDS_UserObjectSettings_t subscriber_user_object;
  DDS_UserObjectSettings_t data_reader_user_object;
  DDS_UserObjectSettings_t read_condition_user_object;
  DDS_UserObjectSettings_t query_condition_user_object;
  DDS_UserObjectSettings_t index_condition_user_object;
  DDS_UserObjectSettings_t flow_controller_user_object;
};

struct DDS_DomainParticipantProtocolQosPolicy {
  DDS_Boolean vendor_specific_entity;  // default false
};

// Size 0, alignment 8.
void DDS_UserObjectSettings_initialize(DDS_UserObjectSettings_t *self);
// Both null equal, one null unequal; else size and alignment.
DDS_Boolean DDS_UserObjectSettings_equals(const DDS_UserObjectSettings_t *left, const DDS_UserObjectSettings_t *right);
// A size not below 0 and an alignment that is a power of two from 1 to 1024; the first failing
// rule is logged ("size", "alignment range", "alignment!= 2^x").
DDS_Boolean DDS_UserObjectSettings_is_consistentI(const DDS_UserObjectSettings_t *self);

// Every entry size 0, alignment 8.
void DDS_UserObjectQosPolicy_get_default(DDS_UserObjectQosPolicy *self);
// Both null equal, one null unequal; else all eleven entries.
DDS_Boolean DDS_UserObjectQosPolicy_equals(const DDS_UserObjectQosPolicy *left, const DDS_UserObjectQosPolicy *right);
// Every entry consistent; the first failing entry is logged by its field name after its own line.
DDS_Boolean DDS_UserObjectQosPolicy_is_consistentI(const DDS_UserObjectQosPolicy *self);

// vendor_specific_entity false.
void DDS_DomainParticipantProtocolQosPolicy_get_default(DDS_DomainParticipantProtocolQosPolicy *self);
// Both null equal, one null unequal; else the flag.
DDS_Boolean DDS_DomainParticipantProtocolQosPolicy_equals(const DDS_DomainParticipantProtocolQosPolicy *left,
                                                          const DDS_DomainParticipantProtocolQosPolicy *right);
