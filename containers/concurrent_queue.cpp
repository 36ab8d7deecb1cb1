/*
 * Passes variable-length messages between threads or processes through one memory block that holds
 * a header, state words, a backup of them, a ring of slots and a data area. Create lays out the
 * block and attach fills a local handle from its checked header. A writer reserves a slot and
 * space, fills the bytes, then publishes the slot by making its size positive; the reader borrows
 * the oldest message and, on finishing, makes the size negative again and frees space from the
 * front. Start write, start read and finish read save the state words first, so a half-done step
 * can be undone. No call locks, so callers must serialize write starts, and likewise reader calls.
 */
#include "containers/concurrent_queue.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_CONCURRENT_QUEUE;

// A failed argument check whose logged text is given apart from the code that tests it.
#define QUEUE_PRECONDITION(METHOD, COND, TEXT, ACTION)                                                  \
  do {                                                                                                  \
    if (COND) {                                                                                         \
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_PRECONDITION_s, TEXT);    \
      QEXLog_onPreconditionFailed();                                                                    \
      ACTION;                                                                                           \
    }                                                                                                   \
  } while (0)

// Logs "!%s" with a formatted text under the method's name.
__attribute__((format(printf, 2, 3))) void logFailure(const char *method, const char *format, ...) {
  // The level is tested before any formatting, so a disabled error log costs no text building.
  if (!QEXLog_gate(&REDALog_g_module, SUB, QEXLog_LEVEL_ERROR)) {
    return;
  }
  char text[256];
  va_list ap;
  va_start(ap, format);
  QEXLog_vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  QEXLog_printFunctionMessage(method, &QEX_LOG_ANY_FAILURE_s, text);
}

// Every word of the shared memory is read and written atomically: other processes and threads
// change them while this one reads. Stores release what was written before them, loads acquire it.
inline uint32_t load(const uint32_t &word) {
  // atomic_ref needs a non-const object, hence the cast; the load itself writes nothing, so
  // read-only callers such as print can use it.
  return std::atomic_ref<uint32_t>(const_cast<uint32_t &>(word)).load(std::memory_order_acquire);
}
inline void store(uint32_t &word, uint32_t value) {
  std::atomic_ref<uint32_t>(word).store(value, std::memory_order_release);
}
inline int32_t load(const int32_t &word) {
  return std::atomic_ref<int32_t>(const_cast<int32_t &>(word)).load(std::memory_order_acquire);
}
inline void store(int32_t &word, int32_t value) {
  std::atomic_ref<int32_t>(word).store(value, std::memory_order_release);
}
inline uint8_t load(const uint8_t &byte) {
  return std::atomic_ref<uint8_t>(const_cast<uint8_t &>(byte)).load(std::memory_order_acquire);
}
inline void store(uint8_t &byte, uint8_t value) {
  std::atomic_ref<uint8_t>(byte).store(value, std::memory_order_release);
}

// For n of 0 or more: 13 becomes 16 and 16 stays 16. Message starts are kept on such multiples, so
// a message can leave up to 7 bytes of padding behind it.
constexpr int64_t roundUp8(int64_t n) { return (n + 7) & ~int64_t{7}; }

// A size word as a byte count; the most negative word has no positive twin.
constexpr int32_t magnitude(int32_t size) { return size >= 0 ? size : (size == INT32_MIN ? INT32_MAX : -size); }

// Bytes of the block that cannot be promised to messages. The 15 per message is 8 for its table
// entry and up to 7 lost to rounding. With messageSizeMax 100 and messageCountMax 4 the sum is 60
// + 100 + 182 = 342, cut to 336. The arithmetic is 64-bit so that large arguments do not overflow
// before the callers clamp or compare the result.
int64_t overheadOf(int64_t messageSizeMax, int64_t messageCountMax) {
  return (15 * messageCountMax + messageSizeMax + 182) & ~int64_t{7};
}

inline REDAConcurrentQueueHeader *headerOf(const REDAConcurrentQueue *q) {
  return reinterpret_cast<REDAConcurrentQueueHeader *>(q->_sharedBase);
}

// The ring has messageCountMax + 1 slots, numbered from 0 to messageCountMax inclusive. With a
// count of 3, slot 2 is followed by 3, and 3 by 0.
inline uint32_t nextSlot(const REDAConcurrentQueue *q, uint32_t slot) {
  return slot >= static_cast<uint32_t>(q->_desc._messageCountMax) ? 0 : slot + 1;
}

// Indices come from shared memory and are used to address the table, so they must pass this test
// first. The upper bound is inclusive because of the extra slot.
inline bool isSlot(const REDAConcurrentQueue *q, uint32_t slot) {
  return slot <= static_cast<uint32_t>(q->_desc._messageCountMax);
}

// A data offset from the shared state is a multiple of 8 inside the data area.
inline bool isDataOffset(const REDAConcurrentQueue *q, uint32_t offset) {
  // An offset equal to _dataSize is valid: it is what remains after a message that ends exactly at
  // the end of the area, and the next message then starts at 0.
  return offset <= static_cast<uint32_t>(q->_dataSize) && offset % 8 == 0;
}

// The wrap rule: true when a message of size bytes does not fit at offset and starts at 0 instead.
bool doesNotFit(const REDAConcurrentQueue *q, uint32_t offset, int32_t size) {
  // Version 1 queues use the unrounded end and wrap already when it reaches the limit. With a
  // limit of 100 + 664 = 764, a message at offset 700 fits with 63 bytes but wraps with 64. Both
  // sides must apply the rule of the queue's own version, or they look for the same message in
  // different places.
  if (q->_majorVersion == REDA_CONCURRENT_QUEUE_MAJOR_VERSION_1) {
    return static_cast<int64_t>(offset) + size >=
           static_cast<int64_t>(q->_desc._messageSizeMax) + q->_desc._maxBytesForData;
  }
  // Version 2 counts the padding too. With a data area of 512 bytes and offset 448, 61 bytes end
  // at 509, rounded to 512, and fit; 65 bytes end at 513, rounded to 520, and wrap.
  return roundUp8(static_cast<int64_t>(offset) + size) > q->_dataSize;
}

