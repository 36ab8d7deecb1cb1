// The data holder and its sequences: golden bytes in both byte orders and their read-back, the
// shorter forms, the whole-sequence CDR conversions, hostile counts, element operations, class
// members and the conversions to and from the presentation layer's token record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "api/builtin/data_holder.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/builtin/bmessage_support.h"
#include "korvane/dds_data_holder.h"
#include "types/type_code.h"

namespace korvane::test {
namespace {

// A holder with two properties and two binary properties.
void fillHolder(DDS_DataHolder &h) {
  setString(h.class_id, "dds.sec.auth");
  addProperty(h, "p1", "v1", true);
  // An empty value is still a string: it travels as length 1 and a terminating zero, which tests a
  // different path from an ordinary value.
  addProperty(h, "p2", "", false);
  addBinaryProperty(h, "b1", {0xAB, 0xCD});
  // No octets at all: only a count of 0 follows the name on the wire.
  addBinaryProperty(h, "b2", {});
  // Set last: growing the list copies its elements, and a binary property's copy leaves the flag.
  DDS_BinaryPropertySeq_get_reference(&h.binary_properties, 0)->propagate = DDS_BOOLEAN_TRUE;
}

// The holder of fillHolder as hand-written CDR from alignment 0.
Bytes filledBytes(bool big) {
  // Each string takes a length word plus its characters and terminating zero, padded to 4. The
  // class id needs 4 + 16 = 20 bytes, the property list 4 + 4 * 8 = 36, and the binary list 4 + 8
  // + 4 + 4 + 8 + 4 = 32, so the total is 88. The two zeros after 0xCD are padding before the next
  // length word.
  return cat({cdrString("dds.sec.auth", big), word(2, big), cdrString("p1", big), cdrString("v1", big),
              cdrString("p2", big), cdrString("", big), word(2, big), cdrString("b1", big), word(2, big),
              {0xAB, 0xCD, 0, 0}, cdrString("b2", big), word(0, big)});
}

TEST(BuiltinMessageDataHolderTest, GoldenBytesInBothByteOrdersReadBackEqual) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big endian" : "little endian");
    // In RTPS, encapsulation identifier 0 stands for big-endian CDR and 1 for little-endian CDR,
    // so it has to agree with the byte order of the stream.
    const QEXEncapsulationId id = big ? 0 : 1;
    struct Case {
      const char *what;
      // A plain function pointer is enough, since the lambda below captures nothing and fillHolder
      // has the same signature.
      void (*fill)(DDS_DataHolder &);
      Bytes bytes;
    };
    const Case cases[] = {
        // class id "x", no properties: length 2, 'x', zero, two padding bytes, count 0, count 0.
        {"x", [](DDS_DataHolder &h) { setString(h.class_id, "x"); },
         cat({word(2, big), {'x', 0, 0, 0}, word(0, big), word(0, big)})},
        {"filled", fillHolder, filledBytes(big)},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      DDS_DataHolder h;
      ASSERT_TRUE(DDS_DataHolder_initialize(&h));
      c.fill(h);
      // The 0xEE filling makes padding visible: a serializer that skipped over padding without
      // writing zeros would leave 0xEE there and miss the golden bytes.
      Bytes buffer(256, 0xEE);
      QEXCdrStream s = streamOver(buffer, big);
      ASSERT_TRUE(DDS_DataHolderPlugin_serialize(nullptr, &h, &s, DDS_BOOLEAN_FALSE, id, DDS_BOOLEAN_TRUE, nullptr));
      EXPECT_EQ(written(buffer, s), c.bytes);
      // The size is computed separately from the writing, so both must agree, here from alignment
      // 0 and without an encapsulation header: 16 bytes for "x" and 88 for the filled holder.
      EXPECT_EQ(DDS_DataHolderPlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_FALSE, id, 0, &h),
                c.bytes.size());

