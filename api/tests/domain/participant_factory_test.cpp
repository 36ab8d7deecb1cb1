#include "api/domain/participant_factory.h"
#include "api/filter/content_filtered_topic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/base/async_waitset_globals.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/read_condition.h"
#include "api/pubsub/topic_query.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "api/domain/flow_controller.h"
#include "api/domain/participant_globals.h"
#include "api/domain/topic.h"
#include "api/qos/factory_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/xml/qos_provider_support.h"
#include "api/xml/factory_xml_plugin.h"
#include "api/xml/qos_provider.h"
#include "korvane/dds_factory_plugin_support.h"
#include "korvane/dds_logger.h"
#include "korvane/dds_version.h"
#include "platform/clock.h"
#include "platform/semaphore.h"
#include "platform/tests/heap_failure.h"
#include "platform/time_utility.h"

namespace {

// The process logger takes the log's output function when its configuration changes and when the
// worker factory starts it; the tests take it back (recapture) after such a step.
class FactoryLogCapture {
 public:
  bool contains(const std::string &text) const { return capture_->contains(text); }
  std::string text() const { return capture_->text(); }
  void clear() { capture_->clear(); }
  // A new capture: the lines so far are dropped.
  void recapture() {
    capture_.reset();
    capture_ = std::make_unique<korvane::test::ApiLogCapture>();
  }

 private:
  std::unique_ptr<korvane::test::ApiLogCapture> capture_ = std::make_unique<korvane::test::ApiLogCapture>();
};
using korvane::test::countAllocations;
using korvane::test::failAllocation;
using korvane::test::heapBlocksInUse;
using korvane::test::processThreadCount;
using korvane::test::setStrings;

const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

DDS_DomainParticipantGlobals *globals() { return DDS_DomainParticipantGlobals_get_instanceI(); }

// The factory mutex is a recursive mutex, whose takes the platform's failure injection does not
// count; for a scope a binary semaphore stands in for it, and the calling thread's next take of
// it fails as a broken OS mutex would. The record's own mutex comes back at the end.
class FailedFactoryTake {
 public:
  explicit FailedFactoryTake(DDS_DomainParticipantFactory *f) : f_(f), own_(f->_mutex) {
    const QEXOsapiSemaphoreProperty available = {0, 1};  // a take that is not failed never waits
    standIn_ = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, &available);
    f_->_mutex = standIn_;
    QEXOsapiSemaphore_setTakeFailureCountdown(0);
  }
  ~FailedFactoryTake() {
    QEXOsapiSemaphore_setTakeFailureCountdown(-1);
    f_->_mutex = own_;
    QEXOsapiSemaphore_delete(standIn_);
  }
  FailedFactoryTake(const FailedFactoryTake &) = delete;
  FailedFactoryTake &operator=(const FailedFactoryTake &) = delete;
  bool ready() const { return standIn_ != nullptr; }
  // Whether the failure was used up, that is the operation reached the take.
  bool fired() const { return QEXOsapiSemaphore_getTakeFailureCountdown() == -1; }

 private:
  DDS_DomainParticipantFactory *f_;
  QEXOsapiSemaphore *own_;
  QEXOsapiSemaphore *standIn_{nullptr};
};

class ParticipantFactoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { korvane::test::enterEmptyProfileDirectory(); }
  void TearDown() override {
    // Every test leaves no factory behind.
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_finalize_instance());
  }
  FactoryLogCapture log_;
};

// ----- singleton and records -----

TEST_F(ParticipantFactoryTest, SingletonLifecycle) {
  // None yet: nothing to delete.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_finalize_instance());
  DDS_DomainParticipantFactory *first = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, DDS_DomainParticipantFactory_get_instance());
  EXPECT_TRUE(DDS_DomainParticipantFactory_is_initializedI());

  // Participants left: refused, and the same record stays.
  first->_participantCount.store(1);
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DomainParticipantFactory_finalize_instance());
  EXPECT_TRUE(log_.contains("factory instance: outstanding participant(s)")) << log_.text();
  EXPECT_EQ(first, DDS_DomainParticipantFactory_get_instance());
  first->_participantCount.store(0);

  // A changed QoS goes with the record: the next one starts from the defaults.
  DDS_DomainParticipantFactoryQos qos;
  DDS_DomainParticipantFactoryQos_initialize(&qos);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_get_qos(first, &qos));
  qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_qos(first, &qos));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_finalize_instance());
  EXPECT_FALSE(DDS_DomainParticipantFactory_is_initializedI());
  DDS_DomainParticipantFactory *second = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, second);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_get_qos(second, &qos));
  EXPECT_EQ(DDS_BOOLEAN_TRUE, qos.entity_factory.autoenable_created_entities);
  EXPECT_EQ(1024, qos.resource_limits.max_objects_per_thread);
  DDS_DomainParticipantFactoryQos_finalize(&qos);
}

