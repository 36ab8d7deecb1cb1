/*
 * Lends fixed-size pool buffers to sequences and takes them back, and holds small helpers for
 * participant values. A getter wants a sequence without buffer and with maximum zero, takes one
 * buffer and divides it into an entry array and, for properties and endpoint groups, a string area
 * behind it. When it returns 0, no buffer has been taken and the sequence is unchanged. The
 * matching return function restores the state the next getter demands, and needs the same pool.
 * The helpers compare and copy values, order and hash string keys, and create and delete
 * semaphores.
 */
#include "presentation/values/pool_offsets.h"

#include <cstring>

#include "containers/buffer_pool.h"
#include "platform/semaphore.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

// Whether one pool buffer holds the entries and the string space that the getter lays out.
bool poolHolds(REDAFastBufferPool *pool, uint64_t entryBytes, uint64_t stringBytes, const char *method) {
  // Summed in 64 bits, so large limits cannot wrap to a small total that seems to fit.
  const uint64_t needed = entryBytes + stringBytes;
  const int32_t size = REDAFastBufferPool_getBufferSize(pool);
  // The sign is tested before the cast, since a negative size would turn into a huge unsigned one
  // and let any request pass. A need of 420 octets fails against buffers of 400 and passes against
  // 420.
  if (size < 0 || needed > static_cast<uint64_t>(size)) {
    // The message takes ints, so a larger need is reported as INT32_MAX.
    PRES_logError(SUB, method, &QEX_LOG_INSUFFICIENT_SPACE_dd, size, static_cast<int>(needed > INT32_MAX ? INT32_MAX : needed));
    return false;
  }
  return true;
}

// Empties a pool-backed sequence and gives its buffer back; the string fields stay for the next
// getter to overwrite.
template <typename B>
int releaseToPool(B *&buffer, uint32_t &length, uint32_t &maximum, REDAFastBufferPool *pool) {
  // buffer is a reference to the sequence's own member, so the address is saved before that member
  // is set to null.
  void *b = buffer;
  length = 0;
  maximum = 0;
  buffer = nullptr;
  REDAFastBufferPool_returnBuffer(pool, b);
  return 1;
}

}  // namespace

// Needs no size check, unlike the other getters: the sequence takes whatever size the pool's
// buffers have, and the whole buffer holds octets.
int PRESParticipant_getBufferForSequenceOctet(PRESSequenceOctet *seq, REDAFastBufferPool *fastBufferPool) {
  PRES_precondition(SUB, "PRESParticipant_getBufferForSequenceOctet",
                    seq == nullptr || fastBufferPool == nullptr || seq->_buffer != nullptr || seq->_maximum != 0,
                    "seq == ((void *)0) || fastBufferPool == ((void *)0) || seq->_buffer != ((void *)0) || "
                    "seq->_maximum != 0",
                    return 0);
  void *buffer = REDAFastBufferPool_getBuffer(fastBufferPool);
  if (buffer == nullptr) {
    return 0;
  }
  seq->_buffer = static_cast<uint8_t *>(buffer);
  seq->_length = 0;
  // The return function compares this maximum with the pool's buffer size, so it must stay
  // unchanged while the sequence holds the buffer.
  seq->_maximum = static_cast<uint32_t>(REDAFastBufferPool_getBufferSize(fastBufferPool));
  return 1;
}

