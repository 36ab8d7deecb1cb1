// The list values of the discovery data: partitions, property lists, content filters, locator
// filters and transport information. Received lists are packed into one pool buffer each; every
// count from the wire is bounded by the bytes of the parameter and by the buffer before anything
// is placed.
#include <cstring>

#include "cdr/nonprimitive_collection.h"
#include "cdr/parameter_list.h"
#include "discovery/data/builtin.h"
#include "discovery/data/builtin_stream.h"
#include "discovery/disc_log.h"
#include "platform/heap.h"
#include "rtps/primitives.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_BUILTIN;

// Octets the value has taken since start.
uint32_t writtenSince(const QEXCdrStream *stream, const char *start) {
  // Padding counts as well as text. The start must come from the same buffer and lie at or before
  // the current position, otherwise the unsigned result would be huge.
  return static_cast<uint32_t>(stream->_currentPosition - start);
}

// Writes a string within what is left of a budget: false when it does not fit there.
int writeStringWithinBudget(QEXCdrStream *stream, const char *s, uint64_t budget, const char *start) {
  uint64_t used = writtenSince(stream, start);
  // Stops at zero because the octets already written can exceed the budget, and an unsigned
  // subtraction would wrap. With a budget of 20 and 24 used, nothing is left.
  uint64_t left = budget > used ? budget - used : 0;
  uint64_t need = s == nullptr ? 0 : strlen(s) + 1;
  // The need covers the characters and the terminator; the length word and padding are charged to
  // the next string, once they are in the stream. With a budget of 20 and 8 used, 11 characters
  // pass and 12 do not. A spent budget refuses even a null string, whose need is 0.
  if (need > left || left == 0) return 0;
  return QEXCdrStream_serializeString(stream, s, left > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(left));
}

// Kind, 16 address octets and port of a locator filter's locator.
int writeFilterLocator(QEXCdrStream *stream, const QEXNetioLocator *l) {
  // The locator takes 4 + 16 + 4 = 24 octets, the figure that the maximum size of the locator
  // filter counts per locator. The address is copied as octets because it is already in network
  // order, so no byte swapping applies to it.
  if (!DISCBuiltinStream_writeLong(stream, l->kind) || !QEXCdrStream_checkSize(stream, 16)) return 0;
  memcpy(stream->_currentPosition, l->address.network_ordered_value, 16);
  stream->_currentPosition += 16;
  return DISCBuiltinStream_writeLong(stream, static_cast<int32_t>(l->port));
}
// Whether the string at the stream's position, its length word and the octets it counts, lies
// within the stream. The position is left as it is.
bool stringFitsStream(QEXCdrStream *stream) {
  char *start = stream->_currentPosition;
  uint32_t length = 0;
  // The length is an unchecked wire value of up to 0xFFFFFFFF, hence the 64-bit check. It is
  // looked at only if the length word itself could be read.
  const bool ok = DISCBuiltinStream_readUnsignedLong(stream, &length) && QEXCdrStream_checkSize64(stream, length);
  stream->_currentPosition = start;
  return ok;
}

// Reads the fields in the order writeFilterLocator puts them. A failure can leave the locator
// partly filled, so callers give up the whole value.
int readFilterLocator(QEXCdrStream *stream, QEXNetioLocator *l) {
  int32_t port = 0;
  if (!DISCBuiltinStream_readLong(stream, &l->kind) || !QEXCdrStream_checkSize(stream, 16)) return 0;
  memcpy(l->address.network_ordered_value, stream->_currentPosition, 16);
  stream->_currentPosition += 16;
  if (!DISCBuiltinStream_readLong(stream, &port)) return 0;
  // The port travels as a signed word; the casts on both sides keep its bits, so a port value
  // above 0x7FFFFFFF comes back unchanged.
  l->port = static_cast<uint32_t>(port);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Partition
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_serializePartitionQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  const auto *p = static_cast<const PRESPartitionQosPolicy *>(value);
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) return 0;
  // The number of names is known only after the joined string has been split, so room for the
  // count is kept here and filled in at the end.
  char *countPosition = stream->_currentPosition;
  stream->_currentPosition += 4;
  // A null string becomes an empty range, which still yields one token. An unset partition is
  // therefore written as a count of 1 and one empty name, not as an empty list.
  const char *start = p->str != nullptr ? p->str : "";
  const char *end = start + (p->str != nullptr ? p->_length : 0);
  int32_t count = 0;
  // Splits at commas over _length octets, without relying on a terminator. "A,B" gives two names
  // of length 2, each one character and its zero; "A," gives "A" and an empty name.
  for (const char *token = start;;) {
    const char *comma = static_cast<const char *>(memchr(token, ',', static_cast<size_t>(end - token)));
    const char *tokenEnd = comma != nullptr ? comma : end;
    uint32_t characters = static_cast<uint32_t>(tokenEnd - token);
    int32_t length = static_cast<int32_t>(characters + 1);
    if (!DISCBuiltinStream_writeLong(stream, length) || !QEXCdrStream_checkSize(stream, length)) return 0;
    memcpy(stream->_currentPosition, token, characters);
    stream->_currentPosition[characters] = 0;
    stream->_currentPosition += length;
    ++count;
    if (comma == nullptr) break;
    token = comma + 1;
  }
  // The position goes back to the reserved word for the count and then forward again, so that the
  // next parameter follows the last name.
  char *end2 = stream->_currentPosition;
  stream->_currentPosition = countPosition;
  QEXCdrStream_serialize4ByteFast(stream, &count);
  stream->_currentPosition = end2;
  return 1;
}

