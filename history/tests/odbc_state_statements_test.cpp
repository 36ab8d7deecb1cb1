// The sample-state, count, delete and oldest-row statements of the database-backed writer history:
// their texts per dialect against hand-written goldens, the UPDATE or DELETE form by durability
// and acknowledgement flags, the bindings, the refusals, the lock retries and commits, all through
// the recording driver over a hand-filled history record; then every statement prepared and run
// by SQLite over the tables the history makes.
#include "history/odbc_state_statements.h"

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
#include "history/odbc_schema.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/odbc_state_statements_fixture.h"
#include "history/tests/odbc_test_connection.h"
#include "testsupport/hex.h"
#include "testsupport/odbc_fake_driver.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::builder;
using korvane::test::Builder;
using korvane::test::FakeOdbcBinding;
using korvane::test::FakeOdbcDriver;
using korvane::test::HistoryLogCapture;
using korvane::test::HistoryRecordFixture;
using korvane::test::HistoryShape;
using korvane::test::kBuilders;
using korvane::test::kKeyedVolatileAppAck;
using korvane::test::kSuffix;
using korvane::test::kUnkeyedTransientLocal;
using korvane::test::OdbcEntry;
using korvane::test::On;

// A golden file, for one dialect: (field, text) in file order. A line names the field, the
// dialects its text is for ("*" for every dialect no earlier line of the field names) and the text
// in quotes.
std::vector<std::pair<std::string, std::string>> readGolden(const std::string &name, const std::string &dialect) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::set<std::string> seen;
  std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    const bool wellFormed =
        second != std::string::npos && line.size() > second + 2 && line[second + 1] == '"' && line.back() == '"';
    EXPECT_TRUE(wellFormed) << name << ": " << line;
    if (!wellFormed) {
      continue;
    }
    const std::string field = line.substr(0, first);
    const std::string dialects = "," + line.substr(first + 1, second - first - 1) + ",";
    if (seen.count(field) == 0 && (dialects == ",*," || dialects.find("," + dialect + ",") != std::string::npos)) {
      seen.insert(field);
      entries.emplace_back(field, line.substr(second + 2, line.size() - second - 3));
    }
  }
  return entries;
}

// The history over the recording driver; every handle it hands out is freed again, and used as
// the driver expects.
class StateStatementsFixture : public HistoryRecordFixture {
 protected:
  void SetUp() override { driver().reset(); }
  void TearDown() override {
    HistoryRecordFixture::TearDown();
    EXPECT_EQ(0, driver().openHandles());
    const auto misuse = driver().misuse();
    EXPECT_TRUE(misuse.empty()) << misuse.front();
  }
};

// ---------------------------------------------------------------------------------------------
// Texts per dialect

struct GoldenCase {
  const char *name;
  HistoryShape shape;
  const char *dbmsName;
  const char *dbmsVersion;
  const char *golden;
  const char *dialect;
};

const GoldenCase kGoldenCases[] = {
    {"KeyedTimesTen112", kKeyedVolatileAppAck, "TimesTen", "11.02.0001", "keyed_volatile_appack", "timesten"},
    {"KeyedTimesTen121", kKeyedVolatileAppAck, "TimesTen", "12.01.0000", "keyed_volatile_appack", "timesten"},
    {"KeyedMySql", kKeyedVolatileAppAck, "MySQL", "8.0.32", "keyed_volatile_appack", "mysql"},
    {"KeyedSqlite", kKeyedVolatileAppAck, "SQLite", "3.40.1", "keyed_volatile_appack", "sqlite"},
    {"KeyedPostgreSql", kKeyedVolatileAppAck, "PostgreSQL", "15.5", "keyed_volatile_appack", "postgresql"},
    {"KeyedOther", kKeyedVolatileAppAck, "Oracle", "19.0.0", "keyed_volatile_appack", "other"},
    {"UnkeyedTimesTen112", kUnkeyedTransientLocal, "TimesTen", "11.02.0001", "unkeyed_transient_local", "timesten"},
    {"UnkeyedTimesTen121", kUnkeyedTransientLocal, "TimesTen", "12.01.0000", "unkeyed_transient_local", "timesten"},
    {"UnkeyedMySql", kUnkeyedTransientLocal, "MySQL", "8.0.32", "unkeyed_transient_local", "mysql"},
    {"UnkeyedSqlite", kUnkeyedTransientLocal, "SQLite", "3.40.1", "unkeyed_transient_local", "sqlite"},
    {"UnkeyedPostgreSql", kUnkeyedTransientLocal, "PostgreSQL", "15.5", "unkeyed_transient_local", "postgresql"},
    {"UnkeyedOther", kUnkeyedTransientLocal, "Oracle", "19.0.0", "unkeyed_transient_local", "other"},
};

