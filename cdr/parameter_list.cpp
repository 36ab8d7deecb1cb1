/*
 * Writes and reads parameter lists, in which each value follows a header with its id and length
 * and a sentinel closes the list. All the value writers pass a lambda to writeParameter, which
 * reserves the header, runs the lambda, pads to 4 and goes back to fill in the length. If any step
 * fails, the stream returns to where the parameter began, so a list never keeps half a parameter.
 * The reader sets defaults first, then walks header by header, gives each value its own window and
 * jumps by the stated length, however much of the value was read.
 */
#include "cdr/parameter_list.h"

#include "cdr/nonprimitive_collection.h"
#include "containers/string.h"
#include "platform/log_rate.h"

namespace {

// Writes the header with a placeholder length. Returns 0 when it does not fit (the caller then
// treats the value as failed and rolls the parameter back).
int writeHeader(QEXCdrStream *s, bool extended, uint32_t parameterId) {
  // The short form keeps only the low 16 bits of the id. The extended form puts a marker here and
  // writes the full 32-bit id further on.
  uint16_t idWord = extended ? PRES_TYPEPLUGIN_PID_EXTENDED : static_cast<uint16_t>(parameterId);
  if (!QEXCdrStream_align(s, 2) || !QEXCdrStream_checkSize(s, 2)) return 0;
  QEXCdrStream_serialize2ByteFast(s, &idWord);
  if (!QEXCdrStream_checkSize(s, 2)) return 0;
  if (!extended) {
    // Steps over the length field without writing it, so those two bytes hold whatever was in the
    // buffer until the length is inserted.
    s->_currentPosition += 2;
    return 1;
  }
  // Counts the bytes of the extended part that follows, a 4-byte id and a 4-byte length. The
  // reader uses it to step over a longer extended part.
  uint16_t eight = 8;
  QEXCdrStream_serialize2ByteFast(s, &eight);
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 8)) return 0;
  QEXCdrStream_serialize4ByteFast(s, &parameterId);
  // The 32-bit length is left open in the same way. The whole extended header takes 2 + 2 + 4 + 4
  // = 12 bytes.
  s->_currentPosition += 4;
  return 1;
}

// The body of every writer: header, value (inside its own state when it needs its own origin),
// padding, patched length. A failure anywhere leaves the stream at the parameter's start.
template <typename WriteValue>
int writeParameter(QEXCdrStream *s, bool extended, uint32_t parameterId, bool ownOrigin, WriteValue &&writeValue) {
  // Both the place to rewind to and the base from which the length field is found. The length lies
  // at offset 2 or 8 when the parameter starts on a 4-byte boundary, which is where the padding of
  // the previous parameter leaves the stream.
  char *header = s->_currentPosition;
  int ok = writeHeader(s, extended, parameterId);
  // Taken after the header, so the header's own bytes never count towards the length.
  char *valueStart = s->_currentPosition;
  if (ok) {
    QEXCdrStreamState state;
    if (ownOrigin) {
      // The reader opens its window at the start of each value, so a value with 8-byte alignment
      // must be aligned from that point here too, not from the start of the list. Values that need
      // 4 or less come out the same either way, because they start on a multiple of 4.
      QEXCdrStream_pushState(s, &state, -1);
    }
    ok = writeValue();
    // The state is restored even when the value failed, and before the padding, so that the
    // padding is measured from the list's origin again.
    if (ownOrigin) {
      QEXCdrStream_popState(s, &state);
    }
  }
  if (ok) {
    ok = QEXCdrStream_align_ex(s, 4, 1);
  }
  // Measured after the padding, so the length includes it: a 2-byte value is followed by 2 bytes
  // of padding and gets length 4.
  uint32_t length = static_cast<uint32_t>(s->_currentPosition - valueStart);
  // Also called on failure, since this is the step that rewinds the stream.
  return PRESTypePlugin_insertParameterLengthI(s, header, length, extended ? 1 : 0, ok);
}

}  // namespace

