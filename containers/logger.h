// The advanced logger: a back end of the log emit path that, once installed, becomes its log
// output, print output and message-level hook, and adds
// - a prefix on every line, chosen by a print mask: time stamp, worker name, the thread's activity
//   context, a line break;
// - output devices in up to 10 slots per logger: the built-in standard output, file and memory
//   devices, or devices of the caller;
// - one global logger and, on demand, one logger per worker, which may also pass its lines on to
//   the global one;
// - per worker, a ring of the last 10 error and warning lines;
// - per worker, a stack of activity contexts shown in brackets in every line logged meanwhile.
//
// Threads are known only as workers: init is given a function that returns the calling thread's
// worker, and the per-worker state lives in per-worker objects of the worker factory.
//
// A per-thread re-entry guard drops any message logged while the logger itself is writing (from a
// device, the heap or the pools) instead of recursing. Slot changes and device writes are
// serialised by a reader-writer lock, so that the global logger's slots can change while other
// threads write through it; devices are called by many threads at once and must tolerate that.
// A device must not change slots from inside its write (such a change is refused).
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/inline_list.h"
#include "containers/worker.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/thread.h"

// Submodule bit of the advanced logger's sites in its module's mask pair.
constexpr uint32_t ADVLOGLog_SUBMODULE_LOGGER = 0x2;

// The advanced logger's messages (module 0x05).
extern const QEXLogMessage ADVLOG_LOGGER_LOG_INVALID_PARAMETER_s;  // 0x02052000 "Invalid paramater %s\n"
extern const QEXLogMessage ADVLOG_LOGGER_LOG_GET_FAILURE_s;        // 0x02052001 "Failed to get %s\n"
extern const QEXLogMessage ADVLOG_LOGGER_LOG_OPEN_FILE_FAILURE_s;  // 0x02052002 "Failed to open file \"%s\"\n"
extern const QEXLogMessage ADVLOG_LOGGER_LOG_INVALID_SLOT_dd;      // 0x02052003 "Invalid slot: %d. Should be 0 <= slot <= %d\n"

constexpr int32_t ADVLOG_LOGGER_SLOT_COUNT = 10;
constexpr int32_t ADVLOG_LOGGER_SLOT_MAX = ADVLOG_LOGGER_SLOT_COUNT - 1;
constexpr int32_t ADVLOG_MESSAGE_TEXT_SIZE = 1024;
constexpr int32_t ADVLOG_CONTEXT_TEXT_SIZE = 256;
constexpr int32_t ADVLOG_CONTEXT_STACK_CAPACITY = 32;
constexpr int32_t ADVLOG_MESSAGE_QUEUE_CAPACITY = 10;
// The level of a line whose level is not known.
constexpr int32_t ADVLOG_MESSAGE_LEVEL_UNKNOWN = 0x4000000;
// A logger's print mask that means "use the global print mask".
constexpr uint32_t ADVLOG_PRINT_MASK_GLOBAL = 0xFFFF;

// Device kinds: the built-in ones; any other value is a caller's device.
enum : int32_t {
  ADVLOG_LOGGER_DEVICE_KIND_MEMORY = 0,
  ADVLOG_LOGGER_DEVICE_KIND_FILE = 1,
  ADVLOG_LOGGER_DEVICE_KIND_STDIO = 2,
};

// The fixed slots of the built-in devices.
enum : int32_t {
  ADVLOG_LOGGER_SLOT_MEMORY = 1,
  ADVLOG_LOGGER_SLOT_FILE = 3,
  ADVLOG_LOGGER_SLOT_STDIO = 7,
};

// One line: the text, then its level bit (or ADVLOG_MESSAGE_LEVEL_UNKNOWN). Devices get a
// pointer to such a record, so a device may read the level behind the text.
struct ADVLOGMessageInfo {
  char _text[ADVLOG_MESSAGE_TEXT_SIZE];
  int32_t _level;
};

// A thread's ring of its last error and warning lines.
struct ADVLOGLoggerMessageQueue {
  int32_t _capacity;  // always 10
  int32_t _count;
  int32_t _start;     // index of the oldest
  ADVLOGMessageInfo *_messageInfoQueue;
};

struct ADVLOGContextStackEntry {
  const QEXLogMessage *_template;  // its format renders the entry with _name and _value
  int32_t _value;
  const void *_name;               // usually a text
  char *_textEnd;                  // where this entry's text ends in the stack's _text; null until rendered
};

struct ADVLOGContextStack {
  ADVLOGContextStackEntry *_entries;
  int32_t _capacity;  // 32
  int32_t _depth;
  char _text[ADVLOG_CONTEXT_TEXT_SIZE];  // the composed context text
};

