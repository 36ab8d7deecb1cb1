// The built-in type "DDS::KeyedString": a key text and a value text per sample, one instance per
// key. Value functions, plug-in support (samples and key holders), the type plug-in with its key
// operations (key serialization, conversions between samples and key holders, the 16-octet key
// hash) and the type support. Sizes come from the "dds.builtin_type.keyed_string." properties
// ("max_size", "alloc_size", "max_key_size", "alloc_key_size"); every size counts the terminating
// zero, and 2147483647 means unbounded.
#pragma once

#include "korvane/dds_print_format.h"

#include "korvane/cdr/stream.h"
#include "korvane/cdr/type_code.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_allocation_params.h"
#include "korvane/dds_types.h"

using DDS_TypeCode = QEXCdrTypeCode;

// A sample, which is also the key holder (only the key counts there). It owns both strings
// (DDS_String_alloc heap strings, null when not allocated).
struct DDS_KeyedString {
  char *key;
  char *value;

  // As DDS_KeyedString_initialize: both strings null.
  DDS_KeyedString() : key(nullptr), value(nullptr) {}
  // An independent copy: default construction, then the assignment below.
  DDS_KeyedString(const DDS_KeyedString &src);
  // key and value replaced by copies of src's (a null source string releases ours); nothing for
  // self-assignment.
  DDS_KeyedString &operator=(const DDS_KeyedString &src);
  // Frees the key and the value that are set.
  ~DDS_KeyedString();
};

// The type name "DDS::KeyedString".
extern const char *const DDS_KEYEDSTRING_TYPE_NAME;

// ---------------------------------------------------------------------------------------------
// Value functions (the allocate and delete flags are accepted and not used)
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_KeyedString_initialize(DDS_KeyedString *self);
DDS_Boolean DDS_KeyedString_initialize_ex(DDS_KeyedString *self, DDS_Boolean allocate_pointers,
                                          DDS_Boolean allocate_memory);
DDS_Boolean DDS_KeyedString_initialize_w_params(DDS_KeyedString *self, const DDS_TypeAllocationParams_t *params);
// Key and value strings of key_size and size bytes (with the zero), both empty.
DDS_Boolean DDS_KeyedString_initialize_w_size(DDS_KeyedString *self, DDS_Long key_size, DDS_Long size);
DDS_Boolean DDS_KeyedString_initialize_w_size_ex(DDS_KeyedString *self, DDS_Long key_size, DDS_Long size,
                                                 DDS_Boolean allocate_pointers);
void DDS_KeyedString_finalize(DDS_KeyedString *self);
void DDS_KeyedString_finalize_ex(DDS_KeyedString *self, DDS_Boolean delete_pointers);
void DDS_KeyedString_finalize_w_params(DDS_KeyedString *self, const DDS_TypeDeallocationParams_t *params);
// Copies both texts into the existing strings of dst (which the caller sized).
DDS_Boolean DDS_KeyedString_copy(DDS_KeyedString *dst, const DDS_KeyedString *src);
// The static type code: struct "DDS::KeyedString" {string key (key member, id 0); string value (id 1)},
// both strings unbounded.
const DDS_TypeCode *DDS_KeyedString_get_typecode();
DDS_KeyedString *DDS_KeyedString_new();
DDS_KeyedString *DDS_KeyedString_new_w_size(DDS_Long key_size, DDS_Long size);
void DDS_KeyedString_delete(DDS_KeyedString *self);

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
DDS_KeyedString *DDS_KeyedStringPluginSupport_create_data();
DDS_KeyedString *DDS_KeyedStringPluginSupport_create_data_ex(DDS_Boolean allocate_pointers);
DDS_KeyedString *DDS_KeyedStringPluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params);
DDS_KeyedString *DDS_KeyedStringPluginSupport_create_data_w_size(DDS_Long key_size, DDS_Long size);
DDS_KeyedString *DDS_KeyedStringPluginSupport_create_data_w_size_ex(DDS_Long key_size, DDS_Long size,
                                                                    DDS_Boolean allocate_pointers);
void DDS_KeyedStringPluginSupport_destroy_data(DDS_KeyedString *sample);
void DDS_KeyedStringPluginSupport_destroy_data_ex(DDS_KeyedString *sample, DDS_Boolean delete_pointers);
void DDS_KeyedStringPluginSupport_destroy_data_w_params(DDS_KeyedString *sample,
                                                        const DDS_TypeDeallocationParams_t *params);
