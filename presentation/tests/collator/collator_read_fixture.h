// Read-side helpers of the collator tests: loans kept open across steps, query filters on the
// sample's value, an index over the writers, and an oracle that recounts from the collator's
// visible records every count that read and query conditions see, and checks that no list the
// readers walk (filters, index) reaches a sample that is no longer in the collator.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/tests/collator/collator_fixture.h"

namespace korvane::test {

// A query filter that passes samples whose value, modulo the divisor, is the remainder.
struct ValueFilter {
  int32_t divisor = 2;
  int32_t remainder = 0;
  bool passes(int32_t value) const { return ((value % divisor) + divisor) % divisor == remainder; }
  static int evaluate(void *filterData, void *, const void *sample, const void *) {
    const auto *self = static_cast<const ValueFilter *>(filterData);
    return self->passes(static_cast<const TestTypeSample *>(sample)->value) ? 1 : 0;
  }
};

// The state masks the seeded runs pick from (ANY more often than each single state).
constexpr int32_t kSampleMasks[] = {PRES_READ_SAMPLE_STATE, PRES_NOT_READ_SAMPLE_STATE, PRES_ANY_STATE_MASK};
constexpr int32_t kViewMasks[] = {PRES_NEW_VIEW_STATE, PRES_NOT_NEW_VIEW_STATE, PRES_ANY_STATE_MASK};
constexpr int32_t kInstanceMasks[] = {PRES_ALIVE_INSTANCE_STATE, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE,
                                      PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE,
                                      PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE | PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE,
                                      PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK};
template <size_t N>
int32_t pickMask(std::mt19937_64 &random, const int32_t (&table)[N]) {
  return table[random() % N];
}

// Orders samples by the virtual GUID of their writer (the index's compare function).
inline int compareByWriter(const PRESSampleInfo *a, const PRESSampleInfo *b) {
  return std::memcmp(&a->publication_virtual_guid, &b->publication_virtual_guid, sizeof(a->publication_virtual_guid));
}

// An open loan: what a read or take lent, until giveBack().
struct Loan {
  int result = 0;
  int32_t successReason = 0;
  int32_t failReason = 0;
  void **data = nullptr;
  void **infos = nullptr;
  int32_t count = 0;
  std::vector<TakenSample> samples;
};

// What one read or take asks for.
struct ReadRequest {
  bool take = false;
  int32_t max = -1;
  int32_t sampleMask = PRES_ANY_STATE_MASK;
  int32_t viewMask = PRES_ANY_STATE_MASK;
  int32_t instanceMask = PRES_ANY_STATE_MASK;
  int32_t queryIndex = -1;
  PRESPsIndexCondition *indexCondition = nullptr;
  const PRESTypePluginInstanceHandle *handle = nullptr;

  // A read or (one in three) a take of at most -1 (no limit) to maxLimit samples, random masks.
  static ReadRequest random(std::mt19937_64 &random, int32_t maxLimit) {
    ReadRequest r;
    r.take = random() % 3 == 0;
    r.max = static_cast<int32_t>(random() % static_cast<uint64_t>(maxLimit + 2)) - 1;
    r.sampleMask = pickMask(random, kSampleMasks);
    r.viewMask = pickMask(random, kViewMasks);
    r.instanceMask = pickMask(random, kInstanceMasks);
    return r;
  }
};

class CollatorReadTest : public CollatorTest {
 protected:
  void SetUp() override {
    CollatorTest::SetUp();
    prop_.maxQueryConditionFilters = 4;
  }
  void TearDown() override {
    for (Loan *loan : open_) giveBackArrays(*loan);
    CollatorTest::TearDown();
  }

