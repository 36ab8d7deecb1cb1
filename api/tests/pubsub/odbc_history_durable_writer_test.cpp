// A durable writer whose history is the database history, through the function interface, killed
// with SIGKILL and started again: it comes back with its samples and its sequence numbers. A child
// process (this program in a child mode) creates a participant with a fixed GUID prefix and a
// keyed reliable TRANSIENT_LOCAL KEEP_ALL DataWriter whose QoS names the ODBC history, its data
// source and a fixed protocol.virtual_guid (which names the tables and the writer's row); it
// writes samples 0 to 99 over 10 keys and, once its 100th write has returned, the test kills it and
// counts the rows with the database's own client. A second child with the same prefix, virtual
// GUID and data source writes one sample more, numbered 101; then a late DataReader here takes the
// 101 samples, numbered 1 to 101, in write order per key. On SQLite and on PostgreSQL.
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

#include "api/pubsub/data_writer_write.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/domain/wait_until.h"
#include "api/tests/fixtures/keyed_string_side.h"
#include "api/tests/fixtures/two_process_demo.h"
#include "api/tests/fixtures/typed_test_endpoints.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_type_seq.h"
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
#include "korvane/dds_write_params.h"
#include "platform/heap_monitor.h"
#include "rtps/guid.h"
#include "testsupport/child_process.h"
#include "testsupport/odbc_libraries.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"
#include "testsupport/test_ports.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace korvane::test {
namespace {

// Heap blocks are counted from the start, so that every block a side makes is seen freed.
const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

constexpr const char *kSqliteDsn = "korvane_api_durable";
constexpr const char *kSqliteFile = "api_durable.db";

// The cluster and the program's driver-manager configuration (with the SQLite data source also
// where PostgreSQL is not installed), made in the parent only: the child uses its parent's, which
// it inherits with its environment.
PostgresClusterEnvironment *const g_postgres =
    startedInChildMode() ? nullptr
                     : PostgresClusterEnvironment::install({"korvane_api_durable_",
                                                            {{kSqliteDsn, kSqliteFile}},
                                                            "korvane_api_durable_postgres",
                                                            "korvane_api_durable"});

constexpr const char *kTopic = "DurableLots";
constexpr const char *kType = "DDS::KeyedString";
constexpr int kWrites = 100;
constexpr int kKeys = 10;

// The writer's participant's GUID prefix, the same in both of its processes.
constexpr DDS_UnsignedLong kHostId = 0x4B4F5256;
constexpr DDS_UnsignedLong kAppId = 0x41504952;
constexpr DDS_UnsignedLong kInstanceId = 0x00000061;

// The writer's fixed virtual GUID: its tables are WS<guid>, WI<guid> and DS<guid>.
constexpr DDS_GUID_t kVirtualGuid = {
    {0x4B, 0x4F, 0x52, 0x56, 0x41, 0x50, 0x49, 0x44, 0x00, 0x00, 0x00, 0x61, 0x00, 0x00, 0x01, 0x02}};

std::string tableSuffix() {
  MIGRtpsGuid guid;
  DDS_GUID_copy_to_pres_guid(&kVirtualGuid, &guid);
  char text[MIG_RTPS_GUID_STRING_LENGTH + 1];
  MIGRtpsGuid_toString(&guid, text);
  text[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
  return text;
}

using Clock = std::chrono::steady_clock;

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Leaves text in path whole or not at all.
void publish(const std::string &path, const std::string &text) {
  {
    std::ofstream out(path + ".part");
    out << text << '\n';
  }
  std::rename((path + ".part").c_str(), path.c_str());
}

// The participant QoS of both sides: the test's block of ports, the loopback interface and UDPv4
// only (a killed process leaves no shared-memory segment behind for its successor), 127.0.0.1 as
// the peer, quick announcements.
void participantQos(DDS_DomainParticipantQos *qos, DDS_DomainParticipantFactory *factory, uint32_t base) {
  ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(qos, factory, base));
  qos->transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
  static const char *const peers[] = {"builtin.udpv4://127.0.0.1"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&qos->discovery.initial_peers, peers, 1));
  qos->discovery_config.min_initial_participant_announcement_period = {0, 50000000};
  qos->discovery_config.max_initial_participant_announcement_period = {0, 200000000};
}

// A side's participant (the writer's with the fixed GUID prefix), the type and the topic.
struct Side : KeyedStringSide {
  void create(uint32_t base, bool fixedPrefix) {
    DDS_DomainParticipantFactory *from = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(from, nullptr);
    DDS_DomainParticipantQos qos;
    participantQos(&qos, from, base);
    if (fixedPrefix) {
      qos.wire_protocol.rtps_host_id = kHostId;
      qos.wire_protocol.rtps_app_id = kAppId;
      qos.wire_protocol.rtps_instance_id = kInstanceId;
    }
    if (!::testing::Test::HasFatalFailure()) make(from, &qos, kType, kTopic);
    DDS_DomainParticipantQos_finalize(&qos);
  }
};