void PrintTo(const GoldenCase &c, std::ostream *os) { *os << c.name; }

class OdbcStateStatementsGolden : public StateStatementsFixture, public ::testing::WithParamInterface<GoldenCase> {};

// Every statement the history gets is prepared with the golden's text on its own connection, in
// the golden's order; the manual-commit ones are committed, one commit each, and nothing else.
TEST_P(OdbcStateStatementsGolden, EveryTextOnItsConnection) {
  const GoldenCase &c = GetParam();
  openFake(c.dbmsName, c.dbmsVersion);
  makeHistory(c.shape);
  const auto golden = readGolden(std::string("odbc_state_statements_") + c.golden + ".sql", c.dialect);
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
      {{true, 0, false, false}, true, true},    // VOLATILE, protocol only
      {{true, 0, true, false}, true, false},    // VOLATILE, application acknowledgement
      {{false, 0, false, true}, true, false},   // VOLATILE, required subscriptions
      {{true, 0, true, true}, true, false},     // VOLATILE, both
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

Expected bigintParameter(int n, const void *value) { return {true, n, SQL_C_SBIGINT, SQL_BIGINT, value, 0, nullptr}; }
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
  const auto virtualInterval =
      std::vector<Expected>{binaryParameter(1, &sampleRow_.virtualWriterGuid, 16, &h->indicators.params.virtualGuid),
                            bigintParameter(2, &h->firstVirtualSnParam), bigintParameter(3, &h->lastVirtualSnParam)};
  const auto snRange =
      std::vector<Expected>{bigintParameter(1, &h->lowerSnParam), bigintParameter(2, &h->upperSnParam)};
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
        column(3, SQL_C_UTINYINT, &instanceRow_.disposed), binaryColumn(4, keyData_[1].data(), 24, &keyDataLengths_[1]),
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
  EXPECT_EQ(
      std::string("SELECT instance_key_hash,registered,disposed,key_data_7,key_data_9,next_deadline,dispose,alive,"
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
  const char *const bad[] = {"123456789ABCDEFGHIJKLMNOPQR",      // 27 characters
                             "123456789ABCDEFGHIJKLMNOPQ'S",     // a quote
                             "123456789ABCDEFGHIJKLMNOPQRW",     // W is no base-32 digit
                             "123456789abcdefghijklmnopqrs",     // lower case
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

// With batched commits the manual-commit connection is the one connection of every history of
// the data source, and its open transaction holds changes already reported as done: a failed
// preparation does not roll them back.
TEST_F(OdbcStateStatementsFailure, BatchedConnectionKeepsItsPendingChanges) {
  HistoryLogCapture log;
  openFake("PostgreSQL", "15.5");
  const SQLHDBC autocommit = cx_.autocommitConnection;
  const SQLHDBC iteration = cx_.iterationConnection;
  cx_.autocommitConnection = cx_.manualCommitConnection;
  cx_.iterationConnection = cx_.manualCommitConnection;
  cx_.separateConnections = 0;
  makeHistory(kKeyedVolatileAppAck);
  driver().failCall(OdbcEntry::Prepare, "", "40001", 0, 2);
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createDeleteSampleStatement(h_.get()));
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createCountProtocolUnackedSamplesStatement(h_.get()));
  EXPECT_EQ(0, driver().rollbackCount());
  EXPECT_EQ(0, driver().commitCount());
  // Once prepared, a statement of the manual-commit connection still commits.
  EXPECT_EQ(1, WriterHistoryOdbcPlugin_createChangeDurAckStateStatement(h_.get()));
  EXPECT_EQ(1, driver().commitCount());
  dropStatements();
  cx_.autocommitConnection = autocommit;
  cx_.iterationConnection = iteration;
}

// ---------------------------------------------------------------------------------------------
// SQLite: every statement prepared over the history's own tables, and run

constexpr const char *kSqliteDsn = "korvane_state_statements";

class OdbcStateStatementsSqlite : public HistoryRecordFixture {
 protected:
  // The driver manager reads its configuration once per process: one directory for the program,
  // the tables made again for every test.
  static void SetUpTestSuite() {
    std::string reason;
    dir_ = korvane::test::makeSqliteDataSource("korvane_state_statements_", kSqliteDsn, "state.db", &reason);
    if (dir_.empty()) {
      reason_ = reason;
    }
  }
  static void TearDownTestSuite() {
    if (!dir_.empty()) {
      korvane::test::removeSqliteDataSource(dir_);
    }
  }

  void SetUp() override {
    if (dir_.empty()) {
      if (korvane::test::underContinuousIntegration()) {
        FAIL() << reason_;
      }
      GTEST_SKIP() << reason_;
    }
    korvane::test::openOdbcConnection(&cx_, kSqliteDsn);
    ASSERT_EQ(ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE, cx_.dbmsKind);
  }

  void build(const char *field) { ASSERT_EQ(1, builder(field).build(h_.get())) << field; }

  int64_t scalar(const std::string &sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocStmt(cx_.autocommitConnection, &stmt));
    EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLExecDirect(stmt, (SQLCHAR *)sql.c_str(), SQL_NTS)) << sql;
    SQLBIGINT n = -1;
    cx_.driver.SQLBindCol(stmt, 1, SQL_C_SBIGINT, &n, 0, nullptr);
    EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLFetch(stmt)) << sql;
    cx_.driver.SQLFreeStmt(stmt, SQL_DROP);
    return n;
  }

  std::string ws() const { return std::string("WS") + kSuffix; }
  std::string wi() const { return std::string("WI") + kSuffix; }

  // The sn list of the rows that match the condition, in order ("1,2,5").
  std::string rows(const std::string &where) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocStmt(cx_.autocommitConnection, &stmt));
    const std::string sql = "SELECT sn FROM " + ws() + " WHERE " + where + " ORDER BY sn";
    EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLExecDirect(stmt, (SQLCHAR *)sql.c_str(), SQL_NTS)) << sql;
    SQLBIGINT sn = 0;
    cx_.driver.SQLBindCol(stmt, 1, SQL_C_SBIGINT, &sn, 0, nullptr);
    std::string list;
    while (cx_.driver.SQLFetch(stmt) == SQL_SUCCESS) {
      list += (list.empty() ? "" : ",") + std::to_string(sn);
    }
    cx_.driver.SQLFreeStmt(stmt, SQL_DROP);
    return list;
  }

  // One sample row: instance key hash byte k (keyed tables), virtual writer byte g.
  void insertSample(int64_t sn, int state, int appAck, int durAck, int64_t writerTimestamp = 0, int64_t virtualSn = 0,
                    int g = 1, int k = 1) {
    const bool keyed = !h_->property.singleInstance;
    exec("INSERT INTO " + ws() + " (sn,set_first_sn,virtual_sn,virtual_guid," + (keyed ? "instance_key_hash," : "") +
         "source_timestamp,writer_timestamp,deadline,flags,signature_offset,bitmap,kind,sample_state,priority,"
         "status_info_flags,is_appack,is_durack) VALUES (" +
         std::to_string(sn) + ",-1," + std::to_string(virtualSn ? virtualSn : sn) + "," + guidLiteral(g) + "," +
         (keyed ? keyHashLiteral(k) + "," : "") + "0," + std::to_string(writerTimestamp) + ",0,0,0,0,0," +
         std::to_string(state) + ",0,0," + std::to_string(appAck) + "," + std::to_string(durAck) + ")");
  }

  void insertInstance(int k, int registered, int disposed, int64_t nextDeadline, int64_t dispose, int64_t alive) {
    exec("INSERT INTO " + wi() + " (instance_key_hash,registered,disposed,key_data_1,next_deadline,dispose,alive," +
         "lastSourceTimestamp) VALUES (" + keyHashLiteral(k) + "," + std::to_string(registered) + "," +
         std::to_string(disposed) + ",X'" + std::string(6, 'A') + std::to_string(k % 10) + "F'," +
         std::to_string(nextDeadline) + "," + std::to_string(dispose) + "," + std::to_string(alive) + ",77)");
  }

  // The stored forms: a virtual GUID of bytes g, a key hash of 16 bytes k and the length 16.
  static std::vector<unsigned char> guidBytes(int g) {
    return std::vector<unsigned char>(16, static_cast<unsigned char>(g));
  }
  static std::vector<unsigned char> keyHashBytes(int k) {
    std::vector<unsigned char> b(16, static_cast<unsigned char>(k));
    b.insert(b.end(), {0, 0, 0, 16});
    return b;
  }
  static std::string guidLiteral(int g) { return "X'" + korvane::test::upperHexOf(guidBytes(g).data(), 16) + "'"; }
  static std::string keyHashLiteral(int k) { return "X'" + korvane::test::upperHexOf(keyHashBytes(k).data(), 20) + "'"; }
  void setKeyHashParameter(int k) { std::memcpy(&h_->keyHashBuffer, keyHashBytes(k).data(), 20); }
  void setVirtualWriter(int g) { std::memcpy(&sampleRow_.virtualWriterGuid, guidBytes(g).data(), 16); }

  // Runs a prepared statement of the history: its row count for a change.
  SQLLEN execute(SQLHSTMT stmt) {
    EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLExecute(stmt));
    SQLLEN n = -1;
    EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLRowCount(stmt, &n));
    return n;
  }
  // Runs a query and fetches its first row; false when there is none.
  bool fetchFirst(SQLHSTMT stmt) {
    EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLExecute(stmt));
    return cx_.driver.SQLFetch(stmt) == SQL_SUCCESS;
  }
  bool fetchNext(SQLHSTMT stmt) { return cx_.driver.SQLFetch(stmt) == SQL_SUCCESS; }
  void close(SQLHSTMT stmt) { EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLFreeStmt(stmt, SQL_CLOSE)); }
  void commit() {
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLTransact(SQL_NULL_HENV, cx_.manualCommitConnection, SQL_COMMIT));
  }

  static std::string dir_;
  static std::string reason_;
};

