// Test helper of the end-to-end tests: a reliable writer scripted from the message layer alone.
// It sends DATA (or DATA_FRAG runs of a fixed fragment size) and HEARTBEATs through a facade's
// message generator to one reader destination, hears the reader's ACKNACKs and NACK_FRAGs
// through the facade's interpreter, and repairs what they ask for: whole samples for ACKNACK
// bits, single fragments for NACK_FRAG bits. It counts what the reader asked for.
//
// Writes and heartbeats run on the test's thread with its worker; repairs run on the facade's
// receive thread that got the request, with that thread's worker (the generator keeps one message
// per worker). The history keeps every sample until the writer goes, so the payloads the
// generator points at stay valid.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "netio/sender.h"
#include "protocol/facade.h"
#include "rtps/bitmap.h"
#include "rtps/primitives.h"

namespace korvane::test {

class ScriptedWriter {
 public:
  // fragmentSize 0 sends every sample as one DATA; otherwise samples longer than fragmentSize go
  // as DATA_FRAG runs of fragmentSize octets. Payload lengths must be multiples of 4.
  ScriptedWriter(COMMENDFacade *facade, const MIGRtpsGuid &writer, const MIGRtpsGuid &reader,
                 const QEXNetioLocator &readerLocator, int32_t fragmentSize, REDAWorker *worker)
      : facade_(facade), writer_(writer), reader_(reader), fragmentSize_(fragmentSize) {
    QEXNetioLocatorInfo info{};
    info.locator = readerLocator;
    int more = 0, count = 0;
    ZOVA_Transport_Plugin *plugins[4] = {};
    EXPECT_EQ(1, QEXNetioSender_addDestination(facade->sender, &more, &count, plugins, 4, &destination_, nullptr,
                                               &info, worker))
        << "no transport reaches the reader";
    listener_.onSubmessage = &onSubmessage;
    listener_.listenerData = this;
    key_ = {reader.prefix, reader.objectId, writer.objectId};
    MIGInterpreterListenerStorage storage{};
    EXPECT_EQ(1, MIGInterpreter_assertListener(facade->interpreter, &key_, &listener_, &storage, worker));
  }
  ~ScriptedWriter() = default;
  ScriptedWriter(const ScriptedWriter &) = delete;
  ScriptedWriter &operator=(const ScriptedWriter &) = delete;

  // Stops hearing the reader and gives the destination back.
  void close(REDAWorker *worker) {
    MIGInterpreter_remove(facade_->interpreter, &key_, worker);
    facade_->removeDestination(facade_, nullptr, &destination_, worker);
  }

  // Writes the next sample; its sequence number.
  int64_t write(const std::vector<char> &payload, REDAWorker *worker) {
    int64_t sn;
    const std::vector<char> *stored;
    {
      std::lock_guard<std::mutex> g(mutex_);
      sn = ++lastSn_;
      stored = &(history_[sn] = payload);
    }
    send(sn, *stored, 1, 0, worker);
    return sn;
  }

  // A HEARTBEAT from the lowest sample not yet acknowledged to the last written, asking for an
  // answer (first = last + 1 once everything is acknowledged).
  bool heartbeat(REDAWorker *worker) {
    REDASequenceNumber first = REDASequenceNumber_fromInt64(std::max<int64_t>(acknowledgedBase(), 1));
    REDASequenceNumber last;
    {
      std::lock_guard<std::mutex> g(mutex_);
      last = REDASequenceNumber_fromInt64(lastSn_);
    }
    if (REDASequenceNumber_toInt64(first) > REDASequenceNumber_toInt64(last) + 1) {
      first = REDASequenceNumber_fromInt64(REDASequenceNumber_toInt64(last) + 1);
    }
    if (!MIGGenerator_beginMessage(facade_->generator, -1, nullptr, &destination_, 1, 0, nullptr, worker)) return false;
    const int ok = MIGGenerator_addHeartbeat(facade_->generator, 0, &reader_, writer_.objectId, &first, &last, &first,
                                             &last, ++heartbeatCount_, 1, worker);
    return MIGGenerator_finishMessage(facade_->generator, worker) == 1 && ok == 1;
  }

  int64_t lastSn() {
    std::lock_guard<std::mutex> g(mutex_);
    return lastSn_;
  }
  // Every sample below this the reader acknowledged (the highest ACKNACK base seen).
  int64_t acknowledgedBase() const { return ackBase_.load(); }

  std::atomic<int> acknacks{0};           // ACKNACKs received
  std::atomic<int> negativeAcknacks{0};   // ... with at least one number asked for
  std::atomic<int> nackedSamples{0};      // sequence numbers asked for
  std::atomic<int> nackFrags{0};          // NACK_FRAGs received
  std::atomic<int> nackedFragments{0};    // fragments asked for
  std::atomic<int> badRequests{0};        // requests of numbers never written
  std::atomic<int> sentFragments{0};      // fragments sent in DATA_FRAGs, first sends and repairs
  std::atomic<int> repairedFragments{0};  // ... of them sent as repairs (whole samples or single ones)
  std::atomic<int> wholeFragmentedRepairs{0};  // fragmented samples sent whole again for ACKNACK bits

