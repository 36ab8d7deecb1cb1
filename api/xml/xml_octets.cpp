/*
 * Turns a comma-separated text into octets, for a fixed array or for a sequence. Both readers copy
 * the text into a stack buffer, cut off one item at a time and convert it through itemOctet, which
 * reports success apart from errors that the context already carried. The array reader stores as
 * it goes, while the sequence reader gathers the octets first and changes its destination once the
 * whole text has been read.
 */
#include "api/xml/xml_octets.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/xml/xml_qos_values.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// Working buffer of the item list: the longest accepted text and its terminator.
constexpr size_t kTextBufferSize = DDS_XMLQOS_OCTET_TEXT_MAX_LENGTH + 1;
// 2047 characters hold at most 1024 items; the octet buffer is sized as the text buffer anyway.
constexpr size_t kOctetBufferSize = kTextBufferSize;

// One item as a symbolic integer; its low octet on success.
bool itemOctet(const char *item, DDS_Octet *octet, DDS_XMLContext *context) {
  DDS_Long value = 0;
  // An error left by an earlier element must not make this item look bad. The flag is set aside
  // and cleared so that it reflects this conversion alone. It is put back on success and becomes 1
  // on failure. The low eight bits are kept, so 300 (0x12C) gives 44 and -1 gives 255.
  int32_t before = context->error;
  context->error = 0;
  DDS_XMLHelper_str_to_int(&value, item, context);
  bool ok = context->error == 0;
  context->error = ok ? before : 1;
  *octet = static_cast<DDS_Octet>(static_cast<uint32_t>(value) & 0xFFu);
  return ok;
}

}  // namespace

void DDS_XMLQos_onEndOctetArrayElement(DDS_XMLQos *self, DDS_Long length, DDS_Octet *array, const char *tag_name,
                                       const char *element_text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndOctetArrayElement";
  (void)self;
  (void)tag_name;
  DDSLog_precondition(kSubmodule, METHOD_NAME, context == nullptr, return);
  DDSLog_precondition(kSubmodule, METHOD_NAME, element_text == nullptr, context->error = 1; return);
  DDSLog_precondition(kSubmodule, METHOD_NAME, length < 0, context->error = 1; return);
  DDSLog_precondition(kSubmodule, METHOD_NAME, array == nullptr && length > 0, context->error = 1; return);

  // 2047 characters and the terminator just fill the buffer, while 2048 characters are refused.
  // This has to come before the copy below.
  if (std::strlen(element_text) >= kTextBufferSize) {
    DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "octet array too long");
    return;
  }
  char buffer[kTextBufferSize];
  std::memcpy(buffer, element_text, std::strlen(element_text) + 1);

  DDS_Long stored = 0;
  // An empty text counts as no items, not as one empty item.
  char *item = buffer[0] != '\0' ? buffer : nullptr;
  while (item != nullptr && stored < length) {
    // The separator works in place on the writable buffer, so next must be taken before item is
    // converted as a single value.
    char *next = DDS_XMLHelper_separateFirstElementFromCommaSeparatedlist(item);
    DDS_Octet octet = 0;
    if (!itemOctet(item, &octet, context)) {
      return;
    }
    array[stored++] = octet;
    item = next;
  }
  // With length 4 and the text "1,2", stored ends at 2 and the error is reported. A length of 0
  // passes.
  if (stored < length) {
    DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "unexpected array size");
  }
}

void DDS_XMLQos_onEndOctetSequenceElement(DDS_XMLQos *self, DDS_OctetSeq *sequence, const char *tag_name,
                                          const char *element_text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndOctetSequenceElement";
  (void)self;
  (void)tag_name;
  DDSLog_precondition(kSubmodule, METHOD_NAME, context == nullptr, return);
  DDSLog_precondition(kSubmodule, METHOD_NAME, element_text == nullptr, context->error = 1; return);
  DDSLog_precondition(kSubmodule, METHOD_NAME, sequence == nullptr, context->error = 1; return);

  if (std::strlen(element_text) >= kTextBufferSize) {
    DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "octet sequence too long");
    return;
  }
  char buffer[kTextBufferSize];
  std::memcpy(buffer, element_text, std::strlen(element_text) + 1);

  DDS_Octet octets[kOctetBufferSize];
  DDS_Long count = 0;
  char *item = buffer[0] != '\0' ? buffer : nullptr;
  while (item != nullptr && static_cast<size_t>(count) < kOctetBufferSize) {
    char *next = DDS_XMLHelper_separateFirstElementFromCommaSeparatedlist(item);
    // A failed item may still write octets[count], but that is the local array, and count has not
    // moved.
    if (!itemOctet(item, &octets[count], context)) {
      return;
    }
    ++count;
    item = next;
  }

  // The maximum is set first because a sequence's length cannot exceed it.
  if (!DDS_OctetSeq_set_maximum(sequence, count)) {
    DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "failed to set sequence maximum");
    return;
  }
  if (!DDS_OctetSeq_set_length(sequence, count)) {
    DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "failed to set sequence length");
    return;
  }
  if (!DDS_OctetSeq_from_array(sequence, octets, count)) {
    DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "failed to copy sequence from array");
  }
}
