// A stand-in adapter library: each entry point answers with a value that tells the test
// which function it reached.
#include "rp1210/rp1210a_api.h"

#include <cstring>
#include <type_traits>

extern "C" {

// The result encodes both arguments: device 1 with "J1708" gives 11, so a test sees that its
// device number and protocol string arrived. Another protocol string gives 129, whatever the
// device; the comparison is exact, case included.
short RP1210_ClientConnect(RP1210_HWND, short nDeviceID, char* fpchProtocol, long, long, short) {
    return std::strcmp(fpchProtocol, "J1708") == 0 ? static_cast<short>(nDeviceID + 10) : 129;
}

short RP1210_ClientDisconnect(short nClientID) {
    return static_cast<short>(nClientID + 20);
}

// A buffer shorter than the six-byte message gets a negative result and stays untouched; otherwise
// the result is the number of bytes copied, 6.
short RP1210_ReadMessage(short, char* fpchAPIMessage, short nBufferSize, short) {
    if (nBufferSize < 6) {
        return -RP1210_ERROR_CODE_MIN;
    }
    // The cast is needed where char is signed: 0x80 does not fit there, and a braced list refuses
    // the narrowing.
    const char message[6] = {0, 0, 0, 1, char(0x80), 0x54};
    std::memcpy(fpchAPIMessage, message, sizeof message);
    return sizeof message;
}

short RP1210_SendMessage(short, char*, short nMessageSize, short, short) {
    return static_cast<short>(nMessageSize + 30);
}

short RP1210_SendCommand(short nCommandNumber, short, char*, short) {
    return static_cast<short>(nCommandNumber + 40);
}

void RP1210_ReadVersion(char* dllMajor, char* dllMinor, char* apiMajor, char* apiMinor) {
    *dllMajor = '1';
    *dllMinor = '0';
    *apiMajor = '2';
    *apiMinor = '0';
}

// Writes five bytes, the terminator included, into a buffer whose size it is not told.
short RP1210_GetErrorMsg(short, char* fpchDescription) {
    std::strcpy(fpchDescription, "fake");
    return 0;
}

#ifndef FAKE_ADAPTER_WITHOUT_HARDWARE_STATUS
short RP1210_GetHardwareStatus(short, char*, short nInfoSize, short) {
    return static_cast<short>(nInfoSize + 50);
}
// Stays inside the conditional block, as the function it names is not declared when the macro is
// set.
static_assert(std::is_same_v<decltype(&RP1210_GetHardwareStatus), RP1210_GetHardwareStatus_Fn>);
#endif

} // extern "C"

// A C symbol carries no parameter types, so a wrong signature would still be found by name at run
// time. These checks stop the build instead.
static_assert(std::is_same_v<decltype(&RP1210_ClientConnect), RP1210_ClientConnect_Fn>);
static_assert(std::is_same_v<decltype(&RP1210_ClientDisconnect), RP1210_ClientDisconnect_Fn>);
static_assert(std::is_same_v<decltype(&RP1210_ReadMessage), RP1210_ReadMessage_Fn>);
static_assert(std::is_same_v<decltype(&RP1210_SendMessage), RP1210_SendMessage_Fn>);
static_assert(std::is_same_v<decltype(&RP1210_SendCommand), RP1210_SendCommand_Fn>);
static_assert(std::is_same_v<decltype(&RP1210_ReadVersion), RP1210_ReadVersion_Fn>);
static_assert(std::is_same_v<decltype(&RP1210_GetErrorMsg), RP1210_GetErrorMsg_Fn>);