// Joins the received names with commas into one pool buffer, the form that the writer splits
// again. The buffer is attached to the value before anything is read, so after a failure it is
// still found there and must be given back from there.
int DISCBuiltin_deserializePartitionQosPolicy(REDAFastBufferPool *pool, PRESPartitionQosPolicy *value,
                                              QEXCdrStream *stream, int, int, void *) {
  static const char *const METHOD = "DISCBuiltin_deserializePartitionQosPolicy";
  if (pool == nullptr) {
    DISC_logError(SUB, METHOD, &DISCLog_UNMATCHED_MAX_LENGTH_d, 0);
    return 0;
  }
  char *buffer = static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
  if (buffer == nullptr) {
    DISC_logWarning(SUB, METHOD, &DISCLog_OUT_OF_BUFFERS);
    return 0;
  }
  value->str = buffer;
  value->_maximum = static_cast<uint32_t>(REDAFastBufferPool_getBufferSize(pool));
  value->_length = 0;
  if (value->_maximum > 0) buffer[0] = 0;
  // Leaves the joined string terminated within the buffer whatever happens.
  auto finish = [&](int ok) {
    // Each name was stored with a comma in place of its zero. "A" and "B" give "A,B," with length
    // 4; the last comma becomes the terminator and the length drops to 3, which no longer counts
    // that octet.
    if (value->_length > 0) {
      buffer[value->_length - 1] = 0;
      value->_length -= 1;
    }
    return ok;
  };
  uint32_t count = 0;
  if (!DISCBuiltinStream_readUnsignedLong(stream, &count)) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n = 0;
    if (!DISCBuiltinStream_readUnsignedLong(stream, &n)) return finish(0);
    // A length of 0 has not even a terminator and adds no name. An empty name arrives with length
    // 1 and does add its comma.
    if (n == 0) continue;
    // _length does not exceed _maximum, so the subtraction cannot wrap, whereas adding n to
    // _length could. The stream is checked as well before the octets of the name are looked at.
    if (n > value->_maximum - value->_length || !QEXCdrStream_checkSize64(stream, n)) return finish(0);
    const char *name = stream->_currentPosition;
    // A name with a comma or an embedded zero would change the joined set; one without its final
    // zero is no string.
    if (name[n - 1] != 0 || memchr(name, ',', n - 1) != nullptr || memchr(name, 0, n - 1) != nullptr) {
      DISC_logInputFault(SUB, METHOD, "partition name with a comma, an inner zero or no terminator",
                         &QEX_LOG_INVALID_s, "partition name");
      return finish(0);
    }
    memcpy(buffer + value->_length, name, n);
    // The comma overwrites the copied terminator, so a name takes n octets in the buffer and no
    // more. The bound checked above therefore covers the separator too.
    buffer[value->_length + n - 1] = ',';
    value->_length += n;
    stream->_currentPosition += n;
  }
  return finish(1);
}

uint32_t DISCBuiltin_getPartitionQosPolicyMaxSizeSerialized(uint32_t o, int32_t maximumNames,
                                                            int32_t maximumCharacters) {
  // Per name: up to 3 octets of padding, the length word and the terminator.
  uint64_t names = maximumNames > 0 ? static_cast<uint64_t>(maximumNames) : 0;
  // Negative limits count as zero. Two names with 10 characters between them add 8 * 2 + 10 = 26
  // octets to the count word. The sum is made in 64 bits and capped, so that it stays positive
  // when a caller holds it as int32_t.
  uint64_t characters = maximumCharacters > 0 ? static_cast<uint64_t>(maximumCharacters) : 0;
  uint64_t size = DISCBuiltinStream_alignedSize(o, 4, 4) + 8 * names + characters;
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(size);
}

// ---------------------------------------------------------------------------------------------
// Property list
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_isPasswordProperty(const char *name) {
  static const char suffix[] = ".password";
  const size_t n = name != nullptr ? strlen(name) : 0;
  // The length is tested first so that the pointer to the tail cannot fall before the name.
  // "a.password" and ".password" match, "password" without the dot does not, and a null name does
  // not.
  return n >= sizeof suffix - 1 && strcmp(name + n - (sizeof suffix - 1), suffix) == 0;
}

