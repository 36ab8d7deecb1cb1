// The DynamicData type plug-in: the PRESTypePlugin record through which ordinary writers and
// readers carry DDS_DynamicData samples, its per-type support object and its per-endpoint data,
// and the serialization slots (samples and keys behind the encapsulation header, key hashes, size
// bounds).
//
// The support object belongs to the DynamicData type support, which hands it to the participant
// as registration data; it is read-only once initialized and shared by every endpoint of the type.
// An endpoint's data (work buffer, key buffer, position table and the default endpoint data's
// key-hash stream) serves one call at a time: the writer or reader owning the endpoint serializes,
// deserializes and hashes keys under its own exclusive area. Without endpoint data (the whole-
// sample CDR buffer operations) every call builds its own temporary support and table.
#pragma once

#include <cstdint>

#include "api/dynamic_data/dynamic_data_plcdr.h"
#include "korvane/cdr/endpoint_data.h"
#include "korvane/cdr/stream.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// One per registered type (heap type "struct DDS_DynamicDataPluginSupport").
struct DDS_DynamicDataPluginSupport {
  DDS_Boolean keyed;
  DDS_TypeCode *type;  // optimized clone, owned
  DDS_UnsignedLong max_serialized_size;
  // The caller's property; its min_size_serialized lowered to the smallest of itself,
  // max_size_serialized and max_serialized_size.
  DDS_DynamicDataTypeProperty_t property;
  DDS_Boolean has_mutable_aggregation;
  DDS_Boolean has_optional_members;
  DDS_Long extensibility;  // of the top-level type: 0 final, 1 extensible, 2 mutable
};

// One per attached writer or reader (heap type "struct DDS_DynamicDataTypePluginEndpointData"),
// kept in the default endpoint data's type-specific slot.
struct DDS_DynamicDataTypePluginEndpointData {
  DDS_DynamicDataPluginSupport *support;  // borrowed
  DDS_Long endpoint_kind;                 // 1 reader, 2 writer
  DDS_UnsignedLong work_buffer_size;
  char *work_buffer;  // writer: a buffer of the encapsulation-1 pool; reader: heap
  DDS_UnsignedLong key_buffer_size;
  char *key_buffer;
  uint64_t stream_type_epoch;
  DDS_DynamicDataTypePluginStreamTypeInfo stream_type_info;  // entries owned
  DDS_Boolean keeps_serialized_samples;
  DDS_Boolean sample_unbounded;
  DDS_Boolean key_unbounded;
  // The writer-pool buffer record the work buffer came from, returned on detach.
  REDABuffer work_pool_buffer;
};

// The bound of every size the plug-in reports for an unbounded type.
inline constexpr DDS_UnsignedLong DDS_DYNAMIC_DATA_PLUGIN_UNBOUNDED_SIZE = 0x7FFFFBFF;
// Without a finite min_size_serialized, pooled samples and key buffers start at most this large;
// received samples are measured and their buffers grown to what they need.
inline constexpr DDS_UnsignedLong DDS_DYNAMIC_DATA_PLUGIN_INITIAL_BUFFER_SIZE = 1024;

// ---------------------------------------------------------------------------------------------
// Support object
// ---------------------------------------------------------------------------------------------
DDS_DynamicDataPluginSupport *DDS_DynamicDataPluginSupport_new(const DDS_TypeCode *type,
                                                               const DDS_DynamicDataTypeProperty_t *property);
DDS_Boolean DDS_DynamicDataPluginSupport_initialize(DDS_DynamicDataPluginSupport *self, const DDS_TypeCode *type,
                                                    const DDS_DynamicDataTypeProperty_t *property);
void DDS_DynamicDataPluginSupport_finalize(DDS_DynamicDataPluginSupport *self);
void DDS_DynamicDataPluginSupport_delete(DDS_DynamicDataPluginSupport *self);
// The type, null for a raw-bytes type.
const DDS_TypeCode *DDS_DynamicDataPluginSupport_get_type_code(const DDS_DynamicDataPluginSupport *self);
const char *DDS_DynamicDataPluginSupport_get_type_name(const DDS_DynamicDataPluginSupport *self);
DDS_Boolean DDS_DynamicDataPluginSupport_initialize_data(DDS_DynamicDataPluginSupport *self, DDS_DynamicData *sample);
// A sample with the support's type and property and an initial buffer of at most
// min_size_serialized bytes; null on failure.
DDS_DynamicData *DDS_DynamicDataPluginSupport_create_data(DDS_DynamicDataPluginSupport *self);
// Releases what the sample holds (the buffer frees only storage it owns).
void DDS_DynamicDataPluginSupport_finalize_data(DDS_DynamicDataPluginSupport *self, DDS_DynamicData *sample);
void DDS_DynamicDataPluginSupport_destroy_data(DDS_DynamicDataPluginSupport *self, DDS_DynamicData *sample);
// Whether samples of the type are converted to parameter-list CDR on write, and from it on read.
DDS_Boolean DDS_DynamicDataPluginSupport_needs_conversion_on_writeI(const DDS_DynamicDataPluginSupport *self);
DDS_Boolean DDS_DynamicDataPluginSupport_needs_conversion_on_readI(const DDS_DynamicDataPluginSupport *self);

