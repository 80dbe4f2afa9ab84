/* VexorLib: the device-access library of mxBeacon.
 *
 * One device session per process. The session lives on the thread that first calls an export;
 * that thread must run a Qt event loop (a QCoreApplication or QApplication must exist), and every
 * later call must come from the same thread. Synchronous exports dispatch the thread's events
 * while they wait, so callbacks and the caller's own windows keep running meanwhile.
 *
 * Texts crossing this interface are 8-bit: UTF-8 where the device keeps UTF-8, the locale's
 * encoding (UTF-8) for IDs, passwords and host texts. Texts returned by the library belong to
 * the session and stay valid until the next connection. Nothing throws across this interface.
 */
#ifndef VEXORLIB_H
#define VEXORLIB_H

#include <stdint.h>

#if defined(VEXORLIB_BUILDING)
#define VEXORLIB_API __attribute__((visibility("default")))
#else
#define VEXORLIB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Connect types (GetConnectType). */
enum {
    CONNECT_NONE = 0,
    CONNECT_USB = 1, /* USB virtual COM port */
    CONNECT_WS = 2,  /* WebSocket over TCP */
    CONNECT_WSS = 3  /* WebSocket over TLS with a pre-shared key */
};

/* Device-status codes, passed to the device-status callback. */
enum {
    DEVSTAT_NO_CREDENTIALS = 100,
    DEVSTAT_ACCESS_DENIED = 101,
    DEVSTAT_LOGIN_FAILED = 102,
    DEVSTAT_USB_READY = 150,
    DEVSTAT_USB_BAD_PROBE = 151,
    DEVSTAT_USB_REMOVED = 152,
    DEVSTAT_USB_ARRIVED = 153,
    DEVSTAT_USB_BOOTLOADER = 154,
    DEVSTAT_WS_READY = 170,
    DEVSTAT_WS_CONNECT_FAILED = 171,
    DEVSTAT_WS_CLOSED = 172,
    DEVSTAT_WSS_READY = 200,
    DEVSTAT_WSS_CONNECT_FAILED = 201,
    DEVSTAT_WSS_CLOSED = 202
};

/* Last-error codes of the session (GetENVS and GetAPPENV return them). */
enum {
    LIBERR_TIMEOUT = -1,
    LIBERR_SEND = -2,
    LIBERR_PROTOCOL = -3,
    LIBERR_ACCESS = -4,
    LIBERR_BUFFER_INFO = -5,
    LIBERR_DEVICE_INFO = -6,
    LIBERR_LOGIN = -7,
    LIBERR_CHALLENGE = -8,
    LIBERR_LENGTH = -9,
    LIBERR_TRANSFER = -10,
    LIBERR_NO_WLAN = -11
};

/* OpenUSB results. */
enum { USBOPEN_NOT_FOUND = -1, USBOPEN_IN_USE = -2, USBOPEN_FAILED = -3 };

/* ChangePkgware results. */
enum {
    CHANGE_OK = 0,
    CHANGE_NOT_CONNECTED = 1,
    CHANGE_PACKAGE_FAILED = 2,
    CHANGE_FIRMWARE_FAILED = 3
};

/* Callbacks: plain function pointers, called on the session's thread. The library never frees
 * or keeps what they point to. */
typedef void (*DeviceStatusCallback)(int code);
typedef void (*LoginCallback)(char* id, char* password); /* 33-byte buffers each */
typedef void (*OutputCallback)(const char* text);
typedef void (*FirmwareLogCallback)(const char* text);
typedef void (*ConsoleCallback)(const char* text);
typedef void (*ProgressCallback)(int bytesDone);

/* Versions. */
VEXORLIB_API int GetMajorVersion(void);
VEXORLIB_API int GetMinorVersion(void);
VEXORLIB_API int GetBuildVersion(void);
VEXORLIB_API int GetBetaVersion(void);

/* Session. */
VEXORLIB_API int GetConnectType(void);
VEXORLIB_API int32_t IsConnected(void);

/* Callbacks. */
VEXORLIB_API void CallbackDeviceStatus(DeviceStatusCallback callback);
VEXORLIB_API void CallbackLogin(LoginCallback callback);
VEXORLIB_API void CallbackConsole(ConsoleCallback callback);

/* LAN service search. */
enum {
    SEARCH_UNICAST = 0,   /* multicast query asking for unicast answers */
    SEARCH_MULTICAST = 1, /* multicast query */
    SEARCH_BROADCAST = 2  /* broadcast query */
};

/* Sort columns of the search records (SetSort). */
enum {
    SORT_PATH = 0,
    SORT_EUI = 1,
    SORT_IP = 2,
    SORT_COMMENT = 3,
    SORT_DEVICE = 4,
    SORT_HOST = 5,
    SORT_PORT = 6
};

/* One device found by NetworkSearch (280 bytes; programs copy it whole). Every text is
 * NUL-terminated within its field; longer values are cut. */
typedef struct _NETWORK {
    uint8_t secure;        /* 1: the instance name begins "vdb-wss" (secure WebSocket) */
    int32_t port;          /* SRV port, 80 without one */
    int32_t adapterIndex;  /* interface index of the adapter that received the answer */
    char ip[128];          /* IPv4 address text of the A record */
    char path[16];         /* TXT "path=/..." without the slash */
    char device[16];       /* TXT "device=...", or the path without one */
    char eui[18];          /* TXT "eui...=..." value: the MAC text */
    char host[24];         /* SRV target name */
    char instance[32];     /* PTR target name */
    char comment[34];      /* TXT "comment=..." */
} _NETWORK;

/* Searches every usable IPv4 adapter for "<subtype>._vexor._tcp.local" ("_vexor._tcp.local" for
 * an empty subtype) for responseMs plus 500 ms, dispatching the caller's events meanwhile.
 * Returns the number of devices found, or -1 for a bad name or mode, or while a search runs. */
VEXORLIB_API int NetworkSearch(const char* subtype, uint8_t mode, int responseMs);
/* Resolves a ".local" host name to an IPv4 text (outIp: at least 16 bytes). 1 found, 0 no
 * answer, -1 bad name or mode, -2 the adapter list could not be read into memory. Blocks. */
VEXORLIB_API int GetIP(const char* hostName, uint8_t mode, int responseMs, char* outIp);
VEXORLIB_API void SetSort(int column);
VEXORLIB_API void SetAscending(uint8_t ascending);
VEXORLIB_API int GetSort(void);
VEXORLIB_API uint8_t GetAscending(void);
VEXORLIB_API int GetNetworkItemCount(void);
/* The record at index, owned by the library until the next search; NULL out of range. */
VEXORLIB_API const _NETWORK* GetNetworkItem(int index);

#ifdef __cplusplus
}
#endif

#endif /* VEXORLIB_H */
