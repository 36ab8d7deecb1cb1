#include "object_api/typesupport/builtin_type_supports.h"

#include <new>

#include "api/base/api_log.h"
#include "api/builtin/participant_builtin_topic.h"
#include "api/builtin/publication_builtin_topic.h"
#include "api/builtin/subscription_builtin_topic.h"
#include "api/builtin/topic_builtin_topic.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_service_request.h"
#include "korvane/object_domain_participant.h"

// The string type logs under its own names in the built-in type plug-in submodule, leaves the
// check of the name to the participant and reports any refusal as ERROR; every other type logs
// as the template does.
#define KORVANE_TYPE_TRAITS(NAME, KIND, TYPE_NAME, PLUGIN, STRING_FORM)                                \
  struct NAME {                                                                                        \
    static constexpr const char *kTypeName = TYPE_NAME;                                                \
    static constexpr DDSBuiltinTypeKind kKind = DDSBuiltinTypeKind::KIND;                              \
    static constexpr bool kStringForm = STRING_FORM;                                                   \
    static PRESTypePlugin *newPlugin() { return PLUGIN##_new(); }                                      \
    static void deletePlugin(PRESTypePlugin *plugin) { PLUGIN##_delete(plugin); }                      \
  }

KORVANE_TYPE_TRAITS(DDSParticipantBuiltinTopicDataTypeTraits, ParticipantBuiltinTopicData,
                    "DDS_ParticipantBuiltinTopicData", DDS_ParticipantBuiltinTopicDataPlugin, false);
KORVANE_TYPE_TRAITS(DDSTopicBuiltinTopicDataTypeTraits, TopicBuiltinTopicData, "DDS_TopicBuiltinTopicData",
                    DDS_TopicBuiltinTopicDataPlugin, false);
KORVANE_TYPE_TRAITS(DDSPublicationBuiltinTopicDataTypeTraits, PublicationBuiltinTopicData,
                    "DDS_PublicationBuiltinTopicData", DDS_PublicationBuiltinTopicDataPlugin, false);
KORVANE_TYPE_TRAITS(DDSSubscriptionBuiltinTopicDataTypeTraits, SubscriptionBuiltinTopicData,
                    "DDS_SubscriptionBuiltinTopicData", DDS_SubscriptionBuiltinTopicDataPlugin, false);
KORVANE_TYPE_TRAITS(DDSServiceRequestTypeTraits, ServiceRequest, "DDS_ServiceRequest", DDS_ServiceRequestPlugin,
                    false);
KORVANE_TYPE_TRAITS(DDSStringTypeTraits, String, "DDS::String", DDS_StringPlugin, true);
KORVANE_TYPE_TRAITS(DDSOctetsTypeTraits, Octets, "DDS::Octets", DDS_OctetsPlugin, false);
KORVANE_TYPE_TRAITS(DDSKeyedStringTypeTraits, KeyedString, "DDS::KeyedString", DDS_KeyedStringPlugin, false);
KORVANE_TYPE_TRAITS(DDSKeyedOctetsTypeTraits, KeyedOctets, "DDS::KeyedOctets", DDS_KeyedOctetsPlugin, false);
#undef KORVANE_TYPE_TRAITS

template <typename Traits>
const char *TTypeSupport<Traits>::get_type_name() {
  return Traits::kTypeName;
}

template <typename Traits>
DDS_ReturnCode_t TTypeSupport<Traits>::register_type(DDSDomainParticipant *participant, const char *type_name) {
  const char *const METHOD =
      Traits::kStringForm ? "DDSStringTypeSupport::register_type" : "TTypeSupport::register_type";
  const uint32_t SUB =
      Traits::kStringForm ? DDS_SUBMODULE_MASK_BUILTIN_TYPE_PLUGIN : DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT;
  if (participant == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "participant");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (!Traits::kStringForm && type_name == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "type_name");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  PRESTypePlugin *plugin = Traits::newPlugin();
  if (plugin == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, Traits::kStringForm ? "DDS_StringPlugin" : "TPlugin");
    return DDS_RETCODE_ERROR;
  }
  auto *typeSupport = new (std::nothrow) TTypeSupport<Traits>();
  if (typeSupport == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s,
                 Traits::kStringForm ? "DDSStringTypeSupport" : "TTypeSupport");
    Traits::deletePlugin(plugin);
    return DDS_RETCODE_ERROR;
  }
  PRESTypePlugin_setUserData(plugin, static_cast<DDSTypeSupport *>(typeSupport));
  bool deleteAtEnd = true;
  // One hold of the participant's lock across the question and the registration: two threads
  // registering one name cannot both find it new and both hand their objects over.
  DDS_ReturnCode_t result = participant->lock();
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: failed to lock entity");
  } else {
    const bool isNew = type_name != nullptr && !participant->is_type_registered(type_name);
    result = participant->register_type(type_name, plugin, nullptr, isNew ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "register_type");
      if (Traits::kStringForm) result = DDS_RETCODE_ERROR;
    } else if (isNew) {
      deleteAtEnd = false;
    }
    if (participant->unlock() != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: failed to unlock entity");
      result = DDS_RETCODE_ERROR;
    }
  }
  Traits::deletePlugin(plugin);
  if (deleteAtEnd) {
    delete typeSupport;
  }
  return result;
}

template <typename Traits>
DDS_ReturnCode_t TTypeSupport<Traits>::unregister_type(DDSDomainParticipant *participant, const char *type_name) {
  const char *const METHOD =
      Traits::kStringForm ? "DDSStringTypeSupport::unregister_type" : "TTypeSupport::unregister_type";
  const uint32_t SUB =
      Traits::kStringForm ? DDS_SUBMODULE_MASK_BUILTIN_TYPE_PLUGIN : DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT;
  if (participant == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "participant");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (type_name == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "type_name");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  DDS_ReturnCode_t result = participant->lock();
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: failed to lock entity");
    return result;
  }
  result = participant->unregister_type(type_name);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unregister_type");
  }
  if (participant->unlock() != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: failed to unlock entity");
    return DDS_RETCODE_ERROR;
  }
  return result;
}

template class TTypeSupport<DDSParticipantBuiltinTopicDataTypeTraits>;
template class TTypeSupport<DDSTopicBuiltinTopicDataTypeTraits>;
template class TTypeSupport<DDSPublicationBuiltinTopicDataTypeTraits>;
template class TTypeSupport<DDSSubscriptionBuiltinTopicDataTypeTraits>;
template class TTypeSupport<DDSServiceRequestTypeTraits>;
template class TTypeSupport<DDSStringTypeTraits>;
template class TTypeSupport<DDSOctetsTypeTraits>;
template class TTypeSupport<DDSKeyedStringTypeTraits>;
template class TTypeSupport<DDSKeyedOctetsTypeTraits>;
