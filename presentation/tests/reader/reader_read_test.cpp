// A keyed reader's read and take over its own collator and its topic queries' collators, on a
// real service: the reader's own samples before those of each topic query, instances found in
// any store, the next instance as the smallest handle over all stores, the data-available flags
// cleared by every form, the loan's return (also when the retried commit cannot be posted), the
// refusal of handles that are not 16 octets long, the state masks of read and take, the copy into
// caller memory, the next-sample forms, and the instance look-up, key and own handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "containers/passive_generator.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/conditions/condition.h"
#include "presentation/entity.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/reader/group_sample_list.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/reader_read.h"
#include "presentation/reader/reader_timed_events.h"
#include "presentation/reader/sample_info.h"
#include "presentation/reader/topic_query.h"
#include "presentation/reader/topic_query_queue_info.h"
#include "presentation/service/events/service_events.h"
#include "presentation/tests/fixtures/reader_fixture.h"
#include "presentation/tests/service/service_entity_fixture.h"
#include "protocol/facade.h"

namespace korvane::test {
namespace {

constexpr uint32_t ANY = 0xFFFFFFFFu;
constexpr int32_t NO_INSTANCE = 0x020D1009;

// One lent sample: its key octet, value and states.
struct Got {
  uint8_t key = 0;
  int32_t value = 0;
  int32_t sampleState = 0;
  bool operator==(const Got &o) const { return key == o.key && value == o.value; }
};

// A loan and what it lent.
struct Loan {
  int result = 0;
  int failReason = 0;
  void **data = nullptr;
  PRESSampleInfo **info = nullptr;
  int32_t dataCount = -1;
  int32_t infoCount = -1;
  std::vector<Got> got() const {
    std::vector<Got> out;
    for (int32_t i = 0; i < infoCount; ++i) {
      const auto *sample = static_cast<const TestTypeSample *>(data[i]);
      out.push_back({sample->key[0], sample->value, info[i]->sample_state});
    }
    return out;
  }
  std::vector<int32_t> values() const {
    std::vector<int32_t> out;
    for (const Got &g : got()) out.push_back(g.value);
    return out;
  }
};

class ReaderReadTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    // Topic queries make their stores from the reader's record, which names the reader's enabled
    // topic and its keyed type.
    ASSERT_EQ(1, enable(participant_)) << log_.text();
    int failReason = 0;
    ASSERT_EQ(1, PRESTopic_enable(topic_, &failReason, worker_)) << log_.text();
    me()->topicTypeWR = topic_->topicTypeWR;
    reader()->_typePlugin = &type_.plugin;
    reader()->endpointData = type_.endpointData();
    // Every store keeps all samples of an instance.
    reader()->_history.kind = PRES_KEEP_ALL_HISTORY_QOS;
    ASSERT_NE(nullptr, remakeCollator(reader_, [](PRESCstReaderCollatorProperty &property) {
      property.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
    }));
  }
  void TearDown() override {
    if (service_ != nullptr && reader_ != nullptr) {
      int failReason = 0;
      for (PRESTopicQuery *q : queries_) {
        EXPECT_EQ(1, PRESPsReader_deleteTopicQuery(me(), &failReason, q, worker_)) << log_.text();
      }
      queries_.clear();
    }
    ReaderFixture::TearDown();
  }

  PRESPsReader *me() { return reinterpret_cast<PRESPsReader *>(reader_); }

  // A new enabled topic query of the reader, its store a collator.
  PRESCstReaderCollator *addTopicQuery(uint8_t id) {
    PRESTopicQuerySelection selection;
    PRESTopicQuerySelection_initialize(&selection);
    PRESOctetGuid guid{};
    for (int i = 0; i < 16; ++i) guid.value[i] = static_cast<uint8_t>(0x30 + i);
    guid.value[15] = id;
    PRESTopicQuery *q = PRESPsReader_createTopicQuery(me(), &guid, &selection, worker_);
    EXPECT_NE(nullptr, q) << log_.text();
    if (q == nullptr) return nullptr;
    queries_.push_back(q);
    EXPECT_EQ(1, PRESTopicQuery_enable(q, worker_)) << log_.text();
    return static_cast<PRESCstReaderCollator *>(PRESTopicQuery_getQueue(q));
  }