std::string OdbcStateStatementsSqlite::dir_;
std::string OdbcStateStatementsSqlite::reason_;

// SQLite accepts every text (the "+" prefixes included) over the tables the history makes, for
// both golden histories and for the DELETE forms.
TEST_F(OdbcStateStatementsSqlite, PreparesEveryStatementOverTheHistorysTables) {
  for (const HistoryShape &shape : {kKeyedVolatileAppAck, kUnkeyedTransientLocal, HistoryShape{true, 0, false, false},
                                    HistoryShape{true, 3, true, true}}) {
    SCOPED_TRACE(testing::Message() << "keyed " << shape.keyed << " durability " << shape.durabilityKind);
    makeTables(shape);
    for (const Builder *b : buildersOf(shape)) {
      EXPECT_EQ(1, b->build(h_.get())) << b->field;
    }
  }
}

// An acknowledgement of [5, 9) changes rows 5 to 8 of the state it names, with one execution:
// deleted in a VOLATILE history that waits for nothing else, kept in state 4 otherwise.
TEST_F(OdbcStateStatementsSqlite, SnRangeAcknowledgementDeletesOrKeeps) {
  struct Case {
    HistoryShape shape;
    std::string left;         // rows left
    std::string reclaimable;  // rows in state 4
  };
  const Case cases[] = {
      {{false, 0, false, false}, "1,2,3,4,9,10,11", "11"},
      {{false, 1, false, false}, "1,2,3,4,5,6,7,8,9,10,11", "5,6,7,8,11"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "durability " << c.shape.durabilityKind);
    makeTables(c.shape);
    for (int sn = 1; sn <= 10; ++sn) {
      insertSample(sn, ZOVA_WRITERHISTORY_SAMPLE_STATE_ELAPSED, 1, 1);
    }
    insertSample(11, ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE, 1, 1);
    build("changeElapsedToPossibleForReclaimSnStmt");
    h_->lowerSnParam = 5;
    h_->upperSnParam = 9;
    EXPECT_EQ(4, execute(h_->changeElapsedToPossibleForReclaimSnStmt));
    commit();
    EXPECT_EQ(c.left, rows("1=1"));
    EXPECT_EQ(c.reclaimable, rows("sample_state=4"));
  }
}