// ---------------------------------------------------------------------------------------------
// The writer's side, in the child.
// ---------------------------------------------------------------------------------------------

// What the child is given on its command line.
struct WriterRun {
  std::string stage;  // "first" (killed while it waits) or "restart"
  uint32_t base = 0;
  std::string directory;  // the signal files
  std::string dsn;
  std::string username;      // empty: none
  std::string passwordFile;  // a file that holds the password; empty: none
};
WriterRun &childRun() {
  static WriterRun run;
  return run;
}

std::string readPassword(const std::string &file) {
  std::ifstream in(file);
  std::string password;
  std::getline(in, password);
  return password;
}

void addWriterProperty(DDS_DataWriterQos *wq, const char *name, const std::string &value) {
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&wq->property, name, value.c_str(), DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
}

// Writes key<value % 10> = value (the sample frees its strings); the sequence number it got, or -1.
int64_t writeValue(DDS_DataWriter *writer, int value) {
  DDS_KeyedString s;
  s.key = DDS_String_dup(("key" + std::to_string(value % kKeys)).c_str());
  s.value = DDS_String_dup(std::to_string(value).c_str());
  DDS_WriteParams_t params;
  params.replace_auto = DDS_BOOLEAN_TRUE;
  const DDS_ReturnCode_t rc = DDS_DataWriter_write_w_params_untyped_generalI(writer, nullptr, &s, &params);
  EXPECT_EQ(rc, DDS_RETCODE_OK) << "value " << value;
  if (rc != DDS_RETCODE_OK) return -1;
  const DDS_SequenceNumber_t &sn = params.identity.sequence_number;
  return (static_cast<int64_t>(sn.high) << 32) + sn.low;
}

