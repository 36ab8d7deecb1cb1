#include "api/domain/participant_builtin_transports.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/participant_globals.h"
#include "api/domain/rtps_app_id_generator.h"
#include "containers/string.h"
#include "korvane/dds_endpoint_resource_limits.h"
#include "korvane/dds_transport_properties.h"
#include "netio/configurator.h"
#include "netio/configurator_util.h"
#include "platform/host.h"
#include "transports/plugin.h"

const char *const DDS_DOMAINPARTICIPANT_CONFIGURATOR_USE_510_COMPATIBLE_LOCATOR_KINDS =
    "dds.transport.use_510_compatible_locator_kinds";

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t GROUP = 0x83;

const QEXLogMessage LOG_INSTALL_ALIASES_s = {QEXLog_makeId(M, GROUP, 0x00),
                                             "!install transport plugin aliases = %s\n"};
const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, GROUP, 0x01), "!get %s\n"};
const QEXLogMessage LOG_INVALID_PROPERTY_VALUE_s = {QEXLog_makeId(M, GROUP, 0x02), "invalid value for property: %s\n"};
const QEXLogMessage LOG_NOT_INITIALIZED_s = {QEXLog_makeId(M, GROUP, 0x03),
                                             "ERROR: Properties for transport '%s' not correctly initialized\n"};
const QEXLogMessage LOG_UNEXPECTED_PROPERTY_ssss = {
    QEXLog_makeId(M, GROUP, 0x04), "Unexpected property: %s%s. Closest valid property: %s%s\n"};

const char *const SHMEM_PREFIX = "dds.transport.shmem.builtin.";
const char *const UDPv4_PREFIX = "dds.transport.UDPv4.builtin.";
const char *const UDPv6_PREFIX = "dds.transport.UDPv6.builtin.";

// The stored record, its size, its accepted class ids and its name in messages, of one kind.
struct KindRow {
  ZOVA_Transport_Property *record;
  size_t size;
  int32_t classids[2];
  int classidCount;
  const char *name;
};

bool rowOf(DDS_DomainParticipantConfigurator *self, DDS_TransportBuiltinKindMask kind, KindRow *row) {
  if (kind == DDS_TRANSPORTBUILTIN_UDPv4) {
    *row = {&self->udpv4Property.parent, sizeof self->udpv4Property,
            {ZOVA_TRANSPORT_CLASSID_UDPv4, 0}, 1, "udpv4"};
  } else if (kind == DDS_TRANSPORTBUILTIN_SHMEM) {
    *row = {&self->shmemProperty.parent,
            sizeof self->shmemProperty,
            {ZOVA_TRANSPORT_CLASSID_SHMEM, ZOVA_TRANSPORT_CLASSID_SHMEM_510},
            2,
            "shmem"};
  } else if (kind == DDS_TRANSPORTBUILTIN_INTRA) {
    *row = {&self->intraProperty.parent, sizeof self->intraProperty,
            {ZOVA_TRANSPORT_CLASSID_INTRA, 0}, 1, "intra"};
  } else if (kind == DDS_TRANSPORTBUILTIN_UDPv6) {
    *row = {&self->udpv6Property.parent,
            sizeof self->udpv6Property,
            {ZOVA_TRANSPORT_CLASSID_UDPv6, ZOVA_TRANSPORT_CLASSID_UDPv6_510},
            2,
            "udpv6"};
  } else {
    return false;
  }
  return true;
}

bool acceptsClassid(const KindRow &row, int32_t classid) {
  for (int i = 0; i < row.classidCount; ++i) {
    if (row.classids[i] == classid) {
      return true;
    }
  }
  return false;
}

// The row of kind when property's class id is one the kind takes: 0, else BAD_PARAMETER (an
// unknown kind) or PRECONDITION_NOT_MET (a record of another transport) after the log.
DDS_ReturnCode_t rowFor(DDS_DomainParticipantConfigurator *self, DDS_TransportBuiltinKindMask kind,
                        const ZOVA_Transport_Property *property, KindRow *row, const char *METHOD) {
  DDSLog_checkParameter(SUB, METHOD, !rowOf(self, kind, row), "builtin_transport_kind_in is invalid",
                        return DDS_RETCODE_BAD_PARAMETER);
  if (!acceptsClassid(*row, property->classid)) {
    DDSLog_error(SUB, METHOD, &LOG_NOT_INITIALIZED_s, row->name);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  return DDS_RETCODE_OK;
}

// The properties under prefix (without it) into scratch; false after the message with what.
bool collect(const DDS_PropertyQosPolicy *properties, DDS_PropertyQosPolicy *scratch, const char *prefix,
             const char *what, DDS_ReturnCode_t *result, const char *method) {
  *result = DDS_PropertyQosPolicyHelper_get_properties_without_prefix(properties, &scratch->value, prefix,
                                                                      DDS_BOOLEAN_TRUE);
  if (*result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &LOG_GET_s, what);
    return false;
  }
  return true;
}

