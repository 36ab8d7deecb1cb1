// Milestone M2: samples cross the function interface between two processes. Process A creates a
// participant of domain 0, the topic "M2Lots" of "DDS::KeyedString", a publisher and a reliable
// KEEP_ALL writer; a child process B (this program again) creates the same topic, a subscriber and
// a reliable KEEP_ALL reader. Each prints its steps, prefixed "A:" or "B:", as a new user would
// follow them: the matches, the hundred samples written over the keys "key0" to "key9" and taken
// through the typed KeyedString reader and writer (an owning take of two, then loaned takes), a dispose, a refused unregistration, the writer's
// deletion seen by the reader, and both processes left as they started (threads, heap blocks, no
// refused exclusive area logged). The exchange runs over the default transports, again through a
// reader that drops about one DATA in five, then over UDPv4 alone under a capture that an
// independent dissector reads back. Built as <build>/api/m2_demo, run by CTest as api.m2.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/seq/typed_sequences.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/fixtures/keyed_string_side.h"
#include "api/tests/fixtures/two_process_demo.h"
#include "api/tests/fixtures/typed_test_endpoints.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_type_seq.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_topic.h"
#include "platform/heap_monitor.h"
#include "platform/md5.h"
#include "testsupport/child_process.h"
#include "testsupport/proc_counters.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

// Heap blocks are counted from the start, so that every block the exchange makes is seen freed.
const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

constexpr const char *kTopic = "M2Lots";
constexpr const char *kType = "DDS::KeyedString";
constexpr int kSamples = 100;
constexpr int kKeys = 10;
// The reader's loss simulation of the lossy run: random, about one sample in five, every sequence
// number, no time limit.
constexpr const char *kLossEveryFifth = "R,20,65535,255,";
// A key never written: unregistering it is refused.
constexpr const char *kUnwrittenKey = "key77";
// The ports of domain 0 that participants 0 and 1 use (discovery and user traffic, unicast and
// multicast): what the capture takes.
constexpr uint32_t kFirstDomain0Port = 7400;
constexpr uint32_t kLastDomain0Port = 7415;
// The presentation's reason for an unregistration of an instance the writer does not hold.
constexpr const char *kNotRegisteredReason = "0x020D1009";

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

const char *rcName(DDS_ReturnCode_t rc) {
  switch (rc) {
    case DDS_RETCODE_OK: return "OK";
    case DDS_RETCODE_ERROR: return "ERROR";
    case DDS_RETCODE_BAD_PARAMETER: return "BAD_PARAMETER";
    case DDS_RETCODE_PRECONDITION_NOT_MET: return "PRECONDITION_NOT_MET";
    case DDS_RETCODE_OUT_OF_RESOURCES: return "OUT_OF_RESOURCES";
    case DDS_RETCODE_NOT_ENABLED: return "NOT_ENABLED";
    case DDS_RETCODE_ILLEGAL_OPERATION: return "ILLEGAL_OPERATION";
    case DDS_RETCODE_NO_DATA: return "NO_DATA";
    case DDS_RETCODE_TIMEOUT: return "TIMEOUT";
    default: return "another code";
  }
}

std::string hexOf(const uint8_t *octets, size_t n) {
  std::string s;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", octets[i]);
    s += two;
  }
  return s;
}
std::string handleText(const DDS_InstanceHandle_t &h) { return hexOf(h.keyHash, 16); }

// The instance handle of a KeyedString key: its key exceeds 16 octets at most, so the handle is
// the MD5 digest of the key serialized big-endian (length with the terminating zero, the
// characters, the zero), as "key3" is 00 00 00 05 6B 65 79 33 00.
std::string expectedHandleOf(const std::string &key) {
  std::vector<uint8_t> serialized;
  const uint32_t length = static_cast<uint32_t>(key.size() + 1);
  for (int shift = 24; shift >= 0; shift -= 8) serialized.push_back(static_cast<uint8_t>(length >> shift));
  serialized.insert(serialized.end(), key.begin(), key.end());
  serialized.push_back(0);
  uint8_t digest[16];
  QEXOsapiMD5_compute(digest, serialized.data(), static_cast<int>(serialized.size()));
  return hexOf(digest, 16);
}

