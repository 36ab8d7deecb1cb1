// Token buckets of the job dispatcher: refill, distribution of tokens among agents by priority,
// leaking, the token event of active buckets and the order of a bucket's agents.
#include <cstring>
#include <new>

#include "containers/job_dispatcher.h"
#include "containers/job_dispatcher_internal.h"

using namespace qexjd;

namespace {

// The allowed values of a bucket property.
bool isValidProperty(const QEXEventJobDispatcherTokenBucketProperty &p) {
  // -1 has a meaning of its own in each field: one token covers a need of any size, the count has
  // no cap, a refill goes straight to maxTokens, or everything left over leaks away. Zero is
  // accepted for the leak alone. The period matters only to an active bucket, whose token event is
  // timed by it.
  return (p.bytesPerToken > 0 || p.bytesPerToken == -1) && (p.maxTokens > 0 || p.maxTokens == -1) &&
         (p.tokensAddedPerPeriod > 0 || p.tokensAddedPerPeriod == -1) &&
         (p.tokensLeakedPerPeriod >= 0 || p.tokensLeakedPerPeriod == -1) && (p.isPassive || isPositive(p.period));
}

// Replaces a bucket's property; bytesPerToken is also read by dispatcher threads without the
// bucket mutex.
void storeProperty(QEXEventJobDispatcherTokenBucket *bucket, const QEXEventJobDispatcherTokenBucketProperty &p) {
  bucket->property.isPassive = p.isPassive;
  // The relaxed store gives readers without the mutex a whole value, old or new, but no ordering
  // against the other fields. Those are plain writes, so they may be read only under the bucket
  // mutex.
  std::atomic_ref<int32_t>(bucket->property.bytesPerToken).store(p.bytesPerToken, std::memory_order_relaxed);
  bucket->property.maxTokens = p.maxTokens;
  bucket->property.tokensAddedPerPeriod = p.tokensAddedPerPeriod;
  bucket->property.tokensLeakedPerPeriod = p.tokensLeakedPerPeriod;
  bucket->property.period = p.period;
}

// Gains tokens, distributes them and leaks what is left; the bucket mutex is held. Counts saturate
// instead of wrapping, so a bucket without a maximum that nobody drains stays at the largest count.
void refill(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *bucket, const char *method,
            REDAWorker *worker) {
  const QEXEventJobDispatcherTokenBucketProperty &p = bucket->property;
  // With maxTokens also -1 the count becomes -1, which the distribution reads as unlimited.
  // Returned tokens are not collected on this path.
  if (p.tokensAddedPerPeriod == -1) {
    bucket->tokens = p.maxTokens;
  } else {
    // The sum is built in 64 bits and capped afterwards. With 3 tokens left, 5 added, 2 returned
    // and a maximum of 8, the sum 10 is cut to 8.
    int64_t tokens = static_cast<int64_t>(bucket->tokens) + p.tokensAddedPerPeriod;
    // returnedTokens belongs to the group mutex, not the bucket mutex. If the mutex cannot be
    // taken, the returned tokens stay where they are and a later refill collects them. The mutex
    // is given back before the distribution starts taking thread mutexes.
    if (take(me->groupMutex, method, TEXT_ENTERING_GROUP_EA)) {
      tokens += bucket->returnedTokens;
      bucket->returnedTokens = 0;
      give(me->groupMutex, method);
    }
    if (p.maxTokens != -1 && tokens > p.maxTokens) {
      tokens = p.maxTokens;
    }
    // -1 is the unlimited count: a sum that lands on it or below means no tokens.
    bucket->tokens = tokens < 0 ? 0 : saturate(tokens);
  }
  // Agents are served before the leak, so only tokens that no agent could use are lost.
  QEXEventJobDispatcher_distributeTokens(me, bucket, worker);
  if (p.tokensLeakedPerPeriod == -1) {
    bucket->tokens = 0;
  } else if (bucket->tokens != -1) {
    // The result must be brought back to 0 because a negative count would be misread: 4 tokens
    // with a leak of 5 give -1, the mark of an unlimited bucket.
    bucket->tokens -= p.tokensLeakedPerPeriod;
    if (bucket->tokens < 0) {
      bucket->tokens = 0;
    }
  }
}

// Equality here has to match the priority part of QEXEventJobDispatcherAgent_compare. The
// distribution finds a run by walking the sorted list until this returns false, so agents it calls
// equal must be neighbours there.
bool samePriority(const QEXEventJobDispatcherTokenBucket *bucket, const QEXEventJobDispatcherAgent *a,
                  const QEXEventJobDispatcherAgent *b) {
  if (bucket->agentPriorityCompare == nullptr) {
    return true;
  }
  if (a->priority == nullptr || b->priority == nullptr) {
    return a->priority == nullptr && b->priority == nullptr;
  }
  return bucket->agentPriorityCompare(a->priority, b->priority) == 0;
}

// Works only for nodes that carry an agent; the top node of the list is not one of them.
inline QEXEventJobDispatcherAgent *agentAt(REDASkiplistNode *node) {
  return static_cast<QEXEventJobDispatcherAgent *>(node->userData);
}

// The thread whose mutex a distribution holds, and whether it must be woken when given back.
struct HeldThread {
  // At most one thread mutex is held through this record at a time, and null means none. The wake
  // is remembered until the release, so several agents of one thread cost a single semaphore give.
  QEXEventJobDispatcherThread *thread = nullptr;
  bool wake = false;

