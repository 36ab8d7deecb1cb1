// The writer information of a virtual heartbeat, built in memory as the writer side builds it:
// per physical writer, the virtual writers it announces with their last available numbers. Both
// stores' tests hand it to their newWriterInfo.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "containers/inline_list.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/tests/store/virtual_writer_fixture.h"
#include "rtps/writer_info.h"

namespace korvane::test {

class WriterInfoAnnouncement {
 public:
  WriterInfoAnnouncement() {
    REDAInlineList_init(&writers_);
    MIGRtpsWriterInfoList_initFromInlineList(&list_, &writers_);
  }
  WriterInfoAnnouncement(const WriterInfoAnnouncement &) = delete;
  WriterInfoAnnouncement &operator=(const WriterInfoAnnouncement &) = delete;

  // The writer announces the virtual writer, with virtual numbers 1 to lastAvailable (none when 0).
  void announce(const MIGRtpsGuid &writer, const MIGRtpsGuid &virtualGuid, int64_t lastAvailable) {
    Writer *w = writerOf(writer);
    auto entry = std::make_unique<MIGRtpsVirtualWriterInfo>();
    REDAInlineListNode_init(&entry->node);
    entry->virtualGuid = virtualGuid;
    const REDASequenceNumber unknown = {-1, 0xFFFFFFFFu};
    entry->lastReceivedVirtualSn = lastAvailable > 0 ? REDASequenceNumber_fromInt64(1) : unknown;
    entry->lastAvailableVirtualSn = lastAvailable > 0 ? REDASequenceNumber_fromInt64(lastAvailable) : unknown;
    entry->lastReceivedRtpsSn = entry->lastReceivedVirtualSn;
    entry->lastAvailableRtpsSn = entry->lastAvailableVirtualSn;
    REDAInlineList_addNodeToBackEA(&w->virtualInfos, &entry->node);
    w->entries.push_back(std::move(entry));
  }
  MIGRtpsWriterInfoList *list() { return &list_; }

 private:
  struct Writer {
    MIGRtpsWriterInfo info{};
    REDAInlineList virtualInfos{};
    std::vector<std::unique_ptr<MIGRtpsVirtualWriterInfo>> entries;
  };
  Writer *writerOf(const MIGRtpsGuid &guid) {
    for (const std::unique_ptr<Writer> &w : records_) {
      if (MIGRtpsGuid_compare(&w->info.writerGuid, &guid) == 0) return w.get();
    }
    auto w = std::make_unique<Writer>();
    REDAInlineListNode_init(&w->info.node);
    REDAInlineList_init(&w->virtualInfos);
    w->info.writerGuid = guid;
    w->info.virtualWriterInfoList = &w->virtualInfos;
    MIGRtpsWriterInfoList_addWriterInfo(&list_, &w->info);
    records_.push_back(std::move(w));
    return records_.back().get();
  }

  std::vector<std::unique_ptr<Writer>> records_;
  REDAInlineList writers_{};
  MIGRtpsWriterInfoList list_{};
};

// The cases of both stores' flood of announced virtual writers: a reader with reliable virtual
// ordering or with application acknowledgement, a writer that relays or not, and the virtual
// writers the list holds once the writer has announced its own, another matched writer's and
// kFloodedVirtualWriters more (a relay adds up to the relays' limit of 1024).
struct AnnouncementFloodRow {
  const char *name;
  int32_t virtualReliability;
  int32_t acknowledgment;
  int32_t service;
  int32_t taken;
};
inline constexpr uint32_t kFloodedVirtualWriters = 5000;
inline constexpr AnnouncementFloodRow kAnnouncementFloodRows[] = {
    {"virtual ordering, a writer", PRES_RELIABLE_VIRTUAL_RELIABILITY, 0, 0, 2},
    {"virtual ordering, a relay", PRES_RELIABLE_VIRTUAL_RELIABILITY, 0, PRES_PERSISTENCE_SERVICE_QOS, 2 + 1024},
    {"application acknowledgement, a writer", 0, PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE, 0, 2},
    {"application acknowledgement, a relay", 0, PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE, PRES_PERSISTENCE_SERVICE_QOS,
     2 + 1024},
};
// The flood: the writer's own virtual writer (numbers to 3), the other writer's (to 2), then
// kFloodedVirtualWriters new ones.
inline void announceFlood(WriterInfoAnnouncement *a, const MIGRtpsGuid &writer, const MIGRtpsGuid &own,
                          const MIGRtpsGuid &other) {
  a->announce(writer, own, 3);
  a->announce(writer, other, 2);
  for (uint32_t n = 0; n < kFloodedVirtualWriters; ++n) a->announce(writer, guidOf(1000 + n), 1);
}

}  // namespace korvane::test
