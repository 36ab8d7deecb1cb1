// The conversions between discovery's publication data and the publication built-in topic sample:
// the pooled transform of the built-in reader and the return of its buffers, the unpooled
// transform and its finalize, the reverse transform and its finalize, and the filling of an
// application's sample from a remote writer property.
#include <cstddef>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/builtin/publication_builtin_topic.h"
#include "api/qos/content_filter_property.h"
#include "api/qos/data_qos.h"
#include "api/qos/delivery_qos.h"
#include "api/qos/entity_name.h"
#include "api/qos/multi_channel.h"
#include "api/qos/property_qos_policy.h"
#include "api/qos/timing_qos.h"
#include "api/seq/locator_filter_seq.h"
#include "api/seq/locator_seq.h"
#include "korvane/dds_multi_channel.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TOPIC;
// Capacity, in locators, of the buffers lent from the unicast pool and the locator filter locators
// pool. It is passed to the loan as the maximum, so a buffer of either pool must have room for at
// least 16 elements. A writer with 16 locators fits and one with 17 is refused.
constexpr int32_t LOCATORS_PER_BUFFER = 16;
// The longest name accepted, without its terminator. Buffers for names must therefore hold one
// byte more. It is a size_t so that it compares with strnlen results without a sign conversion.
constexpr size_t NAME_LIMIT = static_cast<size_t>(DDS_PUBLICATION_BUILTIN_TOPIC_NAME_MAX_LENGTH);
// The method names below are only log context. Helpers shared by the two transforms take one of
// them as a parameter, so that a failure is reported under the transform that was running.
constexpr const char *POOLED = "DDS_PublicationBuiltinTopicDataTransformI";
constexpr const char *NO_POOL = "DDS_PublicationBuiltinTopicDataTransform_NoPool";
constexpr const char *REVERSE = "DDS_PublicationBuiltinTopicDataReverseTransform_NoPool";
constexpr const char *FROM_PROPERTY = "DDS_PublicationBuiltinTopicData_copy_from_presentation_propertyI";

// Logs an error with a free text. Unlike the three helpers after it, it returns nothing, so each
// caller needs its own return of false.
void failure(const char *text, const char *method) { DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, text); }

// Returns false in every case, so that a conversion failure can be logged and passed on in one
// return statement. It is used where presentation data is turned into the sample.
bool getFailed(const char *member, const char *method) {
  DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, member);
  return false;
}

// The counterpart of getFailed for the reverse direction, where the sample is turned into
// presentation data.
bool setFailed(const char *member, const char *method) {
  DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, member);
  return false;
}

// Reports an exhausted pool or heap as a warning, not as an error, and returns false so that the
// caller can give up in the same statement.
bool outOfResources(const char *what, const char *method) {
  DDSLog_warning(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, what);
  return false;
}

// The discovery data carries no guid for the publisher. Its key is built from the participant's
// guid, and then the object id is replaced by that of the group. The second step must follow the
// first, which writes the whole key. The reverse transform reads that object id back from value[3]
// of the publisher key.
void setKeys(DDS_PublicationBuiltinTopicData *out, const DISCBuiltinTopicPublicationData *in) {
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&out->key, &in->guid);
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&out->participant_key, &in->participantGuid);
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&out->publisher_key, &in->participantGuid);
  DDS_BuiltinTopicKey_set_object_idI(&out->publisher_key, in->parameter->groupObjectID);
}

// Copies a discovery name into the sample's 255-character buffer; a longer name is refused, never
// cut or written past the buffer.
bool copyNameIn(char *dst, const char *src, const char *nullText, const char *member, const char *method) {
  // Only the destination is tested for null here. The source must not be null, since strnlen reads
  // it at once, and both transforms check the topic and type name before they call this.
  if (dst == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, nullText);
    return false;
  }
  // The scan stops one character past the limit, so an unterminated or huge source is not read
  // further. With a limit of 255, a name of 255 characters passes and 256 bytes are copied with
  // the terminator, while a name of 256 or more yields 256 and is refused.
  const size_t length = strnlen(src, NAME_LIMIT + 1);
  if (length > NAME_LIMIT) {
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, member);
    return false;
  }
  std::memcpy(dst, src, length + 1);
  return true;
}

// Takes one buffer from a pool and tells two failures apart: a pool that was not created is an
// error with nullText, and a pool with no buffer left is a warning with resource. On success the
// caller owns the buffer until it is lent to a sequence or returned.
bool takeBuffer(void **buffer, REDAFastBufferPool *pool, const char *nullText, const char *resource,
                const char *method) {
  if (pool == nullptr) {
    failure(nullText, method);
    return false;
  }
  *buffer = REDAFastBufferPool_getBuffer(pool);
  if (*buffer == nullptr) {
    return outOfResources(resource, method);
  }
  return true;
}

// Hands a pool buffer to a sequence as a loan of length 0 with the given maximum. When the
// sequence refuses the loan, the buffer goes back to the pool here, so the caller must not return
// it again. After success the sample holds the buffer until returnSampleBuffers collects it.
template <class Seq>
bool lend(Seq *seq, REDAFastBufferPool *pool, void *buffer, int32_t maximum, const char *loanText,
          const char *method) {
  if (!seq->loan_contiguous(static_cast<typename Seq::Element *>(buffer), 0, maximum)) {
    failure(loanText, method);
    REDAFastBufferPool_returnBuffer(pool, buffer);
    return false;
  }
  return true;
}

// Undoes lend: takes the loan out of the sequence and returns the buffer to its pool. It can be
// called for a member that never got a buffer, which makes it usable on a sample that was only
// partly filled.
template <class Seq>
void giveBack(Seq *seq, REDAFastBufferPool *pool) {
  void *buffer = seq->get_contiguous_buffer();
  // A sequence that owns its memory did not get it from a pool, so its buffer must not be put into
  // one. Only loans pass this point.
  if (buffer == nullptr || seq->has_ownership()) {
    return;
  }
  (void)seq->unloan();
  // The unloan comes first, so that the sequence no longer refers to the buffer when the pool may
  // give it to another sample.
  if (pool != nullptr) {
    REDAFastBufferPool_returnBuffer(pool, buffer);
  }
}

// User, topic or group data of the pooled transform.
template <class Policy>
bool pooledOctets(Policy *policy, const PRESSequenceOctet *src, REDAFastBufferPool *pool, const char *nullText,
                  const char *unmatchedText, const char *resource, const char *member,
                  int (*convert)(Policy *, const PRESSequenceOctet *)) {
  // Empty data takes no buffer and does not even need a pool, but the conversion below still runs
  // and sets the policy from the empty source.
  if (src->_length != 0) {
    const int32_t size = pool != nullptr ? REDAFastBufferPool_getBufferSize(pool) : 0;
    if (pool == nullptr) {
      failure(nullText, POOLED);
      return false;
    }
    // The limit is the size of a pool buffer, and data that is too long is refused rather than
    // cut. With buffers of 256 bytes, 256 octets fit and 257 fail.
    if (src->_length > static_cast<uint32_t>(size)) {
      failure(unmatchedText, POOLED);
      return false;
    }
    void *buffer = nullptr;
    // The loan's maximum is the whole buffer, not the length of this source. Both helpers clean up
    // after themselves, so a plain return is enough on failure.
    if (!takeBuffer(&buffer, pool, nullText, resource, POOLED) ||
        !lend(&policy->value, pool, buffer, size, "loan contiguous data", POOLED)) {
      return false;
    }
  }
  // The conversion runs after the loan because it writes into the storage the sequence has by
  // then. If it fails, the buffer stays lent to the sample and comes back through
  // returnSampleBuffers.
  if (convert(policy, src) != 0) {
    return getFailed(member, POOLED);
  }
  return true;
}

// The number of names in a comma-separated list of length characters: one more than its commas.
int64_t partitionNameCount(const char *text, size_t length) {
  // Counting starts at 1 because commas separate names. "A,B,C" has two commas and gives 3, and
  // "," gives 2 empty names. Empty text would give 1, so callers deal with length 0 before they
  // ask. The 64-bit count cannot overflow for a 32-bit list length.
  int64_t count = 1;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == ',') {
      ++count;
    }
  }
  return count;
}

// The characters of the partition list, or -1 when its length lies outside its buffer.
int64_t partitionLength(const PRESPartitionQosPolicy *src) {
  if (src->_length == 0) {
    return 0;
  }
  // The length must stay below the maximum so that a terminator has room within the buffer. A
  // length of 5 with a maximum of 6 is accepted, and with a maximum of 5 it gives -1.
  if (src->str == nullptr || src->_length >= src->_maximum) {
    return -1;
  }
  // A zero character before the stated length ends the list early. A list that begins with one
  // therefore counts as empty, although its stored length is not 0.
  return static_cast<int64_t>(strnlen(src->str, src->_length));
}

