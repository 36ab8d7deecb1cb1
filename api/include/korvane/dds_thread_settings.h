// The settings of one middleware thread (scheduling options, priority, stack size and the CPUs it
// may run on) and the participant policies that carry them: the receive threads' pool, the event
// thread, the table database's cleanup thread; and the exclusive-area choice of an entity.
#pragma once

#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

// Thread option bits of DDS_ThreadSettings_t::mask.
typedef DDS_Long DDS_ThreadSettingsKindMask;
inline constexpr DDS_ThreadSettingsKindMask DDS_THREAD_SETTINGS_KIND_MASK_DEFAULT = 0x0;
inline constexpr DDS_ThreadSettingsKindMask DDS_THREAD_SETTINGS_FLOATING_POINT = 0x1;
inline constexpr DDS_ThreadSettingsKindMask DDS_THREAD_SETTINGS_STDIO = 0x2;
inline constexpr DDS_ThreadSettingsKindMask DDS_THREAD_SETTINGS_REALTIME_PRIORITY = 0x8;
inline constexpr DDS_ThreadSettingsKindMask DDS_THREAD_SETTINGS_PRIORITY_ENFORCE = 0x10;

// Named priorities and the default stack size.
inline constexpr DDS_Long DDS_THREAD_PRIORITY_DEFAULT = 0;
inline constexpr DDS_Long DDS_THREAD_PRIORITY_HIGH = 3;
inline constexpr DDS_Long DDS_THREAD_PRIORITY_ABOVE_NORMAL = 2;
inline constexpr DDS_Long DDS_THREAD_PRIORITY_NORMAL = 0;
inline constexpr DDS_Long DDS_THREAD_PRIORITY_BELOW_NORMAL = -2;
inline constexpr DDS_Long DDS_THREAD_PRIORITY_LOW = -3;
inline constexpr DDS_Long DDS_THREAD_STACK_SIZE_DEFAULT = -1;

// How a thread moves over its CPUs.
typedef enum DDS_ThreadSettingsCpuRotationKind : int32_t {
  DDS_THREAD_SETTINGS_CPU_NO_ROTATION = 0,
  DDS_THREAD_SETTINGS_CPU_RR_ROTATION = 1,
} DDS_ThreadSettingsCpuRotationKind_t;

// The CPU numbers that count: 0 to 1023.
inline constexpr DDS_Long DDS_THREAD_SETTINGS_CPU_MAX = 1023;

struct DDS_ThreadSettings_t;
struct DDS_ReceiverPoolQosPolicy;
struct DDS_EventQosPolicy;
struct DDS_DatabaseQosPolicy;
struct DDS_ExclusiveAreaQosPolicy;

// Mask 0, priority 0, stack size -1, an empty owning CPU list, no rotation.
void DDS_ThreadSettings_t_initialize(DDS_ThreadSettings_t *self);
// As initialize, and the CPU list's buffer is released (maximum 0).
void DDS_ThreadSettings_get_default(DDS_ThreadSettings_t *self);
// Releases the CPU list; a list that does not own its buffer is refused with a log line.
void DDS_ThreadSettings_t_finalize(DDS_ThreadSettings_t *self);
// Copies every field, the CPU list into the destination's own buffer; null on a null argument or
// a failed list copy (logged).
DDS_ThreadSettings_t *DDS_ThreadSettings_t_copy(DDS_ThreadSettings_t *self, const DDS_ThreadSettings_t *from);
// Always true: every combination is usable.
DDS_Boolean DDS_ThreadSettings_is_consistentI(const DDS_ThreadSettings_t *self);
// Equal when mask, priority and stack size agree and the two CPU lists, of one length, name the
// same CPUs with the same rotation (the order within a list does not count).
DDS_Boolean DDS_ThreadSettings_is_equal(const DDS_ThreadSettings_t *left, const DDS_ThreadSettings_t *right);
// The element TAG_NAME with the settings' children.
void DDS_ThreadSettings_save(const char *tag_name, const DDS_ThreadSettings_t *value, QEXXMLSaveContext *dst);

struct DDS_ThreadSettings_t {
  DDS_ThreadSettingsKindMask mask;
  DDS_Long priority;
  DDS_Long stack_size;
  DDS_LongSeq cpu_list;
  DDS_ThreadSettingsCpuRotationKind_t cpu_rotation;

  DDS_ThreadSettings_t() : mask(0), priority(0), stack_size(0), cpu_list(), cpu_rotation() {
    DDS_ThreadSettings_t_initialize(this);
  }
  ~DDS_ThreadSettings_t() { DDS_ThreadSettings_t_finalize(this); }
  DDS_ThreadSettings_t(const DDS_ThreadSettings_t &) = delete;
  DDS_ThreadSettings_t &operator=(const DDS_ThreadSettings_t &) = delete;
};

// ---------------------------------------------------------------------------------------------
// Receive threads
// ---------------------------------------------------------------------------------------------
struct DDS_ReceiverPoolQosPolicy {
  DDS_ThreadSettings_t thread;
  DDS_Long initial_receive_threads;
  DDS_Long max_receive_threads;  // -1: unlimited
  DDS_Long buffer_size;          // -2: the transports' largest message size
  DDS_Long buffer_alignment;
  DDS_Boolean receiver_flag_enabled;

