/*
 * Writes, reads, skips and measures arrays and sequences whose elements need their own function.
 * The array forms are plain loops that stop at the first element that fails. The sequence forms
 * handle the length word first and then hand over to the matching array form, so element handling
 * exists once for inline elements and once for arrays of pointers. On the reading side the count
 * has to pass a check against the remaining bytes before a loop starts. Nothing here rewinds the
 * stream after a failure, so a caller that needs that must remember the position itself.
 */
#include "cdr/nonprimitive_collection.h"

#include "containers/worker.h"

// An element count read from the wire is refused when it exceeds the bytes that remain: every
// serialized element of a type that can travel takes some bytes, and so a hostile count cannot make
// the element loops run billions of times over a short message.
namespace {

// Reads the word without judging it. Both callers run countFits themselves, because each has
// something to do with the count first: the skip reports it, and the size function answers at once
// for an empty sequence.
int readCount(QEXCdrStream *stream, uint32_t *count) {
  if (!QEXCdrStream_readLengthWord(stream, count)) {
    return 0;
  }
  return 1;
}

// Uses the count as a number of bytes, the least the elements could take at one byte each. With 10
// bytes left a count of 10 passes and 11 does not. This is only a lower bound, so the element
// functions still have to check their own reads.
bool countFits(const QEXCdrStream *stream, uint32_t count) {
  return QEXCdrStream_checkSize64(stream, count);
}

// The count of a sequence of constructed elements being read: 0 on failure, 1 for an empty
// sequence, 2 when elements follow and there is memory for them.
int readElementCount(QEXCdrStream *stream, uint32_t *count, uint32_t *length, uint32_t maximumLength,
                     const void *out) {
  // The results 0 and 1 go back unchanged, so an empty sequence succeeds even when the caller has
  // no element memory.
  int r = QEXCdrStream_readSequenceLength(stream, count, length, maximumLength);
  if (r != 2) {
    return r;
  }
  // A null destination is an error only here, where elements are known to follow.
  return (countFits(stream, *count) && out != nullptr) ? 2 : 0;
}

// The index is widened before the multiplication, so with a 64-bit size_t the offset does not wrap
// at 32 bits: element 200000000 of size 40 lies at byte 8000000000. The size must therefore be the
// full stride between elements, including tail padding.
const char *elementAt(const void *base, uint32_t i, uint32_t elementSize) {
  return static_cast<const char *>(base) + static_cast<size_t>(i) * elementSize;
}

}  // namespace

// Expands to a check that can return 0 from the enclosing function, so it fits only functions that
// return an integer and have a parameter called stream. The null test on stream comes first
// because the next operand reads through it, and the caller's own condition is evaluated last.
#define QEXCDR_NP_PRECONDITION(METHOD, COND) \
  QEXCdr_precondition(METHOD, stream == nullptr || stream->_currentPosition == nullptr || (COND), return 0)

// Writes the elements back to back with no count in front, so the reader has to know the length
// already. A length of 0 writes nothing and succeeds, but the pointer must still not be null.
int QEXCdrStream_serializeNonPrimitiveArray(QEXCdrStream *stream, const void *in, uint32_t length,
                                            uint32_t elementSize, PRESTypePluginSerializeFunction serializeFunction,
                                            int serializeEncapsulation, QEXEncapsulationId encapsulationId,
                                            int serializeSample, PRESTypePluginEndpointData endpointData,
                                            void *endpointPluginQos) {
  QEXCDR_NP_PRECONDITION("QEXCdrStream_serializeNonPrimitiveArray", in == nullptr || serializeFunction == nullptr);
  for (uint32_t i = 0; i < length; ++i) {
    // The encapsulation and sample flags are passed on unchanged for every element, not just for
    // the first.
    if (!serializeFunction(endpointData, elementAt(in, i, elementSize), stream, serializeEncapsulation,
                           encapsulationId, serializeSample, endpointPluginQos)) {
      return 0;
    }
  }
  return 1;
}

