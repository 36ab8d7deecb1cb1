// The transport policy elements read through their handlers, member by member as the end-tag
// reader delivers them: lists of structures rebuilt from the closing members (replacing the
// inherited lists), the built-in transport mask, encapsulation identifiers, the multicast kind,
// the refusals with their lines, the handlers' kind checks and every heap failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_member_stream.h"
#include "korvane/dds_log.h"
#include "korvane/dds_transport_qos.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace korvane::test {
namespace {

// Monitored from the program's start, so that every block of a test is counted.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

using Handler = void (*)(DDS_XMLQos *, const char *, const char *, DDS_XMLContext *);

// Copies the aliases into plain strings so that a whole list can be compared at once, with null
// entries shown as a word.
std::vector<std::string> strings(const DDS_StringSeq &s) {
  std::vector<std::string> v;
  for (int32_t i = 0; i < s.length(); ++i) {
    // The const_cast is there to reach the sequence's element access from a const reference; the
    // entry is read and not changed.
    const char *e = const_cast<DDS_StringSeq &>(s)[i];
    v.push_back(e != nullptr ? e : "(null)");
  }
  return v;
}

// Runs one policy element of a QoS element of kind through its handler, the log at error level.
class PolicyRun {
 public:
  // The kind given here decides which policies the record has. A handler run on a kind without its
  // policy ends in a precondition failure, so the two arguments have to match.
  PolicyRun(DDS_XMLQosKind kind, Handler handler) : record_(kind), handler_(handler) {}
  // The error flag is not cleared here. A test that feeds the same run twice has to reset
  // context_.error itself, or a refusal from the first feed shows up in the second.
  void feed(const std::string &policyTag, const std::string &body) {
    feedPolicyBody(record_.get(), policyTag, body,
                   [&](const char *tag, const char *text) { handler_(record_.get(), tag, text, &context_); });
  }
  // Gives tests the record's own fields, such as the state that tells whether a list entry is
  // still open.
  DDS_XMLQos *operator->() { return record_.get(); }
  DDS_XMLQos::Qos &qos() { return record_->qos; }
  DDS_XMLContext context_ = unboundContext();