TEST_F(ParticipantFactoryTest, TwoRecordsShareTheGlobalsUntilTheLastGoes) {
  DDS_DomainParticipantFactory *own = DDS_DomainParticipantFactory_newI(nullptr);
  ASSERT_NE(nullptr, own);
  DDS_DomainParticipantFactory *singleton = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, singleton);
  ASSERT_NE(own, singleton);
  EXPECT_EQ(2u, globals()->refCount);
  // The first deletion leaves the other record's globals and workers in place.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(own));
  EXPECT_TRUE(DDS_DomainParticipantFactory_is_initializedI());
  EXPECT_NE(nullptr, DDS_DomainParticipantFactory_get_workerI(singleton));
  EXPECT_NE(nullptr, DDS_AsyncWaitSetGlobals_get_instance());
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_finalize_instance());
  EXPECT_FALSE(DDS_DomainParticipantFactory_is_initializedI());
}

TEST_F(ParticipantFactoryTest, DeleteRefusals) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_newI("welcome");
  ASSERT_NE(nullptr, f);
  f->_participantCount.store(2);
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DomainParticipantFactory_deleteI(f));
  // Nothing was released: the record still works.
  EXPECT_NE(nullptr, DDS_DomainParticipantFactory_get_registry(f));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_lockI(f));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_unlockI(f));
  f->_participantCount.store(0);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(f));
}

// A deletion whose take of the mutex fails has released nothing: the singleton stays published
// with its discovery plug-in hold, its QoS and its parts, and a later deletion completes.
TEST_F(ParticipantFactoryTest, FailedTakeInDeleteLeavesTheRecordWhole) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  DDS_DomainParticipantFactory_set_uses_participant_discoveryI(f);
  DDS_DomainParticipantFactory_set_uses_endpoint_discoveryI(f);
  const uint32_t participants = globals()->participantDiscoveryUsers;
  const uint32_t endpoints = globals()->endpointDiscoveryUsers;
  DDS_DomainParticipantFactoryQos qos;
  DDS_DomainParticipantFactoryQos_initialize(&qos);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_get_qos(f, &qos));
  qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_qos(f, &qos));
  {
    FailedFactoryTake failing(f);
    ASSERT_TRUE(failing.ready());
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DomainParticipantFactory_finalize_instance());
    EXPECT_TRUE(failing.fired());
  }
  EXPECT_TRUE(log_.contains("!take mutex")) << log_.text();
  EXPECT_EQ(f, DDS_DomainParticipantFactory_get_instance());
  EXPECT_EQ(1, f->_participantDiscoveryPluginsCreated.load());
  EXPECT_EQ(1, f->_endpointDiscoveryPluginsCreated.load());
  EXPECT_EQ(participants, globals()->participantDiscoveryUsers);
  EXPECT_EQ(endpoints, globals()->endpointDiscoveryUsers);
  EXPECT_NE(nullptr, DDS_DomainParticipantFactory_get_registry(f));
  DDS_DomainParticipantFactoryQos_finalize(&qos);
  DDS_DomainParticipantFactoryQos_initialize(&qos);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_get_qos(f, &qos));
  EXPECT_EQ(DDS_BOOLEAN_FALSE, qos.entity_factory.autoenable_created_entities);
  DDS_DomainParticipantFactoryQos_finalize(&qos);
  // The next deletion completes.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_finalize_instance());
  EXPECT_FALSE(DDS_DomainParticipantFactory_is_initializedI());
}

// A refused deletion gives the mutex back: another thread takes it.
TEST_F(ParticipantFactoryTest, RefusedDeleteGivesTheMutexBack) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_newI(nullptr);
  ASSERT_NE(nullptr, f);
  f->_participantCount.store(1);
  ASSERT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DomainParticipantFactory_deleteI(f));
  std::future<DDS_ReturnCode_t> other = std::async(std::launch::async, [f] {
    DDS_ReturnCode_t taken = DDS_DomainParticipantFactory_lockI(f);
    return taken == DDS_RETCODE_OK ? DDS_DomainParticipantFactory_unlockI(f) : taken;
  });
  const bool done = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(done) << "the refused deletion kept the factory mutex";
  if (!done) {
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_unlockI(f));  // the holder lets it go
  }
  EXPECT_EQ(DDS_RETCODE_OK, other.get());
  f->_participantCount.store(0);
  bool destroyed = false;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(f, &destroyed));
  EXPECT_TRUE(destroyed);
}

