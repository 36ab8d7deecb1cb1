// The start-tag and end-tag readers of a QoS element: the policy table, the member kinds, the
// closing list and the element path that routes every member to its policy's handler.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/base/api_log.h"
#include "api/xml/xml_asynchronous_publisher.h"
#include "api/xml/xml_availability.h"
#include "api/xml/xml_batch.h"
#include "api/xml/xml_database.h"
#include "api/xml/xml_discovery_config.h"
#include "api/xml/xml_endpoint_resource_limits.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_multi_channel.h"
#include "api/xml/xml_participant_resource_limits.h"
#include "api/xml/xml_publication_elements.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_reliable_protocol.h"
#include "api/xml/xml_service_elements.h"
#include "api/xml/xml_wire_lifecycle.h"
#include "containers/string.h"
#include "xml/xml_log.h"

namespace {

// Sorts every start tag inside a QoS element into a policy, a name member or another member, and
// passes closing elements to the handler of the policy opened last. The start reader finds the
// policy row for the object's kind and records _currentPolicy, _endElementHandler, _depth and
// _memberKinds; the end reader and the handlers work from that state. The three tag lookups each
// build a sorted index of lower-case names on first use and compare name by name when the index
// gives no answer. Start and end calls for nested elements must pair up, since they raise and
// lower _depth.
constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// One bit per kind, so a row's allowedKinds is a union of them. T | W | R is 2 + 16 + 32 = 50: a
// reader (bit 32) passes the test in DDS_XMLQos_find_policy_rowI, a participant (bit 1) does not.
constexpr uint32_t P = 1u << DDS_XML_PARTICIPANT_QOS;
constexpr uint32_t T = 1u << DDS_XML_TOPIC_QOS;
constexpr uint32_t PUB = 1u << DDS_XML_PUBLISHER_QOS;
constexpr uint32_t SUB = 1u << DDS_XML_SUBSCRIBER_QOS;
constexpr uint32_t W = 1u << DDS_XML_DATAWRITER_QOS;
constexpr uint32_t R = 1u << DDS_XML_DATAREADER_QOS;
constexpr uint32_t F = 1u << DDS_XML_PARTICIPANT_FACTORY_QOS;

constexpr uint32_t RESET = DDS_XMLQos_OPEN_RESET_SEQUENCE;

constexpr DDS_QosPolicyId_t id(int32_t value) { return static_cast<DDS_QosPolicyId_t>(value); }

// These three must equal the ids in the discovery_config, property and *_name rows of the policy
// table, because the start reader compares _currentPolicy with them to interpret nested tags.
constexpr int32_t kDiscoveryConfigPolicy = 1011;
constexpr int32_t kPropertyPolicy = 1020;
constexpr int32_t kEntityNamePolicy = 1023;

bool sameTag(const char *left, const char *right) { return REDAString_compareIgnoreCase(left, right) == 0; }

// The names of one of this file's tables, folded to lower case and sorted beside their positions,
// so that a start or end tag finds its entries by a binary search in place of a case-insensitive
// compare with each name (every tag of every document, the built-in profiles at each start
// included). A tag with an octet outside ASCII, or longer than any name, gives no answer: the
// caller compares it with each name as before (the locale may fold such octets).
class FoldedTagIndex {
 public:
  template <typename NameAt>
  FoldedTagIndex(int32_t count, NameAt nameAt) {
    // Each entry keeps its table position beside the folded name. Sorting the pairs orders equal
    // names by position, so the six "protocol" rows come out of find in table order, which the row
    // lookup relies on for its fallback.
    entries_.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      std::string folded = nameAt(i);
      for (char &c : folded) c = lower(c);
      longest_ = std::max(longest_, folded.size());
      entries_.emplace_back(std::move(folded), i);
    }
    std::sort(entries_.begin(), entries_.end());
  }

