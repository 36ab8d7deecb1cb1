// qos_dump topic | publisher | writer | participant | subscriber | reader: prints what an entity QoS does with its defaults and with refused
// values: the default QoS saved as XML with a null base, the save against an equal base, the
// exact log lines of the refusals, and the round trip through the presentation property.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/participant_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "korvane/dds_log.h"
#include "korvane/dds_string.h"
#include "platform/log.h"
#include "xml/save_context.h"

namespace {

// Pieces of log text wait here between the log hooks and flushLog, which empties the vector. A
// check whose flushLog call is left out has its lines printed under the next check instead.
std::vector<std::string> g_lines;

// main installs this as both log hooks. It makes no assumption that one call carries one whole
// line. A null text becomes an empty string, because building a std::string from a null pointer is
// undefined.
int collect(const char *text) {
  g_lines.emplace_back(text != nullptr ? text : "");
  return 0;
}

// Prints the log lines gathered since the last call, each on its own indented line.
// The log's bitmaps as they were before openWarnings.
struct LogBitmaps {
  uint32_t submodules;
  uint32_t levels;
};

// Opens the warning level beside the errors (bit 0x2 beside 0x1); returns the bitmaps it found.
LogBitmaps openWarnings() {
  LogBitmaps saved{0, 0};
  DDS_Log_get_bitmaps(&saved.submodules, &saved.levels);
  // The submodule bitmap goes back unchanged and the OR only adds bits: a level bitmap of 0x1
  // becomes 0x3, and 0x5 becomes 0x7.
  DDS_Log_set_bitmaps(saved.submodules, saved.levels | 0x3u);
  return saved;
}

// Joins the pieces first and splits at newlines afterwards, so a line that arrived in several
// calls prints as one: "ab", "c\n" and "d" give "abc" and "d". Clearing the vector makes each call
// show only what was logged since the previous one.
void flushLog() {
  std::string all;
  for (const std::string &l : g_lines) {
    all += l;
  }
  g_lines.clear();
  size_t start = 0;
  // Text that ends in a newline leaves start equal to the size, so no empty last line is printed.
  // An empty line in the middle still prints with its prefix.
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) {
      // The last line may lack a newline. With end at the size, start moves one past it and the
      // loop stops.
      end = all.size();
    }
    std::printf("  log: %s\n", all.substr(start, end - start).c_str());
    start = end + 1;
  }
}

// The QoS saved against base: the text, counted first and then written.
template <typename Qos, typename Save>
std::string saveWith(Save saveFn, const Qos &qos, const Qos *base) {
  // The first run gets no output buffer and serves only for the length it leaves in the context.
  // Both runs must see the same qos and base, otherwise the buffer sized here would not fit the
  // second run.
  QEXXMLSaveContext counting;
  QEXXMLSaveContext_initialize(&counting);
  saveFn(&qos, base, &counting);
  // One byte more than counted leaves room for a terminator: 100 counted bytes give a buffer of
  // 101. It also keeps the vector from being empty when nothing is saved, as against an equal
  // base.
  std::vector<char> buffer(counting.length + 1u, '\0');
  QEXXMLSaveContext writing;
  QEXXMLSaveContext_initialize(&writing);
  writing.outputBuffer = buffer.data();
  writing.bufferSize = static_cast<uint32_t>(buffer.size());
  saveFn(&qos, base, &writing);
  // The string takes its size from the second run, so the spare byte does not become part of it.
  return std::string(buffer.data(), writing.length);
}

// This overload and the two after it fix the type of base, so callers can pass a plain nullptr.
// The template cannot deduce Qos from nullptr, which is why the participant, subscriber and reader
// dumps call saveWith with a cast.
std::string save(const DDS_TopicQos &qos, const DDS_TopicQos *base) {
  return saveWith(&DDS_TopicQos_save, qos, base);
}

std::string save(const DDS_PublisherQos &qos, const DDS_PublisherQos *base) {
  return saveWith(&DDS_PublisherQos_save, qos, base);
}

std::string save(const DDS_DataWriterQos &qos, const DDS_DataWriterQos *base) {
  return saveWith(&DDS_DataWriterQos_save, qos, base);
}

