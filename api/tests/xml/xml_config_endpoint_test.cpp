// The topic, publisher, subscriber, data writer and data reader elements of application
// documents, read through the test parser with the application classes registered beside its QoS
// and type classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_config_tree.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_domain.h"
#include "api/xml/xml_endpoint_config.h"
#include "api/xml/xml_library.h"
#include "api/xml/xml_participant_config.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_topic_config.h"
#include "platform/heap_monitor.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::heapBlocksInUse;
using korvane::test::xmlObjectName;

// Feeds small XML documents to the parser and checks the topic, publisher, subscriber, writer and
// reader elements it builds, through their C accessors. A test composes a document, usually with
// participantDocument, and hands it to withTree, which parses it into a ConfigTree, runs the
// test's lambda on it and compares heap block counts before and after. Elements are looked up by
// qualified names such as "A::P::T1", and expected messages are read from an ApiLogCapture. The
// last test drives the parser itself so that it can make allocations fail. This flag is set during
// static initialization, before the tests run, and the heap checks depend on it.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

// A parsed document and its parser, with the group, endpoint and topic elements by name.
class ConfigTree : public korvane::test::XmlConfigTree {
 public:
  // Null comes back both when the name is unknown and when it belongs to an element with another
  // tag, so tests assert on the pointer before reading its members.
  DDS_XMLTopic *topic(const char *name) const { return as<DDS_XMLTopic>(name, "topic"); }
  DDS_XMLPublisher *publisher(const char *name) const { return as<DDS_XMLPublisher>(name, "publisher"); }
  DDS_XMLSubscriber *subscriber(const char *name) const { return as<DDS_XMLSubscriber>(name, "subscriber"); }
  DDS_XMLDataWriter *writer(const char *name) const { return as<DDS_XMLDataWriter>(name, "data_writer"); }
  DDS_XMLDataReader *reader(const char *name) const { return as<DDS_XMLDataReader>(name, "data_reader"); }

 private:
  template <typename T>
  T *as(const char *name, const char *tag) const {
    DDS_XMLObject *object = lookup(name);
    // The tag must be compared before the cast below, since reinterpret_cast checks nothing: a
    // subscriber asked for as a publisher would otherwise be read through the wrong struct. The
    // cast also relies on the DDS_XMLObject part standing at the start of the element structs.
    if (object == nullptr || std::string(DDS_XMLObject_get_tag_name(object)) != tag) return nullptr;
    return reinterpret_cast<T *>(object);
  }
};

// Building a std::string from a null pointer is undefined, so null gets a visible text of its own.
// That also keeps null apart from an empty string, which the reader filter cases need: no filter
// gives a null expression, an empty expression element gives "".
std::string str(const char *text) { return text == nullptr ? "(null)" : text; }

// A participant library "A" with participant "P" (domain "D::Dom" holding topic "DomTopic") and
// the given children.
std::string participantDocument(const std::string &children, const std::string &before = "") {
  // The before text goes first, so a QoS profile passed there is parsed ahead of the participant.
  // T1 has a registered name that differs from its element name, "Square" against "T1", which lets
  // tests tell which of the two a lookup used. T2 has none and so goes by its own name. DomTopic
  // sits in the domain, not in the participant, and is reached through domain_ref.
  return before + R"(<domain_library name="D"><domain name="Dom" domain_id="3">
      <register_type name="RT" type_ref="T"/>
      <topic name="DomTopic" register_type_ref="RT"/>
    </domain></domain_library>
    <domain_participant_library name="A"><domain_participant name="P" domain_ref="D::Dom">
      <register_type name="PT" type_ref="T"/>
      <topic name="T1" register_type_ref="PT"><registered_name>Square</registered_name></topic>
      <topic name="T2" register_type_ref="PT"/>
      )" + children + R"(
    </domain_participant></domain_participant_library>)";
}

// Runs body against a parsed document, checks that the parse gives want, and that nothing stays
// allocated afterwards.
template <typename Body>
void withTree(const std::string &document, bool want, Body body) {
  // Without monitoring the block counts compared below would prove nothing, so the helper stops
  // here. A fatal assertion leaves just the function it is in: the calling test carries on after
  // withTree returns.
  ASSERT_TRUE(g_monitoring);
  const int64_t before = heapBlocksInUse();
  {
    // The inner scope destroys the tree before the second count is taken; otherwise its own blocks
    // would be reported as a leak.
    ConfigTree tree;
    // A wrong parse result returns at once, skipping both the body and the heap comparison. When a
    // failed parse is what the test wants, the body still runs, so it must cope with a tree that
    // lacks the elements. A fatal assertion inside the body returns from the lambda alone, and the
    // heap comparison is still made.
    ASSERT_EQ(want, tree.parse(document)) << document;
    body(tree);
  }
  EXPECT_EQ(before, heapBlocksInUse());
}