  // Stores a DATA of key and value in the store, from a writer of its own, in sequence order.
  void put(PRESCstReaderCollator *store, uint8_t key, int32_t value) {
    PRESCstReaderCollatorRemoteWriterQueue *&queue = writerQueues_[store];
    if (queue == nullptr) {
      const MIGRtpsGuid writer = guidOf(static_cast<uint32_t>(writerQueues_.size()) + 40, 0x00000102u);
      const PRESLifespanQosPolicy lifespan = {kInfinite};
      const PRESServiceQosPolicy serviceQos = {0};
      const PRESPresentationQosPolicy presentation{};
      int reason = 0;
      queue = PRESCstReaderCollator_getRemoteWriterQueue(store, &reason, nullptr, &writer, nullptr, nullptr, &lifespan,
                                                         nullptr, &serviceQos, nullptr, &presentation, nullptr, 0);
      ASSERT_NE(nullptr, queue) << std::hex << reason << log_.text();
    }
    const int64_t sn = ++nextSn_[store];
    const REDASequenceNumber first = snOf(sn), next = snOf(sn + 1);
    const bool reliable = store->_property.reliabilityQos.kind == PRES_RELIABLE_RELIABILITY_QOS;
    const QEXNtpTime t = now();
    int dataAvailable = 0;
    int32_t lost = 0, lostReason = 0, rejected = 0, rejectedReason = 0;
    PRESTypePluginInstanceHandle rejectedHandle{};
    uint32_t readState = 0;
    uint32_t queryState[33] = {};
    ASSERT_EQ(1, PRESCstReaderCollator_newData(store, &dataAvailable, &lost, &lostReason, &rejected, &rejectedReason,
                                               &rejectedHandle, nullptr, queue, reliable ? &first : nullptr,
                                               reliable ? &next : nullptr, 1, &sample(sn, key, value), nullptr,
                                               nullptr, 0, -1, &t, &t, &readState, queryState, worker_))
        << log_.text();
    ASSERT_EQ(0, rejected) << log_.text();
  }

  PRESTypePluginInstanceHandle handleOf(PRESCstReaderCollator *store, uint8_t key) {
    auto data = makeTestSample(key, 0);
    PRESTypePluginInstanceHandle h{};
    EXPECT_EQ(1, PRESCstReaderCollator_lookupInstance(store, data.get(), &h));
    return h;
  }

  Loan readOrTake(bool take, int32_t max = -1, uint32_t s = ANY, uint32_t v = ANY, uint32_t i = ANY) {
    Loan l;
    l.result = (take ? PRESPsReader_take : PRESPsReader_read)(me(), &l.failReason, &l.data, &l.dataCount, &l.info,
                                                              &l.infoCount, max, s, v, i, worker_);
    return l;
  }
  Loan instance(bool take, const PRESTypePluginInstanceHandle &h, int *storeFailReason = nullptr,
                uint32_t streamKinds = 0xFF) {
    Loan l;
    int storeReason = 0;
    l.result = PRESPsReader_readOrTakeInstanceI(me(), storeFailReason != nullptr ? storeFailReason : &storeReason,
                                                &l.failReason, &l.data, &l.dataCount, &l.info, &l.infoCount,
                                                take ? 1 : 0, -1, &h, ANY, ANY, ANY, streamKinds, -1, worker_);
    return l;
  }
  Loan nextInstance(bool take, const PRESTypePluginInstanceHandle &h) {
    Loan l;
    l.result = (take ? PRESPsReader_takeNextInstance : PRESPsReader_readNextInstance)(
        me(), &l.failReason, &l.data, &l.dataCount, &l.info, &l.infoCount, -1, &h, ANY, ANY, ANY, worker_);
    return l;
  }
  void finish(Loan &l, int32_t retry = 1) {
    PRESPsReader_finish(me(), l.data, l.dataCount, l.info, l.infoCount, retry, worker_);
    l = Loan{};
  }

  // What each store holds of the pools a loan draws on: the pointer arrays and the infos.
  static std::pair<int32_t, int32_t> inUse(PRESCstReaderCollator *store) {
    REDAFastBufferPoolInfo arrays{}, infos{};
    REDAFastBufferPool_getInfo(store->_ptrArrayPool, &arrays);
    REDAFastBufferPool_getInfo(store->_infoPool, &infos);
    return {arrays.buffersInUse, infos.buffersInUse};
  }
  // Every store's pools as before the first loan, and no loans outstanding.
  void expectLoansReturned(const std::vector<PRESCstReaderCollator *> &stores) {
    for (PRESCstReaderCollator *s : stores) {
      EXPECT_EQ(0, PRESCstReaderCollator_hasOutstandingLoans(s));
      EXPECT_EQ(baseline_[s], inUse(s)) << "pools of store " << s;
    }
  }
  void recordBaseline(const std::vector<PRESCstReaderCollator *> &stores) {
    for (PRESCstReaderCollator *s : stores) baseline_[s] = inUse(s);
  }

  std::vector<PRESTopicQuery *> queries_;
  std::map<PRESCstReaderCollator *, PRESCstReaderCollatorRemoteWriterQueue *> writerQueues_;
  std::map<PRESCstReaderCollator *, int64_t> nextSn_;
  std::map<PRESCstReaderCollator *, std::pair<int32_t, int32_t>> baseline_;
};

