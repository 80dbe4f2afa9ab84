// A raw pseudo-terminal that the simulator serves frames on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace devsim {

class PtyPort {
  public:
    PtyPort() = default;
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    // Opens the pair in raw mode. The simulator keeps its own handle on the terminal side, so
    // the raw settings stay and a host may open and close it any number of times.
    bool Open(std::string* error);
    void Close();

    const std::string& path() const { return path_; }
    int fd() const { return master_; }  // non-blocking

    // Writes all of it, waiting at most timeout_ms for a host that does not read.
    bool WriteAll(const uint8_t* p, size_t n, int timeout_ms);

  private:
    int master_ = -1;
    int terminal_ = -1;
    std::string path_;
};

}  // namespace devsim
