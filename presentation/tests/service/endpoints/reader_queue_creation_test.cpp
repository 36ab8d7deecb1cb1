// Making a reader's sample store from its record: readers made by the service from a reader QoS
// (and "dds.data_reader." properties), given what enabling gives them, get a keyed collator whose
// property follows the table below, or (unkeyed kinds) a plain queue made from the same settings.
// The first store of a group-ordered subscriber hands the subscriber its virtual writer list; a
// failed allocation anywhere in creation leaves nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/tests/heap_failure.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/reader/reader_queue_listener.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_record_access.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/endpoints/reader_queue_creation.h"
#include "presentation/service/records/group_record.h"
#include "presentation/store/odbc_database_connection.h"
#include "presentation/store/virtual_reader.h"
#include "presentation/tests/fixtures/reader_store_creation.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"
#include "testsupport/odbc_fake_driver.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace korvane::test {
namespace {

// The largest seconds and fraction together, the value the checks below expect for a wait or a
// deadline without limit.
constexpr QEXNtpTime INFINITE = {0x7FFFFFFF, 0xFFFFFFFFu};
// A negative second count marks a waiting time left to the service: the rows below show it
// becoming zero below group scope and INFINITE at group scope.
constexpr QEXNtpTime AUTOMATIC = {-1, 0};

using Properties = std::vector<std::pair<std::string, std::string>>;

// A reader property list held by the test while the record copies it.
struct PropertyList {
  // These entries hold raw pointers into texts, and policy points at this vector's storage. An
  // implicit copy of the struct would still point into its source, so a list is used where it was
  // built.
  std::vector<PRESProperty> entries;
  std::vector<std::string> texts;
  PRESPropertyQosPolicy policy{};
  explicit PropertyList(const Properties &properties) {
    texts.reserve(properties.size() * 2);
    for (const auto &p : properties) {
      texts.push_back(p.first);
      texts.push_back(p.second);
    }
    // Pointers are taken in a second pass, once texts has stopped growing, because growth could
    // move the characters of short strings. Property i has its name at 2i and its value at 2i + 1,
    // so the third one uses texts[4] and texts[5].
    for (size_t i = 0; i < properties.size(); ++i) {
      entries.push_back({texts[2 * i].data(), texts[2 * i + 1].data(), 0});
    }
    // Maximum and length are equal because the list is handed over full; an empty list has length
    // 0 and a null buffer.
    policy._maximum = policy._length = static_cast<uint32_t>(entries.size());
    policy._buffer = entries.empty() ? nullptr : entries.data();
  }
};

// A test goes from subscriber() to reader() to create(), then inspects the store that came back.
// Readers are never enabled here: reader() fills in the record fields by hand and create() calls
// the store's maker directly. Attached stores go with their readers, and the test deletes the
// others.
class ReaderQueueCreationTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, newService());
    topic_ = makeTopic("Squares");
    ASSERT_NE(nullptr, topic_);
    // The participant is enabled before the topic, and both before any reader is made, so that
    // readers are built on an enabled topic.
    ASSERT_EQ(1, enable(participant_)) << log_.text();
    int failReason = 0;
    ASSERT_EQ(1, PRESTopic_enable(topic_, &failReason, worker_)) << log_.text();
  }
  // Endpoints are destroyed before the base class dismantles the service and participant.
  // Destroying a reader also deletes the keyed store that create() attached to it.
  void TearDown() override {
    int failReason = 0;
    for (PRESGroup *g : groups_) {
      EXPECT_EQ(1, ops()->destroyAllLocalEndpointsInGroup(ops(), &failReason, g, worker_)) << log_.text();
    }
    ServiceTest::TearDown();
  }

  // A subscriber with the presentation given.
  PRESGroup *subscriber(int32_t scope, int32_t coherent = 0, int32_t ordered = 0) {
    PRESPsReaderGroupProperty p;
    PRESPsReaderGroupProperty_initialize(&p);
    p.presentation = {scope, coherent, ordered};
    int failReason = 0;
    PRESGroup *g = ops()->createGroup(ops(), &failReason, nullptr, 0x09, &p, nullptr, 0, nullptr, worker_);
    EXPECT_NE(nullptr, g) << std::hex << failReason << log_.text();
    // Remembered so that TearDown can empty this group; a subscriber made in another way would
    // keep its readers.
    if (g != nullptr) groups_.push_back(g);
    return g;
  }
  // The service hands out the address of the group member inside its record, so subtracting that
  // member's offset gives the record. This holds only for groups made as subscribers; for a
  // publisher the result would be no such record.
  static PRESPsServiceReaderGroupRW *groupRecordOf(PRESGroup *g) {
    return reinterpret_cast<PRESPsServiceReaderGroupRW *>(reinterpret_cast<char *>(g) -
                                                          offsetof(PRESPsServiceReaderGroupRW, group));
  }
  // The same step back from the endpoint member to the reader's record. It is valid for reader
  // endpoints only.
  static PRESPsServiceReaderRW *recordOf(PRESLocalEndpoint *e) {
    return reinterpret_cast<PRESPsServiceReaderRW *>(reinterpret_cast<char *>(e) -
                                                     offsetof(PRESPsServiceReaderRW, endpoint));
  }

  // A reader of kind `kind` in group g from the default reader QoS changed by tweak, with the
  // property list given; it holds what enabling gives it: the keyed test type's plug-in.
  PRESLocalEndpoint *reader(PRESGroup *g, int32_t kind, const std::function<void(PRESPsReaderProperty &)> &tweak,
                            const Properties &properties = {}) {
    PRESPsReaderProperty p;
    PRESPsReaderProperty_initialize(&p);
    // The list lives until this function returns, which is long enough for createLocalEndpoint to
    // copy it into the record.
    PropertyList list(properties);
    p.property = list.policy;
    // The tweak runs last, over defaults and property list, so it has the final word on each field
    // it touches.
    if (tweak) tweak(p);
    int failReason = 0;
    PRESLocalEndpoint *e = ops()->createLocalEndpoint(ops(), &failReason, nullptr, g, &topic_->localTopicWR,
                                                      &typePlugin_, kind, &p, nullptr, 0, worker_);
    EXPECT_NE(nullptr, e) << std::hex << failReason << log_.text();
    if (e == nullptr) return nullptr;
    // The plug-in is set on the record after creation because enabling, which would do it, is
    // skipped; the store takes its type's key and sample handling from here.
    recordOf(e)->_typePlugin = &type_.plugin;
    recordOf(e)->endpointData = type_.endpointData();
    return e;
  }

  // Makes the reader's store through its record, as enabling does (the group's record given when
  // withGroup); a keyed store is attached to the reader, so that the reader's destruction takes it.
  void *create(PRESLocalEndpoint *e, const PRESOctetGuid *topicQueryGuid = nullptr, bool withGroup = true,
               int32_t *depth = nullptr, bool attach = true) {
    auto *reader = reinterpret_cast<PRESPsReader *>(e);
    PRESPsServiceReaderGroupRW *group = withGroup ? groupRecordOf(&reader->_group->_parent) : nullptr;
    // The object id carries the entity kind, so keyed or unkeyed is decided by the endpoint itself
    // and the caller need not say it.
    const bool keyed = !PRESPsReader_isUnkeyedKind(e->parent.guid.objectId);
    return makeReaderStore(service_, reader, topicQueryGuid, group, depth, worker_,
                           [&](void *store, PRESPsServiceReaderRW *rw) {
                             // A store is attached only if it exists, is keyed, was asked to be
                             // attached and the reader has none yet. In the other cases ownership
                             // stays with the caller: plain queues, and stores made with attach
                             // false, are deleted by the test.
                             if (store != nullptr && attach && keyed && rw->_collator == nullptr) {
                               rw->_collator = static_cast<PRESCstReaderCollator *>(store);
                             }
                           });
  }
  // The cast is unchecked, so this is for keyed stores only; a plain queue has its own property
  // type.
  static const PRESCstReaderCollatorProperty &propertyOf(void *store) {
    return static_cast<PRESCstReaderCollator *>(store)->_property;
  }

  PRESTopic *topic_ = nullptr;
  // Must outlive the readers, since their records point into it; as a member it is still there
  // when TearDown destroys them.
  TestType type_{TestTypeKind::Key8};
  std::vector<PRESGroup *> groups_;
};

