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

/* Records the camera sends, in the caller's layout: the wire's fields in the
 * wire's order with natural alignment. The library fills them field by field
 * from the little-endian bytes, and only when the read succeeded. */
typedef struct CamWords2 {
    uint32_t value[2];
} CamWords2; /* exposure bias, focal length */
typedef struct CamWords8 {
    uint32_t value[8];
} CamWords8; /* functions, settings, diagnostics */
typedef struct CamWords10 {
    uint32_t value[10];
} CamWords10; /* settings 2, LCD selection */
typedef struct CamWords12 {
    uint32_t value[12];
} CamWords12; /* diagnostics, white balance */

typedef struct CamMemoryInfo {
    uint32_t status; /* 0 no card, 2 a card that takes no upload */
    uint8_t text1[32];
    uint8_t text2[32];
    uint32_t value[5];
} CamMemoryInfo;

typedef struct CamPictureInfo {
    uint32_t value[8]; /* value[4] protection, value[5] the picture's time */
} CamPictureInfo;

typedef struct CamPictureInfoTag {
    uint32_t head[5];
    uint8_t bytes[20];
    uint32_t tail[9];
} CamPictureInfoTag;

typedef struct CamOpfInfo {
    uint8_t name[12];
    uint8_t bytes8[8];
    uint16_t word[3];
    uint8_t text[40];
    uint32_t size;
    uint16_t last;
} CamOpfInfo;

typedef struct CamFolderInfo {
    char name[9]; /* the camera's 8 bytes and a terminator */
    uint32_t value1;
    uint32_t value2;
} CamFolderInfo;

/* The camera clock as the C library breaks it down. */
typedef struct CamTime {
    int32_t second, minute, hour, day, month, year, weekday, yearDay, daylight;
} CamTime;

/* Text buffers: the most bytes the camera sends plus our terminator. */
#define CAM_TEXT_BUFFER 33 /* id, serial number, version, maker */
#define CAM_TYPE_BUFFER 65 /* camera type */
#define CAM_FOLDER_NAME_BUFFER 10
#define CAM_FILE_NAME_BUFFER 14
#define CAM_COLOR_BAL_BUFFER 2048 /* bytes, not text: no terminator */

/* Value settings: set exports return the recorded code; get exports the value,
 * or -1 after a failure (Cam_error tells a failure from a value of -1). */
int Cam_set_compression(int value);
int Cam_get_compression(void);
int Cam_set_resolution(int value);
int Cam_get_resolution(void);
int Cam_set_time(int value);
int Cam_get_time_value(void);
int Cam_get_time(CamTime* out);
int Cam_set_exposure(int value);
int Cam_get_exposure(void);
int Cam_set_sharpness(int value);
int Cam_get_sharpness(void);
int Cam_set_color_mode(int value);
int Cam_get_color_mode(void);
int Cam_set_flash_mode(int value);
int Cam_get_flash_mode(void);
int Cam_set_ygain(int value);
int Cam_get_ygain(void);
int Cam_set_cgain(int value);
int Cam_get_cgain(void);
int Cam_get_picture_count(void);
int Cam_get_remaining_count(void);
int Cam_get_battery_status(void);
int Cam_set_tone_curve(int value);
int Cam_get_tone_curve(void);
int Cam_set_light_source(int value);
int Cam_get_light_source(void);
int Cam_get_free_mem(void);
int Cam_set_timer_led(int value);
int Cam_set_diag_long(int value);
int Cam_get_diag_long(void);
int Cam_set_focus(int value);
int Cam_get_focus(void);
int Cam_get_lcd(void);
int Cam_set_lcd_brightness(int value);
int Cam_get_lcd_brightness(void);
int Cam_set_lcd_contrast(int value);
int Cam_get_lcd_contrast(void);
int Cam_set_lcd_power_down(int value);
int Cam_get_lcd_power_down(void);
int Cam_get_lcd_picture_number(void);
int Cam_set_lcd_date_format(int value);
int Cam_get_lcd_date_format(void);
int Cam_set_audio(int value);
int Cam_get_audio(void);
int Cam_set_last_setting(int value);
int Cam_get_last_setting(void);
int Cam_set_memory_select(int value);
int Cam_get_memory_select(void);
int Cam_format_memory_card(int value);
int Cam_set_lcd_disp_language(int value);
int Cam_get_lcd_disp_language(void);
int Cam_get_opf_count(void);
int Cam_get_lcd_select_count(void);
int Cam_get_memory_status(void);
int Cam_set_beep_mode(int value);
int Cam_get_beep_mode(void);
int Cam_set_metering_mode(int value);
int Cam_get_metering_mode(void);
int Cam_set_special_function(int value);
int Cam_get_special_function(void);
int Cam_set_default_params(int value);
int Cam_set_datablock_size(int value);
int Cam_get_datablock_size(void);
int Cam_set_packet_delay(int value);
int Cam_get_packet_delay(void);
int Cam_set_session_time(int value);
int Cam_get_session_time(void);
int Cam_get_folder_number(void);
int Cam_set_iso_speed_ratings(int value);
int Cam_get_iso_speed_ratings(void);
int Cam_set_digital_zoom(int value);
int Cam_get_digital_zoom(void);
int Cam_set_lcd_disp_direction(int value);
int Cam_get_lcd_disp_direction(void);

