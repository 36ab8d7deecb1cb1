// The participant announcer's destinations and announcements: the destination list (configured
// peers and, when unknown peers are accepted, the metatraffic locators of discovered participants,
// each with a reference count), the domain broadcast destination, the announcer's enabling, and
// the writes, repeats and disposal of the local participant's announcement.
//
// Every list change and the hand-over of the announcer's property run inside the plug-in's writer
// group area, so another thread sees them as one step; re-entry by the same worker counts.
#pragma once

#include <cstdint>

#include "discovery/spdp/spdp_plugin.h"

struct DISCBuiltinTopicParticipantData;
struct PRESParticipantParameter;
struct PRESLocatorQosPolicy;
struct PRESMulticastLocatorQosPolicy;

// Enables the announcer, hands it its property, registers the local participant's instance; 1 or
// 0.
int DISCSimpleParticipantDiscoveryPlugin_enableSelfAnnouncer(DISCSimpleParticipantDiscoveryPlugin *me,
                                                            REDAWorker *worker);

// Adds count locators (peers); when one was new, the announcer gets the new list and, once the
// plug-in is enabled, the announcement is repeated initial_participant_announcements times. A
// locator already present only gains a reference. 1 on success.
int DISCSimpleParticipantDiscoveryPlugin_assertDestinations(DISCSimpleParticipantDiscoveryPlugin *me,
                                                           const QEXNetioLocator *destinationList, int32_t count,
                                                           REDAWorker *worker);
// Removes count locators whatever their reference counts and hands the announcer the list. 1 on
// success.
int DISCSimpleParticipantDiscoveryPlugin_removeDestinations(DISCSimpleParticipantDiscoveryPlugin *me,
                                                           const QEXNetioLocator *destinationList, int32_t count,
                                                           REDAWorker *worker);
// Sets the domain broadcast locator of the announcer (the list is not changed). 1 on success.
int DISCSimpleParticipantDiscoveryPlugin_assertDomainBroadcastDestination(DISCSimpleParticipantDiscoveryPlugin *me,
                                                                         const QEXNetioLocator *destination,
                                                                         REDAWorker *worker);
// 1 when a metatraffic multicast locator, else a metatraffic unicast locator, of the participant is
// in the list; 0 otherwise.
int DISCSimpleParticipantDiscoveryPlugin_inDestinationList(QEXNetioDestinationList *destinations,
                                                          const PRESParticipantParameter *remoteParticipantParameter,
                                                          REDAWorker *worker);
// A participant discovered: its metatraffic locators join the list (when unknown peers are
// accepted) and the announcement is repeated, to it alone or to every destination.
void DISCSimpleParticipantDiscoveryPlugin_remoteParticipantDiscovered(
    DISCSimpleParticipantDiscoveryPlugin *me, const MIGRtpsGuid *remoteGuid,
    const PRESParticipantParameter *remoteParticipantParameter, REDAWorker *worker);
// A participant removed or with changed locators: each of its locators loses one reference (when
// unknown peers are accepted).
void DISCSimpleParticipantDiscoveryPlugin_removeRemoteParticipantLocators(
    DISCSimpleParticipantDiscoveryPlugin *me, const MIGRtpsGuid *remoteParticipantId,
    const PRESMulticastLocatorQosPolicy *metatrafficMulticastLocator,
    const PRESLocatorQosPolicy *metatrafficUnicastLocator, REDAWorker *worker);

// The announcement writes the listener makes. After the participant is enabled: the sample with
// the property's lease, then the repeats on enable; 1 or 0.
int DISCSimpleParticipantDiscoveryPlugin_writeFirstAnnouncement(DISCSimpleParticipantDiscoveryPlugin *me,
                                                               DISCBuiltinTopicParticipantData *sample,
                                                               REDAWorker *worker);
// After the local participant's data changed: the sample once (warning "plugin not enabled" and 0
// before the plug-in is enabled).
int DISCSimpleParticipantDiscoveryPlugin_writeChangedAnnouncement(DISCSimpleParticipantDiscoveryPlugin *me,
                                                                 DISCBuiltinTopicParticipantData *sample,
                                                                 REDAWorker *worker);
// Before the local participant is deleted: the participant's instance disposed when the plug-in is
// enabled and its announcer too; 1 or 0 (teardown goes on either way).
int DISCSimpleParticipantDiscoveryPlugin_disposeAnnouncement(DISCSimpleParticipantDiscoveryPlugin *me,
                                                            REDAWorker *worker);
// Adds one locator unless it is new and the list already holds the property's maxDestinations
// locators (a warning, 0). *added (may be null) is 1 when the locator was new.
int DISCSimpleParticipantDiscoveryPlugin_addDestinationWithinCeiling(DISCSimpleParticipantDiscoveryPlugin *me,
                                                                     const QEXNetioLocator *locator, int *added,
                                                                     REDAWorker *worker);
// Hands the property copy to the announcer with the destination list; 1 or 0. The caller holds the
// writer group area.
int DISCSimpleParticipantDiscoveryPlugin_setAnnouncerProperty(DISCSimpleParticipantDiscoveryPlugin *me,
                                                             REDAWorker *worker);