// One row: a reader QoS and properties on a subscriber of the scope given, and what its keyed
// store's property (and the reader record) must say.
struct CollatorRow {
  const char *name;
  int32_t groupScope;
  // May be null, for rows that change nothing but the property list.
  std::function<void(PRESPsReaderProperty &)> tweak;
  Properties properties;
  // Gets the reader's record beside the store because some settings, such as the snapshot and
  // delegation flags, are written to the record during creation.
  std::function<void(const PRESCstReaderCollator &, const PRESPsServiceReaderRW &)> check;
};

TEST_F(ReaderQueueCreationTest, AKeyedReadersStoreFollowsItsQos) {
  const std::vector<CollatorRow> rows = {
      {"resource limits",
       PRES_TOPIC_PRESENTATION_QOS,
       [](PRESPsReaderProperty &p) {
         // In order: samples initial 5, maximum 50, increment 5; instances initial 3, maximum 30,
         // increment 3; 10 samples per instance; 7 hash buckets. The values differ where a mix-up
         // between neighbouring fields would matter.
         p.resourceLimits = {5, 50, 5, 3, 30, 3, 10, 7};
         // 40 differs from the 30 of maxInstances, so the check below can tell the reader's own
         // total from the fallback that the next two rows exercise.
         p.readerResourceLimits.maxTotalInstances = 40;
         p.readerResourceLimits.initialRemoteWriters = 2;
         p.readerResourceLimits.maxRemoteWriters = 6;
         p.readerResourceLimits.remoteWriterIncrement = 2;
         p.readerResourceLimits.maxSamplesPerRemoteWriter = 20;
         p.readerResourceLimits.initialInfos = 9;
         p.readerResourceLimits.maxInfos = 90;
         p.readerResourceLimits.maxSamplesPerRead = 77;
         p.readerResourceLimits.maxRemoteWritersPerSample = 2;
         p.readerResourceLimits.initialRemoteWritersPerInstance = 2;
         p.readerResourceLimits.maxRemoteWritersPerInstance = 4;
         p.readerResourceLimits.keepMinimumStateForInstances = 0;
       },
       {},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         const PRESCstReaderCollatorProperty &p = c._property;
         EXPECT_EQ(5, p.sampleCount.initial);
         // The sample maximum is read from the collator's own field, the limit it works with,
         // while the other counts are read from its property.
         EXPECT_EQ(50, c._maxSamples);
         EXPECT_EQ(5, p.sampleCount.increment);
         EXPECT_EQ(10, p.maxSamplesPerInstance);
         EXPECT_EQ(7, p.instanceHashBuckets);
         EXPECT_EQ(3, p.instanceCount.initial);
         EXPECT_EQ(30, p.instanceCount.maximal);
         EXPECT_EQ(3, p.instanceCount.increment);
         EXPECT_EQ(3, p.totalInstanceCount.initial);
         EXPECT_EQ(40, p.totalInstanceCount.maximal) << "the reader's max total instances";
         EXPECT_EQ(2, p.remoteWriterCount.initial);
         EXPECT_EQ(6, p.remoteWriterCount.maximal);
         EXPECT_EQ(2, p.remoteWriterCount.increment);
         EXPECT_EQ(20, p.maxSamplesPerRemoteWriter);
         EXPECT_EQ(9, p.infoCount.initial);
         EXPECT_EQ(90, p.infoCount.maximal);
         EXPECT_EQ(77, p.maxSamplesPerRead);
         EXPECT_EQ(2, p.maxRemoteWritersPerSample);
         EXPECT_EQ(2, p.remoteWritersPerInstance.initial);
         EXPECT_EQ(4, p.remoteWritersPerInstance.maximal);
         EXPECT_EQ(0, p.keepMinimumStateForInstances);
       }},
      {"max total instances AUTO follows max instances",
       PRES_TOPIC_PRESENTATION_QOS,
       [](PRESPsReaderProperty &p) {
         p.resourceLimits = {5, 50, 5, 3, 30, 3, 10, 7};
         // 0 stands for AUTO here: no total is given, so the 30 instances allowed above become the
         // total as well.
         p.readerResourceLimits.maxTotalInstances = 0;
       },
       {},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         EXPECT_EQ(30, c._property.totalInstanceCount.maximal);
       }},
      {"max total instances LENGTH_AUTO follows max instances",
       PRES_TOPIC_PRESENTATION_QOS,
       [](PRESPsReaderProperty &p) {
         p.resourceLimits = {5, 50, 5, 3, 30, 3, 10, 7};
         // -2 is the second way to leave the total open and must end in the same 30.
         p.readerResourceLimits.maxTotalInstances = -2;
       },
       {},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         EXPECT_EQ(30, c._property.totalInstanceCount.maximal);
       }},
      {"keep-all history, reliable with application acknowledgement",
       PRES_TOPIC_PRESENTATION_QOS,
       [](PRESPsReaderProperty &p) {
         // Kind, depth and a third word. The depth of 4 is passed on unchanged although the
         // history keeps all samples.
         p.history = {PRES_KEEP_ALL_HISTORY_QOS, 4, 2};
         p.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
         p.reliability.acknowledgmentKind = 1;
         p.protocol.rtpsReliableReader.minAppAckResponseKeepDuration = {3, 0};
         p.protocol.rtpsReliableReader.samplesPerAppAck = 5;
       },
       {},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         const PRESCstReaderCollatorProperty &p = c._property;
         EXPECT_EQ(PRES_KEEP_ALL_HISTORY_QOS, p.historyQos.kind);
         EXPECT_EQ(4, p.historyQos.depth);
         EXPECT_EQ(2, p.historyQos.carriedWord) << "refilter";
         EXPECT_EQ(PRES_RELIABLE_RELIABILITY_QOS, p.reliabilityQos.kind);
         EXPECT_EQ(1, p.reliabilityQos.acknowledgmentKind);
         // The keep duration and the samples per acknowledgement come from the reliable reader's
         // protocol settings, not from the reliability policy, so this row covers two sources at
         // once.
         EXPECT_EQ(3, p.appAckResponseKeepDuration.sec);
         EXPECT_EQ(5, p.samplesPerAppAck);
       }},
      {"exclusive ownership, source-timestamp order, lifecycle, time-based filter",
       PRES_TOPIC_PRESENTATION_QOS,
       [](PRESPsReaderProperty &p) {
         p.ownership.kind = PRES_EXCLUSIVE_OWNERSHIP_QOS;
         p.destinationOrder = {PRES_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS, PRES_TOPIC_SCOPE_DESTINATIONORDER_QOS,
                               {2, 0}};
         p.readerDataLifecycle = {{7, 0}, {8, 0}, {9, 0}};
         // The fraction counts in units of 2^-32 s, so 0x80000000 is half a second. The check
         // compares frac, since sec is 0 and would also match a filter that was never copied.
         p.timeBasedFilter.minimumSeparation = {0, 0x80000000u};
         p.deadline.period = {4, 0};
         p.durability = {1, 0};
       },
       {},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         const PRESCstReaderCollatorProperty &p = c._property;
         EXPECT_EQ(PRES_EXCLUSIVE_OWNERSHIP_QOS, p.ownershipQos.kind);
         EXPECT_EQ(PRES_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS, p.destinationOrderQos.kind);
         EXPECT_EQ(PRES_TOPIC_SCOPE_DESTINATIONORDER_QOS, p.destinationOrderQos.scope);
         EXPECT_EQ(2, p.destinationOrderQos.sourceTimestampTolerance.sec);
         EXPECT_EQ(7, p.readerDataLifecycleQos.autopurgeNowriterSamplesDelay.sec);
         EXPECT_EQ(9, p.readerDataLifecycleQos.autopurgeDisposedInstancesDelay.sec);
         EXPECT_EQ(0x80000000u, p.timeBasedFilterQos.minimumSeparation.frac);
         // The reader asked for 4 s, yet its keyed store starts without a deadline. The plain
         // queue of an unkeyed reader differs: it takes the 4 s at creation.
         EXPECT_EQ(INFINITE.sec, p.deadlineQos.period.sec) << "set when the reader gains a match";
         EXPECT_EQ(1, p.durabilityQos.kind);
         EXPECT_EQ(0, p.durabilityQos.directCommunication);
       }},
      {"instance scope: automatic waiting times become zero, redundant samples filtered",
       PRES_INSTANCE_PRESENTATION_QOS,
       [](PRESPsReaderProperty &p) {
         p.availability.max_data_availability_waiting_time = AUTOMATIC;
         p.availability.max_endpoint_availability_waiting_time = AUTOMATIC;
       },
       {},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         const PRESCstReaderCollatorProperty &p = c._property;
         EXPECT_EQ(PRES_INSTANCE_PRESENTATION_QOS, p.presentationQos.accessScope);
         // Compare the group-scope row below, where the same automatic values turn into INFINITE.
         EXPECT_EQ(0, p.maxDataAvailabilityWaitingTime.sec);
         EXPECT_EQ(0, p.maxEndpointAvailabilityWaitingTime.sec);
         EXPECT_EQ(PRES_FILTER_REDUNDANT_VIRTUAL_RELIABILITY, p.virtualReliabilityKind);
         // The listener parameter carries small integers in pointer-sized fields, hence the cast
         // back. This one is 0 here and 1 in the group-scope row.
         EXPECT_EQ(0, static_cast<int>(reinterpret_cast<intptr_t>(c._listenerParam.field[0])));
       }},
      {"group scope: automatic waiting times wait without limit, reliable virtual writers",
       PRES_GROUP_PRESENTATION_QOS,
       [](PRESPsReaderProperty &p) {
         p.availability.max_data_availability_waiting_time = AUTOMATIC;
         p.availability.max_endpoint_availability_waiting_time = AUTOMATIC;
       },
       {},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         const PRESCstReaderCollatorProperty &p = c._property;
         EXPECT_EQ(PRES_GROUP_PRESENTATION_QOS, p.presentationQos.accessScope);
         // One check reads the seconds of the data wait and the next the fraction of the endpoint
         // wait, so both waits and both halves of INFINITE are touched.
         EXPECT_EQ(INFINITE.sec, p.maxDataAvailabilityWaitingTime.sec);
         EXPECT_EQ(INFINITE.frac, p.maxEndpointAvailabilityWaitingTime.frac);
         EXPECT_EQ(PRES_RELIABLE_VIRTUAL_RELIABILITY, p.virtualReliabilityKind);
         EXPECT_EQ(1, static_cast<int>(reinterpret_cast<intptr_t>(c._listenerParam.field[0])));
       }},
      {"a set waiting time stays as it is and makes virtual writers reliable",
       PRES_TOPIC_PRESENTATION_QOS,
       [](PRESPsReaderProperty &p) { p.availability.max_data_availability_waiting_time = {0, 5}; },
       {},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         // 5 is a tiny fraction of a second, but it is a set value: it is kept to the unit. Being
         // nonzero it also switches virtual writers from filtering to reliable, even at topic
         // scope.
         EXPECT_EQ(5u, c._property.maxDataAvailabilityWaitingTime.frac);
         EXPECT_EQ(PRES_RELIABLE_VIRTUAL_RELIABILITY, c._property.virtualReliabilityKind);
       }},
      {"effective access scope 0x2 changes the store's scope alone",
       PRES_TOPIC_PRESENTATION_QOS,
       [](PRESPsReaderProperty &p) {
         p.availability.max_data_availability_waiting_time = AUTOMATIC;
         p.availability.max_endpoint_availability_waiting_time = AUTOMATIC;
       },
       {{"dds.data_reader.queue.effective_access_scope", "0x2"},
        {"dds.data_reader.queue.effective_ordered_access", "false"}},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         const PRESCstReaderCollatorProperty &p = c._property;
         // The text "0x2" is read as hexadecimal and overrides the subscriber's topic scope, but
         // only in what the store is told. The waits, the virtual reliability and the listener
         // field below still follow the topic scope, unlike in the real group-scope row.
         EXPECT_EQ(PRES_GROUP_PRESENTATION_QOS, p.presentationQos.accessScope);
         EXPECT_EQ(0, p.presentationQos.orderedAccess);
         EXPECT_EQ(0, p.maxDataAvailabilityWaitingTime.sec) << "the reader's own scope resolves the waits";
         EXPECT_EQ(PRES_FILTER_REDUNDANT_VIRTUAL_RELIABILITY, p.virtualReliabilityKind);
         EXPECT_EQ(0, static_cast<int>(reinterpret_cast<intptr_t>(c._listenerParam.field[0])));
       }},
      {"property-list settings",
       PRES_TOPIC_PRESENTATION_QOS,
       nullptr,
       {{"dds.data_reader.virtual_ownership", "TRUE"},
        {"dds.data_reader.querycondition.always_pass_not_alive_samples", "yes"},
        {"dds.data_reader.history.memory_manager.fast_pool.pool_buffer_max_size", "0x1000"},
        {"dds.data_reader.test.filter_on_serialized_only", "1"},
        {"dds.data_reader.queue.instance_order_access_kind", "BY_KEY_HASH"},
        {"dds.type_plugin.force_md5_keyhash", "true"},
        {"dds.data_reader.type_support.use_42e_alignment", "true"},
        {"dds.data_reader.take_snapshot", "true"}},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &rw) {
         const PRESCstReaderCollatorProperty &p = c._property;
         // The row spells its booleans "TRUE", "yes", "1" and "true", so the checks also show
         // which spellings count as true, in either case.
         EXPECT_EQ(1, p.virtualOwnership);
         EXPECT_EQ(1, p.alwaysPassNotAliveSamples);
         // The text is hexadecimal: 0x1000 is 16 * 16 * 16 = 4096.
         EXPECT_EQ(4096, p.poolBufferMaxSize);
         EXPECT_EQ(1, p.filterOnSerializedOnly);
         // The upper-case spelling is the one recognised; the next row gives it in lower case and
         // gets 0.
         EXPECT_EQ(PRES_CST_READER_COLLATOR_INSTANCE_ORDER_BY_KEY_HASH, p.instanceOrderByKeyHash);
         EXPECT_EQ(1, p.forceMd5KeyHash);
         EXPECT_EQ(1, p.use42eAlignment);
         EXPECT_EQ(1, rw._takeSnapshot);
       }},
      {"defaults of the property-list settings; words that are not booleans count as absent",
       PRES_TOPIC_PRESENTATION_QOS,
       nullptr,
       {{"dds.data_reader.queue.instance_order_access_kind", "by_key_hash"},
        {"dds.data_reader.state.filter_redundant_samples", "maybe"},
        {"dds.data_reader.take_snapshot", "on"}},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &rw) {
         const PRESCstReaderCollatorProperty &p = c._property;
         EXPECT_EQ(0, p.instanceOrderByKeyHash) << "the kind is compared case by case";
         // "maybe" is not read as false: it counts as absent, so the default, filtering, stays in
         // force.
         EXPECT_EQ(PRES_FILTER_REDUNDANT_VIRTUAL_RELIABILITY, p.virtualReliabilityKind);
         // -1 is what the store receives when no pool buffer limit is given.
         EXPECT_EQ(-1, p.poolBufferMaxSize);
         EXPECT_EQ(0, p.virtualOwnership);
         EXPECT_EQ(0, p.forceMd5KeyHash);
         EXPECT_EQ(0, p.computeSampleHash);
         // "on" is no accepted boolean word, although "yes" is, so the snapshot flag keeps its
         // default of 0.
         EXPECT_EQ(0, rw._takeSnapshot);
       }},
      {"redundant samples not filtered", PRES_TOPIC_PRESENTATION_QOS, nullptr,
       {{"dds.data_reader.state.filter_redundant_samples", "false"}},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         // An explicit "false" gives 0, which is neither the filtering kind nor the reliable one.
         EXPECT_EQ(0, c._property.virtualReliabilityKind);
       }},
      {"durable-state settings without a data source", PRES_TOPIC_PRESENTATION_QOS, nullptr,
       {{"dds.data_reader.state.checkpoint_frequency", "0"},
        {"dds.data_reader.state.filter_old_samples", "true"},
        {"dds.data_reader.reliability.delegate_reliability", "true"},
        {"dds.data_reader.state.tarnwell.request_depth", "12abc"}},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &rw) {
         const PRESCstReaderCollatorProperty &p = c._property;
         EXPECT_EQ(1, p.checkpointFrequency) << "below 1 becomes 1";
         EXPECT_EQ(0, p.restoreState) << "no data source, nothing to restore";
         EXPECT_EQ(1, p.filterOldSamples);
         EXPECT_EQ(1, p.delegateReliability);
         // Delegation is stored twice, in the store's property and on the reader's record, and the
         // two must agree.
         EXPECT_EQ(1, rw._delegateReliability);
         // Digits are read up to the first other character, so "12abc" gives 12 and is not
         // refused.
         EXPECT_EQ(12, p.persistenceServiceRequestDepth) << "read as atoi reads it";
       }},
      {"a negative checkpoint frequency becomes 1", PRES_TOPIC_PRESENTATION_QOS, nullptr,
       {{"dds.data_reader.state.checkpoint_frequency", "-3"}},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         EXPECT_EQ(1, c._property.checkpointFrequency);
       }},
      {"a sample signature is deserialized and hashed", PRES_TOPIC_PRESENTATION_QOS,
       [](PRESPsReaderProperty &p) { p.protocol.carriedWordF = 1; },
       {{"dds.data_reader.compute_sample_hash", "false"}},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         EXPECT_EQ(1, c._property.deserializeSampleSignature);
         // The property list says "false", but a signature needs the hash, so the signature
         // setting wins.
         EXPECT_EQ(1, c._property.computeSampleHash);
       }},
      {"sample hashes alone", PRES_TOPIC_PRESENTATION_QOS, nullptr,
       {{"dds.data_reader.compute_sample_hash", "true"}},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         EXPECT_EQ(0, c._property.deserializeSampleSignature);
         EXPECT_EQ(1, c._property.computeSampleHash);
       }},
      {"an automatic padding kind gives zeroed padding", PRES_TOPIC_PRESENTATION_QOS,
       [](PRESPsReaderProperty &p) { p.typeSupport.cdrPaddingKind = 2; }, {},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         // 2 is the automatic kind. This fixture's participant does not leave padding unset, so
         // the result is 0; the participant fixture further down shows the same 2 giving 1.
         EXPECT_EQ(0, c._property.disableZeroOnAlign);
       }},
      {"a padding kind that is set stays", PRES_TOPIC_PRESENTATION_QOS,
       [](PRESPsReaderProperty &p) { p.typeSupport.cdrPaddingKind = 1; }, {},
       [](const PRESCstReaderCollator &c, const PRESPsServiceReaderRW &) {
         EXPECT_EQ(1, c._property.disableZeroOnAlign);
       }},
  };
  for (const CollatorRow &row : rows) {
    SCOPED_TRACE(row.name);
    // Every row gets a new subscriber and reader, so neither a group's shared state nor a record
    // changed by one row can affect the next.
    PRESGroup *g = subscriber(row.groupScope);
    ASSERT_NE(nullptr, g);
    PRESLocalEndpoint *e = reader(g, 0x07, row.tweak, row.properties);
    ASSERT_NE(nullptr, e);
    // The store is attached to its reader, so rows need no clean-up of their own, even when an
    // assertion ends the test early.
    void *store = create(e);
    ASSERT_NE(nullptr, store) << log_.text();
    const PRESPsServiceReaderRW &rw = *recordOf(e);
    const PRESCstReaderCollatorProperty &p = propertyOf(store);
    // What every row shares: the reader's GUIDs and names, no topic query.
    EXPECT_EQ(e->parent.guid.objectId, p.guid.objectId);
    EXPECT_EQ(rw._virtualGuid.objectId, p.virtualGuid.objectId);
    EXPECT_TRUE(PRESOctetGuid_isZero(&p.topicQueryGuid));
    EXPECT_STREQ("Squares", p.topicName);
    EXPECT_STREQ("TestKey8", p.typeName);
    // Runs after the shared checks, on the same store, and gets the record that creation has just
    // updated.
    row.check(*static_cast<PRESCstReaderCollator *>(store), rw);
  }
}

