// The locator reachability requests of the service-request channel (service id 2): a service
// request whose instance is the reporting participant's GUID and whose body is its locator list
// serialized as a CDR parameter list, and its presentation form, the GUID and an inline list of
// locator nodes borrowed from a pool of the caller. The built-in channel forwarder calls these for
// service id 2.
#pragma once

#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "korvane/dds_locator_reachability.h"
#include "korvane/dds_service_request.h"
#include "korvane/dds_types.h"
#include "presentation/service/channels/builtin_channel_dispatch.h"
#include "rtps/guid.h"

// The service id of locator reachability requests.
inline constexpr DDS_Long DDS_LOCATOR_REACHABILITY_SERVICE_ID = 2;

// A new request (service id 2, instance the GUID, empty body), or null after a log. An all-zero
// GUID is logged and accepted.
DDS_ServiceRequest *DDS_LocatorReachabilityPlugin_create_sample(const MIGRtpsGuid *participantGuid);
void DDS_LocatorReachabilityPlugin_delete_sample(DDS_ServiceRequest *serviceRequest);
// The body from the locators of locatorList, whose nodes are QEXNetioLocatorInlineList (a list
// node followed by a locator); service id and instance are left alone.
DDS_Boolean DDS_LocatorReachabilityPlugin_transform_sample_from_pres(DDS_ServiceRequest *serviceRequest,
                                                                     const REDAInlineList *locatorList);
// The GUID and the locators of a received request, each locator in a node of locatorPool added at
// the front (the list holds them in reverse order). On a failure the nodes already added stay for
// return_pres_sample.
DDS_Boolean DDS_LocatorReachabilityPlugin_transform_sample_to_pres(PRESLocatorReachabilitySample *presLocatorReachabilityData,
                                                                   REDAFastBufferPool *locatorPool,
                                                                   const DDS_ServiceRequest *serviceRequest);
// Gives every node of the list back to locatorPool.
DDS_Boolean DDS_LocatorReachabilityPlugin_return_pres_sample(PRESLocatorReachabilitySample *presLocatorReachabilityData,
                                                             REDAFastBufferPool *locatorPool);

// The data serialized with its encapsulation header (parameter-list CDR, little-endian) into seq,
// sized exactly.
DDS_Boolean DDS_LocatorReachabilityHelper_locator_reachability_to_octet_seq(const DDS_LocatorReachabilityData *self,
                                                                            DDS_OctetSeq *seq);
// The data read from seq, header included (plain or parameter-list CDR, either byte order).
DDS_Boolean DDS_LocatorReachabilityDataHelper_locator_reachability_from_octet_seq(DDS_LocatorReachabilityData *self,
                                                                                  const DDS_OctetSeq *seq);