// A VOLATILE history with required subscriptions deletes at the acknowledgement only the rows a
// durable subscription has acknowledged already; the others wait in state 4 and go with their
// durable acknowledgement, here the writer's own protocol from mark 4 to mark 8.
TEST_F(OdbcStateStatementsSqlite, RequiredSubscriptionsDeleteOnTheDurableAcknowledgement) {
  makeTables({true, 0, false, true});
  for (int sn = 1; sn <= 10; ++sn) {
    insertSample(sn, ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP, 1, sn % 2);  // odd rows durably acknowledged
  }
  build("changeKeepToKeepIfPossibleIfAckStmt");
  build("changeKeepToPossibleForReclaimSnStmt");
  build("changeDurAckStateIfAckForProtocolStmt");
  build("changeDurAckStateForProtocolStmt");
  h_->lowerSnParam = 3;
  h_->upperSnParam = 9;
  EXPECT_EQ(3, execute(h_->changeKeepToKeepIfPossibleIfAckStmt));   // 3, 5, 7 deleted
  EXPECT_EQ(3, execute(h_->changeKeepToPossibleForReclaimSnStmt));  // 4, 6, 8 kept in state 4
  commit();
  EXPECT_EQ("1,2,4,6,8,9,10", rows("1=1"));
  EXPECT_EQ("4,6,8", rows("sample_state=4"));
  h_->lowerSnParam = 4;                                              // excluded
  h_->upperSnParam = 8;                                              // included
  EXPECT_EQ(2, execute(h_->changeDurAckStateIfAckForProtocolStmt));  // 6, 8
  EXPECT_EQ(0, execute(h_->changeDurAckStateForProtocolStmt));       // nothing left in (4, 8]
  commit();
  EXPECT_EQ("1,2,4,9,10", rows("1=1"));
  EXPECT_EQ("4", rows("sample_state=4"));
}

