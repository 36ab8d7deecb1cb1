// The virtual-subscription sample, the sample of the participant's internal topic
// "DDSVirtualSubscription" (type "DDS_VirtualSubscriptionBuiltinTopicData"): one instance per
// durable subscription, keyed by the digest of its role name, naming its topic and its quorum.
// Value operations, its sequence, plug-in support (samples and key holders), the type plug-in,
// the typed reader and writer and the type support.
//
// On the wire (plain CDR, final): the key's four 32-bit words (aligned to 4), topic_name and name
// as strings of at most 255 characters (length with the zero, aligned to 4, then the characters
// and the zero), then quorum (aligned to 4). The key hash is the four key words big-endian (the
// key is 16 octets, so no digest is taken).
#pragma once

#include "korvane/cdr/endpoint_data.h"
#include "korvane/cdr/stream.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_allocation_params.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_print_format.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_typed_endpoints.h"
#include "korvane/dds_types.h"

inline constexpr const char *DDS_VIRTUAL_SUBSCRIPTION_TOPIC_NAME = "DDSVirtualSubscription";
inline constexpr const char *DDS_VIRTUAL_SUBSCRIPTION_TYPE_NAME = "DDS_VirtualSubscriptionBuiltinTopicData";
// The longest topic name and name a sample holds, without the terminator.
inline constexpr DDS_Long DDS_VIRTUAL_SUBSCRIPTION_STRING_MAX_LENGTH = 255;

struct DDS_VirtualSubscriptionBuiltinTopicData {
  DDS_BuiltinTopicKey_t key;
  char *topic_name;
  char *name;
  DDS_Long quorum;

  // A zero key, both strings null, quorum 0; allocates nothing.
  DDS_VirtualSubscriptionBuiltinTopicData() : key{}, topic_name(nullptr), name(nullptr), quorum(0) {}
  // An independent copy: its own 256-byte strings (initialize), then the element copy.
  DDS_VirtualSubscriptionBuiltinTopicData(const DDS_VirtualSubscriptionBuiltinTopicData &src);
  // Gives a null string of this sample its 256-byte buffer, then the element copy (whose outcome
  // is not looked at: a source string over 255 characters leaves what the copy left).
  DDS_VirtualSubscriptionBuiltinTopicData &operator=(const DDS_VirtualSubscriptionBuiltinTopicData &src);
  // Frees both strings (DDS_VirtualSubscriptionBuiltinTopicData_finalize).
  ~DDS_VirtualSubscriptionBuiltinTopicData();
};

// A key holder is a whole sample of which only the key means anything.
typedef DDS_VirtualSubscriptionBuiltinTopicData DDS_VirtualSubscriptionBuiltinTopicDataKeyHolder;

// ---------------------------------------------------------------------------------------------
// Value operations
// ---------------------------------------------------------------------------------------------
// initialize_ex with both flags set.
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicData_initialize(DDS_VirtualSubscriptionBuiltinTopicData *sample);
// A zero key and quorum; with allocate_pointers a null topic_name, then a null name, gets an empty
// 255-character string (a string already there is kept), without it both are set null. False,
// logged ("allocate topic_name" / "allocate name"), when a string cannot be allocated: what was
// allocated before stays for finalize. allocate_memory is not looked at.
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicData_initialize_ex(DDS_VirtualSubscriptionBuiltinTopicData *sample,
                                                                  DDS_Boolean allocate_pointers,
                                                                  DDS_Boolean allocate_memory);
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicData_initialize_w_params(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, const DDS_TypeAllocationParams_t *alloc_params);
// finalize_ex with delete_pointers set.
void DDS_VirtualSubscriptionBuiltinTopicData_finalize(DDS_VirtualSubscriptionBuiltinTopicData *sample);
// With delete_pointers frees both strings and sets them null; without it leaves them. May repeat.
void DDS_VirtualSubscriptionBuiltinTopicData_finalize_ex(DDS_VirtualSubscriptionBuiltinTopicData *sample,
                                                         DDS_Boolean delete_pointers);
void DDS_VirtualSubscriptionBuiltinTopicData_finalize_w_params(DDS_VirtualSubscriptionBuiltinTopicData *sample,
                                                               const DDS_TypeDeallocationParams_t *dealloc_params);