DDS_KeyedString *DDS_KeyedStringPluginSupport_create_key();
DDS_KeyedString *DDS_KeyedStringPluginSupport_create_key_ex(DDS_Boolean allocate_pointers);
void DDS_KeyedStringPluginSupport_destroy_key(DDS_KeyedString *key);
void DDS_KeyedStringPluginSupport_destroy_key_ex(DDS_KeyedString *key, DDS_Boolean delete_pointers);
DDS_Boolean DDS_KeyedStringPluginSupport_copy_data(DDS_KeyedString *dst, const DDS_KeyedString *src);
void DDS_KeyedStringPluginSupport_print_data(const DDS_KeyedString *sample, const char *description,
                                             int indent);

// ---------------------------------------------------------------------------------------------
// The type plug-in (samples and key holders are DDS_KeyedString; the endpoint data is the type's
// PRESTypePluginDefaultEndpointData)
// ---------------------------------------------------------------------------------------------
PRESTypePlugin *DDS_KeyedStringPlugin_new();
void DDS_KeyedStringPlugin_delete(PRESTypePlugin *plugin);
PRESTypePluginParticipantData DDS_KeyedStringPlugin_on_participant_attached(
    void *registration_data, const PRESTypePluginParticipantInfo *participant_info,
    int top_level_registration, void *container_plugin_context, const QEXCdrTypeCode *type_code);
void DDS_KeyedStringPlugin_on_participant_detached(PRESTypePluginParticipantData participant_data);
PRESTypePluginEndpointData DDS_KeyedStringPlugin_on_endpoint_attached(
    PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info,
    int top_level_registration, void *container_plugin_context);
void DDS_KeyedStringPlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data);
int DDS_KeyedStringPlugin_copy(PRESTypePluginEndpointData endpoint_data, void *dst, const void *src);
int DDS_KeyedStringPlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample,
                                    QEXCdrStream *stream, int serialize_encapsulation,
                                    QEXEncapsulationId encapsulation_id, int serialize_sample,
                                    void *endpoint_plugin_qos);
int DDS_KeyedStringPlugin_deserialize(PRESTypePluginEndpointData endpoint_data, void **sample, int *drop_sample,
                                      QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_sample,
                                      void *endpoint_plugin_qos);
int DDS_KeyedStringPlugin_serialize_key(PRESTypePluginEndpointData endpoint_data, const void *sample,
                                        QEXCdrStream *stream, int serialize_encapsulation,
                                        QEXEncapsulationId encapsulation_id, int serialize_key,
                                        void *endpoint_plugin_qos);
int DDS_KeyedStringPlugin_deserialize_key(PRESTypePluginEndpointData endpoint_data, void **key_holder,
                                          int *drop_sample, QEXCdrStream *stream, int deserialize_encapsulation,
                                          int deserialize_key, void *endpoint_plugin_qos);
uint32_t DDS_KeyedStringPlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                              int include_encapsulation,
                                                              QEXEncapsulationId encapsulation_id,
                                                              uint32_t current_alignment);
uint32_t DDS_KeyedStringPlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData endpoint_data,
                                                              int include_encapsulation,
                                                              QEXEncapsulationId encapsulation_id,
                                                              uint32_t current_alignment);
uint32_t DDS_KeyedStringPlugin_get_serialized_sample_size(PRESTypePluginEndpointData endpoint_data,
                                                          int include_encapsulation,
                                                          QEXEncapsulationId encapsulation_id,
                                                          uint32_t current_alignment, const void *sample);
uint32_t DDS_KeyedStringPlugin_get_serialized_key_max_size(PRESTypePluginEndpointData endpoint_data,
                                                           int include_encapsulation,
                                                           QEXEncapsulationId encapsulation_id,
                                                           uint32_t current_alignment);
PRESTypePluginKeyKind DDS_KeyedStringPlugin_get_key_kind();
int DDS_KeyedStringPlugin_instance_to_key(PRESTypePluginEndpointData endpoint_data, void *key_holder,
                                          const void *sample);
int DDS_KeyedStringPlugin_key_to_instance(PRESTypePluginEndpointData endpoint_data, void *sample,
                                          const void *key_holder);
