// The participant data's parameter list, sizes, copy, compare, print and the bare list forms.
#include <cstring>

#include "cdr/type_print.h"
#include "discovery/data/builtin_stream.h"
#include "discovery/data/participant_data.h"
#include "discovery/disc_log.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_BUILTIN;

const DISCBuiltinTopicParticipantData *asSample(const void *sample) {
  return static_cast<const DISCBuiltinTopicParticipantData *>(sample);
}

DISCBuiltinTopicParticipantDataPool *poolOf(PRESTypePluginEndpointData endpointData) {
  auto *epd = static_cast<DISCBuiltinTopicParticipantDataPluginEndpointData *>(endpointData);
  return epd != nullptr ? epd->pool : nullptr;
}

template <typename List>
int writeLocators(QEXCdrStream *stream, const List &list, int32_t capacity, uint32_t parameterId) {
  if (list.count < 0 || list.count > capacity) return 0;
  for (int32_t i = 0; i < list.count; ++i) {
    if (!DISCBuiltinTopicData_writeLocator(stream, &list.locators[i], parameterId)) return 0;
  }
  return 1;
}

// The legacy IPv4 address parameters: the next slot takes the address, and counts when it is not
// all zero.
template <typename List>
int readLegacyAddress(List *list, int32_t capacity, QEXCdrStream *stream, const MIGRtpsGuid *guid,
                      const char *listName, const char *method) {
  ZOVA_Transport_Address address;
  if (!MIGRtps_deserializeIpv4Address(nullptr, &address, stream)) return 0;
  if (list->count < 0 || list->count >= capacity) {
    DISCBuiltinTopicData_logLocatorOverflow(guid, listName, capacity, method);
    return 1;
  }
  QEXNetioLocator *slot = &list->locators[list->count];
  slot->address = address;
  static const uint8_t zero[16] = {};
  if (memcmp(address.network_ordered_value, zero, 16) != 0) {
    slot->kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
    list->count += 1;
  }
  return 1;
}

// The legacy port parameters: every slot of the list takes the port.
template <typename List>
int readLegacyPort(List *list, QEXCdrStream *stream) {
  int32_t port = 0;
  if (!DISCBuiltinTopicData_readLong(stream, &port)) return 0;
  for (QEXNetioLocator &l : list->locators) l.port = static_cast<uint32_t>(port);
  return 1;
}

// The parameter size of a value of valueSize octets at a 4-aligned place: header and the value
// padded to 4.
uint32_t parameterSize(uint32_t valueSize, bool extended = false) {
  return (extended ? 12u : 4u) + ((valueSize + 3u) & ~3u);
}

uint32_t stringValueSize(const char *s) { return 4 + static_cast<uint32_t>(strlen(s)) + 1; }

uint32_t propertyListValueSize(const PRESPropertyQosPolicy *properties) {
  uint32_t size = 4;
  for (uint32_t i = 0; properties->_buffer != nullptr && i < properties->_length; ++i) {
    size += DISCBuiltin_getPropertySerializedSize(size, &properties->_buffer[i]);
  }
  return size + DISCBuiltinStream_alignedSize(size, 4, 4);
}

int writeServiceKind(QEXCdrStream *stream, int32_t kind, PRESTypePluginEndpointData endpointData) {
  PRESServiceQosPolicy service{kind};
  return DISCBuiltinTopicData_writeValue(stream, &service, &DISCBuiltin_serializeServiceQosPolicy,
                                         DISC_PID_SERVICE_KIND, endpointData, 0, nullptr);
}

