/*
 * Receives lot states by combining a DDS data reader with a wait set. The constructor finds or
 * creates the topic, puts a content filter over it for a station kind, and attaches the reader's
 * status condition to the wait set. A wait first takes what is already there and blocks only if
 * that gave no valid sample, then takes again. Each take is a loan that is copied from and given
 * back before the next one. The object must be destroyed before its communicator, because its
 * destructor still calls the reader and its subscriber.
 */
#include "apps/common/chocolate_lot_state_reader.h"

#include <new>
#include <sstream>

#include "apps/common/app_enum_texts.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string.h"
#include "korvane/object_entity_sequences.h"

using com::qex::pralinova::generated::ChocolateLotState;
using com::qex::pralinova::generated::ChocolateLotStateDataReader;
using com::qex::pralinova::generated::KeldraneKind;

namespace {

[[noreturn]] void ThrowText(const char *first, const char *second = "") {
  std::stringstream errss;
  errss << first << second;
  throw errss.str();
}

// Gives a taken loan back on every way out of one take, a failed copy included.
class LoanReturn {
 public:
  LoanReturn(ChocolateLotStateDataReader *reader, ChocolateLotStateSeq &data, DDS_SampleInfoSeq &infos)
      : reader_(reader), data_(data), infos_(infos) {}
  LoanReturn(const LoanReturn &) = delete;
  // A copy would return the same loan twice.
  LoanReturn &operator=(const LoanReturn &) = delete;
  ~LoanReturn() { (void)reader_->return_loan(data_, infos_); }

 private:
  ChocolateLotStateDataReader *reader_;
  ChocolateLotStateSeq &data_;
  DDS_SampleInfoSeq &infos_;
};

}  // namespace

ChocolateLotStateReader::ChocolateLotStateReader(Communicator *comm, DDSSubscriber *subscriber,
                                                 const std::string &qosLibrary, const std::string &qosProfile,
                                                 KeldraneKind kind) {
  if (comm == nullptr) {
    ThrowText("ChocolateLotStateReader(): bad parameter \"comm\"");
  }
  communicator = comm;
  DDSDomainParticipant *participant = communicator->GetParticipant();
  // A writer on the same participant may have created the topic already, and CreateTopic throws on
  // a name that exists, so the lookup comes first.
  DDSTopicDescription *found = participant->lookup_topicdescription("ChocolateLotState");
  DDSTopic *topic = found != nullptr ? DDSTopic::narrow(found) : nullptr;
  if (topic == nullptr) {
    topic = communicator->CreateTopic<ChocolateLotState>("ChocolateLotState");
  }
  DDSTopicDescription *description = topic;
  if (kind != com::qex::pralinova::generated::INVALID_CONTROLLER) {
    if (!filterParameters.ensure_length(1, 1)) {
      // Running out of memory leaves as std::bad_alloc while the other failures here leave as
      // std::string, so a caller needs a handler for both.
      throw std::bad_alloc();
    }
    std::string parameter;
    KeldraneKindToFilterString(kind, parameter);
    // The sequence owns its strings and frees them itself, so it needs a middleware-allocated copy
    // and not a pointer into the local string.
    filterParameters[0] = DDS_String_dup(parameter.c_str());
    if (filterParameters[0] == nullptr) {
      throw std::bad_alloc();
    }
    // With %0 as 'SUGAR_CONTROLLER', a lot in WAITING_AT_QJ whose nextController is
    // MILK_CONTROLLER is held back; the same lot in LOT_COMPLETED passes.
    DDSContentFilteredTopic *filtered = participant->create_contentfilteredtopic(
        "ContentFilter", topic, "lotStatus = 'LOT_COMPLETED' OR nextController = %0", filterParameters);
    if (filtered == nullptr) {
      ThrowText("ChocolateLotStateReader(): failure to create ", "Content-Filtered Topic.");
    }
    description = filtered;
  }
  DDSDataReader *untyped = subscriber->create_datareader_with_profile(description, qosLibrary.c_str(),
                                                                      qosProfile.c_str(), nullptr,
                                                                      DDS_STATUS_MASK_NONE);
  if (untyped == nullptr) {
    ThrowText("ChocolateLotStateReader(): failure to create DataReader.");
  }
  reader = ChocolateLotStateDataReader::narrow(untyped);
  if (reader == nullptr) {
    ThrowText("ChocolateLotStateReader(): failure to create DataReader.");
  }
  waitSet = new (std::nothrow) DDSWaitSet();
  if (waitSet == nullptr) {
    ThrowText("ChocolateLotStateReader(): failure to create WaitSet.");
  }
  // The condition belongs to the reader and is never deleted here. Enabling just the
  // data-available status keeps other status changes from ending a wait.
  condition = reader->get_statuscondition();
  if (condition == nullptr) {
    // A constructor that throws gets no destructor call, so the wait set is freed by hand.
    delete waitSet;
    waitSet = nullptr;
    ThrowText("ChocolateLotStateReader(): failure to initialize condition.");
  }
  (void)condition->set_enabled_statuses(DDS_DATA_AVAILABLE_STATUS);
  (void)waitSet->attach_condition(condition);
}

