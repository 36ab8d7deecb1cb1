// The logging policy (defaults, check, comparison, copy, its constructor and destructor) and the
// product version.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_logging_qos.h"
#include "korvane/dds_product_version.h"
#include "korvane/dds_string.h"
#include "presentation/values/pool_offsets.h"

using korvane::test::ApiLogCapture;

namespace {

// The expected values are literals, not a second default policy, so a change of the defaults is
// noticed even if the constructor and get_default change together. The strings are compared with
// null itself; an empty text would not pass.
void expectDefaults(const DDS_LoggingQosPolicy &p) {
  EXPECT_EQ(p.verbosity, 1);
  EXPECT_EQ(p.category, 5);
  EXPECT_EQ(p.print_format, 0x412u);
  EXPECT_EQ(p.output_file, nullptr);
  EXPECT_EQ(p.output_file_suffix, nullptr);
  EXPECT_EQ(p.max_bytes_per_file, -1);
  EXPECT_EQ(p.max_files, -1);
}

}  // namespace

// The defaults are reached in two ways: by construction, and by get_default on a policy whose
// fields have been moved away from them.
TEST(ParticipantQosLogging, ConstructorHoldsTheDefaultsAndDestructorFreesTheStrings) {
  {
    DDS_LoggingQosPolicy p;
    expectDefaults(p);
    // The texts come from DDS_String_dup because the policy releases them itself when it is
    // destroyed; a pointer to a literal would be handed to that same release.
    p.output_file = DDS_String_dup("log.txt");
    p.output_file_suffix = DDS_String_dup(".log");
    // Leaving the scope frees both (LeakSanitizer sees a leak otherwise).
  }
  DDS_LoggingQosPolicy p;
  // Two fields are moved off the defaults first. A get_default that wrote nothing would leave 31
  // and 7 behind and fail expectDefaults.
  p.verbosity = 31;
  p.max_files = 7;
  EXPECT_EQ(DDS_LoggingQosPolicy_get_default(&p), &p);
  expectDefaults(p);
  ApiLogCapture log;
  EXPECT_EQ(DDS_LoggingQosPolicy_get_default(nullptr), nullptr);
  EXPECT_TRUE(log.contains("DDS_LoggingQosPolicy_get_default:ERROR: Bad parameter: self")) << log.text();
}