// The three internal setters write nothing and report the failure when the lock is not taken.
TEST_F(ParticipantFactoryTest, InternalSettersRefuseWithoutTheLock) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  int data = 0;
  DDS_RemoteEndpointConfigListener remote{};
  remote.listener_data = &data;
  DDS_DomainParticipantFactoryThreadListener listener = {nullptr, nullptr, nullptr, nullptr};
  {
    FailedFactoryTake failing(f);
    ASSERT_TRUE(failing.ready());
    EXPECT_EQ(nullptr, DDS_DomainParticipantFactory_set_thread_listenerI(f, &listener));
    EXPECT_TRUE(failing.fired());
  }
  EXPECT_EQ(nullptr, DDS_DomainParticipantFactory_peek_thread_listenerI(f));
  EXPECT_EQ(nullptr, f->_threadForwarders.onThreadStartedParam);
  EXPECT_EQ(nullptr, f->_threadForwarders.onThreadStoppedParam);
  {
    FailedFactoryTake failing(f);
    ASSERT_TRUE(failing.ready());
    EXPECT_EQ(nullptr, DDS_DomainParticipantFactory_set_remote_endpoint_config_listenerI(f, &remote));
    EXPECT_TRUE(failing.fired());
  }
  EXPECT_EQ(nullptr, f->_remoteEndpointConfigListener.listener_data);
  {
    FailedFactoryTake failing(f);
    ASSERT_TRUE(failing.ready());
    DDS_DomainParticipantFactory_set_finalize_listener_dataI(f, &data);
    EXPECT_TRUE(failing.fired());
  }
  EXPECT_EQ(nullptr, f->_serviceFinalizeListeners.reader.parameter);
  EXPECT_EQ(nullptr, f->_serviceFinalizeListeners.flowController.parameter);
  EXPECT_TRUE(log_.contains("!take mutex")) << log_.text();
  // With the lock they write.
  EXPECT_EQ(f, DDS_DomainParticipantFactory_set_thread_listenerI(f, &listener));
  EXPECT_EQ(&listener, DDS_DomainParticipantFactory_peek_thread_listenerI(f));
  DDS_DomainParticipantFactory_set_thread_listenerI(f, nullptr);
}

// A record that cannot be completed leaves nothing behind: no block, no thread, no reference on
// the participant globals. Every failed allocation gives null, except the two clocks the globals
// may lack: the monotonic clock (and its mutex) and the high-resolution clock.
TEST_F(ParticipantFactoryTest, NewSurvivesEveryAllocationFailure) {
  ASSERT_TRUE(QEXMonotonicClock_isSupported());
  // The profiles' skip lists draw their node levels from the process's pseudo-random generator,
  // which the globals seed with the time in seconds: how many node pools grow, and so how many
  // allocations newI makes, depends on the seed. Each call starts from the same seed.
  constexpr uint32_t SEED = 55;
  const auto newRecord = [] {
    QEXOsapiUtility_setRandomSeed(SEED);
    return DDS_DomainParticipantFactory_newI(nullptr);
  };
  // Warm up what the process keeps once made (the logger, the built-in profile text).
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(newRecord()));
  const int64_t blocks = heapBlocksInUse();
  const int threads = processThreadCount();
  DDS_DomainParticipantFactory *made = nullptr;
  const int64_t count = countAllocations([&] { made = newRecord(); });
  ASSERT_NE(nullptr, made);
  EXPECT_NE(nullptr, globals()->monotonicClock);
  EXPECT_NE(nullptr, globals()->highResolutionClock);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(made));
  ASSERT_GT(count, 5);
  EXPECT_EQ(blocks, heapBlocksInUse());
  EXPECT_EQ(count, countAllocations([&] { made = newRecord(); })) << "the count is the same every time";
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(made));
  // newI's last allocations are the globals' monotonic clock and its mutex, the system clock, the
  // high-resolution clock, the application-id generator (two) and the wait-set globals (two). The
  // globals go on without a monotonic or high-resolution clock; everything else is required.
  const int64_t monotonicClock = count - 8;
  const int64_t monotonicMutex = count - 7;
  const int64_t highResolutionClock = count - 5;
  for (int64_t n = 0; n < count; ++n) {
    DDS_DomainParticipantFactory *f = nullptr;
    ASSERT_TRUE(failAllocation(n, [&] { f = newRecord(); })) << n;
    if (n == monotonicClock || n == monotonicMutex) {
      ASSERT_NE(nullptr, f) << "allocation " << n << ": the monotonic clock is optional";
      EXPECT_EQ(nullptr, globals()->monotonicClock) << "allocation " << n;
      EXPECT_NE(nullptr, globals()->highResolutionClock) << "allocation " << n;
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(f)) << "allocation " << n;
    } else if (n == highResolutionClock) {
      ASSERT_NE(nullptr, f) << "allocation " << n << ": the high-resolution clock is optional";
      EXPECT_EQ(nullptr, globals()->highResolutionClock) << "allocation " << n;
      EXPECT_NE(nullptr, globals()->monotonicClock) << "allocation " << n;
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(f)) << "allocation " << n;
    } else if (f != nullptr) {
      ADD_FAILURE() << "allocation " << n << " failed and newI still gave a record";
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(f)) << "allocation " << n;
    }
    EXPECT_EQ(blocks, heapBlocksInUse()) << "allocation " << n;
    EXPECT_EQ(threads, processThreadCount()) << "allocation " << n;
    EXPECT_EQ(0u, globals()->refCount) << "allocation " << n;
    EXPECT_FALSE(DDS_DomainParticipantFactory_is_initializedI()) << "allocation " << n;
  }
}

