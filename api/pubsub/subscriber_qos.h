// The subscriber's internal listener operations and the forwarder table through which its reader
// group reports reader statuses and data on readers to the subscriber's listener.
#pragma once

#include "api/pubsub/subscriber.h"
#include "korvane/dds_subscriber_settings.h"
#include "presentation/service/status/endpoint_status.h"

struct PRESPsReader;
struct PRESPsReaderGroup;
struct PRESPsReaderListener;
struct REDAWorker;

// The presentation reader-group listener installed while the subscriber has a listener: slots 0-6
// and 8 (data on readers); slot 7 is empty.
extern const PRESPsReaderListener DDS_Subscriber_listener_forwarders;

// set_listener with the empty-mask warning chosen by warn_if_mask_none.
DDS_ReturnCode_t DDS_Subscriber_set_listenerI(DDS_Subscriber *self, const DDS_SubscriberListener *listener,
                                              DDS_StatusMask mask, DDS_Boolean warn_if_mask_none);
// A whole copy of the stored listener, never a hook's.
DDS_ReturnCode_t DDS_Subscriber_get_listenerXI(DDS_Subscriber *self, DDS_SubscriberListener *listener);
// The stored listener of the subscriber of the reader whose presentation reader is given.
DDS_ReturnCode_t DDS_Subscriber_get_listener_of_presentation_readerI(PRESPsReader *reader,
                                                                     DDS_SubscriberListener *listener);
// Calls the group's listener for the pending statuses of mask.
DDS_ReturnCode_t DDS_Subscriber_call_listenerT(DDS_Subscriber *self, DDS_StatusMask mask);

// The slots of the forwarder table (the listener argument is not used).
void DDS_Subscriber_forward_onRequestedDeadlineMissed(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                      const void *status, REDAWorker *worker);
void DDS_Subscriber_forward_onRequestedIncompatibleQos(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                       const void *status, REDAWorker *worker);
void DDS_Subscriber_forward_onSampleRejected(PRESPsReaderListener *listener, PRESPsReader *reader,
                                             const void *status, REDAWorker *worker);
void DDS_Subscriber_forward_onLivelinessChanged(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                const void *status, REDAWorker *worker);
void DDS_Subscriber_forward_onSampleLost(PRESPsReaderListener *listener, PRESPsReader *reader, const void *status,
                                         REDAWorker *worker);
void DDS_Subscriber_forward_onSubscriptionMatched(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                  const void *status, REDAWorker *worker);
void DDS_Subscriber_forward_onDataAvailable(PRESPsReaderListener *listener, PRESPsReader *reader,
                                            REDAWorker *worker);
void DDS_Subscriber_forward_onDataOnReaders(PRESPsReaderListener *listener, PRESPsReaderGroup *group,
                                            REDAWorker *worker);
