// The production line's generated types on the wire: golden bytes in both byte orders, sizes, key
// hashes, enumerator checks, malformed payloads and the short-sample rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "apps/generated/chocolate_factory_plugin.h"
#include "cdr/md5.h"
#include "korvane/dds_string.h"
#include "platform/log.h"

namespace {

using namespace com::qex::pralinova::generated;
using Bytes = std::vector<unsigned char>;

// Every log line and print of the test, collected.
std::string &logged() {
  // A function-local static is built on first use, so it is ready whenever a log line arrives. All
  // tests share it, and each clears it before looking for its own lines.
  static std::string text;
  return text;
}
int collect(const char *text) {
  logged() += text;
  return 0;
}

// The member initializer of saved runs before the constructor body, so it holds the earlier output
// function before collect replaces it. The destructor puts it back even when a failed ASSERT
// leaves the test early.
struct LogCapture {
  QEXLogOutputFunction saved = QEXLog_getOutputFunction();
  LogCapture() {
    logged().clear();
    QEXLog_setOutputFunction(&collect);
  }
  ~LogCapture() { QEXLog_setOutputFunction(saved); }
};

// A lot state made by the support functions, released with it.
struct Lot {
  // Both constructors start from this sample, so the filling one only overwrites fields whose
  // storage already exists.
  ChocolateLotState *s = ChocolateLotStatePluginSupport_create_data();
  Lot() = default;
  Lot(DDS_Long lotID, KeldraneKind controller, const char *recipe, KeldraneKind next, LotStatusKind status,
      std::vector<const char *> ingredients) {
    s->lotID = lotID;
    s->controller = controller;
    // strcpy checks no length: a name may have at most 256 characters plus its zero, the longest
    // text these tests use.
    std::strcpy(s->recipeName, recipe);
    s->nextController = next;
    s->lotStatus = status;
    // The length is set before the loop because the references below are only valid for existing
    // elements. ASSERT cannot be used here, since it returns from the function and a constructor
    // does not allow that form.
    EXPECT_TRUE(DDS_StringSeq_set_length(&s->ingredients, static_cast<DDS_Long>(ingredients.size())));
    for (size_t i = 0; i < ingredients.size(); ++i) {
      std::strcpy(*DDS_StringSeq_get_reference(&s->ingredients, static_cast<DDS_Long>(i)), ingredients[i]);
    }
  }
  ~Lot() { ChocolateLotStatePluginSupport_destroy_data(s); }
  // A copy would make two objects destroy the same sample. Declaring this also leaves the type
  // without a move constructor, so a Lot stays where it was made.
  Lot(const Lot &) = delete;
};

// The counterpart of Lot for recipes, with the same ownership. Steps are plain values and are
// assigned whole, while the name is copied into the sample's own storage.
struct Recipe {
  ChocolateRecipe *s = ChocolateRecipePluginSupport_create_data();
  Recipe() = default;
  Recipe(const char *name, std::vector<RecipeStep> steps) {
    std::strcpy(s->recipeName, name);
    EXPECT_TRUE(RecipeStepSeq_set_length(&s->steps, static_cast<DDS_Long>(steps.size())));
    for (size_t i = 0; i < steps.size(); ++i) *RecipeStepSeq_get_reference(&s->steps, static_cast<DDS_Long>(i)) = steps[i];
  }
  ~Recipe() { ChocolateRecipePluginSupport_destroy_data(s); }
  Recipe(const Recipe &) = delete;
};

// The 46-byte example lot state, little-endian as written by hand.
const Bytes LOT_LE = {0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
                      0x44, 0x61, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                      0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x53, 0x75, 0x67, 0x61, 0x72, 0x00};
const Bytes LOT_BE = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05,
                      0x44, 0x61, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
                      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x53, 0x75, 0x67, 0x61, 0x72, 0x00};
// The 36-byte recipe Dark with (SUGAR, 10) and (MILK, 5).
const Bytes RECIPE_LE = {0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x44, 0x61, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x00,
                         0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
                         0x05, 0x00, 0x00, 0x00};
const Bytes RECIPE_BE = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x44, 0x61, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x05,
                         0x00, 0x00, 0x00, 0x05};

// The header's first two bytes hold the encapsulation id with the high byte first, whatever the
// order of the payload, so byte 1 alone changes it. The bytes are taken by value, which leaves the
// shared constants as they are.
Bytes withId(Bytes b, unsigned char id) {
  b[1] = id;
  return b;
}

// Serializes through the record's function into a buffer of the given size.
template <typename F>
bool serializeWith(F serialize, const void *sample, QEXEncapsulationId id, size_t room, Bytes *out,
                   PRESTypePluginEndpointData epd = nullptr) {
  // The room is the exact limit the serializer sees, so a test can offer one byte too few: 46 is
  // enough for the example lot, 45 is not.
  std::vector<char> buffer(room);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer.data(), static_cast<int32_t>(room));
  QEXCdrStream_resetPosition(&stream);
  if (!serialize(epd, sample, &stream, 1, id, 1, nullptr)) return false;
  // Only the bytes up to the stream's position are handed out, not the whole buffer, so the
  // result's size is the serialized size. After a refusal the function has returned already and
  // out keeps what it held.
  out->assign(buffer.begin(), buffer.begin() + QEXCdrStream_getCurrentPositionOffset(&stream));
  return true;
}

