// The sample-state, count, delete and oldest-row statements of the database-backed writer history:
// their texts per dialect against hand-written goldens, the UPDATE or DELETE form by durability
// and acknowledgement flags, the bindings, the refusals, the lock retries and commits, all through
// the recording driver over a hand-filled history record; then every statement prepared and run
// by SQLite over the tables the history makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "history/odbc_connection.h"
#include "history/odbc_history.h"
#include "history/odbc_sample.h"
#include "history/odbc_state_statements.h"
#include "history/tests/bookkeeping_fixture.h"
#include "testsupport/odbc_fake_driver.h"

namespace {

using korvane::test::FakeOdbcBinding;
using korvane::test::FakeOdbcDriver;
using korvane::test::HistoryLogCapture;
using korvane::test::OdbcEntry;

constexpr const char *kSuffix = "123456789ABCDEFGHIJKLMNOPQRS";

enum class On { MANUAL_COMMIT, AUTOCOMMIT, ITERATION };

// One builder of the catalogue: the field it fills, the connection it runs on, and whether history
// creation calls it only for keyed histories (keyed) and whether it refuses a single-instance
// history itself (precondition).
struct Builder {
  const char *field;
  int (*build)(WriterHistoryOdbcHistory *);
  SQLHSTMT WriterHistoryOdbcHistory::*statement;
  On on;
  bool keyed;
  bool precondition;
};

#define B(FIELD, FN, ON, KEYED, PRE) \
  Builder { #FIELD, &WriterHistoryOdbcPlugin_##FN, &WriterHistoryOdbcHistory::FIELD, On::ON, KEYED, PRE }

const Builder kBuilders[] = {
    B(changeAppAckStateIfAckStmt, createChangeAppAckStateIfAckStatement, MANUAL_COMMIT, false, false),
    B(changeAppAckStateStmt, createChangeAppAckStateStatement, MANUAL_COMMIT, false, false),
    B(changeDurAckStateIfAckStmt, createChangeDurAckStateIfAckStatement, MANUAL_COMMIT, false, false),
    B(changeDurAckStateStmt, createChangeDurAckStateStatement, MANUAL_COMMIT, false, false),
    B(changeDurAckStateIfAckForProtocolStmt, createChangeDurAckStateIfAckForProtocolStatement, MANUAL_COMMIT, false,
      false),
    B(changeDurAckStateForProtocolStmt, createChangeDurAckStateForProtocolStatement, MANUAL_COMMIT, false, false),
    B(changeKeepToKeepIfPossibleIfAckStmt, createChangeFromKeepToKeepIfPossibleIfAckStatement, MANUAL_COMMIT, false,
      false),
    B(changeElapsedToKeepIfPossibleIfAckStmt, createChangeFromElapsedToKeepIfPossibleIfAckStatement, MANUAL_COMMIT,
      false, false),
    B(changeKeepToNotElapsedForReclaimSnStmt, createChangeFromKeepToNotElapsedForReclaimableSnUpdateStatement,
      MANUAL_COMMIT, false, false),
    B(changeKeepToPossibleForReclaimSnStmt, createChangeFromKeepToPossibleForReclaimableSnUpdateStatement,
      MANUAL_COMMIT, false, false),
    B(changeElapsedToPossibleForReclaimSnStmt, createChangeFromElapsedToPossibleForReclaimableSnUpdateStatement,
      MANUAL_COMMIT, false, false),
    B(changeKeepToElapsedForKeepDurationStmt, createChangeFromKeepToElapsedForKeepDurationUpdateStatement,
      MANUAL_COMMIT, false, false),
    B(changeKeepToPossibleForKeepDurationStmt, createChangeFromKeepToPossibleForKeepDurationUpdateStatement,
      MANUAL_COMMIT, false, false),
    B(changeNotElapsedToPossibleForKeepDurationStmt, createChangeFromNotElapsedToPossibleForKeepDurationUpdateStatement,
      MANUAL_COMMIT, false, false),
    B(changeKeepToKeepIfPossibleForKeepDurationIfAckStmt,
      createChangeFromKeepToKeepIfPossibleForKeepDurationIfAckStatement, MANUAL_COMMIT, false, false),
    B(changeNotElapsedToKeepIfPossibleForKeepDurationIfAckStmt,
      createChangeFromNotElapsedToKeepIfPossibleForKeepDurationIfAckStatement, MANUAL_COMMIT, false, false),
    B(countInstanceNonReclaimableSamplesStmt, createCountInstanceNonReclaimableSamplesStatement, AUTOCOMMIT, true,
      false),
    B(countInstanceSamplesStmt, createCountInstanceSamplesStatement, AUTOCOMMIT, true, true),
    B(countNonReclaimableSamplesStmt, createCountNonReclaimableSamplesStatement, AUTOCOMMIT, false, false),
    B(countProtocolUnackedSamplesStmt, createCountProtocolUnackedSamplesStatement, AUTOCOMMIT, false, false),
    B(deleteInstanceSamplesStmt, createDeleteInstanceSamplesStatement, AUTOCOMMIT, true, false),
    B(deleteInstanceStmt, createDeleteInstanceStatement, AUTOCOMMIT, true, true),
    B(deleteSampleStmt, createDeleteSampleStatement, MANUAL_COMMIT, false, false),
    B(earliestDeadlineStmt, createEarliestDeadlineStatement, AUTOCOMMIT, true, true),
    B(findDisposedInstancesStmt, createFindDisposedInstancesStatement, ITERATION, true, true),
    B(findOldestAliveInstanceStmt, createFindOldestAliveInstanceStatement, AUTOCOMMIT, true, true),
    B(findOldestDisposedInstanceStmt, createFindOldestDisposedInstanceStatement, AUTOCOMMIT, true, true),
    B(findInstanceStmt, createFindInstanceStatement, AUTOCOMMIT, true, true),
    B(findOldestInstanceSampleStmt, createFindOldestInstanceSampleStatement, AUTOCOMMIT, true, true),
    B(findOldestKeepIfPossibleInstanceSampleStmt, createFindOldestKeepIfPossibleInstanceSampleStatement, AUTOCOMMIT,
      true, true),
    B(findOldestKeepIfPossibleSampleStmt, createFindOldestKeepIfPossibleSampleStatement, AUTOCOMMIT, false, false),
    B(findOldestNonExpiredSampleStmt, createFindOldestNonExpiredSampleStatement, AUTOCOMMIT, false, false),
    B(findOldestNonReclaimableSampleStmt, createFindOldestNonReclaimableSampleStatement, AUTOCOMMIT, false, false),
};
#undef B

const Builder &builder(const std::string &field) {
  for (const Builder &b : kBuilders) {
    if (field == b.field) {
      return b;
    }
  }
  ADD_FAILURE() << "no builder fills " << field;
  return kBuilders[0];
}

// A golden file: field -> text, in file order.
std::vector<std::pair<std::string, std::string>> readGolden(const std::string &name) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const size_t space = line.find(' ');
    const bool quoted = space != std::string::npos && line.size() > space + 2 && line[space + 1] == '"' &&
                        line.back() == '"';
    EXPECT_TRUE(quoted) << name << ": " << line;
    if (quoted) {
      entries.emplace_back(line.substr(0, space), line.substr(space + 2, line.size() - space - 3));
    }
  }
  return entries;
}

