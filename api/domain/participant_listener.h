// The participant's own listeners: the participant listener (the last fallback of the statuses of
// its topics, writers, readers and subscribers), the monitoring listener of a loaded monitoring
// plug-in, and the tampering listener of the receive facade's message generator; the rules that
// check a listener against its status mask for every entity kind; and the participant's status
// changes.
#pragma once

#include <cstdint>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_modules.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_types.h"
#include "rtps/generator.h"

// Listener mask rules: true when listener may be installed with mask. A null listener passes with
// any mask; a bit of the mask whose callback the rule tests must find that callback set. With
// warn_if_mask_none, a listener with an empty mask logs that it disables all callbacks.
// Topic: inconsistent topic.
DDS_Boolean DDS_Topic_check_listener_maskI(const DDS_TopicListener *listener, DDS_StatusMask mask,
                                           DDS_Boolean warn_if_mask_none);
// Writer: offered deadline missed, offered incompatible QoS, liveliness lost, publication matched,
// application acknowledgment, service request accepted (in that order).
DDS_Boolean DDS_DataWriter_check_listener_maskI(const DDS_DataWriterListener *listener, DDS_StatusMask mask,
                                                DDS_Boolean warn_if_mask_none);
// Publisher: the writer's rule.
DDS_Boolean DDS_Publisher_check_listener_maskI(const DDS_PublisherListener *listener, DDS_StatusMask mask,
                                               DDS_Boolean warn_if_mask_none);
// Reader: requested deadline missed, requested incompatible QoS, sample rejected, liveliness
// changed, data available, subscription matched, sample lost (in that order).
DDS_Boolean DDS_DataReader_check_listener_maskI(const DDS_DataReaderListener *listener, DDS_StatusMask mask,
                                                DDS_Boolean warn_if_mask_none);
// Subscriber: data on readers, then the reader's rule.
DDS_Boolean DDS_Subscriber_check_listener_maskI(const DDS_SubscriberListener *listener, DDS_StatusMask mask,
                                                DDS_Boolean warn_if_mask_none);
// Participant: the topic, publisher and subscriber rules on its three parts.
DDS_Boolean DDS_DomainParticipant_check_listener_maskI(const DDS_DomainParticipantListener *listener,
                                                       DDS_StatusMask mask, DDS_Boolean warn_if_mask_none);

// Checks the listener, runs the factory's before and after hooks, installs the forwarders (or
// none for a null listener) in the presentation participant and the service, and keeps a copy of
// the listener (null: all null words). BAD_PARAMETER, ILLEGAL_OPERATION, ERROR, or the before
// hook's code; the kept listener changes only on OK.
DDS_ReturnCode_t DDS_DomainParticipant_set_listenerI(DDS_DomainParticipant *self,
                                                     const DDS_DomainParticipantListener *listener,
                                                     DDS_StatusMask mask, DDS_Boolean warn_if_mask_none);
// The forwarder tables (or none for a null listener) with presentation_mask, into the
// presentation participant and then the service, the second tried even when the first fails.
DDS_ReturnCode_t DDS_DomainParticipant_refresh_presentation_listenerI(DDS_DomainParticipant *self,
                                                                      const DDS_DomainParticipantListener *listener,
                                                                      uint32_t presentation_mask);

// The monitoring module record while a monitoring listener is installed, else null.
DDS_DomainParticipantMonitoring *DDS_DomainParticipant_get_monitoringI(DDS_DomainParticipant *self);

// Hands the four-word listener to the message generator of the participant's receive facade; a
// null listener leaves the generator's as it was.
DDS_ReturnCode_t DDS_DomainParticipant_set_tampering_listener(DDS_DomainParticipant *self,
                                                              const MIGGeneratorListener *listener);

// What the publisher/subscriber module gives: the subscriber forgets the participant's monitoring
// listener.
struct DDS_Subscriber;
void DDS_Subscriber_unset_monitoring_listenerI(DDS_Subscriber *self);
