// Parameters of a participant's creation from an XML participant configuration: its domain, its
// name, and where the QoS of the participant and of its entities come from. A string field holds
// null, one of the two marker pointers below, or a heap string; readers compare the markers by
// content.
#pragma once

#include "korvane/dds_types.h"

// The name of the participant is the configuration's: "com.qex.dds.domain.entity_name_use_xml_config".
// Each marker is one object of the library, so that its address means the same to an application
// and to the library, also when the library is shared.
extern const char *const DDS_ENTITY_NAME_XML_CONFIG_MARKER;
// The QoS are the configuration's: "com.qex.dds.domain.qos_element_name_use_xml_config".
extern const char *const DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER;

struct DDS_DomainParticipantConfigParams_t {
  DDS_Long domain_id;  // -1: the configuration's domain
  char *participant_name;
  char *participant_qos_library_name;
  char *participant_qos_profile_name;
  char *domain_entity_qos_library_name;
  char *domain_entity_qos_profile_name;
};

// Every field asks for the configuration's value: domain -1, the marker pointers themselves.
// Only read: a record assigned from it needs no finalize, and finalizing one frees nothing.
extern const DDS_DomainParticipantConfigParams_t DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE;

// Domain -1 and heap copies of the marker texts; a record so filled must be finalized.
void DDS_DomainParticipantConfigParams_t_initialize(DDS_DomainParticipantConfigParams_t *self);
// Copies src into self (heap copies of every string). Null for a null argument, for self == src,
// and when a string cannot be copied; self is finalizable in every case.
DDS_DomainParticipantConfigParams_t *DDS_DomainParticipantConfigParams_t_copy(
    DDS_DomainParticipantConfigParams_t *self, const DDS_DomainParticipantConfigParams_t *src);
// Both null, or the same domain and the five strings equal by content (null equals only null).
DDS_Boolean DDS_DomainParticipantConfigParams_t_equals(const DDS_DomainParticipantConfigParams_t *left,
                                                       const DDS_DomainParticipantConfigParams_t *right);
// Frees each heap string and clears its field; marker pointers and null fields stay.
void DDS_DomainParticipantConfigParams_t_finalize(DDS_DomainParticipantConfigParams_t *self);

// One string field: a marker pointer is dropped without freeing, then the field receives a heap
// copy of text (null frees and clears it). False when the copy cannot be allocated.
DDS_Boolean DDS_DomainParticipantConfigParams_t_copy_stringI(char **field, const char *text);
void DDS_DomainParticipantConfigParams_t_finalize_stringI(char **field);
DDS_Boolean DDS_DomainParticipantConfigParams_t_is_string_equalI(const char *left, const char *right);
