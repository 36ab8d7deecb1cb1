// Two secured participants in two processes. Process A ("alice") and a child process B ("bob")
// load the test security suite, authenticate each other through the handshake and exchange their
// tokens; A writes 10 LotState samples on "SecureLots", whose payloads the suite transforms, and
// 10 on "DeniedLots", which the suite's access control refuses. B takes the 10 secure samples and
// none of the denied topic. A capture of the loopback traffic shows neither topic's recipe text:
// the secure one goes transformed, the denied one is never sent. A second child as "mallory",
// whose identity A refuses, matches nothing and takes nothing. No marker value of the suite's
// identity, key and password properties or of its tokens appears in either side's log. While A
// and B run, a third process C ("carol"), authenticated like them, sends A hostile messages: A
// drops each with a line of its own and B is served as before. Each side prints its steps,
// prefixed "A:", "B:" or "C:". Built as <build>/api/security_demo, run by CTest as
// api.security_exchange.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_implicit.h"
#include "api/pubsub/data_writer_write.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/domain/security_suite_control.h"
#include "api/tests/fixtures/forged_generic_message.h"
#include "api/tests/fixtures/lot_samples.h"
#include "api/tests/fixtures/two_process_demo.h"
#include "api/tests/types/lot_state_type.h"
#include "korvane/dds.h"
#include "korvane/dds_generic_message_endpoints.h"
#include "korvane/dds_logger.h"
#include "korvane/presentation/value_types.h"
#include "presentation/participant/participant_config.h"
#include "presentation/pres_log.h"
#include "rtps/generator.h"
#include "rtps/tests/sender_capture.h"
#include "testsupport/child_process.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

constexpr const char *kSuiteLibrary = KORVANE_API_TEST_PLUGIN_DIR "/libkorvane_test_security_suite.so";
constexpr const char *kSecureRecipe = "GANACHE_SECURE_RECIPE";
constexpr const char *kDeniedRecipe = "PRALINE_DENIED_RECIPE";
// Marker values of the suite's secret properties and of its tokens: never in a log line.
constexpr const char *kKeyMarker = "KEY-MARKER-5f1e";
constexpr const char *kPasswordMarker = "PASSWORD-MARKER-77c2";
constexpr const char *kTokenMarker = "TOKEN-MARKER-a93d";
constexpr int kWait = 30000;
constexpr int kLots = 10;

using Clock = std::chrono::steady_clock;

void say(char side, const char *format, ...) __attribute__((format(printf, 2, 3)));
void say(char side, const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::printf("%c: %s\n", side, text);
  std::fflush(stdout);
}

const char *const kSignalNames[] = {"b.ready", "b.took", "b.took2", "b.done", "b.log", "b.guid", "a.done",
                                    "a.guid",  "a.counted", "c.guid", "c.sent", "c.done", "c.log"};

SignalFiles &childSignals() {
  static SignalFiles s;
  return s;
}

// Sends every log line of this process to the file at path too (the participants' logger takes
// the output over once they exist), with the presentation layer's warnings on.
FILE *logToFile(const std::string &path, bool remoteStatus = false) {
  uint32_t submodules = 0;
  uint32_t levels = 0;
  PRESLog_getBitmaps(&submodules, &levels);
  PRESLog_setBitmaps(remoteStatus ? 0xFFFFFFFFu : submodules,
                     levels | QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING |
                         (remoteStatus ? static_cast<uint32_t>(QEXLog_LEVEL_STATUS_REMOTE) : 0u));
  FILE *file = std::fopen(path.c_str(), "w+");
  if (file != nullptr) ZOVA_Config_Logger_set_output_file(ZOVA_Config_Logger_get_instance(), file);
  return file;
}
std::string fileText(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void expectNoSecret(const std::string &log, char side) {
  for (const char *marker : {kKeyMarker, kPasswordMarker, kTokenMarker}) {
    EXPECT_EQ(log.find(marker), std::string::npos) << marker << " in the log of " << side;
  }
}

// Both sides: domain 0's default ports, UDPv4 on the loopback interface with the peer 127.0.0.1,
// the test suite loaded with identity name and the secret properties' markers, signature
// validation off (the suite offers none).
DDS_DomainParticipant *createParticipant(DDS_DomainParticipantFactory *factory, const char *name) {
  DDS_DomainParticipantQos defaults;
  DDS_DomainParticipantQos_initialize(&defaults);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory, &defaults), DDS_RETCODE_OK);
  const auto base = static_cast<uint32_t>(defaults.wire_protocol.rtps_well_known_ports.port_base);
  DDS_DomainParticipantQos_finalize(&defaults);
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipant *p = nullptr;
  [&] {
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos, factory, base));
    addTestParticipantProperty(&qos, "dds.domain_participant.auto_enable_builtin_entities", "true");
    ASSERT_TRUE(findPeersOnLoopback(&qos, 300000000));
    addTestParticipantProperty(&qos, "com.qex.serv.load_plugin", "com.qex.serv.sec");
    addTestParticipantProperty(&qos, "com.qex.serv.sec.library", kSuiteLibrary);
    addTestParticipantProperty(&qos, "com.qex.serv.sec.create_function", "korvane_test_security_suite_create");
    addTestParticipantProperty(&qos, "com.qex.serv.sec.identity", name);
    addTestParticipantProperty(&qos, "com.qex.serv.sec.private_key", kKeyMarker);
    addTestParticipantProperty(&qos, "com.qex.serv.sec.password", kPasswordMarker);
    addTestParticipantProperty(&qos, "dds.participant.discovery_config.disable_signature_validation", "true");
    p = DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
  }();
  DDS_DomainParticipantQos_finalize(&qos);
  if (p != nullptr && LotStateTypeSupport_register_type(p, nullptr) != DDS_RETCODE_OK) return nullptr;
  return p;
}