// Finishes a parameter in one of two ways: it fills in the length and leaves the stream at the end
// of the value, or it rewinds to the header and returns 0. It expects the stream to stand at the
// end of the value when called with valueOk set.
int PRESTypePlugin_insertParameterLengthI(QEXCdrStream *stream, char *headerPosition, uint32_t length,
                                          int extended, int valueOk) {
  QEXCdr_precondition("PRESTypePlugin_insertParameterLengthI", stream == nullptr || headerPosition == nullptr,
                      return 0);
  if (valueOk) {
    // Kept because the position is about to move back into the header.
    char *end = stream->_currentPosition;
    // A short header cannot describe more than 65535 bytes: refuse rather than write a wrong length.
    if (!extended && length > 0xFFFF) {
      // Falls through to the rewind below. As padding is counted, a value of 65533 bytes becomes
      // 65536 and is refused, while one of 65532 still fits.
      valueOk = 0;
    } else {
      // Offset 8 passes the marker, the word holding eight and the 32-bit id, and offset 2 passes
      // the short id.
      stream->_currentPosition = headerPosition + (extended ? 8 : 2);
      int width = extended ? 4 : 2;
      if (QEXCdrStream_checkSize(stream, width)) {
        // Written through the stream like the other header fields, so the length takes the same
        // byte order as they do.
        if (extended) {
          QEXCdrStream_serialize4ByteFast(stream, &length);
        } else {
          uint16_t shortLength = static_cast<uint16_t>(length);
          QEXCdrStream_serialize2ByteFast(stream, &shortLength);
        }
        stream->_currentPosition = end;
        return 1;
      }
      valueOk = 0;
    }
  }
  // Every failure ends here. Moving the position back is enough to drop the parameter, because the
  // next write covers the same bytes.
  stream->_currentPosition = headerPosition;
  return 0;
}

// The 16-bit length can never trip the 65535 limit, so a caller holding a wider number has to
// check it before it is narrowed for this call.
int PRESTypePlugin_insertParameterLength(QEXCdrStream *stream, char *headerPosition, uint16_t length, int valueOk) {
  return PRESTypePlugin_insertParameterLengthI(stream, headerPosition, length, 0, valueOk);
}

// For headers of the 12-byte form only, since the length is stored 8 bytes after headerPosition.
int PRESTypePlugin_insertExtendedParameterLength(QEXCdrStream *stream, char *headerPosition, uint32_t length,
                                                 int valueOk) {
  return PRESTypePlugin_insertParameterLengthI(stream, headerPosition, length, 1, valueOk);
}

// Covers the padding to a 4-byte boundary and the short header of 4 bytes. From alignment 6 it
// gives 8 - 6 + 4 = 6, and from 8 it gives 4. An extended header is larger and is not covered.
uint32_t PRESTypePlugin_getParameterHeaderSerializedSize(uint32_t currentAlignment) {
  uint32_t aligned = (currentAlignment + 3u) & ~3u;
  return aligned - currentAlignment + 4;
}

// The value is copied by its size alone, so the kind matters only through the size looked up for
// it.
int PRESTypePlugin_serializePrimitiveParameter(QEXCdrStream *stream, const void *value, QEXCdrPrimitiveType kind,
                                               uint16_t parameterId) {
  QEXCdr_precondition("PRESTypePlugin_serializePrimitiveParameter", stream == nullptr || value == nullptr,
                      return 0);
  uint32_t size = QEXCdrType_getPrimitiveTypeSize(kind);
  return writeParameter(stream, false, parameterId, size > 4, [&]() -> int {
    // A size of 0 leaves nothing to write and fails the parameter, which also takes back the
    // header already reserved.
    if (size == 0 || !QEXCdrStream_checkSize(stream, static_cast<int32_t>(size))) return 0;
    switch (size) {
      case 1: QEXCdrStream_serialize1ByteFast(stream, value); break;
      case 2: QEXCdrStream_serialize2ByteFast(stream, value); break;
      case 4: QEXCdrStream_serialize4ByteFast(stream, value); break;
      case 8: QEXCdrStream_serialize8ByteFast(stream, value); break;
      // Writes 16 bytes, so this branch agrees with the check above only for a size of 16. A new
      // primitive width needs a case of its own.
      default: QEXCdrStream_serialize16ByteFast(stream, value); break;
    }
    return 1;
  });
}

