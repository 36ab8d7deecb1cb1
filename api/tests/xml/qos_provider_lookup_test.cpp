// The provider's profile lookup: library and object lookup, the default library and profile with
// their set operations, the QoS each entity kind gets from a profile, a QoS element or another
// object, and the QoS of the tree's default profile. Every test runs in a temporary directory of
// its own, with ZOVAHOME and ZOVA_QOS_PROFILES pointing at nothing, so only the built-in
// documents and the policy's own document are loaded.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/factory_qos.h"
#include "api/qos/participant_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/seq/sequence_extras.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/xml_baseline_differences.h"
#include "api/xml/qos_provider.h"
#include "api/xml/xml_profile.h"
#include "korvane/dds_qos_provider.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"

namespace {

using namespace korvane::test;

// A temporary working directory with an empty installation directory and no environment list.
class ProviderEnvironment {
 public:
  // Any step that fails here ends with dir_ empty, which ready() reports as false. A constructor
  // has no result to return, so the fixture's SetUp does the asserting.
  ProviderEnvironment() {
    // mkdtemp writes the generated name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/qos_provider_lookup_XXXXXX";
    const char *made = mkdtemp(pattern);
    if (made == nullptr) return;
    dir_ = made;
    std::filesystem::create_directories(dir_ + "/home");
    // Passing null with size 0 makes getcwd allocate the buffer itself, which is why it is
    // released with free once copied.
    char *cwd = getcwd(nullptr, 0);
    if (cwd != nullptr) {
      previous_ = cwd;
      free(cwd);
    }
    // Both variables belong to the whole process and must be in place before a provider loads, so
    // they are set while the fixture is being built.
    setenv("ZOVAHOME", (dir_ + "/home").c_str(), 1);
    unsetenv("ZOVA_QOS_PROFILES");
    // Without the change of directory a provider would look at files in the caller's directory, so
    // failure is turned into the not-ready state.
    if (chdir(dir_.c_str()) != 0) dir_.clear();
  }
  // The order matters: the process leaves the temporary directory before it is removed, so later
  // tests do not run with a working directory that no longer exists.
  ~ProviderEnvironment() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
      // ADD_FAILURE records the failure without returning, so the removal below still runs. The
      // ASSERT macros cannot be used in a destructor.
      ADD_FAILURE() << "cannot return to " << previous_;
    }
    // This overload reports file system errors through the code and does not throw them. An
    // exception leaving a destructor would end the test program.
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  bool ready() const { return !dir_.empty(); }

 private:
  // Absolute path of the temporary directory, or empty when the setup did not complete.
  std::string dir_;
  // Working directory to return to. It stays empty when getcwd failed, and the destructor then
  // skips the return.
  std::string previous_;
};

// A provider whose policy holds one document (or none), deleted with the fixture.
struct Provider {
  // A null document leaves string_profile as the policy's own default, so only the built-in
  // libraries remain to be loaded. Creation may yield null, so the tests check self before using
  // it.
  explicit Provider(const char *document, bool ignoreDefaultMarks = false) {
    DDS_ProfileQosPolicy policy;
    if (document != nullptr) {
      const char *pieces[] = {document};
      // The whole document goes in as one piece, hence the length 1. EXPECT is used since a
      // constructor cannot use ASSERT.
      EXPECT_TRUE(DDS_StringSeq_from_string_array(&policy.string_profile, pieces, 1));
    }
    policy.ignore_is_default_qos = ignoreDefaultMarks ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    self = DDS_QosProvider_new(&policy);
  }
  // Tests hold the Provider as a local, so the deletion runs at the end of the test body and
  // before TearDown compares the heap counts.
  ~Provider() { DDS_QosProvider_delete(self); }
  // Owned by this struct and deleted exactly once, so a Provider must not be copied.
  DDS_QosProvider *self;
};

// Each history depth occurs once (11, 7, 3, 5 and 22), so the number a lookup returns tells which
// element it came from. Profile X is empty, to show what a profile without settings gives, and no
// profile carries a default mark, so defaults come only from the setters.
const char kDocument[] = R"(<dds>
  <qos_library name="A">
    <qos_profile name="Q">
      <datawriter_qos><history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>11</depth></history></datawriter_qos>
    </qos_profile>
    <topic_qos name="T"><durability><kind>TRANSIENT_LOCAL_DURABILITY_QOS</kind></durability></topic_qos>
    <writer_qos name="W"><history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>7</depth></history></writer_qos>
    <participant_factory_qos name="F">
      <entity_factory><autoenable_created_entities>false</autoenable_created_entities></entity_factory>
    </participant_factory_qos>
    <qos_profile name="R">
      <datareader_qos topic_filter="Sensor*"><history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>3</depth></history></datareader_qos>
      <datareader_qos><history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>5</depth></history></datareader_qos>
    </qos_profile>
  </qos_library>
  <qos_library name="B">
    <qos_profile name="P">
      <datawriter_qos><history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>22</depth></history></datawriter_qos>
    </qos_profile>
  </qos_library>
  <qos_library name="C">
    <qos_profile name="X"/>
  </qos_library>
</dds>
)";

// Gives each test its own directory and log capture, and checks that the test returned the heap
// blocks it took. The check needs every provider and QoS structure of a test to be released inside
// the test body.
class QosProviderLookup : public ::testing::Test {
 protected:
  // The assertion stops the test before its body when the environment is not ready, so no provider
  // loads documents from an unintended directory.
  void SetUp() override {
    ASSERT_TRUE(environment_.ready());
    // Taken after the members are constructed and before the body runs, so only blocks the test
    // itself allocates can change the balance.
    blocks_ = QEXOsapiHeap_g_outstandingAllocations.load();
  }
  // An equal count also covers the error paths: a failed lookup or a refused allocation that kept
  // a block would show up here.
  void TearDown() override {
    EXPECT_EQ(blocks_, QEXOsapiHeap_g_outstandingAllocations.load()) << "heap blocks left behind";
  }

  // The history depth of the writer QoS the names give, or -1 with the result code in *rc.
  static DDS_Long writerDepth(DDS_QosProvider *p, const char *library, const char *profile,
                              DDS_ReturnCode_t *rc = nullptr) {
    DDS_DataWriterQos qos;
    // The structure must be initialized before the getter fills it and finalized on both outcomes,
    // or the block count in TearDown would be off.
    DDS_DataWriterQos_initialize(&qos);
    const DDS_ReturnCode_t result = DDS_QosProvider_get_datawriter_qos_from_profile(p, &qos, library, profile, nullptr);
    // The depth is copied out before the finalize. The value -1 cannot be mistaken for any depth
    // in the test documents.
    const DDS_Long depth = result == DDS_RETCODE_OK ? qos.history.depth : -1;
    DDS_DataWriterQos_finalize(&qos);
    if (rc != nullptr) *rc = result;
    return depth;
  }

