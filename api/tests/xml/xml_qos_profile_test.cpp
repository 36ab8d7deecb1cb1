// The qos_profile object: which QoS element a profile gives each kind for a topic name, the base
// chain, the parser's defaults with the is-default flag, and the default marks on the root.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <functional>
#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "platform/heap.h"

namespace {

using namespace korvane::test;

// Owns the parser and one tree that grows with each parsed document, so a test can stop at a
// failed ASSERT without leaving blocks behind. Tests reach profiles and elements by qualified name
// and compare the pointers the getters return with the QoS inside the named element.
class XmlQosProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the parser is created, so TearDown also notices blocks that the parser itself
    // fails to give back.
    blocks_ = QEXOsapiHeap_g_outstandingAllocations.load();
    parser_ = XmlQosParser_create();
    ASSERT_NE(parser_, nullptr);
  }
  void TearDown() override {
    // The tree is freed first, since that takes the parser, then the parser; only then can the
    // block count be back at its starting value.
    if (root_ != nullptr) {
      XmlQosParser_freeTree(parser_, root_);
    }
    XmlQosParser_destroy(parser_);
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(blocks_, QEXOsapiHeap_g_outstandingAllocations.load()) << "heap blocks left behind";
  }

  DDS_XMLObject *parse(const std::string &document) {
    // Passing root_ adds the document to the tree of the earlier ones; the first call passes null
    // and starts a tree. On failure root_ keeps its value, so the earlier documents stay reachable
    // and are still freed in TearDown.
    DDS_XMLObject *result = XmlQosParser_parseString(parser_, document.c_str(), root_);
    if (result != nullptr) {
      root_ = result;
    }
    return result;
  }
  DDS_XMLQosProfile *profile(const char *qualifiedName) {
    DDS_XMLObject *object = XmlQosParser_lookup(root_, qualifiedName);
    // The tag is compared before the cast, because the lookup also finds objects of other kinds,
    // such as a QoS element inside a profile. Those give null here, as a missing name does.
    if (object == nullptr || std::strcmp(DDS_XMLObject_get_tag_name(object), "qos_profile") != 0) {
      return nullptr;
    }
    return reinterpret_cast<DDS_XMLQosProfile *>(object);
  }
  // Unlike profile(), this does not look at the tag: the caller has to name a QoS element. A name
  // that is not found stays null through the cast.
  DDS_XMLQos *element(const char *qualifiedName) {
    return reinterpret_cast<DDS_XMLQos *>(XmlQosParser_lookup(root_, qualifiedName));
  }

  ApiLogCapture log_;
  int64_t blocks_ = 0;
  DDS_XMLParser *parser_ = nullptr;
  DDS_XMLObject *root_ = nullptr;
};

std::string library(const std::string &body) {
  return "<dds>\n<qos_library name=\"L\">\n" + body + "</qos_library>\n</dds>\n";
}