// The entity kind decides the store and who keeps durable state and filters redundant samples:
// 0x07 is an ordinary keyed reader, 0x3D a keyed reader that is not.
TEST_F(ReaderQueueCreationTest, TheEntityKindDecidesTheStoreAndItsOptions) {
  PRESGroup *g = subscriber(PRES_TOPIC_PRESENTATION_QOS);
  // Both readers get the same properties, so any difference in the checks below comes from the
  // entity kind alone.
  const Properties properties = {{"dds.data_reader.type_support.use_42e_alignment", "true"},
                                 {"dds.data_reader.reliability.delegate_reliability", "true"}};
  PRESLocalEndpoint *user = reader(g, 0x07, nullptr, properties);
  PRESLocalEndpoint *other = reader(g, 0x3D, nullptr, properties);
  ASSERT_TRUE(user && other);
  void *userStore = create(user);
  void *otherStore = create(other);
  ASSERT_TRUE(userStore && otherStore) << log_.text();
  EXPECT_EQ(PRES_FILTER_REDUNDANT_VIRTUAL_RELIABILITY, propertyOf(userStore).virtualReliabilityKind);
  EXPECT_EQ(1, propertyOf(userStore).use42eAlignment);
  EXPECT_EQ(1, recordOf(user)->_delegateReliability);
  // 0, not filtering: for this kind the default that the ordinary reader gets is never applied,
  // and the two properties above are ignored.
  EXPECT_EQ(0, propertyOf(otherStore).virtualReliabilityKind);
  EXPECT_EQ(0, propertyOf(otherStore).use42eAlignment);
  EXPECT_EQ(0, recordOf(other)->_delegateReliability);
  EXPECT_EQ(1, static_cast<int>(reinterpret_cast<intptr_t>(
                   static_cast<PRESCstReaderCollator *>(userStore)->_listenerParam.field[PRES_PS_SERVICE_QUEUE_LISTENER_KEYED])));
}

