// The endpoint forms of the KeyedString value and plug-in-support functions: they take the
// endpoint configuration record (allocation and maximum sizes of one endpoint) and serve as the
// create and destroy functions of the endpoint's sample pool and key holders.
#pragma once

#include "cdr/type_plugin.h"
#include "korvane/dds_builtin_keyed_string.h"

// Key and value strings of the allocation sizes (each null when its size is unbounded).
DDS_Boolean DDS_KeyedString_initializeI(DDS_KeyedString *self,
                                        const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);
DDS_Boolean DDS_KeyedString_initialize_exI(DDS_KeyedString *self, DDS_Boolean allocate_pointers,
                                           DDS_Boolean allocate_memory,
                                           const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);

DDS_KeyedString *DDS_KeyedStringPluginSupport_create_data_exI(
    DDS_Boolean allocate_pointers, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);
// Sample-pool create function: *out becomes a new sample of the configuration in param.
int DDS_KeyedStringPluginSupport_create_dataI(void **out, void *config);
void DDS_KeyedStringPluginSupport_destroy_data_exI(DDS_KeyedString *sample, DDS_Boolean delete_pointers);
// Sample-pool destroy function on *sample.
void DDS_KeyedStringPluginSupport_destroy_dataI(void **sample, void *config);

DDS_KeyedString *DDS_KeyedStringPluginSupport_create_key_exI(
    DDS_Boolean allocate_pointers, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);
// Key-holder create function: *out becomes a new key holder of the configuration in param.
int DDS_KeyedStringPluginSupport_create_keyI(void **out, void *config);
void DDS_KeyedStringPluginSupport_destroy_key_exI(DDS_KeyedString *key, DDS_Boolean delete_pointers);
void DDS_KeyedStringPluginSupport_destroy_keyI(void **key, void *config);