// Application acknowledgement of a virtual-sn interval of one virtual writer: rows it completes go
// (VOLATILE), the others are marked; another writer's rows are untouched.
TEST_F(OdbcStateStatementsSqlite, ApplicationAcknowledgementOfAVirtualInterval) {
  makeTables(kKeyedVolatileAppAck);
  for (int vsn = 1; vsn <= 6; ++vsn) {
    insertSample(vsn,
                 vsn <= 3 ? ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE : ZOVA_WRITERHISTORY_SAMPLE_STATE_ELAPSED,
                 0, 1, 0, vsn, 7);
  }
  insertSample(7, ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE, 0, 1, 0, 3, 8);  // another writer, same vsn
  build("changeAppAckStateIfAckStmt");
  build("changeAppAckStateStmt");
  setVirtualWriter(7);
  h_->firstVirtualSnParam = 2;
  h_->lastVirtualSnParam = 5;                             // included
  EXPECT_EQ(2, execute(h_->changeAppAckStateIfAckStmt));  // 2, 3
  EXPECT_EQ(2, execute(h_->changeAppAckStateStmt));       // 4, 5
  commit();
  EXPECT_EQ("1,4,5,6,7", rows("1=1"));
  EXPECT_EQ("4,5", rows("is_appack=1"));
}

