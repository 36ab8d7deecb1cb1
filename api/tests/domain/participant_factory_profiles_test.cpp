// The factory's default participant QoS and its profile operations over real documents: the
// default-QoS table (last set wins, the marker, a marked default at the first load, documents
// without one), the resets after every change of the documents, the load, reload and unload, the
// default library and profile, the name lists, single XML elements, and the QoS of every entity
// kind read from a profile. Each test runs in a temporary directory of its own.
#include "api/domain/participant_factory_profiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/factory_qos.h"
#include "api/qos/participant_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/qos_provider_support.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "platform/tests/heap_failure.h"

namespace {

using namespace korvane::test;

// Most tests run on this document. Its history depths (31, 3, 5, 9 and 7) all differ, so the depth
// a lookup returns shows which element answered it. Derived has no participant or writer QoS of
// its own and takes them from Base. Pub and W stand directly in library A, outside any profile. No
// profile is marked as the default, so a load leaves the default participant QoS alone. A change
// to a name or number here also changes the values the tests expect.
const char kDocument[] = R"(<dds>
  <qos_library name="A">
    <qos_profile name="Base">
      <participant_qos><participant_name><name>base</name></participant_name></participant_qos>
      <datawriter_qos><history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>31</depth></history></datawriter_qos>
    </qos_profile>
    <qos_profile name="Derived" base_name="Base">
      <datareader_qos topic_filter="Sensor*"><history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>3</depth></history></datareader_qos>
      <datareader_qos><history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>5</depth></history></datareader_qos>
      <topic_qos topic_filter="*"><history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>9</depth></history></topic_qos>
    </qos_profile>
    <publisher_qos name="Pub"><entity_factory><autoenable_created_entities>false</autoenable_created_entities></entity_factory></publisher_qos>
    <datawriter_qos name="W"><history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>7</depth></history></datawriter_qos>
  </qos_library>
  <qos_library name="B">
    <qos_profile name="P"><participant_qos><participant_name><name>fromB</name></participant_name></participant_qos></qos_profile>
    <qos_profile name="Q"/>
  </qos_library>
  <type_library name="Types"><struct name="S"><member name="x" type="long"/></struct></type_library>
</dds>
)";

// Gives each test a fresh factory over its own document. The factory is made in SetUp and deleted
// in TearDown, and both run while directory_ is alive, so the environment variables and the
// document outlast the factory. A test may write another document before its first load, because
// creating the factory reads none.
class FactoryProfiles : public ::testing::Test {
 protected:
  // The directory is checked first: without it, the document path may be empty and the write would
  // go nowhere. The fatal assertions stop the test body from running with a null factory.
  void SetUp() override {
    ASSERT_TRUE(directory_.ready());
    directory_.write(kDocument);
    factory_ = DDS_DomainParticipantFactory_newI(nullptr);
    ASSERT_NE(factory_, nullptr);
  }
  // GoogleTest calls this even when SetUp stopped at a fatal assertion, so factory_ may still be
  // null here.
  void TearDown() override {
    // Comes before the deletion, so that a countdown left by a test that stopped early is not in
    // force while the factory is taken down.
    QEXOsapiHeap_setFailureCountdown(-1);
    if (factory_ != nullptr) {
      EXPECT_EQ(DDS_DomainParticipantFactory_deleteI(factory_), DDS_RETCODE_OK);
    }
  }

  // The participant name of the factory's default participant QoS ("(null)" for none, "(failed)"
  // when the get fails).
  std::string defaultName() {
    // The get loads the documents if they are not loaded yet, so calling this helper can itself
    // replace a stored default with a marked one. Tests that check the state before the first load
    // must do so before calling it.
    OwnedParticipantQos qos;
    if (DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &qos.q) != DDS_RETCODE_OK) {
      return "(failed)";
    }
    // The returned std::string is built before qos is finalized at the end of the scope, so the
    // name is copied while its memory is still valid.
    return qos.q.participant_name.name == nullptr ? "(null)" : qos.q.participant_name.name;
  }

  // Stores a default participant QoS named name; the result of the set.
  DDS_ReturnCode_t setDefaultNamed(const char *name) {
    // Starts from the built-in values, so the participant name is the only setting that differs.
    // The old name is freed before the pointer is overwritten, and the duplicate is released with
    // qos. Unlike defaultName(), this does not load the documents, so a default set here before
    // the first load can still be replaced by that load.
    OwnedParticipantQos qos;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(DDS_DomainParticipantQos_get_defaultI(&qos.q), DDS_RETCODE_OK);
    DDS_String_free(qos.q.participant_name.name);
    qos.q.participant_name.name = DDS_String_dup(name);
    return DDS_DomainParticipantFactory_set_default_participant_qos(factory_, &qos.q);
  }

  // Compares the whole QoS and not just the name, so a single setting left over from a former
  // default makes it false. Like defaultName(), it triggers the first load through the get.
  bool defaultIsBuiltin() {
    OwnedParticipantQos current;
    OwnedParticipantQos builtin;
    EXPECT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &current.q), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipantQos_get_defaultI(&builtin.q), DDS_RETCODE_OK);
    return DDS_DomainParticipantQos_equals(&current.q, &builtin.q);
  }

  // Declared first, so it is constructed before the other members and destroyed after them. Its
  // constructor sets the environment variables that lead the factory to the document, so they are
  // in place before SetUp creates the factory.
  ProfileDirectory directory_;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  ApiLogCapture log_;
};

