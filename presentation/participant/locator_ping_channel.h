// The locator ping channel: pings every locator that remote participants and their endpoints
// announce, learns from the pings it receives which local locators each remote participant
// reaches, and reports the reachable ones to that participant as a locator reachability service
// request. One per participant, present only with a finite reachability lease.
#pragma once

#include <cstdint>

#include "containers/event_generator.h"
#include "containers/worker.h"
#include "netio/locator.h"
#include "platform/ntp_time.h"
#include "presentation/participant/locator_ping_table.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"

struct COMMENDFacade;
struct PRESLocatorPingChannel;
struct PRESLocatorPingReader;
struct PRESLocatorPingWriter;
struct PRESPsReaderGroup;
struct PRESPsWriter;
struct PRESPsWriterGroup;
struct PRESPsServiceBuiltinChannelForwarder;

// The channel's endpoints under a participant's prefix.
constexpr uint32_t PRES_LOCATOR_PING_WRITER_OID = 0x00020182u;
constexpr uint32_t PRES_LOCATOR_PING_READER_OID = 0x00020187u;
constexpr uint32_t PRES_SERVICE_REQUEST_WRITER_OID = 0x00020082u;
constexpr uint32_t PRES_SERVICE_REQUEST_SECURE_WRITER_OID = 0xFF020082u;
constexpr uint32_t PRES_SERVICE_REQUEST_READER_OID = 0x00020087u;
constexpr uint32_t PRES_SERVICE_REQUEST_SECURE_READER_OID = 0xFF020087u;
// The service id of a locator reachability report.
constexpr int32_t PRES_LOCATOR_REACHABILITY_SERVICE_ID = 2;
// The vendor built-in endpoint bits the participant announces with a channel; remote participants
// that announce the second take part in pinging.
constexpr uint32_t PRES_LOCATOR_PING_BUILTIN_ENDPOINT_BITS = 0x4u | 0x8u;
constexpr uint32_t PRES_LOCATOR_PING_REMOTE_BUILTIN_ENDPOINT_BIT = 0x8u;

// Given to creation and copied into the channel. A period whose seconds are 0x7FFFFFFF is
// infinite: its event is never posted.
struct PRESLocatorPingChannelProperty {
  int32_t serviceId;
  QEXNtpTime assertPeriod;
  QEXNtpTime changeDetectionPeriod;
  int32_t metatrafficTransportPriority;
};

// One of the channel's three event listeners: the generator hands the base's address back.
struct PRESLocatorPingEventListener {
  QEXEventGeneratorListener base;
  PRESLocatorPingChannel *channel;
};

struct PRESLocatorPingChannel {
  PRESLocatorPingChannelProperty property;
  PRESParticipant *participant;  // not owned
  MIGRtpsGuid participantGuid;
  COMMENDFacade *facade;  // its clock and event generator
  PRESTypePlugin *typePlugin;
  PRESTopic *topic;
  // The locators pinged, one reference per announcement; guarded by writerGroupEA.
  QEXNetioDestinationList destinations;
  REDAExclusiveArea *writerGroupEA;
  PRESLocatorPingWriter *writer;
  PRESPsWriterGroup *writerGroup;
  PRESLocatorPingReader *reader;
  PRESPsReaderGroup *readerGroup;
  // Under writerGroupEA: enabled, and the epochs that retire the events posted before them.
  int32_t enabled;
  uint32_t eventEpoch;
  uint32_t updateEpoch;
  PRESLocatorPingEventListener pingListener;
  PRESLocatorPingEventListener checkListener;
  PRESLocatorPingEventListener updateListener;
  const PRESPsServiceBuiltinChannelForwarder *forwarder;
  void *serviceRequestSample;  // the one report sample, reused for every report
  PRESPsWriter *serviceRequestWriter;
  PRESPsWriter *secureServiceRequestWriter;
};

// The new, disabled channel, or null.
PRESLocatorPingChannel *PRESLocatorPingChannel_new(PRESParticipant *participant, COMMENDFacade *facade,
                                                   REDAExclusiveArea *readerGroupEA,
                                                   REDAExclusiveArea *writerGroupEA,
                                                   const PRESLocatorPingChannelProperty *property,
                                                   REDAWorker *worker);
int PRESLocatorPingChannel_enable(PRESLocatorPingChannel *me, REDAWorker *worker);
int PRESLocatorPingChannel_shutdown(PRESLocatorPingChannel *me, REDAWorker *worker);
// Frees what shutdown left; a null channel is ignored.
void PRESLocatorPingChannel_delete(PRESLocatorPingChannel *me, REDAWorker *worker);
int PRESLocatorPingChannel_suspendPingI(PRESLocatorPingChannel *me);
int PRESLocatorPingChannel_resumePingI(PRESLocatorPingChannel *me);

// The participant's four locator lists as destinations: all of a new one (oldParameter null),
// the changes of a known one. 1 / 0.
int PRESLocatorPingChannel_assertRemoteParticipantDestinations(PRESLocatorPingChannel *me,
                                                               const PRESParticipantParameter *parameter,
                                                               const PRESParticipantParameter *oldParameter,
                                                               REDAWorker *worker);
// One reference more for each locator. 1 / 0.
int PRESLocatorPingChannel_addDestinations(PRESLocatorPingChannel *me, const QEXNetioLocator *locators, int32_t count,
                                           REDAWorker *worker);
// Removes what only the old list has, adds what only the new list has. 1 / 0.
int PRESLocatorPingChannel_updateDestinations(PRESLocatorPingChannel *me, const PRESLocatorQosPolicy *oldList,
                                              const PRESLocatorQosPolicy *newList, REDAWorker *worker);
// One ping per destination. 1 / 0.
int PRESLocatorPingChannel_pingRemoteLocators(PRESLocatorPingChannel *me, REDAWorker *worker);
// Expires the table's records and reports each remote participant whose records changed. 1 / 0.
int PRESLocatorPingChannel_checkLocalLocators(PRESLocatorPingChannel *me, REDAWorker *worker);
// One report (the active records chained in activeList) to one remote participant. 1 / 0.
int PRESLocatorPingChannel_sendLocatorList(PRESLocatorPingChannel *me, const MIGRtpsGuidPrefix *remoteParticipantId,
                                           int secure, REDAInlineList *activeList, REDAWorker *worker);

// The channel's timed events: the listener storage's first word is the epoch at posting; a stale
// event does nothing and is dropped.
int32_t PRESLocatorPingEventGeneratorListener_onPingRemoteLocatorsEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
int32_t PRESLocatorPingEventGeneratorListener_onCheckLocalLocatorsEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
int32_t PRESLocatorPingEventGeneratorListener_onUpdateWriteDestinationsEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
