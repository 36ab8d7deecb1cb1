// The writer's resend event, posted by hand as the writer's resend would post it, over the real
// driver and in-memory history: what the fake writer services are given per firing, when the chain
// fires again and when it ends, the locator list going back to its pools; and the topic-query
// dispatch event up to the publication pass that the topic-query work provides.
#include "presentation/writer/writer_resend_events.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

#include "containers/buffer_pool.h"
#include "history/writer_history.h"
#include "netio/locator.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/writer/writer_loaned_sample.h"

namespace korvane::test {
namespace {

int32_t inUse(REDAFastBufferPool *pool) {
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(pool, &info);
  return info.buffersInUse;
}

class WriterResendEventTest : public WriterFixture {
 protected:
  struct Firing {
    int32_t result;
    QEXNtpTime newTime;
    QEXNtpTime newSnooze;
  };
  // A writer with one sample written, waits of minimum..maximum seconds, and the resend state of
  // a post of count sends without locators.
  void prepare(int32_t count, int32_t minWait = 2, int32_t maxWait = 2) {
    ASSERT_NO_FATAL_FAILURE(enableWriter());
    ASSERT_EQ(1, write(4)) << log_.text();
    finishAll();
    rw_->_resendMinWait = {minWait, 0};
    rw_->_resendMaxWait = {maxWait, 0};
    rw_->_resendPendingCount = count;
    rw_->_resendEpoch = 7;
  }
  Firing fire(const PRESPsServiceWriterResendEventStorage &event) {
    QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(event);
    Firing f{-1, {-1, 0}, {-1, 0}};
    const QEXNtpTime now = manual_.now, time = manual_.now, snooze{0, 0};
    f.result = PRESPsService_onWriterResendEvent(&service_->eventListeners.writerResend.base, &f.newTime,
                                                 &f.newSnooze, &now, &time, &snooze, &storage, worker_);
    return f;
  }
  PRESPsServiceWriterResendEventStorage chain(REDAInlineList *list = nullptr) {
    return {rw_->endpoint.selfReference, 7, list};
  }
  // A list of the service's pools with the locators (ports) and count sends owed.
  REDAInlineList *locatorList(std::initializer_list<uint32_t> ports, intptr_t count) {
    auto *list = static_cast<REDAInlineList *>(REDAFastBufferPool_getBuffer(service_->pools.locatorListBufferPool));
    EXPECT_NE(nullptr, list);
    REDAInlineList_init(list);
    for (uint32_t port : ports) {
      auto *node =
          static_cast<QEXNetioLocatorInlineList *>(REDAFastBufferPool_getBuffer(service_->pools.locatorBufferPool));
      EXPECT_NE(nullptr, node);
      REDAInlineListNode_init(&node->node);
      node->locator = QEXNetioLocator{};
      node->locator.kind = 1;
      node->locator.port = port;
      REDAInlineList_addNodeToBackEA(list, &node->node);
    }
    list->_userData = reinterpret_cast<void *>(count);
    return list;
  }
  std::vector<FakeWriterServiceWrite> writesTo(const std::string &service) {
    std::vector<FakeWriterServiceWrite> out;
    for (const auto &w : writes_) {
      if (w.service == service) out.push_back(w);
    }
    return out;
  }
  int32_t viewsLent() { return inUse(rw_->_loanedSamplePool); }

};

// Count 3 without locators: three firings send once each to every matched reader, through the
// best-effort and then the reliable RTPS writer with the same inline QoS, and a fourth finds
// nothing owed and ends the chain.
TEST_F(WriterResendEventTest, ACountOfThreeSendsThreeTimesThenEnds) {
  ASSERT_NO_FATAL_FAILURE(prepare(3));
  inlineQosTakenByWrite_ = 4;
  for (int firing = 1; firing <= 3; ++firing) {
    SCOPED_TRACE(firing);
    const Firing f = fire(chain());
    EXPECT_EQ(1, f.result) << log_.text();
    EXPECT_EQ(0, QEXNtpTime_compare(QEXNtpTime_add(manual_.now, {2, 0}), f.newTime));
    EXPECT_EQ(0, QEXNtpTime_compare(QEXNtpTime{0, 0}, f.newSnooze)) << "equal waits: no spread";
    EXPECT_EQ(3 - firing, rw_->_resendPendingCount);
    advance(2);
  }
  const Firing last = fire(chain());
  EXPECT_EQ(0, last.result);
  const auto be = writesTo("bew"), sr = writesTo("srw");
  ASSERT_EQ(3u, be.size());
  ASSERT_EQ(3u, sr.size());
  EXPECT_TRUE(writesTo("anonw").empty());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(1u, be[i].sn.low);
    EXPECT_EQ(0, be[i].destinationLocatorCount) << "every matched reader";
    EXPECT_EQ(0, be[i].maxBlockingTime.sec);
    EXPECT_EQ(be[i].inlineQosLength, sr[i].inlineQosLength) << "the reliable writer sees the same inline QoS";
    EXPECT_GT(be[i].inlineQosLength, 0);
    EXPECT_EQ(0, REDAWeakReference_compare(&rw_->_rtpsWriters.inlineWriterInfo.bestEffortWriterWR, &be[i].writer));
    EXPECT_EQ(0, REDAWeakReference_compare(&rw_->_rtpsWriters.inlineWriterInfo.reliableWriterWR, &sr[i].writer));
  }
  EXPECT_EQ(0, viewsLent()) << "every firing gave its view back";
  EXPECT_NE(std::string::npos, log_.text().find("writer resend event")) << log_.text();
}

// Count 2 with a list: two sends to the list's locators, then the list and its nodes go back.
TEST_F(WriterResendEventTest, ALocatorListIsSentToTwiceThenGivenBack) {
  ASSERT_NO_FATAL_FAILURE(prepare(0, 1, 3));
  rw_->_isReliable = 0;
  const int32_t listsBefore = inUse(service_->pools.locatorListBufferPool);
  const int32_t nodesBefore = inUse(service_->pools.locatorBufferPool);
  REDAInlineList *list = locatorList({7501, 7502}, 2);
  const Firing first = fire(chain(list));
  EXPECT_EQ(1, first.result) << log_.text();
  EXPECT_LE(QEXNtpTime_compare(QEXNtpTime_add(manual_.now, {1, 0}), first.newTime), 0);
  EXPECT_LE(QEXNtpTime_compare(first.newSnooze, QEXNtpTime{2, 0}), 0) << "the spread stays within the waits";
  EXPECT_EQ(1, reinterpret_cast<intptr_t>(list->_userData));
  const Firing second = fire(chain(list));
  EXPECT_EQ(0, second.result) << "the list's sends are used up";
  EXPECT_EQ(listsBefore, inUse(service_->pools.locatorListBufferPool));
  EXPECT_EQ(nodesBefore, inUse(service_->pools.locatorBufferPool));
  const auto be = writesTo("bew");
  ASSERT_EQ(2u, be.size());
  EXPECT_TRUE(writesTo("srw").empty()) << "a best-effort writer";
  for (const auto &w : be) {
    ASSERT_EQ(2, w.destinationLocatorCount);
    EXPECT_EQ(7501u, w.destinationLocators[0].port);
    EXPECT_EQ(7502u, w.destinationLocators[1].port);
  }
  EXPECT_EQ(0, viewsLent());
}

TEST_F(WriterResendEventTest, AWriterWithoutSamplesWarnsAndKeepsFiring) {
  ASSERT_NO_FATAL_FAILURE(prepare(2));
  *PRESPsServiceWriterRW_getLastSn(rw_, 0) = {0, 9};  // nothing at or after it
  for (int firing = 0; firing < 2; ++firing) {
    log_.clear();
    const Firing f = fire(chain());
    EXPECT_EQ(1, f.result) << log_.text();
    EXPECT_NE(std::string::npos, log_.text().find("!get last sample")) << log_.text();
    EXPECT_EQ(2, rw_->_resendPendingCount) << "no send used up";
  }
  EXPECT_TRUE(writes_.empty());
}

// What ends a chain at once: a newer epoch (a later post or the writer's destruction), a writer
// no longer enabled, a failed write (the list goes back, the loan ends), a disabled service.
TEST_F(WriterResendEventTest, EndingTable) {
  struct Row {
    const char *what;
    bool withList;
    std::function<void()> change;
    int32_t writes;
  };
  const Row rows[] = {
      {"newer epoch", false, [this] { rw_->_resendEpoch = 8; }, 0},
      {"writer not enabled", true,
       [this] { writer_->parent.state.store(PRES_ENTITY_STATE_CREATED); }, 0},
      {"best-effort write refused", true, [this] { beWriter_.answer = 0; }, 1},
      {"service disabled", true, [this] { service_->_enabled.store(0); }, 0},
  };
  ASSERT_NO_FATAL_FAILURE(prepare(5));
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    writes_.clear();
    rw_->_resendEpoch = 7;
    const int32_t listsBefore = inUse(service_->pools.locatorListBufferPool);
    const int32_t nodesBefore = inUse(service_->pools.locatorBufferPool);
    REDAInlineList *list = row.withList ? locatorList({7600}, 3) : nullptr;
    row.change();
    EXPECT_EQ(0, fire(chain(list)).result);
    EXPECT_EQ(row.writes, static_cast<int32_t>(writes_.size()));
    EXPECT_EQ(listsBefore, inUse(service_->pools.locatorListBufferPool));
    EXPECT_EQ(nodesBefore, inUse(service_->pools.locatorBufferPool));
    EXPECT_EQ(0, viewsLent());
    writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
    beWriter_.answer = 1;
    service_->_enabled.store(1);
  }
}

