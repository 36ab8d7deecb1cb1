// The participant factory of the object interface: the one object of the process through which an
// application creates, finds and deletes its participants and reaches the QoS profiles.
//
// Ownership: get_instance makes the factory on first use and gives the same object until
// finalize_instance deletes it (only once no participant is left); the next get_instance makes a
// new one. The factory is never deleted through this pointer. Participants returned by
// create_participant*, lookup_participant* and get_participants belong to the factory; each goes
// with delete_participant. Texts returned by get_default_library, get_default_profile and
// get_default_profile_library belong to the factory and stay valid until the defaults change. A
// type code from get_typecode_from_type_library belongs to the loaded profiles.
#pragma once

#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/dds_participant_config_params.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"
#include "korvane/object_entity_sequences.h"
#include "korvane/object_proxy_type_support.h"

class DDSDomainParticipant;
class DDSDomainParticipantListener;
class DDSDomainParticipantFactory_impl;
class DDSThreadFactory;

class DDSDomainParticipantFactory {
 public:
  // The factory, made on the first call; null when it cannot be made. Safe from any thread.
  static DDSDomainParticipantFactory *get_instance();
  // Deletes the factory: OK when there is none or it went; the function interface's failure code
  // while participants are left (the factory stays usable); ERROR when the process lock fails.
  static DDS_ReturnCode_t finalize_instance();

  DDSDomainParticipantFactory(const DDSDomainParticipantFactory &) = delete;
  DDSDomainParticipantFactory &operator=(const DDSDomainParticipantFactory &) = delete;

  virtual DDSDomainParticipantFactory_impl *get_implI() = 0;
  virtual DDS_DomainParticipantFactory *get_c_factoryI() = 0;
  virtual DDS_ReturnCode_t set_default_participant_qos(const DDS_DomainParticipantQos &qos) = 0;
  virtual DDS_ReturnCode_t set_default_participant_qos_with_profile(const char *library_name,
                                                                    const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_default_participant_qos(DDS_DomainParticipantQos &qos) = 0;
  virtual DDS_ReturnCode_t set_default_library(const char *library_name) = 0;
  virtual const char *get_default_library() = 0;
  virtual DDS_ReturnCode_t set_default_profile(const char *library_name, const char *profile_name) = 0;
  virtual const char *get_default_profile() = 0;
  virtual const char *get_default_profile_library() = 0;
  virtual DDS_ReturnCode_t get_participant_factory_qos_from_profile(DDS_DomainParticipantFactoryQos &qos,
                                                                    const char *library_name,
                                                                    const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_participant_qos_from_profile(DDS_DomainParticipantQos &qos, const char *library_name,
                                                            const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_publisher_qos_from_profile(DDS_PublisherQos &qos, const char *library_name,
                                                          const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_subscriber_qos_from_profile(DDS_SubscriberQos &qos, const char *library_name,
                                                           const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_datawriter_qos_from_profile(DDS_DataWriterQos &qos, const char *library_name,
                                                           const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_datawriter_qos_from_profile_w_topic_name(DDS_DataWriterQos &qos,
                                                                        const char *library_name,
                                                                        const char *profile_name,
                                                                        const char *topic_name) = 0;
  virtual DDS_ReturnCode_t get_datareader_qos_from_profile(DDS_DataReaderQos &qos, const char *library_name,
                                                           const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_datareader_qos_from_profile_w_topic_name(DDS_DataReaderQos &qos,
                                                                        const char *library_name,
                                                                        const char *profile_name,
                                                                        const char *topic_name) = 0;
  virtual DDS_ReturnCode_t get_topic_qos_from_profile(DDS_TopicQos &qos, const char *library_name,
                                                      const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_topic_qos_from_profile_w_topic_name(DDS_TopicQos &qos, const char *library_name,
                                                                   const char *profile_name,
                                                                   const char *topic_name) = 0;
  // The names are copied into the caller's sequence.
  virtual DDS_ReturnCode_t get_qos_profile_libraries(DDS_StringSeq &library_names) = 0;
  virtual DDS_ReturnCode_t get_qos_profiles(DDS_StringSeq &profile_names, const char *library_name) = 0;
  virtual DDS_ReturnCode_t get_type_libraries(DDS_StringSeq &library_names) = 0;
  virtual DDS_TypeCode *get_typecode_from_type_library(const char *library_name, const char *type_name) = 0;
  // A new participant (null on failure); listener stays the application's and must outlive it.
  virtual DDSDomainParticipant *create_participant(DDS_DomainId_t domain_id, const DDS_DomainParticipantQos &qos,
                                                   DDSDomainParticipantListener *listener, DDS_StatusMask mask) = 0;
  // The same with the participant QoS of a profile (a null profile: the default profile and its
  // library; a null library: the default library).
  virtual DDSDomainParticipant *create_participant_with_profile(DDS_DomainId_t domain_id, const char *library_name,
                                                                const char *profile_name,
                                                                DDSDomainParticipantListener *listener,
                                                                DDS_StatusMask mask) = 0;
  // OK for null; the participant must hold no entity of the application's any more.
  virtual DDS_ReturnCode_t delete_participant(DDSDomainParticipant *participant) = 0;
  virtual DDSDomainParticipant *lookup_participant(DDS_DomainId_t domain_id) = 0;
  virtual DDS_ReturnCode_t set_qos(const DDS_DomainParticipantFactoryQos &qos) = 0;
  virtual DDS_ReturnCode_t get_qos(DDS_DomainParticipantFactoryQos &qos) = 0;
  virtual DDS_ReturnCode_t load_profiles() = 0;
  virtual DDS_ReturnCode_t reload_profiles() = 0;
  virtual DDS_ReturnCode_t unload_profiles() = 0;
  virtual DDS_ReturnCode_t unregister_thread() = 0;
  // The participant of a configuration ("library::participant") with every entity it names.
  virtual DDSDomainParticipant *create_participant_from_config(const char *configuration_name) = 0;
  virtual DDSDomainParticipant *create_participant_from_config_w_params(
      const char *configuration_name, const DDS_DomainParticipantConfigParams_t &params) = 0;
  virtual DDSDomainParticipant *lookup_participant_by_name(const char *participant_name) = 0;
  // Keeps register_type_fcn for type_name: a participant made from a configuration that names
  // the type registers it through that function. BAD_PARAMETER for a null function.
  virtual DDS_ReturnCode_t register_type_supportI(DDSRegisterTypeFunction register_type_fcn,
                                                  const char *type_name) = 0;
  // Fills participants with the factory's participants: a sequence that owns its buffer grows to
  // hold them all; a loaned one keeps what fits and gives OUT_OF_RESOURCES.
  virtual DDS_ReturnCode_t get_participants(DDSDomainParticipantSeq &participants) = 0;
  // The application's thread factory makes the threads of participants created afterwards; null
  // restores the middleware's own. The application keeps it alive while those participants live.
  virtual DDS_ReturnCode_t set_thread_factory(DDSThreadFactory *thread_factory) = 0;

 protected:
  DDSDomainParticipantFactory() = default;
  virtual ~DDSDomainParticipantFactory() = default;
};
