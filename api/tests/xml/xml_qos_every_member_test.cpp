// One document per QoS kind (participant, topic, publisher, subscriber, writer, reader) that sets
// every member of every policy element of that kind that a document can set: each number different
// from the default and from every other number of the document, each flag and word away from its
// default, so that a value stored into the wrong member, dropped, or left over from an earlier
// policy element of the same QoS element shows. The expected QoS is built by hand beside the
// document; each member is checked on its own against it, then the whole QoS, so that nothing the
// document does not name has moved. Each document is read as written and again with capital tags
// and every other number in hexadecimal.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_publication_document.h"
#include "api/filter/content_filter_names.h"
#include "api/qos/factory_qos.h"
#include "api/xml/xml_parser.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_data_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_channel_settings.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_endpoint_group.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/dds_logging_qos.h"
#include "korvane/dds_multi_channel.h"
#include "korvane/dds_octet_seq.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_publication_qos_policies.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_transport_seq.h"
#include "platform/heap.h"
#include "xml/object.h"
#include "korvane/dds_discovery_qos.h"
#include "korvane/dds_encapsulation_id.h"

namespace {

using korvane::test::ApiLogCapture;

// Writes a QoS element's body and, member by member, the value each member must then hold into
// an expected QoS that starts from the kind's defaults. Every check records where its member lies
// in the QoS, so the same member of the parsed QoS is compared. In the second form the policy and
// member tags are written in capitals (tags are compared without regard to case, but for the two
// discovery members that are compared exactly) and every other number in hexadecimal.
class EveryMember {
 public:
  // The object behind expected is neither copied nor owned. Its address and size are kept to turn
  // each member's reference into an offset, so it must stay in place until the last comparison,
  // and the fields handed to the methods below must lie inside it.
  EveryMember(const void *expected, size_t size, bool capitalsAndHex = false)
      : base_(static_cast<const char *>(expected)), size_(size), capitalsAndHex_(capitalsAndHex) {}

  // The path keeps the tag as given while the document gets the written form. The paths are
  // therefore the same in both forms, and the fragments in kNotSaved match them either way.
  void open(const std::string &tag) {
    xml_ += "<" + written(tag) + ">";
    path_.push_back(tag);
  }
  // Closes the innermost open tag, so calls must pair up with open. The line break after each end
  // tag spreads the document over many lines, and the document type tests need that to find a
  // refused tag from the line number in the log.
  void close() {
    xml_ += "</" + written(path_.back()) + ">\n";
    path_.pop_back();
  }
  // Text written as it stands (containers whose members come later, words of no member).
  void raw(const std::string &text) { xml_ += text; }

  // Stores a fresh number in the expected QoS and writes the same number into the document. The
  // field must still hold its default on entry, because the loop passes over a number equal to it:
  // with the counter at 101 and a default of 101, the member gets 102.
  void integer(const char *tag, DDS_Long &field) {
    DDS_Long v = next();
    while (v == field) v = next();
    field = v;
    // The counter stays positive, so the cast to unsigned changes no digit. It lets signed and
    // unsigned members share one formatter.
    leaf(tag, number(static_cast<uint32_t>(v)), &field, sizeof field);
  }
  // Above 2^31, so that a signed reading shows.
  void unsignedInteger(const char *tag, DDS_UnsignedLong &field) {
    // With the counter at 105 the member becomes 2147483648 + 105 = 2147483753, which does not fit
    // a signed 32-bit number.
    field = 0x80000000u + static_cast<DDS_UnsignedLong>(next());
    leaf(tag, number(field), &field, sizeof field);
  }
  // Flips whatever the expected QoS holds, so the document differs from the default without the
  // caller knowing the default. A second call for the same field would flip it back. The word
  // itself stays in lower case in both forms.
  void boolean(const char *tag, DDS_Boolean &field) {
    field = field ? DDS_BOOLEAN_FALSE : DDS_BOOLEAN_TRUE;
    leaf(tag, field ? "true" : "false", &field, sizeof field);
  }
  // Records two checks, one for sec and one for nanosec, so a duration counts as two in the member
  // totals of Kind. Each half is compared on its own and a swap of the two shows.
  void duration(const char *tag, DDS_Duration_t &field) {
    open(tag);
    integer("sec", field.sec);
    // The same draw as in integer, written out again because this field is unsigned. The numbers
    // come from the counter and stay far below one second in nanoseconds.
    DDS_Long nanosec = next();
    while (static_cast<DDS_UnsignedLong>(nanosec) == field.nanosec) nanosec = next();
    field.nanosec = static_cast<DDS_UnsignedLong>(nanosec);
    leaf("nanosec", number(static_cast<uint32_t>(nanosec)), &field.nanosec, sizeof field.nanosec);
    close();
  }
  // The text and the value are passed separately, so callers can use any spelling that the parser
  // should accept, with or without a prefix and in either case. A value equal to the default would
  // prove nothing, so that is reported, but the member is still written and compared.
  template <class E>
  void word(const char *tag, const char *text, E &field, E value) {
    if (field == value) ADD_FAILURE() << pathOf(tag) << ": " << text << " is the default";
    field = value;
    leaf(tag, text, &field, sizeof field);
  }
  // A member whose value is no plain scalar: the text as it stands and a comparison of the
  // member in the expected and in the parsed QoS.
  template <class T>
  void custom(const char *tag, const std::string &text, T &field, std::function<bool(const T &, const T &)> equal) {
    // The check list holds members of many types, so the typed comparison is wrapped in one on
    // untyped pointers. Casting back to T is right because both pointers are formed from the
    // offset of this same field in a QoS of the same kind.
    record(tag, &field, sizeof field, [equal](const void *e, const void *a) {
      return equal(*static_cast<const T *>(e), *static_cast<const T *>(a));
    });
    xml_ += "<" + written(tag) + ">" + text + "</" + written(tag) + ">";
  }
  // A member written through open/close and compared as a whole.
  template <class T>
  void whole(const char *name, T &field, std::function<bool(const T &, const T &)> equal) {
    // Writes nothing into the document: the caller adds the matching elements with raw or through
    // other methods. The name is used for the path alone and need not be a tag. However many
    // values the field holds, it counts as one check.
    record(name, &field, sizeof field, [equal](const void *e, const void *a) {
      return equal(*static_cast<const T *>(e), *static_cast<const T *>(a));
    });
  }

  // Adds five checks: mask, priority, stack size, the processor list as a whole, and rotation. The
  // mask text joins two flags with a bar, so reading just one of them would miss the expected
  // 0x18.
  void thread(const char *tag, DDS_ThreadSettings_t &t) {
    open(tag);
    word("mask", "REALTIME_PRIORITY | PRIORITY_ENFORCE", t.mask, DDS_ThreadSettingsKindMask{0x18});
    integer("priority", t.priority);
    integer("stack_size", t.stack_size);
    // Processor numbers have their own small counter: the first thread of a document gets 1 and 2,
    // the next 3 and 4. The entries of a braced list are evaluated from left to right, so the
    // order is fixed. Skipping ahead in the main counter does not move this one.
    const DDS_Long cpus[] = {cpu_++, cpu_++};
    EXPECT_TRUE(t.cpu_list.from_array(cpus, 2));
    // The lengths are compared first, so the loop cannot run past the end of a shorter parsed
    // list, and a list that was extended rather than replaced fails at once.
    whole<DDS_LongSeq>("cpu_list", t.cpu_list, [](const DDS_LongSeq &e, const DDS_LongSeq &a) {
      if (e.length() != a.length()) return false;
      for (int32_t i = 0; i < e.length(); ++i)
        if (e[i] != a[i]) return false;
      return true;
    });
    // These tags go in through raw, so they stay in lower case in the second form as well, and the
    // numbers stay decimal.
    raw("<cpu_list><element>" + std::to_string(cpus[0]) + "</element><element>" + std::to_string(cpus[1]) +
        "</element></cpu_list>");
    word("cpu_rotation", "CPU_RR_ROTATION", t.cpu_rotation, DDS_THREAD_SETTINGS_CPU_RR_ROTATION);
    close();
  }

  // Seven durations and two integers give sixteen checks. The same member names occur under
  // several parent tags in the participant's document; the path tells them apart and the counter
  // gives each its own numbers, so a value stored under the wrong parent shows.
  void reliableReader(const char *tag, DDS_RtpsReliableReaderProtocol_t &r) {
    open(tag);
    duration("min_heartbeat_response_delay", r.min_heartbeat_response_delay);
    duration("max_heartbeat_response_delay", r.max_heartbeat_response_delay);
    duration("heartbeat_suppression_duration", r.heartbeat_suppression_duration);
    duration("nack_period", r.nack_period);
    integer("receive_window_size", r.receive_window_size);
    duration("round_trip_time", r.round_trip_time);
    duration("app_ack_period", r.app_ack_period);
    duration("min_app_ack_response_keep_duration", r.min_app_ack_response_keep_duration);
    integer("samples_per_app_ack", r.samples_per_app_ack);
    close();
  }

  // Thirteen integers, four flags and eleven durations give 13 + 4 + 22 = 39 checks. Used once in
  // the writer's document and five times in the participant's, where it makes up 195 of the 534
  // checks. A member added here changes both totals in Kind.
  void reliableWriter(const char *tag, DDS_RtpsReliableWriterProtocol_t &w) {
    open(tag);
    integer("low_watermark", w.low_watermark);
    integer("high_watermark", w.high_watermark);
    duration("heartbeat_period", w.heartbeat_period);
    duration("fast_heartbeat_period", w.fast_heartbeat_period);
    duration("late_joiner_heartbeat_period", w.late_joiner_heartbeat_period);
    duration("virtual_heartbeat_period", w.virtual_heartbeat_period);
    integer("samples_per_virtual_heartbeat", w.samples_per_virtual_heartbeat);
    integer("max_heartbeat_retries", w.max_heartbeat_retries);
    boolean("inactivate_nonprogressing_readers", w.inactivate_nonprogressing_readers);
    integer("heartbeats_per_max_samples", w.heartbeats_per_max_samples);
    duration("min_nack_response_delay", w.min_nack_response_delay);
    duration("max_nack_response_delay", w.max_nack_response_delay);
    duration("nack_suppression_duration", w.nack_suppression_duration);
    integer("max_bytes_per_nack_response", w.max_bytes_per_nack_response);
    duration("disable_positive_acks_min_sample_keep_duration", w.disable_positive_acks_min_sample_keep_duration);
    duration("disable_positive_acks_max_sample_keep_duration", w.disable_positive_acks_max_sample_keep_duration);
    duration("disable_positive_acks_sample_min_separation", w.disable_positive_acks_sample_min_separation);
    boolean("disable_positive_acks_enable_adaptive_sample_keep_duration",
            w.disable_positive_acks_enable_adaptive_sample_keep_duration);
    boolean("disable_positive_acks_enable_spin_wait", w.disable_positive_acks_enable_spin_wait);
    integer("disable_positive_acks_decrease_sample_keep_duration_factor",
            w.disable_positive_acks_decrease_sample_keep_duration_factor);
    integer("disable_positive_acks_increase_sample_keep_duration_factor",
            w.disable_positive_acks_increase_sample_keep_duration_factor);
    integer("min_send_window_size", w.min_send_window_size);
    integer("max_send_window_size", w.max_send_window_size);
    duration("send_window_update_period", w.send_window_update_period);
    integer("send_window_increase_factor", w.send_window_increase_factor);
    integer("send_window_decrease_factor", w.send_window_decrease_factor);
    boolean("enable_multicast_periodic_heartbeat", w.enable_multicast_periodic_heartbeat);
    integer("multicast_resend_threshold", w.multicast_resend_threshold);
    close();
  }

  // Thirteen checks for each use. The participant's document uses it for three readers, each with
  // numbers of its own.
  void builtinReaderLimits(const char *tag, DDS_BuiltinTopicReaderResourceLimits_t &l) {
    open(tag);
    integer("initial_samples", l.initial_samples);
    integer("max_samples", l.max_samples);
    integer("initial_infos", l.initial_infos);
    integer("max_infos", l.max_infos);
    integer("initial_outstanding_reads", l.initial_outstanding_reads);
    integer("max_outstanding_reads", l.max_outstanding_reads);
    integer("max_samples_per_read", l.max_samples_per_read);
    boolean("disable_fragmentation_support", l.disable_fragmentation_support);
    integer("max_fragmented_samples", l.max_fragmented_samples);
    integer("initial_fragmented_samples", l.initial_fragmented_samples);
    integer("max_fragmented_samples_per_remote_writer", l.max_fragmented_samples_per_remote_writer);
    integer("max_fragments_per_sample", l.max_fragments_per_sample);
    boolean("dynamically_allocate_fragmented_samples", l.dynamically_allocate_fragmented_samples);
    close();
  }

