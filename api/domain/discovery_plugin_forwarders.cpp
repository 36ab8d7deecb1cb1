// The forwarders from the discovery plug-in manager to user discovery plug-ins: data slots convert
// the manager's records into built-in topic data on the stack (released before they return), key
// slots build a built-in topic key from the GUID, the compare slot passes the two cookie values.
#include "api/domain/discovery_plugin_forwarders.h"

#include <cstring>

#include "api/builtin/builtin_topic_key.h"
#include "api/builtin/participant_builtin_topic.h"
#include "api/builtin/publication_builtin_topic.h"
#include "api/builtin/subscription_builtin_topic.h"
#include "korvane/dds_discovery_plugin.h"

namespace {

// The user record whose address the listener storage's first 8 bytes hold.
template <typename Record>
Record *userRecord(const void *listenerStorage) {
  Record *record = nullptr;
  std::memcpy(&record, listenerStorage, sizeof record);
  return record;
}

DDS_BuiltinTopicKey_t keyOf(const MIGRtpsGuid *guid) {
  DDS_BuiltinTopicKey_t key{};
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&key, guid);
  return key;
}

// Converts the manager's participant record and calls op with it; false when the conversion
// failed (nothing called).
template <typename Fn>
bool withParticipantData(const DISCBuiltinTopicParticipantData *data, Fn op) {
  DDS_ParticipantBuiltinTopicData converted;
  bool ok = DDS_ParticipantBuiltinTopicData_initialize(&converted) != DDS_BOOLEAN_FALSE;
  if (ok) {
    ok = DDS_ParticipantBuiltinTopicDataTransform_NoPool(&converted, data) != DDS_BOOLEAN_FALSE;
    if (ok) op(&converted);
    DDS_ParticipantBuiltinTopicDataTransform_NoPool_finalize(&converted);
  }
  DDS_ParticipantBuiltinTopicData_finalize(&converted);
  return ok;
}

template <typename Fn>
void withPublicationData(const DISCBuiltinTopicPublicationData *data, Fn op) {
  DDS_PublicationBuiltinTopicData converted;
  if (DDS_PublicationBuiltinTopicData_initialize(&converted) != DDS_BOOLEAN_FALSE) {
    if (DDS_PublicationBuiltinTopicDataTransform_NoPool(&converted, data) != DDS_BOOLEAN_FALSE) op(&converted);
    DDS_PublicationBuiltinTopicDataTransform_NoPool_finalize(&converted);
  }
  DDS_PublicationBuiltinTopicData_finalize(&converted);
}

template <typename Fn>
void withSubscriptionData(const DISCBuiltinTopicSubscriptionData *data, Fn op) {
  DDS_SubscriptionBuiltinTopicData converted;
  if (DDS_SubscriptionBuiltinTopicData_initialize(&converted) != DDS_BOOLEAN_FALSE) {
    if (DDS_SubscriptionBuiltinTopicDataTransform_NoPool(&converted, data)) op(&converted);
    DDS_SubscriptionBuiltinTopicDataTransform_NoPool_finalize(&converted);
  }
  DDS_SubscriptionBuiltinTopicData_finalize(&converted);
}

using ParticipantRecord = ZOVA_Discovery_ParticipantPlugin;
using EndpointRecord = ZOVA_Discovery_EndpointPlugin;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Participant plug-ins

int ZOVA_Discovery_ParticipantPluginForwarder_compareCookieValues(void *listenerStorage,
                                                                  const QEXEventGeneratorListenerStorage *left,
                                                                  const QEXEventGeneratorListenerStorage *right) {
  return userRecord<ParticipantRecord>(listenerStorage)->compare_cookie_values(left, right);
}

void ZOVA_Discovery_ParticipantPluginForwarder_onBeforeLocalParticipantEnabled(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *plugin, uint32_t *builtinEndpoints,
    void *listenerStorage, REDAWorker *) {
  ParticipantRecord *self = userRecord<ParticipantRecord>(listenerStorage);
  if (self->before_local_participant_enabled != nullptr) {
    self->before_local_participant_enabled(self, plugin, builtinEndpoints);
  }
}