// Puts plugin into the next slot, or logs the alias of a transport that could not be made.
void keep(DDS_DomainParticipantConfigurator *self, ZOVA_Transport_Plugin *plugin, int *count, const char *alias,
          const char *method) {
  if (plugin == nullptr) {
    DDSLog_error(SUB, method, &LOG_INSTALL_ALIASES_s, alias);
    return;
  }
  self->builtinPlugins[(*count)++] = plugin;
}

bool inconsistentReceiverPool(DDS_Long receiverPoolBufferSize, const ZOVA_Transport_UDP_Property &property,
                              const char *field, const char *method) {
  if (receiverPoolBufferSize != DDS_LENGTH_AUTO && receiverPoolBufferSize < property.parent.message_size_max) {
    DDSLog_error(SUB, method, &DDS_LOG_INCONSISTENT_POLICIES_ss, field, "participant_qos.receiver_pool.buffer_size");
    return true;
  }
  return false;
}

// What tells the UDPv4 and UDPv6 built-in transports apart while they are set up.
struct UdpKind {
  ZOVA_Transport_UDP_Property *property;
  ZOVA_Transport_PropertyAllocations *allocations;
  DDS_Long (*setupProperty)(ZOVA_Transport_UDP_Property *, ZOVA_Transport_PropertyAllocations *,
                            const DDS_PropertyQosPolicy *, const char *);
  ZOVA_Transport_Plugin *(*setupPlugin)(REDAWeakReference *, QEXNetioConfigurator *, QEXClock *,
                                        ZOVA_Transport_UDP_SocketFactory *, const char *,
                                        const ZOVA_Transport_UDP_Property *, REDAWorker *);
  const char *prefix;
  const char *propertiesWhat;  // named when the prefixed properties cannot be read
  const char *messageSizeField;  // named when the receiver pool is smaller than a message
  const char *alias;
};

// Applies the transport properties under the kind's prefix, checks the receiver pool against the
// largest message and keeps the plug-in made (a plug-in that cannot be made is only logged). Not
// OK after the log when the properties cannot be read or the sizes are inconsistent.
DDS_ReturnCode_t setupUdp(DDS_DomainParticipantConfigurator *self, const UdpKind &kind,
                          const DDS_PropertyQosPolicy *transportProperties, DDS_PropertyQosPolicy *scratch,
                          DDS_Long receiverPoolBufferSize, QEXClock *clock, REDAWorker *worker, int *count,
                          const char *method) {
  if (transportProperties != nullptr) {
    DDS_ReturnCode_t result = DDS_RETCODE_OK;
    if (!collect(transportProperties, scratch, kind.prefix, kind.propertiesWhat, &result, method)) {
      return result;
    }
    if (scratch->value.length() > 0) {
      kind.setupProperty(kind.property, kind.allocations, scratch, nullptr);
    }
  }
  if (inconsistentReceiverPool(receiverPoolBufferSize, *kind.property, kind.messageSizeField, method)) {
    return DDS_RETCODE_INCONSISTENT_POLICY;
  }
  keep(self, kind.setupPlugin(nullptr, self->_netioConfigurator, clock, nullptr, kind.alias, kind.property, worker),
       count, kind.alias, method);
  return DDS_RETCODE_OK;
}

}  // namespace