// The cast drops const only because the stream takes a writable pointer. These streams must be
// used for reading alone, as writing into the constant examples would be undefined behaviour. The
// bytes must also outlive the stream.
QEXCdrStream streamOver(const Bytes &bytes) {
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, reinterpret_cast<char *>(const_cast<unsigned char *>(bytes.data())),
                   static_cast<int32_t>(bytes.size()));
  QEXCdrStream_resetPosition(&stream);
  return stream;
}

bool sameLot(const ChocolateLotState &a, const ChocolateLotState &b) {
  if (a.lotID != b.lotID || a.controller != b.controller || std::strcmp(a.recipeName, b.recipeName) != 0 ||
      a.nextController != b.nextController || a.lotStatus != b.lotStatus) {
    return false;
  }
  // The sequence functions take pointers to non-const, hence the casts; nothing is changed here.
  // Lengths are compared before the loop, so an index valid in one sequence is valid in the other.
  auto *ai = const_cast<DDS_StringSeq *>(&a.ingredients);
  auto *bi = const_cast<DDS_StringSeq *>(&b.ingredients);
  if (DDS_StringSeq_get_length(ai) != DDS_StringSeq_get_length(bi)) return false;
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(ai); ++i) {
    if (std::strcmp(DDS_StringSeq_get(ai, i), DDS_StringSeq_get(bi, i)) != 0) return false;
  }
  return true;
}

// An attached plug-in with one endpoint.
struct Endpoint {
  PRESTypePlugin *plugin;
  PRESTypePluginParticipantData participant = nullptr;
  PRESTypePluginEndpointData data = nullptr;
  // acceptUnknown sets the endpoint's property "dds.sample_assignability.accept_unknown_enum_value".
  explicit Endpoint(PRESTypePlugin *p, PRESTypePluginEndpointKind kind = PRES_TYPEPLUGIN_ENDPOINT_READER,
                    bool acceptUnknown = false)
      : plugin(p) {
    // The participant is attached first, as its data goes into the endpoint's attach call. A null
    // result in data is left for the test to check with ASSERT_NE, because a constructor cannot
    // return a failure.
    PRESTypePluginParticipantInfo participantInfo{};
    participant = plugin->onParticipantAttached(nullptr, &participantInfo, 1, nullptr, plugin->typeCode);
    PRESTypePluginEndpointInfo info;
    PRESTypePluginEndpointInfo_initialize(&info);
    // The info only points to this property, so it is static and stays valid after the constructor
    // ends.
    static PRESTypePluginAttribute accept = {"dds.sample_assignability.accept_unknown_enum_value", "1", nullptr};
    if (acceptUnknown) {
      info.properties.length = 1;
      info.properties.array = &accept;
    }
    info.endpointKind = kind;
    info.initialSamples = 1;
    info.maxSamples = 2;
    info.isKeyed = 1;
    data = plugin->onEndpointAttached(participant, &info, 1, nullptr);
  }
  ~Endpoint() {
    // Release runs in the reverse order of attaching: endpoint, participant, then the plug-in
    // whose functions the first two steps call. The object therefore owns the plug-in it was
    // given, and a test must not delete it again.
    if (data != nullptr) plugin->onEndpointDetached(data);
    if (participant != nullptr) plugin->onParticipantDetached(participant);
    ChocolateLotStatePlugin_delete(plugin);
  }
  // Gives access to the limits and switches held in the endpoint data. It is only useful after
  // data has been checked against null.
  PRESTypePluginDefaultEndpointData *defaults() { return static_cast<PRESTypePluginDefaultEndpointData *>(data); }
};

// Computes the expected digest straight from the key bytes, so the tests compare the plug-in's
// hash with one made without its key code.
Bytes md5Of(const Bytes &b) {
  QEXCdrMD5State state;
  QEXCdrMD5_init(&state);
  QEXCdrMD5_update(&state, b.data(), static_cast<int32_t>(b.size()));
  Bytes digest(16);
  QEXCdrMD5_final(&state, digest.data());
  return digest;
}

// Takes all 16 bytes of the value and ignores the length field, so a comparison covers the zero
// padding as well.
Bytes hashBytes(const PRESTypePluginKeyHash &h) { return Bytes(h.value, h.value + 16); }

