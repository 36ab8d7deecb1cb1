// What the tests of a service's groups and endpoints share: an event generator that keeps every
// post instead of firing it, and the counts read back from the service's tables.
#pragma once

#include <cstring>
#include <mutex>
#include <vector>

#include "containers/cursor.h"
#include "containers/worker.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/matching/partition_table.h"
#include "protocol/facade.h"

namespace korvane::test {

// Installed in a facade in place of its event generator for the recorder's life; each post is
// kept with its time, snooze and compare length, and answered with answer.
struct RecordingGenerator {
  QEXEventGenerator base{};  // first
  struct Post {
    QEXEventGeneratorListener *listener;
    QEXEventGeneratorListenerStorage storage;
    int32_t length;
    QEXNtpTime time;
    QEXNtpTime snooze;
  };
  std::vector<Post> posts;  // read by a test once its posting threads are done
  std::mutex mutex;         // posts may come from several threads
  int32_t answer = 1;
  COMMENDFacade *facade = nullptr;
  QEXEventGenerator *former = nullptr;

  explicit RecordingGenerator(COMMENDFacade *f) : facade(f), former(f->eventGenerator) {
    base.postEvent = [](QEXEventGenerator *g, const QEXNtpTime *time, const QEXNtpTime *snooze,
                        QEXEventGeneratorListener *l,
                        const QEXEventGeneratorListenerStorage *s, int32_t length) -> int32_t {
      auto *me = reinterpret_cast<RecordingGenerator *>(g);
      std::lock_guard<std::mutex> lock(me->mutex);
      me->posts.push_back({l, *s, length, *time, *snooze});
      return me->answer;
    };
    facade->eventGenerator = &base;
  }
  RecordingGenerator(const RecordingGenerator &) = delete;
  RecordingGenerator &operator=(const RecordingGenerator &) = delete;
  ~RecordingGenerator() { facade->eventGenerator = former; }
};

// The number of records in the table of a cursor handle.
inline int32_t tableRecordCount(REDAWorker *worker, REDACursorPerWorker *handle) {
  auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker, handle->_objectPerWorker));
  if (!REDACursor_start(c, nullptr)) return -1;
  const int32_t n = REDACursor_getTableRecordCount(c);
  REDACursor_finish(c);
  return n;
}

// Whether the table of the cursor handle holds a record keyed by the GUID (a remote endpoint's).
inline bool tableHoldsGuid(REDAWorker *worker, REDACursorPerWorker *handle, const MIGRtpsGuid &guid) {
  auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker, handle->_objectPerWorker));
  if (!REDACursor_start(c, nullptr)) return false;
  bool found = false;
  REDACursor_gotoTop(c);
  while (!found && REDACursor_gotoNext(c)) {
    const auto *key = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(c));
    found = key != nullptr && std::memcmp(key, &guid, sizeof guid) == 0;
  }
  REDACursor_finish(c);
  return found;
}

// The reference count of a partition text in the service's partition table; 0 without a record.
inline int32_t partitionReferenceCount(PRESPsService *service, REDAWorker *worker, const char *text) {
  PRESPartitionQosPolicy partition{static_cast<uint32_t>(std::strlen(text) + 1),
                                   static_cast<uint32_t>(std::strlen(text)), const_cast<char *>(text)};
  REDAWeakReference wr{};
  if (!PRESPsQosTable_lookupPartition(service, &wr, &partition, worker)) return 0;
  auto *c = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker, service->tables._partitionCursorPerWorker->_objectPerWorker));
  if (!REDACursor_start(c, nullptr)) return -1;
  int32_t count = -1;
  if (REDACursor_gotoWeakReference(c, nullptr, &wr)) REDACursor_copyReadWriteArea(c, nullptr, &count, sizeof count, 0, 0);
  REDACursor_finish(c);
  return count;
}

}  // namespace korvane::test
