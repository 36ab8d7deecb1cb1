// The transport support interface: installing transport plug-ins in a participant's registry,
// finding them again, their routes, the built-in UDP plug-ins' extra interface and counters, and
// the built-in transports' create functions.
#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/qos/transport_alias_list.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_transport_properties.h"
#include "korvane/dds_transport_support.h"
#include "netio/configurator.h"
#include "netio/locator.h"
#include "transports/shmem.h"
#include "transports/udp.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t GROUP = 0xE6;
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
const QEXLogMessage LOG_ALREADY_ENABLED = {msg(0x00), "ERROR: participant has already been enabled\n"};
const QEXLogMessage LOG_INSTALL_ALIASES_s = {msg(0x01), "!install transport plugin aliases = %s\n"};
const QEXLogMessage LOG_ANY_FAILURE_s = {msg(0x02), "!%s\n"};
const QEXLogMessage LOG_QUERY_FAILURE = {msg(0x03), "!query transport plugin\n"};

bool enabled(DDS_DomainParticipant *participant) {
  return DDS_Entity_is_enabled(&participant->_entity) != DDS_BOOLEAN_FALSE;
}

// The route's filter: exactly the leading bit_count bits of the address kept and masked.
DDS_ReturnCode_t addRoute(const char *method, const ZOVA_Transport_Handle_t *handle,
                          const ZOVA_Transport_Address *address, DDS_Long bit_count, bool send) {
  DDSLog_checkParameter(SUB, method, handle == nullptr || ZOVA_Transport_Handle_is_nil(handle),
                        "transport_handle_in must be valid", return DDS_RETCODE_BAD_PARAMETER);
  if (enabled(handle->participant)) {
    DDSLog_error(SUB, method, &LOG_ALREADY_ENABLED);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDSLog_checkParameter(SUB, method, address == nullptr, "address_range_in must be non-NULL",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, bit_count < 0 || bit_count > 128, "0 <= address_range_bit_count_in <= 128",
                        return DDS_RETCODE_BAD_PARAMETER);
  QEXNetioAddressFilter filter{};
  QEXNetioConfigurator *registry = DDS_DomainParticipant_get_netio_configuratorI(handle->participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(handle->participant);
  const bool ok =
      registry != nullptr && worker != nullptr && QEXNetioAddressFilter_from(&filter, address, 128 - bit_count) &&
      (send ? QEXNetioConfigurator_addDestinationRoute(registry, 0, &filter, &handle->_plugin_record, 0, worker)
            : QEXNetioConfigurator_addEntryportRoute(registry, &filter, &handle->_plugin_record, worker));
  if (!ok) {
    DDSLog_error(SUB, method, &LOG_ANY_FAILURE_s, send ? "add send route" : "add receive route");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

ZOVA_Transport_Plugin *builtinPlugin(DDS_DomainParticipant *participant, int32_t classid) {
  QEXNetioConfigurator *registry = DDS_DomainParticipant_get_netio_configuratorI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (registry == nullptr || worker == nullptr) return nullptr;
  return QEXNetioConfigurator_getTransportPluginByClass(registry, classid, worker);
}

DDS_ReturnCode_t statistics(const char *method, DDS_DomainParticipant *participant,
                            ZOVA_Transport_UDP_Statistics *out, int32_t classid) {
  DDSLog_checkParameter(SUB, method, participant == nullptr, "participant_in must be  non-NULL",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, out == nullptr, "statistics_out must be non-NULL",
                        return DDS_RETCODE_BAD_PARAMETER);
  ZOVA_Transport_Plugin *plugin = builtinPlugin(participant, classid);
  if (plugin == nullptr) return DDS_RETCODE_NO_DATA;
  uint64_t counters[ZOVA_TRANSPORT_UDP_STAT_COUNT] = {};
  ZOVA_Transport_UDP_getStatistics(plugin, counters);
  out->odd_port_bytes_sent = counters[ZOVA_TRANSPORT_UDP_STAT_USER_BYTES_SENT];
  out->odd_port_bytes_received = counters[ZOVA_TRANSPORT_UDP_STAT_USER_BYTES_RECEIVED];
  out->odd_port_messages_sent = counters[ZOVA_TRANSPORT_UDP_STAT_USER_MESSAGES_SENT];
  out->odd_port_messages_received = counters[ZOVA_TRANSPORT_UDP_STAT_USER_MESSAGES_RECEIVED];
  out->even_port_bytes_sent = counters[ZOVA_TRANSPORT_UDP_STAT_BUILTIN_BYTES_SENT];
  out->even_port_bytes_received = counters[ZOVA_TRANSPORT_UDP_STAT_BUILTIN_BYTES_RECEIVED];
  out->even_port_messages_sent = counters[ZOVA_TRANSPORT_UDP_STAT_BUILTIN_MESSAGES_SENT];
  out->even_port_messages_received = counters[ZOVA_TRANSPORT_UDP_STAT_BUILTIN_MESSAGES_RECEIVED];
  return DDS_RETCODE_OK;
}

// A UDP plug-in from its default property filled from the policy under prefix; what the setup
// allocated is released once the plug-in holds its own copy.
ZOVA_Transport_Plugin *createUdp(const ZOVA_Transport_UDP_Property &defaults, const DDS_PropertyQosPolicy *property,
                                 const char *prefix, bool v6) {
  ZOVA_Transport_UDP_Property udp = defaults;
  ZOVA_Transport_PropertyAllocations allocations{};
  if (property != nullptr) {
    // A rejected property leaves its default or what the setup made of it.
    if (v6) {
      (void)ZOVA_Transport_setupUDPv6Property(&udp, &allocations, property, prefix);
    } else {
      (void)ZOVA_Transport_setupUDPv4Property(&udp, &allocations, property, prefix);
    }
  }
  ZOVA_Transport_Plugin *plugin = v6 ? ZOVA_Transport_UDPv6_newI(&udp, nullptr, nullptr, nullptr)
                                     : ZOVA_Transport_UDPv4_newI(&udp, nullptr, nullptr, nullptr);
  if (v6) {
    ZOVA_Transport_UDPv6_Property_releaseAllocations(&udp, &allocations);
  } else {
    ZOVA_Transport_UDPv4_Property_releaseAllocations(&udp, &allocations);
  }
  return plugin;
}

}  // namespace

ZOVA_Transport_Handle_t ZOVA_Transport_Support_register_transport(DDS_DomainParticipant *participant,
                                                                  ZOVA_Transport_Plugin *plugin,
                                                                  const DDS_StringSeq *aliases,
                                                                  const ZOVA_Transport_Address *network_address) {
  static const char *const METHOD = "ZOVA_Transport_Support_register_transport";
  ZOVA_Transport_Handle_t handle = ZOVA_TRANSPORT_HANDLE_NIL;
  DDSLog_checkParameter(SUB, METHOD, participant == nullptr, "participant_in must be  non-NULL", return handle);
  if (enabled(participant)) {
    DDSLog_error(SUB, METHOD, &LOG_ALREADY_ENABLED);
    return handle;
  }
  DDSLog_checkParameter(SUB, METHOD, plugin == nullptr, "transport_in must be non-NULL", return handle);
  DDSLog_checkParameter(SUB, METHOD, aliases == nullptr, "aliases_in must be non-NULL", return handle);
  DDSLog_checkParameter(SUB, METHOD, network_address == nullptr, "network_address_in must be non-NULL",
                        return handle);
  char aliasList[QEX_NETIO_ALIAS_LIST_SIZE] = {};
  if (DDS_TransportSelectionQosPolicy_AliasList_from_StringSeq(aliasList, aliases) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "aliases_in could not be converted to internal format");
    return handle;
  }
  QEXNetioConfigurator *registry = DDS_DomainParticipant_get_netio_configuratorI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  REDAWeakReference record = handle._plugin_record;
  if (registry == nullptr || worker == nullptr ||
      !QEXNetioConfigurator_installTransportPlugin(registry, &record, plugin, aliasList, network_address, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_INSTALL_ALIASES_s, aliasList);
    return ZOVA_TRANSPORT_HANDLE_NIL;
  }
  handle._plugin_record = record;
  handle.participant = participant;
  return handle;
}

ZOVA_Transport_Handle_t ZOVA_Transport_Support_lookup_transport(DDS_DomainParticipant *participant,
                                                                DDS_StringSeq *aliases_out,
                                                                ZOVA_Transport_Address *network_address_out,
                                                                ZOVA_Transport_Plugin *plugin) {
  static const char *const METHOD = "ZOVA_Transport_Support_lookup_transport";
  ZOVA_Transport_Handle_t handle = ZOVA_TRANSPORT_HANDLE_NIL;
  DDSLog_checkParameter(SUB, METHOD, participant == nullptr, "participant_in must be  non-NULL", return handle);
  DDSLog_checkParameter(SUB, METHOD, plugin == nullptr, "transport_in must be non-NULL", return handle);
  QEXNetioConfigurator *registry = DDS_DomainParticipant_get_netio_configuratorI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  char aliasList[QEX_NETIO_ALIAS_LIST_SIZE] = {};
  REDAWeakReference record = handle._plugin_record;
  if (registry == nullptr || worker == nullptr ||
      !QEXNetioConfigurator_queryTransportPlugin(registry, aliasList, network_address_out, &record, plugin, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_QUERY_FAILURE);
    return ZOVA_TRANSPORT_HANDLE_NIL;
  }
  if (aliases_out != nullptr && DDS_StringSeq_from_delimited_string(aliases_out, aliasList, ',') != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "aliases_in could not be converted from internal format");
    return ZOVA_TRANSPORT_HANDLE_NIL;
  }
  handle._plugin_record = record;
  handle.participant = participant;
  return handle;
}

ZOVA_Transport_Plugin *ZOVA_Transport_Support_get_transport_plugin(DDS_DomainParticipant *participant,
                                                                   const char *alias) {
  static const char *const METHOD = "ZOVA_Transport_Support_get_transport_plugin";
  DDSLog_checkParameter(SUB, METHOD, participant == nullptr, "participant_in must be  non-NULL", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, alias == nullptr, "alias_in must be  non-NULL", return nullptr);
  QEXNetioConfigurator *registry = DDS_DomainParticipant_get_netio_configuratorI(participant);
  if (registry == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "netio configurator not valid");
    return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker not valid");
    return nullptr;
  }
  char aliasList[QEX_NETIO_ALIAS_LIST_SIZE] = {};
  if (!QEXNetioAliasList_appendFromString(aliasList, alias)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "pluginAliasIn");
    return nullptr;
  }
  return QEXNetioConfigurator_getTransportPluginFromAlias(registry, nullptr, aliasList, worker);
}

