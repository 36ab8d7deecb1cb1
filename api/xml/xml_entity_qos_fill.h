// How the configuration elements that describe entities (topic, publisher, subscriber, data
// writer, data reader) answer their QoS: the element's own QoS element when it has one, else the
// default QoS of the document's default profile, else the built-in defaults.
#pragma once

#include "api/base/api_log.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/xml/xml_dds.h"
#include "korvane/dds_log.h"
#include "korvane/dds_xml_object.h"
#include "platform/log.h"
#include "xml/object.h"
#include "xml/parser.h"

struct DDS_XMLQos;

// "%s: Default QoS profile will be used for entity %s\n" (function, element's qualified name).
extern const QEXLogMessage DDS_XML_LOG_DEFAULT_PROFILE_USED_ss;

template <typename Qos>
struct DDS_XMLEntityQosOps;

#define DDS_XML_ENTITY_QOS_OPS(QOS)                                                          \
  template <>                                                                                \
  struct DDS_XMLEntityQosOps<DDS_##QOS> {                                                    \
    static DDS_ReturnCode_t finalize(DDS_##QOS *q) { return DDS_##QOS##_finalize(q); }       \
    static DDS_ReturnCode_t initialize(DDS_##QOS *q) { return DDS_##QOS##_initialize(q); }   \
    static void getDefault(DDS_##QOS *q) { DDS_##QOS##_get_defaultI(q); }                    \
    static DDS_ReturnCode_t copy(DDS_##QOS *out, const DDS_##QOS *in) { return DDS_##QOS##_copy(out, in); } \
  };
DDS_XML_ENTITY_QOS_OPS(TopicQos)
DDS_XML_ENTITY_QOS_OPS(PublisherQos)
DDS_XML_ENTITY_QOS_OPS(SubscriberQos)
DDS_XML_ENTITY_QOS_OPS(DataWriterQos)
DDS_XML_ENTITY_QOS_OPS(DataReaderQos)
#undef DDS_XML_ENTITY_QOS_OPS

// The root of element's tree when it is a "dds" root, else null.
inline DDS_XMLDds *DDS_XMLEntityQos_documentRootI(DDS_XMLObject *element) {
  DDS_XMLObject *root = QEXXMLObject_getRoot(element);
  return root != nullptr ? DDS_XMLDds_narrowI(root) : nullptr;
}

// Fills out from source. fromDocument says that source is the document's default (null when the
// document has none: out is then reset to the built-in defaults, without a message; otherwise
// the default-profile warning names element). A failed copy logs copyMessage with copyText.
template <typename Qos>
DDS_Boolean DDS_XMLEntityQos_fillI(const char *method, DDS_XMLObject *element, const Qos *source, bool fromDocument,
                                   Qos *out, const QEXLogMessage *copyMessage, const char *copyText) {
  using Ops = DDS_XMLEntityQosOps<Qos>;
  constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
  if (fromDocument && source == nullptr) {
    Ops::finalize(out);
    if (Ops::initialize(out) != DDS_RETCODE_OK) {
      DDSLog_error(kSubmodule, method, &QEX_LOG_INIT_FAILURE_s, "built-in default QoS");
      return 0;
    }
    Ops::getDefault(out);
    return 1;
  }
  if (fromDocument) {
    const char *qualified = QEXXMLObject_getFullyQualifiedName(element);
    DDSLog_warning(kSubmodule, method, &DDS_XML_LOG_DEFAULT_PROFILE_USED_ss, method,
                   qualified != nullptr ? qualified : "");
  }
  if (Ops::copy(out, source) != DDS_RETCODE_OK) {
    DDSLog_error(kSubmodule, method, copyMessage, copyText);
    return 0;
  }
  return 1;
}

// An element's QoS into out: from ownQos (the element's own QoS element, or null when it has
// none) through ownSource, which gives null (after getText's message) when that element holds
// no QoS; else from the document's default, which documentDefault gives from the root.
template <typename Qos, typename OwnSource, typename DocumentDefault>
DDS_Boolean DDS_XMLEntityQos_getI(const char *method, DDS_XMLObject *element, DDS_XMLObject *ownQos,
                                  OwnSource ownSource, DocumentDefault documentDefault, Qos *out,
                                  const QEXLogMessage *copyMessage, const char *getText, const char *copyText) {
  constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
  if (ownQos != nullptr) {
    const Qos *source = ownSource(reinterpret_cast<DDS_XMLQos *>(ownQos));
    if (source == nullptr) {
      DDSLog_error(kSubmodule, method, &QEX_LOG_GET_FAILURE_s, getText);
      return 0;
    }
    return DDS_XMLEntityQos_fillI(method, element, source, false, out, copyMessage, copyText);
  }
  DDS_XMLDds *root = DDS_XMLEntityQos_documentRootI(element);
  const Qos *source = root != nullptr ? documentDefault(root) : nullptr;
  return DDS_XMLEntityQos_fillI(method, element, source, true, out, copyMessage, copyText);
}
