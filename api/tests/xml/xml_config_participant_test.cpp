// The domain participant element, read from documents through the test parser with the
// application classes registered beside its QoS and type classes: domain and domain id
// inheritance, memory settings, look-ups and iteration along the base chain, participant QoS.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "api/qos/participant_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_config_tree.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_domain.h"
#include "api/xml/xml_endpoint_config.h"
#include "api/xml/xml_library.h"
#include "api/xml/xml_parser.h"
#include "api/xml/xml_participant_config.h"
#include "api/xml/xml_topic_config.h"
#include "platform/heap_monitor.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::heapBlocksInUse;
using korvane::test::xmlObjectName;

// This initialiser belongs to a namespace-scope variable, so monitoring is switched on ahead of
// the test bodies and their parsers. Tests that compare block counts assert it first, because a
// count taken without monitoring could not show a leak.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

// A parsed document and its parser, with the participants by name.
class ConfigTree : public korvane::test::XmlConfigTree {
 public:
  // Returns null both for a name that is not found and for an object of another kind, such as a
  // domain. The null test has to come first, since the kind check reports a failed precondition
  // when it is given null. The kind check in turn guards the cast, which verifies nothing itself.
  DDS_XMLParticipant *participant(const char *name) const {
    DDS_XMLObject *object = lookup(name);
    return object != nullptr && DDS_XMLParticipant_isXmlParticipantObject(object)
               ? reinterpret_cast<DDS_XMLParticipant *>(object)
               : nullptr;
  }
};

// "owner.name" of every element the generic iteration over tag yields, in order.
std::vector<std::string> iterate(DDS_XMLParticipant *p, const char *tag) {
  // Prefixing the owner's name shows which participant an element came from. "D.p2" and "B.p2"
  // would look the same if just the element name were kept, and a test could not tell a
  // redefinition from the element it hides.
  return korvane::test::xmlElementsByTag(p, tag, DDS_XMLParticipant_getXmlFirstElement,
                                         DDS_XMLParticipant_getNextXmlElement);
}

// The same through a typed pair of first/next operations.
template <typename T>
std::vector<std::string> iterateTyped(DDS_XMLParticipant *p, T *(*first)(DDS_XMLParticipant *),
                                      T *(*next)(DDS_XMLParticipant *, T *)) {
  std::vector<std::string> out;
  // The guard ends the loop after 100 elements. If a next operation ever returned to an earlier
  // element, the list would come out too long and the comparison would fail, instead of the test
  // hanging. Expected lists therefore have to stay below 100 entries.
  int guard = 0;
  for (T *e = first(p); e != nullptr && guard < 100; e = next(p, e), ++guard) {
    // The cast relies on each XML type holding its DDS_XMLObject as its first member, so that both
    // share one address.
    const DDS_XMLObject *object = reinterpret_cast<const DDS_XMLObject *>(e);
    out.push_back(xmlObjectName(DDS_XMLObject_get_parent(object)) + "." + xmlObjectName(object));
  }
  return out;
}

// A domain library with one domain "D" (id 9) that defines register type "RT" and topic "T".
const char *const kDomains = R"(<domain_library name="DL">
    <domain name="D" domain_id="9">
      <register_type name="RT" type_ref="Foo"/>
      <topic name="T" register_type_ref="RT"/>
    </domain>
    <domain name="E"/>
  </domain_library>)";

// ---------------------------------------------------------------------------------------------
// Domain and domain id
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigParticipant, DomainIdTextForms) {
  // Hexadecimal is accepted with either case of prefix: 0x10 is 16 and 0X1f is 16 + 15 = 31. A
  // number followed by letters keeps its leading digits, so "12abc" gives 12. The last row is the
  // largest value a signed 32-bit id can hold. No expected id is 9, the id of domain D, so a
  // result taken from the domain instead of the attribute would be noticed.
  const struct {
    const char *text;
    DDS_Long id;
  } kCases[] = {{"0x10", 16},           {"0X1f", 31}, {"DURATION_INFINITE_NSEC", 2147483647},
                {"dds_rtps_auto_id", 0}, {"12abc", 12}, {"7", 7},
                {"2147483647", 2147483647}};
  for (const auto &c : kCases) {
    ConfigTree tree;
    const std::string body = std::string(kDomains) +
                             "<domain_participant_library name=\"PL\"><domain_participant name=\"P\" "
                             "domain_ref=\"DL::D\" domain_id=\"" +
                             c.text + "\"/></domain_participant_library>";
    ASSERT_TRUE(tree.parse(body)) << c.text;
    DDS_XMLParticipant *p = tree.participant("PL::P");
    ASSERT_NE(nullptr, p) << c.text;
    EXPECT_EQ(c.id, DDS_XMLParticipant_get_domain_id(p)) << c.text;
    // The flag is needed beside the value because 0 is a valid id of its own. For
    // "dds_rtps_auto_id" the id is 0, and just the flag tells it from a participant that gave
    // none, which would go on to its base and then its domain.
    EXPECT_TRUE(p->domain_id_set) << c.text;
  }
}

// An id the signed member cannot hold (negative, or above 2147483647 however written) fails the
// element with the parse error naming its line rather than wrapping into another id.
TEST(XmlConfigParticipant, DomainIdOutOfRangeFailsTheElement) {
  // The values sit around the edges of the range. 2147483648 and 0x80000000 are the same number,
  // one above the maximum. Cut to 32 signed bits, 4294967295 would become -1 and -2147483649 would
  // become 2147483647, which looks like a valid id, so the check has to happen before any
  // narrowing. 99999999999 does not fit in 32 bits at all.
  const char *const kTexts[] = {"2147483648", "0x80000000", "4294967295", "99999999999", "-1", "-2147483649"};
  for (const char *text : kTexts) {
    // The capture has to exist before the parse, since the messages checked below are logged while
    // the document is being read.
    ApiLogCapture log;
    ConfigTree tree;
    const std::string body = std::string(kDomains) +
                             "<domain_participant_library name=\"PL\"><domain_participant name=\"P\" "
                             "domain_ref=\"DL::D\" domain_id=\"" +
                             text + "\"/></domain_participant_library>";
    EXPECT_FALSE(tree.parse(body)) << text;
    // kDomains ends on line 8 of the document, where the participant begins
    EXPECT_TRUE(log.contains("Parse error at line 8: integer in the interval [0,2147483647] expected"))
        << text << "\n" << log.text();
    EXPECT_TRUE(log.contains("!init XML Participant object")) << text << "\n" << log.text();
  }
}

