// Hands each received service request of a participant's service-request channel to its
// presentation participant, which passes it to the service registered for the request's service.
#pragma once

#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_service_request.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_ServiceRequestDataReader;

// Offers every request once, in order; false when any offer failed. outOfResources (may be null)
// is set when a service answered PRES_RETCODE_OUT_OF_RESOURCES: the caller takes the same requests again later.
DDS_Boolean DDS_DomainParticipantRequestDispatcher_dispatchServiceRequests(DDS_DomainParticipant *self,
                                                                           DDS_Boolean *outOfResources,
                                                                           DDS_ServiceRequestDataReader *reader,
                                                                           DDS_ServiceRequestSeq *requests,
                                                                           DDS_SampleInfoSeq *infos);

// The key of the instance behind handle, into keyHolder (the service-request reader's own).
DDS_ReturnCode_t DDS_ServiceRequestDataReader_get_key_value(DDS_ServiceRequestDataReader *self,
                                                            DDS_ServiceRequest *keyHolder,
                                                            const DDS_InstanceHandle_t *handle);

// Forgets the unreadable-key warnings counted so far: the next one is logged at once (tests).
void DDS_DomainParticipantRequestDispatcher_resetKeyWarningRateI();
