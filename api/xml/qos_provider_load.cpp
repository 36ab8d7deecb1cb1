// Loading the profile documents into the provider's tree, in the fixed order of their sources:
// the two built-in documents, the installation's document, the URL list of ZOVA_QOS_PROFILES,
// the working directory's two documents, and the URLs and text of the profile policy. A failure
// of any source unloads everything, the built-in documents included.
//
// URL syntax: a list separates groups with ";"; a group "[a|b]" (brackets optional) loads the
// first alternative that exists; an alternative is an inline document str://"..." or a file,
// named by a path or by "file://" followed by the path, which is used as it stands.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "api/base/api_log.h"
#include "api/xml/qos_provider.h"
#include "api/xml/xml_builtin_profiles.h"
#include "api/xml/xml_parser.h"
#include "korvane/dds_product_version.h"
#include "platform/environment.h"
#include "platform/file_utility.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage kLoadingProfiles = {QEXLog_makeId(M, 0x60, 0x00), "ERROR: loading profiles\n"};
// The suffix counts the "%s" places in the text: a message ending in _s takes one string argument,
// one without a suffix takes none.
const QEXLogMessage kLoadingProfilesFile_s = {QEXLog_makeId(M, 0x60, 0x01), "ERROR: loading profiles file '%s'\n"};
const QEXLogMessage kMalformedUrl_s = {QEXLog_makeId(M, 0x60, 0x02), "ERROR: malformed URL '%s'\n"};
const QEXLogMessage kOpeningGroup_s = {QEXLog_makeId(M, 0x60, 0x03), "ERROR: opening profiles group files '%s'\n"};

// The numbers are filled in from the running product's version, in the order major, minor,
// release. This directory is tried before the plain one below.
constexpr const char *kInstallationDirectoryVersioned = "/resource/qos_profiles_%d.%d.%d/xml";
constexpr const char *kInstallationDirectoryPlain = "/resource/qos_profiles/xml";
constexpr const char *kInstallationFileName = "ZOVA_QOS_PROFILES.xml";
// The order is the parse order: the second document goes into a tree that already holds the first.
// The loops in load_profiles_from_current_dirI use a fixed count of 2, so a third name needs a
// change there too.
constexpr const char *kCurrentDirFileNames[] = {"ZOVA_QOS_PROFILES.xml", "USER_QOS_PROFILES.xml"};

// The definition that documents are checked against: the policy's pieces, or none (count 0: the
// parser's built-in definition). False when the policy's sequence has a length but no pieces.
bool documentDefinition(DDS_QosProvider *self, const char ***pieces, int *count, const char *method) {
  DDS_StringSeq *dtd = &self->profileQos.string_profile_dtd;
  const DDS_Long length = DDS_StringSeq_get_length(dtd);
  *pieces = nullptr;
  *count = 0;
  // An empty sequence is a normal case: the pieces stay null with count 0, which the caller passes
  // straight on to the parser.
  if (length <= 0) {
    return true;
  }
  // The pieces are borrowed from the policy's own sequence. The caller frees nothing, and the
  // sequence must not change while a parse is using them.
  char **buffer = DDS_StringSeq_get_contiguous_buffer(dtd);
  if (buffer == nullptr) {
    DDSLog_error(kSubmodule, method, &DDS_LOG_BAD_PARAMETER_s, "profileQos.string_profile_dtd");
    return false;
  }
  *pieces = const_cast<const char **>(buffer);
  *count = length;
  return true;
}

bool builtinDeferred(DDS_QosProvider *self) {
  // The acquire load pairs with the release store in setBuiltinDeferred. A thread that reads 0
  // here also sees the root that the parsing thread wrote before it cleared the flag, so rootI can
  // return it without taking the lock.
  return std::atomic_ref<int32_t>(self->builtinDeferred).load(std::memory_order_acquire) != 0;
}

void setBuiltinDeferred(DDS_QosProvider *self, bool deferred) {
  // A release store publishes the writes made before it, so a new root has to be assigned before
  // the flag is cleared and not after.
  std::atomic_ref<int32_t>(self->builtinDeferred).store(deferred ? 1 : 0, std::memory_order_release);
}

