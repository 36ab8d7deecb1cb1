// Test-only stand-ins for the participant creation and deletion that the default plug-in support
// entries forward to. They come with participant creation; until then no test may reach them, so
// each fails the test that does.
#include <gtest/gtest.h>

#include "api/base/default_plugin_support.h"

DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant(DDS_DomainParticipantFactory *, DDS_DomainId_t,
                                                                       const DDS_DomainParticipantQos *,
                                                                       const DDS_DomainParticipantListener *,
                                                                       DDS_StatusMask) {
  ADD_FAILURE() << "DDS_DomainParticipantFactory_create_participant is not available before participant creation "
                   "exists";
  return nullptr;
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_delete_participant(DDS_DomainParticipantFactory *,
                                                                 DDS_DomainParticipant *) {
  ADD_FAILURE() << "DDS_DomainParticipantFactory_delete_participant is not available before participant creation "
                   "exists";
  return DDS_RETCODE_ERROR;
}