  void release(const char *method) {
    if (thread == nullptr) {
      return;
    }
    // The mutex goes back before the semaphore is given, so the woken thread does not run straight
    // into a mutex that is still held here.
    give(thread->threadMutex, method);
    if (wake && QEXOsapiSemaphore_give(thread->unblockSemaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      QEXJD_ERROR(method, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    }
    thread = nullptr;
    wake = false;
  }
  bool hold(QEXEventJobDispatcherThread *t, const char *method) {
    // Neighbouring agents often share a thread, because equal priorities are sorted by thread.
    // Keeping the mutex then saves a release and a new take.
    if (t == thread) {
      return true;
    }
    // The old mutex is given back before the new one is taken, so two thread mutexes are never
    // nested here. When the take fails, no thread is held and the caller must leave the agent
    // alone.
    release(method);
    if (!take(t->threadMutex, method, TEXT_ENTERING_THREAD_EA)) {
      return false;
    }
    thread = t;
    return true;
  }
};

// t tokens' worth of bytes, in 64 bits.
inline int64_t bytesOf(int64_t tokens, int32_t bytesPerToken) { return tokens * bytesPerToken; }
// Rounds up to whole tokens: 1000 bytes at 400 per token give 1399 / 400 = 3. The divisor must be
// positive, so callers handle -1 bytes per token before they get here.
inline int64_t tokensFor(int64_t bytes, int32_t bytesPerToken) { return (bytes + bytesPerToken - 1) / bytesPerToken; }

}  // namespace

// ---- Pooled records ---------------------------------------------------------------------------

int QEXEventJobDispatcherTokenBucket_initBufferPoolBuffer(void *buffer, void *dispatcher) {
  const char *const METHOD = "QEXEventJobDispatcherTokenBucket_initBufferPoolBuffer";
  auto *me = static_cast<QEXEventJobDispatcher *>(dispatcher);
  // The pool supplies raw memory, so the record is constructed in place. The list and the mutex
  // made here stay with the record from one use to the next; createTokenBucket sets only the other
  // fields.
  auto *bucket = new (buffer) QEXEventJobDispatcherTokenBucket();
  bucket->agents =
      REDASkiplist_new(&me->agentListDescription, QEXEventJobDispatcherAgent_compare, nullptr, 0, 0);
  if (bucket->agents == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "agents list");
  }
  bucket->bucketMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (bucket->bucketMutex == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "bucket EA");
  }
  // Both members are attempted before this check, so each failure is logged and one cleanup covers
  // either case.
  if (bucket->agents == nullptr || bucket->bucketMutex == nullptr) {
    // Refused: a record without its members would come back at every creation.
    QEXEventJobDispatcherTokenBucket_finalizeBufferPoolBuffer(buffer, dispatcher);
    return 0;
  }
  return 1;
}

