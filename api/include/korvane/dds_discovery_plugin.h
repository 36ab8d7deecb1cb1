// User discovery plug-ins: the operation records an application's participant and endpoint
// discovery plug-ins supply, and the create functions a plug-in library exports. A plug-in is
// loaded from the participant's "dds.discovery.participant.load_plugins" and
// "dds.discovery.endpoint.load_plugins" properties; its create function receives the plug-in's own
// properties (prefix cut off, plus "prefix") and returns its record, or null when it fails.
//
// The records are owned by the plug-in: the participant calls delete_plugin when it releases one.
// Data and keys given to an operation are valid only during the call.
#pragma once

#include "korvane/containers/weak_reference.h"
#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publication_builtin_topic.h"
#include "korvane/dds_subscription_builtin_topic.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;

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

// A cookie's value: 32 bytes of the plug-in's choice, ordered by its compare_cookie_values.
struct ZOVA_Discovery_CookieValue_t {
  DDS_Octet value[32];
};

// Storage the plug-in provides for a cookie: filled by assert_cookie, then passed when asserting
// remote entities under the cookie or acting on all of them. Opaque to the plug-in.
struct ZOVA_Discovery_CookieHandle_t {
  void *_plugin;
  REDAWeakReference _cookie;
};

// Where a report comes from: the key of the entity that announced it and its source time (zero:
// none).
struct ZOVA_Discovery_SourceInfo {
  DDS_BuiltinTopicKey_t key;
  DDS_Time_t timestamp;
};

// Registration with a participant that is not enabled yet. The plug-in's before_local_participant_
// enabled runs inside it, after_plugin_registered at its end; the record must live until its
// delete_plugin. OK, BAD_PARAMETER for a null argument, ERROR when the participant's discovery
// refuses it (enabled participant, more than eight plug-ins of the kind).
DDS_ReturnCode_t ZOVA_Discovery_Support_register_participant_plugin(DDS_DomainParticipant *disabled_participant,
                                                                   ZOVA_Discovery_ParticipantPlugin *discovery_plugin);
DDS_ReturnCode_t ZOVA_Discovery_Support_register_endpoint_plugin(DDS_DomainParticipant *disabled_participant,
                                                                ZOVA_Discovery_EndpointPlugin *discovery_plugin);

// What a registered participant plug-in reports: cookies, remote participants it asserts,
// removes or unregisters (one by key, or all filed under a cookie). The source information and a
// cookie handle of an assert may be null. OK, ERROR (also for a null handle or data of an
// assert), BAD_PARAMETER for another null argument that is tested.
DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_assert_cookie(DISCParticipantDiscoveryPlugin *plugin_handle,
                                                                     ZOVA_Discovery_CookieHandle_t *cookie_handle,
                                                                     const ZOVA_Discovery_CookieValue_t *cookie_value);
DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_remove_cookie(DISCParticipantDiscoveryPlugin *plugin,
                                                                     ZOVA_Discovery_CookieHandle_t *cookie_handle);
DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_remove_cookie_by_value(
    DISCParticipantDiscoveryPlugin *plugin_handle, const ZOVA_Discovery_CookieValue_t *cookie_value);
DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_assert_remote_participant(
    DISCParticipantDiscoveryPlugin *plugin_handle, const DDS_ParticipantBuiltinTopicData *remote_participant_data,
    const ZOVA_Discovery_SourceInfo *source_info, const ZOVA_Discovery_CookieHandle_t *cookie_handle);
DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_remove_remote_participant(
    DISCParticipantDiscoveryPlugin *plugin_handle, DISCParticipantDiscoveryPlugin *discovered_by,
    const DDS_BuiltinTopicKey_t *remote_participant_key, const ZOVA_Discovery_SourceInfo *source_info);
DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_remove_remote_participants_by_cookie(
    DISCParticipantDiscoveryPlugin *discovered_by, const ZOVA_Discovery_CookieHandle_t *cookie_handle,
    const ZOVA_Discovery_SourceInfo *source_info);
DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_unregister_remote_participant(
    DISCParticipantDiscoveryPlugin *plugin_handle, const DDS_BuiltinTopicKey_t *remote_participant_key,
    const ZOVA_Discovery_SourceInfo *source_info);
DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_unregister_remote_participants_by_cookie(
    DISCParticipantDiscoveryPlugin *discovered_by, const ZOVA_Discovery_CookieHandle_t *cookie_handle,
    const ZOVA_Discovery_SourceInfo *source_info);

// What a registered endpoint plug-in reports, the same for remote readers and writers.
DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_assert_cookie(DISCEndpointDiscoveryPlugin *plugin_handle,
                                                                  ZOVA_Discovery_CookieHandle_t *cookie_handle,
                                                                  const ZOVA_Discovery_CookieValue_t *cookie_value);
DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_remove_cookie(DISCEndpointDiscoveryPlugin *plugin,
                                                                  ZOVA_Discovery_CookieHandle_t *cookie_handle);
DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_remove_cookie_by_value(
    DISCEndpointDiscoveryPlugin *plugin_handle, const ZOVA_Discovery_CookieValue_t *cookie_value);
DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_assert_remote_datareader(
    DISCEndpointDiscoveryPlugin *plugin_handle, const DDS_SubscriptionBuiltinTopicData *remote_datareader_data,
    const ZOVA_Discovery_SourceInfo *source_info, const ZOVA_Discovery_CookieHandle_t *cookie_handle);
DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_assert_remote_datawriter(
    DISCEndpointDiscoveryPlugin *discovered_by, const DDS_PublicationBuiltinTopicData *remote_datawriter,
    const ZOVA_Discovery_SourceInfo *source_info, const ZOVA_Discovery_CookieHandle_t *cookie_handle);
DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_remove_remote_datareader(
    DISCEndpointDiscoveryPlugin *plugin_handle, const DDS_BuiltinTopicKey_t *remote_datareader_key,
    const ZOVA_Discovery_SourceInfo *source_info);
DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_remove_remote_datareaders_by_cookie(
    DISCEndpointDiscoveryPlugin *plugin_handle, const ZOVA_Discovery_CookieHandle_t *cookie_handle,
    const ZOVA_Discovery_SourceInfo *source_info);
DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_remove_remote_datawriter(
    DISCEndpointDiscoveryPlugin *plugin_handle, const DDS_BuiltinTopicKey_t *remote_datawriter_key,
    const ZOVA_Discovery_SourceInfo *source_info);
DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_remove_remote_datawriters_by_cookie(
    DISCEndpointDiscoveryPlugin *plugin_handle, const ZOVA_Discovery_CookieHandle_t *cookie_handle,
    const ZOVA_Discovery_SourceInfo *source_info);
DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_unregister_remote_datareader(
    DISCEndpointDiscoveryPlugin *plugin_handle, const DDS_BuiltinTopicKey_t *remote_datareader_key,
    const ZOVA_Discovery_SourceInfo *source_info);
DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_unregister_remote_datareaders_by_cookie(
    DISCEndpointDiscoveryPlugin *plugin_handle, const ZOVA_Discovery_CookieHandle_t *cookie_handle,
    const ZOVA_Discovery_SourceInfo *source_info);
DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_unregister_remote_datawriter(
    DISCEndpointDiscoveryPlugin *plugin_handle, const DDS_BuiltinTopicKey_t *remote_datawriter_key,
    const ZOVA_Discovery_SourceInfo *source_info);
DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_unregister_remote_datawriters_by_cookie(
    DISCEndpointDiscoveryPlugin *plugin_handle, const ZOVA_Discovery_CookieHandle_t *cookie_handle,
    const ZOVA_Discovery_SourceInfo *source_info);

}  // extern "C"