int DDS_KeyedStringPlugin_instance_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                              PRESTypePluginKeyHash *key_hash, const void *sample);
int DDS_KeyedStringPlugin_serialized_sample_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                                       QEXCdrStream *stream, PRESTypePluginKeyHash *key_hash,
                                                       int deserialize_encapsulation, void *endpoint_plugin_qos);
int DDS_KeyedStringPlugin_skip(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream,
                               int skip_encapsulation, int skip_sample, void *endpoint_plugin_qos);
// A flat CDR buffer (identifier 1, little-endian); a null buffer asks for the size into *length.
DDS_Boolean DDS_KeyedStringPlugin_serialize_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length,
                                                          const DDS_KeyedString *sample);
// The sample as text, through a DynamicData sample of the type, in the form property describes;
// str (may be null) and *str_size follow the size protocol of korvane/dds_dynamic_data_formatter.h.
DDS_ReturnCode_t DDS_KeyedStringPlugin_data_to_string(const DDS_KeyedString *s, char *str, DDS_UnsignedLong *str_size,
                                    const DDS_PrintFormatProperty *property);
// Reads a flat CDR buffer into sample, whose strings are replaced by ones of the received sizes.
DDS_Boolean DDS_KeyedStringPlugin_deserialize_from_cdr_buffer(DDS_KeyedString *sample, const char *buffer,
                                                              DDS_UnsignedLong length);

// ---------------------------------------------------------------------------------------------
// The type support
// ---------------------------------------------------------------------------------------------
struct DDS_DomainParticipant;
// Registers the type with the participant under type_name (the type's own name when null); OK or
// ERROR. Registration with a participant comes with participant creation.
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_register_type(DDS_DomainParticipant *participant, const char *type_name);
// ERROR for a null participant; otherwise the participant's unregister_type result.
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_unregister_type(DDS_DomainParticipant *participant, const char *type_name);
const char *DDS_KeyedStringTypeSupport_get_type_name();
const DDS_TypeCode *DDS_KeyedStringTypeSupport_get_typecode();
DDS_KeyedString *DDS_KeyedStringTypeSupport_create_data();
DDS_KeyedString *DDS_KeyedStringTypeSupport_create_data_ex(DDS_Boolean allocate_pointers);
DDS_KeyedString *DDS_KeyedStringTypeSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params);
DDS_KeyedString *DDS_KeyedStringTypeSupport_create_data_w_size(DDS_Long key_size, DDS_Long size);
DDS_KeyedString *DDS_KeyedStringTypeSupport_create_data_w_size_ex(DDS_Long key_size, DDS_Long size,
                                                                  DDS_Boolean allocate_pointers);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_delete_data(DDS_KeyedString *sample);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_delete_data_ex(DDS_KeyedString *sample, DDS_Boolean delete_pointers);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_delete_data_w_params(DDS_KeyedString *sample,
                                                                 const DDS_TypeDeallocationParams_t *params);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_initialize_data(DDS_KeyedString *sample);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_initialize_data_ex(DDS_KeyedString *sample,
                                                               DDS_Boolean allocate_pointers);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_initialize_data_w_params(DDS_KeyedString *sample,
                                                                     const DDS_TypeAllocationParams_t *params);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_initialize_data_w_size(DDS_KeyedString *sample, DDS_Long key_size,
                                                                   DDS_Long size);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_initialize_data_w_size_ex(DDS_KeyedString *sample, DDS_Long key_size,
                                                                      DDS_Long size, DDS_Boolean allocate_pointers);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_finalize_data(DDS_KeyedString *sample);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_finalize_data_ex(DDS_KeyedString *sample, DDS_Boolean delete_pointers);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_finalize_data_w_params(DDS_KeyedString *sample,
                                                                   const DDS_TypeDeallocationParams_t *params);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_copy_data(DDS_KeyedString *dst, const DDS_KeyedString *src);
void DDS_KeyedStringTypeSupport_print_data(const DDS_KeyedString *sample);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_serialize_data_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length,
                                                                         const DDS_KeyedString *sample);
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_deserialize_data_from_cdr_buffer(DDS_KeyedString *sample,
                                                                             const char *buffer,
                                                                             DDS_UnsignedLong length);
// DDS_KeyedStringPlugin_data_to_string.
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_data_to_string(const DDS_KeyedString *s, char *str, DDS_UnsignedLong *str_size,
                                    const DDS_PrintFormatProperty *property);
void DDS_KeyedStringTypeSupport_finalize();
