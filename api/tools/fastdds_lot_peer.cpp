// fastdds_lot_peer <domain id> <pub|sub> <count> <seconds> [--deadline-ms N] [--transient-local]
// [--late]: the LotState peer on the other independent implementation's own dynamic types. The
// type is made at run time with its type builders (no generated or hand-written serialization):
// "LotState" {@key long lotID (id 0); string<64> recipe (id 1); sequence<string<32>, 16>
// ingredients (id 2)}, registered through its dynamic type support, so that its key hash and its
// plain CDR come from that implementation alone. The command line, sample values and lines are
// peer_common.h's (no --octets); besides, pub prints "writer=<GUID>" once its writer is made and
// sub ends each "received" line with " instance=<key hash> writer=<GUID>" of the sample, both as
// 32 hexadecimal digits. The participant has the UDPv4 transport alone; writer and reader are
// reliable KEEP_ALL.
#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>
#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>
#include <fastrtps/types/DynamicData.h>
#include <fastrtps/types/DynamicDataFactory.h>
#include <fastrtps/types/DynamicPubSubType.h>
#include <fastrtps/types/DynamicTypeBuilder.h>
#include <fastrtps/types/DynamicTypeBuilderFactory.h>
#include <fastrtps/types/DynamicTypeBuilderPtr.h>
#include <fastrtps/types/TypesBase.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "fastdds_peer_support.h"
#include "peer_common.h"

namespace fdds = eprosima::fastdds::dds;
namespace rtps = eprosima::fastrtps::rtps;
namespace types = eprosima::fastrtps::types;
using fastdds_peer::Clock;
using fastdds_peer::deadlineAt;
using fastdds_peer::endpointQos;
using fastdds_peer::outOfTime;
using fastdds_peer::waitForMatch;

