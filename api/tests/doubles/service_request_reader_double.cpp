// Test-only stand-in for the service-request reader's key lookup, which the service-request
// dispatcher calls for a disposed instance. It comes with the data readers; until then a test
// that reaches it fails.
#include <gtest/gtest.h>

#include "api/base/service_request_dispatcher.h"

DDS_ReturnCode_t DDS_ServiceRequestDataReader_get_key_value(DDS_ServiceRequestDataReader *, DDS_ServiceRequest *,
                                                            const DDS_InstanceHandle_t *) {
  ADD_FAILURE() << "DDS_ServiceRequestDataReader_get_key_value is not available before the data readers exist";
  return DDS_RETCODE_ERROR;
}