// maxPropertyStringLength counts the characters of the names and values together, without
// terminators; their room is added here. Both limits may be zero, and a buffer is then still
// taken.
int PRESParticipant_getBufferForSequenceProperty(int32_t maxPropertyLength, int32_t maxPropertyStringLength,
                                                 PRESPropertyQosPolicy *seq, REDAFastBufferPool *fastBufferPool) {
  static const char *const METHOD = "PRESParticipant_getBufferForSequenceProperty";
  PRES_precondition(SUB, METHOD,
                    maxPropertyLength < 0 || maxPropertyStringLength < 0 || fastBufferPool == nullptr ||
                        seq == nullptr || seq->_buffer != nullptr || seq->_maximum != 0,
                    "maxPropertyLength < 0 || maxPropertyStringLength < 0 || fastBufferPool == ((void *)0) || "
                    "seq->_buffer != ((void *)0) || seq->_maximum != 0",
                    return 0);
  // A zero terminator for each name and each value.
  const uint64_t stringMaximum = static_cast<uint64_t>(maxPropertyStringLength) + 2ull * maxPropertyLength;
  // The total is stored in 32 bits below, so a larger one is refused before the pool is asked. 32
  // properties with 1024 characters need 1024 + 2 * 32 = 1088 octets of string space, while both
  // limits at INT32_MAX would give 6442450941.
  if (stringMaximum > UINT32_MAX ||
      !poolHolds(fastBufferPool, PRESParticipant_propertyStringOffset(maxPropertyLength), stringMaximum, METHOD)) {
    return 0;
  }
  char *buffer = static_cast<char *>(REDAFastBufferPool_getBuffer(fastBufferPool));
  if (buffer == nullptr) {
    return 0;
  }
  seq->_buffer = reinterpret_cast<PRESProperty *>(buffer);
  seq->_length = 0;
  seq->_maximum = static_cast<uint32_t>(maxPropertyLength);
  // The strings start at the same offset that the size check used, so the two areas cannot overlap
  // or pass the end of the buffer. This pointer lies inside the pool buffer and is not returned on
  // its own; only _buffer goes back.
  seq->_string_buffer = buffer + PRESParticipant_propertyStringOffset(maxPropertyLength);
  seq->_string_length = 0;
  seq->_string_maximum = static_cast<uint32_t>(stringMaximum);
  return 1;
}

// Lays out the buffer like the property getter, but takes the character limit as given: nothing is
// added for terminators.
int PRESParticipant_getBufferForSequenceEndpointGroup(int32_t maxEndpointGroups,
                                                      int32_t maxEndpointGroupCumulativeCharacters,
                                                      PRESSequenceEndpointGroup *seq,
                                                      REDAFastBufferPool *fastBufferPool) {
  static const char *const METHOD = "PRESParticipant_getBufferForSequenceEndpointGroup";
  PRES_precondition(SUB, METHOD,
                    maxEndpointGroups < 0 || maxEndpointGroupCumulativeCharacters < 0 || fastBufferPool == nullptr ||
                        seq == nullptr || seq->buffer != nullptr || seq->maximum != 0,
                    "maxEndpointGroups < 0 || maxEndpointGroupCumulativeCharacters < 0 || fastBufferPool == ((void "
                    "*)0) || seq->buffer != ((void *)0) || seq->maximum != 0",
                    return 0);
  if (!poolHolds(fastBufferPool, PRESParticipant_endpointGroupStringOffset(maxEndpointGroups),
                 static_cast<uint64_t>(maxEndpointGroupCumulativeCharacters), METHOD)) {
    return 0;
  }
  char *buffer = static_cast<char *>(REDAFastBufferPool_getBuffer(fastBufferPool));
  if (buffer == nullptr) {
    return 0;
  }
  seq->buffer = reinterpret_cast<PRESEndpointGroup *>(buffer);
  seq->length = 0;
  seq->maximum = static_cast<uint32_t>(maxEndpointGroups);
  seq->_string_buffer = buffer + PRESParticipant_endpointGroupStringOffset(maxEndpointGroups);
  seq->_string_length = 0;
  seq->_string_maximum = static_cast<uint32_t>(maxEndpointGroupCumulativeCharacters);
  return 1;
}

