#include "api/domain/participant_custom_transports.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_plugin_loader.h"
#include "api/domain/participant_transport_properties.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_transport_support.h"
#include "netio/configurator.h"
#include "platform/library.h"

namespace {

constexpr uint32_t SUB = DDS_TRANSPORT_PROPERTY_SUBMODULE;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = DDS_CUSTOM_TRANSPORT_LOG_GROUP;

const QEXLogMessage LOG_GET_FAILURE_s = {QEXLog_makeId(M, G, 0x00), "!get %s\n"};
const QEXLogMessage LOG_ANY_FAILURE_s = {QEXLog_makeId(M, G, 0x01), "!%s\n"};
const QEXLogMessage LOG_CREATE_FAILURE_s = {QEXLog_makeId(M, G, 0x02), "!create %s\n"};
const QEXLogMessage LOG_OUT_OF_RESOURCES_s = {QEXLog_makeId(M, G, 0x03), "ERROR: Out of resources for %s\n"};
const QEXLogMessage LOG_ANY_s = {QEXLog_makeId(M, G, 0x04), "%s\n"};
const QEXLogMessage LOG_INSTALL_FAILURE_s = {QEXLog_makeId(M, G, 0x05), "!install transport plugin aliases = %s\n"};

const char *const SETUP_METHOD = "DDS_DomainParticipantConfigurator_setup_custom_transports";
const char *const CLEANUP_METHOD = "DDS_DomainParticipantConfigurator_cleanup_custom_transports";

// How an entry of the load list makes its plug-in.
struct EntryKind {
  const char *contains;
  const char *excluded;
  ZOVA_Transport_create_plugin create;
  const char *what;
};

const EntryKind BUILTIN_KINDS[] = {
    {"dds.transport.UDPv4", "dds.transport.UDPv4.builtin", &ZOVA_Transport_UDPv4_create, "UDPv4 transport plugin"},
    {"dds.transport.UDPv6", "dds.transport.UDPv6.builtin", &ZOVA_Transport_UDPv6_create, "UDPv6 transport plugin"},
    {"dds.transport.shmem", "dds.transport.shmem.builtin", &ZOVA_Transport_Shmem_create, "shmem transport plugin"},
};

const char *findIgnoringCase(const char *text, const char *part) { return strcasestr(text, part); }

const char *lookup(const DDS_PropertyQosPolicy *properties, const char *name) {
  // The lookup only reads the list.
  DDS_Property_t *p =
      DDS_PropertyQosPolicyHelper_lookup_property(const_cast<DDS_PropertyQosPolicy *>(properties), name);
  return p == nullptr ? nullptr : p->value;
}

// The resources of one entry, released whatever way its loading ends.
struct EntryScratch {
  char *text = nullptr;  // the working text: the entry's prefix and a property suffix
  size_t size = 0;
  DDS_PropertyQosPolicy policy;  // the plug-in's own properties
  DDS_StringSeq aliases;
  ~EntryScratch() {
    DDS_String_free(text);
    DDS_StringSeq_finalize(&aliases);
  }
  // The entry's prefix followed by suffix, in the working text.
  const char *name(const char *entry, const char *suffix) {
    std::snprintf(text, size, "%s%s", entry, suffix);
    return text;
  }
};

// Finds the custom entry's create function: an address that code put into the properties (it
// must lie in a loaded object's code), else a symbol of the entry's library, which then goes into
// the library slot. ERROR for every way the function cannot be found.
DDS_ReturnCode_t findCreateFunction(DDS_DomainParticipantConfigurator *self, int slot, const char *entry,
                                    EntryScratch *scratch, const DDS_PropertyQosPolicy *properties,
                                    ZOVA_Transport_create_plugin *create_out) {
  static const DDS_PluginLoaderLog LOG = {
      SUB,
      SETUP_METHOD,
      &LOG_GET_FAILURE_s,
      "transport plugin create function pointer from property",
      &LOG_GET_FAILURE_s,
      "transport plugin library from property. Check that your transport plugin prefix begins with "
      "\"dds.transport.\"",
      &LOG_ANY_FAILURE_s,
      "failed to load library",
      &LOG_GET_FAILURE_s,
      "transport plugin create function from property",
      &LOG_GET_FAILURE_s,
      "pointer to transport plugin create function",
  };
  QEXOsapiLibrary library = nullptr;
  void *function =
      DDS_PluginLoader_findCreateFunction(properties, entry, scratch->text, scratch->size, &LOG, &library);
  if (function == nullptr) return DDS_RETCODE_ERROR;
  self->customPluginLibraries[slot] = library;
  *create_out = reinterpret_cast<ZOVA_Transport_create_plugin>(function);
  return DDS_RETCODE_OK;
}

// Loads entry i into slot i. OK also for an entry that is skipped.
DDS_ReturnCode_t loadEntry(DDS_DomainParticipantConfigurator *self, DDS_DomainParticipant *participant, int slot,
                           const char *entry, const DDS_PropertyQosPolicy *properties) {
  EntryScratch scratch;
  scratch.size = std::strlen(entry) + 128 + 1;
  scratch.text = DDS_String_alloc(scratch.size - 1);
  if (scratch.text == nullptr) {
    DDSLog_error(SUB, SETUP_METHOD, &LOG_OUT_OF_RESOURCES_s, "transport plugin string");
    return DDS_RETCODE_ERROR;
  }

  const EntryKind *kind = nullptr;
  for (const EntryKind &k : BUILTIN_KINDS) {
    if (findIgnoringCase(entry, k.contains) == nullptr) continue;
    if (findIgnoringCase(entry, k.excluded) != nullptr) {
      DDSLog_error(SUB, SETUP_METHOD, &LOG_ANY_s,
                   "ERROR: Cannot specify builtin transport instance in dds.transport.load_plugins");
      return DDS_RETCODE_OK;
    }
    kind = &k;
    break;
  }
  ZOVA_Transport_create_plugin create = nullptr;
  const char *what = "custom transport plugin";
  if (kind != nullptr) {
    create = kind->create;
    what = kind->what;
  } else {
    DDS_ReturnCode_t rc = findCreateFunction(self, slot, entry, &scratch, properties, &create);
    if (rc != DDS_RETCODE_OK) return rc;
  }

  DDS_ReturnCode_t rc = DDS_PropertyQosPolicyHelper_get_properties_without_prefix(
      properties, &scratch.policy.value, scratch.name(entry, "."), DDS_BOOLEAN_TRUE);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, SETUP_METHOD, &LOG_GET_FAILURE_s, "plugin specific properties from property qos");
    return rc;
  }
  char participantText[2 + 2 * sizeof(void *) + 1];
  std::snprintf(participantText, sizeof participantText, "%p", static_cast<void *>(participant));
  rc = DDS_PropertyQosPolicyHelper_add_property(&scratch.policy, "parent.domain_participant_ptr", participantText,
                                                DDS_BOOLEAN_TRUE);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, SETUP_METHOD, &LOG_CREATE_FAILURE_s, "parent.domain_participant_ptr property");
    return rc;
  }

  ZOVA_Transport_Address networkAddress{};
  ZOVA_Transport_Plugin *plugin = create(&networkAddress, &scratch.policy);
  if (plugin == nullptr) {
    DDSLog_error(SUB, SETUP_METHOD, &LOG_CREATE_FAILURE_s, what);
    return DDS_RETCODE_ERROR;
  }
  self->customPlugins[slot] = plugin;

  const char *aliases = lookup(properties, scratch.name(entry, ".aliases"));
  if (aliases != nullptr) {
    rc = DDS_StringSeq_from_delimited_string(&scratch.aliases, aliases, ',');
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, SETUP_METHOD, &LOG_GET_FAILURE_s, "aliases from property qos");
      return rc;
    }
  } else {
    const char *start = findIgnoringCase(entry, "dds.transport.");
    const char *alias = start == nullptr ? entry : start + std::strlen("dds.transport.");
    if (!DDS_StringSeq_from_string_array(&scratch.aliases, &alias, 1)) {
      DDSLog_error(SUB, SETUP_METHOD, &LOG_GET_FAILURE_s, "aliases from property qos");
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
  }

  const char *address = lookup(properties, scratch.name(entry, ".network_address"));
  if (address != nullptr && !ZOVA_Transport_Address_from_string(&networkAddress, address)) {
    DDSLog_error(SUB, SETUP_METHOD, &LOG_GET_FAILURE_s, "network_address from property qos");
    return DDS_RETCODE_ERROR;
  }

  ZOVA_Transport_Handle_t handle =
      ZOVA_Transport_Support_register_transport(participant, plugin, &scratch.aliases, &networkAddress);
  if (ZOVA_Transport_Handle_is_nil(&handle)) {
    DDSLog_error(SUB, SETUP_METHOD, &LOG_INSTALL_FAILURE_s, "custom transports");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantConfigurator_setup_custom_transports(DDS_DomainParticipantConfigurator *self,
                                                                         DDS_DomainParticipant *participant,
                                                                         DDS_Long /*receiver_pool_buffer_size*/,
                                                                         const DDS_PropertyQosPolicy *transport_properties,
                                                                         REDAWorker * /*worker*/) {
  DDSLog_precondition(SUB, SETUP_METHOD, self == ((void *)0) || transport_properties == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  const char *list = lookup(transport_properties, "dds.transport.load_plugins");
  if (list == nullptr) return DDS_RETCODE_OK;
  DDS_StringSeq entries;
  DDS_ReturnCode_t rc = DDS_StringSeq_from_delimited_string(&entries, list, ',');
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, SETUP_METHOD, &LOG_GET_FAILURE_s, "transport plugins to load from property qos");
    DDS_StringSeq_finalize(&entries);
    return rc;
  }
  DDS_Long count = DDS_StringSeq_get_length(&entries);
  if (count > DDS_DOMAIN_PARTICIPANT_CUSTOM_TRANSPORT_MAX) {
    DDSLog_warning(SUB, SETUP_METHOD, &LOG_ANY_s,
                   "More transport plugins specified than allowed. Only allowed number of plugins will be loaded.");
    count = DDS_DOMAIN_PARTICIPANT_CUSTOM_TRANSPORT_MAX;
  }
  for (DDS_Long i = 0; i < count && rc == DDS_RETCODE_OK; ++i) {
    const char *entry = DDS_StringSeq_get(&entries, i);
    rc = loadEntry(self, participant, static_cast<int>(i), entry == nullptr ? "" : entry, transport_properties);
  }
  DDS_StringSeq_finalize(&entries);
  return rc;
}

void DDS_DomainParticipantConfigurator_cleanup_custom_transports(DDS_DomainParticipantConfigurator *self,
                                                                 ZOVA_Transport_Plugin *plugin, REDAWorker *worker) {
  DDSLog_precondition(SUB, CLEANUP_METHOD, self == ((void *)0), return);
  DDSLog_precondition(SUB, CLEANUP_METHOD, worker == ((void *)0), return);
  for (int i = DDS_DOMAIN_PARTICIPANT_CUSTOM_TRANSPORT_MAX - 1; i >= 0; --i) {
    ZOVA_Transport_Plugin *p = self->customPlugins[i];
    if (p != nullptr && (plugin == nullptr || plugin == p)) {
      REDAWeakReference installed{};
      if (self->_netioConfigurator != nullptr &&
          QEXNetioConfigurator_queryTransportPlugin(self->_netioConfigurator, nullptr, nullptr, &installed, p, worker)) {
        QEXNetioConfigurator_uninstallTransportPlugin(self->_netioConfigurator, &installed, worker);
      }
      p->delete_(p, worker);
      self->customPlugins[i] = nullptr;
    }
    // A library without a plug-in is one whose loading ended before creation: it goes with the
    // cleanup of every plug-in.
    if (self->customPluginLibraries[i] != nullptr && (plugin == nullptr || plugin == p)) {
      QEXOsapiLibrary_close(self->customPluginLibraries[i]);
      self->customPluginLibraries[i] = nullptr;
    }
  }
}
