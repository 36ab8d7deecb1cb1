// Wall-clock time, a nanosecond counter and the OS layer's small numeric utilities (infinity and
// NaN tests, powers of two, pseudo-random numbers).
#pragma once

#include <cstdint>

#include "platform/ntp_time.h"

// The wall clock as seconds since 1970 (low 32 bits, signed) and milliseconds as fraction. False
// for a negative reading, which QEXOsapiUtility_getTime always logs and the Adv form logs when
// asked.
bool QEXOsapiUtility_getTime(QEXNtpTime *time);
bool QEXOsapiUtility_getTimeAdv(QEXNtpTime *time, bool logNegative);
// Nanoseconds of a monotonic counter, in whole microseconds; 0 on failure.
uint64_t QEXOsapiUtility_gethrtime();

bool QEXOsapiUtility_doubleIsInfinity(double value);
bool QEXOsapiUtility_floatIsInfinity(float value);
bool QEXOsapiUtility_doubleIsNaN(double value);
bool QEXOsapiUtility_floatIsNaN(float value);
// The same tests as integers, for the text printers: 1 for plus or minus infinity (0 for a NaN
// and every finite value); non-zero (1) for a NaN of either sign or payload.
int QEXOsapiUtility_isInfiniteDouble(double value);
int QEXOsapiUtility_isInfiniteFloat(float value);
int QEXOsapiUtility_isNanDouble(double value);
int QEXOsapiUtility_isNanFloat(float value);
// The exponent of the power of two at or above value (below it when roundDown is set and value is
// no power of two). value must not exceed 0x80000000.
int32_t QEXOsapiUtility_log2(uint32_t value, bool roundDown);
int32_t QEXOsapiUtility_pow2(int32_t count);

// The process-wide pseudo-random generator: seeded from the time of day, or with a given seed.
void QEXOsapiUtility_seedRandom();
void QEXOsapiUtility_setRandomSeed(uint32_t seed);
// An integer from 1 to 32767.
int32_t QEXOsapiUtility_rand();
// An integer from low to high, both included.
int32_t QEXOsapiUtility_getRandomInRange(int32_t low, int32_t high);
