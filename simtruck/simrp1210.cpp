// simrp1210.so: an RP1210A adapter library whose bus is the simulated truck, hosted in the
// process that loads it. simrp1210_host() gives tests the adapter and its truck.
#include "rp1210/rp1210a_api.h"
#include "sim_adapter.h"

#include <cstring>

// Keeps the entry points visible to dlsym even when the library is built with hidden symbols.
#define SIM_EXPORT __attribute__((visibility("default")))

extern "C" {

// The adapter stays owned by the library; callers must not delete it.
SIM_EXPORT sim::SimAdapter* simrp1210_host() {
    return &sim::hostedAdapter();
}

// The unnamed arguments are ignored, so they have no effect on the connection.
SIM_EXPORT short RP1210_ClientConnect(RP1210_HWND, short nDeviceID, char* fpchProtocol, long, long,
                                      short) {
    return sim::hostedAdapter().clientConnect(nDeviceID, fpchProtocol);
}

SIM_EXPORT short RP1210_ClientDisconnect(short nClientID) {
    return sim::hostedAdapter().clientDisconnect(nClientID);
}

// Any nonzero nBlockOnRead makes the call wait for a message.
SIM_EXPORT short RP1210_ReadMessage(short nClientID, char* fpchAPIMessage, short nBufferSize,
                                    short nBlockOnRead) {
    return sim::hostedAdapter().readMessage(nClientID, fpchAPIMessage, nBufferSize, nBlockOnRead);
}

// The two unnamed arguments are ignored: the call returns once the truck has been handed the
// message.
SIM_EXPORT short RP1210_SendMessage(short nClientID, char* fpchClientMessage, short nMessageSize,
                                    short, short) {
    return sim::hostedAdapter().sendMessage(nClientID, fpchClientMessage, nMessageSize);
}

SIM_EXPORT short RP1210_SendCommand(short nCommandNumber, short nClientID, char* fpchClientCommand,
                                    short nMessageSize) {
    return sim::hostedAdapter().sendCommand(nCommandNumber, nClientID, fpchClientCommand,
                                            nMessageSize);
}

// Each buffer needs room for two bytes, the digit and the closing zero.
SIM_EXPORT void RP1210_ReadVersion(char* dllMajor, char* dllMinor, char* apiMajor, char* apiMinor) {
    std::strcpy(dllMajor, "1");
    std::strcpy(dllMinor, "0");
    std::strcpy(apiMajor, "2");
    std::strcpy(apiMinor, "0");
}

// The buffer needs at least 24 bytes: the longer text has 23 characters and a closing zero. Codes
// below RP1210_ERROR_CODE_MIN read as no error.
SIM_EXPORT short RP1210_GetErrorMsg(short errorCode, char* fpchDescription) {
    std::strcpy(fpchDescription,
                errorCode >= RP1210_ERROR_CODE_MIN ? "simulated adapter error" : "no error");
    return 0;
}

#ifndef SIMRP1210_WITHOUT_HARDWARE_STATUS
// Reports all zeros without checking the client id. The size test matters because a negative size
// would become a huge one in the cast.
SIM_EXPORT short RP1210_GetHardwareStatus(short, char* fpchClientInfo, short nInfoSize, short) {
    if (nInfoSize > 0)
        std::memset(fpchClientInfo, 0, static_cast<std::size_t>(nInfoSize));
    return 0;
}
#endif

} // extern "C"
