// The XML forms of durations and GUIDs.
#include "api/base/api_log.h"
#include "korvane/dds_time.h"
#include "korvane/dds_xml_helper.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

}  // namespace

// Writes one element named tag_name with a sec and a nanosec child. The open and close tags must
// get the same name, or the element would not be closed. A null argument is logged and nothing is
// written, not even the open tag.
void DDS_Duration_save(const char *tag_name, const DDS_Duration_t *value, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_Duration_save", tag_name == (0) || value == (0) || dst == (0), return);
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_OPEN, dst);
  // Each half is tested on its own, so a name may stand beside a number: infinite seconds with
  // nanosec 0 give DURATION_INFINITE_SEC and 0.
  if (value->sec == DDS_DURATION_INFINITE_SEC) {
    DDS_XMLHelper_save_string("sec", "DURATION_INFINITE_SEC", dst);
  } else {
    DDS_XMLHelper_save_long("sec", value->sec, dst);
  }
  if (value->nanosec == DDS_DURATION_INFINITE_NSEC) {
    DDS_XMLHelper_save_string("nanosec", "DURATION_INFINITE_NSEC", dst);
  } else {
    DDS_XMLHelper_save_unsigned_long("nanosec", value->nanosec, dst);
  }
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_CLOSE, dst);
}

void DDS_GUID_save(const char *tag_name, const DDS_GUID_t *value, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_GUID_save", tag_name == (0) || value == (0) || dst == (0), return);
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_OPEN, dst);
  // The automatic GUID is written by name; other values go out as octets, the array's own size
  // giving the count.
  if (DDS_GUID_equals(value, &DDS_GUID_AUTO)) {
    DDS_XMLHelper_save_string("value", "GUID_AUTO", dst);
  } else {
    DDS_XMLHelper_save_octet_array("value", value->value, static_cast<DDS_Long>(sizeof(value->value)), dst);
  }
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_CLOSE, dst);
}
