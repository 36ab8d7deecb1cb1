// The service request: the sample of the participant's built-in service-request channel. It names
// a service (1 = topic query), the instance the request concerns (a topic query's GUID) and an
// opaque request body. The key is service_id then instance_id; the body is not part of it.
//
// On the wire (plain CDR, final): service_id (4 bytes, aligned to 4), the 16 octets of
// instance_id, the body's length (aligned to 4) and its octets. A stream that ends (fewer than 4
// bytes left) before the body is an older, shorter form whose missing members read as empty.
// The key hash is the MD5 digest of the 20 big-endian key bytes.
#pragma once

#include "korvane/dds_print_format.h"

#include "korvane/cdr/endpoint_data.h"
#include "korvane/cdr/stream.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_allocation_params.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_time.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// The service id of a topic query.
inline constexpr DDS_Long DDS_TOPIC_QUERY_SERVICE_REQUEST_ID = 1;

struct DDS_ServiceRequest {
  DDS_Long service_id;
  DDS_GUID_t instance_id;
  DDS_OctetSeq request_body;

  // Service 0, a zero GUID, an empty owning body; allocates nothing.
  DDS_ServiceRequest();
  // An independent copy (DDS_ServiceRequest_initialize, then DDS_ServiceRequest_copy).
  DDS_ServiceRequest(const DDS_ServiceRequest &src);
  // DDS_ServiceRequest_copy; its outcome is not looked at.
  DDS_ServiceRequest &operator=(const DDS_ServiceRequest &src);
  // Releases the body (DDS_ServiceRequest_finalize).
  ~DDS_ServiceRequest();
};

// A key holder is a whole sample of which only the two key fields mean anything.
typedef DDS_ServiceRequest DDS_ServiceRequestKeyHolder;

DDS_GENERATED_STRUCT_ELEMENT_DECLARE(DDS_ServiceRequest);
DDS_GENERATED_STRUCT_PLUGIN_DECLARE(DDS_ServiceRequest);
// The sample as text, through a DynamicData sample of the type, in the form property describes;
// str (may be null) and *str_size follow the size protocol of korvane/dds_dynamic_data_formatter.h.
DDS_ReturnCode_t DDS_ServiceRequestPlugin_data_to_string(const DDS_ServiceRequest *sample, char *str,
                                                         DDS_UnsignedLong *str_size,
                                                         const DDS_PrintFormatProperty *property);

DDS_ServiceRequest *DDS_ServiceRequestPluginSupport_create_key();
DDS_ServiceRequest *DDS_ServiceRequestPluginSupport_create_key_ex(DDS_Boolean allocate_pointers);
void DDS_ServiceRequestPluginSupport_destroy_key(DDS_ServiceRequest *key);
void DDS_ServiceRequestPluginSupport_destroy_key_ex(DDS_ServiceRequest *key, DDS_Boolean delete_pointers);

// The plug-in record of the type; its caller owns it and deletes it with DDS_ServiceRequestPlugin_delete.
PRESTypePlugin *DDS_ServiceRequestPlugin_new();
void DDS_ServiceRequestPlugin_delete(PRESTypePlugin *plugin);

PRESTypePluginParticipantData DDS_ServiceRequestPlugin_on_participant_attached(
    void *registration_data, const PRESTypePluginParticipantInfo *participant_info,
    int top_level_registration, void *container_plugin_context, const QEXCdrTypeCode *type_code);
void DDS_ServiceRequestPlugin_on_participant_detached(PRESTypePluginParticipantData participant_data);
// The endpoint's sample and key pools, its key-hash stream and, for a writer, its buffer pools.
PRESTypePluginEndpointData DDS_ServiceRequestPlugin_on_endpoint_attached(
    PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info,
    int top_level_registration, void *container_plugin_context);
void DDS_ServiceRequestPlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data);
void DDS_ServiceRequestPlugin_return_sample(PRESTypePluginEndpointData endpoint_data, DDS_ServiceRequest *sample,
                                            void *handle);
// Copy service_id and instance_id only; false when either pointer is null.
DDS_Boolean DDS_ServiceRequestPlugin_instance_to_key(PRESTypePluginEndpointData endpoint_data,
                                                     DDS_ServiceRequestKeyHolder *dst, const DDS_ServiceRequest *src);
DDS_Boolean DDS_ServiceRequestPlugin_key_to_instance(PRESTypePluginEndpointData endpoint_data,
                                                     DDS_ServiceRequest *dst, const DDS_ServiceRequestKeyHolder *src);
// The MD5 digest of the key serialized big-endian, through the endpoint's key-hash stream.
DDS_Boolean DDS_ServiceRequestPlugin_instance_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                                         PRESTypePluginKeyHash *keyhash,
                                                         const DDS_ServiceRequest *instance);
DDS_Boolean DDS_ServiceRequestPlugin_serialized_sample_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                                                  QEXCdrStream *stream,
                                                                  PRESTypePluginKeyHash *keyhash,
                                                                  DDS_Boolean deserialize_encapsulation,
                                                                  void *endpoint_plugin_qos);

DDS_SEQUENCE_DECLARE(DDS_ServiceRequestSeq,
                     DDSHookedElementWithParams<DDS_ServiceRequest, &DDS_ServiceRequest_initialize_w_params,
                                                &DDS_ServiceRequest_copy, &DDS_ServiceRequest_finalize_w_params>);
