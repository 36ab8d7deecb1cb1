// A seeded random run of a keyed reader against a plain model of what a reader sees: reliable
// writers send data, disposes and unregisters, some out of order and some given up by a GAP;
// writers leave; the reader reads and takes with random masks and limits. After every step the
// visible instances (view and instance states, generation counts) and samples (values, sample
// states, order) equal the model's, each read returns what the model predicts (states and ranks),
// and the condition counts equal a recount. Some loans stay out for a while. At the end, with
// every writer gone and every sample taken, no collator record is left in any pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "presentation/tests/collator/collator_read_fixture.h"
#include "testsupport/test_env.h"

namespace korvane::test {
namespace {

enum class Op { Data, Dispose, Unregister };

// A message a writer sent, not yet committed.
struct Message {
  Op op;
  uint8_t key;
  int32_t value;
};

struct ModelSample {
  int32_t value;  // -1: the sample of an instance's change to a not-alive state
  bool keyOnly;   // that sample is the dispose itself: a query filter sees its key (other fields 0)
  int32_t sampleState;
  int32_t disposedGeneration;
  int32_t noWritersGeneration;
  int64_t order;  // reception order
};

struct ModelInstance {
  int32_t viewState = PRES_NEW_VIEW_STATE;
  int32_t instanceState = PRES_ALIVE_INSTANCE_STATE;
  int32_t disposedGeneration = 0;
  int32_t noWritersGeneration = 0;
  std::set<uint32_t> writers;
  std::vector<ModelSample> samples;
  int64_t registered = 0;  // the order of the registered-instance list
  uint8_t key = 0;
};

struct Expected {
  int64_t order;  // the sample's
  uint8_t key;
  int32_t value;
  int32_t sampleState, viewState, instanceState;
  int32_t sampleRank, generationRank, absoluteGenerationRank;
};

class ReaderModel {
 public:
  std::map<uint8_t, ModelInstance> instances;
  int64_t nextOrder = 1;
  std::vector<uint8_t> nonEmpty;  // the instances that hold samples, in the order each got its first
  int64_t nextRegistration = 1;
  std::map<int64_t, int> loans;             // sample, the loans that hold it
  std::map<int64_t, uint8_t> takenOnLoan;   // taken samples still on loan, with their key

  // A committed message. Every message first registers its writer on the instance (a lifecycle
  // message for an instance the reader does not show leaves it registered but not visible:
  // both its states 0).
  void commit(uint32_t writer, const Message &m) {
    auto it = instances.find(m.key);
    if (it == instances.end()) {
      it = instances.emplace(m.key, ModelInstance{}).first;
      it->second.registered = nextRegistration++;
      it->second.key = m.key;
      it->second.viewState = 0;
      it->second.instanceState = 0;
    }
    ModelInstance &i = it->second;
    i.writers.insert(writer);
    if (m.op == Op::Data) {
      if (i.instanceState == 0) {
        i.viewState = PRES_NEW_VIEW_STATE;
        i.instanceState = PRES_ALIVE_INSTANCE_STATE;
      } else if (i.instanceState != PRES_ALIVE_INSTANCE_STATE) {
        // The sample of the not-alive state goes; the instance keeps its place among those that
        // hold samples.
        dropNotAliveSample(i, true);
        if (i.instanceState == PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE) {
          ++i.disposedGeneration;
        } else {
          ++i.noWritersGeneration;
        }
        i.viewState = PRES_NEW_VIEW_STATE;
        i.instanceState = PRES_ALIVE_INSTANCE_STATE;
      }
      append(i, m.value);
      return;
    }
    if (m.op == Op::Dispose) {
      if (i.instanceState == PRES_ALIVE_INSTANCE_STATE) {
        i.instanceState = PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE;
        append(i, -1, true);
      }
      return;
    }
    loseWriter(m.key, writer);
  }

  void loseWriter(uint8_t key, uint32_t writer) {
    ModelInstance &i = instances.at(key);
    if (i.writers.erase(writer) == 0) return;
    if (i.writers.empty() && i.instanceState == PRES_ALIVE_INSTANCE_STATE) {
      i.instanceState = PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE;
      append(i, -1);
    }
    removeIfDone(key);
  }
  // A writer that leaves is taken off its instances in the order they were registered.
  void removeWriter(uint32_t writer) {
    std::vector<uint8_t> keys;
    for (auto &i : instances) keys.push_back(i.first);
    std::sort(keys.begin(), keys.end(),
              [&](uint8_t a, uint8_t b) { return instances.at(a).registered < instances.at(b).registered; });
    for (uint8_t k : keys) loseWriter(k, writer);
  }

