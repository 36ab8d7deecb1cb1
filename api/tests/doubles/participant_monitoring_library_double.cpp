// Test-only stand-ins for the monitoring library support behind the participant's monitoring
// entry points. A participant reaches them only when its QoS names a monitoring library; until
// that support exists no test may, so each fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/participant_monitoring.h"

void *DDS_DomainParticipantMonitoring_initializeBrevanta(const char *, void *) {
  ADD_FAILURE() << "DDS_DomainParticipantMonitoring_initializeBrevanta is not available before the monitoring "
                   "library support exists";
  return nullptr;
}

void DDS_DomainParticipantMonitoring_finalizeBrevanta(const char *, void *, void *) {
  ADD_FAILURE() << "DDS_DomainParticipantMonitoring_finalizeBrevanta is not available before the monitoring "
                   "library support exists";
}

DDS_ReturnCode_t DDS_DomainParticipantMonitoring_attach_libraryI(DDS_DomainParticipantMonitoring *,
                                                                 DDS_DomainParticipant *) {
  ADD_FAILURE() << "DDS_DomainParticipantMonitoring_attach_libraryI is not available before the monitoring "
                   "library support exists";
  return DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_DomainParticipantMonitoring_detach_libraryI(DDS_DomainParticipantMonitoring *,
                                                                 DDS_DomainParticipant *) {
  ADD_FAILURE() << "DDS_DomainParticipantMonitoring_detach_libraryI is not available before the monitoring "
                   "library support exists";
  return DDS_RETCODE_ERROR;
}

void DDS_DomainParticipantMonitoring_release_libraryI(DDS_DomainParticipantMonitoring *) {
  ADD_FAILURE() << "DDS_DomainParticipantMonitoring_release_libraryI is not available before the monitoring "
                   "library support exists";
}

void DDS_DomainParticipantMonitoring_notify_contained_entitiesI(DDS_DomainParticipantMonitoring *,
                                                                DDS_DomainParticipant *, DDS_Boolean) {
  ADD_FAILURE() << "DDS_DomainParticipantMonitoring_notify_contained_entitiesI is not available before the "
                   "monitoring library support exists";
}

void DDS_DomainParticipantMonitoring_notify_group_entitiesI(DDS_DomainParticipantMonitoring *, DDS_Publisher *,
                                                            DDS_Subscriber *, DDS_Boolean) {
  ADD_FAILURE() << "DDS_DomainParticipantMonitoring_notify_group_entitiesI is not available before the "
                   "monitoring library support exists";
}
