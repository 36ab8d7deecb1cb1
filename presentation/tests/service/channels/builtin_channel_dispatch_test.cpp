// Slot 19: the built-in channel samples the service is handed, by channel and service id, and
// what it does with samples that speak for another participant than the one whose writer
// delivered them.
#include "presentation/service/channels/builtin_channel_dispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_security.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/tests/service/channels/builtin_channel_dispatch_fixture.h"

namespace korvane::test {
namespace {

// Hands built samples to the service's built-in channel dispatch and checks the answer, the log
// lines and the state left behind. A sample that is dropped on purpose answers 1, while a refused
// call or a failed step answers 0, so the tables pair each result with the line that explains it.
// One derived fixture adds remote endpoints and reads their locator loss marks; another adds
// remote participant records and a recorder for posted events, and the last builds on that one.
// Forwarder counters, the log and the recorder outlive a table row, so the loops clear what they
// are about to compare.
class BuiltinChannelDispatchTest : public BuiltinChannelDispatchFixture {
 protected:
  const MIGRtpsGuidPrefix b_ = prefixOf(0x11);  // the victim of forged messages
  const MIGRtpsGuidPrefix c_ = prefixOf(0x55);  // an authenticated peer that forges them
};

TEST_F(BuiltinChannelDispatchTest, EachChannelAndServiceIdGoesToItsHandlerOrIsDroppedWithAWarning) {
  struct Case {
    const char *channel;
    int32_t serviceId;
    const char *warning;  // null: none
    int reportTransforms;
    int messageTransforms;
  };
  // The service request ids lie around the handled 1 and 2, and the generic ids 0 and 6 lie just
  // outside the kinds 1 to 5. DDSServiceRequestX shows that the channel name must match whole, not
  // by its beginning. The generic rows expect one transform because the message is transformed
  // before its id is turned down.
  const Case cases[] = {
      {SERVICE_REQUEST, 3, "Received unknown service request 3", 0, 0},
      {SERVICE_REQUEST, 0, "Received unknown service request 0", 0, 0},
      {SERVICE_REQUEST, -1, "Received unknown service request -1", 0, 0},
      {"DCPSParticipant", 1, "Received unknown builtin channel topic name DCPSParticipant", 0, 0},
      {"DDSServiceRequestX", 2, "Received unknown builtin channel topic name DDSServiceRequestX", 0, 0},
      {GENERIC_MESSAGE, 0, "not supported serviceId 0 (UNKNOWN)", 0, 1},
      {GENERIC_MESSAGE, 6, "not supported serviceId 6 (UNKNOWN)", 0, 1},
      // A reachability report while this participant pings no locators: looked at by nobody.
      {SERVICE_REQUEST, 2, nullptr, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " " + std::to_string(c.serviceId));
    log_.clear();
    // The forwarder counts over its whole life, so without this reset each row would also see the
    // calls of the rows before it.
    forwarder_.reportTransforms = forwarder_.messageTransforms = forwarder_.reportReturns = 0;
    // Both samples are built for each row, but only the one that fits the row's channel is passed
    // on.
    TestGenericMessage m = message(c.serviceId, c_);
    TestReachabilityReport report{{c_, 0x1C1u}, {}};
    const bool generic = std::string(c.channel) == GENERIC_MESSAGE;
    PRESSampleInfo info = infoFrom(generic ? messageWriterOf(c_, 1) : serviceRequestWriterOf(c_));
    // The cast gives both arms of the conditional the type void *, which dispatch takes.
    EXPECT_EQ(1, dispatch(c.channel, c.serviceId, generic ? static_cast<void *>(&m) : &report, &info)) << log_.text();
    EXPECT_TRUE(log_.contains("received sample for builtin channel " + std::string(c.channel) + "(" +
                              std::to_string(c.serviceId) + ")"))
        << log_.text();
    if (c.warning != nullptr) {
      EXPECT_TRUE(log_.contains(c.warning)) << log_.text();
    }
    // An unknown channel or id is a drop, not a failure: the call answers 1 and the failure line
    // must be absent.
    EXPECT_FALSE(log_.contains("Failed to dispatch")) << log_.text();
    EXPECT_EQ(c.reportTransforms, forwarder_.reportTransforms);
    EXPECT_EQ(c.messageTransforms, forwarder_.messageTransforms);
    // The loan is given back once for service request 2 even though nothing was transformed, since
    // this participant has no ping channel. DDSServiceRequestX also carries id 2 but expects 0,
    // because it never reaches the report handler.
    EXPECT_EQ(c.channel == std::string(SERVICE_REQUEST) && c.serviceId == 2 ? 1 : 0, forwarder_.reportReturns);
  }
  EXPECT_EQ(0, trackedSamples());
}

TEST_F(BuiltinChannelDispatchTest, MissingArgumentsAreRefusedBeforeAnythingIsDispatched) {
  TestGenericMessage m = message(3, c_);
  PRESSampleInfo info = infoFrom(messageWriterOf(c_, 3));
  // The service, the channel name and the worker are left out in turn; each call must stop at the
  // precondition check and answer 0.
  EXPECT_EQ(0, PRESPsService_dispatchBuiltinChannelSample(nullptr, nullptr, GENERIC_MESSAGE, 3, nullptr, &m, &info,
                                                          worker_));
  EXPECT_EQ(0, ops()->dispatchBuiltinChannelSample(ops(), nullptr, nullptr, 3, nullptr, &m, &info, worker_));
  EXPECT_EQ(0, ops()->dispatchBuiltinChannelSample(ops(), nullptr, GENERIC_MESSAGE, 3, nullptr, &m, &info, nullptr));
  // The log is not cleared between the calls, so the three refusals add up to 3.
  EXPECT_EQ(3, log_.count("!precondition")) << log_.text();
  // A reachability report and a generic message without their sample or sample info.
  EXPECT_EQ(0, dispatch(SERVICE_REQUEST, 2, nullptr, &info));
  EXPECT_EQ(0, dispatch(GENERIC_MESSAGE, 3, &m, nullptr));
  EXPECT_EQ(2, log_.count("Failed to dispatch")) << log_.text();
  EXPECT_EQ(0, forwarder_.messageTransforms + forwarder_.reportTransforms);
  EXPECT_TRUE(tokensApplied_.empty());
}

// Service request 1 is a topic query: the topic queries get the very sample info, whose
// publication handle they hold the query's reader against.
TEST_F(BuiltinChannelDispatchTest, ATopicQueryReachesTheTopicQueriesWithItsSampleInfo) {
  // The query names a reader of B while the sample comes from a writer of C. That mismatch is what
  // the expected drop line reports.
  forwarder_.query.relatedReaderGuid = {b_, 0x107u};
  forwarder_.query.topicQueryGuid = {b_, 0x1001u};
  PRESSampleInfo info = infoFrom(serviceRequestWriterOf(c_));
  int reason = 0;
  // Goes through the participant, so the registered service is found the way it is for a received
  // sample. The forwarder serves merely as a non-null sample pointer: its transform for id 1
  // ignores the sample and copies out the query member.
  EXPECT_EQ(1, PRESParticipant_dispatchBuiltinChannelSample(participant_, &reason, SERVICE_REQUEST, 1, nullptr,
                                                            &forwarder_, &info, worker_))
      << log_.text();
  EXPECT_EQ(1, forwarder_.queryTransforms);
  // Compares addresses, not contents: a copy of the sample info would not pass.
  EXPECT_EQ(&info, forwarder_.queryContext);
  EXPECT_EQ(1, forwarder_.queryReturns);
  // GUID words are printed in hex without a prefix, so 11 22 33 107 is host 0x11 of b_ followed by
  // the reader's object id 0x107.
  EXPECT_TRUE(log_.contains("Topic Query for reader 11 22 33 107 sent by participant 55 22 33 dropped")) << log_.text();
  EXPECT_EQ(0, tableRecordCount(worker_, service_->tables.remoteTopicQueryCursor));
}

class LocatorReachabilityDispatchTest : public BuiltinChannelDispatchTest {
 protected:
  void SetUp() override {
    BuiltinChannelDispatchTest::SetUp();
    if (HasFatalFailure()) return;
    // Needed before any report can count: without a ping channel a report is given back without
    // being transformed.
    attachPingChannel(&listener_);
    PRESPsRemoteReaderProperty rp = reader();
    PRESPsRemoteWriterProperty wp = writer();
    ASSERT_EQ(1, assertRemote(reader_, &rp)) << log_.text();
    ASSERT_EQ(1, assertRemote(writer_, &wp)) << log_.text();
    fireEvents();
    // Taken once the endpoints are in place, so whatever they hold from the locator pool is part
    // of the baseline and a later difference comes from a report.
    nodesAtStart_ = buffersInUse(service_->pools.locatorBufferPool);
    log_.clear();
  }
  // The loss marks of the reader's unicast and multicast locators and of the writer's unicast one.
  std::vector<float> marks() {
    PRESPsServiceRemoteReaderRO rro;
    PRESPsServiceRemoteReaderRW rrw{};
    PRESPsServiceRemoteWriterRO wro;
    PRESPsServiceRemoteWriterRW wrw{};
    EXPECT_TRUE(readRemote(reader_, &rro, &rrw));
    EXPECT_TRUE(readRemote(writer_, &wro, &wrw));
    return {rrw.unicastLocatorLossProbability[0], rrw.multicastLocatorLossProbability[0],
            wrw.unicastLocatorLossProbability[0]};
  }
  // The list is the complete set of reachable locators, not a change to the previous one; an empty
  // list declares all of them unreachable.
  TestReachabilityReport reportOf(const MIGRtpsGuidPrefix &named, std::vector<QEXNetioLocator> reachable) {
    return {{named, 0x1C1u}, std::move(reachable)};
  }

