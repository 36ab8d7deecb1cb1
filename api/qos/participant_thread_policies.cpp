// The participant's thread-bearing policies (receive threads, event thread, table database) and
// the exclusive-area policy: defaults, copy, comparison, checks and the conversions into the
// receive facade's and the active database's properties.
#include "api/base/api_log.h"
#include "api/qos/qos_policy_checks.h"
#include "api/qos/thread_settings_conversions.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// The receive facade's flag word: bit 0 set turns the receiver's flag off.
constexpr int32_t kReceiverFlagDisabled = 0x1;
// The growth increment the conversions give the thread and event tables.
constexpr int32_t kGrowthIncrementUnlimited = -1;
// The active database's property reports an unlimited count of weak references this way.
constexpr int32_t kWeakReferencesUnlimitedWord = 0x0FFFFFFF;
constexpr int32_t kSkiplistLevelMax = 31;

bool inRange(DDS_Long value, DDS_Long low, DDS_Long high) { return value >= low && value <= high; }
bool isPowerOfTwo(DDS_Long value) { return value > 0 && (value & (value - 1)) == 0; }

// The thread fields of a property from settings, and back. A bad rotation is logged by the
// bitmap conversion; the rest is converted all the same.
void threadTo(const DDS_ThreadSettings_t &thread, int32_t *priority, int32_t *stackSize, int32_t *options,
              QEXOsapiCpuBitmap *bitmap) {
  *priority = thread.priority;
  *stackSize = thread.stack_size;
  *options = thread.mask;
  (void)DDS_ThreadSettings_CpuListToBitmap(bitmap, &thread.cpu_list, thread.cpu_rotation);
}

void threadFrom(DDS_ThreadSettings_t *thread, int32_t priority, int32_t stackSize, int32_t options,
                const QEXOsapiCpuBitmap &bitmap) {
  thread->priority = priority;
  thread->stack_size = stackSize;
  thread->mask = options;
  (void)DDS_ThreadSettings_CpuListFromBitmap(&bitmap, &thread->cpu_list, &thread->cpu_rotation);
}

// The copy every thread-bearing policy shares: the other fields by assignment, then the thread
// settings into the destination's own.
template <typename Policy, typename AssignRest>
Policy *copyThreadPolicy(const char *method, Policy *self, const Policy *src, AssignRest assignRest) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, method, src == nullptr, "src", return nullptr);
  assignRest(self, src);
  if (DDS_ThreadSettings_t_copy(&self->thread, &src->thread) == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, "thread_settings");
    return nullptr;
  }
  return self;
}

