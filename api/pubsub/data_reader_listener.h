// Internal operations around a data reader's listener: the presentation listener table every
// reader with an application listener installs, the slot functions in it, the reader's
// status-change mask for the entity base, and the accessors the subscriber, QoS and topic-query
// code use. The listener mask check is api/domain/participant_listener.h's.
#pragma once

#include "containers/worker.h"
#include "korvane/dds_data_reader_listener.h"
#include "presentation/service/status/endpoint_status.h"

struct DDS_Entity;
struct PRESPsReader;
struct DDS_Subscriber;
struct DDS_TopicDescription;

// The reader's presentation listener: slots 0 to 6 of the presentation record (requested deadline
// missed, requested incompatible QoS, sample rejected, liveliness changed, sample lost,
// subscription matched, data available); slots 7 and 8 stay empty. Each slot finds the reader,
// copies its listener and hands the copy to its forwarder.
extern const PRESPsReaderListener DDS_DataReader_listener_forwarders;

// warn_on_empty_mask: a listener with an empty mask logs the warning that no callback will run.
DDS_ReturnCode_t DDS_DataReader_set_listenerI(DDS_DataReader *self, const DDS_DataReaderListener *listener,
                                              DDS_StatusMask mask, DDS_Boolean warn_on_empty_mask);
// The stored listener, whole, without the factory's hook.
DDS_ReturnCode_t DDS_DataReader_get_listenerXI(DDS_DataReader *self, DDS_DataReaderListener *listener);
// The stored listener of the reader that owns the presentation reader.
DDS_ReturnCode_t DDS_DataReader_impl_get_datareader_listener(PRESPsReader *reader, DDS_DataReaderListener *listener);
// The entity base's get_status_changes: 0 when the call is not legal here.
DDS_StatusMask DDS_DataReader_get_status_changesI(DDS_Entity *self);

// Accessors without argument checks.
DDS_Subscriber *DDS_DataReader_get_subscriberI(DDS_DataReader *self);
DDS_TopicDescription *DDS_DataReader_get_topicdescriptionI(DDS_DataReader *self);
// Null when the reader is not enabled.
void *DDS_DataReader_get_endpoint_dataI(DDS_DataReader *self);

// The slot functions of the table.
void DDS_DataReader_onRequestedDeadlineMissedI(PRESPsReaderListener *listener, PRESPsReader *reader,
                                               const void *status, REDAWorker *worker);
void DDS_DataReader_onRequestedIncompatibleQosI(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                const void *status, REDAWorker *worker);
void DDS_DataReader_onSampleRejectedI(PRESPsReaderListener *listener, PRESPsReader *reader, const void *status,
                                      REDAWorker *worker);
void DDS_DataReader_onLivelinessChangedI(PRESPsReaderListener *listener, PRESPsReader *reader, const void *status,
                                         REDAWorker *worker);
void DDS_DataReader_onSampleLostI(PRESPsReaderListener *listener, PRESPsReader *reader, const void *status,
                                  REDAWorker *worker);
void DDS_DataReader_onSubscriptionMatchedI(PRESPsReaderListener *listener, PRESPsReader *reader,
                                           const void *status, REDAWorker *worker);
void DDS_DataReader_onDataAvailableI(PRESPsReaderListener *listener, PRESPsReader *reader, REDAWorker *worker);
