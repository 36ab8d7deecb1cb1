// The domain and register-type elements and the domain and participant libraries, read from
// documents through the test parser with the application classes registered beside its QoS and
// type classes.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_config_tree.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_domain.h"
#include "api/xml/xml_library.h"
#include "api/xml/xml_participant_config.h"
#include "api/xml/xml_topic_config.h"
#include "korvane/dds_typecode.h"
#include "platform/heap_monitor.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::heapBlocksInUse;

// Evaluated while the globals are initialized, so monitoring starts before the test bodies run.
// Tests that compare block counts assert it first, because their counts mean nothing without it.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

using korvane::test::xmlObjectName;
using korvane::test::XmlConfigClassRow;

// The library tags beside the domain and participant classes that the documents of this test use.
const XmlConfigClassRow kLibraryRows[] = {
    {"participant_library", DDS_XMLParticipantLibrary_on_start_tag, DDS_XMLParticipantLibrary_on_end_tag,
     DDS_XMLParticipantLibrary_new, DDS_XMLParticipantLibrary_delete},
    {"application", DDS_XMLParticipantLibrary_on_start_tag, DDS_XMLParticipantLibrary_on_end_tag,
     DDS_XMLParticipantLibrary_new, DDS_XMLParticipantLibrary_delete},
};

// A parsed document and its parser, with the domains by name.
class ConfigTree : public korvane::test::XmlConfigTree {
 public:
  // The domain library, domain, register type, topic, participant library and participant classes.
  ConfigTree() : XmlConfigTree(std::span(korvane::test::kXmlConfigClassRows).first(6), kLibraryRows) {}
  // Returns null both for a name that is absent and for an element of another kind. The kind is
  // tested with isXmlDomainObject rather than narrow, which would log a warning into whatever
  // capture the test holds; null is sorted out first because that check logs on null too.
  DDS_XMLDomain *domain(const char *name) const {
    DDS_XMLObject *object = lookup(name);
    return object != nullptr && DDS_XMLDomain_isXmlDomainObject(object) ? reinterpret_cast<DDS_XMLDomain *>(object)
                                                                         : nullptr;
  }
};

// "owner.name" of every element the iteration over tag yields, in order.
std::vector<std::string> iterate(DDS_XMLDomain *domain, const char *tag) {
  // Supplies the domain's own first and next functions to the shared helper, so the order and the
  // skipping of overridden elements come from the code under test.
  return korvane::test::xmlElementsByTag(domain, tag, DDS_XMLDomain_getXmlFirstElement, DDS_XMLDomain_getNextXmlElement);
}