// The kind of history a case builds.
struct HistoryShape {
  bool keyed;
  int32_t durabilityKind;  // 0 VOLATILE, 1 TRANSIENT_LOCAL, 3 PERSISTENT
  bool appAck;
  bool requiredSubscriptions;
};
constexpr HistoryShape kKeyedVolatileAppAck = {true, 0, true, false};
constexpr HistoryShape kUnkeyedTransientLocal = {false, 1, false, false};

// A history record filled by hand with what the statements read and bind, over a connection of
// the recording driver (or of a real driver manager).
class StateStatementsFixture : public ::testing::Test {
 protected:
  void SetUp() override { driver().reset(); }

  void TearDown() override {
    dropStatements();
    closeConnection();
    EXPECT_EQ(0, driver().openHandles());
    EXPECT_TRUE(driver().misuse().empty()) << driver().misuse().front();
  }

  static FakeOdbcDriver &driver() { return FakeOdbcDriver::instance(); }

  // Opens the connection handles on the recording driver, which reports the DBMS name and version
  // given; the dialect comes from the name as the plug-in chooses it.
  void openFake(const std::string &dbmsName, const std::string &version) {
    driver().setDbms(dbmsName, version);
    cx_.driver = *FakeOdbcDriver::record();
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocEnv(&cx_.environmentHandle));
    for (SQLHDBC *dbc : {&cx_.manualCommitConnection, &cx_.autocommitConnection, &cx_.iterationConnection}) {
      ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocConnect(cx_.environmentHandle, dbc));
      ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLConnect(*dbc, (SQLCHAR *)"fake", SQL_NTS, (SQLCHAR *)"", SQL_NTS,
                                                   (SQLCHAR *)"", SQL_NTS));
    }
    cx_.separateConnections = 1;
    char name[256] = {};
    ASSERT_EQ(SQL_SUCCESS, DLDRIVEROdbcHelper_get_dbms_name(name, sizeof name, &cx_.driver, cx_.autocommitConnection));
    cx_.dbmsKind = WriterHistoryOdbcDbmsKind_fromName(name);
  }

  void closeConnection() {
    for (SQLHDBC dbc : {cx_.manualCommitConnection, cx_.autocommitConnection, cx_.iterationConnection}) {
      if (dbc != SQL_NULL_HDBC) {
        cx_.driver.SQLDisconnect(dbc);
        cx_.driver.SQLFreeConnect(dbc);
      }
    }
    if (cx_.environmentHandle != SQL_NULL_HENV) {
      cx_.driver.SQLFreeEnv(cx_.environmentHandle);
    }
    std::memset(static_cast<void *>(&cx_), 0, sizeof cx_);
  }

  // The history: two encapsulations, only the second (id 1) with a key of 24 bytes.
  void makeHistory(const HistoryShape &shape) {
    h_ = std::make_unique<WriterHistoryOdbcHistory>();
    h_->connection = &cx_;
    h_->property.singleInstance = shape.keyed ? 0 : 1;
    h_->property.durabilityKind = shape.durabilityKind;
    h_->property.supportsAppAck = shape.appAck;
    h_->property.supportsRequiredSubscriptions = shape.requiredSubscriptions;
    setEncapsulations({{0, 0}, {1, 24}});
    std::snprintf(h_->tableSuffix, sizeof h_->tableSuffix, "%s", kSuffix);
    h_->odbcSample = &sampleRow_;
    h_->odbcInstance = &instanceRow_;
  }

  // (encapsulation id, key size) per encapsulation of the history.
  void setEncapsulations(const std::vector<std::pair<uint32_t, int32_t>> &list) {
    const size_t n = list.size();
    encapsulations_.assign(n, QEXEncapsulationInfo{});
    keySizes_.assign(n, ZOVA_WriterHistory_SizeAndAlignment{});
    keyBuffers_.assign(n, REDABuffer{});
    keyData_.assign(n, std::vector<char>(64));
    keyDataLengths_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
      encapsulations_[i].encapsulationId = list[i].first;
      keySizes_[i].size = list[i].second;
      keySizes_[i].alignment = 1;
      if (list[i].second > 0) {
        keyBuffers_[i].pointer = keyData_[i].data();
      }
    }
    h_->encapsulationCount = static_cast<int32_t>(n);
    h_->encapsulations = encapsulations_.data();
    h_->property.encapsulationCount = static_cast<int32_t>(n);
    h_->property.encapsulationInfos = encapsulations_.data();
    h_->property.serializedKeyMaxSizes = keySizes_.data();
    instanceRow_.parent.serializedKey = keyBuffers_.data();
    h_->indicators.keyData = keyDataLengths_.data();
  }

  SQLHDBC handleOf(On on) const {
    return on == On::MANUAL_COMMIT ? cx_.manualCommitConnection
           : on == On::AUTOCOMMIT  ? cx_.autocommitConnection
                                   : cx_.iterationConnection;
  }

  // Every builder history creation calls for this history.
  std::vector<const Builder *> buildersOf(const HistoryShape &shape) const {
    std::vector<const Builder *> list;
    for (const Builder &b : kBuilders) {
      if (shape.keyed || !b.keyed) {
        list.push_back(&b);
      }
    }
    return list;
  }

  void dropStatements() {
    if (h_ == nullptr) {
      return;
    }
    for (const Builder &b : kBuilders) {
      SQLHSTMT &s = h_.get()->*b.statement;
      if (s != SQL_NULL_HSTMT) {
        EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLFreeStmt(s, SQL_DROP)) << b.field;
        s = SQL_NULL_HSTMT;
      }
    }
  }

  std::string textOf(const Builder &b) { return driver().statementText(h_.get()->*b.statement); }

  WriterHistoryOdbcDatabaseConnection cx_{};
  std::unique_ptr<WriterHistoryOdbcHistory> h_;
  WriterHistoryOdbcSample sampleRow_{};
  WriterHistoryOdbcInstance instanceRow_{};
  std::vector<QEXEncapsulationInfo> encapsulations_;
  std::vector<ZOVA_WriterHistory_SizeAndAlignment> keySizes_;
  std::vector<REDABuffer> keyBuffers_;
  std::vector<std::vector<char>> keyData_;
  std::vector<SQLLEN> keyDataLengths_;
};

