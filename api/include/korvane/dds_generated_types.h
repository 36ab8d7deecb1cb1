// The small fixed-size structures that built-in samples nest: the built-in topic key, the GUID, the
// sequence number, the locator and the message identity, each with its generated support: element
// operations (copy, initialize, finalize, type code), plug-in support (create, destroy, copy and
// print a sample) and plug-in operations (CDR serialization, deserialization, keys, skipping and
// sizes). None of them is registered as a topic type: the plug-ins of the types that contain them
// call these operations member by member, with the encapsulation flag false and their own stream.
//
// On the wire every one of them is its members in declaration order, aligned to their size from
// the stream's alignment origin, under the encapsulation identifiers 0 to 3 (CDR and parameter-list
// CDR, big and little endian). The locator and the message identity are extensible: a stream that
// ends (fewer than 4 bytes left) before their last members is an older, shorter form and reads as
// zero for the members it lacks.
//
// The type codes are static records, complete from the start: get_typecode returns the same
// address on every call and callers never release it.
#pragma once

#include "korvane/cdr/endpoint_data.h"
#include "korvane/cdr/stream.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_allocation_params.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_time.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// The key of a built-in topic sample: the entity's GUID as four 32-bit words.
struct DDS_BuiltinTopicKey_t {
  DDS_UnsignedLong value[4];
};

// One message: the GUID of its source and its sequence number there, as one 64-bit value.
struct DDS_MessageIdentity {
  DDS_GUID_t source_guid;
  DDS_LongLong sequence_number;
};

// The plug-in support and plug-in operations every generated structure type T has.
#define DDS_GENERATED_STRUCT_PLUGIN_DECLARE(T)                                                               \
  DDS_Boolean T##PluginSupport_copy_data(T *dst, const T *src);                                              \
  T *T##PluginSupport_create_data();                                                                         \
  T *T##PluginSupport_create_data_ex(DDS_Boolean allocate_pointers);                                         \
  T *T##PluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *alloc_params);                  \
  void T##PluginSupport_destroy_data(T *sample);                                                             \
  void T##PluginSupport_destroy_data_ex(T *sample, DDS_Boolean delete_pointers);                             \
  void T##PluginSupport_destroy_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *dealloc_params);  \
  void T##PluginSupport_print_data(const T *sample, const char *desc, unsigned int indent);                  \
                                                                                                             \
  DDS_Boolean T##Plugin_copy_sample(PRESTypePluginEndpointData endpoint_data, T *dst, const T *src);         \
  DDS_Boolean T##Plugin_serialize(PRESTypePluginEndpointData endpoint_data, const T *sample,                 \
                                  QEXCdrStream *stream, DDS_Boolean serialize_encapsulation,                 \
                                  QEXEncapsulationId encapsulation_id, DDS_Boolean serialize_sample,         \
                                  void *endpoint_plugin_qos);                                                \
  DDS_Boolean T##Plugin_deserialize_sample(PRESTypePluginEndpointData endpoint_data, T *sample,              \
                                           QEXCdrStream *stream, DDS_Boolean deserialize_encapsulation,      \
                                           DDS_Boolean deserialize_sample, void *endpoint_plugin_qos);       \
  DDS_Boolean T##Plugin_deserialize(PRESTypePluginEndpointData endpoint_data, T **sample,                    \
                                    DDS_Boolean *drop_sample, QEXCdrStream *stream,                          \
                                    DDS_Boolean deserialize_encapsulation, DDS_Boolean deserialize_sample,   \
                                    void *endpoint_plugin_qos);                                              \
  DDS_Boolean T##Plugin_skip(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream,                 \
                             DDS_Boolean skip_encapsulation, DDS_Boolean skip_sample,                        \
                             void *endpoint_plugin_qos);                                                     \
  unsigned int T##Plugin_get_serialized_sample_max_size_ex(PRESTypePluginEndpointData endpoint_data,         \
                                                           DDS_Boolean *overflow,                            \
                                                           DDS_Boolean include_encapsulation,                \
                                                           QEXEncapsulationId encapsulation_id,              \
                                                           unsigned int current_alignment);                  \
  unsigned int T##Plugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,            \
                                                        DDS_Boolean include_encapsulation,                   \
                                                        QEXEncapsulationId encapsulation_id,                 \
                                                        unsigned int current_alignment);                     \
  unsigned int T##Plugin_get_serialized_sample_min_size(PRESTypePluginEndpointData endpoint_data,            \
                                                        DDS_Boolean include_encapsulation,                   \
                                                        QEXEncapsulationId encapsulation_id,                 \
                                                        unsigned int current_alignment);                     \
  unsigned int T##Plugin_get_serialized_sample_size(PRESTypePluginEndpointData endpoint_data,                \
                                                    DDS_Boolean include_encapsulation,                       \
                                                    QEXEncapsulationId encapsulation_id,                     \
                                                    unsigned int current_alignment, const T *sample);        \
  PRESTypePluginKeyKind T##Plugin_get_key_kind();                                                            \
  DDS_Boolean T##Plugin_serialize_key(PRESTypePluginEndpointData endpoint_data, const T *sample,             \
                                      QEXCdrStream *stream, DDS_Boolean serialize_encapsulation,             \
                                      QEXEncapsulationId encapsulation_id, DDS_Boolean serialize_key,        \
                                      void *endpoint_plugin_qos);                                            \
  DDS_Boolean T##Plugin_deserialize_key_sample(PRESTypePluginEndpointData endpoint_data, T *sample,          \
                                               QEXCdrStream *stream, DDS_Boolean deserialize_encapsulation,  \
                                               DDS_Boolean deserialize_key, void *endpoint_plugin_qos);      \
  DDS_Boolean T##Plugin_deserialize_key(PRESTypePluginEndpointData endpoint_data, T **sample,                \
                                        DDS_Boolean *drop_sample, QEXCdrStream *stream,                      \
                                        DDS_Boolean deserialize_encapsulation, DDS_Boolean deserialize_key,  \
                                        void *endpoint_plugin_qos);                                          \
  unsigned int T##Plugin_get_serialized_key_max_size_ex(PRESTypePluginEndpointData endpoint_data,            \
                                                        DDS_Boolean *overflow,                               \
                                                        DDS_Boolean include_encapsulation,                   \
                                                        QEXEncapsulationId encapsulation_id,                 \
                                                        unsigned int current_alignment);                     \
  unsigned int T##Plugin_get_serialized_key_max_size(PRESTypePluginEndpointData endpoint_data,               \
                                                     DDS_Boolean include_encapsulation,                      \
                                                     QEXEncapsulationId encapsulation_id,                    \
                                                     unsigned int current_alignment);                        \
  DDS_Boolean T##Plugin_serialized_sample_to_key(PRESTypePluginEndpointData endpoint_data, T *sample,        \
                                                 QEXCdrStream *stream, DDS_Boolean deserialize_encapsulation, \
                                                 DDS_Boolean deserialize_key, void *endpoint_plugin_qos);    \
  /* Little-endian CDR (identifier 1, options 0) into buffer; a null buffer only measures. *length is */   \
  /* the buffer's size on entry and the bytes written (or needed) on return. */                            \
  DDS_Boolean T##Plugin_serialize_to_cdr_buffer(char *buffer, unsigned int *length, const T *sample);        \
  /* The header in the buffer decides the byte order. */                                                   \
  DDS_Boolean T##Plugin_deserialize_from_cdr_buffer(T *sample, const char *buffer, unsigned int length)

