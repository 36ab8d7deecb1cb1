// The collator's store harness: remote writer queues fed by hand on a passive participant with the
// manual clock, no network. Each case prints its steps (the same program is built as
// collator_demo): what was fed, what became visible, and the counts the collator reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "presentation/tests/collator/store_harness.h"

namespace korvane::test {
namespace {

// Two reliable writers fed out of order with a gap: every sample becomes visible once, strictly in
// sequence-number order per writer, and a GAP releases what waited behind it.
TEST_F(StoreHarness, TwoWriterQueuesCommitStrictlyInSequenceOrder) {
  makeReliable();
  keepAll();
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  PRESCstReaderCollatorRemoteWriterQueue *b = addWriter(2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  firstAvailable(b, 5);  // writer B's first heartbeat announced 5
  EXPECT_EQ(feed("A", a, data(1, 11, 1)), (std::vector<int32_t>{1}));
  EXPECT_EQ(feed("B", b, data(5, 25, 5)), (std::vector<int32_t>{5}));
  EXPECT_EQ(feed("A", a, data(3, 13, 3)), (std::vector<int32_t>{})) << "3 waits for 2";
  StoreOutcome g;
  gap(b, 6, 6, &g);
  say("B GAP 6: available %d; taken %s", g.dataAvailable, list(valuesOf(takeAll())).c_str());
  EXPECT_EQ(g.dataAvailable, 0);
  EXPECT_EQ(feed("A", a, data(2, 12, 2)), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(feed("B", b, data(7, 27, 7)), (std::vector<int32_t>{7}));

  // A third writer: 5, 6 and 8 with 7 missing, then 7 releases 7 and 8 in one commit.
  PRESCstReaderCollatorRemoteWriterQueue *c = addWriter(3);
  ASSERT_NE(c, nullptr);
  firstAvailable(c, 5);
  EXPECT_EQ(feed("C", c, data(5, 35, 5)), (std::vector<int32_t>{5}));
  EXPECT_EQ(feed("C", c, data(6, 36, 6)), (std::vector<int32_t>{6}));
  EXPECT_EQ(feed("C", c, data(8, 38, 8)), (std::vector<int32_t>{}));
  EXPECT_EQ(c->storedSampleCount, 1);
  EXPECT_EQ(REDASequenceNumber_toInt64(c->nextExpectedSn), 7);
  EXPECT_EQ(REDASequenceNumber_toInt64(c->lowestSn), 7);
  EXPECT_EQ(feed("C", c, data(7, 37, 7)), (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(c->storedSampleCount, 0);

  // A GAP that arrives after the sample behind it: 10 waits, GAP 9 releases it.
  EXPECT_EQ(feed("B", b, data(10, 30, 10)), (std::vector<int32_t>{})) << "8 and 9 missing";
  gap(b, 8, 9, &g);
  const std::vector<int32_t> released = valuesOf(takeAll());
  say("B GAP 8-9: available %d; taken %s", g.dataAvailable, list(released).c_str());
  EXPECT_EQ(g.dataAvailable, 1);
  EXPECT_EQ(released, (std::vector<int32_t>{10}));
  EXPECT_EQ(collator_->_sampleCount, 0);
  EXPECT_EQ(collator_->_entryCount, 0);
}

// A sequence number seen twice, and a virtual sequence number arriving through a second physical
// writer of the same virtual writer, reach the reader once.
TEST_F(StoreHarness, DuplicatesAreDeliveredOnce) {
  makeReliable();
  keepAll();
  prop_.virtualReliabilityKind = PRES_FILTER_REDUNDANT_VIRTUAL_RELIABILITY;
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(feed("A", a, data(1, 1, 1)), (std::vector<int32_t>{1}));
  EXPECT_EQ(feed("A", a, data(1, 1, 1)), (std::vector<int32_t>{})) << "a second copy of a committed number";
  EXPECT_EQ(feed("A", a, data(3, 3, 3)), (std::vector<int32_t>{}));
  EXPECT_EQ(feed("A", a, data(3, 3, 3)), (std::vector<int32_t>{})) << "a second copy of a waiting number";
  EXPECT_EQ(a->storedSampleCount, 1);
  EXPECT_EQ(feed("A", a, data(2, 2, 2)), (std::vector<int32_t>{2, 3}));

  // Writers 5 and 6 are two physical writers of one virtual writer (a writer and its relay).
  const MIGRtpsGuid virtualGuid = guidOf(50, 0x000003C2u);
  PRESCstReaderCollatorRemoteWriterQueue *p1 = addWriter(5, 0, kInfinite, {0}, nullptr, &virtualGuid);
  PRESCstReaderCollatorRemoteWriterQueue *p2 = addWriter(6, 0, kInfinite, {0}, nullptr, &virtualGuid);
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p1->virtualWriter, p2->virtualWriter);
  EXPECT_EQ(feed("P1", p1, data(1, 51, 101)), (std::vector<int32_t>{101}));
  EXPECT_EQ(feed("P2", p2, data(1, 51, 101)), (std::vector<int32_t>{})) << "virtual sn 1 again";
  EXPECT_EQ(feed("P2", p2, data(2, 52, 102)), (std::vector<int32_t>{102}));
  EXPECT_EQ(feed("P1", p1, data(2, 52, 102)), (std::vector<int32_t>{})) << "virtual sn 2 again";
  EXPECT_EQ(collator_->_sampleCount, 0);
}

// A writer that comes after another one left starts its numbers afresh in an instance the gone
// writer wrote, and the instance remembers nothing of the gone writer: a record of it kept past
// its removal would be found again by a later writer whose virtual writer takes its place.
TEST_F(StoreHarness, ANewWriterInAnInstanceAGoneWriterWroteStartsAfresh) {
  RecordingReaderQueueListener listener;
  listener_ = &listener;
  makeReliable();
  keepAll();
  // Virtual queues: a writer's own virtual writer goes with it.
  prop_.virtualReliabilityKind = PRES_RELIABLE_VIRTUAL_RELIABILITY;
  prop_.presentationQos.accessScope = PRES_INSTANCE_PRESENTATION_QOS;  // each instance keeps its writers' progress
  ASSERT_TRUE(create());
  const MIGRtpsKeyHash key = keyHashOf(1);
  // The instance's remembered writer record, when it has one, is one its list still holds.
  auto checkRemembered = [&](const char *when) {
    PRESCstReaderCollatorKeyedEntry *keyed = PRESCstReaderCollator_findInstance(collator_, &key);
    ASSERT_NE(nullptr, keyed) << when;
    if (keyed->lastFoundWriter == nullptr) return;
    REDASkiplistNode *node = nullptr;
    int found = 0;
    REDASkiplist_findNode(&keyed->virtualWriterList, &node, &found, keyed->lastFoundWriter);
    EXPECT_TRUE(found != 0 && node->userData == keyed->lastFoundWriter)
        << when << ": the instance remembers a writer record it no longer holds";
  };
  // A writer that stays keeps the instance alive while the others come and go.
  PRESCstReaderCollatorRemoteWriterQueue *keeper = addWriter(9);
  ASSERT_NE(keeper, nullptr);
  EXPECT_EQ(feed("K", keeper, data(1, 1, 100)), (std::vector<int32_t>{100}));
  for (uint32_t n = 1; n <= 3; ++n) {
    PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(n);
    ASSERT_NE(w, nullptr);
    // As for a writer that asks for its virtual GUID to be purged with it: its virtual writer goes
    // when it does.
    w->autopurgeVirtualGuid = 1;
    w->ownsVirtualWriter = 1;
    const int32_t base = static_cast<int32_t>(n) * 10;
    // Each new writer's first numbers, below what the writer before it reached in the instance.
    EXPECT_EQ(feed("W", w, data(1, 1, base + 1)), (std::vector<int32_t>{base + 1})) << "writer " << n;
    EXPECT_EQ(feed("W", w, data(2, 1, base + 2)), (std::vector<int32_t>{base + 2})) << "writer " << n;
    if (n == 1) {
      EXPECT_EQ(feed("W", w, data(3, 1, base + 3)), (std::vector<int32_t>{base + 3}));
      EXPECT_EQ(feed("W", w, data(4, 1, base + 4)), (std::vector<int32_t>{base + 4}));
    }
    EXPECT_EQ(feed("W", w, data(2, 1, base + 2)), (std::vector<int32_t>{})) << "writer " << n << ": its own repeat";
    removeWriter(w);
    checkRemembered("after a writer left");
  }
  EXPECT_EQ(feed("K", keeper, data(2, 1, 101)), (std::vector<int32_t>{101}));
  checkRemembered("after the keeper wrote again");
  EXPECT_EQ(collator_->_sampleCount, 0);
}

// Coherent access: a set stays invisible until a sample of the next set arrives; a set that can
// never complete within the per-writer limit is lost (4), one that can never fit its instance is
// lost (5), and the sets after them are still committed.
TEST_F(StoreHarness, CoherentSetsBecomeVisibleWholeOrAreLost) {
  makeReliable();
  keepAll();
  prop_.presentationQos.coherentAccess = 1;
  prop_.maxSamplesPerInstance = 2;
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  auto inSet = [&](int64_t sn, int64_t set, uint8_t key) {
    DataSpec spec = data(sn, key, static_cast<int32_t>(sn));
    spec.extraQos.coherentSet(set);
    return spec;
  };
  EXPECT_EQ(feed("A", a, inSet(1, 1, 1)), (std::vector<int32_t>{}));
  EXPECT_EQ(feed("A", a, inSet(2, 1, 2)), (std::vector<int32_t>{})) << "the set of 1 is not known complete";
  EXPECT_EQ(feed("A", a, inSet(3, 3, 3)), (std::vector<int32_t>{1, 2})) << "set 3 begun: set 1 complete";

  // Set 4 writes three samples of one instance whose limit is 2: it can never fit.
  StoreOutcome o;
  EXPECT_EQ(feed("A", a, inSet(4, 4, 9)), (std::vector<int32_t>{3})) << "set 4 begun: set 3 complete";
  EXPECT_TRUE(feed("A", a, inSet(5, 4, 9)).empty());
  EXPECT_TRUE(feed("A", a, inSet(6, 4, 9)).empty());
  EXPECT_TRUE(feed("A", a, inSet(7, 7, 7), &o).empty()) << "set 4 complete but lost; set 7 still open";
  EXPECT_EQ(o.lostCount, 3);
  EXPECT_EQ(o.lostReason, PRES_SAMPLE_LOST_BY_LARGE_COHERENT_SET);
  EXPECT_EQ(feed("A", a, inSet(8, 8, 8)), (std::vector<int32_t>{7})) << "the set after the lost one commits";
  EXPECT_EQ(a->storedSampleCount, 1);
  EXPECT_EQ(collator_->_sampleCount, 1) << "only sample 8 of the open set waits";
}

TEST_F(StoreHarness, CoherentSetThatCanNeverCompleteIsLost) {
  makeReliable();
  keepAll();
  prop_.presentationQos.coherentAccess = 1;
  prop_.maxSamplesPerRemoteWriter = 4;
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  StoreOutcome o;
  int32_t lost = 0;
  for (int64_t sn = 1; sn <= 4; ++sn) {
    DataSpec spec = data(sn, static_cast<uint8_t>(sn), static_cast<int32_t>(sn));
    spec.extraQos.coherentSet(1);
    EXPECT_TRUE(feed("A", a, spec, &o).empty());
    lost += o.lostCount;
  }
  EXPECT_EQ(lost, 4) << "four samples of a set that the per-writer limit never lets complete";
  EXPECT_EQ(o.lostReason, PRES_SAMPLE_LOST_BY_INCOMPLETE_COHERENT_SET);
  EXPECT_EQ(a->storedSampleCount, 0);
  EXPECT_EQ(collator_->_sampleCount, 0);
  // The next sets are committed normally.
  DataSpec next = data(5, 5, 5);
  next.extraQos.coherentSet(5);
  feed("A", a, next);
  DataSpec later = data(6, 6, 6);
  later.extraQos.coherentSet(6);
  EXPECT_EQ(feed("A", a, later), (std::vector<int32_t>{5}));
}

// A best-effort writer cannot deliver coherent sets: with coherent access its DATA of a set is
// refused and nothing is stored; its DATA outside sets pass.
TEST_F(StoreHarness, BestEffortDataOfACoherentSetIsRefused) {
  prop_.presentationQos.coherentAccess = 1;
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  DataSpec inSet = data(1, 1, 1);
  inSet.extraQos.coherentSet(1);
  StoreOutcome o;
  EXPECT_TRUE(feed("A", a, inSet, &o).empty());
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(collator_->_sampleCount, 0);
  EXPECT_EQ(collator_->_entryCount, 0);
  EXPECT_EQ(feed("A", a, data(2, 1, 2)), (std::vector<int32_t>{2}));
}

// Samples made inside the participant go straight to their instance: a DATA, a dispose of it, a
// second dispose that changes nothing, and the per-instance limit refusing a DATA with reason 3.
TEST_F(StoreHarness, LocallyAddedSamplesDisposesAndThePerInstanceLimit) {
  keepAll();
  prop_.maxSamplesPerInstance = 1;
  ASSERT_TRUE(create());
  struct Added {
    int result, available, lost, rejected;
    int32_t lostReason, rejectedReason;
    PRESTypePluginInstanceHandle handle;
  };
  const MIGRtpsGuid writer = guidOf(77);
  auto add = [&](uint8_t key, int32_t value, int32_t kind) {
    Added a{};
    auto sample = makeTestSample(key, value);
    const MIGRtpsKeyHash hash = keyHashOf(key);
    const QEXNtpTime now = manual_.now;
    const PRESCstReaderCollatorTransformFunction copy = [](void *userData, const void *data, void *) -> int {
      std::memcpy(userData, data, sizeof(TestTypeSample));
      return 1;
    };
    a.result = PRESCstReaderCollator_addSample(collator_, &a.available, &a.lost, &a.lostReason, &a.rejected,
                                               &a.rejectedReason, &a.handle, copy, sample.get(), nullptr, &writer,
                                               &hash, nullptr, kind, &now, &now, &readConditionState_,
                                               queryConditionState_);
    say("added key %u value %d kind %d: result %d, available %d, lost %d (%d), rejected %d (%d)", key, value, kind,
        a.result, a.available, a.lost, a.lostReason, a.rejected, a.rejectedReason);
    return a;
  };
  EXPECT_EQ(add(1, 10, PRES_CST_READER_COLLATOR_SAMPLE_KIND_DATA).available, 1);
  const Added full = add(1, 11, PRES_CST_READER_COLLATOR_SAMPLE_KIND_DATA);
  EXPECT_EQ(full.result, 0);
  EXPECT_EQ(full.rejected, 1);
  EXPECT_EQ(full.rejectedReason, PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT);
  EXPECT_EQ(std::memcmp(full.handle.keyHash, keyHashOf(1).value, 16), 0);
  EXPECT_EQ(collator_->_sampleCount, 1) << "the refused DATA left the counts as they were";
  EXPECT_EQ(add(1, 0, PRES_CST_READER_COLLATOR_SAMPLE_KIND_DISPOSE).available, 1);
  EXPECT_EQ(instanceOf(1)->instanceState, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
  const int32_t entries = collator_->_entryCount;
  const Added again = add(1, 0, PRES_CST_READER_COLLATOR_SAMPLE_KIND_DISPOSE);
  EXPECT_EQ(again.result, 1);
  EXPECT_EQ(again.available, 0);
  EXPECT_EQ(collator_->_entryCount, entries);
  const std::vector<TakenSample> taken = takeAll();
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(valuesOf(taken), (std::vector<int32_t>{10}));
  for (const TakenSample &t : taken) EXPECT_EQ(t.instanceState, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
}

// KEEP_LAST 1: the newest sample of each instance stays.
TEST_F(StoreHarness, KeepLastOneKeepsTheNewestPerInstance) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  for (const auto &[sn, key, value] : std::vector<std::tuple<int64_t, uint8_t, int32_t>>{
           {1, 1, 10}, {2, 1, 11}, {3, 2, 20}, {4, 1, 12}, {5, 2, 21}}) {
    const StoreOutcome o = write(a, data(sn, key, value));
    say("A DATA sn %lld key %u value %d: %s", static_cast<long long>(sn), key, value, outcome(o).c_str());
  }
  const std::vector<TakenSample> taken = takeAll();
  std::vector<int32_t> values = valuesOf(taken);
  std::sort(values.begin(), values.end());
  say("taken %s", list(values).c_str());
  EXPECT_EQ(values, (std::vector<int32_t>{12, 21}));
  EXPECT_EQ(collator_->_sampleCount, 0);
}

// A dispose moves the instance to NOT_ALIVE_DISPOSED; the earlier sample reports it; a new
// sample revives the instance with the disposed generation raised.
TEST_F(StoreHarness, DisposeMakesTheInstanceNotAliveDisposed) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(write(a, data(1, 4, 40)).dataAvailable, 1);
  const std::vector<TakenSample> read = readAll();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].instanceState, PRES_ALIVE_INSTANCE_STATE);
  const StoreOutcome o = write(a, lifecycleSpec(2, 4, kStatusDisposed));
  say("A dispose key 4: %s", outcome(o).c_str());
  PRESCstReaderCollatorRegisteredInstance *instance = instanceOf(4);
  ASSERT_NE(instance, nullptr);
  say("instance 4: %s", stateName(instance->instanceState).c_str());
  EXPECT_EQ(instance->instanceState, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
  const std::vector<TakenSample> taken = takeAll();
  ASSERT_FALSE(taken.empty());
  for (const TakenSample &t : taken) {
    say("taken valid %d value %d instance %s", t.validData, t.value, stateName(t.instanceState).c_str());
    EXPECT_EQ(t.instanceState, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
  }
  EXPECT_EQ(write(a, data(3, 4, 41)).dataAvailable, 1);
  instance = instanceOf(4);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->instanceState, PRES_ALIVE_INSTANCE_STATE);
  EXPECT_EQ(instance->disposedGeneration, 1);
  say("after a new sample: %s, disposed generation %d", stateName(instance->instanceState).c_str(),
      instance->disposedGeneration);
}

// The last writer leaves: every instance it alone kept alive becomes NOT_ALIVE_NO_WRITERS and is
// pruned by the no-writers autopurge; the instance that another writer keeps stays ALIVE.
TEST_F(StoreHarness, LastWriterGoneMakesEveryInstanceItKeptNoWritersAndPrunesEach) {
  prop_.readerDataLifecycleQos.autopurgeNowriterSamplesDelay = {1, 0};
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  PRESCstReaderCollatorRemoteWriterQueue *b = addWriter(2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  write(a, data(1, 1, 10));
  write(a, data(2, 2, 20));
  write(a, data(3, 3, 30));
  write(b, data(1, 3, 31));
  EXPECT_EQ(valuesOf(readAll()).size(), 3u);
  say("A wrote keys 1, 2, 3; B wrote key 3");
  removeWriter(a);
  for (uint8_t key : {1, 2, 3}) {
    PRESCstReaderCollatorRegisteredInstance *i = instanceOf(key);
    ASSERT_NE(i, nullptr);
    say("writer A gone: instance %u %s, %d samples", key, stateName(i->instanceState).c_str(), i->sampleCount);
  }
  EXPECT_EQ(instanceOf(1)->instanceState, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE);
  EXPECT_EQ(instanceOf(2)->instanceState, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE);
  EXPECT_EQ(instanceOf(3)->instanceState, PRES_ALIVE_INSTANCE_STATE);
  // The autopurge delay passes: both moved instances lose their samples.
  manual_.now.sec += 2;
  const QEXNtpTime now = manual_.now;
  PRESCstReaderCollator_pruneAndUpdate(collator_, &now, 0, 0, nullptr, PRES_CST_READER_COLLATOR_PRUNE_KIND_LIFESPAN,
                                       nullptr, 1, &readConditionState_, queryConditionState_);
  const std::vector<TakenSample> left = takeAll();
  for (const TakenSample &t : left) say("left: valid %d value %d %s", t.validData, t.value, stateName(t.instanceState).c_str());
  EXPECT_EQ(valuesOf(left), (std::vector<int32_t>{31})) << "only the instance writer B keeps alive has samples";
  for (uint8_t key : {1, 2}) {
    PRESCstReaderCollatorRegisteredInstance *i = instanceOf(key);
    EXPECT_TRUE(i == nullptr || i->sampleCount == 0) << "instance " << int(key) << " was not pruned";
  }
}

// Exclusive ownership of key 1 between a weak (10) and a strong (20) writer: the strong writer's
// sample takes the instance over, the weak writer's next one is dropped.
class OwnershipHarness : public StoreHarness {
 protected:
  void ownedByTheStrongWriter(QEXNtpTime deadline) {
    prop_.ownershipQos.kind = PRES_EXCLUSIVE_OWNERSHIP_QOS;
    prop_.deadlineQos.period = deadline;
    keepAll();
    ASSERT_TRUE(create());
    weak_ = addWriter(1, 10);
    strong_ = addWriter(2, 20);
    ASSERT_NE(weak_, nullptr);
    ASSERT_NE(strong_, nullptr);
    EXPECT_EQ(feed("weak(10)", weak_, data(1, 1, 1), nullptr, 10), (std::vector<int32_t>{1}));
    EXPECT_EQ(feed("strong(20)", strong_, data(1, 1, 2), nullptr, 20), (std::vector<int32_t>{2}));
    EXPECT_EQ(feed("weak(10)", weak_, data(2, 1, 3), nullptr, 10), (std::vector<int32_t>{})) << "not the owner";
  }
  PRESCstReaderCollatorRemoteWriterQueue *weak_ = nullptr;
  PRESCstReaderCollatorRemoteWriterQueue *strong_ = nullptr;
};

// The strongest writer owns the instance, and when it leaves the weaker writer's next sample is
// delivered.
TEST_F(OwnershipHarness, ExclusiveOwnershipFollowsTheStrongestWriterAndFallsBack) {
  ownedByTheStrongWriter(kInfinite);
  if (HasFatalFailure()) return;
  PRESCstReaderCollatorRemoteWriterQueue *weak = weak_;
  EXPECT_EQ(feed("strong(20)", strong_, data(2, 1, 4), nullptr, 20), (std::vector<int32_t>{4}));
  removeWriter(strong_);
  say("strong writer gone");
  EXPECT_EQ(feed("weak(10)", weak, data(3, 1, 5), nullptr, 10), (std::vector<int32_t>{5}));
  PRESCstReaderCollatorRegisteredInstance *i = instanceOf(1);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(MIGRtpsGuid_compare(&i->ownerGuid, &weak->writerGuid), 0);
}

// With a deadline, the strongest writer keeps the instance only while it writes in time: a missed
// deadline hands it to the next writer, and the strong writer takes it back when it writes again.
TEST_F(OwnershipHarness, ExclusiveOwnerThatMissesItsDeadlineLosesTheInstance) {
  ownedByTheStrongWriter(QEXNtpTime{1, 0});
  if (HasFatalFailure()) return;
  PRESCstReaderCollatorRemoteWriterQueue *weak = weak_;
  PRESCstReaderCollatorRemoteWriterQueue *strong = strong_;
  manual_.now.sec += 2;
  PRESCstReaderCollatorRegisteredInstance *instance = instanceOf(1);
  ASSERT_NE(instance, nullptr);
  QEXNtpTime next{};
  const QEXNtpTime now = manual_.now;
  EXPECT_EQ(PRESCstReaderCollator_checkInstanceDeadline(collator_, &next, &now, instance), 1);
  say("deadline missed 2 s later: owner is writer %u", instance->ownerGuid.prefix.instanceId);
  EXPECT_EQ(feed("weak(10)", weak, data(3, 1, 4), nullptr, 10), (std::vector<int32_t>{4})) << "the owner missed";
  EXPECT_EQ(MIGRtpsGuid_compare(&instance->ownerGuid, &weak->writerGuid), 0);
  EXPECT_EQ(feed("strong(20)", strong, data(2, 1, 5), nullptr, 20), (std::vector<int32_t>{5})) << "stronger again";
  EXPECT_EQ(MIGRtpsGuid_compare(&instance->ownerGuid, &strong->writerGuid), 0);
}

// A keyed reader with a 1 s deadline: the instance misses it twice, each time the next deadline
// counts from the miss.
TEST_F(StoreHarness, DeadlineMissedTwice) {
  prop_.deadlineQos.period = {1, 0};
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  write(a, data(1, 1, 1));
  auto check = [&]() {
    int misses = 0;
    QEXNtpTime earliest = kInfinite;
    for (PRESCstReaderCollatorRegisteredInstance *i : instances()) {
      QEXNtpTime next{};
      const QEXNtpTime now = manual_.now;
      misses += PRESCstReaderCollator_checkInstanceDeadline(collator_, &next, &now, i);
      if (QEXNtpTime_compare(next, earliest) < 0) earliest = next;
    }
    say("at %d.%03u s: %d missed, next deadline %d.%03u s", manual_.now.sec,
        static_cast<unsigned>((static_cast<uint64_t>(manual_.now.frac) * 1000) >> 32), misses, earliest.sec,
        static_cast<unsigned>((static_cast<uint64_t>(earliest.frac) * 1000) >> 32));
    return std::make_pair(misses, earliest);
  };
  const QEXNtpTime start = manual_.now;
  EXPECT_EQ(check().first, 0);
  manual_.now = {start.sec + 1, 0x80000000u};  // 1.5 s later
  auto [first, next1] = check();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(next1.sec, start.sec + 2);
  EXPECT_EQ(next1.frac, 0x80000000u);
  manual_.now = {start.sec + 2, 0x40000000u};  // before the next deadline
  EXPECT_EQ(check().first, 0);
  manual_.now = {start.sec + 2, 0xC0000000u};
  EXPECT_EQ(check().first, 1);
}


// A stand-in content filter: passes even values, or (per instance) even key octets; counts its
// evaluations.
struct EvenFilter {
  PRESContentFilterPolicy policy{};
  int evaluations = 0;
  bool byKey = false;
  explicit EvenFilter(bool perInstance) : byKey(perInstance) {
    policy.filterData = this;
    policy.doFilter = 1;
    policy.evaluate = [](void *data, void *, const void *sample, const void *) -> int {
      auto *me = static_cast<EvenFilter *>(data);
      ++me->evaluations;
      const auto *s = static_cast<const TestTypeSample *>(sample);
      return me->byKey ? (s->key[0] % 2 == 0) : (s->value % 2 == 0);
    };
    policy.isInstanceFilter = [](void *data, void *) -> int { return static_cast<EvenFilter *>(data)->byKey ? 1 : 0; };
  }
};

TEST_F(StoreHarness, ContentFilterDropsFailingSamplesAndCachesPerInstance) {
  keepAll();
  EvenFilter filter(false);
  ASSERT_TRUE(create(&filter.policy));
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  for (int32_t v = 1; v <= 4; ++v) write(a, data(v, static_cast<uint8_t>(v), v));
  std::vector<int32_t> values = valuesOf(takeAll());
  say("values 1..4 through an even-value filter: %s, %d evaluations", list(values).c_str(), filter.evaluations);
  EXPECT_EQ(values, (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(filter.evaluations, 4);
  PRESPsDataReaderCacheStatus stats{};
  PRESCstReaderCollator_getStatistics(collator_, &stats, 0, 0);
  EXPECT_EQ(stats.contentFilteredSampleCount, 2);
  destroyCollator();

  EvenFilter perInstance(true);
  ASSERT_TRUE(create(&perInstance.policy));
  a = addWriter(1);
  ASSERT_NE(a, nullptr);
  write(a, data(1, 2, 10));
  write(a, data(2, 2, 11));
  write(a, data(3, 3, 12));
  write(a, data(4, 3, 13));
  values = valuesOf(takeAll());
  say("keys 2, 2, 3, 3 through a per-instance even-key filter: %s, %d evaluations", list(values).c_str(),
      perInstance.evaluations);
  EXPECT_EQ(values, (std::vector<int32_t>{10, 11}));
  EXPECT_EQ(perInstance.evaluations, 2) << "one evaluation per instance";
}

// A coherent set whose filtered-out samples would not fit the instance limit: only the passing
// samples count, and the set is committed whole.
TEST_F(StoreHarness, CoherentSetCountsOnlyTheSamplesThatPassTheFilter) {
  makeReliable();
  keepAll();
  prop_.presentationQos.coherentAccess = 1;
  prop_.maxSamplesPerInstance = 1;
  EvenFilter filter(false);
  ASSERT_TRUE(create(&filter.policy));
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  auto inSet = [&](int64_t sn, int64_t set, int32_t value) {
    DataSpec spec = data(sn, 5, value);
    spec.extraQos.coherentSet(set);
    return spec;
  };
  feed("A", a, inSet(1, 1, 1));
  feed("A", a, inSet(2, 1, 2));
  StoreOutcome o;
  EXPECT_EQ(feed("A", a, inSet(3, 3, 3), &o), (std::vector<int32_t>{2})) << "one passing sample fits the limit of 1";
  EXPECT_EQ(o.lostCount, 0);
}


// The last writer of an instance unregisters it: NOT_ALIVE_NO_WRITERS, while another writer keeps
// its own instance ALIVE; a dispose-and-unregister moves a second instance to DISPOSED.
TEST_F(StoreHarness, UnregisterByTheLastWriterMakesTheInstanceNoWriters) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  PRESCstReaderCollatorRemoteWriterQueue *b = addWriter(2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  write(a, data(1, 1, 10));
  write(b, data(1, 1, 11));
  write(a, data(2, 2, 20));
  say("A unregisters key 1: %s", outcome(write(a, lifecycleSpec(3, 1, kStatusUnregistered))).c_str());
  EXPECT_EQ(instanceOf(1)->instanceState, PRES_ALIVE_INSTANCE_STATE) << "B still writes key 1";
  say("B unregisters key 1: %s", outcome(write(b, lifecycleSpec(2, 1, kStatusUnregistered))).c_str());
  EXPECT_EQ(instanceOf(1)->instanceState, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE);
  say("A disposes and unregisters key 2: %s",
      outcome(write(a, lifecycleSpec(4, 2, kStatusDisposed | kStatusUnregistered))).c_str());
  EXPECT_EQ(instanceOf(2)->instanceState, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
  for (uint8_t key : {1, 2}) say("instance %u: %s", key, stateName(instanceOf(key)->instanceState).c_str());
  std::vector<TakenSample> taken = takeAll();
  std::vector<int32_t> values = valuesOf(taken);
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<int32_t>{11, 20}));
  for (const TakenSample &t : taken) {
    if (t.validData && t.value == 11) {
      EXPECT_EQ(t.instanceState, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE);
    }
    if (t.validData && t.value == 20) {
      EXPECT_EQ(t.instanceState, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
    }
  }
}


// Virtual reliability: every sample passes through its virtual writer's queue of virtual samples
// before it becomes visible; a best-effort and a reliable writer each hold their samples there and
// give them back, and no count goes below zero.
TEST_F(StoreHarness, VirtualQueuesHoldAndReleaseEverySampleOnce) {
  RecordingReaderQueueListener listener;
  listener_ = &listener;
  keepAll();
  prop_.virtualReliabilityKind = PRES_RELIABLE_VIRTUAL_RELIABILITY;
  for (bool reliableReader : {false, true}) {
    SCOPED_TRACE(reliableReader ? "reliable" : "best effort");
    destroyCollator();
    prop_.reliabilityQos.kind = reliableReader ? PRES_RELIABLE_RELIABILITY_QOS : PRES_BEST_EFFORT_RELIABILITY_QOS;
    ASSERT_TRUE(create());
    PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
    ASSERT_NE(a, nullptr);
    std::vector<int32_t> seen;
    for (int64_t sn = 1; sn <= 3; ++sn) {
      const StoreOutcome o = write(a, data(sn, static_cast<uint8_t>(sn), static_cast<int32_t>(sn)));
      const std::vector<int32_t> taken = valuesOf(takeAll());
      seen.insert(seen.end(), taken.begin(), taken.end());
      say("%s writer, virtual reliability: sn %lld %s; held %d, in virtual samples %d, collator samples %d",
          reliableReader ? "reliable" : "best-effort", static_cast<long long>(sn), outcome(o).c_str(),
          a->heldSampleCount, a->virtualQueueSampleCount, collator_->_sampleCount);
      EXPECT_GE(a->heldSampleCount, 0);
      EXPECT_GE(a->virtualQueueSampleCount, 0);
      EXPECT_GE(collator_->_sampleCount, 0);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(a->heldSampleCount, 0);
    EXPECT_EQ(collator_->_sampleCount, 0);

    // Two physical writers of one virtual writer: each virtual number is delivered once.
    const MIGRtpsGuid virtualGuid = guidOf(60, 0x000003C2u);
    PRESCstReaderCollatorRemoteWriterQueue *p1 = addWriter(5, 0, kInfinite, {0}, nullptr, &virtualGuid);
    PRESCstReaderCollatorRemoteWriterQueue *p2 = addWriter(6, 0, kInfinite, {0}, nullptr, &virtualGuid);
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    std::vector<int32_t> relayed;
    for (int64_t sn = 1; sn <= 2; ++sn) {
      for (PRESCstReaderCollatorRemoteWriterQueue *p : {p1, p2}) {
        write(p, data(sn, static_cast<uint8_t>(60 + sn), static_cast<int32_t>(100 + sn)));
        const std::vector<int32_t> taken = valuesOf(takeAll());
        relayed.insert(relayed.end(), taken.begin(), taken.end());
      }
    }
    say("virtual sn 1 and 2 each through two physical writers: delivered %s", list(relayed).c_str());
    EXPECT_EQ(relayed, (std::vector<int32_t>{101, 102}));
    EXPECT_GE(p1->heldSampleCount, 0);
    EXPECT_GE(p2->heldSampleCount, 0);
    removeWriter(p1);
    removeWriter(p2);
    EXPECT_EQ(collator_->_sampleCount, 0);
  }
}


// The protocol gives a writer up and finds it again: its ALIVE instances become
// NOT_ALIVE_NO_WRITERS with a pseudo-sample, a DISPOSED one stays DISPOSED, and a second
// deactivation or activation changes nothing.
TEST_F(StoreHarness, DeactivatingTheLastActiveWriterMakesItsAliveInstancesNoWriters) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  write(a, data(1, 1, 10));
  write(a, data(2, 2, 20));
  write(a, lifecycleSpec(3, 2, kStatusDisposed));
  takeAll();
  const QEXNtpTime now = manual_.now;
  EXPECT_EQ(PRESCstReaderCollator_inactivateRemoteWriterQueue(collator_, a, &readConditionState_,
                                                              queryConditionState_, &now, &now),
            1);
  say("writer A given up: instance 1 %s, instance 2 %s", stateName(instanceOf(1)->instanceState).c_str(),
      stateName(instanceOf(2)->instanceState).c_str());
  EXPECT_EQ(instanceOf(1)->instanceState, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE);
  EXPECT_EQ(instanceOf(2)->instanceState, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
  EXPECT_EQ(PRESCstReaderCollator_inactivateRemoteWriterQueue(collator_, a, &readConditionState_,
                                                              queryConditionState_, &now, &now),
            0)
      << "an inactive queue changes nothing";
  const std::vector<TakenSample> pseudo = takeAll();
  ASSERT_EQ(pseudo.size(), 1u) << "one NOT_ALIVE_NO_WRITERS pseudo-sample for instance 1";
  EXPECT_FALSE(pseudo[0].validData);
  EXPECT_EQ(pseudo[0].instanceState, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE);
  PRESCstReaderCollator_activateRemoteWriterQueue(collator_, a);
  PRESCstReaderCollator_activateRemoteWriterQueue(collator_, a);
  EXPECT_EQ(instanceOf(1)->activeWriterCount, 1) << "activated once however often asked";
  EXPECT_EQ(write(a, data(4, 1, 11)).dataAvailable, 1);
  EXPECT_EQ(instanceOf(1)->instanceState, PRES_ALIVE_INSTANCE_STATE);
  EXPECT_EQ(instanceOf(1)->noWritersGeneration, 1);
}

// Each policy at its edge, one row each: the property it needs and what is fed and seen. Every
// row runs on a fresh collator with the default property and KEEP_ALL history.
class PolicyEdges : public StoreHarness {
 protected:
  void pruneLifespans() {
    const QEXNtpTime now = manual_.now;
    PRESCstReaderCollator_pruneAndUpdate(collator_, &now, 0, 0, nullptr, PRES_CST_READER_COLLATOR_PRUNE_KIND_LIFESPAN,
                                         nullptr, 1, &readConditionState_, queryConditionState_);
  }
  // The deadlines the instance of each key missed now.
  std::vector<int> deadlinesMissed(std::initializer_list<uint8_t> keys) {
    std::vector<int> out;
    for (uint8_t key : keys) {
      PRESCstReaderCollatorRegisteredInstance *i = instanceOf(key);
      EXPECT_NE(i, nullptr) << "key " << int(key);
      if (i == nullptr) return out;
      QEXNtpTime next{};
      const QEXNtpTime now = manual_.now;
      out.push_back(PRESCstReaderCollator_checkInstanceDeadline(collator_, &next, &now, i));
    }
    return out;
  }
  // A writer that unregisters the instance of key 1 it alone wrote (NOT_ALIVE_NO_WRITERS; its
  // samples not taken, so the instance stays), then disposes of it.
  int32_t disposedAfterUnregister() {
    PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
    EXPECT_NE(w, nullptr);
    if (w == nullptr) return 0;
    write(w, data(1, 1, 1));
    write(w, lifecycleSpec(2, 1, kStatusUnregistered));
    EXPECT_EQ(instanceOf(1)->instanceState, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE);
    write(w, lifecycleSpec(3, 1, kStatusDisposed));
    say("unregistered, then disposed: %s", stateName(instanceOf(1)->instanceState).c_str());
    return instanceOf(1)->instanceState;
  }
};

TEST_F(PolicyEdges, EachPolicyAtItsEdge) {
  struct Row {
    const char *name;
    std::function<void(PRESCstReaderCollatorProperty *)> configure;
    std::function<void()> run;
  };
  const Row rows[] = {
      {"exclusive ownership: of two writers of equal strength the one of the smaller GUID owns",
       [](PRESCstReaderCollatorProperty *p) { p->ownershipQos.kind = PRES_EXCLUSIVE_OWNERSHIP_QOS; },
       [this] {
         PRESCstReaderCollatorRemoteWriterQueue *larger = addWriter(2, 10);
         PRESCstReaderCollatorRemoteWriterQueue *smaller = addWriter(1, 10);
         ASSERT_TRUE(larger != nullptr && smaller != nullptr);
         EXPECT_EQ(feed("writer 2 (10)", larger, data(1, 1, 1), nullptr, 10), (std::vector<int32_t>{1}));
         EXPECT_EQ(feed("writer 1 (10)", smaller, data(1, 1, 2), nullptr, 10), (std::vector<int32_t>{2}))
             << "the smaller GUID takes the instance over";
         EXPECT_EQ(feed("writer 2 (10)", larger, data(2, 1, 3), nullptr, 10), (std::vector<int32_t>{}))
             << "the larger GUID does not take it back";
         EXPECT_EQ(feed("writer 1 (10)", smaller, data(2, 1, 4), nullptr, 10), (std::vector<int32_t>{4}));
       }},
      {"lifespan: a sample expires exactly when its lifespan has passed since its commit, for the prune and "
       "for a read",
       nullptr,
       [this] {
         PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1, 0, QEXNtpTime{1, 0});
         ASSERT_NE(w, nullptr);
         manual_.now = {100, 0};
         write(w, data(1, 1, 1));
         manual_.now = {100, 0x80000000u};
         write(w, data(2, 2, 2));
         manual_.now = {100, 0xFFFFFFFFu};
         pruneLifespans();
         EXPECT_EQ(collator_->_polledSampleCount, 2) << "a fraction before the first expires";
         manual_.now = {101, 0};
         pruneLifespans();
         EXPECT_EQ(collator_->_polledSampleCount, 1) << "the prune at the first's expiration time";
         EXPECT_EQ(valuesOf(readAll()), (std::vector<int32_t>{2}));
         manual_.now = {101, 0x80000000u};
         EXPECT_TRUE(readAll().empty()) << "a read at the second's expiration time";
       }},
      {"time-based filter: a sample nearer than the minimum separation is filtered, one at it passes",
       [](PRESCstReaderCollatorProperty *p) { p->timeBasedFilterQos.minimumSeparation = {1, 0}; },
       [this] {
         PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
         ASSERT_NE(w, nullptr);
         manual_.now = {100, 0};
         EXPECT_EQ(feed("at 100 s", w, data(1, 1, 1)), (std::vector<int32_t>{1}));
         manual_.now = {100, 0x80000000u};
         EXPECT_EQ(feed("at 100.5 s", w, data(2, 1, 2)), (std::vector<int32_t>{}));
         EXPECT_EQ(collator_->_statistics->timeFilteredSampleCount, 1);
         manual_.now = {101, 0};
         EXPECT_EQ(feed("at 101 s", w, data(3, 1, 3)), (std::vector<int32_t>{3}));
       }},
      {"deadline: only an alive instance misses its deadline",
       [](PRESCstReaderCollatorProperty *p) { p->deadlineQos.period = {1, 0}; },
       [this] {
         PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
         ASSERT_NE(w, nullptr);
         write(w, data(1, 1, 1));
         write(w, data(2, 2, 2));
         write(w, data(3, 3, 3));
         write(w, lifecycleSpec(4, 2, kStatusDisposed));
         write(w, lifecycleSpec(5, 3, kStatusUnregistered));
         manual_.now.sec += 5;
         EXPECT_EQ(deadlinesMissed({1, 2, 3}), (std::vector<int>{1, 0, 0}))
             << "alive, NOT_ALIVE_DISPOSED, NOT_ALIVE_NO_WRITERS";
       }},
      {"dispose propagation off: a dispose leaves an instance without writers NOT_ALIVE_NO_WRITERS",
       [](PRESCstReaderCollatorProperty *p) { p->propagateDisposeOfUnregisteredInstances = 0; },
       [this] { EXPECT_EQ(disposedAfterUnregister(), PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE); }},
      {"dispose propagation on: a dispose takes an instance without writers to NOT_ALIVE_DISPOSED",
       [](PRESCstReaderCollatorProperty *p) { p->propagateDisposeOfUnregisteredInstances = 1; },
       [this] { EXPECT_EQ(disposedAfterUnregister(), PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    say("-- %s", row.name);
    destroyCollator();
    resetProperty();
    keepAll();
    if (row.configure) row.configure(&prop_);
    ASSERT_TRUE(create());
    row.run();
  }
}

}  // namespace
}  // namespace korvane::test
