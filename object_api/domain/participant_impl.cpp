#include "object_api/domain/participant_impl.h"

#include <new>
#include <strings.h>

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_creation.h"
#include "api/domain/participant_deletion.h"
#include "api/domain/participant_types.h"
#include "api/domain/participant_diagnostics.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_diagnostics.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_discovered.h"
#include "korvane/dds_participant_discovery_control.h"
#include "korvane/dds_participant_durable_subscriptions.h"
#include "korvane/dds_participant_protocol_status.h"
#include "korvane/dds_participant_qos_change.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_property_qos_policy.h"
#include "object_api/domain/flow_controller_impl.h"
#include "object_api/domain/group_routes.h"
#include "object_api/domain/participant_factory_impl.h"
#include "object_api/domain/participant_listener.h"
#include "object_api/domain/participant_routes.h"
#include "object_api/domain/topic_impl.h"
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/pubsub/condition_impl.h"
#include "object_api/typesupport/builtin_type_supports.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;

// A participant QoS released on every way out.
struct LocalParticipantQos {
  DDS_DomainParticipantQos qos;
};

void setWrapperSizes(DDS_UserObjectQosPolicy &policy) {
  auto set = [](DDS_UserObjectSettings_t &settings, std::size_t size) {
    settings.size = static_cast<DDS_Long>(size);
    settings.alignment = 8;
  };
  set(policy.participant_user_object, DDSDomainParticipant_impl::get_user_object_sizeI());
  set(policy.topic_user_object, DDSTopic_impl::get_user_object_sizeI());
  set(policy.content_filtered_topic_user_object, DDSContentFilteredTopic_impl::get_user_object_sizeI());
  set(policy.publisher_user_object, DDSPublisher_impl_get_user_object_sizeI());
  set(policy.data_writer_user_object, DDSDataWriter_impl_get_user_object_sizeI());
  set(policy.subscriber_user_object, DDSSubscriber_impl_get_user_object_sizeI());
  set(policy.data_reader_user_object, DDSDataReader_impl_get_user_object_sizeI());
  set(policy.read_condition_user_object, DDSReadCondition_impl::get_user_object_sizeI());
  set(policy.query_condition_user_object, DDSQueryCondition_impl::get_user_object_sizeI());
  set(policy.index_condition_user_object, DDSIndexCondition_impl::get_user_object_sizeI());
  set(policy.flow_controller_user_object, DDSFlowController_impl::get_user_object_sizeI());
}