int DISCBuiltin_isPropertyPropagated(const PRESProperty *property) {
  if (property == nullptr || property->propagate == 0) return 0;
  // Passwords stay on this host, whatever the flag says.
  return !DISCBuiltin_isPasswordProperty(property->name);
}

// Writes the count, then a name and value for each propagated property, then the count of binary
// properties. The octets since the count, padding included, are held against
// maximumSerializedLength. On failure the octets already written stay in the stream, so the caller
// has to discard them.
int DISCBuiltin_serializePropertyQosPolicy(QEXCdrStream *stream, const PRESPropertyQosPolicy *value,
                                           int32_t maximumSerializedLength) {
  static const char *const METHOD = "DISCBuiltin_serializePropertyQosPolicy";
  int32_t count = 0;
  for (uint32_t i = 0; value->_buffer != nullptr && i < value->_length; ++i) {
    // The count goes out ahead of the entries, so this pass and the writing loop must apply the
    // same test. If they differed, the reader would expect another number of strings than it gets.
    if (DISCBuiltin_isPropertyPropagated(&value->_buffer[i])) ++count;
  }
  // With nothing to propagate, a maximum of 0 is accepted and the two zero counts are still
  // written.
  if (count > 0 && maximumSerializedLength == 0) {
    DISC_logError(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "length > 0 && maximumSerializedLength == 0");
    return 0;
  }
  auto failed = [&](const char *what) {
    if (what != nullptr) DISC_logWarning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, what);
    DISC_logWarning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "property list serialization error");
    return 0;
  };
  const uint64_t budget = maximumSerializedLength > 0 ? static_cast<uint64_t>(maximumSerializedLength) : 0;
  const char *start = stream->_currentPosition;
  if (!DISCBuiltinStream_writeLong(stream, count)) return failed("serialize length");
  // A positive count implies that the buffer is not null, since the counting loop tested it; this
  // is why the condition on count comes first.
  for (uint32_t i = 0; count > 0 && i < value->_length; ++i) {
    const PRESProperty *p = &value->_buffer[i];
    if (!DISCBuiltin_isPropertyPropagated(p)) continue;
    // A property flagged for propagation but without a name passes the propagation test and was
    // counted, so it fails the whole list here instead of being skipped.
    if (p->name == nullptr) return failed(nullptr);
    if (!writeStringWithinBudget(stream, p->name, budget, start)) return failed("serialize name");
    if (p->value == nullptr) return failed(nullptr);
    if (!writeStringWithinBudget(stream, p->value, budget, start)) return failed("serialize value");
  }
  // The binary properties of the standard property policy: none from here.
  if (!DISCBuiltinStream_writeLong(stream, 0)) return failed("serialize length");
  return 1;
}

// Fits the property list to the common serializer signature: endpointData must point to an int32_t
// with the maximum length. A null pointer means 0, which fails as soon as one property is to be
// propagated.
int DISCBuiltin_serializePropertyQosPolicyParameter(DISC_BUILTIN_SERIALIZE_ARGS) {
  const int32_t *maximum = static_cast<const int32_t *>(endpointData);
  return DISCBuiltin_serializePropertyQosPolicy(stream, static_cast<const PRESPropertyQosPolicy *>(value),
                                                maximum != nullptr ? *maximum : 0);
}

// One buffer holds the records first and the text behind them, with 2 octets per property for the
// terminators of its name and value. For 10 properties and 1024 string octets the text part is 20
// + 1024 = 1044. Bad limits and a size beyond int32_t give 0, unlike the maximum serialized size,
// which is capped.
int32_t DISCBuiltin_getPropertyQosPolicyBufferSize(int32_t maximumCount, int32_t maximumStringBytes) {
  if (maximumCount < 1 || maximumStringBytes < 0) return 0;
  uint64_t size = static_cast<uint64_t>(maximumCount) * (sizeof(PRESProperty) + 2) +
                  static_cast<uint64_t>(maximumStringBytes);
  return size > 0x7FFFFFFF ? 0 : static_cast<int32_t>(size);
}