bool waitFor(const std::function<bool()> &done, int milliseconds) {
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }
void touch(const std::string &path) { std::ofstream(path) << "1\n"; }

// The participant QoS of both sides: domain 0's default ports with an automatic participant index,
// the built-in entities off, UDPv4 on the loopback interface only (peers 127.0.0.1 and, with the
// default transports, shared memory), no multicast and no domain announcements.
void participantQos(DDS_DomainParticipantQos *qos, DDS_DomainParticipantFactory *factory, bool udpv4Only) {
  DDS_DomainParticipantQos defaults;
  DDS_DomainParticipantQos_initialize(&defaults);
  ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory, &defaults), DDS_RETCODE_OK);
  const auto base = static_cast<uint32_t>(defaults.wire_protocol.rtps_well_known_ports.port_base);
  // The default shutdown poll period, as a user's participant has it: the deletion's time below
  // shows that nothing waits it out.
  const DDS_Duration_t shutdownPoll = defaults.database.shutdown_cleanup_period;
  DDS_DomainParticipantQos_finalize(&defaults);
  ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(qos, factory, base, shutdownPoll));
  qos->transport_builtin.mask =
      udpv4Only ? DDS_TRANSPORTBUILTIN_UDPv4 : DDS_TRANSPORTBUILTIN_UDPv4 | DDS_TRANSPORTBUILTIN_SHMEM;
  static const char *const peers[] = {"builtin.udpv4://127.0.0.1", "builtin.shmem://"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&qos->discovery.initial_peers, peers, udpv4Only ? 1 : 2));
  qos->discovery_config.min_initial_participant_announcement_period = {0, 100000000};
  qos->discovery_config.max_initial_participant_announcement_period = {0, 300000000};
}

// Deletes what is left of a side (its group, the topic and the participant) and finalizes the
// factory, and says how long that took: no part of it waits for a period once nothing is left to
// acknowledge.
template <typename DeleteGroup>
void deleteTimed(char side, KeyedStringSide &s, const char *group, DeleteGroup deleteGroup) {
  const auto start = Clock::now();
  deleteGroup();
  s.finish();
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  say(side, "delete_%s, delete_topic, delete_participant and finalize_instance took %.1f ms", group,
      static_cast<double>(took) / 1000.0);
}

// How often a matched listener was called and the count it last gave.
struct MatchRecord {
  std::atomic<int> calls{0};
  std::atomic<int> current{-1};
};

// A participant with the type registered and the topic: what both sides start from.
struct Side : KeyedStringSide {
  explicit Side(char side) : name(side) {}
  char name;

  void create(bool udpv4Only) {
    DDS_DomainParticipantFactory *from = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(from, nullptr);
    DDS_DomainParticipantQos qos;
    participantQos(&qos, from, udpv4Only);
    if (!::testing::Test::HasFatalFailure()) make(from, &qos, kType, kTopic);
    DDS_DomainParticipantQos_finalize(&qos);
    if (::testing::Test::HasFatalFailure()) return;
    say(name, "participant of domain 0 (%s), type \"%s\", topic \"%s\"",
        udpv4Only ? "UDPv4 only" : "UDPv4 and shared memory", kType, kTopic);
  }
};