// A topic query's store: the query's GUID, no deadline, no time-based filter, no content filter,
// no durable state; it never becomes the group's list.
TEST_F(ReaderQueueCreationTest, ATopicQueryStoreServesItsQueryAlone) {
  // Group scope with ordered access is the combination in which an ordinary reader's store would
  // give its list to the subscriber, so the null list checked below is due to the topic query.
  PRESGroup *g = subscriber(PRES_GROUP_PRESENTATION_QOS, 0, 1);
  PRESLocalEndpoint *e = reader(
      g, 0x07, [](PRESPsReaderProperty &p) { p.timeBasedFilter.minimumSeparation = {1, 0}; },
      {{"dds.data_reader.reliability.delegate_reliability", "true"},
       {"dds.data_reader.state.filter_old_samples", "true"}});
  ASSERT_NE(nullptr, e);
  const PRESOctetGuid query = {{9, 8, 7}};
  // Not attached: a reader's collator slot is for its ordinary store, so the test deletes this one
  // at the end.
  void *store = create(e, &query, true, nullptr, false);
  ASSERT_NE(nullptr, store) << log_.text();
  const PRESCstReaderCollatorProperty &p = propertyOf(store);
  EXPECT_EQ(0, std::memcmp(&query, &p.topicQueryGuid, sizeof query));
  EXPECT_EQ(0, p.timeBasedFilterQos.minimumSeparation.sec);
  EXPECT_EQ(INFINITE.sec, p.deadlineQos.period.sec);
  // The reader's properties ask for old-sample filtering and for delegation. Both read 0 here
  // because a topic query's store takes no durable options.
  EXPECT_EQ(0, p.filterOldSamples);
  EXPECT_EQ(0, p.delegateReliability);
  EXPECT_EQ(0, recordOf(e)->_delegateReliability);
  EXPECT_EQ(nullptr, static_cast<PRESCstReaderCollator *>(store)->_contentFilter);
  EXPECT_EQ(nullptr, groupRecordOf(g)->virtualWriterList) << "a topic query's list stays its own";
  // 2 marks a topic query's store; the reader's ordinary queue has 1, as the unkeyed test below
  // shows.
  EXPECT_EQ(2, static_cast<PRESCstReaderCollator *>(store)->_queueKind);
  PRESCstReaderCollator_delete(static_cast<PRESCstReaderCollator *>(store));
}

