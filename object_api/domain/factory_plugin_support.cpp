#include "object_api/domain/factory_plugin_support.h"

#include <new>

#include "api/base/api_log.h"
#include "korvane/object_participant_factory.h"
#include "korvane/object_proxy_type_support.h"
#include "object_api/domain/participant_routes.h"
#include "object_api/domain/wrapper_lookup.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
}  // namespace

DDS_FactoryPluginSupport DDSFactoryPluginSupport::get_plugin_supportI() {
  DDS_FactoryPluginSupport table{};
  table.createParticipant = &DDSFactoryPluginSupport::createParticipant;
  table.deleteParticipant = &DDSFactoryPluginSupport::deleteParticipant;
  table.createPublisher = &DDSFactoryPluginSupport::createPublisher;
  table.getImplicitPublisher = &DDSFactoryPluginSupport::getImplicitPublisher;
  table.createSubscriber = &DDSFactoryPluginSupport::createSubscriber;
  table.getImplicitSubscriber = &DDSFactoryPluginSupport::getImplicitSubscriber;
  table.createTopic = &DDSFactoryPluginSupport::createTopic;
  table.createContentFilteredTopic = &DDSFactoryPluginSupport::createContentFilteredTopic;
  table.createDataWriter = &DDSFactoryPluginSupport::createDataWriter;
  table.createDataReader = &DDSFactoryPluginSupport::createDataReader;
  table.createDynamicDataProxyTypeSupport = &DDSDynamicDataProxyTypeSupport::createDynamicDataProxyTypeSupport;
  table.createUserProxyTypeSupport = &DDSFactoryPluginSupport::createUserProxyTypeSupport;
  return table;
}

DDS_DomainParticipant *DDSFactoryPluginSupport::createParticipant(DDS_DomainId_t domain_id,
                                                                  const DDS_DomainParticipantQos *qos,
                                                                  const DDS_DomainParticipantListener *,
                                                                  DDS_StatusMask mask) {
  static const char *const METHOD = "DDSFactoryPluginSupport::createParticipant";
  DDSDomainParticipantFactory *factory = DDSDomainParticipantFactory::get_instance();
  if (factory == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DomainParticipantFactory");
    return nullptr;
  }
  DDSDomainParticipant *participant =
      qos != nullptr ? factory->create_participant(domain_id, *qos, nullptr, mask) : nullptr;
  if (participant == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "DomainParticipant");
    return nullptr;
  }
  return DDSDomainParticipant_impl_c_participantI(participant);
}

DDS_ReturnCode_t DDSFactoryPluginSupport::deleteParticipant(DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDSFactoryPluginSupport::deleteParticipant";
  DDSDomainParticipant *wrapper =
      participant != nullptr ? DDSDomainParticipant_impl_interface_ofI(participant) : nullptr;
  if (wrapper == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DomainParticipant_Impl");
    return DDS_RETCODE_ERROR;
  }
  DDSDomainParticipantFactory *factory = DDSDomainParticipantFactory::get_instance();
  if (factory == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DomainParticipantFactory");
    return DDS_RETCODE_ERROR;
  }
  return factory->delete_participant(wrapper);
}

DDS_ProxyTypeSupport *DDSFactoryPluginSupport::createUserProxyTypeSupport(
    DDS_UserProxyTypeSupport_RegisterTypeFunction register_fcn) {
  static const char *const METHOD = "DDSFactoryPluginSupport::createUserProxyTypeSupport";
  // The factory passed the application's object-interface function down unchanged
  // (register_type_supportI): this is where it becomes that function again.
  auto *proxy = new (std::nothrow) UserProxyTypeSupport(reinterpret_cast<DDSRegisterTypeFunction>(register_fcn));
  DDS_ProxyTypeSupport *record = proxy != nullptr ? proxy->create() : nullptr;
  if (record == nullptr) {
    delete proxy;
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "ProxyTypeSupport");
    return nullptr;
  }
  return record;
}