// ---------------------------------------------------------------------------------------------
// Topics
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigTopic, RegisteredNameAndTopicFilterOfNestedQos) {
  // Position matters in this document. The "before" QoS in T1 is read while the topic is still
  // known as "T1", and the "after" QoS once registered_name has made it "Square". The profiles
  // ahead of and behind the participant check that a topic's name does not reach topic_qos
  // elements outside a topic.
  withTree(R"(<qos_library name="Q"><qos_profile name="QP"><topic_qos/></qos_profile></qos_library>
      <domain_participant_library name="A"><domain_participant name="P">
        <register_type name="PT" type_ref="T"/>
        <topic name="T1" register_type_ref="PT">
          <topic_qos name="before"/>
          <registered_name>Square</registered_name>
          <topic_qos name="after"/>
        </topic>
        <topic name="T2" register_type_ref="PT"><topic_qos name="plain"/></topic>
        <topic name="T3" register_type_ref="PT">
          <registered_name>First</registered_name><registered_name>Second</registered_name>
        </topic>
      </domain_participant></domain_participant_library>
      <qos_library name="R"><qos_profile name="RP"><topic_qos/></qos_profile></qos_library>)",
           true, [](ConfigTree &tree) {
             DDS_XMLTopic *t1 = tree.topic("A::P::T1");
             DDS_XMLTopic *t2 = tree.topic("A::P::T2");
             DDS_XMLTopic *t3 = tree.topic("A::P::T3");
             ASSERT_NE(nullptr, t1);
             ASSERT_NE(nullptr, t2);
             ASSERT_NE(nullptr, t3);
             EXPECT_EQ("Square", str(DDS_XMLTopic_get_topic_name(t1)));
             EXPECT_EQ("T2", str(DDS_XMLTopic_get_topic_name(t2)));
             EXPECT_EQ("Second", str(DDS_XMLTopic_get_topic_name(t3)));  // the second replaces the first
             EXPECT_EQ("PT", str(DDS_XMLTopic_get_xml_register_type_name(t1)));
             // Pairs a QoS path with the topic filter expected on it. A null filter means none was
             // set, and it is compared as "(null)" through str.
             const struct {
               const char *qos;
               const char *filter;
             } kFilters[] = {{"A::P::T1::before", "T1"}, {"A::P::T1::after", "Square"},
                             {"A::P::T2::plain", "T2"},  {"Q::QP", nullptr},
                             {"R::RP", nullptr}};
             for (const auto &c : kFilters) {
               DDS_XMLObject *object = tree.lookup(c.qos);
               ASSERT_NE(nullptr, object) << c.qos;
               // The paths under a topic name the topic_qos element itself, while "Q::QP" and
               // "R::RP" name a profile, so for those the element has to be fetched as a child.
               // The tag decides which step applies.
               DDS_XMLObject *qos = std::string(DDS_XMLObject_get_tag_name(object)) == "topic_qos"
                                        ? object
                                        : DDS_XMLObject_get_first_child_with_tag(object, "topic_qos");
               ASSERT_NE(nullptr, qos) << c.qos;
               EXPECT_EQ(str(c.filter), str(DDS_XMLQos_get_topic_filter(reinterpret_cast<DDS_XMLQos *>(qos))))
                   << c.qos;
             }
             EXPECT_TRUE(DDS_XMLTopic_isQosPresent(t1));
             // T1 has two topic_qos children, and the accessor gives the first in document order.
             // This differs from registered_name, where the later element wins.
             EXPECT_EQ("before", xmlObjectName(DDS_XMLTopic_getXmlTopicQos(t1)));
             EXPECT_FALSE(DDS_XMLTopic_isQosPresent(t3));
             EXPECT_EQ(nullptr, DDS_XMLTopic_getXmlTopicQos(t3));
           });
}

// The topic has no register_type_ref, so its creation is refused and the whole document fails with
// it, not just the one element.
TEST(XmlConfigTopic, TopicWithoutRegisterTypeIsNotCreated) {
  ApiLogCapture log;
  withTree(R"(<domain_participant_library name="A"><domain_participant name="P">
        <topic name="T1"/></domain_participant></domain_participant_library>)",
           false, [](ConfigTree &) {});
  // The expected text is the failed condition as logged, with the null constant in its expanded
  // form. Renaming a parameter in that condition would change the message and break this check.
  EXPECT_TRUE(log.contains("self == ((void *)0) || xmlRegisterType == ((void *)0)")) << log.text();
  EXPECT_TRUE(log.contains("!init XML Topic object")) << log.text();
}

// The profile's topic_qos carries the filter "Square", so T1 can match it through its registered
// name but not through its element name. The three depths, 9 from the profile, 4 from the topic
// itself and 1 built in, show which source answered.
TEST(XmlConfigTopic, QosFromOwnElementDocumentDefaultOrBuiltIn) {
  const std::string profile = R"(<qos_library name="Q"><qos_profile name="Def" is_default_qos="true">
        <topic_qos topic_filter="Square"><history><depth>9</depth></history></topic_qos>
      </qos_profile></qos_library>)";
  const std::string own = R"(<topic name="Own" register_type_ref="PT">
        <topic_qos><history><depth>4</depth></history></topic_qos></topic>)";
  const struct {
    const char *topic;
    bool withProfile;
    DDS_Long depth;
    bool warning;
  } kCases[] = {
      {"A::P::T1", true, 9, true},    // the default profile is asked for the registered name
      {"A::P::Own", true, 4, false},  // an own topic_qos ignores the default profile
      {"A::P::T1", false, 1, false},  // no default profile: built-in defaults, no message
  };
  for (const auto &c : kCases) {
    ApiLogCapture log;
    withTree(participantDocument(own, c.withProfile ? profile : ""), true, [&](ConfigTree &tree) {
      DDS_XMLTopic *topic = tree.topic(c.topic);
      ASSERT_NE(nullptr, topic) << c.topic;
      DDS_TopicQos qos;
      ASSERT_EQ(DDS_RETCODE_OK, DDS_TopicQos_initialize(&qos));
      // 77 is none of the expected depths, so a getter that reports success without filling the
      // structure is caught.
      qos.history.depth = 77;
      // Drops what the parse logged, so the check for the default profile message sees just the
      // getter call below.
      log.clear();
      EXPECT_TRUE(DDS_XMLTopic_get_topic_qos(topic, &qos)) << c.topic;
      EXPECT_EQ(c.depth, qos.history.depth) << c.topic;
      // The message is expected in the profile case and must be absent in the other two, hence a
      // comparison with the flag. The entity is given by its fully qualified name, which starts
      // with "::".
      EXPECT_EQ(c.warning,
                log.contains(std::string("DDS_XMLTopic_get_topic_qos: Default QoS profile will be used for entity ") +
                             DDS_XMLObject_get_fully_qualified_name(&topic->parent)))
          << c.topic << "\n"
          << log.text();
      // Releases what the QoS structure holds before withTree takes its second heap count; left
      // out, it could show up as a leak of the parser.
      DDS_TopicQos_finalize(&qos);
    });
  }
}