// The process as it was before the participant: threads and heap blocks; afterwards both are back
// and no exclusive area was refused.
struct ProcessState {
  int threads = 0;
  int64_t heapBlocks = 0;
  void note() {
    // A thread started and joined first, so that a sanitizer's own background thread is there
    // before the count.
    std::thread([] {}).join();
    threads = threadCountSettledAt(threadCount());
    heapBlocks = heapBlocksInUse();
  }
  void expectBack(char side, const ApiLogCapture &log) const {
    const int threadsAfter = threadCountSettledAt(threads);
    const int64_t blocksAfter = heapBlocksInUse();
    EXPECT_EQ(threads, threadsAfter) << "threads back";
    EXPECT_EQ(heapBlocks, blocksAfter) << "heap blocks back";
    const int refusals = log.count("REDAWorker_enterExclusiveArea");
    EXPECT_EQ(refusals, 0) << log.text();
    say(side, "everything deleted and finalize_instance: threads %d (before %d), heap blocks in use %lld (before "
        "%lld), refused exclusive areas logged: %d",
        threadsAfter, threads, static_cast<long long>(blocksAfter), static_cast<long long>(heapBlocks), refusals);
  }
};

// The exchange's settings, given to the child on its command line.
struct Exchange {
  std::string directory;  // the files the two sides signal each other with
  std::string writerHandle;
  std::string loss;
  bool udpv4Only = false;
  std::string file(const char *name) const { return directory + "/" + name; }
};
Exchange &childExchange() {
  static Exchange e;
  return e;
}

// ---------------------------------------------------------------------------------------------
// B: the reader's side, in the child.
// ---------------------------------------------------------------------------------------------

// The caller's pair of sequences, as a typed reader's caller holds them.
struct ReadPair {
  DDS_KeyedStringSeq data;
  DDS_SampleInfoSeq infos;
};

