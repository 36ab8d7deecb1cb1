// The QoS element object: which element a QoS element inherits from, what it copies, the default
// marks of the root, the topic filter, the getters and the object's memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_reader_fixture.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/participant_qos.h"
#include "api/xml/xml_dds.h"
#include "platform/tests/heap_failure.h"

namespace korvane::test {
namespace {

// Initialised before any test runs, so monitoring is on before the first tree is built. The memory
// tests assert it, since their block counts depend on it.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

// The history depth marks which element a writer, reader or topic QoS came from.
DDS_Long depthOf(DDS_XMLQos *qos) {
  // The kind decides which member of qos holds the history policy. Other kinds give -100, which
  // equals none of the markers in the cases, so a wrong kind fails the comparison.
  switch (qos->qosKind) {
    case DDS_XML_TOPIC_QOS: return qos->qos.topic.history.depth;
    case DDS_XML_DATAWRITER_QOS: return qos->qos.writer.history.depth;
    case DDS_XML_DATAREADER_QOS: return qos->qos.reader.history.depth;
    default: return -100;
  }
}

// Loads the base profile O (each element's history depth set to its marker afterwards, as a
// policy element would have), then the profile P whose elements inherit.
struct BaseCase {
  const char *name;
  // Markers are matched to the profile's children by position, so each text must produce exactly
  // one child, in this order.
  std::vector<std::pair<std::string, DDS_Long>> base;  // element text and marker
  std::string derived;                                   // one element named x
  DDS_Long expectedDepth;                                // the marker inherited, or the default
  const char *expectedBase;                              // qualified name, or null
};

std::string element(const std::string &text) { return text + "\n"; }

TEST(XmlQosElementBase, ChoiceAmongTheBaseProfilesElements) {
  // The default depth is asked of the library instead of being written down, so the cases that
  // inherit nothing stay right if the default changes.
  DDS_DataWriterQos defaults;
  DDS_DataWriterQos_initialize(&defaults);
  DDS_DataWriterQos_get_defaultI(&defaults);
  const DDS_Long none = defaults.history.depth;
  DDS_DataWriterQos_finalize(&defaults);

  // Each case gives its elements different markers, so the depth found in x tells which one was
  // copied. With wf at 21 and wu at 22, a writer for Foo gets 21 because F* matches, and a writer
  // for Bar gets 22.
  const BaseCase cases[] = {
      {"reader takes the reader element over the topic element",
       {{"<topic_qos name=\"t\"/>", 11}, {"<datareader_qos name=\"r\"/>", 12}},
       "<reader_qos name=\"x\"/>", 12, "::L::O::r"},
      {"whatever their order",
       {{"<datareader_qos name=\"r\"/>", 12}, {"<topic_qos name=\"t\"/>", 11}},
       "<reader_qos name=\"x\"/>", 12, "::L::O::r"},
      {"a matching filter beats an unfiltered writer",
       {{"<datawriter_qos name=\"wf\" topic_filter=\"F*\"/>", 21}, {"<datawriter_qos name=\"wu\"/>", 22}},
       "<writer_qos name=\"x\" topic_filter=\"Foo\"/>", 21, "::L::O::wf"},
      {"a filter that does not match leaves the unfiltered writer",
       {{"<datawriter_qos name=\"wf\" topic_filter=\"F*\"/>", 21}, {"<datawriter_qos name=\"wu\"/>", 22}},
       "<writer_qos name=\"x\" topic_filter=\"Bar\"/>", 22, "::L::O::wu"},
      {"filters compare letter case",
       {{"<datawriter_qos name=\"wf\" topic_filter=\"foo\"/>", 21}},
       "<writer_qos name=\"x\" topic_filter=\"Foo\"/>", none, nullptr},
      {"equal filters match",
       {{"<datawriter_qos name=\"wf\" topic_filter=\"[x\"/>", 21}},
       "<writer_qos name=\"x\" topic_filter=\"[x\"/>", 21, "::L::O::wf"},
      {"an unfiltered writer ignores filtered writers and takes the topic element",
       {{"<datawriter_qos name=\"wf\" topic_filter=\"Foo\"/>", 21}, {"<topic_qos name=\"t\"/>", 11}},
       "<writer_qos name=\"x\"/>", 11, "::L::O::t"},
      {"a filtered writer takes a matching topic element when no writer fits",
       {{"<topic_qos name=\"t1\" topic_filter=\"Q*\"/>", 13}, {"<topic_qos name=\"t2\" topic_filter=\"F*\"/>", 14}},
       "<writer_qos name=\"x\" topic_filter=\"Foo\"/>", 14, "::L::O::t2"},
      {"an unfiltered same-kind element comes before a topic element",
       {{"<topic_qos name=\"t\"/>", 11}, {"<datawriter_qos name=\"wu\"/>", 22}},
       "<writer_qos name=\"x\" topic_filter=\"Foo\"/>", 22, "::L::O::wu"},
      {"star matches filtered elements",
       {{"<datawriter_qos name=\"ws\" topic_filter=\"*\"/>", 23}},
       "<writer_qos name=\"x\" topic_filter=\"Foo\"/>", 23, "::L::O::ws"},
      {"star counts for unfiltered elements",
       {{"<datawriter_qos name=\"ws\" topic_filter=\"*\"/>", 23}},
       "<writer_qos name=\"x\"/>", 23, "::L::O::ws"},
      {"the first of two unfiltered writers",
       {{"<datawriter_qos name=\"w1\"/>", 24}, {"<datawriter_qos name=\"w2\"/>", 25}},
       "<writer_qos name=\"x\"/>", 24, "::L::O::w1"},
      {"a base naming a writer element directly",
       {{"<datawriter_qos name=\"w1\"/>", 24}, {"<datawriter_qos name=\"w2\"/>", 25}},
       "<writer_qos name=\"x\" base_name=\"L::O::w2\"/>", 25, "::L::O::w2"},
      {"a base naming an element of another kind gives the defaults",
       {{"<datareader_qos name=\"r\"/>", 12}},
       "<writer_qos name=\"x\" base_name=\"L::O::r\"/>", none, nullptr},
      {"a topic element named directly by a reader",
       {{"<topic_qos name=\"t\"/>", 11}},
       "<reader_qos name=\"x\" base_qos_name=\"L::O::t\"/>", 11, "::L::O::t"},
  };
  for (const BaseCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own tree, because all of them use the names L, O, P and x.
    QosTree tree;
    std::string base;
    for (const auto &e : c.base) base += element(e.first);
    // The base profile is a document of its own, so that its markers can be set before x exists.
    // An element copies its base while it is being parsed, and a marker set later would not reach
    // x.
    ASSERT_NE(tree.parse("<dds>\n<qos_library name=\"L\">\n<qos_profile name=\"O\">\n" + base +
                         "</qos_profile>\n</qos_library>\n</dds>\n"),
              nullptr);
    DDS_XMLObject *profile = DDS_XMLObject_lookup(tree.root(), "L::O");
    ASSERT_NE(profile, nullptr);
    // Walks in step with the children, so that child i receives the marker of base entry i.
    size_t i = 0;
    for (DDS_XMLObject *child = DDS_XMLObject_get_first_child(profile); child != nullptr;
         child = DDS_XMLObject_get_next_sibling(child), ++i) {
      // The cast holds because the profile O contains only QoS elements in these cases, and the
      // object part lies at the start of each.
      DDS_XMLQos *qos = reinterpret_cast<DDS_XMLQos *>(child);
      switch (qos->qosKind) {
        case DDS_XML_TOPIC_QOS: qos->qos.topic.history.depth = c.base[i].second; break;
        case DDS_XML_DATAWRITER_QOS: qos->qos.writer.history.depth = c.base[i].second; break;
        case DDS_XML_DATAREADER_QOS: qos->qos.reader.history.depth = c.base[i].second; break;
        default: break;
      }
    }
    // The second document reopens library L in the same tree, which lets P name its base simply as
    // O.
    ASSERT_NE(tree.parse("<dds>\n<qos_library name=\"L\">\n<qos_profile name=\"P\" base_name=\"O\">\n" +
                         element(c.derived) + "</qos_profile>\n</qos_library>\n</dds>\n"),
              nullptr);
    DDS_XMLQos *x = tree.qos("L::P::x");
    ASSERT_NE(x, nullptr);
    // Two separate checks follow: the value copied during the parse, and the element that the
    // search returns when it is asked again afterwards. They must agree.
    EXPECT_EQ(depthOf(x), c.expectedDepth);
    DDS_XMLQos *found = DDS_XMLQos_find_base_qosI(x);
    // No base and the default depth go together: x keeps its kind's defaults and the parse still
    // succeeds.
    if (c.expectedBase == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(DDS_XMLObject_get_fully_qualified_name(&found->parent), c.expectedBase);
    }
  }
}

TEST(XmlQosElementBase, ParticipantCopiesTheGivenMarksAndIgnoresOtherKinds) {
  QosTree tree;
  ASSERT_NE(tree.parse(profileDocument("<participant_qos name=\"b\"/>\n<publisher_qos name=\"pub\"/>\n")), nullptr);
  DDS_XMLQos *b = tree.qos("L::P::b");
  ASSERT_NE(b, nullptr);
  // Set by hand, as if b had contained both lists. The marks must travel with the QoS, because a
  // later peer list in x decides by them whether to replace the multicast addresses.
  b->initialPeersGiven = 1;
  b->multicastReceiveAddressesGiven = 1;
  b->qos.participant.wire_protocol.participant_id = 42;
  // Capturing starts before the second document, so the last check also covers y, whose base is a
  // publisher QoS. Such a base is ignored without an error being logged.
  ApiLogCapture log;
  ASSERT_NE(tree.parse("<dds><qos_library name=\"L\"><qos_profile name=\"Q\">\n"
                       "<participant_qos name=\"x\" base_name=\"L::P::b\"/>\n"
                       "<participant_qos name=\"y\" base_name=\"L::P::pub\"/>\n"
                       "</qos_profile></qos_library></dds>"),
            nullptr);
  DDS_XMLQos *x = tree.qos("L::Q::x");
  DDS_XMLQos *y = tree.qos("L::Q::y");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(x->qos.participant.wire_protocol.participant_id, 42);
  EXPECT_EQ(x->initialPeersGiven, 1);
  EXPECT_EQ(x->multicastReceiveAddressesGiven, 1);
  DDS_DomainParticipantQos defaults;
  DDS_DomainParticipantQos_initialize(&defaults);
  DDS_DomainParticipantQos_get_defaultI(&defaults);
  // Compares the whole QoS, which shows that nothing of the publisher element got into y.
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(DDS_XMLParticipantQos_get_dds_qos(y), &defaults));
  DDS_DomainParticipantQos_finalize(&defaults);
  // A base of the wrong kind passes on no marks either.
  EXPECT_EQ(y->initialPeersGiven, 0);
  EXPECT_EQ(log.count("ERROR"), 0);
}

TEST(XmlQosElementBase, LongChainOfProfilesIsWalkedWithoutRecursion) {
  // Deep enough that a search using one stack frame for each profile would risk running out of
  // stack.
  constexpr int kProfiles = 20000;
  std::string text = "<dds><qos_library name=\"L\">\n<qos_profile name=\"p0\"><datawriter_qos name=\"w\"/></qos_profile>\n";
  // Starts at 1 because p0, the only profile in the chain with a writer, is written above. Each of
  // the others is empty and names the one before it.
  for (int i = 1; i < kProfiles; ++i) {
    text += "<qos_profile name=\"p" + std::to_string(i) + "\" base_name=\"p" + std::to_string(i - 1) + "\"/>\n";
  }
  text += "<qos_profile name=\"last\" base_name=\"p" + std::to_string(kProfiles - 1) +
          "\"><writer_qos name=\"x\"/></qos_profile>\n</qos_library></dds>\n";
  QosTree tree;
  ASSERT_NE(tree.parse(text), nullptr);
  DDS_XMLQos *x = tree.qos("L::last::x");
  ASSERT_NE(x, nullptr);
  // From last the search follows 20000 base links, through p19999 down to p0, before it meets a
  // writer element.
  EXPECT_EQ(DDS_XMLQos_find_base_qosI(x), tree.qos("L::p0::w"));
}

TEST(XmlQosElementBase, MissingBaseFailsTheDocument) {
  QosTree tree;
  ApiLogCapture log;
  // A base that cannot be found is fatal, unlike one of the wrong kind: the parse returns null and
  // no tree is delivered.
  EXPECT_EQ(tree.parse(profileDocument("<writer_qos name=\"x\" base_name=\"Nowhere\"/>\n")), nullptr);
  // At least one, not exactly one, so the test does not depend on how often the search reports the
  // same missing name.
  EXPECT_GE(log.count("Base object 'Nowhere' not found"), 1);
  EXPECT_GE(log.count("Error processing tag 'writer_qos'"), 1);
}

TEST(XmlQosElementMarks, LaterDefaultMarkWinsAndBadWordsFail) {
  QosTree tree;
  // Covers several accepted spellings of true. The mark moves from a to b, and c does not take it
  // away, because false sets no mark.
  ASSERT_NE(tree.parse(profileDocument("<topic_qos name=\"a\" is_default_qos=\"yes\"/>\n"
                                       "<topic_qos name=\"b\" is_default_qos=\"1\"/>\n"
                                       "<topic_qos name=\"c\" is_default_qos=\"false\"/>\n"
                                       "<participant_factory_qos name=\"f\" "
                                       "is_default_participant_factory_profile=\"TRUE\"/>\n")),
            nullptr);
  DDS_XMLDds *dds = DDS_XMLDds_narrowI(tree.root());
  ASSERT_NE(dds, nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(dds), &tree.qos("L::P::b")->parent);
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantFactoryObject(dds), &tree.qos("L::P::f")->parent);
  // The element keeps its own flag even after the root has moved on to b, so the flag alone does
  // not tell which element is the current default.
  EXPECT_TRUE(tree.qos("L::P::a")->isDefaultQos);
  EXPECT_FALSE(tree.qos("L::P::c")->isDefaultQos);
  // A second document into the same tree marks later still.
  ASSERT_NE(tree.parse("<dds><qos_library name=\"L\"><qos_profile name=\"Q\">"
                       "<datawriter_qos name=\"d\" is_default_qos=\"true\"/></qos_profile></qos_library></dds>"),
            nullptr);
  // The root's mark lasts across documents, and the newest true mark replaces it: here d takes
  // over from b.
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(dds), &tree.qos("L::Q::d")->parent);

  // Both attributes are put on a topic element, so their words are checked whatever the kind of
  // the element.
  for (const char *attribute : {"is_default_qos", "is_default_participant_factory_profile"}) {
    // A new tree for each attribute, since the failed parse must not influence the next one.
    QosTree bad;
    ApiLogCapture log;
    EXPECT_EQ(bad.parse(profileDocument(std::string("<topic_qos name=\"t\" ") + attribute + "=\"si\"/>\n")), nullptr);
    // Exactly one message is expected, and it must name both the line of the element and the
    // attribute at fault.
    EXPECT_EQ(log.count(std::string("Parse error at line 4: boolean expected for attribute '") + attribute + "'"), 1);
  }
}

