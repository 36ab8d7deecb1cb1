// One connection to a data source through the driver manager, for tests and benchmarks that run
// plain SQL beside the code under test: the driver manager loaded, an environment, a connection
// and one statement, all released again at the end.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "platform/odbc_driver.h"

namespace korvane::test {

class OdbcSession {
 public:
  OdbcSession() { loaded_ = DLDRIVEROdbc_load(&d_, DLDRIVEROdbc_DEFAULT_LIBRARY) == 1; }
  ~OdbcSession() {
    if (stmt_ != nullptr) d_.SQLFreeStmt(stmt_, SQL_DROP);
    if (connected_) d_.SQLDisconnect(dbc_);
    if (dbc_ != nullptr) d_.SQLFreeConnect(dbc_);
    if (env_ != nullptr) d_.SQLFreeEnv(env_);
    DLDRIVEROdbc_unload(&d_);
  }
  OdbcSession(const OdbcSession &) = delete;
  OdbcSession &operator=(const OdbcSession &) = delete;

  // Connects (the user and password go to SQLConnect only) with autocommit on or off and
  // allocates the statement; SQLConnect's result, the diagnostic into *error on a failure.
  SQLRETURN connect(const std::string &dsn, const std::string &user, const std::string &password, bool autocommit,
                    std::string *error = nullptr) {
    if (!loaded_ || d_.SQLAllocEnv(&env_) != SQL_SUCCESS || d_.SQLAllocConnect(env_, &dbc_) != SQL_SUCCESS) {
      return SQL_ERROR;
    }
    auto text = [](const std::string &s) { return reinterpret_cast<SQLCHAR *>(const_cast<char *>(s.c_str())); };
    const SQLRETURN rc = d_.SQLConnect(dbc_, text(dsn), SQL_NTS, text(user), SQL_NTS, text(password), SQL_NTS);
    connected_ = rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
    if (!connected_) {
      if (error != nullptr) *error = diagnostic();
      return rc;
    }
    if (d_.SQLSetConnectOption(dbc_, SQL_AUTOCOMMIT, autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF) !=
            SQL_SUCCESS ||
        d_.SQLAllocStmt(dbc_, &stmt_) != SQL_SUCCESS) {
      if (error != nullptr) *error = diagnostic();
      return SQL_ERROR;
    }
    return rc;
  }
  bool connected() const { return connected_ && stmt_ != nullptr; }

  // The first diagnostic record of the statement, else of the connection: "STATE message".
  std::string diagnostic() const {
    char state[6] = {};
    int32_t native = 0;
    char message[512] = {};
    DLDRIVEROdbcHelper_get_error(&d_, env_, stmt_ == nullptr ? dbc_ : nullptr, stmt_, state, &native, message,
                                 sizeof message);
    return std::string(state) + " " + message;
  }

  const DLDRIVEROdbc &driver() const { return d_; }
  SQLHENV environment() const { return env_; }
  SQLHDBC connection() const { return dbc_; }
  SQLHSTMT statement() const { return stmt_; }

 private:
  DLDRIVEROdbc d_{};
  bool loaded_ = false;
  bool connected_ = false;
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  SQLHSTMT stmt_ = nullptr;
};

}  // namespace korvane::test
