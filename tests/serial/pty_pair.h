#pragma once
// A pseudo-terminal standing in for a device's serial port: the test plays the device on the
// master side; the code under test opens the slave by its path.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_pty {

class PtyPair {
  public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool valid() const { return master_ >= 0; }
    const std::string& slavePath() const { return slavePath_; }
    int master() const { return master_; }

    // Non-blocking; returns what went in.
    std::size_t Write(const std::string& bytes);
    std::size_t Write(const std::vector<std::uint8_t>& bytes, std::size_t from = 0);
    std::string ReadAvailable();
    void CloseMaster();

  private:
    int master_ = -1;
    std::string slavePath_;
};

}  // namespace testing_pty
