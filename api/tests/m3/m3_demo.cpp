// Milestone M3: the function interface's conditions, wait sets, content-filtered readers, built-in
// entities, service-request channel, discovery access and QoS changes, between two processes.
// Process A creates a participant of domain 0 with its built-in entities on and the user data
// "A-1", the type "LotState", the topic "LotTopic" and a reliable KEEP_ALL writer; a child process
// B (this program again) creates its participant disabled, looks up its built-in readers, enables
// it and follows A through its built-in "DCPSParticipant" reader, a read condition, a query
// condition and a wait set, a content-filtered reader, the service-request channel, A's QoS
// changes and finally ignores A. Each prints its steps, prefixed "A:" or "B:". Built as
// <build>/api/m3_demo, run by CTest as api.m3.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_implicit.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/seq/builtin_topic_data_seq.h"
#include "api/tests/fixtures/participant_data_reader.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/fixtures/two_process_demo.h"
#include "api/tests/fixtures/typed_test_endpoints.h"
#include "korvane/dds_builtin_topic_data_seq.h"
#include "korvane/dds_condition.h"
#include "korvane/dds_content_filtered_topic.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_reader_remote_writers.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_data_writer_matched.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_instance_handle_seq.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_participant_content_filters.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_participant_discovered.h"
#include "korvane/dds_participant_discovery_control.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_implicit.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_participant_qos_change.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_protocol_status.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_read_condition.h"
#include "korvane/dds_service_request.h"
#include "korvane/dds_service_request_endpoints.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_subscriber_lookup.h"
#include "korvane/dds_subscription_builtin_topic.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_wait_set.h"
#include "presentation/reader/reader_remote_writer_queues.h"
#include "presentation/tests/pres_log_capture.h"
#include "testsupport/child_process.h"
#include "testsupport/proc_counters.h"

namespace korvane::test {
namespace {

constexpr const char *kTopic = "LotTopic";
// Used from both ends of the channel: A gets its built-in writer by this name, and B looks up its
// reader by it on the built-in subscriber. The two must stay the same name.
constexpr const char *kServiceRequestTopic = "DDSServiceRequest";
// Steps wait at most this long for the other side (milliseconds).
constexpr int kWait = 30000;
// Services no participant knows: each is dispatched with the unknown-service warning.
constexpr DDS_Long kCopiedService = 7;
// Sent only after B has narrowed its service filter to 1, so 8 does not pass it. It must differ
// from that filter value, or the request would be copied to B's reader and the NO_DATA check there
// would fail.
constexpr DDS_Long kFilteredService = 8;

using Clock = std::chrono::steady_clock;

// The attribute lets the compiler check the format, parameter 2, against the arguments from
// parameter 3 on. A literal percent sign therefore has to be doubled, as in the "lotID > %%0"
// message of contentFilter().
void say(char side, const char *format, ...) __attribute__((format(printf, 2, 3)));
void say(char side, const char *format, ...) {
  // Longer text is cut to 1023 characters, because vsnprintf keeps the last octet for the
  // terminator.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::printf("%c: %s\n", side, text);
  // Flushed line by line so that the output of the two processes interleaves in the order of the
  // steps, even into a pipe, and no line is lost when a process is killed.
  std::fflush(stdout);
}

const char *codeName(DDS_ReturnCode_t rc) {
  // Indexed by the numeric return code, so the order must follow the codes of the DDS standard: OK
  // is 0, ERROR 1, IMMUTABLE_POLICY 7, TIMEOUT 10, NO_DATA 11.
  static const char *const names[] = {"OK",      "ERROR",           "UNSUPPORTED",       "BAD_PARAMETER",
                                      "PRECONDITION_NOT_MET", "OUT_OF_RESOURCES", "NOT_ENABLED",
                                      "IMMUTABLE_POLICY", "INCONSISTENT_POLICY", "ALREADY_DELETED", "TIMEOUT",
                                      "NO_DATA", "ILLEGAL_OPERATION"};
  // As an unsigned value a negative code becomes very large, so the single comparison below turns
  // away codes on both sides of the table.
  const auto i = static_cast<size_t>(rc);
  return i < sizeof names / sizeof names[0] ? names[i] : "another code";
}

// Gives two lower-case digits per octet, so 16 octets become 32 characters. Handles are compared
// as such text throughout, which works because both processes write them with this one function.
std::string hex(const uint8_t *octets, size_t n) {
  std::string s;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", octets[i]);
    s += two;
  }
  return s;
}
// Only the 16 key octets go into the text; length and isValid do not. Two handles with the same
// octets therefore compare equal as text whatever those fields hold.
std::string handleText(const DDS_InstanceHandle_t &h) { return hex(h.keyHash, 16); }

// A built-in topic key as the instance handle it stands for (each word big-endian).
DDS_InstanceHandle_t handleOfKey(const DDS_BuiltinTopicKey_t &key) {
  DDS_InstanceHandle_t h = DDS_HANDLE_NIL;
  for (int w = 0; w < 4; ++w) {
    // Shifting, rather than copying the memory, gives the same octets on hosts of either byte
    // order. For w = 3 and a word 0x000001C1 the shifts 24, 16, 8 and 0 put 00 00 01 C1 into
    // octets 12 to 15.
    for (int b = 0; b < 4; ++b) h.keyHash[4 * w + b] = static_cast<unsigned char>(key.value[w] >> (24 - 8 * b));
  }
  h.length = 16;
  h.isValid = 1;
  return h;
}
// The inverse of handleText(), used by B for the handles it got on its command line. The result is
// marked valid even when the text is short or not hexadecimal; the text is not checked here.
DDS_InstanceHandle_t handleFromText(const std::string &text) {
  DDS_InstanceHandle_t h = DDS_HANDLE_NIL;
  // A pair is read only when both of its digits are there. With fewer than 32 characters the
  // octets left over keep their value from DDS_HANDLE_NIL, and an odd last digit is dropped.
  for (size_t i = 0; i < 16 && 2 * i + 1 < text.size(); ++i) {
    h.keyHash[i] = static_cast<unsigned char>(std::strtoul(text.substr(2 * i, 2).c_str(), nullptr, 16));
  }
  h.length = 16;
  h.isValid = 1;
  return h;
}
// The participant's entity id: 00 00 01 C1.
bool endsAsParticipant(const DDS_InstanceHandle_t &h) {
  return h.keyHash[12] == 0x00 && h.keyHash[13] == 0x00 && h.keyHash[14] == 0x01 && h.keyHash[15] == 0xC1;
}

std::string textOf(const DDS_OctetSeq &value) {
  // The sequence accessors take a non-const pointer. The cast is only for them: the octets are
  // read and not changed.
  DDS_OctetSeq &octets = const_cast<DDS_OctetSeq &>(value);
  std::string s;
  for (DDS_Long i = 0; i < DDS_OctetSeq_get_length(&octets); ++i) {
    s += static_cast<char>(*DDS_OctetSeq_get_reference(&octets, i));
  }
  return s;
}
void setText(DDS_OctetSeq *octets, const char *text) {
  // strlen leaves out the terminator, so "A-1" is stored as three octets. textOf() goes by the
  // sequence length and needs no terminator.
  const auto n = static_cast<DDS_Long>(std::strlen(text));
  // A failed assertion returns from this helper only. A caller that must not go on has to look for
  // the fatal failure itself, as participantQos() does.
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(octets, n, n));
  for (DDS_Long i = 0; i < n; ++i) *DDS_OctetSeq_get_reference(octets, i) = static_cast<DDS_Octet>(text[i]);
}

