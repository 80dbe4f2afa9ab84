/*
 * Sets up the serial-port test hook and a vexor-devsim child. Create makes a fresh temporary
 * directory and exports number=link pairs through the hook variable, and Remove undoes both.
 * DevsimProcess starts the simulator on a link and checks that its first line names a
 * pseudo-terminal.
 */
#include "tests/support/usb_test_ports.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/usb_serial_ports.h"

namespace testsupport {

bool UsbTestPorts::Create(std::initializer_list<int> numbers, std::string* error) {
    // An earlier directory and hook are cleared first, so Create can be called again.
    Remove();
    char dir[] = "/tmp/usb_ports_XXXXXX";
    if (::mkdtemp(dir) == nullptr) {
        *error = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    dir_ = dir;
    std::string hook;
    for (const int number : numbers) {
        if (!hook.empty()) hook += ",";
        // For {1, 3} the value reads 1=<dir>/port1,3=<dir>/port3; the links themselves are not
        // made here.
        hook += std::to_string(number) + "=" + Link(number);
    }
    ::setenv(platform::kTestSerialPortsVariable, hook.c_str(), 1);
    return true;
}

void UsbTestPorts::Remove() {
    // Does nothing when no directory exists, so calling it twice or after a failed Create leaves
    // the variable alone.
    if (dir_.empty()) return;
    ::unsetenv(platform::kTestSerialPortsVariable);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
}

bool DevsimProcess::Start(const std::string& link, const QStringList& args, std::string* error) {
    Stop();
    process_.start(VEXOR_DEVSIM_PATH, QStringList{"--link", QString::fromStdString(link)} + args);
    // Both waits allow 5 s; a simulator that starts but prints nothing in time fails here, with
    // its standard error appended.
    if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(5000)) {
        *error = "vexor-devsim did not start: " + Log();
        return false;
    }
    // Only the first line is consumed; later output stays in the process buffer.
    const QByteArray terminal = process_.readLine();
    if (!terminal.startsWith("/dev/pts/")) {
        *error = "vexor-devsim printed no terminal: " + terminal.toStdString() + Log();
        return false;
    }
    return true;
}

void DevsimProcess::Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(3000);
}

void DevsimProcess::Signal(int signal) {
    if (process_.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(process_.processId()), signal);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file leaves the stream failed, which gives an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testsupport