uint32_t portBase(DDS_DomainParticipantFactory *factory) {
  DDS_DomainParticipantQos defaults;
  DDS_DomainParticipantQos_initialize(&defaults);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory, &defaults), DDS_RETCODE_OK);
  const auto base = static_cast<uint32_t>(defaults.wire_protocol.rtps_well_known_ports.port_base);
  DDS_DomainParticipantQos_finalize(&defaults);
  return base;
}

// A participant's GUID prefix, and its text as the log lines print it ("host app instance").
MIGRtpsGuidPrefix prefixOf(DDS_DomainParticipant *p) {
  MIGRtpsGuid g{};
  EXPECT_TRUE(PRESParticipant_getGuid(p->_presentation._presentationParticipant, &g));
  return g.prefix;
}
std::string wordsOf(const MIGRtpsGuidPrefix &prefix) {
  char text[64];
  std::snprintf(text, sizeof text, "%x %x %x", prefix.hostId, prefix.appId, prefix.instanceId);
  return text;
}
// The sides tell each other their prefixes through the signal files.
void givePrefix(const SignalFiles &x, const char *name, DDS_DomainParticipant *p) {
  const std::string part = x.path(name) + ".part";
  std::ofstream(part) << wordsOf(prefixOf(p)) << "\n";
  std::rename(part.c_str(), x.path(name).c_str());
}
bool readPrefix(const SignalFiles &x, const char *name, MIGRtpsGuidPrefix *prefix) {
  if (!x.await(name)) return false;
  std::ifstream in(x.path(name));
  in >> std::hex >> prefix->hostId >> prefix->appId >> prefix->instanceId;
  return static_cast<bool>(in);
}
DDS_GUID_t octetGuid(const MIGRtpsGuidPrefix &prefix, MIGRtpsObjectId objectId = 0x000001C1u) {
  const MIGRtpsGuid g = {prefix, objectId};
  DDS_GUID_t out{};
  PRESOctetGuid_fromRtpsGuid(&out, &g);
  return out;
}

