// A publisher's QoS, default writer QoS, default names, listener and group operations over a real
// participant and writer group: round trips, the immutable policies, the factory hooks and their
// start value, profiles resolved per topic name, the STATUS_MASK_NONE warning, and the counted
// suspensions and coherent sets.
#include "api/pubsub/publisher_qos.h"

#include <gtest/gtest.h>

#include <string>

#include "api/domain/participant_factory.h"
#include "api/pubsub/publisher.h"
#include "api/qos/datawriter_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_string.h"

namespace korvane::test {
namespace {

// The depths 7 and 3 tell which datawriter_qos element was picked: 7 for a topic matching Keyed*,
// 3 for the element without a filter. LonePublisher stands directly in the library and not in a
// profile, so a test can pass the name of a single element where a profile name is expected.
constexpr char kDocument[] = R"(<dds>
  <qos_library name="Lib">
    <qos_profile name="Writers">
      <datawriter_qos topic_filter="Keyed*"><history><depth>7</depth></history></datawriter_qos>
      <datawriter_qos><history><depth>3</depth></history></datawriter_qos>
      <publisher_qos><partition><name><element>from_profile</element></name></partition></publisher_qos>
    </qos_profile>
    <publisher_qos name="LonePublisher"><partition><name><element>lone</element></name></partition></publisher_qos>
  </qos_library>
</dds>
)";

// Owns one publisher QoS for a scope. Finalizing in the destructor covers the early return of a
// failed ASSERT, and copying is barred so that two objects cannot finalize the same contents.
struct PublisherQos {
  DDS_PublisherQos q;
  PublisherQos() { DDS_PublisherQos_initialize(&q); }
  ~PublisherQos() { DDS_PublisherQos_finalize(&q); }
  PublisherQos(const PublisherQos &) = delete;
  PublisherQos &operator=(const PublisherQos &) = delete;
};
// The same ownership for a writer QoS. A test that finalizes q by hand must fill it again before
// the scope ends, because the destructor finalizes it once more.
struct WriterQos {
  DDS_DataWriterQos q;
  WriterQos() { DDS_DataWriterQos_initialize(&q); }
  ~WriterQos() { DDS_DataWriterQos_finalize(&q); }
  WriterQos(const WriterQos &) = delete;
  WriterQos &operator=(const WriterQos &) = delete;
};

// Leaves exactly one partition name in the QoS. A failed ASSERT here returns from this helper
// alone; the calling test goes on unless it checks for the failure.
void setPartition(DDS_PublisherQos &q, const char *name) {
  // The sequence has to hold one element before index 0 is used below; a longer list is cut to
  // that one.
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&q.partition.name, 1, 1));
  DDS_String_replace(&q.partition.name[0], name);
}

// Gives "" for an empty sequence, a null first element and an empty first name alike, so a test
// expecting "" cannot tell these apart. The length is tested first, since index 0 exists only in a
// non-empty sequence.
std::string firstPartition(const DDS_PublisherQos &q) {
  return q.partition.name.length() > 0 && q.partition.name[0] != nullptr ? q.partition.name[0] : "";
}

// The factory's hook table for one test: cleared again at the end.
class PublisherHooks {
 public:
  // Keeps the pointer the factory gives for its table, so what a test assigns through operator->
  // takes effect without a further call.
  explicit PublisherHooks(DDS_DomainParticipantFactory *factory)
      : table_(DDS_DomainParticipantFactory_get_participant_listener(factory)) {}
  // Clears the five hooks that these tests use and the data pointer. A test that sets another
  // member of the table has to have it cleared here too, or the hook would outlive the record it
  // writes to.
  ~PublisherHooks() {
    table_->on_before_publisher_qos_set = nullptr;
    table_->on_after_publisher_qos_set = nullptr;
    table_->on_before_publisher_listener_set = nullptr;
    table_->on_after_publisher_listener_set = nullptr;
    table_->on_publisher_listener_get = nullptr;
    table_->listener_data = nullptr;
  }
  PublisherHooks(const PublisherHooks &) = delete;
  PublisherHooks &operator=(const PublisherHooks &) = delete;
  DDS_FactoryParticipantListener *operator->() { return table_; }