// Elements without policies: which one answers is told by the pointer the getter returns.
TEST_F(XmlQosProfile, ChoosesByTopicFilterAmongTheKindsElements) {
  // The datawriter_qos and writer_qos tags both make writer elements. The reader element stands
  // between them to show that the writer getter passes over other kinds.
  ASSERT_NE(parse(library("<qos_profile name=\"P\">\n"
                          "  <datawriter_qos name=\"filtered\" topic_filter=\"Sensor*\"/>\n"
                          "  <datareader_qos name=\"other_kind\"/>\n"
                          "  <datawriter_qos name=\"first_unfiltered\"/>\n"
                          "  <writer_qos name=\"last_unfiltered\"/>\n"
                          "</qos_profile>\n")),
            nullptr);
  DDS_XMLQosProfile *p = profile("L::P");
  ASSERT_NE(p, nullptr);
  struct Case {
    const char *topic;
    const char *expected;
  };
  // The star also matches an empty rest, so Sensor itself meets Sensor*. A topic that meets no
  // filter gets the last element without filter, while a null topic gets the first one.
  const Case cases[] = {
      {"SensorA", "L::P::filtered"},
      {"Sensor", "L::P::filtered"},
      {"Alarm", "L::P::last_unfiltered"},
      {"sensorA", "L::P::last_unfiltered"},  // filters compare case-sensitively
      {nullptr, "L::P::first_unfiltered"},
  };
  for (const Case &c : cases) {
    // 7 is neither TRUE nor FALSE, so the check below fails if the getter leaves the flag alone.
    DDS_Boolean isDefault = 7;
    EXPECT_EQ(DDS_XMLQosProfile_get_datawriter_dds_qos(p, &isDefault, c.topic),
              DDS_XMLDataWriterQos_get_dds_qos(element(c.expected)))
        << (c.topic != nullptr ? c.topic : "(no topic)");
    EXPECT_EQ(isDefault, DDS_BOOLEAN_FALSE);
  }
  // The variant without topic has to agree with a null topic name, and the flag pointer may be
  // null.
  EXPECT_EQ(DDS_XMLQosProfile_get_datawriter_dds_qos_no_topicI(p, nullptr),
            DDS_XMLDataWriterQos_get_dds_qos(element("L::P::first_unfiltered")));
  EXPECT_EQ(DDS_XMLQosProfile_get_datareader_dds_qos(p, nullptr, "Alarm"),
            DDS_XMLDataReaderQos_get_dds_qos(element("L::P::other_kind")));
}

// A filter of a lone star is met even by a null topic, while the next test shows that Sensor* is
// not.
TEST_F(XmlQosProfile, StarFilterServesEveryTopicAndNoTopic) {
  ASSERT_NE(parse(library("<qos_profile name=\"P\">\n"
                          "  <datareader_qos name=\"star\" topic_filter=\"*\"/>\n"
                          "</qos_profile>\n")),
            nullptr);
  DDS_XMLQosProfile *p = profile("L::P");
  DDS_DataReaderQos *star = DDS_XMLDataReaderQos_get_dds_qos(element("L::P::star"));
  // The cast gives all three entries the type const char *; with a bare nullptr the element type
  // of the list could not be deduced.
  for (const char *topic : {"SensorA", "Alarm", static_cast<const char *>(nullptr)}) {
    DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
    EXPECT_EQ(DDS_XMLQosProfile_get_datareader_dds_qos(p, &isDefault, topic), star);
    EXPECT_EQ(isDefault, DDS_BOOLEAN_FALSE);
  }
}

// A filter that does not match sends the getter to the base profile; without base the parser's
// default answers, and only then is the flag TRUE.
TEST_F(XmlQosProfile, UnmatchedFilterWalksToTheBaseOrTheParsersDefault) {
  // Both profiles hold the same filtered reader and differ only in having a base, so a different
  // answer can come only from the walk. The base is named without its library, relative to the
  // profile that refers to it.
  ASSERT_NE(parse(library("<qos_profile name=\"Base\">\n"
                          "  <datareader_qos name=\"r\"/>\n"
                          "</qos_profile>\n"
                          "<qos_profile name=\"WithBase\" base_name=\"Base\">\n"
                          "  <datareader_qos name=\"sensors\" topic_filter=\"Sensor*\"/>\n"
                          "</qos_profile>\n"
                          "<qos_profile name=\"Alone\">\n"
                          "  <datareader_qos name=\"sensors\" topic_filter=\"Sensor*\"/>\n"
                          "</qos_profile>\n")),
            nullptr);
  DDS_DataReaderQos *baseReader = DDS_XMLDataReaderQos_get_dds_qos(element("L::Base::r"));
  DDS_DataReaderQos *withBaseSensors = DDS_XMLDataReaderQos_get_dds_qos(element("L::WithBase::sensors"));
  DDS_DataReaderQos *aloneSensors = DDS_XMLDataReaderQos_get_dds_qos(element("L::Alone::sensors"));
  struct Case {
    const char *profileName;
    const char *topic;
    DDS_DataReaderQos *expected;
    DDS_Boolean isDefault;
  };
  // Alarm does not meet Sensor*: WithBase goes on to Base and finds r there, so the flag is FALSE,
  // while Alone has nowhere to go and ends at the parser's reader default with TRUE. A null topic
  // takes the same two ways.
  const Case cases[] = {
      {"L::WithBase", "SensorA", withBaseSensors, DDS_BOOLEAN_FALSE},
      {"L::WithBase", "Alarm", baseReader, DDS_BOOLEAN_FALSE},
      {"L::WithBase", nullptr, baseReader, DDS_BOOLEAN_FALSE},
      {"L::Alone", "SensorA", aloneSensors, DDS_BOOLEAN_FALSE},
      {"L::Alone", "Alarm", &parser_->defaultDataReaderQos, DDS_BOOLEAN_TRUE},
      {"L::Alone", nullptr, &parser_->defaultDataReaderQos, DDS_BOOLEAN_TRUE},
  };
  for (const Case &c : cases) {
    DDS_Boolean isDefault = 7;
    EXPECT_EQ(DDS_XMLQosProfile_get_datareader_dds_qos(profile(c.profileName), &isDefault, c.topic), c.expected)
        << c.profileName << " " << (c.topic != nullptr ? c.topic : "(no topic)");
    EXPECT_EQ(isDefault, c.isDefault) << c.profileName << " " << (c.topic != nullptr ? c.topic : "(no topic)");
  }
}

