#include "object_api/domain/participant_factory_impl.h"

#include <atomic>
#include <memory>
#include <new>

#include "api/base/api_log.h"
#include "api/domain/participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/object_version.h"
#include "object_api/domain/factory_plugin_support.h"
#include "object_api/domain/finalize_hooks.h"
#include "object_api/domain/flow_controller_impl.h"
#include "object_api/domain/participant_routes.h"
#include "object_api/domain/thread_factory_forwarding.h"
#include "object_api/domain/topic_impl.h"
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/pubsub/condition_impl.h"
#include "platform/global_lock.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;

// The process's factory. The flag is set (release) only once the instance is stored and cleared
// under the global lock; a set flag read without the lock stays true until finalize_instance.
std::atomic<DDSDomainParticipantFactory_impl *> g_instance{nullptr};
std::atomic<bool> g_instanceCreated{false};

DDS_WrapperFinalizeEntry entry(DDS_WrapperFinalizeFunction finalize) { return DDS_WrapperFinalizeEntry{finalize, nullptr}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The singleton

DDSDomainParticipantFactory *DDSDomainParticipantFactory::get_instance() {
  static const char *const METHOD = "DDSDomainParticipantFactory::get_instance";
  if (g_instanceCreated.load(std::memory_order_acquire)) {
    return g_instance.load(std::memory_order_acquire)->get_impl2I();
  }
  if (QEXOsapi_takeGlobalLock() != 0) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "QEXOsapi_global_lock");
    return nullptr;
  }
  DDSDomainParticipantFactory *result = nullptr;
  if (!g_instanceCreated.load(std::memory_order_relaxed)) {
    DDSDomainParticipantFactory *created =
        DDSDomainParticipantFactory_impl::create_instanceI(ZOVAConfigVersion::get_cpp_api_build_string());
    if (created == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "participant factory");
    } else {
      g_instance.store(created->get_implI(), std::memory_order_release);
      g_instanceCreated.store(true, std::memory_order_release);
    }
  }
  if (g_instanceCreated.load(std::memory_order_relaxed)) {
    result = g_instance.load(std::memory_order_relaxed)->get_impl2I();
  }
  if (QEXOsapi_giveGlobalLock() != 0) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "QEXOsapi_global_unlock");
  }
  return result;
}

DDS_ReturnCode_t DDSDomainParticipantFactory::finalize_instance() {
  static const char *const METHOD = "DDSDomainParticipantFactory::finalize_instance";
  if (!g_instanceCreated.load(std::memory_order_acquire)) {
    return DDS_RETCODE_OK;
  }
  if (QEXOsapi_takeGlobalLock() != 0) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "participant factory");
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  DDSDomainParticipantFactory_impl *instance = g_instance.load(std::memory_order_relaxed);
  if (instance != nullptr) {
    result = DDSDomainParticipantFactory_impl::delete_instanceI(instance->get_impl2I());
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "participant factory");
    } else {
      g_instanceCreated.store(false, std::memory_order_release);
      g_instance.store(nullptr, std::memory_order_release);
    }
  }
  if (QEXOsapi_giveGlobalLock() != 0) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "QEXOsapi_global_unlock");
  }
  return result;
}

DDSDomainParticipantFactory *DDSDomainParticipantFactory_impl::create_instanceI(const char *version_text) {
  static const char *const METHOD = "DDSDomainParticipantFactory::create_instanceI";
  if (version_text == nullptr) {
    version_text = ZOVAConfigVersion::get_cpp_api_build_string();
  }
  DDS_DomainParticipantFactory *cFactory = DDS_DomainParticipantFactory_newI(version_text);
  if (cFactory == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "participant factory infrastructure");
    return nullptr;
  }
  DDSDomainParticipantFactory_impl *impl = createI(cFactory);
  if (impl == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "participant factory");
    DDS_DomainParticipantFactory_deleteI(cFactory);
    return nullptr;
  }
  return impl->get_impl2I();
}

DDS_ReturnCode_t DDSDomainParticipantFactory_impl::delete_instanceI(DDSDomainParticipantFactory *factory) {
  static const char *const METHOD = "DDSDomainParticipantFactory::delete_instanceI";
  if (factory == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDS_ReturnCode_t result = deleteI(factory->get_implI());
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "participant factory");
  }
  return result;
}