// Ids 0 and 2 write big-endian, 1 and 3 little-endian. The PL forms have the same payload here, so
// their expected bytes differ from the plain ones only in the id.
TEST(ChocolatePluginTest, ExamplesAreByteExactInBothOrdersAndReadBackEqual) {
  Lot lot(7, SUGAR_CONTROLLER, "Dark", COCOA_BUTTER_CONTROLLER, WAITING_AT_QJ, {"Sugar"});
  Recipe recipe("Dark", {{SUGAR_CONTROLLER, 10}, {MILK_CONTROLLER, 5}});
  struct Case {
    const char *name;
    QEXEncapsulationId id;
    Bytes expected;
    bool isLot;
  } cases[] = {
      {"lot CDR_LE", 1, LOT_LE, true},        {"lot CDR_BE", 0, LOT_BE, true},
      {"lot PL_CDR_LE", 3, withId(LOT_LE, 3), true}, {"lot PL_CDR_BE", 2, withId(LOT_BE, 2), true},
      {"recipe CDR_LE", 1, RECIPE_LE, false}, {"recipe CDR_BE", 0, RECIPE_BE, false},
      {"recipe PL_CDR_LE", 3, withId(RECIPE_LE, 3), false}, {"recipe PL_CDR_BE", 2, withId(RECIPE_BE, 2), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes written;
    if (c.isLot) {
      ASSERT_TRUE(serializeWith(&ChocolateLotStatePlugin_serialize, lot.s, c.id, 100, &written));
      EXPECT_EQ(written, c.expected);
      // The size counts the 4-byte header: 4 + lotID 4 + controller 4 + name length 4 + "Dark"
      // with its zero 5 + padding 3 + two enumerations 8 + count 4 + text length 4 + "Sugar" with
      // its zero 6 = 46.
      EXPECT_EQ(ChocolateLotStatePlugin_get_serialized_sample_size(nullptr, 1, c.id, 0, lot.s), 46u);
      Lot back;
      QEXCdrStream in = streamOver(c.expected);
      void *target = back.s;
      ASSERT_EQ(ChocolateLotStatePlugin_deserialize(nullptr, &target, nullptr, &in, 1, 1, nullptr), 1);
      EXPECT_TRUE(sameLot(*back.s, *lot.s));
      // One byte short: refused.
      EXPECT_FALSE(serializeWith(&ChocolateLotStatePlugin_serialize, lot.s, c.id, 45, &written));
    } else {
      ASSERT_TRUE(serializeWith(&ChocolateRecipePlugin_serialize, recipe.s, c.id, 100, &written));
      EXPECT_EQ(written, c.expected);
      // Here the sum is 4 for the header, 4 + 5 for the name, 3 of padding, 4 for the count and 2
      // x 8 for the steps, which gives 36.
      EXPECT_EQ(ChocolateRecipePlugin_get_serialized_sample_size(nullptr, 1, c.id, 0, recipe.s), 36u);
      Recipe back;
      QEXCdrStream in = streamOver(c.expected);
      void *target = back.s;
      ASSERT_EQ(ChocolateRecipePlugin_deserialize(nullptr, &target, nullptr, &in, 1, 1, nullptr), 1);
      EXPECT_STREQ(back.s->recipeName, "Dark");
      ASSERT_EQ(RecipeStepSeq_get_length(&back.s->steps), 2);
      EXPECT_EQ(RecipeStepSeq_get_reference(&back.s->steps, 1)->keldrane, MILK_CONTROLLER);
      EXPECT_EQ(RecipeStepSeq_get_reference(&back.s->steps, 0)->seconds, 10);
      EXPECT_FALSE(serializeWith(&ChocolateRecipePlugin_serialize, recipe.s, c.id, 35, &written));
    }
  }
  // The type support's buffer form: the native (little-endian) id, the size asked with a null
  // buffer, and 45 bytes too few.
  DDS_UnsignedLong length = 0;
  // With a null buffer the length is purely an output; in the calls below it goes in as the room
  // available.
  ASSERT_TRUE(ChocolateLotStatePlugin_serialize_to_cdr_buffer(nullptr, &length, lot.s));
  EXPECT_EQ(length, 46u);
  char buffer[46];
  DDS_UnsignedLong room = 45;
  EXPECT_FALSE(ChocolateLotStatePlugin_serialize_to_cdr_buffer(buffer, &room, lot.s));
  room = 46;
  ASSERT_TRUE(ChocolateLotStatePlugin_serialize_to_cdr_buffer(buffer, &room, lot.s));
  EXPECT_EQ(Bytes(buffer, buffer + 46), LOT_LE);
  // The reader takes the byte order from the header, so big-endian bytes give the same values as
  // the native form just written.
  Lot back;
  ASSERT_TRUE(ChocolateLotStatePlugin_deserialize_from_cdr_buffer(
      back.s, reinterpret_cast<const char *>(LOT_BE.data()), static_cast<DDS_UnsignedLong>(LOT_BE.size())));
  EXPECT_TRUE(sameLot(*back.s, *lot.s));
}

// The arguments after the endpoint data are the header flag, the encapsulation id and the starting
// alignment. The largest lot is 4 + 4 + 4 + 257 = 269, padded to 272, then 12 for two enumerations
// and the count, then eight texts of 261 padded to 264 and a last one of 261 without padding:
// 2657. Starting at 2, a status needs 2 bytes of padding and 4 of value, hence 6. An unsupported
// id such as 4 yields 1.
TEST(ChocolatePluginTest, SizesFromAlignmentZero) {
  struct Case {
    const char *name;
    uint32_t got;
    uint32_t expected;
  } cases[] = {
      {"lot max", ChocolateLotStatePlugin_get_serialized_sample_max_size(nullptr, 0, 0, 0), 2657},
      {"lot max header", ChocolateLotStatePlugin_get_serialized_sample_max_size(nullptr, 1, 0, 0), 2661},
      {"lot min", ChocolateLotStatePlugin_get_serialized_sample_min_size(nullptr, 0, 0, 0), 28},
      {"lot min header", ChocolateLotStatePlugin_get_serialized_sample_min_size(nullptr, 1, 0, 0), 32},
      {"lot key", ChocolateLotStatePlugin_get_serialized_key_max_size(nullptr, 0, 0, 0), 8},
      {"lot key header", ChocolateLotStatePlugin_get_serialized_key_max_size(nullptr, 1, 0, 0), 12},
      {"recipe max", ChocolateRecipePlugin_get_serialized_sample_max_size(nullptr, 0, 0, 0), 340},
      {"recipe max header", ChocolateRecipePlugin_get_serialized_sample_max_size(nullptr, 1, 0, 0), 344},
      {"recipe min", ChocolateRecipePlugin_get_serialized_sample_min_size(nullptr, 0, 0, 0), 12},
      {"recipe min header", ChocolateRecipePlugin_get_serialized_sample_min_size(nullptr, 1, 0, 0), 16},
      {"recipe key", ChocolateRecipePlugin_get_serialized_key_max_size(nullptr, 0, 0, 0), 261},
      {"recipe key header", ChocolateRecipePlugin_get_serialized_key_max_size(nullptr, 1, 0, 0), 265},
      {"step max", RecipeStepPlugin_get_serialized_sample_max_size(nullptr, 0, 0, 0), 8},
      {"step key", RecipeStepPlugin_get_serialized_key_max_size(nullptr, 0, 0, 0), 8},
      {"step max header", RecipeStepPlugin_get_serialized_sample_max_size(nullptr, 1, 0, 0), 12},
      {"status at 2", LotStatusKindPlugin_get_serialized_sample_max_size(nullptr, 0, 0, 2), 6},
      {"status header", LotStatusKindPlugin_get_serialized_sample_max_size(nullptr, 1, 0, 0), 8},
      {"lot id 4", ChocolateLotStatePlugin_get_serialized_sample_max_size(nullptr, 1, 4, 0), 1},
      {"recipe id 4", ChocolateRecipePlugin_get_serialized_sample_max_size(nullptr, 1, 4, 0), 1},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  // The largest lot and recipe reach the maxima exactly.
  const std::string longest(256, 'x');
  // Nine ingredients of 256 characters are the upper bounds of the type, so the computed size has
  // to meet the maximum, not merely stay below it.
  Lot big(1, MILK_CONTROLLER, longest.c_str(), MILK_CONTROLLER, LOT_COMPLETED,
          std::vector<const char *>(9, longest.c_str()));
  EXPECT_EQ(ChocolateLotStatePlugin_get_serialized_sample_size(nullptr, 0, 0, 0, big.s), 2657u);
  // A name of 4 + 257 bytes is padded from 261 to 264; the count and nine steps of 8 bytes add 76,
  // which makes 340.
  Recipe full(longest.c_str(), std::vector<RecipeStep>(9, RecipeStep{SUGAR_CONTROLLER, 1}));
  EXPECT_EQ(ChocolateRecipePlugin_get_serialized_sample_size(nullptr, 0, 0, 0, full.s), 340u);
  Bytes written;
  // The room is the maximum with its header and not a byte more, so the write also shows that the
  // maximum is enough.
  EXPECT_TRUE(serializeWith(&ChocolateLotStatePlugin_serialize, big.s, 1, 2661, &written));
  EXPECT_EQ(written.size(), 2661u);
}

// The form of the hash depends on the largest key the type allows, not on the key at hand. A lot
// key has at most 8 bytes, fits in 16 and is used as it is; a recipe key may reach 261, so it is
// digested even when the actual key is short.
TEST(ChocolatePluginTest, KeyHashesFollowTheTypeLevelBound) {
  Lot lot(7, SUGAR_CONTROLLER, "Dark", COCOA_BUTTER_CONTROLLER, WAITING_AT_QJ, {"Sugar"});
  // The key is lotID 7 followed by controller 1, both big-endian whatever the order of the sample,
  // which is what makes hashes from either wire form agree.
  const Bytes key = {0, 0, 0, 7, 0, 0, 0, 1};
  Bytes padded = key;
  padded.resize(16, 0);
  {
    Endpoint e(ChocolateLotStatePlugin_new());
    ASSERT_NE(e.data, nullptr);
    PRESTypePluginKeyHash hash{};
    ASSERT_EQ(ChocolateLotStatePlugin_instance_to_keyhash(e.data, &hash, lot.s), 1);
    EXPECT_EQ(hashBytes(hash), padded);
    EXPECT_EQ(hash.length, 16u);
    // From the serialized sample, in either byte order: the same hash.
    for (const Bytes *wire : {&LOT_LE, &LOT_BE}) {
      PRESTypePluginKeyHash fromWire{};
      QEXCdrStream in = streamOver(*wire);
      ASSERT_EQ(ChocolateLotStatePlugin_serialized_sample_to_keyhash(e.data, &in, &fromWire, 1, nullptr), 1);
      EXPECT_EQ(hashBytes(fromWire), padded);
    }
    // The switch is set on this endpoint's data only and ends with it. The digest covers the 8 key
    // bytes, not the 16 padded ones.
    e.defaults()->forceMd5KeyHash = 1;
    ASSERT_EQ(ChocolateLotStatePlugin_instance_to_keyhash(e.data, &hash, lot.s), 1);
    EXPECT_EQ(hashBytes(hash), md5Of(key));
    // Without endpoint data there is no key hash.
    EXPECT_EQ(ChocolateLotStatePlugin_instance_to_keyhash(nullptr, &hash, lot.s), 0);
  }
  {
    Endpoint e(ChocolateRecipePlugin_new());
    ASSERT_NE(e.data, nullptr);
    Recipe dark("Dark", {{SUGAR_CONTROLLER, 10}});
    // The steps differ in number and content while the name is the same. Equal hashes show that
    // the name alone forms the key.
    Recipe otherSteps("Dark", {{MILK_CONTROLLER, 3}, {VANILLA_CONTROLLER, 4}});
    PRESTypePluginKeyHash a{}, b{}, wire{};
    ASSERT_EQ(ChocolateRecipePlugin_instance_to_keyhash(e.data, &a, dark.s), 1);
    ASSERT_EQ(ChocolateRecipePlugin_instance_to_keyhash(e.data, &b, otherSteps.s), 1);
    // The key is the big-endian length 5, the four letters and the zero. Its 9 bytes would fit in
    // 16, yet the digest is expected because of the type's bound.
    const Bytes darkKey = {0, 0, 0, 5, 0x44, 0x61, 0x72, 0x6B, 0};
    EXPECT_EQ(hashBytes(a), md5Of(darkKey));
    EXPECT_EQ(hashBytes(a), hashBytes(b));
    QEXCdrStream in = streamOver(RECIPE_LE);
    ASSERT_EQ(ChocolateRecipePlugin_serialized_sample_to_keyhash(e.data, &in, &wire, 1, nullptr), 1);
    EXPECT_EQ(hashBytes(wire), hashBytes(a));
  }
}

TEST(ChocolatePluginTest, EnumeratorsAreCheckedBothWays) {
  LogCapture log;
  char buffer[8];
  QEXCdrStream out;
  QEXCdrStream_init(&out);
  QEXCdrStream_set(&out, buffer, 8);
  QEXCdrStream_resetPosition(&out);
  // The calls below pass 0 for the header flag, so no header sets the byte order and the kind is
  // given to the stream by hand.
  QEXCdrStream_setEncapsulationKind(&out, 1);
  struct Case {
    int32_t value;
    bool keldrane;
    bool accepted;
  } cases[] = {{5, true, true}, {6, true, false}, {-1, true, false}, {3, false, true}, {4, false, false}};
  for (const Case &c : cases) {
    QEXCdrStream_resetPosition(&out);
    logged().clear();
    const int ok = c.keldrane ? KeldraneKindPlugin_serialize(nullptr, &c.value, &out, 0, 1, 1, nullptr)
                              : LotStatusKindPlugin_serialize(nullptr, &c.value, &out, 0, 1, 1, nullptr);
    EXPECT_EQ(ok != 0, c.accepted) << c.value;
    if (!c.accepted) {
      EXPECT_NE(logged().find("invalid enum value " + std::to_string(c.value) + " for enumerator " +
                              (c.keldrane ? "KeldraneKind" : "LotStatusKind")),
                std::string::npos)
          << logged();
      // A refused value must leave the position at 0, so no part of it has been written.
      EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&out), 0);
    }
  }
  // A sample to be written with controller 6 is refused whole.
  Lot six(1, SUGAR_CONTROLLER, "Dark", SUGAR_CONTROLLER, ASSIGNED_TO_QJ, {});
  six.s->controller = static_cast<KeldraneKind>(6);
  Bytes written;
  EXPECT_FALSE(serializeWith(&ChocolateLotStatePlugin_serialize, six.s, 1, 100, &written));

  // Received 7 in lotStatus and 9 in controller: refused with the unassignable line, taken as 0
  // on an endpoint that accepts unknown values, always refused without endpoint data.
  Endpoint e(ChocolateLotStatePlugin_new());
  ASSERT_NE(e.data, nullptr);
  Endpoint accepting(ChocolateLotStatePlugin_new(), PRES_TYPEPLUGIN_ENDPOINT_READER, true);
  ASSERT_NE(accepting.data, nullptr);
  struct Wire {
    size_t offset;
    unsigned char value;
  } wires[] = {{28, 7}, {8, 9}};
  for (const Wire &w : wires) {
    SCOPED_TRACE(w.offset);
    Bytes bad = LOT_LE;
    bad[w.offset] = w.value;
    Lot into;
    void *target = into.s;
    logged().clear();
    QEXCdrStream in = streamOver(bad);
    EXPECT_EQ(ChocolateLotStatePlugin_deserialize(e.data, &target, nullptr, &in, 1, 1, nullptr), 0);
    EXPECT_NE(logged().find("received invalid enumerator value " + std::to_string(w.value)), std::string::npos);
    EXPECT_NE(logged().find("unassignable sample of type ChocolateLotState"), std::string::npos) << logged();
    in = streamOver(bad);
    ASSERT_EQ(ChocolateLotStatePlugin_deserialize(accepting.data, &target, nullptr, &in, 1, 1, nullptr), 1);
    EXPECT_EQ(w.offset == 28 ? static_cast<int32_t>(into.s->lotStatus) : static_cast<int32_t>(into.s->controller), 0);
    // The ingredients follow both fields on the wire, so finding "Sugar" shows that reading went
    // on at the right place after the replaced value.
    EXPECT_STREQ(*DDS_StringSeq_get_reference(&into.s->ingredients, 0), "Sugar");
    EXPECT_FALSE(ChocolateLotStatePlugin_deserialize_from_cdr_buffer(into.s, reinterpret_cast<const char *>(bad.data()),
                                                                     static_cast<DDS_UnsignedLong>(bad.size())));
  }
  // A step with keldrane 9 fails the recipe, with the recipe's line.
  Bytes badRecipe = RECIPE_LE;
  // Byte 20 is the start of the first step: 4 of header, 4 + 5 of name, 3 of padding and 4 of
  // count come before it.
  badRecipe[20] = 9;
  Recipe into;
  void *target = into.s;
  logged().clear();
  QEXCdrStream in = streamOver(badRecipe);
  EXPECT_EQ(ChocolateRecipePlugin_deserialize(nullptr, &target, nullptr, &in, 1, 1, nullptr), 0);
  EXPECT_NE(logged().find("unassignable sample of type ChocolateRecipe"), std::string::npos);
  // Skipping never looks at the value.
  const Bytes nine = {9, 0, 0, 0};
  in = streamOver(nine);
  EXPECT_EQ(KeldraneKindPlugin_skip(nullptr, &in, 0, 1, nullptr), 1);
}

