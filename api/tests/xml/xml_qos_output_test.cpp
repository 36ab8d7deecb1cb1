// Writing QoS profiles back as XML: the frame of profiles and QoS elements, the differences against
// the inherited QoS, and texts that read back into equal QoS.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/seq/sequence_extras.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_save.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "platform/heap.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::SaveBuffer;
using korvane::test::XmlQosParser_create;
using korvane::test::XmlQosParser_destroy;
using korvane::test::XmlQosParser_freeTree;
using korvane::test::XmlQosParser_lookup;
using korvane::test::XmlQosParser_parseString;

// A parser with one tree.
struct Tree {
  // The root stays null until a parse succeeds, and the destructor relies on that.
  Tree() : parser(XmlQosParser_create()) {}
  ~Tree() {
    // The tree goes first because freeing it takes the parser, which must still exist.
    if (root != nullptr) XmlQosParser_freeTree(parser, root);
    XmlQosParser_destroy(parser);
  }
  bool parse(const std::string &document) {
    // The current root is handed in, null on a first parse. A null result means failure and leaves
    // the stored root as it was, so the destructor still has the right tree to free.
    DDS_XMLObject *r = XmlQosParser_parseString(parser, document.c_str(), root);
    if (r != nullptr) root = r;
    return r != nullptr;
  }
  // Names are qualified from the library down, as in "L::P::Writer1". Callers compare the result
  // with null where the element may be missing.
  DDS_XMLObject *object(const char *name) const { return XmlQosParser_lookup(root, name); }
  // The cast checks nothing: the name must be that of a QoS element, not of a profile or library.
  // A null lookup stays null, which equalQos accepts.
  DDS_XMLQos *qos(const char *name) const { return reinterpret_cast<DDS_XMLQos *>(object(name)); }
  DDS_XMLParser *parser;
  DDS_XMLObject *root = nullptr;
};

class XmlQosOutput : public ::testing::Test {
 protected:
  // The count is taken before the test body runs and compared after the body's locals are gone, so
  // each Tree and SaveBuffer declared there has already given back its blocks. A block that a
  // parse or save fails to release shows up as a difference.
  void SetUp() override { blocks_ = QEXOsapiHeap_g_outstandingAllocations.load(); }
  void TearDown() override {
    EXPECT_EQ(blocks_, QEXOsapiHeap_g_outstandingAllocations.load()) << "heap blocks left behind";
  }
  ApiLogCapture log_;
  int64_t blocks_ = 0;
};

std::string library(const char *name, const std::string &body) {
  // The name goes in as it stands, without escaping, so it must hold no markup characters; the
  // body must already be valid markup.
  return std::string("<dds>\n<qos_library name=\"") + name + "\">\n" + body + "</qos_library>\n</dds>\n";
}

std::string saved(DDS_XMLObject *object, int32_t depth = 0) {
  // The depth is the nesting level at which the save starts. At 0 the outer tags begin in the
  // first column and their children are indented by four spaces.
  SaveBuffer out(depth);
  DDS_XMLObject_save(object, &out.context);
  return out.text();
}

// The saves of every profile of library L of one tree, framed as a document of their own.
std::string savedLibrary(const Tree &tree, const char *libraryName) {
  // The same frame that library() writes, so the result can go straight back into Tree::parse. The
  // library element itself is not saved, only its children.
  std::string text = std::string("<dds>\n<qos_library name=\"") + libraryName + "\">\n";
  DDS_XMLObject *lib = tree.object(libraryName);
  for (DDS_XMLObject *p = DDS_XMLObject_get_first_child(lib); p != nullptr; p = DDS_XMLObject_get_next_sibling(p)) {
    // Depth 1 because the profiles stand inside the library. Saves are joined in sibling order,
    // which keeps a base profile ahead of those deriving from it when the source had them so.
    text += saved(p, 1);
  }
  return text + "</qos_library>\n</dds>\n";
}

