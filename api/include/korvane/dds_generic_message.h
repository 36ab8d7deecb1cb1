// The participant generic message: the sample of the built-in stateless and volatile-secure
// message topics that carry authentication hand-shakes and crypto tokens, and its class-id alias.
// Both have value operations, static type codes and plug-in support; the message also has CDR
// serialization, a type plug-in record and a sequence. The type has no key.
//
// A message owns its class id and, while message_data owns its buffer, its data holders, so copies
// (construction, assignment, a sequence's get) are deep copies.
#pragma once

#include "korvane/dds_print_format.h"

#include "korvane/cdr/endpoint_data.h"
#include "korvane/cdr/stream.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_allocation_params.h"
#include "korvane/dds_data_holder.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// An unbounded heap string (DDS_String_alloc); null is allowed.
typedef char *DDS_GenericMessageClassId;

struct DDS_ParticipantGenericMessage {
  DDS_MessageIdentity message_identity;
  DDS_MessageIdentity related_message_identity;
  DDS_GUID_t destination_participant_key;
  DDS_GUID_t destination_endpoint_key;
  DDS_GUID_t source_endpoint_key;
  DDS_GenericMessageClassId message_class_id;
  DDS_DataHolderSeq message_data;

  // Zero identities and keys, a null class id and an empty message_data; allocates nothing.
  DDS_ParticipantGenericMessage();
  // An independent copy (DDS_ParticipantGenericMessage_initialize, then _copy).
  DDS_ParticipantGenericMessage(const DDS_ParticipantGenericMessage &src);
  // DDS_ParticipantGenericMessage_copy; its result is dropped.
  DDS_ParticipantGenericMessage &operator=(const DDS_ParticipantGenericMessage &src);
  // DDS_ParticipantGenericMessage_finalize.
  ~DDS_ParticipantGenericMessage();
};

// The class id's element operations: with allocate memory a new empty string (false when it
// cannot be made), without it a non-null string is emptied in place; finalize frees it and leaves
// null; copy reallocates the target to the source's length and fails for a null source.
DDS_GENERATED_STRUCT_ELEMENT_DECLARE(DDS_GenericMessageClassId);

DDS_Boolean DDS_GenericMessageClassIdPluginSupport_copy_data(DDS_GenericMessageClassId *dst,
                                                             const DDS_GenericMessageClassId *src);
DDS_GenericMessageClassId *DDS_GenericMessageClassIdPluginSupport_create_data();
DDS_GenericMessageClassId *DDS_GenericMessageClassIdPluginSupport_create_data_ex(DDS_Boolean allocate_pointers);
DDS_GenericMessageClassId *DDS_GenericMessageClassIdPluginSupport_create_data_w_params(
    const DDS_TypeAllocationParams_t *alloc_params);
void DDS_GenericMessageClassIdPluginSupport_destroy_data(DDS_GenericMessageClassId *sample);
void DDS_GenericMessageClassIdPluginSupport_destroy_data_ex(DDS_GenericMessageClassId *sample,
                                                            DDS_Boolean delete_pointers);
void DDS_GenericMessageClassIdPluginSupport_destroy_data_w_params(DDS_GenericMessageClassId *sample,
                                                                  const DDS_TypeDeallocationParams_t *dealloc_params);
void DDS_GenericMessageClassIdPluginSupport_print_data(const DDS_GenericMessageClassId *sample, const char *desc,
                                                       unsigned int indent);

DDS_Boolean DDS_GenericMessageClassIdPlugin_copy_sample(PRESTypePluginEndpointData endpoint_data,
                                                        DDS_GenericMessageClassId *dst,
                                                        const DDS_GenericMessageClassId *src);
DDS_Boolean DDS_GenericMessageClassIdPlugin_serialize(PRESTypePluginEndpointData endpoint_data,
                                                      const DDS_GenericMessageClassId *sample, QEXCdrStream *stream,
                                                      DDS_Boolean serialize_encapsulation,
                                                      QEXEncapsulationId encapsulation_id,
                                                      DDS_Boolean serialize_sample, void *endpoint_plugin_qos);
DDS_Boolean DDS_GenericMessageClassIdPlugin_serialize_key(PRESTypePluginEndpointData endpoint_data,
                                                          const DDS_GenericMessageClassId *sample,
                                                          QEXCdrStream *stream, DDS_Boolean serialize_encapsulation,
                                                          QEXEncapsulationId encapsulation_id,
                                                          DDS_Boolean serialize_key, void *endpoint_plugin_qos);
DDS_Boolean DDS_GenericMessageClassIdPlugin_deserialize_sample(PRESTypePluginEndpointData endpoint_data,
                                                               DDS_GenericMessageClassId *sample,
                                                               QEXCdrStream *stream,
                                                               DDS_Boolean deserialize_encapsulation,
                                                               DDS_Boolean deserialize_sample,
                                                               void *endpoint_plugin_qos);
DDS_Boolean DDS_GenericMessageClassIdPlugin_deserialize_key_sample(PRESTypePluginEndpointData endpoint_data,
                                                                   DDS_GenericMessageClassId *sample,
                                                                   QEXCdrStream *stream,
                                                                   DDS_Boolean deserialize_encapsulation,
                                                                   DDS_Boolean deserialize_key,
                                                                   void *endpoint_plugin_qos);