TEST(ChocolatePluginTest, ReceivedNonEnumeratorIsCopiedAndPrintedWithoutUndefinedBehaviour) {
  // 9 stands in the controller slot as a received payload left it; the enumeration's 32-bit
  // underlying type makes loading, copying and printing it defined.
  Lot lot(7, SUGAR_CONTROLLER, "Dark", COCOA_BUTTER_CONTROLLER, WAITING_AT_QJ, {"Sugar"});
  const int32_t nine = 9;
  // The bytes are put in directly, as a reader would leave them, without going through a
  // serializer that would refuse the value.
  std::memcpy(&lot.s->controller, &nine, sizeof(nine));
  Lot copy;
  ASSERT_TRUE(ChocolateLotState_copy(copy.s, lot.s));
  EXPECT_EQ(static_cast<int32_t>(copy.s->controller), 9);
  KeldraneKind k = INVALID_CONTROLLER;
  ASSERT_TRUE(KeldraneKind_copy(&k, &copy.s->controller));
  EXPECT_EQ(static_cast<int32_t>(k), 9);
  std::string printed;
  // Printing has an output function of its own, separate from the log's, so LogCapture would not
  // collect it. It is restored before the check, and no ASSERT stands in between that could leave
  // collect installed.
  QEXLogOutputFunction saved = QEXLog_getPrintFunction();
  logged().clear();
  QEXLog_setPrintFunction(&collect);
  ChocolateLotStatePluginSupport_print_data(copy.s, "sample", 0);
  QEXLog_setPrintFunction(saved);
  EXPECT_NE(logged().find("      KeldraneKind: 9\n"), std::string::npos) << logged();
}