// Each slot holds the address of its element, so no stride is needed and elementSize is ignored.
int QEXCdrStream_serializeNonPrimitivePointerArray(QEXCdrStream *stream, const void *const *in, uint32_t length,
                                                   uint32_t elementSize,
                                                   PRESTypePluginSerializeFunction serializeFunction,
                                                   int serializeEncapsulation, QEXEncapsulationId encapsulationId,
                                                   int serializeSample, PRESTypePluginEndpointData endpointData,
                                                   void *endpointPluginQos) {
  (void)elementSize;
  QEXCDR_NP_PRECONDITION("QEXCdrStream_serializeNonPrimitivePointerArray",
                         in == nullptr || serializeFunction == nullptr);
  for (uint32_t i = 0; i < length; ++i) {
    // A null slot fails the whole call, but only when the loop reaches it. With slot 2 null,
    // elements 0 and 1 are already in the stream.
    if (in[i] == nullptr || !serializeFunction(endpointData, in[i], stream, serializeEncapsulation, encapsulationId,
                                               serializeSample, endpointPluginQos)) {
      return 0;
    }
  }
  return 1;
}

// The bytes are a length word followed by what the array form writes.
int QEXCdrStream_serializeNonPrimitiveSequence(QEXCdrStream *stream, const void *in, uint32_t length,
                                               uint32_t maximumLength, uint32_t elementSize,
                                               PRESTypePluginSerializeFunction serializeFunction,
                                               int serializeEncapsulation, QEXEncapsulationId encapsulationId,
                                               int serializeSample, PRESTypePluginEndpointData endpointData,
                                               void *endpointPluginQos) {
  QEXCDR_NP_PRECONDITION("QEXCdrStream_serializeNonPrimitiveSequence", serializeFunction == nullptr);
  // The result 2 means that elements have to follow. Any other result is already the final answer
  // and is returned as it is.
  int r = QEXCdrStream_writeSequenceLength(stream, length, maximumLength, "QEXCdrStream_serializeNonPrimitiveSequence");
  if (r != 2) {
    return r;
  }
  // Tested after the length word so that an empty sequence may come with a null pointer. By this
  // point the length is already written, and the caller must discard it on failure.
  if (in == nullptr) {
    return 0;
  }
  return QEXCdrStream_serializeNonPrimitiveArray(stream, in, length, elementSize, serializeFunction,
                                                 serializeEncapsulation, encapsulationId, serializeSample,
                                                 endpointData, endpointPluginQos);
}

// Same steps as the inline form, but each element is reached through its pointer.
int QEXCdrStream_serializeNonPrimitivePointerSequence(QEXCdrStream *stream, const void *const *in, uint32_t length,
                                                      uint32_t maximumLength,
                                                      PRESTypePluginSerializeFunction serializeFunction,
                                                      int serializeEncapsulation,
                                                      QEXEncapsulationId encapsulationId, int serializeSample,
                                                      PRESTypePluginEndpointData endpointData,
                                                      void *endpointPluginQos) {
  QEXCDR_NP_PRECONDITION("QEXCdrStream_serializeNonPrimitivePointerSequence", serializeFunction == nullptr);
  int r = QEXCdrStream_writeSequenceLength(stream, length, maximumLength, "QEXCdrStream_serializeNonPrimitivePointerSequence");
  if (r != 2) {
    return r;
  }
  if (in == nullptr) {
    return 0;
  }
  // The 0 stands for the element size, which the pointer form does not use.
  return QEXCdrStream_serializeNonPrimitivePointerArray(stream, in, length, 0, serializeFunction,
                                                        serializeEncapsulation, encapsulationId, serializeSample,
                                                        endpointData, endpointPluginQos);
}

