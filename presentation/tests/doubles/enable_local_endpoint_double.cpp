// Test-only stand-in for enabling a local endpoint with its cursors, which the endpoint lifecycle
// provides. No test may reach it: the tests that enable endpoints come with that lifecycle.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_lifecycle.h"

int PRESPsService_enableLocalEndpointWithCursor(PRESPsService * /*service*/, int32_t rwType,
                                                const PRESSequenceOctet * /*groupData*/,
                                                const REDAWeakReference * /*partitionWR*/,
                                                const PRESPresentationQosPolicy * /*presentationQos*/,
                                                const PRESAsynchronousPublisherQosPolicy * /*asynchronousPublisher*/,
                                                REDACursor * /*groupCursor*/, REDACursor * /*endpointCursor*/,
                                                REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESPsService_enableLocalEndpointWithCursor reached (endpoint type " << rwType << ")";
  return 0;
}