// No count is stored with the elements, so the receiver has to know it from the type. The value
// pointer must not be null, even for a count of 0.
int PRESTypePlugin_serializeArrayParameter(QEXCdrStream *stream, const void *value, uint32_t count,
                                           QEXCdrPrimitiveType kind, uint16_t parameterId) {
  QEXCdr_precondition("PRESTypePlugin_serializeArrayParameter", stream == nullptr || value == nullptr, return 0);
  // Decided by alignment, not by total size: many small elements need no separate origin, while a
  // single element aligned to 8 does.
  bool wide = QEXCdrType_getPrimitiveTypeAlignment(kind) > 4;
  return writeParameter(stream, false, parameterId, wide, [&]() -> int {
    return QEXCdrStream_serializePrimitiveArray(stream, value, count, kind);
  });
}

// Unlike an array, the value begins with a length word. Two 8-byte elements take 4 bytes of
// length, 4 of padding and 16 of data, so the parameter length is 24.
int PRESTypePlugin_serializePrimitiveSequenceParameter(QEXCdrStream *stream, const void *elements, uint32_t length,
                                                       uint32_t maximumLength, QEXCdrPrimitiveType kind,
                                                       uint16_t parameterId) {
  // Null elements are accepted for an empty sequence, which still produces a parameter, so the
  // receiver can tell empty from absent.
  QEXCdr_precondition("PRESTypePlugin_serializePrimitiveSequenceParameter",
                      stream == nullptr || (elements == nullptr && length != 0) || length > maximumLength, return 0);
  bool wide = QEXCdrType_getPrimitiveTypeAlignment(kind) > 4;
  return writeParameter(stream, false, parameterId, wide, [&]() -> int {
    return QEXCdrStream_serializePrimitiveSequence(stream, elements, length, maximumLength, kind);
  });
}

// The string goes out as a CDR string, a length word and then the characters with their
// terminator. For "abcd" that is 4 + 5 = 9 bytes, padded to a parameter length of 12.
int PRESTypePlugin_serializeStringParameter(QEXCdrStream *stream, const char *string, uint32_t maximumLength,
                                            uint16_t parameterId) {
  QEXCdr_precondition("PRESTypePlugin_serializeStringParameter", stream == nullptr || string == nullptr, return 0);
  // The maximum includes the terminator: with 5, "abcd" passes and "abcde" does not. This check
  // stands apart from the one above because strlen must not run on a null pointer.
  QEXCdr_precondition("PRESTypePlugin_serializeStringParameter", strlen(string) + 1 > maximumLength, return 0);
  return writeParameter(stream, false, parameterId, false, [&]() -> int {
    return QEXCdrStream_serializeString(stream, string, maximumLength);
  });
}

// Sent as a primitive sequence of wide characters. The text is not scanned for a terminator here,
// so exactly the given length is passed on.
int PRESTypePlugin_serializeWstringParameter(QEXCdrStream *stream, const QEXCdrWchar *string, uint32_t length,
                                             uint32_t maximumLength, uint16_t parameterId) {
  QEXCdr_precondition("PRESTypePlugin_serializeWstringParameter",
                      stream == nullptr || string == nullptr || length > maximumLength, return 0);
  return writeParameter(stream, false, parameterId, false, [&]() -> int {
    return QEXCdrStream_serializePrimitiveSequence(stream, string, length, maximumLength, QEX_CDR_WCHAR_TYPE);
  });
}

// All strings share one parameter. The two limits are separate: maximumLength bounds the number of
// strings and maximumStringLength is the limit passed on for each string.
int PRESTypePlugin_serializeStringSequenceParameter(QEXCdrStream *stream, const void *strings, uint32_t length,
                                                    uint32_t maximumLength, uint32_t maximumStringLength,
                                                    uint16_t parameterId) {
  QEXCdr_precondition("PRESTypePlugin_serializeStringSequenceParameter",
                      stream == nullptr || (strings == nullptr && length != 0) || length > maximumLength, return 0);
  return writeParameter(stream, false, parameterId, false, [&]() -> int {
    // No separate origin is requested, because length words and characters need no alignment above
    // 4.
    return QEXCdrStream_serializeStringSequence(stream, strings, length, maximumLength, maximumStringLength,
                                                QEX_CDR_CHAR_TYPE);
  });
}

