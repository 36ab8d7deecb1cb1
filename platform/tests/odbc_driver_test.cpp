/*
 * These tests load an ODBC library into a record of function pointers, call the database through
 * that record, and unload it again. Most use small fake libraries or a hand-made SQLError, so that
 * missing symbols, unterminated texts and failing calls can be produced at will. The last test
 * goes through the real driver manager to a SQLite data source created by its fixture. The record
 * owns the library handle: its pointers are usable between load and unload, and both a failed load
 * and an unload leave it all zero.
 */
#include "platform/odbc_driver.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/tests/log_capture.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {


// Looks at every byte, so it covers the library handle as well as the entry points.
bool allZero(const DLDRIVEROdbc &d) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(&d);
  for (size_t i = 0; i < sizeof d; ++i) {
    if (p[i] != 0) {
      return false;
    }
  }
  return true;
}

class OdbcDriverTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so a capture starts with the test and
  // holds no messages from earlier ones.
  korvane::test::LogCapture log_;
};

const std::string kPluginDir = KORVANE_TEST_PLUGIN_DIR;

TEST_F(OdbcDriverTest, LoadBindsEveryEntryPointInOrderAndUnloadClears) {
  DLDRIVEROdbc d;
  std::memset(&d, 0x55, sizeof d);  // load clears whatever was there
  ASSERT_TRUE(DLDRIVEROdbc_load(&d, (kPluginDir + "/korvane_fake_odbc").c_str()));
  ASSERT_NE(nullptr, d.library);
  // Each field holds the symbol of its own name.
  EXPECT_EQ(reinterpret_cast<void *>(d.SQLAllocConnect), QEXOsapiLibrary_getSymbolAddress(d.library, "SQLAllocConnect"));
  EXPECT_EQ(reinterpret_cast<void *>(d.SQLBindParameter), QEXOsapiLibrary_getSymbolAddress(d.library, "SQLBindParameter"));
  EXPECT_EQ(reinterpret_cast<void *>(d.SQLGetInfo), QEXOsapiLibrary_getSymbolAddress(d.library, "SQLGetInfo"));
  EXPECT_EQ(reinterpret_cast<void *>(d.SQLRowCount), QEXOsapiLibrary_getSymbolAddress(d.library, "SQLRowCount"));
  EXPECT_EQ(reinterpret_cast<void *>(d.SQLTransact), QEXOsapiLibrary_getSymbolAddress(d.library, "SQLTransact"));
  // Reads the record as an array of pointers: the library handle is word 0 and the entry points
  // follow, hence the <= in the loop. This holds as long as the record has pointer fields only,
  // with the handle first.
  void *const *words = reinterpret_cast<void *const *>(&d);
  for (int i = 0; i <= DLDRIVEROdbc_ENTRY_POINT_COUNT; ++i) {
    EXPECT_NE(nullptr, words[i]) << "field " << i;
  }
  EXPECT_TRUE(DLDRIVEROdbc_unload(&d));
  EXPECT_TRUE(allZero(d));
  // A cleared record unloads without touching the system.
  EXPECT_TRUE(DLDRIVEROdbc_unload(&d));
}

TEST_F(OdbcDriverTest, AMissingEntryPointFailsTheLoadAndReleasesTheLibrary) {
  // The loader gets the name without "lib" and ".so"; the full file name is needed below for
  // dlopen.
  const std::string name = kPluginDir + "/korvane_fake_odbc_norowcount";
  const std::string file = kPluginDir + "/libkorvane_fake_odbc_norowcount.so";
  DLDRIVEROdbc d;
  std::memset(&d, 0x55, sizeof d);
  // The library itself opens, and the load fails on one symbol. Pointers bound before that must
  // not remain in the record, as they would lead into a library that has been released.
  EXPECT_FALSE(DLDRIVEROdbc_load(&d, name.c_str()));
  EXPECT_TRUE(log_.contains("Error loading symbol SQLRowCount"));
  EXPECT_TRUE(allZero(d));
  // The library was released again: it is no longer mapped in the process.
  EXPECT_EQ(nullptr, dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD));
}

