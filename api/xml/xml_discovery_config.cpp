/*
 * Stores the value of an element that closes inside a participant's discovery_config into the QoS
 * record the parser is filling. The handler first tries the tags it knows by name, then asks for
 * the kind of the enclosing member and passes the tag to the reader of that nested setting. What
 * is left after that is the plug-in mask, or a sec or nanosec that belongs to a duration named by
 * its enclosing member. Errors travel through the XML context, and values that go through a
 * temporary here leave the inherited setting alone when their conversion fails.
 */
#include "api/xml/xml_discovery_config.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/xml/xml_asynchronous_publisher.h"
#include "api/xml/xml_endpoint_resource_limits.h"
#include "api/xml/xml_publication_elements.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "api/xml/xml_reliable_protocol.h"
#include "api/xml/xml_wire_lifecycle.h"
#include "containers/string.h"
#include "korvane/dds_discovery_config.h"
#include "korvane/dds_xml_helper.h"
#include "xml/attribute_descriptor.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// Member kinds of the elements directly inside discovery_config (and of the autopurge delays,
// whose durations the writer data lifecycle reader stores).
enum : int32_t {
  // These numbers are compared with what DDS_XMLQos_memberKindAtI returns, so they have to agree
  // with the kinds the QoS element's members are declared with. A changed number here would send a
  // tag to the wrong reader or to none.
  kAutopurgeDisposedSamplesDelay = 24,
  kAutopurgeDisposedInstancesDelay = 25,
  kSubscriptionWriterPublishMode = 50,
  kPublicationWriterPublishMode = 51,
  kServiceRequestWriterPublishMode = 52,
  kAsynchronousPublisher = 53,
  kParticipantLivelinessLeaseDuration = 54,
  kParticipantLivelinessAssertPeriod = 55,
  kMaxLivelinessLossDetectionPeriod = 56,
  kMinInitialParticipantAnnouncementPeriod = 57,
  kMaxInitialParticipantAnnouncementPeriod = 58,
  kDefaultDomainAnnouncementPeriod = 59,
  kLocatorReachabilityAssertPeriod = 60,
  kLocatorReachabilityLeaseDuration = 61,
  kLocatorReachabilityChangeDetectionPeriod = 62,
  kParticipantReaderResourceLimits = 63,
  kPublicationReaderResourceLimits = 64,
  kSubscriptionReaderResourceLimits = 65,
  kPublicationReader = 66,
  kSubscriptionReader = 67,
  kParticipantMessageReader = 68,
  kParticipantProxyReader = 69,
  kServiceRequestReader = 70,
  kPublicationWriter = 71,
  kPublicationWriterDataLifecycle = 72,
  kSubscriptionWriter = 73,
  kSubscriptionWriterDataLifecycle = 74,
  kParticipantMessageWriter = 75,
  kParticipantStateWriter = 76,
  kServiceRequestWriter = 77,
  kServiceRequestWriterDataLifecycle = 78,
  kAutopurgeUnregisteredInstancesDelay = 85,
};

// Values of _publishModeTarget for the three discovery writers.
constexpr int32_t kPublicationTarget = 0;
constexpr int32_t kSubscriptionTarget = 1;
constexpr int32_t kServiceRequestTarget = 2;

// The entry with a null name ends the table, so a new word goes before it. The number beside a
// word is cast straight to DDS_RemoteParticipantPurgeKind and has to equal that enumerator.
const DDS_XMLQosEnumerator kPurgeKinds[] = {
    {"LIVELINESS_BASED_REMOTE_PARTICIPANT_PURGE", 0},
    {"NO_REMOTE_PARTICIPANT_PURGE", 1},
    {nullptr, 0},
};

// Used for participant_message_reader_reliability_kind; the numbers are cast to
// DDS_ReliabilityQosPolicyKind, under the same rule as the table above.
const DDS_XMLQosEnumerator kReliabilityKinds[] = {
    {"BEST_EFFORT_RELIABILITY_QOS", 0},
    {"RELIABLE_RELIABILITY_QOS", 1},
    {nullptr, 0},
};

