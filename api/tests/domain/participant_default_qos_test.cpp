// The participant's default QoS of contained entities: values and markers, the checks, profile
// references resolved per topic name, the default names, the hand-off to new groups, and that a
// failed store keeps the old default.
#include "api/domain/participant_default_qos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "api/domain/domain_participant.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_string.h"
#include "platform/tests/heap_failure.h"

namespace korvane::test {
namespace {

// Checks how a participant keeps default QoS for its topics, publishers, writers and readers, set
// either as a value or by naming a profile. For readers and topics a named profile is resolved
// when the default is read, so the topic name and the profiles loaded at that moment decide the
// result. The tests that use profiles load kDocument and tell its elements apart by their history
// depths and partition names. The last two tests fail the allocations of a store one at a time and
// read back what is stored.
constexpr char kDocument[] = R"(<dds>
  <qos_library name="Lib">
    <qos_profile name="Readers">
      <datareader_qos topic_filter="Lot*"><history><depth>7</depth></history></datareader_qos>
      <datareader_qos><history><depth>3</depth></history></datareader_qos>
      <publisher_qos><partition><name><element>pub_part</element></name></partition></publisher_qos>
      <topic_qos><history><depth>11</depth></history></topic_qos>
    </qos_profile>
    <qos_profile name="Other">
      <datawriter_qos><history><depth>5</depth></history></datawriter_qos>
    </qos_profile>
    <publisher_qos name="LonePublisher"><partition><name><element>lone</element></name></partition></publisher_qos>
  </qos_library>
</dds>
)";

// Pairs a QoS structure with its initialize and finalize functions, so that finalize also runs
// when a failed ASSERT leaves the test early. Both results are ignored.
template <typename Qos, DDS_ReturnCode_t (*Init)(Qos *), DDS_ReturnCode_t (*Fini)(Qos *)>
struct Owned {
  Qos q;
  Owned() { Init(&q); }
  ~Owned() { Fini(&q); }
  // Copying is off so that each structure is finalized by one owner.
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
};
using TopicQos = Owned<DDS_TopicQos, DDS_TopicQos_initialize, DDS_TopicQos_finalize>;
using PublisherQos = Owned<DDS_PublisherQos, DDS_PublisherQos_initialize, DDS_PublisherQos_finalize>;
using WriterQos = Owned<DDS_DataWriterQos, DDS_DataWriterQos_initialize, DDS_DataWriterQos_finalize>;
using ReaderQos = Owned<DDS_DataReaderQos, DDS_DataReaderQos_initialize, DDS_DataReaderQos_finalize>;

class ParticipantDefaultQosTest : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    ASSERT_NE(make(), nullptr);
  }
  void TearDown() override {
    // Comes before the base TearDown, while participant_ is still the fixture's to use.
    DDS_DomainParticipant_free_default_namesI(participant_);
    ParticipantRecordFixture::TearDown();
  }
  // The file has to be written before the factory is told to load. A failed ASSERT here leaves
  // only this helper, and the calling test goes on.
  void loadDocument(ProfileDirectory &dir) {
    ASSERT_TRUE(dir.ready());
    dir.write(kDocument);
    ASSERT_EQ(DDS_DomainParticipantFactory_load_profiles(factoryInstance_), DDS_RETCODE_OK);
  }
  // Returns the depth a new reader on this topic would get by default; a null topic asks without a
  // name. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
  DDS_Long readerDepth(const char *topic) {
    ReaderQos r;
    EXPECT_EQ(DDS_DomainParticipant_get_default_datareader_qos_w_topic_name(participant_, &r.q, topic),
              DDS_RETCODE_OK);
    return r.q.history.depth;
  }
};

