// The two histories the table tests define, and running their definitions in the order history
// creation and teardown run them.
//
// - keyed: a keyed VOLATILE writer with application acknowledgement and required subscriptions,
//   unlimited samples, at most 100000 instances, three encapsulations (ids 0, 1, 7: data 4000, 0,
//   300 bytes, keys 64, 0, 16 bytes; data stored in at most 1000 bytes), 512 bytes of protocol
//   parameters, four bytes of crypto tokens, destination order by source timestamp per instance;
// - unkeyed: a TRANSIENT_LOCAL writer without key, at most 102400 samples, one encapsulation of
//   256 bytes, 64 bytes of protocol parameters, no crypto tokens, order by reception per topic.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "history/odbc_history.h"
#include "history/odbc_schema.h"
#include "history/tests/bookkeeping_fixture.h"

namespace korvane::test {

// One history record and the property arrays it points at.
struct SchemaHistory {
  std::unique_ptr<WriterHistoryOdbcHistory> record = std::make_unique<WriterHistoryOdbcHistory>();
  std::vector<QEXEncapsulationInfo> encapsulations;
  std::vector<ZOVA_WriterHistory_SizeAndAlignment> dataSizes;
  std::vector<ZOVA_WriterHistory_SizeAndAlignment> keySizes;
  std::string tokens;

  WriterHistoryOdbcHistory *operator->() { return record.get(); }
  WriterHistoryOdbcHistory *get() { return record.get(); }

  void setEncapsulations(const std::vector<std::vector<int>> &idDataKey) {
    encapsulations.clear();
    dataSizes.clear();
    keySizes.clear();
    for (const std::vector<int> &e : idDataKey) {
      encapsulations.push_back(QEXEncapsulationInfo{static_cast<uint32_t>(e[0]), 0, 0, 0});
      dataSizes.push_back(ZOVA_WriterHistory_SizeAndAlignment{e[1], 4});
      keySizes.push_back(ZOVA_WriterHistory_SizeAndAlignment{e[2], 4});
    }
    ZOVA_WriterHistory_Property &p = record->property;
    p.encapsulationCount = static_cast<int32_t>(encapsulations.size());
    p.encapsulationInfos = encapsulations.data();
    p.serializedSampleMaxSizes = dataSizes.data();
    p.serializedKeyMaxSizes = keySizes.data();
  }

  void setTokens(const std::string &bytes) {
    tokens = bytes;
    record->property.encodedCryptoTokens.length = static_cast<int32_t>(tokens.size());
    record->property.encodedCryptoTokens.pointer = tokens.data();
  }

