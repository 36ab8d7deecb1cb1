// The method table of the publish/subscribe service: the slots the participant calls it through.
#include "presentation/service/channels/builtin_channel_dispatch.h"
#include "presentation/service/core/service_cleanup.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_lookup.h"
#include "presentation/service/endpoints/endpoint_property_change.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/endpoints/service_groups.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/remote/remote_endpoint_assertion.h"
#include "presentation/service/remote/remote_endpoint_removal.h"
#include "presentation/service/status/service_notifications.h"

void PRESPsService_fillMethodTable(PRESService *methods) {
  PRESService &m = *methods;
  m = PRESService{};
  m.createGroup = &PRESPsService_createGroup;
  m.destroyGroup = &PRESPsService_destroyGroup;
  m.hasGroup = &PRESPsService_hasGroup;
  m.createLocalEndpoint = &PRESPsService_createLocalEndpoint;
  m.destroyLocalEndpoint = &PRESPsService_destroyLocalEndpoint;
  m.assertRemoteEndpoint = &PRESPsService_assertRemoteEndpointWithLinkEvent;
  m.removeRemoteEndpoint = &PRESPsService_removeRemoteEndpoint;
  m.removeRemoteEndpointsByTopic = &PRESPsService_removeRemoteEndpointsByTopic;
  m.removeMatchingRemoteEndpoints = &PRESPsService_removeMatchingRemoteEndpoints;
  m.unregisterRemoteEndpoint = &PRESPsService_unregisterRemoteEndpoint;
  m.unregisterMatchingRemoteEndpoints = &PRESPsService_unregisterMatchingRemoteEndpoints;
  m.notifyOfTopicDataChange = &PRESPsService_notifyOfTopicDataChange;
  m.setLocalEndpointConfigListener = &PRESPsService_setLocalEndpointConfigListener;
  m.getLocalEndpointConfigListener = &PRESPsService_getLocalEndpointConfigListener;
  m.setRemoteEndpointConfigListener = &PRESPsService_setRemoteEndpointConfigListener;
  m.getRemoteEndpointConfigListener = &PRESPsService_getRemoteEndpointConfigListener;
  m.getBuiltinChannelForwarder = &PRESPsService_getBuiltinChannelForwarder;
  m.notifyOfContentFilterPolicyChange = &PRESPsService_notifyOfContentFilterPolicyChange;
  m.lookupEntity = &PRESPsService_lookupEntity;
  m.dispatchBuiltinChannelSample = &PRESPsService_dispatchBuiltinChannelSample;
  m.enableGroup = &PRESPsService_enableGroup;
  m.enableLocalEndpoint = &PRESPsService_enableLocalEndpoint;
  m.setServiceListener = &PRESPsService_setServiceListener;
  m.getServiceListener = &PRESPsService_getServiceListener;
  m.enable = &PRESPsService_enable;
  m.enableAllEntities = &PRESPsService_enableAllEntities;
  m.destroyAllEntities = &PRESPsService_destroyAllEntities;
  m.delete_ = &PRESPsService_delete;
  m.shutdown = &PRESPsService_shutdown;
  m.cleanup = &PRESPsService_cleanup;
  m.setLocalEndpointProperty = &PRESPsService_setLocalEndpointProperty;
  m.getLocalEndpointProperty = &PRESPsService_getLocalEndpointProperty;
  m.setLocalEndpointListener = &PRESPsService_setLocalEndpointListener;
  m.getLocalEndpointListener = &PRESPsService_getLocalEndpointListener;
  m.setGroupProperty = &PRESPsService_setGroupProperty;
  m.getGroupProperty = &PRESPsService_getGroupProperty;
  m.setGroupListener = &PRESPsService_setGroupListener;
  m.getGroupListener = &PRESPsService_getGroupListener;
  m.lookupEndpointFromGroup = &PRESPsService_lookupEndpointFromGroup;
  m.lookupEndpointByGuidFromGroup = &PRESPsService_lookupEndpointByGuidFromGroup;
  m.destroyAllLocalEndpointsInGroup = &PRESPsService_destroyAllLocalEndpointsInGroup;
  m.finalizeFilteredRemoteReader = &PRESPsService_finalizeFilteredRemoteReader;
  m.finalizeFilteredTypeWriter = &PRESPsService_finalizeFilteredTypeWriter;
}
