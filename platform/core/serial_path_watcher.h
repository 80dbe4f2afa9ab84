#pragma once
// Follows the path of an open serial port: tells when it disappears and when it is back and free.
// Polls, so that it sees the same for USB devices, symlinks and ptys.

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

namespace platform {

class SerialPathWatcher : public QObject {
    Q_OBJECT
  public:
    static constexpr unsigned kDefaultIntervalMs = 200;

    explicit SerialPathWatcher(QObject* parent = nullptr);

    // Starts with the path present (the port was just opened through it).
    void Watch(const std::string& path, unsigned intervalMs = kDefaultIntervalMs);
    void Stop();
    bool watching() const { return timer_.isActive(); }

    // Once per disappearance: the path no longer exists.
    void SetRemovedHandler(std::function<void()> handler) { removed_ = std::move(handler); }
    // Once per return: the path exists again and nobody holds the port.
    void SetArrivedHandler(std::function<void()> handler) { arrived_ = std::move(handler); }

  private:
    void Poll();

    QTimer timer_;
    std::string path_;
    bool present_ = true;
    std::function<void()> removed_;
    std::function<void()> arrived_;
};

}  // namespace platform