  // One flag and two durations, so five checks. The document type tests expect the last duration
  // to be refused inside the discovery configuration, but not in the writer's own lifecycle
  // policy.
  void writerLifecycle(const char *tag, DDS_WriterDataLifecycleQosPolicy &l) {
    open(tag);
    boolean("autodispose_unregistered_instances", l.autodispose_unregistered_instances);
    duration("autopurge_unregistered_instances_delay", l.autopurge_unregistered_instances_delay);
    duration("autopurge_disposed_instances_delay", l.autopurge_disposed_instances_delay);
    close();
  }

  // A flow-controller word is stored as a copy of the constant's text, never the constant.
  void publishMode(const char *tag, DDS_PublishModeQosPolicy &m, const char *name, const char *stored) {
    // The name argument is the text for the document and stored is the text that the parsed member
    // must hold. They differ for an alias: fixed_rate_flow_controller_name must come back as
    // DDS_FIXED_RATE_FLOW_CONTROLLER_NAME. For a free name such as pub.flow they are the same.
    open(tag);
    // The default kind is not the same in all the policies that pass through here, so the other of
    // the two kinds is chosen at run time. One spelling is in capitals and the other in lower case
    // with a prefix, which covers both ways of writing the word.
    if (m.kind == DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS) {
      word("kind", "SYNCHRONOUS_PUBLISH_MODE_QOS", m.kind, DDS_SYNCHRONOUS_PUBLISH_MODE_QOS);
    } else {
      word("kind", "dds_asynchronous_publish_mode_qos", m.kind, DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS);
    }
    // The default name may be one of the library's shared constants, recognised here by address
    // and not by text. A constant must not be freed; any other string belongs to the expected QoS
    // and is released before it is replaced.
    if (m.flow_controller_name != DDS_DEFAULT_FLOW_CONTROLLER_NAME &&
        m.flow_controller_name != DDS_FIXED_RATE_FLOW_CONTROLLER_NAME &&
        m.flow_controller_name != DDS_ON_DEMAND_FLOW_CONTROLLER_NAME) {
      DDS_String_free(m.flow_controller_name);
    }
    // A copy is stored because the expected QoS is finalized at the end of the test and must own
    // its strings.
    m.flow_controller_name = DDS_String_dup(stored);
    // The parsed text must match, and its pointer must differ from all three constants. Comparing
    // the text alone would accept a parser that stored the constant itself.
    custom<char *>("flow_controller_name", name, m.flow_controller_name, [](char *const &e, char *const &a) {
      return a != nullptr && std::strcmp(e, a) == 0 && a != DDS_DEFAULT_FLOW_CONTROLLER_NAME &&
             a != DDS_FIXED_RATE_FLOW_CONTROLLER_NAME && a != DDS_ON_DEMAND_FLOW_CONTROLLER_NAME;
    });
    integer("priority", m.priority);
    close();
  }

  // Three flags, three threads of five checks each and one blocking kind make nineteen checks. The
  // three threads follow one another with different numbers, so settings that land in the wrong
  // thread are caught.
  void asynchronousPublisher(const char *tag, DDS_AsynchronousPublisherQosPolicy &p) {
    open(tag);
    boolean("disable_asynchronous_write", p.disable_asynchronous_write);
    thread("thread", p.thread);
    boolean("disable_asynchronous_batch", p.disable_asynchronous_batch);
    thread("asynchronous_batch_thread", p.asynchronous_batch_thread);
    // The text and the value are chosen by the same condition and must stay in step: whichever of
    // the two kinds is the default, the other one is written and expected. Both conditions are
    // evaluated before word changes the field.
    word("asynchronous_batch_blocking_kind",
         p.asynchronous_batch_blocking_kind == DDS_SPIN_BLOCKING_KIND ? "SEMAPHORE_BLOCKING_KIND" : "spin_blocking_kind",
         p.asynchronous_batch_blocking_kind,
         p.asynchronous_batch_blocking_kind == DDS_SPIN_BLOCKING_KIND ? DDS_SEMAPHORE_BLOCKING_KIND
                                                                      : DDS_SPIN_BLOCKING_KIND);
    boolean("disable_topic_query_publication", p.disable_topic_query_publication);
    thread("topic_query_publication_thread", p.topic_query_publication_thread);
    close();
  }

  // Sixteen octets, each its own value.
  void guid(DDS_GUID_t &g) {
    // The whole identifier is one check, recorded under virtual_guid/value, since the document
    // gives it as one comma-separated text.
    open("virtual_guid");
    std::string text;
    for (int i = 0; i < 16; ++i) {
      // Sixteen numbers in a row stay different from each other after the cut to eight bits, so a
      // swapped or shifted octet shows. A counter value of 300, for example, is stored and written
      // as 44.
      g.value[i] = static_cast<uint8_t>(next());
      text += (i == 0 ? "" : ",") + std::to_string(g.value[i]);
    }
    custom<DDS_GUID_t>("value", text, g, [](const DDS_GUID_t &e, const DDS_GUID_t &a) {
      return std::memcmp(e.value, a.value, sizeof e.value) == 0;
    });
    close();
  }

  void octets(const char *tag, DDS_OctetSeq &seq) {
    open(tag);
    // The expected octets are a fresh number, 0 and 255, while the text below gives that number,
    // 256 and -1. The parser must therefore keep the low eight bits of each number: 256 becomes 0
    // and -1 becomes 255.
    const DDS_Octet values[] = {static_cast<DDS_Octet>(next()), 0, 255};
    EXPECT_TRUE(seq.from_array(values, 3));
    custom<DDS_OctetSeq>("value", std::to_string(values[0]) + ",256,-1", seq,
                         [](const DDS_OctetSeq &e, const DDS_OctetSeq &a) { return DDS_OctetSeq_equals(&e, &a); });
    close();
  }

  // The single source of numbers for a document. The build functions also call it directly for
  // values inside lists, such as ports, so those stay distinct from the scalar members too.
  DDS_Long next() { return counter_++; }
  // Moves the counter ahead so that two documents share no number. It has to be called before the
  // document is built: with a skip of 100000 the first number is 100101 instead of 101.
  void skip(DDS_Long n) { counter_ += n; }

  std::string xml() const { return xml_; }

  // Compares every recorded member of parsed with the same member of the expected QoS, each
  // named by its path (policy element first); the number of members checked.
  size_t expectEqual(const void *parsed, const std::vector<const char *> &skipped = {}) const {
    // The comparison reads the expected QoS as it is now, not as it was when each check was
    // recorded. Whatever a build function changes in a policy after recording it as a whole
    // therefore counts as well.
    const char *actual = static_cast<const char *>(parsed);
    size_t checked = 0;
    for (const Check &c : checks_) {
      bool skip = false;
      // A skipped entry matches anywhere in the path. The entry service/kind leaves out one
      // member, publication_name/ leaves out all members below that tag, and
      // vendor_specific_entity leaves out that member under whichever policy it stands.
      for (const char *s : skipped) skip = skip || c.path.find(s) != std::string::npos;
      if (skip) continue;
      // Counts the members compared, whether or not they match. Against Kind's total this reveals
      // a check that was never recorded, which no comparison would notice.
      ++checked;
      SCOPED_TRACE(c.path);
      const void *e = base_ + c.offset;
      const void *a = actual + c.offset;
      if (c.equal) {
        // Four-byte scalars are compared as numbers so that a failure prints both values. Other
        // sizes are compared byte by byte and report only that they differ. The value read is the
        // parsed one on the left and the expected one on the right.
        EXPECT_TRUE(c.equal(e, a)) << c.path;
      } else if (c.size == 4) {
        EXPECT_EQ(*static_cast<const int32_t *>(a), *static_cast<const int32_t *>(e)) << c.path;
      } else {
        EXPECT_EQ(std::memcmp(a, e, c.size), 0) << c.path;
      }
    }
    return checked;
  }

 private:
  // The offset, not the address, is stored, so one recorded check can be applied to several parsed
  // QoS objects: the first parse, the reload after a save, or the base profile. An empty equal
  // means a plain scalar, compared by its size.
  struct Check {
    std::string path;
    size_t offset;
    size_t size;
    std::function<bool(const void *, const void *)> equal;
  };

