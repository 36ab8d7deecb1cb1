/*
 * Joins a sequence of transport aliases into one comma-separated text in a caller-supplied buffer
 * of fixed size, and logs a warning when the join fails.
 */
#include "api/qos/transport_alias_list.h"

#include "api/base/api_log.h"
#include "api/seq/string_seq.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
const QEXLogMessage ALIAS_LIST_CAPACITY_ds = {
    QEXLog_makeId(QEXLog_MODULE_DDS, 0, 0x813),
    "exceeded internal alias list capacity of %d characters; using \"%s\" ignoring the rest\n"};
}  // namespace

DDS_ReturnCode_t DDS_TransportSelectionQosPolicy_AliasList_from_StringSeq(char *alias_list,
                                                                          const DDS_StringSeq *transports) {
  // The cast only satisfies the parameter type of the sequence function.
  const DDS_ReturnCode_t rc = DDS_StringSeq_to_delimited_string(const_cast<DDS_StringSeq *>(transports), alias_list,
                                                                DDS_TRANSPORT_ALIAS_LIST_SIZE, ',');
  if (rc != DDS_RETCODE_OK) {
    DDSLog_warning(SUB, "DDS_TransportSelectionQosPolicy_AliasList_from_StringSeq", &ALIAS_LIST_CAPACITY_ds,
                   DDS_TRANSPORT_ALIAS_LIST_SIZE - 1, alias_list);
  }
  // The join's own code is returned, so a caller must test it even though only a warning was
  // logged.
  return rc;
}