// Polls done() every 5 ms on the calling thread. The condition may run many times, so its side
// effects have to add up correctly over repeated calls, as in takeUntil(). The deadline is looked
// at only between calls: a condition that already holds succeeds even with a time of 0, and a slow
// one can overrun.
bool waitFor(const std::function<bool()> &done, int milliseconds = kWait) {
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The two sides signal each other with empty files in one directory.
struct Signals {
  // Both processes must hold the same directory; B gets it as its first argument. A signal stays
  // given once its file exists, so one given before the other side starts to wait is not lost. A
  // name can therefore mark only one event in a run.
  std::string directory;
  std::string path(const char *name) const { return directory + "/" + name; }
  // The temporary stream is closed at the end of the statement. The file's presence is the signal,
  // and its content is not read.
  void give(const char *name) const { std::ofstream(path(name)) << "1\n"; }
  bool await(const char *name, int milliseconds = kWait) const {
    return waitFor([&] { return access(path(name).c_str(), F_OK) == 0; }, milliseconds);
  }
};
// Listed in the order of the exchange and handed to removeSignalDirectory() at tear-down. A new
// signal has to be added here too, or the clean-up is not told of its file.
const char *const kSignalNames[] = {"b.ready",     "a.lots3",     "b.filter",  "a.lots10",  "b.filter17",
                                    "a.lots20",    "b.requests",  "a.request7", "b.request7", "a.dispose7",
                                    "b.filter1",   "a.request8",  "b.request8", "a.userdata2", "b.userdata2",
                                    "a.refused",   "b.ignored"};

// The participant QoS of both sides: domain 0's default ports with an automatic participant index,
// UDPv4 on the loopback interface only with the peer 127.0.0.1, the built-in entities on, the user
// data given and participant announcements every second.
void participantQos(DDS_DomainParticipantQos *qos, DDS_DomainParticipantFactory *factory, const char *userData) {
  // These defaults are fetched only for their port_base, which initializeTestParticipantQos()
  // takes as an argument. They are finalized again before the caller's QoS is filled in.
  DDS_DomainParticipantQos defaults;
  DDS_DomainParticipantQos_initialize(&defaults);
  ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory, &defaults), DDS_RETCODE_OK);
  const auto base = static_cast<uint32_t>(defaults.wire_protocol.rtps_well_known_ports.port_base);
  DDS_DomainParticipantQos_finalize(&defaults);
  ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(qos, factory, base));
  addTestParticipantProperty(qos, "dds.domain_participant.auto_enable_builtin_entities", "true");
  qos->transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
  static const char *const peers[] = {"builtin.udpv4://127.0.0.1"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&qos->discovery.initial_peers, peers, 1));
  // Durations are {seconds, nanoseconds}: the first announcements are spaced between 0.1 s and 0.3
  // s, so the two processes need not wait a full one-second period to find each other.
  qos->discovery_config.min_initial_participant_announcement_period = {0, 100000000};
  qos->discovery_config.max_initial_participant_announcement_period = {0, 300000000};
  qos->discovery_config.participant_liveliness_assert_period = {1, 0};
  ASSERT_NO_FATAL_FAILURE(setText(&qos->user_data.value, userData));
}

DDS_DomainParticipant *createParticipant(DDS_DomainParticipantFactory *factory, const char *userData) {
  DDS_DomainParticipantQos qos;
  // An assertion that fails in participantQos() returns only from there, so the fatal-failure
  // state is checked before creation. The result is null when either the QoS or the creation
  // failed, and callers assert on it.
  participantQos(&qos, factory, userData);
  DDS_DomainParticipant *p = nullptr;
  if (!::testing::Test::HasFatalFailure()) {
    p = DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
  }
  DDS_DomainParticipantQos_finalize(&qos);
  return p;
}

DDS_Topic *createLotTopic(DDS_DomainParticipant *p) {
  // Registration must come before the topic, which refers to the type by name. No name is given
  // here, so the type has to end up registered under the one that get_type_name() returns below.
  if (LotStateTypeSupport_register_type(p, nullptr) != DDS_RETCODE_OK) return nullptr;
  return DDS_DomainParticipant_create_topic(p, kTopic, LotStateTypeSupport_get_type_name(), &DDS_TOPIC_QOS_DEFAULT,
                                            nullptr, DDS_STATUS_MASK_NONE);
}

// The threads of the process before its participant, and back afterwards.
struct Threads {
  int before = 0;
  void note() {
    // A thread started and joined first, so that a sanitizer's own background thread is there
    // before the count.
    std::thread([] {}).join();
    // note() must run before the factory is first fetched. Otherwise threads started by the
    // middleware would be part of the count, and expectBack() could not tell that they had ended.
    before = threadCountSettledAt(threadCount());
  }
  // Meaningful only after deleteAll(), when the participant and the factory are gone. One thread
  // left running makes the count one higher than before, and the expectation fails.
  void expectBack(char side) const {
    const int after = threadCountSettledAt(before);
    EXPECT_EQ(after, before) << "threads back";
    say(side, "delete_contained_entities, delete_participant and finalize_instance: threads %d (before %d)", after,
        before);
  }
};

