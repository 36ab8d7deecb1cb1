// Test helper: what a writer's application-acknowledgment callback saw, and the callback that
// records it (install it with the record as the listener data).
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "korvane/dds_acknowledgment_info.h"
#include "korvane/dds_data_writer_listener.h"

namespace korvane::test {

struct AckRecord {
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  DDS_SequenceNumber_t sn{};
  std::vector<DDS_Octet> response;
};

inline void onApplicationAcknowledgment(void *data, DDS_DataWriter *, const DDS_AcknowledgmentInfo *info) {
  auto *record = static_cast<AckRecord *>(data);
  std::lock_guard<std::mutex> lock(record->mutex);
  ++record->calls;
  record->sn = info->sample_identity.sequence_number;
  record->response.clear();
  if (info->valid_response_data) {
    const DDS_OctetSeq &value = info->response_data.value;
    for (DDS_Long i = 0; i < value.length(); ++i) record->response.push_back(value[i]);
  }
  record->changed.notify_all();
}

}  // namespace korvane::test