 private:
  QosElementRecord record_;
  Handler handler_;
};

// Renders a list as one string, so that a case can state aliases, ports, order and entry count
// together. Each alias is followed by a comma, the last one too: two aliases and port 7411 give
// (udpv4,shmem,;7411), and an entry without aliases starts with the semicolon.
std::string unicastEntries(const DDS_TransportUnicastSettingsSeq &seq) {
  std::string out;
  for (int32_t i = 0; i < seq.length(); ++i) {
    const DDS_TransportUnicastSettings_t &e = const_cast<DDS_TransportUnicastSettingsSeq &>(seq)[i];
    out += "(";
    for (const std::string &t : strings(e.transports)) out += t + ",";
    out += ";" + std::to_string(e.receive_port) + ")";
  }
  return out;
}

// Leaves a single entry that renders as (inherited,;1), which is easy to recognise when it
// survives.
void inheritUnicast(DDS_TransportUnicastSettingsSeq &seq) {
  ASSERT_TRUE(seq.ensure_length(1, 1));
  ASSERT_TRUE(seq[0].transports.ensure_length(1, 1));
  // The alias is a heap copy because the sequence owns its strings and frees them when the entry
  // is replaced or the record goes away.
  seq[0].transports[0] = DDS_String_dup("inherited");
  seq[0].receive_port = 1;
}

TEST(XmlQosTransportUnicast, ListsOfEntriesReplaceTheInheritedList) {
  struct Case {
    DDS_XMLQosKind kind;
    const char *policy;
    const char *body;
    const char *expected;
  };
  // The cases separate three kinds of emptiness: an empty value clears the inherited list, an
  // empty element inside it adds an entry with no aliases and port 0, and a body without value
  // leaves the list alone. Two empty elements must give two entries, so an entry is counted when
  // its element closes, even if no member came first.
  const Case cases[] = {
      {DDS_XML_DATAWRITER_QOS, "unicast",
       "<value><element><transports><element>udpv4</element><element>shmem</element></transports>"
       "<receive_port>7411</receive_port></element><element><receive_port>0x1CF4</receive_port></element></value>",
       "(udpv4,shmem,;7411)(;7412)"},
      // The receive port may come before the transports of its entry.
      {DDS_XML_DATAREADER_QOS, "unicast",
       "<value><element><receive_port>9</receive_port><transports><element>a</element></transports></element></value>",
       "(a,;9)"},
      // An empty value empties, an empty entry is one entry in its initial state.
      {DDS_XML_PARTICIPANT_QOS, "default_unicast", "<value/>", ""},
      {DDS_XML_PARTICIPANT_QOS, "default_unicast", "<value><element/></value>", "(;0)"},
      {DDS_XML_DATAWRITER_QOS, "unicast", "<value><element/><element/></value>", "(;0)(;0)"},
      // Without value the inherited list stays.
      {DDS_XML_DATAWRITER_QOS, "unicast", "", "(inherited,;1)"},
  };
  for (const Case &c : cases) {
    PolicyRun run(c.kind, &DDS_XMLQos_onEndTransportUnicastElement);
    // The participant keeps its list under default_unicast, the writer and reader under unicast.
    // The reference points into the run's record, so it shows the result after the feed.
    DDS_TransportUnicastSettingsSeq &list =
        c.kind == DDS_XML_PARTICIPANT_QOS ? run.qos().participant.default_unicast.value
        : c.kind == DDS_XML_DATAWRITER_QOS ? run.qos().writer.unicast.value
                                           : run.qos().reader.unicast.value;
    inheritUnicast(list);
    ApiLogCapture log;
    run.feed(c.policy, c.body);
    EXPECT_EQ(run.context_.error, 0) << c.body << log.text();
    EXPECT_EQ(unicastEntries(list), c.expected) << c.body;
    // No entry may be left open once the body has ended; otherwise the first member of a later
    // list could be written into the old entry.
    EXPECT_EQ(run->_sequenceElementOpen, 0) << c.body;
  }
}

TEST(XmlQosTransportUnicast, PortWithoutDigitsIsRefused) {
  PolicyRun run(DDS_XML_DATAWRITER_QOS, &DDS_XMLQos_onEndTransportUnicastElement);
  ApiLogCapture log;
  // The text has no digits at all, so there is no number to fall back on and the handler has to
  // refuse it.
  run.feed("unicast", "<value><element><receive_port>port</receive_port></element></value>");
  EXPECT_EQ(run.context_.error, 1);
  EXPECT_EQ(log.count("Parse error: integer expected"), 1);
}

TEST(XmlQosTransportMulticast, EntriesAddressesAndKind) {
  PolicyRun run(DDS_XML_DATAREADER_QOS, &DDS_XMLQos_onEndTransportMulticastElement);
  DDS_TransportMulticastQosPolicy &mc = run.qos().reader.multicast;
  // Two entries are in place beforehand, so the length of 1 checked below proves replacement;
  // appending would give 3.
  ASSERT_TRUE(mc.value.ensure_length(2, 2));
  // The address comes before the transports here, and the kind is written in lower case, so
  // neither member order nor letter case may matter.
  run.feed("multicast",
           "<value><element><receive_address>239.255.0.1</receive_address><transports><element>udpv4</element>"
           "</transports><receive_port>7400</receive_port></element></value>"
           "<kind>unicast_only_transport_multicast_qos</kind>");
  EXPECT_EQ(run.context_.error, 0);
  ASSERT_EQ(mc.value.length(), 1);
  EXPECT_STREQ(mc.value[0].receive_address, "239.255.0.1");
  EXPECT_EQ(strings(mc.value[0].transports), std::vector<std::string>{"udpv4"});
  EXPECT_EQ(mc.value[0].receive_port, 7400);
  EXPECT_EQ(mc.kind, DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS);

  struct KindCase {
    const char *text;
    bool accepted;
    DDS_TransportMulticastQosPolicyKind kind;
  };
  // The cases run in order on one record. The first changes the kind set above, the second sets it
  // back, and the refused UNICAST must leave that value standing. Its expected kind is therefore
  // the one from the case before it, and reordering the cases breaks the check.
  for (const KindCase k : {KindCase{"DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS", true, DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS},
                           KindCase{"UNICAST_ONLY_TRANSPORT_MULTICAST_QOS", true, DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS},
                           KindCase{"UNICAST", false, DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS}}) {
    // Cleared by hand because the run is shared by the whole loop.
    run.context_.error = 0;
    ApiLogCapture log;
    run.feed("multicast", std::string("<kind>") + k.text + "</kind>");
    EXPECT_EQ(run.context_.error, k.accepted ? 0 : 1) << k.text;
    EXPECT_EQ(mc.kind, k.kind) << k.text;
    EXPECT_EQ(log.count("Internal error while parsing line 0: kind not valid"), k.accepted ? 0 : 1) << log.text();
  }
  // The kind alone leaves the list as it was.
  EXPECT_EQ(mc.value.length(), 1);
}

TEST(XmlQosTransportMapping, EntryMembersAtTheirDepths) {
  PolicyRun run(DDS_XML_PARTICIPANT_QOS, &DDS_XMLQos_onEndTransportMulticastMappingElement);
  // The addresses form one string with a comma in it and are stored unsplit. The dll and
  // function_name members sit one level deeper than the rest, inside mapping_function, and still
  // belong to the entry that is open around them.
  run.feed("multicast_mapping",
           "<value><element><addresses>239.255.1.1,239.255.1.2</addresses><topic_expression>Sq*</topic_expression>"
           "<mapping_function><dll>libmap.so</dll><function_name>pick</function_name></mapping_function></element>"
           "<element><topic_expression>B</topic_expression></element></value>");
  EXPECT_EQ(run.context_.error, 0);
  DDS_TransportMulticastMappingSeq &v = run.qos().participant.multicast_mapping.value;
  ASSERT_EQ(v.length(), 2);
  EXPECT_STREQ(v[0].addresses, "239.255.1.1,239.255.1.2");
  EXPECT_STREQ(v[0].topic_expression, "Sq*");
  EXPECT_STREQ(v[0].mapping_function.dll, "libmap.so");
  EXPECT_STREQ(v[0].mapping_function.function_name, "pick");
  // The second entry starts from its initial state, so a member it does not name is null and is
  // not copied from the first.
  EXPECT_EQ(v[1].addresses, nullptr);
  EXPECT_STREQ(v[1].topic_expression, "B");
}

TEST(XmlQosTransportSelection, EnabledTransportsReplaceTheInheritedAliases) {
  struct Case {
    const char *body;
    std::vector<std::string> expected;
  };
  // As with the unicast lists, an empty enabled_transports element clears the inherited alias,
  // while a policy body that does not name it keeps old.
  const Case cases[] = {
      {"<enabled_transports><element>builtin.udpv4</element><element>tcp</element></enabled_transports>",
       {"builtin.udpv4", "tcp"}},
      {"<enabled_transports/>", {}},
      {"", {"old"}},
  };
  for (const Case &c : cases) {
    PolicyRun run(DDS_XML_DATAREADER_QOS, &DDS_XMLQos_onEndTransportSelectionElement);
    DDS_StringSeq &list = run.qos().reader.transport_selection.enabled_transports;
    // One alias is put in place for each case, because the last case expects it back and the
    // others expect it gone.
    ASSERT_TRUE(list.ensure_length(1, 1));
    list[0] = DDS_String_dup("old");
    run.feed("transport_selection", c.body);
    EXPECT_EQ(run.context_.error, 0);
    EXPECT_EQ(strings(list), c.expected) << c.body;
  }
}

TEST(XmlQosTransportEncapsulation, IdentifiersAndAliasesGoToTheirOwnLists) {
  PolicyRun run(DDS_XML_DATAWRITER_QOS, &DDS_XMLQos_onEndTransportEncapsulationElement);
  DDS_TransportEncapsulationSettingsSeq &v = run.qos().writer.encapsulation.value;
  // Starts with three entries, so the two read below must replace them and not just overwrite the
  // first ones.
  ASSERT_TRUE(v.ensure_length(3, 3));
  ApiLogCapture log;
  // Both inner lists use the tag element for their items, so the handler has to tell an identifier
  // from an alias by the list that encloses it. The two entries give the lists in opposite order
  // to show that neither has to come first.
  run.feed("encapsulation",
           "<value><element><encapsulations><element>ENCAPSULATION_ID_CDR_LE</element>"
           "<element>dds_encapsulation_id_cdr_be</element><element>0x81</element><element>65535</element>"
           "</encapsulations><transports><element>builtin.shmem</element></transports></element>"
           "<element><transports><element>builtin.udpv4</element></transports><encapsulations>"
           "<element>METP_ENCAPSULATION_ID_SHMEM</element><element>DDS_ENCAPSULATION_ID_CDR_NATIVE</element>"
           "<element>0X10</element></encapsulations></element></value>");
  EXPECT_EQ(run.context_.error, 0) << log.text();
  ASSERT_EQ(v.length(), 2);
  // Identifiers are widened to int so that they compare with plain numbers and print as numbers
  // when a check fails.
  auto ids = [](DDS_EncapsulationIdSeq &s) {
    std::vector<int> out;
    for (int32_t i = 0; i < s.length(); ++i) out.push_back(s[i]);
    return out;
  };
  // In order: the two names give 1 and 0, 0x81 is 129, and 65535 is the largest value that sixteen
  // bits hold.
  EXPECT_EQ(ids(v[0].encapsulations), (std::vector<int>{1, 0, 129, 65535}));
  EXPECT_EQ(strings(v[0].transports), std::vector<std::string>{"builtin.shmem"});
  // DDS_ENCAPSULATION_ID_CDR_NATIVE gives 1 here, the same as ENCAPSULATION_ID_CDR_LE in the first
  // entry, and 0X10 with a capital X is still read as hexadecimal, 16.
  EXPECT_EQ(ids(v[1].encapsulations), (std::vector<int>{0x82, 1, 16}));
  EXPECT_EQ(strings(v[1].transports), std::vector<std::string>{"builtin.udpv4"});
}

TEST(XmlQosTransportEncapsulation, IdentifiersOutsideSixteenBitsAreRefused) {
  // 65536 is the first value past sixteen bits, and -1 must not wrap round to 65535. The names
  // fail because they lack the ENCAPSULATION_ID part, and 0x has a prefix with no digits behind
  // it.
  for (const char *text : {"65536", "-1", "CDR_BE", "", "SHMEM_LE", "0x"}) {
    PolicyRun run(DDS_XML_DATAREADER_QOS, &DDS_XMLQos_onEndTransportEncapsulationElement);
    ApiLogCapture log;
    run.feed("encapsulation", std::string("<value><element><encapsulations><element>") + text +
                                  "</element></encapsulations></element></value>");
    EXPECT_EQ(run.context_.error, 1) << text;
    EXPECT_EQ(log.count("Parse error: unsigned short expected"), 1) << text << log.text();
    // The entry itself has been created by then, but the refused identifier adds nothing to it,
    // not even a zero.
    ASSERT_EQ(run.qos().reader.encapsulation.value.length(), 1);
    EXPECT_EQ(run.qos().reader.encapsulation.value[0].encapsulations.length(), 0) << text;
  }
}

TEST(XmlQosTransportBuiltin, MaskNames) {
  struct Case {
    std::string text;
    DDS_TransportBuiltinKindMask mask;
    bool accepted;
  };
  // The bits add up by name: 0x1 for UDPv4 and 0x2 for SHMEM make 0x3, and UDPv6 on top of the
  // default gives 0x3 | 0x8 = 0xB. A refused text still stores the names it knows, so UDPv4 | TCP
  // | SHMEM sets the error flag and leaves 0x3. This differs from the thread mask, which keeps its
  // old value.
  const Case cases[] = {
      {"UDPv4 | SHMEM", 0x3, true},
      {"udpv6", 0x8, true},
      {"MASK_DEFAULT|UDPv6", 0xB, true},
      {"UDPv6 | dds_transportbuiltin_mask_all | SHMEM", 0xFFFFFFFFu, true},
      {"MASK_NONE", 0x0, true},
      {" TRANSPORTBUILTIN_SHMEM\t|\tDDS_TRANSPORTBUILTIN_UDPv4 ", 0x3, true},
      {"", 0x0, false},
      {"UDPv4|", 0x1, false},
      {"UDPv4 | TCP | SHMEM", 0x3, false},
      // The longest text that fits the work buffer.
      {"UDPv4" + std::string(2042, ' '), 0x1, true},
  };
  for (const Case &c : cases) {
    PolicyRun run(DDS_XML_PARTICIPANT_QOS, &DDS_XMLQos_onEndTransportBuiltinElement);
    // No case expects this bit, so it also shows that the old mask is replaced and not or-ed into.
    run.qos().participant.transport_builtin.mask = 0x40;
    ApiLogCapture log;
    run.feed("transport_builtin", "<mask>" + c.text + "</mask>");
    EXPECT_EQ(run.context_.error, c.accepted ? 0 : 1) << c.text;
    EXPECT_EQ(run.qos().participant.transport_builtin.mask, c.mask) << c.text;
    EXPECT_EQ(log.count("Parse error at line 0: The value associated to the tag 'mask' is not valid"),
              c.accepted ? 0 : 1)
        << c.text;
  }
}

TEST(XmlQosTransportBuiltin, MaskOfTheBufferSizeIsTooLong) {
  PolicyRun run(DDS_XML_PARTICIPANT_QOS, &DDS_XMLQos_onEndTransportBuiltinElement);
  run.qos().participant.transport_builtin.mask = 0x40;
  ApiLogCapture log;
  // One space more than the longest accepted text: 5 + 2043 = 2048 characters, which leaves no
  // room for the terminator in a buffer of that size.
  const std::string text = "UDPv4" + std::string(2043, ' ');
  // Pins the length, so that an edit to the text cannot quietly move the test off the boundary.
  ASSERT_EQ(text.size(), 2048u);
  DDS_XMLQos_onEndTransportBuiltinElement(run.operator->(), "mask", text.c_str(), &run.context_);
  EXPECT_EQ(run.context_.error, 1);
  EXPECT_EQ(log.count("Parse error at line 0: transport builtin mask too long"), 1);
  // The length is checked before the mask is touched, so unlike a text with an unknown name this
  // one leaves the old value in place.
  EXPECT_EQ(run.qos().participant.transport_builtin.mask, 0x40u);
}

TEST(XmlQosTransportPriority, SignedValues) {
  struct Case {
    const char *text;
    DDS_Long value;
    bool accepted;
  };
  // LENGTH_UNLIMITED is accepted as a name for -1 and 0x10 as hexadecimal 16. The refused text
  // leaves the value at 0.
  for (const Case c : {Case{"-5", -5, true}, Case{"LENGTH_UNLIMITED", -1, true}, Case{"0x10", 16, true},
                       Case{"abc", 0, false}}) {
    // The policy exists in topic, writer and reader, each with its own copy of the member, so the
    // handler must find the right one by kind.
    for (DDS_XMLQosKind kind : {DDS_XML_TOPIC_QOS, DDS_XML_DATAWRITER_QOS, DDS_XML_DATAREADER_QOS}) {
      PolicyRun run(kind, &DDS_XMLQos_onEndTransportPriorityElement);
      ApiLogCapture log;
      run.feed("transport_priority", std::string("<value>") + c.text + "</value>");
      const DDS_Long got = kind == DDS_XML_TOPIC_QOS       ? run.qos().topic.transport_priority.value
                           : kind == DDS_XML_DATAWRITER_QOS ? run.qos().writer.transport_priority.value
                                                            : run.qos().reader.transport_priority.value;
      EXPECT_EQ(got, c.value) << c.text;
      EXPECT_EQ(run.context_.error, c.accepted ? 0 : 1) << c.text;
      EXPECT_EQ(log.count("Parse error: integer expected"), c.accepted ? 0 : 1);
    }
  }
}

TEST(XmlQosTransportHandlers, AKindWithoutThePolicyIsAPrecondition) {
  struct Case {
    Handler handler;
    DDS_XMLQosKind kind;
    const char *line;
  };
  // Each handler is paired with a kind that does not have its policy. The expected text names the
  // handler's own policy pointer, which stays null when the kind does not match.
  const Case cases[] = {
      {&DDS_XMLQos_onEndTransportBuiltinElement, DDS_XML_DATAWRITER_QOS, "transportBuiltin == ((void *)0)"},
      {&DDS_XMLQos_onEndTransportUnicastElement, DDS_XML_TOPIC_QOS, "transportUnicast == ((void *)0)"},
      {&DDS_XMLQos_onEndTransportMulticastElement, DDS_XML_DATAWRITER_QOS, "transportMulticast == ((void *)0)"},
      {&DDS_XMLQos_onEndTransportMulticastMappingElement, DDS_XML_DATAREADER_QOS,
       "transportMulticastMapping == ((void *)0)"},
      {&DDS_XMLQos_onEndTransportSelectionElement, DDS_XML_PARTICIPANT_QOS, "transportSelection == ((void *)0)"},
      {&DDS_XMLQos_onEndTransportEncapsulationElement, DDS_XML_PUBLISHER_QOS,
       "transportEncapsulation == ((void *)0)"},
      {&DDS_XMLQos_onEndTransportPriorityElement, DDS_XML_SUBSCRIBER_QOS, "transportPriority == ((void *)0)"},
  };
  for (const Case &c : cases) {
    QosElementRecord record(c.kind);
    DDS_XMLContext context = unboundContext();
    ApiLogCapture log;
    // The same tag and text serve for every handler, although not all of them have a value member,
    // because the missing policy is reported whatever the tag is.
    c.handler(record.get(), "value", "1", &context);
    EXPECT_EQ(context.error, 1) << c.line;
    EXPECT_EQ(log.count(std::string("!precondition: ") + c.line), 1) << log.text();
  }
}

// Every allocation of a unicast list in turn fails: each run ends with the error flag and one
// internal-error line, and the record is released whole (the address build checks the leaks).
TEST(XmlQosTransportHandlers, EveryHeapFailureIsAnInternalError) {
  // Two entries with aliases and an address, so that failures can fall on the lists themselves as
  // well as on the strings inside them.
  const std::string body =
      "<value><element><transports><element>udpv4</element><element>shmem</element></transports>"
      "<receive_port>7411</receive_port></element><element><receive_address>239.1.1.1</receive_address>"
      "</element></value>";
  // Without monitoring, the block counts compared below would say nothing about leaks.
  ASSERT_TRUE(g_monitoring);
  const int64_t blocksBefore = QEXOsapiHeap_g_outstandingAllocations.load();
  bool completed = false;
  // A countdown of n lets n allocations succeed and fails the next one, so each pass moves the
  // failure one step further into the read. The limit of 100 ends the loop should no pass ever get
  // through.
  for (int64_t countdown = 0; countdown < 100 && !completed; ++countdown) {
    // By the start of a pass, the record and log of the previous one have been destroyed, so a
    // higher count means that the last failure left a block behind.
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), blocksBefore) << countdown;
    PolicyRun run(DDS_XML_DATAREADER_QOS, &DDS_XMLQos_onEndTransportMulticastElement);
    DDS_TransportMulticastSettingsSeq &inherited = run.qos().reader.multicast.value;
    ASSERT_TRUE(inherited.ensure_length(3, 3));
    // A string in the last inherited entry makes the release of replaced entries part of the block
    // count.
    inherited[2].receive_address = DDS_String_dup("239.0.0.9");
    ApiLogCapture log;
    DDS_Log_set_bitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR);
    // Armed after the inherited list is built, so that setup does not take part in the countdown.
    QEXOsapiHeap_setFailureCountdown(countdown);
    run.feed("multicast", body);
    // The countdown has to be read before the next line sets it to -1. Finding -1 here means that
    // the failure really fired, so the error flag comes from the heap and not from the document.
    const bool failed = QEXOsapiHeap_getFailureCountdown() == -1 && run.context_.error != 0;
    QEXOsapiHeap_setFailureCountdown(-1);
    // No error means that the countdown was longer than the number of allocations: the read went
    // through, both entries are there, and the loop ends.
    if (run.context_.error == 0) {
      completed = true;
      EXPECT_EQ(run.qos().reader.multicast.value.length(), 2);
      continue;
    }
    EXPECT_TRUE(failed) << countdown;
    EXPECT_EQ(log.count("Internal error while parsing line 0: "), 1) << countdown << log.text();
  }
  // Distinguishes a loop that reached a complete read from one that ran into its limit.
  EXPECT_TRUE(completed);
  // The check at the top of the loop does not cover the final pass, so the count is compared once
  // more here.
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), blocksBefore);
}

}  // namespace
}  // namespace korvane::test