TEST_F(ParticipantDefaultQosTest, ValueSetterStoresAndMarkerRestoresStructureDefaults) {
  ReaderQos r;
  ASSERT_EQ(DDS_DomainParticipant_get_default_datareader_qos(participant_, &r.q), DDS_RETCODE_OK);
  // Read from the participant and not written as a number, so the test holds whatever the built-in
  // depth is.
  const DDS_Long builtIn = r.q.history.depth;
  r.q.history.depth = builtIn + 4;
  ASSERT_EQ(DDS_DomainParticipant_set_default_datareader_qos(participant_, &r.q), DDS_RETCODE_OK);
  EXPECT_EQ(readerDepth(nullptr), builtIn + 4);

  // The marker is recognised by its address, so the object itself has to be passed.
  ASSERT_EQ(DDS_DomainParticipant_set_default_datareader_qos(participant_, &DDS_DATAREADER_QOS_DEFAULT),
            DDS_RETCODE_OK);
  EXPECT_EQ(readerDepth(nullptr), builtIn);

  // A copy of the marker's contents is no marker: it is checked as a value (its zeroed
  // resource limits are not consistent), and the default stays.
  ApiLogCapture log;
  // Declared directly and not as ReaderQos, whose constructor would run initialize on it.
  DDS_DataReaderQos blank;
  EXPECT_EQ(DDS_DomainParticipant_set_default_datareader_qos(participant_, &blank), DDS_RETCODE_INCONSISTENT_POLICY);
  EXPECT_EQ(readerDepth(nullptr), builtIn);
}