      Bytes in = c.bytes;
      QEXCdrStream r = streamOver(in, big);
      DDS_DataHolder back;
      ASSERT_TRUE(DDS_DataHolder_initialize(&back));
      ASSERT_TRUE(DDS_DataHolderPlugin_deserialize_sample(nullptr, &back, &r, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE,
                                                          nullptr));
      // The reader must stop exactly at the end, or whatever follows the holder in a longer stream
      // would be read from the wrong place.
      EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&r), static_cast<int64_t>(c.bytes.size()));
      // propagate never travels.
      expectHoldersEqual(h, back, false);

      Bytes skipped = c.bytes;
      QEXCdrStream k = streamOver(skipped, big);
      // Skipping builds no holder but has to advance as far as deserializing does, alignment
      // included.
      ASSERT_TRUE(DDS_DataHolderPlugin_skip(nullptr, &k, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, nullptr));
      EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&k), static_cast<int64_t>(c.bytes.size()));
    }
  }
}

TEST(BuiltinMessageDataHolderTest, StreamEndingAfterTheClassIdKeepsEmptySequences) {
  DDS_DataHolder h;
  ASSERT_TRUE(DDS_DataHolder_initialize(&h));
  // The old property shows whether the read resets the lists: when the stream ends early, they
  // must come out empty and not keep earlier content.
  addProperty(h, "old", "value");
  Bytes in = cdrString("cls", false);
  QEXCdrStream s = streamOver(in, false);
  ASSERT_TRUE(DDS_DataHolderPlugin_deserialize_sample(nullptr, &h, &s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, nullptr));
  EXPECT_EQ(text(h.class_id), "cls");
  EXPECT_EQ(DDS_PropertySeq_get_length(&h.properties), 0);
  EXPECT_EQ(DDS_BinaryPropertySeq_get_length(&h.binary_properties), 0);

  // A property list that claims more than the stream holds with 4 or more bytes left fails.
  Bytes bad = cat({cdrString("cls", false), word(1, false), word(40, false), Bytes(8, 'a')});
  // One property is announced and its name claims 40 bytes with only 8 behind it. The early end is
  // tolerated above because nothing follows the class id; here a list has begun and cannot be
  // completed.
  QEXCdrStream b = streamOver(bad, false);
  EXPECT_FALSE(DDS_DataHolderPlugin_deserialize_sample(nullptr, &h, &b, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, nullptr));
}

// Counts read from a peer are believed only when the bytes left could hold that many elements:
// nothing is sized from a count that cannot fit.
TEST(BuiltinMessageDataHolderTest, HostileCountsAreRefusedBeforeAnyStorage) {
  // The peak figures below mean nothing unless the heap is being monitored, so the test stops here
  // if it is not.
  ASSERT_TRUE(g_heapMonitoring);
  // Even the smallest count, 0x1000, asks for 4096 elements from a tail of 24 bytes, which could
  // not hold them at one byte each.
  for (uint32_t count : {0x7FFFFFFFu, 0x00100000u, 0x1000u}) {
    SCOPED_TRACE(count);
    const Bytes tail(24, 0);
    const Bytes properties = cat({cdrString("c", false), word(count, false), tail});
    // The property count of 0 takes the reader past the first list, so the bad count is met in the
    // binary one.
    const Bytes binaries = cat({cdrString("c", false), word(0, false), word(count, false), tail});
    for (const Bytes &bytes : {properties, binaries}) {
      // The holder is set up outside the measured call, so the peak covers the deserialization
      // alone.
      DDS_DataHolder h;
      ASSERT_TRUE(DDS_DataHolder_initialize(&h));
      Bytes in = bytes;
      DDS_Boolean ok = DDS_BOOLEAN_TRUE;
      const int64_t peak = peakHeapOf([&] {
        QEXCdrStream s = streamOver(in, false);
        ok = DDS_DataHolderPlugin_deserialize_sample(nullptr, &h, &s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, nullptr);
      });
      EXPECT_FALSE(ok);
      // The limit is tight enough to catch the smallest count too: with 8-byte pointers a
      // property's name and value pointers take 16 bytes, so storage for 4096 properties would
      // already reach 64 KiB.
      EXPECT_LT(peak, 64 * 1024);
    }
    // The whole-sequence read: a count of holders.
    Bytes seqBytes = cat({word(count, false), tail});
    DDS_DataHolderSeq seq;
    DDS_Boolean ok = DDS_BOOLEAN_TRUE;
    const int64_t peak = peakHeapOf([&] {
      ok = DDS_DataHolderSeqPlugin_deserialize_from_cdr_buffer(&seq, reinterpret_cast<const char *>(seqBytes.data()),
                                                               static_cast<unsigned int>(seqBytes.size()));
    });
    EXPECT_FALSE(ok);
    EXPECT_LT(peak, 64 * 1024);
    // The maximum is still 0, so the sequence was not grown to the claimed count before the
    // refusal.
    EXPECT_EQ(DDS_DataHolderSeq_get_maximum(&seq), 0);
  }
}

