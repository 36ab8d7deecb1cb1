// Test-only stand-ins for enabling and destroying groups with their cursors, which the endpoint
// lifecycle provides. No test may reach them: the tests that enable or destroy groups come with
// that lifecycle.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_lifecycle.h"

int PRESPsService_enableGroupWithCursor(PRESPsService * /*me*/, int32_t groupType, REDACursor * /*groupCursor*/,
                                        REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESPsService_enableGroupWithCursor reached (group type " << groupType << ")";
  return 0;
}

int PRESPsService_destroyAllLocalEndpointsInGroupWithCursor(PRESPsService * /*service*/, int * /*failReason*/,
                                                            int32_t groupType, void * /*rwGroup*/,
                                                            REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESPsService_destroyAllLocalEndpointsInGroupWithCursor reached (group type " << groupType << ")";
  return 0;
}

int PRESPsService_destroyGroupWithCursor(PRESPsService * /*me*/, int * /*failReason*/, int32_t groupType,
                                         REDACursor * /*groupCursor*/, void * /*rwGroup*/, REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESPsService_destroyGroupWithCursor reached (group type " << groupType << ")";
  return 0;
}
