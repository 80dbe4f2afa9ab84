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
enum {
    USBOPEN_NOT_FOUND = -1,
    USBOPEN_IN_USE = -2,
    USBOPEN_FAILED = -3,
    USBOPEN_NO_PERMISSION = -4 /* the user may not open the port (e.g. not in its group) */
};

/* ChangePkgware results. */
enum {
    CHANGE_OK = 0,
    CHANGE_NOT_CONNECTED = 1,
    CHANGE_PACKAGE_FAILED = 2,
    CHANGE_FIRMWARE_FAILED = 3
};

/* One entry of the device's user table, as the device sends it (40 bytes). */
typedef struct UserInfo {
    uint8_t reserved0;
    uint8_t flags;        /* USERINFO_LOGGED_IN marks the user who is logged in */
    uint8_t reserved2[2];
    uint32_t word;        /* little-endian; the top bit locks the search options */
    char name[32];        /* NUL-padded */
} UserInfo;
#define USERINFO_LOGGED_IN 0x02

/* One access point of the last WLAN scan (40 bytes). */
typedef struct ScanItemInfo {
    uint8_t channel;
    uint8_t flags; /* bits 0-2: the security kind */
    char ssid[32]; /* at most 31 bytes, zero-filled */
    uint8_t reserved[2];
    int32_t signal;
} ScanItemInfo;

/* What a new certificate is made of; empty texts leave their entry or extension out.
 * Extension texts are in OpenSSL's configuration syntax for that extension. */
typedef struct CertRequest {
    int32_t version; /* X.509 version field value: 0 makes a version 1 certificate */
    int32_t days;    /* validity from now */
    uint8_t serial[8]; /* big-endian; all zero: the library chooses one */
    char C[4];
    char ST[64];
    char L[64];
    char O[64];
    char OU[64];
    char CN[64];
    char emailAddress[160];
    char subjectKeyIdentifier[64];
    char basicConstraints[64];
    char keyUsage[64];
    char authorityKeyIdentifier[64];
    char extendedKeyUsage[64];
    char subjectAltName[128];
    char certificatePolicies[64];
} CertRequest;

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

/* WebSocket transports. The outcome of a connect arrives as device-status codes. */
VEXORLIB_API int ConnectWS(const char* host, const char* path, int port);
VEXORLIB_API void DisconnectWS(void);
VEXORLIB_API uint8_t IsConnectedWS(void);
/* user and password give the pre-shared key and the device login. */
VEXORLIB_API int ConnectWSS(const char* host, const char* path, int port, const char* user,
                            const char* password);
VEXORLIB_API void DisconnectWSS(void);
VEXORLIB_API uint8_t IsConnectedWSS(void);
/* WebSocket connects to exactly the IPv4 address target go on-link through the adapter with
 * that interface index, gateways and other adapters aside (for a device that answered from
 * outside the adapter's subnets). A new target replaces the last; NULL, a text that is no
 * dotted IPv4 address or an index below 1 clears it (result 0). When the system refuses the
 * binding, the connect goes on unbound. */
VEXORLIB_API uint8_t SetOnLinkTarget(const char* target, int adapterIndex);

/* Callbacks. */
VEXORLIB_API void CallbackDeviceStatus(DeviceStatusCallback callback);
VEXORLIB_API void CallbackLogin(LoginCallback callback);
VEXORLIB_API void CallbackConsole(ConsoleCallback callback);

/* Settings blocks.
 *
 * Blocks are edited in place in caller-owned buffers. A block passed to these functions must be
 * readable (and, for the setters, writable) for the whole total length in its header; a buffer of
 * 65536 bytes always is. Every item changed here gets a fresh CRC-16. */

/* DecodeENVS and EncodeENVS results. */
enum {
    ENVS_OK = 0,
    ENVS_BAD_MAGIC = -1,  /* not "eVnS" */
    ENVS_BAD_CRC = -2,    /* the header or an item CRC-16 is wrong */
    ENVS_BAD_LENGTH = -3  /* an item length is below 8 or runs past the total length */
};

