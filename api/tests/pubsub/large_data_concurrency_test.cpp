// Samples larger than one datagram through the function interface, between two processes: a child
// process (this program in a child mode) publishes "DDS::KeyedOctets" samples of 64 kB + 1, 200 kB
// and 1 MB through asynchronous writers (publish mode ASYNCHRONOUS over the default flow
// controller), which send them as DATA_FRAG; the test's readers, which lose 5 % of their datagrams,
// take them whole:
//   - a best-effort reader matched before the child writes (the child writes each size again
//     until the reader has all three, since a best-effort reader repairs nothing);
//   - a reliable KEEP_ALL TRANSIENT_LOCAL reader created after the writes, a late joiner, that takes
//     three samples of each size (69 fragments) exactly once, its lost fragments repaired.
// And in one process: a synchronous reliable writer refuses a large sample with the protocol's
// wording and keeps nothing of it (no instance, nothing a reader sees, nothing left to
// acknowledge), while small samples of the same writer still go out; an asynchronous writer is
// acknowledged for its large samples, and a write the history refuses leaves no instance behind;
// each built-in flow controller and an application's carry a large sample, as standard DATA_FRAG
// on the wire.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/fixtures/keyed_octets_endpoints.h"
#include "api/tests/domain/wait_until.h"
#include "api/tests/fixtures/two_process_demo.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_type_seq.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_flow_controller.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_time.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_topic.h"
#include "presentation/pres_log.h"
#include "testsupport/child_process.h"
#include "testsupport/test_ports.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

using OctetsReader = KeyedOctetsTypedReader;
using OctetsWriter = KeyedOctetsTypedWriter;

constexpr const char *kType = "DDS::KeyedOctets";
constexpr const char *kReliableTopic = "LargeReliable";
constexpr const char *kBestEffortTopic = "LargeBestEffort";
// One octet more than a UDP datagram can carry, a fifth of a megabyte, a megabyte.
constexpr DDS_Long kSizes[] = {64 * 1024 + 1, 200000, 1024 * 1024};
constexpr int kSizeCount = 3;
// The reliable writer writes each size this many times (one instance each), so that a run loses
// some of the 69 fragments and repairs them.
constexpr int kRounds = 3;

using Clock = std::chrono::steady_clock;

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// The octet at position i of the sample of size n: differs between sizes and positions.
DDS_Octet octetOf(DDS_Long n, DDS_Long i) { return static_cast<DDS_Octet>((i * 131u + static_cast<uint32_t>(n)) >> 3); }

std::string keyOf(int index, int round = 0) { return "large" + std::to_string(index) + "r" + std::to_string(round); }

// A sample of kSizes[index] under its key; release frees it.
void fill(DDS_KeyedOctets *s, int index, int round = 0) {
  const DDS_Long n = kSizes[index];
  s->key = DDS_String_dup(keyOf(index, round).c_str());
  s->length = n;
  s->value = static_cast<DDS_Octet *>(std::malloc(static_cast<size_t>(n)));
  for (DDS_Long i = 0; i < n; ++i) s->value[i] = octetOf(n, i);
}
void release(DDS_KeyedOctets *s) {
  DDS_String_free(s->key);
  std::free(s->value);
  s->key = nullptr;
  s->value = nullptr;
  s->length = 0;
}

// The index of the size a received sample has, when its key, length and every octet are those
// written; -1 otherwise.
int indexOfIntact(const DDS_KeyedOctets &s) {
  for (int k = 0; k < kSizeCount; ++k) {
    const std::string prefix = "large" + std::to_string(k) + "r";
    if (s.key == nullptr || std::strncmp(s.key, prefix.c_str(), prefix.size()) != 0) continue;
    if (s.length != kSizes[k] || s.value == nullptr) return -1;
    for (DDS_Long i = 0; i < s.length; ++i) {
      if (s.value[i] != octetOf(s.length, i)) return -1;
    }
    return k;
  }
  return -1;
}