// ---------------------------------------------------------------------------------------------
// Texts per dialect

struct GoldenCase {
  const char *name;
  HistoryShape shape;
  const char *dbmsName;
  const char *dbmsVersion;
  const char *golden;
};

const GoldenCase kGoldenCases[] = {
    {"KeyedTimesTen112", kKeyedVolatileAppAck, "TimesTen", "11.02.0001", "keyed_volatile_appack.timesten"},
    {"KeyedTimesTen121", kKeyedVolatileAppAck, "TimesTen", "12.01.0000", "keyed_volatile_appack.timesten"},
    {"KeyedMySql", kKeyedVolatileAppAck, "MySQL", "8.0.32", "keyed_volatile_appack.generic"},
    {"KeyedSqlite", kKeyedVolatileAppAck, "SQLite", "3.40.1", "keyed_volatile_appack.sqlite"},
    {"KeyedPostgreSql", kKeyedVolatileAppAck, "PostgreSQL", "15.5", "keyed_volatile_appack.generic"},
    {"KeyedOther", kKeyedVolatileAppAck, "Oracle", "19.0.0", "keyed_volatile_appack.generic"},
    {"UnkeyedTimesTen112", kUnkeyedTransientLocal, "TimesTen", "11.02.0001", "unkeyed_transient_local.timesten"},
    {"UnkeyedTimesTen121", kUnkeyedTransientLocal, "TimesTen", "12.01.0000", "unkeyed_transient_local.timesten"},
    {"UnkeyedMySql", kUnkeyedTransientLocal, "MySQL", "8.0.32", "unkeyed_transient_local.generic"},
    {"UnkeyedSqlite", kUnkeyedTransientLocal, "SQLite", "3.40.1", "unkeyed_transient_local.sqlite"},
    {"UnkeyedPostgreSql", kUnkeyedTransientLocal, "PostgreSQL", "15.5", "unkeyed_transient_local.generic"},
    {"UnkeyedOther", kUnkeyedTransientLocal, "Oracle", "19.0.0", "unkeyed_transient_local.generic"},
};

