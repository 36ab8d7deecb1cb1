// User discovery plug-ins: the operation records an application's participant and endpoint
// discovery plug-ins supply, and the create functions a plug-in library exports. A plug-in is
// loaded from the participant's "dds.discovery.participant.load_plugins" and
// "dds.discovery.endpoint.load_plugins" properties; its create function receives the plug-in's own
// properties (prefix cut off, plus "prefix") and returns its record, or null when it fails.
//
// The records are owned by the plug-in: the participant calls delete_plugin when it releases one.
// Data and keys given to an operation are valid only during the call.
#pragma once

#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publication_builtin_topic.h"
#include "korvane/dds_subscription_builtin_topic.h"
#include "korvane/dds_types.h"

extern "C" {

// The handles the discovery plug-in manager gives a registered plug-in.
struct DISCParticipantDiscoveryPlugin;
struct DISCEndpointDiscoveryPlugin;

struct ZOVA_Discovery_ParticipantPlugin;
struct ZOVA_Discovery_EndpointPlugin;

// Orders two 32-byte cookie values: negative, zero or positive.
typedef int (*ZOVA_Discovery_CompareCookieValuesFunction)(const void *left, const void *right);

struct ZOVA_Discovery_ParticipantPlugin {
  ZOVA_Discovery_CompareCookieValuesFunction compare_cookie_values;
  void (*after_plugin_registered)(ZOVA_Discovery_ParticipantPlugin *self, DISCParticipantDiscoveryPlugin *handle);
  void (*before_local_participant_enabled)(ZOVA_Discovery_ParticipantPlugin *self,
                                           DISCParticipantDiscoveryPlugin *handle, DDS_UnsignedLong *builtin_endpoints);
  void (*after_local_participant_enabled)(ZOVA_Discovery_ParticipantPlugin *self, DISCParticipantDiscoveryPlugin *handle,
                                          const DDS_ParticipantBuiltinTopicData *data);
  void (*after_local_participant_changed)(ZOVA_Discovery_ParticipantPlugin *self, DISCParticipantDiscoveryPlugin *handle,
                                          const DDS_ParticipantBuiltinTopicData *data);
  void (*before_local_participant_deleted)(ZOVA_Discovery_ParticipantPlugin *self,
                                           DISCParticipantDiscoveryPlugin *handle, const DDS_BuiltinTopicKey_t *key);
  void (*after_remote_participant_enabled)(ZOVA_Discovery_ParticipantPlugin *self,
                                           DISCParticipantDiscoveryPlugin *handle,
                                           const DDS_ParticipantBuiltinTopicData *data);
  void (*before_remote_participant_ignored)(ZOVA_Discovery_ParticipantPlugin *self,
                                            DISCParticipantDiscoveryPlugin *handle, const DDS_BuiltinTopicKey_t *key);
  void (*delete_plugin)(ZOVA_Discovery_ParticipantPlugin *self);
};

struct ZOVA_Discovery_EndpointPlugin {
  ZOVA_Discovery_CompareCookieValuesFunction compare_cookie_values;
  void (*after_plugin_registered)(ZOVA_Discovery_EndpointPlugin *self, DISCEndpointDiscoveryPlugin *handle);
  void (*after_remote_participant_enabled)(ZOVA_Discovery_EndpointPlugin *self, DISCEndpointDiscoveryPlugin *handle,
                                           const DDS_ParticipantBuiltinTopicData *data);
  void (*before_remote_participant_unregistered)(ZOVA_Discovery_EndpointPlugin *self,
                                                 DISCEndpointDiscoveryPlugin *handle, const DDS_BuiltinTopicKey_t *key,
                                                 DDS_Boolean active, DDS_Boolean last);
  void (*before_remote_participant_deleted)(ZOVA_Discovery_EndpointPlugin *self, DISCEndpointDiscoveryPlugin *handle,
                                            const DDS_BuiltinTopicKey_t *key, DDS_Boolean active);
  void (*before_local_participant_enabled)(ZOVA_Discovery_EndpointPlugin *self, DISCEndpointDiscoveryPlugin *handle,
                                           DDS_UnsignedLong *builtin_endpoints);
  void (*after_local_participant_enabled)(ZOVA_Discovery_EndpointPlugin *self, DISCEndpointDiscoveryPlugin *handle,
                                          const DDS_ParticipantBuiltinTopicData *data);
  void (*before_local_participant_deleted)(ZOVA_Discovery_EndpointPlugin *self, DISCEndpointDiscoveryPlugin *handle,
                                           const DDS_BuiltinTopicKey_t *key);
  void (*after_local_datawriter_enabled)(ZOVA_Discovery_EndpointPlugin *self, DISCEndpointDiscoveryPlugin *handle,
                                         const DDS_PublicationBuiltinTopicData *data);
  void (*after_local_datawriter_changed)(ZOVA_Discovery_EndpointPlugin *self, DISCEndpointDiscoveryPlugin *handle,
                                         const DDS_PublicationBuiltinTopicData *data);
  void (*after_local_datawriter_deleted)(ZOVA_Discovery_EndpointPlugin *self, DISCEndpointDiscoveryPlugin *handle,
                                         const DDS_BuiltinTopicKey_t *key);
  void (*after_local_datareader_enabled)(ZOVA_Discovery_EndpointPlugin *self, DISCEndpointDiscoveryPlugin *handle,
                                         const DDS_SubscriptionBuiltinTopicData *data);
  void (*after_local_datareader_changed)(ZOVA_Discovery_EndpointPlugin *self, DISCEndpointDiscoveryPlugin *handle,
                                         const DDS_SubscriptionBuiltinTopicData *data);
  void (*after_local_datareader_deleted)(ZOVA_Discovery_EndpointPlugin *self, DISCEndpointDiscoveryPlugin *handle,
                                         const DDS_BuiltinTopicKey_t *key);
  void (*delete_plugin)(ZOVA_Discovery_EndpointPlugin *self);
};

// The create functions a plug-in library exports (found by name) or that code hands over by address.
typedef ZOVA_Discovery_ParticipantPlugin *(*ZOVA_Discovery_ParticipantPluginCreateFunction)(
    const DDS_PropertyQosPolicy *properties);
typedef ZOVA_Discovery_EndpointPlugin *(*ZOVA_Discovery_EndpointPluginCreateFunction)(
    const DDS_PropertyQosPolicy *properties);

}  // extern "C"
