// Test helpers of the built-in topic types: an endpoint information record with its properties,
// an attached default participant data, pool occupancy and a discovery participant parameter
// whose variable-size members point at storage the fixture owns.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cdr/endpoint_data.h"
#include "cdr/type_plugin.h"
#include "containers/buffer_pool.h"
#include "discovery/data/participant_data.h"
#include "presentation/participant/participant_types.h"

namespace korvane::test {

// An endpoint of the given sample counts with the given decimal properties.
struct BuiltinEndpointInfo {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<PRESTypePluginAttribute> attributes;
  PRESTypePluginEndpointInfo info{};

  BuiltinEndpointInfo(std::vector<std::pair<std::string, std::string>> properties, int32_t initialSamples,
                      int32_t maxSamples, PRESTypePluginEndpointKind kind = PRES_TYPEPLUGIN_ENDPOINT_READER)
      : pairs(std::move(properties)) {
    PRESTypePluginEndpointInfo_initialize(&info);
    info.endpointKind = kind;
    info.initialSamples = initialSamples;
    info.maxSamples = maxSamples;
    for (const auto &p : pairs) {
      attributes.push_back(PRESTypePluginAttribute{p.first.c_str(), p.second.c_str(), nullptr});
    }
    info.properties.length = static_cast<int32_t>(attributes.size());
    info.properties.array = attributes.empty() ? nullptr : attributes.data();
  }
  BuiltinEndpointInfo(const BuiltinEndpointInfo &) = delete;
  BuiltinEndpointInfo &operator=(const BuiltinEndpointInfo &) = delete;
};

// The default participant data the plug-ins' participant attach makes.
struct BuiltinParticipantData {
  PRESTypePluginParticipantInfo info{};
  PRESTypePluginParticipantData data = PRESTypePluginDefaultParticipantData_new(&info);
  ~BuiltinParticipantData() { PRESTypePluginDefaultParticipantData_delete(data); }
};

// Buffers of pool handed out and not yet returned; -1 for a missing pool.
inline int32_t buffersInUse(const REDAFastBufferPool *pool) {
  if (pool == nullptr) {
    return -1;
  }
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(pool, &info);
  return info.buffersInUse;
}

inline QEXNetioLocator udpLocator(uint8_t last, uint32_t port) {
  QEXNetioLocator l{};
  l.kind = 1;  // UDPv4
  l.address.network_ordered_value[12] = 10;
  l.address.network_ordered_value[15] = last;
  l.port = port;
  return l;
}

// A remote participant's discovery data: guid 01020304/05060708/090A0B0C/000001C1 and a parameter
// whose user data, properties, transport infos and names live in the fixture.
struct FakeParticipantData {
  PRESParticipantParameter parameter{};
  DISCBuiltinTopicParticipantData data{};
  std::vector<uint8_t> userData;
  std::vector<std::string> strings;
  std::vector<PRESProperty> properties;
  std::vector<PRESTransportInfo> transportInfos;
  std::string name, roleName;

  FakeParticipantData() {
    data.guid.prefix.hostId = 0x01020304u;
    data.guid.prefix.appId = 0x05060708u;
    data.guid.prefix.instanceId = 0x090A0B0Cu;
    data.guid.objectId = 0x1C1u;
    data.parameter = &parameter;
    parameter.protocolVersion = 0x0201;
    parameter.vendorId = 0x0F01;
    parameter.participantLivelinessLeaseDuration = QEXNtpTime{100, 0};
    parameter.productVersion = PRESProductVersion{6, 1, 2, 3};
    parameter.pluginPromiscuityKind = 1;
    parameter.builtinEndpointMask = 0x3F;
    parameter.domainId = 7;
    parameter.locatorReachabilityLeaseDuration = QEXNtpTime{60, 0};
    parameter.vendorBuiltinEndpointMask = 0x5;
    parameter.serviceKind = 0;
  }
  FakeParticipantData(const FakeParticipantData &) = delete;
  FakeParticipantData &operator=(const FakeParticipantData &) = delete;

  void setUserData(size_t length) {
    userData.assign(length, 0);
    for (size_t i = 0; i < length; ++i) userData[i] = static_cast<uint8_t>(i + 1);
    parameter.userData._maximum = parameter.userData._length = static_cast<uint32_t>(length);
    parameter.userData._buffer = userData.empty() ? nullptr : userData.data();
  }
  // count properties "p<i>" = "v<i>", every other one propagated.
  void setProperties(int count) {
    strings.clear();
    properties.clear();
    strings.reserve(2 * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      strings.push_back("p" + std::to_string(i));
      strings.push_back("v" + std::to_string(i));
    }
    for (int i = 0; i < count; ++i) {
      properties.push_back(PRESProperty{strings[2 * i].data(), strings[2 * i + 1].data(), i % 2});
    }
    parameter.properties._maximum = parameter.properties._length = static_cast<uint32_t>(count);
    parameter.properties._buffer = properties.empty() ? nullptr : properties.data();
  }
  void setTransportInfos(int count) {
    transportInfos.clear();
    for (int i = 0; i < count; ++i) transportInfos.push_back(PRESTransportInfo{i + 1, 65000 + i});
    parameter.transportInfo._maximum = parameter.transportInfo._length = static_cast<uint32_t>(count);
    parameter.transportInfo._buffer = transportInfos.empty() ? nullptr : transportInfos.data();
  }
  void setLocators(int metatrafficUnicast, int metatrafficMulticast, int defaultUnicast) {
    parameter.metatrafficUnicastLocators.count = metatrafficUnicast;
    for (int i = 0; i < metatrafficUnicast; ++i) parameter.metatrafficUnicastLocators.locators[i] = udpLocator(i, 7410);
    parameter.metatrafficMulticastLocators.count = metatrafficMulticast;
    for (int i = 0; i < metatrafficMulticast; ++i) {
      parameter.metatrafficMulticastLocators.locators[i] = udpLocator(100 + i, 7400);
    }
    parameter.defaultUnicastLocators.count = defaultUnicast;
    for (int i = 0; i < defaultUnicast; ++i) parameter.defaultUnicastLocators.locators[i] = udpLocator(i, 7411);
  }
  void setNames(std::string n, std::string r) {
    name = std::move(n);
    roleName = std::move(r);
    parameter.participantName.name = name.data();
    parameter.participantName.roleName = roleName.data();
  }
  // Everything at once: what the round-trip tests use.
  void fill() {
    setUserData(5);
    setProperties(3);
    setTransportInfos(2);
    setLocators(2, 1, 3);
    setNames("remote", "tester");
  }
};

}  // namespace korvane::test
