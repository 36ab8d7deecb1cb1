#include "api/domain/participant_globals.h"

#include <cinttypes>
#include <cstdio>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
}  // namespace

REDAWorker *DDS_DomainParticipantGlobals_get_worker_per_threadI(DDS_DomainParticipantGlobals *self) {
  static const char *const METHOD = "DDS_DomainParticipantGlobals_get_worker_per_threadI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  auto *worker = static_cast<REDAWorker *>(QEXOsapiThread_getTssValue(self->workerTssKey));
  if (worker != nullptr) {
    return worker;
  }
  // "U" + 16 digits + the terminator.
  char name[1 + 16 + 1];
  std::snprintf(name, sizeof(name), "U%016" PRIx64, QEXOsapiThread_getCurrentThreadId());
  if (self->workerFactory != nullptr) {
    worker = REDAWorkerFactory_createWorker(self->workerFactory, name);
  }
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "struct REDAWorker");
    return nullptr;
  }
  if (!QEXOsapiThread_setTssValue(self->workerTssKey, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "failed to add worker to TSS");
    REDAWorkerFactory_destroyWorker(self->workerFactory, worker);
    return nullptr;
  }
  return worker;
}
