// Test fixture of the transport configurator: a worker, an active database whose cleanup can be
// held back at a gate, the participant's table area, the default participant QoS and a configurator
// made over them. The UDP transports stay on the loopback interface.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "api/domain/participant_builtin_transports.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_configurator.h"
#include "api/tests/api_log_capture.h"
#include "containers/active_database.h"
#include "containers/smart_timer.h"
#include "containers/worker.h"
#include "korvane/dds_participant_qos.h"
#include "netio/configurator.h"
#include "platform/clock.h"
#include "transports/plugin.h"

namespace korvane::test {

// Holds every cleanup of the active database until opened.
struct CleanupGate {
  std::mutex mutex;
  std::condition_variable opened;
  bool closed = false;
  std::atomic<int> waiting{0};
  void close() {
    std::lock_guard<std::mutex> lock(mutex);
    closed = true;
  }
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      closed = false;
    }
    opened.notify_all();
  }
  static void onCleanup(QEXEventActiveDatabaseListener *listener, REDAWorker *) {
    auto *gate = static_cast<CleanupGate *>(listener->onCleanupParam);
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->waiting.fetch_add(1);
    gate->opened.wait(lock, [&] { return !gate->closed; });
    gate->waiting.fetch_sub(1);
  }
};

class ConfiguratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = REDAWorkerFactory_new(64);
    ASSERT_NE(nullptr, factory_);
    worker_ = REDAWorkerFactory_createWorker(factory_, "configurator test");
    adminEA_ = REDAWorkerFactory_createExclusiveArea(factory_, 50);
    timer_ = QEXEventSmartTimer_new();
    ASSERT_NE(nullptr, timer_);
    dbListener_.onCleanup = &CleanupGate::onCleanup;
    dbListener_.onCleanupParam = &gate_;
    QEXEventActiveDatabaseProperty dbp;
    QEXEventActiveDatabaseProperty_getDefault(&dbp);
    database_ = QEXEventActiveDatabase_new(factory_, adminEA_, timer_, &dbListener_, &dbp, nullptr, worker_);
    ASSERT_NE(nullptr, database_);
    tableEA_ = REDADatabase_createExclusiveArea(database_->database, 10, worker_);
    ASSERT_NE(nullptr, tableEA_);
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&qos_));
    clock_ = QEXSystemClock_init();
  }

  void TearDown() override {
    gate_.open();
    if (made_) {
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_finalize(&configurator_, worker_));
    }
    REDADatabase_destroyExclusiveArea(database_->database, tableEA_, worker_);
    EXPECT_EQ(1, QEXEventActiveDatabase_shutdown(database_, worker_));
    waitForDatabaseStop();
    EXPECT_EQ(1, QEXEventActiveDatabase_delete(database_, worker_));
    QEXEventSmartTimer_delete(timer_);
    REDAWorkerFactory_destroyExclusiveArea(factory_, adminEA_);
    QEXSystemClock_delete(clock_);
    REDAWorkerFactory_destroyWorker(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
  }

  void waitForDatabaseStop() {
    for (int i = 0; i < 2000 && database_->state.load() != QEX_EVENT_THREAD_STATE_STOPPED; ++i) {
      timer_->wakeup(timer_);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(QEX_EVENT_THREAD_STATE_STOPPED, database_->state.load());
  }

  DDS_ReturnCode_t initialize(DDS_Duration_t timeout = {10, 0}) {
    const DDS_ReturnCode_t rc =
        DDS_DomainParticipantConfigurator_initialize(&configurator_, &qos_, database_, tableEA_, &timeout, worker_);
    made_ = rc == DDS_RETCODE_OK;
    return rc;
  }

  // The UDP records on the loopback interface only, through the caller's lists.
  void keepUdpOnLoopback() {
    ZOVA_Transport_UDP_Property p{};
    p.parent.classid = ZOVA_TRANSPORT_CLASSID_UDPv4;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_get_builtin_transport_property(
                                  &configurator_, DDS_TRANSPORTBUILTIN_UDPv4, &p.parent));
    p.parent.allow_interfaces_list = v4List_;
    p.parent.allow_interfaces_list_length = 1;
    p.disable_interface_tracking = 1;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_set_builtin_transport_property(
                                  &configurator_, DDS_TRANSPORTBUILTIN_UDPv4, &p.parent));
  }

  DDS_ReturnCode_t enable(const DDS_PropertyQosPolicy *transport = nullptr,
                          const DDS_PropertyQosPolicy *discovery = nullptr) {
    return DDS_DomainParticipantConfigurator_enable(&configurator_, nullptr, clock_, nullptr, transport, discovery,
                                                    nullptr, worker_);
  }

  int installedCount() {
    int count = -1;
    EXPECT_EQ(1, QEXNetioConfigurator_getInstalledTransportPluginCount(configurator_._netioConfigurator, &count,
                                                                        worker_));
    return count;
  }
  int slotCount() const {
    int n = 0;
    for (ZOVA_Transport_Plugin *p : configurator_.builtinPlugins) n += p != nullptr;
    return n;
  }
  bool logged(const std::string &text) const { return log_.contains(text); }

  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  REDAExclusiveArea *adminEA_ = nullptr;
  QEXEventSmartTimer *timer_ = nullptr;
  CleanupGate gate_;
  QEXEventActiveDatabaseListener dbListener_{};
  QEXEventActiveDatabase *database_ = nullptr;
  REDAExclusiveArea *tableEA_ = nullptr;
  QEXClock *clock_ = nullptr;
  DDS_DomainParticipantQos qos_;
  DDS_DomainParticipantConfigurator configurator_{};
  bool made_ = false;
  char v4Loopback_[10] = "127.0.0.1";
  char *v4List_[1] = {v4Loopback_};
  ApiLogCapture log_;
};

}  // namespace korvane::test