// Tells two kinds of trouble apart. A malformed list returns 0, as does a pool buffer too small
// for its records; a lack of room on this side returns 1 with the properties that fitted, or with
// none. Callers must therefore not take 1 to mean that the list is complete.
int DISCBuiltin_deserializePropertyQosPolicy(QEXCdrStream *stream, PRESPropertyQosPolicy *value,
                                             REDAFastBufferPool *pool, int32_t maximumCount,
                                             int32_t maximumStringBytes) {
  static const char *const METHOD = "DISCBuiltin_deserializePropertyQosPolicy";
  (void)maximumStringBytes;
  // Clearing comes first so that the returns before a buffer is attached leave an empty list, with
  // no pointer that a release could take for a buffer.
  memset(value, 0, sizeof *value);
  uint32_t count = 0;
  if (!DISCBuiltinStream_readUnsignedLong(stream, &count)) {
    DISC_logInputFault(SUB, METHOD, "property list without its count", &QEX_LOG_ANY_FAILURE_s,
                       "property list de-serialization error");
    return 0;
  }
  if (count == 0) return 1;
  // Every property takes at least its two length words: a count that the parameter cannot hold
  // makes the list malformed, and with it the sample, whatever room this side has.
  if (!QEXCdrStream_checkSize64(stream, 8ull * count)) {
    DISC_logInputFault(SUB, METHOD, "property list count runs past its parameter", &QEX_LOG_ANY_FAILURE_s,
                       "property list de-serialization error");
    return 0;
  }
  char *buffer = nullptr;
  if (pool != nullptr) {
    buffer = static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
    if (buffer == nullptr) DISC_logWarning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "property pool resources exhausted");
  }
  if (buffer == nullptr) {
    DISC_logLocal(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "resources to deserialize all the properties");
    return 1;
  }
  const uint64_t bufferSize = static_cast<uint64_t>(REDAFastBufferPool_getBufferSize(pool));
  // The records' room follows from maximumCount, not from the received count, so the text starts
  // at the same offset for every sample. The caller must pass the maximum that the pool was sized
  // with.
  const uint64_t records = maximumCount > 0 ? static_cast<uint64_t>(maximumCount) * sizeof(PRESProperty) : 0;
  if (maximumCount < 1 || records > bufferSize) {
    REDAFastBufferPool_returnBuffer(pool, buffer);
    DISC_logError(SUB, METHOD, &QEX_LOG_INVALID_s, "property pool buffer size");
    return 0;
  }
  // Entries past the maximum are not read at all, so the stream can stop before the end of the
  // parameter.
  uint32_t keep = count;
  if (count > static_cast<uint32_t>(maximumCount)) {
    DISC_logWarning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "resources to deserialize all the properties");
    keep = static_cast<uint32_t>(maximumCount);
  }
  value->_maximum = static_cast<uint32_t>(maximumCount);
  value->_buffer = reinterpret_cast<PRESProperty *>(buffer);
  value->_string_buffer = buffer + records;
  // The text room of the buffer: the string maximum and a terminator per name and value.
  value->_string_maximum = static_cast<uint32_t>(bufferSize - records);
  value->_string_length = 0;
  // A string this side cannot take (no room left, or not a proper string) ends the list where it
  // stands; one that runs past its parameter makes the list malformed.
  auto unreadable = [&]() {
    // Looks at the length word at the current position, so it depends on a failed string read
    // leaving the position at that string.
    if (stringFitsStream(stream)) {
      DISC_logWarning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "resources to deserialize all the properties");
      return 1;
    }
    // The value is cleared along with returning the buffer, because its records and strings lie
    // inside that buffer and a later release would otherwise return it twice.
    memset(value, 0, sizeof *value);
    REDAFastBufferPool_returnBuffer(pool, buffer);
    DISC_logInputFault(SUB, METHOD, "property string runs past its parameter",
                       &QEX_LOG_ANY_FAILURE_s, "property list de-serialization error");
    return 0;
  };
  for (uint32_t i = 0; i < keep; ++i) {
    PRESProperty *p = &value->_buffer[i];
    memset(p, 0, sizeof *p);
    uint32_t used = 0;
    char *name = value->_string_buffer + value->_string_length;
    // The room offered shrinks with each string, so names and values are packed end to end. The
    // record's pointers are set only after both strings have been read.
    if (!DISCBuiltinStream_readStringInto(stream, name, value->_string_maximum - value->_string_length, &used)) {
      return unreadable();
    }
    value->_string_length += used;
    char *text = value->_string_buffer + value->_string_length;
    if (!DISCBuiltinStream_readStringInto(stream, text, value->_string_maximum - value->_string_length, &used)) {
      // Takes the name back out of the length when its value cannot be read, so that
      // _string_length covers whole properties only. A name that used 5 octets lowers it by text -
      // name = 5.
      value->_string_length -= static_cast<uint32_t>(text - name);
      return unreadable();
    }
    value->_string_length += used;
    p->name = name;
    p->value = text;
    // The propagate flag is not on the wire. What arrived was propagated by its sender, so the
    // flag is set on each received property.
    p->propagate = 1;
    value->_length += 1;
  }
  return 1;
}