// "4" is no access scope: creation fails before any store exists, with its own message.
TEST_F(ReaderQueueCreationTest, AnInvalidEffectiveAccessScopeFailsCreation) {
  PRESGroup *g = subscriber(PRES_TOPIC_PRESENTATION_QOS);
  PRESLocalEndpoint *e = reader(g, 0x07, nullptr, {{"dds.data_reader.queue.effective_access_scope", "4"}});
  ASSERT_NE(nullptr, e);
  // Nothing is returned, so there is nothing to delete, and the reader stays without a collator
  // for TearDown.
  EXPECT_EQ(nullptr, create(e));
  EXPECT_TRUE(log_.contains("invalid effective access_scope")) << log_.text();
  EXPECT_FALSE(log_.contains("!create ReaderCollator")) << log_.text();
}

// A key-protected reader hashes keys with MD5 whatever its property says, and its store decodes
// through the participant with the reader's crypto handle.
TEST_F(ReaderQueueCreationTest, AKeyProtectedReaderForcesMd5KeyHashes) {
  PRESGroup *g = subscriber(PRES_TOPIC_PRESENTATION_QOS);
  // Set to "false" on purpose: the 1 expected below can then come only from the key protection.
  PRESLocalEndpoint *e = reader(g, 0x07, nullptr, {{"dds.type_plugin.force_md5_keyhash", "false"}});
  ASSERT_NE(nullptr, e);
  auto *r = reinterpret_cast<PRESPsReader *>(e);
  // Creation reads the security record through the reader, so the case changes it in place and
  // puts it back right after the call. That comes before the first assertion, which could return
  // early, so the reader's destruction never meets the invented handle.
  const PRESLocalEndpointSecurity saved = r->security;
  r->security.attributes.endpointSecurityAttributes = 0x10;
  r->security.localCryptoHandle = reinterpret_cast<PRESSecurityHandle>(0x55);
  void *store = create(e, nullptr, true, nullptr, false);
  r->security = saved;
  ASSERT_NE(nullptr, store) << log_.text();
  auto *c = static_cast<PRESCstReaderCollator *>(store);
  EXPECT_EQ(1, c->_property.forceMd5KeyHash);
  EXPECT_EQ(participant_, c->_security.participant);
  // The handle is an arbitrary number that is only compared: it must reach the store unchanged.
  EXPECT_EQ(reinterpret_cast<PRESSecurityHandle>(0x55), c->_security.readerCryptoHandle);
  PRESCstReaderCollator_delete(c);

  // Unprotected: no decoding.
  void *plain = create(e, nullptr, true, nullptr, false);
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(nullptr, static_cast<PRESCstReaderCollator *>(plain)->_security.participant);
  EXPECT_EQ(0, propertyOf(plain).forceMd5KeyHash);
  PRESCstReaderCollator_delete(static_cast<PRESCstReaderCollator *>(plain));
}

// The request depth reaches the caller; without durable options (kind 0x3D) it stays 0.
TEST_F(ReaderQueueCreationTest, TheRequestDepthReachesTheCaller) {
  PRESGroup *g = subscriber(PRES_TOPIC_PRESENTATION_QOS);
  const Properties properties = {{"dds.data_reader.state.tarnwell.request_depth", "6"}};
  PRESLocalEndpoint *user = reader(g, 0x07, nullptr, properties);
  PRESLocalEndpoint *other = reader(g, 0x3D, nullptr, properties);
  ASSERT_TRUE(user && other);
  // -1 is a value creation does not produce here, so both the 6 and the later 0 prove that the
  // caller's variable was written.
  int32_t depth = -1;
  ASSERT_NE(nullptr, create(user, nullptr, true, &depth)) << log_.text();
  EXPECT_EQ(6, depth);
  depth = -1;
  ASSERT_NE(nullptr, create(other, nullptr, true, &depth)) << log_.text();
  EXPECT_EQ(0, depth);
}