  // Joins the open tags and the member, for example
  // protocol/rtps_reliable_writer/heartbeat_period/sec. It must be called while the parent tags
  // are still open.
  std::string pathOf(const char *tag) const {
    std::string p;
    for (const std::string &s : path_) p += s + "/";
    return p + tag;
  }
  void record(const char *tag, const void *field, size_t size, std::function<bool(const void *, const void *)> eq) {
    const char *f = static_cast<const char *>(field);
    // Rejects a field outside the expected QoS, such as one inside a sequence element, which lives
    // in storage of its own and has no offset here. This is why lists are checked as a whole. A
    // failure returns from this method alone; the caller goes on writing the document.
    ASSERT_TRUE(f >= base_ && f + size <= base_ + size_) << pathOf(tag);
    checks_.push_back({pathOf(tag), static_cast<size_t>(f - base_), size, std::move(eq)});
  }
  void leaf(const char *tag, const std::string &text, const void *field, size_t size) {
    // A null comparison marks the member as a plain scalar, which expectEqual then compares by its
    // size.
    record(tag, field, size, nullptr);
    xml_ += "<" + written(tag) + ">" + text + "</" + written(tag) + ">";
  }
  // Applies to tags written by open, leaf and custom; text passed to raw keeps its case. The two
  // tags named here are returned unchanged because the parser compares them exactly, and capitals
  // would make it miss them.
  std::string written(const std::string &tag) const {
    if (!capitalsAndHex_ || tag == "initial_participant_announcements" || tag == "ignore_default_domain_announcements")
      return tag;
    std::string t = tag;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, and plain char may be signed.
    for (char &c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  }
  // Every other number in hexadecimal in the second form.
  std::string number(uint32_t v) {
    // In the first form the turn counter is not touched. In the second the first number is
    // decimal, the next hexadecimal, and so on: 101 is written as 101 and the following 102 as
    // 0x66. Both notations therefore appear side by side within one policy.
    if (!capitalsAndHex_ || (hexTurn_++ % 2) == 0) return std::to_string(v);
    // The longest text is 0x and eight digits, eleven characters with the terminator, so sixteen
    // are enough.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
  }

  // Start of the expected QoS. Borrowed from the caller, and used both to work out offsets while
  // building and to read the expected values while comparing.
  const char *base_;
  size_t size_;
  std::string xml_;
  // The tags open at this moment, outermost first, in their original case. Empty again once a
  // build function has finished.
  std::vector<std::string> path_;
  std::vector<Check> checks_;
  // Starts above the small numbers used for processors, quorums and flags, and only moves up, so
  // no number is handed out twice within a document.
  DDS_Long counter_ = 101;
  DDS_Long cpu_ = 1;
  bool capitalsAndHex_;
  // Numbers written so far in the second form; its parity chooses the notation.
  uint32_t hexTurn_ = 0;
};

// Two endpoint groups, the second with the unlimited quorum.
void endpointGroups(EveryMember &m, DDS_EndpointGroupSeq &groups) {
  // The maximum is set to zero first so that the two entries start fresh and nothing from the
  // defaults is left in the list.
  ASSERT_TRUE(DDS_EndpointGroupSeq_set_maximum(&groups, 0));
  ASSERT_TRUE(DDS_EndpointGroupSeq_ensure_length(&groups, 2, 2));
  // The role name contains an ampersand and quotation marks. The document writes them as XML
  // entities, so the comparison also proves that the parser turns the entities back into
  // characters.
  DDS_EndpointGroupSeq_get_reference(&groups, 0)->role_name = DDS_String_dup("A & \"B\"");
  DDS_EndpointGroupSeq_get_reference(&groups, 0)->quorum_count = 2;
  DDS_EndpointGroupSeq_get_reference(&groups, 1)->role_name = DDS_String_dup("B");
  // -1 is the value that the word LENGTH_UNLIMITED in the document has to produce.
  DDS_EndpointGroupSeq_get_reference(&groups, 1)->quorum_count = -1;
  m.whole<DDS_EndpointGroupSeq>("required_matched_endpoint_groups", groups,
                                [](const DDS_EndpointGroupSeq &e, const DDS_EndpointGroupSeq &a) {
                                  // The sequence accessors take a non-const pointer although they
                                  // are used here for reading only, hence the casts.
                                  auto &ee = const_cast<DDS_EndpointGroupSeq &>(e);
                                  auto &aa = const_cast<DDS_EndpointGroupSeq &>(a);
                                  if (DDS_EndpointGroupSeq_get_length(&ee) != DDS_EndpointGroupSeq_get_length(&aa))
                                    return false;
                                  for (DDS_Long i = 0; i < DDS_EndpointGroupSeq_get_length(&ee); ++i)
                                    if (!DDS_EndpointGroup_t_equals(DDS_EndpointGroupSeq_get_reference(&ee, i),
                                                                    DDS_EndpointGroupSeq_get_reference(&aa, i)))
                                      return false;
                                  return true;
                                });
  // The second element names its members in the opposite order to the first, so a reader that
  // depends on their order would mix up role and quorum.
  m.raw("<required_matched_endpoint_groups>"
        "<element><role_name>A &amp; &quot;B&quot;</role_name><quorum_count>2</quorum_count></element>"
        "<element><quorum_count>LENGTH_UNLIMITED</quorum_count><role_name>B</role_name></element>"
        "</required_matched_endpoint_groups>\n");
}

// One flag, two durations and the group list make six checks. Shared by the writer and the reader,
// whose totals both include them.
void availability(EveryMember &m, DDS_AvailabilityQosPolicy &a) {
  m.open("availability");
  m.boolean("enable_required_subscriptions", a.enable_required_subscriptions);
  m.duration("max_data_availability_waiting_time", a.max_data_availability_waiting_time);
  m.duration("max_endpoint_availability_waiting_time", a.max_endpoint_availability_waiting_time);
  endpointGroups(m, a.required_matched_endpoint_groups);
  m.close();
}

void service(EveryMember &m, DDS_ServiceQosPolicy &s) {
  m.open("service");
  m.word("kind", "dds_holvek_service_qos", s.kind, DDS_HOLVEK_SERVICE_QOS);
  m.close();
}

void typeSupport(EveryMember &m, DDS_TypeSupportQosPolicy &t) {
  m.open("type_support");
  // This value has no recorded check and the expected QoS is left alone, so it adds nothing to the
  // member count. It shows that the document is read without an error line when the element is
  // present.
  m.raw("<plugin_data>0x1234</plugin_data>");
  m.word("cdr_padding_kind", "not_set_cdr_padding", t.cdr_padding_kind, DDS_NOT_SET_CDR_PADDING);
  m.close();
}

// Two channels: the first with two multicast settings (two transports, address and port; an
// address alone) and a filter expression, the second with a priority word alone.
void multiChannel(EveryMember &m, DDS_MultiChannelQosPolicy &mc) {
  // Builds the channels by hand in the expected QoS, then writes the same content as raw text. The
  // two must be edited together: a change in one alone makes the comparison fail.
  m.open("multi_channel");
  ASSERT_TRUE(DDS_ChannelSettingsSeq_set_maximum(&mc.channels, 0));
  ASSERT_TRUE(DDS_ChannelSettingsSeq_ensure_length(&mc.channels, 2, 2));
  DDS_ChannelSettings_t *first = DDS_ChannelSettingsSeq_get_reference(&mc.channels, 0);
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&first->multicast_settings, 2, 2));
  DDS_TransportMulticastSettings_t *s0 = DDS_TransportMulticastSettingsSeq_get_reference(&first->multicast_settings, 0);
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&s0->transports, 2, 2));
  *DDS_StringSeq_get_reference(&s0->transports, 0) = DDS_String_dup("udpv4");
  *DDS_StringSeq_get_reference(&s0->transports, 1) = DDS_String_dup("shmem");
  s0->receive_address = DDS_String_dup("239.255.0.1");
  // The port and the priority below come from the counter and are read back from the expected QoS
  // when the document is written, so the number cannot differ between the two.
  s0->receive_port = m.next();
  DDS_TransportMulticastSettings_t *s1 = DDS_TransportMulticastSettingsSeq_get_reference(&first->multicast_settings, 1);
  s1->receive_address = DDS_String_dup("239.255.0.2");
  first->filter_expression = DDS_String_dup("x > 1");
  first->priority = m.next();
  // -1 is what the word AUTOMATIC in the second channel must give. The rest of that channel keeps
  // what the new list element was initialized with, since the document names nothing else in it.
  DDS_ChannelSettingsSeq_get_reference(&mc.channels, 1)->priority = -1;
  // The old filter name is released by the filter's own function and not by DDS_String_free. The
  // new one is a copy that the expected QoS owns.
  DDS_ContentFilter_free_filter_nameI(&mc.filter_name);
  mc.filter_name = DDS_String_dup("DDSPRIFLTR");
  m.whole<DDS_MultiChannelQosPolicy>("channels", mc, [](const DDS_MultiChannelQosPolicy &e,
                                                        const DDS_MultiChannelQosPolicy &a) {
    // The text of the filter name is compared here as well as the whole policy. The document says
    // priority_filter_name and the stored text must be DDSPRIFLTR, so a parser that kept the alias
    // would fail.
    return DDS_MultiChannelQosPolicy_equals(&e, &a) && a.filter_name != nullptr &&
           std::strcmp(a.filter_name, "DDSPRIFLTR") == 0;
  });
  m.raw("<channels><element><multicast_settings>"
        "<element><transports><element>udpv4</element><element>shmem</element></transports>"
        "<receive_address>239.255.0.1</receive_address><receive_port>" +
        std::to_string(s0->receive_port) +
        "</receive_port></element>"
        "<element><receive_address>239.255.0.2</receive_address></element>"
        "</multicast_settings><filter_expression>x &gt; 1</filter_expression><priority>" +
        std::to_string(first->priority) +
        "</priority></element>"
        "<element><priority>AUTOMATIC</priority></element></channels>"
        "<filter_name>priority_filter_name</filter_name>\n");
  m.close();
}

// The standard policies of the topic, writer and reader kinds, each where the kind has it.
template <class Qos>
void standardPolicies(EveryMember &m, Qos &q) {
  // Gives 29 checks for a reader. A topic adds seven for the durability service and two for the
  // lifespan, which makes 38, and a writer adds the ownership strength on top, which makes 39.
  // These numbers are part of the totals in Kind.
  m.open("durability");
  m.word("kind", "TRANSIENT_LOCAL_DURABILITY_QOS", q.durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  m.boolean("direct_communication", q.durability.direct_communication);
  m.close();
  // The branch is compiled only for a QoS type that has the member, so one template serves the
  // three kinds without a list of which policy belongs to which.
  if constexpr (requires { q.durability_service; }) {
    m.open("durability_service");
    m.duration("service_cleanup_delay", q.durability_service.service_cleanup_delay);
    // The same history words and limit names appear again below under history and resource_limits.
    // Different numbers and a separate path show whether a value went to the service's copy or to
    // the entity's own policy.
    m.word("history_kind", "KEEP_ALL_HISTORY_QOS", q.durability_service.history_kind, DDS_KEEP_ALL_HISTORY_QOS);
    m.integer("history_depth", q.durability_service.history_depth);
    m.integer("max_samples", q.durability_service.max_samples);
    m.integer("max_instances", q.durability_service.max_instances);
    m.integer("max_samples_per_instance", q.durability_service.max_samples_per_instance);
    m.close();
  }
  m.open("deadline");
  m.duration("period", q.deadline.period);
  m.close();
  m.open("latency_budget");
  m.duration("duration", q.latency_budget.duration);
  m.close();
  m.open("liveliness");
  m.word("kind", "MANUAL_BY_TOPIC_LIVELINESS_QOS", q.liveliness.kind, DDS_MANUAL_BY_TOPIC_LIVELINESS_QOS);
  m.duration("lease_duration", q.liveliness.lease_duration);
  m.integer("assertions_per_lease_duration", q.liveliness.assertions_per_lease_duration);
  m.close();
  m.open("reliability");
  // The default reliability depends on the kind, so the opposite one is chosen at run time. A
  // fixed word would be the default for one of the kinds and word would report it.
  if (q.reliability.kind == DDS_RELIABLE_RELIABILITY_QOS) {
    m.word("kind", "BEST_EFFORT_RELIABILITY_QOS", q.reliability.kind, DDS_BEST_EFFORT_RELIABILITY_QOS);
  } else {
    m.word("kind", "DDS_RELIABLE_RELIABILITY_QOS", q.reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);
  }
  m.duration("max_blocking_time", q.reliability.max_blocking_time);
  m.word("acknowledgment_kind", "APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE", q.reliability.acknowledgment_kind,
         DDS_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE);
  m.close();
  m.open("destination_order");
  // The kind and the scope have similar words, and both are set away from their defaults. A parser
  // that stored the scope's word in the kind would fail on one of the two.
  m.word("kind", "BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS", q.destination_order.kind,
         DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS);
  m.word("scope", "TOPIC_SCOPE_DESTINATIONORDER_QOS", q.destination_order.scope, DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS);
  m.duration("source_timestamp_tolerance", q.destination_order.source_timestamp_tolerance);
  m.close();
  m.open("history");
  m.word("kind", "KEEP_ALL_HISTORY_QOS", q.history.kind, DDS_KEEP_ALL_HISTORY_QOS);
  // A depth is given even though the kind is set to keep all samples, because each member has to
  // be stored as written, whatever the other members make of it.
  m.integer("depth", q.history.depth);
  m.word("refilter", "ALL_REFILTER_QOS", q.history.refilter, DDS_ALL_REFILTER_QOS);
  m.close();
  m.open("resource_limits");
  m.integer("max_samples", q.resource_limits.max_samples);
  m.integer("max_instances", q.resource_limits.max_instances);
  m.integer("max_samples_per_instance", q.resource_limits.max_samples_per_instance);
  m.integer("initial_samples", q.resource_limits.initial_samples);
  m.integer("initial_instances", q.resource_limits.initial_instances);
  m.integer("instance_hash_buckets", q.resource_limits.instance_hash_buckets);
  m.close();
  m.open("transport_priority");
  m.integer("value", q.transport_priority.value);
  m.close();
  // Present in the topic and writer kinds; for a reader this branch disappears at compile time.
  if constexpr (requires { q.lifespan; }) {
    m.open("lifespan");
    m.duration("duration", q.lifespan.duration);
    m.close();
  }
  m.open("ownership");
  m.word("kind", "dds_exclusive_ownership_qos", q.ownership.kind, DDS_EXCLUSIVE_OWNERSHIP_QOS);
  m.close();
  if constexpr (requires { q.ownership_strength; }) {
    m.open("ownership_strength");
    m.integer("value", q.ownership_strength.value);
    m.close();
  }
}

// An entity name with both names.
void entityName(EveryMember &m, const char *tag, DDS_EntityNameQosPolicy &n, const char *name, const char *role) {
  m.open(tag);
  // Both pointers must be non-null before the texts are compared, so a name that was not stored
  // fails the check instead of crashing the test.
  auto same = [](char *const &e, char *const &a) { return e != nullptr && a != nullptr && std::strcmp(e, a) == 0; };
  // The default string is released and replaced with an owned copy, since finalizing the expected
  // QoS frees whatever is stored here.
  DDS_String_free(n.name);
  n.name = DDS_String_dup(name);
  m.custom<char *>("name", name, n.name, same);
  DDS_String_free(n.role_name);
  n.role_name = DDS_String_dup(role);
  m.custom<char *>("role_name", role, n.role_name, same);
  m.close();
}

// One property of its own, propagated, after whatever the defaults hold.
void property(EveryMember &m, DDS_PropertyQosPolicy &p, const char *name, const char *value) {
  // The entry is added to the defaults' list in the expected QoS and the whole list is compared.
  // Losing a default property therefore fails the check just as losing the document's own entry
  // does.
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&p, name, value, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  m.open("property");
  // The path recorded here is property/value, which failEveryAllocation skips in favour of a
  // looser check. That check looks for .property in the name and a value of two characters, so
  // names and values passed in must keep to that, as in writer.property with w1.
  m.whole<DDS_PropertyQosPolicy>("value", p, [](const DDS_PropertyQosPolicy &e, const DDS_PropertyQosPolicy &a) {
    return DDS_PropertyQosPolicy_equals(&e, &a, DDS_BOOLEAN_FALSE);
  });
  m.raw(std::string("<value><element><name>") + name + "</name><value>" + value +
        "</value><propagate>true</propagate></element></value>");
  m.close();
}

// Two partition names in place of the defaults.
void partition(EveryMember &m, DDS_PartitionQosPolicy &p) {
  m.open("partition");
  // Clears the default partitions before the two new names are stored; the names are copies owned
  // by the list.
  ASSERT_TRUE(DDS_StringSeq_set_maximum(&p.name, 0));
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&p.name, 2, 2));
  *DDS_StringSeq_get_reference(&p.name, 0) = DDS_String_dup("A*");
  *DDS_StringSeq_get_reference(&p.name, 1) = DDS_String_dup("B");
  // The check covers the whole partition policy and not just the list of names, although its path
  // ends in name.
  m.whole<DDS_PartitionQosPolicy>("name", p, [](const DDS_PartitionQosPolicy &e, const DDS_PartitionQosPolicy &a) {
    return DDS_PartitionQosPolicy_equals(&e, &a);
  });
  m.raw("<name><element>A*</element><element>B</element></name>");
  m.close();
}

// Five checks for the thread and two for the counts, seven in all; used by the participant's
// document.
void event(EveryMember &m, DDS_EventQosPolicy &e) {
  m.open("event");
  m.thread("thread", e.thread);
  m.integer("initial_count", e.initial_count);
  m.integer("max_count", e.max_count);
  m.close();
}

