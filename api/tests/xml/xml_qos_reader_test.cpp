// The start-tag and end-tag readers of QoS elements: which policy elements each QoS element
// accepts, repeats, nesting limits, the element path that handlers read, and the attributes that
// the reader itself interprets.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/qos/datawriter_qos.h"
#include "api/tests/xml/xml_qos_reader_fixture.h"
#include "api/xml/xml_service_elements.h"

namespace korvane::test {
namespace {

// The policy elements, the QoS elements that accept them (P T Pub Sub W R F) and the policy id
// each opening stores.
struct ExpectedPolicy {
  // Element name without angle brackets, in lower case. It is put into the XML text as is and must
  // also match the name that the reader logs when it refuses the element.
  const char *tag;
  const char *kinds;
  // The index is the DDS_XMLQosKind value, so the columns must keep the order of kKindTags. One
  // name may store different ids: resource_limits gives 1007 in a participant and 14 in a topic,
  // writer or reader.
  int32_t ids[7];  // by kind; 0 where refused
};

// ids by kind, in the order participant, topic, publisher, subscriber, writer, reader, factory.
const ExpectedPolicy kPolicies[] = {
    {"logging", "F", {0, 0, 0, 0, 0, 0, 1037}},
    {"durability", "T W R", {0, 2, 0, 0, 2, 2, 0}},
    {"durability_service", "T W", {0, 22, 0, 0, 22, 0, 0}},
    {"deadline", "T W R", {0, 4, 0, 0, 4, 4, 0}},
    {"availability", "W R", {0, 0, 0, 0, 1035, 1035, 0}},
    {"latency_budget", "T W R", {0, 5, 0, 0, 5, 5, 0}},
    {"liveliness", "T W R", {0, 8, 0, 0, 8, 8, 0}},
    {"reliability", "T W R", {0, 11, 0, 0, 11, 11, 0}},
    {"destination_order", "T W R", {0, 12, 0, 0, 12, 12, 0}},
    {"history", "T W R", {0, 13, 0, 0, 13, 13, 0}},
    {"resource_limits", "P T W R", {1007, 14, 0, 0, 14, 14, 0}},
    {"transport_priority", "T W R", {0, 20, 0, 0, 20, 20, 0}},
    {"lifespan", "T W", {0, 21, 0, 0, 21, 0, 0}},
    {"user_data", "P W R", {1, 0, 0, 0, 1, 1, 0}},
    {"ownership", "T W R", {0, 6, 0, 0, 6, 6, 0}},
    {"ownership_strength", "W", {0, 0, 0, 0, 7, 0, 0}},
    {"writer_data_lifecycle", "W", {0, 0, 0, 0, 16, 0, 0}},
    {"writer_resource_limits", "W", {0, 0, 0, 0, 1004, 0, 0}},
    {"protocol", "P T Pub Sub W R", {1034, 1033, 1031, 1032, 1006, 1005, 0}},
    {"transport_selection", "W R", {0, 0, 0, 0, 1015, 1015, 0}},
    {"unicast", "W R", {0, 0, 0, 0, 1016, 1016, 0}},
    {"type_support", "P W R", {1019, 0, 0, 0, 1019, 1019, 0}},
    {"publish_mode", "W", {0, 0, 0, 0, 1021, 0, 0}},
    {"topic_query_dispatch", "W", {0, 0, 0, 0, 1038, 0, 0}},
    {"property", "P W R", {1020, 0, 0, 0, 1020, 1020, 0}},
    {"time_based_filter", "R", {0, 0, 0, 0, 0, 9, 0}},
    {"reader_data_lifecycle", "R", {0, 0, 0, 0, 0, 17, 0}},
    {"reader_resource_limits", "R", {0, 0, 0, 0, 0, 1003, 0}},
    {"multicast", "R", {0, 0, 0, 0, 0, 1017, 0}},
    {"entity_factory", "P Pub Sub F", {15, 0, 15, 15, 0, 0, 15}},
    {"wire_protocol", "P", {1000, 0, 0, 0, 0, 0, 0}},
    {"transport_builtin", "P", {1018, 0, 0, 0, 0, 0, 0}},
    {"default_unicast", "P", {1016, 0, 0, 0, 0, 0, 0}},
    {"multicast_mapping", "P", {1036, 0, 0, 0, 0, 0, 0}},
    {"discovery", "P", {1001, 0, 0, 0, 0, 0, 0}},
    {"event", "P", {1008, 0, 0, 0, 0, 0, 0}},
    {"receiver_pool", "P", {1010, 0, 0, 0, 0, 0, 0}},
    {"database", "P", {1009, 0, 0, 0, 0, 0, 0}},
    {"discovery_config", "P", {1011, 0, 0, 0, 0, 0, 0}},
    {"participant_name", "P", {1023, 0, 0, 0, 0, 0, 0}},
    {"publisher_name", "Pub", {0, 0, 1023, 0, 0, 0, 0}},
    {"subscriber_name", "Sub", {0, 0, 0, 1023, 0, 0, 0}},
    {"publication_name", "W", {0, 0, 0, 0, 1023, 0, 0}},
    {"subscription_name", "R", {0, 0, 0, 0, 0, 1023, 0}},
    {"topic_data", "T", {0, 18, 0, 0, 0, 0, 0}},
    {"presentation", "Pub Sub", {0, 0, 3, 3, 0, 0, 0}},
    {"partition", "Pub Sub", {0, 0, 10, 10, 0, 0, 0}},
    {"group_data", "Pub Sub", {0, 0, 19, 19, 0, 0, 0}},
    {"asynchronous_publisher", "Pub", {0, 0, 1022, 0, 0, 0, 0}},
    {"exclusive_area", "Pub Sub", {0, 0, 1012, 1012, 0, 0, 0}},
    {"batch", "W", {0, 0, 0, 0, 1026, 0, 0}},
    {"multi_channel", "W", {0, 0, 0, 0, 1028, 0, 0}},
    {"encapsulation", "W R", {0, 0, 0, 0, 1030, 1030, 0}},
    {"type_consistency", "R", {0, 0, 0, 0, 0, 24, 0}},
    {"service", "W R", {0, 0, 0, 0, 1025, 1025, 0}},
};

// The element tag used for each kind; writer and reader are also run with their short tags.
const char *const kKindTags[7] = {"participant_qos", "topic_qos",      "publisher_qos",          "subscriber_qos",
                                  "datawriter_qos",  "datareader_qos", "participant_factory_qos"};

// The policy slots marked in an element, as ids.
std::vector<int32_t> markedPolicies(const DDS_XMLQos *qos) {
  // Policy ids are sparse, so they are listed here rather than counted through. A new policy id
  // has to be added to this list, or a mark in its slot would go unnoticed by the tests that use
  // this function.
  static const int32_t kAllIds[] = {1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,
                                    13,   14,   15,   16,   17,   18,   19,   20,   21,   22,   24,   1000,
                                    1001, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013,
                                    1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1025, 1026,
                                    1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038};
  std::vector<int32_t> marked;
  for (int32_t policyId : kAllIds) {
    // The mark arrays are indexed by a compact slot number, not by the id itself. A negative
    // result means the id has no slot and is skipped, which keeps the array access below in
    // bounds.
    const int32_t index = DDS_QosPolicyId_to_indexI(static_cast<DDS_QosPolicyId_t>(policyId));
    if (index >= 0 && qos->_policyDefined[index]) {
      marked.push_back(policyId);
    }
  }
  // Ids come back in the order of kAllIds, so comparing with a vector of one id checks both that
  // the expected slot is marked and that no other listed slot is.
  return marked;
}

// Runs each name of kPolicies through the real parser in each kind of element, one small document
// at a time. An accepted element must mark exactly its own slot, and a refused one must fail the
// whole parse.
TEST(XmlQosReaderPolicyTable, EveryPolicyElementInEveryQosElement) {
  // kPolicies has 55 names, of which protocol stores six different ids and resource_limits two: 53
  // + 6 + 2 = 61 rows. A row added to the reader's table fails here until kPolicies and the counts
  // below are brought up to date.
  ASSERT_EQ(DDS_XMLQos_g_policyTableLength, 61);
  int rowsSeen = 0;
  for (const ExpectedPolicy &policy : kPolicies) {
    for (int kind = 0; kind < 7; ++kind) {
      // Starts with the long tag. The short tags writer_qos and reader_qos map to the same kinds 4
      // and 5, so they have to give the same result as the long ones.
      std::vector<const char *> tags = {kKindTags[kind]};
      if (kind == DDS_XML_DATAWRITER_QOS) tags.push_back("writer_qos");
      if (kind == DDS_XML_DATAREADER_QOS) tags.push_back("reader_qos");
      for (const char *elementTag : tags) {
        SCOPED_TRACE(std::string(policy.tag) + " in " + elementTag);
        // The policy element opens on line 5.
        const std::string body = std::string("<") + elementTag + " name=\"q\">\n<" + policy.tag + "/>\n</" +
                                 elementTag + ">\n";
        // A new tree for each pair, because parse() adds to an existing root and every document
        // here uses the same names L, P and q.
        QosTree tree;
        // The capture has to exist before the parse, since the refusal message is logged while
        // parsing.
        ApiLogCapture log;
        DDS_XMLObject *root = tree.parse(profileDocument(body));
        if (policy.ids[kind] != 0) {
          ASSERT_NE(root, nullptr);
          const DDS_XMLQos *qos = tree.qos("L::P::q");
          ASSERT_NE(qos, nullptr);
          EXPECT_EQ(qos->qosKind, kind);
          EXPECT_EQ(markedPolicies(qos), std::vector<int32_t>{policy.ids[kind]});
          const int32_t index = DDS_QosPolicyId_to_indexI(static_cast<DDS_QosPolicyId_t>(policy.ids[kind]));
          // The stored line is that of the policy's start tag. The reader quotes it later if the
          // same policy is opened again in this element.
          EXPECT_EQ(qos->_policyDefinedLine[index], 5);
          // Each start tag adds one level and each end tag removes one, so a complete element ends
          // at zero.
          EXPECT_EQ(qos->_depth, 0);
          ++rowsSeen;
        } else {
          EXPECT_EQ(root, nullptr);
          EXPECT_EQ(log.count(std::string("Parse error at line 5: ") + policy.tag + "\n"), 1);
        }
      }
    }
  }
  // Accepted (policy, kind) pairs, writer and reader counted under both tags.
  EXPECT_EQ(rowsSeen, 155);
}

// Tags are matched in any letter case. An unknown tag, an empty one and a null pointer all give
// -1, so callers can tell them from participant_qos, whose kind is 0.
TEST(XmlQosReaderPolicyTable, KindsOfTheQosElementTags) {
  const struct {
    const char *tag;
    DDS_XMLQosKind kind;
  } cases[] = {{"participant_qos", 0}, {"TOPIC_QOS", 1},      {"publisher_qos", 2}, {"subscriber_qos", 3},
               {"datawriter_qos", 4},  {"Writer_Qos", 4},     {"datareader_qos", 5}, {"reader_qos", 5},
               {"participant_factory_qos", 6}, {"qos_profile", -1}, {"", -1}, {nullptr, -1}};
  for (const auto &c : cases) {
    EXPECT_EQ(DDS_XMLQos_kind_from_tagI(c.tag), c.kind) << (c.tag ? c.tag : "(null)");
  }
}

// Checks two separate lookups. The first gives the number recorded for a member element while it
// is open, with 0 for names that have none, even common ones such as sec. The second tells whether
// an end tag closes a policy without a handler call.
TEST(XmlQosReaderPolicyTable, MemberKindsAndClosingList) {
  const struct {
    const char *tag;
    int32_t kind;
  } members[] = {{"encapsulations", 1},
                 {"Transports", 2},
                 {"initial_peers", 48},
                 {"asynchronous_publisher", 53},
                 {"participant_reader_resource_limits", 63},
                 {"thread", 79},
                 {"max_flush_delay", 82},
                 {"source_timestamp_tolerance", 84},
                 {"max_endpoint_availability_waiting_time", 87},
                 {"max_blocking_time", 0},
                 {"sec", 0},
                 {"element", 0}};
  for (const auto &m : members) {
    EXPECT_EQ(DDS_XMLQos_member_kind_of_tagI(m.tag), m.kind) << m.tag;
  }
  int closing = 0;
  for (const ExpectedPolicy &policy : kPolicies) {
    // These four names are policy elements but not closing tags, so their own end tag is passed on
    // to the handler. The service test further down shows the effect.
    const bool outside = std::strcmp(policy.tag, "availability") == 0 || std::strcmp(policy.tag, "multi_channel") == 0 ||
                         std::strcmp(policy.tag, "encapsulation") == 0 || std::strcmp(policy.tag, "service") == 0;
    EXPECT_EQ(DDS_XMLQos_is_closing_tagI(policy.tag), !outside) << policy.tag;
    closing += DDS_XMLQos_is_closing_tagI(policy.tag) ? 1 : 0;
  }
  // 55 names less the four exceptions.
  EXPECT_EQ(closing, 51);
  EXPECT_TRUE(DDS_XMLQos_is_closing_tagI("HISTORY"));
  EXPECT_FALSE(DDS_XMLQos_is_closing_tagI("max_blocking_time"));
}

// The three lookups find a tag in any ASCII case through their sorted index, with the row a walk
// of the table in order would find; a near name, a tag longer than any name and one with octets
// outside ASCII (compared with each name) find nothing.
TEST(XmlQosReaderPolicyTable, LookupsAgreeWithAWalkOfTheTableInAnyCase) {
  // Raises every second letter, starting with the first, so history becomes HiStOrY. This mixes
  // both cases within one word, which a lookup that folds only the first letter would not find.
  const auto mixedCase = [](const char *tag) {
    std::string text = tag;
    for (size_t i = 0; i < text.size(); i += 2) {
      // toupper is defined only for unsigned char values and EOF, hence the inner cast before the
      // call.
      text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
    return text;
  };
  for (int kind = 0; kind < DDS_XML_QOS_KIND_COUNT; ++kind) {
    for (int32_t i = 0; i < DDS_XMLQos_g_policyTableLength; ++i) {
      // Names that fill several rows come up several times here. That is harmless, because the
      // expected row depends only on the name and the kind.
      const char *tag = DDS_XMLQos_g_policyTable[i].tag;
      // What a walk in table order finds: the first row of that name allowed here, else the first.
      const DDS_XMLQosPolicyRow *expected = nullptr;
      for (int32_t j = 0; j < DDS_XMLQos_g_policyTableLength; ++j) {
        const DDS_XMLQosPolicyRow &row = DDS_XMLQos_g_policyTable[j];
        // An exact comparison is enough, since tag itself comes from this table. Only the text
        // given to the lookup has its case changed.
        if (std::strcmp(row.tag, tag) != 0) continue;
        // allowedKinds is a bit mask with bit n standing for kind n, so a policy for the writer,
        // kind 4, has 0x10 set.
        if ((row.allowedKinds & (1u << kind)) != 0) {
          expected = &row;
          break;
        }
        // Keeps the first row of the name as the fallback but goes on searching, as a later row
        // may allow this kind. For protocol in a participant_factory_qos no row does, so the
        // fallback is expected together with allowed set to false.
        if (expected == nullptr) expected = &row;
      }
      bool allowed = false;
      // Compares addresses, so the lookup must return the row inside the table itself. With
      // several rows of one name, this also shows that the right one was chosen.
      EXPECT_EQ(DDS_XMLQos_find_policy_rowI(mixedCase(tag).c_str(), static_cast<DDS_XMLQosKind>(kind), &allowed),
                expected)
          << tag << " in kind " << kind;
      EXPECT_EQ(allowed, (expected->allowedKinds & (1u << kind)) != 0) << tag << " in kind " << kind;
    }
  }
  EXPECT_EQ(DDS_XMLQos_member_kind_of_tagI("MAX_endpoint_AVAILABILITY_waiting_time"), 87);
  EXPECT_EQ(DDS_XMLQos_member_kind_of_tagI("HEARTBEAT_PERIOD"), 3);
  const std::string tooLong(200, 'a');
  // The tags are one letter short, one letter long, empty, not ASCII and 200 characters long. The
  // third last literal is split in two because the letter a after the escape would otherwise be
  // read as another hexadecimal digit of it.
  for (const char *tag : {"heartbeat_perio", "heartbeat_periodx", "", "h\xC3\xA9" "artbeat_period", tooLong.c_str()}) {
    EXPECT_EQ(DDS_XMLQos_member_kind_of_tagI(tag), 0) << tag;
    EXPECT_FALSE(DDS_XMLQos_is_closing_tagI(tag)) << tag;
    // Starts as true, so the check below proves that the lookup writes false even when it finds no
    // row.
    bool allowed = true;
    EXPECT_EQ(DDS_XMLQos_find_policy_rowI(tag, DDS_XML_DATAWRITER_QOS, &allowed), nullptr) << tag;
    EXPECT_FALSE(allowed) << tag;
  }
  // A strict prefix of a listed name must not match, or an element with a shortened name would
  // close the policy around it.
  EXPECT_FALSE(DDS_XMLQos_is_closing_tagI("histor"));
  EXPECT_TRUE(DDS_XMLQos_is_closing_tagI("Publisher_Name"));
}

TEST(XmlQosReaderRepeats, SecondElementOfOnePolicyNamesBothLines) {
  QosTree tree;
  ApiLogCapture log;
  const std::string body =
      "<topic_qos name=\"t\">\n"      // line 4
      "<history/>\n"                  // line 5
      "<deadline/>\n"
      "<history/>\n"                  // line 7
      "</topic_qos>\n";
  EXPECT_EQ(tree.parse(profileDocument(body)), nullptr);
  EXPECT_EQ(log.count("Parse error at line 7: tag 'history' already defined on line 5"), 1);
}

TEST(XmlQosReaderRepeats, NamesSharingOnePolicyCountAsOneAndOtherElementsAreIndependent) {
  QosTree tree;
  ApiLogCapture log;
  const std::string body =
      "<datawriter_qos name=\"a\"><history/><unicast/></datawriter_qos>\n"
      "<writer_qos name=\"b\"><history/><unicast/></writer_qos>\n";
  // Marks belong to one QoS element. Both elements are writers in the same profile, and history in
  // b doesn't clash with history in a.
  ASSERT_NE(tree.parse(profileDocument(body)), nullptr);

  QosTree shared;
  const std::string twice =
      "<participant_qos name=\"p\">\n<participant_name/>\n<default_unicast/>\n</participant_qos>\n";
  // The two elements store ids 1023 and 1016, which are separate slots, so a participant may hold
  // both.
  ASSERT_NE(shared.parse(profileDocument(twice)), nullptr);
  QosTree clash;
  EXPECT_EQ(clash.parse(profileDocument("<datawriter_qos name=\"w\">\n<unicast/>\n<unicast/>\n</datawriter_qos>\n")),
            nullptr);
  // The capture covers all three parses of this test, so a count of one also shows that the two
  // accepted documents logged no such message.
  EXPECT_EQ(log.count("tag 'unicast' already defined on line 5"), 1);
}

// An element tag nested depth levels deep inside a writer element: thread (79) at every level.
std::string nested(int depth) {
  std::string open, close;
  for (int d = 1; d <= depth; ++d) {
    // Level 1 has to be a policy element that a writer accepts; below it thread is used because it
    // has a member kind to record. nested(3) gives batch, thread, thread, followed by the end tags
    // in reverse order.
    const std::string tag = d == 1 ? "batch" : "thread";
    open += "<" + tag + ">";
    // Each end tag goes in front of the earlier ones, so the innermost element closes first.
    close = "</" + tag + ">" + close;
  }
  return "<datawriter_qos name=\"w\">\n" + open + close + "\n</datawriter_qos>\n";
}

// The policy element counts as level 1, so the limit allows nine levels of members below it. The
// eleventh start tag is refused and the parse returns null.
TEST(XmlQosReaderDepth, TenLevelsPassElevenAreRefused) {
  {
    QosTree tree;
    ApiLogCapture log;
    ASSERT_NE(tree.parse(profileDocument(nested(10))), nullptr);
    const DDS_XMLQos *qos = tree.qos("L::P::w");
    ASSERT_NE(qos, nullptr);
    // Every depth from 2 to 10 kept its own entry.
    for (int d = 2; d <= 10; ++d) {
      EXPECT_EQ(DDS_XMLQos_memberKindAtI(qos, d), DDS_XMLQos_MEMBER_THREAD) << d;
      // Level d is stored at index d - 2, as level 1 is the policy itself and needs no entry. The
      // values are read after the parse, so end tags leave the entries in place.
      EXPECT_EQ(qos->_memberKinds[d - 2], DDS_XMLQos_MEMBER_THREAD) << d;
    }
    // Index 9 would belong to level 11, which this document never reaches, so it keeps its initial
    // zero.
    EXPECT_EQ(qos->_memberKinds[9], 0);
    EXPECT_EQ(log.count("qos too deeply nested"), 0);
  }
  {
    QosTree tree;
    ApiLogCapture log;
    EXPECT_EQ(tree.parse(profileDocument(nested(11))), nullptr);
    EXPECT_EQ(log.count("Parse error at line 5: qos too deeply nested"), 1);
  }
}

TEST(XmlQosReaderDepth, EntriesOutsideTheArrayReadAsNone) {
  DirectQos qos("participant_qos");
  ASSERT_NE(qos.get(), nullptr);
  // Fills every entry with a nonzero value, so that a zero returned below can only come from the
  // range check and not from an empty entry.
  std::fill(std::begin(qos.get()->_memberKinds), std::end(qos.get()->_memberKinds), 7);
  for (int depth : {-1, 0, 1, 12, 1000}) {
    EXPECT_EQ(DDS_XMLQos_memberKindAtI(qos.get(), depth), 0) << depth;
  }
  // Level 11 maps to index 9 and is the deepest level that can be read. Level 12 in the loop above
  // already gives zero.
  EXPECT_EQ(DDS_XMLQos_memberKindAtI(qos.get(), 11), 7);
  EXPECT_EQ(DDS_XMLQos_memberKindAtI(nullptr, 2), 0);
}

// What a handler saw of one call.
struct HandlerCall {
  // Tag and text are copied into strings, so a test can look at them after the reader call that
  // supplied them has returned.
  std::string tag;
  std::string text;
  // The level once the closing element has been left. A sec element open at level 3 is recorded
  // with depth 2.
  int32_t depth;
  // Kind stored for the level in depth, which is the parent of the element that closes.
  int32_t enclosingKind;
  // Kind stored one level further down, which is the closing element itself. It can still be read
  // because the end tag doesn't clear it.
  int32_t ownKind;
  // Policy in force during the call. It is copied because the reader may set it back to 0 on a
  // later end tag.
  int32_t currentPolicy;
};
// The handler is a plain function pointer with no argument for user data, so the calls are
// gathered in a global. The fixture empties it before each routing test.
std::vector<HandlerCall> g_calls;

// Stands in for a policy's own end handler. It records the state that real handlers use to tell
// apart members of the same name, such as the sec of different durations.
void recordingHandler(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *) {
  g_calls.push_back({tag, text, self->_depth, DDS_XMLQos_memberKindAtI(self, self->_depth),
                     DDS_XMLQos_memberKindAtI(self, self->_depth + 1), static_cast<int32_t>(self->_currentPolicy)});
}

class XmlQosReaderRouting : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
};

TEST_F(XmlQosReaderRouting, MembersReachTheHandlerWithTheirDepthAndKinds) {
  DirectQos qos("datawriter_qos");
  ASSERT_NE(qos.get(), nullptr);
  qos.open("batch");
  EXPECT_EQ(qos.get()->_currentPolicy, static_cast<DDS_QosPolicyId_t>(1026));
  // Has to be set after the policy element is opened, because that opening installs the policy's
  // own handler and would replace this one.
  qos.get()->_endElementHandler = recordingHandler;
  qos.open("max_flush_delay");
  qos.open("sec");
  qos.close("sec", "3");
  qos.close("max_flush_delay");
  qos.close("batch");
  // The levels are batch 1, max_flush_delay 2 and sec 3. Closing sec drops the depth to 2, where
  // the entry is max_flush_delay; closing that drops it to 1, and its own entry at level 2 is
  // still readable. Closing batch makes no third call.
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].tag, "sec");
  EXPECT_EQ(g_calls[0].text, "3");
  EXPECT_EQ(g_calls[0].depth, 2);
  EXPECT_EQ(g_calls[0].enclosingKind, DDS_XMLQos_MEMBER_MAX_FLUSH_DELAY);
  EXPECT_EQ(g_calls[1].tag, "max_flush_delay");
  EXPECT_EQ(g_calls[1].depth, 1);
  EXPECT_EQ(g_calls[1].ownKind, DDS_XMLQos_MEMBER_MAX_FLUSH_DELAY);
  // The policy's own end tag only closed it.
  EXPECT_EQ(qos.get()->_currentPolicy, static_cast<DDS_QosPolicyId_t>(0));
  EXPECT_EQ(qos.get()->_depth, 0);
  // Closing a policy resets the policy id but not the handler, so a later stray member would still
  // reach it.
  EXPECT_EQ(qos.get()->_endElementHandler, recordingHandler);

