// The locator ping channel's own writer and reader: an anonymous best-effort writer that sends
// each ping to the one locator the ping names, and an anonymous best-effort reader that takes the
// pings of any participant and refreshes the locator-participant table with them.
#pragma once

#include <cstdint>

#include "containers/worker.h"
#include "netio/locator.h"
#include "presentation/channel_types/locator_ping_message.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_types.h"

struct PRESLocatorPingChannel;
struct PRESLocatorPingWriter;
struct PRESLocatorPingReader;
struct PRESPsWriterGroup;
struct PRESPsReaderGroup;
struct PRESPsReader;
struct PRESPsReaderListener;

// A writer record with a disabled endpoint, or null.
PRESLocatorPingWriter *PRESLocatorPingWriter_new(PRESParticipant *participant, PRESPsWriterGroup *writerGroup,
                                                 PRESTopic *topic, QEXNetioDestinationList *destinationList,
                                                 PRESLocatorPingChannel *channel, REDAWorker *worker);
int PRESLocatorPingWriter_enable(PRESLocatorPingWriter *me, QEXNetioDestinationList *destinationList,
                                 REDAWorker *worker);
// Sends the ping to its locator only; while suspended drops it and succeeds.
int PRESLocatorPingWriter_write(PRESLocatorPingWriter *me, const PRESLocatorPingMessage *data, REDAWorker *worker);
int PRESLocatorPingWriter_updateDestinations(PRESLocatorPingWriter *me, QEXNetioDestinationList *destinationList,
                                             REDAWorker *worker);
int PRESLocatorPingWriter_suspendPingI(PRESLocatorPingWriter *me);
int PRESLocatorPingWriter_resumePingI(PRESLocatorPingWriter *me);
int PRESLocatorPingWriter_shutdown(PRESLocatorPingWriter *me, REDAWorker *worker);
void PRESLocatorPingWriter_delete(PRESLocatorPingWriter *me);

PRESLocatorPingReader *PRESLocatorPingReader_new(PRESParticipant *participant, PRESPsReaderGroup *readerGroup,
                                                 PRESTopic *topic, PRESLocatorPingChannel *channel,
                                                 REDAWorker *worker);
int PRESLocatorPingReader_enable(PRESLocatorPingReader *me, REDAWorker *worker);
int PRESLocatorPingReader_shutdown(PRESLocatorPingReader *me, REDAWorker *worker);
void PRESLocatorPingReader_delete(PRESLocatorPingReader *me);
// Takes and processes every available ping.
void PRESLocatorPingReaderGroupListener_onDataAvailable(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                        REDAWorker *worker);