// ----- default participant QoS -----

TEST_F(FactoryProfiles, DefaultParticipantQosTable) {
  // Documents without a marked default: the built-in defaults.
  EXPECT_TRUE(defaultIsBuiltin());
  // The last set wins.
  ASSERT_EQ(setDefaultNamed("first"), DDS_RETCODE_OK);
  ASSERT_EQ(setDefaultNamed("second"), DDS_RETCODE_OK);
  // A stored default replaces the former one; "first" is not kept anywhere to come back later.
  EXPECT_EQ(defaultName(), "second");
  // A reload of documents without a marked default keeps it.
  ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  EXPECT_EQ(defaultName(), "second");
  // The marker resets to the built-in values.
  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos(factory_, &DDS_PARTICIPANT_QOS_USE_DEFAULT),
            DDS_RETCODE_OK);
  EXPECT_TRUE(defaultIsBuiltin());
  // An inconsistent QoS is refused and leaves the default.
  ASSERT_EQ(setDefaultNamed("kept"), DDS_RETCODE_OK);
  // Built-in values except for one negative size, so that size alone is what makes the set refuse
  // the QoS.
  OwnedParticipantQos bad;
  ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&bad.q), DDS_RETCODE_OK);
  bad.q.user_object.topic_user_object.size = -1;
  EXPECT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos(factory_, &bad.q),
            DDS_RETCODE_INCONSISTENT_POLICY);
  EXPECT_TRUE(log_.contains("ERROR: Inconsistent QoS")) << log_.text();
  // "kept" was stored just before the refused set, so finding it here shows that the check comes
  // before any change to the stored default.
  EXPECT_EQ(defaultName(), "kept");
  // Argument checks.
  EXPECT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos(nullptr, &bad.q), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos(factory_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: qos")) << log_.text();
}

// Follows one default through four states: "custom" from the set, "marked" from the first load,
// the built-in values from the marker, and "marked" again from the reload. Only a real read of the
// documents applies the mark; a load that finds them already loaded does not.
TEST_F(FactoryProfiles, MarkedDefaultReplacesACustomOneAtTheFirstLoadAndAfterTheMarker) {
  directory_.write(kMarkedDocument);
  // Set before the first load (the set does not load): the first load replaces it.
  ASSERT_EQ(setDefaultNamed("custom"), DDS_RETCODE_OK);
  // Has to stand before the next line, since the get in defaultName() performs the first load.
  EXPECT_FALSE(DDS_DomainParticipantFactory_are_profiles_loadedI(factory_));
  EXPECT_EQ(defaultName(), "marked");
  EXPECT_TRUE(DDS_DomainParticipantFactory_are_profiles_loadedI(factory_));
  EXPECT_NE(DDS_DomainParticipantFactory_get_default_qos_profileI(factory_), nullptr);
  // The marker gives the built-in values, not the marked profile, until the documents change.
  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos(factory_, &DDS_PARTICIPANT_QOS_USE_DEFAULT),
            DDS_RETCODE_OK);
  EXPECT_TRUE(defaultIsBuiltin());
  EXPECT_EQ(DDS_DomainParticipantFactory_load_profiles(factory_), DDS_RETCODE_OK);  // loaded: nothing happens
  EXPECT_TRUE(defaultIsBuiltin());
  // Unlike the load above, a reload reads the documents again even when they are loaded, and so
  // applies the mark once more.
  ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  EXPECT_EQ(defaultName(), "marked");
}

