/* fdict32: the fault text dictionary.
 *
 * Turns a fault code that a controller reports (MID, PID or SID number, FMI) into two
 * description texts, a severity category and blink codes, and a MID into the name of its
 * device. The tables are constant; every function may be called from any thread.
 *
 * Fault key (in): byte 0 MID; byte 1 the number when below 255, else 255 and the number
 * continues in the escape bytes: 256-510 as byte 4 = number - 256, 512-766 as byte 4 = 255
 * and byte 5 = number - 512; byte 2 FMI; byte 3 flags, bit 7 set for a SID. At most six
 * bytes are read (byte 5 only when byte 4 is 255).
 */
#ifndef FDICT32_H
#define FDICT32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FDICT32_API __attribute__((visibility("default")))

/* Not-found results. */
#define FDICT32_NOT_FOUND 255
#define FDICT32_NO_INDEX 0xFFFF

/* Types of AccessDictionary. */
#define FDICT32_FAULT_TEXTS 0 /* in: fault key; out: see below; 0 or 255 */
#define FDICT32_EXPAND 1      /* in: word-index sequence; out: its text; the length */
#define FDICT32_DEVICE_NAME                                                                        \
    2                         /* in[0]: MID; out: 100 bytes cleared, then the name; length or 255  \
                               */
#define FDICT32_ACTION_TEXT 3 /* in[0]: 0-8; out: first 4 bytes of that text, zero-padded; 255 */
#define FDICT32_RECORD_KEY                                                                         \
    4 /* in: 16-bit record index, little-endian; out: 5 key bytes; 0 or 255 */

/* Largest output of type 0: 5 header bytes (length of text 1, length of text 2, flags,
 * code A, code B) and the two texts behind them without terminators. */
#define FDICT32_FAULT_TEXTS_MAX (5 + 255 + 255)
/* Bytes type 2 clears and writes. */
#define FDICT32_DEVICE_NAME_SIZE 100
/* Buffer size that GetFaultMsgFromDictionary writes into: text 1 zero-terminated from byte
 * 12, text 2 zero-terminated from byte 140, each at most 127 characters. */
#define FDICT32_IN_PLACE_SIZE 268

FDICT32_API int32_t AccessDictionary(uint8_t type, const uint8_t* in, uint8_t* out);

/* Index of the first record that matches the key, or 0xFFFF. */
FDICT32_API int32_t GetFaultIndex(const uint8_t* key);

/* Expands a zero-terminated word-index sequence into out (no terminator); returns the number
 * of characters written. A sequence that starts with a zero byte has its second byte read
 * too (two zero bytes start a literal text). The first argument is not used. */
FDICT32_API int32_t GetFaultMessage(int32_t unused, const uint8_t* sequence, uint8_t* out);

/* The in-place form of type 0: buffer starts with the fault key (FDICT32_IN_PLACE_SIZE
 * bytes); writes flags at byte 9, code A at 10, code B at 11 and the two texts. Returns 0,
 * or 0xFFFF when no record matches (nothing written). */
FDICT32_API int32_t GetFaultMsgFromDictionary(uint8_t* buffer);

/* time: 4 bytes, seconds since 1970-01-01 UTC, little-endian (unsigned, up to 2106).
 * out: seconds, minutes, hours, day of month, month 0-11, years since 1900, day of week
 * (0 Sunday), day of year 0-365, daylight-saving flag 0. Returns 0. */
FDICT32_API int32_t TimeConvert(const uint8_t* time, int32_t* out);

#ifdef __cplusplus
}
#endif

#endif
