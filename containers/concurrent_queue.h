// A bounded queue of variable-size messages laid out entirely in memory the caller provides: a
// shared-memory segment where writers of several processes meet one reading process, or ordinary
// heap memory.
//
// A writer reserves a slot and room for its message (startWrite, the only writer step that needs
// the writers' lock), copies the message in place without any lock, and makes it visible with
// finishWrite. The reader lends complete messages in order (startRead), works on them in place and
// gives them back (finishRead), possibly out of order: the room of a message is released once every
// older message has been given back.
//
// Every change of the shared state is journaled: a step first saves the words it is about to
// change and raises its side's step flag, so that the next step of that side, finding the flag
// raised by a process that died inside a step, restores the saved words before working.
//
// The memory is written by other processes, so nothing read from it is trusted: attach checks the
// header against the memory's size, the writer checks its indices and offsets before it writes,
// and the reader checks every index, offset and size before it uses it. A reader that finds the
// state damaged logs it and drops everything queued (the writers' own words are kept when they are
// sound), so that the queue works again from its writers' current position.
//
// Shared layout (32-bit words in the creator's byte order, memory on a 4-byte boundary):
//   0   header (48 bytes, REDAConcurrentQueueHeader)
//   48  state block (56 bytes, REDAConcurrentQueueStateBlock)
//   104 backup block: the same words, saved by the step in progress
//   160 message table: messageCountMax + 1 entries of 8 bytes (REDAConcurrentQueueEntry)
//   168 + 8 x messageCountMax: the data area
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/log.h"

// Submodule bit of the concurrent queue in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_CONCURRENT_QUEUE = 0x20;

// The unit of the alignment the queue's memory must have.
struct REDAConcurrentQueueStructToDetermineAlignment {
  uint32_t word;
};

// Signature bytes and versions.
constexpr uint8_t REDA_CONCURRENT_QUEUE_SIGNATURE_C = 0x43;         // 'C'
constexpr uint8_t REDA_CONCURRENT_QUEUE_SIGNATURE_Q = 0x51;         // 'Q'
constexpr uint8_t REDA_CONCURRENT_QUEUE_SIGNATURE_UNLINKED = 0x44;  // 'D', then 'Q'
constexpr uint8_t REDA_CONCURRENT_QUEUE_MAJOR_VERSION_1 = 1;
constexpr uint8_t REDA_CONCURRENT_QUEUE_MAJOR_VERSION_2 = 2;

// The shared header at offset 0.
struct REDAConcurrentQueueHeader {
  uint8_t signature[2];     // 'C','Q'; 'D','Q' once unlinked
  uint8_t majorVersion;     // 1 or 2: selects the wrap rule
  uint8_t reserved0;
  uint32_t byteOrderMark;   // 0
  uint32_t dataSize;        // bytes of the data area
  uint32_t stateOffset;     // 48
  uint32_t backupOffset;    // 104
  uint32_t tableOffset;     // 160
  uint32_t dataOffset;      // 168 + 8 x messageCountMax
  uint32_t intSize;         // 4
  int32_t maxBytesForData;  // memory size - overhead
  int32_t messageSizeMax;
  int32_t messageCountMax;
  uint32_t reserved1;
};
static_assert(sizeof(REDAConcurrentQueueHeader) == 48);
static_assert(offsetof(REDAConcurrentQueueHeader, dataSize) == 8);
static_assert(offsetof(REDAConcurrentQueueHeader, maxBytesForData) == 32);
static_assert(offsetof(REDAConcurrentQueueHeader, messageCountMax) == 40);

// The state block (and, at the same positions, the backup block). Writers own writerStep,
// bytesReserved, writeOffset and writeIndex; the reader owns every other word.
struct REDAConcurrentQueueStateBlock {
  uint32_t writerStep;       // 0: 1 while a writer step runs
  uint32_t readerStep;       // 1: 1 while a reader step runs
  uint32_t bytesReserved;    // 2: total bytes reserved by writers (wraps)
  uint32_t bytesReleased;    // 3: total bytes released by the reader (wraps)
  uint32_t releaseOffset;    // 4: data offset of the oldest message not yet released
  uint32_t readOffset;       // 5: data offset of the next message to read
  uint32_t writeOffset;      // 6: data offset for the next message to write
  uint32_t releaseIndex;     // 7: slot of the oldest message not yet released
  uint32_t readIndex;        // 8: slot of the next message to read
  uint32_t writeIndex;       // 9: slot of the next message to write
  uint32_t reserved;         // 10: 0
  uint32_t finishSlot;       // 11: the slot a read finish works on (backup only)
  uint32_t finishEntrySize;  // 12: that slot's entry before the finish (backup only)
  uint32_t finishEntryOwner; // 13
};
static_assert(sizeof(REDAConcurrentQueueStateBlock) == 56);
static_assert(offsetof(REDAConcurrentQueueStateBlock, writeIndex) == 36);
static_assert(offsetof(REDAConcurrentQueueStateBlock, finishEntryOwner) == 52);

// One slot of the message table.
struct REDAConcurrentQueueEntry {
  int32_t size;   // -n while written; n when complete and while on loan; -n once finished
  int32_t owner;  // the writer's value while written, the reader's while on loan, else 0
};
static_assert(sizeof(REDAConcurrentQueueEntry) == 8);

// Fixed offsets of the layout.
constexpr int32_t REDA_CONCURRENT_QUEUE_STATE_OFFSET = 48;
constexpr int32_t REDA_CONCURRENT_QUEUE_BACKUP_OFFSET = 104;
constexpr int32_t REDA_CONCURRENT_QUEUE_TABLE_OFFSET = 160;

static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);
static_assert(std::atomic_ref<int32_t>::is_always_lock_free);
static_assert(std::atomic_ref<uint8_t>::is_always_lock_free);

