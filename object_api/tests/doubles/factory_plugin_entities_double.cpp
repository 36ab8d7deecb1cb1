// The plug-in entries that create a participant's subscribers, topics and readers come with the
// participant's and subscriber's wrappers: no test may reach them until then.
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
DDS_Topic *DDSFactoryPluginSupport::createTopic(DDS_DomainParticipant *, const char *, const char *,
                                                const DDS_TopicQos *, const DDS_TopicListener *, DDS_StatusMask) {
  ADD_FAILURE() << "participant wrappers are not made yet";
  return nullptr;
}
DDS_TopicDescription *DDSFactoryPluginSupport::createContentFilteredTopic(DDS_DomainParticipant *, const char *,
                                                                          DDS_Topic *, const char *,
                                                                          const DDS_StringSeq *, const char *) {
  ADD_FAILURE() << "participant wrappers are not made yet";
  return nullptr;
}
DDS_DataReader *DDSFactoryPluginSupport::createDataReader(DDS_Subscriber *, DDS_TopicDescription *,
                                                          const DDS_DataReaderQos *, const DDS_DataReaderListener *,
                                                          DDS_StatusMask) {
  ADD_FAILURE() << "reader wrappers are not made yet";
  return nullptr;
}
