// The frame the participant's discovery-control operations share once their arguments were
// checked: the enabled check where the operation makes one, the calling thread's worker, the
// legality check where the operation makes one, then the participant's context and the
// operation's activity, left again when the body returns.
#pragma once

#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/pubsub/group_settings_support.h"
#include "platform/log.h"

struct DDS_DiscoveryControlFrame {
  bool checkEnabled;
  bool checkLegal;
  const QEXLogMessage *activity;
  DDS_Long activityValue;
  const char *activityWord;
};

// The frame's own failures, logged under the operation's name: NOT_ENABLED ("not enabled"),
// ERROR (no worker) or ILLEGAL_OPERATION ("INTERNAL ERROR: illegal operation"); OK to go on.
DDS_ReturnCode_t DDS_DomainParticipant_enter_discovery_controlI(DDS_DomainParticipant *self, const char *method,
                                                                const DDS_DiscoveryControlFrame &frame,
                                                                REDAWorker **worker);

// Runs body(worker) in the frame: its result, or the frame's failure without calling it.
template <typename Body>
DDS_ReturnCode_t DDS_DomainParticipant_run_discovery_controlI(DDS_DomainParticipant *self, const char *method,
                                                              const DDS_DiscoveryControlFrame &frame, Body body) {
  REDAWorker *worker = nullptr;
  const DDS_ReturnCode_t rc = DDS_DomainParticipant_enter_discovery_controlI(self, method, frame, &worker);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  DDS_GroupActivityScope scope(&self->_entity, frame.activity, frame.activityValue, frame.activityWord);
  return body(worker);
}
