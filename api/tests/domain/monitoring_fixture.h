// The monitoring tests' ground: the recorder plug-in as the test sees it, helpers, and
// participants of the test participant QoS with the recorder as monitoring library (by name).
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_listener.h"
#include "api/domain/participant_monitoring.h"
#include "api/domain/participant_service.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/publisher.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_participants_fixture.h"
#include "api/tests/domain/monitoring_recorder_control.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/domain/topic.h"
#include "korvane/dds.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic.h"
#include "testsupport/test_ports.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_monitoring.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_subscriber_settings.h"
#include "rtps/guid.h"

namespace korvane::test {

inline const std::string kRecorderLibrary =
    std::string(KORVANE_API_TEST_PLUGIN_DIR) + "/libkorvane_test_monitoring_recorder.so";
inline constexpr const char *kCreate = "korvane_test_monitoring_recorder_create";
inline constexpr const char *kKeyedType = "DDS::KeyedString";

// The recorder as the test sees it: the same loaded object the participants bind, its control
// block reset.
struct Recorder {
  Recorder() : handle(dlopen(kRecorderLibrary.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(handle, nullptr) << dlerror();
    auto fn = reinterpret_cast<MonitoringRecorderControlFunction>(
        dlsym(handle, "korvane_test_monitoring_recorder_control"));
    control = fn != nullptr ? fn() : nullptr;
    create = dlsym(handle, kCreate);
    find = reinterpret_cast<int (*)(int32_t, void *)>(dlsym(handle, "korvane_test_monitoring_recorder_find"));
    if (control != nullptr) std::memset(static_cast<void *>(control), 0, sizeof *control);
  }
  ~Recorder() {
    if (handle != nullptr) dlclose(handle);
  }
  std::vector<int32_t> codes(int from = 0) const {
    std::vector<int32_t> out;
    for (int i = from; i < control->eventCount && i < MonitoringRecorderControl::kMaxEvents; ++i) {
      out.push_back(control->events[i].code);
    }
    return out;
  }
  void *handle;
  MonitoringRecorderControl *control = nullptr;
  void *create = nullptr;
  int (*find)(int32_t, void *) = nullptr;
};

inline bool libraryMapped(const std::string &name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

// What the log gave while fn ran: the captured lines and what reached standard output (the
// participant's creation may route its lines to the console).
template <typename Fn>
std::string loggedDuring(Fn fn) {
  ApiLogCapture log;
  ::testing::internal::CaptureStdout();
  fn();
  const std::string out = ::testing::internal::GetCapturedStdout();
  return log.text() + out;
}

inline std::string pointerText(const void *p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// Participants of the factory named by the test participant QoS with the recorder as monitoring
// library (by name); each deleted with what it contains at the end.
class MonitoringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(recorder_.control, nullptr);
    enterEmptyProfileDirectory();
    base_ = claimTestPorts(37000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos_, factory_, base_));
    ASSERT_NO_FATAL_FAILURE(addTestParticipantProperty(&qos_, "qex.monitor.library", kRecorderLibrary.c_str()));
    ASSERT_NO_FATAL_FAILURE(addTestParticipantProperty(&qos_, "qex.monitor.create_function", kCreate));
  }
  void TearDown() override {
    for (auto it = participants_.rbegin(); it != participants_.rend(); ++it) {
      EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(*it), DDS_RETCODE_OK);
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, *it), DDS_RETCODE_OK);
    }
    participants_.clear();
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }
  // A participant from qos_ with changes; remembered for the teardown.
  DDS_DomainParticipant *make(void (*change)(DDS_DomainParticipantQos *) = nullptr) {
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    EXPECT_EQ(DDS_DomainParticipantQos_copy(&qos, &qos_), DDS_RETCODE_OK);
    if (change != nullptr) change(&qos);
    DDS_DomainParticipant *p =
        DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DomainParticipantQos_finalize(&qos);
    EXPECT_NE(p, nullptr);
    if (p != nullptr) participants_.push_back(p);
    return p;
  }
  // The participant's keyed topic (its type registered first).
  static DDS_Topic *topicOn(DDS_DomainParticipant *p, const char *name) {
    EXPECT_EQ(DDS_KeyedStringTypeSupport_register_type(p, kKeyedType), DDS_RETCODE_OK);
    return DDS_DomainParticipant_create_topic(p, name, kKeyedType, &DDS_TOPIC_QOS_DEFAULT, nullptr, 0);
  }
  // Deletes p and what it holds now rather than at the end.
  void remove(DDS_DomainParticipant *p) {
    participants_.erase(std::remove(participants_.begin(), participants_.end(), p), participants_.end());
    EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
  }
  DDS_Long participantCount() {
    DDS_Long n = -1;
    EXPECT_EQ(DDS_DomainParticipantFactory_get_participant_count(factory_, &n), DDS_RETCODE_OK);
    return n;
  }
  Recorder recorder_;
  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  std::vector<DDS_DomainParticipant *> participants_;
};

}  // namespace korvane::test