uint32_t DISCBuiltin_getPropertyQosPolicyMaxSizeSerialized(uint32_t o, int32_t maximumCount,
                                                           int32_t maximumStringBytes) {
  // Negative limits count as zero. Three properties with 100 string octets add 16 * 3 + 100 + 7 =
  // 155 to the count word, and the sum is capped at the largest int32_t.
  uint64_t n = maximumCount > 0 ? static_cast<uint64_t>(maximumCount) : 0;
  uint64_t m = maximumStringBytes > 0 ? static_cast<uint64_t>(maximumStringBytes) : 0;
  // The count, per property two length words, two terminators and their padding, the text, and
  // the binary-property count with its padding.
  uint64_t size = DISCBuiltinStream_alignedSize(o, 4, 4) + 16 * n + m + 7;
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(size);
}

// ---------------------------------------------------------------------------------------------
// Content filter
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_serializeContentFilterProperty(DISC_BUILTIN_SERIALIZE_ARGS) {
  static const char *const METHOD = "DISCBuiltin_serializeContentFilterProperty";
  const auto *p = static_cast<const PRESContentFilterProperty *>(value);
  const int32_t *maximum = static_cast<const int32_t *>(endpointData);
  const int64_t limit = maximum != nullptr && *maximum > 0 ? *maximum : 0;
  auto failed = [&]() {
    DISC_logError(SUB, METHOD, &QEX_LOG_ANY_s, "content filter serialization error");
    return 0;
  };
  if (p->contentFilterName == nullptr) {
    for (int i = 0; i < 5; ++i) {
      if (!QEXCdrStream_serializeString(stream, "", 10)) return failed();
    }
    return 1;
  }
  // The same 67 octets are added in DISCBuiltin_getContentFilterPropertyMaxSizeSerialized; the two
  // must change together, or a filter accepted here could exceed the size planned for it.
  const uint64_t budget = static_cast<uint64_t>(limit) + 67;
  const char *start = stream->_currentPosition;
  // The reader takes the four strings by position, so this order is part of the format. A null
  // among the later three is sent as an empty string.
  const char *names[4] = {p->contentFilterName, p->relatedTopicName, p->filterName, p->filterExpression};
  for (const char *name : names) {
    if (!writeStringWithinBudget(stream, name != nullptr ? name : "", budget, start)) return failed();
  }
  if (!DISCBuiltinStream_writeLong(stream, p->parameterCount)) return failed();
  const char *parameter = p->parameters;
  // The parameters are packed strings, each starting right after the zero of the one before. "1\0"
  // followed by "20\0" puts the second at offset 2. The area must hold parameterCount terminated
  // strings, as nothing here bounds the walk.
  for (int32_t i = 0; i < p->parameterCount; ++i) {
    if (parameter == nullptr || !writeStringWithinBudget(stream, parameter, budget, start)) return failed();
    parameter += strlen(parameter) + 1;
  }
  // A string's length word and padding are not part of the test made before it is written, so the
  // total is checked again here. With a limit of 256 the budget is 323 and at most 320 octets
  // pass.
  if (writtenSince(stream, start) > budget - 3) return failed();
  return 1;
}

// Packs the four names and then the parameters into one pool buffer, in wire order. The value's
// pointers lead into that buffer, so they are valid only until value->buffer goes back to its
// pool.
int DISCBuiltin_deserializeContentFilterProperty(REDAFastBufferPool *pool, PRESContentFilterProperty *value,
                                                 QEXCdrStream *stream, int, int, void *) {
  static const char *const METHOD = "DISCBuiltin_deserializeContentFilterProperty";
  memset(value, 0, sizeof *value);
  char *buffer = nullptr;
  // A value that fails leaves nothing: no buffer, no partial names.
  auto failed = [&]() {
    // The lambda sees buffer by reference, so it also serves the failure before a buffer was
    // obtained. The return has to precede the clearing of nothing but the value, since the local
    // pointer is what gives the buffer back.
    if (buffer != nullptr) REDAFastBufferPool_returnBuffer(pool, buffer);
    memset(value, 0, sizeof *value);
    DISC_logError(SUB, METHOD, &QEX_LOG_ANY_s, "content filter de-serialization error");
    return 0;
  };
  buffer = pool != nullptr ? static_cast<char *>(REDAFastBufferPool_getBuffer(pool)) : nullptr;
  if (buffer == nullptr) return failed();
  value->buffer = buffer;
  value->maximum = REDAFastBufferPool_getBufferSize(pool);
  uint32_t used = 0;
  char **names[4] = {&value->contentFilterName, &value->relatedTopicName, &value->filterName,
                     &value->filterExpression};
  for (char **name : names) {
    uint32_t n = 0;
    // The room is what remains of the single buffer, so a long name leaves less for the strings
    // behind it. A string that does not fit fails the whole filter; it is not cut short.
    if (!DISCBuiltinStream_readStringInto(stream, buffer + used, static_cast<uint32_t>(value->maximum) - used, &n)) {
      return failed();
    }
    *name = buffer + used;
    used += n;
    value->length = static_cast<int32_t>(used);
  }
  uint32_t count = 0;
  if (!DISCBuiltinStream_readUnsignedLong(stream, &count)) return failed();
  value->parameters = buffer + used;
  // The count is not checked beforehand: the loop fails at the first string that the stream or the
  // buffer cannot supply. parameterCount follows the strings actually stored, and a count of 0
  // leaves nothing to read at parameters.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n = 0;
    if (!DISCBuiltinStream_readStringInto(stream, buffer + used, static_cast<uint32_t>(value->maximum) - used, &n)) {
      return failed();
    }
    used += n;
    value->length = static_cast<int32_t>(used);
    value->parameterCount = static_cast<int32_t>(i + 1);
  }
  // The filter's own name, the related topic and the filter class name must not be empty. An empty
  // expression is accepted.
  if (value->contentFilterName[0] == 0 || value->relatedTopicName[0] == 0 || value->filterName[0] == 0) {
    return failed();
  }
  return 1;
}