void ZOVA_Discovery_ParticipantPluginForwarder_onAfterLocalParticipantEnabled(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, void *listenerStorage, REDAWorker *) {
  ParticipantRecord *self = userRecord<ParticipantRecord>(listenerStorage);
  withParticipantData(data, [&](const DDS_ParticipantBuiltinTopicData *d) {
    if (self->after_local_participant_enabled != nullptr) self->after_local_participant_enabled(self, plugin, d);
  });
}

void ZOVA_Discovery_ParticipantPluginForwarder_onAfterRemoteParticipantEnabled(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, const DISCRemoteParticipantInfo *, void *listenerStorage,
    REDAWorker *) {
  ParticipantRecord *self = userRecord<ParticipantRecord>(listenerStorage);
  withParticipantData(data, [&](const DDS_ParticipantBuiltinTopicData *d) {
    if (self->after_remote_participant_enabled != nullptr) self->after_remote_participant_enabled(self, plugin, d);
  });
}

void ZOVA_Discovery_ParticipantPluginForwarder_onAfterLocalParticipantChanged(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, void *listenerStorage, REDAWorker *) {
  ParticipantRecord *self = userRecord<ParticipantRecord>(listenerStorage);
  withParticipantData(data, [&](const DDS_ParticipantBuiltinTopicData *d) {
    if (self->after_local_participant_changed != nullptr) self->after_local_participant_changed(self, plugin, d);
  });
}

void ZOVA_Discovery_ParticipantPluginForwarder_onBeforeRemoteParticipantIgnored(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    void *listenerStorage, REDAWorker *) {
  ParticipantRecord *self = userRecord<ParticipantRecord>(listenerStorage);
  const DDS_BuiltinTopicKey_t key = keyOf(guid);
  if (self->before_remote_participant_ignored != nullptr) self->before_remote_participant_ignored(self, plugin, &key);
}

void ZOVA_Discovery_ParticipantPluginForwarder_onBeforeLocalParticipantDeleted(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    void *listenerStorage, REDAWorker *) {
  ParticipantRecord *self = userRecord<ParticipantRecord>(listenerStorage);
  const DDS_BuiltinTopicKey_t key = keyOf(guid);
  if (self->before_local_participant_deleted != nullptr) self->before_local_participant_deleted(self, plugin, &key);
}

DISCParticipantDiscoveryPluginPDFListener ZOVA_Discovery_ParticipantPluginForwarder = {
    ZOVA_Discovery_ParticipantPluginForwarder_compareCookieValues,
    ZOVA_Discovery_ParticipantPluginForwarder_onBeforeLocalParticipantEnabled,
    ZOVA_Discovery_ParticipantPluginForwarder_onAfterLocalParticipantEnabled,
    ZOVA_Discovery_ParticipantPluginForwarder_onAfterRemoteParticipantEnabled,
    ZOVA_Discovery_ParticipantPluginForwarder_onAfterLocalParticipantChanged,
    nullptr,  // a remote participant's change is not passed on
    ZOVA_Discovery_ParticipantPluginForwarder_onBeforeRemoteParticipantIgnored,
    nullptr,  // nor its removal
    ZOVA_Discovery_ParticipantPluginForwarder_onBeforeLocalParticipantDeleted,
    nullptr,  // nor the end of the local participant's deletion
    nullptr,
};

// ---------------------------------------------------------------------------------------------
// Endpoint plug-ins

int ZOVA_Discovery_EndpointPluginForwarder_compareCookieValues(void *listenerStorage,
                                                               const QEXEventGeneratorListenerStorage *left,
                                                               const QEXEventGeneratorListenerStorage *right) {
  return userRecord<EndpointRecord>(listenerStorage)->compare_cookie_values(left, right);
}

