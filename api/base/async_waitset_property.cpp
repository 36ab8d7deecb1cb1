// The settings record of the asynchronous wait set: defaults, deep copy, comparison, release.
#include <cstring>

#include "api/base/api_log.h"
#include "korvane/dds_async_waitset.h"
#include "korvane/dds_string.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// Durations are compared field by field and not normalised, so 1 s + 0 ns and 0 s + 1000000000 ns
// count as different.
bool sameDuration(const DDS_Duration_t &a, const DDS_Duration_t &b) {
  return a.sec == b.sec && a.nanosec == b.nanosec;
}

}  // namespace

// The prefix is nulled and then the initializer sets every field, so the destructor finds a record
// it can finalize.
DDS_AsyncWaitSetProperty_t::DDS_AsyncWaitSetProperty_t() : thread_name_prefix(nullptr) {
  DDS_AsyncWaitSetProperty_t_initialize(this);
}

DDS_AsyncWaitSetProperty_t::~DDS_AsyncWaitSetProperty_t() { DDS_AsyncWaitSetProperty_t_finalize(this); }

// Overwrites the fields without releasing what they held, so it belongs on a raw or finalized
// record; on one that still owns a thread name prefix, that string would be lost. A null self is
// logged and returned as null.
DDS_AsyncWaitSetProperty_t *DDS_AsyncWaitSetProperty_t_initialize(DDS_AsyncWaitSetProperty_t *self) {
  DDSLog_checkParameter(SUB, "DDS_AsyncWaitSetProperty_t_initialize", self == nullptr, "self", return nullptr);
  self->waitset_property.max_event_count = 1;
  self->waitset_property.max_event_delay = DDS_DURATION_INFINITE;
  self->thread_pool_size = 1;
  DDS_ThreadSettings_t_initialize(&self->thread_settings);
  self->thread_name_prefix = nullptr;
  self->wait_timeout = DDS_DURATION_INFINITE;
  self->level = 1;
  return self;
}

DDS_AsyncWaitSetProperty_t *DDS_AsyncWaitSetProperty_t_copy(DDS_AsyncWaitSetProperty_t *self,
                                                             const DDS_AsyncWaitSetProperty_t *from) {
  static const char *const METHOD = "DDS_AsyncWaitSetProperty_t_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, from == nullptr, "from", return nullptr);
  // Copying a record onto itself stops here, before the prefix would be replaced by its own text.
  if (self == from) return self;
  self->waitset_property = from->waitset_property;
  self->wait_timeout = from->wait_timeout;
  self->level = from->level;
  // A null prefix in the source clears the target's, so an old name does not survive the copy.
  // Nulling the pointer after the free keeps finalize from freeing it a second time.
  if (from->thread_name_prefix == nullptr) {
    DDS_String_free(self->thread_name_prefix);
    self->thread_name_prefix = nullptr;
  } else if (DDS_String_replace(&self->thread_name_prefix, from->thread_name_prefix) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "thread_name_prefix");
    return nullptr;
  }
  // When this step fails, the event settings, timeout, level and prefix are already the new ones
  // while thread_pool_size is still the old one. A caller that gets null back must therefore not
  // take the target as unchanged.
  if (DDS_ThreadSettings_t_copy(&self->thread_settings, &from->thread_settings) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "thread_settings");
    return nullptr;
  }
  self->thread_pool_size = from->thread_pool_size;
  return self;
}

DDS_Boolean DDS_AsyncWaitSetProperty_is_equal(const DDS_AsyncWaitSetProperty_t *self,
                                              const DDS_AsyncWaitSetProperty_t *other) {
  static const char *const METHOD = "DDS_AsyncWaitSetProperty_is_equal";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUB, METHOD, other == nullptr, "other", return DDS_BOOLEAN_FALSE);
  const char *a = self->thread_name_prefix;
  const char *b = other->thread_name_prefix;
  // strcmp runs only when both pointers are set. Two null prefixes are equal, but a null prefix
  // and an empty one are not.
  const bool prefixes = (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
  const bool equal = self->waitset_property.max_event_count == other->waitset_property.max_event_count &&
                     sameDuration(self->waitset_property.max_event_delay, other->waitset_property.max_event_delay) &&
                     sameDuration(self->wait_timeout, other->wait_timeout) && self->level == other->level &&
                     self->thread_pool_size == other->thread_pool_size && prefixes;
  return equal ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_AsyncWaitSetProperty_t_finalize(DDS_AsyncWaitSetProperty_t *self) {
  if (self == nullptr) return;
  DDS_ThreadSettings_t_finalize(&self->thread_settings);
  DDS_String_free(self->thread_name_prefix);
  // With the pointer cleared, a later finalize, such as the destructor's after an explicit call,
  // hands DDS_String_free a null, which it ignores.
  self->thread_name_prefix = nullptr;
}