  ConfigListenerLog listener_;
  const MIGRtpsGuid reader_ = remoteGuid(1, 0x07);
  const MIGRtpsGuid writer_ = remoteGuid(2, 0x02);
  // These three must equal the locators that reader() and writer() announce. The tests rely on it
  // when they list all three and expect each mark to be 0.0.
  const QEXNetioLocator readerUnicast_ = udpv4Locator(127, 0, 0, 1, 7412);
  const QEXNetioLocator readerMulticast_ = udpv4Locator(239, 255, 0, 1, 7401);
  const QEXNetioLocator writerUnicast_ = udpv4Locator(127, 0, 0, 1, 7411);
  int32_t nodesAtStart_ = 0;
};

TEST_F(LocatorReachabilityDispatchTest, AReportMarksTheLocatorsOfItsSendersEndpoints) {
  ASSERT_EQ((std::vector<float>{0.0f, 0.0f, 0.0f}), marks());
  TestReachabilityReport report = reportOf(b_, {readerUnicast_});
  EXPECT_EQ(1, dispatchReport(report, serviceRequestWriterOf(b_))) << log_.text();
  // Only the reader's unicast locator was listed. The writer's unicast locator has the same
  // address but port 7411 instead of 7412, and it is marked 1.0, so the port takes part in the
  // match.
  EXPECT_EQ((std::vector<float>{0.0f, 1.0f, 1.0f}), marks());
  // The two spaces before the bracket belong to the logged text and must stay for the match to
  // succeed.
  EXPECT_TRUE(log_.contains("Dispatching locator reachability change for participant  (0x11,0x22,0x33)"))
      << log_.text();
  EXPECT_EQ(1, forwarder_.reportReturns);
  // The node borrowed for the one listed locator is back in the pool after the dispatch.
  EXPECT_EQ(nodesAtStart_, buffersInUse(service_->pools.locatorBufferPool));

  // The secure service-request writer of the same participant speaks for it too.
  report = reportOf(b_, {readerUnicast_, readerMulticast_, writerUnicast_});
  EXPECT_EQ(1, dispatchReport(report, {b_, 0xFF020082u})) << log_.text();
  // Marks of 1.0 go back to 0.0 as soon as a later report lists the locators again.
  EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 0.0f}), marks());
  EXPECT_EQ(nodesAtStart_, buffersInUse(service_->pools.locatorBufferPool));
}