// The strings of a list in place of what it held.
void setStrings(DDS_StringSeq &seq, std::initializer_list<const char *> names) {
  // Emptying the list first means that no string of the defaults survives. Each stored string is a
  // copy, released when the expected QoS is finalized.
  ASSERT_TRUE(DDS_StringSeq_set_maximum(&seq, 0));
  const DDS_Long n = static_cast<DDS_Long>(names.size());
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&seq, n, n));
  DDS_Long i = 0;
  for (const char *name : names) *DDS_StringSeq_get_reference(&seq, i++) = DDS_String_dup(name);
}

// The unicast list of a writer, reader or participant: two entries, the first with two transports.
void unicast(EveryMember &m, const char *tag, DDS_TransportUnicastQosPolicy &u) {
  // The tag is a parameter because the endpoints call this list unicast and the participant calls
  // it default_unicast. The whole policy is one check.
  m.open(tag);
  ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_set_maximum(&u.value, 0));
  ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_ensure_length(&u.value, 2, 2));
  DDS_TransportUnicastSettings_t *first = DDS_TransportUnicastSettingsSeq_get_reference(&u.value, 0);
  setStrings(first->transports, {"udpv4", "shmem"});
  first->receive_port = m.next();
  // The second entry gets a port but no transports, so transports carried over from the first
  // entry would show.
  DDS_TransportUnicastSettingsSeq_get_reference(&u.value, 1)->receive_port = m.next();
  m.whole<DDS_TransportUnicastQosPolicy>(
      "value", u, [](const DDS_TransportUnicastQosPolicy &e, const DDS_TransportUnicastQosPolicy &a) {
        return DDS_TransportUnicastQosPolicy_equals(&e, &a);
      });
  // The ports are read back from the expected list when the text is put together, so the numbers
  // need no second copy. They stay decimal in both forms, as all raw text does.
  m.raw("<value><element><transports><element>udpv4</element><element>shmem</element></transports><receive_port>" +
        std::to_string(first->receive_port) + "</receive_port></element><element><receive_port>" +
        std::to_string(DDS_TransportUnicastSettingsSeq_get_reference(&u.value, 1)->receive_port) +
        "</receive_port></element></value>");
  m.close();
}

// The writer's and reader's transport selection and encapsulation lists.
template <class Qos>
void endpointTransports(EveryMember &m, Qos &q) {
  // Adds three checks, one for each policy, to both the writer and the reader.
  unicast(m, "unicast", q.unicast);
  m.open("transport_selection");
  setStrings(q.transport_selection.enabled_transports, {"builtin.udpv4", "builtin.shmem"});
  m.whole<DDS_TransportSelectionQosPolicy>(
      "enabled_transports", q.transport_selection,
      [](const DDS_TransportSelectionQosPolicy &e, const DDS_TransportSelectionQosPolicy &a) {
        return DDS_TransportSelectionQosPolicy_equals(&e, &a);
      });
  m.raw("<enabled_transports><element>builtin.udpv4</element><element>builtin.shmem</element></enabled_transports>");
  m.close();
  m.open("encapsulation");
  DDS_TransportEncapsulationQosPolicy &en = q.encapsulation;
  ASSERT_TRUE(DDS_TransportEncapsulationSettingsSeq_set_maximum(&en.value, 0));
  ASSERT_TRUE(DDS_TransportEncapsulationSettingsSeq_ensure_length(&en.value, 1, 1));
  DDS_TransportEncapsulationSettings_t *e0 = DDS_TransportEncapsulationSettingsSeq_get_reference(&en.value, 0);
  setStrings(e0->transports, {"builtin.shmem"});
  // The document gives the first identifier by name, ENCAPSULATION_ID_CDR_LE, which is 1, and the
  // second as the hexadecimal number 0x81. Both ways of writing an identifier must therefore work
  // within one list.
  const DDS_EncapsulationId_t ids[] = {1, 0x81};
  ASSERT_TRUE(e0->encapsulations.from_array(ids, 2));
  m.whole<DDS_TransportEncapsulationQosPolicy>(
      "value", en, [](const DDS_TransportEncapsulationQosPolicy &e, const DDS_TransportEncapsulationQosPolicy &a) {
        return DDS_TransportEncapsulationQosPolicy_equals(&e, &a);
      });
  m.raw("<value><element><transports><element>builtin.shmem</element></transports><encapsulations>"
        "<element>ENCAPSULATION_ID_CDR_LE</element><element>0x81</element></encapsulations></element></value>");
  m.close();
}

// The reader's multicast list and kind.
void readerMulticast(EveryMember &m, DDS_TransportMulticastQosPolicy &mc) {
  // Two checks: the address list, compared with the whole policy, and the kind. The list's
  // comparison is made later, so it also sees the kind set below.
  m.open("multicast");
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_set_maximum(&mc.value, 0));
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&mc.value, 1, 1));
  DDS_TransportMulticastSettings_t *s0 = DDS_TransportMulticastSettingsSeq_get_reference(&mc.value, 0);
  setStrings(s0->transports, {"udpv4"});
  s0->receive_address = DDS_String_dup("239.255.0.9");
  s0->receive_port = m.next();
  m.whole<DDS_TransportMulticastQosPolicy>(
      "value", mc, [](const DDS_TransportMulticastQosPolicy &e, const DDS_TransportMulticastQosPolicy &a) {
        return DDS_TransportMulticastQosPolicy_equals(&e, &a);
      });
  m.raw("<value><element><transports><element>udpv4</element></transports><receive_address>239.255.0.9"
        "</receive_address><receive_port>" +
        std::to_string(s0->receive_port) + "</receive_port></element></value>");
  m.word("kind", "UNICAST_ONLY_TRANSPORT_MULTICAST_QOS", mc.kind, DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS);
  m.close();
}

// The participant's transports and discovery lists.
void participantTransports(EveryMember &m, DDS_DomainParticipantQos &q) {
  // Seven checks: the transport mask, the unicast list, the multicast mapping, the discovery
  // policy as a whole and three discovery members on their own.
  m.open("transport_builtin");
  // One flag is in lower case and the other in capitals with blanks around the bar, so the parser
  // must split the text, trim the parts and ignore case.
  m.word("mask", "udpv6 | SHMEM", q.transport_builtin.mask,
         DDS_TransportBuiltinKindMask{DDS_TRANSPORTBUILTIN_UDPv6 | DDS_TRANSPORTBUILTIN_SHMEM});
  m.close();
  unicast(m, "default_unicast", q.default_unicast);
  m.open("multicast_mapping");
  DDS_TransportMulticastMappingQosPolicy &mm = q.multicast_mapping;
  ASSERT_TRUE(DDS_TransportMulticastMappingSeq_set_maximum(&mm.value, 0));
  ASSERT_TRUE(DDS_TransportMulticastMappingSeq_ensure_length(&mm.value, 1, 1));
  DDS_TransportMulticastMapping_t *map = DDS_TransportMulticastMappingSeq_get_reference(&mm.value, 0);
  // The range of addresses is one string including its brackets and comma; it has to come through
  // as text and not be split.
  map->addresses = DDS_String_dup("[239.255.1.1,239.255.1.9]");
  map->topic_expression = DDS_String_dup("T*");
  map->mapping_function.dll = DDS_String_dup("mapper");
  map->mapping_function.function_name = DDS_String_dup("map_topic");
  m.whole<DDS_TransportMulticastMappingQosPolicy>(
      "value", mm,
      [](const DDS_TransportMulticastMappingQosPolicy &e, const DDS_TransportMulticastMappingQosPolicy &a) {
        return DDS_TransportMulticastMappingQosPolicy_equals(&e, &a);
      });
  m.raw("<value><element><addresses>[239.255.1.1,239.255.1.9]</addresses><topic_expression>T*</topic_expression>"
        "<mapping_function><dll>mapper</dll><function_name>map_topic</function_name></mapping_function>"
        "</element></value>");
  m.close();
  m.open("discovery");
  DDS_DiscoveryQosPolicy &d = q.discovery;
  setStrings(d.enabled_transports, {"builtin.udpv4"});
  setStrings(d.initial_peers, {"builtin.udpv4://10.0.0.1", "4@builtin.shmem://"});
  setStrings(d.multicast_receive_addresses, {"builtin.udpv4://239.255.0.2"});
  // The name lists is no tag, just a label for the path. The comparison covers the whole discovery
  // policy and runs after the build has finished, so the three members written below are part of
  // it as well as being checked singly.
  m.whole<DDS_DiscoveryQosPolicy>("lists", d, [](const DDS_DiscoveryQosPolicy &e, const DDS_DiscoveryQosPolicy &a) {
    return DDS_DiscoveryQosPolicy_equals(&e, &a);
  });
  m.raw("<enabled_transports><element>builtin.udpv4</element></enabled_transports>"
        "<initial_peers><element>builtin.udpv4://10.0.0.1</element><element>4@builtin.shmem://</element>"
        "</initial_peers><multicast_receive_addresses><element>builtin.udpv4://239.255.0.2</element>"
        "</multicast_receive_addresses>");
  m.integer("metatraffic_transport_priority", d.metatraffic_transport_priority);
  m.boolean("accept_unknown_peers", d.accept_unknown_peers);
  m.boolean("enable_endpoint_discovery", d.enable_endpoint_discovery);
  m.close();
}

// Each kind's document, written into m while the expected QoS is filled.
void build(EveryMember &m, DDS_DataWriterQos &expected) {

  // The overload is chosen by the type of the expected QoS. It adds 138 checks, which must equal
  // Kind's total for the writer, so a member added here needs a change there too.
  availability(m, expected.availability);

  m.open("batch");
  DDS_BatchQosPolicy &b = expected.batch;
  m.boolean("enable", b.enable);
  m.integer("max_data_bytes", b.max_data_bytes);
  m.integer("max_meta_data_bytes", b.max_meta_data_bytes);
  m.integer("max_samples", b.max_samples);
  m.duration("max_flush_delay", b.max_flush_delay);
  m.duration("source_timestamp_resolution", b.source_timestamp_resolution);
  m.boolean("thread_safe_write", b.thread_safe_write);
  m.close();

  // The nested tags for the reliable writer and the sequence number stay inside this element. The
  // last flag comes after them, which shows that the parser returns to the protocol policy once a
  // nested element ends.
  m.open("protocol");
  DDS_DataWriterProtocolQosPolicy &p = expected.protocol;
  m.guid(p.virtual_guid);
  m.unsignedInteger("rtps_object_id", p.rtps_object_id);
  m.boolean("push_on_write", p.push_on_write);
  m.boolean("disable_positive_acks", p.disable_positive_acks);
  m.boolean("disable_inline_keyhash", p.disable_inline_keyhash);
  m.boolean("serialize_key_with_dispose", p.serialize_key_with_dispose);
  m.boolean("propagate_app_ack_with_no_response", p.propagate_app_ack_with_no_response);
  m.reliableWriter("rtps_reliable_writer", p.rtps_reliable_writer);
  m.open("initial_virtual_sequence_number");
  p.initial_virtual_sequence_number.high = m.next();
  // The low half is above 2^31, so a signed reading of it would carry a wrong sign into the high
  // half.
  p.initial_virtual_sequence_number.low = 0x80000000u + static_cast<DDS_UnsignedLong>(m.next());
  // The document gives one 64-bit number and the QoS holds two halves. With a high half of 200 and
  // a low half of 2147483849 the text is 200 * 4294967296 + 2147483849 = 861140943049.
  const uint64_t sn = (static_cast<uint64_t>(p.initial_virtual_sequence_number.high) << 32) |
                      p.initial_virtual_sequence_number.low;
  m.custom<DDS_SequenceNumber_t>("value", std::to_string(sn), p.initial_virtual_sequence_number,
                                 [](const DDS_SequenceNumber_t &e, const DDS_SequenceNumber_t &a) {
                                   return e.high == a.high && e.low == a.low;
                                 });
  m.close();
  m.boolean("vendor_specific_entity", p.vendor_specific_entity);
  m.close();

  m.open("writer_resource_limits");
  DDS_DataWriterResourceLimitsQosPolicy &w = expected.writer_resource_limits;
  m.integer("initial_concurrent_blocking_threads", w.initial_concurrent_blocking_threads);
  m.integer("max_concurrent_blocking_threads", w.max_concurrent_blocking_threads);
  m.integer("max_remote_reader_filters", w.max_remote_reader_filters);
  m.integer("initial_batches", w.initial_batches);
  m.integer("max_batches", w.max_batches);
  // The word stands for the value 4, passed as a number converted to the member's type.
  m.word("instance_replacement", "DISPOSED_THEN_ALIVE", w.instance_replacement,
         DDS_DataWriterResourceLimitsInstanceReplacementKind_t{4});
  m.boolean("replace_empty_instances", w.replace_empty_instances);
  m.boolean("autoregister_instances", w.autoregister_instances);
  m.integer("initial_virtual_writers", w.initial_virtual_writers);
  m.integer("max_virtual_writers", w.max_virtual_writers);
  m.integer("max_app_ack_remote_readers", w.max_app_ack_remote_readers);
  m.integer("max_remote_readers", w.max_remote_readers);
  m.integer("max_active_topic_queries", w.max_active_topic_queries);
  m.integer("initial_active_topic_queries", w.initial_active_topic_queries);
  m.close();

  multiChannel(m, expected.multi_channel);
  // The document uses the lower-case alias, and the constant's name is what must be stored.
  m.publishMode("publish_mode", expected.publish_mode, "fixed_rate_flow_controller_name",
                "DDS_FIXED_RATE_FLOW_CONTROLLER_NAME");

  m.open("topic_query_dispatch");
  m.boolean("enable", expected.topic_query_dispatch.enable);
  m.duration("publication_period", expected.topic_query_dispatch.publication_period);
  m.integer("samples_per_period", expected.topic_query_dispatch.samples_per_period);
  m.close();

  m.writerLifecycle("writer_data_lifecycle", expected.writer_data_lifecycle);
  service(m, expected.service);
  typeSupport(m, expected.type_support);
  // The list of octets is handed over directly, so its check is recorded under user_data/value.
  m.octets("user_data", expected.user_data.value);
  standardPolicies(m, expected);
  entityName(m, "publication_name", expected.publication_name, "writer.name", "writer.role");
  property(m, expected.property, "writer.property", "w1");
  endpointTransports(m, expected);
}

