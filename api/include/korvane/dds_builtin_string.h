// The built-in type "DDS::String": one text per sample. The application form of a sample is a
// heap string (DDS_String_alloc); the plug-in works on holders (DDS_StringWrapper) whose one field
// is that string. Four groups of functions: value functions (DDS_String_initialize and its kin),
// plug-in support (whole samples), the type plug-in (the PRESTypePlugin record and the operations
// it carries) and the type support (the application-facing operations with return codes).
//
// Sizes are bytes and count the terminating zero. The sizes of an endpoint's samples come from the
// "dds.builtin_type.string." properties of the participant and of the endpoint; 2147483647 means
// unbounded (samples are made without a buffer and sized to what each copy or read needs).
//
// Failures are logged under the built-in type plug-in submodule and reported by a false, null, 0
// or ERROR result. Nothing here takes a lock.
#pragma once

#include "korvane/dds_print_format.h"

#include <cstdint>

#include "korvane/cdr/stream.h"
#include "korvane/cdr/type_code.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_allocation_params.h"
#include "korvane/dds_types.h"

using DDS_TypeCode = QEXCdrTypeCode;

// The plug-in form of a String sample.
struct DDS_StringWrapper {
  char *value;
};

// The type name of the built-in String type, "DDS::String".
inline constexpr const char *DDS_STRING_TYPE_NAME = "DDS::String";

// ---------------------------------------------------------------------------------------------
// Value functions (s points to a string buffer of at least one byte)
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_String_initialize(char *s);
// Empties s; the flags are not used.
DDS_Boolean DDS_String_initialize_ex(char *s, DDS_Boolean allocate_pointers, DDS_Boolean allocate_memory);
DDS_Boolean DDS_String_initialize_w_params(char *s, const DDS_TypeAllocationParams_t *params);
DDS_Boolean DDS_String_initialize_w_size(char *s, DDS_Long size);
// A size below 1 fails ("size must be greater than 0"); otherwise empties s.
DDS_Boolean DDS_String_initialize_w_size_ex(char *s, DDS_Long size, DDS_Boolean allocate_pointers);
// Empty s; the buffer stays allocated.
void DDS_String_finalize(char *s);
void DDS_String_finalize_ex(char *s, DDS_Boolean delete_pointers);
void DDS_String_finalize_w_params(char *s, const DDS_TypeDeallocationParams_t *params);
// Copies the source's characters and terminator into the destination's buffer, which the caller
// sized; a null argument fails.
DDS_Boolean DDS_String_copy(char *dst, const char *src);
// The static type code: struct "DDS::String" { string value; } with an unbounded string.
const DDS_TypeCode *DDS_String_get_typecode();
// Holder forms over an endpoint's configuration: the holder gets a new empty string of the
// allocation size, or none when the allocation size is unbounded.
DDS_Boolean DDS_String_initializeI(DDS_StringWrapper *holder,
                                   const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);
DDS_Boolean DDS_String_initialize_exI(DDS_StringWrapper *holder, DDS_Boolean allocate_pointers,
                                      DDS_Boolean allocate_memory,
                                      const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
// An empty string with room for 1023 characters.
char *DDS_StringPluginSupport_create_data();
char *DDS_StringPluginSupport_create_data_ex(DDS_Boolean allocate_pointers);
char *DDS_StringPluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params);
// An empty string of exactly size bytes; null for a size below 1.
char *DDS_StringPluginSupport_create_data_w_size(DDS_Long size);
char *DDS_StringPluginSupport_create_data_w_size_ex(DDS_Long size, DDS_Boolean allocate_pointers);
// The sample-pool create function of an endpoint; config is the endpoint's configuration record.
int DDS_StringPluginSupport_create_dataI(void **out, void *config);
DDS_StringWrapper *DDS_StringPluginSupport_create_data_exI(
    DDS_Boolean allocate_pointers, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);
void DDS_StringPluginSupport_destroy_data(char *s);
void DDS_StringPluginSupport_destroy_data_ex(char *s, DDS_Boolean delete_pointers);
void DDS_StringPluginSupport_destroy_data_w_params(char *s, const DDS_TypeDeallocationParams_t *params);
// The sample-pool destroy function: frees *holder and its string.
void DDS_StringPluginSupport_destroy_dataI(void **holder, void *param);
void DDS_StringPluginSupport_destroy_data_exI(DDS_StringWrapper *holder, DDS_Boolean delete_pointers);
DDS_Boolean DDS_StringPluginSupport_copy_data(char *dst, const char *src);
void DDS_StringPluginSupport_print_data(const char *s, const char *desc, DDS_UnsignedLong indent);

// ---------------------------------------------------------------------------------------------
// Type plug-in (samples are holders)
// ---------------------------------------------------------------------------------------------
PRESTypePlugin *DDS_StringPlugin_new();
void DDS_StringPlugin_delete(PRESTypePlugin *plugin);
PRESTypePluginParticipantData DDS_StringPlugin_on_participant_attached(
    void *registration_data, const PRESTypePluginParticipantInfo *participant_info,
    int top_level_registration, void *container_plugin_context, const QEXCdrTypeCode *type_code);
void DDS_StringPlugin_on_participant_detached(PRESTypePluginParticipantData participant_data);
PRESTypePluginEndpointData DDS_StringPlugin_on_endpoint_attached(
    PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info,
    int top_level_registration, void *container_plugin_context);
