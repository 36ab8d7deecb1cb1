// Test helper: a QoS element object of one kind, outside any document, whose QoS starts at the
// kind's defaults, for calling policy-element handlers directly with a chosen element path.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "api/xml/xml_qos.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_topic_qos.h"

namespace korvane::test {

class HandlerQos {
 public:
  explicit HandlerQos(DDS_XMLQosKind kind) : object_(std::make_unique<DDS_XMLQos>()) {
    object_->qosKind = kind;
    object_->_depth = 1;
    switch (kind) {
      case DDS_XML_TOPIC_QOS:
        new (&object_->qos.topic) DDS_TopicQos();
        EXPECT_EQ(DDS_TopicQos_initialize(&object_->qos.topic), DDS_RETCODE_OK);
        break;
      case DDS_XML_DATAWRITER_QOS:
        new (&object_->qos.writer) DDS_DataWriterQos();
        EXPECT_EQ(DDS_DataWriterQos_initialize(&object_->qos.writer), DDS_RETCODE_OK);
        break;
      case DDS_XML_DATAREADER_QOS:
        new (&object_->qos.reader) DDS_DataReaderQos();
        EXPECT_EQ(DDS_DataReaderQos_initialize(&object_->qos.reader), DDS_RETCODE_OK);
        break;
      default:
        ADD_FAILURE() << "kind " << kind << " is not one of the fixture's";
    }
  }
  ~HandlerQos() {
    switch (object_->qosKind) {
      case DDS_XML_TOPIC_QOS:
        DDS_TopicQos_finalize(&object_->qos.topic);
        object_->qos.topic.~DDS_TopicQos();
        break;
      case DDS_XML_DATAWRITER_QOS:
        DDS_DataWriterQos_finalize(&object_->qos.writer);
        object_->qos.writer.~DDS_DataWriterQos();
        break;
      case DDS_XML_DATAREADER_QOS:
        DDS_DataReaderQos_finalize(&object_->qos.reader);
        object_->qos.reader.~DDS_DataReaderQos();
        break;
      default:
        break;
    }
  }
  HandlerQos(const HandlerQos &) = delete;
  HandlerQos &operator=(const HandlerQos &) = delete;

  DDS_XMLQos *get() { return object_.get(); }
  // Puts the closing member at depth + 1 inside an element of enclosingKind at depth (the policy
  // element is depth 1), as the end-tag reader leaves the path before a handler runs.
  void at(int32_t depth, int32_t enclosingKind) {
    object_->_depth = depth;
    for (int32_t &k : object_->_memberKinds) k = 0;
    if (depth >= 2 && depth - 2 < DDS_XMLQos_MEMBER_KIND_COUNT) {
      object_->_memberKinds[depth - 2] = enclosingKind;
    }
  }

 private:
  std::unique_ptr<DDS_XMLQos> object_;
};

}  // namespace korvane::test
