/*
 * Prints a label and then a sequence number's two words in hexadecimal, or nothing for null.
 */
#include "containers/sequence_number.h"

#include "containers/string.h"
#include "platform/log.h"

void REDASequenceNumber_print(const REDASequenceNumber *sn, const char *name, int32_t indent) {
  if (sn == nullptr) {
    return;
  }
  REDAString_printLabel(name, indent);
  QEXLog_printf("(%#010X,%08X)\n", static_cast<uint32_t>(sn->high), sn->low);
}
