/*
 * Folds the patterns written after MATCH and those in the single optional parameter into one
 * quoted list, and cuts the expression down to its left side plus "%0". Inputs are checked first,
 * then both result strings are built in fresh memory, and only then is the output sequence
 * touched. Failures after an allocation therefore just free the local strings.
 */
#include "api/filter/sql_string_match.h"

#include <cstring>

#include "api/base/api_log.h"
#include "korvane/dds_string.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SQL_FILTER;
constexpr const char *METHOD = "DDS_StringMatchFilter_adjust_parametersI";
constexpr char kMatch[] = " MATCH ";
// Excludes the terminating zero, so the length is 7 and includes both spaces.
constexpr size_t kMatchLength = sizeof kMatch - 1;

// A borrowed slice of the caller's text; it is not zero-terminated at length, so it must be copied
// by count.
struct Span {
  const char *text;
  size_t length;
};

// The pattern text of an operand or a parameter: nothing for an empty text or a bare pair of
// quotes; else the text, less its first and last character when it opens with a quote. A lone
// quote character holds no pattern.
Span patternText(const char *text) {
  if (text == nullptr) {
    return {"", 0};
  }
  const size_t length = std::strlen(text);
  if (length == 0 || std::strcmp(text, "''") == 0 || std::strcmp(text, "\"\"") == 0) {
    return {text, 0};
  }
  if (text[0] == '\'' || text[0] == '"') {
    // Without this test, length - 2 would wrap around for a lone quote, since size_t is unsigned.
    if (length < 2) {
      return {text, 0};
    }
    return {text + 1, length - 2};
  }
  return {text, length};
}

}  // namespace

int DDS_StringMatchFilter_adjust_parametersI(const char *filter_expression, const DDS_StringSeq *filter_parameters,
                                             char **new_expression, DDS_StringSeq *new_parameters) {
  // Cleared ahead of the checks so that every later error return leaves it null.
  if (new_expression != nullptr) {
    *new_expression = nullptr;
  }
  DDSLog_checkParameter(SUB, METHOD, filter_expression == nullptr, "filter_expression", return 1);
  DDSLog_checkParameter(SUB, METHOD, filter_parameters == nullptr, "filter_parameters", return 1);
  DDSLog_checkParameter(SUB, METHOD, new_expression == nullptr, "new_expression", return 1);
  DDSLog_checkParameter(SUB, METHOD, new_parameters == nullptr, "new_parameters", return 1);
  // The sequence API reads through non-const pointers; nothing below writes the caller's sequence.
  auto *given = const_cast<DDS_StringSeq *>(filter_parameters);
  const DDS_Long count = DDS_StringSeq_get_length(given);
  DDSLog_checkParameter(SUB, METHOD, count > 1, "too many filter_parameters", return 1);
  // The old element is freed and replaced by an allocated string below, so the sequence has to own
  // its strings.
  DDSLog_checkParameter(SUB, METHOD, !DDS_StringSeq_has_ownership(new_parameters), "new_parameters", return 1);

  const char *match = std::strstr(filter_expression, kMatch);
  DDSLog_checkParameter(SUB, METHOD, match == nullptr, "filter_expression", return 1);
  const size_t prefixLength = static_cast<size_t>(match - filter_expression) + kMatchLength;

  const char *operand = match + kMatchLength;
  while (*operand == ' ') {
    ++operand;
  }
  // Skipping "%0" leaves an empty operand when nothing follows it; the list then comes from the
  // parameter alone.
  if (*operand == '%') {
    DDSLog_checkParameter(SUB, METHOD, operand[1] != '0', "parameter index out of range", return 1);
    operand += 2;
  }

  char *expression = DDS_String_alloc(prefixLength + 2);
  if (expression == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "DDS_String_alloc");
    return 1;
  }
  std::memcpy(expression, filter_expression, prefixLength);
  // Three bytes, because the terminating zero is copied too.
  std::memcpy(expression + prefixLength, "%0", 3);

  const Span fromExpression = patternText(operand);
  const Span fromParameter = patternText(count == 1 ? *DDS_StringSeq_get_reference(given, 0) : nullptr);
  const bool comma = fromExpression.length > 0 && fromParameter.length > 0;
  // The 2 counts the quotes: operand 'a' and parameter 'b' give 2 + 1 + 1 + 1 = 5, the length of
  // 'a,b'. With no patterns at all the list is just the two quotes.
  const size_t listLength = 2 + fromExpression.length + (comma ? 1 : 0) + fromParameter.length;
  char *list = DDS_String_alloc(listLength);
  if (list == nullptr) {
    DDS_String_free(expression);
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "DDS_String_alloc");
    return 1;
  }
  char *at = list;
  *at++ = '\'';
  std::memcpy(at, fromExpression.text, fromExpression.length);
  at += fromExpression.length;
  if (comma) {
    *at++ = ',';
  }
  std::memcpy(at, fromParameter.text, fromParameter.length);
  at += fromParameter.length;
  *at++ = '\'';
  *at = '\0';

  if (!DDS_StringSeq_ensure_length(new_parameters, 1, 1)) {
    DDS_String_free(list);
    DDS_String_free(expression);
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "DDD_StringSeq_insure_length");
    return 1;
  }
  char **slot = DDS_StringSeq_get_reference(new_parameters, 0);
  // Ownership moves here: the sequence takes the list and the caller takes the expression, so
  // neither is freed on success.
  DDS_String_free(*slot);
  *slot = list;
  *new_expression = expression;
  return 0;
}