// The offset at which a message of size bytes lies when the previous one ended at offset.
inline uint32_t placeMessage(const REDAConcurrentQueue *q, uint32_t offset, int32_t size) {
  // Table entries hold no offset. Writer, reader, release walk and print each recompute it from
  // the previous end and the size through this function, so a change to the rule must reach them
  // all together.
  return doesNotFit(q, offset, size) ? 0 : offset;
}

// Bytes reserved and not yet released, as start write counts them.
uint32_t bytesInUse(const REDAConcurrentQueue *q) {
  // Both words are running totals that may wrap past 32 bits; unsigned subtraction still gives
  // their distance. Reserved 5 and released 0xFFFFFFFB give 10. The totals count message bytes
  // without padding.
  uint32_t used = load(q->_state->bytesReserved) - load(q->_state->bytesReleased);
  if (used > static_cast<uint32_t>(q->_desc._maxBytesForData)) {
    used = ~used;
  }
  return used;
}

// A copy of the shared header, each word read once.
REDAConcurrentQueueHeader readHeader(const REDAConcurrentQueueHeader *shared) {
  REDAConcurrentQueueHeader h{};
  h.signature[0] = load(shared->signature[0]);
  h.signature[1] = load(shared->signature[1]);
  h.majorVersion = load(shared->majorVersion);
  h.byteOrderMark = load(shared->byteOrderMark);
  h.dataSize = load(shared->dataSize);
  h.stateOffset = load(shared->stateOffset);
  h.backupOffset = load(shared->backupOffset);
  h.tableOffset = load(shared->tableOffset);
  h.dataOffset = load(shared->dataOffset);
  h.intSize = load(shared->intSize);
  h.maxBytesForData = load(shared->maxBytesForData);
  h.messageSizeMax = load(shared->messageSizeMax);
  h.messageCountMax = load(shared->messageCountMax);
  return h;
}

// The signature check of attach, detach and unlink, on a copy of the header.
int checkSignature(const char *method, const REDAConcurrentQueueHeader &header) {
  // An unlinked queue differs from a live one only in the first signature byte, so it is tested
  // first to get its own message instead of being reported as an invalid signature.
  uint8_t first = header.signature[0];
  uint8_t second = header.signature[1];
  if (first == REDA_CONCURRENT_QUEUE_SIGNATURE_UNLINKED && second == REDA_CONCURRENT_QUEUE_SIGNATURE_Q) {
    logFailure(method, "attach. Queue has been unlinked.\n");
    return 0;
  }
  if (first == REDA_CONCURRENT_QUEUE_SIGNATURE_C && second == REDA_CONCURRENT_QUEUE_SIGNATURE_Q) {
    uint8_t version = header.majorVersion;
    if (version != REDA_CONCURRENT_QUEUE_MAJOR_VERSION_1 && version != REDA_CONCURRENT_QUEUE_MAJOR_VERSION_2) {
      logFailure(method, "attach. Incompatible major version. Expected %d or %d, found %d.\n",
                 REDA_CONCURRENT_QUEUE_MAJOR_VERSION_2, REDA_CONCURRENT_QUEUE_MAJOR_VERSION_1, version);
      return 0;
    }
    return 1;
  }
  logFailure(method, "attach. Invalid signature detected.\n");
  return 0;
}

// Roll-back: a step flag still raised means a process died inside that side's step; the words the
// step saved are restored. The flag stays as it is: the next step raises and clears it anyway.
void rollBackWriter(REDAConcurrentQueue *q) {
  // The backup is complete before the flag is raised, so a raised flag guarantees usable saved
  // words. The table entry is not restored: with writeIndex put back, the slot is outside the
  // queue again and the next start write overwrites it.
  REDAConcurrentQueueStateBlock *s = q->_state;
  const REDAConcurrentQueueStateBlock *b = q->_backup;
  if (load(s->writerStep) == 0) {
    return;
  }
  store(s->bytesReserved, load(b->bytesReserved));
  store(s->writeOffset, load(b->writeOffset));
  store(s->writeIndex, load(b->writeIndex));
}

// Safe to repeat: the backup keeps the same words until the next step saves new ones, so calls
// that return early without clearing the flag do no harm. A size already negated by finish read
// stays negative in the table, and a later release walk frees that slot.
void rollBackReader(REDAConcurrentQueue *q) {
  REDAConcurrentQueueStateBlock *s = q->_state;
  const REDAConcurrentQueueStateBlock *b = q->_backup;
  if (load(s->readerStep) == 0) {
    return;
  }
  store(s->bytesReleased, load(b->bytesReleased));
  store(s->releaseOffset, load(b->releaseOffset));
  store(s->readOffset, load(b->readOffset));
  store(s->releaseIndex, load(b->releaseIndex));
  store(s->readIndex, load(b->readIndex));
  store(s->reserved, load(b->reserved));
  store(s->finishSlot, load(b->finishSlot));
  store(s->finishEntrySize, load(b->finishEntrySize));
  store(s->finishEntryOwner, load(b->finishEntryOwner));
}

// A reader step saves every reader word, not only those it changes: the roll-back restores them
// all, and a word saved by an older step would undo that step too.
void saveReaderWords(REDAConcurrentQueue *q) {
  // Reader calls roll back before they save. If a flag is still up from a dead step, the state
  // words then equal the backup, and saving them again cannot spoil it even if this process dies
  // halfway.
  const REDAConcurrentQueueStateBlock *s = q->_state;
  REDAConcurrentQueueStateBlock *b = q->_backup;
  store(b->bytesReleased, load(s->bytesReleased));
  store(b->releaseOffset, load(s->releaseOffset));
  store(b->readOffset, load(s->readOffset));
  store(b->releaseIndex, load(s->releaseIndex));
  store(b->readIndex, load(s->readIndex));
  store(b->reserved, load(s->reserved));
}

