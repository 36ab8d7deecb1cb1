// Shared libraries: open a library by name, look a symbol up, close it.
//
// A library is named without extension, optionally with a directory part: "dir/name" loads
// "dir/libname.so", and a name without directory is searched the usual way of the dynamic loader.
// A name that already holds ".so" (for example "libodbc.so.2") is used as it stands, with a warning.
#pragma once

#include <cstddef>

#include "platform/log.h"

// The handle of a loaded library; null means none.
typedef void *QEXOsapiLibrary;

// Submodule bit of the library functions in the OS layer's mask pair.
constexpr uint32_t QEXOsapiLog_SUBMODULE_LIBRARY = 0x100;

// Binding modes of QEXOsapiLibrary_open.
enum : int {
  QEXOsapiLibrary_MODE_LAZY = 1,  // refused
  QEXOsapiLibrary_MODE_NOW = 2,   // every symbol bound when the library is loaded
};

// Room that QEXOsapiLibrary_getFullSharedLibraryName needs beyond the name's own length.
constexpr size_t QEXOsapiLibrary_NAME_EXTRA_LENGTH = 128;

// Library messages (OS layer, library group).
extern const QEXLogMessage QEXOsapiLibrary_LOG_MODE_NOT_SUPPORTED_s;   // "the mode %s is not supported ..."
extern const QEXLogMessage QEXOsapiLibrary_LOG_OPEN_FAILURE_s;         // "error opening library %s"
extern const QEXLogMessage QEXOsapiLibrary_LOG_SYMBOL_FAILURE_s;       // "error getting symbol %s"
extern const QEXLogMessage QEXOsapiLibrary_LOG_CLOSE_FAILURE;          // "error closing library"
extern const QEXLogMessage QEXOsapiLibrary_LOG_EXTENSION_SPECIFIED;    // "Library extension specified by user..."
extern const QEXLogMessage QEXOsapiLibrary_LOG_LOADER_TEXT_s;          // "%s" (the dynamic loader's own text)

// Loads the library with every symbol bound (mode 2); mode 1 (lazy binding) is refused. Null on
// failure, logged.
QEXOsapiLibrary QEXOsapiLibrary_open(const char *name, int mode);

// Writes the file name of the library called name into out, which holds at least
// strlen(name) + 1 + QEXOsapiLibrary_NAME_EXTRA_LENGTH characters. This platform has no debug
// variant of a library: the flag is accepted and ignored. False for a name without a file part.
int QEXOsapiLibrary_getFullSharedLibraryName(char *out, const char *name, int debugVariant);

// The address of the symbol, or null (logged) when it is not found.
void *QEXOsapiLibrary_getSymbolAddress(QEXOsapiLibrary library, const char *symbolName);

// Releases the library: 0 when released, 1 when the system refused or no library was given.
int QEXOsapiLibrary_close(QEXOsapiLibrary library);

// True when address lies in the executable text of an object the dynamic loader has mapped (the
// program or a loaded library): a code address that may be called. Addresses on the heap, the
// stack, in data sections or in no object at all are refused. Used before calling a function
// whose address arrived as text.
int QEXOsapiLibrary_isCodeAddress(const void *address);

// True when the size octets at address lie whole in one load segment of an object the dynamic
// loader has mapped (its code, constants or static data): a record of the program or of a loaded
// library. The heap, a stack and memory in no object are refused. Used before reading a record
// whose address arrived as text.
int QEXOsapiLibrary_isLoadedObjectData(const void *address, size_t size);
