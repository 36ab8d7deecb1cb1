// Fuzz target over slot 19, the built-in channel samples a service is handed: a service on an
// enabled participant with a locator ping channel, a remote reader and writer of each of three
// remote participants (B in state 1, C in state 7, D in state 2 to begin with; E has no record),
// a scripted security suite, and a sequence of operations read from the input: generic messages
// of any kind (any identity, sending writer, destination and source endpoint), locator
// reachability reports, topic queries, unknown channels and service ids, repeated messages and
// changes of a remote participant's state.
//
// The input: octet 0 the suite's script (bit 0x80 crypto tokens refused by the plug-in, low three
// bits the handshake's validation result), then operations of 8 octets each:
//   octet 0  o0 % 6 the operation: 0 generic message, 1 reachability report, 2 topic query,
//            3 unknown channel or service id, 4 state change, 5 the last generic message again
//   octet 1  generic message: its kind, 1 + o1 % 5, or for o1 >= 0xF0 o1 & 7 (0, 6 and 7 unknown);
//            state change: the state, {1, 2, 7}[o1 % 3]; unknown: the service id (signed)
//   octet 2  the participant the sample speaks for: B, C, D, E by o2 % 4
//   octet 3  the participant of the writer that delivered it, the same way; 0xF0 and above a
//            handle that names no writer
//   octet 4  destination: 0 this participant, 1 none in particular, else another one
//   octet 5  the participant of the message's source endpoint, by o5 % 4; bit 0x80 a reader
//   octet 6  bit 0 disposed, bit 1 no data, bit 2 the forwarder's transform fails, bit 3 the
//            event generator refuses posts, bit 4 the report's loan return fails, bit 5 no ping
//            channel
//   octet 7  a report's reachable locators: bit 0 the reader's unicast, bit 1 its multicast, bit 2
//            the writer's unicast
//
// Checked after every operation: a sample whose identity (or report) names another participant
// than the writer that delivered it changes nothing (no plug-in call, no state, no crypto tokens
// event, no loss mark); every report and every locator node the forwarder lent is given back;
// every posted crypto tokens event, run, gives its tracked sample back; a failure of the sample's
// handling is reported as such (0). At the end the channel holds no tracked sample, the forwarder
// no sample, and the service is deleted (LeakSanitizer: nothing left).
//
// KORVANE_FUZZ_TEST_FIXTURES
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "presentation/fuzz/channel_type_support.h"
#include "presentation/fuzz/fixture_world.h"
#include "presentation/service/channels/builtin_channel_dispatch.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/tests/fixtures/scripted_security_suite.h"
#include "presentation/tests/service/channels/builtin_channel_dispatch_fixture.h"

namespace {

using presfuzz::check;

class World : public korvane::test::BuiltinChannelDispatchFixture {
 public:
  // The participant is made with the suite as its security plug-ins.
  World() {
    plugins_.forwarder = &suite_.table;
    participantSecurity_ = &plugins_;
  }
  void TestBody() override {}

  void SetUp() override {
    BuiltinChannelDispatchFixture::SetUp();
    if (HasFatalFailure()) return;
    attachPingChannel(&listener_);
    for (size_t i = 0; i < 3; ++i) {
      const MIGRtpsGuidPrefix &p = PARTICIPANTS[i];
      insertRemoteParticipant(p, INITIAL_STATES[i]);
      PRESPsRemoteReaderProperty rp = reader();
      PRESPsRemoteWriterProperty wp = writer();
      check(assertRemote({p, 0x107u}, &rp) == 1);
      check(assertRemote({p, 0x202u}, &wp) == 1);
    }
    fireEvents();
    nodesAtStart_ = buffersInUse(service_->pools.locatorBufferPool);
    generator_ = std::make_unique<korvane::test::RecordingGenerator>(service_->_facade);
  }
  void TearDown() override {
    generator_.reset();
    BuiltinChannelDispatchFixture::TearDown();
  }

  void run(const uint8_t *data, size_t size) {
    if (size < 1) return;
    const int32_t handshake = data[0] & 7;
    suite_.setDefault("processHandshake", {.result = handshake});
    suite_.setDefault("beginHandshakeReply", {.result = handshake, .handshakeHandle = true});
    suite_.setDefault("setRemoteParticipantInterceptorState", {.result = (data[0] & 0x80) != 0 ? 0 : 1});
    for (size_t at = 1; at + 8 <= size; at += 8) step(data + at);
    check(trackedSamples() == 0);
  }