bool equalQos(DDS_XMLQos *a, DDS_XMLQos *b) {
  // The kinds must agree before the switch, because the kind of a alone picks which member of both
  // objects is compared.
  if (a == nullptr || b == nullptr || a->qosKind != b->qosKind) return false;
  switch (a->qosKind) {
    case DDS_XML_PARTICIPANT_QOS:
      // Whole, the properties' propagate flags included (the defaults' "dds.sys_info." entries
      // propagate).
      return DDS_DomainParticipantQos_equals(&a->qos.participant, &b->qos.participant);
    case DDS_XML_TOPIC_QOS:
      return DDS_TopicQos_equals(&a->qos.topic, &b->qos.topic);
    case DDS_XML_PUBLISHER_QOS:
      return DDS_PublisherQos_equals(&a->qos.publisher, &b->qos.publisher);
    case DDS_XML_SUBSCRIBER_QOS:
      return DDS_SubscriberQos_equals(&a->qos.subscriber, &b->qos.subscriber);
    case DDS_XML_DATAWRITER_QOS:
      return DDS_DataWriterQos_equals(&a->qos.writer, &b->qos.writer);
    case DDS_XML_DATAREADER_QOS:
      return DDS_DataReaderQos_equals(&a->qos.reader, &b->qos.reader);
    default:
      // A kind without a case counts as unequal, so a new QoS kind makes the round trip tests fail
      // until it gets its own comparison.
      return false;
  }
}

