// A driver table whose entry points are test functions: it records the statements it is given
// and answers with settings the test chooses, for what a real database cannot be made to do.
#pragma once

#include <sqlext.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/odbc_driver.h"

namespace korvane::test {

struct FakeOdbcDriver {
  DLDRIVEROdbc table{};
  std::string productName = "SQLite";
  SQLRETURN connectResult = SQL_SUCCESS;
  SQLRETURN prepareResult = SQL_SUCCESS;
  std::string errorMessage = "fake driver error";
  std::vector<std::string> statements;  // direct and prepared texts, in order
  std::string connectedUser;
  std::string connectedPassword;
  bool userGiven = false;
  bool passwordGiven = false;
  int freedEnvironments = 0;
  static inline FakeOdbcDriver *current = nullptr;

  FakeOdbcDriver() {
    current = this;
    DLDRIVEROdbc &t = table;
    t.SQLAllocEnv = [](SQLHENV *env) -> SQLRETURN {
      *env = reinterpret_cast<SQLHENV>(0x1001);
      return SQL_SUCCESS;
    };
    t.SQLAllocConnect = [](SQLHENV, SQLHDBC *dbc) -> SQLRETURN {
      *dbc = reinterpret_cast<SQLHDBC>(0x2002);
      return SQL_SUCCESS;
    };
    t.SQLConnect = [](SQLHDBC, SQLCHAR *, SQLSMALLINT, SQLCHAR *user, SQLSMALLINT, SQLCHAR *password,
                      SQLSMALLINT) -> SQLRETURN {
      current->userGiven = user != nullptr;
      current->passwordGiven = password != nullptr;
      current->connectedUser = user != nullptr ? reinterpret_cast<char *>(user) : "";
      current->connectedPassword = password != nullptr ? reinterpret_cast<char *>(password) : "";
      return current->connectResult;
    };
    t.SQLGetInfo = [](SQLHDBC, SQLUSMALLINT, SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT *length) -> SQLRETURN {
      std::strncpy(static_cast<char *>(value), current->productName.c_str(), static_cast<size_t>(size));
      *length = static_cast<SQLSMALLINT>(current->productName.size());
      return SQL_SUCCESS;
    };
    t.SQLError = [](SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR *state, SQLINTEGER *native, SQLCHAR *message, SQLSMALLINT size,
                    SQLSMALLINT *length) -> SQLRETURN {
      std::memcpy(state, "HY000", 6);
      *native = 1;
      std::strncpy(reinterpret_cast<char *>(message), current->errorMessage.c_str(), static_cast<size_t>(size));
      *length = static_cast<SQLSMALLINT>(current->errorMessage.size());
      return SQL_SUCCESS;
    };
    t.SQLAllocStmt = [](SQLHDBC, SQLHSTMT *stmt) -> SQLRETURN {
      static char handles[64];
      static int next = 0;
      *stmt = &handles[next++ % 64];
      return SQL_SUCCESS;
    };
    t.SQLExecDirect = [](SQLHSTMT, SQLCHAR *text, SQLINTEGER) -> SQLRETURN {
      current->statements.emplace_back(reinterpret_cast<char *>(text));
      return SQL_SUCCESS;
    };
    t.SQLPrepare = [](SQLHSTMT, SQLCHAR *text, SQLINTEGER) -> SQLRETURN {
      current->statements.emplace_back(reinterpret_cast<char *>(text));
      return current->prepareResult;
    };
    t.SQLBindParameter = [](SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT,
                            SQLPOINTER, SQLLEN, SQLLEN *) -> SQLRETURN { return SQL_SUCCESS; };
    t.SQLBindCol = [](SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *) -> SQLRETURN {
      return SQL_SUCCESS;
    };
    t.SQLExecute = [](SQLHSTMT) -> SQLRETURN { return SQL_SUCCESS; };
    t.SQLFetch = [](SQLHSTMT) -> SQLRETURN { return SQL_NO_DATA; };
    t.SQLFreeStmt = [](SQLHSTMT, SQLUSMALLINT) -> SQLRETURN { return SQL_SUCCESS; };
    t.SQLDisconnect = [](SQLHDBC) -> SQLRETURN { return SQL_SUCCESS; };
    t.SQLFreeConnect = [](SQLHDBC) -> SQLRETURN { return SQL_SUCCESS; };
    t.SQLFreeEnv = [](SQLHENV) -> SQLRETURN {
      ++current->freedEnvironments;
      return SQL_SUCCESS;
    };
  }
  ~FakeOdbcDriver() { current = nullptr; }
  FakeOdbcDriver(const FakeOdbcDriver &) = delete;
  FakeOdbcDriver &operator=(const FakeOdbcDriver &) = delete;

  // The first recorded statement that begins with the text, or "".
  std::string startingWith(const std::string &prefix) const {
    for (const std::string &s : statements) {
      if (s.rfind(prefix, 0) == 0) return s;
    }
    return "";
  }
};

}  // namespace korvane::test