  // The table positions whose name is tag apart from ASCII case, in table order, through
  // [*begin, *end); false when the tag must be compared the slow way.
  using Entry = std::pair<std::string, int32_t>;
  // Folds the tag into a stack buffer and searches with a view of it, so a lookup allocates
  // nothing. A true result with an empty range means that no name matches; false means only that
  // the index cannot tell.
  bool find(const char *tag, const Entry **begin, const Entry **end) const {
    char folded[kLongest];
    size_t length = 0;
    for (; tag[length] != '\0'; ++length) {
      const auto octet = static_cast<unsigned char>(tag[length]);
      // Checked before the write, so the buffer cannot overflow. A tag of exactly 64 octets still
      // fits, as no terminator is stored; the 65th octet sends the caller to the slow comparison.
      if (octet >= 0x80 || length >= sizeof folded) return false;
      folded[length] = lower(static_cast<char>(octet));
    }
    // No entry can match a tag longer than the longest name, so the search is skipped. In the
    // member table, whose longest names have 46 characters, a 50-character tag ends here with an
    // empty range, while a 70-character one has already returned false above.
    if (length > longest_) {
      *begin = *end = entries_.data();
      return true;
    }
    const std::string_view key(folded, length);
    const auto range = std::equal_range(entries_.begin(), entries_.end(), key, Less{});
    *begin = entries_.data() + (range.first - entries_.begin());
    *end = entries_.data() + (range.second - entries_.begin());
    return true;
  }

 private:
  static constexpr size_t kLongest = 64;
  // std::equal_range compares in both directions, entry with key and key with entry, hence the two
  // overloads. They order by name alone, so all positions of a repeated name fall into one range.
  struct Less {
    bool operator()(const Entry &e, std::string_view key) const { return std::string_view(e.first) < key; }
    bool operator()(std::string_view key, const Entry &e) const { return key < std::string_view(e.first); }
  };
  // Folds ASCII letters only, whatever the locale. Names and tags must go through the same
  // folding, or the binary search would miss matches.
  static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

  // Not changed after construction, so the pointers that find hands out stay valid as long as the
  // index lives. The indexes in this file are function-local statics, built once on the first
  // call.
  std::vector<Entry> entries_;
  size_t longest_ = 0;
};

}  // namespace

// The digits are compared exactly and the words without regard to case: "YES" gives 1, "0" gives
// 0, and "01" or "1 " gives -1. The text must not be null; the callers here test for a missing
// attribute first.
int DDS_XMLQos_boolean_wordI(const char *text) {
  static const char *const kTrue[] = {"true", "yes", "DDS_BOOLEAN_TRUE", "BOOLEAN_TRUE"};
  static const char *const kFalse[] = {"false", "no", "DDS_BOOLEAN_FALSE", "BOOLEAN_FALSE"};
  if (std::strcmp(text, "1") == 0) {
    return 1;
  }
  if (std::strcmp(text, "0") == 0) {
    return 0;
  }
  for (const char *word : kTrue) {
    if (sameTag(text, word)) {
      return 1;
    }
  }
  for (const char *word : kFalse) {
    if (sameTag(text, word)) {
      return 0;
    }
  }
  return -1;
}

