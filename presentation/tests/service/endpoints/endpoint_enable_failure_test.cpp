// Enabling that fails at each of its allocations in turn: the attempt leaves the endpoint
// disabled with nothing of its own behind (no RTPS writer or reader, driver, store, pool, array
// or event thread), a retry then enables it with exactly one of each, and destroying it leaves no
// heap block, table record or thread.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "presentation/tests/service/endpoints/endpoint_enable_fixture.h"
#include "protocol/tests/facade_fixture.h"

namespace korvane::test {
namespace {

// The protocol calls one enabling makes: the service, the creation and how many.
struct RtpsCreation {
  std::string service;
  std::string operation;
  size_t count;
};

class EndpointEnableFailureTest : public EndpointEnableFixture {
 protected:
  // The outstanding blocks once the tables have freed what was removed: a record removed while
  // another record of its table was still being removed goes at a later cleanup, so the count is
  // taken once it no longer changes.
  int64_t cleanedCount() {
    int64_t count = -1;
    for (int pass = 0; pass < 10; ++pass) {
      int canBeDeleted = 0;
      REDADatabase_cleanup(database_, &canBeDeleted, worker_);
      const int64_t now = QEXOsapiHeap_g_outstandingAllocations.load();
      if (now == count) break;
      count = now;
    }
    return count;
  }