// Looks only at the first character of each line, so indented children and closing tags are passed
// over: "<a>\n  <b/>\n</a>\n" counts as 1. It relies on the save starting at depth 0 and writing
// one element per line.
int countMembers(const std::string &xml) {
  // Members are the elements at depth 0: lines that start with '<' and are not closing tags.
  int n = 0;
  size_t pos = 0;
  while (pos < xml.size()) {
    if (xml[pos] == '<' && pos + 1 < xml.size() && xml[pos + 1] != '/') {
      ++n;
    }
    // Jumps to the end of the current line. The last line may have no newline, and then the loop
    // ends here.
    pos = xml.find('\n', pos);
    if (pos == std::string::npos) {
      break;
    }
    ++pos;
  }
  return n;
}

// Walks one QoS through refusals, a conversion that must fail and a round trip. The participant is
// a zeroed record holding just the limit the topic check needs, not an entity created through the
// library. Each step puts back what it changed, so that the next refusal has a single cause.
int dumpTopic() {
  DDS_DomainParticipant participant{};
  participant._topicDataMaxLength = 256;

  DDS_TopicQos qos;
  DDS_TopicQos_initialize(&qos);
  const std::string xml = save(qos, nullptr);
  std::printf("default topic QoS saved with a null base: %zu bytes, %d members\n", xml.size(), countMembers(xml));
  std::fputs(xml.c_str(), stdout);

  DDS_TopicQos base;
  DDS_TopicQos_initialize(&base);
  std::printf("save vs equal base: %zu bytes\n", save(qos, &base).size());

  std::printf("refused: topic data 257 octets under a participant maximum of 256\n");
  // 257 is the smallest length over the limit of 256 set above.
  DDS_OctetSeq_ensure_length(&qos.topic_data.value, 257, 257);
  std::printf("  consistent: %d\n", DDS_TopicQos_is_consistentI(&qos, &participant));
  flushLog();
  // Without this reset the history check below would be refused for the topic data as well.
  DDS_OctetSeq_set_length(&qos.topic_data.value, 0);

  std::printf("refused: history depth 5 with max_samples_per_instance 2\n");
  // The history would keep 5 samples of an instance while the resource limits allow 2. Both
  // policies return to their defaults after the check.
  qos.history.depth = 5;
  qos.resource_limits.max_samples_per_instance = 2;
  std::printf("  consistent: %d\n", DDS_TopicQos_is_consistentI(&qos, &participant));
  flushLog();
  DDS_HistoryQosPolicy_get_default(&qos.history);
  DDS_ResourceLimitsQosPolicy_get_default(&qos.resource_limits);

  std::printf("refused: ownership kind 5 converted to the presentation topic property\n");
  PRESTopicProperty property{};
  // A marker value: printing it after the conversion shows whether the call overwrote this field.
  property.immutable_part.vendorSpecificEntity = 7;
  qos.ownership.kind = static_cast<DDS_OwnershipQosPolicyKind>(5);
  // Plain set_length is enough here, since the sequence was already grown to 257 octets above.
  // Four octets give the conversion some topic data to place in the property.
  DDS_OctetSeq_set_length(&qos.topic_data.value, 4);
  const DDS_ReturnCode_t rc = DDS_TopicQos_to_presentation_qos(&qos, DDS_BOOLEAN_TRUE, &property);
  std::printf("  result: %d\n", rc);
  flushLog();
  // These fields are read although the conversion was asked to refuse the QoS, so the output shows
  // how much of the property was filled in by then.
  std::printf("  vendor flag kept: %d, topic data lent: %s, reliability converted: %d\n",
              property.immutable_part.vendorSpecificEntity,
              property.mutable_part.topicData._buffer != nullptr ? "yes" : "no", property.immutable_part.reliability.kind);
  DDS_OwnershipQosPolicy_get_default(&qos.ownership);
  DDS_OctetSeq_set_length(&qos.topic_data.value, 0);

  std::printf("round trip: default -> check -> PRESTopicProperty -> back\n");
  const bool consistent = DDS_TopicQos_is_consistentI(&qos, &participant);
  // A fresh property is used so that nothing left from the refused conversion reaches the round
  // trip.
  PRESTopicProperty twin{};
  const DDS_ReturnCode_t to = DDS_TopicQos_to_presentation_qos(&qos, DDS_BOOLEAN_FALSE, &twin);
  DDS_TopicQos back;
  DDS_TopicQos_initialize(&back);
  // The two conversions are separate statements because C++ leaves the order of evaluation of
  // function arguments open, and this one reads what the previous one wrote into twin.
  const DDS_ReturnCode_t from = DDS_TopicQos_from_presentation_qos(&back, &twin);
  // The comparison runs while the arguments are evaluated, so whatever it logs is already
  // collected when flushLog runs after the print.
  std::printf("  consistent: %d, to: %d, from: %d, equal: %d\n", consistent, to, from,
              DDS_TopicQos_equals(&qos, &back));
  flushLog();

  DDS_TopicQos_finalize(&back);
  DDS_TopicQos_finalize(&base);
  DDS_TopicQos_finalize(&qos);
  return 0;
}