// Every row builds its own policy and is judged twice, by the returned flag and by the log:
// silence for a consistent policy, one line for an inconsistent one.
TEST(ParticipantQosLogging, ConsistencyTable) {
  struct Case {
    const char *name;
    const char *file;
    const char *suffix;
    DDS_Long maxBytes;
    DDS_Long maxFiles;
    const char *message;  // null: consistent
  };
  // The rows pin these rules. A positive max_bytes_per_file needs a non-empty output_file and a
  // max_files of -1 or at least 1: with 1000 bytes and file "f", -1 files passes while 0 and -2
  // are refused. With max_bytes_per_file at -1 there is a single file, so max_files must be -1 too
  // and the suffix null or empty. The byte counts 0 and -2 are refused outright.
  const Case cases[] = {
      {"default", nullptr, nullptr, -1, -1, nullptr},
      {"rotation without a file", nullptr, nullptr, 1000, -1,
       "inconsistent QoS policies: logging.max_bytes_per_file and logging.output_file"},
      {"rotation with an empty file", "", nullptr, 1000, -1,
       "inconsistent QoS policies: logging.max_bytes_per_file and logging.output_file"},
      {"rotation with no files", "f", nullptr, 1000, 0, "inconsistent QoS policy: logging.max_files"},
      {"rotation with negative files", "f", nullptr, 1000, -2, "inconsistent QoS policy: logging.max_files"},
      {"rotation, unlimited files", "f", nullptr, 1000, -1, nullptr},
      {"rotation, three files with suffix", "f", ".log", 1, 3, nullptr},
      {"zero bytes", nullptr, nullptr, 0, -1, "inconsistent QoS policy: logging.max_bytes_per_file"},
      {"-2 bytes", nullptr, nullptr, -2, -1, "inconsistent QoS policy: logging.max_bytes_per_file"},
      {"single file, three files", "f", nullptr, -1, 3,
       "inconsistent QoS policies: logging.max_bytes_per_file and logging.max_files"},
      {"single file with suffix", "f", ".log", -1, -1,
       "inconsistent QoS policies: logging.max_bytes_per_file and logging.output_file_suffix"},
      {"single file, empty suffix", "f", "", -1, -1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DDS_LoggingQosPolicy p;
    // The policy gets its own copies of the texts in the row, since p releases what it holds at
    // the end of each turn.
    p.output_file = DDS_String_dup(c.file);
    p.output_file_suffix = DDS_String_dup(c.suffix);
    p.max_bytes_per_file = c.maxBytes;
    p.max_files = c.maxFiles;
    // The capture opens after the set-up and lives for one row, so the line counts below belong to
    // this call of is_consistent.
    ApiLogCapture log;
    const DDS_Boolean consistent = DDS_LoggingQosPolicy_is_consistent(&p);
    if (c.message == nullptr) {
      EXPECT_EQ(consistent, DDS_BOOLEAN_TRUE);
      EXPECT_EQ(log.all().size(), 0u) << log.text();
    } else {
      EXPECT_EQ(consistent, DDS_BOOLEAN_FALSE);
      // This has to be an ASSERT: the next check reads element 0, which does not exist when the
      // log is empty. It also requires that one broken rule gives one line, not a series.
      ASSERT_EQ(log.all().size(), 1u) << log.text();
      // The function name and its colon are joined straight to the message, with no blank between.
      // The search accepts further text around it, such as a line end.
      EXPECT_NE(log.all()[0].find(std::string("DDS_LoggingQosPolicy_is_consistent:") + c.message),
                std::string::npos)
          << log.all()[0];
    }
  }
}

// Policy a is the reference throughout. It is given a string and then finalized, so that the later
// parts start again from null strings.
TEST(ParticipantQosLogging, EqualityComparesEveryFieldAndTheTextsNotThePointers) {
  DDS_LoggingQosPolicy a;
  DDS_LoggingQosPolicy b;
  EXPECT_TRUE(DDS_LoggingQosPolicy_equals(&a, &b));
  // Two null arguments count as equal, while one null is unequal in either position.
  EXPECT_TRUE(DDS_LoggingQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_LoggingQosPolicy_equals(&a, nullptr));
  EXPECT_FALSE(DDS_LoggingQosPolicy_equals(nullptr, &b));

  a.output_file = DDS_String_dup("same");
  b.output_file = DDS_String_dup("same");
  // Without this the next check would prove little: if both fields held the same pointer, a
  // comparison of addresses would pass as well.
  ASSERT_NE(a.output_file, b.output_file);
  EXPECT_TRUE(DDS_LoggingQosPolicy_equals(&a, &b));
  // The old text is released before the field is overwritten; afterwards nothing would point to it
  // and it would leak.
  DDS_String_free(b.output_file);
  b.output_file = DDS_String_dup("other");
  EXPECT_FALSE(DDS_LoggingQosPolicy_equals(&a, &b));
  // Finalizing releases the texts and leaves null pointers, which the comparisons that follow
  // depend on.
  DDS_LoggingQosPolicy_finalize(&a);
  DDS_LoggingQosPolicy_finalize(&b);

  // A null name against an empty one, in either string.
  b.output_file = DDS_String_dup("");
  // The pair is asked in both orders, since a comparison that tests just one side for null could
  // give the right answer in one order and not in the other.
  EXPECT_FALSE(DDS_LoggingQosPolicy_equals(&a, &b));
  EXPECT_FALSE(DDS_LoggingQosPolicy_equals(&b, &a));
  DDS_LoggingQosPolicy_finalize(&b);
  b.output_file_suffix = DDS_String_dup("");
  EXPECT_FALSE(DDS_LoggingQosPolicy_equals(&a, &b));
  DDS_LoggingQosPolicy_finalize(&b);
  // The loop below expects inequality, which would say nothing about the changed field if
  // finalizing had left some other difference between the policies.
  ASSERT_TRUE(DDS_LoggingQosPolicy_equals(&a, &b));

  // Each value field changed alone.
  void (*const changes[])(DDS_LoggingQosPolicy *) = {
      [](DDS_LoggingQosPolicy *p) { p->verbosity = 3; },
      [](DDS_LoggingQosPolicy *p) { p->category = 4; },
      [](DDS_LoggingQosPolicy *p) { p->print_format = 0x512; },
      [](DDS_LoggingQosPolicy *p) { p->max_bytes_per_file = 100; },
      [](DDS_LoggingQosPolicy *p) { p->max_files = 2; },
  };
  // The changes have no names, so the trace gives their index: a failure under trace 2, for
  // instance, is the print_format change.
  for (size_t i = 0; i < sizeof changes / sizeof changes[0]; ++i) {
    SCOPED_TRACE(i);
    // A fresh policy in each turn keeps earlier changes out, so c differs from a in one field.
    DDS_LoggingQosPolicy c;
    changes[i](&c);
    EXPECT_FALSE(DDS_LoggingQosPolicy_equals(&a, &c));
  }
}

TEST(ParticipantQosLogging, CopyOwnsItsStringsAndRefusesNullArguments) {
  DDS_LoggingQosPolicy to;
  // The target starts with a suffix that the source lacks. The copy has to release it and store
  // null; merely skipping a null source string would leave "old suffix" in place.
  to.output_file_suffix = DDS_String_dup("old suffix");
  {
    // The inner scope destroys the source before the target is read again, so a copy that shared
    // pointers would then read released memory.
    DDS_LoggingQosPolicy from;
    from.verbosity = 15;
    from.category = 2;
    from.print_format = 0xF3F;
    from.output_file = DDS_String_dup("prefix");
    from.max_bytes_per_file = 4096;
    from.max_files = 4;
    EXPECT_EQ(DDS_LoggingQosPolicy_copy(&to, &from), &to);
    EXPECT_TRUE(DDS_LoggingQosPolicy_equals(&to, &from));
    EXPECT_NE(to.output_file, from.output_file);
  }
  // The source is gone; the copy still reads its own text, and the old suffix was released.
  EXPECT_STREQ(to.output_file, "prefix");
  EXPECT_EQ(to.output_file_suffix, nullptr);
  EXPECT_EQ(to.max_files, 4);
  // Copying a policy onto itself must keep its text. A copy that released the target's strings
  // before reading the source would lose "prefix" here.
  EXPECT_EQ(DDS_LoggingQosPolicy_copy(&to, &to), &to);
  EXPECT_STREQ(to.output_file, "prefix");

  ApiLogCapture log;
  // A refused copy returns null instead of the target, and the log tells which argument was
  // missing: "self" for the target, "from" for the source.
  EXPECT_EQ(DDS_LoggingQosPolicy_copy(nullptr, &to), nullptr);
  EXPECT_EQ(DDS_LoggingQosPolicy_copy(&to, nullptr), nullptr);
  EXPECT_EQ(log.count("DDS_LoggingQosPolicy_copy:ERROR: Bad parameter: self"), 1) << log.text();
  EXPECT_EQ(log.count("DDS_LoggingQosPolicy_copy:ERROR: Bad parameter: from"), 1) << log.text();
  DDS_LoggingQosPolicy_finalize(nullptr);
  EXPECT_EQ(log.count("DDS_LoggingQosPolicy_finalize:ERROR: Bad parameter: self"), 1) << log.text();
  // The second call must find null pointers and release nothing again, so finalizing twice is
  // allowed.
  DDS_LoggingQosPolicy_finalize(&to);
  DDS_LoggingQosPolicy_finalize(&to);
  EXPECT_EQ(to.output_file, nullptr);
}

TEST(ParticipantQosProductVersion, CurrentCopyEqualityPresentationAndText) {
  DDS_ProductVersion_t v{};
  EXPECT_EQ(DDS_ProductVersion_t_get_current(&v), &v);
  // DDS_ProductVersion_t_to_string is given no buffer size, so the caller has to provide
  // DDS_PRODUCTVERSION_STRING_SIZE characters.
  char text[DDS_PRODUCTVERSION_STRING_SIZE];
  EXPECT_TRUE(DDS_ProductVersion_t_to_string(&v, text));
  // The current version is pinned as a literal and has to be updated here whenever get_current
  // reports another one.
  EXPECT_STREQ(text, "5.3.0.0");

  // The widest text: four octets of -128 fill the buffer exactly.
  DDS_ProductVersion_t low{};
  // 0x80 is 128 as an int and becomes -128 in an int8_t. The expected text shows that the parts
  // are printed with their sign.
  low.major = static_cast<int8_t>(0x80);
  EXPECT_TRUE(DDS_ProductVersion_t_to_string(&low, text));
  EXPECT_STREQ(text, "-128.0.0.0");
  low = {-128, -128, -128, -128};
  EXPECT_TRUE(DDS_ProductVersion_t_to_string(&low, text));
  EXPECT_STREQ(text, "-128.-128.-128.-128");
  // Four times "-128" is 16 characters, three dots make 19 and the terminator 20, so the size
  // constant must be 20.
  EXPECT_EQ(strlen(text) + 1, static_cast<size_t>(DDS_PRODUCTVERSION_STRING_SIZE));

  DDS_ProductVersion_t copy{};
  EXPECT_EQ(DDS_ProductVersion_t_copy(&copy, &v), &copy);
  EXPECT_TRUE(DDS_ProductVersion_t_equals(&copy, &v));
  EXPECT_TRUE(DDS_ProductVersion_t_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_ProductVersion_t_equals(&v, nullptr));
  EXPECT_FALSE(DDS_ProductVersion_t_equals(nullptr, &v));
  // Pointers to members let one loop change each of the four parts in turn on a fresh copy of v.
  int8_t DDS_ProductVersion_t::*const parts[] = {&DDS_ProductVersion_t::major, &DDS_ProductVersion_t::minor,
                                                 &DDS_ProductVersion_t::release, &DDS_ProductVersion_t::revision};
  for (auto part : parts) {
    DDS_ProductVersion_t other = v;
    other.*part = 9;
    EXPECT_FALSE(DDS_ProductVersion_t_equals(&v, &other));
  }

  // Four different values, one negative and one the largest an int8_t holds, reveal swapped parts
  // and a lost sign.
  const DDS_ProductVersion_t odd{1, -2, 3, 127};
  PRESProductVersion pres{};
  // The version is the first argument in both directions: it is the source here and the target in
  // the call that converts back. Both return 0 on success.
  EXPECT_EQ(DDS_ProductVersion_t_to_presentationI(&odd, &pres), 0);
  EXPECT_EQ(pres.major, 1);
  EXPECT_EQ(pres.minor, -2);
  EXPECT_EQ(pres.release, 3);
  EXPECT_EQ(pres.revision, 127);
  DDS_ProductVersion_t back{};
  EXPECT_EQ(DDS_ProductVersion_t_from_presentationI(&back, &pres), 0);
  EXPECT_TRUE(DDS_ProductVersion_t_equals(&back, &odd));
}

TEST(ParticipantQosLogging, DefaultCopyFinalizeCyclesReleaseEverything) {
  // What a factory QoS does over its life: fill from a profile, finalize, re-default; every string
  // the cycles make is released (LeakSanitizer), and a finalized policy can be re-defaulted.
  DDS_LoggingQosPolicy from;
  from.output_file = DDS_String_dup("rotating");
  from.output_file_suffix = DDS_String_dup(".log");
  // 1 << 20 is a positive size, and with a file name and three files it satisfies the rotation
  // rules, so the policy stays consistent with its suffix set.
  from.max_bytes_per_file = 1 << 20;
  from.max_files = 3;
  DDS_LoggingQosPolicy p;
  // The first turn starts from a constructed policy, the later ones from a policy that was
  // finalized and set to its defaults again.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(DDS_LoggingQosPolicy_copy(&p, &from), &p);
    EXPECT_TRUE(DDS_LoggingQosPolicy_is_consistent(&p));
    ASSERT_EQ(DDS_LoggingQosPolicy_copy(&p, &from), &p);  // a second copy replaces, never leaks
    DDS_LoggingQosPolicy_finalize(&p);
    ASSERT_EQ(DDS_LoggingQosPolicy_get_default(&p), &p);
    // Values left from the copy, such as max_files 3, would show here if get_default skipped a
    // field after finalize.
    expectDefaults(p);
  }
}