// The key, then topic_name and name into dst's existing buffers (256 bytes each), then quorum.
// Null at the first field that cannot be copied (a null string on either side, a source string
// over 255 characters); the fields before it are copied.
DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicData_copy(
    DDS_VirtualSubscriptionBuiltinTopicData *dst, const DDS_VirtualSubscriptionBuiltinTopicData *src);

// The sequence: new slots through initialize_ex with the sequence's allocate-pointers flag (so
// each owns two 256-byte strings by default), copies through the element copy (a failed one fails
// the sequence operation), released slots through finalize_ex with its delete-pointers flag.
struct DDS_VirtualSubscriptionBuiltinTopicDataSeq;
DDS_SEQUENCE_DECLARE(DDS_VirtualSubscriptionBuiltinTopicDataSeq,
                     DDSHookedElementWithFlags<DDS_VirtualSubscriptionBuiltinTopicData,
                                               &DDS_VirtualSubscriptionBuiltinTopicData_initialize_ex,
                                               &DDS_VirtualSubscriptionBuiltinTopicData_copy,
                                               &DDS_VirtualSubscriptionBuiltinTopicData_finalize_ex>);

// ---------------------------------------------------------------------------------------------
// Plug-in support: samples and key holders on the heap, initialized through initialize_ex; null
// when the allocation or the initialization fails (nothing is left allocated then).
// ---------------------------------------------------------------------------------------------
DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_data();
DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_data_ex(
    DDS_Boolean allocate_pointers);
// The parameters are not used: create_data.
DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_data_w_params(
    const DDS_TypeAllocationParams_t *alloc_params);
void DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_data(DDS_VirtualSubscriptionBuiltinTopicData *sample);
void DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_data_ex(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, DDS_Boolean delete_pointers);
void DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_data_w_params(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, const DDS_TypeDeallocationParams_t *dealloc_params);
DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_key();
DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_key_ex(
    DDS_Boolean allocate_pointers);
void DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_key(DDS_VirtualSubscriptionBuiltinTopicData *key);
void DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_key_ex(DDS_VirtualSubscriptionBuiltinTopicData *key,
                                                                         DDS_Boolean delete_pointers);
// True when the element copy returns dst.
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_copy_data(
    DDS_VirtualSubscriptionBuiltinTopicData *dst, const DDS_VirtualSubscriptionBuiltinTopicData *src);
// "key" (the four words), "topic_name", "name", "quorum", one level below the description.
void DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_print_data(
    const DDS_VirtualSubscriptionBuiltinTopicData *sample, const char *desc, unsigned int indent);

// ---------------------------------------------------------------------------------------------
// The type plug-in. Nothing here logs: failures are the false or null result.
// ---------------------------------------------------------------------------------------------
// The record of the type; its caller owns it and deletes it with ..._Plugin_delete.
PRESTypePlugin *DDS_VirtualSubscriptionBuiltinTopicDataPlugin_new();
void DDS_VirtualSubscriptionBuiltinTopicDataPlugin_delete(PRESTypePlugin *plugin);
PRESTypePluginParticipantData DDS_VirtualSubscriptionBuiltinTopicDataPlugin_on_participant_attached(
    void *registration_data, const PRESTypePluginParticipantInfo *participant_info, int top_level_registration,
    void *container_plugin_context, const QEXCdrTypeCode *type_code);
void DDS_VirtualSubscriptionBuiltinTopicDataPlugin_on_participant_detached(
    PRESTypePluginParticipantData participant_data);
// The endpoint's sample and key pools, its 16-octet key-hash stream and, for a writer, its buffer
// pools; null (nothing left) when any of them cannot be made.
PRESTypePluginEndpointData DDS_VirtualSubscriptionBuiltinTopicDataPlugin_on_endpoint_attached(
    PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info,
    int top_level_registration, void *container_plugin_context);
void DDS_VirtualSubscriptionBuiltinTopicDataPlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data);
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_copy_sample(
    PRESTypePluginEndpointData endpoint_data, DDS_VirtualSubscriptionBuiltinTopicData *dst,
    const DDS_VirtualSubscriptionBuiltinTopicData *src);
