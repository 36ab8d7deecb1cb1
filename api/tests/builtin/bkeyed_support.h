// Test helpers of the keyed built-in types: a participant data of a keyed type with its
// configuration record read from participant properties (without the participant attach, which
// the registration tests run), an endpoint attached through a plug-in record, and byte helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/builtin/builtin_common.h"
#include "api/tests/builtin/bstring_support.h"
#include "cdr/endpoint_data.h"
#include "cdr/type_plugin.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"

namespace korvane::test {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The participant data of a keyed type: the configuration record of the kind read from the
// participant's properties, held in the data's _typeSpecificData as the participant attach leaves
// it (without the participant's copy of the type code).
struct KeyedParticipant {
  Attributes properties;
  PRESTypePluginDefaultParticipantBuiltinTypeConfigData config{};
  PRESTypePluginParticipantData data = nullptr;
  KeyedParticipant(PRESTypePluginBuiltinTypeKind kind, Pairs participantProperties)
      : properties(std::move(participantProperties)) {
    if (!PRESTypePluginDefaultParticipantBuiltinTypeConfigData_initialize(&config, &properties.list, kind)) {
      ADD_FAILURE() << "participant configuration refused";
      return;
    }
    PRESTypePluginParticipantInfo info{};
    info.properties = properties.list;
    data = PRESTypePluginDefaultParticipantData_new(&info);
    if (data == nullptr) {
      ADD_FAILURE() << "no participant data";
      return;
    }
    static_cast<PRESTypePluginDefaultParticipantData *>(data)->_typeSpecificData = &config;
  }
  ~KeyedParticipant() {
    if (data != nullptr) PRESTypePluginDefaultParticipantData_delete(data);
  }
  KeyedParticipant(const KeyedParticipant &) = delete;
  KeyedParticipant &operator=(const KeyedParticipant &) = delete;
};

struct PluginDeleter {
  void operator()(PRESTypePlugin *p) const { DDS_BuiltinType_deletePluginI(p); }
};
using PluginPtr = std::unique_ptr<PRESTypePlugin, PluginDeleter>;

inline PRESTypePluginEndpointInfo endpointInfo(PRESTypePluginEndpointKind kind, const PRESTypePluginAttributeList &p,
                                               int forceMd5) {
  PRESTypePluginEndpointInfo info;
  PRESTypePluginEndpointInfo_initialize(&info);
  info.endpointKind = kind;
  info.properties = p;
  info.forceMd5KeyHash = forceMd5;
  info.initialSamples = 1;
  info.maxSamples = 4;
  info.isKeyed = 1;
  info.initialInstances = 1;
  info.maxInstances = 4;
  return info;
}

// An endpoint of a keyed type attached through its plug-in record; detached at the end.
struct KeyedEndpoint {
  const PRESTypePlugin *plugin;
  Attributes properties;
  PRESTypePluginEndpointData ed = nullptr;
  KeyedEndpoint(const PRESTypePlugin *p, PRESTypePluginParticipantData participant, PRESTypePluginEndpointKind kind,
                Pairs endpointProperties = {}, int forceMd5 = 0)
      : plugin(p), properties(std::move(endpointProperties)) {
    PRESTypePluginEndpointInfo info = endpointInfo(kind, properties.list, forceMd5);
    ed = plugin->onEndpointAttached(participant, &info, 1, nullptr);
  }
  ~KeyedEndpoint() {
    if (ed != nullptr) plugin->onEndpointDetached(ed);
  }
  KeyedEndpoint(const KeyedEndpoint &) = delete;
  KeyedEndpoint &operator=(const KeyedEndpoint &) = delete;
};

inline Bytes bytesOf(const PRESTypePluginKeyHash &h) { return Bytes(h.value, h.value + 16); }

}  // namespace korvane::test
