// The writer information of a virtual heartbeat, built in memory as the writer side builds it:
// per physical writer, the virtual writers it announces with their last available numbers. Both
// stores' tests hand it to their newWriterInfo.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "containers/inline_list.h"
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

}  // namespace korvane::test