namespace {

// These ids tie the type to its samples: makeLotState adds the members under them, and fillLot and
// lotText address the values by them, so one changed here changes on both sides at once.
constexpr types::MemberId kLotId = 0;
constexpr types::MemberId kRecipe = 1;
constexpr types::MemberId kIngredients = 2;

bool ok(types::ReturnCode_t rc) { return rc == types::ReturnCode_t::RETCODE_OK; }

// The LotState type, made member by member; null when the implementation refuses a step.
types::DynamicType_ptr makeLotState() {
  types::DynamicTypeBuilderFactory *factory = types::DynamicTypeBuilderFactory::get_instance();
  types::DynamicTypeBuilder_ptr recipe = factory->create_string_builder(64);
  types::DynamicTypeBuilder_ptr ingredient = factory->create_string_builder(32);
  // Checked before the next step, because ingredient is handed over as the element type of the
  // sequence builder.
  if (!recipe || !ingredient) return types::DynamicType_ptr(nullptr);
  types::DynamicTypeBuilder_ptr ingredients = factory->create_sequence_builder(ingredient.get(), 16);
  types::DynamicTypeBuilder_ptr lot = factory->create_struct_builder();
  types::DynamicTypeBuilder_ptr id = factory->create_int32_builder();
  if (!ingredients || !lot || !id) return types::DynamicType_ptr(nullptr);
  // The chain stops at the first refused step. The key annotation comes last since it applies to a
  // member that must already have been added; main checks later that a key did result.
  if (!ok(lot->set_name("LotState")) || !ok(lot->add_member(kLotId, "lotID", id.get())) ||
      !ok(lot->add_member(kRecipe, "recipe", recipe.get())) ||
      !ok(lot->add_member(kIngredients, "ingredients", ingredients.get())) ||
      !ok(lot->apply_annotation_to_member(kLotId, types::ANNOTATION_KEY_ID, "value", "true"))) {
    return types::DynamicType_ptr(nullptr);
  }
  return lot->build();
}

// Reads exactly 16 octets, so the caller must supply that many. Each snprintf writes two digits
// and a terminator that the next one overwrites: octet 15 goes to text[30] and text[31], its
// terminator to text[32], the last place of the 33.
std::string hex16(const rtps::octet *bytes) {
  char text[33];
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
  return text;
}

// The 12 octets of the prefix come first and the 4 of the entity id follow at 12 to 15, which
// fills the 16 that hex16 reads.
std::string guidText(const rtps::GUID_t &guid) {
  rtps::octet bytes[16];
  for (int i = 0; i < 12; ++i) bytes[i] = guid.guidPrefix.value[i];
  for (int i = 0; i < 4; ++i) bytes[12 + i] = guid.entityId.value[i];
  return hex16(bytes);
}

// Fills a sample of the dynamic type with lot id's values.
bool fillLot(types::DynamicData *lot, long id) {
  if (!ok(lot->set_int32_value(static_cast<int32_t>(id), kLotId)) || !ok(lot->set_string_value(PEER_RECIPE, kRecipe))) {
    return false;
  }
  // From here on the sequence is on loan from the sample, so every later path has to pass through
  // return_loaned_value.
  types::DynamicData *ingredients = lot->loan_value(kIngredients);
  if (ingredients == nullptr) return false;
  types::MemberId at = 0;
  // runPub fills the same sample again for each lot, so the old elements must go first; otherwise
  // the second lot would carry four ingredients instead of two. The inserts set "at" to the id of
  // the new element.
  const bool filled = ok(ingredients->clear_all_values()) && ok(ingredients->insert_string_value(PEER_INGREDIENT_0, at)) &&
                      ok(ingredients->insert_string_value(PEER_INGREDIENT_1, at));
  // The return stands left of the && so that the loan is given back even when filling failed.
  return ok(lot->return_loaned_value(ingredients)) && filled;
}

// The "lotID=... recipe=... ingredients=..." text of a taken sample; false when it does not read.
bool lotText(types::DynamicData *lot, std::string *text) {
  int32_t id = 0;
  std::string recipe;
  if (!ok(lot->get_int32_value(id, kLotId)) || !ok(lot->get_string_value(recipe, kRecipe))) return false;
  types::DynamicData *ingredients = lot->loan_value(kIngredients);
  if (ingredients == nullptr) return false;
  std::string list;
  bool read = true;
  const uint32_t n = ingredients->get_item_count();
  // Stops at the first element that cannot be read; a comma goes before each element but the
  // first, so A and B give "A,B" and an empty sequence gives an empty list.
  for (uint32_t k = 0; k < n && read; ++k) {
    std::string one;
    read = ok(ingredients->get_string_value(one, k));
    list += (k > 0 ? "," : "") + one;
  }
  // The loan is returned before the read result is looked at, and *text is left untouched on
  // failure.
  if (!ok(lot->return_loaned_value(ingredients)) || !read) return false;
  *text = "lotID=" + std::to_string(id) + " recipe=" + recipe + " ingredients=" + list;
  return true;
}

// Data made by the factory has to go back to it, not to plain delete; with this deleter each early
// return in runPub and runSub releases its sample.
struct DataDeleter {
  void operator()(types::DynamicData *data) const { types::DynamicDataFactory::get_instance()->delete_data(data); }
};
using DataPtr = std::unique_ptr<types::DynamicData, DataDeleter>;

int runPub(fdds::DomainParticipant *participant, fdds::Topic *topic, const types::DynamicType_ptr &type,
           const peer_args &a) {
  fdds::DataWriter *writer =
      fastdds_peer::createWriter(participant, topic, [&](fdds::DataWriterQos &qos) { endpointQos(qos, a); });
  if (writer == nullptr) return 1;
  // Flushed at once, since output to a pipe is buffered and a process reading it would otherwise
  // not see the GUID while this one waits for a match.
  std::printf("writer=%s\n", guidText(writer->guid()).c_str());
  std::fflush(stdout);
  if (!a.late && !waitForMatch(writer)) {
    std::printf("no reader matched in time\n");
    return 1;
  }
  DataPtr lot(types::DynamicDataFactory::get_instance()->create_data(type));
  if (!lot) return 1;
  // One sample serves all the writes; when fillLot fails, the && skips the write, so a half-filled
  // lot is not sent.
  if (!fastdds_peer::writeCount(a, [&](long id) { return fillLot(lot.get(), id) && writer->write(lot.get()); })) {
    return 1;
  }
  // With late set the match is awaited only now, after the writes, but still before the
  // acknowledgments, which need a reader to come from.
  if (a.late && !waitForMatch(writer)) {
    std::printf("no reader matched in time\n");
    return 1;
  }
  return fastdds_peer::awaitAcknowledgments(writer);
}

int runSub(fdds::DomainParticipant *participant, fdds::Topic *topic, const types::DynamicType_ptr &type,
           const peer_args &a) {
  fdds::DataReader *reader =
      fastdds_peer::createReader(participant, topic, [&](fdds::DataReaderQos &qos) { endpointQos(qos, a); });
  if (reader == nullptr) return 1;
  DataPtr lot(types::DynamicDataFactory::get_instance()->create_data(type));
  if (!lot) return 1;
  // The result tells whether a sample was taken, not whether it was printed: it is true as well
  // for one without valid data or one that lotText cannot read.
  return fastdds_peer::takeCount(a, [&](fdds::SampleInfo &info) {
    if (reader->take_next_sample(lot.get(), &info) != ReturnCode_t::RETCODE_OK) return false;
    // A dispose or unregister notice arrives as a sample without valid data, so lot then holds no
    // values to print.
    if (info.valid_data) {
      std::string text;
      if (lotText(lot.get(), &text)) {
        std::printf("received %s instance=%s writer=%s\n", text.c_str(), hex16(info.instance_handle.value).c_str(),
                    guidText(rtps::iHandle2GUID(info.publication_handle)).c_str());
      } else {
        std::printf("received a sample that does not read as LotState\n");
      }
    }
    return true;
  });
}

}  // namespace