// Every QoS element of library L of first has an element of the same qualified name in second
// with equal QoS.
void expectEqualElements(const Tree &first, const Tree &second, const char *libraryName) {
  // Counts the comparisons so that a library without elements cannot pass by comparing nothing.
  int compared = 0;
  DDS_XMLObject *lib = first.object(libraryName);
  ASSERT_NE(lib, nullptr);
  for (DDS_XMLObject *p = DDS_XMLObject_get_first_child(lib); p != nullptr; p = DDS_XMLObject_get_next_sibling(p)) {
    for (DDS_XMLObject *e = DDS_XMLObject_get_first_child(p); e != nullptr; e = DDS_XMLObject_get_next_sibling(e)) {
      // Elements are matched by name, for example "L::Base::p", so those compared here need names
      // that the save writes out. The walk goes over the first tree only: an additional element in
      // the second goes unnoticed.
      const std::string name = std::string(libraryName) + "::" + DDS_XMLObject_get_name(p) + "::" +
                               DDS_XMLObject_get_name(e);
      DDS_XMLQos *other = second.qos(name.c_str());
      // Ends this function at the first missing element, before the null could be used; the
      // remaining elements are then not compared.
      ASSERT_NE(other, nullptr) << name;
      EXPECT_TRUE(equalQos(reinterpret_cast<DDS_XMLQos *>(e), other)) << name;
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

TEST_F(XmlQosOutput, ElementWithoutBaseWritesOnlyWhatDiffersFromTheDefaults) {
  Tree tree;
  ASSERT_TRUE(tree.parse(library("L", "<qos_profile name=\"P\">\n"
                                      "<datawriter_qos name=\"Writer1\"><reliability><kind>BEST_EFFORT_RELIABILITY_QOS"
                                      "</kind></reliability></datawriter_qos>\n"
                                      "<datawriter_qos name=\"Plain\"/>\n"
                                      "</qos_profile>\n")));
  const std::string writer = saved(tree.object("L::P::Writer1"));
  // Finding the text at position 0 with rfind is a test for a prefix. Together with the tail below
  // it shows that reliability is both the first and the last policy written.
  EXPECT_EQ(writer.rfind("<datawriter_qos name=\"Writer1\">\n    <reliability>\n", 0), 0u) << writer;
  EXPECT_NE(writer.find("BEST_EFFORT"), std::string::npos) << writer;
  const std::string tail = "    </reliability>\n</datawriter_qos>\n";
  // Without this check a text shorter than the tail would make the subtraction wrap round, and
  // substr would throw instead of reporting a plain failure.
  ASSERT_GE(writer.size(), tail.size());
  EXPECT_EQ(writer.substr(writer.size() - tail.size()), tail) << writer;
  // An element equal to its reference is its two tags.
  EXPECT_EQ(saved(tree.object("L::P::Plain")), "<datawriter_qos name=\"Plain\">\n</datawriter_qos>\n");
}

// Names the tree gives unnamed elements and names beginning with "default" are not written for QoS
// elements; a profile always writes its name. The element keeps its own tag.
TEST_F(XmlQosOutput, FrameNamesAndTags) {
  Tree tree;
  // Four ways of naming an element: a name beginning with "default", none at all, one beginning
  // with "anonymous", and an ordinary one. Only the last should come back. The short tags
  // writer_qos and reader_qos must be kept and not turned into their datawriter_qos and
  // datareader_qos forms.
  ASSERT_TRUE(tree.parse(library("L", "<qos_profile name=\"defaultProfile\">\n"
                                      "<topic_qos name=\"defaultTopic\"/>\n"
                                      "<writer_qos/>\n"
                                      "<reader_qos name=\"anonymousReader\"/>\n"
                                      "<publisher_qos name=\"pub\"/>\n"
                                      "</qos_profile>\n")));
  EXPECT_EQ(saved(tree.object("L::defaultProfile")),
            "<qos_profile name=\"defaultProfile\">\n"
            "    <topic_qos>\n    </topic_qos>\n"
            "    <writer_qos>\n    </writer_qos>\n"
            "    <reader_qos>\n    </reader_qos>\n"
            "    <publisher_qos name=\"pub\">\n    </publisher_qos>\n"
            "</qos_profile>\n");
}

TEST_F(XmlQosOutput, BasesAreNamedOnlyWhenTheElementNamesOne) {
  Tree tree;
  // Two ways of inheriting: w names an element as its base, and one of another kind at that, a
  // topic; r2 names none and gets its base from the profile that B derives from.
  ASSERT_TRUE(tree.parse(library(
      "L",
      "<qos_profile name=\"A\">\n"
      "<topic_qos name=\"t\"><durability><kind>TRANSIENT_LOCAL_DURABILITY_QOS</kind></durability></topic_qos>\n"
      "<datareader_qos name=\"r\"><reliability><kind>RELIABLE_RELIABILITY_QOS</kind></reliability></datareader_qos>\n"
      "</qos_profile>\n"
      "<qos_profile name=\"B\" base_name=\"A\">\n"
      "<datawriter_qos name=\"w\" base_name=\"A::t\"><history><kind>KEEP_ALL_HISTORY_QOS</kind></history>"
      "</datawriter_qos>\n"
      "<datareader_qos name=\"r2\"><history><kind>KEEP_ALL_HISTORY_QOS</kind></history></datareader_qos>\n"
      "</qos_profile>\n")));
  // The source says base_name="A", but the save writes the qualified "L::A", so the reference no
  // longer depends on where it is resolved.
  EXPECT_EQ(saved(tree.object("L::B")).rfind("<qos_profile name=\"B\" base_name=\"L::A\">\n", 0), 0u);

  // The writer carries the topic's durability but does not repeat it.
  const std::string writer = saved(tree.object("L::B::w"));
  EXPECT_EQ(writer.rfind("<datawriter_qos name=\"w\" base_name=\"L::A::t\">\n", 0), 0u) << writer;
  // Checked on the QoS itself first: if the writer had not inherited the durability, its absence
  // from the text below would prove nothing.
  EXPECT_EQ(tree.qos("L::B::w")->qos.writer.durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  EXPECT_EQ(writer.find("durability"), std::string::npos) << writer;
  EXPECT_NE(writer.find("<history>"), std::string::npos) << writer;

  // The reader inherits through its profile: compared with A::r, written without base_name.
  const std::string reader = saved(tree.object("L::B::r2"));
  EXPECT_EQ(reader.rfind("<datareader_qos name=\"r2\">\n", 0), 0u) << reader;
  EXPECT_EQ(reader.find("reliability"), std::string::npos) << reader;
  EXPECT_NE(reader.find("<history>"), std::string::npos) << reader;
}

TEST_F(XmlQosOutput, FailedContextsAndIncludedObjectsWriteNothing) {
  Tree tree;
  ASSERT_TRUE(tree.parse(library("L", "<qos_profile name=\"P\"><topic_qos name=\"t\"/></qos_profile>\n")));
  for (const char *name : {"L::P", "L::P::t"}) {
    SaveBuffer out;
    // The context is marked as failed before the save starts, so even the opening tag must be held
    // back and the length stays 0.
    out.context.failed = 1;
    DDS_XMLObject_save(tree.object(name), &out.context);
    EXPECT_EQ(out.context.length, 0u) << name;
  }
  // An object read from an included document carries the mark and is left out.
  tree.object("L::P::t")->saveSuppressionMark = 1;
  // The marked element vanishes without trace, while the profile around it still writes its own
  // two tags.
  EXPECT_EQ(saved(tree.object("L::P")), "<qos_profile name=\"P\">\n</qos_profile>\n");
  EXPECT_EQ(saved(tree.object("L::P::t")), "");
  tree.object("L::P")->saveSuppressionMark = 1;
  EXPECT_EQ(saved(tree.object("L::P")), "");

  // A buffer too small fails the context; what follows adds nothing.
  tree.object("L::P")->saveSuppressionMark = 0;
  // Both marks have to be cleared, or the saves below would write nothing because of them and
  // never reach the end of the buffer.
  tree.object("L::P::t")->saveSuppressionMark = 0;
  // Eight characters cannot hold even the start of the opening tag, as "<qos_profile" alone takes
  // twelve.
  SaveBuffer small(0, 8);
  DDS_XMLQosProfile_save(tree.object("L::P"), &small.context);
  // The length at the moment of failure is kept, and a second save into the same failed context
  // must not move it.
  const uint32_t length = small.context.length;
  if (small.context.failed) {
    DDS_XMLQos_save(tree.object("L::P::t"), &small.context);
    EXPECT_EQ(small.context.length, length);
  }

  // Emptied so that the count below covers the next two calls alone. One lacks the object and the
  // other the context; both report the same combined condition, hence 2.
  log_.clear();
  SaveBuffer out;
  DDS_XMLQos_save(nullptr, &out.context);
  DDS_XMLQosProfile_save(tree.object("L::P"), nullptr);
  EXPECT_EQ(log_.count("!precondition: self == ((void *)0) || dst == ((void *)0)"), 2) << log_.text();
}

// Names holding markup characters are written as entities, so the text reads back to the same
// names and references.
TEST_F(XmlQosOutput, NamesWithMarkupCharactersRoundTrip) {
  Tree first;
  ASSERT_TRUE(first.parse(library("L", "<qos_profile name=\"a&amp;&quot;&lt;b\">\n"
                                       "<topic_qos name=\"t&gt;1\"><durability><kind>TRANSIENT_LOCAL_DURABILITY_QOS"
                                       "</kind></durability></topic_qos>\n"
                                       "</qos_profile>\n"
                                       "<qos_profile name=\"D\" base_name=\"a&amp;&quot;&lt;b\">\n"
                                       "<datawriter_qos name=\"w\" base_name=\"a&amp;&quot;&lt;b::t&gt;1\"/>\n"
                                       "</qos_profile>\n")));
  // The parser decodes entities, so lookups use the plain characters: the name written as
  // a&amp;&quot;&lt;b is found as a&"<b.
  ASSERT_NE(first.object("L::a&\"<b"), nullptr);
  const std::string text = savedLibrary(first, "L");
  EXPECT_NE(text.find("name=\"a&amp;&quot;&lt;b\""), std::string::npos) << text;
  Tree second;
  ASSERT_TRUE(second.parse(text)) << text << log_.text();
  ASSERT_NE(second.object("L::a&\"<b::t>1"), nullptr) << text;
  // The base is compared by pointer: the escaped base_name must lead to the profile within the
  // second tree, not merely to one with equal contents.
  EXPECT_EQ(DDS_XMLObject_get_base(second.object("L::D")), second.object("L::a&\"<b"));
  expectEqualElements(first, second, "L");
}

// The topic filter decides which element a topic gets: it is written too.
TEST_F(XmlQosOutput, TopicFiltersAreWrittenBack) {
  Tree first;
  ASSERT_TRUE(first.parse(library("L", "<qos_profile name=\"P\">\n"
                                       "<datawriter_qos name=\"sensors\" topic_filter=\"Sensor*\"><history><kind>"
                                       "KEEP_ALL_HISTORY_QOS</kind></history></datawriter_qos>\n"
                                       "</qos_profile>\n")));
  const std::string text = savedLibrary(first, "L");
  EXPECT_NE(text.find("<datawriter_qos name=\"sensors\" topic_filter=\"Sensor*\">"), std::string::npos) << text;
  Tree second;
  ASSERT_TRUE(second.parse(text)) << text;
  auto *p = reinterpret_cast<DDS_XMLQosProfile *>(second.object("L::P"));
  DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
  // "Alarm" does not match "Sensor*", so the answer is the parser's own default writer QoS,
  // compared by address, and the flag is set. "SensorA" matches and yields the QoS of the element.
  // Had the filter been lost in the save, the two topics could not be told apart like this.
  EXPECT_EQ(DDS_XMLQosProfile_get_datawriter_dds_qos(p, &isDefault, "Alarm"), &second.parser->defaultDataWriterQos);
  EXPECT_EQ(isDefault, DDS_BOOLEAN_TRUE);
  EXPECT_EQ(DDS_XMLQosProfile_get_datawriter_dds_qos(p, &isDefault, "SensorA"),
            DDS_XMLDataWriterQos_get_dds_qos(second.qos("L::P::sensors")));
}

// One QoS element per kind setting the policies read by this layer; each one saved and read back
// into a tree of its own gives equal QoS, also when it derives from another element. (The entity
// QoS saves leave out the publisher, subscriber, writer and reader names, which are not set here;
// a propagated property is.)
struct RoundTripCase {
  // Used only in failure messages; the tag in the element text decides which kind is really built.
  const char *kind;
  const char *element;
};

// Values are picked to differ from the defaults and yet agree with each other: the topic's history
// depth of 7 fits its limit of 10 samples per instance, and 10 instances of 10 samples make up its
// 100. Some property and participant names hold entities, so escaping is tested in values as well
// as in attributes.
const RoundTripCase kRoundTrips[] = {
    {"participant",
     "<participant_qos name=\"p\">"
     "<discovery><initial_peers><element>builtin.udpv4://239.255.0.1</element>"
     "<element>shmem://</element></initial_peers>"
     "<multicast_receive_addresses><element>udpv4://239.255.0.2</element></multicast_receive_addresses>"
     "<enabled_transports><element>udpv4</element></enabled_transports></discovery>"
     "<transport_builtin><mask>UDPv4 | SHMEM</mask></transport_builtin>"
     "<default_unicast><value><element><transports><element>udpv4</element><element>shmem</element></transports>"
     "<receive_port>7411</receive_port></element></value></default_unicast>"
     "<property><value><element><name>a.b</name><value>1</value></element>"
     "<element><name>c&amp;d</name><value>x&lt;y</value></element></value></property>"
     "<participant_name><name>Station&amp;1</name><role_name>role</role_name></participant_name>"
     "<event><thread><priority>5</priority><stack_size>65536</stack_size></thread>"
     "<initial_count>3</initial_count><max_count>100</max_count></event>"
     "<receiver_pool><buffer_size>4096</buffer_size><buffer_alignment>32</buffer_alignment>"
     "<thread><mask>STDIO | FLOATING_POINT</mask></thread></receiver_pool>"
     "<user_data><value>1,2,255</value></user_data>"
     "</participant_qos>"},
    {"topic",
     "<topic_qos name=\"t\">"
     "<durability><kind>TRANSIENT_LOCAL_DURABILITY_QOS</kind></durability>"
     "<deadline><period><sec>2</sec><nanosec>5</nanosec></period></deadline>"
     "<latency_budget><duration><sec>0</sec><nanosec>1000</nanosec></duration></latency_budget>"
     "<liveliness><kind>MANUAL_BY_TOPIC_LIVELINESS_QOS</kind><lease_duration><sec>9</sec>"
     "<nanosec>0</nanosec></lease_duration></liveliness>"
     "<reliability><kind>RELIABLE_RELIABILITY_QOS</kind><max_blocking_time><sec>5</sec><nanosec>0</nanosec>"
     "</max_blocking_time></reliability>"
     "<destination_order><kind>BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS</kind></destination_order>"
     "<history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>7</depth></history>"
     "<resource_limits><max_samples>100</max_samples><max_instances>10</max_instances>"
     "<max_samples_per_instance>10</max_samples_per_instance></resource_limits>"
     "<transport_priority><value>3</value></transport_priority>"
     "<lifespan><duration><sec>60</sec><nanosec>0</nanosec></duration></lifespan>"
     "<ownership><kind>EXCLUSIVE_OWNERSHIP_QOS</kind></ownership>"
     "</topic_qos>"},
    {"publisher",
     "<publisher_qos name=\"pub\">"
     "<partition><name><element>A</element><element>B*</element></name></partition>"
     "<group_data><value>9,8</value></group_data>"
     "</publisher_qos>"},
    {"subscriber",
     "<subscriber_qos name=\"sub\">"
     "<partition><name><element>C</element></name></partition>"
     "<group_data><value>7</value></group_data>"
     "</subscriber_qos>"},
    {"writer",
     "<datawriter_qos name=\"w\">"
     "<reliability><kind>RELIABLE_RELIABILITY_QOS</kind><max_blocking_time><sec>1</sec><nanosec>7</nanosec>"
     "</max_blocking_time></reliability>"
     "<durability><kind>TRANSIENT_LOCAL_DURABILITY_QOS</kind></durability>"
     "<durability_service><history_kind>KEEP_ALL_HISTORY_QOS</history_kind><max_samples>50</max_samples>"
     "</durability_service>"
     "<history><kind>KEEP_ALL_HISTORY_QOS</kind></history>"
     "<resource_limits><max_samples>200</max_samples></resource_limits>"
     "<ownership_strength><value>4</value></ownership_strength>"
     "<transport_priority><value>1</value></transport_priority>"
     "<transport_selection><enabled_transports><element>udpv4</element></enabled_transports>"
     "</transport_selection>"
     "<unicast><value><element><transports><element>udpv4</element></transports>"
     "<receive_port>7412</receive_port></element></value></unicast>"
     "<property><value><element><name>w.p</name><value>v</value><propagate>true</propagate></element>"
     "</value></property>"
     "<user_data><value>1</value></user_data>"
     "</datawriter_qos>"},
    {"reader",
     "<datareader_qos name=\"r\">"
     "<reliability><kind>RELIABLE_RELIABILITY_QOS</kind></reliability>"
     "<history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>3</depth></history>"
     "<resource_limits><max_instances>5</max_instances></resource_limits>"
     "<reader_data_lifecycle><autopurge_nowriter_samples_delay><sec>1</sec><nanosec>0</nanosec>"
     "</autopurge_nowriter_samples_delay><autopurge_disposed_samples_delay><sec>2</sec><nanosec>0</nanosec>"
     "</autopurge_disposed_samples_delay></reader_data_lifecycle>"
     "<multicast><value><element><receive_address>239.255.1.1</receive_address>"
     "<receive_port>7500</receive_port></element></value></multicast>"
     "<unicast><value><element><receive_port>7413</receive_port></element></value></unicast>"
     "<property><value><element><name>r.p</name><value>v</value></element></value></property>"
     "</datareader_qos>"},
};

TEST_F(XmlQosOutput, EveryElementSavesAndReadsBackEqual) {
  for (const RoundTripCase &c : kRoundTrips) {
    // The log belongs to the fixture and is shared by the whole loop; clearing it keeps the
    // messages of earlier cases out of this one's output.
    log_.clear();
    Tree first;
    // Alone, and once more deriving from the element: the derived one writes only its differences.
    const std::string body = std::string("<qos_profile name=\"Base\">") + c.element +
                             "</qos_profile>\n<qos_profile name=\"Derived\" base_name=\"Base\">" + c.element +
                             "</qos_profile>\n";
    // Both profiles hold the very same element text. The elements share a name but stay apart
    // through their profiles, as in "L::Base::p" and "L::Derived::p".
    ASSERT_TRUE(first.parse(library("L", body))) << c.kind << "\n" << log_.text();
    const std::string text = savedLibrary(first, "L");
    // Attaches the saved text to each failure reported in the rest of this pass.
    SCOPED_TRACE(text);
    Tree second;
    ASSERT_TRUE(second.parse(text)) << c.kind << "\n" << log_.text();
    // Cleared once more so that the search for "unequal" sees only what the comparison logged, not
    // what parsing left behind.
    log_.clear();
    expectEqualElements(first, second, "L");
    EXPECT_FALSE(log_.contains("unequal")) << log_.text();
    // Each policy above differs from the defaults, so the base element writes something; the
    // derived element equals its base and writes its tags only.
    DDS_XMLObject *base = DDS_XMLObject_get_first_child(first.object("L::Base"));
    DDS_XMLObject *derived = DDS_XMLObject_get_first_child(first.object("L::Derived"));
    // The two tags alone come to fewer than 50 characters for these elements, so a save of more
    // than 100 must contain policies.
    EXPECT_GT(saved(base).size(), 100u) << c.kind;
    const std::string tag = DDS_XMLObject_get_tag_name(derived);
    const std::string name = DDS_XMLObject_get_name(derived);
    // No base_name is expected here, because the element inherits through its profile and names no
    // base itself.
    EXPECT_EQ(saved(derived), "<" + tag + " name=\"" + name + "\">\n</" + tag + ">\n") << c.kind;
  }
}

// An element that undoes what its base sets (a name made nil, a property list emptied, cut or
// reordered with inherit="false") saves a text that, read over the same base, gives it back.
struct UndoCase {
  // The base element goes into profile Base and the derived one into profile Derived, which names
  // Base as its base. Both elements of a case are of the same kind, so the derived one starts from
  // the other's values.
  const char *what;
  const char *baseElement;
  const char *derivedElement;
};

// A participant with both names set and two properties. Its property list does not say
// inherit="false", so a and b join the entries that the defaults supply.
#define KV_PARTICIPANT_BASE                                                                              \
  "<participant_qos name=\"p\"><participant_name><name>station</name><role_name>feeder</role_name>"     \
  "</participant_name><property><value><element><name>a</name><value>1</value></element>"               \
  "<element><name>b</name><value>2</value></element></value></property></participant_qos>"
// Relies on the joining of adjacent string literals, so both arguments must be literals. With
// inherit="false" the list replaces what was inherited: an empty second argument gives an empty
// list.
#define KV_PROPERTY(kind, list) \
  "<" kind " name=\"e\"><property inherit=\"false\"><value>" list "</value></property></" kind ">"
#define KV_ENTRY(n, v) "<element><name>" n "</name><value>" v "</value></element>"

// Leaving a child out means inheriting it, while xsi:nil="true" sets it to null, so the three nil
// cases check that the save keeps the two apart for name and role separately. The property cases
// need the whole remaining list written: additions alone cannot express an entry that was dropped
// or moved.
const UndoCase kUndoCases[] = {
    {"name and role made nil", KV_PARTICIPANT_BASE,
     "<participant_qos name=\"p\"><participant_name><name xsi:nil=\"true\"/><role_name xsi:nil=\"true\"/>"
     "</participant_name></participant_qos>"},
    {"name made nil, role inherited", KV_PARTICIPANT_BASE,
     "<participant_qos name=\"p\"><participant_name><name xsi:nil=\"true\"/></participant_name></participant_qos>"},
    {"role made nil, name inherited", KV_PARTICIPANT_BASE,
     "<participant_qos name=\"p\"><participant_name><role_name xsi:nil=\"true\"/></participant_name>"
     "</participant_qos>"},
    {"participant properties emptied", KV_PARTICIPANT_BASE,
     "<participant_qos name=\"p\"><property inherit=\"false\"><value></value></property></participant_qos>"},
    {"participant properties cut", KV_PARTICIPANT_BASE,
     "<participant_qos name=\"p\"><property inherit=\"false\"><value>" KV_ENTRY("b", "2")
     "</value></property></participant_qos>"},
    {"participant properties reordered", KV_PARTICIPANT_BASE,
     "<participant_qos name=\"p\"><property inherit=\"false\"><value>" KV_ENTRY("b", "2") KV_ENTRY("a", "1")
     "</value></property></participant_qos>"},
    {"writer properties emptied", KV_PROPERTY("datawriter_qos", KV_ENTRY("w", "1") KV_ENTRY("x", "2")),
     KV_PROPERTY("datawriter_qos", "")},
    {"reader properties cut", KV_PROPERTY("datareader_qos", KV_ENTRY("r", "1") KV_ENTRY("s", "2")),
     KV_PROPERTY("datareader_qos", KV_ENTRY("s", "2"))},
};

#undef KV_ENTRY
#undef KV_PROPERTY
#undef KV_PARTICIPANT_BASE

TEST_F(XmlQosOutput, ElementsThatUndoTheirBaseReadBackEqual) {
  for (const UndoCase &c : kUndoCases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    Tree first;
    const std::string body = std::string("<qos_profile name=\"Base\">") + c.baseElement +
                             "</qos_profile>\n<qos_profile name=\"Derived\" base_name=\"Base\">" +
                             c.derivedElement + "</qos_profile>\n";
    ASSERT_TRUE(first.parse(library("L", body))) << log_.text();
    DDS_XMLObject *base = DDS_XMLObject_get_first_child(first.object("L::Base"));
    DDS_XMLObject *derived = DDS_XMLObject_get_first_child(first.object("L::Derived"));
    // Guards the case itself: if the derived element came out equal to its base, the round trip
    // would succeed without any undoing having been saved.
    ASSERT_FALSE(equalQos(reinterpret_cast<DDS_XMLQos *>(base), reinterpret_cast<DDS_XMLQos *>(derived)))
        << "the derived element changes nothing";
    const std::string text = savedLibrary(first, "L");
    SCOPED_TRACE(text);
    Tree second;
    ASSERT_TRUE(second.parse(text)) << log_.text();
    // Base and derived elements are both compared. If the save had left out an undone setting, the
    // second tree would inherit it from its base again and the derived pair would differ.
    expectEqualElements(first, second, "L");
  }
}

// Without a base profile an emptied participant list is still written: the defaults hold the
// system-information entries, which the reader would otherwise keep.
TEST_F(XmlQosOutput, EmptiedParticipantPropertiesWithoutABaseReadBackEmpty) {
  Tree first;
  ASSERT_TRUE(first.parse(library("L", "<qos_profile name=\"P\"><participant_qos name=\"p\">"
                                       "<property inherit=\"false\"><value></value></property>"
                                       "</participant_qos></qos_profile>\n")))
      << log_.text();
  // Confirms that inherit="false" with an empty value really removed the default entries;
  // otherwise the round trip would start from the wrong state.
  ASSERT_EQ(0u, first.qos("L::P::p")->qos.participant.property.value._length);
  const std::string text = savedLibrary(first, "L");
  // The list must be written although it has no entries, and with its inherit attribute, since a
  // plain empty list would remove nothing when read back.
  EXPECT_NE(text.find("<property inherit=\"false\"><value>"), std::string::npos) << text;
  Tree second;
  ASSERT_TRUE(second.parse(text)) << log_.text() << text;
  // The first tree's list is known to be empty, so equality here means that the second one is
  // empty too.
  expectEqualElements(first, second, "L");
}

}  // namespace