 private:
  DDS_FactoryParticipantListener *table_;
};

// What the hooks saw.
struct HookRecord {
  // No return code is negative, so -1 means that the hook has not run since the last reset.
  DDS_ReturnCode_t startValue = -1;
  std::string partitionSeen;
  // Takes effect only together with storeIt. With storeIt false the hook leaves its result cell
  // alone, which lets a test observe what the start value itself brings about.
  DDS_ReturnCode_t storeInBefore = DDS_RETCODE_OK;
  bool storeIt = false;
  // Null means that the hook leaves the QoS as it received it.
  const char *replacePartition = nullptr;
  DDS_ReturnCode_t afterResult = -1;
  int afterCalls = 0;
};

// Fits the QoS hook only, because it casts the argument to a publisher QoS. It steers by the
// inputs in the HookRecord and writes what it saw back into the same record.
void *beforeQos(void *, void *argument, DDS_StatusMask *, DDS_ReturnCode_t *retcode, void *data) {
  auto *r = static_cast<HookRecord *>(data);
  auto *qos = static_cast<DDS_PublisherQos *>(argument);
  r->startValue = *retcode;
  // Read before the replacement below; afterwards it would show the hook's own name and not the
  // one that was passed in.
  r->partitionSeen = firstPartition(*qos);
  if (r->replacePartition != nullptr) {
    setPartition(*qos, r->replacePartition);
  }
  if (r->storeIt) {
    *retcode = r->storeInBefore;
  }
  return nullptr;
}

// Touches neither the entity nor the value of the before hook, so the same function also serves as
// the after hook for listeners.
void afterQos(void *, DDS_ReturnCode_t retcode, void *, void *data) {
  auto *r = static_cast<HookRecord *>(data);
  r->afterResult = retcode;
  ++r->afterCalls;
}

class PublisherSettingsTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    // A fatal failure in the base set-up returns only from the base function; without this check a
    // publisher would be requested from a participant that may not exist.
    if (HasFatalFailure()) return;
    publisher_ = createPublisher();
    ASSERT_NE(publisher_, nullptr);
  }
  // Reads the QoS back from the publisher instead of trusting the struct that was passed to
  // set_qos. ASSERT needs a void function, so a failed read is recorded by EXPECT and the test
  // still fails, whatever string comes back.
  std::string partitionOf(DDS_Publisher *publisher) {
    PublisherQos qos;
    EXPECT_EQ(DDS_Publisher_get_qos(publisher, &qos.q), DDS_RETCODE_OK);
    return firstPartition(qos.q);
  }
  // Call it through ASSERT_NO_FATAL_FAILURE, since its own ASSERTs do not stop the test. The
  // document has to be written before the reload that reads it.
  void loadDocument(ProfileDirectory &dir) {
    ASSERT_TRUE(dir.ready());
    dir.write(kDocument);
    ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  }
  // A null topic asks for the default that applies without any topic name. It reads publisher_ and
  // no other publisher.
  DDS_Long defaultWriterDepth(const char *topic) {
    WriterQos w;
    EXPECT_EQ(DDS_Publisher_get_default_datawriter_qos_w_topic_name(publisher_, &w.q, topic), DDS_RETCODE_OK);
    return w.q.history.depth;
  }

  DDS_Publisher *publisher_ = nullptr;
};

