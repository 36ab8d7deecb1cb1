/*
 * Turns the plug-in lists in the discovery properties into loaded, registered plug-ins held in the
 * configurator's slots, and empties those slots again. Endpoint and participant lists run through
 * the same templates; a Kind carries the texts, slot arrays and registration function that tell
 * them apart. Loading goes from the list to an entry, its create function, the plug-in and its
 * registration, and a slot's registered flag is set only after the last step succeeded. That flag
 * decides what a later load skips and what the partial cleanup keeps.
 */
#include "api/domain/participant_discovery_plugins.h"

#include <cstdio>
#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_discovery.h"
#include "api/domain/participant_plugin_loader.h"
#include "korvane/dds_discovery_plugin.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "platform/library.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = DDS_DOMAIN_PARTICIPANT_DISCOVERY_PLUGINS_LOG_GROUP;

const QEXLogMessage LOG_GET_FAILURE_s = {QEXLog_makeId(M, G, 0x00), "!get %s\n"};

// What differs between the endpoint and the participant lists.
template <typename Plugin, typename CreateFunction>
struct Kind {
  const char *method;
  const char *listProperty;
  const char *splitFailure;
  const char *workingTextFailure;
  const char *missingDeletePlugin;
  // These three point at the configurator's own arrays, so a Kind passed by value still changes
  // the configurator's slots and must not outlive it.
  Plugin **plugins;
  QEXOsapiLibrary *libraries;
  DDS_Boolean *registered;
  DDS_ReturnCode_t (*registerPlugin)(DDS_DomainParticipant *, Plugin *);
};

using EndpointKind = Kind<ZOVA_Discovery_EndpointPlugin, ZOVA_Discovery_EndpointPluginCreateFunction>;
using ParticipantKind = Kind<ZOVA_Discovery_ParticipantPlugin, ZOVA_Discovery_ParticipantPluginCreateFunction>;

// Reads the slot arrays through self, so self must not be null; the public loaders and cleanupAll
// check that before they build a Kind.
EndpointKind endpointKind(DDS_DomainParticipantConfigurator *self, const char *method) {
  return {method,
          DDS_DOMAIN_PARTICIPANT_ENDPOINT_DISCOVERY_LOAD_PLUGINS_PROPERTY,
          "endpoint-discovery plugins to load from property qos",
          "endpoint-discovery plugin string",
          "ZOVA_Discovery_EndpointPlugin.delete_plugin function not defined",
          self->endpointDiscoveryPlugins,
          self->endpointDiscoveryLibraries,
          self->endpointDiscoveryPluginsRegistered,
          &ZOVA_Discovery_Support_register_endpoint_plugin};
}

ParticipantKind participantKind(DDS_DomainParticipantConfigurator *self, const char *method) {
  return {method,
          DDS_DOMAIN_PARTICIPANT_PARTICIPANT_DISCOVERY_LOAD_PLUGINS_PROPERTY,
          "participant-discovery plugins to load from property qos",
          "participant-discovery plugin string",
          "ZOVA_Discovery_ParticipantPlugin.delete_plugin function not defined",
          self->participantDiscoveryPlugins,
          self->participantDiscoveryLibraries,
          self->participantDiscoveryPluginsRegistered,
          &ZOVA_Discovery_Support_register_participant_plugin};
}

// The create function an entry names: by an address set in code (".create_function_ptr"), which
// must lie in the code of a loaded object, or by its name (".create_function") in the library
// ".library", which is kept in the slot. Null after logging.
template <typename CreateFunction, typename K>
CreateFunction findCreateFunction(const K &k, DDS_PropertyQosPolicy *properties, const char *entry, int slot,
                                  char *text, size_t textSize) {
  // A null text logs the name of the missing property.
  const DDS_PluginLoaderLog log = {
      SUB,
      k.method,
      &LOG_GET_FAILURE_s,
      "discovery plugin create function pointer from property",
      &LOG_GET_FAILURE_s,
      nullptr,
      &DDS_LOG_ANY_FAILURE_s,
      "failed to load library",
      &LOG_GET_FAILURE_s,
      nullptr,
      &LOG_GET_FAILURE_s,
      "pointer to discovery plugin create function",
  };
  QEXOsapiLibrary library = nullptr;
  void *function = DDS_PluginLoader_findCreateFunction(properties, entry, text, textSize, &log, &library);
  if (function == nullptr) return nullptr;
  // Stored only once a function was found, so a failed search leaves the slot's library null. The
  // library has to stay open while the plug-in made from it exists; releaseSlot closes it.
  k.libraries[slot] = library;
  return reinterpret_cast<CreateFunction>(function);
}