const DISCBuiltinTopicDataMember PARTICIPANT_LIST = {
    &DISCBuiltinTopicParticipantDataPlugin_serializeParameters,
    &DISCBuiltinTopicParticipantDataPluginSupport_setDefaultParameterValues,
    &DISCBuiltinTopicData_openReception<DISCBuiltinTopicParticipantData>,
    &DISCBuiltinTopicParticipantDataPlugin_deserializeParameterValue,
    nullptr,
    nullptr,
    0,
    &DISCBuiltinTopicData_vendorIdOf<DISCBuiltinTopicParticipantData>,
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicParticipantDataPlugin_serializeParameters(PRESTypePluginEndpointData endpointData,
                                                              const void *sample, QEXCdrStream *stream, int,
                                                              QEXEncapsulationId encapsulationId, int,
                                                              void *endpointPluginQos) {
  const DISCBuiltinTopicParticipantData *s = asSample(sample);
  const PRESParticipantParameter *p = s != nullptr ? s->parameter : nullptr;
  if (p == nullptr || stream == nullptr) return 0;
  const DISCBuiltinTopicParticipantDataPool *pool = poolOf(endpointData);
  int32_t propertyLimit = pool != nullptr ? pool->propertyListSerializedMaxLength : 0;
  auto value = [&](const void *v, PRESTypePluginSerializeFunction writer, uint32_t id, void *context,
                   uint64_t body = 0) {
    return DISCBuiltinTopicData_writeValue(stream, v, writer, id, context, encapsulationId, endpointPluginQos, body);
  };
  if (!DISCBuiltinTopicData_writeGuid(stream, &s->guid, DISC_PID_PARTICIPANT_GUID) ||
      !DISCBuiltinTopicData_writeLong(stream, static_cast<int32_t>(p->builtinEndpointMask),
                                      DISC_PID_BUILTIN_ENDPOINT_SET) ||
      !DISCBuiltinTopicData_writeOctetPair(stream, p->protocolVersion, DISC_PID_PROTOCOL_VERSION) ||
      !DISCBuiltinTopicData_writeOctetPair(stream, p->vendorId, DISC_PID_VENDOR_ID) ||
      !value(&p->productVersion, &DISCBuiltin_serializeProductVersion, DISC_PID_PRODUCT_VERSION, nullptr)) {
    return 0;
  }
  if (p->properties._length != 0 && p->properties._buffer != nullptr &&
      !value(&p->properties, &DISCBuiltin_serializePropertyQosPolicyParameter, DISC_PID_PROPERTY_LIST,
             &propertyLimit)) {
    return 0;
  }
  if (!writeLocators(stream, p->defaultUnicastLocators, PRES_LOCATOR_LIST_MAX_SIZE, DISC_PID_DEFAULT_UNICAST_LOCATOR) ||
      !writeLocators(stream, p->defaultMulticastLocators, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE,
                     DISC_PID_DEFAULT_MULTICAST_LOCATOR) ||
      !writeLocators(stream, p->metatrafficUnicastLocators, PRES_LOCATOR_LIST_MAX_SIZE,
                     DISC_PID_METATRAFFIC_UNICAST_LOCATOR) ||
      !writeLocators(stream, p->metatrafficMulticastLocators, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE,
                     DISC_PID_METATRAFFIC_MULTICAST_LOCATOR)) {
    return 0;
  }
  if (p->managerKeyCount < 0 || p->managerKeyCount > 4) return 0;
  for (int32_t i = 0; i < p->managerKeyCount; ++i) {
    if (!DISCBuiltinTopicData_writeLong(stream, static_cast<int32_t>(p->managerKey[i]),
                                        DISC_PID_PARTICIPANT_MANAGER_KEY)) {
      return 0;
    }
  }
  if (!DISCBuiltinTopicData_writeTime(stream, &p->participantLivelinessLeaseDuration, DISC_PID_LEASE_DURATION)) {
    return 0;
  }
  if (p->userData._length != 0 && p->userData._buffer != nullptr &&
      !value(&p->userData, &DISCBuiltin_serializeUserDataQosPolicy, DISC_PID_USER_DATA, nullptr,
             DISCBuiltinTopicData_octetsBodySize(&p->userData))) {
    return 0;
  }
  if (p->pluginPromiscuityKind != 1 &&
      !DISCBuiltinTopicData_writeLong(stream, p->pluginPromiscuityKind, DISC_PID_PLUGIN_PROMISCUITY_KIND)) {
    return 0;
  }
  if (p->participantName.name != nullptr &&
      !value(&p->participantName, &DISCBuiltin_serializeEntityNameQosPolicyName, DISC_PID_ENTITY_NAME, nullptr)) {
    return 0;
  }
  if (p->participantName.roleName != nullptr &&
      !value(&p->participantName, &DISCBuiltin_serializeEntityNameQosPolicyRole, DISC_PID_ROLE_NAME, nullptr)) {
    return 0;
  }
  if (!DISCBuiltinTopicData_writeLong(stream, p->peerHostEpoch, DISC_PID_PEER_HOST_EPOCH) ||
      !DISCBuiltinTopicData_writeLong(stream, p->domainId, DISC_PID_DOMAIN_ID)) {
    return 0;
  }
  if (p->transportInfo._length != 0 && p->transportInfo._buffer != nullptr &&
      !value(&p->transportInfo, &DISCBuiltin_serializeTransportInfoSeq, DISC_PID_TRANSPORT_INFO_LIST, endpointData)) {
    return 0;
  }
  if (!DISCBuiltinTopicData_writeTime(stream, &p->locatorReachabilityLeaseDuration,
                                      DISC_PID_REACHABILITY_LEASE_DURATION) ||
      !DISCBuiltinTopicData_writeLong(stream, static_cast<int32_t>(p->vendorBuiltinEndpointMask),
                                      DISC_PID_VENDOR_BUILTIN_ENDPOINT_SET)) {
    return 0;
  }
  const bool identity = !PRESDataHolder_isEmpty(&p->identityToken);
  if (identity && !value(&p->identityToken, &DISCBuiltin_serializeDataHolder, DISC_PID_IDENTITY_TOKEN, nullptr)) {
    return 0;
  }
  if (identity && !PRESDataHolder_isEmpty(&p->permissionsToken) &&
      !value(&p->permissionsToken, &DISCBuiltin_serializeDataHolder, DISC_PID_PERMISSIONS_TOKEN, nullptr)) {
    return 0;
  }
  return writeServiceKind(stream, p->serviceKind, endpointData);
}

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------
void DISCBuiltinTopicParticipantDataPluginSupport_setDefaultParameterValues(void *sample) {
  auto *s = static_cast<DISCBuiltinTopicParticipantData *>(sample);
  s->guid = GUID_UNKNOWN;
  PRESParticipantParameter *p = s->parameter;
  if (p == nullptr) return;
  memset(p, 0, sizeof *p);
  p->protocolVersion = 0x0201;
  p->vendorId = 0;
  // The standard lease when a participant announces none: its record goes away once the lease
  // passes without news, whoever sent it.
  p->participantLivelinessLeaseDuration = DISC_PARTICIPANT_DEFAULT_LEASE_DURATION;
  p->productVersion = PRESProductVersion{0, 0, '0', 0};
  p->pluginPromiscuityKind = 1;
  p->domainId = -1;
  p->locatorReachabilityLeaseDuration = QEXNtpTime{60, 0};
  DISCBuiltinTopicData_clearLocators(&p->metatrafficUnicastLocators);
  DISCBuiltinTopicData_clearLocators(&p->metatrafficMulticastLocators);
  DISCBuiltinTopicData_clearLocators(&p->defaultUnicastLocators);
  DISCBuiltinTopicData_clearLocators(&p->defaultMulticastLocators);
}

int DISCBuiltinTopicParticipantDataPlugin_deserializeParameterValue(PRESTypePluginEndpointData endpointData,
                                                                    int *ok, void *sample, QEXCdrStream *stream,
                                                                    uint32_t parameterId, uint32_t, int, int,
                                                                    void *) {
  static const char *const METHOD = "DISCBuiltinTopicParticipantDataPlugin_deserializeParameterValue";
  *ok = 1;
  auto *s = static_cast<DISCBuiltinTopicParticipantData *>(sample);
  PRESParticipantParameter *p = s->parameter;
  if (p == nullptr) {
    *ok = 0;
    return 0;
  }
  DISCBuiltinTopicParticipantDataPool *pool = poolOf(endpointData);
  const uint32_t id = DISCBuiltinTopicData_parameterId(parameterId);
  if (id >= DISC_PID_VENDOR_RANGE && !DISCBuiltinTopicData_isVendorGateOpen(stream, p->vendorId)) {
    return 1;  // another vendor's meaning
  }
  auto fail = [&]() {
    *ok = 0;
    return 0;
  };
  auto locator = [&](auto *list, int32_t capacity, const char *name) {
    if (!DISCBuiltinTopicData_appendLocator(list, capacity, stream, false, &s->guid, name, METHOD)) *ok = 0;
    return *ok;
  };
  switch (id) {
    case DISC_PID_PARTICIPANT_GUID:
      if (!MIGRtpsGuid_deserialize(nullptr, &s->guid, stream)) return fail();
      return 1;
    case DISC_PID_BUILTIN_ENDPOINT_SET:
      if (!DISCBuiltinStream_readUnsignedLong(stream, &p->builtinEndpointMask)) return fail();
      return 1;
    case DISC_PID_PROTOCOL_VERSION:
      if (!DISCBuiltinTopicData_readOctetPair(stream, &p->protocolVersion)) return fail();
      return 1;
    case DISC_PID_VENDOR_ID:
      if (!DISCBuiltinTopicData_readOctetPair(stream, &p->vendorId)) return fail();
      return 1;
    case DISC_PID_LEASE_DURATION:
      if (!MIGRtps_deserializeTime(nullptr, &p->participantLivelinessLeaseDuration, stream)) return fail();
      return 1;
    case DISC_PID_PARTICIPANT_MANAGER_KEY:
      if (p->managerKeyCount >= 4 ||
          !DISCBuiltinStream_readUnsignedLong(stream, &p->managerKey[p->managerKeyCount])) {
        return fail();
      }
      p->managerKeyCount += 1;
      return 1;
    case DISC_PID_DEFAULT_UNICAST_LOCATOR:
      return locator(&p->defaultUnicastLocators, PRES_LOCATOR_LIST_MAX_SIZE, "default unicast");
    case DISC_PID_DEFAULT_MULTICAST_LOCATOR:
      return locator(&p->defaultMulticastLocators, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE, "default multicast");
    case DISC_PID_METATRAFFIC_UNICAST_LOCATOR:
      return locator(&p->metatrafficUnicastLocators, PRES_LOCATOR_LIST_MAX_SIZE, "metatraffic unicast");
    case DISC_PID_METATRAFFIC_MULTICAST_LOCATOR:
      return locator(&p->metatrafficMulticastLocators, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE, "metatraffic multicast");
    case DISC_PID_METATRAFFIC_UNICAST_IPADDRESS:
      if (!readLegacyAddress(&p->metatrafficUnicastLocators, PRES_LOCATOR_LIST_MAX_SIZE, stream, &s->guid,
                             "metatraffic unicast", METHOD)) {
        return fail();
      }
      return 1;
    case DISC_PID_METATRAFFIC_MULTICAST_IPADDRESS:
      if (!readLegacyAddress(&p->metatrafficMulticastLocators, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE, stream,
                             &s->guid, "metatraffic multicast", METHOD)) {
        return fail();
      }
      return 1;
    case DISC_PID_METATRAFFIC_UNICAST_PORT:
      if (!readLegacyPort(&p->metatrafficUnicastLocators, stream)) return fail();
      return 1;
    case DISC_PID_DEFAULT_UNICAST_PORT:
      if (!readLegacyPort(&p->defaultUnicastLocators, stream)) return fail();
      return 1;
    case DISC_PID_USER_DATA:
      if (pool == nullptr) return fail();
      DISCBuiltinTopicData_returnBuffer(pool->userDataPool, &p->userData._buffer);
      if (!DISCBuiltin_deserializeUserDataQosPolicy(pool->userDataPool, &p->userData, stream)) return fail();
      return 1;
    case DISC_PID_PROPERTY_LIST:
      if (pool == nullptr) return fail();
      DISCBuiltinTopicData_returnBuffer(pool->propertyListPool, &p->properties._buffer);
      if (!DISCBuiltin_deserializePropertyQosPolicy(stream, &p->properties, pool->propertyListPool,
                                                    pool->propertyListMaxLength, pool->propertyStringMaxLength)) {
        return fail();
      }
      return 1;
    case DISC_PID_ENTITY_NAME:
      if (pool == nullptr) return fail();
      DISCBuiltinTopicData_returnBuffer(pool->participantNamePool, &p->participantName.name);
      if (!DISCBuiltin_deserializeEntityNameQosPolicyName(pool->participantNamePool, &p->participantName, stream)) {
        return fail();
      }
      return 1;
    case DISC_PID_PRODUCT_VERSION:
      if (!DISCBuiltin_deserializeProductVersion(nullptr, &p->productVersion, stream)) return fail();
      return 1;
    case DISC_PID_PLUGIN_PROMISCUITY_KIND:
      if (!DISCBuiltinTopicData_readLong(stream, &p->pluginPromiscuityKind)) return fail();
      return 1;
    case DISC_PID_SERVICE_KIND: {
      PRESServiceQosPolicy service{p->serviceKind};
      if (!DISCBuiltin_deserializeServiceQosPolicy(nullptr, &service, stream)) return fail();
      p->serviceKind = service.kind;
      return 1;
    }
    case DISC_PID_ROLE_NAME:
      if (pool == nullptr) return fail();
      DISCBuiltinTopicData_returnBuffer(pool->participantNamePool, &p->participantName.roleName);
      if (!DISCBuiltin_deserializeEntityNameQosPolicyRole(pool->participantNamePool, &p->participantName, stream)) {
        return fail();
      }
      return 1;
    case DISC_PID_PEER_HOST_EPOCH:
      if (!DISCBuiltinTopicData_readLong(stream, &p->peerHostEpoch)) return fail();
      return 1;
    case DISC_PID_DOMAIN_ID:
      if (!DISCBuiltinTopicData_readLong(stream, &p->domainId)) return fail();
      return 1;
    case DISC_PID_REACHABILITY_LEASE_DURATION:
      if (!MIGRtps_deserializeTime(nullptr, &p->locatorReachabilityLeaseDuration, stream)) return fail();
      return 1;
    case DISC_PID_VENDOR_BUILTIN_ENDPOINT_SET:
      if (!DISCBuiltinStream_readUnsignedLong(stream, &p->vendorBuiltinEndpointMask)) return fail();
      return 1;
    case DISC_PID_TRANSPORT_INFO_LIST:
      if (pool == nullptr) return fail();
      if (pool->transportInfoListMaxLength == 0) {
        DISC_logLocal(SUB, METHOD, &DISCLog_TRANSPORT_INFO_DISABLED);
        return 1;
      }
      DISCBuiltinTopicData_returnBuffer(pool->transportInfoPool, &p->transportInfo._buffer);
      p->transportInfo._length = p->transportInfo._maximum = 0;
      if (!DISCBuiltin_deserializeTransportInfoSeq(endpointData, pool->transportInfoPool, &p->transportInfo,
                                                   stream)) {
        DISC_logWarning(SUB, METHOD, &DISCLog_TRANSPORT_INFO_INCOMPLETE);
      }
      return 1;
    case DISC_PID_IDENTITY_TOKEN:
      if (pool == nullptr) return fail();
      DISCBuiltin_deleteDataHolder(pool->identityTokenPool, &p->identityToken);
      if (!DISCBuiltin_deserializeDataHolder(&p->identityToken, pool->identityTokenPool, stream)) {
        DISC_logWarning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s,
                        "deserialize identity token. Treating remote participant as unsecure.");
      }
      return 1;
    case DISC_PID_PERMISSIONS_TOKEN:
      if (pool == nullptr) return fail();
      DISCBuiltin_deleteDataHolder(pool->permissionsTokenPool, &p->permissionsToken);
      if (!DISCBuiltin_deserializeDataHolder(&p->permissionsToken, pool->permissionsTokenPool, stream)) {
        DISC_logWarning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "deserialize permissions token");
      }
      return 1;
    default:
      // An id this participant does not know, which its sender says must be understood.
      if (DISCBuiltinTopicData_mustUnderstand(parameterId)) return fail();
      return 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------------------------
uint32_t DISCBuiltinTopicParticipantDataPlugin_getSerializedSampleSize(const DISCBuiltinTopicParticipantData *sample) {
  static const char *const METHOD = "DISCBuiltinTopicParticipantDataPlugin_getSerializedSampleSize";
  DISC_precondition(SUB, METHOD, sample == nullptr, "sample == NULL", return 0);
  const PRESParticipantParameter *p = sample->parameter;
  if (p == nullptr) return 0;
  uint64_t size = parameterSize(16) + parameterSize(4) + parameterSize(2) + parameterSize(2) + parameterSize(4);
  if (p->properties._length != 0 && p->properties._buffer != nullptr) {
    size += parameterSize(propertyListValueSize(&p->properties));
  }
  size += static_cast<uint64_t>(p->defaultUnicastLocators.count + p->defaultMulticastLocators.count +
                                p->metatrafficUnicastLocators.count + p->metatrafficMulticastLocators.count) *
          parameterSize(24);
  size += static_cast<uint64_t>(p->managerKeyCount > 0 ? p->managerKeyCount : 0) * parameterSize(4);
  size += parameterSize(8);
  if (p->userData._length != 0 && p->userData._buffer != nullptr) {
    size += parameterSize(4 + p->userData._length, DISCBuiltinTopicData_octetsBodySize(&p->userData) > 0xFFFF);
  }
  if (p->pluginPromiscuityKind != 1) size += parameterSize(4);
  if (p->participantName.name != nullptr) size += parameterSize(stringValueSize(p->participantName.name));
  if (p->participantName.roleName != nullptr) size += parameterSize(stringValueSize(p->participantName.roleName));
  size += 2 * parameterSize(4);
  if (p->transportInfo._length != 0 && p->transportInfo._buffer != nullptr) {
    size += parameterSize(4 + 8 * p->transportInfo._length);
  }
  size += parameterSize(8) + parameterSize(4);
  const bool identity = !PRESDataHolder_isEmpty(&p->identityToken);
  if (identity) size += parameterSize(DISCBuiltin_getDataHolderSerializedSize(&p->identityToken));
  if (identity && !PRESDataHolder_isEmpty(&p->permissionsToken)) {
    size += parameterSize(DISCBuiltin_getDataHolderSerializedSize(&p->permissionsToken));
  }
  size += parameterSize(4) + 4;  // the service kind and the sentinel
  return size > 0x7FFFFFFF ? 0 : static_cast<uint32_t>(size);
}

uint32_t DISCBuiltinTopicParticipantDataPlugin_getParametersMaxSerializedSize(
    uint32_t currentAlignment, int32_t transportInfoListMaxLength, int32_t userDataMaxLength,
    int32_t propertyListMaxLength, int32_t propertyStringMaxLength, int32_t identityTokenLength,
    int32_t permissionsTokenLength) {
  uint64_t at = currentAlignment;
  auto add = [&](uint32_t valueSize, int times = 1, bool extended = false) {
    for (int i = 0; i < times; ++i) {
      at += DISCBuiltinTopicData_headerSize(static_cast<uint32_t>(at), extended);
      at += valueSize;
      at = (at + 3) & ~3ull;
    }
  };
  add(16);                                            // key GUID
  add(4);                                             // endpoint set
  add(4, 2);                                          // protocol version, vendor id
  add(24, 2 * PRES_LOCATOR_LIST_MAX_SIZE + 2 * PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE);
  add(4, 4);                                          // manager keys
  const uint32_t userData = DISCBuiltin_getUserDataQosPolicyMaxSizeSerialized(0, userDataMaxLength);
  if (userDataMaxLength > 0) add(userData, 1, userData > 0xFFFF);
  add(4);                                             // promiscuity kind
  if (propertyListMaxLength > 0) {
    add(DISCBuiltin_getPropertyQosPolicyMaxSizeSerialized(0, propertyListMaxLength, propertyStringMaxLength));
  }
  add(DISCBuiltin_getProductVersionMaxSizeSerialized(0));
  add(4);                                             // peer host epoch
  add(8);                                             // lease
  at += DISCBuiltin_getEntityNameQosPolicyMaxSizeSerialized(static_cast<uint32_t>(at));
  at = (at + 3) & ~3ull;
  add(4);                                             // domain id
  if (transportInfoListMaxLength > 0) {
    add(DISCBuiltin_getTransportInfoSeqMaxSizeSerialized(0, transportInfoListMaxLength));
  }
  add(8);                                             // reachability lease
  add(4);                                             // vendor endpoint set
  if (identityTokenLength > 0) add(static_cast<uint32_t>(identityTokenLength));
  if (permissionsTokenLength > 0) add(static_cast<uint32_t>(permissionsTokenLength));
  add(DISCBuiltin_getServiceQosPolicyMaxSizeSerialized(0));
  uint64_t size = ((at + 3) & ~3ull) - currentAlignment;
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(size);
}

uint32_t DISCBuiltinTopicParticipantDataPlugin_getSerializedSampleMaxSizeWithLimits(
    uint32_t currentAlignment, int includeEncapsulation, int32_t transportInfoListMaxLength, int32_t userDataMaxLength,
    int32_t propertyListMaxLength, int32_t propertyStringMaxLength, int32_t identityTokenLength,
    int32_t permissionsTokenLength) {
  uint64_t at = currentAlignment;
  if (includeEncapsulation) at += 4;
  at += DISCBuiltinTopicParticipantDataPlugin_getParametersMaxSerializedSize(
      static_cast<uint32_t>(at), transportInfoListMaxLength, userDataMaxLength, propertyListMaxLength,
      propertyStringMaxLength, identityTokenLength, permissionsTokenLength);
  at += PRESTypePlugin_getParameterHeaderSerializedSize(static_cast<uint32_t>(at));
  uint64_t size = at - currentAlignment;
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(size);
}

// ---------------------------------------------------------------------------------------------
// Copy, compare, print
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicParticipantDataPlugin_copySample(PRESTypePluginEndpointData, void *destination,
                                                     const void *source) {
  auto *d = static_cast<DISCBuiltinTopicParticipantData *>(destination);
  const DISCBuiltinTopicParticipantData *s = asSample(source);
  if (d == nullptr || s == nullptr || d->parameter == nullptr || s->parameter == nullptr) return 0;
  PRESParticipantParameter *dp = d->parameter;
  const PRESParticipantParameter *sp = s->parameter;
  d->guid = s->guid;
  dp->builtinEndpointMask = sp->builtinEndpointMask;
  dp->protocolVersion = sp->protocolVersion;
  dp->vendorId = sp->vendorId;
  if (!PRESLocatorQosPolicy_copy(&dp->defaultUnicastLocators, &sp->defaultUnicastLocators) ||
      !PRESLocatorQosPolicy_copy(&dp->defaultMulticastLocators, &sp->defaultMulticastLocators) ||
      !PRESLocatorQosPolicy_copy(&dp->metatrafficUnicastLocators, &sp->metatrafficUnicastLocators) ||
      !PRESLocatorQosPolicy_copy(&dp->metatrafficMulticastLocators, &sp->metatrafficMulticastLocators)) {
    return 0;
  }
  if (sp->managerKeyCount < 0 || sp->managerKeyCount > 4) return 0;
  dp->managerKeyCount = sp->managerKeyCount;
  memcpy(dp->managerKey, sp->managerKey, sizeof dp->managerKey);
  dp->participantLivelinessLeaseDuration = sp->participantLivelinessLeaseDuration;
  if (!DISCBuiltinTopicData_copyOctets(&dp->userData, &sp->userData)) return 0;
  if (sp->properties._length > dp->properties._maximum || !DISCBuiltin_copyPropertyQosPolicy(&dp->properties, &sp->properties)) {
    return 0;
  }
  DISCBuiltin_copyProductVersion(&dp->productVersion, &sp->productVersion);
  dp->pluginPromiscuityKind = sp->pluginPromiscuityKind;
  if (!DISCBuiltinTopicData_copyName(&dp->participantName.name, sp->participantName.name) ||
      !DISCBuiltinTopicData_copyName(&dp->participantName.roleName, sp->participantName.roleName)) {
    return 0;
  }
  dp->domainId = sp->domainId;
  if (sp->transportInfo._length > 0 && !PRESTransportInfoSeq_copy(&dp->transportInfo, &sp->transportInfo)) return 0;
  if (sp->transportInfo._length == 0) dp->transportInfo._length = 0;
  dp->locatorReachabilityLeaseDuration = sp->locatorReachabilityLeaseDuration;
  dp->vendorBuiltinEndpointMask = sp->vendorBuiltinEndpointMask;
  dp->serviceKind = sp->serviceKind;
  return 1;
}

int DISCBuiltinTopicParticipantDataPluginSupport_compare(const DISCBuiltinTopicParticipantData *left,
                                                         const DISCBuiltinTopicParticipantData *right) {
  if (int c = MIGRtpsGuid_compare(&left->guid, &right->guid); c != 0) return c;
  const PRESParticipantParameter *l = left->parameter;
  const PRESParticipantParameter *r = right->parameter;
  if (l == nullptr || r == nullptr) return l == r ? 0 : (l == nullptr ? -1 : 1);
  int c = 0;
  if ((c = DISCBuiltinTopicData_order(l->builtinEndpointMask, r->builtinEndpointMask)) != 0) return c;
  if ((c = l->protocolVersion - r->protocolVersion) != 0) return c;
  if ((c = l->vendorId - r->vendorId) != 0) return c;
  if ((c = PRESLocatorQosPolicy_compare(&l->defaultUnicastLocators, &r->defaultUnicastLocators)) != 0) return c;
  if ((c = PRESLocatorQosPolicy_compare(&l->defaultMulticastLocators, &r->defaultMulticastLocators)) != 0) return c;
  if ((c = PRESLocatorQosPolicy_compare(&l->metatrafficUnicastLocators, &r->metatrafficUnicastLocators)) != 0) {
    return c;
  }
  if ((c = PRESLocatorQosPolicy_compare(&l->metatrafficMulticastLocators, &r->metatrafficMulticastLocators)) != 0) {
    return c;
  }
  if ((c = DISCBuiltinTopicData_compareTime(&l->participantLivelinessLeaseDuration,
                                            &r->participantLivelinessLeaseDuration)) != 0) {
    return c;
  }
  if ((c = DISCBuiltin_compareUserDataQosPolicy(&l->userData, &r->userData)) != 0) return c;
  if ((c = DISCBuiltin_comparePropertyQosPolicy(&l->properties, &r->properties)) != 0) return c;
  if ((c = PRESProductVersion_compare(&l->productVersion, &r->productVersion)) != 0) return c;
  if ((c = DISCBuiltinTopicData_order(l->pluginPromiscuityKind, r->pluginPromiscuityKind)) != 0) return c;
  if ((c = PRESEntityNameQosPolicy_compare(&l->participantName, &r->participantName)) != 0) return c;
  if ((c = DISCBuiltinTopicData_order(l->domainId, r->domainId)) != 0) return c;
  if ((c = DISCBuiltinTopicData_compareTime(&l->locatorReachabilityLeaseDuration,
                                            &r->locatorReachabilityLeaseDuration)) != 0) {
    return c;
  }
  if ((c = DISCBuiltin_compareTransportInfoSeq(&l->transportInfo, &r->transportInfo)) != 0) return c;
  if ((c = DISCBuiltinTopicData_order(l->vendorBuiltinEndpointMask, r->vendorBuiltinEndpointMask)) != 0) return c;
  PRESServiceQosPolicy ls{l->serviceKind}, rs{r->serviceKind};
  return DISCBuiltin_compareServiceQosPolicy(&ls, &rs);
}

void DISCBuiltinTopicParticipantDataPluginSupport_printData(const DISCBuiltinTopicParticipantData *sample,
                                                            const char *desc, int indent) {
  QEXCdrType_printIndent(indent);
  if (desc != nullptr) {
    QEXLog_printf("%s:\n", desc);
  } else {
    QEXLog_printf("\n");
  }
  if (sample == nullptr || sample->parameter == nullptr) {
    QEXLog_printf("NULL\n");
    return;
  }
  const PRESParticipantParameter *p = sample->parameter;
  const int in = indent + 1;
  MIGRtpsGuid_print(&sample->guid, "guid", in);
  QEXCdrType_printLong(&p->domainId, "domainId", in);
  QEXCdrType_printUnsignedLong(&p->builtinEndpointMask, "built-in endpoint mask", in);
  QEXCdrType_printUnsignedShort(&p->protocolVersion, "protocolVersion", in);
  QEXCdrType_printUnsignedShort(&p->vendorId, "vendorId", in);
  DISCBuiltinTopicData_printLocators(p->defaultUnicastLocators, "defaultUnicastLocator", in);
  DISCBuiltinTopicData_printLocators(p->defaultMulticastLocators, "defaultMulticastLocator", in);
  DISCBuiltinTopicData_printLocators(p->metatrafficUnicastLocators, "metatrafficUnicastLocator", in);
  DISCBuiltinTopicData_printLocators(p->metatrafficMulticastLocators, "metatrafficMulticastLocator", in);
  QEXCdrType_printArray(p->managerKey, static_cast<uint32_t>(p->managerKeyCount > 0 ? p->managerKeyCount : 0),
                        sizeof(uint32_t), &QEXCdrType_printUnsignedLong, "managerKey", in);
  QEXCdrType_printTime(&p->participantLivelinessLeaseDuration, "leaseDuration", in);
  DISCBuiltin_printUserDataQosPolicy(&p->userData, "userDataQosPolicy", in);
  DISCBuiltin_printPropertyQosPolicy(&p->properties, "PropertyQosPolicy", in);
  DISCBuiltin_printProductVersion(&p->productVersion, "ProductVersion", in);
  QEXCdrType_printLong(&p->pluginPromiscuityKind, "pluginPromiscuityKind", in);
  DISCBuiltin_printEntityNameQosPolicy(&p->participantName, "ParticipantName", in);
  DISCBuiltin_printTransportInfoSeq(&p->transportInfo, "TransportInfoSeq", in);
  QEXCdrType_printTime(&p->locatorReachabilityLeaseDuration, "reachabilityLeaseDuration", in);
  QEXCdrType_printUnsignedLong(&p->vendorBuiltinEndpointMask, "vendor built-in endpoint mask", in);
  PRESServiceQosPolicy service{p->serviceKind};
  DISCBuiltin_printServiceQosPolicy(&service, "serviceQosPolicy", in);
}

// ---------------------------------------------------------------------------------------------
// The bare list forms
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicParticipantDataPlugin_serializeToCdrBufferBigEndian(char *buffer, uint32_t *length,
                                                                        const MIGRtpsGuid *guid,
                                                                        const PRESParticipantParameter *parameter,
                                                                        int littleEndian) {
  static const char *const METHOD = "DISCBuiltinTopicParticipantDataPlugin_serializeToCdrBufferBigEndian";
  DISC_precondition(SUB, METHOD, guid == nullptr, "guid == NULL", return 0);
  DISC_precondition(SUB, METHOD, parameter == nullptr, "participantParameter == NULL", return 0);
  DISC_precondition(SUB, METHOD, length == nullptr, "length == NULL", return 0);
  DISCBuiltinTopicParticipantData sample;
  memset(&sample, 0, sizeof sample);
  sample.guid = *guid;
  sample.parameter = const_cast<PRESParticipantParameter *>(parameter);
  if (buffer == nullptr) {
    *length = DISCBuiltinTopicParticipantDataPlugin_getSerializedSampleSize(&sample);
    if (*length == 0) {
      DISC_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "serialized sample size of BuiltinTopicParticipantData");
      return 0;
    }
    return 1;
  }
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer, static_cast<int32_t>(*length > 0x7FFFFFFF ? 0x7FFFFFFF : *length));
  QEXCdrStream_setEndian(&stream, littleEndian ? QEX_CDR_LITTLE_ENDIAN : QEX_CDR_BIG_ENDIAN);
  QEXCdrStream_setZeroOnAlign(&stream, 1);
  DISCBuiltinTopicParticipantDataPool pool;
  memset(&pool, 0, sizeof pool);
  pool.propertyListSerializedMaxLength = 0x7FFFFFFF;
  DISCBuiltinTopicParticipantDataPluginEndpointData endpointData{nullptr, &pool};
  int ok = DISCBuiltinTopicParticipantDataPlugin_serialize(
      &endpointData, &sample, &stream, 0, littleEndian ? ENCAPSULATION_ID_PL_CDR_LE : ENCAPSULATION_ID_PL_CDR_BE, 1,
      nullptr);
  *length = static_cast<uint32_t>(QEXCdrStream_getCurrentPositionOffset(&stream));
  return ok;
}