// Follows the same pattern as dumpTopic with the publisher's limits. Unlike there, one change
// stays on purpose-built ground: the access scope set to GROUP is kept, and both the comparison
// and the round trip below depend on it.
int dumpPublisher() {
  DDS_DomainParticipant participant{};
  participant._publisherGroupDataMaxLength = 8;
  participant._maxPartitions = 64;
  participant._maxPartitionCumulativeCharacters = 256;
  DDS_PublisherQos qos;
  DDS_PublisherQos_initialize(&qos);
  const std::string xml = save(qos, nullptr);
  std::printf("default publisher QoS saved with a null base: %zu bytes, %d members\n", xml.size(), countMembers(xml));
  std::fputs(xml.c_str(), stdout);
  DDS_PublisherQos base;
  DDS_PublisherQos_get_defaultI(&base);
  std::printf("save vs equal base: %zu bytes; equal to get_default: %d\n", save(qos, &base).size(),
              DDS_PublisherQos_equals(&qos, &base));
  std::printf("refused: access scope HIGHEST_OFFERED\n");
  qos.presentation.access_scope = DDS_HIGHEST_OFFERED_PRESENTATION_QOS;
  std::printf("  consistent: %d\n", DDS_PublisherQos_is_consistentI(&qos, &participant));
  flushLog();
  // GROUP is accepted and stays set to the end of the function, so it also takes part in the
  // comparison with base and in the round trip.
  qos.presentation.access_scope = DDS_GROUP_PRESENTATION_QOS;
  std::printf("accepted: access scope GROUP: %d\n", DDS_PublisherQos_is_consistentI(&qos, &participant));
  flushLog();
  std::printf("refused: group data 9 octets under a participant maximum of 8\n");
  // One octet over the limit of 8. The length returns to 0 after the check.
  DDS_OctetSeq_ensure_length(&qos.group_data.value, 9, 9);
  std::printf("  consistent: %d\n", DDS_PublisherQos_is_consistentI(&qos, &participant));
  flushLog();
  DDS_OctetSeq_set_length(&qos.group_data.value, 0);
  std::printf("the printed difference of two publisher QoS\n");
  // With the group data emptied, the access scope is the change that remains from the steps above.
  // The text of the difference comes through the log, hence the flushLog that follows.
  std::printf("  equal: %d\n", DDS_PublisherQos_equals(&qos, &base));
  flushLog();
  std::printf("round trip: named publisher with two partitions -> PRESPsWriterGroupProperty -> back\n");
  DDS_EntityNameHelper_setPublisherEntityName(&qos, "line_publisher");
  // The sequence needs its two elements before the names can be put into them.
  DDS_StringSeq_ensure_length(&qos.partition.name, 2, 2);
  DDS_String_replace(&qos.partition.name[0], "north");
  DDS_String_replace(&qos.partition.name[1], "south*");
  char partitions[64] = {};
  PRESPsWriterGroupProperty twin{};
  // The caller supplies the memory for the partition text and states its size. The array has to
  // live as long as twin is used, because the conversion back reads the text again. "north" and
  // "south*" are 11 characters, well within 64 even with a separator and a terminator.
  twin.partition._maximum = sizeof(partitions);
  twin.partition.str = partitions;
  const bool consistent = DDS_PublisherQos_is_consistentI(&qos, &participant);
  const DDS_ReturnCode_t to = DDS_PublisherQos_to_presentation_qos(&qos, DDS_BOOLEAN_FALSE, &twin, 0);
  std::printf("  consistent: %d, to: %d, partition text: \"%s\", access scope: %d, name: %s\n", consistent, to,
              twin.partition.str, twin.presentation.accessScope, twin.publisherName.name);
  DDS_PublisherQos back;
  DDS_PublisherQos_initialize(&back);
  const DDS_ReturnCode_t from = DDS_PublisherQos_from_presentation_qos(&back, &twin);
  std::printf("  from: %d, equal: %d\n", from, DDS_PublisherQos_equals(&qos, &back));
  flushLog();
  DDS_PublisherQos_finalize(&back);
  DDS_PublisherQos_finalize(&base);
  DDS_PublisherQos_finalize(&qos);
  return 0;
}

