// The log emit path: message templates, per-module mask pairs, gated emission, line assembly and
// the replaceable log and print outputs.
//
// Every log site names its module's mask pair, its submodule bit and its level bit, and emits
// through QEXLog_emit: a disabled message costs two bit tests and nothing is formatted. An enabled
// message is assembled into one line of at most 1023 characters on the caller's stack and handed to
// the log output function (the console by default). Nothing here allocates or takes a lock.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

// A message template: the id and the printf format of one message. Formats normally end in "\n";
// a null format prints no text.
struct QEXLogMessage {
  uint32_t id;
  const char *format;
};

// Output functions take the finished text; their result is not used.
typedef int (*QEXLogOutputFunction)(const char *text);
// Called with the level bit just before an enabled message is emitted.
typedef void (*QEXLogMessageLevelHook)(int level);

// Level bits of an instrumentation mask.
enum : uint32_t {
  QEXLog_LEVEL_ERROR = 0x01,
  QEXLog_LEVEL_WARNING = 0x02,
  QEXLog_LEVEL_STATUS_LOCAL = 0x04,
  QEXLog_LEVEL_STATUS_REMOTE = 0x08,
  QEXLog_LEVEL_STATUS_ALL = 0x10,
  QEXLog_LEVEL_TRACE_PRES = 0x20,
  QEXLog_LEVEL_TRACE_COMMEND = 0x40,
};

// Bits of the print-format mask.
enum : uint32_t {
  QEXLog_PRINT_FORMAT_ID = 0x01,
  QEXLog_PRINT_FORMAT_TEXT = 0x02,
  QEXLog_PRINT_FORMAT_MODULE = 0x04,
  QEXLog_PRINT_FORMAT_FILE = 0x08,
  QEXLog_PRINT_FORMAT_METHOD = 0x10,
  QEXLog_PRINT_FORMAT_LINE = 0x20,
  QEXLog_PRINT_FORMAT_TIMESTAMP = 0x100,
  QEXLog_PRINT_FORMAT_THREAD = 0x200,
  QEXLog_PRINT_FORMAT_CONTEXT = 0x400,
  QEXLog_PRINT_FORMAT_LINEBREAK = 0x800,
};

// Module codes: bits 23 to 16 of a message id.
enum : uint32_t {
  QEXLog_MODULE_COMMON = 0x00,
  QEXLog_MODULE_OSAPI = 0x02,
  QEXLog_MODULE_CLOCK = 0x03,
  QEXLog_MODULE_REDA = 0x04,
  QEXLog_MODULE_ADVLOG = 0x05,
  QEXLog_MODULE_EVENT = 0x06,
  QEXLog_MODULE_CDR = 0x07,
  QEXLog_MODULE_TRANSPORT = 0x08,
  QEXLog_MODULE_NETIO = 0x09,
  QEXLog_MODULE_MIG = 0x0A,
  QEXLog_MODULE_COMMEND = 0x0B,
  QEXLog_MODULE_DISC = 0x0C,
  QEXLog_MODULE_PRES = 0x0D,
  QEXLog_MODULE_DDS = 0x0F,
  QEXLog_MODULE_DLDRIVER = 0x15,
  QEXLog_MODULE_WRITER_HISTORY = 0x16,
  QEXLog_MODULE_XML = 0x1B,
};

// Composes a message id: 0x02, the module, the catalogue group and the number.
constexpr uint32_t QEXLog_makeId(uint32_t module, uint32_t group, uint32_t number) {
  return 0x02000000u | ((module & 0xFFu) << 16) | ((group & 0xFu) << 12) | (number & 0xFFFu);
}

// The mask pair of one module. The words are read without a lock at every site; a site racing with
// a change sees the old or the new value.
struct QEXLogModule {
  std::atomic<uint32_t> submoduleMask;
  std::atomic<uint32_t> instrumentationMask;
};

// The mask pairs, in the order in which the modules' masks are laid out.
extern QEXLogModule QEXOsapiLog_g_module;
extern QEXLogModule QEXClockLog_g_module;
extern QEXLogModule QEXEventLog_g_module;
extern QEXLogModule ADVLOGLog_g_module;
extern QEXLogModule REDALog_g_module;
extern QEXLogModule ZOVA_TransportLog_g_module;
extern QEXLogModule QEXNetioLog_g_module;
extern QEXLogModule QEXCdrLog_g_module;
extern QEXLogModule MIGLog_g_module;
extern QEXLogModule COMMENDLog_g_module;
extern QEXLogModule WriterHistoryLog_g_module;
extern QEXLogModule PRESLog_g_module;
extern QEXLogModule DISCLog_g_module;
extern QEXLogModule DLDRIVERLog_g_module;