// The reader found words that no sound queue holds. Everything queued is dropped: the reader's
// words are set to the writers' current position, so that the next message written is the next
// one read. When the writers' own words are damaged too, the whole state starts again from 0.
void resynchronize(REDAConcurrentQueue *q, const char *method, const char *step, const char *what) {
  REDAConcurrentQueueStateBlock *s = q->_state;
  REDAConcurrentQueueStateBlock *b = q->_backup;
  uint32_t writeIndex = load(s->writeIndex);
  uint32_t writeOffset = load(s->writeOffset);
  uint32_t reserved = load(s->bytesReserved);
  // Only positions can be judged here. A byte total has no invalid value, so it is taken as it
  // stands when the positions are sound.
  bool writerSound = isSlot(q, writeIndex) && isDataOffset(q, writeOffset);
  logFailure(method, "%s. Damaged queue state (%s): queued messages dropped%s.\n", step, what,
             writerSound ? "" : ", queue reinitialized");
  if (!writerSound) {
    writeIndex = 0;
    writeOffset = 0;
    reserved = 0;
    // The backup is zeroed along with the live words, so that a writer roll-back cannot bring the
    // damaged positions back.
    store(b->bytesReserved, 0u);
    store(b->writeOffset, 0u);
    store(b->writeIndex, 0u);
    store(s->bytesReserved, 0u);
    store(s->writeOffset, 0u);
    store(s->writeIndex, 0u);
    store(s->writerStep, 0u);
  }
  // Setting the released total to the reserved one makes the bytes in use 0, and equal release,
  // read and write indices make the queue empty. Loans end here as well: a later finish read of
  // such a slot is reported as not on loan.
  store(s->bytesReleased, reserved);
  store(s->releaseOffset, writeOffset);
  store(s->readOffset, writeOffset);
  store(s->releaseIndex, writeIndex);
  store(s->readIndex, writeIndex);
  store(s->reserved, 0u);
  // The new positions are saved before the flag is cleared. This function may run inside a finish
  // read whose flag is up, and a roll-back afterwards must not restore the words from before the
  // repair.
  saveReaderWords(q);
  store(s->readerStep, 0u);
}

}  // namespace

// A result above INT32_MAX is clamped rather than wrapped to a negative size.
int32_t REDAConcurrentQueue_getOverhead(int32_t messageSizeMax, int32_t messageCountMax) {
  int64_t overhead = overheadOf(messageSizeMax, messageCountMax);
  return overhead > INT32_MAX ? INT32_MAX : static_cast<int32_t>(overhead);
}

// The memory size that leaves dataBytes for messages: with sizes 100 and 4 and 664 data bytes it
// is 336 + 664 = 1000. Clamped to INT32_MAX on overflow, so that value does not promise enough
// room.
int32_t REDAConcurrentQueue_getSizeNeeded(int32_t messageSizeMax, int32_t messageCountMax, int32_t dataBytes) {
  int64_t size = overheadOf(messageSizeMax, messageCountMax) + dataBytes;
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

// A negative messageCountMax asks for a version 1 queue of that many messages: -10 gives version 1
// with 10 messages, 10 gives version 2. Existing content of the memory is overwritten, so nobody
// may still be using a queue there. Returns 0 on failure.
int REDAConcurrentQueue_create(REDAConcurrentQueue *q, int32_t messageCountMax, int32_t messageSizeMax,
                               void *memAddress, int32_t memAddressNumBytes) {
  const char *const METHOD = "REDAConcurrentQueue_create";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, q == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, memAddress == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, messageSizeMax <= 0, return 0);
  // Negated in 64 bits because INT32_MIN has no positive 32-bit twin; it becomes 2147483648 and
  // the next check refuses it.
  int64_t countMax = messageCountMax < 0 ? -static_cast<int64_t>(messageCountMax) : messageCountMax;
  QUEUE_PRECONDITION(METHOD, countMax <= 0 || countMax > INT32_MAX, "messageCountMax <= 0", return 0);
  int64_t concurrentQueueOverhead = overheadOf(messageSizeMax, countMax);
  // The comparison is strict: memory equal to the overhead would leave no byte for messages.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, memAddressNumBytes <= concurrentQueueOverhead, return 0);
  QUEUE_PRECONDITION(METHOD,
                     reinterpret_cast<uintptr_t>(memAddress) % sizeof(REDAConcurrentQueueStructToDetermineAlignment) != 0,
                     "!((((QEX_UINT32)(memAddress)) % (sizeof(struct REDAConcurrentQueueStructToDetermineAlignment))) "
                     "== 0)",
                     return 0);

  char *base = static_cast<char *>(memAddress);
  int64_t tableBytes = 8 * (countMax + 1);
  int64_t dataOffset = REDA_CONCURRENT_QUEUE_TABLE_OFFSET + tableBytes;
  auto *header = reinterpret_cast<REDAConcurrentQueueHeader *>(base);
  // The signature is written last, so that an attach racing with the creation sees no queue
  // rather than half a header.
  store(header->signature[0], uint8_t{0});
  store(header->signature[1], uint8_t{0});
  // Starts at byte 2 to leave the signature, just cleared with atomic stores, out of this plain
  // write.
  std::memset(base + 2, 0, sizeof(REDAConcurrentQueueHeader) - 2);
  header->majorVersion = messageCountMax < 0 ? REDA_CONCURRENT_QUEUE_MAJOR_VERSION_1 : REDA_CONCURRENT_QUEUE_MAJOR_VERSION_2;
  header->byteOrderMark = 0;
  header->dataSize = static_cast<uint32_t>(memAddressNumBytes - dataOffset);
  header->stateOffset = REDA_CONCURRENT_QUEUE_STATE_OFFSET;
  header->backupOffset = REDA_CONCURRENT_QUEUE_BACKUP_OFFSET;
  header->tableOffset = REDA_CONCURRENT_QUEUE_TABLE_OFFSET;
  header->dataOffset = static_cast<uint32_t>(dataOffset);
  header->intSize = sizeof(int32_t);
  // The byte budget of start write, smaller than dataSize. With 1000 bytes of memory and an
  // overhead of 336 it is 664; the rest of the data area absorbs padding and the gap left when a
  // message wraps to 0. Attach recomputes this value and refuses a header that disagrees.
  header->maxBytesForData = static_cast<int32_t>(memAddressNumBytes - concurrentQueueOverhead);
  header->messageSizeMax = messageSizeMax;
  header->messageCountMax = static_cast<int32_t>(countMax);
  // Clears everything from the state block to the end of the table. Zero indices and totals are an
  // empty queue, and zero step flags mean there is nothing to roll back.
  std::memset(base + REDA_CONCURRENT_QUEUE_STATE_OFFSET, 0,
              static_cast<size_t>(REDA_CONCURRENT_QUEUE_TABLE_OFFSET - REDA_CONCURRENT_QUEUE_STATE_OFFSET + tableBytes));
  store(header->signature[0], REDA_CONCURRENT_QUEUE_SIGNATURE_C);
  store(header->signature[1], REDA_CONCURRENT_QUEUE_SIGNATURE_Q);
  // The creator's handle is filled by the same path as everyone else's, so the header just written
  // also goes through attach's checks.
  return REDAConcurrentQueue_attach(q, memAddress, memAddressNumBytes);
}