// Adds 105 checks. The blocks shared with the writer are used again here, so that a fault in one
// kind's tag table cannot hide behind the other's.
void build(EveryMember &m, DDS_DataReaderQos &expected) {

  availability(m, expected.availability);

  m.open("protocol");
  DDS_DataReaderProtocolQosPolicy &p = expected.protocol;
  m.guid(p.virtual_guid);
  m.unsignedInteger("rtps_object_id", p.rtps_object_id);
  m.boolean("expects_inline_qos", p.expects_inline_qos);
  m.boolean("disable_positive_acks", p.disable_positive_acks);
  m.boolean("propagate_dispose_of_unregistered_instances", p.propagate_dispose_of_unregistered_instances);
  m.boolean("propagate_unregister_of_disposed_instances", p.propagate_unregister_of_disposed_instances);
  m.reliableReader("rtps_reliable_reader", p.rtps_reliable_reader);
  m.boolean("vendor_specific_entity", p.vendor_specific_entity);
  m.close();

  m.open("reader_resource_limits");
  // Twenty-seven members, many with names that differ in one word, such as max_remote_writers and
  // max_remote_writers_per_instance. Distinct numbers are what tells a mix-up between them.
  DDS_DataReaderResourceLimitsQosPolicy &r = expected.reader_resource_limits;
  m.integer("max_remote_writers", r.max_remote_writers);
  m.integer("max_remote_writers_per_instance", r.max_remote_writers_per_instance);
  m.integer("max_samples_per_remote_writer", r.max_samples_per_remote_writer);
  m.integer("max_infos", r.max_infos);
  m.integer("initial_remote_writers", r.initial_remote_writers);
  m.integer("initial_remote_writers_per_instance", r.initial_remote_writers_per_instance);
  m.integer("initial_infos", r.initial_infos);
  m.integer("initial_outstanding_reads", r.initial_outstanding_reads);
  m.integer("max_outstanding_reads", r.max_outstanding_reads);
  m.integer("max_samples_per_read", r.max_samples_per_read);
  m.boolean("disable_fragmentation_support", r.disable_fragmentation_support);
  m.integer("max_fragmented_samples", r.max_fragmented_samples);
  m.integer("initial_fragmented_samples", r.initial_fragmented_samples);
  m.integer("max_fragmented_samples_per_remote_writer", r.max_fragmented_samples_per_remote_writer);
  m.integer("max_fragments_per_sample", r.max_fragments_per_sample);
  m.boolean("dynamically_allocate_fragmented_samples", r.dynamically_allocate_fragmented_samples);
  m.integer("max_total_instances", r.max_total_instances);
  m.integer("max_remote_virtual_writers", r.max_remote_virtual_writers);
  m.integer("initial_remote_virtual_writers", r.initial_remote_virtual_writers);
  m.integer("max_remote_writers_per_sample", r.max_remote_writers_per_sample);
  m.integer("max_remote_virtual_writers_per_instance", r.max_remote_virtual_writers_per_instance);
  m.integer("initial_remote_virtual_writers_per_instance", r.initial_remote_virtual_writers_per_instance);
  m.integer("max_query_condition_filters", r.max_query_condition_filters);
  m.integer("max_app_ack_response_length", r.max_app_ack_response_length);
  m.boolean("keep_minimum_state_for_instances", r.keep_minimum_state_for_instances);
  m.integer("max_topic_queries", r.max_topic_queries);
  m.integer("initial_topic_queries", r.initial_topic_queries);
  m.close();

  m.open("time_based_filter");
  m.duration("minimum_separation", expected.time_based_filter.minimum_separation);
  m.close();

  m.open("type_consistency");
  m.word("kind", "DISALLOW_TYPE_COERCION", expected.type_consistency.kind, DDS_DISALLOW_TYPE_COERCION);
  m.close();

  service(m, expected.service);
  typeSupport(m, expected.type_support);
  m.octets("user_data", expected.user_data.value);
  standardPolicies(m, expected);
  m.open("reader_data_lifecycle");
  // The three delays have nearly the same names; the six numbers below them are all different, so
  // a delay stored in its neighbour fails two checks.
  m.duration("autopurge_nowriter_samples_delay", expected.reader_data_lifecycle.autopurge_nowriter_samples_delay);
  m.duration("autopurge_disposed_samples_delay", expected.reader_data_lifecycle.autopurge_disposed_samples_delay);
  m.duration("autopurge_disposed_instances_delay", expected.reader_data_lifecycle.autopurge_disposed_instances_delay);
  m.close();
  entityName(m, "subscription_name", expected.subscription_name, "reader.name", "reader.role");
  property(m, expected.property, "reader.property", "r1");
  endpointTransports(m, expected);
  readerMulticast(m, expected.multicast);
}

