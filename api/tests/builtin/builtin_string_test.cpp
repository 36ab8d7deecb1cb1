// The built-in String type: serialized form in both byte orders, sizes, the allocation-size
// boundaries, the encapsulation identifiers, the value and plug-in-support functions, the plug-in
// copy into pool samples and the conversions to and from CDR buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/tests/builtin/bstring_support.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// The first four octets are the encapsulation header: the identifier, 1 here, and two zero octets.
// The next four are the length word, 4, because it counts the terminating zero along with the
// three letters. With the text that makes 4 + 4 + 4 = 12 octets.
const Bytes kAbcLittle = {0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63, 0x00};
// Identifier 0 puts the length word's 4 in its last octet. Header and text are single octets in
// fixed order, so apart from the identifier only the length word differs from the little-endian
// form.
const Bytes kAbcBig = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x61, 0x62, 0x63, 0x00};

// Serializes text with the header through the plug-in with an endpoint of allocSize.
bool serialize(int32_t allocSize, const char *text, QEXEncapsulationId id, Bytes *out, size_t room = 4096) {
  ConfiguredEndpoint ep(allocSize);
  StreamBuffer b(room);
  DDS_StringWrapper holder{const_cast<char *>(text)};
  // The holder only borrows the text, and the cast drops const because the wrapper's member is a
  // plain char pointer. Whatever reached the stream is handed back even when the call fails, so
  // callers can check that a refusal wrote nothing.
  int ok = DDS_StringPlugin_serialize(ep.ed(), &holder, &b.stream, 1, id, 1, nullptr);
  *out = b.written();
  return ok != 0;
}

TEST(BuiltinString, GoldenBytesInBothByteOrdersReadBack) {
  struct Case {
    QEXEncapsulationId id;
    const Bytes *bytes;
  } cases[] = {{1, &kAbcLittle}, {0, &kAbcBig}, {3, nullptr}, {2, nullptr}};
  // Each round serializes the same text under one identifier, compares every octet, then reads the
  // result back without naming the byte order, which the conversion has to take from the header.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    Bytes out;
    ASSERT_TRUE(serialize(1024, "abc", c.id, &out));
    // Identifiers 2 and 3 select the byte order only: the body is the plain CDR string.
    Bytes expected = c.bytes != nullptr ? *c.bytes : (c.id == 3 ? kAbcLittle : kAbcBig);
    // The two constants already hold 1 and 0, so this changes nothing for those identifiers. For 3
    // it turns 00 01 into 00 03, and for 2 it turns 00 00 into 00 02.
    expected[1] = static_cast<unsigned char>(c.id);
    EXPECT_EQ(hex(expected), hex(out));

    // Starting from null makes the conversion allocate the string itself. The caller then owns it
    // and releases it with DDS_String_free.
    char *back = nullptr;
    ASSERT_TRUE(DDS_StringPlugin_deserialize_from_cdr_buffer(reinterpret_cast<char **>(&back),
                                                             reinterpret_cast<const char *>(out.data()),
                                                             static_cast<DDS_UnsignedLong>(out.size())));
    ASSERT_NE(nullptr, back);
    EXPECT_STREQ("abc", back);
    DDS_String_free(back);
  }

  // Converting takes two steps: a null buffer only asks for the size and stores 12 in length. In
  // the second call length goes in as the buffer's capacity, 32, and comes out as the number of
  // octets written.
  DDS_UnsignedLong length = 0;
  ASSERT_TRUE(DDS_StringPlugin_serialize_to_cdr_buffer(nullptr, &length, "abc"));
  EXPECT_EQ(12u, length);
  char buffer[32];
  length = sizeof buffer;
  ASSERT_TRUE(DDS_StringPlugin_serialize_to_cdr_buffer(buffer, &length, "abc"));
  EXPECT_EQ(hex(kAbcLittle), hex(Bytes(buffer, buffer + length)));
}