namespace {

// The position gives the member kind: entry i has kind i + 1, so that 0 is left for unknown tags.
// "enabled_transports" at position 46 is kind 47, as its DDS_XMLQos_MEMBER_ constant says.
// Inserting or moving a name shifts the kinds after it, and the constants in the header must
// follow. A list shorter than the declared size would leave null pointers, from which the index
// would build strings.
const char *const kMemberTags[DDS_XMLQos_MEMBER_KIND_MAX] = {
    "encapsulations",
    "transports",
    "heartbeat_period",
    "fast_heartbeat_period",
    "late_joiner_heartbeat_period",
    "virtual_heartbeat_period",
    "min_nack_response_delay",
    "max_nack_response_delay",
    "disable_positive_acks_min_sample_keep_duration",
    "disable_positive_acks_max_sample_keep_duration",
    "disable_positive_acks_sample_min_separation",
    "send_window_update_period",
    "initial_virtual_sequence_number",
    "virtual_guid",
    "min_heartbeat_response_delay",
    "max_heartbeat_response_delay",
    "heartbeat_suppression_duration",
    "nack_suppression_duration",
    "nack_period",
    "round_trip_time",
    "app_ack_period",
    "min_app_ack_response_keep_duration",
    "autopurge_nowriter_samples_delay",
    "autopurge_disposed_samples_delay",
    "autopurge_disposed_instances_delay",
    "local_writer_allocation",
    "local_reader_allocation",
    "local_publisher_allocation",
    "local_subscriber_allocation",
    "local_topic_allocation",
    "remote_writer_allocation",
    "remote_reader_allocation",
    "remote_topic_query_allocation",
    "remote_participant_allocation",
    "matching_writer_reader_pair_allocation",
    "matching_reader_writer_pair_allocation",
    "ignored_entity_allocation",
    "content_filtered_topic_allocation",
    "content_filter_allocation",
    "read_condition_allocation",
    "query_condition_allocation",
    "outstanding_asynchronous_sample_allocation",
    "flow_controller_allocation",
    "shutdown_timeout",
    "cleanup_period",
    "shutdown_cleanup_period",
    "enabled_transports",
    "initial_peers",
    "multicast_receive_addresses",
    "subscription_writer_publish_mode",
    "publication_writer_publish_mode",
    "service_request_writer_publish_mode",
    "asynchronous_publisher",
    "participant_liveliness_lease_duration",
    "participant_liveliness_assert_period",
    "max_liveliness_loss_detection_period",
    "min_initial_participant_announcement_period",
    "max_initial_participant_announcement_period",
    "default_domain_announcement_period",
    "locator_reachability_assert_period",
    "locator_reachability_lease_duration",
    "locator_reachability_change_detection_period",
    "participant_reader_resource_limits",
    "publication_reader_resource_limits",
    "subscription_reader_resource_limits",
    "publication_reader",
    "subscription_reader",
    "participant_message_reader",
    "participant_proxy_reader",
    "service_request_reader",
    "publication_writer",
    "publication_writer_data_lifecycle",
    "subscription_writer",
    "subscription_writer_data_lifecycle",
    "participant_message_writer",
    "participant_state_writer",
    "service_request_writer",
    "service_request_writer_data_lifecycle",
    "thread",
    "asynchronous_batch_thread",
    "topic_query_publication_thread",
    "max_flush_delay",
    "source_timestamp_resolution",
    "source_timestamp_tolerance",
    "autopurge_unregistered_instances_delay",
    "max_data_availability_waiting_time",
    "max_endpoint_availability_waiting_time",
};

// The policy rows availability, multi_channel, encapsulation and service have no entry here, so
// their own end tags reach their handlers and leave _currentPolicy as it is. A tag added here is
// no longer delivered to any handler when it closes, at whatever depth it stands.
const char *const kClosingTags[] = {
    "durability",          "durability_service",  "deadline",          "latency_budget",
    "liveliness",          "reliability",         "destination_order", "history",
    "resource_limits",     "transport_priority",  "lifespan",          "user_data",
    "ownership",           "ownership_strength",  "writer_data_lifecycle", "writer_resource_limits",
    "protocol",            "transport_selection", "unicast",           "publish_mode",
    "property",            "batch",               "publication_name",  "type_support",
    "topic_query_dispatch", "time_based_filter",  "reader_data_lifecycle", "reader_resource_limits",
    "multicast",           "subscription_name",   "type_consistency",  "entity_factory",
    "wire_protocol",       "transport_builtin",   "default_unicast",   "multicast_mapping",
    "discovery",           "event",               "receiver_pool",     "database",
    "discovery_config",    "participant_name",    "topic_data",        "presentation",
    "partition",           "group_data",          "logging",           "asynchronous_publisher",
    "exclusive_area",      "publisher_name",      "subscriber_name",
};
// Adding or removing a tag stops the build until this count is updated too. It checks the number
// only, not a repeated or misspelt tag.
static_assert(sizeof(kClosingTags) / sizeof(kClosingTags[0]) == 51);

// Members whose opening starts a list that replaces the inherited one.
bool startsList(const char *tag) {
  // The start reader clears _appendToSequence for these even while a policy that began in append
  // mode is open, so the entries that follow start a new list.
  return sameTag(tag, "enabled_transports") || sameTag(tag, "initial_peers") ||
         sameTag(tag, "multicast_receive_addresses") || sameTag(tag, "cpu_list");
}

// The boolean attribute of a start tag: true when absent; false with the error reported when
// the text is no boolean word.
bool booleanAttribute(const char **attributes, const char *name, bool *value, DDS_XMLContext *context,
                      const char *method) {
  const char *text = attributes == nullptr ? nullptr : DDS_XMLHelper_get_attribute_value(attributes, name);
  if (text == nullptr) {
    *value = true;
    return true;
  }
  // On a word that is not boolean *value keeps what the caller put there, and the caller is
  // expected to stop on the false result.
  int word = DDS_XMLQos_boolean_wordI(text);
  if (word < 0) {
    DDS_XMLHelper_report_parse_errorI(method, context, "boolean expected");
    return false;
  }
  *value = word == 1;
  return true;
}

int32_t currentLine(DDS_XMLContext *context) {
  // Without a parser there is no position to ask for, so the line is 0. The same 0 may then be
  // stored in _policyDefinedLine and appear in a later duplicate message.
  if (context == nullptr || context->expatParserReference == nullptr) {
    return 0;
  }
  return QEXXMLContext_getCurrentLineNumber(context);
}

// Needed where an error goes straight to DDSLog_error, which is given only the line number and not
// the context, so the flag has to be raised separately.
void setError(DDS_XMLContext *context) {
  if (context != nullptr) {
    context->error = 1;
  }
}

}  // namespace