// Keep duration: rows written at or before the expiration time change, later ones do not.
TEST_F(OdbcStateStatementsSqlite, KeepDurationByWriterTimestamp) {
  makeTables(kUnkeyedTransientLocal);
  for (int sn = 1; sn <= 6; ++sn) {
    insertSample(sn, sn <= 3 ? ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP : ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_ELAPSED, 1, 1,
                 int64_t{sn} << 32);
  }
  build("changeKeepToElapsedForKeepDurationStmt");
  build("changeNotElapsedToPossibleForKeepDurationStmt");
  build("findOldestNonExpiredSampleStmt");
  h_->keepDurationThresholdParam = int64_t{2} << 32;                  // 2 s
  EXPECT_EQ(2, execute(h_->changeKeepToElapsedForKeepDurationStmt));  // 1, 2
  h_->keepDurationThresholdParam = int64_t{5} << 32;
  EXPECT_EQ(2, execute(h_->changeNotElapsedToPossibleForKeepDurationStmt));  // 4, 5
  commit();
  EXPECT_EQ("1,2", rows("sample_state=2"));
  EXPECT_EQ("3", rows("sample_state=1"));
  EXPECT_EQ("4,5", rows("sample_state=4"));
  // The oldest row still waiting for its keep duration after 2 s: sn 3, with its timestamp.
  h_->keepDurationThresholdParam = int64_t{2} << 32;
  ASSERT_TRUE(fetchFirst(h_->findOldestNonExpiredSampleStmt));
  EXPECT_EQ(3, h_->bigints.sampleColumns.sn);
  EXPECT_EQ(int64_t{3} << 32, h_->bigints.sampleColumns.writerTimestamp);
  EXPECT_FALSE(fetchNext(h_->findOldestNonExpiredSampleStmt));  // LIMIT 1
  close(h_->findOldestNonExpiredSampleStmt);
}