// Covers how the library and profile names are resolved. The three failing calls come first, while
// the default is still built-in, so the check after them shows that a failed lookup stores
// nothing. Each later call starts from a default with a different name or value, so its result
// cannot be a leftover of the call before.
TEST_F(FactoryProfiles, DefaultFromAProfile) {
  // No default profile and no profile name.
  EXPECT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos_with_profile(factory_, "A", nullptr),
            DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("ERROR: profile not found")) << log_.text();
  // A profile name without library and no default library.
  EXPECT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos_with_profile(factory_, nullptr, "Base"),
            DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("ERROR: library not found")) << log_.text();
  EXPECT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos_with_profile(factory_, "A", "Missing"),
            DDS_RETCODE_ERROR);
  // Here both names are known, so the message gives the full name it looked for. The two calls
  // before fail earlier, for want of a profile or a library name, and log other messages.
  EXPECT_TRUE(log_.contains("ERROR: Profile 'A::Missing' not found")) << log_.text();
  EXPECT_TRUE(defaultIsBuiltin());

  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos_with_profile(factory_, "A", "Base"),
            DDS_RETCODE_OK);
  EXPECT_EQ(defaultName(), "base");
  // A null profile name takes the default profile in its own library, whatever library is given.
  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_profile(factory_, "B", "P"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos_with_profile(factory_, "A", nullptr),
            DDS_RETCODE_OK);
  // Library A was passed, but the missing profile name is filled from the default B::P, which
  // brings its own library. The result is "fromB" and not a name from A.
  EXPECT_EQ(defaultName(), "fromB");
  // A profile that inherits its participant QoS.
  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos_with_profile(factory_, "A", "Derived"),
            DDS_RETCODE_OK);
  // Derived holds no participant QoS, so the value comes from Base. The former default was
  // "fromB", so "base" shows that the set took effect.
  EXPECT_EQ(defaultName(), "base");
  // Another kind of element: the built-in defaults, OK.
  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos_with_profile(factory_, "A", "W"),
            DDS_RETCODE_OK);
  // W is a writer QoS and has nothing for a participant. The call still succeeds and replaces
  // "base" with the built-in values, so OK alone does not mean that the element held a participant
  // QoS.
  EXPECT_TRUE(defaultIsBuiltin());
  // The names were for one lookup: the default profile is unchanged.
  EXPECT_STREQ(DDS_DomainParticipantFactory_get_default_profile(factory_), "P");
  // Setting B::P as the default profile did not make B the default library; the two defaults are
  // stored apart.
  EXPECT_EQ(DDS_DomainParticipantFactory_get_default_library(factory_), nullptr);
}

// A failed copy into the default leaves the former default whole: every allocation of the set
// fails in turn, and each failing set leaves exactly the old QoS.
TEST_F(FactoryProfiles, AFailedCopyKeepsTheFormerDefault) {
  // The QoS that must survive. It has one octet of user data and a name but sets no role name, so
  // it differs from next in the number of octets, their values and both strings. A copy that
  // stopped halfway would then not compare equal to it.
  OwnedParticipantQos old;
  ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&old.q), DDS_RETCODE_OK);
  const DDS_Octet oldData[] = {1};
  ASSERT_TRUE(old.q.user_data.value.from_array(oldData, 1));
  old.q.participant_name.name = DDS_String_dup("old");
  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos(factory_, &old.q), DDS_RETCODE_OK);
  // Loads the documents now, so that the gets in the loop find them loaded and do not start a load
  // of their own.
  ASSERT_EQ(DDS_DomainParticipantFactory_load_profiles(factory_), DDS_RETCODE_OK);

  OwnedParticipantQos next;
  ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&next.q), DDS_RETCODE_OK);
  const DDS_Octet nextData[] = {2, 3, 4};
  ASSERT_TRUE(next.q.user_data.value.from_array(nextData, 3));
  next.q.participant_name.name = DDS_String_dup("next");
  next.q.participant_name.role_name = DDS_String_dup("role");

  // Measures how many allocations one set makes, by storing the same QoS again. The stored default
  // is old before and after, which is the state each round of the loop starts from.
  const int64_t count = countAllocations([&] {
    ASSERT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos(factory_, &old.q), DDS_RETCODE_OK);
  });
  // At least three allocations are needed for the loop to reach past the first ones, to a point
  // where part of the copy already exists.
  ASSERT_GT(count, 2);
  int failures = 0;
  for (int64_t n = 0; n < count; ++n) {
    DDS_ReturnCode_t result = DDS_RETCODE_OK;
    // Only the set runs inside the failing section. The get and the comparison below come after
    // it, so their own allocations do not use up the failure.
    ASSERT_TRUE(failAllocation(n, [&] {
      result = DDS_DomainParticipantFactory_set_default_participant_qos(factory_, &next.q);
    }));
    // The set can succeed in a round, and next is then the default. Storing old again gives the
    // following round the same starting point; without this, its comparison would be made against
    // the wrong QoS.
    if (result == DDS_RETCODE_OK) {
      ASSERT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos(factory_, &old.q), DDS_RETCODE_OK);
      continue;
    }
    ++failures;
    // A new QoS for each failing round, so nothing read in an earlier round can make the
    // comparison pass.
    OwnedParticipantQos now;
    ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &now.q), DDS_RETCODE_OK);
    EXPECT_TRUE(DDS_DomainParticipantQos_equals(&now.q, &old.q)) << "allocation " << n << " failed";
  }
  // Without this, the test would also pass if each set had succeeded and the comparison had never
  // run.
  EXPECT_GT(failures, 1);
}

// ----- resets after changes of the documents -----