TEST(ChocolatePluginTest, MalformedPayloadsAreRefusedWithAnError) {
  // Both helpers work on a copy, so every case starts from the intact example. The caller of set
  // must keep the position plus the new bytes within the payload.
  auto cut = [](Bytes b, size_t n) {
    b.resize(n);
    return b;
  };
  auto set = [](Bytes b, size_t at, std::initializer_list<unsigned char> v) {
    std::copy(v.begin(), v.end(), b.begin() + static_cast<long>(at));
    return b;
  };
  // Each payload breaks one rule of the 46-byte example. Length bytes 02 01 mean 258, one above
  // the 257 that a 256-character name needs with its zero. Length 0x40 claims 64 bytes from
  // position 16, and 0x20 claims 32 from position 40, both beyond 46. Position 20 holds the zero
  // of "Dark". The last case leaves 4 of the 5 bytes the name announces.
  struct Case {
    const char *name;
    Bytes wire;
  } cases[] = {
      {"encapsulation id 4", withId(LOT_LE, 4)},
      {"header only half", cut(LOT_LE, 2)},
      {"recipeName length 258", set(LOT_LE, 12, {0x02, 0x01, 0, 0})},
      {"recipeName length past the end", set(LOT_LE, 12, {0x40, 0, 0, 0})},
      {"recipeName without its zero", set(LOT_LE, 20, {'!'})},
      {"ten ingredients", set(LOT_LE, 32, {10, 0, 0, 0})},
      {"ingredient count 0xFFFFFFFF", set(LOT_LE, 32, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"ingredient longer than the bytes left", set(LOT_LE, 36, {0x20, 0, 0, 0})},
      {"recipeName cut with 4 bytes left", cut(LOT_LE, 20)},
  };
  LogCapture log;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Lot into;
    // Without clearing, the line logged for an earlier case would satisfy the check of this one.
    logged().clear();
    EXPECT_FALSE(ChocolateLotStatePlugin_deserialize_from_cdr_buffer(
        into.s, reinterpret_cast<const char *>(c.wire.data()), static_cast<DDS_UnsignedLong>(c.wire.size())));
    EXPECT_NE(logged().find("dropped malformed data: ChocolateLotState"), std::string::npos) << logged();
  }
  // Through the plug-in record's deserialize the failure is an ERROR line of the receive path
  // (the ingredient count beyond the maximum).
  Lot into;
  void *target = into.s;
  Bytes ten = set(LOT_LE, 32, {10, 0, 0, 0});
  QEXCdrStream in = streamOver(ten);
  logged().clear();
  EXPECT_EQ(ChocolateLotStatePlugin_deserialize(nullptr, &target, nullptr, &in, 1, 1, nullptr), 0);
  EXPECT_NE(logged().find("ChocolateLotStatePlugin_deserialize"), std::string::npos) << logged();
  EXPECT_NE(logged().find("dropped malformed data: ChocolateLotState"), std::string::npos) << logged();
  // Ten ingredients or recipe steps are refused when writing too, with the sequence line.
  logged().clear();
  Lot tenLot(1, SUGAR_CONTROLLER, "Dark", SUGAR_CONTROLLER, ASSIGNED_TO_QJ, {});
  // The sequence's own limit is raised first so that it can really hold ten elements; the refusal
  // then has to come from the serializer.
  ASSERT_TRUE(DDS_StringSeq_set_absolute_maximum(&tenLot.s->ingredients, 10));
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&tenLot.s->ingredients, 10, 10));
  for (DDS_Long i = 0; i < 10; ++i) {
    // Elements without a text get an allocated one, which the sequence owns from then on and which
    // goes with the sample.
    if (DDS_StringSeq_get(&tenLot.s->ingredients, i) == nullptr) {
      *DDS_StringSeq_get_reference(&tenLot.s->ingredients, i) = DDS_String_dup("Milk");
    }
  }
  Bytes written;
  // A room of 4000 is far more than ten short texts need, so lack of space cannot be the reason
  // for the refusal.
  EXPECT_FALSE(serializeWith(&ChocolateLotStatePlugin_serialize, tenLot.s, 1, 4000, &written));
  EXPECT_NE(logged().find("sequence length (10) exceeds maximum (9)"), std::string::npos) << logged();
  logged().clear();
  Recipe tenSteps("Dark", {});
  ASSERT_TRUE(RecipeStepSeq_set_absolute_maximum(&tenSteps.s->steps, 10));
  ASSERT_TRUE(RecipeStepSeq_ensure_length(&tenSteps.s->steps, 10, 10));
  EXPECT_FALSE(serializeWith(&ChocolateRecipePlugin_serialize, tenSteps.s, 1, 4000, &written));
  EXPECT_NE(logged().find("sequence length (10) exceeds maximum (9)"), std::string::npos) << logged();
  Bytes tenWire = RECIPE_LE;
  tenWire[16] = 10;
  // Eight more steps of 8 bytes take the payload from 36 to 100 bytes, which is 20 + 10 x 8, so
  // the announced ten steps are all present in length.
  for (int i = 0; i < 8 * 8; ++i) tenWire.push_back(i % 2 == 0 ? 1 : 0);
  Recipe recipeInto;
  EXPECT_FALSE(ChocolateRecipePlugin_deserialize_from_cdr_buffer(
      recipeInto.s, reinterpret_cast<const char *>(tenWire.data()), static_cast<DDS_UnsignedLong>(tenWire.size())));
}

