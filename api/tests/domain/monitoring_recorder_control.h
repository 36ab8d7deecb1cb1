// The control block of the test monitoring plug-in (api/tests/plugins/monitoring_recorder.cpp),
// shared by the plug-in library and the tests that load it: what its create function, attach and
// detach answer, and every call and event it saw. The library exports it as
// korvane_test_monitoring_recorder_control.
#pragma once

#include <cstdint>
#include <cstring>

#include "korvane/dds_monitoring.h"

namespace korvane::test {

struct MonitoringRecorderEvent {
  int32_t code;
  void *entity;
  void *handle;
  // The first 16 bytes the extra pointed to (a remote GUID or a locator's head), when non-null.
  int32_t hasExtra;
  uint8_t extra[16];
};

struct MonitoringRecorderControl {
  static constexpr int kMaxEvents = 1024;
  // Script (the create function's answer is read at each call).
  int32_t createStatus;   // 0: answer DDS_MONITORING_STATUS_OK
  int32_t createReturnsNull;
  int32_t attachStatus;   // 0: DDS_MONITORING_STATUS_OK
  int32_t detachStatus;   // 0: DDS_MONITORING_STATUS_OK
  // Seen.
  int32_t createCalls;
  int32_t deleteCalls;
  int32_t attachCalls;
  int32_t detachCalls;
  int32_t createStatusOnEntry;
  DDS_ProductVersion_t version;
  DDS_DomainParticipantFactory *factory;
  DDS_DomainParticipant *attached[8];
  void *detachedHandles[8];
  int32_t eventCount;  // events beyond kMaxEvents are counted, not kept
  MonitoringRecorderEvent events[kMaxEvents];
};

typedef MonitoringRecorderControl *(*MonitoringRecorderControlFunction)();

// The handle the recorder gives the n-th participant it attaches (from 1).
inline void *monitoringRecorderHandle(int n) { return reinterpret_cast<void *>(static_cast<uintptr_t>(0x1000 + n)); }

}  // namespace korvane::test
