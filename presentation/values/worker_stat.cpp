/*
 * Manages one process-wide descriptor through which a worker gets its own timing record. Creating
 * and destroying the descriptor are serialized by one mutex, while the timing paths just load the
 * atomic pointer. The release store pairs with their acquire load, so a worker that sees the
 * pointer also sees a fully built descriptor. Records come from createRecord and are cleared and
 * freed by destroyRecord.
 */
#include "presentation/values/worker_stat.h"

#include <cstring>
#include <mutex>

#include "platform/heap.h"

std::atomic<REDAObjectPerWorker *> PRESWorkerStat_g_objectPerWorker{nullptr};

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

// Serializes making and destroying the descriptor; readers only load the atomic pointer.
std::mutex &descriptorMutex() {
  static std::mutex m;
  return m;
}

void *createRecord(void *, REDAWorker *) {
  PRESWorkerStat *record = nullptr;
  QEXOsapiHeap_allocateStructure(&record, "struct PRESWorkerStat");
  return record;
}

void destroyRecord(void *object, void *, REDAWorker *) {
  if (object != nullptr) {
    memset(object, 0, sizeof(PRESWorkerStat));
    QEXOsapiHeap_freeStructure(object);
  }
}

}  // namespace

int PRESWorkerStat_initialize(REDAWorkerFactory *workerFactory) {
  static const char *const METHOD = "PRESWorkerStat_initialize";
  PRES_precondition(SUB, METHOD, workerFactory == nullptr, "workerFactory == (0)", return 0);
  std::lock_guard<std::mutex> guard(descriptorMutex());
  // A repeated call succeeds without using its factory, so the descriptor stays tied to the
  // factory of the first successful call.
  if (PRESWorkerStat_g_objectPerWorker.load(std::memory_order_acquire) != nullptr) {
    return 1;
  }
  REDAObjectPerWorker *descriptor =
      REDAWorkerFactory_createObjectPerWorker(workerFactory, nullptr, createRecord, nullptr, destroyRecord, nullptr);
  if (descriptor == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "worker-specific object");
    return 0;
  }
  PRESWorkerStat_g_objectPerWorker.store(descriptor, std::memory_order_release);
  return 1;
}

void PRESWorkerStat_finalize(REDAWorkerFactory *manager, REDAWorker *worker) {
  static const char *const METHOD = "PRESWorkerStat_finalize";
  PRES_precondition(SUB, METHOD, manager == nullptr, "manager == (0)", return);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return);
  std::lock_guard<std::mutex> guard(descriptorMutex());
  // The pointer becomes null before the records are destroyed, which turns
  // PRESWorkerStat_isEnabled false first. A second call gets null and does nothing.
  REDAObjectPerWorker *descriptor = PRESWorkerStat_g_objectPerWorker.exchange(nullptr, std::memory_order_acq_rel);
  if (descriptor != nullptr) {
    REDAWorkerFactory_destroyObjectPerWorker(manager, descriptor, worker);
  }
}

bool PRESWorkerStat_assertForWorker(REDAWorker *worker, PRESWorkerStat **stat, const char *method) {
  *stat = nullptr;
  // Disabled timing counts as success, so callers test *stat, not the result, before stamping.
  if (!PRESWorkerStat_isEnabled()) return true;
  *stat = static_cast<PRESWorkerStat *>(
      REDAWorker_assertObject(worker, PRESWorkerStat_g_objectPerWorker.load(std::memory_order_acquire)));
  if (*stat == nullptr) {
    PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, "workerStat");
    return false;
  }
  return true;
}
