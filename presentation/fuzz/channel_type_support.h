// Shared by the fuzz targets and the tests of the built-in channel types: a stream over bytes, a
// check that stops a fuzz run, and a type plug-in attached to a participant and one endpoint.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdr/type_plugin.h"
#include "platform/log.h"

namespace presfuzz {

inline int discard(const char *) { return 0; }

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A little-endian stream (identifier 1) over size octets at bytes.
inline QEXCdrStream streamOver(char *bytes, size_t size) {
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes, static_cast<int32_t>(size));
  return stream;
}

// The plug-in attached to a participant and to one endpoint of the kind, with room for maxSamples
// samples and the given endpoint properties; detach() takes both down again.
struct AttachedPlugin {
  PRESTypePlugin *plugin = nullptr;
  PRESTypePluginParticipantData participantData = nullptr;
  PRESTypePluginEndpointInfo info{};
  PRESTypePluginEndpointData endpointData = nullptr;

  bool attach(PRESTypePlugin *p, PRESTypePluginEndpointKind kind, int32_t maxSamples,
              PRESTypePluginAttribute *properties = nullptr, int32_t propertyCount = 0) {
    plugin = p;
    PRESTypePluginParticipantInfo participantInfo{};
    participantData = plugin->onParticipantAttached(nullptr, &participantInfo, 1, nullptr, nullptr);
    if (participantData == nullptr) return false;
    PRESTypePluginEndpointInfo_initialize(&info);
    info.endpointKind = kind;
    info.initialSamples = 2;
    info.maxSamples = maxSamples;
    info.properties.length = propertyCount;
    info.properties.array = properties;
    endpointData = plugin->onEndpointAttached(participantData, &info, 1, nullptr);
    return endpointData != nullptr;
  }
  void detach() {
    if (endpointData != nullptr) plugin->onEndpointDetached(endpointData);
    if (participantData != nullptr) plugin->onParticipantDetached(participantData);
    endpointData = nullptr;
    participantData = nullptr;
  }
};

}  // namespace presfuzz