// ---------------------------------------------------------------------------------------------
// Publishers and subscribers
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigPublisher, MultiplicityOfPublishersAndSubscribers) {
  // A count the signed member cannot hold is refused rather than wrapped.
  const char *const kRange = "integer in the interval [0,2147483647] expected";
  // The accepted rows cover decimal, hexadecimal and symbolic texts up to the largest signed
  // 32-bit value. The refused ones start one above it: 2147483648 and 0x80000000 are the same
  // number in two notations. 4294967295 would turn into -1 if it were cut to a signed 32-bit
  // value, and 99999999999 does not fit in 32 bits at all. "three" is no number, so it gets a
  // different message from the range errors.
  const struct {
    const char *attribute;  // null: absent
    bool parses;
    DDS_Long value;
    const char *error;  // the parse error of a refused text
  } kCases[] = {
      {nullptr, true, 1, nullptr},
      {"0x3", true, 3, nullptr},
      {"0", true, 0, nullptr},
      {"12", true, 12, nullptr},
      {"2147483647", true, 2147483647, nullptr},
      {"0x7fffffff", true, 2147483647, nullptr},
      {"DURATION_INFINITE_NSEC", true, 2147483647, nullptr},
      {"rtps_auto_id", true, 0, nullptr},
      {"three", false, 0, "integer expected"},
      {"2147483648", false, 0, kRange},
      {"0x80000000", false, 0, kRange},
      {"4294967295", false, 0, kRange},
      {"99999999999", false, 0, kRange},
      {"-1", false, 0, kRange},
      {"-2147483649", false, 0, kRange},
  };
  // Both group kinds run through the same table, so their multiplicity rules are held to be
  // identical.
  for (const char *tag : {"publisher", "subscriber"}) {
    for (const auto &c : kCases) {
      ApiLogCapture log;
      // An absent attribute must leave no text at all, which tests the default of 1;
      // multiplicity="" would be a different input.
      const std::string attribute =
          c.attribute == nullptr ? std::string() : std::string(" multiplicity=\"") + c.attribute + "\"";
      withTree(participantDocument(std::string("<") + tag + " name=\"G\"" + attribute + "/>"), c.parses,
               [&](ConfigTree &tree) {
                 // withTree calls the body after an expected parse failure too, when there is no
                 // group element to read.
                 if (!c.parses) return;
                 const DDS_Long got = std::string(tag) == "publisher"
                                          ? DDS_XMLPublisher_get_multiplicity(tree.publisher("A::P::G"))
                                          : DDS_XMLSubscriber_get_multiplicity(tree.subscriber("A::P::G"));
                 EXPECT_EQ(c.value, got) << tag << " " << str(c.attribute);
               });
      // Checked after withTree has returned, as the log outlives the tree. The error column is
      // null in the accepted rows and so is used just in this branch. Three messages are expected:
      // the position, the reason, and the element kind whose creation failed.
      if (!c.parses) {
        EXPECT_TRUE(log.contains("Parse error at line ")) << log.text();
        EXPECT_TRUE(log.contains(c.error)) << c.attribute << "\n" << log.text();
        EXPECT_TRUE(log.contains(std::string("!init XML ") + (std::string(tag) == "publisher" ? "Publisher" : "Subscriber") +
                                 " object"))
            << log.text();
      }
    }
  }
}