// Fills memory that the caller has already laid out at a stride of elementSize. After a failure
// the elements before the failing one keep their new values.
int QEXCdrStream_deserializeNonPrimitiveArray(QEXCdrStream *stream, void *out, uint32_t length, uint32_t elementSize,
                                              PRESTypePluginDeserializeSampleFunction deserializeFunction,
                                              int deserializeEncapsulation, int deserializeSample,
                                              PRESTypePluginEndpointData endpointData, void *endpointPluginQos) {
  QEXCDR_NP_PRECONDITION("QEXCdrStream_deserializeNonPrimitiveArray", out == nullptr || deserializeFunction == nullptr);
  for (uint32_t i = 0; i < length; ++i) {
    // The cast only takes off the const that elementAt adds, since out itself is writable.
    if (!deserializeFunction(endpointData, const_cast<char *>(elementAt(out, i, elementSize)), stream,
                             deserializeEncapsulation, deserializeSample, endpointPluginQos)) {
      return 0;
    }
  }
  return 1;
}

// The slots must already point at usable elements, as the loop fills them and allocates nothing.
int QEXCdrStream_deserializeNonPrimitivePointerArray(QEXCdrStream *stream, void *const *out, uint32_t length,
                                                     uint32_t elementSize,
                                                     PRESTypePluginDeserializeSampleFunction deserializeFunction,
                                                     int deserializeEncapsulation, int deserializeSample,
                                                     PRESTypePluginEndpointData endpointData,
                                                     void *endpointPluginQos) {
  (void)elementSize;
  QEXCDR_NP_PRECONDITION("QEXCdrStream_deserializeNonPrimitivePointerArray",
                         out == nullptr || deserializeFunction == nullptr);
  for (uint32_t i = 0; i < length; ++i) {
    // A null slot cannot be passed over, because its element's bytes would stay in the stream and
    // be read as the next element.
    if (out[i] == nullptr || !deserializeFunction(endpointData, out[i], stream, deserializeEncapsulation,
                                                  deserializeSample, endpointPluginQos)) {
      return 0;
    }
  }
  return 1;
}

// Reads and checks the count first, then fills exactly that many elements.
int QEXCdrStream_deserializeNonPrimitiveSequece(QEXCdrStream *stream, void *out, uint32_t *length,
                                                uint32_t maximumLength, uint32_t elementSize,
                                                PRESTypePluginDeserializeSampleFunction deserializeFunction,
                                                int deserializeEncapsulation, int deserializeSample,
                                                PRESTypePluginEndpointData endpointData, void *endpointPluginQos) {
  QEXCDR_NP_PRECONDITION("QEXCdrStream_deserializeNonPrimitiveSequece", deserializeFunction == nullptr);
  uint32_t count = 0;
  int r = readElementCount(stream, &count, length, maximumLength, out);
  if (r != 2) {
    return r;
  }
  // The loop runs on the local count, the value that was checked against the remaining bytes.
  return QEXCdrStream_deserializeNonPrimitiveArray(stream, out, count, elementSize, deserializeFunction,
                                                   deserializeEncapsulation, deserializeSample, endpointData,
                                                   endpointPluginQos);
}

// Differs from the inline form only in how elements are reached. The slot array needs room for as
// many pointers as maximumLength allows.
int QEXCdrStream_deserializeNonPrimitivePointerSequece(QEXCdrStream *stream, void *const *out, uint32_t *length,
                                                       uint32_t maximumLength,
                                                       PRESTypePluginDeserializeSampleFunction deserializeFunction,
                                                       int deserializeEncapsulation, int deserializeSample,
                                                       PRESTypePluginEndpointData endpointData,
                                                       void *endpointPluginQos) {
  QEXCDR_NP_PRECONDITION("QEXCdrStream_deserializeNonPrimitivePointerSequece", deserializeFunction == nullptr);
  uint32_t count = 0;
  int r = readElementCount(stream, &count, length, maximumLength, out);
  if (r != 2) {
    return r;
  }
  return QEXCdrStream_deserializeNonPrimitivePointerArray(stream, out, count, 0, deserializeFunction,
                                                          deserializeEncapsulation, deserializeSample, endpointData,
                                                          endpointPluginQos);
}

