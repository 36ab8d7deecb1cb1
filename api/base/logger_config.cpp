// The process-wide logger configuration: verbosity per category, print format, mode and output
// (console, files, file set, devices), before and after the advanced logger starts.
#include "api/base/logger_config.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "api/base/api_log.h"
#include "api/base/logger_device.h"
#include "platform/os_error.h"

namespace {

// Statically initialized, so the lock can be taken before any start call has run. The mutex must
// be recursive because locked functions call one another: applying a policy holds it while setting
// the output file set, which locks again and then calls the device setter, which locks a third
// time.
ZOVA_Config_Logger g_logger = {{0u}, nullptr, nullptr, nullptr, nullptr, PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP};

constexpr uint32_t SUBMODULE = DDS_SUBMODULE_MASK_CONFIG;
constexpr uint32_t CORE_SUBMODULES_ALL = 0xFFFF;
constexpr uint32_t API_SUBMODULES_ALL = 0xFFFFFF;
// The largest int32_t, given as the capacity wherever a built-in file device is installed.
constexpr int32_t BUILTIN_FILE_CAPACITY = 0x7FFFFFFF;

// The record's lock, taken by every change and by the plain-path print.
class Locked {
 public:
  explicit Locked(ZOVA_Config_Logger *self) : self_(self) { pthread_mutex_lock(&self_->_mutex); }
  ~Locked() { pthread_mutex_unlock(&self_->_mutex); }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;