int DISCBuiltinTopicParticipantDataPlugin_deserializeFromCdrBufferBigEndian(DISCBuiltinTopicParticipantData *sample,
                                                                            const char *buffer, uint32_t length) {
  static const char *const METHOD = "DISCBuiltinTopicParticipantDataPlugin_deserializeFromCdrBufferBigEndian";
  DISC_precondition(SUB, METHOD, sample == nullptr, "topicData == NULL", return 0);
  DISC_precondition(SUB, METHOD, buffer == nullptr, "buffer == NULL", return 0);
  DISC_precondition(SUB, METHOD, length == 0, "length == 0", return 0);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, const_cast<char *>(buffer), static_cast<int32_t>(length > 0x7FFFFFFF ? 0x7FFFFFFF : length));
  QEXCdrStream_setEndian(&stream, QEX_CDR_BIG_ENDIAN);
  return DISCBuiltinTopicData_deserializeParameters(&PARTICIPANT_LIST, nullptr, sample, &stream, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The frame's serialize and deserialize of the participant member
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicParticipantDataPlugin_serialize(PRESTypePluginEndpointData endpointData, const void *sample,
                                                    QEXCdrStream *stream, int serializeEncapsulation,
                                                    QEXEncapsulationId encapsulationId, int serializeSample,
                                                    void *endpointPluginQos) {
  return DISCBuiltinTopicData_serialize(&PARTICIPANT_LIST, endpointData, sample, stream, serializeEncapsulation,
                                        encapsulationId, serializeSample, endpointPluginQos);
}

int DISCBuiltinTopicParticipantDataPlugin_deserialize(PRESTypePluginEndpointData endpointData, void **sample, int *,
                                                      QEXCdrStream *stream, int deserializeEncapsulation,
                                                      int deserializeSample, void *endpointPluginQos) {
  auto *s = sample != nullptr ? static_cast<DISCBuiltinTopicParticipantData *>(*sample) : nullptr;
  // A sample read again gives its earlier buffers back first.
  DISCBuiltinTopicParticipantDataPool *pool = poolOf(endpointData);
  if (deserializeSample && s != nullptr && s->parameter != nullptr && pool != nullptr) {
    DISCBuiltinTopicParticipantDataPool_releaseParameterBuffers(pool, s->parameter);
  }
  return DISCBuiltinTopicData_deserialize(&PARTICIPANT_LIST, endpointData, s, stream, deserializeEncapsulation,
                                          deserializeSample, endpointPluginQos);
}

int DISCBuiltinTopicParticipantDataPlugin_serializeKey(PRESTypePluginEndpointData, const void *sample, QEXCdrStream *stream,
                                                       int serializeEncapsulation, QEXEncapsulationId, int serializeKey, void *) {
  return DISCBuiltinTopicData_serializeKeyOf<DISCBuiltinTopicParticipantData>(sample, DISC_PID_PARTICIPANT_GUID, stream, serializeEncapsulation, serializeKey);
}

int DISCBuiltinTopicParticipantDataPlugin_deserializeKey(PRESTypePluginEndpointData, void **sample, int *, QEXCdrStream *stream,
                                                         int deserializeEncapsulation, int deserializeKey, void *) {
  return DISCBuiltinTopicData_deserializeKeyOf<DISCBuiltinTopicParticipantData>(&PARTICIPANT_LIST, sample, DISC_PID_PARTICIPANT_GUID, stream, deserializeEncapsulation,
                                                                                deserializeKey);
}

int DISCBuiltinTopicParticipantDataPlugin_serializedSampleToKeyHash(PRESTypePluginEndpointData, QEXCdrStream *stream,
                                                                    PRESTypePluginKeyHash *keyHash, int, void *) {
  return DISCBuiltinTopicData_serializedSampleToKeyHash(stream, keyHash, DISC_PID_PARTICIPANT_GUID);
}