TEST_F(OdbcDriverTest, UnloadableNamesAndMissingArguments) {
  DLDRIVEROdbc d;
  std::memset(&d, 0x55, sizeof d);
  // Here the library cannot be opened at all; the record still loses its 0x55 fill.
  EXPECT_FALSE(DLDRIVEROdbc_load(&d, "/nonexistent/odbc"));
  EXPECT_TRUE(log_.contains("Error loading ODBC driver"));
  EXPECT_TRUE(allZero(d));

  log_.clear();
  // Null arguments are refused with a precondition message and a false result.
  EXPECT_FALSE(DLDRIVEROdbc_load(nullptr, "odbc"));
  EXPECT_FALSE(DLDRIVEROdbc_load(&d, nullptr));
  EXPECT_FALSE(DLDRIVEROdbc_unload(nullptr));
  EXPECT_TRUE(log_.contains("!precondition"));
}

TEST_F(OdbcDriverTest, ProductNamesPickTheFirstMatchingEntry) {
  // Order matters, because the search stops at the first match: "PostgreSQL" contains "Postgre"
  // and gives 3, although a later entry equals it exactly.
  const DLDRIVEROdbcDbmsName table[] = {
      {"TimesTen", DLDRIVEROdbc_NAME_EQUALS, 1},
      {"MySQL", DLDRIVEROdbc_NAME_EQUALS_IGNORE_CASE, 2},
      {"Postgre", DLDRIVEROdbc_NAME_CONTAINS, 3},
      {"PostgreSQL", DLDRIVEROdbc_NAME_EQUALS, 4},  // never reached: the entry before it matches
  };
  const struct {
    const char *name;
    int32_t dialect;
  } cases[] = {
      {"TimesTen", 1}, {"timesten", 9},   {"MYSQL", 2},   {"MySQL Server", 9},
      {"PostgreSQL", 3}, {"EnterprisePostgres", 3}, {"postgresql", 9}, {"", 9}, {nullptr, 9},
  };
  // The final argument, 9, is the result when nothing matches. "timesten" gets it because that
  // entry is case-sensitive, "MySQL Server" because equality needs the whole name, and an empty or
  // null name gets it too.
  for (const auto &c : cases) {
    EXPECT_EQ(c.dialect, DLDRIVEROdbcHelper_match_dbms_name(c.name, table, sizeof table / sizeof table[0], 9))
        << (c.name == nullptr ? "null" : c.name);
  }
}

TEST_F(OdbcDriverTest, ErrorTextsAreTerminatedWhateverTheDriverWrote) {
  // No library is loaded; SQLError is the one entry point filled in, so the helper can be tested
  // on that alone.
  DLDRIVEROdbc d{};
  // A driver that fills every octet it is given and reports success with information.
  d.SQLError = [](SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR *state, SQLINTEGER *native, SQLCHAR *message,
                  SQLSMALLINT size, SQLSMALLINT *length) -> SQLRETURN {
    // All six bytes are filled, leaving no terminator, and the reported length of 500 is far
    // beyond the buffer. The helper has to end both texts by their buffer sizes and cannot use
    // that length as an index.
    std::memset(state, 'S', 6);
    std::memset(message, 'M', static_cast<size_t>(size));
    *native = 42;
    *length = 500;
    return SQL_SUCCESS_WITH_INFO;
  };
  char state[6];
  int32_t native = 0;
  char message[10];
  // One byte of each buffer goes to the terminator: five of six characters remain in the state,
  // nine of ten in the message.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
            DLDRIVEROdbcHelper_get_error(&d, nullptr, nullptr, nullptr, state, &native, message, sizeof message));
  EXPECT_STREQ("SSSSS", state);
  EXPECT_STREQ("MMMMMMMMM", message);
  EXPECT_EQ(42, native);
  // No diagnostic record: the outputs stay as they were.
  d.SQLError = [](SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR *, SQLINTEGER *, SQLCHAR *, SQLSMALLINT,
                  SQLSMALLINT *) -> SQLRETURN { return SQL_NO_DATA; };
  // A marker value that would be lost if the helper wrote to its outputs without a diagnostic
  // record.
  native = 5;
  EXPECT_EQ(SQL_NO_DATA, DLDRIVEROdbcHelper_get_error(&d, nullptr, nullptr, nullptr, state, &native, message, 10));
  EXPECT_EQ(5, native);
  // A missing entry point is reported as SQL_ERROR instead of being called.
  d.SQLError = nullptr;
  EXPECT_EQ(SQL_ERROR, DLDRIVEROdbcHelper_get_error(&d, nullptr, nullptr, nullptr, state, &native, message, 10));
}