  void setGuid(const MIGRtpsGuid &guid) {
    record->virtualGuid = guid;
    WriterHistoryOdbcPlugin_formatTableSuffix(record->tableSuffix, &guid);
  }
};

inline const MIGRtpsGuid kKeyedGuid = {{0x01020304u, 0x05060708u, 0x0000000Au}, 0x000001C2u};
inline const MIGRtpsGuid kUnkeyedGuid = {{0x0A0B0C0Du, 0x00000001u, 0x00000002u}, 0x00000102u};
// Their table suffixes, each word as 7 base-32 digits.
inline const char *const kKeyedSuffix = "00G40O402GC1O8000000A00000E2";
inline const char *const kUnkeyedSuffix = "050M30D000000100000020000082";

// What both histories share: restore 1, 2048 durable-subscription intervals, the connection,
// hStmt and the virtual GUID.
inline void placeHistory(SchemaHistory &h, WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT hStmt,
                         const MIGRtpsGuid &guid) {
  h->durableSubscriptionMaxIntervals = 2048;
  h->restore = 1;
  h->connection = connection;
  h->hStmt = hStmt;
  h.setGuid(guid);
}

inline void makeKeyedHistory(SchemaHistory &h, WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT hStmt) {
  ZOVA_WriterHistory_Property &p = h->property;
  p.singleInstance = 0;
  p.durabilityKind = 0;
  p.supportsAppAck = 1;
  p.supportsRequiredSubscriptions = 1;
  p.sampleCount = {32, -1, -1};
  p.instanceCount = {32, 100000, -1};
  p.inlineQosMaxSize = 512;
  p.destinationOrderBySourceTimestamp = 1;
  p.destinationOrderScope = 0;
  h.setEncapsulations({{0, 4000, 64}, {1, 0, 0}, {7, 300, 16}});
  h.setTokens("ABCD");
  h->databaseSampleBufferMaxSize = 1000;
  placeHistory(h, connection, hStmt, kKeyedGuid);
}

inline void makeUnkeyedHistory(SchemaHistory &h, WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT hStmt) {
  ZOVA_WriterHistory_Property &p = h->property;
  p.singleInstance = 1;
  p.durabilityKind = 1;
  p.supportsAppAck = 0;
  p.supportsRequiredSubscriptions = 0;
  p.sampleCount = {32, 102400, -1};
  p.instanceCount = {1, 1, 0};
  p.inlineQosMaxSize = 64;
  p.destinationOrderBySourceTimestamp = 0;
  p.destinationOrderScope = 1;
  h.setEncapsulations({{0, 256, 0}});
  h->databaseSampleBufferMaxSize = -1;
  placeHistory(h, connection, hStmt, kUnkeyedGuid);
}

// The definitions of history creation, in its order; the first failure stops them. 1 when all ran.
inline int defineTables(WriterHistoryOdbcHistory *h) {
  if (!WriterHistoryOdbcPlugin_createWriterHistoryTable(h) || !WriterHistoryOdbcPlugin_createWriterHistoryRow(h)) {
    return 0;
  }
  if (h->property.singleInstance == 0 && !WriterHistoryOdbcPlugin_createInstanceTable(h)) {
    return 0;
  }
  if (!WriterHistoryOdbcPlugin_createSampleTable(h)) {
    return 0;
  }
  return h->property.supportsRequiredSubscriptions && h->durableSubscriptionMaxIntervals >= 1
             ? WriterHistoryOdbcPlugin_createDurSubTable(h)
             : WriterHistoryOdbcPlugin_dropDurSubTable(h, 1);
}

// Both histories defined on one database.
inline void defineBothHistories(SchemaHistory &keyed, SchemaHistory &unkeyed,
                                WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT hStmt) {
  makeKeyedHistory(keyed, connection, hStmt);
  ASSERT_EQ(1, defineTables(keyed.get()));
  makeUnkeyedHistory(unkeyed, connection, hStmt);
  ASSERT_EQ(1, defineTables(unkeyed.get()));
}

// The drops of a history destroyed with "cleanup_on_destroy" 1; every one runs. 1 when all did.
inline int dropTables(WriterHistoryOdbcHistory *h) {
  int ok = 1;
  if (h->property.singleInstance == 0) {
    ok &= WriterHistoryOdbcPlugin_dropInstanceTable(h, 0);
  }
  ok &= WriterHistoryOdbcPlugin_dropSampleTable(h, 0);
  if (h->property.supportsRequiredSubscriptions) {
    ok &= WriterHistoryOdbcPlugin_dropDurSubTable(h, 0);
  }
  ok &= WriterHistoryOdbcPlugin_deleteWriterHistoryRow(h, 0);
  return ok;
}

// A whole file ("" with a test failure when it cannot be read).
inline std::string readTextFile(const std::string &path) {
  std::string s;
  FILE *f = std::fopen(path.c_str(), "r");
  if (f == nullptr) {
    ADD_FAILURE() << "cannot read " << path;
    return s;
  }
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
    s += static_cast<char>(c);
  }
  std::fclose(f);
  return s;
}

// One autocommit connection to a real data source through the driver manager, serving as all
// three connections of the record (the definitions run on the autocommit one), with hStmt.
struct RealDatabaseConnection {
  WriterHistoryOdbcDatabaseConnection cx{};
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  bool connected = false;

  // Connects and checks the dialect the DBMS name gives.
  void open(const std::string &dsn, const std::string &user, const std::string &password,
            WriterHistoryOdbcDbmsKind expected) {
    std::memset(static_cast<void *>(&cx), 0, sizeof cx);
    ASSERT_TRUE(DLDRIVEROdbc_load(&cx.driver, DLDRIVEROdbc_DEFAULT_LIBRARY));
    ASSERT_EQ(SQL_SUCCESS, cx.driver.SQLAllocEnv(&cx.environmentHandle));
    ASSERT_EQ(SQL_SUCCESS, cx.driver.SQLAllocConnect(cx.environmentHandle, &cx.autocommitConnection));
    SQLRETURN rc = cx.driver.SQLConnect(cx.autocommitConnection, (SQLCHAR *)dsn.c_str(), SQL_NTS,
                                        (SQLCHAR *)user.c_str(), SQL_NTS, (SQLCHAR *)password.c_str(), SQL_NTS);
    ASSERT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) << rc;
    connected = true;
    cx.manualCommitConnection = cx.autocommitConnection;
    cx.iterationConnection = cx.autocommitConnection;
    char name[64] = {};
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQL_SUCCESS, cx.driver.SQLGetInfo(cx.autocommitConnection, SQL_DBMS_NAME, name, sizeof name, &length));
    cx.dbmsKind = WriterHistoryOdbcDbmsKind_fromName(name);
    ASSERT_EQ(expected, cx.dbmsKind) << name;
    ASSERT_EQ(SQL_SUCCESS, cx.driver.SQLAllocStmt(cx.autocommitConnection, &stmt));
  }

  void close() {
    if (stmt != SQL_NULL_HSTMT) {
      cx.driver.SQLFreeStmt(stmt, SQL_DROP);
      stmt = SQL_NULL_HSTMT;
    }
    if (connected) {
      cx.driver.SQLDisconnect(cx.autocommitConnection);
      connected = false;
    }
    if (cx.autocommitConnection != SQL_NULL_HDBC) {
      cx.driver.SQLFreeConnect(cx.autocommitConnection);
    }
    if (cx.environmentHandle != SQL_NULL_HENV) {
      cx.driver.SQLFreeEnv(cx.environmentHandle);
    }
    DLDRIVEROdbc_unload(&cx.driver);
    std::memset(static_cast<void *>(&cx), 0, sizeof cx);
  }
};

