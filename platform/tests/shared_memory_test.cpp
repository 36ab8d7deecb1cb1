/*
 * Checks the shared segments, semaphores and mutexes of the platform layer through their public
 * calls, with real child processes as the other side. A test creates an object under a key made
 * from its process id, starts a child that finds the same object by that key, and reads the
 * outcome from the child's exit code, the returned status, the captured log and the files under
 * /dev/shm. The child modes come first, then the helpers and the fixture, then the tests:
 * segments, semaphore and mutex rules, objects of another user, and waiters or holders that are
 * killed. Keys are reused from test to test, so each test relies on the fixture having removed the
 * names of the one before.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/tests/eventually.h"
#include "platform/tests/log_capture.h"
#include "platform/tests/shared_memory_keys.h"
#include "testsupport/child_process.h"

namespace {

using korvane::test::eventually;
using korvane::test::spawnChild;
using korvane::test::waitChild;

constexpr int32_t CREATED = QEX_OSAPI_SHARED_MEMORY_STATUS_CREATED;
constexpr int32_t ATTACHED = QEX_OSAPI_SHARED_MEMORY_STATUS_ATTACHED;
constexpr int32_t ALREADY_EXISTS = QEX_OSAPI_SHARED_MEMORY_STATUS_ALREADY_EXISTS;
constexpr int32_t DOES_NOT_EXIST = QEX_OSAPI_SHARED_MEMORY_STATUS_DOES_NOT_EXIST;
constexpr int32_t OS_ERROR = QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR;
constexpr int32_t INVALID = QEX_OSAPI_SHARED_MEMORY_STATUS_INVALID;
constexpr int32_t OK = QEX_OSAPI_SHARED_MEMORY_STATUS_OK;

// Base of the test contents. Word i of the user area holds kPattern + i, so word 5 is 0xC0C0A005,
// and a word that is missing or shifted shows up as a wrong value. Word 0 holds the bare pattern
// and doubles as the sign that the others are written.
constexpr uint32_t kPattern = 0xC0C0A000u;

using korvane::test::keyOf;
using korvane::test::removeKey;

// Inverse of keyArg: the key travels as an unsigned decimal number, so a key with its top bit set
// would pass without a minus sign and come back as the same 32 bits.
int32_t argKey(char **argv) { return static_cast<int32_t>(std::strtoul(argv[0], nullptr, 0)); }
std::string keyArg(int32_t key) { return std::to_string(static_cast<uint32_t>(key)); }

// Relies on Linux keeping POSIX shared memory objects as files in /dev/shm. The object names begin
// with a slash, so none is added here.
std::string shmPath(const char *name) { return std::string("/dev/shm") + name; }
std::string segmentPath(int32_t key) {
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  QEXOsapiSharedMemory_segmentName(name, sizeof name, key);
  return shmPath(name);
}
std::string segmentIdPath(int32_t key) {
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  QEXOsapiSharedMemory_segmentIdName(name, sizeof name, key);
  return shmPath(name);
}
std::string semMutexPath(int32_t kind, int32_t key) {
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  QEXOsapiSharedMemory_semMutexName(name, sizeof name, kind, key);
  return shmPath(name);
}
// Every failure of stat counts as absent, not only a missing name.
bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}
// The mask drops the file type and keeps the permission, set-id and sticky bits, so a comparison
// with 0600 also fails when one of the special bits is set.
mode_t modeOf(const std::string &path) {
  struct stat st;
  EXPECT_EQ(0, stat(path.c_str(), &st)) << path;
  return st.st_mode & 07777;
}

// With WNOHANG, waitpid returns 0 only while the child exists and has not ended. If the child has
// ended, this call reaps it, and its exit status cannot be collected a second time.
bool running(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// Waits until the predicate holds, at most 20 s.
// Child: owns the segment of the key, fills its user data and waits to be killed.
KORVANE_CHILD_MODE(segment_owner) {
  QEXOsapiSharedMemorySegment segment;
  int32_t status = 0;
  if (!QEXOsapiSharedMemorySegment_createOrAttach(&segment, &status, argKey(argv), 64, getpid())) {
    return 10;
  }
  auto *words = static_cast<uint32_t *>(segment.address);
  // The 64 bytes are 16 words. The loop starts at 1 because word 0 must stay unset until the rest
  // is complete.
  for (int i = 1; i < 16; ++i) {
    words[i] = kPattern + static_cast<uint32_t>(i);
  }
  // Written last and with release order. It pairs with the acquire load in
  // KilledOwnersSegmentIsTakenOverWithItsContents: a reader that sees the pattern here also sees
  // words 1 to 15.
  __atomic_store_n(&words[0], kPattern, __ATOMIC_RELEASE);
  // Keeps the process, and with it the ownership, alive until the parent kills it. The exit code
  // 11 is reached only if a signal handler returns.
  pause();
  return 11;
}

// Child: tries to own the segment of the key and exits with what happened.
KORVANE_CHILD_MODE(segment_try) {
  QEXOsapiSharedMemorySegment segment;
  int32_t status = 0;
  int ok = QEXOsapiSharedMemorySegment_createOrAttach(&segment, &status, argKey(argv), 64, getpid());
  // Detaches instead of deleting, so that a successful try leaves the name in place for the parent
  // to look at or remove.
  if (ok) {
    QEXOsapiSharedMemorySegment_detach(&segment);
  }
  // The exit code needs both the status and the return value to agree: 2 is refused, 3 is taken
  // over. Anything else, a fresh creation included, ends as 4.
  if (status == ALREADY_EXISTS && !ok) {
    return 2;
  }
  if (status == ATTACHED && ok) {
    return 3;
  }
  return 4;
}

// A child's step: attaches the object of the kind (argv[1]) and the key, and takes or gives it
// once. 0 when done, 10 when the attach failed, 11 when the operation did.
int attachedSemOnce(char **argv, int (*operation)(QEXOsapiSharedMemorySemMutex *, int32_t *, int32_t)) {
  int32_t kind = static_cast<int32_t>(std::strtol(argv[1], nullptr, 0));
  QEXOsapiSharedMemorySemMutex sem;
  int32_t status = 0;
  // Only attaches, so the parent must have created the object before it starts the child;
  // otherwise the child ends with 10 at once instead of waiting.
  if (!QEXOsapiSharedMemorySemMutex_attach(&sem, &status, argKey(argv), kind)) {
    return 10;
  }
  if (!operation(&sem, &status, kind) || status != OK) {
    return 11;
  }
  return 0;
}

// Child: attaches the kind's object of the key and takes it once.
KORVANE_CHILD_MODE(sem_take) { return attachedSemOnce(argv, &QEXOsapiSharedMemorySemMutex_take); }

// Child: attaches the kind's object of the key and gives it once.
KORVANE_CHILD_MODE(sem_give) { return attachedSemOnce(argv, &QEXOsapiSharedMemorySemMutex_give); }

// Child: takes the mutex of the key, says so through the binary semaphore of the same key, and
// waits to be killed while holding it.
KORVANE_CHILD_MODE(mutex_holder) {
  int32_t key = argKey(argv);
  QEXOsapiSharedMemorySemMutex mutex;
  QEXOsapiSharedMemorySemMutex held;
  int32_t status = 0;
  // Both objects share one key and are told apart by their kind, so the parent needs to pass only
  // the key.
  if (!QEXOsapiSharedMemorySemMutex_attach(&mutex, &status, key, QEX_OSAPI_SHARED_MEMORY_MUTEX) ||
      !QEXOsapiSharedMemorySemMutex_attach(&held, &status, key, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE)) {
    return 10;
  }
  // The take comes before the give below. In the other order the parent could go on while the
  // mutex was still free.
  if (!QEXOsapiSharedMemorySemMutex_take(&mutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX)) {
    return 11;
  }
  QEXOsapiSharedMemorySemMutex_give(&held, &status, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE);
  // The mutex is never given back: the process is killed here, which is the state the parent wants
  // to test.
  pause();
  return 12;
}

// Starts a process that takes the semaphore once, checks that it waits, gives once and checks
// that the give lets it through.
void expectTakerWaitsForTheNextGive(QEXOsapiSharedMemorySemMutex *sem, int32_t key, int32_t kind) {
  // The count must be 0 on entry, or the child would take at once and fail the check that it still
  // runs. An ASSERT that fails in here ends only this helper, not the calling test.
  pid_t taker = spawnChild("sem_take", {keyArg(key), std::to_string(kind)});
  ASSERT_GT(taker, 0);
  // Time for the child to start, attach and block. A child that failed to attach, or found a
  // count, would have ended by then and would no longer be running.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(running(taker));
  int32_t status = 0;
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_give(sem, &status, kind));
  EXPECT_EQ(OK, status);
  // Exit code 0 means that the child's take returned success with status OK, not merely that the
  // process ended.
  EXPECT_EQ(0, waitChild(taker));
}

// Gives each test an empty set of names and its own log capture. The clean-up sits in TearDown
// because a failed ASSERT leaves the test body before its own delete calls.
class SharedMemoryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The bound must stay above the highest number any test passes to keyOf, which is 15. Removing
    // a key that was never used does no harm, since the results of shm_unlink are ignored.
    for (int n = 0; n < 16; ++n) {
      removeKey(keyOf(n));
    }
  }
  korvane::test::LogCapture log_;
};

TEST_F(SharedMemoryTest, ObjectNamesHoldNoInnerSeparator) {
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  // The key is printed as lower-case hexadecimal without padding, and as unsigned: -1 becomes
  // ffffffff, with no minus sign.
  QEXOsapiSharedMemory_segmentName(name, sizeof name, 0x407A0B);
  EXPECT_STREQ("/QEXOsapiSharedMemorySegment_407a0b", name);
  QEXOsapiSharedMemory_segmentIdName(name, sizeof name, -1);
  EXPECT_STREQ("/QEXOsapiSharedMemorySegmentID_ffffffff", name);
  // The kind is part of the name, here the digit 2 before the dash. That is why objects of all
  // three kinds can exist under one key at the same time.
  QEXOsapiSharedMemory_semMutexName(name, sizeof name, 2, 0xB01CF2);
  EXPECT_STREQ("/QEXOsapiSharedMemorySemMutex2-b01cf2", name);
  // Starts from a wide mode to show that setSecurity overwrites what it finds: 0777 becomes 0600.
  QEXOsapiSharedMemorySecurity security{0777};
  ASSERT_EQ(1, QEXOsapiSharedMemory_setSecurity(&security));
  EXPECT_EQ(static_cast<mode_t>(0600), security.mode);
  EXPECT_EQ(0, QEXOsapiSharedMemory_setSecurity(nullptr));
}

TEST_F(SharedMemoryTest, CreateWritesTheHeaderAndMakesPrivateObjects) {
  int32_t key = keyOf(1);
  // Even a process whose umask would take the owner's write right creates 0600 objects.
  mode_t old = umask(0277);
  QEXOsapiSharedMemorySegment segment;
  int32_t status = 0;
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_createOrAttach(&segment, &status, key, 100, getpid()));
  umask(old);
  EXPECT_EQ(CREATED, status);
  // The log prints the key in upper-case hexadecimal after "0X", unlike the object names, which
  // use lower case.
  EXPECT_TRUE(log_.contains("created key 0X" + [&] {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(key));
    return std::string(hex);
  }()));
  ASSERT_NE(nullptr, segment.header);
  EXPECT_EQ(100u, segment.header->size);
  EXPECT_EQ(static_cast<uint32_t>(key), segment.header->key);
  // The header takes 16 bytes in front of the user data, so 100 bytes asked for make 116 in all.
  // The object's file size below must be the same 116, without rounding up to a page.
  EXPECT_EQ(116u, segment.header->totalSize);
  // The owner word holds the number of the creator's ownership descriptor, not the process id that
  // was passed in.
  EXPECT_EQ(static_cast<uint32_t>(segment.ownerFileDescriptor), segment.header->owner);
  EXPECT_EQ(reinterpret_cast<char *>(segment.header) + 16, segment.address);
  EXPECT_EQ(static_cast<mode_t>(0600), modeOf(segmentPath(key)));
  EXPECT_EQ(static_cast<mode_t>(0600), modeOf(segmentIdPath(key)));
  struct stat st;
  ASSERT_EQ(0, stat(segmentPath(key).c_str(), &st));
  EXPECT_EQ(116, st.st_size);
  std::memset(segment.address, 0x5A, 100);  // the whole user area is writable

  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_delete(&segment));
  EXPECT_FALSE(exists(segmentPath(key)));
  EXPECT_FALSE(exists(segmentIdPath(key)));
  // The first delete has emptied the handle, so a second delete or a detach reports 0 instead of
  // releasing something twice.
  EXPECT_EQ(0, QEXOsapiSharedMemorySegment_delete(&segment));
  EXPECT_EQ(0, QEXOsapiSharedMemorySegment_detach(&segment));
}

TEST_F(SharedMemoryTest, SecondOwnerIsRefusedWhileTheFirstLives) {
  int32_t key = keyOf(2);
  QEXOsapiSharedMemorySegment first;
  int32_t status = 0;
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_createOrAttach(&first, &status, key, 64, getpid()));
  // Another process.
  pid_t child = spawnChild("segment_try", {keyArg(key)});
  ASSERT_GT(child, 0);
  // Exit code 2 is the child's report of ALREADY_EXISTS together with a failed call.
  EXPECT_EQ(2, waitChild(child));
  // And this process again, through a second handle.
  QEXOsapiSharedMemorySegment second;
  log_.clear();
  // The same process id is refused as well, so ownership belongs to the handle that won it and not
  // to the process as a whole.
  EXPECT_EQ(0, QEXOsapiSharedMemorySegment_createOrAttach(&second, &status, key, 64, getpid()));
  EXPECT_EQ(ALREADY_EXISTS, status);
  EXPECT_TRUE(log_.contains("in use; you need to manually remove the shmem segment"));
  // A writer may attach meanwhile.
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_attach(&second, &status, key));
  EXPECT_EQ(ATTACHED, status);
  // A plain attach marks the handle as neither creator nor owner; the -1 below means that it holds
  // no ownership descriptor.
  EXPECT_EQ(0, second.created);
  EXPECT_EQ(-1, second.ownerFileDescriptor);
  // A byte written through one handle must appear through the other, which proves that both map
  // the same memory rather than copies.
  static_cast<char *>(first.address)[3] = 'k';
  EXPECT_EQ('k', static_cast<char *>(second.address)[3]);
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_detach(&second));
  EXPECT_TRUE(exists(segmentPath(key)));  // detaching never removes the name
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_delete(&first));
}

TEST_F(SharedMemoryTest, KilledOwnersSegmentIsTakenOverWithItsContents) {
  int32_t key = keyOf(3);
  pid_t owner = spawnChild("segment_owner", {keyArg(key)});
  ASSERT_GT(owner, 0);
  // A writer attaches once the owner has filled the segment.
  QEXOsapiSharedMemorySegment writer{-1, nullptr, nullptr, 0, -1, 0};
  int32_t status = 0;
  ASSERT_TRUE(eventually([&] {
    // Attaches at most once: when an earlier round succeeded, later rounds only read the ready
    // word again. Before the owner has made the segment the attach fails, and the wait simply goes
    // on.
    if (writer.header == nullptr || writer.fileDescriptor < 0) {
      if (!QEXOsapiSharedMemorySegment_attach(&writer, &status, key)) {
        return false;
      }
    }
    // The acquire load matches the child's release store, so the whole pattern is in place once
    // this holds.
    return __atomic_load_n(static_cast<uint32_t *>(writer.address), __ATOMIC_ACQUIRE) == kPattern;
  }));
  QEXOsapiSharedMemorySegment next;
  // The owner is still alive here, so the takeover has to fail. This makes the success after the
  // kill the effect of the owner's death alone.
  EXPECT_EQ(0, QEXOsapiSharedMemorySegment_createOrAttach(&next, &status, key, 64, getpid()));
  EXPECT_EQ(ALREADY_EXISTS, status);

  korvane::test::killChild(owner);
  // The status must be ATTACHED, not CREATED: the dead owner's object is kept, and the loop below
  // checks words 1 to 15 for what it wrote.
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_createOrAttach(&next, &status, key, 64, getpid()));
  EXPECT_EQ(ATTACHED, status);
  EXPECT_TRUE(log_.contains("attached key"));
  const auto *words = static_cast<const uint32_t *>(next.address);
  for (int i = 1; i < 16; ++i) {
    EXPECT_EQ(kPattern + static_cast<uint32_t>(i), words[i]) << i;
  }
  // The new owner's handle, not what the dead one left in the header.
  EXPECT_EQ(static_cast<uint32_t>(next.ownerFileDescriptor), next.header->owner);
  // Now the new owner lives, and keeps others out.
  pid_t other = spawnChild("segment_try", {keyArg(key)});
  EXPECT_EQ(2, waitChild(other));
  // The writer is still attached. Deleting removes the name but not the writer's mapping, so its
  // detach afterwards still succeeds.
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_delete(&next));
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_detach(&writer));
}

TEST_F(SharedMemoryTest, DeleteEndsOwnershipAndAnOverwrittenOwnerWordDoesNotMatter) {
  int32_t key = keyOf(4);
  QEXOsapiSharedMemorySegment owner;
  int32_t status = 0;
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_createOrAttach(&owner, &status, key, 32, getpid()));
  // Kept aside so that the number can be checked after the delete without relying on what the
  // handle holds by then.
  int ownerFd = owner.ownerFileDescriptor;
  // Any process that attaches may write the header: delete must not close what it reads there.
  int spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(spare, 0);
  // Puts the number of an unrelated open descriptor of this process into the shared header, where
  // the owner's own number stood.
  owner.header->owner = static_cast<uint32_t>(spare);
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_delete(&owner));
  // F_GETFD yields -1 for a closed descriptor: the spare one must still be open and the real
  // ownership descriptor closed. Both checks run before anything else is opened, since a new
  // descriptor could get the same number.
  EXPECT_NE(-1, fcntl(spare, F_GETFD)) << "delete closed a descriptor named by the shared header";
  EXPECT_EQ(-1, fcntl(ownerFd, F_GETFD));
  close(spare);
  pid_t next = spawnChild("segment_try", {keyArg(key)});
  // The name is gone, so the next owner creates afresh (the child reports anything but ATTACHED
  // and ALREADY_EXISTS as 4).
  EXPECT_EQ(4, waitChild(next));
}

TEST_F(SharedMemoryTest, AttachOfAMissingKeyIsQuiet) {
  int32_t key = keyOf(5);
  QEXOsapiSharedMemorySegment segment;
  int32_t status = 0;
  // Leaves only errors, warnings and local status messages on. A missing key must write none of
  // these, because a caller may probe for a segment that is not there yet.
  QEXOsapiLog_setBitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING | QEXLog_LEVEL_STATUS_LOCAL);
  EXPECT_EQ(0, QEXOsapiSharedMemorySegment_attach(&segment, &status, key));
  EXPECT_EQ(DOES_NOT_EXIST, status);
  EXPECT_TRUE(log_.all().empty());
  // With every level on, the same failure does leave a message. This call also passes no status
  // pointer, which attach has to accept.
  QEXOsapiLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_EQ(0, QEXOsapiSharedMemorySegment_attach(&segment, nullptr, key));
  EXPECT_TRUE(log_.contains("does not exist"));
  EXPECT_EQ(0, QEXOsapiSharedMemorySegment_attach(nullptr, &status, key));
  EXPECT_EQ(INVALID, status);
  EXPECT_EQ(0, QEXOsapiSharedMemorySegment_createOrAttach(nullptr, &status, key, 8, 1));
  EXPECT_EQ(INVALID, status);
  // The 16 header bytes do not fit on top of this size: 0xFFFFFFF8 + 16 is 0x100000008, which
  // would wrap to 8 in 32 bits. The call must refuse it and, as the last check shows, leave no
  // object behind.
  EXPECT_EQ(0, QEXOsapiSharedMemorySegment_createOrAttach(&segment, &status, key, 0xFFFFFFF8u, 1));
  EXPECT_EQ(INVALID, status);
  EXPECT_FALSE(exists(segmentPath(key)));
}

// Writes an object of the segment's name with the given bytes, as a broken or foreign creator
// could leave it.
void plantSegment(int32_t key, const void *bytes, size_t length) {
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  QEXOsapiSharedMemory_segmentName(name, sizeof name, key);
  // O_EXCL makes the helper fail if the name already exists, so that a case never runs on a
  // leftover. A length of 0 writes nothing and leaves an empty object.
  int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(static_cast<ssize_t>(length), write(fd, bytes, length));
  close(fd);
}

TEST_F(SharedMemoryTest, SegmentsWhoseHeaderDoesNotFitAreRefusedAndRemade) {
  struct Case {
    const char *what;
    // Word 0 is the size, word 2 the key and word 3 the total. In a sound header the total is the
    // size plus 16: the first case has 4096 and 4112, which agree but exceed the 32-byte object,
    // while the third has 8 and 32 where 24 would be right.
    uint32_t header[4];
    size_t length;
    // A header that contradicts itself or its object is an OS_ERROR. One with no total yet, or an
    // object too short to hold it, counts as not existing, as if its creator had not finished.
    int32_t attachStatus;
  } cases[] = {
      {"size beyond the object", {4096, 0, 0, 4112}, 32, OS_ERROR},
      {"total beyond the object", {16, 0, 0, 1u << 30}, 32, OS_ERROR},
      {"size and total disagree", {8, 0, 0, 32}, 32, OS_ERROR},
      {"unfinished header", {16, 0, 0, 0}, 32, DOES_NOT_EXIST},
      {"shorter than a header", {0, 0, 0, 0}, 8, DOES_NOT_EXIST},
      {"empty object", {0, 0, 0, 0}, 0, DOES_NOT_EXIST},
  };
  int n = 6;
  for (Case &c : cases) {
    int32_t key = keyOf(n++);
    // The key is filled in correctly, so that a refusal can come only from the sizes under test.
    c.header[2] = static_cast<uint32_t>(key);
    char bytes[32] = {};
    std::memcpy(bytes, c.header, sizeof c.header);
    plantSegment(key, bytes, c.length);
    QEXOsapiSharedMemorySegment segment;
    int32_t status = 0;
    log_.clear();
    EXPECT_EQ(0, QEXOsapiSharedMemorySegment_attach(&segment, &status, key)) << c.what;
    EXPECT_EQ(c.attachStatus, status) << c.what;
    if (c.attachStatus == OS_ERROR) {
      EXPECT_TRUE(log_.contains("invalid segment")) << c.what;
    }
    // The owner-to-be finds nobody can use it, and makes it anew.
    ASSERT_EQ(1, QEXOsapiSharedMemorySegment_createOrAttach(&segment, &status, key, 24, getpid())) << c.what;
    // CREATED shows that the planted object was replaced, not adopted: the sizes are now the
    // requested 24 and 24 + 16 = 40.
    EXPECT_EQ(CREATED, status) << c.what;
    EXPECT_EQ(24u, segment.header->size) << c.what;
    EXPECT_EQ(40u, segment.header->totalSize) << c.what;
    ASSERT_EQ(1, QEXOsapiSharedMemorySegment_delete(&segment));
  }
}

TEST_F(SharedMemoryTest, CreateOnlySegment) {
  int32_t key = keyOf(12);
  QEXOsapiSharedMemorySegment segment;
  int32_t status = 0;
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_create(&segment, &status, key, 8, getpid()));
  EXPECT_EQ(CREATED, status);
  // Unlike createOrAttach, create takes no ownership: the owner word stays 0 and the handle has no
  // ownership descriptor.
  EXPECT_EQ(0u, segment.header->owner);
  EXPECT_EQ(-1, segment.ownerFileDescriptor);
  QEXOsapiSharedMemorySegment again;
  log_.clear();
  // create never falls back to attaching, even though this segment has no owner.
  EXPECT_EQ(0, QEXOsapiSharedMemorySegment_create(&again, &status, key, 8, getpid()));
  EXPECT_EQ(ALREADY_EXISTS, status);
  EXPECT_TRUE(log_.contains("in use; you need to manually remove the shmem segment"));
  // Without an owner, the segment is free to be taken over.
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_createOrAttach(&again, &status, key, 8, getpid()));
  EXPECT_EQ(ATTACHED, status);
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_delete(&again));
  // The first handle is still attached, so its delete succeeds although the one above has already
  // removed the name.
  ASSERT_EQ(1, QEXOsapiSharedMemorySegment_delete(&segment));
}

TEST_F(SharedMemoryTest, SemaphoreAndMutexLifecycle) {
  int32_t key = keyOf(13);
  for (int32_t kind : {QEX_OSAPI_SHARED_MEMORY_SEMAPHORE, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE,
                       QEX_OSAPI_SHARED_MEMORY_MUTEX}) {
    QEXOsapiSharedMemorySemMutex a;
    QEXOsapiSharedMemorySemMutex b;
    int32_t status = 0;
    EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_attach(&a, &status, key, kind));
    EXPECT_EQ(DOES_NOT_EXIST, status);
    mode_t old = umask(0277);
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&a, &status, key, kind));
    umask(old);
    EXPECT_EQ(CREATED, status);
    EXPECT_EQ(static_cast<mode_t>(0600), modeOf(semMutexPath(kind, key)));
    log_.clear();
    // An existing semaphore or mutex is reported only through the status. For a segment the same
    // case also writes a message to the log.
    EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_create(&b, &status, key, kind));
    EXPECT_EQ(ALREADY_EXISTS, status);
    EXPECT_TRUE(log_.all().empty());
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_createOrAttach(&b, &status, key, kind));
    EXPECT_EQ(ATTACHED, status);
    EXPECT_EQ(key, b.key);
    EXPECT_EQ(kind, b.kind);
    // Detaching the second handle leaves the name; only the delete through the first one removes
    // it. After that createOrAttach has nothing to attach to and must report CREATED.
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_detach(&b, kind));
    EXPECT_TRUE(exists(semMutexPath(kind, key)));
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&a, kind));
    EXPECT_FALSE(exists(semMutexPath(kind, key)));
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_createOrAttach(&a, &status, key, kind));
    EXPECT_EQ(CREATED, status);
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&a, kind));
  }
  // The per-kind names of the log.
  QEXOsapiSharedMemorySemMutex m;
  int32_t status = 0;
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&m, &status, key, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE));
  // One function serves all kinds, but its messages carry a name for the kind, so the log tells
  // which sort of object was meant.
  EXPECT_TRUE(log_.contains("QEXOsapiSharedMemoryBinarySemaphore_create"));
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&m, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE));
  EXPECT_TRUE(log_.contains("QEXOsapiSharedMemoryBinarySemaphore_delete"));
}

TEST_F(SharedMemoryTest, BadKindsAndMismatchedKindsAreRefused) {
  int32_t key = keyOf(14);
  QEXOsapiSharedMemorySemMutex sem;
  int32_t status = 0;
  // The values just outside the valid kinds 0 to 2, one on each side.
  for (int32_t kind : {3, -1}) {
    log_.clear();
    EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_create(&sem, &status, key, kind));
    EXPECT_EQ(INVALID, status);
    EXPECT_TRUE(log_.contains("!precondition"));
  }
  EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_createOrAttach(nullptr, &status, key, 0));
  EXPECT_EQ(INVALID, status);
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&sem, &status, key, QEX_OSAPI_SHARED_MEMORY_SEMAPHORE));
  // The handle remembers the kind it was created with, and each call must name the same one. A
  // refused detach or delete must leave the handle usable, which the delete with the right kind
  // after the loop confirms.
  for (int32_t other : {QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE, QEX_OSAPI_SHARED_MEMORY_MUTEX}) {
    log_.clear();
    EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_give(&sem, &status, other));
    EXPECT_EQ(INVALID, status);
    EXPECT_TRUE(log_.contains("!precondition"));
    EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_take(&sem, &status, other));
    EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_detach(&sem, other));
    EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_delete(&sem, other));
  }
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&sem, QEX_OSAPI_SHARED_MEMORY_SEMAPHORE));
  // After the delete the handle is refused even with its own kind.
  EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_give(&sem, &status, QEX_OSAPI_SHARED_MEMORY_SEMAPHORE));
}

// Makes the named object, sized as its kind needs, and gives it to another user.
void makeObjectOfAnotherUser(const char *name, off_t size) {
  int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << name;
  // The size is set so that a refusal comes from the owner of the object and not from its being
  // too short.
  EXPECT_EQ(0, ftruncate(fd, size));
  EXPECT_EQ(0, fchown(fd, 65534, 65534)) << name;
  close(fd);
}

// Objects that another user made are refused by every opening call, though this process could
// open them (as root it passes every mode check).
TEST_F(SharedMemoryTest, ObjectsOfAnotherUserAreRefused) {
  // Only root may hand a file to another user, so without it the situation cannot be set up.
  if (geteuid() != 0) {
    GTEST_SKIP() << "giving an object to another user needs root";
  }
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  int32_t status = 0;
  const std::string refused = "shared object of another user";
  {
    SCOPED_TRACE("segment");
    int32_t key = keyOf(15);
    QEXOsapiSharedMemory_segmentName(name, sizeof name, key);
    makeObjectOfAnotherUser(name, 4096);
    QEXOsapiSharedMemorySegment segment;
    log_.clear();
    EXPECT_EQ(0, QEXOsapiSharedMemorySegment_attach(&segment, &status, key));
    EXPECT_EQ(OS_ERROR, status);
    EXPECT_TRUE(log_.contains(refused)) << log_.text();
    // The ownership object is this user's here, the segment is not.
    log_.clear();
    // The attempt opens two objects, the ownership object and the segment. Here it gets past the
    // first, which it makes itself, and must still stop at the second.
    EXPECT_EQ(0, QEXOsapiSharedMemorySegment_createOrAttach(&segment, &status, key, 64, 1));
    EXPECT_EQ(OS_ERROR, status);
    EXPECT_TRUE(log_.contains(refused)) << log_.text();
    // The ownership object is the other user's too.
    removeKey(key);
    QEXOsapiSharedMemory_segmentIdName(name, sizeof name, key);
    // Now the ownership object alone is foreign and no segment exists, so the refusal has to come
    // from the first of the two.
    makeObjectOfAnotherUser(name, 0);
    log_.clear();
    EXPECT_EQ(0, QEXOsapiSharedMemorySegment_createOrAttach(&segment, &status, key, 64, 1));
    EXPECT_EQ(OS_ERROR, status);
    EXPECT_TRUE(log_.contains(refused)) << log_.text();
    EXPECT_FALSE(exists(segmentPath(key))) << "no segment is made beside a foreign ownership object";
  }
  for (int32_t kind : {QEX_OSAPI_SHARED_MEMORY_SEMAPHORE, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE,
                       QEX_OSAPI_SHARED_MEMORY_MUTEX}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    int32_t key = keyOf(15);
    QEXOsapiSharedMemory_semMutexName(name, sizeof name, kind, key);
    makeObjectOfAnotherUser(name, 4096);
    QEXOsapiSharedMemorySemMutex semMutex;
    log_.clear();
    EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_attach(&semMutex, &status, key, kind));
    EXPECT_EQ(OS_ERROR, status);
    EXPECT_TRUE(log_.contains(refused)) << log_.text();
    log_.clear();
    EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_createOrAttach(&semMutex, &status, key, kind));
    EXPECT_TRUE(log_.contains(refused)) << log_.text();
  }
}

TEST_F(SharedMemoryTest, CountingSemaphoreCountsAcrossProcesses) {
  int32_t key = keyOf(15);
  constexpr int32_t kind = QEX_OSAPI_SHARED_MEMORY_SEMAPHORE;
  QEXOsapiSharedMemorySemMutex sem;
  int32_t status = 0;
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&sem, &status, key, kind));
  // Three gives with nobody waiting must be stored. The three takes that follow run in this
  // process and would hang if one had been lost.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_give(&sem, &status, kind));
    EXPECT_EQ(OK, status);
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_take(&sem, &status, kind));
    EXPECT_EQ(OK, status);
  }
  // The count is 0: a taker in another process waits until the next give.
  expectTakerWaitsForTheNextGive(&sem, key, kind);
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&sem, kind));
}

TEST_F(SharedMemoryTest, BinarySemaphoreSaturatesAtOne) {
  int32_t key = keyOf(0);
  constexpr int32_t kind = QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE;
  QEXOsapiSharedMemorySemMutex sem;
  int32_t status = 0;
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&sem, &status, key, kind));
  // The second give finds the count at 1 already. It still succeeds with OK, although it adds
  // nothing.
  for (int i = 0; i < 2; ++i) {
    status = 0;
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_give(&sem, &status, kind));
    EXPECT_EQ(OK, status);
  }
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_take(&sem, &status, kind));
  // Had the second give counted, this taker would not wait.
  expectTakerWaitsForTheNextGive(&sem, key, kind);
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&sem, kind));
}

TEST_F(SharedMemoryTest, AGiveIsNotLostToAWaiterThatWasKilled) {
  int32_t key = keyOf(1);
  constexpr int32_t kind = QEX_OSAPI_SHARED_MEMORY_SEMAPHORE;
  QEXOsapiSharedMemorySemMutex sem;
  int32_t status = 0;
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&sem, &status, key, kind));
  pid_t dead = spawnChild("sem_take", {keyArg(key), std::to_string(kind)});
  ASSERT_GT(dead, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(running(dead)) << "the first taker waits";
  // Killed while it waits, so it cannot undo any note of itself that a waiter leaves in the shared
  // object.
  korvane::test::killChild(dead);
  pid_t alive = spawnChild("sem_take", {keyArg(key), std::to_string(kind)});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // A single give for one living waiter: if it went to the dead one, the child would not end and
  // the next check would fail.
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_give(&sem, &status, kind));
  EXPECT_EQ(0, waitChild(alive, 20000));
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&sem, kind));
}

TEST_F(SharedMemoryTest, AGiveReturnsWhenTheOnlyWaiterWasKilledWhileWaiting) {
  for (int32_t kind : {QEX_OSAPI_SHARED_MEMORY_SEMAPHORE, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE}) {
    // Each kind gets its own key, beginning at 3.
    int32_t key = keyOf(3 + kind);
    QEXOsapiSharedMemorySemMutex sem;
    int32_t status = 0;
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&sem, &status, key, kind));
    pid_t dead = spawnChild("sem_take", {keyArg(key), std::to_string(kind)});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(running(dead)) << "the taker waits";
    korvane::test::killChild(dead);
    // The gives run in a process of their own, so that one that never returns fails the test
    // instead of hanging it.
    for (int i = 0; i < 2; ++i) {
      pid_t giver = spawnChild("sem_give", {keyArg(key), std::to_string(kind)});
      EXPECT_EQ(0, waitChild(giver, 20000)) << "kind " << kind << ", give " << i;
    }
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_take(&sem, &status, kind)) << "the count is there";
    // The two gives left a count of 2 on the counting semaphore but only 1 on the binary one, so
    // the number of takes differs. Both end at 0, which the helper below requires.
    if (kind == QEX_OSAPI_SHARED_MEMORY_SEMAPHORE) {
      ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_take(&sem, &status, kind)) << "both gives counted";
    }
    expectTakerWaitsForTheNextGive(&sem, key, kind);
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&sem, kind));
  }
}

TEST_F(SharedMemoryTest, MutexOfAKilledHolderIsTakenByTheNext) {
  int32_t key = keyOf(2);
  QEXOsapiSharedMemorySemMutex mutex;
  QEXOsapiSharedMemorySemMutex held;
  int32_t status = 0;
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&mutex, &status, key, QEX_OSAPI_SHARED_MEMORY_MUTEX));
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&held, &status, key, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE));
  // Giving a mutex one does not hold fails quietly.
  log_.clear();
  EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_give(&mutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX));
  EXPECT_EQ(INVALID, status);
  EXPECT_TRUE(log_.all().empty());

  pid_t holder = spawnChild("mutex_holder", {keyArg(key)});
  ASSERT_GT(holder, 0);
  // Returns only after the child has given, and the child gives only once it holds the mutex. No
  // sleep is needed to know that the mutex is taken.
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_take(&held, &status, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE));
  // While the holder lives, another process waits for the mutex.
  pid_t waiter = spawnChild("sem_take", {keyArg(key), std::to_string(QEX_OSAPI_SHARED_MEMORY_MUTEX)});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(running(waiter));
  korvane::test::killChild(holder);
  // The waiter gets the mutex once its holder is gone, and ends (taking it with it).
  EXPECT_EQ(0, waitChild(waiter, 20000));
  // And so does this process after the waiter's end; the mutex is recursive for its holder.
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_take(&mutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX));
  EXPECT_EQ(OK, status);
  // A second take by the holder must not block, and each take needs its own give: two takes, two
  // gives, and the third give fails because the mutex is no longer held.
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_take(&mutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX));
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_give(&mutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX));
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_give(&mutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX));
  EXPECT_EQ(OK, status);
  EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_give(&mutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX));
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&mutex, QEX_OSAPI_SHARED_MEMORY_MUTEX));
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&held, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE));
}

}  // namespace