  g_calls.clear();
  qos.open("reliability");
  qos.get()->_endElementHandler = recordingHandler;
  qos.open("max_blocking_time");
  qos.open("sec");
  qos.close("sec", "1");
  qos.close("max_blocking_time");
  qos.close("reliability");
  ASSERT_EQ(g_calls.size(), 2u);
  // max_blocking_time has member kind 0, so the depth and the tag are what separate it from its
  // children. The calls arrive inner element first, as for batch.
  EXPECT_EQ(g_calls[0].depth, 2);
  EXPECT_EQ(g_calls[1].tag, "max_blocking_time");
  EXPECT_EQ(g_calls[1].depth, 1);
}

TEST_F(XmlQosReaderRouting, PoliciesOutsideTheClosingListSeeTheirOwnEndTag) {
  DirectQos qos("datareader_qos");
  ASSERT_NE(qos.get(), nullptr);
  qos.open("service");
  qos.get()->_endElementHandler = recordingHandler;
  qos.open("kind");
  qos.close("kind", "NO_SERVICE_QOS");
  // service isn't a closing tag, so this end tag goes to the handler as a call of its own, made at
  // depth 0 with the policy id still set.
  qos.close("service");
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].tag, "service");
  EXPECT_EQ(g_calls[1].depth, 0);
  EXPECT_EQ(g_calls[1].currentPolicy, 1025);
  // The kind stays until the next policy element opens.
  EXPECT_EQ(qos.get()->_currentPolicy, static_cast<DDS_QosPolicyId_t>(1025));
  // The next policy element installs its own handler in place of the recording one.
  qos.open("time_based_filter");
  EXPECT_EQ(qos.get()->_endElementHandler, DDS_XMLQos_onEndTimeBasedFilterElement);
  qos.open("minimum_separation");
  qos.close("minimum_separation");
  qos.close("time_based_filter");
  EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(XmlQosReaderRouting, MemberClosingDirectlyInsideTheElementReachesTheLastHandlerAtDepthZero) {
  DirectQos qos("participant_qos");
  ASSERT_NE(qos.get(), nullptr);
  qos.open("discovery");
  qos.get()->_endElementHandler = recordingHandler;
  qos.close("discovery");
  qos.open("initial_peers");
  // Nothing is recorded for an unlisted element at depth 1.
  EXPECT_EQ(qos.get()->_memberKinds[0], 0);
  // The handler left over from discovery still runs here, although no policy is open. Handlers
  // must therefore cope with depth 0 and kinds of 0 instead of assuming that a parent exists.
  qos.close("initial_peers", "udpv4://1.2.3.4");
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].tag, "initial_peers");
  EXPECT_EQ(g_calls[0].depth, 0);
  EXPECT_EQ(g_calls[0].enclosingKind, 0);
  EXPECT_EQ(g_calls[0].ownKind, 0);
  EXPECT_EQ(qos.context().error, 0);
}