TEST(BuiltinMessageDataHolderTest, WholeSequenceToAndFromCdrBuffers) {
  DDS_DataHolderSeq empty;
  unsigned int length = 0;
  // A null buffer asks only for the size, which comes back in length. For an empty sequence that
  // is the count word alone, so this form adds no encapsulation header.
  ASSERT_TRUE(DDS_DataHolderSeqPlugin_serialize_to_cdr_buffer(nullptr, &length, &empty));
  EXPECT_EQ(length, 4u);
  // The length is required even for a size query, as it is the only way to return the result.
  EXPECT_FALSE(DDS_DataHolderSeqPlugin_serialize_to_cdr_buffer(nullptr, nullptr, &empty));

  DDS_DataHolderSeq seq;
  ASSERT_TRUE(DDS_DataHolderSeq_ensure_length(&seq, 2, 2));
  setString(DDS_DataHolderSeq_get_reference(&seq, 0)->class_id, "x");
  fillHolder(*DDS_DataHolderSeq_get_reference(&seq, 1));
  // The count takes 4 bytes and the first holder 16, so the second starts at offset 20. That is a
  // multiple of 4, so bytes laid out from alignment 0 are still padded correctly there. With its
  // 88 bytes the total is 108.
  const Bytes golden = cat({word(2, false), cdrString("x", false), word(0, false), word(0, false), filledBytes(false)});
  ASSERT_TRUE(DDS_DataHolderSeqPlugin_serialize_to_cdr_buffer(nullptr, &length, &seq));
  EXPECT_EQ(length, golden.size());
  Bytes buffer(golden.size() + 8, 0xEE);
  // The length works both ways: it goes in as the capacity, 116 with the 8 spare bytes, and comes
  // back as the bytes used, 108.
  length = static_cast<unsigned int>(buffer.size());
  ASSERT_TRUE(DDS_DataHolderSeqPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(buffer.data()), &length, &seq));
  ASSERT_EQ(length, golden.size());
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), golden);

  // Into an empty sequence of maximum 0: grown to the count on the second attempt.
  DDS_DataHolderSeq back;
  ASSERT_TRUE(DDS_DataHolderSeqPlugin_deserialize_from_cdr_buffer(&back, reinterpret_cast<const char *>(golden.data()),
                                                                  static_cast<unsigned int>(golden.size())));
  ASSERT_EQ(DDS_DataHolderSeq_get_length(&back), 2);
  EXPECT_EQ(text(DDS_DataHolderSeq_get_reference(&back, 0)->class_id), "x");
  expectHoldersEqual(*DDS_DataHolderSeq_get_reference(&seq, 1), *DDS_DataHolderSeq_get_reference(&back, 1), false);

  // A truncated buffer fails and leaves the length as it was.
  DDS_DataHolderSeq cut;
  // Dropping 20 of the 108 bytes cuts the second holder right after the name "b1", so its binary
  // list announces two elements but lacks the octets of the first and the whole of the second.
  EXPECT_FALSE(DDS_DataHolderSeqPlugin_deserialize_from_cdr_buffer(&cut, reinterpret_cast<const char *>(golden.data()),
                                                                   static_cast<unsigned int>(golden.size() - 20)));
  EXPECT_EQ(DDS_DataHolderSeq_get_length(&cut), 0);

  // A discontiguous loan is refused before any element is touched.
  DDS_DataHolder one;
  DDS_DataHolder *pointers[1] = {&one};
  DDS_DataHolderSeq loaned;
  ASSERT_TRUE(DDS_DataHolderSeq_loan_discontiguous(&loaned, pointers, 1, 1));
  EXPECT_FALSE(DDS_DataHolderSeqPlugin_serialize_to_cdr_buffer(nullptr, &length, &loaned));
  EXPECT_FALSE(DDS_DataHolderSeqPlugin_deserialize_from_cdr_buffer(
      &loaned, reinterpret_cast<const char *>(golden.data()), static_cast<unsigned int>(golden.size())));
  // The loan has to be returned before the sequence is destroyed, because the element and the
  // pointer array belong to this function and not to the sequence.
  ASSERT_TRUE(DDS_DataHolderSeq_unloan(&loaned));
}

