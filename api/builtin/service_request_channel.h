// The receiving half of a participant's service-request channel: the listeners of the built-in
// service-request readers and writers, the handling of the requests that arrive (copied into the
// application-visible "DDSServiceRequest" reader, handed to the participant's request dispatcher,
// then taken out of the channel's reader) and the removal of a departed writer's queue.
//
// The callbacks run on the thread that made the data available (a receive thread); they take no
// lock of their own.
#pragma once

#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_service_request.h"
#include "korvane/dds_status.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_types.h"

struct DDS_DataReader;
struct DDS_DomainParticipant;
struct DDS_ServiceRequestDataReader;

// The status mask both listeners are installed with: every status bit but bit 30.
inline constexpr DDS_StatusMask DDS_SERVICE_REQUEST_CHANNEL_STATUS_MASK = 0xBFFFFFFFu;

// The listener of the built-in service-request readers: data available and subscription matched
// act, every other callback does nothing; no listener data.
extern const DDS_DataReaderListener DDS_ServiceRequestChannel_g_readerListener;
// The listener of the built-in service-request writers: its thirteen callbacks do nothing
// (on_data_request returns null); no listener data.
extern const DDS_DataWriterListener DDS_ServiceRequestChannel_g_writerListener;

// Reads each request instance of the channel's reader, copies what is new into the user reader,
// dispatches the requests and takes the instance out (unless a service asked for a retry).
void DDS_ServiceRequest_onDataAvailable(void *listener_data, DDS_DataReader *reader);
// A writer that left the channel's reader (a change of -1): its queue in the user reader goes.
void DDS_ServiceRequestChannel_onSubscriptionMatched(void *listener_data, DDS_DataReader *reader,
                                                     const DDS_SubscriptionMatchedStatus *status);
// Copies the samples not read before into the user reader (through the queue of each original
// writer), honouring the participant's service-id filter. True when there is no user reader.
DDS_Boolean DDS_ServiceRequestChannel_addSamplesToUserReader(DDS_DomainParticipant *participant,
                                                             DDS_ServiceRequestDataReader *reader,
                                                             DDS_SampleInfoSeq *infos,
                                                             DDS_ServiceRequestSeq *requests);
// Takes every sample of the instance out of the channel's reader.
DDS_Boolean DDS_ServiceRequestChannel_removeSampleFromReader(DDS_ServiceRequestDataReader *reader,
                                                             const DDS_InstanceHandle_t *instance_handle);
// True when the read of one instance holds one sample, or two of which the first is not alive.
DDS_Boolean DDS_ServiceRequestChannel_checkConsistentReadInstance(const DDS_SampleInfoSeq *infos);
