// The plug-in entries that create a participant's groups, topics and endpoints come with the
// participant's, publisher's and subscriber's wrappers: no test may reach them until then.
#include <gtest/gtest.h>

#include "object_api/domain/factory_plugin_support.h"

DDS_Publisher *DDSFactoryPluginSupport::createPublisher(DDS_DomainParticipant *, const DDS_PublisherQos *,
                                                        const DDS_PublisherListener *, DDS_StatusMask) {
  ADD_FAILURE() << "publisher wrappers are not made yet";
  return nullptr;
}
DDS_Publisher *DDSFactoryPluginSupport::getImplicitPublisher(DDS_DomainParticipant *) {
  ADD_FAILURE() << "publisher wrappers are not made yet";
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
DDS_DataWriter *DDSFactoryPluginSupport::createDataWriter(DDS_Publisher *, DDS_Topic *, const DDS_DataWriterQos *,
                                                          const DDS_DataWriterListener *, DDS_StatusMask) {
  ADD_FAILURE() << "writer wrappers are not made yet";
  return nullptr;
}
