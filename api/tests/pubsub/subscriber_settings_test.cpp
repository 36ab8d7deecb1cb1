// A subscriber's QoS, default reader QoS, default names and listener over a real participant and
// reader group: round trips, the immutable policies, the set-QoS hook's start value, profiles
// resolved per topic name, the data-on-readers mask rule, and which callback new data reaches.
#include "api/pubsub/subscriber_qos.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "api/domain/participant_factory.h"
#include "api/pubsub/data_writer_write.h"
#include "api/pubsub/subscriber.h"
#include "api/qos/datareader_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_status.h"
#include "korvane/dds_string.h"

namespace korvane::test {
namespace {

// Changes a subscriber's settings by each route it offers (a QoS struct, the default marker, a
// profile, default names, a listener) and reads them back through the public getters. The
// partition name and the history depth serve as tracers: each source carries its own value, so the
// value read back tells which source was used. The XML document feeds the profile tests and has to
// be loaded into the factory before a profile is named. The last test sends real samples to see
// which callback a given listener mask lets through.
constexpr char kDocument[] = R"(<dds>
  <qos_library name="Lib">
    <qos_profile name="Readers">
      <datareader_qos topic_filter="Keyed*"><history><depth>7</depth></history></datareader_qos>
      <datareader_qos><history><depth>3</depth></history></datareader_qos>
      <subscriber_qos><partition><name><element>from_profile</element></name></partition></subscriber_qos>
    </qos_profile>
    <subscriber_qos name="LoneSubscriber"><partition><name><element>lone</element></name></partition></subscriber_qos>
  </qos_library>
</dds>
)";

// Ties initialize and finalize to a scope, so the QoS is released even when a failed ASSERT leaves
// the test early. Copying is deleted because two copies would finalize the same contents.
struct SubscriberQos {
  DDS_SubscriberQos q;
  SubscriberQos() { DDS_SubscriberQos_initialize(&q); }
  ~SubscriberQos() { DDS_SubscriberQos_finalize(&q); }
  SubscriberQos(const SubscriberQos &) = delete;
  SubscriberQos &operator=(const SubscriberQos &) = delete;
};
// Gives a reader QoS the same scoped ownership as the struct above gives a subscriber QoS.
struct ReaderQos {
  DDS_DataReaderQos q;
  ReaderQos() { DDS_DataReaderQos_initialize(&q); }
  ~ReaderQos() { DDS_DataReaderQos_finalize(&q); }
  ReaderQos(const ReaderQos &) = delete;
  ReaderQos &operator=(const ReaderQos &) = delete;
};

// Makes the partition list exactly one name long and replaces whatever that slot held. A failed
// ASSERT in here returns only from this helper; the calling test goes on.
void setPartition(DDS_SubscriberQos &q, const char *name) {
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&q.partition.name, 1, 1));
  DDS_String_replace(&q.partition.name[0], name);
}

// Gives an empty string both for an empty list and for a null first slot, so callers can compare
// without checking. Names after the first are ignored.
std::string firstPartition(const DDS_SubscriberQos &q) {
  return q.partition.name.length() > 0 && q.partition.name[0] != nullptr ? q.partition.name[0] : "";
}

// Holds the factory's own hook table, not a copy, so what a test sets takes effect at once. The
// destructor clears the hooks and their data, also after a failed ASSERT, so that none is called
// in the teardown or in a later test.
class SubscriberHooks {
 public:
  explicit SubscriberHooks(DDS_DomainParticipantFactory *factory)
      : table_(DDS_DomainParticipantFactory_get_participant_listener(factory)) {}
  ~SubscriberHooks() {
    table_->on_before_subscriber_qos_set = nullptr;
    table_->on_after_subscriber_qos_set = nullptr;
    table_->on_subscriber_listener_get = nullptr;
    table_->listener_data = nullptr;
  }
  SubscriberHooks(const SubscriberHooks &) = delete;
  SubscriberHooks &operator=(const SubscriberHooks &) = delete;
  DDS_FactoryParticipantListener *operator->() { return table_; }

