#pragma once
// Builds package and firmware sections for the tests, signed with a P-256 key pair that the
// openssl command line makes for the run.

#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

class OpenSslKey {
  public:
    OpenSslKey();  // a fresh prime256v1 key pair
    bool valid() const { return point_.size() == 65; }
    const Bytes& point() const { return point_; }  // uncompressed public point
    Bytes SignSha256(const Bytes& message) const;  // r || s, 64 bytes

  private:
    QTemporaryDir dir_;
    Bytes point_;
};

void PutU16(Bytes& b, std::size_t offset, unsigned value);
// An item of the settings-block kind: type, sub, length, value, pad to 4, CRC.
Bytes MakeItem(std::uint8_t type, std::uint8_t sub, const Bytes& value);
Bytes TextValue(const std::string& text);  // the text and its terminator

struct PackageSpec {
    unsigned units = 1;  // section length in 1024-byte units
    std::string info = "ABC,1.0.2,x";
    bool withInfo = true;
    unsigned areaUnits = 0;      // the byte at E-12
    bool signatureItem = false;  // a 0x40/5 item at the start of the trailing area
    std::size_t signatureItemLength = 84;
    std::uint8_t bytes8and9[2] = {0xAB, 0xCD};
};

struct FirmwareSpec {
    std::string tag = "fPs1";
    unsigned bodyUnits = 8;  // A
    unsigned areaUnits = 0;  // B
    std::uint8_t byte13 = 0x01;
    bool signatureItem = false;
    std::size_t signatureItemLength = 84;
};

struct BuiltSection {
    Bytes bytes;
    std::size_t signatureOffset = 0;  // of the signature item, when there is one
};

// Signed with `key` when it is given and the section asks for a signature item; CRC fields sealed.
BuiltSection BuildPackage(const PackageSpec& spec, const OpenSslKey* key);
BuiltSection BuildFirmware(const FirmwareSpec& spec, const OpenSslKey* key);

// Recomputes the CRC fields after a test changed bytes, leaving the signature as it was.
void ResealPackage(Bytes& section);
void ResealFirmware(Bytes& section);

}  // namespace fixture