// The reader's own samples come first, then each topic query's in creation order; the limit ends
// the walk, and -1 stands for the reader's maximum samples per read. Every loan comes back.
TEST_F(ReaderReadTest, OwnStoreBeforeTopicQueryStoresUntilTheLimit) {
  PRESCstReaderCollator *first = addTopicQuery(1);
  PRESCstReaderCollator *second = addTopicQuery(2);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  recordBaseline({collator(), first, second});
  put(second, 3, 30);
  put(first, 2, 20);
  put(collator(), 1, 10);
  put(collator(), 1, 11);

  Loan all = readOrTake(false);
  ASSERT_EQ(1, all.result) << log_.text();
  EXPECT_EQ((std::vector<int32_t>{10, 11, 20, 30}), all.values());
  EXPECT_EQ(all.dataCount, all.infoCount);
  finish(all);

  Loan three = readOrTake(true, 3);
  ASSERT_EQ(1, three.result) << log_.text();
  EXPECT_EQ((std::vector<int32_t>{10, 11, 20}), three.values());
  finish(three);
  EXPECT_EQ(1, second->_polledSampleCount) << "the second topic query's store was not reached";

  put(collator(), 1, 12);
  put(collator(), 1, 13);
  reader()->_readerResourceLimits.maxSamplesPerRead = 2;
  Loan limited = readOrTake(true, -1);
  ASSERT_EQ(1, limited.result) << log_.text();
  EXPECT_EQ((std::vector<int32_t>{12, 13}), limited.values());
  finish(limited);
  expectLoansReturned({collator(), first, second});
}

// Stream kinds choose the stores: bit 0 the reader's own, bit 1 the topic queries'; 0 reads none
// and still succeeds.
TEST_F(ReaderReadTest, StreamKindsSelectTheStores) {
  PRESCstReaderCollator *query = addTopicQuery(1);
  ASSERT_NE(nullptr, query);
  put(collator(), 1, 10);
  put(query, 2, 20);
  const struct {
    uint32_t streamKinds;
    std::vector<int32_t> values;
  } rows[] = {{0x1, {10}}, {0x2, {20}}, {0x3, {10, 20}}, {0x0, {}}};
  for (const auto &row : rows) {
    Loan l;
    ASSERT_EQ(1, PRESPsReader_readOrTakeI(me(), &l.failReason, &l.data, &l.dataCount, &l.info, &l.infoCount, 0, -1,
                                          ANY, ANY, ANY, row.streamKinds, -1, nullptr, worker_))
        << log_.text();
    EXPECT_EQ(row.values, l.values()) << "stream kinds " << row.streamKinds;
    if (row.values.empty()) {
      EXPECT_TRUE(l.data == nullptr && l.info == nullptr);
    }
    finish(l);
  }
}

// An instance held only by a topic query's store is found there; one that no store holds fails
// with no-such-instance; a store the stream kinds skip still counts as having the instance it
// has registered.
TEST_F(ReaderReadTest, InstanceFoundOnlyInATopicQueryStore) {
  PRESCstReaderCollator *query = addTopicQuery(1);
  ASSERT_NE(nullptr, query);
  recordBaseline({collator(), query});
  put(collator(), 1, 10);
  put(query, 2, 20);
  put(query, 2, 21);
  const PRESTypePluginInstanceHandle only = handleOf(query, 2);
  ASSERT_NE(0, only.isValid);

  PRESTypePluginInstanceHandle nowhere = only;
  nowhere.keyHash[0] ^= 0xFF;
  log_.clear();
  // Both stores hold samples, neither of that instance.
  Loan missing = instance(false, nowhere);
  EXPECT_EQ(0, missing.result);
  EXPECT_EQ(NO_INSTANCE, missing.failReason);
  EXPECT_TRUE(missing.data == nullptr && missing.info == nullptr);
  EXPECT_TRUE(log_.contains("collator no such instance")) << log_.text();

  Loan l = instance(true, only);
  ASSERT_EQ(1, l.result) << log_.text();
  EXPECT_EQ((std::vector<int32_t>{20, 21}), l.values());
  finish(l);

  Loan skipped = instance(false, only, nullptr, 0x1);
  EXPECT_EQ(1, skipped.result) << "registered in the skipped store" << log_.text();
  EXPECT_EQ(0, skipped.infoCount);
  finish(skipped);

  expectLoansReturned({collator(), query});
}