 private:
  DDS_FactoryParticipantListener *table_;
};

// Shared between a test and its hooks: storeOk is set by the test, the rest is written by the
// hooks. The start value -1 differs from the OK and ERROR the test expects, so a hook that was
// never called shows up.
struct HookRecord {
  DDS_ReturnCode_t startValue = -1;
  std::string partitionSeen;
  bool storeOk = false;
  DDS_ReturnCode_t afterResult = -1;
};

class SubscriberSettingsTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so it is checked here
    // before a subscriber is made on a participant that may not exist.
    if (HasFatalFailure()) return;
    subscriber_ = createSubscriber();
    ASSERT_NE(subscriber_, nullptr);
  }
  // Asks the subscriber for its QoS, so the result is what it has stored and not what a test last
  // passed in.
  std::string partitionOf(DDS_Subscriber *subscriber) {
    SubscriberQos qos;
    EXPECT_EQ(DDS_Subscriber_get_qos(subscriber, &qos.q), DDS_RETCODE_OK);
    return firstPartition(qos.q);
  }
  // The document has to be written before the reload, since the reload is what makes the factory
  // read it. The directory belongs to the caller, and callers wrap this in ASSERT_NO_FATAL_FAILURE
  // so that a failure here also ends the test.
  void loadDocument(ProfileDirectory &dir) {
    ASSERT_TRUE(dir.ready());
    dir.write(kDocument);
    ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  }
  // A null topic asks for the default without any topic name; with a name, a profile's topic
  // filters can decide the result.
  DDS_Long defaultReaderDepth(const char *topic) {
    ReaderQos r;
    EXPECT_EQ(DDS_Subscriber_get_default_datareader_qos_w_topic_name(subscriber_, &r.q, topic), DDS_RETCODE_OK);
    return r.q.history.depth;
  }

  DDS_Subscriber *subscriber_ = nullptr;
  // Listener data of the data-on-readers test. Members, not locals of the test body: the teardown
  // deletes the writer before the reader, and the reader's instance then losing its writer calls
  // the reader's data available, on another thread, while the body's frame is gone.
  std::atomic<int> onReaders_{0};
  std::atomic<int> available_{0};
};

