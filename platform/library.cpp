/*
 * Maps a plain library name to this platform's file name, loads it through the dynamic loader,
 * looks symbols up and closes the handle. The open function builds the file name in a temporary
 * heap string and passes it to dlopen; the handle it returns is what lookup and close work on.
 * When the loader fails, the module's own message is logged first and the loader's text after it.
 * The two address queries need no handle: they walk the program headers of the loaded objects.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "platform/heap.h"

// The header's extern declarations give these const objects external linkage. Group 9 fills bits
// 15 to 12 of the id, so number 0x001 in module 0x02 becomes 0x02029001.
#define QEX_LIBRARY_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 9, NUMBER), FORMAT}
QEX_LIBRARY_MESSAGE(QEXOsapiLibrary_LOG_MODE_NOT_SUPPORTED_s, 0x000,
                    "the mode %s is not supported for this architecture\n");
QEX_LIBRARY_MESSAGE(QEXOsapiLibrary_LOG_OPEN_FAILURE_s, 0x001, "error opening library %s\n");
QEX_LIBRARY_MESSAGE(QEXOsapiLibrary_LOG_SYMBOL_FAILURE_s, 0x002, "error getting symbol %s\n");
QEX_LIBRARY_MESSAGE(QEXOsapiLibrary_LOG_CLOSE_FAILURE, 0x003, "error closing library\n");
QEX_LIBRARY_MESSAGE(QEXOsapiLibrary_LOG_EXTENSION_SPECIFIED, 0x004,
                    "Library extension specified by user. Consider removing extension to prevent library "
                    "mismatches (release vs. debug)\n");
// The loader's text is passed as an argument, not as the format, so a percent sign in it prints as
// it stands.
QEX_LIBRARY_MESSAGE(QEXOsapiLibrary_LOG_LOADER_TEXT_s, 0x005, "%s\n");

namespace {

constexpr uint32_t kSub = QEXOsapiLog_SUBMODULE_LIBRARY;

// The dynamic loader's text for the last failure, logged after the system's own message.
void logLoaderText(const char *method, uint32_t level) {
  // dlerror clears the text it returns, so each failure's text can be fetched only once.
  const char *text = dlerror();
  if (text != nullptr) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, level, method, &QEXOsapiLibrary_LOG_LOADER_TEXT_s, text);
  }
}

}  // namespace

int QEXOsapiLibrary_getFullSharedLibraryName(char *out, const char *name, int /*debugVariant*/) {
  static const char *const METHOD_NAME = "QEXOsapiLibrary_getFullSharedLibraryName";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, out == nullptr || name == nullptr,
                            return 0);
  // The file part starts after the last separator; both separators are accepted so that names
  // written for other systems keep their directory part.
  const char *slash = std::strrchr(name, '/');
  const char *backslash = std::strrchr(name, '\\');
  const char *separator = slash;
  // The later separator wins: in "a/b\c" the file part is "c".
  if (backslash != nullptr && (separator == nullptr || backslash > separator)) {
    separator = backslash;
  }
  const char *file = separator == nullptr ? name : separator + 1;
  if (*file == '\0') {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s,
                "invalid library name");
    return 0;
  }
  if (std::strstr(name, ".so") != nullptr) {
    std::strcpy(out, name);
    // The module starts with errors only, so this warning shows only after its instrumentation
    // mask has gained the warning bit.
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_WARNING, METHOD_NAME,
                &QEXOsapiLibrary_LOG_EXTENSION_SPECIFIED);
    return 1;
  }
  // The directory part keeps its separator and is empty when there is none: for "dir/name" it is 4
  // characters, and the result is "dir/libname.so".
  size_t directory = static_cast<size_t>(file - name);
  std::memcpy(out, name, directory);
  char *p = out + directory;
  std::memcpy(p, "lib", 3);
  p += 3;
  size_t fileLength = std::strlen(file);
  std::memcpy(p, file, fileLength);
  p += fileLength;
  // Four characters: the terminator is copied along with ".so".
  std::memcpy(p, ".so", 4);
  return 1;
}