// The check is evaluated before printf writes anything, and its log lines are held by collect, so
// they print below the result they belong to. The QoS is const here: setting up a case and undoing
// it is the caller's task.
void checkWriter(const char *what, const DDS_DataWriterQos &qos, const DDS_DomainParticipant &participant) {
  std::printf("%s\n  consistent: %d\n", what, DDS_DataWriterQos_is_consistentI(&qos, &participant, nullptr));
  flushLog();
}

// Takes one writer QoS through a chain of cases in which some steps build on the previous one, so
// their order matters. Values are put back through a policy's own defaults, with single fields
// then set by hand. The publish mode stays finalized until just before the comparison with base.
int dumpWriter() {
  // The writer's rules also warn: open the warning level too (bit 0x2 beside the errors' 0x1).
  const LogBitmaps saved = openWarnings();
  // The participant QoS's default limits.
  DDS_DomainParticipant participant{};
  participant._writerUserDataMaxLength = 256;
  participant._writerPropertyListMaxLength = 32;
  participant._writerPropertyStringMaxLength = 1024;
  participant._maxEndpointGroups = 8;
  participant._maxEndpointGroupCumulativeCharacters = 1024;
  participant._channelSeqMaxLength = 32;
  participant._channelFilterExpressionMaxLength = 256;
  participant._presentation._maxAnnouncedLocatorListSize = 8;
  DDS_DataWriterQos qos;
  DDS_DataWriterQos_initialize(&qos);
  const std::string xml = save(qos, nullptr);
  std::printf("default writer QoS saved with a null base: %zu bytes, %d members\n", xml.size(), countMembers(xml));
  std::fputs(xml.c_str(), stdout);
  DDS_DataWriterQos base;
  DDS_DataWriterQos_initialize(&base);
  DDS_DataWriterQos_get_defaultI(&base);
  std::printf("save vs equal base: %zu bytes; equal to get_default: %d\n", save(qos, &base).size(),
              DDS_DataWriterQos_equals(&qos, &base));
  // This record has no flow controllers: the writer publishes without a controller name here.
  std::printf("publish mode without a flow-controller name (the record has no flow controllers)\n");
  DDS_PublishModeQosPolicy_finalize(&qos.publish_mode);
  checkWriter("the default writer QoS", qos, participant);

  // Only the scope differs between this case and the accepted one after it, which shows that the
  // rule on thread-safe writes depends on the scope.
  qos.destination_order.kind = DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
  qos.batch.thread_safe_write = DDS_BOOLEAN_FALSE;
  checkWriter("refused: source time stamps per instance without thread-safe writes", qos, participant);
  qos.destination_order.scope = DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS;
  checkWriter("accepted: the same with topic scope", qos, participant);
  DDS_DestinationOrderQosPolicy_get_default(&qos.destination_order);
  // The policy was just reset as a whole. The tolerance is then set by hand to 0 s and 100000000
  // ns, which is 0.1 s.
  qos.destination_order.source_timestamp_tolerance = {0, 100000000u};
  qos.batch.thread_safe_write = DDS_BOOLEAN_TRUE;

  qos.resource_limits.max_samples = 10;
  // The initial count is lowered together with the maximum so that it cannot exceed it. That
  // leaves the watermark, 11 against 10, as the value out of range.
  qos.resource_limits.initial_samples = 10;
  qos.protocol.rtps_reliable_writer.high_watermark = 11;
  checkWriter("refused: high watermark 11 over max_samples 10", qos, participant);
  DDS_ResourceLimitsQosPolicy_get_default(&qos.resource_limits);
  DDS_RtpsReliableWriterProtocol_get_default(&qos.protocol.rtps_reliable_writer);

  // This pair of settings stays in place for the next case, which adds a required endpoint group
  // and turns the warning into a refusal.
  qos.reliability.kind = DDS_BEST_EFFORT_RELIABILITY_QOS;
  qos.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  checkWriter("accepted with a warning: best effort and transient local", qos, participant);
  // The group element must exist before its role name and quorum are written.
  DDS_EndpointGroupSeq_ensure_length(&qos.availability.required_matched_endpoint_groups, 1, 1);
  DDS_String_replace(&qos.availability.required_matched_endpoint_groups[0].role_name, "archiver");
  qos.availability.required_matched_endpoint_groups[0].quorum_count = 1;
  qos.availability.enable_required_subscriptions = DDS_BOOLEAN_TRUE;
  checkWriter("refused: the same with a required endpoint group", qos, participant);
  // Finalize gives up the endpoint group and its role name before initialize sets the policy up
  // again. Initialize alone would overwrite the sequence while it still holds them.
  DDS_AvailabilityQosPolicy_finalize(&qos.availability);
  DDS_AvailabilityQosPolicy_initialize(&qos.availability);
  DDS_ReliabilityQosPolicy_get_default(&qos.reliability);
  // The kind and the blocking time are set after the policy reset, which would otherwise overwrite
  // them. The time is again 0.1 s.
  qos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  qos.reliability.max_blocking_time = {0, 100000000u};
  DDS_DurabilityQosPolicy_get_default(&qos.durability);

  std::printf("support with the durable writer history\n");
  // The property is not removed afterwards, so it takes part in the comparison and in the save
  // against base further down.
  DDS_PropertyQosPolicyHelper_add_property(&qos.property, "dds.data_writer.history.plugin_name",
                                           "dds.data_writer.history.odbc_plugin.builtin", DDS_BOOLEAN_FALSE);
  std::printf("  without batching and channels: %d\n", DDS_DataWriterQos_is_supportedI(&qos));
  // Batching and one channel are switched on together, so the second support check can report on
  // both. Both are undone before the comparison.
  qos.batch.enable = DDS_BOOLEAN_TRUE;
  DDS_ChannelSettingsSeq_ensure_length(&qos.multi_channel.channels, 1, 1);
  std::printf("  with both: %d\n", DDS_DataWriterQos_is_supportedI(&qos));
  flushLog();
  qos.batch.enable = DDS_BOOLEAN_FALSE;
  DDS_ChannelSettingsSeq_set_length(&qos.multi_channel.channels, 0);

  // The publish mode was finalized near the start and has to be set up again, since the comparison
  // and the save below read it.
  DDS_PublishModeQosPolicy_initialize(&qos.publish_mode);
  std::printf("the printed difference of two writer QoS\n");
  std::printf("  equal: %d\n", DDS_DataWriterQos_equals(&qos, &base));
  flushLog();
  std::printf("saved against the default base\n");
  // Saving against base rather than null writes the differences, so this text can be read next to
  // the log lines of the comparison above.
  std::fputs(save(qos, &base).c_str(), stdout);

  std::printf("refused: the participant announcer as a reserved writer\n");
  qos.protocol.meta_entity = DDS_BOOLEAN_TRUE;
  // An RTPS entity id holds the object id in its upper 24 bits and the kind in its low byte. 0x100
  // shifted left by 8 bits is 0x10000, and with the kind 0xC2 it gives the 0x000100C2 passed
  // below.
  qos.protocol.rtps_object_id = 0x100;
  PRESPsWriterProperty property{};
  std::printf("  result: %d\n", DDS_DataWriterQos_to_presentation_qosI(&qos, &property, &participant, 0x000100C2));
  flushLog();
  DDS_DataWriterQos_finalize(&base);
  DDS_DataWriterQos_finalize(&qos);
  // Puts the log levels back as openWarnings found them.
  DDS_Log_set_bitmaps(saved.submodules, saved.levels);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// participant: run in a fresh working directory (it writes and removes the peers file there)
// ---------------------------------------------------------------------------------------------

void printPeers(const DDS_DiscoveryQosPolicy &discovery) {
  // Either list may be empty, and then nothing is printed for it.
  for (DDS_Long i = 0; i < discovery.initial_peers.length(); ++i) {
    std::printf("  initial peer: %s\n", discovery.initial_peers[i]);
  }
  for (DDS_Long i = 0; i < discovery.multicast_receive_addresses.length(); ++i) {
    std::printf("  multicast receive address: %s\n", discovery.multicast_receive_addresses[i]);
  }
}

// A participant QoS from initialize and get_defaultI, its discovery printed.
void printDefaultPeers(const char *title) {
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  // The call runs before the line is printed, and its log lines wait for the flushLog after the
  // peers.
  std::printf("%s: get_defaultI %d\n", title, DDS_DomainParticipantQos_get_defaultI(&qos));
  printPeers(qos.discovery);
  flushLog();
  DDS_DomainParticipantQos_finalize(&qos);
}

// First compares what initialize gives with what get_defaultI gives, then asks for the defaults
// twice more with different sources of peers. The environment variable and the file share one
// name, and both are process-wide or directory-wide state, so the order of setting and removing
// them decides what each call sees.
int dumpParticipant() {
  const LogBitmaps saved = openWarnings();
  // Clears both sources of peers, so the first get_defaultI cannot pick up anything left by the
  // caller or an earlier run.
  unsetenv("ZOVA_DISCOVERY_PEERS");
  std::remove("ZOVA_DISCOVERY_PEERS");
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  const std::string xml = saveWith(&DDS_DomainParticipantQos_save, qos, static_cast<const DDS_DomainParticipantQos *>(nullptr));
  std::printf("participant QoS of initialize saved with a null base: %zu bytes\n", xml.size());
  std::fputs(xml.c_str(), stdout);
  flushLog();

  DDS_DomainParticipantQos defaults;
  DDS_DomainParticipantQos_initialize(&defaults);
  std::printf("get_defaultI: %d\n", DDS_DomainParticipantQos_get_defaultI(&defaults));
  // The process id changes from run to run, so the output says only whether the property matches
  // it. For other properties, except the target, just the name and the propagate flag are printed.
  const std::string pid = std::to_string(getpid());
  for (DDS_Long i = 0; i < defaults.property.value.length(); ++i) {
    const DDS_Property_t &p = defaults.property.value[i];
    std::printf("  property %s propagate %d", p.name, p.propagate != 0 ? 1 : 0);
    if (std::strcmp(p.name, "dds.sys_info.process_id") == 0) {
      std::printf(" (the process id: %d)", pid == p.value ? 1 : 0);
    } else if (std::strcmp(p.name, "dds.sys_info.target") == 0) {
      std::printf(" value %s", p.value);
    }
    std::printf("\n");
  }
  printPeers(defaults.discovery);
  std::printf("equal to initialize: %d\n", DDS_DomainParticipantQos_equals(&defaults, &qos));
  flushLog();
  // The participant argument is null here, whereas the other dumps pass a record with limits.
  std::printf("consistent: %d\n", DDS_DomainParticipantQos_is_consistentI(&defaults, nullptr));
  flushLog();
  DDS_DomainParticipantQos_finalize(&defaults);
  DDS_DomainParticipantQos_finalize(&qos);

  // The variable is set while the file also exists, so the first printout shows which of the two
  // is used.
  setenv("ZOVA_DISCOVERY_PEERS", "x", 1);
  if (FILE *f = std::fopen("ZOVA_DISCOVERY_PEERS", "w")) {
    // One unicast and one multicast address, the second followed by a note after a semicolon.
    // printPeers lists initial peers and multicast receive addresses separately, which shows where
    // each line ended up.
    std::fputs("udpv4://10.1.1.1\nudpv4://224.1.1.1 ; note\n", f);
    std::fclose(f);
  }
  printDefaultPeers("with the peers file (the variable holds x)");
  // Removing the file but keeping the variable leaves a single source for the second call.
  std::remove("ZOVA_DISCOVERY_PEERS");
  printDefaultPeers("with the variable alone");
  unsetenv("ZOVA_DISCOVERY_PEERS");
  DDS_Log_set_bitmaps(saved.submodules, saved.levels);
  return 0;
}

// Mirrors dumpPublisher for the reading side. The difference to watch is the access scope
// HIGHEST_OFFERED, which is refused for a publisher and accepted for a subscriber.
int dumpSubscriber() {
  DDS_DomainParticipant participant{};
  participant._subscriberGroupDataMaxLength = 8;
  participant._maxPartitions = 64;
  participant._maxPartitionCumulativeCharacters = 256;
  DDS_SubscriberQos qos;
  DDS_SubscriberQos_initialize(&qos);
  const std::string xml = saveWith(&DDS_SubscriberQos_save, qos, static_cast<const DDS_SubscriberQos *>(nullptr));
  std::printf("default subscriber QoS saved with a null base: %zu bytes, %d members\n", xml.size(),
              countMembers(xml));
  std::fputs(xml.c_str(), stdout);
  DDS_SubscriberQos base;
  DDS_SubscriberQos_get_defaultI(&base);
  std::printf("save vs equal base: %zu bytes; equal to get_default: %d\n",
              saveWith(&DDS_SubscriberQos_save, qos, static_cast<const DDS_SubscriberQos *>(&base)).size(),
              DDS_SubscriberQos_equals(&qos, &base));
  qos.presentation.access_scope = DDS_HIGHEST_OFFERED_PRESENTATION_QOS;
  std::printf("accepted: access scope HIGHEST_OFFERED: %d\n", DDS_SubscriberQos_is_consistentI(&qos, &participant));
  flushLog();
  // Sets the scope to INSTANCE again, so that the group data is the cause of the refusal and of
  // the difference printed below.
  qos.presentation.access_scope = DDS_INSTANCE_PRESENTATION_QOS;
  std::printf("refused: group data 9 octets under a participant maximum of 8\n");
  DDS_OctetSeq_ensure_length(&qos.group_data.value, 9, 9);
  std::printf("  consistent: %d\n", DDS_SubscriberQos_is_consistentI(&qos, &participant));
  flushLog();
  std::printf("the printed difference of two subscriber QoS\n");
  // The nine octets are still in place at this point. They are removed after the comparison,
  // before the round trip.
  std::printf("  equal: %d\n", DDS_SubscriberQos_equals(&qos, &base));
  flushLog();
  DDS_OctetSeq_set_length(&qos.group_data.value, 0);
  std::printf("round trip: vendor-specific subscriber with one partition -> PRESPsReaderGroupProperty -> back\n");
  DDS_EntityNameHelper_setSubscriberEntityName(&qos, "line_subscriber");
  DDS_StringSeq_ensure_length(&qos.partition.name, 1, 1);
  DDS_String_replace(&qos.partition.name[0], "east");
  qos.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  char partitions[64] = {};
  PRESPsReaderGroupProperty twin{};
  // As for the publisher, the conversion writes the partition text into this local array, which
  // must outlive the use of twin.
  twin.partition._maximum = sizeof(partitions);
  twin.partition.str = partitions;
  const DDS_ReturnCode_t to = DDS_SubscriberQos_to_presentation_qos(&qos, DDS_BOOLEAN_FALSE, &twin, 0);
  std::printf("  to: %d, partition text: \"%s\", vendor-specific: %d, name: %s\n", to, twin.partition.str,
              twin.vendorSpecificEntity, twin.subscriberName.name);
  DDS_SubscriberQos back;
  DDS_SubscriberQos_initialize(&back);
  // The flag is set by hand on this side too, so the equality below does not tell whether the
  // conversion back carries it.
  back.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  const DDS_ReturnCode_t from = DDS_SubscriberQos_from_presentation_qos(&back, &twin);
  std::printf("  from: %d, equal: %d\n", from, DDS_SubscriberQos_equals(&qos, &back));
  flushLog();
  DDS_SubscriberQos_finalize(&back);
  DDS_SubscriberQos_finalize(&base);
  DDS_SubscriberQos_finalize(&qos);
  return 0;
}

// The reader's counterpart of checkWriter: result first, then the log lines it caused.
void checkReader(const char *what, const DDS_DataReaderQos &qos, const DDS_DomainParticipant &participant) {
  std::printf("%s\n  consistent: %d\n", what, DDS_DataReaderQos_is_consistentI(&qos, &participant));
  flushLog();
}

// Runs the reader's rules on one QoS, resetting some fields by hand and leaving others changed.
// The copy from base near the end wipes out all of these before the last comparison.
int dumpReader() {
  // The reader's rules also warn: open the warning level too (bit 0x2 beside the errors' 0x1).
  openWarnings();
  // The participant QoS's default limits.
  DDS_DomainParticipant participant{};
  participant._readerUserDataMaxLength = 256;
  participant._readerPropertyListMaxLength = 32;
  participant._readerPropertyStringMaxLength = 1024;
  participant._maxEndpointGroups = 8;
  participant._maxEndpointGroupCumulativeCharacters = 1024;
  DDS_DataReaderQos qos;
  DDS_DataReaderQos_initialize(&qos);
  const std::string xml = saveWith(&DDS_DataReaderQos_save, qos, static_cast<const DDS_DataReaderQos *>(nullptr));
  std::printf("default reader QoS saved with a null base: %zu bytes, %d members\n", xml.size(), countMembers(xml));
  std::fputs(xml.c_str(), stdout);
  DDS_DataReaderQos base;
  DDS_DataReaderQos_initialize(&base);
  std::printf("save vs equal base: %zu bytes; equal: %d\n",
              saveWith(&DDS_DataReaderQos_save, qos, static_cast<const DDS_DataReaderQos *>(&base)).size(),
              DDS_DataReaderQos_equals(&qos, &base));
  checkReader("the default reader QoS", qos, participant);
  // Durations are given as seconds and nanoseconds. A filter that lets a sample through every 2 s
  // at the soonest cannot meet a deadline of 1 s.
  qos.deadline.period = {1, 0u};
  qos.time_based_filter.minimum_separation = {2, 0u};
  checkReader("refused: deadline 1 s under a minimum separation of 2 s", qos, participant);
  qos.deadline.period = DDS_DURATION_INFINITE;
  qos.time_based_filter.minimum_separation = DDS_DURATION_ZERO;
  qos.resource_limits.max_samples = 10;
  qos.resource_limits.initial_samples = 10;
  qos.reader_resource_limits.max_samples_per_remote_writer = 11;
  checkReader("refused: 11 samples per remote writer under max_samples 10", qos, participant);
  // -1 is the DDS value for an unlimited length. max_samples and initial_samples stay at 10 for
  // the checks that follow.
  qos.reader_resource_limits.max_samples_per_remote_writer = -1;
  // The reliability is not touched in this function, so best effort here is the reader's default.
  // The durability stays set, and the next check may log the same warning again.
  qos.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  checkReader("warned: best effort and TRANSIENT_LOCAL", qos, participant);
  qos.type_consistency.kind = static_cast<DDS_TypeConsistencyKind>(2);
  checkReader("refused: type consistency kind 2", qos, participant);
  qos.type_consistency.kind = DDS_ALLOW_TYPE_COERCION;
  std::printf("a transport priority alone: equal %d, saved:\n", [&] {
    // The copy discards every earlier change, which leaves the priority of 3 as the single
    // difference from base. The lambda runs while the arguments of printf are evaluated, and the
    // save below relies on the state it leaves in qos.
    DDS_DataReaderQos_copy(&qos, &base);
    qos.transport_priority.value = 3;
    return static_cast<int>(DDS_DataReaderQos_equals(&qos, &base));
  }());
  std::fputs(saveWith(&DDS_DataReaderQos_save, qos, static_cast<const DDS_DataReaderQos *>(&base)).c_str(), stdout);
  DDS_DataReaderQos_finalize(&base);
  DDS_DataReaderQos_finalize(&qos);
  return 0;
}

}  // namespace