TEST(XmlQosElementMarks, OnlyADdsRootIsMarked) {
  // A root of another class holds no marks: setting them must not write into it (the address
  // build sees any write past the plain object).
  QosTree tree;
  ASSERT_NE(tree.parse("<test_root name=\"r\"><topic_qos name=\"t\" is_default_qos=\"true\"/>"
                       "<participant_factory_qos name=\"f\" is_default_participant_factory_profile=\"true\"/>"
                       "</test_root>"),
            nullptr);
  // Confirms the premise: the root is not a dds root, so there is nowhere to store the marks and
  // the parse above had to skip them.
  EXPECT_EQ(DDS_XMLDds_narrowI(tree.root()), nullptr);
  ASSERT_NE(tree.qos("t"), nullptr);
  // The element's own flag does not depend on the root and is still set.
  EXPECT_TRUE(tree.qos("t")->isDefaultQos);
}

TEST(XmlQosElementFilter, FilterFromTheAttributeOrTheEnclosingTopic) {
  // The extension class is built by hand so that an element can be created directly, with a
  // context and attributes chosen by the test and without a parser.
  QEXXMLExtensionClass *c = QEXXMLExtensionClass_new("datawriter_qos", nullptr, false, true, DDS_XMLQos_on_start_tag,
                                                     DDS_XMLQos_on_end_tag, DDS_XMLQos_new, DDS_XMLQos_delete, nullptr);
  DDS_XMLContext context{};
  // The attribute comes first, then the name of the enclosing topic: Sq* with Square gives Sq*,
  // and Square alone is used as it stands. With neither, the filter is null, not an empty string.
  const struct {
    const char *attribute;
    const char *topic;
    const char *expected;
  } cases[] = {{"Sq*", nullptr, "Sq*"}, {nullptr, "Square", "Square"}, {"Sq*", "Square", "Sq*"}, {nullptr, nullptr, nullptr}};
  for (const auto &k : cases) {
    context.currentTopicName = k.topic;
    // Attributes are passed as alternating names and values ended by a null pointer. The pair for
    // the filter is added only when the case has one, because a null value would end the array
    // early.
    std::vector<const char *> attributes = {"name", "w"};
    if (k.attribute != nullptr) {
      attributes.push_back("topic_filter");
      attributes.push_back(k.attribute);
    }
    // Without this terminator the constructor would read past the end of the vector.
    attributes.push_back(nullptr);
    DDS_XMLObject *object = DDS_XMLQos_new(c, nullptr, attributes.data(), &context);
    ASSERT_NE(object, nullptr);
    const char *filter = DDS_XMLQos_get_topic_filter(reinterpret_cast<DDS_XMLQos *>(object));
    if (k.expected == nullptr) {
      EXPECT_EQ(filter, nullptr);
    } else {
      EXPECT_STREQ(filter, k.expected);
      EXPECT_NE(filter, k.attribute);  // a copy of its own
    }
    // Each object is deleted before the class it was created from, which is released only after
    // the loop.
    DDS_XMLQos_delete(object);
  }
  QEXXMLExtensionClass_delete(c);
}