TEST_F(WriterResendEventTest, AnAnonymousWriterSendsThroughTheAnonymousWriterOnly) {
  ASSERT_NO_FATAL_FAILURE(prepare(1));
  rw_->_writerKindMask |= 0x2;
  EXPECT_EQ(1, fire(chain()).result) << log_.text();
  ASSERT_EQ(1u, writes_.size());
  EXPECT_EQ("anonw", writes_[0].service);
  EXPECT_EQ(0, REDAWeakReference_compare(&rw_->_anonRtpsWriterWR, &writes_[0].writer));
}

class WriterTopicQueryDispatchEventTest : public WriterFixture {
 protected:
  int32_t fire(PRESPsService *service, QEXEventGeneratorListenerStorage *storage = nullptr) {
    QEXEventGeneratorListenerStorage own =
        PRESPsServiceEvent_toStorage(PRESPsServiceDispatchTopicQueriesEventStorage{rw_->endpoint.selfReference, service});
    QEXEventGeneratorListener threadListener{};
    newTime_ = {-1, 0};
    const QEXNtpTime now = manual_.now, time = manual_.now, snooze{0, 0};
    return PRESPsService_onWriterServiceDispatchActiveTopicQueriesEvent(
        &threadListener, &newTime_, &newSnooze_, &now, &time, &snooze, storage != nullptr ? storage : &own, worker_);
  }
  QEXNtpTime newTime_{}, newSnooze_{};
};

// The event reaches the publication pass only for an enabled writer of an enabled service; a
// writer with no active query asks for no next firing. (The passes themselves, their failures
// and their rescheduling are the writer's topic-query publication tests.)
TEST_F(WriterTopicQueryDispatchEventTest, OnlyAnEnabledWriterIsDispatched) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  EXPECT_EQ(0, fire(nullptr));
  EXPECT_NE(std::string::npos, log_.text().find("service == ((void *)0)")) << log_.text();
  service_->_enabled.store(0);
  EXPECT_EQ(0, fire(service_));
  service_->_enabled.store(1);
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  EXPECT_EQ(0, fire(service_));
  writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  log_.clear();
  EXPECT_EQ(0, fire(service_));
  EXPECT_EQ(-1, newTime_.sec) << "no next firing";
  EXPECT_EQ(std::string::npos, log_.text().find("!dispatch active topic queries")) << log_.text();
}

}  // namespace
}  // namespace korvane::test