TEST(BuiltinString, Sizes) {
  BuiltinLogCapture log;
  ConfiguredEndpoint ep(1024);
  DDS_StringWrapper abc{const_cast<char *>("abc")};
  // The maximum is header 4, length word 4 and allocation size 1024, which is 1032. The minimum
  // below is 4 + 4 + 1, since even an empty string carries its terminator. The actual size of
  // "abc" is 4 + 4 + 4.
  EXPECT_EQ(1032u, DDS_StringPlugin_get_serialized_sample_max_size(ep.ed(), 1, 1, 0));
  EXPECT_EQ(9u, DDS_StringPlugin_get_serialized_sample_min_size(ep.ed(), 1, 1, 0));
  EXPECT_EQ(12u, DDS_StringPlugin_get_serialized_sample_size(ep.ed(), 1, 1, 0, &abc));
  // Without the header, from alignment 3: one byte of padding, the length word, the text.
  EXPECT_EQ(1u + 4 + 4, DDS_StringPlugin_get_serialized_sample_size(ep.ed(), 0, 1, 3, &abc));
  // Offset 3 needs one octet to reach the 4-byte boundary of the length word, so the bound is 1 +
  // 4 + 1024 = 1029. The terminator is already part of the 1024.
  EXPECT_EQ(1u + 4 + 1024, DDS_StringPlugin_get_serialized_sample_max_size(ep.ed(), 0, 1, 3));

  ConfiguredEndpoint unbounded(0x7FFFFFFF);
  // An unbounded endpoint reports a fixed cap, 0x7FFFFFFF less 1024, for every identifier tried.
  // Even 7 gets it, although a bounded endpoint refuses 7 below.
  for (QEXEncapsulationId id : {0, 1, 7}) {
    EXPECT_EQ(2147482623u, DDS_StringPlugin_get_serialized_sample_max_size(unbounded.ed(), 1, id, 0));
  }
  // A bound just below unbounded saturates instead of wrapping.
  ConfiguredEndpoint huge(0x7FFFFFFE);
  // Adding the 4-octet header and the 4-octet length word to 0x7FFFFFFE gives 0x80000006, beyond
  // the signed 32-bit range, so the same cap is expected here.
  EXPECT_EQ(2147482623u, DDS_StringPlugin_get_serialized_sample_max_size(huge.ed(), 1, 1, 0));

  // A refused identifier yields a size of 1, not 0, for both the maximum and the minimum. A null
  // string in the sample yields 0 instead, so the two failures return different values.
  EXPECT_EQ(1u, DDS_StringPlugin_get_serialized_sample_max_size(ep.ed(), 1, 7, 0));
  EXPECT_TRUE(log.contains("invalid encapsulation id 7"));
  EXPECT_EQ(1u, DDS_StringPlugin_get_serialized_sample_min_size(ep.ed(), 1, 4, 0));
  DDS_StringWrapper none{nullptr};
  EXPECT_EQ(0u, DDS_StringPlugin_get_serialized_sample_size(ep.ed(), 1, 1, 0, &none));
  EXPECT_TRUE(log.contains("value cannot be NULL"));
}

TEST(BuiltinString, EmptyStringAndZeroLength) {
  Bytes out;
  ASSERT_TRUE(serialize(1024, "", 1, &out));
  // The length word is 1, not 0: an empty string still sends its terminator, giving 4 + 4 + 1 = 9
  // octets.
  EXPECT_EQ("00 01 00 00 01 00 00 00 00", hex(out));
  ConfiguredEndpoint ep(1024);
  DDS_StringWrapper holder{DDS_StringPluginSupport_create_data()};
  std::strcpy(holder.value, "previous");
  // The second input has a length word of 0 and no text octet at all. There is no terminator to
  // copy from the wire, so the read must write one itself for the holder to become empty.
  for (const Bytes &wire : {out, Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}) {
    StreamBuffer in(wire);
    void *sample = &holder;
    ASSERT_TRUE(DDS_StringPlugin_deserialize(ep.ed(), &sample, nullptr, &in.stream, 1, 1, nullptr));
    EXPECT_STREQ("", holder.value);
    // The old text is put back so that the next round cannot pass on the empty string left by this
    // one.
    std::strcpy(holder.value, "previous");
  }
  // Only the character buffer came from create_data. The holder is on the stack and must not be
  // released with it.
  DDS_StringPluginSupport_destroy_data(holder.value);
}