// The handle is written only after the last check, so a failed attach leaves it as it was. The
// memory may be larger than the queue but not smaller, and it must stay mapped while the handle is
// used, since the handle keeps pointers into it.
int REDAConcurrentQueue_attach(REDAConcurrentQueue *q, void *memAddress, int32_t memAddressNumBytes) {
  const char *const METHOD = "REDAConcurrentQueue_attach";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, q == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, memAddress == ((void *)0), return 0);
  QUEUE_PRECONDITION(METHOD,
                     reinterpret_cast<uintptr_t>(memAddress) % sizeof(REDAConcurrentQueueStructToDetermineAlignment) != 0,
                     "!((((QEX_UINT32)(memAddress)) % (sizeof(struct REDAConcurrentQueueStructToDetermineAlignment))) "
                     "== 0)",
                     return 0);
  // The cast keeps the comparison signed. Against an unsigned sizeof, a negative byte count would
  // turn into a huge one and pass.
  if (memAddressNumBytes < static_cast<int32_t>(sizeof(REDAConcurrentQueueHeader))) {
    logFailure(METHOD, "attach. Queue of %d bytes of memory has no room for its header.\n", memAddressNumBytes);
    return 0;
  }
  // Another process may rewrite the header at any time: it is read once into a copy, and only the
  // checked copy fills the handle.
  REDAConcurrentQueueHeader h = readHeader(static_cast<const REDAConcurrentQueueHeader *>(memAddress));
  if (!checkSignature(METHOD, h)) {
    return 0;
  }
  // Create writes a byte order mark of 0, so any other value, or another integer size, means the
  // words cannot be used as they stand.
  if (h.byteOrderMark != 0 || h.intSize != sizeof(int32_t)) {
    logFailure(METHOD, "attach. Incompatible integer representation. Queue uses %d bytes attaching program uses %d bytes\n",
               static_cast<int32_t>(h.intSize),
               h.byteOrderMark != 0 ? static_cast<int32_t>(__builtin_bswap32(h.intSize))
                                    : static_cast<int32_t>(sizeof(int32_t)));
    return 0;
  }

  // The header comes from another process: it must describe a queue that lies inside this
  // process's memory and that create could have made.
  int64_t countMax = h.messageCountMax;
  int64_t sizeMax = h.messageSizeMax;
  // The count is bounded before it enters the arithmetic below, and the offsets must be exactly
  // those create computes. This is what later allows the handle's pointers to be used without
  // further range checks.
  bool sound = countMax >= 1 && countMax <= (INT32_MAX - 168) / 15 && sizeMax >= 1 &&
               h.stateOffset == static_cast<uint32_t>(REDA_CONCURRENT_QUEUE_STATE_OFFSET) &&
               h.backupOffset == static_cast<uint32_t>(REDA_CONCURRENT_QUEUE_BACKUP_OFFSET) &&
               h.tableOffset == static_cast<uint32_t>(REDA_CONCURRENT_QUEUE_TABLE_OFFSET) &&
               h.dataOffset == REDA_CONCURRENT_QUEUE_TABLE_OFFSET + 8 * (countMax + 1);
  // Summed in 64 bits, since dataSize is a full unsigned word and could carry the total past 32
  // bits.
  int64_t queueBytes = static_cast<int64_t>(h.dataOffset) + h.dataSize;
  if (sound) {
    int64_t overhead = overheadOf(sizeMax, countMax);
    // Repeats create's arithmetic: 1000 queue bytes with an overhead of 336 must state 664. The
    // strict comparison also guarantees a budget above 0.
    sound = overhead < queueBytes && h.maxBytesForData == queueBytes - overhead;
  }
  if (!sound) {
    logFailure(METHOD, "attach. Inconsistent queue header.\n");
    return 0;
  }
  if (queueBytes > memAddressNumBytes) {
    logFailure(METHOD, "attach. Queue of %lld bytes does not fit in %d bytes of memory.\n",
               static_cast<long long>(queueBytes), memAddressNumBytes);
    return 0;
  }

  char *base = static_cast<char *>(memAddress);
  q->_desc._maxBytesForData = h.maxBytesForData;
  q->_desc._messageSizeMax = h.messageSizeMax;
  q->_desc._messageCountMax = h.messageCountMax;
  q->_sharedBase = base;
  q->_byteSwapped = 0;
  q->_majorVersion = h.majorVersion;
  q->_state = reinterpret_cast<REDAConcurrentQueueStateBlock *>(base + h.stateOffset);
  q->_backup = reinterpret_cast<REDAConcurrentQueueStateBlock *>(base + h.backupOffset);
  q->_table = reinterpret_cast<REDAConcurrentQueueEntry *>(base + h.tableOffset);
  q->_data = base + h.dataOffset;
  q->_dataSize = static_cast<int32_t>(h.dataSize);
  // Both casts are in range because queueBytes was found to be no larger than the 32-bit memory
  // size.
  q->_memSize = static_cast<int32_t>(queueBytes);
  return 1;
}