  DDS_ReceiverPoolQosPolicy();
  ~DDS_ReceiverPoolQosPolicy();
  DDS_ReceiverPoolQosPolicy(const DDS_ReceiverPoolQosPolicy &) = delete;
  DDS_ReceiverPoolQosPolicy &operator=(const DDS_ReceiverPoolQosPolicy &src);
};

void DDS_ReceiverPoolQosPolicy_initialize(DDS_ReceiverPoolQosPolicy *self);
void DDS_ReceiverPoolQosPolicy_get_default(DDS_ReceiverPoolQosPolicy *self);
void DDS_ReceiverPoolQosPolicy_finalize(DDS_ReceiverPoolQosPolicy *self);
DDS_ReceiverPoolQosPolicy *DDS_ReceiverPoolQosPolicy_copy(DDS_ReceiverPoolQosPolicy *self,
                                                          const DDS_ReceiverPoolQosPolicy *src);
DDS_Boolean DDS_ReceiverPoolQosPolicy_equals(const DDS_ReceiverPoolQosPolicy *left,
                                             const DDS_ReceiverPoolQosPolicy *right);
DDS_Boolean DDS_ReceiverPoolQosPolicy_is_consistentI(const DDS_ReceiverPoolQosPolicy *self);
void DDS_ReceiverPoolQosPolicy_save(const DDS_ReceiverPoolQosPolicy *self, const DDS_ReceiverPoolQosPolicy *base,
                                    QEXXMLSaveContext *dst);

// ---------------------------------------------------------------------------------------------
// Event thread
// ---------------------------------------------------------------------------------------------
struct DDS_EventQosPolicy {
  DDS_ThreadSettings_t thread;
  DDS_Long initial_count;
  DDS_Long max_count;  // -1: unlimited

  DDS_EventQosPolicy();
  ~DDS_EventQosPolicy();
  DDS_EventQosPolicy(const DDS_EventQosPolicy &) = delete;
  DDS_EventQosPolicy &operator=(const DDS_EventQosPolicy &src);
};

void DDS_EventQosPolicy_initialize(DDS_EventQosPolicy *self);
void DDS_EventQosPolicy_get_default(DDS_EventQosPolicy *self);
void DDS_EventQosPolicy_finalize(DDS_EventQosPolicy *self);
DDS_EventQosPolicy *DDS_EventQosPolicy_copy(DDS_EventQosPolicy *self, const DDS_EventQosPolicy *src);
DDS_Boolean DDS_EventQosPolicy_equals(const DDS_EventQosPolicy *left, const DDS_EventQosPolicy *right);
DDS_Boolean DDS_EventQosPolicy_is_consistentI(const DDS_EventQosPolicy *self);
void DDS_EventQosPolicy_save(const DDS_EventQosPolicy *self, const DDS_EventQosPolicy *base, QEXXMLSaveContext *dst);

// ---------------------------------------------------------------------------------------------
// Table database and its cleanup thread
// ---------------------------------------------------------------------------------------------
struct DDS_DatabaseQosPolicy {
  DDS_ThreadSettings_t thread;
  DDS_Duration_t shutdown_timeout;
  DDS_Duration_t cleanup_period;
  DDS_Duration_t shutdown_cleanup_period;
  DDS_Long initial_records;
  DDS_Long max_skiplist_level;
  DDS_Long table_allocation_block_size;
  DDS_Long max_weak_references;  // -1: unlimited
  DDS_Long initial_weak_references;

  DDS_DatabaseQosPolicy();
  ~DDS_DatabaseQosPolicy();
  DDS_DatabaseQosPolicy(const DDS_DatabaseQosPolicy &) = delete;
  DDS_DatabaseQosPolicy &operator=(const DDS_DatabaseQosPolicy &src);
};

void DDS_DatabaseQosPolicy_initialize(DDS_DatabaseQosPolicy *self);
void DDS_DatabaseQosPolicy_get_default(DDS_DatabaseQosPolicy *self);
void DDS_DatabaseQosPolicy_finalize(DDS_DatabaseQosPolicy *self);
DDS_DatabaseQosPolicy *DDS_DatabaseQosPolicy_copy(DDS_DatabaseQosPolicy *self, const DDS_DatabaseQosPolicy *src);
DDS_Boolean DDS_DatabaseQosPolicy_equals(const DDS_DatabaseQosPolicy *left, const DDS_DatabaseQosPolicy *right);
DDS_Boolean DDS_DatabaseQosPolicy_is_consistentI(const DDS_DatabaseQosPolicy *self);
void DDS_DatabaseQosPolicy_save(const DDS_DatabaseQosPolicy *self, const DDS_DatabaseQosPolicy *base,
                                QEXXMLSaveContext *dst);

// ---------------------------------------------------------------------------------------------
// Exclusive area
// ---------------------------------------------------------------------------------------------
struct DDS_ExclusiveAreaQosPolicy {
  DDS_Boolean use_shared_exclusive_area;
  DDS_Long level;
};

void DDS_ExclusiveAreaQosPolicy_get_default(DDS_ExclusiveAreaQosPolicy *self);
DDS_Boolean DDS_ExclusiveAreaQosPolicy_equals(const DDS_ExclusiveAreaQosPolicy *left,
                                              const DDS_ExclusiveAreaQosPolicy *right);
void DDS_ExclusiveAreaQosPolicy_save(const DDS_ExclusiveAreaQosPolicy *self, const DDS_ExclusiveAreaQosPolicy *base,
                                     QEXXMLSaveContext *dst);
