// Test helpers of the job dispatcher: a worker factory and worker, dispatcher and bucket
// properties, an agent function that "sends" its grant through its scheduled jobs, and a group
// listener that records its notifications.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "containers/job_dispatcher.h"
#include "containers/tests/event_test_support.h"

namespace korvane::test {

inline QEXEventJobDispatcherProperty dispatcherProperty(bool passive) {
  QEXEventJobDispatcherProperty p;
  std::memset(&p, 0, sizeof p);
  p.isPassive = passive ? 1 : 0;
  const REDAFastBufferPoolGrowthProperty growth = {4, -1, -1};
  p.definedJobPoolGrowth = growth;
  p.scheduledJobPoolGrowth = growth;
  p.agentPoolGrowth = growth;
  p.groupPoolGrowth = growth;
  p.threadPoolGrowth = {2, -1, -1};
  p.tokenBucketPoolGrowth = growth;
  p.threadNameDomainId = 5;
  p.threadNameParticipantId = 2;
  p.threadNameParticipantIdIsIndex = 1;
  return p;
}

inline QEXEventJobDispatcherThreadProperty threadProperty(bool passive) {
  QEXEventJobDispatcherThreadProperty p;
  std::memset(&p, 0, sizeof p);
  p.isPassive = passive ? 1 : 0;
  p.stackSize = -1;
  return p;
}

inline QEXEventJobDispatcherTokenBucketProperty bucketProperty(bool passive, int32_t bytesPerToken, int32_t maxTokens,
                                                               int32_t added, int32_t leaked,
                                                               QEXNtpTime period = {1, 0}) {
  QEXEventJobDispatcherTokenBucketProperty p;
  std::memset(&p, 0, sizeof p);
  p.isPassive = passive ? 1 : 0;
  p.bytesPerToken = bytesPerToken;
  p.maxTokens = maxTokens;
  p.tokensAddedPerPeriod = added;
  p.tokensLeakedPerPeriod = leaked;
  p.period = period;
  return p;
}

inline QEXEventJobDispatcherParam paramWord(int32_t word) {
  QEXEventJobDispatcherParam p;
  std::memset(&p, 0, sizeof p);
  p.word[0] = word;
  return p;
}

inline QEXEventJobDispatcherPriority priorityOf(int32_t word) {
  QEXEventJobDispatcherPriority p;
  std::memset(&p, 0, sizeof p);
  p.word[0] = word;
  return p;
}

// Compares the first words of two parameters; a missing one orders first.
inline int compareFirstWord(const QEXEventJobDispatcherParam *stored, const QEXEventJobDispatcherParam *given) {
  if (stored == nullptr || given == nullptr) {
    return stored == given ? 0 : (stored == nullptr ? -1 : 1);
  }
  return stored->word[0] == given->word[0] ? 0 : (stored->word[0] < given->word[0] ? -1 : 1);
}

// A larger first word is more urgent; no priority is the least urgent.
inline int comparePriority(const QEXEventJobDispatcherPriority *a, const QEXEventJobDispatcherPriority *b) {
  if (a == nullptr || b == nullptr) {
    return a == b ? 0 : (a == nullptr ? -1 : 1);
  }
  return a->word[0] == b->word[0] ? 0 : (a->word[0] > b->word[0] ? 1 : -1);
}

// What a probe agent function does with its grant.
enum class Spend {
  send,          // lowers the remaining sizes front to back by the grant; returns what is left
  completeFree,  // completes every job but returns the whole grant as unused
  fixedReturn,   // sends nothing and returns `returned`
  nothing,       // touches no job, returns 0
};

// The agent's record of its runs; its address is the agent parameter's first pointer.
struct AgentProbe {
  Spend spend = Spend::send;
  int32_t returned = 0;
  std::mutex mutex;
  std::vector<int32_t> grants;     // the granted bytes of each run
  std::vector<int32_t> jobOrder;   // the first words of the job parameters seen, in list order
  std::atomic<int64_t> sentBytes{0};
  std::atomic<int32_t> runs{0};