// The words of the built-in discovery plug-in mask, in the order they are tested; each word
// also counts bare and after "DISCOVERYCONFIG_BUILTIN_" (and after "DDS_" before that).
struct PluginWord {
  // Three accepted spellings of one word, compared without regard to case, so "sdp" and
  // "DISCOVERYCONFIG_BUILTIN_SDP" select the same entry.
  const char *forms[3];
  DDS_DiscoveryConfigBuiltinPluginKindMask bits;
};
// The bits of a matched entry are added to the result, also for the MASK_ words. A MASK_NONE after
// SDP therefore does not clear the SDP bits that were collected before it.
const PluginWord kPluginWords[] = {
    {{"DDS_DISCOVERYCONFIG_BUILTIN_SDP", "DISCOVERYCONFIG_BUILTIN_SDP", "SDP"}, DDS_DISCOVERYCONFIG_BUILTIN_SDP},
    {{"DDS_DISCOVERYCONFIG_BUILTIN_EDS", "DISCOVERYCONFIG_BUILTIN_EDS", "EDS"}, DDS_DISCOVERYCONFIG_BUILTIN_EDS},
    {{"DDS_DISCOVERYCONFIG_BUILTIN_SPDP", "DISCOVERYCONFIG_BUILTIN_SPDP", "SPDP"}, DDS_DISCOVERYCONFIG_BUILTIN_SPDP},
    {{"DDS_DISCOVERYCONFIG_BUILTIN_SEDP", "DISCOVERYCONFIG_BUILTIN_SEDP", "SEDP"}, DDS_DISCOVERYCONFIG_BUILTIN_SEDP},
    {{"DDS_DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_ALL", "DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_ALL", "MASK_ALL"},
     DDS_DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_ALL},
    {{"DDS_DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_NONE", "DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_NONE", "MASK_NONE"},
     DDS_DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_NONE},
    {{"DDS_DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_DEFAULT", "DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_DEFAULT", "MASK_DEFAULT"},
     DDS_DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_DEFAULT},
};

// Ignores case, and serves for mask words as well as for tags. The two members compared with
// strcmp further down do not go through it.
bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

// A null context counts as not failed, because the handler accepts calls without one.
bool contextFailed(const DDS_XMLContext *context) { return context != nullptr && context->error != 0; }

// Every piece is read, a bad one reported, and the mask of the good ones replaces the old value.
void readPluginMask(DDS_DiscoveryConfigBuiltinPluginKindMask *mask, const char *text, const char *method,
                    DDS_XMLContext *context) {
  // The length is checked before the copy so that the fixed buffer below cannot overflow. A text
  // of 2047 characters is accepted; one of 2048 is reported and leaves the mask as it was.
  const size_t length = std::strlen(text);
  if (length > static_cast<size_t>(DDS_XMLQos_DISCOVERY_PLUGINS_TEXT_MAX)) {
    DDS_XMLQos_report_line_parse_errorI(method, context, "builtin_discovery_plugins too long");
    return;
  }
  // A writable copy is needed because text is const while the splitting helper works on a plain
  // char pointer. The extra element holds the terminator: 2047 characters fill 2048 bytes.
  char buffer[DDS_XMLQos_DISCOVERY_PLUGINS_TEXT_MAX + 1];
  std::memcpy(buffer, text, length + 1);
  // Starts from zero and not from the old mask, so inherited plug-ins do not survive unless the
  // text names them again.
  DDS_DiscoveryConfigBuiltinPluginKindMask value = 0;
  char *piece = buffer;
  // The first pass runs even for an empty text, whose single piece matches no form and is reported
  // as invalid.
  while (piece != nullptr) {
    // The remainder is split off before the piece is trimmed and compared; until then the piece
    // still runs on into the words that follow it.
    char *next = DDS_XMLHelper_separateFirstElementFromMask(piece);
    const char *word = QEXXMLExpatHelper_strTrim(piece);
    bool known = false;
    for (const PluginWord &entry : kPluginWords) {
      for (const char *form : entry.forms) {
        if (word != nullptr && tagIs(word, form)) {
          value |= entry.bits;
          known = true;
          break;
        }
      }
      // The break above leaves just the loop over the spellings; this one ends the search through
      // the table.
      if (known) {
        break;
      }
    }
    // Reporting does not stop the loop, so one text with two bad words gets two reports and its
    // good words still count.
    if (!known) {
      DDS_XMLQos_report_invalid_valueI(method, context, "builtin_discovery_plugins");
    }
    piece = next;
  }
  *mask = value;
}

}  // namespace