  // What a read or take returns: in reception order (topic-ordered access, and every walk of a
  // query filter there), or instance by instance in the order they got their first sample (in the
  // order of the instance table, when given; in the filter's own order through a filter); only
  // one instance's samples with a key; only the samples a query filter passes with a filter (the
  // filter sees a dispose's key; the sample of a writer's loss passes).
  struct Selection {
    bool take = false;
    int32_t max = -1;
    int32_t sMask = -1, vMask = -1, iMask = -1;
    bool instanceOrder = false;
    int key = -1;
    const ValueFilter *filter = nullptr;
    const std::vector<uint8_t> *tableOrder = nullptr;
  };
  std::vector<Expected> readOrTake(const Selection &sel) {
    struct Pick {
      uint8_t key;
      int64_t order;
    };
    std::vector<Pick> picks;
    const bool filterByInstance = sel.instanceOrder && sel.filter != nullptr;
    const bool byInstance = (sel.instanceOrder && sel.filter == nullptr) || sel.key >= 0 || filterByInstance;
    std::vector<uint8_t> keys = nonEmpty;
    if (filterByInstance) {
      keys = filterInstances[sel.filter];
    } else if (byInstance && sel.tableOrder != nullptr) {
      keys.clear();
      for (uint8_t k : *sel.tableOrder) {
        if (instances.count(k) != 0) keys.push_back(k);
      }
    }
    if (!byInstance) {
      keys.clear();
      for (auto &i : instances) keys.push_back(i.first);
    }
    for (uint8_t k : keys) {
      const ModelInstance &i = instances.at(k);
      if (sel.key >= 0 && k != sel.key) continue;
      for (const ModelSample &s : i.samples) {
        if ((s.sampleState & sel.sMask) && (i.viewState & sel.vMask) && (i.instanceState & sel.iMask) &&
            (sel.filter == nullptr || filterPasses(sel.filter, s))) {
          picks.push_back({k, s.order});
        }
      }
    }
    if (!byInstance) {
      std::sort(picks.begin(), picks.end(), [](const Pick &a, const Pick &b) { return a.order < b.order; });
    }
    const int32_t max = sel.max;
    const bool take = sel.take;
    if (max >= 0 && picks.size() > static_cast<size_t>(max)) picks.resize(static_cast<size_t>(max));
    std::vector<Expected> out;
    std::map<uint8_t, std::vector<size_t>> perInstance;
    for (const Pick &p : picks) {
      ModelInstance &i = instances.at(p.key);
      ModelSample &s = *std::find_if(i.samples.begin(), i.samples.end(),
                                     [&](const ModelSample &x) { return x.order == p.order; });
      perInstance[p.key].push_back(out.size());
      out.push_back({p.order, p.key, s.value, s.sampleState, i.viewState, i.instanceState, 0, 0,
                     i.disposedGeneration + i.noWritersGeneration - s.disposedGeneration - s.noWritersGeneration});
      out.back().generationRank = s.disposedGeneration + s.noWritersGeneration;  // the record's sum, for now
      s.sampleState = PRES_READ_SAMPLE_STATE;
    }
    for (auto &p : perInstance) {
      const std::vector<size_t> &records = p.second;
      const int32_t lastSum = out[records.back()].generationRank;
      for (size_t r = 0; r < records.size(); ++r) {
        Expected &e = out[records[r]];
        e.sampleRank = static_cast<int32_t>(records.size() - 1 - r);
        e.generationRank = lastSum - e.generationRank;
      }
    }
    for (const Expected &e : out) {
      if (e.absoluteGenerationRank == 0) instances.at(e.key).viewState = PRES_NOT_NEW_VIEW_STATE;
      ++loans[e.order];
      if (take) takenOnLoan[e.order] = e.key;
    }
    if (take) {
      std::set<int64_t> taken;
      for (const Pick &p : picks) taken.insert(p.order);
      for (auto &p : perInstance) {
        std::vector<ModelSample> &samples = instances.at(p.first).samples;
        samples.erase(std::remove_if(samples.begin(), samples.end(),
                                     [&](const ModelSample &s) { return taken.count(s.order) != 0; }),
                      samples.end());
        if (samples.empty()) leave(p.first);
        refreshFilters(instances.at(p.first));
      }
    }
    return out;
  }