TEST_F(ParticipantFactoryTest, LockIsRecursive) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_lockI(f));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_lockI(f));
  // get_qos takes it again inside.
  DDS_DomainParticipantFactoryQos qos;
  DDS_DomainParticipantFactoryQos_initialize(&qos);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_get_qos(f, &qos));
  DDS_DomainParticipantFactoryQos_finalize(&qos);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_unlockI(f));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_unlockI(f));
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DomainParticipantFactory_lockI(nullptr));
  EXPECT_TRUE(log_.contains("!precondition: self == ((void *)0)")) << log_.text();
}

// ----- factory QoS -----

TEST_F(ParticipantFactoryTest, SetQosTable) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  ZOVA_Config_Logger *logger = ZOVA_Config_Logger_get_instance();
  const ZOVA_Config_LogVerbosity verbosityBefore = ZOVA_Config_Logger_get_verbosity(logger);
  DDS_DomainParticipantFactoryQos qos;
  DDS_DomainParticipantFactoryQos_initialize(&qos);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_get_qos(f, &qos));

  // Unchanged logging: the logger is not touched (a value set on the logger directly stays).
  ZOVA_Config_Logger_set_verbosity(logger, ZOVA_CONFIG_LOG_VERBOSITY_STATUS_LOCAL);
  qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_qos(f, &qos));
  EXPECT_EQ(ZOVA_CONFIG_LOG_VERBOSITY_STATUS_LOCAL, ZOVA_Config_Logger_get_verbosity(logger));
  EXPECT_EQ(DDS_BOOLEAN_FALSE, f->_qos.entity_factory.autoenable_created_entities);

  // Changed logging is applied, and the profiles are loaded again under the new profile policy.
  qos.logging.verbosity = ZOVA_CONFIG_LOG_VERBOSITY_WARNING;
  setStrings(&qos.profile.string_profile,
             {"<dds><qos_library name=\"SetQosLibrary\"><qos_profile name=\"P\"/></qos_library></dds>"});
  EXPECT_EQ(nullptr, DDS_QosProvider_lookup_libraryI(f->_qosProvider, "SetQosLibrary"));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_qos(f, &qos)) << log_.text();
  EXPECT_EQ(ZOVA_CONFIG_LOG_VERBOSITY_WARNING, ZOVA_Config_Logger_get_verbosity(logger));
  EXPECT_NE(nullptr, DDS_QosProvider_lookup_libraryI(f->_qosProvider, "SetQosLibrary"));

  // Inconsistent: refused before anything changes.
  log_.recapture();
  qos.resource_limits.max_objects_per_thread = 0;
  qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_TRUE;
  EXPECT_EQ(DDS_RETCODE_INCONSISTENT_POLICY, DDS_DomainParticipantFactory_set_qos(f, &qos));
  EXPECT_TRUE(log_.contains("ERROR: Inconsistent QoS")) << log_.text();
  EXPECT_EQ(DDS_BOOLEAN_FALSE, f->_qos.entity_factory.autoenable_created_entities);

  // Once this record took a worker, max_objects_per_thread is fixed.
  ASSERT_NE(nullptr, DDS_DomainParticipantFactory_get_workerI(f));
  log_.recapture();
  qos.resource_limits.max_objects_per_thread = 2048;
  EXPECT_EQ(DDS_RETCODE_IMMUTABLE_POLICY, DDS_DomainParticipantFactory_set_qos(f, &qos));
  EXPECT_EQ(1024, f->_qos.resource_limits.max_objects_per_thread);
  EXPECT_EQ(DDS_BOOLEAN_FALSE, f->_qos.entity_factory.autoenable_created_entities);
  // The lock was given back on the refusal.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_get_qos(f, &qos));

  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantFactory_set_qos(nullptr, &qos));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantFactory_set_qos(f, nullptr));
  DDS_DomainParticipantFactoryQos_finalize(&qos);
  ZOVA_Config_Logger_set_verbosity(logger, verbosityBefore);
}

// ----- thread factory -----

void *fakeCreate(void *, const char *, const DDS_ThreadSettings_t *, DDS_ThreadFactory_OnSpawnedMethod, void *) {
  return nullptr;
}
void fakeDelete(void *, void *) {}

bool sameFactory(const DDS_ThreadFactory &a, const DDS_ThreadFactory &b) {
  return a.factory_data == b.factory_data && a.create_thread == b.create_thread && a.delete_thread == b.delete_thread;
}