// Fills the partition names from two pool buffers: one holds the array of string pointers, the
// other the characters that they point to. For "A,B" the length is 3, so 4 bytes of characters and
// 2 pointers are needed. Both needs are checked before either buffer is taken.
bool pooledPartition(DDS_PublicationBuiltinTopicData *out, const PRESPartitionQosPolicy *src,
                     DDS_PublicationBuiltinTopicDataPool *pool) {
  const int64_t length = partitionLength(src);
  if (length < 0) {
    return getFailed("partition", POOLED);
  }
  if (length == 0) {
    out->partition.name.length(0);
    return true;
  }
  if (pool->partitionPool == nullptr) {
    failure("NULL partitionPool", POOLED);
    return false;
  }
  const int64_t count = partitionNameCount(src->str, static_cast<size_t>(length));
  // Without a pointer pool the capacity is 0. As the count is at least 1, the check below then
  // refuses the list, and no separate null test for that pool is needed.
  const int32_t pointerCapacity = pool->partitionStringPtrPool != nullptr ? pool->maxPartitions : 0;
  if (length + 1 > REDAFastBufferPool_getBufferSize(pool->partitionPool) || count > pointerCapacity) {
    failure("unmatched partition max length", POOLED);
    return false;
  }
  void *pointers = REDAFastBufferPool_getBuffer(pool->partitionStringPtrPool);
  if (pointers == nullptr) {
    return outOfResources("partition string", POOLED);
  }
  void *characters = REDAFastBufferPool_getBuffer(pool->partitionPool);
  if (characters == nullptr) {
    // The pointer array is not yet known to the sample, so it has to go back here or it would be
    // lost to the pool.
    REDAFastBufferPool_returnBuffer(pool->partitionStringPtrPool, pointers);
    return outOfResources("partition string buffer", POOLED);
  }
  if (DDS_PartitionQosPolicy_from_presentation_qos_policy_w_loansI(
          &out->partition, src, static_cast<char **>(pointers), static_cast<DDS_Long>(count), pool->maxPartitions,
          static_cast<char *>(characters), static_cast<DDS_UnsignedLong>(length + 1)) != 0) {
    // After a failed conversion the state of the sequence tells who holds the buffers. With
    // ownership it took neither. On loan with length 0 it holds the pointers only. On loan with a
    // greater length both stay in the sample, and returnSampleBuffers finds the characters through
    // the first pointer.
    if (out->partition.name.has_ownership()) {
      // The loan itself was refused: nothing of the two buffers is in the sample.
      REDAFastBufferPool_returnBuffer(pool->partitionPool, characters);
      REDAFastBufferPool_returnBuffer(pool->partitionStringPtrPool, pointers);
    } else if (out->partition.name.length() == 0) {
      // The sample keeps the pointer array; the strings buffer is not reachable from it.
      REDAFastBufferPool_returnBuffer(pool->partitionPool, characters);
    }
    return getFailed("partition", POOLED);
  }
  return true;
}

// Clones the type code into a pool buffer. A type code that is too large for the pool is not a
// failure: the sample simply goes on without it, and pooledTypeObject, which must run afterwards,
// may still supply one from the type object.
bool pooledTypeCode(DDS_PublicationBuiltinTopicData *out, const PRESPsPublicationParameter *p,
                    DDS_PublicationBuiltinTopicDataPool *pool, DDS_Boolean copyNames) {
  // Cleared before any early return, because pooledTypeObject and returnSampleBuffers both decide
  // by whether this pointer is null.
  out->type_code = nullptr;
  const QEXCdrTypeCode *tc = p->typeCode;
  if (tc == nullptr) {
    return true;
  }
  const int32_t length = QEXCdrTypeCode_length(tc);
  // When names are not copied, a type code without a positive length is left out, and the
  // transform carries on without an error.
  if (!copyNames && length < 1) {
    return true;
  }
  if (pool->typeCodePool == nullptr) {
    failure("NULL typeCodePool", POOLED);
    return false;
  }
  const int32_t size = pool->typeCodeMaxLength;
  // With a maximum of 2048, a type code of length 2048 is cloned and one of 2049 leaves type_code
  // null with a warning. Returning true keeps the rest of the sample usable.
  if (length > size) {
    DDSLog_warning(SUB, POOLED, &QEX_LOG_ANY_FAILURE_s, "unmatched type code max serialized length");
    return true;
  }
  void *buffer = REDAFastBufferPool_getBuffer(pool->typeCodePool);
  if (buffer == nullptr) {
    return outOfResources("type code", POOLED);
  }
  // The clone is given the buffer as its destination together with the size of that buffer. The
  // sample later keeps the buffer's own address, as this is what must go back to the pool.
  DDS_TypeCode *clone = static_cast<DDS_TypeCode *>(buffer);
  DDS_ExceptionCode_t ex = 0;
  DDS_TypeCodeFactory_clone_tc_no_mem(DDS_TypeCodeFactory_get_instance(), tc, DDS_BOOLEAN_FALSE, &clone,
                                      static_cast<DDS_UnsignedLong>(size), &ex);
  // Success is judged by the exception code alone. On failure the buffer is not yet in the sample,
  // so it is returned here.
  if (ex != 0) {
    DDSLog_warning(SUB, POOLED, &QEX_LOG_ANY_FAILURE_s, "typecode clone");
    REDAFastBufferPool_returnBuffer(pool->typeCodePool, buffer);
    return false;
  }
  out->type_code = static_cast<DDS_TypeCode *>(buffer);
  return true;
}

// Copies the type object with the pool record's factory, the same one that returnSampleBuffers
// uses to delete it. The pointer is cleared first, so that an absent type object leaves null and
// not an earlier value.
bool pooledTypeObject(DDS_PublicationBuiltinTopicData *out, const PRESPsPublicationParameter *p,
                      DDS_PublicationBuiltinTopicDataPool *pool) {
  out->type = nullptr;
  if (p->typeObject == nullptr) {
    return true;
  }
  if (pool->typeObjectFactory == nullptr) {
    failure("NULL typeObjectFactory", POOLED);
    return false;
  }
  out->type = QEXCdrTypeObjectFactory_copyTypeObject(pool->typeObjectFactory, p->typeObject, 0);
  if (out->type == nullptr) {
    failure("copy TypeObject", POOLED);
    return false;
  }
  // A type code that came from discovery wins. Only when there was none, or when it was too large
  // for its pool, is one derived from the type object. That one is not a pool buffer, and
  // returnSampleBuffers separates the two kinds by the type code's length.
  if (out->type_code == nullptr) {
    out->type_code = DDS_TypeObject_convert_to_typecode(out->type);
    // A failed conversion is logged but not passed on: the sample still carries its type object,
    // and type_code stays null.
    if (out->type_code == nullptr) {
      DDSLog_error(SUB, POOLED, &QEX_LOG_CREATION_FAILURE_s, "TypeCode from TypeObject");
    }
  }
  return true;
}