// Transport entries hold no strings, so the buffer is one plain array and the string share of the
// size check is zero. With a limit of zero the sequence still owns a buffer although its maximum
// is zero, so ownership shows in _buffer alone.
int PRESParticipant_getBufferForSequenceTransportInfo(int32_t maxTransportInfoLength, PRESTransportInfoSeq *seq,
                                                      REDAFastBufferPool *fastBufferPool) {
  static const char *const METHOD = "PRESParticipant_getBufferForSequenceTransportInfo";
  PRES_precondition(SUB, METHOD,
                    maxTransportInfoLength < 0 || fastBufferPool == nullptr || seq == nullptr ||
                        seq->_buffer != nullptr || seq->_maximum != 0,
                    "maxTransportInfoLength < 0 || fastBufferPool == ((void *)0) || seq->_buffer != ((void *)0) || "
                    "seq->_maximum != 0",
                    return 0);
  if (!poolHolds(fastBufferPool, static_cast<uint64_t>(maxTransportInfoLength) * sizeof(PRESTransportInfo), 0,
                 METHOD)) {
    return 0;
  }
  void *buffer = REDAFastBufferPool_getBuffer(fastBufferPool);
  if (buffer == nullptr) {
    return 0;
  }
  seq->_buffer = static_cast<PRESTransportInfo *>(buffer);
  seq->_length = 0;
  seq->_maximum = static_cast<uint32_t>(maxTransportInfoLength);
  return 1;
}

// The maximum of an octet sequence is the buffer size itself, so it can show that the buffer is
// handed to a pool of another size. The other return functions have no such check, because their
// maximum counts entries.
int PRESParticipant_returnBufferFromSequenceOctet(PRESSequenceOctet *seq, REDAFastBufferPool *fastBufferPool) {
  PRES_precondition(SUB, "PRESParticipant_returnBufferFromSequenceOctet",
                    seq == nullptr || seq->_buffer == nullptr || fastBufferPool == nullptr ||
                        (int)seq->_maximum != REDAFastBufferPool_getBufferSize(fastBufferPool),
                    "seq == ((void *)0) || seq->_buffer == ((void *)0) || fastBufferPool == ((void *)0) || (int) "
                    "seq->_maximum != REDAFastBufferPool_getBufferSize(fastBufferPool)",
                    return 0);
  return releaseToPool(seq->_buffer, seq->_length, seq->_maximum, fastBufferPool);
}

// Afterwards the string pointer still holds its old address inside the returned buffer, which the
// pool may hand out again, so it must not be used until a getter has set it anew.
int PRESParticipant_returnBufferFromSequenceProperty(PRESPropertyQosPolicy *seq, REDAFastBufferPool *fastBufferPool) {
  PRES_precondition(SUB, "PRESParticipant_returnBufferFromSequenceProperty",
                    seq == nullptr || seq->_buffer == nullptr || fastBufferPool == nullptr,
                    "seq == ((void *)0) || seq->_buffer == ((void *)0) || fastBufferPool == ((void *)0)", return 0);
  return releaseToPool(seq->_buffer, seq->_length, seq->_maximum, fastBufferPool);
}

// The string pointer is left over here in the same way as for properties.
int PRESParticipant_returnBufferFromSequenceEndpointGroup(PRESSequenceEndpointGroup *seq,
                                                          REDAFastBufferPool *fastBufferPool) {
  PRES_precondition(SUB, "PRESParticipant_returnBufferFromSequenceEndpointGroup",
                    seq == nullptr || seq->buffer == nullptr || fastBufferPool == nullptr,
                    "seq == ((void *)0) || seq->buffer == ((void *)0) || fastBufferPool == ((void *)0)", return 0);
  return releaseToPool(seq->buffer, seq->length, seq->maximum, fastBufferPool);
}

// Tests the buffer and not the maximum, so a sequence obtained with a limit of zero can be
// returned as well.
int PRESParticipant_returnBufferFromSequenceTransportInfo(PRESTransportInfoSeq *seq,
                                                          REDAFastBufferPool *fastBufferPool) {
  PRES_precondition(SUB, "PRESParticipant_returnBufferFromSequenceTransportInfo",
                    seq == nullptr || seq->_buffer == nullptr || fastBufferPool == nullptr,
                    "seq == ((void *)0) || seq->_buffer == ((void *)0) || fastBufferPool == ((void *)0)", return 0);
  return releaseToPool(seq->_buffer, seq->_length, seq->_maximum, fastBufferPool);
}

