// An application of the installed object interface: one participant made from the installed
// profile documents (prefix/src/Config, no multicast), a KeyedString writer and reader of one
// topic, one sample written by its key text and taken back. It prints each step and exits 0 when
// the sample came back unchanged.
//
//   installed_exchange <prefix>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "korvane/dds.h"
#include "korvane/object_builtin_data_writers.h"
#include "korvane/object_builtin_topic_readers.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_participant_factory.h"
#include "korvane/object_topic.h"

namespace {

// Both names must exist in the document loaded by main, since the participant, topic, writer and
// reader are all made from this one profile.
const char *const kLibrary = "QEXExampleQosLibrary";
const char *const kProfile = "FactoryStateData";
const char *const kTopic = "InstalledExchange";
// The key and value are both what main writes and what takeBack compares with, so a change here
// keeps the two sides in step.
const char *const kKey = "lot 48";
const char *const kValue = "one sample through an installed Korvane";

// Returning 1 lets main report a failed step and leave with that exit status in one statement.
int fail(const char *what) {
  std::printf("failed: %s\n", what);
  std::fflush(stdout);
  return 1;
}

// Takes the written sample back; 1 when it came unchanged, 0 when none came yet, -1 on error.
int takeBack(DDSKeyedStringDataReader *reader) {
  // take lends its samples to these two sequences, so every path after a successful take has to
  // reach return_loan.
  DDS_KeyedStringSeq data;
  DDS_SampleInfoSeq infos;
  const DDS_ReturnCode_t rc = reader->take(data, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                           DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
  // Nothing was lent in this case, so there is no loan to return.
  if (rc == DDS_RETCODE_NO_DATA) return 0;
  if (rc != DDS_RETCODE_OK) return -1;
  // Stays 0 when the batch holds no valid data, which makes main try again.
  int result = 0;
  for (int32_t i = 0; i < data.length(); ++i) {
    // Such an entry only reports a change of the instance's state; its data must not be read.
    if (!infos[i].valid_data) continue;
    const DDS_KeyedString &sample = data[i];
    std::printf("took \"%s\" with \"%s\"\n", sample.key, sample.value);
    // The last valid sample decides: "lot 48" with any other value gives -1.
    result = std::strcmp(sample.key, kKey) == 0 && std::strcmp(sample.value, kValue) == 0 ? 1 : -1;
  }
  // The strings belong to the loan, so they are printed and compared before it goes back.
  if (reader->return_loan(data, infos) != DDS_RETCODE_OK) return -1;
  return result;
}

}  // namespace

// Exit status 2 means wrong usage, 1 a failed step and 0 a complete exchange.
int main(int argc, char **argv) {
  if (argc != 2) {
    std::printf("usage: installed_exchange <prefix>\n");
    return 2;
  }
  // Line buffering lets each step show at once even when the output goes to a pipe or file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  DDSDomainParticipantFactory *factory = DDSDomainParticipantFactory::get_instance();
  if (factory == nullptr) return fail("participant factory");

  // The installed profile documents, by absolute file URL.
  DDS_DomainParticipantFactoryQos factoryQos;
  // The current QoS is read first so that only the profile URLs differ when it is set again.
  if (factory->get_qos(factoryQos) != DDS_RETCODE_OK) return fail("factory QoS");
  const std::string url = std::string("file://") + argv[1] + "/src/Config/base_profile_no_multicast.xml";
  const char *urls[] = {url.c_str()};
  if (!DDS_StringSeq_from_array(&factoryQos.profile.url_profile, const_cast<char **>(urls), 1)) {
    return fail("profile URL");
  }
  // This has to come before the participant is created, because the profile is looked up by name
  // in these documents.
  if (factory->set_qos(factoryQos) != DDS_RETCODE_OK) return fail("set factory QoS");

  DDSDomainParticipant *participant =
      factory->create_participant_with_profile(0, kLibrary, kProfile, nullptr, DDS_STATUS_MASK_NONE);
  if (participant == nullptr) return fail("participant");
  std::printf("participant on domain 0 from %s::%s\n", kLibrary, kProfile);

  // "DDS::KeyedString" is registered with every participant.
  DDSTopic *topic = participant->create_topic_with_profile(kTopic, "DDS::KeyedString", kLibrary, kProfile, nullptr,
                                                           DDS_STATUS_MASK_NONE);
  if (topic == nullptr) return fail("topic");
  DDSKeyedStringDataWriter *writer = DDSKeyedStringDataWriter::narrow(
      participant->create_datawriter_with_profile(topic, kLibrary, kProfile, nullptr, DDS_STATUS_MASK_NONE));
  DDSKeyedStringDataReader *reader = DDSKeyedStringDataReader::narrow(
      participant->create_datareader_with_profile(topic, kLibrary, kProfile, nullptr, DDS_STATUS_MASK_NONE));
  if (writer == nullptr || reader == nullptr) return fail("writer and reader");
  std::printf("KeyedString writer and reader of \"%s\"\n", kTopic);

  // With a nil handle the instance is found from the key itself.
  if (writer->write(kKey, kValue, DDS_HANDLE_NIL) != DDS_RETCODE_OK) return fail("write");
  std::printf("wrote \"%s\"\n", kKey);

  int taken = 0;
  // At most 200 tries with 50 ms between them, so about ten seconds; a result of 1 or -1 ends the
  // loop early.
  for (int attempt = 0; attempt < 200 && taken == 0; ++attempt) {
    taken = takeBack(reader);
    if (taken == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (taken != 1) return fail(taken == 0 ? "no sample came back" : "the sample came back changed");

  // The order matters: a participant can be deleted only once its entities are gone, and the
  // factory finalized only once its participants are.
  if (participant->delete_contained_entities() != DDS_RETCODE_OK) return fail("delete entities");
  if (factory->delete_participant(participant) != DDS_RETCODE_OK) return fail("delete participant");
  if (DDSDomainParticipantFactory::finalize_instance() != DDS_RETCODE_OK) return fail("finalize factory");
  std::printf("done\n");
  return 0;
}