int main(int argc, char **argv) {
  peer_args a;
  if (!peer_parse(argc, argv, &a) || a.octets > 0) {
    peer_usage("fastdds_lot_peer");
    std::fprintf(stderr, "(LotState only: no --octets)\n");
    return 2;
  }
  // Set before the type and participant are made, so the seconds given cover the setup too.
  deadlineAt = Clock::now() + std::chrono::seconds(a.seconds);
  const types::DynamicType_ptr type = makeLotState();
  if (!type) {
    std::fprintf(stderr, "LotState not built from the dynamic type builders\n");
    return 1;
  }
  fdds::DomainParticipantFactory *factory = fdds::DomainParticipantFactory::get_instance();
  fdds::DomainParticipantQos pqos = factory->get_default_participant_qos();
  // Left on, the built-in transports would be used beside the UDPv4 one added next, shared memory
  // among them.
  pqos.transport().use_builtin_transports = false;
  pqos.transport().user_transports.push_back(std::make_shared<eprosima::fastdds::rtps::UDPv4TransportDescriptor>());
  fdds::DomainParticipant *participant = factory->create_participant(static_cast<fdds::DomainId_t>(a.domain), pqos);
  if (participant == nullptr) {
    std::fprintf(stderr, "no participant\n");
    return 1;
  }
  // The TypeSupport takes ownership of the raw pointer, so it is not deleted here.
  fdds::TypeSupport support(new types::DynamicPubSubType(type));
  // Stays 1 unless runPub or runSub gets to run: a missing key, a failed registration or a null
  // topic all end in exit status 1, after the same cleanup.
  int status = 1;
  if (!support->m_isGetKeyDefined) {
    std::fprintf(stderr, "the dynamic LotState has no key\n");
  } else if (support.register_type(participant) == ReturnCode_t::RETCODE_OK) {
    fdds::Topic *topic = participant->create_topic("LotTopic", support.get_type_name(), fdds::TOPIC_QOS_DEFAULT);
    if (topic != nullptr) status = a.pub ? runPub(participant, topic, type, a) : runSub(participant, topic, type, a);
  } else {
    std::fprintf(stderr, "LotState not registered\n");
  }
  std::fflush(stdout);
  // The order matters: a participant that still contains entities is refused deletion, so the
  // topic and endpoints go first.
  participant->delete_contained_entities();
  factory->delete_participant(participant);
  return status;
}