// The readers are updated first; when their update fails (here: the re-evaluation of a reader
// whose marks moved cannot be posted) the writers are left as they were and the dispatch fails.
TEST_F(LocatorReachabilityDispatchTest, AFailedReadersUpdateLeavesTheWritersAndFailsTheDispatch) {
  RecordingGenerator refusing(service_->_facade);
  // Makes the recorder turn down posts, which is the failure the readers' update has to pass on.
  refusing.answer = 0;
  // Nothing is listed, so the marks would move from 0.0 to 1.0. A report that moved no mark would
  // give no reason to post a re-evaluation, and the refusal would go unnoticed.
  TestReachabilityReport report = reportOf(b_, {});
  EXPECT_EQ(0, dispatchReport(report, serviceRequestWriterOf(b_))) << log_.text();
  EXPECT_EQ(0.0f, marks()[2]) << "the writer was not updated";
  EXPECT_TRUE(log_.contains("!update readers locator reachability")) << log_.text();
  EXPECT_TRUE(log_.contains("Failed to dispatch DDSServiceRequest request")) << log_.text();
  // The writers' line must be missing altogether: their update is not tried once the readers' one
  // has failed.
  EXPECT_FALSE(log_.contains("update writers locator reachability")) << log_.text();
  // The loan is returned on the failure path as well, otherwise its locator nodes would be lost to
  // the pool.
  EXPECT_EQ(1, forwarder_.reportReturns);
  EXPECT_EQ(nodesAtStart_, buffersInUse(service_->pools.locatorBufferPool));
}

// With authentication on, a participant that announced an identity reports through its secure
// service-request writer only: a report on the plain writer under its prefix is not its own.
TEST_F(LocatorReachabilityDispatchTest, APeerWithAnIdentityReportsOnlyThroughTheSecureWriter) {
  // insertRemoteParticipant leaves the read-only area zeroed, so this record has no identity token
  // yet although its state is authorized.
  insertRemoteParticipant(b_, PRES_SECURITY_STATE_AUTHORIZED);
  participant_->_property.securityEnabled = 1;
  const MIGRtpsGuid plain = serviceRequestWriterOf(b_);
  const MIGRtpsGuid secure{b_, 0xFF020082u};
  // Without an identity announced both writers speak for it.
  TestReachabilityReport none = reportOf(b_, {});
  EXPECT_EQ(1, dispatchReport(none, plain)) << log_.text();
  EXPECT_EQ((std::vector<float>{1.0f, 1.0f, 1.0f}), marks());
  TestReachabilityReport all = reportOf(b_, {readerUnicast_, readerMulticast_, writerUnicast_});
  EXPECT_EQ(1, dispatchReport(all, secure)) << log_.text();
  EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 0.0f}), marks());

  // Its record now holds the identity token it announced.
  PRESSecurityChannelSample *token = PRESSecurityChannel_getSample(channel_, -1, nullptr);
  ASSERT_NE(nullptr, token);
  modifyRemoteParticipantRO(b_, [token](PRESRemoteParticipantRO &ro) { ro.identityTokenSample = token; });
  log_.clear();
  // Answers 1 because a drop is not an error; the marks staying at 0.0 show that the report was
  // not applied.
  EXPECT_EQ(1, dispatchReport(none, plain)) << log_.text();
  EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 0.0f}), marks());
  // The plain writer's id 0x00020082 is logged without its leading zeros.
  EXPECT_TRUE(log_.contains("dropped a locator reachability report of participant (0x11,0x22,0x33) sent by its "
                            "writer 0x20082: it reports only through its secure service-request writer"))
      << log_.text();
  EXPECT_EQ(1, dispatchReport(none, secure)) << log_.text();
  EXPECT_EQ((std::vector<float>{1.0f, 1.0f, 1.0f}), marks());

  // Without authentication here its reports need no secure writer.
  participant_->_property.securityEnabled = 0;
  EXPECT_EQ(1, dispatchReport(all, plain)) << log_.text();
  EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 0.0f}), marks());
  EXPECT_EQ(nodesAtStart_, buffersInUse(service_->pools.locatorBufferPool));
}