// Ends the local handle only; the shared memory and other handles are untouched. On a queue that
// has been unlinked the signature check fails, 0 is returned and the handle stays filled.
int REDAConcurrentQueue_detach(REDAConcurrentQueue *q) {
  const char *const METHOD = "REDAConcurrentQueue_detach";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, q == ((void *)0) || q->_sharedBase == ((void *)0), return 0);
  if (!checkSignature(METHOD, readHeader(headerOf(q)))) {
    return 0;
  }
  // Leaves null pointers, which the preconditions of a second detach and of the start calls catch.
  std::memset(q, 0, sizeof *q);
  return 1;
}

// Marks the queue so that later attach, detach and unlink calls fail. Handles already attached,
// this one included, go on working, because reading and writing do not look at the signature.
int REDAConcurrentQueue_unlink(REDAConcurrentQueue *q) {
  const char *const METHOD = "REDAConcurrentQueue_unlink";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, q == ((void *)0) || q->_sharedBase == ((void *)0), return 0);
  REDAConcurrentQueueHeader *header = headerOf(q);
  if (!checkSignature(METHOD, readHeader(header))) {
    return 0;
  }
  store(header->signature[0], REDA_CONCURRENT_QUEUE_SIGNATURE_UNLINKED);
  return 1;
}

// Reserves a slot and space without making the message readable. On success finishedHandle is the
// slot to pass to a finish write and whereTo is where the caller puts the bytes. It returns 0 for
// a full queue as well as for bad arguments or damaged state; the full queue is the one case that
// logs nothing.
int REDAConcurrentQueue_startWriteEA(REDAConcurrentQueue *q, int32_t *finishedHandle, char **whereTo,
                                     int32_t msgSize, int32_t owner) {
  const char *const METHOD = "REDAConcurrentQueue_startWriteEA";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD,
                      q == ((void *)0) || q->_state == ((void *)0) || finishedHandle == ((void *)0) ||
                          whereTo == ((void *)0),
                      return 0);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, msgSize > q->_desc._messageSizeMax, return 0);
  // A message of no bytes would look like no message to the reader and stop it for good.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, msgSize <= 0, return 0);

  REDAConcurrentQueueStateBlock *s = q->_state;
  REDAConcurrentQueueStateBlock *b = q->_backup;
  rollBackWriter(q);

  uint32_t writeIndex = load(s->writeIndex);
  uint32_t releaseIndex = load(s->releaseIndex);
  uint32_t writeOffset = load(s->writeOffset);
  // These words are about to address the table and the data area. The writer only reports damage;
  // the repair is left to the reader's calls.
  if (!isSlot(q, writeIndex) || !isSlot(q, releaseIndex) || !isDataOffset(q, writeOffset)) {
    logFailure(METHOD, "startWrite. Damaged queue state (write slot %u, release slot %u, write offset %u).\n",
               writeIndex, releaseIndex, writeOffset);
    return 0;
  }
  uint32_t next = nextSlot(q, writeIndex);
  uint32_t reserved = load(s->bytesReserved);
  // One slot stays unused, because equal indices already mean an empty queue. The bytes must fit
  // too: with 600 of 664 in use, 64 bytes are accepted and 65 refused. The subtraction is signed
  // and 64-bit, so a usage above the budget gives a negative room instead of a huge one.
  if (next == releaseIndex ||
      static_cast<int64_t>(q->_desc._maxBytesForData) - static_cast<int64_t>(bytesInUse(q)) < msgSize) {
    return 0;
  }
  uint32_t offset = placeMessage(q, writeOffset, msgSize);

  // Saved before the flag goes up. If a rolled-back step left the flag raised, these stores repeat
  // what the backup already holds, so dying among them is harmless.
  store(b->bytesReserved, reserved);
  store(b->writeOffset, writeOffset);
  store(b->writeIndex, writeIndex);
  store(s->writerStep, 1u);

  store(s->bytesReserved, reserved + static_cast<uint32_t>(msgSize));
  store(q->_table[writeIndex].owner, owner);
  // A negative size marks the slot as reserved but not finished. It must be in place before
  // writeIndex moves, or the reader could take the slot's old size for a message. Reserving 100
  // bytes in slot 2 at offset 48 stores -100, moves writeOffset from 48 to 152 and writeIndex from
  // 2 to 3.
  store(q->_table[writeIndex].size, -msgSize);
  store(s->writeOffset, static_cast<uint32_t>(roundUp8(static_cast<int64_t>(offset) + msgSize)));
  store(s->writeIndex, next);

  // Completes the step: from here on a roll-back no longer undoes the reservation.
  store(s->writerStep, 0u);
  *finishedHandle = static_cast<int32_t>(writeIndex);
  *whereTo = q->_data + offset;
  return 1;
}

// Publishes a reserved message. Messages may be finished in any order, but the reader waits at the
// oldest unfinished one. msgSize has to be the reserved size, which is not checked: offsets are
// recomputed from sizes, so 100 bytes reserved at offset 0 and finished as 40 would send the
// reader to 40 while the next message lies at 104.
int REDAConcurrentQueue_finishWriteEA(REDAConcurrentQueue *q, int32_t finishedHandle, int32_t msgSize) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAConcurrentQueue_finishWriteEA",
                      q == ((void *)0) || finishedHandle < 0 || finishedHandle > q->_desc._messageCountMax ||
                          msgSize <= 0 || msgSize > q->_desc._messageSizeMax,
                      return 0);
  REDAConcurrentQueueEntry *entry = &q->_table[finishedHandle];
  // The owner is cleared before the size is stored. Once the size is positive the reader may put
  // its own owner here, and a later clear would wipe it out.
  store(entry->owner, 0);
  // The size goes last: it publishes the message's bytes to the reader.
  store(entry->size, msgSize);
  return 1;
}

