// Test fixture of the condition and wait-set tests: a worker factory, one worker per thread that
// asks, condition areas at level 40 and wait-set areas at level 70 (the order the function
// interface uses), and the presentation module's log captured.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "containers/worker.h"
#include "presentation/conditions/condition.h"
#include "presentation/conditions/status_condition.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {

class ConditionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = REDAWorkerFactory_new(16);
    ASSERT_NE(nullptr, factory_);
    worker_ = newWorker("main");
    conditionEa_ = newArea(40);
    waitSetEa_ = newArea(70);
  }
  void TearDown() override {
    for (REDAExclusiveArea *ea : areas_) {
      REDAWorkerFactory_destroyExclusiveArea(factory_, ea);
    }
    REDAWorkerFactory_delete(factory_);
  }

  REDAWorker *newWorker(const char *name) {
    std::lock_guard<std::mutex> g(mutex_);
    return REDAWorkerFactory_createWorker(factory_, name);
  }
  REDAExclusiveArea *newArea(int32_t level) {
    std::lock_guard<std::mutex> g(mutex_);
    REDAExclusiveArea *ea = REDAWorkerFactory_createExclusiveArea(factory_, level);
    areas_.push_back(ea);
    return ea;
  }
  PRESWaitSet *newWaitSet(int32_t maxEventCount = 1, QEXNtpTime delay = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX}) {
    return PRESWaitSet_new(maxEventCount, &delay, waitSetEa_, worker_);
  }
  void initCondition(PRESCondition *c, void *userObject) { PRESCondition_initialize(c, userObject, 0, conditionEa_); }
  // A guard condition on the condition area, attached to the wait set.
  PRESGuardCondition *newAttachedGuard(void *userObject, PRESWaitSet *ws) {
    PRESGuardCondition *g = PRESGuardCondition_new(userObject, conditionEa_, worker_);
    EXPECT_NE(nullptr, g);
    if (g != nullptr) {
      EXPECT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &g->_base, worker_));
    }
    return g;
  }

  // Waits and, on success, collects the active conditions' user objects and ends the wait.
  int32_t waitAndCollect(PRESWaitSet *ws, QEXNtpTime timeout, std::vector<void *> *active, REDAWorker *worker) {
    int32_t r = PRESWaitSet_wait(ws, &timeout, worker);
    if (r == 0x020D1000) {
      PRESWaitSet_start_conditions_iterator(ws, 1, worker);
      for (void *o = PRESWaitSet_get_next_condition(ws, 1, worker); o != nullptr;
           o = PRESWaitSet_get_next_condition(ws, 1, worker)) {
        if (active != nullptr) active->push_back(o);
      }
      PRESWaitSet_end_conditions_iterator(ws, worker);
      PRESWaitSet_end_wait(ws, worker);
    }
    return r;
  }

  static QEXNtpTime ms(uint32_t m) { return QEXNtpTime{static_cast<int32_t>(m / 1000), QEXNtpTime_fractionFromMilliseconds(m % 1000)}; }

  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  REDAExclusiveArea *conditionEa_ = nullptr;
  REDAExclusiveArea *waitSetEa_ = nullptr;
  std::mutex mutex_;
  std::vector<REDAExclusiveArea *> areas_;
};

}  // namespace korvane::test