// The counts and the oldest rows: with application acknowledgement a row whose is_appack is 0
// is not reclaimable; without, only is_durack and the state count.
TEST_F(OdbcStateStatementsSqlite, CountsAndOldestRows) {
  for (const HistoryShape &shape : {kKeyedVolatileAppAck, HistoryShape{true, 1, false, false}}) {
    SCOPED_TRACE(testing::Message() << "appAck " << shape.appAck);
    makeTables(shape);
    insertSample(1, 4, 0, 1, int64_t{10} << 32);           // reclaimable only without application acknowledgement
    insertSample(2, 4, 1, 0, int64_t{20} << 32);           // waits for a durable acknowledgement
    insertSample(3, 2, 1, 1, int64_t{30} << 32);           // waits for the protocol
    insertSample(4, 4, 1, 1, int64_t{40} << 32, 4, 1, 2);  // reclaimable, instance 2
    insertSample(5, 4, 1, 1, int64_t{50} << 32);           // reclaimable, instance 1
    for (const char *f :
         {"countNonReclaimableSamplesStmt", "countProtocolUnackedSamplesStmt", "findOldestNonReclaimableSampleStmt",
          "findOldestKeepIfPossibleSampleStmt", "countInstanceNonReclaimableSamplesStmt", "countInstanceSamplesStmt",
          "findOldestInstanceSampleStmt", "findOldestKeepIfPossibleInstanceSampleStmt"}) {
      build(f);
    }
    ASSERT_TRUE(fetchFirst(h_->countNonReclaimableSamplesStmt));
    EXPECT_EQ(shape.appAck ? 3 : 2, h_->nonReclaimableSampleCount);
    close(h_->countNonReclaimableSamplesStmt);
    ASSERT_TRUE(fetchFirst(h_->countProtocolUnackedSamplesStmt));
    EXPECT_EQ(1, h_->protocolUnackedSampleCount);
    close(h_->countProtocolUnackedSamplesStmt);

    ASSERT_TRUE(fetchFirst(h_->findOldestNonReclaimableSampleStmt));
    EXPECT_EQ(shape.appAck ? 1 : 2, h_->bigints.sampleColumns.sn);
    EXPECT_EQ(int64_t{shape.appAck ? 10 : 20} << 32, h_->bigints.sampleColumns.writerTimestamp);
    EXPECT_FALSE(fetchNext(h_->findOldestNonReclaimableSampleStmt));
    close(h_->findOldestNonReclaimableSampleStmt);

    // Every reclaimable row in order, with its instance.
    ASSERT_TRUE(fetchFirst(h_->findOldestKeepIfPossibleSampleStmt));
    std::vector<int64_t> order{h_->bigints.sampleColumns.sn};
    std::vector<int> instances{sampleRow_.parent.keyHash.value[0]};
    while (fetchNext(h_->findOldestKeepIfPossibleSampleStmt)) {
      order.push_back(h_->bigints.sampleColumns.sn);
      instances.push_back(sampleRow_.parent.keyHash.value[0]);
    }
    close(h_->findOldestKeepIfPossibleSampleStmt);
    EXPECT_EQ(shape.appAck ? std::vector<int64_t>({4, 5}) : std::vector<int64_t>({1, 4, 5}), order);
    EXPECT_EQ(shape.appAck ? std::vector<int>({2, 1}) : std::vector<int>({1, 2, 1}), instances);

    // Instance 1: rows 1, 2, 3, 5.
    setKeyHashParameter(1);
    ASSERT_TRUE(fetchFirst(h_->countInstanceSamplesStmt));
    EXPECT_EQ(4u, instanceRow_.sampleCount);
    close(h_->countInstanceSamplesStmt);
    ASSERT_TRUE(fetchFirst(h_->countInstanceNonReclaimableSamplesStmt));
    EXPECT_EQ(shape.appAck ? 3 : 2, instanceRow_.nonReclaimableSampleCount);
    close(h_->countInstanceNonReclaimableSamplesStmt);
    ASSERT_TRUE(fetchFirst(h_->findOldestInstanceSampleStmt));
    EXPECT_EQ(1, h_->bigints.sampleColumns.sn);
    close(h_->findOldestInstanceSampleStmt);
    ASSERT_TRUE(fetchFirst(h_->findOldestKeepIfPossibleInstanceSampleStmt));
    EXPECT_EQ(shape.appAck ? 5 : 1, h_->bigints.sampleColumns.sn);
    close(h_->findOldestKeepIfPossibleInstanceSampleStmt);
  }
}

