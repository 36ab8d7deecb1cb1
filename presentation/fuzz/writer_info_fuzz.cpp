// Fuzz target over the writer information of virtual heartbeats in both reader stores: the content
// of one HEARTBEAT_VIRTUAL from a matched writer (a relay or not) handed to the keyed collator's or
// the unkeyed queue's newWriterInfo one or more times, then the writer queues returned and the
// store deleted.
//
// The input: a 4-octet head, then the content of the HEARTBEAT_VIRTUAL.
//   octet 0  bit 0x01 the unkeyed queue (else the keyed collator), 0x02 the writer is a relay,
//            0x04 application acknowledgement (else reliable virtual ordering), 0x08 a second
//            matched writer of the same participant (object id 0x00000202), 0x10 the information
//            goes to the second writer's queue
//   octet 1  the submessage flags: 0x01 little endian, 0x02 V (a GUID per virtual writer), 0x04 W
//            (several writers), 0x08 N (no virtual writers)
//   octet 2  the most virtual writers relays may add: the low seven bits, or with bit 0x80 no limit
//   octet 3  the times the information is handed over: 1 + the low two bits
//
// Checked: nothing read outside the input (the sanitizers); a writer that is no relay adds no
// virtual writer; a relay adds at most its limit (or, without one, no more than the content can
// name); once the writers are gone only their own virtual writers are left; every block given
// back at deletion (LeakSanitizer); no stand-in of the tests' doubles reached.
//
// KORVANE_FUZZ_TEST_FIXTURES
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "presentation/collator/reader_collator.h"
#include "presentation/fuzz/channel_type_support.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/tests/collator/collator_program.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"
#include "rtps/writer_info.h"

namespace {

using presfuzz::check;

// The collator programs' world (worker, clock, keyed type), with the unkeyed type and a listener
// under which every wait the virtual writers start can be timed.
struct World : korvane::test::CollatorProgramWorld {
  korvane::test::TestType unkeyed{korvane::test::TestTypeKind::Unkeyed};
  PRESReaderQueueListener listener{};
  PRESReaderQueueListenerStorage storage{};
  int reader = 0;

  World() {
    listener.onLostRequiredMatchedEndpointGroups = [](PRESReaderQueueListener *, PRESReaderQueueListenerStorage *,
                                                      PRESReaderQueueVirtualWriter *) { return 1; };
    listener.onDiscoveredRequiredMatchedEndpointGroups =
        [](PRESReaderQueueListener *, PRESReaderQueueListenerStorage *, PRESReaderQueueVirtualWriter *) { return 1; };
    listener.onNewVirtualSample = [](PRESReaderQueueListener *, PRESReaderQueueListenerStorage *,
                                     PRESReaderQueueVirtualWriter *, PRESReaderQueueVirtualSample *) { return 1; };
    listener.onSendAppAck = [](PRESReaderQueueListener *, PRESReaderQueueListenerStorage *) { return 1; };
  }
};

World &world() {
  static World w;
  return w;
}

constexpr MIGRtpsGuid kWriter = {{0x0A0B0C0Du, 0x01020304u, 1}, 0x00000102u};
constexpr MIGRtpsGuid kSecondWriter = {{0x0A0B0C0Du, 0x01020304u, 1}, 0x00000202u};

// The settings both stores' properties share.
template <class Property>
void configure(Property *p, uint8_t mode, uint8_t limit) {
  p->reliabilityQos.kind = PRES_RELIABLE_RELIABILITY_QOS;
  if ((mode & 0x04) != 0) {
    p->reliabilityQos.acknowledgmentKind = PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE;
  } else {
    p->virtualReliabilityKind = PRES_RELIABLE_VIRTUAL_RELIABILITY;
  }
  p->maxRelayedVirtualWriters = (limit & 0x80) != 0 ? -1 : (limit & 0x7F);
}

// One store of either kind behind the operations the target calls.
struct Store {
  PRESCstReaderCollator *collator = nullptr;
  PRESPsReaderQueue *queue = nullptr;
  std::vector<void *> writers;