void QEXEventJobDispatcherTokenBucket_finalizeBufferPoolBuffer(void *buffer, void *) {
  auto *bucket = static_cast<QEXEventJobDispatcherTokenBucket *>(buffer);
  REDASkiplist_delete(bucket->agents);
  QEXOsapiSemaphore_delete(bucket->bucketMutex);
  // Cleared pointers mark the record as one without members, which createTokenBucket tests for
  // before using a buffer.
  bucket->agents = nullptr;
  bucket->bucketMutex = nullptr;
}

// ---- Creation and removal ---------------------------------------------------------------------

QEXEventJobDispatcherTokenBucket *QEXEventJobDispatcher_assertTokenBucket(
    QEXEventJobDispatcher *me, QEXEventJobDispatcherParamCompare agentParamCompare,
    QEXEventJobDispatcherPriorityCompare agentPriorityCompare, QEXEventJobDispatcherPriorityCompare jobPriorityCompare,
    QEXEventJobDispatcherPriorityAttributeFunction jobPriorityAttribute, const QEXEventJobDispatcherParam *param,
    const QEXEventJobDispatcherTokenBucketProperty *property, REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_assertTokenBucket";
  QEXJD_PRECONDITION(METHOD, me == nullptr || property == nullptr || worker == nullptr, return nullptr);
  QEXJD_PRECONDITION(METHOD, me->property.isPassive && !property->isPassive, return nullptr);
  // Search and creation happen under one hold of the dispatcher mutex. Otherwise two callers with
  // equal parameters could both find nothing and each create a bucket.
  if (!take(me->dispatcherMutex, METHOD, nullptr)) {
    return nullptr;
  }
  // A destroyed bucket that awaits its token event is not handed out again.
  QEXEventJobDispatcherTokenBucket *found = findByParam<QEXEventJobDispatcherTokenBucket>(
      &me->tokenBucketList, me->tokenBucketParamCompare, param,
      [](QEXEventJobDispatcherTokenBucket *b) { return b->valid != 0; });
  // An existing bucket keeps its own property and compare functions; those passed in are used only
  // for a new one. Each successful call adds a reference that removeTokenBucket takes back.
  if (found != nullptr) {
    ++found->referenceCount;
  } else {
    found = QEXEventJobDispatcher_createTokenBucket(me, agentParamCompare, agentPriorityCompare, jobPriorityCompare,
                                                    jobPriorityAttribute, param, property, worker);
  }
  give(me->dispatcherMutex, METHOD);
  return found;
}