TEST(XmlQosElementGetters, EachGetterAnswersOnlyForItsKind) {
  QosTree tree;
  ASSERT_NE(tree.parse(profileDocument("<participant_qos name=\"p\"/><publisher_qos name=\"pub\"/>"
                                       "<writer_qos name=\"w\"/><reader_qos name=\"r\"/>"
                                       "<participant_factory_qos name=\"f\"/>")),
            nullptr);
  DDS_XMLQos *p = tree.qos("L::P::p");
  DDS_XMLQos *pub = tree.qos("L::P::pub");
  DDS_XMLQos *w = tree.qos("L::P::w");
  DDS_XMLQos *r = tree.qos("L::P::r");
  DDS_XMLQos *f = tree.qos("L::P::f");
  EXPECT_EQ(DDS_XMLParticipantQos_get_dds_qos(p), &p->qos.participant);
  EXPECT_EQ(DDS_XMLPublisherQos_get_dds_qos(pub), &pub->qos.publisher);
  EXPECT_EQ(DDS_XMLDataWriterQos_get_dds_qos(w), &w->qos.writer);
  EXPECT_EQ(DDS_XMLDataReaderQos_get_dds_qos(r), &r->qos.reader);
  f->entityFactoryGiven = 1;
  // Filled with 7 so that the checks prove both entries are written: the first becomes 1 and the
  // second is set to 0, not merely left alone.
  DDS_Long given[2] = {7, 7};
  EXPECT_EQ(DDS_XMLParticipantFactoryQos_get_dds_qos(f, given), &f->qos.factory);
  EXPECT_EQ(given[0], 1);
  EXPECT_EQ(given[1], 0);
  // The array of marks is optional, and a caller that wants only the QoS may pass null.
  EXPECT_EQ(DDS_XMLParticipantFactoryQos_get_dds_qos(f, nullptr), &f->qos.factory);

  // Counting starts here, after the successful calls. The five calls below, four with another kind
  // and one with null, must each return null and log one message.
  ApiLogCapture log;
  EXPECT_EQ(DDS_XMLParticipantQos_get_dds_qos(pub), nullptr);
  EXPECT_EQ(DDS_XMLPublisherQos_get_dds_qos(nullptr), nullptr);
  EXPECT_EQ(DDS_XMLDataWriterQos_get_dds_qos(r), nullptr);
  EXPECT_EQ(DDS_XMLDataReaderQos_get_dds_qos(w), nullptr);
  EXPECT_EQ(DDS_XMLParticipantFactoryQos_get_dds_qos(p, given), nullptr);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 5);

  // The QoS of a fresh element is its kind's defaults.
  DDS_DataReaderQos defaults;
  DDS_DataReaderQos_initialize(&defaults);
  DDS_DataReaderQos_get_defaultI(&defaults);
  // The reader element has no policies and no base, so each value must still be the default.
  EXPECT_TRUE(DDS_DataReaderQos_equals(DDS_XMLDataReaderQos_get_dds_qos(r), &defaults));
  DDS_DataReaderQos_finalize(&defaults);
}