// Deletes everything in the participant, then the participant.
void deleteAll(DDS_DomainParticipantFactory *factory, DDS_DomainParticipant *p) {
  // The order is from the inside out, because DDS refuses to delete a participant that still has
  // entities. EXPECT rather than ASSERT lets the later steps run even after one failed.
  const DDS_ReturnCode_t contained = DDS_DomainParticipant_delete_contained_entities(p);
  EXPECT_EQ(contained, DDS_RETCODE_OK);
  const DDS_ReturnCode_t deleted = DDS_DomainParticipantFactory_delete_participant(factory, p);
  EXPECT_EQ(deleted, DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
}

// The reader's current count of matched writers; -1 when it cannot be read.
int matchedWriters(DDS_DataReader *reader) {
  DDS_SubscriptionMatchedStatus s;
  // -1 keeps a failed call apart from a true count of 0. The wait in ignoreA() for 0 matched
  // writers is thus not ended by an error.
  return DDS_DataReader_get_subscription_matched_status(reader, &s) == DDS_RETCODE_OK ? s.current_count : -1;
}

std::string lotIds(const std::vector<DDS_Long> &ids) {
  std::string s;
  // The separator goes in front of each id but the first: {6, 7} gives "6, 7", and an empty list
  // gives an empty string.
  for (DDS_Long id : ids) s += (s.empty() ? "" : ", ") + std::to_string(id);
  return s;
}

// The exchange's settings, given to the child on its command line.
struct Exchange {
  // The three handles below are 32-digit texts made by handleText(), in the form B compares with
  // what it discovers.
  Signals signals;
  std::string participantHandle;     // A's participant
  std::string writerHandle;          // A's LotTopic writer
  std::string requestWriterHandle;   // A's built-in service-request writer
};
// Carries the command line into the test body, which takes no arguments: the child mode fills this
// one object, and ReaderSide reads it through x_. It has to be filled before the child's test
// starts.
Exchange &childExchange() {
  static Exchange e;
  return e;
}

// ---------------------------------------------------------------------------------------------
// B: the reading side, in the child.
// ---------------------------------------------------------------------------------------------

class ReaderSide {
 public:
  void run();

 private:
  // The steps build on each other and run in this order. startDisabled() sets the factory, the
  // participant and the built-in entities; seeA() finds a_, which ignoreA() passes on;
  // conditions() makes the topic and subscriber that contentFilter() uses.
  void startDisabled();
  void seeA();
  void conditions();
  void contentFilter();
  void serviceRequests();
  void qosChanges();
  void ignoreA();

  // The LotState samples taken from reader (at most 100), in lotID order, until one of lastId.
  std::vector<DDS_Long> takeUntil(DDS_DataReader *reader, DDS_Long lastId);
  // The writers of other participants matched with reader (their handles as text).
  std::vector<std::string> remoteWritersOf(DDS_DataReader *reader);
  // Reads A's samples of "DCPSParticipant" and records their user data; true when one shows text.
  bool participantDataShows(const std::string &text);

  const Exchange &x_ = childExchange();
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipant *b_ = nullptr;
  DDS_Subscriber *builtin_ = nullptr;
  DDS_DataReader *participants_ = nullptr;
  DDS_Topic *topic_ = nullptr;
  DDS_Subscriber *subscriber_ = nullptr;
  DDS_DataReader *reader_ = nullptr;
  // Stays nil until seeA() finds A among the discovered participants.
  DDS_InstanceHandle_t a_ = DDS_HANDLE_NIL;
  // Gathers texts over the whole run. participantDataShows() takes samples out of the reader, so a
  // text that went by in an earlier call can be found only here.
  std::set<std::string> userDataSeen_;
};

void ReaderSide::startDisabled() {
  factory_ = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(factory_, nullptr);
  // The QoS is read first and written back with one field changed, so the factory's other policies
  // keep their values. The same copy serves again at the end of this method to switch the field
  // back.
  DDS_DomainParticipantFactoryQos fq;
  ASSERT_EQ(DDS_DomainParticipantFactory_get_qos(factory_, &fq), DDS_RETCODE_OK);
  fq.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  ASSERT_EQ(DDS_DomainParticipantFactory_set_qos(factory_, &fq), DDS_RETCODE_OK);
  b_ = createParticipant(factory_, "B-1");
  ASSERT_NE(b_, nullptr);
  const bool disabled = !DDS_Entity_is_enabled(&b_->_entity);
  EXPECT_TRUE(disabled);
  say('B', "participant created with the factory's autoenable_created_entities false: %s",
      disabled ? "disabled" : "enabled");

  // The look-up comes while the participant is still disabled and discovers nothing. The reader
  // therefore exists before A's first announcement can arrive.
  builtin_ = DDS_DomainParticipant_get_builtin_subscriber(b_);
  ASSERT_NE(builtin_, nullptr);
  DDS_DataReader *found[2] = {nullptr, nullptr};
  // Both threads ask for a reader that may not exist yet, so their look-ups can overlap. Each
  // writes its own array element, and both are joined before the elements are read, so the test
  // itself needs no lock.
  std::thread first([&] { found[0] = DDS_Subscriber_lookup_datareader(builtin_, DDS_PARTICIPANT_BUILTIN_TOPIC_NAME); });
  std::thread second([&] { found[1] = DDS_Subscriber_lookup_datareader(builtin_, DDS_PARTICIPANT_BUILTIN_TOPIC_NAME); });
  first.join();
  second.join();
  ASSERT_NE(found[0], nullptr);
  EXPECT_EQ(found[0], found[1]) << "two look-ups made two readers";
  participants_ = found[0];
  say('B', "two threads look up \"DCPSParticipant\" on the built-in subscriber: %s",
      found[0] != nullptr && found[0] == found[1] ? "one reader" : "not one reader");

  // Only the participant is enabled by hand. The check that follows shows that the built-in reader
  // made under it came along.
  const DDS_ReturnCode_t enabled = DDS_Entity_enable(&b_->_entity);
  ASSERT_EQ(enabled, DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_Entity_is_enabled(&participants_->_entity));
  say('B', "participant enabled: %s, its \"DCPSParticipant\" reader enabled: %s", codeName(enabled),
      DDS_Entity_is_enabled(&participants_->_entity) ? "yes" : "no");
  // What B makes from here is enabled at its creation.
  fq.entity_factory.autoenable_created_entities = DDS_BOOLEAN_TRUE;
  ASSERT_EQ(DDS_DomainParticipantFactory_set_qos(factory_, &fq), DDS_RETCODE_OK);
}

std::vector<std::string> ReaderSide::remoteWritersOf(DDS_DataReader *reader) {
  // B's own key gives the prefix that separates local writers from remote ones. When the matched
  // list cannot be read the result is empty, which a caller cannot tell from no remote match.
  DDS_BuiltinTopicKey_t key{};
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_topic_key(b_, &key), DDS_RETCODE_OK);
  const DDS_InstanceHandle_t own = handleOfKey(key);
  std::vector<std::string> remote;
  DDS_InstanceHandleSeq handles;
  if (DDS_DataReader_get_matched_publications(reader, &handles) != DDS_RETCODE_OK) return remote;
  for (DDS_Long i = 0; i < DDS_InstanceHandleSeq_get_length(&handles); ++i) {
    const DDS_InstanceHandle_t *h = DDS_InstanceHandleSeq_get_reference(&handles, i);
    // The first 12 octets name the participant.
    if (std::memcmp(h->keyHash, own.keyHash, 12) != 0) remote.push_back(handleText(*h));
  }
  return remote;
}

bool ReaderSide::participantDataShows(const std::string &text) {
  // A null or failed result below counts as "not shown yet": the method returns false, and
  // waitFor() asks again until its deadline.
  ParticipantDataTestReader *typed = ParticipantDataTypedReader::narrow(participants_);
  if (typed == nullptr) return false;
  DDS_ParticipantBuiltinTopicDataSeq data;
  DDS_SampleInfoSeq infos;
  // The last argument makes this a take, so each sample is seen by one call only. With nothing to
  // take the call does not return OK, and there is no loan to give back on that path.
  if (ParticipantDataTypedReader::readOrTake(typed, &data, &infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                             DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE,
                                             DDS_BOOLEAN_TRUE) != DDS_RETCODE_OK) {
    return false;
  }
  bool shown = false;
  for (DDS_Long i = 0; i < DDS_ParticipantBuiltinTopicDataSeq_get_length(&data); ++i) {
    const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&infos, i);
    // A sample without valid data only reports a state change; its user data must not be read.
    if (!info->valid_data) continue;
    const DDS_ParticipantBuiltinTopicData *sample = DDS_ParticipantBuiltinTopicDataSeq_get_reference(&data, i);
    // Other participants can be in domain 0, B itself among them or an unrelated process, so
    // samples are kept only when their key is A's.
    if (handleText(handleOfKey(sample->key)) != x_.participantHandle) continue;
    const std::string userData = textOf(sample->user_data.value);
    userDataSeen_.insert(userData);
    EXPECT_EQ(handleText(info->instance_handle), x_.participantHandle) << "the sample's instance is A";
    // The loop goes on after a hit, so that each of A's texts in this batch is recorded in
    // userDataSeen_. qosChanges() relies on that.
    shown = shown || userData == text;
  }
  // The sample references end with the loan. The texts were copied into std::string before this
  // point.
  EXPECT_EQ(ParticipantDataTypedReader::returnLoan(typed, &data, &infos), DDS_RETCODE_OK);
  return shown;
}

void ReaderSide::seeA() {
  EXPECT_TRUE(waitFor([&] { return participantDataShows("A-1"); })) << "A's participant data never came";
  DDS_InstanceHandleSeq discovered;
  ASSERT_EQ(DDS_DomainParticipant_get_discovered_participants(b_, &discovered), DDS_RETCODE_OK);
  bool listed = false;
  for (DDS_Long i = 0; i < DDS_InstanceHandleSeq_get_length(&discovered); ++i) {
    const DDS_InstanceHandle_t *h = DDS_InstanceHandleSeq_get_reference(&discovered, i);
    if (handleText(*h) == x_.participantHandle) {
      listed = true;
      // This copy is kept for the whole run, because ignoreA() needs the real handle and not just
      // its text.
      a_ = *h;
    }
  }
  EXPECT_TRUE(listed) << "A is not among the discovered participants";
  EXPECT_TRUE(endsAsParticipant(a_));
  say('B', "typed \"DCPSParticipant\" reader shows A: user data \"A-1\", key %s = A's handle from "
      "get_discovered_participants: %s",
      x_.participantHandle.c_str(), listed && endsAsParticipant(a_) ? "yes, ending 00 00 01 c1" : "no");

  DDS_ParticipantBuiltinTopicData data;
  EXPECT_EQ(DDS_DomainParticipant_get_discovered_participant_data(b_, &data, &a_), DDS_RETCODE_OK);
  EXPECT_EQ(textOf(data.user_data.value), "A-1");
  // A's writer shares the first 12 octets with A's participant but has another entity id, so it is
  // a well-formed handle that names no participant. BAD_PARAMETER is the expected answer.
  const DDS_InstanceHandle_t writer = handleFromText(x_.writerHandle);
  ApiLogCapture log;
  const DDS_ReturnCode_t ofWriter = DDS_DomainParticipant_get_discovered_participant_data(b_, &data, &writer);
  EXPECT_EQ(ofWriter, DDS_RETCODE_BAD_PARAMETER);
  say('B', "get_discovered_participant_data of A: user data \"%s\"; of A's writer's handle: %s",
      textOf(data.user_data.value).c_str(), codeName(ofWriter));
}

