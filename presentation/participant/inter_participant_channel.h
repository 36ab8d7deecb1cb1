// The participant's liveliness channel: the built-in topic "PRESInterParticipantTopic" (and its
// protected twin "PRESInterParticipantTopicSecure" when the participant authenticates), its local
// writer and reader, the remote endpoints of every discovered participant, the periodic automatic
// liveliness samples and the manual ones. The channel's owner creates it, enables it (which
// attaches it to the participant), shuts it down and deletes it; the participant forwards rate
// changes, manual assertions and remote participants to it once it is attached.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "containers/event_generator.h"
#include "platform/ntp_time.h"
#include "presentation/channel_types/inter_participant_data.h"
#include "presentation/participant/participant_core.h"
#include "presentation/service/records/endpoint_property.h"
#include "rtps/guid.h"

struct COMMENDFacade;
struct PRESInterParticipantReader;
struct PRESInterParticipantWriter;
struct PRESRemoteParticipantProperty;
struct PRESTopic;
struct REDAExclusiveArea;

inline constexpr const char *PRES_INTER_PARTICIPANT_TOPIC_NAME = "PRESInterParticipantTopic";
inline constexpr const char *PRES_INTER_PARTICIPANT_SECURE_TOPIC_NAME = "PRESInterParticipantTopicSecure";

// The participant-message endpoints and their bits in the announced built-in endpoint set.
constexpr uint32_t PRES_INTER_PARTICIPANT_WRITER_OID = 0x000200C2u;
constexpr uint32_t PRES_INTER_PARTICIPANT_READER_OID = 0x000200C7u;
constexpr uint32_t PRES_INTER_PARTICIPANT_SECURE_WRITER_OID = 0xFF0200C2u;
constexpr uint32_t PRES_INTER_PARTICIPANT_SECURE_READER_OID = 0xFF0200C7u;
constexpr uint32_t PRES_INTER_PARTICIPANT_WRITER_BUILTIN_ENDPOINT = 0x00000400u;
constexpr uint32_t PRES_INTER_PARTICIPANT_READER_BUILTIN_ENDPOINT = 0x00000800u;
constexpr uint32_t PRES_INTER_PARTICIPANT_SECURE_WRITER_BUILTIN_ENDPOINT = 0x00100000u;
constexpr uint32_t PRES_INTER_PARTICIPANT_SECURE_READER_BUILTIN_ENDPOINT = 0x00200000u;

// The built-in topic entity kind of the channel's topics.
constexpr int32_t PRES_INTER_PARTICIPANT_TOPIC_KIND = 0xCA;
// The status mask of the channel's topics and groups.
constexpr PRESStatusKind PRES_INTER_PARTICIPANT_LISTENER_MASK = 0x1EEFFF;
// The send queue announced for a remote participant's writer when the count is out of range.
constexpr int32_t PRES_INTER_PARTICIPANT_SEND_QUEUE_SIZE_MAX = 32;

// What the channel is made from, filled by the participant's owner from the participant's QoS.
// The writer and reader halves build their endpoint properties over writerProperty and
// readerProperty and store them back there, so that a half's plain and secure endpoints share one.
struct PRESInterParticipantProperty {
  // The participant-message writer's and reader's protocol settings (reliable protocol values).
  PRESPsWriterProperty writerProperty;
  PRESPsReaderProperty readerProperty;
  // The participant-message reader is reliable (and a remote participant's reader is taken to
  // be): 1 by default, as RTPS has both built-in participant-message endpoints; 0 makes them best
  // effort.
  int32_t isReaderReliable;
  // The send queue announced for remote writers: 2 for a limited remote participant allocation,
  // -1 for an unlimited one (or 0).
  int32_t remoteWriterSendQueueSize;
  // The longest data a sample carries ("PRESInterParticipantDataMaxLength"); 256 by default.
  int32_t maxInterParticipantDataLength;
  int32_t serviceId;  // the publish/subscribe service that owns the channel's endpoints
  // The discovery settings the channel's endpoints take.
  PRESTransportPriorityQosPolicy metatrafficTransportPriority;
  char enabledTransports[PRES_ENABLED_TRANSPORTS_LENGTH_MAX + 1];
  // The endpoints' resource limits, sized from the participant's remote participant allocation.
  PRESResourceLimitsQosPolicy resourceLimits;
  PRESWriterResourceLimitsQosPolicy writerResourceLimits;
  PRESReaderResourceLimitsQosPolicy readerResourceLimits;
  int32_t cdrPaddingKind;  // the participant's CDR padding kind
};

