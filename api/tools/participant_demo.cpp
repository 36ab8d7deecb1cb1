// participant_demo: a participant made through the function interface from a profile, in three
// forms.
//
//   participant_demo            ZOVA_QOS_PROFILES names a document whose profile
//                               "QEXExampleQosLibrary::FactoryStateData" sets the participant id 1,
//                               a name, contained entities not enabled at creation, the built-in
//                               entities off and a token-bucket flow controller "fast". It makes a
//                               participant of domain 0 from it and prints what the participant
//                               holds, step by step (its GUID, entity id and log context, the
//                               lookups, filter classes, types, a topic, flow controllers, the
//                               writer and reader conversions, participant names, deletion).
//   participant_demo peer NAME [PORT_BASE]
//                               one participant of the profile with an automatic index over
//                               UDPv4 on loopback and shared memory: it prints its own GUID prefix,
//                               then each remote participant its discovery finds, and stays until
//                               one is found and a few seconds more. With PORT_BASE, ports of their
//                               own and no domain announcements (unicast peers on 127.0.0.1),
//                               else domain 0's default ports.
//   participant_demo capture PORT_BASE
//                               the pair over UDPv4 alone on the port base, its traffic captured
//                               and read back by tshark: no malformed frame (skipped, 77, without
//                               the tools or the right to capture).
//   participant_demo pair [PORT_BASE]
//                               two peers, A and B, in processes of their own; prints their lines
//                               prefixed "A:" and "B:" and succeeds when each found the other with
//                               this system's vendor id. On domain 0's default ports only inside
//                               the tests' private network namespace (else exit 77, saying why).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_factory.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/xml/factory_xml_plugin.h"
#include "containers/logger.h"
#include "discovery/tests/system/discovery_recorder.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_flow_controller.h"
#include "korvane/dds_logger.h"
#include "korvane/dds_participant_content_filters.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_topic_listener.h"
#include "platform/heap.h"
#include "testsupport/wire_capture.h"
#include "platform/log.h"
#include "presentation/service/core/ps_service.h"

