// The lot-state writer: publishes ChocolateLotState samples on the topic "ChocolateLotState"
// through one typed writer made from a QoS profile, and unregisters their instances (each one a
// lot at one station: lotID with controller). Failures are thrown as texts.
//
// Ownership: the communicator stays the caller's; the data writer is this object's and goes with
// it, the topic with the participant.
#pragma once

#include <string>

#include "apps/common/communicator.h"
#include "apps/generated/chocolate_factory_support.h"

class ChocolateLotStateWriter {
 public:
  // Finds or creates the topic and creates the writer on the publisher (which must be valid).
  ChocolateLotStateWriter(Communicator *communicator, DDSPublisher *publisher, const std::string &qosLibrary,
                          const std::string &qosProfile);
  ChocolateLotStateWriter(const ChocolateLotStateWriter &) = delete;
  ChocolateLotStateWriter &operator=(const ChocolateLotStateWriter &) = delete;
  ~ChocolateLotStateWriter();

  // Writes the lot state; its instance is found or registered from its key.
  void PublishLotState(const com::qex::pralinova::generated::ChocolateLotState &lotState);
  // Unregisters the lot state's instance. An instance this writer does not hold (a completed lot
  // this station never had) is none of its business: the call returns without a word.
  void UnregisterLotState(const com::qex::pralinova::generated::ChocolateLotState &lotState);

  com::qex::pralinova::generated::ChocolateLotStateDataWriter *GetWriter() { return writer; }

 private:
  Communicator *communicator = nullptr;
  com::qex::pralinova::generated::ChocolateLotStateDataWriter *writer = nullptr;
};
