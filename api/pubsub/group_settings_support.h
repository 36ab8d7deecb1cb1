// Scopes shared by the publisher's and the subscriber's settings: the entity's log context with
// one activity entry, the factory's lock around a profile lookup, and an owned name copy.
#pragma once

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_factory.h"
#include "containers/logger.h"
#include "korvane/dds_string.h"

// The entity context and an activity entry, left again in reverse order at the end of the scope.
class DDS_GroupActivityScope {
 public:
  DDS_GroupActivityScope(DDS_DomainEntity *entity, const QEXLogMessage *activity, DDS_Long value = 0,
                         const char *word = nullptr)
      : activity_(activity) {
    context_ = entity != nullptr ? DDS_DomainEntity_enter_contextI(entity, nullptr) : nullptr;
    activityContext_ = ADVLOGContext_enter(context_, activity_, value, word);
  }
  ~DDS_GroupActivityScope() {
    if (activityContext_ != nullptr) {
      ADVLOGContext_leave(activityContext_, activity_);
    }
    if (context_ != nullptr) {
      DDS_DomainEntity_leave_contextI(context_);
    }
  }
  DDS_GroupActivityScope(const DDS_GroupActivityScope &) = delete;
  DDS_GroupActivityScope &operator=(const DDS_GroupActivityScope &) = delete;

 private:
  const QEXLogMessage *activity_;
  REDAWorker *context_{};
  REDAWorker *activityContext_{};
};

// The factory's lock for the scope of a profile operation; an unlock failure is logged with
// "!%s" and unlockText under method. unlock() gives it back early and tells whether that worked.
class DDS_GroupFactoryLock {
 public:
  DDS_GroupFactoryLock(DDS_DomainParticipantFactory *factory, uint32_t submodule, const char *method,
                       const QEXLogMessage *anyFailure, const char *unlockText)
      : factory_(factory), submodule_(submodule), method_(method), anyFailure_(anyFailure), unlockText_(unlockText) {
    locked_ = factory_ != nullptr && DDS_DomainParticipantFactory_lockI(factory_) == DDS_RETCODE_OK;
    if (!locked_) {
      DDSLog_error(submodule_, method_, anyFailure_, "lock factory");
    }
  }
  ~DDS_GroupFactoryLock() { unlock(); }
  DDS_GroupFactoryLock(const DDS_GroupFactoryLock &) = delete;
  DDS_GroupFactoryLock &operator=(const DDS_GroupFactoryLock &) = delete;
  bool ok() const { return locked_; }
  DDS_DomainParticipantFactory *factory() const { return factory_; }
  bool unlock() {
    if (!locked_) {
      return true;
    }
    locked_ = false;
    if (DDS_DomainParticipantFactory_unlockI(factory_) != DDS_RETCODE_OK) {
      DDSLog_error(submodule_, method_, anyFailure_, unlockText_);
      return false;
    }
    return true;
  }

 private:
  DDS_DomainParticipantFactory *factory_;
  uint32_t submodule_;
  const char *method_;
  const QEXLogMessage *anyFailure_;
  const char *unlockText_;
  bool locked_{};
};

// An owned copy of a string (null for null), freed at the end of the scope.
class DDS_GroupOwnedString {
 public:
  DDS_GroupOwnedString() = default;
  ~DDS_GroupOwnedString() { DDS_String_free(value_); }
  DDS_GroupOwnedString(const DDS_GroupOwnedString &) = delete;
  DDS_GroupOwnedString &operator=(const DDS_GroupOwnedString &) = delete;
  // False when a non-null source could not be copied.
  bool assign(const char *source) {
    DDS_String_free(value_);
    value_ = source != nullptr ? DDS_String_dup(source) : nullptr;
    return source == nullptr || value_ != nullptr;
  }
  const char *get() const { return value_; }
  // Hands the copy over; the scope no longer frees it.
  char *release() {
    char *v = value_;
    value_ = nullptr;
    return v;
  }

 private:
  char *value_{};
};