// False for a null string or one over 255 characters, and when the stream overflows.
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialize(
    PRESTypePluginEndpointData endpoint_data, const DDS_VirtualSubscriptionBuiltinTopicData *sample,
    QEXCdrStream *stream, DDS_Boolean serialize_encapsulation, QEXEncapsulationId encapsulation_id,
    DDS_Boolean serialize_sample, void *endpoint_plugin_qos);
// Reads into the sample's existing string buffers (bound 256 with the zero); a longer or
// unterminated string, a missing buffer or a stream that ends early fails. Nothing is
// re-initialized first.
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_sample(
    PRESTypePluginEndpointData endpoint_data, DDS_VirtualSubscriptionBuiltinTopicData *sample, QEXCdrStream *stream,
    DDS_Boolean deserialize_encapsulation, DDS_Boolean deserialize_sample, void *endpoint_plugin_qos);
// deserialize_sample on *sample; drop_sample is not looked at.
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize(
    PRESTypePluginEndpointData endpoint_data, DDS_VirtualSubscriptionBuiltinTopicData **sample,
    DDS_Boolean *drop_sample, QEXCdrStream *stream, DDS_Boolean deserialize_encapsulation,
    DDS_Boolean deserialize_sample, void *endpoint_plugin_qos);
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialize_key(
    PRESTypePluginEndpointData endpoint_data, const DDS_VirtualSubscriptionBuiltinTopicData *sample,
    QEXCdrStream *stream, DDS_Boolean serialize_encapsulation, QEXEncapsulationId encapsulation_id,
    DDS_Boolean serialize_key, void *endpoint_plugin_qos);
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_key_sample(
    PRESTypePluginEndpointData endpoint_data, DDS_VirtualSubscriptionBuiltinTopicData *sample, QEXCdrStream *stream,
    DDS_Boolean deserialize_encapsulation, DDS_Boolean deserialize_key, void *endpoint_plugin_qos);
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_key(
    PRESTypePluginEndpointData endpoint_data, DDS_VirtualSubscriptionBuiltinTopicData **sample,
    DDS_Boolean *drop_sample, QEXCdrStream *stream, DDS_Boolean deserialize_encapsulation,
    DDS_Boolean deserialize_key, void *endpoint_plugin_qos);
// The key of a serialized sample; the strings and quorum are skipped.
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialized_sample_to_key(
    PRESTypePluginEndpointData endpoint_data, DDS_VirtualSubscriptionBuiltinTopicData *sample, QEXCdrStream *stream,
    DDS_Boolean deserialize_encapsulation, DDS_Boolean deserialize_key, void *endpoint_plugin_qos);
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_skip(PRESTypePluginEndpointData endpoint_data,
                                                               QEXCdrStream *stream, DDS_Boolean skip_encapsulation,
                                                               DDS_Boolean skip_sample, void *endpoint_plugin_qos);
PRESTypePluginKeyKind DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_key_kind();
// 16 (20 with the header).
unsigned int DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_key_max_size(
    PRESTypePluginEndpointData endpoint_data, DDS_Boolean include_encapsulation, QEXEncapsulationId encapsulation_id,
    unsigned int current_alignment);
// 540 (544 with the header).
unsigned int DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_sample_max_size(
    PRESTypePluginEndpointData endpoint_data, DDS_Boolean include_encapsulation, QEXEncapsulationId encapsulation_id,
    unsigned int current_alignment);
// 36 (40 with the header).
unsigned int DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_sample_min_size(
    PRESTypePluginEndpointData endpoint_data, DDS_Boolean include_encapsulation, QEXEncapsulationId encapsulation_id,
    unsigned int current_alignment);
unsigned int DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_sample_size(
    PRESTypePluginEndpointData endpoint_data, DDS_Boolean include_encapsulation, QEXEncapsulationId encapsulation_id,
    unsigned int current_alignment, const DDS_VirtualSubscriptionBuiltinTopicData *sample);
