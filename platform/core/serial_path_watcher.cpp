#include "platform/core/serial_path_watcher.h"

#include <sys/stat.h>

#include "platform/core/serial_port.h"

namespace platform {

SerialPathWatcher::SerialPathWatcher(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
}

void SerialPathWatcher::Watch(const std::string& path, unsigned intervalMs) {
    path_ = path;
    present_ = true;
    timer_.start(static_cast<int>(intervalMs));
}

void SerialPathWatcher::Stop() {
    timer_.stop();
}

void SerialPathWatcher::Poll() {
    struct stat st {};
    const bool exists = ::stat(path_.c_str(), &st) == 0;
    if (present_ && !exists) {
        present_ = false;
        if (removed_) removed_();
    } else if (!present_ && exists && CheckSerialPort(path_) == SerialOpenResult::kOk) {
        // Opening is only tried once the path is back, and only until it is found free.
        present_ = true;
        if (arrived_) arrived_();
    }
}

}  // namespace platform