 private:
  static constexpr MIGRtpsGuidPrefix PARTICIPANTS[4] = {{0x11, 0x22, 0x33}, {0x55, 0x22, 0x33}, {0x66, 0x22, 0x33},
                                                        {0x77, 0x22, 0x33}};
  static constexpr int32_t INITIAL_STATES[3] = {PRES_SECURITY_STATE_AUTHENTICATION_FAILED,
                                                PRES_SECURITY_STATE_AUTHORIZED,
                                                PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS};
  static constexpr int32_t STATES[3] = {PRES_SECURITY_STATE_AUTHENTICATION_FAILED,
                                        PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, PRES_SECURITY_STATE_AUTHORIZED};

  // What a forged sample must leave as it was.
  struct Snapshot {
    std::vector<int32_t> states;
    size_t calls;
    std::vector<std::vector<float>> marks;
  };
  Snapshot snapshot() {
    Snapshot s;
    for (size_t i = 0; i < 4; ++i) s.states.push_back(remoteState(PARTICIPANTS[i]));
    s.calls = suite_.calls().size();
    for (size_t i = 0; i < 3; ++i) s.marks.push_back(marksOf(PARTICIPANTS[i]));
    return s;
  }
  std::vector<float> marksOf(const MIGRtpsGuidPrefix &p) {
    PRESPsServiceRemoteReaderRO rro;
    PRESPsServiceRemoteReaderRW rrw{};
    PRESPsServiceRemoteWriterRO wro;
    PRESPsServiceRemoteWriterRW wrw{};
    // A handshake that ends a participant's attempt removes it with its endpoints: no marks.
    if (!readRemote(MIGRtpsGuid{p, 0x107u}, &rro, &rrw) || !readRemote(MIGRtpsGuid{p, 0x202u}, &wro, &wrw)) {
      return {};
    }
    return {rrw.unicastLocatorLossProbability[0], rrw.multicastLocatorLossProbability[0],
            wrw.unicastLocatorLossProbability[0]};
  }

  PRESSampleInfo infoOf(uint8_t writerOctet, const MIGRtpsGuidPrefix &writer, uint32_t objectId, uint8_t flags) {
    PRESSampleInfo info = infoFrom({writer, objectId}, (flags & 1) == 0, (flags & 2) == 0);
    if (writerOctet >= 0xF0) info.publication_handle = PRESTypePluginInstanceHandle{};
    return info;
  }