// Copy the key only; false when either pointer is null.
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_instance_to_key(
    PRESTypePluginEndpointData endpoint_data, DDS_VirtualSubscriptionBuiltinTopicDataKeyHolder *dst,
    const DDS_VirtualSubscriptionBuiltinTopicData *src);
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_key_to_instance(
    PRESTypePluginEndpointData endpoint_data, DDS_VirtualSubscriptionBuiltinTopicData *dst,
    const DDS_VirtualSubscriptionBuiltinTopicDataKeyHolder *src);
// The four key words, each big-endian, through the endpoint's key-hash stream.
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_instance_to_keyhash(
    PRESTypePluginEndpointData endpoint_data, PRESTypePluginKeyHash *keyhash,
    const DDS_VirtualSubscriptionBuiltinTopicData *instance);
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialized_sample_to_keyhash(
    PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream, PRESTypePluginKeyHash *keyhash,
    DDS_Boolean deserialize_encapsulation, void *endpoint_plugin_qos);

// ---------------------------------------------------------------------------------------------
// Typed reader and writer
// ---------------------------------------------------------------------------------------------
DDS_TYPED_DATA_READER_DECLARE(DDS_VirtualSubscriptionBuiltinTopicDataDataReader,
                              DDS_VirtualSubscriptionBuiltinTopicData, DDS_VirtualSubscriptionBuiltinTopicDataSeq);
DDS_TYPED_DATA_READER_REMOTE_WRITER_QUEUE_DECLARE(DDS_VirtualSubscriptionBuiltinTopicDataDataReader,
                                                  DDS_VirtualSubscriptionBuiltinTopicData);
DDS_TYPED_DATA_WRITER_DECLARE(DDS_VirtualSubscriptionBuiltinTopicDataDataWriter,
                              DDS_VirtualSubscriptionBuiltinTopicData);

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
struct DDS_DomainParticipant;
// ERROR for a null participant or when the plug-in record cannot be made; else the participant's
// register_type result (the record is deleted afterwards in every case).
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_register_type(DDS_DomainParticipant *participant,
                                                                                  const char *type_name);
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_unregister_type(
    DDS_DomainParticipant *participant, const char *type_name);
// "DDS_VirtualSubscriptionBuiltinTopicData".
const char *DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_get_type_name();
// The type has no type code: null.
DDS_TypeCode *DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_get_typecode();
DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_create_data();
DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_create_data_ex(
    DDS_Boolean allocate_pointers);
DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_create_data_w_params(
    const DDS_TypeAllocationParams_t *alloc_params);
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_delete_data(
    DDS_VirtualSubscriptionBuiltinTopicData *sample);
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_delete_data_ex(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, DDS_Boolean delete_pointers);
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_delete_data_w_params(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, const DDS_TypeDeallocationParams_t *dealloc_params);
// OK, or ERROR when the value operation fails (a string that cannot be allocated).
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_initialize_data(
    DDS_VirtualSubscriptionBuiltinTopicData *sample);
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_initialize_data_ex(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, DDS_Boolean allocate_pointers);
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_initialize_data_w_params(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, const DDS_TypeAllocationParams_t *alloc_params);
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_finalize_data(
    DDS_VirtualSubscriptionBuiltinTopicData *sample);
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_finalize_data_ex(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, DDS_Boolean delete_pointers);
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_finalize_data_w_params(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, const DDS_TypeDeallocationParams_t *dealloc_params);
// OK when the element copy returns dst, else ERROR.
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_copy_data(
    DDS_VirtualSubscriptionBuiltinTopicData *dst, const DDS_VirtualSubscriptionBuiltinTopicData *src);
void DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_print_data(const DDS_VirtualSubscriptionBuiltinTopicData *sample);
// The type has no text form and no CDR-buffer conversions: UNSUPPORTED, nothing done.
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_data_to_string(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, char *str, DDS_UnsignedLong *str_size,
    const DDS_PrintFormatProperty *property);
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_serialize_data_to_cdr_buffer(
    char *buffer, unsigned int *length, const DDS_VirtualSubscriptionBuiltinTopicData *sample);
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_deserialize_data_from_cdr_buffer(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, const char *buffer, unsigned int length);
// Nothing to release: no effect.
void DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_finalize();