TEST(XmlConfigPublisher, ChildrenParentAndLookups) {
  // The QoS elements stand between the two writers and between the two readers on purpose:
  // iteration has to step over a sibling of another kind and not stop at it. R2 refers to a topic
  // of the domain, which the participant does not declare itself.
  withTree(participantDocument(R"(
      <publisher name="Pub">
        <data_writer name="W1" topic_ref="T1"/>
        <publisher_qos name="PQ"/>
        <data_writer name="W2" topic_ref="T2"/>
      </publisher>
      <subscriber name="Sub">
        <data_reader name="R1" topic_ref="T1"/>
        <subscriber_qos name="SQ"/>
        <data_reader name="R2" topic_ref="DomTopic"/>
      </subscriber>)"),
           true, [](ConfigTree &tree) {
             DDS_XMLPublisher *pub = tree.publisher("A::P::Pub");
             DDS_XMLSubscriber *sub = tree.subscriber("A::P::Sub");
             ASSERT_NE(nullptr, pub);
             ASSERT_NE(nullptr, sub);
             DDS_XMLObject *participant = tree.lookup("A::P");
             EXPECT_EQ(participant, reinterpret_cast<DDS_XMLObject *>(DDS_XMLPublisher_getParentXmlParticipant(pub)));
             EXPECT_EQ(participant, reinterpret_cast<DDS_XMLObject *>(DDS_XMLSubscriber_getParentXmlParticipant(sub)));

             std::vector<std::string> writers;
             // The next call takes both the publisher and the current writer, and the walk ends on
             // null. W1 then W2 is document order, with the QoS element "PQ" between them left
             // out.
             for (DDS_XMLDataWriter *w = DDS_XMLPublisher_get_first_xml_datawriter(pub); w != nullptr;
                  w = DDS_XMLPublisher_get_next_xml_datawriter(pub, w)) {
               writers.push_back(xmlObjectName(w));
             }
             EXPECT_EQ((std::vector<std::string>{"W1", "W2"}), writers);
             std::vector<std::string> readers;
             for (DDS_XMLDataReader *r = DDS_XMLSubscriber_get_first_xml_datareader(sub); r != nullptr;
                  r = DDS_XMLSubscriber_get_next_xml_datareader(sub, r)) {
               readers.push_back(xmlObjectName(r));
             }
             EXPECT_EQ((std::vector<std::string>{"R1", "R2"}), readers);

             EXPECT_EQ("W2", xmlObjectName(DDS_XMLPublisher_getXmlDataWriter(pub, "W2")));
             EXPECT_EQ("R1", xmlObjectName(DDS_XMLSubscriber_getXmlDataReader(sub, "R1")));
             EXPECT_EQ("PQ", xmlObjectName(DDS_XMLPublisher_getXmlPublisherQos(pub)));
             EXPECT_EQ("SQ", xmlObjectName(DDS_XMLSubscriber_getXmlSubscriberQos(sub)));
             EXPECT_TRUE(DDS_XMLPublisher_isQosPresent(pub));
             EXPECT_TRUE(DDS_XMLSubscriber_isQosPresent(sub));

             // Opened here so that messages from the parse are not part of it. It is not cleared
             // between the checks that follow, which works because their expected texts differ in
             // function, element name or kind.
             ApiLogCapture log;
             // The QoS child of that name is found and refused by the narrowing: no further search.
             EXPECT_EQ(nullptr, DDS_XMLPublisher_getXmlDataWriter(pub, "PQ"));
             EXPECT_TRUE(log.contains("DDS_XMLDataWriter_narrow:Element \"PQ\" is not a XML DataWriter object"))
                 << log.text();
             EXPECT_EQ(nullptr, DDS_XMLSubscriber_getXmlDataReader(sub, "SQ"));
             EXPECT_TRUE(log.contains("DDS_XMLDataReader_narrow:Element \"SQ\" is not a XML DataReader object"))
                 << log.text();
             // No child has this name, so the message comes from the lookup and names the
             // publisher. That is a different path from "PQ" above, where a child was found and
             // the narrowing refused it.
             EXPECT_EQ(nullptr, DDS_XMLPublisher_getXmlDataWriter(pub, "Nope"));
             EXPECT_TRUE(log.contains(
                 "DDS_XMLPublisher_getXmlDataWriter:XML DataWriter \"Nope\" not found in XML Publisher \"Pub\""))
                 << log.text();
             EXPECT_EQ(nullptr, DDS_XMLSubscriber_getXmlDataReader(sub, "Nope"));
             EXPECT_TRUE(log.contains(
                 "DDS_XMLSubscriber_getXmlDataReader:XML DataReader \"Nope\" not found in XML Subscriber \"Sub\""))
                 << log.text();
             // Case differs: not found.
             EXPECT_EQ(nullptr, DDS_XMLPublisher_getXmlDataWriter(pub, "w1"));

             // Narrowing and type tests across the kinds.
             EXPECT_EQ(nullptr, DDS_XMLPublisher_narrow(&sub->parent));
             EXPECT_TRUE(log.contains("DDS_XMLPublisher_narrow:Element \"Sub\" is not a XML Publisher object"));
             EXPECT_EQ(nullptr, DDS_XMLSubscriber_narrow(&pub->parent));
             EXPECT_TRUE(log.contains("DDS_XMLSubscriber_narrow:Element \"Pub\" is not a XML Subscriber object"));
             EXPECT_EQ(nullptr, DDS_XMLTopic_narrow(&pub->parent));
             EXPECT_TRUE(log.contains("DDS_XMLTopic_narrow:Element \"Pub\" is not a XML Topic object"));
             // Narrowing to the matching kind gives back the same address, so a pointer to the
             // parent member can be turned into the element and back.
             EXPECT_EQ(pub, DDS_XMLPublisher_narrow(&pub->parent));
             EXPECT_TRUE(DDS_XMLSubscriber_isXmlSubscriberObject(&sub->parent));
             EXPECT_FALSE(DDS_XMLSubscriber_isXmlSubscriberObject(&pub->parent));
           });
}