 private:
  ZOVA_Config_Logger *self_;
};

// The mask pairs of each category, in order; the function interface's pair alone makes the API
// category. The ODBC driver loader's pair is in none.
QEXLogModule *const PLATFORM_MODULES[] = {&QEXOsapiLog_g_module, &QEXClockLog_g_module, &ADVLOGLog_g_module};
QEXLogModule *const COMMUNICATION_MODULES[] = {&QEXCdrLog_g_module, &MIGLog_g_module, &ZOVA_TransportLog_g_module,
                                               &QEXNetioLog_g_module, &COMMENDLog_g_module};
QEXLogModule *const DATABASE_MODULES[] = {&QEXEventLog_g_module, &REDALog_g_module};
QEXLogModule *const ENTITIES_MODULES[] = {&WriterHistoryLog_g_module, &PRESLog_g_module, &DISCLog_g_module};

// A view of one category's modules with the submodule bits that go with them. count is written by
// hand in categoryModules, so adding a module to one of the arrays above also means raising the
// number there; otherwise the new module is left out when verbosity is set or read.
struct CategoryModules {
  QEXLogModule *const *modules;
  int count;
  uint32_t submodules;
};

CategoryModules categoryModules(ZOVA_Config_LogCategory category) {
  switch (category) {
    case ZOVA_CONFIG_LOG_CATEGORY_PLATFORM:
      return {PLATFORM_MODULES, 3, CORE_SUBMODULES_ALL};
    case ZOVA_CONFIG_LOG_CATEGORY_COMMUNICATION:
      return {COMMUNICATION_MODULES, 5, CORE_SUBMODULES_ALL};
    case ZOVA_CONFIG_LOG_CATEGORY_DATABASE:
      return {DATABASE_MODULES, 2, CORE_SUBMODULES_ALL};
    case ZOVA_CONFIG_LOG_CATEGORY_ENTITIES:
      return {ENTITIES_MODULES, 3, CORE_SUBMODULES_ALL};
    default:
      break;
  }
  // Static because the returned record keeps a pointer to the array after the call ends. This
  // branch takes every value not listed above, so callers check the range or expand the
  // all-categories value first.
  static QEXLogModule *const API_MODULES[] = {&DDSLog_g_module};
  return {API_MODULES, 1, API_SUBMODULES_ALL};
}

void setCategory(ZOVA_Config_LogCategory category, ZOVA_Config_LogVerbosity verbosity) {
  CategoryModules c = categoryModules(category);
  for (int i = 0; i < c.count; ++i) {
    // The verbosity value itself is written as the module's bit mask. reduceVerbosity does the
    // reverse when the setting is read back.
    QEXLog_setModuleBitmaps(c.modules[i], c.submodules, static_cast<uint32_t>(verbosity));
  }
}

bool isInitialized(const ZOVA_Config_Logger *self) {
  // The acquire load pairs with the update that sets the flag at the end of
  // ZOVA_Config_Logger_init, so a thread that sees it without holding the lock also sees the setup
  // done before it.
  return (self->_flags.load(std::memory_order_acquire) & ZOVA_CONFIG_LOGGER_FLAG_INITIALIZED) != 0;
}

bool hasFlag(const ZOVA_Config_Logger *self, uint32_t flag) {
  // With several bits in flag, one of them being set is enough. The output setters rely on this to
  // test both restricted modes in one call.
  return (self->_flags.load(std::memory_order_acquire) & flag) != 0;
}

void reportInconsistent(const char *method) {
  DDSLog_error(SUBMODULE, method, &QEX_LOG_ANY_FAILURE_s, "inconsistent logging configuration");
}

// The output function in place when the record's print took the plain path over; it is put back
// when the record gives the path up, so an output function the application installed stays.
std::atomic<QEXLogOutputFunction> g_outputBeforePrint{nullptr};

// Makes the plain path's output function the record's print (output configured), or gives it
// back to the function it replaced (null: the console). An output function that is not the
// record's is left alone.
void routePlainPath(bool toRecord) {
  QEXLogOutputFunction current = QEXLog_getOutputFunction();
  if (toRecord) {
    // Without this test a second takeover would store the record's print as the function to go
    // back to, and giving the path up would then leave it installed.
    if (current != &ZOVA_Config_Logger_print) {
      g_outputBeforePrint.store(current, std::memory_order_release);
      QEXLog_setOutputFunction(&ZOVA_Config_Logger_print);
    }
    return;
  }
  if (current == &ZOVA_Config_Logger_print) {
    // The exchange clears the stored function as it is put back, so a later takeover starts from
    // an empty slot.
    QEXLog_setOutputFunction(g_outputBeforePrint.exchange(nullptr, std::memory_order_acq_rel));
  }
}

void removeSlot(int32_t slot) { ADVLOGLogger_setDevice(slot, nullptr, nullptr, 0); }

// With the advanced logger running: the built-in file device for a file, else the console device,
// and the other built-in device removed.
bool installBuiltinDevice(FILE *file) {
  // The new device goes in before the other is removed, so when installation fails the previous
  // built-in device is still in place and the caller can report that nothing moved.
  if (file != nullptr) {
    if (!ADVLOGLogger_setDeviceBuiltinFile(file, BUILTIN_FILE_CAPACITY, nullptr, 0)) {
      return false;
    }
    removeSlot(ADVLOG_LOGGER_SLOT_STDIO);
    return true;
  }
  if (!ADVLOGLogger_setDeviceBuiltinStdio(nullptr, 0)) {
    return false;
  }
  removeSlot(ADVLOG_LOGGER_SLOT_FILE);
  return true;
}

// Steps shared by the output file and the output file name: reroute to the file (null: the
// console) before the advanced logger runs, or install the matching built-in device once it runs.
bool routeToFile(ZOVA_Config_Logger *self, FILE *file) {
  // Before the start only the output function is switched, because the file itself is looked up by
  // ZOVA_Config_Logger_print at each message. After the start the built-in device is given the
  // file directly, so each change of file needs a new installation.
  if (!isInitialized(self)) {
    routePlainPath(file != nullptr);
    return true;
  }
  return installBuiltinDevice(file);
}

void closeOwnFile(ZOVA_Config_Logger *self) {
  // Handles only files this code opened by name; a file supplied by the application is kept in
  // _applicationFile and is not closed here. Callers must first move the output elsewhere, since a
  // device or the plain path may still be writing to it.
  if (self->_ownFile != nullptr) {
    std::fclose(self->_ownFile);
    self->_ownFile = nullptr;
  }
}

// Opens a named file for appending; a file that cannot be opened is logged with the OS error.
bool openNamedFile(const char *method, const char *path, FILE **file) {
  *file = nullptr;
  // A null path counts as success with a null file and stands for the console. Callers therefore
  // have to look at the result, not at the file, to detect a failure.
  if (path == nullptr) {
    return true;
  }
  *file = std::fopen(path, "ae");
  // The file was opened for appending, so existing content is kept, and with close-on-exec, so
  // programs started by this process do not inherit it. errno is read before another call can
  // change it.
  if (*file == nullptr) {
    QEXOsapiUtility_logOsFailure(&DDSLog_g_module, SUBMODULE, method, "fopen", errno);
    return false;
  }
  return true;
}

// Makes an opened file (null: none, the console) the own file and routes the output to it; on
// failure the file is closed and the output stays where it was.
bool adoptOwnFile(ZOVA_Config_Logger *self, FILE *file) {
  // While a container of pending devices exists the file is only remembered:
  // ZOVA_Config_Logger_print writes to the devices in preference to a file, so there is no route
  // to change.
  if (self->_pendingDevices == nullptr && !routeToFile(self, file)) {
    if (file != nullptr) {
      std::fclose(file);
    }
    return false;
  }
  // The old file may be closed only after routing has succeeded, because until then the built-in
  // device may still hold it. On the plain path the lock held by the caller keeps other threads
  // from printing between the close and the assignment.
  closeOwnFile(self);
  self->_ownFile = file;
  // Print and start both prefer the application's file over the own file, so leaving it set would
  // hide the file just adopted.
  self->_applicationFile = nullptr;
  return true;
}

// Checks the arguments of a file set and makes its device; null (reported) when refused.
ZOVA_Config_FileSetLoggerDevice *newFileSet(const char *method, const char *file_preffix, const char *file_suffix,
                                            DDS_Long max_capacity, DDS_Long max_files) {
  DDSLog_checkParameter(SUBMODULE, method, file_preffix == nullptr, "file_preffix", return nullptr);
  DDSLog_checkParameter(SUBMODULE, method, file_suffix == nullptr, "file_suffix", return nullptr);
  DDSLog_checkParameter(SUBMODULE, method, max_capacity == 0, "max_capacity", return nullptr);
  DDSLog_checkParameter(SUBMODULE, method, max_files == 0, "max_files", return nullptr);
  return ZOVA_Config_FileSetLoggerDevice_new(file_preffix, file_suffix, max_capacity, max_files, DDS_BOOLEAN_TRUE);
}

// Installs a file-set device in its slot; a device that could not be installed is closed.
bool installFileSet(ZOVA_Config_Logger *self, ZOVA_Config_FileSetLoggerDevice *device) {
  // On failure no slot has taken the device, so it is closed here and callers have nothing to
  // release.
  if (!ZOVA_Config_Logger_set_output_deviceI(self, ZOVA_CONFIG_LOGGER_SLOT_FILE_SET, &device->_parent)) {
    ZOVA_Config_FileSetLoggerDevice_close(&device->_parent);
    return false;
  }
  return true;
}

// Turns a mask into the highest level whose threshold it reaches, comparing it as a number and not
// bit by bit. A mask of 3 gives warning and 7 gives local status; 0xB, which is 11, also gives
// local status because it is at least 7 and below 0xF. Only 0 is silent.
ZOVA_Config_LogVerbosity reduceVerbosity(uint32_t mask) {
  if (mask >= 0x1F) {
    return ZOVA_CONFIG_LOG_VERBOSITY_STATUS_ALL;
  }
  if (mask >= 0xF) {
    return ZOVA_CONFIG_LOG_VERBOSITY_STATUS_REMOTE;
  }
  if (mask >= 7) {
    return ZOVA_CONFIG_LOG_VERBOSITY_STATUS_LOCAL;
  }
  if (mask >= 3) {
    return ZOVA_CONFIG_LOG_VERBOSITY_WARNING;
  }
  if (mask >= 1) {
    return ZOVA_CONFIG_LOG_VERBOSITY_ERROR;
  }
  return ZOVA_CONFIG_LOG_VERBOSITY_SILENT;
}

}  // namespace

