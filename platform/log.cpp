/*
 * Assembles log messages into single lines and hands them to a replaceable output function, and
 * keeps the mask pairs that decide which messages are wanted. The print functions here do not test
 * the masks; the emit macros do that before calling them. Function, fatal, plain and context
 * messages differ in prefix and id format and meet in assembleLine, which adds the id and text
 * that the print-format mask asks for. Debug prints skip that step and have an output of their
 * own. The shared state is held in atomics, so threads can log while settings change.
 */
#include "platform/log.h"

#include <cstdio>
#include <cstring>

// Mask pairs: every core module starts with all submodules and errors only.
#define QEXLog_INITIAL_MODULE {{0xFFFFu}, {QEXLog_LEVEL_ERROR}}
// These pairs are constant-initialized, so code that logs from a static constructor already finds
// them set. The submodule mask 0xFFFF covers bits 0 to 15.
QEXLogModule QEXOsapiLog_g_module = QEXLog_INITIAL_MODULE;
QEXLogModule QEXClockLog_g_module = QEXLog_INITIAL_MODULE;
QEXLogModule QEXEventLog_g_module = QEXLog_INITIAL_MODULE;
QEXLogModule ADVLOGLog_g_module = QEXLog_INITIAL_MODULE;
QEXLogModule REDALog_g_module = QEXLog_INITIAL_MODULE;
QEXLogModule ZOVA_TransportLog_g_module = QEXLog_INITIAL_MODULE;
QEXLogModule QEXNetioLog_g_module = QEXLog_INITIAL_MODULE;
QEXLogModule QEXCdrLog_g_module = QEXLog_INITIAL_MODULE;
QEXLogModule MIGLog_g_module = QEXLog_INITIAL_MODULE;
QEXLogModule COMMENDLog_g_module = QEXLog_INITIAL_MODULE;
QEXLogModule WriterHistoryLog_g_module = QEXLog_INITIAL_MODULE;
QEXLogModule PRESLog_g_module = QEXLog_INITIAL_MODULE;
QEXLogModule DISCLog_g_module = QEXLog_INITIAL_MODULE;
QEXLogModule DLDRIVERLog_g_module = QEXLog_INITIAL_MODULE;

std::atomic<QEXLogMessageLevelHook> QEXLog_levelHook{nullptr};
// With text alone enabled, message ids stay out of the lines until the mask is changed.
std::atomic<uint32_t> QEXLog_g_printFormat{QEXLog_PRINT_FORMAT_TEXT};