// The tree a document goes into (null: it starts one): the built-in documents come first, so
// when their parse was deferred they are parsed now; false when that fails.
bool treeFor(DDS_QosProvider *self, DDS_XMLObject **tree) {
  // The flag is read before rootI, because rootI clears it whether the parse succeeds or not.
  // Afterwards a null tree alone would be ambiguous: with owed true it means the built-in parse
  // failed, so the result is false; with owed false it means nothing is loaded yet, so the result
  // is true and the document starts the tree.
  const bool owed = builtinDeferred(self);
  *tree = DDS_QosProvider_rootI(self);
  return !owed || *tree != nullptr;
}

// Parses a file into the tree; the first document's root becomes the tree's.
bool parseFileIntoTree(DDS_QosProvider *self, const char *path, const char *method) {
  const char **pieces = nullptr;
  int count = 0;
  // The definition is checked first, so a bad policy sequence fails before the deferred built-in
  // documents are parsed for nothing.
  if (!documentDefinition(self, &pieces, &count, method)) {
    return false;
  }
  DDS_XMLObject *tree = nullptr;
  if (!treeFor(self, &tree)) {
    return false;
  }
  // With a null tree the parser makes a new root. Otherwise the document is added to the tree that
  // is passed in, which the provider already holds.
  DDS_XMLObject *result = DDS_XMLParser_parse_from_file(self->parser, pieces, count, path, tree);
  if (result == nullptr) {
    return false;
  }
  // Only the first document sets the root. Later ones extend the tree, so pointers to the root
  // stay the same across the sources of one load.
  if (self->root == nullptr) {
    self->root = result;
  }
  return true;
}

// Parses text pieces as one document into the tree.
bool parseTextIntoTree(DDS_QosProvider *self, const char **texts, int textCount, const char *method) {
  const char **pieces = nullptr;
  int count = 0;
  if (!documentDefinition(self, &pieces, &count, method)) {
    return false;
  }
  DDS_XMLObject *tree = nullptr;
  if (!treeFor(self, &tree)) {
    return false;
  }
  // The textCount strings are pieces of one document, not separate documents, so an element may
  // begin in one string and end in the next.
  DDS_XMLObject *result = DDS_XMLParser_parse_from_string(self->parser, pieces, count, texts, textCount, tree);
  if (result == nullptr) {
    return false;
  }
  if (self->root == nullptr) {
    self->root = result;
  }
  return true;
}

// The provider's wording of the URL readers' failures.
void logProviderUrlEvent(DDS_XMLParserUrlEvent event, DDS_Boolean, const char *detail) {
  // The parser's URL readers are shared code and report events only. The messages carry the names
  // of the provider's operations, so the log names the operation of this interface that belongs to
  // each step.
  const char *const groupMethod = "DDS_QosProvider_load_profiles_from_url_groupI";
  const char *const urlMethod = "DDS_QosProvider_load_profiles_from_urlI";
  const char *const listMethod = "DDS_QosProvider_load_profiles_from_url_listI";
  switch (event) {
    case DDS_XMLParser_URL_GROUP_MALFORMED:
      DDSLog_error(kSubmodule, groupMethod, &kMalformedUrl_s, detail);
      break;
    case DDS_XMLParser_URL_GROUP_NO_MEMORY:
      DDSLog_error(kSubmodule, groupMethod, &DDS_LOG_OUT_OF_RESOURCES_s, "url list");
      break;
    case DDS_XMLParser_URL_PIECE_FAILED:
      DDSLog_error(kSubmodule, groupMethod, &kLoadingProfiles);
      break;
    case DDS_XMLParser_URL_GROUP_NOT_FOUND:
      DDSLog_error(kSubmodule, groupMethod, &kOpeningGroup_s, detail);
      break;
    case DDS_XMLParser_URL_TEXT_NO_MEMORY:
      DDSLog_error(kSubmodule, urlMethod, &DDS_LOG_OUT_OF_RESOURCES_s, "url string");
      break;
    case DDS_XMLParser_URL_TEXT_MALFORMED:
      DDSLog_error(kSubmodule, urlMethod, &kMalformedUrl_s, detail);
      break;
    case DDS_XMLParser_URL_TEXT_PARSE_FAILED:
      DDSLog_error(kSubmodule, urlMethod, &kLoadingProfiles);
      break;
    // A file that does not open and a file that does not parse give the same message. The detail,
    // printed as the file name, is what tells one file from another.
    case DDS_XMLParser_URL_FILE_MISSING:
    case DDS_XMLParser_URL_FILE_PARSE_FAILED:
      DDSLog_error(kSubmodule, urlMethod, &kLoadingProfilesFile_s, detail);
      break;
    case DDS_XMLParser_URL_LIST_NO_MEMORY:
      DDSLog_error(kSubmodule, listMethod, &DDS_LOG_OUT_OF_RESOURCES_s, "url list");
      break;
    case DDS_XMLParser_URL_LIST_GROUP_FAILED:
      DDSLog_error(kSubmodule, listMethod, &kLoadingProfiles);
      break;
  }
}

