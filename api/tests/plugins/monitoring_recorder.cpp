// A monitoring plug-in library for the tests of the participant's monitoring: its create function,
// attach and detach answer as the control block says, and notify records each event (code, entity,
// handle and the head of its extra); a second create function answers a status other than
// success. It links no middleware code.
#include <cstring>
#include <mutex>

#include "api/tests/domain/monitoring_recorder_control.h"

namespace {

using korvane::test::MonitoringRecorderControl;
using korvane::test::MonitoringRecorderEvent;

MonitoringRecorderControl g_control{};
std::mutex g_mutex;

int32_t answer(int32_t scripted) { return scripted == 0 ? DDS_MONITORING_STATUS_OK : scripted; }

void deleteClass(DDS_MonitoringClass *self) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_control.deleteCalls;
  delete self;
}

void *attach(int32_t *status, DDS_MonitoringClass *, DDS_DomainParticipant *participant) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const int n = ++g_control.attachCalls;
  if (n <= 8) g_control.attached[n - 1] = participant;
  *status = answer(g_control.attachStatus);
  return korvane::test::monitoringRecorderHandle(n);
}

int32_t detach(void *handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const int n = ++g_control.detachCalls;
  if (n <= 8) g_control.detachedHandles[n - 1] = handle;
  return answer(g_control.detachStatus);
}

void notify(void *handle, int32_t code, void *entity, void *extra) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const int n = g_control.eventCount++;
  if (n >= MonitoringRecorderControl::kMaxEvents) return;
  MonitoringRecorderEvent &e = g_control.events[n];
  e.code = code;
  e.entity = entity;
  e.handle = handle;
  e.hasExtra = extra != nullptr;
  if (extra != nullptr) std::memcpy(e.extra, extra, sizeof e.extra);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) MonitoringRecorderControl *korvane_test_monitoring_recorder_control() {
  return &g_control;
}

// The position of the first event of code for entity, or -1; under the recorder's lock, so a test
// may look while receive threads report.
__attribute__((visibility("default"))) int korvane_test_monitoring_recorder_find(int32_t code, void *entity) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (int i = 0; i < g_control.eventCount && i < MonitoringRecorderControl::kMaxEvents; ++i) {
    if (g_control.events[i].code == code && g_control.events[i].entity == entity) return i;
  }
  return -1;
}

__attribute__((visibility("default"))) DDS_MonitoringClass *korvane_test_monitoring_recorder_create(
    int32_t *status, DDS_DomainParticipantFactory *factory, DDS_ProductVersion_t version) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_control.createCalls;
  g_control.createStatusOnEntry = *status;
  g_control.factory = factory;
  g_control.version = version;
  *status = answer(g_control.createStatus);
  if (g_control.createReturnsNull != 0) return nullptr;
  auto *c = new DDS_MonitoringClass{};
  c->delete_ = &deleteClass;
  c->attach = &attach;
  c->detach = &detach;
  c->notify = &notify;
  return c;
}

// A create function that makes its class but answers a status other than success.
__attribute__((visibility("default"))) DDS_MonitoringClass *korvane_test_monitoring_recorder_create_refusing(
    int32_t *status, DDS_DomainParticipantFactory *, DDS_ProductVersion_t) {
  auto *c = new DDS_MonitoringClass{};
  c->delete_ = &deleteClass;
  c->attach = &attach;
  c->detach = &detach;
  c->notify = &notify;
  *status = 1;
  return c;
}

}  // extern "C"