// Every kind of a profile without elements answers with the parser's default of that kind.
TEST_F(XmlQosProfile, EveryKindFallsBackToItsOwnDefault) {
  ASSERT_NE(parse(library("<qos_profile name=\"Empty\"/>\n")), nullptr);
  DDS_XMLQosProfile *p = profile("L::Empty");
  // One flag for each kind, all starting as FALSE, so every TRUE found at the end was written by
  // its own getter.
  DDS_Boolean d[7] = {0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(DDS_XMLQosProfile_get_participant_dds_qos(p, &d[0], nullptr), &parser_->defaultParticipantQos);
  EXPECT_EQ(DDS_XMLQosProfile_get_topic_dds_qos(p, &d[1], "T"), &parser_->defaultTopicQos);
  EXPECT_EQ(DDS_XMLQosProfile_get_publisher_dds_qos_no_topicI(p, &d[2]), &parser_->defaultPublisherQos);
  EXPECT_EQ(DDS_XMLQosProfile_get_subscriber_dds_qos_no_topicI(p, &d[3]), &parser_->defaultSubscriberQos);
  EXPECT_EQ(DDS_XMLQosProfile_get_datawriter_dds_qos(p, &d[4], "T"), &parser_->defaultDataWriterQos);
  EXPECT_EQ(DDS_XMLQosProfile_get_datareader_dds_qos_no_topicI(p, &d[5]), &parser_->defaultDataReaderQos);
  // 5 is a value the getter would not write for given or not given, which makes an untouched array
  // visible.
  DDS_Long given[2] = {5, 5};
  EXPECT_EQ(DDS_XMLQosProfile_get_participant_factory_dds_qos_no_topicI(p, given, &d[6]),
            &parser_->defaultParticipantFactoryQos);
  for (DDS_Boolean flag : d) {
    EXPECT_EQ(flag, DDS_BOOLEAN_TRUE);
  }
  // The set flags are left as they were when the default answers.
  EXPECT_EQ(given[0], 5);
  EXPECT_EQ(given[1], 5);
}

TEST_F(XmlQosProfile, BaseChainsAndABaseThatIsAQosElement) {
  // C reaches A through B, which has no elements of its own, so the walk must take two steps. B
  // names its base relative to the library and C by a full name with leading colons. OnElement has
  // a single QoS element as its base instead of a profile.
  ASSERT_NE(parse(library("<qos_profile name=\"A\">\n"
                          "  <topic_qos name=\"t\"/>\n"
                          "  <datawriter_qos name=\"w\"/>\n"
                          "</qos_profile>\n"
                          "<qos_profile name=\"B\" base_name=\"A\"/>\n"
                          "<qos_profile name=\"C\" base_name=\"::L::B\"/>\n"
                          "<qos_profile name=\"OnElement\" base_name=\"A::w\"/>\n")),
            nullptr);
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
  EXPECT_EQ(DDS_XMLQosProfile_get_topic_dds_qos(profile("L::C"), &isDefault, "Any"),
            DDS_XMLTopicQos_get_dds_qos(element("L::A::t")));
  EXPECT_EQ(isDefault, DDS_BOOLEAN_FALSE);

  // A base that is a writer element answers the writer getter only.
  isDefault = DDS_BOOLEAN_TRUE;
  // The flag was set back to TRUE just before, so the FALSE of the topic getter above cannot stand
  // in for this getter's answer.
  EXPECT_EQ(DDS_XMLQosProfile_get_datawriter_dds_qos(profile("L::OnElement"), &isDefault, "Any"),
            DDS_XMLDataWriterQos_get_dds_qos(element("L::A::w")));
  EXPECT_EQ(isDefault, DDS_BOOLEAN_FALSE);
  // The walk meets the writer element, which is of the wrong kind for a topic, and ends at the
  // parser's default. The flag is still FALSE from the writer getter, so TRUE has to be written
  // here.
  EXPECT_EQ(DDS_XMLQosProfile_get_topic_dds_qos(profile("L::OnElement"), &isDefault, "Any"),
            &parser_->defaultTopicQos);
  EXPECT_EQ(isDefault, DDS_BOOLEAN_TRUE);
  EXPECT_EQ(DDS_XMLQosProfile_get_datareader_dds_qos(profile("L::OnElement"), &isDefault, nullptr),
            &parser_->defaultDataReaderQos);
  EXPECT_EQ(isDefault, DDS_BOOLEAN_TRUE);
}

// Runs call on a thread with a stack of 128 KiB: a walk that recursed once per profile would not fit.
void onSmallStack(const std::function<void()> &call) {
  pthread_attr_t attributes;
  // An ASSERT that fails in here returns from this helper only; the caller goes on with its
  // variables unchanged, and its own checks then have to notice.
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 128 * 1024), 0);
  pthread_t thread;
  // Captures nothing, so it converts to the plain function pointer that pthread_create takes; the
  // function to run travels through the void pointer instead.
  auto body = [](void *argument) -> void * {
    (*static_cast<const std::function<void()> *>(argument))();
    return nullptr;
  };
  // The const_cast is there only because the argument is a void pointer. The thread casts it back
  // to const, so the function object is not modified.
  ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()> *>(&call)), 0);
  // Joined before returning, because the thread uses the caller's function object and the
  // variables captured in it by reference.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// The chain is walked in a loop: twenty thousand profiles cost no stack depth.