TEST_F(FactoryProfiles, FactoryQosTakesOnlyWhatTheDocumentSets) {
  // The profile is marked as the factory's own and sets one policy only. Writing it here is early
  // enough, because SetUp has created the factory but loaded nothing.
  directory_.write(R"(<dds><qos_library name="F">
    <qos_profile name="Factory" is_default_participant_factory_profile="true">
      <participant_factory_qos>
        <entity_factory><autoenable_created_entities>false</autoenable_created_entities></entity_factory>
      </participant_factory_qos>
    </qos_profile></qos_library></dds>)");
  DDS_LoggingQosPolicy before;
  // The policy is copied before the load, because the load changes factory_->_qos in place and
  // would leave nothing to compare with.
  ASSERT_NE(DDS_LoggingQosPolicy_copy(&before, &factory_->_qos.logging), nullptr);
  ASSERT_EQ(DDS_DomainParticipantFactory_load_profiles(factory_), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(factory_->_qos.entity_factory.autoenable_created_entities, DDS_BOOLEAN_FALSE);
  // The document has no logging element, so the policy must stay as it was and not be reset to
  // other values.
  EXPECT_TRUE(DDS_LoggingQosPolicy_equals(&before, &factory_->_qos.logging));
  DDS_LoggingQosPolicy_finalize(&before);
}

// The log file lies in a directory that does not exist, so it cannot be opened. The same profile
// also sets autoenable_created_entities to false, a value that could be applied by itself. Finding
// it still true shows that the factory QoS is taken as a whole or not at all.
TEST_F(FactoryProfiles, ALoggingPolicyThatCannotBeAppliedFailsTheLoadAndTakesNothing) {
  directory_.write(R"(<dds><qos_library name="F">
    <qos_profile name="Factory" is_default_participant_factory_profile="true">
      <participant_factory_qos>
        <entity_factory><autoenable_created_entities>false</autoenable_created_entities></entity_factory>
        <logging><output_file>/nonexistent-korvane-dir/sub/x.log</output_file></logging>
      </participant_factory_qos>
    </qos_profile></qos_library></dds>)");
  // (The logger's failed switch takes over the process's output, so the lines are not asserted.)
  EXPECT_EQ(DDS_DomainParticipantFactory_load_profiles(factory_), DDS_RETCODE_ERROR);
  EXPECT_EQ(factory_->_qos.entity_factory.autoenable_created_entities, DDS_BOOLEAN_TRUE);
  EXPECT_EQ(factory_->_qos.logging.output_file, nullptr);
}

// An edit of a single element changes the documents just as a load does, so it also applies a
// marked default profile. The test moves between two cases: with a marked profile present, an edit
// overwrites a default set by the program; with none present, that default stays.
TEST_F(FactoryProfiles, ElementLoadAndUnloadRunTheResets) {
  const char *fullName = nullptr;
  // Documents never loaded: the element operations do not load them.
  EXPECT_NE(DDS_DomainParticipantFactory_load_xml_element(factory_, &fullName, "", "<qos_library name=\"X\"/>"),
            DDS_RETCODE_OK);
  EXPECT_TRUE(log_.contains("load xml element")) << log_.text();
  EXPECT_EQ(DDS_DomainParticipantFactory_load_xml_element(nullptr, &fullName, "", "<qos_library name=\"X\"/>"),
            DDS_RETCODE_ERROR);
  // A null factory is reported at the lock, the first step that needs it, and gives ERROR here,
  // where load_profiles gives BAD_PARAMETER.
  EXPECT_TRUE(log_.contains("lock factory")) << log_.text();

  // Needed before the element calls below, which do not load the documents themselves and would
  // fail as the first one did.
  ASSERT_EQ(DDS_DomainParticipantFactory_load_profiles(factory_), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipantFactory_load_xml_element(
                factory_, &fullName, "",
                "<qos_library name=\"X\"><qos_profile name=\"D\" is_default_qos=\"true\"><participant_qos>"
                "<participant_name><name>fromElement</name></participant_name></participant_qos></qos_profile>"
                "</qos_library>"),
            DDS_RETCODE_OK)
      << log_.text();
  // The empty parent name puts the element at the top level, so its full name is just its own.
  // Further down, the parent "X" gives "X::E".
  EXPECT_STREQ(fullName, "X");
  // The loaded library contains a marked profile, and the mark takes effect at once, with no
  // reload.
  EXPECT_EQ(defaultName(), "fromElement");
  DDS_StringSeq libraries;
  ASSERT_EQ(DDS_DomainParticipantFactory_get_qos_profile_libraries(factory_, &libraries), DDS_RETCODE_OK);
  const std::vector<std::string> listed = names(&libraries);
  // Looked up in the list and not compared with a whole list, so the test does not depend on which
  // other libraries are present.
  EXPECT_NE(std::find(listed.begin(), listed.end(), "X"), listed.end());

  // Removing the marked profile leaves the default as it is; a set replaces it.
  ASSERT_EQ(setDefaultNamed("afterwards"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipantFactory_unload_xml_element(factory_, "X::D"), DDS_RETCODE_OK) << log_.text();
  // X::D was the only marked profile. With it gone, the reset after the unload finds no mark and
  // leaves the program's default in place.
  EXPECT_EQ(defaultName(), "afterwards");
  // With the mark still present, an element edit takes it again.
  ASSERT_EQ(DDS_DomainParticipantFactory_load_xml_element(
                factory_, &fullName, "X",
                "<qos_profile name=\"E\" is_default_qos=\"true\"><participant_qos>"
                "<participant_name><name>again</name></participant_name></participant_qos></qos_profile>"),
            DDS_RETCODE_OK)
      << log_.text();
  EXPECT_STREQ(fullName, "X::E");
  EXPECT_EQ(defaultName(), "again");
  ASSERT_EQ(setDefaultNamed("edited"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipantFactory_unload_xml_element(factory_, "A::W"), DDS_RETCODE_OK) << log_.text();
  // A::W has no connection with the default, yet removing it brings "again" back. The reset
  // follows a change anywhere in the documents, and X::E is still marked, so "edited" is lost.
  EXPECT_EQ(defaultName(), "again");
  EXPECT_NE(DDS_DomainParticipantFactory_unload_xml_element(factory_, "A::NoSuch"), DDS_RETCODE_OK);
  EXPECT_TRUE(log_.contains("unload xml element")) << log_.text();
}

// ----- the documents and the default names -----

TEST_F(FactoryProfiles, LoadReloadAndUnload) {
  EXPECT_EQ(DDS_DomainParticipantFactory_load_profiles(nullptr), DDS_RETCODE_BAD_PARAMETER);
  ASSERT_EQ(DDS_DomainParticipantFactory_load_profiles(factory_), DDS_RETCODE_OK);
  // The root's address serves as the sign of a new read: the second load must leave the same root
  // in place.
  DDS_XMLObject *root = DDS_QosProvider_get_xml_root(factory_->_qosProvider);
  ASSERT_EQ(DDS_DomainParticipantFactory_load_profiles(factory_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_QosProvider_get_xml_root(factory_->_qosProvider), root);  // nothing read again

  // A reload reads the sources again.
  directory_.write(R"(<dds><qos_library name="A"><qos_profile name="Fresh"/></qos_library></dds>)");
  ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  DDS_StringSeq profiles;
  ASSERT_EQ(DDS_DomainParticipantFactory_get_qos_profiles(factory_, &profiles, "A"), DDS_RETCODE_OK);
  // Base and Derived were in the former version of A, so the single name shows that a reload
  // replaces the old documents and does not merge the new ones into them.
  EXPECT_EQ(names(&profiles), std::vector<std::string>{"Fresh"});

  // Unloaded: the next listing loads again.
  directory_.write(kDocument);
  ASSERT_EQ(DDS_DomainParticipantFactory_unload_profiles(factory_), DDS_RETCODE_OK);
  EXPECT_FALSE(DDS_DomainParticipantFactory_are_profiles_loadedI(factory_));
  ASSERT_EQ(DDS_DomainParticipantFactory_get_qos_profiles(factory_, &profiles, "A"), DDS_RETCODE_OK);
  // The comparison includes the order: the profiles are listed as they stand in the document. The
  // sequence held "Fresh" before the call, and that name is gone as well.
  EXPECT_EQ(names(&profiles), (std::vector<std::string>{"Base", "Derived"}));

  // A document that does not parse: the load fails, nothing is loaded, the next use tries again.
  directory_.write("<dds><qos_library name=\"A\">");
  // The library element is never closed, so the parse fails. The profiles loaded before are not
  // kept as a fallback: the factory ends up with nothing loaded.
  EXPECT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("ERROR: loading profiles")) << log_.text();
  EXPECT_FALSE(DDS_DomainParticipantFactory_are_profiles_loadedI(factory_));
  // The listing tries the load again and returns its error, not an empty list or the names from
  // the last good load.
  EXPECT_EQ(DDS_DomainParticipantFactory_get_qos_profiles(factory_, &profiles, "A"), DDS_RETCODE_ERROR);
  directory_.write(kDocument);
  // The corrected document is picked up by the next use alone; no reload has to be called after a
  // failed load.
  EXPECT_EQ(DDS_DomainParticipantFactory_get_qos_profiles(factory_, &profiles, "A"), DDS_RETCODE_OK);
}

// The default library and the default profile are two separate settings, and the default profile
// carries a library of its own. The test sets them to different libraries, A and B, to show which
// one a null name falls back to.
TEST_F(FactoryProfiles, DefaultLibraryAndProfile) {
  EXPECT_EQ(DDS_DomainParticipantFactory_get_default_library(nullptr), nullptr);
  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_library(factory_, "A"), DDS_RETCODE_OK);
  // A type library is not a QoS library: refused, the old default stays.
  EXPECT_EQ(DDS_DomainParticipantFactory_set_default_library(factory_, "Types"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("ERROR: Profile library 'Types' not found")) << log_.text();
  EXPECT_STREQ(DDS_DomainParticipantFactory_get_default_library(factory_), "A");

  // The profile list of a null library is that of the default profile's library.
  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_profile(factory_, "B", "P"), DDS_RETCODE_OK);
  DDS_StringSeq profiles;
  ASSERT_EQ(DDS_DomainParticipantFactory_get_qos_profiles(factory_, &profiles, nullptr), DDS_RETCODE_OK);
  // The default library is A at this point, but the profiles listed are those of B, the library of
  // the default profile.
  EXPECT_EQ(names(&profiles), (std::vector<std::string>{"P", "Q"}));
  EXPECT_STREQ(DDS_DomainParticipantFactory_get_default_profile_library(factory_), "B");

  // A null profile clears both, whatever library.
  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_profile(factory_, "A", nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_default_profile(factory_), nullptr);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_default_profile_library(factory_), nullptr);
  // The default library is still A, yet a null library finds nothing once the default profile is
  // cleared: the listing does not fall back on the default library.
  EXPECT_EQ(DDS_DomainParticipantFactory_get_qos_profiles(factory_, &profiles, nullptr), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("ERROR: Profile library 'NULL(default)' not found")) << log_.text();
  EXPECT_EQ(DDS_DomainParticipantFactory_set_default_profile(factory_, "A", "Missing"), DDS_RETCODE_ERROR);

  // The default profile's element removed: the name stays, its lookups fail.
  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_profile(factory_, "B", "P"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipantFactory_unload_xml_element(factory_, "B::P"), DDS_RETCODE_OK) << log_.text();
  // The default is kept by name and not as a link to the element, so removing the element leaves
  // the name readable. The lookup resolves it each time and fails while B::P is absent.
  EXPECT_STREQ(DDS_DomainParticipantFactory_get_default_profile(factory_), "P");
  EXPECT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos_with_profile(factory_, nullptr, nullptr),
            DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("ERROR: Profile 'B::P' not found")) << log_.text();
  // The names survive an unload and a reload.
  ASSERT_EQ(DDS_DomainParticipantFactory_unload_profiles(factory_), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_DomainParticipantFactory_get_default_library(factory_), "A");
  // The stored names belong to the factory and not to the loaded documents, so replacing the
  // documents does not clear them.
  EXPECT_STREQ(DDS_DomainParticipantFactory_get_default_profile(factory_), "P");
}