// ---------------------------------------------------------------------------------------------
// The record and its lifecycle slots
// ---------------------------------------------------------------------------------------------
// The endpoint type name of every writer and reader whose type this plug-in serves, whatever name
// the type was registered under: "@DynamicData".
extern const char *const DDS_DYNAMIC_DATA_ENDPOINT_TYPE_NAME;

PRESTypePlugin *DDS_DynamicDataTypePlugin_new(const char *type_name, DDS_DynamicDataPluginSupport *support);
void DDS_DynamicDataTypePlugin_delete(PRESTypePlugin *plugin);

PRESTypePluginParticipantData DDS_DynamicDataTypePlugin_on_participant_attached(
    void *registration_data, const PRESTypePluginParticipantInfo *participant_info, int top_level_registration,
    void *container_plugin_context, const QEXCdrTypeCode *type_code);
void DDS_DynamicDataTypePlugin_on_participant_detached(PRESTypePluginParticipantData participant_data);
PRESTypePluginEndpointData DDS_DynamicDataTypePlugin_on_endpoint_attached(
    PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info,
    int top_level_registration, void *container_plugin_context);
void DDS_DynamicDataTypePlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data);

int DDS_DynamicDataTypePlugin_create_sample(void **sample, void *support);
int DDS_DynamicDataTypePlugin_create_key(void **sample, void *support);
void DDS_DynamicDataTypePlugin_destroy_sample(void **sample, void *support);
void DDS_DynamicDataTypePlugin_destroy_key(void **sample, void *support);

int DDS_DynamicDataTypePlugin_copy_sample(PRESTypePluginEndpointData endpoint_data, void *dst, const void *src);
int DDS_DynamicDataTypePlugin_instance_to_key(PRESTypePluginEndpointData endpoint_data, void *key,
                                              const void *instance);
int DDS_DynamicDataTypePlugin_key_to_instance(PRESTypePluginEndpointData endpoint_data, void *instance,
                                              const void *key);
PRESTypePluginKeyKind DDS_DynamicDataTypePlugin_get_key_kind();
PRESTypePluginKeyKind DDS_DynamicDataTypePlugin_get_key_kind_no_key();

// ---------------------------------------------------------------------------------------------
// Serialization slots (endpoint data may be null for serialize and deserialize)
// ---------------------------------------------------------------------------------------------
int DDS_DynamicDataTypePlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample,
                                        QEXCdrStream *stream, int serialize_encapsulation,
                                        QEXEncapsulationId encapsulation_id, int serialize_sample,
                                        void *endpoint_plugin_qos);
int DDS_DynamicDataTypePlugin_deserialize(PRESTypePluginEndpointData endpoint_data, void **sample, int *drop_sample,
                                          QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_sample,
                                          void *endpoint_plugin_qos);
int DDS_DynamicDataTypePlugin_serialize_key(PRESTypePluginEndpointData endpoint_data, const void *sample,
                                            QEXCdrStream *stream, int serialize_encapsulation,
                                            QEXEncapsulationId encapsulation_id, int serialize_key,
                                            void *endpoint_plugin_qos);
int DDS_DynamicDataTypePlugin_deserialize_key(PRESTypePluginEndpointData endpoint_data, void *sample,
                                              QEXCdrStream *stream, int deserialize_encapsulation,
                                              int deserialize_key, void *endpoint_plugin_qos);
int DDS_DynamicDataTypePlugin_deserialize_instance_key(PRESTypePluginEndpointData endpoint_data, void **sample,
                                                       int *drop_sample, QEXCdrStream *stream,
                                                       int deserialize_encapsulation, int deserialize_key,
                                                       void *endpoint_plugin_qos);
int DDS_DynamicDataTypePlugin_instance_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                                  PRESTypePluginKeyHash *keyhash, const void *sample);
int DDS_DynamicDataTypePlugin_serialized_sample_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                                           QEXCdrStream *stream, PRESTypePluginKeyHash *keyhash,
                                                           int deserialize_encapsulation, void *endpoint_plugin_qos);
uint32_t DDS_DynamicDataTypePlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                                  int include_encapsulation,
                                                                  QEXEncapsulationId encapsulation_id,
                                                                  uint32_t current_alignment);
uint32_t DDS_DynamicDataTypePlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData endpoint_data,
                                                                  int include_encapsulation,
                                                                  QEXEncapsulationId encapsulation_id,
                                                                  uint32_t current_alignment);
uint32_t DDS_DynamicDataTypePlugin_get_serialized_key_max_size(PRESTypePluginEndpointData endpoint_data,
                                                               int include_encapsulation,
                                                               QEXEncapsulationId encapsulation_id,
                                                               uint32_t current_alignment);
uint32_t DDS_DynamicDataTypePlugin_get_serialized_sample_size(PRESTypePluginEndpointData endpoint_data,
                                                              int include_encapsulation,
                                                              QEXEncapsulationId encapsulation_id,
                                                              uint32_t current_alignment, const void *sample);

// The plug-in's record inside a default endpoint data (null for none).
DDS_DynamicDataTypePluginEndpointData *DDS_DynamicDataTypePlugin_get_endpoint_dataI(
    PRESTypePluginEndpointData endpoint_data);
