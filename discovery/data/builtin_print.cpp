// Printing, comparing and copying of the discovery values that need more than a member copy or
// comparison.
#include <cstring>

#include "cdr/type_print.h"
#include "discovery/data/builtin.h"

namespace {

int compareStrings(const char *l, const char *r) {
  if (l == nullptr || r == nullptr) {
    if (l == r) return 0;
    return l == nullptr ? -1 : 1;
  }
  return strcmp(l, r);
}

int compareOctets(const uint8_t *l, uint32_t ll, const uint8_t *r, uint32_t rl) {
  if (ll != rl) return ll < rl ? -1 : 1;
  if (ll == 0) return 0;
  if (l == nullptr || r == nullptr) return l == r ? 0 : (l == nullptr ? -1 : 1);
  return memcmp(l, r, ll);
}

void printOctets(const PRESSequenceOctet *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printUnsignedLong(&v->_length, "length", indent + 1);
  QEXCdrType_printUnsignedLong(&v->_maximum, "maximum", indent + 1);
  if (v->_buffer != nullptr) {
    QEXCdrType_printArray(v->_buffer, v->_length, 1, &QEXCdrType_printOctet, "buffer", indent + 1);
  }
}

void printDuration(const QEXNtpTime *t, const char *label, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(t, desc, indent) == nullptr) return;
  QEXCdrType_printTime(t, label, indent + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------------------------
void DISCBuiltin_printContentFilterProperty(const PRESContentFilterProperty *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printUnsignedLong(&v->length, "length", indent + 1);
  QEXCdrType_printUnsignedLong(&v->maximum, "maximum", indent + 1);
  if (v->contentFilterName != nullptr) QEXCdrType_printString(v->contentFilterName, "contentFilterName", indent + 1);
  if (v->relatedTopicName != nullptr) QEXCdrType_printString(v->relatedTopicName, "relatedTopicName", indent + 1);
  if (v->filterName != nullptr) QEXCdrType_printString(v->filterName, "filterName", indent + 1);
  if (v->filterExpression != nullptr) QEXCdrType_printString(v->filterExpression, "filterExpression", indent + 1);
  const char *parameter = v->parameters;
  for (int32_t i = 0; parameter != nullptr && i < v->parameterCount; ++i) {
    QEXCdrType_printString(parameter, "parameter", indent + 1);
    parameter += strlen(parameter) + 1;
  }
}

void DISCBuiltin_printDeadlineQosPolicy(const PRESDeadlineQosPolicy *v, const char *desc, int indent) {
  printDuration(v != nullptr ? &v->period : nullptr, "deadlinePeriod", desc, indent);
}

void DISCBuiltin_printDestinationOrderQosPolicy(const PRESDestinationOrderQosPolicy *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printUnsignedLong(&v->kind, "kind", indent + 1);
}

void DISCBuiltin_printDurabilityQosPolicy(const PRESDurabilityQosPolicy *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printUnsignedLong(&v->kind, "kind", indent + 1);
  QEXCdrType_printNonPrimitivePreamble(v, desc, indent);
  const unsigned char direct = v->direct_communication != 0 ? 1 : 0;
  QEXCdrType_printBoolean(&direct, "direct_communication", indent + 1);
}

void DISCBuiltin_printHistoryQosPolicy(const PRESHistoryQosPolicy *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printEnum(&v->kind, "kind", indent + 1);
  QEXCdrType_printLong(&v->depth, "depth", indent + 1);
}

void DISCBuiltin_printResourceLimitsQosPolicy(const PRESResourceLimitsQosPolicy *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printLong(&v->maxSamples, "maxSamples", indent + 1);
  QEXCdrType_printLong(&v->maxInstances, "maxInstances", indent + 1);
  QEXCdrType_printLong(&v->maxSamplesPerInstance, "maxSamplesPerInstance", indent + 1);
}

void DISCBuiltin_printDurabilityServiceQosPolicy(const PRESDurabilityServiceQosPolicy *v, const char *desc,
                                                 int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printTime(&v->serviceCleanupDelay, "serviceCleanupDelay", indent + 1);
  DISCBuiltin_printHistoryQosPolicy(&v->history, "history", indent + 1);
  DISCBuiltin_printResourceLimitsQosPolicy(&v->resourceLimits, "resourceLimits", indent + 1);
}

void DISCBuiltin_printEntityNameQosPolicy(const PRESEntityNameQosPolicy *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printString(v->name, "name", indent + 1);
  QEXCdrType_printString(v->roleName, "roleName", indent + 1);
}

void DISCBuiltin_printUserDataQosPolicy(const PRESSequenceOctet *v, const char *desc, int indent) {
  printOctets(v, desc, indent);
}
void DISCBuiltin_printGroupDataQosPolicy(const PRESSequenceOctet *v, const char *desc, int indent) {
  printOctets(v, desc, indent);
}
void DISCBuiltin_printTopicDataQosPolicy(const PRESSequenceOctet *v, const char *desc, int indent) {
  printOctets(v, desc, indent);
}

void DISCBuiltin_printLatencyBudgetQosPolicy(const PRESLatencyBudgetQosPolicy *v, const char *desc, int indent) {
  printDuration(v != nullptr ? &v->duration : nullptr, "duration", desc, indent);
}
void DISCBuiltin_printLifespanQosPolicy(const PRESLifespanQosPolicy *v, const char *desc, int indent) {
  printDuration(v != nullptr ? &v->duration : nullptr, "duration", desc, indent);
}

void DISCBuiltin_printLivelinessQosPolicy(const PRESLivelinessQosPolicy *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printUnsignedLong(&v->kind, "kind", indent + 1);
  QEXCdrType_printTime(&v->leaseDuration, "leaseDuration", indent + 1);
  QEXCdrType_printUnsignedLong(&v->assertionsPerLeaseDuration, "assertionsPerLeaseDuration", indent + 1);
}

void DISCBuiltin_printLocatorFilterQosProperty(const PRESLocatorFilterQosProperty *v, const char *, int indent) {
  if (v == nullptr) return;
  QEXCdrType_printUnsignedLong(&v->_seq_length, "length", indent + 1);
  for (uint32_t i = 0; v->_seq_buffer != nullptr && i < v->_seq_length; ++i) {
    const PRESLocatorFilterProperty *f = &v->_seq_buffer[i];
    QEXCdrType_printLong(&f->locators.count, "locator count", indent + 2);
    for (int32_t j = 0; j < f->locators.count && j < PRES_LOCATOR_LIST_MAX_SIZE; ++j) {
      const QEXNetioLocator *l = &f->locators.locators[j];
      QEXCdrType_printLong(&l->kind, "transport", indent + 3);
      QEXCdrType_printArray(l->address.network_ordered_value, 16, 1, &QEXCdrType_printOctet, "address", indent + 3);
      QEXCdrType_printUnsignedLong(&l->port, "port", indent + 3);
    }
    if (f->filterExpression._buffer != nullptr) {
      QEXCdrType_printString(f->filterExpression._buffer, "filter expression", indent + 2);
    }
  }
}

void DISCBuiltin_printObjectId(const uint32_t *v, const char *desc, int indent) {
  if (QEXCdrType_printPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXLog_printf("%lx\n", static_cast<unsigned long>(*v));
}

void DISCBuiltin_printOwnershipQosPolicy(const PRESOwnershipQosPolicy *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printUnsignedLong(&v->kind, "kind", indent + 1);
}

void DISCBuiltin_printPartitionQosPolicy(const PRESPartitionQosPolicy *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printUnsignedLong(&v->_length, "length", indent + 1);
  QEXCdrType_printUnsignedLong(&v->_maximum, "maximum", indent + 1);
  QEXCdrType_printString(v->str != nullptr ? v->str : "", "string", indent + 1);
}

void DISCBuiltin_printPresentationQosPolicy(const PRESPresentationQosPolicy *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printUnsignedLong(&v->accessScope, "accessScope", indent + 1);
  const unsigned char coherent = v->coherentAccess != 0, ordered = v->orderedAccess != 0;
  QEXCdrType_printBoolean(&coherent, "coherentAccess", indent + 1);
  QEXCdrType_printBoolean(&ordered, "orderedAccess", indent + 1);
}

void DISCBuiltin_printProductVersion(const PRESProductVersion *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printChar(&v->major, "major", indent + 1);
  QEXCdrType_printChar(&v->minor, "minor", indent + 1);
  QEXCdrType_printChar(&v->release, "release", indent + 1);
  QEXCdrType_printChar(&v->revision, "revision", indent + 1);
}

void DISCBuiltin_printPropertyQosPolicy(const PRESPropertyQosPolicy *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printUnsignedLong(&v->_length, "length", indent + 1);
  QEXCdrType_printUnsignedLong(&v->_maximum, "maximum", indent + 1);
  for (uint32_t i = 0; v->_buffer != nullptr && i < v->_length; ++i) {
    const PRESProperty *p = &v->_buffer[i];
    if (p->name != nullptr) QEXCdrType_printString(p->name, "name", indent + 1);
    // A password, ours or a peer's, never reaches a printout.
    if (p->value != nullptr) {
      QEXCdrType_printString(DISCBuiltin_isPasswordProperty(p->name) ? "(hidden)" : p->value, "value", indent + 1);
    }
    const unsigned char propagate = p->propagate != 0;
    QEXCdrType_printBoolean(&propagate, "propagate", indent + 1);
  }
}

void DISCBuiltin_printReliabilityQosPolicy(const PRESReliabilityQosPolicy *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printEnum(&v->kind, "kind", indent + 1);
  QEXCdrType_printTime(&v->maxBlockingTime, "maxBlockingTime", indent + 1);
  QEXCdrType_printEnum(&v->acknowledgmentKind, "acknowledgment_kind", indent + 1);
}

void DISCBuiltin_printServiceQosPolicy(const PRESServiceQosPolicy *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printUnsignedLong(&v->kind, "kind", indent + 1);
}

void DISCBuiltin_printTransportInfoSeq(const PRESTransportInfoSeq *v, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(v, desc, indent) == nullptr) return;
  QEXCdrType_printUnsignedLong(&v->_length, "length", indent + 1);
  QEXCdrType_printUnsignedLong(&v->_maximum, "maximum", indent + 1);
  for (uint32_t i = 0; v->_buffer != nullptr && i < v->_length; ++i) {
    QEXCdrType_printLong(&v->_buffer[i].classid, "classid", indent + 1);
    QEXCdrType_printLong(&v->_buffer[i].messageSizeMax, "messageSizeMax", indent + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Comparing
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_compareContentFilterProperty(const PRESContentFilterProperty *l, const PRESContentFilterProperty *r) {
  if (l == nullptr || r == nullptr) return -1;
  const char *ls[4] = {l->contentFilterName, l->relatedTopicName, l->filterName, l->filterExpression};
  const char *rs[4] = {r->contentFilterName, r->relatedTopicName, r->filterName, r->filterExpression};
  for (int i = 0; i < 4; ++i) {
    if (int c = compareStrings(ls[i], rs[i]); c != 0) return c;
  }
  if (l->parameterCount != r->parameterCount) return l->parameterCount - r->parameterCount;
  const char *lp = l->parameters;
  const char *rp = r->parameters;
  for (int32_t i = 0; i < l->parameterCount; ++i) {
    if (int c = compareStrings(lp, rp); c != 0) return c;
    if (lp == nullptr) break;
    lp += strlen(lp) + 1;
    rp += strlen(rp) + 1;
  }
  return 0;
}

int DISCBuiltin_compareUserDataQosPolicy(const PRESSequenceOctet *l, const PRESSequenceOctet *r) {
  return compareOctets(l->_buffer, l->_length, r->_buffer, r->_length);
}
int DISCBuiltin_compareGroupDataQosPolicy(const PRESSequenceOctet *l, const PRESSequenceOctet *r) {
  return compareOctets(l->_buffer, l->_length, r->_buffer, r->_length);
}
int DISCBuiltin_compareTopicDataQosPolicy(const PRESSequenceOctet *l, const PRESSequenceOctet *r) {
  return compareOctets(l->_buffer, l->_length, r->_buffer, r->_length);
}
int DISCBuiltin_comparePartitionQosPolicy(const PRESPartitionQosPolicy *l, const PRESPartitionQosPolicy *r) {
  return compareOctets(reinterpret_cast<const uint8_t *>(l->str), l->_length, reinterpret_cast<const uint8_t *>(r->str),
                       r->_length);
}

int DISCBuiltin_comparePropertyQosPolicy(const PRESPropertyQosPolicy *l, const PRESPropertyQosPolicy *r) {
  if (l == nullptr || r == nullptr) return -1;
  if (l->_length != r->_length) return l->_length > r->_length ? 1 : -1;
  for (uint32_t i = 0; i < l->_length; ++i) {
    const PRESProperty *lp = &l->_buffer[i];
    const PRESProperty *rp = &r->_buffer[i];
    // Whole strings: a name or value that only begins like the other's is another property.
    if (int c = compareStrings(lp->name, rp->name); c != 0) return c;
    if (int c = compareStrings(lp->value, rp->value); c != 0) return c;
    if ((lp->propagate != 0) != (rp->propagate != 0)) return -1;
  }
  return 0;
}

int DISCBuiltin_compareServiceQosPolicy(const PRESServiceQosPolicy *l, const PRESServiceQosPolicy *r) {
  return l->kind - r->kind;
}

int DISCBuiltin_compareTopicQueryPublication(const PRESTopicQueryPublicationProperty *l,
                                             const PRESTopicQueryPublicationProperty *r) {
  if (l->enable != r->enable) return l->enable - r->enable;
  return l->sessionDepth - r->sessionDepth;
}

int DISCBuiltin_compareTransportInfoSeq(const PRESTransportInfoSeq *l, const PRESTransportInfoSeq *r) {
  if (l->_length != r->_length) return l->_length > r->_length ? 1 : -1;
  if (l->_length == 0) return 0;
  if (l->_buffer == nullptr || r->_buffer == nullptr) return l->_buffer == r->_buffer ? 0 : -1;
  return memcmp(l->_buffer, r->_buffer, static_cast<size_t>(l->_length) * sizeof(PRESTransportInfo));
}

int DISCBuiltin_compareTypeConsistencyEnforcementQosPolicy(const PRESTypeConsistencyEnforcementQosPolicy *l,
                                                           const PRESTypeConsistencyEnforcementQosPolicy *r) {
  if (l->kind > r->kind) return 1;
  if (l->kind < r->kind) return -1;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Copying
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_copyContentFilterProperty(PRESContentFilterProperty *d, const PRESContentFilterProperty *s) {
  if (d == nullptr || s == nullptr || d->buffer == nullptr || d->maximum < s->length) return 0;
  char *at = d->buffer;
  char *const end = d->buffer + d->maximum;
  auto place = [&](const char *from, char **to) -> bool {
    if (from == nullptr) {
      *to = nullptr;
      return true;
    }
    size_t n = strlen(from) + 1;
    if (static_cast<size_t>(end - at) < n) return false;
    memcpy(at, from, n);
    *to = at;
    at += n;
    return true;
  };
  char *names[4];
  if (!place(s->contentFilterName, &names[0]) || !place(s->relatedTopicName, &names[1]) ||
      !place(s->filterName, &names[2]) || !place(s->filterExpression, &names[3])) {
    return 0;
  }
  char *parameters = at;
  if (at < end) *at = 0;
  const char *from = s->parameters;
  for (int32_t i = 0; from != nullptr && i < s->parameterCount; ++i) {
    char *ignored;
    if (!place(from, &ignored)) return 0;
    from += strlen(from) + 1;
  }
  d->contentFilterName = names[0];
  d->relatedTopicName = names[1];
  d->filterName = names[2];
  d->filterExpression = names[3];
  d->parameters = parameters;
  d->parameterCount = s->parameterCount;
  d->length = s->length;
  return 1;
}

int DISCBuiltin_copyPropertyQosPolicy(PRESPropertyQosPolicy *d, const PRESPropertyQosPolicy *s) {
  if (d == nullptr || s == nullptr) return 0;
  if (s->_length > 0 && (s->_buffer == nullptr || d->_buffer == nullptr)) return 0;
  if (s->_length > d->_maximum) return 0;
  // The octets the source's entries take (its own count of used bytes may be 0 for a list built
  // by hand).
  uint64_t needed = 0;
  for (uint32_t i = 0; i < s->_length; ++i) {
    const PRESProperty *p = &s->_buffer[i];
    needed += (p->name != nullptr ? strlen(p->name) : 0) + 1 + (p->value != nullptr ? strlen(p->value) : 0) + 1;
  }
  if (needed > 0 && (s->_string_buffer == nullptr && s->_string_length > 0)) return 0;
  if (needed > 0 && d->_string_buffer == nullptr) return 0;
  if (needed > d->_string_maximum) return 0;
  d->_length = 0;
  d->_string_length = 0;
  for (uint32_t i = 0; i < s->_length; ++i) {
    const PRESProperty *p = &s->_buffer[i];
    PRESProperty *q = &d->_buffer[i];
    char *at = d->_string_buffer + d->_string_length;
    size_t n = p->name != nullptr ? strlen(p->name) : 0;
    if (n > 0) memcpy(at, p->name, n);
    at[n] = 0;
    q->name = at;
    at += n + 1;
    size_t m = p->value != nullptr ? strlen(p->value) : 0;
    if (m > 0) memcpy(at, p->value, m);
    at[m] = 0;
    q->value = at;
    d->_string_length += static_cast<uint32_t>(n + 1 + m + 1);
    q->propagate = p->propagate;
    d->_length += 1;
  }
  return 1;
}

int DISCBuiltin_copyProductVersion(PRESProductVersion *d, const PRESProductVersion *s) {
  *d = *s;
  return 1;
}

int DISCBuiltin_copyServiceQosPolicy(PRESServiceQosPolicy *d, const PRESServiceQosPolicy *s) {
  d->kind = s->kind;
  return 1;
}