// Takes no lock although it links into the dispatcher's bucket list; assertTokenBucket calls it
// with the dispatcher mutex held.
QEXEventJobDispatcherTokenBucket *QEXEventJobDispatcher_createTokenBucket(
    QEXEventJobDispatcher *me, QEXEventJobDispatcherParamCompare agentParamCompare,
    QEXEventJobDispatcherPriorityCompare agentPriorityCompare, QEXEventJobDispatcherPriorityCompare jobPriorityCompare,
    QEXEventJobDispatcherPriorityAttributeFunction jobPriorityAttribute, const QEXEventJobDispatcherParam *param,
    const QEXEventJobDispatcherTokenBucketProperty *property, REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_createTokenBucket";
  QEXJD_PRECONDITION(METHOD, me == nullptr || property == nullptr || worker == nullptr, return nullptr);
  QEXJD_PRECONDITION(METHOD, !isValidProperty(*property), return nullptr);
  // An active bucket is refilled by its token event, so it needs an event generator to post to.
  QEXJD_PRECONDITION(METHOD, !property->isPassive && me->eventGenerator == nullptr, return nullptr);
  auto *bucket = static_cast<QEXEventJobDispatcherTokenBucket *>(REDAFastBufferPool_getBuffer(me->tokenBucketPool));
  if (bucket == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "bucket get buffer from pool");
    return nullptr;
  }
  if (bucket->bucketMutex == nullptr || bucket->agents == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "bucket buffer badly initialized");
    REDAFastBufferPool_returnBuffer(me->tokenBucketPool, bucket);
    return nullptr;
  }
  // The buffer may have served an earlier bucket, so every field that use could have left behind
  // is set again before the bucket is linked.
  storeProperty(bucket, *property);
  bucket->referenceCount = 1;
  // Must be set before the token event is posted, because onAddTokens frees a bucket that is not
  // valid.
  bucket->valid = 1;
  copyParam(&bucket->param, param);
  bucket->agentParamCompare = agentParamCompare;
  bucket->agentPriorityCompare = agentPriorityCompare;
  bucket->jobPriorityCompare = jobPriorityCompare;
  bucket->jobPriorityAttribute = jobPriorityAttribute;
  // A new bucket starts empty and can grant nothing until its first refill.
  bucket->tokens = 0;
  bucket->returnedTokens = 0;
  REDAInlineListNode_init(&bucket->node);
  // Posting comes before linking, so a failure has only the buffer to give back and no list entry
  // to undo.
  if (!property->isPassive && !QEXEventJobDispatcher_postTokenEvent(me, bucket, worker)) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "post token event");
    REDAFastBufferPool_returnBuffer(me->tokenBucketPool, bucket);
    return nullptr;
  }
  REDAInlineList_addNodeToFrontEA(&me->tokenBucketList, &bucket->node);
  return bucket;
}

int QEXEventJobDispatcher_postTokenEvent(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *bucket,
                                         REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_postTokenEvent";
  QEXJD_PRECONDITION(METHOD, me == nullptr || bucket == nullptr || worker == nullptr || me->eventGenerator == nullptr,
                     return 0);
  QEXEventGeneratorListenerStorage storage;
  std::memset(&storage, 0, sizeof storage);
  // onAddTokens reads the dispatcher from slot 0 and the bucket from slot 1, so the order must
  // match there. The bucket record must outlive the event, which is why destroying an active
  // bucket does not free it.
  storage.pointer[0] = me;
  storage.pointer[1] = bucket;
  const QEXNtpTime now = {0, 0};
  // An eighth of the period, shifted as one 64-bit value (the seconds arithmetically).
  const int64_t period = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(bucket->property.period.sec))
                                               << 32) |
                                              bucket->property.period.frac);
  // Seconds fill the high word and the fraction the low one, so bits shifted out of the seconds
  // carry into the fraction. A period of 10 s gives 1 s and a fraction of 2^30, which is 1.25 s.
  const int64_t eighth = period >> 3;
  const QEXNtpTime snooze = {static_cast<int32_t>(eighth >> 32), static_cast<uint32_t>(eighth)};
  if (!me->eventGenerator->postEvent(me->eventGenerator, &now, &snooze, &me->tokenEventListener, &storage, 0)) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "update token event");
    return 0;
  }
  return 1;
}

int QEXEventJobDispatcher_removeTokenBucket(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *bucket,
                                            REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_removeTokenBucket";
  QEXJD_PRECONDITION(METHOD, me == nullptr || bucket == nullptr || worker == nullptr, return 0);
  // The count drops whatever state the dispatcher is in. The destroy step runs with the dispatcher
  // mutex still held, which the unlinking from the bucket list relies on.
  return releaseCount(me, &bucket->referenceCount, false, METHOD,
                      [&] { return QEXEventJobDispatcher_destroyTokenBucket(me, bucket, worker); });
}