// A tag may have several rows, as protocol and resource_limits do, provided that their kinds do
// not overlap; otherwise the earlier row wins. Within one kind each policy id belongs to a single
// row, because the duplicate check goes by id: unicast and default_unicast can share 1016 only
// because no kind allows both. A second row with the same id in one kind would be refused as
// already defined once the first had been used.
const DDS_XMLQosPolicyRow DDS_XMLQos_g_policyTable[] = {
    {"logging", F, id(1037), DDS_XMLQos_onEndLoggingElement, 0},
    {"durability", T | W | R, id(2), DDS_XMLQos_onEndDurabilityElement, 0},
    {"durability_service", T | W, id(22), DDS_XMLQos_onEndDurabilityServiceElement, 0},
    {"deadline", T | W | R, id(4), DDS_XMLQos_onEndDeadlineElement, 0},
    {"availability", W | R, id(1035), DDS_XMLQos_onEndAvailabilityElement, RESET},
    {"latency_budget", T | W | R, id(5), DDS_XMLQos_onEndLatencyBudgetElement, 0},
    {"liveliness", T | W | R, id(8), DDS_XMLQos_onEndLivelinessElement, 0},
    {"reliability", T | W | R, id(11), DDS_XMLQos_onEndReliabilityElement, 0},
    {"destination_order", T | W | R, id(12), DDS_XMLQos_onEndDestinationOrderElement, 0},
    {"history", T | W | R, id(13), DDS_XMLQos_onEndHistoryElement, 0},
    {"resource_limits", P, id(1007), DDS_XMLQos_onEndParticipantResourceLimitsElement, 0},
    {"resource_limits", T | W | R, id(14), DDS_XMLQos_onEndResourceLimitsElement, 0},
    {"transport_priority", T | W | R, id(20), DDS_XMLQos_onEndTransportPriorityElement, 0},
    {"lifespan", T | W, id(21), DDS_XMLQos_onEndLifespanElement, 0},
    {"user_data", P | W | R, id(1), DDS_XMLQos_onEndUserDataElement, 0},
    {"ownership", T | W | R, id(6), DDS_XMLQos_onEndOwnershipElement, 0},
    {"ownership_strength", W, id(7), DDS_XMLQos_onEndOwnershipStrengthElement, 0},
    {"writer_data_lifecycle", W, id(16), DDS_XMLQos_onEndWriterQosDataLifecycleElement, 0},
    {"writer_resource_limits", W, id(1004), DDS_XMLQos_onEndDataWriterResourceLimitsElement, 0},
    {"protocol", P, id(1034), DDS_XMLQos_onEndDomainParticipantProtocolElement, 0},
    {"protocol", T, id(1033), DDS_XMLQos_onEndTopicProtocolElement, 0},
    {"protocol", PUB, id(1031), DDS_XMLQos_onEndPublisherProtocolElement, 0},
    {"protocol", SUB, id(1032), DDS_XMLQos_onEndSubscriberProtocolElement, 0},
    {"protocol", W, id(1006), &DDS_XMLQos_onEndDataWriterProtocolElement, 0},
    {"protocol", R, id(1005), &DDS_XMLQos_onEndDataReaderProtocolElement, 0},
    {"transport_selection", W | R, id(1015), DDS_XMLQos_onEndTransportSelectionElement, RESET},
    {"unicast", W | R, id(1016), DDS_XMLQos_onEndTransportUnicastElement, RESET},
    {"type_support", P | W | R, id(1019), DDS_XMLQos_onEndTypeSupportElement, 0},
    {"publish_mode", W, id(1021), DDS_XMLQos_onEndPublishModeElement, 0},
    {"topic_query_dispatch", W, id(1038), DDS_XMLQos_onEndTopicQueryElement, 0},
    {"property", P | W | R, id(1020), DDS_XMLQos_onEndPropertyElement, DDS_XMLQos_OPEN_PROPERTY},
    {"time_based_filter", R, id(9), DDS_XMLQos_onEndTimeBasedFilterElement, 0},
    {"reader_data_lifecycle", R, id(17), DDS_XMLQos_onEndReaderDataLifecycleElement, 0},
    {"reader_resource_limits", R, id(1003), DDS_XMLQos_onEndDataReaderResourceLimitsElement, 0},
    {"multicast", R, id(1017), DDS_XMLQos_onEndTransportMulticastElement, RESET},
    {"entity_factory", P | PUB | SUB | F, id(15), DDS_XMLQos_onEndEntityFactoryElement, 0},
    {"wire_protocol", P, id(1000), DDS_XMLQos_onEndWireProtocolElement, 0},
    {"transport_builtin", P, id(1018), DDS_XMLQos_onEndTransportBuiltinElement, 0},
    {"default_unicast", P, id(1016), DDS_XMLQos_onEndTransportUnicastElement, RESET},
    {"multicast_mapping", P, id(1036), DDS_XMLQos_onEndTransportMulticastMappingElement, RESET},
    {"discovery", P, id(1001), DDS_XMLQos_onEndDiscoveryElement, 0},
    {"event", P, id(1008), DDS_XMLQos_onEndEventElement, 0},
    {"receiver_pool", P, id(1010), DDS_XMLQos_onEndReceiverPoolElement, 0},
    {"database", P, id(1009), DDS_XMLQos_onEndDatabaseElement, 0},
    {"discovery_config", P, id(1011), DDS_XMLQos_onEndDiscoveryConfigElement, 0},
    {"participant_name", P, id(1023), DDS_XMLQos_onEndEntityNameElement, 0},
    {"publisher_name", PUB, id(1023), DDS_XMLQos_onEndEntityNameElement, 0},
    {"subscriber_name", SUB, id(1023), DDS_XMLQos_onEndEntityNameElement, 0},
    {"publication_name", W, id(1023), DDS_XMLQos_onEndEntityNameElement, 0},
    {"subscription_name", R, id(1023), DDS_XMLQos_onEndEntityNameElement, 0},
    {"topic_data", T, id(18), DDS_XMLQos_onEndTopicDataElement, 0},
    {"presentation", PUB | SUB, id(3), DDS_XMLQos_onEndPresentationElement, 0},
    {"partition", PUB | SUB, id(10), DDS_XMLQos_onEndPartitionElement, RESET},
    {"group_data", PUB | SUB, id(19), DDS_XMLQos_onEndGroupDataElement, 0},
    {"asynchronous_publisher", PUB, id(1022), DDS_XMLQos_onEndAsynchronousPublisherElement, 0},
    {"exclusive_area", PUB | SUB, id(1012), DDS_XMLQos_onEndExclusiveAreaElement, 0},
    {"batch", W, id(1026), DDS_XMLQos_onEndBatchElement, 0},
    {"multi_channel", W, id(1028), DDS_XMLQos_onEndLocatorFilterElement, RESET},
    {"encapsulation", W | R, id(1030), DDS_XMLQos_onEndTransportEncapsulationElement, RESET},
    {"type_consistency", R, id(24), DDS_XMLQos_onEndTypeConsistencyElement, RESET},
    {"service", W | R, id(1025), DDS_XMLQos_onEndServiceElement, 0},
};
const int32_t DDS_XMLQos_g_policyTableLength =
    static_cast<int32_t>(sizeof(DDS_XMLQos_g_policyTable) / sizeof(DDS_XMLQos_g_policyTable[0]));