void DDS_DomainParticipantConfigurator_set_builtin_transport_defaultsI(DDS_DomainParticipantConfigurator *self) {
  ZOVA_Transport_Intra_Property intra{};
  intra.parent.classid = ZOVA_TRANSPORT_CLASSID_INTRA;
  intra.parent.address_bit_count = 0;
  intra.parent.properties_bitmap = 2;
  intra.parent.gather_send_buffer_count_max = 1024;
  intra.parent.message_size_max = 9216;
  intra.received_message_count_max = 10;
  intra.receive_buffer_size = 92160;
  self->intraProperty = intra;
  self->shmemProperty = ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT;
  self->udpv4Property = ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  self->udpv6Property = ZOVA_TRANSPORT_UDPv6_PROPERTY_DEFAULT;
  self->shmemAllocations = ZOVA_Transport_PropertyAllocations{};
  self->udpv4Allocations = ZOVA_Transport_PropertyAllocations{};
  self->udpv6Allocations = ZOVA_Transport_PropertyAllocations{};
}

DDS_ReturnCode_t DDS_DomainParticipantConfigurator_setup_builtin_transports(
    DDS_DomainParticipantConfigurator *self, const DDS_TransportBuiltinKindMask *mask,
    DDS_Long receiver_pool_buffer_size, const DDS_GUID_t * /*guid*/, QEXClock *clock,
    const DDS_PropertyQosPolicy *transport_properties, const DDS_StringSeq * /*initial_peers*/, REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantConfigurator_setup_builtin_transports";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, mask == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, worker == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  // Finalized on every way out.
  DDS_PropertyQosPolicy shmemScratch;
  DDS_PropertyQosPolicy udpv4Scratch;
  DDS_PropertyQosPolicy udpv6Scratch;
  if (*mask == 0) {
    return DDS_RETCODE_OK;
  }
  bool use510 = false;
  if (transport_properties != nullptr) {
    DDS_DomainParticipantConfigurator_validate_compatible_locator_property(transport_properties);
    DDS_Property_t *flag = DDS_PropertyQosPolicyHelper_lookup_property(
        const_cast<DDS_PropertyQosPolicy *>(transport_properties),
        DDS_DOMAINPARTICIPANT_CONFIGURATOR_USE_510_COMPATIBLE_LOCATOR_KINDS);
    if (flag != nullptr) {
      int value = 0;
      if (flag->value == nullptr || !REDAString_strToBoolean(flag->value, &value)) {
        DDSLog_error(SUB, METHOD, &LOG_INVALID_PROPERTY_VALUE_s,
                     DDS_DOMAINPARTICIPANT_CONFIGURATOR_USE_510_COMPATIBLE_LOCATOR_KINDS);
        value = 0;
      }
      use510 = value != 0;
    }
  }
  QEXNetioConfiguratorProperty netioProperty{};
  QEXNetioConfigurator_getProperty(self->_netioConfigurator, &netioProperty);
  netioProperty.use510CompatibleLocatorKinds = use510 ? 1 : 0;
  if (!QEXNetioConfigurator_setProperty(self->_netioConfigurator, &netioProperty)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "NETIO property");
    return DDS_RETCODE_ERROR;
  }

  int count = 0;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if ((*mask & DDS_TRANSPORTBUILTIN_SHMEM) != 0 && count < DDS_DOMAINPARTICIPANT_CONFIGURATOR_BUILTIN_PLUGIN_MAX) {
    if (use510) {
      self->shmemProperty.parent.classid = ZOVA_TRANSPORT_CLASSID_SHMEM_510;
    }
    uint32_t hostId = 0;
    if (transport_properties != nullptr) {
      if (!collect(transport_properties, &shmemScratch, SHMEM_PREFIX,
                   "dds.transport.shmem.builtin properties from transport properties", &result, METHOD)) {
        return result;
      }
      if (shmemScratch.value.length() > 0) {
        ZOVA_Transport_setupShmemProperty(&self->shmemProperty, &self->shmemAllocations, &hostId, &shmemScratch);
      }
    }
    ZOVA_Transport_Address uniqueId{};
    ZOVA_Transport_Address *networkAddress = nullptr;
    if (hostId == 0 && self->wireProtocol.rtps_auto_id_kind == DDS_RTPS_AUTO_ID_FROM_UUID &&
        self->wireProtocol.rtps_host_id == 0) {
      QEXOsapiHost_getUniqueId(uniqueId.network_ordered_value);
      networkAddress = &uniqueId;
    }
    if (hostId == 0) {
      DDS_DomainParticipantGlobals *globals = DDS_DomainParticipantGlobals_get_instanceI();
      DDS_RtpsAppIdGenerator *generator = globals != nullptr ? globals->rtpsAppIdGenerator : nullptr;
      if (generator != nullptr) {
        hostId = self->wireProtocol.rtps_auto_id_kind == DDS_RTPS_AUTO_ID_FROM_MAC &&
                         self->wireProtocol.rtps_host_id == 0
                     ? DDS_RtpsAppIdGenerator_generate_rtps_host_id_from_mac(generator)
                     : DDS_RtpsAppIdGenerator_get_host_id(generator);
      }
    }
    char alias[QEX_NETIO_ALIAS_LIST_SIZE] = "builtin.shmem";
    keep(self,
         QEXNetioConfiguratorUtil_setupShmemPlugin(nullptr, networkAddress, self->_netioConfigurator, hostId, clock,
                                                   alias, &self->shmemProperty, worker),
         &count, alias, METHOD);
  }
  if ((*mask & DDS_TRANSPORTBUILTIN_UDPv4) != 0 && count < DDS_DOMAINPARTICIPANT_CONFIGURATOR_BUILTIN_PLUGIN_MAX) {
    const UdpKind udpv4 = {&self->udpv4Property,
                           &self->udpv4Allocations,
                           &ZOVA_Transport_setupUDPv4Property,
                           &QEXNetioConfiguratorUtil_setupUDPv4Plugin,
                           UDPv4_PREFIX,
                           "dds.transport.UDPv4.builtin properties from transport properties",
                           "builtin_udpv4_transport_property.parent.message_size_max",
                           "builtin.udpv4"};
    result = setupUdp(self, udpv4, transport_properties, &udpv4Scratch, receiver_pool_buffer_size, clock, worker,
                      &count, METHOD);
    if (result != DDS_RETCODE_OK) {
      return result;
    }
  }
  if ((*mask & DDS_TRANSPORTBUILTIN_UDPv6) != 0 && count < DDS_DOMAINPARTICIPANT_CONFIGURATOR_BUILTIN_PLUGIN_MAX) {
    if (use510) {
      self->udpv6Property.parent.classid = ZOVA_TRANSPORT_CLASSID_UDPv6_510;
    }
    const UdpKind udpv6 = {&self->udpv6Property,
                           &self->udpv6Allocations,
                           &ZOVA_Transport_setupUDPv6Property,
                           &QEXNetioConfiguratorUtil_setupUDPv6Plugin,
                           UDPv6_PREFIX,
                           "dds.transport.UDPv6.builtin properties from transport properties",
                           "builtin_udpv6_transport_property.parent.message_size_max",
                           "builtin.udpv6"};
    result = setupUdp(self, udpv6, transport_properties, &udpv6Scratch, receiver_pool_buffer_size, clock, worker,
                      &count, METHOD);
    if (result != DDS_RETCODE_OK) {
      return result;
    }
  }
  if (count == 0) {
    DDSLog_error(SUB, METHOD, &LOG_INSTALL_ALIASES_s, "*. Failed to create builtin transports.");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantConfigurator_get_builtin_transport_property(
    DDS_DomainParticipantConfigurator *self, DDS_TransportBuiltinKindMask kind, ZOVA_Transport_Property *property) {
  const char *const METHOD = "DDS_DomainParticipantConfigurator_get_builtin_transport_property";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "builtin_transport_property_inout must be non-NULL",
                        return DDS_RETCODE_BAD_PARAMETER);
  KindRow row{};
  const DDS_ReturnCode_t found = rowFor(self, kind, property, &row, METHOD);
  if (found != DDS_RETCODE_OK) {
    return found;
  }
  std::memcpy(static_cast<void *>(property), row.record, row.size);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantConfigurator_set_builtin_transport_property(
    DDS_DomainParticipantConfigurator *self, DDS_TransportBuiltinKindMask kind,
    const ZOVA_Transport_Property *property) {
  const char *const METHOD = "DDS_DomainParticipantConfigurator_set_builtin_transport_property";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  if (self->state == 1) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: builtin transports already registered");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "builtin_transport_property_in must be non-NULL",
                        return DDS_RETCODE_BAD_PARAMETER);
  KindRow row{};
  const DDS_ReturnCode_t found = rowFor(self, kind, property, &row, METHOD);
  if (found != DDS_RETCODE_OK) {
    return found;
  }
  // What the property setup allocated for the replaced record is freed first; the new record's
  // strings stay the caller's, so nothing of it is marked as ours.
  if (kind == DDS_TRANSPORTBUILTIN_SHMEM) {
    ZOVA_Transport_Shmem_Property_releaseAllocations(&self->shmemProperty, &self->shmemAllocations);
    self->shmemAllocations = ZOVA_Transport_PropertyAllocations{};
  } else if (kind == DDS_TRANSPORTBUILTIN_UDPv4) {
    ZOVA_Transport_UDPv4_Property_releaseAllocations(&self->udpv4Property, &self->udpv4Allocations);
    self->udpv4Allocations = ZOVA_Transport_PropertyAllocations{};
  } else if (kind == DDS_TRANSPORTBUILTIN_UDPv6) {
    ZOVA_Transport_UDPv6_Property_releaseAllocations(&self->udpv6Property, &self->udpv6Allocations);
    self->udpv6Allocations = ZOVA_Transport_PropertyAllocations{};
  }
  std::memcpy(static_cast<void *>(row.record), property, row.size);
  return DDS_RETCODE_OK;
}

