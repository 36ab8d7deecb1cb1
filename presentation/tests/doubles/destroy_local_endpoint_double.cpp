// Test-only stand-in for destroying a local endpoint with its cursors, which the endpoint
// lifecycle provides. No test may reach it: the tests that destroy endpoints come with that
// lifecycle.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_lifecycle.h"

int PRESPsService_destroyLocalEndpointWithCursor(PRESPsService * /*service*/, int * /*failReason*/, int32_t rwType,
                                                 void * /*rwGroup*/, REDACursor * /*endpointCursor*/,
                                                 REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESPsService_destroyLocalEndpointWithCursor reached (endpoint type " << rwType << ")";
  return 0;
}