  // Reads or takes as asked and keeps the loan open.
  Loan lend(const ReadRequest &r) {
    Loan loan;
    loan.result = PRESCstReaderCollator_readOrTake(
        collator_, &loan.successReason, &loan.failReason, &loan.data, &loan.count, &loan.infos, &infoCount_, r.max,
        r.handle, r.sampleMask, r.viewMask, r.instanceMask, r.queryIndex, r.indexCondition, &readConditionState_,
        queryConditionState_, nullptr, 0, r.take ? 1 : 0, worker_);
    EXPECT_EQ(loan.count, infoCount_);
    for (int32_t i = 0; loan.result == 1 && i < loan.count; ++i) {
      loan.samples.push_back(copyOf(static_cast<const PRESSampleInfo *>(loan.infos[i]), loan.data[i]));
    }
    return loan;
  }
  // Ends a loan: finish, then the arrays go back.
  void giveBack(Loan &loan) {
    if (loan.count > 0) {
      PRESCstReaderCollator_finish(collator_, loan.data, loan.count, loan.infos, loan.count, &readConditionState_,
                                   queryConditionState_, worker_);
    }
    giveBackArrays(loan);
  }
  void giveBackArrays(Loan &loan) {
    if (loan.data != nullptr || loan.infos != nullptr) {
      PRESCstReaderCollator_returnSampleArrays(collator_, &loan.infos, &loan.data);
    }
    loan.count = 0;
  }
  // A read or take whose loan ends at once.
  std::vector<TakenSample> fetch(const ReadRequest &r) {
    Loan loan = lend(r);
    EXPECT_EQ(loan.result, 1);
    giveBack(loan);
    return loan.samples;
  }

  // Query filter i, on the values the filter passes.
  void addQueryFilter(int i, ValueFilter *filter) {
    ASSERT_LT(i, collator_->_property.maxQueryConditionFilters);
    PRESCstReaderCollator_addQueryConditionFilter(collator_, i, nullptr, filter, &ValueFilter::evaluate, nullptr,
                                                  filter, 0, nullptr, queryConditionState_);
    filters_[i] = filter;
  }
  void removeQueryFilter(int i) {
    PRESCstReaderCollator_removeQueryConditionFilter(collator_, i);
    filters_[i] = nullptr;
  }

  // An index over the writers and a condition on the samples of writer n.
  bool addWriterIndex() {
    return PRESCstReaderCollator_createIndex(collator_, "by writer", &compareByWriter, nullptr, 0, 1) == 1;
  }
  PRESPsIndexCondition *writerCondition(uint32_t n, int32_t sampleMask = PRES_ANY_STATE_MASK,
                                        int32_t viewMask = PRES_ANY_STATE_MASK,
                                        int32_t instanceMask = PRES_ANY_STATE_MASK) {
    PRESSampleInfo reference{};
    const MIGRtpsGuid guid = guidOf(n);
    PRESOctetGuid_fromRtpsGuid(&reference.publication_virtual_guid, &guid);
    return PRESCstReaderCollator_createIndexCondition(collator_, &owner_, "by writer", &reference, sampleMask,
                                                      viewMask, instanceMask);
  }

  // Every sample that a reader can still be lent: the samples of the entries linked in the
  // registered instances.
  std::vector<PRESCstReaderCollatorSample *> liveSamples() {
    std::vector<PRESCstReaderCollatorSample *> out;
    for (PRESCstReaderCollatorRegisteredInstance *i = collator_->_registeredInstanceFirst; i != nullptr; i = i->next) {
      for (PRESCstReaderCollatorEntry *e = pres_collator::firstEntryOf(i); e != nullptr;
           e = pres_collator::nextInInstance(e)) {
        for (PRESCstReaderCollatorSample *s = pres_collator::firstSampleOf(e); s != nullptr;
             s = pres_collator::nextSampleOf(s)) {
          out.push_back(s);
        }
      }
    }
    return out;
  }

  // Whether query filter i passes the sample, decided here (data samples) or as stored (samples
  // without data report an instance's state change and pass by the collator's rule).
  bool passes(int i, const PRESCstReaderCollatorSample *s) const {
    if (s->hasData && s->userData != nullptr) {
      return filters_[i]->passes(static_cast<const TestTypeSample *>(s->userData)->value);
    }
    return (s->queryPassedMask & (1u << i)) != 0;
  }