TEST(XmlConfigPublisher, GroupQosFallBacks) {
  // The profile sets autoenable_created_entities to false, the opposite of the built-in value.
  // That makes the flag a marker: false means the profile answered, true means it did not.
  const std::string profile = R"(<qos_library name="Q"><qos_profile name="Def" is_default_qos="true">
        <publisher_qos><entity_factory><autoenable_created_entities>false</autoenable_created_entities>
        </entity_factory></publisher_qos>
        <subscriber_qos><entity_factory><autoenable_created_entities>false</autoenable_created_entities>
        </entity_factory></subscriber_qos>
      </qos_profile></qos_library>)";
  // The groups with their own QoS set just a presentation flag and leave entity_factory alone, so
  // the test can see whether unset members are taken from the profile.
  const std::string groups = R"(<publisher name="Own"><publisher_qos><presentation><ordered_access>true</ordered_access>
        </presentation></publisher_qos></publisher>
      <publisher name="Pub"/><subscriber name="Sub"/>
      <subscriber name="OwnSub"><subscriber_qos><presentation><coherent_access>true</coherent_access>
        </presentation></subscriber_qos></subscriber>)";
  for (bool withProfile : {false, true}) {
    ApiLogCapture log;
    withTree(participantDocument(groups, withProfile ? profile : ""), true, [&](ConfigTree &tree) {
      DDS_PublisherQos pq;
      DDS_SubscriberQos sq;
      ASSERT_EQ(DDS_RETCODE_OK, DDS_PublisherQos_initialize(&pq));
      ASSERT_EQ(DDS_RETCODE_OK, DDS_SubscriberQos_initialize(&sq));
      // Discards parse messages before the getters run, since the checks below include some for
      // the absence of text.
      log.clear();
      ASSERT_TRUE(DDS_XMLPublisher_get_publisher_qos(tree.publisher("A::P::Own"), &pq));
      EXPECT_TRUE(pq.presentation.ordered_access);
      // Holds in both rounds. With the profile present, a merge of the two sources would have made
      // this false, so a group's own QoS element replaces the default profile as a whole.
      EXPECT_TRUE(pq.entity_factory.autoenable_created_entities);  // the profile is not asked
      EXPECT_FALSE(log.contains("Default QoS profile")) << log.text();
      ASSERT_TRUE(DDS_XMLSubscriber_get_subscriber_qos(tree.subscriber("A::P::OwnSub"), &sq));
      EXPECT_TRUE(sq.presentation.coherent_access);
      EXPECT_FALSE(log.contains("Default QoS profile")) << log.text();

      // Preset to true, the opposite of what is expected next, so that values left over in the
      // reused structures cannot pass for an answer.
      pq.presentation.ordered_access = 1;
      sq.presentation.coherent_access = 1;
      ASSERT_TRUE(DDS_XMLPublisher_get_publisher_qos(tree.publisher("A::P::Pub"), &pq));
      ASSERT_TRUE(DDS_XMLSubscriber_get_subscriber_qos(tree.subscriber("A::P::Sub"), &sq));
      EXPECT_FALSE(pq.presentation.ordered_access);  // refilled, not kept
      EXPECT_FALSE(sq.presentation.coherent_access);
      // The comparison with zero turns the DDS boolean into a bool that can be matched against
      // withProfile: without the profile the flag is true, with it false.
      EXPECT_EQ(!withProfile, pq.entity_factory.autoenable_created_entities != 0);
      EXPECT_EQ(!withProfile, sq.entity_factory.autoenable_created_entities != 0);
      EXPECT_EQ(withProfile,
                log.contains("DDS_XMLPublisher_get_publisher_qos: Default QoS profile will be used for entity ::A::P::Pub"))
          << log.text();
      EXPECT_EQ(withProfile, log.contains("DDS_XMLSubscriber_get_subscriber_qos: Default QoS profile will be used "
                                          "for entity ::A::P::Sub"))
          << log.text();
      DDS_PublisherQos_finalize(&pq);
      DDS_SubscriberQos_finalize(&sq);
    });
  }
}

// ---------------------------------------------------------------------------------------------
// Data readers and writers
// ---------------------------------------------------------------------------------------------

TEST(XmlConfigEndpoint, ReaderFilters) {
  // The filtered topic name is the topic_ref, "::" and the filter's name, or "filtered" if it has
  // none: "T1::f" against "T1::filtered". The topic's registered name "Square" plays no part. A
  // filter without a kind or with an empty expression does not count as a filter and has no class
  // name, yet its topic name and expression can still be read. The last row's parameters are out
  // of sorted order, which shows that document order is kept.
  const struct {
    const char *filter;  // the reader's children
    bool hasFilter;
    const char *className;
    const char *filteredTopicName;
    const char *expression;
    std::vector<std::string> parameters;
  } kCases[] = {
      {"", false, nullptr, nullptr, nullptr, {}},
      {R"(<filter kind="builtin.sql"><expression>x &gt; 1</expression></filter>)", true, "DDSSQL", "T1::filtered",
       "x > 1", {}},
      {R"(<filter name="f" kind="builtin.stringMatch"><expression>a*</expression></filter>)", true,
       "DDSSTRINGMATCH", "T1::f", "a*", {}},
      {R"(<filter name="n"><expression>x = 1</expression></filter>)", false, nullptr, "T1::n", "x = 1", {}},
      {R"(<filter kind="builtin.sql"><expression></expression></filter>)", false, nullptr, "T1::filtered", "", {}},
      {R"(<filter kind="builtin.sql"><expression>x = %0 or y = %1 or z = %2</expression>
          <parameter_list><param>'b'</param><param>2</param><param>'a'</param></parameter_list></filter>)",
       true, "DDSSQL", "T1::filtered", "x = %0 or y = %1 or z = %2", {"'b'", "2", "'a'"}},
  };
  for (const auto &c : kCases) {
    withTree(participantDocument(std::string("<data_reader name=\"R\" topic_ref=\"T1\">") + c.filter +
                                 "</data_reader>"),
             true, [&](ConfigTree &tree) {
               DDS_XMLDataReader *reader = tree.reader("A::P::R");
               ASSERT_NE(nullptr, reader) << c.filter;
               EXPECT_EQ(c.hasFilter, DDS_XmlDataReader_has_filter(reader) != 0) << c.filter;
               EXPECT_EQ(str(c.className), str(DDS_XmlDataReader_get_filter_name(reader))) << c.filter;
               EXPECT_EQ(str(c.filteredTopicName), str(DDS_XmlDataReader_get_filtered_topic_name(reader))) << c.filter;
               EXPECT_EQ(str(c.expression), str(DDS_XmlDataReader_get_filter_expression(reader))) << c.filter;
               // The sequence is expected even for a reader without a filter, in which case its
               // length is 0 and the loop below collects nothing.
               DDS_StringSeq *parameters = DDS_XmlDataReader_get_filter_parameters(reader);
               ASSERT_NE(nullptr, parameters);
               std::vector<std::string> got;
               for (DDS_Long i = 0; i < DDS_StringSeq_get_length(parameters); ++i) {
                 // The reference is the address of the string slot in the sequence, so it is
                 // dereferenced once to reach the text.
                 got.push_back(str(*DDS_StringSeq_get_reference(parameters, i)));
               }
               EXPECT_EQ(c.parameters, got) << c.filter;
             });
  }
  // A kind outside the two fails the document, and says so at its line.
  ApiLogCapture log;
  // Unlike a filter without a kind, which parses and is merely inactive, an unknown kind makes the
  // whole document fail.
  withTree(participantDocument(R"(<data_reader name="R" topic_ref="T1"><filter kind="other"/></data_reader>)"),
           false, [](ConfigTree &) {});
  EXPECT_TRUE(log.contains("filter kind not valid")) << log.text();
}