  // Makes an endpoint with make, fails each allocation of its enabling in turn and checks the
  // failed attempt (with checkUndone on the record), the retry and the destruction.
  template <typename Make, typename CheckUndone>
  void sweep(Make make, const std::vector<RtpsCreation> &creations, CheckUndone checkUndone) {
    // One whole life first, and one failed attempt, so that what the worker keeps (for its
    // cursors and its log lines) is in the baseline.
    for (int life = 0; life < 2; ++life) {
      PRESLocalEndpoint *e = make();
      ASSERT_NE(nullptr, e);
      int ok = 1;
      if (life == 1) failAllocation(1, [&] { ok = enable(e); });
      ASSERT_EQ(1, enable(e)) << log_.text();
      destroyAll();
    }
    const int64_t baseline = cleanedCount();
    const size_t threads = threadNames().size();
    int64_t allocations = 0;
    {
      PRESLocalEndpoint *e = make();
      ASSERT_NE(nullptr, e);
      int ok = 0;
      allocations = countAllocations([&] { ok = enable(e); });
      ASSERT_EQ(1, ok) << log_.text();
      destroyAll();
      ASSERT_EQ(baseline, cleanedCount());
    }
    std::cout << "enabling makes " << allocations << " allocations\n";
    int64_t failures = 0;
    int64_t settled = -1;
    for (int64_t n = 0; n < allocations; ++n) {
      log_.clear();
      PRESLocalEndpoint *e = make();
      ASSERT_NE(nullptr, e);
      protocolCalls_.clear();
      int ok = 0;
      ASSERT_TRUE(failAllocation(n, [&] { ok = enable(e); })) << "fewer allocations than " << n + 1;
      if (!ok) {
        ++failures;
        EXPECT_TRUE(log_.contains("PRESPsService_enableLocalEndpointWithCursor")) << n << "\n" << log_.text();
        EXPECT_EQ(PRES_ENTITY_STATE_CREATED, e->parent.state.load()) << n;
        for (const RtpsCreation &c : creations) {
          const std::string undo = c.operation == "createWriter" ? "destroyWriter" : "destroyReader";
          EXPECT_EQ(calls(c.service, c.operation).size(), calls(c.service, undo).size())
              << c.service << " " << c.operation << " not undone, allocation " << n;
        }
        checkUndone(e, n);
        // A joined thread leaves the process's task list a moment after the join.
        EXPECT_TRUE(eventually([&] { return threadNames().size() == threads; }))
            << "a thread of the failed attempt runs on, allocation " << n;
        // A retry starts from nothing and makes one of each.
        protocolCalls_.clear();
        ASSERT_EQ(1, enable(e)) << n << "\n" << log_.text();
        for (const RtpsCreation &c : creations) {
          EXPECT_EQ(c.count, calls(c.service, c.operation).size()) << c.service << " after allocation " << n;
        }
      }
      destroyAll();
      // The first failure deep inside a step makes one block that its worker keeps for good (it
      // stays, one block, through every later attempt); from then on the count is exact.
      const int64_t count = cleanedCount();
      if (settled < 0 && n >= 1) settled = count;
      ASSERT_LE(count - baseline, 1) << "blocks left after failing allocation " << n << "\n" << log_.text();
      if (settled >= 0) {
        ASSERT_EQ(settled, count) << "blocks left after failing allocation " << n << "\n" << log_.text();
      }
      EXPECT_TRUE(eventually([&] { return threadNames().size() == threads; }))
          << "threads left after failing allocation " << n;
      EXPECT_EQ(0, tableRecordCount(worker_, service_->tables.writerCursor[0]));
      EXPECT_EQ(0, tableRecordCount(worker_, service_->tables.readerCursor[0]));
    }
    EXPECT_GT(failures, allocations / 2) << "most allocations of enabling are needed";
  }
};

// A reliable writer with two channels: its own and the topic-query channel, which also starts
// its publisher's topic-query thread.
TEST_F(EndpointEnableFailureTest, EachAllocationOfAWriterEnableFailedInTurnLeavesNothingBehind) {
  sweep(
      [&] {
        PRESGroup *publisher = makeGroup(true);
        return makeWriter(publisher, [](PRESPsWriterProperty &p) { p.topicQueryDispatch.enable = 1; });
      },
      {{"srw", "createWriter", 2}, {"bew", "createWriter", 2}},
      [&](PRESLocalEndpoint *e, int64_t n) {
        PRESPsServiceWriterRW *rw = writerRecord(e);
        EXPECT_EQ(nullptr, rw->_whDriver) << n;
        EXPECT_EQ(nullptr, rw->_loanedSamplePool) << n;
        EXPECT_EQ(nullptr, rw->_waitForAcknowledgementPool) << n;
        EXPECT_EQ(nullptr, rw->_cachedCookiePool) << n;
        EXPECT_EQ(nullptr, rw->_filterStatus) << n;
        EXPECT_EQ(nullptr, rw->_rtpsWriters.writerInfo) << n;
        EXPECT_EQ(nullptr, rw->endpointData) << n;
        EXPECT_EQ(0, PRESEventThread_getReferenceCount(&rw->endpoint._group->topicQueryDispatchEventThread)) << n;
      });
}

TEST_F(EndpointEnableFailureTest, EachAllocationOfAReaderEnableFailedInTurnLeavesNothingBehind) {
  sweep(
      [&] {
        PRESGroup *subscriber = makeGroup(false);
        return makeReader(subscriber);
      },
      {{"srr", "createReader", 1}},
      [&](PRESLocalEndpoint *e, int64_t n) {
        PRESPsServiceReaderRW *rw = readerRecord(e);
        EXPECT_EQ(nullptr, rw->_collator) << n;
        EXPECT_EQ(nullptr, rw->endpointData) << n;
      });
}

// A failure after the RTPS writers were made (here the writer service refuses the second
// channel's best-effort writer) removes those already made.
TEST_F(EndpointEnableFailureTest, ARefusedRtpsWriterRemovesTheWritersAlreadyMade) {
  PRESGroup *publisher = makeGroup(true);
  PRESLocalEndpoint *e = makeWriter(publisher, [](PRESPsWriterProperty &p) { p.topicQueryDispatch.enable = 1; });
  ASSERT_NE(nullptr, e);
  const uint32_t x = e->parent.guid.objectId;
  beWriter_.answer = 0;
  EXPECT_EQ(0, enable(e));
  EXPECT_TRUE(log_.contains("!create Writer in bewService")) << log_.text();
  EXPECT_EQ((std::vector<uint32_t>{x, x + 256}), calls("srw", "createWriter"));
  EXPECT_EQ((std::vector<uint32_t>{x + 256, x}), calls("srw", "destroyWriter"));
  EXPECT_EQ(nullptr, writerRecord(e)->_whDriver);
  EXPECT_TRUE(configListener_.enabled.empty());
  beWriter_.answer = 1;
  protocolCalls_.clear();
  ASSERT_EQ(1, enable(e)) << log_.text();
  EXPECT_EQ((std::vector<uint32_t>{x, x + 256}), calls("srw", "createWriter"));
  EXPECT_EQ((std::vector<uint32_t>{x, x + 256}), calls("bew", "createWriter"));
}

// A plug-in that returns no endpoint data: a built-in plug-in does so only when it failed (its
// sample operations all work on that data), so its endpoint is not enabled; a generated type
// without a type code may have none, and its endpoint is enabled without.
TEST_F(EndpointEnableFailureTest, NoEndpointDataFailsTheEnablingOnlyForABuiltInPlugin) {
  keyed_.plugin.onEndpointAttached = [](PRESTypePluginParticipantData, const PRESTypePluginEndpointInfo *, int,
                                        void *) -> PRESTypePluginEndpointData { return nullptr; };
  ASSERT_EQ(nullptr, keyed_.plugin.typeCode);
  // The sizes the enabling asks for are those of the type's own data, whatever endpoint data.
  static void *data = nullptr;
  data = keyed_.endpointData();
  keyed_.plugin.getSerializedSampleMaxSizeFnc = [](PRESTypePluginEndpointData, int encapsulation,
                                                   QEXEncapsulationId id, uint32_t alignment) {
    return test_type_detail::maxSize(data, encapsulation, id, alignment);
  };
  keyed_.plugin.getSerializedSampleMinSizeFnc = [](PRESTypePluginEndpointData, int encapsulation,
                                                   QEXEncapsulationId id, uint32_t alignment) {
    return test_type_detail::minSize(data, encapsulation, id, alignment);
  };
  keyed_.plugin.getSerializedKeyMaxSizeFnc = [](PRESTypePluginEndpointData, int encapsulation, QEXEncapsulationId id,
                                                uint32_t alignment) {
    return test_type_detail::keyMaxSize(data, encapsulation, id, alignment);
  };
  keyed_.plugin.getSerializedSampleSizeFnc = [](PRESTypePluginEndpointData, int encapsulation, QEXEncapsulationId id,
                                                uint32_t alignment, const void *sample) {
    return test_type_detail::sampleSize(data, encapsulation, id, alignment, sample);
  };
  struct Case {
    uint32_t languageKind;
    bool writer;
    int enabled;
  };
  for (const Case c : {Case{PRES_TYPEPLUGIN_BUILTIN_TYPE, false, 0}, Case{PRES_TYPEPLUGIN_BUILTIN_TYPE, true, 0},
                       Case{PRES_TYPEPLUGIN_GENERATED_TYPE, false, 1}, Case{PRES_TYPEPLUGIN_GENERATED_TYPE, true, 1}}) {
    SCOPED_TRACE(std::to_string(c.languageKind) + (c.writer ? " writer" : " reader"));
    log_.clear();
    keyed_.plugin.languageKind = c.languageKind;
    PRESGroup *group = makeGroup(c.writer);
    PRESLocalEndpoint *e = c.writer ? makeWriter(group) : makeReader(group);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(c.enabled, enable(e)) << log_.text();
    EXPECT_EQ(c.enabled == 0, log_.contains("failed to attach endpoint to typePlugin")) << log_.text();
    if (c.enabled) {
      EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, e->parent.state.load());
    } else {
      EXPECT_EQ(PRES_ENTITY_STATE_CREATED, e->parent.state.load());
      EXPECT_EQ(nullptr, c.writer ? writerRecord(e)->_whDriver : static_cast<void *>(readerRecord(e)->_collator));
    }
    destroyAll();
  }
}

}  // namespace
}  // namespace korvane::test