DDSDomainParticipantFactory_impl *DDSDomainParticipantFactory_impl::createI(DDS_DomainParticipantFactory *c_factory) {
  static const char *const METHOD = "DDSDomainParticipantFactory_impl::createI";
  auto *impl = new (std::nothrow) DDSDomainParticipantFactory_impl();
  if (impl == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "DDSDomainParticipantFactory_impl");
    return nullptr;
  }
  impl->factory_ = c_factory;
  DDS_WrapperFinalizeListener &l = impl->finalizeListener_;
  l.topic = entry(&DDSTopic_impl::finalizeI);
  l.contentFilteredTopic = entry(&DDSContentFilteredTopic_impl::finalizeI);
  l.flowController = entry(&DDSFlowController_impl::finalizeI);
  l.publisher = entry(&DDSPublisher_impl_finalizeI);
  l.subscriber = entry(&DDSSubscriber_impl_finalizeI);
  l.dataReader = entry(&DDSDataReader_impl_finalizeI);
  l.dataWriter = entry(&DDSDataWriter_impl_finalizeI);
  l.readCondition = entry(&DDSReadCondition_impl::finalizeI);
  l.topicQuery = entry(&DDSTopicQuery_impl_finalizeI);
  const DDS_FactoryPluginSupport table = DDSFactoryPluginSupport::get_plugin_supportI();
  if (DDS_DomainParticipantFactory_set_factory_plugin_support(c_factory, &table) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Set factory plugin support");
    delete impl;
    return nullptr;
  }
  DDS_DomainParticipantFactory_set_finalize_listener_dataI(c_factory, &impl->finalizeListener_);
  return impl;
}

DDS_ReturnCode_t DDSDomainParticipantFactory_impl::deleteI(DDSDomainParticipantFactory_impl *impl) {
  if (impl == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDS_ReturnCode_t result = DDS_DomainParticipantFactory_deleteI(impl->factory_);
  if (result != DDS_RETCODE_OK) {
    return result;
  }
  impl->factory_ = nullptr;
  delete ZOVAConfigVersion::get_instance();
  delete impl;
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Participants

namespace {

DDSDomainParticipant *interfaceOf(DDS_DomainParticipant *participant) {
  return participant != nullptr ? DDSDomainParticipant_impl_interface_ofI(participant) : nullptr;
}

// A participant QoS built by its constructor and released by its destructor on every way out.
struct LocalParticipantQos {
  DDS_DomainParticipantQos qos;
};

}  // namespace

DDSDomainParticipant *DDSDomainParticipantFactory_impl::create_participant(DDS_DomainId_t domain_id,
                                                                          const DDS_DomainParticipantQos &qos,
                                                                          DDSDomainParticipantListener *listener,
                                                                          DDS_StatusMask mask) {
  DDSDomainParticipant *result = DDSDomainParticipant_impl_createI(this, domain_id, qos, listener, mask);
  if (result == nullptr) {
    DDSLog_error(SUB, "DomainParticipantFactory_impl::create_participant()", &QEX_LOG_CREATION_FAILURE_s,
                 "failure creating participant");
  }
  return result;
}

DDSDomainParticipant *DDSDomainParticipantFactory_impl::create_participant_disabled(
    DDS_DomainId_t domain_id, DDS_Boolean *need_enable, DDS_Boolean register_predefined_types,
    const DDS_DomainParticipantQos &qos, DDSDomainParticipantListener *listener, DDS_StatusMask mask) {
  DDSDomainParticipant *result = DDSDomainParticipant_impl_create_disabledI(
      this, domain_id, need_enable, register_predefined_types, qos, listener, mask);
  if (result == nullptr) {
    DDSLog_error(SUB, "DomainParticipantFactory_impl::create_participant_disabled()", &QEX_LOG_CREATION_FAILURE_s,
                 "failure creating participant");
  }
  return result;
}

DDSDomainParticipant *DDSDomainParticipantFactory_impl::create_participant_with_profile(
    DDS_DomainId_t domain_id, const char *library_name, const char *profile_name,
    DDSDomainParticipantListener *listener, DDS_StatusMask mask) {
  return create_participant_with_profileI(domain_id, nullptr, DDS_BOOLEAN_TRUE, library_name, profile_name, listener,
                                          mask, true, "DomainParticipantFactory_impl::create_participant_with_profile()");
}

DDSDomainParticipant *DDSDomainParticipantFactory_impl::create_participant_disabled_with_profile(
    DDS_DomainId_t domain_id, DDS_Boolean *need_enable, DDS_Boolean register_predefined_types,
    const char *library_name, const char *profile_name, DDSDomainParticipantListener *listener,
    DDS_StatusMask mask) {
  return create_participant_with_profileI(domain_id, need_enable, register_predefined_types, library_name,
                                          profile_name, listener, mask, false,
                                          "DomainParticipantFactory_impl::create_participant_disabled_with_profile()");
}

DDSDomainParticipant *DDSDomainParticipantFactory_impl::create_participant_with_profileI(
    DDS_DomainId_t domain_id, DDS_Boolean *need_enable, DDS_Boolean register_predefined_types,
    const char *library_name, const char *profile_name, DDSDomainParticipantListener *listener,
    DDS_StatusMask mask, bool enabled, const char *method) {
  LocalParticipantQos local;
  if (profile_name == nullptr) {
    profile_name = DDS_DomainParticipantFactory_get_default_profile(factory_);
    library_name = DDS_DomainParticipantFactory_get_default_profile_library(factory_);
  }
  if (profile_name == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "profile");
    return nullptr;
  }
  if (library_name == nullptr) {
    library_name = DDS_DomainParticipantFactory_get_default_library(factory_);
  }
  if (library_name == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "library");
    return nullptr;
  }
  if (DDS_DomainParticipantFactory_get_participant_qos_from_profile(factory_, &local.qos, library_name,
                                                                    profile_name) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "participant from a profile");
    return nullptr;
  }
  DDSDomainParticipant *result =
      enabled ? create_participant(domain_id, local.qos, listener, mask)
              : create_participant_disabled(domain_id, need_enable, register_predefined_types, local.qos, listener,
                                            mask);
  if (result == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "participant from a profile");
  }
  return result;
}

