// Test-only stand-ins for the topic-query request's conversions, which the built-in channel
// forwarder calls for service id 1 of the service-request channel. They come with the
// asynchronous wait sets; until then a test that reaches one fails.
#include <gtest/gtest.h>

#include "api/domain/participant_builtin_channel.h"

DDS_Boolean DDS_TopicQueryBuiltinChannelPlugin_transformSampleToPres(void *, void *, const DDS_ServiceRequest *) {
  ADD_FAILURE() << "DDS_TopicQueryBuiltinChannelPlugin_transformSampleToPres is not available before the "
                   "asynchronous wait sets exist";
  return DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TopicQueryBuiltinChannelPlugin_returnPresSampleLoan(void *, void *) {
  ADD_FAILURE() << "DDS_TopicQueryBuiltinChannelPlugin_returnPresSampleLoan is not available before the "
                   "asynchronous wait sets exist";
  return DDS_BOOLEAN_FALSE;
}