void ZOVA_Discovery_EndpointPluginForwarder_onBeforeLocalParticipantEnabled(DISCEndpointDiscoveryPluginPDFListener *,
                                                                            DISCEndpointDiscoveryPlugin *plugin,
                                                                            uint32_t *builtinEndpoints,
                                                                            void *listenerStorage, REDAWorker *) {
  EndpointRecord *self = userRecord<EndpointRecord>(listenerStorage);
  if (self->before_local_participant_enabled != nullptr) {
    self->before_local_participant_enabled(self, plugin, builtinEndpoints);
  }
}

void ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalParticipantEnabled(DISCEndpointDiscoveryPluginPDFListener *,
                                                                           DISCEndpointDiscoveryPlugin *plugin,
                                                                           const DISCBuiltinTopicParticipantData *data,
                                                                           void *listenerStorage, REDAWorker *) {
  EndpointRecord *self = userRecord<EndpointRecord>(listenerStorage);
  withParticipantData(data, [&](const DDS_ParticipantBuiltinTopicData *d) {
    if (self->after_local_participant_enabled != nullptr) self->after_local_participant_enabled(self, plugin, d);
  });
}

void ZOVA_Discovery_EndpointPluginForwarder_onBeforeLocalParticipantDeleted(DISCEndpointDiscoveryPluginPDFListener *,
                                                                            DISCEndpointDiscoveryPlugin *plugin,
                                                                            const MIGRtpsGuid *guid,
                                                                            void *listenerStorage, REDAWorker *) {
  EndpointRecord *self = userRecord<EndpointRecord>(listenerStorage);
  const DDS_BuiltinTopicKey_t key = keyOf(guid);
  if (self->before_local_participant_deleted != nullptr) self->before_local_participant_deleted(self, plugin, &key);
}

int ZOVA_Discovery_EndpointPluginForwarder_onAfterRemoteParticipantEnabled(
    DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, const DISCRemoteParticipantInfo *, void *listenerStorage,
    REDAWorker *) {
  EndpointRecord *self = userRecord<EndpointRecord>(listenerStorage);
  // Active for the remote participant once it was handed over, whatever the plug-in made of it.
  return withParticipantData(data, [&](const DDS_ParticipantBuiltinTopicData *d) {
           if (self->after_remote_participant_enabled != nullptr) {
             self->after_remote_participant_enabled(self, plugin, d);
           }
         })
             ? 1
             : 0;
}