namespace {

// Neither pointer is ever null, because the setters replace null with the console writer; the
// print functions therefore call them without a test.
std::atomic<QEXLogOutputFunction> g_logOutput{&QEXLog_writeToConsole};
std::atomic<QEXLogOutputFunction> g_printOutput{&QEXLog_writeToConsole};
std::atomic<bool> g_consoleAttached{false};

constexpr int kLineSize = 1024;  // a line holds at most kLineSize - 1 characters

// Appends formatted text at line[len], bounded by what remains of a buffer of capacity characters.
// Returns the new length; *cut tells whether the text did not fit (a format error counts as a cut).
int appendV(char *line, int capacity, int len, bool *cut, const char *format, va_list ap)
    __attribute__((format(printf, 5, 0)));
int appendV(char *line, int capacity, int len, bool *cut, const char *format, va_list ap) {
  int room = capacity - len;
  // Only the terminator's place is left. After an overflow each later append ends up here and
  // reports the cut again, so the flag survives a chain of appends.
  if (room <= 1) {
    *cut = true;
    return len;
  }
  int n = std::vsnprintf(line + len, static_cast<size_t>(room), format, ap);
  if (n < 0) {
    // After a failed format the tail's content is not reliable; ending the string at len keeps
    // what was there before.
    line[len] = '\0';
    *cut = true;
    return len;
  }
  // vsnprintf returns the length the full text needed. With capacity 1024 and len 1000 the room is
  // 24: a text of 23 characters fits and gives 1023, one of 24 loses its last character and also
  // gives 1023.
  if (n >= room) {
    *cut = true;
    return capacity - 1;
  }
  *cut = false;
  return len + n;
}

int append(char *line, int capacity, int len, bool *cut, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
int append(char *line, int capacity, int len, bool *cut, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  // Passing ap on leaves it indeterminate; va_end is all that may follow.
  int r = appendV(line, capacity, len, cut, format, ap);
  va_end(ap);
  return r;
}

// Assembles "<prefix>:<id prefix><text>" and passes it to the log output.
int assembleLine(const char *prefix, const char *idFormat, const QEXLogMessage *message, va_list ap) {
  char line[kLineSize];
  line[0] = '\0';
  int len = 0;
  bool cut = false;
  // Read once, so that one line uses the same mask for its id and its text.
  uint32_t printFormat = QEXLog_g_printFormat.load(std::memory_order_relaxed);
  // A null prefix leaves out the colon too, while an empty one still writes it.
  if (prefix != nullptr) {
    len = append(line, kLineSize, len, &cut, "%s:", prefix);
  }
  if ((printFormat & QEXLog_PRINT_FORMAT_ID) != 0 && message != nullptr) {
    // The longest id text, "QEX0x" with eight hex digits and a colon, is 14 characters and fits.
    // Id 0x02029001 prints as "QEX0x2029001:", since %x drops the leading zero.
    char scratch[20];
    int n = std::snprintf(scratch, sizeof scratch, idFormat, message->id);
    bool scratchCut = n < 0 || n >= static_cast<int>(sizeof scratch);
    len = append(line, kLineSize, len, &cut, "%s", scratch);
    cut = cut || scratchCut;
  }
  // When the text is disabled or the format is null, the arguments in ap are not read at all.
  if (message != nullptr && message->format != nullptr && (printFormat & QEXLog_PRINT_FORMAT_TEXT) != 0) {
    len = appendV(line, kLineSize, len, &cut, message->format, ap);
  }
  // Loaded once, so the warning and its line reach the same function even if the output is
  // replaced meanwhile. The acquire pairs with the release store in the setter.
  QEXLogOutputFunction out = g_logOutput.load(std::memory_order_acquire);
  if (cut) {
    out(QEXLog_TRUNCATION_WARNING);
  }
  out(line);
  // Counts the characters kept in the line, without the warning.
  return len;
}

}  // namespace

const char *const QEXLog_TRUNCATION_WARNING = "warning: string too long, truncated to 1024\n";

// Either result pointer may be null when the caller wants one mask only. The masks are loaded
// separately, so a concurrent change can yield one old and one new value.
void QEXLog_getModuleBitmaps(const QEXLogModule *module, uint32_t *submoduleMask,
                             uint32_t *instrumentationMask) {
  if (submoduleMask != nullptr) {
    *submoduleMask = module->submoduleMask.load(std::memory_order_relaxed);
  }
  if (instrumentationMask != nullptr) {
    *instrumentationMask = module->instrumentationMask.load(std::memory_order_relaxed);
  }
}

// Two independent stores: a log site running between them sees the new submodule mask with the old
// instrumentation mask.
void QEXLog_setModuleBitmaps(QEXLogModule *module, uint32_t submoduleMask, uint32_t instrumentationMask) {
  module->submoduleMask.store(submoduleMask, std::memory_order_relaxed);
  module->instrumentationMask.store(instrumentationMask, std::memory_order_relaxed);
}

// Level 0 gives 0x1 (errors), level 1 gives 0x3 (errors and warnings), level 30 gives 0x7FFFFFFF.
// From 31 up the shift would reach the width of the word, which is undefined, so that case is
// answered separately.
uint32_t QEXLog_verbosityToMask(int level) {
  if (level < 0) {
    return 0;
  }
  if (level >= 31) {
    return 0xFFFFFFFFu;
  }
  return (1u << (level + 1)) - 1u;
}

void QEXLog_setModuleVerbosity(QEXLogModule *module, uint32_t submoduleMask, int level) {
  QEXLog_setModuleBitmaps(module, submoduleMask, QEXLog_verbosityToMask(level));
}

// Each line defines the three functions that the header declares for the module; a module added
// here needs its pair, its declaration and its line.
QEXLog_DEFINE_MODULE_TRIPLE(QEXOsapiLog, QEXOsapiLog_g_module)
QEXLog_DEFINE_MODULE_TRIPLE(QEXClockLog, QEXClockLog_g_module)
QEXLog_DEFINE_MODULE_TRIPLE(QEXEventLog, QEXEventLog_g_module)
QEXLog_DEFINE_MODULE_TRIPLE(ADVLOGLog, ADVLOGLog_g_module)
QEXLog_DEFINE_MODULE_TRIPLE(REDALog, REDALog_g_module)
QEXLog_DEFINE_MODULE_TRIPLE(ZOVA_TransportLog, ZOVA_TransportLog_g_module)
QEXLog_DEFINE_MODULE_TRIPLE(QEXNetioLog, QEXNetioLog_g_module)
QEXLog_DEFINE_MODULE_TRIPLE(QEXCdrLog, QEXCdrLog_g_module)
QEXLog_DEFINE_MODULE_TRIPLE(MIGLog, MIGLog_g_module)
QEXLog_DEFINE_MODULE_TRIPLE(COMMENDLog, COMMENDLog_g_module)
QEXLog_DEFINE_MODULE_TRIPLE(WriterHistoryLog, WriterHistoryLog_g_module)
QEXLog_DEFINE_MODULE_TRIPLE(PRESLog, PRESLog_g_module)
QEXLog_DEFINE_MODULE_TRIPLE(DISCLog, DISCLog_g_module)
QEXLog_DEFINE_MODULE_TRIPLE(DLDRIVERLog, DLDRIVERLog_g_module)

int QEXLog_vprintFunctionMessage(const char *functionName, const QEXLogMessage *message, va_list ap) {
  // ap may have been consumed on return; a caller that needs the arguments again must copy the
  // list first.
  return assembleLine(functionName, "QEX0x%x:", message, ap);
}

int QEXLog_printFunctionMessage(const char *functionName, const QEXLogMessage *message, ...) {
  va_list ap;
  va_start(ap, message);
  int r = QEXLog_vprintFunctionMessage(functionName, message, ap);
  va_end(ap);
  return r;
}

int QEXLog_printFatalFunctionMessage(const char *functionName, const QEXLogMessage *message, ...) {
  // Sized exactly: 8 characters of "[FATAL] ", at most 255 of the name and the terminator make
  // 264. A longer name is shortened without a warning.
  char name[264];
  std::snprintf(name, sizeof name, "[FATAL] %.255s", functionName != nullptr ? functionName : "");
  va_list ap;
  va_start(ap, message);
  int r = QEXLog_vprintFunctionMessage(name, message, ap);
  va_end(ap);
  return r;
}

int QEXLog_vprintMessage(const QEXLogMessage *message, va_list ap) {
  // No prefix, and the id appears without the "QEX" lead that function messages have.
  return assembleLine(nullptr, "0x%x:", message, ap);
}

int QEXLog_printMessage(const QEXLogMessage *message, ...) {
  va_list ap;
  va_start(ap, message);
  int r = QEXLog_vprintMessage(message, ap);
  va_end(ap);
  return r;
}

int QEXLog_printContextMessage(int moduleId, const char *file, const char *method, int line,
                               const QEXLogMessage *message, ...) {
  // The context text, at most 255 characters: "Mx%02X/file/method:line".
  constexpr int kContextSize = 256;
  char context[kContextSize];
  context[0] = '\0';
  int len = 0;
  bool cut = false;
  uint32_t printFormat = QEXLog_g_printFormat.load(std::memory_order_relaxed);
  // Separators are written only between parts that are enabled: all four parts give
  // "Mx02/file/method:12", module and line alone give "Mx02:12".
  if ((printFormat & QEXLog_PRINT_FORMAT_MODULE) != 0) {
    // The module code sits in bits 23 to 16, as in a message id: 0x02029001 gives "Mx02".
    len = append(context, kContextSize, len, &cut, "Mx%02X", (static_cast<unsigned>(moduleId) >> 16) & 0xFFu);
    if ((printFormat & (QEXLog_PRINT_FORMAT_FILE | QEXLog_PRINT_FORMAT_METHOD)) != 0) {
      len = append(context, kContextSize, len, &cut, "/");
    }
  }
  if ((printFormat & QEXLog_PRINT_FORMAT_FILE) != 0) {
    len = append(context, kContextSize, len, &cut, "%s", file != nullptr ? file : "");
    if ((printFormat & QEXLog_PRINT_FORMAT_METHOD) != 0) {
      len = append(context, kContextSize, len, &cut, "/");
    }
  }
  if ((printFormat & QEXLog_PRINT_FORMAT_METHOD) != 0) {
    len = append(context, kContextSize, len, &cut, "%s", method != nullptr ? method : "");
  }
  if ((printFormat & QEXLog_PRINT_FORMAT_LINE) != 0) {
    len = append(context, kContextSize, len, &cut, ":%d", line);
  }
  // The warning for a shortened context goes out ahead of the line; the line can bring a second
  // one if it is cut itself.
  if (cut) {
    g_logOutput.load(std::memory_order_acquire)(QEXLog_TRUNCATION_WARNING);
  }
  va_list ap;
  va_start(ap, message);
  int r = assembleLine(context, "QEX0x%x:", message, ap);
  va_end(ap);
  return r;
}

int QEXLog_vprintf(const char *format, va_list ap) {
  char text[kLineSize];
  int n = std::vsnprintf(text, sizeof text, format, ap);
  QEXLogOutputFunction out = g_printOutput.load(std::memory_order_acquire);
  // A format error still reaches the output, as the warning followed by an empty text.
  if (n < 0) {
    text[0] = '\0';
  }
  if (n < 0 || n >= kLineSize) {
    out(QEXLog_TRUNCATION_WARNING);
  }
  out(text);
  // The length the whole text needed, not the length written: a text of 2000 characters returns
  // 2000 though 1023 are passed on.
  return n;
}

int QEXLog_printf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = QEXLog_vprintf(format, ap);
  va_end(ap);
  return r;
}