// Both sides' participant QoS: the test's block of ports, UDPv4 on the loopback interface only,
// quick announcements.
void participantQos(DDS_DomainParticipantQos *qos, DDS_DomainParticipantFactory *factory, uint32_t base) {
  ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(qos, factory, base));
  qos->transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
  static const char *const peers[] = {"builtin.udpv4://127.0.0.1"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&qos->discovery.initial_peers, peers, 1));
  qos->discovery_config.min_initial_participant_announcement_period = {0, 50000000};
  qos->discovery_config.max_initial_participant_announcement_period = {0, 200000000};
  // "DDS::KeyedOctets" values of up to 2 MB.
  addTestParticipantProperty(qos, "dds.builtin_type.keyed_octets.max_size", "2097152");
}

// A participant with the type registered and the two topics; finish deletes what it made.
struct Side {
  DDS_DomainParticipantFactory *factory = nullptr;
  DDS_DomainParticipant *participant = nullptr;
  DDS_Topic *reliableTopic = nullptr;
  DDS_Topic *bestEffortTopic = nullptr;
  DDS_Publisher *publisher = nullptr;
  DDS_Subscriber *subscriber = nullptr;

  void make(uint32_t base) {
    factory = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory, nullptr);
    DDS_DomainParticipantQos qos;
    participantQos(&qos, factory, base);
    if (!::testing::Test::HasFatalFailure()) {
      participant = DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
    }
    DDS_DomainParticipantQos_finalize(&qos);
    ASSERT_NE(participant, nullptr);
    ASSERT_EQ(DDS_KeyedOctetsTypeSupport_register_type(participant, kType), DDS_RETCODE_OK);
    reliableTopic = DDS_DomainParticipant_create_topic(participant, kReliableTopic, kType, &DDS_TOPIC_QOS_DEFAULT,
                                                       nullptr, DDS_STATUS_MASK_NONE);
    bestEffortTopic = DDS_DomainParticipant_create_topic(participant, kBestEffortTopic, kType,
                                                         &DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(reliableTopic, nullptr);
    ASSERT_NE(bestEffortTopic, nullptr);
    publisher = DDS_DomainParticipant_create_publisher(participant, &DDS_PUBLISHER_QOS_DEFAULT, nullptr,
                                                       DDS_STATUS_MASK_NONE);
    subscriber = DDS_DomainParticipant_create_subscriber(participant, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr,
                                                         DDS_STATUS_MASK_NONE);
    ASSERT_NE(publisher, nullptr);
    ASSERT_NE(subscriber, nullptr);
  }
  // flowController: the name of the asynchronous writer's flow controller (null: the default one).
  DDS_DataWriter *writer(DDS_Topic *topic, bool reliable, bool asynchronous, const char *flowController = nullptr) {
    DDS_DataWriterQos wq;
    DDS_DataWriterQos_initialize(&wq);
    EXPECT_EQ(DDS_Publisher_get_default_datawriter_qos(publisher, &wq), DDS_RETCODE_OK);
    wq.reliability.kind = reliable ? DDS_RELIABLE_RELIABILITY_QOS : DDS_BEST_EFFORT_RELIABILITY_QOS;
    wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    wq.durability.kind = reliable ? DDS_TRANSIENT_LOCAL_DURABILITY_QOS : DDS_VOLATILE_DURABILITY_QOS;
    if (asynchronous) wq.publish_mode.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
    if (flowController != nullptr) {
      DDS_String_free(wq.publish_mode.flow_controller_name);
      wq.publish_mode.flow_controller_name = DDS_String_dup(flowController);
    }
    DDS_DataWriter *w = DDS_Publisher_create_datawriter(publisher, topic, &wq, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataWriterQos_finalize(&wq);
    return w;
  }
  // A reader that loses lossPercent of the datagrams it receives.
  DDS_DataReader *reader(DDS_Topic *topic, bool reliable, int lossPercent) {
    DDS_DataReaderQos rq;
    DDS_DataReaderQos_initialize(&rq);
    EXPECT_EQ(DDS_Subscriber_get_default_datareader_qos(subscriber, &rq), DDS_RETCODE_OK);
    rq.reliability.kind = reliable ? DDS_RELIABLE_RELIABILITY_QOS : DDS_BEST_EFFORT_RELIABILITY_QOS;
    rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    rq.durability.kind = reliable ? DDS_TRANSIENT_LOCAL_DURABILITY_QOS : DDS_VOLATILE_DURABILITY_QOS;
    if (lossPercent > 0) {
      EXPECT_EQ(DDS_PropertyQosPolicyHelper_add_property(&rq.property, "dds.data_reader.loss_percentage",
                                                         std::to_string(lossPercent).c_str(), DDS_BOOLEAN_FALSE),
                DDS_RETCODE_OK);
    }
    DDS_DataReader *r = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(topic), &rq,
                                                         nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataReaderQos_finalize(&rq);
    return r;
  }
  // Deletes what it made; the last side of the process also finalizes the factory.
  void finish(bool last = true) {
    if (participant != nullptr) {
      EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(participant), DDS_RETCODE_OK);
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory, participant), DDS_RETCODE_OK);
    }
    participant = nullptr;
    if (last) {
      EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
    }
  }
};

