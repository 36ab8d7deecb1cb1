#include "presentation/channel_types/participant_state_sample.h"

#include <cstring>

#include "cdr/type_print.h"
#include "platform/heap.h"
#include "presentation/values/value_types.h"

namespace {

constexpr uint32_t kKeySize = 16;

DISCParticipantStateTypePluginHolder g_plugin{nullptr};

uint32_t align(uint32_t a, uint32_t n) { return (a + n - 1) & ~(n - 1); }

uint32_t headerEnd(uint32_t a, int includeEncapsulation) {
  return includeEncapsulation ? align(align(a, 2) + 2, 2) + 2 : a;
}

// The key hash of a GUID: its four words most significant octet first.
void writeGuidKeyHash(PRESTypePluginKeyHash *keyHash, const MIGRtpsGuid *guid) {
  PRESOctetGuid octets;
  PRESOctetGuid_fromRtpsGuid(&octets, guid);
  memcpy(keyHash->value, octets.value, kKeySize);
  keyHash->length = kKeySize;
}

PRESTypePluginParticipantData onParticipantAttached(void *, const PRESTypePluginParticipantInfo *participantInfo, int,
                                                    void *, const QEXCdrTypeCode *) {
  return PRESTypePluginDefaultParticipantData_new(participantInfo);
}

PRESTypePluginEndpointData onEndpointAttached(PRESTypePluginParticipantData participantData,
                                              const PRESTypePluginEndpointInfo *endpointInfo, int, void *) {
  PRESTypePluginEndpointData epd = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(
      participantData, endpointInfo, []() -> void * { return DISCParticipantState_create(); },
      [](void *sample) { DISCParticipantState_delete(static_cast<DISCParticipantState *>(sample)); },
      []() -> void * { return DISCParticipantStateKeyHolder_create(); },
      [](void *key) { DISCParticipantStateKeyHolder_delete(static_cast<MIGRtpsGuid *>(key)); });
  if (epd == nullptr) {
    return nullptr;
  }
  if (endpointInfo->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER &&
      !PRESTypePluginDefaultEndpointData_createWriterPool(
          epd, endpointInfo, &DISCParticipantStateTypePlugin_getSerializedSampleMaxSize, nullptr, nullptr, nullptr)) {
    PRESTypePluginDefaultEndpointData_delete(epd);
    return nullptr;
  }
  return epd;
}

int copySample(PRESTypePluginEndpointData, void *destination, const void *source) {
  return DISCParticipantState_copy(static_cast<DISCParticipantState *>(destination),
                                   static_cast<const DISCParticipantState *>(source));
}

PRESTypePluginKeyKind getKeyKind() { return PRES_TYPEPLUGIN_USER_KEY; }

int instanceToKey(PRESTypePluginEndpointData, void *key, const void *instance) {
  *static_cast<MIGRtpsGuid *>(key) = static_cast<const DISCParticipantState *>(instance)->subjectParticipantGuid;
  return 1;
}

int keyToInstance(PRESTypePluginEndpointData, void *instance, const void *key) {
  DISCParticipantState *sample = static_cast<DISCParticipantState *>(instance);
  DISCParticipantState_initialize(sample);
  sample->subjectParticipantGuid = *static_cast<const MIGRtpsGuid *>(key);
  return 1;
}

int serializeKey(PRESTypePluginEndpointData, const void *sample, QEXCdrStream *stream, int serializeEncapsulation,
                 QEXEncapsulationId, int serializeKey, void *) {
  if (serializeEncapsulation && !QEXCdrStream_serializeEncapsulationHeader(stream)) {
    return 0;
  }
  return !serializeKey ||
                 MIGRtpsGuid_serialize(nullptr, &static_cast<const DISCParticipantState *>(sample)->subjectParticipantGuid,
                                       stream)
             ? 1
             : 0;
}

int deserializeKey(PRESTypePluginEndpointData, void **sample, int *, QEXCdrStream *stream,
                   int deserializeEncapsulation, int deserializeKey, void *) {
  if (deserializeEncapsulation && !QEXCdrStream_deserializeEncapsulationHeader(stream)) {
    return 0;
  }
  return !deserializeKey ||
                 MIGRtpsGuid_deserialize(nullptr, &static_cast<DISCParticipantState *>(*sample)->subjectParticipantGuid,
                                         stream)
             ? 1
             : 0;
}

PRESTypePlugin *newPlugin() {
  PRESTypePlugin *plugin = nullptr;
  if (QEXOsapiHeap_allocateStructure(&plugin, "struct PRESTypePlugin") == nullptr) {
    return nullptr;
  }
  plugin->onParticipantAttached = &onParticipantAttached;
  plugin->onParticipantDetached = &PRESTypePluginDefaultParticipantData_delete;
  plugin->onEndpointAttached = &onEndpointAttached;
  plugin->onEndpointDetached = &PRESTypePluginDefaultEndpointData_delete;
  plugin->copySampleFnc = &copySample;
  plugin->createSampleFnc = &PRESTypePluginDefaultEndpointData_createSample;
  plugin->destroySampleFnc = &PRESTypePluginDefaultEndpointData_deleteSample;
  plugin->instanceToKeyHashFnc = &DISCParticipantStateTypePlugin_instanceToKeyHash;
  plugin->serializedSampleToKeyHashFnc = &DISCParticipantStateTypePlugin_serializedSampleToKeyHash;
  plugin->serializeFnc = &DISCParticipantStateTypePlugin_serialize;
  plugin->deserializeFnc = &DISCParticipantStateTypePlugin_deserialize;
  plugin->getSampleFnc = &PRESTypePluginDefaultEndpointData_getSample;
  plugin->returnSampleFnc = &PRESTypePluginDefaultEndpointData_returnSample;
  plugin->getSerializedSampleMaxSizeFnc = &DISCParticipantStateTypePlugin_getSerializedSampleMaxSize;
  plugin->getKeyKindFnc = &getKeyKind;
  plugin->getKeyFnc = &PRESTypePluginDefaultEndpointData_getKey;
  plugin->returnKeyFnc = &PRESTypePluginDefaultEndpointData_returnKey;
  plugin->getSerializedKeyMaxSizeFnc = &DISCParticipantStateTypePlugin_getSerializedKeyMaxSize;
  plugin->instanceToKeyFnc = &instanceToKey;
  plugin->keyToInstanceFnc = &keyToInstance;
  plugin->serializeKeyFnc = &serializeKey;
  plugin->deserializeKeyFnc = &deserializeKey;
  plugin->typeCode = nullptr;
  plugin->languageKind = PRES_TYPEPLUGIN_BUILTIN_TYPE;
  plugin->typePluginVersion = {2, 0, 0, 0};
  plugin->getBufferFnc = &PRESTypePluginDefaultEndpointData_getBuffer;
  plugin->returnBufferFnc = &PRESTypePluginDefaultEndpointData_returnBuffer;
  return plugin;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The plug-in record
// ---------------------------------------------------------------------------------------------
DISCParticipantStateTypePluginHolder *DISCParticipantStateTypePlugin_new() {
  if (g_plugin.load(std::memory_order_acquire) == nullptr) {
    PRESTypePlugin *plugin = newPlugin();
    PRESTypePlugin *expected = nullptr;
    if (plugin != nullptr &&
        !g_plugin.compare_exchange_strong(expected, plugin, std::memory_order_acq_rel, std::memory_order_acquire)) {
      QEXOsapiHeap_freeStructure(plugin);  // another thread filled the holder first
    }
  }
  return &g_plugin;
}

void DISCParticipantStateTypePlugin_delete(PRESTypePlugin *plugin) {
  if (plugin == nullptr) {
    return;
  }
  PRESTypePlugin *expected = plugin;
  g_plugin.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel, std::memory_order_acquire);
  QEXOsapiHeap_freeStructure(plugin);
}

// ---------------------------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------------------------
DISCParticipantState *DISCParticipantState_create() {
  DISCParticipantState *sample = nullptr;
  return QEXOsapiHeap_allocateStructure(&sample, "struct DISCParticipantState");
}

void DISCParticipantState_delete(DISCParticipantState *sample) { QEXOsapiHeap_freeStructure(sample); }

MIGRtpsGuid *DISCParticipantStateKeyHolder_create() {
  MIGRtpsGuid *key = nullptr;
  return QEXOsapiHeap_allocateStructure(&key, "struct MIGRtpsGuid");
}

void DISCParticipantStateKeyHolder_delete(MIGRtpsGuid *key) { QEXOsapiHeap_freeStructure(key); }

int DISCParticipantState_initialize(DISCParticipantState *sample) {
  sample->state = DISC_PARTICIPANT_STATE_NOT_SET;
  sample->sourceParticipantGuid = GUID_UNKNOWN;
  sample->subjectParticipantGuid = GUID_UNKNOWN;
  return 1;
}

void DISCParticipantState_finalize(DISCParticipantState *) {}

int DISCParticipantState_copy(DISCParticipantState *destination, const DISCParticipantState *source) {
  *destination = *source;
  return 1;
}

void DISCParticipantState_print(const DISCParticipantState *sample, const char *description, int indent) {
  if (description != nullptr) {
    QEXCdrType_printIndent(indent);
    QEXLog_printf("%s:\n", description);
  }
  if (sample == nullptr) {
    QEXCdrType_printIndent(indent + 1);
    QEXLog_printf("NULL\n");
    return;
  }
  MIGRtpsGuid_print(&sample->sourceParticipantGuid, "sourceParticipantGuid", indent + 1);
  const char *state = sample->state == DISC_PARTICIPANT_STATE_ACCEPTED  ? "  accepted"
                      : sample->state == DISC_PARTICIPANT_STATE_IGNORED ? "  ignored"
                                                                        : "  <unknown>";
  QEXLog_printf("%s", state);
  MIGRtpsGuid_print(&sample->subjectParticipantGuid, "subjectParticipantGuid", indent + 1);
}

// ---------------------------------------------------------------------------------------------
// Serialization
// ---------------------------------------------------------------------------------------------
int DISCParticipantStateTypePlugin_serialize(PRESTypePluginEndpointData, const void *sample, QEXCdrStream *stream,
                                             int serializeEncapsulation, QEXEncapsulationId, int serializeSample,
                                             void *) {
  if (serializeEncapsulation && !QEXCdrStream_serializeEncapsulationHeader(stream)) {
    return 0;
  }
  if (serializeSample) {
    const DISCParticipantState *s = static_cast<const DISCParticipantState *>(sample);
    if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
      return 0;
    }
    QEXCdrStream_serialize4ByteFast(stream, &s->state);
    if (!MIGRtpsGuid_serialize(nullptr, &s->sourceParticipantGuid, stream) ||
        !MIGRtpsGuid_serialize(nullptr, &s->subjectParticipantGuid, stream)) {
      return 0;
    }
  }
  return 1;
}

