// Profile lookup of the QoS provider: which object of the loaded tree a library and a profile name
// designate, the provider's default library and default profile, the entity QoS a profile gives,
// and the participant and participant-factory QoS of the tree's default profile. Names are passed
// separately and compared exactly; the provider loads its documents (reload FALSE) before a profile
// lookup, a set of a default and the QoS getters, never before the two plain lookups.
#pragma once

#include "korvane/dds_factory_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"

struct DDS_QosProvider;

// The provider's own default names (the caller must not free them), or null.
const char *DDS_QosProvider_get_default_library(DDS_QosProvider *self);
const char *DDS_QosProvider_get_default_profile(DDS_QosProvider *self);
const char *DDS_QosProvider_get_default_profile_library(DDS_QosProvider *self);
// A null library name clears the default library; any other must name a qos_library.
DDS_ReturnCode_t DDS_QosProvider_set_default_library(DDS_QosProvider *self, const char *library_name);
// A null profile name clears both the default profile and its library; a null library name stands
// for the default library.
DDS_ReturnCode_t DDS_QosProvider_set_default_profile(DDS_QosProvider *self, const char *library_name,
                                                     const char *profile_name);

// The qos_library of that name, or null (also when nothing is loaded; nothing is loaded here).
DDS_XMLObject *DDS_QosProvider_lookup_libraryI(DDS_QosProvider *self, const char *library_name);
// The object of that name in a qos_library (a profile or a QoS element) or a type library (a type),
// or null.
DDS_XMLObject *DDS_QosProvider_lookup_objectI(DDS_QosProvider *self, const char *library_name,
                                              const char *object_name);
// The object designated after loading and after the defaults fill in missing names, or null.
DDS_XMLObject *DDS_QosProvider_get_profile_xml_objectI(DDS_QosProvider *self, const char *library_name,
                                                       const char *profile_name);
// The object the tree marks is_default_qos, unless the provider ignores the marks; or null.
DDS_XMLObject *DDS_QosProvider_get_default_qos_profileI(DDS_QosProvider *self);

// Copies the QoS of one kind that the designated profile gives into the caller's initialized
// structure: OK; BAD_PARAMETER for a null provider; ERROR when nothing is designated; the copy's
// own code when the copy fails.
DDS_ReturnCode_t DDS_QosProvider_get_participant_factory_qos_from_profile(DDS_QosProvider *self,
                                                                          DDS_DomainParticipantFactoryQos *qos,
                                                                          const char *library_name,
                                                                          const char *profile_name);
DDS_ReturnCode_t DDS_QosProvider_get_participant_qos_from_profile(DDS_QosProvider *self,
                                                                  DDS_DomainParticipantQos *qos,
                                                                  const char *library_name, const char *profile_name);
DDS_ReturnCode_t DDS_QosProvider_get_topic_qos_from_profile(DDS_QosProvider *self, DDS_TopicQos *qos,
                                                            const char *library_name, const char *profile_name,
                                                            const char *topic_name);
DDS_ReturnCode_t DDS_QosProvider_get_publisher_qos_from_profile(DDS_QosProvider *self, DDS_PublisherQos *qos,
                                                                const char *library_name, const char *profile_name);
DDS_ReturnCode_t DDS_QosProvider_get_subscriber_qos_from_profile(DDS_QosProvider *self, DDS_SubscriberQos *qos,
                                                                 const char *library_name, const char *profile_name);
DDS_ReturnCode_t DDS_QosProvider_get_datawriter_qos_from_profile(DDS_QosProvider *self, DDS_DataWriterQos *qos,
                                                                 const char *library_name, const char *profile_name,
                                                                 const char *topic_name);
DDS_ReturnCode_t DDS_QosProvider_get_datareader_qos_from_profile(DDS_QosProvider *self, DDS_DataReaderQos *qos,
                                                                 const char *library_name, const char *profile_name,
                                                                 const char *topic_name);

// The QoS held by the tree's default profile (not a copy; valid until the next load, unload or
// set), or null; nothing is loaded here. setFlags (may be null) points to two entries: whether the
// answering element gave entity_factory, and whether it gave logging.
DDS_DomainParticipantQos *DDS_QosProvider_get_default_participant_qos(DDS_QosProvider *self);
DDS_DomainParticipantFactoryQos *DDS_QosProvider_get_default_participant_factory_qos(DDS_QosProvider *self,
                                                                                     DDS_Long *setFlags);
