// The built-in type "DDS::Octets": one array of octets per sample, for opaque byte payloads. The
// same record serves the application and the plug-in. The sizes of an endpoint's samples come from
// the "dds.builtin_type.octets." properties of the participant and of the endpoint; 2147483647
// means unbounded (each sample's array is allocated to the length it needs).
//
// Also the octet buffers: the heap arrays that hold the values of octet samples.
//
// Failures are logged (built-in type plug-in submodule; octet buffers under the infrastructure
// submodule) and reported by a false, null, 0 or ERROR result. Nothing here takes a lock.
#pragma once

#include "korvane/dds_print_format.h"

#include <cstdint>

#include "korvane/cdr/stream.h"
#include "korvane/cdr/type_code.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_allocation_params.h"
#include "korvane/dds_types.h"

using DDS_TypeCode = QEXCdrTypeCode;

// A sample: length valid octets in value, a heap array of at least length octets (made by
// DDS_OctetBuffer_alloc or the Octets functions); value may be null only when length is 0.
// Construction is DDS_Octets_initialize (length 0, no array); destruction frees the array.
struct DDS_Octets {
  DDS_Long length;
  DDS_Octet *value;

  DDS_Octets();
  ~DDS_Octets();
  // An independent copy: default construction, then the assignment below.
  DDS_Octets(const DDS_Octets &src);
  // Replaces value by a fresh duplicate of exactly src's length (nothing for self-assignment; a failed
  // duplicate leaves value null and length 0).
  DDS_Octets &operator=(const DDS_Octets &src);
};

// The key holders of the Octets plug-in support have the sample's layout.
typedef DDS_Octets DDS_OctetsKeyHolder;

// The type name of the built-in Octets type, "DDS::Octets".
inline constexpr const char *DDS_OCTETS_TYPE_NAME = "DDS::Octets";

// ---------------------------------------------------------------------------------------------
// Octet buffers
// ---------------------------------------------------------------------------------------------
// A zero-filled array of size octets; null when memory runs out or size is negative.
DDS_Octet *DDS_OctetBuffer_alloc(DDS_Long size);
// A new array holding the first size octets of buffer; null for a null buffer (without a
// message), a negative size or when memory runs out.
DDS_Octet *DDS_OctetBuffer_dup(const DDS_Octet *buffer, DDS_Long size);
// Frees an array of the octet-buffer heap kind (such as an Octets value); null is ignored.
void DDS_OctetBuffer_free(DDS_Octet *buffer);

// ---------------------------------------------------------------------------------------------
// Value functions
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_Octets_initialize(DDS_Octets *o);
// Length 0, no array.
DDS_Boolean DDS_Octets_initialize_ex(DDS_Octets *o, DDS_Boolean allocate_pointers, DDS_Boolean allocate_memory);
DDS_Boolean DDS_Octets_initialize_w_params(DDS_Octets *o, const DDS_TypeAllocationParams_t *params);
DDS_Boolean DDS_Octets_initialize_w_size(DDS_Octets *o, DDS_Long size);
// Length 0 and an array of size octets (none for 0); a negative size fails.
DDS_Boolean DDS_Octets_initialize_w_size_ex(DDS_Octets *o, DDS_Long size, DDS_Boolean allocate_pointers);
// Length 0 and an array of the endpoint's allocation size (none when unbounded).
DDS_Boolean DDS_Octets_initializeI(DDS_Octets *o, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);
DDS_Boolean DDS_Octets_initialize_exI(DDS_Octets *o, DDS_Boolean allocate_pointers, DDS_Boolean allocate_memory,
                                      const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);
// Free the array and clear value; the length is kept.
void DDS_Octets_finalize(DDS_Octets *o);
void DDS_Octets_finalize_ex(DDS_Octets *o, DDS_Boolean delete_pointers);
void DDS_Octets_finalize_w_params(DDS_Octets *o, const DDS_TypeDeallocationParams_t *params);
// Copies the source's length and octets into the destination's existing array, which the caller
// sized; a non-empty source needs a destination array.
DDS_Boolean DDS_Octets_copy(DDS_Octets *dst, const DDS_Octets *src);
// The static type code: struct "DDS::Octets" { sequence<octet> value; } with an unbounded sequence.
const DDS_TypeCode *DDS_Octets_get_typecode();
DDS_Octets *DDS_Octets_new();
DDS_Octets *DDS_Octets_new_w_size(DDS_Long size);
DDS_ReturnCode_t DDS_Octets_delete(DDS_Octets *o);

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
DDS_Octets *DDS_OctetsPluginSupport_create_data();
DDS_Octets *DDS_OctetsPluginSupport_create_data_ex(DDS_Boolean allocate_pointers);
DDS_Octets *DDS_OctetsPluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params);
DDS_Octets *DDS_OctetsPluginSupport_create_data_w_size(DDS_Long size);
DDS_Octets *DDS_OctetsPluginSupport_create_data_w_size_ex(DDS_Long size, DDS_Boolean allocate_pointers);
// The sample-pool create function of an endpoint; config is the endpoint's configuration record.
int DDS_OctetsPluginSupport_create_dataI(void **out, void *config);
DDS_Octets *DDS_OctetsPluginSupport_create_data_exI(DDS_Boolean allocate_pointers,
                                                    const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);
