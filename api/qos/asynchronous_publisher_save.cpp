// The asynchronous publisher's XML form, apart from its other operations: it is the one part that
// needs the thread settings' save.
#include "api/qos/publication_qos_policies.h"
#include "api/qos/qos_policy.h"
#include "korvane/dds_xml_helper.h"

// Writes the values in full whatever base holds, since base is not consulted; a value equal to the
// default is therefore written as well.
void DDS_AsynchronousPublisherQosPolicy_save(const DDS_AsynchronousPublisherQosPolicy *self,
                                             const DDS_AsynchronousPublisherQosPolicy *base, QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_AsynchronousPublisherQosPolicy_save";
  (void)base;
  // On false the function returns at once, so self is not read when null and no closing tag is
  // written.
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, "(self == (0) || dst == (0))",
                                "asynchronous_publisher", dst)) {
    return;
  }
  DDS_XMLHelper_save_bool("disable_asynchronous_write", self->disable_asynchronous_write, dst);
  DDS_ThreadSettings_save("thread", &self->thread, dst);
  DDS_XMLHelper_save_bool("disable_asynchronous_batch", self->disable_asynchronous_batch, dst);
  DDS_ThreadSettings_save("asynchronous_batch_thread", &self->asynchronous_batch_thread, dst);
  DDS_XMLHelper_save_bool("disable_topic_query_publication", self->disable_topic_query_publication, dst);
  DDS_ThreadSettings_save("topic_query_publication_thread", &self->topic_query_publication_thread, dst);
  // The name must match the one given to the opening call, or the element would not be well
  // formed.
  DDS_QosPolicy_save_closeI("asynchronous_publisher", dst);
}