uint32_t DISCBuiltin_getContentFilterPropertyMaxSizeSerialized(uint32_t, int32_t maximumLength) {
  return static_cast<uint32_t>(maximumLength > 0 ? maximumLength : 0) + 67;
}

// ---------------------------------------------------------------------------------------------
// Locator filter
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_serializeLocatorFilterQosProperty(DISC_BUILTIN_SERIALIZE_ARGS) {
  static const char *const METHOD = "DISCBuiltin_serializeLocatorFilterQosProperty";
  const auto *p = static_cast<const PRESLocatorFilterQosProperty *>(value);
  auto failed = [&]() {
    DISC_logError(SUB, METHOD, &QEX_LOG_ANY_s, "locator filter serialization error");
    return 0;
  };
  // A length without a buffer counts as no filters. In that case the count word is the whole
  // value, without the filter name, and the reader stops after a count of 0 as well.
  const uint32_t count = p->_seq_buffer != nullptr ? p->_seq_length : 0;
  if (!DISCBuiltinStream_writeLong(stream, static_cast<int32_t>(count))) return failed();
  if (count == 0) return 1;
  if (!QEXCdrStream_serializeString(stream, p->_filter_name != nullptr ? p->_filter_name : "", 256)) return failed();
  for (uint32_t i = 0; i < count; ++i) {
    const PRESLocatorFilterProperty *f = &p->_seq_buffer[i];
    int32_t n = f->locators.count;
    // The count is bounded before the loop indexes the locator array and before it is sent, so a
    // bad record cannot cause reads beyond the list.
    if (n < 0 || n > PRES_LOCATOR_LIST_MAX_SIZE || !DISCBuiltinStream_writeLong(stream, n)) return failed();
    for (int32_t j = 0; j < n; ++j) {
      if (!writeFilterLocator(stream, &f->locators.locators[j])) return failed();
    }
    const char *expression = reinterpret_cast<const char *>(f->filterExpression._buffer);
    uint32_t room = f->filterExpression._length;
    // The expression is a counted octet buffer, so a zero must lie within its length before it may
    // be treated as a string; the serializer would otherwise search past its end. An empty
    // expression still needs its one zero octet.
    if (expression == nullptr || room == 0 || memchr(expression, 0, room) == nullptr ||
        !QEXCdrStream_serializeString(stream, expression, room)) {
      return failed();
    }
  }
  return 1;
}

int32_t DISCBuiltin_getLocatorFilterQosPropertyBufferSize(int32_t maximumFilters, int32_t maximumExpressionLength) {
  // Bad limits, like a total beyond int32_t, are reported as 0 instead of being capped, since a
  // capped buffer could not hold what was asked for.
  if (maximumFilters < 1 || maximumExpressionLength < 0) return 0;
  // The records with an expression each, and the filter name.
  uint64_t size = static_cast<uint64_t>(maximumFilters) *
                      (sizeof(PRESLocatorFilterProperty) + static_cast<uint64_t>(maximumExpressionLength) + 1) +
                  PRES_LOCATOR_FILTER_NAME_SIZE;
  return size > 0x7FFFFFFF ? 0 : static_cast<int32_t>(size);
}