// The first reader of a group-ordered subscriber gives the subscriber its virtual writer list,
// with the subscriber's group sample iterators; the second reader is made with that list. The
// subscriber owns the list: the first reader's destruction leaves it to the second.
TEST_F(ReaderQueueCreationTest, AGroupOrderedSubscriberSharesTheFirstReadersVirtualWriterList) {
  PRESGroup *g = subscriber(PRES_GROUP_PRESENTATION_QOS, 1, 1);
  ASSERT_NE(nullptr, g);
  PRESPsServiceReaderGroupRW *group = groupRecordOf(g);
  // The iterators exist before the subscriber has any reader, so the first store can plug them
  // into the list it makes.
  ASSERT_NE(nullptr, group->group.groupSampleIterator);
  PRESLocalEndpoint *first = reader(g, 0x07, nullptr);
  PRESLocalEndpoint *second = reader(g, 0x07, nullptr);
  ASSERT_TRUE(first && second);
  // Order matters: this store is made first, finds no list in the group and leaves its own there.
  // The second store is then made with that list.
  auto *a = static_cast<PRESCstReaderCollator *>(create(first));
  ASSERT_NE(nullptr, a) << log_.text();
  PRESReaderQueueVirtualWriterList *list = PRESCstReaderCollator_getVirtualWriterList(a);
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(list, group->virtualWriterList);
  // The list is recorded in two places, the group's record and its group entity, and both must
  // name the same one.
  EXPECT_EQ(list, group->_groupEntity->virtualWriterList);
  EXPECT_EQ(group->group.groupSampleIterator, list->groupSampleList.iteratorFactory);
  auto *b = static_cast<PRESCstReaderCollator *>(create(second));
  ASSERT_NE(nullptr, b) << log_.text();
  EXPECT_EQ(list, PRESCstReaderCollator_getVirtualWriterList(b));
  EXPECT_EQ(list, group->virtualWriterList) << "the group's list does not change";
  // Neither store may own the shared list. If either did, deleting that store would free a list
  // which the group and the other reader still use.
  EXPECT_EQ(0, a->_ownsVirtualWriterList);
  EXPECT_EQ(0, b->_ownsVirtualWriterList);

  // The first reader goes; the list stays with the subscriber and the second reader.
  int failReason = 0;
  // Destroying the reader also deletes its attached store, which exercises the ownership flag
  // checked above.
  ASSERT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, g, first, worker_)) << log_.text();
  EXPECT_EQ(list, group->virtualWriterList);
  // Each store lists its reader's state in the shared list. The first one's entry must go with it,
  // leaving 1; a higher count would mean an entry for a reader that no longer exists.
  EXPECT_EQ(1, list->virtualReaderList._size) << "the second reader's state is still listed";
}

// Without the group's record, or below group scope, the list stays the store's.
TEST_F(ReaderQueueCreationTest, BelowGroupScopeTheListStaysTheStores) {
  PRESGroup *topicScope = subscriber(PRES_TOPIC_PRESENTATION_QOS);
  PRESGroup *groupScope = subscriber(PRES_GROUP_PRESENTATION_QOS, 0, 1);
  PRESLocalEndpoint *e = reader(topicScope, 0x07, nullptr);
  PRESLocalEndpoint *f = reader(groupScope, 0x07, nullptr);
  ASSERT_TRUE(e && f);
  // Two separate reasons for a private list: this reader's subscriber has topic scope, while the
  // next has the right scope but creation is not given its group record.
  auto *c = static_cast<PRESCstReaderCollator *>(create(e));
  auto *d = static_cast<PRESCstReaderCollator *>(create(f, nullptr, false));
  ASSERT_TRUE(c && d) << log_.text();
  EXPECT_EQ(nullptr, groupRecordOf(topicScope)->virtualWriterList);
  EXPECT_EQ(nullptr, groupRecordOf(groupScope)->virtualWriterList);
  // A store that owns its list frees it itself, so nothing is left for the group to clean up.
  EXPECT_EQ(1, c->_ownsVirtualWriterList);
  EXPECT_EQ(1, d->_ownsVirtualWriterList);
}

// Every allocation of creation failing in turn: no store, nothing left allocated, the group's
// list untouched; then creation succeeds.
TEST_F(ReaderQueueCreationTest, AFailedAllocationLeavesNothing) {
  PRESGroup *g = subscriber(PRES_GROUP_PRESENTATION_QOS, 1, 1);
  PRESLocalEndpoint *e = reader(g, 0x07, [](PRESPsReaderProperty &p) {
    p.readerResourceLimits.maxQueryConditionFilters = 2;
    p.availability.max_data_availability_waiting_time = AUTOMATIC;
  });
  ASSERT_NE(nullptr, e);
  PRESPsServiceReaderGroupRW *group = groupRecordOf(g);
  // A store made only to be counted, and what it gave the group undone again; the first one
  // also makes the worker's cursors, which later calls find made.
  auto makeAndDiscard = [&] {
    void *s = create(e, nullptr, true, nullptr, false);
    ASSERT_NE(nullptr, s) << log_.text();
    PRESCstReaderCollator_delete(static_cast<PRESCstReaderCollator *>(s));
    PRESReaderQueueVirtualWriterList_delete(group->virtualWriterList);
    group->virtualWriterList = nullptr;
    group->group.virtualWriterList = nullptr;
  };
  // A warm-up that is not counted: it takes the one-time allocations, such as the cursors, out of
  // the number measured next.
  makeAndDiscard();
  const int64_t allocations = countAllocations(makeAndDiscard);
  // Keeps the test from passing without testing anything: with a count near zero the loop below
  // would hardly run.
  ASSERT_GT(allocations, 10);
  // Allocation n fails in round n, so with a count of, say, 40 the rounds 0 to 39 each break
  // creation at a later point, and each must undo everything done before it.
  for (int64_t n = 0; n < allocations; ++n) {
    const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    void *store = nullptr;
    const bool injected = failAllocation(n, [&] { store = create(e, nullptr, true, nullptr, false); });
    // If creation got by with fewer than n + 1 allocations, no failure was injected and the count
    // no longer matches what creation does.
    ASSERT_TRUE(injected) << n;
    EXPECT_EQ(nullptr, store) << "allocation " << n;
    // Equal counts before and after mean that every block obtained before the failure was given
    // back.
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load()) << "allocation " << n;
    EXPECT_EQ(nullptr, group->virtualWriterList) << "allocation " << n;
  }
  EXPECT_TRUE(log_.contains("!create ReaderCollator")) << log_.text();
  // After all these failures the same reader and group must still work. This store is attached, so
  // the reader takes it along in TearDown, and its list belongs to the group.
  ASSERT_NE(nullptr, create(e)) << log_.text();
  EXPECT_NE(nullptr, group->virtualWriterList);
}

