// The production line's ChocolateLotState on the independent implementation's C++ API, written
// out by hand against the CDR library that comes with it (plain CDR; key lotID and controller):
//
//   struct ChocolateLotState { @key long lotID; @key KeldraneKind controller; string<256> recipeName;
//                              KeldraneKind nextController; LotStatusKind lotStatus;
//                              sequence<string<256>, 9> ingredients; };
//
// Its serializer writes any number of ingredients, so that a peer can send what the type refuses;
// its deserializer drops (saying so on standard output) a lot state over the bounds. Shared by
// fastdds_lot_state_peer and the lot-state round-trip benchmark.
#pragma once

#include <fastcdr/Cdr.h>
#include <fastcdr/FastBuffer.h>
#include <fastcdr/exceptions/BadParamException.h>
#include <fastcdr/exceptions/Exception.h>
#include <fastdds/dds/topic/TopicDataType.hpp>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace fastdds_lot_state {

namespace fdds = eprosima::fastdds::dds;
namespace rtps = eprosima::fastrtps::rtps;
using eprosima::fastcdr::Cdr;
using eprosima::fastcdr::FastBuffer;

inline constexpr const char *kTypeName = "com::qex::pralinova::generated::ChocolateLotState";
inline constexpr const char *kTopicName = "ChocolateLotState";
inline constexpr uint32_t kTextBound = 256;
inline constexpr uint32_t kIngredientBound = 9;

struct LotState {
  int32_t lotID = 0;
  int32_t controller = 0;
  std::string recipeName;
  int32_t nextController = 0;
  int32_t lotStatus = 0;
  std::vector<std::string> ingredients;
};

// Reading what a peer sent: texts and the ingredient count within the type's bounds.
inline void readText(Cdr &deser, std::string *text) {
  deser >> *text;
  if (text->size() > kTextBound) throw eprosima::fastcdr::exception::BadParamException("text over its bound");
}

class LotStateType : public fdds::TopicDataType {
 public:
  LotStateType() {
    setName(kTypeName);
    // Encapsulation, four longs, the recipe and nine ingredients at their bounds.
    m_typeSize = 4 + 4 + 4 + (4 + kTextBound + 1 + 3) + 4 + 4 + 4 + kIngredientBound * (4 + kTextBound + 1 + 3);
    m_isGetKeyDefined = true;
  }
  bool serialize(void *data, rtps::SerializedPayload_t *payload) override {
    const LotState &lot = *static_cast<LotState *>(data);
    FastBuffer buffer(reinterpret_cast<char *>(payload->data), payload->max_size);
    Cdr ser(buffer, Cdr::DEFAULT_ENDIAN, Cdr::DDS_CDR);
    payload->encapsulation = ser.endianness() == Cdr::BIG_ENDIANNESS ? CDR_BE : CDR_LE;
    try {
      ser.serialize_encapsulation();
      ser << lot.lotID << lot.controller << lot.recipeName << lot.nextController << lot.lotStatus;
      ser << static_cast<uint32_t>(lot.ingredients.size());
      for (const std::string &ingredient : lot.ingredients) ser << ingredient;
    } catch (const eprosima::fastcdr::exception::Exception &) {
      return false;
    }
    payload->length = static_cast<uint32_t>(ser.getSerializedDataLength());
    return true;
  }
  bool deserialize(rtps::SerializedPayload_t *payload, void *data) override {
    LotState &lot = *static_cast<LotState *>(data);
    FastBuffer buffer(reinterpret_cast<char *>(payload->data), payload->length);
    Cdr deser(buffer, Cdr::DEFAULT_ENDIAN, Cdr::DDS_CDR);
    try {
      deser.read_encapsulation();
      payload->encapsulation = deser.endianness() == Cdr::BIG_ENDIANNESS ? CDR_BE : CDR_LE;
      deser >> lot.lotID >> lot.controller;
      readText(deser, &lot.recipeName);
      deser >> lot.nextController >> lot.lotStatus;
      uint32_t count = 0;
      deser >> count;
      if (count > kIngredientBound) {
        std::printf("dropped a lot state of %u ingredients\n", count);
        return false;
      }
      lot.ingredients.assign(count, std::string());
      for (std::string &ingredient : lot.ingredients) readText(deser, &ingredient);
    } catch (const eprosima::fastcdr::exception::Exception &) {
      std::printf("dropped a malformed lot state\n");
      return false;
    }
    return true;
  }
  // At least the type's bound, so that a payload taken from the writer's pool fits any lot state;
  // more for one of more ingredients than the type holds.
  std::function<uint32_t()> getSerializedSizeProvider(void *data) override {
    const LotState *lot = static_cast<LotState *>(data);
    const uint32_t bound = m_typeSize;
    return [lot, bound] {
      uint32_t size = 4 + 4 + 4 + 4 + static_cast<uint32_t>(lot->recipeName.size()) + 1 + 3 + 4 + 4 + 4;
      for (const std::string &ingredient : lot->ingredients) size += 4 + static_cast<uint32_t>(ingredient.size()) + 1 + 3;
      return size > bound ? size : bound;
    };
  }
  void *createData() override { return new LotState(); }
  void deleteData(void *data) override { delete static_cast<LotState *>(data); }
  // The key (lotID, controller) fits 16 octets: both big-endian, then eight zeros.
  bool getKey(void *data, rtps::InstanceHandle_t *handle, bool) override {
    const LotState &lot = *static_cast<LotState *>(data);
    const uint32_t words[2] = {static_cast<uint32_t>(lot.lotID), static_cast<uint32_t>(lot.controller)};
    for (int i = 0; i < 16; ++i) handle->value[i] = 0;
    for (int w = 0; w < 2; ++w) {
      for (int i = 0; i < 4; ++i) handle->value[4 * w + i] = static_cast<rtps::octet>(words[w] >> (24 - 8 * i));
    }
    return true;
  }
};

}  // namespace fastdds_lot_state