class OdbcStateStatementsGolden : public StateStatementsFixture,
                                  public ::testing::WithParamInterface<GoldenCase> {};

// Every statement the history gets is prepared with the golden's text on its own connection, in
// the golden's order; the manual-commit ones are committed, one commit each, and nothing else.
TEST_P(OdbcStateStatementsGolden, EveryTextOnItsConnection) {
  const GoldenCase &c = GetParam();
  openFake(c.dbmsName, c.dbmsVersion);
  makeHistory(c.shape);
  const auto golden = readGolden(std::string("odbc_state_statements_") + c.golden + ".sql");
  std::set<std::string> expected;
  for (const auto &e : golden) {
    expected.insert(e.first);
  }
  int manual = 0;
  std::set<std::string> built;
  for (const Builder *b : buildersOf(c.shape)) {
    ASSERT_EQ(1, b->build(h_.get())) << b->field;
    EXPECT_EQ(handleOf(b->on), driver().connectionOf(h_.get()->*b->statement)) << b->field;
    manual += b->on == On::MANUAL_COMMIT;
    built.insert(b->field);
  }
  EXPECT_EQ(expected, built);
  for (const auto &[field, text] : golden) {
    EXPECT_EQ(text, textOf(builder(field))) << field;
  }
  // One prepare per statement, in catalogue order, and no text run directly.
  std::vector<std::string> texts;
  for (const auto &e : golden) {
    texts.push_back(e.second);
  }
  EXPECT_EQ(texts, driver().sqlTexts(OdbcEntry::Prepare));
  EXPECT_TRUE(driver().sqlTexts(OdbcEntry::ExecDirect).empty());
  EXPECT_EQ(manual, driver().commitCount());
  EXPECT_EQ(0, driver().rollbackCount());
  for (const auto &t : driver().transactions()) {
    EXPECT_EQ(cx_.manualCommitConnection, t.connection);
  }
}

INSTANTIATE_TEST_SUITE_P(Dialects, OdbcStateStatementsGolden, ::testing::ValuesIn(kGoldenCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// UPDATE or DELETE by durability and acknowledgement flags

class OdbcStateStatementsForm : public StateStatementsFixture {};

TEST_F(OdbcStateStatementsForm, ByDurabilityAndAcknowledgementFlags) {
  // IfAck statements follow the durability alone; the plain changes into KEEP_IF_POSSIBLE delete
  // only where nothing but the protocol is waited for.
  const char *const ifAck[] = {"changeAppAckStateIfAckStmt",
                               "changeDurAckStateIfAckStmt",
                               "changeDurAckStateIfAckForProtocolStmt",
                               "changeKeepToKeepIfPossibleIfAckStmt",
                               "changeElapsedToKeepIfPossibleIfAckStmt",
                               "changeKeepToKeepIfPossibleForKeepDurationIfAckStmt",
                               "changeNotElapsedToKeepIfPossibleForKeepDurationIfAckStmt"};
  const char *const toPossible[] = {"changeKeepToPossibleForReclaimSnStmt", "changeElapsedToPossibleForReclaimSnStmt",
                                    "changeKeepToPossibleForKeepDurationStmt",
                                    "changeNotElapsedToPossibleForKeepDurationStmt"};
  const char *const updateOnly[] = {"changeAppAckStateStmt", "changeDurAckStateStmt",
                                    "changeDurAckStateForProtocolStmt", "changeKeepToNotElapsedForReclaimSnStmt",
                                    "changeKeepToElapsedForKeepDurationStmt"};
  struct Case {
    HistoryShape shape;
    bool ifAckDeletes;
    bool toPossibleDeletes;
  };
  const Case cases[] = {
      {{true, 0, false, false}, true, true},   // VOLATILE, protocol only
      {{true, 0, true, false}, true, false},   // VOLATILE, application acknowledgement
      {{false, 0, false, true}, true, false},  // VOLATILE, required subscriptions
      {{true, 0, true, true}, true, false},    // VOLATILE, both
      {{true, 1, false, false}, false, false},  // TRANSIENT_LOCAL
      {{false, 2, true, false}, false, false},  // TRANSIENT
      {{true, 3, true, true}, false, false},    // PERSISTENT
  };
  openFake("PostgreSQL", "15.5");
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "durability " << c.shape.durabilityKind << " appAck " << c.shape.appAck
                                    << " required subscriptions " << c.shape.requiredSubscriptions);
    dropStatements();
    makeHistory(c.shape);
    auto form = [&](const char *field) {
      const Builder &b = builder(field);
      EXPECT_EQ(1, b.build(h_.get())) << field;
      return textOf(b).substr(0, 6);
    };
    for (const char *f : ifAck) {
      EXPECT_EQ(c.ifAckDeletes ? "DELETE" : "UPDATE", form(f)) << f;
    }
    for (const char *f : toPossible) {
      EXPECT_EQ(c.toPossibleDeletes ? "DELETE" : "UPDATE", form(f)) << f;
    }
    for (const char *f : updateOnly) {
      EXPECT_EQ("UPDATE", form(f)) << f;
    }
  }
}

