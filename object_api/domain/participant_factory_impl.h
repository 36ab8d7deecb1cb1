// The participant factory's implementation over the function interface's factory, which owns the
// participant list, the factory QoS, the profiles and the configurations. This layer adds the
// installation of its plug-in entries and of the wrapper-finalize record, and the turning of
// function-interface participants into the participants the application holds.
#pragma once

#include "korvane/dds_factory_plugin_support.h"
#include "korvane/object_participant_factory.h"

class DDSDomainParticipantFactory_impl : public DDSDomainParticipantFactory {
 public:
  // A new implementation over c_factory with its plug-in entries and finalize record installed;
  // null (nothing left behind but c_factory, which the caller deletes) on failure.
  static DDSDomainParticipantFactory_impl *createI(DDS_DomainParticipantFactory *c_factory);
  // Deletes the function-interface factory, the version object and impl; the function
  // interface's failure code (impl kept) while participants are left. OK for null.
  static DDS_ReturnCode_t deleteI(DDSDomainParticipantFactory_impl *impl);
  // The singleton's creation over a new function-interface factory, with the version text as its
  // welcome (null: the object interface's); null when either cannot be made.
  static DDSDomainParticipantFactory *create_instanceI(const char *version_text);
  static DDS_ReturnCode_t delete_instanceI(DDSDomainParticipantFactory *factory);

  DDSDomainParticipantFactory_impl *get_implI() override { return this; }
  DDS_DomainParticipantFactory *get_c_factoryI() override { return factory_; }
  DDS_ReturnCode_t set_default_participant_qos(const DDS_DomainParticipantQos &qos) override;
  DDS_ReturnCode_t set_default_participant_qos_with_profile(const char *library_name,
                                                            const char *profile_name) override;
  DDS_ReturnCode_t get_default_participant_qos(DDS_DomainParticipantQos &qos) override;
  DDS_ReturnCode_t set_default_library(const char *library_name) override;
  const char *get_default_library() override;
  DDS_ReturnCode_t set_default_profile(const char *library_name, const char *profile_name) override;
  const char *get_default_profile() override;
  const char *get_default_profile_library() override;
  DDS_ReturnCode_t get_participant_factory_qos_from_profile(DDS_DomainParticipantFactoryQos &qos,
                                                            const char *library_name,
                                                            const char *profile_name) override;
  DDS_ReturnCode_t get_participant_qos_from_profile(DDS_DomainParticipantQos &qos, const char *library_name,
                                                    const char *profile_name) override;
  DDS_ReturnCode_t get_publisher_qos_from_profile(DDS_PublisherQos &qos, const char *library_name,
                                                  const char *profile_name) override;
  DDS_ReturnCode_t get_subscriber_qos_from_profile(DDS_SubscriberQos &qos, const char *library_name,
                                                   const char *profile_name) override;
  DDS_ReturnCode_t get_datawriter_qos_from_profile(DDS_DataWriterQos &qos, const char *library_name,
                                                   const char *profile_name) override;
  DDS_ReturnCode_t get_datawriter_qos_from_profile_w_topic_name(DDS_DataWriterQos &qos, const char *library_name,
                                                                const char *profile_name,
                                                                const char *topic_name) override;
  DDS_ReturnCode_t get_datareader_qos_from_profile(DDS_DataReaderQos &qos, const char *library_name,
                                                   const char *profile_name) override;
  DDS_ReturnCode_t get_datareader_qos_from_profile_w_topic_name(DDS_DataReaderQos &qos, const char *library_name,
                                                                const char *profile_name,
                                                                const char *topic_name) override;
  DDS_ReturnCode_t get_topic_qos_from_profile(DDS_TopicQos &qos, const char *library_name,
                                              const char *profile_name) override;
  DDS_ReturnCode_t get_topic_qos_from_profile_w_topic_name(DDS_TopicQos &qos, const char *library_name,
                                                           const char *profile_name, const char *topic_name) override;
  DDS_ReturnCode_t get_qos_profile_libraries(DDS_StringSeq &library_names) override;
  DDS_ReturnCode_t get_qos_profiles(DDS_StringSeq &profile_names, const char *library_name) override;
  DDS_ReturnCode_t get_type_libraries(DDS_StringSeq &library_names) override;
  DDS_TypeCode *get_typecode_from_type_library(const char *library_name, const char *type_name) override;
  DDSDomainParticipant *create_participant(DDS_DomainId_t domain_id, const DDS_DomainParticipantQos &qos,
                                           DDSDomainParticipantListener *listener, DDS_StatusMask mask) override;
  DDSDomainParticipant *create_participant_with_profile(DDS_DomainId_t domain_id, const char *library_name,
                                                        const char *profile_name,
                                                        DDSDomainParticipantListener *listener,
                                                        DDS_StatusMask mask) override;
  DDS_ReturnCode_t delete_participant(DDSDomainParticipant *participant) override;
  DDSDomainParticipant *lookup_participant(DDS_DomainId_t domain_id) override;
  DDS_ReturnCode_t set_qos(const DDS_DomainParticipantFactoryQos &qos) override;
  DDS_ReturnCode_t get_qos(DDS_DomainParticipantFactoryQos &qos) override;
  DDS_ReturnCode_t load_profiles() override;
  DDS_ReturnCode_t reload_profiles() override;
  DDS_ReturnCode_t unload_profiles() override;
  DDS_ReturnCode_t unregister_thread() override;
  DDSDomainParticipant *create_participant_from_config(const char *configuration_name) override;
  DDSDomainParticipant *create_participant_from_config_w_params(
      const char *configuration_name, const DDS_DomainParticipantConfigParams_t &params) override;
  DDSDomainParticipant *lookup_participant_by_name(const char *participant_name) override;
  DDS_ReturnCode_t register_type_supportI(DDSRegisterTypeFunction register_type_fcn,
                                          const char *type_name) override;
  DDS_ReturnCode_t get_participants(DDSDomainParticipantSeq &participants) override;
  DDS_ReturnCode_t set_thread_factory(DDSThreadFactory *thread_factory) override;

  virtual DDSDomainParticipantFactory *get_impl2I() { return this; }
  virtual DDSDomainParticipant *create_participant_disabled(DDS_DomainId_t domain_id, DDS_Boolean *need_enable,
                                                            DDS_Boolean register_predefined_types,
                                                            const DDS_DomainParticipantQos &qos,
                                                            DDSDomainParticipantListener *listener,
                                                            DDS_StatusMask mask);
  virtual DDSDomainParticipant *create_participant_disabled_with_profile(DDS_DomainId_t domain_id,
                                                                         DDS_Boolean *need_enable,
                                                                         DDS_Boolean register_predefined_types,
                                                                         const char *library_name,
                                                                         const char *profile_name,
                                                                         DDSDomainParticipantListener *listener,
                                                                         DDS_StatusMask mask);
  // The record whose entries release the wrappers' parts of finalized entities.
  virtual const DDS_WrapperFinalizeListener *get_default_finalize_listenerI() { return &finalizeListener_; }
  virtual DDSDomainParticipant *create_participant_with_profileI(DDS_DomainId_t domain_id, DDS_Boolean *need_enable,
                                                                 DDS_Boolean register_predefined_types,
                                                                 const char *library_name, const char *profile_name,
                                                                 DDSDomainParticipantListener *listener,
                                                                 DDS_StatusMask mask, bool enabled,
                                                                 const char *method);

 protected:
  ~DDSDomainParticipantFactory_impl() override = default;

 private:
  DDSDomainParticipantFactory_impl() = default;

  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_WrapperFinalizeListener finalizeListener_{};
};