  // A loan returns: a taken sample is gone once no loan holds it, and its instance when nothing
  // else keeps it.
  void returned(const std::vector<Expected> &records) {
    for (const Expected &e : records) {
      if (--loans[e.order] > 0) continue;
      loans.erase(e.order);
      if (takenOnLoan.erase(e.order) != 0 && instances.count(e.key) != 0) removeIfDone(e.key);
    }
  }

  size_t sampleCount() const {
    size_t n = 0;
    for (auto &i : instances) n += i.second.samples.size();
    return n;
  }

 // The query filters of the run; by instance, each lists the instances with a sample it passes in
  // the order each got its first such sample.
  std::vector<const ValueFilter *> filters;
  std::map<const ValueFilter *, std::vector<uint8_t>> filterInstances;

 private:
  static bool filterPasses(const ValueFilter *f, const ModelSample &s) {
    return (s.value == -1 && !s.keyOnly) || f->passes(s.value == -1 ? 0 : s.value);
  }
  void refreshFilters(const ModelInstance &i) {
    for (const ValueFilter *f : filters) {
      bool any = false;
      for (const ModelSample &s : i.samples) any |= filterPasses(f, s);
      std::vector<uint8_t> &list = filterInstances[f];
      if (!any) list.erase(std::remove(list.begin(), list.end(), i.key), list.end());
    }
  }
  void leave(uint8_t key) { nonEmpty.erase(std::find(nonEmpty.begin(), nonEmpty.end(), key)); }
  void append(ModelInstance &i, int32_t value, bool keyOnly = false) {
    if (std::find(nonEmpty.begin(), nonEmpty.end(), i.key) == nonEmpty.end()) nonEmpty.push_back(i.key);
    i.samples.push_back(
        {value, keyOnly, PRES_NOT_READ_SAMPLE_STATE, i.disposedGeneration, i.noWritersGeneration, nextOrder++});
    for (const ValueFilter *f : filters) {
      std::vector<uint8_t> &list = filterInstances[f];
      if (filterPasses(f, i.samples.back()) && std::find(list.begin(), list.end(), i.key) == list.end()) {
        list.push_back(i.key);
      }
    }
  }
  void dropNotAliveSample(ModelInstance &i, bool keepPlace) {
    for (auto s = i.samples.rbegin(); s != i.samples.rend(); ++s) {
      if (s->value == -1) {
        // One still on loan keeps the instance like a taken one.
        if (loans.count(s->order) != 0) takenOnLoan[s->order] = i.key;
        i.samples.erase(std::next(s).base());
        if (i.samples.empty() && !keepPlace) leave(i.key);
        refreshFilters(i);
        return;
      }
    }
  }
  void removeIfDone(uint8_t key) {
    ModelInstance &i = instances.at(key);
    bool lent = false;
    for (auto &t : takenOnLoan) lent |= t.second == key;
    if (i.writers.empty() && i.instanceState != PRES_ALIVE_INSTANCE_STATE && i.samples.empty() && !lent) {
      instances.erase(key);
    }
  }
};

// Run with topic-ordered access (reads in reception order, query filters listing samples), and
// without (reads instance by instance, query filters listing instances): in the order instances
// got their first sample, or in the order of an instance table of seven buckets.
enum class Access { Reception, Instance, Table };

class CollatorModelTest : public CollatorReadTest, public ::testing::WithParamInterface<Access> {
 protected:
  bool instanceOrder() const { return GetParam() != Access::Reception; }
  void SetUp() override {
    CollatorReadTest::SetUp();
    prop_.presentationQos.orderedAccess = instanceOrder() ? 0 : 1;
    if (GetParam() == Access::Table) {
      prop_.instanceOrderByKeyHash = 1;
      prop_.instanceHashBuckets = 7;
    }
    prop_.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
    makeReliable();
  }

  // One writer of the run: its queue, the next sequence number, and what it sent but was not
  // yet delivered (held back) or delivered but not yet committed (waiting behind a held one).
  struct Writer {
    uint32_t id = 0;
    PRESCstReaderCollatorRemoteWriterQueue *queue = nullptr;
    int64_t nextSn = 1;
    int64_t nextCommit = 1;
    std::map<int64_t, Message> held;       // not delivered
    std::map<int64_t, Message> delivered;  // delivered, waiting to commit
    std::set<int64_t> gapped;
  };

