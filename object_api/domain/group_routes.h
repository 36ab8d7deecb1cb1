// What the participant asks of the group and endpoint wrappers: their creation, wrapping and
// deletion, their endpoint operations and the sizes of their areas. Each is defined with its
// wrapper's class.
#pragma once

#include <cstddef>

#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_Publisher;
struct DDS_Subscriber;
class DDSDataReader;
class DDSDataReaderListener;
class DDSDataWriter;
class DDSDataWriterListener;
class DDSPublisher;
class DDSPublisherListener;
class DDSSubscriber;
class DDSSubscriberListener;
class DDSTopic;
class DDSTopicDescription;

// The bytes each wrapper needs in its entity's user object.
std::size_t DDSPublisher_impl_get_user_object_sizeI();
std::size_t DDSSubscriber_impl_get_user_object_sizeI();
std::size_t DDSDataWriter_impl_get_user_object_sizeI();
std::size_t DDSDataReader_impl_get_user_object_sizeI();

// A new publisher of participant; with need_enable null it is enabled as the QoS says, else
// never (*need_enable then tells whether it should be). Null on failure.
DDSPublisher *DDSPublisher_impl_createI(DDS_DomainParticipant *participant, DDS_Boolean *need_enable,
                                        const DDS_PublisherQos &qos, DDSPublisherListener *listener,
                                        DDS_StatusMask mask);
// OK for a null publisher and for one without an implementation.
DDS_ReturnCode_t DDSPublisher_impl_deleteI(DDS_DomainParticipant *participant, DDSPublisher *publisher);
// The wrapper built in an existing publisher's user object; null for null.
DDSPublisher *DDSPublisher_impl_wrapI(DDS_Publisher *publisher);
// The wrapper a publisher already has; null for null and without one.
DDSPublisher *DDSPublisher_impl_interface_ofI(DDS_Publisher *publisher);
// The publisher's create_datawriter, create_datawriter_with_profile and delete_datawriter.
DDSDataWriter *DDSPublisher_impl_create_datawriterI(DDSPublisher *publisher, DDSTopic *topic,
                                                    const DDS_DataWriterQos &qos, DDSDataWriterListener *listener,
                                                    DDS_StatusMask mask);
DDSDataWriter *DDSPublisher_impl_create_datawriter_with_profileI(DDSPublisher *publisher, DDSTopic *topic,
                                                                 const char *library_name, const char *profile_name,
                                                                 DDSDataWriterListener *listener,
                                                                 DDS_StatusMask mask);
DDS_ReturnCode_t DDSPublisher_impl_delete_datawriterI(DDSPublisher *publisher, DDSDataWriter *writer);

// The same for subscribers and readers.
DDSSubscriber *DDSSubscriber_impl_createI(DDS_DomainParticipant *participant, DDS_Boolean *need_enable,
                                          const DDS_SubscriberQos &qos, DDSSubscriberListener *listener,
                                          DDS_StatusMask mask);
DDS_ReturnCode_t DDSSubscriber_impl_deleteI(DDS_DomainParticipant *participant, DDSSubscriber *subscriber);
DDSSubscriber *DDSSubscriber_impl_wrapI(DDS_Subscriber *subscriber);
DDSDataReader *DDSSubscriber_impl_create_datareaderI(DDSSubscriber *subscriber, DDSTopicDescription *topic,
                                                     const DDS_DataReaderQos &qos, DDSDataReaderListener *listener,
                                                     DDS_StatusMask mask);
DDSDataReader *DDSSubscriber_impl_create_datareader_with_profileI(DDSSubscriber *subscriber,
                                                                  DDSTopicDescription *topic,
                                                                  const char *library_name,
                                                                  const char *profile_name,
                                                                  DDSDataReaderListener *listener,
                                                                  DDS_StatusMask mask);
DDS_ReturnCode_t DDSSubscriber_impl_delete_datareaderI(DDSSubscriber *subscriber, DDSDataReader *reader);
