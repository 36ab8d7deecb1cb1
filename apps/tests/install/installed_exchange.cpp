// An application of the installed function interface: one participant made from the installed
// profile documents (prefix/src/Config, no multicast), a writer and a reader of one keyed topic,
// one sample written and taken back. It prints each step and exits 0 when the sample came back
// unchanged.
//
//   installed_exchange <prefix>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "korvane/dds.h"

namespace {

const char *const kLibrary = "QEXExampleQosLibrary";
const char *const kProfile = "FactoryStateData";
const char *const kTopic = "InstalledExchange";
const DDS_Long kServiceId = 48;
const char kBody[] = "one sample through an installed Korvane";

int fail(const char *what) {
  std::printf("failed: %s\n", what);
  std::fflush(stdout);
  return 1;
}

// Takes the written sample back; 1 when it came unchanged, 0 when none came yet, -1 on error.
int takeBack(DDS_ServiceRequestDataReader *reader, const DDS_GUID_t &instance) {
  DDS_ServiceRequestSeq data;
  DDS_SampleInfoSeq infos;
  const DDS_ReturnCode_t rc = DDS_ServiceRequestDataReader_take(reader, &data, &infos, DDS_LENGTH_UNLIMITED,
                                                                DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                                                DDS_ANY_INSTANCE_STATE);
  if (rc == DDS_RETCODE_NO_DATA) return 0;
  if (rc != DDS_RETCODE_OK) return -1;
  int result = 0;
  for (DDS_Long i = 0; i < DDS_ServiceRequestSeq_get_length(&data); ++i) {
    if (!DDS_SampleInfoSeq_get_reference(&infos, i)->valid_data) continue;
    DDS_ServiceRequest *sample = DDS_ServiceRequestSeq_get_reference(&data, i);
    const DDS_Long length = DDS_OctetSeq_get_length(&sample->request_body);
    std::string body;
    for (DDS_Long b = 0; b < length; ++b) body += static_cast<char>(*DDS_OctetSeq_get_reference(&sample->request_body, b));
    std::printf("took service %d with \"%s\"\n", static_cast<int>(sample->service_id), body.c_str());
    result = sample->service_id == kServiceId && std::memcmp(&sample->instance_id, &instance, sizeof instance) == 0 &&
                     body == kBody
                 ? 1
                 : -1;
  }
  DDS_ServiceRequestDataReader_return_loan(reader, &data, &infos);
  return result;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::printf("usage: installed_exchange <prefix>\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  if (factory == nullptr) return fail("participant factory");

  // The installed profile documents, by absolute file URL.
  DDS_DomainParticipantFactoryQos factoryQos;
  DDS_DomainParticipantFactoryQos_initialize(&factoryQos);
  if (DDS_DomainParticipantFactory_get_qos(factory, &factoryQos) != DDS_RETCODE_OK) return fail("factory QoS");
  const std::string url = std::string("file://") + argv[1] + "/src/Config/base_profile_no_multicast.xml";
  const char *urls[] = {url.c_str()};
  if (!DDS_StringSeq_from_array(&factoryQos.profile.url_profile, const_cast<char **>(urls), 1)) {
    return fail("profile URL");
  }
  if (DDS_DomainParticipantFactory_set_qos(factory, &factoryQos) != DDS_RETCODE_OK) return fail("set factory QoS");
  DDS_DomainParticipantFactoryQos_finalize(&factoryQos);

  DDS_DomainParticipant *participant = DDS_DomainParticipantFactory_create_participant_with_profile(
      factory, 0, kLibrary, kProfile, nullptr, DDS_STATUS_MASK_NONE);
  if (participant == nullptr) return fail("participant");
  std::printf("participant on domain 0 from %s::%s\n", kLibrary, kProfile);

  const char *typeName = DDS_ServiceRequestTypeSupport_get_type_name();
  if (DDS_ServiceRequestTypeSupport_register_type(participant, typeName) != DDS_RETCODE_OK) return fail("register type");
  DDS_Topic *topic = DDS_DomainParticipant_create_topic_with_profile(participant, kTopic, typeName, kLibrary, kProfile,
                                                                     nullptr, DDS_STATUS_MASK_NONE);
  if (topic == nullptr) return fail("topic");
  // The request body is unbounded: the endpoints keep samples and keys up to 1 KiB in their
  // pools and larger ones on the heap.
  DDS_DataWriterQos writerQos;
  DDS_DataWriterQos_initialize(&writerQos);
  DDS_DataReaderQos readerQos;
  DDS_DataReaderQos_initialize(&readerQos);
  if (DDS_DomainParticipantFactory_get_datawriter_qos_from_profile(factory, &writerQos, kLibrary, kProfile) !=
          DDS_RETCODE_OK ||
      DDS_DomainParticipantFactory_get_datareader_qos_from_profile(factory, &readerQos, kLibrary, kProfile) !=
          DDS_RETCODE_OK) {
    return fail("endpoint QoS");
  }
  if (DDS_PropertyQosPolicyHelper_assert_property(&writerQos.property,
                                                  "dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size",
                                                  "1024", DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK ||
      DDS_PropertyQosPolicyHelper_assert_property(&readerQos.property,
                                                  "dds.data_reader.history.memory_manager.fast_pool.pool_buffer_max_size",
                                                  "1024", DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    return fail("pool property");
  }
  DDS_DataWriter *untypedWriter =
      DDS_DomainParticipant_create_datawriter(participant, topic, &writerQos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataReader *untypedReader = DDS_DomainParticipant_create_datareader(
      participant, DDS_Topic_as_topicdescription(topic), &readerQos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataWriterQos_finalize(&writerQos);
  DDS_DataReaderQos_finalize(&readerQos);
  DDS_ServiceRequestDataWriter *writer = DDS_ServiceRequestDataWriter_narrow(untypedWriter);
  DDS_ServiceRequestDataReader *reader = DDS_ServiceRequestDataReader_narrow(untypedReader);
  if (writer == nullptr || reader == nullptr) return fail("writer and reader");
  std::printf("writer and reader of \"%s\"\n", kTopic);

  DDS_ServiceRequest sample;
  sample.service_id = kServiceId;
  for (size_t i = 0; i < sizeof sample.instance_id.value; ++i) sample.instance_id.value[i] = static_cast<DDS_Octet>(i + 1);
  if (!DDS_OctetSeq_from_array(&sample.request_body, reinterpret_cast<const DDS_Octet *>(kBody),
                               static_cast<DDS_Long>(std::strlen(kBody)))) {
    return fail("sample body");
  }
  if (DDS_ServiceRequestDataWriter_write(writer, &sample, &DDS_HANDLE_NIL) != DDS_RETCODE_OK) return fail("write");
  std::printf("wrote service %d\n", static_cast<int>(kServiceId));

  int taken = 0;
  for (int attempt = 0; attempt < 200 && taken == 0; ++attempt) {
    taken = takeBack(reader, sample.instance_id);
    if (taken == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (taken != 1) return fail(taken == 0 ? "no sample within 10 s" : "take");

  if (DDS_DomainParticipant_delete_contained_entities(participant) != DDS_RETCODE_OK) return fail("delete entities");
  if (DDS_DomainParticipantFactory_delete_participant(factory, participant) != DDS_RETCODE_OK) {
    return fail("delete participant");
  }
  if (DDS_DomainParticipantFactory_finalize_instance() != DDS_RETCODE_OK) return fail("finalize factory");
  std::printf("done\n");
  return 0;
}
