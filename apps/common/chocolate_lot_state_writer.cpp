/*
 * Publishes lot states through one typed DDS writer and unregisters their instances. The
 * constructor reuses the participant's topic if there is one, so a reader and a writer can share
 * it in either order of creation. Writing and unregistering both turn a middleware error into a
 * thrown text. The object must be destroyed before its communicator, which deletes everything the
 * participant contains.
 */
#include "apps/common/chocolate_lot_state_writer.h"

#include <sstream>

#include "korvane/dds_time.h"

using com::qex::pralinova::generated::ChocolateLotState;
using com::qex::pralinova::generated::ChocolateLotStateDataWriter;

namespace {

[[noreturn]] void ThrowText(const char *first, const char *second = "") {
  std::stringstream errss;
  errss << first << second;
  throw errss.str();
}

}  // namespace

ChocolateLotStateWriter::ChocolateLotStateWriter(Communicator *comm, DDSPublisher *publisher,
                                                 const std::string &qosLibrary, const std::string &qosProfile) {
  if (comm == nullptr) {
    ThrowText("ChocolateLotStateWriter(): Bad parameter communicator");
  }
  writer = nullptr;
  communicator = comm;
  DDSDomainParticipant *participant = communicator->GetParticipant();
  if (participant == nullptr) {
    ThrowText("ChocolateLotStateWriter(): participant has not been created");
  }
  // The lookup comes first because CreateTopic throws when the name is already taken.
  DDSTopicDescription *description = participant->lookup_topicdescription("ChocolateLotState");
  DDSTopic *topic = description != nullptr ? DDSTopic::narrow(description) : nullptr;
  if (topic == nullptr) {
    topic = communicator->CreateTopic<ChocolateLotState>("ChocolateLotState");
  }
  DDSDataWriter *untyped = publisher->create_datawriter_with_profile(topic, qosLibrary.c_str(), qosProfile.c_str(),
                                                                     nullptr, DDS_STATUS_MASK_NONE);
  writer = ChocolateLotStateDataWriter::narrow(untyped);
  if (writer == nullptr) {
    ThrowText("ChocolateLotStateWriter(): failure to create writer. ", "Inconsistent Qos?");
  }
}

ChocolateLotStateWriter::~ChocolateLotStateWriter() {
  if (writer == nullptr) {
    return;
  }
  // Only the publisher that made a writer can delete it; it is read back from the writer because
  // this object does not store it.
  DDSPublisher *publisher = writer->get_publisher();
  if (publisher != nullptr) {
    (void)publisher->delete_datawriter(writer);
  }
}

void ChocolateLotStateWriter::PublishLotState(const ChocolateLotState &lotState) {
  // Any result but OK throws, so a write that timed out gives this same text.
  if (writer->write(lotState, DDS_HANDLE_NIL) != DDS_RETCODE_OK) {
    ThrowText("Write failure - resource limits hit?");
  }
}

void ChocolateLotStateWriter::UnregisterLotState(const ChocolateLotState &lotState) {
  // The lookup goes by the key fields, lotID and controller, so the caller puts its own station in
  // controller first. A completed lot that arrives with another station's controller would
  // otherwise not find the instance written here.
  const DDS_InstanceHandle_t handle = writer->lookup_instance(lotState);
  // Every station gets every completed lot, also those it never processed: their instance is not
  // this writer's, and unregistering it would only fail.
  if (!handle.isValid) {
    return;
  }
  if (writer->unregister_instance(lotState, handle) != DDS_RETCODE_OK) {
    ThrowText("Write failure - resource limits hit?");
  }
}