// Finishes the message only if owner still holds the entry, so when two parties compete for it
// only one succeeds. The loser gets 0 and leaves the size alone. Since finishing sets the owner
// word to 0, an owner of 0 cannot tell a pending entry from a finished one.
int REDAConcurrentQueue_finishWriteOfOwnerEA(REDAConcurrentQueue *q, int32_t finishedHandle, int32_t msgSize,
                                             int32_t owner) {
  // The size is not checked here: a skip stores the size the entry was reserved with, which may be
  // damaged, and the reader checks every size it reads.
  QEXLog_precondition(REDALog_g_module, SUB, "REDAConcurrentQueue_finishWriteOfOwnerEA",
                      q == ((void *)0) || finishedHandle < 0 || finishedHandle > q->_desc._messageCountMax,
                      return 0);
  REDAConcurrentQueueEntry *entry = &q->_table[finishedHandle];
  int32_t expected = owner;
  if (!std::atomic_ref<int32_t>(entry->owner).compare_exchange_strong(expected, 0, std::memory_order_acq_rel,
                                                                      std::memory_order_acquire)) {
    return 0;
  }
  // The size goes last: it publishes the message's bytes to the reader.
  store(entry->size, msgSize);
  return 1;
}

// Takes over an entry in one atomic step, for example one whose writer seems dead. After success
// the previous owner's finishWriteOfOwnerEA returns 0; if that owner finished first, this call
// returns 0 instead.
int REDAConcurrentQueue_replaceOwnerEA(REDAConcurrentQueue *q, int32_t finishedHandle, int32_t owner,
                                       int32_t newOwner) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAConcurrentQueue_replaceOwnerEA",
                      q == ((void *)0) || finishedHandle < 0 || finishedHandle > q->_desc._messageCountMax,
                      return 0);
  int32_t expected = owner;
  return std::atomic_ref<int32_t>(q->_table[finishedHandle].owner)
                 .compare_exchange_strong(expected, newOwner, std::memory_order_acq_rel, std::memory_order_acquire)
             ? 1
             : 0;
}

// Lends out the oldest message in place, without copying, and returns its size, or 0 when nothing
// can be read. whereFrom stays valid until finish read is called with the returned handle. As
// readIndex moves on at once, several messages can be on loan together.
int32_t REDAConcurrentQueue_startReadEA(REDAConcurrentQueue *q, int32_t *finishedHandle, char **whereFrom,
                                        int32_t owner) {
  const char *const METHOD = "REDAConcurrentQueue_startReadEA";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD,
                      q == ((void *)0) || q->_state == ((void *)0) || finishedHandle == ((void *)0) ||
                          whereFrom == ((void *)0),
                      return 0);
  REDAConcurrentQueueStateBlock *s = q->_state;
  rollBackReader(q);

  uint32_t readIndex = load(s->readIndex);
  uint32_t writeIndex = load(s->writeIndex);
  uint32_t readOffset = load(s->readOffset);
  // Every index and offset is checked here, also those this step does not use: a damaged word of
  // the writers' is repaired only by the reader, and an empty queue has no other reader step.
  if (!isSlot(q, readIndex) || !isSlot(q, writeIndex) || !isSlot(q, load(s->releaseIndex)) ||
      !isDataOffset(q, readOffset) || !isDataOffset(q, load(s->writeOffset)) ||
      !isDataOffset(q, load(s->releaseOffset))) {
    resynchronize(q, METHOD, "startRead", "slot index or data offset");
    return 0;
  }
  if (readIndex == writeIndex) {
    return 0;
  }
  REDAConcurrentQueueEntry *entry = &q->_table[readIndex];
  int32_t size = load(entry->size);
  // The oldest message is still being written. Later ones are not tried even if they are finished,
  // which keeps messages in the order they were reserved.
  if (size < 0) {
    return 0;
  }
  // Start write puts a nonzero size in the slot before queueing it, so a 0 here can only be
  // damage.
  if (size == 0 || size > q->_desc._messageSizeMax) {
    resynchronize(q, METHOD, "startRead", "message size");
    return 0;
  }
  uint32_t offset = placeMessage(q, readOffset, size);
  // The wrap rule does not bound the end of a message by the data area for every version and size,
  // so the end is checked before a pointer is handed out.
  if (static_cast<int64_t>(offset) + size > q->_dataSize) {
    resynchronize(q, METHOD, "startRead", "message offset");
    return 0;
  }

  saveReaderWords(q);
  store(s->readerStep, 1u);

  store(entry->owner, owner);
  // Rounded as the writer rounds it, so the reader's next offset matches the place where the
  // writer went on.
  store(s->readOffset, static_cast<uint32_t>(roundUp8(static_cast<int64_t>(offset) + size)));
  store(s->readIndex, nextSlot(q, readIndex));

  store(s->readerStep, 0u);
  *finishedHandle = static_cast<int32_t>(readIndex);
  *whereFrom = q->_data + offset;
  return size;
}

