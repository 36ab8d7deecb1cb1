// The interoperability peer on the other independent implementation's C++ API: the command line
// and lines of peer_common.h. Its participant has the UDPv4 transport alone; the two types are
// written out by hand against the CDR library that comes with it.
#include <fastcdr/Cdr.h>
#include <fastcdr/FastBuffer.h>
#include <fastcdr/exceptions/Exception.h>
#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/topic/TopicDataType.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>
#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>
#include <fastrtps/utils/md5.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fastdds_peer_support.h"
#include "peer_common.h"

namespace fdds = eprosima::fastdds::dds;
namespace rtps = eprosima::fastrtps::rtps;
using eprosima::fastcdr::Cdr;
using eprosima::fastcdr::FastBuffer;
using fastdds_peer::Clock;
using fastdds_peer::deadlineAt;
using fastdds_peer::outOfTime;
using fastdds_peer::waitForMatch;

namespace {

// Exchanges the same two sample types through hand-written CDR code. main sets deadlineAt,
// registers LotType or BlobType according to the octets option, and runs runPub or runSub under
// that deadline. Samples cross the library as untyped pointers, which the registered type casts
// back to Lot or Blob, so main, writeOne and runSub must all choose by the same test on octets.
// The type classes do their reading and writing through serializeInto and deserializeFrom.
struct Lot {
  int32_t lotID = 0;
  std::string recipe;
  std::vector<std::string> ingredients;
};

struct Blob {
  std::string key;
  std::vector<uint8_t> value;
};

// Serialization into and out of a payload, with the encapsulation header; false when the data does
// not fit or cannot be read.
template <typename Write>
bool serializeInto(rtps::SerializedPayload_t *payload, Write write) {
  // Wraps the payload's own memory without a copy; writing past max_size throws, which becomes
  // false below.
  FastBuffer buffer(reinterpret_cast<char *>(payload->data), payload->max_size);
  Cdr ser(buffer, Cdr::DEFAULT_ENDIAN, Cdr::DDS_CDR);
  payload->encapsulation = ser.endianness() == Cdr::BIG_ENDIANNESS ? CDR_BE : CDR_LE;
  try {
    // The header has to come first: it tells the receiver the byte order, and CDR alignment is
    // counted from the octet after it.
    ser.serialize_encapsulation();
    write(ser);
  } catch (const eprosima::fastcdr::exception::Exception &) {
    return false;
  }
  // The length includes the 4 octets of the encapsulation header.
  payload->length = static_cast<uint32_t>(ser.getSerializedDataLength());
  return true;
}

template <typename Read>
bool deserializeFrom(rtps::SerializedPayload_t *payload, Read read) {
  // Bounded by length, not max_size, so that reading stops at the end of the received data.
  FastBuffer buffer(reinterpret_cast<char *>(payload->data), payload->length);
  Cdr deser(buffer, Cdr::DEFAULT_ENDIAN, Cdr::DDS_CDR);
  try {
    // Takes the byte order from the header, replacing the default given above, so a sample from a
    // host of the other order is swapped as it is read.
    deser.read_encapsulation();
    payload->encapsulation = deser.endianness() == Cdr::BIG_ENDIANNESS ? CDR_BE : CDR_LE;
    read(deser);
  } catch (const eprosima::fastcdr::exception::Exception &) {
    return false;
  }
  return true;
}

// "LotState": @key long lotID; string<64> recipe; sequence<string<32>, 16> ingredients.
class LotType : public fdds::TopicDataType {
 public:
  LotType() {
    setName("LotState");
    // Largest serialized size: 4 for the header, 4 for lotID, 72 for recipe (length, 64 characters
    // and zero, padding), 4 for the sequence count and 16 times 40 for the ingredients, 724 in
    // all.
    m_typeSize = 4 + 4 + (4 + 65 + 3) + 4 + 16 * (4 + 33 + 3);
    // Marks the topic as keyed, so that the library asks getKey for the instance.
    m_isGetKeyDefined = true;
  }
  bool serialize(void *data, rtps::SerializedPayload_t *payload) override {
    const Lot &lot = *static_cast<Lot *>(data);
    // The order of the members is the wire order and must be the same in deserialize.
    return serializeInto(payload, [&](Cdr &ser) { ser << lot.lotID << lot.recipe << lot.ingredients; });
  }
  bool deserialize(rtps::SerializedPayload_t *payload, void *data) override {
    Lot &lot = *static_cast<Lot *>(data);
    return deserializeFrom(payload, [&](Cdr &deser) { deser >> lot.lotID >> lot.recipe >> lot.ingredients; });
  }
  std::function<uint32_t()> getSerializedSizeProvider(void *) override {
    // Gives the maximum for every sample, whatever its strings hold.
    return [this] { return m_typeSize; };
  }
  void *createData() override { return new Lot(); }
  // The cast back to Lot is needed for the destructor to free the strings and the vector.
  void deleteData(void *data) override { delete static_cast<Lot *>(data); }
  // The key fits 16 octets: the lotID big-endian, then zeros.
  bool getKey(void *data, rtps::InstanceHandle_t *handle, bool) override {
    // Unsigned, so that the shifts below bring in zeros for a negative lotID as well.
    const uint32_t id = static_cast<uint32_t>(static_cast<Lot *>(data)->lotID);
    for (int i = 0; i < 16; ++i) handle->value[i] = 0;
    // Highest octet first on any host: lotID 10 gives 0, 0, 0, 10.
    for (int i = 0; i < 4; ++i) handle->value[i] = static_cast<rtps::octet>(id >> (24 - 8 * i));
    return true;
  }
};

// "DDS::KeyedOctets": @key string key; sequence<octet> value.
class BlobType : public fdds::TopicDataType {
 public:
  explicit BlobType(uint32_t maxOctets) {
    setName("DDS::KeyedOctets");
    // Allows 256 octets for the key with its zero; 200,000 octets of value give 200,276.
    m_typeSize = 4 + 4 + 256 + 4 + maxOctets + 8;
    m_isGetKeyDefined = true;
  }
  bool serialize(void *data, rtps::SerializedPayload_t *payload) override {
    const Blob &blob = *static_cast<Blob *>(data);
    return serializeInto(payload, [&](Cdr &ser) { ser << blob.key << blob.value; });
  }
  bool deserialize(rtps::SerializedPayload_t *payload, void *data) override {
    Blob &blob = *static_cast<Blob *>(data);
    return deserializeFrom(payload, [&](Cdr &deser) { deser >> blob.key >> blob.value; });
  }
  std::function<uint32_t()> getSerializedSizeProvider(void *data) override {
    const Blob *blob = static_cast<Blob *>(data);
    // Sized to the sample: header, key length, key with its zero, up to 3 of padding, count, value
    // and 4 spare. Key "lot1" with 200,000 octets gives 200,024. The lambda keeps a pointer, so
    // the Blob must outlive its call.
    return [blob] { return static_cast<uint32_t>(4 + 4 + blob->key.size() + 1 + 3 + 4 + blob->value.size() + 4); };
  }
  void *createData() override { return new Blob(); }
  void deleteData(void *data) override { delete static_cast<Blob *>(data); }
  // An unbounded key: the digest of its big-endian serialization (length, text, zero).
  bool getKey(void *data, rtps::InstanceHandle_t *handle, bool) override {
    const std::string &key = static_cast<Blob *>(data)->key;
    std::vector<unsigned char> bytes;
    // The length counts the terminating zero, so "lot1" starts with 0, 0, 0, 5.
    const uint32_t length = static_cast<uint32_t>(key.size() + 1);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(length >> (24 - 8 * i)));
    bytes.insert(bytes.end(), key.begin(), key.end());
    bytes.push_back(0);
    MD5 md5;
    md5.init();
    md5.update(bytes.data(), static_cast<unsigned int>(bytes.size()));
    md5.finalize();
    // An MD5 digest has 16 octets and fills the handle exactly.
    for (int i = 0; i < 16; ++i) handle->value[i] = md5.digest[i];
    return true;
  }
};

