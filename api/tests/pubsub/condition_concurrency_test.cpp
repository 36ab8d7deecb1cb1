// A condition's handler changed on one thread while another dispatches the triggered condition:
// every dispatch runs one whole handler, its own function with its own data, never one handler's
// function with the other's data.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "api/domain/participant_factory.h"
#include "api/pubsub/condition.h"
#include "containers/worker.h"
#include "korvane/dds_condition.h"
#include "korvane/dds_domain_participant_factory.h"
#include "presentation/conditions/condition.h"

namespace korvane::test {
namespace {

struct Tally {
  std::atomic<int> own{0};
  std::atomic<int> foreign{0};
};

Tally g_first;
Tally g_second;

void onFirst(void *data, DDS_Condition *) { (data == &g_first ? g_first.own : g_first.foreign)++; }
void onSecond(void *data, DDS_Condition *) { (data == &g_second ? g_second.own : g_second.foreign)++; }

TEST(ConditionConcurrencyTest, DispatchNeverRunsAHalfChangedHandler) {
  for (Tally *t : {&g_first, &g_second}) {
    t->own = 0;
    t->foreign = 0;
  }
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_newI(nullptr);
  ASSERT_NE(factory, nullptr);
  REDAWorkerFactory *workerFactory = DDS_DomainParticipantFactory_get_worker_factoryI(factory, nullptr);
  ASSERT_NE(workerFactory, nullptr);
  REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(factory);
  ASSERT_NE(worker, nullptr);
  REDAExclusiveArea *ea = REDAWorkerFactory_createExclusiveArea(workerFactory, 10);
  ASSERT_NE(ea, nullptr);
  PRESCondition presentation{};
  PRESCondition_initialize(&presentation, nullptr, 0, ea);
  DDS_Condition condition{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Condition_initialize(&condition, factory, &presentation));
  ASSERT_EQ(1, PRESCondition_set_trigger_valueI(&presentation, PRES_CONDITION_TRIGGER_SET, worker));

  constexpr int kRounds = 20000;
  const DDS_ConditionHandler first = {&g_first, &onFirst};
  const DDS_ConditionHandler second = {&g_second, &onSecond};
  // A real handler is in place before the race, so every dispatch of it must run one of the two.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Condition_set_handler(&condition, &first));
  std::thread setter([&] {
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_EQ(DDS_RETCODE_OK, DDS_Condition_set_handler(&condition, i % 2 == 0 ? &first : &second));
    }
  });
  for (int i = 0; i < kRounds; ++i) DDS_Condition_dispatch(&condition);
  setter.join();

  EXPECT_EQ(0, g_first.foreign.load());
  EXPECT_EQ(0, g_second.foreign.load());
  EXPECT_EQ(kRounds, g_first.own.load() + g_second.own.load());
  // After the race the handler last set is the one a dispatch runs, exactly once.
  const int secondBefore = g_second.own.load();
  const int firstBefore = g_first.own.load();
  DDS_Condition_dispatch(&condition);
  EXPECT_EQ(secondBefore + 1, g_second.own.load());
  EXPECT_EQ(firstBefore, g_first.own.load());
  REDAWorkerFactory_destroyExclusiveArea(workerFactory, ea);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(factory));
}

}  // namespace
}  // namespace korvane::test
