/*
 * Gives a topic query's selection its own heap copies of two strings and a parameter sequence.
 * Initialization must come before the first copy, which frees whatever the destination's pointers
 * hold.
 */
#include "presentation/reader/topic_query_selection.h"

#include <cstring>

#include "platform/heap.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_READER_QUEUE;

void freeString(char **s) {
  if (*s != nullptr) {
    QEXOsapiHeap_freeString(*s);
    *s = nullptr;
  }
}

// The old string is freed before source is read, so the two must not share memory. A null source
// succeeds and leaves null.
bool copyString(char **destination, const char *source, const char *method) {
  freeString(destination);
  if (source == nullptr) return true;
  const size_t length = std::strlen(source);
  if (QEXOsapiHeap_allocateString(destination, length) == nullptr) {
    PRES_logError(SUB, method, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(length));
    return false;
  }
  // The extra byte is the terminator: "abc" has length 3, and 4 bytes are copied.
  std::memcpy(*destination, source, length + 1);
  return true;
}

}  // namespace

void PRESTopicQuerySelection_initialize(PRESTopicQuerySelection *self) {
  self->filterClassName = nullptr;
  self->filterExpression = nullptr;
  PRESSequenceString_initialize(&self->filterParameters);
}

void PRESTopicQuerySelection_finalize(PRESTopicQuerySelection *self) {
  freeString(&self->filterClassName);
  freeString(&self->filterExpression);
  PRESSequenceString_finalize(&self->filterParameters);
}

int PRESTopicQuerySelection_copy(PRESTopicQuerySelection *destination, const PRESTopicQuerySelection *source) {
  const char *const METHOD = "PRESTopicQuerySelection_copy";
  // Stops at the first failure without rollback: if the expression fails, the class name is
  // already replaced while the parameters are still the old ones.
  if (!copyString(&destination->filterClassName, source->filterClassName, METHOD) ||
      !copyString(&destination->filterExpression, source->filterExpression, METHOD)) {
    return 0;
  }
  if (!PRESSequenceString_copy(&destination->filterParameters, &source->filterParameters)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy StringSeq");
    return 0;
  }
  return 1;
}
