// Test-only stand-in for the participant's network-interface listener, whose address the
// participant record hands to the transports. It comes with participant creation; until then no
// test may reach it, so it fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/domain_participant.h"

void DDS_DomainParticipant_onNetworkInterfaceChanged(void *, ZOVA_Transport_Plugin *, const ZOVA_Transport_Interface *) {
  ADD_FAILURE() << "DDS_DomainParticipant_onNetworkInterfaceChanged is not available before participant creation "
                   "exists";
}