int DISCParticipantStateTypePlugin_deserialize(PRESTypePluginEndpointData, void **sample, int *, QEXCdrStream *stream,
                                               int deserializeEncapsulation, int deserializeSample, void *) {
  if (deserializeEncapsulation && !QEXCdrStream_deserializeEncapsulationHeader(stream)) {
    return 0;
  }
  if (deserializeSample) {
    DISCParticipantState *s = static_cast<DISCParticipantState *>(*sample);
    if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
      return 0;
    }
    QEXCdrStream_deserialize4ByteFast(stream, &s->state);
    if (!MIGRtpsGuid_deserialize(nullptr, &s->sourceParticipantGuid, stream) ||
        !MIGRtpsGuid_deserialize(nullptr, &s->subjectParticipantGuid, stream)) {
      return 0;
    }
  }
  return 1;
}

uint32_t DISCParticipantStateTypePlugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData, int includeEncapsulation,
                                                                   QEXEncapsulationId, uint32_t currentAlignment) {
  uint32_t c = align(headerEnd(currentAlignment, includeEncapsulation), 4);
  c = c + 4 + MIGRtpsGuid_getSerializedSize(c + 4);
  return c + MIGRtpsGuid_getSerializedSize(c) - currentAlignment;
}

uint32_t DISCParticipantStateTypePlugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData, int includeEncapsulation,
                                                                QEXEncapsulationId, uint32_t currentAlignment) {
  const uint32_t b = headerEnd(currentAlignment, includeEncapsulation);
  return b + MIGRtpsGuid_getSerializedSize(b) - currentAlignment;
}

