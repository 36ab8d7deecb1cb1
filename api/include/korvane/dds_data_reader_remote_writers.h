// What a data reader does towards the writers it is matched with: application acknowledgment,
// remote-writer queues fed by the application, the matched publications and their data, the
// last sequence number of one publication, and the wait for historical data.
#pragma once

#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_instance_handle_seq.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_publication_builtin_topic.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_status.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"
#include "korvane/dds_write_params.h"

struct DDS_DataReader;

// Application acknowledgment (readers whose acknowledgment kind is application ordered or
// explicit; with the other kinds each succeeds without effect). The response data may be null.
DDS_ReturnCode_t DDS_DataReader_acknowledge_all(DDS_DataReader *self);
DDS_ReturnCode_t DDS_DataReader_acknowledge_sample(DDS_DataReader *self, const DDS_SampleInfo *sample_info);
DDS_ReturnCode_t DDS_DataReader_acknowledge_sample_w_response(DDS_DataReader *self, const DDS_SampleInfo *sample_info,
                                                              const DDS_AckResponseData_t *response_data);
DDS_ReturnCode_t DDS_DataReader_acknowledge_up_through_this_sample(DDS_DataReader *self,
                                                                   const DDS_SampleInfo *sample_info);
DDS_ReturnCode_t DDS_DataReader_acknowledge_up_through_this_sample_w_response(
    DDS_DataReader *self, const DDS_SampleInfo *sample_info, const DDS_AckResponseData_t *response_data);

// Remote-writer queues: a queue in the reader standing for the writer of that GUID, as if it were
// matched with the QoS given; changes put into it reach the reader as that writer's.
DDS_ReturnCode_t DDS_DataReader_add_remote_writer_queue(DDS_DataReader *self, const DDS_GUID_t *queue_writer_guid,
                                                        const DDS_DataWriterQos *datawriterQos);
// OK without looking at the QoS when a queue of that GUID exists.
DDS_ReturnCode_t DDS_DataReader_assert_remote_writer_queue(DDS_DataReader *self, const DDS_GUID_t *queue_writer_guid,
                                                           const DDS_DataWriterQos *datawriterQos);
// PRECONDITION_NOT_MET, logged by nothing here, when the reader has no queue of that GUID.
DDS_ReturnCode_t DDS_DataReader_delete_remote_writer_queue(DDS_DataReader *self, const DDS_GUID_t *queue_writer_guid);
// A dispose (kind 1) or an unregister (kind 2) of the write parameters' instance.
DDS_ReturnCode_t DDS_DataReader_add_dispose_or_unregister_to_remote_writer_queue(DDS_DataReader *self,
                                                                                 const DDS_GUID_t *queue_writer_guid,
                                                                                 const DDS_WriteParams_t *write_params,
                                                                                 DDS_Long kind);

// The matched publications: their handles, the data discovery keeps of one, and the data of its
// participant.
DDS_ReturnCode_t DDS_DataReader_get_matched_publications(DDS_DataReader *self,
                                                         DDS_InstanceHandleSeq *publication_handles);
DDS_ReturnCode_t DDS_DataReader_get_matched_publication_data(DDS_DataReader *self,
                                                             DDS_PublicationBuiltinTopicData *publication_data,
                                                             const DDS_InstanceHandle_t *publication_handle);
DDS_ReturnCode_t DDS_DataReader_get_matched_publication_participant_data(
    DDS_DataReader *self, DDS_ParticipantBuiltinTopicData *participant_data,
    const DDS_InstanceHandle_t *publication_handle);

// Gives the reliable reader protocol the last sequence number of one matched publication; offset
// is the protocol's own (0 applies the number now, any other value keeps it for later).
DDS_ReturnCode_t DDS_DataReader_set_last_publication_sequence_number(DDS_DataReader *self,
                                                                     const DDS_InstanceHandle_t *publication_handle,
                                                                     DDS_Long offset,
                                                                     const DDS_SequenceNumber_t *sequence_number);
// Blocks until the historical data of the matched reliable writers has arrived (OK) or max_wait
// has passed (TIMEOUT).
DDS_ReturnCode_t DDS_DataReader_wait_for_historical_data(DDS_DataReader *self, const DDS_Duration_t *max_wait);
