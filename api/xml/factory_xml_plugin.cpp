/*
 * Holds what a participant factory needs to build entities from XML: a table of creation
 * functions, a service kind, and a list of type supports found by registered name and participant
 * handle. The two setters change the table or the kind under the factory lock, and a creation
 * takes a copy of both in one locked step. A user type is wrapped by a function from the table,
 * checked against the list for a match and appended, and finalize later empties the list. The list
 * functions take no lock themselves. Name composition and the QoS source tests use no plug-in
 * state.
 */
#include "api/xml/factory_xml_plugin.h"

#include <cstdio>
#include <cstring>

#include "api/base/default_plugin_support.h"
#include "api/domain/participant_factory.h"
#include "korvane/dds_time.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_XML_ENTITY;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage kTypeInfoExists_s = {
    QEXLog_makeId(M, 0x7B, 0x00), "Type registration information already exists for registered type name \"%s\"\n"};
const QEXLogMessage kAddUserTypeInfo_ss = {
    QEXLog_makeId(M, 0x7B, 0x01), "%s:!add user type information for registered type name \"%s\"\n"};
// One message for both directions: the argument "lock factory" or "unlock factory" tells which
// call failed.
const QEXLogMessage kLockFactory_s = {QEXLog_makeId(M, 0x7B, 0x02), "!%s\n"};

// The entries are matched to the table's fields by position, so their order must follow the
// declaration of DDS_FactoryPluginSupport. A missing last entry would compile and leave a null
// pointer.
constexpr DDS_FactoryPluginSupport kDefaultPluginSupport = {
    DDS_DefaultPluginSupport_create_participant,
    DDS_DefaultPluginSupport_delete_participant,
    DDS_DefaultPluginSupport_create_publisher,
    DDS_DefaultPluginSupport_get_implicit_publisher,
    DDS_DefaultPluginSupport_create_subscriber,
    DDS_DefaultPluginSupport_get_implicit_subscriber,
    DDS_DefaultPluginSupport_create_topic,
    DDS_DefaultPluginSupport_create_contentfilteredtopic,
    DDS_DefaultPluginSupport_create_datawriter,
    DDS_DefaultPluginSupport_create_datareader,
    DDS_DefaultPluginSupport_create_dynamicdata_proxy_type_support,
    DDS_DefaultPluginSupport_create_user_proxy_type_support,
};

// Empty braces make each entry null, so this table fails the completeness test below; finalize
// puts it in place of the working one.
constexpr DDS_FactoryPluginSupport kEmptyPluginSupport = {};

// Creations call the entries without testing them, so an incomplete table has to be refused when
// it is installed. An entry added to the table type must be added here too, or a null one would
// get through.
bool DDS_FactoryPluginSupport_isComplete(const DDS_FactoryPluginSupport &t) {
  return t.createParticipant != nullptr && t.deleteParticipant != nullptr && t.createPublisher != nullptr &&
         t.getImplicitPublisher != nullptr && t.createSubscriber != nullptr && t.getImplicitSubscriber != nullptr &&
         t.createTopic != nullptr && t.createContentFilteredTopic != nullptr && t.createDataWriter != nullptr &&
         t.createDataReader != nullptr && t.createDynamicDataProxyTypeSupport != nullptr &&
         t.createUserProxyTypeSupport != nullptr;
}

// The registry's matching rule: the same name, and either handle not valid or both valid with the
// same key.
bool DDS_ProxyTypeSupportInfo_matches(const DDS_ProxyTypeSupportInfo *info, const DDS_InstanceHandle_t *handle,
                                      const char *name) {
  if (std::strcmp(info->registeredTypeName, name) != 0) {
    return false;
  }
  const DDS_InstanceHandle_t &mine = info->participantHandle;
  // A record without a valid handle stands for all participants. With "Shape" stored that way, a
  // lookup of "Shape" for any participant finds it, and a later add of "Shape" for one participant
  // is refused. Two records for "Shape" can exist side by side if both have valid handles with
  // different keys.
  if (handle == nullptr || !handle->isValid || !mine.isValid) {
    return true;
  }
  return DDS_InstanceHandle_equals(&mine, handle) == DDS_BOOLEAN_TRUE;
}

// The factory lock around a change of what creations read; false after "!lock factory".
bool DDS_FactoryXmlPlugin_lockFactory(DDS_FactoryXmlPlugin *self, const char *method) {
  // After true the caller has to call the matching unlock on each path out; after false it must
  // leave the plug-in untouched.
  if (DDS_DomainParticipantFactory_lockI(self->factory) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &kLockFactory_s, "lock factory");
    return false;
  }
  return true;
}