TEST(BuiltinMessageDataHolderTest, InitializationAndSequenceSlots) {
  DDS_DataHolder h;
  ASSERT_TRUE(DDS_DataHolder_initialize(&h));
  EXPECT_EQ(text(h.class_id), "");
  EXPECT_EQ(DDS_PropertySeq_get_maximum(&h.properties), 0);
  EXPECT_EQ(DDS_BinaryPropertySeq_get_maximum(&h.binary_properties), 0);
  DDS_TypeAllocationParams_t params;
  DDS_BinaryPropertySeq_get_element_allocation_params(&h.binary_properties, &params);
  EXPECT_TRUE(params.allocate_pointers);
  EXPECT_FALSE(params.allocate_optional_members);
  EXPECT_TRUE(params.allocate_memory);

  // Allocate-memory clear on a fresh holder: the null class id stays null, the sequences empty.
  DDS_DataHolder raw;
  ASSERT_TRUE(DDS_DataHolder_initialize_ex(&raw, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(raw.class_id, nullptr);
  EXPECT_EQ(DDS_PropertySeq_get_length(&raw.properties), 0);

  // On a filled holder it empties the class id in place and keeps the buffers.
  fillHolder(h);
  // Keeping the old address tells a string emptied in place from one that was freed and allocated
  // anew.
  char *const classId = h.class_id;
  ASSERT_TRUE(DDS_DataHolder_initialize_ex(&h, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(h.class_id, classId);
  EXPECT_EQ(text(h.class_id), "");
  EXPECT_EQ(DDS_PropertySeq_get_length(&h.properties), 0);
  // Length 0 with maximum 2 means that the two property slots stay allocated for reuse.
  EXPECT_EQ(DDS_PropertySeq_get_maximum(&h.properties), 2);

  DDS_DataHolderSeq seq;
  ASSERT_TRUE(DDS_DataHolderSeq_set_maximum(&seq, 3));
  ASSERT_TRUE(DDS_DataHolderSeq_set_length(&seq, 3));
  // Slots gained by raising the length are ready for use: their class id is an empty string and
  // not a null pointer.
  for (DDS_Long i = 0; i < 3; ++i) EXPECT_EQ(text(DDS_DataHolderSeq_get_reference(&seq, i)->class_id), "") << i;
  setString(DDS_DataHolderSeq_get_reference(&seq, 0)->class_id, "first");
  addProperty(*DDS_DataHolderSeq_get_reference(&seq, 0), "k", "v");
  // Lowering the maximum below the length cuts the sequence from three elements to one; the
  // survivor must keep its class id and its property when the storage changes.
  ASSERT_TRUE(DDS_DataHolderSeq_set_maximum(&seq, 1));
  EXPECT_EQ(DDS_DataHolderSeq_get_length(&seq), 1);
  EXPECT_EQ(text(DDS_DataHolderSeq_get_reference(&seq, 0)->class_id), "first");
  EXPECT_EQ(DDS_PropertySeq_get_length(&DDS_DataHolderSeq_get_reference(&seq, 0)->properties), 1);

  // Creation fails whole when the heap does.
  for (int countdown = 0; countdown < 2; ++countdown) {
    // Each higher countdown moves the failure to a later allocation, so the second round fails
    // after part of the work is done, and the creation must still return null.
    QEXOsapiHeap_setFailureCountdown(countdown);
    DDS_DataHolder *c = DDS_DataHolderPluginSupport_create_data();
    // Injection is switched off before any expectation runs, because the test's own code may
    // allocate as well.
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(c, nullptr) << countdown;
  }
  DDS_DataHolder *c = DDS_DataHolderPluginSupport_create_data();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(text(c->class_id), "");
  DDS_DataHolderPluginSupport_destroy_data(c);
}

TEST(BuiltinMessageDataHolderTest, CopiesAreDeepAndCarryOnlyPropertyPropagateFlags) {
  ApiLogCapture log;
  DDS_DataHolder src;
  ASSERT_TRUE(DDS_DataHolder_initialize(&src));
  fillHolder(src);
  DDS_DataHolder dst;
  ASSERT_TRUE(DDS_DataHolder_initialize(&dst));
  ASSERT_TRUE(DDS_DataHolder_copy(&dst, &src));
  expectHoldersEqual(src, dst, false);
  // Equal text at different addresses proves a deep copy; a shared pointer would be freed twice
  // when both holders are destroyed.
  EXPECT_NE(dst.class_id, src.class_id);
  EXPECT_EQ(DDS_PropertySeq_get_reference(&dst.properties, 0)->propagate, 1);
  // The source has this flag set by fillHolder, yet the copy reads false, while the flag of an
  // ordinary property is carried over. The comparisons in this test therefore pass false and leave
  // the flags out.
  EXPECT_FALSE(DDS_BinaryPropertySeq_get_reference(&dst.binary_properties, 0)->propagate);

  // Class members: construction, assignment and a sequence's get are deep copies.
  DDS_DataHolder constructed(src);
  expectHoldersEqual(src, constructed, false);
  EXPECT_NE(constructed.class_id, src.class_id);
  DDS_DataHolder assigned;
  assigned = src;
  expectHoldersEqual(src, assigned, false);
  DDS_DataHolderSeq seq;
  ASSERT_TRUE(DDS_DataHolderSeq_ensure_length(&seq, 1, 1));
  ASSERT_TRUE(DDS_DataHolder_copy(DDS_DataHolderSeq_get_reference(&seq, 0), &src));
  {
    // The inner block destroys the returned holder before the sequence is checked again, so a
    // shallow copy would show up as a damaged element afterwards.
    DDS_DataHolder got = DDS_DataHolderSeq_get(&seq, 0);
    EXPECT_NE(got.class_id, DDS_DataHolderSeq_get_reference(&seq, 0)->class_id);
    expectHoldersEqual(src, got, false);
  }
  EXPECT_EQ(text(DDS_DataHolderSeq_get_reference(&seq, 0)->class_id), "dds.sec.auth");

  // A null class id cannot be copied.
  setString(src.class_id, nullptr);
  // The source was initialized earlier and then lost its class id, which makes the copy fail; a
  // holder that was never initialized is accepted below although its class id is null too.
  EXPECT_FALSE(DDS_DataHolder_copy(&dst, &src));

  // A holder never initialized (as a record's member before its set-up) is copied and assigned as
  // one, quietly: a record holding it can be copied whole.
  log.clear();
  DDS_DataHolder never;
  DDS_DataHolder copiedNever(never);
  EXPECT_EQ(copiedNever.class_id, nullptr);
  // The target still holds a filled copy, so the assignment must also drop its old class id and
  // list elements.
  assigned = never;
  EXPECT_EQ(assigned.class_id, nullptr);
  EXPECT_EQ(DDS_PropertySeq_get_length(&assigned.properties), 0);
  EXPECT_EQ(DDS_BinaryPropertySeq_get_length(&assigned.binary_properties), 0);
  // The log was cleared just before these copies, so only they are judged and not the failed copy
  // above.
  EXPECT_EQ(log.text(), "");
}

TEST(BuiltinMessageDataHolderTest, SizesTypeCodeAndPrint) {
  // An empty class id takes a length word and a padded terminating zero, 8 bytes, and the two
  // counts add 8 more. The encapsulation header accounts for the 4 extra bytes in the next check.
  EXPECT_EQ(DDS_DataHolderPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_FALSE, 1, 0), 16u);
  EXPECT_EQ(DDS_DataHolderPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_TRUE, 1, 0), 20u);
  EXPECT_EQ(DDS_DataHolderPlugin_get_serialized_sample_max_size(nullptr, DDS_BOOLEAN_TRUE, 1, 0), 0x7FFFFBFFu);
  DDS_DataHolder h;
  setString(h.class_id, "x");
  unsigned int length = 0;
  ASSERT_TRUE(DDS_DataHolderPlugin_serialize_to_cdr_buffer(nullptr, &length, &h));
  // The single-holder form does include the encapsulation header, unlike the sequence form: 4
  // bytes plus the 16 for class id "x".
  EXPECT_EQ(length, 20u);

  const QEXCdrTypeCode *tc = DDS_DataHolder_get_typecode();
  ASSERT_NE(tc, nullptr);
  EXPECT_STREQ(tc->_name, "DDS::DataHolder");
  ASSERT_EQ(tc->_memberCount, 3u);
  EXPECT_STREQ(tc->_members[0]._name, "class_id");
  EXPECT_STREQ(tc->_members[1]._name, "properties");
  EXPECT_STREQ(tc->_members[2]._name, "binary_properties");
  EXPECT_EQ(tc->_members[1]._typeCode->_kind, static_cast<uint32_t>(QEX_CDR_TK_SEQUENCE));
  // Comparing addresses shows that the member refers to the one shared type code of the element
  // type and not to a duplicate.
  EXPECT_EQ(tc->_members[1]._typeCode->_typeCode, DDS_Property_t_get_typecode());
  EXPECT_EQ(tc->_members[2]._typeCode->_typeCode, DDS_BinaryProperty_t_get_typecode());
  EXPECT_EQ(tc->_members[2]._typeCode->_length, 0x7FFFFFFFu);
  EXPECT_EQ(DDS_DataHolder_get_typecode(), tc);

  // The capture has to exist before the print call, since the printed text is looked for in the
  // log.
  ApiLogCapture log;
  fillHolder(h);
  DDS_DataHolderPluginSupport_print_data(&h, "holder", 0);
  EXPECT_TRUE(log.contains("\"dds.sec.auth\""));
  EXPECT_TRUE(log.contains("\"p1\""));
  EXPECT_TRUE(log.contains("\"b2\""));
}

// ---------------------------------------------------------------------------------------------
// Presentation conversions
// ---------------------------------------------------------------------------------------------
TEST(BuiltinMessageDataHolderTest, PresentationRecordIsLentAndCopiedBackEqual) {
  DDS_DataHolder h;
  ASSERT_TRUE(DDS_DataHolder_initialize(&h));
  fillHolder(h);
  PRESDataHolder record{};
  // The conversion allocates only the two arrays of the record; names, values and octets are
  // borrowed from h. The holder must therefore outlive the record and keep its strings unchanged
  // while the record is in use.
  ASSERT_EQ(DDS_DataHolder_to_presentationI(&h, &record), DDS_RETCODE_OK);
  // Lent: the holder's own strings and octets.
  EXPECT_EQ(record.classId, h.class_id);
  ASSERT_EQ(record.properties._length, 2u);
  EXPECT_EQ(record.properties._buffer[0].name, DDS_PropertySeq_get_reference(&h.properties, 0)->name);
  EXPECT_EQ(record.properties._buffer[1].value, DDS_PropertySeq_get_reference(&h.properties, 1)->value);
  ASSERT_EQ(record.binaryProperties._length, 2u);
  const DDS_BinaryProperty_t *b0 = DDS_BinaryPropertySeq_get_reference(&h.binary_properties, 0);
  EXPECT_EQ(record.binaryProperties._buffer[0].name, b0->name);
  EXPECT_EQ(static_cast<void *>(record.binaryProperties._buffer[0].value._buffer), b0->value._contiguous_buffer);
  EXPECT_EQ(record.binaryProperties._buffer[0].value._length, 2u);
  // Unlike a holder copy, this conversion carries the flag of a binary property, so the
  // comparisons after the way back include the flags.
  EXPECT_EQ(record.binaryProperties._buffer[0].propagate, 1);
  EXPECT_EQ(record.binaryProperties._buffer[1].propagate, 0);

  DDS_DataHolder back;
  // The way back makes deep copies, so the new holder does not depend on the record or on the
  // holder that lent to it.
  ASSERT_EQ(DDS_DataHolder_from_presentationI(&back, &record), DDS_RETCODE_OK);
  expectHoldersEqual(h, back, true);
  EXPECT_NE(back.class_id, h.class_id);

  // The release frees the two arrays only: the holder is whole afterwards (and LSan sees no leak).
  DDS_DataHolder_finalize_presentationI(&record);
  EXPECT_EQ(record.properties._buffer, nullptr);
  EXPECT_EQ(record.binaryProperties._buffer, nullptr);
  EXPECT_EQ(text(h.class_id), "dds.sec.auth");
  expectHoldersEqual(h, back, true);
  // A second release of the same record is allowed, since the first one left both array pointers
  // null.
  DDS_DataHolder_finalize_presentationI(&record);

  // An empty token converts to an empty record, and a null class id back to a null one.
  DDS_DataHolder none;
  ASSERT_EQ(DDS_DataHolder_to_presentationI(&none, &record), DDS_RETCODE_OK);
  EXPECT_TRUE(PRESDataHolder_isEmpty(&record));
  DDS_DataHolder none2;
  // The old text proves that a null class id in the record replaces the existing value and is not
  // simply passed over.
  setString(none2.class_id, "stale");
  ASSERT_EQ(DDS_DataHolder_from_presentationI(&none2, &record), DDS_RETCODE_OK);
  EXPECT_EQ(none2.class_id, nullptr);
  DDS_DataHolder_finalize_presentationI(&record);
}

TEST(BuiltinMessageDataHolderTest, ConversionsFailWholeWhenTheHeapDoes) {
  ApiLogCapture log;
  DDS_DataHolder h;
  ASSERT_TRUE(DDS_DataHolder_initialize(&h));
  fillHolder(h);
  PRESDataHolder record{};
  // The record is built before any failure is injected, so the countdown loop strikes only the
  // conversion back.
  ASSERT_EQ(DDS_DataHolder_to_presentationI(&h, &record), DDS_RETCODE_OK);

  int failures = 0;
  bool succeeded = false;
  // Each round lets the conversion get one allocation further until it succeeds. The bound of 60
  // ends the loop if it never does, and the check on succeeded then fails.
  for (int countdown = 0; countdown < 60 && !succeeded; ++countdown) {
    // A new holder in each round keeps what a failed attempt left behind from reaching the next
    // one.
    DDS_DataHolder back;
    QEXOsapiHeap_setFailureCountdown(countdown);
    const DDS_ReturnCode_t rc = DDS_DataHolder_from_presentationI(&back, &record);
    QEXOsapiHeap_setFailureCountdown(-1);
    if (rc == DDS_RETCODE_OK) {
      expectHoldersEqual(h, back, true);
      succeeded = true;
    } else {
      EXPECT_EQ(rc, DDS_RETCODE_ERROR) << countdown;
      ++failures;
    }
    // Whatever the outcome the holder is finalizable (its destructor runs here).
  }
  EXPECT_TRUE(succeeded);
  // The filled holder needs several separate strings and arrays, so a handful of rounds must fail
  // first; fewer would mean that the loop hardly reached the nested elements.
  EXPECT_GT(failures, 4);
  EXPECT_GT(log.count("DDS_DataHolder_from_presentationI"), 0);
  DDS_DataHolder_finalize_presentationI(&record);

  // Two rounds cover the two arrays, one for each list. In the second round the first array
  // already exists and has to be released again on failure.
  for (int countdown = 0; countdown < 2; ++countdown) {
    PRESDataHolder lent{};
    QEXOsapiHeap_setFailureCountdown(countdown);
    const DDS_ReturnCode_t rc = DDS_DataHolder_to_presentationI(&h, &lent);
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(rc, DDS_RETCODE_ERROR) << countdown;
    // A failed conversion must leave no half-filled record, because the caller could take the
    // borrowed pointers in it for a usable token.
    EXPECT_TRUE(PRESDataHolder_isEmpty(&lent)) << countdown;
    EXPECT_EQ(lent.properties._buffer, nullptr);
  }
}

}  // namespace
}  // namespace korvane::test
