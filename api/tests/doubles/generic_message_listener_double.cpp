// Test-only stand-in for the listener of the participant's generic-message readers, which the
// built-in entities' enabling hands to those readers when security is on. It comes with the
// security hooks; until then every callback fails the test that reaches it.
#include <gtest/gtest.h>

#include "api/builtin/builtin_entities.h"
#include "korvane/dds_domain_participant_listener.h"

namespace {

void unavailable() {
  ADD_FAILURE() << "DDS_ParticipantGenericMessageListener is not available before the security hooks exist";
}

}  // namespace

const DDS_DataReaderListener DDS_ParticipantGenericMessageListener = {
    nullptr,
    [](void *, DDS_DataReader *, const DDS_RequestedDeadlineMissedStatus *) { unavailable(); },
    [](void *, DDS_DataReader *, const DDS_RequestedIncompatibleQosStatus *) { unavailable(); },
    [](void *, DDS_DataReader *, const DDS_SampleRejectedStatus *) { unavailable(); },
    [](void *, DDS_DataReader *, const DDS_LivelinessChangedStatus *) { unavailable(); },
    [](void *, DDS_DataReader *) { unavailable(); },
    [](void *, DDS_DataReader *, const DDS_SubscriptionMatchedStatus *) { unavailable(); },
    [](void *, DDS_DataReader *, const DDS_SampleLostStatus *) { unavailable(); },
};