/* The device settings record (284 bytes). Texts are zero-padded; a text that fills its whole
 * field has no terminator. Addresses are in network order. */
typedef struct ENVSInfo {
    char device[16];       /* product name, ASCII */
    char comment[33];      /* UTF-8 */
    char ssid[32];         /* WLAN SSID, UTF-8 */
    char wlanKey[64];      /* WLAN passphrase or 64 hexadecimal digits */
    char eapId[32];        /* 802.1X ID */
    char eapPassword[32];  /* 802.1X password */
    uint8_t ipv6Address[16];
    uint16_t ipv6Prefix;
    uint8_t ipv6Gateway[16];
    uint8_t ipv6Dns[16];
    uint32_t ipv4Address; /* the four address bytes as stored: C0 A8 00 0A is 192.168.0.10 */
    uint32_t ipv4Subnet;
    uint32_t ipv4Gateway;
    uint32_t ipv4Dns;
    uint32_t flags; /* bit 2: IPv4 address by DHCP; the other bits belong to the setting pages */
    uint32_t wlan;  /* topology, 802.1X method, channel, physical mode */
} ENVSInfo;

/* Application setting type codes (APPItemInfo.type). */
enum {
    APPTYPE_INT16 = 0x90,
    APPTYPE_FLAGS16 = 0x91,
    APPTYPE_TEXT = 0x92,
    APPTYPE_BINARY = 0x93,
    APPTYPE_IPV4 = 0x94,
    APPTYPE_IPV6 = 0x95,
    APPTYPE_MAC = 0x96,
    APPTYPE_INT32 = 0x97,
    APPTYPE_INT64 = 0x98,
    APPTYPE_FLOAT = 0x99,
    APPTYPE_DOUBLE = 0x9A,
    APPTYPE_HIDDEN_TEXT = 0x9B,
    APPTYPE_TEXT_LIST = 0xFB,
    APPTYPE_SERIAL_PORT = 0xFC,
    APPTYPE_GROUP = 0xFD,
    APPTYPE_ROOT = 0xFE /* the root group is item (0xFE, 0xFE) */
};

/* Size of every byte area of APPItemInfo, and of the out buffer of GetAPPAscii/GetAPPBinary. */
#define APPITEM_AREA_SIZE 1024
/* GetDevice writes at most this many bytes, terminator included. */
#define ENVS_DEVICE_NAME_SIZE 64

/* One application setting definition, as GetAPPItem returns it. Each byte area holds its part of
 * the item; the rest is zero. */
typedef struct APPItemInfo {
    uint8_t type;
    uint8_t instance;
    uint16_t length; /* the item length L */
    uint8_t value[APPITEM_AREA_SIZE];
    char label[APPITEM_AREA_SIZE];
    char option[APPITEM_AREA_SIZE];
    char rule[APPITEM_AREA_SIZE];
    uint8_t extra[APPITEM_AREA_SIZE];
    int32_t valueLength;
    int32_t descriptionLength;
    int32_t labelLength;
    int32_t optionLength;
    int32_t extraLength;
    int32_t ruleLength;
} APPItemInfo;

/* Reading and writing the device's blocks (they wait for the device). GetENVS and GetAPPENV copy
 * at most 65536 bytes and return the block length, -1 without an identified session, or the
 * session's last error. SetENVS returns the block length when the device took it, 0 when the
 * write failed, -1 without an identified session.
 * Block reads and writes, certificate and key transfers and ChangePkgware share one transfer
 * buffer: one of them called from a callback while another one waits for the device fails at
 * once with LIBERR_SEND (nothing is sent, the running transfer goes on). Any other call may be
 * made inside a wait; the error each call reports is its own. */
VEXORLIB_API int GetENVS(void* buffer);
VEXORLIB_API int SetENVS(const void* block);
VEXORLIB_API int GetAPPENV(void* buffer);
VEXORLIB_API uint8_t IsDHCP(void);