TEST(ChocolatePluginTest, SamplesThatEndEarlyKeepTheirDefaults) {
  // The lot state cut after nextController: lotStatus and ingredients keep their defaults.
  Bytes shortLot(LOT_LE.begin(), LOT_LE.begin() + 28);
  // The sample starts with other values in the fields that will be missing. LOT_COMPLETED and
  // "Milk" must give way to the defaults and not survive from the earlier content.
  Lot into(3, MILK_CONTROLLER, "Old", MILK_CONTROLLER, LOT_COMPLETED, {"Milk"});
  ASSERT_TRUE(ChocolateLotStatePlugin_deserialize_from_cdr_buffer(
      into.s, reinterpret_cast<const char *>(shortLot.data()), static_cast<DDS_UnsignedLong>(shortLot.size())));
  EXPECT_EQ(into.s->lotID, 7);
  EXPECT_EQ(into.s->nextController, COCOA_BUTTER_CONTROLLER);
  EXPECT_EQ(into.s->lotStatus, ASSIGNED_TO_QJ);
  EXPECT_EQ(DDS_StringSeq_get_length(&into.s->ingredients), 0);
  // The recipe cut after its name has no steps.
  Bytes shortRecipe(RECIPE_LE.begin(), RECIPE_LE.begin() + 13);
  Recipe recipe("Old", {{MILK_CONTROLLER, 1}});
  ASSERT_TRUE(ChocolateRecipePlugin_deserialize_from_cdr_buffer(
      recipe.s, reinterpret_cast<const char *>(shortRecipe.data()), static_cast<DDS_UnsignedLong>(shortRecipe.size())));
  EXPECT_STREQ(recipe.s->recipeName, "Dark");
  EXPECT_EQ(RecipeStepSeq_get_length(&recipe.s->steps), 0);
  // The key of a lot whose ingredients are cut off.
  Lot key;
  // The count occupies bytes 32 to 35, so a cut at 34 falls in its middle. The key fields lie
  // before it and are still delivered.
  const Bytes cutInCount(LOT_LE.begin(), LOT_LE.begin() + 34);
  QEXCdrStream in = streamOver(cutInCount);
  ASSERT_EQ(ChocolateLotStatePlugin_serialized_sample_to_key(nullptr, key.s, &in, 1, 1, nullptr), 1);
  EXPECT_EQ(key.s->lotID, 7);
  EXPECT_EQ(key.s->controller, SUGAR_CONTROLLER);
}