// The same name is a policy of a publisher and a member within discovery_config. The reader must
// treat it as a member here, leaving policy 1011 current, instead of looking it up as a policy and
// refusing it in a participant.
TEST_F(XmlQosReaderRouting, AsynchronousPublisherIsAMemberOfDiscoveryConfig) {
  DirectQos qos("participant_qos");
  ASSERT_NE(qos.get(), nullptr);
  qos.open("discovery_config");
  qos.get()->_endElementHandler = recordingHandler;
  qos.open("asynchronous_publisher");
  EXPECT_EQ(qos.get()->_memberKinds[0], DDS_XMLQos_MEMBER_ASYNCHRONOUS_PUBLISHER);
  EXPECT_EQ(qos.get()->_currentPolicy, static_cast<DDS_QosPolicyId_t>(1011));
  qos.open("thread");
  qos.open("priority");
  qos.close("priority", "5");
  qos.close("thread");
  ASSERT_EQ(g_calls.size(), 2u);
  // The levels are discovery_config 1, asynchronous_publisher 2, thread 3 and priority 4. Closing
  // priority leaves depth 3 with thread as the parent, and closing thread leaves depth 2 with
  // asynchronous_publisher.
  EXPECT_EQ(g_calls[0].depth, 3);
  EXPECT_EQ(g_calls[0].enclosingKind, DDS_XMLQos_MEMBER_THREAD);
  EXPECT_EQ(g_calls[1].enclosingKind, DDS_XMLQos_MEMBER_ASYNCHRONOUS_PUBLISHER);
  // Its own end tag is in the closing list.
  qos.close("asynchronous_publisher");
  EXPECT_EQ(g_calls.size(), 2u);
  // The end tag is matched by name alone, so it clears the current policy although
  // discovery_config is still open. Members that follow at this point would see policy 0.
  EXPECT_EQ(qos.get()->_currentPolicy, static_cast<DDS_QosPolicyId_t>(0));
  qos.close("discovery_config");
  EXPECT_EQ(qos.context().error, 0);

  // Directly inside a participant element it is the publisher's policy, refused here.
  ApiLogCapture log;
  qos.open("asynchronous_publisher");
  EXPECT_EQ(qos.context().error, 1);
  // A context bound to no parser has no line to report, so the message lacks the "at line" part
  // seen in the parsed documents.
  EXPECT_EQ(log.count("Parse error: asynchronous_publisher"), 1);
}

