// The steps the participant's channel owners (liveliness, locator ping, security channel) share
// around their presentation channels: the argument check of making one, and a channel operation
// (enable, shutdown) mapped to a return code. method is the owner's operation the messages name.
#pragma once

#include <cstdint>

#include "api/base/api_log.h"
#include "korvane/dds_log.h"
#include "korvane/dds_types.h"
#include "platform/log.h"

struct REDAWorker;

// True after the log of the first argument a channel owner's initialize was given null.
inline bool DDS_DomainParticipantChannel_argumentsMissingI(const char *method, const void *self, const void *qos,
                                                          const void *participant, const void *facade,
                                                          const void *readerGroupEA, const void *writerGroupEA,
                                                          const void *worker) {
  const char *const METHOD = method;
  constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
  DDSLog_precondition(SUB, METHOD, self == (0), return true);
  DDSLog_precondition(SUB, METHOD, qos == (0), return true);
  DDSLog_precondition(SUB, METHOD, participant == (0), return true);
  DDSLog_precondition(SUB, METHOD, facade == (0), return true);
  DDSLog_precondition(SUB, METHOD, readerGroupEA == (0), return true);
  DDSLog_precondition(SUB, METHOD, writerGroupEA == (0), return true);
  DDSLog_precondition(SUB, METHOD, worker == (0), return true);
  return false;
}

// operation(channel, worker): 0, or ERROR after the log of failure with what (the channel's name).
template <typename Channel>
DDS_ReturnCode_t DDS_DomainParticipantChannel_runI(int (*operation)(Channel *, REDAWorker *), Channel *channel,
                                                   REDAWorker *worker, const QEXLogMessage *failure,
                                                   const char *what, const char *method) {
  if (!operation(channel, worker)) {
    DDSLog_error(DDS_SUBMODULE_MASK_DOMAIN, method, failure, what);
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}