DDS_Long matchedReaders(DDS_DataWriter *w) {
  DDS_PublicationMatchedStatus s;
  return DDS_DataWriter_get_publication_matched_status(w, &s) == DDS_RETCODE_OK ? s.current_count : -1;
}

// Takes what reader has; the sizes among the intact samples counted into seen, the rest (broken
// or foreign samples, and samples without data) into others.
void takeInto(DDS_DataReader *reader, int seen[kSizeCount], int *others) {
  DDS_KeyedOctetsSeq data;
  DDS_SampleInfoSeq infos;
  KeyedOctetsTestReader *typed = OctetsReader::narrow(reader);
  const DDS_ReturnCode_t rc =
      OctetsReader::readOrTake(typed, &data, &infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                               DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
  if (rc == DDS_RETCODE_NO_DATA) return;
  ASSERT_EQ(rc, DDS_RETCODE_OK);
  for (DDS_Long i = 0; i < DDS_KeyedOctetsSeq_get_length(&data); ++i) {
    const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&infos, i);
    const int k = info->valid_data ? indexOfIntact(*DDS_KeyedOctetsSeq_get_reference(&data, i)) : -1;
    if (k < 0) {
      ++*others;
    } else {
      ++seen[k];
    }
  }
  EXPECT_EQ(OctetsReader::returnLoan(typed, &data, &infos), DDS_RETCODE_OK);
}

// ---------------------------------------------------------------------------------------------
// The writers' side, in the child.
// ---------------------------------------------------------------------------------------------

struct WriterRun {
  uint32_t base = 0;
  std::string directory;
};
WriterRun &childRun() {
  static WriterRun run;
  return run;
}

