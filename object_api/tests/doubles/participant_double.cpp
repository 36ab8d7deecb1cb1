// Until the participant's wrapper exists: the participant a test bound to the function-interface
// participant.
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/tests/doubles/wrapper_doubles.h"

DDSDomainParticipant *DDSDomainParticipant_impl_interface_ofI(DDS_DomainParticipant *participant) {
  return static_cast<DDSDomainParticipant *>(korvane::test::WrapperDoubles::find(participant));
}

// The participant's creation and deletion come with its wrapper: no test may reach them until
// then.
#include <gtest/gtest.h>

#include "object_api/domain/participant_routes.h"

DDSDomainParticipant *DDSDomainParticipant_impl_createI(DDSDomainParticipantFactory *, DDS_DomainId_t,
                                                        const DDS_DomainParticipantQos &,
                                                        DDSDomainParticipantListener *, DDS_StatusMask) {
  ADD_FAILURE() << "participant wrappers are not made yet";
  return nullptr;
}
DDSDomainParticipant *DDSDomainParticipant_impl_create_disabledI(DDSDomainParticipantFactory *, DDS_DomainId_t,
                                                                 DDS_Boolean *, DDS_Boolean,
                                                                 const DDS_DomainParticipantQos &,
                                                                 DDSDomainParticipantListener *, DDS_StatusMask) {
  ADD_FAILURE() << "participant wrappers are not made yet";
  return nullptr;
}
DDS_ReturnCode_t DDSDomainParticipant_impl_deleteI(DDSDomainParticipant *) {
  ADD_FAILURE() << "participant wrappers are not made yet";
  return DDS_RETCODE_ERROR;
}
DDS_DomainParticipant *DDSDomainParticipant_impl_c_participantI(DDSDomainParticipant *) {
  ADD_FAILURE() << "participant wrappers are not made yet";
  return nullptr;
}