static_assert(sizeof(DDS_XMLQos_g_policyTable) / sizeof(DDS_XMLQos_g_policyTable[0]) == 61);

// Prefers a row that allows kind and otherwise returns the first row with that tag, leaving
// *allowed false. The caller can thus tell a policy in the wrong kind of element from a tag that
// is no policy at all. For "resource_limits" a topic gets the row with id 14, while a publisher
// gets the participant row, id 1007, as not allowed.
const DDS_XMLQosPolicyRow *DDS_XMLQos_find_policy_rowI(const char *tag, DDS_XMLQosKind kind, bool *allowed) {
  if (allowed != nullptr) {
    *allowed = false;
  }
  if (tag == nullptr) {
    return nullptr;
  }
  // A kind outside the range gets no bit, which avoids an invalid shift and makes every row count
  // as not allowed.
  const uint32_t kindBit = kind >= 0 && kind < DDS_XML_QOS_KIND_COUNT ? 1u << kind : 0u;
  static const FoldedTagIndex index(DDS_XMLQos_g_policyTableLength,
                                    [](int32_t i) { return DDS_XMLQos_g_policyTable[i].tag; });
  const FoldedTagIndex::Entry *begin = nullptr, *end = nullptr;
  const bool indexed = index.find(tag, &begin, &end);
  const DDS_XMLQosPolicyRow *first = nullptr;
  // With an index answer only the matching entries are walked, which may be none; without one the
  // whole table is walked and each tag compared. Both ways visit the rows in table order and give
  // the same result.
  const int32_t count = indexed ? static_cast<int32_t>(end - begin) : DDS_XMLQos_g_policyTableLength;
  for (int32_t i = 0; i < count; ++i) {
    const DDS_XMLQosPolicyRow &row = DDS_XMLQos_g_policyTable[indexed ? begin[i].second : i];
    if (!indexed && !sameTag(tag, row.tag)) {
      continue;
    }
    if ((row.allowedKinds & kindBit) != 0) {
      if (allowed != nullptr) {
        *allowed = true;
      }
      return &row;
    }
    if (first == nullptr) {
      first = &row;
    }
  }
  return first;
}

