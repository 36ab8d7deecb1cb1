/*
 * Exercises an in-memory writer history through its plug-in function table and compares the
 * outcome with the history's own counters and lists. A test builds a driver, sets its property
 * fields, calls create, and then adds, acknowledges, lends or purges; the properties have to come
 * before create, which builds the history from them. Two derived drivers preset batching and
 * application acknowledgement in their constructors, which leaves a test free to override a field
 * before create. Calls answer 0 for success and another number for the reason of a refusal. Sample
 * numbers start at 1 by default, and ackUpTo(session, n) acknowledges the numbers below n, so n
 * itself still waits.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "history/tests/history_test_driver.h"
#include "testsupport/test_env.h"

namespace {

using namespace korvane::history_test;

// The sample kinds handed to add as its first argument and stored as the kind of a batch group.
constexpr int32_t DATA = ZOVA_WRITERHISTORY_DATA_SAMPLE;
constexpr int32_t UNREGISTER = ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE;
constexpr int32_t DISPOSE = ZOVA_WRITERHISTORY_DISPOSE_SAMPLE;

// Blocks have a driver of their own, so a refused creation in one cannot influence the next.
TEST(MemoryHistoryCreate, PropertyChecksAndEdgeCases) {
  {
    MemoryHistoryDriver d;
    // A delay of one second is refused with 11 and leaves no history behind, while the next
    // block's 0x7FFFFFFF seconds are accepted.
    d.property.autopurgeDisposedInstancesDelay = {1, 0};
    EXPECT_EQ(11, d.create());
    EXPECT_EQ(nullptr, d.wh);
  }
  {
    MemoryHistoryDriver d;
    // The fraction of 5 shows that creation accepts this value without asking for a particular
    // fraction next to the largest seconds value.
    d.property.autopurgeDisposedInstancesDelay = {0x7FFFFFFF, 5};
    ASSERT_EQ(0, d.create());
  }
  {
    MemoryHistoryDriver d;
    // With the driver's default session count there is no room for a historical session, hence 1.
    // The same driver may call create again after that refusal: with two sessions it succeeds, and
    // the historical session is the last index, 1, marked volatile.
    d.property.enableHistoricalSession = 1;
    EXPECT_EQ(1, d.create());
    d.property.numberOfSessions = 2;
    ASSERT_EQ(0, d.create());
    EXPECT_EQ(1, d.wh->_historicalSessionId);
    EXPECT_EQ(1, d.wh->_sessionManager->_sessions[1].isVolatile);
  }
  {
    MemoryHistoryDriver d;
    d.property.encapsulationCount = 2;
    // Both encapsulations have a key maximum of 100, above the inline size of 30. The history
    // therefore sets its overflow flag, keeps the pooled key buffers at 36 instead of sizing them
    // for 100, and creates a separate pool for the key data.
    d.keyMax[0] = {100, 4};
    d.keyMax[1] = {100, 4};
    d.property.keyMaxInlineSize = 30;
    ASSERT_EQ(0, d.create());
    EXPECT_EQ(1, d.wh->_keyBufferOverflow);
    EXPECT_EQ(36, REDAFastBufferPool_getBufferSize(d.wh->keyedDataPoolArray[0]));
    EXPECT_NE(nullptr, d.wh->keyDataArrayPool);
  }
  {
    MemoryHistoryDriver d;
    ASSERT_EQ(0, d.create());
    char byte = 0;
    // A buffer that already has a length and a pointer is refused. The allocator's call count is
    // read beforehand to prove that the refusal comes before storage is requested, since a buffer
    // obtained at that point would have no owner.
    REDABuffer full{1, &byte};
    const int32_t calls = d.listener.allocator.getBufferCalls;
    EXPECT_EQ(1, d.plugin->get_serialization_buffer(d.plugin, &full, d.wh, 1, 0));
    EXPECT_EQ(calls, d.listener.allocator.getBufferCalls);
    // Zero length and a null pointer are the precondition for getting a buffer; what was obtained
    // goes back through return_serialization_buffer with the same structure.
    REDABuffer empty{0, nullptr};
    ASSERT_EQ(0, d.plugin->get_serialization_buffer(d.plugin, &empty, d.wh, 1, 0));
    EXPECT_EQ(0, d.plugin->return_serialization_buffer(d.plugin, &empty, d.wh, 1));
    // A plug-in record of another class is refused.
    ZOVA_WriterHistory_Plugin other = *d.plugin;
    // The function is still reached through d.plugin and the altered copy is passed only as its
    // first argument, so the 1 comes from the look at classId and not from some other function
    // table.
    other.classId = 2;
    int32_t count = 0;
    const int32_t id = 0;
    REDASequenceNumber next{};
    EXPECT_EQ(1, d.plugin->get_next_sn(&other, &next, d.wh, 1, &id));
    (void)count;
  }
}

// Virtual sequence numbers: automatic, from the property, and taken from an original writer that
// is this writer's own virtual writer.
TEST(MemoryHistoryAdd, VirtualSequenceNumbering) {
  struct Row {
    // A sequence number is a high and a low word. {0, 7} is 7, and {1, 0} is 1 * 2^32 + 0 =
    // 4294967296, a row that would come out as 0 if the high word were lost on the way.
    REDASequenceNumber first;
    int64_t expected;
  } rows[] = {{ZOVA_WRITERHISTORY_AUTO_FIRST_VIRTUAL_SN, 1}, {{0, 7}, 7}, {{1, 0}, int64_t{1} << 32}};
  for (const Row &row : rows) {
    MemoryHistoryDriver d;
    d.property.firstVirtualSn = row.first;
    d.property.historyDepth = 10;
    ASSERT_EQ(0, d.create());
    std::vector<ZOVA_WriterHistory_Sample *> made;
    // add appends the samples it made to the vector. Further down the same vector collects two
    // adds, and made[1] is the second one.
    ASSERT_EQ(0, d.add(DATA, 1, true, nullptr, 1, nullptr, &made));
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(row.expected, val(made[0]->virtualSn));
    EXPECT_EQ(row.expected, val(made[0]->sn));  // one session without batching shares the numbers
    d.checkInvariants();
  }
  MemoryHistoryDriver d;
  d.property.historyDepth = 10;
  ASSERT_EQ(0, d.create());
  // An identity that names the history's own virtual writer moves the automatic numbering along:
  // 100 is taken as given, the next plain add gets 101, and the number after that is 102.
  ZOVA_WriterHistory_OriginalWriterInfo own{d.virtualGuid, sn(100)};
  std::vector<ZOVA_WriterHistory_Sample *> made;
  ASSERT_EQ(0, d.add(DATA, 1, true, nullptr, 1, &own, &made));
  ASSERT_EQ(0, d.add(DATA, 1, true, nullptr, 1, nullptr, &made));
  EXPECT_EQ(100, val(made[0]->virtualSn));
  EXPECT_EQ(101, val(made[1]->virtualSn));
  // Id -1 asks for the history's virtual numbering and 0 for the first session, and the answers
  // come back in the order of the ids.
  int32_t ids[2] = {-1, 0};
  REDASequenceNumber next[2];
  ASSERT_EQ(0, d.plugin->get_next_sn(d.plugin, next, d.wh, 2, ids));
  EXPECT_EQ(102, val(next[0]));
  // The history has one session, with index 0, so index 1 is out of range and the call returns 1.
  int32_t bad = 1;
  EXPECT_EQ(1, d.plugin->get_next_sn(d.plugin, next, d.wh, 1, &bad));
}

// Every failed add leaves the history as it was: numbering, counts, memory and loans.
TEST(MemoryHistoryAdd, FailedAddsLeaveNothingBehind) {
  struct Row {
    const char *name;
    // What the last add must return. The rows differ in this code, so a row that fails for a
    // neighbouring reason is noticed.
    int32_t expected;
    std::function<void(MemoryHistoryDriver &)> configure;  // before create
    std::function<void(MemoryHistoryDriver &)> prepare;    // after create: the history's state
    // Runs between the reading of the counters and their comparison, so it may do nothing except
    // the one add that fails.
    std::function<int32_t(MemoryHistoryDriver &)> failingAdd;
  };
  const QEXNtpTime t10{10, 0};
  const QEXNtpTime t8{8, 0};
  const Row rows[] = {
      {"history full", 3,
       [](MemoryHistoryDriver &d) {
         // Keep-all with at most 2 samples: two unacknowledged ones fill the history, and as
         // keep-all gives up neither of them, the third add reports 3.
         d.property.historyKind = 1;
         d.property.sampleCount = {2, 2, 0};
       },
       [](MemoryHistoryDriver &d) {
         ASSERT_EQ(0, d.add(DATA, 1));
         ASSERT_EQ(0, d.add(DATA, 2));
       },
       [](MemoryHistoryDriver &d) { return d.add(DATA, 1); }},
      {"resource contention", 4,
       [](MemoryHistoryDriver &d) {
         // The limit of 2 is reached by samples that are both lent, and with ackOnLoanReturn a
         // sample counts as acknowledged when its loan comes back. The shortage is therefore
         // blamed on the loans with 4 and not on a full history with 3.
         d.property.historyDepth = 5;
         d.property.sampleCount = {2, 2, 0};
         d.property.ackOnLoanReturn = 1;
       },
       [](MemoryHistoryDriver &d) {
         ASSERT_EQ(0, d.add(DATA, 1, true));
         ASSERT_EQ(0, d.add(DATA, 2, true));
       },
       [](MemoryHistoryDriver &d) { return d.add(DATA, 1); }},
      {"out of resources", 5, [](MemoryHistoryDriver &) {},
       [](MemoryHistoryDriver &d) {
         ASSERT_EQ(0, d.add(DATA, 1));
         // Instance 2 is registered while storage is still available. The failing add then lacks
         // nothing but the sample's buffer, and the instance count compared afterwards cannot
         // change through a new registration.
         const MIGRtpsKeyHash k = keyHash(2);
         ASSERT_EQ(0, d.plugin->register_instance(d.plugin, d.wh, &k, &d.payload, nullptr, nullptr));
         d.listener.allocator.noStorage = true;
       },
       [](MemoryHistoryDriver &d) { return d.add(DATA, 2); }},
      {"instance not found", 6, [](MemoryHistoryDriver &) {},
       [](MemoryHistoryDriver &d) { ASSERT_EQ(0, d.add(DATA, 1)); },
       [](MemoryHistoryDriver &d) { return d.add(DATA, 2, false, nullptr, 0); }},
      {"out of order", 8,
       [](MemoryHistoryDriver &d) {
         // The stored sample has source time 10 and the late one 8. They lie 2 seconds apart, more
         // than the tolerance of 1, so the write counts as out of order.
         d.property.destinationOrderBySourceTimestamp = 1;
         d.property.sourceTimestampTolerance = {1, 0};
       },
       [&](MemoryHistoryDriver &d) { ASSERT_EQ(0, d.add(DATA, 1, false, &t10)); },
       [&](MemoryHistoryDriver &d) { return d.add(DATA, 1, false, &t8); }},
      {"lifespan expired", 9,
       [](MemoryHistoryDriver &d) {
         // With a lifespan of zero a sample has expired by the time it is written, so the add
         // returns 9 whatever the clock shows.
         d.property.lifespan = {0, 0};
       },
       [](MemoryHistoryDriver &d) {
         // An add that fails on its lifespan still leaves the instance it brought in. Registering
         // the key first keeps the instance count equal before and after.
         const MIGRtpsKeyHash k = keyHash(1);
         ASSERT_EQ(0, d.plugin->register_instance(d.plugin, d.wh, &k, &d.payload, nullptr, nullptr));
       },
       [](MemoryHistoryDriver &d) { return d.add(DATA, 1); }},
      {"instance history full", 13,
       [](MemoryHistoryDriver &d) {
         // The limit of 1 is per instance: the second write of key 1 returns 13, a different code
         // from the 3 of a history that is full as a whole.
         d.property.historyKind = 1;
         d.property.maxSamplesPerInstance = 1;
       },
       [](MemoryHistoryDriver &d) { ASSERT_EQ(0, d.add(DATA, 1)); },
       [](MemoryHistoryDriver &d) { return d.add(DATA, 1); }},
      {"no session takes it", 14,
       [](MemoryHistoryDriver &d) {
         d.listener.enableEvaluate();
         d.listener.filter[0] = {0, 0};
         d.property.nonCacheableSessionCount = 1;
         // The property keeps a pointer to the ids, and create runs after this lambda has
         // returned. The array is static because a local one would be gone by then.
         static int32_t ids[1] = {0};
         d.property.nonCacheableSessionIds = ids;
       },
       [](MemoryHistoryDriver &d) {
         const MIGRtpsKeyHash k = keyHash(1);
         ASSERT_EQ(0, d.plugin->register_instance(d.plugin, d.wh, &k, &d.payload, nullptr, nullptr));
       },
       [](MemoryHistoryDriver &d) { return d.add(DATA, 1); }},
      {"listener fails", 2, [](MemoryHistoryDriver &) {},
       [](MemoryHistoryDriver &d) {
         ASSERT_EQ(0, d.add(DATA, 1));
         const MIGRtpsKeyHash k = keyHash(2);
         ASSERT_EQ(0, d.plugin->register_instance(d.plugin, d.wh, &k, &d.payload, nullptr, nullptr));
         // Armed only after the first sample and the registration have gone through, so the
         // listener's failure hits the add under test.
         d.listener.failInitializeSample = 1;
       },
       [](MemoryHistoryDriver &d) { return d.add(DATA, 2); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MemoryHistoryDriver d;
    row.configure(d);
    ASSERT_EQ(0, d.create());
    // An ASSERT inside prepare ends only the lambda and not the test. The invariant check that
    // follows looks at the prepared state before the counters are taken from it.
    row.prepare(d);
    d.checkInvariants("prepared");
    const REDASequenceNumber next = d.wh->_nextVirtualSn;
    // The number is copied out through nextSnPtr. Keeping the pointer would compare the session's
    // next number with itself.
    const REDASequenceNumber sessionNext = *d.wh->_sessionManager->_sessions[0].nextSnPtr;
    const int32_t samples = d.wh->_sampleCount;
    const int32_t nonReclaimable = d.wh->_nonReclaimableSampleCount;
    const int32_t instances = d.wh->_instanceCount;
    const int32_t sessionSamples = REDASkiplist_getNodeCount(&d.wh->_sessionManager->_sessions[0].sampleList);
    const size_t buffers = d.listener.allocator.outstanding.size();
    // This counter is global to the heap and is compared for equality, so nothing between here and
    // the comparison may allocate from that heap and hold on to it.
    const int64_t heap = QEXOsapiHeap_g_outstandingAllocations.load();
    EXPECT_EQ(row.expected, row.failingAdd(d));
    d.checkInvariants("after the failed add");
    EXPECT_EQ(val(next), val(d.wh->_nextVirtualSn));
    EXPECT_EQ(val(sessionNext), val(*d.wh->_sessionManager->_sessions[0].nextSnPtr));
    EXPECT_EQ(samples, d.wh->_sampleCount);
    EXPECT_EQ(nonReclaimable, d.wh->_nonReclaimableSampleCount);
    EXPECT_EQ(instances, d.wh->_instanceCount);
    EXPECT_EQ(sessionSamples, REDASkiplist_getNodeCount(&d.wh->_sessionManager->_sessions[0].sampleList));
    EXPECT_EQ(buffers, d.listener.allocator.outstanding.size());
    EXPECT_EQ(heap, QEXOsapiHeap_g_outstandingAllocations.load());
    d.listener.allocator.noStorage = false;
  }
}

// A zero lifespan makes every data write fail after its entry was stored: the counts must come
// back to the recount every time, not drift below it.
TEST(MemoryHistoryAdd, LifespanFailuresKeepCountsExact) {
  MemoryHistoryDriver d;
  d.property.historyDepth = 3;
  ASSERT_EQ(0, d.create());
  ASSERT_EQ(0, d.add(DATA, 1, true));
  ASSERT_EQ(0, d.add(DATA, 2, true));
  const QEXNtpTime zero{0, 0};
  // The lifespan drops to zero only after two lent samples are stored. They give the counts a
  // value to drift away from: 2 before the three failing adds, and still 2 afterwards.
  ASSERT_EQ(0, d.plugin->set_lifespan(d.plugin, d.wh, &zero, nullptr));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(9, d.add(DATA, 1));
    d.checkInvariants("after a lifespan failure");
  }
  EXPECT_EQ(2, d.nonReclaimable());
  // The driver's history is keyed by default, so the entry used for types without a key stays
  // null.
  EXPECT_EQ(1, d.wh->_singleInstanceEntry == nullptr ? 1 : 0);
}

// Runs the same writes against a type without key and a keyed one. The keyed history applies the
// depth of 2 to each of its two instances and so ends with 4 samples, the other with 2.
TEST(MemoryHistoryAdd, KeepLastDepth) {
  for (int single = 0; single < 2; ++single) {
    SCOPED_TRACE(single ? "single instance" : "keyed");
    MemoryHistoryDriver d;
    d.property.historyDepth = 2;
    d.property.singleInstance = single;
    ASSERT_EQ(0, d.create());
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(0, d.add(DATA, 1));
      d.checkInvariants("write");
      if (!single) {
        ASSERT_EQ(0, d.add(DATA, 2));
      }
    }
    EXPECT_EQ(single ? 2 : 4, d.wh->_sampleCount);
    // The oldest kept is the fourth write of instance 1.
    WriterHistoryMemoryEntry *first = WriterHistoryMemoryEntry_fromNode(REDAInlineList_getFirst(&d.wh->_entryList));
    // Without keys the writes are 1 to 5, of which 4 and 5 stay. With two keys taking turns, key 1
    // gets 1, 3, 5, 7, 9 and keeps 7 and 9, while key 2 keeps 8 and 10, so the list begins with 7.
    EXPECT_EQ(single ? 4 : 7, val(first->virtualSn));
    if (single) {
      EXPECT_EQ(1, d.add(DISPOSE, 1));  // a type without key takes no not-alive kinds
    }
  }
}

// Replacement when the history is full: keep all / keep last, volatile / durable, lent or not.
TEST(MemoryHistoryReplace, DropPolicyTable) {
  struct Row {
    const char *name;
    int32_t historyKind;
    int32_t durability;
    int32_t maxSamples;
    int32_t maxInstances;
    bool ackFirst;  // the stored samples are acknowledged before the shortage
    bool lend;      // the driver keeps them lent
    // Result of the third write, which meets a history that already holds its maximum of 2
    // samples.
    int32_t expected;
    // It is 2 in each row, for two different reasons: a refused write changes nothing, and an
    // accepted one replaces a stored sample, 2 - 1 + 1.
    int32_t samplesAfter;
  } rows[] = {
      {"keep all volatile unacked", 1, 0, 2, -1, false, false, 3, 2},
      {"keep all durable acked", 1, 1, 2, -1, true, false, 0, 2},
      {"keep all durable unacked", 1, 1, 2, -1, false, false, 3, 2},
      {"keep last volatile, fewer samples than instances", 0, 0, 2, 4, false, false, 0, 2},
      {"keep last volatile lent", 0, 0, 2, 4, false, true, 0, 2},
      {"keep last durable acked", 0, 1, 2, 4, true, false, 0, 2},
  };
  // Keep-all gives way only when the stored samples are acknowledged, durable or not. The volatile
  // keep-last rows replace a sample that nobody has acknowledged, and even one that is lent.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MemoryHistoryDriver d;
    d.property.historyKind = row.historyKind;
    d.property.historyDepth = 3;
    d.property.durabilityKind = row.durability;
    d.property.sampleCount = {2, row.maxSamples, 0};
    d.property.instanceCount = {2, row.maxInstances, -1};
    ASSERT_EQ(0, d.create());
    ASSERT_EQ(0, d.add(DATA, 1, row.lend));
    ASSERT_EQ(0, d.add(DATA, 2, row.lend));
    if (row.ackFirst) {
      // Acknowledges the numbers below 3, which are exactly the two samples stored so far.
      ASSERT_EQ(0, d.ackUpTo(0, 3));
    }
    d.checkInvariants("before");
    // Taken while both samples are lent. If replacing one of them released its buffer early, the
    // number of outstanding buffers could fall below this value.
    const size_t buffersLent = d.listener.allocator.outstanding.size();
    EXPECT_EQ(row.expected, d.add(DATA, 3));
    d.checkInvariants("after");
    EXPECT_EQ(row.samplesAfter, d.wh->_sampleCount);
    if (row.lend) {
      // Replaced samples stay allocated while the driver holds them.
      EXPECT_GE(d.listener.allocator.outstanding.size(), buffersLent);
      // The replaced sample is still in the driver's list, and reading its loan count relies on
      // the history keeping the record until that loan is returned.
      for (ZOVA_WriterHistory_Sample *s : d.lent) {
        EXPECT_EQ(1, s->loanCount);
      }
    }
  }
}

// When the sample maximum covers the full depth of the maximum number of instances, here 5 * 2 =
// 10, the history notes this in a flag. Its drop function then frees nothing and answers with the
// loaned-entry code, which is checked by calling it directly.
TEST(MemoryHistoryReplace, DepthFitsInMaxSamplesIsLoanedEntry) {
  MemoryHistoryDriver d;
  d.property.sampleCount = {2, 10, 0};
  d.property.instanceCount = {2, 5, 0};
  d.property.historyDepth = 2;
  ASSERT_EQ(0, d.create());
  EXPECT_EQ(1, d.wh->_depthFitsInMaxSamples);
  ASSERT_EQ(0, d.add(DATA, 1));
  // Starts at -1 so that the 0 expected below shows that the function wrote the value.
  int32_t space = -1;
  const QEXNtpTime now{100, 0};
  WriterHistoryMemoryInstanceEntry *instance = nullptr;
  const MIGRtpsKeyHash k = keyHash(1);
  ASSERT_EQ(0, WriterHistoryMemoryPlugin_findInstanceEntry(d.plugin, &instance, d.wh, &k));
  EXPECT_EQ(WRITERHISTORY_MEMORY_LOANED_ENTRY,
            d.wh->_dropSamplesFcn(d.plugin, &space, nullptr, d.wh, 1, instance, &now));
  EXPECT_EQ(0, space);
}

// Loans: a lent sample whose entry goes is freed once, at its last return; never before.
TEST(MemoryHistoryLoans, RemovedWhileLentFreedOnceAtLastReturn) {
  MemoryHistoryDriver d;
  ASSERT_EQ(0, d.create());
  std::vector<ZOVA_WriterHistory_Sample *> made;
  ASSERT_EQ(0, d.add(DATA, 1, true, nullptr, 1, nullptr, &made));
  ZOVA_WriterHistory_Sample *first = made[0];
  // A second loan through find_sample.
  ZOVA_WriterHistory_Sample *found = nullptr;
  REDASequenceNumber f, n, fv, nv;
  const REDASequenceNumber one = sn(1);
  ASSERT_EQ(0, d.plugin->find_sample(d.plugin, &found, &f, &n, &fv, &nv, d.wh, 0, &one, nullptr, nullptr));
  EXPECT_EQ(first, found);
  // One loan comes from the add and one from find_sample. They share the record, so the count is 2
  // and two returns are needed before anything can be freed.
  EXPECT_EQ(2, first->loanCount);
  // The address is read while the sample surely exists. The allocator's record of outstanding
  // buffers is searched by it later, when the sample itself may already be gone.
  char *buffer = first->serializedData[0].buffer.pointer;
  ASSERT_EQ(0, d.add(DATA, 1));  // depth 1: the first entry goes while lent twice
  d.checkInvariants("replaced while lent");
  EXPECT_EQ(1, d.listener.allocator.outstanding.count(buffer)) << "freed while lent";
  // The counter starts here, before the first return. It must be exactly one higher after both,
  // which rules out a buffer given back twice as well as one that is lost.
  const int32_t returns = d.listener.allocator.returnBufferCalls;
  EXPECT_EQ(0, d.giveBack(first));
  EXPECT_EQ(1, d.listener.allocator.outstanding.count(buffer)) << "freed while still lent once";
  EXPECT_EQ(0, d.giveBack(found));
  EXPECT_EQ(0u, d.listener.allocator.outstanding.count(buffer));
  EXPECT_EQ(returns + 1, d.listener.allocator.returnBufferCalls);
  // Both loans were returned by hand, so the driver's list must stop naming a sample that has been
  // released.
  d.lent.clear();
  // A loan that is not outstanding is refused.
  std::vector<ZOVA_WriterHistory_Sample *> second;
  ASSERT_EQ(0, d.add(DATA, 1, false, nullptr, 1, nullptr, &second));
  EXPECT_EQ(1, d.giveBack(second[0]));
  d.checkInvariants("end");
}

// A durable history keeps the acknowledged samples of an unregistered instance; the instance stays
// for the purge delay, measured on the history's clock from the unregistration, and goes with the
// next lookup after it.
TEST(MemoryHistoryInstances, UnregisteredInstanceIsPurgedOnceItsDelayHasPassed) {
  MemoryHistoryDriver d;
  d.property.durabilityKind = 1;
  // The instance may go 2 seconds after it was unregistered. The lookups below happen 1 second and
  // 2.5 seconds after that moment.
  d.property.autopurgeUnregisteredInstancesDelay = {2, 0};
  ASSERT_EQ(0, d.create());
  ASSERT_EQ(0, d.add(DATA, 1));
  ASSERT_EQ(0, d.add(UNREGISTER, 1));
  ASSERT_EQ(0, d.ackUpTo(0, 3));  // both samples acknowledged: nothing holds the instance but its delay
  ASSERT_NE(nullptr, REDAInlineList_getFirst(&d.wh->_unregisteredInstanceList));
  const int32_t instances = d.wh->_instanceCount;
  // The result of find_sample does not matter. The lookup is made because it is the occasion on
  // which the history purges instances whose delay has passed; advancing the clock alone changes
  // nothing.
  const auto lookUp = [&d] {
    ZOVA_WriterHistory_Sample *found = nullptr;
    REDASequenceNumber f, n, fv, nv;
    const REDASequenceNumber one = sn(1);
    d.plugin->find_sample(d.plugin, &found, &f, &n, &fv, &nv, d.wh, 0, &one, nullptr, nullptr);
  };
  d.clock.advance(1);
  lookUp();
  EXPECT_EQ(instances, d.wh->_instanceCount) << "purged before its delay";
  EXPECT_NE(nullptr, REDAInlineList_getFirst(&d.wh->_unregisteredInstanceList));
  // The second argument is a binary fraction of a second, and 0x80000000 is one half. Together
  // with the first step the clock has moved by 1 + 1.5 = 2.5 seconds, past the delay of 2.
  d.clock.advance(1, 0x80000000u);
  lookUp();
  EXPECT_EQ(instances - 1, d.wh->_instanceCount) << "kept after its delay";
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(&d.wh->_unregisteredInstanceList));
  d.checkInvariants("purged");
}

TEST(MemoryHistoryLoans, InstanceRemovedWhileLent) {
  MemoryHistoryDriver d;
  ASSERT_EQ(0, d.create());
  const MIGRtpsKeyHash k = keyHash(9);
  ASSERT_EQ(0, d.plugin->register_instance(d.plugin, d.wh, &k, &d.payload, nullptr, nullptr));
  ZOVA_WriterHistory_Instance *instance = nullptr;
  // Takes a loan on the instance. return_instance_loan at the end of the test is its counterpart
  // and the point at which the record may go.
  ASSERT_EQ(0, d.plugin->find_instance(d.plugin, &instance, d.wh, &k, 0));
  // Unregistered with no sample: it leaves the history at once, although lent.
  ASSERT_EQ(0, d.plugin->unregister_instance(d.plugin, d.wh, &k, nullptr, nullptr));
  ZOVA_WriterHistory_Instance *again = nullptr;
  EXPECT_EQ(6, d.plugin->find_instance(d.plugin, &again, d.wh, &k, 1));
  // The record still exists for its borrower but must already be off both state lists, or a later
  // walk over them would reach an instance that has left the history.
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(&d.wh->_unregisteredInstanceList)) << "still on a state list";
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(&d.wh->_aliveInstanceList));
  d.checkInvariants("removed while lent");
  // Read after the unregistration, so the increase by one shows that the listener's finalization
  // was put off until the loan came back.
  const int32_t finalized = d.listener.finalizeInstanceCalls;
  int32_t reusable = 0;
  EXPECT_EQ(0, d.plugin->return_instance_loan(d.plugin, &reusable, d.wh, instance));
  EXPECT_EQ(1, reusable);
  EXPECT_EQ(finalized + 1, d.listener.finalizeInstanceCalls);
}

// The same three writes and acknowledgements run volatile and durable. Both histories count one
// non-reclaimable sample afterwards, but the volatile one drops the two acknowledged samples while
// the durable one keeps all three.
TEST(MemoryHistoryReclaim, VolatileRemovesDurableKeeps) {
  for (int durable = 0; durable < 2; ++durable) {
    SCOPED_TRACE(durable ? "durable" : "volatile");
    MemoryHistoryDriver d;
    d.property.durabilityKind = durable;
    d.property.historyDepth = 10;
    ASSERT_EQ(0, d.create());
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, d.add(DATA, 1));
    EXPECT_EQ(3, d.nonReclaimable(0));
    int32_t reusable = 0;
    // Zero lies below the first sample, so the call succeeds, acknowledges nothing and reports
    // nothing as reusable.
    const REDASequenceNumber zero = sn(0);
    EXPECT_EQ(0, d.plugin->change_first_non_reclaimable_sn(d.plugin, &reusable, nullptr, d.wh, 0, nullptr, 0, &zero,
                                                           nullptr));
    EXPECT_EQ(0, reusable);
    // Acknowledges 1 and 2. Sample 3 is the first that is still waiting, so one sample remains
    // counted in the session and in the whole history.
    ASSERT_EQ(0, d.ackUpTo(0, 3, &reusable));
    EXPECT_EQ(1, reusable);
    d.checkInvariants("acked");
    EXPECT_EQ(1, d.nonReclaimable(0));
    EXPECT_EQ(1, d.nonReclaimable());
    EXPECT_EQ(durable ? 3 : 1, d.wh->_sampleCount);
    // The same sn again walks nothing.
    reusable = 0;
    ASSERT_EQ(0, d.ackUpTo(0, 3, &reusable));
    EXPECT_EQ(0, reusable);
    // The session stores the last acknowledged number, one below the argument of ackUpTo: 3 - 1 =
    // 2.
    EXPECT_EQ(2, val(d.wh->_sessionManager->_sessions[0].lastAckedSn));
  }
}

// An unregister waits for the older samples of its instance.
TEST(MemoryHistoryReclaim, NotAliveEntryWaitsForOlderSamples) {
  MemoryHistoryDriver d;
  d.property.historyDepth = 10;
  d.property.durabilityKind = 1;
  ASSERT_EQ(0, d.create());
  ASSERT_EQ(0, d.add(DATA, 1));        // sn 1
  ASSERT_EQ(0, d.add(UNREGISTER, 1));  // sn 2
  // Acknowledges the unregister while the data sample before it still waits. The count stays at 2
  // where an acknowledged data sample would have lowered it to 1.
  ASSERT_EQ(0, d.ackAlone(0, 2));
  d.checkInvariants("unregister acknowledged");
  EXPECT_EQ(2, d.nonReclaimable()) << "held back by the older data sample";
  ASSERT_EQ(0, d.ackUpTo(0, 3));
  d.checkInvariants("all acknowledged");
  EXPECT_EQ(0, d.nonReclaimable());
}

// A held-back not-alive entry is released when what holds it back is gone, even when the counts
// handed to the release overshoot.
TEST(MemoryHistoryReclaim, OvershootReleasesNotAliveEntry) {
  MemoryHistoryDriver d;
  d.property.historyDepth = 10;
  d.property.durabilityKind = 1;
  ASSERT_EQ(0, d.create());
  ASSERT_EQ(0, d.add(DATA, 1));
  ASSERT_EQ(0, d.add(UNREGISTER, 1));
  ASSERT_EQ(0, d.ackAlone(0, 2));
  // The entry list is in the order of writing, so its first node is the data sample and the node
  // after it the unregister.
  WriterHistoryMemoryEntry *data = WriterHistoryMemoryEntry_fromNode(REDAInlineList_getFirst(&d.wh->_entryList));
  WriterHistoryMemoryEntry *unregister = WriterHistoryMemoryEntry_fromNode(data->entryNode.node.next);
  // Precondition of the direct call below: exactly one older sample holds the unregister back.
  ASSERT_EQ(1, unregister->blockingSampleCount);
  // Two released samples are reported although one was blocking. 1 - 2 goes below zero, so a
  // release that waited for a count of exactly zero would leave the entry on the not-alive list
  // for good.
  WriterHistoryMemory_reclaimNotAliveEntriesIfPossible(d.wh, data, 2);
  EXPECT_EQ(nullptr, unregister->notAliveNode.node.inlineList);
  EXPECT_EQ(0, unregister->nonReclaimableCounted);
}

// An in-order acknowledgement that stops below a sample acknowledged alone leaves the samples
// between them waiting: the next in-order acknowledgement must still reach them.
TEST(MemoryHistoryReclaim, InOrderAcknowledgementBehindASingleOneLeavesNothingWaiting) {
  MemoryHistoryDriver d;
  d.property.durabilityKind = 1;
  d.property.historyKind = 1;
  ASSERT_EQ(0, d.create());
  for (int i = 0; i < 10; ++i) ASSERT_EQ(0, d.add(DATA, 1));
  // Leaves an acknowledged number above seven that still wait. If the session took 8 as its
  // position, the in-order acknowledgements that follow would skip 3 to 7.
  ASSERT_EQ(0, d.ackAlone(0, 8));
  ASSERT_EQ(0, d.ackUpTo(0, 3));
  EXPECT_EQ(7, d.nonReclaimable(0)) << "1, 2 and 8 acknowledged";
  // Adds 3, 4 and 5, so the count goes from 7 to 4.
  ASSERT_EQ(0, d.ackUpTo(0, 6));
  EXPECT_EQ(4, d.nonReclaimable(0)) << "6, 7, 9 and 10 wait";
  // The walk passes over 8, which is already acknowledged. Counting it a second time would take
  // the total below zero instead of to 0.
  ASSERT_EQ(0, d.ackUpTo(0, 11));
  EXPECT_EQ(0, d.nonReclaimable(0));
  d.checkInvariants("all acknowledged");
}

// Single acknowledgements (of one sample by number, or at the return of its loan) mixed at random
// with in-order acknowledgements of every sample below a number, against a model that only
// remembers which numbers were acknowledged: after every step the history agrees on which samples
// are acknowledged, holds every unacknowledged one and counts exactly those as non-reclaimable.
TEST(MemoryHistoryReclaim, SingleAndInOrderAcknowledgementsAgreeWithAModel) {
  struct Variant {
    const char *name;
    int32_t durable;
    // Selects how one sample is acknowledged: by returning its loan when true, by its number when
    // false.
    bool onLoanReturn;
  };
  const Variant variants[] = {
      {"durable, by number", 1, false},
      {"durable, at loan return", 1, true},
      {"volatile, by number", 0, false},
      {"volatile, at loan return", 0, true},
  };
  constexpr int64_t SAMPLES = 300;
  const uint64_t seed = korvane::test::seed();
  for (const Variant &v : variants) {
    SCOPED_TRACE(std::string(v.name) + ", seed " + std::to_string(seed));
    // The generator starts again from the same seed for each variant, so the four variants go
    // through the same sequence of steps. The seed is part of the trace, which lets a failing run
    // be repeated.
    std::mt19937_64 random(seed);
    MemoryHistoryDriver d;
    d.property.durabilityKind = v.durable;
    d.property.historyKind = 1;  // keep all
    d.property.ackOnLoanReturn = v.onLoanReturn ? 1 : 0;
    ASSERT_EQ(0, d.create());
    // Sample numbers start at 1, so slot 0 stays unused and the vector has one element more than
    // there are samples.
    std::vector<ZOVA_WriterHistory_Sample *> loans(SAMPLES + 1, nullptr);  // by sn, while lent
    for (int64_t i = 1; i <= SAMPLES; ++i) {
      // i % 5 spreads the samples over five instances, which keeps neighbouring numbers in
      // different instances.
      ASSERT_EQ(0, d.add(DATA, static_cast<uint32_t>(i % 5), v.onLoanReturn));
      if (v.onLoanReturn) {
        ASSERT_EQ(1u, d.lent.size());
        loans[i] = d.lent.back();
        ASSERT_EQ(i, val(loans[i]->sn));
        // The test takes over the loan. Emptying the driver's list also makes the size check hold
        // for the next sample.
        d.lent.clear();
      }
    }
    std::vector<bool> acked(SAMPLES + 1, false);
    WriterHistorySession *session = &d.wh->_sessionManager->_sessions[0];
    // Compares the history with the model, number by number, and counts the unacknowledged ones on
    // the way. An ASSERT in here leaves only the lambda, which is why the loop asks
    // HasFatalFailure after calling it.
    auto check = [&](const std::string &step) {
      SCOPED_TRACE(step);
      int32_t unacked = 0;
      for (int64_t i = 1; i <= SAMPLES; ++i) {
        ZOVA_WriterHistory_Sample *s = nullptr;
        int exact = 0;
        const REDASequenceNumber n = sn(i);
        WriterHistorySessionManager_findSampleBySn(d.wh->_sessionManager, &s, &n, 0, &exact);
        // An unacknowledged sample has to be found in all four variants. Once acknowledged it must
        // still be found in a durable history, while a volatile one may have dropped it, so its
        // absence is accepted there.
        if (!acked[i]) {
          ++unacked;
          ASSERT_NE(nullptr, s) << "unacknowledged sample " << i << " left the history";
          ASSERT_EQ(0, s->isAcked) << "sample " << i;
        } else if (v.durable) {
          ASSERT_NE(nullptr, s) << "durable sample " << i << " left the history";
        }
        if (s != nullptr && acked[i]) {
          ASSERT_EQ(1, s->isAcked) << "sample " << i;
          ASSERT_EQ(1, s->isReclaimable) << "sample " << i;
        }
      }
      // The session and the whole history keep separate counts. With a single session both must
      // equal the number the model still waits for.
      ASSERT_EQ(unacked, d.nonReclaimable(0));
      ASSERT_EQ(unacked, d.nonReclaimable());
      d.checkInvariants(step.c_str());
    };
    int64_t inOrder = 1;  // the last in-order acknowledgement's first unacknowledged number
    for (int step = 0; step < 400; ++step) {
      const int64_t target = 1 + static_cast<int64_t>(random() % SAMPLES);
      std::string what;
      // Two steps out of three acknowledge a single sample, the third acknowledges in order.
      if (random() % 3 != 0) {
        what = "sample " + std::to_string(target) + " alone";
        if (v.onLoanReturn) {
          // A loan can be returned once. When the same number is drawn again, the step does
          // nothing and only the comparison runs.
          if (loans[target] != nullptr) {
            ASSERT_EQ(0, d.giveBack(loans[target])) << what;
            loans[target] = nullptr;
            acked[target] = true;
          }
        } else {
          const int32_t r = d.ackAlone(0, target);
          // A volatile history gives back what is acknowledged: such a number is no longer found.
          ASSERT_TRUE(r == 0 || (r == 7 && !v.durable && acked[target])) << what << ": " << r;
          acked[target] = true;
        }
      } else {
        // Mostly a little further than the last, sometimes behind it or far ahead.
        const uint64_t pick = random() % 4;
        // In one case of four the target may lie anywhere from 1 to 300. Otherwise it lies 1 to 20
        // beyond the last one, so 41 leads to a value from 42 to 61, capped at 301, which covers
        // the last sample.
        const int64_t upTo = pick == 0 ? target : std::min<int64_t>(SAMPLES + 1, inOrder + 1 + random() % 20);
        what = "every sample below " + std::to_string(upTo);
        ASSERT_EQ(0, d.ackUpTo(0, upTo)) << what;
        for (int64_t i = 1; i < upTo; ++i) acked[i] = true;
        // Only moves forward: an acknowledgement behind the last one repeats known numbers and
        // must not pull the model's position back.
        if (upTo > inOrder) inOrder = upTo;
      }
      check("step " + std::to_string(step) + ": " + what);
      if (HasFatalFailure()) return;
    }
    // 301 is one past the last sample, so everything is acknowledged and lastAckedSn becomes 300,
    // whatever order the random steps took.
    ASSERT_EQ(0, d.ackUpTo(0, SAMPLES + 1));
    for (int64_t i = 1; i <= SAMPLES; ++i) acked[i] = true;
    check("everything acknowledged");
    EXPECT_EQ(SAMPLES, val(session->lastAckedSn));
    // Samples that were acknowledged in order while lent still have an open loan, and returning it
    // afterwards must succeed.
    for (ZOVA_WriterHistory_Sample *s : loans) {
      if (s != nullptr) {
        EXPECT_EQ(0, d.giveBack(s));
      }
    }
  }
}

// Switching the keep-duration mode for session -1 returns 0 with either last argument, while
// checking the keep duration for the same id returns 1. Only the second call reports the id to its
// caller.
TEST(MemoryHistoryKeepDuration, NegativeSessionIdsAreRefused) {
  MemoryHistoryDriver d;
  ASSERT_EQ(0, d.create());
  const int32_t ids[1] = {-1};
  EXPECT_EQ(0, d.plugin->set_sample_keep_duration_mode(d.plugin, d.wh, 1, ids, 1, 1));
  EXPECT_EQ(0, d.plugin->set_sample_keep_duration_mode(d.plugin, d.wh, 1, ids, 1, 0));
  int32_t reusable = 0;
  REDASequenceNumber s[1];
  const QEXNtpTime t{1, 0};
  EXPECT_EQ(1, d.plugin->check_sample_keep_duration(d.plugin, &reusable, s, nullptr, d.wh, 1, ids, &t));
}

TEST(MemoryHistoryKeepDuration, SamplesHeldUntilKeepDurationEnds) {
  MemoryHistoryDriver d;
  d.property.minKeepDuration = {2, 0};
  // The minimum and the maximum are equal, which fixes the keep duration at exactly 2 seconds.
  d.property.maxKeepDuration = {2, 0};
  d.property.historyDepth = 10;
  ASSERT_EQ(0, d.create());
  const int32_t session = 0;
  // The mode belongs to a session and is switched on before the write, so that the acknowledgement
  // below does not release the sample at once.
  ASSERT_EQ(0, d.plugin->set_sample_keep_duration_mode(d.plugin, d.wh, 1, &session, 1, 1));
  ASSERT_EQ(0, d.add(DATA, 1));
  ASSERT_EQ(0, d.ackUpTo(0, 2));
  EXPECT_EQ(1, d.nonReclaimable(0)) << "acknowledged, kept by its keep duration";
  int32_t reusable = 0;
  REDASequenceNumber first[1];
  // The time is handed to the check by the caller and not read from the driver's clock. At 101 the
  // sample is still held, at 102 its duration has ended and it leaves the history.
  const QEXNtpTime early{101, 0};
  ASSERT_EQ(0, d.plugin->check_sample_keep_duration(d.plugin, &reusable, first, nullptr, d.wh, 1, &session, &early));
  EXPECT_EQ(1, d.nonReclaimable(0));
  const QEXNtpTime late{102, 0};
  ASSERT_EQ(0, d.plugin->check_sample_keep_duration(d.plugin, &reusable, first, nullptr, d.wh, 1, &session, &late));
  EXPECT_EQ(0, d.nonReclaimable(0));
  EXPECT_EQ(0, d.wh->_sampleCount);
  d.checkInvariants("kept samples released");
}

TEST(MemoryHistoryInstances, ReplacementAtTheInstanceLimit) {
  struct Row {
    // The replacement kind. With unacknowledged samples kind 1 answers 3 and kind 0 answers 5, and
    // neither replaces an instance.
    int32_t kind;
    bool ackFirst;
    bool unregisterFirst;
    int32_t durability;
    int32_t expected;
    int32_t replaced;  // instances the listener was told about
  } rows[] = {{1, false, false, 0, 3, 0},
              {0, false, false, 0, 5, 0},
              {1, true, false, 0, 0, 1},
              // volatile: the acknowledged unregister takes its instance out at once, no replacement
              {0, true, true, 0, 0, 0},
              // durable: the fully acknowledged unregistered instance is purged for the new one
              {0, true, true, 1, 0, 1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.kind);
    MemoryHistoryDriver d;
    // At most two instances, both taken by keys 1 and 2, so key 3 needs one of them to leave.
    d.property.instanceCount = {2, 2, 0};
    d.property.instanceReplacementKind = row.kind;
    d.property.historyDepth = 2;
    d.property.durabilityKind = row.durability;
    ASSERT_EQ(0, d.create());
    ASSERT_EQ(0, d.add(DATA, 1));
    ASSERT_EQ(0, d.add(DATA, 2));
    if (row.unregisterFirst) {
      ASSERT_EQ(0, d.add(UNREGISTER, 1));
    }
    if (row.ackFirst) {
      // 10 is beyond the last number written, 2 or 3 depending on the row, and so covers whatever
      // is stored, including the unregister.
      ASSERT_EQ(0, d.ackUpTo(0, 10));
    }
    EXPECT_EQ(row.expected, d.add(DATA, 3));
    d.checkInvariants("after");
    EXPECT_EQ(row.replaced, d.listener.replaceInstanceCalls);
  }
}

TEST(MemoryHistoryLookup, FirstLastAndCounts) {
  MemoryHistoryDriver d;
  d.property.historyDepth = 10;
  ASSERT_EQ(0, d.create());
  const int32_t ids[2] = {-1, 0};
  REDASequenceNumber last[2];
  ASSERT_EQ(0, d.plugin->get_last_available_sn(d.plugin, last, d.wh, 2, ids));
  // An empty history reports 0 as its last number, one below the first number it will assign.
  EXPECT_EQ(0, val(last[0]));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, d.add(DATA, 1));
  REDASequenceNumber first[2], firstVirtual[2];
  ASSERT_EQ(0, d.plugin->get_first_available_sn(d.plugin, first, firstVirtual, d.wh, 2, ids));
  EXPECT_EQ(1, val(first[0]));
  EXPECT_EQ(1, val(first[1]));
  ASSERT_EQ(0, d.plugin->get_last_available_sn(d.plugin, last, d.wh, 2, ids));
  EXPECT_EQ(3, val(last[1]));
  int32_t counts[2];
  // This driver does not set supportsAppAck, and the count of samples waiting for application
  // acknowledgement is refused with 11.
  EXPECT_EQ(11, d.plugin->get_app_ack_non_reclaimable_samples_count(d.plugin, counts, d.wh, 2, ids));
  int32_t count = 0;
  ASSERT_EQ(0, d.plugin->get_session_sample_count(d.plugin, &count, d.wh, 0));
  EXPECT_EQ(3, count);
  // Iteration lends each sample in turn and gives the loans back.
  ASSERT_EQ(0, d.plugin->begin_sample_iteration(d.plugin, d.wh, 0, nullptr, 0));
  ZOVA_WriterHistory_Sample *s = nullptr;
  int seen = 0;
  // The end of the iteration is a null sample with the code 0. The loop also stops on an error
  // code, so the count of 3 afterwards is what proves that it ran to the end.
  while (d.plugin->next_sample(d.plugin, &s, d.wh, 0) == 0 && s != nullptr) {
    EXPECT_EQ(1, s->loanCount);
    ++seen;
  }
  EXPECT_EQ(3, seen);
  ASSERT_EQ(0, d.plugin->end_sample_iteration(d.plugin, d.wh, 0));
  d.checkInvariants("iterated");
}

}  // namespace

namespace {

TEST(MemoryHistoryInstances, IterationLendsEachOnce) {
  MemoryHistoryDriver d;
  d.property.historyDepth = 2;
  ASSERT_EQ(0, d.create());
  EXPECT_EQ(0, d.plugin->begin_instance_iteration(d.plugin, d.wh, nullptr, 0));
  ZOVA_WriterHistory_Instance *i = nullptr;
  EXPECT_EQ(0, d.plugin->next_instance(d.plugin, &i, d.wh));
  EXPECT_EQ(nullptr, i);
  // The null sample above ended the iteration, and asking for another instance without a new begin
  // is refused with 1.
  EXPECT_EQ(1, d.plugin->next_instance(d.plugin, &i, d.wh));
  for (uint32_t k = 1; k <= 3; ++k) ASSERT_EQ(0, d.add(DATA, k));
  const MIGRtpsKeyHash unknown = keyHash(77);
  // A starting key that the history does not know gives 6, the code for an instance that was not
  // found.
  EXPECT_EQ(6, d.plugin->begin_instance_iteration(d.plugin, d.wh, &unknown, 0));
  ASSERT_EQ(0, d.plugin->begin_instance_iteration(d.plugin, d.wh, nullptr, 1));
  int seen = 0;
  while (d.plugin->next_instance(d.plugin, &i, d.wh) == 0 && i != nullptr) {
    // The cast relies on the public instance record lying at the start of the history's own entry;
    // moving it there would break this check.
    EXPECT_EQ(1, reinterpret_cast<WriterHistoryMemoryInstanceEntry *>(i)->loanCount);
    ++seen;
  }
  EXPECT_EQ(3, seen);
  ASSERT_EQ(0, d.plugin->end_instance_iteration(d.plugin, d.wh));
  REDASkiplistNode *node = nullptr;
  // gotoTopNode stops in front of the first element and the loop condition steps onto it, so no
  // instance is left out of the loan check.
  REDAHashedSkiplist_gotoTopNode(d.wh->keyedList, &node);
  while (REDAHashedSkiplist_gotoNextNode(d.wh->keyedList, &node)) {
    EXPECT_EQ(0, static_cast<WriterHistoryMemoryInstanceEntry *>(node->userData)->loanCount);
  }
  // An instance that leaves while the iteration lends it is freed when the iteration moves on.
  ASSERT_EQ(0, d.plugin->begin_instance_iteration(d.plugin, d.wh, nullptr, 1));
  ASSERT_EQ(0, d.plugin->next_instance(d.plugin, &i, d.wh));
  // Copied, because the purge takes away the very instance that i points to.
  const MIGRtpsKeyHash current = i->keyHash;
  ASSERT_EQ(0, d.plugin->purge_instance(d.plugin, d.wh, &current));
  // Read after the purge, so the one additional call belongs to the step that returns the loan. Of
  // the three instances two are left to visit.
  const int32_t finalized = d.listener.finalizeInstanceCalls;
  seen = 0;
  while (d.plugin->next_instance(d.plugin, &i, d.wh) == 0 && i != nullptr) ++seen;
  EXPECT_EQ(2, seen);
  EXPECT_EQ(finalized + 1, d.listener.finalizeInstanceCalls);
  d.checkInvariants("iterated");
}

TEST(MemoryHistoryInstances, DeadlineMissedOncePerPeriod) {
  MemoryHistoryDriver d;
  d.property.deadlinePeriod = {1, 0};
  ASSERT_EQ(0, d.create());
  // The deadline is counted from the time of the write: written at 10 with a period of 1 second,
  // the sample makes the next deadline 11.
  d.clock.now = {10, 0};
  ASSERT_EQ(0, d.add(DATA, 1));
  int32_t missed = -1;
  MIGRtpsKeyHash last{};
  QEXNtpTime next{};
  // 10.5 seconds lies inside the period, so nothing is missed and the next deadline stays at 11.
  const QEXNtpTime half{10, 0x80000000u};
  ASSERT_EQ(0, d.plugin->check_deadline(d.plugin, &missed, &last, &next, d.wh, &half));
  EXPECT_EQ(0, missed);
  EXPECT_EQ(11, next.sec);
  // Exactly 11 already counts as missed. The next deadline moves on by one period to 12, which is
  // why the second check at the same time finds nothing.
  const QEXNtpTime eleven{11, 0};
  ASSERT_EQ(0, d.plugin->check_deadline(d.plugin, &missed, &last, &next, d.wh, &eleven));
  EXPECT_EQ(1, missed);
  EXPECT_EQ(0, std::memcmp(keyHash(1).value, last.value, 16));
  EXPECT_EQ(12, next.sec);
  ASSERT_EQ(0, d.plugin->check_deadline(d.plugin, &missed, &last, &next, d.wh, &eleven));
  EXPECT_EQ(0, missed) << "a miss is reported once per period";
  ASSERT_EQ(0, d.add(DISPOSE, 1));
  const QEXNtpTime later{20, 0};
  ASSERT_EQ(0, d.plugin->check_deadline(d.plugin, &missed, &last, &next, d.wh, &later));
  EXPECT_EQ(0, missed) << "disposed instances never count";
  // With its one instance disposed, the history has no deadline ahead and reports the largest
  // seconds value.
  EXPECT_EQ(0x7FFFFFFF, next.sec);
}

}  // namespace

namespace {

// A batching history: one session, the listener's batch positions, and groups of the driver.
struct BatchDriver : MemoryHistoryDriver {
  int32_t positions[2] = {0, 0};
  int32_t session = 0;
  // The limits are small on purpose: 2 samples fill a batch and 2 batches fill the session.
  // Keep-all and durable storage mean that an unacknowledged batch is not dropped to make room.
  BatchDriver() {
    property.batchEnabled = 1;
    property.maxBatchDataSize = 1024;
    property.maxSamplesPerBatch = 2;
    property.batchSampleInfoSize = 64;
    property.initialBatches = 2;
    property.maxBatches = 2;
    property.historyKind = 1;
    property.durabilityKind = 1;
    // The listener is a table of plain function pointers, so the lambda cannot capture anything.
    // RecordingListener::of leads from the listener back to the object that holds the counters.
    listener.listener.close_batch = [](ZOVA_WriterHistory_Listener *l, ZOVA_WriterHistory_Sample *) -> int {
      ++RecordingListener::of(l)->closeBatchCalls;
      return 0;
    };
    listener.listener.finalize_sample_in_batch = [](ZOVA_WriterHistory_Listener *l, ZOVA_WriterHistory_Sample *, void *,
                                                    int32_t, int32_t) -> int {
      ++RecordingListener::of(l)->finalizeInBatchCalls;
      return 0;
    };
  }
  ZOVA_WriterHistory_Sample *batch() {
    ZOVA_WriterHistory_Sample *b = nullptr;
    const QEXNtpTime t = clock.now;
    EXPECT_EQ(0, plugin->get_batch_in_progress(plugin, &b, wh, 1, &session, nullptr, nullptr, wh->_inCoherentSet, &t,
                                               nullptr));
    // When the call hands out no batch, the one that session 0 already has in progress is
    // returned.
    return b != nullptr ? b : wh->_sessionManager->_sessions[0].batchInProgress;
  }
  // identities (may be null): the original writer information of each sample.
  int32_t group(uint32_t key, int32_t samples, int32_t kind = DATA,
                const ZOVA_WriterHistory_OriginalWriterInfo *identities = nullptr) {
    // A group needs an open batch to go into, so one is requested first. While a batch is in
    // progress this does not start another.
    batch();
    ZOVA_WriterHistory_BatchSampleGroup g{};
    g.originalWriterInfos = const_cast<ZOVA_WriterHistory_OriginalWriterInfo *>(identities);
    g.kind = kind;
    g.sampleCount = samples;
    g.instanceKeyHash = keyHash(key);
    g.sessionIdCount = 1;
    g.sessionIds = &session;
    g.groupSampleInfo = positions;
    const QEXNtpTime t = clock.now;
    return plugin->add_batch_sample_group(plugin, &g, wh, &t, nullptr);
  }
  int32_t flush(int32_t *count) {
    ZOVA_WriterHistory_Sample *out[2] = {};
    int32_t ids[2] = {};
    const int32_t r = plugin->flush_batch(plugin, count, out, ids, nullptr, nullptr, wh, 1, &session);
    // Flushed batches are lent to the caller and collected here, which is why the tests call
    // returnAll after a flush. A count still at -1 leaves the loop without a pass.
    for (int32_t i = 0; i < *count; ++i) lent.push_back(out[i]);
    return r;
  }
};

TEST(MemoryHistoryBatch, GroupsFlushAndSessionLimit) {
  BatchDriver d;
  ASSERT_EQ(0, d.create());
  ASSERT_EQ(0, d.group(1, 1));
  ASSERT_EQ(0, d.group(2, 1));
  d.checkInvariants("two groups in the batch");
  // The batch's entry array is full: a further group is refused before anything changes.
  const REDASequenceNumber next = d.wh->_nextVirtualSn;
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_BATCH_FULL, d.group(3, 1));
  EXPECT_EQ(val(next), val(d.wh->_nextVirtualSn));
  d.checkInvariants("batch full");
  int32_t count = -1;
  ASSERT_EQ(0, d.flush(&count));
  ASSERT_EQ(1, count);
  EXPECT_EQ(1, d.listener.closeBatchCalls);
  EXPECT_EQ(2, d.lent[0]->batchSampleCount);
  // The batch is one sample for its session but two for the history, whose count includes what is
  // inside the batches.
  EXPECT_EQ(2, d.wh->_sampleCount);
  d.returnAll();
  ASSERT_EQ(0, d.group(3, 1));
  ASSERT_EQ(0, d.flush(&count));
  d.returnAll();
  d.checkInvariants("two batches stored");
  // A third batch: the session is full of unacknowledged batches.
  EXPECT_EQ(3, d.group(4, 1));
  d.checkInvariants("session full");
  // Once the older batch is acknowledged it gives way.
  ASSERT_EQ(0, d.ackUpTo(0, 2));
  ASSERT_EQ(0, d.group(4, 1));
  // The acknowledged first batch is gone, the second is still stored, and the new one joins the
  // session's list only with its flush. That leaves 1.
  EXPECT_EQ(1, REDASkiplist_getNodeCount(&d.wh->_sessionManager->_sessions[0].sampleList));
  ASSERT_EQ(0, d.flush(&count));
  EXPECT_EQ(1, count);
  d.returnAll();
  d.checkInvariants("after the flush");
  // Empty batches are given back without being handed out.
  d.batch();
  ASSERT_EQ(0, d.flush(&count));
  EXPECT_EQ(0, count);
}

TEST(MemoryHistoryBatch, KeepLastGroupLargerThanDepth) {
  BatchDriver d;
  d.property.historyKind = 0;
  d.property.historyDepth = 2;
  // Raised from the driver's 2 so that the group of 5 fits into one batch and the depth is the
  // only limit it meets.
  d.property.maxSamplesPerBatch = 8;
  ASSERT_EQ(0, d.create());
  ASSERT_EQ(0, d.group(1, 5));
  EXPECT_EQ(2, d.wh->_sampleCount) << "the group keeps its 2 newest samples";
  // The 5 - 2 = 3 oldest samples are finalized with a single call for the range, not one call per
  // sample.
  EXPECT_EQ(1, d.listener.finalizeInBatchCalls);
  d.checkInvariants("group trimmed to the depth");
}

// A writer that numbers the samples of the history's own virtual writer itself (the batching
// writers of a publisher of GROUP access scope share one virtual writer and number across it):
// its batches are known by their first sample's number and its end-of-set marker takes the number
// given, not the history's next number when the batch opened.
TEST(MemoryHistoryBatch, BatchesAndMarkersTakeTheNumbersGivenForTheOwnVirtualWriter) {
  BatchDriver d;
  // Three batches are stored without an acknowledgement in between, one more than the
  // constructor's limit of 2 allows.
  d.property.initialBatches = d.property.maxBatches = 4;
  ASSERT_EQ(0, d.create());
  const MIGRtpsGuid own = d.wh->_virtualGuid;
  // The set has to be open before the first batch, because batch passes the history's coherent-set
  // state along and the third step closes that set.
  ASSERT_EQ(0, d.plugin->begin_coherent_changes(d.plugin, d.wh));
  struct Step {
    const char *what;
    int32_t kind;
    int32_t samples;
    int64_t firstSn;
  };
  const Step steps[] = {{"two samples numbered 7 and 8", DATA, 2, 7},
                        {"one sample numbered 12 after the others' 9 to 11", DATA, 1, 12},
                        {"the marker numbered 15", ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE, 0, 15}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    // Two consecutive identities are prepared for each step, and the group uses as many as its
    // sample count asks for. The marker has a count of 0 and still takes its number from the
    // first.
    ZOVA_WriterHistory_OriginalWriterInfo ids[2] = {{own, REDASequenceNumber_fromInt64(step.firstSn)},
                                                    {own, REDASequenceNumber_fromInt64(step.firstSn + 1)}};
    ASSERT_EQ(0, d.group(1, step.samples, step.kind, ids));
    int32_t count = -1;
    ASSERT_EQ(0, d.flush(&count));
    ASSERT_EQ(1, count);
    EXPECT_EQ(step.firstSn, val(d.lent.back()->virtualSn));
    d.returnAll();
  }
  // One past the number given to the marker. The numbers that were left out, 9 to 11 and 13 to 14,
  // are not assigned later.
  EXPECT_EQ(16, val(d.wh->_nextVirtualSn));
  d.checkInvariants("numbered batches");
}

TEST(MemoryHistoryCoherentSets, MarkerAndEmptySet) {
  MemoryHistoryDriver d;
  d.property.historyDepth = 10;
  ASSERT_EQ(0, d.create());
  ASSERT_EQ(0, d.plugin->begin_coherent_changes(d.plugin, d.wh));
  EXPECT_EQ(1, d.plugin->begin_coherent_changes(d.plugin, d.wh)) << "sets do not nest";
  std::vector<ZOVA_WriterHistory_Sample *> made;
  ASSERT_EQ(0, d.add(DATA, 1, false, nullptr, 1, nullptr, &made));
  // The first sample of a set names itself as the beginning of the set.
  EXPECT_EQ(1, val(made[0]->setFirstSn));
  made.clear();
  ASSERT_EQ(0, d.add(ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE, 0, false, nullptr, 1, nullptr, &made));
  ASSERT_EQ(1u, made.size());
  EXPECT_EQ(ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE, made[0]->kind);
  d.checkInvariants("set closed");
  // An empty set closes with 10 and the next one begins.
  ASSERT_EQ(0, d.plugin->begin_coherent_changes(d.plugin, d.wh));
  EXPECT_EQ(10, d.add(ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE, 0));
  ASSERT_EQ(0, d.plugin->begin_coherent_changes(d.plugin, d.wh));
  ASSERT_EQ(0, d.add(DATA, 1));
  // The marker is reused: the old one goes when the new one is stored.
  ASSERT_EQ(0, d.add(ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE, 0));
  d.checkInvariants("marker reused");
  int32_t markers = 0;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&d.wh->_entryList); n != nullptr; n = n->next) {
    // The comparison adds 1 for a marker and 0 for other entries. Two markers were written, and 1
    // shows that the second took the place of the first.
    markers += WriterHistoryMemoryEntry_fromNode(n)->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE;
  }
  EXPECT_EQ(1, markers);
  ASSERT_EQ(0, d.ackUpTo(0, 100));
  d.checkInvariants("acknowledged");
}

}  // namespace

#include "history/remote_reader_manager.h"
#include "rtps/app_ack.h"

namespace {

struct AppAckDriver : MemoryHistoryDriver {
  // Application acknowledgement needs room for readers and virtual writers, which these limits
  // reserve. Keep-all makes sure that samples disappear because they were acknowledged and not
  // because of a depth.
  AppAckDriver() {
    property.historyKind = 1;
    property.supportsAppAck = 1;
    property.appAckRemoteReaderCount = 4;
    property.remoteReaderCountMax = 8;
    property.virtualWriterCount = {2, 4, -1};
  }
  // Readers differ in the first word, 0x11111111 * n, so they sort in the order of n.
  static MIGRtpsGuid reader(uint32_t n) { return MIGRtpsGuid{0x11111111u * n, 2, 3, 0x000004C7}; }
  // The same identity is passed for both reader arguments. With active 0 the call announces that
  // the reader went away, and with appAck 0 the reader is matched only for its durable
  // subscription.
  int32_t assertReader(uint32_t n, const char *durSub = nullptr, int32_t appAck = 1, int32_t active = 1) {
    const MIGRtpsGuid r = reader(n);
    int32_t reusable = 0;
    return plugin->assert_remote_reader(plugin, &reusable, wh, &r, &r, durSub, appAck, 0, active);
  }
  // Sends one acknowledgement for the history's own virtual writer, covering first to last
  // inclusive. The interval is a local that the message is built from, so both live until the call
  // is done.
  int32_t appAck(uint32_t n, int64_t first, int64_t last) {
    const MIGRtpsGuid r = reader(n);
    REDASequenceNumberListInterval interval{};
    interval.firstSn = sn(first);
    interval.lastSn = sn(last);
    MIGRtpsAppAckPerVirtualWriter ack{};
    EXPECT_EQ(1, MIGRtpsAppAckPerVirtualWriter_initialize(&ack, &virtualGuid, nullptr, &interval, 0));
    int32_t reusable = 0;
    const QEXNtpTime now = clock.now;
    return plugin->assert_app_ack(plugin, &reusable, wh, &ack, &r, &r, 0, &now, nullptr);
  }
  // Walks the entries and compares virtual numbers, which tells whether a particular sample left
  // the history, something the sample count alone cannot show.
  bool stored(int64_t virtualSn) {
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&wh->_entryList); n != nullptr; n = n->next) {
      if (val(WriterHistoryMemoryEntry_fromNode(n)->virtualSn) == virtualSn) return true;
    }
    return false;
  }
};

// Readers A < B < C acknowledge 1-20, 10-15 and 1-30: only 10-15 is acknowledged by all; when B
// then acknowledges 10-25, 16-20 follows.
TEST(MemoryHistoryAppAck, IntersectionOfTheReaders) {
  AppAckDriver d;
  ASSERT_EQ(0, d.create());
  for (uint32_t r = 1; r <= 3; ++r) ASSERT_EQ(0, d.assertReader(r));
  for (int i = 0; i < 30; ++i) ASSERT_EQ(0, d.add(DATA, 1));
  ASSERT_EQ(0, d.ackUpTo(0, 31));
  EXPECT_EQ(30, d.wh->_sampleCount) << "protocol acknowledgement alone reclaims nothing";
  EXPECT_EQ(30, d.nonReclaimable());
  ASSERT_EQ(0, d.appAck(1, 1, 20));
  ASSERT_EQ(0, d.appAck(2, 10, 15));
  ASSERT_EQ(0, d.appAck(3, 1, 30));
  d.checkInvariants("first acknowledgements");
  // The readers have 10 to 15 in common, so 6 of the 30 samples leave.
  EXPECT_EQ(24, d.wh->_sampleCount);
  EXPECT_TRUE(d.stored(9));
  EXPECT_FALSE(d.stored(10));
  EXPECT_FALSE(d.stored(15));
  EXPECT_TRUE(d.stored(16));
  ASSERT_EQ(0, d.appAck(2, 10, 25));
  d.checkInvariants("second acknowledgement");
  // Reader 2 now covers 10 to 25, and the part shared by all three is 10 to 20. That makes 11
  // samples gone and 19 left.
  EXPECT_EQ(19, d.wh->_sampleCount);
  EXPECT_FALSE(d.stored(20));
  EXPECT_TRUE(d.stored(21));
  int32_t acked = 0;
  // Sample 18 has already left the history, and its acknowledgement must still be known.
  const ZOVA_WriterHistory_OriginalWriterInfo id{d.virtualGuid, sn(18)};
  ASSERT_EQ(0, d.plugin->is_sample_app_ack(d.plugin, &acked, d.wh, &id));
  EXPECT_EQ(1, acked);
  // A reader that goes away no longer holds samples back.
  const MIGRtpsGuid c = AppAckDriver::reader(2);
  int32_t reusable = 0;
  // The variable is called c but holds reader 2. Without it only readers 1 and 3 count, they share
  // 1 to 20, and the 10 samples from 21 to 30 remain.
  ASSERT_EQ(0, d.plugin->remove_app_ack_reader(d.plugin, &reusable, d.wh, &c, &c, 1, 0));
  d.checkInvariants("reader removed");
  EXPECT_EQ(10, d.wh->_sampleCount) << "A and C acknowledged 1-20 and 1-30: 21-30 stay for A";
}

// A virtual writer the history cannot keep bookkeeping for fails the add instead of counting the
// sample as acknowledged.
TEST(MemoryHistoryAppAck, BookkeepingFailureFailsTheAdd) {
  AppAckDriver d;
  // Room for one virtual writer, which the history's own takes. The foreign identity used below
  // finds no place and the add returns 5.
  d.property.virtualWriterCount = {1, 1, 0};
  d.property.historyDepth = 10;
  ASSERT_EQ(0, d.create());
  ASSERT_EQ(0, d.assertReader(1));
  ASSERT_EQ(0, d.add(DATA, 1));
  const MIGRtpsGuid other{9, 9, 9, 0x000001C2};
  ZOVA_WriterHistory_OriginalWriterInfo owi{other, sn(5)};
  const REDASequenceNumber next = d.wh->_nextVirtualSn;
  const int32_t samples = d.wh->_sampleCount;
  EXPECT_EQ(5, d.add(DATA, 1, false, nullptr, 1, &owi));
  EXPECT_EQ(samples, d.wh->_sampleCount);
  EXPECT_EQ(val(next), val(d.wh->_nextVirtualSn));
  d.checkInvariants("failed add");
}

TEST(MemoryHistoryAppAck, DurableSubscriptionNamesAndReaders) {
  AppAckDriver d;
  d.property.supportsRequiredSubscriptions = 1;
  ASSERT_EQ(0, d.create());
  // 256 characters are one more than a subscription name may have, and 255 are accepted. The limit
  // applies both to a reader's name and to the names in the list of subscriptions.
  const std::string longName(256, 'n');
  EXPECT_EQ(1, d.assertReader(1, longName.c_str()));
  ZOVA_WriterHistory_DurableSubscription groups[1] = {{longName.c_str(), 1}};
  int32_t reusable = 0;
  EXPECT_EQ(1, d.plugin->set_durable_subscriptions(d.plugin, &reusable, d.wh, groups, 1));
  const std::string fits(255, 'n');
  groups[0].name = fits.c_str();
  EXPECT_EQ(0, d.plugin->set_durable_subscriptions(d.plugin, &reusable, d.wh, groups, 1));
  // A reader matched only for its subscription leaves when it goes away.
  ASSERT_EQ(0, d.assertReader(5, fits.c_str(), 0));
  EXPECT_EQ(1, WriterHistoryRemoteReaderManager_getRemoteReaderCount(d.wh->_remoteReaderManager));
  ASSERT_EQ(0, d.assertReader(5, fits.c_str(), 0, 0));
  EXPECT_EQ(0, WriterHistoryRemoteReaderManager_getRemoteReaderCount(d.wh->_remoteReaderManager));
}

// Quorum 2: one reader's acknowledgement is not enough, even when that reader comes back and
// acknowledges again; a second reader completes it.
TEST(MemoryHistoryAppAck, QuorumOfADurableSubscription) {
  AppAckDriver d;
  // Only the subscription's quorum is to hold samples back here, so acknowledgement by each single
  // reader is switched off.
  d.property.supportsAppAck = 0;
  d.property.supportsRequiredSubscriptions = 1;
  ASSERT_EQ(0, d.create());
  ZOVA_WriterHistory_DurableSubscription groups[1] = {{"line", 2}};
  int32_t reusable = 0;
  ASSERT_EQ(0, d.plugin->set_durable_subscriptions(d.plugin, &reusable, d.wh, groups, 1));
  ASSERT_EQ(0, d.assertReader(1, "line"));
  ASSERT_EQ(0, d.assertReader(2, "line"));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, d.add(DATA, 1));
  // The protocol side is finished first. What still keeps the three samples is the missing quorum.
  ASSERT_EQ(0, d.ackUpTo(0, 4));
  EXPECT_EQ(3, d.wh->_sampleCount);
  ASSERT_EQ(0, d.appAck(1, 1, 3));
  EXPECT_EQ(3, d.wh->_sampleCount) << "one of two";
  // The reader leaves and comes back under the same identity. Counting its second acknowledgement
  // as a new one would reach 2 and release the samples too early.
  ASSERT_EQ(0, d.assertReader(1, "line", 1, 0));
  ASSERT_EQ(0, d.assertReader(1, "line"));
  ASSERT_EQ(0, d.appAck(1, 1, 3));
  EXPECT_EQ(3, d.wh->_sampleCount) << "the same reader counts once";
  ASSERT_EQ(0, d.appAck(2, 1, 3));
  d.checkInvariants("quorum reached");
  EXPECT_EQ(0, d.wh->_sampleCount);
}

}  // namespace

namespace {

// In a volatile keep-all history, an unregister held back by an older sample and released later
// is reclaimable: a shortage takes it instead of reporting the history full of lent samples.
TEST(MemoryHistoryReplace, ReleasedNotAliveEntryMakesRoom) {
  MemoryHistoryDriver d;
  d.property.historyKind = 1;
  d.property.sampleCount = {2, 2, 0};
  ASSERT_EQ(0, d.create());
  ASSERT_EQ(0, d.add(DATA, 1));        // sn 1
  ASSERT_EQ(0, d.add(UNREGISTER, 1));  // sn 2
  ASSERT_EQ(0, d.ackAlone(0, 2));
  // Acknowledging the data sample removes what held the unregister back, so both stop being
  // counted.
  ASSERT_EQ(0, d.ackAlone(0, 1));
  d.checkInvariants("released");
  EXPECT_EQ(0, d.nonReclaimable());
  ASSERT_EQ(0, d.add(DATA, 3));
  // Samples 3 and 4 fill the maximum of 2 by themselves, so this add can succeed only if the
  // unregister has given up its place.
  EXPECT_EQ(0, d.add(DATA, 4));
  d.checkInvariants("room made");
}

}  // namespace

namespace {

// A volatile writer's new application-acknowledging reader counts as having acknowledged what the
// session already acknowledged by protocol.
TEST(MemoryHistoryAppAck, LateJoinerOfAVolatileWriter) {
  AppAckDriver d;
  ASSERT_EQ(0, d.create());
  ASSERT_EQ(0, d.assertReader(1));
  for (int i = 0; i < 8; ++i) ASSERT_EQ(0, d.add(DATA, 1));
  ASSERT_EQ(0, d.ackUpTo(0, 6));    // 1-5 protocol-acknowledged
  ASSERT_EQ(0, d.assertReader(2));  // counts as having acknowledged 1-5
  // Reader 1 now has 1 to 8 and reader 2 is credited with 1 to 5. The shared part leaves and 6, 7
  // and 8 stay.
  ASSERT_EQ(0, d.appAck(1, 1, 8));
  d.checkInvariants("late joiner");
  EXPECT_EQ(3, d.wh->_sampleCount) << "1-5 acknowledged by both readers";
  ASSERT_EQ(0, d.ackUpTo(0, 9));
  EXPECT_EQ(3, d.wh->_sampleCount) << "the new reader has not acknowledged 6-8";
  ASSERT_EQ(0, d.appAck(2, 6, 8));
  EXPECT_EQ(0, d.wh->_sampleCount);
  MIGRtpsWriterInfo *info = nullptr;
  ASSERT_EQ(0, d.plugin->get_virtual_writer_info_list(d.plugin, &info, d.wh, 0));
  // The caller gets the address of the session's own record and not a copy. Session 1 does not
  // exist, so the next call is refused with 1.
  EXPECT_EQ(&d.wh->_sessionManager->_sessions[0].writerInfo, info);
  EXPECT_EQ(1, d.plugin->get_virtual_writer_info_list(d.plugin, &info, d.wh, 1));
}

}  // namespace

namespace {

// Tells how many buffers of a pool are taken, which makes a record that was not released visible.
int32_t buffersInUse(REDAFastBufferPool *pool) {
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(pool, &info);
  return info.buffersInUse;
}

TEST(MemoryHistoryVirtualWriterInfo, RangesPerSession) {
  MemoryHistoryDriver d;
  d.property.virtualWriterInfoEnabled = 1;
  d.property.historyDepth = 3;
  ASSERT_EQ(0, d.create());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, d.add(DATA, 1));
  MIGRtpsWriterInfo *info = nullptr;
  ASSERT_EQ(0, d.plugin->get_virtual_writer_info_list(d.plugin, &info, d.wh, 0));
  // The cast depends on the list node lying at the start of the virtual writer record.
  auto *vw = reinterpret_cast<MIGRtpsVirtualWriterInfo *>(REDAInlineList_getFirst(info->virtualWriterInfoList));
  ASSERT_NE(nullptr, vw);
  EXPECT_EQ(1, val(vw->lastReceivedRtpsSn));   // first sn
  EXPECT_EQ(3, val(vw->lastAvailableRtpsSn));  // last sn
  ASSERT_EQ(0, d.add(DATA, 1));                // depth 3: the first goes
  // The record is updated in place, so vw is read again without a new lookup. Adding sample 4
  // drops sample 1 and moves the range from 1-3 to 2-4. After the purge below the record is gone
  // and vw may no longer be read.
  EXPECT_EQ(2, val(vw->lastReceivedRtpsSn));
  EXPECT_EQ(4, val(vw->lastAvailableRtpsSn));
  const MIGRtpsKeyHash k = keyHash(1);
  ASSERT_EQ(0, d.plugin->purge_instance(d.plugin, d.wh, &k));
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(info->virtualWriterInfoList)) << "the empty node goes";
  EXPECT_EQ(0, buffersInUse(d.wh->virtualSampleIdentityPool));
}

// A sample in two sessions has an identity record in each; all of them go with the sample.
TEST(MemoryHistoryVirtualWriterInfo, IdentityRecordsOfEverySessionFreed) {
  MemoryHistoryDriver d;
  d.property.virtualWriterInfoEnabled = 1;
  d.property.numberOfSessions = 2;
  d.property.historyDepth = 1;
  d.listener.enableEvaluate();
  ASSERT_EQ(0, d.create());
  std::vector<ZOVA_WriterHistory_Sample *> made;
  ASSERT_EQ(0, d.add(DATA, 1, false, nullptr, 1, nullptr, &made));
  // One write yields one sample per session, and therefore two identity records.
  ASSERT_EQ(2u, made.size());
  EXPECT_EQ(2, buffersInUse(d.wh->virtualSampleIdentityPool));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(0, d.add(DATA, 1));
  // Six writes with depth 1 leave the last sample in each of the two sessions. Releasing the
  // record of only one session at a replacement would raise this number with every write.
  EXPECT_EQ(2, buffersInUse(d.wh->virtualSampleIdentityPool)) << "records of replaced samples are freed";
  for (int32_t s = 0; s < 2; ++s) {
    MIGRtpsWriterInfo *info = nullptr;
    ASSERT_EQ(0, d.plugin->get_virtual_writer_info_list(d.plugin, &info, d.wh, s));
    auto *vw = reinterpret_cast<MIGRtpsVirtualWriterInfo *>(REDAInlineList_getFirst(info->virtualWriterInfoList));
    ASSERT_NE(nullptr, vw);
    EXPECT_EQ(6, val(vw->lastReceivedRtpsSn)) << "no stale range in session " << s;
  }
}

}  // namespace

namespace {

TEST(MemoryHistoryAppAck, RepairSkipsWhatTheReaderAcknowledged) {
  AppAckDriver d;
  d.property.historyDepth = 10;
  ASSERT_EQ(0, d.create());
  ASSERT_EQ(0, d.assertReader(1));
  ASSERT_EQ(0, d.assertReader(2));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, d.add(DATA, 1));
  // Reader 1 has 1 and 2, reader 2 has nothing. A request for sample 1 is therefore answered
  // differently for the two.
  ASSERT_EQ(0, d.appAck(1, 1, 2));
  ZOVA_WriterHistory_Sample *s = nullptr;
  REDASequenceNumber f, n, fv, nv;
  const REDASequenceNumber one = sn(1);
  const MIGRtpsGuid r1 = AppAckDriver::reader(1), r2 = AppAckDriver::reader(2);
  EXPECT_EQ(7, d.plugin->find_sample(d.plugin, &s, &f, &n, &fv, &nv, d.wh, 0, &one, &r1, nullptr));
  EXPECT_EQ(nullptr, s);
  // The refused lookup still fills in where to go on: 3 in the session's numbers and in the
  // virtual ones, which lets the caller skip 2 as well.
  EXPECT_EQ(3, val(nv)) << "the next relevant sample for this reader is its first unacknowledged";
  EXPECT_EQ(3, val(n));
  ASSERT_EQ(0, d.plugin->find_sample(d.plugin, &s, &f, &n, &fv, &nv, d.wh, 0, &one, &r2, nullptr));
  ASSERT_NE(nullptr, s);
  // A successful lookup lends the sample, so it has to be given back, while the refused one above
  // left nothing to return.
  EXPECT_EQ(1, s->loanCount);
  EXPECT_EQ(0, d.giveBack(s));
  d.checkInvariants("repairs");
}

}  // namespace

namespace {

// All samples of a batch group outlived their lifespan: the group is dropped silently (0), while a
// single write in the same state reports 9; neither leaves anything counted.
TEST(MemoryHistoryBatch, ExpiredGroupIsDroppedSilently) {
  BatchDriver d;
  d.property.lifespan = {0, 0};
  ASSERT_EQ(0, d.create());
  // An expired group must not use up a number, or readers would see a gap for a sample that never
  // existed.
  const REDASequenceNumber next = d.wh->_nextVirtualSn;
  EXPECT_EQ(0, d.group(1, 1));
  d.checkInvariants("expired group");
  EXPECT_EQ(0, d.wh->_sampleCount);
  EXPECT_EQ(0, d.nonReclaimable());
  EXPECT_EQ(val(next), val(d.wh->_nextVirtualSn));
  const MIGRtpsKeyHash k = keyHash(1);
  ZOVA_WriterHistory_Instance *instance = nullptr;
  EXPECT_EQ(0, d.plugin->find_instance(d.plugin, &instance, d.wh, &k, 1)) << "its instance stays, alive";
}

}  // namespace

namespace {

// Collects the numbers reported by on_app_ack. It lives outside the test because the callback is a
// plain function pointer and its lambda cannot capture a local vector.
std::vector<int64_t> g_appAcked;

TEST(MemoryHistoryAppAck, DriverToldOncePerNewlyAcknowledgedSample) {
  AppAckDriver d;
  d.listener.listener.on_app_ack = [](ZOVA_WriterHistory_Listener *, const MIGRtpsGuid *, const REDASequenceNumber *sn,
                                      const REDABuffer *, const REDABuffer *, int32_t, const MIGRtpsGuid *, int32_t,
                                      ZOVA_WriterHistory_Sample *, REDAWorker *) { g_appAcked.push_back(val(*sn)); };
  ASSERT_EQ(0, d.create());
  ASSERT_EQ(0, d.assertReader(1));
  ASSERT_EQ(0, d.assertReader(2));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(0, d.add(DATA, 1));
  // Cleared after the writes, so that it holds nothing but what the acknowledgements below report.
  g_appAcked.clear();
  auto ack = [&](int64_t first, int64_t last) {
    const MIGRtpsGuid r = AppAckDriver::reader(1);
    REDASequenceNumberListInterval interval{};
    interval.firstSn = sn(first);
    interval.lastSn = sn(last);
    MIGRtpsAppAckPerVirtualWriter a{};
    EXPECT_EQ(1, MIGRtpsAppAckPerVirtualWriter_initialize(&a, &d.virtualGuid, nullptr, &interval, 0));
    int32_t reusable = 0;
    const QEXNtpTime now = d.clock.now;
    // Unlike the driver's appAck, this call passes a worker that is not null. The pointer is the
    // address of an int, so nothing on the way may read it as a worker.
    int worker = 0;
    return d.plugin->assert_app_ack(d.plugin, &reusable, d.wh, &a, &r, &r, 0, &now,
                                    reinterpret_cast<REDAWorker *>(&worker));
  };
  // The driver is told of 1 to 5 although reader 2 has acknowledged nothing: the callback follows
  // the single reader and does not wait for the others.
  ASSERT_EQ(0, ack(1, 5));
  EXPECT_EQ((std::vector<int64_t>{1, 2, 3, 4, 5}), g_appAcked);
  ASSERT_EQ(0, ack(1, 5));
  EXPECT_EQ(5u, g_appAcked.size()) << "a repeated acknowledgement tells nothing";
  // The interval overlaps what is already known, and only the 5 new numbers, 6 to 10, are
  // appended.
  ASSERT_EQ(0, ack(1, 10));
  EXPECT_EQ((std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), g_appAcked);
}

}  // namespace
