// Test-only stand-ins for the monitoring hooks' four status callbacks, which the service module's
// status listener installs. They come with the monitoring hooks; until then no test may reach
// them, so each fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/participant_service.h"

void DDS_DomainParticipantMonitoring_onNewWriterLocatorPair(void *, const MIGRtpsGuid *, const QEXNetioLocator *,
                                                             REDAWorker *) {
  ADD_FAILURE() << "DDS_DomainParticipantMonitoring_onNewWriterLocatorPair is not available before the monitoring "
                   "hooks exist";
}

void DDS_DomainParticipantMonitoring_onDeletedWriterLocatorPair(void *, const MIGRtpsGuid *, const QEXNetioLocator *,
                                                                 REDAWorker *) {
  ADD_FAILURE() << "DDS_DomainParticipantMonitoring_onDeletedWriterLocatorPair is not available before the "
                   "monitoring hooks exist";
}

void DDS_DomainParticipantMonitoring_onNewMatchingPair(void *, const MIGRtpsGuid *, const MIGRtpsGuid *,
                                                        REDAWorker *) {
  ADD_FAILURE() << "DDS_DomainParticipantMonitoring_onNewMatchingPair is not available before the monitoring hooks "
                   "exist";
}

void DDS_DomainParticipantMonitoring_onDeletedMatchingPair(void *, const MIGRtpsGuid *, const MIGRtpsGuid *,
                                                            REDAWorker *) {
  ADD_FAILURE() << "DDS_DomainParticipantMonitoring_onDeletedMatchingPair is not available before the monitoring "
                   "hooks exist";
}
