#include "platform/odbc_driver.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/string_utility.h"

#define DLDRIVER_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_DLDRIVER, 0xE, NUMBER), FORMAT}
DLDRIVER_MESSAGE(DLDRIVEROdbc_LOG_LOAD_DRIVER_FAILURE_s, 0x000, "Error loading %s driver\n");
DLDRIVER_MESSAGE(DLDRIVEROdbc_LOG_LOAD_SYMBOL_FAILURE_s, 0x001, "Error loading symbol %s\n");
DLDRIVER_MESSAGE(DLDRIVEROdbc_LOG_UNLOAD_DRIVER_FAILURE_s, 0x002, "Error unloading %s driver\n");

static_assert(sizeof(DLDRIVEROdbc) == (DLDRIVEROdbc_ENTRY_POINT_COUNT + 1) * sizeof(void *),
              "the driver record is 20 pointer-sized fields");

namespace {

constexpr uint32_t kSub = DLDRIVERLog_SUBMODULE_ODBC;

// The entry points in the record's order, with their field offsets.
struct EntryPoint {
  const char *name;
  size_t offset;
};

#define DLDRIVER_ENTRY(FIELD) {#FIELD, offsetof(DLDRIVEROdbc, FIELD)}
constexpr EntryPoint kEntryPoints[DLDRIVEROdbc_ENTRY_POINT_COUNT] = {
    DLDRIVER_ENTRY(SQLAllocConnect), DLDRIVER_ENTRY(SQLAllocEnv),     DLDRIVER_ENTRY(SQLAllocStmt),
    DLDRIVER_ENTRY(SQLBindCol),      DLDRIVER_ENTRY(SQLBindParameter), DLDRIVER_ENTRY(SQLConnect),
    DLDRIVER_ENTRY(SQLDisconnect),   DLDRIVER_ENTRY(SQLError),        DLDRIVER_ENTRY(SQLExecDirect),
    DLDRIVER_ENTRY(SQLExecute),      DLDRIVER_ENTRY(SQLFetch),        DLDRIVER_ENTRY(SQLFreeConnect),
    DLDRIVER_ENTRY(SQLFreeEnv),      DLDRIVER_ENTRY(SQLFreeStmt),     DLDRIVER_ENTRY(SQLGetInfo),
    DLDRIVER_ENTRY(SQLPrepare),      DLDRIVER_ENTRY(SQLRowCount),     DLDRIVER_ENTRY(SQLSetConnectOption),
    DLDRIVER_ENTRY(SQLTransact),
};
#undef DLDRIVER_ENTRY

// Function pointers are stored through their object representation: a symbol's address is a
// data pointer as the loader returns it.
void storeEntryPoint(DLDRIVEROdbc *driver, size_t offset, void *address) {
  std::memcpy(reinterpret_cast<unsigned char *>(driver) + offset, &address, sizeof(address));
}

// The integer that the text starts with, as the C runtime reads it (0 when there is none), held
// to the 32-bit range.
int32_t leadingNumber(const char *text) {
  long value = std::strtol(text, nullptr, 10);
  if (value > INT32_MAX) {
    return INT32_MAX;
  }
  if (value < INT32_MIN) {
    return INT32_MIN;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

int DLDRIVEROdbc_copyFromAddressText(DLDRIVEROdbc *driver_out, const char *text) {
  static const char *const METHOD_NAME = "DLDRIVEROdbc_copyFromAddressText";
  QEXLog_preconditionNoText(DLDRIVERLog_g_module, kSub, METHOD_NAME, driver_out == nullptr, return 0);
  std::memset(driver_out, 0, sizeof(*driver_out));
  void *address = nullptr;
  if (text == nullptr || !QEXOsapiUtility_hexStringToPointer(text, &address) ||
      !QEXOsapiLibrary_isLoadedObjectData(address, sizeof(DLDRIVEROdbc))) {
    return 0;
  }
  DLDRIVEROdbc copy;
  std::memcpy(&copy, address, sizeof copy);
  for (const EntryPoint &entry : kEntryPoints) {
    void *function = nullptr;
    std::memcpy(&function, reinterpret_cast<const unsigned char *>(&copy) + entry.offset, sizeof(function));
    if (!QEXOsapiLibrary_isCodeAddress(function)) return 0;
  }
  copy.library = nullptr;
  *driver_out = copy;
  return 1;
}

int DLDRIVEROdbc_load(DLDRIVEROdbc *driver, const char *name) {
  static const char *const METHOD_NAME = "DLDRIVEROdbc_load";
  QEXLog_preconditionNoText(DLDRIVERLog_g_module, kSub, METHOD_NAME, driver == nullptr || name == nullptr,
                            return 0);
  std::memset(driver, 0, sizeof(*driver));
  QEXOsapiLibrary library = QEXOsapiLibrary_open(name, QEXOsapiLibrary_MODE_NOW);
  if (library == nullptr && std::strcmp(name, DLDRIVEROdbc_DEFAULT_LIBRARY) == 0) {
    library = QEXOsapiLibrary_open(DLDRIVEROdbc_FALLBACK_LIBRARY, QEXOsapiLibrary_MODE_NOW);
  }
  if (library == nullptr) {
    QEXLog_emit(DLDRIVERLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &DLDRIVEROdbc_LOG_LOAD_DRIVER_FAILURE_s,
                "ODBC");
    return 0;
  }
  driver->library = library;
  for (const EntryPoint &entry : kEntryPoints) {
    void *address = QEXOsapiLibrary_getSymbolAddress(library, entry.name);
    if (address == nullptr) {
      QEXLog_emit(DLDRIVERLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME,
                  &DLDRIVEROdbc_LOG_LOAD_SYMBOL_FAILURE_s, entry.name);
      QEXOsapiLibrary_close(library);
      std::memset(driver, 0, sizeof(*driver));
      return 0;
    }
    storeEntryPoint(driver, entry.offset, address);
  }
  return 1;
}

int DLDRIVEROdbc_unload(DLDRIVEROdbc *driver) {
  static const char *const METHOD_NAME = "DLDRIVEROdbc_unload";
  QEXLog_preconditionNoText(DLDRIVERLog_g_module, kSub, METHOD_NAME, driver == nullptr, return 0);
  if (driver->library == nullptr) {
    return 1;
  }
  if (QEXOsapiLibrary_close(driver->library) != 0) {
    QEXLog_emit(DLDRIVERLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME,
                &DLDRIVEROdbc_LOG_UNLOAD_DRIVER_FAILURE_s, "ODBC");
    return 0;
  }
  std::memset(driver, 0, sizeof(*driver));
  return 1;
}

int DLDRIVEROdbcHelper_get_version(int32_t version[2], const DLDRIVEROdbc *driver, SQLHDBC connection) {
  static const char *const METHOD_NAME = "DLDRIVEROdbcHelper_get_version";
  QEXLog_preconditionNoText(DLDRIVERLog_g_module, kSub, METHOD_NAME,
                            driver == nullptr || version == nullptr || driver->SQLGetInfo == nullptr, return 0);
  char text[256] = {};
  SQLSMALLINT textLength = 0;
  SQLRETURN rc = driver->SQLGetInfo(connection, SQL_DBMS_VER, text, static_cast<SQLSMALLINT>(sizeof(text) - 1),
                                    &textLength);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
    return 0;
  }
  text[sizeof(text) - 1] = '\0';  // a driver that filled the whole buffer still leaves a terminated text
  version[0] = leadingNumber(text);
  const char *dot = std::strchr(text, '.');
  version[1] = dot == nullptr ? 0 : leadingNumber(dot + 1);
  return 1;
}

SQLRETURN DLDRIVEROdbcHelper_get_dbms_name(char *name, size_t size, const DLDRIVEROdbc *driver, SQLHDBC connection) {
  static const char *const METHOD_NAME = "DLDRIVEROdbcHelper_get_dbms_name";
  QEXLog_preconditionNoText(DLDRIVERLog_g_module, kSub, METHOD_NAME,
                            name == nullptr || size == 0 || driver == nullptr || driver->SQLGetInfo == nullptr,
                            return SQL_ERROR);
  name[0] = '\0';
  const SQLSMALLINT room = static_cast<SQLSMALLINT>(size > 0x7FFF ? 0x7FFF : size);
  SQLSMALLINT length = 0;
  SQLRETURN rc = driver->SQLGetInfo(connection, SQL_DBMS_NAME, name, room, &length);
  name[room - 1] = '\0';  // a driver that filled the whole buffer still leaves a terminated text
  return rc;
}

int32_t DLDRIVEROdbcHelper_match_dbms_name(const char *name, const DLDRIVEROdbcDbmsName *table, size_t count,
                                           int32_t otherwise) {
  if (name == nullptr || table == nullptr) {
    return otherwise;
  }
  for (size_t i = 0; i < count; ++i) {
    const DLDRIVEROdbcDbmsName &entry = table[i];
    bool matches = false;
    switch (entry.match) {
      case DLDRIVEROdbc_NAME_EQUALS:
        matches = std::strcmp(name, entry.text) == 0;
        break;
      case DLDRIVEROdbc_NAME_EQUALS_IGNORE_CASE:
        matches = strcasecmp(name, entry.text) == 0;
        break;
      case DLDRIVEROdbc_NAME_CONTAINS:
        matches = std::strstr(name, entry.text) != nullptr;
        break;
    }
    if (matches) {
      return entry.dialect;
    }
  }
  return otherwise;
}

SQLRETURN DLDRIVEROdbcHelper_get_error(const DLDRIVEROdbc *driver, SQLHENV environment, SQLHDBC connection,
                                       SQLHSTMT statement, char *sqlState, int32_t *nativeError, char *message,
                                       SQLSMALLINT messageSize) {
  static const char *const METHOD_NAME = "DLDRIVEROdbcHelper_get_error";
  QEXLog_preconditionNoText(DLDRIVERLog_g_module, kSub, METHOD_NAME,
                            driver == nullptr || sqlState == nullptr || nativeError == nullptr || message == nullptr ||
                                messageSize < 0,
                            return SQL_ERROR);
  if (driver->SQLError == nullptr) {
    return SQL_ERROR;
  }
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLRETURN rc = driver->SQLError(environment, connection, statement, reinterpret_cast<SQLCHAR *>(sqlState), &native,
                                  reinterpret_cast<SQLCHAR *>(message), messageSize, &length);
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    *nativeError = static_cast<int32_t>(native);
    // The texts are terminated within their buffers whatever the driver wrote.
    sqlState[5] = '\0';
    if (messageSize > 0) {
      message[messageSize - 1] = '\0';
    }
  }
  return rc;
}
