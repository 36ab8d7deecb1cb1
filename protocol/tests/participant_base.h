// What a participant has below its facade: an active database with its cleanup thread, the
// participant's table area and a transport registry, made and taken down in the order the
// services need. Free of GoogleTest: it reports what failed and leaves the verdict to the caller,
// so that the test fixtures (which assert on it) and the benchmark programs share it.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "containers/active_database.h"
#include "containers/smart_timer.h"
#include "netio/configurator.h"

namespace korvane::test {

struct ParticipantBaseParts {
  REDAExclusiveArea *adminEA = nullptr;
  QEXEventSmartTimer *cleanupTimer = nullptr;
  // The timer the database's cleanup thread sleeps on and is woken through: the cleanup timer
  // unless a test sets its own before the parts are made.
  QEXEventTimer *databaseTimer = nullptr;
  QEXEventActiveDatabaseListener dbListener{};
  QEXEventActiveDatabase *activeDatabase = nullptr;
  REDAExclusiveArea *tableEA = nullptr;
  QEXEventActiveObjectListener registryStop{};
  QEXNetioConfigurator *registry = nullptr;
  // The cleanup passes begun: the cleanup thread calls onCleanup before each one.
  std::atomic<int> cleanupPasses{0};

  // Makes the parts in order, up to the first that cannot be made; that part's name, or nullptr
  // when all were made.
  const char *tryMakeBase(REDAWorkerFactory *factory, REDAWorker *worker) {
    adminEA = REDAWorkerFactory_createExclusiveArea(factory, 50);
    if (adminEA == nullptr) return "exclusive area";
    cleanupTimer = QEXEventSmartTimer_new();
    if (cleanupTimer == nullptr) return "cleanup timer";
    dbListener.onCleanup = [](QEXEventActiveDatabaseListener *l, REDAWorker *) {
      static_cast<ParticipantBaseParts *>(l->onCleanupParam)->cleanupPasses.fetch_add(1);
    };
    dbListener.onCleanupParam = this;
    QEXEventActiveDatabaseProperty dbp;
    QEXEventActiveDatabaseProperty_getDefault(&dbp);
    if (databaseTimer == nullptr) databaseTimer = cleanupTimer;
    activeDatabase = QEXEventActiveDatabase_new(factory, adminEA, databaseTimer, &dbListener, &dbp, nullptr, worker);
    if (activeDatabase == nullptr) return "database";
    tableEA = REDADatabase_createExclusiveArea(activeDatabase->database, 10, worker);
    if (tableEA == nullptr) return "table area";
    registry = QEXNetioConfigurator_new(nullptr, activeDatabase->database, tableEA, &registryStop, worker);
    if (registry == nullptr) return "registry";
    return nullptr;
  }
  // Cuts the cleanup thread's sleep short until done holds (at most 10 s).
  template <typename F>
  void waitForCleanup(F done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      databaseTimer->wakeup(databaseTimer);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Returns once n cleanup passes have run whole since the call (at most 10 s): whatever was
  // removed before the call has been finalized by then.
  void awaitWholeCleanupPasses(int n) {
    const int begun = cleanupPasses.load();
    // The pass begun after the one that follows the call shows that one ended.
    waitForCleanup([&] { return cleanupPasses.load() >= begun + n + 1; });
  }
  // Shuts the registry down, lets it stop and deletes it; false when its shutdown failed (it is
  // deleted all the same). True when there is no registry.
  bool tryDestroyRegistry(REDAWorker *worker) {
    if (registry == nullptr) return true;
    const bool stopped = QEXNetioConfigurator_shutdown(registry, worker) == 1;
    waitForCleanup([&] { return registry->state.load() == QEX_NETIO_CONFIGURATOR_STATE_STOPPED; });
    QEXNetioConfigurator_delete(registry, worker);
    registry = nullptr;
    return stopped;
  }
  // Takes every part down that is there: the registry (with tryDestroyRegistry), the table area,
  // the database, the cleanup timer, the exclusive area. The name of the first step that failed
  // (every step is taken all the same), or nullptr.
  const char *tryDestroyBase(REDAWorkerFactory *factory, REDAWorker *worker) {
    const char *failed = tryDestroyRegistry(worker) ? nullptr : "registry shutdown";
    if (activeDatabase != nullptr) {
      REDADatabase_destroyExclusiveArea(activeDatabase->database, tableEA, worker);
      if (QEXEventActiveDatabase_shutdown(activeDatabase, worker) != 1 && failed == nullptr) {
        failed = "database shutdown";
      }
      waitForCleanup([&] { return activeDatabase->state.load() == QEX_EVENT_THREAD_STATE_STOPPED; });
      if (QEXEventActiveDatabase_delete(activeDatabase, worker) != 1 && failed == nullptr) failed = "database delete";
      activeDatabase = nullptr;
    }
    if (databaseTimer == cleanupTimer) databaseTimer = nullptr;
    if (cleanupTimer != nullptr) QEXEventSmartTimer_delete(cleanupTimer);
    cleanupTimer = nullptr;
    if (adminEA != nullptr) REDAWorkerFactory_destroyExclusiveArea(factory, adminEA);
    adminEA = nullptr;
    return failed;
  }
};

}  // namespace korvane::test