void DDS_DomainParticipantConfigurator_cleanup_builtin_transports(DDS_DomainParticipantConfigurator *self,
                                                                  ZOVA_Transport_Plugin *plugin, REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantConfigurator_cleanup_builtin_transports";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, worker == ((void *)0), return);
  bool releaseShmem = plugin == nullptr;
  bool releaseUdpv4 = plugin == nullptr;
  bool releaseUdpv6 = plugin == nullptr;
  if (plugin != nullptr) {
    const char *className = plugin->get_class_name_cEA != nullptr ? plugin->get_class_name_cEA(plugin) : nullptr;
    releaseShmem = className != nullptr && std::strcmp(className, ZOVA_TRANSPORT_CLASSNAME_SHMEM) == 0;
    releaseUdpv4 = plugin->property != nullptr &&
                   plugin->property->classid == ZOVA_TRANSPORT_CLASSID_UDPv4;
    releaseUdpv6 = className != nullptr && std::strcmp(className, ZOVA_TRANSPORT_CLASSNAME_UDPv6) == 0;
  }
  // The plug-ins go first: a live plug-in may still refer to the strings of the stored record it
  // was made from.
  for (int i = DDS_DOMAINPARTICIPANT_CONFIGURATOR_BUILTIN_PLUGIN_MAX - 1; i >= 0; --i) {
    ZOVA_Transport_Plugin *slot = self->builtinPlugins[i];
    if (slot == nullptr || (plugin != nullptr && slot != plugin)) {
      continue;
    }
    REDAWeakReference handle{};
    if (self->_netioConfigurator != nullptr &&
        QEXNetioConfigurator_queryTransportPlugin(self->_netioConfigurator, nullptr, nullptr, &handle, slot, worker)) {
      QEXNetioConfiguratorUtil_cleanupTransportPlugin(self->_netioConfigurator, &handle, worker);
    }
    slot->delete_(slot, worker);
    self->builtinPlugins[i] = nullptr;
  }
  if (releaseShmem) {
    ZOVA_Transport_Shmem_Property_releaseAllocations(&self->shmemProperty, &self->shmemAllocations);
  }
  if (releaseUdpv4) {
    ZOVA_Transport_UDPv4_Property_releaseAllocations(&self->udpv4Property, &self->udpv4Allocations);
  }
  if (releaseUdpv6) {
    ZOVA_Transport_UDPv6_Property_releaseAllocations(&self->udpv6Property, &self->udpv6Allocations);
  }
}

void DDS_DomainParticipantConfigurator_validate_compatible_locator_property(const DDS_PropertyQosPolicy *properties) {
  if (properties == nullptr) {
    return;
  }
  const DDS_PropertySeq &list = properties->value;
  for (DDS_Long i = 0; i < list.length(); ++i) {
    const char *name = list[i].name;
    if (name == nullptr) {
      continue;
    }
    if (std::strstr(name, "_510_") != nullptr && std::strstr(name, "dds.transport") != nullptr &&
        std::strcmp(name, DDS_DOMAINPARTICIPANT_CONFIGURATOR_USE_510_COMPATIBLE_LOCATOR_KINDS) != 0) {
      DDSLog_warning(SUB, "DDS_DomainParticipantConfigurator_validate_compatible_locator_property",
                     &LOG_UNEXPECTED_PROPERTY_ssss, "", name, "",
                     DDS_DOMAINPARTICIPANT_CONFIGURATOR_USE_510_COMPATIBLE_LOCATOR_KINDS);
    }
  }
}