int QEXLog_vsnprintf(char *buffer, int size, const char *format, va_list ap) {
  // Measures only. The result excludes the terminator, so a buffer for the text needs one more,
  // and ap must be copied beforehand if it is to be used again for the writing.
  if (buffer == nullptr) {
    return std::vsnprintf(nullptr, 0, format, ap);
  }
  // A negative size would turn into a huge size_t below. The buffer is left untouched here, not
  // even terminated.
  if (size <= 0) {
    return -1;
  }
  int n = std::vsnprintf(buffer, static_cast<size_t>(size), format, ap);
  if (n < 0) {
    buffer[0] = '\0';
    return -1;
  }
  // With size 8, "1234567" returns 7; "12345678" returns -1 and leaves "1234567" in the buffer.
  return n >= size ? -1 : n;
}

int QEXLog_snprintf(char *buffer, int size, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = QEXLog_vsnprintf(buffer, size, format, ap);
  va_end(ap);
  return r;
}

int QEXLog_onPreconditionFailed() { return -1; }

void QEXLog_setOutputFunction(QEXLogOutputFunction fn) {
  QEXLogOutputFunction next = fn != nullptr ? fn : &QEXLog_writeToConsole;
  // The print output follows the log output while both are the same function, so the comparison
  // must come before the log output is stored. From the default, setting A moves both; after the
  // print output is set to B, setting C moves only the log output.
  if (g_printOutput.load(std::memory_order_acquire) == g_logOutput.load(std::memory_order_acquire)) {
    g_printOutput.store(next, std::memory_order_release);
  }
  g_logOutput.store(next, std::memory_order_release);
}