// Only whether the range is empty matters here. The position of the tag in the list has no
// meaning.
bool DDS_XMLQos_is_closing_tagI(const char *tag) {
  if (tag == nullptr) {
    return false;
  }
  constexpr auto kCount = static_cast<int32_t>(sizeof(kClosingTags) / sizeof(kClosingTags[0]));
  static const FoldedTagIndex index(kCount, [](int32_t i) { return kClosingTags[i]; });
  const FoldedTagIndex::Entry *begin = nullptr, *end = nullptr;
  if (index.find(tag, &begin, &end)) {
    return begin != end;
  }
  for (const char *closing : kClosingTags) {
    if (sameTag(tag, closing)) {
      return true;
    }
  }
  return false;
}

int32_t DDS_XMLQos_member_kind_of_tagI(const char *tag) {
  if (tag == nullptr) {
    return 0;
  }
  static const FoldedTagIndex index(DDS_XMLQos_MEMBER_KIND_MAX, [](int32_t i) { return kMemberTags[i]; });
  const FoldedTagIndex::Entry *begin = nullptr, *end = nullptr;
  if (index.find(tag, &begin, &end)) {
    // The names in the member table are distinct, so the first entry is the only one. "thread"
    // lies at position 78 and gives 79, the value of DDS_XMLQos_MEMBER_THREAD.
    return begin != end ? begin->second + 1 : 0;
  }
  for (int32_t i = 0; i < DDS_XMLQos_MEMBER_KIND_MAX; ++i) {
    if (sameTag(tag, kMemberTags[i])) {
      return i + 1;
    }
  }
  return 0;
}

