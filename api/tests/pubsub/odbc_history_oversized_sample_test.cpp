// A sample above its type's bound written through a durable writer: the write is refused with an
// error that names the sample's size and the bound, and the writer goes on working. A keyed
// reliable TRANSIENT_LOCAL KEEP_ALL "DDS::KeyedString" writer whose history is the in-memory one,
// the database history on SQLite or the database history on PostgreSQL writes values of 1,000,
// 1,500 and 2,048 octets, each followed by a small write; the small writes succeed, the rows of
// the database hold exactly the accepted samples, and the writer's deletion (which unregisters its
// instances in the history) succeeds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "api/pubsub/data_writer_write.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/fixtures/keyed_string_side.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string.h"
#include "korvane/dds_write_params.h"
#include "rtps/guid.h"
#include "testsupport/odbc_libraries.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"
#include "testsupport/test_ports.h"

// Runs one test body over three history backends, with GetParam() choosing the branches in SetUp,
// createWriter and the row count. SetUp first empties the chosen database, then builds the
// participant, topic and publisher. The test creates the writer itself, mixes refused and accepted
// writes, compares the accepted total with the table's rows and deletes the writer. TearDown
// removes whatever is still there, from the writer outwards. The fixed virtual GUID links the two
// halves: the writer's QoS carries it, and the counting query derives its table name from it.
KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace korvane::test {
namespace {

constexpr const char *kSqliteDsn = "korvane_api_oversized";
constexpr const char *kSqliteFile = "api_oversized.db";

// Needed for the SQLite cases as well, since it supplies the directory that holds their database
// file. SetUp requires it to be non-null for every parameter, the in-memory one included.
PostgresClusterEnvironment *const g_postgres = PostgresClusterEnvironment::install(
    {"korvane_api_oversized_", {{kSqliteDsn, kSqliteFile}}, "korvane_api_oversized_postgres", "korvane_api_oversized"});

constexpr const char *kType = "DDS::KeyedString";
constexpr const char *kTopic = "OversizedLots";

// The writer's virtual GUID names its tables: WS<guid> holds its samples.
constexpr DDS_GUID_t kVirtualGuid = {
    {0x4B, 0x4F, 0x52, 0x56, 0x4F, 0x56, 0x45, 0x52, 0x00, 0x00, 0x00, 0x72, 0x00, 0x00, 0x01, 0x02}};

// The buffer has one octet more than the printed GUID, and the terminator is set by hand, so the
// conversion to std::string stops inside the buffer whether or not the print call terminates it.
std::string tableSuffix() {
  MIGRtpsGuid guid;
  DDS_GUID_copy_to_pres_guid(&kVirtualGuid, &guid);
  char text[MIG_RTPS_GUID_STRING_LENGTH + 1];
  MIGRtpsGuid_toString(&guid, text);
  text[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
  return text;
}

enum class History { Memory, Sqlite, Postgres };

class OversizedSample : public ::testing::TestWithParam<History> {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    ASSERT_NE(nullptr, g_postgres);
    if (GetParam() == History::Postgres) {
      KORVANE_REQUIRE_POSTGRES(g_postgres);
      std::string error;
      // The virtual GUID is the same in every run, so rows left by an earlier run would sit in the
      // same table and be added to this run's count.
      ASSERT_TRUE(g_postgres->recreateDatabase(&error)) << error;
    } else if (GetParam() == History::Sqlite) {
      ASSERT_FALSE(g_postgres->configurationDirectory().empty()) << g_postgres->reason();
      // SQLite keeps its journal, write-ahead log and shared-memory index beside the database
      // file, so they go with it. The results of unlink are ignored because a file that is not
      // there is the normal case on a first run.
      for (const char *suffix : {"", "-journal", "-wal", "-shm"}) unlink((sqliteFile() + suffix).c_str());
    }
    base_ = claimTestPorts(38000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory, nullptr);
    DDS_DomainParticipantQos qos;
    initializeTestParticipantQos(&qos, factory, base_);
    // A fatal assertion in a called function returns only from that function, so the failure is
    // tested here before the QoS is used. Finalizing comes before the assertion that leaves SetUp,
    // so the QoS is released on both paths.
    if (!HasFatalFailure()) side_.make(factory, &qos, kType, kTopic);
    DDS_DomainParticipantQos_finalize(&qos);
    ASSERT_FALSE(HasFatalFailure());
    publisher_ = DDS_DomainParticipant_create_publisher(side_.participant, &DDS_PUBLISHER_QOS_DEFAULT, nullptr,
                                                        DDS_STATUS_MASK_NONE);
    ASSERT_NE(publisher_, nullptr);
  }
  // GoogleTest calls this even when SetUp failed fatally, hence the null checks. The writer goes
  // before its publisher and the publisher before the participant, because a DDS entity that still
  // contains others refuses deletion.
  void TearDown() override {
    if (writer_ != nullptr) {
      EXPECT_EQ(DDS_Publisher_delete_datawriter(publisher_, writer_), DDS_RETCODE_OK);
    }
    if (publisher_ != nullptr) {
      EXPECT_EQ(DDS_DomainParticipant_delete_publisher(side_.participant, publisher_), DDS_RETCODE_OK);
    }
    side_.finish();
  }

  std::string sqliteFile() const { return g_postgres->configurationDirectory() + "/" + kSqliteFile; }

  // The assertion ends only this helper; createWriter goes on adding properties and looks for a
  // failure once, before it creates the writer.
  static void addProperty(DDS_DataWriterQos *wq, const char *name, const std::string &value) {
    ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&wq->property, name, value.c_str(), DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
  }

  void createWriter() {
    DDS_DataWriterQos wq;
    DDS_DataWriterQos_initialize(&wq);
    wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    // The test reuses two keys for all its writes. Keeping only the last samples of each key would
    // drop earlier ones, and the rows would no longer match the number of accepted writes.
    wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    wq.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
    wq.protocol.virtual_guid = kVirtualGuid;
    // The in-memory case sets no history property at all and so runs on the writer's default
    // history.
    if (GetParam() != History::Memory) {
      addProperty(&wq, "dds.data_writer.history.plugin_name", "dds.data_writer.history.odbc_plugin.builtin");
      if (GetParam() == History::Sqlite) {
        addProperty(&wq, "dds.data_writer.history.odbc_plugin.builtin.dsn", kSqliteDsn);
      } else {
        addProperty(&wq, "dds.data_writer.history.odbc_plugin.builtin.dsn", g_postgres->dsn());
        addProperty(&wq, "dds.data_writer.history.odbc_plugin.builtin.username", g_postgres->user());
        addProperty(&wq, "dds.data_writer.history.odbc_plugin.builtin.password", g_postgres->password());
      }
    }
    if (!HasFatalFailure()) {
      writer_ = DDS_Publisher_create_datawriter(publisher_, side_.topic, &wq, nullptr, DDS_STATUS_MASK_NONE);
    }
    DDS_DataWriterQos_finalize(&wq);
    ASSERT_NE(writer_, nullptr);
  }

  // Hands back the return code unchecked, because a refusal is an expected result for some
  // callers. The sample frees the two duplicated strings when it goes out of scope.
  DDS_ReturnCode_t write(const std::string &key, const std::string &value) {
    DDS_KeyedString s;
    s.key = DDS_String_dup(key.c_str());
    s.value = DDS_String_dup(value.c_str());
    DDS_WriteParams_t params;
    return DDS_DataWriter_write_w_params_untyped_generalI(writer_, nullptr, &s, &params);
  }

  // The rows of the writer's sample table, by the database's own client; -1 when it failed.
  int sampleRows(std::string *out) {
    const std::string sql = "SELECT COUNT(*) FROM WS" + tableSuffix() + ";";
    const int status =
        GetParam() == History::Postgres ? g_postgres->psql(sql, out) : runSqliteShell(sqliteFile(), sql, out);
    // A count is never negative, so -1 cannot equal the expected number, and the client's output
    // stays in *out for the failure message.
    return status == 0 ? std::atoi(out->c_str()) : -1;
  }

  uint32_t base_ = 0;
  KeyedStringSide side_;
  DDS_Publisher *publisher_ = nullptr;
  DDS_DataWriter *writer_ = nullptr;
};

TEST_P(OversizedSample, IsRefusedAloneAndTheWriterGoesOn) {
  ASSERT_NO_FATAL_FAILURE(createWriter());
  struct Row {
    size_t size;
    bool accepted;
  };
  // The type's bound: a value holds at most 1,023 characters (the default allocation size 1,024).
  const std::vector<Row> rows = {{1000, true}, {1023, true}, {1024, false}, {1500, false}, {2048, false}};
  // Counts big and small writes together: two of the five big values fit and all five small writes
  // must succeed, so the total is 2 + 5 = 7.
  int accepted = 0;
  for (const Row &row : rows) {
    ApiLogCapture log;
    const DDS_ReturnCode_t big = write("big", std::string(row.size, 'v'));
    if (row.accepted) {
      EXPECT_EQ(big, DDS_RETCODE_OK) << row.size << " octets";
      ++accepted;
    } else {
      EXPECT_EQ(big, DDS_RETCODE_ERROR) << row.size << " octets";
      // The refusal names the value's length and the bound.
      const std::string text = log.text();
      // For the value of 1,500 characters, for example, the log must contain both "1500" and
      // "1023".
      EXPECT_NE(text.find(std::to_string(row.size)), std::string::npos) << text;
      EXPECT_NE(text.find("1023"), std::string::npos) << text;
      // Each refusal must stem from the value's own size: the 1,500 case follows the refused 1,024
      // one and must not fail merely because of that earlier error.
      EXPECT_EQ(text.find("not allowed due to previous error"), std::string::npos) << text;
    }
    EXPECT_EQ(write("small", "after " + std::to_string(row.size)), DDS_RETCODE_OK) << "after " << row.size;
    ++accepted;
  }
  if (GetParam() != History::Memory) {
    std::string out;
    EXPECT_EQ(accepted, sampleRows(&out)) << "rows of WS" << tableSuffix() << ": " << out;
  }
  // The deletion unregisters both instances in the history.
  ApiLogCapture log;
  EXPECT_EQ(DDS_Publisher_delete_datawriter(publisher_, writer_), DDS_RETCODE_OK);
  // Stops TearDown from deleting the same writer a second time.
  writer_ = nullptr;
  EXPECT_EQ(log.text().find("not allowed due to previous error"), std::string::npos) << log.text();
}

// The returned names become the last part of each test's name, as in
// Histories/OversizedSample.IsRefusedAloneAndTheWriterGoesOn/InMemory, so they must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Histories, OversizedSample,
                         ::testing::Values(History::Memory, History::Sqlite, History::Postgres),
                         [](const ::testing::TestParamInfo<History> &info) {
                           switch (info.param) {
                             case History::Memory: return std::string("InMemory");
                             case History::Sqlite: return std::string("OdbcOnSqlite");
                             default: return std::string("OdbcOnPostgresql");
                           }
                         });

}  // namespace
}  // namespace korvane::test