// Whether one line of a log names local as the local participant, remote as the remote one and
// holds text.
bool loggedAt(const std::string &log, const MIGRtpsGuidPrefix &local, const MIGRtpsGuidPrefix &remote,
              const std::string &text) {
  const std::string l = "[Local Participant: " + wordsOf(local), r = "[Remote Participant: " + wordsOf(remote);
  std::stringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(l) != std::string::npos && line.find(r) != std::string::npos &&
        line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

SecuritySuiteControl *suiteControl() {
  void *library = dlopen(kSuiteLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) library = dlopen(kSuiteLibrary, RTLD_NOW);
  if (library == nullptr) return nullptr;
  auto fn = reinterpret_cast<SecuritySuiteControlFunction>(dlsym(library, "korvane_test_security_suite_control"));
  return fn != nullptr ? fn() : nullptr;
}

DDS_Topic *topic(DDS_DomainParticipant *p, const char *name) {
  return DDS_DomainParticipant_create_topic(p, name, LotStateTypeSupport_get_type_name(), &DDS_TOPIC_QOS_DEFAULT,
                                            nullptr, DDS_STATUS_MASK_NONE);
}
DDS_DataWriter *writer(DDS_DomainParticipant *p, const char *topicName) {
  DDS_Topic *t = topic(p, topicName);
  if (t == nullptr) return nullptr;
  DDS_DataWriterQos qos;
  DDS_DataWriterQos_initialize(&qos);
  qos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  qos.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDS_DataWriter *w = DDS_DomainParticipant_create_datawriter(p, t, &qos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataWriterQos_finalize(&qos);
  return w;
}
DDS_DataReader *reader(DDS_DomainParticipant *p, const char *topicName) {
  DDS_Topic *t = topic(p, topicName);
  if (t == nullptr) return nullptr;
  DDS_DataReaderQos qos;
  DDS_DataReaderQos_initialize(&qos);
  qos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  qos.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDS_DataReader *r = DDS_DomainParticipant_create_datareader(p, DDS_Topic_as_topicdescription(t), &qos, nullptr,
                                                             DDS_STATUS_MASK_NONE);
  DDS_DataReaderQos_finalize(&qos);
  return r;
}
int matchedReaders(DDS_DataWriter *w) {
  DDS_PublicationMatchedStatus s;
  return DDS_DataWriter_get_publication_matched_status(w, &s) == DDS_RETCODE_OK ? s.current_count : -1;
}
int matchedWriters(DDS_DataReader *r) {
  DDS_SubscriptionMatchedStatus s;
  return DDS_DataReader_get_subscription_matched_status(r, &s) == DDS_RETCODE_OK ? s.current_count : -1;
}
// Takes what the reader holds: each lot id and whether its recipe was the one expected.
void takeLots(DDS_DataReader *r, std::vector<int> *ids, const char *recipe, int *wrongRecipes) {
  takeValidLots(r, [&](const LotState &lot) {
    ids->push_back(lot.lotID);
    if (lot.recipe == nullptr || std::strcmp(lot.recipe, recipe) != 0) ++*wrongRecipes;
  });
}
void deleteAll(DDS_DomainParticipantFactory *factory, DDS_DomainParticipant *p) {
  EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory, p), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
}

// ---------------------------------------------------------------------------------------------
// B: "bob" takes the secure lots; "mallory" matches nothing.
// ---------------------------------------------------------------------------------------------

std::string &childName() {
  static std::string name;
  return name;
}
// Whether B runs beside the hostile C: RTPS messages go unprotected, and B takes 10 more lots
// once C has done its worst.
bool &besideHostile() {
  static bool hostile = false;
  return hostile;
}

// What a child side runs with: its log going to a file of the signal directory, the factory, and
// the suite's control, told the token marker and to match remote participants.
struct ChildSide {
  FILE *log = nullptr;
  DDS_DomainParticipantFactory *factory = nullptr;
  SecuritySuiteControl *control = nullptr;
};
void startSide(const SignalFiles &x, const char *logName, ChildSide *side) {
  side->log = logToFile(x.path(logName));
  ASSERT_NE(side->log, nullptr);
  side->factory = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(side->factory, nullptr);
  side->control = suiteControl();
  ASSERT_NE(side->control, nullptr);
  std::snprintf(side->control->tokenMarker, sizeof side->control->tokenMarker, "%s", kTokenMarker);
  side->control->matchRemoteParticipants = 1;
}
// Ends a child side: its participant goes, its log file is closed and holds no secret, and the
// side gives done.
void endSide(const SignalFiles &x, const ChildSide &side, DDS_DomainParticipant *p, const char *logName, char letter,
             const char *done) {
  deleteAll(side.factory, p);
  ZOVA_Config_Logger_set_output_file(ZOVA_Config_Logger_get_instance(), nullptr);
  std::fclose(side.log);
  expectNoSecret(fileText(x.path(logName)), letter);
  x.give(done);
}

void readerSide() {
  const SignalFiles &x = childSignals();
  const std::string name = childName();
  ChildSide side;
  ASSERT_NO_FATAL_FAILURE(startSide(x, "b.log", &side));
  DDS_DomainParticipantFactory *factory = side.factory;
  SecuritySuiteControl *control = side.control;
  const bool hostile = besideHostile();
  control->participantFlags[2] = hostile ? 0 : 1;  // RTPS messages protected
  DDS_DomainParticipant *b = createParticipant(factory, name.c_str());
  ASSERT_NE(b, nullptr);
  givePrefix(x, "b.guid", b);
  DDS_DataReader *secure = reader(b, "SecureLots");
  DDS_DataReader *denied = reader(b, "DeniedLots");
  ASSERT_NE(secure, nullptr);
  ASSERT_NE(denied, nullptr);
  say('B', "\"%s\" reads \"SecureLots\" and \"DeniedLots\"", name.c_str());
  x.give("b.ready");
  std::vector<int> ids, deniedIds;
  int wrong = 0, wrongDenied = 0;
  if (name == "bob") {
    EXPECT_TRUE(pollUntil([&] {
      takeLots(secure, &ids, kSecureRecipe, &wrong);
      return ids.size() >= static_cast<size_t>(kLots);
    }));
    EXPECT_EQ(ids.size(), static_cast<size_t>(kLots));
    EXPECT_EQ(wrong, 0);
    // Beside C, B ends a handshake with C too.
    EXPECT_EQ(seen(control->authenticated), hostile ? 2 : 1) << "B ends its handshake with A once";
    EXPECT_GE(seen(control->payloadsDecoded), kLots);
    if (!hostile) {
      // Participant tokens go only where RTPS messages are protected.
      EXPECT_GE(seen(control->cryptoTokensReceived), 1) << "A's participant crypto tokens";
      EXPECT_GT(seen(control->messagesDecoded), 0);
    }
    EXPECT_EQ(seen(control->messagesRefused), 0);
    say('B', "took %zu lots on \"SecureLots\", %d with another recipe; handshakes ended: %d; payloads decoded: %d",
        ids.size(), wrong, seen(control->authenticated), seen(control->payloadsDecoded));
    x.give("b.took");
    if (hostile) {
      EXPECT_TRUE(pollUntil([&] {
        takeLots(secure, &ids, kSecureRecipe, &wrong);
        return ids.size() >= static_cast<size_t>(2 * kLots);
      }));
      EXPECT_EQ(ids.size(), static_cast<size_t>(2 * kLots));
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(seen(control->authenticated), 2);
      say('B', "took %zu lots in all after C's messages, %d with another recipe", ids.size(), wrong);
      x.give("b.took2");
    }
  } else {
    // A refuses this identity: nothing matches, nothing arrives.
    ASSERT_TRUE(x.await("a.done"));
    takeLots(secure, &ids, kSecureRecipe, &wrong);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(matchedWriters(secure), 0);
    EXPECT_EQ(seen(control->authenticated), 0);
    say('B', "\"%s\" matched %d writers and took %zu lots on \"SecureLots\"", name.c_str(), matchedWriters(secure),
        ids.size());
  }
  ASSERT_TRUE(x.await("a.done"));
  takeLots(denied, &deniedIds, kDeniedRecipe, &wrongDenied);
  EXPECT_TRUE(deniedIds.empty());
  EXPECT_EQ(matchedWriters(denied), 0);
  say('B', "took %zu lots on \"DeniedLots\", matched writers: %d", deniedIds.size(), matchedWriters(denied));
  endSide(x, side, b, "b.log", 'B', "b.done");
}

TEST(SecurityDemoChild, DISABLED_ReaderInTheChild) { readerSide(); }

KORVANE_CHILD_MODE(security_reader) {
  if (argc < 2) return 2;
  if (!dieWithParent()) return 3;
  childSignals().directory = argv[0];
  childName() = argv[1];
  besideHostile() = argc > 2 && std::strcmp(argv[2], "hostile") == 0;
  return runChildSide("security-reader", "SecurityDemoChild.DISABLED_ReaderInTheChild");
}

// ---------------------------------------------------------------------------------------------
// C: "carol", authenticated like the others, sends A what no honest peer sends.
// ---------------------------------------------------------------------------------------------

// A generic message on one of C's built-in writers (that road stamps no identity), with one data
// holder of one property: a handshake step, or crypto tokens when step is null.
void sendGenericMessage(DDS_DomainParticipant *c, bool volatileSecure, const char *classId, const DDS_GUID_t &source,
                        const DDS_GUID_t &destination, const DDS_GUID_t &destinationEndpoint, const char *step,
                        const DDS_GUID_t *sourceEndpoint = nullptr) {
  DDS_DataWriter *w = DDS_DomainParticipant_get_builtin_datawriterI(
      c, volatileSecure ? "DCPSParticipantVolatileMessageSecure" : "DCPSParticipantStatelessMessage",
      volatileSecure ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
  ASSERT_NE(w, nullptr);
  writeForgedGenericMessage(w, classId, source, destination, destinationEndpoint, step, sourceEndpoint);
}

// The datagram of one DATA from C's stateless writer to A's stateless reader, built by the
// message generator under C's prefix: a generic message whose data holder count is 2^31, which no
// message of the datagram's size can hold.
std::vector<char> oversizedHolderCountDatagram(const MIGRtpsGuidPrefix &carol, const MIGRtpsGuidPrefix &alice) {
  std::string payload = oversizedHolderCountPayload(octetGuid(carol), octetGuid(alice));

  SenderCapture capture;
  if (!capture.ok()) return {};
  REDAWorker *worker = capture.worker();
  MIGGenerator *generator =
      MIGGenerator_new(carol.hostId, carol.appId, carol.instanceId, capture.sender(), nullptr, nullptr,
                       capture.factory());
  if (generator == nullptr) return {};
  MIGGeneratorSerializedData data[2] = {};
  data[1].buffer = {static_cast<int32_t>(payload.size()), payload.data()};
  MIGGeneratorSample sample{};
  const REDASequenceNumber sn = {0, 7};
  const MIGRtpsGuid reader = {alice, 0x000201C4u};  // the stateless reader
  std::vector<char> datagram;
  if (MIGGeneratorSample_set(&sample, &sn, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0x05, 0, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, data) == 1 &&
      MIGGenerator_beginMessage(generator, 1, nullptr, capture.destination(), 1, 0, nullptr, worker) == 1 &&
      MIGGenerator_addData(generator, nullptr, &reader, 0x000201C3u, &sample, 1, worker) == 1 &&
      MIGGenerator_finishMessage(generator, worker) == 1) {
    const std::vector<CapturedMessage> sent = capture.messages();
    if (sent.size() == 1) datagram = sent[0].bytes;
  }
  MIGGenerator_delete(generator, worker);
  return datagram;
}

void hostileSide() {
  const SignalFiles &x = childSignals();
  ChildSide side;
  ASSERT_NO_FATAL_FAILURE(startSide(x, "c.log", &side));
  DDS_DomainParticipantFactory *factory = side.factory;
  SecuritySuiteControl *control = side.control;
  const uint32_t base = portBase(factory);
  DDS_DomainParticipant *c = createParticipant(factory, "carol");
  ASSERT_NE(c, nullptr);
  MIGRtpsGuidPrefix alice{}, bob{};
  ASSERT_TRUE(readPrefix(x, "a.guid", &alice));
  ASSERT_TRUE(readPrefix(x, "b.guid", &bob));
  const MIGRtpsGuidPrefix carol = prefixOf(c);
  givePrefix(x, "c.guid", c);
  ASSERT_TRUE(pollUntil([&] { return seen(control->authenticated) >= 2; })) << "C authenticated with A and B";
  say('C', "\"carol\" authenticated with A and B");
  ASSERT_TRUE(x.await("a.counted"));

  const DDS_GUID_t aliceGuid = octetGuid(alice), bobGuid = octetGuid(bob), carolGuid = octetGuid(carol);
  const DDS_GUID_t noEndpoint{};
  const DDS_GUID_t missingEndpoint = octetGuid(alice, 0x00007702u);
  // A writer of C's (a keyed user writer's object id) sending tokens to a reader A does not have.
  const DDS_GUID_t carolWriter = octetGuid(carol, 0x00000102u), missingReader = octetGuid(alice, 0x00007707u);
  ASSERT_NO_FATAL_FAILURE(sendGenericMessage(c, false, "dds.sec.auth", carolGuid, aliceGuid, noEndpoint, "bogus"));
  ASSERT_NO_FATAL_FAILURE(sendGenericMessage(c, false, "dds.sec.auth", bobGuid, aliceGuid, noEndpoint, "final"));
  ASSERT_NO_FATAL_FAILURE(sendGenericMessage(c, true, "dds.sec.datawriter_crypto_tokens", carolGuid, aliceGuid,
                                             missingEndpoint, nullptr));
  ASSERT_NO_FATAL_FAILURE(sendGenericMessage(c, true, "dds.sec.datawriter_crypto_tokens", carolGuid, aliceGuid,
                                             missingReader, nullptr, &carolWriter));
  const std::vector<char> datagram = oversizedHolderCountDatagram(carol, alice);
  ASSERT_FALSE(datagram.empty()) << "the generator made no datagram";
  ASSERT_NO_FATAL_FAILURE(sendToLoopback(datagram, static_cast<uint16_t>(base + 10)));  // A: participant index 0
  say('C', "sent A a garbage handshake, one in B's name, crypto tokens for a missing endpoint and a datagram of "
           "2^31 data holders (%zu octets)",
      datagram.size());
  x.give("c.sent");
  ASSERT_TRUE(x.await("a.done"));
  endSide(x, side, c, "c.log", 'C', "c.done");
}

TEST(SecurityDemoChild, DISABLED_HostileInTheChild) { hostileSide(); }

KORVANE_CHILD_MODE(security_hostile) {
  if (argc < 1) return 2;
  if (!dieWithParent()) return 3;
  childSignals().directory = argv[0];
  return runChildSide("security-hostile", "SecurityDemoChild.DISABLED_HostileInTheChild");
}

// The content of a message the suite protected (the RTPS header, SRTPS_PREFIX, SEC_BODY,
// SRTPS_POSTFIX), its mask undone: the INFO_SRC and the submessages. False for another form.
bool reverseMessage(const std::string &message, std::string *content) {
  constexpr size_t kHeader = 20;
  if (message.size() < kHeader + 12 + 4 || message.compare(0, 4, "RTPS") != 0) return false;
  size_t at = kHeader;
  if (static_cast<uint8_t>(message[at]) != 0x33) return false;
  const auto length = [&](size_t p) {
    return static_cast<size_t>(static_cast<uint8_t>(message[p + 2])) |
           static_cast<size_t>(static_cast<uint8_t>(message[p + 3])) << 8;
  };
  at += 4 + length(at);
  if (at + 4 > message.size() || static_cast<uint8_t>(message[at]) != 0x30) return false;
  const size_t body = length(at);
  if (at + 4 + body > message.size()) return false;
  content->assign(message, at + 4, body);
  for (char &c : *content) c = static_cast<char>(c ^ 0xA5);
  return true;
}

// ---------------------------------------------------------------------------------------------
// A: "alice" writes, in the test.
// ---------------------------------------------------------------------------------------------

class SecurityDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    ASSERT_NO_FATAL_FAILURE(makeSignalDirectory("/tmp/korvane-security-XXXXXX", signals_.directory));
  }
  void TearDown() override {
    if (child_ > 0) killChild(child_);
    if (hostile_ > 0) killChild(hostile_);
    removeSignalDirectory(signals_.directory, kSignalNames);
  }

  // Runs A against a child of identity name; delivered tells whether B is to take the lots.
  void run(const char *name, bool delivered) {
    const std::string logPath = signals_.path("a.log");
    FILE *log = logToFile(logPath);
    ASSERT_NE(log, nullptr);
    DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory, nullptr);
    SecuritySuiteControl *control = suiteControl();
    ASSERT_NE(control, nullptr);
    *control = SecuritySuiteControl{};
    std::snprintf(control->tokenMarker, sizeof control->tokenMarker, "%s", kTokenMarker);
    control->matchRemoteParticipants = 1;
    control->participantFlags[2] = 1;  // RTPS messages protected
    DDS_DomainParticipant *a = createParticipant(factory, "alice");
    ASSERT_NE(a, nullptr);
    DDS_DataWriter *secure = writer(a, "SecureLots");
    DDS_DataWriter *denied = writer(a, "DeniedLots");
    ASSERT_NE(secure, nullptr);
    ASSERT_NE(denied, nullptr);
    say('A', "\"alice\" writes \"SecureLots\" and \"DeniedLots\"");

    child_ = spawnChild("security_reader", {signals_.directory, name});
    ASSERT_GT(child_, 0);
    say('A', "started B as \"%s\"", name);
    ASSERT_TRUE(signals_.await("b.ready"));
    if (delivered) {
      ASSERT_TRUE(pollUntil([&] { return matchedReaders(secure) == 1; })) << fileText(logPath);
      say('A', "B's reader of \"SecureLots\" matched after %d handshake(s) ended", seen(control->authenticated));
    } else {
      ASSERT_TRUE(pollUntil([&] { return seen(control->refusedIdentities) >= 1; })) << fileText(logPath);
      std::this_thread::sleep_for(std::chrono::seconds(2));
      EXPECT_EQ(matchedReaders(secure), 0);
      say('A', "refused %d identity; matched readers of \"SecureLots\": %d", seen(control->refusedIdentities),
          matchedReaders(secure));
    }
    LotState lot;
    ASSERT_TRUE(LotState_initialize(&lot));
    for (int id = 1; id <= kLots; ++id) {
      lot.lotID = id;
      DDS_String_replace(&lot.recipe, kSecureRecipe);
      EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(secure, nullptr, nullptr, &lot, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
      DDS_String_replace(&lot.recipe, kDeniedRecipe);
      EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(denied, nullptr, nullptr, &lot, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
    }
    LotState_finalize(&lot);
    say('A', "wrote lotIDs 1-%d on both topics", kLots);
    if (delivered) {
      EXPECT_TRUE(signals_.await("b.took"));
      EXPECT_EQ(seen(control->authenticated), 1) << "A ends its handshake with B once";
      EXPECT_GE(seen(control->payloadsEncoded), kLots);
      EXPECT_GE(seen(control->cryptoTokensReceived), 1) << "B's participant crypto tokens";
      EXPECT_GT(seen(control->messagesEncoded), 0);
      EXPECT_EQ(seen(control->messagesRefused), 0);
      say('A', "crypto tokens made %d, received %d; RTPS messages protected %d, unprotected %d",
          seen(control->cryptoTokensMade), seen(control->cryptoTokensReceived), seen(control->messagesEncoded),
          seen(control->messagesDecoded));
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      EXPECT_EQ(seen(control->authenticated), 0);
    }
    EXPECT_EQ(matchedReaders(denied), 0);
    EXPECT_GE(seen(control->deniedEndpoints), delivered ? 1 : 0);
    say('A', "matched readers of \"DeniedLots\": %d; remote endpoints refused for their topic: %d",
        matchedReaders(denied), seen(control->deniedEndpoints));
    signals_.give("a.done");
    EXPECT_TRUE(signals_.await("b.done"));
    const int childStatus = waitChild(child_, kWait);
    child_ = -1;
    EXPECT_EQ(childStatus, 0) << "B failed";
    say('A', "B ended with %d", childStatus);
    deleteAll(factory, a);
    ZOVA_Config_Logger_set_output_file(ZOVA_Config_Logger_get_instance(), nullptr);
    std::fclose(log);
    expectNoSecret(fileText(logPath), 'A');
    std::remove(logPath.c_str());
  }

  // A and B run while C, authenticated like them, sends A a handshake with a garbage token, one
  // whose source names B, crypto tokens for an endpoint A lacks and a datagram of 2^31 data
  // holders. A drops each with a line of its own; B's state at A and the suite's counts stay, and
  // 10 more lots reach B.
  void runBesideHostile() {
    const std::string logPath = signals_.path("a.log");
    FILE *log = logToFile(logPath, true);
    ASSERT_NE(log, nullptr);
    DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory, nullptr);
    SecuritySuiteControl *control = suiteControl();
    ASSERT_NE(control, nullptr);
    *control = SecuritySuiteControl{};
    std::snprintf(control->tokenMarker, sizeof control->tokenMarker, "%s", kTokenMarker);
    control->matchRemoteParticipants = 1;
    DDS_DomainParticipant *a = createParticipant(factory, "alice");
    ASSERT_NE(a, nullptr);
    const MIGRtpsGuidPrefix alice = prefixOf(a);
    givePrefix(signals_, "a.guid", a);
    DDS_DataWriter *secure = writer(a, "SecureLots");
    ASSERT_NE(secure, nullptr);
    child_ = spawnChild("security_reader", {signals_.directory, "bob", "hostile"});
    ASSERT_GT(child_, 0);
    hostile_ = spawnChild("security_hostile", {signals_.directory});
    ASSERT_GT(hostile_, 0);
    say('A', "started B as \"bob\" and C as \"carol\"");
    MIGRtpsGuidPrefix bob{};
    ASSERT_TRUE(readPrefix(signals_, "b.guid", &bob));
    ASSERT_TRUE(signals_.await("b.ready"));
    ASSERT_TRUE(pollUntil([&] { return matchedReaders(secure) == 1 && seen(control->authenticated) >= 2; }))
        << seen(control->authenticated) << "\n"
        << fileText(logPath);
    const auto writeLots = [&](int first) {
      LotState lot;
      ASSERT_TRUE(LotState_initialize(&lot));
      for (int id = first; id < first + kLots; ++id) {
        lot.lotID = id;
        DDS_String_replace(&lot.recipe, kSecureRecipe);
        EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(secure, nullptr, nullptr, &lot, &DDS_HANDLE_NIL),
                  DDS_RETCODE_OK);
      }
      LotState_finalize(&lot);
    };
    ASSERT_NO_FATAL_FAILURE(writeLots(1));
    ASSERT_TRUE(signals_.await("b.took"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int32_t authenticated = seen(control->authenticated), handshakes = seen(control->handshakes);
    const int32_t identities = seen(control->identityHandles), refused = seen(control->refusedIdentities);
    say('A', "B took 10 lots; handshakes ended %d, handshake steps %d, identities %d", authenticated, handshakes,
        identities);
    signals_.give("a.counted");
    ASSERT_TRUE(signals_.await("c.sent"));
    std::this_thread::sleep_for(std::chrono::seconds(1));

    EXPECT_EQ(seen(control->authenticated), authenticated);
    EXPECT_EQ(seen(control->handshakes), handshakes);
    EXPECT_EQ(seen(control->identityHandles), identities);
    EXPECT_EQ(seen(control->refusedIdentities), refused);
    EXPECT_EQ(matchedReaders(secure), 1);
    MIGRtpsGuidPrefix carol{};
    ASSERT_TRUE(readPrefix(signals_, "c.guid", &carol));
    const auto logged = [&] {
      std::fflush(log);
      return fileText(logPath);
    };
    // Every drop has its line by the time the datagram's, sent last, is there.
    EXPECT_TRUE(pollUntil([&] {
      return logged().find("for reader 0x000201C4: serialized sample cannot be read") != std::string::npos;
    }));
    const std::string text = logged();
    EXPECT_TRUE(loggedAt(text, alice, bob,
                         "security: dropped handshake message: its writer belongs to participant " + wordsOf(carol)))
        << text;
    EXPECT_TRUE(loggedAt(text, alice, carol,
                         "security: ignoring received handshake (already authenticated, no secondary "
                         "authentication in progress)"))
        << text;
    EXPECT_TRUE(loggedAt(text, alice, carol,
                         "security: ignoring crypto tokens whose sender is neither a datawriter nor a datareader"))
        << text;
    EXPECT_TRUE(loggedAt(text, alice, carol, "security: destination endpoint of crypto tokens no longer exists"))
        << text;
    EXPECT_NE(text.find("for reader 0x000201C4: serialized sample cannot be read"), std::string::npos) << text;
    EXPECT_EQ(text.find("!precondition"), std::string::npos) << text;
    say('A', "dropped each of C's messages with its line; B still matched, the suite's counts unchanged");

    ASSERT_NO_FATAL_FAILURE(writeLots(kLots + 1));
    EXPECT_TRUE(signals_.await("b.took2"));
    say('A', "wrote lotIDs %d-%d; B took them", kLots + 1, 2 * kLots);
    signals_.give("a.done");
    EXPECT_TRUE(signals_.await("b.done"));
    EXPECT_TRUE(signals_.await("c.done"));
    const int bStatus = waitChild(child_, kWait);
    child_ = -1;
    const int cStatus = waitChild(hostile_, kWait);
    hostile_ = -1;
    EXPECT_EQ(bStatus, 0) << "B failed";
    EXPECT_EQ(cStatus, 0) << "C failed";
    say('A', "B ended with %d, C with %d", bStatus, cStatus);
    deleteAll(factory, a);
    ZOVA_Config_Logger_set_output_file(ZOVA_Config_Logger_get_instance(), nullptr);
    std::fclose(log);
    expectNoSecret(fileText(logPath), 'A');
    std::remove(logPath.c_str());
  }

  SignalFiles signals_;
  pid_t child_ = -1;
  pid_t hostile_ = -1;
};

TEST_F(SecurityDemo, AliceAndBobExchangeSecureLotsUnreadableOnTheWire) {
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  DDS_DomainParticipantQos defaults;
  DDS_DomainParticipantQos_initialize(&defaults);
  ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory, &defaults), DDS_RETCODE_OK);
  const auto base = static_cast<uint32_t>(defaults.wire_protocol.rtps_well_known_ports.port_base);
  DDS_DomainParticipantQos_finalize(&defaults);
  WireCapture capture;
  std::string why = capture.prepare("korvane-security-");
  bool capturing = why.empty();
  if (capturing) {
    const WireCapture::Start started = capture.start(base, base + 20, &why);
    capturing = started == WireCapture::Start::CAPTURING;
    if (started == WireCapture::Start::FAILED) FAIL() << why;
  }
  ASSERT_NO_FATAL_FAILURE(run("bob", true));
  if (!capturing) GTEST_SKIP() << "the lots arrived; the wire not checked: " << why;
  std::string report;
  EXPECT_EQ(0, capture.stop(&report)) << report;
  int status = 0;
  // The capture reads what goes in the clear: the participant announcements carry the identity
  // tokens.
  const size_t clear = capture.lines("frame contains \"test:identity\"", &status).size();
  EXPECT_EQ(status, 0);
  EXPECT_GT(clear, 0u);
  EXPECT_EQ(capture.lines(std::string("frame contains \"") + kSecureRecipe + "\"", &status).size(), 0u);
  EXPECT_EQ(capture.lines(std::string("frame contains \"") + kDeniedRecipe + "\"", &status).size(), 0u);
  // The protected messages, reversed: their INFO_SRC's unused octets 4-7 are zero, the discovery
  // inside names both topics, and neither recipe shows (the secure payloads stay transformed, the
  // denied topic's samples were never sent).
  std::vector<std::string> payloads;
  {
    std::stringstream out(
        capture.dissect({"-Y", "rtps.sm.id == 0x33", "-T", "fields", "-e", "udp.payload"}, "frames.log", &status));
    EXPECT_EQ(status, 0);
    for (std::string line; std::getline(out, line);) {
      if (!line.empty()) payloads.push_back(line);
    }
  }
  size_t reversed = 0, zeroInfoSource = 0, namingDenied = 0, secureText = 0, deniedText = 0;
  for (const std::string &hexText : payloads) {
    std::string bytes;
    for (size_t k = 0; k + 1 < hexText.size(); k += 2) {
      if (hexText[k] == ':') ++k;
      if (k + 1 >= hexText.size()) break;
      bytes.push_back(static_cast<char>(std::strtoul(hexText.substr(k, 2).c_str(), nullptr, 16)));
    }
    std::string content;
    if (!reverseMessage(bytes, &content)) continue;
    ++reversed;
    if (content.size() >= 24 && content[0] == 0x0C && content.compare(4, 4, std::string(4, '\0')) == 0) {
      ++zeroInfoSource;
    }
    namingDenied += content.find("DeniedLots") != std::string::npos ? 1 : 0;
    secureText += content.find(kSecureRecipe) != std::string::npos ? 1 : 0;
    deniedText += content.find(kDeniedRecipe) != std::string::npos ? 1 : 0;
  }
  EXPECT_GT(reversed, 0u) << payloads.size() << " protected frames";
  EXPECT_EQ(zeroInfoSource, reversed);
  EXPECT_GT(namingDenied, 0u);
  EXPECT_EQ(secureText, 0u) << "the secure recipe is readable on the wire";
  EXPECT_EQ(deniedText, 0u) << "the denied topic's samples were sent";
  say('A',
      "capture: %zu frames in the clear carry an identity token; %zu protected messages reversed, %zu with INFO_SRC "
      "octets 4-7 zero, %zu naming \"DeniedLots\"; the secure recipe in %zu, the denied one in %zu",
      clear, reversed, zeroInfoSource, namingDenied, secureText, deniedText);
}

TEST_F(SecurityDemo, MalloryIsRefusedAndMatchesNothing) { ASSERT_NO_FATAL_FAILURE(run("mallory", false)); }

TEST_F(SecurityDemo, HostileMessagesOfAThirdPeerChangeNothingWhileAliceAndBobRun) {
  ASSERT_NO_FATAL_FAILURE(runBesideHostile());
}

}  // namespace
}  // namespace korvane::test