// A report that is not applied is still given back, and one that names another participant
// than its writer's changes nothing: a peer cannot cut a third participant's traffic.
TEST_F(LocatorReachabilityDispatchTest, AReportThatIsNotAppliedIsStillGivenBack) {
  // transforms tells the early drops from the late ones: 0 means the sample was never looked into,
  // 1 that it was transformed before being dropped or failing. A null line means no particular
  // message is expected.
  struct Case {
    const char *name;
    MIGRtpsGuidPrefix sender;  // unknown: a handle that names no writer
    bool alive;
    bool pinging;
    int transformAnswer;
    int returnAnswer;
    int result;
    int transforms;
    const char *line;
  };
  const MIGRtpsGuidPrefix none{0, 0, 0};
  // The last row sends from C on purpose. The report is transformed and then dropped, so the marks
  // stay at 0.0 and the result 0 can only come from the failed return; sent from B, it would have
  // been applied first.
  const Case cases[] = {
      {"another participant's writer", c_, true, true, 1, 1, 1, 1,
       "dropped a locator reachability report naming participant (0x11,0x22,0x33) sent by participant "
       "(0x55,0x22,0x33)"},
      {"no known writer", none, true, true, 1, 1, 1, 1, "dropped a locator reachability report naming participant"},
      {"not alive", b_, false, true, 1, 1, 1, 0, nullptr},
      {"no ping channel here", b_, true, false, 1, 1, 1, 0, nullptr},
      {"transform fails", b_, true, true, 0, 1, 0, 1, "failed to transform DDSServiceRequest sample"},
      {"return fails", c_, true, true, 1, 0, 0, 1, "failed to return loan for DDSServiceRequest sample"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    forwarder_.reportTransforms = forwarder_.reportReturns = 0;
    forwarder_.reportTransformAnswer = c.transformAnswer;
    forwarder_.reportReturnAnswer = c.returnAnswer;
    participant_->_locatorPingChannel.store(c.pinging ? &pingChannel_ : nullptr);
    // Nothing reachable: a report applied would mark every locator 1.0.
    TestReachabilityReport report = reportOf(b_, {});
    PRESSampleInfo info = infoFrom(serviceRequestWriterOf(c.sender), c.alive);
    // infoFrom still builds a handle with the writer's object id for a zero prefix, so the handle
    // is cleared here to name no writer at all.
    if (MIGRtpsGuidPrefix_isUnknown(c.sender)) info.publication_handle = PRESTypePluginInstanceHandle{};
    EXPECT_EQ(c.result, dispatch(SERVICE_REQUEST, 2, &report, &info)) << log_.text();
    EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 0.0f}), marks());
    EXPECT_EQ(c.transforms, forwarder_.reportTransforms);
    // One return in every row, including those without a transform and the one where the transform
    // failed.
    EXPECT_EQ(1, forwarder_.reportReturns);
    EXPECT_EQ(nodesAtStart_, buffersInUse(service_->pools.locatorBufferPool));
    if (c.line != nullptr) {
      EXPECT_TRUE(log_.contains(c.line)) << log_.text();
    }
    // Ties the failure line to the result in both directions: present when the call answers 0,
    // absent when it answers 1.
    EXPECT_EQ(c.result == 0, log_.contains("Failed to dispatch DDSServiceRequest request")) << log_.text();
    EXPECT_FALSE(log_.contains("Dispatching locator reachability change")) << log_.text();
  }
  // The last row already leaves the channel attached; storing it again keeps that true if the rows
  // are reordered.
  participant_->_locatorPingChannel.store(&pingChannel_);
}

// The generic messages of the security channel. A message's identity names the participant it
// speaks for: the handshake acts on that participant's record and crypto tokens set its keys, so
// a message whose writer belongs to another participant, one addressed to another participant,
// and endpoint tokens of an endpoint that is not the sender's are dropped before any participant
// operation sees them.
class GenericMessageDispatchTest : public BuiltinChannelDispatchTest {
 protected:
  void SetUp() override {
    BuiltinChannelDispatchTest::SetUp();
    if (HasFatalFailure()) return;
    // B and C start in different states, so a message that acts on the wrong record shows up as a
    // changed state on one of them.
    insertRemoteParticipant(b_, PRES_SECURITY_STATE_AUTHENTICATION_FAILED);
    insertRemoteParticipant(c_, PRES_SECURITY_STATE_AUTHORIZED);
    generator_ = std::make_unique<RecordingGenerator>(service_->_facade);
    log_.clear();
  }
  void TearDown() override {
    // The recorder was built on the service's facade, so it has to go before the base TearDown
    // takes the service down.
    generator_.reset();
    BuiltinChannelDispatchTest::TearDown();
  }
  std::unique_ptr<RecordingGenerator> generator_;
};