TEST_F(XmlQosProfile, LongBaseChainIsWalkedWithoutRecursion) {
  // 128 KiB are 131072 bytes, which leaves between 6 and 7 bytes for each of 20000 nested calls,
  // less than any real stack frame. A smaller count could let a recursive walk pass unnoticed.
  constexpr int kProfiles = 20000;
  // P0 holds the only element of the whole chain, so the subscriber getter finds its answer at the
  // very last step.
  std::string body = "<qos_profile name=\"P0\"><subscriber_qos name=\"s\"/></qos_profile>\n";
  for (int i = 1; i < kProfiles; ++i) {
    // Each profile names the one before it: P1 stands on P0, and so on up to P19999 on P19998. A
    // base therefore always comes earlier in the document than the profile that uses it.
    body += "<qos_profile name=\"P" + std::to_string(i) + "\" base_name=\"P" + std::to_string(i - 1) + "\"/>\n";
  }
  ASSERT_NE(parse(library(body)), nullptr);
  const std::string last = "L::P" + std::to_string(kProfiles - 1);
  DDS_XMLQosProfile *tail = profile(last.c_str());
  ASSERT_NE(tail, nullptr);
  DDS_SubscriberQos *subscriber = nullptr;
  DDS_PublisherQos *publisher = nullptr;
  // Both flags start with the opposite of what is expected, so each getter has to write its own.
  DDS_Boolean subscriberDefault = DDS_BOOLEAN_TRUE;
  DDS_Boolean publisherDefault = DDS_BOOLEAN_FALSE;
  // Only the two getters run on the small stack; parsing and freeing the tree stay on the test's
  // own thread. The publisher walk finds nothing in all 20000 profiles and ends at the parser's
  // default.
  onSmallStack([&] {
    subscriber = DDS_XMLQosProfile_get_subscriber_dds_qos(tail, &subscriberDefault, nullptr);
    publisher = DDS_XMLQosProfile_get_publisher_dds_qos(tail, &publisherDefault, nullptr);
  });
  EXPECT_EQ(subscriber, DDS_XMLSubscriberQos_get_dds_qos(element("L::P0::s")));
  EXPECT_EQ(subscriberDefault, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(publisher, &parser_->defaultPublisherQos);
  EXPECT_EQ(publisherDefault, DDS_BOOLEAN_TRUE);
}

TEST_F(XmlQosProfile, DefaultMarksTheLaterObjectAcrossDocuments) {
  // The two marks are independent of each other and sit on different profiles. The spellings yes
  // and 1 are both read as true.
  ASSERT_NE(parse(library("<qos_profile name=\"First\" is_default_qos=\"yes\"/>\n"
                          "<qos_profile name=\"Factory\" is_default_participant_factory_profile=\"1\"/>\n")),
            nullptr);
  DDS_XMLDds *dds = DDS_XMLDds_narrowI(root_);
  ASSERT_NE(dds, nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(dds), XmlQosParser_lookup(root_, "L::First"));
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantFactoryObject(dds), XmlQosParser_lookup(root_, "L::Factory"));
  // The profile keeps a flag of its own besides the mark on the root, and the factory attribute
  // does not set it.
  EXPECT_TRUE(profile("L::First")->_isDefaultQos);
  EXPECT_FALSE(profile("L::Factory")->_isDefaultQos);

  // The second document joins the same tree, so dds from before still shows the marks. Second
  // takes over the QoS mark because it comes later, while its 0 for the factory attribute leaves
  // that mark with L::Factory. Upper-case TRUE is accepted too.
  ASSERT_NE(parse("<dds><qos_library name=\"M\">"
                  "<qos_profile name=\"Second\" is_default_qos=\"TRUE\" is_default_participant_factory_profile=\"0\"/>"
                  "</qos_library></dds>"),
            nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(dds), XmlQosParser_lookup(root_, "M::Second"));
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantFactoryObject(dds), XmlQosParser_lookup(root_, "L::Factory"));
}