/* Pairs of 16-bit values. */
int Cam_set_pwr_down(int first, int second);
int Cam_get_pwr_down(int16_t* first, int16_t* second);
int Cam_set_lcd_power_down_2(int first, int second);
int Cam_get_lcd_power_down_2(int16_t* first, int16_t* second);

/* Values of one picture (1-based): the value, or -1. */
int Cam_get_picture_size(int picture);
int Cam_get_thumbnail_size(int picture);
int Cam_get_protect_mode(int picture);

/* Texts and bytes. Texts are copied as received and terminated. */
int Cam_get_id(char* buffer);
int Cam_set_id(const char* text);
int Cam_get_serial_no(char* buffer);
int Cam_get_version(char* buffer);
int Cam_get_cam_type(char* buffer);
int Cam_get_maker(char* buffer);
int Cam_set_lcd_string(const char* text);
int Cam_set_folder_name(const char* text);
int Cam_get_folder_name(char* buffer, int folder);
int Cam_get_picture_file_name(char* buffer, int picture);
int Cam_get_diag_buffer(uint8_t* buffer); /* 32 bytes, no terminator */
int Cam_set_diag_buffer(const uint8_t* buffer, int length);
int Cam_get_color_bal(uint8_t* buffer);
int Cam_set_color_bal(const uint8_t* buffer);

/* Records. */
int Cam_get_function_available(CamWords8* out);
int Cam_get_current_setting(CamWords8* out);
int Cam_get_picture_info(int picture, CamPictureInfo* out);
int Cam_get_current_setting_2(CamWords10* out);
int Cam_get_picture_info_tag(int picture, CamPictureInfoTag* out);
int Cam_get_take_picture_info(CamWords8* out);
int Cam_set_take_picture_info(const CamWords8* in);
int Cam_get_folder_info(int folder, CamFolderInfo* out);
int Cam_get_lcd_select_pictures(CamWords10* out);
int Cam_get_diag_info(CamWords12* out);
int Cam_get_diag_lcd_info(CamWords8* out);
int Cam_get_diag_camera_info(CamWords8* out);
int Cam_get_diag_awb_info(CamWords12* out);
int Cam_set_diag_awb_info(const CamWords12* in);
int Cam_get_diag_lens_info(CamWords8* out);
int Cam_get_memory_info(CamMemoryInfo* out);
int Cam_get_opf_info(int entry, CamOpfInfo* out);
int Cam_get_exposure_bias(CamWords2* out);
int Cam_set_exposure_bias(const CamWords2* in);
int Cam_get_focal_length(CamWords2* out);
int Cam_set_focal_length(const CamWords2* in);

/* Actions: the code, or -1 when the select before it failed. The camera is
 * busy until the action ends; the next command waits for it. */
int Cam_erase_last(void);
int Cam_erase_all(void);
int Cam_take_pic(void);
int Cam_store_pic(int p);
int Cam_pwr_off(void);
int Cam_take_preview(void);
int Cam_execute_diag(int p);
int Cam_erase_select(int picture);
int Cam_control_lcd(int mode, int picture);
int Cam_protect_picture(int flag, int picture);
int Cam_write_loaded_data(void);
int Cam_diag_lcd_disp(int p);
int Cam_erase_opf(int entry);
int Cam_record_audio(int picture);
int Cam_erase_folder(int folder);
int Cam_get_raw_file(int a, int b);

/* Transfers. Buffers come with their capacity in bytes: a picture, thumbnail
 * or clip that the camera says is larger is refused with 1 before reading.
 * Files are open descriptors; the download is written from the current
 * position, and on any failure the file is cut back to where writing began.
 * Progress goes to the callback in percent; its 0 cancels with 19. */
int Cam_get_picture_buffer(uint8_t* buffer, uint32_t capacity, int picture);
int Cam_get_picture_file(int fd, int picture);
int Cam_get_thumbnail_buffer(uint8_t* buffer, uint32_t capacity, int picture);
int Cam_get_thumbnail_file(int fd, int picture);
int Cam_get_audio_size(int picture);
/* The clip as 8-bit samples behind its 44-byte header. */
int Cam_get_audio_buffer(uint8_t* buffer, uint32_t capacity, int picture);
int Cam_get_picture_audio_buffer(uint8_t* pictureBuffer, uint32_t pictureCapacity,
                                 uint8_t* soundBuffer, uint32_t soundCapacity, int picture);
/* Uploads: empty sources give 2, sources over the limit 1, both before
 * anything is read or sent. */
int Cam_load_firmware(int fd);
int Cam_load_file_data(int fd, int value);
int Cam_load_picture_data(const uint8_t* buffer, int size);
int Cam_load_opf_data(const uint8_t* buffer, int size);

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