// The largest document, with 534 checks. The discovery configuration alone accounts for 380 of
// them, as it repeats the same reader, writer and lifecycle blocks under different tags.
void build(EveryMember &m, DDS_DomainParticipantQos &expected) {

  m.octets("user_data", expected.user_data.value);
  typeSupport(m, expected.type_support);

  m.open("protocol");
  m.boolean("vendor_specific_entity", expected.protocol.vendor_specific_entity);
  m.close();

  m.open("resource_limits");
  DDS_DomainParticipantResourceLimitsQosPolicy &rl = expected.resource_limits;
  // Ties a tag to the member it must fill. The member is held by reference, so the loop below
  // changes the expected QoS itself and the address falls inside it, as record demands.
  struct Allocation {
    const char *tag;
    DDS_AllocationSettings_t &field;
  };
  const Allocation allocations[] = {
      {"local_writer_allocation", rl.local_writer_allocation},
      {"local_reader_allocation", rl.local_reader_allocation},
      {"local_publisher_allocation", rl.local_publisher_allocation},
      {"local_subscriber_allocation", rl.local_subscriber_allocation},
      {"local_topic_allocation", rl.local_topic_allocation},
      {"remote_writer_allocation", rl.remote_writer_allocation},
      {"remote_reader_allocation", rl.remote_reader_allocation},
      {"remote_topic_query_allocation", rl.remote_topic_query_allocation},
      {"remote_participant_allocation", rl.remote_participant_allocation},
      {"matching_writer_reader_pair_allocation", rl.matching_writer_reader_pair_allocation},
      {"matching_reader_writer_pair_allocation", rl.matching_reader_writer_pair_allocation},
      {"ignored_entity_allocation", rl.ignored_entity_allocation},
      {"content_filtered_topic_allocation", rl.content_filtered_topic_allocation},
      {"content_filter_allocation", rl.content_filter_allocation},
      {"read_condition_allocation", rl.read_condition_allocation},
      {"query_condition_allocation", rl.query_condition_allocation},
      {"outstanding_asynchronous_sample_allocation", rl.outstanding_asynchronous_sample_allocation},
      {"flow_controller_allocation", rl.flow_controller_allocation},
  };
  // The table entry is const, but its reference still leads to a changeable member. Eighteen
  // entries of three counts each give 54 checks.
  for (const Allocation &a : allocations) {
    m.open(a.tag);
    // The members in another order than the structure's.
    m.integer("max_count", a.field.max_count);
    m.integer("incremental_count", a.field.incremental_count);
    m.integer("initial_count", a.field.initial_count);
    m.close();
  }
  // The same pairing for members that are single integers. The reference keeps each entry bound to
  // the expected QoS.
  struct Plain {
    const char *tag;
    DDS_Long &field;
  };
  const Plain plain[] = {
      {"local_writer_hash_buckets", rl.local_writer_hash_buckets},
      {"local_reader_hash_buckets", rl.local_reader_hash_buckets},
      {"local_publisher_hash_buckets", rl.local_publisher_hash_buckets},
      {"local_subscriber_hash_buckets", rl.local_subscriber_hash_buckets},
      {"local_topic_hash_buckets", rl.local_topic_hash_buckets},
      {"remote_writer_hash_buckets", rl.remote_writer_hash_buckets},
      {"remote_reader_hash_buckets", rl.remote_reader_hash_buckets},
      {"remote_topic_query_hash_buckets", rl.remote_topic_query_hash_buckets},
      {"remote_participant_hash_buckets", rl.remote_participant_hash_buckets},
      {"matching_writer_reader_pair_hash_buckets", rl.matching_writer_reader_pair_hash_buckets},
      {"matching_reader_writer_pair_hash_buckets", rl.matching_reader_writer_pair_hash_buckets},
      {"ignored_entity_hash_buckets", rl.ignored_entity_hash_buckets},
      {"content_filtered_topic_hash_buckets", rl.content_filtered_topic_hash_buckets},
      {"content_filter_hash_buckets", rl.content_filter_hash_buckets},
      {"flow_controller_hash_buckets", rl.flow_controller_hash_buckets},
      {"max_gather_destinations", rl.max_gather_destinations},
      {"participant_user_data_max_length", rl.participant_user_data_max_length},
      {"topic_data_max_length", rl.topic_data_max_length},
      {"publisher_group_data_max_length", rl.publisher_group_data_max_length},
      {"subscriber_group_data_max_length", rl.subscriber_group_data_max_length},
      {"writer_user_data_max_length", rl.writer_user_data_max_length},
      {"reader_user_data_max_length", rl.reader_user_data_max_length},
      {"max_partitions", rl.max_partitions},
      {"max_partition_cumulative_characters", rl.max_partition_cumulative_characters},
      {"max_endpoint_groups", rl.max_endpoint_groups},
      {"max_endpoint_group_cumulative_characters", rl.max_endpoint_group_cumulative_characters},
      {"type_code_max_serialized_length", rl.type_code_max_serialized_length},
      {"type_object_max_serialized_length", rl.type_object_max_serialized_length},
      {"serialized_type_object_dynamic_allocation_threshold", rl.serialized_type_object_dynamic_allocation_threshold},
      {"type_object_max_deserialized_length", rl.type_object_max_deserialized_length},
      {"deserialized_type_object_dynamic_allocation_threshold",
       rl.deserialized_type_object_dynamic_allocation_threshold},
      {"contentfilter_property_max_length", rl.contentfilter_property_max_length},
      {"channel_seq_max_length", rl.channel_seq_max_length},
      {"channel_filter_expression_max_length", rl.channel_filter_expression_max_length},
      {"participant_property_list_max_length", rl.participant_property_list_max_length},
      {"participant_property_string_max_length", rl.participant_property_string_max_length},
      {"writer_property_list_max_length", rl.writer_property_list_max_length},
      {"writer_property_string_max_length", rl.writer_property_string_max_length},
      {"reader_property_list_max_length", rl.reader_property_list_max_length},
      {"reader_property_string_max_length", rl.reader_property_string_max_length},
      {"transport_info_list_max_length", rl.transport_info_list_max_length},
  };
  // Fixes the number of entries, so that adding or removing a line is noticed at compile time; the
  // participant's total in Kind then has to follow.
  static_assert(sizeof(plain) / sizeof(plain[0]) == 41);
  for (const Plain &p : plain) m.integer(p.tag, p.field);
  m.word("ignored_entity_replacement_kind", "not_alive_first_ignored_entity_replacement",
         rl.ignored_entity_replacement_kind, DDS_IgnoredEntityReplacementKind_t{1});
  m.close();

  m.open("wire_protocol");
  DDS_WireProtocolQosPolicy &wp = expected.wire_protocol;
  m.integer("participant_id", wp.participant_id);
  // The three identifiers are unsigned and lie above 2^31, unlike the signed participant_id before
  // them.
  m.unsignedInteger("rtps_host_id", wp.rtps_host_id);
  m.unsignedInteger("rtps_app_id", wp.rtps_app_id);
  m.unsignedInteger("rtps_instance_id", wp.rtps_instance_id);
  // The ports are a nested element within the wire protocol. Members of the outer policy follow
  // after it closes, so the parser has to come back to the right level.
  m.open("rtps_well_known_ports");
  m.integer("port_base", wp.rtps_well_known_ports.port_base);
  m.integer("domain_id_gain", wp.rtps_well_known_ports.domain_id_gain);
  m.integer("participant_id_gain", wp.rtps_well_known_ports.participant_id_gain);
  m.integer("builtin_multicast_port_offset", wp.rtps_well_known_ports.builtin_multicast_port_offset);
  m.integer("builtin_unicast_port_offset", wp.rtps_well_known_ports.builtin_unicast_port_offset);
  m.integer("user_multicast_port_offset", wp.rtps_well_known_ports.user_multicast_port_offset);
  m.integer("user_unicast_port_offset", wp.rtps_well_known_ports.user_unicast_port_offset);
  m.close();
  // The two names must be combined to 0x9; taking just the first or the last of them would give
  // another mask.
  m.word("rtps_reserved_port_mask", "BUILTIN_UNICAST | USER_MULTICAST", wp.rtps_reserved_port_mask,
         DDS_RtpsReservedPortKindMask{0x9});
  m.word("rtps_auto_id_kind", "rtps_auto_id_from_uuid", wp.rtps_auto_id_kind, DDS_RtpsAutoIdKind{2});
  m.boolean("compute_crc", wp.compute_crc);
  m.boolean("check_crc", wp.check_crc);
  m.close();

  m.open("database");
  DDS_DatabaseQosPolicy &db = expected.database;
  m.thread("thread", db.thread);
  m.duration("shutdown_timeout", db.shutdown_timeout);
  m.duration("cleanup_period", db.cleanup_period);
  m.duration("shutdown_cleanup_period", db.shutdown_cleanup_period);
  m.integer("initial_records", db.initial_records);
  m.integer("max_skiplist_level", db.max_skiplist_level);
  m.integer("max_weak_references", db.max_weak_references);
  m.integer("initial_weak_references", db.initial_weak_references);
  m.close();

  m.open("discovery_config");
  DDS_DiscoveryConfigQosPolicy &dc = expected.discovery_config;
  m.duration("participant_liveliness_lease_duration", dc.participant_liveliness_lease_duration);
  m.duration("participant_liveliness_assert_period", dc.participant_liveliness_assert_period);
  // Picks the purge kind that is not the default. The text and the value repeat the same condition
  // and have to agree.
  m.word("remote_participant_purge_kind",
         dc.remote_participant_purge_kind == DDS_NO_REMOTE_PARTICIPANT_PURGE ? "LIVELINESS_BASED_REMOTE_PARTICIPANT_PURGE"
                                                                             : "NO_REMOTE_PARTICIPANT_PURGE",
         dc.remote_participant_purge_kind,
         dc.remote_participant_purge_kind == DDS_NO_REMOTE_PARTICIPANT_PURGE ? DDS_RemoteParticipantPurgeKind{0}
                                                                             : DDS_NO_REMOTE_PARTICIPANT_PURGE);
  m.duration("max_liveliness_loss_detection_period", dc.max_liveliness_loss_detection_period);
  // One of the two tags that the parser compares exactly, so it stays in lower case in the second
  // form too.
  m.integer("initial_participant_announcements", dc.initial_participant_announcements);
  m.duration("min_initial_participant_announcement_period", dc.min_initial_participant_announcement_period);
  m.duration("max_initial_participant_announcement_period", dc.max_initial_participant_announcement_period);
  m.builtinReaderLimits("participant_reader_resource_limits", dc.participant_reader_resource_limits);
  m.reliableReader("publication_reader", dc.publication_reader);
  m.builtinReaderLimits("publication_reader_resource_limits", dc.publication_reader_resource_limits);
  m.reliableReader("subscription_reader", dc.subscription_reader);
  m.builtinReaderLimits("subscription_reader_resource_limits", dc.subscription_reader_resource_limits);
  m.reliableWriter("publication_writer", dc.publication_writer);
  m.writerLifecycle("publication_writer_data_lifecycle", dc.publication_writer_data_lifecycle);
  m.reliableWriter("subscription_writer", dc.subscription_writer);
  m.writerLifecycle("subscription_writer_data_lifecycle", dc.subscription_writer_data_lifecycle);
  // The blanks before, after and between the words are deliberate: the parser has to trim them and
  // combine the two plugins into the mask 0x7.
  m.word("builtin_discovery_plugins", " sdp | eds ", dc.builtin_discovery_plugins,
         DDS_DiscoveryConfigBuiltinPluginKindMask{0x7});
  // Uses the opposite of the default reliability, once with and once without the prefix, depending
  // on which one is needed.
  m.word("participant_message_reader_reliability_kind",
         dc.participant_message_reader_reliability_kind == DDS_RELIABLE_RELIABILITY_QOS
             ? "BEST_EFFORT_RELIABILITY_QOS"
             : "DDS_RELIABLE_RELIABILITY_QOS",
         dc.participant_message_reader_reliability_kind,
         dc.participant_message_reader_reliability_kind == DDS_RELIABLE_RELIABILITY_QOS
             ? DDS_BEST_EFFORT_RELIABILITY_QOS
             : DDS_RELIABLE_RELIABILITY_QOS);
  m.reliableReader("participant_message_reader", dc.participant_message_reader);
  m.reliableWriter("participant_message_writer", dc.participant_message_writer);
  // The three publish modes in this policy cover three ways of naming a flow controller: a free
  // name here, the constant's own name for the subscription writer, and the lower-case alias for
  // the service request writer.
  m.publishMode("publication_writer_publish_mode", dc.publication_writer_publish_mode, "pub.flow", "pub.flow");
  m.publishMode("subscription_writer_publish_mode", dc.subscription_writer_publish_mode,
                "DDS_ON_DEMAND_FLOW_CONTROLLER_NAME", "DDS_ON_DEMAND_FLOW_CONTROLLER_NAME");
  m.asynchronousPublisher("asynchronous_publisher", dc.asynchronous_publisher);
  m.duration("default_domain_announcement_period", dc.default_domain_announcement_period);
  // The other tag that is compared exactly; see written, which leaves it alone.
  m.boolean("ignore_default_domain_announcements", dc.ignore_default_domain_announcements);
  m.reliableWriter("service_request_writer", dc.service_request_writer);
  m.writerLifecycle("service_request_writer_data_lifecycle", dc.service_request_writer_data_lifecycle);
  m.publishMode("service_request_writer_publish_mode", dc.service_request_writer_publish_mode,
                "default_flow_controller_name", "DDS_DEFAULT_FLOW_CONTROLLER_NAME");
  m.reliableReader("service_request_reader", dc.service_request_reader);
  m.duration("locator_reachability_assert_period", dc.locator_reachability_assert_period);
  m.duration("locator_reachability_lease_duration", dc.locator_reachability_lease_duration);
  m.duration("locator_reachability_change_detection_period", dc.locator_reachability_change_detection_period);
  m.reliableWriter("participant_state_writer", dc.participant_state_writer);
  m.reliableReader("participant_proxy_reader", dc.participant_proxy_reader);
  m.close();

  m.open("entity_factory");
  m.boolean("autoenable_created_entities", expected.entity_factory.autoenable_created_entities);
  m.close();
  entityName(m, "participant_name", expected.participant_name, "participant.name", "participant.role");
  event(m, expected.event);
  m.open("receiver_pool");
  // The fifth of the participant's thread settings after the database, the asynchronous
  // publisher's three and the event policy, so the total is six. Each has its own processor pair,
  // ending here with 11 and 12.
  m.thread("thread", expected.receiver_pool.thread);
  m.integer("buffer_size", expected.receiver_pool.buffer_size);
  m.integer("buffer_alignment", expected.receiver_pool.buffer_alignment);
  m.close();
  property(m, expected.property, "participant.property", "p1");
  participantTransports(m, expected);
}

// The octets, one protocol flag and the 38 checks of the standard policies make 40.
void build(EveryMember &m, DDS_TopicQos &expected) {
  m.octets("topic_data", expected.topic_data.value);
  m.open("protocol");
  m.boolean("vendor_specific_entity", expected.protocol.vendor_specific_entity);
  m.close();
  standardPolicies(m, expected);
}

// Twenty-nine checks, nineteen of them from the asynchronous publisher. Its element follows the
// presentation policy and contains nested threads, so later policies show whether the parser left
// them properly.
void build(EveryMember &m, DDS_PublisherQos &expected) {
  m.open("presentation");
  m.word("access_scope", "dds_group_presentation_qos", expected.presentation.access_scope,
         DDS_GROUP_PRESENTATION_QOS);
  m.boolean("coherent_access", expected.presentation.coherent_access);
  m.boolean("ordered_access", expected.presentation.ordered_access);
  m.close();
  m.asynchronousPublisher("asynchronous_publisher", expected.asynchronous_publisher);
  m.open("protocol");
  m.boolean("vendor_specific_entity", expected.protocol.vendor_specific_entity);
  m.close();
  m.open("entity_factory");
  m.boolean("autoenable_created_entities", expected.entity_factory.autoenable_created_entities);
  m.close();
  entityName(m, "publisher_name", expected.publisher_name, "publisher.name", "publisher.role");
  m.open("exclusive_area");
  m.boolean("use_shared_exclusive_area", expected.exclusive_area.use_shared_exclusive_area);
  m.close();
  m.octets("group_data", expected.group_data.value);
  partition(m, expected.partition);
}

// Ten checks. The same layout as the publisher's document without the asynchronous publisher, and
// with the topic scope in capitals where the publisher has the group scope in lower case.
void build(EveryMember &m, DDS_SubscriberQos &expected) {
  m.open("presentation");
  m.word("access_scope", "TOPIC_PRESENTATION_QOS", expected.presentation.access_scope, DDS_TOPIC_PRESENTATION_QOS);
  m.boolean("coherent_access", expected.presentation.coherent_access);
  m.boolean("ordered_access", expected.presentation.ordered_access);
  m.close();
  m.open("protocol");
  m.boolean("vendor_specific_entity", expected.protocol.vendor_specific_entity);
  m.close();
  m.open("entity_factory");
  m.boolean("autoenable_created_entities", expected.entity_factory.autoenable_created_entities);
  m.close();
  entityName(m, "subscriber_name", expected.subscriber_name, "subscriber.name", "subscriber.role");
  m.open("exclusive_area");
  m.boolean("use_shared_exclusive_area", expected.exclusive_area.use_shared_exclusive_area);
  m.close();
  m.octets("group_data", expected.group_data.value);
  partition(m, expected.partition);
}

// Eight checks over two policies. Both policies must appear in the document, since Kind's get
// expects each to be reported as given.
void build(EveryMember &m, DDS_DomainParticipantFactoryQos &expected) {
  m.open("entity_factory");
  m.boolean("autoenable_created_entities", expected.entity_factory.autoenable_created_entities);
  m.close();
  m.open("logging");
  DDS_LoggingQosPolicy &l = expected.logging;
  // The three words use three spellings: a short one in lower case, the full constant name and a
  // short one in capitals.
  m.word("verbosity", "warning", l.verbosity, ZOVA_CONFIG_LOG_VERBOSITY_WARNING);
  m.word("category", "ZOVA_CONFIG_LOG_CATEGORY_API", l.category, ZOVA_CONFIG_LOG_CATEGORY_API);
  m.word("print_format", "MAXIMAL", l.print_format, ZOVA_CONFIG_LOG_PRINT_FORMAT_MAXIMAL);
  auto same = [](char *const &e, char *const &a) { return e != nullptr && a != nullptr && std::strcmp(e, a) == 0; };
  // The two file names are replaced with owned copies. Their texts are repeated in
  // failEveryAllocation, which checks them by value, so they have to be changed in both places.
  DDS_String_free(l.output_file);
  l.output_file = DDS_String_dup("factory.log");
  m.custom<char *>("output_file", "factory.log", l.output_file, same);
  DDS_String_free(l.output_file_suffix);
  l.output_file_suffix = DDS_String_dup(".old");
  m.custom<char *>("output_file_suffix", ".old", l.output_file_suffix, same);
  m.integer("max_bytes_per_file", l.max_bytes_per_file);
  m.integer("max_files", l.max_files);
  m.close();
}

