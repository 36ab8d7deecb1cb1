// The participant factory's view of the QoS profile documents: the default participant QoS, the
// loading, reloading and unloading of the documents, the default library and profile, the name
// lists, single XML elements, the entity lookup by built-in topic key and the QoS of every entity
// kind read from a named profile.
#pragma once

#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_Entity;
struct QEXXMLSaveContext;

// Stands for the default wherever a participant QoS is expected; only its address has a meaning.
// Given to set_default_participant_qos it stands for the built-in defaults.
extern const DDS_DomainParticipantQos DDS_PARTICIPANT_QOS_USE_DEFAULT;

// The default participant QoS. get loads the documents first (a default they mark is then in
// effect) and copies the default out under the factory lock; set checks the QoS for consistency
// (INCONSISTENT_POLICY) and replaces the default only when the whole copy succeeded, so a failed
// copy keeps the old default. with_profile stores the participant QoS of a profile (null names:
// the default profile in its own library, or the default library).
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_default_participant_qos(DDS_DomainParticipantFactory *self,
                                                                         DDS_DomainParticipantQos *qos);
DDS_ReturnCode_t DDS_DomainParticipantFactory_set_default_participant_qos(DDS_DomainParticipantFactory *self,
                                                                         const DDS_DomainParticipantQos *qos);
DDS_ReturnCode_t DDS_DomainParticipantFactory_set_default_participant_qos_with_profile(
    DDS_DomainParticipantFactory *self, const char *library_name, const char *profile_name);

// The documents: load does nothing when they are loaded; reload reads every source again; both
// then take the documents' defaults into the factory. unload discards them; the next operation
// that needs them loads them again.
DDS_ReturnCode_t DDS_DomainParticipantFactory_load_profiles(DDS_DomainParticipantFactory *self);
DDS_ReturnCode_t DDS_DomainParticipantFactory_reload_profiles(DDS_DomainParticipantFactory *self);
DDS_ReturnCode_t DDS_DomainParticipantFactory_unload_profiles(DDS_DomainParticipantFactory *self);

// Default library and profile: the provider's own copies, or null. A null name clears.
const char *DDS_DomainParticipantFactory_get_default_library(DDS_DomainParticipantFactory *self);
const char *DDS_DomainParticipantFactory_get_default_profile(DDS_DomainParticipantFactory *self);
const char *DDS_DomainParticipantFactory_get_default_profile_library(DDS_DomainParticipantFactory *self);
DDS_ReturnCode_t DDS_DomainParticipantFactory_set_default_library(DDS_DomainParticipantFactory *self,
                                                                 const char *library_name);
DDS_ReturnCode_t DDS_DomainParticipantFactory_set_default_profile(DDS_DomainParticipantFactory *self,
                                                                 const char *library_name, const char *profile_name);

// Name lists, in document order; with nothing loaded after the load the sequence stays as it was.
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_qos_profile_libraries(DDS_DomainParticipantFactory *self,
                                                                       DDS_StringSeq *library_names);
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_qos_profiles(DDS_DomainParticipantFactory *self,
                                                              DDS_StringSeq *profile_names, const char *library_name);
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_type_libraries(DDS_DomainParticipantFactory *self,
                                                                DDS_StringSeq *library_names);
// The type code of a type of a type library, owned by the documents; null on any failure.
DDS_TypeCode *DDS_DomainParticipantFactory_get_typecode_from_type_library(DDS_DomainParticipantFactory *self,
                                                                         const char *library_name,
                                                                         const char *type_name);

// Single elements of the loaded documents (they do not load them). load and unload take the
// documents' defaults into the factory afterwards; save writes the XML text into the context.
DDS_ReturnCode_t DDS_DomainParticipantFactory_load_xml_element(DDS_DomainParticipantFactory *self,
                                                              const char **xml_element_full_name,
                                                              const char *xml_parent_full_name,
                                                              const char *xml_element_str);
DDS_ReturnCode_t DDS_DomainParticipantFactory_unload_xml_element(DDS_DomainParticipantFactory *self,
                                                                const char *xml_element_full_name);
DDS_ReturnCode_t DDS_DomainParticipantFactory_save_xml_element(DDS_DomainParticipantFactory *self,
                                                              QEXXMLSaveContext *context,
                                                              const char *xml_element_full_name);
DDS_ReturnCode_t DDS_DomainParticipantFactory_save_xml_element_children(DDS_DomainParticipantFactory *self,
                                                                       QEXXMLSaveContext *context,
                                                                       const char *xml_element_full_name);

// The local participant, or the entity of a local participant, with the given built-in topic
// key; null when none.
DDS_Entity *DDS_DomainParticipantFactory_lookup_entity(DDS_DomainParticipantFactory *self,
                                                       const DDS_BuiltinTopicKey_t *key);

// The QoS of one entity kind from a profile (null names: the defaults), copied into the caller's
// initialized structure under the factory lock. The topic-name forms choose among the profile's
// elements by their topic filters.
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_participant_factory_qos_from_profile(
    DDS_DomainParticipantFactory *self, DDS_DomainParticipantFactoryQos *qos, const char *library_name,
    const char *profile_name);
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_participant_qos_from_profile(DDS_DomainParticipantFactory *self,
                                                                              DDS_DomainParticipantQos *qos,
                                                                              const char *library_name,
                                                                              const char *profile_name);
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_publisher_qos_from_profile(DDS_DomainParticipantFactory *self,
                                                                            DDS_PublisherQos *qos,
                                                                            const char *library_name,
                                                                            const char *profile_name);
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_subscriber_qos_from_profile(DDS_DomainParticipantFactory *self,
                                                                             DDS_SubscriberQos *qos,
                                                                             const char *library_name,
                                                                             const char *profile_name);
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_topic_qos_from_profile(DDS_DomainParticipantFactory *self,
                                                                        DDS_TopicQos *qos, const char *library_name,
                                                                        const char *profile_name);
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_topic_qos_from_profile_w_topic_name(
    DDS_DomainParticipantFactory *self, DDS_TopicQos *qos, const char *library_name, const char *profile_name,
    const char *topic_name);
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_datawriter_qos_from_profile(DDS_DomainParticipantFactory *self,
                                                                             DDS_DataWriterQos *qos,
                                                                             const char *library_name,
                                                                             const char *profile_name);
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_datawriter_qos_from_profile_w_topic_name(
    DDS_DomainParticipantFactory *self, DDS_DataWriterQos *qos, const char *library_name, const char *profile_name,
    const char *topic_name);
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_datareader_qos_from_profile(DDS_DomainParticipantFactory *self,
                                                                             DDS_DataReaderQos *qos,
                                                                             const char *library_name,
                                                                             const char *profile_name);
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_datareader_qos_from_profile_w_topic_name(
    DDS_DomainParticipantFactory *self, DDS_DataReaderQos *qos, const char *library_name, const char *profile_name,
    const char *topic_name);