// The DELETE forms of the plain changes into KEEP_IF_POSSIBLE, which neither golden history gets.
TEST_F(OdbcStateStatementsForm, VolatileProtocolOnlyDeleteTexts) {
  openFake("SQLite", "3.40.1");
  makeHistory({true, 0, false, false});
  const std::string ws = std::string("WS") + kSuffix;
  const std::pair<const char *, std::string> expected[] = {
      {"changeKeepToPossibleForReclaimSnStmt", "DELETE FROM " + ws + " WHERE +sample_state=1 AND (sn >= ? AND sn < ?)"},
      {"changeElapsedToPossibleForReclaimSnStmt",
       "DELETE FROM " + ws + " WHERE +sample_state=2 AND (sn >= ? AND sn < ?)"},
      {"changeKeepToPossibleForKeepDurationStmt",
       "DELETE FROM " + ws + " WHERE sample_state=1 AND writer_timestamp <= ? "},
      {"changeNotElapsedToPossibleForKeepDurationStmt",
       "DELETE FROM " + ws + " WHERE sample_state=3 AND writer_timestamp <= ? "},
  };
  for (const auto &[field, text] : expected) {
    const Builder &b = builder(field);
    ASSERT_EQ(1, b.build(h_.get())) << field;
    EXPECT_EQ(text, textOf(b)) << field;
  }
}

// ---------------------------------------------------------------------------------------------
// Bindings

// One expected binding: parameter or column, number, C type, SQL type (parameters), buffer,
// buffer length and indicator.
struct Expected {
  bool parameter;
  int number;
  SQLSMALLINT cType;
  SQLSMALLINT sqlType;
  const void *buffer;
  SQLLEN bufferLength;
  const SQLLEN *indicator;
};

Expected bigintParameter(int n, const void *value) {
  return {true, n, SQL_C_SBIGINT, SQL_BIGINT, value, 0, nullptr};
}
Expected binaryParameter(int n, const void *buffer, SQLLEN size, const SQLLEN *indicator) {
  return {true, n, SQL_C_BINARY, SQL_BINARY, buffer, size, indicator};
}
Expected column(int n, SQLSMALLINT cType, const void *target) { return {false, n, cType, 0, target, 0, nullptr}; }
Expected binaryColumn(int n, const void *target, SQLLEN size, const SQLLEN *indicator) {
  return {false, n, SQL_C_BINARY, 0, target, size, indicator};
}

class OdbcStateStatementsBinding : public StateStatementsFixture {};