// What a process knows of the queue it is attached to.
struct REDAConcurrentQueueDescriptor {
  int32_t _maxBytesForData;
  int32_t _messageSizeMax;
  int32_t _messageCountMax;
};

// A process's handle of one queue.
struct REDAConcurrentQueue {
  REDAConcurrentQueueDescriptor _desc;
  char *_sharedBase;                       // the queue's memory (its header)
  int32_t _byteSwapped;                    // always 0: a queue of another byte order is refused
  int32_t _majorVersion;
  REDAConcurrentQueueStateBlock *_state;
  REDAConcurrentQueueStateBlock *_backup;
  REDAConcurrentQueueEntry *_table;
  char *_data;
  int32_t _dataSize;
  int32_t _memSize;                        // the bytes of memory this process may touch
};

// A snapshot of the queue for the stall checks and diagnostics.
struct REDAConcurrentQueueInfo {
  uint32_t bytesReserved;
  uint32_t bytesReleased;
  // The slot at the read index (index -1 when the queue is empty).
  int32_t readReady;         // complete
  int32_t readBeingWritten;
  int32_t readSize;          // absolute
  int32_t readIndex;
  int32_t readOwner;
  // The slot at the release index (index -1 when nothing is on loan).
  int32_t releaseOnLoan;
  int32_t releaseSize;       // absolute
  int32_t releaseIndex;
  int32_t releaseOwner;
};

// The memory a queue needs besides its messages: header, blocks, table, the alignment of every
// message and one largest message that may be lost at the end of the data area.
int32_t REDAConcurrentQueue_getOverhead(int32_t messageSizeMax, int32_t messageCountMax);
// The memory size to give for dataBytes of messages.
int32_t REDAConcurrentQueue_getSizeNeeded(int32_t messageSizeMax, int32_t messageCountMax, int32_t dataBytes);

// Lays a queue out in the memory and attaches q to it. A negative messageCountMax makes a
// version-1 queue of that many slots, a positive one a version-2 queue.
int REDAConcurrentQueue_create(REDAConcurrentQueue *q, int32_t messageCountMax, int32_t messageSizeMax,
                               void *memAddress, int32_t memAddressNumBytes);
// Attaches q to a queue another process made in memory of memAddressNumBytes bytes (the size this
// process has mapped); the header must describe a queue that fits in it.
int REDAConcurrentQueue_attach(REDAConcurrentQueue *q, void *memAddress, int32_t memAddressNumBytes);
int REDAConcurrentQueue_detach(REDAConcurrentQueue *q);
// Marks the shared queue unlinked, so that later attaches fail.
int REDAConcurrentQueue_unlink(REDAConcurrentQueue *q);

// Reserves a slot and msgSize bytes: 1 with the slot in *finishedHandle and the place to copy the
// message to in *whereTo, 0 when the queue is full (not logged) or its state is damaged (logged).
// The caller holds the writers' lock.
int REDAConcurrentQueue_startWriteEA(REDAConcurrentQueue *q, int32_t *finishedHandle, char **whereTo,
                                     int32_t msgSize, int32_t owner);
// Makes the message complete, after its bytes are in place. Needs no lock.
int REDAConcurrentQueue_finishWriteEA(REDAConcurrentQueue *q, int32_t finishedHandle, int32_t msgSize);
// The same, only while the entry still belongs to owner (the value its start write gave), through a
// compare-exchange of the entry's owner word: 0, and the entry left alone, when the reader has
// skipped the entry as a stalled writer's, so that a writer skipped while still alive learns it
// and drops its message instead of completing an entry that by then may be another writer's.
// The reader's skip goes through it too, so that only one of the two wins the owner word; msgSize
// is stored as it stands.
int REDAConcurrentQueue_finishWriteOfOwnerEA(REDAConcurrentQueue *q, int32_t finishedHandle, int32_t msgSize,
                                             int32_t owner);
// Changes the owner word of an entry from owner to newOwner through a compare-exchange: 0, and the
// entry left alone, when the entry no longer holds owner. A writer that marks its entry so before
// it copies learns whether the reader skipped the entry meanwhile, and the reader, which skips
// only entries that hold the value their start write gave, leaves a marked entry to its writer.
int REDAConcurrentQueue_replaceOwnerEA(REDAConcurrentQueue *q, int32_t finishedHandle, int32_t owner,
                                       int32_t newOwner);

// Lends the next complete message: its size, with the slot in *finishedHandle and the message in
// *whereFrom; 0 when there is none.
int32_t REDAConcurrentQueue_startReadEA(REDAConcurrentQueue *q, int32_t *finishedHandle, char **whereFrom,
                                        int32_t owner);
// Ends a loan and releases every finished message at the front.
void REDAConcurrentQueue_finishReadEA(REDAConcurrentQueue *q, int32_t finishedHandle);
// Ends every loan and discards every complete message.
void REDAConcurrentQueue_flushReadEA(REDAConcurrentQueue *q, int32_t owner);
int REDAConcurrentQueue_getInfoEA(REDAConcurrentQueue *q, REDAConcurrentQueueInfo *info);

// 1 when current shows a message being written and no progress of the reader since previous.
int REDAConcurrentQueue_isWriterStalled(const REDAConcurrentQueue *q, const REDAConcurrentQueueInfo *previous,
                                        const REDAConcurrentQueueInfo *current);
// 1 when current shows a loan and no release since previous.
int REDAConcurrentQueue_isReaderStalled(const REDAConcurrentQueue *q, const REDAConcurrentQueueInfo *previous,
                                        const REDAConcurrentQueueInfo *current);

void REDAConcurrentQueue_print(const REDAConcurrentQueue *q, FILE *file);
