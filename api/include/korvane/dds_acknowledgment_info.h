// What a data writer's on_application_acknowledgment callback receives: the acknowledging reader,
// the identity of the acknowledged sample, the sample's cookie and the reader's response data.
// The cookie and the response octets are lent for the duration of the callback only; a callback
// that wants to keep them copies them.
#pragma once

#include "korvane/dds_cookie.h"
#include "korvane/dds_status.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_AcknowledgmentInfo {
  DDS_InstanceHandle_t subscription_handle = DDS_HANDLE_NIL;
  DDS_SampleIdentity_t sample_identity;
  DDS_Cookie_t cookie;
  DDS_Boolean valid_response_data = DDS_BOOLEAN_FALSE;
  DDS_AckResponseData_t response_data;

  DDS_AcknowledgmentInfo() = default;
  DDS_AcknowledgmentInfo(const DDS_AcknowledgmentInfo &) = delete;
  DDS_AcknowledgmentInfo &operator=(const DDS_AcknowledgmentInfo &) = delete;
};