  void deliver(Writer &w, int64_t sn, const Message &m) {
    const DataSpec spec =
        m.op == Op::Data
            ? dataSpec(sn, m.key, m.value)
            : lifecycleSpec(sn, m.key, m.op == Op::Dispose ? kStatusDisposed : kStatusUnregistered);
    const StoreOutcome o = write(w.queue, spec);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.rejectedCount, 0);
    w.delivered[sn] = m;
  }
  // What the writer's queue commits now: every message from the next number on that is delivered
  // or given up, in order.
  void commitModel(Writer &w) {
    for (;;) {
      auto d = w.delivered.find(w.nextCommit);
      if (d != w.delivered.end()) {
        model_.commit(w.id, d->second);
        w.delivered.erase(d);
      } else if (w.gapped.erase(w.nextCommit) == 0) {
        return;
      }
      ++w.nextCommit;
    }
  }

  // The collator's visible state equals the model's.
  void compare(const std::string &where) {
    ASSERT_EQ(static_cast<size_t>(collator_->_polledSampleCount), model_.sampleCount()) << where;
    for (uint8_t k = 1; k <= kKeys; ++k) {
      PRESCstReaderCollatorRegisteredInstance *i = instanceOf(k);
      auto m = model_.instances.find(k);
      if (m == model_.instances.end()) {
        // Absent, or registered by a sample that waits in a writer's queue and never shown.
        ASSERT_TRUE(i == nullptr || (i->instanceState == 0 && i->sampleCount == 0 && i->writerCount == 0))
            << where << ": key " << int(k) << " should be gone";
        continue;
      }
      ASSERT_NE(i, nullptr) << where << ": key " << int(k) << " is missing";
      ASSERT_EQ(i->viewState, m->second.viewState) << where << ": view state of key " << int(k);
      ASSERT_EQ(i->instanceState, m->second.instanceState) << where << ": instance state of key " << int(k);
      ASSERT_EQ(i->disposedGeneration, m->second.disposedGeneration) << where << ": key " << int(k);
      ASSERT_EQ(i->noWritersGeneration, m->second.noWritersGeneration) << where << ": key " << int(k);
      std::vector<std::pair<int32_t, int32_t>> got, want;
      for (PRESCstReaderCollatorEntry *e = pres_collator::firstEntryOf(i); e != nullptr;
           e = pres_collator::nextInInstance(e)) {
        for (PRESCstReaderCollatorSample *s = pres_collator::firstSampleOf(e); s != nullptr;
             s = pres_collator::nextSampleOf(s)) {
          const int32_t value =
              s->hasData ? static_cast<const TestTypeSample *>(s->userData)->value : -1;
          got.emplace_back(value, s->sampleState);
        }
      }
      for (const ModelSample &s : m->second.samples) want.emplace_back(s.value, s.sampleState);
      ASSERT_EQ(got, want) << where << ": samples of key " << int(k);
      ASSERT_EQ(i->writerCount, static_cast<int32_t>(m->second.writers.size())) << where << ": key " << int(k);
    }
  }

  // The keys of the instance table, in its order.
  std::vector<uint8_t> tableOrder() {
    std::vector<uint8_t> out;
    REDASkiplistNode *node = nullptr;
    REDAHashedSkiplist_gotoTopNode(collator_->_keyedList, &node);
    while (REDAHashedSkiplist_gotoNextNode(collator_->_keyedList, &node)) {
      const PRESCstReaderCollatorKeyedEntry *keyed = pres_collator::keyedEntryOfNode(node);
      for (uint8_t k = 1; k <= kKeys; ++k) {
        if (pres_collator::keyHashEquals(keyed->keyHash, keyHashOf(k))) out.push_back(k);
      }
    }
    return out;
  }