VEXORLIB_API int DecodeENVS(const void* block, ENVSInfo* out);
VEXORLIB_API int EncodeENVS(void* block, const ENVSInfo* in);
/* out receives the product name, cut to ENVS_DEVICE_NAME_SIZE - 1 bytes, and a terminator. */
VEXORLIB_API int32_t GetDevice(const void* block, char* out);
VEXORLIB_API int32_t CopyENVS(void* destination, const void* source);
VEXORLIB_API uint8_t GetAPPItem(const void* block, uint8_t type, uint8_t instance, APPItemInfo* out);

/* Typed item values, read and written in place in any settings block. An item whose value area
 * is larger than APPITEM_AREA_SIZE is treated as absent; a setter whose value does not fit the
 * item's value area refuses (0) and leaves the block unchanged. */
VEXORLIB_API uint16_t GetAPPInt16(const void* block, uint8_t type, uint8_t instance);
VEXORLIB_API uint16_t GetAPPBool(const void* block, uint8_t type, uint8_t instance);
VEXORLIB_API uint8_t SetAPPInt16(void* block, uint8_t type, uint8_t instance, int16_t value);
VEXORLIB_API uint8_t SetAPPBool(void* block, uint8_t type, uint8_t instance, uint8_t value,
                                int bit);
/* out: APPITEM_AREA_SIZE bytes; receives the whole value area, its last two bytes being the used
 * length. Returns the size of the value area. */
VEXORLIB_API int GetAPPAscii(const void* block, uint8_t type, uint8_t instance, char* out);
VEXORLIB_API uint8_t SetAPPAscii(void* block, uint8_t type, uint8_t instance, const char* text);
VEXORLIB_API int GetAPPBinary(const void* block, uint8_t type, uint8_t instance, void* out);
VEXORLIB_API uint8_t SetAPPBinary(void* block, uint8_t type, uint8_t instance, const void* data,
                                  int length);
VEXORLIB_API void GetAPPIPv4(const void* block, uint8_t type, uint8_t instance, uint32_t* out);
VEXORLIB_API uint8_t SetAPPIPv4(void* block, uint8_t type, uint8_t instance,
                                const uint32_t* value);
VEXORLIB_API void GetAPPIPv6(const void* block, uint8_t type, uint8_t instance, uint8_t out[16]);
VEXORLIB_API uint8_t SetAPPIPv6(void* block, uint8_t type, uint8_t instance,
                                const uint8_t value[16]);
VEXORLIB_API void GetAPPMAC(const void* block, uint8_t type, uint8_t instance, uint8_t out[6]);
VEXORLIB_API uint8_t SetAPPMAC(void* block, uint8_t type, uint8_t instance, const uint8_t mac[6]);
VEXORLIB_API int GetAPPInt32(const void* block, uint8_t type, uint8_t instance);
VEXORLIB_API uint8_t SetAPPInt32(void* block, uint8_t type, uint8_t instance, int value);
VEXORLIB_API uint8_t SetAPPUartBaudrate(void* block, uint8_t type, uint8_t instance, int value);
VEXORLIB_API int64_t GetAPPInt64(const void* block, uint8_t type, uint8_t instance);
VEXORLIB_API uint8_t SetAPPInt64(void* block, uint8_t type, uint8_t instance, int64_t value);
VEXORLIB_API float GetAPPFloat(const void* block, uint8_t type, uint8_t instance);
VEXORLIB_API uint8_t SetAPPFloat(void* block, uint8_t type, uint8_t instance, float value);
VEXORLIB_API double GetAPPDouble(const void* block, uint8_t type, uint8_t instance);
VEXORLIB_API uint8_t SetAPPDouble(void* block, uint8_t type, uint8_t instance, double value);
/* out[0]: baud rate; out[1]: value bytes 4-7 (stop bits 0-1, data bits 2-4, parity 5-7, serial
 * type 10-12, flow control 13-15, supported types 16-19, flow capabilities 20-22). */
VEXORLIB_API void GetAPPUART(const void* block, uint8_t type, uint8_t instance, uint32_t out[2]);
/* Serial-port codes: stop bits 0-3, the others 0-7; a code that does not fit is refused. */
VEXORLIB_API uint8_t SetAPPUartType(void* block, uint8_t type, uint8_t instance, uint8_t value);
VEXORLIB_API uint8_t SetAPPUartParity(void* block, uint8_t type, uint8_t instance, uint8_t value);
VEXORLIB_API uint8_t SetAPPUartDataBit(void* block, uint8_t type, uint8_t instance,
                                       uint8_t value);