TEST_F(ParticipantDefaultQosTest, ArgumentsAndChecksLeaveTheStoredDefault) {
  ApiLogCapture log;
  TopicQos t;
  // Each call has one null argument, once the participant and otherwise the QoS.
  EXPECT_EQ(DDS_DomainParticipant_get_default_topic_qos(nullptr, &t.q), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_default_topic_qos(participant_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_set_default_topic_qos(participant_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_set_default_publisher_qos(nullptr, &DDS_PUBLISHER_QOS_DEFAULT),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("Bad parameter: qos"));

  ReaderQos r;
  ASSERT_EQ(DDS_DomainParticipant_get_default_datareader_qos(participant_, &r.q), DDS_RETCODE_OK);
  const DDS_Long depth = r.q.history.depth;
  r.q.history.depth = -5;  // no history depth
  EXPECT_EQ(DDS_DomainParticipant_set_default_datareader_qos(participant_, &r.q), DDS_RETCODE_INCONSISTENT_POLICY);
  EXPECT_TRUE(log.contains("ERROR: Inconsistent QoS"));
  // The refused depth of -5 must not show in a later read.
  EXPECT_EQ(readerDepth(nullptr), depth);

  PublisherQos p;
  ASSERT_EQ(DDS_DomainParticipant_get_default_publisher_qos(participant_, &p.q), DDS_RETCODE_OK);
  // Switches asynchronous batching on, which is what makes the blocking kind set next matter to
  // the check.
  p.q.asynchronous_publisher.disable_asynchronous_batch = DDS_BOOLEAN_FALSE;
  p.q.asynchronous_publisher.asynchronous_batch_blocking_kind = DDS_SPIN_BLOCKING_KIND;
  EXPECT_EQ(DDS_DomainParticipant_set_default_publisher_qos(participant_, &p.q), DDS_RETCODE_UNSUPPORTED);
  EXPECT_TRUE(log.contains("unsupported batch blocking kind"));
  PublisherQos stored;
  ASSERT_EQ(DDS_DomainParticipant_get_default_publisher_qos(participant_, &stored.q), DDS_RETCODE_OK);
  // The refused kind was not stored: the read still gives the semaphore kind.
  EXPECT_EQ(stored.q.asynchronous_publisher.asynchronous_batch_blocking_kind, DDS_SEMAPHORE_BLOCKING_KIND);
  // The same kind with asynchronous batching off is stored.
  p.q.asynchronous_publisher.disable_asynchronous_batch = DDS_BOOLEAN_TRUE;
  EXPECT_EQ(DDS_DomainParticipant_set_default_publisher_qos(participant_, &p.q), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipant_get_default_publisher_qos(participant_, &stored.q), DDS_RETCODE_OK);
  EXPECT_EQ(stored.q.asynchronous_publisher.asynchronous_batch_blocking_kind, DDS_SPIN_BLOCKING_KIND);
}

TEST_F(ParticipantDefaultQosTest, ProfileModeResolvesPerTopicNameUntilAValueIsSet) {
  ProfileDirectory dir;
  loadDocument(dir);
  // Taken before any profile is set, to compare with after the marker has ended profile mode.
  const DDS_Long valueDepth = readerDepth(nullptr);
  ASSERT_EQ(DDS_DomainParticipant_set_default_datareader_qos_with_profile(participant_, "Lib", "Readers"),
            DDS_RETCODE_OK);
  EXPECT_EQ(readerDepth("LotState"), 7);   // the filtered element
  EXPECT_EQ(readerDepth("Chocolate"), 3);  // no match: the unfiltered one
  // Without a topic name the "Lot*" filter cannot match, so the unfiltered element with depth 3 is
  // used.
  EXPECT_EQ(readerDepth(nullptr), 3);

  // The hand-off to a new subscriber: the reference, the caller's strings replaced.
  DDS_Long flag = 0;
  // One string is set and the other null, so the call is tried both with something to replace and
  // with nothing. The old string comes from DDS_String_dup because the call takes it over.
  char *library = DDS_String_dup("old");
  char *profile = nullptr;
  ASSERT_EQ(DDS_DomainParticipant_get_default_datareader_qos_profile_infoI(participant_, &flag, &library, &profile),
            DDS_RETCODE_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_STREQ(library, "Lib");
  EXPECT_STREQ(profile, "Readers");

  // A missing profile changes nothing.
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_set_default_datareader_qos_with_profile(participant_, "Lib", "Missing"),
              DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("ERROR: Profile 'Lib::Missing' not found"));
  }
  // The failed call left the earlier reference in place: "LotState" still matches "Lot*" and gives
  // 7.
  EXPECT_EQ(readerDepth("LotState"), 7);

  // The marker ends profile mode with the structure defaults.
  ASSERT_EQ(DDS_DomainParticipant_set_default_datareader_qos(participant_, &DDS_DATAREADER_QOS_DEFAULT),
            DDS_RETCODE_OK);
  EXPECT_EQ(readerDepth("LotState"), valueDepth);
  ASSERT_EQ(DDS_DomainParticipant_get_default_datareader_qos_profile_infoI(participant_, &flag, &library, &profile),
            DDS_RETCODE_OK);
  EXPECT_EQ(flag, 0);
  // Outside profile mode both strings come back null, so the test has nothing left to free.
  EXPECT_EQ(library, nullptr);
  EXPECT_EQ(profile, nullptr);

  // A reader default naming a publisher element reads the structure's reader defaults.
  ASSERT_EQ(DDS_DomainParticipant_set_default_datareader_qos_with_profile(participant_, "Lib", "LonePublisher"),
            DDS_RETCODE_OK);
  // "LonePublisher" has no reader element, yet naming it is accepted and the read succeeds with
  // the structure's depth.
  EXPECT_EQ(readerDepth("LotState"), valueDepth);
}

TEST_F(ParticipantDefaultQosTest, UnloadedProfileFailsTheReadWithTheResolversResult) {
  ProfileDirectory dir;
  loadDocument(dir);
  ASSERT_EQ(DDS_DomainParticipant_set_default_topic_qos_with_profile(participant_, "Lib", "Readers"), DDS_RETCODE_OK);
  TopicQos t;
  ASSERT_EQ(DDS_DomainParticipant_get_default_topic_qos(participant_, &t.q), DDS_RETCODE_OK);
  // 11 is the depth of the topic_qos element in "Readers".
  EXPECT_EQ(t.q.history.depth, 11);
  // The file is emptied first, so that reading it again could not bring "Lib" back.
  dir.write("<dds/>\n");
  ASSERT_EQ(DDS_DomainParticipantFactory_unload_profiles(factoryInstance_), DDS_RETCODE_OK);
  ApiLogCapture log;
  // The participant still names the profile, so the unload shows up as a failed read, although the
  // setter had succeeded.
  EXPECT_NE(DDS_DomainParticipant_get_default_topic_qos(participant_, &t.q), DDS_RETCODE_OK);
  EXPECT_TRUE(log.contains("!get topic qos from profile with topic name"));
}

TEST_F(ParticipantDefaultQosTest, PublisherProfileIsReadOnceAndDefaultNamesFallBack) {
  ProfileDirectory dir;
  loadDocument(dir);
  ASSERT_EQ(DDS_DomainParticipant_set_default_publisher_qos_with_profile(participant_, "Lib", "LonePublisher"),
            DDS_RETCODE_OK);
  PublisherQos p;
  ASSERT_EQ(DDS_DomainParticipant_get_default_publisher_qos(participant_, &p.q), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_StringSeq_get_length(&p.q.partition.name), 1);
  // The partition name shows that the element was found directly under the library, outside any
  // profile.
  EXPECT_STREQ(DDS_StringSeq_get(&p.q.partition.name, 0), "lone");

  ApiLogCapture log;
  // No names anywhere.
  EXPECT_EQ(DDS_DomainParticipant_set_default_datawriter_qos_with_profile(participant_, "Lib", nullptr),
            DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("ERROR: profile not found"));
  // The default profile and its library are used; the given library plays no part.
  ASSERT_EQ(DDS_DomainParticipant_set_default_profile(participant_, "Lib", "Other"), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_DomainParticipant_get_default_profile(participant_), "Other");
  EXPECT_STREQ(DDS_DomainParticipant_get_default_profile_library(participant_), "Lib");
  ASSERT_EQ(DDS_DomainParticipant_set_default_datawriter_qos_with_profile(participant_, "NoSuchLibrary", nullptr),
            DDS_RETCODE_OK);
  WriterQos w;
  ASSERT_EQ(DDS_DomainParticipant_get_default_datawriter_qos(participant_, &w.q), DDS_RETCODE_OK);
  // A depth of 5 exists only in "Other", so the writer default came from Lib::Other although the
  // call named "NoSuchLibrary".
  EXPECT_EQ(w.q.history.depth, 5);

  // The library has to exist when it is made the default; an unknown name is refused here and not
  // at a later use.
  EXPECT_EQ(DDS_DomainParticipant_set_default_library(participant_, "NoSuchLibrary"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("ERROR: Profile library 'NoSuchLibrary' not found"));
  ASSERT_EQ(DDS_DomainParticipant_set_default_library(participant_, "Lib"), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_DomainParticipant_get_default_library(participant_), "Lib");
  // Clearing falls back to the factory's names (none here).
  ASSERT_EQ(DDS_DomainParticipant_set_default_profile(participant_, nullptr, nullptr), DDS_RETCODE_OK);
  // Compares pointers and not text: with its own name cleared, the participant has to return the
  // very pointer the factory returns.
  EXPECT_EQ(DDS_DomainParticipant_get_default_profile(participant_),
            DDS_DomainParticipantFactory_get_default_profile(factoryInstance_));
  ASSERT_EQ(DDS_DomainParticipant_set_default_library(participant_, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_get_default_library(participant_),
            DDS_DomainParticipantFactory_get_default_library(factoryInstance_));
}

// Every allocation of a store failing in turn: the call fails and the stored default is the old
// one, or it succeeds with the new one; never a mixture.
TEST_F(ParticipantDefaultQosTest, FailedAllocationKeepsTheOldDefault) {
  PublisherQos next;
  ASSERT_EQ(DDS_DomainParticipant_get_default_publisher_qos(participant_, &next.q), DDS_RETCODE_OK);
  // Three partition names make the store copy several strings, so a failure can fall in the middle
  // of the sequence.
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&next.q.partition.name, 3, 3));
  for (DDS_Long i = 0; i < 3; ++i) {
    char **slot = DDS_StringSeq_get_reference(&next.q.partition.name, i);
    // The slot's old string is freed before it is overwritten, as the sequence owns its strings.
    DDS_String_free(*slot);
    *slot = DDS_String_dup(("partition_" + std::to_string(i)).c_str());
  }
  const auto store = [&] { return DDS_DomainParticipant_set_default_publisher_qos(participant_, &next.q); };
  // This count comes from a real store, made before the loop's first reset.
  const int64_t allocations = countAllocations(store);
  ASSERT_GT(allocations, 0);
  ApiLogCapture log;
  int failures = 0;
  for (int64_t n = 0; n < allocations; ++n) {
    // Resets the default to no partitions, so a length of 3 or 0 afterwards tells a new default
    // from an old one.
    ASSERT_EQ(DDS_DomainParticipant_set_default_publisher_qos(participant_, &DDS_PUBLISHER_QOS_DEFAULT),
              DDS_RETCODE_OK);
    DDS_ReturnCode_t rc = DDS_RETCODE_OK;
    // The stored default keeps the buffers of earlier stores: later rounds allocate less.
    if (!failAllocation(n, [&] { rc = store(); })) {
      // The store finished before reaching allocation n, so no higher n could fail either.
      break;
    }
    // A store may succeed in spite of a failed allocation, so the result is counted and not
    // assumed.
    failures += rc != DDS_RETCODE_OK ? 1 : 0;
    PublisherQos stored;
    ASSERT_EQ(DDS_DomainParticipant_get_default_publisher_qos(participant_, &stored.q), DDS_RETCODE_OK);
    // A length of 1 or 2 would be a half-copied sequence and fails for either result.
    const DDS_Long expected = rc == DDS_RETCODE_OK ? 3 : 0;
    ASSERT_EQ(DDS_StringSeq_get_length(&stored.q.partition.name), expected) << "allocation " << n;
  }
  // Without at least one failed store the loop would have shown nothing about keeping the old
  // default.
  EXPECT_GT(failures, 0);
}

// The default library and profile names under every allocation of a store failing in turn: a
// failed store keeps the old names, never none or half of a pair.
TEST_F(ParticipantDefaultQosTest, FailedAllocationKeepsTheOldDefaultNames) {
  ProfileDirectory dir;
  loadDocument(dir);
  // These are the old names that a failed store has to keep.
  ASSERT_EQ(DDS_DomainParticipant_set_default_library(participant_, "Lib"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipant_set_default_profile(participant_, "Lib", "Readers"), DDS_RETCODE_OK);
  ApiLogCapture log;
  // One kind of store to try: call makes it, check compares the names with its result, and restore
  // puts the old names back for the next round.
  struct Store {
    const char *what;
    std::function<DDS_ReturnCode_t()> call;
    std::function<void()> restore;
    std::function<void(DDS_ReturnCode_t)> check;
  };
  // kDocument has a single library, so the first row stores "Lib" over "Lib": its check is the
  // same for success and failure, and it has nothing to restore. The profile row moves from
  // "Readers" to "Other", which makes the two results visible.
  const Store stores[] = {
      {"library", [&] { return DDS_DomainParticipant_set_default_library(participant_, "Lib"); }, [] {},
       [&](DDS_ReturnCode_t) { EXPECT_STREQ(DDS_DomainParticipant_get_default_library(participant_), "Lib"); }},
      {"profile", [&] { return DDS_DomainParticipant_set_default_profile(participant_, "Lib", "Other"); },
       [&] { ASSERT_EQ(DDS_DomainParticipant_set_default_profile(participant_, "Lib", "Readers"), DDS_RETCODE_OK); },
       [&](DDS_ReturnCode_t rc) {
         EXPECT_STREQ(DDS_DomainParticipant_get_default_profile(participant_), rc == DDS_RETCODE_OK ? "Other" : "Readers");
         // The library half of the pair is "Lib" before and after, so a failure must not leave it
         // null.
         EXPECT_STREQ(DDS_DomainParticipant_get_default_profile_library(participant_), "Lib");
       }},
  };
  for (const Store &store : stores) {
    SCOPED_TRACE(store.what);
    const int64_t allocations = countAllocations(store.call);
    // Counting made the store for real, so the old names are put back before the first failing
    // round.
    store.restore();
    ASSERT_GT(allocations, 0);
    int failures = 0;
    for (int64_t n = 0; n < allocations; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n));
      DDS_ReturnCode_t rc = DDS_RETCODE_OK;
      if (!failAllocation(n, [&] { rc = store.call(); })) {
        break;
      }
      failures += rc != DDS_RETCODE_OK ? 1 : 0;
      // The check has to come before restore, which would overwrite the names it looks at.
      store.check(rc);
      store.restore();
    }
    // Counted for each row, so both the library and the profile store must have failed at least
    // once.
    EXPECT_GT(failures, 0);
  }
}

}  // namespace
}  // namespace korvane::test