std::vector<DDS_Long> ReaderSide::takeUntil(DDS_DataReader *reader, DDS_Long lastId) {
  // Declared outside the condition so that ids add up over several takes: 6 and 7 may come with
  // one poll, and 8, 9 and 10 with the next.
  std::vector<DDS_Long> ids;
  EXPECT_TRUE(waitFor([&] {
    LotStateSeq data;
    DDS_SampleInfoSeq infos;
    if (LotStateTypedReader::readOrTake(LotStateTypedReader::narrow(reader), &data, &infos, DDS_LENGTH_UNLIMITED,
                                        DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE,
                                        DDS_BOOLEAN_TRUE) != DDS_RETCODE_OK) {
      return false;
    }
    for (DDS_Long i = 0; i < LotStateSeq_get_length(&data); ++i) {
      // Samples without valid data have no lotID to record. Past 100 ids the samples are still
      // taken and their loan returned, but they are no longer recorded, so a lastId that came that
      // late would not end the wait.
      if (DDS_SampleInfoSeq_get_reference(&infos, i)->valid_data && ids.size() < 100) {
        ids.push_back(LotStateSeq_get_reference(&data, i)->lotID);
      }
    }
    EXPECT_EQ(LotStateTypedReader::returnLoan(LotStateTypedReader::narrow(reader), &data, &infos), DDS_RETCODE_OK);
    // Stopping at lastId is enough because a reliable reader gets the samples of one writer in the
    // order written. The lastId must be one the reader's filter lets through, or the wait runs to
    // its deadline.
    return std::find(ids.begin(), ids.end(), lastId) != ids.end();
  })) << "lotID " << lastId << " never came";
  // Sorting makes the result independent of how the reader groups its instances. Duplicates are
  // kept, so a lot delivered twice makes the callers' comparison fail.
  std::sort(ids.begin(), ids.end());
  return ids;
}

void ReaderSide::conditions() {
  topic_ = createLotTopic(b_);
  ASSERT_NE(topic_, nullptr);
  subscriber_ = DDS_DomainParticipant_create_subscriber(b_, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr,
                                                        DDS_STATUS_MASK_NONE);
  ASSERT_NE(subscriber_, nullptr);
  DDS_DataReaderQos rq;
  DDS_DataReaderQos_initialize(&rq);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  reader_ = DDS_Subscriber_create_datareader(subscriber_, DDS_Topic_as_topicdescription(topic_), &rq, nullptr,
                                             DDS_STATUS_MASK_NONE);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_NE(reader_, nullptr);
  // Its trigger follows the reader's state: it is true as long as a sample that was not read is in
  // the cache.
  DDS_ReadCondition *notRead =
      DDS_DataReader_create_readcondition(reader_, DDS_NOT_READ_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
  ASSERT_NE(notRead, nullptr);
  DDS_StringSeq noParameters;
  // The value 3 stands in the expression itself, so the parameter list is empty. This condition is
  // not attached to the wait set and serves only to select samples in the read further down.
  DDS_QueryCondition *below3 = DDS_DataReader_create_querycondition(
      reader_, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, "lotID < 3", &noParameters);
  ASSERT_NE(below3, nullptr);
  DDS_WaitSet *waitSet = DDS_WaitSet_new();
  ASSERT_NE(waitSet, nullptr);
  ASSERT_EQ(DDS_WaitSet_attach_condition(waitSet, DDS_ReadCondition_as_condition(notRead)), DDS_RETCODE_OK);
  say('B', "reliable KEEP_ALL LotState reader on \"LotTopic\", a NOT_READ read condition in a wait set, the query "
      "condition \"lotID < 3\"");
  // Given only once the reader and its conditions exist. A then still waits for the match before
  // it writes, since a volatile writer does not resend old samples to a reader that came late.
  x_.signals.give("b.ready");

  ASSERT_TRUE(x_.signals.await("a.lots3"));
  DDS_ConditionSeq active;
  const DDS_Duration_t tenSeconds = {10, 0};
  // The samples may be in already. The condition is a state and not an event, so the wait then
  // returns at once. It can also return on the first sample, with the others still on their way,
  // hence the wait for three below.
  const DDS_ReturnCode_t waited = DDS_WaitSet_wait(waitSet, &active, &tenSeconds);
  EXPECT_EQ(waited, DDS_RETCODE_OK);
  ASSERT_EQ(DDS_ConditionSeq_get_length(&active), waited == DDS_RETCODE_OK ? 1 : 0);
  if (waited == DDS_RETCODE_OK) {
    EXPECT_EQ(*DDS_ConditionSeq_get_reference(&active, 0), DDS_ReadCondition_as_condition(notRead));
  }
  say('B', "wait of at most 10 s on the NOT_READ condition: %s", codeName(waited));
  // All three are in before the reads: the last one is there.
  EXPECT_TRUE(waitFor([&] {
    DDS_DataReaderCacheStatus cache;
    return DDS_DataReader_get_datareader_cache_status(reader_, &cache) == DDS_RETCODE_OK && cache.sample_count == 3;
  }));

  LotStateTestReader *typed = LotStateTypedReader::narrow(reader_);
  std::vector<DDS_Long> queried;
  {
    LotStateSeq data;
    DDS_SampleInfoSeq infos;
    // A read and not a take: lots 1 and 2 stay in the cache, now marked as read. The take that
    // follows depends on that to show two different states.
    EXPECT_EQ(LotStateTypedReader::readOrTakeWCondition(typed, &data, &infos, DDS_LENGTH_UNLIMITED, below3,
                                                        DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
    for (DDS_Long i = 0; i < LotStateSeq_get_length(&data); ++i) queried.push_back(LotStateSeq_get_reference(&data, i)->lotID);
    EXPECT_EQ(LotStateTypedReader::returnLoan(typed, &data, &infos), DDS_RETCODE_OK);
  }
  std::sort(queried.begin(), queried.end());
  EXPECT_EQ(queried, (std::vector<DDS_Long>{1, 2}));
  say('B', "read with the query condition \"lotID < 3\": lotIDs %s", lotIds(queried).c_str());

  // Holds copies of the values, because the loaned samples go back before the checks are made.
  struct Taken {
    DDS_Long id;
    DDS_SampleStateKind sample;
    DDS_ViewStateKind view;
  };
  std::vector<Taken> taken;
  {
    LotStateSeq data;
    DDS_SampleInfoSeq infos;
    EXPECT_EQ(LotStateTypedReader::readOrTake(typed, &data, &infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                              DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE),
              DDS_RETCODE_OK);
    // The sequences went in empty, so the reader lends its own memory instead of copying. Such a
    // loan must be returned, and neither sequence used afterwards.
    EXPECT_FALSE(LotStateSeq_has_ownership(&data)) << "a loan";
    for (DDS_Long i = 0; i < LotStateSeq_get_length(&data); ++i) {
      const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&infos, i);
      taken.push_back({LotStateSeq_get_reference(&data, i)->lotID, static_cast<DDS_SampleStateKind>(info->sample_state),
                       static_cast<DDS_ViewStateKind>(info->view_state)});
    }
    EXPECT_EQ(LotStateTypedReader::returnLoan(typed, &data, &infos), DDS_RETCODE_OK);
  }
  std::sort(taken.begin(), taken.end(), [](const Taken &l, const Taken &r) { return l.id < r.id; });
  std::string states;
  for (const Taken &t : taken) {
    states += " " + std::to_string(t.id) + ":" + (t.sample == DDS_READ_SAMPLE_STATE ? "READ" : "NOT_READ") + "/" +
              (t.view == DDS_NEW_VIEW_STATE ? "NEW" : "NOT_NEW");
  }
  // Fatal, because the loop below indexes three elements.
  ASSERT_EQ(taken.size(), 3u) << states;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(taken[i].id, i + 1);
    // The query read touched lots 1 and 2, so they are READ and their instances NOT_NEW. Lot 3 did
    // not match "lotID < 3" and is seen here for the first time: NOT_READ and NEW. View state
    // belongs to the instance, so each lotID is its own instance.
    EXPECT_EQ(taken[i].sample, i < 2 ? DDS_READ_SAMPLE_STATE : DDS_NOT_READ_SAMPLE_STATE) << taken[i].id;
    EXPECT_EQ(taken[i].view, i < 2 ? DDS_NOT_NEW_VIEW_STATE : DDS_NEW_VIEW_STATE) << taken[i].id;
  }
  say('B', "loaned take of all: lotID:sample/view state%s", states.c_str());

  // The take emptied the cache, so no unread sample holds the condition true. A zero timeout then
  // returns TIMEOUT without blocking, and the active list is expected to be emptied as well.
  const DDS_Duration_t zero = {0, 0};
  const DDS_ReturnCode_t again = DDS_WaitSet_wait(waitSet, &active, &zero);
  EXPECT_EQ(again, DDS_RETCODE_TIMEOUT);
  EXPECT_EQ(DDS_ConditionSeq_get_length(&active), 0);
  say('B', "a zero wait then: %s", codeName(again));
  // The wait set belongs to no participant and must be deleted by hand. The two conditions belong
  // to reader_ and go when deleteAll() deletes the contained entities.
  EXPECT_EQ(DDS_WaitSet_delete(waitSet), DDS_RETCODE_OK);
}

void ReaderSide::contentFilter() {
  // Parameters are strings, and %0 stands for the first one: "lotID > %0" with "5" reads as lotID
  // > 5.
  const char *const five[] = {"5"};
  DDS_StringSeq parameters;
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&parameters, five, 1));
  DDS_ContentFilteredTopic *filtered =
      DDS_DomainParticipant_create_contentfilteredtopic(b_, "LotFilter", topic_, "lotID > %0", &parameters);
  ASSERT_NE(filtered, nullptr);
  DDS_DataReaderQos rq;
  DDS_DataReaderQos_initialize(&rq);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  // Made on the same subscriber and in addition to reader_, so A's writer now matches two readers.
  // A waits for exactly that count before it writes again.
  DDS_DataReader *reader = DDS_Subscriber_create_datareader(
      subscriber_, DDS_ContentFilteredTopic_as_topicdescription(filtered), &rq, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_NE(reader, nullptr);
  say('B', "content-filtered topic \"LotFilter\" (\"lotID > %%0\", [\"5\"]) and a reader of it");
  x_.signals.give("b.filter");

  ASSERT_TRUE(x_.signals.await("a.lots10"));
  // Of 1 to 10 the ids 6 to 10 pass. Waiting for 10 works because it is both the last one written
  // and one that passes.
  const std::vector<DDS_Long> above5 = takeUntil(reader, 10);
  EXPECT_EQ(above5, (std::vector<DDS_Long>{6, 7, 8, 9, 10}));
  say('B', "of lotIDs 1-10 the filtered reader gets %s", lotIds(above5).c_str());

  const char *const seventeen[] = {"17"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&parameters, seventeen, 1));
  // Changes the filter of the existing reader, which is not created again. Lots written before
  // this call were judged with 5, those after it must be judged with 17.
  const DDS_ReturnCode_t changed = DDS_ContentFilteredTopic_set_expression_parameters(filtered, &parameters);
  EXPECT_EQ(changed, DDS_RETCODE_OK);
  // Says only that the change was made on this side. A waits in addition until its writer sees
  // "17" in the reader's subscription data before it writes 11 to 20.
  x_.signals.give("b.filter17");
  ASSERT_TRUE(x_.signals.await("a.lots20"));
  const std::vector<DDS_Long> above17 = takeUntil(reader, 20);
  EXPECT_EQ(above17, (std::vector<DDS_Long>{18, 19, 20}));
  say('B', "set_expression_parameters([\"17\"]): %s; of lotIDs 11-20 it gets %s", codeName(changed),
      lotIds(above17).c_str());

  // The refusal is the point of this call: a filtered topic cannot go while a reader uses it. The
  // same call is expected to succeed once the reader has been deleted.
  const DDS_ReturnCode_t underReader = DDS_DomainParticipant_delete_contentfilteredtopic(b_, filtered);
  EXPECT_EQ(underReader, DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber_, reader), DDS_RETCODE_OK);
  const DDS_ReturnCode_t alone = DDS_DomainParticipant_delete_contentfilteredtopic(b_, filtered);
  EXPECT_EQ(alone, DDS_RETCODE_OK);
  say('B', "deleting \"LotFilter\" under its reader: %s; after the reader: %s", codeName(underReader),
      codeName(alone));
}