// The type's own function writes the value. Its alignment needs are not known here, so it always
// gets its own origin.
int PRESTypePlugin_serializeNonPrimitiveParameter(QEXCdrStream *stream, const void *value,
                                                  PRESTypePluginSerializeFunction serializeFunction,
                                                  uint16_t parameterId, int serializeEncapsulation,
                                                  QEXEncapsulationId encapsulationId, int serializeSample,
                                                  PRESTypePluginEndpointData endpointData, void *endpointPluginQos) {
  QEXCdr_precondition("PRESTypePlugin_serializeNonPrimitiveParameter",
                      stream == nullptr || value == nullptr || serializeFunction == nullptr, return 0);
  return writeParameter(stream, false, parameterId, true, [&]() -> int {
    return serializeFunction(endpointData, value, stream, serializeEncapsulation, encapsulationId, serializeSample,
                             endpointPluginQos);
  });
}

// For ids that do not fit the short header or values that may exceed 65535 bytes. The header costs
// 12 bytes instead of 4.
int PRESTypePlugin_serializeNonPrimitiveExtendedParameter(QEXCdrStream *stream, const void *value,
                                                          PRESTypePluginSerializeFunction serializeFunction,
                                                          uint32_t parameterId, int serializeEncapsulation,
                                                          QEXEncapsulationId encapsulationId, int serializeSample,
                                                          PRESTypePluginEndpointData endpointData,
                                                          void *endpointPluginQos) {
  QEXCdr_precondition("PRESTypePlugin_serializeNonPrimitiveExtendedParameter",
                      stream == nullptr || value == nullptr || serializeFunction == nullptr, return 0);
  return writeParameter(stream, true, parameterId, true, [&]() -> int {
    return serializeFunction(endpointData, value, stream, serializeEncapsulation, encapsulationId, serializeSample,
                             endpointPluginQos);
  });
}

// Puts the whole array into a single parameter, so the 65535-byte limit applies to all elements
// together. If one element fails, the ones before it are dropped along with the header.
int PRESTypePlugin_serializeNonPrimitiveArrayParameterOf(QEXCdrStream *stream, const void *array, uint32_t count,
                                                         uint32_t elementSize,
                                                         PRESTypePluginSerializeFunction serializeFunction,
                                                         uint16_t parameterId, int serializeEncapsulation,
                                                         QEXEncapsulationId encapsulationId, int serializeSample,
                                                         PRESTypePluginEndpointData endpointData,
                                                         void *endpointPluginQos) {
  QEXCdr_precondition("PRESTypePlugin_serializeNonPrimitiveArrayParameterOf",
                      stream == nullptr || array == nullptr || serializeFunction == nullptr, return 0);
  return writeParameter(stream, false, parameterId, true, [&]() -> int {
    return QEXCdrStream_serializeNonPrimitiveArray(stream, array, count, elementSize, serializeFunction,
                                                   serializeEncapsulation, encapsulationId, serializeSample,
                                                   endpointData, endpointPluginQos);
  });
}

// Null elements with a non-zero length are not caught by the check here. The sequence writer
// refuses them after the length word, and the rollback then removes that word too.
int PRESTypePlugin_serializeNonPrimitiveSequenceParameterOf(
    QEXCdrStream *stream, const void *elements, uint32_t length, uint32_t maximumLength, uint32_t elementSize,
    PRESTypePluginSerializeFunction serializeFunction, uint16_t parameterId, int serializeEncapsulation,
    QEXEncapsulationId encapsulationId, int serializeSample, PRESTypePluginEndpointData endpointData,
    void *endpointPluginQos) {
  QEXCdr_precondition("PRESTypePlugin_serializeNonPrimitiveSequenceParameterOf",
                      stream == nullptr || serializeFunction == nullptr || length > maximumLength, return 0);
  return writeParameter(stream, false, parameterId, true, [&]() -> int {
    return QEXCdrStream_serializeNonPrimitiveSequence(stream, elements, length, maximumLength, elementSize,
                                                      serializeFunction, serializeEncapsulation, encapsulationId,
                                                      serializeSample, endpointData, endpointPluginQos);
  });
}