// It has to be static: its address then lies inside a loaded object, which the copy by address
// requires.
DLDRIVEROdbc g_applicationRecord;  // a record an application filled, as static data
// Its address lies in a loaded object but in data, so it can stand in for an entry point that is
// not code.
int g_notCode = 0;

std::string addressText(const void *p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// A record named by its address is copied, without its library, only when it lies in a loaded
// object and its entry points in loaded code.
TEST_F(OdbcDriverTest, ARecordGivenByAddressIsCopiedOnlyFromLoadedData) {
  ASSERT_TRUE(DLDRIVEROdbc_load(&g_applicationRecord, (kPluginDir + "/korvane_fake_odbc").c_str()));
  ASSERT_NE(nullptr, g_applicationRecord.library);
  DLDRIVEROdbc copy{};
  ASSERT_EQ(1, DLDRIVEROdbc_copyFromAddressText(&copy, addressText(&g_applicationRecord).c_str()));
  // The copy has no library handle, so the library still belongs to g_applicationRecord, and the
  // copied pointers work only while that record stays loaded.
  EXPECT_EQ(nullptr, copy.library);
  // The comparison starts at the first entry point because the handles differ by design.
  EXPECT_EQ(0, std::memcmp(&copy.SQLAllocConnect, &g_applicationRecord.SQLAllocConnect,
                           DLDRIVEROdbc_ENTRY_POINT_COUNT * sizeof(void *)));
  // Without the "0x" too.
  char bare[32];
  std::snprintf(bare, sizeof bare, "%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&g_applicationRecord)));
  EXPECT_EQ(1, DLDRIVEROdbc_copyFromAddressText(&copy, bare));

  // Both hold the same valid contents as the static record, so a refusal can only come from where
  // they lie.
  auto *onHeap = new DLDRIVEROdbc(g_applicationRecord);
  DLDRIVEROdbc onStack = g_applicationRecord;
  struct Case {
    const char *name;
    std::string text;
  };
  // The last two parse as numbers but are not readable addresses. They must be turned down before
  // the record is read, or the process would crash.
  const Case refused[] = {
      {"heap", addressText(onHeap)},
      {"stack", addressText(&onStack)},
      {"no address", "not a pointer"},
      {"zero", "0x0"},
      {"unmapped", "0x10"},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(c.name);
    // The fill shows that a refusal clears the output, so a caller cannot go on with entry points
    // from an earlier copy.
    std::memset(&copy, 0xA5, sizeof copy);
    EXPECT_EQ(0, DLDRIVEROdbc_copyFromAddressText(&copy, c.text.c_str()));
    EXPECT_TRUE(allZero(copy));
  }
  delete onHeap;
  EXPECT_EQ(0, DLDRIVEROdbc_copyFromAddressText(&copy, nullptr));
  // Static data whose entry point is no code.
  auto savedFetch = g_applicationRecord.SQLFetch;
  void *data = &g_notCode;
  // Copies the bytes of the address because an object pointer does not convert implicitly to a
  // function pointer.
  std::memcpy(&g_applicationRecord.SQLFetch, &data, sizeof data);
  EXPECT_EQ(0, DLDRIVEROdbc_copyFromAddressText(&copy, addressText(&g_applicationRecord).c_str()));
  // A null entry point is refused too: one gap makes the whole record unusable for a copy.
  g_applicationRecord.SQLFetch = nullptr;
  EXPECT_EQ(0, DLDRIVEROdbc_copyFromAddressText(&copy, addressText(&g_applicationRecord).c_str()));
  g_applicationRecord.SQLFetch = savedFetch;
  EXPECT_EQ(1, DLDRIVEROdbc_unload(&g_applicationRecord));
}

TEST_F(OdbcDriverTest, VersionNumbersFromTheVersionText) {
  DLDRIVEROdbc d{};
  ASSERT_TRUE(DLDRIVEROdbc_load(&d, (kPluginDir + "/korvane_fake_odbc").c_str()));
  // The fake library exports this setter for the text and the return code that its version query
  // then gives. The pointer comes from d.library and is dead after the unload below.
  auto setVersion = reinterpret_cast<void (*)(const char *, int)>(
      QEXOsapiLibrary_getSymbolAddress(d.library, "korvaneFakeOdbc_setVersion"));
  ASSERT_NE(nullptr, setVersion);
  // The parts are read as decimal numbers: "08.00.0000" gives 8 and 0, and anything after the
  // second part is ignored. A missing minor part counts as 0. A part too large for 32 bits stops
  // at INT32_MAX, and the minor part after it is still read.
  struct Case {
    const char *text;
    int rc;
    int result;
    int32_t major;
    int32_t minor;
  } cases[] = {
      {"12.1", SQL_SUCCESS, 1, 12, 1},
      {"08.00.0000", SQL_SUCCESS, 1, 8, 0},
      {"3.40.1", SQL_SUCCESS_WITH_INFO, 1, 3, 40},
      {"15", SQL_SUCCESS, 1, 15, 0},
      {"", SQL_SUCCESS, 1, 0, 0},
      {"99999999999.7", SQL_SUCCESS, 1, INT32_MAX, 7},
      {"12.1", SQL_ERROR, 0, -1, -1},
      {"12.1", SQL_INVALID_HANDLE, 0, -1, -1},
  };
  for (const Case &c : cases) {
    setVersion(c.text, c.rc);
    // On a failed query both values stay -1, so the caller's numbers are left alone.
    int32_t version[2] = {-1, -1};
    EXPECT_EQ(c.result, DLDRIVEROdbcHelper_get_version(version, &d, nullptr)) << c.text << " rc " << c.rc;
    EXPECT_EQ(c.major, version[0]) << c.text;
    EXPECT_EQ(c.minor, version[1]) << c.text;
  }
  int32_t version[2];
  EXPECT_FALSE(DLDRIVEROdbcHelper_get_version(version, nullptr, nullptr));
  EXPECT_TRUE(DLDRIVEROdbc_unload(&d));
}

// The loader used for real: unixODBC's driver manager with the SQLite driver, on a data source
// defined in configuration files of a temporary directory.
class OdbcDriverManagerTest : public OdbcDriverTest {
 protected:
  // The data source has to exist before the test connects, since the driver manager looks its name
  // up in the configuration files. If creating it fails, GoogleTest skips the test body but still
  // runs TearDown, with an empty directory name.
  void SetUp() override {
    OdbcDriverTest::SetUp();
    std::string reason;
    dir_ = korvane::test::makeSqliteDataSource("korvane_odbc_", "korvane_test", "test.db", &reason);
    ASSERT_FALSE(dir_.empty()) << reason;
  }
  void TearDown() override {
    korvane::test::removeSqliteDataSource(dir_);
    OdbcDriverTest::TearDown();
  }
  std::string dir_;
};

// Needs variables named d, env, dbc and stmt where it is used. CALL runs once, and success with
// information counts as success. The diagnostics are fetched only when the check fails, and the
// test then returns at once.
#define ASSERT_ODBC_OK(CALL)                                                      \
  do {                                                                            \
    SQLRETURN rc_ = (CALL);                                                       \
    ASSERT_TRUE(rc_ == SQL_SUCCESS || rc_ == SQL_SUCCESS_WITH_INFO)               \
        << #CALL << " returned " << rc_ << ": " << diagnostics(d, env, dbc, stmt); \
  } while (0)

// SQLError reports on the most specific handle that is not null: the statement, then the
// connection, then the environment. A handle that has been freed must therefore be set to null
// before this is called again.
std::string diagnostics(const DLDRIVEROdbc &d, SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR text[512] = {};
  SQLSMALLINT length = 0;
  if (d.SQLError(env, dbc, stmt, state, &native, text, sizeof text, &length) == SQL_SUCCESS) {
    return std::string(reinterpret_cast<char *>(state)) + " " + reinterpret_cast<char *>(text);
  }
  return "no diagnostics";
}

TEST_F(OdbcDriverManagerTest, ConnectsCreatesInsertsWithBoundParametersAndFetches) {
  DLDRIVEROdbc d{};
  // From here on, all database calls go through the loaded record, not through functions linked
  // into the test.
  ASSERT_TRUE(DLDRIVEROdbc_load(&d, DLDRIVEROdbc_DEFAULT_LIBRARY));
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  ASSERT_ODBC_OK(d.SQLAllocEnv(&env));
  ASSERT_ODBC_OK(d.SQLAllocConnect(env, &dbc));
  ASSERT_ODBC_OK(d.SQLConnect(dbc, (SQLCHAR *)"korvane_test", SQL_NTS, (SQLCHAR *)"", SQL_NTS, (SQLCHAR *)"", SQL_NTS));
  // With automatic commit off, the changes below become permanent only through SQLTransact.
  ASSERT_ODBC_OK(d.SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));

  int32_t version[2] = {-1, -1};
  EXPECT_TRUE(DLDRIVEROdbcHelper_get_version(version, &d, dbc));
  EXPECT_GE(version[0], 3);  // SQLite 3.x
  EXPECT_GE(version[1], 0);

  char product[16];
  EXPECT_EQ(SQL_SUCCESS, DLDRIVEROdbcHelper_get_dbms_name(product, sizeof product, &d, dbc));
  EXPECT_STREQ("SQLite", product);
  // At most three characters and the terminator fit. The return value is not checked, just that
  // the text ends inside the buffer.
  char shortProduct[4];  // shorter than the name: still a terminated text
  DLDRIVEROdbcHelper_get_dbms_name(shortProduct, sizeof shortProduct, &d, dbc);
  EXPECT_LT(std::strlen(shortProduct), sizeof shortProduct);

  ASSERT_ODBC_OK(d.SQLAllocStmt(dbc, &stmt));
  ASSERT_ODBC_OK(d.SQLExecDirect(stmt, (SQLCHAR *)"CREATE TABLE samples (id INTEGER, payload VARCHAR(64), sn BIGINT)", SQL_NTS));

  ASSERT_ODBC_OK(d.SQLPrepare(stmt, (SQLCHAR *)"INSERT INTO samples (id, payload, sn) VALUES (?, ?, ?)", SQL_NTS));
  // Binding passes addresses, and the values are read when the statement executes. These variables
  // must stay alive and hold their final values until then.
  SQLINTEGER id = 42;
  char payload[64] = "chocolate lot 7";
  // The length excludes the terminator: 15 for this text.
  SQLLEN payloadLength = static_cast<SQLLEN>(std::strlen(payload));
  SQLBIGINT sn = 0x123456789ALL;  // beyond 32 bits
  SQLLEN idInd = 0;
  SQLLEN snInd = 0;
  ASSERT_ODBC_OK(d.SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &idInd));
  ASSERT_ODBC_OK(d.SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, payload,
                                    sizeof payload, &payloadLength));
  ASSERT_ODBC_OK(d.SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &sn, 0, &snInd));
  ASSERT_ODBC_OK(d.SQLExecute(stmt));
  SQLLEN rows = -1;
  ASSERT_ODBC_OK(d.SQLRowCount(stmt, &rows));
  EXPECT_EQ(1, rows);
  // With a null environment the commit applies to this one connection.
  ASSERT_ODBC_OK(d.SQLTransact(SQL_NULL_HENV, dbc, SQL_COMMIT));
  // Drops the bound parameter addresses and then closes any cursor, while the handle itself stays
  // usable for the SELECT.
  ASSERT_ODBC_OK(d.SQLFreeStmt(stmt, SQL_RESET_PARAMS));
  ASSERT_ODBC_OK(d.SQLFreeStmt(stmt, SQL_CLOSE));

  ASSERT_ODBC_OK(d.SQLExecDirect(stmt, (SQLCHAR *)"SELECT id, payload, sn FROM samples", SQL_NTS));
  SQLINTEGER gotId = 0;
  char gotPayload[64] = {};
  SQLBIGINT gotSn = 0;
  SQLLEN gotIdInd = 0;
  SQLLEN gotPayloadInd = 0;
  SQLLEN gotSnInd = 0;
  // Columns can be bound after the query has run, as the buffers are filled by SQLFetch.
  ASSERT_ODBC_OK(d.SQLBindCol(stmt, 1, SQL_C_SLONG, &gotId, 0, &gotIdInd));
  ASSERT_ODBC_OK(d.SQLBindCol(stmt, 2, SQL_C_CHAR, gotPayload, sizeof gotPayload, &gotPayloadInd));
  ASSERT_ODBC_OK(d.SQLBindCol(stmt, 3, SQL_C_SBIGINT, &gotSn, 0, &gotSnInd));
  ASSERT_ODBC_OK(d.SQLFetch(stmt));
  EXPECT_EQ(42, gotId);
  EXPECT_STREQ("chocolate lot 7", gotPayload);
  // For text the indicator receives the length without the terminator, again 15.
  EXPECT_EQ(static_cast<SQLLEN>(std::strlen("chocolate lot 7")), gotPayloadInd);
  EXPECT_EQ(0x123456789ALL, gotSn);
  // One row was inserted, so a second fetch finds the end of the result.
  EXPECT_EQ(SQL_NO_DATA, d.SQLFetch(stmt));
  ASSERT_ODBC_OK(d.SQLFreeStmt(stmt, SQL_DROP));
  // The dropped handle must not stay in stmt, because a failing ASSERT_ODBC_OK would hand it to
  // SQLError.
  stmt = SQL_NULL_HSTMT;

  // A statement the database refuses is reported through the entry points too.
  ASSERT_ODBC_OK(d.SQLAllocStmt(dbc, &stmt));
  EXPECT_EQ(SQL_ERROR, d.SQLExecDirect(stmt, (SQLCHAR *)"SELECT * FROM no_such_table", SQL_NTS));
  EXPECT_NE("no diagnostics", diagnostics(d, env, dbc, stmt));
  {
    // Run a second time to get a fresh diagnostic record, as the call above has already read the
    // first one.
    ASSERT_EQ(SQL_ERROR, d.SQLExecDirect(stmt, (SQLCHAR *)"SELECT * FROM no_such_table", SQL_NTS));
    char state[6] = "?????";
    int32_t native = -7;
    char message[16];
    // Leaves no terminator in the buffer, so a length below 16 proves that the helper wrote one.
    std::memset(message, 'x', sizeof message);
    // The message does not fit: the driver says so, and the text is cut and terminated.
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
              DLDRIVEROdbcHelper_get_error(&d, env, dbc, stmt, state, &native, message, sizeof message));
    EXPECT_EQ(5u, std::strlen(state));
    EXPECT_LT(std::strlen(message), sizeof message);
    EXPECT_NE(-7, native);
  }
  ASSERT_ODBC_OK(d.SQLFreeStmt(stmt, SQL_DROP));
  stmt = SQL_NULL_HSTMT;
  // Ends the open transaction; ODBC refuses to disconnect while one is active.
  ASSERT_ODBC_OK(d.SQLTransact(SQL_NULL_HENV, dbc, SQL_ROLLBACK));

  // Teardown goes from the inside out: statement, connection, environment. The library comes last,
  // since the functions called here live in it.
  ASSERT_ODBC_OK(d.SQLDisconnect(dbc));
  ASSERT_ODBC_OK(d.SQLFreeConnect(dbc));
  ASSERT_ODBC_OK(d.SQLFreeEnv(env));
  EXPECT_TRUE(DLDRIVEROdbc_unload(&d));
  EXPECT_TRUE(allZero(d));
}

}  // namespace