VEXORLIB_API uint8_t SetAPPUartStopBit(void* block, uint8_t type, uint8_t instance,
                                       uint8_t value);
VEXORLIB_API uint8_t SetAPPUartFlowCtrl(void* block, uint8_t type, uint8_t instance,
                                        uint8_t value);
/* Firmware package files. */

/* Copies the package information text of the file's first package section to out (64 bytes:
 * at most 63 characters and a terminator) and returns its length; 0 with out "" when there is
 * none. Needs no session. */
VEXORLIB_API int GetPkgwareInfoFromFile(const uint8_t* data, int length, char* out);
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

/* USB virtual COM ports. A port is named by its COM number N (the device /dev/ttyACM<N>). */

/* Lists the ports of the devices and returns how many there are. */
VEXORLIB_API int GetUSBCount(void);
/* The COM number of entry index of the last listing; -1 out of range. */
VEXORLIB_API int GetUSBPort(int index);
/* 0: opened, the probe runs and its outcome arrives as device-status codes; USBOPEN_* on
 * failure; the connect type (nothing done) while a connection is set. */
VEXORLIB_API int OpenUSB(int comNumber);
VEXORLIB_API int32_t IsOpenedUSB(void);
/* Connect type CONNECT_NONE in every case; closes the port when it is open. */
VEXORLIB_API void CloseUSB(void);
/* Device credentials and the certificate store. Every function that touches the device needs
 * an identified session; out texts are appended to what the caller's buffer holds, so callers
 * pass empty buffers of CERT_TEXT_SIZE bytes (common names: CERT_COMMON_NAME_SIZE).
 *
 * SetPassword and SetIDPassword replace the logged-in user's password digest (SetIDPassword
 * salts it with id instead of the user's own name): 1 when the device took the new block.
 * SetSSHPassword writes the 32-byte SSH digest of user and password salted with the 20 salt
 * bytes; no device access. SetPSK sends the pre-shared key made from passphrase ("" clears it):
 * 1 when it was sent; the device does not confirm it. */
#define CERT_TEXT_SIZE 8192
#define CERT_COMMON_NAME_SIZE 32
VEXORLIB_API uint8_t SetPassword(const char* password);
VEXORLIB_API uint8_t SetIDPassword(const char* id, const char* password);
VEXORLIB_API uint8_t SetSSHPassword(uint8_t out[32], const char* user, const char* password,
                                    const uint8_t salt[20]);
VEXORLIB_API uint8_t SetPSK(const char* passphrase);

/* Getters read the certificate block fresh: 1 when it was read and the certificate is there
 * (GetCertification: 1 after a successful read, filling the texts of what is there). Root
 * certificates have the indexes 0 to 7. */
VEXORLIB_API uint8_t GetHostCertification(char* out);
VEXORLIB_API uint8_t GetClientCertification(char* out, char* commonName);
VEXORLIB_API uint8_t GetRootCertification(char* out, unsigned index);
VEXORLIB_API uint8_t GetCertification(char* hostText, char* clientText, char* clientCommonName,
                                      char* rootText);
/* A new P-256 key and certificate, self-signed, or signed by the CA when both CA PEM texts are
 * given (the CA key must belong to the CA certificate). 0 stored, 1 failed (nothing stored), or
 * the connect type when the session is not an identified USB or secure WebSocket session. An
 * all-zero request serial is filled in. */
VEXORLIB_API int MakeHostCertification(CertRequest* request, const char* caCertPem,
                                       int caCertLength, const char* caKeyPem, int caKeyLength);
VEXORLIB_API int MakeClientCertification(CertRequest* request, const char* caCertPem,
                                         int caCertLength, const char* caKeyPem, int caKeyLength);
/* Store and delete: 1 when the device took the changed blocks, 0 otherwise (nothing changed).
 * Keys: RSA of at most 2048 bits, or EC on P-256, P-384 or P-521; encrypted keys are refused. */
