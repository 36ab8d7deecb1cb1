// The typed reader, writer and type support of the service request ("DDS_ServiceRequest"), on
// which the participant's service-request channel runs. Registration and the type name are in
// korvane/dds_builtin_message_type_support.h.
#pragma once

#include "korvane/dds_builtin_message_type_support.h"
#include "korvane/dds_service_request.h"
#include "korvane/dds_typed_endpoints.h"

DDS_TYPED_DATA_READER_DECLARE(DDS_ServiceRequestDataReader, DDS_ServiceRequest, DDS_ServiceRequestSeq);
DDS_TYPED_DATA_READER_REMOTE_WRITER_QUEUE_DECLARE(DDS_ServiceRequestDataReader, DDS_ServiceRequest);
DDS_TYPED_DATA_WRITER_DECLARE(DDS_ServiceRequestDataWriter, DDS_ServiceRequest);
DDS_TYPED_TYPE_SUPPORT_DECLARE(DDS_ServiceRequestTypeSupport, DDS_ServiceRequest);