TEST(ChocolatePluginTest, RecipeSkipRefusesAStepCountTheBytesCannotHold) {
  Bytes wire = RECIPE_LE;
  // The count becomes 0xFFFFFFFF while only 16 bytes of steps follow. The key call must refuse it
  // as well, although the name that forms the key comes earlier.
  wire[16] = wire[17] = wire[18] = wire[19] = 0xFF;
  QEXCdrStream in = streamOver(wire);
  EXPECT_EQ(ChocolateRecipePlugin_skip(nullptr, &in, 1, 1, nullptr), 0);
  Recipe key;
  in = streamOver(wire);
  EXPECT_EQ(ChocolateRecipePlugin_serialized_sample_to_key(nullptr, key.s, &in, 1, 1, nullptr), 0);
  in = streamOver(RECIPE_LE);
  EXPECT_EQ(ChocolateRecipePlugin_skip(nullptr, &in, 1, 1, nullptr), 1);
  // The position counts from the start of the header, so a complete skip ends exactly at the
  // payload's size.
  EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&in), 36);
  in = streamOver(LOT_LE);
  EXPECT_EQ(ChocolateLotStatePlugin_skip(nullptr, &in, 1, 1, nullptr), 1);
  EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&in), 46);
}

TEST(ChocolatePluginTest, ReadingIntoASampleWhoseCopyShortenedItsTextsStaysInBounds) {
  // A copy replaces the ingredient texts by texts of their own length; reading 256-character
  // ingredients into that sample must not write past them (the address build checks).
  Lot shortOnes(1, SUGAR_CONTROLLER, "Dark", SUGAR_CONTROLLER, ASSIGNED_TO_QJ, {"a", "b"});
  Lot target;
  // After this copy the target's texts have room for one character each, while the payload read
  // below brings 256 for each.
  ASSERT_TRUE(ChocolateLotState_copy(target.s, shortOnes.s));
  const std::string longest(256, 'y');
  Lot longOnes(2, MILK_CONTROLLER, longest.c_str(), MILK_CONTROLLER, LOT_COMPLETED, {longest.c_str(), longest.c_str()});
  char buffer[3000];
  DDS_UnsignedLong length = sizeof(buffer);
  ASSERT_TRUE(ChocolateLotStatePlugin_serialize_to_cdr_buffer(buffer, &length, longOnes.s));
  ASSERT_TRUE(ChocolateLotStatePlugin_deserialize_from_cdr_buffer(target.s, buffer, length));
  EXPECT_TRUE(sameLot(*target.s, *longOnes.s));
}