// A take through the typed KeyedString reader.
DDS_ReturnCode_t take(DDS_DataReader *reader, ReadPair &p, DDS_Long maxSamples,
                      DDS_InstanceStateMask states = DDS_ANY_INSTANCE_STATE) {
  return KeyedStringTypedReader::readOrTake(KeyedStringTypedReader::narrow(reader), &p.data, &p.infos, maxSamples,
                                            DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, states, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t returnLoan(DDS_DataReader *reader, ReadPair &p) {
  return KeyedStringTypedReader::returnLoan(KeyedStringTypedReader::narrow(reader), &p.data, &p.infos);
}

// What B took: per key the values in the order taken, and what was wrong.
struct Arrivals {
  std::map<std::string, std::vector<int>> perKey;
  std::vector<bool> seen = std::vector<bool>(kSamples, false);
  int count = 0;
  std::string faults;

  // Checks one taken sample against what A wrote: sample i is "i" on key "key<i % 10>", once, in
  // write order per key, its instance handle the key's digest, its publication handle A's writer.
  void take(const DDS_KeyedString &s, const DDS_SampleInfo &info, const std::string &writerHandle) {
    if (!info.valid_data) {
      faults += "an instance-state sample; ";
      return;
    }
    const std::string key = s.key != nullptr ? s.key : "";
    const int value = s.value != nullptr ? std::atoi(s.value) : -1;
    ++count;
    if (value < 0 || value >= kSamples) {
      faults += "a value never written; ";
      return;
    }
    if (seen[value]) faults += "sample " + std::to_string(value) + " twice; ";
    seen[value] = true;
    if (key != "key" + std::to_string(value % kKeys)) faults += "sample " + std::to_string(value) + " on " + key + "; ";
    std::vector<int> &values = perKey[key];
    if (!values.empty() && values.back() > value) {
      faults += key + ": " + std::to_string(value) + " after " + std::to_string(values.back()) + "; ";
    }
    values.push_back(value);
    const DDS_InstanceHandle_t &h = info.instance_handle;
    if (handleText(h) != expectedHandleOf(key) || h.isValid != 1) {
      faults += "sample " + std::to_string(value) + ": instance handle " + handleText(h) + "; ";
    }
    if (handleText(info.publication_handle) != writerHandle) {
      faults += "sample " + std::to_string(value) + ": publication handle " + handleText(info.publication_handle) +
                "; ";
    }
  }
};

// The reader side: everything B does, in order, each step waited for at most 30 s.
void runReaderSide() {
  const Exchange &x = childExchange();
  constexpr int kWait = 30000;
  ApiLogCapture log;
  ProcessState before;
  before.note();
  Side b{'B'};
  ASSERT_NO_FATAL_FAILURE(b.create(x.udpv4Only));
  DDS_Subscriber *subscriber =
      DDS_DomainParticipant_create_subscriber(b.participant, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReaderQos rq;
  DDS_DataReaderQos_initialize(&rq);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  if (!x.loss.empty()) {
    EXPECT_EQ(DDS_PropertyQosPolicyHelper_add_property(&rq.property, "dds.data_reader.loss_percentage",
                                                       x.loss.c_str(), DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
  }
  MatchRecord matched;
  DDS_DataReaderListener listener{};
  listener.listener_data = &matched;
  listener.on_subscription_matched = [](void *data, DDS_DataReader *, const DDS_SubscriptionMatchedStatus *s) {
    auto *m = static_cast<MatchRecord *>(data);
    m->current.store(s->current_count);
    m->calls.fetch_add(1);
  };
  DDS_DataReader *reader = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(b.topic), &rq,
                                                            &listener, DDS_SUBSCRIPTION_MATCHED_STATUS);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_NE(reader, nullptr);
  say('B', "subscriber and reliable KEEP_ALL reader%s%s created", x.loss.empty() ? "" : " with loss ",
      x.loss.c_str());

  const bool wasMatched = waitFor([&] { return matched.current.load() == 1; }, kWait);
  EXPECT_TRUE(wasMatched) << "the reader did not match A's writer";
  say('B', "on_subscription_matched called %d time(s), current count %d", matched.calls.load(),
      matched.current.load());
  EXPECT_EQ(matched.calls.load(), 1);
  touch(x.file("b.ready"));
  if (!wasMatched) return;

  // The first two through an owning sequence of maximum 2, once the reader's cache holds 2.
  DDS_DataReaderCacheStatus cache;
  EXPECT_TRUE(waitFor([&] {
    return DDS_DataReader_get_datareader_cache_status(reader, &cache) == DDS_RETCODE_OK && cache.sample_count >= 2;
  }, kWait)) << "the cache never held 2 samples";
  // Through a lossy reader the cache also counts samples behind a gap, which wait for their
  // repair before a take gives them: the owning takes go on until two were copied.
  Arrivals arrivals;
  int copied = 0;
  int owningTakes = 0;
  EXPECT_TRUE(waitFor([&] {
    ReadPair owning;
    EXPECT_TRUE(DDS_KeyedStringSeq_set_maximum(&owning.data, 2 - copied));
    EXPECT_TRUE(DDS_SampleInfoSeq_set_maximum(&owning.infos, 2 - copied));
    const DDS_ReturnCode_t rc = take(reader, owning, DDS_LENGTH_UNLIMITED);
    if (rc == DDS_RETCODE_NO_DATA) return false;
    EXPECT_EQ(rc, DDS_RETCODE_OK);
    if (rc != DDS_RETCODE_OK) return true;
    ++owningTakes;
    EXPECT_TRUE(DDS_KeyedStringSeq_has_ownership(&owning.data)) << "copies into the caller's own buffer";
    const DDS_Long n = DDS_KeyedStringSeq_get_length(&owning.data);
    EXPECT_LE(n, 2 - copied);
    for (DDS_Long i = 0; i < n; ++i) {
      arrivals.take(*DDS_KeyedStringSeq_get_reference(&owning.data, i),
                    *DDS_SampleInfoSeq_get_reference(&owning.infos, i), x.writerHandle);
    }
    copied += static_cast<int>(n);
    return copied >= 2;
  }, kWait));
  EXPECT_EQ(copied, 2);
  say('B', "cache status counted %lld: take into an owning sequence of maximum 2: %d sample(s) copied in %d take(s)",
      static_cast<long long>(cache.sample_count), copied, owningTakes);

  // The rest through loans, each returned; the first loan also shows the pair's rules.
  int loans = 0;
  bool shownRules = false;
  const auto until = Clock::now() + std::chrono::milliseconds(kWait);
  while (arrivals.count < kSamples && Clock::now() < until) {
    ReadPair lent;
    const DDS_ReturnCode_t rc = take(reader, lent, DDS_LENGTH_UNLIMITED);
    if (rc == DDS_RETCODE_NO_DATA) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    ASSERT_EQ(rc, DDS_RETCODE_OK) << log.text();
    ++loans;
    const DDS_Long n = DDS_KeyedStringSeq_get_length(&lent.data);
    EXPECT_FALSE(DDS_KeyedStringSeq_has_ownership(&lent.data)) << "a loan";
    void *readerToken = nullptr;
    void *dataToken = nullptr;
    DDS_SampleInfoSeq_get_read_tokenI(&lent.infos, &readerToken, &dataToken);
    EXPECT_EQ(dataToken, static_cast<void *>(DDS_KeyedStringSeq_get_discontiguous_buffer(&lent.data)))
        << "the data buffer is the infos' read-token array";
    EXPECT_EQ(readerToken, static_cast<void *>(reader));
    for (DDS_Long i = 0; i < n; ++i) {
      arrivals.take(*DDS_KeyedStringSeq_get_reference(&lent.data, i),
                    *DDS_SampleInfoSeq_get_reference(&lent.infos, i), x.writerHandle);
    }
    if (!shownRules) {
      shownRules = true;
      say('B', "loaned take: %d sample(s); the data buffer is the infos' read-token array: %s", static_cast<int>(n),
          dataToken == static_cast<void *>(DDS_KeyedStringSeq_get_discontiguous_buffer(&lent.data)) ? "yes"
                                                                                                      : "no");
      const DDS_ReturnCode_t again = take(reader, lent, DDS_LENGTH_UNLIMITED);
      EXPECT_EQ(again, DDS_RETCODE_PRECONDITION_NOT_MET);
      EXPECT_EQ(DDS_KeyedStringSeq_get_length(&lent.data), n) << "the loan kept";
      EXPECT_FALSE(DDS_KeyedStringSeq_has_ownership(&lent.data)) << "the loan kept";
      say('B', "a second take into the loaned pair: %s, loan kept: %s", rcName(again),
          DDS_KeyedStringSeq_get_length(&lent.data) == n && !DDS_KeyedStringSeq_has_ownership(&lent.data) ? "yes"
                                                                                                             : "no");
    }
    EXPECT_EQ(returnLoan(reader, lent), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_KeyedStringSeq_get_length(&lent.data), 0);
    EXPECT_EQ(DDS_SampleInfoSeq_get_length(&lent.infos), 0);
    EXPECT_TRUE(DDS_KeyedStringSeq_has_ownership(&lent.data));
    EXPECT_TRUE(DDS_SampleInfoSeq_has_ownership(&lent.infos));
    if (loans == 1) {
      say('B', "return_loan: both sequences empty (%d, %d) and owning (%s, %s)",
          static_cast<int>(DDS_KeyedStringSeq_get_length(&lent.data)),
          static_cast<int>(DDS_SampleInfoSeq_get_length(&lent.infos)),
          DDS_KeyedStringSeq_has_ownership(&lent.data) ? "yes" : "no",
          DDS_SampleInfoSeq_has_ownership(&lent.infos) ? "yes" : "no");
    }
  }
  say('B', "took %d samples (2 copied, the rest in %d loan(s)); per key, in the order taken:", arrivals.count, loans);
  for (const auto &[key, values] : arrivals.perKey) {
    std::string line;
    for (int v : values) line += " " + std::to_string(v);
    say('B', "  %s (instance %s):%s", key.c_str(), expectedHandleOf(key).c_str(), line.c_str());
  }
  EXPECT_EQ(arrivals.count, kSamples);
  EXPECT_EQ(arrivals.faults, "");
  say('B', "each sample once, in write order per key, instance handle = MD5 of the key, publication handle = A's "
      "writer %s: %s",
      x.writerHandle.c_str(), arrivals.count == kSamples && arrivals.faults.empty() ? "yes" : "no");
  touch(x.file("b.taken"));

  // A disposes "key3".
  DDS_InstanceStateMask disposedState = 0;
  EXPECT_TRUE(waitFor([&] {
    ReadPair p;
    if (take(reader, p, DDS_LENGTH_UNLIMITED, DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE) != DDS_RETCODE_OK) return false;
    for (DDS_Long i = 0; i < DDS_SampleInfoSeq_get_length(&p.infos); ++i) {
      const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&p.infos, i);
      if (handleText(info->instance_handle) == expectedHandleOf("key3")) disposedState = info->instance_state;
    }
    EXPECT_EQ(returnLoan(reader, p), DDS_RETCODE_OK);
    return disposedState != 0;
  }, kWait));
  EXPECT_EQ(disposedState, static_cast<DDS_InstanceStateMask>(DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE));
  say('B', "key3's instance state: %s", disposedState == DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE
                                            ? "NOT_ALIVE_DISPOSED"
                                            : "not disposed");
  touch(x.file("b.disposed"));

  // A deletes its writer.
  EXPECT_TRUE(waitFor([&] { return matched.current.load() == 0; }, kWait));
  DDS_SubscriptionMatchedStatus status;
  EXPECT_EQ(DDS_DataReader_get_subscription_matched_status(reader, &status), DDS_RETCODE_OK);
  EXPECT_EQ(status.current_count, 0);
  say('B', "A's writer deleted: matched count %d", status.current_count);

  EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber, reader), DDS_RETCODE_OK);
  deleteTimed('B', b, "subscriber", [&] {
    EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(b.participant, subscriber), DDS_RETCODE_OK);
  });
  before.expectBack('B', log);
}