// Lends one buffer for the channels and their expressions, and then one locator buffer for each
// channel that has locators. The steps are ordered so that an early return leaves the sample in a
// state from which returnSampleBuffers can collect every buffer lent so far.
bool pooledLocatorFilter(DDS_PublicationBuiltinTopicData *out, const DISCBuiltinTopicPublicationData *in,
                         DDS_PublicationBuiltinTopicDataPool *pool, DDS_Boolean copyNames) {
  const PRESLocatorFilterQosProperty *src = &in->parameter->locatorFilterQosProperty;
  DDS_LocatorFilterSeq *filters = &out->locator_filter.locator_filters;
  if (src->_seq_length != 0) {
    if (pool->locatorFilterPool == nullptr || pool->locatorFilterLocatorsPool == nullptr) {
      failure("NULL locatorFilterPool/locatorFilterLocatorsPool", POOLED);
      return false;
    }
    // The length is unsigned and is compared as a 64-bit value after the range check, so a value
    // above 0x7FFFFFFF cannot turn negative and slip under the limit.
    if (src->_seq_length > 0x7FFFFFFFu || static_cast<int64_t>(src->_seq_length) > pool->locatorFilterSeqMaxLength ||
        src->_seq_buffer == nullptr) {
      failure("locator filter max length", POOLED);
      return false;
    }
    const uint32_t count = src->_seq_length;
    // Every expression must fit the room the buffer keeps for it.
    for (uint32_t i = 0; i < count; ++i) {
      // The stored length may exceed the configured maximum by one. With a maximum of 100, a
      // length of 101 is accepted and 102 is refused. All expressions are checked before a buffer
      // is taken.
      if (src->_seq_buffer[i].filterExpression._length > static_cast<uint32_t>(pool->locatorFilterExpMaxLength) + 1u) {
        failure("locator filter max length", POOLED);
        return false;
      }
    }
    void *buffer = nullptr;
    if (!takeBuffer(&buffer, pool->locatorFilterPool, "NULL locatorFilterPool", "locator filter data", POOLED) ||
        !lend(filters, pool->locatorFilterPool, buffer, pool->locatorFilterSeqMaxLength,
              "loan contiguous locatorFilterPool", POOLED)) {
      return false;
    }
    DDS_LocatorFilter_t *elements = filters->get_contiguous_buffer();
    for (uint32_t i = 0; i < count; ++i) {
      // Pool memory is raw, so each channel must be constructed before its locators sequence is
      // used. Only the first count slots are constructed, and the slots after them must not be
      // treated as channels.
      new (&elements[i]) DDS_LocatorFilter_t();
    }
    // The length is raised before any locators are lent. If a later channel fails,
    // returnSampleBuffers still visits all constructed channels and gets back the locator buffers
    // already lent.
    filters->length(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t locators = src->_seq_buffer[i].locators.count;
      // A channel without locators borrows nothing. Its sequence stays as constructed, and
      // giveBack passes over it later.
      if (locators == 0) {
        continue;
      }
      if (locators < 0 || locators > LOCATORS_PER_BUFFER) {
        failure("unmatched locators max length in locatorFilter", POOLED);
        return false;
      }
      void *locatorBuffer = nullptr;
      if (!takeBuffer(&locatorBuffer, pool->locatorFilterLocatorsPool, "NULL locatorFilterLocatorsPool",
                      "locatorFilter locators data", POOLED) ||
          !lend(&elements[i].locators, pool->locatorFilterLocatorsPool, locatorBuffer, LOCATORS_PER_BUFFER,
                "loan contiguous locatorFilterLocatorsPool", POOLED)) {
        return false;
      }
    }
    // Set back to 0 for the conversion below, which then starts from an empty sequence on the same
    // loan. The maximum and the constructed channels with their locator loans remain.
    filters->length(0);
  }
  if (!copyNames) {
    // The name is only referred to, so it is valid no longer than the discovery data it came from.
    out->locator_filter.filter_name = src->_filter_name;
  }
  if (DDS_LocatorFilterQosPolicy_from_presentation_qos_property(&out->locator_filter, src) != DDS_RETCODE_OK) {
    if (!filters->has_ownership()) {
      // The channels that hold lent locator buffers stay counted, so that they go back.
      filters->length(static_cast<int32_t>(src->_seq_length));
    }
    return getFailed("locator_filter", POOLED);
  }
  return true;
}

// Prepares a buffer for an entity name but does not copy the text: the buffer gets an empty
// string, and the entity name conversion at the end of the transform fills it. A null source takes
// no buffer and leaves the sample's pointer as it was. Both the name and the role name draw from
// the same pool, so a sample can hold two of its buffers.
bool pooledName(char **name, const char *src, REDAFastBufferPool *pool, const char *tooLongText,
                const char *method) {
  if (src == nullptr) {
    return true;
  }
  if (pool == nullptr) {
    failure("NULL publicationNamePool", method);
    return false;
  }
  // The length is checked before a buffer is taken, so this failure leaves nothing to return.
  if (strnlen(src, NAME_LIMIT + 1) > NAME_LIMIT) {
    failure(tooLongText, method);
    return false;
  }
  void *buffer = REDAFastBufferPool_getBuffer(pool);
  if (buffer == nullptr) {
    return outOfResources("publication name", method);
  }
  *name = static_cast<char *>(buffer);
  (*name)[0] = '\0';
  return true;
}

// Lends an exactly sized aligned heap buffer of count elements to seq (maximum count).
template <class Seq>
bool lendHeap(Seq *seq, int64_t count, size_t alignment, const char *resource, const char *loanText,
              const char *method) {
  size_t bytes = 0;
  // The count arrives as 64 bits and must fit the 32-bit maximum of a sequence. The size in bytes
  // is computed with an overflow check, so a huge count cannot wrap to a small allocation.
  if (count <= 0 || count > 0x7FFFFFFF ||
      !QEXOsapiHeap_multiplySize(static_cast<size_t>(count), sizeof(typename Seq::Element), &bytes)) {
    return outOfResources(resource, method);
  }
  void *buffer = nullptr;
  if (QEXOsapiHeap_allocateBufferAligned(&buffer, bytes, static_cast<int>(alignment), "unsigned char") == nullptr) {
    return outOfResources(resource, method);
  }
  auto *elements = static_cast<typename Seq::Element *>(buffer);
  for (int64_t i = 0; i < count; ++i) {
    // Every element is constructed, not just those that will be filled. This has to agree with
    // freeHeapLoan, which destroys as many elements as the sequence's maximum, and here the
    // maximum equals count.
    new (&elements[i]) typename Seq::Element();
  }
  if (!seq->loan_contiguous(elements, 0, static_cast<int32_t>(count))) {
    failure(loanText, method);
    QEXOsapiHeap_freeBufferAligned(buffer);
    return false;
  }
  return true;
}

// The heap form of pooledOctets: the buffer is exactly as long as the data, so the pool's size
// limit does not apply and only the 32-bit range of the sequence does. Octets need no
// construction, and for that reason the finalize frees them without destroying elements.
template <class Policy>
bool heapOctets(Policy *policy, const PRESSequenceOctet *src, const char *resource, const char *member,
                int (*convert)(Policy *, const PRESSequenceOctet *)) {
  if (src->_length != 0) {
    void *buffer = nullptr;
    if (src->_length > 0x7FFFFFFFu ||
        QEXOsapiHeap_allocateBufferAligned(&buffer, src->_length, 1, "unsigned char") == nullptr) {
      return outOfResources(resource, NO_POOL);
    }
    if (!policy->value.loan_contiguous(static_cast<DDS_Octet *>(buffer), 0, static_cast<int32_t>(src->_length))) {
      QEXOsapiHeap_freeBufferAligned(buffer);
      failure("loan contiguous data", NO_POOL);
      return false;
    }
  }
  if (convert(policy, src) != 0) {
    return getFailed(member, NO_POOL);
  }
  return true;
}

// Releases what lendHeap or heapOctets lent. finalizeElements must be true just for buffers whose
// elements were constructed. Sequences that own their memory are left alone, so a sample that was
// only partly filled can be passed through.
template <class Seq>
void freeHeapLoan(Seq *seq, bool finalizeElements) {
  void *buffer = seq->get_contiguous_buffer();
  if (buffer == nullptr || seq->has_ownership()) {
    return;
  }
  // The maximum is read before the unloan, because afterwards the sequence no longer describes
  // this buffer.
  const int32_t maximum = seq->maximum();
  (void)seq->unloan();
  if (finalizeElements) {
    using Element = typename Seq::Element;
    auto *elements = static_cast<Element *>(buffer);
    for (int32_t i = 0; i < maximum; ++i) {
      elements[i].~Element();
    }
  }
  QEXOsapiHeap_freeBufferAligned(buffer);
}

// Makes sure that a buffer for a name exists, without copying the text, which the entity name
// conversion does later. A buffer that the sample already has is kept and must then have room for
// the longest name. A null source allocates nothing.
bool heapName(char **name, const char *src, const char *tooLongText, const char *method) {
  if (src == nullptr) {
    return true;
  }
  if (strnlen(src, NAME_LIMIT + 1) > NAME_LIMIT) {
    failure(tooLongText, method);
    return false;
  }
  if (*name == nullptr) {
    *name = DDS_String_alloc(NAME_LIMIT);
    if (*name == nullptr) {
      return outOfResources("publication name", method);
    }
  }
  return true;
}

// The members both transforms fill the same way up to the user data.
bool plainQos(DDS_PublicationBuiltinTopicData *out, const PRESPsPublicationParameter *p, const char *method) {
  out->max_sample_serialized_size = p->maxSampleSerializedSize;
  if (DDS_DurabilityQosPolicy_from_presentation_qos_policy(&out->durability, &p->durabilityQosPolicy) !=
      DDS_RETCODE_OK) {
    return getFailed("durability", method);
  }
  if (DDS_DurabilityServiceQosPolicy_from_presentation_qos_policy(&out->durability_service,
                                                                  &p->durabilityServiceQosPolicy) != DDS_RETCODE_OK) {
    return getFailed("durability_service", method);
  }
  DDS_Duration_from_ntp_time(&out->deadline.period, &p->deadlineQosPolicy.period);
  DDS_Duration_from_ntp_time(&out->latency_budget.duration, &p->latencyBudgetQosPolicy.duration);
  if (LivelinessQosPolicy_from_presentation_qos_policy(&out->liveliness, &p->livelinessQosPolicy) != DDS_RETCODE_OK) {
    return getFailed("liveliness", method);
  }
  if (DDS_ReliabilityQosPolicy_from_presentation_qos_policy(&out->reliability, &p->reliabilityQosPolicy) !=
      DDS_RETCODE_OK) {
    return getFailed("reliability", method);
  }
  DDS_Duration_from_ntp_time(&out->lifespan.duration, &p->lifespanQosPolicy.duration);
  return true;
}