struct ADVLOGLoggerDevice;
typedef void (*ADVLOGLoggerDeviceWriteFunction)(ADVLOGLoggerDevice *device, REDAWorker *worker,
                                                const ADVLOGMessageInfo *message);
typedef void (*ADVLOGLoggerDeviceCloseFunction)(ADVLOGLoggerDevice *device, int32_t unused);

// A caller's device needs only the first three fields and stays owned by the caller.
struct ADVLOGLoggerDevice {
  int32_t _kind;
  ADVLOGLoggerDeviceWriteFunction _write;
  ADVLOGLoggerDeviceCloseFunction _close;  // called when the device leaves its slot
  void *_target;                           // the file stream or the memory buffer
  int32_t _capacity;                       // bytes the device may take in all
  int32_t _written;                        // bytes taken so far (reserved atomically by writers)
};

struct ADVLOGLoggerSlot {
  REDAInlineListNode _node;  // first member: in the logger's _deviceList while used
  int32_t _number;           // -1 when free
  ADVLOGLoggerDevice *_device;
};

// A logger: the global one or a worker's.
struct ADVLOGLoggerDeviceMgr {
  REDAInlineList _deviceList;  // the used slots, in ascending slot number
  ADVLOGLoggerSlot _slots[ADVLOG_LOGGER_SLOT_COUNT];  // slot k is element k
  ADVLOGLoggerDeviceMgr *_alsoLogTo;  // receives this logger's lines after its own devices
  ADVLOGContextStack _contextStack;
  uint32_t _printMask;                // ADVLOG_PRINT_MASK_GLOBAL: use the global print mask
  ADVLOGMessageInfo _messageInfo;     // the line buffer of the logger's thread
};

struct ADVLOGLoggerThreadCallbacks;
// The calling thread's worker (or null); given the address of the registered record.
typedef REDAWorker *(*ADVLOGLoggerGetWorkerFunction)(ADVLOGLoggerThreadCallbacks *callbacks);
// Prepares a middleware thread's logging with its worker; given the address of the registered record.
typedef void (*ADVLOGLoggerInitializeThreadFunction)(ADVLOGLoggerThreadCallbacks *callbacks, REDAWorker *worker);

struct ADVLOGLoggerThreadCallbacks {
  ADVLOGLoggerGetWorkerFunction getWorker;
  ADVLOGLoggerInitializeThreadFunction initializeThread;  // may be null
  void *param;  // the caller's value, read by those two functions
};

// Life cycle. Preinit makes the pools and the global logger; init registers the per-worker
// objects (and runs preinit when needed); the output functions are installed after init and
// removed before finalize. Removing them puts back the log output, print output and message-level
// hook that were in place when they were installed.
int ADVLOGLogger_preinit();
int ADVLOGLogger_init(REDAWorkerFactory *workerFactory, const ADVLOGLoggerThreadCallbacks *callbacks,
                      QEXClock *clock, QEXOsapiThreadTssFactory *tssFactory);
int ADVLOGLogger_finalize(REDAWorkerFactory *workerFactory);
int ADVLOGLogger_installOutputFunctions();
int ADVLOGLogger_uninstallOutputFunctions();

// Devices and masks. perThread 1 addresses the worker's own logger (created when missing), 0 the
// global logger; a null worker with perThread 1 is a precondition failure.
int ADVLOGLogger_setDevice(int32_t slot, ADVLOGLoggerDevice *device, REDAWorker *worker, int perThread);
int ADVLOGLogger_setDeviceBuiltinFile(FILE *file, uint32_t capacity, REDAWorker *worker, int perThread);
int ADVLOGLogger_setDeviceBuiltinMemory(char *buffer, uint32_t capacity, REDAWorker *worker, int perThread);
int ADVLOGLogger_setDeviceBuiltinStdio(REDAWorker *worker, int perThread);
int ADVLOGLogger_setPrintMask(uint32_t mask, REDAWorker *worker, int perThread);
uint32_t ADVLOGLogger_getPrintMask(REDAWorker *worker, int perThread);
int ADVLOGLogger_setThreadLogAlsoToGlobal(REDAWorker *worker, int flag);

// The last error and warning lines of the worker (null: the calling thread's) as one text: a line
// feed, then each message from the oldest preceded by one more space than the one before. *size
// is the buffer's size in and the characters needed or used (terminator included) out; with a
// null buffer the call only measures.
void ADVLOGLogger_getLastErrorMessages(REDAWorker *worker, char *buffer, int32_t *size);
void ADVLOGLogger_clearLastErrorMessages(REDAWorker *worker);
void ADVLOGLogger_deleteThreadLogger(REDAWorker *worker);