int QEXEventJobDispatcher_destroyTokenBucket(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *bucket,
                                             REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_destroyTokenBucket";
  QEXJD_PRECONDITION(METHOD, me == nullptr || bucket == nullptr || worker == nullptr, return 0);
  if (!take(bucket->bucketMutex, METHOD, TEXT_ENTERING_BUCKET_EA)) {
    return 0;
  }
  // Agents point back to their bucket and their order is computed through that pointer, so a
  // bucket that still has agents is refused and stays valid.
  if (REDASkiplist_getNodeCount(bucket->agents) > 0) {
    QEXJD_LOG(QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_ANY_FAILURE_s, "token bucket must contain no agents when deleting");
    give(bucket->bucketMutex, METHOD);
    return 0;
  }
  bucket->valid = 0;
  // Read while the mutex is held and kept in a local. The mutex is part of the record, so it has
  // to be given back before the record returns to the pool.
  const bool passive = bucket->property.isPassive != 0;
  give(bucket->bucketMutex, METHOD);
  // A passive bucket has no token event that could free it later, so it is unlinked and returned
  // at once.
  if (passive) {
    REDAInlineList_removeNodeEA(&me->tokenBucketList, &bucket->node);
    REDAFastBufferPool_returnBuffer(me->tokenBucketPool, bucket);
  }
  // An active bucket stays listed until its pending token event frees it.
  return 1;
}

// ---- Property and refill ----------------------------------------------------------------------

int QEXEventJobDispatcher_setTokenBucketProperty(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *bucket,
                                                 const QEXEventJobDispatcherTokenBucketProperty *property,
                                                 REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_setTokenBucketProperty";
  QEXJD_PRECONDITION(METHOD, me == nullptr || bucket == nullptr || property == nullptr || worker == nullptr,
                     return 0);
  // The values creation accepts: a zero bytes-per-token would divide by zero in every grant.
  QEXJD_PRECONDITION(METHOD, !isValidProperty(*property), return 0);
  if (!take(bucket->bucketMutex, METHOD, TEXT_ENTERING_BUCKET_EA)) {
    return 0;
  }
  int ok = 1;
  // Both sides are reduced to true or false, so 1 and 2 count as the same setting. The kind cannot
  // change because the token event is posted at creation only, and the kind also decides who frees
  // the record.
  if ((property->isPassive != 0) != (bucket->property.isPassive != 0)) {
    QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "isPassive is immutable");
    ok = 0;
  } else {
    // The current token count is left alone. A lower maxTokens takes effect at the next refill,
    // and a new period once the token event next computes its time; the snooze stays as it was
    // posted.
    storeProperty(bucket, *property);
  }
  give(bucket->bucketMutex, METHOD);
  return ok;
}

int QEXEventJobDispatcher_getTokenBucketProperty(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *bucket,
                                                 QEXEventJobDispatcherTokenBucketProperty *property,
                                                 REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_getTokenBucketProperty";
  QEXJD_PRECONDITION(METHOD, me == nullptr || bucket == nullptr || property == nullptr || worker == nullptr,
                     return 0);
  // Copying under the bucket mutex keeps the fields consistent with each other when another thread
  // is setting the property.
  if (!take(bucket->bucketMutex, METHOD, TEXT_ENTERING_BUCKET_EA)) {
    return 0;
  }
  *property = bucket->property;
  give(bucket->bucketMutex, METHOD);
  return 1;
}

int QEXEventJobDispatcher_addTokens(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *bucket,
                                    REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_addTokens";
  QEXJD_PRECONDITION(METHOD, me == nullptr || bucket == nullptr, return 0);
  if (!take(bucket->bucketMutex, METHOD, TEXT_ENTERING_BUCKET_EA)) {
    return 0;
  }
  // The same refill that the token event runs, here at the caller's request and without any effect
  // on the event's timing. It gains, distributes and leaks as one step under the bucket mutex.
  refill(me, bucket, METHOD, worker);
  give(bucket->bucketMutex, METHOD);
  return 1;
}