// Deletes the plug-in of a slot and closes its library.
template <typename K>
void releaseSlot(const K &k, int slot) {
  // The plug-in goes before its library because the code of delete_plugin may lie in that library;
  // after a close the call could jump into unmapped code. Null pointers are skipped, so an empty
  // or half-filled slot can be released too.
  auto *plugin = k.plugins[slot];
  if (plugin != nullptr) {
    if (plugin->delete_plugin != nullptr) {
      plugin->delete_plugin(plugin);
    } else {
      DDSLog_error(SUB, k.method, &DDS_LOG_ANY_FAILURE_s, k.missingDeletePlugin);
    }
  }
  if (k.libraries[slot] != nullptr) QEXOsapiLibrary_close(k.libraries[slot]);
  // The nulls make a second release of this slot do nothing, and the cleared flag lets the next
  // load fill it.
  k.plugins[slot] = nullptr;
  k.libraries[slot] = nullptr;
  k.registered[slot] = 0;
}

// One entry: its plug-in made, put into its slot and registered. False after logging.
template <typename CreateFunction, typename K>
bool loadEntry(const K &k, DDS_DomainParticipant *participant, DDS_PropertyQosPolicy *properties,
               const char *entry, int slot) {
  // The extra 128 leaves room for what is appended to the entry, such as ".create_function_ptr"
  // with its 20 characters. DDS_String_alloc adds a byte for the terminator, hence size + 1 below:
  // the 9 characters of "my.plugin" give a size of 137 and a buffer of 138 bytes.
  const size_t size = std::strlen(entry) + 128;
  char *text = DDS_String_alloc(static_cast<DDS_UnsignedLong>(size));
  if (text == nullptr) {
    DDSLog_error(SUB, k.method, &DDS_LOG_OUT_OF_RESOURCES_s, k.workingTextFailure);
    return false;
  }
  bool ok = false;
  CreateFunction create = findCreateFunction<CreateFunction>(k, properties, entry, slot, text, size + 1);
  if (create != nullptr) {
    // The search is done with the buffer, so it now holds the prefix: "my.plugin" becomes
    // "my.plugin.", and the dot keeps names under "my.plugin2" from matching.
    std::snprintf(text, size + 1, "%s.", entry);
    // Lives only to the end of this block, so the pointer handed to the create function holds only
    // during that call.
    DDS_PropertyQosPolicy own;
    if (DDS_PropertyQosPolicyHelper_get_properties_without_prefix(properties, &own.value, text, DDS_BOOLEAN_FALSE) !=
        DDS_RETCODE_OK) {
      DDSLog_error(SUB, k.method, &LOG_GET_FAILURE_s, "plugin specific properties from property qos");
    } else if ((k.plugins[slot] = create(&own)) == nullptr) {
      DDSLog_error(SUB, k.method, &DDS_LOG_CREATE_s, "custom discovery plugin");
    } else if (k.registerPlugin(participant, k.plugins[slot]) != DDS_RETCODE_OK) {
      // The plug-in is already in its slot with the registered flag still 0, so the next load or
      // the cleanup of unregistered plug-ins deletes it.
      DDSLog_error(SUB, k.method, &DDS_LOG_ANY_FAILURE_s, "register custom discovery plugin");
    } else {
      k.registered[slot] = 1;
      ok = true;
    }
  }
  DDS_String_free(text);
  return ok;
}