// Four ways to make a participant invalid: an id that is not a number, a derived participant that
// states a domain_ref although its base has one, a base_name that leads to a domain, and a
// base_name that leads nowhere. Each has to fail the whole document, log its own reason as well as
// the general init message, and give back what was allocated up to that point.
TEST(XmlConfigParticipant, BadParticipantsFailTheElement) {
  const struct {
    const char *body;
    std::vector<const char *> messages;
  } kCases[] = {
      {R"(<domain_participant_library name="PL"><domain_participant name="P" domain_id="abc"/>
          </domain_participant_library>)",
       // kDomains ends on line 8 of the document, where the case begins
       {"Parse error at line 8: integer expected", "!init XML Participant object"}},
      {R"(<domain_participant_library name="PL"><domain_participant name="B" domain_ref="DL::D"/>
          <domain_participant name="P" base_name="B" domain_ref="DL::E"/></domain_participant_library>)",
       {"domain_ref is not overridable", "!init XML Participant object"}},
      {R"(<domain_participant_library name="PL"><domain_participant name="P" base_name="DL::D"/>
          </domain_participant_library>)",
       {"DDS_XMLParticipant_narrow: Element \"D\" is not a XML Participant object", "!get Base participant",
        "!init XML Participant object"}},
      {R"(<domain_participant_library name="PL"><domain_participant name="P" base_name="Nowhere"/>
          </domain_participant_library>)",
       {"Nowhere", "!init XML Participant object"}},
  };
  for (const auto &c : kCases) {
    ASSERT_TRUE(g_monitoring);
    // The count is taken outside the inner block so that the log capture and the tree, with the
    // remains of the failed parse, are destroyed before the second count.
    const int64_t before = heapBlocksInUse();
    {
      ApiLogCapture log;
      ConfigTree tree;
      EXPECT_FALSE(tree.parse(std::string(kDomains) + c.body)) << c.body;
      for (const char *message : c.messages) {
        EXPECT_TRUE(log.contains(message)) << c.body << " lacks " << message << "\n" << log.text();
      }
    }
    // A difference here means that the failure path of this case kept a block, for instance a
    // participant that was created but whose initialisation then failed.
    EXPECT_EQ(before, heapBlocksInUse()) << c.body;
  }
}

