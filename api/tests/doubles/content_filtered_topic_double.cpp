// Test-only stand-ins for making and deleting the content-filtered topic object, which the
// participant's content-filtered topic operations delegate to. They come with the content-filtered
// topic; until then a test that reaches one fails.
#include <gtest/gtest.h>

#include "api/filter/participant_content_filters.h"

DDS_ContentFilteredTopic *DDS_ContentFilteredTopic_createI(DDS_DomainParticipant *, const char *, DDS_Topic *,
                                                           const char *, const DDS_StringSeq *, const char *) {
  ADD_FAILURE() << "DDS_ContentFilteredTopic_createI is not available before the content-filtered topic exists";
  return nullptr;
}

DDS_ReturnCode_t DDS_ContentFilteredTopic_deleteI(DDS_DomainParticipant *, DDS_ContentFilteredTopic *) {
  ADD_FAILURE() << "DDS_ContentFilteredTopic_deleteI is not available before the content-filtered topic exists";
  return DDS_RETCODE_ERROR;
}

DDS_ContentFilteredTopic *DDS_ContentFilteredTopic_narrow(DDS_TopicDescription *) {
  ADD_FAILURE() << "DDS_ContentFilteredTopic_narrow is not available before the content-filtered topic exists";
  return nullptr;
}

DDS_Topic *DDS_ContentFilteredTopic_get_related_topic(DDS_ContentFilteredTopic *) {
  ADD_FAILURE() << "DDS_ContentFilteredTopic_get_related_topic is not available before the content-filtered topic "
                   "exists";
  return nullptr;
}

DDS_ReturnCode_t DDS_ContentFilteredTopic_associate_readerI(DDS_Subscriber *, DDS_ContentFilteredTopic *,
                                                            DDS_DataReader *) {
  ADD_FAILURE() << "DDS_ContentFilteredTopic_associate_readerI is not available before the content-filtered topic "
                   "exists";
  return DDS_RETCODE_ERROR;
}