// Lays out one pool buffer as the filter records, a name area of fixed size, and the expressions
// end to end. A failure after the buffer is attached returns 0 with the buffer still in
// _data_buffer, from where the caller has to give it back.
int DISCBuiltin_deserializeLocatorFilterQosProperty(REDAFastBufferPool *pool, PRESLocatorFilterQosProperty *value,
                                                    QEXCdrStream *stream, int, int, void *) {
  static const char *const METHOD = "DISCBuiltin_deserializeLocatorFilterQosProperty";
  if (pool == nullptr) {
    DISC_logError(SUB, METHOD, &DISCLog_UNMATCHED_MAX_LENGTH_d, 0);
    return 0;
  }
  uint8_t *buffer = static_cast<uint8_t *>(REDAFastBufferPool_getBuffer(pool));
  if (buffer == nullptr) {
    DISC_logWarning(SUB, METHOD, &DISCLog_OUT_OF_BUFFERS);
    return 0;
  }
  memset(value, 0, sizeof *value);
  value->_data_buffer = buffer;
  int32_t count = 0;
  if (!DISCBuiltinStream_readLong(stream, &count)) return 0;
  if (count <= 0) {
    // An empty list keeps no buffer. Clearing the value again removes the _data_buffer pointer set
    // above, so that the buffer is not returned a second time.
    REDAFastBufferPool_returnBuffer(pool, buffer);
    memset(value, 0, sizeof *value);
    return 1;
  }
  value->_seq_maximum = value->_seq_length = static_cast<uint32_t>(count);
  const uint64_t bufferSize = static_cast<uint64_t>(REDAFastBufferPool_getBufferSize(pool));
  const uint64_t records = static_cast<uint64_t>(count) * sizeof(PRESLocatorFilterProperty);
  value->_data_maximum = static_cast<uint32_t>(bufferSize);
  // Besides records and name, each expression needs at least its terminator, hence the one octet
  // per filter. This bound on the count also keeps the clearing of the records inside the buffer,
  // and the sums are in 64 bits so that a large count cannot wrap.
  if (records + static_cast<uint64_t>(count) + PRES_LOCATOR_FILTER_NAME_SIZE > bufferSize) return 0;
  value->_seq_buffer = reinterpret_cast<PRESLocatorFilterProperty *>(buffer);
  memset(buffer, 0, static_cast<size_t>(records));
  char *name = reinterpret_cast<char *>(buffer + records);
  uint32_t used = 0;
  if (!DISCBuiltinStream_readStringInto(stream, name, PRES_LOCATOR_FILTER_NAME_SIZE, &used)) return 0;
  value->_filter_name = name;
  // The name area is charged in full whatever the name's length, so the expressions start at a
  // fixed distance behind the records.
  uint64_t dataUsed = records + PRES_LOCATOR_FILTER_NAME_SIZE;
  value->_data_length = static_cast<uint32_t>(dataUsed);
  // Each expression's room, the same for all, so that every filter finds its share.
  const uint64_t room = (bufferSize - dataUsed) / static_cast<uint64_t>(count);
  for (int32_t i = 0; i < count; ++i) {
    PRESLocatorFilterProperty *f = &value->_seq_buffer[i];
    int32_t locators = 0;
    if (!DISCBuiltinStream_readLong(stream, &locators) || locators < 0) return 0;
    if (locators > DISC_BUILTIN_LOCATOR_FILTER_LOCATOR_MAX) {
      DISC_logWarning(SUB, METHOD, &DISCLog_LOCATOR_FILTER_LOCATORS_dsd, locators, "locator filter qos",
                      DISC_BUILTIN_LOCATOR_FILTER_LOCATOR_MAX);
    }
    f->locators.count = locators > DISC_BUILTIN_LOCATOR_FILTER_LOCATOR_MAX ? DISC_BUILTIN_LOCATOR_FILTER_LOCATOR_MAX
                                                                           : locators;
    // The loop runs over the received count, not the stored one: surplus locators are read into a
    // scratch variable so that the stream stands at the expression afterwards. A huge count ends
    // at the first locator that the stream cannot supply.
    for (int32_t j = 0; j < locators; ++j) {
      QEXNetioLocator skipped;
      QEXNetioLocator *l = j < DISC_BUILTIN_LOCATOR_FILTER_LOCATOR_MAX ? &f->locators.locators[j] : &skipped;
      if (!readFilterLocator(stream, l)) return 0;
    }
    char *expression = reinterpret_cast<char *>(buffer + dataUsed);
    if (!DISCBuiltinStream_readStringInto(stream, expression, static_cast<uint32_t>(room), &used)) return 0;
    f->filterExpression._buffer = reinterpret_cast<uint8_t *>(expression);
    f->filterExpression._maximum = f->filterExpression._length = used;
    // Advances by the octets used, not by the full share. As no expression exceeds its share, the
    // last one still ends within the buffer.
    dataUsed += used;
    value->_data_length = static_cast<uint32_t>(dataUsed);
  }
  return 1;
}