TEST(XmlQosElementLifecycle, InitializeTwiceKeepsTheObjectAndNullArgumentsAreRefused) {
  DirectQos qos("topic_qos");
  ASSERT_NE(qos.get(), nullptr);
  // A value that a second initialisation would overwrite if it started again from the defaults.
  qos.get()->qos.topic.history.depth = 77;
  // The repeated call reports success but changes nothing: the depth stays 77 and the name stays
  // q, not again.
  EXPECT_TRUE(DDS_XMLQos_initialize(qos.get(), QEXXMLObject_getExtensionClass(&qos.get()->parent), nullptr, "again",
                                    nullptr, nullptr, 0, 0));
  EXPECT_EQ(qos.get()->qos.topic.history.depth, 77);
  EXPECT_STREQ(DDS_XMLObject_get_name(&qos.get()->parent), "q");

  // Null is refused with a logged precondition in each of the three calls below, which gives the
  // count of 3.
  ApiLogCapture log;
  DDS_XMLQos_finalize(nullptr);
  DDS_XMLQos_delete(nullptr);
  EXPECT_EQ(DDS_XMLQos_new(nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(log.count("!precondition"), 3);
}

// Every QoS kind, a filter, a base and marks: the document the memory tests load.
const char *const kEveryKind =
    "<dds><qos_library name=\"L\">\n"
    "<qos_profile name=\"O\"><topic_qos name=\"t\"/><datawriter_qos name=\"w\" topic_filter=\"A*\"/></qos_profile>\n"
    "<qos_profile name=\"P\" base_name=\"O\">\n"
    "<participant_qos name=\"p\" is_default_qos=\"true\"><property inherit=\"false\"/></participant_qos>\n"
    "<topic_qos name=\"t\"/><publisher_qos name=\"pub\"/><subscriber_qos name=\"sub\"/>\n"
    "<writer_qos name=\"w\" topic_filter=\"Alarm\"/><reader_qos name=\"r\"/>\n"
    "<participant_factory_qos name=\"f\" is_default_participant_factory_profile=\"true\"/>\n"
    "</qos_profile></qos_library></dds>\n";

TEST(XmlQosElementMemory, FreedTreesLeaveNoBlocks) {
  ASSERT_TRUE(g_monitoring);
  QosTree tree;
  // Taken after the tree helper exists, so only blocks made by the parse make a difference.
  const int64_t before = liveHeapBlocks();
  ASSERT_NE(tree.parse(kEveryKind), nullptr);
  // Shows that the counter sees the parse at all; otherwise the equality after the free would
  // prove nothing.
  EXPECT_GT(liveHeapBlocks(), before);
  tree.free();
  EXPECT_EQ(liveHeapBlocks(), before);
}

TEST(XmlQosElementMemory, EveryAllocationOfTheParseMayFail) {
  ASSERT_TRUE(g_monitoring);
  QosTree tree;
  ApiLogCapture log;  // the failures are logged, not printed
  // A first parse makes the allocations that only the first one needs.
  ASSERT_NE(tree.parse(kEveryKind), nullptr);
  tree.free();
  // Counts what a normal parse allocates, which sets how many rounds the loop below runs. The
  // earlier parse keeps one-time allocations out of this number.
  const int64_t made = countAllocations([&] { ASSERT_NE(tree.parse(kEveryKind), nullptr); });
  tree.free();
  // A very small count would mean that the loop hardly tests anything.
  ASSERT_GT(made, 20);
  // The baseline for each round, taken with no tree loaded.
  const int64_t before = liveHeapBlocks();
  // The tree's indexes draw random levels, so a parse may make a few allocations fewer than the
  // counted one; every allocation it does make fails once.
  int failedParses = 0;
  int injectedCount = 0;
  for (int64_t n = 0; n < made; ++n) {
    bool parsed = false;
    // Fails allocation n of this parse. The result is false when the parse finished without
    // reaching that allocation.
    const bool injected = failAllocation(n, [&] { parsed = tree.parse(kEveryKind) != nullptr; });
    injectedCount += injected ? 1 : 0;
    failedParses += parsed ? 0 : 1;
    // Needed after a failed parse as well, since whatever was built up to the failure must also be
    // released. The block count is compared in each round, so a leak is reported with the
    // allocation that caused it.
    tree.free();
    EXPECT_EQ(liveHeapBlocks(), before) << "allocation " << n;
  }
  // Allows eight rounds in which the parse made fewer allocations than counted: with 200 counted,
  // at least 192 failures must have been injected.
  EXPECT_GE(injectedCount, made - 8);
  // A failed allocation need not fail the whole parse, so the test asks only that more than half
  // do: with 200 counted, at least 101.
  EXPECT_GT(failedParses, made / 2);
}

}  // namespace
}  // namespace korvane::test
