/*
 * Wraps file operations of the C library and the system, creates and deletes directory trees, and
 * takes paths apart. Deletion opens the top directory and hands its descriptor to a recursive
 * helper that empties it, after which the directory itself is removed by name. Path normalization
 * walks the elements with QEXOsapiUtility_getNextPathToken, keeps them on a small stack of
 * pointers into the input, and joins what remains with '/'. Failures come back as false or null,
 * and the larger operations also log them.
 */
#include "platform/file_utility.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/string_utility.h"

namespace {

#define FILE_LOG(LEVEL, METHOD, ...) \
  QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, LEVEL, METHOD, __VA_ARGS__)

constexpr size_t kMaxDeletePath = 278;
// Each level of the recursion keeps a directory open, so this limits the descriptors in use as
// well as the stack.
constexpr int kMaxDeleteDepth = 256;
constexpr int kMaxRetainedElements = 126;

// Both kinds of slash split a path, and normalization writes '/' alone: "a\b" becomes "a/b".
bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Removes every entry of the directory open at dirFd, depth first; the descriptor is consumed.
bool removeTree(int dirFd, int depth) {
  if (depth > kMaxDeleteDepth) {
    close(dirFd);
    errno = ELOOP;
    return false;
  }
  // On success the stream owns the descriptor and closedir releases it; on failure it still
  // belongs to this function and must be closed by hand.
  DIR *dir = fdopendir(dirFd);
  if (dir == nullptr) {
    close(dirFd);
    return false;
  }
  bool ok = true;
  for (;;) {
    // readdir returns null both at the end and on an error. Clearing errno before each call is
    // what tells the two apart.
    errno = 0;
    struct dirent *entry = readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) {
        ok = false;
      }
      break;
    }
    const char *name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
      continue;
    }
    struct stat st;
    // A symbolic link is reported as a link, so it is unlinked itself and its target stays. A
    // failed entry is noted and the loop goes on, removing as much as it can.
    if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      int child = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // The order matters: a directory can be removed once it is empty, and the recursive call has
      // closed the child descriptor by then, whatever its result.
      if (child < 0 || !removeTree(child, depth + 1) || unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0) {
        ok = false;
      }
    } else if (unlinkat(dirfd(dir), name, 0) != 0) {
      ok = false;
    }
  }
  closedir(dir);
  return ok;
}

}  // namespace

FILE *QEXOsapiUtility_openFile(const char *path, const char *mode) {
  const char *const METHOD_NAME = "QEXOsapiUtility_openFile";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME,
                            path == nullptr || mode == nullptr, return nullptr);
  // Adds the close-on-exec flag so that a program started later does not inherit the file: "rb" is
  // opened as "rbe".
  char closeOnExec[16];
  if (std::strchr(mode, 'e') != nullptr) {
    return std::fopen(path, mode);
  }
  if (QEXOsapiUtility_snprintf(closeOnExec, sizeof closeOnExec, "%se", mode) < 0) {
    return nullptr;
  }
  return std::fopen(path, closeOnExec);
}

bool QEXOsapiUtility_closeFile(FILE *file) {
  if (file == nullptr) {
    return false;
  }
  // Closing writes out buffered data, so false can mean that earlier writes were lost. The stream
  // must not be used again in either case.
  return std::fclose(file) == 0;
}

bool QEXOsapiUtility_removeFile(const char *path) {
  if (path == nullptr) {
    return false;
  }
  // The C library call also removes a directory if it is empty.
  return std::remove(path) == 0;
}

bool QEXOsapiUtility_fileExists(const char *path) {
  if (path == nullptr) {
    return false;
  }
  struct stat st;
  // A link counts as existing even when its target is gone, because lstat looks at the link
  // itself.
  return lstat(path, &st) == 0;
}

bool QEXOsapiUtility_createTempDirectory(char *path) {
  const char *const METHOD_NAME = "QEXOsapiUtility_createTempDirectory";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME, path == nullptr,
                            return false);
  // A fixed name in a shared directory could be made in advance (or be a link) by another user:
  // the directory gets a fresh random name and is created private.
  const char *base = std::getenv("TMPDIR");
  if (base == nullptr || base[0] == '\0') {
    base = "/tmp";
  }
  size_t baseLength = std::strlen(base);
  // Trailing slashes are dropped, but a base of "/" keeps its one character: "/var/tmp//" is used
  // as "/var/tmp".
  while (baseLength > 1 && base[baseLength - 1] == '/') {
    --baseLength;
  }
  int n = QEXOsapiUtility_snprintf(path, QEXOsapiUtility_TEMP_PATH_SIZE, "%.*s/dds_%llu_XXXXXX",
                                   static_cast<int>(baseLength), base,
                                   static_cast<unsigned long long>(QEXOsapiProcess_getId()));
  if (n < 0) {
    FILE_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "path too long");
    path[0] = '\0';
    return false;
  }
  // The six X characters must end the template; mkdtemp overwrites them in place, so path then
  // holds the final name. On failure path is emptied.
  if (mkdtemp(path) == nullptr) {
    int err = errno;
    char text[QEXOsapiUtility_ERROR_STRING_SIZE];
    FILE_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_ss, "mkdir failed",
             QEXOsapiUtility_getErrorString(text, sizeof text, err));
    path[0] = '\0';
    return false;
  }
  return true;
}

