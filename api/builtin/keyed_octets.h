// The endpoint forms of the KeyedOctets value and plug-in-support functions: they take the
// endpoint configuration record (allocation and maximum sizes of one endpoint) and serve as the
// create and destroy functions of the endpoint's sample pool and key holders.
#pragma once

#include "cdr/type_plugin.h"
#include "korvane/dds_builtin_keyed_octets.h"

// A key string and a value array of the allocation sizes (each null when its size is unbounded).
DDS_Boolean DDS_KeyedOctets_initializeI(DDS_KeyedOctets *self,
                                        const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);
DDS_Boolean DDS_KeyedOctets_initialize_exI(DDS_KeyedOctets *self, DDS_Boolean allocate_pointers,
                                           DDS_Boolean allocate_memory,
                                           const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);

DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_data_exI(
    DDS_Boolean allocate_pointers, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);
// Sample-pool create function: *out becomes a new sample of the configuration in param.
int DDS_KeyedOctetsPluginSupport_create_dataI(void **out, void *config);
void DDS_KeyedOctetsPluginSupport_destroy_data_exI(DDS_KeyedOctets *sample, DDS_Boolean delete_pointers);
// Sample-pool destroy function on *sample.
void DDS_KeyedOctetsPluginSupport_destroy_dataI(void **sample, void *config);

DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_key_exI(
    DDS_Boolean allocate_pointers, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);
// Key-holder create function: *out becomes a new key holder of the configuration in param.
int DDS_KeyedOctetsPluginSupport_create_keyI(void **out, void *config);
void DDS_KeyedOctetsPluginSupport_destroy_key_exI(DDS_KeyedOctets *key, DDS_Boolean delete_pointers);
void DDS_KeyedOctetsPluginSupport_destroy_keyI(void **key, void *config);
