#pragma once
// What the USB tests share: a fresh directory whose links the library's test hook names as COM
// ports, and the vexor-devsim program serving its terminal behind such a link.

#include <QProcess>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

// The test hook points COM number N at <dir>/port<N> for each number given, until Remove.
class UsbTestPorts {
  public:
    UsbTestPorts() = default;
    UsbTestPorts(const UsbTestPorts&) = delete;
    UsbTestPorts& operator=(const UsbTestPorts&) = delete;
    ~UsbTestPorts() { Remove(); }

    // False (with the reason in `error`) when the directory cannot be made.
    bool Create(std::initializer_list<int> numbers, std::string* error);
    // Clears the hook and removes the directory with whatever the test left in it.
    void Remove();

    const std::string& dir() const { return dir_; }
    std::string Link(int number) const { return dir_ + "/port" + std::to_string(number); }

  private:
    std::string dir_;
};

// The vexor-devsim program on a pseudo-terminal behind `link`.
class DevsimProcess {
  public:
    DevsimProcess() = default;
    DevsimProcess(const DevsimProcess&) = delete;
    DevsimProcess& operator=(const DevsimProcess&) = delete;
    ~DevsimProcess() { Stop(); }

    // Starts it with --link `link` and `args`; true once it has printed its first terminal.
    bool Start(const std::string& link, const QStringList& args, std::string* error);
    void Stop();
    void Signal(int signal);  // SIGUSR1: the port goes away; SIGUSR2: the stream texts
    // What it has written to standard error since the last call.
    std::string Log() { return process_.readAllStandardError().toStdString(); }

  private:
    QProcess process_;
};

// The bytes of a file the simulator wrote (what it received); empty when there is none.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

}  // namespace testsupport