void runWriterSide() {
  const WriterRun &run = childRun();
  ASSERT_TRUE(startedInChildMode());
  Side a;
  ASSERT_NO_FATAL_FAILURE(a.make(run.base));
  DDS_DataWriter *reliable = a.writer(a.reliableTopic, true, true);
  DDS_DataWriter *bestEffort = a.writer(a.bestEffortTopic, false, true);
  ASSERT_NE(reliable, nullptr) << "an asynchronous reliable writer";
  ASSERT_NE(bestEffort, nullptr) << "an asynchronous best-effort writer";
  std::vector<DDS_KeyedOctets> samples(kSizeCount * kRounds);
  for (int r = 0; r < kRounds; ++r) {
    for (int k = 0; k < kSizeCount; ++k) fill(&samples[r * kSizeCount + k], k, r);
  }

  // The reliable samples first, before any reader exists: the late joiner gets them from the
  // writer's history.
  for (DDS_KeyedOctets &s : samples) {
    EXPECT_EQ(DDS_RETCODE_OK, OctetsWriter::write(OctetsWriter::narrow(reliable), &s, &DDS_HANDLE_NIL))
        << s.length << " octets, reliable";
  }
  // Best effort: each size again every 200 ms once the reader is there, until the test has
  // them all.
  const auto deadline = Clock::now() + std::chrono::seconds(90);
  while (!exists(run.directory + "/best_effort_done") && Clock::now() < deadline) {
    if (matchedReaders(bestEffort) > 0) {
      for (int k = 0; k < kSizeCount; ++k) {
        EXPECT_EQ(DDS_RETCODE_OK,
                  OctetsWriter::write(OctetsWriter::narrow(bestEffort), &samples[k], &DDS_HANDLE_NIL))
            << kSizes[k] << " octets, best effort";
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(waitUntil([&] { return exists(run.directory + "/finish"); }, 120000))
      << "the readers' side did not let the writers finish";
  // Every reliable sample was acknowledged by the late joiner.
  const DDS_Duration_t ten = {10, 0};
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataWriter_wait_for_acknowledgments(reliable, &ten));
  for (DDS_KeyedOctets &s : samples) release(&s);
  a.finish();
}

TEST(LargeDataChild, DISABLED_WritersInTheChild) { runWriterSide(); }

KORVANE_CHILD_MODE(large_data_writers) {
  // argv: port base, signal directory.
  if (argc < 2) return 2;
  if (!dieWithParent()) return 3;
  WriterRun &run = childRun();
  run.base = static_cast<uint32_t>(std::strtoul(argv[0], nullptr, 10));
  run.directory = argv[1];
  return runChildSide("large-data-writers", "LargeDataChild.DISABLED_WritersInTheChild");
}

// ---------------------------------------------------------------------------------------------
// The readers' side, in the test.
// ---------------------------------------------------------------------------------------------

class LargeDataBetweenProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    ASSERT_FALSE(startedInChildMode());
    base_ = claimTestPorts(39000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    ASSERT_NO_FATAL_FAILURE(makeSignalDirectory("/tmp/korvane-large-data-XXXXXX", directory_));
  }
  void TearDown() override {
    if (child_ > 0) killChild(child_);
    removeSignalDirectory(directory_, {"best_effort_done", "finish"});
  }
  void signal(const char *name) { std::ofstream(directory_ + "/" + name) << "1\n"; }

  uint32_t base_ = 0;
  std::string directory_;
  pid_t child_ = -1;
};

TEST_F(LargeDataBetweenProcesses, FragmentedSamplesReachABestEffortReaderAndALateJoinerThroughLoss) {
  Side b;
  ASSERT_NO_FATAL_FAILURE(b.make(base_));
  DDS_DataReader *bestEffort = b.reader(b.bestEffortTopic, false, 5);
  ASSERT_NE(bestEffort, nullptr);
  child_ = spawnChild("large_data_writers", {std::to_string(base_), directory_});
  ASSERT_GT(child_, 0);

  // Best effort: every size intact at least once, nothing broken.
  int seen[kSizeCount] = {0, 0, 0};
  int others = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while ((seen[0] == 0 || seen[1] == 0 || seen[2] == 0) && Clock::now() < deadline) {
    ASSERT_NO_FATAL_FAILURE(takeInto(bestEffort, seen, &others));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  signal("best_effort_done");
  for (int k = 0; k < kSizeCount; ++k) EXPECT_GE(seen[k], 1) << kSizes[k] << " octets, best effort";
  EXPECT_EQ(0, others) << "best-effort samples that were not intact";

  // The late joiner: reliable, KEEP_ALL, TRANSIENT_LOCAL, 5 % of its datagrams lost; each sample
  // exactly once, intact, its lost fragments repaired.
  DDS_DataReader *late = b.reader(b.reliableTopic, true, 5);
  ASSERT_NE(late, nullptr);
  int taken[kSizeCount] = {0, 0, 0};
  int broken = 0;
  const auto lateDeadline = Clock::now() + std::chrono::seconds(60);
  while ((taken[0] < kRounds || taken[1] < kRounds || taken[2] < kRounds) && Clock::now() < lateDeadline) {
    ASSERT_NO_FATAL_FAILURE(takeInto(late, taken, &broken));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Anything more (a duplicate) would have come by now with the rest.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_NO_FATAL_FAILURE(takeInto(late, taken, &broken));
  for (int k = 0; k < kSizeCount; ++k) EXPECT_EQ(kRounds, taken[k]) << kSizes[k] << " octets, late joiner";
  EXPECT_EQ(0, broken) << "late-joiner samples that were not intact";

  signal("finish");
  EXPECT_EQ(0, waitChild(child_, 60000)) << "the writers' process";
  child_ = -1;
  b.finish();
}

// ---------------------------------------------------------------------------------------------
// The synchronous reliable writer's refusal, in one process.
// ---------------------------------------------------------------------------------------------

// The presentation layer's lines as well as the function interface's.
class PresentationLogCapture : public ApiLogCapture {
 public:
  PresentationLogCapture() { openModule(&PRESLog_getBitmaps, &PRESLog_setBitmaps); }
};

class SynchronousLargeData : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    base_ = claimTestPorts(39000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
  }
  uint32_t base_ = 0;
};

TEST_F(SynchronousLargeData, AReliableWriterRefusesASampleLargerThanAMessageAndKeepsNothingOfIt) {
  Side side;
  ASSERT_NO_FATAL_FAILURE(side.make(base_));
  DDS_DataReader *reader = side.reader(side.reliableTopic, true, 0);
  DDS_DataWriter *writer = side.writer(side.reliableTopic, true, false);
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(waitUntil([&] { return matchedReaders(writer) == 1; }, 10000));
  KeyedOctetsTestWriter *typed = OctetsWriter::narrow(writer);

  DDS_KeyedOctets large;
  fill(&large, 1);  // 200,000 octets
  {
    PresentationLogCapture log;
    EXPECT_EQ(DDS_RETCODE_ERROR, OctetsWriter::write(typed, &large, &DDS_HANDLE_NIL));
    EXPECT_TRUE(log.contains("write. Reliable large data requires asynchronous writer.")) << log.text();
  }
  // Nothing of it stays: no instance, nothing to acknowledge.
  const DDS_InstanceHandle_t handle = OctetsWriter::lookupInstance(typed, &large);
  EXPECT_EQ(0, handle.isValid) << "the refused write registered its instance";
  const DDS_Duration_t ten = {10, 0};
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataWriter_wait_for_acknowledgments(writer, &ten));

  // A small sample of another key still goes out, and only it arrives.
  DDS_KeyedOctets small;
  small.key = DDS_String_dup("small");
  small.length = 100;
  small.value = static_cast<DDS_Octet *>(std::calloc(100, 1));
  EXPECT_EQ(DDS_RETCODE_OK, OctetsWriter::write(typed, &small, &DDS_HANDLE_NIL));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataWriter_wait_for_acknowledgments(writer, &ten));

  // Deleting the writer ends its instances: the reader hears of the small one only.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_Publisher_delete_datawriter(side.publisher, writer));
  std::vector<std::string> keys;
  int disposes = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (disposes == 0 && Clock::now() < deadline) {
    DDS_KeyedOctetsSeq data;
    DDS_SampleInfoSeq infos;
    KeyedOctetsTestReader *r = OctetsReader::narrow(reader);
    const DDS_ReturnCode_t rc = OctetsReader::readOrTake(r, &data, &infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                                         DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
    if (rc == DDS_RETCODE_OK) {
      for (DDS_Long i = 0; i < DDS_KeyedOctetsSeq_get_length(&data); ++i) {
        const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&infos, i);
        DDS_KeyedOctets key;
        ASSERT_EQ(DDS_RETCODE_OK, OctetsReader::getKeyValue(r, &key, &info->instance_handle));
        keys.push_back(std::string(info->valid_data ? "data " : "no data ") + (key.key != nullptr ? key.key : ""));
        if (!info->valid_data) ++disposes;
      }
      EXPECT_EQ(DDS_RETCODE_OK, OctetsReader::returnLoan(r, &data, &infos));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string all;
  for (const std::string &k : keys) all += k + "; ";
  for (const std::string &k : keys) EXPECT_EQ(std::string::npos, k.find(keyOf(1))) << all;
  EXPECT_EQ(1, disposes) << all;
  release(&large);
  release(&small);
  side.finish();
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

TEST_F(SynchronousLargeData, AnAsynchronousReliableWriterIsAcknowledgedForItsLargeSamples) {
  Side side;
  ASSERT_NO_FATAL_FAILURE(side.make(base_));
  DDS_DataReader *reader = side.reader(side.reliableTopic, true, 0);
  DDS_DataWriter *writer = side.writer(side.reliableTopic, true, true);
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(waitUntil([&] { return matchedReaders(writer) == 1; }, 10000));
  std::vector<DDS_KeyedOctets> samples(kSizeCount);
  for (int k = 0; k < kSizeCount; ++k) {
    fill(&samples[k], k);
    EXPECT_EQ(DDS_RETCODE_OK, OctetsWriter::write(OctetsWriter::narrow(writer), &samples[k], &DDS_HANDLE_NIL));
  }
  int taken[kSizeCount] = {0, 0, 0};
  int broken = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while ((taken[0] == 0 || taken[1] == 0 || taken[2] == 0) && Clock::now() < deadline) {
    ASSERT_NO_FATAL_FAILURE(takeInto(reader, taken, &broken));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (int k = 0; k < kSizeCount; ++k) EXPECT_EQ(1, taken[k]) << kSizes[k] << " octets";
  EXPECT_EQ(0, broken);
  const DDS_Duration_t ten = {10, 0};
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataWriter_wait_for_acknowledgments(writer, &ten));

  // A value above the type's bound (2 MB here) fails in the history: its instance is not left
  // registered, so that nothing announces it later.
  DDS_KeyedOctets tooLarge;
  tooLarge.key = DDS_String_dup("too large");
  tooLarge.length = 3 * 1024 * 1024;
  tooLarge.value = static_cast<DDS_Octet *>(std::calloc(static_cast<size_t>(tooLarge.length), 1));
  EXPECT_NE(DDS_RETCODE_OK, OctetsWriter::write(OctetsWriter::narrow(writer), &tooLarge, &DDS_HANDLE_NIL));
  const DDS_InstanceHandle_t handle = OctetsWriter::lookupInstance(OctetsWriter::narrow(writer), &tooLarge);
  EXPECT_EQ(0, handle.isValid) << "the failed write left its instance registered";
  release(&tooLarge);
  for (DDS_KeyedOctets &s : samples) release(&s);
  side.finish();
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// Through each flow controller, built in or the application's, a 200 kB sample reaches a reader of
// another participant intact; the on-demand controller sends only when triggered. Through a
// controller of 8 kB tokens the sample goes out as standard DATA_FRAG submessages of 8,192-octet
// fragments numbered from 1, each of one sample size.
TEST_F(SynchronousLargeData, EveryFlowControllerCarriesALargeSampleAsStandardFragments) {
  Side writing, reading;
  ASSERT_NO_FATAL_FAILURE(writing.make(base_));
  ASSERT_NO_FATAL_FAILURE(reading.make(base_));
  DDS_FlowControllerProperty_t paced = DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT;
  paced.token_bucket = {32, 32, 0, {0, 5000000}, 8192};
  ASSERT_NE(nullptr, DDS_DomainParticipant_create_flowcontroller(writing.participant, "paced", &paced));
  WireCapture capture;
  std::string why = capture.prepare("korvane-large-data-");
  bool capturing = why.empty();
  if (capturing) {
    const WireCapture::Start started = capture.start(base_, base_ + 15, &why);
    capturing = started == WireCapture::Start::CAPTURING;
    if (started == WireCapture::Start::FAILED) FAIL() << why;
  }
  struct Row {
    const char *controller;
    bool triggered;
  };
  const Row rows[] = {{DDS_DEFAULT_FLOW_CONTROLLER_NAME, false},
                      {DDS_FIXED_RATE_FLOW_CONTROLLER_NAME, false},
                      {DDS_ON_DEMAND_FLOW_CONTROLLER_NAME, true},
                      {"paced", false}};
  DDS_KeyedOctets large;
  fill(&large, 1);  // 200,000 octets
  for (const Row &row : rows) {
    SCOPED_TRACE(row.controller);
    DDS_DataReader *reader = reading.reader(reading.reliableTopic, true, 0);
    DDS_DataWriter *writer = writing.writer(writing.reliableTopic, true, true, row.controller);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(waitUntil([&] { return matchedReaders(writer) == 1; }, 10000));
    DDS_FlowController *fc = DDS_DomainParticipant_lookup_flowcontroller(writing.participant, row.controller);
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(DDS_RETCODE_OK, OctetsWriter::write(OctetsWriter::narrow(writer), &large, &DDS_HANDLE_NIL));
    int taken[kSizeCount] = {0, 0, 0};
    int broken = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (taken[1] == 0 && Clock::now() < deadline) {
      if (row.triggered) {
        EXPECT_EQ(DDS_RETCODE_OK, DDS_FlowController_trigger_flow(fc));
      }
      ASSERT_NO_FATAL_FAILURE(takeInto(reader, taken, &broken));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(1, taken[1]);
    EXPECT_EQ(0, broken);
    EXPECT_EQ(DDS_RETCODE_OK, DDS_Publisher_delete_datawriter(writing.publisher, writer));
    EXPECT_EQ(DDS_RETCODE_OK, DDS_Subscriber_delete_datareader(reading.subscriber, reader));
  }
  release(&large);
  reading.finish(false);
  writing.finish();

  if (!capturing) GTEST_SKIP() << "each controller carried the sample; the wire not checked: " << why;
  std::string report;
  EXPECT_EQ(0, capture.stop(&report)) << report;
  EXPECT_EQ(std::vector<std::string>{}, capture.faultyFrames());
  // Per fragment size and sample size (one writer's sample each here), the fragment numbers sent.
  int status = 0;
  const std::string out = capture.dissect(
      {"-Y", "rtps.sm.id == 0x16", "-T", "fields", "-E", "occurrence=a", "-E", "aggregator=;", "-e",
       "rtps.data_frag.number", "-e", "rtps.data_frag.num_fragments", "-e", "rtps.data_frag.size", "-e",
       "rtps.data_frag.sample_size"},
      "frames.log", &status);
  EXPECT_EQ(0, status) << out;
  std::map<std::pair<long, long>, std::vector<int>> sent;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::stringstream fields(line);
    std::string first, count, size, total;
    std::getline(fields, first, '\t');
    std::getline(fields, count, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, total, '\t');
    // A datagram with several DATA_FRAG lists each field once per submessage.
    std::stringstream f(first), c(count), z(size), t(total);
    for (std::string a, b, d, e; std::getline(f, a, ';') && std::getline(c, b, ';') && std::getline(z, d, ';') &&
                                 std::getline(t, e, ';');) {
      const long n = std::atol(a.c_str()), k = std::atol(b.c_str());
      EXPECT_GE(n, 1) << "fragments are numbered from 1: " << line;
      EXPECT_GE(k, 1) << line;
      std::vector<int> &numbers = sent[{std::atol(d.c_str()), std::atol(e.c_str())}];
      for (long i = n; i < n + k && i < 100000; ++i) {
        if (static_cast<size_t>(i) >= numbers.size()) numbers.resize(static_cast<size_t>(i) + 1, 0);
        ++numbers[static_cast<size_t>(i)];
      }
    }
  }
  bool pacedSeen = false;
  for (const auto &[key, numbers] : sent) {
    const auto [fragmentSize, sampleSize] = key;
    SCOPED_TRACE("fragments of " + std::to_string(fragmentSize) + " octets, sample of " + std::to_string(sampleSize));
    EXPECT_GT(sampleSize, 200000);
    EXPECT_GE(fragmentSize, 1);
    if (fragmentSize < 1) continue;
    pacedSeen = pacedSeen || fragmentSize == 8192;
    const long fragments = (sampleSize + fragmentSize - 1) / fragmentSize;
    EXPECT_EQ(static_cast<size_t>(fragments) + 1, numbers.size()) << "no fragment beyond the sample's last";
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_GE(numbers[i], 1) << "fragment " << i << " never sent";
  }
  EXPECT_TRUE(pacedSeen) << "no fragment of the paced writer's 8,192 octets: " << out;
  if (HasFailure()) capture.keep();
}

}  // namespace
}  // namespace korvane::test
