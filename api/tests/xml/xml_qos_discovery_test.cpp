// The discovery reader of a participant QoS, called as the end-tag reader calls it; the
// start-tag reader's part (the list's member kind, the list reset) is played by the helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/xml/xml_discovery.h"
#include "platform/heap.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::namesOf;
using korvane::test::QosRecord;
using Names = std::vector<std::string>;

// Plays the reader's caller around one participant QoS record. The helpers set the nesting depth
// and the member kind that the end-tag handler reads, then call it as the parser would. The
// context starts zeroed, so an error of 0 after a call means that nothing was refused.
class Discovery {
 public:
  Discovery() : record_(DDS_XML_PARTICIPANT_QOS) {}
  DDS_DiscoveryQosPolicy &policy() { return record_->qos.participant.discovery; }
  QosRecord &record() { return record_; }
  DDS_XMLContext context{};

  // A list element of discovery opens (depth 2): its member kind is recorded, the reset cleared.
  void open(int32_t kind) {
    // Without this a repeated list would go on from the previous one. The second initial_peers in
    // the first test must end as x alone, not as a fourth entry.
    record_->_appendToSequence = 0;
    record_.setMemberKind(2, kind);
  }
  // The tag of an entry is the same for each list, so the handler can find the target list only
  // from the kind stored for depth 2. Call open first.
  void element(const char *text) {
    record_->_depth = 2;
    DDS_XMLQos_onEndDiscoveryElement(record_.get(), "element", text, &context);
  }
  // Closes a member of discovery itself, at depth 1. Scalars come here directly, without open,
  // because they have no entries.
  void close(const char *tag, const char *text = "") {
    record_->_depth = 1;
    DDS_XMLQos_onEndDiscoveryElement(record_.get(), tag, text, &context);
  }
  // Keeps the order of a real document: open, entries, end tag. With no elements, the text passed
  // to the end tag supplies the entries; with neither, the list is closed empty.
  void list(int32_t kind, const char *tag, const Names &elements, const char *text = "") {
    open(kind);
    for (const std::string &e : elements) {
      element(e.c_str());
    }
    close(tag, text);
  }

 private:
  QosRecord record_;
};

constexpr int32_t kTransports = DDS_XMLQos_MEMBER_ENABLED_TRANSPORTS;
constexpr int32_t kPeers = DDS_XMLQos_MEMBER_INITIAL_PEERS;
constexpr int32_t kMulticast = DDS_XMLQos_MEMBER_MULTICAST_RECEIVE_ADDRESSES;

TEST(XmlQosDiscovery, PeerListsAsTextOrElements) {
  Discovery text;
  text.list(kPeers, "initial_peers", {}, "udpv4://a,shmem://,builtin.udpv4://127.0.0.1");
  Discovery elements;
  // The upper-case tag must be recognised too, and the text must not be split into entries once
  // elements have been read.
  elements.list(kPeers, "INITIAL_PEERS", {"udpv4://a", "shmem://", "builtin.udpv4://127.0.0.1"}, "ignored,text");
  const Names expected{"udpv4://a", "shmem://", "builtin.udpv4://127.0.0.1"};
  EXPECT_EQ(namesOf(&text.policy().initial_peers), expected);
  EXPECT_EQ(namesOf(&elements.policy().initial_peers), expected);
  EXPECT_EQ(text.context.error, 0);
  EXPECT_EQ(elements.context.error, 0);

  // A second initial_peers empties the list again before its own entries.
  elements.list(kPeers, "initial_peers", {"x"});
  EXPECT_EQ(namesOf(&elements.policy().initial_peers), Names{"x"});
}

TEST(XmlQosDiscovery, FirstPeerListBringsTheDefaultMulticastAddress) {
  const Names builtin{"builtin.udpv4://239.255.0.1"};
  {
    Discovery d;
    // Stands for a value already in the policy. With neither mark set, the first peer list must
    // drop a, b and c and leave the single built-in address.
    ASSERT_TRUE(DDS_StringSeq_from_delimited_string(&d.policy().multicast_receive_addresses, "a,b,c", ',') ==
                DDS_RETCODE_OK);
    d.list(kPeers, "initial_peers", {"p"});
    EXPECT_EQ(namesOf(&d.policy().multicast_receive_addresses), builtin);
    EXPECT_EQ(d.record()->initialPeersGiven, 1);
    // A later multicast list replaces that entry.
    d.list(kMulticast, "multicast_receive_addresses", {"udpv4://239.255.0.9"});
    EXPECT_EQ(namesOf(&d.policy().multicast_receive_addresses), Names{"udpv4://239.255.0.9"});
    EXPECT_EQ(d.record()->multicastReceiveAddressesGiven, 1);
    // And a second peer list leaves it alone.
    d.list(kPeers, "initial_peers", {"q"});
    EXPECT_EQ(namesOf(&d.policy().multicast_receive_addresses), Names{"udpv4://239.255.0.9"});
  }
  {
    // Multicast first: the peers leave it.
    Discovery d;
    d.list(kMulticast, "multicast_receive_addresses", {"m"});
    d.list(kPeers, "initial_peers", {"p"});
    EXPECT_EQ(namesOf(&d.policy().multicast_receive_addresses), Names{"m"});
  }
  {
    // Marks inherited from the base QoS element: either one keeps the multicast list.
    for (int which = 0; which < 2; ++which) {
      // A fresh record for each pass, so that exactly one of the two marks is set when the peers
      // arrive.
      Discovery d;
      ASSERT_EQ(DDS_StringSeq_from_delimited_string(&d.policy().multicast_receive_addresses, "inherited", ','),
                DDS_RETCODE_OK);
      (which == 0 ? d.record()->initialPeersGiven : d.record()->multicastReceiveAddressesGiven) = 1;
      d.list(kPeers, "initial_peers", {"p"});
      EXPECT_EQ(namesOf(&d.policy().multicast_receive_addresses), Names{"inherited"});
    }
  }
  {
    // An empty multicast list leaves an empty list.
    Discovery d;
    // No entry and no text reach the reader here, so the end tag alone has to leave a valid empty
    // list.
    d.list(kMulticast, "multicast_receive_addresses", {});
    EXPECT_TRUE(namesOf(&d.policy().multicast_receive_addresses).empty());
    EXPECT_EQ(d.context.error, 0);
  }
}

