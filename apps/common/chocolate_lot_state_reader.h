// The lot-state reader: receives ChocolateLotState samples from the topic "ChocolateLotState".
// Made for a station kind it reads the content-filtered topic "ContentFilter", which lets through
// the lots addressed to that station and every completed lot; made for INVALID_CONTROLLER (0) it
// reads the topic itself. Its user blocks on its wait set until data arrive and gets deep copies
// of the valid samples, which outlive the middleware's loan. Failures are thrown as texts.
//
// Ownership: the communicator stays the caller's; the data reader and the wait set are this
// object's, the topics the participant's. One thread uses the object.
#pragma once

#include <string>
#include <vector>

#include "apps/common/communicator.h"
#include "apps/common/dds_auto_type.h"
#include "apps/generated/chocolate_factory_support.h"
#include "korvane/dds_string_seq.h"
#include "korvane/object_condition.h"
#include "korvane/object_wait_set.h"

using ChocolateLotStateHolder = DdsAutoType<com::qex::pralinova::generated::ChocolateLotState,
                                            com::qex::pralinova::generated::ChocolateLotStateTypeSupport>;

class ChocolateLotStateReader {
 public:
  ChocolateLotStateReader(Communicator *communicator, DDSSubscriber *subscriber, const std::string &qosLibrary,
                          const std::string &qosProfile, com::qex::pralinova::generated::KeldraneKind kind);
  ChocolateLotStateReader(const ChocolateLotStateReader &) = delete;
  ChocolateLotStateReader &operator=(const ChocolateLotStateReader &) = delete;
  ~ChocolateLotStateReader();

  // Appends the lots already received, or else waits up to the wait time (10 s) for data and
  // appends what came; after a time-out the vector is unchanged.
  void WaitForChocolateLotUpdates(std::vector<ChocolateLotStateHolder> &lots);
  // Takes everything the reader holds and appends a copy of each valid sample; true when at least
  // one was appended.
  bool ProcessChocolateLot(std::vector<ChocolateLotStateHolder> &lots);

  // The longest wait for data (10 s unless changed); tests make it short.
  void SetWaitTimeout(const DDS_Duration_t &timeout) { waitTimeout = timeout; }

  com::qex::pralinova::generated::ChocolateLotStateDataReader *GetReader() { return reader; }

 private:
  Communicator *communicator = nullptr;
  com::qex::pralinova::generated::ChocolateLotStateDataReader *reader = nullptr;
  DDSWaitSet *waitSet = nullptr;
  DDSStatusCondition *condition = nullptr;
  DDS_StringSeq filterParameters;
  DDS_Duration_t waitTimeout{10, 0};
};
