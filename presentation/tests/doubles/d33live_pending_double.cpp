// Failing stand-ins for the endpoint property change while it is being built; it goes
// once the function is defined.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_property_change.h"

int PRESPsService_setLocalEndpointProperty(PRESService *, int *, PRESLocalEndpoint *, const void *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_setLocalEndpointProperty reached";
  return 0;
}