// A writer whose type changed keyedness since its tables were made: with restore 1 its history
// fails in both directions, and the stored tables stay as they were (schema() reads them).
inline void expectRestoreOverTheOtherKeyednessFails(WriterHistoryOdbcDatabaseConnection *cx, SQLHSTMT stmt,
                                                    HistoryLogCapture &log,
                                                    const std::function<std::string()> &schema) {
  SchemaHistory keyed;
  makeKeyedHistory(keyed, cx, stmt);
  ASSERT_EQ(1, defineTables(keyed.get()));
  const std::string before = schema();
  SchemaHistory unkeyed;
  makeUnkeyedHistory(unkeyed, cx, stmt);
  unkeyed.setGuid(kKeyedGuid);
  EXPECT_EQ(0, defineTables(unkeyed.get()));
  EXPECT_TRUE(log.contains("attempt to restore on a keyed topic with an unkeyed topic")) << log.text();
  EXPECT_EQ(before, schema());

  SchemaHistory plain;
  makeUnkeyedHistory(plain, cx, stmt);
  ASSERT_EQ(1, defineTables(plain.get()));
  log.clear();
  SchemaHistory nowKeyed;
  makeKeyedHistory(nowKeyed, cx, stmt);
  nowKeyed.setGuid(kUnkeyedGuid);
  EXPECT_EQ(0, defineTables(nowKeyed.get()));
  EXPECT_TRUE(log.contains("attempt to restore on a keyed topic with an unkeyed topic")) << log.text();
}

// The statements one dialect sends in one case of a golden file. "#" lines are comments. First
// the texts, `<name> <dialects> "<text>"` (dialects "*" for all, or a comma-separated list of
// names); then the cases, each a line "-- title" followed by the names of its statements in
// order, blank-separated. A name without a text for the dialect stands for nothing.
inline std::vector<std::string> goldenSection(const std::string &path, const std::string &title,
                                              const std::string &dialect) {
  std::map<std::string, std::string> textOf;  // the dialect's text of each name
  std::set<std::string> named;                // every name of any dialect
  std::vector<std::string> texts;
  bool inCases = false;
  bool inSection = false;
  bool found = false;
  const std::string contents = readTextFile(path);
  size_t begin = 0;
  while (begin < contents.size()) {
    size_t end = contents.find('\n', begin);
    if (end == std::string::npos) {
      end = contents.size();
    }
    const std::string line = contents.substr(begin, end - begin);
    begin = end + 1;
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (line.rfind("-- ", 0) == 0) {
      inCases = true;
      inSection = line.substr(3) == title;
      found = found || inSection;
      continue;
    }
    if (inCases) {
      for (size_t at = 0; inSection && at < line.size();) {
        size_t next = line.find(' ', at);
        if (next == std::string::npos) {
          next = line.size();
        }
        const std::string name = line.substr(at, next - at);
        EXPECT_TRUE(name.empty() || named.count(name) != 0) << "unknown name " << name << " in " << path;
        if (textOf.count(name) != 0) {
          texts.push_back(textOf[name]);
        }
        at = next + 1;
      }
      continue;
    }
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos || line.size() < second + 3 || line[second + 1] != '"' || line.back() != '"') {
      ADD_FAILURE() << "bad text line in " << path << ": " << line;
      continue;
    }
    named.insert(line.substr(0, first));
    const std::string dialects = "," + line.substr(first + 1, second - first - 1) + ",";
    if (dialects == ",*," || dialects.find("," + dialect + ",") != std::string::npos) {
      textOf[line.substr(0, first)] = line.substr(second + 2, line.size() - second - 3);
    }
  }
  EXPECT_TRUE(found) << "no case \"" << title << "\" in " << path;
  return texts;
}

// The directory of the test data.
inline std::string testDataDirectory() { return std::string(KORVANE_TEST_DATA_DIR) + "/"; }

}  // namespace korvane::test
