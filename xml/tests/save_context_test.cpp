/*
 * Checks how a save context emits and counts text when it has a memory buffer, a file or no output
 * at all. Each context is initialized first, then given its output fields, and indent and print
 * add to the same running length. That count goes on past the end of a full buffer, so a pass
 * without output can size the buffer for a second, identical pass. A short buffer leaves failed
 * unset, while a length overflow sets it.
 */
#include "xml/save_context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

TEST(SaveContextTest, IndentationIsFourBlanksPerLevel) {
  char buffer[64];
  QEXXMLSaveContext context;
  ASSERT_TRUE(QEXXMLSaveContext_initialize(&context));
  context.outputBuffer = buffer;
  context.bufferSize = sizeof(buffer);
  // Depths of zero and below produce no blanks, so the length stays 0.
  for (int depth : {0, -2}) {
    context.depth = depth;
    QEXXMLSaveContext_indent(&context);
    EXPECT_EQ(0u, context.length);
  }
  context.depth = 3;
  QEXXMLSaveContext_indent(&context);
  EXPECT_EQ(12u, context.length);
  EXPECT_STREQ("            ", buffer);
  EXPECT_FALSE(context.failed);
  EXPECT_FALSE(QEXXMLSaveContext_initialize(nullptr));
}

TEST(SaveContextTest, ABufferTooSmallKeepsCountingTheLengthNeeded) {
  char buffer[10];
  QEXXMLSaveContext context;
  QEXXMLSaveContext_initialize(&context);
  context.outputBuffer = buffer;
  context.bufferSize = sizeof(buffer);
  context.depth = 3;
  QEXXMLSaveContext_indent(&context);
  // Twelve blanks do not fit in 10 bytes, yet all are counted; the six-character tag then gives
  // 18.
  EXPECT_EQ(12u, context.length);
  QEXXMLSaveContext_print(&context, "<%s/>", "tag");
  EXPECT_EQ(18u, context.length);
  EXPECT_FALSE(context.failed);
  EXPECT_EQ('\0', buffer[9]);
}

TEST(SaveContextTest, MeasureThenWrite) {
  auto write = [](QEXXMLSaveContext *context) {
    QEXXMLSaveContext_print(context, "<qos_library name=\"%s\">\n", "Lib");
    ++context->depth;
    QEXXMLSaveContext_indent(context);
    QEXXMLSaveContext_print(context, "<value>%d</value>\n", 42);
    --context->depth;
    QEXXMLSaveContext_print(context, "</qos_library>\n");
  };
  const std::string expected = "<qos_library name=\"Lib\">\n    <value>42</value>\n</qos_library>\n";
  QEXXMLSaveContext measure;
  QEXXMLSaveContext_initialize(&measure);
  write(&measure);
  ASSERT_EQ(expected.size(), measure.length);

  // One byte more than the measured length leaves room for the terminator. The 'x' fill would show
  // up in the string comparison if the terminator were not written.
  std::string buffer(measure.length + 1, 'x');
  QEXXMLSaveContext out;
  QEXXMLSaveContext_initialize(&out);
  out.outputBuffer = buffer.data();
  out.bufferSize = measure.length + 1;
  write(&out);
  EXPECT_EQ(expected.size(), out.length);
  EXPECT_STREQ(expected.c_str(), buffer.c_str());
}

TEST(SaveContextTest, FileOutputAndOverflow) {
  FILE *file = std::tmpfile();
  ASSERT_NE(nullptr, file);
  QEXXMLSaveContext context;
  QEXXMLSaveContext_initialize(&context);
  context.outputFile = file;
  context.depth = 1;
  QEXXMLSaveContext_indent(&context);
  QEXXMLSaveContext_print(&context, "abc");
  EXPECT_EQ(7u, context.length);
  std::rewind(file);
  char read[16] = {};
  EXPECT_EQ(7u, std::fread(read, 1, sizeof(read), file));
  EXPECT_STREQ("    abc", read);

  // Three characters from two below the limit would pass it, so the length stops at the limit and
  // failed is set.
  context.length = QEXXMLSaveContext_LENGTH_OVERFLOW - 2;
  QEXXMLSaveContext_print(&context, "abc");
  EXPECT_EQ(QEXXMLSaveContext_LENGTH_OVERFLOW, context.length);
  EXPECT_TRUE(context.failed);
  std::fclose(file);

  QEXXMLSaveContext counting;
  QEXXMLSaveContext_initialize(&counting);
  counting.length = QEXXMLSaveContext_LENGTH_OVERFLOW - 1;
  QEXXMLSaveContext_print(&counting, "ab");
  EXPECT_EQ(QEXXMLSaveContext_LENGTH_OVERFLOW, counting.length);
  EXPECT_TRUE(counting.failed);
  // Clearing failed alone does not restart the count: the length stays at the overflow value.
  counting.failed = 0;
  QEXXMLSaveContext_print(&counting, "more");
  EXPECT_EQ(QEXXMLSaveContext_LENGTH_OVERFLOW, counting.length);
}