namespace {

// Both forms that create a participant start from this one profile. runDemo takes it as it stands
// apart from an added multicast mapping, while runPeer overrides the participant id, name,
// transports and announcement periods before it creates anything.
constexpr const char *kLibrary = "QEXExampleQosLibrary";
constexpr const char *kProfile = "FactoryStateData";
// Used just for the summary lines of runPair. The matching itself, in runPeer and takeLine, looks
// for the literal text "vendor 0x0f01", so a changed id has to be changed in all three places.
constexpr uint16_t kOwnVendorId = 0x0f01;

// ---------------------------------------------------------------------------------------------
// Log lines: to standard error as they come, and kept so that the demonstration can show that a
// step logged what it should.
// ---------------------------------------------------------------------------------------------
std::mutex g_logMutex;
// Guarded by g_logMutex. Lines are appended and not removed, which is what keeps an index from
// logMark valid for a later loggedSince.
std::vector<std::string> g_logLines;

// Both log paths end here: QEXLog calls it directly as its output function, and the logger device
// reaches it through deviceWrite. A null text is ignored. The write to stderr happens before the
// lock is taken, so with several threads logging, the order on stderr can differ from the order
// kept.
int keepLogLine(const char *text) {
  if (text == nullptr) return 0;
  std::fputs(text, stderr);
  std::lock_guard<std::mutex> g(g_logMutex);
  g_logLines.emplace_back(text);
  return 0;
}

void deviceWrite(ZOVA_Config_LoggerDevice *, const ZOVA_Config_LogMessage *message) {
  if (message != nullptr) keepLogLine(message->text);
}
void deviceClose(ZOVA_Config_LoggerDevice *) {}
// Has static storage because keepLoggerLines hands its address to the logger, and messages come
// through it long after that call has returned. The close callback is empty since the device owns
// nothing.
ZOVA_Config_LoggerDevice g_logDevice = {nullptr, &deviceWrite, &deviceClose};

// The middleware's logger (which writes to standard output unless told otherwise) into the kept
// lines as well.
void keepLoggerLines() { ZOVA_Config_Logger_set_output_device(ZOVA_Config_Logger_get_instance(), &g_logDevice); }

// Gives the index the next kept line will have. Take it directly before the step under test: with
// 12 lines kept it returns 12, and loggedSince(12, ...) then looks at nothing that was logged
// earlier.
size_t logMark() {
  std::lock_guard<std::mutex> g(g_logMutex);
  return g_logLines.size();
}

// A case-sensitive substring search from the mark to the newest line. It does not know which
// thread logged a line, so an error logged by another thread in the same interval counts as well.
bool loggedSince(size_t mark, const char *text) {
  std::lock_guard<std::mutex> g(g_logMutex);
  for (size_t i = mark; i < g_logLines.size(); ++i) {
    if (g_logLines[i].find(text) != std::string::npos) return true;
  }
  return false;
}

// Returns string literals, so callers free nothing. A code that is not listed prints as "other",
// and two such codes cannot be told apart in the output.
const char *rcName(DDS_ReturnCode_t rc) {
  switch (rc) {
    case DDS_RETCODE_OK:
      return "OK";
    case DDS_RETCODE_ERROR:
      return "ERROR";
    case DDS_RETCODE_BAD_PARAMETER:
      return "BAD_PARAMETER";
    case DDS_RETCODE_PRECONDITION_NOT_MET:
      return "PRECONDITION_NOT_MET";
    case DDS_RETCODE_OUT_OF_RESOURCES:
      return "OUT_OF_RESOURCES";
    case DDS_RETCODE_IMMUTABLE_POLICY:
      return "IMMUTABLE_POLICY";
    case DDS_RETCODE_INCONSISTENT_POLICY:
      return "INCONSISTENT_POLICY";
    case DDS_RETCODE_NOT_ENABLED:
      return "NOT_ENABLED";
    case DDS_RETCODE_TIMEOUT:
      return "TIMEOUT";
    default:
      return "other";
  }
}

// ---------------------------------------------------------------------------------------------
// The single-process demonstration.
// ---------------------------------------------------------------------------------------------

// The worker's log context, as a line's bracketed prefix shows it.
struct ContextDevice {
  ADVLOGLoggerDevice device{};
  // The text of the latest message alone; each write replaces the one before.
  std::string last;
};
// Set while contextText has its device installed and null otherwise. contextWrite dereferences it
// without a check, so it must be set before the device is installed and cleared after the device
// is removed. No lock guards it: one contextText at a time.
ContextDevice *g_contextDevice = nullptr;
void contextWrite(ADVLOGLoggerDevice *, REDAWorker *, const ADVLOGMessageInfo *message) {
  g_contextDevice->last = message->_text;
}
// Gets the context by logging: it installs a temporary device for the worker, reduces the print
// format to the context, logs a dummy "x" and picks the bracketed prefix out of what arrives. The
// result is empty when the message carries no such prefix, and "(no device)" when the device could
// not be installed.
std::string contextText(REDAWorker *worker) {
  ContextDevice d;
  d.device._kind = -1;
  d.device._write = contextWrite;
  g_contextDevice = &d;
  if (ADVLOGLogger_setDevice(0, &d.device, worker, 1) != 1) {
    g_contextDevice = nullptr;
    return "(no device)";
  }
  ADVLOGLogger_setPrintMask(QEXLog_PRINT_FORMAT_CONTEXT, worker, 1);
  ADVLOGLogger_logWithTimeSuffix(worker, "x");
  // The device lives in d on this stack frame, so it has to be taken out before the function
  // returns; otherwise a later message would be written through a dangling pointer.
  ADVLOGLogger_setDevice(0, nullptr, worker, 1);
  g_contextDevice = nullptr;
  // Keeps what stands between the brackets: in "[a|b]x" the closing bracket is at index 4, so
  // substr(1, 3) gives "a|b".
  if (d.last.empty() || d.last[0] != '[') return "";
  return d.last.substr(1, d.last.find(']') - 1);
}

// Copies the composed name into a std::string and frees the original, so the caller owns no C
// string. runDemo calls it with the same base name before the participant is made, while it exists
// and after its deletion, so that the three printed names can be compared.
std::string composedName(DDS_DomainParticipantFactory *factory, const char *base) {
  char *name = DDS_FactoryXmlPlugin_composeParticipantName(factory->_xmlPlugin, base);
  std::string out = name != nullptr ? name : "(null)";
  DDS_String_free(name);
  return out;
}

// Shows the participant's identity and then looks it up in three ways. The lookups compare
// pointers, so "this one" means the very same object and not just one with an equal name or
// domain. The key read first also serves the third lookup, which therefore depends on that read
// having worked.
void printIdentity(DDS_DomainParticipantFactory *factory, DDS_DomainParticipant *p, const char *name) {
  DDS_BuiltinTopicKey_t key{};
  const DDS_ReturnCode_t rc = DDS_DomainParticipant_get_builtin_topic_key(p, &key);
  std::printf("GUID words: %08X %08X %08X, entity id 0x%08X (%s)\n", key.value[0], key.value[1], key.value[2],
              key.value[3], rcName(rc));
  REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(factory);
  // The context has to be entered on the same worker that contextText logs with, or the prefix
  // would not show this participant. The returned pointer is what the leave call below needs, so
  // the two calls stay paired.
  REDAWorker *context = DDS_DomainParticipant_enter_contextI(p, worker);
  std::printf("log context: \"%s\"\n", contextText(worker).c_str());
  DDS_DomainParticipant_leave_contextI(context);
  std::printf("found by name \"%s\": %s, by domain 0: %s, by built-in topic key: %s\n", name,
              DDS_DomainParticipantFactory_lookup_participant_by_name(factory, name) == p ? "this one" : "no",
              DDS_DomainParticipantFactory_lookup_participant(factory, 0) == p ? "this one" : "no",
              DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(factory, &key) == p ? "this one"
                                                                                                        : "no");
}

void printFilterClasses(DDS_DomainParticipant *p) {
  DDS_StringSeq names;
  const DDS_ReturnCode_t rc = DDS_DomainParticipant_get_registered_contentfilters(p, &names);
  std::printf("filter classes (%s):", rcName(rc));
  // The set gives an alphabetical list, so the printed line does not depend on the order in which
  // the filters were registered.
  std::set<std::string> sorted;
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(&names); ++i) sorted.insert(DDS_StringSeq_get(&names, i));
  for (const std::string &n : sorted) std::printf(" %s", n.c_str());
  std::printf("\n");
  DDS_StringSeq_finalize(&names);
}

// Tries two registrations under a type name the participant is expected to know already: the same
// type support once more, then the plain string type support under the keyed string's name. Both
// return codes are printed, and neither changes the exit status.
void printTypes(DDS_DomainParticipant *p) {
  const char *type = DDS_KeyedStringTypeSupport_get_type_name();
  std::printf("%s registered again: %s\n", type, rcName(DDS_KeyedStringTypeSupport_register_type(p, type)));
  std::printf("another plug-in as %s: %s\n", type, rcName(DDS_StringTypeSupport_register_type(p, type)));
}