// The thread hook of middleware thread loops: 1 when an initializeThread function is registered
// and was called, else 0.
int ADVLOGLogger_initializeThread(REDAWorker *worker);
REDAWorker *ADVLOGLogger_getCurrentWorker();

// Activity contexts. Enter pushes onto the worker's (null: the calling thread's) stack and returns
// the worker, or null when nothing was pushed (before init, no worker, full stack). Leave pops the
// top entry when the template is null or has the same id as the top's.
REDAWorker *ADVLOGContext_enter(REDAWorker *worker, const QEXLogMessage *contextTemplate, int32_t value,
                                const void *name);
int ADVLOGContext_leave(REDAWorker *worker, const QEXLogMessage *contextTemplate);

// Formats the text with the prefix and a trailing ": at <time stamp>\n" and writes it to the
// devices without touching the ring; 0 when re-entered.
int ADVLOGLogger_logWithTimeSuffix(REDAWorker *worker, const char *text);

// The functions installed into the emit path.
int ADVLOGLogger_logOutput(const char *text);
int ADVLOGLogger_printOutput(const char *text);
void ADVLOGLogger_setMessageLevel(int level);

// Built-in devices.
void ADVLOGLoggerDeviceBuiltin_fileWrite(ADVLOGLoggerDevice *device, REDAWorker *worker, const ADVLOGMessageInfo *message);
void ADVLOGLoggerDeviceBuiltin_memoryWrite(ADVLOGLoggerDevice *device, REDAWorker *worker,
                                           const ADVLOGMessageInfo *message);
void ADVLOGLoggerDeviceBuiltin_stdioWrite(ADVLOGLoggerDevice *device, REDAWorker *worker,
                                          const ADVLOGMessageInfo *message);
// These do nothing: a file stream stays open, its owner closes it.
void ADVLOGLoggerDeviceBuiltin_fileClose(ADVLOGLoggerDevice *device, int32_t unused);
void ADVLOGLoggerDeviceBuiltin_memoryClose(ADVLOGLoggerDevice *device, int32_t unused);
void ADVLOGLoggerDeviceBuiltin_stdioClose(ADVLOGLoggerDevice *device, int32_t unused);

// Formatting, exposed for the logger's users and tests.
// The line of a text under a print mask, into a record of 1024 characters: the prefix within 255
// characters, then the text; at most 1023 characters in all.
void ADVLOGLogger_formatMessage(ADVLOGMessageInfo *out, const char *text, uint32_t printMask,
                                ADVLOGContextStack *stack, REDAWorker *worker);
void ADVLOGLogger_formatMessageWithTimeSuffix(ADVLOGMessageInfo *out, const char *text, uint32_t printMask,
                                              ADVLOGContextStack *stack, REDAWorker *worker);
// The time stamp "[%10.10u.%6.6u]" of a core time (microseconds rounded; 1000000 carries into the
// seconds); returns the characters written.
int ADVLOGLogger_formatTimeStamp(char *out, int32_t size, const QEXNtpTime &time);
// The composed context text, into space characters (terminator included); a text that does not
// fit is shown as ".." and its tail.
void ADVLOGContextStack_toString(ADVLOGContextStack *stack, char *out, int32_t space);
// The entry with that template id, from the bottom (fromTop 0) or the top; null when none.
ADVLOGContextStackEntry *ADVLOGContextStack_find(ADVLOGContextStack *stack, const QEXLogMessage *contextTemplate,
                                                 int fromTop);

// Loggers and rings (the per-worker objects' functions).
ADVLOGLoggerDeviceMgr *ADVLOGLoggerDeviceMgr_new();
void ADVLOGLoggerDeviceMgr_delete(ADVLOGLoggerDeviceMgr *me);
int ADVLOGLoggerDeviceMgr_init(ADVLOGLoggerDeviceMgr *me);
int ADVLOGLoggerDeviceMgr_setDevice(ADVLOGLoggerDeviceMgr *me, int32_t slot, ADVLOGLoggerDevice *device);
int ADVLOGLoggerDeviceMgr_removeDevice(ADVLOGLoggerDeviceMgr *me, int32_t slot);
void ADVLOGLoggerDeviceMgr_write(ADVLOGLoggerDeviceMgr *me, REDAWorker *worker, const ADVLOGMessageInfo *message);
ADVLOGLoggerMessageQueue *ADVLOGLoggerMessageQueue_new();
void ADVLOGLoggerMessageQueue_delete(ADVLOGLoggerMessageQueue *me);
int ADVLOGLoggerMessageQueue_init(ADVLOGLoggerMessageQueue *me);