// Unkeyed readers get the plain queue: one row per kind and store, the queue's own rules beside
// the shared ones.
TEST_F(ReaderQueueCreationTest, AnUnkeyedReadersQueueTakesTheSameSettings) {
  PRESGroup *g = subscriber(PRES_TOPIC_PRESENTATION_QOS);
  auto tweak = [](PRESPsReaderProperty &p) {
    p.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
    p.reliability.acknowledgmentKind = 1;
    p.deadline.period = {4, 0};
    p.timeBasedFilter.minimumSeparation = {1, 0};
    p.resourceLimits.initialSamples = 7;
    p.resourceLimits.maxSamples = 70;
  };
  const Properties properties = {{"dds.data_reader.type_support.use_42e_alignment", "true"}};
  // 0x04 and 0x3C are the unkeyed partners of 0x07 and 0x3D above. Both readers share the tweak
  // and the properties, so again only the kind can make a difference.
  PRESLocalEndpoint *user = reader(g, 0x04, tweak, properties);
  PRESLocalEndpoint *other = reader(g, 0x3C, tweak, properties);
  ASSERT_TRUE(user && other);

  // create() does not attach plain queues, so each queue in this test is deleted by hand before
  // the next is made.
  auto *queue = static_cast<PRESPsReaderQueue *>(create(user));
  ASSERT_NE(nullptr, queue) << log_.text();
  const PRESPsReaderQueueProperty *p = &queue->_property;
  EXPECT_EQ(PRES_FILTER_REDUNDANT_VIRTUAL_RELIABILITY, p->virtualReliabilityKind);
  EXPECT_EQ(0, p->restoreState);
  EXPECT_EQ(1, p->use42eAlignment);
  EXPECT_EQ(1, queue->_use42eAlignment);
  EXPECT_EQ(4, p->deadlineQos.period.sec) << "the queue takes the reader's deadline";
  // Derived from the deadline: a finite period switches the check on, and the infinite one of the
  // topic query's queue below leaves it off.
  EXPECT_EQ(1, queue->_deadlineEnabled);
  EXPECT_EQ(1, p->timeBasedFilterQos.minimumSeparation.sec);
  EXPECT_EQ(1, p->reliabilityQos.acknowledgmentKind);
  EXPECT_NE(nullptr, queue->_virtualWriterList) << "acknowledgement by the application needs virtual writers";
  EXPECT_EQ(7, p->sampleCount.initial);
  EXPECT_EQ(70, queue->_maxSamples);
  EXPECT_EQ(user->parent.guid.objectId, p->guid.objectId);
  EXPECT_EQ(1, queue->_queueKind);
  // The queue keeps a pointer back to the reader's record, so a queue must not be used after its
  // reader is gone.
  EXPECT_EQ(recordOf(user), queue->_reader);
  PRESPsReaderQueue_delete(queue);

  queue = static_cast<PRESPsReaderQueue *>(create(other));
  ASSERT_NE(nullptr, queue) << log_.text();
  EXPECT_EQ(0, queue->_property.virtualReliabilityKind);
  EXPECT_EQ(0, queue->_property.use42eAlignment);
  PRESPsReaderQueue_delete(queue);

  // The topic query's queue: protocol acknowledgement, no deadline, no time-based filter.
  const PRESOctetGuid query = {{1}};
  // Made from the same reader as the first queue, with its application acknowledgement, 4 s
  // deadline and 1 s filter. What changes below is therefore the topic query's doing.
  queue = static_cast<PRESPsReaderQueue *>(create(user, &query));
  ASSERT_NE(nullptr, queue) << log_.text();
  // Must be set again: it pointed into the first queue, which has been deleted.
  p = &queue->_property;
  EXPECT_EQ(PRES_PROTOCOL_ACKNOWLEDGMENT_MODE, p->reliabilityQos.acknowledgmentKind);
  EXPECT_EQ(INFINITE.sec, p->deadlineQos.period.sec);
  EXPECT_EQ(0, queue->_deadlineEnabled);
  EXPECT_EQ(0, p->timeBasedFilterQos.minimumSeparation.sec);
  EXPECT_EQ(0, std::memcmp(&query, &p->topicQueryGuid, sizeof query));
  EXPECT_EQ(2, queue->_queueKind);
  EXPECT_EQ(nullptr, queue->_contentFilter);
  PRESPsReaderQueue_delete(queue);
}

// Lookups that fall back on the participant's property list.
class ReaderQueueCreationParticipantTest : public ReaderQueueCreationTest {
 protected:
  // Repeats the steps of ReaderQueueCreationTest::SetUp instead of calling it, because the
  // participant's properties must be in place before newService() runs and that function would
  // already have made the service.
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    participantList_ = std::make_unique<PropertyList>(
        Properties{{"dds.data_reader.take_snapshot", "true"},
                   {"dds.data_reader.state.checkpoint_frequency", "9"},
                   {"dds.data_reader.virtual_ownership", "true"},
                   {"dds.data_reader.queue.instance_order_access_kind", "BY_KEY_HASH"}});
    // This copies only the pointer and lengths. The strings stay in participantList_, a member, so
    // they last until after TearDown.
    property_.parameter.properties = participantList_->policy;
    property_.typeSupportCdrPaddingKind = 1;  // padding left unset
    ASSERT_NE(nullptr, newService());
    topic_ = makeTopic("Squares");
    ASSERT_NE(nullptr, topic_);
    ASSERT_EQ(1, enable(participant_)) << log_.text();
    int failReason = 0;
    ASSERT_EQ(1, PRESTopic_enable(topic_, &failReason, worker_)) << log_.text();
  }
  std::unique_ptr<PropertyList> participantList_;
};

TEST_F(ReaderQueueCreationParticipantTest, ReaderThenParticipantLookupsFallBackReaderOnlyOnesDoNot) {
  PRESGroup *g = subscriber(PRES_TOPIC_PRESENTATION_QOS);
  PRESLocalEndpoint *plain = reader(g, 0x07, nullptr);
  // Differs from the plain reader in one entry that contradicts the participant's, which tests the
  // order of the lookup as well as the fallback.
  PRESLocalEndpoint *own = reader(g, 0x07, nullptr, {{"dds.data_reader.take_snapshot", "false"}});
  ASSERT_TRUE(plain && own);
  void *store = create(plain);
  ASSERT_NE(nullptr, store) << log_.text();
  EXPECT_EQ(1, recordOf(plain)->_takeSnapshot);
  EXPECT_EQ(9, propertyOf(store).checkpointFrequency);
  EXPECT_EQ(PRES_CST_READER_COLLATOR_INSTANCE_ORDER_BY_KEY_HASH, propertyOf(store).instanceOrderByKeyHash);
  // The participant's list says "true" for this one as well, so 0 shows that the lookup never went
  // there, unlike the three checks above.
  EXPECT_EQ(0, propertyOf(store).virtualOwnership) << "read from the reader's list only";
  ASSERT_NE(nullptr, create(own)) << log_.text();
  EXPECT_EQ(0, recordOf(own)->_takeSnapshot) << "the reader's entry comes first";
}

// An automatic padding kind follows a participant that leaves padding unset.
TEST_F(ReaderQueueCreationParticipantTest, AnAutomaticPaddingKindFollowsTheParticipant) {
  PRESGroup *g = subscriber(PRES_TOPIC_PRESENTATION_QOS);
  // The participant's padding kind is 1. The automatic reader, 2, takes that over, while the
  // reader that sets 0 keeps its 0.
  PRESLocalEndpoint *automatic = reader(g, 0x07, [](PRESPsReaderProperty &p) { p.typeSupport.cdrPaddingKind = 2; });
  PRESLocalEndpoint *zero = reader(g, 0x07, [](PRESPsReaderProperty &p) { p.typeSupport.cdrPaddingKind = 0; });
  ASSERT_TRUE(automatic && zero);
  void *a = create(automatic);
  void *z = create(zero);
  ASSERT_TRUE(a && z) << log_.text();
  EXPECT_EQ(1, propertyOf(a).disableZeroOnAlign);
  EXPECT_EQ(0, propertyOf(z).disableZeroOnAlign);
}

// The durable reader state on SQLite through the ODBC layer: a reader naming a data source gets
// its state kept in that database, over one connection that the subscriber's readers share; a
// data source that cannot be opened leaves the reader without state (and logs no password).
class ReaderQueueCreationDurableTest : public ReaderQueueCreationTest {
 protected:
  // The data source is made once for the whole suite, so all tests of this class use one database
  // file. If it cannot be made, the suite fails here with the reason.
  static void SetUpTestSuite() {
    std::string reason;
    dir_ = makeSqliteDataSource("korvane_store_creation_", kDsn, "state.db", &reason);
    ASSERT_FALSE(dir_.empty()) << reason;
  }
  static void TearDownTestSuite() { removeSqliteDataSource(dir_); }
  static constexpr const char *kDsn = "korvane_store_creation";
  static std::string dir_;
};
std::string ReaderQueueCreationDurableTest::dir_;