VEXORLIB_API uint8_t SetHostCertification(const char* certPem, int certLength, const char* keyPem,
                                          int keyLength);
VEXORLIB_API uint8_t SetClientCertification(const char* certPem, int certLength,
                                            const char* keyPem, int keyLength);
VEXORLIB_API int DeleteHostCertification(void);
VEXORLIB_API int DeleteClientCertification(void);
VEXORLIB_API uint8_t SetRootCertification(const char* certPem, int certLength, int index);
VEXORLIB_API int DeleteRootCertification(int index);
/* Identify, login, device queries, console and streams, WLAN scan.
 *
 * What identify learnt stays until the next connection. Texts returned belong to the session;
 * "" (or NULL for GetMCUID) without an identified session. The queries wait for the device. */
VEXORLIB_API uint8_t GetLoginUser(UserInfo* out);
VEXORLIB_API uint8_t GetUser(UserInfo* out, unsigned index); /* index 0 to 3 */
/* out: at least 33 bytes (32 characters and a terminator). */
VEXORLIB_API uint8_t GetLoginPassword(char* out);
VEXORLIB_API uint8_t GetKey(uint8_t out[80]);
VEXORLIB_API const uint8_t* GetMCUID(void); /* 20 bytes */
VEXORLIB_API const char* GetClientID(void);
VEXORLIB_API const char* GetHost(void);
VEXORLIB_API const char* GetProductName(void);
VEXORLIB_API const char* GetPkgwareInfomation(void);
VEXORLIB_API const char* GetFilename(void);
VEXORLIB_API const char* GetDFUVersion(void);
VEXORLIB_API uint8_t IsPkgware(void);
VEXORLIB_API uint8_t UsableLAN(void);
VEXORLIB_API uint8_t UsableWLAN(void);
VEXORLIB_API uint8_t UsableIPv6(void);
VEXORLIB_API const char* GetUptime(void);
VEXORLIB_API const char* GetIPv4(void);
VEXORLIB_API const char* GetSubnet(void);
VEXORLIB_API const char* GetGateway(void);
VEXORLIB_API const char* GetDNS(void);
VEXORLIB_API const char* GetSSID(void);
/* Appends the MAC address ("%02x" per byte, the separator between bytes unless it is 0) to the
 * text in out, which must hold that text, 17 more characters and a terminator. */
VEXORLIB_API void GetMAC(char* out, char separator);

/* Console channels 0 and 1. ConsoleRead returns at once; the text read arrives through the
 * console callback ("" when nothing was waiting). ConsoleSend refuses a text that would make
 * its frame longer than 512 bytes; 456 bytes always fit. */
VEXORLIB_API uint8_t ConsoleOpen(int channel);
VEXORLIB_API uint8_t ConsoleSend(int channel, const char* text);
VEXORLIB_API uint8_t ConsoleRead(int channel);
VEXORLIB_API uint8_t ConsoleClose(int channel);
/* index 0 to 7; name and line: 32 bytes each. */
VEXORLIB_API void GetConsoleCommand(unsigned index, char* name, char* line);
/* Store the callback, then switch the device's stream on (callback given) or off (NULL). */
VEXORLIB_API uint8_t CallbackOutput(OutputCallback callback);
VEXORLIB_API uint8_t CallbackFirmwareLog(FirmwareLogCallback callback);
VEXORLIB_API uint8_t Reboot(int mode);

/* The number of access points found; -1 without an identified session or when the scan failed,
 * 0 when the scan could not be started. Waits up to 10 s. */
VEXORLIB_API int GetAPList(void);
/* The record at index, owned by the library until the next scan; NULL out of range. */
VEXORLIB_API const ScanItemInfo* GetScanItem(int index);

/* Package change. */
/* Checks a package file and sends its package and firmware sections to the connected device;
 * a CHANGE_* result. `progress` gets the bytes sent so far; it is not called after the return. */
VEXORLIB_API int ChangePkgware(const uint8_t* data, int length, ProgressCallback progress);

#ifdef __cplusplus
}
#endif

#endif /* VEXORLIB_H */