int PRESProductVersion_compare(const PRESProductVersion *a, const PRESProductVersion *b) {
  const int8_t l[] = {a->major, a->minor, a->release, a->revision};
  const int8_t r[] = {b->major, b->minor, b->release, b->revision};
  for (int i = 0; i < 4; ++i) {
    if (l[i] != r[i]) {
      // Both operands are widened to int first, so the result lies between -255 and 255 and cannot
      // overflow.
      return l[i] - r[i];
    }
  }
  return 0;
}

// Copies into the buffer the output already has and does not enlarge it. An empty input needs no
// buffer on either side and leaves the output with length zero.
int PRESTransportInfoSeq_copy(PRESTransportInfoSeq *out, const PRESTransportInfoSeq *in) {
  static const char *const METHOD = "PRESTransportInfoSeq_copy";
  PRES_precondition(SUB, METHOD, out == nullptr || in == nullptr, "out == ((void *)0) || in == ((void *)0)",
                    return 0);
  PRES_precondition(SUB, METHOD, (in->_length > 0 && in->_buffer == nullptr) || (in->_length > 0 && out->_buffer == nullptr),
                    "(in->_length > 0 && in->_buffer == ((void *)0)) || (in->_length > 0 && out->_buffer == ((void "
                    "*)0))",
                    return 0);
  // Too little room gives 0 before anything is written, so the output keeps its earlier entries.
  if (in->_length > out->_maximum) {
    return 0;
  }
  out->_length = 0;
  for (uint32_t i = 0; i < in->_length; ++i) {
    out->_buffer[i].classid = in->_buffer[i].classid;
    out->_buffer[i].messageSizeMax = in->_buffer[i].messageSizeMax;
    ++out->_length;
  }
  return 1;
}

// Two absent policies count as equal, and an absent one differs from any present one. Kind and
// depth must both match, whatever the kind is.
int PRESHistoryQosPolicy_equals(const PRESHistoryQosPolicy *a, const PRESHistoryQosPolicy *b) {
  if (a == nullptr || b == nullptr) {
    return a == b ? 1 : 0;
  }
  return a->kind == b->kind && a->depth == b->depth ? 1 : 0;
}

// Reads at most the key size from each string, so keys that differ only beyond it count as equal.
// The hash function uses the same bound, which puts keys that are equal here into the same bucket;
// change both together.
int32_t PRESParticipant_compareStrings(const void *a, const void *b) {
  return strncmp(static_cast<const char *>(a), static_cast<const char *>(b), PRES_PARTICIPANT_STRING_KEY_SIZE);
}

// Hashes by length alone: "topic" in 4 buckets gives 5 % 4 = 1, and so does any other key of five
// characters. Keys of equal length therefore share a bucket, and the comparison has to tell them
// apart.
int PRESParticipant_hashString(const void *key, int32_t bucketCount) {
  // Keeps the modulo below from dividing by zero.
  if (bucketCount <= 0) {
    return 0;
  }
  const size_t length = strnlen(static_cast<const char *>(key), PRES_PARTICIPANT_STRING_KEY_SIZE);
  return static_cast<int>(static_cast<uint32_t>(length) % static_cast<uint32_t>(bucketCount));
}

// Neither argument is used, so the semaphores are all created alike. The caller receives the new
// semaphore and gives it to PRESParticipant_destroyWorkerSemaphore when done.
void *PRESParticipant_createWorkerSemaphore(void *, REDAWorker *) {
  return QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
}

// Accepts null, so it can also be called where no semaphore was created.
void PRESParticipant_destroyWorkerSemaphore(void *semaphore, void *, REDAWorker *) {
  if (semaphore != nullptr) {
    QEXOsapiSemaphore_delete(static_cast<QEXOsapiSemaphore *>(semaphore));
  }
}