DDS_OctetsKeyHolder *DDS_OctetsPluginSupport_create_key();
DDS_OctetsKeyHolder *DDS_OctetsPluginSupport_create_key_ex(DDS_Boolean allocate_pointers);
int DDS_OctetsPluginSupport_create_keyI(void **out, void *config);
DDS_OctetsKeyHolder *DDS_OctetsPluginSupport_create_key_exI(
    DDS_Boolean allocate_pointers, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config);
void DDS_OctetsPluginSupport_destroy_data(DDS_Octets *o);
void DDS_OctetsPluginSupport_destroy_data_ex(DDS_Octets *o, DDS_Boolean delete_pointers);
void DDS_OctetsPluginSupport_destroy_data_w_params(DDS_Octets *o, const DDS_TypeDeallocationParams_t *params);
// The sample-pool destroy function.
void DDS_OctetsPluginSupport_destroy_dataI(void **o, void *param);
void DDS_OctetsPluginSupport_destroy_data_exI(DDS_Octets *o, DDS_Boolean delete_pointers);
void DDS_OctetsPluginSupport_destroy_key(DDS_OctetsKeyHolder *k);
void DDS_OctetsPluginSupport_destroy_key_ex(DDS_OctetsKeyHolder *k, DDS_Boolean delete_pointers);
void DDS_OctetsPluginSupport_destroy_keyI(void **k, void *param);
void DDS_OctetsPluginSupport_destroy_key_exI(DDS_OctetsKeyHolder *k, DDS_Boolean delete_pointers);
DDS_Boolean DDS_OctetsPluginSupport_copy_data(DDS_Octets *dst, const DDS_Octets *src);
void DDS_OctetsPluginSupport_print_data(const DDS_Octets *o, const char *desc, DDS_UnsignedLong indent);

// ---------------------------------------------------------------------------------------------
// Type plug-in (samples are DDS_Octets records)
// ---------------------------------------------------------------------------------------------
PRESTypePlugin *DDS_OctetsPlugin_new();
void DDS_OctetsPlugin_delete(PRESTypePlugin *plugin);
PRESTypePluginParticipantData DDS_OctetsPlugin_on_participant_attached(
    void *registration_data, const PRESTypePluginParticipantInfo *participant_info,
    int top_level_registration, void *container_plugin_context, const QEXCdrTypeCode *type_code);
void DDS_OctetsPlugin_on_participant_detached(PRESTypePluginParticipantData participant_data);
PRESTypePluginEndpointData DDS_OctetsPlugin_on_endpoint_attached(
    PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info,
    int top_level_registration, void *container_plugin_context);
void DDS_OctetsPlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data);
int DDS_OctetsPlugin_copy(PRESTypePluginEndpointData endpoint_data, void *dst, const void *src);
int DDS_OctetsPlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample, QEXCdrStream *stream,
                               int serialize_encapsulation, QEXEncapsulationId encapsulation_id,
                               int serialize_sample, void *endpoint_plugin_qos);
int DDS_OctetsPlugin_deserialize(PRESTypePluginEndpointData endpoint_data, void **sample, int *drop_sample,
                                 QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_sample,
                                 void *endpoint_plugin_qos);
uint32_t DDS_OctetsPlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                         int include_encapsulation,
                                                         QEXEncapsulationId encapsulation_id,
                                                         uint32_t current_alignment);
uint32_t DDS_OctetsPlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData endpoint_data,
                                                         int include_encapsulation,
                                                         QEXEncapsulationId encapsulation_id,
                                                         uint32_t current_alignment);
uint32_t DDS_OctetsPlugin_get_serialized_sample_size(PRESTypePluginEndpointData endpoint_data,
                                                     int include_encapsulation, QEXEncapsulationId encapsulation_id,
                                                     uint32_t current_alignment, const void *sample);
