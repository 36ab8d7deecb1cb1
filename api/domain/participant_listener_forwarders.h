// The participant listener as the last fallback of the statuses of its topics, writers and
// readers: the presentation participant's listener (topic statuses) and the publish/subscribe
// service's listener (writer and reader statuses) filled with forwarders that find the
// function-interface entity, convert the status, make the raising thread's worker current and call
// the application's callback from a copy of the participant listener, recorded as a callback of
// that entity (as its own listener's would be) so that operations called inside it are judged the
// same way. Also the conversion of the
// message interpreter's statistics into the participant's protocol status.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_participant_protocol_status.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/core/service_listener_records.h"
#include "presentation/service/status/endpoint_status.h"
#include "rtps/interpreter.h"

struct DDS_TopicDescription;
struct DDS_DataWriter;
struct DDS_DataReader;
struct DDS_Subscriber;
struct PRESPsWriter;
struct PRESPsReader;
struct PRESPsReaderGroup;

// One table, two views: the presentation participant's listener (its topic part, then the empty
// listener data word) and the service listener (the reader part's nine slots, the seventh empty,
// then the writer part's first six slots filled, the rest empty).
struct DDS_DomainParticipantListenerForwarders {
  PRESParticipantListener participantListener;
  PRESPsServiceListener serviceListener;
};
extern const DDS_DomainParticipantListenerForwarders DDS_DomainParticipant_listener_forwarders;

// Topic part.
void DDS_DomainParticipantListener_forward_onInconsistentTopic(void *listener_data, PRESTopic *topic,
                                                               const PRESInconsistentTopicStatus *status,
                                                               REDAWorker *worker);
// Reader part (status is the presentation status of the slot's kind).
void DDS_DomainParticipantListener_forward_onRequestedDeadlineMissed(PRESPsReaderListener *listener,
                                                                     PRESPsReader *reader, const void *status,
                                                                     REDAWorker *worker);
void DDS_DomainParticipantListener_forward_onRequestedIncompatibleQos(PRESPsReaderListener *listener,
                                                                      PRESPsReader *reader, const void *status,
                                                                      REDAWorker *worker);
void DDS_DomainParticipantListener_forward_onSampleRejected(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                            const void *status, REDAWorker *worker);
void DDS_DomainParticipantListener_forward_onLivelinessChanged(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                               const void *status, REDAWorker *worker);
void DDS_DomainParticipantListener_forward_onSampleLost(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                        const void *status, REDAWorker *worker);
void DDS_DomainParticipantListener_forward_onSubscriptionMatched(PRESPsReaderListener *listener,
                                                                 PRESPsReader *reader, const void *status,
                                                                 REDAWorker *worker);
void DDS_DomainParticipantListener_forward_onDataAvailable(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                           REDAWorker *worker);
void DDS_DomainParticipantListener_forward_onDataOnReaders(PRESPsReaderListener *listener, PRESPsReaderGroup *group,
                                                           REDAWorker *worker);
// Writer part.
void DDS_DomainParticipantListener_forward_onOfferedDeadlineMissed(PRESPsWriterListener *listener,
                                                                   PRESPsWriter *writer, const void *status,
                                                                   REDAWorker *worker);
void DDS_DomainParticipantListener_forward_onOfferedIncompatibleQos(PRESPsWriterListener *listener,
                                                                    PRESPsWriter *writer, const void *status,
                                                                    REDAWorker *worker);
void DDS_DomainParticipantListener_forward_onLivelinessLost(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                                            const void *status, REDAWorker *worker);
void DDS_DomainParticipantListener_forward_onReliableReaderActivityChanged(PRESPsWriterListener *listener,
                                                                           PRESPsWriter *writer, const void *status,
                                                                           REDAWorker *worker);
void DDS_DomainParticipantListener_forward_onPublicationMatched(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                                                const void *status, REDAWorker *worker);
void DDS_DomainParticipantListener_forward_onReliableWriterCacheChanged(PRESPsWriterListener *listener,
                                                                        PRESPsWriter *writer, const void *status,
                                                                        REDAWorker *worker);

// The interpreter's total and change counts of checksum failures and the time of the last one.
void DDS_DomainParticipantProtocolStatus_from_presentation_status(DDS_DomainParticipantProtocolStatus *self,
                                                                  const MIGInterpreterStat *statistics);

// What the forwarders use of the participant, topic, writer, reader and subscriber operations.
// The participant's current listener, copied without the factory's hooks; BAD_PARAMETER for a
// null argument.
DDS_ReturnCode_t DDS_DomainParticipant_get_listenerXI(DDS_DomainParticipant *self,
                                                      DDS_DomainParticipantListener *listener);
DDS_DomainParticipant *DDS_TopicDescription_get_participant(DDS_TopicDescription *self);
// The function-interface entity a presentation endpoint or group belongs to; null for null.
DDS_DataWriter *DDS_DataWriter_get_from_presentation_writerI(const PRESPsWriter *writer);
DDS_DataReader *DDS_DataReader_get_from_presentation_readerI(const PRESPsReader *reader);
DDS_Subscriber *DDS_Subscriber_get_from_presentation_subscriberI(const PRESPsReaderGroup *group);