bool QEXOsapiUtility_deleteDirectory(const char *path) {
  const char *const METHOD_NAME = "QEXOsapiUtility_deleteDirectory";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME, path == nullptr,
                            return false);
  if (std::strlen(path) > kMaxDeletePath) {
    FILE_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "path too long");
    return false;
  }
  // The directory itself is opened without following a link, and every entry below it is
  // reached relative to its parent's descriptor, so a link never leads the deletion elsewhere.
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME, "open", errno);
    return false;
  }
  // The descriptor is consumed even when this fails, so there is no close here.
  if (!removeTree(fd, 0)) {
    QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME, "unlinkat",
                                 errno);
    return false;
  }
  if (rmdir(path) != 0) {
    QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME, "rmdir", errno);
    return false;
  }
  return true;
}

const char *QEXOsapiUtility_getNextPathToken(int *length, const char *path) {
  if (path == nullptr) {
    if (length != nullptr) {
      *length = 0;
    }
    return nullptr;
  }
  // The token starts at path, is not terminated and may be empty: "a//b" gives "a", "" and "b". A
  // trailing separator returns a pointer to an empty string, which is one more token, while null
  // means that none follows.
  const char *p = path;
  while (*p != '\0' && !isSeparator(*p)) {
    ++p;
  }
  if (length != nullptr) {
    *length = static_cast<int>(p - path);
  }
  return *p != '\0' ? p + 1 : nullptr;
}

int QEXOsapiUtility_getPathTokenCount(const char *path) {
  if (path == nullptr) {
    return 0;
  }
  // Counts the same tokens as QEXOsapiUtility_getNextPathToken, empty ones included: "" has 1 and
  // "/a/" has 3.
  int count = 1;
  for (const char *p = path; *p != '\0'; ++p) {
    if (isSeparator(*p)) {
      ++count;
    }
  }
  return count;
}

bool QEXOsapiUtility_normalizePath(char *out, int maxLength, const char *path) {
  const char *const METHOD_NAME = "QEXOsapiUtility_normalizePath";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME,
                            out == nullptr || path == nullptr || maxLength < 0, return false);
  // The input itself has to fit, even if the result would be shorter: with maxLength 4, "a/../b"
  // is refused although it reduces to "b".
  size_t pathLength = std::strlen(path);
  if (pathLength > static_cast<size_t>(maxLength)) {
    FILE_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "originalPath too long");
    return false;
  }
  // This write comes before the path is parsed, and the kept elements point into path, so out must
  // be a separate buffer.
  out[0] = '\0';
  if (pathLength == 0) {
    return true;
  }
  struct Element {
    const char *text;
    int length;
  };
  // Slot 0 stands for the unknown parent of a relative path; it never reaches the output.
  Element kept[kMaxRetainedElements + 2];
  kept[0] = {"..", 2};
  int count = 1;
  // Elements are not terminated, so the length is compared first.
  auto is = [](const Element &e, const char *word) {
    return e.length == static_cast<int>(std::strlen(word)) && std::strncmp(e.text, word, e.length) == 0;
  };
  const char *p = path;
  while (p != nullptr) {
    int length = 0;
    const char *rest = QEXOsapiUtility_getNextPathToken(&length, p);
    Element e = {p, length};
    if (length == 0) {
      // Only an empty first element stands for the root; elsewhere it is a repeated separator.
      if (p == path) {
        kept[count++] = e;
      }
    } else if (is(e, ".")) {
      // A leading "." is kept; elsewhere it vanishes.
      if (count == 1) {
        kept[count++] = e;
      }
    } else if (is(e, "..")) {
      // In "/a/../b" the ".." takes "a" off the stack, leaving "/b". In "../.." there is nothing
      // to take off, so both are kept; slot 0 makes the first one follow the same rule.
      const Element &last = kept[count - 1];
      if (count == 2 && last.length == 0) {
        // The parent of the root is the root.
      } else if (is(last, "..") || is(last, ".")) {
        kept[count++] = e;
      } else {
        --count;
      }
    } else {
      kept[count++] = e;
    }
    // Checked after the store: a 127th element still lands in the last slot of the array and is
    // rejected here, before another could be added.
    if (count - 1 > kMaxRetainedElements) {
      FILE_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "originalPath too long");
      out[0] = '\0';
      return false;
    }
    p = rest;
  }
  size_t position = 0;
  const size_t limit = static_cast<size_t>(maxLength);
  // A separator goes before each element but the first. The root is an empty first element, so
  // "/a" gets its leading slash from the separator before "a".
  for (int i = 1; i < count; ++i) {
    size_t need = static_cast<size_t>(kept[i].length) + (i > 1 ? 1 : 0);
    if (position + need > limit) {
      FILE_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "originalPath too long");
      out[0] = '\0';
      return false;
    }
    if (i > 1) {
      out[position++] = '/';
    }
    std::memcpy(out + position, kept[i].text, static_cast<size_t>(kept[i].length));
    position += static_cast<size_t>(kept[i].length);
  }
  if (count == 2 && kept[1].length == 0) {
    // The root alone.
    if (position + 1 > limit) {
      FILE_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "originalPath too long");
      return false;
    }
    out[position++] = '/';
  }
  // The position can equal maxLength, so out needs maxLength + 1 characters.
  out[position] = '\0';
  return true;
}