  static constexpr uint8_t kKeys = 4;
  ReaderModel model_;
};

TEST_P(CollatorModelTest, ASeededRunAgreesWithTheModel) {
  const uint64_t seed = korvane::test::seed();
  std::mt19937_64 random(seed);
  ASSERT_TRUE(create());
  ValueFilter even;
  addQueryFilter(0, &even);
  ValueFilter thirds{3, 1};
  addQueryFilter(1, &thirds);
  model_.filters = {&even, &thirds};

  std::vector<Writer> writers;
  uint32_t nextWriterId = 1;
  auto newWriter = [&]() {
    Writer w;
    w.id = nextWriterId++;
    w.queue = addWriter(w.id);
    ASSERT_NE(w.queue, nullptr);
    writers.push_back(w);
  };
  for (int i = 0; i < 3; ++i) newWriter();
  int32_t nextValue = 1;
  struct OpenLoan {
    Loan loan;
    std::vector<Expected> records;
  };
  std::vector<OpenLoan> openLoans;
  const int steps = 3000;
  for (int step = 0; step < steps; ++step) {
    const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
    Writer &w = writers[random() % writers.size()];
    const uint8_t key = static_cast<uint8_t>(1 + random() % kKeys);
    const unsigned op = static_cast<unsigned>(random() % 100);
    if (op < 45) {
      // A new message: data mostly, now and then a dispose or an unregister.
      Message m{Op::Data, key, nextValue++};
      const unsigned kind = static_cast<unsigned>(random() % 10);
      if (kind >= 7) m.op = kind == 9 ? Op::Unregister : Op::Dispose;
      const int64_t sn = w.nextSn++;
      if (random() % 5 == 0) {
        w.held[sn] = m;
      } else {
        deliver(w, sn, m);
        commitModel(w);
      }
    } else if (op < 55 && !w.held.empty()) {
      // A held message arrives late, or a GAP gives it up.
      auto h = w.held.begin();
      std::advance(h, static_cast<std::ptrdiff_t>(random() % w.held.size()));
      const int64_t sn = h->first;
      const Message m = h->second;
      w.held.erase(h);
      if (random() % 3 == 0) {
        w.gapped.insert(sn);
        gap(w.queue, sn, sn);
      } else {
        deliver(w, sn, m);
      }
      commitModel(w);
    } else if (op < 85) {
      ReadRequest r = ReadRequest::random(random, 4);
      const std::vector<uint8_t> table = tableOrder();
      // One read lends at most the collator's samples per read, with or without a limit of its own.
      const int32_t lent = r.max < 0 ? prop_.maxSamplesPerRead : std::min(r.max, prop_.maxSamplesPerRead);
      ReaderModel::Selection sel{r.take, lent, r.sampleMask, r.viewMask, r.instanceMask, instanceOrder()};
      if (GetParam() == Access::Table) sel.tableOrder = &table;
      // Now and then one instance only, or the samples a query filter passes (in reception order).
      const unsigned how = static_cast<unsigned>(random() % 6);
      PRESTypePluginInstanceHandle handle{};
      if (how == 0 && model_.instances.count(key) != 0) {
        pres_collator::handleFromKeyHash(&handle, keyHashOf(key), 1);
        r.handle = &handle;
        sel.key = key;
      } else if (how == 1) {
        r.queryIndex = static_cast<int32_t>(random() % 2);
        sel.filter = r.queryIndex == 0 ? &even : &thirds;
      } else if (how == 2) {
        // The next unread sample, copied out.
        sel = ReaderModel::Selection{r.take, 1, PRES_NOT_READ_SAMPLE_STATE, -1, -1, instanceOrder()};
        if (GetParam() == Access::Table) sel.tableOrder = &table;
        const std::vector<Expected> next = model_.readOrTake(sel);
        model_.returned(next);
        TestTypeSample copy{};
        PRESSampleInfo info{};
        int valid = -1;
        uint32_t *state = &readConditionState_;
        const int ok =
            r.take ? PRESCstReaderCollator_takeNextSample(collator_, &valid, &copy, &info, state, queryConditionState_,
                                                          worker_)
                   : PRESCstReaderCollator_readNextSample(collator_, &valid, &copy, &info, state, queryConditionState_,
                                                          worker_);
        ASSERT_EQ(ok, 1) << where;
        ASSERT_EQ(valid, next.empty() ? 0 : 1) << where;
        if (!next.empty()) {
          ASSERT_EQ(std::memcmp(info.instance_handle.keyHash, keyHashOf(next[0].key).value, 16), 0) << where;
          ASSERT_EQ(info.valid_data ? copy.value : -1, next[0].value) << where;
          ASSERT_EQ(info.view_state, next[0].viewState) << where;
          ASSERT_EQ(info.instance_state, next[0].instanceState) << where;
          ASSERT_EQ(info.sample_state, PRES_NOT_READ_SAMPLE_STATE) << where;
        }
        compare(where);
        checkCounts(where);
        continue;
      }
      const std::vector<Expected> expected = model_.readOrTake(sel);
      Loan loan = lend(r);
      ASSERT_EQ(loan.result, 1) << where;
      const std::vector<TakenSample> &got = loan.samples;
      const std::vector<Expected> &want = expected;
      ASSERT_EQ(got.size(), want.size()) << where << ": read count";
      for (size_t k = 0; k < got.size(); ++k) {
        const Expected &e = want[k];
        const TakenSample &t = got[k];
        ASSERT_EQ(std::memcmp(t.instanceHandle.keyHash, keyHashOf(e.key).value, 16), 0) << where << " record " << k;
        ASSERT_EQ(t.validData ? t.value : -1, e.value) << where << " record " << k;
        ASSERT_EQ(t.sampleState, e.sampleState) << where << " record " << k;
        ASSERT_EQ(t.viewState, e.viewState) << where << " record " << k;
        ASSERT_EQ(t.instanceState, e.instanceState) << where << " record " << k;
        ASSERT_EQ(t.sampleRank, e.sampleRank) << where << " record " << k;
        ASSERT_EQ(t.generationRank, e.generationRank) << where << " record " << k;
        ASSERT_EQ(t.absoluteGenerationRank, e.absoluteGenerationRank) << where << " record " << k;
      }
      // Now and then the loan stays out while the run goes on.
      if (loan.count > 0 && openLoans.size() < 2 && random() % 4 == 0) {
        openLoans.push_back({loan, expected});
      } else {
        giveBack(loan);
        model_.returned(expected);
      }
    } else if (op < 87 && !openLoans.empty()) {
      OpenLoan &open = openLoans.front();
      giveBack(open.loan);
      model_.returned(open.records);
      openLoans.erase(openLoans.begin());
    } else if (op < 88 && writers.size() > 1) {
      // The writer leaves; what it had not committed goes with it.
      const uint32_t id = w.id;
      removeWriter(w.queue);
      writers.erase(std::find_if(writers.begin(), writers.end(), [&](const Writer &x) { return x.id == id; }));
      model_.removeWriter(id);
    } else if (op < 90 && writers.size() < 4) {
      newWriter();
    }
    if (HasFatalFailure()) return;
    compare(where);
    checkCounts(where);
    if (HasFatalFailure()) return;
  }

  // Every loan returns, every writer leaves and every sample is taken: nothing of the
  // collator's is left in a pool.
  for (OpenLoan &open : openLoans) {
    giveBack(open.loan);
    model_.returned(open.records);
  }
  compare("loans returned");
  while (!writers.empty()) {
    removeWriter(writers.back().queue);
    model_.removeWriter(writers.back().id);
    writers.pop_back();
  }
  ReadRequest all;
  all.take = true;
  ReaderModel::Selection everything;
  everything.take = true;
  everything.instanceOrder = instanceOrder();
  model_.returned(model_.readOrTake(everything));
  // One take lends at most the collator's samples per read (256 by default): a run that ends with
  // more takes again until nothing is left.
  for (int takes = 0; takes < 64 && !fetch(all).empty(); ++takes) {
  }
  compare("all taken");
  checkCounts("all taken");
  EXPECT_TRUE(model_.instances.empty());
  for (REDAFastBufferPool *pool :
       {collator_->_entryPool, collator_->_samplePool, collator_->_keyedEntryPool, collator_->_registeredInstancePool,
        collator_->_remoteWriterPool, collator_->_remoteWriterPerInstancePool, collator_->_infoPool,
        collator_->_ptrArrayPool, collator_->_instanceFilterMemberNodePool, collator_->_sampleFilterMemberNodePool}) {
    if (pool == nullptr) continue;
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(pool, &info);
    EXPECT_EQ(info.buffersInUse, 0) << "a pool of " << info.bufferSize << "-byte buffers keeps buffers";
  }
}

INSTANTIATE_TEST_SUITE_P(Access, CollatorModelTest,
                         ::testing::Values(Access::Reception, Access::Instance, Access::Table),
                         [](const ::testing::TestParamInfo<Access> &info) {
                           return info.param == Access::Reception  ? std::string("ReceptionOrder")
                                  : info.param == Access::Instance ? std::string("InstanceOrder")
                                                                   : std::string("InstanceTableOrder");
                         });

}  // namespace
}  // namespace korvane::test
