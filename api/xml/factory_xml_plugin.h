// The participant factory's XML plug-in: the twelve entry points through which it creates every
// entity of a participant made from an XML configuration, the proxy type-support registry, the
// service kind written into the QoS it creates, name composition and the two tests that decide
// whether QoS come from the configuration or from a named profile.
//
// The plug-in has no lock of its own. The entry table and the service kind are changed under the
// factory lock, and a creation copies both under it when it starts
// (DDS_FactoryXmlPlugin_getCreationSettingsI), so a table installed meanwhile is never seen torn.
// The registry is read and changed only under the factory lock, which the callers hold.
#pragma once

#include "api/base/proxy_type_support.h"
#include "containers/inline_list.h"
#include "korvane/dds_content_filter_property.h"
#include "korvane/dds_factory_plugin_support.h"
#include "korvane/dds_participant_config_params.h"

struct DDS_DomainParticipantFactoryImpl;
typedef DDS_DomainParticipantFactoryImpl DDS_DomainParticipantFactory;

// Heap type name "struct DDS_FactoryXmlPlugin".
struct DDS_FactoryXmlPlugin {
  DDS_FactoryPluginSupport factoryPluginSupport;
  DDS_DomainParticipantFactory *factory;     // not owned
  REDAInlineList proxyTypeSupportInfoList;   // of DDS_ProxyTypeSupportInfo, owned with their proxies
  DDS_ServiceQosPolicyKind serviceKind;      // DDS_NO_SERVICE_QOS: the QoS keep their own
};

// The token of every composed name.
inline constexpr const char *DDS_FACTORY_XML_PLUGIN_NAME_TOKEN = "#";

DDS_FactoryXmlPlugin *DDS_FactoryXmlPlugin_new(DDS_DomainParticipantFactory *factory);
void DDS_FactoryXmlPlugin_delete(DDS_FactoryXmlPlugin *self);
// Clears the record, sets the factory, installs the default entries; service kind 0, no records.
DDS_Boolean DDS_FactoryXmlPlugin_initialize(DDS_FactoryXmlPlugin *self, DDS_DomainParticipantFactory *factory);
// Clears the entry table and deletes every record with its proxy type support, front first.
void DDS_FactoryXmlPlugin_finalize(DDS_FactoryXmlPlugin *self);

// Installs a complete table (all twelve entries set) under the factory lock; false, the installed
// table unchanged, when an entry is missing.
DDS_Boolean DDS_FactoryXmlPlugin_setFactoryPluginSupportI(DDS_FactoryXmlPlugin *self,
                                                          const DDS_FactoryPluginSupport *factoryPluginSupport);
// Stores the service kind under the factory lock.
DDS_ReturnCode_t DDS_FactoryXmlPlugin_setServiceQos(DDS_FactoryXmlPlugin *self, DDS_Long kind);
// What a creation works with, copied together under the factory lock when it starts.
DDS_ReturnCode_t DDS_FactoryXmlPlugin_getCreationSettingsI(DDS_FactoryXmlPlugin *self,
                                                           DDS_FactoryPluginSupport *factoryPluginSupport,
                                                           DDS_ServiceQosPolicyKind *serviceKind);

// Registry (callers hold the factory lock). A user type applies to every participant.
DDS_ReturnCode_t DDS_FactoryXmlPlugin_addUserTypeInfo(DDS_FactoryXmlPlugin *self,
                                                      DDS_UserProxyTypeSupport_RegisterTypeFunction userTypeInfo,
                                                      const char *registeredTypeName);
// The new record (owning proxyTypeSupport from then on), or null when a record already matches.
DDS_ProxyTypeSupportInfo *DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(DDS_FactoryXmlPlugin *self,
                                                                       const DDS_InstanceHandle_t *participantHandle,
                                                                       const char *registeredTypeName,
                                                                       DDS_ProxyTypeSupport *proxyTypeSupport);
// The first record that matches (handle, name), or null. A record matches when its name equals
// the name byte for byte and either handle is not valid or both are valid with equal keys.
DDS_ProxyTypeSupportInfo *DDS_FactoryXmlPlugin_lookProxyTypeSupportInfo(DDS_FactoryXmlPlugin *self,
                                                                        const DDS_InstanceHandle_t *participantHandle,
                                                                        const char *registeredTypeName);

// Writes baseName, token and index (decimal) from the start of compositeName, which holds at
// least strlen(baseName) + strlen(token) + 11 characters.
void DDSEntityConfigManage_composeName(char *compositeName, const char *baseName, const char *token, int index);
// A participant name made unique among the factory's participants: baseName while no participant
// has it, else baseName#1, baseName#2, ... A new string (free with DDS_String_free), or null.
char *DDS_FactoryXmlPlugin_composeParticipantName(DDS_FactoryXmlPlugin *self, const char *participantBaseName);

// True when the participant's (the contained entities') library or profile name is the QoS
// marker text; a note is logged when only one of the two is.
DDS_Boolean DDS_FactoryXmlPlugin_isParticipantQosFromConfigurationRequired(
    const DDS_DomainParticipantConfigParams_t *configParams);
DDS_Boolean DDS_FactoryXmlPlugin_isDomainEntityQosFromConfigurationRequired(
    const DDS_DomainParticipantConfigParams_t *configParams);