void QEXLog_setPrintFunction(QEXLogOutputFunction fn) {
  // Choosing the function that the log output uses makes the print output follow it again.
  g_printOutput.store(fn != nullptr ? fn : &QEXLog_writeToConsole, std::memory_order_release);
}

void QEXLog_setMessageLevelHook(QEXLogMessageLevelHook hook) {
  // Null removes the hook; the gate tests for that before calling it.
  QEXLog_levelHook.store(hook, std::memory_order_release);
}

QEXLogOutputFunction QEXLog_getDefaultOutputFunction() { return &QEXLog_writeToConsole; }
QEXLogOutputFunction QEXLog_getOutputFunction() { return g_logOutput.load(std::memory_order_acquire); }
QEXLogOutputFunction QEXLog_getPrintFunction() { return g_printOutput.load(std::memory_order_acquire); }

void QEXLog_setPrintFormat(uint32_t printFormat) {
  // Bits above the low byte are dropped: 0x103 is kept as 0x03, so the timestamp bit has no effect
  // and reads back as 0.
  QEXLog_g_printFormat.store(printFormat & 0xFFu, std::memory_order_relaxed);
}

uint32_t QEXLog_getPrintFormat() { return QEXLog_g_printFormat.load(std::memory_order_relaxed); }

int QEXLog_bindConsoleStream(int /*stream*/, const char * /*mode*/) {
  // Standard output and input are always there on this platform.
  return 1;
}

