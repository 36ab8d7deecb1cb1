// Wait sets of the process's factory over plain test conditions: each a condition record over a
// presentation condition in an exclusive area of its own, triggered and reset from any thread
// with that thread's worker. A test learns that a waiter is blocked (inside its take, the wait
// set's area free) by reading the wait set's flags in its area, never by sleeping.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/pubsub/condition.h"
#include "api/pubsub/wait_set.h"
#include "containers/worker.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_wait_set.h"
#include "presentation/conditions/condition.h"

namespace korvane::test {

struct TestCondition {
  DDS_Condition condition{};
  PRESCondition presentation{};
};

// Whether a thread is inside the wait set's take: waiting, the wake-up armed, the area free.
inline bool waitSetIsBlocked(DDS_DomainParticipantFactory *factory, DDS_WaitSet *ws) {
  REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(factory);
  PRESWaitSet *pws = ws->_presentationWaitSet;
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, pws->_ea)) return false;
  const bool blocked = pws->_isWaiting != 0 && pws->_wakeupRequested != 0;
  REDAWorker_leaveExclusiveArea(worker, nullptr, pws->_ea);
  return blocked;
}

// Polls waitSetIsBlocked for at most 10 s.
inline void awaitWaitSetBlocked(DDS_DomainParticipantFactory *factory, DDS_WaitSet *ws) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!waitSetIsBlocked(factory, ws)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no thread blocked in the wait";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class WaitSetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    ea_ = DDS_DomainParticipantFactory_create_EA(factory_, 10);
    ASSERT_NE(ea_, nullptr);
  }
  void TearDown() override {
    for (DDS_WaitSet *ws : waitSets_) {
      EXPECT_EQ(DDS_WaitSet_delete(ws), DDS_RETCODE_OK);
    }
    waitSets_.clear();
    conditions_.clear();
    EXPECT_EQ(DDS_DomainParticipantFactory_destroy_EA(factory_, ea_), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  // A wait set deleted by the teardown; the default property without one.
  DDS_WaitSet *newWaitSet(const DDS_WaitSetProperty_t *property = nullptr) {
    DDS_WaitSet *ws = property != nullptr ? DDS_WaitSet_new_ex(property) : DDS_WaitSet_new();
    EXPECT_NE(ws, nullptr);
    if (ws != nullptr) waitSets_.push_back(ws);
    return ws;
  }
  // The teardown no longer deletes ws.
  void forgetWaitSet(DDS_WaitSet *ws) { std::erase(waitSets_, ws); }

  // A condition that outlives every wait set of the test.
  DDS_Condition *newCondition() {
    TestCondition &c = conditions_.emplace_back();
    PRESCondition_initialize(&c.presentation, &c.condition, 0, ea_);
    EXPECT_EQ(DDS_Condition_initialize(&c.condition, factory_, &c.presentation), DDS_RETCODE_OK);
    return &c.condition;
  }
  // n new conditions attached to ws in their order (so listed last first).
  std::vector<DDS_Condition *> attachNew(DDS_WaitSet *ws, int n) {
    std::vector<DDS_Condition *> out;
    for (int i = 0; i < n; ++i) {
      out.push_back(newCondition());
      EXPECT_EQ(DDS_WaitSet_attach_condition(ws, out.back()), DDS_RETCODE_OK);
    }
    return out;
  }
  // Sets (true) or resets the trigger value with the calling thread's worker.
  void trigger(DDS_Condition *c, bool value = true) {
    ASSERT_EQ(PRESCondition_set_trigger_valueI(c->_presentationCondition, value ? 1 : 0,
                                               DDS_DomainParticipantFactory_get_workerI(factory_)),
              1);
  }

  bool isBlocked(DDS_WaitSet *ws) { return waitSetIsBlocked(factory_, ws); }
  void awaitBlocked(DDS_WaitSet *ws) { awaitWaitSetBlocked(factory_, ws); }

  // The conditions of seq, in its order.
 public:
  static std::vector<DDS_Condition *> elements(DDS_ConditionSeq *seq) {
    std::vector<DDS_Condition *> out;
    for (DDS_Long i = 0; i < DDS_ConditionSeq_get_length(seq); ++i) out.push_back(*DDS_ConditionSeq_get_reference(seq, i));
    return out;
  }

 protected:
  DDS_DomainParticipantFactory *factory_ = nullptr;
  REDAExclusiveArea *ea_ = nullptr;

 private:
  std::vector<DDS_WaitSet *> waitSets_;
  std::deque<TestCondition> conditions_;  // stable addresses
};

// A thread that ends by giving its worker back to the factory; joined on scope exit.
class WorkerThread {
 public:
  template <typename F>
  WorkerThread(DDS_DomainParticipantFactory *factory, F body)
      : thread_([factory, body]() mutable {
          body();
          DDS_DomainParticipantFactory_unregister_thread(factory);
        }) {}
  ~WorkerThread() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  WorkerThread(const WorkerThread &) = delete;
  WorkerThread &operator=(const WorkerThread &) = delete;

 private:
  std::thread thread_;
};

}  // namespace korvane::test