// Ends one loan and frees space, possibly for several messages. Loans may be ended in any order.
// Bytes become available to writers only when the loans before them have ended as well.
void REDAConcurrentQueue_finishReadEA(REDAConcurrentQueue *q, int32_t finishedHandle) {
  const char *const METHOD = "REDAConcurrentQueue_finishReadEA";
  QUEUE_PRECONDITION(METHOD,
                     q == ((void *)0) || q->_state == ((void *)0) || finishedHandle < 0 ||
                         finishedHandle > q->_desc._messageCountMax,
                     "q==((void *)0) || finishedHandle < 0 || finishedHandle > q->_desc._messageCountMax", return);
  REDAConcurrentQueueStateBlock *s = q->_state;
  REDAConcurrentQueueStateBlock *b = q->_backup;
  rollBackReader(q);

  uint32_t releaseIndex = load(s->releaseIndex);
  uint32_t readIndex = load(s->readIndex);
  uint32_t releaseOffset = load(s->releaseOffset);
  if (!isSlot(q, releaseIndex) || !isSlot(q, readIndex) || !isDataOffset(q, releaseOffset)) {
    resynchronize(q, METHOD, "finishRead", "slot index or data offset");
    return;
  }
  // Only a slot between the release index and the read index is on loan. One finished already
  // (twice finished, or by a reader step that was rolled back) is only released.
  uint32_t slots = static_cast<uint32_t>(q->_desc._messageCountMax) + 1;
  uint32_t slot = static_cast<uint32_t>(finishedHandle);
  // Distances are taken round the ring from releaseIndex. With 5 slots, release 4 and read 2, the
  // count is 3 and slots 4, 0 and 1 are on loan. Handle 1 gives position 2 and is accepted; handle
  // 3 gives position 4 and is refused. Adding slots before subtracting keeps the unsigned values
  // from going below 0.
  uint32_t loanPosition = (slot + slots - releaseIndex) % slots;
  uint32_t loanCount = (readIndex + slots - releaseIndex) % slots;
  if (loanPosition >= loanCount) {
    logFailure(METHOD, "finishRead. Slot %d is not on loan.\n", finishedHandle);
    return;
  }
  REDAConcurrentQueueEntry *entry = &q->_table[slot];
  int32_t entrySize = load(entry->size);

  saveReaderWords(q);
  store(b->finishSlot, slot);
  store(b->finishEntrySize, static_cast<uint32_t>(entrySize));
  store(b->finishEntryOwner, static_cast<uint32_t>(load(entry->owner)));
  store(s->readerStep, 1u);

  // A negative size now means finished by the reader. The test matters on a second finish:
  // negating again would make the size positive and put the slot back on loan.
  if (entrySize > 0) {
    store(entry->owner, 0);
    store(entry->size, -entrySize);
  }

  // Release every finished message at the front; one still on loan stops the walk, so messages
  // finished out of order are released together with the older ones.
  uint32_t released = load(s->bytesReleased);
  // With loans of 40, 100 and 24 bytes, finishing the 100 first stores -100 and stops at once at
  // the 40. Finishing the 40 then releases both, adds 140 to the total and stops at the 24. Slots
  // from readIndex on are not visited, because a negative size there means still being written.
  while (releaseIndex != readIndex) {
    int32_t size = load(q->_table[releaseIndex].size);
    if (size > 0) {
      break;
    }
    int32_t n = magnitude(size);
    uint32_t offset = placeMessage(q, releaseOffset, n);
    // A damaged size would send the release offset astray for all later messages, so the queue is
    // resynchronized instead. That call also lowers the step flag.
    if (n == 0 || n > q->_desc._messageSizeMax || static_cast<int64_t>(offset) + n > q->_dataSize) {
      resynchronize(q, METHOD, "finishRead", "finished message size");
      return;
    }
    releaseOffset = static_cast<uint32_t>(roundUp8(static_cast<int64_t>(offset) + n));
    releaseIndex = nextSlot(q, releaseIndex);
    // Adds the plain size, as start write did when reserving; counting the padding here would make
    // the two totals drift apart.
    released += static_cast<uint32_t>(n);
  }
  // The walk worked on local copies, so writers see the new release position only now, after the
  // sizes have been checked.
  store(s->bytesReleased, released);
  store(s->releaseOffset, releaseOffset);
  store(s->releaseIndex, releaseIndex);

  store(s->readerStep, 0u);
}

// Empties the queue from the reader side. It also ends loans still held by callers, whose message
// pointers must not be used afterwards. It stops at a message still being written, so the queue is
// not necessarily empty on return. With 4 messages at most, it runs for no more than 10 rounds.
void REDAConcurrentQueue_flushReadEA(REDAConcurrentQueue *q, int32_t owner) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAConcurrentQueue_flushReadEA",
                      q == ((void *)0) || q->_state == ((void *)0), return);
  rollBackReader(q);
  // Bounded: writers may go on writing while the queue is flushed. Each round ends a loan or
  // discards a message, and the queue holds at most messageCountMax of each.
  int64_t rounds = 2 * (static_cast<int64_t>(q->_desc._messageCountMax) + 1);
  for (int64_t i = 0; i < rounds; ++i) {
    REDAConcurrentQueueInfo info;
    if (!REDAConcurrentQueue_getInfoEA(q, &info)) {
      return;
    }
    // Loans come first, because they lie in front of unread messages and hold back the release of
    // whatever is discarded behind them.
    if (info.releaseOnLoan) {
      REDAConcurrentQueue_finishReadEA(q, info.releaseIndex);
    } else if (info.readReady) {
      int32_t handle = -1;
      char *message = nullptr;
      // No message despite readReady means the state was found damaged and has been
      // resynchronized, which already dropped the queued messages.
      if (REDAConcurrentQueue_startReadEA(q, &handle, &message, owner) <= 0) {
        return;
      }
      REDAConcurrentQueue_finishReadEA(q, handle);
    } else {
      return;
    }
  }
}

// Takes a snapshot of the read and release positions. It is not a pure query: it rolls back a
// half-done reader step and may resynchronize, so it has to be serialized with the other reader
// calls.
int REDAConcurrentQueue_getInfoEA(REDAConcurrentQueue *q, REDAConcurrentQueueInfo *info) {
  const char *const METHOD = "REDAConcurrentQueue_getInfoEA";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD,
                      q == ((void *)0) || q->_state == ((void *)0) || info == ((void *)0), return 0);
  REDAConcurrentQueueStateBlock *s = q->_state;
  rollBackReader(q);
  uint32_t releaseIndex = load(s->releaseIndex);
  uint32_t readIndex = load(s->readIndex);
  uint32_t writeIndex = load(s->writeIndex);
  if (!isSlot(q, releaseIndex) || !isSlot(q, readIndex) || !isSlot(q, writeIndex)) {
    resynchronize(q, METHOD, "getInfo", "slot index");
    // Reloaded because the repair moved the indices; the local copies may still be out of range
    // for the table.
    releaseIndex = load(s->releaseIndex);
    readIndex = load(s->readIndex);
    writeIndex = load(s->writeIndex);
  }
  std::memset(info, 0, sizeof *info);
  info->bytesReserved = load(s->bytesReserved);
  info->bytesReleased = load(s->bytesReleased);
  // An index of -1 tells that there is no message at that position; the zeroed fields beside it
  // then carry no information.
  info->readIndex = -1;
  info->releaseIndex = -1;
  if (readIndex != writeIndex) {
    int32_t size = load(q->_table[readIndex].size);
    info->readReady = size > 0;
    info->readBeingWritten = size <= 0;
    // The sign has gone into the two flags above, so the size is reported as a positive number:
    // -100 becomes readBeingWritten with readSize 100.
    info->readSize = magnitude(size);
    info->readIndex = static_cast<int32_t>(readIndex);
    info->readOwner = load(q->_table[readIndex].owner);
  }
  if (releaseIndex != readIndex) {
    info->releaseOnLoan = 1;
    // The size may be negative here as well, when the slot was finished but not released because
    // its finish step was rolled back. It still counts as on loan, so flush finishes it once more
    // and thereby frees it.
    info->releaseSize = magnitude(load(q->_table[releaseIndex].size));
    info->releaseIndex = static_cast<int32_t>(releaseIndex);
    info->releaseOwner = load(q->_table[releaseIndex].owner);
  }
  return 1;
}