// Serialized elements may differ in length, so the position cannot be moved by a product. Each
// element has to be walked by its own function, which is why elementSize is unused.
int QEXCdrStream_skipNonPrimitiveArray(QEXCdrStream *stream, uint32_t length, uint32_t elementSize,
                                       PRESTypePluginSkipFunction skipFunction, int skipEncapsulation,
                                       int skipSample, PRESTypePluginEndpointData endpointData,
                                       void *endpointPluginQos) {
  (void)elementSize;
  QEXCDR_NP_PRECONDITION("QEXCdrStream_skipNonPrimitiveArray", skipFunction == nullptr);
  for (uint32_t i = 0; i < length; ++i) {
    if (!skipFunction(endpointData, stream, skipEncapsulation, skipSample, endpointPluginQos)) {
      return 0;
    }
  }
  return 1;
}

// Takes no maximum, so the bytes that remain are the only limit on the count.
int QEXCdrStream_skipNonPrimitiveSequence(QEXCdrStream *stream, uint32_t *length, uint32_t elementSize,
                                          PRESTypePluginSkipFunction skipFunction, int skipEncapsulation,
                                          int skipSample, PRESTypePluginEndpointData endpointData,
                                          void *endpointPluginQos) {
  QEXCDR_NP_PRECONDITION("QEXCdrStream_skipNonPrimitiveSequence", skipFunction == nullptr);
  uint32_t count = 0;
  if (!readCount(stream, &count)) {
    return 0;
  }
  // The length is optional here, and it is stored before the count is checked, so it can hold a
  // refused count when the call returns 0.
  if (length != nullptr) {
    *length = count;
  }
  if (!countFits(stream, count)) {
    return 0;
  }
  return QEXCdrStream_skipNonPrimitiveArray(stream, count, elementSize, skipFunction, skipEncapsulation, skipSample,
                                            endpointData, endpointPluginQos);
}

// Computes how much memory the elements will need once deserialized, by reading through the
// serialized ones. With alignment 12, element size 24 and 3 elements that need 5 more bytes each,
// the running size goes from 16 + 72 = 88 to 103, and the result is 103 - 12 = 91.
int QEXCdrStream_getNonPrimitiveSequenceDeserializedSize(
    PRESTypePluginEndpointData endpointData, uint32_t *size,
    PRESTypePluginGetDeserializedSampleSizeFunction getDeserializedSampleSizeFunction, uint32_t elementSize,
    uint32_t currentAlignment, QEXCdrStream *stream, void *endpointPluginQos) {
  QEXCdr_precondition("QEXCdrStream_getNonPrimitiveSequenceDeserializedSize",
                      size == ((void *)0) || getDeserializedSampleSizeFunction == ((void *)0), return 0);
  QEXCdr_precondition("QEXCdrStream_getNonPrimitiveSequenceDeserializedSize", stream == nullptr, return 0);
  *size = 0;
  uint32_t count = 0;
  if (!readCount(stream, &count)) {
    return 0;
  }
  // An empty sequence needs no array, so its size stays 0 without even the padding to 8.
  if (count == 0) {
    return 1;
  }
  if (!countFits(stream, count)) {
    return 0;
  }
  // The running size: padding to 8, the element array, then each element's own storage; kept in
  // 64 bits and refused when it leaves 32.
  uint64_t running = REDA_alignSize(currentAlignment, 8) + static_cast<uint64_t>(elementSize) * count;
  // Checked before the loop because the running size is narrowed to 32 bits when it is passed to
  // the element function.
  if (running > UINT32_MAX) {
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t elementExtra = 0;
    // The running size serves as the element's starting alignment, so its padding depends on
    // everything counted before it. The call also has to move the stream past the element, or the
    // next one would be measured from the wrong bytes.
    if (!getDeserializedSampleSizeFunction(endpointData, &elementExtra, 0, 1, static_cast<uint32_t>(running), 1,
                                           stream, endpointPluginQos)) {
      return 0;
    }
    running += elementExtra;
    if (running > UINT32_MAX) {
      return 0;
    }
  }
  *size = static_cast<uint32_t>(running - currentAlignment);
  // The starting alignment was subtracted, so the result covers only what this sequence adds, its
  // leading padding included.
  return 1;
}