TEST(XmlQosDiscovery, TransportsReplaceTheInheritedList) {
  Discovery d;
  ASSERT_EQ(DDS_StringSeq_from_delimited_string(&d.policy().enabled_transports, "udpv4,shmem", ','), DDS_RETCODE_OK);
  d.list(kTransports, "enabled_transports", {"udpv6"});
  EXPECT_EQ(namesOf(&d.policy().enabled_transports), Names{"udpv6"});
  // The end tag has to empty the list itself when no entry came before it. Otherwise udpv6 from
  // the previous list would remain.
  d.list(kTransports, "enabled_transports", {});
  EXPECT_TRUE(namesOf(&d.policy().enabled_transports).empty());
  EXPECT_EQ(d.context.error, 0);
}

TEST(XmlQosDiscovery, ScalarsAndRefusals) {
  Discovery d;
  // This named constant is accepted and gives 2147483647, while LENGTH_UNLIMITED is refused for
  // the same member in the table below.
  d.close("metatraffic_transport_priority", "DURATION_INFINITE_NSEC");
  EXPECT_EQ(d.policy().metatraffic_transport_priority, 0x7FFFFFFF);
  d.close("accept_unknown_peers", "false");
  d.close("ENABLE_ENDPOINT_DISCOVERY", "no");
  // An unknown scalar member is passed over: the error stays 0. An unknown place for a list or an
  // entry is refused instead, as the table shows.
  d.close("unknown_member", "whatever");
  EXPECT_EQ(d.policy().accept_unknown_peers, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(d.policy().enable_endpoint_discovery, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(d.context.error, 0);

  // The depth and the kind at depth 2 form the state before the call, and error is a part of the
  // message that must be logged.
  struct Row {
    const char *what;
    int32_t depth;
    int32_t enclosingKind;
    const char *tag;
    const char *text;
    const char *error;
  };
  const Row rows[] = {
      {"signed constant", 1, 0, "metatraffic_transport_priority", "LENGTH_UNLIMITED", "integer expected"},
      {"bad boolean", 1, 0, "accept_unknown_peers", "maybe", "boolean expected"},
      {"element directly in discovery", 1, 0, "element", "x", "Parse error at line 0: field does not exist in qos policy"},
      {"element in another member", 2, 82, "element", "x", "Parse error at line 0: field does not exist in qos policy"},
      // A handler reached at depth 0 (the start-tag reader left no policy open) reads no entry.
      {"element at depth 0", 0, 0, "element", "x", "field does not exist in qos policy"},
      // initial_peers written directly in participant_qos after a discovery element.
      {"list at depth 0", 0, 0, "initial_peers", "x", "field does not exist in qos policy"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    Discovery r;
    // Set by hand because element and close would overwrite it with 2 or 1, and two of the rows
    // need depth 0.
    r.record()->_depth = row.depth;
    r.record().setMemberKind(2, row.enclosingKind);
    ApiLogCapture log;
    DDS_XMLQos_onEndDiscoveryElement(r.record().get(), row.tag, row.text, &r.context);
    EXPECT_EQ(r.context.error, 1);
    EXPECT_TRUE(log.contains(row.error));
  }

  // A topic QoS has no discovery policy, so the handler must stop at its precondition and set the
  // error before it touches any member.
  QosRecord topic(DDS_XML_TOPIC_QOS);
  DDS_XMLContext context{};
  ApiLogCapture log;
  DDS_XMLQos_onEndDiscoveryElement(topic.get(), "accept_unknown_peers", "true", &context);
  EXPECT_EQ(context.error, 1);
  EXPECT_TRUE(log.contains("!precondition: discovery == ((void *)0)"));
}

// Every allocation of appending a peer fails in turn: a clean report, never a null entry.
TEST(XmlQosDiscovery, FailedAppendIsReported) {
  // Guards against an empty pass: if no allocation ever failed, the loop would end in its first
  // round without testing a failure.
  bool sawFailure = false;
  for (int64_t countdown = 0; countdown < 20; ++countdown) {
    Discovery d;
    // Opening the list and reading its first entry happen before the countdown is armed, so only
    // the append of the second entry can fail.
    d.open(kPeers);
    d.element("first");
    ASSERT_EQ(d.context.error, 0);
    ApiLogCapture log;
    QEXOsapiHeap_setFailureCountdown(countdown);
    d.element("second");
    // Read this before disarming, because the next line writes the same -1 that marks a failure as
    // having happened.
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    for (const std::string &n : namesOf(&d.policy().initial_peers)) {
      EXPECT_NE(n, "<null>");
    }
    // The append needed no more allocations than the countdown let through, so it must be
    // complete, and higher countdowns would add nothing.
    if (!injected) {
      EXPECT_EQ(namesOf(&d.policy().initial_peers), (Names{"first", "second"}));
      break;
    }
    sawFailure = true;
    EXPECT_EQ(d.context.error, 1);
    EXPECT_TRUE(log.contains("Internal error while parsing line 0: "));
  }
  EXPECT_TRUE(sawFailure);
}

}  // namespace