int32_t QEXEventJobDispatcher_onAddTokens(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                          QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime * /*time*/,
                                          const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                          REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_onAddTokens";
  QEXJD_PRECONDITION(METHOD,
                     listener == nullptr || newTime == nullptr || newSnooze == nullptr || now == nullptr ||
                         snooze == nullptr || storage == nullptr,
                     return 0);
  auto *me = static_cast<QEXEventJobDispatcher *>(storage->pointer[0]);
  auto *bucket = static_cast<QEXEventJobDispatcherTokenBucket *>(storage->pointer[1]);
  if (!take(me->dispatcherMutex, METHOD, nullptr)) {
    return 0;
  }
  // This is where a destroyed active bucket is really freed. The event is the last user of the
  // record, so it ends here by returning 0 and must not touch the bucket again.
  if (!bucket->valid) {
    REDAInlineList_removeNodeEA(&me->tokenBucketList, &bucket->node);
    REDAFastBufferPool_returnBuffer(me->tokenBucketPool, bucket);
    give(me->dispatcherMutex, METHOD);
    return 0;
  }
  // The bucket may be destroyed from here on, but for an active one that only clears valid. The
  // record stays usable for this refill and is freed when the event next runs.
  give(me->dispatcherMutex, METHOD);

  QEXNtpTime period;
  if (take(bucket->bucketMutex, METHOD, TEXT_ENTERING_BUCKET_EA)) {
    refill(me, bucket, METHOD, worker);
    period = bucket->property.period;
    give(bucket->bucketMutex, METHOD);
  } else {
    // No refill without the bucket mutex: the event comes back next period and tries again.
    period = bucket->property.period;
  }
  // A time past the largest one is never due rather than wrapped into the past.
  *newTime = QEXEventGenerator_computeDeadline(*now, period);
  *newSnooze = *snooze;
  // Keeps the event going. The next time is counted from now and not from when this run was due,
  // so a late run shifts the following refills instead of bunching them up.
  return 1;
}

// ---- Distribution -----------------------------------------------------------------------------