// A failed document is unwound; the profiles of the document before it still answer.
TEST_F(XmlQosProfile, RefusedAttributesAndBasesFailOnlyTheirDocument) {
  ASSERT_NE(parse(library("<qos_profile name=\"Kept\"><topic_qos name=\"t\"/></qos_profile>\n")), nullptr);
  struct Case {
    const char *attributes;
    const char *message;
  };
  const Case cases[] = {
      {"is_default_qos=\"maybe\"", "Parse error at line 3: boolean expected for attribute 'is_default_qos'"},
      {"is_default_participant_factory_profile=\"on\"",
       "Parse error at line 3: boolean expected for attribute 'is_default_participant_factory_profile'"},
      {"base_name=\"Nowhere\"", "Base object 'Nowhere' not found"},
  };
  for (const Case &c : cases) {
    // Cleared for each case, so a message left by an earlier document cannot satisfy this one.
    log_.clear();
    const std::string document =
        std::string("<dds>\n<qos_library name=\"N\">\n<qos_profile name=\"Bad\" ") + c.attributes + "/>\n" +
        "</qos_library>\n</dds>\n";
    // Calls the parser directly with the live root, so the refused document is really being added
    // to the tree that holds L::Kept. Library N is used again in every round, after the round
    // before was unwound.
    EXPECT_EQ(XmlQosParser_parseString(parser_, document.c_str(), root_), nullptr) << c.attributes;
    EXPECT_TRUE(log_.contains(c.message)) << c.attributes << "\n" << log_.text();
    EXPECT_EQ(XmlQosParser_lookup(root_, "N::Bad"), nullptr);
    DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
    EXPECT_EQ(DDS_XMLQosProfile_get_topic_dds_qos(profile("L::Kept"), &isDefault, "T"),
              DDS_XMLTopicQos_get_dds_qos(element("L::Kept::t")));
    EXPECT_EQ(isDefault, DDS_BOOLEAN_FALSE);
  }
}

