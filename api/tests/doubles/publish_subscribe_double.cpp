// Test-only stand-ins for the creation of publishers, subscribers, writers and readers, which the
// default plug-in support entries forward to. They come with the publishers and subscribers;
// until then a test that reaches one fails.
#include <gtest/gtest.h>

#include "api/base/default_plugin_support.h"

DDS_DataReader *DDS_Subscriber_create_datareader(DDS_Subscriber *, DDS_TopicDescription *, const DDS_DataReaderQos *,
                                                 const DDS_DataReaderListener *, DDS_StatusMask) {
  ADD_FAILURE() << "DDS_Subscriber_create_datareader is not available before the data readers exist";
  return nullptr;
}