// Both null equal, one null unequal; else the policy's own comparison.
template <typename Policy, typename Compare>
DDS_Boolean equalsOrNull(const Policy *left, const Policy *right, Compare compare) {
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return compare(*left, *right) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void threadDefaults(DDS_ThreadSettings_t *thread, DDS_Long mask, DDS_Long priority) {
  DDS_ThreadSettings_t_initialize(thread);
  thread->mask = mask;
  thread->priority = priority;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Receive threads
// ---------------------------------------------------------------------------------------------
DDS_ReceiverPoolQosPolicy::DDS_ReceiverPoolQosPolicy()
    : thread(), initial_receive_threads(0), max_receive_threads(0), buffer_size(0), buffer_alignment(0),
      receiver_flag_enabled(0) {
  DDS_ReceiverPoolQosPolicy_initialize(this);
}
DDS_ReceiverPoolQosPolicy::~DDS_ReceiverPoolQosPolicy() { DDS_ReceiverPoolQosPolicy_finalize(this); }
DDS_ReceiverPoolQosPolicy &DDS_ReceiverPoolQosPolicy::operator=(const DDS_ReceiverPoolQosPolicy &src) {
  (void)DDS_ReceiverPoolQosPolicy_copy(this, &src);
  return *this;
}

void DDS_ReceiverPoolQosPolicy_initialize(DDS_ReceiverPoolQosPolicy *self) {
  DDS_ThreadSettings_t_initialize(&self->thread);
  self->initial_receive_threads = 4;
  self->max_receive_threads = -1;
  self->buffer_size = -2;
  self->buffer_alignment = 16;
  self->receiver_flag_enabled = DDS_BOOLEAN_TRUE;
}

void DDS_ReceiverPoolQosPolicy_get_default(DDS_ReceiverPoolQosPolicy *self) {
  DDS_ReceiverPoolQosPolicy_initialize(self);
  threadDefaults(&self->thread, DDS_THREAD_SETTINGS_FLOATING_POINT | DDS_THREAD_SETTINGS_STDIO,
                 DDS_THREAD_PRIORITY_ABOVE_NORMAL);
}

void DDS_ReceiverPoolQosPolicy_finalize(DDS_ReceiverPoolQosPolicy *self) { DDS_ThreadSettings_t_finalize(&self->thread); }

DDS_ReceiverPoolQosPolicy *DDS_ReceiverPoolQosPolicy_copy(DDS_ReceiverPoolQosPolicy *self,
                                                          const DDS_ReceiverPoolQosPolicy *src) {
  return copyThreadPolicy("DDS_ReceiverPoolQosPolicy_copy", self, src,
                          [](DDS_ReceiverPoolQosPolicy *d, const DDS_ReceiverPoolQosPolicy *s) {
                            d->initial_receive_threads = s->initial_receive_threads;
                            d->max_receive_threads = s->max_receive_threads;
                            d->buffer_size = s->buffer_size;
                            d->buffer_alignment = s->buffer_alignment;
                            d->receiver_flag_enabled = s->receiver_flag_enabled;
                          });
}

DDS_Boolean DDS_ReceiverPoolQosPolicy_equals(const DDS_ReceiverPoolQosPolicy *left,
                                             const DDS_ReceiverPoolQosPolicy *right) {
  return equalsOrNull(left, right, [](const DDS_ReceiverPoolQosPolicy &l, const DDS_ReceiverPoolQosPolicy &r) {
    return DDS_ThreadSettings_is_equal(&l.thread, &r.thread) && l.buffer_size == r.buffer_size &&
           l.buffer_alignment == r.buffer_alignment && l.initial_receive_threads == r.initial_receive_threads &&
           l.receiver_flag_enabled == r.receiver_flag_enabled && l.max_receive_threads == r.max_receive_threads;
  });
}

DDS_Boolean DDS_ReceiverPoolQosPolicy_is_consistentI(const DDS_ReceiverPoolQosPolicy *self) {
  const char *const METHOD = "DDS_ReceiverPoolQosPolicy_is_consistentI";
  DDSQosCheck check(SUB, METHOD);
  return check.rule(DDS_ThreadSettings_is_consistentI(&self->thread), "thread") &&
         check.rule(inRange(self->initial_receive_threads, 1, 10000), "initial_receive_threads") &&
         check.rule(self->max_receive_threads == -1 || self->initial_receive_threads <= self->max_receive_threads,
                    "initial_receive_threads", "max_receive_threads") &&
         check.rule(self->max_receive_threads == -1 || inRange(self->max_receive_threads, 1, 10000),
                    "max_receive_threads") &&
         check.rule((self->buffer_size >= 1 || self->buffer_size == -2) && self->buffer_size <= 0x40000000,
                    "buffer_size") &&
         check.rule(inRange(self->buffer_alignment, 1, 1024), "alignment") &&
         check.rule(isPowerOfTwo(self->buffer_alignment), "alignment");
}

void DDS_ReceiverPoolQosPolicy_to_presentation_qos_policy(const DDS_ReceiverPoolQosPolicy *self,
                                                          COMMENDActiveFacadeProperty *dst) {
  if (self->receiver_flag_enabled) {
    dst->receiverProperty.flags &= ~kReceiverFlagDisabled;
  } else {
    dst->receiverProperty.flags |= kReceiverFlagDisabled;
  }
  threadTo(self->thread, &dst->receiveThreadPriority, &dst->receiveThreadStackSize, &dst->receiveThreadOptions,
           &dst->receiveThreadCpuSettings);
  dst->receiveBufferSize = self->buffer_size;
  dst->receiveBufferAlignment = self->buffer_alignment;
  dst->threadTableAllocation.initial = self->initial_receive_threads;
  dst->threadTableAllocation.maximal = self->max_receive_threads;
  dst->threadTableAllocation.increment = kGrowthIncrementUnlimited;
}

void DDS_ReceiverPoolQosPolicy_from_presentation_qos_policy(DDS_ReceiverPoolQosPolicy *self,
                                                            const COMMENDActiveFacadeProperty *src) {
  self->receiver_flag_enabled = (src->receiverProperty.flags & kReceiverFlagDisabled) == 0;
  threadFrom(&self->thread, src->receiveThreadPriority, src->receiveThreadStackSize, src->receiveThreadOptions,
             src->receiveThreadCpuSettings);
  self->buffer_size = src->receiveBufferSize;
  self->buffer_alignment = src->receiveBufferAlignment;
  self->initial_receive_threads = src->threadTableAllocation.initial;
  self->max_receive_threads = src->threadTableAllocation.maximal;
}

// ---------------------------------------------------------------------------------------------
// Event thread
// ---------------------------------------------------------------------------------------------
DDS_EventQosPolicy::DDS_EventQosPolicy() : thread(), initial_count(0), max_count(0) {
  DDS_EventQosPolicy_initialize(this);
}
DDS_EventQosPolicy::~DDS_EventQosPolicy() { DDS_EventQosPolicy_finalize(this); }
DDS_EventQosPolicy &DDS_EventQosPolicy::operator=(const DDS_EventQosPolicy &src) {
  (void)DDS_EventQosPolicy_copy(this, &src);
  return *this;
}

void DDS_EventQosPolicy_initialize(DDS_EventQosPolicy *self) {
  DDS_ThreadSettings_t_initialize(&self->thread);
  self->initial_count = 256;
  self->max_count = -1;
}

void DDS_EventQosPolicy_get_default(DDS_EventQosPolicy *self) {
  DDS_EventQosPolicy_initialize(self);
  threadDefaults(&self->thread, DDS_THREAD_SETTINGS_FLOATING_POINT | DDS_THREAD_SETTINGS_STDIO,
                 DDS_THREAD_PRIORITY_BELOW_NORMAL);
}

void DDS_EventQosPolicy_finalize(DDS_EventQosPolicy *self) { DDS_ThreadSettings_t_finalize(&self->thread); }

DDS_EventQosPolicy *DDS_EventQosPolicy_copy(DDS_EventQosPolicy *self, const DDS_EventQosPolicy *src) {
  return copyThreadPolicy("DDS_EventQosPolicy_copy", self, src, [](DDS_EventQosPolicy *d, const DDS_EventQosPolicy *s) {
    d->initial_count = s->initial_count;
    d->max_count = s->max_count;
  });
}

DDS_Boolean DDS_EventQosPolicy_equals(const DDS_EventQosPolicy *left, const DDS_EventQosPolicy *right) {
  return equalsOrNull(left, right, [](const DDS_EventQosPolicy &l, const DDS_EventQosPolicy &r) {
    return l.initial_count == r.initial_count && l.max_count == r.max_count &&
           DDS_ThreadSettings_is_equal(&l.thread, &r.thread);
  });
}

DDS_Boolean DDS_EventQosPolicy_is_consistentI(const DDS_EventQosPolicy *self) {
  DDSQosCheck check(SUB, "DDS_EventQosPolicy_is_consistentI");
  return check.rule(inRange(self->initial_count, 1, 1000000), "initial_count") &&
         check.rule(self->max_count == -1 || inRange(self->max_count, 1, 1000000), "max_count") &&
         check.rule(self->max_count < 0 || self->initial_count <= self->max_count, "max_count", "initial_count") &&
         check.rule(DDS_ThreadSettings_is_consistentI(&self->thread), "thread");
}

void DDS_EventQosPolicy_to_presentation_qos_policy(const DDS_EventQosPolicy *self, COMMENDActiveFacadeProperty *dst) {
  QEXEventActiveGeneratorProperty &generator = dst->activeEventGeneratorProperty;
  threadTo(self->thread, &generator.threadPriority, &generator.threadStackSize, &generator.threadOptions,
           &generator.threadCpuBitmap);
  generator.eventPoolGrowth.initial = self->initial_count;
  generator.eventPoolGrowth.maximal = self->max_count;
  generator.eventPoolGrowth.increment = kGrowthIncrementUnlimited;
}

void DDS_EventQosPolicy_from_presentation_qos_policy(DDS_EventQosPolicy *self, const COMMENDActiveFacadeProperty *src) {
  const QEXEventActiveGeneratorProperty &generator = src->activeEventGeneratorProperty;
  threadFrom(&self->thread, generator.threadPriority, generator.threadStackSize, generator.threadOptions,
             generator.threadCpuBitmap);
  self->initial_count = generator.eventPoolGrowth.initial;
  self->max_count = generator.eventPoolGrowth.maximal;
}

// ---------------------------------------------------------------------------------------------
// Table database
// ---------------------------------------------------------------------------------------------
DDS_DatabaseQosPolicy::DDS_DatabaseQosPolicy()
    : thread(), shutdown_timeout(), cleanup_period(), shutdown_cleanup_period(), initial_records(0),
      max_skiplist_level(0), table_allocation_block_size(0), max_weak_references(0), initial_weak_references(0) {
  DDS_DatabaseQosPolicy_initialize(this);
}
DDS_DatabaseQosPolicy::~DDS_DatabaseQosPolicy() { DDS_DatabaseQosPolicy_finalize(this); }
DDS_DatabaseQosPolicy &DDS_DatabaseQosPolicy::operator=(const DDS_DatabaseQosPolicy &src) {
  (void)DDS_DatabaseQosPolicy_copy(this, &src);
  return *this;
}

void DDS_DatabaseQosPolicy_initialize(DDS_DatabaseQosPolicy *self) {
  DDS_ThreadSettings_t_initialize(&self->thread);
  self->shutdown_timeout = DDS_Duration_t{15, 0};
  self->cleanup_period = DDS_Duration_t{61, 0};
  self->shutdown_cleanup_period = DDS_Duration_t{1, 0};
  self->initial_records = 1024;
  self->max_skiplist_level = 7;
  self->table_allocation_block_size = 48;
  self->max_weak_references = -1;
  self->initial_weak_references = 2049;
}

void DDS_DatabaseQosPolicy_get_default(DDS_DatabaseQosPolicy *self) {
  DDS_DatabaseQosPolicy_initialize(self);
  threadDefaults(&self->thread, DDS_THREAD_SETTINGS_STDIO, DDS_THREAD_PRIORITY_LOW);
}

void DDS_DatabaseQosPolicy_finalize(DDS_DatabaseQosPolicy *self) { DDS_ThreadSettings_t_finalize(&self->thread); }

DDS_DatabaseQosPolicy *DDS_DatabaseQosPolicy_copy(DDS_DatabaseQosPolicy *self, const DDS_DatabaseQosPolicy *src) {
  return copyThreadPolicy("DDS_DatabaseQosPolicy_copy", self, src,
                          [](DDS_DatabaseQosPolicy *d, const DDS_DatabaseQosPolicy *s) {
                            d->shutdown_timeout = s->shutdown_timeout;
                            d->cleanup_period = s->cleanup_period;
                            d->shutdown_cleanup_period = s->shutdown_cleanup_period;
                            d->initial_records = s->initial_records;
                            d->max_skiplist_level = s->max_skiplist_level;
                            d->table_allocation_block_size = s->table_allocation_block_size;
                            d->max_weak_references = s->max_weak_references;
                            d->initial_weak_references = s->initial_weak_references;
                          });
}

DDS_Boolean DDS_DatabaseQosPolicy_equals(const DDS_DatabaseQosPolicy *left, const DDS_DatabaseQosPolicy *right) {
  return equalsOrNull(left, right, [](const DDS_DatabaseQosPolicy &l, const DDS_DatabaseQosPolicy &r) {
    return DDS_ThreadSettings_is_equal(&l.thread, &r.thread) &&
           DDS_Duration_compare(&l.shutdown_timeout, &r.shutdown_timeout) == 0 &&
           DDS_Duration_compare(&l.cleanup_period, &r.cleanup_period) == 0 &&
           DDS_Duration_compare(&l.shutdown_cleanup_period, &r.shutdown_cleanup_period) == 0 &&
           l.initial_records == r.initial_records && l.max_skiplist_level == r.max_skiplist_level &&
           l.table_allocation_block_size == r.table_allocation_block_size &&
           l.initial_weak_references == r.initial_weak_references && l.max_weak_references == r.max_weak_references;
  });
}

DDS_Boolean DDS_DatabaseQosPolicy_is_consistentI(const DDS_DatabaseQosPolicy *self) {
  DDSQosCheck check(SUB, "DDS_DatabaseQosPolicy_is_consistentI");
  return check.rule(DDS_ThreadSettings_is_consistentI(&self->thread), "thread") &&
         check.rule(!DDSQosDuration_isNegative(self->shutdown_timeout), "shutdown_timeout") &&
         check.rule(DDSQosDuration_isWithinYear(self->cleanup_period), "cleanup_period") &&
         check.rule(DDSQosDuration_isWithinYear(self->shutdown_cleanup_period), "shutdown_cleanup_period") &&
         check.rule(inRange(self->initial_records, 1, 10000000), "initial_records") &&
         check.rule(inRange(self->max_skiplist_level, 1, kSkiplistLevelMax), "max_skiplist_level") &&
         check.rule(inRange(self->table_allocation_block_size, 1, 10000000), "table_allocation_block_size") &&
         check.rule(inRange(self->initial_weak_references, 1, 100000000), "initial_weak_references") &&
         check.rule(self->max_weak_references < 0 || self->initial_weak_references <= self->max_weak_references,
                    "initial_weak_references", "max_weak_references") &&
         check.rule(self->max_weak_references == -1 || inRange(self->max_weak_references, 1, 100000000),
                    "max_weak_references");
}

void DDS_DatabaseQosPolicy_to_presentation_qos_policy(const DDS_DatabaseQosPolicy *self,
                                                      COMMENDActiveFacadeProperty *dst) {
  DDS_Duration_to_ntp_time(&self->shutdown_cleanup_period, &dst->shutdownPollPeriod);
}

void DDS_DatabaseQosPolicy_from_presentation_qos_policy(DDS_DatabaseQosPolicy *self,
                                                        const COMMENDActiveFacadeProperty *src) {
  DDS_Duration_from_ntp_time(&self->shutdown_cleanup_period, &src->shutdownPollPeriod);
}

void DDS_DatabaseQosPolicy_to_active_database_property(const DDS_DatabaseQosPolicy *self,
                                                       QEXEventActiveDatabaseProperty *dst, int32_t domainId,
                                                       int32_t participantId, int32_t participantIdIsIndex) {
  QEXEventActiveDatabaseProperty_getDefault(dst);
  REDADatabaseProperty &db = dst->databaseProperty;
  db.weakReferenceCountInit = self->initial_weak_references;
  db.weakReferenceCountMax = self->max_weak_references < 0 ? -1 : self->max_weak_references;
  db.growth.initial = self->table_allocation_block_size;
  db.maxSkiplistLevel =
      static_cast<int8_t>(self->max_skiplist_level > kSkiplistLevelMax ? kSkiplistLevelMax : self->max_skiplist_level);
  db.initialRecordCount = self->initial_records;
  threadTo(self->thread, &dst->threadPriority, &dst->threadStackSize, &dst->threadOptions, &dst->threadCpuBitmap);
  DDS_Duration_to_ntp_time(&self->cleanup_period, &dst->cleanupPeriod);
  dst->domainId = domainId;
  dst->participantId = participantId;
  dst->participantIdIsIndex = participantIdIsIndex;
}

void DDS_DatabaseQosPolicy_from_active_database_property(DDS_DatabaseQosPolicy *self,
                                                         const QEXEventActiveDatabaseProperty *src) {
  const REDADatabaseProperty &db = src->databaseProperty;
  self->initial_weak_references = db.weakReferenceCountInit;
  self->max_weak_references = db.weakReferenceCountMax == kWeakReferencesUnlimitedWord ? -1 : db.weakReferenceCountMax;
  self->table_allocation_block_size = db.growth.initial;
  self->max_skiplist_level = db.maxSkiplistLevel;
  self->initial_records = db.initialRecordCount;
  threadFrom(&self->thread, src->threadPriority, src->threadStackSize, src->threadOptions, src->threadCpuBitmap);
  DDS_Duration_from_ntp_time(&self->cleanup_period, &src->cleanupPeriod);
}

// ---------------------------------------------------------------------------------------------
// Exclusive area
// ---------------------------------------------------------------------------------------------
void DDS_ExclusiveAreaQosPolicy_get_default(DDS_ExclusiveAreaQosPolicy *self) {
  self->use_shared_exclusive_area = DDS_BOOLEAN_FALSE;
  self->level = -1;
}

DDS_Boolean DDS_ExclusiveAreaQosPolicy_equals(const DDS_ExclusiveAreaQosPolicy *left,
                                              const DDS_ExclusiveAreaQosPolicy *right) {
  return equalsOrNull(left, right, [](const DDS_ExclusiveAreaQosPolicy &l, const DDS_ExclusiveAreaQosPolicy &r) {
    return l.use_shared_exclusive_area == r.use_shared_exclusive_area && l.level == r.level;
  });
}