ZOVA_Config_Logger *ZOVA_Config_Logger_get_instance() { return &g_logger; }

bool ZOVA_Config_Logger_is_initializedI() { return isInitialized(&g_logger); }

// ---------------------------------------------------------------------------------------------
// Verbosity and print format

void ZOVA_Config_Logger_set_verbosity(ZOVA_Config_Logger *self, ZOVA_Config_LogVerbosity verbosity) {
  DDSLog_checkParameter(SUBMODULE, "ZOVA_Config_Logger_set_verbosity", self == nullptr, "self", return);
  ZOVA_Config_Logger_set_verbosity_by_category(self, ZOVA_CONFIG_LOG_CATEGORY_ALL, verbosity);
}

void ZOVA_Config_Logger_set_verbosity_by_category(ZOVA_Config_Logger *self, ZOVA_Config_LogCategory category,
                                                  ZOVA_Config_LogVerbosity verbosity) {
  const char *const METHOD_NAME = "ZOVA_Config_Logger_set_verbosity_by_category";
  DDSLog_checkParameter(SUBMODULE, METHOD_NAME, self == nullptr, "self", return);
  if (category == ZOVA_CONFIG_LOG_CATEGORY_ALL) {
    // Walks the categories by value, so they must stay contiguous from platform to API. A category
    // added outside that range would be missed here and in ZOVA_Config_Logger_get_verbosity, and
    // refused by the range check below.
    for (ZOVA_Config_LogCategory c = ZOVA_CONFIG_LOG_CATEGORY_PLATFORM; c <= ZOVA_CONFIG_LOG_CATEGORY_API; ++c) {
      setCategory(c, verbosity);
    }
    return;
  }
  DDSLog_checkParameter(SUBMODULE, METHOD_NAME,
                        category < ZOVA_CONFIG_LOG_CATEGORY_PLATFORM || category > ZOVA_CONFIG_LOG_CATEGORY_API,
                        "category", return);
  setCategory(category, verbosity);
}

ZOVA_Config_LogVerbosity ZOVA_Config_Logger_get_verbosity_by_category(ZOVA_Config_Logger *self,
                                                                      ZOVA_Config_LogCategory category) {
  const char *const METHOD_NAME = "ZOVA_Config_Logger_get_verbosity_by_category";
  DDSLog_checkParameter(SUBMODULE, METHOD_NAME, self == nullptr, "self", return ZOVA_CONFIG_LOG_VERBOSITY_SILENT);
  DDSLog_checkParameter(SUBMODULE, METHOD_NAME,
                        category < ZOVA_CONFIG_LOG_CATEGORY_PLATFORM || category > ZOVA_CONFIG_LOG_CATEGORY_API,
                        "category", return ZOVA_CONFIG_LOG_VERBOSITY_SILENT);
  CategoryModules c = categoryModules(category);
  uint32_t mask = 0;
  for (int i = 0; i < c.count; ++i) {
    // The masks are combined, so a category whose modules differ reports the most verbose of them.
    // With modules at 1 and 7 the result is 7, which reads as local status.
    mask |= c.modules[i]->instrumentationMask.load(std::memory_order_relaxed);
  }
  return reduceVerbosity(mask);
}

