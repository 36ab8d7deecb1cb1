// The built-in type "DDS::KeyedOctets": a key text and a block of octets per sample, one instance
// per key. Value functions, plug-in support (samples and key holders), the type plug-in with the
// key operations of DDS::KeyedString (only the key enters the key hash) and the type support. Sizes
// come from the "dds.builtin_type.keyed_octets." properties ("max_size", "alloc_size",
// "max_key_size", "alloc_key_size"); the key sizes count the key's terminating zero, the value
// sizes count octets, and 2147483647 means unbounded.
#pragma once

#include "korvane/dds_print_format.h"

#include "korvane/cdr/stream.h"
#include "korvane/cdr/type_code.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_allocation_params.h"
#include "korvane/dds_types.h"

using DDS_TypeCode = QEXCdrTypeCode;

// A sample, which is also the key holder (only the key counts there). It owns the key (a
// DDS_String_alloc heap string) and the value array ("DDS_Octet" heap array), each null when not
// allocated; length is the number of value octets in use. The array's capacity is not stored: it
// is the endpoint's allocation size for the samples an endpoint makes, the size given to the sized
// forms, or the last value's length in the unbounded configuration.
struct DDS_KeyedOctets {
  char *key;
  DDS_Long length;
  DDS_Octet *value;

  // As DDS_KeyedOctets_initialize: key and value null, length 0.
  DDS_KeyedOctets() : key(nullptr), length(0), value(nullptr) {}
  // An independent copy: default construction, then the assignment below.
  DDS_KeyedOctets(const DDS_KeyedOctets &src);
  // key replaced by a copy of src's (a null source key releases ours); value replaced by a fresh
  // duplicate of exactly src's length (a failed duplicate leaves value null and length 0); nothing
  // for self-assignment.
  DDS_KeyedOctets &operator=(const DDS_KeyedOctets &src);
  // Frees the key and the value that are set.
  ~DDS_KeyedOctets();
};

// The type name "DDS::KeyedOctets".
extern const char *const DDS_KEYEDOCTETS_TYPE_NAME;

// ---------------------------------------------------------------------------------------------
// Value functions (the allocate and delete flags are accepted and not used)
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_KeyedOctets_initialize(DDS_KeyedOctets *self);
DDS_Boolean DDS_KeyedOctets_initialize_ex(DDS_KeyedOctets *self, DDS_Boolean allocate_pointers,
                                          DDS_Boolean allocate_memory);
DDS_Boolean DDS_KeyedOctets_initialize_w_params(DDS_KeyedOctets *self, const DDS_TypeAllocationParams_t *params);
// A key string of key_size bytes (with the zero), empty, and a value array of size octets (none
// for 0); length 0.
DDS_Boolean DDS_KeyedOctets_initialize_w_size(DDS_KeyedOctets *self, DDS_Long key_size, DDS_Long size);
DDS_Boolean DDS_KeyedOctets_initialize_w_size_ex(DDS_KeyedOctets *self, DDS_Long key_size, DDS_Long size,
                                                 DDS_Boolean allocate_pointers);
void DDS_KeyedOctets_finalize(DDS_KeyedOctets *self);
void DDS_KeyedOctets_finalize_ex(DDS_KeyedOctets *self, DDS_Boolean delete_pointers);
void DDS_KeyedOctets_finalize_w_params(DDS_KeyedOctets *self, const DDS_TypeDeallocationParams_t *params);
// Copies the key text and the length, and the octets when the length is not 0, into the existing
// key string and array of dst (which the caller sized).
DDS_Boolean DDS_KeyedOctets_copy(DDS_KeyedOctets *dst, const DDS_KeyedOctets *src);
// The static type code: struct "DDS::KeyedOctets" {string key (key member, id 0); sequence<octet>
// value (id 1)}, both unbounded.
const DDS_TypeCode *DDS_KeyedOctets_get_typecode();
DDS_KeyedOctets *DDS_KeyedOctets_new();
DDS_KeyedOctets *DDS_KeyedOctets_new_w_size(DDS_Long key_size, DDS_Long size);
void DDS_KeyedOctets_delete(DDS_KeyedOctets *self);

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_data();
DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_data_ex(DDS_Boolean allocate_pointers);
DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params);
DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_data_w_size(DDS_Long key_size, DDS_Long size);
DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_data_w_size_ex(DDS_Long key_size, DDS_Long size,
                                                                    DDS_Boolean allocate_pointers);
