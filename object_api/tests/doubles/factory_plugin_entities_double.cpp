// The plug-in entries that create a participant's subscribers and readers come with the
// subscriber's wrapper: no test may reach them until then.
#include <gtest/gtest.h>

#include "object_api/domain/factory_plugin_support.h"

DDS_Subscriber *DDSFactoryPluginSupport::createSubscriber(DDS_DomainParticipant *, const DDS_SubscriberQos *,
                                                          const DDS_SubscriberListener *, DDS_StatusMask) {
  ADD_FAILURE() << "subscriber wrappers are not made yet";
  return nullptr;
}
DDS_Subscriber *DDSFactoryPluginSupport::getImplicitSubscriber(DDS_DomainParticipant *) {
  ADD_FAILURE() << "subscriber wrappers are not made yet";
  return nullptr;
}
DDS_DataReader *DDSFactoryPluginSupport::createDataReader(DDS_Subscriber *, DDS_TopicDescription *,
                                                          const DDS_DataReaderQos *, const DDS_DataReaderListener *,
                                                          DDS_StatusMask) {
  ADD_FAILURE() << "reader wrappers are not made yet";
  return nullptr;
}
