// Another implementation's traffic as our message interpreter receives it: the capture's
// datagrams, the participants that sent them, and a receiver that hands each DATA of the
// participant, publication and subscription writers on as the sample the readers build from it
// (sequence number, payload, inline QoS, the sender's vendor id from the message header).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "discovery/tests/discovery_fixture.h"
#include "protocol/be_reader_service.h"
#include "rtps/tests/interpreter_fixture.h"

namespace disctest {

// The capture the message layer's tests read (rtps/tests/data): 90 datagrams of one session.
inline std::vector<std::vector<char>> capturedDatagrams() {
  std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/../../../rtps/tests/data/cyclonedds-0.10-ddsperf-30kB.hex");
  std::vector<std::vector<char>> out;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(korvane::test::fromHex(line));
  }
  return out;
}

// The GUID prefixes of the participants that sent the datagrams, in order of appearance.
inline std::vector<MIGRtpsGuidPrefix> capturedParticipants(const std::vector<std::vector<char>> &datagrams) {
  std::vector<MIGRtpsGuidPrefix> prefixes;
  for (const auto &d : datagrams) {
    if (d.size() < 20) continue;
    const MIGRtpsGuidPrefix p = MIGRtpsGuidPrefix_readBigEndian(&d[8]);
    bool seen = false;
    for (const MIGRtpsGuidPrefix &q : prefixes) seen = seen || MIGRtpsGuidPrefix_equals(p, q);
    if (!seen) prefixes.push_back(p);
  }
  return prefixes;
}

// The builtin readers' entity ids that match each discovery writer.
inline uint32_t builtinReaderOf(uint32_t writer) {
  if (writer == PARTICIPANT_WRITER) return 0x000100c7;
  return writer == PUBLICATION_WRITER ? 0x000003c7 : 0x000004c7;
}

// Receives the capture through the interpreter (the message layer's fixture, run as a helper so
// that a test with a fixture of its own can use it).
class CaptureReceiver : public korvane::test::InterpreterFixture {
 public:
  // A DATA as the reader built it: valid during the call only.
  using Sink = std::function<void(const MIGInterpreterContext &context, const MIGGeneratorSample &sample)>;

  CaptureReceiver() { SetUp(); }
  ~CaptureReceiver() override { TearDown(); }
  CaptureReceiver(const CaptureReceiver &) = delete;
  CaptureReceiver &operator=(const CaptureReceiver &) = delete;

  // Parses every datagram as the participant local receives it, with a listener on each of the
  // writers; each DATA they send goes to sink.
  void receive(const MIGRtpsGuidPrefix &local, const std::vector<std::vector<char>> &datagrams,
               std::initializer_list<uint32_t> writers, const Sink &sink) {
    makeInterpreter(nullptr, nullptr, local);
    if (interpreter_ == nullptr) return;
    std::vector<std::unique_ptr<Listener>> listeners;
    for (uint32_t writer : writers) {
      listeners.push_back(std::make_unique<Listener>(&sink));
      MIGInterpreterListenerStorage storage{};
      MIGInterpreterListenerKey key{{0, 0, 0}, writer, builtinReaderOf(writer)};
      EXPECT_EQ(1, MIGInterpreter_assertListener(interpreter_, &key, &listeners.back()->listener, &storage, worker_));
    }
    for (const auto &d : datagrams) parse(d);
    destroyInterpreter();
  }

 private:
  void TestBody() override {}

  struct Listener {
    MIGInterpreterListener listener{};
    const Sink *sink;
    explicit Listener(const Sink *s) : sink(s) {
      listener.onSubmessage = &onSubmessage;
      listener.listenerData = this;
    }
    // Builds the sample of a DATA the way the best-effort and reliable readers do.
    static int onSubmessage(MIGInterpreterListener *l, MIGInterpreterContext *context, const QEXNtpTime *, void *,
                            REDAWorker *) {
      auto *self = static_cast<Listener *>(l->listenerData);
      if (context->submessageId != MIG_RTPS_DATA) return 1;
      const char *cursor = context->submessageBody;
      REDASequenceNumber sn{};
      COMMENDBeReaderServiceDataParts parts;
      if (context->submessageLength < 8 ||
          !MIGRtpsSequenceNumber_deserialize(&sn, &cursor, (context->submessageFlags & 0x01) ? 0 : 1) ||
          !COMMENDBeReaderService_locateDataParts(&parts, context, 8, 0, 0, "wire path")) {
        ADD_FAILURE() << "a DATA the readers cannot read";
        return 1;
      }
      MIGGeneratorSample sample;
      COMMENDBeReaderService_setDataSample(&sample, context, &sn, &sn, 0, 1, &parts);
      (*self->sink)(*context, sample);
      return 1;
    }
  };
};

}  // namespace disctest