TEST(M2ReaderSide, DISABLED_ReaderInTheChild) { runReaderSide(); }

KORVANE_CHILD_MODE(m2_reader) {
  // argv: directory, A's writer handle, "udpv4" or "all", then the loss setting if any.
  if (argc < 3) return 2;
  if (!dieWithParent()) return 3;
  Exchange &x = childExchange();
  x.directory = argv[0];
  x.writerHandle = argv[1];
  x.udpv4Only = std::strcmp(argv[2], "udpv4") == 0;
  x.loss = argc >= 4 ? argv[3] : "";
  return runChildSide("m2-reader", "M2ReaderSide.DISABLED_ReaderInTheChild");
}

// ---------------------------------------------------------------------------------------------
// A: the writer's side, in the test.
// ---------------------------------------------------------------------------------------------

class M2Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    ASSERT_NO_FATAL_FAILURE(makeSignalDirectory("/tmp/korvane-m2-XXXXXX", exchange_.directory));
  }
  void TearDown() override {
    if (child_ > 0) killChild(child_);
    removeSignalDirectory(exchange_.directory, {"b.ready", "b.taken", "b.disposed"});
  }

  // Writes a sample of key and value.
  static DDS_ReturnCode_t writeSample(DDS_DataWriter *w, const std::string &key, const std::string &value) {
    DDS_KeyedString s;
    s.key = DDS_String_dup(key.c_str());
    s.value = DDS_String_dup(value.c_str());
    const DDS_ReturnCode_t rc = KeyedStringTypedWriter::write(KeyedStringTypedWriter::narrow(w), &s, &DDS_HANDLE_NIL);
    DDS_String_free(s.key);
    DDS_String_free(s.value);
    s.key = s.value = nullptr;
    return rc;
  }

  // The whole exchange, A's side, with B started once A's writer exists.
  void exchange(const char *loss, bool udpv4Only) {
    constexpr int kWait = 30000;
    ApiLogCapture log;
    ProcessState before;
    before.note();
    std::printf("\n[%s%s%s]\n", udpv4Only ? "UDPv4 only" : "default transports", loss != nullptr ? ", reader loss " : "",
                loss != nullptr ? loss : "");
    std::fflush(stdout);
    Side a{'A'};
    ASSERT_NO_FATAL_FAILURE(a.create(udpv4Only));
    DDS_Publisher *publisher =
        DDS_DomainParticipant_create_publisher(a.participant, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(publisher, nullptr);
    DDS_DataWriterQos wq;
    DDS_DataWriterQos_initialize(&wq);
    wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    // Unregistering is not disposing here: a key the writer never held is then refused rather
    // than disposed.
    wq.writer_data_lifecycle.autodispose_unregistered_instances = DDS_BOOLEAN_FALSE;
    MatchRecord matched;
    DDS_DataWriterListener listener{};
    listener.listener_data = &matched;
    listener.on_publication_matched = [](void *data, DDS_DataWriter *, const DDS_PublicationMatchedStatus *s) {
      auto *m = static_cast<MatchRecord *>(data);
      m->current.store(s->current_count);
      m->calls.fetch_add(1);
    };
    DDS_DataWriter *writer =
        DDS_Publisher_create_datawriter(publisher, a.topic, &wq, &listener, DDS_PUBLICATION_MATCHED_STATUS);
    DDS_DataWriterQos_finalize(&wq);
    ASSERT_NE(writer, nullptr);
    exchange_.writerHandle = handleText(DDS_Entity_get_instance_handle(&writer->_entity));
    say('A', "publisher and reliable KEEP_ALL writer %s created (unregistered instances not disposed)", exchange_.writerHandle.c_str());

    std::vector<std::string> args = {exchange_.directory, exchange_.writerHandle, udpv4Only ? "udpv4" : "all"};
    if (loss != nullptr) args.emplace_back(loss);
    child_ = spawnChild("m2_reader", args);
    ASSERT_GT(child_, 0);
    say('A', "started B (process %d)", static_cast<int>(child_));

    const bool wasMatched = waitFor([&] { return matched.current.load() == 1; }, kWait);
    EXPECT_TRUE(wasMatched) << "the writer did not match B's reader\n" << log.text();
    say('A', "on_publication_matched called %d time(s), current count %d", matched.calls.load(),
        matched.current.load());
    EXPECT_EQ(matched.calls.load(), 1);
    EXPECT_TRUE(waitFor([&] { return exists(exchange_.file("b.ready")); }, kWait)) << "B did not get ready";

    if (wasMatched) {
      for (int i = 0; i < kSamples; ++i) {
        const DDS_ReturnCode_t rc = writeSample(writer, "key" + std::to_string(i % kKeys), std::to_string(i));
        ASSERT_EQ(rc, DDS_RETCODE_OK) << "sample " << i << "\n" << log.text();
      }
      say('A', "wrote %d samples over key0..key%d (sample i: key i %% %d, value i)", kSamples, kKeys - 1, kKeys);
      EXPECT_TRUE(waitFor([&] { return exists(exchange_.file("b.taken")); }, 2 * kWait)) << "B took not all";

      DDS_KeyedString three;
      three.key = DDS_String_dup("key3");
      three.value = DDS_String_dup("");
      const DDS_ReturnCode_t disposed =
          KeyedStringTypedWriter::dispose(KeyedStringTypedWriter::narrow(writer), &three, &DDS_HANDLE_NIL);
      EXPECT_EQ(disposed, DDS_RETCODE_OK);
      say('A', "dispose key3: %s", rcName(disposed));
      DDS_String_replace(&three.key, kUnwrittenKey);
      ApiLogCapture unregisterLog;
      const DDS_ReturnCode_t unregistered =
          KeyedStringTypedWriter::unregisterInstance(KeyedStringTypedWriter::narrow(writer), &three, &DDS_HANDLE_NIL);
      DDS_String_free(three.key);
      DDS_String_free(three.value);
      three.key = three.value = nullptr;
      EXPECT_EQ(unregistered, DDS_RETCODE_BAD_PARAMETER);
      say('A', "unregister %s, never written: %s%s%s", kUnwrittenKey, rcName(unregistered),
          unregisterLog.contains(kNotRegisteredReason) ? ", presentation reason " : "",
          unregisterLog.contains(kNotRegisteredReason) ? kNotRegisteredReason : "");
      EXPECT_TRUE(waitFor([&] { return exists(exchange_.file("b.disposed")); }, kWait)) << "B saw no dispose";
    }

    EXPECT_EQ(DDS_Publisher_delete_datawriter(publisher, writer), DDS_RETCODE_OK);
    say('A', "writer deleted");
    const int childStatus = waitChild(child_, 2 * kWait);
    child_ = -1;
    EXPECT_EQ(childStatus, 0) << "B failed";
    say('A', "B ended with %d", childStatus);
    deleteTimed('A', a, "publisher", [&] {
      EXPECT_EQ(DDS_DomainParticipant_delete_publisher(a.participant, publisher), DDS_RETCODE_OK);
    });
    before.expectBack('A', log);
  }

  Exchange exchange_;
  pid_t child_ = -1;
};

