/*
 * Prints formatted text to a file or a caller's buffer while counting the characters it needs.
 * With neither target, or once the buffer is full, only the count grows, so a pass without a
 * target measures the text. Errors are not returned but set the failed field, which only
 * initialize clears here.
 */
#include "xml/save_context.h"

#include <cstring>

#include "platform/environment.h"
#include "platform/file_utility.h"
#include "platform/string_utility.h"
#include "xml/xml_log.h"

namespace {

// Adds a count to the context's length, or marks the overflow.
void addLength(QEXXMLSaveContext *context, int count) {
  if (count < 0) {
    context->failed = 1;
    return;
  }
  // Comparing with the remaining headroom first keeps the unsigned sum from wrapping.
  uint32_t headroom = QEXXMLSaveContext_LENGTH_OVERFLOW - context->length;
  if (static_cast<uint32_t>(count) > headroom) {
    context->length = QEXXMLSaveContext_LENGTH_OVERFLOW;
    context->failed = 1;
    return;
  }
  context->length += static_cast<uint32_t>(count);
}

}  // namespace

bool QEXXMLSaveContext_initialize(QEXXMLSaveContext *context) {
  QEXXMLLog_precondition("QEXXMLSaveContext_initialize", context == nullptr, return false);
  std::memset(context, 0, sizeof(*context));
  return true;
}

void QEXXMLSaveContext_vprint(QEXXMLSaveContext *context, const char *format, va_list ap) {
  QEXXMLLog_precondition("QEXXMLSaveContext_vprint", context == nullptr || format == nullptr, return);
  if (context->outputFile != nullptr) {
    addLength(context, std::vfprintf(context->outputFile, format, ap));
    return;
  }
  if (context->length == QEXXMLSaveContext_LENGTH_OVERFLOW) {
    return;
  }
  // One byte stays reserved for the terminator: with bufferSize 10, length 8 leaves room for one
  // character, and length 9 only counts.
  if (context->outputBuffer != nullptr && context->bufferSize > 0 &&
      static_cast<uint64_t>(context->length) + 1 < context->bufferSize) {
    va_list copy;
    // Formatting consumes a va_list, so this attempt uses a copy and ap stays usable for the
    // counting call below.
    va_copy(copy, ap);
    uint32_t room = context->bufferSize - context->length;
    int written = QEXOsapiUtility_vsnprintf(context->outputBuffer + context->length, room, format, copy);
    va_end(copy);
    if (written >= 0) {
      addLength(context, written);
      return;
    }
  }
  // No buffer, a full one, or a text that did not fit: count what the text needs.
  addLength(context, QEXOsapiUtility_vsnprintf(nullptr, 0, format, ap));
}

void QEXXMLSaveContext_print(QEXXMLSaveContext *context, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  QEXXMLSaveContext_vprint(context, format, ap);
  va_end(ap);
}

void QEXXMLSaveContext_indent(QEXXMLSaveContext *context) {
  QEXXMLLog_precondition("QEXXMLSaveContext_indent", context == nullptr, return);
  if (context->depth <= 0) {
    return;
  }
  if (context->depth > 0x7FFFFFFF / 4) {
    context->failed = 1;
    return;
  }
  // Depth 2 gives eight blanks. Width 0 would still print one, hence the early return for depth 0.
  QEXXMLSaveContext_print(context, "%*c", context->depth * 4, ' ');
}