TEST_F(GenericMessageDispatchTest, AMessageIsDroppedUnlessItsWriterIsOfTheParticipantItSpeaksFor) {
  // Rows vary four names that agree in a regular message: the participant in the identity, the
  // owner of the delivering writer, the addressed participant and the owner of the source
  // endpoint. By the row names, kind 1 is a handshake, 2 an auth request, 3 participant tokens, 4
  // writer tokens and 5 reader tokens.
  struct Case {
    const char *name;
    int32_t kind;
    MIGRtpsGuidPrefix identity;
    MIGRtpsGuidPrefix writer;        // unknown: a handle that names no writer
    MIGRtpsGuidPrefix destination;   // unknown: none in particular
    MIGRtpsGuidPrefix sourceEndpoint;
    const char *line;
  };
  const MIGRtpsGuidPrefix none{0, 0, 0};
  const MIGRtpsGuidPrefix other = prefixOf(0x77);
  const MIGRtpsGuidPrefix self = participant_->_parent.guid.prefix;
  // The first rows, apart from the one without a known writer, pair an identity of B with a writer
  // of C. The rows on other destinations and on B's endpoint use C for both, so the writer check
  // passes and the later check has to catch them.
  const Case cases[] = {
      {"handshake claiming B", 1, b_, c_, self, b_,
       "[Remote Participant: 11 22 33] security: dropped handshake message: its writer belongs to participant 55 22 "
       "33"},
      {"auth request claiming B", 2, b_, c_, self, b_, "security: dropped auth.req message: its writer belongs to"},
      {"participant tokens claiming B", 3, b_, c_, self, b_,
       "security: dropped participant key material: its writer belongs to participant 55 22 33"},
      {"handshake from no known writer", 1, b_, none, self, b_, "security: dropped handshake message"},
      {"participant tokens for another participant", 3, c_, c_, other, c_,
       "security: dropped participant key material addressed to participant 77 22 33"},
      {"writer tokens claiming B", 4, b_, c_, self, b_, "security: dropped endpoint key material: its writer"},
      {"reader tokens claiming B", 5, b_, c_, self, b_, "security: dropped endpoint key material: its writer"},
      {"writer tokens of B's endpoint", 4, c_, c_, self, b_,
       "security: dropped endpoint key material of remote endpoint 11 22 33 102, not an endpoint of the sending "
       "participant"},
      {"reader tokens of B's endpoint", 5, c_, c_, none, b_, "not an endpoint of the sending participant"},
      {"writer tokens for another participant", 4, c_, c_, other, c_, "addressed to participant 77 22 33"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    TestGenericMessage m = message(c.kind, c.identity);
    // message() fills in this participant and the identity's own endpoint, so both are overwritten
    // with the row's values. An unknown destination also gets object id 0, which makes the whole
    // GUID zero.
    m.stamped.destinationParticipantGuid = {c.destination, MIGRtpsGuidPrefix_isUnknown(c.destination) ? 0u : 0x1C1u};
    m.stamped.sourceEndpointGuid.prefix = c.sourceEndpoint;
    // The writer follows the kind: 1 and 2 come from the writer 0x000201C3, the token kinds 3 to 5
    // from 0xFF0202C3.
    PRESSampleInfo info = infoFrom(messageWriterOf(c.writer, c.kind));
    if (MIGRtpsGuidPrefix_isUnknown(c.writer)) info.publication_handle = PRESTypePluginInstanceHandle{};
    int reason = 0;
    // Through the participant, which hands it to its services' slot 19.
    EXPECT_EQ(1, PRESParticipant_dispatchBuiltinChannelSample(participant_, &reason, GENERIC_MESSAGE, c.kind, nullptr,
                                                              &m, &info, worker_))
        << log_.text();
    EXPECT_TRUE(log_.contains(c.line)) << log_.text();
    // Accepted key material logs a line with this text, so its absence shows that the drop came
    // before acceptance.
    EXPECT_FALSE(log_.contains("security: received")) << log_.text();
    // Nothing reached the participant or the crypto tokens event: B is still in 1, no keys were
    // set, no sample was copied or posted.
    EXPECT_EQ(PRES_SECURITY_STATE_AUTHENTICATION_FAILED, remoteState(b_));
    EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, remoteState(c_));
    EXPECT_TRUE(tokensApplied_.empty());
    EXPECT_EQ(0, trackedSamples());
    EXPECT_TRUE(generator_->posts.empty());
  }
  // Checked once after the loop: samples taken from the forwarder and not returned in any row
  // would add up here.
  EXPECT_EQ(0, forwarder_.messages.outstanding);
}

TEST_F(GenericMessageDispatchTest, ParticipantTokensOfTheSendersOwnParticipantAreApplied) {
  const MIGRtpsGuidPrefix none{0, 0, 0};
  // A message counts as meant for this participant when it names it, and also when it names no
  // destination at all.
  for (const MIGRtpsGuidPrefix &destination : {participant_->_parent.guid.prefix, none}) {
    tokensApplied_.clear();
    log_.clear();
    TestGenericMessage m = message(3, c_);
    // The object id is 0 even beside this participant's own prefix, and the tokens are still
    // applied, so the prefix decides.
    m.stamped.destinationParticipantGuid = {destination, 0};
    EXPECT_EQ(1, dispatchMessage(m, messageWriterOf(c_, 3))) << log_.text();
    // Exactly one application, to C's handle: interceptorOf gives 0xC000 + 0x55 = 0xC055. Clearing
    // the vector at the top of the loop keeps the first destination out of the second comparison.
    EXPECT_EQ(std::vector<PRESSecurityHandle>{interceptorOf(c_)}, tokensApplied_);
    EXPECT_TRUE(log_.contains("[Remote Participant: 55 22 33] security: received participant key material"))
        << log_.text();
  }
  // Participant tokens are applied during the dispatch itself; unlike endpoint tokens they post no
  // event.
  EXPECT_TRUE(generator_->posts.empty());
}

