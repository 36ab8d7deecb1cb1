// The detectors' reader listeners: every received publication or subscription announcement is
// taken out of the detector and reported to the endpoint discovery services (a live sample
// asserts the remote writer or reader, a disposed one removes it, an unregistered one withdraws
// this plug-in's assertion); lost and rejected samples only write a warning line. The plain and
// the secure detector of one kind share the callbacks.
#pragma once

#include <cstdint>

#include "presentation/service/status/endpoint_status.h"

struct PRESPsReader;
struct REDAWorker;

void DISCSimpleEndpointDiscoveryPlugin_publicationReaderListenerOnDataAvailable(PRESPsReaderListener *listener,
                                                                                PRESPsReader *reader,
                                                                                REDAWorker *worker);
void DISCSimpleEndpointDiscoveryPlugin_subscriptionReaderListenerOnDataAvailable(PRESPsReaderListener *listener,
                                                                                 PRESPsReader *reader,
                                                                                 REDAWorker *worker);
// status: the reader's sample-lost status (PRESSampleLostStatus).
void DISCSimpleEndpointDiscoveryPlugin_publicationOnSampleLost(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                               const void *status, REDAWorker *worker);
void DISCSimpleEndpointDiscoveryPlugin_subscriptionOnSampleLost(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                                const void *status, REDAWorker *worker);
// status: the reader's sample-rejected status (PRESSampleRejectedStatus).
void DISCSimpleEndpointDiscoveryPlugin_publicationOnSampleRejected(PRESPsReaderListener *listener,
                                                                   PRESPsReader *reader, const void *status,
                                                                   REDAWorker *worker);
void DISCSimpleEndpointDiscoveryPlugin_subscriptionOnSampleRejected(PRESPsReaderListener *listener,
                                                                    PRESPsReader *reader, const void *status,
                                                                    REDAWorker *worker);

