#include "object_api/typesupport/builtin_type_supports.h"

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
#include "object_api/typesupport/type_support_template.h"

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

template class TTypeSupport<DDSParticipantBuiltinTopicDataTypeTraits>;
template class TTypeSupport<DDSTopicBuiltinTopicDataTypeTraits>;
template class TTypeSupport<DDSPublicationBuiltinTopicDataTypeTraits>;
template class TTypeSupport<DDSSubscriptionBuiltinTopicDataTypeTraits>;
template class TTypeSupport<DDSServiceRequestTypeTraits>;
template class TTypeSupport<DDSStringTypeTraits>;
template class TTypeSupport<DDSOctetsTypeTraits>;
template class TTypeSupport<DDSKeyedStringTypeTraits>;
template class TTypeSupport<DDSKeyedOctetsTypeTraits>;