ChocolateLotStateReader::~ChocolateLotStateReader() {
  if (waitSet != nullptr) {
    // Detach while both ends still exist: the condition goes away with the reader deleted below.
    if (condition != nullptr) {
      (void)waitSet->detach_condition(condition);
    }
    delete waitSet;
  }
  if (reader != nullptr) {
    (void)reader->delete_contained_entities();
    // A reader is deleted through the subscriber that made it; this object keeps no pointer to
    // that, so it asks the reader.
    DDSSubscriber *subscriber = reader->get_subscriber();
    if (subscriber != nullptr) {
      (void)subscriber->delete_datareader(reader);
    }
  }
}

void ChocolateLotStateReader::WaitForChocolateLotUpdates(std::vector<ChocolateLotStateHolder> &lots) {
  DDSConditionSeq activeConditions;
  // Data that came between two calls are handed over without blocking. If the take finds only
  // samples without valid data, they are consumed and the wait still follows.
  if (ProcessChocolateLot(lots)) {
    return;
  }
  // A wake-up does not promise a lot: when an instance change without data caused it, the take
  // after the wait appends nothing and the call returns normally.
  const DDS_ReturnCode_t retcode = waitSet->wait(activeConditions, waitTimeout);
  if (retcode == DDS_RETCODE_TIMEOUT) {
    return;
  }
  if (retcode != DDS_RETCODE_OK) {
    std::stringstream errss;
    errss << "WaitForChocolateLotUpdates(): error " << static_cast<int>(retcode)
          << " when receiving updates to chocolate lots.";
    throw errss.str();
  }
  (void)ProcessChocolateLot(lots);
}

bool ChocolateLotStateReader::ProcessChocolateLot(std::vector<ChocolateLotStateHolder> &lots) {
  bool receivedData = false;
  DDS_ReturnCode_t retcode = DDS_RETCODE_OK;
  // Takes until the reader reports no data, so a call that finds samples makes at least two takes.
  // Three samples of which one has no valid data append two lots and give true.
  while (retcode != DDS_RETCODE_NO_DATA) {
    ChocolateLotStateSeq data;
    DDS_SampleInfoSeq infos;
    retcode = reader->take(data, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                           DDS_ANY_INSTANCE_STATE);
    if (retcode != DDS_RETCODE_OK && retcode != DDS_RETCODE_NO_DATA) {
      std::stringstream errss;
      errss << "ProcessChocolateLot(): error " << static_cast<int>(retcode)
            << " when retrieving chocolate lot status updates.";
      throw errss.str();
    }
    // Built after the error check, so a failed take returns no loan, and declared after both
    // sequences, so they are still alive when its destructor hands them back at the end of each
    // round.
    LoanReturn loan(reader, data, infos);
    for (DDS_Long i = 0; i < data.length(); ++i) {
      // Samples that only report a disposed or unregistered instance carry no usable lot fields
      // and are skipped.
      if (infos[i].valid_data) {
        receivedData = true;
        lots.emplace_back(data[i]);
      }
    }
  }
  return receivedData;
}
