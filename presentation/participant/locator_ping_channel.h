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

// Given to creation and copied into the channel. A period whose seconds are 0x7FFFFFFF is
// infinite: its event is never posted.
struct PRESLocatorPingChannelProperty {
  int32_t serviceId;
  QEXNtpTime assertPeriod;
  QEXNtpTime changeDetectionPeriod;
  int32_t metatrafficTransportPriority;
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