TEST_F(ParticipantFactoryTest, ThreadFactoryReplaceAndRestore) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  const DDS_ThreadFactory initial = DDS_DomainParticipantFactory_get_thread_factory(f);
  EXPECT_TRUE(sameFactory(initial, DDS_DomainParticipantFactory_get_default_thread_factoryI(f)));
  EXPECT_NE(nullptr, initial.create_thread);

  int data = 0;
  const DDS_ThreadFactory custom = {&data, fakeCreate, fakeDelete};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_thread_factory(f, &custom));
  EXPECT_TRUE(sameFactory(custom, DDS_DomainParticipantFactory_get_thread_factory(f)));

  // An incomplete factory is refused and the installed one kept; the factory data may be null.
  const DDS_ThreadFactory noDelete = {&data, fakeCreate, nullptr};
  const DDS_ThreadFactory noCreate = {&data, nullptr, fakeDelete};
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantFactory_set_thread_factory(f, &noDelete));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantFactory_set_thread_factory(f, &noCreate));
  EXPECT_TRUE(log_.contains("All the operations in the DDS_ThreadFactory interface must be implemented"));
  EXPECT_TRUE(sameFactory(custom, DDS_DomainParticipantFactory_get_thread_factory(f)));
  const DDS_ThreadFactory noData = {nullptr, fakeCreate, fakeDelete};
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_thread_factory(f, &noData));

  // Null and the nil constant both restore the default.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_thread_factory(f, nullptr));
  EXPECT_TRUE(sameFactory(initial, DDS_DomainParticipantFactory_get_thread_factory(f)));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_thread_factory(f, &custom));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_thread_factory(f, &DDS_THREAD_FACTORY_NIL));
  EXPECT_TRUE(sameFactory(initial, DDS_DomainParticipantFactory_get_thread_factory(f)));

  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantFactory_set_thread_factory(nullptr, &custom));
  EXPECT_TRUE(sameFactory(DDS_THREAD_FACTORY_NIL, DDS_DomainParticipantFactory_get_thread_factory(nullptr)));
}

// ----- workers, exclusive areas, threads -----

TEST_F(ParticipantFactoryTest, WorkersAndExclusiveAreas) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(0, f->_workerFactoryCreated.load());
  DDS_Boolean existed = DDS_BOOLEAN_TRUE;
  REDAWorkerFactory *wf = DDS_DomainParticipantFactory_get_worker_factoryI(f, &existed);
  ASSERT_NE(nullptr, wf);
  EXPECT_EQ(DDS_BOOLEAN_FALSE, existed);
  EXPECT_EQ(1, f->_workerFactoryCreated.load());
  EXPECT_EQ(wf, DDS_DomainParticipantFactory_get_worker_factoryI(f, &existed));
  EXPECT_EQ(DDS_BOOLEAN_TRUE, existed);

  REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(f);
  ASSERT_NE(nullptr, worker);
  log_.recapture();
  EXPECT_EQ(worker, DDS_DomainParticipantFactory_get_workerI(f));
  EXPECT_EQ('U', worker->_name[0]);

  REDAExclusiveArea *ea = DDS_DomainParticipantFactory_create_EA(f, 20);
  ASSERT_NE(nullptr, ea);
  EXPECT_EQ(20, REDAExclusiveArea_getLevel(ea));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_destroy_EA(f, ea));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_destroy_EA(f, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantFactory_destroy_EA(nullptr, nullptr));
  EXPECT_TRUE(log_.contains("!precondition: self == ((void *)0)"));
  EXPECT_EQ(nullptr, DDS_DomainParticipantFactory_get_workerI(nullptr));
  EXPECT_TRUE(log_.contains("!get factory instance")) << log_.text();

  // Outside any callback a participant may be deleted from this thread.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_get_delete_participant_permissionI(f, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER,
            DDS_DomainParticipantFactory_get_delete_participant_permissionI(nullptr, nullptr));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_unregister_thread(f));
}

// Inside a listener callback a participant may not be deleted from that thread.
TEST_F(ParticipantFactoryTest, DeletePermissionRefusedInsideACallback) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(f);
  ASSERT_NE(nullptr, worker);
  log_.recapture();
  alignas(8) unsigned char entityStorage[64] = {};  // only its address is recorded
  auto *entity = reinterpret_cast<DDS_Entity *>(entityStorage);
  ASSERT_TRUE(
      DDS_DomainParticipantGlobals_set_callback_infoI(globals(), entity, nullptr, 0, DDS_BOOLEAN_FALSE, worker));
  EXPECT_EQ(DDS_RETCODE_ILLEGAL_OPERATION, DDS_DomainParticipantFactory_get_delete_participant_permissionI(f, nullptr));
  EXPECT_TRUE(log_.contains("INTERNAL ERROR: illegal operation")) << log_.text();
  ASSERT_TRUE(DDS_DomainParticipantGlobals_clear_callback_infoI(globals(), worker));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_get_delete_participant_permissionI(f, nullptr));
}