TEST_F(PublisherSettingsTest, GetThenSetRoundTripsAndDefaultMarkerAppliesParticipantDefault) {
  PublisherQos qos;
  ASSERT_EQ(DDS_Publisher_get_qos(publisher_, &qos.q), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Publisher_set_qos(publisher_, &qos.q), DDS_RETCODE_OK) << "what get_qos gives, set_qos takes";

  // The partition may be changed on an existing publisher, which makes it a handy visible mark for
  // whether a QoS was applied.
  setPartition(qos.q, "changed");
  ASSERT_EQ(DDS_Publisher_set_qos(publisher_, &qos.q), DDS_RETCODE_OK);
  EXPECT_EQ(partitionOf(publisher_), "changed");

  // Starts from the participant's current default, so that the partition is the one policy that
  // differs and no immutable policy gets in the way.
  PublisherQos participantDefault;
  ASSERT_EQ(DDS_DomainParticipant_get_default_publisher_qos(participant_, &participantDefault.q), DDS_RETCODE_OK);
  setPartition(participantDefault.q, "participant_default");
  ASSERT_EQ(DDS_DomainParticipant_set_default_publisher_qos(participant_, &participantDefault.q), DDS_RETCODE_OK);
  // The publisher holds "changed" at this point and was made before the default was altered, so
  // "participant_default" can only come from resolving the marker during this call.
  ASSERT_EQ(DDS_Publisher_set_qos(publisher_, &DDS_PUBLISHER_QOS_DEFAULT), DDS_RETCODE_OK);
  EXPECT_EQ(partitionOf(publisher_), "participant_default");

  // Capturing starts here, so the text searched below comes from the four refused calls alone.
  ApiLogCapture log;
  EXPECT_EQ(DDS_Publisher_get_qos(nullptr, &qos.q), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Publisher_get_qos(publisher_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Publisher_set_qos(nullptr, &qos.q), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Publisher_set_qos(publisher_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: qos"));
}

// Each row pairs one forbidden change with a permitted one, the partition "refused". If the
// permitted part were applied before the check, the partition read back at the end of the row
// would give it away.
TEST_F(PublisherSettingsTest, ImmutableAndUnsupportedChangesAreRefusedAndChangeNothing) {
  // The lambdas in the table capture nothing, which is what lets them convert to the plain
  // function pointer change.
  struct Row {
    const char *name;
    void (*change)(DDS_PublisherQos &);
    DDS_ReturnCode_t expected;
    const char *message;
  };
  // The immutable rows flip or increment the current value instead of storing a fixed one, so they
  // make a real change whatever the publisher started with.
  const Row rows[] = {
      {"shared area", [](DDS_PublisherQos &q) { q.exclusive_area.use_shared_exclusive_area = !q.exclusive_area.use_shared_exclusive_area; },
       DDS_RETCODE_IMMUTABLE_POLICY, "immutable policy exclusive_area"},
      {"area level", [](DDS_PublisherQos &q) { q.exclusive_area.level += 1; }, DDS_RETCODE_IMMUTABLE_POLICY,
       "immutable policy exclusive_area"},
      {"asynchronous write",
       [](DDS_PublisherQos &q) {
         q.asynchronous_publisher.disable_asynchronous_write = !q.asynchronous_publisher.disable_asynchronous_write;
       },
       DDS_RETCODE_IMMUTABLE_POLICY, "immutable policy disable_asynchronous_write"},
      {"vendor specific",
       [](DDS_PublisherQos &q) { q.protocol.vendor_specific_entity = !q.protocol.vendor_specific_entity; },
       DDS_RETCODE_IMMUTABLE_POLICY, "immutable policy vendor_specific_entity"},
      {"batch blocking kind",
       [](DDS_PublisherQos &q) {
         // This row stores fixed values in two fields and expects UNSUPPORTED, unlike the rows
         // above, which expect IMMUTABLE_POLICY.
         q.asynchronous_publisher.disable_asynchronous_batch = DDS_BOOLEAN_FALSE;
         q.asynchronous_publisher.asynchronous_batch_blocking_kind = static_cast<DDS_ThreadBlockingKind>(1);
       },
       DDS_RETCODE_UNSUPPORTED, "unsupported batching blockind kind"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Read afresh for each row, so the forbidden change of one row does not leak into the next.
    PublisherQos qos;
    ASSERT_EQ(DDS_Publisher_get_qos(publisher_, &qos.q), DDS_RETCODE_OK);
    setPartition(qos.q, "refused");
    row.change(qos.q);
    // One capture per row: the first two rows expect the same text, so with a shared log the
    // message of the first would satisfy the second.
    ApiLogCapture log;
    EXPECT_EQ(DDS_Publisher_set_qos(publisher_, &qos.q), row.expected);
    EXPECT_TRUE(log.contains(row.message)) << log.text();
    EXPECT_EQ(partitionOf(publisher_), "") << "a refused QoS changes nothing";
  }
}

TEST_F(PublisherSettingsTest, QosHookStartsAtErrorSeesTheResolvedDefaultAndMayReplaceTheQos) {
  // Declared before the hooks and so destroyed after them: the table is cleared while the record
  // it points to still exists.
  HookRecord record;
  PublisherHooks hooks(factory_);
  hooks->listener_data = &record;
  hooks->on_before_publisher_qos_set = beforeQos;
  hooks->on_after_publisher_qos_set = afterQos;

  PublisherQos participantDefault;
  ASSERT_EQ(DDS_DomainParticipant_get_default_publisher_qos(participant_, &participantDefault.q), DDS_RETCODE_OK);
  // "resolved" differs from the publisher's own empty partition, so the hook's record shows which
  // QoS it was handed.
  setPartition(participantDefault.q, "resolved");
  ASSERT_EQ(DDS_DomainParticipant_set_default_publisher_qos(participant_, &participantDefault.q), DDS_RETCODE_OK);

  // A hook that leaves its cell alone vetoes: the cell starts at ERROR.
  EXPECT_EQ(DDS_Publisher_set_qos(publisher_, &DDS_PUBLISHER_QOS_DEFAULT), DDS_RETCODE_ERROR);
  EXPECT_EQ(record.startValue, DDS_RETCODE_ERROR);
  EXPECT_EQ(record.partitionSeen, "resolved") << "the hook sees the participant's default, not the marker";
  EXPECT_EQ(record.afterResult, DDS_RETCODE_ERROR);
  EXPECT_EQ(partitionOf(publisher_), "");

  // One that stores OK lets its own copy be set.
  record.storeIt = true;
  // The participant's default still says "resolved". Reading "from_hook" back therefore means that
  // the QoS edited by the hook was set, not the one resolved before it.
  record.replacePartition = "from_hook";
  EXPECT_EQ(DDS_Publisher_set_qos(publisher_, &DDS_PUBLISHER_QOS_DEFAULT), DDS_RETCODE_OK);
  EXPECT_EQ(record.afterResult, DDS_RETCODE_OK);
  EXPECT_EQ(partitionOf(publisher_), "from_hook");

  // A null QoS reaches the after hook alone.
  record.afterCalls = 0;
  // The earlier calls left their start value here; only after this reset does a remaining -1 show
  // that the before hook was skipped.
  record.startValue = -1;
  EXPECT_EQ(DDS_Publisher_set_qos(publisher_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(record.afterCalls, 1);
  EXPECT_EQ(record.afterResult, DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(record.startValue, -1) << "the before hook does not run";
}

// With a built-in depth of 1, for example, the publisher first stores 6 and the participant then
// gets 10. After the marker the publisher has to give 1; a fallback to the participant would show
// 10.
TEST_F(PublisherSettingsTest, DefaultWriterQosStoredThenMarkerRestoresBuiltInsNotTheParticipants) {
  // The default of a publisher on which nothing has been set yet is the baseline for the later
  // comparisons.
  WriterQos builtIn;
  ASSERT_EQ(DDS_Publisher_get_default_datawriter_qos(publisher_, &builtIn.q), DDS_RETCODE_OK);
  WriterQos w;
  ASSERT_EQ(DDS_DataWriterQos_copy(&w.q, &builtIn.q), DDS_RETCODE_OK);
  w.q.history.depth = builtIn.q.history.depth + 5;
  ASSERT_EQ(DDS_Publisher_set_default_datawriter_qos(publisher_, &w.q), DDS_RETCODE_OK);
  EXPECT_EQ(defaultWriterDepth(nullptr), builtIn.q.history.depth + 5);

  // The participant's default differs; the marker still gives the built-in defaults.
  w.q.history.depth = builtIn.q.history.depth + 9;
  ASSERT_EQ(DDS_DomainParticipant_set_default_datawriter_qos(participant_, &w.q), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_Publisher_set_default_datawriter_qos(publisher_, &DDS_DATAWRITER_QOS_DEFAULT), DDS_RETCODE_OK);
  WriterQos after;
  ASSERT_EQ(DDS_Publisher_get_default_datawriter_qos(publisher_, &after.q), DDS_RETCODE_OK);
  // Compares the whole QoS, so a policy other than the history depth that failed to return to its
  // built-in value is noticed too.
  EXPECT_TRUE(DDS_DataWriterQos_equals(&after.q, &builtIn.q));

  // An inconsistent QoS is refused and the stored one stays.
  ASSERT_EQ(DDS_DataWriterQos_copy(&w.q, &builtIn.q), DDS_RETCODE_OK);
  // KEEP_LAST needs a depth of at least 1. The rest is a fresh copy of the built-in values, so the
  // history is the one cause of the refusal.
  w.q.history.kind = DDS_KEEP_LAST_HISTORY_QOS;
  w.q.history.depth = 0;
  ApiLogCapture log;
  EXPECT_EQ(DDS_Publisher_set_default_datawriter_qos(publisher_, &w.q), DDS_RETCODE_INCONSISTENT_POLICY);
  EXPECT_TRUE(log.contains("ERROR: Inconsistent QoS"));
  EXPECT_EQ(defaultWriterDepth(nullptr), builtIn.q.history.depth);
  EXPECT_EQ(DDS_Publisher_set_default_datawriter_qos(publisher_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Publisher_get_default_datawriter_qos(publisher_, nullptr), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(PublisherSettingsTest, ProfileDefaultIsResolvedPerTopicNameUntilAValueIsStored) {
  ProfileDirectory dir;
  ASSERT_NO_FATAL_FAILURE(loadDocument(dir));
  // A single setting answers the three reads below with 7, 3 and 3: "KeyedTopic" matches Keyed*,
  // while "StringTopic" and the null name fall to the element without a filter. The choice is thus
  // made at each read and not at this call.
  ASSERT_EQ(DDS_Publisher_set_default_datawriter_qos_with_profile(publisher_, "Lib", "Writers"), DDS_RETCODE_OK);
  EXPECT_EQ(defaultWriterDepth("KeyedTopic"), 7) << "the topic filter picks its element";
  EXPECT_EQ(defaultWriterDepth("StringTopic"), 3);
  EXPECT_EQ(defaultWriterDepth(nullptr), 3);

  WriterQos w;
  // The constructor has already initialized q; it is released before being filled anew, and the
  // destructor finalizes the new contents.
  DDS_DataWriterQos_finalize(&w.q);
  DDS_DataWriterQos_get_defaultI(&w.q);
  w.q.history.depth = 12;
  ASSERT_EQ(DDS_Publisher_set_default_datawriter_qos(publisher_, &w.q), DDS_RETCODE_OK);
  EXPECT_EQ(defaultWriterDepth("KeyedTopic"), 12) << "a stored value leaves profile mode";
  EXPECT_EQ(defaultWriterDepth("StringTopic"), 12);

  ApiLogCapture log;
  // The library exists and the profile does not, so the refusal comes from the profile's name. It
  // is tried while a plain value is stored, to show that the depth of 12 survives.
  EXPECT_EQ(DDS_Publisher_set_default_datawriter_qos_with_profile(publisher_, "Lib", "Missing"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("ERROR: Profile 'Lib::Missing' not found"));
  EXPECT_EQ(defaultWriterDepth("KeyedTopic"), 12) << "a refused profile changes nothing";
}

TEST_F(PublisherSettingsTest, SetQosWithProfileTakesTheProfilesOrTheElementsQos) {
  ProfileDirectory dir;
  ASSERT_NO_FATAL_FAILURE(loadDocument(dir));
  ASSERT_EQ(DDS_Publisher_set_qos_with_profile(publisher_, "Lib", "Writers"), DDS_RETCODE_OK);
  EXPECT_EQ(partitionOf(publisher_), "from_profile");
  // Names an element outside any profile. The partition has to move from "from_profile" to "lone",
  // so a call that did nothing would be noticed.
  ASSERT_EQ(DDS_Publisher_set_qos_with_profile(publisher_, "Lib", "LonePublisher"), DDS_RETCODE_OK);
  EXPECT_EQ(partitionOf(publisher_), "lone");

  // Null names take the publisher's default profile.
  ASSERT_EQ(DDS_Publisher_set_default_profile(publisher_, "Lib", "Writers"), DDS_RETCODE_OK);
  // The partition is "lone" before this call, so "from_profile" shows that the default names were
  // really looked up.
  ASSERT_EQ(DDS_Publisher_set_qos_with_profile(publisher_, nullptr, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(partitionOf(publisher_), "from_profile");

  ApiLogCapture log;
  EXPECT_EQ(DDS_Publisher_set_qos_with_profile(publisher_, "Lib", "Missing"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("ERROR: Profile 'Lib::Missing' not found"));
  // The factory lock was given back on every path: another profile operation still runs.
  EXPECT_EQ(DDS_Publisher_set_qos_with_profile(publisher_, "Lib", "LonePublisher"), DDS_RETCODE_OK);
}

TEST_F(PublisherSettingsTest, DefaultNamesFallBackToTheParticipantsAndNullClears) {
  ProfileDirectory dir;
  ASSERT_NO_FATAL_FAILURE(loadDocument(dir));
  // Nothing has been set on the publisher yet, so its getter has to answer with this name.
  ASSERT_EQ(DDS_DomainParticipant_set_default_profile(participant_, "Lib", "Writers"), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_Publisher_get_default_profile(publisher_), "Writers") << "the participant's";

  ASSERT_EQ(DDS_Publisher_set_default_profile(publisher_, "Lib", "LonePublisher"), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_Publisher_get_default_profile(publisher_), "LonePublisher");
  EXPECT_STREQ(DDS_Publisher_get_default_profile_library(publisher_), "Lib");
  EXPECT_STREQ(DDS_DomainParticipant_get_default_profile(participant_), "Writers") << "the participant's stays";

  // The library is still given; the null profile name is what clears the setting.
  ASSERT_EQ(DDS_Publisher_set_default_profile(publisher_, "Lib", nullptr), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_Publisher_get_default_profile(publisher_), "Writers") << "cleared: the participant's again";

  ASSERT_EQ(DDS_Publisher_set_default_library(publisher_, "Lib"), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_Publisher_get_default_library(publisher_), "Lib");
  ApiLogCapture log;
  // "Lib" is already stored here, so the check below can tell a refused name from one that wiped
  // the old value.
  EXPECT_EQ(DDS_Publisher_set_default_library(publisher_, "NoSuchLib"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("ERROR: Profile library 'NoSuchLib' not found"));
  EXPECT_STREQ(DDS_Publisher_get_default_library(publisher_), "Lib") << "a refused name changes nothing";
  ASSERT_EQ(DDS_Publisher_set_default_library(publisher_, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Publisher_get_default_library(nullptr), nullptr);
}

// What the test uses is the address, as a recognizable listener_data value.
int g_matched = 0;
void onMatched(void *, DDS_DataWriter *, const DDS_PublicationMatchedStatus *) { ++g_matched; }

TEST_F(PublisherSettingsTest, ListenerIsCheckedAgainstItsMaskKeptWholeAndReportedThroughTheHook) {
  // The braces zero the whole record, so no callback is set until the test assigns one.
  DDS_PublisherListener listener{};
  listener.as_datawriterlistener.listener_data = &g_matched;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_Publisher_set_listener(publisher_, &listener, DDS_PUBLICATION_MATCHED_STATUS),
              DDS_RETCODE_BAD_PARAMETER)
        << "a status of the mask without its callback";
    EXPECT_TRUE(log.contains("ERROR: Bad parameter: listener"));
  }
  {
    // With an empty mask no callback is required: the listener refused above is now accepted, and
    // the log gets a warning instead of an error.
    ApiLogCapture log;
    EXPECT_EQ(DDS_Publisher_set_listener(publisher_, &listener, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
    EXPECT_TRUE(log.contains("Warning: setting a listener with STATUS_MASK_NONE will disable all callbacks"));
  }
  listener.as_datawriterlistener.on_publication_matched = onMatched;
  // Repeats the refused call with the same mask; the callback is the one thing that has changed.
  ASSERT_EQ(DDS_Publisher_set_listener(publisher_, &listener, DDS_PUBLICATION_MATCHED_STATUS), DDS_RETCODE_OK);
  DDS_PublisherListener got = DDS_Publisher_get_listener(publisher_);
  EXPECT_EQ(got.as_datawriterlistener.listener_data, &g_matched);
  EXPECT_EQ(got.as_datawriterlistener.on_publication_matched, onMatched);

  // A get-listener hook reports its own record; the internal getter never does.
  static DDS_PublisherListener reported{};
  // Pointing at itself makes this record distinguishable from the stored listener, whose data is
  // &g_matched.
  reported.as_datawriterlistener.listener_data = &reported;
  PublisherHooks hooks(factory_);
  // The hook is a plain function pointer, so the lambda cannot capture; it can reach reported
  // because that variable is static.
  hooks->on_publisher_listener_get = [](void *, void *, void *) -> void * { return &reported; };
  EXPECT_EQ(DDS_Publisher_get_listener(publisher_).as_datawriterlistener.listener_data, &reported);
  DDS_PublisherListener internal{};
  ASSERT_EQ(DDS_Publisher_get_listenerXI(publisher_, &internal), DDS_RETCODE_OK);
  EXPECT_EQ(internal.as_datawriterlistener.listener_data, &g_matched);

  // A null listener is accepted even with a full mask, though a record lacking callbacks would be
  // refused. The get hook is still installed, so the stored state is read through the internal
  // getter.
  ASSERT_EQ(DDS_Publisher_set_listener(publisher_, nullptr, DDS_STATUS_MASK_ALL), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_Publisher_get_listenerXI(publisher_, &internal), DDS_RETCODE_OK);
  EXPECT_EQ(internal.as_datawriterlistener.listener_data, nullptr) << "no listener is kept as all zero";
  EXPECT_EQ(internal.as_datawriterlistener.on_publication_matched, nullptr);
  EXPECT_EQ(DDS_Publisher_get_listener(nullptr).as_datawriterlistener.listener_data, nullptr);
}

TEST_F(PublisherSettingsTest, SetListenerHookVetoReachesTheAfterHookAndKeepsTheListener) {
  static HookRecord record;
  // A static keeps its values when the test is repeated within one process, hence the reset.
  record = HookRecord{};
  PublisherHooks hooks(factory_);
  hooks->listener_data = &record;
  // Saves the cell before overwriting it. The code it stores is neither OK nor the start value of
  // the QoS hook, so the result can be traced to this hook.
  hooks->on_before_publisher_listener_set = [](void *, void *, DDS_StatusMask *, DDS_ReturnCode_t *retcode,
                                               void *data) -> void * {
    static_cast<HookRecord *>(data)->startValue = *retcode;
    *retcode = DDS_RETCODE_PRECONDITION_NOT_MET;
    return nullptr;
  };
  hooks->on_after_publisher_listener_set = afterQos;
  DDS_PublisherListener listener{};
  listener.as_datawriterlistener.listener_data = &record;
  // The mask is empty, so the missing callbacks are no ground for refusal and the veto of the hook
  // decides.
  EXPECT_EQ(DDS_Publisher_set_listener(publisher_, &listener, DDS_STATUS_MASK_NONE), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(record.startValue, DDS_RETCODE_OK) << "the listener hook's cell starts at OK";
  EXPECT_EQ(record.afterResult, DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_PublisherListener internal{};
  ASSERT_EQ(DDS_Publisher_get_listenerXI(publisher_, &internal), DDS_RETCODE_OK);
  // No listener was set before, so null means that the vetoed one, which carries &record, was not
  // stored.
  EXPECT_EQ(internal.as_datawriterlistener.listener_data, nullptr);
}

// The count goes 0, 1, 2, 1, 0 over two suspensions and two resumptions; a resumption at 0 is
// refused, before the first suspension as well as after the last resumption. Coherent sets follow
// the same pattern.
TEST_F(PublisherSettingsTest, SuspensionsAndCoherentSetsAreCountedAndMustBeBalanced) {
  ApiLogCapture log;
  EXPECT_EQ(DDS_Publisher_resume_publications(publisher_), DDS_RETCODE_PRECONDITION_NOT_MET);
  ASSERT_EQ(DDS_Publisher_suspend_publications(publisher_), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_Publisher_suspend_publications(publisher_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Publisher_resume_publications(publisher_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Publisher_resume_publications(publisher_), DDS_RETCODE_OK) << "two suspensions, two resumptions";
  EXPECT_EQ(DDS_Publisher_resume_publications(publisher_), DDS_RETCODE_PRECONDITION_NOT_MET);

  EXPECT_EQ(DDS_Publisher_end_coherent_changes(publisher_), DDS_RETCODE_PRECONDITION_NOT_MET);
  ASSERT_EQ(DDS_Publisher_begin_coherent_changes(publisher_), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_Publisher_begin_coherent_changes(publisher_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Publisher_end_coherent_changes(publisher_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Publisher_end_coherent_changes(publisher_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Publisher_end_coherent_changes(publisher_), DDS_RETCODE_PRECONDITION_NOT_MET);

  // A zero timeout keeps the test from blocking. There are no writers, so the waits give OK and do
  // not time out.
  const DDS_Duration_t zero = {0, 0};
  EXPECT_EQ(DDS_Publisher_wait_for_acknowledgments(publisher_, &zero), DDS_RETCODE_OK) << "no writer waits";
  EXPECT_EQ(DDS_Publisher_wait_for_asynchronous_publishing(publisher_, &zero), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Publisher_wait_for_acknowledgments(publisher_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: timeout"));
  EXPECT_EQ(DDS_Publisher_suspend_publications(nullptr), DDS_RETCODE_BAD_PARAMETER);
}

// A participant that creates its groups disabled.
class DisabledPublisherTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    // The policy governs the entities that the participant creates, not the participant itself.
    qos->entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  }
};

TEST_F(DisabledPublisherTest, GroupOperationsNeedAnEnabledPublisherButQosDoesNot) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  // Without this check, an enabled publisher would make the refusals below fail for a reason that
  // is hard to see.
  ASSERT_FALSE(DDS_Entity_is_enabled(reinterpret_cast<DDS_Entity *>(publisher)));
  ApiLogCapture log;
  const DDS_Duration_t zero = {0, 0};
  // An enabled publisher without writers answers the same call with OK, so the code shows that the
  // enabled state is tested first.
  EXPECT_EQ(DDS_Publisher_wait_for_acknowledgments(publisher, &zero), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_Publisher_wait_for_asynchronous_publishing(publisher, &zero), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_Publisher_suspend_publications(publisher), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_Publisher_begin_coherent_changes(publisher), DDS_RETCODE_NOT_ENABLED);
  EXPECT_TRUE(log.contains("not enabled"));

  PublisherQos qos;
  ASSERT_EQ(DDS_Publisher_get_qos(publisher, &qos.q), DDS_RETCODE_OK);
  setPartition(qos.q, "before_enable");
  EXPECT_EQ(DDS_Publisher_set_qos(publisher, &qos.q), DDS_RETCODE_OK);
  EXPECT_EQ(firstPartition(qos.q), "before_enable");
  // A second, fresh struct is needed here: qos already holds the name because the test wrote it
  // there.
  PublisherQos back;
  ASSERT_EQ(DDS_Publisher_get_qos(publisher, &back.q), DDS_RETCODE_OK);
  EXPECT_EQ(firstPartition(back.q), "before_enable");
}

}  // namespace
}  // namespace korvane::test
