// The QoS of the process-wide participant factory: whether created participants start enabled, the
// per-thread object capacity of the worker factory, which profile documents the QoS provider loads,
// and the logging configuration.
#pragma once

#include "korvane/dds_logging_qos.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_timing_qos.h"
#include "korvane/dds_types.h"

// The number of per-thread object slots of the process-wide worker factory; fixed once that
// factory exists. Valid from 1 to 1000000000.
struct DDS_SystemResourceLimitsQosPolicy {
  DDS_Long max_objects_per_thread;
};

// Where the QoS provider finds its profile documents. string_profile and string_profile_dtd are
// texts given as fragments joined in order; url_profile lists document locations. The three ignore_*
// flags skip a source of documents at load time; ignore_is_default_qos makes no loaded profile the
// default one.
struct DDS_ProfileQosPolicy {
  DDS_StringSeq string_profile;
  DDS_StringSeq url_profile;
  DDS_Boolean ignore_user_profile{DDS_BOOLEAN_FALSE};
  DDS_Boolean ignore_environment_profile{DDS_BOOLEAN_FALSE};
  DDS_Boolean ignore_resource_profile{DDS_BOOLEAN_FALSE};
  DDS_StringSeq string_profile_dtd;
  DDS_Boolean ignore_is_default_qos{DDS_BOOLEAN_FALSE};

  // Three empty owning sequences and the flags FALSE; allocates nothing. The destructor frees the
  // sequences' strings (a loaned buffer stays its lender's).
  DDS_ProfileQosPolicy() = default;
  DDS_ProfileQosPolicy(const DDS_ProfileQosPolicy &) = delete;
  DDS_ProfileQosPolicy &operator=(const DDS_ProfileQosPolicy &) = delete;
};

struct DDS_DomainParticipantFactoryQos {
  DDS_EntityFactoryQosPolicy entity_factory{};
  DDS_SystemResourceLimitsQosPolicy resource_limits{};
  DDS_ProfileQosPolicy profile;
  DDS_LoggingQosPolicy logging;

  // Builds profile (empty) and logging (its defaults) and zeroes the other two members; the
  // defaults of those come with DDS_DomainParticipantFactoryQos_initialize. Allocates nothing.
  DDS_DomainParticipantFactoryQos() = default;
  DDS_DomainParticipantFactoryQos(const DDS_DomainParticipantFactoryQos &) = delete;
  DDS_DomainParticipantFactoryQos &operator=(const DDS_DomainParticipantFactoryQos &) = delete;
};

// Profile policy: the defaults written over self without releasing what it held.
void DDS_ProfileQosPolicy_get_default(DDS_ProfileQosPolicy *self);
// Deep copy of from into self (sequences grow as needed). Returns self, or null after a bad
// parameter ("self", "from") or at the first sequence that cannot be copied (the fields before it
// copied, those after it unchanged).
DDS_ProfileQosPolicy *DDS_ProfileQosPolicy_copy(DDS_ProfileQosPolicy *self, const DDS_ProfileQosPolicy *from);
// Both null equal, one null unequal; else the three sequences by DDS_StringSeq_equals and the four
// flags by their stored values.
DDS_Boolean DDS_ProfileQosPolicy_equals(const DDS_ProfileQosPolicy *left, const DDS_ProfileQosPolicy *right);
// Releases each sequence that owns its buffer; a loaned one is left to its lender.
void DDS_ProfileQosPolicy_finalize(DDS_ProfileQosPolicy *self);

// System resource limits: max_objects_per_thread 1024.
void DDS_SystemResourceLimitsQosPolicy_get_default(DDS_SystemResourceLimitsQosPolicy *self);
DDS_Boolean DDS_SystemResourceLimitsQosPolicy_equals(const DDS_SystemResourceLimitsQosPolicy *left,
                                                     const DDS_SystemResourceLimitsQosPolicy *right);

// Writes every default into self without releasing prior contents; BAD_PARAMETER for a null self.
DDS_ReturnCode_t DDS_DomainParticipantFactoryQos_initialize(DDS_DomainParticipantFactoryQos *self);
// Deep copy; BAD_PARAMETER ("out", then "in"), ERROR when the profile or the logging policy cannot
// be copied ("ERROR: Failed to copy profile" / "logging"); the destination is then partly copied
// and still finalizable.
DDS_ReturnCode_t DDS_DomainParticipantFactoryQos_copy(DDS_DomainParticipantFactoryQos *out,
                                                      const DDS_DomainParticipantFactoryQos *in);
// Both null equal, one null unequal; else entity_factory, logging, profile, resource_limits in this
// order, the first difference printed ("DDS_DomainParticipantFactoryQos_equals: <policy> unequal").
DDS_Boolean DDS_DomainParticipantFactoryQos_equals(const DDS_DomainParticipantFactoryQos *left,
                                                   const DDS_DomainParticipantFactoryQos *right);
// Releases profile and logging; BAD_PARAMETER for a null self.
DDS_ReturnCode_t DDS_DomainParticipantFactoryQos_finalize(DDS_DomainParticipantFactoryQos *self);