// The get, set and set-verbosity triple of each module. Set verbosity stores the submodule mask and
// the low level+1 bits as the instrumentation mask (0 for a negative level, all bits from 31 up).
#define QEXLog_DECLARE_MODULE_TRIPLE(PREFIX)                                             \
  void PREFIX##_getBitmaps(uint32_t *submoduleMask, uint32_t *instrumentationMask);       \
  void PREFIX##_setBitmaps(uint32_t submoduleMask, uint32_t instrumentationMask);         \
  void PREFIX##_setVerbosity(uint32_t submoduleMask, int level)

QEXLog_DECLARE_MODULE_TRIPLE(QEXOsapiLog);
QEXLog_DECLARE_MODULE_TRIPLE(QEXClockLog);
QEXLog_DECLARE_MODULE_TRIPLE(QEXEventLog);
QEXLog_DECLARE_MODULE_TRIPLE(ADVLOGLog);
QEXLog_DECLARE_MODULE_TRIPLE(REDALog);
QEXLog_DECLARE_MODULE_TRIPLE(ZOVA_TransportLog);
QEXLog_DECLARE_MODULE_TRIPLE(QEXNetioLog);
QEXLog_DECLARE_MODULE_TRIPLE(QEXCdrLog);
QEXLog_DECLARE_MODULE_TRIPLE(MIGLog);
QEXLog_DECLARE_MODULE_TRIPLE(COMMENDLog);
QEXLog_DECLARE_MODULE_TRIPLE(WriterHistoryLog);
QEXLog_DECLARE_MODULE_TRIPLE(PRESLog);
QEXLog_DECLARE_MODULE_TRIPLE(DISCLog);
QEXLog_DECLARE_MODULE_TRIPLE(DLDRIVERLog);

// Defines a module's triple over its mask pair (used in this file's .cpp and by the modules of
// upper layers that own their pair, such as the XML module and the function interface).
#define QEXLog_DEFINE_MODULE_TRIPLE(PREFIX, MODULE)                                      \
  void PREFIX##_getBitmaps(uint32_t *submoduleMask, uint32_t *instrumentationMask) {      \
    QEXLog_getModuleBitmaps(&(MODULE), submoduleMask, instrumentationMask);              \
  }                                                                                      \
  void PREFIX##_setBitmaps(uint32_t submoduleMask, uint32_t instrumentationMask) {        \
    QEXLog_setModuleBitmaps(&(MODULE), submoduleMask, instrumentationMask);              \
  }                                                                                      \
  void PREFIX##_setVerbosity(uint32_t submoduleMask, int level) {                         \
    QEXLog_setModuleVerbosity(&(MODULE), submoduleMask, level);                          \
  }

void QEXLog_getModuleBitmaps(const QEXLogModule *module, uint32_t *submoduleMask,
                             uint32_t *instrumentationMask);
void QEXLog_setModuleBitmaps(QEXLogModule *module, uint32_t submoduleMask, uint32_t instrumentationMask);
void QEXLog_setModuleVerbosity(QEXLogModule *module, uint32_t submoduleMask, int level);
// The instrumentation mask of a verbosity level: the low level+1 bits.
uint32_t QEXLog_verbosityToMask(int level);

// Process-wide state. The message-level hook, null until one is installed
// (QEXLog_setMessageLevelHook): every log site whose two masks let a message through calls it with
// the message's level bit just before the message is written.
extern std::atomic<QEXLogMessageLevelHook> QEXLog_levelHook;
extern std::atomic<uint32_t> QEXLog_g_printFormat;

// The gate of a log site: calls the hook (when installed) and tells whether to emit. Both masks are
// read anew for each of the two tests.
inline bool QEXLog_gate(const QEXLogModule *module, uint32_t submodule, uint32_t level) {
  if ((module->instrumentationMask.load(std::memory_order_relaxed) & level) == 0 ||
      (module->submoduleMask.load(std::memory_order_relaxed) & submodule) == 0) {
    return false;
  }
  QEXLogMessageLevelHook hook = QEXLog_levelHook.load(std::memory_order_relaxed);
  if (hook != nullptr) {
    hook(static_cast<int>(level));
  }
  return (module->instrumentationMask.load(std::memory_order_relaxed) & level) != 0 &&
         (module->submoduleMask.load(std::memory_order_relaxed) & submodule) != 0;
}

// A log site: QEXLog_emit(QEXOsapiLog_g_module, 0x2, QEXLog_LEVEL_ERROR, METHOD_NAME, &TEMPLATE, args...)
#define QEXLog_emit(MODULE, SUBMODULE, LEVEL, METHOD, ...)                               \
  do {                                                                                   \
    if (QEXLog_gate(&(MODULE), (SUBMODULE), (LEVEL))) {                                  \
      QEXLog_printFunctionMessage((METHOD), __VA_ARGS__);                                \
    }                                                                                    \
  } while (0)

