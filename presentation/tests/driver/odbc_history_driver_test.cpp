// The database-kept writer history as the service reaches it: created by the writer-history driver
// from a writer's properties over a SQLite data source, fresh and over an earlier run's rows. (Its
// registration in a participant's plug-in list is odbc_history_plugin_list_test's.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "history/odbc_plugin.h"
#include "history/tests/bookkeeping_fixture.h"
#include "presentation/service/core/writer_history_plugin_list.h"
#include "presentation/tests/driver/driver_fixture.h"
#include "testsupport/sqlite_data_source_environment.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace korvane::test {
namespace {

constexpr const char *kDsn = "korvane_driver_history";
constexpr const char *kFile = "driver_history.db";

// Set up once with the namespace's globals rather than per test. SetUp reads the database
// directory from it, and an empty directory fails the test with the stored reason.
SqliteDataSourceEnvironment *const g_odbc =
    SqliteDataSourceEnvironment::install("korvane_pres_odbc_", kDsn, kFile);

// Writes the high nibble of each byte first, so the digits read in byte order inside an SQL blob
// literal: 0x1F gives "1F". The cast to unsigned char matters, because a negative char would index
// outside the digit table.
std::string hex(const void *bytes, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char b = static_cast<const unsigned char *>(bytes)[i];
    s += digits[b >> 4];
    s += digits[b & 0xF];
  }
  return s;
}

// An instance's key hash as the tables hold it: 16 value bytes, then the length 16 big-endian.
std::string storedKeyHash(uint32_t instance) {
  unsigned char value[16] = {};
  // The number goes in with the host's byte order and the other 12 bytes stay zero. On a
  // little-endian host instance 3 gives 03000000 followed by 24 zero digits, then the length
  // 00000010, which is 16 in hex.
  std::memcpy(value, &instance, sizeof instance);
  return "X'" + hex(value, 16) + "00000010'";
}

// Returns a complete blob literal, quotes included, ready to be spliced into a statement. The GUID
// is converted to network order first, so the text does not depend on the host's byte order.
std::string storedGuid(const MIGRtpsGuid &guid) {
  MIGRtpsGuid network;
  MIGRtpsGuid_toNetworkOrder(&network, &guid);
  return "X'" + hex(&network, 16) + "'";
}


// The driver over the database history: the writer's properties carry the data source.
class OdbcHistoryDriverTest : public DriverTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(g_odbc->directory.empty()) << g_odbc->reason;
    const std::string file = g_odbc->directory + "/" + kFile;
    // Removes what the previous test left, so each test starts without tables. The result is
    // ignored because the file need not exist yet.
    unlink(file.c_str());
    DriverTest::SetUp();
    // A fatal assertion inside the base SetUp returns only from that function, so the failure has
    // to be checked here before going on.
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&odbc_));
    // The plug-in itself is initialised with no attributes. The data source name arrives later,
    // through the properties of the writer in makeOdbc.
    const ZOVA_WriterHistory_AttributeSeq none{0, 0, nullptr};
    ASSERT_EQ(0, odbc_->initialize(odbc_, &none, nullptr)) << log_.text();
  }
  // Runs even when SetUp stopped early, hence the null check. The driver is deleted before the
  // plug-in it was made with, and both go before the base fixture's members are torn down.
  void TearDown() override {
    deleteOdbcDriver();
    if (odbc_ != nullptr) {
      EXPECT_EQ(0, odbc_->destroy(odbc_));
    }
    DriverTest::TearDown();
  }

  // Replaces the current driver with a new one over the same database file, for one session. The
  // first and last numbers start as {7,7}, a value no test expects, so a number the driver failed
  // to report would show. Returns null when creation fails, which callers must assert on.
  PRESWriterHistoryDriver *makeOdbc(TestType &type) {
    deleteOdbcDriver();
    sessionIds.assign(1, 0);
    firstSn.assign(1, {7, 7});
    lastSn.assign(1, {7, 7});
    lowestUnackSn.assign(1, {});
    static const PRESPropertyQosPolicy kNoProperties{};
    // The property entry and its sequence are members, so they stay valid after this function
    // returns. The casts only satisfy the char pointer fields: both strings are literals and must
    // not be written or freed.
    entries_[0] = PRESProperty{const_cast<char *>("dds.data_writer.history.odbc_plugin.builtin.dsn"),
                               const_cast<char *>(kDsn), 0};
    writerProperties_ = PRESPropertyQosPolicy{1, 1, entries_, 0, 0, nullptr};
    odbcDriver_ = PRESWriterHistoryDriver_new(
        firstSn.data(), lastSn.data(), lowestUnackSn.data(), &property, &writerGuid, &virtualGuid, &groupInfo,
        nullptr, &kNoProperties, &writerProperties_, &type.plugin, type.endpointData(),
        PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME, odbc_, 1, sessionIds.data(), &manual_.base, &manual_.base, 0,
        nullptr, &listener.listener, &storage, recordEa_, nullptr);
    return odbcDriver_;
  }
  // Clears the pointer after deleting, so it can be called again at no cost by makeOdbc, by a test
  // body and by TearDown.
  void deleteOdbcDriver() {
    if (odbcDriver_ != nullptr) {
      PRESWriterHistoryDriver_delete(odbcDriver_);
      odbcDriver_ = nullptr;
    }
  }

  HistoryLogCapture historyLog_;
  ZOVA_WriterHistory_Plugin *odbc_ = nullptr;
  PRESWriterHistoryDriver *odbcDriver_ = nullptr;
  PRESProperty entries_[1]{};
  PRESPropertyQosPolicy writerProperties_{};
};