// What the tests need of each kind's QoS structure.
template <class Qos>
struct Kind;
template <>
struct Kind<DDS_DataWriterQos> {
  static constexpr const char *kTag = "datawriter_qos";
  // The number of checks that build records, not the number of tags: a duration counts as two and
  // a whole list as one. Here 6 + 9 + 48 + 14 up to the resource limits and 61 after them give
  // 138.
  static constexpr size_t kMembers = 138;
  static DDS_ReturnCode_t initialize(DDS_DataWriterQos *q) { return DDS_DataWriterQos_initialize(q); }
  static void defaults(DDS_DataWriterQos *q) { DDS_DataWriterQos_get_defaultI(q); }
  static void finalize(DDS_DataWriterQos *q) { DDS_DataWriterQos_finalize(q); }
  static const DDS_DataWriterQos *get(DDS_XMLQos *x) { return DDS_XMLDataWriterQos_get_dds_qos(x); }
  static bool equal(const DDS_DataWriterQos *a, const DDS_DataWriterQos *b) { return DDS_DataWriterQos_equals(a, b); }
};
template <>
struct Kind<DDS_DataReaderQos> {
  static constexpr const char *kTag = "datareader_qos";
  // Made up of 62 checks up to the user data, 29 standard policies and 14 for the lifecycle,
  // names, property and transports.
  static constexpr size_t kMembers = 105;
  static DDS_ReturnCode_t initialize(DDS_DataReaderQos *q) { return DDS_DataReaderQos_initialize(q); }
  static void defaults(DDS_DataReaderQos *q) { DDS_DataReaderQos_get_defaultI(q); }
  static void finalize(DDS_DataReaderQos *q) { DDS_DataReaderQos_finalize(q); }
  static const DDS_DataReaderQos *get(DDS_XMLQos *x) { return DDS_XMLDataReaderQos_get_dds_qos(x); }
  static bool equal(const DDS_DataReaderQos *a, const DDS_DataReaderQos *b) { return DDS_DataReaderQos_equals(a, b); }
};
template <>
struct Kind<DDS_DomainParticipantQos> {
  static constexpr const char *kTag = "participant_qos";
  // The sum of 3 for the small policies at the start, 96 for the resource limits, 15 for the wire
  // protocol, 15 for the database, 380 for the discovery configuration and 25 for the rest.
  static constexpr size_t kMembers = 534;
  static DDS_ReturnCode_t initialize(DDS_DomainParticipantQos *q) { return DDS_DomainParticipantQos_initialize(q); }
  static void defaults(DDS_DomainParticipantQos *q) { DDS_DomainParticipantQos_get_defaultI(q); }
  static void finalize(DDS_DomainParticipantQos *q) { DDS_DomainParticipantQos_finalize(q); }
  static const DDS_DomainParticipantQos *get(DDS_XMLQos *x) { return DDS_XMLParticipantQos_get_dds_qos(x); }
  static bool equal(const DDS_DomainParticipantQos *a, const DDS_DomainParticipantQos *b) {
    return DDS_DomainParticipantQos_equals(a, b);
  }
};
template <>
struct Kind<DDS_TopicQos> {
  static constexpr const char *kTag = "topic_qos";
  static constexpr size_t kMembers = 40;
  static DDS_ReturnCode_t initialize(DDS_TopicQos *q) { return DDS_TopicQos_initialize(q); }
  static void defaults(DDS_TopicQos *q) { DDS_TopicQos_get_defaultI(q); }
  static void finalize(DDS_TopicQos *q) { DDS_TopicQos_finalize(q); }
  static const DDS_TopicQos *get(DDS_XMLQos *x) { return DDS_XMLTopicQos_get_dds_qos(x); }
  static bool equal(const DDS_TopicQos *a, const DDS_TopicQos *b) { return DDS_TopicQos_equals(a, b); }
};
template <>
struct Kind<DDS_PublisherQos> {
  static constexpr const char *kTag = "publisher_qos";
  static constexpr size_t kMembers = 29;
  static DDS_ReturnCode_t initialize(DDS_PublisherQos *q) { return DDS_PublisherQos_initialize(q); }
  static void defaults(DDS_PublisherQos *q) { DDS_PublisherQos_get_defaultI(q); }
  static void finalize(DDS_PublisherQos *q) { DDS_PublisherQos_finalize(q); }
  static const DDS_PublisherQos *get(DDS_XMLQos *x) { return DDS_XMLPublisherQos_get_dds_qos(x); }
  static bool equal(const DDS_PublisherQos *a, const DDS_PublisherQos *b) { return DDS_PublisherQos_equals(a, b); }
};
template <>
struct Kind<DDS_SubscriberQos> {
  static constexpr const char *kTag = "subscriber_qos";
  static constexpr size_t kMembers = 10;
  static DDS_ReturnCode_t initialize(DDS_SubscriberQos *q) { return DDS_SubscriberQos_initialize(q); }
  static void defaults(DDS_SubscriberQos *q) { DDS_SubscriberQos_get_defaultI(q); }
  static void finalize(DDS_SubscriberQos *q) { DDS_SubscriberQos_finalize(q); }
  static const DDS_SubscriberQos *get(DDS_XMLQos *x) { return DDS_XMLSubscriberQos_get_dds_qos(x); }
  static bool equal(const DDS_SubscriberQos *a, const DDS_SubscriberQos *b) { return DDS_SubscriberQos_equals(a, b); }
};

template <>
struct Kind<DDS_DomainParticipantFactoryQos> {
  static constexpr const char *kTag = "participant_factory_qos";
  static constexpr size_t kMembers = 8;
  static DDS_ReturnCode_t initialize(DDS_DomainParticipantFactoryQos *q) {
    return DDS_DomainParticipantFactoryQos_initialize(q);
  }
  static void defaults(DDS_DomainParticipantFactoryQos *q) { DDS_DomainParticipantFactoryQos_get_defaultI(q); }
  static void finalize(DDS_DomainParticipantFactoryQos *q) { DDS_DomainParticipantFactoryQos_finalize(q); }
  // Both policies reported as given.
  static const DDS_DomainParticipantFactoryQos *get(DDS_XMLQos *x) {
    // The array receives one mark for each of the two policies. The marks are checked in each
    // call, so a reload or a parse that survived a failed allocation has to report both policies
    // too.
    DDS_Long given[2] = {0, 0};
    const DDS_DomainParticipantFactoryQos *q = DDS_XMLParticipantFactoryQos_get_dds_qos(x, given);
    EXPECT_EQ(given[0], 1);
    EXPECT_EQ(given[1], 1);
    return q;
  }
  static bool equal(const DDS_DomainParticipantFactoryQos *a, const DDS_DomainParticipantFactoryQos *b) {
    return DDS_DomainParticipantFactoryQos_equals(a, b);
  }
};

// The kind's defaults, finalized when the test ends.
template <class Qos>
struct Expected {
  // The structure is initialized before the defaults are written into it, because filling in the
  // defaults works on members that must already be valid.
  Expected() {
    EXPECT_EQ(Kind<Qos>::initialize(&qos), DDS_RETCODE_OK);
    Kind<Qos>::defaults(&qos);
  }
  // Also releases the strings and lists that build put into the structure, which is why those are
  // stored as owned copies.
  ~Expected() { Kind<Qos>::finalize(&qos); }
  // EveryMember keeps this object's address, so the tests declare the Expected first and it
  // outlives the recorder.
  Qos qos;
};

// Members that the policies' own saves do not write: left out of the comparison after a save and
// reload.
const std::vector<const char *> kNotSaved = {
    "batch/max_meta_data_bytes",
    "disable_positive_acks_sample_min_separation",
    "disable_positive_acks_enable_spin_wait",
    "vendor_specific_entity",
    "service/kind",
    "type_support/cdr_padding_kind",
    "service_cleanup_delay",
    "publication_name/",
    "subscription_name/",
    "publisher_name/",
    "subscriber_name/",
    "encapsulation/value",
    "max_remote_writers_per_sample",
    "type_consistency/kind",
    "asynchronous_batch_blocking_kind",
    "discovery_config/participant_state_writer/",
    "discovery_config/participant_proxy_reader/",
    "multicast_mapping/value",
};

class XmlQosEveryMemberBase : public korvane::test::QosDocumentTest {
 protected:
  // The second form of EveryMember: capital tags and hexadecimal numbers.
  bool capitals_ = false;

  // Wraps the recorded text in the kind's own tag. That outer tag keeps its case in the second
  // form; only the policies and members inside change.
  static std::string element(const char *tag, const EveryMember &m) {
    return std::string("<") + tag + ">\n" + m.xml() + "</" + tag + ">\n";
  }

  // The kind's every-member document, read and compared member by member and as a whole.
  template <class Qos>
  void everyMember() {
    Expected<Qos> expected;
    EveryMember m(&expected.qos, sizeof expected.qos, capitals_);
    // Fills the expected QoS and writes the document in one pass, so the two agree by
    // construction. It must run before element reads the text.
    build(m, expected.qos);
    ApiLogCapture log;
    DDS_XMLQos *qos = parse(document(element(Kind<Qos>::kTag, m)), Kind<Qos>::kTag);
    ASSERT_NE(qos, nullptr) << log.text() << "\n" << m.xml();
    // The missing first letter lets the search match both Error and error.
    EXPECT_FALSE(log.contains("rror")) << log.text();
    const Qos *parsed = Kind<Qos>::get(qos);
    // Compares the count as well as the members, so a check dropped from build cannot go
    // unnoticed.
    EXPECT_EQ(m.expectEqual(parsed), Kind<Qos>::kMembers);
    // Catches a change to something that the document does not name, which the checks by member do
    // not look at.
    EXPECT_TRUE(Kind<Qos>::equal(&expected.qos, parsed));

    // Written back by the element's save, every member that the policies' saves write reads
    // back as it was. (The participant factory's element has no save.)
    if constexpr (std::is_same_v<Qos, DDS_DomainParticipantFactoryQos>) return;
    korvane::test::SaveBuffer out(1, 1 << 20);
    // What is saved is the parsed element and not the expected QoS, so the text depends on the
    // parser and on the save together.
    DDS_XMLObject_save(reinterpret_cast<DDS_XMLObject *>(qos), &out.context);
    const std::string saved = out.text();
    SCOPED_TRACE(saved);
    DDS_XMLQos *again = parse(document(saved), Kind<Qos>::kTag);
    ASSERT_NE(again, nullptr) << log.text();
    EXPECT_FALSE(log.contains("rror")) << log.text();
    // The count is only required to be above zero, since the skipped members differ from kind to
    // kind. It guards against a skip list that leaves nothing to compare.
    EXPECT_GT(m.expectEqual(Kind<Qos>::get(again), kNotSaved), 0u);
  }

  // The same document in a derived profile over a base profile whose element set every member to
  // other numbers (the same lists): every member takes the derived value, every list is replaced
  // rather than extended, and a name the base set is released (the heap count shows it).
  template <class Qos>
  void derivedOverBase() {
    Expected<Qos> base;
    EveryMember b(&base.qos, sizeof base.qos, capitals_);
    build(b, base.qos);
    Expected<Qos> expected;
    EveryMember d(&expected.qos, sizeof expected.qos, capitals_);
    // Called before build so that the derived document shares no counter number with the base,
    // whose numbers start at 101. Words, flags and fixed list texts are the same in both
    // documents.
    d.skip(100000);
    build(d, expected.qos);
    ApiLogCapture log;
    DDS_XMLQos *qos =
        parse(document(element(Kind<Qos>::kTag, d), element(Kind<Qos>::kTag, b)), Kind<Qos>::kTag);
    ASSERT_NE(qos, nullptr) << log.text();
    EXPECT_FALSE(log.contains("rror")) << log.text();
    const Qos *parsed = Kind<Qos>::get(qos);
    // A value left over from the base would be a number from the lower range and fail its check.
    EXPECT_EQ(d.expectEqual(parsed), Kind<Qos>::kMembers);
    EXPECT_TRUE(Kind<Qos>::equal(&expected.qos, parsed));
    // The base's own element is as its document says.
    DDS_XMLQos *inherited = qosIn("L::Base", Kind<Qos>::kTag);
    ASSERT_NE(inherited, nullptr);
    // Shows that applying the derived element has not written into the base's QoS.
    EXPECT_EQ(b.expectEqual(Kind<Qos>::get(inherited)), Kind<Qos>::kMembers);

    // Saved as its differences from the base and read back over the same base, every member that
    // the policies' saves write comes back as the derived document gave it.
    if constexpr (std::is_same_v<Qos, DDS_DomainParticipantFactoryQos>) return;
    korvane::test::SaveBuffer out(1, 1 << 20);
    DDS_XMLObject_save(reinterpret_cast<DDS_XMLObject *>(qos), &out.context);
    const std::string saved = out.text();
    SCOPED_TRACE(saved);
    // The saved text holds differences alone, so it needs the same base document beside it.
    // Without the base, members equal in both would fall back to their defaults.
    DDS_XMLQos *again = parse(document(saved, element(Kind<Qos>::kTag, b)), Kind<Qos>::kTag);
    ASSERT_NE(again, nullptr) << log.text();
    EXPECT_GT(d.expectEqual(Kind<Qos>::get(again), kNotSaved), 0u);
  }