// The same for the sites that report errors as fatal.
#define QEXLog_emitFatal(MODULE, SUBMODULE, LEVEL, METHOD, ...)                          \
  do {                                                                                   \
    if (QEXLog_gate(&(MODULE), (SUBMODULE), (LEVEL))) {                                  \
      QEXLog_printFatalFunctionMessage((METHOD), __VA_ARGS__);                           \
    }                                                                                    \
  } while (0)

// The precondition rule: when COND holds, log "!precondition: %s" with the expression as written,
// call QEXLog_onPreconditionFailed and run ACTION (normally a return of the failure value).
#define QEXLog_precondition(MODULE, SUBMODULE, METHOD, COND, ACTION)                     \
  do {                                                                                   \
    if (COND) {                                                                          \
      QEXLog_emit(MODULE, SUBMODULE, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_PRECONDITION_s, #COND); \
      QEXLog_onPreconditionFailed();                                                     \
      ACTION;                                                                            \
    }                                                                                    \
  } while (0)

// The same without the expression text ("!precondition\n").
#define QEXLog_preconditionNoText(MODULE, SUBMODULE, METHOD, COND, ACTION)               \
  do {                                                                                   \
    if (COND) {                                                                          \
      QEXLog_emit(MODULE, SUBMODULE, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_PRECONDITION); \
      QEXLog_onPreconditionFailed();                                                     \
      ACTION;                                                                            \
    }                                                                                    \
  } while (0)

// Emit functions. Results are the length of the line written.
int QEXLog_printFunctionMessage(const char *functionName, const QEXLogMessage *message, ...);
int QEXLog_printFatalFunctionMessage(const char *functionName, const QEXLogMessage *message, ...);
int QEXLog_printMessage(const QEXLogMessage *message, ...);
int QEXLog_printContextMessage(int moduleId, const char *file, const char *method, int line,
                               const QEXLogMessage *message, ...);
int QEXLog_vprintFunctionMessage(const char *functionName, const QEXLogMessage *message, va_list ap);
int QEXLog_vprintMessage(const QEXLogMessage *message, va_list ap);

// Debug print output: the text as formatted, to the print output function.
int QEXLog_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int QEXLog_vprintf(const char *format, va_list ap) __attribute__((format(printf, 1, 0)));

// Bounded formatting: with a null buffer the characters needed; otherwise the characters written,
// or -1 when the text needed size characters or more (it is then cut and terminated).
int QEXLog_snprintf(char *buffer, int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
int QEXLog_vsnprintf(char *buffer, int size, const char *format, va_list ap)
    __attribute__((format(printf, 3, 0)));

// The after-failure hook of the precondition rule: does nothing.
int QEXLog_onPreconditionFailed();

void QEXLog_setOutputFunction(QEXLogOutputFunction fn);
void QEXLog_setPrintFunction(QEXLogOutputFunction fn);
void QEXLog_setMessageLevelHook(QEXLogMessageLevelHook hook);
QEXLogOutputFunction QEXLog_getDefaultOutputFunction();
QEXLogOutputFunction QEXLog_getOutputFunction();
QEXLogOutputFunction QEXLog_getPrintFunction();

// The print-format mask (only its low byte is kept here).
void QEXLog_setPrintFormat(uint32_t printFormat);
uint32_t QEXLog_getPrintFormat();

// The console writer: prints the text to standard output.
int QEXLog_writeToConsole(const char *text);
int QEXLog_flushConsole();
// Binds a standard stream to a console handle. Processes here always have their standard
// streams, so there is nothing to bind; kept for the console writer's first-call step.
int QEXLog_bindConsoleStream(int stream, const char *mode);

// Common message templates (module 0x00).
extern const QEXLogMessage QEX_LOG_NULL_OBJECT;           // "NULL object\n"
extern const QEXLogMessage QEX_LOG_ADD_FAILURE_s;         // "!add %s\n"
extern const QEXLogMessage QEX_LOG_ALREADY_CREATED_s;     // "%s already created\n"
extern const QEXLogMessage QEX_LOG_ALREADY_DESTROYED_s;   // "%s already destroyed\n"
extern const QEXLogMessage QEX_LOG_ALREADY_INITIALIZED_s; // "%s already initialized\n"
extern const QEXLogMessage QEX_LOG_ANY_s;                 // "%s\n"
extern const QEXLogMessage QEX_LOG_ANY_ss;                // "%s%s\n"
extern const QEXLogMessage QEX_LOG_ANY_FAILURE_s;         // "!%s\n"
extern const QEXLogMessage QEX_LOG_ANY_FAILURE_ss;        // "!%s%s\n"
extern const QEXLogMessage QEX_LOG_ASSERT_FAILURE_s;      // "!assert %s\n"
extern const QEXLogMessage QEX_LOG_EXPECTED_sdd;          // "%s: expected %d, got %d\n"
extern const QEXLogMessage QEX_LOG_CREATED_s;             // "created %s\n"
extern const QEXLogMessage QEX_LOG_CREATION_FAILURE_s;    // "!create %s\n"
extern const QEXLogMessage QEX_LOG_ENABLE_FAILURE_s;      // "!enable %s\n"
extern const QEXLogMessage QEX_LOG_DELETED_s;             // "deleted %s\n"
extern const QEXLogMessage QEX_LOG_DELETION_REQUESTED_s;  // "%s deletion requested\n"
extern const QEXLogMessage QEX_LOG_DESTRUCTION_FAILURE_s; // "!delete %s\n"
extern const QEXLogMessage QEX_LOG_EXCEED_HEAP_LIMIT_ll;  // "!malloc size exceeds heap (%lu > %lu)\n"
extern const QEXLogMessage QEX_LOG_FINALIZED_s;           // "finalized %s\n"
extern const QEXLogMessage QEX_LOG_GET_FAILURE_s;         // "!get %s\n"
extern const QEXLogMessage QEX_LOG_GET_FAILURE_ss;        // "!get %s%s\n"
extern const QEXLogMessage QEX_LOG_GETRLIMIT_FAILURE;     // "!getrlimit\n"
extern const QEXLogMessage QEX_LOG_INIT_FAILURE_s;        // "!init %s\n"
extern const QEXLogMessage QEX_LOG_INSUFFICIENT_SPACE_dd; // "available space %d < %d\n"
extern const QEXLogMessage QEX_LOG_INVALID_s;             // "invalid %s\n"
extern const QEXLogMessage QEX_LOG_INVARIANCE_VIOLATION;  // "invariance violation\n"
extern const QEXLogMessage QEX_LOG_LISTENER_MASK_NONE;    // "Warning: setting a listener with STATUS_MASK_NONE ..."
extern const QEXLogMessage QEX_LOG_MALLOC_FAILURE_l;      // "!malloc %lu bytes\n"
extern const QEXLogMessage QEX_LOG_MUTEX_GIVE_FAILURE;    // "!give mutex\n"
extern const QEXLogMessage QEX_LOG_MUTEX_TAKE_FAILURE;    // "!take mutex\n"
extern const QEXLogMessage QEX_LOG_OS_FAILURE_sXs;        // "OS %s() failure, error %#X: %s\n"
extern const QEXLogMessage QEX_LOG_PRECONDITION;          // "!precondition\n"
extern const QEXLogMessage QEX_LOG_PRECONDITION_s;        // "!precondition: %s\n"
extern const QEXLogMessage QEX_LOG_REF_COUNT_sd;          // "%s ref count %d\n"
extern const QEXLogMessage QEX_LOG_REMOVE_FAILURE_s;      // "!remove %s\n"
extern const QEXLogMessage QEX_LOG_SEMAPHORE_GIVE_FAILURE;// "!give semaphore\n"
extern const QEXLogMessage QEX_LOG_SEMAPHORE_TAKE_FAILURE;// "!take semaphore\n"
extern const QEXLogMessage QEX_LOG_MULTIPLE_SINGLETON_s;  // "multiple singleton %s\n"
extern const QEXLogMessage QEX_LOG_SKIPPED_s;             // "skipped %s\n"
extern const QEXLogMessage QEX_LOG_SLEEP_FAILURE_s;       // "!sleep %s sec\n"
extern const QEXLogMessage QEX_LOG_STOPPED_s;             // "stopped %s\n"
extern const QEXLogMessage QEX_LOG_FATAL_EXCEPTION;       // "fatal exception\n"
extern const QEXLogMessage QEX_LOG_UNEXPECTED_EXCEPTION;  // "unexpected exception\n"
extern const QEXLogMessage QEX_LOG_ERRNO_d;               // "errno = %d\n"
extern const QEXLogMessage QEX_LOG_AT_xX;                 // "at {%08x,%08X}\n"
extern const QEXLogMessage QEX_LOG_UNRECOGNIZED_FORMAT_ss;// "%s format is unrecognized, string value = \"%s\"\n"
extern const QEXLogMessage QEX_LOG_ENTERING_CONTEXT_s;    // "Entering context: %s\n"
extern const QEXLogMessage QEX_LOG_LEAVING_CONTEXT_s;     // "Leaving context: %s\n"
extern const QEXLogMessage QEX_LOG_UNEXPECTED_PROPERTY_ssss; // "Unexpected property: %s%s. Closest valid property: %s%s\n"

// The warning passed to the output ahead of a line that was cut.
extern const char *const QEXLog_TRUNCATION_WARNING;  // "warning: string too long, truncated to 1024\n"