TEST_F(ParticipantFactoryTest, UnregisterThread) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  ASSERT_NE(nullptr, DDS_DomainParticipantFactory_get_worker_factoryI(f, nullptr));
  REDAWorkerFactory *wf = globals()->workerFactory.load();
  log_.recapture();
  std::thread([&] {
    // A thread that never used the middleware: nothing to release.
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_unregister_thread(f));
    // An application thread's worker ("U...") goes.
    const int32_t before = REDAWorkerFactory_getWorkerCount(wf);
    ASSERT_NE(nullptr, DDS_DomainParticipantFactory_get_workerI(f));
    EXPECT_EQ(before + 1, REDAWorkerFactory_getWorkerCount(wf));
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_unregister_thread(f));
    EXPECT_EQ(before, REDAWorkerFactory_getWorkerCount(wf));
    EXPECT_EQ(nullptr, QEXOsapiThread_getTssValue(globals()->workerTssKey));
  }).join();
  std::thread([&] {
    // A middleware thread's worker is refused and kept.
    REDAWorker *own = REDAWorkerFactory_createWorker(wf, "R.receive");
    ASSERT_NE(nullptr, own);
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantGlobals_set_worker_per_threadI(globals(), own));
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DomainParticipantFactory_unregister_thread(f));
    EXPECT_TRUE(log_.contains("INTERNAL ERROR: precondition not met")) << log_.text();
    EXPECT_EQ(own, QEXOsapiThread_getTssValue(globals()->workerTssKey));
    QEXOsapiThread_setTssValue(globals()->workerTssKey, nullptr);
    REDAWorkerFactory_destroyWorker(wf, own);
  }).join();
  std::thread([&] {
    // A pool thread of an asynchronous wait set is refused by the wait-set globals.
    DDS_AsyncWaitSetGlobals *waitSets = DDS_AsyncWaitSetGlobals_get_instance();
    ASSERT_NE(nullptr, waitSets);
    int poolThread = 0;
    ASSERT_TRUE(DDS_AsyncWaitSetGlobals_setThreadSpecific(waitSets, &poolThread));
    log_.clear();
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DomainParticipantFactory_unregister_thread(f));
    EXPECT_TRUE(log_.contains("DDS_AsyncWaitSetGlobals_unregister_thread")) << log_.text();
    DDS_AsyncWaitSetGlobals_setThreadSpecific(waitSets, nullptr);
  }).join();
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantFactory_unregister_thread(nullptr));
}

TEST_F(ParticipantFactoryTest, SpinCountIsMeasuredOnce) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1, f->_spinPerMicrosecondPending);
  const DDS_UnsignedLongLong first = DDS_DomainParticipantFactory_get_spin_per_usec(f);
  EXPECT_EQ(0, f->_spinPerMicrosecondPending);
  f->_spinPerMicrosecond = first + 17;  // a second measurement would overwrite this
  EXPECT_EQ(first + 17, DDS_DomainParticipantFactory_get_spin_per_usec(f));
  f->_spinPerMicrosecond = first;
  EXPECT_EQ(0u, DDS_DomainParticipantFactory_get_spin_per_usec(nullptr));
}

// ----- hooks and the words participant creation reads -----

void *beforeCreated(DDS_DomainId_t, DDS_DomainParticipantQos *, DDS_DomainParticipantListener *, DDS_StatusMask *,
                    DDS_ReturnCode_t *, void *) {
  return nullptr;
}
void afterEnabled(DDS_Entity *, DDS_ReturnCode_t, void *, void *) {}

TEST_F(ParticipantFactoryTest, ParticipantListenerCopiedAndCleared) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  DDS_FactoryParticipantListener *table = DDS_DomainParticipantFactory_get_participant_listener(f);
  ASSERT_EQ(&f->_participantListener, table);
  EXPECT_EQ(nullptr, table->on_before_participant_created.load());

  DDS_FactoryParticipantListener given;
  int data = 0;
  given.on_before_participant_created = beforeCreated;
  given.on_after_entity_enabled = afterEnabled;
  given.listener_data = &data;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_participant_listener(f, &given));
  EXPECT_EQ(&beforeCreated, table->on_before_participant_created.load());
  EXPECT_EQ(&afterEnabled, table->on_after_entity_enabled.load());
  EXPECT_EQ(&data, table->listener_data.load());
  EXPECT_EQ(nullptr, table->on_topic_listener_get.load());

  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_participant_listener(f, nullptr));
  EXPECT_EQ(nullptr, table->on_before_participant_created.load());
  EXPECT_EQ(nullptr, table->on_after_entity_enabled.load());
  EXPECT_EQ(nullptr, table->listener_data.load());
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantFactory_set_participant_listener(nullptr, &given));
  EXPECT_EQ(nullptr, DDS_DomainParticipantFactory_get_participant_listener(nullptr));
}

struct ThreadEvents {
  std::vector<std::string> seen;
};
void onStarted(void *data, REDAWorker *) { static_cast<ThreadEvents *>(data)->seen.push_back("started"); }
void onStopped(void *data, REDAWorker *) { static_cast<ThreadEvents *>(data)->seen.push_back("stopped"); }

TEST_F(ParticipantFactoryTest, ThreadListenerThroughTheForwarders) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(nullptr, DDS_DomainParticipantFactory_peek_thread_listenerI(f));
  COMMENDActiveFacadeThreadListener &fw = f->_threadForwarders;
  ASSERT_NE(nullptr, fw.onThreadStarted);
  ASSERT_NE(nullptr, fw.onThreadStopped);
  // With no listener the forwarders do nothing.
  fw.onThreadStarted(nullptr, fw.onThreadStartedParam, nullptr);

  ThreadEvents events;
  DDS_DomainParticipantFactoryThreadListener listener = {onStarted, &events, onStopped, &events};
  EXPECT_EQ(f, DDS_DomainParticipantFactory_set_thread_listenerI(f, &listener));
  EXPECT_EQ(&listener, DDS_DomainParticipantFactory_peek_thread_listenerI(f));
  fw.onThreadStarted(nullptr, fw.onThreadStartedParam, nullptr);
  fw.onThreadStopped(nullptr, fw.onThreadStoppedParam, nullptr);
  EXPECT_EQ((std::vector<std::string>{"started", "stopped"}), events.seen);

  // A listener with one callback missing: only the other is called.
  DDS_DomainParticipantFactoryThreadListener half = {nullptr, nullptr, onStopped, &events};
  DDS_DomainParticipantFactory_set_thread_listenerI(f, &half);
  fw.onThreadStarted(nullptr, fw.onThreadStartedParam, nullptr);
  fw.onThreadStopped(nullptr, fw.onThreadStoppedParam, nullptr);
  EXPECT_EQ((std::vector<std::string>{"started", "stopped", "stopped"}), events.seen);
  DDS_DomainParticipantFactory_set_thread_listenerI(f, nullptr);
  EXPECT_EQ(nullptr, fw.onThreadStartedParam);
}