// ---------------------------------------------------------------------------------------------
// Domain ids and bases
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigDomain, DomainIdFromAttributeOrBase) {
  ASSERT_TRUE(g_monitoring);
  // The count is taken outside the inner block and compared after it, when the destructor of the
  // tree has run.
  const int64_t before = heapBlocksInUse();
  {
    ConfigTree tree;
    // G reaches the 7 through two steps, G to B to A. C and E state an id of their own and ignore
    // the base's: E gets 0 from RTPS_AUTO_ID although D has 16. F has neither id nor base and gets
    // 0. H holds the largest signed 32-bit value.
    ASSERT_TRUE(tree.parse(R"(<domain_library name="L">
        <domain name="A" domain_id="7"/>
        <domain name="B" base_name="A"/>
        <domain name="C" base_name="A" domain_id="5"/>
        <domain name="D" domain_id="0x10"/>
        <domain name="E" base_name="D" domain_id="RTPS_AUTO_ID"/>
        <domain name="F"/>
        <domain name="G" base_name="B"/>
        <domain name="H" domain_id="2147483647"/>
      </domain_library>)"));
    // The base column names the direct base only: for G that is B, even though the id comes from
    // A.
    const struct {
      const char *name;
      DDS_UnsignedLong id;
      const char *base;
    } kCases[] = {{"L::A", 7, nullptr}, {"L::B", 7, "A"}, {"L::C", 5, "A"}, {"L::D", 16, nullptr},
                  {"L::E", 0, "D"},     {"L::F", 0, nullptr}, {"L::G", 7, "B"},
                  {"L::H", 2147483647, nullptr}};
    for (const auto &c : kCases) {
      DDS_XMLDomain *domain = tree.domain(c.name);
      ASSERT_NE(nullptr, domain) << c.name;
      EXPECT_EQ(c.id, DDS_XMLDomain_get_domain_id(domain)) << c.name;
      DDS_XMLDomain *base = DDS_XMLDomain_getBase(domain);
      // Both sides turn a missing base into "(null)", so one comparison covers domains with and
      // without a base, and the base's name is read only when there is one.
      EXPECT_EQ(std::string(c.base == nullptr ? "(null)" : c.base),
                base == nullptr ? std::string("(null)") : xmlObjectName(&base->parent))
          << c.name;
    }
  }
  EXPECT_EQ(before, heapBlocksInUse());
}

TEST(XmlConfigDomain, BadDomainsFailTheParse) {
  // Three ways to fail: an id that is no number, a base that exists but is a QoS library, and a
  // base that does not exist. Each case lists the cause and the messages of the callers that pass
  // the failure on.
  const struct {
    const char *body;
    std::vector<const char *> messages;
  } kCases[] = {
      {R"(<domain_library name="L"><domain name="A" domain_id="seven"/></domain_library>)",
       {"integer expected", "!init XML Domain object"}},
      {R"(<qos_library name="Q"/><domain_library name="L"><domain name="A" base_name="Q"/></domain_library>)",
       {"DDS_XMLDomain_narrow:Element \"Q\" is not a XML Domain object", "!get Base",
        "!init XML Domain object"}},
      {R"(<domain_library name="L"><domain name="A" base_name="Nowhere"/></domain_library>)",
       {"Nowhere", "!init XML Domain object"}},
  };
  for (const auto &c : kCases) {
    ASSERT_TRUE(g_monitoring);
    const int64_t before = heapBlocksInUse();
    {
      // Declared before the tree and therefore destroyed after it, so the capture spans the whole
      // life of the tree.
      ApiLogCapture log;
      ConfigTree tree;
      EXPECT_FALSE(tree.parse(c.body)) << c.body;
      // Only the presence of each message is checked, not the order in which they were logged.
      for (const char *message : c.messages) {
        EXPECT_TRUE(log.contains(message)) << c.body << " lacks " << message << "\n" << log.text();
      }
    }
    // A parse that stops halfway must give back what it had already built, including the elements
    // completed before the failing one.
    EXPECT_EQ(before, heapBlocksInUse()) << c.body;
  }
}

// ---------------------------------------------------------------------------------------------
// Iteration with overrides
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigDomain, IterationYieldsOwnThenInheritedNotOverridden) {
  ConfigTree tree;
  // The domains form the chains B to A, Q to P, and Empty to Z to Y to X. In A and B a register
  // type stands between topics, so a walk by tag has to step over siblings with other tags instead
  // of stopping at the first one.
  ASSERT_TRUE(tree.parse(R"(<domain_library name="L">
      <domain name="A">
        <topic name="t2" register_type_ref="R"/><topic name="t3" register_type_ref="R"/><register_type name="r1"/><topic name="t4" register_type_ref="R"/>
      </domain>
      <domain name="B" base_name="A">
        <topic name="t1" register_type_ref="R"/><register_type name="t3x"/><topic name="t2" register_type_ref="R"/>
      </domain>
      <domain name="P"><topic name="t1" register_type_ref="R"/><topic name="t2" register_type_ref="R"/><topic name="t3" register_type_ref="R"/></domain>
      <domain name="Q" base_name="P"><topic name="t1" register_type_ref="R"/><topic name="t2" register_type_ref="R"/></domain>
      <domain name="X"><topic name="a1" register_type_ref="R"/><topic name="a2" register_type_ref="R"/><topic name="a3" register_type_ref="R"/></domain>
      <domain name="Y" base_name="X"><topic name="a2" register_type_ref="R"/><topic name="b1" register_type_ref="R"/></domain>
      <domain name="Z" base_name="Y"><topic name="a3" register_type_ref="R"/><topic name="c1" register_type_ref="R"/></domain>
      <domain name="Empty" base_name="Z"/>
      <domain name="None"/>
    </domain_library>)"));
  // For Z the walk gives its own a3 and c1, then Y's a2 and b1, then from X only a1: X's a2 is
  // hidden by Y and its a3 by Z. An element is thus checked against all domains nearer the start,
  // not just the next one. B's register type t3x does not hide A's topic t3.
  const struct {
    const char *domain;
    const char *tag;
    std::vector<std::string> expected;
  } kCases[] = {
      {"L::B", "topic", {"B.t1", "B.t2", "A.t3", "A.t4"}},
      {"L::A", "topic", {"A.t2", "A.t3", "A.t4"}},
      {"L::B", "register_type", {"B.t3x", "A.r1"}},
      // Consecutive overridden base elements are all skipped.
      {"L::Q", "topic", {"Q.t1", "Q.t2", "P.t3"}},
      // Overrides at every level of a chain of three.
      {"L::Z", "topic", {"Z.a3", "Z.c1", "Y.a2", "Y.b1", "X.a1"}},
      // A domain with nothing of its own yields its bases' elements.
      {"L::Empty", "topic", {"Z.a3", "Z.c1", "Y.a2", "Y.b1", "X.a1"}},
      {"L::None", "topic", {}},
      {"L::None", "register_type", {}},
  };
  // The starting domain is looked up afresh for each row, while the tree is shared; iterating must
  // leave it unchanged for the rows that follow.
  for (const auto &c : kCases) {
    DDS_XMLDomain *domain = tree.domain(c.domain);
    ASSERT_NE(nullptr, domain) << c.domain;
    EXPECT_EQ(c.expected, iterate(domain, c.tag)) << c.domain << " " << c.tag;
  }
  // The typed iterations are the same walks.
  DDS_XMLDomain *b = tree.domain("L::B");
  // The domain passed to the next call stays B for the whole walk, even once t belongs to A.
  // Starting from A instead would lose B's overrides, and A's t2 would come up as well.
  std::vector<std::string> topics;
  for (DDS_XMLTopic *t = DDS_XMLDomain_get_first_xml_topic(b); t != nullptr; t = DDS_XMLDomain_get_next_xml_topic(b, t)) {
    topics.push_back(xmlObjectName(reinterpret_cast<DDS_XMLObject *>(t)));
  }
  EXPECT_EQ((std::vector<std::string>{"t1", "t2", "t3", "t4"}), topics);
  // B's own t3x comes first, then r1 inherited from A. After the last element of the last base the
  // answer is null, which is what ends a loop.
  DDS_XMLRegisterType *first = DDS_XMLDomain_get_first_xml_register_type(b);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("t3x", xmlObjectName(&first->parent));
  DDS_XMLRegisterType *second = DDS_XMLDomain_get_next_xml_register_type(b, first);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ("r1", xmlObjectName(&second->parent));
  EXPECT_EQ(nullptr, DDS_XMLDomain_get_next_xml_register_type(b, second));
  // An element from outside the domain's chain has no next element there.
  EXPECT_EQ(nullptr, DDS_XMLDomain_getNextXmlElement(b, tree.lookup("L::P::t1"), "topic"));
  // The chain runs from a domain to its bases and never the other way: B is built on A, yet B's t1
  // is no part of A's chain.
  EXPECT_EQ(nullptr, DDS_XMLDomain_getNextXmlElement(tree.domain("L::A"), tree.lookup("L::B::t1"), "topic"));
}

// ---------------------------------------------------------------------------------------------
// Look-up by name
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigDomain, RegisterTypeLookUpWalksTheBaseAndStopsAtAnotherKind) {
  ConfigTree tree;
  // The name "shared" is a register type in A but a topic in B, so the nearer element has the
  // wrong kind.
  ASSERT_TRUE(tree.parse(R"(<domain_library name="L">
      <domain name="A"><register_type name="r"/><register_type name="shared"/></domain>
      <domain name="B" base_name="A"><topic name="shared" register_type_ref="R"/><register_type name="own"/></domain>
    </domain_library>)"));
  DDS_XMLDomain *b = tree.domain("L::B");
  ASSERT_NE(nullptr, b);
  DDS_XMLRegisterType *own = DDS_XMLDomain_getXmlRegisterType(b, "own");
  ASSERT_NE(nullptr, own);
  // Comparing addresses shows that the answer is the element in the tree itself, and from which
  // domain it came.
  EXPECT_EQ(tree.lookup("L::B::own"), &own->parent);
  // B has no "r", so the look-up goes on to A and returns A's element.
  DDS_XMLRegisterType *inherited = DDS_XMLDomain_getXmlRegisterType(b, "r");
  ASSERT_NE(nullptr, inherited);
  EXPECT_EQ(tree.lookup("L::A::r"), &inherited->parent);
  {
    // B's topic "shared" hides A's register type of that name: a warning and no answer.
    ApiLogCapture log;
    EXPECT_EQ(nullptr, DDS_XMLDomain_getXmlRegisterType(b, "shared"));
    EXPECT_TRUE(log.contains("Element \"shared\" is not a XML RegisterType object")) << log.text();
  }
  // Here the walk runs through both domains and finds nothing of any kind under the name.
  EXPECT_EQ(nullptr, DDS_XMLDomain_getXmlRegisterType(b, "missing"));
  {
    // A capture of its own keeps the count at exactly these two calls. One condition covers both
    // arguments, so a null domain and a null name log the same text, with null spelled ((void
    // *)0).
    ApiLogCapture log;
    EXPECT_EQ(nullptr, DDS_XMLDomain_getXmlRegisterType(nullptr, "r"));
    EXPECT_EQ(nullptr, DDS_XMLDomain_getXmlRegisterType(b, nullptr));
    EXPECT_EQ(2, log.count("self == ((void *)0) || xmlRegisterTypeName == ((void *)0)")) << log.text();
  }
}

TEST(XmlConfigDomain, TopicLookUpWalksTheBaseAndNamesTheLastDomain) {
  ConfigTree tree;
  // C has no children, so each look-up from it depends on the bases. "both" is a topic in B and in
  // A; "shadowed" is a topic in B over a register type in A.
  ASSERT_TRUE(tree.parse(R"(<domain_library name="L">
      <domain name="A"><topic name="ta" register_type_ref="R"/><topic name="both" register_type_ref="R"/><register_type name="shadowed"/></domain>
      <domain name="B" base_name="A"><topic name="both" register_type_ref="R"/><register_type name="rt"/><topic name="shadowed" register_type_ref="R"/></domain>
      <domain name="C" base_name="B"/>
    </domain_library>)"));
  DDS_XMLDomain *c = tree.domain("L::C");
  ASSERT_NE(nullptr, c);
  // Turns the topic into the object type that lookup returns, so the two addresses can be
  // compared.
  auto object = [](DDS_XMLTopic *topic) { return reinterpret_cast<DDS_XMLObject *>(topic); };
  // The nearest domain wins: "both" is answered by B although A has one too, while "ta" is reached
  // only after C and B have been asked.
  EXPECT_EQ(tree.lookup("L::B::both"), object(DDS_XMLDomain_getXmlTopic(c, "both")));
  EXPECT_EQ(tree.lookup("L::A::ta"), object(DDS_XMLDomain_getXmlTopic(c, "ta")));
  // B's topic is found first, so A's register type of the same name is never met. Asked from A
  // directly, as below, the same name gives nothing.
  EXPECT_EQ(tree.lookup("L::B::shadowed"), object(DDS_XMLDomain_getXmlTopic(c, "shadowed")));
  // Started after the successful look-ups, so the checks below see only messages of the failing
  // ones.
  ApiLogCapture log;
  // A register type of that name: the narrow's warning, and the base is not asked.
  EXPECT_EQ(nullptr, DDS_XMLDomain_getXmlTopic(tree.domain("L::A"), "shadowed"));
  EXPECT_EQ(nullptr, DDS_XMLDomain_getXmlTopic(c, "rt"));
  // Must stay ahead of the look-up of "missing", which logs this text. It tells the two failures
  // apart: an element of the wrong kind is not reported as not found.
  EXPECT_EQ(0, log.count("not found in XML Domain")) << log.text();
  // Not found anywhere: the warning names the topic and the domain without base.
  EXPECT_EQ(nullptr, DDS_XMLDomain_getXmlTopic(c, "missing"));
  // The walk goes C, B, A, and the message names A, where it ended, not C, where it began.
  EXPECT_TRUE(log.contains("DDS_XMLDomain_getXmlTopic:XML Topic \"missing\" not found in XML Domain \"A\""))
      << log.text();
  EXPECT_EQ(nullptr, DDS_XMLDomain_getXmlTopic(c, nullptr));
  EXPECT_TRUE(log.contains("self == ((void *)0) || xmlTopicName == ((void *)0)")) << log.text();
}

// ---------------------------------------------------------------------------------------------
// Register types
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigDomain, RegisteredNameAndDeprecatedKind) {
  ASSERT_TRUE(g_monitoring);
  // The comparison at the end covers the strings read from the child elements, the replaced
  // registered_name among them.
  const int64_t before = heapBlocksInUse();
  {
    // The deprecation warning is logged while the document is parsed, so the capture has to exist
    // before the tree does.
    ApiLogCapture log;
    ConfigTree tree;
    // The blanks around "Shown" are part of the input and must not reach the stored name.
    ASSERT_TRUE(tree.parse(R"(<domain_library name="L"><domain name="A">
        <register_type name="plain" type_ref="S"/>
        <register_type name="named" type_ref="S" kind="dynamicData">
          <registered_name>first</registered_name>
          <registered_name>  Shown  </registered_name>
          <signature>sig</signature>
        </register_type>
      </domain></domain_library>)"));
    // One warning for the one element that has a kind attribute. The attribute does not fail the
    // parse.
    EXPECT_EQ(1, log.count("XML attribute 'kind' in tag <register_type> is deprecated and will be ignored"))
        << log.text();
    auto *plain = DDS_XMLRegisterType_narrow(tree.lookup("L::A::plain"));
    auto *named = DDS_XMLRegisterType_narrow(tree.lookup("L::A::named"));
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, named);
    // Without a registered_name child the name attribute serves as the registered name.
    EXPECT_STREQ("plain", DDS_XMLRegisterType_get_registered_type_name(plain));
    // A second registered_name replaces the first (the first is freed: see the heap count).
    EXPECT_STREQ("Shown", DDS_XMLRegisterType_get_registered_type_name(named));
    // The reference is returned as written. This document defines no type S and still parses, so
    // type_ref is not resolved at that point.
    EXPECT_STREQ("S", DDS_XMLRegisterType_get_xml_type_name(named));
    EXPECT_STREQ("sig", named->signature);
  }
  EXPECT_EQ(before, heapBlocksInUse());
}

TEST(XmlConfigDomain, TypeCodeOfTheReferencedType) {
  ConfigTree tree;
  // The types cover a plain struct, one nested in a module, and a typedef; the last two register
  // types refer to nothing that exists and to nothing at all. All of them parse, and the
  // differences appear only when a type code is asked for.
  ASSERT_TRUE(tree.parse(R"(<types>
        <struct name="S"><member name="x" type="long"/></struct>
        <typedef name="T" type="long"/>
        <module name="M"><struct name="Inner"><member name="y" type="short"/></struct></module>
      </types>
      <domain_library name="L"><domain name="A">
        <register_type name="s" type_ref="S"/>
        <register_type name="inner" type_ref="M::Inner"/>
        <register_type name="alias" type_ref="T"/>
        <register_type name="missing" type_ref="Nope"/>
        <register_type name="none"/>
      </domain></domain_library>)"));
  // Looks the element up and narrows it in one step. The names used below all exist in the
  // document, so narrow gets an element each time.
  auto registerType = [&](const char *name) { return DDS_XMLRegisterType_narrow(tree.lookup(name)); };
  DDS_XMLRegisterType *s = registerType("L::A::s");
  ASSERT_NE(nullptr, s);
  // The first request resolves type_ref "S" through the tree; the checks after it show the result
  // stored in the typeCode field and returned again by the second call.
  DDS_TypeCode *code = DDS_XMLRegisterType_get_type_code(s);
  ASSERT_NE(nullptr, code);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_STREQ("S", DDS_TypeCode_name(code, &ex));
  EXPECT_EQ(DDS_TK_STRUCT, DDS_TypeCode_kind(code, &ex));
  // Kept after the first look-up.
  EXPECT_EQ(code, s->typeCode);
  EXPECT_EQ(code, DDS_XMLRegisterType_get_type_code(s));
  // A type inside a module is referenced by its scoped name, and the type code carries that full
  // name too, "M::Inner" and not "Inner".
  DDS_TypeCode *inner = DDS_XMLRegisterType_get_type_code(registerType("L::A::inner"));
  ASSERT_NE(nullptr, inner);
  EXPECT_STREQ("M::Inner", DDS_TypeCode_name(inner, &ex));

  // T does exist in the document, but as a typedef, and the register type yields no type code for
  // it.
  EXPECT_EQ(nullptr, DDS_XMLRegisterType_get_type_code(registerType("L::A::alias")));
  {
    ApiLogCapture log;
    EXPECT_EQ(nullptr, DDS_XMLRegisterType_get_type_code(registerType("L::A::missing")));
    // The warning names both ends of the broken reference, the type sought and the register type
    // that asked, so the faulty element can be found in a large document.
    EXPECT_TRUE(log.contains("XML TypeCode \"Nope\" not found referred by XML RegisterType \"missing\""))
        << log.text();
    EXPECT_TRUE(log.contains("!get XML TypeCode not found")) << log.text();
  }
  // With no type_ref there is nothing to look for: both the type code and the look-up of its
  // element come back null.
  DDS_XMLRegisterType *none = registerType("L::A::none");
  EXPECT_EQ(nullptr, DDS_XMLRegisterType_get_type_code(none));
  EXPECT_EQ(nullptr, DDS_XMLRegisterType_lookUpXmlTypeCode(none));
}

TEST(XmlConfigDomain, NarrowsAndArgumentChecks) {
  ConfigTree tree;
  // One domain and one register type are enough, as each serves as the element of the wrong kind
  // for the other's checks.
  ASSERT_TRUE(tree.parse(R"(<domain_library name="L"><domain name="A"><register_type name="r"/></domain>
      </domain_library>)"));
  DDS_XMLObject *domain = tree.lookup("L::A");
  DDS_XMLObject *registerType = tree.lookup("L::A::r");
  EXPECT_TRUE(DDS_XMLDomain_isXmlDomainObject(domain));
  EXPECT_FALSE(DDS_XMLDomain_isXmlDomainObject(registerType));
  EXPECT_TRUE(DDS_XMLRegisterType_isXmlRegisterTypeObject(registerType));
  EXPECT_FALSE(DDS_XMLRegisterType_isXmlRegisterTypeObject(domain));
  // One capture serves the rest of the test, so the messages add up. Checks that count must stand
  // before later calls that log the same text.
  ApiLogCapture log;
  // Unlike the isXml checks above, narrow names the offending element in a warning when the kind
  // does not fit.
  EXPECT_EQ(nullptr, DDS_XMLDomain_narrow(registerType));
  EXPECT_TRUE(log.contains("DDS_XMLDomain_narrow:Element \"r\" is not a XML Domain object")) << log.text();
  EXPECT_EQ(nullptr, DDS_XMLRegisterType_narrow(domain));
  EXPECT_TRUE(log.contains("Element \"A\" is not a XML RegisterType object")) << log.text();
  EXPECT_EQ(nullptr, DDS_XMLDomain_narrow(nullptr));
  EXPECT_FALSE(DDS_XMLDomain_isXmlDomainObject(nullptr));
  // One message from narrow and one from the kind check. The condition logged further down by
  // getNextXmlElement contains this text as well, so the count would be 3 if taken after that
  // call.
  EXPECT_EQ(2, log.count("xmlObject == ((void *)0)")) << log.text();
  // A null domain gives 0, the same value as a domain without an id, so a caller cannot tell the
  // two apart by the result.
  EXPECT_EQ(0u, DDS_XMLDomain_get_domain_id(nullptr));
  EXPECT_EQ(nullptr, DDS_XMLRegisterType_get_registered_type_name(nullptr));
  // The typed next functions report a null element as a bad parameter, by the parameter's name,
  // while the general ones below log the condition that failed.
  EXPECT_EQ(nullptr, DDS_XMLDomain_get_next_xml_register_type(reinterpret_cast<DDS_XMLDomain *>(domain), nullptr));
  EXPECT_EQ(nullptr, DDS_XMLDomain_get_next_xml_topic(reinterpret_cast<DDS_XMLDomain *>(domain), nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: xml_registeredtype")) << log.text();
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: xml_topic")) << log.text();
  // The domain is valid here and only the tag is null, so it is the second half of the condition
  // that refuses the call.
  EXPECT_EQ(nullptr, DDS_XMLDomain_getXmlFirstElement(reinterpret_cast<DDS_XMLDomain *>(domain), nullptr));
  EXPECT_TRUE(log.contains("self == ((void *)0) || tagName == ((void *)0)")) << log.text();
  EXPECT_EQ(nullptr, DDS_XMLDomain_getNextXmlElement(reinterpret_cast<DDS_XMLDomain *>(domain), nullptr, "topic"));
  EXPECT_TRUE(log.contains("self == ((void *)0) || xmlObject == ((void *)0) || tagName == ((void *)0)"))
      << log.text();
  // Every argument is null, yet the message speaks of attr alone: the attribute list is checked on
  // its own.
  EXPECT_EQ(nullptr, DDS_XMLDomain_new(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, DDS_XMLRegisterType_new(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(2, log.count("attr == ((void *)0)")) << log.text();
}

// ---------------------------------------------------------------------------------------------
// Long base chains
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigDomain, TwentyThousandChainedDomainsAreWalkedWithoutRecursion) {
  // Deep enough that one call per base would need far more stack than the walking thread gets.
  constexpr int kDepth = 20000;
  // Only d0 has an id, a register type and topics, so each answer expected below has to come from
  // the far end of the chain.
  std::string body = "<domain_library name=\"L\">\n<domain name=\"d0\" domain_id=\"42\">"
                     "<register_type name=\"r0\"/><topic name=\"t0\" register_type_ref=\"R\"/><topic name=\"t1\" register_type_ref=\"R\"/></domain>\n";
  // Each domain names the one before it as its base, which therefore already stands earlier in the
  // document. With "last" added, the chain has 20001 domains.
  for (int i = 1; i < kDepth; ++i) {
    body += "<domain name=\"d" + std::to_string(i) + "\" base_name=\"d" + std::to_string(i - 1) + "\"/>\n";
  }
  // The last domain overrides t1.
  body += "<domain name=\"last\" base_name=\"d" + std::to_string(kDepth - 1) + "\"><topic name=\"t1\" register_type_ref=\"R\"/></domain>\n";
  body += "</domain_library>";
  ConfigTree tree;
  ASSERT_TRUE(tree.parse(body));
  DDS_XMLDomain *last = tree.domain("L::last");
  ASSERT_NE(nullptr, last);
  // The 42 is written on d0 alone, so it has come down through 20000 bases.
  EXPECT_EQ(42u, DDS_XMLDomain_get_domain_id(last));
  // The walks run on a thread with a small stack: a walk that recursed once per base would not
  // fit in it.
  struct Walk {
    // Carries the input and the results through the single pointer a thread function receives. The
    // thread writes the results, and the test reads them only after the join.
    DDS_XMLDomain *last = nullptr;
    DDS_XMLObject *registerType = nullptr;
    // Starts as a non-null marker that is never dereferenced. Were it null from the start, the
    // check for null could not tell a failed look-up from one that never ran.
    DDS_XMLObject *absent = reinterpret_cast<DDS_XMLObject *>(1);
    std::vector<std::string> topics;
    std::vector<std::string> registerTypes;
    DDS_XMLObject *topic = nullptr;
  } walk;
  walk.last = last;
  // A lambda without captures converts to the function pointer pthread_create wants. It only
  // records results, since the ASSERT macros return without a value and cannot be used in a
  // function returning a pointer.
  auto run = [](void *argument) -> void * {
    Walk *w = static_cast<Walk *>(argument);
    DDS_XMLRegisterType *found = DDS_XMLDomain_getXmlRegisterType(w->last, "r0");
    w->registerType = found == nullptr ? nullptr : &found->parent;
    // A name that exists nowhere forces the look-up through the entire chain before it can answer
    // null.
    DDS_XMLRegisterType *absent = DDS_XMLDomain_getXmlRegisterType(w->last, "absent");
    w->absent = absent == nullptr ? nullptr : &absent->parent;
    w->topic = reinterpret_cast<DDS_XMLObject *>(DDS_XMLDomain_getXmlTopic(w->last, "t0"));
    // The iterations add a check for overrides at every step, so they are walked on the small
    // stack as well as the look-ups by name.
    w->topics = iterate(w->last, "topic");
    w->registerTypes = iterate(w->last, "register_type");
    return nullptr;
  };
  pthread_attr_t attributes;
  ASSERT_EQ(0, pthread_attr_init(&attributes));
  // 256 KiB shared among 20001 domains is about 13 bytes each, too little for a call frame per
  // domain.
  ASSERT_EQ(0, pthread_attr_setstacksize(&attributes, 256 * 1024));
  pthread_t thread;
  ASSERT_EQ(0, pthread_create(&thread, &attributes, run, &walk));
  // Both walk and the tree must outlive the thread; the join guarantees this and makes the results
  // visible here.
  ASSERT_EQ(0, pthread_join(thread, nullptr));
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(tree.lookup("L::d0::r0"), walk.registerType);
  EXPECT_EQ(nullptr, walk.absent);
  EXPECT_EQ(tree.lookup("L::d0::t0"), walk.topic);
  // The t1 of "last" hides the one in d0, 20000 bases away, and only d0's t0 is inherited.
  EXPECT_EQ((std::vector<std::string>{"last.t1", "d0.t0"}), walk.topics);
  EXPECT_EQ((std::vector<std::string>{"d0.r0"}), walk.registerTypes);
}

// ---------------------------------------------------------------------------------------------
// Libraries
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigLibrary, DomainLookUp) {
  ConfigTree tree;
  // The register type directly inside the library gives it a child that is not a domain.
  ASSERT_TRUE(tree.parse(R"(<domain_library name="L">
        <domain name="first" domain_id="1"/><domain name="second" domain_id="2"/>
        <register_type name="stray"/>
      </domain_library>)"));
  // This cast checks nothing; it holds because L is written as a domain_library just above.
  auto *library = reinterpret_cast<DDS_XMLDomainLibrary *>(tree.lookup("L"));
  ASSERT_NE(nullptr, library);
  DDS_XMLDomain *second = DDS_XMLDomainLibrary_getXmlDomain(library, "second");
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(2u, DDS_XMLDomain_get_domain_id(second));
  ApiLogCapture log;
  // Names are compared with case: "Second" does not find "second", and the warning names both the
  // domain asked for and the library searched.
  EXPECT_EQ(nullptr, DDS_XMLDomainLibrary_getXmlDomain(library, "Second"));
  EXPECT_TRUE(log.contains(
      "DDS_XMLDomainLibrary_getXmlDomain:XML Domain \"Second\" not found in XML DomainLibrary \"L\""))
      << log.text();
  // A child of another kind: the narrow's warning, and no answer.
  EXPECT_EQ(nullptr, DDS_XMLDomainLibrary_getXmlDomain(library, "stray"));
  EXPECT_TRUE(log.contains("Element \"stray\" is not a XML Domain object")) << log.text();
  EXPECT_EQ(nullptr, DDS_XMLDomainLibrary_getXmlDomain(nullptr, "first"));
  EXPECT_EQ(nullptr, DDS_XMLDomainLibrary_getXmlDomain(library, nullptr));
  // The null library and the null name fail the same condition, hence two equal messages.
  EXPECT_EQ(2, log.count("self == ((void *)0) || xmlDomainName == ((void *)0)")) << log.text();
}

TEST(XmlConfigLibrary, ParticipantLibraryTagsAndTheDeprecationWarning) {
  ASSERT_TRUE(g_monitoring);
  // Spans all three rows, so each library form must return its memory, whichever handlers built
  // it.
  const int64_t before = heapBlocksInUse();
  // Only the old tag participant_library is expected to warn.
  const struct {
    const char *tag;
    int warnings;
  } kCases[] = {{"participant_library", 1}, {"domain_participant_library", 0}, {"application", 0}};
  for (const auto &c : kCases) {
    ApiLogCapture log;
    // A new tree and a new capture per row let every document use the name P and keep one row's
    // warning out of the next row's count.
    ConfigTree tree;
    const std::string tag = c.tag;
    ASSERT_TRUE(tree.parse("<" + tag + " name=\"P\"><register_type name=\"x\"/></" + tag + ">")) << c.tag;
    DDS_XMLObject *library = tree.lookup("P");
    ASSERT_NE(nullptr, library) << c.tag;
    // The object keeps the tag it was written with, even though participant_library and
    // application share the same handlers in kLibraryRows.
    EXPECT_STREQ(c.tag, DDS_XMLObject_get_tag_name(library));
    EXPECT_EQ(1, DDS_XMLObject_get_child_count(library));
    // The count for application is 0 although it runs through the same functions as
    // participant_library, so the warning depends on the tag and not on the handler.
    EXPECT_EQ(c.warnings,
              log.count("DDS_XMLParticipantLibrary_initialize:XML tag <participant_library> is deprecated. It may be "
                        "removed in future versions"))
        << c.tag << "\n"
        << log.text();
  }
  EXPECT_EQ(before, heapBlocksInUse());
}

TEST(XmlConfigLibrary, ParticipantLookUp) {
  ConfigTree tree;
  // The domain library stands first so that D::A, which both participants refer to, is already in
  // the tree.
  ASSERT_TRUE(tree.parse(R"(<domain_library name="D"><domain name="A"/></domain_library>
      <domain_participant_library name="L">
        <domain_participant name="one" domain_ref="D::A"/>
        <domain_participant name="two" domain_ref="D::A"/>
        <register_type name="stray"/>
      </domain_participant_library>)"));
  // As with the domain library, the cast relies on the tag in the text above and checks nothing
  // itself.
  auto *library = reinterpret_cast<DDS_XMLParticipantLibrary *>(tree.lookup("L"));
  ASSERT_NE(nullptr, library);
  DDS_XMLParticipant *two = DDS_XMLParticipantLibrary_getXmlParticipant(library, "two");
  ASSERT_NE(nullptr, two);
  EXPECT_EQ(tree.lookup("L::two"), &two->parent);
  ApiLogCapture log;
  // The library has no child of this name at all, which is the case that logs the not-found
  // warning.
  EXPECT_EQ(nullptr, DDS_XMLParticipantLibrary_getXmlParticipant(library, "P"));
  EXPECT_TRUE(log.contains("DDS_XMLParticipantLibrary_getXmlParticipant:XML Participant \"P\" not found in XML "
                           "ParticipantLibrary \"L\""))
      << log.text();
  EXPECT_EQ(nullptr, DDS_XMLParticipantLibrary_getXmlParticipant(library, "stray"));
  // Still 1, from the look-up of "P": "stray" is found but has the wrong kind, and that is not
  // reported as not found.
  EXPECT_EQ(1, log.count("not found in XML ParticipantLibrary")) << log.text();
  EXPECT_EQ(nullptr, DDS_XMLParticipantLibrary_getXmlParticipant(nullptr, "one"));
  EXPECT_EQ(nullptr, DDS_XMLParticipantLibrary_getXmlParticipant(library, nullptr));
  EXPECT_EQ(2, log.count("self == ((void *)0) || xmlParticipantName == ((void *)0)")) << log.text();
}

TEST(XmlConfigLibrary, ArgumentChecks) {
  // No parser or tree is needed here, because each call is refused on its arguments.
  ApiLogCapture log;
  EXPECT_EQ(nullptr, DDS_XMLDomainLibrary_new(nullptr, nullptr, nullptr, nullptr));
  // Has to be checked before the next call, whose longer message contains this same text.
  EXPECT_TRUE(log.contains("attr == ((void *)0)")) << log.text();
  // Names and values alternate and a null ends the list. With a valid list the check on attr
  // passes, so the next condition, on the class, parent and context, is the one that fails.
  const char *attr[] = {"name", "P", nullptr};
  EXPECT_EQ(nullptr, DDS_XMLParticipantLibrary_new(nullptr, nullptr, attr, nullptr));
  EXPECT_TRUE(log.contains("extensionClass == ((void *)0) || parentObject == ((void *)0) || context == ((void *)0) "
                           "|| attr == ((void *)0)"))
      << log.text();
  // A null object is refused with false, which is how initialize reports failure, where the new
  // functions return null.
  EXPECT_FALSE(DDS_XMLDomainLibrary_initialize(nullptr, nullptr, nullptr, "x"));
  EXPECT_FALSE(DDS_XMLParticipantLibrary_initialize(nullptr, nullptr, nullptr, "x"));
  EXPECT_TRUE(log.contains("self == ((void *)0) || extensionClass == ((void *)0)")) << log.text();
}

}  // namespace