// The instance queries read the instance rows in their orders, and the deletes remove one
// instance's rows by its key hash.
TEST_F(OdbcStateStatementsSqlite, InstanceQueriesAndDeletes) {
  makeTables(kKeyedVolatileAppAck);
  insertInstance(1, 1, 0, 300, 0, 30);  // alive, latest deadline
  insertInstance(2, 1, 0, 100, 0, 10);  // alive, earliest deadline, oldest alive
  insertInstance(3, 0, 1, 50, 20, 0);   // disposed, newest dispose
  insertInstance(4, 1, 1, 60, 5, 40);   // disposed, oldest dispose
  insertSample(1, 2, 1, 1, 0, 1, 1, 3);
  insertSample(2, 2, 1, 1, 0, 2, 1, 3);
  insertSample(3, 2, 1, 1, 0, 3, 1, 1);
  for (const char *f :
       {"earliestDeadlineStmt", "findDisposedInstancesStmt", "findOldestAliveInstanceStmt",
        "findOldestDisposedInstanceStmt", "findInstanceStmt", "deleteInstanceSamplesStmt", "deleteInstanceStmt"}) {
    build(f);
  }
  ASSERT_TRUE(fetchFirst(h_->earliestDeadlineStmt));
  EXPECT_EQ(100, h_->bigints.nextDeadlineColumn);
  close(h_->earliestDeadlineStmt);

  ASSERT_TRUE(fetchFirst(h_->findOldestAliveInstanceStmt));
  EXPECT_EQ(2, instanceRow_.parent.keyHash.value[0]);
  EXPECT_EQ(10, h_->bigints.alive);
  close(h_->findOldestAliveInstanceStmt);

  ASSERT_TRUE(fetchFirst(h_->findOldestDisposedInstanceStmt));
  EXPECT_EQ(4, instanceRow_.parent.keyHash.value[0]);
  EXPECT_EQ(5, h_->bigints.dispose);
  close(h_->findOldestDisposedInstanceStmt);

  std::set<int> disposed;
  for (bool row = fetchFirst(h_->findDisposedInstancesStmt); row; row = fetchNext(h_->findDisposedInstancesStmt)) {
    disposed.insert(instanceRow_.parent.keyHash.value[0]);
  }
  close(h_->findDisposedInstancesStmt);
  EXPECT_EQ(std::set<int>({3, 4}), disposed);

  setKeyHashParameter(3);
  ASSERT_TRUE(fetchFirst(h_->findInstanceStmt));
  EXPECT_EQ(0, instanceRow_.parent.registered);
  EXPECT_EQ(1, instanceRow_.disposed);
  EXPECT_EQ(0, std::memcmp(&instanceRow_.parent.keyHash, keyHashBytes(3).data(), 20));
  EXPECT_EQ(4, keyDataLengths_[1]);
  EXPECT_EQ(std::string("\xAA\xAA\xAA\x3F", 4), std::string(keyData_[1].data(), 4));
  EXPECT_EQ(50, h_->bigints.nextDeadlineColumn);
  EXPECT_EQ(20, h_->bigints.dispose);
  EXPECT_EQ(0, h_->bigints.alive);
  EXPECT_EQ(77, h_->bigints.lastSourceTimestamp);
  EXPECT_FALSE(fetchNext(h_->findInstanceStmt));
  close(h_->findInstanceStmt);

  EXPECT_EQ(2, execute(h_->deleteInstanceSamplesStmt));
  EXPECT_EQ(1, execute(h_->deleteInstanceStmt));
  EXPECT_EQ("3", rows("1=1"));
  EXPECT_EQ(3, scalar("SELECT COUNT(*) FROM " + wi()));
}

// One sample row goes by its sequence number; the delete is committed by its operation.
TEST_F(OdbcStateStatementsSqlite, DeleteOneSample) {
  makeTables(kUnkeyedTransientLocal);
  for (int sn = 1; sn <= 3; ++sn) {
    insertSample(sn, 4, 1, 1);
  }
  build("deleteSampleStmt");
  h_->bigints.targetSn = 2;
  EXPECT_EQ(1, execute(h_->deleteSampleStmt));
  h_->bigints.targetSn = 9;
  EXPECT_EQ(0, execute(h_->deleteSampleStmt));
  commit();
  EXPECT_EQ("1,3", rows("1=1"));
}

}  // namespace
