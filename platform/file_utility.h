// Files, scratch directories and paths. Paths accept "/" and "\" as separators; normalised paths
// are written with "/".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The least size of the path buffer of QEXOsapiUtility_createTempDirectory.
constexpr int QEXOsapiUtility_TEMP_PATH_SIZE = 256;

// Opens a C stream; the descriptor is not inherited by programs the process runs.
FILE *QEXOsapiUtility_openFile(const char *path, const char *mode);
bool QEXOsapiUtility_closeFile(FILE *file);
bool QEXOsapiUtility_removeFile(const char *path);
// Whether anything (a file, a directory, a link) exists under the path.
bool QEXOsapiUtility_fileExists(const char *path);

// Creates a new private directory (mode 0700, a fresh unpredictable name under $TMPDIR or /tmp)
// and writes its path, at most 255 characters, into path.
bool QEXOsapiUtility_createTempDirectory(char *path);
// Deletes the directory and everything below it, never following symbolic links. True only when
// the whole tree is gone.
bool QEXOsapiUtility_deleteDirectory(const char *path);

// The rest of the path after its first separator, or null when there is none; *length gets the
// length of the first element.
const char *QEXOsapiUtility_getNextPathToken(int *length, const char *path);
// The number of elements: the number of separators plus one.
int QEXOsapiUtility_getPathTokenCount(const char *path);
// Folds "." and ".." elements and repeated separators; out holds maxLength characters and a
// terminator.
bool QEXOsapiUtility_normalizePath(char *out, int maxLength, const char *path);