  QEXEventJobDispatcherParam param() {
    QEXEventJobDispatcherParam p;
    std::memset(&p, 0, sizeof p);
    p.pointer[0] = this;
    return p;
  }
  std::vector<int32_t> allGrants() {
    std::lock_guard<std::mutex> g(mutex);
    return grants;
  }
};

inline int32_t probeAgentFunction(const QEXEventJobDispatcherParam * /*bucketParam*/,
                                  const QEXEventJobDispatcherParam * /*threadParam*/,
                                  const QEXEventJobDispatcherParam *agentParam, int32_t grantedBytes,
                                  REDASkiplist *scheduledJobs, REDAWorker * /*worker*/) {
  auto *probe = static_cast<AgentProbe *>(agentParam->pointer[0]);
  std::lock_guard<std::mutex> g(probe->mutex);
  probe->grants.push_back(grantedBytes);
  probe->jobOrder.clear();
  probe->runs.fetch_add(1);
  int32_t budget = grantedBytes;
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(scheduledJobs, &node);
  while (REDASkiplist_gotoNextNode(scheduledJobs, &node)) {
    auto *job = static_cast<QEXEventJobDispatcherScheduledJob *>(node->userData);
    probe->jobOrder.push_back(job->jobParam->word[0]);
    switch (probe->spend) {
      case Spend::send: {
        const int32_t take = job->remainingSize < budget ? job->remainingSize : budget;
        if (take > 0) {
          job->remainingSize -= take;
          budget -= take;
          probe->sentBytes.fetch_add(take);
        }
        break;
      }
      case Spend::completeFree:
        job->remainingSize = 0;
        break;
      case Spend::fixedReturn:
      case Spend::nothing:
        break;
    }
  }
  switch (probe->spend) {
    case Spend::send:
    case Spend::completeFree:
      return probe->spend == Spend::send ? budget : grantedBytes;
    case Spend::fixedReturn:
      return probe->returned;
    case Spend::nothing:
      return 0;
  }
  return 0;
}

// Records group notifications: the event and the first word of the job parameter (-1 for none).
struct GroupRecorder {
  struct Note {
    int32_t event;
    int32_t jobWord;
  };
  std::mutex mutex;
  std::vector<Note> notes;

  std::vector<Note> all() {
    std::lock_guard<std::mutex> g(mutex);
    return notes;
  }
  int count(int32_t event) {
    int n = 0;
    for (const Note &note : all()) {
      n += note.event == event ? 1 : 0;
    }
    return n;
  }
  QEXEventJobDispatcherParam param() {
    QEXEventJobDispatcherParam p;
    std::memset(&p, 0, sizeof p);
    p.pointer[0] = this;
    return p;
  }
  static void listener(QEXEventJobDispatcherGroup *, const QEXEventJobDispatcherParam *groupParam,
                       const QEXEventJobDispatcherParam *jobParam, int32_t event, REDAWorker *) {
    auto *me = static_cast<GroupRecorder *>(groupParam->pointer[0]);
    std::lock_guard<std::mutex> g(me->mutex);
    me->notes.push_back(Note{event, jobParam != nullptr ? jobParam->word[0] : -1});
  }
};

inline bool operator==(const GroupRecorder::Note &a, const GroupRecorder::Note &b) {
  return a.event == b.event && a.jobWord == b.jobWord;
}
inline std::ostream &operator<<(std::ostream &os, const GroupRecorder::Note &n) {
  return os << "{event " << n.event << ", job " << n.jobWord << "}";
}

// The agents of a bucket in list order.
inline std::vector<QEXEventJobDispatcherAgent *> agentsInOrder(QEXEventJobDispatcherTokenBucket *bucket) {
  std::vector<QEXEventJobDispatcherAgent *> r;
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(bucket->agents, &node);
  while (REDASkiplist_gotoNextNode(bucket->agents, &node)) {
    r.push_back(static_cast<QEXEventJobDispatcherAgent *>(node->userData));
  }
  return r;
}

// The first words of the job parameters of an agent's scheduled jobs, in list order.
inline std::vector<int32_t> scheduledOrder(QEXEventJobDispatcherAgent *agent) {
  std::vector<int32_t> r;
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(agent->scheduledJobs, &node);
  while (REDASkiplist_gotoNextNode(agent->scheduledJobs, &node)) {
    r.push_back(static_cast<QEXEventJobDispatcherScheduledJob *>(node->userData)->jobParam->word[0]);
  }
  return r;
}

// A worker factory and the test thread's worker.
class WorkerEnvironment {
 public:
  WorkerEnvironment() {
    factory_ = REDAWorkerFactory_new(16);
    worker_ = REDAWorkerFactory_createWorker(factory_, "test");
  }
  ~WorkerEnvironment() {
    REDAWorkerFactory_destroyWorker(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
  }
  WorkerEnvironment(const WorkerEnvironment &) = delete;
  WorkerEnvironment &operator=(const WorkerEnvironment &) = delete;
  REDAWorkerFactory *factory() { return factory_; }
  REDAWorker *worker() { return worker_; }

 private:
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
};

}  // namespace korvane::test