// Read-only operations on the loaded documents: listing names, finding a type and saving elements.
// None of them needs an explicit load first; the first listing triggers it.
TEST_F(FactoryProfiles, NameListsTypesAndSaving) {
  // An owned sequence longer than the list gets the list's length.
  DDS_StringSeq libraries;
  // Twenty entries are more than the document and its surroundings provide. The call must shorten
  // the sequence and overwrite what remains, so neither the old length nor a placeholder may
  // survive.
  setStrings(&libraries, std::vector<std::string>(20, "placeholder"));
  ASSERT_EQ(DDS_DomainParticipantFactory_get_qos_profile_libraries(factory_, &libraries), DDS_RETCODE_OK);
  std::vector<std::string> listed = names(&libraries);
  ASSERT_LT(listed.size(), 20u);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "A"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "B"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "placeholder"), listed.end());
  // Types is a type library and belongs in the second list only, the one checked below.
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "Types"), listed.end());
  DDS_StringSeq types;
  ASSERT_EQ(DDS_DomainParticipantFactory_get_type_libraries(factory_, &types), DDS_RETCODE_OK);
  EXPECT_EQ(names(&types), std::vector<std::string>{"Types"});
  EXPECT_EQ(DDS_DomainParticipantFactory_get_type_libraries(factory_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: library_names")) << log_.text();
  EXPECT_EQ(DDS_DomainParticipantFactory_get_qos_profiles(factory_, nullptr, "A"), DDS_RETCODE_BAD_PARAMETER);
  // A library that does not exist gives ERROR, while a null sequence gives BAD_PARAMETER.
  EXPECT_EQ(DDS_DomainParticipantFactory_get_qos_profiles(factory_, &types, "Nope"), DDS_RETCODE_ERROR);

  DDS_TypeCode *tc = DDS_DomainParticipantFactory_get_typecode_from_type_library(factory_, "Types", "S");
  ASSERT_NE(tc, nullptr);
  DDS_ExceptionCode_t ex = 0;
  EXPECT_EQ(DDS_TypeCode_kind(tc, &ex), DDS_TK_STRUCT);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_typecode_from_type_library(factory_, "Types", "Missing"), nullptr);
  EXPECT_TRUE(log_.contains("ERROR: Type 'Types::Missing' not found")) << log_.text();
  EXPECT_EQ(DDS_DomainParticipantFactory_get_typecode_from_type_library(factory_, "Types", nullptr), nullptr);
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: type_name")) << log_.text();

  SaveBuffer saved;
  ASSERT_EQ(DDS_DomainParticipantFactory_save_xml_element(factory_, &saved.context, "A::W"), DDS_RETCODE_OK);
  EXPECT_NE(saved.text().find("<depth>7</depth>"), std::string::npos) << saved.text();
  SaveBuffer children;
  ASSERT_EQ(DDS_DomainParticipantFactory_save_xml_element_children(factory_, &children.context, "B"),
            DDS_RETCODE_OK);
  EXPECT_NE(children.text().find("fromB"), std::string::npos) << children.text();
  // Saving the children writes what is inside the library without the library's own tag, so the
  // text holds the profiles but no enclosing element.
  EXPECT_EQ(children.text().find("<qos_library"), std::string::npos) << children.text();
  SaveBuffer none;
  // An unknown element name counts as a bad argument here, unlike the profile lookups, which
  // return ERROR for a name they cannot find.
  EXPECT_EQ(DDS_DomainParticipantFactory_save_xml_element(factory_, &none.context, "A::Nothing"),
            DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(FactoryProfiles, EntityLookupChecksItsArguments) {
  DDS_BuiltinTopicKey_t key{};
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_entity(nullptr, &key), nullptr);
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_entity(factory_, nullptr), nullptr);
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: key")) << log_.text();
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_libraryI(nullptr, "A"), nullptr);
  ASSERT_EQ(DDS_DomainParticipantFactory_load_profiles(factory_), DDS_RETCODE_OK);
  EXPECT_NE(DDS_DomainParticipantFactory_lookup_libraryI(factory_, "A"), nullptr);
  // The library lookup accepts QoS libraries only, so it does not find Types, although the object
  // lookup on the next line reaches S inside it.
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_libraryI(factory_, "Types"), nullptr);
  EXPECT_NE(DDS_DomainParticipantFactory_lookup_objectI(factory_, "Types", "S"), nullptr);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_tss_factoryI(), DDS_DomainParticipantGlobals_get_instanceI()->tssFactory);
  // Two null pointers would also compare equal, so the line above needs this check to mean
  // anything.
  EXPECT_NE(DDS_DomainParticipantFactory_get_tss_factoryI(), nullptr);
}