TEST_F(ParticipantFactoryTest, ServiceWords) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  // Each finalize pair is its module's finalizer; the data goes to all nine.
  PRESPsServiceEntityFinalizeListener *l = DDS_DomainParticipantFactory_get_service_finalize_listenersI(f);
  ASSERT_EQ(&f->_serviceFinalizeListeners, l);
  int data = 0;
  DDS_DomainParticipantFactory_set_finalize_listener_dataI(f, &data);
  for (const PRESPsServiceEntityFinalizer *pair : {&l->reader, &l->writer, &l->readerGroup, &l->writerGroup,
                                                   &l->readCondition, &l->topicQuery, &l->topic,
                                                   &l->contentFilteredTopic, &l->flowController}) {
    EXPECT_EQ(&data, pair->parameter);
  }
  EXPECT_EQ(&DDS_FlowController_finalizeI, l->flowController.finalize);
  // The topic's pair is its wrapper, which hands the topic's user object on.
  EXPECT_EQ(&DDS_Topic_finalize_wrapperI, l->topic.finalize);
  EXPECT_EQ(&DDS_ContentFilteredTopic_finalizeI, l->contentFilteredTopic.finalize);
  // The endpoints and groups release their own records.
  EXPECT_EQ(&DDS_DataReader_finalizeI, l->reader.finalize);
  EXPECT_EQ(&DDS_DataWriter_finalizeI, l->writer.finalize);
  EXPECT_EQ(&DDS_Publisher_finalizeI, l->writerGroup.finalize);
  EXPECT_EQ(&DDS_Subscriber_finalizeI, l->readerGroup.finalize);
  // A condition's record lies in its presentation condition's buffer.
  EXPECT_EQ(&DDS_ReadCondition_finalizeI, l->readCondition.finalize);
  // A topic query's record disposes its announcement and is freed; enabling one announces it.
  EXPECT_EQ(&DDS_DataReader_finalize_topic_query, l->topicQuery.finalize);
  EXPECT_EQ(&DDS_DataReader_enable_topic_queryI, DDS_DomainParticipantFactory_get_topic_query_listenerI(f)->enable);

  EXPECT_EQ(0u, DDS_DomainParticipantFactory_get_service_paramI(f));
  const uintptr_t wide = static_cast<uintptr_t>(0x1234567890ABCDEFull);
  DDS_DomainParticipantFactory_set_service_paramI(f, wide);
  EXPECT_EQ(wide, DDS_DomainParticipantFactory_get_service_paramI(f));

  DDS_RemoteEndpointConfigListener remote{};
  remote.listener_data = &data;
  DDS_RemoteEndpointConfigListener *stored =
      DDS_DomainParticipantFactory_set_remote_endpoint_config_listenerI(f, &remote);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_remote_endpoint_config_listenerI(f), stored);
  EXPECT_EQ(&data, stored->listener_data);
}

TEST_F(ParticipantFactoryTest, DiscoveryFlagsCountOncePerRecord) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  const uint32_t participants = globals()->participantDiscoveryUsers;
  const uint32_t endpoints = globals()->endpointDiscoveryUsers;
  DDS_DomainParticipantFactory_set_uses_participant_discoveryI(f);
  DDS_DomainParticipantFactory_set_uses_participant_discoveryI(f);
  EXPECT_EQ(1, f->_participantDiscoveryPluginsCreated.load());
  EXPECT_EQ(participants + 1, globals()->participantDiscoveryUsers);
  EXPECT_EQ(endpoints, globals()->endpointDiscoveryUsers);
  DDS_DomainParticipantFactory_set_uses_endpoint_discoveryI(f);
  EXPECT_EQ(endpoints + 1, globals()->endpointDiscoveryUsers);
}

