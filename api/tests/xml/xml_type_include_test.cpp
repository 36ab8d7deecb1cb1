// The include element and the list of files read: each file is read once however often it is
// included (by digest of its contents), includes are searched along the include paths, the
// definitions of an included file join the including scope and its resolution of names, and
// anything but a regular file is refused at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "api/tests/xml/xml_type_file_support.h"
#include "api/xml/xml_type_include.h"
#include "api/xml/xml_type_parser.h"
#include "platform/heap.h"
#include "xml/save_context.h"

using namespace korvane::test;

namespace {

using XmlTypeFileInfoList = XmlTypeFileTest;

TEST_F(XmlTypeFileInfoList, RecordsEachContentOnceAndGrowsPastItsPool) {
  DDS_XMLFileInfoList *list = DDS_XMLFileInfoList_new();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->initialized, DDS_XMLFileInfoList_INITIALIZED);
  std::vector<std::string> files;
  for (int i = 0; i < DDS_XMLFileInfoList_POOL_SIZE + 2; ++i) {
    files.push_back(write("f" + std::to_string(i) + ".xml", "<types>" + std::to_string(i) + "</types>"));
  }
  // Equal contents under another name are the same file.
  const std::string copy = write("copy.xml", "<types>0</types>");
  const int64_t blocksWithPool = typeFileHeapBlocksInUse();
  for (size_t i = 0; i < files.size(); ++i) {
    DDS_Boolean exists = 2;
    ASSERT_TRUE(DDS_XMLFileInfoList_assertFile(list, &exists, files[i].c_str())) << i;
    EXPECT_FALSE(exists) << i;
  }
  EXPECT_EQ(list->poolEntriesInUse, DDS_XMLFileInfoList_POOL_SIZE);
  EXPECT_EQ(list->list._size, DDS_XMLFileInfoList_POOL_SIZE + 2);
  EXPECT_EQ(typeFileHeapBlocksInUse(), blocksWithPool + 2) << "the 33rd and 34th files get entries of their own";
  auto *last = reinterpret_cast<DDS_XMLFileInfo *>(REDAInlineList_getLast(&list->list));
  EXPECT_EQ(last->fromPool, 0);
  for (const std::string &again : {files[0], files[33], copy}) {
    DDS_Boolean exists = 0;
    ASSERT_TRUE(DDS_XMLFileInfoList_assertFile(list, &exists, again.c_str()));
    EXPECT_TRUE(exists) << again;
  }
  EXPECT_EQ(list->list._size, DDS_XMLFileInfoList_POOL_SIZE + 2);

  DDS_XMLFileInfoList_clear(list);
  EXPECT_EQ(list->poolEntriesInUse, 0);
  EXPECT_EQ(list->list._size, 0);
  EXPECT_EQ(typeFileHeapBlocksInUse(), blocksWithPool) << "clearing frees the entries of their own";
  for (const DDS_XMLFileInfo &entry : list->pool) EXPECT_EQ(entry.fromPool, 1);
  DDS_Boolean exists = 1;
  ASSERT_TRUE(DDS_XMLFileInfoList_assertFile(list, &exists, files[0].c_str()));
  EXPECT_FALSE(exists) << "a cleared list knows no file";
  DDS_XMLFileInfoList_delete(list);
}

TEST_F(XmlTypeFileInfoList, LargeFilesAreDigestedWhole) {
  // Two files equal in their first blocks and different in their last byte are two files.
  std::string text(5000, 'x');
  const std::string a = write("a.xml", text + "a");
  const std::string b = write("b.xml", text + "b");
  DDS_XMLFileInfoList *list = DDS_XMLFileInfoList_new();
  ASSERT_NE(list, nullptr);
  DDS_Boolean exists = 1;
  ASSERT_TRUE(DDS_XMLFileInfoList_assertFile(list, &exists, a.c_str()));
  EXPECT_FALSE(exists);
  ASSERT_TRUE(DDS_XMLFileInfoList_assertFile(list, &exists, b.c_str()));
  EXPECT_FALSE(exists);
  DDS_XMLFileInfoList_delete(list);
}