// The next instance is the smallest handle after the given one over every store: walking from the
// nil handle meets every instance once, in handle order, whichever store holds it.
TEST_F(ReaderReadTest, NextInstanceTakesTheSmallestHandleAcrossStores) {
  PRESCstReaderCollator *query = addTopicQuery(1);
  ASSERT_NE(nullptr, query);
  recordBaseline({collator(), query});
  struct Held {
    PRESCstReaderCollator *store;
    uint8_t key;
  };
  const Held held[] = {{collator(), 5}, {query, 2}, {collator(), 9}, {query, 7}, {query, 1}};
  std::vector<std::pair<std::vector<uint8_t>, uint8_t>> expected;
  for (const Held &h : held) {
    put(h.store, h.key, h.key * 10);
    const PRESTypePluginInstanceHandle handle = handleOf(h.store, h.key);
    expected.push_back({std::vector<uint8_t>(handle.keyHash, handle.keyHash + 16), h.key});
  }
  std::sort(expected.begin(), expected.end());

  PRESTypePluginInstanceHandle next{};
  PRESPsReader_getNextInstanceHandle(reader(), &next, &PRES_CST_READER_COLLATOR_NIL_HANDLE);
  EXPECT_EQ(0, std::memcmp(next.keyHash, expected.front().first.data(), 16));

  std::vector<uint8_t> order;
  PRESTypePluginInstanceHandle previous = PRES_CST_READER_COLLATOR_NIL_HANDLE;
  for (size_t round = 0; round <= expected.size(); ++round) {
    Loan l = nextInstance(false, previous);
    ASSERT_EQ(1, l.result) << log_.text();
    if (l.infoCount == 0) break;
    order.push_back(l.got().front().key);
    previous = l.info[0]->instance_handle;
    finish(l);
  }
  std::vector<uint8_t> keys;
  for (const auto &e : expected) keys.push_back(e.second);
  EXPECT_EQ(keys, order);

  // Past the last instance: success without samples.
  Loan past = nextInstance(true, previous);
  EXPECT_EQ(1, past.result);
  EXPECT_EQ(0, past.infoCount);
  finish(past);
  expectLoansReturned({collator(), query});
}

// Every form of read and take ends the reader's data-available and its subscriber's
// data-on-readers status, also when it finds nothing.
TEST_F(ReaderReadTest, EveryReadAndTakeClearsTheDataAvailableFlagsAlsoWhenEmpty) {
  PRESCstReaderCollator *query = addTopicQuery(1);
  ASSERT_NE(nullptr, query);
  put(query, 4, 40);
  const PRESTypePluginInstanceHandle held = handleOf(query, 4);
  PRESPsReaderGroup *group = me()->_group;
  ASSERT_NE(nullptr, group);
  using Form = std::function<int()>;
  Loan l;
  int storeReason = 0;
  TestTypeSample into{};
  PRESSampleInfo intoInfo{};
  int valid = 0;
  const struct {
    const char *name;
    Form run;
  } forms[] = {
      {"read", [&] { return PRESPsReader_read(me(), &l.failReason, &l.data, &l.dataCount, &l.info, &l.infoCount, -1,
                                              ANY, ANY, ANY, worker_); }},
      {"take", [&] { return PRESPsReader_take(me(), &l.failReason, &l.data, &l.dataCount, &l.info, &l.infoCount, -1,
                                              ANY, ANY, ANY, worker_); }},
      {"readInstance", [&] { return PRESPsReader_readInstance(me(), &storeReason, &l.failReason, &l.data, &l.dataCount,
                                                              &l.info, &l.infoCount, -1, &held, ANY, ANY, ANY,
                                                              worker_); }},
      {"takeInstance", [&] { return PRESPsReader_takeInstance(me(), &storeReason, &l.failReason, &l.data, &l.dataCount,
                                                              &l.info, &l.infoCount, -1, &held, ANY, ANY, ANY,
                                                              worker_); }},
      {"readNextInstance",
       [&] { return PRESPsReader_readNextInstance(me(), &l.failReason, &l.data, &l.dataCount, &l.info, &l.infoCount,
                                                  -1, &PRES_CST_READER_COLLATOR_NIL_HANDLE, ANY, ANY, ANY, worker_); }},
      {"takeNextInstance",
       [&] { return PRESPsReader_takeNextInstance(me(), &l.failReason, &l.data, &l.dataCount, &l.info, &l.infoCount,
                                                  -1, &PRES_CST_READER_COLLATOR_NIL_HANDLE, ANY, ANY, ANY, worker_); }},
      {"readNextSample", [&] { return PRESPsReader_readNextSample(me(), &valid, &into, &intoInfo, worker_); }},
      {"takeNextSample", [&] { return PRESPsReader_takeNextSample(me(), &valid, &into, &intoInfo, worker_); }},
  };
  for (const auto &form : forms) {
    me()->_dataAvailablePending = 1;
    group->_dataOnReadersPending = 1;
    me()->_parent.parent.statusCondition.triggeredStatuses |= PRES_DATA_AVAILABLE_STATUS;
    group->_parent._parent.statusCondition.triggeredStatuses |= PRES_DATA_ON_READERS_STATUS;
    EXPECT_EQ(1, form.run()) << form.name << log_.text();
    EXPECT_EQ(0, me()->_dataAvailablePending) << form.name;
    EXPECT_EQ(0, group->_dataOnReadersPending) << form.name;
    EXPECT_EQ(0u, me()->_parent.parent.statusCondition.triggeredStatuses & PRES_DATA_AVAILABLE_STATUS) << form.name;
    EXPECT_EQ(0u, group->_parent._parent.statusCondition.triggeredStatuses & PRES_DATA_ON_READERS_STATUS)
        << form.name;
    finish(l);
  }
  EXPECT_EQ(0, query->_polledSampleCount) << "the takes emptied the store";
}

