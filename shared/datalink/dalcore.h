#pragma once

// The datalink library's exported interface: records shared with callers and the plain C
// exports, bound by name after dlopen("dalcore.so"). Byte arguments travel in 32-bit slots
// of which only the low byte counts; results are 16-bit unless declared otherwise.

#include <cstdint>

extern "C" {

// One message as it travels through the rings and the callers' buffers (160 bytes).
struct KMessage {
    std::uint16_t length;    // message bytes from the MID on, no checksum
    std::int16_t priority;   // J1708 priority 1-8 for sending; 0 in received records
    std::uint32_t time;      // reception time in milliseconds on the transport's clock
    std::uint8_t bytes[152]; // MID first, then the J1587 parameters
};
static_assert(sizeof(KMessage) == 160);

// One diagnostic code of a controller's list (8 bytes); getList copies bytes 0-6.
struct DiagnosticCodeEntry {
    std::uint16_t pid; // PID number, 256 added for an expansion code; 0 for a SID
    std::uint16_t sid; // SID number, 256 added for an expansion code; 0 for a PID
    std::uint8_t fmi;
    std::uint8_t count;  // last occurrence count sent; 0 when none
    std::uint8_t active; // 1 active, 0 previously active
    std::uint8_t inUse;
};
static_assert(sizeof(DiagnosticCodeEntry) == 8);

#define DALCORE_EXPORT __attribute__((visibility("default")))

// Port and link
DALCORE_EXPORT std::int16_t openPort(std::int16_t port);
DALCORE_EXPORT std::int16_t openRP1210(const char* library, const char* protocol,
                                       std::int16_t deviceId, std::int16_t rawMode,
                                       std::int16_t echo);
DALCORE_EXPORT std::int16_t openRP1210A(const char* library, const char* protocol,
                                        std::int16_t deviceId, std::int16_t rawMode,
                                        std::int16_t echo);
DALCORE_EXPORT std::int16_t closePort(std::int16_t value);
// Why the last open failed, as the part that refused it said (the adapter loader: not
// listed, not a library name, missing, not loadable, an entry point lacking); empty after a
// successful open or a failure without a reason. Copies at most max - 1 bytes and a NUL
// into text (nothing when max < 1); returns the reason's full length.
DALCORE_EXPORT std::int16_t getOpenError(char* text, std::int16_t max);
DALCORE_EXPORT std::int32_t setbaud(std::int32_t baud);
DALCORE_EXPORT std::int16_t connectionExist();
// out: the bus load in percent, [0] average since the first message, [1] recent.
DALCORE_EXPORT void getStats(double* out);
DALCORE_EXPORT std::int16_t PowerEnable();

// Gateway control
DALCORE_EXPORT std::int16_t makeNewConnection(std::int16_t refuse);
DALCORE_EXPORT std::int32_t EnablePowerToKDOR(std::int32_t on);
DALCORE_EXPORT std::int32_t setWirelessTimer(std::uint32_t value);

// Messages and rings
DALCORE_EXPORT std::int16_t sendKMessage(const KMessage* message);
DALCORE_EXPORT std::int16_t readKMessage(KMessage* message);
DALCORE_EXPORT std::int16_t numMessages();
DALCORE_EXPORT std::int32_t numNewMessages();
DALCORE_EXPORT std::int32_t flushNewMessages();
DALCORE_EXPORT std::int16_t rxbyte(std::int32_t unused);
DALCORE_EXPORT std::int16_t convertMessage(std::int16_t length, const std::uint8_t* bytes,
                                           char* text);
DALCORE_EXPORT std::int16_t sendTRAXOString(const char* text, std::int16_t textLength);

// Controller stores and J1587 values
DALCORE_EXPORT void initMID(std::uint32_t mid);
DALCORE_EXPORT std::int16_t checkMID(std::uint32_t mid);
DALCORE_EXPORT void destroyMID(std::uint32_t mid);
DALCORE_EXPORT std::int16_t readMIDMessage(std::uint32_t mid, KMessage* message);
DALCORE_EXPORT std::int16_t requestData(std::uint32_t destMid, std::uint32_t ownMid,
                                        std::uint32_t pid);
DALCORE_EXPORT std::int32_t readPID(std::uint32_t mid, std::uint32_t pid);
DALCORE_EXPORT std::int32_t getClock(std::uint32_t mid, std::uint8_t* out);
DALCORE_EXPORT std::int32_t getDate(std::uint32_t mid, std::uint8_t* out);
DALCORE_EXPORT std::int16_t getSoftwareID(std::uint32_t mid, std::int16_t max, std::uint8_t* out);
DALCORE_EXPORT std::int16_t getSoftwareIDLen(std::uint32_t mid);
DALCORE_EXPORT void clearSoftwareID(std::uint32_t mid);
DALCORE_EXPORT std::int16_t getComponentID(std::uint32_t mid, std::int16_t max, std::uint8_t* out);
DALCORE_EXPORT std::int16_t getComponentIDLen(std::uint32_t mid);
DALCORE_EXPORT void clearComponentID(std::uint32_t mid);
DALCORE_EXPORT std::int16_t getUnitNumber(std::uint32_t mid);
DALCORE_EXPORT std::int16_t getVINLen(std::uint32_t mid);
DALCORE_EXPORT std::uint32_t getTotalEHours(std::uint32_t mid);
DALCORE_EXPORT std::uint32_t getTotalERevs(std::uint32_t mid);
DALCORE_EXPORT std::uint32_t getTotalFuelUsed(std::uint32_t mid);
DALCORE_EXPORT std::uint32_t getTotalIdleFuel(std::uint32_t mid);
DALCORE_EXPORT std::uint32_t getTotalIdleHours(std::uint32_t mid);
DALCORE_EXPORT std::uint32_t getTotalPTOHours(std::uint32_t mid);
DALCORE_EXPORT std::uint32_t getTotalTripDist(std::uint32_t mid);
DALCORE_EXPORT std::uint32_t getTotalVDist(std::uint32_t mid);
DALCORE_EXPORT std::uint32_t getTotalVHours(std::uint32_t mid);
DALCORE_EXPORT std::int32_t getLatitude(std::uint32_t mid);
DALCORE_EXPORT std::int32_t getLongitude(std::uint32_t mid);
DALCORE_EXPORT std::int32_t getMediaID(std::uint8_t* out, std::int32_t drive);

// Diagnostic code lists
DALCORE_EXPORT std::int16_t readTable(std::uint32_t mid, std::uint32_t ownMid);
DALCORE_EXPORT void clearTable(std::uint32_t mid, std::uint32_t ownMid);
DALCORE_EXPORT std::int16_t getListLength(std::uint32_t mid, std::int16_t activeOnly);
DALCORE_EXPORT std::int16_t getList(std::uint32_t mid, DiagnosticCodeEntry* items,
                                    std::int16_t activeOnly, std::int16_t max);
DALCORE_EXPORT std::int16_t destroyList(std::uint32_t mid);

// Replies to proprietary requests
DALCORE_EXPORT std::int16_t get66status(std::uint32_t mid);
DALCORE_EXPORT std::int32_t read66Buffer(std::uint32_t mid, std::uint16_t max, std::uint8_t* out);
DALCORE_EXPORT void clear66status(std::uint32_t mid);
DALCORE_EXPORT std::int16_t get79(std::uint32_t mid);
DALCORE_EXPORT void clear79(std::uint32_t mid);
DALCORE_EXPORT std::int16_t get86(std::uint32_t mid);
DALCORE_EXPORT void clear86(std::uint32_t mid);
DALCORE_EXPORT std::int32_t read83Buffer(std::uint32_t mid, std::uint16_t max, std::uint8_t* out);
DALCORE_EXPORT void clear83Buffer(std::uint32_t mid);
DALCORE_EXPORT std::int16_t get96response(std::uint32_t mid, std::int16_t max, std::uint8_t* out);
DALCORE_EXPORT void clear96response(std::uint32_t mid);
DALCORE_EXPORT std::int32_t read100Buffer(std::uint32_t mid, std::uint16_t max, std::uint8_t* out);
DALCORE_EXPORT void clear100Buffer(std::uint32_t mid);
DALCORE_EXPORT std::int16_t get95status(std::uint32_t mid);
DALCORE_EXPORT std::int32_t getCheckSum(std::uint32_t mid);
DALCORE_EXPORT std::int32_t getStartAddress(std::uint32_t mid);
DALCORE_EXPORT std::int32_t getEndAddress(std::uint32_t mid);
DALCORE_EXPORT std::int16_t get110status(std::uint32_t mid);
DALCORE_EXPORT std::int16_t getCRCData(std::uint32_t mid, std::uint8_t* out);
DALCORE_EXPORT std::uint8_t get68length(std::uint32_t mid, std::uint32_t test);
DALCORE_EXPORT std::int16_t get68response(std::uint32_t mid, std::uint32_t test, std::int16_t max,
                                          std::uint8_t* out);
DALCORE_EXPORT void clear68status(std::uint32_t mid, std::uint32_t test);
// The number of status replies (reply code 4) of the test stored so far, wrapping at 65536;
// 0 without a store. clear68status leaves it, so a caller that keeps the value it saw can
// tell a new status reply from the one still held.
DALCORE_EXPORT std::uint16_t get68statusCount(std::uint32_t mid, std::uint32_t test);
DALCORE_EXPORT std::int16_t get196Data(std::uint32_t mid, std::uint8_t* out, std::int16_t max);
DALCORE_EXPORT std::int16_t get196Length(std::uint32_t mid);
DALCORE_EXPORT void clear196Data(std::uint32_t mid);

// Proprietary requests
DALCORE_EXPORT std::int16_t tableAccess(std::uint32_t destMid, std::uint32_t ownMid,
                                        std::uint32_t read, std::uint32_t table,
                                        std::uint16_t offset, std::uint16_t length,
                                        const std::uint8_t* data);
DALCORE_EXPORT std::int16_t tableSave(std::uint32_t destMid, std::uint32_t ownMid,
                                      std::uint32_t value);
DALCORE_EXPORT std::int16_t ramMonitorTableAccess(std::uint32_t destMid, std::uint32_t ownMid,
                                                  std::uint16_t index, std::uint16_t count,
                                                  std::uint16_t bytes, std::int16_t unused);
DALCORE_EXPORT std::int16_t blockRAMRead(std::uint32_t destMid, std::uint32_t ownMid,
                                         std::uint32_t address, std::uint32_t count);
DALCORE_EXPORT std::int16_t bigBlockRAMRead(std::uint32_t destMid, std::uint32_t ownMid,
                                            std::uint32_t address, std::uint32_t count);
DALCORE_EXPORT std::int16_t blockRAMWrite(std::uint32_t destMid, std::uint32_t ownMid,
                                          std::uint16_t address, std::uint32_t length,
                                          const std::uint8_t* data);
DALCORE_EXPORT std::int16_t accessRequest(std::uint32_t destMid, std::uint32_t ownMid,
                                          std::uint32_t first, std::int16_t count,
                                          const std::uint8_t* data);
DALCORE_EXPORT std::int16_t CalculateCRC(std::uint32_t destMid, std::uint32_t ownMid,
                                         std::uint32_t a, std::uint32_t b);

// Diagnostic tests and periodic data requests
DALCORE_EXPORT std::int16_t startdiagtest(std::uint32_t mid, std::uint32_t ownMid,
                                          std::uint32_t count, const std::uint8_t* bytes);
DALCORE_EXPORT std::int16_t startGet4(std::uint32_t mid, std::uint32_t ownMid,
                                      const std::int32_t* ids);
DALCORE_EXPORT std::int16_t stopGet4(std::uint32_t mid, std::uint32_t ownMid);
DALCORE_EXPORT std::int16_t get4Active(std::uint32_t mid);
DALCORE_EXPORT std::int16_t get4data(std::uint32_t mid, std::int16_t max, std::uint8_t* out);
DALCORE_EXPORT std::int16_t startGet14(std::uint32_t mid, std::uint32_t ownMid,
                                       const std::int32_t* ids);
DALCORE_EXPORT std::int16_t stopGet14(std::uint32_t mid, std::uint32_t ownMid);
DALCORE_EXPORT std::int16_t get14Active(std::uint32_t mid);
DALCORE_EXPORT std::int16_t get14data(std::uint32_t mid, std::int16_t max, std::uint8_t* out);

} // extern "C"
