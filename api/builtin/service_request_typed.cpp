// The typed reader, writer and type support of the service request.
#include "api/builtin/typed_endpoints.h"
#include "api/seq/service_request_seq.h"
#include "korvane/dds_service_request_endpoints.h"

namespace {
struct ServiceRequestReaderTraits {
  using Reader = DDS_ServiceRequestDataReader;
  using Sample = DDS_ServiceRequest;
  using Seq = DDS_ServiceRequestSeq;
  static constexpr const char *kTypeName = "DDS_ServiceRequest";
  static constexpr const TDataReaderLogNames *kLogNames = &kTDataReaderLogNames;
  static constexpr bool kNextSampleIsText = false;
  DDS_TYPED_SEQUENCE_TRAITS(DDS_ServiceRequestSeq)
};

struct ServiceRequestWriterTraits {
  using Writer = DDS_ServiceRequestDataWriter;
  using Sample = DDS_ServiceRequest;
  static constexpr const char *kTypeName = "DDS_ServiceRequest";
};

struct ServiceRequestSupportTraits {
  DDS_TYPED_TYPE_SUPPORT_TRAITS(DDS_ServiceRequest)
};
}  // namespace

DDS_TYPED_DATA_READER_DEFINE_COMMON(DDS_ServiceRequestDataReader, ServiceRequestReaderTraits)
DDS_TYPED_DATA_READER_REMOTE_WRITER_QUEUE_DEFINE(DDS_ServiceRequestDataReader, ServiceRequestReaderTraits)
DDS_TYPED_DATA_WRITER_DEFINE(DDS_ServiceRequestDataWriter, ServiceRequestWriterTraits)
DDS_TYPED_TYPE_SUPPORT_DEFINE(DDS_ServiceRequestTypeSupport, ServiceRequestSupportTraits)