ZOVA_Config_LogVerbosity ZOVA_Config_Logger_get_verbosity(ZOVA_Config_Logger *self) {
  DDSLog_checkParameter(SUBMODULE, "ZOVA_Config_Logger_get_verbosity", self == nullptr, "self",
                        return ZOVA_CONFIG_LOG_VERBOSITY_SILENT);
  ZOVA_Config_LogVerbosity result = ZOVA_CONFIG_LOG_VERBOSITY_SILENT;
  for (ZOVA_Config_LogCategory c = ZOVA_CONFIG_LOG_CATEGORY_PLATFORM; c <= ZOVA_CONFIG_LOG_CATEGORY_API; ++c) {
    ZOVA_Config_LogVerbosity v = ZOVA_Config_Logger_get_verbosity_by_category(self, c);
    // Reports the most verbose category, which relies on the verbosity values growing with the
    // amount of output. One category at warning among silent ones makes the whole logger read as
    // warning.
    if (v > result) {
      result = v;
    }
  }
  return result;
}

DDS_Boolean ZOVA_Config_Logger_set_print_format(ZOVA_Config_Logger *self, ZOVA_Config_LogPrintFormat format) {
  DDSLog_checkParameter(SUBMODULE, "ZOVA_Config_Logger_set_print_format", self == nullptr, "self",
                        return DDS_BOOLEAN_FALSE);
  // One format value serves two loggers: bits 8 to 15 go to the advanced logger and bits 0 to 7 to
  // the plain one. A format of 0x0312 is split into 0x0300 and 0x12, and the getter joins the two
  // again.
  ADVLOGLogger_setPrintMask(format & 0xFF00u, nullptr, 0);
  QEXLog_setPrintFormat(format & 0xFFu);
  // Records that a format has been chosen, which keeps ZOVA_Config_Logger_init from replacing it
  // with the default. Until the flag is set the getter answers with the default and does not ask
  // the two loggers.
  self->_flags.fetch_or(ZOVA_CONFIG_LOGGER_FLAG_PRINT_FORMAT, std::memory_order_acq_rel);
  return DDS_BOOLEAN_TRUE;
}

ZOVA_Config_LogPrintFormat ZOVA_Config_Logger_get_print_format(ZOVA_Config_Logger *self) {
  DDSLog_checkParameter(SUBMODULE, "ZOVA_Config_Logger_get_print_format", self == nullptr, "self", return 0);
  if (!hasFlag(self, ZOVA_CONFIG_LOGGER_FLAG_PRINT_FORMAT)) {
    return ZOVA_CONFIG_LOG_PRINT_FORMAT_DEFAULT;
  }
  return (ADVLOGLogger_getPrintMask(nullptr, 0) & 0xFF00u) | (QEXLog_getPrintFormat() & 0xFFu);
}

// ---------------------------------------------------------------------------------------------
// Mode