void DDS_XMLQos_on_start_tag(DDS_XMLObject *object, const char *tag, const char **attributes,
                             DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_on_start_tag";
  DDSLog_precondition(kSubmodule, METHOD_NAME, object == nullptr || tag == nullptr, return);
  DDS_XMLQos *self = reinterpret_cast<DDS_XMLQos *>(object);

  // Raised before any check that can return, so that a refused element is still balanced by the
  // decrement at its end tag. At depth 11 the element is reported and nothing else is recorded for
  // it.
  ++self->_depth;
  if (self->_depth > DDS_XMLQos_MAX_DEPTH) {
    DDS_XMLHelper_report_parse_errorI(METHOD_NAME, context, "qos too deeply nested");
    return;
  }

  // asynchronous_publisher is both a publisher policy and a member of discovery_config. Without
  // this exception the table lookup would find only the publisher row and refuse the tag inside a
  // participant's discovery_config.
  const bool memberOfDiscoveryConfig =
      sameTag(tag, "asynchronous_publisher") && self->_currentPolicy == id(kDiscoveryConfigPolicy);
  if (!memberOfDiscoveryConfig) {
    bool allowed = false;
    // Tags at every depth are looked up here, so a nested member that has the name of a policy row
    // is taken as the opening of that policy, not as a member. This matters when a row is added to
    // the table.
    const DDS_XMLQosPolicyRow *row = DDS_XMLQos_find_policy_rowI(tag, self->qosKind, &allowed);
    if (row != nullptr) {
      if (!allowed) {
        DDS_XMLHelper_report_parse_errorI(METHOD_NAME, context, tag);
        return;
      }
      // Set before the checks below, so after a duplicate _currentPolicy names the refused policy
      // while _endElementHandler is still the previous one. The error flag is raised in that case.
      self->_currentPolicy = row->policyId;
      const int32_t index = DDS_QosPolicyId_to_indexI(row->policyId);
      if (index < 0 || index >= DDS_QOS_POLICY_COUNT) {
        DDS_XMLHelper_report_internal_errorI(METHOD_NAME, context, tag);
        return;
      }
      // The check goes by policy id, not by tag, and the mark is not cleared when the policy
      // closes. A second <deadline> in the same QoS element is therefore an error that quotes the
      // line of the first.
      if (self->_policyDefined[index]) {
        DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_TAG_ALREADY_DEFINED_dsd, currentLine(context), tag,
                     self->_policyDefinedLine[index]);
        setError(context);
        return;
      }
      self->_policyDefined[index] = 1;
      self->_policyDefinedLine[index] = currentLine(context);
      // Stays installed after the policy closes, until another policy row replaces it.
      self->_endElementHandler = row->handler;
      if ((row->openActions & DDS_XMLQos_OPEN_RESET_SEQUENCE) != 0) {
        self->_appendToSequence = 0;
      }
      if ((row->openActions & DDS_XMLQos_OPEN_PROPERTY) != 0) {
        // The property element starts out expecting a value; opening an "element" inside it turns
        // that off. Inheritance is the default: a missing inherit attribute gives append mode, and
        // inherit="false" makes the entries replace the inherited ones. A text that is no boolean
        // word returns with both flags as they were, though the handler is already installed.
        self->_propertyExpectingValue = 1;
        bool inherit = true;
        if (!booleanAttribute(attributes, "inherit", &inherit, context, METHOD_NAME)) {
          return;
        }
        self->_propertyInherit = inherit ? 1 : 0;
        self->_appendToSequence = inherit ? 1 : 0;
      }
      return;
    }

    // Both tags return here under every policy, so no member kind is recorded for them and the
    // entry at their depth keeps the value of an earlier element. Only under an entity name policy
    // is xsi:nil read.
    const bool isName = sameTag(tag, "name");
    if (isName || sameTag(tag, "role_name")) {
      if (self->_currentPolicy == id(kEntityNamePolicy)) {
        const char *nil = attributes == nullptr ? nullptr : DDS_XMLHelper_get_attribute_value(attributes, "xsi:nil");
        if (nil != nullptr) {
          const int word = DDS_XMLQos_boolean_wordI(nil);
          if (word < 0) {
            DDS_XMLHelper_report_parse_errorI(METHOD_NAME, context, "boolean expected");
            return;
          }
          // Bits are only added here. A false word is accepted and changes nothing, the same as
          // leaving the attribute out.
          if (word == 1) {
            self->_entityNameNilMask |= isName ? 0x1 : 0x2;
          }
        }
      }
      return;
    }
  }

  const bool isElement = sameTag(tag, "element");
  if (isElement && self->_currentPolicy == id(kPropertyPolicy)) {
    self->_propertyExpectingValue = 0;
  }
  // A tag outside the member table is not refused here: it is stored as kind 0, and its end tag
  // still goes to the handler, which sees the name. The entry is overwritten by the next member
  // opened at the same depth.
  if (self->_depth >= 2) {
    // _depth is at most DDS_XMLQos_MAX_DEPTH here, so the entry lies inside the array.
    self->_memberKinds[self->_depth - 2] =
        memberOfDiscoveryConfig ? DDS_XMLQos_MEMBER_ASYNCHRONOUS_PUBLISHER : DDS_XMLQos_member_kind_of_tagI(tag);
    if (startsList(tag)) {
      self->_appendToSequence = 0;
    }
  }
  // Clears the flag for each new property entry at this depth, so that a value set for the
  // previous entry does not carry over.
  if (isElement && self->_depth == 3 && self->_currentPolicy == id(kPropertyPolicy)) {
    self->_propertyPropagate = 0;
  }
}