// The globals' count cannot be taken: the factory records no use, so its deletion releases none
// (the count of another factory's participants stays), and the next participant counts it.
TEST_F(ParticipantFactoryTest, ADiscoveryUseTheGlobalsCouldNotCountIsNotRecorded) {
  // The singleton holds the globals; the second record is the one whose use fails.
  DDS_DomainParticipantFactory *singleton = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, singleton);
  DDS_DomainParticipantFactory_set_uses_participant_discoveryI(singleton);
  DDS_DomainParticipantFactory *own = DDS_DomainParticipantFactory_newI(nullptr);
  ASSERT_NE(nullptr, own);
  const uint32_t participants = globals()->participantDiscoveryUsers;
  ASSERT_EQ(1u, participants);
  // A semaphore whose next take fails, in place of the globals' mutex for the one call.
  QEXOsapiSemaphoreProperty given = {0, 1};
  QEXOsapiSemaphore *broken = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, &given);
  ASSERT_NE(nullptr, broken);
  QEXOsapiSemaphore *mutex = globals()->mutex.exchange(broken);
  log_.recapture();
  QEXOsapiSemaphore_setTakeFailureCountdown(0);
  DDS_DomainParticipantFactory_set_uses_participant_discoveryI(own);
  QEXOsapiSemaphore_setTakeFailureCountdown(-1);
  globals()->mutex.store(mutex);
  QEXOsapiSemaphore_delete(broken);
  EXPECT_TRUE(log_.contains("!take mutex")) << log_.text();
  EXPECT_EQ(0, own->_participantDiscoveryPluginsCreated.load());
  EXPECT_EQ(participants, globals()->participantDiscoveryUsers);
  // Its deletion releases no use: the singleton's stays counted.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(own));
  EXPECT_EQ(participants, globals()->participantDiscoveryUsers);
  // A record whose first try failed counts its next one.
  own = DDS_DomainParticipantFactory_newI(nullptr);
  ASSERT_NE(nullptr, own);
  DDS_DomainParticipantFactory_set_uses_participant_discoveryI(own);
  EXPECT_EQ(1, own->_participantDiscoveryPluginsCreated.load());
  EXPECT_EQ(participants + 1, globals()->participantDiscoveryUsers);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(own));
  EXPECT_EQ(participants, globals()->participantDiscoveryUsers);
}

// ----- XML plug-in and registry -----

TEST_F(ParticipantFactoryTest, PluginSupportNeedsAllTwelveEntries) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(f->_xmlPlugin, DDS_DomainParticipantFactory_get_factory_plugin_supportI(f));
  // The plug-in starts with the default entries, every one set.
  const DDS_FactoryPluginSupport full = f->_xmlPlugin->factoryPluginSupport;
  constexpr size_t ENTRIES = sizeof(DDS_FactoryPluginSupport) / sizeof(void (*)());
  ASSERT_EQ(12u, ENTRIES);
  for (size_t missing = 0; missing < ENTRIES; ++missing) {
    DDS_FactoryPluginSupport table = full;
    // Entries are function pointers of one size, laid out in order.
    unsigned char *entry = reinterpret_cast<unsigned char *>(&table) + missing * sizeof(void (*)());
    std::memset(entry, 0, sizeof(void (*)()));
    log_.clear();
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DomainParticipantFactory_set_factory_plugin_support(f, &table)) << missing;
    EXPECT_TRUE(log_.contains("ERROR: Failed to set factoryPluginSupport")) << missing << "\n" << log_.text();
  }
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_factory_plugin_support(f, &full));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantFactory_set_factory_plugin_support(f, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantFactory_set_factory_plugin_support(nullptr, &full));
}

DDS_ReturnCode_t registerNothing(DDS_DomainParticipant *, const char *) { return DDS_RETCODE_OK; }

TEST_F(ParticipantFactoryTest, RegisterTypeSupport) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantFactory_register_type_support(nullptr, nullptr, nullptr));
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: self"));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantFactory_register_type_support(f, nullptr, "T"));
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: register_type_fcn"));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantFactory_register_type_support(f, registerNothing, nullptr));
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: type_name"));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_register_type_support(f, registerNothing, "FactoryType"));
  // A name recorded already is refused, and the refusal names the type.
  log_.clear();
  EXPECT_NE(DDS_RETCODE_OK, DDS_DomainParticipantFactory_register_type_support(f, registerNothing, "FactoryType"));
  EXPECT_TRUE(log_.contains("Register type support with name: FactoryType")) << log_.text();
}

TEST_F(ParticipantFactoryTest, Accessors) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(f->_registry, DDS_DomainParticipantFactory_get_registry(f));
  EXPECT_NE(nullptr, f->_registry);
  EXPECT_EQ(f->_qosProvider, DDS_DomainParticipantFactory_get_qos_providerI(f));
  EXPECT_EQ(DDS_QosProvider_get_xml_root(f->_qosProvider), DDS_DomainParticipantFactory_get_xml_rootI(f));
  EXPECT_EQ(nullptr, DDS_DomainParticipantFactory_get_registry(nullptr));
  EXPECT_EQ(nullptr, DDS_DomainParticipantFactory_get_qos_providerI(nullptr));
  EXPECT_EQ(nullptr, DDS_DomainParticipantFactory_get_xml_rootI(nullptr));
  EXPECT_TRUE(log_.contains("ERROR: Failed to get self"));
  EXPECT_STREQ(DDS_DomainParticipantFactory_get_version_stringI(), ZOVA_Config_Version_to_string());
}

}  // namespace
