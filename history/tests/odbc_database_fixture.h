// The database of one test of the database-kept writer history, as a test parameter: a fresh
// SQLite file behind the program's SQLite data source, or a fresh database of the program's private
// PostgreSQL cluster; create_history over it, and SQL run by the database's own shell to write rows
// a case needs or read back what the history stored. Also a history over the recording driver,
// whose answers a case scripts, with the checks every such case ends with.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "history/odbc_plugin.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_history_property.h"
#include "history/tests/odbc_plugin_fixture.h"
#include "history/writer_history.h"
#include "platform/heap.h"
#include "rtps/guid.h"
#include "testsupport/odbc_fake_driver.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

namespace korvane::test {

enum class OdbcTestDatabase { Sqlite, Postgres };

// The case names of the database parameter.
inline std::string odbcTestDatabaseName(const ::testing::TestParamInfo<OdbcTestDatabase> &info) {
  return info.param == OdbcTestDatabase::Sqlite ? "Sqlite" : "Postgres";
}

class OdbcDatabaseTest : public ::testing::TestWithParam<OdbcTestDatabase> {
 protected:
  // The program's cluster environment and its SQLite data source with its file name.
  OdbcDatabaseTest(PostgresClusterEnvironment *environment, const char *sqliteDsn, const char *sqliteFile)
      : environment_(environment), sqliteDsn_(sqliteDsn), sqliteFile_(sqliteFile) {}

  bool postgres() const { return GetParam() == OdbcTestDatabase::Postgres; }
  std::string sqliteFile() const { return environment_->configurationDirectory() + "/" + sqliteFile_; }

  // An empty database for the case (skipped without a PostgreSQL cluster outside CI), and the table
  // suffix of the writer's GUID. The caller stops when this failed or skipped.
  void prepareDatabase(const MIGRtpsGuid &writerGuid) {
    ASSERT_NE(nullptr, environment_);
    if (postgres()) {
      KORVANE_REQUIRE_POSTGRES(environment_);
      std::string error;
      ASSERT_TRUE(environment_->recreateDatabase(&error)) << error;
    } else {
      ASSERT_FALSE(environment_->configurationDirectory().empty()) << environment_->reason();
      for (const char *ext : {"", "-journal", "-wal", "-shm"}) {
        unlink((sqliteFile() + ext).c_str());
      }
    }
    char suffix[MIG_RTPS_GUID_STRING_LENGTH + 1];
    MIGRtpsGuid_toString(&writerGuid, suffix);
    suffix[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
    suffix_ = suffix;
  }

  // create_history over the case's database: its data source attributes, then the given ones.
  int32_t createOver(ZOVA_WriterHistory_Plugin *plugin, ZOVA_WriterHistory_Handle **history_out,
                     const ZOVA_WriterHistory_Property &property, const ZOVA_WriterHistory_Listener &listener,
                     const MIGRtpsGuid &writerGuid, QEXClock *clock, REDAExclusiveArea *ea,
                     std::vector<std::pair<std::string, std::string>> attributes) {
    if (postgres()) {
      attributes.insert(attributes.begin(), {{"dsn", environment_->dsn()},
                                             {"username", environment_->user()},
                                             {"password", environment_->password()}});
    } else {
      attributes.insert(attributes.begin(), {"dsn", sqliteDsn_});
    }
    std::vector<ZOVA_WriterHistory_Attribute> list;
    for (auto &a : attributes) {
      list.push_back({a.first.data(), a.second.data()});
    }
    ZOVA_WriterHistory_AttributeSeq seq{static_cast<int32_t>(list.size()), static_cast<int32_t>(list.size()),
                                        list.data()};
    return plugin->create_history(plugin, history_out, &property, &listener, &writerGuid, &writerGuid, &seq, clock,
                                  ea);
  }

  // The SQL text run by the database's shell (sqlite3, or psql as the server's user); its output,
  // one line per row with "|" between columns, without the last line ends. X'..' literals become
  // bytea ones on PostgreSQL.
  std::string sql(std::string text) {
    std::string out;
    if (postgres()) {
      for (size_t at = text.find("X'"); at != std::string::npos; at = text.find("X'", at)) {
        const size_t end = text.find('\'', at + 2);
        text.replace(at, end - at + 1, "'\\x" + text.substr(at + 2, end - at - 2) + "'::bytea");
      }
      EXPECT_EQ(0, environment_->psql(text, &out)) << text << "\n" << out;
    } else {
      EXPECT_EQ(0, runSqliteShell(sqliteFile(), text, &out)) << text << "\n" << out;
    }
    while (!out.empty() && out.back() == '\n') {
      out.pop_back();
    }
    return out;
  }

 public:
  // A binary column as upper-case hexadecimal, and n zero bytes, in the database's functions.
  std::string hexOf(const std::string &column) const {
    return postgres() ? "upper(encode(" + column + ", 'hex'))" : "hex(" + column + ")";
  }
  std::string zeroBytes(int n) const {
    return postgres() ? "decode(repeat('00', " + std::to_string(n) + "), 'hex')" : "zeroblob(" + std::to_string(n) + ")";
  }

 protected:
  PostgresClusterEnvironment *environment_;
  const char *sqliteDsn_;
  const char *sqliteFile_;
  std::string suffix_;  // the table suffix of the writer's GUID
};

// A plug-in with an event thread over the recording driver (reset to SQLite), and a history that
// the case creates over it. The end checks that the history and the plug-in went without leaving
// a handle, a misuse of the driver or a heap block behind.
class OdbcRecordedHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver().reset("SQLite", "3.40.1");
    handles_ = driver().openHandles();
    heap_ = QEXOsapiHeap_g_outstandingAllocations.load();
    plugin_ = makePlugin(&side_, Attributes{});
    ASSERT_NE(nullptr, plugin_);
  }
  void TearDown() override {
    if (history_ != nullptr) {
      side_.enter();
      EXPECT_EQ(0, plugin_->parent.destroy_history(&plugin_->parent, history_));
      side_.leave();
      history_ = nullptr;
    }
    if (plugin_ != nullptr) {
      EXPECT_EQ(0, plugin_->parent.destroy(&plugin_->parent));
      plugin_ = nullptr;
    }
    harness_.freeBuffers();
    EXPECT_EQ(handles_, driver().openHandles());
    EXPECT_TRUE(driver().misuse().empty()) << driver().misuse().front();
    EXPECT_EQ(heap_, QEXOsapiHeap_g_outstandingAllocations.load());
  }
  static FakeOdbcDriver &driver() { return FakeOdbcDriver::instance(); }
  // create_history over the recording driver, inside the writer's area, with more attributes.
  int32_t createRecorded(const OdbcAttributes &more = {}) {
    OdbcAttributes a = {{"dsn", "fake"}, {"driver_ptr", FakeOdbcDriver::recordText()}};
    a.insert(a.end(), more.begin(), more.end());
    side_.enter();
    const int32_t rc = OdbcHistory_create(&plugin_->parent, &history_, property_, harness_, a, harness_.writerGuid,
                                          harness_.writerGuid, side_.area);
    side_.leave();
    return rc;
  }
  // The rollbacks the driver has seen since its reset.
  int rollbacks() const {
    int n = 0;
    for (const auto &t : driver().transactions()) {
      n += t.completion == SQL_ROLLBACK ? 1 : 0;
    }
    return n;
  }

  WriterSide side_;
  history_harness::HistoryHarness harness_;
  OdbcHistoryProperty property_;
  WriterHistoryOdbcPlugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *history_ = nullptr;
  int handles_ = 0;
  int64_t heap_ = 0;
};

}  // namespace korvane::test