// Fills the sample from the parameter: ownership, strength, destination order and presentation.
// Both transforms call it directly after the user data.
bool ownershipToPresentation(DDS_PublicationBuiltinTopicData *out, const PRESPsPublicationParameter *p,
                             const char *method) {
  if (OwnershipQosPolicy_from_presentation_qos_policy(&out->ownership, &p->ownershipQosPolicy) != DDS_RETCODE_OK) {
    return getFailed("ownership", method);
  }
  out->ownership_strength.value = p->strength;
  if (DDS_DestinationOrderQosPolicy_from_presentation_qos_policy(&out->destination_order,
                                                                 &p->destinationOrderQosPolicy) != DDS_RETCODE_OK) {
    return getFailed("destination_order", method);
  }
  if (PresentationQosPolicy_from_presentation_qos_policy(&out->presentation, &p->presentationQosPolicy) !=
      DDS_RETCODE_OK) {
    return getFailed("presentation", method);
  }
  return true;
}

// The version is packed with the major number in the high byte: 0x0203 gives major 2 and minor 3.
// The reverse transform packs it again as 2 * 256 + 3 = 515, which is 0x0203.
void versions(DDS_PublicationBuiltinTopicData *out, const PRESPsPublicationParameter *p) {
  out->rtps_protocol_version.major = static_cast<DDS_Octet>(p->protocolVersion >> 8);
  out->rtps_protocol_version.minor = static_cast<DDS_Octet>(p->protocolVersion & 0xFFu);
  DDS_VendorId_t_from_presentationI(&out->rtps_vendor_id, &p->vendorId);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The pooled transform
// ---------------------------------------------------------------------------------------------
int DDS_PublicationBuiltinTopicDataTransform(void *sample, const void *discoveryData, void *endpointData) {
  // The result is passed on as an int, nonzero for success. As names are copied here, topic_name
  // and type_name of the sample must already point to buffers with room for the longest name.
  return DDS_PublicationBuiltinTopicDataTransformI(static_cast<DDS_PublicationBuiltinTopicData *>(sample),
                                                   static_cast<const DISCBuiltinTopicPublicationData *>(discoveryData),
                                                   static_cast<DDS_PublicationBuiltinTopicDataPool *>(endpointData),
                                                   DDS_BOOLEAN_TRUE);
}

DDS_Boolean DDS_PublicationBuiltinTopicDataTransformI(DDS_PublicationBuiltinTopicData *out,
                                                      const DISCBuiltinTopicPublicationData *in,
                                                      DDS_PublicationBuiltinTopicDataPool *pool,
                                                      DDS_Boolean copyNames) {
  // The condition given to this macro is the one that must not hold, and the last argument is what
  // happens when it does. Topic and type name are checked at this point because they are later
  // read without a further test.
  DDSLog_precondition(SUB, POOLED, out == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, POOLED, in == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, POOLED, in->parameter == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, POOLED, in->parameter->topic == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, POOLED, in->parameter->typeName == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, POOLED, pool == ((void *)0), return DDS_BOOLEAN_FALSE);
  const PRESPsPublicationParameter *p = in->parameter;
  setKeys(out, in);
  if (copyNames) {
    if (!copyNameIn(out->topic_name, p->topic, "NULL topic name", "topic_name", POOLED) ||
        !copyNameIn(out->type_name, p->typeName, "NULL type name", "type_name", POOLED)) {
      return DDS_BOOLEAN_FALSE;
    }
  } else {
    // The sample's own pointers are overwritten, so the strings belong to the discovery data. The
    // sample must not outlive that data or free them, and returnSampleBuffers does not touch them.
    out->topic_name = p->topic;
    out->type_name = p->typeName;
  }
  // The chain stops at the first failure, and the sample then keeps what it has borrowed so far.
  // The caller has to run returnSampleBuffers on it. The type code must come before the type
  // object, which fills type_code only if it is still null.
  if (!plainQos(out, p, POOLED) ||
      !pooledOctets(&out->user_data, &p->userDataQosPolicy, pool->userDataPool, "NULL userDataPool",
                    "unmatched user data max length", "user data", "user_data",
                    &DDS_UserDataQosPolicy_from_presentation_qos_policy) ||
      !ownershipToPresentation(out, p, POOLED) || !pooledPartition(out, &p->partitionQosPolicy, pool) ||
      !pooledOctets(&out->topic_data, &p->topicDataQosPolicy, pool->topicDataPool, "NULL topicDataPool",
                    "unmatched topic data max length", "topic data", "topic_data",
                    &DDS_TopicDataQosPolicy_from_presentation_qos_policy) ||
      !pooledOctets(&out->group_data, &p->groupDataQosPolicy, pool->groupDataPool, "NULL groupDataPool",
                    "unmatched group data max length", "group data", "group_data",
                    &DDS_GroupDataQosPolicy_from_presentation_qos_policy) ||
      !pooledTypeCode(out, p, pool, copyNames) || !pooledTypeObject(out, p, pool)) {
    return DDS_BOOLEAN_FALSE;
  }
  // Properties: as many as the lent buffer holds.
  DDS_PropertyQosPolicy_initialize(&out->property);
  if (p->propertyQosPolicy._length != 0) {
    void *buffer = nullptr;
    if (!takeBuffer(&buffer, pool->propertyPool, "NULL propertyPool", "property data", POOLED) ||
        !lend(&out->property.value, pool->propertyPool, buffer, pool->propertyListMaxLength,
              "loan contiguous propertyPool", POOLED)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  if (DDS_PropertyQosPolicy_from_presentation_qos_policy(&out->property, &p->propertyQosPolicy) != DDS_RETCODE_OK) {
    return getFailed("property", POOLED);
  }
  // No buffer is taken when the list is marked empty or has no locators. The sequence is then left
  // as the sample had it.
  if (!p->unicastLocatorEmpty && p->unicastLocator.count > 0) {
    if (pool->unicastLocatorsPool == nullptr) {
      failure("NULL unicastLocatorsPool", POOLED);
      return DDS_BOOLEAN_FALSE;
    }
    // The pool buffers have a fixed capacity, so a longer list is refused as a whole and not cut
    // to the first 16.
    if (p->unicastLocator.count > LOCATORS_PER_BUFFER) {
      failure("unmatched unicast locators max length", POOLED);
      return DDS_BOOLEAN_FALSE;
    }
    void *buffer = nullptr;
    if (!takeBuffer(&buffer, pool->unicastLocatorsPool, "NULL unicastLocatorsPool", "unicast locators", POOLED) ||
        !lend(&out->unicast_locators, pool->unicastLocatorsPool, buffer, LOCATORS_PER_BUFFER, "loan unicast_locators",
              POOLED)) {
      return DDS_BOOLEAN_FALSE;
    }
    if (DDS_LocatorSeq_from_presentation_qos_policy(&out->unicast_locators, &p->unicastLocator) != DDS_RETCODE_OK) {
      return getFailed("unicast_locator", POOLED);
    }
  }
  PRESOctetGuid_fromRtpsGuid(&out->virtual_guid, &p->virtualGuid);
  if (DDS_ServiceQosPolicy_from_presentation_qos_policy(&out->service, &p->serviceQosPolicy) != DDS_RETCODE_OK) {
    return getFailed("service", POOLED);
  }
  versions(out, p);
  if (DDS_ProductVersion_t_from_presentationI(&out->product_version, &p->productVersion) != 0) {
    return getFailed("product_version", POOLED);
  }
  // By this time most of the sample is filled, so a failure here or below leaves the largest
  // number of loans to collect.
  if (!pooledLocatorFilter(out, in, pool, copyNames)) {
    return DDS_BOOLEAN_FALSE;
  }
  out->disable_positive_acks = p->disableAcks != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  out->send_queue_size = p->sendQueueSize;
  out->is_incompatible = p->unknownMustUnderstandParameter != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  if (!pooledName(&out->publication_name.name, p->publicationName.name, pool->publicationNamePool,
                  "publication name exceeds max length", POOLED) ||
      !pooledName(&out->publication_name.role_name, p->publicationName.roleName, pool->publicationNamePool,
                  "publication roleName exceeds max length", POOLED)) {
    return DDS_BOOLEAN_FALSE;
  }
  // Runs after both name buffers are in place, since pooledName has only put empty strings into
  // them.
  if (DDS_EntityNameQosPolicy_from_presentation_qos_policy(&out->publication_name, &p->publicationName) !=
      DDS_RETCODE_OK) {
    return getFailed("publication_name", POOLED);
  }
  return DDS_BOOLEAN_TRUE;
}

// Collects the loans member by member. Each member is examined on its own, so this works after a
// complete transform and after one that stopped half way. The pool record must be the one that
// filled the sample, as the buffers carry no mark of their pool that is checked here.
void DDS_PublicationBuiltinTopicDataPlugin_returnSampleBuffers(DDS_PublicationBuiltinTopicData *sample,
                                                               DDS_PublicationBuiltinTopicDataPool *pool) {
  if (sample == nullptr || pool == nullptr) {
    return;
  }
  giveBack(&sample->user_data.value, pool->userDataPool);
  giveBack(&sample->group_data.value, pool->groupDataPool);
  giveBack(&sample->topic_data.value, pool->topicDataPool);
  DDS_StringSeq *names = &sample->partition.name;
  char **pointers = names->get_contiguous_buffer();
  if (pointers != nullptr && !names->has_ownership()) {
    // The first pointer is also the start of the shared characters buffer, so it must be read
    // before the array goes back. With length 0 there is no valid pointer to read, and
    // pooledPartition has already returned the characters in that case.
    char *characters = names->length() > 0 ? pointers[0] : nullptr;
    (void)names->unloan();
    if (characters != nullptr && pool->partitionPool != nullptr) {
      REDAFastBufferPool_returnBuffer(pool->partitionPool, characters);
    }
    if (pool->partitionStringPtrPool != nullptr) {
      REDAFastBufferPool_returnBuffer(pool->partitionStringPtrPool, pointers);
    }
  }
  if (sample->type_code != nullptr) {
    // A length of -1 marks a type code that did not come from the pool, such as one derived from
    // the type object, and the factory deletes it. Any other one is a pool buffer. Mixing the two
    // up would put foreign memory into the pool.
    if (QEXCdrTypeCode_length(sample->type_code) == -1) {
      DDS_ExceptionCode_t ex = 0;
      DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), sample->type_code, &ex);
    } else if (pool->typeCodePool != nullptr) {
      REDAFastBufferPool_returnBuffer(pool->typeCodePool, sample->type_code);
    }
    sample->type_code = nullptr;
  }
  if (sample->type != nullptr) {
    (void)QEXCdrTypeObjectFactory_deleteTypeObject(pool->typeObjectFactory, sample->type);
    sample->type = nullptr;
  }
  DDS_PropertySeq *properties = &sample->property.value;
  if (properties->get_contiguous_buffer() != nullptr && !properties->has_ownership()) {
    // The entries lie in a pool buffer, but their names and values are separate strings that have
    // to be freed one by one before the buffer goes back. Setting them to null keeps old pointers
    // out of a buffer that will be used again.
    DDS_Property_t *entries = properties->get_contiguous_buffer();
    for (int32_t i = 0; i < properties->length(); ++i) {
      DDS_String_free(entries[i].name);
      DDS_String_free(entries[i].value);
      entries[i].name = nullptr;
      entries[i].value = nullptr;
    }
    giveBack(properties, pool->propertyPool);
  }
  giveBack(&sample->unicast_locators, pool->unicastLocatorsPool);
  DDS_LocatorFilterSeq *filters = &sample->locator_filter.locator_filters;
  // The locator buffers are reachable only through the channels, so they are given back first and
  // the channel buffer last.
  DDS_LocatorFilter_t *channels = filters->get_contiguous_buffer();
  if (channels != nullptr && !filters->has_ownership()) {
    // The channels the transform initialized are the first length slots; the expressions lie
    // behind them.
    for (int32_t i = 0; i < filters->length(); ++i) {
      giveBack(&channels[i].locators, pool->locatorFilterLocatorsPool);
    }
  }
  giveBack(filters, pool->locatorFilterPool);
  // Both names are set to null after their return, so a second call on the same sample does not
  // return them twice.
  if (sample->publication_name.name != nullptr) {
    REDAFastBufferPool_returnBuffer(pool->publicationNamePool, sample->publication_name.name);
    sample->publication_name.name = nullptr;
  }
  if (sample->publication_name.role_name != nullptr) {
    REDAFastBufferPool_returnBuffer(pool->publicationNamePool, sample->publication_name.role_name);
    sample->publication_name.role_name = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// The unpooled transform
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_PublicationBuiltinTopicDataTransform_NoPool(DDS_PublicationBuiltinTopicData *out,
                                                            const DISCBuiltinTopicPublicationData *in) {
  // The three conditions share one check, tested from left to right, so in->parameter is read only
  // when in is not null.
  DDSLog_precondition(SUB, NO_POOL, out == ((void *)0) || in == ((void *)0) || in->parameter == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  const PRESPsPublicationParameter *p = in->parameter;
  setKeys(out, in);
  if (p->topic == nullptr || p->typeName == nullptr) {
    DDSLog_error(SUB, NO_POOL, &DDS_LOG_BAD_PARAMETER_s, p->topic == nullptr ? "topic_name" : "type_name");
    return DDS_BOOLEAN_FALSE;
  }
  // After any failure from here on, the sample may hold heap buffers. They are released by the
  // finalize, which accepts a partly filled sample.
  if (!copyNameIn(out->topic_name, p->topic, "NULL topic name", "topic_name", NO_POOL) ||
      !copyNameIn(out->type_name, p->typeName, "NULL type name", "type_name", NO_POOL) || !plainQos(out, p, NO_POOL) ||
      !heapOctets(&out->user_data, &p->userDataQosPolicy, "user data", "user_data",
                  &DDS_UserDataQosPolicy_from_presentation_qos_policy) ||
      !ownershipToPresentation(out, p, NO_POOL)) {
    return DDS_BOOLEAN_FALSE;
  }
  const int64_t length = partitionLength(&p->partitionQosPolicy);
  if (length < 0) {
    return getFailed("partition", NO_POOL);
  }
  if (length > 0) {
    // Sizes are exact: "A,B" gets an array of 2 pointers and 4 bytes of characters. The two
    // buffers are allocated separately, and the finalize frees them separately.
    const int64_t count = partitionNameCount(p->partitionQosPolicy.str, static_cast<size_t>(length));
    size_t bytes = 0;
    void *pointers = nullptr;
    if (!QEXOsapiHeap_multiplySize(static_cast<size_t>(count), sizeof(char *), &bytes) ||
        QEXOsapiHeap_allocateBufferAligned(&pointers, bytes, static_cast<int>(alignof(char *)), "unsigned char") ==
            nullptr) {
      return outOfResources("partition string", NO_POOL);
    }
    void *characters = nullptr;
    if (QEXOsapiHeap_allocateBufferAligned(&characters, static_cast<size_t>(length) + 1, 1, "unsigned char") ==
        nullptr) {
      // The sample does not know the pointer array yet, so the finalize could not find it.
      QEXOsapiHeap_freeBufferAligned(pointers);
      return outOfResources("partition string buffer", NO_POOL);
    }
    if (DDS_PartitionQosPolicy_from_presentation_qos_policy_w_loansI(
            &out->partition, &p->partitionQosPolicy, static_cast<char **>(pointers), static_cast<DDS_Long>(count),
            static_cast<DDS_Long>(count), static_cast<char *>(characters),
            static_cast<DDS_UnsignedLong>(length + 1)) != 0) {
      // The same three cases as in the pooled transform. With ownership the sample took nothing
      // and both buffers are freed. On loan with length 0 the finalize can reach the pointers but
      // not the characters. With a greater length it reaches both.
      if (out->partition.name.has_ownership()) {
        QEXOsapiHeap_freeBufferAligned(pointers);
        QEXOsapiHeap_freeBufferAligned(characters);
      } else if (out->partition.name.length() == 0) {
        QEXOsapiHeap_freeBufferAligned(characters);
      }
      return getFailed("partition", NO_POOL);
    }
  }
  if (!heapOctets(&out->topic_data, &p->topicDataQosPolicy, "topic data", "topic_data",
                  &DDS_TopicDataQosPolicy_from_presentation_qos_policy) ||
      !heapOctets(&out->group_data, &p->groupDataQosPolicy, "group data", "group_data",
                  &DDS_GroupDataQosPolicy_from_presentation_qos_policy)) {
    return DDS_BOOLEAN_FALSE;
  }
  // The clone is sized by the factory, so there is no maximum to exceed. Unlike the pooled
  // transform, this one does not derive a type code from the type object when none was given.
  if (p->typeCode != nullptr) {
    DDS_ExceptionCode_t ex = 0;
    out->type_code = DDS_TypeCodeFactory_clone_tc(DDS_TypeCodeFactory_get_instance(), p->typeCode, &ex);
    if (out->type_code == nullptr) {
      return getFailed("clone typecode", NO_POOL);
    }
  }
  if (p->typeObject != nullptr) {
    // No factory is passed, so the copy does not depend on the pool record of a reader.
    out->type = QEXCdrTypeObjectFactory_copyTypeObject(nullptr, p->typeObject, 1);
    if (out->type == nullptr) {
      failure("copy TypeObject", NO_POOL);
      return DDS_BOOLEAN_FALSE;
    }
  }
  // The sequence gets memory of its own with exactly as many entries as the source, so no property
  // is left out. The finalize releases it through the policy and not as a loan.
  if (p->propertyQosPolicy._length > 0x7FFFFFFFu ||
      !out->property.value.ensure_length(static_cast<int32_t>(p->propertyQosPolicy._length),
                                         static_cast<int32_t>(p->propertyQosPolicy._length)) ||
      DDS_PropertyQosPolicy_from_presentation_qos_policy(&out->property, &p->propertyQosPolicy) != DDS_RETCODE_OK) {
    return getFailed("property", NO_POOL);
  }
  if (!p->unicastLocatorEmpty && p->unicastLocator.count > 0) {
    if (!lendHeap(&out->unicast_locators, p->unicastLocator.count, alignof(DDS_Locator_t), "unicast locators",
                  "loan unicast_locators", NO_POOL)) {
      return DDS_BOOLEAN_FALSE;
    }
    if (DDS_LocatorSeq_from_presentation_qos_policy(&out->unicast_locators, &p->unicastLocator) != DDS_RETCODE_OK) {
      return getFailed("unicast_locator", NO_POOL);
    }
  }
  PRESOctetGuid_fromRtpsGuid(&out->virtual_guid, &p->virtualGuid);
  if (DDS_ServiceQosPolicy_from_presentation_qos_policy(&out->service, &p->serviceQosPolicy) != DDS_RETCODE_OK) {
    return getFailed("service", NO_POOL);
  }
  const PRESLocatorFilterQosProperty *filters = &p->locatorFilterQosProperty;
  if (filters->_seq_length != 0) {
    if (filters->_seq_length > 0x7FFFFFFFu || filters->_seq_buffer == nullptr) {
      return getFailed("locator_filter", NO_POOL);
    }
    const uint32_t count = filters->_seq_length;
    // The channel elements, then room for every expression as the discovery data gives them.
    size_t bytes = 0;
    // One buffer holds the channels and, behind them, their expressions. The extra byte for each
    // channel leaves every expression one byte beyond its stored length. For two channels with
    // expressions of 10 and 20 bytes this is 2 * (size + 1) + 30, where size is that of a channel.
    if (!QEXOsapiHeap_multiplySize(count, sizeof(DDS_LocatorFilter_t) + 1, &bytes)) {
      return outOfResources("locator_filter", NO_POOL);
    }
    for (uint32_t i = 0; i < count; ++i) {
      bytes += filters->_seq_buffer[i].filterExpression._length;
      // A sum smaller than the value just added has wrapped around. The second test keeps the
      // total within a signed 32-bit range.
      if (bytes < filters->_seq_buffer[i].filterExpression._length || bytes > 0x7FFFFFFFu) {
        return outOfResources("locator_filter", NO_POOL);
      }
    }
    void *buffer = nullptr;
    if (QEXOsapiHeap_allocateBufferAligned(&buffer, bytes, static_cast<int>(alignof(DDS_LocatorFilter_t)),
                                           "unsigned char") == nullptr) {
      return outOfResources("locator_filter", NO_POOL);
    }
    auto *channels = static_cast<DDS_LocatorFilter_t *>(buffer);
    for (uint32_t i = 0; i < count; ++i) {
      new (&channels[i]) DDS_LocatorFilter_t();
    }
    DDS_LocatorFilterSeq *seq = &out->locator_filter.locator_filters;
    // The maximum is the number of channels only and does not count the room for the expressions.
    // The finalize relies on it to know how many channels were constructed.
    if (!seq->loan_contiguous(channels, 0, static_cast<int32_t>(count))) {
      QEXOsapiHeap_freeBufferAligned(buffer);
      failure("loan contiguous locator filters", NO_POOL);
      return DDS_BOOLEAN_FALSE;
    }
    // All channels were constructed and lent before this loop. If one allocation fails, the
    // finalize can therefore walk over all of them and free the locator buffers made up to then.
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t locators = filters->_seq_buffer[i].locators.count;
      if (locators > 0 &&
          !lendHeap(&channels[i].locators, locators, alignof(DDS_Locator_t), "locator_filter locators",
                    "loan contiguous locatorFilterLocatorsPool", NO_POOL)) {
        return DDS_BOOLEAN_FALSE;
      }
    }
  }
  if (DDS_LocatorFilterQosPolicy_from_presentation_qos_property(&out->locator_filter, filters) != DDS_RETCODE_OK) {
    return getFailed("locator_filter", NO_POOL);
  }
  versions(out, p);
  if (DDS_ProductVersion_t_from_presentationI(&out->product_version, &p->productVersion) != 0) {
    return getFailed("product_version", NO_POOL);
  }
  out->disable_positive_acks = p->disableAcks != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  out->send_queue_size = p->sendQueueSize;
  out->is_incompatible = p->unknownMustUnderstandParameter != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  // The buffers are made here, and the entity name conversion that follows fills them.
  if (!heapName(&out->publication_name.name, p->publicationName.name, "publication name exceeds max length",
                NO_POOL) ||
      !heapName(&out->publication_name.role_name, p->publicationName.roleName,
                "publication roleName exceeds max length", NO_POOL)) {
    return DDS_BOOLEAN_FALSE;
  }
  if (DDS_EntityNameQosPolicy_from_presentation_qos_policy(&out->publication_name, &p->publicationName) !=
      DDS_RETCODE_OK) {
    return getFailed("publication_name", NO_POOL);
  }
  return DDS_BOOLEAN_TRUE;
}

// Releases what the unpooled transform gave the sample, also after a failure half way. It must not
// be used on a sample from the pooled transform, whose buffers belong to pools and not to the
// heap.
void DDS_PublicationBuiltinTopicDataTransform_NoPool_finalize(DDS_PublicationBuiltinTopicData *sample) {
  if (sample == nullptr) {
    return;
  }
  DDS_StringSeq *names = &sample->partition.name;
  char **pointers = names->get_contiguous_buffer();
  if (pointers != nullptr && !names->has_ownership()) {
    // The characters buffer is known only through the first pointer, so it is read before the
    // pointer array is freed. If the length is 0, the transform has already freed the characters.
    char *characters = names->length() > 0 ? pointers[0] : nullptr;
    (void)names->unloan();
    if (characters != nullptr) {
      QEXOsapiHeap_freeBufferAligned(characters);
    }
    QEXOsapiHeap_freeBufferAligned(pointers);
  }
  freeHeapLoan(&sample->user_data.value, false);
  freeHeapLoan(&sample->topic_data.value, false);
  freeHeapLoan(&sample->group_data.value, false);
  DDS_BuiltinTopicSupport_deleteTypeCodeI(&sample->type_code);
  DDS_BuiltinTopicSupport_deleteTypeObjectI(&sample->type);
  DDS_PropertyQosPolicy_finalize(&sample->property);
  freeHeapLoan(&sample->unicast_locators, true);
  DDS_LocatorFilterSeq *filters = &sample->locator_filter.locator_filters;
  DDS_LocatorFilter_t *channels = filters->get_contiguous_buffer();
  if (channels != nullptr && !filters->has_ownership()) {
    // The maximum is used and not the length, because the length can still be 0 when the transform
    // stopped before the conversion, while all slots are constructed.
    const int32_t slots = filters->maximum();
    for (int32_t i = 0; i < slots; ++i) {
      freeHeapLoan(&channels[i].locators, true);
      // The expressions lie in the channel buffer itself.
      channels[i].filter_expression = nullptr;
    }
    (void)filters->unloan();
    // The destructors run after the expressions have been set to null, so they meet no pointer
    // into the channel buffer. The buffer itself is freed last.
    for (int32_t i = 0; i < slots; ++i) {
      channels[i].~DDS_LocatorFilter_t();
    }
    QEXOsapiHeap_freeBufferAligned(channels);
  }
  DDS_String_free(sample->publication_name.name);
  sample->publication_name.name = nullptr;
  DDS_String_free(sample->publication_name.role_name);
  sample->publication_name.role_name = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The reverse transform
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_PublicationBuiltinTopicDataReverseTransform_NoPool(const DDS_PublicationBuiltinTopicData *inConst,
                                                                   DISCBuiltinTopicPublicationData *out) {
  DDSLog_precondition(SUB, REVERSE, inConst == ((void *)0) || out == ((void *)0) || out->parameter == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  // The presentation forms lend the sample's own storage; nothing of the sample changes.
  auto *in = const_cast<DDS_PublicationBuiltinTopicData *>(inConst);
  PRESPsPublicationParameter *p = out->parameter;
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(&in->key, &out->guid);
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(&in->participant_key, &out->participantGuid);
  // Only the object id of the publisher key is carried over. This matches setKeys, which builds
  // the rest of that key from the participant's guid.
  p->groupObjectID = in->publisher_key.value[3];
  if (p->topic == nullptr || p->typeName == nullptr) {
    failure(p->topic == nullptr ? "NULL topic name" : "NULL type name", REVERSE);
    return DDS_BOOLEAN_FALSE;
  }
  const char *names[2] = {in->topic_name, in->type_name};
  char *buffers[2] = {p->topic, p->typeName};
  const char *members[2] = {"topic_name", "type_name"};
  for (int i = 0; i < 2; ++i) {
    // Each name is checked and then copied before the next one is looked at, so a bad type name is
    // found when the topic buffer has already been overwritten. Both target buffers are the
    // caller's and need room for the longest name and its terminator.
    if (names[i] == nullptr || strnlen(names[i], NAME_LIMIT + 1) > NAME_LIMIT) {
      DDSLog_error(SUB, REVERSE, &DDS_LOG_BAD_PARAMETER_s, members[i]);
      return DDS_BOOLEAN_FALSE;
    }
    std::memcpy(buffers[i], names[i], std::strlen(names[i]) + 1);
  }
  // From here on the members follow nearly the order of the forward transforms, and the first
  // failure returns. The caller then runs the finalize below, which looks at each member by
  // itself.
  p->maxSampleSerializedSize = in->max_sample_serialized_size;
  if (DDS_DurabilityQosPolicy_to_presentation_qos_policy(&in->durability, &p->durabilityQosPolicy) != DDS_RETCODE_OK) {
    return setFailed("durability", REVERSE);
  }
  if (DDS_DurabilityServiceQosPolicy_to_presentation_qos_policy(&in->durability_service,
                                                                &p->durabilityServiceQosPolicy) != DDS_RETCODE_OK) {
    return setFailed("durability_service", REVERSE);
  }
  DDS_Duration_to_ntp_time(&in->deadline.period, &p->deadlineQosPolicy.period);
  DDS_Duration_to_ntp_time(&in->latency_budget.duration, &p->latencyBudgetQosPolicy.duration);
  if (LivelinessQosPolicy_to_presentation_qos_policy(&in->liveliness, &p->livelinessQosPolicy) != DDS_RETCODE_OK) {
    return setFailed("liveliness", REVERSE);
  }
  if (DDS_ReliabilityQosPolicy_to_presentation_qos_policy(&in->reliability, &p->reliabilityQosPolicy) !=
      DDS_RETCODE_OK) {
    return setFailed("reliability", REVERSE);
  }
  DDS_Duration_to_ntp_time(&in->lifespan.duration, &p->lifespanQosPolicy.duration);
  if (DDS_UserDataQosPolicy_to_presentation_qos_policy(&in->user_data, &p->userDataQosPolicy) != DDS_RETCODE_OK) {
    return setFailed("user_data", REVERSE);
  }
  if (OwnershipQosPolicy_to_presentation_qos_policy(&in->ownership, &p->ownershipQosPolicy) != DDS_RETCODE_OK) {
    return setFailed("ownership", REVERSE);
  }
  p->strength = in->ownership_strength.value;
  if (DDS_DestinationOrderQosPolicy_to_presentation_qos_policy(&in->destination_order,
                                                               &p->destinationOrderQosPolicy) != DDS_RETCODE_OK) {
    return setFailed("destination_order", REVERSE);
  }
  if (PresentationQosPolicy_to_presentation_qos_policy(&in->presentation, &p->presentationQosPolicy) !=
      DDS_RETCODE_OK) {
    return setFailed("presentation", REVERSE);
  }
  if (!DDS_BuiltinTopicSupport_reverseDataPoliciesI(in, p, REVERSE)) {
    return DDS_BOOLEAN_FALSE;
  }
  if (DDS_PropertyQosPolicy_to_presentation_qos_policy(&in->property, &p->propertyQosPolicy) != DDS_RETCODE_OK) {
    return setFailed("property", REVERSE);
  }
  // An empty list is expressed twice, by the flag and by a count of 0. The forward transforms take
  // locators only when the flag is clear and the count is positive, so both are kept in agreement.
  if (in->unicast_locators.length() == 0) {
    p->unicastLocatorEmpty = 1;
    p->unicastLocator.count = 0;
  } else {
    p->unicastLocatorEmpty = 0;
    if (DDS_LocatorSeq_to_presentation_qos_policy(&in->unicast_locators, &p->unicastLocator,
                                                  PRES_LOCATOR_LIST_MAX_SIZE) != DDS_RETCODE_OK) {
      return setFailed("unicast_locator", REVERSE);
    }
  }
  PRESOctetGuid_toRtpsGuid(&in->virtual_guid, &p->virtualGuid);
  if (DDS_ServiceQosPolicy_to_presentation_qos_policy(&in->service, &p->serviceQosPolicy) != DDS_RETCODE_OK) {
    return setFailed("service", REVERSE);
  }
  // The inverse of the forward split: major 2 and minor 3 give 2 * 256 + 3 = 515, or 0x0203. The
  // vendor id is packed in the same way, with its first byte high.
  p->protocolVersion = static_cast<uint16_t>(in->rtps_protocol_version.major * 256 + in->rtps_protocol_version.minor);
  p->vendorId = static_cast<uint16_t>(in->rtps_vendor_id.vendorId[0] * 256 + in->rtps_vendor_id.vendorId[1]);
  if (DDS_ProductVersion_t_to_presentationI(&in->product_version, &p->productVersion) != 0) {
    return setFailed("product_version", REVERSE);
  }
  if (DDS_LocatorFilterQosPolicy_to_presentation_qos_property(&in->locator_filter, &p->locatorFilterQosProperty) !=
      DDS_RETCODE_OK) {
    return setFailed("locator_filter", REVERSE);
  }
  p->disableAcks = in->disable_positive_acks ? 1 : 0;
  p->sendQueueSize = in->send_queue_size;
  p->unknownMustUnderstandParameter = in->is_incompatible ? 1 : 0;
  // Both lengths are checked before any allocation, because the buffers below have a fixed size. A
  // null name is allowed.
  if (in->publication_name.name != nullptr && strnlen(in->publication_name.name, NAME_LIMIT + 1) > NAME_LIMIT) {
    failure("publication name exceeds max length", REVERSE);
    return DDS_BOOLEAN_FALSE;
  }
  if (in->publication_name.role_name != nullptr &&
      strnlen(in->publication_name.role_name, NAME_LIMIT + 1) > NAME_LIMIT) {
    failure("publication role_name exceeds max length", REVERSE);
    return DDS_BOOLEAN_FALSE;
  }
  // A buffer is made even when the sample has no name, so that the conversion below has a target.
  // One that is already there is reused and must have room for the longest name. The finalize
  // frees both.
  if (p->publicationName.name == nullptr) {
    p->publicationName.name = DDS_String_alloc(NAME_LIMIT);
    if (p->publicationName.name == nullptr) {
      return outOfResources("publication name", REVERSE);
    }
  }
  if (p->publicationName.roleName == nullptr) {
    p->publicationName.roleName = DDS_String_alloc(NAME_LIMIT);
    if (p->publicationName.roleName == nullptr) {
      return outOfResources("publication roleName", REVERSE);
    }
  }
  if (DDS_EntityNameQosPolicy_to_presentation_qos_policy(&in->publication_name, &p->publicationName) !=
      DDS_RETCODE_OK) {
    return setFailed("publication_name", REVERSE);
  }
  return DDS_BOOLEAN_TRUE;
}

// Releases what the reverse transform put on the heap and sets the members to null or 0, so that
// it can be called again. The topic and type name buffers stay with the caller, and the user,
// topic and group data are left alone because they refer to the sample's storage.
void DDS_PublicationBuiltinTopicDataReverseTransform_NoPool_finalize(DISCBuiltinTopicPublicationData *data) {
  if (data == nullptr || data->parameter == nullptr) {
    return;
  }
  PRESPsPublicationParameter *p = data->parameter;
  if (p->typeCode != nullptr) {
    DDS_ExceptionCode_t ex = 0;
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), p->typeCode, &ex);
    p->typeCode = nullptr;
  }
  if (p->typeObject != nullptr) {
    (void)QEXCdrTypeObjectFactory_deleteTypeObject(nullptr, p->typeObject);
    p->typeObject = nullptr;
  }
  // The partition string comes from the aligned heap functions, while the two buffers below are
  // arrays. Each must be freed by the function that matches its allocation.
  if (p->partitionQosPolicy.str != nullptr) {
    QEXOsapiHeap_freeBufferAligned(p->partitionQosPolicy.str);
    p->partitionQosPolicy.str = nullptr;
    p->partitionQosPolicy._length = 0;
    p->partitionQosPolicy._maximum = 0;
  }
  if (p->locatorFilterQosProperty._data_buffer != nullptr) {
    QEXOsapiHeap_freeArray(p->locatorFilterQosProperty._data_buffer);
  }
  // Runs whether or not there was a buffer, so the property never keeps a pointer to the memory
  // that was just freed.
  DDS_LocatorFilterSeq_zero_presentation_propertyI(&p->locatorFilterQosProperty);
  if (p->propertyQosPolicy._buffer != nullptr) {
    QEXOsapiHeap_freeArray(p->propertyQosPolicy._buffer);
    p->propertyQosPolicy._buffer = nullptr;
    p->propertyQosPolicy._maximum = 0;
    p->propertyQosPolicy._length = 0;
  }
  DDS_String_free(p->publicationName.name);
  p->publicationName.name = nullptr;
  DDS_String_free(p->publicationName.roleName);
  p->publicationName.roleName = nullptr;
}

// ---------------------------------------------------------------------------------------------
// From a remote writer property
// ---------------------------------------------------------------------------------------------
DDS_ReturnCode_t DDS_PublicationBuiltinTopicData_copy_from_presentation_propertyI(
    DDS_PublicationBuiltinTopicData *self, const PRESPsRemoteWriterProperty *property) {
  DDSLog_precondition(SUB, FROM_PROPERTY, self == ((void *)0) || property == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  const PRESPsPublicationParameter *p = &property->parameter;
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  // Stores the code in rc and tells whether it is a failure. In an || chain the first failure ends
  // the evaluation, so rc still holds its code when the method returns it. If all steps succeed,
  // rc is DDS_RETCODE_OK.
  auto failed = [&](DDS_ReturnCode_t code, const char *member) {
    rc = code;
    if (rc == DDS_RETCODE_OK) {
      return false;
    }
    DDSLog_error(SUB, FROM_PROPERTY, &DDS_LOG_GET_FAILURE_s, member);
    return true;
  };
  // The sample belongs to the application, so its own buffers are filled or grown and nothing is
  // lent. When a step fails, the members before it already have their new values.
  self->max_sample_serialized_size = p->maxSampleSerializedSize;
  if (failed(DDS_DurabilityQosPolicy_from_presentation_qos_policy(&self->durability, &p->durabilityQosPolicy),
             "durability") ||
      failed(DDS_DurabilityServiceQosPolicy_from_presentation_qos_policy(&self->durability_service,
                                                                         &p->durabilityServiceQosPolicy),
             "durability_service")) {
    return rc;
  }
  DDS_Duration_from_ntp_time(&self->deadline.period, &p->deadlineQosPolicy.period);
  DDS_Duration_from_ntp_time(&self->latency_budget.duration, &p->latencyBudgetQosPolicy.duration);
  if (failed(LivelinessQosPolicy_from_presentation_qos_policy(&self->liveliness, &p->livelinessQosPolicy),
             "liveliness") ||
      failed(DDS_ReliabilityQosPolicy_from_presentation_qos_policy(&self->reliability, &p->reliabilityQosPolicy),
             "reliability")) {
    return rc;
  }
  DDS_Duration_from_ntp_time(&self->lifespan.duration, &p->lifespanQosPolicy.duration);
  // The data policies grow to what the property holds.
  if (failed(DDS_UserDataQosPolicy_ensure_maximumI(&self->user_data,
                                                   static_cast<DDS_Long>(p->userDataQosPolicy._length)) != 0
                 ? DDS_RETCODE_ERROR
                 : static_cast<DDS_ReturnCode_t>(
                       DDS_UserDataQosPolicy_from_presentation_qos_policy(&self->user_data, &p->userDataQosPolicy)),
             "user_data") ||
      failed(OwnershipQosPolicy_from_presentation_qos_policy(&self->ownership, &p->ownershipQosPolicy),
             "ownership")) {
    return rc;
  }
  self->ownership_strength.value = p->strength;
  // For the topic and group data the growth and the conversion form one step. If the maximum
  // cannot be reached, the conversion is not tried and the result is DDS_RETCODE_ERROR; otherwise
  // the conversion's own code is passed on.
  if (failed(DDS_DestinationOrderQosPolicy_from_presentation_qos_policy(&self->destination_order,
                                                                        &p->destinationOrderQosPolicy),
             "destination_order") ||
      failed(PresentationQosPolicy_from_presentation_qos_policy(&self->presentation, &p->presentationQosPolicy),
             "presentation") ||
      failed(DDS_PartitionQosPolicy_from_presentation_qos_policy(&self->partition, &p->partitionQosPolicy),
             "partition") ||
      failed(DDS_TopicDataQosPolicy_ensure_maximumI(&self->topic_data,
                                                    static_cast<DDS_Long>(p->topicDataQosPolicy._length)) != 0
                 ? DDS_RETCODE_ERROR
                 : static_cast<DDS_ReturnCode_t>(
                       DDS_TopicDataQosPolicy_from_presentation_qos_policy(&self->topic_data, &p->topicDataQosPolicy)),
             "topic_data") ||
      failed(DDS_GroupDataQosPolicy_ensure_maximumI(&self->group_data,
                                                    static_cast<DDS_Long>(p->groupDataQosPolicy._length)) != 0
                 ? DDS_RETCODE_ERROR
                 : static_cast<DDS_ReturnCode_t>(
                       DDS_GroupDataQosPolicy_from_presentation_qos_policy(&self->group_data, &p->groupDataQosPolicy)),
             "group_data") ||
      failed(DDS_PropertyQosPolicy_from_presentation_qos_policy(&self->property, &p->propertyQosPolicy),
             "property")) {
    return rc;
  }
  // The old type code is deleted and no new one is made, so after the call the type is described
  // by the type object alone, if there is one.
  if (self->type_code != nullptr) {
    DDS_ExceptionCode_t ex = 0;
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), self->type_code, &ex);
  }
  self->type_code = nullptr;
  if (p->typeObject != nullptr) {
    if (self->type != nullptr) {
      (void)QEXCdrTypeObjectFactory_deleteTypeObject(nullptr, self->type);
    }
    // The old object was deleted just before, and the result is stored directly in the member. If
    // the copy fails, the member is null and does not point to the deleted object.
    self->type = QEXCdrTypeObjectFactory_copyTypeObject(nullptr, p->typeObject, 1);
    if (self->type == nullptr) {
      failure("copy TypeObject", FROM_PROPERTY);
      return DDS_RETCODE_ERROR;
    }
  } else if (self->type != nullptr) {
    (void)QEXCdrTypeObjectFactory_deleteTypeObject(nullptr, self->type);
    self->type = nullptr;
  }
  // Only the object id of the publisher key is set here. The other words of the keys must be
  // filled by the caller.
  self->publisher_key.value[3] = p->groupObjectID;
  if (!p->unicastLocatorEmpty) {
    // A negative count is treated as 0, so the sequence is never asked for a negative length. It
    // is then sized to exactly this count before the conversion.
    const DDS_Long count = p->unicastLocator.count > 0 ? p->unicastLocator.count : 0;
    if (failed(DDS_LocatorSeq_ensure_length(&self->unicast_locators, count, count) ? DDS_RETCODE_OK
                                                                                    : DDS_RETCODE_ERROR,
               "unicast_locator") ||
        failed(DDS_LocatorSeq_from_presentation_qos_policy(&self->unicast_locators, &p->unicastLocator),
               "unicast_locator")) {
      return rc;
    }
  }
  if (failed(DDS_ServiceQosPolicy_from_presentation_qos_policy(&self->service, &p->serviceQosPolicy), "service")) {
    return rc;
  }
  PRESOctetGuid_fromRtpsGuid(&self->virtual_guid, &p->virtualGuid);
  versions(self, p);
  if (failed(DDS_ProductVersion_t_from_presentationI(&self->product_version, &p->productVersion), "product_version") ||
      failed(DDS_LocatorFilterQosPolicy_from_presentation_qos_property(&self->locator_filter,
                                                                       &p->locatorFilterQosProperty),
             "locator_filter")) {
    return rc;
  }
  self->disable_positive_acks = p->disableAcks != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  self->send_queue_size = p->sendQueueSize;
  self->is_incompatible = p->unknownMustUnderstandParameter != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  // This conversion gives no result that could be tested, so success is established by comparing
  // the strings afterwards.
  DDS_EntityNameQosPolicy_from_presentation_policyI(&self->publication_name, &p->publicationName);
  const char *names[2] = {p->publicationName.name, p->publicationName.roleName};
  // The pointers are read after the conversion, since it may have replaced them.
  char *mine[2] = {self->publication_name.name, self->publication_name.role_name};
  for (int i = 0; i < 2; ++i) {
    // A name that is present in the property must have arrived in the sample unchanged. A missing
    // buffer or a differing text, such as a shortened one, is an error. A name that is null in the
    // property is not compared.
    if (names[i] != nullptr && (mine[i] == nullptr || std::strcmp(names[i], mine[i]) != 0)) {
      DDSLog_error(SUB, FROM_PROPERTY, &DDS_LOG_GET_FAILURE_s, "publication_name");
      return DDS_RETCODE_ERROR;
    }
  }
  return DDS_RETCODE_OK;
}
