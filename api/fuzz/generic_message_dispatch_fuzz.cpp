// Received participant generic messages through the dispatcher: whatever the class ids, valid
// flags and the number of sample infos, each message with valid data and an info reaches the
// presentation participant's service once, in order, under the kind its exact class id names (0
// for any other text), and the result is false when any dispatch failed.
// Input: one byte of info count (low 6 bits, 63: as many as messages), then per message one byte
// of flags (bit 0 valid data, bit 1 the service's answer) and one byte of length followed by that
// many class-id bytes (a zero byte ends the text early).
// KORVANE_FUZZ_TEST_FIXTURES: the participant record fixture and the function interface's doubles.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/domain/participant_builtin_channel.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "presentation/participant/participant_services.h"
#include "presentation/tests/participant_harness.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

struct Dispatched {
  int32_t kind;
  void *message;
};
std::vector<Dispatched> g_dispatched;
std::vector<int> g_answers;

int recordDispatch(PRESService *, void *, const char *channel, int32_t kind, void *, void *message, void *,
                   REDAWorker *) {
  require(std::strcmp(channel, "[ParticipantGenericMessage]") == 0);
  const size_t n = g_dispatched.size();
  g_dispatched.push_back({kind, message});
  return n < g_answers.size() ? g_answers[n] : 1;
}

// The participant record fixture, set up once for the whole run.
class Participant : public korvane::test::ParticipantRecordFixture {
 public:
  void TestBody() override {}
  void start() {
    SetUp();
    tss_ = QEXOsapiThread_getTssFactory();
    require(tss_ != nullptr);
    require(QEXOsapiThread_createKey(&globals_.workerTssKey, tss_));
    globals_.workerFactory = factory_;
    recordGlobals_ = &globals_;
    require(make() != nullptr);
    service_.ops.dispatchBuiltinChannelSample = &recordDispatch;
    require(PRESParticipant_assertService(me_.get(), 1, service_.service(), worker_) == 1);
  }
  DDS_DomainParticipant *participant() { return participant_; }

 private:
  QEXOsapiThreadTssFactory *tss_ = nullptr;
  DDS_DomainParticipantGlobals globals_{};
  std::vector<std::string> journal_;
  korvane::test::RecordingPubSubService service_{"ps", &journal_};
};

Participant *g_participant = nullptr;

int32_t expectedKind(const char *id) {
  const char *const ids[] = {"dds.sec.auth", "com.qex.sec.auth.request", "dds.sec.participant_crypto_tokens",
                             "dds.sec.datawriter_crypto_tokens", "dds.sec.datareader_crypto_tokens"};
  for (int32_t k = 0; k < 5; ++k) {
    if (std::strcmp(id, ids[k]) == 0) return k + 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  // The fixture moves the process into an empty profile directory; the fuzzer's corpus and
  // findings paths are relative to where it started, so it goes back there.
  char *started = getcwd(nullptr, 0);
  require(started != nullptr);
  g_participant = new Participant();
  g_participant->start();
  require(chdir(started) == 0);
  std::free(started);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  struct Entry {
    bool valid;
    int answer;
    std::string classId;
  };
  std::vector<Entry> entries;
  size_t at = 1;
  while (at + 2 <= size && entries.size() < 64) {
    const uint8_t flags = data[at];
    const size_t length = data[at + 1];
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    std::string text(reinterpret_cast<const char *>(data + at), take);
    text = text.substr(0, text.find('\0'));
    at += take;
    entries.push_back({(flags & 1) != 0, (flags & 2) != 0 ? 1 : 0, text});
  }
  const size_t infoCount = (data[0] & 63) == 63 ? entries.size() : (data[0] & 63);

  DDS_ParticipantGenericMessageSeq messages;
  DDS_SampleInfoSeq infos;
  const auto n = static_cast<DDS_Long>(entries.size());
  require(DDS_ParticipantGenericMessageSeq_ensure_length(&messages, n, n));
  const auto ni = static_cast<DDS_Long>(infoCount);
  require(DDS_SampleInfoSeq_ensure_length(&infos, ni, ni));
  g_answers.clear();
  for (DDS_Long i = 0; i < n; ++i) {
    DDS_ParticipantGenericMessage *m = DDS_ParticipantGenericMessageSeq_get_reference(&messages, i);
    DDS_String_free(m->message_class_id);
    m->message_class_id = DDS_String_dup(entries[static_cast<size_t>(i)].classId.c_str());
    if (i < ni) DDS_SampleInfoSeq_get_reference(&infos, i)->valid_data = entries[static_cast<size_t>(i)].valid ? 1 : 0;
  }
  // The answers of the dispatches to come, in order.
  for (size_t i = 0; i < entries.size() && i < infoCount; ++i) {
    if (entries[i].valid) g_answers.push_back(entries[i].answer);
  }
  g_dispatched.clear();
  const DDS_Boolean result = DDS_DomainParticipantGenericMessageDispatcher_dispatchSample(
      g_participant->participant(), nullptr, &messages, &infos);

  std::vector<size_t> expected;
  for (size_t i = 0; i < entries.size() && i < infoCount; ++i) {
    if (entries[i].valid) expected.push_back(i);
  }
  require(g_dispatched.size() == expected.size());
  for (size_t j = 0; j < expected.size(); ++j) {
    require(g_dispatched[j].kind == expectedKind(entries[expected[j]].classId.c_str()));
    require(g_dispatched[j].message ==
            DDS_ParticipantGenericMessageSeq_get_reference(&messages, static_cast<DDS_Long>(expected[j])));
  }
  const bool infosShort = infoCount < entries.size();
  bool allDispatched = true;
  for (int answer : g_answers) allDispatched = allDispatched && answer != 0;
  require((result != 0) == (!infosShort && allDispatched));
  return 0;
}
