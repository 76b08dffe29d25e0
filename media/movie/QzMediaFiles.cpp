/*
 * Copies files block by block in two ways: to a path that must not exist yet, and over a path that
 * may. Both read loops retry a read that a signal broke off and take 0 bytes as the end of the
 * source. The first copy writes through a plain descriptor and answers true or false. The second
 * hands its blocks to a QzXDiskFile, tells its Close whether the copy failed, and answers with an
 * errno value.
 */
#include "media/movie/QzMediaFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"

namespace {

constexpr size_t kCopyBlock = 1 << 16;

}  // namespace

bool QzCopyIntoNewFile(const char* source, const char* target) {
    const int in = ::open(source, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return false;
    const int out = ::open(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> block(kCopyBlock);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A write may take fewer bytes than asked: if 40000 of 65536 go first, the next call sends
        // the other 25536 from offset 40000.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, block.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                ok = false;
            else
                done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(out) != 0) ok = false;
    return ok;
}

int QzCopyReplacing(const char* source, const char* target) {
    if (!source || !*source || !target || !*target) return EINVAL;
    const int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    QzXDiskFile out(target);
    if (!out.Open(QzFile::kCreate | QzFile::kReplace | QzFile::kAccessWrite)) {
        const int error = out.GetError() ? out.GetError() : EIO;
        ::close(in);
        return error;
    }
    std::vector<char> block(kCopyBlock);
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        if (out.Write(block.data(), size_t(n)) != n) {
            error = out.GetError() ? out.GetError() : EIO;
            break;
        }
    }
    ::close(in);
    // A nonzero argument makes Close drop the copy; an error from the loop wins over Close's own.
    const int closeError = out.Close(error ? 1 : 0);
    return error ? error : closeError;
}
