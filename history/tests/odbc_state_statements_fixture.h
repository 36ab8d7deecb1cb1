// Test helpers of the sample-state statements: the catalogue of their builders, the two kinds of
// history the tests build, and a history record filled by hand over a connection record.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "history/odbc_connection.h"
#include "history/odbc_history.h"
#include "history/odbc_sample.h"
#include "history/odbc_schema.h"
#include "history/odbc_state_statements.h"
#include "history/tests/odbc_test_connection.h"
#include "platform/heap.h"
#include "testsupport/odbc_fake_driver.h"

namespace korvane::test {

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

inline const Builder &builder(const std::string &field) {
  for (const Builder &b : kBuilders) {
    if (field == b.field) {
      return b;
    }
  }
  ADD_FAILURE() << "no builder fills " << field;
  return kBuilders[0];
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
// the recording driver or of the driver manager.
class HistoryRecordFixture : public ::testing::Test {
 protected:
  HistoryRecordFixture() : heapBlocks_(QEXOsapiHeap_g_outstandingAllocations.load()) {}
  ~HistoryRecordFixture() override {
    EXPECT_EQ(heapBlocks_, QEXOsapiHeap_g_outstandingAllocations.load()) << "middleware heap blocks left";
  }

  void TearDown() override {
    dropStatements();
    closeConnection();
  }

  static FakeOdbcDriver &driver() { return FakeOdbcDriver::instance(); }

  // The first diagnostic record of a statement, "<state> <message>".
  std::string diagnostic(SQLHSTMT stmt) {
    char state[6] = "";
    int32_t native = 0;
    char message[513] = "";
    DLDRIVEROdbcHelper_get_error(&cx_.driver, SQL_NULL_HENV, SQL_NULL_HDBC, stmt, state, &native, message,
                                 sizeof message);
    return std::string(state) + " " + message;
  }

  // Runs a one-off text on the autocommit connection.
  void exec(const std::string &sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocStmt(cx_.autocommitConnection, &stmt));
    const SQLRETURN rc = cx_.driver.SQLExecDirect(stmt, (SQLCHAR *)sql.c_str(), SQL_NTS);
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << sql << ": " << diagnostic(stmt);
    cx_.driver.SQLFreeStmt(stmt, SQL_DROP);
  }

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

  void closeConnection() { korvane::test::closeOdbcConnection(&cx_); }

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
    h_->indicators.params.instanceKeyHash = 20;
    h_->indicators.params.virtualGuid = 16;
    h_->indicators.columns.instanceKeyHash = 20;
    h_->indicators.columns.virtualGuid = 16;
  }

  // (encapsulation id, key size) per encapsulation of the history.
  void setEncapsulations(const std::vector<std::pair<uint32_t, int32_t>> &list) {
    const size_t n = list.size();
    encapsulations_.assign(n, QEXEncapsulationInfo{});
    keySizes_.assign(n, ZOVA_WriterHistory_SizeAndAlignment{});
    dataSizes_.assign(n, ZOVA_WriterHistory_SizeAndAlignment{64, 4});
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
    h_->property.serializedSampleMaxSizes = dataSizes_.data();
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
    if (h_->hStmt != SQL_NULL_HSTMT) {
      EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLFreeStmt(h_->hStmt, SQL_DROP));
      h_->hStmt = SQL_NULL_HSTMT;
    }
    for (const Builder &b : kBuilders) {
      SQLHSTMT &s = h_.get()->*b.statement;
      if (s != SQL_NULL_HSTMT) {
        EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLFreeStmt(s, SQL_DROP)) << b.field;
        s = SQL_NULL_HSTMT;
      }
    }
  }

  // The history over fresh tables made as its creation makes them (on a database connection).
  void makeTables(const HistoryShape &shape) {
    dropStatements();
    makeHistory(shape);
    h_->restore = 0;
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocStmt(cx_.autocommitConnection, &h_->hStmt));
    if (shape.keyed) {
      ASSERT_EQ(1, WriterHistoryOdbcPlugin_createInstanceTable(h_.get()));
    }
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_createSampleTable(h_.get()));
  }

  std::string textOf(const Builder &b) { return driver().statementText(h_.get()->*b.statement); }

  const int64_t heapBlocks_;
  WriterHistoryOdbcDatabaseConnection cx_{};
  std::unique_ptr<WriterHistoryOdbcHistory> h_;
  WriterHistoryOdbcSample sampleRow_{};
  WriterHistoryOdbcInstance instanceRow_{};
  std::vector<QEXEncapsulationInfo> encapsulations_;
  std::vector<ZOVA_WriterHistory_SizeAndAlignment> keySizes_;
  std::vector<ZOVA_WriterHistory_SizeAndAlignment> dataSizes_;
  std::vector<REDABuffer> keyBuffers_;
  std::vector<std::vector<char>> keyData_;
  std::vector<SQLLEN> keyDataLengths_;
};

}  // namespace korvane::test