template <typename Qos>
void endpointQos(Qos &qos, const peer_args &a) {
  // The namespace is needed here: the plain name would call this template again.
  fastdds_peer::endpointQos(qos, a);
  // Large samples: payloads sized to each sample, not preallocated at the type's maximum.
  qos.endpoint().history_memory_policy = rtps::DYNAMIC_RESERVE_MEMORY_MODE;
}

bool writeOne(fdds::DataWriter *writer, const peer_args &a, long id) {
  bool ok;
  if (a.octets > 0) {
    Blob blob;
    blob.key = "lot" + std::to_string(id);
    blob.value.resize(static_cast<size_t>(a.octets));
    for (size_t i = 0; i < blob.value.size(); ++i) blob.value[i] = peer_octet(id, i);
    // write serializes the sample before it returns, so a local Blob is enough.
    ok = writer->write(&blob);
  } else {
    Lot lot;
    lot.lotID = static_cast<int32_t>(id);
    lot.recipe = PEER_RECIPE;
    lot.ingredients = {PEER_INGREDIENT_0, PEER_INGREDIENT_1};
    ok = writer->write(&lot);
  }
  return ok;
}

int runPub(fdds::DomainParticipant *participant, fdds::Topic *topic, const peer_args &a) {
  fdds::DataWriter *writer = fastdds_peer::createWriter(participant, topic, [&](fdds::DataWriterQos &qos) {
    endpointQos(qos, a);
    // A sample too large for one datagram goes out in fragments, which the library sends from its
    // asynchronous publishing thread.
    if (a.octets > 0) qos.publish_mode().kind = fdds::ASYNCHRONOUS_PUBLISH_MODE;
  });
  if (writer == nullptr) return 1;
  if (!a.late && !waitForMatch(writer)) {
    std::printf("no reader matched in time\n");
    return 1;
  }
  if (!fastdds_peer::writeCount(a, [&](long id) { return writeOne(writer, a, id); })) return 1;
  // The late reader has to be matched before the wait for acknowledgments, which would otherwise
  // have nobody to wait for.
  if (a.late && !waitForMatch(writer)) {
    std::printf("no reader matched in time\n");
    return 1;
  }
  return fastdds_peer::awaitAcknowledgments(writer);
}