  // Every allocation of the kind's document parse failed in turn: each failure fails the parse or
  // leaves every member as the document gave it, and the failed parse leaves no block behind.
  template <class Qos>
  void failEveryAllocation() {
    Expected<Qos> expected;
    EveryMember m(&expected.qos, sizeof expected.qos, capitals_);
    build(m, expected.qos);
    // The text is built once, before any failure is set, so the allocations counted in the loop
    // are those of the parse.
    const std::string text = document(element(Kind<Qos>::kTag, m));
    ApiLogCapture log;
    int failures = 0;
    bool completed = false;
    for (int64_t countdown = 0; countdown < 100000 && !completed; ++countdown) {
      // Taken anew in each round, before the failure is armed; the same number must be outstanding
      // at the end of the round.
      const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
      QEXOsapiHeap_setFailureCountdown(countdown);
      DDS_XMLObject *root = korvane::test::XmlQosParser_parseString(parser_, text.c_str());
      // Reading -1 here means that the countdown ran out and an allocation was made to fail. This
      // has to be read before the next line sets the same value to switch failures off.
      const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
      QEXOsapiHeap_setFailureCountdown(-1);
      if (root == nullptr) {
        ++failures;
        // A parse that fails with no injected failure is a real fault in the document or the
        // parser, and ends the test for this kind.
        ASSERT_TRUE(injected) << "only an injected failure fails the parse, countdown " << countdown;
      } else {
        // The loop ends at the first round in which the parse succeeded and the countdown did not
        // run out, which means that each allocation of the parse has had its turn.
        completed = !injected;
        DDS_XMLObject *profile = korvane::test::XmlQosParser_lookup(root, "L::P");
        DDS_XMLQos *qos = profile == nullptr ? nullptr
                                             : reinterpret_cast<DDS_XMLQos *>(
                                                   QEXXMLObject_getFirstChildWithTag(profile, Kind<Qos>::kTag));
        ASSERT_NE(qos, nullptr) << "countdown " << countdown;
        if (injected) {
          // A failure the parse absorbed has lost nothing the document gave. (The participant's
          // default "dds.sys_info." properties are added without looking at the result, so one
          // of them may be missing: the property list is checked for the document's own entry;
          // the log file names are checked below.)
          SCOPED_TRACE("absorbed failure, countdown " + std::to_string(countdown));
          // Here the result of the count is not used, because two entries are left out on purpose;
          // each comparison still reports its own failure.
          m.expectEqual(Kind<Qos>::get(qos), {"property/value", "logging/output_file"});
          if constexpr (requires { Kind<Qos>::get(qos)->property; }) {
            const DDS_PropertySeq &properties = Kind<Qos>::get(qos)->property.value;
            bool found = false;
            for (int32_t i = 0; i < properties.length(); ++i) {
              // Finds the entry written by property through the pattern its callers keep to: a
              // name such as writer.property and a value of two characters such as w1.
              found = found || (std::string(properties[i].name).find(".property") != std::string::npos &&
                                std::string(properties[i].value).size() == 2);
            }
            EXPECT_TRUE(found);
          }
          // A log file name that could not be copied is logged and left out; the document stands.
          if constexpr (std::is_same_v<Qos, DDS_DomainParticipantFactoryQos>) {
            const DDS_LoggingQosPolicy &logging = Kind<Qos>::get(qos)->logging;
            if (logging.output_file == nullptr) {
              EXPECT_TRUE(log.contains("Out of resources for output_file"));
            } else {
              EXPECT_STREQ(logging.output_file, "factory.log");
            }
            if (logging.output_file_suffix == nullptr) {
              EXPECT_TRUE(log.contains("Out of resources for output_file_suffix"));
            } else {
              EXPECT_STREQ(logging.output_file_suffix, ".old");
            }
          }
        }
        korvane::test::XmlQosParser_freeTree(parser_, root);
      }
      // Holds for both outcomes: a failed parse must have released its blocks itself, and a
      // successful one has just had its tree freed.
      ASSERT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before) << "countdown " << countdown;
    }
    // Fails if the limit of 100000 rounds stopped the loop before a parse went through
    // undisturbed.
    EXPECT_TRUE(completed);
    // Guards the test itself: if the injected failures did not reach the parser, the loop would
    // end at once and prove nothing.
    EXPECT_GT(failures, 10);
  }
};

// The every-member documents against the configuration parser's built-in document type definition:
// each passes the check but for the tags the definition leaves out on purpose (the protocol policy
// of the participant, topic, publisher and subscriber QoS, and vendor_specific_entity), each of
// which is refused with its own line; the document without them is then read. The definition's
// writer data lifecycles of the discovery configuration hold only the two unregistered-instance
// members: their autopurge_disposed_instances_delay is refused too.
class XmlConfigEveryMemberDtd : public XmlQosEveryMemberBase {
 protected:
  template <class Qos>
  std::vector<std::string> refusedTags() {
    Expected<Qos> expected;
    // The first form is asked for explicitly, since the code below searches the text for tags
    // exactly as the log reports them.
    EveryMember m(&expected.qos, sizeof expected.qos, false);
    build(m, expected.qos);
    std::string text = document(element(Kind<Qos>::kTag, m));
    DDS_XMLParser *parser = DDS_XMLParser_new(0);
    EXPECT_NE(parser, nullptr);
    std::vector<std::string> refused;
    // Each round removes one refused tag and tries again. The participant needs five rounds, four
    // refusals and one success, so ten leave room while still ending the loop when nothing helps.
    for (int attempt = 0; parser != nullptr && attempt < 10; ++attempt) {
      // A new capture for each round, so the message found below belongs to this attempt and not
      // to an earlier one.
      ApiLogCapture log;
      const char *pieces[] = {text.c_str()};
      DDS_XMLObject *tree = DDS_XMLParser_parse_from_string(parser, nullptr, 0, pieces, 1, nullptr);
      if (tree != nullptr) {
        EXPECT_FALSE(log.contains("rror")) << log.text();
        // The tree is freed through the parser and therefore before the parser is deleted.
        DDS_XMLParser_freeDOM(parser, tree);
        DDS_XMLParser_delete(parser);
        return refused;
      }
      const std::string all = log.text();
      const std::string marker = "Unexpected tag '";
      const size_t at = all.find(marker);
      if (at == std::string::npos) {
        ADD_FAILURE() << all;
        break;
      }
      // Takes the text between the marker and the next quotation mark: from Unexpected tag
      // 'protocol' it gets protocol.
      const std::string tag = all.substr(at + marker.size(), all.find('\'', at + marker.size()) - at - marker.size());
      // Searches backwards from the marker, so the line number nearest before the message is used;
      // the 5 below is the length of the searched word with its blank.
      const size_t lineAt = all.rfind("line ", at);
      const int line = std::atoi(all.c_str() + lineAt + 5);
      // The line named holds the refused tag's opening.
      size_t start = 0;
      for (int l = 1; l < line && start != std::string::npos; ++l) start = text.find('\n', start) + 1;
      const size_t lineEnd = text.find('\n', start);
      // The search may run beyond the line, so the position is compared with the line's end: a tag
      // found later means that the log named the wrong line.
      const size_t opening = text.find("<" + tag + ">", start);
      EXPECT_LT(opening, lineEnd) << "line " << line << ": " << text.substr(start, lineEnd - start);
      // The element goes, from its start tag to its end tag.
      const std::string closing = "</" + tag + ">";
      // The first end tag after the start of the line is the right one, because no element in
      // these documents contains another of its own name that gets refused.
      const size_t close = text.find(closing, start);
      if (opening >= lineEnd || close == std::string::npos) break;
      // Removes everything inside the element too. Taking out a topic's protocol also removes its
      // vendor_specific_entity, so that tag is not reported separately. Later line numbers may
      // shift, but the next round reports them for the shortened text.
      text.erase(opening, close + closing.size() - opening);
      refused.push_back(tag);
    }
    // Reached after ten refusals or after one of the breaks above, and also when no parser could
    // be made. The tags found so far are still returned, so the caller's comparison shows how far
    // it came.
    ADD_FAILURE() << "the document never passed the check";
    if (parser != nullptr) DDS_XMLParser_delete(parser);
    return refused;
  }
};

// The definition knows the writer's protocol policy, so just the one flag inside it is refused and
// not the whole element.
TEST_F(XmlConfigEveryMemberDtd, Writer) {
  EXPECT_EQ(refusedTags<DDS_DataWriterQos>(), std::vector<std::string>{"vendor_specific_entity"});
}
TEST_F(XmlConfigEveryMemberDtd, Reader) {
  EXPECT_EQ(refusedTags<DDS_DataReaderQos>(), std::vector<std::string>{"vendor_specific_entity"});
}
TEST_F(XmlConfigEveryMemberDtd, Participant) {
  // The order is that of the document: the protocol policy is written near the start, then come
  // the lifecycles of the publication, subscription and service request writers. Each removal
  // brings the next one to light.
  const std::vector<std::string> expected = {"protocol", "autopurge_disposed_instances_delay",
                                             "autopurge_disposed_instances_delay",
                                             "autopurge_disposed_instances_delay"};
  EXPECT_EQ(refusedTags<DDS_DomainParticipantQos>(), expected);
}
TEST_F(XmlConfigEveryMemberDtd, Topic) { EXPECT_EQ(refusedTags<DDS_TopicQos>(), std::vector<std::string>{"protocol"}); }
TEST_F(XmlConfigEveryMemberDtd, Publisher) {
  EXPECT_EQ(refusedTags<DDS_PublisherQos>(), std::vector<std::string>{"protocol"});
}
TEST_F(XmlConfigEveryMemberDtd, Subscriber) {
  EXPECT_EQ(refusedTags<DDS_SubscriberQos>(), std::vector<std::string>{"protocol"});
}
TEST_F(XmlConfigEveryMemberDtd, ParticipantFactory) {
  EXPECT_TRUE(refusedTags<DDS_DomainParticipantFactoryQos>().empty());
}

// Each test in both forms.
class XmlQosEveryMember : public XmlQosEveryMemberBase, public ::testing::WithParamInterface<bool> {
 protected:
  // The base is set up first, then the parameter chooses the form. The tests pass this flag on to
  // each EveryMember they create.
  void SetUp() override {
    XmlQosEveryMemberBase::SetUp();
    capitals_ = GetParam();
  }
};

// The allocation failures in the first form alone: the second reads the same way.
class XmlQosEveryMemberAllocations : public XmlQosEveryMemberBase {};

TEST_P(XmlQosEveryMember, Writer) { everyMember<DDS_DataWriterQos>(); }
TEST_P(XmlQosEveryMember, Reader) { everyMember<DDS_DataReaderQos>(); }
TEST_P(XmlQosEveryMember, Participant) { everyMember<DDS_DomainParticipantQos>(); }
TEST_P(XmlQosEveryMember, Topic) { everyMember<DDS_TopicQos>(); }
TEST_P(XmlQosEveryMember, Publisher) { everyMember<DDS_PublisherQos>(); }
TEST_P(XmlQosEveryMember, Subscriber) { everyMember<DDS_SubscriberQos>(); }
TEST_P(XmlQosEveryMember, ParticipantFactory) { everyMember<DDS_DomainParticipantFactoryQos>(); }

// A failed assertion inside one call leaves that call only, so the remaining kinds are still
// tried.
TEST_F(XmlQosEveryMemberAllocations, EveryAllocationFailedInTurn) {
  failEveryAllocation<DDS_DataWriterQos>();
  failEveryAllocation<DDS_DataReaderQos>();
  failEveryAllocation<DDS_DomainParticipantQos>();
  failEveryAllocation<DDS_TopicQos>();
  failEveryAllocation<DDS_PublisherQos>();
  failEveryAllocation<DDS_SubscriberQos>();
  failEveryAllocation<DDS_DomainParticipantFactoryQos>();
}

// These cover what a single document cannot: values already set by a base element. They use the
// same member totals as the tests above.
TEST_P(XmlQosEveryMember, DerivedWriter) { derivedOverBase<DDS_DataWriterQos>(); }
TEST_P(XmlQosEveryMember, DerivedReader) { derivedOverBase<DDS_DataReaderQos>(); }
TEST_P(XmlQosEveryMember, DerivedParticipant) { derivedOverBase<DDS_DomainParticipantQos>(); }
TEST_P(XmlQosEveryMember, DerivedTopic) { derivedOverBase<DDS_TopicQos>(); }
TEST_P(XmlQosEveryMember, DerivedPublisher) { derivedOverBase<DDS_PublisherQos>(); }
TEST_P(XmlQosEveryMember, DerivedSubscriber) { derivedOverBase<DDS_SubscriberQos>(); }
TEST_P(XmlQosEveryMember, DerivedParticipantFactory) { derivedOverBase<DDS_DomainParticipantFactoryQos>(); }

// The two parameter values run each of the fourteen tests above twice, 28 runs in all. The names
// tell the two forms apart in the test output.
INSTANTIATE_TEST_SUITE_P(XmlQos, XmlQosEveryMember, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return info.param ? std::string("CapitalTagsAndHexNumbers") : std::string("AsWritten");
                         });

}  // namespace