// A text without brackets is a group too; a group splits at every "|" into single URLs; a
// well-formed inline document counts as found; the inline form is looked for first.
const DDS_XMLParserUrlRules kProviderUrlRules = {1, 0, 1, 1, logProviderUrlEvent};

// The first document's root becomes the tree's.
void adoptRoot(DDS_QosProvider *self, DDS_XMLObject *root) {
  // A root that is already set is kept. When the reader loaded nothing, root is null and the
  // provider stays without a tree.
  if (self->root == nullptr) {
    self->root = root;
  }
}

}  // namespace

// Unloading ends the life of every object in the tree, so pointers from earlier lookups must not
// be used afterwards. It does not take the lock of rootI, so the caller must make sure that no
// lookup runs at the same time. A second call finds null and does nothing.
DDS_ReturnCode_t DDS_QosProvider_finalize_profilesI(DDS_QosProvider *self) {
  DDSLog_precondition(kSubmodule, "DDS_QosProvider_finalize_profilesI", self == (0), return DDS_RETCODE_ERROR);
  // An owed parse is dropped as well. If the flag stayed set, the next lookup would bring the
  // built-in documents back into a provider that has just been unloaded.
  setBuiltinDeferred(self, false);
  if (self->root != nullptr) {
    DDS_XMLParser_freeDOM(self->parser, self->root);
    self->root = nullptr;
  }
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_QosProvider_are_profiles_loaded(DDS_QosProvider *self) {
  DDSLog_precondition(kSubmodule, "DDS_QosProvider_are_profiles_loaded", self == (0), return DDS_BOOLEAN_FALSE);
  // A deferred load counts as loaded although root is still null. With a test of root alone,
  // load_profilesI would go through all sources again on each call until something first looked
  // into the tree.
  return self->root != nullptr || builtinDeferred(self) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_XMLObject *DDS_QosProvider_rootI(DDS_QosProvider *self) {
  // This is the usual path once the tree is settled: a cleared flag means that root is final for
  // this load, null included, and no lock is needed.
  if (!builtinDeferred(self)) {
    return self->root;
  }
  // Lookups of a loaded tree may run side by side: the first parses, the others wait for it. A
  // parse is made once per load, so one lock serves every provider.
  static std::mutex parsing;
  const std::lock_guard<std::mutex> lock(parsing);
  // The flag is tested again under the lock. A thread that waited while another one parsed finds
  // it cleared and goes on to return the finished root instead of parsing a second time.
  if (builtinDeferred(self)) {
    // The tree is built in a local variable and assigned only when both documents are in, so the
    // provider never holds half of the built-in content.
    DDS_XMLObject *root = nullptr;
    if (DDS_QosProvider_load_builtin_profilesI(self->parser, &root) == DDS_RETCODE_OK) {
      self->root = root;
    } else {
      DDSLog_error(kSubmodule, "DDS_QosProvider_rootI", &kLoadingProfiles);
      // When the second document fails, root still holds the tree of the first, and it is freed
      // here. When the first one fails, root is null and there is nothing to free.
      if (root != nullptr) {
        DDS_XMLParser_freeDOM(self->parser, root);
      }
    }
    // The flag is cleared after root is assigned, which is the order the lock-free path above
    // relies on. It is cleared after a failure too: waiting threads then get null instead of
    // repeating the parse, and are_profiles_loaded reports false, so the next load_profilesI
    // starts a full load.
    setBuiltinDeferred(self, false);
  }
  return self->root;
}

DDS_ReturnCode_t DDS_QosProvider_load_builtin_profilesI(DDS_XMLParser *parser, DDS_XMLObject **root) {
  const char *const METHOD_NAME = "DDS_QosProvider_load_builtin_profilesI";
  DDSLog_precondition(kSubmodule, METHOD_NAME, parser == (0), return DDS_RETCODE_ERROR);
  // The two documents are this program's own text, checked against the DTD by their tests.
  DDS_XMLObject *result = DDS_XMLParser_parse_builtin_stringI(
      parser, const_cast<const char **>(DDS_XMLBuiltinProfiles_g_rootDocument),
      DDS_XMLBuiltinProfiles_g_rootDocumentPieceCount, *root);
  // At this point *root still has the value the caller passed in, since it is assigned only after
  // a successful parse.
  if (result == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &kLoadingProfiles);
    return DDS_RETCODE_ERROR;
  }
  *root = result;
  result = DDS_XMLParser_parse_builtin_stringI(parser, const_cast<const char **>(DDS_XMLBuiltinProfiles_g_libraryDocument),
                                               DDS_XMLBuiltinProfiles_g_libraryDocumentPieceCount, *root);
  // The first document's tree stays in *root after this failure, and the caller has to free it, as
  // rootI does.
  if (result == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &kLoadingProfiles);
    return DDS_RETCODE_ERROR;
  }
  *root = result;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_resource_dirI(DDS_QosProvider *self) {
  const char *const METHOD_NAME = "DDS_QosProvider_load_profiles_from_resource_dirI";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return DDS_RETCODE_ERROR);
  char home[QEXOsapi_ENV_VALUE_BUFFER_SIZE] = {};
  // The installation's document is optional: without a value for ZOVAHOME the step succeeds and
  // loads nothing.
  if (QEXOsapi_envVarOrFileGet(home, sizeof home, "ZOVAHOME", nullptr, ';', '#') == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDS_ProductVersion_t version{};
  DDS_ProductVersion_t_get_current(&version);
  // 64 characters are enough for any three int values: the fixed text takes 29, three numbers of
  // at most 11 characters take 33, and the terminator brings the total to 63.
  char versioned[64] = {};
  std::snprintf(versioned, sizeof versioned, kInstallationDirectoryVersioned, version.major, version.minor,
                version.release);
  const char *directories[] = {versioned, kInstallationDirectoryPlain};
  // The first directory whose file opens wins and ends the search, so the plain directory is read
  // only when the versioned one has no file that opens.
  for (const char *directory : directories) {
    // The 2 stands for the two "/" that the path format puts between its three parts. The
    // terminator is not counted, which is why the comparison below uses ">=".
    const size_t length = std::strlen(home) + std::strlen(directory) + std::strlen(kInstallationFileName) + 2;
    if (length >= QEXOsapi_ENV_VALUE_BUFFER_SIZE) {
      DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, "builtin profile path too long");
      return DDS_RETCODE_ERROR;
    }
    // Room for any value of the variable with both texts (the length was checked above).
    char path[2 * QEXOsapi_ENV_VALUE_BUFFER_SIZE] = {};
    std::snprintf(path, sizeof path, "%s/%s/%s", home, directory, kInstallationFileName);
    if (!DDS_XMLParser_file_opensI(path)) {
      continue;
    }
    // A missing file is skipped, but one that opens and does not parse fails the whole step. The
    // plain directory is not tried in its place.
    if (!parseFileIntoTree(self, path, METHOD_NAME)) {
      DDSLog_error(kSubmodule, METHOD_NAME, &kLoadingProfilesFile_s, path);
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_OK;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_env_varI(DDS_QosProvider *self) {
  const char *const METHOD_NAME = "DDS_QosProvider_load_profiles_from_env_varI";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return DDS_RETCODE_ERROR);
  char value[QEXOsapi_ENV_VALUE_BUFFER_SIZE] = {};
  // An unset variable is not an error; this source then adds nothing.
  if (QEXOsapi_envVarOrFileGet(value, sizeof value, "ZOVA_QOS_PROFILES", nullptr, ';', '#') == nullptr) {
    return DDS_RETCODE_OK;
  }
  const DDS_ReturnCode_t rc = DDS_QosProvider_load_profiles_from_url_listI(self, value);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(kSubmodule, METHOD_NAME, &kLoadingProfiles);
  }
  return rc;
}

DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_current_dirI(DDS_QosProvider *self) {
  const char *const METHOD_NAME = "DDS_QosProvider_load_profiles_from_current_dirI";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return DDS_RETCODE_ERROR);
  // Both names are tested before either file is parsed, so the choice of files is fixed at the
  // start. A name that does not open is passed over without a message.
  bool opens[2] = {};
  for (int i = 0; i < 2; ++i) {
    opens[i] = DDS_XMLParser_file_opensI(kCurrentDirFileNames[i]);
  }
  for (int i = 0; i < 2; ++i) {
    if (opens[i] && !parseFileIntoTree(self, kCurrentDirFileNames[i], METHOD_NAME)) {
      DDSLog_error(kSubmodule, METHOD_NAME, &kLoadingProfilesFile_s, kCurrentDirFileNames[i]);
      return DDS_RETCODE_ERROR;
    }
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_url_sequenceI(DDS_QosProvider *self, const DDS_StringSeq *urlSeq) {
  const char *const METHOD_NAME = "DDS_QosProvider_load_profiles_from_url_sequenceI";
  DDS_StringSeq *urls = const_cast<DDS_StringSeq *>(urlSeq);
  // An empty sequence is refused here, so callers test the length first, as
  // load_profiles_from_policyI does. The cast above is there because the sequence functions take a
  // non-const pointer; the sequence is only read.
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0) || urlSeq == (0) || DDS_StringSeq_get_length(urls) <= 0,
                      return DDS_RETCODE_ERROR);
  const DDS_Long length = DDS_StringSeq_get_length(urls);
  for (DDS_Long i = 0; i < length; ++i) {
    const char *url = DDS_StringSeq_get(urls, i);
    // A null element is passed on as empty text, because the group operation rejects a null
    // pointer as a broken precondition.
    const DDS_ReturnCode_t rc = DDS_QosProvider_load_profiles_from_url_groupI(self, url != nullptr ? url : "");
    // The first group that fails ends the loop. Documents of earlier groups stay in the tree;
    // load_profilesI is what unloads them.
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(kSubmodule, METHOD_NAME, &kLoadingProfiles);
      return rc;
    }
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_string_sequenceI(DDS_QosProvider *self,
                                                                     const DDS_StringSeq *strSeq) {
  const char *const METHOD_NAME = "DDS_QosProvider_load_profiles_from_string_sequenceI";
  DDS_StringSeq *texts = const_cast<DDS_StringSeq *>(strSeq);
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0) || strSeq == (0) || DDS_StringSeq_get_length(texts) <= 0,
                      return DDS_RETCODE_ERROR);
  char **pieces = DDS_StringSeq_get_contiguous_buffer(texts);
  const DDS_Long length = DDS_StringSeq_get_length(texts);
  bool complete = pieces != nullptr;
  // The loop stops at the first null piece and does not start when the buffer itself is null, so
  // pieces is not read in that case. One missing piece refuses the whole document.
  for (DDS_Long i = 0; complete && i < length; ++i) {
    complete = pieces[i] != nullptr;
  }
  if (!complete) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_BAD_PARAMETER_s, "string_profile");
    return DDS_RETCODE_ERROR;
  }
  if (!parseTextIntoTree(self, const_cast<const char **>(pieces), length, METHOD_NAME)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &kLoadingProfiles);
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_policyI(DDS_QosProvider *self) {
  const char *const METHOD_NAME = "DDS_QosProvider_load_profiles_from_policyI";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return DDS_RETCODE_ERROR);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  // Both lengths are tested because the two sequence operations treat an empty sequence as an
  // error, while an empty policy is a normal one. The inline text comes after the URLs and is not
  // parsed when they failed.
  if (DDS_StringSeq_get_length(&self->profileQos.url_profile) > 0) {
    rc = DDS_QosProvider_load_profiles_from_url_sequenceI(self, &self->profileQos.url_profile);
  }
  if (rc == DDS_RETCODE_OK && DDS_StringSeq_get_length(&self->profileQos.string_profile) > 0) {
    rc = DDS_QosProvider_load_profiles_from_string_sequenceI(self, &self->profileQos.string_profile);
  }
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(kSubmodule, METHOD_NAME, &kLoadingProfiles);
  }
  return rc;
}

DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_url_listI(DDS_QosProvider *self, const char *urlList) {
  const char *const METHOD_NAME = "DDS_QosProvider_load_profiles_from_url_listI";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0) || urlList == (0), return DDS_RETCODE_ERROR);
  const char **pieces = nullptr;
  int count = 0;
  if (!documentDefinition(self, &pieces, &count, METHOD_NAME)) {
    return DDS_RETCODE_ERROR;
  }
  // root goes to the reader twice: by value as the tree to parse into, and by address so that the
  // reader can hand back a tree it started itself.
  DDS_XMLObject *root = nullptr;
  if (!treeFor(self, &root)) {
    return DDS_RETCODE_ERROR;
  }
  const DDS_ReturnCode_t rc =
      DDS_XMLParser_load_url_listI(self->parser, &kProviderUrlRules, &root, pieces, count, urlList, root, 1);
  // The tree is taken over before rc is looked at. Whatever the reader stored in root is then
  // reachable through the provider, and finalize_profilesI can free it even when a later group
  // failed.
  adoptRoot(self, root);
  return rc;
}

DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_url_groupI(DDS_QosProvider *self, const char *xmlUrl) {
  const char *const METHOD_NAME = "DDS_QosProvider_load_profiles_from_url_groupI";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0) || xmlUrl == (0), return DDS_RETCODE_ERROR);
  const char **pieces = nullptr;
  int count = 0;
  if (!documentDefinition(self, &pieces, &count, METHOD_NAME)) {
    return DDS_RETCODE_ERROR;
  }
  DDS_XMLObject *root = nullptr;
  if (!treeFor(self, &root)) {
    return DDS_RETCODE_ERROR;
  }
  // Whether an alternative was found stays inside this call; the caller learns the outcome from
  // the return code alone.
  DDS_Boolean found = DDS_BOOLEAN_FALSE;
  const DDS_ReturnCode_t rc = DDS_XMLParser_load_url_groupI(self->parser, &kProviderUrlRules, &root, &found, pieces,
                                                            count, xmlUrl, root, 1);
  adoptRoot(self, root);
  return rc;
}

DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_urlI(DDS_QosProvider *self, DDS_Boolean *foundValidUrl,
                                                         const char *xmlUrl) {
  const char *const METHOD_NAME = "DDS_QosProvider_load_profiles_from_urlI";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0) || xmlUrl == (0) || foundValidUrl == (0),
                      return DDS_RETCODE_ERROR);
  const char **pieces = nullptr;
  int count = 0;
  if (!documentDefinition(self, &pieces, &count, METHOD_NAME)) {
    return DDS_RETCODE_ERROR;
  }
  DDS_XMLObject *root = nullptr;
  if (!treeFor(self, &root)) {
    return DDS_RETCODE_ERROR;
  }
  // Here the caller's own flag goes to the reader, so the caller can tell a URL that names nothing
  // from one that exists but does not load.
  const DDS_ReturnCode_t rc = DDS_XMLParser_load_urlI(self->parser, &kProviderUrlRules, &root, foundValidUrl, pieces,
                                                      count, xmlUrl, root, 0);
  adoptRoot(self, root);
  return rc;
}

DDS_ReturnCode_t DDS_QosProvider_load_profilesI(DDS_QosProvider *self, DDS_Boolean reload) {
  const char *const METHOD_NAME = "DDS_QosProvider_load_profilesI";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return DDS_RETCODE_ERROR);
  // Most calls end here. Lookups call this operation with reload false on each request, so the
  // sources are read once and changes to the files are not noticed until a reload.
  if (!reload && DDS_QosProvider_are_profiles_loaded(self)) {
    return DDS_RETCODE_OK;
  }
  // The old tree goes before the new one is loaded, so a failed reload does not fall back to the
  // earlier profiles. This call also clears the deferred flag, so the flag has to be set after it.
  DDS_QosProvider_finalize_profilesI(self);
  // The built-in documents (over a hundred kilobytes of text, none of their profiles a default
  // one) are parsed when the tree is first needed: a program that never looks a profile up and
  // loads no document of its own never parses them.
  setBuiltinDeferred(self, true);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  // Each source runs only while rc is still OK. The first one that has a document makes treeFor
  // parse the built-in documents, which therefore come first in the tree however late that
  // happens.
  if (!self->profileQos.ignore_resource_profile) {
    rc = DDS_QosProvider_load_profiles_from_resource_dirI(self);
  }
  if (rc == DDS_RETCODE_OK && !self->profileQos.ignore_environment_profile) {
    rc = DDS_QosProvider_load_profiles_from_env_varI(self);
  }
  if (rc == DDS_RETCODE_OK && !self->profileQos.ignore_user_profile) {
    rc = DDS_QosProvider_load_profiles_from_current_dirI(self);
  }
  if (rc == DDS_RETCODE_OK) {
    rc = DDS_QosProvider_load_profiles_from_policyI(self);
  }
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(kSubmodule, METHOD_NAME, &kLoadingProfiles);
    // This drops the documents of the sources that succeeded and the deferred flag. The provider
    // then counts as not loaded, and the next call tries all sources again.
    DDS_QosProvider_finalize_profilesI(self);
  }
  return rc;
}