TEST(XmlConfigEndpoint, MultiplicityTopicAndParticipant) {
  // Two endpoints sit directly in the participant and two inside a publisher or subscriber.
  // Between them they cover a decimal, a symbolic, an absent and a hexadecimal multiplicity,
  // expected as 3, 0x7FFFFFFF, 1 and 16.
  withTree(participantDocument(R"(
      <data_writer name="W" topic_ref="T1" multiplicity="3"/>
      <data_reader name="R" topic_ref="DomTopic" multiplicity="DURATION_INFINITE_NSEC"/>
      <publisher name="Pub"><data_writer name="PW" topic_ref="T2"/></publisher>
      <subscriber name="Sub"><data_reader name="SR" topic_ref="T1" multiplicity="0x10"/></subscriber>)"),
           true, [](ConfigTree &tree) {
             DDS_XMLObject *participant = tree.lookup("A::P");
             DDS_XMLDataWriter *w = tree.writer("A::P::W");
             DDS_XMLDataReader *r = tree.reader("A::P::R");
             DDS_XMLDataWriter *pw = tree.writer("A::P::Pub::PW");
             DDS_XMLDataReader *sr = tree.reader("A::P::Sub::SR");
             // The four pointers are dereferenced below, so a failed lookup has to end the body
             // here.
             ASSERT_TRUE(w != nullptr && r != nullptr && pw != nullptr && sr != nullptr);
             EXPECT_EQ(3u, DDS_XMLDataWriter_get_multiplicity(w));
             EXPECT_EQ(0x7FFFFFFFu, DDS_XMLDataReader_get_multiplicity(r));
             EXPECT_EQ(1u, DDS_XMLDataWriter_get_multiplicity(pw));
             EXPECT_EQ(16u, DDS_XMLDataReader_get_multiplicity(sr));
             // This accessor returns the reference as written in the document, "T1", while the
             // topicName member read below holds the resolved name, "Square". Code that needs the
             // name of the topic itself must not mix up the two.
             EXPECT_EQ("T1", str(DDS_XMLDataWriter_get_xml_topic_name(w)));
             EXPECT_EQ("DomTopic", str(DDS_XMLDataReader_get_xml_topic_name(r)));
             EXPECT_EQ("Square", str(w->topicName));  // the referenced topic's registered name
             EXPECT_EQ("DomTopic", str(r->topicName));  // found through the participant's domain
             // T2 has no registered_name, so the resolved name falls back to the element name.
             EXPECT_EQ("T2", str(pw->topicName));
             // The result is the same participant for endpoints one level and two levels down, so
             // the lookup passes over an enclosing publisher or subscriber.
             for (DDS_XMLParticipant *p :
                  {DDS_XMLDataWriter_get_parent_xml_participant(w), DDS_XMLDataReader_get_parent_xml_participant(r),
                   DDS_XMLDataWriter_get_parent_xml_participant(pw),
                   DDS_XMLDataReader_get_parent_xml_participant(sr)}) {
               EXPECT_EQ(participant, reinterpret_cast<DDS_XMLObject *>(p));
             }
           });
}

TEST(XmlConfigEndpoint, BadReadersAndWritersFailTheParse) {
  // A row lists both the cause and the message of the element that failed because of it, so a
  // document that fails for another reason does not pass. The rows cover an unknown topic,
  // directly and inside a subscriber, an absent topic_ref and a multiplicity that is not a number.
  const struct {
    const char *children;
    std::vector<const char *> messages;
  } kCases[] = {
      {R"(<data_writer name="W" topic_ref="Nowhere"/>)", {"!get referred XMLTopic", "!init XML Writer object"}},
      {R"(<subscriber name="S"><data_reader name="R" topic_ref="Nowhere"/></subscriber>)",
       {"!get referred XMLTopic", "!init XML Reader object"}},
      {R"(<data_reader name="R"/>)",
       {"self == ((void *)0) || xmlTopicName == ((void *)0) || context == ((void *)0)", "!init XML Reader object"}},
      {R"(<data_writer name="W" topic_ref="T1" multiplicity="many"/>)",
       {"integer expected", "!init XML Writer object"}},
  };
  for (const auto &c : kCases) {
    // A fresh capture per row keeps a message from an earlier row, such as the repeated "!init XML
    // Reader object", from satisfying a later one.
    ApiLogCapture log;
    withTree(participantDocument(c.children), false, [](ConfigTree &) {});
    for (const char *message : c.messages) {
      EXPECT_TRUE(log.contains(message)) << c.children << " lacks " << message << "\n" << log.text();
    }
  }
  // A reader whose parent is no participant.
  ApiLogCapture log;
  withTree(R"(<qos_library name="Q"><data_reader name="R" topic_ref="T"/></qos_library>)", false,
           [](ConfigTree &) {});
  EXPECT_TRUE(log.contains("!get parent XMLParticipant")) << log.text();
}