void QEXEventJobDispatcher_distributeTokens(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *bucket,
                                            REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_distributeTokens";
  QEXJD_PRECONDITION(METHOD, me == nullptr || bucket == nullptr || worker == nullptr, return);
  // Runs of equal priority are only right in a freshly sorted list. This call takes and gives
  // thread mutexes itself, so it must finish before the loop below holds one.
  QEXEventJobDispatcher_updateAgentPriorities(me, bucket, 0, worker);
  const int32_t bytesPerToken = bucket->property.bytesPerToken;
  REDASkiplist *agents = bucket->agents;
  HeldThread held;

  REDASkiplistNode *runStart = firstNode(agents);
  // Runs are served from the most urgent down, and a later run sees only what earlier ones left.
  // The test is against 0 and not for a positive count, because -1 means unlimited.
  while (bucket->tokens != 0 && runStart != nullptr) {
    // The run: the first agent and those after it of equal priority.
    int32_t n = 1;
    REDASkiplistNode *afterRun = runStart;
    while (REDASkiplist_gotoNextNode(agents, &afterRun) && samePriority(bucket, agentAt(runStart), agentAt(afterRun))) {
      ++n;
    }
    // The length of the run is kept apart because n changes its meaning below: after the first
    // pass it counts the agents that are still short.
    const int32_t runSize = n;
    QEXJD_LOG(QEXLog_LEVEL_STATUS_ALL, METHOD, &QEXEventJobDispatcher_LOG_AGENTS_AT_PRIORITY_dd, n,
              priorityWord(agentAt(runStart)->priority));

    int64_t share = 0;
    int64_t remainder = 0;
    // Each pass shares the rest among the agents still short. Take 10 tokens and needs of 2, 5 and
    // 9 tokens: the first pass offers 4, 3 and 3 and uses 2, 3 and 3. The 2 left over are split 1
    // and 1, so the agents end with 2, 4 and 4.
    while (bucket->tokens != 0 && n != 0) {
      if (bucket->tokens != -1) {
        share = bucket->tokens / n;
        remainder = bucket->tokens % n;
      }
      n = 0;
      int32_t i = 0;
      REDASkiplistNode *node = runStart;
      // The loop header steps the node together with k, so an agent skipped by continue is still
      // walked past. The count is tested for each agent because tokens can run out in the middle
      // of a run.
      for (int32_t k = 0; k < runSize && bucket->tokens != 0; ++k, REDASkiplist_gotoNextNode(agents, &node)) {
        QEXEventJobDispatcherAgent *agent = agentAt(node);
        // An agent whose thread mutex cannot be taken is not counted in n, so it cannot keep the
        // passes going.
        if (!held.hold(agent->thread, METHOD)) {
          continue;
        }
        // An earlier grant may already cover the need, so only the difference is paid for. Both
        // counts are read under the thread mutex.
        if (agent->neededBytes <= agent->grantedBytes) {
          continue;
        }
        const int64_t missing = static_cast<int64_t>(agent->neededBytes) - agent->grantedBytes;
        // The four cases come from a limited or unlimited token count and a limited or unlimited
        // token size. Only this one can leave an agent short, so the others leave n at 0 and
        // finish the run in one pass.
        if (bucket->tokens != -1 && bytesPerToken != -1) {
          int64_t t = share + (i < remainder ? 1 : 0);
          if (missing > bytesOf(t, bytesPerToken)) {
            ++n;
          } else {
            // The offer covers the need, so only the whole tokens required are taken and the rest
            // stays for others. At 400 bytes per token, 1000 missing bytes take 3 tokens and grant
            // 1200; the extra 200 remain as credit.
            t = tokensFor(missing, bytesPerToken);
          }
          bucket->tokens = saturate(bucket->tokens - t);
          agent->grantedBytes = addSaturated(agent->grantedBytes, bytesOf(t, bytesPerToken));
        } else if (bucket->tokens != -1) {
          agent->grantedBytes = agent->neededBytes;
          // One token pays for the agent's whole need, however large. With 3 tokens and 5 agents
          // in need, the first three in list order are served.
          bucket->tokens -= 1;
        } else if (bytesPerToken != -1) {
          // Unlimited tokens are not counted down, but the grant is still rounded up to whole
          // tokens.
          const int64_t t = tokensFor(missing, bytesPerToken);
          agent->grantedBytes = addSaturated(agent->grantedBytes, bytesOf(t, bytesPerToken));
        } else {
          agent->grantedBytes = agent->neededBytes;
        }
        // Later passes can meet the same agent again, and its node must not be linked twice. The
        // thread is woken only when an agent newly joins its ready list.
        if (!REDAInlineList_isNodeInList(&agent->thread->readyAgentList, &agent->node)) {
          REDAInlineList_addNodeToBackEA(&agent->thread->readyAgentList, &agent->node);
          held.wake = true;
        }
        // Counts only agents that were served, so the odd tokens of the remainder go to the first
        // agents in need and not to satisfied ones.
        ++i;
      }
    }
    runStart = afterRun;
  }
  held.release(METHOD);
}

