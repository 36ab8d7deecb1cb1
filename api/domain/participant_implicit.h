// The participant's implicit publisher and subscriber, its built-in groups, and access to the
// built-in readers and writers, their default QoS and the statuses of the discovery readers.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_participant_implicit.h"

// The implicit group: the recorded one, else (with create) a new disabled one made under the
// participant's table area. created and need_enable (either may be null) tell what happened.
DDS_Publisher *DDS_DomainParticipant_get_implicit_publisherI(DDS_DomainParticipant *self, DDS_Boolean *created,
                                                             DDS_Boolean *need_enable, DDS_Boolean create);
DDS_Subscriber *DDS_DomainParticipant_get_implicit_subscriberI(DDS_DomainParticipant *self, DDS_Boolean *created,
                                                               DDS_Boolean *need_enable, DDS_Boolean create);
// A new built-in group (suffix 62 or 137 for a subscriber, 136 for the publisher), stored in the
// built-in record; not enabled. Null on failure.
DDS_Subscriber *DDS_DomainParticipant_create_builtin_subscriber_disabledI(DDS_DomainParticipant *self,
                                                                          DDS_Boolean *need_enable, DDS_Long suffix);
DDS_Publisher *DDS_DomainParticipant_create_builtin_publisher_disabledI(DDS_DomainParticipant *self,
                                                                        DDS_Boolean *need_enable);
// The built-in reader (writer) of a built-in topic name, or null.
DDS_DataReader *DDS_DomainParticipant_get_builtin_datareaderI(DDS_DomainParticipant *self, const char *topic_name);
DDS_DataWriter *DDS_DomainParticipant_get_builtin_datawriterI(DDS_DomainParticipant *self, const char *topic_name,
                                                              DDS_Boolean secure);
DDS_DataReader *DDS_DomainParticipant_get_core_service_request_reader(DDS_DomainParticipant *self,
                                                                      DDS_Boolean secure);
// Records value as the service-id filter of the user service-request reader, then looks up
// "DDSServiceRequest" on the built-in subscriber (creating both when needed).
DDS_DataReader *DDS_DomainParticipant_lookup_builtin_service_request_readerI(DDS_DomainParticipant *self,
                                                                             DDS_Long value);
DDS_ReturnCode_t DDS_DomainParticipant_get_default_builtin_datareader_qosI(DDS_DomainParticipant *self,
                                                                           DDS_DataReaderQos *qos,
                                                                           const char *topic_name);
DDS_ReturnCode_t DDS_DomainParticipant_get_default_builtin_datawriter_qosI(DDS_DomainParticipant *self,
                                                                           DDS_DataWriterQos *qos,
                                                                           const char *topic_name);
void DDS_DomainParticipant_set_builtin_defaultsI(DDS_DomainParticipant *self);
// Hands a new built-in reader of "DCPSParticipant", "DCPSPublication", "DCPSSubscription" or
// "DCPSTopic" to discovery; false for any other topic or when discovery refuses it.
bool DDS_DomainParticipant_register_builtin_topic_datareaderI(DDS_DomainParticipant *self, DDS_DataReader *reader);
DDS_ReturnCode_t DDS_DomainParticipant_get_builtin_publication_reader_cache_statusI(DDS_DomainParticipant *self,
                                                                                    DDS_DataReaderCacheStatus *status,
                                                                                    DDS_Boolean clear);
DDS_ReturnCode_t DDS_DomainParticipant_get_builtin_subscription_reader_cache_statusI(
    DDS_DomainParticipant *self, DDS_DataReaderCacheStatus *status, DDS_Boolean clear);
DDS_ReturnCode_t DDS_DomainParticipant_get_builtin_publication_reader_protocol_statusI(
    DDS_DomainParticipant *self, DDS_DataReaderProtocolStatus *status, DDS_Boolean clear);
DDS_ReturnCode_t DDS_DomainParticipant_get_builtin_subscription_reader_protocol_statusI(
    DDS_DomainParticipant *self, DDS_DataReaderProtocolStatus *status, DDS_Boolean clear);