// The element operations of T, except copy, finalize and initialize (the locator has its own).
#define DDS_GENERATED_STRUCT_ELEMENT_DECLARE_EX(T)                                                           \
  void T##_finalize_ex(T *sample, DDS_Boolean delete_pointers);                                              \
  void T##_finalize_optional_members(T *sample, DDS_Boolean delete_pointers);                                \
  void T##_finalize_w_params(T *sample, const DDS_TypeDeallocationParams_t *dealloc_params);                 \
  DDS_TypeCode *T##_get_typecode();                                                                          \
  DDS_Boolean T##_initialize_ex(T *sample, DDS_Boolean allocate_pointers, DDS_Boolean allocate_memory);      \
  DDS_Boolean T##_initialize_w_params(T *sample, const DDS_TypeAllocationParams_t *alloc_params)

// All nine element operations of T. Initialization zeroes every member (the flags and records are
// not read by these types); copy is false when either pointer is null.
#define DDS_GENERATED_STRUCT_ELEMENT_DECLARE(T)                                                              \
  DDS_Boolean T##_copy(T *dst, const T *src);                                                                \
  void T##_finalize(T *sample);                                                                              \
  DDS_Boolean T##_initialize(T *sample);                                                                     \
  DDS_GENERATED_STRUCT_ELEMENT_DECLARE_EX(T)

DDS_GENERATED_STRUCT_ELEMENT_DECLARE(DDS_BuiltinTopicKey_t);
DDS_GENERATED_STRUCT_PLUGIN_DECLARE(DDS_BuiltinTopicKey_t);

DDS_GENERATED_STRUCT_ELEMENT_DECLARE(DDS_GUID_t);
DDS_GENERATED_STRUCT_PLUGIN_DECLARE(DDS_GUID_t);

DDS_GENERATED_STRUCT_ELEMENT_DECLARE(DDS_SequenceNumber_t);
DDS_GENERATED_STRUCT_PLUGIN_DECLARE(DDS_SequenceNumber_t);

// The locator's copy, finalize and initialize are those of dds_locator.h (they handle the
// encapsulation list, which no operation here touches; DDS_Locator_t_initialize gives kind -1,
// DDS_Locator_t_initialize_ex kind 0).
DDS_GENERATED_STRUCT_ELEMENT_DECLARE_EX(DDS_Locator_t);
DDS_GENERATED_STRUCT_PLUGIN_DECLARE(DDS_Locator_t);

DDS_GENERATED_STRUCT_ELEMENT_DECLARE(DDS_MessageIdentity);
DDS_GENERATED_STRUCT_PLUGIN_DECLARE(DDS_MessageIdentity);
