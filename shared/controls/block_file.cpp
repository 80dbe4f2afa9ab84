/*
 * Writes a whole file by creating a temporary file beside the target, writing and syncing all
 * bytes, closing it and renaming it over the target. On any failure the temporary file is removed
 * and 0 is returned, so the target is replaced completely or not at all.
 */
#include "shared/controls/block_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace mxbeacon {

std::int64_t WriteBlockFile(const void* data, std::int64_t length, const QString& path,
                            unsigned mode) {
    // Bad arguments return 0 without touching any file. A length of 0 with null data is accepted
    // and produces an empty file.
    if (length < 0 || (data == nullptr && length > 0) || path.isEmpty()) return 0;
    const QByteArray target = QFile::encodeName(path);
    // The temporary name is the target's name with ".part-" and the process id, so it sits in the
    // same directory as the target and the rename stays within one file system.
    const QByteArray temp = target + ".part-" + QByteArray::number(static_cast<qint64>(getpid()));
    // O_NOFOLLOW refuses a temporary path that is a symbolic link; O_TRUNC empties a leftover file
    // of the same name.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                          static_cast<mode_t>(mode));
    if (fd < 0) return 0;

    const auto* bytes = static_cast<const char*>(data);
    std::int64_t written = 0;
    while (written < length) {
        const ssize_t n = ::write(fd, bytes + written, static_cast<size_t>(length - written));
        // An interrupted write is retried; an error or a zero-byte write ends the loop short, and
        // the length check below then fails.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += n;
    }
    // fsync runs only after a full write.
    const bool complete = written == length && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // On POSIX systems, rename replaces an existing target in one step.
    if (!complete || !closed || ::rename(temp.constData(), target.constData()) != 0) {
        // Nothing reached the target: callers test for the full length.
        ::unlink(temp.constData());
        return 0;
    }
    return written;
}

}  // namespace mxbeacon