TEST(XmlConfigEndpoint, NestedQosTakesTheTopicAndQosFallBacks) {
  // The filter "Square" fits T1's registered name and not T2, and the depths 9 and 8 differ so
  // that writer and reader answers cannot be confused.
  const std::string profile = R"(<qos_library name="Q"><qos_profile name="Def" is_default_qos="true">
        <datawriter_qos topic_filter="Square"><history><depth>9</depth></history></datawriter_qos>
        <datareader_qos topic_filter="Square"><history><depth>8</depth></history></datareader_qos>
      </qos_profile></qos_library>)";
  // The nested QoS elements carry no topic_filter, so one found on them must come from the
  // enclosing endpoint. The "after" element stands inside a publisher, behind several endpoints
  // that refer to topics, and shows whether a topic name is carried over to it.
  const std::string endpoints = R"(
      <data_writer name="OwnW" topic_ref="T1"><datawriter_qos><history><depth>5</depth></history></datawriter_qos>
      </data_writer>
      <data_reader name="OwnR" topic_ref="T1"><reader_qos><history><depth>6</depth></history></reader_qos>
      </data_reader>
      <data_writer name="W" topic_ref="T1"/>
      <data_reader name="R" topic_ref="T1"/>
      <data_writer name="W2" topic_ref="T2"/>
      <publisher name="Pub"><writer_qos name="after"/></publisher>)";
  for (bool withProfile : {false, true}) {
    ApiLogCapture log;
    withTree(participantDocument(endpoints, withProfile ? profile : ""), true, [&](ConfigTree &tree) {
      DDS_XMLDataWriter *ownW = tree.writer("A::P::OwnW");
      DDS_XMLDataReader *ownR = tree.reader("A::P::OwnR");
      ASSERT_TRUE(ownW != nullptr && ownR != nullptr);
      // The nested QoS elements take the referenced topic's name as their filter; after the
      // element the name is gone.
      DDS_XMLObject *wq = DDS_XMLDataWriter_getXmlDataWriterQos(ownW);
      DDS_XMLObject *rq = DDS_XMLDataReader_getXmlDataReaderQos(ownR);
      ASSERT_TRUE(wq != nullptr && rq != nullptr);
      EXPECT_EQ("Square", str(DDS_XMLQos_get_topic_filter(reinterpret_cast<DDS_XMLQos *>(wq))));
      EXPECT_EQ("Square", str(DDS_XMLQos_get_topic_filter(reinterpret_cast<DDS_XMLQos *>(rq))));
      DDS_XMLObject *after = tree.lookup("A::P::Pub::after");
      ASSERT_NE(nullptr, after);
      EXPECT_EQ("(null)", str(DDS_XMLQos_get_topic_filter(reinterpret_cast<DDS_XMLQos *>(after))));
      EXPECT_FALSE(DDS_XMLDataWriter_isQosPresent(tree.writer("A::P::W")));
      // W and OwnR give the two answers of the presence test: an endpoint that would take its QoS
      // from elsewhere reports false, one with a nested element true.
      EXPECT_TRUE(DDS_XMLDataReader_isQosPresent(ownR));

      DDS_DataWriterQos wqos;
      DDS_DataReaderQos rqos;
      ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriterQos_initialize(&wqos));
      ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReaderQos_initialize(&rqos));
      // The parse may have logged as well; the messages looked for below have to come from the QoS
      // getters.
      log.clear();
      ASSERT_TRUE(DDS_XMLDataWriter_get_datawriter_qos(ownW, &wqos));
      ASSERT_TRUE(DDS_XMLDataReader_get_datareader_qos(ownR, &rqos));
      EXPECT_EQ(5, wqos.history.depth);
      EXPECT_EQ(6, rqos.history.depth);
      // With the default profile present too, an endpoint's own QoS is used without consulting it,
      // so no message appears in either round.
      EXPECT_FALSE(log.contains("Default QoS profile")) << log.text();

      // The structures still hold 5 and 6 from the calls above. Without a profile the expected
      // depth is 1, so these checks also show that old contents are overwritten.
      ASSERT_TRUE(DDS_XMLDataWriter_get_datawriter_qos(tree.writer("A::P::W"), &wqos));
      ASSERT_TRUE(DDS_XMLDataReader_get_datareader_qos(tree.reader("A::P::R"), &rqos));
      EXPECT_EQ(withProfile ? 9 : 1, wqos.history.depth);
      EXPECT_EQ(withProfile ? 8 : 1, rqos.history.depth);
      EXPECT_EQ(withProfile, log.contains("DDS_XMLDataWriter_get_datawriter_qos: Default QoS profile will be used "
                                          "for entity ::A::P::W"))
          << log.text();
      EXPECT_EQ(withProfile, log.contains("DDS_XMLDataReader_get_datareader_qos: Default QoS profile will be used "
                                          "for entity ::A::P::R"))
          << log.text();
      // Another topic: the filtered profile element does not apply to it.
      ASSERT_TRUE(DDS_XMLDataWriter_get_datawriter_qos(tree.writer("A::P::W2"), &wqos));
      // In the round with the profile, wqos held 9 from writer W just before. T2 does not match
      // "Square", so the answer falls back to the built-in depth of 1 although a default profile
      // exists.
      EXPECT_EQ(1, wqos.history.depth);
      DDS_DataWriterQos_finalize(&wqos);
      DDS_DataReaderQos_finalize(&rqos);
    });
  }
}

