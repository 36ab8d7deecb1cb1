// Test-only stand-ins for the security and filter state of matches, which matching provides. No
// test may reach them: no match with crypto state or filtered readers exists before matching.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_teardown.h"

int PRESPsService_removeMatchSecurity(PRESPsService *, const MIGRtpsGuid *, const PRESPsServiceMatchingKey *,
                                      PRESInterceptorHandleState *, int32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_removeMatchSecurity reached";
  return 0;
}
