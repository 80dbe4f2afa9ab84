#pragma once
// A serial port opened by path: exclusive (an advisory lock that other users of the port honour),
// raw 115200 8N1, non-blocking reads announced on the owning thread, writes bounded in time.

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class QSocketNotifier;

namespace platform {

enum class SerialOpenResult {
    kOk = 0,            // (check) present and free; (open) opened
    kNotFound = 1,      // no such port
    kInUse = 2,         // another holder has it
    kNoPermission = 3,  // the user may not open it (not in the port's group)
    kFailed = -1,       // anything else (the reason goes to the debug log)
};

// Opens the port exclusively and closes it again at once.
SerialOpenResult CheckSerialPort(const std::string& path);

// A restarting device's port goes away and comes back: this long at most, looked for this often.
inline constexpr std::uint32_t kSerialPortReturnLimitMs = 10000;
inline constexpr std::uint32_t kSerialPortReturnPollMs = 100;

// Waits, dispatching the thread's events (event_wait.h), until CheckSerialPort finds the port
// present and free, at most `limitMs` on the waits' clock (wait_clock.h). True once it is; false
// when the limit passed without it, or as soon as `keepWaiting` (when given) answers false.
bool WaitForSerialPort(const std::string& path, std::uint32_t limitMs = kSerialPortReturnLimitMs,
                       const std::function<bool()>& keepWaiting = {});

class SerialPort : public QObject {
    Q_OBJECT
  public:
    static constexpr std::size_t kReadMax = 4095;
    static constexpr unsigned kWriteLimitMs = 1000;

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens `path` exclusively for reading and writing; input that waited from before is
    // dropped. Reads are announced on the thread that opens the port.
    SerialOpenResult Open(const std::string& path);
    void Close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // Raw 115200 baud, 8 data bits, no parity, one stop bit, no flow control.
    bool ConfigureLine();
    // DTR and RTS on. Ports without modem lines (a pty) accept this as done.
    bool SetControlLines();

    // At most min(capacity, kReadMax) bytes of what has arrived; 0 when nothing has.
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity);
    // Writes within kWriteLimitMs; returns how many bytes went out (all unless the time limit or
    // an error cut it short; lastError() says which).
    std::size_t Write(std::span<const std::uint8_t> bytes);

    // errno of the last operation, 0 when it succeeded.
    int lastError() const { return lastError_; }

    // Called on the owning thread when bytes are ready to read. Without a handler, arriving
    // bytes are dropped.
    void SetReadyReadHandler(std::function<void()> handler) { readyRead_ = std::move(handler); }
    // Called (queued) when the port stopped working under us: hung up or unplugged. Reads are
    // no longer announced; the port stays open until Close.
    void SetLostHandler(std::function<void()> handler) { lost_ = std::move(handler); }

  private:
    void OnReadable();
    void MarkLost(int error);

    int fd_ = -1;
    std::string path_;
    int lastError_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> readyRead_;
    std::function<void()> lost_;
};

}  // namespace platform