// Must be the last thing written to a list, since the reader stops at this header and looks at
// nothing behind it.
int PRESTypePlugin_serializeParameterSequenceEnd(QEXCdrStream *stream) {
  QEXCdr_precondition("PRESTypePlugin_serializeParameterSequenceEnd", stream == nullptr, return 0);
  // Asks for all 4 bytes at once, so the sentinel's id is never written without its length word.
  if (!QEXCdrStream_align(stream, 2) || !QEXCdrStream_checkSize(stream, 4)) {
    return 0;
  }
  uint16_t id = PRES_TYPEPLUGIN_PID_SENTINEL;
  // The reader compares the length with the remaining bytes before it looks for the sentinel, and
  // 0 passes even at the very end of the data.
  uint16_t zero = 0;
  QEXCdrStream_serialize2ByteFast(stream, &id);
  QEXCdrStream_serialize2ByteFast(stream, &zero);
  return 1;
}

// The callback writes the parameters and must not write the sentinel, which is added here.
int PRESTypePlugin_serializeParameterSequence(QEXCdrStream *stream, const void *parameterRecord,
                                              PRESTypePluginSerializeParametersFunction serializeParameters,
                                              int serializeEncapsulation, QEXEncapsulationId encapsulationId,
                                              int serializeSample, PRESTypePluginEndpointData endpointData,
                                              void *endpointPluginQos) {
  QEXCdr_precondition("PRESTypePlugin_serializeParameterSequence",
                      stream == nullptr || parameterRecord == nullptr || serializeParameters == nullptr, return 0);
  // When the callback fails, no sentinel follows and the parameters already written stay in the
  // stream, as the rollback covers one parameter at a time.
  if (!serializeParameters(endpointData, parameterRecord, stream, serializeEncapsulation, encapsulationId,
                           serializeSample, endpointPluginQos)) {
    return 0;
  }
  return PRESTypePlugin_serializeParameterSequenceEnd(stream);
}

// For callers that do not know who sent the list. The unknown vendor id is passed on and takes
// part in the vendor check like any other.
int PRESTypePlugin_deserializeParameterSequence(void *parameterRecord, QEXCdrStream *stream,
                                                PRESTypePluginSetDefaultParametersFunction setDefaults,
                                                PRESTypePluginDeserializeParameterValueFunction valueFunction,
                                                int flagA, int flagB, PRESTypePluginEndpointData endpointData,
                                                void *endpointPluginQos) {
  return PRESTypePlugin_deserializeParameterSequenceFromVendor(parameterRecord, stream, setDefaults, valueFunction,
                                                               flagA, flagB, endpointData, endpointPluginQos,
                                                               PRES_TYPEPLUGIN_UNKNOWN_VENDOR_ID);
}