int QEXLog_writeToConsole(const char *text) {
  // A process here always has its standard streams: the first-call console attach has nothing
  // to do but record that it ran.
  g_consoleAttached.store(true, std::memory_order_relaxed);
  if (text == nullptr) {
    return 0;
  }
  // Printed through "%s" because the text is already formatted: a percent sign in it must not be
  // taken as a conversion.
  return std::printf("%s", text);
}

// Standard output is normally fully buffered when it is not a terminal, so lines may stay unseen
// until this runs. Returns 0, or EOF on failure.
int QEXLog_flushConsole() { return std::fflush(stdout); }

// Any module may emit these templates. The masks tested are those of the emitting module, while
// the id carries module 0 and group 0: number 0x1F becomes 0x0200001F.
#define QEX_COMMON(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_COMMON, 0, NUMBER), FORMAT}
// The letters that end a name list the arguments in order: s a string, d an int, x or X a
// hexadecimal number, l an unsigned long. The emit functions carry no printf format attribute, so
// the compiler does not check the arguments against them.
QEX_COMMON(QEX_LOG_NULL_OBJECT, 0x00, "NULL object\n");
QEX_COMMON(QEX_LOG_ADD_FAILURE_s, 0x01, "!add %s\n");
QEX_COMMON(QEX_LOG_ALREADY_CREATED_s, 0x02, "%s already created\n");
QEX_COMMON(QEX_LOG_ALREADY_DESTROYED_s, 0x03, "%s already destroyed\n");
QEX_COMMON(QEX_LOG_ALREADY_INITIALIZED_s, 0x04, "%s already initialized\n");
QEX_COMMON(QEX_LOG_ANY_s, 0x05, "%s\n");
QEX_COMMON(QEX_LOG_ANY_ss, 0x06, "%s%s\n");
QEX_COMMON(QEX_LOG_ANY_FAILURE_s, 0x07, "!%s\n");
QEX_COMMON(QEX_LOG_ANY_FAILURE_ss, 0x08, "!%s%s\n");
QEX_COMMON(QEX_LOG_ASSERT_FAILURE_s, 0x09, "!assert %s\n");
QEX_COMMON(QEX_LOG_EXPECTED_sdd, 0x0A, "%s: expected %d, got %d\n");
QEX_COMMON(QEX_LOG_CREATED_s, 0x0B, "created %s\n");
QEX_COMMON(QEX_LOG_CREATION_FAILURE_s, 0x0C, "!create %s\n");
QEX_COMMON(QEX_LOG_ENABLE_FAILURE_s, 0x0D, "!enable %s\n");
QEX_COMMON(QEX_LOG_DELETED_s, 0x0E, "deleted %s\n");
QEX_COMMON(QEX_LOG_DELETION_REQUESTED_s, 0x0F, "%s deletion requested\n");
QEX_COMMON(QEX_LOG_DESTRUCTION_FAILURE_s, 0x10, "!delete %s\n");
QEX_COMMON(QEX_LOG_EXCEED_HEAP_LIMIT_ll, 0x11, "!malloc size exceeds heap (%lu > %lu)\n");
QEX_COMMON(QEX_LOG_FINALIZED_s, 0x12, "finalized %s\n");
QEX_COMMON(QEX_LOG_GET_FAILURE_s, 0x13, "!get %s\n");
QEX_COMMON(QEX_LOG_GET_FAILURE_ss, 0x14, "!get %s%s\n");
QEX_COMMON(QEX_LOG_GETRLIMIT_FAILURE, 0x15, "!getrlimit\n");
QEX_COMMON(QEX_LOG_INIT_FAILURE_s, 0x16, "!init %s\n");
QEX_COMMON(QEX_LOG_INSUFFICIENT_SPACE_dd, 0x17, "available space %d < %d\n");
QEX_COMMON(QEX_LOG_INVALID_s, 0x18, "invalid %s\n");
QEX_COMMON(QEX_LOG_INVARIANCE_VIOLATION, 0x19, "invariance violation\n");
QEX_COMMON(QEX_LOG_LISTENER_MASK_NONE, 0x1A,
           "Warning: setting a listener with STATUS_MASK_NONE will disable all callbacks\n");
