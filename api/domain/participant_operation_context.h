// The logging context of a participant operation: the participant entry and one activity entry,
// pushed on construction and popped in reverse by the destructor, on every path.
#pragma once

#include <cstdint>

#include "api/domain/entity.h"
#include "containers/logger.h"

class DDS_DomainParticipantOperationContext {
 public:
  DDS_DomainParticipantOperationContext(DDS_DomainParticipant *self, const QEXLogMessage *activity, int32_t number,
                                        const char *text)
      : context_(DDS_DomainParticipant_enter_contextI(self, nullptr)), activity_(activity) {
    ADVLOGContext_enter(context_, activity_, number, text);
  }
  ~DDS_DomainParticipantOperationContext() {
    ADVLOGContext_leave(context_, activity_);
    DDS_DomainParticipant_leave_contextI(context_);
  }
  DDS_DomainParticipantOperationContext(const DDS_DomainParticipantOperationContext &) = delete;
  DDS_DomainParticipantOperationContext &operator=(const DDS_DomainParticipantOperationContext &) = delete;

  // The context the entries were pushed on, for further entries of the caller's.
  REDAWorker *context() const { return context_; }

 private:
  REDAWorker *context_;
  const QEXLogMessage *activity_;
};