TEST_F(OdbcStateStatementsBinding, EveryStatementBindsTheHistorysBuffers) {
  openFake("SQLite", "3.40.1");
  makeHistory({true, 0, true, true});
  WriterHistoryOdbcHistory *h = h_.get();
  const auto virtualInterval = std::vector<Expected>{
      binaryParameter(1, &sampleRow_.virtualWriterGuid, 16, &h->indicators.params.virtualGuid),
      bigintParameter(2, &h->firstVirtualSnParam), bigintParameter(3, &h->lastVirtualSnParam)};
  const auto snRange = std::vector<Expected>{bigintParameter(1, &h->lowerSnParam), bigintParameter(2, &h->upperSnParam)};
  const auto expiration = std::vector<Expected>{bigintParameter(1, &h->keepDurationThresholdParam)};
  const Expected keyHashParameter = binaryParameter(1, &h->keyHashBuffer, 20, &h->indicators.params.instanceKeyHash);
  const SQLLEN *keyHashColumnWord = &h->indicators.columns.instanceKeyHash;
  const Expected instanceKeyHashColumn = binaryColumn(1, &instanceRow_.parent.keyHash, 20, keyHashColumnWord);
  const Expected snColumn = column(1, SQL_C_SBIGINT, &h->bigints.sampleColumns.sn);
  const Expected writerTimestampColumn = column(2, SQL_C_SBIGINT, &h->bigints.sampleColumns.writerTimestamp);

  const std::map<std::string, std::vector<Expected>> expected = {
      {"changeAppAckStateIfAckStmt", virtualInterval},
      {"changeAppAckStateStmt", virtualInterval},
      {"changeDurAckStateIfAckStmt", virtualInterval},
      {"changeDurAckStateStmt", virtualInterval},
      {"changeDurAckStateIfAckForProtocolStmt", snRange},
      {"changeDurAckStateForProtocolStmt", snRange},
      {"changeKeepToKeepIfPossibleIfAckStmt", snRange},
      {"changeElapsedToKeepIfPossibleIfAckStmt", snRange},
      {"changeKeepToNotElapsedForReclaimSnStmt", snRange},
      {"changeKeepToPossibleForReclaimSnStmt", snRange},
      {"changeElapsedToPossibleForReclaimSnStmt", snRange},
      {"changeKeepToElapsedForKeepDurationStmt", expiration},
      {"changeKeepToPossibleForKeepDurationStmt", expiration},
      {"changeNotElapsedToPossibleForKeepDurationStmt", expiration},
      {"changeKeepToKeepIfPossibleForKeepDurationIfAckStmt", expiration},
      {"changeNotElapsedToKeepIfPossibleForKeepDurationIfAckStmt", expiration},
      {"countInstanceNonReclaimableSamplesStmt",
       {keyHashParameter, column(1, SQL_C_SLONG, &instanceRow_.nonReclaimableSampleCount)}},
      {"countInstanceSamplesStmt", {keyHashParameter, column(1, SQL_C_ULONG, &instanceRow_.sampleCount)}},
      {"countNonReclaimableSamplesStmt", {column(1, SQL_C_SLONG, &h->nonReclaimableSampleCount)}},
      {"countProtocolUnackedSamplesStmt", {column(1, SQL_C_SLONG, &h->protocolUnackedSampleCount)}},
      {"deleteInstanceSamplesStmt", {keyHashParameter}},
      {"deleteInstanceStmt", {keyHashParameter}},
      {"deleteSampleStmt", {bigintParameter(1, &h->bigints.targetSn)}},
      {"earliestDeadlineStmt", {column(1, SQL_C_SBIGINT, &h->bigints.nextDeadlineColumn)}},
      {"findDisposedInstancesStmt", {instanceKeyHashColumn}},
      {"findOldestAliveInstanceStmt", {instanceKeyHashColumn, column(2, SQL_C_SBIGINT, &h->bigints.alive)}},
      {"findOldestDisposedInstanceStmt", {instanceKeyHashColumn, column(2, SQL_C_SBIGINT, &h->bigints.dispose)}},
      {"findInstanceStmt",
       {keyHashParameter, instanceKeyHashColumn, column(2, SQL_C_SLONG, &instanceRow_.parent.registered),
        column(3, SQL_C_UTINYINT, &instanceRow_.disposed),
        binaryColumn(4, keyData_[1].data(), 24, &keyDataLengths_[1]),
        column(5, SQL_C_SBIGINT, &h->bigints.nextDeadlineColumn), column(6, SQL_C_SBIGINT, &h->bigints.dispose),
        column(7, SQL_C_SBIGINT, &h->bigints.alive), column(8, SQL_C_SBIGINT, &h->bigints.lastSourceTimestamp)}},
      {"findOldestInstanceSampleStmt", {keyHashParameter, snColumn}},
      {"findOldestKeepIfPossibleInstanceSampleStmt", {keyHashParameter, snColumn}},
      {"findOldestKeepIfPossibleSampleStmt",
       {snColumn, binaryColumn(2, &sampleRow_.parent.keyHash, 20, keyHashColumnWord)}},
      {"findOldestNonExpiredSampleStmt", {expiration[0], snColumn, writerTimestampColumn}},
      {"findOldestNonReclaimableSampleStmt", {snColumn, writerTimestampColumn}},
  };
  ASSERT_EQ(std::size(kBuilders), expected.size());
  for (const Builder &b : kBuilders) {
    ASSERT_EQ(1, b.build(h)) << b.field;
    const std::vector<FakeOdbcBinding> seen = driver().bindingsOf(h->*b.statement);
    const std::vector<Expected> &want = expected.at(b.field);
    ASSERT_EQ(want.size(), seen.size()) << b.field;
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(testing::Message() << b.field << " binding " << i);
      EXPECT_EQ(want[i].parameter, seen[i].parameter);
      EXPECT_EQ(want[i].number, seen[i].number);
      EXPECT_EQ(want[i].cType, seen[i].cType);
      EXPECT_EQ(want[i].buffer, seen[i].buffer);
      EXPECT_EQ(want[i].bufferLength, seen[i].bufferLength);
      EXPECT_EQ(want[i].indicator, seen[i].indicator);
      if (want[i].parameter) {
        EXPECT_EQ(SQL_PARAM_INPUT, seen[i].inputOutput);
        EXPECT_EQ(want[i].sqlType, seen[i].sqlType);
        EXPECT_EQ(0u, seen[i].columnSize);
        EXPECT_EQ(0, seen[i].decimalDigits);
      }
    }
  }
}

// A single-instance history selects only the sn of its oldest reclaimable sample and binds one
// column.
TEST_F(OdbcStateStatementsBinding, SingleInstanceOldestKeepIfPossibleBindsOnlySn) {
  openFake("MySQL", "8.0.32");
  makeHistory(kUnkeyedTransientLocal);
  const Builder &b = builder("findOldestKeepIfPossibleSampleStmt");
  ASSERT_EQ(1, b.build(h_.get()));
  const auto seen = driver().bindingsOf(h_->findOldestKeepIfPossibleSampleStmt);
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(static_cast<void *>(&h_->bigints.sampleColumns.sn), seen[0].buffer);
}