template <typename CreateFunction, typename K>
DDS_ReturnCode_t loadPlugins(const K &k, DDS_DomainParticipant *participant,
                             const DDS_PropertyQosPolicy *discoveryProperties) {
  // Missing properties, like a missing list further down, mean that no plug-ins are wanted, which
  // counts as success.
  if (discoveryProperties == nullptr) return DDS_RETCODE_OK;
  auto *properties = const_cast<DDS_PropertyQosPolicy *>(discoveryProperties);
  DDS_Property_t *list = DDS_PropertyQosPolicyHelper_lookup_property(properties, k.listProperty);
  if (list == nullptr) return DDS_RETCODE_OK;
  DDS_StringSeq entries;
  if (DDS_StringSeq_from_delimited_string(&entries, list->value, ',') != DDS_RETCODE_OK) {
    DDSLog_error(SUB, k.method, &LOG_GET_FAILURE_s, k.splitFailure);
    return DDS_RETCODE_ERROR;
  }
  DDS_Long n = DDS_StringSeq_get_length(&entries);
  // The slot arrays have just this many elements, so the count is cut before the loop uses it as
  // an index. Ten entries give a warning, the first eight are loaded, and the result can still be
  // OK.
  if (n > DDS_DOMAIN_PARTICIPANT_DISCOVERY_PLUGIN_MAX) {
    DDSLog_warning(SUB, k.method, &DDS_LOG_ANY_s,
                   "More discovery plugins specified than allowed. Only allowed number of plugins will be loaded.");
    n = DDS_DOMAIN_PARTICIPANT_DISCOVERY_PLUGIN_MAX;
  }
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  // An entry's place in the list is its slot number. Slots are matched by that number and not by
  // text, so a list changed between two enables does not replace a plug-in already registered at
  // the same place.
  for (DDS_Long i = 0; i < n; ++i) {
    // A plug-in registered by an earlier enable stays registered: it is not loaded twice.
    if (k.registered[i]) continue;
    // What an earlier failed enable left unregistered goes before the entry is loaded anew.
    releaseSlot(k, i);
    const char *entry = DDS_StringSeq_get(&entries, i);
    // loadEntry measures the entry with strlen, so a null entry is passed as an empty string.
    if (!loadEntry<CreateFunction>(k, participant, properties, entry != nullptr ? entry : "", i)) {
      rc = DDS_RETCODE_ERROR;
      break;
    }
  }
  // Reached after a failed entry as well, since the loop is left by break and not by return.
  DDS_StringSeq_finalize(&entries);
  return rc;
}

template <typename K>
void cleanup(const K &k, bool includeRegistered) {
  // Runs from the last slot to the first, the reverse of the order in which loading fills them.
  for (int i = DDS_DOMAIN_PARTICIPANT_DISCOVERY_PLUGIN_MAX - 1; i >= 0; --i) {
    // A library can be present without a plug-in, namely when the create function returned null,
    // so a slot counts as empty only when both are null.
    if (k.plugins[i] == nullptr && k.libraries[i] == nullptr) continue;
    if (k.registered[i] && !includeRegistered) continue;
    releaseSlot(k, i);
  }
}

// Both public cleanups come through here; method is passed along so that a failure is logged under
// the name of the function that was called.
void cleanupAll(DDS_DomainParticipantConfigurator *self, const char *method, bool includeRegistered) {
  DDSLog_precondition(SUB, method, self == ((void *)0), return);
  cleanup(endpointKind(self, method), includeRegistered);
  cleanup(participantKind(self, method), includeRegistered);
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantConfigurator_load_endpoint_discovery_plugins(
    DDS_DomainParticipantConfigurator *self, DDS_DomainParticipant *participant,
    const DDS_PropertyQosPolicy *discoveryProperties, REDAWorker *) {
  static const char *const METHOD = "DDS_DomainParticipantConfigurator_load_endpoint_discovery_plugins";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  // The type of the Kind is deduced from the argument, but the create function type appears in no
  // parameter and has to be named.
  return loadPlugins<ZOVA_Discovery_EndpointPluginCreateFunction>(endpointKind(self, METHOD), participant,
                                                                   discoveryProperties);
}

DDS_ReturnCode_t DDS_DomainParticipantConfigurator_load_participant_discovery_plugins(
    DDS_DomainParticipantConfigurator *self, DDS_DomainParticipant *participant,
    const DDS_PropertyQosPolicy *discoveryProperties, REDAWorker *) {
  static const char *const METHOD = "DDS_DomainParticipantConfigurator_load_participant_discovery_plugins";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  return loadPlugins<ZOVA_Discovery_ParticipantPluginCreateFunction>(participantKind(self, METHOD), participant,
                                                                      discoveryProperties);
}

void DDS_DomainParticipantConfigurator_cleanup_discovery_plugins(DDS_DomainParticipantConfigurator *self) {
  cleanupAll(self, "DDS_DomainParticipantConfigurator_cleanup_discovery_plugins", true);
}

void DDS_DomainParticipantConfigurator_cleanup_unregistered_discovery_plugins(DDS_DomainParticipantConfigurator *self) {
  cleanupAll(self, "DDS_DomainParticipantConfigurator_cleanup_unregistered_discovery_plugins", false);
}