// Reads parameters until the sentinel and returns 1, or returns 0 at the first malformed header or
// rejected value. The record is changed in place, so after a 0 it may hold defaults mixed with
// values accepted earlier and should not be used as a result.
int PRESTypePlugin_deserializeParameterSequenceFromVendor(
    void *parameterRecord, QEXCdrStream *stream, PRESTypePluginSetDefaultParametersFunction setDefaults,
    PRESTypePluginDeserializeParameterValueFunction valueFunction, int flagA, int flagB,
    PRESTypePluginEndpointData endpointData, void *endpointPluginQos, uint16_t sourceVendorId) {
  QEXCdr_precondition("PRESTypePlugin_deserializeParameterSequence",
                      parameterRecord == nullptr || stream == nullptr || setDefaults == nullptr ||
                          valueFunction == nullptr,
                      return 0);
  // Has to come before the loop: a parameter missing from the list keeps its default, and one that
  // is present overwrites it.
  setDefaults(parameterRecord);
  // Malformed lists from a peer are refused as a whole. The reason is noted for the one site
  // that drops the peer's data and logs it, rate-limited; here it is only a warning, since a peer
  // can send such lists at line rate.
  auto refuse = [](const char *why) {
    QEXLog_noteInputFault(why);
    QEXLog_emit(QEXCdrLog_g_module, QEXCdrLog_SUBMODULE_TYPE_PLUGIN, QEXLog_LEVEL_WARNING,
                "PRESTypePlugin_deserializeParameterSequence", &QEXCdrLog_WIRE_DATA_DROPPED_s, why);
    return 0;
  };
  // Each pass consumes at least the 4 header bytes, so the loop ends even when no sentinel is
  // found, by running out of data.
  for (;;) {
    uint16_t shortId = 0;
    uint16_t shortLength = 0;
    uint32_t parameterId = 0;
    uint32_t valueLength = 0;
    // The alignment step matters after a value of odd length: one that ends at offset 5 is
    // followed by a header at 6.
    if (!QEXCdrStream_align(stream, 2) || !QEXCdrStream_checkSize(stream, 4)) {
      return refuse("parameter list ends before its sentinel");
    }
    QEXCdrStream_deserialize2ByteFast(stream, &shortId);
    QEXCdrStream_deserialize2ByteFast(stream, &shortLength);
    bool vendorSpecific = false;
    // The two top bits are flags and are masked off, so the marker is recognised whatever they
    // hold.
    if ((shortId & 0x3FFF) == PRES_TYPEPLUGIN_PID_EXTENDED) {
      if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 8)) {
        return refuse("extended parameter header beyond the data");
      }
      QEXCdrStream_deserialize4ByteFast(stream, &parameterId);
      QEXCdrStream_deserialize4ByteFast(stream, &valueLength);
      // A longer extended part is accepted and the excess ignored: with 12 in the short length, 4
      // more bytes are skipped before the value begins.
      if (shortLength > 8) {
        int32_t extra = shortLength - 8;
        if (!QEXCdrStream_checkSize(stream, extra)) {
          return refuse("extended parameter header beyond the data");
        }
        stream->_currentPosition += extra;
      }
    } else {
      // Moves the two flag bits from the top of the 16-bit id to the top of the 32-bit one, so
      // 0x4005 becomes 0x40000005 and 0x8005 becomes 0x80000005. The value function has to compare
      // against ids in this widened form.
      parameterId = (shortId & 0x3FFFu) | ((shortId & 0x4000u) << 16) | ((shortId & 0x8000u) << 16);
      vendorSpecific = (shortId & PRES_TYPEPLUGIN_PID_VENDOR_SPECIFIC) != 0;
      valueLength = shortLength;
    }
    // The first test keeps the length within int32_t, which the window below is given. The second
    // keeps the value inside the data, so the jump at the end of the loop cannot leave the buffer.
    if (valueLength > 0x7FFFFFFFu || valueLength > static_cast<uint32_t>(QEXCdrStream_getRemainder(stream))) {
      return refuse("parameter length beyond the data");
    }
    // Compares the whole short id, flag bits included. The stream is left just behind the
    // sentinel's header.
    if (shortId == PRES_TYPEPLUGIN_PID_SENTINEL) {
      return 1;
    }
    char *valueStart = stream->_currentPosition;
    // Vendors assign these ids on their own, so the same number can mean something else from
    // another sender. Such a parameter is skipped, not refused.
    if (!vendorSpecific || sourceVendorId == PRES_TYPEPLUGIN_OWN_VENDOR_ID) {
      // The value function works inside a window of exactly the value's length.
      QEXCdrStreamState state;
      QEXCdrStream_pushState(stream, &state, static_cast<int32_t>(valueLength));
      // Starts as accepted, so the value function must clear it to reject a value. An id it does
      // not recognise and leaves alone is therefore passed over.
      int parameterOk = 1;
      valueFunction(endpointData, &parameterOk, parameterRecord, stream, parameterId, valueLength, flagA, flagB,
                    endpointPluginQos);
      // The outer window has to be back before either exit below, as the caller goes on using this
      // stream.
      QEXCdrStream_popState(stream, &state);
      if (!parameterOk) {
        return refuse("parameter value rejected");
      }
    }
    // Positions by the stated length, not by what was read. If the length is 12 and the function
    // took 8, the next header is still sought at 12, so a sender may append to a value without
    // breaking this reader.
    stream->_currentPosition = valueStart + valueLength;
  }
}

// Adds the null checks and leaves the parsing, including the verdict on malformed text, to the
// string helper.
int PRESTypePlugin_strToUnsignedShort(const char *text, uint16_t *value) {
  QEXCdr_precondition("PRESTypePlugin_strToUnsignedShort", text == nullptr || value == nullptr, return 0);
  return REDAString_strToUnsignedShort(text, value);
}
