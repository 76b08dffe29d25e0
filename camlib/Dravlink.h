#pragma once
/* The camera library's exports: the port layer (Com*), the session (Cam_*) and
 * the few settings the program hands over at start (Dravlink*). Plain C so the
 * camera object and the camera server can both call it. The library keeps one
 * port and one session per process and is not thread-safe: callers keep their
 * calls single. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The USB camera as ComUsbOpen found it. Owned by the caller; the port layer
 * keeps a pointer to it and reads resetBeforeRead before every USB read. */
typedef struct ComUsbDeviceRecord {
    uint16_t vendor;
    uint16_t product;
    int32_t resetBeforeRead; /* 1: reset the read pipe before every read */
    int32_t largeBlocks;     /* 1: 32768-byte data blocks instead of 2048 */
} ComUsbDeviceRecord;

/* Port layer. Serial ports are 1..9, the USB camera is 160. -1 is a serial or
 * general failure, -2 a failed USB transfer. Read times t are in 10 ms units. */
int ComOpen(const char* name, int port, int baud, int byteSize, int reserved1, int reserved2,
            int inQueue, int outQueue);
int ComUsbOpen(const char* name, int port, ComUsbDeviceRecord* device);
int ComClose(int port);
int ComReadTimed(int port, unsigned char* buffer, int count, int t);
int ComReadBufToQuiet(int port, unsigned char* buffer, int count, int t);
int ComWrite(int port, const unsigned char* buffer, int count);
int ComPutc(int port, int byte);
int ComSetBaud(int port, int baud);
int ComSetFlow(int port, int type);
int ComSleepMS(int port, int milliseconds);
int ComGetHandle(int port);

/* Progress of a transfer: called with the percentage; 0 cancels. */
typedef int (*CamProgressCallback)(void* user, int reserved, int percent);

/* Session. */
int Cam_set_port(int port);
int Cam_set_speed(int index);
int Cam_session_enabled(int enable);
int Cam_reset_dll(void);
int Cam_error(void);
int Cam_get_state(void);
int Cam_ready(void);
int Cam_setup_callback(CamProgressCallback callback, void* user);
int Cam_push_comm_open(int port, int operation);
int Cam_get_com_handle(void);
int Cam_setup_monitor(int value);
int Cam_set_debug(int value);

/* Settings from the program's configuration, passed once at start.
 * The device path of serial port 1..9 ("COM1".."COM9" of the group "Serial
 * Ports"); a null or empty path restores the default. 0, or -1 for a port
 * outside 1..9. */
int DravlinkSetSerialPortPath(int port, const char* path);
/* Further USB cameras beside the built-in ones: pairCount pairs of vendor and
 * product id, replacing earlier ones. 0, or -1 for a negative count or a null
 * list with pairs. */
int DravlinkSetUsbCameraIds(const uint16_t* vendorProductPairs, int pairCount);
/* How long one USB read or write may take, in ms (at least 1). 0 or -1. */
int DravlinkSetUsbTimeout(int milliseconds);

#ifdef __cplusplus
}
#endif