void ReaderSide::serviceRequests() {
  DDS_DataReader *core = DDS_DomainParticipant_get_core_service_request_reader(b_, DDS_BOOLEAN_FALSE);
  ASSERT_NE(core, nullptr);
  EXPECT_TRUE(waitFor([&] {
    // The two checks complete each other. remoteWritersOf() leaves out the writers of B itself,
    // while the status counts them too, so one remote handle and a count of 1 together show that
    // B's own writer is not matched.
    return remoteWritersOf(core) == std::vector<std::string>{x_.requestWriterHandle} && matchedWriters(core) == 1;
  })) << "A's service-request writer never matched alone, current count " << matchedWriters(core);
  {
    // The inner block ends this capture before the later look-ups, so the check for an empty log
    // covers only these quiet status calls.
    ApiLogCapture log;
    const std::vector<std::string> remote = remoteWritersOf(core);
    DDS_SubscriptionMatchedStatus matched;
    EXPECT_EQ(DDS_DataReader_get_subscription_matched_status(core, &matched), DDS_RETCODE_OK);
    DDS_DataReaderCacheStatus cache;
    EXPECT_EQ(DDS_DataReader_get_datareader_cache_status(core, &cache), DDS_RETCODE_OK);
    EXPECT_EQ(cache.sample_count, 0);
    EXPECT_EQ(remote, std::vector<std::string>{x_.requestWriterHandle});
    EXPECT_EQ(matched.current_count, 1) << "the core reader matches its own participant's writer";
    EXPECT_TRUE(log.all().empty()) << log.text();
    say('B', "core service-request reader matched with A's service-request writer: current %d (A's writer: %s), "
        "cache %lld sample(s), %zu line(s) logged",
        matched.current_count, remote.size() == 1 && remote[0] == x_.requestWriterHandle ? "yes" : "no",
        static_cast<long long>(cache.sample_count), log.all().size());
  }

  // Set up before the first request is let through and kept to the end of the method, because the
  // warning for service 8 is looked for in it near the end.
  PresLogCapture dispatchLog;
  DDS_DataReader *requests = DDS_DomainParticipant_lookup_builtin_service_request_readerI(b_, 0);
  ASSERT_NE(requests, nullptr);
  // The general look-up by topic name must lead to the reader that the service-request look-up
  // made, not to a second one.
  EXPECT_EQ(DDS_Subscriber_lookup_datareader(builtin_, kServiceRequestTopic), requests);
  say('B', "looked up \"%s\" with the service filter 0 (every service)", kServiceRequestTopic);
  x_.signals.give("b.requests");

  DDS_ServiceRequestDataReader *typed = DDS_ServiceRequestDataReader_narrow(requests);
  ASSERT_NE(typed, nullptr);
  ASSERT_TRUE(x_.signals.await("a.request7"));
  // Sequences with room of their own make the reader copy into them instead of lending its
  // samples. No loan has to be returned, and both can be reused by each readAll() call, which
  // overwrites what they held.
  DDS_ServiceRequestSeq data(4);
  DDS_SampleInfoSeq infos(4);
  const auto readAll = [&](DDS_Boolean take) {
    return DDS_ServiceRequestDataReader_read_or_take(typed, &data, &infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                                     DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, take);
  };
  // Takes the request, so the reader is empty before A disposes the instance, and the dispose can
  // later be recognised as the only sample.
  EXPECT_TRUE(waitFor([&] { return readAll(DDS_BOOLEAN_TRUE) == DDS_RETCODE_OK; })) << "no request copied";
  ASSERT_EQ(data.length(), 1);
  EXPECT_EQ(data[0].service_id, kCopiedService);
  EXPECT_TRUE(infos[0].valid_data);
  EXPECT_EQ(handleText(infos[0].publication_handle), x_.requestWriterHandle);
  // Copied out now because the next readAll() overwrites data. The key of the dispose is compared
  // with it.
  const DDS_GUID_t instance = data[0].instance_id;
  say('B', "the \"%s\" reader shows the request: service id %d, instance %s, publication handle = A's writer %s",
      kServiceRequestTopic, static_cast<int>(data[0].service_id), hex(instance.value, 16).c_str(),
      handleText(infos[0].publication_handle) == x_.requestWriterHandle ? "yes" : "no");
  // A disposes only after this signal, when the request has been taken. Given earlier, the write
  // and the dispose could lie in the reader together, and the test for a single sample would not
  // hold.
  x_.signals.give("b.request7");

  ASSERT_TRUE(x_.signals.await("a.dispose7"));
  EXPECT_TRUE(waitFor([&] {
    // Reads without taking, so polling does not remove the dispose and the instance is still there
    // for get_key_value(). A dispose arrives as a sample without valid data.
    return readAll(DDS_BOOLEAN_FALSE) == DDS_RETCODE_OK && infos.length() == 1 && !infos[0].valid_data;
  })) << "the dispose never came";
  ASSERT_EQ(infos.length(), 1);
  EXPECT_EQ(infos[0].instance_state, static_cast<DDS_InstanceStateKind>(DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE));
  DDS_ServiceRequest key;
  // An invalid sample has no fields to look at, so the key is asked for by its instance handle. It
  // must give the service and instance ids of the request taken before.
  EXPECT_EQ(DDS_ServiceRequestDataReader_get_key_value(typed, &key, &infos[0].instance_handle), DDS_RETCODE_OK);
  EXPECT_EQ(key.service_id, kCopiedService);
  EXPECT_EQ(hex(key.instance_id.value, 16), hex(instance.value, 16));
  say('B', "then the dispose: NOT_ALIVE_DISPOSED, its key service id %d, instance %s", static_cast<int>(key.service_id),
      hex(key.instance_id.value, 16).c_str());
  // Removes the dispose that was only read so far. Left in place, it would turn the NO_DATA check
  // for service 8 into an OK.
  EXPECT_EQ(readAll(DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);

  // Returns the reader that exists already and narrows its filter from 0 to 1. This comes before
  // the signal, so the new filter is in force when A writes service 8.
  EXPECT_EQ(DDS_DomainParticipant_lookup_builtin_service_request_readerI(b_, 1), requests);
  say('B', "looked up \"%s\" again with the service filter 1", kServiceRequestTopic);
  x_.signals.give("b.filter1");
  ASSERT_TRUE(x_.signals.await("a.request8"));
  const std::string warning = "Received unknown service request " + std::to_string(kFilteredService);
  // The warning proves that the request arrived and was dispatched. Without this wait, an empty
  // reader could just as well mean that nothing had come yet.
  EXPECT_TRUE(waitFor([&] { return dispatchLog.contains(warning); })) << dispatchLog.text();
  // Dispatched, so handled and out of the channel's reader: nothing copied for service 8.
  EXPECT_TRUE(waitFor([&] {
    DDS_DataReaderCacheStatus c;
    return DDS_DataReader_get_datareader_cache_status(core, &c) == DDS_RETCODE_OK && c.sample_count == 0;
  }));
  // Only now does NO_DATA show that the filter held service 8 back: it has been dispatched, and
  // the reader had been emptied before.
  const DDS_ReturnCode_t none = readAll(DDS_BOOLEAN_TRUE);
  EXPECT_EQ(none, DDS_RETCODE_NO_DATA);
  say('B', "service id %d: dispatched (\"%s\" warned: %s), copied: %s", static_cast<int>(kFilteredService),
      warning.c_str(), dispatchLog.contains(warning) ? "yes" : "no", none == DDS_RETCODE_NO_DATA ? "no" : "yes");
  x_.signals.give("b.request8");
}

void ReaderSide::qosChanges() {
  ASSERT_TRUE(x_.signals.await("a.userdata2"));
  EXPECT_TRUE(waitFor([&] { return participantDataShows("A-2"); })) << "A's user data A-2 never came";
  say('B', "A's participant data shows the user data \"A-2\"");
  x_.signals.give("b.userdata2");
  ASSERT_TRUE(x_.signals.await("a.refused"));
  (void)participantDataShows("A-3");
  // Also catches an "A-3" that was taken during the polling for "A-2", since each call records all
  // of A's texts. A gives "a.refused" only after its set_qos has been turned down.
  EXPECT_EQ(userDataSeen_.count("A-3"), 0u) << "the refused user data was announced";
  std::string seen;
  for (const std::string &s : userDataSeen_) seen += " \"" + s + "\"";
  say('B', "user data seen from A:%s", seen.c_str());
}

void ReaderSide::ignoreA() {
  DDS_DataReader *core = DDS_DomainParticipant_get_core_service_request_reader(b_, DDS_BOOLEAN_FALSE);
  DDS_DataReader *requests = DDS_DomainParticipant_lookup_builtin_service_request_readerI(b_, 0);
  ASSERT_NE(core, nullptr);
  ASSERT_NE(requests, nullptr);
  // The check below goes beneath the DDS functions to the reader's queue for one remote writer.
  // That layer wants its own form of the writer's GUID, so the 16 handle octets are copied into a
  // DDS GUID and converted.
  MIGRtpsGuid queueGuid{};
  DDS_GUID_t writerGuid;
  const DDS_InstanceHandle_t requestWriter = handleFromText(x_.requestWriterHandle);
  std::memcpy(writerGuid.value, requestWriter.keyHash, 16);
  DDS_GUID_copy_to_pres_guid(&writerGuid, &queueGuid);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(b_);
  ASSERT_NE(worker, nullptr);
  const auto queueOfA = [&] {
    return PRESPsReader_remoteWriterQueueExists(requests->_presentationReader, &queueGuid, worker) != 0;
  };
  // Taken before A is ignored: if the queue had never been there, its absence afterwards would
  // prove nothing.
  EXPECT_TRUE(queueOfA()) << "the requests of A's writer came through no queue";
  const auto aKnown = [&] {
    DDS_InstanceHandleSeq discovered;
    // A list that cannot be read counts as "still known", so that an error cannot pass for A
    // having gone.
    if (DDS_DomainParticipant_get_discovered_participants(b_, &discovered) != DDS_RETCODE_OK) return true;
    for (DDS_Long i = 0; i < DDS_InstanceHandleSeq_get_length(&discovered); ++i) {
      if (handleText(*DDS_InstanceHandleSeq_get_reference(&discovered, i)) == x_.participantHandle) return true;
    }
    return false;
  };

  // Both captures are in place before the ignore and last through the three seconds after it, so
  // errors caused by A's continued announcements are counted too.
  ApiLogCapture log;
  PresLogCapture presLog;
  const DDS_ReturnCode_t ignored = DDS_DomainParticipant_ignore_participant(b_, &a_);
  EXPECT_EQ(ignored, DDS_RETCODE_OK);
  // All three traces have to be gone at the same moment: the match, the queue and the entry among
  // the discovered participants.
  EXPECT_TRUE(waitFor([&] { return matchedWriters(core) == 0 && !queueOfA() && !aKnown(); }));
  // A goes on announcing itself every second: it stays away.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  // Each state is read once into a variable, so the expectation and the printed line speak of the
  // same value.
  const int count = matchedWriters(core);
  const bool queue = queueOfA();
  const bool known = aKnown();
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(queue);
  EXPECT_FALSE(known);
  EXPECT_EQ(log.count("ERROR"), 0) << log.text();
  EXPECT_EQ(presLog.count("ERROR"), 0) << presLog.text();
  say('B', "ignore_participant(A): %s; 3 s later A discovered: %s, core service-request reader's count %d, its queue "
      "for A: %s, errors logged: %d",
      codeName(ignored), known ? "yes" : "no", count, queue ? "there" : "gone", log.count("ERROR") + presLog.count("ERROR"));
  x_.signals.give("b.ignored");
}

void ReaderSide::run() {
  Threads threads;
  threads.note();
  // A fatal assertion leaves only the step it is in. The wrapper ends the run there too, since
  // later steps use pointers that earlier ones have set.
  ASSERT_NO_FATAL_FAILURE(startDisabled());
  ASSERT_NO_FATAL_FAILURE(seeA());
  ASSERT_NO_FATAL_FAILURE(conditions());
  ASSERT_NO_FATAL_FAILURE(contentFilter());
  ASSERT_NO_FATAL_FAILURE(serviceRequests());
  ASSERT_NO_FATAL_FAILURE(qosChanges());
  ASSERT_NO_FATAL_FAILURE(ignoreA());
  deleteAll(factory_, b_);
  b_ = nullptr;
  threads.expectBack('B');
}

// The DISABLED_ prefix keeps an ordinary run of the program from executing B's side without its
// settings. The child mode below asks for this test by name.
TEST(M3ReaderSide, DISABLED_ReaderInTheChild) { ReaderSide().run(); }

KORVANE_CHILD_MODE(m3_reader) {
  // argv: directory, A's participant handle, A's LotTopic writer, A's service-request writer.
  if (argc < 4) return 2;
  // Ties the child's life to A's process, so that a test that was stopped leaves no B behind
  // waiting for signals.
  if (!dieWithParent()) return 3;
  Exchange &x = childExchange();
  // The order of the four values is that of the list given to spawnChild() in the test. They must
  // be stored before runChildSide() starts the test that reads them.
  x.signals.directory = argv[0];
  x.participantHandle = argv[1];
  x.writerHandle = argv[2];
  x.requestWriterHandle = argv[3];
  return runChildSide("m3-reader", "M3ReaderSide.DISABLED_ReaderInTheChild");
}

// ---------------------------------------------------------------------------------------------
// A: the writing side, in the test.
// ---------------------------------------------------------------------------------------------

class M3Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    ASSERT_NO_FATAL_FAILURE(makeSignalDirectory("/tmp/korvane-m3-XXXXXX", signals_.directory));
  }
  void TearDown() override {
    // True only when the test stopped before it had waited for B. The child goes first, because it
    // may still write signal files into the directory removed next.
    if (child_ > 0) killChild(child_);
    removeSignalDirectory(signals_.directory, kSignalNames);
  }

  static void writeLots(DDS_DataWriter *writer, DDS_Long first, DDS_Long last) {
    LotState lot;
    DDS_String_replace(&lot.recipe, "Dark");
    for (DDS_Long id = first; id <= last; ++id) {
      lot.lotID = id;
      // The nil handle leaves it to the writer to find the instance from the key in the sample.
      // One LotState object serves for the whole range, with the lotID changed each time.
      ASSERT_EQ(LotStateTypedWriter::write(LotStateTypedWriter::narrow(writer), &lot, &DDS_HANDLE_NIL), DDS_RETCODE_OK)
          << "lotID " << id;
    }
    say('A', "wrote lotIDs %d-%d", static_cast<int>(first), static_cast<int>(last));
  }

  // Waits until the writer matches count readers.
  static bool matches(DDS_DataWriter *writer, int count) {
    return waitFor([&] {
      DDS_PublicationMatchedStatus s;
      // The count must be equal, not just large enough: 1 means B's plain reader, 2 that reader
      // and the filtered one.
      return DDS_DataWriter_get_publication_matched_status(writer, &s) == DDS_RETCODE_OK && s.current_count == count;
    });
  }

  // Whether a reader matched with the writer filters with the single parameter given.
  static bool readerFiltersWith(DDS_DataWriter *writer, const char *parameter) {
    DDS_InstanceHandleSeq handles;
    if (DDS_DataWriter_get_matched_subscriptions(writer, &handles) != DDS_RETCODE_OK) return false;
    for (DDS_Long i = 0; i < DDS_InstanceHandleSeq_get_length(&handles); ++i) {
      DDS_SubscriptionBuiltinTopicData data;
      if (DDS_DataWriter_get_matched_subscription_data(writer, &data, DDS_InstanceHandleSeq_get_reference(&handles, i)) !=
          DDS_RETCODE_OK) {
        // A reader whose data cannot be fetched right now is passed over. The caller polls, so it
        // gets another chance.
        continue;
      }
      DDS_StringSeq &p = data.content_filter_property.expression_parameters;
      // B's plain reader has no filter parameters and fails the length test. The parameter is
      // compared as text, so "17" has to be spelled as B gave it.
      if (DDS_StringSeq_get_length(&p) == 1 && std::strcmp(DDS_StringSeq_get(&p, 0), parameter) == 0) return true;
    }
    return false;
  }

  // What the writer knows of its readers' acknowledgments: its own protocol status, then each
  // matched reader's (for a wait that did not end OK).
  static std::string acknowledgmentReport(DDS_DataWriter *writer) {
    // Collects what the status calls log while the report is made; those lines are put at its end.
    ApiLogCapture log;
    const auto sn = [](const DDS_SequenceNumber_t &n) {
      // Shows a sequence number as its high and low halves with a dot between: 0.23 means high 0
      // and low 23.
      return std::to_string(n.high) + "." + std::to_string(n.low);
    };
    std::string text;
    DDS_DataWriterProtocolStatus own;
    // The return code goes into the report beside the numbers, because these count only when the
    // call returned OK.
    const DDS_ReturnCode_t ownRc = DDS_DataWriter_get_datawriter_protocol_status(writer, &own);
    text += std::string("writer: ") + codeName(ownRc) + ", pushed " + std::to_string(own.pushed_sample_count) +
            ", acknacks received " + std::to_string(own.received_ack_count) + ", first unacknowledged " +
            sn(own.first_unacknowledged_sample_sequence_number) + ", last available " +
            sn(own.last_available_sample_sequence_number) + "\n";
    DDS_InstanceHandleSeq handles;
    const DDS_ReturnCode_t listed = DDS_DataWriter_get_matched_subscriptions(writer, &handles);
    text += std::string("matched subscriptions: ") + codeName(listed) + ", " +
            std::to_string(DDS_InstanceHandleSeq_get_length(&handles)) + "\n";
    for (DDS_Long i = 0; i < DDS_InstanceHandleSeq_get_length(&handles); ++i) {
      const DDS_InstanceHandle_t *h = DDS_InstanceHandleSeq_get_reference(&handles, i);
      DDS_DataWriterProtocolStatus st;
      const DDS_ReturnCode_t rc = DDS_DataWriter_get_matched_subscription_datawriter_protocol_status(writer, &st, h);
      text += "  reader " + handleText(*h) + ": " + codeName(rc) + ", pushed " + std::to_string(st.pushed_sample_count) +
              ", acknacks received " + std::to_string(st.received_ack_count) + ", first unacknowledged " +
              sn(st.first_unacknowledged_sample_sequence_number) + "\n";
    }
    return text + log.text();
  }

  DDS_ReturnCode_t changeUserData(DDS_DomainParticipant *a, const char *text, DDS_Long participantId) {
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    // Starts from the QoS in force, so that the set_qos below differs from it only in the fields
    // changed on purpose.
    DDS_ReturnCode_t rc = DDS_DomainParticipant_get_qos(a, &qos);
    if (rc == DDS_RETCODE_OK) {
      setText(&qos.user_data.value, text);
      // A negative id leaves the policy alone. An id of 0 or more asks for a change that set_qos
      // refuses on an existing participant; the new user data travels in the same call and must be
      // refused with it.
      if (participantId >= 0) qos.wire_protocol.participant_id = participantId;
      rc = DDS_DomainParticipant_set_qos(a, &qos);
    }
    DDS_DomainParticipantQos_finalize(&qos);
    return rc;
  }
  std::string userDataOf(DDS_DomainParticipant *a) {
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    EXPECT_EQ(DDS_DomainParticipant_get_qos(a, &qos), DDS_RETCODE_OK);
    const std::string text = textOf(qos.user_data.value);
    DDS_DomainParticipantQos_finalize(&qos);
    return text;
  }

  // The service id and the instance id together form the key, so a dispose reaches the instance of
  // an earlier write only when it is given the same two values.
  DDS_ReturnCode_t request(DDS_DataWriter *writer, DDS_Long service, const DDS_GUID_t &instance, bool dispose) {
    DDS_ServiceRequest r;
    r.service_id = service;
    r.instance_id = instance;
    DDS_ServiceRequestDataWriter *typed = DDS_ServiceRequestDataWriter_narrow(writer);
    return dispose ? DDS_ServiceRequestDataWriter_dispose(typed, &r, &DDS_HANDLE_NIL)
                   : DDS_ServiceRequestDataWriter_write(typed, &r, &DDS_HANDLE_NIL);
  }

  Signals signals_;
  pid_t child_ = -1;
};

