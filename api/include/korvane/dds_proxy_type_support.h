// Proxy type supports: small records that register one type with a participant later, by name,
// for code that has no generated type support of that type (the XML entity configuration, the
// object interface). A record holds a register function, a finalize function and the object both
// are handed. Two kinds fill it: the user proxy, whose object is an application's register
// function, and the DynamicData proxy, whose object is a DynamicData type support made for a type
// code.
#pragma once

#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_DynamicDataTypeSupport;

// Registers the type under registeredTypeName with participant, using the record's object.
typedef DDS_ReturnCode_t (*DDS_ProxyTypeSupport_RegisterTypeFunction)(DDS_DomainParticipant *participant,
                                                                      const char *registeredTypeName,
                                                                      void *userData);
// Releases the record's object.
typedef void (*DDS_ProxyTypeSupport_FinalizeFunction)(void *userData);

// An application's register function (the factory's register-type function), the object of a
// user proxy.
typedef DDS_RegisterTypeFunction DDS_UserProxyTypeSupport_RegisterTypeFunction;

// Heap type name "struct DDS_ProxyTypeSupport". The record owns its object: finalize runs once,
// when the record is finalized or deleted.
struct DDS_ProxyTypeSupport {
  DDS_ProxyTypeSupport_RegisterTypeFunction registerType;
  DDS_ProxyTypeSupport_FinalizeFunction finalize;  // may be null
  void *userData;
};

// The base record: allocated zeroed and initialized (all three members null); null on failure.
DDS_ProxyTypeSupport *DDS_ProxyTypeSupport_new();
// Sets the three members to null; false for a null record.
DDS_Boolean DDS_ProxyTypeSupport_initialize(DDS_ProxyTypeSupport *self);
// Calls finalize (object) when it is set, then clears the three members.
void DDS_ProxyTypeSupport_finalize(DDS_ProxyTypeSupport *self);
// Finalizes, then frees the record.
void DDS_ProxyTypeSupport_delete(DDS_ProxyTypeSupport *self);
// registerType (participant, name, object); 3 (BAD_PARAMETER) for a null or unfilled record.
DDS_ReturnCode_t DDS_ProxyTypeSupport_registerType(DDS_ProxyTypeSupport *self, DDS_DomainParticipant *participant,
                                                   const char *registeredTypeName);

// User proxy: registration calls the application's register function; finalize does nothing.
DDS_ProxyTypeSupport *DDS_UserProxyTypeSupport_new(DDS_UserProxyTypeSupport_RegisterTypeFunction userRegisterTypeFcn);
DDS_Boolean DDS_UserProxyTypeSupport_initialize(DDS_ProxyTypeSupport *self,
                                                DDS_UserProxyTypeSupport_RegisterTypeFunction userRegisterTypeFcn);
DDS_ReturnCode_t DDS_UserProxyTypeSupport_registerType(DDS_DomainParticipant *participant,
                                                       const char *registeredTypeName, void *userData);

// DynamicData proxy: owns a DynamicData type support made for the type code and properties;
// registration registers it under the name, finalize deletes it.
DDS_ProxyTypeSupport *DDS_DynamicDataProxyTypeSupport_new(const DDS_TypeCode *typecode,
                                                          const DDS_DynamicDataTypeProperty_t *ddProperties);
DDS_Boolean DDS_DynamicDataProxyTypeSupport_initialize(DDS_ProxyTypeSupport *self, const DDS_TypeCode *typecode,
                                                       const DDS_DynamicDataTypeProperty_t *ddProperties);
void DDS_DynamicDataProxyTypeSupport_finalize(void *userData);
DDS_ReturnCode_t DDS_DynamicDataProxyTypeSupport_registerTupe(DDS_DomainParticipant *participant,
                                                              const char *registeredTypeName, void *userData);