// A failed unlock is logged and not returned: by then the change or copy is done, and the callers
// still report success.
void DDS_FactoryXmlPlugin_unlockFactory(DDS_FactoryXmlPlugin *self, const char *method) {
  if (DDS_DomainParticipantFactory_unlockI(self->factory) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &kLockFactory_s, "unlock factory");
  }
}

// One note of the QoS source tests.
DDS_Boolean DDS_FactoryXmlPlugin_isQosFromConfiguration(const char *method, const char *library,
                                                        const char *profile, const char *libraryOnlyNote,
                                                        const char *profileOnlyNote) {
  // A null name counts as not being the marker, which also keeps strcmp away from null pointers.
  const bool libraryCounts = library != nullptr && std::strcmp(library, DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER) == 0;
  const bool profileCounts = profile != nullptr && std::strcmp(profile, DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER) == 0;
  // One marker is enough, and it beats a real name beside it. Library marker with profile "Fast"
  // gives true and the note that the profile is ignored. Both markers give true without a note,
  // and two ordinary names give false, which sends the caller to the named profile.
  if (libraryCounts && !profileCounts) {
    DDSLog_local(SUB, method, &DDS_LOG_ANY_s, libraryOnlyNote);
  } else if (profileCounts && !libraryCounts) {
    DDSLog_local(SUB, method, &DDS_LOG_ANY_s, profileOnlyNote);
  }
  return (libraryCounts || profileCounts) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}
}  // namespace

// Allocates and initializes in one step and returns null if either fails. The factory is stored,
// not owned, and must outlive the plug-in's use of it, since the lock calls go through it.
DDS_FactoryXmlPlugin *DDS_FactoryXmlPlugin_new(DDS_DomainParticipantFactory *factory) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_new";
  DDS_FactoryXmlPlugin *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_FactoryXmlPlugin", DDSLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  if (!DDS_FactoryXmlPlugin_initialize(self, factory)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "DDS_FactoryXmlPlugin object");
    // The structure is freed without finalize, because a failed initialize has left no records to
    // release.
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

// For plug-ins from DDS_FactoryXmlPlugin_new: finalize releases what the structure holds, then the
// structure itself is freed. One that was set up in place with initialize needs finalize alone.
void DDS_FactoryXmlPlugin_delete(DDS_FactoryXmlPlugin *self) {
  DDSLog_precondition(SUB, "DDS_FactoryXmlPlugin_delete", self == ((void *)0), return);
  DDS_FactoryXmlPlugin_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

// Must run before any other function here, as the list has to be initialized before it is searched
// or extended. It does not release earlier records, so calling it again on a plug-in in use would
// lose them.
DDS_Boolean DDS_FactoryXmlPlugin_initialize(DDS_FactoryXmlPlugin *self, DDS_DomainParticipantFactory *factory) {
  DDSLog_precondition(SUB, "DDS_FactoryXmlPlugin_initialize", self == ((void *)0), return DDS_BOOLEAN_FALSE);
  self->factoryPluginSupport = kDefaultPluginSupport;
  self->factory = factory;
  REDAInlineList_init(&self->proxyTypeSupportInfoList);
  self->serviceKind = DDS_NO_SERVICE_QOS;
  return DDS_BOOLEAN_TRUE;
}

void DDS_FactoryXmlPlugin_finalize(DDS_FactoryXmlPlugin *self) {
  DDSLog_precondition(SUB, "DDS_FactoryXmlPlugin_finalize", self == ((void *)0), return);
  self->factoryPluginSupport = kEmptyPluginSupport;
  REDAInlineListNode *node = nullptr;
  // Takes the front again on each pass instead of following next, because the node is part of the
  // record that the pass deletes.
  while ((node = REDAInlineList_getFirst(&self->proxyTypeSupportInfoList)) != nullptr) {
    REDAInlineList_removeNodeEA(&self->proxyTypeSupportInfoList, node);
    // The cast from node to record holds only while node is the first member of
    // DDS_ProxyTypeSupportInfo; the lookup relies on the same layout.
    auto *info = reinterpret_cast<DDS_ProxyTypeSupportInfo *>(node);
    // The proxy is deleted while the record that points to it still exists; after the record is
    // gone the pointer could no longer be read.
    if (info->proxyTypeSupport != nullptr) {
      DDS_ProxyTypeSupport_delete(info->proxyTypeSupport);
    }
    DDS_ProxyTypeSupportInfo_delete(info);
  }
}

DDS_Boolean DDS_FactoryXmlPlugin_setFactoryPluginSupportI(DDS_FactoryXmlPlugin *self,
                                                          const DDS_FactoryPluginSupport *factoryPluginSupport) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_setFactoryPluginSupportI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || factoryPluginSupport == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  // Checked before the lock is taken, since it reads the caller's table and no shared state. A
  // refused table or a failed lock leaves the installed one in place.
  if (!DDS_FactoryPluginSupport_isComplete(*factoryPluginSupport)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "FactoryPluginSupport. Incomplete implementation");
    return DDS_BOOLEAN_FALSE;
  }
  if (!DDS_FactoryXmlPlugin_lockFactory(self, METHOD)) {
    return DDS_BOOLEAN_FALSE;
  }
  // The whole table is copied, so the caller may discard its own afterwards. Creations that
  // already hold a copy carry on with the old entries.
  self->factoryPluginSupport = *factoryPluginSupport;
  DDS_FactoryXmlPlugin_unlockFactory(self, METHOD);
  return DDS_BOOLEAN_TRUE;
}

