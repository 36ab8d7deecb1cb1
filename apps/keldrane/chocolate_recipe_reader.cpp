/*
 * Finds one recipe by name among the samples a data reader holds and copies it out for the caller.
 * The constructor obtains the topic and makes a typed reader on the caller's subscriber. GetRecipe
 * then goes from name to key, from key to instance handle, and from handle to a loaned sample. A
 * failed construction is thrown as a std::string, while a recipe that cannot be had is only a
 * false return, so the caller can ask again.
 */
#include "apps/keldrane/chocolate_recipe_reader.h"

#include <sstream>

#include "apps/common/console_line.h"
#include "apps/keldrane/keldrane_interface.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_status_mask.h"

using com::qex::pralinova::generated::ChocolateRecipe;
using com::qex::pralinova::generated::ChocolateRecipeDataReader;

namespace {

[[noreturn]] void ThrowText(const char *text) {
  std::stringstream errss;
  errss << text;
  throw errss.str();
}

// Gives a read loan back on every way out, a failed copy included.
class RecipeLoanReturn {
 public:
  // Keeps references to both sequences, so they must outlive this object: declare it after them,
  // and it is destroyed first.
  RecipeLoanReturn(ChocolateRecipeDataReader *reader, ChocolateRecipeSeq &data, DDS_SampleInfoSeq &infos)
      : reader_(reader), data_(data), infos_(infos) {}
  // A copy would return the same loan a second time.
  RecipeLoanReturn(const RecipeLoanReturn &) = delete;
  RecipeLoanReturn &operator=(const RecipeLoanReturn &) = delete;
  ~RecipeLoanReturn() { (void)reader_->return_loan(data_, infos_); }

 private:
  ChocolateRecipeDataReader *reader_;
  ChocolateRecipeSeq &data_;
  DDS_SampleInfoSeq &infos_;
};

}  // namespace

ChocolateRecipeReader::ChocolateRecipeReader(KeldraneInterface *comm, DDSSubscriber *subscriber,
                                             const std::string &qosLibrary, const std::string &qosProfile) {
  if (comm == nullptr) {
    ThrowText("ChocolateRecipeReader(): bad parameter \"comm\"");
  }
  keldraneInterface = comm;
  Communicator *communicator = keldraneInterface->GetCommunicator();
  DDSDomainParticipant *participant = communicator->GetParticipant();
  // Reuses a topic of this name that the participant already has; only when there is none is it
  // created here.
  DDSTopicDescription *found = participant->lookup_topicdescription(RECIPE_TOPIC_NAME);
  DDSTopic *topic = found != nullptr ? DDSTopic::narrow(found) : nullptr;
  if (topic == nullptr) {
    topic = communicator->CreateTopic<ChocolateRecipe>(RECIPE_TOPIC_NAME);
  }
  DDSDataReader *untyped = subscriber->create_datareader_with_profile(topic, qosLibrary.c_str(), qosProfile.c_str(),
                                                                      nullptr, DDS_STATUS_MASK_NONE);
  // A failed creation and a failed narrow both end as null, so the one check below covers both.
  reader = untyped != nullptr ? ChocolateRecipeDataReader::narrow(untyped) : nullptr;
  if (reader == nullptr) {
    ThrowText("Failed to create Recipe DataReader object");
  }
}

// Whatever the reader contains goes first, because DDS refuses to delete a reader that still has
// conditions attached.
ChocolateRecipeReader::~ChocolateRecipeReader() {
  if (reader != nullptr) {
    (void)reader->delete_contained_entities();
    DDSSubscriber *subscriber = reader->get_subscriber();
    if (subscriber != nullptr) {
      (void)subscriber->delete_datareader(reader);
    }
  }
}

bool ChocolateRecipeReader::GetRecipe(std::string recipeName, ChocolateRecipeHolder &recipe, std::FILE *out) {
  ChocolateRecipeHolder keyHolder;
  // The key buffer holds CHOCOLATE_STRING_MAX_LENGTH characters and its terminator.
  const std::size_t length = recipeName.size() < CHOCOLATE_STRING_MAX_LENGTH ? recipeName.size()
                                                                              : CHOCOLATE_STRING_MAX_LENGTH;
  // std::string::copy writes no terminator, hence the next line. A name over the limit is cut, and
  // the lookup uses the cut form.
  recipeName.copy(keyHolder.recipeName, length);
  keyHolder.recipeName[length] = '\0';
  const DDS_InstanceHandle_t handle = reader->lookup_instance(keyHolder);
  if (!handle.isValid) {
    WriteConsoleLine(std::string("GetRecipe(): warning - ") + "Do not have the recipe needed to process this lot.",
                     out);
    return false;
  }
  ChocolateRecipeSeq data;
  DDS_SampleInfoSeq infos;
  (void)reader->read_instance(data, infos, DDS_LENGTH_UNLIMITED, handle, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                              DDS_ANY_INSTANCE_STATE);
  RecipeLoanReturn loan(reader, data, infos);
  // A recipe its writer disposed or unregistered may have no valid sample left: without one
  // there are no steps to follow, and the caller waits for the recipe as for a missing one.
  if (data.length() > 0 && infos[0].valid_data) {
    // The copy must be made before returning, since the loaned sample goes back when loan is
    // destroyed.
    recipe = ChocolateRecipeHolder(data[0]);
    return true;
  }
  return false;
}
