// Test-only stand-in for listing a subscriber's readers, which only the monitoring notifications
// use. It comes with the subscriber's reader walk; until then a test that reaches it fails.
#include <gtest/gtest.h>

#include "korvane/dds_subscriber.h"

DDS_ReturnCode_t DDS_Subscriber_get_all_datareaders(DDS_Subscriber *, DDS_DataReaderSeq *) {
  ADD_FAILURE() << "DDS_Subscriber_get_all_datareaders is not available before the subscriber's reader walk exists";
  return DDS_RETCODE_ERROR;
}