void DDS_KeyedOctetsPluginSupport_destroy_data(DDS_KeyedOctets *sample);
void DDS_KeyedOctetsPluginSupport_destroy_data_ex(DDS_KeyedOctets *sample, DDS_Boolean delete_pointers);
void DDS_KeyedOctetsPluginSupport_destroy_data_w_params(DDS_KeyedOctets *sample,
                                                        const DDS_TypeDeallocationParams_t *params);
DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_key();
DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_key_ex(DDS_Boolean allocate_pointers);
void DDS_KeyedOctetsPluginSupport_destroy_key(DDS_KeyedOctets *key);
void DDS_KeyedOctetsPluginSupport_destroy_key_ex(DDS_KeyedOctets *key, DDS_Boolean delete_pointers);
DDS_Boolean DDS_KeyedOctetsPluginSupport_copy_data(DDS_KeyedOctets *dst, const DDS_KeyedOctets *src);
void DDS_KeyedOctetsPluginSupport_print_data(const DDS_KeyedOctets *sample, const char *description,
                                             int indent);

// ---------------------------------------------------------------------------------------------
// The type plug-in (samples and key holders are DDS_KeyedOctets; the endpoint data is the type's
// PRESTypePluginDefaultEndpointData)
// ---------------------------------------------------------------------------------------------
PRESTypePlugin *DDS_KeyedOctetsPlugin_new();
void DDS_KeyedOctetsPlugin_delete(PRESTypePlugin *plugin);
PRESTypePluginParticipantData DDS_KeyedOctetsPlugin_on_participant_attached(
    void *registration_data, const PRESTypePluginParticipantInfo *participant_info,
    int top_level_registration, void *container_plugin_context, const QEXCdrTypeCode *type_code);
void DDS_KeyedOctetsPlugin_on_participant_detached(PRESTypePluginParticipantData participant_data);
PRESTypePluginEndpointData DDS_KeyedOctetsPlugin_on_endpoint_attached(
    PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info,
    int top_level_registration, void *container_plugin_context);
void DDS_KeyedOctetsPlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data);
int DDS_KeyedOctetsPlugin_copy(PRESTypePluginEndpointData endpoint_data, void *dst, const void *src);
int DDS_KeyedOctetsPlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample,
                                    QEXCdrStream *stream, int serialize_encapsulation,
                                    QEXEncapsulationId encapsulation_id, int serialize_sample,
                                    void *endpoint_plugin_qos);
int DDS_KeyedOctetsPlugin_deserialize(PRESTypePluginEndpointData endpoint_data, void **sample, int *drop_sample,
                                      QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_sample,
                                      void *endpoint_plugin_qos);
int DDS_KeyedOctetsPlugin_serialize_key(PRESTypePluginEndpointData endpoint_data, const void *sample,
                                        QEXCdrStream *stream, int serialize_encapsulation,
                                        QEXEncapsulationId encapsulation_id, int serialize_key,
                                        void *endpoint_plugin_qos);
int DDS_KeyedOctetsPlugin_deserialize_key(PRESTypePluginEndpointData endpoint_data, void **key_holder,
                                          int *drop_sample, QEXCdrStream *stream, int deserialize_encapsulation,
                                          int deserialize_key, void *endpoint_plugin_qos);
uint32_t DDS_KeyedOctetsPlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                              int include_encapsulation,
                                                              QEXEncapsulationId encapsulation_id,
                                                              uint32_t current_alignment);
uint32_t DDS_KeyedOctetsPlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData endpoint_data,
                                                              int include_encapsulation,
                                                              QEXEncapsulationId encapsulation_id,
                                                              uint32_t current_alignment);
uint32_t DDS_KeyedOctetsPlugin_get_serialized_sample_size(PRESTypePluginEndpointData endpoint_data,
                                                          int include_encapsulation,
                                                          QEXEncapsulationId encapsulation_id,
                                                          uint32_t current_alignment, const void *sample);
uint32_t DDS_KeyedOctetsPlugin_get_serialized_key_max_size(PRESTypePluginEndpointData endpoint_data,
                                                           int include_encapsulation,
                                                           QEXEncapsulationId encapsulation_id,
                                                           uint32_t current_alignment);
PRESTypePluginKeyKind DDS_KeyedOctetsPlugin_get_key_kind();
int DDS_KeyedOctetsPlugin_instance_to_key(PRESTypePluginEndpointData endpoint_data, void *key_holder,
                                          const void *sample);
int DDS_KeyedOctetsPlugin_key_to_instance(PRESTypePluginEndpointData endpoint_data, void *sample,
                                          const void *key_holder);
