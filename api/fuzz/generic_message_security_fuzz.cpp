// Participant generic messages of every class through the dispatcher of a real secured
// participant, "alice", whose security suite (the test suite, compiled into this program and
// named by its create function's address) authenticated a second participant of the process,
// "bob": the messages reach the presentation participant's handshake, authentication-request and
// crypto-token handling and, through the participant's security forwarders, the suite. Whatever
// the messages hold, alice keeps bob discovered (an authentication request of his may begin a
// second authentication, which the suite may refuse, beside the one that stands), no handshake
// that ended is undone, and no precondition fails.
// Input: per message, one byte of class (low 3 bits: 0 handshake, 1 authentication request,
// 2 participant, 3 datawriter, 4 datareader crypto tokens, otherwise the text that follows), one
// byte naming the source and the writer that delivered it (bits 0-1 source: bob, alice, none,
// an unknown prefix; bits 2-3 writer: bob's stateless, bob's volatile secure, carol's unknown one,
// none; bit 4 the destination is no one in particular), four bytes of destination endpoint object
// id, four of source endpoint object id (1 and 2 name the matched endpoints: alice's writer and
// reader as destination, bob's reader and writer as source), one of data holder count (low 2 bits), and per holder a
// class id, then up to three properties and one binary property, each text one byte of length
// and that many bytes.
// KORVANE_FUZZ_TEST_FIXTURES: the participant factory's test fixtures and the test suite.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_builtin_channel.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/types/lot_state_type.h"
#include "korvane/dds.h"
#include "korvane/dds_generic_message.h"
#include "korvane/dds_instance_handle_seq.h"
#include "korvane/dds_participant_discovered.h"
#include "korvane/dds_data_writer_matched.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_string.h"
#include "platform/log.h"
#include "presentation/participant/participant_config.h"
#include "testsupport/test_ports.h"

// The test security suite, compiled in: its create function lies in this program's code, where an
// address set in code may point.
#include "api/tests/plugins/security_suite.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

using korvane::test::seen;

void require(bool condition) {
  if (!condition) std::abort();
}