TEST_F(GenericMessageDispatchTest, EndpointTokensGoToTheCryptoTokensEventInATrackedCopy) {
  // Writer tokens and reader tokens share one event, and only messageKind in its storage tells
  // them apart.
  for (int32_t kind : {4, 5}) {
    SCOPED_TRACE(kind);
    log_.clear();
    generator_->posts.clear();
    TestGenericMessage m = message(kind, c_);
    EXPECT_EQ(1, dispatchMessage(m, messageWriterOf(c_, kind))) << log_.text();
    // The ids come from message(): 0x207 is the local destination endpoint and 0x102 the default
    // source endpoint of C.
    EXPECT_TRUE(log_.contains("[Local Participant: a0b0c0d 1020304 1 | Local Endpoint: 207] [Remote Participant: "
                              "55 22 33 | Remote Endpoint: 102] security: received endpoint key material"))
        << log_.text();
    ASSERT_EQ(1u, generator_->posts.size());
    const RecordingGenerator::Post &post = generator_->posts[0];
    EXPECT_EQ(&service_->eventListeners.processEndpointCryptoTokens.base, post.listener);
    // A time of zero, checked in both parts, means the event is posted without a delay.
    EXPECT_EQ(0, post.time.sec);
    EXPECT_EQ(0u, post.time.frac);
    const auto storage = PRESPsServiceEvent_fromStorage<PRESPsServiceCryptoTokensEventStorage>(&post.storage);
    EXPECT_EQ(kind, storage.messageKind);
    // Asserted because the copy is read through this pointer further down.
    ASSERT_NE(nullptr, storage.trackedSample);
    ASSERT_EQ(1, trackedSamples());
    // The copy carries the received message; the event owns it and gives it back.
    const TestGenericMessage *copy = testMessageOf(storage.trackedSample);
    // The received sample belongs to the caller of the dispatch, so the event must not point at
    // it; the text and the source endpoint must nevertheless match.
    EXPECT_NE(static_cast<const void *>(&m), static_cast<const void *>(copy));
    EXPECT_STREQ(m.data, copy->data);
    EXPECT_EQ(0, MIGRtpsGuid_compare(&m.stamped.sourceEndpointGuid, &copy->stamped.sourceEndpointGuid));
    // The recorder keeps the post without running its listener, so the test gives the copy back in
    // the event's place. If it did not, the next kind would find two tracked samples instead of
    // one.
    EXPECT_EQ(1, PRESSecurityChannel_returnTrackedSample(channel_, storage.trackedSample, kind));
    EXPECT_EQ(0, trackedSamples());
    EXPECT_EQ(0, forwarder_.messages.outstanding);
  }
}

TEST_F(GenericMessageDispatchTest, EndpointTokensThatCannotBePostedAreGivenBackAtOnce) {
  // The copy is made before the post is tried, so a refused post leaves the dispatch holding a
  // sample that nobody else would return.
  generator_->answer = 0;
  TestGenericMessage m = message(4, c_);
  EXPECT_EQ(0, dispatchMessage(m, messageWriterOf(c_, 4))) << log_.text();
  EXPECT_TRUE(log_.contains("!add event")) << log_.text();
  EXPECT_TRUE(log_.contains("Failed to dispatch [ParticipantGenericMessage] request")) << log_.text();
  EXPECT_EQ(0, trackedSamples());
  EXPECT_EQ(0, forwarder_.messages.outstanding);
  // One deletion and nothing outstanding together show that the copy was released exactly once.
  ASSERT_EQ(1u, forwarder_.messages.deleted.size());  // the copy, not the received sample
  EXPECT_NE(reinterpret_cast<PRESSecurityChannelSample *>(&m), forwarder_.messages.deleted[0]);

  // Without a security channel there is nothing to copy into.
  generator_->answer = 1;
  generator_->posts.clear();
  participant_->_securityState.channel.store(nullptr);
  log_.clear();
  EXPECT_EQ(0, dispatchMessage(m, messageWriterOf(c_, 4))) << log_.text();
  EXPECT_TRUE(log_.contains("!copy crypto tokens sample")) << log_.text();
  EXPECT_TRUE(generator_->posts.empty());
  // Attached again before TearDown, which removes the participant records while the channel is
  // still in place.
  participant_->_securityState.channel.store(channel_);
}