 private:
  // Sends fragments first .. first + count - 1 of a sample (count 0: the whole sample), as a
  // repair or as the first send.
  void send(int64_t sn, const std::vector<char> &payload, uint32_t first, uint32_t count, REDAWorker *worker,
            bool repair = false) {
    MIGGeneratorSerializedData serialized{0, {static_cast<int32_t>(payload.size()), const_cast<char *>(payload.data())}};
    MIGGeneratorSample sample{};
    const REDASequenceNumber s = REDASequenceNumber_fromInt64(sn);
    MIGGeneratorSample_set(&sample, &s, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                           MIG_RTPS_FLAG_E | MIG_RTPS_DATA_FLAG_D, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, &serialized);
    MIGGenerator *g = facade_->generator;
    if (!MIGGenerator_beginMessage(g, -1, nullptr, &destination_, 1, 0, nullptr, worker)) {
      ADD_FAILURE() << "beginMessage";
      return;
    }
    const int32_t total = static_cast<int32_t>(payload.size());
    if (fragmentSize_ == 0 || total <= fragmentSize_) {
      int32_t size = 0;
      EXPECT_EQ(1, MIGGenerator_addData(g, &size, &reader_, writer_.objectId, &sample, 0, worker));
    } else {
      const uint32_t n = static_cast<uint32_t>((total + fragmentSize_ - 1) / fragmentSize_);
      const uint32_t end = count == 0 ? n : std::min(n, first + count - 1);
      for (uint32_t f = first; f <= end;) {
        int32_t size = 0, added = 0;
        if (MIGGenerator_addDataFrag_new(g, &size, &reader_, writer_.objectId, &sample,
                                         static_cast<int32_t>(end - f + 1), f, fragmentSize_, &added, 0, 0,
                                         worker) != 1 ||
            added < 1) {
          ADD_FAILURE() << "DATA_FRAG " << sn << "/" << f;
          break;
        }
        f += static_cast<uint32_t>(added);
        sentFragments.fetch_add(added);
        if (repair) repairedFragments.fetch_add(added);
      }
    }
    EXPECT_EQ(1, MIGGenerator_finishMessage(g, worker));
  }

  const std::vector<char> *find(int64_t sn) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = history_.find(sn);
    return it == history_.end() ? nullptr : &it->second;
  }

  static int onSubmessage(MIGInterpreterListener *listener, MIGInterpreterContext *context, const QEXNtpTime *,
                          void *, REDAWorker *worker) {
    auto *me = static_cast<ScriptedWriter *>(listener->listenerData);
    const int swap = (context->submessageFlags & MIG_RTPS_FLAG_E) == 0 ? 1 : 0;
    const char *cursor = context->submessageBody;
    if (context->submessageId == MIG_RTPS_ACK) {
      MIGRtpsBitmap set{};
      if (context->submessageLength < 12 || context->setBitCount < 0 ||
          !MIGRtpsBitmap_deserializeChecked(&set, &cursor, swap, 0, context->setBitCount)) {
        return 0;
      }
      me->acknacks.fetch_add(1);
      const int64_t base = REDASequenceNumber_toInt64(set.lead);
      int64_t seen = me->ackBase_.load();
      while (base > seen && !me->ackBase_.compare_exchange_weak(seen, base)) {
      }
      // The request is counted before any repair goes out: a test that sees a repair arrive then
      // also sees the request that asked for it counted.
      std::vector<int64_t> asked;
      for (int32_t i = 0; i < set.bitCount; ++i) {
        if (((set.bits[i / 32] >> (31 - i % 32)) & 1) != 0) asked.push_back(base + i);
      }
      if (!asked.empty()) me->negativeAcknacks.fetch_add(1);
      me->nackedSamples.fetch_add(static_cast<int>(asked.size()));
      for (int64_t sn : asked) {
        const std::vector<char> *payload = me->find(sn);
        if (payload == nullptr) {
          me->badRequests.fetch_add(1);
          continue;
        }
        if (me->fragmentSize_ != 0 && payload->size() > static_cast<size_t>(me->fragmentSize_)) {
          me->wholeFragmentedRepairs.fetch_add(1);
        }
        me->send(sn, *payload, 1, 0, worker, true);
      }
    } else if (context->submessageId == MIG_RTPS_NACK_FRAG) {
      REDASequenceNumber sn{};
      MIGRtpsBitmap set{};
      if (context->submessageLength < 20 || context->setBitCount < 0 ||
          !MIGRtpsSequenceNumber_deserialize(&sn, &cursor, swap) ||
          !MIGRtpsBitmap_deserializeChecked(&set, &cursor, swap, 1, context->setBitCount)) {
        return 0;
      }
      me->nackFrags.fetch_add(1);
      const std::vector<char> *payload = me->find(REDASequenceNumber_toInt64(sn));
      if (payload == nullptr) {
        me->badRequests.fetch_add(1);
        return 0;
      }
      for (int32_t i = 0; i < set.bitCount; ++i) {
        if (((set.bits[i / 32] >> (31 - i % 32)) & 1) == 0) continue;
        me->nackedFragments.fetch_add(1);
        me->send(REDASequenceNumber_toInt64(sn), *payload, set.lead.low + static_cast<uint32_t>(i), 1, worker, true);
      }
    }
    return 0;
  }

  COMMENDFacade *facade_;
  MIGRtpsGuid writer_;
  MIGRtpsGuid reader_;
  int32_t fragmentSize_;
  REDAWeakReference destination_{};
  MIGInterpreterListener listener_{};
  MIGInterpreterListenerKey key_{};
  std::mutex mutex_;
  std::map<int64_t, std::vector<char>> history_;
  int64_t lastSn_ = 0;
  int32_t heartbeatCount_ = 0;
  std::atomic<int64_t> ackBase_{1};
};

}  // namespace korvane::test
