// Communication status bits and the state kinds of received samples.
#pragma once

#include "korvane/dds_types.h"

// A set of communication statuses, one bit each.
typedef DDS_UnsignedLong DDS_StatusMask;

enum DDS_StatusKind : DDS_UnsignedLong {
  DDS_INCONSISTENT_TOPIC_STATUS = 0x00000001u,
  DDS_OFFERED_DEADLINE_MISSED_STATUS = 0x00000002u,
  DDS_REQUESTED_DEADLINE_MISSED_STATUS = 0x00000004u,
  DDS_OFFERED_INCOMPATIBLE_QOS_STATUS = 0x00000020u,
  DDS_REQUESTED_INCOMPATIBLE_QOS_STATUS = 0x00000040u,
  DDS_SAMPLE_LOST_STATUS = 0x00000080u,
  DDS_SAMPLE_REJECTED_STATUS = 0x00000100u,
  DDS_DATA_ON_READERS_STATUS = 0x00000200u,
  DDS_DATA_AVAILABLE_STATUS = 0x00000400u,
  DDS_LIVELINESS_LOST_STATUS = 0x00000800u,
  DDS_LIVELINESS_CHANGED_STATUS = 0x00001000u,
  DDS_PUBLICATION_MATCHED_STATUS = 0x00002000u,
  DDS_SUBSCRIPTION_MATCHED_STATUS = 0x00004000u,
  DDS_SERVICE_REQUEST_ACCEPTED_STATUS = 0x00200000u,
  DDS_APPLICATION_ACKNOWLEDGMENT_STATUS = 0x00400000u,
  DDS_INSTANCE_REPLACED_STATUS = 0x00800000u,
  DDS_RELIABLE_WRITER_CACHE_CHANGED_STATUS = 0x01000000u,
  DDS_RELIABLE_READER_ACTIVITY_CHANGED_STATUS = 0x02000000u,
  DDS_DESTINATION_UNREACHABLE_STATUS = 0x40000000u,
  DDS_SAMPLE_REMOVED_STATUS = 0x80000000u,
};

inline constexpr DDS_StatusMask DDS_STATUS_MASK_NONE = 0u;
inline constexpr DDS_StatusMask DDS_STATUS_MASK_ALL = 0xFFFFFFFFu;

// Sample states: whether the application has read the sample.
typedef DDS_UnsignedLong DDS_SampleStateKind;
typedef DDS_UnsignedLong DDS_SampleStateMask;
inline constexpr DDS_SampleStateKind DDS_READ_SAMPLE_STATE = 0x1u;
inline constexpr DDS_SampleStateKind DDS_NOT_READ_SAMPLE_STATE = 0x2u;
inline constexpr DDS_SampleStateMask DDS_ANY_SAMPLE_STATE = 0xFFFFu;

// View states: whether the instance is new to the reader.
typedef DDS_UnsignedLong DDS_ViewStateKind;
typedef DDS_UnsignedLong DDS_ViewStateMask;
inline constexpr DDS_ViewStateKind DDS_NEW_VIEW_STATE = 0x1u;
inline constexpr DDS_ViewStateKind DDS_NOT_NEW_VIEW_STATE = 0x2u;
inline constexpr DDS_ViewStateMask DDS_ANY_VIEW_STATE = 0xFFFFu;

// Instance states: alive, disposed, or without writers.
typedef DDS_UnsignedLong DDS_InstanceStateKind;
typedef DDS_UnsignedLong DDS_InstanceStateMask;
inline constexpr DDS_InstanceStateKind DDS_ALIVE_INSTANCE_STATE = 0x1u;
inline constexpr DDS_InstanceStateKind DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE = 0x2u;
inline constexpr DDS_InstanceStateKind DDS_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE = 0x4u;
inline constexpr DDS_InstanceStateMask DDS_NOT_ALIVE_INSTANCE_STATE = 0x6u;
inline constexpr DDS_InstanceStateMask DDS_ANY_INSTANCE_STATE = 0xFFFFu;

// The presentation layer's state values, which are the same numbers; an unknown value is logged
// ("Failed to get ... (unknown state)") and gives the any-state mask 0xFFFF.
DDS_SampleStateKind DDS_SampleStateKind_from_presentation_state(DDS_Long state);
DDS_ViewStateKind DDS_ViewStateKind_from_presentation_state(DDS_Long state);
DDS_InstanceStateKind DDS_InstanceStateKind_from_presentation_state(DDS_Long state);