void runWriterSide() {
  const WriterRun &run = childRun();
  ASSERT_TRUE(startedInChildMode());
  const int64_t blocksBefore = heapBlocksInUse();
  {
    Side a;
    ASSERT_NO_FATAL_FAILURE(a.create(run.base, true));
    // The prefix is the fixed one in both processes.
    const DDS_InstanceHandle_t own = DDS_Entity_get_instance_handle(&a.participant->_entity);
    const uint8_t expected[12] = {0x4B, 0x4F, 0x52, 0x56, 0x41, 0x50, 0x49, 0x52, 0x00, 0x00, 0x00, 0x61};
    EXPECT_EQ(0, std::memcmp(own.keyHash, expected, sizeof expected)) << "the participant's GUID prefix";
    DDS_Publisher *publisher = DDS_DomainParticipant_create_publisher(a.participant, &DDS_PUBLISHER_QOS_DEFAULT,
                                                                      nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(publisher, nullptr);
    DDS_DataWriterQos wq;
    DDS_DataWriterQos_initialize(&wq);
    wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    wq.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
    wq.protocol.virtual_guid = kVirtualGuid;
    addWriterProperty(&wq, "dds.data_writer.history.plugin_name", "dds.data_writer.history.odbc_plugin.builtin");
    addWriterProperty(&wq, "dds.data_writer.history.odbc_plugin.builtin.dsn", run.dsn);
    if (!run.username.empty()) addWriterProperty(&wq, "dds.data_writer.history.odbc_plugin.builtin.username", run.username);
    if (!run.passwordFile.empty()) {
      addWriterProperty(&wq, "dds.data_writer.history.odbc_plugin.builtin.password", readPassword(run.passwordFile));
    }
    DDS_DataWriter *writer = nullptr;
    if (!::testing::Test::HasFatalFailure()) {
      writer = DDS_Publisher_create_datawriter(publisher, a.topic, &wq, nullptr, DDS_STATUS_MASK_NONE);
    }
    DDS_DataWriterQos_finalize(&wq);
    ASSERT_NE(writer, nullptr) << "the durable writer over \"" << run.dsn << "\"";

    if (run.stage == "first") {
      int64_t last = -1;
      for (int i = 0; i < kWrites && !::testing::Test::HasFailure(); ++i) last = writeValue(writer, i);
      ASSERT_FALSE(::testing::Test::HasFailure());
      publish(run.directory + "/wrote", std::to_string(last));
      // The parent kills this process while it waits.
      std::this_thread::sleep_for(std::chrono::seconds(120));
      ADD_FAILURE() << "the parent did not kill the writer";
      return;
    }
    const int64_t next = writeValue(writer, kWrites);
    ASSERT_FALSE(::testing::Test::HasFailure());
    publish(run.directory + "/restored", std::to_string(next));
    EXPECT_TRUE(waitUntil([&] { return exists(run.directory + "/finish"); }, 120000))
        << "the reader's side did not let the writer finish";
    EXPECT_EQ(DDS_Publisher_delete_datawriter(publisher, writer), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipant_delete_publisher(a.participant, publisher), DDS_RETCODE_OK);
    a.finish();
  }
  EXPECT_EQ(blocksBefore, heapBlocksInUse()) << "heap blocks back";
}

TEST(OdbcDurableWriterChild, DISABLED_WriterInTheChild) { runWriterSide(); }

KORVANE_CHILD_MODE(odbc_durable_writer) {
  // argv: stage, port base, signal directory, data source, user name, password file.
  if (argc < 6) return 2;
  if (!dieWithParent()) return 3;
  WriterRun &run = childRun();
  run.stage = argv[0];
  run.base = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  run.directory = argv[2];
  run.dsn = argv[3];
  run.username = argv[4];
  run.passwordFile = argv[5];
  // The parent's driver-manager configuration, with the libraries kept mapped as the parent keeps
  // them.
  if (!keepOdbcLibrariesMapped(sqliteOdbcDriverPath(), postgresOdbcDriverPath()).empty()) return 4;
  return runChildSide("odbc-durable-writer", "OdbcDurableWriterChild.DISABLED_WriterInTheChild");
}

// ---------------------------------------------------------------------------------------------
// The late reader's side, in the test.
// ---------------------------------------------------------------------------------------------

// A taken sample: its key's number, value and sequence number.
struct Arrival {
  int key = -1;
  int value = -1;
  int64_t sn = -1;
};

// What the reader took, checked against the writes: count samples, value v on key<v % 10>
// numbered v + 1, each once, in write order per key. The faults, or empty.
std::string checkTaken(const std::vector<Arrival> &arrivals, int count) {
  std::ostringstream why;
  if (static_cast<int>(arrivals.size()) != count) why << arrivals.size() << " samples taken, not " << count << "; ";
  std::vector<int> seen(count, 0);
  std::map<int, int> lastOfKey;
  for (const Arrival &a : arrivals) {
    if (a.value < 0 || a.value >= count) {
      why << "a value " << a.value << " never written; ";
      continue;
    }
    if (++seen[a.value] == 2) why << "value " << a.value << " twice; ";
    if (a.key != a.value % kKeys) why << "value " << a.value << " on key" << a.key << "; ";
    auto last = lastOfKey.find(a.key);
    if (last != lastOfKey.end() && last->second > a.value) {
      why << "key" << a.key << ": " << a.value << " after " << last->second << "; ";
    }
    lastOfKey[a.key] = a.value;
    if (a.sn != a.value + 1) why << "value " << a.value << " numbered " << a.sn << "; ";
  }
  return why.str();
}

class OdbcHistoryDurableWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    ASSERT_TRUE(g_heapMonitoring);
    ASSERT_FALSE(startedInChildMode());
    ASSERT_NE(nullptr, g_postgres);
    base_ = claimTestPorts(38000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    ASSERT_NO_FATAL_FAILURE(makeSignalDirectory("/tmp/korvane-odbc-durable-XXXXXX", directory_));
  }
  void TearDown() override {
    if (child_ > 0) killChild(child_);
    removeSignalDirectory(directory_, {"wrote", "restored", "finish"});
  }

  bool onPostgres() const { return dsn_ == g_postgres->dsn(); }
  std::string sqliteFile() const { return g_postgres->configurationDirectory() + "/" + kSqliteFile; }

  // The rows of the writer's sample table, counted by the database's own client; -1 (its output
  // in *why) when the client failed.
  int sampleRows(std::string *why) {
    const std::string sql = "SELECT COUNT(*) FROM WS" + tableSuffix() + ";";
    std::string out;
    const int status = onPostgres() ? g_postgres->psql(sql, &out) : runSqliteShell(sqliteFile(), sql, &out);
    *why = out;
    return status == 0 ? std::atoi(out.c_str()) : -1;
  }

  void startWriter(const char *stage) {
    child_ = spawnChild("odbc_durable_writer",
                        {stage, std::to_string(base_), directory_, dsn_, username_, passwordFile_});
    ASSERT_GT(child_, 0);
  }
  // The number the child left in its signal file name, once it is there (at most 60 s); -1 when
  // the child ended or did not leave it.
  int64_t waitForSignal(const char *name) {
    const std::string path = directory_ + "/" + name;
    if (!waitUntil([&] { return exists(path); }, 60000)) return -1;
    std::ifstream in(path);
    int64_t n = -1;
    in >> n;
    return n;
  }

  // Takes from reader until count samples arrived (at most 60 s).
  static std::vector<Arrival> takeAll(DDS_DataReader *reader, int count) {
    std::vector<Arrival> arrivals;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (static_cast<int>(arrivals.size()) < count && Clock::now() < deadline) {
      DDS_KeyedStringSeq data;
      DDS_SampleInfoSeq infos;
      const DDS_ReturnCode_t rc =
          KeyedStringTypedReader::readOrTake(KeyedStringTypedReader::narrow(reader), &data, &infos,
                                             DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                             DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
      if (rc == DDS_RETCODE_NO_DATA) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      EXPECT_EQ(rc, DDS_RETCODE_OK);
      if (rc != DDS_RETCODE_OK) break;
      for (DDS_Long i = 0; i < DDS_KeyedStringSeq_get_length(&data); ++i) {
        const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&infos, i);
        if (!info->valid_data) continue;
        const DDS_KeyedString *s = DDS_KeyedStringSeq_get_reference(&data, i);
        Arrival a;
        if (s->key != nullptr && std::strncmp(s->key, "key", 3) == 0) a.key = std::atoi(s->key + 3);
        if (s->value != nullptr) a.value = std::atoi(s->value);
        const DDS_SequenceNumber_t &sn = info->publication_sequence_number;
        a.sn = (static_cast<int64_t>(sn.high) << 32) + sn.low;
        arrivals.push_back(a);
      }
      EXPECT_EQ(KeyedStringTypedReader::returnLoan(KeyedStringTypedReader::narrow(reader), &data, &infos),
                DDS_RETCODE_OK);
    }
    return arrivals;
  }

  // The whole run on the data source dsn.
  void killAndRestart() {
    // The first writer: 100 writes, then SIGKILL once the last has returned.
    ASSERT_NO_FATAL_FAILURE(startWriter("first"));
    const int64_t lastSn = waitForSignal("wrote");
    ASSERT_EQ(kWrites, lastSn) << "the first writer's last write";
    killChild(child_);
    child_ = -1;
    std::string why;
    EXPECT_EQ(kWrites, sampleRows(&why)) << "rows of WS" << tableSuffix() << " after the kill: " << why;

    // The second writer, same prefix, virtual GUID and data source, numbers its write 101.
    ASSERT_NO_FATAL_FAILURE(startWriter("restart"));
    EXPECT_EQ(kWrites + 1, waitForSignal("restored")) << "the restored writer's next write";

    // The late reader.
    const int64_t blocksBefore = heapBlocksInUse();
    {
      Side b;
      ASSERT_NO_FATAL_FAILURE(b.create(base_, false));
      DDS_Subscriber *subscriber = DDS_DomainParticipant_create_subscriber(
          b.participant, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
      ASSERT_NE(subscriber, nullptr);
      DDS_DataReaderQos rq;
      DDS_DataReaderQos_initialize(&rq);
      rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
      rq.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
      rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
      DDS_DataReader *reader = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(b.topic),
                                                                &rq, nullptr, DDS_STATUS_MASK_NONE);
      DDS_DataReaderQos_finalize(&rq);
      ASSERT_NE(reader, nullptr);
      const std::vector<Arrival> arrivals = takeAll(reader, kWrites + 1);
      EXPECT_EQ("", checkTaken(arrivals, kWrites + 1));
      std::ofstream(directory_ + "/finish") << "1\n";
      EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber, reader), DDS_RETCODE_OK);
      EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(b.participant, subscriber), DDS_RETCODE_OK);
      b.finish();
    }
    EXPECT_EQ(blocksBefore, heapBlocksInUse()) << "heap blocks back";
    EXPECT_EQ(0, waitChild(child_, 60000)) << "the restored writer's process";
    child_ = -1;
  }

  uint32_t base_ = 0;
  std::string directory_;
  std::string dsn_;
  std::string username_;
  std::string passwordFile_;
  pid_t child_ = -1;
};

TEST_F(OdbcHistoryDurableWriter, AKilledWriterComesBackWithItsSamplesOnSqlite) {
  ASSERT_FALSE(g_postgres->configurationDirectory().empty()) << g_postgres->reason();
  dsn_ = kSqliteDsn;
  for (const char *suffix : {"", "-journal", "-wal", "-shm"}) unlink((sqliteFile() + suffix).c_str());
  killAndRestart();
}

TEST_F(OdbcHistoryDurableWriter, AKilledWriterComesBackWithItsSamplesOnPostgresql) {
  KORVANE_REQUIRE_POSTGRES(g_postgres);
  std::string error;
  ASSERT_TRUE(g_postgres->recreateDatabase(&error)) << error;
  dsn_ = g_postgres->dsn();
  username_ = g_postgres->user();
  passwordFile_ = g_postgres->clusterDirectory() + "/pw";
  killAndRestart();
}

}  // namespace
}  // namespace korvane::test