int DDS_KeyedOctetsPlugin_instance_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                              PRESTypePluginKeyHash *key_hash, const void *sample);
int DDS_KeyedOctetsPlugin_serialized_sample_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                                       QEXCdrStream *stream, PRESTypePluginKeyHash *key_hash,
                                                       int deserialize_encapsulation, void *endpoint_plugin_qos);
int DDS_KeyedOctetsPlugin_skip(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream,
                               int skip_encapsulation, int skip_sample, void *endpoint_plugin_qos);
// A flat CDR buffer (identifier 1, little-endian); a null buffer asks for the size into *length.
DDS_Boolean DDS_KeyedOctetsPlugin_serialize_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length,
                                                          const DDS_KeyedOctets *sample);
// The sample as text, through a DynamicData sample of the type, in the form property describes;
// str (may be null) and *str_size follow the size protocol of korvane/dds_dynamic_data_formatter.h.
DDS_ReturnCode_t DDS_KeyedOctetsPlugin_data_to_string(const DDS_KeyedOctets *sample, char *str, DDS_UnsignedLong *str_size,
                                    const DDS_PrintFormatProperty *property);
// Reads a flat CDR buffer into sample, whose key and array are replaced by ones of the received sizes.
DDS_Boolean DDS_KeyedOctetsPlugin_deserialize_from_cdr_buffer(DDS_KeyedOctets *sample, const char *buffer,
                                                              DDS_UnsignedLong length);

// ---------------------------------------------------------------------------------------------
// The type support
// ---------------------------------------------------------------------------------------------
struct DDS_DomainParticipant;
// Registers the type with the participant under type_name (the type's own name when null); OK or
// ERROR. Registration with a participant comes with participant creation.
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_register_type(DDS_DomainParticipant *participant, const char *type_name);
// ERROR for a null participant; otherwise the participant's unregister_type result.
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_unregister_type(DDS_DomainParticipant *participant, const char *type_name);
const char *DDS_KeyedOctetsTypeSupport_get_type_name();
const DDS_TypeCode *DDS_KeyedOctetsTypeSupport_get_typecode();
DDS_KeyedOctets *DDS_KeyedOctetsTypeSupport_create_data();
DDS_KeyedOctets *DDS_KeyedOctetsTypeSupport_create_data_ex(DDS_Boolean allocate_pointers);
DDS_KeyedOctets *DDS_KeyedOctetsTypeSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params);
DDS_KeyedOctets *DDS_KeyedOctetsTypeSupport_create_data_w_size(DDS_Long key_size, DDS_Long size);
DDS_KeyedOctets *DDS_KeyedOctetsTypeSupport_create_data_w_size_ex(DDS_Long key_size, DDS_Long size,
                                                                  DDS_Boolean allocate_pointers);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_delete_data(DDS_KeyedOctets *sample);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_delete_data_ex(DDS_KeyedOctets *sample, DDS_Boolean delete_pointers);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_delete_data_w_params(DDS_KeyedOctets *sample,
                                                                 const DDS_TypeDeallocationParams_t *params);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_initialize_data(DDS_KeyedOctets *sample);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_initialize_data_ex(DDS_KeyedOctets *sample,
                                                               DDS_Boolean allocate_pointers);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_initialize_data_w_params(DDS_KeyedOctets *sample,
                                                                     const DDS_TypeAllocationParams_t *params);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_initialize_data_w_size(DDS_KeyedOctets *sample, DDS_Long key_size,
                                                                   DDS_Long size);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_initialize_data_w_size_ex(DDS_KeyedOctets *sample, DDS_Long key_size,
                                                                      DDS_Long size, DDS_Boolean allocate_pointers);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_finalize_data(DDS_KeyedOctets *sample);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_finalize_data_ex(DDS_KeyedOctets *sample, DDS_Boolean delete_pointers);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_finalize_data_w_params(DDS_KeyedOctets *sample,
                                                                   const DDS_TypeDeallocationParams_t *params);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_copy_data(DDS_KeyedOctets *dst, const DDS_KeyedOctets *src);
void DDS_KeyedOctetsTypeSupport_print_data(const DDS_KeyedOctets *sample);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_serialize_data_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length,
                                                                         const DDS_KeyedOctets *sample);
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_deserialize_data_from_cdr_buffer(DDS_KeyedOctets *sample,
                                                                             const char *buffer,
                                                                             DDS_UnsignedLong length);
// DDS_KeyedOctetsPlugin_data_to_string.
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_data_to_string(const DDS_KeyedOctets *sample, char *str, DDS_UnsignedLong *str_size,
                                    const DDS_PrintFormatProperty *property);
void DDS_KeyedOctetsTypeSupport_finalize();
