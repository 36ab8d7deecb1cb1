// The LotState test type: its bytes on the wire against a fixed sample, reading a peer's padded
// form, the bounds refused when writing and when reading, malformed payloads, key hashes from a
// sample and from a payload, the size functions against what is written, the type code and the
// plug-in's endpoint attach.
#include "api/tests/types/lot_state_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cdr/endpoint_data.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode.h"

namespace korvane::test {
namespace {

using Bytes = std::vector<unsigned char>;

// (8, "Dark", ["SUGAR", "COCOA_BUTTER"]) as plain little-endian CDR.
const Bytes kGolden = {0x00, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x44, 0x61,
                       0x72, 0x6B, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
                       0x53, 0x55, 0x47, 0x41, 0x52, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x43, 0x4F,
                       0x43, 0x4F, 0x41, 0x5F, 0x42, 0x55, 0x54, 0x54, 0x45, 0x52, 0x00};

// A sample owning its texts.
struct Sample {
  LotState value;
  // LotState's constructor leaves recipe null, so this call is what gives it the empty string that
  // the C string functions can then replace. EXPECT is used because GoogleTest's ASSERT macros
  // return from the function and cannot be used in a constructor.
  Sample() { EXPECT_TRUE(LotState_initialize(&value)); }
  // Delegating to the default constructor means value is initialized before set touches it. It
  // also means the object counts as constructed from then on, so its destructor still runs if set
  // throws.
  Sample(DDS_Long lotID, const std::string &recipe, const std::vector<std::string> &ingredients) : Sample() {
    set(lotID, recipe, ingredients);
  }
  // LotState's own destructor runs on value right after this, by which time recipe is already
  // null.
  ~Sample() { LotState_finalize(&value); }
  // Stores whatever it is given without checking the type's bounds. The bounds test depends on
  // this to hold a 65-character recipe or 17 ingredients in an ordinary sample.
  void set(DDS_Long lotID, const std::string &recipe, const std::vector<std::string> &ingredients) {
    value.lotID = lotID;
    DDS_String_replace(&value.recipe, recipe.c_str());
    const auto n = static_cast<DDS_Long>(ingredients.size());
    // Length and maximum are both set to n, so a sample without ingredients gets an empty sequence
    // and the loop below does not run.
    EXPECT_TRUE(DDS_StringSeq_ensure_length(&value.ingredients, n, n));
    for (DDS_Long i = 0; i < n; ++i) {
      // The reference is the address of the string slot, not the string itself, so the replacement
      // can store a new pointer in the sequence.
      DDS_String_replace(DDS_StringSeq_get_reference(&value.ingredients, i), ingredients[static_cast<size_t>(i)].c_str());
    }
  }
  // Copies the texts into std::string values so that whole lists compare by content. Every
  // ingredient must be set, because a std::string cannot be built from a null pointer.
  std::vector<std::string> ingredients() {
    std::vector<std::string> out;
    for (DDS_Long i = 0; i < DDS_StringSeq_get_length(&value.ingredients); ++i) {
      out.emplace_back(DDS_StringSeq_get(&value.ingredients, i));
    }
    return out;
  }
};

// Returns exactly the octets written, header included, or an empty vector when the write is
// refused. The 1024 octets are enough for the largest valid sample, which takes 721. The non-zero
// fill makes any padding octet that the writer skips show up in a comparison.
Bytes write(const LotState &sample, bool *ok = nullptr, unsigned char fill = 0xAA) {
  Bytes out(1024, fill);
  DDS_UnsignedLong length = static_cast<DDS_UnsignedLong>(out.size());
  // length goes in as the buffer's capacity and comes back as the number of octets used.
  const bool done = LotState_to_cdr_buffer(reinterpret_cast<char *>(out.data()), &length, &sample);
  if (ok != nullptr) *ok = done;
  out.resize(done ? length : 0);
  return out;
}

// Passes the exact vector size as the payload length, so truncated vectors reach the reader as
// truncated payloads. The target keeps its earlier contents up to this call, which lets tests
// check that they are replaced.
bool read(Sample *into, const Bytes &bytes) {
  return LotState_from_cdr_buffer(&into->value, reinterpret_cast<const char *>(bytes.data()),
                                  static_cast<DDS_UnsignedLong>(bytes.size()));
}

// A payload written word by word: a CDR_LE header, then lotID 1, the recipe, the count and the
// ingredients, each text with the length word given (the text's own length plus one when -1).
Bytes handMade(const std::string &recipe, uint32_t count, const std::vector<std::string> &ingredients,
               int64_t recipeLengthWord = -1) {
  // The header is four octets long, so aligning on the whole vector's size gives the same padding
  // as aligning from after the header.
  Bytes b = {0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  // Pads with zeros to the next multiple of four before writing. After the recipe "Dark" the
  // vector holds 17 octets, so three zeros are added and the count starts at offset 20.
  auto word = [&b](uint32_t v) {
    while (b.size() % 4 != 0) b.push_back(0);
    // Lowest octet first: 5 becomes 05 00 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  // lengthWord is 64 bits wide so that -1 stays distinct from every value a 32-bit length word can
  // take. Only the word can be falsified; the text and its zero are written as they are.
  auto text = [&](const std::string &t, int64_t lengthWord) {
    word(lengthWord < 0 ? static_cast<uint32_t>(t.size() + 1) : static_cast<uint32_t>(lengthWord));
    b.insert(b.end(), t.begin(), t.end());
    b.push_back(0);
  };
  text(recipe, recipeLengthWord);
  word(count);
  // No padding follows the last text, which matches the writer's output and lets the bounds test
  // compare the two octet for octet.
  for (const auto &i : ingredients) text(i, -1);
  return b;
}

TEST(LotStateTypeTest, WritesTheFixedSampleAndReadsItBackAlsoPadded) {
  Sample dark(8, "Dark", {"SUGAR", "COCOA_BUTTER"});
  // The buffer is dirty before the write: every padding octet must be written as zero.
  EXPECT_EQ(write(dark.value), kGolden);
  // With a null buffer the starting value of size does not matter; the call stores the needed
  // size, here 53.
  DDS_UnsignedLong size = 0;
  ASSERT_TRUE(LotState_to_cdr_buffer(nullptr, &size, &dark.value));
  EXPECT_EQ(size, kGolden.size());

  Bytes padded = kGolden;
  // Brings the 53 octets up to 56, the next multiple of four, as a peer that pads its payloads
  // would send them.
  padded.insert(padded.end(), {0, 0, 0});
  Bytes paddedWithOptions = padded;
  paddedWithOptions[3] = 0x03;  // the options word naming the padding
  // The same sample with identifier CDR_BE. Only the header and the four-octet words differ from
  // the little-endian form; the texts and padding sit at the same offsets. This host writes
  // CDR_LE, so this form has to be spelled out by hand.
  const Bytes bigEndian = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x05, 0x44, 0x61,
                           0x72, 0x6B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x06,
                           0x53, 0x55, 0x47, 0x41, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x43, 0x4F,
                           0x43, 0x4F, 0x41, 0x5F, 0x42, 0x55, 0x54, 0x54, 0x45, 0x52, 0x00};
  for (const Bytes *form : std::vector<const Bytes *>{&kGolden, &padded, &paddedWithOptions, &bigEndian}) {
    // Read into a sample holding longer values, which the payload replaces.
    Sample back(99, std::string(60, 'x'), {"A", "B", "C", std::string(32, 'y')});
    ASSERT_TRUE(read(&back, *form));
    EXPECT_EQ(back.value.lotID, 8);
    EXPECT_STREQ(back.value.recipe, "Dark");
    EXPECT_EQ(back.ingredients(), (std::vector<std::string>{"SUGAR", "COCOA_BUTTER"}));
  }
}

TEST(LotStateTypeTest, BoundsAreRefusedWhenWritingAndWhenReading) {
  // Each pair straddles a bound. The bounds count characters without the terminating zero, so the
  // 64-character recipe that still fits has a length word of 65.
  const std::string recipe64(64, 'r'), recipe65(65, 'r');
  const std::string ingredient32(32, 'i'), ingredient33(33, 'i');
  const std::vector<std::string> sixteen(16, "SUGAR"), seventeen(17, "SUGAR");
  struct Case {
    const char *name;
    std::string recipe;
    std::vector<std::string> ingredients;
    bool fits;
  };
  const Case cases[] = {
      {"64-character recipe", recipe64, {"SUGAR"}, true},
      {"65-character recipe", recipe65, {"SUGAR"}, false},
      {"16 ingredients", "Dark", sixteen, true},
      {"17 ingredients", "Dark", seventeen, false},
      {"32-character ingredient", "Dark", {"SUGAR", ingredient32}, true},
      {"33-character ingredient", "Dark", {"SUGAR", ingredient33}, false},
      {"no ingredients, empty recipe", "", {}, true},
  };
  // Each value goes through four checks that must agree: the writer, the bounds function, the size
  // function (0 meaning refused) and the reader.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Sample s(1, c.recipe, c.ingredients);
    bool ok = false;
    const Bytes written = write(s.value, &ok);
    EXPECT_EQ(ok, c.fits);
    EXPECT_EQ(LotState_is_within_bounds(&s.value), c.fits ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
    EXPECT_EQ(LotStatePlugin_get_serialized_sample_size(nullptr, 1, ENCAPSULATION_ID_CDR_LE, 0, &s.value) != 0,
              c.fits);
    // The same value made by hand, as a peer without bounds would send it.
    const Bytes sent = handMade(c.recipe, static_cast<uint32_t>(c.ingredients.size()), c.ingredients);
    if (c.fits) {
      // Compared only for values that fit, because a refused write returns an empty vector.
      EXPECT_EQ(written, sent);
    }
    // A fresh sample for each case, since a refused read may leave a partial value behind.
    Sample back;
    EXPECT_EQ(read(&back, sent), c.fits);
    if (c.fits) {
      EXPECT_EQ(std::string(back.value.recipe), c.recipe);
      EXPECT_EQ(back.ingredients(), c.ingredients);
    }
  }
  // A null recipe or ingredient is no text of the type.
  Sample nullRecipe(1, "Dark", {"SUGAR"});
  // The string is freed before the pointer is cleared: the sample owns it, so clearing alone would
  // leak it, and freeing alone would leave a dangling pointer for the finalizer.
  DDS_String_free(nullRecipe.value.recipe);
  nullRecipe.value.recipe = nullptr;
  // Starts as true so that the false expected below can only come from write.
  bool ok = true;
  write(nullRecipe.value, &ok);
  EXPECT_FALSE(ok);
  Sample nullIngredient(1, "Dark", {"SUGAR"});
  // Same order as for the recipe, done through the slot's address so that the sequence itself ends
  // up holding the null.
  DDS_String_free(*DDS_StringSeq_get_reference(&nullIngredient.value.ingredients, 0));
  *DDS_StringSeq_get_reference(&nullIngredient.value.ingredients, 0) = nullptr;
  write(nullIngredient.value, &ok);
  EXPECT_FALSE(ok);
}

TEST(LotStateTypeTest, MalformedPayloadsAreRefused) {
  // Every truncation of the fixed sample.
  for (size_t n = 0; n < kGolden.size(); ++n) {
    // Lengths 0 to 52 are tried. The longest lacks nothing but the last ingredient's terminating
    // zero, which shows that the zero is required and not just the characters.
    Sample back;
    EXPECT_FALSE(read(&back, Bytes(kGolden.begin(), kGolden.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
  }
  struct Case {
    const char *name;
    Bytes bytes;
  };
  Bytes unterminated = kGolden;
  unterminated[16] = 'x';  // the recipe's zero
  Bytes parameterList = kGolden;
  parameterList[1] = 0x03;  // PL_CDR_LE
  Bytes xcdr2 = kGolden;
  xcdr2[1] = 0x07;  // D_CDR2_LE
  // The count is the last word of this payload and far above the bound of 16, so it has to be
  // refused on its own value, without any ingredient to read.
  Bytes hugeCount = handMade("Dark", 0xFFFFFFFFu, {});
  // The length word claims 0x7FFFFFF0 octets while the payload still holds just "Dark", its zero,
  // the padding and the count.
  Bytes hugeText = handMade("Dark", 0, {}, 0x7FFFFFF0);
  const Case cases[] = {
      {"unterminated recipe", unterminated},  {"parameter-list encapsulation", parameterList},
      {"XCDR2 encapsulation", xcdr2},         {"count 0xFFFFFFFF", hugeCount},
      {"recipe length past the end", hugeText},
  };
  for (const Case &c : cases) {
    Sample back;
    EXPECT_FALSE(read(&back, c.bytes)) << c.name;
  }
  // A zero length word (sent by some peers for an empty text) reads as the empty text.
  Bytes emptyRecipe = {0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // Filled beforehand so that the empty results below prove replacement. The payload holds lotID 5
  // at offset 4, the zero length word at 8 and, directly after it because no text octets follow, a
  // count of 0 at 12.
  Sample back(3, "Dark", {"SUGAR"});
  ASSERT_TRUE(read(&back, emptyRecipe));
  EXPECT_EQ(back.value.lotID, 5);
  EXPECT_STREQ(back.value.recipe, "");
  EXPECT_TRUE(back.ingredients().empty());
}

TEST(LotStateTypeTest, KeyHashesFromSamplesAndPayloads) {
  struct Case {
    DDS_Long lotID;
    unsigned char first4[4];
  };
  // The negative key checks the two's complement octets, and 0x01020304 has four different octets,
  // so a wrong byte order cannot pass.
  const Case cases[] = {{8, {0, 0, 0, 8}}, {-2, {0xFF, 0xFF, 0xFF, 0xFE}}, {0x01020304, {1, 2, 3, 4}}};
  for (const Case &c : cases) {
    Sample s(c.lotID, "Dark", {"SUGAR"});
    PRESTypePluginKeyHash fromSample{}, fromPayload{};
    ASSERT_EQ(LotStatePlugin_instance_to_keyhash(nullptr, &fromSample, &s.value), 1);
    // Zeroed first, so comparing all 16 octets also checks the twelve after the key.
    unsigned char expected[16] = {};
    std::memcpy(expected, c.first4, 4);
    EXPECT_EQ(fromSample.length, 16u);
    EXPECT_EQ(std::memcmp(fromSample.value, expected, 16), 0) << c.lotID;
    // The payload is little-endian while the hash is big-endian, so the key has to be decoded and
    // written again; copying its octets would give 08 00 00 00 for lotID 8.
    Bytes payload = write(s.value);
    QEXCdrStream stream{};
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, reinterpret_cast<char *>(payload.data()), static_cast<int32_t>(payload.size()));
    QEXCdrStream_resetPosition(&stream);
    // The first 1 makes the call read the encapsulation header, which write put at the front of
    // the payload.
    ASSERT_EQ(LotStatePlugin_serialized_sample_to_keyhash(nullptr, &stream, &fromPayload, 1, nullptr), 1);
    EXPECT_EQ(std::memcmp(fromPayload.value, expected, 16), 0) << c.lotID;
  }
  // An endpoint that forces MD5 hashes the four key octets: MD5(00 00 00 08).
  PRESTypePluginDefaultEndpointData forcing{};
  // The other fields stay zero; this flag is the one setting that differs from the null endpoint
  // data used above.
  forcing.forceMd5KeyHash = 1;
  Sample eight(8, "Dark", {});
  PRESTypePluginKeyHash md5{};
  ASSERT_EQ(LotStatePlugin_instance_to_keyhash(&forcing, &md5, &eight.value), 1);
  const unsigned char digest[16] = {0xc4, 0x7b, 0x30, 0x0a, 0xee, 0x4e, 0x71, 0x25,
                                    0x80, 0xf9, 0xec, 0x8b, 0xe0, 0x90, 0x71, 0x86};
  EXPECT_EQ(std::memcmp(md5.value, digest, 16), 0);
}

TEST(LotStateTypeTest, KeysSerializeAsTheLotIdAlone) {
  // Four different octets, so the little-endian order expected below is unambiguous.
  Sample s(0x0A0B0C0D, "Dark", {"SUGAR"});
  char buffer[16] = {};
  QEXCdrStream stream{};
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer, sizeof(buffer));
  QEXCdrStream_resetPosition(&stream);
  ASSERT_EQ(LotStatePlugin_serialize_key(nullptr, &s.value, &stream, 1, ENCAPSULATION_ID_CDR_LE, 1, nullptr), 1);
  // Four octets of header and four of lotID; the recipe and ingredients add nothing.
  ASSERT_EQ(QEXCdrStream_getCurrentPositionOffset(&stream), 8);
  const unsigned char expected[8] = {0x00, 0x01, 0x00, 0x00, 0x0D, 0x0C, 0x0B, 0x0A};
  EXPECT_EQ(std::memcmp(buffer, expected, 8), 0);
  Sample holder;
  // The plug-in takes the address of a sample pointer, so a separate void pointer to the holder is
  // needed.
  void *target = &holder.value;
  // Serializing left the position at 8, so the stream must go back to the start before the header
  // and key can be read from the same buffer.
  QEXCdrStream_resetPosition(&stream);
  ASSERT_EQ(LotStatePlugin_deserialize_key(nullptr, &target, nullptr, &stream, 1, 1, nullptr), 1);
  EXPECT_EQ(holder.value.lotID, 0x0A0B0C0D);
}

TEST(LotStateTypeTest, SizeFunctionsMatchWhatIsWritten) {
  const std::vector<std::string> full(16, std::string(32, 'i'));
  // Every text and the sequence at its bound. Without the header: 4 for lotID, 4 + 65 for the
  // recipe, 3 of padding, 4 for the count, 15 ingredients of 40 octets (4 + 33 and 3 of padding)
  // and a last one of 37, in total 717, or 721 with the header.
  Sample largest(1, std::string(64, 'r'), full);
  // With the header 4, lotID 4, length word 4, the lone terminating zero with 3 octets of padding,
  // and the count 4, this is 20 octets.
  Sample smallest(1, "", {});
  Sample dark(8, "Dark", {"SUGAR", "COCOA_BUTTER"});
  EXPECT_EQ(LotStatePlugin_get_serialized_sample_max_size(nullptr, 1, ENCAPSULATION_ID_CDR_LE, 0),
            write(largest.value).size());
  EXPECT_EQ(LotStatePlugin_get_serialized_sample_min_size(nullptr, 1, ENCAPSULATION_ID_CDR_LE, 0),
            write(smallest.value).size());
  for (Sample *s : {&largest, &smallest, &dark}) {
    EXPECT_EQ(LotStatePlugin_get_serialized_sample_size(nullptr, 1, ENCAPSULATION_ID_CDR_LE, 0, &s->value),
              write(s->value).size());
    // Without the header, from an odd position: the padding before the first word counts.
    EXPECT_EQ(LotStatePlugin_get_serialized_sample_size(nullptr, 0, ENCAPSULATION_ID_CDR_LE, 1, &s->value),
              write(s->value).size() - 4 + 3);
  }
}

TEST(LotStateTypeTest, TypeCodeComesFromTheFactory) {
  const DDS_TypeCode *tc = LotState_get_typecode();
  ASSERT_NE(tc, nullptr);
  // The same pointer on a second call shows that the type code is kept and not built again.
  EXPECT_EQ(tc, LotState_get_typecode());
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_EQ(DDS_TypeCode_kind(tc, &ex), DDS_TK_STRUCT);
  EXPECT_STREQ(DDS_TypeCode_name(tc, &ex), "LotState");
  // An ASSERT, because the lines below index members 0 to 2.
  ASSERT_EQ(DDS_TypeCode_member_count(tc, &ex), 3u);
  EXPECT_STREQ(DDS_TypeCode_member_name(tc, 0, &ex), "lotID");
  EXPECT_STREQ(DDS_TypeCode_member_name(tc, 1, &ex), "recipe");
  EXPECT_STREQ(DDS_TypeCode_member_name(tc, 2, &ex), "ingredients");
  EXPECT_TRUE(DDS_TypeCode_is_member_key(tc, 0, &ex));
  EXPECT_FALSE(DDS_TypeCode_is_member_key(tc, 1, &ex));
  EXPECT_FALSE(DDS_TypeCode_is_member_key(tc, 2, &ex));
  EXPECT_EQ(DDS_TypeCode_kind(DDS_TypeCode_member_type(tc, 0, &ex), &ex), DDS_TK_LONG);
  const DDS_TypeCode *recipe = DDS_TypeCode_member_type(tc, 1, &ex);
  EXPECT_EQ(DDS_TypeCode_kind(recipe, &ex), DDS_TK_STRING);
  // Type code lengths count characters, without the terminating zero that the serialized length
  // word includes.
  EXPECT_EQ(DDS_TypeCode_length(recipe, &ex), 64u);
  const DDS_TypeCode *ingredients = DDS_TypeCode_member_type(tc, 2, &ex);
  EXPECT_EQ(DDS_TypeCode_kind(ingredients, &ex), DDS_TK_SEQUENCE);
  EXPECT_EQ(DDS_TypeCode_length(ingredients, &ex), 16u);
  const DDS_TypeCode *ingredient = DDS_TypeCode_content_type(ingredients, &ex);
  EXPECT_EQ(DDS_TypeCode_kind(ingredient, &ex), DDS_TK_STRING);
  EXPECT_EQ(DDS_TypeCode_length(ingredient, &ex), 32u);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
}

TEST(LotStateTypeTest, PluginAttachesEndpointsAndPoolsSamples) {
  PRESTypePlugin *plugin = LotStatePlugin_new();
  ASSERT_NE(plugin, nullptr);
  // Checked before anything is called, since the rest of the test goes through the plug-in's
  // function pointers.
  EXPECT_EQ(PRESTypePlugin_hasRequiredSlots(plugin), 1);
  EXPECT_EQ(plugin->getKeyKindFnc(), PRES_TYPEPLUGIN_USER_KEY);
  EXPECT_STREQ(plugin->endpointTypeName, "LotState");
  PRESTypePluginParticipantInfo participantInfo{};
  PRESTypePluginParticipantData participant =
      plugin->onParticipantAttached(nullptr, &participantInfo, 1, nullptr, plugin->typeCode);
  ASSERT_NE(participant, nullptr);
  for (PRESTypePluginEndpointKind kind : {PRES_TYPEPLUGIN_ENDPOINT_READER, PRES_TYPEPLUGIN_ENDPOINT_WRITER}) {
    PRESTypePluginEndpointInfo info;
    // Fills in the whole structure first; the assignments below then override the fields this test
    // cares about, so they must come after it.
    PRESTypePluginEndpointInfo_initialize(&info);
    info.endpointKind = kind;
    info.initialSamples = 2;
    info.maxSamples = 4;
    info.isKeyed = 1;
    PRESTypePluginEndpointData endpoint = plugin->onEndpointAttached(participant, &info, 1, nullptr);
    ASSERT_NE(endpoint, nullptr) << kind;
    // A reader's pooled sample is initialized and takes a copy like any other; a writer has a
    // sample-free endpoint data with its buffer pool.
    if (kind == PRES_TYPEPLUGIN_ENDPOINT_READER) {
      // getSampleFnc fills in this handle, and the same value has to go back with the sample to
      // returnSampleFnc.
      void *handle = nullptr;
      auto *pooled = static_cast<LotState *>(plugin->getSampleFnc(endpoint, &handle));
      ASSERT_NE(pooled, nullptr);
      EXPECT_STREQ(pooled->recipe, "");
      Sample dark(8, "Dark", {"SUGAR", "COCOA_BUTTER"});
      ASSERT_EQ(plugin->copySampleFnc(endpoint, pooled, &dark.value), 1);
      // Different pointers show a deep copy: the pooled sample must not share the recipe that dark
      // frees at the end of this block.
      EXPECT_NE(pooled->recipe, dark.value.recipe);
      EXPECT_STREQ(pooled->recipe, "Dark");
      ASSERT_EQ(DDS_StringSeq_get_length(&pooled->ingredients), 2);
      EXPECT_STREQ(DDS_StringSeq_get(&pooled->ingredients, 1), "COCOA_BUTTER");
      // The sample goes back to the pool before the endpoint that owns the pool is detached.
      plugin->returnSampleFnc(endpoint, pooled, handle);
    } else {
      // The maximum without the encapsulation header; with its four octets it would be 721.
      EXPECT_EQ(static_cast<PRESTypePluginDefaultEndpointData *>(endpoint)->_serializedSampleMaxSize, 717u);
    }
    plugin->onEndpointDetached(endpoint);
  }
  // Teardown runs in reverse order of setup: endpoints, then the participant, then the plug-in,
  // whose function pointers the detach calls still need.
  plugin->onParticipantDetached(participant);
  LotStatePlugin_delete(plugin);
}

TEST(LotStateTypeTest, SequencesAndCopiesAreDeep) {
  LotStateSeq seq;
  // Growing the sequence initializes its elements, so element 0, which is never assigned, has an
  // empty recipe and not a null one. The check on other's element 0 relies on this.
  ASSERT_TRUE(LotStateSeq_ensure_length(&seq, 2, 2));
  Sample dark(8, "Dark", {"SUGAR"});
  ASSERT_TRUE(LotState_copy(LotStateSeq_get_reference(&seq, 1), &dark.value));
  LotStateSeq other;
  ASSERT_NE(LotStateSeq_copy(&other, &seq), nullptr);
  LotState *copied = LotStateSeq_get_reference(&other, 1);
  EXPECT_EQ(copied->lotID, 8);
  EXPECT_STREQ(copied->recipe, "Dark");
  // Equal text at different addresses: each sequence owns and frees its own strings.
  EXPECT_NE(copied->recipe, LotStateSeq_get_reference(&seq, 1)->recipe);
  EXPECT_STREQ(LotStateSeq_get_reference(&other, 0)->recipe, "");
  LotState constructed(dark.value);
  EXPECT_NE(constructed.recipe, dark.value.recipe);
  EXPECT_STREQ(DDS_StringSeq_get(&constructed.ingredients, 0), "SUGAR");
  LotState *made = LotStateTypeSupport_create_data();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(LotStateTypeSupport_copy_data(made, &dark.value), DDS_RETCODE_OK);
  EXPECT_EQ(made->lotID, 8);
  // Samples from create_data are released through delete_data, which finalizes the members as well
  // as freeing the memory.
  EXPECT_EQ(LotStateTypeSupport_delete_data(made), DDS_RETCODE_OK);
  EXPECT_EQ(LotStateTypeSupport_register_type(nullptr, nullptr), DDS_RETCODE_ERROR);
  EXPECT_STREQ(LotStateTypeSupport_get_type_name(), "LotState");
}

}  // namespace
}  // namespace korvane::test