// The id and the domain reference are inherited separately. The id comes from the nearest
// participant in the chain that gives one, then from the domain that the chain refers to, and is 0
// if neither has one. A derived participant can thus change its id while keeping the domain of its
// base.
TEST(XmlConfigParticipant, DomainAndIdAlongTheBaseChain) {
  ASSERT_TRUE(g_monitoring);
  const int64_t before = heapBlocksInUse();
  {
    ConfigTree tree;
    ASSERT_TRUE(tree.parse(std::string(kDomains) + R"(<domain_participant_library name="PL">
        <domain_participant name="A" domain_ref="DL::D"/>
        <domain_participant name="B" base_name="A"/>
        <domain_participant name="C" base_name="B" domain_id="4"/>
        <domain_participant name="F" base_name="C"/>
        <domain_participant name="G" domain_ref="::DL::E"/>
        <domain_participant name="H"/>
        <domain_participant name="I" domain_ref="DL::Missing"/>
        <domain_participant name="J" base_name="H" domain_id="3"/>
      </domain_participant_library>)"));
    const struct {
      const char *name;
      const char *domainRef;  // null: none
      const char *domain;     // name of the domain found, null: none
      DDS_Long id;
    } kCases[] = {
        {"PL::A", "DL::D", "D", 9},          // the domain's id
        {"PL::B", "DL::D", "D", 9},          // inherited reference
        {"PL::C", "DL::D", "D", 4},          // own id over the domain's
        {"PL::F", "DL::D", "D", 4},          // inherited id
        {"PL::G", "::DL::E", "E", 0},        // a domain without an id
        {"PL::H", nullptr, nullptr, 0},      // no domain at all
        {"PL::I", "DL::Missing", nullptr, 0},
        {"PL::J", nullptr, nullptr, 3},
    };
    for (const auto &c : kCases) {
      DDS_XMLParticipant *p = tree.participant(c.name);
      ASSERT_NE(nullptr, p) << c.name;
      const char *ref = DDS_XMLParticipant_get_xml_domain_name(p);
      // Both sides become std::string so that the text is compared and not the pointers. Null is
      // replaced by a marker first, because building a std::string from a null pointer is
      // undefined.
      EXPECT_EQ(std::string(c.domainRef == nullptr ? "(null)" : c.domainRef),
                std::string(ref == nullptr ? "(null)" : ref))
          << c.name;
      ApiLogCapture log;
      DDS_XMLDomain *domain = DDS_XMLParticipant_get_xml_domain(p);
      EXPECT_EQ(std::string(c.domain == nullptr ? "(null)" : c.domain),
                domain == nullptr ? std::string("(null)") : xmlObjectName(&domain->parent))
          << c.name;
      EXPECT_EQ(c.id, DDS_XMLParticipant_get_domain_id(p)) << c.name;
    }
    ApiLogCapture log;
    EXPECT_EQ(nullptr, DDS_XMLParticipant_get_xml_domain(tree.participant("PL::I")));
    EXPECT_TRUE(log.contains(
        "DDS_XMLParticipant_get_xml_domain:XML Domain \"DL::Missing\" not found referred by XML Participant \"I\""))
        << log.text();
    // A null participant gives the same 0 as one without a domain, so the return value alone does
    // not tell a caller which of the two it had.
    EXPECT_EQ(0, DDS_XMLParticipant_get_domain_id(nullptr));
  }
  EXPECT_EQ(before, heapBlocksInUse());
}

// ---------------------------------------------------------------------------------------------
// Iteration with redefinitions
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigParticipant, IterationYieldsOwnThenInheritedNotRedefined) {
  // B supplies three publishers, and the derived participants redefine different parts of that
  // list: D the middle one, D2 the last two, D3 the first two. This way the hidden elements fall
  // at the start, inside and at the end of the inherited run, where a skip in the iteration has to
  // behave differently.
  ConfigTree tree;
  ASSERT_TRUE(tree.parse(R"(<domain_participant_library name="PL">
      <domain_participant name="B"><publisher name="p1"/><publisher name="p2"/><publisher name="p3"/>
        <subscriber name="s1"/></domain_participant>
      <domain_participant name="D" base_name="B"><publisher name="p2"/><publisher name="q"/></domain_participant>
      <domain_participant name="D2" base_name="B">
        <publisher name="p2"/><publisher name="p3"/><publisher name="q"/></domain_participant>
      <domain_participant name="D3" base_name="B"><publisher name="p1"/><publisher name="p2"/></domain_participant>
      <domain_participant name="D4" base_name="B"><subscriber name="p1"/></domain_participant>
      <domain_participant name="E" base_name="D"><publisher name="p3"/></domain_participant>
      <domain_participant name="Empty" base_name="E"/>
      <domain_participant name="None"/>
    </domain_participant_library>)"));
  // For D the walk gives its own p2 and q, then moves to B, where p1 is kept, p2 is skipped as
  // redefined and p3 is kept. For D3 the step into the base has to pass over two hidden elements
  // in a row before it reaches p3. For D2 the list has to end after B.p1 instead of returning a
  // hidden element. Empty has nothing of its own, so even its first element comes from a base.
  const struct {
    const char *participant;
    const char *tag;
    std::vector<std::string> expected;
  } kCases[] = {
      {"PL::D", "publisher", {"D.p2", "D.q", "B.p1", "B.p3"}},
      {"PL::D2", "publisher", {"D2.p2", "D2.p3", "D2.q", "B.p1"}},
      {"PL::D3", "publisher", {"D3.p1", "D3.p2", "B.p3"}},
      // a redefinition needs the same tag: the subscriber p1 leaves the publisher p1 in the list
      {"PL::D4", "publisher", {"B.p1", "B.p2", "B.p3"}},
      {"PL::D4", "subscriber", {"D4.p1", "B.s1"}},
      // three levels: E's own p3 hides B's, D's p2 hides B's
      {"PL::E", "publisher", {"E.p3", "D.p2", "D.q", "B.p1"}},
      {"PL::Empty", "publisher", {"E.p3", "D.p2", "D.q", "B.p1"}},
      {"PL::None", "publisher", {}},
      {"PL::B", "data_writer", {}},
  };
  for (const auto &c : kCases) {
    DDS_XMLParticipant *p = tree.participant(c.participant);
    ASSERT_NE(nullptr, p) << c.participant;
    // The comparison covers the order as well as the content: nearest participant first, and
    // document order within each participant.
    EXPECT_EQ(c.expected, iterate(p, c.tag)) << c.participant << " " << c.tag;
  }
  // The typed operations have to agree with the generic iteration over the same tag. The first
  // list repeats the generic result for D. The second has no subscriber in D itself, so the first
  // operation already has to go to the base.
  DDS_XMLParticipant *d = tree.participant("PL::D");
  EXPECT_EQ((std::vector<std::string>{"D.p2", "D.q", "B.p1", "B.p3"}),
            iterateTyped(d, DDS_XMLParticipant_get_first_xml_publisher, DDS_XMLParticipant_get_next_xml_publisher));
  EXPECT_EQ((std::vector<std::string>{"B.s1"}), iterateTyped(d, DDS_XMLParticipant_get_first_xml_subscriber,
                                                             DDS_XMLParticipant_get_next_xml_subscriber));
  // An element of another participant has no next element in this one's list.
  DDS_XMLObject *foreign = tree.lookup("PL::D3::p1");
  // D3 is a sibling of D and not in its chain, which is D and then B. B does have a publisher
  // called p1, so a next operation that found its position by name would return B.p3 here. The
  // position has to be found by the element itself.
  ASSERT_NE(nullptr, foreign);
  EXPECT_EQ(nullptr, DDS_XMLParticipant_getNextXmlElement(d, foreign, "publisher"));
}

// Runs the five kinds of typed iteration over one base and one derived participant and checks that
// neither the walks nor the tree leave heap blocks behind.
TEST(XmlConfigParticipant, TypedIterationOfEveryKind) {
  ASSERT_TRUE(g_monitoring);
  const int64_t before = heapBlocksInUse();
  {
    ConfigTree tree;
    // D redefines r2 and w2 and adds t3 and rd2, so the lists cover both replaced and merely added
    // elements. The writers and readers refer to topics by name across the chain: rd2 in D uses
    // t1, which is defined in B.
    ASSERT_TRUE(tree.parse(R"(<domain_participant_library name="PL">
        <domain_participant name="B">
          <register_type name="r1" type_ref="Foo"/><register_type name="r2" type_ref="Foo"/>
          <topic name="t1" register_type_ref="r1"/><topic name="t2" register_type_ref="r2"/>
          <publisher name="pub"><data_writer name="inner" topic_ref="t1"/></publisher>
          <subscriber name="sub"/>
          <data_writer name="w1" topic_ref="t1"/><data_writer name="w2" topic_ref="t2"/>
          <data_reader name="rd1" topic_ref="t1"/>
        </domain_participant>
        <domain_participant name="D" base_name="B">
          <register_type name="r2" type_ref="Foo"/>
          <topic name="t3" register_type_ref="r2"/>
          <data_writer name="w2" topic_ref="t3"/>
          <data_reader name="rd2" topic_ref="t1"/>
        </domain_participant>
      </domain_participant_library>)"));
    DDS_XMLParticipant *d = tree.participant("PL::D");
    ASSERT_NE(nullptr, d);
    // D's r2 comes first and takes the place of B's r2, so r1 is what remains of the base.
    EXPECT_EQ((std::vector<std::string>{"D.r2", "B.r1"}),
              iterateTyped(d, DDS_XMLParticipant_getFirstXmlRegisterType, DDS_XMLParticipant_getNextXmlRegisterType));
    EXPECT_EQ((std::vector<std::string>{"D.t3", "B.t1", "B.t2"}),
              iterateTyped(d, DDS_XMLParticipant_getFirstXmlTopic, DDS_XMLParticipant_getNextXmlTopic));
    // Writers and readers placed in the participant only: "inner" lives in a publisher.
    EXPECT_EQ((std::vector<std::string>{"D.w2", "B.w1"}),
              iterateTyped(d, DDS_XMLParticipant_get_first_xml_datawriter,
                           DDS_XMLParticipant_get_next_xml_datawriter));
    // No name is shared between the two readers, so both appear, the derived participant's own one
    // first.
    EXPECT_EQ((std::vector<std::string>{"D.rd2", "B.rd1"}),
              iterateTyped(d, DDS_XMLParticipant_get_first_xml_datareader,
                           DDS_XMLParticipant_get_next_xml_datareader));
    EXPECT_EQ((std::vector<std::string>{"B.pub"}), iterateTyped(d, DDS_XMLParticipant_get_first_xml_publisher,
                                                                DDS_XMLParticipant_get_next_xml_publisher));
  }
  EXPECT_EQ(before, heapBlocksInUse());
}

// ---------------------------------------------------------------------------------------------
// Named look-ups
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigParticipant, NamedLookUpsWalkTheBaseChain) {
  // D has one element of its own, and its name w1 collides with a data writer of its base. The
  // domain reference is given on B, so a look-up from D that reaches the domain has used an
  // inherited reference.
  ConfigTree tree;
  ASSERT_TRUE(tree.parse(std::string(kDomains) + R"(<domain_participant_library name="PL">
      <domain_participant name="B" domain_ref="DL::D">
        <register_type name="r1" type_ref="Foo"/>
        <topic name="t1" register_type_ref="r1"/>
        <publisher name="pub"><data_writer name="inner" topic_ref="t1"/></publisher>
        <subscriber name="sub"><data_reader name="innerR" topic_ref="t1"/></subscriber>
        <data_writer name="w1" topic_ref="t1"/>
        <data_reader name="rd1" topic_ref="t1"/>
      </domain_participant>
      <domain_participant name="D" base_name="B">
        <publisher name="w1"/>
      </domain_participant>
    </domain_participant_library>)"));
  DDS_XMLParticipant *b = tree.participant("PL::B");
  DDS_XMLParticipant *d = tree.participant("PL::D");
  ASSERT_NE(nullptr, b);
  ASSERT_NE(nullptr, d);
  {
    ApiLogCapture log;
    // Comparing with the object found by its full name proves which element was returned, not
    // merely that one was found.
    EXPECT_EQ(tree.lookup("PL::B::pub"), reinterpret_cast<DDS_XMLObject *>(DDS_XMLParticipant_getXmlPublisher(d, "pub")));
    EXPECT_EQ(tree.lookup("PL::B::sub"),
              reinterpret_cast<DDS_XMLObject *>(DDS_XMLParticipant_getXmlSubscriber(d, "sub")));
    EXPECT_EQ(tree.lookup("PL::B::rd1"),
              reinterpret_cast<DDS_XMLObject *>(DDS_XMLParticipant_getXmlDataReader(d, "rd1")));
    // This look-up starts from B and not from D, because D has a publisher of the same name that
    // would stop the search.
    EXPECT_EQ(tree.lookup("PL::B::w1"), reinterpret_cast<DDS_XMLObject *>(DDS_XMLParticipant_getXmlDataWriter(b, "w1")));
    EXPECT_EQ(tree.lookup("PL::B::r1"),
              reinterpret_cast<DDS_XMLObject *>(DDS_XMLParticipant_get_xml_register_type(d, "r1")));
    EXPECT_EQ(tree.lookup("PL::B::t1"), reinterpret_cast<DDS_XMLObject *>(DDS_XMLParticipant_get_xml_topic(d, "t1")));
    // Not in the chain: the domain answers.
    EXPECT_EQ(tree.lookup("DL::D::RT"),
              reinterpret_cast<DDS_XMLObject *>(DDS_XMLParticipant_get_xml_register_type(d, "RT")));
    EXPECT_EQ(tree.lookup("DL::D::T"), reinterpret_cast<DDS_XMLObject *>(DDS_XMLParticipant_get_xml_topic(d, "T")));
    // A successful look-up has to be silent, also when the chain has no match and the domain
    // supplies the answer. A miss in D or B on the way is not a failure and must not be reported
    // as one.
    EXPECT_EQ("", log.text());
  }
  {
    // D's own w1 is a publisher: the search ends there, with the narrowing's warning.
    ApiLogCapture log;
    // Named look-ups differ from the iteration here. In the iteration an element hides just those
    // with the same tag, while in a look-up the nearest element with the name decides, whatever
    // its kind. The writer w1 in B is therefore not reached from D.
    EXPECT_EQ(nullptr, DDS_XMLParticipant_getXmlDataWriter(d, "w1"));
    EXPECT_TRUE(log.contains("w1")) << log.text();
    EXPECT_FALSE(log.contains("not found")) << log.text();
  }
  // The calls are made on D, yet the messages name B: the report comes from the end of the chain,
  // after the walk has moved through the bases. "inner" and "innerR" do exist, but one level down
  // in a publisher and a subscriber, and these look-ups consider direct children of a participant.
  // The lambdas capture nothing, which is what lets them convert to plain function pointers.
  const struct {
    const char *expected;
    bool (*call)(DDS_XMLParticipant *);
  } kMissing[] = {
      {"DDS_XMLParticipant_getXmlDataWriter:XML DataWriter \"inner\" not found in XML Participant \"B\"",
       [](DDS_XMLParticipant *p) { return DDS_XMLParticipant_getXmlDataWriter(p, "inner") == nullptr; }},
      {"DDS_XMLParticipant_getXmlDataReader:XML DataReader \"innerR\" not found in XML Participant \"B\"",
       [](DDS_XMLParticipant *p) { return DDS_XMLParticipant_getXmlDataReader(p, "innerR") == nullptr; }},
      {"DDS_XMLParticipant_getXmlPublisher:XML Publisher \"x\" not found in XML Participant \"B\"",
       [](DDS_XMLParticipant *p) { return DDS_XMLParticipant_getXmlPublisher(p, "x") == nullptr; }},
      {"DDS_XMLParticipant_getXmlSubscriber:XML Subscriber \"x\" not found in XML Participant \"B\"",
       [](DDS_XMLParticipant *p) { return DDS_XMLParticipant_getXmlSubscriber(p, "x") == nullptr; }},
  };
  for (const auto &c : kMissing) {
    // A fresh capture for each row keeps one row's message from satisfying the next.
    ApiLogCapture log;
    EXPECT_TRUE(c.call(d)) << c.expected;
    EXPECT_TRUE(log.contains(c.expected)) << log.text();
  }
}

TEST(XmlConfigParticipant, MissingTopicPrintsNothingAndTheWarningNamesBoth) {
  ConfigTree tree;
  ASSERT_TRUE(tree.parse(std::string(kDomains) + R"(<domain_participant_library name="PL">
      <domain_participant name="Base"/>
      <domain_participant name="P" base_name="Base"/>
      <domain_participant name="WithDomain" domain_ref="DL::D"/>
    </domain_participant_library>)"));
  {
    ApiLogCapture log;
    // GoogleTest allows one capture of standard output at a time, so each CaptureStdout has to be
    // closed by GetCapturedStdout before the next begins. The checks in between are EXPECTs, which
    // do not leave the function and so cannot skip the closing call.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, DDS_XMLParticipant_get_xml_topic(tree.participant("PL::P"), "Absent"));
    EXPECT_EQ(nullptr, DDS_XMLParticipant_get_xml_register_type(tree.participant("PL::P"), "Absent"));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(log.contains(
        "DDS_XMLParticipant_get_xml_topic:XML Topic \"Absent\" not found in XML Participant \"Base\""))
        << log.text();
    // The register type's miss without a domain says nothing.
    EXPECT_EQ(1, log.count("Absent")) << log.text();
  }
  {
    ApiLogCapture log;
    testing::internal::CaptureStdout();
    // When the chain leads to a domain, the search is handed on to it and the participant does not
    // add its own message. Just the participant's wording is ruled out here; what the domain
    // itself logs is left open.
    EXPECT_EQ(nullptr, DDS_XMLParticipant_get_xml_topic(tree.participant("PL::WithDomain"), "Absent"));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(log.contains("in XML Participant")) << log.text();
  }
}

// ---------------------------------------------------------------------------------------------
// Memory settings
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigParticipant, MemoryManagementIsReadAndNotInherited) {
  // -1 is the number behind LENGTH_UNLIMITED and the one negative value accepted, so -2 is the
  // first refused. The value column has no meaning in the refused rows, because no participant
  // exists to be read.
  const struct {
    const char *minSize;
    bool accepted;
    DDS_Long value;
  } kCases[] = {{"-1", true, -1}, {"LENGTH_UNLIMITED", true, -1}, {"0", true, 0}, {"4096", true, 4096},
                {"-2", false, 0}, {"lots", false, 0}};
  for (const auto &c : kCases) {
    ASSERT_TRUE(g_monitoring);
    const int64_t before = heapBlocksInUse();
    {
      ApiLogCapture log;
      ConfigTree tree;
      const std::string body = std::string(R"(<domain_participant_library name="PL">
          <domain_participant name="B"><memory_management>
            <sample_buffer_min_size>)") +
                               c.minSize + R"(</sample_buffer_min_size>
            <sample_buffer_trim_to_size>true</sample_buffer_trim_to_size>
            <pool_sample_buffer_max_size>10</pool_sample_buffer_max_size>
          </memory_management></domain_participant>
          <domain_participant name="D" base_name="B"/>
        </domain_participant_library>)";
      const bool parsed = tree.parse(body);
      EXPECT_EQ(c.accepted, parsed) << c.minSize;
      // The two kinds of refusal have to stay distinct: a readable number outside the range and a
      // text that is no number give different messages.
      if (c.accepted) {
        DDS_XMLParticipant *b = tree.participant("PL::B");
        DDS_XMLParticipant *d = tree.participant("PL::D");
        ASSERT_NE(nullptr, b);
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(c.value, b->sample_buffer_min_size) << c.minSize;
        EXPECT_TRUE(b->sample_buffer_trim_to_size);
        // D keeps the defaults, -1 and false, although its base sets both fields. The rows with 0
        // and 4096 are the ones that would expose an inherited size, since -1 equals the default;
        // the flag would expose it in each accepted row.
        EXPECT_EQ(-1, d->sample_buffer_min_size);
        EXPECT_FALSE(d->sample_buffer_trim_to_size);
      } else if (std::string(c.minSize) == "-2") {
        EXPECT_TRUE(log.contains("Parse error at line 4: sample_buffer_min_size cannot be a negative number"))
            << log.text();
      } else {
        // "lots" fails at the conversion, so the range check must not run on a value that was
        // never read.
        EXPECT_TRUE(log.contains("integer expected")) << log.text();
        EXPECT_FALSE(log.contains("cannot be a negative number")) << log.text();
      }
    }
    EXPECT_EQ(before, heapBlocksInUse()) << c.minSize;
  }
}

// ---------------------------------------------------------------------------------------------
// Participant QoS
// ---------------------------------------------------------------------------------------------

// The participant QoS of p, or a failure.
bool participantQos(DDS_XMLParticipant *p, DDS_DomainParticipantQos *qos) {
  // The order matters: the structure is initialised before the getter fills it, and the getter is
  // not called if that fails. After a true result the caller has to finalize the structure,
  // otherwise its memory shows up in the block count.
  return DDS_DomainParticipantQos_initialize(qos) == DDS_RETCODE_OK && DDS_XMLParticipant_get_participant_qos(p, qos);
}

// Participant QoS is not inherited through base_name. The lookup takes the participant's own QoS,
// else the profile the document marks as default, else the built-in values. B's setting must
// therefore never show up in D.
TEST(XmlConfigParticipant, ParticipantQosOwnThenDocumentDefaultThenBuiltIn) {
  ASSERT_TRUE(g_monitoring);
  const int64_t before = heapBlocksInUse();
  {
    const char *const kParticipants = R"(<domain_participant_library name="PL">
        <domain_participant name="B"><participant_qos><entity_factory>
          <autoenable_created_entities>false</autoenable_created_entities></entity_factory></participant_qos>
        </domain_participant>
        <domain_participant name="D" base_name="B"/>
      </domain_participant_library>)";
    // A reference copy of the built-in defaults, filled through the API rather than written out,
    // so the comparison below does not depend on particular values.
    DDS_DomainParticipantQos defaults;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&defaults));
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_get_defaultI(&defaults));
    {
      // Without a default profile: own QoS, and the built-in defaults for the derived one.
      ConfigTree tree;
      ASSERT_TRUE(tree.parse(kParticipants));
      DDS_XMLParticipant *b = tree.participant("PL::B");
      DDS_XMLParticipant *d = tree.participant("PL::D");
      // Presence refers to the participant's own element: D reports false although its base has a
      // participant_qos.
      EXPECT_TRUE(DDS_XMLParticipant_isQosPresent(b));
      EXPECT_FALSE(DDS_XMLParticipant_isQosPresent(d));
      DDS_DomainParticipantQos qos;
      ASSERT_TRUE(participantQos(b, &qos));
      EXPECT_FALSE(qos.entity_factory.autoenable_created_entities);
      DDS_DomainParticipantQos_finalize(&qos);
      // The capture starts after B's QoS has been read, so the check for a missing warning
      // concerns D's call alone.
      ApiLogCapture log;
      DDS_DomainParticipantQos derived;
      ASSERT_TRUE(participantQos(d, &derived));
      // The whole structure is compared. Had D picked up B's false for
      // autoenable_created_entities, the two would differ.
      EXPECT_TRUE(DDS_DomainParticipantQos_equals(&defaults, &derived));
      EXPECT_FALSE(log.contains("Default QoS profile")) << log.text();
      DDS_DomainParticipantQos_finalize(&derived);
    }
    {
      // With a default profile: its participant QoS, with the warning naming the participant.
      ConfigTree tree;
      // The profile sets one period and leaves the rest alone, so the result shows both what comes
      // from the profile and what stays at its default.
      ASSERT_TRUE(tree.parse(std::string(R"(<qos_library name="Q"><qos_profile name="Def" is_default_qos="true">
          <participant_qos><database><shutdown_cleanup_period><sec>7</sec><nanosec>0</nanosec>
          </shutdown_cleanup_period></database></participant_qos></qos_profile></qos_library>)") +
                             kParticipants));
      ApiLogCapture log;
      DDS_DomainParticipantQos derived;
      ASSERT_TRUE(participantQos(tree.participant("PL::D"), &derived));
      EXPECT_EQ(7, derived.database.shutdown_cleanup_period.sec);
      // The profile does not mention this field, so it keeps the built-in true. A false here would
      // mean that B's QoS had leaked into D.
      EXPECT_TRUE(derived.entity_factory.autoenable_created_entities);
      EXPECT_TRUE(log.contains(
          "DDS_XMLParticipant_get_participant_qos: Default QoS profile will be used for entity ::PL::D"))
          << log.text();
      DDS_DomainParticipantQos_finalize(&derived);
    }
    // Has to run inside the block, since the heap count is compared right after it and the
    // structure may own memory.
    DDS_DomainParticipantQos_finalize(&defaults);
  }
  EXPECT_EQ(before, heapBlocksInUse());
}