// A loan's return whose retried commit cannot be posted (the participant's event generator at
// the end of its finite event pool) still finishes every store: the reader's own, a topic
// query's, and the store of a topic query deleted while its samples were lent, which goes with
// its last loan. The arrays go back as well.
TEST_F(ReaderReadTest, FinishWhoseRetryCommitPostFailsStillFinishesEveryStore) {
  PRESCstReaderCollator *kept = addTopicQuery(1);
  PRESCstReaderCollator *dropped = addTopicQuery(2);
  ASSERT_TRUE(kept != nullptr && dropped != nullptr);
  recordBaseline({collator(), kept});
  put(collator(), 1, 10);
  put(kept, 2, 20);
  put(dropped, 3, 30);
  Loan l = readOrTake(false);
  ASSERT_EQ(1, l.result) << log_.text();
  ASSERT_EQ(3, l.infoCount);
  // The topic query goes while its store's sample is lent: the store stays on the reader's list.
  int failReason = 0;
  ASSERT_EQ(1, PRESPsReader_deleteTopicQuery(me(), &failReason, queries_.back(), worker_)) << log_.text();
  queries_.pop_back();
  REDAInlineList *stores = PRESPsReader_getTopicQueryQueueListEA(reader());
  ASSERT_EQ(2, stores->_size);

  // The reader's own collator holds refused samples that a return may let in.
  collator()->_retryCommitForRejectedSamples = 1;
  QEXEventPassiveGeneratorProperty full = QEX_EVENT_PASSIVE_GENERATOR_PROPERTY_DEFAULT;
  full.eventPoolGrowth = {1, 1, 0};
  QEXEventPassiveGenerator *generator = QEXEventPassiveGenerator_new(&manual_.base, &full);
  ASSERT_NE(nullptr, generator);
  const QEXNtpTime later = {1000, 0};
  QEXEventGeneratorListenerStorage filler{};
  ASSERT_EQ(1, QEXEventPassiveGenerator_postEvent(generator, &later, &later,
                                                  &service_->eventListeners.readerAppAckSend.base, &filler, 0));
  QEXEventGenerator *participantGenerator = service_->_facade->eventGenerator;
  service_->_facade->eventGenerator = generator;
  log_.clear();
  finish(l);
  service_->_facade->eventGenerator = participantGenerator;
  EXPECT_TRUE(log_.contains("reader retry commit event")) << log_.text();
  EXPECT_EQ(1, generator->eventList._size) << "nothing was posted";
  QEXEventPassiveGenerator_delete(generator);

  EXPECT_EQ(1, stores->_size) << "the deleted topic query's store went with its last loan";
  expectLoansReturned({collator(), kept});
}

// A topic query deleted while two loans hold its store's samples keeps the store until the last
// of them comes back.
TEST_F(ReaderReadTest, ADeletedTopicQuerysStoreGoesWithItsLastLoan) {
  PRESCstReaderCollator *dropped = addTopicQuery(1);
  ASSERT_NE(nullptr, dropped);
  recordBaseline({collator()});
  put(dropped, 2, 20);
  put(dropped, 3, 30);
  Loan one = readOrTake(false, 1);
  Loan two = readOrTake(false);
  ASSERT_EQ(1, one.infoCount);
  ASSERT_EQ(2, two.infoCount);
  int failReason = 0;
  ASSERT_EQ(1, PRESPsReader_deleteTopicQuery(me(), &failReason, queries_.back(), worker_)) << log_.text();
  queries_.pop_back();
  REDAInlineList *stores = PRESPsReader_getTopicQueryQueueListEA(reader());
  ASSERT_EQ(1, stores->_size);
  finish(one);
  ASSERT_EQ(1, stores->_size) << "the second loan still holds the store";
  EXPECT_EQ(1, PRESCstReaderCollator_hasOutstandingLoans(dropped));
  finish(two);
  EXPECT_EQ(0, stores->_size);
  expectLoansReturned({collator()});
}