// The defaults the owner starts from: the service's default writer and reader properties, a
// best-effort reader, a send queue of 2, 256 octets of data, service id 1, keep-last resource
// limits of the defaults.
void PRESInterParticipantProperty_initialize(PRESInterParticipantProperty *property);

// The channel's event listener: the automatic-liveliness handler with the channel behind it.
struct PRESInterParticipantEventListener {
  QEXEventGeneratorListener base;  // first: the generator hands its address back
  PRESInterParticipant *channel;
};

struct PRESInterParticipant {
  PRESParticipant *participant;
  PRESInterParticipantReader *reader;
  PRESInterParticipantWriter *writer;
  PRESTopic *interParticipantTopic;
  PRESTopic *interParticipantSecureTopic;  // only with authentication enabled
  PRESTypePlugin *typePlugin;
  PRESTopicListener topicListener;  // its inconsistent-topic callback does nothing
  PRESInterParticipantProperty property;
  MIGRtpsGuidPrefix guidPrefix;  // the local participant's
  COMMENDFacade *facade;         // its clock and event generator drive the automatic liveliness
  PRESInterParticipantEventListener eventListener;
  // The current automatic liveliness period of each kind, seconds in the high word and fraction
  // in the low one: written under the participant's area, read on the event thread.
  std::atomic<uint64_t> automaticRate;
  std::atomic<uint64_t> automaticSecureRate;
  // Raised on every rate change and at shutdown; an event whose epoch is older does nothing.
  std::atomic<uint32_t> epoch;
  std::atomic<uint32_t> secureEpoch;
  // Held while an automatic event checks its epoch and writes, and while shutdown raises the
  // epochs: after shutdown no event reaches the writers.
  std::mutex writeMutex;
};

// Creates the channel: its type, topics, reader and writer, nothing enabled. Null on failure,
// having undone what it made. The two group areas are entered with the participant's table area
// held (a manual assertion) and enter its record areas themselves, so their level lies between
// the two (the tests take 15 between 10 and 20).
PRESInterParticipant *PRESInterParticipant_new(PRESParticipant *participant, COMMENDFacade *facade,
                                               REDAExclusiveArea *readerGroupEA, REDAExclusiveArea *writerGroupEA,
                                               const PRESInterParticipantProperty *property, REDAWorker *worker);
// Enables the topics, the reader and the writer, announces their built-in endpoint bits and
// attaches the channel to the participant. Posts no event. 1 / 0.
int PRESInterParticipant_enable(PRESInterParticipant *me, REDAWorker *worker);
// Detaches the channel, neutralises its pending events, destroys its endpoints and topics and
// removes the remote participant-message endpoints of every remote participant. 1 / 0.
int PRESInterParticipant_shutdown(PRESInterParticipant *me, REDAWorker *worker);
// Frees what new made; the event thread must no longer fire the channel's events.
void PRESInterParticipant_delete(PRESInterParticipant *me);
// Writes one sample of the kind naming this participant on the plain and/or the secure writer;
// only empty data is accepted. 1 / 0.
int PRESInterParticipant_write(PRESInterParticipant *me, int writePlain, int writeSecure, uint32_t kind,
                               const PRESSequenceOctet *data, REDAWorker *worker);

// The automatic-liveliness event: writes a kind-1 sample on the writer of its kind unless its
// epoch is stale, then reschedules at now + the current rate. 0 drops the event.
int32_t PRESInterParticipant_onAutomaticLivelinessEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                        QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                        const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                        QEXEventGeneratorListenerStorage *listenerStorage,
                                                        REDAWorker *worker);

// The rate changes, manual assertions and remote participants the participant forwards are
// declared where the participant calls them: presentation/participant/participant_liveliness.h
// (PRESInterParticipant_changeAutomaticLivelinessRate, _changeManualLivelinessAsserted) and
// presentation/participant/remote/remote_participant_channels.h (_assertRemoteParticipant,
// _removeRemoteParticipant).