TEST(ChocolatePluginTest, RecordAndEndpoints) {
  for (bool lot : {true, false}) {
    PRESTypePlugin *plugin = lot ? ChocolateLotStatePlugin_new() : ChocolateRecipePlugin_new();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(PRESTypePlugin_hasRequiredSlots(plugin), 1);
    EXPECT_EQ(plugin->languageKind, PRES_TYPEPLUGIN_GENERATED_TYPE);
    EXPECT_EQ(plugin->typeCode, lot ? ChocolateLotState_get_typecode() : ChocolateRecipe_get_typecode());
    EXPECT_EQ(plugin->endpointTypeName, lot ? ChocolateLotStateTYPENAME : ChocolateRecipeTYPENAME);
    EXPECT_EQ(plugin->getKeyKindFnc(), PRES_TYPEPLUGIN_USER_KEY);
    // The writer takes over the plug-in and deletes it at the end of each pass, so the plug-in
    // must not be used or deleted after that.
    Endpoint writer(plugin, PRES_TYPEPLUGIN_ENDPOINT_WRITER);
    ASSERT_NE(writer.data, nullptr);
    // The endpoint keeps the sizes without the header: 2657, not 2661, for a lot.
    EXPECT_EQ(writer.defaults()->_serializedSampleMaxSize, lot ? 2657u : 340u);
    EXPECT_EQ(writer.defaults()->_serializedKeyMaxSize, lot ? 8u : 261u);
  }
  // A step has no key of its own, which agrees with its largest key being as large as the whole
  // step, 8 bytes.
  EXPECT_EQ(RecipeStepPlugin_get_key_kind(), PRES_TYPEPLUGIN_NO_KEY);
}

}  // namespace