// %lu reads an unsigned long, so callers convert a size of another type before passing it.
QEX_COMMON(QEX_LOG_MALLOC_FAILURE_l, 0x1B, "!malloc %lu bytes\n");
QEX_COMMON(QEX_LOG_MUTEX_GIVE_FAILURE, 0x1C, "!give mutex\n");
QEX_COMMON(QEX_LOG_MUTEX_TAKE_FAILURE, 0x1D, "!take mutex\n");
// The error is in hexadecimal with its prefix: 24 prints as 0X18, while 0 prints as a plain 0.
QEX_COMMON(QEX_LOG_OS_FAILURE_sXs, 0x1E, "OS %s() failure, error %#X: %s\n");
QEX_COMMON(QEX_LOG_PRECONDITION, 0x1F, "!precondition\n");
// The condition's source text arrives as an argument, so an expression containing a percent sign
// prints unchanged.
QEX_COMMON(QEX_LOG_PRECONDITION_s, 0x20, "!precondition: %s\n");
QEX_COMMON(QEX_LOG_REF_COUNT_sd, 0x21, "%s ref count %d\n");
QEX_COMMON(QEX_LOG_REMOVE_FAILURE_s, 0x22, "!remove %s\n");
QEX_COMMON(QEX_LOG_SEMAPHORE_GIVE_FAILURE, 0x23, "!give semaphore\n");
QEX_COMMON(QEX_LOG_SEMAPHORE_TAKE_FAILURE, 0x24, "!take semaphore\n");
QEX_COMMON(QEX_LOG_MULTIPLE_SINGLETON_s, 0x25, "multiple singleton %s\n");
QEX_COMMON(QEX_LOG_SKIPPED_s, 0x26, "skipped %s\n");
QEX_COMMON(QEX_LOG_SLEEP_FAILURE_s, 0x27, "!sleep %s sec\n");
QEX_COMMON(QEX_LOG_STOPPED_s, 0x28, "stopped %s\n");
QEX_COMMON(QEX_LOG_FATAL_EXCEPTION, 0x29, "fatal exception\n");
QEX_COMMON(QEX_LOG_UNEXPECTED_EXCEPTION, 0x2A, "unexpected exception\n");
QEX_COMMON(QEX_LOG_ERRNO_d, 0x2B, "errno = %d\n");
QEX_COMMON(QEX_LOG_AT_xX, 0x2C, "at {%08x,%08X}\n");
QEX_COMMON(QEX_LOG_UNRECOGNIZED_FORMAT_ss, 0x2D, "%s format is unrecognized, string value = \"%s\"\n");
QEX_COMMON(QEX_LOG_ENTERING_CONTEXT_s, 0x2E, "Entering context: %s\n");
QEX_COMMON(QEX_LOG_LEAVING_CONTEXT_s, 0x2F, "Leaving context: %s\n");
QEX_COMMON(QEX_LOG_UNEXPECTED_PROPERTY_ssss, 0x30, "Unexpected property: %s%s. Closest valid property: %s%s\n");