TEST_F(OdbcHistoryDriverTest, AFreshHistoryReportsFirstOneLastZeroNextOne) {
  TestType &type = ownType(TestTypeKind::Key8);
  ASSERT_NE(nullptr, makeOdbc(type)) << log_.text();
  // An empty history is reported as a first number one above the last, 1 and 0, and the next
  // sample written would take number 1.
  EXPECT_EQ(1, REDASequenceNumber_toInt64(firstSn[0]));
  EXPECT_EQ(0, REDASequenceNumber_toInt64(lastSn[0]));
  EXPECT_EQ(1, REDASequenceNumber_toInt64(odbcDriver_->_ownVirtualWriterInfo->nextVirtualSn));
}

// A keyed history left by an earlier run: 100 samples over 10 instances, all kept (keep all).
TEST_F(OdbcHistoryDriverTest, ARestoredHistoryReportsItsStoredNumbers) {
  TestType &type = ownType(TestTypeKind::Key8);
  property.historyKind = 1;
  // This first driver is made for its side effect: the script below inserts into tables and
  // updates a row that it expects to find already there.
  ASSERT_NE(nullptr, makeOdbc(type)) << historyLog_.text();
  deleteOdbcDriver();  // the tables stay
  char suffixText[MIG_RTPS_GUID_STRING_LENGTH + 1];
  MIGRtpsGuid_toString(&virtualGuid, suffixText);
  suffixText[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
  const std::string suffix = suffixText;
  // One transaction around the 100 sample rows, 10 instance rows and one update, so SQLite commits
  // once instead of after each statement.
  std::string sql = "BEGIN;\n";
  for (int64_t sn = 1; sn <= 100; ++sn) {
    // The timestamps rise with the sequence number: sample 3 gets 3 * 2^32 = 12884901888.
    const std::string t = std::to_string(sn << 32);
    // Samples are dealt round the instances by (sn - 1) % 10, so instance 0 owns 1, 11, up to 91,
    // and each instance has ten.
    sql += "INSERT INTO WS" + suffix +
           " (sn,set_first_sn,virtual_sn,virtual_guid,instance_key_hash,source_timestamp,writer_timestamp,deadline,"
           "flags,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,"
           "related_source_guid,related_reader_guid,is_appack,is_durack) VALUES (" +
           std::to_string(sn) + ",-1," + std::to_string(sn) + "," + storedGuid(virtualGuid) + "," +
           storedKeyHash(static_cast<uint32_t>((sn - 1) % 10)) + "," + t + "," + t +
           ",9223372036854775807,0,NULL,0,0,0,1,0,0,NULL,NULL,NULL,0,0);\n";
  }
  // The same ten key hashes as in the sample rows, so each stored sample has its instance row.
  for (uint32_t i = 0; i < 10; ++i) {
    sql += "INSERT INTO WI" + suffix +
           " (instance_key_hash,registered,disposed,next_deadline,dispose,alive,lastSourceTimestamp) VALUES (" +
           storedKeyHash(i) + ",1,0,9223372036854775807,0,0,0);\n";
  }
  // The last available number must agree with the highest sample inserted above. This is an
  // update, so it relies on the row for this writer already existing.
  sql += "UPDATE WH SET last_available_sn=100 WHERE id='" + suffix + "';\nCOMMIT;\n";
  std::string out;
  ASSERT_EQ(0, runSqliteShell(g_odbc->directory + "/" + kFile, sql, &out)) << out;
  ASSERT_NE(nullptr, makeOdbc(type)) << historyLog_.text();
  EXPECT_EQ(1, REDASequenceNumber_toInt64(firstSn[0]));
  EXPECT_EQ(100, REDASequenceNumber_toInt64(lastSn[0]));
  EXPECT_EQ(101, REDASequenceNumber_toInt64(odbcDriver_->_ownVirtualWriterInfo->nextVirtualSn));
}

// Calls the constructor function directly because makeOdbc always supplies the data source name.
// The result still goes into odbcDriver_, so TearDown would delete a driver made unexpectedly, and
// the log check ties the refusal to the absent name.
TEST_F(OdbcHistoryDriverTest, WithoutADataSourceTheDriverIsNotMade) {
  TestType &type = ownType(TestTypeKind::Key8);
  static const PRESPropertyQosPolicy kNoProperties{};
  sessionIds.assign(1, 0);
  firstSn.assign(1, {});
  lastSn.assign(1, {});
  lowestUnackSn.assign(1, {});
  odbcDriver_ = PRESWriterHistoryDriver_new(
      firstSn.data(), lastSn.data(), lowestUnackSn.data(), &property, &writerGuid, &virtualGuid, &groupInfo, nullptr,
      &kNoProperties, &kNoProperties, &type.plugin, type.endpointData(), PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME, odbc_,
      1, sessionIds.data(), &manual_.base, &manual_.base, 0, nullptr, &listener.listener, &storage, recordEa_, nullptr);
  EXPECT_EQ(nullptr, odbcDriver_);
  EXPECT_TRUE(historyLog_.contains("dsn attribute is required")) << historyLog_.text();
}

}  // namespace
}  // namespace korvane::test