  // Recounts the read-condition and query-condition slots from the visible records and compares
  // them, and the membership of filters and index, with what the collator keeps.
  void checkCounts(const std::string &where) {
    int32_t readCounts[PRES_CST_READER_COLLATOR_STATE_SLOTS] = {};
    int32_t queryCounts[32][PRES_CST_READER_COLLATOR_STATE_SLOTS] = {};
    std::set<const PRESCstReaderCollatorSample *> live;
    int32_t linked = 0;
    for (PRESCstReaderCollatorRegisteredInstance *i = collator_->_registeredInstanceFirst; i != nullptr; i = i->next) {
      const int base = 12 * (collator_->_queueKind - 1) +
                       8 * (i->instanceState == PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE) +
                       4 * (i->instanceState == PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE) +
                       2 * (i->viewState == PRES_NOT_NEW_VIEW_STATE);
      bool anyRead = false, anyUnread = false;
      bool queryRead[32] = {}, queryUnread[32] = {};
      for (PRESCstReaderCollatorEntry *e = pres_collator::firstEntryOf(i); e != nullptr;
           e = pres_collator::nextInInstance(e)) {
        for (PRESCstReaderCollatorSample *s = pres_collator::firstSampleOf(e); s != nullptr;
             s = pres_collator::nextSampleOf(s)) {
          live.insert(s);
          ++linked;
          const bool unread = s->sampleState == PRES_NOT_READ_SAMPLE_STATE;
          (unread ? anyUnread : anyRead) = true;
          for (int q = 0; q < 32; ++q) {
            if (filters_[q] != nullptr && passes(q, s)) (unread ? queryUnread[q] : queryRead[q]) = true;
          }
        }
      }
      readCounts[base] += anyRead;
      readCounts[base + 1] += anyUnread;
      for (int q = 0; q < 32; ++q) {
        queryCounts[q][base] += queryRead[q];
        queryCounts[q][base + 1] += queryUnread[q];
      }
    }
    ASSERT_EQ(linked, collator_->_polledSampleCount) << where;
    uint32_t readMask = 0;
    for (int s = 0; s < PRES_CST_READER_COLLATOR_STATE_SLOTS; ++s) {
      ASSERT_EQ(readCounts[s], collator_->_readConditionCounts[s]) << where << ": read-condition slot " << s;
      if (readCounts[s] > 0) readMask |= 1u << s;
    }
    ASSERT_EQ(readMask, collator_->_readConditionState) << where;
    ASSERT_EQ(readMask, PRESCstReaderCollator_getReadConditionState(collator_)) << where;

    uint32_t reported[33] = {};
    PRESCstReaderCollator_getQueryConditionState(collator_, reported);
    for (int q = 0; q < 32; ++q) {
      if (filters_[q] == nullptr) {
        if (q < collator_->_property.maxQueryConditionFilters) checkRemovedFilter(q, live, where);
        continue;
      }
      const PRESCstReaderCollatorQueryConditionContentFilterEntry &filter = collator_->_queryConditionFilterInfo[q];
      uint32_t mask = 0;
      for (int s = 0; s < PRES_CST_READER_COLLATOR_STATE_SLOTS; ++s) {
        ASSERT_EQ(queryCounts[q][s], filter.counters[s]) << where << ": query filter " << q << " slot " << s;
        if (queryCounts[q][s] > 0) mask |= 1u << s;
      }
      ASSERT_EQ(mask, filter.state) << where << ": query filter " << q;
      // Every active filter is reported, also with an empty state.
      ASSERT_NE(reported[0] & (1u << q), 0u) << where << ": query filter " << q << " not reported";
      ASSERT_EQ(mask, reported[1 + q]) << where << ": query filter " << q;
      checkFilterMembers(q, live, where);
    }
    checkIndex(live, where);
  }

  // A filter that is not in use counts nothing, lists nothing, and no sample is its member.
  void checkRemovedFilter(int q, const std::set<const PRESCstReaderCollatorSample *> &live, const std::string &where) {
    const PRESCstReaderCollatorQueryConditionContentFilterEntry &filter = collator_->_queryConditionFilterInfo[q];
    ASSERT_EQ(collator_->_queryConditionFilterMask & (1u << q), 0u) << where << ": query filter " << q;
    ASSERT_EQ(filter.state, 0u) << where << ": removed query filter " << q;
    ASSERT_EQ(REDAInlineList_getFirst(&filter.memberList), nullptr) << where << ": removed query filter " << q;
    for (const PRESCstReaderCollatorSample *s : live) {
      for (REDAInlineListNode *n = REDAInlineList_getFirst(&s->filterMembership); n != nullptr; n = n->next) {
        const auto *node = static_cast<const PRESCstReaderCollatorSampleFilterMemberNode *>(
            reinterpret_cast<const PRESCstReaderCollatorListNode *>(n)->owner);
        ASSERT_NE(node->filterIndex, q) << where << ": a sample is still a member of removed filter " << q;
      }
    }
  }