TEST_F(XmlQosProfile, NullAndWrongKindArgumentsAreRefused) {
  ASSERT_NE(parse(library("<qos_profile name=\"P\"><topic_qos name=\"t\"/><subscriber_qos name=\"s\"/>"
                          "</qos_profile>\n")),
            nullptr);
  log_.clear();
  // With a null profile the getters return before writing the flag, so 7 has to survive both
  // calls.
  DDS_Boolean isDefault = 7;
  EXPECT_EQ(DDS_XMLQosProfile_get_topic_dds_qos(nullptr, &isDefault, "T"), nullptr);
  EXPECT_EQ(DDS_XMLQosProfile_get_participant_factory_dds_qos(nullptr, nullptr, &isDefault, nullptr), nullptr);
  EXPECT_EQ(isDefault, 7);
  EXPECT_EQ(DDS_XMLTopicQos_get_dds_qos(nullptr), nullptr);
  // The element exists but is of another kind, and the getter refuses it just like a null one,
  // with the same message.
  EXPECT_EQ(DDS_XMLTopicQos_get_dds_qos(element("L::P::s")), nullptr);
  EXPECT_EQ(DDS_XMLSubscriberQos_get_dds_qos(element("L::P::t")), nullptr);
  // Five refusals: two getters with a null profile, one with a null element and two with an
  // element of the wrong kind. The valid call comes after the count.
  EXPECT_EQ(log_.count("ERROR: Bad parameter: self"), 5) << log_.text();
  EXPECT_NE(DDS_XMLSubscriberQos_get_dds_qos(element("L::P::s")), nullptr);
}

// The factory getter reports which of entity_factory and logging the chosen element set.
TEST_F(XmlQosProfile, FactoryGetterReportsTheGivenPolicies) {
  // Each element sets exactly one of the two policies, so the two reports cannot be mixed up
  // unnoticed.
  ASSERT_NE(parse(library("<qos_profile name=\"Logging\">\n"
                          "  <participant_factory_qos name=\"f\"><logging><verbosity>WARNING</verbosity></logging>"
                          "</participant_factory_qos>\n"
                          "</qos_profile>\n"
                          "<qos_profile name=\"Both\" base_name=\"Logging\">\n"
                          "  <participant_factory_qos name=\"g\"><entity_factory><autoenable_created_entities>false"
                          "</autoenable_created_entities></entity_factory></participant_factory_qos>\n"
                          "</qos_profile>\n")),
            nullptr)
      << log_.text();
  struct Case {
    const char *profileName;
    const char *element;
    DDS_Long entityFactory;
    DDS_Long logging;
  };
  // An element inherits its base's QoS, not the base's marks of what the document set.
  const Case cases[] = {{"L::Logging", "L::Logging::f", 0, 1}, {"L::Both", "L::Both::g", 1, 0}};
  for (const Case &c : cases) {
    // 7 in both places makes sure that a 0, meaning not given, was written and not just left over.
    DDS_Long given[2] = {7, 7};
    DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
    DDS_DomainParticipantFactoryQos *qos =
        DDS_XMLQosProfile_get_participant_factory_dds_qos(profile(c.profileName), given, &isDefault, nullptr);
    EXPECT_EQ(qos, &element(c.element)->qos.factory) << c.profileName;
    EXPECT_EQ(isDefault, DDS_BOOLEAN_FALSE) << c.profileName;
    EXPECT_EQ(given[0], c.entityFactory) << c.profileName;
    EXPECT_EQ(given[1], c.logging) << c.profileName;
  }
  // Both elements carry the logging verbosity; only the second one's factory stops autoenabling.
  EXPECT_EQ(element("L::Both::g")->qos.factory.logging.verbosity, element("L::Logging::f")->qos.factory.logging.verbosity);
  EXPECT_FALSE(element("L::Both::g")->qos.factory.entity_factory.autoenable_created_entities);
  EXPECT_TRUE(element("L::Logging::f")->qos.factory.entity_factory.autoenable_created_entities);
  // The getter without flags answers the same element.
  EXPECT_EQ(DDS_XMLQosProfile_get_participant_factory_dds_qos_no_topicI(profile("L::Both"), nullptr, nullptr),
            &element("L::Both::g")->qos.factory);
}