// Chooses a dump function by name and runs it with the log redirected to collect. A missing, extra
// or unknown argument leaves the pointer null and ends with status 2 before the log is touched.
int main(int argc, char **argv) {
  int (*dump)() = nullptr;
  if (argc == 2 && std::strcmp(argv[1], "topic") == 0) {
    dump = &dumpTopic;
  } else if (argc == 2 && std::strcmp(argv[1], "publisher") == 0) {
    dump = &dumpPublisher;
  } else if (argc == 2 && std::strcmp(argv[1], "writer") == 0) {
    dump = &dumpWriter;
  } else if (argc == 2 && std::strcmp(argv[1], "participant") == 0) {
    dump = &dumpParticipant;
  } else if (argc == 2 && std::strcmp(argv[1], "subscriber") == 0) {
    dump = &dumpSubscriber;
  } else if (argc == 2 && std::strcmp(argv[1], "reader") == 0) {
    dump = &dumpReader;
  }
  if (dump == nullptr) {
    std::fprintf(stderr, "usage: qos_dump topic|publisher|writer|participant|subscriber|reader\n");
    return 2;
  }
  QEXLog_setOutputFunction(&collect);
  QEXLog_setPrintFunction(&collect);
  const int result = dump();
  // The hooks are taken out only after the dump has returned, since its flushLog calls depend on
  // them.
  QEXLog_setOutputFunction(nullptr);
  QEXLog_setPrintFunction(nullptr);
  return result;
}
