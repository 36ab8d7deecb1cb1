// The QoS provider: the holder of every QoS profile document of the process as one XML object
// tree. It loads the documents in a fixed order (the built-in profiles, the installation's
// document, those named by ZOVA_QOS_PROFILES, those of the working directory, then the URLs and
// the text of its profile policy), answers the QoS of any profile, lists libraries and profiles,
// and loads, saves and unloads single elements of the tree. No operation takes a lock: the owner
// serializes every call.
#pragma once

#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"

struct DDS_QosProvider;
struct DDS_XMLParser;

// Object. New copies the policy and makes the configuration parser; nothing is loaded yet (null
// after "!precondition" for a null policy, or when the allocation or the parser fails).
DDS_QosProvider *DDS_QosProvider_new(const DDS_ProfileQosPolicy *profileQosPolicy);
DDS_Boolean DDS_QosProvider_initialize(DDS_QosProvider *self, const DDS_ProfileQosPolicy *profileQosPolicy);
void DDS_QosProvider_finalize(DDS_QosProvider *self);
void DDS_QosProvider_delete(DDS_QosProvider *self);
DDS_XMLParser *DDS_QosProvider_get_xml_parser(DDS_QosProvider *self);
// The root of the loaded tree; null while nothing is loaded.
DDS_XMLObject *DDS_QosProvider_get_xml_root(DDS_QosProvider *self);
// Copies of the policy out of and into the provider; a set takes effect at the next load. A copy
// that fails keeps the destination's old policy (logged).
void DDS_QosProvider_get_profile_qos(DDS_QosProvider *self, DDS_ProfileQosPolicy *profileQosPolicy);
void DDS_QosProvider_set_profile_qos(DDS_QosProvider *self, const DDS_ProfileQosPolicy *profileQosPolicy);
// TRUE when a tree is loaded; FALSE for a null provider.
DDS_Boolean DDS_QosProvider_are_profiles_loaded(DDS_QosProvider *self);

// Listings (they load on first use). Names of the qos_library elements, of the type_library and
// types elements, and of the qos_profile elements of a library (null: the default profile's
// library), in document order. A sequence that lends its strings gets a name only when it fits
// the lent string; a longer one is OUT_OF_RESOURCES with the length 0.
DDS_ReturnCode_t DDS_QosProvider_get_qos_profile_libraries(DDS_QosProvider *self, DDS_StringSeq *library_names);
DDS_ReturnCode_t DDS_QosProvider_get_type_libraries(DDS_QosProvider *self, DDS_StringSeq *library_names);
DDS_ReturnCode_t DDS_QosProvider_get_qos_profiles(DDS_QosProvider *self, DDS_StringSeq *profile_names,
                                                  const char *library_name);
// The type code of a type of a type library (null: the default library); owned by the tree.
DDS_TypeCode *DDS_QosProvider_get_typecode_from_type_library(DDS_QosProvider *self, const char *library_name,
                                                            const char *type_name);

// Single elements, named by full names without the leading "::" ("" the root, "types" the first
// types element). Load parses xml_element_str below the parent and gives in
// xml_element_full_name the full name of the last top-level element the text created or
// continued (owned by the tree). Unload refuses, with PRECONDITION_NOT_MET, a subtree that holds
// what an object outside it refers to.
DDS_ReturnCode_t DDS_QosProvider_load_xml_element(DDS_QosProvider *self, const char **xml_element_full_name,
                                                  const char *xml_parent_full_name, const char *xml_element_str);
DDS_ReturnCode_t DDS_QosProvider_save_xml_element(DDS_QosProvider *self, QEXXMLSaveContext *context,
                                                  const char *xml_element_full_name);
DDS_ReturnCode_t DDS_QosProvider_save_xml_element_children(DDS_QosProvider *self, QEXXMLSaveContext *context,
                                                           const char *xml_element_full_name);
DDS_ReturnCode_t DDS_QosProvider_unload_xml_element(DDS_QosProvider *self, const char *xml_element_full_name);

// Default names: the provider's own strings, or null.
const char *DDS_QosProvider_get_default_library(DDS_QosProvider *self);
const char *DDS_QosProvider_get_default_profile(DDS_QosProvider *self);
const char *DDS_QosProvider_get_default_profile_library(DDS_QosProvider *self);
DDS_ReturnCode_t DDS_QosProvider_set_default_library(DDS_QosProvider *self, const char *library_name);
DDS_ReturnCode_t DDS_QosProvider_set_default_profile(DDS_QosProvider *self, const char *library_name,
                                                     const char *profile_name);

// QoS of a profile (or of a QoS element standing in a library) copied into the caller's
// initialized structure; names null take the defaults. OK, BAD_PARAMETER, ERROR (not found) or
// the copy's code.
DDS_ReturnCode_t DDS_QosProvider_get_participant_factory_qos_from_profile(DDS_QosProvider *self,
                                                                          DDS_DomainParticipantFactoryQos *qos,
                                                                          const char *library_name,
                                                                          const char *profile_name);
DDS_ReturnCode_t DDS_QosProvider_get_participant_qos_from_profile(DDS_QosProvider *self, DDS_DomainParticipantQos *qos,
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

// The QoS of the tree's default profile, held by the tree (valid until the next load, unload or
// set); null when nothing is loaded or no default gives one. set_flags (may be null) receives
// whether the element gave entity_factory and logging.
DDS_DomainParticipantQos *DDS_QosProvider_get_default_participant_qos(DDS_QosProvider *self);
DDS_DomainParticipantFactoryQos *DDS_QosProvider_get_default_participant_factory_qos(DDS_QosProvider *self,
                                                                                     DDS_Long *set_flags);