  // Declared first, so it is constructed before the log capture and destroyed after it.
  ProviderEnvironment environment_;
  ApiLogCapture log_;
  // Number of outstanding heap blocks when the test body started.
  int64_t blocks_ = 0;
};

// The default library and the default profile are two separate settings. The first completes a
// profile name given alone, while the second replaces both names as soon as the profile name is
// missing.
TEST_F(QosProviderLookup, DefaultNamesFillInWhatTheCallerLeavesOut) {
  Provider p(kDocument);
  ASSERT_NE(p.self, nullptr);
  // No load has been asked for yet. The setter has to load the documents itself, because it
  // accepts only a library that exists in them.
  ASSERT_EQ(DDS_QosProvider_set_default_library(p.self, "A"), DDS_RETCODE_OK) << log_.text();
  ASSERT_EQ(DDS_QosProvider_set_default_profile(p.self, "B", "P"), DDS_RETCODE_OK) << log_.text();
  EXPECT_STREQ(DDS_QosProvider_get_default_library(p.self), "A");
  EXPECT_STREQ(DDS_QosProvider_get_default_profile_library(p.self), "B");
  EXPECT_STREQ(DDS_QosProvider_get_default_profile(p.self), "P");

  struct Row {
    const char *library;
    const char *profile;
    DDS_Long depth;  // B::P 22, A::Q 11
  };
  // Two nulls give the default profile B::P, depth 22. A lone "Q" is completed by the default
  // library A, not by the default profile's library B, and gives 11. In the third row the profile
  // is missing, so "C" is disregarded and B::P gives 22 again. Two given names are taken as they
  // are.
  const Row rows[] = {{nullptr, nullptr, 22}, {nullptr, "Q", 11}, {"C", nullptr, 22}, {"A", "Q", 11}, {"B", "P", 22}};
  for (const Row &r : rows) {
    EXPECT_EQ(writerDepth(p.self, r.library, r.profile), r.depth)
        << (r.library ? r.library : "(none)") << "::" << (r.profile ? r.profile : "(none)") << "\n"
        << log_.text();
  }
  // The participant getter follows the same names (through the shared lookup).
  DDS_DomainParticipantQos participant;
  DDS_DomainParticipantQos_initialize(&participant);
  // The missing profile name again leads to B::P, which has no participant QoS of its own; the
  // call still succeeds.
  EXPECT_EQ(DDS_QosProvider_get_participant_qos_from_profile(p.self, &participant, "C", nullptr), DDS_RETCODE_OK);
  // The lone name is completed to A::Nope before the search, which is why the message names
  // library A.
  EXPECT_EQ(DDS_QosProvider_get_participant_qos_from_profile(p.self, &participant, nullptr, "Nope"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("ERROR: Profile 'A::Nope' not found")) << log_.text();
  DDS_DomainParticipantQos_finalize(&participant);
}

// Library and profile names differ from the existing ones only in case here, and each such lookup
// must fail.
TEST_F(QosProviderLookup, NamesAreComparedExactly) {
  Provider p(kDocument);
  ASSERT_NE(p.self, nullptr);
  // The correctly spelled pair succeeds first, so the failures below can only come from the
  // changed letter. The log is then cleared so that the count covers the failing lookups alone.
  ASSERT_EQ(writerDepth(p.self, "A", "Q"), 11) << log_.text();
  log_.clear();
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  EXPECT_EQ(writerDepth(p.self, "a", "Q", &rc), -1);
  EXPECT_EQ(rc, DDS_RETCODE_ERROR);
  EXPECT_EQ(writerDepth(p.self, "A", "q", &rc), -1);
  EXPECT_EQ(rc, DDS_RETCODE_ERROR);
  // The writer's member says it once, with the names it looked for.
  EXPECT_EQ(log_.count("ERROR: Profile 'A::q' not found"), 1) << log_.text();
  // By now the documents are loaded, so a null from these two lookups means the name was not found
  // and not that nothing was loaded.
  EXPECT_EQ(DDS_QosProvider_lookup_libraryI(p.self, "a"), nullptr);
  EXPECT_EQ(DDS_QosProvider_lookup_objectI(p.self, "A", "q"), nullptr);
  EXPECT_NE(DDS_QosProvider_lookup_objectI(p.self, "A", "Q"), nullptr);
  // A name in another library is not one of this library's (C holds only X).
  EXPECT_EQ(DDS_QosProvider_lookup_objectI(p.self, "C", "Q"), nullptr);
  // Library B exists, so only an inexact comparison could accept "b". The message for a library
  // differs from the one for a profile.
  EXPECT_EQ(DDS_QosProvider_set_default_library(p.self, "b"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("ERROR: Profile library 'b' not found")) << log_.text();
}

// Two groups of calls are kept apart: those that only inspect what is already in the tree, and the
// profile lookup, which loads the documents first. Code that uses the first group must have loaded
// beforehand.
TEST_F(QosProviderLookup, PlainLookupsDoNotLoadWhileTheProfileLookupDoes) {
  Provider p(nullptr);
  ASSERT_NE(p.self, nullptr);
  EXPECT_EQ(DDS_QosProvider_lookup_libraryI(p.self, "BuiltinQosLib"), nullptr);
  EXPECT_EQ(DDS_QosProvider_lookup_objectI(p.self, "BuiltinQosLib", "Baseline"), nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_participant_qos(p.self), nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_participant_factory_qos(p.self, nullptr), nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_qos_profileI(p.self), nullptr);
  // Confirms that none of the five calls above started a load as a side effect.
  EXPECT_FALSE(DDS_QosProvider_are_profiles_loaded(p.self));

  // The same names that gave null a moment ago are found now, because this call loads before it
  // searches.
  DDS_XMLObject *baseline = DDS_QosProvider_get_profile_xml_objectI(p.self, "BuiltinQosLib", "Baseline");
  ASSERT_NE(baseline, nullptr) << log_.text();
  EXPECT_STREQ(DDS_XMLObject_get_tag_name(baseline), "qos_profile");
  EXPECT_TRUE(DDS_QosProvider_are_profiles_loaded(p.self));
  // Pointer equality shows that both lookups hand out the same object of the tree, not copies.
  EXPECT_EQ(DDS_QosProvider_lookup_objectI(p.self, "BuiltinQosLib", "Baseline"), baseline);
  EXPECT_NE(DDS_QosProvider_lookup_libraryI(p.self, "BuiltinQosLibExp"), nullptr);

  // The built-ins alone: two libraries, no default mark, no default QoS.
  DDS_StringSeq names;
  ASSERT_EQ(DDS_QosProvider_get_qos_profile_libraries(p.self, &names), DDS_RETCODE_OK);
  // An assertion, since the two elements are read right after it and a shorter sequence would have
  // nothing there.
  ASSERT_EQ(DDSSequence_lengthOf(&names), 2u);
  EXPECT_STREQ(*DDSSequence_elementOf(&names, 0), "BuiltinQosLib");
  EXPECT_STREQ(*DDSSequence_elementOf(&names, 1), "BuiltinQosLibExp");
  // These three gave null before because nothing was loaded. They give null now because the loaded
  // built-ins mark no default.
  EXPECT_EQ(DDS_QosProvider_get_default_qos_profileI(p.self), nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_participant_qos(p.self), nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_participant_factory_qos(p.self, nullptr), nullptr);
}

// Separates the failures by cause: no names at all, a profile without a library, and null
// arguments. Names that cannot be resolved give DDS_RETCODE_ERROR, and a null provider gives
// DDS_RETCODE_BAD_PARAMETER.
TEST_F(QosProviderLookup, MissingNamesAreReportedByWhatIsMissing) {
  Provider p(kDocument);
  ASSERT_NE(p.self, nullptr);
  DDS_DataReaderQos reader;
  DDS_DataReaderQos_initialize(&reader);
  // The value 99 appears nowhere in the document, so it serves as the mark that the structure was
  // not written.
  reader.history.depth = 99;

  // No names and no default profile.
  EXPECT_EQ(DDS_QosProvider_get_datareader_qos_from_profile(p.self, &reader, nullptr, nullptr, nullptr),
            DDS_RETCODE_ERROR);
  // Two messages are expected for one call: one saying that no profile could be determined, and
  // one from the getter with the names as the caller gave them.
  EXPECT_TRUE(log_.contains("ERROR: profile not found")) << log_.text();
  EXPECT_TRUE(log_.contains("ERROR: Profile '(null)::(null)' not found")) << log_.text();
  // Cleared so that the next check cannot be met by a message from the call before.
  log_.clear();
  // A profile name, no library name and no default library.
  EXPECT_EQ(DDS_QosProvider_get_datareader_qos_from_profile(p.self, &reader, nullptr, "Q", nullptr), DDS_RETCODE_ERROR);
  // The search never reaches profile Q: without a default library there is nothing to complete the
  // name with.
  EXPECT_TRUE(log_.contains("ERROR: library not found")) << log_.text();
  EXPECT_EQ(DDS_QosProvider_get_profile_xml_objectI(p.self, nullptr, "Q"), nullptr);
  // A failed lookup leaves the caller's QoS untouched.
  EXPECT_EQ(reader.history.depth, 99);
  DDS_DataReaderQos_finalize(&reader);

  // A null provider.
  log_.clear();
  EXPECT_EQ(DDS_QosProvider_get_topic_qos_from_profile(nullptr, nullptr, "A", "Q", nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log_.contains("!precondition: self == (0)")) << log_.text();
  // Calls that return a pointer answer a null provider with null, while those that return a code
  // give DDS_RETCODE_BAD_PARAMETER.
  EXPECT_EQ(DDS_QosProvider_get_default_library(nullptr), nullptr);
  EXPECT_EQ(DDS_QosProvider_set_default_profile(nullptr, "A", "Q"), DDS_RETCODE_BAD_PARAMETER);
  // Here the provider is valid and only the object name is null. The logged condition lists all
  // three arguments, so it does not tell which one was null.
  EXPECT_EQ(DDS_QosProvider_lookup_objectI(p.self, "A", nullptr), nullptr);
  EXPECT_TRUE(log_.contains("!precondition: self == (0) || library_name == (0) || object_name == (0)"))
      << log_.text();
}

// An element that exists but holds no QoS of the requested kind is not an error: the getter
// returns OK with the defaults. Only names that designate nothing make the call fail.
TEST_F(QosProviderLookup, EachKindTakesItsOwnElementsAndTheDefaultsOfAnyOther) {
  Provider p(kDocument);
  ASSERT_NE(p.self, nullptr);

  // A topic_qos asked for writer QoS: the built-in writer defaults, OK.
  DDS_DataWriterQos defaults;
  DDS_DataWriterQos_initialize(&defaults);
  DDS_DataWriterQos_get_defaultI(&defaults);
  DDS_DataWriterQos writer;
  DDS_DataWriterQos_initialize(&writer);
  // Set to a value unlike the defaults, so the comparison below can hold only if the getter really
  // overwrote the structure.
  writer.history.depth = 42;
  ASSERT_EQ(DDS_QosProvider_get_datawriter_qos_from_profile(p.self, &writer, "A", "T", nullptr), DDS_RETCODE_OK)
      << log_.text();
  EXPECT_TRUE(DDS_DataWriterQos_equals(&writer, &defaults));
  // A writer_qos standing in the library: its own QoS.
  ASSERT_EQ(DDS_QosProvider_get_datawriter_qos_from_profile(p.self, &writer, "A", "W", nullptr), DDS_RETCODE_OK);
  // The defaults from the previous call have been replaced, since one structure is used for both
  // lookups.
  EXPECT_EQ(writer.history.depth, 7);
  DDS_DataWriterQos_finalize(&writer);
  DDS_DataWriterQos_finalize(&defaults);

  // The same topic_qos asked for topic QoS: its own durability.
  DDS_TopicQos topic;
  DDS_TopicQos_initialize(&topic);
  ASSERT_EQ(DDS_QosProvider_get_topic_qos_from_profile(p.self, &topic, "A", "T", nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(topic.durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  DDS_TopicQos_finalize(&topic);

  // A participant_factory_qos in the library, for the factory getter.
  DDS_DomainParticipantFactoryQos factory;
  DDS_DomainParticipantFactoryQos_initialize(&factory);
  ASSERT_EQ(DDS_QosProvider_get_participant_factory_qos_from_profile(p.self, &factory, "A", "F"), DDS_RETCODE_OK);
  EXPECT_EQ(factory.entity_factory.autoenable_created_entities, DDS_BOOLEAN_FALSE);
  DDS_DomainParticipantFactoryQos_finalize(&factory);

  // The reader QoS of R chosen by the topic filter; Q has none and gives the tree's default.
  DDS_DataReaderQos reader;
  DDS_DataReaderQos_initialize(&reader);
  // "SensorA" matches the filter "Sensor*", so the filtered element with depth 3 is chosen.
  // "Alarm" does not match it, and the element without a filter gives 5.
  ASSERT_EQ(DDS_QosProvider_get_datareader_qos_from_profile(p.self, &reader, "A", "R", "SensorA"), DDS_RETCODE_OK);
  EXPECT_EQ(reader.history.depth, 3);
  ASSERT_EQ(DDS_QosProvider_get_datareader_qos_from_profile(p.self, &reader, "A", "R", "Alarm"), DDS_RETCODE_OK);
  EXPECT_EQ(reader.history.depth, 5);
  // The structure still holds depth 5 from the lookup before, so equality with the defaults shows
  // that a profile without reader QoS resets the earlier values.
  ASSERT_EQ(DDS_QosProvider_get_datareader_qos_from_profile(p.self, &reader, "A", "Q", "SensorA"), DDS_RETCODE_OK);
  DDS_DataReaderQos readerDefaults;
  DDS_DataReaderQos_initialize(&readerDefaults);
  DDS_DataReaderQos_get_defaultI(&readerDefaults);
  EXPECT_TRUE(DDS_DataReaderQos_equals(&reader, &readerDefaults));
  DDS_DataReaderQos_finalize(&readerDefaults);
  DDS_DataReaderQos_finalize(&reader);

  // Publisher and subscriber of a profile that sets neither: the built-in defaults.
  DDS_PublisherQos publisher;
  DDS_PublisherQos_initialize(&publisher);
  // Library C holds only the empty profile X, so every value here has to come from the defaults.
  EXPECT_EQ(DDS_QosProvider_get_publisher_qos_from_profile(p.self, &publisher, "C", "X"), DDS_RETCODE_OK);
  DDS_PublisherQos publisherDefaults;
  DDS_PublisherQos_initialize(&publisherDefaults);
  DDS_PublisherQos_get_defaultI(&publisherDefaults);
  EXPECT_TRUE(DDS_PublisherQos_equals(&publisher, &publisherDefaults));
  DDS_PublisherQos_finalize(&publisherDefaults);
  DDS_PublisherQos_finalize(&publisher);
  DDS_SubscriberQos subscriber;
  DDS_SubscriberQos_initialize(&subscriber);
  EXPECT_EQ(DDS_QosProvider_get_subscriber_qos_from_profile(p.self, &subscriber, "C", "X"), DDS_RETCODE_OK);
  DDS_SubscriberQos_finalize(&subscriber);
}

// The participant defaults that an element of another kind gives are made afresh for each call: an
// allocation that fails while they are made fails the call, never hands out part of the defaults.
TEST_F(QosProviderLookup, ParticipantDefaultsThatCannotBeMadeFailTheLookup) {
  Provider p(kDocument);
  ASSERT_NE(p.self, nullptr);
  DDS_DomainParticipantQos defaults;
  DDS_DomainParticipantQos_initialize(&defaults);
  // The reference copy is made before any failure is injected, so it is complete and can be
  // compared with each result of the sweep.
  ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&defaults), DDS_RETCODE_OK);
  // A::T is a topic_qos, so asking it for participant QoS takes the path that gives defaults.
  auto lookup = [&](DDS_DomainParticipantQos *out) {
    return DDS_QosProvider_get_participant_qos_from_profile(p.self, out, "A", "T");
  };
  DDS_DomainParticipantQos participant;
  DDS_DomainParticipantQos_initialize(&participant);
  // The first lookup loads the documents; the sweep is of the lookups after it.
  ASSERT_EQ(lookup(&participant), DDS_RETCODE_OK) << log_.text();
  // Starting again from a fresh structure makes the counted call like the ones in the sweep, which
  // each use a fresh structure too.
  DDS_DomainParticipantQos_finalize(&participant);
  DDS_DomainParticipantQos_initialize(&participant);
  // Preset to an error, so the check after the count holds only if the lookup ran and succeeded.
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  const int64_t count = countAllocations([&] { result = lookup(&participant); });
  ASSERT_EQ(result, DDS_RETCODE_OK) << log_.text();
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(&participant, &defaults));
  // With a count of zero the loop below would run no round and the test would prove nothing.
  ASSERT_GT(count, 0);
  int64_t refused = 0;
  // One round per counted allocation, numbered from zero: a count of 3 would give rounds 0, 1 and
  // 2.
  for (int64_t n = 0; n < count; ++n) {
    DDS_DomainParticipantQos out;
    DDS_DomainParticipantQos_initialize(&out);
    ASSERT_TRUE(failAllocation(n, [&] { result = lookup(&out); })) << n;
    // Success despite a refused allocation is accepted, but only with the full defaults. An
    // incomplete QoS returned with OK is what this comparison catches.
    if (result == DDS_RETCODE_OK) {
      EXPECT_TRUE(DDS_DomainParticipantQos_equals(&out, &defaults)) << "allocation " << n;
    } else {
      ++refused;
    }
    // Finalized after failed lookups as well, so TearDown also shows that a partly filled
    // structure gives back its blocks.
    DDS_DomainParticipantQos_finalize(&out);
  }
  // At least one refusal must reach the caller as an error, otherwise the sweep would not have
  // exercised the failure path.
  EXPECT_GT(refused, 0);
  DDS_DomainParticipantQos_finalize(&participant);
  DDS_DomainParticipantQos_finalize(&defaults);
}

// Follows one provider through a chain of set operations, so the order of the steps matters: later
// checks rely on the defaults that earlier ones left.
TEST_F(QosProviderLookup, SettingTheDefaultsValidatesAndClears) {
  Provider p(kDocument);
  ASSERT_NE(p.self, nullptr);
  ASSERT_EQ(DDS_QosProvider_set_default_library(p.self, "A"), DDS_RETCODE_OK);
  // A name that designates no qos_library keeps the old default.
  EXPECT_EQ(DDS_QosProvider_set_default_library(p.self, "Nope"), DDS_RETCODE_ERROR);
  EXPECT_STREQ(DDS_QosProvider_get_default_library(p.self), "A");
  // A qualified profile name is not split into its parts. It is looked up as a library name, and
  // no library is called that.
  EXPECT_EQ(DDS_QosProvider_set_default_library(p.self, "A::Q"), DDS_RETCODE_ERROR);
  EXPECT_STREQ(DDS_QosProvider_get_default_library(p.self), "A");

  // The default library stands in for a missing library name; an unknown profile keeps the old.
  ASSERT_EQ(DDS_QosProvider_set_default_profile(p.self, nullptr, "Q"), DDS_RETCODE_OK);
  // The name taken from the default library is stored with the default profile, so the getter
  // returns "A" and not the null that was passed.
  EXPECT_STREQ(DDS_QosProvider_get_default_profile_library(p.self), "A");
  EXPECT_STREQ(DDS_QosProvider_get_default_profile(p.self), "Q");
  // Q exists in library A but not in B, so the pair is checked as a whole and not name by name.
  EXPECT_EQ(DDS_QosProvider_set_default_profile(p.self, "B", "Q"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("ERROR: Profile 'B::Q' not found")) << log_.text();
  EXPECT_STREQ(DDS_QosProvider_get_default_profile_library(p.self), "A");
  EXPECT_STREQ(DDS_QosProvider_get_default_profile(p.self), "Q");
  // A QoS element standing in a library is accepted as the default profile.
  ASSERT_EQ(DDS_QosProvider_set_default_profile(p.self, "A", "W"), DDS_RETCODE_OK);
  // Depth 7 belongs to the writer_qos W, which shows that the new default is in use for lookups
  // without names.
  EXPECT_EQ(writerDepth(p.self, nullptr, nullptr), 7);
  // Setting the default library to the default profile's own string is safe (copied first).
  ASSERT_EQ(DDS_QosProvider_set_default_profile(p.self, DDS_QosProvider_get_default_profile_library(p.self),
                                                DDS_QosProvider_get_default_profile(p.self)),
            DDS_RETCODE_OK);
  // The arguments were the provider's own stored strings, which the call replaces, and both names
  // must come through unchanged.
  EXPECT_STREQ(DDS_QosProvider_get_default_profile(p.self), "W");
  EXPECT_STREQ(DDS_QosProvider_get_default_profile_library(p.self), "A");
  ASSERT_EQ(DDS_QosProvider_set_default_library(p.self, DDS_QosProvider_get_default_library(p.self)), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_QosProvider_get_default_library(p.self), "A");

  // A null profile name clears both, whatever the library argument.
  EXPECT_EQ(DDS_QosProvider_set_default_profile(p.self, "Nope", nullptr), DDS_RETCODE_OK);
  // A null profile name means clearing, so the unknown library "Nope" is not validated and the
  // call returns OK.
  EXPECT_EQ(DDS_QosProvider_get_default_profile(p.self), nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_profile_library(p.self), nullptr);
  // Clearing the default profile leaves the default library alone, as they are separate settings.
  EXPECT_STREQ(DDS_QosProvider_get_default_library(p.self), "A");
  // A null library name clears the default library.
  EXPECT_EQ(DDS_QosProvider_set_default_library(p.self, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_QosProvider_get_default_library(p.self), nullptr);
  // The same call succeeded earlier, while A was the default library. With that cleared, "Q" has
  // no library to be looked up in.
  EXPECT_EQ(DDS_QosProvider_set_default_profile(p.self, nullptr, "Q"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("ERROR: library not found")) << log_.text();

  // Reloading keeps the names; a name that designates nothing after it fails at the next lookup.
  ASSERT_EQ(DDS_QosProvider_set_default_profile(p.self, "B", "P"), DDS_RETCODE_OK);
  // The documents are already loaded at this point, so the true argument is what asks for loading
  // them again.
  ASSERT_EQ(DDS_QosProvider_load_profilesI(p.self, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_QosProvider_get_default_profile(p.self), "P");
  // Only the names are kept across the reload, and this lookup finds B::P by them in the newly
  // loaded tree.
  EXPECT_EQ(writerDepth(p.self, nullptr, nullptr), 22);
}

// Refuses the allocations of each setter one after another. A refused set must leave no default at
// all, which differs from a set rejected for an unknown name, where the old default stays.
TEST_F(QosProviderLookup, FailedNameCopiesAreOutOfResources) {
  Provider p(kDocument);
  ASSERT_NE(p.self, nullptr);
  ASSERT_EQ(DDS_QosProvider_set_default_library(p.self, "A"), DDS_RETCODE_OK);  // loads
  // Each allocation of the set fails in turn: the set either succeeds or is out of resources
  // with no default library left.
  int refused = 0;
  // The loop ends at the first set that succeeds, once the countdown lies beyond its last
  // allocation. A set with two allocations would be refused at steps 0 and 1 and succeed at step
  // 2. The bound of 20 only keeps the loop finite.
  for (int64_t step = 0; step < 20; ++step) {
    // A refused round leaves no default library, so each round first puts A back to have an old
    // value that could wrongly survive.
    ASSERT_EQ(DDS_QosProvider_set_default_library(p.self, "A"), DDS_RETCODE_OK);
    QEXOsapiHeap_setFailureCountdown(step);
    const DDS_ReturnCode_t rc = DDS_QosProvider_set_default_library(p.self, "B");
    // Injection is switched off right after the call under test, so that neither the checks nor
    // the set of the next round is refused.
    QEXOsapiHeap_setFailureCountdown(-1);
    if (rc == DDS_RETCODE_OK) {
      EXPECT_STREQ(DDS_QosProvider_get_default_library(p.self), "B");
      break;
    }
    ASSERT_EQ(rc, DDS_RETCODE_OUT_OF_RESOURCES) << step;
    // The old name A must be gone too: a caller sees either the new default or none.
    EXPECT_EQ(DDS_QosProvider_get_default_library(p.self), nullptr) << step;
    ++refused;
  }
  // Without a refusal the loop would have ended at step 0 and the failure path would not have been
  // tested.
  EXPECT_GT(refused, 0);
  EXPECT_TRUE(log_.contains("ERROR: Out of resources for library name")) << log_.text();

  // The counter is used again for the second sweep, which needs its own total.
  refused = 0;
  for (int64_t step = 0; step < 20; ++step) {
    ASSERT_EQ(DDS_QosProvider_set_default_profile(p.self, "A", "Q"), DDS_RETCODE_OK);
    QEXOsapiHeap_setFailureCountdown(step);
    const DDS_ReturnCode_t rc = DDS_QosProvider_set_default_profile(p.self, "B", "P");
    QEXOsapiHeap_setFailureCountdown(-1);
    if (rc == DDS_RETCODE_OK) {
      EXPECT_STREQ(DDS_QosProvider_get_default_profile(p.self), "P");
      break;
    }
    ASSERT_EQ(rc, DDS_RETCODE_OUT_OF_RESOURCES) << step;
    // Never one name of the new default beside one of the old.
    EXPECT_EQ(DDS_QosProvider_get_default_profile(p.self), nullptr) << step;
    ++refused;
  }
  // A default profile consists of two stored names, library and profile, so at least two separate
  // allocations are expected to be refused.
  EXPECT_GE(refused, 2);
  EXPECT_TRUE(log_.contains("ERROR: Out of resources for profile name")) << log_.text();
}

// The object lookup accepts members of a type library, so a type can be named wherever a profile
// is expected. It carries no QoS, and the getters then return the defaults.
TEST_F(QosProviderLookup, ATypeOfATypeLibraryServesAsProfileWithTheBuiltinDefaults) {
  const char document[] = R"(<dds>
    <type_library name="TL"><struct name="S"><member name="m" type="long"/></struct></type_library>
    <qos_library name="A"><qos_profile name="Q"/></qos_library>
  </dds>)";
  Provider p(document);
  ASSERT_NE(p.self, nullptr);
  // The plain lookups below do not load, so the documents have to be loaded explicitly first.
  ASSERT_EQ(DDS_QosProvider_load_profilesI(p.self, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK) << log_.text();
  DDS_XMLObject *type = DDS_QosProvider_lookup_objectI(p.self, "TL", "S");
  ASSERT_NE(type, nullptr);
  EXPECT_STREQ(DDS_XMLObject_get_tag_name(type), "struct");
  // A type library is no qos_library, and a profile is no type.
  EXPECT_EQ(DDS_QosProvider_lookup_libraryI(p.self, "TL"), nullptr);
  // The name m exists, but inside struct S and not directly in the library, so it is not found. In
  // the next check a profile is given where a library is required, which fails as well.
  EXPECT_EQ(DDS_QosProvider_lookup_objectI(p.self, "TL", "m"), nullptr);
  EXPECT_EQ(DDS_QosProvider_lookup_objectI(p.self, "A::Q", "Q"), nullptr);

  // This setter accepts any object the lookup finds, here a struct, whereas set_default_library
  // insists on a qos_library.
  ASSERT_EQ(DDS_QosProvider_set_default_profile(p.self, "TL", "S"), DDS_RETCODE_OK) << log_.text();
  DDS_DataWriterQos writer;
  DDS_DataWriterQos_initialize(&writer);
  // A value unlike the defaults again, to show that the getter overwrites the structure.
  writer.history.depth = 42;
  // Both names are null, so the lookup goes to the default profile TL::S just set.
  ASSERT_EQ(DDS_QosProvider_get_datawriter_qos_from_profile(p.self, &writer, nullptr, nullptr, nullptr),
            DDS_RETCODE_OK);
  DDS_DataWriterQos defaults;
  DDS_DataWriterQos_initialize(&defaults);
  DDS_DataWriterQos_get_defaultI(&defaults);
  EXPECT_TRUE(DDS_DataWriterQos_equals(&writer, &defaults));
  DDS_DataWriterQos_finalize(&defaults);
  DDS_DataWriterQos_finalize(&writer);
  // set_default_library wants a qos_library.
  EXPECT_EQ(DDS_QosProvider_set_default_library(p.self, "TL"), DDS_RETCODE_ERROR);
}

// The qos_profile element is never closed, so the document is not well-formed XML and loading
// fails. Each call that loads must then fail itself and must not go on with a partial tree.
TEST_F(QosProviderLookup, AFailedLoadFailsEveryLookupThatLoads) {
  Provider p("<dds><qos_library name=\"A\"><qos_profile name=\"Q\"></qos_library></dds>");
  ASSERT_NE(p.self, nullptr);
  DDS_DataWriterQos writer;
  DDS_DataWriterQos_initialize(&writer);
  EXPECT_EQ(DDS_QosProvider_get_datawriter_qos_from_profile(p.self, &writer, "A", "Q", nullptr), DDS_RETCODE_ERROR);
  DDS_DataWriterQos_finalize(&writer);
  EXPECT_TRUE(log_.contains("ERROR: loading profiles")) << log_.text();
  // The writer's member stops right after the load.
  EXPECT_FALSE(log_.contains("ERROR: Profile 'A::Q' not found")) << log_.text();
  // Cleared so that the messages checked next come from the reader lookup, which has to report the
  // failed load anew.
  log_.clear();
  DDS_DataReaderQos reader;
  DDS_DataReaderQos_initialize(&reader);
  // The reader getter logs both the failed load and the profile that was not found, unlike the
  // writer getter above, which logs only the first.
  EXPECT_EQ(DDS_QosProvider_get_datareader_qos_from_profile(p.self, &reader, "A", "Q", nullptr), DDS_RETCODE_ERROR);
  DDS_DataReaderQos_finalize(&reader);
  EXPECT_TRUE(log_.contains("ERROR: loading profiles")) << log_.text();
  EXPECT_TRUE(log_.contains("ERROR: Profile 'A::Q' not found")) << log_.text();
  EXPECT_EQ(DDS_QosProvider_set_default_library(p.self, "A"), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_QosProvider_set_default_profile(p.self, "A", "Q"), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_QosProvider_get_profile_xml_objectI(p.self, "A", "Q"), nullptr);
  // The failed set above must not have stored its name.
  EXPECT_EQ(DDS_QosProvider_get_default_library(p.self), nullptr);
  // A failed attempt does not count as loaded, so the state is the same as before the first call.
  EXPECT_FALSE(DDS_QosProvider_are_profiles_loaded(p.self));
}

// The two marks sit on different profiles, so a mix-up between default QoS and factory profile
// would show. Profile Plain comes first and has a participant name of its own, which would reveal
// a lookup that took the first profile and not the marked one.
const char kMarkedDocument[] = R"(<dds>
  <qos_library name="M">
    <qos_profile name="Plain"><participant_qos><participant_name><name>plain</name></participant_name></participant_qos></qos_profile>
    <qos_profile name="Marked" is_default_qos="true">
      <participant_qos><participant_name><name>marked</name></participant_name></participant_qos>
    </qos_profile>
    <qos_profile name="Factory" is_default_participant_factory_profile="true">
      <participant_factory_qos>
        <entity_factory><autoenable_created_entities>false</autoenable_created_entities></entity_factory>
      </participant_factory_qos>
    </qos_profile>
  </qos_library>
</dds>
)";

// The default QoS getters read the marks of the loaded tree, with each mark leading to its own
// profile: Marked for the participant and Factory for the participant factory.
TEST_F(QosProviderLookup, DefaultProfileGivesTheParticipantAndFactoryQos) {
  Provider p(kMarkedDocument);
  ASSERT_NE(p.self, nullptr);
  // Needed first, because these getters do not load and would return null.
  ASSERT_EQ(DDS_QosProvider_load_profilesI(p.self, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(DDS_QosProvider_get_default_qos_profileI(p.self), DDS_QosProvider_lookup_objectI(p.self, "M", "Marked"));
  // The result is a pointer to constant QoS that the caller does not finalize, unlike the
  // structures filled by the getters that take names.
  const DDS_DomainParticipantQos *participant = DDS_QosProvider_get_default_participant_qos(p.self);
  ASSERT_NE(participant, nullptr);
  EXPECT_STREQ(participant->participant_name.name, "marked");
  // Both entries start at 7, so the zero expected in the second one shows that the call writes an
  // entry for an absent policy too.
  DDS_Long flags[2] = {7, 7};
  const DDS_DomainParticipantFactoryQos *factory = DDS_QosProvider_get_default_participant_factory_qos(p.self, flags);
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->entity_factory.autoenable_created_entities, DDS_BOOLEAN_FALSE);
  EXPECT_NE(flags[0], 0);  // entity_factory given
  EXPECT_EQ(flags[1], 0);  // logging not given
  // The flags are optional, and null gives the QoS alone.
  EXPECT_NE(DDS_QosProvider_get_default_participant_factory_qos(p.self, nullptr), nullptr);
}

// The same policy flag is applied at two moments, before loading and after it, and the results
// differ for the factory QoS.
TEST_F(QosProviderLookup, IgnoredMarksLeaveNoDefaultProfile) {
  {
    // Ignored from the start: the parser forgets the marks after each parse.
    Provider p(kMarkedDocument, true);
    ASSERT_NE(p.self, nullptr);
    ASSERT_EQ(DDS_QosProvider_load_profilesI(p.self, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK) << log_.text();
    EXPECT_EQ(DDS_QosProvider_get_default_qos_profileI(p.self), nullptr);
    EXPECT_EQ(DDS_QosProvider_get_default_participant_qos(p.self), nullptr);
    // The factory mark is dropped as well in this case, although the flag's name speaks only of
    // the default QoS.
    EXPECT_EQ(DDS_QosProvider_get_default_participant_factory_qos(p.self, nullptr), nullptr);
  }
  // Ignored by a later policy: the tree still records the marks, the provider disregards the
  // default QoS profile, but not the recorded participant-factory profile.
  Provider p(kMarkedDocument);
  ASSERT_NE(p.self, nullptr);
  ASSERT_EQ(DDS_QosProvider_load_profilesI(p.self, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK) << log_.text();
  // Establishes that the mark is in effect first, so the null after the policy change can only
  // come from that change.
  ASSERT_NE(DDS_QosProvider_get_default_qos_profileI(p.self), nullptr);
  {
    DDS_ProfileQosPolicy policy;
    // The current policy is read, changed in one field and written back, so its document stays
    // part of it.
    DDS_QosProvider_get_profile_qos(p.self, &policy);
    policy.ignore_is_default_qos = DDS_BOOLEAN_TRUE;
    DDS_QosProvider_set_profile_qos(p.self, &policy);
  }
  // No load follows the policy change in this test, so the flag is consulted at the time of the
  // call and not only while parsing.
  EXPECT_EQ(DDS_QosProvider_get_default_qos_profileI(p.self), nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_participant_qos(p.self), nullptr);
  const DDS_DomainParticipantFactoryQos *factory = DDS_QosProvider_get_default_participant_factory_qos(p.self, nullptr);
  // With the flag set before loading this was null. The factory profile recorded during the load
  // stays usable.
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->entity_factory.autoenable_created_entities, DDS_BOOLEAN_FALSE);
}

// A marked profile with no participant or factory QoS: the mark is found, yet the getters return
// null. They do not fall back to the defaults as the getters that take names do.
TEST_F(QosProviderLookup, DefaultProfileWithoutParticipantQosGivesNone) {
  const char document[] = R"(<dds><qos_library name="M">
    <qos_profile name="Marked" is_default_qos="true"><datawriter_qos/></qos_profile>
  </qos_library></dds>)";
  Provider p(document);
  ASSERT_NE(p.self, nullptr);
  ASSERT_EQ(DDS_QosProvider_load_profilesI(p.self, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK) << log_.text();
  EXPECT_NE(DDS_QosProvider_get_default_qos_profileI(p.self), nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_participant_qos(p.self), nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_participant_factory_qos(p.self, nullptr), nullptr);
}

// The baseline profile through the provider: the participant QoS differs from the built-in
// defaults exactly by the committed list, the other kinds not at all.
template <typename Qos>
void expectKindAtDefaults(DDS_ReturnCode_t rc, const Qos *actual, DDS_ReturnCode_t (*initialize)(Qos *),
                          void (*defaults)(Qos *), DDS_Boolean (*equals)(const Qos *, const Qos *),
                          DDS_ReturnCode_t (*finalize)(Qos *), const char *what) {
  // The getter call is itself the first argument, so it has finished and filled the structure
  // behind actual before this body compares anything.
  EXPECT_EQ(rc, DDS_RETCODE_OK) << what;
  Qos expected;
  // The API has separate functions for each QoS type, so they are passed in as pointers. The
  // expected structure is created and finalized here, while the caller remains the owner of
  // actual.
  initialize(&expected);
  defaults(&expected);
  EXPECT_TRUE(equals(actual, &expected)) << what;
  finalize(&expected);
}

TEST_F(QosProviderLookup, BuiltinBaselineMatchesTheDefaultsExceptTheCommittedList) {
  Provider p(nullptr);
  ASSERT_NE(p.self, nullptr);
  DDS_DomainParticipantQos participant;
  DDS_DomainParticipantQos_initialize(&participant);
  ASSERT_EQ(DDS_QosProvider_get_participant_qos_from_profile(p.self, &participant, "BuiltinQosLib", "Baseline"),
            DDS_RETCODE_OK)
      << log_.text();
  DDS_DomainParticipantQos expected;
  DDS_DomainParticipantQos_initialize(&expected);
  DDS_DomainParticipantQos_get_defaultI(&expected);
  // The inequality is checked before the list is applied. Otherwise an unneeded list, or one that
  // changes nothing, would go unnoticed.
  EXPECT_FALSE(DDS_DomainParticipantQos_equals(&participant, &expected));
  // Each entry changes the expected QoS by one listed difference. Equality afterwards shows that
  // the list leaves out nothing and names nothing wrong.
  for (const ParticipantDifference &d : baselineDifferences()) d.apply(&expected);
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(&participant, &expected));
  DDS_DomainParticipantQos_finalize(&expected);
  DDS_DomainParticipantQos_finalize(&participant);

  DDS_TopicQos topic;
  DDS_TopicQos_initialize(&topic);
  // The four trailing functions must all belong to the type named in the template argument; the
  // compiler rejects a mixture.
  expectKindAtDefaults<DDS_TopicQos>(
      DDS_QosProvider_get_topic_qos_from_profile(p.self, &topic, "BuiltinQosLib", "Baseline", "T"), &topic,
      DDS_TopicQos_initialize, DDS_TopicQos_get_defaultI, DDS_TopicQos_equals, DDS_TopicQos_finalize, "topic");
  DDS_TopicQos_finalize(&topic);
  DDS_PublisherQos publisher;
  DDS_PublisherQos_initialize(&publisher);
  expectKindAtDefaults<DDS_PublisherQos>(
      DDS_QosProvider_get_publisher_qos_from_profile(p.self, &publisher, "BuiltinQosLib", "Baseline"), &publisher,
      DDS_PublisherQos_initialize, DDS_PublisherQos_get_defaultI, DDS_PublisherQos_equals, DDS_PublisherQos_finalize,
      "publisher");
  DDS_PublisherQos_finalize(&publisher);
  DDS_SubscriberQos subscriber;
  DDS_SubscriberQos_initialize(&subscriber);
  expectKindAtDefaults<DDS_SubscriberQos>(
      DDS_QosProvider_get_subscriber_qos_from_profile(p.self, &subscriber, "BuiltinQosLib", "Baseline"), &subscriber,
      DDS_SubscriberQos_initialize, DDS_SubscriberQos_get_defaultI, DDS_SubscriberQos_equals,
      DDS_SubscriberQos_finalize, "subscriber");
  DDS_SubscriberQos_finalize(&subscriber);
  DDS_DataWriterQos writer;
  DDS_DataWriterQos_initialize(&writer);
  expectKindAtDefaults<DDS_DataWriterQos>(
      DDS_QosProvider_get_datawriter_qos_from_profile(p.self, &writer, "BuiltinQosLib", "Baseline", "T"), &writer,
      DDS_DataWriterQos_initialize, DDS_DataWriterQos_get_defaultI, DDS_DataWriterQos_equals,
      DDS_DataWriterQos_finalize, "writer");
  DDS_DataWriterQos_finalize(&writer);
  DDS_DataReaderQos reader;
  DDS_DataReaderQos_initialize(&reader);
  expectKindAtDefaults<DDS_DataReaderQos>(
      DDS_QosProvider_get_datareader_qos_from_profile(p.self, &reader, "BuiltinQosLib", "Baseline", "T"), &reader,
      DDS_DataReaderQos_initialize, DDS_DataReaderQos_get_defaultI, DDS_DataReaderQos_equals,
      DDS_DataReaderQos_finalize, "reader");
  DDS_DataReaderQos_finalize(&reader);

  // Pattern.Status, through its chain of bases: reliable keep-last transient-local writers.
  DDS_DataWriterQos status;
  DDS_DataWriterQos_initialize(&status);
  ASSERT_EQ(DDS_QosProvider_get_datawriter_qos_from_profile(p.self, &status, "BuiltinQosLibExp", "Pattern.Status",
                                                            nullptr),
            DDS_RETCODE_OK);
  EXPECT_EQ(status.reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);
  EXPECT_EQ(status.durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  EXPECT_EQ(status.history.kind, DDS_KEEP_LAST_HISTORY_QOS);
  DDS_DataWriterQos_finalize(&status);
}

}  // namespace

namespace {

// Every profile the built-in libraries list answers each of the seven kinds, and a profile's
// writer QoS through the provider is its own getter's.
TEST_F(QosProviderLookup, EveryBuiltinProfileAnswersEveryKind) {
  // No document of its own, so the profiles walked below are the built-in ones alone.
  Provider p(nullptr);
  ASSERT_NE(p.self, nullptr);
  int profiles = 0;
  for (const char *library : {"BuiltinQosLib", "BuiltinQosLibExp"}) {
    // Declared inside the loop, so each library starts with an empty sequence.
    DDS_StringSeq names;
    ASSERT_EQ(DDS_QosProvider_get_qos_profiles(p.self, &names, library), DDS_RETCODE_OK) << log_.text();
    const DDS_Long n = DDS_StringSeq_get_length(&names);
    // An empty list would let the inner loop pass without checking anything.
    EXPECT_GT(n, 0) << library;
    for (DDS_Long i = 0; i < n; ++i) {
      const char *profile = DDS_StringSeq_get(&names, i);
      // Label such as BuiltinQosLib::Baseline, so a failure names the profile it belongs to.
      const std::string what = std::string(library) + "::" + profile;
      ++profiles;
      DDS_DomainParticipantFactoryQos factory;
      DDS_DomainParticipantFactoryQos_initialize(&factory);
      // A profile that sets no factory QoS still has to answer OK, with the defaults. EXPECT is
      // used so that the finalize is reached and the remaining kinds are still checked.
      EXPECT_EQ(DDS_QosProvider_get_participant_factory_qos_from_profile(p.self, &factory, library, profile),
                DDS_RETCODE_OK)
          << what;
      DDS_DomainParticipantFactoryQos_finalize(&factory);
      DDS_DomainParticipantQos participant;
      DDS_DomainParticipantQos_initialize(&participant);
      EXPECT_EQ(DDS_QosProvider_get_participant_qos_from_profile(p.self, &participant, library, profile),
                DDS_RETCODE_OK)
          << what;
      DDS_DomainParticipantQos_finalize(&participant);
      DDS_TopicQos topic;
      DDS_TopicQos_initialize(&topic);
      // "T" is a topic name to be matched against topic filters, not the name of an element in the
      // library.
      EXPECT_EQ(DDS_QosProvider_get_topic_qos_from_profile(p.self, &topic, library, profile, "T"), DDS_RETCODE_OK)
          << what;
      DDS_TopicQos_finalize(&topic);
      DDS_PublisherQos publisher;
      DDS_PublisherQos_initialize(&publisher);
      EXPECT_EQ(DDS_QosProvider_get_publisher_qos_from_profile(p.self, &publisher, library, profile), DDS_RETCODE_OK)
          << what;
      DDS_PublisherQos_finalize(&publisher);
      DDS_SubscriberQos subscriber;
      DDS_SubscriberQos_initialize(&subscriber);
      EXPECT_EQ(DDS_QosProvider_get_subscriber_qos_from_profile(p.self, &subscriber, library, profile),
                DDS_RETCODE_OK)
          << what;
      DDS_SubscriberQos_finalize(&subscriber);
      DDS_DataReaderQos reader;
      DDS_DataReaderQos_initialize(&reader);
      EXPECT_EQ(DDS_QosProvider_get_datareader_qos_from_profile(p.self, &reader, library, profile, "T"),
                DDS_RETCODE_OK)
          << what;
      DDS_DataReaderQos_finalize(&reader);

      DDS_DataWriterQos writer;
      DDS_DataWriterQos_initialize(&writer);
      // An assertion, unlike for the other kinds, because the content of this structure is
      // compared below.
      ASSERT_EQ(DDS_QosProvider_get_datawriter_qos_from_profile(p.self, &writer, library, profile, "T"),
                DDS_RETCODE_OK)
          << what;
      // This lookup does not load by itself, but the calls above have already done so.
      DDS_XMLObject *object = DDS_QosProvider_lookup_objectI(p.self, library, profile);
      ASSERT_NE(object, nullptr) << what;
      DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
      // The cast relies on the name coming from the list of QoS profiles, so the object is a
      // profile. The returned QoS is only read and not finalized here. The same topic name "T" is
      // passed as above, so both ways select by the same filter.
      const DDS_DataWriterQos *own =
          DDS_XMLQosProfile_get_datawriter_dds_qos(reinterpret_cast<DDS_XMLQosProfile *>(object), &isDefault, "T");
      ASSERT_NE(own, nullptr) << what;
      EXPECT_TRUE(DDS_DataWriterQos_equals(&writer, own)) << what;
      DDS_DataWriterQos_finalize(&writer);
    }
  }
  // Guards against a library list that has shrunk: the loops would still pass with only a few
  // profiles.
  EXPECT_GT(profiles, 30);
  // The whole walk must also be silent, so an error that is logged while the call still returns OK
  // is noticed.
  EXPECT_FALSE(log_.contains("ERROR")) << log_.text();
}

}  // namespace