TEST_F(GenericMessageDispatchTest, AMessageThatIsNotDataOrCannotBeReadIsNotHandedOn) {
  struct Case {
    const char *name;
    bool alive;
    bool validData;
    int transformAnswer;
    int result;
    int transforms;
  };
  // A disposed sample or one without data is dropped unread, with result 1 and no transform. A
  // failed transform is an error, with result 0 after one attempt.
  const Case cases[] = {
      {"disposed", false, true, 1, 1, 0},
      {"no data", true, false, 1, 1, 0},
      {"transform fails", true, true, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The two kinds take different ways once accepted: 3 applies its tokens directly and 4 posts
    // an event. Running both makes the empty tokensApplied_ and the empty posts meaningful.
    for (int32_t kind : {3, 4}) {
      log_.clear();
      forwarder_.messageTransforms = 0;
      forwarder_.messages.transformAnswer = c.transformAnswer;
      TestGenericMessage m = message(kind, c_);
      PRESSampleInfo info = infoFrom(messageWriterOf(c_, kind), c.alive, c.validData);
      EXPECT_EQ(c.result, dispatch(GENERIC_MESSAGE, kind, &m, &info)) << log_.text();
      EXPECT_EQ(c.transforms, forwarder_.messageTransforms);
      EXPECT_EQ(c.result == 0, log_.contains("failed to transform [ParticipantGenericMessage] sample")) << log_.text();
      EXPECT_TRUE(tokensApplied_.empty());
      EXPECT_TRUE(generator_->posts.empty());
      // Nothing is given back for a received generic message: the forwarder lent nothing.
      EXPECT_TRUE(forwarder_.messages.deleted.empty());
    }
  }
  // The last row leaves the transform failing, so it is set back to succeed here.
  forwarder_.messages.transformAnswer = 1;
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// The hostile inputs of slot 19, one row each, against remote participants B (state 1), C
// (state 7, an authenticated peer that forges) and D (state 2), with a locator ping channel and a
// remote reader and writer of B: what each input does, and that it touches no other participant.
class HostileSlot19Test : public GenericMessageDispatchTest {
 protected:
  void SetUp() override {
    GenericMessageDispatchTest::SetUp();
    if (HasFatalFailure()) return;
    // A third state, different from those of B and C, so that the loop can tell which of the three
    // records was touched.
    insertRemoteParticipant(d_, PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS);
    attachPingChannel(&listener_);
    PRESPsRemoteReaderProperty rp = reader();
    ASSERT_EQ(1, assertRemote(reader_, &rp)) << log_.text();
    // The recorder is taken out while the events fire and a new one is put in afterwards, so the
    // rows start with an empty list of posts.
    generator_.reset();
    fireEvents();
    generator_ = std::make_unique<RecordingGenerator>(service_->_facade);
    log_.clear();
  }
  // Reads 0.0 as long as no report was applied to B's reader; the rows send empty lists, which
  // would turn it into 1.0.
  float readerUnicastMark() {
    PRESPsServiceRemoteReaderRO ro;
    PRESPsServiceRemoteReaderRW rw{};
    EXPECT_TRUE(readRemote(reader_, &ro, &rw));
    return rw.unicastLocatorLossProbability[0];
  }
  // Takes the message by value so that a row can build it in place. The writer argument is
  // independent of the identity inside the message, which is how a row makes the two disagree.
  int send(TestGenericMessage m, const MIGRtpsGuidPrefix &writer) { return dispatchMessage(m, messageWriterOf(writer, m.kind)); }

  const MIGRtpsGuidPrefix d_ = prefixOf(0x66);
  const MIGRtpsGuidPrefix e_ = prefixOf(0x77);  // no record
  ConfigListenerLog listener_;
  const MIGRtpsGuid reader_ = remoteGuid(1, 0x07);
};

TEST_F(HostileSlot19Test, EachHostileInputIsDroppedOrRefusedWithoutTouchingAnotherParticipant) {
  // run is stored in the table and called in the loop, so what it changes happens after the row's
  // counters were reset. shows is called after the result and the log line were checked.
  struct Row {
    const char *input;
    std::function<int()> run;
    int result;
    const char *line;             // a line the input logs, or null
    std::function<void()> shows;  // what else it shows, or null
  };
  const Row rows[] = {
      {"generic id 0", [&] { return send(message(0, c_), c_); }, 1, "not supported serviceId 0 (UNKNOWN)", nullptr},
      {"generic id 6", [&] { return send(message(6, c_), c_); }, 1, "not supported serviceId 6 (UNKNOWN)", nullptr},
      {"service request 3",
       [&] {
         TestReachabilityReport r{{c_, 0x1C1u}, {}};
         PRESSampleInfo info = infoFrom(serviceRequestWriterOf(c_));
         return dispatch(SERVICE_REQUEST, 3, &r, &info);
       },
       1, "Received unknown service request 3", nullptr},
      {"unknown channel name",
       [&] {
         TestGenericMessage m = message(1, c_);
         PRESSampleInfo info = infoFrom(messageWriterOf(c_, 1));
         return dispatch("DCPSParticipantMessage", 1, &m, &info);
       },
       1, "Received unknown builtin channel topic name DCPSParticipantMessage", nullptr},
      {"service request 1 from the service-request reader",
       [&] {
         // The reader belongs to C and the delivering writer to D, so the topic queries drop the
         // request although both participants have records.
         forwarder_.query.relatedReaderGuid = {c_, 0x107u};
         forwarder_.query.topicQueryGuid = {c_, 0x1001u};
         PRESSampleInfo info = infoFrom(serviceRequestWriterOf(d_));
         const int r = dispatch(SERVICE_REQUEST, 1, &forwarder_, &info);
         // Checked inside run because info is a local of this lambda and is gone by the time shows
         // is called.
         EXPECT_EQ(&info, forwarder_.queryContext);
         return r;
       },
       1, "Topic Query for reader 55 22 33 107 sent by participant 66 22 33 dropped",
       [&] { EXPECT_EQ(forwarder_.queryTransforms, forwarder_.queryReturns); }},
      {"reachability transform fails",
       [&] {
         forwarder_.reportTransformAnswer = 0;
         TestReachabilityReport r{{b_, 0x1C1u}, {}};
         const int result = dispatchReport(r, serviceRequestWriterOf(b_));
         // Set back before returning, as the forwarder is shared and the next report row needs a
         // working transform.
         forwarder_.reportTransformAnswer = 1;
         return result;
       },
       0, "failed to transform DDSServiceRequest sample",
       [&] {
         EXPECT_EQ(1, forwarder_.reportReturns);
         // The report came from B's own writer and listed nothing, so applying it would have moved
         // this mark to 1.0.
         EXPECT_EQ(0.0f, readerUnicastMark());
       }},
      {"reachability report naming another participant",
       [&] {
         TestReachabilityReport r{{b_, 0x1C1u}, {}};
         return dispatchReport(r, serviceRequestWriterOf(c_));
       },
       1, "dropped a locator reachability report naming participant (0x11,0x22,0x33)",
       [&] { EXPECT_EQ(0.0f, readerUnicastMark()); }},
      {"generic-message transform fails",
       [&] {
         forwarder_.messages.transformAnswer = 0;
         const int result = send(message(3, c_), c_);
         forwarder_.messages.transformAnswer = 1;
         return result;
       },
       0, "failed to transform [ParticipantGenericMessage] sample",
       [&] { EXPECT_TRUE(forwarder_.messages.deleted.empty()); }},
      {"handshake from a sender without a record", [&] { return send(message(1, e_), e_); }, 1,
       "ignoring received handshake (no discovery information available yet)",
       [&] { EXPECT_EQ(-1, remoteState(e_)) << "nothing created"; }},
      {"handshake from C, in 7 without a secondary attempt", [&] { return send(message(1, c_), c_); }, 1,
       "ignoring received handshake (already authenticated, no secondary authentication in progress)", nullptr},
      {"handshake claiming B from C", [&] { return send(message(1, b_), c_); }, 1,
       "security: dropped handshake message: its writer belongs to participant 55 22 33", nullptr},
      {"participant tokens claiming B, in 7, from C",
       [&] {
         // B is authorized for the length of this one call, so its failed state cannot be the
         // reason for the drop; the writer of C is. The state goes back before the loop compares B
         // with its starting state.
         setRemoteState(b_, PRES_SECURITY_STATE_AUTHORIZED);
         const int result = send(message(3, b_), c_);
         setRemoteState(b_, PRES_SECURITY_STATE_AUTHENTICATION_FAILED);
         return result;
       },
       1, "security: dropped participant key material: its writer belongs to participant 55 22 33", nullptr},
      {"endpoint tokens, sender prefix not the identity's", [&] { return send(message(4, c_, 0x102u), d_); }, 1,
       "security: dropped endpoint key material: its writer belongs to participant 66 22 33", nullptr},
      {"endpoint tokens, source endpoint not the writer's",
       [&] {
         TestGenericMessage m = message(5, c_);
         // The identity and the writer are both C, so the message passes the writer check and the
         // source endpoint of D is the one thing wrong with it.
         m.stamped.sourceEndpointGuid = {d_, 0x107u};
         return send(m, c_);
       },
       1, "not an endpoint of the sending participant", nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.input);
    log_.clear();
    forwarder_.reportReturns = forwarder_.queryTransforms = forwarder_.queryReturns = 0;
    forwarder_.messages.deleted.clear();
    // The recorded calls are never cleared, so the row is judged by the difference across its run.
    const size_t callsBefore = security_.calls.size();
    EXPECT_EQ(row.result, row.run()) << log_.text();
    if (row.line != nullptr) {
      EXPECT_TRUE(log_.contains(row.line)) << log_.text();
    }
    if (row.shows) row.shows();
    // No participant's security changed: no plug-in call, no keys, no copy, no crypto tokens event.
    EXPECT_EQ(callsBefore, security_.calls.size());
    EXPECT_TRUE(tokensApplied_.empty());
    // The three states must equal those given in SetUp after each row, so a row that changes one
    // has to put it back itself.
    EXPECT_EQ(PRES_SECURITY_STATE_AUTHENTICATION_FAILED, remoteState(b_));
    EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, remoteState(c_));
    EXPECT_EQ(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, remoteState(d_));
    EXPECT_EQ(0, trackedSamples());
    // Other events may be posted while a row runs; only the crypto tokens event is ruled out, as
    // it would mean that endpoint tokens had been accepted.
    for (const RecordingGenerator::Post &post : generator_->posts) {
      EXPECT_NE(&service_->eventListeners.processEndpointCryptoTokens.base, post.listener);
    }
    generator_->posts.clear();
    // Covers the rows whose transform fails as well: no message sample made by the forwarder is
    // left behind after any input.
    EXPECT_EQ(0, forwarder_.messages.outstanding);
  }
}

}  // namespace
}  // namespace korvane::test