// Creates the topic, changes its QoS while it is disabled, then enables it under a waiting
// find_topic. Returns the created topic, or null when creation failed. The caller holds that topic
// and must delete it before the participant can go; the topics obtained by find_topic are given
// back here.
DDS_Topic *topicSteps(DDS_DomainParticipant *p) {
  const char *type = DDS_KeyedStringTypeSupport_get_type_name();
  DDS_Topic *topic =
      DDS_DomainParticipant_create_topic(p, "ChocolateLotState", type, &DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  if (topic == nullptr) {
    std::printf("topic \"ChocolateLotState\": not created\n");
    return nullptr;
  }
  DDS_Entity *entity = DDS_Topic_as_entity(topic);
  DDS_TopicDescription *description = DDS_Topic_as_topicdescription(topic);
  std::printf("topic \"%s\" (\"%s\"): created %s\n", DDS_TopicDescription_get_name(description),
              DDS_TopicDescription_get_type_name(description),
              DDS_Entity_is_enabled(entity) ? "enabled" : "disabled");
  DDS_TopicQos qos;
  DDS_TopicQos_initialize(&qos);
  if (DDS_Topic_get_qos(topic, &qos) == DDS_RETCODE_OK) {
    const bool wasReliable = qos.reliability.kind == DDS_RELIABLE_RELIABILITY_QOS;
    // Flips whichever kind the topic has, so the set call asks for a real change no matter what
    // the default is.
    qos.reliability.kind = wasReliable ? DDS_BEST_EFFORT_RELIABILITY_QOS : DDS_RELIABLE_RELIABILITY_QOS;
    const DDS_ReturnCode_t set = DDS_Topic_set_qos(topic, &qos);
    // Emptied and initialized again before the second read, so that the value printed as "now"
    // comes from the topic and not from what was just assigned to this structure.
    DDS_TopicQos_finalize(&qos);
    DDS_TopicQos_initialize(&qos);
    DDS_Topic_get_qos(topic, &qos);
    std::printf("  reliability %s -> %s while disabled: %s, now %s\n", wasReliable ? "RELIABLE" : "BEST_EFFORT",
                wasReliable ? "BEST_EFFORT" : "RELIABLE", rcName(set),
                qos.reliability.kind == DDS_RELIABLE_RELIABILITY_QOS ? "RELIABLE" : "BEST_EFFORT");
  }
  DDS_TopicQos_finalize(&qos);

  // A find waiting on another thread sees the topic only once it is enabled.
  std::atomic<DDS_Topic *> found{nullptr};
  // Kept apart from found because a null found is ambiguous: it can mean that the find is still
  // waiting or that it has timed out.
  std::atomic<bool> returned{false};
  const auto start = std::chrono::steady_clock::now();
  std::thread finder([&] {
    const DDS_Duration_t timeout = {2, 0};
    found = DDS_DomainParticipant_find_topic(p, "ChocolateLotState", &timeout);
    returned = true;
  });
  // Gives the finder time to get into its wait. The flag must be read before the enable below,
  // since the enable may release the finder at once and it would then look as if it had not
  // waited.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const bool waiting = !returned.load();
  const DDS_ReturnCode_t enabled = DDS_Entity_enable(entity);
  // The lambda captures locals by reference, and found is final only when the thread has ended, so
  // the join comes before the result is read.
  finder.join();
  const auto waited = std::chrono::steady_clock::now() - start;
  std::printf("  find_topic (2 s) on another thread: still waiting before the enable: %s; enable: %s; found: %s, "
              "within the timeout: %s\n",
              waiting ? "yes" : "no", rcName(enabled), found.load() == topic ? "the topic" : "no",
              waited < std::chrono::seconds(2) ? "yes" : "no");
  // In DDS a topic obtained by find_topic needs a delete_topic of its own, besides the one for
  // create_topic. This gives back the found reference; the created one stays for runDemo to
  // delete.
  if (found.load() != nullptr) DDS_DomainParticipant_delete_topic(p, found.load());
  const DDS_Duration_t shortTimeout = {0, 200000000};
  const auto missingStart = std::chrono::steady_clock::now();
  DDS_Topic *missing = DDS_DomainParticipant_find_topic(p, "NoSuchLot", &shortTimeout);
  const auto missingWait = std::chrono::steady_clock::now() - missingStart;
  // The timeout is 200,000,000 ns, or 200 ms; the check accepts 190 ms and more, leaving 10 ms for
  // timer and clock granularity.
  std::printf("  find_topic \"NoSuchLot\" (200 ms): %s after the timeout: %s\n", missing == nullptr ? "none" : "found",
              missingWait >= std::chrono::milliseconds(190) ? "yes" : "no");
  if (missing != nullptr) DDS_DomainParticipant_delete_topic(p, missing);
  return topic;
}

// Prints the names in sorted order, then looks up the one controller by its full name, which
// carries the "dds.flow_controller.token_bucket." prefix. "not found" is also what is printed when
// the controller exists but its property cannot be read.
void printFlowControllers(DDS_DomainParticipant *p) {
  DDS_FlowControllerSeq controllers;
  const DDS_ReturnCode_t rc = DDS_DomainParticipant_get_flowcontrollers(p, &controllers);
  std::set<std::string> names;
  for (DDS_Long i = 0; i < controllers.length(); ++i) names.insert(DDS_FlowController_get_name(controllers[i]));
  std::printf("flow controllers (%s):\n", rcName(rc));
  for (const std::string &n : names) std::printf("  %s\n", n.c_str());
  DDS_FlowController *fast = DDS_DomainParticipant_lookup_flowcontroller(p, "dds.flow_controller.token_bucket.fast");
  DDS_FlowControllerProperty_t property{};
  if (fast != nullptr && DDS_FlowController_get_property(fast, &property) == DDS_RETCODE_OK) {
    std::printf("  fast: period %d s %u ns, %s\n", static_cast<int>(property.token_bucket.period.sec),
                static_cast<unsigned>(property.token_bucket.period.nanosec),
                property.scheduling_policy == DDS_RR_FLOW_CONTROLLER_SCHED_POLICY ? "ROUND_ROBIN" : "not round robin");
  } else {
    std::printf("  fast: not found\n");
  }
}

std::string locatorText(const QEXNetioLocator &l) {
  char text[64];
  if (l.kind == QEX_NETIO_LOCATOR_KIND_UDPv4) {
    std::snprintf(text, sizeof text, "udpv4 %u.%u.%u.%u:%u", l.address.network_ordered_value[12],
                  l.address.network_ordered_value[13], l.address.network_ordered_value[14],
                  l.address.network_ordered_value[15], l.port);
  } else if (l.kind == QEX_NETIO_LOCATOR_KIND_SHMEM) {
    std::snprintf(text, sizeof text, "shmem :%u", l.port);
  } else {
    std::snprintf(text, sizeof text, "kind %d :%u", static_cast<int>(l.kind), l.port);
  }
  return text;
}

// Appends one unicast entry for the UDPv4 transport. The old length is the index of the new entry,
// so the two calls in writerConversion, with ports 0 and 7777, fill entries 0 and 1.
void addUnicast(DDS_DataWriterQos &q, DDS_Long port) {
  const DDS_Long n = q.unicast.value.length();
  DDS_TransportUnicastSettingsSeq_ensure_length(&q.unicast.value, n + 1, n + 1);
  q.unicast.value[n].receive_port = port;
  DDS_StringSeq_ensure_length(&q.unicast.value[n].transports, 1, 1);
  DDS_String_replace(&q.unicast.value[n].transports[0], "builtin.udpv4");
}

// Adds a separate entry for each id, although both calls name the same transport. The entries
// printed after the conversion thus show how it treats two settings for one transport.
void addEncapsulation(DDS_DataWriterQos &q, DDS_EncapsulationId_t id) {
  const DDS_Long n = q.encapsulation.value.length();
  DDS_TransportEncapsulationSettingsSeq_ensure_length(&q.encapsulation.value, n + 1, n + 1);
  DDS_StringSeq_ensure_length(&q.encapsulation.value[n].transports, 1, 1);
  DDS_String_replace(&q.encapsulation.value[n].transports[0], "builtin.udpv4");
  DDS_EncapsulationIdSeq_ensure_length(&q.encapsulation.value[n].encapsulations, 1, 1);
  q.encapsulation.value[n].encapsulations[0] = id;
}

void addChannel(DDS_DataWriterQos &q, const char *expression, const char *address) {
  const DDS_Long n = q.multi_channel.channels.length();
  DDS_ChannelSettingsSeq_ensure_length(&q.multi_channel.channels, n + 1, n + 1);
  // This reference points into the sequence's buffer, so it must not be used after the sequence
  // has grown again.
  DDS_ChannelSettings_t &c = q.multi_channel.channels[n];
  DDS_String_replace(&c.filter_expression, expression);
  DDS_TransportMulticastSettingsSeq_ensure_length(&c.multicast_settings, 1, 1);
  DDS_String_replace(&c.multicast_settings[0].receive_address, address);
  c.multicast_settings[0].receive_port = 0;
}

// Runs the conversion twice, once with a QoS that has unicast, encapsulation and channel settings
// and once with a broken channel, and prints what came out. The results do not reach runDemo's
// exit status; they are there to be compared by the reader of the output.
void writerConversion(DDS_DomainParticipant *p) {
  DDS_DataWriterQos q;
  DDS_DataWriterQos_get_defaultI(&q);
  addUnicast(q, 0);
  addUnicast(q, 7777);
  addEncapsulation(q, 0x0001);
  addEncapsulation(q, 0x0003);
  addChannel(q, "x > 5", "239.255.1.1");
  PRESPsWriterProperty property;
  PRESPsWriterProperty_initialize(&property);
  // Taken after the QoS has been built, so the "logged an error" line below reflects the
  // conversion and not the setup or an earlier step.
  const size_t mark = logMark();
  const DDS_ReturnCode_t rc = DDS_DataWriterQos_to_presentation_qosI(&q, &property, p, 0x80000002);
  std::printf("writer QoS into the presentation writer property (participant index %d): %s\n",
              static_cast<int>(DDS_DomainParticipant_get_participant_indexI(p)), rcName(rc));
  // A set sorts the locators and folds equal ones together, so fewer may be printed than the
  // property holds.
  std::set<std::string> unicast;
  for (int32_t i = 0; i < property.unicastLocators.value.count; ++i) {
    unicast.insert(locatorText(property.unicastLocators.value.locators[i]));
  }
  std::printf("  unicast locators:");
  for (const std::string &l : unicast) std::printf(" %s", l.c_str());
  std::printf("\n");
  for (uint32_t i = 0; i < property.encapsulations._length; ++i) {
    const PRESTransportEncapsulationProperty &e = property.encapsulations._buffer[i];
    std::printf("  encapsulation entry %u:", i);
    for (uint32_t k = 0; k < e.encapsulationCount; ++k) std::printf(" 0x%04X", e.encapsulations[k]);
    std::printf("\n");
  }
  for (uint32_t i = 0; i < property.locatorFilter._seq_length; ++i) {
    const PRESLocatorFilterProperty &f = property.locatorFilter._seq_buffer[i];
    // The stored length includes the terminating zero: "x > 5" is held with length 6 and printed
    // with precision 5. A length of 0 prints nothing instead of passing a negative precision,
    // which printf would take as no limit.
    std::printf("  channel \"%.*s\":", static_cast<int>(f.filterExpression._length > 0 ? f.filterExpression._length - 1 : 0),
                reinterpret_cast<const char *>(f.filterExpression._buffer));
    for (int32_t k = 0; k < f.locators.count; ++k) std::printf(" %s", locatorText(f.locators.locators[k]).c_str());
    std::printf("\n");
  }
  std::printf("  logged an error: %s\n", loggedSince(mark, "ERROR") ? "yes" : "no");
  DDS_DataWriterQos_finalize_presentation_qosI(&property);

  // A channel without a filter expression cannot be compiled: it stops the conversion.
  DDS_DataWriterQos bad;
  DDS_DataWriterQos_get_defaultI(&bad);
  addChannel(bad, "x > 5", "239.255.1.1");
  // Freed and then set to null, because DDS_DataWriterQos_finalize still walks this channel later
  // and would otherwise free the same string a second time.
  DDS_String_free(bad.multi_channel.channels[0].filter_expression);
  bad.multi_channel.channels[0].filter_expression = nullptr;
  PRESPsWriterProperty badProperty;
  PRESPsWriterProperty_initialize(&badProperty);
  const size_t badMark = logMark();
  const DDS_ReturnCode_t badRc = DDS_DataWriterQos_to_presentation_qosI(&bad, &badProperty, p, 0x80000002);
  std::printf("a channel without a filter expression: %s, logged \"ERROR: Failed to set multi_channel\": %s\n", rcName(badRc),
              loggedSince(badMark, "ERROR: Failed to set multi_channel") ? "yes" : "no");
  // Finalized although the conversion is expected to fail, since it may have filled part of the
  // property before it stopped.
  DDS_DataWriterQos_finalize_presentation_qosI(&badProperty);
  DDS_DataWriterQos_finalize(&bad);
  DDS_DataWriterQos_finalize(&q);
}

// Depends on the multicast mapping that runDemo puts into the participant's QoS before creating
// it: the topic name "abc" is resolved against the mapping's "*" expression. The chosen address is
// read from the effective policy, not from the QoS passed in, where the address stays the word
// AUTOMATIC.
void readerConversion(DDS_DomainParticipant *p) {
  DDS_DataReaderQos q;
  DDS_DataReaderQos_get_defaultI(&q);
  DDS_TransportMulticastSettingsSeq_ensure_length(&q.multicast.value, 1, 1);
  DDS_String_replace(&q.multicast.value[0].receive_address, "AUTOMATIC");
  q.multicast.value[0].receive_port = 0;
  DDS_TransportMulticastQosPolicy effective;
  PRESPsReaderProperty property;
  PRESPsReaderProperty_initialize(&property);
  const DDS_ReturnCode_t rc = DDS_DataReaderQos_to_presentation_qos(&q, &effective, &property, "abc", p, 0x80000007);
  std::printf("reader of \"abc\" with an automatic multicast address (mapping 239.255.1.1,239.255.1.2,239.255.1.3): "
              "%s, address %s\n",
              rcName(rc),
              effective.value.length() > 0 && effective.value[0].receive_address != nullptr
                  ? effective.value[0].receive_address
                  : "(none)");
  DDS_DataReaderQos_finalize_presentation_qosI(&property);
  DDS_DataReaderQos_finalize(&q);
}

// An unset variable and an empty one both give an empty string. A relative path is resolved
// against the current working directory. Both callers write the result back to the environment
// before they ask for the factory, so the factory sees the absolute path.
std::string absoluteProfiles() {
  const char *profiles = std::getenv("ZOVA_QOS_PROFILES");
  if (profiles == nullptr || *profiles == '\0') return "";
  return std::filesystem::absolute(profiles).string();
}

// Returns 2 without a profile document and 1 when the factory, the profile or the participant
// cannot be had. After that the status depends on two things: the first deletion must be refused
// with PRECONDITION_NOT_MET and the second must succeed. The steps between just print their
// results.
int runDemo() {
  const std::string document = absoluteProfiles();
  if (document.empty()) {
    std::fprintf(stderr, "participant_demo: set ZOVA_QOS_PROFILES to the profile document\n");
    return 2;
  }
  setenv("ZOVA_QOS_PROFILES", document.c_str(), 1);
  QEXLog_setOutputFunction(&keepLogLine);
  std::printf("ZOVA_QOS_PROFILES=%s\n", std::filesystem::path(document).filename().c_str());
  // The baselines for the thread and heap checks at the end. They have to be taken before the
  // factory exists, so that whatever it starts or allocates counts as left over if it is still
  // there after finalize_instance.
  const int threadsBefore = korvane::test::processThreadCount();
  const int64_t blocksBefore = QEXOsapiHeap_g_outstandingAllocations.load();
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  if (factory == nullptr) return 1;
  keepLoggerLines();
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  const DDS_ReturnCode_t fromProfile =
      DDS_DomainParticipantFactory_get_participant_qos_from_profile(factory, &qos, kLibrary, kProfile);
  std::printf("participant QoS of %s::%s: %s (participant id %d, name \"%s\", autoenable %s)\n", kLibrary, kProfile,
              rcName(fromProfile), static_cast<int>(qos.wire_protocol.participant_id),
              qos.participant_name.name != nullptr ? qos.participant_name.name : "",
              qos.entity_factory.autoenable_created_entities ? "true" : "false");
  if (fromProfile != DDS_RETCODE_OK) return 1;
  // The reader conversion below takes its automatic address from the participant's mapping.
  DDS_TransportMulticastMappingSeq_ensure_length(&qos.multicast_mapping.value, 1, 1);
  // Three candidate addresses for topics matching the expression on the next line, which is any
  // topic; readerConversion prints the one that was picked.
  DDS_String_replace(&qos.multicast_mapping.value[0].addresses, "239.255.1.1,239.255.1.2,239.255.1.3");
  DDS_String_replace(&qos.multicast_mapping.value[0].topic_expression, "*");
  // Copied, because the QoS and its strings are finalized right after creation, while the name is
  // needed for lookups up to the end of the function.
  const std::string name = qos.participant_name.name != nullptr ? qos.participant_name.name : "";
  const std::string before = composedName(factory, name.c_str());

  DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DomainParticipantQos_finalize(&qos);
  std::printf("create_participant in domain 0: %s\n", p != nullptr ? "made" : "failed");
  if (p == nullptr) return 1;
  printIdentity(factory, p, name.c_str());
  printFilterClasses(p);
  printTypes(p);
  DDS_Topic *topic = topicSteps(p);
  printFlowControllers(p);
  writerConversion(p);
  readerConversion(p);
  std::printf("participant names for \"%s\": before it was made \"%s\", while it exists \"%s\"\n", name.c_str(),
              before.c_str(), composedName(factory, name.c_str()).c_str());

  // A participant that still contains a topic must refuse to be deleted, so PRECONDITION_NOT_MET
  // is the passing result here and p stays valid.
  const DDS_ReturnCode_t refused = DDS_DomainParticipantFactory_delete_participant(factory, p);
  std::printf("delete_participant while the topic lives: %s, still found by name: %s\n", rcName(refused),
              DDS_DomainParticipantFactory_lookup_participant_by_name(factory, name.c_str()) == p ? "yes" : "no");
  int status = refused == DDS_RETCODE_PRECONDITION_NOT_MET ? 0 : 1;
  // If the deletion went through after all, p no longer exists and nothing below may use it.
  if (refused == DDS_RETCODE_OK) return 1;
  std::printf("delete_topic: %s\n", rcName(DDS_DomainParticipant_delete_topic(p, topic)));
  const DDS_ReturnCode_t deleted = DDS_DomainParticipantFactory_delete_participant(factory, p);
  std::printf("delete_participant: %s, found by name: %s\n", rcName(deleted),
              DDS_DomainParticipantFactory_lookup_participant_by_name(factory, name.c_str()) != nullptr ? "yes" : "no");
  if (deleted != DDS_RETCODE_OK) status = 1;
  std::printf("participant name after its deletion: \"%s\"\n", composedName(factory, name.c_str()).c_str());
  // Must come before the two counts below, since threads and memory held by the factory itself are
  // given back here at the earliest.
  std::printf("finalize_instance: %s\n", rcName(DDS_DomainParticipantFactory_finalize_instance()));
  std::printf("threads left besides this one: %d\n", korvane::test::processThreadCount() - threadsBefore);
  std::printf("heap blocks back: %s\n", QEXOsapiHeap_g_outstandingAllocations.load() == blocksBefore ? "yes" : "no");
  QEXLog_setOutputFunction(nullptr);
  return status;
}

// ---------------------------------------------------------------------------------------------
// A peer of the two-process form.
// ---------------------------------------------------------------------------------------------

void printLine(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Called from the main flow and from the recorder's printer, so the mutex keeps a line and its
// newline together. The flush matters in the pair form: stdout is then a pipe and block buffered,
// and runPair would see the lines late.
void printLine(const char *format, ...) {
  static std::mutex m;
  std::lock_guard<std::mutex> g(m);
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
}

void addProperty(DDS_DomainParticipantQos *qos, const char *name, const char *value) {
  DDS_PropertyQosPolicyHelper_assert_property(&qos->property, name, value, DDS_BOOLEAN_FALSE);
}

// The handler does nothing but set this flag, as little more is allowed in a signal handler. The
// wait loops of runPeer look at it every 50 ms, and the normal deletion path follows.
volatile sig_atomic_t g_stopPeer = 0;
void stopPeer(int) { g_stopPeer = 1; }

// Creates the participant disabled, attaches the recorder, enables it, waits up to 15 seconds for
// a remote participant, stays up to 3 seconds more and deletes it. The result is 0 when the enable
// worked, a participant was found and the deletion succeeded. A portBase of 0 or less leaves the
// profile's ports alone.
int runPeer(const char *peerName, long portBase, bool udpv4Only) {
  // Asked to stop, a peer still deletes its participant.
  struct sigaction stop {};
  stop.sa_handler = &stopPeer;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  const std::string document = absoluteProfiles();
  if (!document.empty()) setenv("ZOVA_QOS_PROFILES", document.c_str(), 1);
  QEXLog_setOutputFunction(&keepLogLine);
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  if (factory == nullptr) return 1;
  keepLoggerLines();
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  const DDS_ReturnCode_t fromProfile =
      DDS_DomainParticipantFactory_get_participant_qos_from_profile(factory, &qos, kLibrary, kProfile);
  if (fromProfile != DDS_RETCODE_OK) {
    printLine("participant QoS of %s::%s: %s", kLibrary, kProfile, rcName(fromProfile));
    return 1;
  }
  // Asks for an automatic index in place of the profile's fixed id, because two peers on one host
  // and domain cannot share an id.
  qos.wire_protocol.participant_id = -1;
  // Without shared memory all traffic between the peers passes the loopback interface, which is
  // what runCapture needs in order to see it.
  qos.transport_builtin.mask = udpv4Only ? DDS_TRANSPORTBUILTIN_UDPv4 : DDS_TRANSPORTBUILTIN_UDPv4 | DDS_TRANSPORTBUILTIN_SHMEM;
  DDS_String_replace(&qos.participant_name.name, peerName);
  addProperty(&qos, "dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1");
  addProperty(&qos, "dds.transport.UDPv4.builtin.disable_interface_tracking", "1");
  addProperty(&qos, "dds.domain_participant.auto_enable_builtin_entities", "false");
  // Between 100 ms and 300 ms, so that announcements come quickly compared with the 15 second
  // search and the 3 second stay.
  qos.discovery_config.min_initial_participant_announcement_period = {0, 100000000};
  qos.discovery_config.max_initial_participant_announcement_period = {0, 300000000};
  if (portBase > 0) {
    // Ports of their own; the peers are found by unicast on loopback and by shared memory only.
    qos.wire_protocol.rtps_well_known_ports.port_base = static_cast<DDS_Long>(portBase);
    static const char *const peers[] = {"builtin.udpv4://127.0.0.1", "builtin.shmem://"};
    // The count takes entries from the front of the array: 1 leaves just the UDPv4 peer, 2 adds
    // shared memory. The order of the array therefore matters.
    DDS_StringSeq_from_string_array(&qos.discovery.initial_peers, peers, udpv4Only ? 1 : 2);
    DDS_StringSeq_set_length(&qos.discovery.multicast_receive_addresses, 0);
    qos.discovery_config.default_domain_announcement_period = DDS_DURATION_INFINITE;
  }
  // Created disabled so that the recorder can be attached first; a participant enabled at once
  // could discover its peer before anyone was listening.
  DDS_DomainParticipant *p =
      DDS_DomainParticipantFactory_create_participant_disabled(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DomainParticipantQos_finalize(&qos);
  if (p == nullptr) {
    printLine("participant: not created");
    return 1;
  }
  korvane::test::DiscoveryRecorder recorder;
  std::atomic<int> found{0};
  // Counts a line that starts with "participant discovered" and carries this vendor's id; other
  // discovery lines are printed but do not end the wait. The counter is atomic because the wait
  // loop below reads it while the recorder may be reporting.
  recorder.setPrinter([&found](const std::string &line) {
    printLine("%s", line.c_str());
    if (line.rfind("participant discovered", 0) == 0 && line.find("vendor 0x0f01") != std::string::npos) ++found;
  });
  // Yields null on success, otherwise the name of the step that failed, which goes into the
  // message below.
  const char *failed =
      recorder.attach(DDS_DomainParticipant_get_discovery_plugin_managerI(p),
                      PRESPsService_asService(DDS_DomainParticipant_get_publish_subscribe_serviceI(p)),
                      DDS_DomainParticipant_get_service_idI(p), DDS_DomainParticipantFactory_get_workerI(factory));
  if (failed != nullptr) {
    printLine("discovery recorder: %s failed", failed);
    DDS_DomainParticipantFactory_delete_participant(factory, p);
    return 1;
  }
  const DDS_ReturnCode_t enabled = DDS_Entity_enable(&p->_entity);
  DDS_BuiltinTopicKey_t key{};
  DDS_DomainParticipant_get_builtin_topic_key(p, &key);
  // takeLine in the parent process parses this line: the name, then the prefix as three groups of
  // eight hex digits with dots, 26 characters, then the word "index". Changing the format breaks
  // the pair's matching.
  printLine("participant %s %08x.%08x.%08x index %d enabled: %s", peerName, key.value[0], key.value[1], key.value[2],
            static_cast<int>(DDS_DomainParticipant_get_participant_indexI(p)), rcName(enabled));
  int status = enabled == DDS_RETCODE_OK ? 0 : 1;
  if (status == 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (found.load() == 0 && g_stopPeer == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (found.load() == 0) {
      printLine("no remote participant found");
      status = 1;
    }
    // Stays a while, so that the other peer and a listener beside them find this one too.
    const auto stay = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Also runs when nothing was found, and ends early when a stop is requested.
    while (g_stopPeer == 0 && std::chrono::steady_clock::now() < stay) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  const DDS_ReturnCode_t deleted = DDS_DomainParticipantFactory_delete_participant(factory, p);
  printLine("participant %s deleted: %s", peerName, rcName(deleted));
  DDS_DomainParticipantFactory_finalize_instance();
  QEXLog_setOutputFunction(nullptr);
  return deleted == DDS_RETCODE_OK ? status : 1;
}

// ---------------------------------------------------------------------------------------------
// The pair: two peers in processes of their own.
// ---------------------------------------------------------------------------------------------

struct Child {
  // Serves both as the NAME argument given to the peer and as the label in front of its lines.
  const char *name = "";
  pid_t pid = -1;
  int out = -1;
  // Bytes read but not yet ended by a newline. A read may stop in the middle of a line, and the
  // rest is joined to it here.
  std::string pending;
  std::string prefix;                 // its own GUID prefix, as it printed it
  std::vector<std::string> discovered;  // the prefixes it found with this system's vendor id
  // Tells whether the pipe may still deliver data, not whether the process runs. It turns false at
  // end of file or on a read error; while it is true after the loop, runPair treats the child as
  // hanging.
  bool open = true;
};

// Runs this same program again as a peer, with its stdout on a pipe whose read end goes into
// c->out. On false, c has no process to wait for. Failures after the fork show up as the child's
// exit status instead.
bool startChild(Child *c, long portBase, bool udpv4Only) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // A peer ends with the pair, however the pair ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The signal requested above is sent for a parent that dies from then on. If the parent was
    // gone before the request and the child already belongs to process 1, no signal would come, so
    // the child ends itself.
    if (getppid() == 1) _exit(1);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::string base = std::to_string(portBase);
    // A null pointer ends the list early: without a port base the peer gets just its name. With
    // base 17400 and udpv4Only the arguments are "peer A 17400 udpv4", matching the positions main
    // checks.
    const char *argv[] = {"participant_demo", "peer", c->name, portBase > 0 ? base.c_str() : nullptr,
                          portBase > 0 && udpv4Only ? "udpv4" : nullptr, nullptr};
    // Starts the running binary itself, whatever path or name it was called by. If that fails,
    // _exit leaves with 127 without flushing stdio buffers copied from the parent.
    execv("/proc/self/exe", const_cast<char **>(argv));
    _exit(127);
  }
  // The parent must drop its copy of the write end. Otherwise the read end would not reach end of
  // file when the peer exits, and the next child would inherit the copy too.
  close(fds[1]);
  c->pid = pid;
  c->out = fds[0];
  return true;
}

// Echoes a peer's line under its label and picks out two kinds: the peer's own identity line and
// its discoveries. Both prefixes are kept as the same 26-character text, which is what lets
// runPair compare them as strings.
void takeLine(Child *c, const std::string &line) {
  std::printf("%s: %s\n", c->name, line.c_str());
  std::fflush(stdout);
  char prefix[32];
  // "participant A 01020304.05060708.090a0b0c index 0 enabled: OK" gives the 26 characters after
  // the name. The scan alone would also accept "participant A deleted: OK", so " index " is
  // required as well. The width of 26 plus the terminating zero fits the buffer of 32.
  if (std::sscanf(line.c_str(), "participant %*s %26s", prefix) == 1 && line.find(" index ") != std::string::npos) {
    c->prefix = prefix;
  }
  if (line.rfind("participant discovered ", 0) == 0 && line.find("vendor 0x0f01") != std::string::npos) {
    c->discovered.push_back(line.substr(std::strlen("participant discovered "), 26));
  }
}

volatile sig_atomic_t g_stopPair = 0;
void stopPair(int) { g_stopPair = 1; }

// Starts both peers, relays their output until both pipes close or time runs out, collects their
// exit statuses and then checks that each one found the other. Returns 0 on success, 1 on failure,
// 77 when skipped and 130 when stopped by a signal without another failure.
int runPair(long portBase, bool udpv4Only = false) {
  if (portBase <= 0) {
    const char *ns = std::getenv("KORVANE_TEST_NETNS");
    if (ns == nullptr || std::strcmp(ns, "1") != 0) {
      std::printf("skipped: domain 0's default ports are the host's; run inside the tests' private network namespace "
                  "(korvane_in_test_namespace), or give a test port base\n");
      return 77;
    }
  }
  // Asked to stop, the pair stops its peers and waits for them.
  struct sigaction stop {};
  stop.sa_handler = &stopPair;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  Child children[2];
  children[0].name = "A";
  children[1].name = "B";
  for (Child &c : children) {
    if (!startChild(&c, portBase, udpv4Only)) {
      std::printf("%s: not started\n", c.name);
      return 1;
    }
  }
  // Leaves room for a peer's longest normal run, 15 seconds of searching and 3 of staying, plus
  // its setup and deletion.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  int open = 2;
  bool stopping = false;
  while (open > 0 && std::chrono::steady_clock::now() < until) {
    if (g_stopPair != 0 && !stopping) {
      // The peers delete their participants and end; their last lines are still shown.
      stopping = true;
      for (Child &c : children) {
        if (c.open) kill(c.pid, SIGTERM);
      }
      // A new deadline from the moment of the request, since the old one might be nearly over or
      // still far away. The stopping flag makes sure that it is set, and SIGTERM sent, one time.
      until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    }
    pollfd fds[2];
    // poll ignores a negative descriptor and reports no events for it, so a closed child keeps its
    // slot and index i still means the same child in both arrays.
    for (int i = 0; i < 2; ++i) fds[i] = {children[i].open ? children[i].out : -1, POLLIN, 0};
    // Wakes at least every 200 ms, so that the stop flag and the deadline are looked at even when
    // both peers are silent.
    if (poll(fds, 2, 200) < 0) {
      // A signal that sets g_stopPair also interrupts poll; going round again lets the top of the
      // loop act on it.
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      Child &c = children[i];
      // POLLHUP has to be accepted too: once the peer has exited, the remaining bytes and then the
      // end of file are still to be read.
      if (!c.open || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[1024];
      const ssize_t n = read(c.out, buffer, sizeof buffer);
      if (n <= 0) {
        c.open = false;
        --open;
        continue;
      }
      c.pending.append(buffer, static_cast<size_t>(n));
      // Takes out each complete line: from "ab\ncd" it hands on "ab" and leaves "cd" waiting for
      // its newline.
      for (size_t at; (at = c.pending.find('\n')) != std::string::npos;) {
        takeLine(&c, c.pending.substr(0, at));
        c.pending.erase(0, at + 1);
      }
    }
  }
  // 130 is the shell's convention for a run ended by SIGINT, 128 + 2; it is used for SIGTERM here
  // as well. A failure found below replaces it with 1.
  int status = g_stopPair != 0 ? 130 : 0;
  for (Child &c : children) {
    // A child whose pipe is still open has outlived the deadline. Killing it keeps waitpid from
    // blocking, and death by signal is no normal exit, so the pair counts as failed.
    if (c.open) kill(c.pid, SIGKILL);
    int wstatus = 0;
    waitpid(c.pid, &wstatus, 0);
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) status = 1;
    close(c.out);
  }
  for (int i = 0; i < 2; ++i) {
    const Child &me = children[i];
    const Child &other = children[1 - i];
    bool sawOther = false;
    // A peer that did not print its identity line has an empty prefix, which must not count as a
    // match.
    for (const std::string &d : me.discovered) sawOther = sawOther || (!other.prefix.empty() && d == other.prefix);
    std::printf("%s found %s (%s) with vendor 0x%04x: %s\n", me.name, other.name,
                other.prefix.empty() ? "?" : other.prefix.c_str(), kOwnVendorId, sawOther ? "yes" : "no");
    if (!sawOther) status = 1;
  }
  return status;
}

// The pair over UDPv4 alone on a test port base, its traffic captured on the loopback interface
// and read back by an independent dissector: no frame may be malformed (the transport's own ping
// left out, which is no RTPS message). Skipped (77) where the tools are missing or capturing is
// not permitted, saying why.
int runCapture(long portBase) {
  korvane::test::WireCapture capture;
  if (const std::string why = capture.prepare("participant-demo-capture-"); !why.empty()) {
    std::printf("skipped: %s\n", why.c_str());
    return 77;
  }
  std::string why;
  // Sixteen ports, for example 17400 to 17415. With the default RTPS port offsets of domain 0,
  // unicast ports are base + 10 and + 11 plus twice the participant index, so indexes 0 to 2 fall
  // inside the range.
  const auto started = capture.start(static_cast<uint32_t>(portBase), static_cast<uint32_t>(portBase + 15), &why);
  // Missing permission is a skip, while any other reason not to be capturing is a failure, handled
  // next.
  if (started == korvane::test::WireCapture::Start::NOT_PERMITTED) {
    std::printf("skipped: capturing is not permitted here: %s\n", why.c_str());
    return 77;
  }
  if (started != korvane::test::WireCapture::Start::CAPTURING) {
    std::printf("capture not started: %s\n", why.c_str());
    return 1;
  }
  // Runs to its end before the capture is stopped, so the traffic of the deletions is included.
  // Its status is the starting point: the checks on the capture can turn success into failure but
  // not the reverse.
  int status = runPair(portBase, true);
  std::string report;
  if (capture.stop(&report) != 0) {
    std::printf("capture not closed cleanly: %s\n", report.c_str());
    return 1;
  }
  int tsharkStatus = 0;
  const std::vector<std::string> rtps = capture.lines("rtps", &tsharkStatus);
  const std::vector<std::string> faulty = capture.faultyFrames(&tsharkStatus);
  std::printf("captured RTPS frames: %zu, malformed or in error: %zu\n", rtps.size(), faulty.size());
  for (const std::string &line : faulty) std::printf("  %s\n", line.c_str());
  // An empty capture fails too, because finding no malformed frame among none would prove nothing.
  // The capture is kept for a failure found here.
  if (rtps.empty() || !faulty.empty() || tsharkStatus != 0) {
    capture.keep();
    status = 1;
  }
  return status;
}

}  // namespace

// Arguments that fit no form print the usage and give 2. A missing port base becomes 0, as does
// text that atol cannot read, and 0 means the default ports for peer and pair. capture insists on
// a positive base and otherwise falls through to the usage.
int main(int argc, char **argv) {
  if (argc == 1) return runDemo();
  const std::string mode = argv[1];
  if (mode == "peer" && argc >= 3 && argc <= 5) {
    const bool udpv4Only = argc == 5 && std::strcmp(argv[4], "udpv4") == 0;
    return runPeer(argv[2], argc >= 4 ? std::atol(argv[3]) : 0, udpv4Only);
  }
  if (mode == "capture" && argc == 3 && std::atol(argv[2]) > 0) return runCapture(std::atol(argv[2]));
  if (mode == "pair" && (argc == 2 || argc == 3)) return runPair(argc == 3 ? std::atol(argv[2]) : 0);
  std::fprintf(stderr, "usage: participant_demo | participant_demo peer NAME [PORT_BASE [udpv4]] | participant_demo pair "
               "[PORT_BASE] | participant_demo capture PORT_BASE\n");
  return 2;
}
