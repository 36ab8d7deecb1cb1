#include "platform/odbc_driver.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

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
