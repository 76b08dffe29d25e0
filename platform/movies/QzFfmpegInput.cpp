/*
 * Opens a media file through libavformat with the demuxer's own file opening routed through a
 * gate. Open first checks that the path is a regular file, then installs the gate in a fresh
 * format context, and only then lets FFmpeg open the input. The context points at the gate without
 * owning it, so both live and die together in Close.
 */
#include "platform/movies/QzFfmpegInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <new>

extern "C" {
#include <libavformat/avformat.h>
}

// Hung on the context's opaque pointer, so the static callback can find its state; next keeps the
// opener FFmpeg installed.
struct QzFfmpegInput::Gate {
    std::string url;
    bool used = false;
    int (*next)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;

    // What the demuxer's opener lets through: the file's own URL, once.
    static int Open(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                    AVDictionary** options) {
        auto* gate = static_cast<Gate*>(s->opaque);
        if (!gate || gate->used || !gate->next || !url || gate->url != url) return AVERROR(EPERM);
        // Set before the call, so even a failed first open uses up the one permit.
        gate->used = true;
        return gate->next(s, pb, url, flags, options);
    }
};

QzFfmpegInput::QzFfmpegInput() = default;

QzFfmpegInput::~QzFfmpegInput() { Close(); }

void QzFfmpegInput::QuietLogs() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

// The context goes first, since its callback still refers to the gate. Safe to repeat: both
// pointers are null afterwards.
void QzFfmpegInput::Close() {
    avformat_close_input(&m_format);
    delete m_gate;
    m_gate = nullptr;
}

bool QzFfmpegInput::Open(const char* path, const char* formats, bool readStreamInfo) {
    Close();
    if (!path || !*path || !formats) return false;
    QuietLogs();
    {
        // A pipe or a device wearing a sound's name must not block us.
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) return false;
        struct stat st;
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        ::close(fd);
        if (!regular) return false;
    }
    // "mov" is looked up and forced, and an unknown name fails here; "mov,wav" leaves only null,
    // so FFmpeg probes within the whitelist set below.
    const std::string list = formats;
    const AVInputFormat* only =
        list.find(',') == std::string::npos ? av_find_input_format(formats) : nullptr;
    if (list.find(',') == std::string::npos && !only) return false;
    m_gate = new (std::nothrow) Gate;
    m_format = avformat_alloc_context();
    if (!m_gate || !m_format) {
        Close();
        return false;
    }
    // "file:" in front, so that a name with a colon is never read as another
    // protocol's URL.
    m_gate->url = std::string("file:") + path;
    // Saved before io_open is replaced, or the gate would have nothing to forward to.
    m_gate->next = m_format->io_open;
    m_format->opaque = m_gate;
    m_format->io_open = Gate::Open;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", formats, 0);
    av_dict_set(&options, "enable_drefs", "0", 0);
    av_dict_set(&options, "use_absolute_path", "0", 0);
    // On failure avformat_open_input frees the context itself.
    const int rc = avformat_open_input(&m_format, m_gate->url.c_str(), only, &options);
    // FFmpeg leaves the options it did not consume in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (rc < 0) {
        m_format = nullptr;
        Close();
        return false;
    }
    if (readStreamInfo && avformat_find_stream_info(m_format, nullptr) < 0) {
        Close();
        return false;
    }
    return true;
}
