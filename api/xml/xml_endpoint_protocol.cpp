// The protocol policies of data readers and data writers: the virtual GUID, the RTPS object id,
// the per-endpoint switches and, through the settings readers, the reliable protocol settings.
#include <cstdint>

#include "api/base/api_log.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_octets.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "api/xml/xml_reliable_protocol.h"
#include "containers/string.h"
#include "korvane/dds_xml_helper.h"
#include "platform/string_utility.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// Member kinds of the two containers of a writer's protocol, as the start-tag reader records them.
constexpr int32_t kInitialVirtualSequenceNumber = 13;
constexpr int32_t kVirtualGuid = 14;

constexpr DDS_Long kGuidLength = 16;

bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

struct BooleanMember {
  const char *tag;
  DDS_Boolean *field;
};

bool readBoolean(const BooleanMember *members, size_t count, const char *tag, const char *text,
                 DDS_XMLContext *context) {
  for (size_t i = 0; i < count; ++i) {
    if (tagIs(tag, members[i].tag)) {
      DDS_XMLHelper_str_to_boolean(members[i].field, text, context);
      return true;
    }
  }
  return false;
}

// The value of a virtual GUID: the automatic GUID's words, else sixteen octets.
void readGuid(DDS_XMLQos *self, DDS_GUID_t *guid, const char *tag, const char *text, DDS_XMLContext *context) {
  if (tagIs(text, "DDS_GUID_AUTO") || tagIs(text, "GUID_AUTO")) {
    DDS_GUID_copy(guid, &DDS_GUID_AUTO);
    return;
  }
  DDS_XMLQos_onEndOctetArrayElement(self, kGuidLength, guid->value, tag, text, context);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The low word of a sequence number: a number in the unsigned form (a negative one modulo 2^32,
// so that every saved low word reads back), a word in the symbolic integer form
// (LENGTH_UNLIMITED gives 4294967295). True when it converted.
bool readLowWord(const char *text, DDS_UnsignedLong *low, DDS_XMLContext *context) {
  const int32_t errorBefore = context->error;
  context->error = 0;
  const char *p = text;
  while (isSpace(*p)) ++p;
  const bool number = (*p >= '0' && *p <= '9') || *p == '+' || *p == '-';
  if (number) {
    DDS_XMLHelper_str_to_unsigned_int(low, text, context);
  } else {
    DDS_Long word = 0;
    DDS_XMLHelper_str_to_int(&word, text, context);
    *low = static_cast<DDS_UnsignedLong>(word);
  }
  const bool converted = context->error == 0;
  if (errorBefore != 0) {
    context->error = errorBefore;
  }
  return converted;
}

// The high word: the symbolic integer form. True when it converted.
bool readHighWord(const char *text, DDS_Long *high, DDS_XMLContext *context) {
  const int32_t errorBefore = context->error;
  context->error = 0;
  DDS_XMLHelper_str_to_int(high, text, context);
  const bool converted = context->error == 0;
  if (errorBefore != 0) {
    context->error = errorBefore;
  }
  return converted;
}

}  // namespace

void DDS_XMLQos_onEndDataReaderProtocolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                               DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndDataReaderProtocolElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr ||
                                                   context == nullptr,
                      return);
  if (self->qosKind != DDS_XML_DATAREADER_QOS) {
    return;
  }
  DDS_DataReaderProtocolQosPolicy *protocol = &self->qos.reader.protocol;

  if (tagIs(tag, "value")) {
    // Whatever element encloses it: the reader's protocol has no other value.
    readGuid(self, &protocol->virtual_guid, tag, text, context);
    return;
  }
  if (tagIs(tag, "rtps_object_id")) {
    DDS_XMLHelper_str_to_unsigned_int(&protocol->rtps_object_id, text, context);
    return;
  }
  const BooleanMember switches[] = {
      {"disable_positive_acks", &protocol->disable_positive_acks},
      {"expects_inline_qos", &protocol->expects_inline_qos},
      {"propagate_dispose_of_unregistered_instances", &protocol->propagate_dispose_of_unregistered_instances},
      {"propagate_unregister_of_disposed_instances", &protocol->propagate_unregister_of_disposed_instances},
  };
  if (readBoolean(switches, sizeof(switches) / sizeof(switches[0]), tag, text, context)) {
    return;
  }
  if (DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(self, &protocol->rtps_reliable_reader, tag, text,
                                                        "rtps_reliable_reader", context) != 0) {
    return;
  }
  const BooleanMember vendorSpecific = {"vendor_specific_entity", &protocol->vendor_specific_entity};
  readBoolean(&vendorSpecific, 1, tag, text, context);
}

