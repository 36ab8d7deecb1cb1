// For programs without the test framework (the collator's benchmark and fuzz target): the worker,
// clock and test type a collator runs with, the collator's property, its one remote writer and the
// received-data descriptor of a DATA from that writer.
#pragma once

#include <cstdint>

#include "containers/worker.h"
#include "platform/clock.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"

namespace korvane::test {

struct CollatorProgramWorld {
  REDAWorkerFactory *factory = REDAWorkerFactory_new(8);
  REDAWorker *worker = REDAWorkerFactory_createWorker(factory, "collator program");
  QEXClock *clock = QEXMonotonicClock_new();
  TestType type{TestTypeKind::Key8};

  CollatorProgramWorld() = default;
  CollatorProgramWorld(const CollatorProgramWorld &) = delete;
  CollatorProgramWorld &operator=(const CollatorProgramWorld &) = delete;
  ~CollatorProgramWorld() {
    QEXMonotonicClock_delete(clock);
    REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
  }
};

// The default property of a keyed reader of the Key8 type on the topic.
inline PRESCstReaderCollatorProperty collatorProgramProperty(const char *topic) {
  PRESCstReaderCollatorProperty prop{};
  PRESCstReaderCollatorProperty_getDefault(&prop);
  prop.guid = {{0x0A000001u, 0x0B000002u, 0x0C000003u}, 0x00000107u};
  prop.virtualGuid = prop.guid;
  prop.topicName = const_cast<char *>(topic);
  prop.typeName = const_cast<char *>("TestKey8");
  return prop;
}

// The queue of the one remote writer, with an infinite lifespan and the service kind.
inline PRESCstReaderCollatorRemoteWriterQueue *collatorProgramWriter(PRESCstReaderCollator *collator,
                                                                   const PRESCstReaderCollatorProperty &prop,
                                                                   int32_t serviceKind) {
  const MIGRtpsGuid writer = {{0x0A0B0C0Du, 0x01020304u, 1}, 0x00000102u};
  const PRESLifespanQosPolicy lifespan = {{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX}};
  const PRESServiceQosPolicy service = {serviceKind};
  const PRESPresentationQosPolicy presentation = prop.presentationQos;
  int reason = 0;
  return PRESCstReaderCollator_getRemoteWriterQueue(collator, &reason, nullptr, &writer, nullptr, nullptr, &lifespan,
                                                    nullptr, &service, nullptr, &presentation, nullptr, 0);
}

// A received DATA of the number with the submessage flags (E, Q, D, K), from the vendor; its
// buffers are the caller's to set.
inline MIGGeneratorSample collatorProgramData(int64_t sn, uint8_t flags, uint16_t vendorId) {
  MIGGeneratorSample data{};
  data.sn = REDASequenceNumber_fromInt64(sn);
  data.virtualSn = data.sn;
  data.relatedSn = {-1, 0xFFFFFFFFu};
  data.targetReaderGuid = GUID_UNKNOWN;
  data.flags = flags;
  data.sourceVendorId = vendorId;
  return data;
}

}  // namespace korvane::test