// Compares two snapshots taken some time apart by the caller. An unfinished message at the same
// slot is not enough, as the ring may have come round to that slot; an unchanged released total
// rules this out in practice. Slot 5 with 4096 released bytes in both gives 1, but 0 if the total
// has grown to 5096. A merely slow writer gives 1 too, so the interval decides what the answer is
// worth.
int REDAConcurrentQueue_isWriterStalled(const REDAConcurrentQueue *q, const REDAConcurrentQueueInfo *previous,
                                        const REDAConcurrentQueueInfo *current) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAConcurrentQueue_isWriterStalled",
                      q == ((void *)0) || previous == ((void *)0) || current == ((void *)0), return 0);
  return current->readBeingWritten && current->bytesReleased == previous->bytesReleased &&
                 current->readIndex == previous->readIndex
             ? 1
             : 0;
}

// The same comparison at the release position: the oldest loan has not ended between the
// snapshots. Loans finished behind it do not change the answer, because they release nothing until
// it ends.
int REDAConcurrentQueue_isReaderStalled(const REDAConcurrentQueue *q, const REDAConcurrentQueueInfo *previous,
                                        const REDAConcurrentQueueInfo *current) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAConcurrentQueue_isReaderStalled",
                      q == ((void *)0) || previous == ((void *)0) || current == ((void *)0), return 0);
  return current->releaseOnLoan && current->bytesReleased == previous->bytesReleased &&
                 current->releaseIndex == previous->releaseIndex
             ? 1
             : 0;
}

// Prints one line for each slot, starting at releaseIndex. It changes nothing in the queue, not
// even to roll back, so beside running writers or readers the words may come from different
// moments.
void REDAConcurrentQueue_print(const REDAConcurrentQueue *q, FILE *file) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAConcurrentQueue_print",
                      q == ((void *)0) || q->_state == ((void *)0) || file == ((void *)0), return);
  const REDAConcurrentQueueStateBlock *s = q->_state;
  uint32_t used = bytesInUse(q);
  std::fprintf(file,
               "REDAConcurrentQueue: messageCountMax=%d, messageSizeMax=%d, maxBytesForData=%d (%d avail) Total "
               "written/read=%d/%d\n",
               q->_desc._messageCountMax, q->_desc._messageSizeMax, q->_desc._maxBytesForData,
               static_cast<int32_t>(static_cast<uint32_t>(q->_desc._maxBytesForData) - used),
               static_cast<int32_t>(load(s->bytesReserved)), static_cast<int32_t>(load(s->bytesReleased)));
  uint32_t releaseIndex = load(s->releaseIndex);
  uint32_t readIndex = load(s->readIndex);
  uint32_t writeIndex = load(s->writeIndex);
  uint32_t offset = load(s->releaseOffset);
  if (!isSlot(q, releaseIndex) || !isSlot(q, readIndex) || !isSlot(q, writeIndex) || !isDataOffset(q, offset)) {
    return;
  }
  char mark = 'R';
  uint32_t slot = releaseIndex;
  do {
    // R marks slots read but not released, W queued ones and E empty ones. With 4 slots, release
    // 1, read 2 and write 3, the lines are R 1, W 2, E 3 and E 0. The write test comes second so
    // that an empty queue, where the indices are equal, shows only E.
    if (slot == readIndex && mark == 'R') {
      mark = 'W';
    }
    if (slot == writeIndex) {
      mark = 'E';
    }
    if (mark == 'E') {
      std::fprintf(file, "%c %4d:\n", mark, static_cast<int32_t>(slot));
    } else {
      // Printed with its sign, which tells the slot's state: a negative R slot is finished but
      // waits for an older loan, a negative W slot is still being written.
      int32_t sizeWord = load(q->_table[slot].size);
      int32_t n = magnitude(sizeWord);
      if (n > q->_desc._messageSizeMax) {
        return;
      }
      uint32_t at = placeMessage(q, offset, n);
      char shown[6];
      for (int i = 0; i < 6; ++i) {
        // Bytes beyond the message or the data area are shown as blanks, and unprintable ones as
        // dots. The unsigned char matters: isprint is undefined for a negative char value.
        unsigned char c = static_cast<int64_t>(at) + i < q->_dataSize && i < n
                              ? static_cast<unsigned char>(q->_data[at + static_cast<uint32_t>(i)])
                              : ' ';
        shown[i] = std::isprint(c) ? static_cast<char>(c) : '.';
      }
      std::fprintf(file, "%c %4d: %8d Bytes@ %8d= %c%c%c%c%c%c...\n", mark, static_cast<int32_t>(slot), sizeWord,
                   static_cast<int32_t>(at), shown[0], shown[1], shown[2], shown[3], shown[4], shown[5]);
      offset = static_cast<uint32_t>(roundUp8(static_cast<int64_t>(at) + n));
    }
    // The test stands at the end of the loop because the walk starts and stops at the same slot;
    // tested at the top, it would print nothing.
    slot = nextSlot(q, slot);
  } while (slot != releaseIndex);
}