  // Filter q's member lists hold exactly the live samples that pass it, each once.
  void checkFilterMembers(int q, const std::set<const PRESCstReaderCollatorSample *> &live, const std::string &where) {
    std::multiset<const PRESCstReaderCollatorSample *> members;
    REDAInlineList &list = collator_->_queryConditionFilterInfo[q].memberList;
    const bool byInstance = !(prop_.presentationQos.orderedAccess &&
                              prop_.presentationQos.accessScope != PRES_INSTANCE_PRESENTATION_QOS);
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&list); n != nullptr; n = n->next) {
      if (byInstance) {
        auto *in = reinterpret_cast<PRESCstReaderCollatorInstanceFilterMemberNode *>(n);
        ASSERT_NE(REDAInlineList_getFirst(&in->sampleList), nullptr) << where << ": empty instance node";
        for (REDAInlineListNode *m = REDAInlineList_getFirst(&in->sampleList); m != nullptr; m = m->next) {
          members.insert(reinterpret_cast<PRESCstReaderCollatorSampleFilterMemberNode *>(m)->sample);
        }
      } else {
        members.insert(reinterpret_cast<PRESCstReaderCollatorSampleFilterMemberNode *>(n)->sample);
      }
    }
    for (const PRESCstReaderCollatorSample *s : members) {
      ASSERT_EQ(live.count(s), 1u) << where << ": query filter " << q << " reaches a sample that is gone";
      ASSERT_EQ(members.count(s), 1u) << where << ": query filter " << q << " lists a sample twice";
    }
    for (const PRESCstReaderCollatorSample *s : live) {
      ASSERT_EQ(members.count(s), passes(q, s) ? 1u : 0u) << where << ": query filter " << q << " membership";
    }
  }

  // The index holds exactly the live samples, and each condition counts what it matches.
  void checkIndex(const std::set<const PRESCstReaderCollatorSample *> &live, const std::string &where) {
    if (collator_->_indexCount == 0) return;
    std::vector<void *> indexed(live.size() + 64);
    int32_t count = 0;
    ASSERT_EQ(1, PRESReaderQueueIndexManager_getSamplesFromIndex(collator_->_indexManager, indexed.data(), &count,
                                                                 static_cast<int32_t>(indexed.size()), "by writer"))
        << where;
    ASSERT_EQ(static_cast<size_t>(count), live.size()) << where << ": index size";
    for (int32_t k = 0; k < count; ++k) {
      ASSERT_EQ(live.count(static_cast<PRESCstReaderCollatorSample *>(indexed[k])), 1u)
          << where << ": the index reaches a sample that is gone";
    }
    // The states the index keeps are the samples' current ones.
    PRESReaderQueueIndex *index = PRESReaderQueueIndexManager_findIndex(collator_->_indexManager, "by writer");
    ASSERT_NE(index, nullptr) << where;
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(&index->indexedSampleList, &node);
    while (REDASkiplist_gotoNextNode(&index->indexedSampleList, &node)) {
      const auto *kept = static_cast<const PRESReaderQueueIndexSample *>(node->userData);
      const auto *s = static_cast<const PRESCstReaderCollatorSample *>(kept->sample);
      ASSERT_EQ(kept->sampleInfo.sample_state, s->sampleState) << where << ": index keeps an old sample state";
      ASSERT_EQ(kept->sampleInfo.view_state, s->entry->instance->viewState)
          << where << ": index keeps an old view state";
      ASSERT_EQ(kept->sampleInfo.instance_state, s->entry->instance->instanceState)
          << where << ": index keeps an old instance state";
    }
  }

  int owner_ = 0;
  int32_t infoCount_ = 0;
  ValueFilter *filters_[32] = {};
  std::vector<Loan *> open_;
};

}  // namespace korvane::test
