// The participant's internal group operations: disabled creation, the deletion checks, the
// exclusive areas of groups, the implicit-group fields, and the counts and locks of all groups.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_participant_groups.h"

struct REDAExclusiveArea;

// The kinds of the count and lock operations.
inline constexpr DDS_Long DDS_DOMAINPARTICIPANT_GROUP_KIND_PUBLISHER = 0;
inline constexpr DDS_Long DDS_DOMAINPARTICIPANT_GROUP_KIND_SUBSCRIBER = 1;

// A new disabled group after every check of creation, or null; *need_enable (may be null) tells
// whether the caller must enable it now.
DDS_Publisher *DDS_DomainParticipant_create_publisher_disabledI(DDS_DomainParticipant *self, DDS_Boolean *need_enable,
                                                                const DDS_PublisherQos *qos,
                                                                const DDS_PublisherListener *listener,
                                                                DDS_StatusMask mask);
DDS_Subscriber *DDS_DomainParticipant_create_subscriber_disabledI(DDS_DomainParticipant *self,
                                                                  DDS_Boolean *need_enable,
                                                                  const DDS_SubscriberQos *qos,
                                                                  const DDS_SubscriberListener *listener,
                                                                  DDS_StatusMask mask);
// OK when the group may be deleted now (the emptiness is checked by its destruction).
DDS_ReturnCode_t DDS_DomainParticipant_get_delete_publisher_permissionI(DDS_DomainParticipant *self,
                                                                        DDS_Publisher *publisher);
DDS_ReturnCode_t DDS_DomainParticipant_get_delete_subscriber_permissionI(DDS_DomainParticipant *self,
                                                                         DDS_Subscriber *subscriber);

// The area a new group runs under. Groups always run under the participant's table area, so a
// group's own operations and the presentation's (which hold the table area before a record area)
// nest without a lower area ever being entered last; use_shared and level are kept as given.
// The table area is the participant's own and is never given back.
REDAExclusiveArea *DDS_DomainParticipant_get_publisher_exclusive_areaI(DDS_DomainParticipant *self,
                                                                     DDS_Boolean use_shared, DDS_Long level);
REDAExclusiveArea *DDS_DomainParticipant_get_subscriber_exclusive_areaI(DDS_DomainParticipant *self,
                                                                      DDS_Boolean use_shared, DDS_Long level);
// Gives a group's area back when the group goes (or its creation fails before its record exists).
void DDS_DomainParticipant_return_publisher_exclusive_areaI(DDS_DomainParticipant *self, REDAExclusiveArea *area);
void DDS_DomainParticipant_return_subscriber_exclusive_areaI(DDS_DomainParticipant *self, REDAExclusiveArea *area);
void DDS_DomainParticipant_return_ref_counting_exclusive_area(DDS_DomainParticipant *self, REDAExclusiveArea *area);

// Whether the group is the participant's implicit one; no checks.
DDS_Boolean DDS_DomainParticipant_is_implicit_publisherI(DDS_DomainParticipant *self, const DDS_Publisher *publisher);
DDS_Boolean DDS_DomainParticipant_is_implicit_subscriberI(DDS_DomainParticipant *self,
                                                          const DDS_Subscriber *subscriber);
void DDS_DomainParticipant_clear_implicit_publisherI(DDS_DomainParticipant *self);
void DDS_DomainParticipant_clear_implicit_subscriberI(DDS_DomainParticipant *self);

// The number of user groups of the kind (0 publishers, 1 subscribers); 0 on failure.
DDS_Long DDS_DomainParticipant_get_user_group_countI(DDS_DomainParticipant *self, DDS_Long group_kind);
// Enter or leave the service's group area for the calling thread, holding every group of the
// kind still (one area, whatever the kind).
DDS_ReturnCode_t DDS_DomainParticipant_lock_all_groupsI(DDS_DomainParticipant *self, DDS_Long group_kind);
DDS_ReturnCode_t DDS_DomainParticipant_unlock_all_groupsI(DDS_DomainParticipant *self, DDS_Long group_kind);
DDS_ReturnCode_t DDS_DomainParticipant_lock_all_publishersI(DDS_DomainParticipant *self);
DDS_ReturnCode_t DDS_DomainParticipant_lock_all_subscribersI(DDS_DomainParticipant *self);
DDS_ReturnCode_t DDS_DomainParticipant_unlock_all_publishersI(DDS_DomainParticipant *self);
DDS_ReturnCode_t DDS_DomainParticipant_unlock_all_subscribersI(DDS_DomainParticipant *self);