int runSub(fdds::DomainParticipant *participant, fdds::Topic *topic, const peer_args &a) {
  fdds::DataReader *reader =
      fastdds_peer::createReader(participant, topic, [&](fdds::DataReaderQos &qos) { endpointQos(qos, a); });
  if (reader == nullptr) return 1;
  // The callback returns true for a sample without valid data too: takeCount then skips its pause
  // and takes the next one, but does not count it.
  return fastdds_peer::takeCount(a, [&](fdds::SampleInfo &info) {
    if (a.octets > 0) {
      Blob blob;
      if (reader->take_next_sample(&blob, &info) != ReturnCode_t::RETCODE_OK) return false;
      if (info.valid_data) {
        // "lot7" gives 7; without the prefix the id is -1.
        const long id = blob.key.rfind("lot", 0) == 0 ? std::strtol(blob.key.c_str() + 3, nullptr, 10) : -1;
        std::printf("received key=%s octets=%zu pattern=%s\n", blob.key.c_str(), blob.value.size(),
                    peer_pattern_ok(id, blob.value.data(), blob.value.size()) ? "ok" : "bad");
      }
      return true;
    }
    Lot lot;
    if (reader->take_next_sample(&lot, &info) != ReturnCode_t::RETCODE_OK) return false;
    if (info.valid_data) {
      std::string ingredients;
      // A comma goes before each ingredient but the first, as in SUGAR,COCOA_BUTTER.
      for (size_t k = 0; k < lot.ingredients.size(); ++k) ingredients += (k > 0 ? "," : "") + lot.ingredients[k];
      std::printf("received lotID=%d recipe=%s ingredients=%s\n", static_cast<int>(lot.lotID), lot.recipe.c_str(),
                  ingredients.c_str());
    }
    return true;
  });
}

}  // namespace

int main(int argc, char **argv) {
  peer_args a;
  if (!peer_parse(argc, argv, &a)) {
    peer_usage("fastdds_peer");
    return 2;
  }
  deadlineAt = Clock::now() + std::chrono::seconds(a.seconds);
  fdds::DomainParticipantFactory *factory = fdds::DomainParticipantFactory::get_instance();
  fdds::DomainParticipantQos pqos = factory->get_default_participant_qos();
  // Otherwise the built-in transports would be used beside the UDPv4 one added below.
  pqos.transport().use_builtin_transports = false;
  auto udp = std::make_shared<eprosima::fastdds::rtps::UDPv4TransportDescriptor>();
  pqos.transport().user_transports.push_back(udp);
  fdds::DomainParticipant *participant = factory->create_participant(static_cast<fdds::DomainId_t>(a.domain), pqos);
  if (participant == nullptr) {
    std::fprintf(stderr, "no participant\n");
    return 1;
  }
  // TypeSupport takes ownership of the new object. The casts give both branches the one type that
  // the conditional operator needs.
  fdds::TypeSupport type(a.octets > 0 ? static_cast<fdds::TopicDataType *>(new BlobType(static_cast<uint32_t>(a.octets)))
                                     : static_cast<fdds::TopicDataType *>(new LotType()));
  // Stays 1 when the type cannot be registered or the topic cannot be created.
  int status = 1;
  if (type.register_type(participant) == ReturnCode_t::RETCODE_OK) {
    // Topic and type names must equal the other side's, or the endpoints do not match.
    fdds::Topic *topic =
        participant->create_topic(a.octets > 0 ? "LotBlob" : "LotTopic", type.get_type_name(), fdds::TOPIC_QOS_DEFAULT);
    if (topic != nullptr) status = a.pub ? runPub(participant, topic, a) : runSub(participant, topic, a);
  }
  std::fflush(stdout);
  // Has to come first: delete_participant refuses a participant that still holds entities.
  participant->delete_contained_entities();
  factory->delete_participant(participant);
  return status;
}