// ----- QoS of each entity kind from a profile -----

TEST_F(FactoryProfiles, QosOfEachKindFromAProfile) {
  // One reader lookup and the history depth it must return. Derived has two reader elements, depth
  // 3 with the filter "Sensor*" and depth 5 with none, so the depth tells which of them was
  // chosen. "SensorTemperature" matches the filter and gives 3. "Other" and a null topic do not,
  // and give 5, even though the filtered element comes first in the document.
  struct Row {
    const char *what;
    const char *library;
    const char *profile;
    const char *topic;
    DDS_Long depth;  // of the reader QoS
  };
  const Row readers[] = {
      {"filter matches the topic", "A", "Derived", "SensorTemperature", 3},
      {"filter does not match: the one without filter", "A", "Derived", "Other", 5},
      {"no topic: the one without filter", "A", "Derived", nullptr, 5},
  };
  for (const Row &r : readers) {
    DDS_DataReaderQos qos;
    DDS_DataReaderQos_initialize(&qos);
    // EXPECT and not ASSERT, so that a failing row still reaches the finalize and the remaining
    // rows run.
    EXPECT_EQ(DDS_DomainParticipantFactory_get_datareader_qos_from_profile_w_topic_name(factory_, &qos, r.library,
                                                                                       r.profile, r.topic),
              DDS_RETCODE_OK)
        << r.what;
    EXPECT_EQ(qos.history.depth, r.depth) << r.what;
    DDS_DataReaderQos_finalize(&qos);
  }
  DDS_DataReaderQos reader;
  DDS_DataReaderQos_initialize(&reader);
  ASSERT_EQ(DDS_DomainParticipantFactory_get_datareader_qos_from_profile(factory_, &reader, "A", "Derived"),
            DDS_RETCODE_OK);
  // The call without a topic argument chooses as a null topic does: the element with no filter.
  EXPECT_EQ(reader.history.depth, 5);
  DDS_DataReaderQos_finalize(&reader);

  // The "*" filter: with and without a topic name.
  for (const char *topic : {static_cast<const char *>(nullptr), "Anything"}) {
    DDS_TopicQos qos;
    DDS_TopicQos_initialize(&qos);
    ASSERT_EQ(DDS_DomainParticipantFactory_get_topic_qos_from_profile_w_topic_name(factory_, &qos, "A", "Derived",
                                                                                  topic),
              DDS_RETCODE_OK);
    // A null topic also matches "*", whereas it did not match "Sensor*" in the rows above.
    EXPECT_EQ(qos.history.depth, 9);
    DDS_TopicQos_finalize(&qos);
  }
  // Inherited from the base profile.
  DDS_DataWriterQos writer;
  DDS_DataWriterQos_initialize(&writer);
  ASSERT_EQ(DDS_DomainParticipantFactory_get_datawriter_qos_from_profile(factory_, &writer, "A", "Derived"),
            DDS_RETCODE_OK);
  EXPECT_EQ(writer.history.depth, 31);
  // An element named directly.
  ASSERT_EQ(DDS_DomainParticipantFactory_get_datawriter_qos_from_profile_w_topic_name(factory_, &writer, "A", "W",
                                                                                     "T"),
            DDS_RETCODE_OK);
  // writer still held 31 from the lookup before, so 7 shows that the get overwrote it. W has no
  // filter, so the topic name "T" does not rule it out.
  EXPECT_EQ(writer.history.depth, 7);
  DDS_DataWriterQos_finalize(&writer);

  DDS_PublisherQos publisher;
  DDS_PublisherQos_initialize(&publisher);
  ASSERT_EQ(DDS_DomainParticipantFactory_get_publisher_qos_from_profile(factory_, &publisher, "A", "Pub"),
            DDS_RETCODE_OK);
  EXPECT_EQ(publisher.entity_factory.autoenable_created_entities, DDS_BOOLEAN_FALSE);
  DDS_PublisherQos_finalize(&publisher);
  // The publisher element asked for a subscriber QoS: the built-in defaults, OK.
  DDS_SubscriberQos subscriber;
  DDS_SubscriberQos_initialize(&subscriber);
  // Set to the opposite of the built-in value, so that true after the call proves the defaults
  // were written and the QoS was not just left as it was.
  subscriber.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  ASSERT_EQ(DDS_DomainParticipantFactory_get_subscriber_qos_from_profile(factory_, &subscriber, "A", "Pub"),
            DDS_RETCODE_OK);
  EXPECT_EQ(subscriber.entity_factory.autoenable_created_entities, DDS_BOOLEAN_TRUE);
  DDS_SubscriberQos_finalize(&subscriber);

  OwnedParticipantQos participant;
  ASSERT_EQ(DDS_DomainParticipantFactory_get_participant_qos_from_profile(factory_, &participant.q, "A", "Derived"),
            DDS_RETCODE_OK);
  EXPECT_STREQ(participant.q.participant_name.name, "base");
  DDS_DomainParticipantFactoryQos factoryQos;
  DDS_DomainParticipantFactoryQos_initialize(&factoryQos);
  // Base has no factory QoS element, and the call still returns OK, as it does for other elements
  // that lack the kind of QoS asked for.
  EXPECT_EQ(DDS_DomainParticipantFactory_get_participant_factory_qos_from_profile(factory_, &factoryQos, "A", "Base"),
            DDS_RETCODE_OK);
  DDS_DomainParticipantFactoryQos_finalize(&factoryQos);
}