DDS_Boolean ZOVA_Config_Logger_set_mode(ZOVA_Config_Logger *self, DDS_Long mode) {
  const char *const METHOD_NAME = "ZOVA_Config_Logger_set_mode";
  DDSLog_checkParameter(SUBMODULE, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  Locked lock(self);
  switch (mode) {
    case ZOVA_CONFIG_LOGGER_MODE_BUILTIN:
      self->_flags.fetch_and(~(ZOVA_CONFIG_LOGGER_FLAG_MODE_1 | ZOVA_CONFIG_LOGGER_FLAG_MODE_2),
                             std::memory_order_acq_rel);
      if (isInitialized(self)) {
        DDSLog_error(SUBMODULE, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "logging already initialized");
        return DDS_BOOLEAN_FALSE;
      }
      return DDS_BOOLEAN_TRUE;
    case ZOVA_CONFIG_LOGGER_MODE_DEVICES_ONLY:
      // Asking for devices-only mode again changes nothing, so the built-in slot is not cleared a
      // second time.
      if (hasFlag(self, ZOVA_CONFIG_LOGGER_FLAG_MODE_1)) {
        return DDS_BOOLEAN_TRUE;
      }
      self->_flags.fetch_or(ZOVA_CONFIG_LOGGER_FLAG_MODE_1, std::memory_order_acq_rel);
      if (isInitialized(self)) {
        // Once the advanced logger runs, its built-in device has to go as well. A configured file,
        // the application's or the own one, means it sits in the file slot; otherwise it is the
        // console device. Devices in other slots stay.
        removeSlot(self->_applicationFile == nullptr && self->_ownFile == nullptr ? ADVLOG_LOGGER_SLOT_STDIO
                                                                                  : ADVLOG_LOGGER_SLOT_FILE);
      }
      return DDS_BOOLEAN_TRUE;
    case ZOVA_CONFIG_LOGGER_MODE_PLAIN:
      // Plain mode has to be chosen before the start, because it works by making
      // ZOVA_Config_Logger_init return early. A running advanced logger is not stopped from here.
      if (isInitialized(self)) {
        DDSLog_error(SUBMODULE, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "logging already initialized");
        return DDS_BOOLEAN_FALSE;
      }
      self->_flags.fetch_or(ZOVA_CONFIG_LOGGER_FLAG_MODE_2, std::memory_order_acq_rel);
      return DDS_BOOLEAN_TRUE;
    default:
      DDSLog_error(SUBMODULE, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "unknown ConfigLogger mode");
      return DDS_BOOLEAN_FALSE;
  }
}

// ---------------------------------------------------------------------------------------------
// Output file, file name, file set, device

DDS_Boolean ZOVA_Config_Logger_set_output_file(ZOVA_Config_Logger *self, FILE *file) {
  const char *const METHOD_NAME = "ZOVA_Config_Logger_set_output_file";
  DDSLog_checkParameter(SUBMODULE, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  Locked lock(self);
  // A file belongs to the built-in output, which both restricted modes exclude, so the call is
  // refused before anything changes.
  if (hasFlag(self, ZOVA_CONFIG_LOGGER_FLAG_MODE_1 | ZOVA_CONFIG_LOGGER_FLAG_MODE_2)) {
    reportInconsistent(METHOD_NAME);
    return DDS_BOOLEAN_FALSE;
  }
  if (self->_pendingDevices == nullptr && !routeToFile(self, file)) {
    return DDS_BOOLEAN_FALSE;
  }
  // The old file is closed only now that no output path leads to it any longer.
  closeOwnFile(self);
  // Only the pointer is kept and the application still owns the file, so it must stay open while
  // it is configured. Null selects the console.
  self->_applicationFile = file;
  return DDS_BOOLEAN_TRUE;
}

FILE *ZOVA_Config_Logger_get_output_file(ZOVA_Config_Logger *self) {
  DDSLog_checkParameter(SUBMODULE, "ZOVA_Config_Logger_get_output_file", self == nullptr, "self", return nullptr);
  Locked lock(self);
  // In plain mode the file is reported only while the record's print is the output function, since
  // otherwise messages do not reach it. A file opened by name is not returned; the result is then
  // null.
  if (!hasFlag(self, ZOVA_CONFIG_LOGGER_FLAG_MODE_2) || QEXLog_getOutputFunction() == &ZOVA_Config_Logger_print) {
    return self->_applicationFile;
  }
  return nullptr;
}

DDS_Boolean ZOVA_Config_Logger_set_output_file_name(ZOVA_Config_Logger *self, const char *path) {
  const char *const METHOD_NAME = "ZOVA_Config_Logger_set_output_file_name";
  DDSLog_checkParameter(SUBMODULE, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  Locked lock(self);
  if (hasFlag(self, ZOVA_CONFIG_LOGGER_FLAG_MODE_1 | ZOVA_CONFIG_LOGGER_FLAG_MODE_2)) {
    reportInconsistent(METHOD_NAME);
    return DDS_BOOLEAN_FALSE;
  }
  FILE *file = nullptr;
  // A file that cannot be opened is a failure: the output stays where it was.
  if (!openNamedFile(METHOD_NAME, path, &file)) {
    return DDS_BOOLEAN_FALSE;
  }
  return adoptOwnFile(self, file) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean ZOVA_Config_Logger_set_output_file_set(ZOVA_Config_Logger *self, const char *file_preffix,
                                                   const char *file_suffix, DDS_Long max_capacity,
                                                   DDS_Long max_files) {
  const char *const METHOD_NAME = "ZOVA_Config_Logger_set_output_file_set";
  DDSLog_checkParameter(SUBMODULE, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  Locked lock(self);
  // Only plain mode is refused. Devices-only mode accepts a file set because it occupies a device
  // slot and not the built-in file slot.
  if (hasFlag(self, ZOVA_CONFIG_LOGGER_FLAG_MODE_2)) {
    reportInconsistent(METHOD_NAME);
    return DDS_BOOLEAN_FALSE;
  }
  // All four arguments empty means removing the file set. A partly filled call does not count as
  // removal: with both names given, a capacity of 1000 and zero files, it goes on to newFileSet
  // and is refused for max_files.
  if (file_preffix == nullptr && file_suffix == nullptr && max_capacity == 0 && max_files == 0) {
    return ZOVA_Config_Logger_set_output_deviceI(self, ZOVA_CONFIG_LOGGER_SLOT_FILE_SET, nullptr);
  }
  ZOVA_Config_FileSetLoggerDevice *device =
      newFileSet(METHOD_NAME, file_preffix, file_suffix, max_capacity, max_files);
  return device != nullptr && installFileSet(self, device) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean ZOVA_Config_Logger_set_output_device(ZOVA_Config_Logger *self, ZOVA_Config_LoggerDevice *device) {
  DDSLog_checkParameter(SUBMODULE, "ZOVA_Config_Logger_set_output_device", self == nullptr, "self",
                        return DDS_BOOLEAN_FALSE);
  return ZOVA_Config_Logger_set_output_deviceI(self, ZOVA_CONFIG_LOGGER_SLOT_DEVICE, device);
}

DDS_Boolean ZOVA_Config_Logger_set_output_deviceI(ZOVA_Config_Logger *self, int32_t slot,
                                                  ZOVA_Config_LoggerDevice *device) {
  const char *const METHOD_NAME = "ZOVA_Config_Logger_set_output_deviceI";
  DDSLog_checkParameter(SUBMODULE, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUBMODULE, METHOD_NAME, slot <= 0 || slot > ADVLOG_LOGGER_SLOT_MAX, "slot",
                        return DDS_BOOLEAN_FALSE);
  Locked lock(self);
  if (hasFlag(self, ZOVA_CONFIG_LOGGER_FLAG_MODE_2)) {
    reportInconsistent(METHOD_NAME);
    return DDS_BOOLEAN_FALSE;
  }
  // The device setter has two phases. Once the advanced logger runs, a device is wrapped in an
  // adapter and put straight into its slot; before that it is collected in a container, from which
  // ZOVA_Config_Logger_init later moves it to the slot it was given for.
  if (isInitialized(self)) {
    if (device != nullptr) {
      ZOVA_Config_Logger_ADVLOGLoggerDevice *adapter = ZOVA_Config_Logger_ADVLOGLoggerDevice_create(device);
      if (adapter == nullptr) {
        return DDS_BOOLEAN_FALSE;
      }
      // The built-in devices are removed only after the slot has accepted the adapter, so a
      // failure leaves the earlier output working. The adapter, made just for this call, is
      // deleted in that case.
      if (!ADVLOGLogger_setDevice(slot, &adapter->_parent, nullptr, 0)) {
        ZOVA_Config_Logger_ADVLOGLoggerDevice_delete(adapter);
        return DDS_BOOLEAN_FALSE;
      }
      removeSlot(ADVLOG_LOGGER_SLOT_STDIO);
      removeSlot(ADVLOG_LOGGER_SLOT_FILE);
      return DDS_BOOLEAN_TRUE;
    }
    // The built-in output comes back before the device leaves its slot, so if it cannot be
    // installed the device stays and messages still have somewhere to go. The application's file
    // is preferred, then the own file, then the console.
    FILE *file = self->_applicationFile != nullptr ? self->_applicationFile : self->_ownFile;
    bool reinstalled = file != nullptr ? ADVLOGLogger_setDeviceBuiltinFile(file, BUILTIN_FILE_CAPACITY, nullptr, 0)
                                       : ADVLOGLogger_setDeviceBuiltinStdio(nullptr, 0);
    if (!reinstalled) {
      return DDS_BOOLEAN_FALSE;
    }
    return ADVLOGLogger_setDevice(slot, nullptr, nullptr, 0) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  if (device != nullptr) {
    // The container is created with the first device. Its existence matters elsewhere: it makes
    // print write to devices instead of a file and makes the file setters skip routing.
    if (self->_pendingDevices == nullptr) {
      self->_pendingDevices = ZOVA_Config_DemuxLoggerDevice_new();
      if (self->_pendingDevices == nullptr) {
        // Nothing changed: the output stays where it was.
        return DDS_BOOLEAN_FALSE;
      }
    }
    if (!ZOVA_Config_DemuxLoggerDevice_add(self->_pendingDevices, device, slot)) {
      return DDS_BOOLEAN_FALSE;
    }
  } else if (self->_pendingDevices != nullptr) {
    ZOVA_Config_DemuxLoggerDevice_remove(self->_pendingDevices, slot);
  }
  routePlainPath(device != nullptr);
  return DDS_BOOLEAN_TRUE;
}

ZOVA_Config_LoggerDevice *ZOVA_Config_Logger_get_output_device(ZOVA_Config_Logger *self) {
  DDSLog_checkParameter(SUBMODULE, "ZOVA_Config_Logger_get_output_device", self == nullptr, "self",
                        return nullptr);
  Locked lock(self);
  return ZOVA_Config_DemuxLoggerDevice_get(self->_pendingDevices, ZOVA_CONFIG_LOGGER_SLOT_DEVICE);
}

// ---------------------------------------------------------------------------------------------
// Plain path and security messages

int ZOVA_Config_Logger_print(const char *text) {
  if (text == nullptr) {
    return 0;
  }
  ZOVA_Config_Logger *self = &g_logger;
  Locked lock(self);
  FILE *file = self->_applicationFile != nullptr ? self->_applicationFile : self->_ownFile;
  // This function is normally installed only when an output is configured. If it is reached with
  // none, the message still goes to standard error after a notice.
  if (file == nullptr && self->_pendingDevices == nullptr) {
    std::fputs("ERROR: unexpected error in ZOVA_Config_Logger. Please contact QEX support.\n", stderr);
    file = stderr;
  }
  if (self->_pendingDevices != nullptr) {
    ZOVA_Config_LogMessage message;
    message.text = text;
    message.level = ZOVA_CONFIG_LOG_LEVEL_DEBUG;
    // The plain path delivers only text, so the security mark expected by devices has to be worked
    // out from the wording.
    message.is_security_message = ZOVA_Config_Logger_is_security_messageI(text);
    ZOVA_Config_DemuxLoggerDevice_write(&self->_pendingDevices->_parent, &message);
    return static_cast<int>(std::strlen(text));
  }
  // The text is passed as an argument and not as the format, so percent signs in a message are
  // printed as they are. Flushing after each message keeps the output from waiting in the stream's
  // buffer if the process ends abruptly.
  int count = std::fprintf(file, "%s", text);
  std::fflush(file);
  return count;
}

// A message counts as a security message when it starts with one of the prefixes and also contains
// one of the words. "QEXTLS_init: bad certificate" passes both tests, "QEXTLS_init: timeout" fails
// the second and "bad certificate" alone fails the first. Matching is case-sensitive and finds
// parts of words, so "keyword" matches through "key".
DDS_Boolean ZOVA_Config_Logger_is_security_messageI(const char *text) {
  static const char *const PREFIXES[] = {"ZOVA_Transport_TLS_", "QEXTLS_", "ZOVA_Transport_DTLS_"};
  static const char *const WORDS[] = {"OpenSSL",     "engine",    "Engine",    "key",      "Key",
                                      "certificate", "Certificate", "authority", "Authority", "Bad DTLS"};
  if (text == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  bool prefixed = false;
  for (const char *prefix : PREFIXES) {
    if (std::strncmp(text, prefix, std::strlen(prefix)) == 0) {
      prefixed = true;
      break;
    }
  }
  if (!prefixed) {
    return DDS_BOOLEAN_FALSE;
  }
  for (const char *word : WORDS) {
    if (std::strstr(text, word) != nullptr) {
      return DDS_BOOLEAN_TRUE;
    }
  }
  return DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Logging policy

// A policy whose output cannot be set up is refused before anything changes: the file set is made,
// or the named file opened, first; only then do verbosity, print format and output change.
DDS_Boolean ZOVA_Config_Logger_apply_logging_qosI(ZOVA_Config_Logger * /*self*/, const DDS_LoggingQosPolicy *policy) {
  const char *const METHOD_NAME = "ZOVA_Config_Logger_apply_logging_qosI";
  DDSLog_checkParameter(SUBMODULE, METHOD_NAME, policy == nullptr, "policy", return DDS_BOOLEAN_FALSE);
  ZOVA_Config_Logger *logger = &g_logger;
  Locked lock(logger);
  // The policy selects one of three outputs: a positive size per file means a file set, otherwise
  // a missing file name means the console and a given name means a single file. The lock is held
  // throughout, so other locked changes cannot come in between the steps.
  if (policy->max_bytes_per_file > 0) {
    if (hasFlag(logger, ZOVA_CONFIG_LOGGER_FLAG_MODE_2)) {
      reportInconsistent(METHOD_NAME);
      return DDS_BOOLEAN_FALSE;
    }
    ZOVA_Config_FileSetLoggerDevice *device = newFileSet(METHOD_NAME, policy->output_file, policy->output_file_suffix,
                                                         policy->max_bytes_per_file, policy->max_files);
    if (device == nullptr) {
      return DDS_BOOLEAN_FALSE;
    }
    ZOVA_Config_Logger_set_verbosity_by_category(logger, policy->category, policy->verbosity);
    ZOVA_Config_Logger_set_print_format(logger, policy->print_format);
    // The named file is dropped before the file set goes in. On a running logger this call
    // installs the console device, which installFileSet then removes; in the reverse order the
    // console would remain beside the file set.
    ZOVA_Config_Logger_set_output_file_name(logger, nullptr);
    return installFileSet(logger, device) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  if (policy->output_file == nullptr) {
    ZOVA_Config_Logger_set_verbosity_by_category(logger, policy->category, policy->verbosity);
    ZOVA_Config_Logger_set_print_format(logger, policy->print_format);
    // No file named: the console; a mode without it only reports the refusal.
    ZOVA_Config_Logger_set_output_file_set(logger, nullptr, nullptr, 0, 0);
    ZOVA_Config_Logger_set_output_file_name(logger, nullptr);
    return DDS_BOOLEAN_TRUE;
  }
  // Tested here although the setters have their own checks, because opening the file would already
  // create it on disk and the verbosity would already have changed by the time a setter refused.
  if (hasFlag(logger, ZOVA_CONFIG_LOGGER_FLAG_MODE_1 | ZOVA_CONFIG_LOGGER_FLAG_MODE_2)) {
    reportInconsistent(METHOD_NAME);
    return DDS_BOOLEAN_FALSE;
  }
  FILE *file = nullptr;
  if (!openNamedFile(METHOD_NAME, policy->output_file, &file)) {
    return DDS_BOOLEAN_FALSE;
  }
  ZOVA_Config_Logger_set_verbosity_by_category(logger, policy->category, policy->verbosity);
  ZOVA_Config_Logger_set_print_format(logger, policy->print_format);
  // The file set is removed before the new file is adopted. On a running logger the removal
  // reinstalls the built-in device for the earlier file or the console, and adoptOwnFile then
  // replaces it with the new file.
  ZOVA_Config_Logger_set_output_file_set(logger, nullptr, nullptr, 0, 0);
  return adoptOwnFile(logger, file) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Start and stop of the advanced logger

DDS_Boolean ZOVA_Config_Logger_preinit() {
  const char *const METHOD_NAME = "ZOVA_Config_Logger_preinit";
  ZOVA_Config_Logger *self = &g_logger;
  if (hasFlag(self, ZOVA_CONFIG_LOGGER_FLAG_MODE_2)) {
    DDSLog_error(SUBMODULE, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "ADVLOG disabled");
    return DDS_BOOLEAN_FALSE;
  }
  if (!ADVLOGLogger_preinit()) {
    DDSLog_error(SUBMODULE, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "ADVLOGLogger pre");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

void ZOVA_Config_Logger_init(REDAWorkerFactory *workerFactory, const ADVLOGLoggerThreadCallbacks *callbacks,
                             QEXClock *clock, QEXOsapiThreadTssFactory *tssFactory, const char *methodName) {
  ZOVA_Config_Logger *self = &g_logger;
  Locked lock(self);
  // A repeated start and a start in plain mode both do nothing. As there is no result,
  // ZOVA_Config_Logger_initializeI reads the flags afterwards to tell whether logging is usable.
  if (hasFlag(self, ZOVA_CONFIG_LOGGER_FLAG_MODE_2) || isInitialized(self)) {
    return;
  }
  if (!ADVLOGLogger_init(workerFactory, callbacks, clock, tssFactory)) {
    DDSLog_error(SUBMODULE, methodName != nullptr ? methodName : "ZOVA_Config_Logger_init", &QEX_LOG_INIT_FAILURE_s,
                 "ADVLOGLogger");
    return;
  }
  // Kept for ZOVA_Config_Logger_finalize, which needs a factory even when it is called without a
  // worker.
  self->_workerFactory = workerFactory;
  if (!hasFlag(self, ZOVA_CONFIG_LOGGER_FLAG_PRINT_FORMAT)) {
    ZOVA_Config_Logger_set_print_format(self, ZOVA_CONFIG_LOG_PRINT_FORMAT_DEFAULT);
  }
  if (self->_pendingDevices != nullptr) {
    // The devices given so far move into their slots, in devices-only mode too: that mode leaves
    // out only the built-in device.
    ZOVA_Config_DemuxLoggerDevice *pending = self->_pendingDevices;
    // Must be null once the logger runs, because the file setters take a container as a sign that
    // devices receive the output and would no longer install a built-in device. The container is
    // closed only after its devices have been moved.
    self->_pendingDevices = nullptr;
    ZOVA_Config_DemuxLoggerDevice_transferToADVLOG(pending);
    ZOVA_Config_DemuxLoggerDevice_close(&pending->_parent);
  } else if (!hasFlag(self, ZOVA_CONFIG_LOGGER_FLAG_MODE_1)) {
    FILE *file = self->_applicationFile != nullptr ? self->_applicationFile : self->_ownFile;
    if (file != nullptr) {
      ADVLOGLogger_setDeviceBuiltinFile(file, BUILTIN_FILE_CAPACITY, nullptr, 0);
    } else {
      ADVLOGLogger_setDeviceBuiltinStdio(nullptr, 0);
    }
  }
  // The output functions are switched only after the slots are filled, so the first message
  // through them finds its device. The flag follows last, so readers that do not take the lock see
  // the logger as running only when its setup is complete.
  ADVLOGLogger_installOutputFunctions();
  self->_flags.fetch_or(ZOVA_CONFIG_LOGGER_FLAG_INITIALIZED, std::memory_order_acq_rel);
}

void ZOVA_Config_Logger_finalize(REDAWorker *worker) {
  ZOVA_Config_Logger *self = &g_logger;
  Locked lock(self);
  if (isInitialized(self)) {
    // Messages are turned away from the advanced logger before it is taken down, so none enters it
    // while it is being finalized.
    ADVLOGLogger_uninstallOutputFunctions();
    // The worker's own factory is preferred; the one stored at the start is used when there is no
    // worker or the worker has no factory.
    REDAWorkerFactory *factory = worker != nullptr ? worker->_manager : self->_workerFactory;
    ADVLOGLogger_finalize(factory != nullptr ? factory : self->_workerFactory);
    self->_workerFactory = nullptr;
  } else if (self->_pendingDevices != nullptr) {
    // Reached when the advanced logger is not running, so the devices are still in the container
    // and are closed with it. After a start they have moved to the slots and the pointer is
    // already null.
    ZOVA_Config_DemuxLoggerDevice_close(&self->_pendingDevices->_parent);
  }
  self->_pendingDevices = nullptr;
  // The application's file stays in force on the plain path; otherwise the path goes back to
  // the output function the record's print replaced. The own file is closed once nothing leads
  // to it.
  routePlainPath(self->_applicationFile != nullptr);
  closeOwnFile(self);
  // Clears the mode and print-format flags along with the running flag, so a later start begins in
  // built-in mode with the default format unless they are set again.
  self->_flags.store(0, std::memory_order_release);
}

int ZOVA_Config_Logger_initializeI(REDAWorkerFactory *workerFactory, const ADVLOGLoggerThreadCallbacks *workerListener,
                                   QEXClock *clock, QEXOsapiThreadTssFactory *tssFactory, const char *callerName) {
  ZOVA_Config_Logger_init(workerFactory, workerListener, clock, tssFactory, callerName);
  // Plain mode counts as success because logging works there without the advanced logger. The
  // result is 0 when the logger is not running and plain mode was not chosen, as after a failed
  // ADVLOGLogger_init.
  return isInitialized(&g_logger) || hasFlag(&g_logger, ZOVA_CONFIG_LOGGER_FLAG_MODE_2) ? 1 : 0;
}

void ZOVA_Config_Logger_finalizeI(REDAWorker *worker) { ZOVA_Config_Logger_finalize(worker); }