PRESTypePluginKeyKind DDS_OctetsPlugin_get_key_kind();
// With a null buffer *length becomes the serialized size (little-endian CDR with its header);
// otherwise o is written into the length bytes of buffer and *length becomes the bytes written.
DDS_Boolean DDS_OctetsPlugin_serialize_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length, const DDS_Octets *o);
// The sample as text, through a DynamicData sample of the type, in the form property describes;
// str (may be null) and *str_size follow the size protocol of korvane/dds_dynamic_data_formatter.h.
DDS_ReturnCode_t DDS_OctetsPlugin_data_to_string(const DDS_Octets *o, char *str, DDS_UnsignedLong *str_size,
                                    const DDS_PrintFormatProperty *property);
// Reads into o, reallocating its array when the received length differs from its length.
DDS_Boolean DDS_OctetsPlugin_deserialize_from_cdr_buffer(DDS_Octets *o, const char *buffer,
                                                         DDS_UnsignedLong length);

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
struct DDS_DomainParticipant;
// Registers the type with the participant under type_name (the type's own name when null); OK or
// ERROR. Registration with a participant comes with participant creation.
DDS_ReturnCode_t DDS_OctetsTypeSupport_register_type(DDS_DomainParticipant *participant, const char *type_name);
// ERROR for a null participant; otherwise the participant's unregister_type result.
DDS_ReturnCode_t DDS_OctetsTypeSupport_unregister_type(DDS_DomainParticipant *participant, const char *type_name);
const char *DDS_OctetsTypeSupport_get_type_name();
const DDS_TypeCode *DDS_OctetsTypeSupport_get_typecode();
DDS_Octets *DDS_OctetsTypeSupport_create_data();
DDS_Octets *DDS_OctetsTypeSupport_create_data_ex(DDS_Boolean allocate_pointers);
DDS_Octets *DDS_OctetsTypeSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params);
DDS_Octets *DDS_OctetsTypeSupport_create_data_w_size(DDS_Long size);
DDS_Octets *DDS_OctetsTypeSupport_create_data_w_size_ex(DDS_Long size, DDS_Boolean allocate_pointers);
DDS_ReturnCode_t DDS_OctetsTypeSupport_delete_data(DDS_Octets *o);
DDS_ReturnCode_t DDS_OctetsTypeSupport_delete_data_ex(DDS_Octets *o, DDS_Boolean delete_pointers);
DDS_ReturnCode_t DDS_OctetsTypeSupport_delete_data_w_params(DDS_Octets *o,
                                                            const DDS_TypeDeallocationParams_t *params);
DDS_ReturnCode_t DDS_OctetsTypeSupport_initialize_data(DDS_Octets *o);
DDS_ReturnCode_t DDS_OctetsTypeSupport_initialize_data_ex(DDS_Octets *o, DDS_Boolean allocate_pointers);
DDS_ReturnCode_t DDS_OctetsTypeSupport_initialize_data_w_params(DDS_Octets *o,
                                                                const DDS_TypeAllocationParams_t *params);
DDS_ReturnCode_t DDS_OctetsTypeSupport_initialize_data_w_size(DDS_Octets *o, DDS_Long size);
DDS_ReturnCode_t DDS_OctetsTypeSupport_initialize_data_w_size_ex(DDS_Octets *o, DDS_Long size,
                                                                 DDS_Boolean allocate_pointers);
DDS_ReturnCode_t DDS_OctetsTypeSupport_finalize_data(DDS_Octets *o);
DDS_ReturnCode_t DDS_OctetsTypeSupport_finalize_data_ex(DDS_Octets *o, DDS_Boolean delete_pointers);
DDS_ReturnCode_t DDS_OctetsTypeSupport_finalize_data_w_params(DDS_Octets *o,
                                                              const DDS_TypeDeallocationParams_t *params);
DDS_ReturnCode_t DDS_OctetsTypeSupport_copy_data(DDS_Octets *dst, const DDS_Octets *src);
void DDS_OctetsTypeSupport_print_data(const DDS_Octets *o);
DDS_ReturnCode_t DDS_OctetsTypeSupport_serialize_data_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length,
                                                                    const DDS_Octets *o);
DDS_ReturnCode_t DDS_OctetsTypeSupport_deserialize_data_from_cdr_buffer(DDS_Octets *o, const char *buffer,
                                                                        DDS_UnsignedLong length);
// DDS_OctetsPlugin_data_to_string.
DDS_ReturnCode_t DDS_OctetsTypeSupport_data_to_string(const DDS_Octets *o, char *str, DDS_UnsignedLong *str_size,
                                    const DDS_PrintFormatProperty *property);
// Does nothing: the type keeps no state.
void DDS_OctetsTypeSupport_finalize();

static_assert(sizeof(DDS_Octets) == 16);