void DDS_XMLQos_on_end_tag(DDS_XMLObject *object, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_on_end_tag";
  DDSLog_precondition(kSubmodule, METHOD_NAME, object == nullptr || tag == nullptr, return);
  DDS_XMLQos *self = reinterpret_cast<DDS_XMLQos *>(object);

  // The QoS element's own end tag is not counted in _depth and goes to no handler, so it returns
  // before the decrement.
  const char *ownTag = QEXXMLObject_getTagName(object);
  if (ownTag != nullptr && sameTag(tag, ownTag)) {
    return;
  }
  // Lowered before the handler runs, so the handler sees the depth of the enclosing element. When
  // an element opened at depth 3 closes, _depth is 2: the enclosing kind is in _memberKinds[0] and
  // the closing element's own kind still in _memberKinds[1]. The test keeps a surplus end tag from
  // making the depth negative.
  if (self->_depth > 0) {
    --self->_depth;
  }
  // Goes by name alone, so asynchronous_publisher closing inside discovery_config also comes here
  // and sets _currentPolicy to 0. The discovery_config handler stays installed and still receives
  // the members that follow.
  if (DDS_XMLQos_is_closing_tagI(tag)) {
    self->_currentPolicy = id(0);
    // A policy element closed: the property reader's buffers are no longer needed (a property
    // element's own children are none of the closing tags).
    DDS_XMLQos_release_property_buffersI(self);
    return;
  }
  // Null until a policy with a handler has opened; end tags before that are dropped without an
  // error.
  if (self->_endElementHandler != nullptr) {
    self->_endElementHandler(self, tag, text == nullptr ? "" : text, context);
  }
}