TEST_F(XmlQosReaderRouting, PolicyTagsNestedInsideAPolicyOpenThatPolicy) {
  DirectQos qos("datawriter_qos");
  ASSERT_NE(qos.get(), nullptr);
  qos.open("history");
  qos.open("deadline");
  EXPECT_EQ(qos.get()->_currentPolicy, static_cast<DDS_QosPolicyId_t>(4));
  // The depth still counts both levels. Only the current policy and the marks switch to deadline,
  // as they would for a deadline placed directly in the element.
  EXPECT_EQ(qos.get()->_depth, 2);
  const int32_t index = DDS_QosPolicyId_to_indexI(static_cast<DDS_QosPolicyId_t>(4));
  EXPECT_TRUE(qos.get()->_policyDefined[index]);
  EXPECT_EQ(qos.get()->_policyDefinedLine[index], 0);
}

TEST(XmlQosReaderLists, OpeningsThatStartAList) {
  DirectQos qos("participant_qos");
  ASSERT_NE(qos.get(), nullptr);
  DDS_XMLQos *self = qos.get();
  // property without inherit appends. Only the reader is under test: no handler runs.
  qos.open("property");
  // Without a handler the end tags below change only the reader's own state, so the flags checked
  // here can't be altered by a property handler.
  self->_endElementHandler = nullptr;
  EXPECT_EQ(self->_appendToSequence, 1);
  EXPECT_EQ(self->_propertyInherit, 1);
  EXPECT_EQ(self->_propertyExpectingValue, 1);
  qos.open("value");
  qos.open("element");
  // The opening of element inside value clears the flag that the opening of property had set.
  EXPECT_EQ(self->_propertyExpectingValue, 0);
  // Set by hand to show that opening propagate, a child of element, doesn't clear the value. Only
  // the opening of element itself does, as the next test checks.
  self->_propertyPropagate = 1;
  qos.open("propagate");
  qos.close("propagate");
  EXPECT_EQ(self->_propertyPropagate, 1);
  qos.close("element");
  qos.close("value");
  qos.close("property");
  // The flag outlives its policy. Each later list must therefore set it on its own opening, or it
  // would append to inherited entries instead of replacing them.
  EXPECT_EQ(self->_appendToSequence, 1);
  // A cpu_list after another list starts its own list (the inherited CPUs are replaced).
  qos.open("event");
  self->_endElementHandler = nullptr;
  qos.open("thread");
  qos.open("cpu_list");
  EXPECT_EQ(self->_appendToSequence, 0);
  qos.close("cpu_list");
  qos.close("thread");
  qos.close("event");
  for (const char *member : {"enabled_transports", "initial_peers", "multicast_receive_addresses"}) {
    // Sets the flag to the value that property leaves behind, so the zero below must come from the
    // member's opening.
    self->_appendToSequence = 1;
    qos.open(member == std::string("enabled_transports") ? "transport_builtin" : "discovery");
    self->_endElementHandler = nullptr;
    qos.open(member);
    EXPECT_EQ(self->_appendToSequence, 0) << member;
    qos.close(member);
    // Two of the three members need discovery, and a second opening would be refused as a repeat.
    // The mark has to be cleared before the policy closes, since closing sets _currentPolicy to 0
    // and the slot could no longer be found from it.
    self->_policyDefined[DDS_QosPolicyId_to_indexI(self->_currentPolicy)] = 0;
    qos.close(member == std::string("enabled_transports") ? "transport_builtin" : "discovery");
  }
  EXPECT_EQ(qos.context().error, 0);

  DirectQos subscriber("subscriber_qos");
  subscriber.get()->_appendToSequence = 1;
  subscriber.open("partition");
  // For partition the policy element itself starts the list, without waiting for a member inside
  // it.
  EXPECT_EQ(subscriber.get()->_appendToSequence, 0);
}