// A return with the flag set posts one retried commit, due at once, per store that holds refused
// samples, its whole storage the identity (the reader, and the topic query's GUID or zeros); the
// flag 0 never posts.
TEST_F(ReaderReadTest, FinishPostsTheRetriedCommitOnlyWithTheFlag) {
  PRESCstReaderCollator *query = addTopicQuery(1);
  ASSERT_NE(nullptr, query);
  put(collator(), 1, 10);
  put(query, 2, 20);
  RecordingGenerator recorder(service_->_facade);
  collator()->_retryCommitForRejectedSamples = 1;
  query->_retryCommitForRejectedSamples = 1;
  Loan l = readOrTake(false);
  finish(l, 0);
  EXPECT_TRUE(recorder.posts.empty());
  l = readOrTake(false);
  finish(l, 1);
  ASSERT_EQ(2u, recorder.posts.size()) << "one for the reader's collator, one for the topic query's";
  const PRESOctetGuid zero{};
  const PRESOctetGuid *queryGuids[] = {&zero, PRESTopicQuery_getQueryGuid(queries_.front())};
  for (size_t k = 0; k < 2; ++k) {
    const RecordingGenerator::Post &post = recorder.posts[k];
    EXPECT_EQ(&service_->eventListeners.readerRetryCommit.base, post.listener);
    EXPECT_EQ(PRES_READER_RETRY_COMMIT_EVENT_COMPARE_LENGTH, post.length);
    EXPECT_EQ(32, post.length) << "the weak reference and the 16 GUID octets";
    EXPECT_EQ(0, post.time.sec);
    const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceReaderRetryCommitEventStorage>(&post.storage);
    EXPECT_EQ(0, std::memcmp(&event.readerWR, &me()->selfReference, sizeof event.readerWR));
    EXPECT_EQ(0, std::memcmp(&event.topicQueryGuid, queryGuids[k], sizeof zero)) << k;
  }
}

// The whole road of a refused sample: the collator refuses the second sample of an instance for
// its samples-per-instance limit; the return of the first sample's loan posts the retried commit
// on the participant's event generator, and once the event fires the second sample can be taken.
TEST_F(ReaderReadTest, AReturnedLoanLetsTheRefusedSampleInThroughTheRetriedCommit) {
  ASSERT_NE(nullptr, remakeCollator(reader_, [](PRESCstReaderCollatorProperty &property) {
    property.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
    property.maxSamplesPerInstance = 1;
  }));
  recordBaseline({collator()});
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  ASSERT_EQ(1, deliver(match, 1, 1, 11)) << log_.text();
  deliver(match, 2, 1, 12);
  ASSERT_EQ(1, PRESCstReaderCollator_getRetryCommitForRejectedSamples(collator()));
  Loan first = readOrTake(true);
  EXPECT_EQ((std::vector<int32_t>{11}), first.values());
  finish(first, 1);
  fire(participant_);
  Loan second = readOrTake(true);
  EXPECT_EQ((std::vector<int32_t>{12}), second.values()) << log_.text();
  finish(second);
  expectLoansReturned({collator()});
}

// A handle whose length is not 16 is no handle: the instance forms and the key retrieval refuse
// it before any store sees it, even when its octets are those of a held instance.
TEST_F(ReaderReadTest, HandleOfALengthOtherThan16IsRefused) {
  put(collator(), 1, 10);
  const PRESTypePluginInstanceHandle good = handleOf(collator(), 1);
  for (uint32_t length : {0u, 8u, 15u, 17u, 0xFFFFFFFFu}) {
    PRESTypePluginInstanceHandle bad = good;
    bad.length = length;
    int storeReason = 0x5A5A;
    for (bool take : {false, true}) {
      Loan l = instance(take, bad, &storeReason);
      EXPECT_EQ(0, l.result) << length;
      EXPECT_EQ(PRES_RETCODE_ERROR, l.failReason) << length;
      EXPECT_EQ(0x5A5A, storeReason) << "no store was asked, length " << length;
      finish(l);
    }
    Loan next = nextInstance(false, bad);
    EXPECT_EQ(0, next.result) << length;
    EXPECT_EQ(PRES_RETCODE_ERROR, next.failReason) << length;
    finish(next);
    TestTypeSample key{};
    int failReason = 0;
    EXPECT_EQ(0, PRESPsReader_getReaderKey(me(), &failReason, &key, &bad, worker_)) << length;
    EXPECT_EQ(PRES_RETCODE_ERROR, failReason) << length;
  }
  Loan l = instance(true, good);
  EXPECT_EQ(1, l.result) << log_.text();
  EXPECT_EQ((std::vector<int32_t>{10}), l.values());
  finish(l);
}

