/* The RP1210A vehicle datalink adapter interface: the entry points an adapter library
 * exports, the command numbers used with RP1210_SendCommand and the result conventions.
 * Plain C, so that adapter libraries written in C can include it too. */
#ifndef KDOR_RP1210A_API_H
#define KDOR_RP1210A_API_H

#ifdef __cplusplus
extern "C" {
#endif

/* The client window handle of ClientConnect; adapters on this platform get a null one. */
typedef void* RP1210_HWND;

/* Entry point names, in the order the loader resolves them. */
#define RP1210_CLIENT_CONNECT_NAME "RP1210_ClientConnect"
#define RP1210_CLIENT_DISCONNECT_NAME "RP1210_ClientDisconnect"
#define RP1210_READ_MESSAGE_NAME "RP1210_ReadMessage"
#define RP1210_SEND_MESSAGE_NAME "RP1210_SendMessage"
#define RP1210_SEND_COMMAND_NAME "RP1210_SendCommand"
#define RP1210_READ_VERSION_NAME "RP1210_ReadVersion"
#define RP1210_GET_ERROR_MSG_NAME "RP1210_GetErrorMsg"
#define RP1210_GET_HARDWARE_STATUS_NAME "RP1210_GetHardwareStatus"

/* Connects a client to device nDeviceID for the protocol named by fpchProtocol ("J1708").
 * Returns the client id (0-127) or an error code. */
typedef short (*RP1210_ClientConnect_Fn)(RP1210_HWND hwndClient, short nDeviceID,
                                         char* fpchProtocol, long lTxBufferSize,
                                         long lRcvBufferSize, short nIsAppPacketizingIncomingMsgs);

/* Returns 0 or an error code. */
typedef short (*RP1210_ClientDisconnect_Fn)(short nClientID);

/* Copies one received message into fpchAPIMessage (at most nBufferSize bytes): a 4-byte
 * big-endian time stamp, the echo byte when echo is on, then the message. With
 * nBlockOnRead nonzero it waits for a message. Returns the number of bytes copied, 0 when
 * there is no message, or a negated error code. */
typedef short (*RP1210_ReadMessage_Fn)(short nClientID, char* fpchAPIMessage, short nBufferSize,
                                       short nBlockOnRead);

/* Sends one message: for J1708 the priority byte, then the message from the MID on.
 * Returns 0 or an error code. */
typedef short (*RP1210_SendMessage_Fn)(short nClientID, char* fpchClientMessage, short nMessageSize,
                                       short nNotifyStatusOnTx, short nBlockOnSend);

/* Returns 0 or an error code. */
typedef short (*RP1210_SendCommand_Fn)(short nCommandNumber, short nClientID,
                                       char* fpchClientCommand, short nMessageSize);

/* Fills four short texts: the library's major and minor version and the interface's. */
typedef void (*RP1210_ReadVersion_Fn)(char* fpchDLLMajorVersion, char* fpchDLLMinorVersion,
                                      char* fpchAPIMajorVersion, char* fpchAPIMinorVersion);

/* Writes the text of an error code into fpchDescription (at least 80 bytes). Returns 0 or
 * an error code. */
typedef short (*RP1210_GetErrorMsg_Fn)(short ErrorCode, char* fpchDescription);

/* Copies the adapter's status into fpchClientInfo (nInfoSize bytes). Returns 0 or an error
 * code. */
typedef short (*RP1210_GetHardwareStatus_Fn)(short nClientID, char* fpchClientInfo, short nInfoSize,
                                             short nBlockOnRequest);

/* RP1210_SendCommand command numbers. */
enum {
    RP1210_Set_All_Filters_States_to_Pass = 3, /* no data */
    RP1210_Set_J1708_Mode = 15,                /* one byte: 1 raw mode */
    RP1210_Echo_Transmitted_Messages = 16      /* one byte: 1 echo on, 0 off */
};

/* Results: client ids run from 0 to 127; error codes from 128 up (RP1210_ReadMessage
 * returns them negated). */
#define RP1210_CLIENT_ID_MAX 127
#define RP1210_ERROR_CODE_MIN 128

#ifdef __cplusplus
}
#endif

#endif /* KDOR_RP1210A_API_H */
