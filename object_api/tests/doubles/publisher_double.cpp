// The publisher's wrapper comes with its own class: no test may create, wrap or delete a
// publisher through the participant until then. No publisher wrapper is ever built, so its area
// needs no bytes yet.
#include <gtest/gtest.h>

#include "object_api/domain/group_routes.h"

std::size_t DDSPublisher_impl_get_user_object_sizeI() { return 0; }

DDSPublisher *DDSPublisher_impl_createI(DDS_DomainParticipant *, DDS_Boolean *, const DDS_PublisherQos &,
                                        DDSPublisherListener *, DDS_StatusMask) {
  ADD_FAILURE() << "publisher wrappers are not made yet";
  return nullptr;
}
DDS_ReturnCode_t DDSPublisher_impl_deleteI(DDS_DomainParticipant *, DDSPublisher *publisher) {
  if (publisher == nullptr) return DDS_RETCODE_OK;
  ADD_FAILURE() << "publisher wrappers are not made yet";
  return DDS_RETCODE_ERROR;
}
DDSPublisher *DDSPublisher_impl_wrapI(DDS_Publisher *) {
  ADD_FAILURE() << "publisher wrappers are not made yet";
  return nullptr;
}
DDSPublisher *DDSPublisher_impl_interface_ofI(DDS_Publisher *publisher) {
  if (publisher != nullptr) ADD_FAILURE() << "publisher wrappers are not made yet";
  return nullptr;
}
DDSDataWriter *DDSPublisher_impl_create_datawriterI(DDSPublisher *, DDSTopic *, const DDS_DataWriterQos &,
                                                    DDSDataWriterListener *, DDS_StatusMask) {
  ADD_FAILURE() << "publisher wrappers are not made yet";
  return nullptr;
}
DDSDataWriter *DDSPublisher_impl_create_datawriter_with_profileI(DDSPublisher *, DDSTopic *, const char *,
                                                                 const char *, DDSDataWriterListener *,
                                                                 DDS_StatusMask) {
  ADD_FAILURE() << "publisher wrappers are not made yet";
  return nullptr;
}
DDS_ReturnCode_t DDSPublisher_impl_delete_datawriterI(DDSPublisher *, DDSDataWriter *) {
  ADD_FAILURE() << "publisher wrappers are not made yet";
  return DDS_RETCODE_ERROR;
}