DDS_ReturnCode_t DDSDomainParticipantFactory_impl::delete_participant(DDSDomainParticipant *participant) {
  if (participant == nullptr) {
    return DDS_RETCODE_OK;
  }
  return DDSDomainParticipant_impl_deleteI(participant);
}

DDSDomainParticipant *DDSDomainParticipantFactory_impl::lookup_participant(DDS_DomainId_t domain_id) {
  return interfaceOf(DDS_DomainParticipantFactory_lookup_participant(factory_, domain_id));
}

DDSDomainParticipant *DDSDomainParticipantFactory_impl::lookup_participant_by_name(const char *participant_name) {
  return interfaceOf(DDS_DomainParticipantFactory_lookup_participant_by_name(factory_, participant_name));
}

DDSDomainParticipant *DDSDomainParticipantFactory_impl::create_participant_from_config(const char *configuration_name) {
  DDSDomainParticipant *result =
      create_participant_from_config_w_params(configuration_name, DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE);
  if (result == nullptr) {
    if (DDS_DomainParticipantFactory_error_level_onI()) {
      QEXLog_printf("%s:!create DomainParticipant from configuration \"%s\"\n",
                    "DDSDomainParticipantFactory::create_participant_from_config",
                    configuration_name != nullptr ? configuration_name : "(null)");
    }
  }
  return result;
}

DDSDomainParticipant *DDSDomainParticipantFactory_impl::create_participant_from_config_w_params(
    const char *configuration_name, const DDS_DomainParticipantConfigParams_t &params) {
  return interfaceOf(
      DDS_DomainParticipantFactory_create_participant_from_config_w_params(factory_, configuration_name, &params));
}

DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_participants(DDSDomainParticipantSeq &participants) {
  static const char *const METHOD = "DDSDomainParticipantFactory_impl::get_participants";
  // An owned sequence is grown to the count, then filled; when participants came between the two
  // it is counted again, a bounded number of times, after which it keeps what fits.
  for (int attempt = 0;; ++attempt) {
    const bool regrow = DDSDomainParticipantSeq_has_ownership(&participants) && attempt < 8;
    if (regrow) {
      DDS_Long count = 0;
      if (DDS_DomainParticipantFactory_get_participant_count(factory_, &count) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "participant count");
        return DDS_RETCODE_ERROR;
      }
      if (count > DDSDomainParticipantSeq_get_maximum(&participants) &&
          !DDSDomainParticipantSeq_set_maximum(&participants, count)) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "maximum");
        return DDS_RETCODE_ERROR;
      }
    }
    // The function interface fills a twin loaned on a buffer of the class sequence's maximum, so
    // that it can never grow or release what the class sequence owns.
    const DDS_Long maximum = DDSDomainParticipantSeq_get_maximum(&participants);
    std::unique_ptr<DDS_DomainParticipant *[]> buffer;
    std::unique_ptr<DDSDomainParticipant *[]> converted;
    if (maximum > 0) {
      buffer.reset(new (std::nothrow) DDS_DomainParticipant *[static_cast<size_t>(maximum)]());
      converted.reset(new (std::nothrow) DDSDomainParticipant *[static_cast<size_t>(maximum)]());
      if (buffer == nullptr || converted == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "participant list");
        return DDS_RETCODE_OUT_OF_RESOURCES;
      }
    }
    // Under the factory's lock (the listing takes it again) until the participants found are
    // converted: none of them can be deleted meanwhile.
    if (DDS_DomainParticipantFactory_lockI(factory_) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "lock");
      return DDS_RETCODE_ERROR;
    }
    DDS_DomainParticipantSeq twin;
    DDS_ReturnCode_t result = DDS_RETCODE_OK;
    DDS_Long filled = 0;
    if (!DDS_DomainParticipantSeq_loan_contiguous(&twin, buffer.get(), 0, maximum)) {
      result = DDS_RETCODE_ERROR;
    } else {
      result = DDS_DomainParticipantFactory_get_participants(factory_, &twin);
      filled = DDS_DomainParticipantSeq_get_length(&twin);
      DDS_DomainParticipantSeq_unloan(&twin);
      for (DDS_Long i = 0; i < filled; ++i) {
        converted[i] = interfaceOf(buffer[i]);
      }
    }
    if (DDS_DomainParticipantFactory_unlockI(factory_) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "unlock");
      return DDS_RETCODE_ERROR;
    }
    if (result == DDS_RETCODE_OUT_OF_RESOURCES && regrow) {
      // A participant came between the count and the fill: count again.
      continue;
    }
    if (result != DDS_RETCODE_OK && result != DDS_RETCODE_OUT_OF_RESOURCES) {
      return DDS_RETCODE_ERROR;
    }
    if (!DDSDomainParticipantSeq_set_length(&participants, filled)) {
      return DDS_RETCODE_ERROR;
    }
    for (DDS_Long i = 0; i < filled; ++i) {
      *DDSDomainParticipantSeq_get_reference(&participants, i) = converted[i];
    }
    return result;
  }
}

// ---------------------------------------------------------------------------------------------
// Forwarded one to one