void QEXEventJobDispatcher_updateAgentPriorities(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *bucket,
                                                 int force, REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_updateAgentPriorities";
  QEXJD_PRECONDITION(METHOD, me == nullptr || bucket == nullptr || worker == nullptr, return);
  // Without a compare function the order rests on addresses alone, so no change of jobs can move
  // an agent.
  if (bucket->agentPriorityCompare == nullptr) {
    return;
  }
  REDASkiplist *agents = bucket->agents;
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(agents, &node);
  bool more = REDASkiplist_gotoNextNode(agents, &node) != 0;
  while (more) {
    QEXEventJobDispatcherAgent *agent = agentAt(node);
    REDASkiplistNode *removed = nullptr;
    // An agent whose thread mutex cannot be taken keeps its place until the next re-sort.
    if (take(agent->thread->threadMutex, METHOD, TEXT_ENTERING_THREAD_EA)) {
      if (agent->resortNeeded || force) {
        // The agent must leave the list while its old priority is still in place, because the
        // search for its node compares by that priority.
        removed = REDASkiplist_removeNodeEA(agents, agent);
        if (removed == nullptr) {
          QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "could not remove re-sorting agent");
        } else {
          // An agent without jobs, or whose first job has no priority, keeps null here and sorts
          // ahead of those with one.
          agent->priority = nullptr;
          REDASkiplistNode *first = firstNode(agent->scheduledJobs);
          if (first != nullptr) {
            auto *job = static_cast<QEXEventJobDispatcherScheduledJob *>(first->userData);
            if (job->priority != nullptr) {
              // The value is copied because the job's record can go back to its pool while the
              // agent still sorts by this priority.
              agent->priorityValue = *job->priority;
              agent->priority = &agent->priorityValue;
            }
          }
          int exists = 0;
          if (REDASkiplist_assertNodeEA(agents, &exists, agent, 0, 0) == nullptr || exists) {
            QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "re-sorted job agent already exists");
          }
          QEXJD_LOG(QEXLog_LEVEL_STATUS_ALL, METHOD, &QEXEventJobDispatcher_LOG_AGENT_PRIORITY_pd,
                    static_cast<void *>(agent), priorityWord(agent->priority));
        }
        // An agent moved further down the list is met again by this same walk; the cleared flag
        // lets it pass the second time.
        agent->resortNeeded = 0;
      }
      give(agent->thread->threadMutex, METHOD);
    }
    // The walk steps on from the unlinked node, so that node can be released only afterwards.
    more = REDASkiplist_gotoNextNode(agents, &node) != 0;
    if (removed != nullptr) {
      REDASkiplist_freeNode(agents, removed);
    }
  }
}

int QEXEventJobDispatcherAgent_compare(const void *left, const void *right) {
  const auto *a = static_cast<const QEXEventJobDispatcherAgent *>(left);
  const auto *b = static_cast<const QEXEventJobDispatcherAgent *>(right);
  QEXJD_PRECONDITION("QEXEventJobDispatcherAgent_compare",
                     a == nullptr || b == nullptr || a->tokenBucket != b->tokenBucket, return 0);
  // An agent equals only itself. Finding its node for removal depends on this, and so does the
  // check for an agent that is already listed.
  if (a == b) {
    return 0;
  }
  QEXEventJobDispatcherPriorityCompare compare = a->tokenBucket->agentPriorityCompare;
  if (compare != nullptr) {
    if (a->priority != nullptr && b->priority != nullptr) {
      const int c = compare(a->priority, b->priority);
      if (c != 0) {
        // The list runs from smaller to larger, so the sign is turned round: if compare returns 3
        // for a against b, a gets -1 and comes first.
        return c > 0 ? -1 : 1;  // the more urgent first
      }
    } else if (a->priority != nullptr || b->priority != nullptr) {
      return a->priority == nullptr ? -1 : 1;  // an agent without a priority first
    }
  }
  // Among equal priorities, agents of one thread stand together, which lets a distribution serve
  // them under one hold of that thread's mutex.
  const auto ta = reinterpret_cast<uintptr_t>(a->thread);
  const auto tb = reinterpret_cast<uintptr_t>(b->thread);
  if (ta != tb) {
    return ta < tb ? -1 : 1;
  }
  // The address is the last tie-break, so two different agents never compare equal and both can be
  // in the list.
  return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b) ? -1 : 1;
}