  PRESReaderQueueVirtualWriterList *list() const {
    return collator != nullptr ? collator->_virtualWriterList : queue->_virtualWriterList;
  }
  int32_t virtualWriters() const { return PRESReaderQueueVirtualWriterList_getVirtualWriterCount(list()); }
  void *addWriter(const MIGRtpsGuid &guid, int32_t service) {
    const PRESLifespanQosPolicy lifespan = {{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX}};
    const PRESServiceQosPolicy serviceQos = {service};
    int reason = 0;
    void *w = nullptr;
    if (collator != nullptr) {
      const PRESPresentationQosPolicy presentation = collator->_property.presentationQos;
      w = PRESCstReaderCollator_getRemoteWriterQueue(collator, &reason, nullptr, &guid, nullptr, nullptr, &lifespan,
                                                     nullptr, &serviceQos, nullptr, &presentation, nullptr, 0);
    } else {
      const PRESPresentationQosPolicy presentation = queue->_property.presentationQos;
      w = PRESPsReaderQueue_getRemoteWriterQueue(queue, &reason, nullptr, &guid, nullptr, nullptr, &lifespan, nullptr,
                                                 &serviceQos, nullptr, &presentation, nullptr, 0);
    }
    check(w != nullptr);
    writers.push_back(w);
    return w;
  }
  void writerInfo(void *writer, MIGRtpsWriterInfoList *list) {
    int32_t lost = 0, lostReason = 0, rejected = 0, rejectedReason = 0;
    int fresh = 0;
    uint32_t readState = 0;
    uint32_t queryState[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
    const QEXNtpTime now = {100, 0};
    if (collator != nullptr) {
      PRESTypePluginInstanceHandle rejectedKeyHash{};
      PRESCstReaderCollator_newWriterInfo(collator, &lost, &lostReason, &rejected, &rejectedReason, &rejectedKeyHash,
                                          &fresh, static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(writer), &now,
                                          &now, &readState, queryState, list);
    } else {
      PRESPsReaderQueue_newWriterInfo(queue, &lost, &lostReason, &rejected, &rejectedReason, &fresh,
                                      static_cast<PRESPsReaderQueueRemoteWriterQueue *>(writer), &now, &now,
                                      &readState, queryState, list);
    }
    check(lost >= 0 && rejected >= 0);
  }
  void returnWriters() {
    const QEXNtpTime now = {101, 0};
    uint32_t readState = 0;
    uint32_t queryState[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
    for (void *w : writers) {
      if (collator != nullptr) {
        PRESCstReaderCollator_returnRemoteWriterQueue(
            collator, static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(w), &readState, queryState, &now, &now, 1);
      } else {
        PRESPsReaderQueue_returnRemoteWriterQueue(queue, static_cast<PRESPsReaderQueueRemoteWriterQueue *>(w),
                                                  &readState, queryState, &now, &now);
      }
    }
    writers.clear();
  }
  void destroy() {
    if (collator != nullptr) PRESCstReaderCollator_delete(collator);
    if (queue != nullptr) PRESPsReaderQueue_delete(queue);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  constexpr size_t kHead = 4;
  if (size < kHead || size - kHead > 0x10000) return 0;
  World &w = world();
  const uint8_t mode = data[0];
  const uint8_t flags = data[1] & 0x0F;
  const int repeats = 1 + (data[3] & 0x03);
  std::vector<char> content(data + kHead, data + size);

  Store store;
  if ((mode & 0x01) != 0) {
    PRESPsReaderQueueProperty p{};
    PRESPsReaderQueueProperty_getDefault(&p);
    p.guid = {{0x0A000001u, 0x0B000002u, 0x0C000003u}, 0x00000104u};
    p.virtualGuid = p.guid;
    p.topicName = const_cast<char *>("FuzzTopic");
    p.typeName = const_cast<char *>("TestUnkeyed");
    configure(&p, mode, data[2]);
    store.queue = PRESPsReaderQueue_new(&p, &w.listener, &w.storage, &w.unkeyed.plugin, w.unkeyed.endpointData(),
                                        w.clock, nullptr, nullptr, nullptr, nullptr, nullptr, &w.reader);
    check(store.queue != nullptr);
  } else {
    PRESCstReaderCollatorProperty p = korvane::test::collatorProgramProperty("FuzzTopic");
    configure(&p, mode, data[2]);
    store.collator = PRESCstReaderCollator_new(&p, &w.listener, &w.storage, &w.type.plugin, w.type.endpointData(),
                                               w.clock, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    check(store.collator != nullptr);
  }
  const bool relay = (mode & 0x02) != 0;
  void *writer = store.addWriter(kWriter, relay ? PRES_PERSISTENCE_SERVICE_QOS : 0);
  void *second = (mode & 0x08) != 0 ? store.addWriter(kSecondWriter, 0) : nullptr;
  void *receiver = (mode & 0x10) != 0 && second != nullptr ? second : writer;
  const bool fromRelay = relay && receiver == writer;
  const int32_t own = store.virtualWriters();

  const int32_t limit = (data[2] & 0x80) != 0 ? -1 : (data[2] & 0x7F);
  // Without a limit a relay adds no more than the entries the content can hold (32 octets each).
  const int64_t most = !fromRelay ? 0 : limit >= 0 ? limit : static_cast<int64_t>(content.size() / 32) + 1;
  const MIGRtpsGuid sender = receiver == writer ? kWriter : kSecondWriter;
  for (int i = 0; i < repeats; ++i) {
    MIGRtpsWriterInfoList list;
    check(MIGRtpsWriterInfoList_initFromBuffer(&list, content.data(), static_cast<int32_t>(content.size()), flags,
                                               &sender) == 1);
    store.writerInfo(receiver, &list);
    check(store.virtualWriters() >= own && store.virtualWriters() - own <= most);
  }
  store.returnWriters();
  check(store.virtualWriters() == own);
  store.destroy();
  check(!::testing::Test::HasFailure());
  return 0;
}