// A profile under a root of another class leaves that root's memory alone when it is marked.
struct ForeignRoot {
  // Has to stay the first member: deleteForeignRoot casts the object pointer straight back to
  // ForeignRoot.
  DDS_XMLObject object;
  // These words lie behind the base object, where a write meant for the larger dds root would
  // land.
  uint64_t after[4];
};

// Called by the parser for the start tag of foreign_root. The attributes and the context are not
// needed and stay unnamed. Null reports the failure to the parser.
DDS_XMLObject *newForeignRoot(QEXXMLExtensionClass *extensionClass, DDS_XMLObject *parent, const char **,
                              DDS_XMLContext *) {
  auto *root = new ForeignRoot();
  for (uint64_t &word : root->after) {
    // A pattern unlike zero, a small flag or a usual pointer, so that a stray write changes it
    // visibly.
    word = 0x5A5A5A5A5A5A5A5Aull;
  }
  if (!DDS_XMLObject_initialize(&root->object, extensionClass, parent, "foreign", nullptr)) {
    // The object was never initialized, so it is deleted without DDS_XMLObject_finalize.
    delete root;
    return nullptr;
  }
  return &root->object;
}

void deleteForeignRoot(DDS_XMLObject *object) {
  // Finalize comes first, as it works on memory that the delete then gives back.
  DDS_XMLObject_finalize(object);
  delete reinterpret_cast<ForeignRoot *>(object);
}

TEST_F(XmlQosProfile, OnlyADdsRootIsMarked) {
  QEXXMLExtensionClass *foreign = QEXXMLExtensionClass_new("foreign_root", nullptr, false, true, nullptr, nullptr,
                                                           newForeignRoot, deleteForeignRoot, nullptr);
  ASSERT_NE(foreign, nullptr);
  // The class has to be registered before the parse, or the parser would not know the foreign_root
  // tag.
  ASSERT_TRUE(QEXXMLParser_registerExtensionClass(&parser_->parser, foreign));
  // Parsed without a root to join and kept out of root_, so this test frees the tree itself and
  // TearDown has nothing left to free.
  DDS_XMLObject *tree = XmlQosParser_parseString(
      parser_,
      "<foreign_root><qos_library name=\"L\"><qos_profile name=\"P\" is_default_qos=\"true\" "
      "is_default_participant_factory_profile=\"true\"/></qos_library></foreign_root>");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(DDS_XMLDds_narrowI(tree), nullptr);
  for (uint64_t word : reinterpret_cast<ForeignRoot *>(tree)->after) {
    EXPECT_EQ(word, 0x5A5A5A5A5A5A5A5Aull);
  }
  // The profile was created under the foreign root, so its two default attributes were read and
  // the words above were really put to the test.
  EXPECT_NE(XmlQosParser_lookup(tree, "L::P"), nullptr);
  // The tree is freed while its class is still registered, because its root is deleted through
  // deleteForeignRoot. The class itself is deleted last, once the parser no longer refers to it.
  XmlQosParser_freeTree(parser_, tree);
  QEXXMLParser_unregisterExtensionClass(&parser_->parser, "foreign_root");
  QEXXMLExtensionClass_delete(foreign);
}

}  // namespace