  void step(const uint8_t *o) {
    const uint8_t flags = o[6];
    const MIGRtpsGuidPrefix &named = PARTICIPANTS[o[2] % 4];
    const MIGRtpsGuidPrefix &writer = PARTICIPANTS[o[3] % 4];
    const bool forged = o[3] >= 0xF0 || !MIGRtpsGuidPrefix_equals(named, writer);
    bool acted = (flags & 3) == 0;
    generator_->answer = (flags & 8) != 0 ? 0 : 1;
    const Snapshot before = snapshot();
    int result = 1;
    bool mayChange = true;
    switch (o[0] % 6) {
      case 0:
      case 5: {
        if (o[0] % 6 == 0 || !haveLast_) {
          const int32_t kind = o[1] >= 0xF0 ? (o[1] & 7) : 1 + o[1] % 5;
          last_ = message(kind, named, (o[5] & 0x80) != 0 ? 0x107u : 0x102u);
          last_.stamped.sourceEndpointGuid.prefix = PARTICIPANTS[(o[5] & 0x7F) % 4];
          if (o[4] == 1) last_.stamped.destinationParticipantGuid = MIGRtpsGuid{};
          if (o[4] > 1) last_.stamped.destinationParticipantGuid = {{0x88, 0x22, 0x33}, 0x1C1u};
          lastInfo_ = infoOf(o[3], writer, messageWriterOf(writer, kind).objectId, flags);
          haveLast_ = true;
        }
        TestMessageCopy received = last_;
        forwarder_.messages.transformAnswer = (flags & 4) != 0 ? 0 : 1;
        result = dispatch(GENERIC_MESSAGE, received.kind, &received, &lastInfo_);
        forwarder_.messages.transformAnswer = 1;
        const MIGRtpsGuidPrefix &claimed = received.stamped.messageIdentitySource.prefix;
        mayChange = PRESSampleInfo_speaksForParticipant(&lastInfo_, claimed);
        // A repeated message is delivered as it was the first time.
        acted = (lastInfo_.instance_state & 1) != 0 && lastInfo_.valid_data != 0;
        if (acted && (flags & 4) != 0) check(result == 0);  // a failed transform is a failure
        break;
      }
      case 1: {
        korvane::test::TestReachabilityReport report{{named, 0x1C1u}, {}};
        if ((o[7] & 1) != 0) report.reachable.push_back(korvane::test::udpv4Locator(127, 0, 0, 1, 7412));
        if ((o[7] & 2) != 0) report.reachable.push_back(korvane::test::udpv4Locator(239, 255, 0, 1, 7401));
        if ((o[7] & 4) != 0) report.reachable.push_back(korvane::test::udpv4Locator(127, 0, 0, 1, 7411));
        participant_->_locatorPingChannel.store((flags & 0x20) != 0 ? nullptr : &pingChannel_);
        forwarder_.reportTransformAnswer = (flags & 4) != 0 ? 0 : 1;
        forwarder_.reportReturnAnswer = (flags & 0x10) != 0 ? 0 : 1;
        const int returnsBefore = forwarder_.reportReturns;
        PRESSampleInfo info = infoOf(o[3], writer, 0x00020082u, flags);
        result = dispatch(SERVICE_REQUEST, 2, &report, &info);
        check(forwarder_.reportReturns == returnsBefore + 1);  // given back, whatever became of it
        if ((flags & 0x10) != 0) check(result == 0);
        forwarder_.reportTransformAnswer = forwarder_.reportReturnAnswer = 1;
        participant_->_locatorPingChannel.store(&pingChannel_);
        mayChange = !forged;
        break;
      }
      case 2: {
        forwarder_.query = PRESTopicQueryDispatchInfo{};
        forwarder_.query.relatedReaderGuid = {named, 0x107u};
        forwarder_.query.topicQueryGuid = {named, 0x1000u + o[1]};
        forwarder_.query.topicQueryInstanceHandle.length = 16;
        PRESSampleInfo info = infoOf(o[3], writer, 0x00020082u, flags);
        const int returnsBefore = forwarder_.queryReturns;
        result = dispatch(SERVICE_REQUEST, 1, &forwarder_, &info);
        check(forwarder_.queryReturns == returnsBefore + 1);
        mayChange = false;  // no security state, keys or marks move for a topic query
        break;
      }
      case 3: {
        const int32_t id = static_cast<int8_t>(o[1]);
        const char *channel = (o[4] & 1) != 0 ? GENERIC_MESSAGE : (o[4] & 2) != 0 ? "DCPSPublication" : SERVICE_REQUEST;
        const int32_t serviceId = channel == GENERIC_MESSAGE ? ((id & 1) != 0 ? 6 : 0) : (id == 1 || id == 2 ? 3 : id);
        TestMessageCopy m = message(serviceId, named);
        PRESSampleInfo info = infoOf(o[3], writer, 0x000201C3u, flags);
        result = dispatch(channel, serviceId, &m, &info);
        check(result == 1);  // accepted and dropped, with a warning
        mayChange = false;
        break;
      }
      case 4:
        if (o[2] % 4 < 3) setRemoteState(PARTICIPANTS[o[2] % 4], STATES[o[1] % 3]);
        runPostedEvents();
        return;
    }
    // The recording generator keeps the posts it refused: those never happened.
    if (generator_->answer == 0) generator_->posts.clear();
    generator_->answer = 1;
    if (!mayChange || !acted) {
      const Snapshot after = snapshot();
      check(after.states == before.states);
      check(after.calls == before.calls);
      check(after.marks == before.marks);
      check(generator_->posts.empty());
    }
    check(nodesAtStart_ == buffersInUse(service_->pools.locatorBufferPool));
    (void)result;
    runPostedEvents();
    check(trackedSamples() == 0);
    check(!::testing::Test::HasFailure());
  }

  // The posted events, run as the event thread runs them: the crypto tokens events give their
  // samples back, the re-evaluations of endpoints whose loss marks moved run matching.
  void runPostedEvents() {
    std::vector<korvane::test::RecordingGenerator::Post> posts;
    posts.swap(generator_->posts);
    const QEXNtpTime t = now();
    for (korvane::test::RecordingGenerator::Post &p : posts) {
      QEXNtpTime newTime{}, newSnooze{};
      p.listener->onEvent(p.listener, &newTime, &newSnooze, &t, &p.time, &t, &p.storage, worker_);
    }
  }

  using TestMessageCopy = korvane::test::TestGenericMessage;
  korvane::test::ScriptedSecuritySuite suite_;
  PRESParticipantSecurity plugins_{};
  korvane::test::ConfigListenerLog listener_;
  std::unique_ptr<korvane::test::RecordingGenerator> generator_;
  TestMessageCopy last_{};
  PRESSampleInfo lastInfo_{};
  bool haveLast_ = false;
  int32_t nodesAtStart_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return presfuzz::runWorld<World>(data, size, 8 * 64 + 1);  // at most 64 operations
}
