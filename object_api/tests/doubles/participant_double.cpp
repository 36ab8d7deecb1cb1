// Until the tests that stand a bound object in for a participant move to real participants: the
// participant a test bound to the function-interface participant.
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/tests/doubles/wrapper_doubles.h"

DDSDomainParticipant *DDSDomainParticipant_impl_interface_ofI(DDS_DomainParticipant *participant) {
  return static_cast<DDSDomainParticipant *>(korvane::test::WrapperDoubles::find(participant));
}