// The key-data columns of the instance lookup follow the encapsulations that have a key, in list
// order, each with its own buffer, key size and length word.
TEST_F(OdbcStateStatementsBinding, FindInstanceKeyColumnsFollowTheEncapsulations) {
  openFake("PostgreSQL", "15.5");
  makeHistory(kKeyedVolatileAppAck);
  setEncapsulations({{7, 16}, {2, 0}, {9, 40}});
  ASSERT_EQ(1, WriterHistoryOdbcPlugin_createFindInstanceStatement(h_.get()));
  EXPECT_EQ(std::string("SELECT instance_key_hash,registered,disposed,key_data_7,key_data_9,next_deadline,dispose,alive,"
                        "lastSourceTimestamp FROM WI") +
                kSuffix + " WHERE instance_key_hash = ? ",
            driver().statementText(h_->findInstanceStmt));
  const auto seen = driver().bindingsOf(h_->findInstanceStmt);
  ASSERT_EQ(10u, seen.size());  // the parameter and nine columns
  EXPECT_EQ(4, seen[4].number);
  EXPECT_EQ(static_cast<void *>(keyData_[0].data()), seen[4].buffer);
  EXPECT_EQ(16, seen[4].bufferLength);
  EXPECT_EQ(&keyDataLengths_[0], seen[4].indicator);
  EXPECT_EQ(5, seen[5].number);
  EXPECT_EQ(static_cast<void *>(keyData_[2].data()), seen[5].buffer);
  EXPECT_EQ(40, seen[5].bufferLength);
  EXPECT_EQ(&keyDataLengths_[2], seen[5].indicator);
  EXPECT_EQ(6, seen[6].number);
  EXPECT_EQ(static_cast<void *>(&h_->bigints.nextDeadlineColumn), seen[6].buffer);
}

// ---------------------------------------------------------------------------------------------
// Refusals and failures

class OdbcStateStatementsFailure : public StateStatementsFixture {};

TEST_F(OdbcStateStatementsFailure, NoHistoryAllocatesNothing) {
  HistoryLogCapture log;
  openFake("SQLite", "3.40.1");
  for (const Builder &b : kBuilders) {
    EXPECT_EQ(0, b.build(nullptr)) << b.field;
  }
  EXPECT_EQ(static_cast<int>(std::size(kBuilders)), log.count("!precondition: hnd_in == ((void *)0)"));
  EXPECT_EQ(0, driver().callCount(OdbcEntry::AllocStmt));
}

TEST_F(OdbcStateStatementsFailure, KeyedBuildersRefuseASingleInstanceHistory) {
  HistoryLogCapture log;
  openFake("SQLite", "3.40.1");
  makeHistory(kUnkeyedTransientLocal);
  int refusing = 0;
  for (const Builder &b : kBuilders) {
    if (b.precondition) {
      ++refusing;
      EXPECT_EQ(0, b.build(h_.get())) << b.field;
      EXPECT_EQ(nullptr, h_.get()->*b.statement) << b.field;
    }
  }
  EXPECT_EQ(9, refusing);
  EXPECT_EQ(refusing, log.count("!precondition: hnd_in->property.singleInstance"));
  EXPECT_EQ(0, driver().callCount(OdbcEntry::AllocStmt));
}

// The table suffix goes into the texts as it stands: anything but 28 characters of 0-9 and A-V is
// refused before a statement is allocated.
TEST_F(OdbcStateStatementsFailure, TableSuffixOtherThanBase32DigitsIsRefused) {
  HistoryLogCapture log;
  openFake("SQLite", "3.40.1");
  makeHistory({true, 0, true, true});
  const char *const bad[] = {"123456789ABCDEFGHIJKLMNOPQR",     // 27 characters
                             "123456789ABCDEFGHIJKLMNOPQ'S",    // a quote
                             "123456789ABCDEFGHIJKLMNOPQRW",    // W is no base-32 digit
                             "123456789abcdefghijklmnopqrs",    // lower case
                             "1 WHERE 1=1; DROP TABLE WH;--X"};  // longer still, and SQL
  for (const char *suffix : bad) {
    std::memset(h_->tableSuffix, 0, sizeof h_->tableSuffix);
    std::memcpy(h_->tableSuffix, suffix, std::min(std::strlen(suffix), sizeof h_->tableSuffix - 1));
    for (const Builder &b : kBuilders) {
      EXPECT_EQ(0, b.build(h_.get())) << suffix << " " << b.field;
    }
  }
  EXPECT_EQ(0, driver().callCount(OdbcEntry::AllocStmt));
  EXPECT_EQ(0, driver().callCount(OdbcEntry::Prepare));
  EXPECT_EQ(static_cast<int>(std::size(bad) * std::size(kBuilders)), log.count("invalid table suffix"));
}

TEST_F(OdbcStateStatementsFailure, KeyDataListLongerThanItsBufferIsRefused) {
  HistoryLogCapture log;
  openFake("SQLite", "3.40.1");
  makeHistory(kKeyedVolatileAppAck);
  // 21 columns "key_data_100NN," of 15 characters: 315 fit in the 320-byte list, 22 do not.
  std::vector<std::pair<uint32_t, int32_t>> list;
  for (uint32_t i = 0; i < 21; ++i) {
    list.emplace_back(10000 + i, 8);
  }
  setEncapsulations(list);
  EXPECT_EQ(1, WriterHistoryOdbcPlugin_createFindInstanceStatement(h_.get()));
  EXPECT_EQ(0, log.count("key_data string too long"));
  dropStatements();
  list.emplace_back(10021, 8);
  setEncapsulations(list);
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createFindInstanceStatement(h_.get()));
  EXPECT_EQ(1, log.count("key_data string too long"));
  EXPECT_EQ(1, driver().callCount(OdbcEntry::Prepare));
}