TEST_F(XmlTypeFileInfoList, AnythingButARegularFileFailsAtOnce) {
  DDS_XMLFileInfoList *list = DDS_XMLFileInfoList_new();
  ASSERT_NE(list, nullptr);
  const std::string pipe = fifo("pipe");
  const std::string directory = subdir("directory");
  const auto start = std::chrono::steady_clock::now();
  for (const std::string &path : {std::string("/dev/zero"), pipe, directory, dir_ + "/missing.xml"}) {
    log_.clear();
    DDS_Boolean exists = 1;
    EXPECT_FALSE(DDS_XMLFileInfoList_assertFile(list, &exists, path.c_str())) << path;
    EXPECT_FALSE(exists);
    EXPECT_TRUE(log_.contains("!open file")) << path << log_.text();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "no open or read blocks";
  EXPECT_EQ(list->list._size, 0);
  DDS_XMLFileInfoList_delete(list);
}

TEST_F(XmlTypeFileInfoList, NullArgumentsAreRefused) {
  DDS_XMLFileInfoList *list = DDS_XMLFileInfoList_new();
  ASSERT_NE(list, nullptr);
  DDS_Boolean exists = 0;
  EXPECT_FALSE(DDS_XMLFileInfoList_assertFile(nullptr, &exists, "x"));
  EXPECT_FALSE(DDS_XMLFileInfoList_assertFile(list, nullptr, "x"));
  EXPECT_FALSE(DDS_XMLFileInfoList_assertFile(list, &exists, nullptr));
  EXPECT_TRUE(log_.contains("self == ((void *)0) || fileExists == ((void *)0) || fileName == ((void *)0)"))
      << log_.text();
  EXPECT_FALSE(DDS_XMLFileInfoList_initialize(nullptr));
  EXPECT_TRUE(log_.contains("self == ((void *)0)"));
  DDS_XMLFileInfoList_delete(list);
}

using XmlTypeInclude = XmlTypeFileTest;

TEST_F(XmlTypeInclude, ASelfIncludingFileIsReadOnce) {
  const std::string top = write("self.xml", typeFile("<include file=\"self.xml\"/>\n"
                                                     "<struct name=\"S\"><member name=\"a\" type=\"long\"/></struct>"));
  ASSERT_NE(parser({dir_}), nullptr);
  ASSERT_NE(parseFile(top), nullptr) << log_.text();
  EXPECT_EQ(children(root_), (std::vector<std::string>{"include:" + std::string(DDS_XMLObject_get_name(
                                                                         DDS_XMLObject_get_first_child(root_))),
                                                       "struct:S"}));
  ASSERT_NE(typeCode("S"), nullptr);
  // A second top-level parse of the same file reads it whole again.
  ASSERT_NE(parseFile(top), nullptr) << log_.text();
  EXPECT_NE(typeCode("S"), nullptr);
}

TEST_F(XmlTypeInclude, FilesIncludingEachOtherAndRepeatedIncludesAreReadOnce) {
  write("a.xml", typeFile("<include file=\"b.xml\"/><struct name=\"A\"><member name=\"x\" type=\"long\"/></struct>"));
  write("b.xml", typeFile("<include file=\"a.xml\"/><struct name=\"B\"><member name=\"y\" type=\"long\"/></struct>"));
  write("b_copy.xml", typeFile("<include file=\"a.xml\"/><struct name=\"B\"><member name=\"y\" type=\"long\"/>"
                               "</struct>"));
  const std::string top = write("top.xml", typeFile("<include file=\"a.xml\"/>\n<include file=\"a.xml\"/>\n"
                                                    "<include file=\"b_copy.xml\"/>\n"
                                                    "<struct name=\"T\"><member name=\"z\" type=\"long\"/></struct>"));
  ASSERT_NE(parser({dir_}), nullptr);
  ASSERT_NE(parseFile(top), nullptr) << log_.text();
  // b.xml was read inside a.xml; the second include of a.xml and the copy of b.xml read nothing
  // (a second struct B would have been a reopened definition). An include object joins the tree
  // after what it read: b's include of a, B, a's include of b, A, then the top file's own.
  std::vector<std::string> tags;
  for (const std::string &c : children(root_)) tags.push_back(c.substr(0, c.find(':')));
  EXPECT_EQ(tags, (std::vector<std::string>{"include", "struct", "include", "struct", "include", "include",
                                            "include", "struct"}));
  for (const char *name : {"A", "B", "T"}) ASSERT_NE(typeCode(name), nullptr) << name;
  EXPECT_EQ(parser_->ownFileInfoList->list._size, 3) << "top, a and b";
}

TEST_F(XmlTypeInclude, IncludedDefinitionsJoinTheScopeAndTheNameResolutionOfTheIncludingDocument) {
  // The included file refers to a type the including document defines after the include, and the
  // including document refers to one the included file defines; inside a module the included
  // definitions get the module's scope.
  write("inner.xml", typeFile("<struct name=\"Inner\"><member name=\"o\" type=\"nonBasic\" "
                              "nonBasicTypeName=\"Later\"/></struct>"));
  const std::string top =
      write("outer.xml", typeFile("<module name=\"M\">\n<include file=\"inner.xml\"/>\n"
                                  "<struct name=\"Later\"><member name=\"v\" type=\"long\"/></struct>\n"
                                  "<struct name=\"User\"><member name=\"i\" type=\"nonBasic\" "
                                  "nonBasicTypeName=\"Inner\"/></struct>\n</module>"));
  ASSERT_NE(parser({dir_}), nullptr);
  ASSERT_NE(parseFile(top), nullptr) << log_.text();
  DDS_XMLObject *inner = lookup("M::Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(DDS_XMLObject_get_parent(inner), lookup("M"));
  EXPECT_STREQ(DDS_XMLObject_get_fully_qualified_name(inner), "::M::Inner");
  EXPECT_NE(inner->saveSuppressionMark, 0u) << "objects of an included file carry the included mark";
  EXPECT_EQ(lookup("M::User")->saveSuppressionMark, 0u);
  EXPECT_EQ(lookup("M")->saveSuppressionMark, 0u);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *later = typeCode("M::Later");
  ASSERT_NE(later, nullptr);
  DDS_TypeCode *innerMember = DDS_TypeCode_member_type(typeCode("M::Inner"), 0, &ex);
  ASSERT_NE(innerMember, nullptr);
  EXPECT_TRUE(DDS_TypeCode_equal(innerMember, later, &ex));
  DDS_TypeCode *userMember = DDS_TypeCode_member_type(typeCode("M::User"), 0, &ex);
  ASSERT_NE(userMember, nullptr);
  EXPECT_TRUE(DDS_TypeCode_equal(userMember, typeCode("M::Inner"), &ex));
  // The module still holds what follows the include: its place among the open elements was kept.
  EXPECT_EQ(children(lookup("M")).size(), 4u);
}

TEST_F(XmlTypeInclude, EveryTopLevelParseOfATextReadsItsIncludesAgain) {
  write("inner.xml", typeFile("<struct name=\"Inner\"><member name=\"x\" type=\"long\"/></struct>"));
  const std::string text = typeFile("<include file=\"inner.xml\"/><include file=\"inner.xml\"/>");
  ASSERT_NE(parser({dir_}), nullptr);
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(parseText(text), nullptr) << round << log_.text();
    EXPECT_NE(lookup("Inner"), nullptr) << "parse " << round;
    EXPECT_EQ(parser_->ownFileInfoList->list._size, 1) << "the text itself is no file";
  }
}

TEST_F(XmlTypeInclude, IncludePathsAreSearchedInOrderThenTheNameAsWritten) {
  const std::string a = subdir("A");
  const std::string b = subdir("B");
  write("B/only_b.xml", typeFile("<struct name=\"FromB\"><member name=\"x\" type=\"long\"/></struct>"));
  write("A/both.xml", typeFile("<struct name=\"BothA\"><member name=\"x\" type=\"long\"/></struct>"));
  write("B/both.xml", typeFile("<struct name=\"BothB\"><member name=\"x\" type=\"long\"/></struct>"));
  // Neither directory holds the third file: its name is used as written (an absolute path here).
  const std::string elsewhere = write("elsewhere.xml", typeFile("<struct name=\"AsWritten\"><member name=\"x\" "
                                                                "type=\"long\"/></struct>"));
  const std::string top = write("top.xml", typeFile("<include file=\"only_b.xml\"/><include file=\"both.xml\"/>"
                                                    "<include file=\"" + elsewhere + "\"/>"));
  ASSERT_NE(parser({a, b}), nullptr);
  ASSERT_NE(parseFile(top), nullptr) << log_.text();
  EXPECT_NE(lookup("FromB"), nullptr);
  EXPECT_NE(lookup("BothA"), nullptr);
  EXPECT_EQ(lookup("BothB"), nullptr) << "the first directory that holds the file wins";
  EXPECT_NE(lookup("AsWritten"), nullptr);
  // The top file itself is found along the paths too.
  ASSERT_NE(parseFile("only_b.xml"), nullptr) << log_.text();
  EXPECT_NE(lookup("FromB"), nullptr);
}

TEST_F(XmlTypeInclude, AProbeSkipsWhatIsNoRegularFile) {
  // A FIFO and a directory of the include's name in the first path are passed over (without
  // blocking), and the file in the second path is read.
  const std::string a = subdir("A");
  const std::string b = subdir("B");
  fifo("A/t.xml");
  const std::string c = subdir("C");
  subdir("C/t.xml");
  write("B/t.xml", typeFile("<struct name=\"FromB\"><member name=\"x\" type=\"long\"/></struct>"));
  const std::string top = write("top.xml", typeFile("<include file=\"t.xml\"/>"));
  ASSERT_NE(parser({a, c, b}), nullptr);
  ASSERT_NE(parseFile(top), nullptr) << log_.text();
  EXPECT_NE(lookup("FromB"), nullptr);
}

TEST_F(XmlTypeInclude, DevicesAndFifosFailAtOnceBeforeAnyParsing) {
  const std::string pipe = fifo("pipe.xml");
  const auto start = std::chrono::steady_clock::now();
  for (const std::string &file : {std::string("/dev/zero"), pipe, dir_ + "/missing.xml"}) {
    log_.clear();
    const std::string top = write("top.xml", typeFile("<struct name=\"Before\"><member name=\"x\" type=\"long\"/>"
                                                      "</struct>\n<include file=\"" + file + "\"/>"));
    ASSERT_NE(parser({dir_}), nullptr);
    EXPECT_EQ(parseFile(top), nullptr) << file;
    EXPECT_TRUE(log_.contains("!open file")) << file << log_.text();
    EXPECT_TRUE(log_.contains("!assert file info")) << log_.text();
    EXPECT_FALSE(log_.contains("error parsing")) << "no nested parse starts: " << log_.text();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // As the top file, neither is read either.
  for (const std::string &file : {std::string("/dev/zero"), pipe}) {
    log_.clear();
    EXPECT_EQ(parseFile(file), nullptr);
    EXPECT_TRUE(log_.contains("!open file")) << file << log_.text();
  }
}

TEST_F(XmlTypeInclude, ADirectoryAndNameOf254CharactersAreAcceptedAnd255Refused) {
  // dir_ + "/" + name: the name is sized so that the whole makes 254, then 255 characters.
  const size_t base = dir_.size() + 1;
  ASSERT_LT(base + 10, 254u);
  const std::string name254 = std::string(254 - base - 4, 'n') + ".xml";
  const std::string name255 = std::string(255 - base - 4, 'm') + ".xml";
  ASSERT_EQ(base + name254.size(), 254u);
  write(name254, typeFile("<struct name=\"Long\"><member name=\"x\" type=\"long\"/></struct>"));
  write(name255, typeFile("<struct name=\"Longer\"><member name=\"x\" type=\"long\"/></struct>"));
  const std::string ok = write("ok.xml", typeFile("<include file=\"" + name254 + "\"/>"));
  const std::string bad = write("bad.xml", typeFile("<include file=\"" + name255 + "\"/>"));
  ASSERT_NE(parser({dir_}), nullptr);
  ASSERT_NE(parseFile(ok), nullptr) << log_.text();
  EXPECT_NE(lookup("Long"), nullptr);
  log_.clear();
  EXPECT_EQ(parseFile(bad), nullptr);
  EXPECT_TRUE(log_.contains("filename too long")) << log_.text();
  // The top file's own search has the same limit.
  log_.clear();
  EXPECT_EQ(parseFile(name255), nullptr);
  EXPECT_TRUE(log_.contains("filename too long")) << log_.text();
  log_.clear();
  EXPECT_NE(parseFile(name254), nullptr) << log_.text();
}

TEST_F(XmlTypeInclude, ADirectoryTooLongForTheNameIsSkippedOnceAndTheSearchGoesOn) {
  // The first directory joined with the name passes the length limit; the second holds the file.
  const std::string tooLong = dir_ + "/" + std::string(300, 'l');
  const std::string b = subdir("B");
  write("B/t.xml", typeFile("<struct name=\"FromB\"><member name=\"x\" type=\"long\"/></struct>"));
  ASSERT_NE(parser({tooLong, b}), nullptr);
  // A text, so that only the include searches the paths.
  ASSERT_NE(parseText(typeFile("<include file=\"t.xml\"/>")), nullptr) << log_.text();
  EXPECT_NE(lookup("FromB"), nullptr);
  // One search for the include: the skipped directory is reported once, not once per search.
  EXPECT_EQ(log_.count("filename too long: include directory skipped"), 1) << log_.text();
  // The top file's own search goes on past it too.
  log_.clear();
  ASSERT_NE(parseFile("t.xml"), nullptr) << log_.text();
  EXPECT_NE(lookup("FromB"), nullptr);
  EXPECT_EQ(log_.count("filename too long: include directory skipped"), 1) << log_.text();
  char path[DDS_XMLInclude_PATH_MAX_LENGTH + 1];
  const char *paths[] = {tooLong.c_str(), b.c_str(), nullptr};
  ASSERT_TRUE(DDS_XMLInclude_findPath(paths, "t.xml", path, sizeof(path)));
  EXPECT_EQ(std::string(path), b + "/t.xml");
}

TEST_F(XmlTypeInclude, AFailedIncludedParseNamesTheFileAndFailsTheDocument) {
  write("broken.xml", "<types><struct name=\"X\"><member name=\"a\" type=\"nosuchtype\"/></struct></types>");
  const std::string top = write("top.xml", "<types>\n\n<include file=\"broken.xml\"/>\n</types>\n");
  ASSERT_NE(parser({dir_}), nullptr);
  EXPECT_EQ(parseFile(top), nullptr);
  EXPECT_TRUE(log_.contains("Parse error at line 3: error parsing 'broken.xml'")) << log_.text();
  // A name of 255 characters or more is not repeated in the message.
  const std::string deep = write(std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(60, 'f') +
                                     ".xml",
                                 "<types><struct name=\"X\"><member name=\"a\" type=\"nosuchtype\"/></struct></types>");
  ASSERT_GE(deep.size(), 255u);
  // With include paths the joined name is too long: the directory is passed over and the name is
  // read as written, as by a parser without any.
  log_.clear();
  EXPECT_EQ(parseText("<types>\n<include file=\"" + deep + "\"/>\n</types>"), nullptr);
  EXPECT_TRUE(log_.contains("filename too long")) << log_.text();
  EXPECT_TRUE(log_.contains("Parse error at line 2: error parsing included file")) << log_.text();
  DDS_XMLTypeCodeParser *plain = DDS_XMLTypeCodeParser_new(255, 100, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  const std::string text = "<types>\n<include file=\"" + deep + "\"/>\n</types>";
  const char *pieces[] = {text.c_str()};
  log_.clear();
  EXPECT_EQ(DDS_XMLTypeCodeParser_parse_from_string(plain, nullptr, 0, pieces, 1, nullptr, nullptr), nullptr);
  EXPECT_TRUE(log_.contains("Parse error at line 2: error parsing included file")) << log_.text();
  DDS_XMLTypeCodeParser_delete(plain);
  // Without a file attribute.
  log_.clear();
  EXPECT_EQ(parseText("<types>\n<include/>\n</types>"), nullptr);
  EXPECT_TRUE(log_.contains("Attribute 'file' is required")) << log_.text();
}

TEST_F(XmlTypeInclude, IncludesNestedTooDeeplyAreRefused) {
  // A chain of distinct files, each including the next: every level is a parse inside a parse.
  const int levels = DDS_XMLInclude_MAX_NESTING + 2;
  for (int i = 0; i < levels; ++i) {
    write("c" + std::to_string(i) + ".xml",
          typeFile("<include file=\"c" + std::to_string(i + 1) + ".xml\"/><const name=\"K" + std::to_string(i) +
                   "\" type=\"long\" value=\"1\"/>"));
  }
  write("c" + std::to_string(levels) + ".xml", typeFile("<const name=\"End\" type=\"long\" value=\"1\"/>"));
  ASSERT_NE(parser({dir_}), nullptr);
  EXPECT_EQ(parseFile(dir_ + "/c0.xml"), nullptr);
  EXPECT_TRUE(log_.contains("includes nested too deeply")) << log_.text();
  // A chain within the limit is read whole.
  log_.clear();
  EXPECT_NE(parseFile(dir_ + "/c" + std::to_string(levels - DDS_XMLInclude_MAX_NESTING + 1) + ".xml"), nullptr)
      << log_.text();
  EXPECT_NE(lookup("End"), nullptr);
}

TEST_F(XmlTypeInclude, EveryAllocationOfAnIncludingParseMayFail) {
  write("inner.xml", typeFile("<struct name=\"Inner\"><member name=\"o\" type=\"nonBasic\" "
                              "nonBasicTypeName=\"Later\"/></struct>"));
  const std::string top = write("top.xml", typeFile("<include file=\"inner.xml\"/>\n"
                                                    "<struct name=\"Later\"><member name=\"v\" type=\"long\"/>"
                                                    "</struct>"));
  ErrorLevelsOnly quiet;
  bool succeeded = false;
  for (int64_t countdown = 0; countdown < 5000 && !succeeded; ++countdown) {
    const int64_t before = typeFileHeapBlocksInUse();
    QEXOsapiHeap_setFailureCountdown(countdown);
    std::vector<std::string> paths{dir_};
    std::vector<const char *> pointers{dir_.c_str(), nullptr};
    DDS_XMLTypeCodeParser *p = DDS_XMLTypeCodeParser_new(255, 100, pointers.data(), nullptr);
    DDS_XMLObject *root = nullptr;
    if (p != nullptr) root = DDS_XMLTypeCodeParser_parse_from_file(p, nullptr, 0, top.c_str(), nullptr, nullptr);
    const bool allAllocationsMade = QEXOsapiHeap_getFailureCountdown() != -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (root != nullptr) {
      succeeded = allAllocationsMade;
      EXPECT_NE(DDS_XMLObject_lookup(root, "Inner"), nullptr);
      DDS_XMLTypeCodeParser_freeDOM(p, root);
    }
    if (p != nullptr) DDS_XMLTypeCodeParser_delete(p);
    ASSERT_EQ(typeFileHeapBlocksInUse(), before) << "failure at allocation " << countdown << " leaves no block";
  }
  EXPECT_TRUE(succeeded);
}

TEST_F(XmlTypeInclude, SaveWritesTheFileEscapedUnlessIncluded) {
  // The save of an include object of the type-file parser's class (which itself has none).
  write("inner.xml", typeFile("<const name=\"K\" type=\"long\" value=\"1\"/>"));
  const std::string top = write("top.xml", typeFile("<include file=\"inner.xml\"/>"));
  ASSERT_NE(parser({dir_}), nullptr);
  ASSERT_NE(parseFile(top), nullptr) << log_.text();
  // The include object follows the definitions it read.
  auto *include = reinterpret_cast<DDS_XMLInclude *>(DDS_XMLObject_get_last_child(root_));
  ASSERT_STREQ(DDS_XMLObject_get_tag_name(&include->parent), "include");
  EXPECT_STREQ(include->fileName, "inner.xml");
  char *saved = include->fileName;
  char name[] = "a&b\"c<d>.xml";
  include->fileName = name;
  char buffer[256] = {};
  QEXXMLSaveContext context{};
  ASSERT_TRUE(QEXXMLSaveContext_initialize(&context));
  context.outputBuffer = buffer;
  context.bufferSize = sizeof(buffer);
  DDS_XMLInclude_save(&include->parent, &context);
  EXPECT_STREQ(buffer, "<include file=\"a&amp;b&quot;c&lt;d&gt;.xml\"/>\n");

  include->parent.saveSuppressionMark = 1;
  char markedBuffer[64] = {};
  QEXXMLSaveContext marked{};
  ASSERT_TRUE(QEXXMLSaveContext_initialize(&marked));
  marked.outputBuffer = markedBuffer;
  marked.bufferSize = sizeof(markedBuffer);
  DDS_XMLInclude_save(&include->parent, &marked);
  EXPECT_EQ(marked.length, 0u) << "an included include writes nothing";
  include->parent.saveSuppressionMark = 0;
  include->fileName = saved;
}

}  // namespace
