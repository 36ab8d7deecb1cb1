// Test-only stand-ins for what the built-in entities' enabling calls on the service-request
// channel, the built-in groups and the QoS of the participant-message endpoints. They come with
// the conditions and built-in entities; until then a test that reaches one fails (tests keep the
// built-in entities off).
#include <gtest/gtest.h>

#include "api/builtin/builtin_entities.h"

bool DDS_Builtin_assert_service_request_internal_topics(DDS_Builtin *, DDS_DomainParticipant *) {
  ADD_FAILURE() << "DDS_Builtin_assert_service_request_internal_topics is not available before the built-in "
                   "entities exist";
  return false;
}

bool DDS_Builtin_create_service_request_datareader(DDS_Builtin *, DDS_DomainParticipant *, DDS_Boolean) {
  ADD_FAILURE() << "DDS_Builtin_create_service_request_datareader is not available before the built-in entities "
                   "exist";
  return false;
}

DDS_DataWriter *DDS_Builtin_create_service_request_datawriter(DDS_Builtin *, DDS_DomainParticipant *, DDS_Boolean) {
  ADD_FAILURE() << "DDS_Builtin_create_service_request_datawriter is not available before the built-in entities "
                   "exist";
  return nullptr;
}

bool DDS_Builtin_get_participant_stateless_datareader_qosI(DDS_Builtin *, DDS_DataReaderQos *,
                                                           DDS_DomainParticipant *) {
  ADD_FAILURE() << "DDS_Builtin_get_participant_stateless_datareader_qosI is not available before the built-in "
                   "entities exist";
  return false;
}

bool DDS_Builtin_get_participant_stateless_datawriter_qosI(DDS_Builtin *, DDS_DataWriterQos *,
                                                           DDS_DomainParticipant *) {
  ADD_FAILURE() << "DDS_Builtin_get_participant_stateless_datawriter_qosI is not available before the built-in "
                   "entities exist";
  return false;
}

bool DDS_Builtin_get_participant_secure_volatile_message_datareader_qosI(DDS_Builtin *, DDS_DataReaderQos *,
                                                                         DDS_DomainParticipant *) {
  ADD_FAILURE() << "DDS_Builtin_get_participant_secure_volatile_message_datareader_qosI is not available before "
                   "the built-in entities exist";
  return false;
}

bool DDS_Builtin_get_participant_secure_volatile_message_datawriter_qosI(DDS_Builtin *, DDS_DataWriterQos *,
                                                                         DDS_DomainParticipant *) {
  ADD_FAILURE() << "DDS_Builtin_get_participant_secure_volatile_message_datawriter_qosI is not available before "
                   "the built-in entities exist";
  return false;
}

bool DDS_Builtin_get_service_request_cache_datareader_qosI(DDS_Builtin *, const DDS_DomainParticipantQos *,
                                                           DDS_DataReaderQos *) {
  ADD_FAILURE() << "DDS_Builtin_get_service_request_cache_datareader_qosI is not available before the built-in "
                   "entities exist";
  return false;
}

bool DDS_Builtin_get_participant_stateless_message_cache_datareader_qosI(DDS_Builtin *,
                                                                         const DDS_DomainParticipantQos *,
                                                                         DDS_DataReaderQos *) {
  ADD_FAILURE() << "DDS_Builtin_get_participant_stateless_message_cache_datareader_qosI is not available before "
                   "the built-in entities exist";
  return false;
}
