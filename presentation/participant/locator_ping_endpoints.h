// The locator ping channel's own writer and reader: an anonymous best-effort writer that sends
// each ping to the one locator the ping names, and an anonymous best-effort reader that takes the
// pings of any participant and refreshes the locator-participant table with them.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/worker.h"
#include "netio/locator.h"
#include "presentation/channel_types/locator_ping_message.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/status/endpoint_status.h"

struct PRESLocatorPingChannel;
struct PRESPsWriter;
struct PRESPsWriterGroup;
struct PRESPsReaderGroup;
struct PRESPsReader;
struct PRESSampleInfo;

struct PRESLocatorPingWriter {
  // The anonymous writer's property, handed whole to the service at enable and at every change of
  // the destinations (which it carries only for that call).
  PRESPsWriterProperty property;
  PRESParticipant *participant;  // not owned
  PRESPsWriter *writer;          // destroyed by shutdown
  PRESPsWriterGroup *writerGroup;
  MIGRtpsGuid participantGuid;  // also the key of the writer's one instance
  PRESTypePluginInstanceHandle instanceHandle;
  // Set and read without the channel's area (suspend and resume come from the participant's glue
  // while pings are written on the event thread).
  std::atomic<int32_t> suspended;
};

struct PRESLocatorPingReader {
  PRESPsReaderListener listener;  // first: the service hands its address back; data available only
  PRESParticipant *participant;   // not owned
  PRESPsReader *reader;           // destroyed by shutdown
  PRESPsReaderGroup *readerGroup;
  // Pings dropped: not sent by the participant they name, or naming a locator we do not announce.
  uint64_t droppedPingCount;
};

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
// One taken ping: skipped without data, from this participant itself, or not sent by the ping
// writer of the participant it names (counted as dropped); otherwise handed to the
// locator-participant table. 1 when it reached the table (which may still leave it unused).
int PRESLocatorPingReader_processPing(PRESLocatorPingReader *me, const PRESLocatorPingMessage *ping,
                                      const PRESSampleInfo *info, REDAWorker *worker);
// Takes and processes every available ping.
void PRESLocatorPingReaderGroupListener_onDataAvailable(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                        REDAWorker *worker);
