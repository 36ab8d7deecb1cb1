#include "presentation/participant/topics/topic_waiters.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"

const char *const PRES_TOPIC_SEMAPHORE_TABLE_NAME = "topicSemaphore";

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
const char *const TABLE = PRES_TOPIC_SEMAPHORE_TABLE_NAME;

void *createWorkerSemaphore(void *, REDAWorker *) {
  return QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
}

void destroyWorkerSemaphore(void *object, void *, REDAWorker *) {
  QEXOsapiSemaphore_delete(static_cast<QEXOsapiSemaphore *>(object));
}

bool waitWanted(const QEXNtpTime &t) { return t.sec > 0 || (t.sec == 0 && t.frac != 0); }

std::chrono::nanoseconds toDuration(const QEXNtpTime &t) {
  return std::chrono::seconds(t.sec) + std::chrono::nanoseconds((static_cast<uint64_t>(t.frac) * 1000000000u) >> 32);
}

QEXNtpTime fromDuration(std::chrono::nanoseconds d) {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  uint64_t ns = static_cast<uint64_t>((d - s).count());
  return {static_cast<int32_t>(s.count()), static_cast<uint32_t>((ns << 32) / 1000000000u)};
}

// Takes the table lock again after a wait. The registration names this worker's semaphore, so a
// wait that could not remove it would leave a dangling entry behind: the lock is the participant's
// recursive record area, and failing to take it is a programming error.
void relock(REDACursor *cursor, const char *method) {
  if (REDACursor_lockTable(cursor, nullptr)) return;
  PRES_logError(SUB, method, &PRESLog_LOCK_TABLE_FAILURE_s, TABLE);
  std::abort();
}

}  // namespace

int32_t PRESTopicSemaphoreKey_compare(const void *left, const void *right) {
  int c = std::memcmp(left, right, sizeof(PRESTopicSemaphoreKey));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int PRESParticipant_createTopicSemaphoreTable(REDAWeakReference *table, REDACursorPerWorker **cursorPerWorker,
                                              REDADatabase *database, REDAExclusiveArea *recordEA,
                                              const REDAFastBufferPoolGrowthProperty *growth, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_createTopicSemaphoreTable";
  REDAOrderedDataType key;
  REDAOrderedDataType_define(&key, sizeof(PRESTopicSemaphoreKey), alignof(PRESTopicSemaphoreKey),
                             &PRESTopicSemaphoreKey_compare, nullptr);
  return PRESParticipantTable_create(database, table, cursorPerWorker, 1, TABLE, &key, nullptr, nullptr, nullptr,
                                     recordEA, nullptr, nullptr, growth, METHOD, worker);
}

REDAObjectPerWorker *PRESParticipant_createTopicSemaphorePerWorker(REDAWorkerFactory *factory) {
  return REDAWorkerFactory_createObjectPerWorker(factory, "topicSemaphore", &createWorkerSemaphore, nullptr,
                                                 &destroyWorkerSemaphore, nullptr);
}

bool PRESParticipant_waitForTopicName(REDACursorPerWorker *semaphoreCursors, REDAObjectPerWorker *semaphorePerWorker,
                                      const REDAWeakReference *topicNameWR, const QEXNtpTime *timeout,
                                      PRESTopicWaitCheck check, void *param, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_findTopic";
  REDACursor *cursor = PRESParticipantTable_startCursor(semaphoreCursors, worker, METHOD, TABLE, true);
  if (cursor == nullptr) return false;
  bool found = check(param, worker);
  if (found || !waitWanted(*timeout)) {
    REDACursor_finish(cursor);
    return found;
  }
  auto *semaphore = static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(worker, semaphorePerWorker));
  if (semaphore == nullptr) {
    PRES_logError(SUB, METHOD, &REDA_LOG_WORKER_GET_OBJECT_FAILURE);
    REDACursor_finish(cursor);
    return false;
  }
  // A give that reached this semaphore after its last wait had ended is still pending; no give
  // can come now (this worker is not registered and the lock is held), so one take clears it.
  const QEXNtpTime zero{0, 0};
  QEXOsapiSemaphore_take(semaphore, &zero);

  PRESTopicSemaphoreKey key{*topicNameWR, semaphore};
  int alreadyExists = 0;
  if (!REDACursor_assertRecord(cursor, nullptr, &alreadyExists, nullptr, &key, nullptr) || alreadyExists) {
    PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, TABLE);
    // An existing record is this worker's own from a wait still in progress on it: leave it.
    REDACursor_finish(cursor);
    return false;
  }

  const bool unlimited = QEXNtpTime_isInfinite(timeout);
  const auto deadline = std::chrono::steady_clock::now() + (unlimited ? std::chrono::nanoseconds(0) : toDuration(*timeout));
  for (;;) {
    REDACursor_unlockTable(cursor);
    QEXOsapiSemaphoreStatus status = QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT;
    if (unlimited) {
      status = QEXOsapiSemaphore_take(semaphore, nullptr);
    } else {
      auto left = deadline - std::chrono::steady_clock::now();
      if (left > std::chrono::nanoseconds(0)) {
        QEXNtpTime rest = fromDuration(left);
        status = QEXOsapiSemaphore_take(semaphore, &rest);
      } else {
        status = QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT;
      }
    }
    relock(cursor, METHOD);
    found = check(param, worker);
    if (found) break;
    if (status == QEX_OSAPI_SEMAPHORE_STATUS_ERROR) {
      PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
      break;
    }
    if (!unlimited && std::chrono::steady_clock::now() >= deadline) break;
  }
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, &key) || !REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, TABLE);
  }
  REDACursor_finish(cursor);
  return found;
}

bool PRESParticipant_giveTopicWaiters(REDACursor *cursor, const REDAWeakReference *topicNameWR) {
  const char *const METHOD = "PRESParticipant_enableOneTopicWithCursor";
  const PRESTopicSemaphoreKey first{*topicNameWR, nullptr};
  if (!REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &first)) return true;
  bool ok = true;
  do {
    const auto *key = static_cast<const PRESTopicSemaphoreKey *>(REDACursor_getKey(cursor));
    if (key == nullptr || std::memcmp(&key->topicNameWR, topicNameWR, sizeof *topicNameWR) != 0) break;
    if (QEXOsapiSemaphore_give(key->semaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
      ok = false;
    }
  } while (REDACursor_gotoNext(cursor));
  return ok;
}
