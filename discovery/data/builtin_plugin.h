// The steps the three discovery data plug-ins take alike over their own endpoint data (which holds
// the default endpoint data and the member's pool record): attach and detach, samples of the
// endpoint's sample pool, serialization buffers, and the heap samples of the type support.
#pragma once

#include <cstdint>

#include "cdr/endpoint_data.h"
#include "platform/heap.h"

template <typename EndpointData>
EndpointData *DISCBuiltinPlugin_endpointDataOf(PRESTypePluginEndpointData p) {
  return static_cast<EndpointData *>(p);
}

// Makes the endpoint data, its default endpoint data and its pool record; setup reads the
// member's limits and makes its pools (false when that fails); a writer endpoint gets its
// serialization pool sized by maxSize. Null after any failure, with everything made detached.
template <typename EndpointData, typename Setup>
PRESTypePluginEndpointData DISCBuiltinPlugin_attachEndpoint(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *info,
    const char *endpointDataName, const char *poolName, PRESTypePluginDefaultCreateFunction createData,
    PRESTypePluginDefaultDestroyFunction deleteData, void (*detach)(PRESTypePluginEndpointData),
    PRESTypePluginGetSerializedSampleMaxSizeFunction maxSize, Setup setup) {
  if (info == nullptr) return nullptr;
  EndpointData *epd = nullptr;
  if (QEXOsapiHeap_allocateStructure(&epd, endpointDataName) == nullptr) return nullptr;
  epd->defaultEndpointData = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(
      participantData, info, createData, deleteData, nullptr, nullptr);
  if (epd->defaultEndpointData == nullptr || QEXOsapiHeap_allocateStructure(&epd->pool, poolName) == nullptr ||
      !setup(epd->pool)) {
    detach(epd);
    return nullptr;
  }
  epd->pool->samplePoolOwner = static_cast<PRESTypePluginDefaultEndpointData *>(epd->defaultEndpointData)->_pool;
  if (info->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER &&
      !PRESTypePluginDefaultEndpointData_createWriterPool(epd->defaultEndpointData, info, maxSize, epd, nullptr,
                                                          nullptr)) {
    detach(epd);
    return nullptr;
  }
  return epd;
}

// Deletes the member's pools (deletePools), the pool record, the default endpoint data and the
// endpoint data.
template <typename EndpointData, typename DeletePools>
void DISCBuiltinPlugin_detachEndpoint(PRESTypePluginEndpointData endpointData, DeletePools deletePools) {
  EndpointData *epd = DISCBuiltinPlugin_endpointDataOf<EndpointData>(endpointData);
  if (epd == nullptr) return;
  if (epd->pool != nullptr) {
    deletePools(epd->pool);
    QEXOsapiHeap_freeStructure(epd->pool);
  }
  PRESTypePluginDefaultEndpointData_delete(epd->defaultEndpointData);
  QEXOsapiHeap_freeStructure(epd);
}

template <typename EndpointData>
void *DISCBuiltinPlugin_createSample(PRESTypePluginEndpointData endpointData) {
  EndpointData *epd = DISCBuiltinPlugin_endpointDataOf<EndpointData>(endpointData);
  return epd != nullptr ? PRESTypePluginDefaultEndpointData_createSample(epd->defaultEndpointData) : nullptr;
}
template <typename EndpointData>
void DISCBuiltinPlugin_destroySample(PRESTypePluginEndpointData endpointData, void *sample) {
  EndpointData *epd = DISCBuiltinPlugin_endpointDataOf<EndpointData>(endpointData);
  if (epd != nullptr) PRESTypePluginDefaultEndpointData_deleteSample(epd->defaultEndpointData, sample);
}

template <typename EndpointData>
int DISCBuiltinPlugin_getBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                QEXEncapsulationId encapsulationId, const void *sample) {
  EndpointData *epd = DISCBuiltinPlugin_endpointDataOf<EndpointData>(endpointData);
  return epd != nullptr &&
         PRESTypePluginDefaultEndpointData_getBuffer(epd->defaultEndpointData, buffer, encapsulationId, sample);
}
template <typename EndpointData>
void DISCBuiltinPlugin_returnBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                    QEXEncapsulationId encapsulationId) {
  EndpointData *epd = DISCBuiltinPlugin_endpointDataOf<EndpointData>(endpointData);
  if (epd != nullptr) PRESTypePluginDefaultEndpointData_returnBuffer(epd->defaultEndpointData, buffer, encapsulationId);
}

// A zeroed heap sample of the type support, and its deletion after finalize.
template <typename Sample>
void *DISCBuiltinPlugin_createData(const char *name) {
  Sample *sample = nullptr;
  QEXOsapiHeap_allocateStructure(&sample, name);
  return sample;
}
template <typename Sample, typename Finalize>
void DISCBuiltinPlugin_deleteData(void *sample, Finalize finalize) {
  if (sample == nullptr) return;
  finalize(static_cast<Sample *>(sample));
  QEXOsapiHeap_freeStructure(sample);
}
