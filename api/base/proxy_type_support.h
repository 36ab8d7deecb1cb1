// The user and DynamicData proxy type supports, and the info records with which the XML entity
// factory remembers which proxy registered which type name for which participant.
//
// Every report is an error under the XML entity factory submodule.
#pragma once

#include "api/base/api_log.h"
#include "containers/inline_list.h"
#include "korvane/dds_factory_plugin_support.h"
#include "korvane/dds_dynamic_data_type_support.h"
#include "korvane/dds_proxy_type_support.h"
#include "korvane/dds_time.h"


// Heap type name "struct DDS_ProxyTypeSupportInfo". The list node comes first, so a node of the
// XML entity factory's list is the record. The record does not own the proxy type support.
struct DDS_ProxyTypeSupportInfo {
  REDAInlineListNode node;
  DDS_InstanceHandle_t participantHandle;  // the nil handle: every participant
  char *registeredTypeName;                // owned copy
  DDS_ProxyTypeSupport *proxyTypeSupport;  // not owned
};

DDS_ProxyTypeSupportInfo *DDS_ProxyTypeSupportInfo_new(const DDS_InstanceHandle_t *participantHandle,
                                                       const char *typeName, DDS_ProxyTypeSupport *proxyTypeSupport);
// The same with the nil handle.
DDS_ProxyTypeSupportInfo *DDS_ProxyTypeSupportInfo_new_unbound(const char *typeName,
                                                               DDS_ProxyTypeSupport *proxyTypeSupport);
DDS_Boolean DDS_ProxyTypeSupportInfo_initialize(DDS_ProxyTypeSupportInfo *self,
                                                const DDS_InstanceHandle_t *participantHandle, const char *typeName,
                                                DDS_ProxyTypeSupport *proxyTypeSupport);
// Frees the name copy and forgets the proxy type support; safe to repeat.
void DDS_ProxyTypeSupportInfo_finalize(DDS_ProxyTypeSupportInfo *self);
void DDS_ProxyTypeSupportInfo_delete(DDS_ProxyTypeSupportInfo *self);