TEST_F(M2Demo, HundredSamplesCrossTheFunctionInterface) { exchange(nullptr, false); }

// B's reader drops about one DATA in five on arrival; the protocol repairs every loss.
TEST_F(M2Demo, HundredSamplesCrossThroughTheReadersLoss) { exchange(kLossEveryFifth, false); }

// Over UDPv4 alone, captured on domain 0's ports: every frame is clean RTPS to an independent
// dissector, and every user DATA carries plain little-endian CDR.
TEST_F(M2Demo, OverUdpv4TheWireIsCleanRtpsWithLittleEndianCdr) {
  WireCapture capture;
  if (const std::string why = capture.prepare("korvane-m2-"); !why.empty()) GTEST_SKIP() << why;
  std::string why;
  const WireCapture::Start started = capture.start(kFirstDomain0Port, kLastDomain0Port, &why);
  if (started == WireCapture::Start::NOT_PERMITTED) GTEST_SKIP() << "capturing is not permitted here: " << why;
  ASSERT_EQ(started, WireCapture::Start::CAPTURING) << why;
  exchange(nullptr, true);
  if (HasFatalFailure()) return;
  std::string report;
  EXPECT_EQ(capture.stop(&report), 0) << report;
  int status = -1;
  const std::vector<std::string> faults = capture.faultyFrames(&status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faulty frames, the first: " << faults.front();
  // User writers' DATA with a payload (a dispose carries none): the writer entity kinds 0x02
  // (keyed) and 0x03 (keyless).
  const std::string userData = "rtps.sm.id == 0x15 && rtps.flag.data_present == 1 && "
                               "(rtps.sm.wrEntityId.entityKind == 0x02 || rtps.sm.wrEntityId.entityKind == 0x03)";
  const std::vector<std::string> data = capture.lines(userData, &status);
  const std::vector<std::string> notLittleEndian =
      capture.lines(userData + " && !(rtps.param.serialize.encap_kind == 0x0001)", &status);
  EXPECT_GE(data.size(), static_cast<size_t>(1)) << "no user DATA captured";
  EXPECT_TRUE(notLittleEndian.empty()) << notLittleEndian.size() << " user DATA frames not CDR_LE, the first: "
                                       << notLittleEndian.front();
  std::printf("capture of the UDPv4 run: %zu frames with a user DATA payload, %zu of them not CDR_LE, %zu frames with a fault\n",
              data.size(), notLittleEndian.size(), faults.size());
  if (HasFailure()) capture.keep();
}

}  // namespace
}  // namespace korvane::test