int DISCParticipantStateTypePlugin_instanceToKeyHash(PRESTypePluginEndpointData, PRESTypePluginKeyHash *keyHash,
                                                     const void *instance) {
  writeGuidKeyHash(keyHash, &static_cast<const DISCParticipantState *>(instance)->subjectParticipantGuid);
  return 1;
}

int DISCParticipantStateTypePlugin_serializedSampleToKeyHash(PRESTypePluginEndpointData endpointData,
                                                             QEXCdrStream *stream, PRESTypePluginKeyHash *keyHash,
                                                             int deserializeEncapsulation, void *endpointPluginQos) {
  // A sample of our own: the endpoint data holds no temporary sample for this type.
  DISCParticipantState sample;
  DISCParticipantState_initialize(&sample);
  void *s = &sample;
  if (!DISCParticipantStateTypePlugin_deserialize(endpointData, &s, nullptr, stream, deserializeEncapsulation, 1,
                                                  endpointPluginQos)) {
    return 0;
  }
  writeGuidKeyHash(keyHash, &sample.subjectParticipantGuid);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Discovery helpers
// ---------------------------------------------------------------------------------------------
int DISCListenerStorage_compare(void *, const QEXEventGeneratorListenerStorage *left,
                                const QEXEventGeneratorListenerStorage *right) {
  return memcmp(left, right, sizeof(QEXEventGeneratorListenerStorage));
}

bool DISCBuiltinEndpointMask_isEdsServer(uint32_t mask) { return (mask & 0x40u) != 0 && (mask & 0x200u) != 0; }

DISCParticipantTimestamp *DISCParticipantTimestamp_set(QEXClock *clock, uint32_t hostId, uint32_t appId,
                                                       uint32_t instanceId, DISCParticipantTimestamp *record) {
  record->guid.prefix.hostId = hostId;
  record->guid.prefix.appId = appId;
  record->guid.prefix.instanceId = instanceId;
  record->guid.objectId = DISC_PARTICIPANT_OBJECT_ID;
  DISCParticipantTimestamp_update(clock, record);
  return record;
}

void DISCParticipantTimestamp_update(QEXClock *clock, DISCParticipantTimestamp *record) {
  clock->getTime(clock, &record->timestamp);
}
