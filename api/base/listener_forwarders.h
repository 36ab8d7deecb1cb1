// The forwarders that carry a presentation writer's or reader's status callback to the
// application's listener: each finds the function-interface writer or reader, converts the status
// into the application's record, records on the calling thread's worker that a listener of that
// entity runs (so that operations called from inside it are judged), calls the one callback of
// the status and undoes the record. They run on the thread that raised the status.
//
// listener is the caller's private copy of the entity's listener record; only listener_data and
// the callback of the status are used, and the callback must be set (the entity's listener mask
// names only statuses whose callback is set). Status and other records handed to the callback are
// the forwarder's own and live for the duration of the call only.
#pragma once

#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_types.h"
#include "netio/locator.h"
#include "presentation/service/status/endpoint_status.h"
#include "presentation/values/value_types.h"

struct PRESPsReader;
struct PRESPsWriter;
struct PRESPsWriterAcknowledgmentInfo;
struct REDAWorker;

// Reader statuses. The result is that of finalizing the forwarder's status record (OK).
DDS_ReturnCode_t DDS_DataReaderListener_forward_onRequestedDeadlineMissed(
    const DDS_DataReaderListener *listener, PRESPsReader *reader, const PRESRequestedDeadlineMissedStatus *status,
    REDAWorker *worker);
DDS_ReturnCode_t DDS_DataReaderListener_forward_onRequestedIncompatibleQos(
    const DDS_DataReaderListener *listener, PRESPsReader *reader, const PRESRequestedIncompatibleQosStatus *status,
    REDAWorker *worker);
DDS_ReturnCode_t DDS_DataReaderListener_forward_onSampleRejected(const DDS_DataReaderListener *listener,
                                                                 PRESPsReader *reader,
                                                                 const PRESSampleRejectedStatus *status,
                                                                 REDAWorker *worker);
DDS_ReturnCode_t DDS_DataReaderListener_forward_onLivelinessChanged(const DDS_DataReaderListener *listener,
                                                                    PRESPsReader *reader,
                                                                    const PRESLivelinessChangedStatus *status,
                                                                    REDAWorker *worker);
DDS_ReturnCode_t DDS_DataReaderListener_forward_onSampleLost(const DDS_DataReaderListener *listener,
                                                             PRESPsReader *reader, const PRESSampleLostStatus *status,
                                                             REDAWorker *worker);
DDS_ReturnCode_t DDS_DataReaderListener_forward_onSubscriptionMatched(const DDS_DataReaderListener *listener,
                                                                      PRESPsReader *reader,
                                                                      const PRESSubscriptionMatchStatus *status,
                                                                      REDAWorker *worker);
void DDS_DataReaderListener_forward_onDataAvailable(const DDS_DataReaderListener *listener, PRESPsReader *reader,
                                                    REDAWorker *worker);

// Writer statuses.
DDS_ReturnCode_t DDS_DataWriterListener_forward_onOfferedDeadlineMissedI(
    const DDS_DataWriterListener *listener, PRESPsWriter *writer, const PRESOfferedDeadlineMissedStatus *status,
    REDAWorker *worker);
DDS_ReturnCode_t DDS_DataWriterListener_forward_onOfferedIncompatibleQosI(
    const DDS_DataWriterListener *listener, PRESPsWriter *writer, const PRESOfferedIncompatibleQosStatus *status,
    REDAWorker *worker);
DDS_ReturnCode_t DDS_DataWriterListener_forward_onLivelinessLostI(const DDS_DataWriterListener *listener,
                                                                  PRESPsWriter *writer,
                                                                  const PRESLivelinessLostStatus *status,
                                                                  REDAWorker *worker);
DDS_ReturnCode_t DDS_DataWriterListener_forward_onPublicationMatchedI(const DDS_DataWriterListener *listener,
                                                                      PRESPsWriter *writer,
                                                                      const PRESPublicationMatchStatus *status,
                                                                      REDAWorker *worker);
DDS_ReturnCode_t DDS_DataWriterListener_forward_onPublicationReliableQueueI(
    const DDS_DataWriterListener *listener, PRESPsWriter *writer, const PRESPublicationReliableQueueStatus *status,
    REDAWorker *worker);
// The reliable readers' activity (the presentation layer reports it as their liveliness).
DDS_ReturnCode_t DDS_DataWriterListener_forward_onLivelinessChangedI(const DDS_DataWriterListener *listener,
                                                                     PRESPsWriter *writer,
                                                                     const PRESLivelinessChangedStatus *status,
                                                                     REDAWorker *worker);
DDS_ReturnCode_t DDS_DataWriterListener_forward_onServiceRequestAcceptedI(
    const DDS_DataWriterListener *listener, PRESPsWriter *writer, const PRESServiceRequestAcceptedStatus *status,
    REDAWorker *worker);

// The writer's data callbacks. handle and data reach the application unchanged; cookies are lent.
void DDS_DataWriterListener_forward_onDestinationUnreachableI(const DDS_DataWriterListener *listener,
                                                              PRESPsWriter *writer, const PRESInstanceHandle *handle,
                                                              const QEXNetioLocator *locator, REDAWorker *worker);
// The callback's pointer; null when the callback was not called.
void *DDS_DataWriterListener_forward_onDataRequestI(const DDS_DataWriterListener *listener, PRESPsWriter *writer,
                                                    const PRESSequenceOctet *cookie, REDAWorker *worker);
void DDS_DataWriterListener_forward_onDataReturnI(const DDS_DataWriterListener *listener, PRESPsWriter *writer,
                                                  void *data, const PRESSequenceOctet *cookie, REDAWorker *worker);
// Every entity operation called from inside on_sample_removed is refused.
void DDS_DataWriterListener_forward_onSampleRemovedI(const DDS_DataWriterListener *listener, PRESPsWriter *writer,
                                                     const PRESSequenceOctet *cookie, REDAWorker *worker);
void DDS_DataWriterListener_forward_onInstanceReplacedI(const DDS_DataWriterListener *listener, PRESPsWriter *writer,
                                                        const PRESInstanceHandle *handle, REDAWorker *worker);
void DDS_DataWriter_forward_onApplicationAcknowledgmentI(const DDS_DataWriterListener *listener,
                                                         PRESPsWriter *writer,
                                                         const PRESPsWriterAcknowledgmentInfo *info,
                                                         REDAWorker *worker);