// Whether the property switches the registration of the built-in data types off.
bool autoRegisterSwitchedOff(DDS_DomainParticipantQos &qos) {
  const DDS_Property_t *property =
      DDS_PropertyQosPolicyHelper_lookup_property(&qos.property, "dds.builtin_type.auto_register");
  if (property == nullptr || property->value == nullptr) {
    return false;
  }
  return strcasecmp(property->value, "0") == 0 || strcasecmp(property->value, "false") == 0 ||
         strcasecmp(property->value, "no") == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Placement and lookup

DDSDomainParticipant_impl::DDSDomainParticipant_impl(DDSDomainParticipantFactory_impl *factory,
                                                     DDS_DomainParticipant *participant)
    : DDSEntity_impl(&participant->_entity), factory_(factory), participant_(participant),
      registeredTypes_(participant) {}

void *DDSDomainParticipant_impl::operator new(std::size_t, DDS_DomainParticipant *participant) noexcept {
  return participant != nullptr ? DDS_Entity_get_user_objectI(&participant->_entity) : nullptr;
}

DDSDomainParticipant_impl *DDSDomainParticipant_impl::get_participant_implI(DDS_DomainParticipant *participant) {
  return participant != nullptr
             ? static_cast<DDSDomainParticipant_impl *>(DDS_Entity_get_user_objectI(&participant->_entity))
             : nullptr;
}

DDSDomainParticipant *DDSDomainParticipant_impl_interface_ofI(DDS_DomainParticipant *participant) {
  return DDSDomainParticipant_impl::as_application_participantI(
      DDSDomainParticipant_impl::get_participant_implI(participant));
}

DDS_DomainParticipantListener *DDSDomainParticipant_impl::fill_c_listenerI(DDSDomainParticipantListener *listener,
                                                                          DDS_DomainParticipantListener *record) {
  if (listener == nullptr) {
    return nullptr;
  }
  *record = DDSDomainParticipant_listener_recordI(listener);
  return record;
}

// ---------------------------------------------------------------------------------------------
// Creation and deletion

DDSDomainParticipant_impl *DDSDomainParticipant_impl::create_disabledI(
    DDSDomainParticipantFactory_impl *factory, DDS_Boolean *need_enable, DDS_Boolean register_predefined_types,
    DDS_DomainId_t domain_id, const DDS_DomainParticipantQos &qos, DDSDomainParticipantListener *listener,
    DDS_StatusMask mask) {
  static const char *const METHOD = "DDSDomainParticipant_impl::create_disabledI";
  LocalParticipantQos modified;
  DDS_DomainParticipantListener cListenerRecord{};
  DDS_DomainParticipantListener *cListener = fill_c_listenerI(listener, &cListenerRecord);
  DDS_DomainParticipantFactory *cFactory = factory->get_c_factoryI();
  const DDS_ReturnCode_t qosResult =
      &qos == &DDS_PARTICIPANT_QOS_DEFAULT
          ? DDS_DomainParticipantFactory_get_default_participant_qos(cFactory, &modified.qos)
          : DDS_DomainParticipantQos_copy(&modified.qos, &qos);
  if (qosResult != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "participant");
    return nullptr;
  }
  setWrapperSizes(modified.qos.user_object);
  DDS_DomainParticipant *cParticipant = DDS_DomainParticipantFactory_create_participant_disabledI(
      cFactory, need_enable, domain_id, &modified.qos, cListener, mask, nullptr, nullptr, nullptr, nullptr,
      DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE);
  if (cParticipant == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "participant");
    return nullptr;
  }
  auto *impl = new (cParticipant) DDSDomainParticipant_impl(factory, cParticipant);
  DDSDomainParticipant *participant = impl->as_interfaceI();

  if (DDSDomainParticipant_register_builtin_topic_typesI(participant) != DDS_RETCODE_OK) {
    DDSLog_warning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "register built-in type(s)");
  }
  if (impl->lookup_topicdescriptionI("DDSServiceRequest", true) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "service request topic");
    return impl;
  }
  if (register_predefined_types && !autoRegisterSwitchedOff(modified.qos) &&
      DDSDomainParticipant_register_predef_typesI(participant) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "register predef types");
    factory->delete_participant(participant);
    return nullptr;
  }
  return impl;
}

DDSDomainParticipant_impl *DDSDomainParticipant_impl::createI(DDSDomainParticipantFactory_impl *factory,
                                                              DDS_DomainId_t domain_id,
                                                              const DDS_DomainParticipantQos &qos,
                                                              DDSDomainParticipantListener *listener,
                                                              DDS_StatusMask mask) {
  static const char *const METHOD = "DDSDomainParticipant_impl::createI";
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  DDSDomainParticipant_impl *impl =
      create_disabledI(factory, &needEnable, DDS_BOOLEAN_TRUE, domain_id, qos, listener, mask);
  if (impl == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "participant");
    return nullptr;
  }
  if (needEnable && impl->enable() != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: Failed to auto-enable entity");
    deleteI(impl);
    return nullptr;
  }
  return impl;
}

DDS_ReturnCode_t DDSDomainParticipant_impl::deleteI(DDSDomainParticipant_impl *impl) {
  DDS_DomainParticipant *cParticipant = impl->participant_;
  DDS_DomainParticipantFactory *cFactory = impl->factory_->get_c_factoryI();
  // A participant that still contains entities is refused before anything is changed: it stays
  // enabled and keeps its type supports, so it goes on working.
  DDS_ReturnCode_t result =
      DDS_DomainParticipant_check_no_user_entities_leftI(cParticipant, DDS_DomainParticipant_get_workerI(cParticipant));
  if (result != DDS_RETCODE_OK) {
    return result;
  }
  result = DDS_DomainParticipant_disableI(cParticipant);
  if (result != DDS_RETCODE_OK) {
    return result;
  }
  result = impl->unregister_all_types();
  if (result != DDS_RETCODE_OK) {
    return result;
  }
  return DDS_DomainParticipantFactory_delete_participant(cFactory, cParticipant);
}