QEXOsapiLibrary QEXOsapiLibrary_open(const char *name, int mode) {
  static const char *const METHOD_NAME = "QEXOsapiLibrary_open";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, name == nullptr, return nullptr);

  size_t length = std::strlen(name);
  // Keeps the size computed below from wrapping around.
  if (length > SIZE_MAX - QEXOsapiLibrary_NAME_EXTRA_LENGTH - 1) {
    return nullptr;
  }
  char *fileName = nullptr;
  // "lib", ".so" and the terminator need only 7 characters beyond the name, well within the extra
  // length.
  if (QEXOsapiHeap_allocateString(&fileName, length + QEXOsapiLibrary_NAME_EXTRA_LENGTH) == nullptr) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d,
                static_cast<int>(length + QEXOsapiLibrary_NAME_EXTRA_LENGTH));
    return nullptr;
  }
  QEXOsapiLibrary library = nullptr;
  // The name is checked before the mode. Every branch runs on to the single release of fileName
  // below, with library still null after a failure.
  if (!QEXOsapiLibrary_getFullSharedLibraryName(fileName, name, 1)) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_GET_FAILURE_s,
                "full shared library name");
  } else if (mode == QEXOsapiLibrary_MODE_LAZY) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME,
                &QEXOsapiLibrary_LOG_MODE_NOT_SUPPORTED_s, "LAZY");
  } else {
    // RTLD_NOW makes an unresolved symbol fail here instead of at its first call. RTLD_LOCAL keeps
    // the library's symbols out of the resolution of libraries loaded later, so callers reach them
    // through the handle.
    library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapiLibrary_LOG_OPEN_FAILURE_s,
                  fileName);
      logLoaderText(METHOD_NAME, QEXLog_LEVEL_ERROR);
    }
  }
  QEXOsapiHeap_freeString(fileName);
  return library;
}

void *QEXOsapiLibrary_getSymbolAddress(QEXOsapiLibrary library, const char *symbolName) {
  static const char *const METHOD_NAME = "QEXOsapiLibrary_getSymbolAddress";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, library == nullptr || symbolName == nullptr,
                            return nullptr);
  // Discards text left by an earlier failure, so that what is logged below belongs to this lookup.
  // A symbol whose value is null also counts as not found.
  dlerror();
  void *address = dlsym(library, symbolName);
  if (address == nullptr) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapiLibrary_LOG_SYMBOL_FAILURE_s,
                symbolName);
    logLoaderText(METHOD_NAME, QEXLog_LEVEL_ERROR);
  }
  return address;
}

int QEXOsapiLibrary_close(QEXOsapiLibrary library) {
  // Unlike the name function, which returns 1 on success, this one returns 0 on success.
  static const char *const METHOD_NAME = "QEXOsapiLibrary_close";
  // Nothing released: reported as a failure, not as a successful close.
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, library == nullptr, return 1);
  if (dlclose(library) != 0) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapiLibrary_LOG_CLOSE_FAILURE);
    logLoaderText(METHOD_NAME, QEXLog_LEVEL_ERROR);
    return 1;
  }
  return 0;
}

namespace {

struct SegmentSearch {
  uintptr_t address;
  uintptr_t size;
  bool executableOnly;  // only executable load segments count
  bool found;
};

// Stops the walk at the loaded object one of whose load segments (executable ones only, when
// asked) holds the size octets at the address.
int searchLoadSegments(struct dl_phdr_info *info, size_t, void *data) {
  auto *search = static_cast<SegmentSearch *>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (search->executableOnly && (segment.p_flags & PF_X) == 0)) continue;
    const uintptr_t start = static_cast<uintptr_t>(info->dlpi_addr) + static_cast<uintptr_t>(segment.p_vaddr);
    const uintptr_t length = static_cast<uintptr_t>(segment.p_memsz);
    // Comparing offsets instead of end addresses avoids overflow near the top of the address
    // space. With start 0x1000 and length 0x200, address 0x11F0 has offset 0x1F0: size 0x10 fits
    // exactly, 0x11 does not.
    if (search->address >= start && search->address - start < length &&
        search->size <= length - (search->address - start)) {
      search->found = true;
      // A non-zero result ends dl_iterate_phdr's walk.
      return 1;
    }
  }
  return 0;
}

bool inLoadSegment(const void *address, size_t size, bool executableOnly) {
  // An empty range lies in no segment, whatever its address.
  if (address == nullptr || size == 0) return false;
  SegmentSearch search{reinterpret_cast<uintptr_t>(address), static_cast<uintptr_t>(size), executableOnly, false};
  dl_iterate_phdr(&searchLoadSegments, &search);
  return search.found;
}

}  // namespace

int QEXOsapiLibrary_isCodeAddress(const void *address) {
  // Only an executable load segment of a loaded object is code: the heap, a stack, a data word
  // and unmapped memory lie in none.
  return inLoadSegment(address, 1, true) ? 1 : 0;
}

int QEXOsapiLibrary_isLoadedObjectData(const void *address, size_t size) {
  return inLoadSegment(address, size, false) ? 1 : 0;
}