// Read leaves samples in the store marked read, take removes them; the masks select by sample,
// view and instance state. Each row starts from two samples of one instance, the first read once.
TEST_F(ReaderReadTest, ReadAndTakeStateMasks) {
  const struct {
    bool take;
    uint32_t sample, view, instance;
    std::vector<int32_t> lent;
    int32_t left;
  } rows[] = {
      {false, PRES_NOT_READ_SAMPLE_STATE, ANY, ANY, {11}, 2},
      {false, PRES_READ_SAMPLE_STATE, ANY, ANY, {10}, 2},
      {false, ANY, ANY, ANY, {10, 11}, 2},
      {true, PRES_NOT_READ_SAMPLE_STATE, ANY, ANY, {11}, 1},
      {true, PRES_READ_SAMPLE_STATE, ANY, ANY, {10}, 1},
      {true, ANY, ANY, ANY, {10, 11}, 0},
      {false, ANY, PRES_NOT_NEW_VIEW_STATE, ANY, {10, 11}, 2},
      {true, ANY, PRES_NEW_VIEW_STATE, ANY, {}, 2},
      {true, ANY, ANY, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE, {}, 2},
      {true, ANY, ANY, PRES_ALIVE_INSTANCE_STATE, {10, 11}, 0},
  };
  recordBaseline({collator()});
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << (row.take ? "take" : "read") << " " << row.sample << "/" << row.view << "/"
                                    << row.instance);
    put(collator(), 1, 10);
    put(collator(), 1, 11);
    Loan first = readOrTake(false, 1);
    ASSERT_EQ(1, first.infoCount);
    finish(first);
    Loan l = readOrTake(row.take, -1, row.sample, row.view, row.instance);
    ASSERT_EQ(1, l.result) << log_.text();
    EXPECT_EQ(row.lent, l.values());
    finish(l);
    if (!row.take && !row.lent.empty()) {
      Loan again = readOrTake(false, -1, PRES_NOT_READ_SAMPLE_STATE);
      EXPECT_EQ(row.sample == PRES_READ_SAMPLE_STATE ? std::vector<int32_t>{11} : std::vector<int32_t>{},
                again.values())
          << "what the read lent is read now";
      finish(again);
    }
    EXPECT_EQ(row.left, collator()->_polledSampleCount);
    Loan rest = readOrTake(true);
    EXPECT_EQ(row.left, rest.infoCount);
    finish(rest);
  }
  expectLoansReturned({collator()});
}

// The copy puts the lent samples into caller memory one stride apart; a copy that fails keeps
// the earlier ones and reports failure, the loan staying for finish.
TEST_F(ReaderReadTest, CopyToSampleArrayStridesAndStopsAtAFailedCopy) {
  recordBaseline({collator()});
  for (int32_t v : {10, 11, 12}) put(collator(), 1, v);
  Loan l = readOrTake(false);
  ASSERT_EQ(3, l.infoCount);
  struct Slot {
    TestTypeSample sample;
    char gap[24];
  };
  std::vector<Slot> out(3);
  ASSERT_EQ(1, PRESPsReader_copyToSampleArray(me(), &out[0], l.data, sizeof(Slot), 3, worker_)) << log_.text();
  EXPECT_EQ(10, out[0].sample.value);
  EXPECT_EQ(11, out[1].sample.value);
  EXPECT_EQ(12, out[2].sample.value);

  // A plug-in whose second copy fails.
  static int copies;
  static PRESTypePluginCopySampleFunction copy;
  copies = 0;
  copy = type_.plugin.copySampleFnc;
  PRESTypePlugin failing = type_.plugin;
  failing.copySampleFnc = [](PRESTypePluginEndpointData ed, void *dst, const void *src) {
    return ++copies == 2 ? 0 : copy(ed, dst, src);
  };
  reader()->_typePlugin = &failing;
  std::vector<Slot> partial(3);
  EXPECT_EQ(0, PRESPsReader_copyToSampleArray(me(), &partial[0], l.data, sizeof(Slot), 3, worker_));
  reader()->_typePlugin = &type_.plugin;
  EXPECT_EQ(10, partial[0].sample.value);
  EXPECT_EQ(0, partial[1].sample.value);
  EXPECT_EQ(0, partial[2].sample.value);
  EXPECT_EQ(1, PRESCstReaderCollator_hasOutstandingLoans(collator())) << "the loan stays";
  finish(l);

  // A reader no longer enabled copies nothing.
  me()->_parent.parent.state.store(PRES_ENTITY_STATE_DESTROYED);
  log_.clear();
  EXPECT_EQ(0, PRESPsReader_copyToSampleArray(me(), &out[0], l.data, sizeof(Slot), 0, worker_));
  EXPECT_TRUE(log_.contains("endpoint not enabled")) << log_.text();
  me()->_parent.parent.state.store(PRES_ENTITY_STATE_ENABLED);
  expectLoansReturned({collator()});
}

// The next-sample forms copy one unread sample at a time, the reader's own store first; read
// marks it read, take removes it; valid 0 when none is left.
TEST_F(ReaderReadTest, NextSampleFormsWalkTheStoresOneSampleAtATime) {
  PRESCstReaderCollator *query = addTopicQuery(1);
  ASSERT_NE(nullptr, query);
  recordBaseline({collator(), query});
  put(query, 2, 20);
  put(collator(), 1, 10);
  TestTypeSample data{};
  PRESSampleInfo info{};
  int valid = -1;
  ASSERT_EQ(1, PRESPsReader_readNextSample(me(), &valid, &data, &info, worker_)) << log_.text();
  EXPECT_EQ(1, valid);
  EXPECT_EQ(10, data.value);
  std::vector<int32_t> taken;
  for (int i = 0; i < 3; ++i) {
    valid = -1;
    ASSERT_EQ(1, PRESPsReader_takeNextSample(me(), &valid, &data, &info, worker_)) << log_.text();
    if (!valid) break;
    taken.push_back(data.value);
  }
  EXPECT_EQ((std::vector<int32_t>{20}), taken) << "the read sample is not taken again by the next-sample take";
  EXPECT_EQ(0, valid);
  EXPECT_EQ(1, collator()->_polledSampleCount);
  expectLoansReturned({collator(), query});
}