TEST(BuiltinString, AllocationSizeBoundsWhatSerializes) {
  BuiltinLogCapture log;
  Bytes out;
  // 1023 letters and the terminator fill the allocation size of 1024 exactly. One letter more, as
  // in tooLong below, needs 1025 and is refused.
  std::string longest(1023, 'x');
  ASSERT_TRUE(serialize(1024, longest.c_str(), 1, &out));
  EXPECT_EQ(4u + 4 + 1024, out.size());
  EXPECT_FALSE(log.contains("alloc size"));

  std::string tooLong(1024, 'x');
  EXPECT_FALSE(serialize(1024, tooLong.c_str(), 1, &out));
  EXPECT_TRUE(log.contains("string length cannot be greater or equal than alloc size"));
  EXPECT_TRUE(out.empty()) << "nothing is written for a refused sample";

  // A stream too short for the text fails without a message of its own.
  log.clear();
  // The text needs 4 + 4 + 9 = 17 octets and the stream has room for 10. The allocation size is
  // not at fault, so its message must not appear.
  EXPECT_FALSE(serialize(1024, "abcdefgh", 1, &out, 10));
  EXPECT_FALSE(log.contains("alloc size"));

  // A null string.
  EXPECT_FALSE(serialize(1024, nullptr, 1, &out));
  EXPECT_TRUE(log.contains("string cannot be NULL"));
}

TEST(BuiltinString, ReceivedLengthBeyondAllocationSize) {
  BuiltinLogCapture log;
  Bytes wire;
  std::string text(1500, 'y');
  // The sender is unbounded so that 1500 letters can get onto the wire at all. Identifier 0 also
  // makes both reads below take a big-endian length word.
  ASSERT_TRUE(serialize(0x7FFFFFFF, text.c_str(), 0, &wire));

  ConfiguredEndpoint bounded(1024);
  DDS_StringWrapper holder{nullptr};
  void *sample = &holder;
  // The new sample is stored through the pointer's address, so pooled has to be taken from sample
  // after this call.
  int ok = DDS_StringPluginSupport_create_dataI(reinterpret_cast<void **>(&sample), &bounded.config);
  ASSERT_TRUE(ok);
  auto *pooled = static_cast<DDS_StringWrapper *>(sample);
  StreamBuffer in(wire);
  // The length word says 1501 with the terminator, more than the 1024 octets this sample's string
  // can hold.
  EXPECT_FALSE(DDS_StringPlugin_deserialize(bounded.ed(), &sample, nullptr, &in.stream, 1, 1, nullptr));
  EXPECT_TRUE(log.contains("deserialization error: value"));

  // Unbounded: accepted, and the holder's string is reallocated to the received length.
  ConfiguredEndpoint unbounded(0x7FFFFFFF);
  // A second stream over the same octets starts at the header again, however far the refused read
  // got.
  StreamBuffer again(wire);
  ASSERT_TRUE(DDS_StringPlugin_deserialize(unbounded.ed(), &sample, nullptr, &again.stream, 1, 1, nullptr));
  EXPECT_EQ(text, pooled->value);
  // The call releases the sample and its string and sets the pointer to null. After it, pooled
  // points at released memory.
  DDS_StringPluginSupport_destroy_dataI(&sample, nullptr);
  EXPECT_EQ(nullptr, sample);
}

TEST(BuiltinString, EncapsulationIdentifiers) {
  BuiltinLogCapture log;
  Bytes out;
  EXPECT_FALSE(serialize(1024, "abc", 5, &out));
  EXPECT_TRUE(log.contains("serialization error: cdr encapsulation"));
  EXPECT_TRUE(out.empty());

  ConfiguredEndpoint ep(1024);
  DDS_StringWrapper holder{DDS_StringPluginSupport_create_data()};
  void *sample = &holder;
  Bytes bad = kAbcLittle;
  // Only the identifier is changed and the rest stays a valid string, so the refusal can only come
  // from the header. The three octets tried next end before a header of four is complete.
  bad[1] = 9;
  StreamBuffer in(bad);
  EXPECT_FALSE(DDS_StringPlugin_deserialize(ep.ed(), &sample, nullptr, &in.stream, 1, 1, nullptr));
  EXPECT_TRUE(log.contains("deserialization error: cdr encapsulation"));
  StreamBuffer shortHeader(Bytes{0x00, 0x01, 0x00});
  EXPECT_FALSE(DDS_StringPlugin_deserialize(ep.ed(), &sample, nullptr, &shortHeader.stream, 1, 1, nullptr));
  DDS_StringPluginSupport_destroy_data(holder.value);
}