TEST_F(FactoryProfiles, QosFromProfileWithDefaultsAndFailures) {
  DDS_DataWriterQos writer;
  DDS_DataWriterQos_initialize(&writer);
  // A depth that appears nowhere in the document or the built-in checks here, so that finding it
  // after the failed call shows that nothing was written.
  writer.history.depth = 77;
  // No profile name and no default profile: ERROR, the QoS untouched.
  EXPECT_EQ(DDS_DomainParticipantFactory_get_datawriter_qos_from_profile(factory_, &writer, "A", nullptr),
            DDS_RETCODE_ERROR);
  EXPECT_EQ(writer.history.depth, 77);
  EXPECT_TRUE(log_.contains("ERROR: profile not found")) << log_.text();
  // A default profile is used in its own library, whatever library is given.
  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_profile(factory_, "A", "Base"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipantFactory_get_datawriter_qos_from_profile(factory_, &writer, "B", nullptr),
            DDS_RETCODE_OK);
  // Library B was passed and has no Base. The missing profile name is filled from the default
  // A::Base, whose writer depth is 31.
  EXPECT_EQ(writer.history.depth, 31);
  DDS_DataWriterQos_finalize(&writer);
  // A null QoS fails in the copy with BAD_PARAMETER, and the lock is given back.
  EXPECT_EQ(DDS_DomainParticipantFactory_get_topic_qos_from_profile(factory_, nullptr, "A", "Derived"),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_topic_qos_from_profile(nullptr, nullptr, "A", "Derived"),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: self")) << log_.text();
  DDS_TopicQos topic;
  DDS_TopicQos_initialize(&topic);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_topic_qos_from_profile(factory_, &topic, "A", "Nope"),
            DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("ERROR: Profile 'A::Nope' not found")) << log_.text();
  DDS_TopicQos_finalize(&topic);
  // The lazy load's failure.
  directory_.write("<dds><broken");
  // The order matters: the broken text is on disk before the unload, so the next use has to load
  // and meets it. Without the unload, the lookups would go on answering from the documents already
  // in memory.
  ASSERT_EQ(DDS_DomainParticipantFactory_unload_profiles(factory_), DDS_RETCODE_OK);
  OwnedParticipantQos participant;
  EXPECT_EQ(DDS_DomainParticipantFactory_get_participant_qos_from_profile(factory_, &participant.q, "A", "Base"),
            DDS_RETCODE_ERROR);
  // The earlier failure is not remembered as a loaded state, so this get has to load as well and
  // fails the same way.
  EXPECT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &participant.q), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("ERROR: loading profiles")) << log_.text();
  // The lock is free again: another thread can take it.
  bool taken = false;
  // The lock is tried from another thread, because a lock that its holder may take again would
  // give the test's own thread no sign that a failed call had kept it. The join comes before taken
  // is read, so the result is complete and the two threads do not access it at the same time.
  std::thread([&] {
    taken = DDS_DomainParticipantFactory_lockI(factory_) == DDS_RETCODE_OK;
    if (taken) DDS_DomainParticipantFactory_unlockI(factory_);
  }).join();
  EXPECT_TRUE(taken);
}

}  // namespace