void DDS_StringPlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data);
int DDS_StringPlugin_copy(PRESTypePluginEndpointData endpoint_data, void *dst, const void *src);
int DDS_StringPlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample, QEXCdrStream *stream,
                               int serialize_encapsulation, QEXEncapsulationId encapsulation_id,
                               int serialize_sample, void *endpoint_plugin_qos);
int DDS_StringPlugin_deserialize(PRESTypePluginEndpointData endpoint_data, void **sample, int *drop_sample,
                                 QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_sample,
                                 void *endpoint_plugin_qos);
uint32_t DDS_StringPlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                         int include_encapsulation,
                                                         QEXEncapsulationId encapsulation_id,
                                                         uint32_t current_alignment);
uint32_t DDS_StringPlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData endpoint_data,
                                                         int include_encapsulation,
                                                         QEXEncapsulationId encapsulation_id,
                                                         uint32_t current_alignment);
uint32_t DDS_StringPlugin_get_serialized_sample_size(PRESTypePluginEndpointData endpoint_data,
                                                     int include_encapsulation, QEXEncapsulationId encapsulation_id,
                                                     uint32_t current_alignment, const void *sample);
PRESTypePluginKeyKind DDS_StringPlugin_get_key_kind();
// With a null buffer *length becomes the serialized size (little-endian CDR with its header);
// otherwise s is written into the length bytes of buffer and *length becomes the bytes written.
DDS_Boolean DDS_StringPlugin_serialize_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length, const char *s);
// The sample as text, through a DynamicData sample of the type, in the form property describes;
// str (may be null) and *str_size follow the size protocol of korvane/dds_dynamic_data_formatter.h.
DDS_ReturnCode_t DDS_StringPlugin_data_to_string(const char *s, char *str, DDS_UnsignedLong *str_size,
                                    const DDS_PrintFormatProperty *property);
// Reads a string into a new heap string stored in *s (the old one is freed). On failure *s holds
// what the read left: a new string or null, never a freed one.
DDS_Boolean DDS_StringPlugin_deserialize_from_cdr_buffer(char **s, const char *buffer, DDS_UnsignedLong length);

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
struct DDS_DomainParticipant;
// Registers the type with the participant under type_name (the type's own name when null); OK or
// ERROR. Registration with a participant comes with participant creation.
DDS_ReturnCode_t DDS_StringTypeSupport_register_type(DDS_DomainParticipant *participant, const char *type_name);
// ERROR for a null participant; otherwise the participant's unregister_type result.
DDS_ReturnCode_t DDS_StringTypeSupport_unregister_type(DDS_DomainParticipant *participant, const char *type_name);
const char *DDS_StringTypeSupport_get_type_name();
const DDS_TypeCode *DDS_StringTypeSupport_get_typecode();
char *DDS_StringTypeSupport_create_data();
char *DDS_StringTypeSupport_create_data_ex(DDS_Boolean allocate_pointers);
char *DDS_StringTypeSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params);
char *DDS_StringTypeSupport_create_data_w_size(DDS_Long size);
char *DDS_StringTypeSupport_create_data_w_size_ex(DDS_Long size, DDS_Boolean allocate_pointers);
DDS_ReturnCode_t DDS_StringTypeSupport_delete_data(char *s);
DDS_ReturnCode_t DDS_StringTypeSupport_delete_data_ex(char *s, DDS_Boolean delete_pointers);
DDS_ReturnCode_t DDS_StringTypeSupport_delete_data_w_params(char *s, const DDS_TypeDeallocationParams_t *params);
DDS_ReturnCode_t DDS_StringTypeSupport_initialize_data(char *s);
DDS_ReturnCode_t DDS_StringTypeSupport_initialize_data_ex(char *s, DDS_Boolean allocate_pointers);
DDS_ReturnCode_t DDS_StringTypeSupport_initialize_data_w_params(char *s, const DDS_TypeAllocationParams_t *params);
DDS_ReturnCode_t DDS_StringTypeSupport_initialize_data_w_size(char *s, DDS_Long size);
DDS_ReturnCode_t DDS_StringTypeSupport_initialize_data_w_size_ex(char *s, DDS_Long size,
                                                                 DDS_Boolean allocate_pointers);
DDS_ReturnCode_t DDS_StringTypeSupport_finalize_data(char *s);
DDS_ReturnCode_t DDS_StringTypeSupport_finalize_data_ex(char *s, DDS_Boolean delete_pointers);
DDS_ReturnCode_t DDS_StringTypeSupport_finalize_data_w_params(char *s, const DDS_TypeDeallocationParams_t *params);
DDS_ReturnCode_t DDS_StringTypeSupport_copy_data(char *dst, const char *src);
void DDS_StringTypeSupport_print_data(const char *s);
DDS_ReturnCode_t DDS_StringTypeSupport_serialize_data_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length,
                                                                    const char *s);
DDS_ReturnCode_t DDS_StringTypeSupport_deserialize_data_from_cdr_buffer(char **s, const char *buffer,
                                                                        DDS_UnsignedLong length);
// DDS_StringPlugin_data_to_string.
DDS_ReturnCode_t DDS_StringTypeSupport_data_to_string(const char *s, char *str, DDS_UnsignedLong *str_size,
                                    const DDS_PrintFormatProperty *property);
// Does nothing: the type keeps no state.
void DDS_StringTypeSupport_finalize();
