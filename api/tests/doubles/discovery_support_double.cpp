// Test-only stand-ins for the registration of user discovery plug-ins with a participant, which
// the configurator calls for each plug-in its load lists name. They come with the discovery
// plug-in support operations; until then a test that reaches them fails.
#include <gtest/gtest.h>

#include "api/domain/participant_discovery_plugins.h"

DDS_ReturnCode_t ZOVA_Discovery_Support_register_participant_plugin(DDS_DomainParticipant *,
                                                                   ZOVA_Discovery_ParticipantPlugin *) {
  ADD_FAILURE() << "ZOVA_Discovery_Support_register_participant_plugin is not available before the discovery plug-in "
                   "support operations exist";
  return DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t ZOVA_Discovery_Support_register_endpoint_plugin(DDS_DomainParticipant *,
                                                                ZOVA_Discovery_EndpointPlugin *) {
  ADD_FAILURE() << "ZOVA_Discovery_Support_register_endpoint_plugin is not available before the discovery plug-in "
                   "support operations exist";
  return DDS_RETCODE_ERROR;
}