TEST_F(SubscriberSettingsTest, GetThenSetRoundTripsImmutablesRefusedAndDefaultMarkerApplied) {
  SubscriberQos qos;
  ASSERT_EQ(DDS_Subscriber_get_qos(subscriber_, &qos.q), DDS_RETCODE_OK);
  // Setting back exactly what was read must succeed: the immutable policies are refused only when
  // they differ from the current values.
  EXPECT_EQ(DDS_Subscriber_set_qos(subscriber_, &qos.q), DDS_RETCODE_OK);
  setPartition(qos.q, "changed");
  ASSERT_EQ(DDS_Subscriber_set_qos(subscriber_, &qos.q), DDS_RETCODE_OK);
  EXPECT_EQ(partitionOf(subscriber_), "changed");

  struct Row {
    const char *name;
    // Each row changes one immutable field relative to its current value, by flipping or adding
    // one, so it differs whatever the default is.
    void (*change)(DDS_SubscriberQos &);
    const char *message;
  };
  const Row rows[] = {
      {"shared area",
       [](DDS_SubscriberQos &q) { q.exclusive_area.use_shared_exclusive_area = !q.exclusive_area.use_shared_exclusive_area; },
       "immutable policy exclusive_area"},
      {"area level", [](DDS_SubscriberQos &q) { q.exclusive_area.level += 1; }, "immutable policy exclusive_area"},
      {"vendor specific",
       [](DDS_SubscriberQos &q) { q.protocol.vendor_specific_entity = !q.protocol.vendor_specific_entity; },
       "immutable policy vendor_specific_entity"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SubscriberQos changed;
    ASSERT_EQ(DDS_Subscriber_get_qos(subscriber_, &changed.q), DDS_RETCODE_OK);
    // Each refused QoS also carries a partition that could be changed on its own. It must still
    // read "changed" afterwards: one immutable difference refuses the whole QoS and nothing is
    // applied in part.
    setPartition(changed.q, "refused");
    row.change(changed.q);
    ApiLogCapture log;
    EXPECT_EQ(DDS_Subscriber_set_qos(subscriber_, &changed.q), DDS_RETCODE_IMMUTABLE_POLICY);
    EXPECT_TRUE(log.contains(row.message)) << log.text();
    EXPECT_EQ(partitionOf(subscriber_), "changed");
  }

  SubscriberQos participantDefault;
  ASSERT_EQ(DDS_DomainParticipant_get_default_subscriber_qos(participant_, &participantDefault.q), DDS_RETCODE_OK);
  setPartition(participantDefault.q, "participant_default");
  ASSERT_EQ(DDS_DomainParticipant_set_default_subscriber_qos(participant_, &participantDefault.q), DDS_RETCODE_OK);
  // Here the marker stands for the participant's current default and not for the built-in values,
  // so the partition just set on the participant arrives at the subscriber.
  ASSERT_EQ(DDS_Subscriber_set_qos(subscriber_, &DDS_SUBSCRIBER_QOS_DEFAULT), DDS_RETCODE_OK);
  EXPECT_EQ(partitionOf(subscriber_), "participant_default");
  EXPECT_EQ(DDS_Subscriber_get_qos(subscriber_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Subscriber_set_qos(nullptr, &qos.q), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(SubscriberSettingsTest, QosHookThatLeavesItsCellVetoesWithError) {
  // Static, so the record outlives the hooks that point to it; it is reset on the next line
  // because a static keeps its values between runs.
  static HookRecord record;
  record = HookRecord{};
  SubscriberHooks hooks(factory_);
  hooks->listener_data = &record;
  hooks->on_before_subscriber_qos_set = [](void *, void *argument, DDS_StatusMask *, DDS_ReturnCode_t *retcode,
                                           void *data) -> void * {
    auto *r = static_cast<HookRecord *>(data);
    // The result cell is read before anything is written to it, to capture the value the hook is
    // handed.
    r->startValue = *retcode;
    r->partitionSeen = firstPartition(*static_cast<DDS_SubscriberQos *>(argument));
    // Without this store the cell keeps its start value, an error, and the change is refused. A
    // hook must therefore write OK to let a change through.
    if (r->storeOk) *retcode = DDS_RETCODE_OK;
    return nullptr;
  };
  hooks->on_after_subscriber_qos_set = [](void *, DDS_ReturnCode_t retcode, void *, void *data) {
    static_cast<HookRecord *>(data)->afterResult = retcode;
  };
  SubscriberQos qos;
  ASSERT_EQ(DDS_Subscriber_get_qos(subscriber_, &qos.q), DDS_RETCODE_OK);
  setPartition(qos.q, "wanted");
  // First pass, with storeOk still false: the hook sees the wanted partition but leaves the cell
  // alone. The hook after the change is called even so, and receives the same error as the caller.
  EXPECT_EQ(DDS_Subscriber_set_qos(subscriber_, &qos.q), DDS_RETCODE_ERROR);
  EXPECT_EQ(record.startValue, DDS_RETCODE_ERROR);
  EXPECT_EQ(record.partitionSeen, "wanted");
  EXPECT_EQ(record.afterResult, DDS_RETCODE_ERROR);
  EXPECT_EQ(partitionOf(subscriber_), "") << "a veto changes nothing";
  // The second pass differs only in this flag, so the success can be put down to the hook's own
  // store.
  record.storeOk = true;
  EXPECT_EQ(DDS_Subscriber_set_qos(subscriber_, &qos.q), DDS_RETCODE_OK);
  EXPECT_EQ(record.afterResult, DDS_RETCODE_OK);
  EXPECT_EQ(partitionOf(subscriber_), "wanted");
}

TEST_F(SubscriberSettingsTest, DefaultReaderQosStoredFromProfilePerTopicAndMarkerRestoresBuiltIns) {
  ReaderQos builtIn;
  // The wrapper has already initialized the struct, so those contents are released before the
  // built-in defaults are filled in. Its destructor then finalizes the new contents.
  DDS_DataReaderQos_finalize(&builtIn.q);
  DDS_DataReaderQos_get_defaultI(&builtIn.q);
  ReaderQos r;
  ASSERT_EQ(DDS_DataReaderQos_copy(&r.q, &builtIn.q), DDS_RETCODE_OK);
  // The participant gets the built-in depth plus 9 and the subscriber the built-in depth plus 5,
  // so a depth read back tells whose default it is.
  r.q.history.depth = builtIn.q.history.depth + 9;
  ASSERT_EQ(DDS_DomainParticipant_set_default_datareader_qos(participant_, &r.q), DDS_RETCODE_OK);
  r.q.history.depth = builtIn.q.history.depth + 5;
  ASSERT_EQ(DDS_Subscriber_set_default_datareader_qos(subscriber_, &r.q), DDS_RETCODE_OK);
  EXPECT_EQ(defaultReaderDepth(nullptr), builtIn.q.history.depth + 5);

  ProfileDirectory dir;
  ASSERT_NO_FATAL_FAILURE(loadDocument(dir));
  ASSERT_EQ(DDS_Subscriber_set_default_datareader_qos_with_profile(subscriber_, "Lib", "Readers"), DDS_RETCODE_OK);
  // "KeyedTopic" matches the filter "Keyed*" and takes depth 7; "StringTopic" does not match and
  // falls to the entry without a filter, depth 3.
  EXPECT_EQ(defaultReaderDepth("KeyedTopic"), 7);
  EXPECT_EQ(defaultReaderDepth("StringTopic"), 3);

  // For the default reader QoS the marker restores the built-in values. This is unlike the
  // subscriber's own QoS, where the same kind of marker takes the participant's default.
  ASSERT_EQ(DDS_Subscriber_set_default_datareader_qos(subscriber_, &DDS_DATAREADER_QOS_DEFAULT), DDS_RETCODE_OK);
  ReaderQos after;
  ASSERT_EQ(DDS_Subscriber_get_default_datareader_qos_w_topic_name(subscriber_, &after.q, "KeyedTopic"),
            DDS_RETCODE_OK);
  // The participant's default still has the depth plus 9, so equality with the built-in values
  // rules it out as the source.
  EXPECT_TRUE(DDS_DataReaderQos_equals(&after.q, &builtIn.q)) << "built-ins, not the participant's, nor the profile";

  ApiLogCapture log;
  // Keeping the last 0 samples contradicts itself. The set is refused, and the depth read next is
  // still the built-in one.
  r.q.history.kind = DDS_KEEP_LAST_HISTORY_QOS;
  r.q.history.depth = 0;
  EXPECT_EQ(DDS_Subscriber_set_default_datareader_qos(subscriber_, &r.q), DDS_RETCODE_INCONSISTENT_POLICY);
  EXPECT_EQ(defaultReaderDepth(nullptr), builtIn.q.history.depth);
  EXPECT_EQ(DDS_Subscriber_set_default_datareader_qos_with_profile(subscriber_, "Lib", "Missing"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("ERROR: Profile 'Lib::Missing' not found"));
}

TEST_F(SubscriberSettingsTest, SetQosWithProfileAndDefaultNames) {
  ProfileDirectory dir;
  ASSERT_NO_FATAL_FAILURE(loadDocument(dir));
  ASSERT_EQ(DDS_Subscriber_set_qos_with_profile(subscriber_, "Lib", "Readers"), DDS_RETCODE_OK);
  EXPECT_EQ(partitionOf(subscriber_), "from_profile");
  // A subscriber QoS that stands directly in the library, outside any profile, can be named in the
  // place of a profile.
  ASSERT_EQ(DDS_Subscriber_set_qos_with_profile(subscriber_, "Lib", "LoneSubscriber"), DDS_RETCODE_OK);
  EXPECT_EQ(partitionOf(subscriber_), "lone");

  // The participant and the subscriber get different default profiles, so the partition and the
  // name read below show which of the two applies.
  ASSERT_EQ(DDS_DomainParticipant_set_default_profile(participant_, "Lib", "LoneSubscriber"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_Subscriber_set_default_profile(subscriber_, "Lib", "Readers"), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_Subscriber_get_default_profile(subscriber_), "Readers");
  ASSERT_EQ(DDS_Subscriber_set_qos_with_profile(subscriber_, nullptr, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(partitionOf(subscriber_), "from_profile") << "null names: the subscriber's default profile";
  // Clearing the subscriber's names does not leave it without a default: the getter falls back to
  // the participant's.
  ASSERT_EQ(DDS_Subscriber_set_default_profile(subscriber_, nullptr, nullptr), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_Subscriber_get_default_profile(subscriber_), "LoneSubscriber") << "cleared: the participant's";

  ApiLogCapture log;
  // The library must be known when it is set as the default: an unknown name fails here and not at
  // a later use.
  EXPECT_EQ(DDS_Subscriber_set_default_library(subscriber_, "NoSuchLib"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("ERROR: Profile library 'NoSuchLib' not found"));
  ASSERT_EQ(DDS_Subscriber_set_default_library(subscriber_, "Lib"), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_Subscriber_get_default_library(subscriber_), "Lib");
  EXPECT_EQ(DDS_Subscriber_get_default_library(nullptr), nullptr);
}

// Needs listener data that points to a living std::atomic<int>; without it the increment would go
// through a null pointer. The same holds for the callback below.
void onDataOnReaders(void *data, DDS_Subscriber *) { ++*static_cast<std::atomic<int> *>(data); }
void onDataAvailable(void *data, DDS_DataReader *) { ++*static_cast<std::atomic<int> *>(data); }

TEST_F(SubscriberSettingsTest, ListenerMaskNeedsDataOnReadersAndNullSubscriberGivesZeroListener) {
  DDS_SubscriberListener listener{};
  ApiLogCapture log;
  // The mask asks for data-on-readers while the callback is null, which is refused. The same
  // listener with an empty mask is accepted, with a warning.
  EXPECT_EQ(DDS_Subscriber_set_listener(subscriber_, &listener, DDS_DATA_ON_READERS_STATUS), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Subscriber_set_listener(subscriber_, &listener, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_TRUE(log.contains("Warning: setting a listener with STATUS_MASK_NONE will disable all callbacks"));
  // The mask rule applies to a listener that lacks the callback, not to a missing listener. The
  // next test uses this combination to silence both sides.
  EXPECT_EQ(DDS_Subscriber_set_listener(subscriber_, nullptr, DDS_DATA_ON_READERS_STATUS), DDS_RETCODE_OK);
  std::atomic<int> calls{0};
  listener.as_datareaderlistener.listener_data = &calls;
  listener.on_data_on_readers = onDataOnReaders;
  ASSERT_EQ(DDS_Subscriber_set_listener(subscriber_, &listener, DDS_DATA_ON_READERS_STATUS), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Subscriber_get_listener(subscriber_).on_data_on_readers, onDataOnReaders);
  // The listener is returned by value, so a null subscriber yields one with null callbacks and not
  // an error code.
  EXPECT_EQ(DDS_Subscriber_get_listener(nullptr).on_data_on_readers, nullptr);
  EXPECT_EQ(DDS_Subscriber_call_listenerT(nullptr, DDS_DATA_ON_READERS_STATUS), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Subscriber_call_listenerT(subscriber_, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_EQ(calls.load(), 0) << "nothing pending, nothing called";
}

// Waits up to tenths (of a second) for the count to reach n.
bool waitFor(const std::atomic<int> &count, int n, int tenths = 50) {
  // Each tenth is ten rounds of 10 ms: the default 50 gives 500 rounds, about 5 seconds, and 1
  // gives about 100 ms. The count is read once more after the loop, so an arrival during the last
  // sleep still counts.
  for (int i = 0; i < tenths * 10 && count.load() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return count.load() >= n;
}

TEST_F(SubscriberSettingsTest, DataOnReadersWinsOverTheReadersDataAvailableWhichStaysChanged) {
  std::atomic<int> &onReaders = onReaders_;
  std::atomic<int> &available = available_;
  DDS_SubscriberListener groupListener{};
  groupListener.as_datareaderlistener.listener_data = &onReaders;
  groupListener.on_data_on_readers = onDataOnReaders;
  ASSERT_EQ(DDS_Subscriber_set_listener(subscriber_, &groupListener, DDS_DATA_ON_READERS_STATUS), DDS_RETCODE_OK);
  DDS_DataReaderListener readerListener{};
  readerListener.listener_data = &available;
  readerListener.on_data_available = onDataAvailable;
  // The reader's listener is fully set up with its own mask, so its silence below can only come
  // from the subscriber's listener.
  DDS_DataReader *reader = createReader(subscriber_, keyedTopic_, &DDS_DATAREADER_QOS_DEFAULT, &readerListener,
                                        DDS_DATA_AVAILABLE_STATUS);
  ASSERT_NE(reader, nullptr);
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr);

  DDS_KeyedString sample;
  sample.key = DDS_String_dup("k");
  sample.value = DDS_String_dup("v");
  // The writer may need a moment to match the reader of its own participant.
  for (int i = 0; i < 50 && onReaders.load() == 0; ++i) {
    // Writes again every 100 ms until the first callback, at most 50 times, so more than one
    // sample may have arrived. Later checks therefore compare with a saved count and not with 1.
    ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, &sample, &DDS_HANDLE_NIL),
              DDS_RETCODE_OK);
    waitFor(onReaders, 1, 1);
  }
  DDS_String_free(sample.key);
  DDS_String_free(sample.value);
  sample.key = nullptr;
  sample.value = nullptr;
  ASSERT_TRUE(waitFor(onReaders, 1)) << "the subscriber's data on readers is called";
  // Gives a wrong call to the reader's listener time to show up before its count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(available.load(), 0) << "the reader's data available is not";
  // Since nobody has told the reader's listener or read the data, the status is still pending on
  // the reader.
  EXPECT_NE(DDS_Entity_get_status_changes(reinterpret_cast<DDS_Entity *>(reader)) & DDS_DATA_AVAILABLE_STATUS, 0u)
      << "the reader's data-available status stays changed";

  const int before = onReaders.load();
  // Sends one more sample for the same key, with strings that are allocated and freed within the
  // call. It uses EXPECT because a fatal ASSERT cannot be used in a lambda whose result is not
  // void or deduced otherwise, and the tests go on to check the counts anyway.
  const auto writeOne = [&](const char *value) {
    sample.key = DDS_String_dup("k");
    sample.value = DDS_String_dup(value);
    EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, &sample, &DDS_HANDLE_NIL),
              DDS_RETCODE_OK);
    DDS_String_free(sample.key);
    DDS_String_free(sample.value);
    sample.key = nullptr;
    sample.value = nullptr;
  };
  // Data on readers in the mask without a listener: the search ends there and nothing is called.
  ASSERT_EQ(DDS_Subscriber_set_listener(subscriber_, nullptr, DDS_DATA_ON_READERS_STATUS), DDS_RETCODE_OK);
  writeOne("silent");
  // Silence cannot be waited for, so a fixed 300 ms is allowed. Neither count may move: the
  // subscriber claims the event although it has no callback for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(onReaders.load(), before);
  EXPECT_EQ(available.load(), 0);

  // Without data on readers in the subscriber's mask, the reader's own listener takes new data.
  ASSERT_EQ(DDS_Subscriber_set_listener(subscriber_, nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  // The empty mask no longer claims the event, so this new sample reaches the reader's listener,
  // while the subscriber's count stays at the saved value.
  writeOne("w");
  EXPECT_TRUE(waitFor(available, 1));
  EXPECT_EQ(onReaders.load(), before);
}

}  // namespace
}  // namespace korvane::test