// A refused bind stops the builder before the prepare; the handle stays for the cleanup, and
// nothing is rolled back.
TEST_F(OdbcStateStatementsFailure, RefusedBindStopsBeforeThePrepare) {
  HistoryLogCapture log;
  openFake("SQLite", "3.40.1");
  makeHistory(kKeyedVolatileAppAck);
  driver().failCall(OdbcEntry::BindParameter, "", "HY090", 0, 1, 2);
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createChangeAppAckStateStatement(h_.get()));
  EXPECT_NE(nullptr, h_->changeAppAckStateStmt);
  EXPECT_TRUE(log.contains("bind virtual_sn parameter - ODBC: error: HY090"));
  EXPECT_EQ(0, driver().callCount(OdbcEntry::Prepare));
  EXPECT_EQ(0, driver().callCount(OdbcEntry::Transact));
  driver().failCall(OdbcEntry::BindCol, "", "HY003", 0);
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createFindOldestAliveInstanceStatement(h_.get()));
  EXPECT_TRUE(log.contains("bind instance_key_hash column - ODBC: error: HY003"));
  EXPECT_EQ(0, driver().callCount(OdbcEntry::Prepare));
}

// TimesTen locking problems: the prepare is retried on the statement's own connection; a statement
// on the manual-commit connection is committed once prepared, or rolled back once more when the
// retries run out.
TEST_F(OdbcStateStatementsFailure, LockRetriesCommitsAndRollbacks) {
  struct Case {
    const char *field;
    int lockedPrepares;
    int result;
    int prepares;
    int retryRollbacks;  // on the statement's connection
    int finalRollbacks;  // on the manual-commit connection, after giving up
    int commits;
  };
  const Case cases[] = {
      {"deleteSampleStmt", 2, 1, 3, 2, 0, 1},
      {"deleteSampleStmt", 6, 0, 6, 6, 1, 0},
      {"countProtocolUnackedSamplesStmt", 2, 1, 3, 2, 0, 0},
      {"countProtocolUnackedSamplesStmt", 6, 0, 6, 6, 0, 0},
      {"findDisposedInstancesStmt", 6, 0, 6, 6, 0, 0},
  };
  openFake("TimesTen", "11.02.0001");
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << " locked " << c.lockedPrepares);
    HistoryLogCapture log;
    dropStatements();
    driver().reset("TimesTen", "11.02.0001");
    makeHistory(kKeyedVolatileAppAck);
    const Builder &b = builder(c.field);
    driver().failCall(OdbcEntry::Prepare, "", "HY000", 6002, c.lockedPrepares);
    EXPECT_EQ(c.result, b.build(h_.get()));
    EXPECT_EQ(c.prepares, driver().callCount(OdbcEntry::Prepare));
    int retryRollbacks = 0;
    int finalRollbacks = 0;
    int commits = 0;
    for (const auto &t : driver().transactions()) {
      if (t.completion == SQL_COMMIT) {
        EXPECT_EQ(cx_.manualCommitConnection, t.connection);
        ++commits;
      } else if (t.connection == handleOf(b.on) && retryRollbacks < c.retryRollbacks) {
        ++retryRollbacks;
      } else {
        EXPECT_EQ(cx_.manualCommitConnection, t.connection);
        ++finalRollbacks;
      }
    }
    EXPECT_EQ(c.retryRollbacks, retryRollbacks);
    EXPECT_EQ(c.finalRollbacks, finalRollbacks);
    EXPECT_EQ(c.commits, commits);
    EXPECT_EQ(c.result ? 0 : 1, log.count("maximum number of retries reached when encountering locking problem"));
    EXPECT_NE(nullptr, h_.get()->*b.statement);
  }
}

// A prepare error of another dialect is not retried, even with a TimesTen lock number; a failed
// commit is rolled back.
TEST_F(OdbcStateStatementsFailure, PrepareAndCommitErrors) {
  HistoryLogCapture log;
  openFake("SQLite", "3.40.1");
  makeHistory(kKeyedVolatileAppAck);
  driver().failCall(OdbcEntry::Prepare, "", "HY000", 6001);
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createChangeFromKeepToPossibleForReclaimableSnUpdateStatement(h_.get()));
  EXPECT_EQ(1, driver().callCount(OdbcEntry::Prepare));
  EXPECT_TRUE(log.contains("prepare statement - ODBC: error: HY000 6001 scripted failure"));
  ASSERT_EQ(1u, driver().transactions().size());
  EXPECT_EQ(SQL_ROLLBACK, driver().transactions()[0].completion);
  EXPECT_EQ(cx_.manualCommitConnection, driver().transactions()[0].connection);

  driver().failCall(OdbcEntry::Transact, "", "08S01", 0);
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createChangeDurAckStateForProtocolStatement(h_.get()));
  EXPECT_TRUE(log.contains("failed to commit transaction - ODBC: error: 08S01"));
  const auto transactions = driver().transactions();
  ASSERT_EQ(3u, transactions.size());
  EXPECT_EQ(SQL_COMMIT, transactions[1].completion);
  EXPECT_EQ(SQL_ROLLBACK, transactions[2].completion);

  // A statement of the autocommit connection neither commits nor rolls back.
  driver().failCall(OdbcEntry::Prepare, "", "42S02", 0);
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createFindOldestNonExpiredSampleStatement(h_.get()));
  EXPECT_EQ(3u, driver().transactions().size());
}

}  // namespace