// After a read the reader's conditions follow its stores: a read condition on unread samples
// triggers once a read finds the stores holding one (even a read that lends nothing), and falls
// when a take through the condition empties them; a query condition's trigger follows its filter
// in every store.
TEST_F(ReaderReadTest, ConditionsFollowTheStoresAfterReadAndTake) {
  PRESCstReaderCollator *query = addTopicQuery(1);
  ASSERT_NE(nullptr, query);
  recordBaseline({collator(), query});
  PRESCondition *unread = PRESPsReader_createReadCondition(me(), PRES_NOT_READ_SAMPLE_STATE, ANY, ANY, ANY, worker_);
  ASSERT_NE(nullptr, unread) << log_.text();
  const char *parameters[] = {"0"};
  PRESCondition *filtered = PRESPsReader_createQueryCondition(me(), ANY, ANY, ANY, ANY, "x > %0", parameters, 1,
                                                              PRES_SPECIAL_TEST_FILTER_NAME, worker_);
  ASSERT_NE(nullptr, filtered) << log_.text();
  EXPECT_EQ(0, PRESCondition_get_trigger_value(unread, worker_));
  EXPECT_EQ(0, PRESCondition_get_trigger_value(filtered, worker_));
  // Stored behind the service's back: the conditions learn of it at the next read.
  put(query, 2, 20);
  EXPECT_EQ(0, PRESCondition_get_trigger_value(unread, worker_));
  Loan none = readOrTake(false, -1, PRES_READ_SAMPLE_STATE);
  ASSERT_EQ(1, none.result);
  EXPECT_EQ(0, none.infoCount);
  finish(none);
  EXPECT_EQ(1, PRESCondition_get_trigger_value(unread, worker_));
  EXPECT_EQ(1, PRESCondition_get_trigger_value(filtered, worker_));

  put(collator(), 1, 10);
  Loan l;
  ASSERT_EQ(1, PRESPsReader_takeWCondition(me(), &l.failReason, &l.data, &l.dataCount, &l.info, &l.infoCount, -1,
                                           unread, worker_))
      << log_.text();
  EXPECT_EQ((std::vector<int32_t>{10, 20}), l.values());
  EXPECT_EQ(0, PRESCondition_get_trigger_value(unread, worker_)) << "no unread sample is left";
  EXPECT_EQ(0, PRESCondition_get_trigger_value(filtered, worker_));
  finish(l);
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(me(), unread, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(me(), filtered, worker_));
  expectLoansReturned({collator(), query});
}

// Instances by key, keys by instance, and the reader's own handle.
TEST_F(ReaderReadTest, LookupKeyAndOwnHandle) {
  PRESCstReaderCollator *query = addTopicQuery(1);
  ASSERT_NE(nullptr, query);
  put(collator(), 1, 10);
  auto holder = makeTestSample(1, 0);
  PRESTypePluginInstanceHandle found{};
  PRESPsReader_lookupInstance(me(), holder.get(), &found, worker_);
  const PRESTypePluginInstanceHandle expected = handleOf(collator(), 1);
  EXPECT_EQ(0, std::memcmp(&expected, &found, sizeof found));
  auto absent = makeTestSample(6, 0);
  PRESPsReader_lookupInstance(me(), absent.get(), &found, worker_);
  EXPECT_EQ(0, found.isValid);

  TestTypeSample key{};
  int failReason = 0;
  ASSERT_EQ(1, PRESPsReader_getReaderKey(me(), &failReason, &key, &expected, worker_)) << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(0, std::memcmp(key.key, holder->key, 8));
  PRESTypePluginInstanceHandle nowhere = expected;
  nowhere.keyHash[0] ^= 0xFF;
  log_.clear();
  EXPECT_EQ(0, PRESPsReader_getReaderKey(me(), &failReason, &key, &nowhere, worker_));
  EXPECT_EQ(NO_INSTANCE, failReason);
  EXPECT_TRUE(log_.contains("collator getKey no instance")) << log_.text();

  PRESTypePluginInstanceHandle own{};
  PRESPsReader_getInstanceHandle(me(), &own);
  const MIGRtpsGuid &g = me()->_parent.parent.guid;
  const uint32_t words[4] = {g.prefix.hostId, g.prefix.appId, g.prefix.instanceId, g.objectId};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(static_cast<uint8_t>(words[w] >> (24 - 8 * b)), own.keyHash[4 * w + b]) << w << "/" << b;
    }
  }
  EXPECT_EQ(16u, own.length);
  EXPECT_EQ(1, own.isValid);
}

}  // namespace
}  // namespace korvane::test