TEST(BuiltinString, ValueAndPluginSupportFunctions) {
  BuiltinLogCapture log;
  // Size -1 fails without logging anything, whereas size 0 below logs both the reason and the
  // failed initialization. The order matters, because the check for an empty log has to precede
  // the first message.
  EXPECT_EQ(nullptr, DDS_StringPluginSupport_create_data_w_size(-1));
  EXPECT_TRUE(log.all().empty()) << log.text();

  EXPECT_EQ(nullptr, DDS_StringPluginSupport_create_data_w_size(0));
  EXPECT_TRUE(log.contains("size must be greater than 0"));
  EXPECT_TRUE(log.contains("ERROR: Failed to initialize sample"));

  // One octet is the smallest usable size: room for the terminator and no text.
  char *one = DDS_StringPluginSupport_create_data_w_size(1);
  ASSERT_NE(nullptr, one);
  EXPECT_STREQ("", one);
  DDS_StringPluginSupport_destroy_data(one);

  // Room for 1023 characters (the address build sees a write past it).
  char *s = DDS_StringTypeSupport_create_data();
  ASSERT_NE(nullptr, s);
  EXPECT_STREQ("", s);
  std::string full(1023, 'z');
  ASSERT_TRUE(DDS_String_copy(s, full.c_str()));
  EXPECT_EQ(full, s);
  // Finalizing does not release the buffer, so s can be copied into again and still needs
  // delete_data at the end.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_StringTypeSupport_finalize_data(s));
  EXPECT_STREQ("", s) << "finalize empties the buffer and keeps it";
  EXPECT_EQ(DDS_RETCODE_OK, DDS_StringTypeSupport_copy_data(s, "kept"));
  EXPECT_STREQ("kept", s);
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_StringTypeSupport_copy_data(s, nullptr));
  EXPECT_TRUE(log.contains("ERROR: Failed to copy sample"));
  // A refused initialization leaves s usable: the next call initializes it with size 5, and it is
  // deleted once afterwards.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_StringTypeSupport_initialize_data_w_size(s, 0));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_StringTypeSupport_initialize_data_w_size(s, 5));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_StringTypeSupport_delete_data(s));

  EXPECT_STREQ("DDS::String", DDS_StringTypeSupport_get_type_name());
  EXPECT_EQ(DDS_String_get_typecode(), DDS_StringTypeSupport_get_typecode());

  log.clear();
  DDS_StringPluginSupport_print_data("text", "sample", 0);
  DDS_StringPluginSupport_print_data(nullptr, nullptr, 0);
  EXPECT_TRUE(log.contains("sample:")) << log.text();
  EXPECT_TRUE(log.contains("text"));
  EXPECT_TRUE(log.contains("NULL"));
}

TEST(BuiltinString, StaticTypeCodeIsCompleteFromTheStart) {
  const DDS_TypeCode *tc = DDS_String_get_typecode();
  // Both calls return the same address, so callers may compare type codes by pointer and must not
  // release them.
  ASSERT_EQ(tc, DDS_String_get_typecode());
  EXPECT_EQ(static_cast<uint32_t>(QEX_CDR_TK_STRUCT), tc->_kind);
  EXPECT_STREQ("DDS::String", tc->_name);
  ASSERT_EQ(1u, tc->_memberCount);
  EXPECT_STREQ("value", tc->_members[0]._name);
  EXPECT_EQ(0, tc->_members[0]._id);
  ASSERT_NE(nullptr, tc->_members[0]._typeCode);
  EXPECT_EQ(static_cast<uint32_t>(QEX_CDR_TK_STRING), tc->_members[0]._typeCode->_kind);
  // This is the same value that makes an endpoint unbounded in the other tests.
  EXPECT_EQ(0x7FFFFFFFu, tc->_members[0]._typeCode->_length);
}

