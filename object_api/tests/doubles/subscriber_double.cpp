// Until the subscriber's wrapper exists: the subscriber a test bound to the function-interface
// subscriber.
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/tests/doubles/wrapper_doubles.h"

DDSSubscriber *DDSSubscriber_impl_interface_ofI(DDS_Subscriber *subscriber) {
  return static_cast<DDSSubscriber *>(korvane::test::WrapperDoubles::find(subscriber));
}

// The rest of the subscriber's wrapper comes with its own class: no test may create, wrap or
// delete a subscriber through the participant until then. No subscriber wrapper is ever built,
// so its area needs no bytes yet.
#include <gtest/gtest.h>

#include "object_api/domain/group_routes.h"

std::size_t DDSSubscriber_impl_get_user_object_sizeI() { return 0; }

DDSSubscriber *DDSSubscriber_impl_createI(DDS_DomainParticipant *, DDS_Boolean *, const DDS_SubscriberQos &,
                                          DDSSubscriberListener *, DDS_StatusMask) {
  ADD_FAILURE() << "subscriber wrappers are not made yet";
  return nullptr;
}
DDS_ReturnCode_t DDSSubscriber_impl_deleteI(DDS_DomainParticipant *, DDSSubscriber *subscriber) {
  if (subscriber == nullptr) return DDS_RETCODE_OK;
  ADD_FAILURE() << "subscriber wrappers are not made yet";
  return DDS_RETCODE_ERROR;
}
DDSSubscriber *DDSSubscriber_impl_wrapI(DDS_Subscriber *) {
  ADD_FAILURE() << "subscriber wrappers are not made yet";
  return nullptr;
}
DDSDataReader *DDSSubscriber_impl_create_datareaderI(DDSSubscriber *, DDSTopicDescription *,
                                                     const DDS_DataReaderQos &, DDSDataReaderListener *,
                                                     DDS_StatusMask) {
  ADD_FAILURE() << "subscriber wrappers are not made yet";
  return nullptr;
}
DDSDataReader *DDSSubscriber_impl_create_datareader_with_profileI(DDSSubscriber *, DDSTopicDescription *,
                                                                  const char *, const char *,
                                                                  DDSDataReaderListener *, DDS_StatusMask) {
  ADD_FAILURE() << "subscriber wrappers are not made yet";
  return nullptr;
}
DDS_ReturnCode_t DDSSubscriber_impl_delete_datareaderI(DDSSubscriber *, DDSDataReader *) {
  ADD_FAILURE() << "subscriber wrappers are not made yet";
  return DDS_RETCODE_ERROR;
}
