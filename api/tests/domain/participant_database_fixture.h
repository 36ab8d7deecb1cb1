// A worker factory, the calling thread's worker and a database area for the table-database
// tests, with the names of the process's threads read from /proc/self/task/*/comm.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

#include "api/domain/participant_database.h"
#include "containers/worker.h"
#include "korvane/dds_thread_settings.h"
#include "presentation/participant/area_levels.h"

namespace korvane::test {

// Gives each database test a worker factory, a worker for the calling thread and an exclusive
// area, which initialize() passes on with the policy in qos_. SetUp makes the factory first
// because the other two come from it, and TearDown finalizes the database before it destroys the
// area and the factory. The thread name helpers let a test see from outside whether the cleanup
// thread is running. RecordingThreadListener is handed to initialize() when a test also needs the
// start and stop callbacks.
inline std::vector<std::string> processThreadNames() {
  std::vector<std::string> names;
  DIR *tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return names;
  while (dirent *e = readdir(tasks)) {
    // Skips the "." and ".." entries, which are no thread ids.
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    // A thread that ended after readdir listed it leaves the stream failed and name empty, so an
    // empty string is added and the scan goes on.
    std::getline(comm, name);
    names.push_back(name);
  }
  closedir(tasks);
  return names;
}

// Compares the whole name. Linux keeps at most 15 characters in comm, so a longer name would never
// match; the 13 of "rDtb0121234ab" fit.
inline int threadsNamed(const std::string &name) {
  int n = 0;
  for (const std::string &t : processThreadNames()) {
    n += t == name ? 1 : 0;
  }
  return n;
}

// The started and stopped counts of a thread listener, with the worker name each saw.
struct RecordingThreadListener {
  COMMENDActiveFacadeThreadListener listener{};
  std::atomic<int> started{0};
  std::atomic<int> stopped{0};
  // A plain string, written before started is incremented, so read it only after started has been
  // seen at 1.
  std::string startedWorker;

  RecordingThreadListener() {
    listener.onThreadStarted = [](COMMENDFacade *facade, void *param, REDAWorker *worker) {
      auto *self = static_cast<RecordingThreadListener *>(param);
      EXPECT_EQ(facade, nullptr);
      self->startedWorker = REDAWorker_getLogName(worker);
      self->started.fetch_add(1);
    };
    // The callbacks capture nothing and find the recorder through this pointer, so the recorder
    // must outlive the thread that calls them.
    listener.onThreadStartedParam = this;
    listener.onThreadStopped = [](COMMENDFacade *, void *param, REDAWorker *) {
      static_cast<RecordingThreadListener *>(param)->stopped.fetch_add(1);
    };
    listener.onThreadStoppedParam = this;
  }
};

class ParticipantDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = REDAWorkerFactory_new(32);
    ASSERT_NE(factory_, nullptr);
    worker_ = REDAWorkerFactory_createWorker(factory_, "owner");
    ASSERT_NE(worker_, nullptr);
    databaseEA_ = REDAWorkerFactory_createExclusiveArea(factory_, PRES_AREA_LEVEL_DATABASE_ADMIN);
    ASSERT_NE(databaseEA_, nullptr);
    // A test that wants other values changes qos_ before it calls initialize(), which passes the
    // policy as it is then.
    DDS_DatabaseQosPolicy_get_default(&qos_);
    // Deletion must not wait for a slow default when something goes wrong.
    qos_.shutdown_timeout = DDS_Duration_t{5, 0};
  }
  void TearDown() override {
    // Also runs after tests that finalized db_ themselves, so a repeated finalize has to return OK
    // as well.
    EXPECT_EQ(DDS_DomainParticipantDatabase_finalize(&db_, worker_), DDS_RETCODE_OK);
    REDAWorkerFactory_destroyExclusiveArea(factory_, databaseEA_);
    REDAWorkerFactory_delete(factory_);
  }

  DDS_ReturnCode_t initialize(DDS_DomainId_t domainId = 0, DDS_Long participantId = 2, bool isExplicit = true,
                              const COMMENDActiveFacadeThreadListener *threadListener = nullptr) {
    return DDS_DomainParticipantDatabase_initialize(&db_, domainId, participantId,
                                                    isExplicit ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE, &qos_,
                                                    databaseEA_, factory_, threadListener, nullptr, worker_);
  }

  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  REDAExclusiveArea *databaseEA_ = nullptr;
  DDS_DatabaseQosPolicy qos_;
  // Value-initialized, so TearDown can finalize it even in a test that never called initialize().
  DDS_DomainParticipantDatabase db_{};
};

}  // namespace korvane::test