// A pool sample holds the allocation size: the bounded plug-in copy refuses a longer text before
// writing into it.
TEST(BuiltinString, BoundedPluginCopyRefusesTextLongerThanThePoolSample) {
  BuiltinLogCapture log;
  ConfiguredEndpoint ep(1024);
  void *sample = nullptr;
  ASSERT_TRUE(DDS_StringPluginSupport_create_dataI(&sample, &ep.config));
  auto *pooled = static_cast<DDS_StringWrapper *>(sample);
  std::strcpy(pooled->value, "before");

  std::string text(2000, 'q');
  DDS_StringWrapper source{text.data()};
  // The copy needs 2001 octets and the pool sample has 1024. The text put there beforehand shows
  // that not even a part was written.
  EXPECT_FALSE(DDS_StringPlugin_copy(ep.ed(), pooled, &source));
  EXPECT_TRUE(log.contains("ERROR: Failed to copy sample"));
  EXPECT_STREQ("before", pooled->value);

  // The longest text that fits is copied.
  std::string fits(1023, 'f');
  source.value = fits.data();
  ASSERT_TRUE(DDS_StringPlugin_copy(ep.ed(), pooled, &source));
  EXPECT_EQ(fits, pooled->value);

  // An unbounded endpoint sizes the destination to the source.
  ConfiguredEndpoint unbounded(0x7FFFFFFF);
  source.value = text.data();
  // The destination's buffer may be replaced by a larger one here, so a pointer to the old
  // characters must not be kept across the call.
  ASSERT_TRUE(DDS_StringPlugin_copy(unbounded.ed(), pooled, &source));
  EXPECT_EQ(text, pooled->value);
  DDS_StringWrapper empty{nullptr};
  // A null destination string does not lift the bound: the endpoint still refuses 2000 letters.
  // The short text then fits, and the copy allocates a string that the test has to free.
  ASSERT_TRUE(DDS_StringPlugin_copy(ep.ed(), &empty, &source) == 0);
  source.value = const_cast<char *>("short");
  ASSERT_TRUE(DDS_StringPlugin_copy(ep.ed(), &empty, &source));
  EXPECT_STREQ("short", empty.value);
  DDS_String_free(empty.value);
  EXPECT_FALSE(DDS_StringPlugin_copy(ep.ed(), pooled, nullptr));
  DDS_StringPluginSupport_destroy_dataI(&sample, nullptr);
}

// After a failed conversion from a CDR buffer the caller's pointer holds the string the read left
// (the old one may already be freed), so freeing it afterwards is sound.
TEST(BuiltinString, FailedConversionLeavesTheCallerALiveString) {
  std::string old(500, 'o');
  // Truncated: the length word claims more than the buffer holds; nothing is released.
  {
    char *s = DDS_String_dup(old.c_str());
    // The length word claims 16 octets and two follow. This is found before the old string is
    // touched, so the caller still has all 500 letters.
    Bytes truncated = {0x00, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x61, 0x62};
    EXPECT_FALSE(DDS_StringPlugin_deserialize_from_cdr_buffer(&s, reinterpret_cast<const char *>(truncated.data()),
                                                              static_cast<DDS_UnsignedLong>(truncated.size())));
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(old, s);
    DDS_String_free(s);
  }
  // Unterminated text: the read frees the old string and fails on the new one.
  {
    char *s = DDS_String_dup(old.c_str());
    // The length word matches the four octets present, but the last is 'd' and not zero. The new
    // string keeps the first three letters and ends there, so it can be read and freed despite the
    // failure.
    Bytes unterminated = {0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63, 0x64};
    EXPECT_FALSE(DDS_StringPlugin_deserialize_from_cdr_buffer(
        &s, reinterpret_cast<const char *>(unterminated.data()), static_cast<DDS_UnsignedLong>(unterminated.size())));
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("abc", s);
    DDS_String_free(s);
  }
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_StringTypeSupport_deserialize_data_from_cdr_buffer(nullptr, "", 0));
}

TEST(BuiltinString, ConversionToACdrBuffer) {
  DDS_UnsignedLong length = 0;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_StringTypeSupport_serialize_data_to_cdr_buffer(nullptr, &length, "abc"));
  EXPECT_EQ(12u, length);
  char small[8];
  // The buffer has 8 octets and the conversion needs 12, so it fails.
  length = sizeof small;
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_StringTypeSupport_serialize_data_to_cdr_buffer(small, &length, "abc"));
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_StringTypeSupport_serialize_data_to_cdr_buffer(nullptr, nullptr, "abc"));

  // A long text round-trips (the conversion is unbounded).
  std::string text(5000, 'L');
  // The size query does not depend on what the refused calls left in length. It stores 4 + 4 +
  // 5001 = 5009, which then sizes the buffer.
  ASSERT_TRUE(DDS_StringPlugin_serialize_to_cdr_buffer(nullptr, &length, text.c_str()));
  std::vector<char> buffer(length);
  ASSERT_TRUE(DDS_StringPlugin_serialize_to_cdr_buffer(buffer.data(), &length, text.c_str()));
  // The existing string has room for one letter, so the conversion has to replace it to hold 5000.
  // The pointer passed by address ends up on the new one.
  char *back = DDS_String_dup("x");
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringTypeSupport_deserialize_data_from_cdr_buffer(&back, buffer.data(), length));
  EXPECT_EQ(text, back);
  DDS_String_free(back);
}

}  // namespace
}  // namespace korvane::test