DDS_ReturnCode_t DDSDomainParticipantFactory_impl::set_default_participant_qos(const DDS_DomainParticipantQos &qos) {
  return DDS_DomainParticipantFactory_set_default_participant_qos(factory_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::set_default_participant_qos_with_profile(const char *library_name,
                                                                                           const char *profile_name) {
  return DDS_DomainParticipantFactory_set_default_participant_qos_with_profile(factory_, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_default_participant_qos(DDS_DomainParticipantQos &qos) {
  return DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::set_default_library(const char *library_name) {
  return DDS_DomainParticipantFactory_set_default_library(factory_, library_name);
}
const char *DDSDomainParticipantFactory_impl::get_default_library() {
  return DDS_DomainParticipantFactory_get_default_library(factory_);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::set_default_profile(const char *library_name,
                                                                      const char *profile_name) {
  return DDS_DomainParticipantFactory_set_default_profile(factory_, library_name, profile_name);
}
const char *DDSDomainParticipantFactory_impl::get_default_profile() {
  return DDS_DomainParticipantFactory_get_default_profile(factory_);
}
const char *DDSDomainParticipantFactory_impl::get_default_profile_library() {
  return DDS_DomainParticipantFactory_get_default_profile_library(factory_);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_participant_factory_qos_from_profile(
    DDS_DomainParticipantFactoryQos &qos, const char *library_name, const char *profile_name) {
  return DDS_DomainParticipantFactory_get_participant_factory_qos_from_profile(factory_, &qos, library_name,
                                                                               profile_name);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_participant_qos_from_profile(DDS_DomainParticipantQos &qos,
                                                                                   const char *library_name,
                                                                                   const char *profile_name) {
  return DDS_DomainParticipantFactory_get_participant_qos_from_profile(factory_, &qos, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_publisher_qos_from_profile(DDS_PublisherQos &qos,
                                                                                 const char *library_name,
                                                                                 const char *profile_name) {
  return DDS_DomainParticipantFactory_get_publisher_qos_from_profile(factory_, &qos, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_subscriber_qos_from_profile(DDS_SubscriberQos &qos,
                                                                                  const char *library_name,
                                                                                  const char *profile_name) {
  return DDS_DomainParticipantFactory_get_subscriber_qos_from_profile(factory_, &qos, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_datawriter_qos_from_profile(DDS_DataWriterQos &qos,
                                                                                  const char *library_name,
                                                                                  const char *profile_name) {
  return DDS_DomainParticipantFactory_get_datawriter_qos_from_profile(factory_, &qos, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_datawriter_qos_from_profile_w_topic_name(
    DDS_DataWriterQos &qos, const char *library_name, const char *profile_name, const char *topic_name) {
  return DDS_DomainParticipantFactory_get_datawriter_qos_from_profile_w_topic_name(factory_, &qos, library_name,
                                                                                   profile_name, topic_name);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_datareader_qos_from_profile(DDS_DataReaderQos &qos,
                                                                                  const char *library_name,
                                                                                  const char *profile_name) {
  return DDS_DomainParticipantFactory_get_datareader_qos_from_profile(factory_, &qos, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_datareader_qos_from_profile_w_topic_name(
    DDS_DataReaderQos &qos, const char *library_name, const char *profile_name, const char *topic_name) {
  return DDS_DomainParticipantFactory_get_datareader_qos_from_profile_w_topic_name(factory_, &qos, library_name,
                                                                                   profile_name, topic_name);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_topic_qos_from_profile(DDS_TopicQos &qos,
                                                                             const char *library_name,
                                                                             const char *profile_name) {
  return DDS_DomainParticipantFactory_get_topic_qos_from_profile(factory_, &qos, library_name, profile_name);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_topic_qos_from_profile_w_topic_name(
    DDS_TopicQos &qos, const char *library_name, const char *profile_name, const char *topic_name) {
  return DDS_DomainParticipantFactory_get_topic_qos_from_profile_w_topic_name(factory_, &qos, library_name,
                                                                              profile_name, topic_name);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_qos_profile_libraries(DDS_StringSeq &library_names) {
  return DDS_DomainParticipantFactory_get_qos_profile_libraries(factory_, &library_names);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_qos_profiles(DDS_StringSeq &profile_names,
                                                                   const char *library_name) {
  return DDS_DomainParticipantFactory_get_qos_profiles(factory_, &profile_names, library_name);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_type_libraries(DDS_StringSeq &library_names) {
  return DDS_DomainParticipantFactory_get_type_libraries(factory_, &library_names);
}
DDS_TypeCode *DDSDomainParticipantFactory_impl::get_typecode_from_type_library(const char *library_name,
                                                                               const char *type_name) {
  return DDS_DomainParticipantFactory_get_typecode_from_type_library(factory_, library_name, type_name);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::set_qos(const DDS_DomainParticipantFactoryQos &qos) {
  return DDS_DomainParticipantFactory_set_qos(factory_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::get_qos(DDS_DomainParticipantFactoryQos &qos) {
  return DDS_DomainParticipantFactory_get_qos(factory_, &qos);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::load_profiles() {
  return DDS_DomainParticipantFactory_load_profiles(factory_);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::reload_profiles() {
  return DDS_DomainParticipantFactory_reload_profiles(factory_);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::unload_profiles() {
  return DDS_DomainParticipantFactory_unload_profiles(factory_);
}
DDS_ReturnCode_t DDSDomainParticipantFactory_impl::unregister_thread() {
  return DDS_DomainParticipantFactory_unregister_thread(factory_);
}

DDS_ReturnCode_t DDSDomainParticipantFactory_impl::register_type_supportI(
    DDSRegisterTypeFunction register_type_fcn, const char *type_name) {
  if (register_type_fcn == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // Kept opaque by the function interface: only the user proxy type support (entry 11) calls it,
  // as the object-interface function it is.
  return DDS_DomainParticipantFactory_register_type_supportI(
      factory_, reinterpret_cast<DDS_RegisterTypeFunction>(register_type_fcn), type_name);
}

DDS_ReturnCode_t DDSDomainParticipantFactory_impl::set_thread_factory(DDSThreadFactory *thread_factory) {
  if (thread_factory == nullptr) {
    return DDS_DomainParticipantFactory_set_thread_factory(factory_, nullptr);
  }
  DDS_ThreadFactory record;
  DDSForwardingThreadFactory_initializeI(&record, thread_factory);
  return DDS_DomainParticipantFactory_set_thread_factory(factory_, &record);
}