TEST(XmlQosReaderLists, PropertyElementPropagateStartsClearAtItsDepth) {
  DirectQos qos("datawriter_qos");
  ASSERT_NE(qos.get(), nullptr);
  qos.open("property");
  qos.open("value");
  // Imitates a preceding property that asked to be propagated. Without the reset at the next
  // element, that choice would carry over to a property that doesn't state one.
  qos.get()->_propertyPropagate = 1;
  qos.open("element");
  EXPECT_EQ(qos.get()->_propertyPropagate, 0);
}

TEST(XmlQosReaderAttributes, PropertyInheritWords) {
  const struct {
    const char *word;
    int32_t append;
    bool refused;
  } cases[] = {{"false", 0, false}, {"0", 0, false}, {"NO", 0, false}, {"true", 1, false},
               {"Yes", 1, false},   {"1", 1, false}, {"01", 0, true},  {"maybe", 0, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    DirectQos qos("datareader_qos");
    ASSERT_NE(qos.get(), nullptr);
    // A value that the reader never stores, so finding 0 or 1 afterwards proves that the attribute
    // was applied.
    qos.get()->_appendToSequence = 7;
    ApiLogCapture log;
    qos.open("property", {"inherit", c.word});
    const int32_t index = DDS_QosPolicyId_to_indexI(static_cast<DDS_QosPolicyId_t>(1020));
    // The policy is marked even when its inherit word is refused, so the mark alone doesn't mean
    // that the element was read without error.
    EXPECT_TRUE(qos.get()->_policyDefined[index]);
    if (c.refused) {
      EXPECT_EQ(qos.context().error, 1);
      EXPECT_EQ(log.count("Parse error: boolean expected"), 1);
    } else {
      EXPECT_EQ(qos.context().error, 0);
      EXPECT_EQ(qos.get()->_appendToSequence, c.append);
      EXPECT_EQ(qos.get()->_propertyInherit, c.append);
    }
  }
  QosTree tree;
  ApiLogCapture log;
  EXPECT_EQ(tree.parse(profileDocument("<participant_qos name=\"p\">\n<property inherit=\"sometimes\"/>\n"
                                       "</participant_qos>\n")),
            nullptr);
  // The same error with a parser behind it carries the line of the property element and makes the
  // whole parse fail.
  EXPECT_EQ(log.count("Parse error at line 5: boolean expected"), 1);
}

TEST(XmlQosReaderAttributes, NilNamesOfEntityNamePolicies) {
  DirectQos qos("datawriter_qos");
  ASSERT_NE(qos.get(), nullptr);
  DDS_XMLQos *self = qos.get();
  qos.open("publication_name");
  // Level 2 is index 0, the entry of the name element about to open. The value is put there to
  // show that the nil flag is kept in the mask and not in this array.
  self->_memberKinds[0] = 33;
  qos.open("name", {"xsi:nil", "true"});
  EXPECT_EQ(self->_entityNameNilMask, 0x1);
  // The entry of the name's depth keeps its value.
  EXPECT_EQ(self->_memberKinds[0], 33);
  qos.close("name");
  qos.open("role_name", {"xsi:nil", "false"});
  qos.close("role_name");
  // Bit 0 stands for name and bit 1 for role_name. The word false leaves the mask as it is,
  // neither setting its own bit nor clearing the one set for name.
  EXPECT_EQ(self->_entityNameNilMask, 0x1);
  qos.open("role_name", {"xsi:nil", "YES"});
  qos.close("role_name");
  // YES adds bit 1 to the earlier bit 0: 0x1 | 0x2 = 0x3.
  EXPECT_EQ(self->_entityNameNilMask, 0x3);
  qos.close("publication_name");

  // Outside an entity-name policy the attribute means nothing, not even a bad word.
  qos.open("property");
  qos.open("value");
  qos.open("element");
  // This name belongs to a property, where xsi:nil isn't interpreted. The unreadable word
  // therefore causes no error, unlike in the participant_name case below.
  qos.open("name", {"xsi:nil", "perhaps"});
  EXPECT_EQ(qos.context().error, 0);

  DirectQos participant("participant_qos");
  ApiLogCapture log;
  participant.open("participant_name");
  participant.open("name", {"xsi:nil", "perhaps"});
  EXPECT_EQ(participant.context().error, 1);
  EXPECT_EQ(log.count("Parse error: boolean expected"), 1);
  // A word that is neither true nor false sets the error and leaves the mask untouched, so the
  // name isn't taken as nil.
  EXPECT_EQ(participant.get()->_entityNameNilMask, 0);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// Uses the real handlers. Reliability and deadline both hold sec and nanosec, so the values arrive
// correctly only if each end tag goes to the handler of the policy then open.
TEST(XmlQosReaderDocuments, EachMemberReachesOnlyTheHandlerOfItsPolicy) {
  QosTree tree;
  ApiLogCapture log;
  ASSERT_NE(tree.parse(profileDocument("<datawriter_qos name=\"w\">\n"
                                       "<reliability><kind>RELIABLE_RELIABILITY_QOS</kind>"
                                       "<max_blocking_time><sec>5</sec><nanosec>0</nanosec></max_blocking_time>"
                                       "</reliability>\n"
                                       "<history><kind>KEEP_ALL_HISTORY_QOS</kind><depth>9</depth></history>\n"
                                       "<deadline><period><sec>3</sec><nanosec>7</nanosec></period></deadline>\n"
                                       "</datawriter_qos>\n")),
            nullptr)
      << (log.all().empty() ? "" : log.all().front());
  DDS_DataWriterQos *qos = DDS_XMLDataWriterQos_get_dds_qos(tree.qos("L::P::w"));
  ASSERT_NE(qos, nullptr);
  EXPECT_EQ(qos->reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);
  EXPECT_EQ(qos->reliability.max_blocking_time.sec, 5);
  EXPECT_EQ(qos->reliability.max_blocking_time.nanosec, 0u);
  EXPECT_EQ(qos->history.kind, DDS_KEEP_ALL_HISTORY_QOS);
  // The depth is stored as written, even though the kind is KEEP_ALL.
  EXPECT_EQ(qos->history.depth, 9);
  EXPECT_EQ(qos->deadline.period.sec, 3);
  EXPECT_EQ(qos->deadline.period.nanosec, 7u);
  // The deadline's sec went to the deadline, not to the reliability or the lifespan.
  DDS_DataWriterQos defaults;
  // The structure is initialized before the defaults are read into it and finalized at the end.
  // Only EXPECT checks stand in between, as a failing ASSERT would return early and skip the
  // finalize call.
  DDS_DataWriterQos_initialize(&defaults);
  DDS_DataWriterQos_get_defaultI(&defaults);
  // The document sets neither lifespan nor latency_budget, so any difference from the defaults
  // would mean that a sec of another policy was written there.
  EXPECT_EQ(qos->lifespan.duration.sec, defaults.lifespan.duration.sec);
  EXPECT_EQ(qos->latency_budget.duration.sec, defaults.latency_budget.duration.sec);
  DDS_DataWriterQos_finalize(&defaults);
}

TEST(XmlQosReaderDocuments, NilNameStaysNullAndAPlainNameIsCopied) {
  QosTree tree;
  ApiLogCapture log;
  ASSERT_NE(tree.parse(profileDocument("<datawriter_qos name=\"w\"><publication_name>"
                                       "<name xsi:nil=\"true\"/><role_name>observer</role_name>"
                                       "</publication_name></datawriter_qos>\n"
                                       "<datareader_qos name=\"r\"><subscription_name><name>reader</name>"
                                       "</subscription_name></datareader_qos>\n")),
            nullptr)
      << (log.all().empty() ? "" : log.all().front());
  DDS_DataWriterQos *writer = DDS_XMLDataWriterQos_get_dds_qos(tree.qos("L::P::w"));
  DDS_DataReaderQos *reader = DDS_XMLDataReaderQos_get_dds_qos(tree.qos("L::P::r"));
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  // A nil name is a null pointer, which callers can tell from an empty string. It must stay null
  // even though the end tag of name also reaches the handler.
  EXPECT_EQ(writer->publication_name.name, nullptr);
  ASSERT_NE(writer->publication_name.role_name, nullptr);
  EXPECT_STREQ(writer->publication_name.role_name, "observer");
  ASSERT_NE(reader->subscription_name.name, nullptr);
  EXPECT_STREQ(reader->subscription_name.name, "reader");
}

// Members outside any policy element and nesting at the limit read nothing out of bounds (the
// address build checks) and fail, if at all, with a logged message.
TEST(XmlQosReaderDocuments, StrayMembersAndDeepNestingEndCleanly) {
  const struct {
    // Used only as the trace label. The QoS element in each body is named p, because the lookup
    // below is the same for all cases.
    const char *name;
    // The three deep bodies stop at exactly ten levels, for example discovery, initial_peers,
    // element and then a to g. That is the deepest nesting the reader lets through, so handlers
    // run with the member array filled to its furthest used entry.
    std::string body;
  } cases[] = {
      {"initial_peers directly after discovery",
       "<participant_qos name=\"p\">\n<discovery/>\n<initial_peers>udpv4://1.2.3.4</initial_peers>\n</participant_qos>\n"},
      {"sec directly after reliability",
       "<datawriter_qos name=\"p\"><reliability/><sec>1</sec><nanosec>2</nanosec></datawriter_qos>\n"},
      {"ten levels inside discovery",
       "<participant_qos name=\"p\"><discovery><initial_peers><element><a><b><c><d><e><f><g>x</g></f></e></d>"
       "</c></b></a></element></initial_peers></discovery></participant_qos>\n"},
      {"ten levels inside property",
       "<participant_qos name=\"p\"><property><value><element><name><a><b><c><d><e><f>x</f></e></d></c></b></a>"
       "</name></element></value></property></participant_qos>\n"},
      {"ten levels inside reliability",
       "<datareader_qos name=\"p\"><reliability><max_blocking_time><a><b><c><d><e><f><g><sec>1</sec></g></f></e>"
       "</d></c></b></a></max_blocking_time></reliability></datareader_qos>\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QosTree tree;
    ApiLogCapture log;
    const DDS_XMLObject *root = tree.parse(profileDocument(c.body));
    // Either outcome is accepted. A refused document must have logged a parse error, and an
    // accepted one must have returned to depth 0, which shows that the stray members left the
    // level count balanced.
    if (root == nullptr) {
      EXPECT_GE(log.count("Parse error"), 1);
    } else {
      ASSERT_NE(tree.qos("L::P::p"), nullptr);
      EXPECT_EQ(tree.qos("L::P::p")->_depth, 0);
    }
  }
}

}  // namespace
}  // namespace korvane::test
