// The path of one asynchronously published sample through the job dispatcher: define a job,
// schedule it on every destination's agent, finalize it, refill the bucket (which grants and
// readies the agents) and run the agents, which complete and remove the job. Records come from
// the dispatcher's pools, so after warm-up nothing is allocated.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "containers/job_dispatcher.h"
#include "platform/clock.h"

namespace {

// Spends the grant on the jobs in list order and returns what is left of it. With 2000 granted and
// two jobs of 1500 remaining, the first takes 1500 and drops to 0, the second takes 500 and keeps
// 1000, and the result is 0.
int32_t sendAll(const QEXEventJobDispatcherParam *, const QEXEventJobDispatcherParam *,
                const QEXEventJobDispatcherParam *, int32_t granted, REDASkiplist *jobs, REDAWorker *) {
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(jobs, &node);
  // The grant is tested before the list is advanced, so a grant of 0 touches no job. The node is
  // read only after a successful advance, never straight after gotoTopNode.
  while (granted > 0 && REDASkiplist_gotoNextNode(jobs, &node)) {
    auto *job = static_cast<QEXEventJobDispatcherScheduledJob *>(node->userData);
    const int32_t take = job->remainingSize < granted ? job->remainingSize : granted;
    job->remainingSize -= take;
    granted -= take;
  }
  return granted;
}

// Times the whole life of one job for a given number of agents. The dispatcher, thread, bucket,
// agents and group are made once before the loop, so only the work per job is measured.
void BM_DefineScheduleRun(benchmark::State &state) {
  const int agentCount = static_cast<int>(state.range(0));
  REDAWorkerFactory *factory = REDAWorkerFactory_new(4);
  REDAWorker *worker = REDAWorkerFactory_createWorker(factory, "bench");
  QEXClock *clock = QEXMonotonicClock_new();
  QEXEventJobDispatcherProperty p;
  // Clears the members that are not set below, which would otherwise hold stack garbage. The
  // thread property is treated the same way.
  std::memset(&p, 0, sizeof p);
  p.isPassive = 1;
  p.definedJobPoolGrowth = {16, -1, -1};
  p.scheduledJobPoolGrowth = {64, -1, -1};
  p.agentPoolGrowth = {16, -1, -1};
  p.groupPoolGrowth = {2, -1, -1};
  p.threadPoolGrowth = {1, -1, -1};
  p.tokenBucketPoolGrowth = {1, -1, -1};
  QEXEventJobDispatcher *d =
      QEXEventJobDispatcher_new(clock, nullptr, factory, nullptr, nullptr, nullptr, nullptr, nullptr, &p, worker);
  QEXEventJobDispatcherThreadProperty tp;
  std::memset(&tp, 0, sizeof tp);
  tp.isPassive = 1;
  QEXEventJobDispatcherThread *thread = QEXEventJobDispatcher_assertThread(d, nullptr, nullptr, &tp, worker);
  QEXEventJobDispatcherTokenBucketProperty bp = {1, 1024, -1, -1, 0, {1, 0}};
  QEXEventJobDispatcherTokenBucket *bucket =
      QEXEventJobDispatcher_assertTokenBucket(d, nullptr, nullptr, nullptr, nullptr, nullptr, &bp, worker);
  std::vector<QEXEventJobDispatcherAgent *> agents;
  for (int i = 0; i < agentCount; ++i) {
    // The address of i is the only argument that differs between these calls.
    agents.push_back(QEXEventJobDispatcher_assertAgent(d, bucket, thread, sendAll, nullptr, &i, worker));
  }
  QEXEventJobDispatcherGroupProperty gp = {-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT, 0};
  QEXEventJobDispatcherGroup *group = QEXEventJobDispatcher_assertGroup(d, nullptr, nullptr, nullptr, &gp, worker);

  for (auto _ : state) {
    int32_t result = 0;
    QEXEventJobDispatcherDefinedJob *job = QEXEventJobDispatcher_defineJob(d, &result, group, 1500, nullptr, nullptr, worker);
    for (QEXEventJobDispatcherAgent *agent : agents) {
      QEXEventJobDispatcher_scheduleJob(d, &result, agent, job, nullptr, 0, nullptr, nullptr, worker);
    }
    // The job is finalized only after it has been scheduled on every agent, and the tokens are
    // added before the agents run, because sendAll can reduce a job only by what was granted.
    QEXEventJobDispatcher_finalizeJob(d, job, worker);
    QEXEventJobDispatcher_addTokens(d, bucket, worker);
    QEXEventJobDispatcher_executeThreadAgents(d, thread, worker);
  }
  // One item is one job on one agent, so an iteration with 64 agents counts as 64 items and the
  // rates for 1, 8 and 64 agents can be compared.
  state.SetItemsProcessed(state.iterations() * agentCount);

  for (QEXEventJobDispatcherAgent *agent : agents) {
    QEXEventJobDispatcher_removeAgent(d, agent, worker);
  }
  // The dispatcher is shut down and deleted before the clock and the worker factory that it was
  // created with.
  QEXEventJobDispatcher_preShutdownWakeup(d, worker);
  QEXEventJobDispatcher_shutdown(d, worker);
  QEXEventJobDispatcher_delete(d, worker);
  QEXMonotonicClock_delete(clock);
  REDAWorkerFactory_delete(factory);
}
BENCHMARK(BM_DefineScheduleRun)->Arg(1)->Arg(8)->Arg(64);

}  // namespace