void ZOVA_Discovery_EndpointPluginForwarder_onBeforeRemoteParticipantUnregistered(
    DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    int accepted, int lastAsserterGone, const DISCDiscoveredBy *, void *listenerStorage, REDAWorker *) {
  EndpointRecord *self = userRecord<EndpointRecord>(listenerStorage);
  const DDS_BuiltinTopicKey_t key = keyOf(guid);
  if (self->before_remote_participant_unregistered != nullptr) {
    self->before_remote_participant_unregistered(self, plugin, &key, accepted != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE,
                                                 lastAsserterGone != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
  }
}

void ZOVA_Discovery_EndpointPluginForwarder_onBeforeRemoteParticipantDeleted(
    DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    int accepted, const DISCDiscoveredBy *, void *listenerStorage, REDAWorker *) {
  EndpointRecord *self = userRecord<EndpointRecord>(listenerStorage);
  const DDS_BuiltinTopicKey_t key = keyOf(guid);
  if (self->before_remote_participant_deleted != nullptr) {
    self->before_remote_participant_deleted(self, plugin, &key, accepted != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
  }
}

void ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalWriterEnabled(DISCEndpointDiscoveryPluginPDFListener *,
                                                                      DISCEndpointDiscoveryPlugin *plugin,
                                                                      const DISCBuiltinTopicPublicationData *data, int,
                                                                      void *listenerStorage, REDAWorker *) {
  EndpointRecord *self = userRecord<EndpointRecord>(listenerStorage);
  withPublicationData(data, [&](const DDS_PublicationBuiltinTopicData *d) {
    if (self->after_local_datawriter_enabled != nullptr) self->after_local_datawriter_enabled(self, plugin, d);
  });
}

void ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalWriterChanged(DISCEndpointDiscoveryPluginPDFListener *,
                                                                      DISCEndpointDiscoveryPlugin *plugin,
                                                                      const DISCBuiltinTopicPublicationData *data, int,
                                                                      void *listenerStorage, REDAWorker *) {
  EndpointRecord *self = userRecord<EndpointRecord>(listenerStorage);
  withPublicationData(data, [&](const DDS_PublicationBuiltinTopicData *d) {
    if (self->after_local_datawriter_changed != nullptr) self->after_local_datawriter_changed(self, plugin, d);
  });
}

void ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalWriterDeleted(DISCEndpointDiscoveryPluginPDFListener *,
                                                                      DISCEndpointDiscoveryPlugin *plugin,
                                                                      const MIGRtpsGuid *guid, int,
                                                                      void *listenerStorage, REDAWorker *) {
  EndpointRecord *self = userRecord<EndpointRecord>(listenerStorage);
  const DDS_BuiltinTopicKey_t key = keyOf(guid);
  if (self->after_local_datawriter_deleted != nullptr) self->after_local_datawriter_deleted(self, plugin, &key);
}

void ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalReaderEnabled(DISCEndpointDiscoveryPluginPDFListener *,
                                                                      DISCEndpointDiscoveryPlugin *plugin,
                                                                      const DISCBuiltinTopicSubscriptionData *data,
                                                                      int, void *listenerStorage, REDAWorker *) {
  EndpointRecord *self = userRecord<EndpointRecord>(listenerStorage);
  withSubscriptionData(data, [&](const DDS_SubscriptionBuiltinTopicData *d) {
    if (self->after_local_datareader_enabled != nullptr) self->after_local_datareader_enabled(self, plugin, d);
  });
}

void ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalReaderChanged(DISCEndpointDiscoveryPluginPDFListener *,
                                                                      DISCEndpointDiscoveryPlugin *plugin,
                                                                      const DISCBuiltinTopicSubscriptionData *data,
                                                                      int, void *listenerStorage, REDAWorker *) {
  EndpointRecord *self = userRecord<EndpointRecord>(listenerStorage);
  withSubscriptionData(data, [&](const DDS_SubscriptionBuiltinTopicData *d) {
    if (self->after_local_datareader_changed != nullptr) self->after_local_datareader_changed(self, plugin, d);
  });
}

void ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalReaderDeleted(DISCEndpointDiscoveryPluginPDFListener *,
                                                                      DISCEndpointDiscoveryPlugin *plugin,
                                                                      const MIGRtpsGuid *guid, int,
                                                                      void *listenerStorage, REDAWorker *) {
  EndpointRecord *self = userRecord<EndpointRecord>(listenerStorage);
  const DDS_BuiltinTopicKey_t key = keyOf(guid);
  if (self->after_local_datareader_deleted != nullptr) self->after_local_datareader_deleted(self, plugin, &key);
}

DISCEndpointDiscoveryPluginPDFListener ZOVA_Discovery_EndpointPluginForwarder = {
    ZOVA_Discovery_EndpointPluginForwarder_compareCookieValues,
    ZOVA_Discovery_EndpointPluginForwarder_onBeforeLocalParticipantEnabled,
    ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalParticipantEnabled,
    ZOVA_Discovery_EndpointPluginForwarder_onBeforeLocalParticipantDeleted,
    ZOVA_Discovery_EndpointPluginForwarder_onAfterRemoteParticipantEnabled,
    ZOVA_Discovery_EndpointPluginForwarder_onBeforeRemoteParticipantUnregistered,
    ZOVA_Discovery_EndpointPluginForwarder_onBeforeRemoteParticipantDeleted,
    ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalWriterEnabled,
    ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalWriterChanged,
    ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalWriterDeleted,
    ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalReaderEnabled,
    ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalReaderChanged,
    ZOVA_Discovery_EndpointPluginForwarder_onAfterLocalReaderDeleted,
    nullptr,
};
