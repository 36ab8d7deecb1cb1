// Test-only stand-ins for the publish/subscribe service module's QoS getter and tear-down, which
// the participant record calls. They come with the participant internals; until then no test may
// reach them, so each fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/domain_participant.h"

void DDS_DomainParticipantService_get_qos(DDS_DomainParticipantService *, DDS_DomainParticipantQos *, REDAWorker *) {
  ADD_FAILURE() << "DDS_DomainParticipantService_get_qos is not available before the participant internals exist";
}

DDS_ReturnCode_t DDS_DomainParticipantService_prefinalize(DDS_DomainParticipantService *, PRESParticipant *,
                                                          REDAWorker *) {
  ADD_FAILURE() << "DDS_DomainParticipantService_prefinalize is not available before the participant internals "
                   "exist";
  return DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_DomainParticipantService_finalize(DDS_DomainParticipantService *, PRESParticipant *,
                                                       REDAWorker *) {
  ADD_FAILURE() << "DDS_DomainParticipantService_finalize is not available before the participant internals exist";
  return DDS_RETCODE_ERROR;
}