// Precondition lines, from any thread: endpoint crypto tokens are handled on the participant's
// event thread.
std::atomic<int> g_preconditions{0};
int countPrecondition(const char *text) {
  if (std::strstr(text, "!precondition") != nullptr) g_preconditions.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

DDS_DomainParticipant *g_alice = nullptr;
DDS_DomainParticipant *g_bob = nullptr;
MIGRtpsGuidPrefix g_alicePrefix{}, g_bobPrefix{};
// The object ids of alice's writer and reader and of bob's reader and writer, matched in pairs.
uint32_t g_aliceWriter = 0, g_aliceReader = 0, g_bobReader = 0, g_bobWriter = 0;

uint32_t objectIdOf(DDS_Entity *entity) {
  const DDS_InstanceHandle_t h = DDS_Entity_get_instance_handle(entity);
  require(h.isValid == 1);
  return static_cast<uint32_t>(h.keyHash[12]) << 24 | static_cast<uint32_t>(h.keyHash[13]) << 16 |
         static_cast<uint32_t>(h.keyHash[14]) << 8 | h.keyHash[15];
}
DDS_Topic *lotTopic(DDS_DomainParticipant *p) {
  require(LotStateTypeSupport_register_type(p, nullptr) == DDS_RETCODE_OK);
  DDS_Topic *t = DDS_DomainParticipant_create_topic(p, "SecureLots", LotStateTypeSupport_get_type_name(),
                                                    &DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  require(t != nullptr);
  return t;
}
DDS_DataWriter *lotWriter(DDS_DomainParticipant *p, DDS_Topic *t) {
  DDS_DataWriterQos qos;
  DDS_DataWriterQos_initialize(&qos);
  qos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  DDS_DataWriter *w = DDS_DomainParticipant_create_datawriter(p, t, &qos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataWriterQos_finalize(&qos);
  require(w != nullptr);
  return w;
}
DDS_DataReader *lotReader(DDS_DomainParticipant *p, DDS_Topic *t) {
  DDS_DataReaderQos qos;
  DDS_DataReaderQos_initialize(&qos);
  qos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  DDS_DataReader *r =
      DDS_DomainParticipant_create_datareader(p, DDS_Topic_as_topicdescription(t), &qos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataReaderQos_finalize(&qos);
  require(r != nullptr);
  return r;
}
SecuritySuiteControl *g_suite = nullptr;

MIGRtpsGuidPrefix prefixOf(DDS_DomainParticipant *p) {
  MIGRtpsGuid g{};
  require(PRESParticipant_getGuid(p->_presentation._presentationParticipant, &g) == 1);
  return g.prefix;
}

DDS_GUID_t octetGuid(const MIGRtpsGuidPrefix &prefix, uint32_t objectId) {
  DDS_GUID_t out{};
  const uint32_t words[4] = {prefix.hostId, prefix.appId, prefix.instanceId, objectId};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) out.value[4 * w + b] = static_cast<DDS_Octet>(words[w] >> (24 - 8 * b));
  }
  return out;
}

DDS_DomainParticipant *secured(DDS_DomainParticipantFactory *factory, uint32_t base, const char *identity) {
  DDS_DomainParticipantQos qos;
  korvane::test::initializeTestParticipantQos(&qos, factory, base);
  require(korvane::test::findPeersOnLoopback(&qos, 300000000));
  korvane::test::addTestParticipantProperty(&qos, "dds.domain_participant.auto_enable_builtin_entities", "true");
  korvane::test::addTestParticipantProperty(&qos, "com.qex.serv.load_plugin", "com.qex.serv.sec");
  require(DDS_PropertyQosPolicyHelper_add_pointer_property(
              &qos.property, "com.qex.serv.sec.create_function_ptr",
              reinterpret_cast<const void *>(&korvane_test_security_suite_create)) == DDS_RETCODE_OK);
  korvane::test::addTestParticipantProperty(&qos, "com.qex.serv.sec.identity", identity);
  korvane::test::addTestParticipantProperty(&qos, "dds.participant.discovery_config.disable_signature_validation",
                                            "true");
  DDS_DomainParticipant *p =
      DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DomainParticipantQos_finalize(&qos);
  return p;
}

// Reads a text of one byte of length; the rest of the input when it is shorter.
std::string text(const uint8_t *data, size_t size, size_t *at) {
  if (*at >= size) return "";
  const size_t length = data[(*at)++];
  const size_t take = length < size - *at ? length : size - *at;
  std::string t(reinterpret_cast<const char *>(data + *at), take);
  *at += take;
  return t.substr(0, t.find('\0'));
}
uint32_t word(const uint8_t *data, size_t size, size_t *at) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v = (v << 8) | (*at < size ? data[(*at)++] : 0);
  return v;
}

// The participants alice has discovered: bob alone.
DDS_Long discoveredByAlice() {
  DDS_InstanceHandleSeq handles;
  require(DDS_DomainParticipant_get_discovered_participants(g_alice, &handles) == DDS_RETCODE_OK);
  const DDS_Long n = DDS_InstanceHandleSeq_get_length(&handles);
  DDS_InstanceHandleSeq_finalize(&handles);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  char *started = getcwd(nullptr, 0);
  require(started != nullptr);
  korvane::test::enterEmptyProfileDirectory();
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  require(factory != nullptr);
  require(chdir(started) == 0);
  std::free(started);
  const uint32_t base = korvane::test::claimTestPorts(39000, 64, 16);
  require(base != 0);
  g_suite = korvane_test_security_suite_control();
  *g_suite = SecuritySuiteControl{};
  g_suite->matchRemoteParticipants = 1;
  g_alice = secured(factory, base, "alice");
  g_bob = secured(factory, base, "bob");
  require(g_alice != nullptr && g_bob != nullptr);
  g_alicePrefix = prefixOf(g_alice);
  g_bobPrefix = prefixOf(g_bob);
  DDS_Topic *aliceTopic = lotTopic(g_alice), *bobTopic = lotTopic(g_bob);
  DDS_DataWriter *aliceWriter = lotWriter(g_alice, aliceTopic);
  DDS_DataReader *aliceReader = lotReader(g_alice, aliceTopic);
  DDS_DataReader *bobReader = lotReader(g_bob, bobTopic);
  DDS_DataWriter *bobWriter = lotWriter(g_bob, bobTopic);
  g_aliceWriter = objectIdOf(&aliceWriter->_entity);
  g_aliceReader = objectIdOf(&aliceReader->_entity);
  g_bobReader = objectIdOf(&bobReader->_entity);
  g_bobWriter = objectIdOf(&bobWriter->_entity);
  // Each side ends its handshake with the other, and each writer matches the other's reader.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const auto matched = [](DDS_DataWriter *w) {
    DDS_PublicationMatchedStatus s;
    return DDS_DataWriter_get_publication_matched_status(w, &s) == DDS_RETCODE_OK ? s.current_count : -1;
  };
  while (seen(g_suite->authenticated) < 2 || matched(aliceWriter) != 2 || matched(bobWriter) != 2) {
    require(std::chrono::steady_clock::now() < until);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The lines from here on are counted, not shown (the participants' logger took the output over
  // when they were made).
  QEXLog_setOutputFunction(&countPrecondition);
  QEXLog_setPrintFunction(&countPrecondition);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 2048) return 0;
  static const char *const kClasses[] = {"dds.sec.auth", "com.qex.sec.auth.request",
                                         "dds.sec.participant_crypto_tokens",
                                         "dds.sec.datawriter_crypto_tokens", "dds.sec.datareader_crypto_tokens"};
  DDS_ParticipantGenericMessageSeq messages;
  DDS_SampleInfoSeq infos;
  size_t at = 0;
  DDS_Long n = 0;
  bool endpointTokens = false;
  constexpr DDS_Long kMost = 16;
  require(DDS_ParticipantGenericMessageSeq_ensure_length(&messages, kMost, kMost));
  require(DDS_SampleInfoSeq_ensure_length(&infos, kMost, kMost));
  while (at + 2 <= size && n < kMost) {
    const uint8_t kind = data[at++] & 7;
    endpointTokens = endpointTokens || kind == 3 || kind == 4;
    const uint8_t who = data[at++];
    DDS_ParticipantGenericMessage *m = DDS_ParticipantGenericMessageSeq_get_reference(&messages, n);
    DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&infos, n);
    ++n;
    const std::string classId = kind < 5 ? kClasses[kind] : text(data, size, &at);
    DDS_String_replace(&m->message_class_id, classId.c_str());
    const MIGRtpsGuidPrefix unknown = {0x0A0B0C0Du, 0x01020304u, 0x05060708u};
    const MIGRtpsGuidPrefix none{};
    const MIGRtpsGuidPrefix sources[4] = {g_bobPrefix, g_alicePrefix, none, unknown};
    const MIGRtpsGuidPrefix &source = sources[who & 3];
    // Object id 1 names alice's writer (destination) or bob's reader (source), 2 alice's reader
    // or bob's writer.
    uint32_t destinationObject = word(data, size, &at);
    uint32_t sourceObject = word(data, size, &at);
    if (destinationObject == 1 || destinationObject == 2) {
      destinationObject = destinationObject == 1 ? g_aliceWriter : g_aliceReader;
    }
    if (sourceObject == 1 || sourceObject == 2) sourceObject = sourceObject == 1 ? g_bobReader : g_bobWriter;
    m->message_identity.source_guid = octetGuid(source, 0x000001C1u);
    m->message_identity.sequence_number = n;
    m->destination_participant_key = (who & 16) != 0 ? DDS_GUID_t{} : octetGuid(g_alicePrefix, 0x000001C1u);
    m->destination_endpoint_key = octetGuid(g_alicePrefix, destinationObject);
    m->source_endpoint_key = octetGuid(source, sourceObject);
    const size_t holders = at < size ? (data[at++] & 3) : 0;
    require(DDS_DataHolderSeq_ensure_length(&m->message_data, static_cast<DDS_Long>(holders),
                                            static_cast<DDS_Long>(holders)));
    for (size_t h = 0; h < holders; ++h) {
      DDS_DataHolder *holder = DDS_DataHolderSeq_get_reference(&m->message_data, static_cast<DDS_Long>(h));
      DDS_String_replace(&holder->class_id, text(data, size, &at).c_str());
      const DDS_Long properties = at < size ? (data[at++] % 4) : 0;
      require(DDS_PropertySeq_ensure_length(&holder->properties, properties, properties));
      for (DDS_Long p = 0; p < properties; ++p) {
        DDS_Property_t *property = DDS_PropertySeq_get_reference(&holder->properties, p);
        DDS_String_replace(&property->name, text(data, size, &at).c_str());
        DDS_String_replace(&property->value, text(data, size, &at).c_str());
      }
      require(DDS_BinaryPropertySeq_ensure_length(&holder->binary_properties, 1, 1));
      DDS_BinaryProperty_t *binary = DDS_BinaryPropertySeq_get_reference(&holder->binary_properties, 0);
      DDS_String_replace(&binary->name, text(data, size, &at).c_str());
      const std::string value = text(data, size, &at);
      const auto length = static_cast<DDS_Long>(value.size());
      require(DDS_OctetSeq_ensure_length(&binary->value, length, length));
      for (DDS_Long k = 0; k < length; ++k) {
        *DDS_OctetSeq_get_reference(&binary->value, k) = static_cast<DDS_Octet>(value[static_cast<size_t>(k)]);
      }
    }
    // The writer that delivered it, as the sample information names it.
    const MIGRtpsGuidPrefix carol = {0x0C0A0C0Au, 1u, 2u};
    const uint32_t writerObject[4] = {0x000201C3u, 0xFF0202C3u, 0x000201C3u, 0u};
    const MIGRtpsGuidPrefix writers[4] = {g_bobPrefix, g_bobPrefix, carol, none};
    const int w = (who >> 2) & 3;
    info->valid_data = 1;
    info->instance_state = 1;
    if (w != 3) {
      const DDS_GUID_t writer = octetGuid(writers[w], writerObject[w]);
      std::memcpy(info->publication_handle.keyHash, writer.value, 16);
      info->publication_handle.length = 16;
      info->publication_handle.isValid = 1;
    }
  }
  if (n == 0) return 0;
  require(DDS_ParticipantGenericMessageSeq_set_length(&messages, n));
  require(DDS_SampleInfoSeq_set_length(&infos, n));
  const int32_t authenticated = seen(g_suite->authenticated);
  g_preconditions.store(0, std::memory_order_relaxed);
  (void)DDS_DomainParticipantGenericMessageDispatcher_dispatchSample(g_alice, nullptr, &messages, &infos);
  // Endpoint crypto tokens go on through the participant's event thread: a moment for it.
  if (endpointTokens) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A message may start a new authentication of bob, which the suite may refuse, but bob stays
  // discovered and authenticated at alice.
  require(discoveredByAlice() == 1);
  require(seen(g_suite->authenticated) >= authenticated);
  require(g_preconditions.load(std::memory_order_relaxed) == 0);
  return 0;
}