// The factory's ways in.
DDSDomainParticipant *DDSDomainParticipant_impl_createI(DDSDomainParticipantFactory *factory, DDS_DomainId_t domain_id,
                                                        const DDS_DomainParticipantQos &qos,
                                                        DDSDomainParticipantListener *listener, DDS_StatusMask mask) {
  return DDSDomainParticipant_impl::as_application_participantI(
      DDSDomainParticipant_impl::createI(factory->get_implI(), domain_id, qos, listener, mask));
}
DDSDomainParticipant *DDSDomainParticipant_impl_create_disabledI(DDSDomainParticipantFactory *factory,
                                                                 DDS_DomainId_t domain_id, DDS_Boolean *need_enable,
                                                                 DDS_Boolean register_predefined_types,
                                                                 const DDS_DomainParticipantQos &qos,
                                                                 DDSDomainParticipantListener *listener,
                                                                 DDS_StatusMask mask) {
  DDS_Boolean ignored = DDS_BOOLEAN_FALSE;
  return DDSDomainParticipant_impl::as_application_participantI(DDSDomainParticipant_impl::create_disabledI(
      factory->get_implI(), need_enable != nullptr ? need_enable : &ignored, register_predefined_types, domain_id,
      qos, listener, mask));
}
DDS_ReturnCode_t DDSDomainParticipant_impl_deleteI(DDSDomainParticipant *participant) {
  DDSDomainParticipant_impl *impl = DDSDomainParticipant_impl::get_participant_implI(
      participant != nullptr ? participant->get_c_participantI() : nullptr);
  if (impl == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDSDomainParticipant_impl::deleteI(impl);
}
DDS_DomainParticipant *DDSDomainParticipant_impl_c_participantI(DDSDomainParticipant *participant) {
  return participant != nullptr ? participant->get_c_participantI() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Types

DDS_Boolean DDSDomainParticipant_impl::is_type_registered(const char *type_name) {
  return DDS_DomainParticipant_is_type_registeredI(participant_, type_name);
}

DDS_ReturnCode_t DDSDomainParticipant_impl::register_type(const char *type_name, const PRESTypePlugin *type_plugin,
                                                          void *registration_data, DDS_Boolean record) {
  return registeredTypes_.register_type(type_name, type_plugin, registration_data, record != DDS_BOOLEAN_FALSE,
                                        "DDSDomainParticipant_impl::register_type");
}

DDS_ReturnCode_t DDSDomainParticipant_impl::register_type_supportI(const char *type_name,
                                                                   const PRESTypePlugin *type_plugin, bool *recorded,
                                                                   const char *method) {
  return registeredTypes_.register_type_support(type_name, type_plugin, nullptr, recorded, method);
}

DDS_ReturnCode_t DDSDomainParticipant_impl::unregister_typeI(const char *type_name, bool unregister_c) {
  return registeredTypes_.unregister_typeI(type_name, unregister_c, "DDSDomainParticipant_impl::unregister_typeI");
}

DDS_ReturnCode_t DDSDomainParticipant_impl::unregister_type(const char *type_name) {
  // The list's own hold of the entity lock nests inside a type support's.
  return unregister_typeI(type_name, true);
}

DDS_ReturnCode_t DDSDomainParticipant_impl::unregister_all_types() {
  return registeredTypes_.unregister_all_types("DDSDomainParticipant_impl::unregister_all_types");
}

const DDS_TypeCode *DDSDomainParticipant_impl::get_typecode(const char *type_name) {
  return DDS_DomainParticipant_get_typecode(participant_, type_name);
}

// ---------------------------------------------------------------------------------------------
// Listener

DDS_ReturnCode_t DDSDomainParticipant_impl::set_listener(DDSDomainParticipantListener *listener,
                                                         DDS_StatusMask mask) {
  DDS_DomainParticipantListener record{};
  return DDS_DomainParticipant_set_listener(participant_, fill_c_listenerI(listener, &record), mask);
}

DDSDomainParticipantListener *DDSDomainParticipant_impl::get_listener() {
  DDS_DomainParticipantListener record{};
  DDS_DomainParticipant_get_listenerX(participant_, &record);
  return static_cast<DDSDomainParticipantListener *>(record.as_topiclistener.listener_data);
}

// ---------------------------------------------------------------------------------------------
// Forwarded one to one

DDSDomainParticipantFactory *DDSDomainParticipant_impl::get_participant_factory() { return factory_; }

DDS_ReturnCode_t DDSDomainParticipant_impl::get_default_datawriter_qos(DDS_DataWriterQos &qos) {
  return DDS_DomainParticipant_get_default_datawriter_qos(participant_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_default_datawriter_qos_w_topic_name(DDS_DataWriterQos &qos,
                                                                                   const char *topic_name) {
  return DDS_DomainParticipant_get_default_datawriter_qos_w_topic_name(participant_, &qos, topic_name);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_default_datawriter_qos(const DDS_DataWriterQos &qos) {
  return DDS_DomainParticipant_set_default_datawriter_qos(participant_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_default_datawriter_qos_with_profile(const char *library_name,
                                                                                   const char *profile_name) {
  return DDS_DomainParticipant_set_default_datawriter_qos_with_profile(participant_, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_default_datareader_qos(DDS_DataReaderQos &qos) {
  return DDS_DomainParticipant_get_default_datareader_qos(participant_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_default_datareader_qos_w_topic_name(DDS_DataReaderQos &qos,
                                                                                   const char *topic_name) {
  return DDS_DomainParticipant_get_default_datareader_qos_w_topic_name(participant_, &qos, topic_name);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_default_datareader_qos(const DDS_DataReaderQos &qos) {
  return DDS_DomainParticipant_set_default_datareader_qos(participant_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_default_datareader_qos_with_profile(const char *library_name,
                                                                                   const char *profile_name) {
  return DDS_DomainParticipant_set_default_datareader_qos_with_profile(participant_, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_default_flowcontroller_property(
    DDS_FlowControllerProperty_t &property) {
  return DDS_DomainParticipant_get_default_flowcontroller_property(participant_, &property);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_default_flowcontroller_property(
    const DDS_FlowControllerProperty_t &property) {
  return DDS_DomainParticipant_set_default_flowcontroller_property(participant_, &property);
}
const char *DDSDomainParticipant_impl::get_default_library() {
  return DDS_DomainParticipant_get_default_library(participant_);
}
const char *DDSDomainParticipant_impl::get_default_profile() {
  return DDS_DomainParticipant_get_default_profile(participant_);
}
const char *DDSDomainParticipant_impl::get_default_profile_library() {
  return DDS_DomainParticipant_get_default_profile_library(participant_);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_default_library(const char *library_name) {
  return DDS_DomainParticipant_set_default_library(participant_, library_name);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_default_profile(const char *library_name, const char *profile_name) {
  return DDS_DomainParticipant_set_default_profile(participant_, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_default_topic_qos(DDS_TopicQos &qos) {
  return DDS_DomainParticipant_get_default_topic_qos(participant_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_default_topic_qos_w_topic_name(DDS_TopicQos &qos,
                                                                              const char *topic_name) {
  return DDS_DomainParticipant_get_default_topic_qos_w_topic_name(participant_, &qos, topic_name);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_default_topic_qos(const DDS_TopicQos &qos) {
  return DDS_DomainParticipant_set_default_topic_qos(participant_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_default_topic_qos_with_profile(const char *library_name,
                                                                              const char *profile_name) {
  return DDS_DomainParticipant_set_default_topic_qos_with_profile(participant_, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_default_publisher_qos(DDS_PublisherQos &qos) {
  return DDS_DomainParticipant_get_default_publisher_qos(participant_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_default_publisher_qos(const DDS_PublisherQos &qos) {
  return DDS_DomainParticipant_set_default_publisher_qos(participant_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_default_publisher_qos_with_profile(const char *library_name,
                                                                                  const char *profile_name) {
  return DDS_DomainParticipant_set_default_publisher_qos_with_profile(participant_, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_default_subscriber_qos(DDS_SubscriberQos &qos) {
  return DDS_DomainParticipant_get_default_subscriber_qos(participant_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_default_subscriber_qos(const DDS_SubscriberQos &qos) {
  return DDS_DomainParticipant_set_default_subscriber_qos(participant_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_default_subscriber_qos_with_profile(const char *library_name,
                                                                                   const char *profile_name) {
  return DDS_DomainParticipant_set_default_subscriber_qos_with_profile(participant_, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::ignore_participant(const DDS_InstanceHandle_t &handle) {
  return DDS_DomainParticipant_ignore_participant(participant_, &handle);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::ignore_topic(const DDS_InstanceHandle_t &handle) {
  return DDS_DomainParticipant_ignore_topic(participant_, &handle);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::ignore_publication(const DDS_InstanceHandle_t &handle) {
  return DDS_DomainParticipant_ignore_publication(participant_, &handle);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::ignore_subscription(const DDS_InstanceHandle_t &handle) {
  return DDS_DomainParticipant_ignore_subscription(participant_, &handle);
}
DDS_DomainId_t DDSDomainParticipant_impl::get_domain_id() { return DDS_DomainParticipant_get_domain_id(participant_); }
DDS_ReturnCode_t DDSDomainParticipant_impl::get_current_time(DDS_Time_t &current_time) {
  return DDS_DomainParticipant_get_current_time(participant_, &current_time);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::register_durable_subscription(const DDS_EndpointGroup_t &group,
                                                                         const char *topic_name) {
  return DDS_DomainParticipant_register_durable_subscription(participant_, &group, topic_name);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::delete_durable_subscription(const DDS_EndpointGroup_t &group) {
  return DDS_DomainParticipant_delete_durable_subscription(participant_, &group);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::assert_liveliness() {
  return DDS_DomainParticipant_assert_liveliness(participant_);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::resume_endpoint_discovery(
    const DDS_InstanceHandle_t &remote_participant_handle) {
  return DDS_DomainParticipant_resume_endpoint_discovery(participant_, &remote_participant_handle);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::delete_contained_entities() {
  return DDS_DomainParticipant_delete_contained_entities(participant_);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_discovered_participants(DDS_InstanceHandleSeq &participant_handles) {
  return DDS_DomainParticipant_get_discovered_participants(participant_, &participant_handles);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_discovered_participant_data(
    DDS_ParticipantBuiltinTopicData &participant_data, const DDS_InstanceHandle_t &participant_handle) {
  return DDS_DomainParticipant_get_discovered_participant_data(participant_, &participant_data, &participant_handle);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_discovered_topics(DDS_InstanceHandleSeq &topic_handles) {
  return DDS_DomainParticipant_get_discovered_topics(participant_, &topic_handles);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_discovered_topic_data(DDS_TopicBuiltinTopicData &topic_data,
                                                                     const DDS_InstanceHandle_t &topic_handle) {
  return DDS_DomainParticipant_get_discovered_topic_data(participant_, &topic_data, &topic_handle);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_publications(DDS_InstanceHandleSeq &publication_handles,
                                                            DDS_Boolean include_local_endpoints) {
  return DDS_DomainParticipant_get_publications(participant_, &publication_handles, include_local_endpoints);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_publication_data(DDS_PublicationBuiltinTopicData &publication_data,
                                                                const DDS_InstanceHandle_t &publication_handle) {
  return DDS_DomainParticipant_get_publication_data(participant_, &publication_data, &publication_handle);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_subscriptions(DDS_InstanceHandleSeq &subscription_handles,
                                                             DDS_Boolean include_local_endpoints) {
  return DDS_DomainParticipant_get_subscriptions(participant_, &subscription_handles, include_local_endpoints);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_subscription_data(
    DDS_SubscriptionBuiltinTopicData &subscription_data, const DDS_InstanceHandle_t &subscription_handle) {
  return DDS_DomainParticipant_get_subscription_data(participant_, &subscription_data, &subscription_handle);
}
DDS_Boolean DDSDomainParticipant_impl::contains_entity(const DDS_InstanceHandle_t &a_handle) {
  return DDS_DomainParticipant_contains_entity(participant_, &a_handle);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_participant_protocol_status(
    DDS_DomainParticipantProtocolStatus &status) {
  return DDS_DomainParticipant_get_participant_protocol_status(participant_, &status);
}
void DDSDomainParticipant_impl::start_database_interactive_shellI() {
  DDS_DomainParticipant_start_database_interactive_shellI(participant_);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_qos(const DDS_DomainParticipantQos &qos) {
  return DDS_DomainParticipant_set_qos(participant_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::set_qos_with_profile(const char *library_name, const char *profile_name) {
  return DDS_DomainParticipant_set_qos_with_profile(participant_, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_qos(DDS_DomainParticipantQos &qos) {
  return DDS_DomainParticipant_get_qos(participant_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::add_peer(const char *peer_descriptor_string) {
  return DDS_DomainParticipant_add_peer(participant_, peer_descriptor_string);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::remove_peer(const char *peer_descriptor_string) {
  return DDS_DomainParticipant_remove_peer(participant_, peer_descriptor_string);
}