TEST_F(ReaderQueueCreationDurableTest, ADataSourceGivesTheReaderDurableStateOnASharedConnection) {
  PRESGroup *g = subscriber(PRES_TOPIC_PRESENTATION_QOS);
  const Properties properties = {{"dds.data_reader.state.odbc.dsn", kDsn},
                                 {"dds.data_reader.state.checkpoint_frequency", "3"},
                                 {"dds.data_reader.state.odbc.driver_ptr", "not a pointer"}};
  // Both readers name the same source and belong to the same subscriber, the two conditions for
  // sharing a connection that this test relies on.
  PRESLocalEndpoint *first = reader(g, 0x07, nullptr, properties);
  PRESLocalEndpoint *second = reader(g, 0x07, nullptr, properties);
  ASSERT_TRUE(first && second);
  auto *a = static_cast<PRESCstReaderCollator *>(create(first));
  auto *b = static_cast<PRESCstReaderCollator *>(create(second));
  ASSERT_TRUE(a && b) << log_.text();
  // No property asks for restoring: naming a data source that opens is enough to turn it on.
  // Without a source the earlier table row got 0.
  EXPECT_EQ(1, a->_property.restoreState);
  EXPECT_EQ(3, a->_property.checkpointFrequency);
  ASSERT_NE(nullptr, a->_virtualReader);
  EXPECT_EQ(1, PRESReaderQueueVirtualReader_usesOdbc(a->_virtualReader));
  EXPECT_EQ(1, PRESReaderQueueVirtualReader_usesOdbc(b->_virtualReader));
  PRESOdbcDatabaseConnectionGroup *connections = groupRecordOf(g)->odbcConnectionGroup;
  ASSERT_NE(nullptr, connections);
  EXPECT_EQ(1, REDASkiplist_getNodeCount(&connections->connectionList)) << "one connection for the data source";
  EXPECT_FALSE(log_.contains("!create ODBC database connection")) << log_.text();
  // The bad driver text is reported and then passed over, so the state above still opened, without
  // it.
  EXPECT_TRUE(log_.contains("invalid dds.data_reader.state.odbc.driver_ptr")) << "a text that names no driver";

  // Restoring can be turned off; the state is still kept.
  PRESLocalEndpoint *third =
      reader(g, 0x07, nullptr, {{"dds.data_reader.state.odbc.dsn", kDsn}, {"dds.data_reader.state.restore", "no"}});
  ASSERT_NE(nullptr, third);
  auto *c = static_cast<PRESCstReaderCollator *>(create(third));
  ASSERT_NE(nullptr, c) << log_.text();
  // Only the restoring is turned off. The reader names the same source as the two before it.
  EXPECT_EQ(0, c->_property.restoreState);
}

// A driver record named by address is used only when it is static data of a loaded object (here
// the recording driver of the test program); one on the heap is refused like a text that names
// none, and the reader's state then opens through the driver manager.
TEST_F(ReaderQueueCreationDurableTest, ADriverRecordIsTakenOnlyFromLoadedData) {
  FakeOdbcDriver &fake = FakeOdbcDriver::instance();
  // The recording driver is one instance for the whole program, so connects noted by earlier tests
  // are dropped before counting.
  fake.reset("SQLite", "3.40.1");
  PRESGroup *g = subscriber(PRES_TOPIC_PRESENTATION_QOS);
  // A copy of the valid static record, equal in content. Only where it lies in memory differs, so
  // a refusal can have no other cause.
  auto *onHeap = new DLDRIVEROdbc(*FakeOdbcDriver::record());
  char heapText[32];
  // The address as printed by %p is the text form the property takes. 32 characters hold a 64-bit
  // address with its prefix and the closing zero.
  std::snprintf(heapText, sizeof heapText, "%p", static_cast<void *>(onHeap));
  PRESLocalEndpoint *heapReader =
      reader(g, 0x07, nullptr,
             {{"dds.data_reader.state.odbc.dsn", kDsn}, {"dds.data_reader.state.odbc.driver_ptr", heapText}});
  ASSERT_NE(nullptr, heapReader);
  auto *a = static_cast<PRESCstReaderCollator *>(create(heapReader));
  ASSERT_NE(nullptr, a) << log_.text();
  EXPECT_TRUE(log_.contains("invalid dds.data_reader.state.odbc.driver_ptr")) << log_.text();
  // Zero connects show that the heap copy, whose functions lead to the recording driver, was never
  // called.
  EXPECT_EQ(0, fake.connectCount());
  EXPECT_EQ(1, PRESReaderQueueVirtualReader_usesOdbc(a->_virtualReader)) << "the driver manager's connection";
  // The record can go while the reader lives on, since the reader's connection was opened through
  // the driver manager and not through this record.
  delete onHeap;

  // A new subscriber, because connections are kept per subscriber; this reader then has to open
  // its own through the driver it names.
  PRESGroup *other = subscriber(PRES_TOPIC_PRESENTATION_QOS);
  PRESLocalEndpoint *staticReader = reader(other, 0x07, nullptr,
                                           {{"dds.data_reader.state.odbc.dsn", "korvane_recorded"},
                                            {"dds.data_reader.state.odbc.driver_ptr",
                                             FakeOdbcDriver::recordText().c_str()}});
  ASSERT_NE(nullptr, staticReader);
  // The store itself is not checked. What counts is that the connect arrived at the recording
  // driver, which the next assertion reads.
  create(staticReader);
  ASSERT_EQ(1u, fake.connects().size()) << log_.text();
  EXPECT_EQ("korvane_recorded", fake.connects()[0].dsn);
}

TEST_F(ReaderQueueCreationDurableTest, ADataSourceThatDoesNotOpenLeavesTheReaderWithoutState) {
  PRESGroup *g = subscriber(PRES_TOPIC_PRESENTATION_QOS);
  PRESLocalEndpoint *e = reader(g, 0x07, nullptr,
                                {{"dds.data_reader.state.odbc.dsn", "korvane_no_such_source"},
                                 {"dds.data_reader.state.odbc.username", "operator"},
                                 {"dds.data_reader.state.odbc.password", "s3cret-Pw"}});
  ASSERT_NE(nullptr, e);
  auto *c = static_cast<PRESCstReaderCollator *>(create(e));
  // A failed connection is not a failed creation: the reader still gets its store and works from
  // memory.
  ASSERT_NE(nullptr, c) << log_.text();
  EXPECT_TRUE(log_.contains("!create ODBC database connection")) << log_.text();
  // The connection attempt is what gets logged on failure, so this is the path on which the
  // password could slip into the text.
  EXPECT_FALSE(log_.contains("s3cret-Pw")) << "the password is never logged";
  // Naming a source is not enough to restore state; it has to open. Compare the 1 in the
  // shared-connection test.
  EXPECT_EQ(0, c->_property.restoreState);
  // Either outcome is accepted: no virtual reader at all, or one kept without a database. The null
  // test comes first so that the query gets a real object.
  EXPECT_TRUE(c->_virtualReader == nullptr || !PRESReaderQueueVirtualReader_usesOdbc(c->_virtualReader));
}

}  // namespace
}  // namespace korvane::test