DDS_ReturnCode_t ZOVA_Transport_Support_add_send_route(const ZOVA_Transport_Handle_t *transport_handle,
                                                       const ZOVA_Transport_Address *address, DDS_Long bit_count) {
  return addRoute("ZOVA_Transport_Support_add_send_route", transport_handle, address, bit_count, true);
}

DDS_ReturnCode_t ZOVA_Transport_Support_add_receive_route(const ZOVA_Transport_Handle_t *transport_handle,
                                                          const ZOVA_Transport_Address *address, DDS_Long bit_count) {
  return addRoute("ZOVA_Transport_Support_add_receive_route", transport_handle, address, bit_count, false);
}

DDS_ReturnCode_t ZOVA_Transport_Support_add_udpv4_fake_interface(DDS_DomainParticipant *participant,
                                                                 const ZOVA_Transport_Address *address) {
  static const char *const METHOD = "ZOVA_Transport_Support_add_udpv4_fake_interface";
  DDSLog_checkParameter(SUB, METHOD, participant == nullptr, "participant_in must be  non-NULL",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, address == nullptr, "address_in must be non-NULL",
                        return DDS_RETCODE_BAD_PARAMETER);
  if (ZOVA_Transport_Plugin *plugin = builtinPlugin(participant, ZOVA_TRANSPORT_CLASSID_UDPv4)) {
    ZOVA_Transport_UDP_addSimulatedInterface(plugin, address);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t ZOVA_Transport_Support_remove_udpv4_fake_interface(DDS_DomainParticipant *participant) {
  static const char *const METHOD = "ZOVA_Transport_Support_remove_udpv4_fake_interface";
  DDSLog_checkParameter(SUB, METHOD, participant == nullptr, "participant_in must be  non-NULL",
                        return DDS_RETCODE_BAD_PARAMETER);
  if (ZOVA_Transport_Plugin *plugin = builtinPlugin(participant, ZOVA_TRANSPORT_CLASSID_UDPv4)) {
    ZOVA_Transport_UDP_removeSimulatedInterface(plugin);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t ZOVA_Transport_Support_get_udpv4_statistics(DDS_DomainParticipant *participant,
                                                            ZOVA_Transport_UDP_Statistics *statistics_out) {
  return statistics("ZOVA_Transport_Support_get_udpv4_statistics", participant, statistics_out,
                    ZOVA_TRANSPORT_CLASSID_UDPv4);
}

DDS_ReturnCode_t ZOVA_Transport_Support_get_udpv6_statistics(DDS_DomainParticipant *participant,
                                                            ZOVA_Transport_UDP_Statistics *statistics_out) {
  return statistics("ZOVA_Transport_Support_get_udpv6_statistics", participant, statistics_out,
                    ZOVA_TRANSPORT_CLASSID_UDPv6);
}

ZOVA_Transport_Plugin *ZOVA_Transport_Shmem_create(ZOVA_Transport_Address *, const DDS_PropertyQosPolicy *property) {
  ZOVA_Transport_Shmem_Property shmem = ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT;
  ZOVA_Transport_PropertyAllocations allocations{};
  if (property != nullptr) {
    (void)ZOVA_Transport_setupShmemProperty(&shmem, &allocations, nullptr, property);
  }
  ZOVA_Transport_Plugin *plugin = ZOVA_Transport_Shmem_newI(&shmem, nullptr);
  ZOVA_Transport_Shmem_Property_releaseAllocations(&shmem, &allocations);
  return plugin;
}

ZOVA_Transport_Plugin *ZOVA_Transport_UDPv4_create(ZOVA_Transport_Address *network_address_out,
                                                   const DDS_PropertyQosPolicy *property) {
  return ZOVA_Transport_UDPv4_create_with_prefix(network_address_out, property, nullptr);
}

ZOVA_Transport_Plugin *ZOVA_Transport_UDPv6_create(ZOVA_Transport_Address *network_address_out,
                                                   const DDS_PropertyQosPolicy *property) {
  return ZOVA_Transport_UDPv6_create_with_prefix(network_address_out, property, nullptr);
}

ZOVA_Transport_Plugin *ZOVA_Transport_UDPv4_create_with_prefix(ZOVA_Transport_Address *,
                                                               const DDS_PropertyQosPolicy *property,
                                                               const char *prefix) {
  return createUdp(ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT, property, prefix, false);
}

ZOVA_Transport_Plugin *ZOVA_Transport_UDPv6_create_with_prefix(ZOVA_Transport_Address *,
                                                               const DDS_PropertyQosPolicy *property,
                                                               const char *prefix) {
  return createUdp(ZOVA_TRANSPORT_UDPv6_PROPERTY_DEFAULT, property, prefix, true);
}
