// Internal operations around a data writer's listener: the presentation listener table every
// writer with an application listener installs, the slot functions in it, and the writer's
// status-change mask for the entity base. The listener mask check is api/domain/participant_listener.h's.
#pragma once

#include "containers/worker.h"
#include "korvane/dds_data_writer_listener.h"
#include "presentation/service/status/endpoint_status.h"

struct DDS_Entity;
struct PRESPsWriter;
struct PRESSequenceOctet;
struct QEXNetioLocator;

// The writer's presentation listener: thirteen slot functions in the presentation record's order
// (offered deadline missed, offered incompatible QoS, liveliness lost, reliable reader activity,
// publication matched, reliable writer cache, data request, data return, sample removed,
// destination unreachable, instance replaced, application acknowledgment, service request
// accepted). Each finds the writer, copies its listener and hands the copy to its forwarder.
extern const PRESPsWriterListener DDS_DataWriter_listener_forwarders;

// warn_on_empty_mask: a listener with an empty mask logs the warning that no callback will run.
DDS_ReturnCode_t DDS_DataWriter_set_listenerI(DDS_DataWriter *self, const DDS_DataWriterListener *listener,
                                              DDS_StatusMask mask, DDS_Boolean warn_on_empty_mask);
// The stored listener, whole, without the factory's hook.
DDS_ReturnCode_t DDS_DataWriter_get_listenerXI(DDS_DataWriter *self, DDS_DataWriterListener *listener);
// The stored listener of the writer that owns the presentation writer.
DDS_ReturnCode_t DDS_DataWriter_get_listener_from_presentationI(PRESPsWriter *writer,
                                                                DDS_DataWriterListener *listener);
// The entity base's get_status_changes: 0 when the call is not legal here.
DDS_StatusMask DDS_DataWriter_get_status_changesI(DDS_Entity *self);

// The slot functions of the table.
void DDS_DataWriter_onOfferedDeadlineMissedI(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                             const void *status, REDAWorker *worker);
void DDS_DataWriter_onOfferedIncompatibleQosI(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                              const void *status, REDAWorker *worker);
void DDS_DataWriter_onLivelinessLostI(PRESPsWriterListener *listener, PRESPsWriter *writer, const void *status,
                                      REDAWorker *worker);
void DDS_DataWriter_onReliableReaderActivityChangedI(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                                     const void *status, REDAWorker *worker);
void DDS_DataWriter_onPublicationMatchedI(PRESPsWriterListener *listener, PRESPsWriter *writer, const void *status,
                                          REDAWorker *worker);
void DDS_DataWriter_onReliableWriterCacheChangedI(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                                  const void *status, REDAWorker *worker);
void *DDS_DataWriter_onDataRequestI(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                    const PRESSequenceOctet *cookie, REDAWorker *worker);
void DDS_DataWriter_onDataReturnI(PRESPsWriterListener *listener, PRESPsWriter *writer, void *data,
                                  const PRESSequenceOctet *cookie, REDAWorker *worker);
void DDS_DataWriter_onSampleRemovedI(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                     const PRESSequenceOctet *cookie, REDAWorker *worker);
void DDS_DataWriter_onDestinationUnreachableI(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                              const PRESInstanceHandle *handle, const QEXNetioLocator *destination,
                                              REDAWorker *worker);
void DDS_DataWriter_onInstanceReplacedI(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                        const PRESInstanceHandle *handle, REDAWorker *worker);
void DDS_DataWriter_onApplicationAcknowledgmentI(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                                 const void *ackInfo, REDAWorker *worker);
void DDS_DataWriter_onServiceRequestAcceptedI(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                              const void *status, REDAWorker *worker);
