// The output of the XML save operations: an open C file, or a caller's buffer of fixed size in
// which the length that the whole text needs keeps being counted (so a caller may first measure
// with no buffer and then write). The depth gives the indentation of every line: four blanks per
// level.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

struct QEXXMLSaveContext {
  FILE *outputFile;      // when set, text goes to this file
  char *outputBuffer;    // used without a file; may be null (counting only)
  uint32_t bufferSize;   // characters available in the buffer, terminator included
  uint32_t length;       // characters written or needed so far; 0xFFFFFFFF once the count overflowed
  int32_t depth;         // current nesting level
  int32_t failed;        // a write failed or the count overflowed
  uint32_t reserved;
  // Initial peers the owner adds to what is saved (null, or additionalInitialPeerCount texts):
  // with at least one, a participant QoS writes its discovery policy whatever the base, and the
  // discovery policy writes these after its own peers.
  const char *const *additionalInitialPeers;
  int32_t additionalInitialPeerCount;
};

constexpr uint32_t QEXXMLSaveContext_LENGTH_OVERFLOW = 0xFFFFFFFFu;

bool QEXXMLSaveContext_initialize(QEXXMLSaveContext *context);
// Writes depth x 4 blanks (nothing at depth 0 or below).
void QEXXMLSaveContext_indent(QEXXMLSaveContext *context);

// The one write rule of a save context, which every writer into it follows: formats the text into
// the file or the buffer and counts its length.
void QEXXMLSaveContext_print(QEXXMLSaveContext *context, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void QEXXMLSaveContext_vprint(QEXXMLSaveContext *context, const char *format, va_list ap)
    __attribute__((format(printf, 2, 0)));