void DDS_XMLQos_onEndDataWriterProtocolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                               DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndDataWriterProtocolElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr ||
                                                   context == nullptr,
                      return);
  if (self->qosKind != DDS_XML_DATAWRITER_QOS) {
    return;
  }
  DDS_DataWriterProtocolQosPolicy *protocol = &self->qos.writer.protocol;

  if (tagIs(tag, "rtps_object_id")) {
    DDS_XMLHelper_str_to_unsigned_int(&protocol->rtps_object_id, text, context);
    return;
  }
  const BooleanMember switches[] = {
      {"push_on_write", &protocol->push_on_write},
      {"disable_positive_acks", &protocol->disable_positive_acks},
      {"disable_inline_keyhash", &protocol->disable_inline_keyhash},
      {"serialize_key_with_dispose", &protocol->serialize_key_with_dispose},
      {"propagate_app_ack_with_no_response", &protocol->propagate_app_ack_with_no_response},
  };
  if (readBoolean(switches, sizeof(switches) / sizeof(switches[0]), tag, text, context)) {
    return;
  }
  if (DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(self, &protocol->rtps_reliable_writer, tag, text,
                                                        "rtps_reliable_writer", context) != 0) {
    return;
  }
  const BooleanMember vendorSpecific = {"vendor_specific_entity", &protocol->vendor_specific_entity};
  if (readBoolean(&vendorSpecific, 1, tag, text, context)) {
    return;
  }

  const bool isHigh = tagIs(tag, "high");
  if (isHigh || tagIs(tag, "low")) {
    DDSLog_precondition(kSubmodule, METHOD_NAME, self->_depth < 2, context->error = 1; return);
    DDS_Long high = 0;
    DDS_UnsignedLong low = 0;
    if (!(isHigh ? readHighWord(text, &high, context) : readLowWord(text, &low, context))) {
      return;
    }
    if (DDS_XMLQos_memberKindAtI(self, self->_depth) != kInitialVirtualSequenceNumber) {
      DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "field does not exist in qos policy");
      return;
    }
    if (isHigh) {
      protocol->initial_virtual_sequence_number.high = high;
    } else {
      protocol->initial_virtual_sequence_number.low = low;
    }
    return;
  }

  if (tagIs(tag, "value")) {
    DDSLog_precondition(kSubmodule, METHOD_NAME, self->_depth < 2, context->error = 1; return);
    switch (DDS_XMLQos_memberKindAtI(self, self->_depth)) {
      case kInitialVirtualSequenceNumber: {
        if (tagIs(text, "AUTO_SEQUENCE_NUMBER")) {
          // Keeps what the policy holds: the automatic number or the base QoS's.
          return;
        }
        uint64_t number = 0;
        if (!QEXOsapiUtility_strToUnsignedLongLong(text, &number, 0)) {
          DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "unsigned long long expected");
          return;
        }
        protocol->initial_virtual_sequence_number.high = static_cast<DDS_Long>(static_cast<uint32_t>(number >> 32));
        protocol->initial_virtual_sequence_number.low = static_cast<DDS_UnsignedLong>(number & 0xFFFFFFFFu);
        return;
      }
      case kVirtualGuid:
        readGuid(self, &protocol->virtual_guid, tag, text, context);
        return;
      default:
        DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "field does not exist in qos policy");
        return;
    }
  }
  // Container end tags and the members only a reader's protocol has change nothing.
}