// ---------------------------------------------------------------------------------------------
// Argument checks and long chains
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigParticipant, NarrowsAndArgumentChecks) {
  ConfigTree tree;
  ASSERT_TRUE(tree.parse(std::string(kDomains) +
                         R"(<domain_participant_library name="PL"><domain_participant name="P"/>
                            </domain_participant_library>)"));
  DDS_XMLParticipant *p = tree.participant("PL::P");
  ASSERT_NE(nullptr, p);
  ApiLogCapture log;
  // Narrowing gives back the same object under its own type. It makes no copy, so the result lives
  // as long as the tree.
  EXPECT_EQ(p, DDS_XMLParticipant_narrow(&p->parent));
  EXPECT_EQ(nullptr, DDS_XMLParticipant_narrow(tree.lookup("DL::D")));
  EXPECT_TRUE(log.contains("DDS_XMLParticipant_narrow: Element \"D\" is not a XML Participant object")) << log.text();
  EXPECT_EQ(nullptr, DDS_XMLParticipant_narrow(nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: xml_object")) << log.text();
  EXPECT_FALSE(DDS_XMLParticipant_isXmlParticipantObject(nullptr));
  // The message quotes the condition that was met, not the one that should hold, with NULL written
  // out. "xmlObject == ((void *)0)" thus means that the argument was null.
  EXPECT_TRUE(log.contains("!precondition: xmlObject == ((void *)0)")) << log.text();
  // Having no base is an ordinary answer and not an error: null here means that base_name was not
  // given.
  EXPECT_EQ(nullptr, DDS_XMLParticipant_getBase(p));
  // This structure is never initialised. The one call that receives it passes a null participant
  // and is expected to fail, so there is nothing to finalize afterwards.
  DDS_DomainParticipantQos qos;
  EXPECT_FALSE(DDS_XMLParticipant_get_participant_qos(p, nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: participant_qos")) << log.text();
  EXPECT_FALSE(DDS_XMLParticipant_get_participant_qos(nullptr, &qos));
  EXPECT_EQ(nullptr, DDS_XMLParticipant_get_xml_topic(p, nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: xml_topic_name")) << log.text();
  EXPECT_EQ(nullptr, DDS_XMLParticipant_get_xml_register_type(p, nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: xml_registeredtype_name")) << log.text();
  EXPECT_EQ(nullptr, DDS_XMLParticipant_getXmlFirstElement(p, nullptr));
  EXPECT_TRUE(log.contains("!precondition: self == ((void *)0) || tagName == ((void *)0)")) << log.text();
  // The typed operation for register types reports through the precondition of the generic
  // iteration, which also lists the tag name. The publisher and data reader operations below check
  // their argument themselves and name it in a bad parameter message, so the expected texts
  // differ.
  EXPECT_EQ(nullptr, DDS_XMLParticipant_getNextXmlRegisterType(p, nullptr));
  EXPECT_TRUE(
      log.contains("!precondition: self == ((void *)0) || xmlObject == ((void *)0) || tagName == ((void *)0)"))
      << log.text();
  EXPECT_EQ(nullptr, DDS_XMLParticipant_getFirstXmlRegisterType(nullptr));
  EXPECT_TRUE(log.contains("!precondition: self == ((void *)0)")) << log.text();
  EXPECT_EQ(nullptr, DDS_XMLParticipant_get_next_xml_publisher(p, nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: xml_publisher")) << log.text();
  EXPECT_EQ(nullptr, DDS_XMLParticipant_get_next_xml_datareader(p, nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: xml_datareader")) << log.text();
  EXPECT_EQ(nullptr, DDS_XMLParticipant_getFirstXmlTopic(nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self")) << log.text();
}

// The chain runs from last through p19999 down to p0, 20001 participants in all. The topic, the
// register type, the publisher a and the domain reference exist on p0 alone, so finding any of
// them from last means crossing the entire chain.
TEST(XmlConfigParticipant, TwentyThousandChainedParticipantsAreWalkedWithoutRecursion) {
  constexpr int kDepth = 20000;
  std::string body = std::string(kDomains) +
                     "<domain_participant_library name=\"PL\">\n<domain_participant name=\"p0\" "
                     "domain_ref=\"DL::Missing\"><register_type name=\"r0\" type_ref=\"Foo\"/>"
                     "<topic name=\"t0\" register_type_ref=\"r0\"/><publisher name=\"a\"/>"
                     "<publisher name=\"b\"/></domain_participant>\n";
  // Starts at 1 because p0 is written by hand above. Each participant names the one before it, so
  // a base always stands earlier in the document than the participant that uses it.
  for (int i = 1; i < kDepth; ++i) {
    body += "<domain_participant name=\"p" + std::to_string(i) + "\" base_name=\"p" + std::to_string(i - 1) +
            "\"/>\n";
  }
  // The last participant redefines b and gives its own id.
  body += "<domain_participant name=\"last\" base_name=\"p" + std::to_string(kDepth - 1) +
          "\" domain_id=\"5\"><publisher name=\"b\"/></domain_participant>\n";
  body += "</domain_participant_library>";
  ConfigTree tree;
  ASSERT_TRUE(tree.parse(body));
  DDS_XMLParticipant *last = tree.participant("PL::last");
  // p19999 is the direct base of last. It has no id of its own and neither has anything below it,
  // so its id look-up goes all the way to p0, while the one for last ends at once with 5.
  DDS_XMLParticipant *mid = tree.participant("PL::p19999");
  ASSERT_NE(nullptr, last);
  ASSERT_NE(nullptr, mid);
  // The walks run on a thread with a small stack: a walk that recursed once per base would not
  // fit in it.
  struct Walk {
    DDS_XMLParticipant *last = nullptr;
    DDS_XMLParticipant *mid = nullptr;
    // The starting values are ones the walks should not produce: -7 where 5 and 0 are expected, an
    // address of 1 where null is expected, and null where an object is expected. A step that did
    // not run is then seen as a failure. The made-up addresses are compared but not dereferenced.
    DDS_Long lastId = -7;
    DDS_Long midId = -7;
    DDS_XMLDomain *domain = reinterpret_cast<DDS_XMLDomain *>(1);
    DDS_XMLObject *publisher = nullptr;
    DDS_XMLObject *topic = nullptr;
    DDS_XMLObject *absent = reinterpret_cast<DDS_XMLObject *>(1);
    std::vector<std::string> publishers;
    std::vector<std::string> registerTypes;
  } walk;
  walk.last = last;
  walk.mid = mid;
  // The thread function just stores results. The checks are made after the join, on the test's own
  // thread.
  auto run = [](void *argument) -> void * {
    Walk *w = static_cast<Walk *>(argument);
    w->lastId = DDS_XMLParticipant_get_domain_id(w->last);
    w->midId = DDS_XMLParticipant_get_domain_id(w->mid);
    w->domain = DDS_XMLParticipant_get_xml_domain(w->last);
    w->publisher = reinterpret_cast<DDS_XMLObject *>(DDS_XMLParticipant_getXmlPublisher(w->last, "a"));
    w->topic = reinterpret_cast<DDS_XMLObject *>(DDS_XMLParticipant_get_xml_topic(w->last, "t0"));
    w->absent = reinterpret_cast<DDS_XMLObject *>(DDS_XMLParticipant_get_xml_topic(w->last, "absent"));
    w->publishers = iterate(w->last, "publisher");
    w->registerTypes = iterate(w->last, "register_type");
    return nullptr;
  };
  // Installed before the thread starts, because the messages checked below are logged from that
  // thread and not from this one.
  ApiLogCapture log;
  pthread_attr_t attributes;
  ASSERT_EQ(0, pthread_attr_init(&attributes));
  // 256 * 1024 is 262144 bytes, which for 20000 nested calls leaves about 13 bytes each, less than
  // a return address and a saved frame pointer take on a 64-bit platform.
  ASSERT_EQ(0, pthread_attr_setstacksize(&attributes, 256 * 1024));
  pthread_t thread;
  ASSERT_EQ(0, pthread_create(&thread, &attributes, run, &walk));
  // The join has to come before the results are read and before walk goes out of scope, since the
  // thread writes into this function's stack frame.
  ASSERT_EQ(0, pthread_join(thread, nullptr));
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(5, walk.lastId);
  // There is no id in the chain, and the domain that p0 refers to does not exist, so the fallback
  // of 0 applies.
  EXPECT_EQ(0, walk.midId);
  EXPECT_EQ(nullptr, walk.domain);
  EXPECT_EQ(tree.lookup("PL::p0::a"), walk.publisher);
  EXPECT_EQ(tree.lookup("PL::p0::t0"), walk.topic);
  EXPECT_EQ(nullptr, walk.absent);
  EXPECT_TRUE(log.contains("XML Topic \"absent\" not found in XML Participant \"p0\"")) << log.text();
  // The message names p0, which holds the reference, and not last, on which the domain was asked
  // for.
  EXPECT_TRUE(log.contains("XML Domain \"DL::Missing\" not found referred by XML Participant \"p0\"")) << log.text();
  // The redefined b comes first and hides the b of p0, leaving a as the inherited element. The
  // 19999 participants in between contribute nothing and have to be passed without ending the
  // iteration.
  EXPECT_EQ((std::vector<std::string>{"last.b", "p0.a"}), walk.publishers);
  EXPECT_EQ((std::vector<std::string>{"p0.r0"}), walk.registerTypes);
}

// ---------------------------------------------------------------------------------------------
// Through the configuration parser and its built-in document type definition
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigParticipant, ConfigurationParserWithTheBuiltInDefinition) {
  ASSERT_TRUE(g_monitoring);
  const int64_t before = heapBlocksInUse();
  {
    // This text goes straight to the configuration parser, so it brings its own dds root and its
    // line numbers count from the literal itself. It combines the earlier topics in one base and
    // one derived participant: inherited domain, own id, memory settings, redefined publishers and
    // own QoS.
    const char *const kDocument = R"(<dds>
  <domain_library name="DL">
    <domain name="D" domain_id="9"><register_type name="RT" type_ref="Foo"/>
      <topic name="T" register_type_ref="RT"/></domain>
  </domain_library>
  <domain_participant_library name="PL">
    <domain_participant name="B" domain_ref="DL::D">
      <memory_management><sample_buffer_min_size>LENGTH_UNLIMITED</sample_buffer_min_size>
        <sample_buffer_trim_to_size>true</sample_buffer_trim_to_size></memory_management>
      <publisher name="p1"/><publisher name="p2"/><publisher name="p3"/>
    </domain_participant>
    <domain_participant name="D" base_name="B" domain_id="3">
      <publisher name="p2"/><publisher name="q"/>
      <participant_qos><entity_factory><autoenable_created_entities>false</autoenable_created_entities>
      </entity_factory></participant_qos>
    </domain_participant>
  </domain_participant_library>
</dds>
)";
    DDS_XMLParser *parser = DDS_XMLParser_new();
    ASSERT_NE(nullptr, parser);
    // The parser takes the document as an array of strings with a count; here the whole text is a
    // single piece.
    const char *pieces[] = {kDocument};
    DDS_XMLObject *root = DDS_XMLParser_parse_from_string(parser, nullptr, 0, pieces, 1, nullptr);
    ASSERT_NE(nullptr, root);
    DDS_XMLObject *object = korvane::test::XmlQosParser_lookup(root, "PL::D");
    ASSERT_NE(nullptr, object);
    DDS_XMLParticipant *d = DDS_XMLParticipant_narrow(object);
    ASSERT_NE(nullptr, d);
    // D gives 3 itself, which wins over the 9 of the domain inherited from B.
    EXPECT_EQ(3, DDS_XMLParticipant_get_domain_id(d));
    DDS_XMLDomain *domain = DDS_XMLParticipant_get_xml_domain(d);
    ASSERT_NE(nullptr, domain);
    // T is defined in the domain and in neither participant, so this passes through D, B and B's
    // domain reference.
    EXPECT_EQ(korvane::test::XmlQosParser_lookup(root, "DL::D::T"),
              reinterpret_cast<DDS_XMLObject *>(DDS_XMLParticipant_get_xml_topic(d, "T")));
    EXPECT_EQ((std::vector<std::string>{"D.p2", "D.q", "B.p1", "B.p3"}), iterate(d, "publisher"));
    DDS_XMLParticipant *b = DDS_XMLParticipant_getBase(d);
    ASSERT_NE(nullptr, b);
    // -1 is what LENGTH_UNLIMITED stands for, but also the default, so it is the flag on the next
    // line that shows the memory_management element was really read.
    EXPECT_EQ(-1, b->sample_buffer_min_size);
    EXPECT_TRUE(b->sample_buffer_trim_to_size);
    DDS_DomainParticipantQos qos;
    ASSERT_TRUE(participantQos(d, &qos));
    EXPECT_FALSE(qos.entity_factory.autoenable_created_entities);
    DDS_DomainParticipantQos_finalize(&qos);
    // The tree is released through the parser that built it, so this comes before the parser is
    // deleted. The pointers taken from it, among them object, d, b and domain, are not valid after
    // this line.
    DDS_XMLParser_freeDOM(parser, root);

    // -2 is refused, and the document with it.
    const std::string refused = std::string(kDocument).replace(std::string(kDocument).find("LENGTH_UNLIMITED"),
                                                               16, "-2");
    const char *refusedPieces[] = {refused.c_str()};
    ApiLogCapture log;
    // The same parser is used again after a successful parse. A refused document gives a null
    // root, so there is no tree to release for it.
    EXPECT_EQ(nullptr, DDS_XMLParser_parse_from_string(parser, nullptr, 0, refusedPieces, 1, nullptr));
    EXPECT_TRUE(log.contains("Parse error at line 8: sample_buffer_min_size cannot be a negative number"))
        << log.text();
    DDS_XMLParser_delete(parser);
  }
  // Covers the accepted document, the refused one and the parser itself, which was deleted inside
  // the block.
  EXPECT_EQ(before, heapBlocksInUse());
}

}  // namespace