DDS_Boolean DDS_GenericMessageClassIdPlugin_serialized_sample_to_key(PRESTypePluginEndpointData endpoint_data,
                                                                     DDS_GenericMessageClassId *sample,
                                                                     QEXCdrStream *stream,
                                                                     DDS_Boolean deserialize_encapsulation,
                                                                     DDS_Boolean deserialize_key,
                                                                     void *endpoint_plugin_qos);
DDS_Boolean DDS_GenericMessageClassIdPlugin_skip(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream,
                                                 DDS_Boolean skip_encapsulation, DDS_Boolean skip_sample,
                                                 void *endpoint_plugin_qos);
PRESTypePluginKeyKind DDS_GenericMessageClassIdPlugin_get_key_kind();
unsigned int DDS_GenericMessageClassIdPlugin_get_serialized_sample_max_size_ex(
    PRESTypePluginEndpointData endpoint_data, DDS_Boolean *overflow, DDS_Boolean include_encapsulation,
    QEXEncapsulationId encapsulation_id, unsigned int current_alignment);
unsigned int DDS_GenericMessageClassIdPlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                                           DDS_Boolean include_encapsulation,
                                                                           QEXEncapsulationId encapsulation_id,
                                                                           unsigned int current_alignment);
unsigned int DDS_GenericMessageClassIdPlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData endpoint_data,
                                                                           DDS_Boolean include_encapsulation,
                                                                           QEXEncapsulationId encapsulation_id,
                                                                           unsigned int current_alignment);
unsigned int DDS_GenericMessageClassIdPlugin_get_serialized_sample_size(PRESTypePluginEndpointData endpoint_data,
                                                                       DDS_Boolean include_encapsulation,
                                                                       QEXEncapsulationId encapsulation_id,
                                                                       unsigned int current_alignment,
                                                                       const DDS_GenericMessageClassId *sample);
unsigned int DDS_GenericMessageClassIdPlugin_get_serialized_key_max_size_ex(
    PRESTypePluginEndpointData endpoint_data, DDS_Boolean *overflow, DDS_Boolean include_encapsulation,
    QEXEncapsulationId encapsulation_id, unsigned int current_alignment);
unsigned int DDS_GenericMessageClassIdPlugin_get_serialized_key_max_size(PRESTypePluginEndpointData endpoint_data,
                                                                        DDS_Boolean include_encapsulation,
                                                                        QEXEncapsulationId encapsulation_id,
                                                                        unsigned int current_alignment);

// The message's element operations, plug-in support and plug-in operations.
DDS_GENERATED_STRUCT_ELEMENT_DECLARE(DDS_ParticipantGenericMessage);
DDS_GENERATED_STRUCT_PLUGIN_DECLARE(DDS_ParticipantGenericMessage);
// The sample as text, through a DynamicData sample of the type, in the form property describes;
// str (may be null) and *str_size follow the size protocol of korvane/dds_dynamic_data_formatter.h.
DDS_ReturnCode_t DDS_ParticipantGenericMessagePlugin_data_to_string(const DDS_ParticipantGenericMessage *sample,
                                                                    char *str, DDS_UnsignedLong *str_size,
                                                                    const DDS_PrintFormatProperty *property);

// The type plug-in record ("struct PRESTypePlugin", endpoint type name "ParticipantGenericMessage",
// no type code); null when memory runs out. Delete frees it; null is ignored.
PRESTypePlugin *DDS_ParticipantGenericMessagePlugin_new();
void DDS_ParticipantGenericMessagePlugin_delete(PRESTypePlugin *plugin);
PRESTypePluginParticipantData DDS_ParticipantGenericMessagePlugin_on_participant_attached(
    void *registration_data, const PRESTypePluginParticipantInfo *participant_info,
    int top_level_registration, void *container_plugin_context, const QEXCdrTypeCode *type_code);
void DDS_ParticipantGenericMessagePlugin_on_participant_detached(PRESTypePluginParticipantData participant_data);
// Default endpoint data whose samples are created and destroyed by the plug-in support; a writer
// also gets its buffer pool, sized from the type's (unbounded) maximum and the endpoint's
// properties. Null when either cannot be made.
PRESTypePluginEndpointData DDS_ParticipantGenericMessagePlugin_on_endpoint_attached(
    PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info,
    int top_level_registration, void *container_plugin_context);
void DDS_ParticipantGenericMessagePlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data);
// Finalizes the optional members, then gives the sample back to the endpoint's pool.
void DDS_ParticipantGenericMessagePlugin_return_sample(PRESTypePluginEndpointData endpoint_data,
                                                       DDS_ParticipantGenericMessage *sample, void *handle);

DDS_SEQUENCE_DECLARE(DDS_ParticipantGenericMessageSeq,
                     DDSHookedElementWithParams<DDS_ParticipantGenericMessage,
                                                &DDS_ParticipantGenericMessage_initialize_w_params,
                                                &DDS_ParticipantGenericMessage_copy,
                                                &DDS_ParticipantGenericMessage_finalize_w_params>);