// The order of the tests matters: members known by name come first, then the reader of the
// enclosing setting, and the general sec and nanosec handling last. A nested reader thus sees its
// tags before the code at the end can take them for a duration of discovery_config itself.
void DDS_XMLQos_onEndDiscoveryConfigElement(DDS_XMLQos *self, const char *tag, const char *text,
                                            DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndDiscoveryConfigElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  // Other QoS kinds have no discovery_config, so the pointer stays null for them and the next
  // check turns that into a context error.
  DDS_DiscoveryConfigQosPolicy *discoveryConfig =
      self->qosKind == DDS_XML_PARTICIPANT_QOS ? &self->qos.participant.discovery_config : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, discoveryConfig == ((void *)0),
                      if (context != nullptr) context->error = 1;
                      return);

  if (tagIs(tag, "remote_participant_purge_kind")) {
    DDS_Long kind = 0;
    // The word is converted into a local first; an unknown word leaves the inherited kind in
    // place.
    if (DDS_XMLQos_str_to_enumI(&kind, kPurgeKinds, text, "remote_participant_purge_kind", METHOD_NAME, context)) {
      discoveryConfig->remote_participant_purge_kind = static_cast<DDS_RemoteParticipantPurgeKind>(kind);
    }
    return;
  }
  // These two members are matched with their exact case.
  if (std::strcmp(tag, "initial_participant_announcements") == 0) {
    DDS_XMLHelper_str_to_int(&discoveryConfig->initial_participant_announcements, text, context);
    return;
  }
  if (std::strcmp(tag, "ignore_default_domain_announcements") == 0) {
    DDS_XMLHelper_str_to_boolean(&discoveryConfig->ignore_default_domain_announcements, text, context);
    return;
  }
  if (tagIs(tag, "participant_message_reader_reliability_kind")) {
    DDS_Long kind = 0;
    if (DDS_XMLQos_str_to_enumI(&kind, kReliabilityKinds, text, "participant_message_reader_reliability_kind",
                                METHOD_NAME, context)) {
      discoveryConfig->participant_message_reader_reliability_kind = static_cast<DDS_ReliabilityQosPolicyKind>(kind);
    }
    return;
  }

  // A tag inside a nested setting goes to that setting's reader, chosen by the member element
  // directly inside discovery_config; a tag the reader does not take falls through.
  switch (DDS_XMLQos_memberKindAtI(self, 2)) {
    case kPublicationWriterPublishMode:
    case kSubscriptionWriterPublishMode:
    case kServiceRequestWriterPublishMode: {
      // The first two of the three labels are tested and the last is what remains: kind 51 gives
      // target 0, kind 50 gives 1 and kind 52 gives 2.
      const int32_t member = DDS_XMLQos_memberKindAtI(self, 2);
      self->_publishModeTarget = member == kPublicationWriterPublishMode    ? kPublicationTarget
                                 : member == kSubscriptionWriterPublishMode ? kSubscriptionTarget
                                                                            : kServiceRequestTarget;
      // This reader gets no destination argument. It serves three discovery writers, so
      // _publishModeTarget has to be set before the call to tell them apart.
      DDS_XMLQos_onEndPublishModeElement(self, tag, text, context);
      // The reader returns nothing, so a failure shows just in the context. Without an error the
      // tag goes on to the checks after the switch.
      if (contextFailed(context)) {
        return;
      }
      break;
    }
    case kAsynchronousPublisher:
      DDS_XMLQos_onEndAsynchronousPublisherElement(self, tag, text, context);
      if (contextFailed(context)) {
        return;
      }
      break;
    case kParticipantReaderResourceLimits:
      // A nonzero result ends the handling of the tag, while zero lets it reach the checks after
      // the switch. The other two limits cases differ in the record they pass.
      if (DDS_XMLQos_onEndBuildinTopicReaderResourceLimitsElement(
              self, &discoveryConfig->participant_reader_resource_limits, tag, text,
              "participant_reader_resource_limits", context) != 0) {
        return;
      }
      break;
    case kPublicationReaderResourceLimits:
      if (DDS_XMLQos_onEndBuildinTopicReaderResourceLimitsElement(
              self, &discoveryConfig->publication_reader_resource_limits, tag, text,
              "publication_reader_resource_limits", context) != 0) {
        return;
      }
      break;
    case kSubscriptionReaderResourceLimits:
      if (DDS_XMLQos_onEndBuildinTopicReaderResourceLimitsElement(
              self, &discoveryConfig->subscription_reader_resource_limits, tag, text,
              "subscription_reader_resource_limits", context) != 0) {
        return;
      }
      break;
    case kPublicationReader:
      // The five reader cases share one protocol reader, and the record passed is what separates
      // them. A new case has to pair its kind with its own record, or it would overwrite the
      // settings of another built-in reader.
      if (DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(self, &discoveryConfig->publication_reader, tag, text,
                                                            "publication_reader", context) != 0) {
        return;
      }
      break;
    case kSubscriptionReader:
      if (DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(self, &discoveryConfig->subscription_reader, tag, text,
                                                            "subscription_reader", context) != 0) {
        return;
      }
      break;
    case kParticipantMessageReader:
      if (DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(self, &discoveryConfig->participant_message_reader, tag,
                                                            text, "participant_message_reader", context) != 0) {
        return;
      }
      break;
    case kParticipantProxyReader:
      if (DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(self, &discoveryConfig->participant_proxy_reader, tag,
                                                            text, "participant_proxy_reader", context) != 0) {
        return;
      }
      break;
    case kServiceRequestReader:
      if (DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(self, &discoveryConfig->service_request_reader, tag,
                                                            text, "service_request_reader", context) != 0) {
        return;
      }
      break;
    case kPublicationWriter:
      // The five writer cases follow the same pattern with the writer protocol reader. Their data
      // lifecycles are separate members with kinds of their own, handled below.
      if (DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(self, &discoveryConfig->publication_writer, tag, text,
                                                            "publication_writer", context) != 0) {
        return;
      }
      break;
    case kSubscriptionWriter:
      if (DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(self, &discoveryConfig->subscription_writer, tag, text,
                                                            "subscription_writer", context) != 0) {
        return;
      }
      break;
    case kParticipantMessageWriter:
      if (DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(self, &discoveryConfig->participant_message_writer, tag,
                                                            text, "participant_message_writer", context) != 0) {
        return;
      }
      break;
    case kParticipantStateWriter:
      if (DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(self, &discoveryConfig->participant_state_writer, tag,
                                                            text, "participant_state_writer", context) != 0) {
        return;
      }
      break;
    case kServiceRequestWriter:
      if (DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(self, &discoveryConfig->service_request_writer, tag,
                                                            text, "service_request_writer", context) != 0) {
        return;
      }
      break;
    case kPublicationWriterDataLifecycle:
      // The three lifecycle cases return whatever the reader did with the tag, so the sec and
      // nanosec of an autopurge delay inside them do not reach the duration table at the end.
      DDS_XMLQos_onEndWriterDataLifecycleElement(self, &discoveryConfig->publication_writer_data_lifecycle, tag,
                                                 text, context);
      return;
    case kSubscriptionWriterDataLifecycle:
      DDS_XMLQos_onEndWriterDataLifecycleElement(self, &discoveryConfig->subscription_writer_data_lifecycle, tag,
                                                 text, context);
      return;
    case kServiceRequestWriterDataLifecycle:
      DDS_XMLQos_onEndWriterDataLifecycleElement(self, &discoveryConfig->service_request_writer_data_lifecycle, tag,
                                                 text, context);
      return;
    // The plain durations, kinds 54 to 62, have no nested reader and arrive here; their sec and
    // nanosec are stored at the end of the function.
    default:
      break;
  }

  if (tagIs(tag, "builtin_discovery_plugins")) {
    readPluginMask(&discoveryConfig->builtin_discovery_plugins, text, METHOD_NAME, context);
    return;
  }

  // Any other tag that gets this far is ignored without a report, for example the closing tag of a
  // container whose members were stored as they closed.
  const bool isSec = tagIs(tag, "sec");
  if (!isSec && !tagIs(tag, "nanosec")) {
    return;
  }
  // Converted into a temporary and stored only once the enclosing duration is known.
  DDS_XMLQosDurationHalf half;
  // A half that cannot be converted ends the call here, so the duration keeps its earlier value.
  if (!DDS_XMLQos_convertDurationHalfStrictI(&half, isSec, text, context)) {
    return;
  }
  // Pairs the kind of an enclosing member with the duration it fills: a sec inside kind 54 belongs
  // to participant_liveliness_lease_duration. The table is built on every call because the
  // addresses depend on the QoS object being filled.
  const DDS_XMLQosDurationMember members[] = {
      {kParticipantLivelinessLeaseDuration, &discoveryConfig->participant_liveliness_lease_duration},
      {kParticipantLivelinessAssertPeriod, &discoveryConfig->participant_liveliness_assert_period},
      {kMaxLivelinessLossDetectionPeriod, &discoveryConfig->max_liveliness_loss_detection_period},
      {kMinInitialParticipantAnnouncementPeriod, &discoveryConfig->min_initial_participant_announcement_period},
      {kMaxInitialParticipantAnnouncementPeriod, &discoveryConfig->max_initial_participant_announcement_period},
      {kDefaultDomainAnnouncementPeriod, &discoveryConfig->default_domain_announcement_period},
      {kLocatorReachabilityAssertPeriod, &discoveryConfig->locator_reachability_assert_period},
      {kLocatorReachabilityLeaseDuration, &discoveryConfig->locator_reachability_lease_duration},
      {kLocatorReachabilityChangeDetectionPeriod, &discoveryConfig->locator_reachability_change_detection_period},
      // Placed outside a writer data lifecycle (whose reader stores them), refused by nobody.
      {kAutopurgeDisposedSamplesDelay, nullptr},
      {kAutopurgeDisposedInstancesDelay, nullptr},
      {kAutopurgeUnregisteredInstancesDelay, nullptr},
  };
  // The row count comes from the array itself, so a row added above needs no change here.
  DDS_XMLQos_storeDurationHalfAtDepthI(self, &half, members, sizeof(members) / sizeof(members[0]), METHOD_NAME,
                                       context);
}