uint32_t DISCBuiltin_getLocatorFilterQosPropertyMaxSizeSerialized(uint32_t o, int32_t maximumFilters,
                                                                  int32_t maximumExpressionLength) {
  uint64_t n = maximumFilters > 0 ? static_cast<uint64_t>(maximumFilters) : 0;
  uint64_t m = maximumExpressionLength > 0 ? static_cast<uint64_t>(maximumExpressionLength) : 0;
  uint64_t size = DISCBuiltinStream_alignedSize(o, 4, 4);
  if (n > 0) {
    // The filter name; per filter padding, the locator count, 16 locators of 24 octets, padding,
    // the expression's length word, its characters and terminator.
    size += 4 + PRES_LOCATOR_FILTER_NAME_SIZE + n * (3 + 4 + 16 * 24 + 3 + 4 + m + 1);
  }
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(size);
}

// ---------------------------------------------------------------------------------------------
// Transport information
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_serializeTransportInfo(DISC_BUILTIN_SERIALIZE_ARGS) {
  const auto *e = static_cast<const PRESTransportInfo *>(value);
  // The reader takes the two words in this order. They make the 8 octets per element that both
  // size functions below count.
  return DISCBuiltinStream_writeLong(stream, e->classid) && DISCBuiltinStream_writeLong(stream, e->messageSizeMax);
}

int DISCBuiltin_deserializeTransportInfo(PRESTypePluginEndpointData, void *element, QEXCdrStream *stream, int, int,
                                         void *) {
  auto *e = static_cast<PRESTransportInfo *>(element);
  return DISCBuiltinStream_readLong(stream, &e->classid) && DISCBuiltinStream_readLong(stream, &e->messageSizeMax);
}

int DISCBuiltin_serializeTransportInfoSeq(DISC_BUILTIN_SERIALIZE_ARGS) {
  const auto *s = static_cast<const PRESTransportInfoSeq *>(value);
  // The generic sequence writer steps through the buffer by sizeof(PRESTransportInfo) and calls
  // the element function above for each entry.
  return QEXCdrStream_serializeNonPrimitiveSequence(stream, s->_buffer, s->_length, s->_maximum,
                                                    sizeof(PRESTransportInfo), &DISCBuiltin_serializeTransportInfo,
                                                    serializeEncapsulation, encapsulationId, serializeSample,
                                                    endpointData, endpointPluginQos);
}

// Surplus elements are dropped with a warning and the call still succeeds, whereas an unreadable
// element fails it. Either way the buffer stays attached to the value and has to be given back
// from there.
int DISCBuiltin_deserializeTransportInfoSeq(PRESTypePluginEndpointData endpointData, REDAFastBufferPool *pool,
                                            PRESTransportInfoSeq *value, QEXCdrStream *stream, int, int, void *) {
  static const char *const METHOD = "DISCBuiltin_deserializeTransportInfoSeq";
  if (pool == nullptr) {
    DISC_logError(SUB, METHOD, &DISCLog_TRANSPORT_INFO_INCOMPLETE);
    return 0;
  }
  auto *buffer = static_cast<PRESTransportInfo *>(REDAFastBufferPool_getBuffer(pool));
  if (buffer == nullptr) {
    DISC_logWarning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "transport info pool resources exhausted");
    return 0;
  }
  value->_buffer = buffer;
  // The capacity is in elements, derived from the pool's buffer size in octets; a remainder
  // smaller than one element goes unused.
  value->_maximum = static_cast<uint32_t>(REDAFastBufferPool_getBufferSize(pool)) / sizeof(PRESTransportInfo);
  value->_length = 0;
  uint32_t count = 0;
  if (!DISCBuiltinStream_readUnsignedLong(stream, &count)) return 0;
  if (count > value->_maximum) {
    DISC_logWarning(SUB, METHOD, &DISCLog_TRANSPORT_INFO_INCOMPLETE);
    count = value->_maximum;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (!DISCBuiltin_deserializeTransportInfo(endpointData, &buffer[i], stream, 0, 1, nullptr)) return 0;
    // The length grows only after an element has been read, so after a failure it covers the
    // complete elements alone.
    value->_length = i + 1;
  }
  return 1;
}

uint32_t DISCBuiltin_getTransportInfoSeqMaxSizeSerialized(uint32_t o, int32_t maximumLength) {
  uint64_t n = maximumLength > 0 ? static_cast<uint64_t>(maximumLength) : 0;
  // Every element is two 4-octet words and needs no padding behind the aligned count: 5 elements
  // add 40 octets.
  uint64_t size = DISCBuiltinStream_alignedSize(o, 4, 4) + 8 * n;
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(size);
}

uint32_t DISCBuiltin_getTransportInfoSerializedSize(uint32_t o, const PRESTransportInfo *element) {
  // A null element has size 0. Otherwise the result is the 8 octets of the two words together with
  // the padding that brings offset o to a multiple of 4.
  return element == nullptr ? 0 : DISCBuiltinStream_alignedSize(o, 4, 8);
}