TEST_F(M3Demo, ConditionsFiltersBuiltinEntitiesAndDiscoveryAcrossTwoProcesses) {
  Threads threads;
  // Comes before the factory is fetched, for the count that expectBack() compares with at the very
  // end.
  threads.note();
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(factory, nullptr);
  DDS_DomainParticipant *a = createParticipant(factory, "A-1");
  ASSERT_NE(a, nullptr);
  DDS_Topic *topic = createLotTopic(a);
  ASSERT_NE(topic, nullptr);
  DDS_BuiltinTopicKey_t key{};
  ASSERT_EQ(DDS_DomainParticipant_get_builtin_topic_key(a, &key), DDS_RETCODE_OK);
  // B builds the same text from the key in A's participant data, so the two can be compared as
  // strings.
  const std::string participantHandle = handleText(handleOfKey(key));
  say('A', "participant of domain 0 with the built-in entities on and the user data \"A-1\" (key %s), topic "
      "\"%s\" of \"LotState\"",
      participantHandle.c_str(), kTopic);

  DDS_DataWriterQos wq;
  DDS_DataWriterQos_initialize(&wq);
  wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDS_DataWriter *writer = DDS_DomainParticipant_create_datawriter(a, topic, &wq, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataWriterQos_finalize(&wq);
  ASSERT_NE(writer, nullptr);
  DDS_DataWriter *requests = DDS_DomainParticipant_get_builtin_datawriterI(a, kServiceRequestTopic, DDS_BOOLEAN_FALSE);
  ASSERT_NE(requests, nullptr);
  const std::string writerHandle = handleText(DDS_Entity_get_instance_handle(&writer->_entity));
  const std::string requestWriterHandle = handleText(DDS_Entity_get_instance_handle(&requests->_entity));
  say('A', "reliable KEEP_ALL writer %s on the implicit publisher; built-in service-request writer %s",
      writerHandle.c_str(), requestWriterHandle.c_str());

  // B reads these by position, so their order must stay that of the child mode's argv. The writers
  // have to exist before this line, since their handles are part of it.
  child_ = spawnChild("m3_reader", {signals_.directory, participantHandle, writerHandle, requestWriterHandle});
  ASSERT_GT(child_, 0);
  say('A', "started B (process %d)", static_cast<int>(child_));

  // Conditions and the wait set.
  ASSERT_TRUE(signals_.await("b.ready"));
  // The signal comes through the file system and the match through discovery, so B can be ready
  // before A's writer knows of its reader. Lots written in that gap would not reach it.
  ASSERT_TRUE(matches(writer, 1));
  ASSERT_NO_FATAL_FAILURE(writeLots(writer, 1, 3));
  signals_.give("a.lots3");

  // The content filter, its parameters changed once the writer sees the change.
  ASSERT_TRUE(signals_.await("b.filter"));
  ASSERT_TRUE(matches(writer, 2));
  // Waits until the filter itself has arrived with the reader's data, so that the lots are written
  // to a reader known to filter with 5.
  ASSERT_TRUE(waitFor([&] { return readerFiltersWith(writer, "5"); }));
  // Starts at 1 again on purpose: 1 to 5 are there to be filtered out. They also reach B's plain
  // reader, which gets no further checks.
  ASSERT_NO_FATAL_FAILURE(writeLots(writer, 1, 10));
  signals_.give("a.lots10");
  ASSERT_TRUE(signals_.await("b.filter17"));
  const bool seen17 = waitFor([&] { return readerFiltersWith(writer, "17"); });
  EXPECT_TRUE(seen17);
  say('A', "matched subscription data of B's filtered reader shows the parameter \"17\": %s", seen17 ? "yes" : "no");
  ASSERT_NO_FATAL_FAILURE(writeLots(writer, 11, 20));
  signals_.give("a.lots20");

  // Service requests.
  ASSERT_TRUE(signals_.await("b.requests", 2 * kWait));
  DDS_GUID_t instance{};
  // Gives the octets 70, 71 and so on up to 7f, a pattern that is easy to recognise in the printed
  // instance id.
  for (int i = 0; i < 16; ++i) instance.value[i] = static_cast<uint8_t>(0x70 + i);
  EXPECT_EQ(request(requests, kCopiedService, instance, false), DDS_RETCODE_OK);
  say('A', "built-in service-request writer: service id %d written", static_cast<int>(kCopiedService));
  signals_.give("a.request7");
  ASSERT_TRUE(signals_.await("b.request7"));
  // The same service and instance as in the write, so this disposes that request and makes no new
  // instance.
  EXPECT_EQ(request(requests, kCopiedService, instance, true), DDS_RETCODE_OK);
  say('A', "service id %d disposed", static_cast<int>(kCopiedService));
  signals_.give("a.dispose7");
  ASSERT_TRUE(signals_.await("b.filter1"));
  // Makes another instance, 70 to 7e and then 01, so the request for service 8 has nothing to do
  // with the one just disposed.
  instance.value[15] = 0x01;
  EXPECT_EQ(request(requests, kFilteredService, instance, false), DDS_RETCODE_OK);
  say('A', "service id %d written", static_cast<int>(kFilteredService));
  signals_.give("a.request8");
  ASSERT_TRUE(signals_.await("b.request8"));

  // Participant QoS changes.
  const DDS_ReturnCode_t second = changeUserData(a, "A-2", -1);
  EXPECT_EQ(second, DDS_RETCODE_OK);
  say('A', "set_qos with the user data \"A-2\": %s", codeName(second));
  signals_.give("a.userdata2");
  ASSERT_TRUE(signals_.await("b.userdata2"));
  // Sent only after B has seen "A-2", so B can tell the two changes apart. Participant id 5 makes
  // the call fail.
  const DDS_ReturnCode_t third = changeUserData(a, "A-3", 5);
  EXPECT_EQ(third, DDS_RETCODE_IMMUTABLE_POLICY);
  // Read back from the participant to show that the refused call changed nothing, not even the
  // user data, which could have been changed alone.
  const std::string kept = userDataOf(a);
  EXPECT_EQ(kept, "A-2");
  say('A', "set_qos with the user data \"A-3\" and participant_id 5: %s, get_qos still gives \"%s\"", codeName(third),
      kept.c_str());
  const DDS_Duration_t fiveSeconds = {5, 0};
  // Has to come before "a.refused", after which B ignores A and its reader no longer counts. The
  // report is built only when the expectation fails.
  const DDS_ReturnCode_t acknowledged = DDS_DataWriter_wait_for_acknowledgments(writer, &fiveSeconds);
  EXPECT_EQ(acknowledged, DDS_RETCODE_OK) << acknowledgmentReport(writer);
  say('A', "wait_for_acknowledgments of at most 5 s: %s", codeName(acknowledged));
  signals_.give("a.refused");

  // B ignores A, which goes on announcing itself every second.
  EXPECT_TRUE(signals_.await("b.ignored", 2 * kWait));
  const int childStatus = waitChild(child_, 2 * kWait);
  // The process has been waited for, so its id may be given to another one. Resetting it keeps
  // TearDown() from killing that.
  child_ = -1;
  EXPECT_EQ(childStatus, 0) << "B failed";
  say('A', "B ended with %d", childStatus);
  // Deleted only after B has ended, so that A goes on announcing itself for as long as B checks
  // that it stays ignored.
  deleteAll(factory, a);
  threads.expectBack('A');
}

}  // namespace
}  // namespace korvane::test