// The stored kind affects participants whose creation copies the settings afterwards;
// DDS_NO_SERVICE_QOS turns the override off again.
DDS_ReturnCode_t DDS_FactoryXmlPlugin_setServiceQos(DDS_FactoryXmlPlugin *self, DDS_Long kind) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_setServiceQos";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_FactoryXmlPlugin_lockFactory(self, METHOD)) {
    return DDS_RETCODE_ERROR;
  }
  self->serviceKind = static_cast<DDS_ServiceQosPolicyKind>(kind);
  DDS_FactoryXmlPlugin_unlockFactory(self, METHOD);
  return DDS_RETCODE_OK;
}

// Gives copies instead of pointers into the plug-in, so the caller can go on using them after the
// lock is released. Both outputs are written only once the lock is held: after an error they keep
// their former content, and an uninitialized table must not be used.
DDS_ReturnCode_t DDS_FactoryXmlPlugin_getCreationSettingsI(DDS_FactoryXmlPlugin *self,
                                                           DDS_FactoryPluginSupport *factoryPluginSupport,
                                                           DDS_ServiceQosPolicyKind *serviceKind) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_getCreationSettingsI";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || factoryPluginSupport == ((void *)0) || serviceKind == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_FactoryXmlPlugin_lockFactory(self, METHOD)) {
    return DDS_RETCODE_ERROR;
  }
  *factoryPluginSupport = self->factoryPluginSupport;
  *serviceKind = self->serviceKind;
  DDS_FactoryXmlPlugin_unlockFactory(self, METHOD);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_FactoryXmlPlugin_addUserTypeInfo(DDS_FactoryXmlPlugin *self,
                                                      DDS_UserProxyTypeSupport_RegisterTypeFunction userTypeInfo,
                                                      const char *registeredTypeName) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_addUserTypeInfo";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || userTypeInfo == ((void *)0) || registeredTypeName == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  // The wrapper comes from the installed table, so a custom table also decides how user types are
  // represented.
  DDS_ProxyTypeSupport *proxy = self->factoryPluginSupport.createUserProxyTypeSupport(userTypeInfo);
  if (proxy == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "UserProxyTypeSupport");
    return DDS_RETCODE_ERROR;
  }
  // The nil handle makes the record valid for all participants. Registering "Shape" a second time
  // therefore fails here, as does registering it when one participant already has its own "Shape"
  // record.
  if (DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(self, &DDS_HANDLE_NIL, registeredTypeName, proxy) == nullptr) {
    DDSLog_error(SUB, METHOD, &kAddUserTypeInfo_ss, METHOD, registeredTypeName);
    // Ownership passes to the registry only when the add succeeds; after a refusal the proxy still
    // belongs to this function and would leak without this call.
    DDS_ProxyTypeSupport_delete(proxy);
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// On success the record goes into the list and finalize will delete the proxy with it. On null,
// whether from a duplicate or a failed allocation, the proxy stays with the caller.
DDS_ProxyTypeSupportInfo *DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(DDS_FactoryXmlPlugin *self,
                                                                       const DDS_InstanceHandle_t *participantHandle,
                                                                       const char *registeredTypeName,
                                                                       DDS_ProxyTypeSupport *proxyTypeSupport) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_addProxyTypeSupportInfo";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || participantHandle == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, registeredTypeName == ((void *)0) || proxyTypeSupport == ((void *)0),
                      return nullptr);
  // Uses the same matching as later lookups, so a record that an existing one would hide for some
  // participant is never added.
  if (DDS_FactoryXmlPlugin_lookProxyTypeSupportInfo(self, participantHandle, registeredTypeName) != nullptr) {
    DDSLog_error(SUB, METHOD, &kTypeInfoExists_s, registeredTypeName);
    return nullptr;
  }
  DDS_ProxyTypeSupportInfo *info =
      DDS_ProxyTypeSupportInfo_new(participantHandle, registeredTypeName, proxyTypeSupport);
  if (info == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "ProxyTypeSupportInfo");
    return nullptr;
  }
  // Appending keeps the order of registration, which decides the lookup result when several
  // records match.
  REDAInlineList_addNodeToBackEA(&self->proxyTypeSupportInfoList, &info->node);
  return info;
}

