// The method table of the publish/subscribe service: the slots the participant calls it through.
#include "presentation/service/service_core.h"
#include "presentation/service/service_lookup.h"

// Fills the slots through which a PRESService is called. The whole structure is first reset, so
// slots not assigned below are left in their value-initialised state, and anything the caller
// stored there earlier is lost. Call it before setting any other field of the structure.
void PRESPsService_fillMethodTable(PRESService *methods) {
  PRESService &m = *methods;
  m = PRESService{};
  m.unregisterRemoteEndpoint = &PRESPsService_unregisterRemoteEndpoint;
  m.unregisterMatchingRemoteEndpoints = &PRESPsService_unregisterMatchingRemoteEndpoints;
  m.setLocalEndpointConfigListener = &PRESPsService_setLocalEndpointConfigListener;
  m.getLocalEndpointConfigListener = &PRESPsService_getLocalEndpointConfigListener;
  m.setRemoteEndpointConfigListener = &PRESPsService_setRemoteEndpointConfigListener;
  m.getRemoteEndpointConfigListener = &PRESPsService_getRemoteEndpointConfigListener;
  m.getBuiltinChannelForwarder = &PRESPsService_getBuiltinChannelForwarder;
  m.lookupEntity = &PRESPsService_lookupEntity;
  m.setServiceListener = &PRESPsService_setServiceListener;
  m.getServiceListener = &PRESPsService_getServiceListener;
  m.enable = &PRESPsService_enable;
  m.enableAllEntities = &PRESPsService_enableAllEntities;
  m.delete_ = &PRESPsService_delete;
  m.shutdown = &PRESPsService_shutdown;
}