TEST(XmlConfigEndpoint, NullArgumentsAreRefused) {
  ApiLogCapture log;
  // Left uninitialized because the null topic in the next call has to be refused before this
  // structure is used.
  DDS_TopicQos topicQos;
  EXPECT_FALSE(DDS_XMLTopic_get_topic_qos(nullptr, &topicQos));
  EXPECT_EQ(nullptr, DDS_XMLTopic_get_topic_name(nullptr));
  // Zero is the answer for a null publisher, but it is also what a document with multiplicity="0"
  // gives, so a caller cannot tell the two apart by the value.
  EXPECT_EQ(0, DDS_XMLPublisher_get_multiplicity(nullptr));
  EXPECT_EQ(nullptr, DDS_XmlDataReader_get_filter_name(nullptr));
  EXPECT_FALSE(DDS_XmlDataReader_has_filter(nullptr));
  EXPECT_EQ(nullptr, DDS_XMLDataReader_new(nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self")) << log.text();
  EXPECT_TRUE(log.contains("attr == ((void *)0)")) << log.text();
  withTree(participantDocument(R"(<data_writer name="W" topic_ref="T1"/>)"), true, [&](ConfigTree &tree) {
    // Clears the messages of the null calls above and of the parse, so the text checked next
    // belongs to the missing output argument.
    log.clear();
    EXPECT_FALSE(DDS_XMLDataWriter_get_datawriter_qos(tree.writer("A::P::W"), nullptr));
    EXPECT_TRUE(log.contains("ERROR: Bad parameter: datawriter_qos")) << log.text();
  });
}

// Every allocation of a parse of every element kind and of their QoS answers fails once in
// turn: the parse either fails or gives the whole tree, and nothing is left allocated.
TEST(XmlConfigEndpoint, HeapExhaustionAtEveryAllocation) {
  // The document is built to reach many kinds of allocation: nested groups, an endpoint with its
  // own QoS, a topic found through the domain, and a filter with a name, an expression and two
  // parameters. The values are chosen to differ from the defaults, so a partly built tree shows
  // up.
  const std::string document = participantDocument(R"(
      <publisher name="Pub" multiplicity="2"><data_writer name="W" topic_ref="T1">
        <datawriter_qos><history><depth>5</depth></history></datawriter_qos></data_writer></publisher>
      <subscriber name="Sub"><data_reader name="R" topic_ref="DomTopic">
        <filter name="f" kind="builtin.sql"><expression>x = %0</expression>
          <parameter_list><param>1</param><param>2</param></parameter_list></filter></data_reader>
      </subscriber>)");
  ASSERT_TRUE(g_monitoring);
  ApiLogCapture log;
  bool completed = false;
  int failures = 0;
  // The countdown grows by one per round, moving the failing allocation one step further, until a
  // round gets through without a failure. The limit of 5000 keeps the loop finite if that never
  // happens.
  for (int64_t countdown = 0; countdown < 5000 && !completed; ++countdown) {
    const int64_t before = heapBlocksInUse();
    {
      ConfigTree tree;
      // Armed after the tree is constructed, so the failure falls in the parse or in the QoS calls
      // and not in the setup of the fixture.
      QEXOsapiHeap_setFailureCountdown(countdown);
      const bool parsed = tree.parse(document);
      DDS_DataWriterQos wqos;
      bool answered = false;
      // The QoS calls run while the countdown is still armed, because their allocations are to
      // fail in turn too. If the initialization fails there is nothing to finalize, so the whole
      // block is skipped.
      if (parsed && DDS_DataWriterQos_initialize(&wqos) == DDS_RETCODE_OK) {
        answered = DDS_XMLDataWriter_get_datawriter_qos(tree.writer("A::P::Pub::W"), &wqos) != 0;
        // An allocation failure may make the getter refuse, but it must not make it succeed with
        // another depth, such as the built-in 1.
        if (answered) {
          EXPECT_EQ(5, wqos.history.depth) << "countdown " << countdown;
        }
        DDS_DataWriterQos_finalize(&wqos);
      }
      // A countdown that has fired reads -1, the same value that switches it off, so it must be
      // read before the next line resets it.
      const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
      // Switched off before the checks below, whose lookups and string handling could otherwise be
      // hit by the failure themselves.
      QEXOsapiHeap_setFailureCountdown(-1);
      // Applies also when the failure struck later, in the QoS calls: a parse that reports success
      // must have built the complete tree. An error swallowed by the parser would show here as a
      // lost filter, parameter or multiplicity.
      if (parsed) {
        DDS_XMLDataReader *reader = tree.reader("A::P::Sub::R");
        ASSERT_NE(nullptr, reader) << "countdown " << countdown;
        // Qualified names start with "::", and substr(2) drops those two characters before the
        // comparison.
        EXPECT_EQ("A::P::Sub::R", std::string(DDS_XMLObject_get_fully_qualified_name(&reader->parent)).substr(2));
        EXPECT_EQ("DomTopic::f", str(DDS_XmlDataReader_get_filtered_topic_name(reader))) << countdown;
        EXPECT_EQ("x = %0", str(DDS_XmlDataReader_get_filter_expression(reader))) << countdown;
        EXPECT_EQ(2, DDS_StringSeq_get_length(DDS_XmlDataReader_get_filter_parameters(reader))) << countdown;
        EXPECT_EQ(2, DDS_XMLPublisher_get_multiplicity(tree.publisher("A::P::Pub"))) << countdown;
      } else {
        ++failures;
      }
      // All three are needed: no allocation failed, the parse succeeded and the QoS was answered.
      // A round with a failure that happened to do no harm does not end the loop.
      completed = !injected && parsed && answered;
    }
    // Taken after the inner scope has destroyed the tree, so it covers what a broken-off parse
    // left behind as well as the normal teardown.
    EXPECT_EQ(before, heapBlocksInUse()) << "countdown " << countdown;
  }
  // Shows that the loop ended with an undisturbed round and not by running into its limit.
  EXPECT_TRUE(completed);
  // Guards against a test that passes without testing: if the countdown had no effect on the
  // parse, the first round would complete and no failures would be counted.
  EXPECT_GT(failures, 10);
}

}  // namespace
