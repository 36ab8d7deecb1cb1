// The two halves of the participant's liveliness channel. The writer half publishes the
// participant's liveliness samples on the participant-message writer (and its secure twin); the
// reader half takes the samples of remote participants and refreshes their liveliness. Each half
// owns one built-in group and one or two built-in endpoints of the participant's
// publish/subscribe service.
#pragma once

#include <cstdint>

#include "presentation/channel_types/inter_participant_data.h"
#include "presentation/participant/participant_core.h"
#include "presentation/service/status/endpoint_status.h"

struct PRESInterParticipantProperty;
struct PRESTopic;
struct REDAExclusiveArea;

// The built-in group kinds of the two halves.
constexpr int32_t PRES_INTER_PARTICIPANT_WRITER_GROUP_KIND = 0xC8;
constexpr int32_t PRES_INTER_PARTICIPANT_READER_GROUP_KIND = 0xC9;

struct PRESInterParticipantWriter {
  PRESLocalEndpoint *_interParticipantWriter;        // the plain writer, or null
  PRESLocalEndpoint *_interParticipantSecureWriter;  // the secure writer, or null
  PRESParticipant *participant;
  PRESGroup *group;
  REDAExclusiveArea *groupEA;
};

struct PRESInterParticipantReader {
  PRESPsReaderListener listener;  // first: the service hands its address back to the callback
  PRESLocalEndpoint *_interParticipantReader;        // the plain reader, or null
  PRESLocalEndpoint *_interParticipantSecureReader;  // the secure reader, or null
  PRESParticipant *participant;
  PRESGroup *group;
  REDAExclusiveArea *groupEA;
};

// The writer half: its group and the writers of the topics given (either may be null). The
// channel property's writer property is replaced by the endpoints' property. Null on failure,
// having undone what it made.
PRESInterParticipantWriter *PRESInterParticipantWriter_new(PRESParticipant *participant,
                                                           REDAExclusiveArea *writerGroupEA, PRESTopic *topic,
                                                           PRESTopic *secureTopic,
                                                           PRESInterParticipantProperty *property,
                                                           REDAWorker *worker);
// Enables the group, then the plain and the secure writer. property is not read. 1 / 0.
int PRESInterParticipantWriter_enable(PRESInterParticipantWriter *me, PRESInterParticipantProperty *property,
                                      REDAWorker *worker);
// 0x400 with the plain writer, plus 0x100000 with the secure one.
uint32_t PRESInterParticipantWriter_getBuiltinEndpointMask(const PRESInterParticipantWriter *me);
// Writes the sample on the plain writer (writePlain; refused when it is missing) and the secure
// one (writeSecure; skipped when it is missing). 1 when every requested write succeeded.
int PRESInterParticipantWriter_write(PRESInterParticipantWriter *me, int writePlain, int writeSecure,
                                     const PRESInterParticipantData *data, REDAWorker *worker);
// Destroys the writers, then the group; 0 at the first failure, leaving the rest for a second call.
int PRESInterParticipantWriter_shutdown(PRESInterParticipantWriter *me, REDAWorker *worker);
void PRESInterParticipantWriter_delete(PRESInterParticipantWriter *me);

// The reader half, as the writer half, with the data-available listener on its readers.
PRESInterParticipantReader *PRESInterParticipantReader_new(PRESParticipant *participant,
                                                           REDAExclusiveArea *readerGroupEA, PRESTopic *topic,
                                                           PRESTopic *secureTopic,
                                                           PRESInterParticipantProperty *property,
                                                           REDAWorker *worker);
int PRESInterParticipantReader_enable(PRESInterParticipantReader *me, REDAWorker *worker);
// 0x800 with the plain reader, plus 0x200000 with the secure one.
uint32_t PRESInterParticipantReader_getBuiltinEndpointMask(const PRESInterParticipantReader *me);
int PRESInterParticipantReader_shutdown(PRESInterParticipantReader *me, REDAWorker *worker);
void PRESInterParticipantReader_delete(PRESInterParticipantReader *me);

// Takes every sample of the reader and refreshes the liveliness of the participant each names,
// when the sample's writer belongs to that participant.
void PRESInterParticipantReaderListener_onDataAvailable(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                        REDAWorker *worker);