// Unlike the add function, this accepts a null handle and treats it like an invalid one, matching
// by name alone. If "Shape" was added for participant A and then for B, such a lookup returns A's
// record. The result still belongs to the registry.
DDS_ProxyTypeSupportInfo *DDS_FactoryXmlPlugin_lookProxyTypeSupportInfo(DDS_FactoryXmlPlugin *self,
                                                                        const DDS_InstanceHandle_t *participantHandle,
                                                                        const char *registeredTypeName) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_lookProxyTypeSupportInfo";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, registeredTypeName == ((void *)0), return nullptr);
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&self->proxyTypeSupportInfoList); node != nullptr;
       node = node->next) {
    auto *info = reinterpret_cast<DDS_ProxyTypeSupportInfo *>(node);
    if (DDS_ProxyTypeSupportInfo_matches(info, participantHandle, registeredTypeName)) {
      return info;
    }
  }
  return nullptr;
}

void DDSEntityConfigManage_composeName(char *compositeName, const char *baseName, const char *token, int index) {
  DDSLog_precondition(SUB, "DDSEntityConfigManage_composeName",
                      compositeName == ((void *)0) || baseName == ((void *)0) || token == ((void *)0), return);
  // The caller's room: the base name, the token, ten digits and the terminator. A negative index
  // needs one character more than that room and is cut to it.
  const size_t room = std::strlen(baseName) + std::strlen(token) + 10 + 1;
  // Base "P", token "#" and index 12 give "P#12" within a room of 1 + 1 + 11 = 13 characters. The
  // limit is worked out from the lengths, not from the real buffer, so the caller has to provide
  // that much space.
  std::snprintf(compositeName, room, "%s%s%d", baseName, token, index);
}

// Decides which source the participant's QoS are taken from. Null parameters give false, the same
// answer as two ordinary names, so a caller has to rule out null beforehand.
DDS_Boolean DDS_FactoryXmlPlugin_isParticipantQosFromConfigurationRequired(
    const DDS_DomainParticipantConfigParams_t *configParams) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_isParticipantQosFromConfigurationRequired";
  DDSLog_precondition(SUB, METHOD, configParams == ((void *)0), return DDS_BOOLEAN_FALSE);
  return DDS_FactoryXmlPlugin_isQosFromConfiguration(
      METHOD, configParams->participant_qos_library_name, configParams->participant_qos_profile_name,
      "participant_qos_library_name indicates to use the QoS specified in the configuration file.\n"
      "The content of participant_qos_profile_name will be ignored",
      "participant_qos_profile_name indicates to use the QoS specified in the configuration file.\n"
      "The content of participant_qos_library_name will be ignored");
}

// Applies the same rule to the separate pair of names for contained entities. The two answers are
// independent: the participant can take its QoS from the configuration while its entities use a
// named profile, or the reverse.
DDS_Boolean DDS_FactoryXmlPlugin_isDomainEntityQosFromConfigurationRequired(
    const DDS_DomainParticipantConfigParams_t *configParams) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_isDomainEntityQosFromConfigurationRequired";
  DDSLog_precondition(SUB, METHOD, configParams == ((void *)0), return DDS_BOOLEAN_FALSE);
  return DDS_FactoryXmlPlugin_isQosFromConfiguration(
      METHOD, configParams->domain_entity_qos_library_name, configParams->domain_entity_qos_profile_name,
      "domain_entity_qos_library_name indicates to use the QoS specified in the configuration file.\n"
      "The content of domain_entity_qos_profile_name will be ignored",
      "domain_qos_profile_name indicates to use the QoS specified in the configuration file.\n"
      "The content of domain_entity_qos_library_name will be ignored");
}
