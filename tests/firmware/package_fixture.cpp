/*
 * Builds package and firmware section images for the tests and seals their CRC fields. The key
 * pair is made by the openssl command line in a temporary directory. Signing writes the message
 * there, runs openssl dgst and turns the DER signature into 64 bytes of r then s. The builders lay
 * out header, items, body filler and trailing area, and put a signature item at the start of that
 * area. They sign everything before r except bytes 8 and 9, and only then write the CRC fields,
 * which cover the signature. Tests that change bytes later call the Reseal functions to correct
 * the CRCs while the signature stays as it was.
 */
#include "tests/firmware/package_fixture.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <span>
#include <stdexcept>

namespace fixture {
namespace {

// Sections are sealed with a CRC of the fixture's own, bit by bit from the definition (polynomial
// 0x1021, initial value 0x1D0F, no reflection): a fault in the library's table-driven CRC then
// shows as a refused section instead of sealing the packages it checks.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
    // Kept in 32 bits and masked after each shift, so any bit pushed past bit 15 is dropped.
    std::uint32_t crc = 0x1D0F;
    for (const std::uint8_t byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = (crc & 0x8000) != 0;
            const bool in = ((byte >> bit) & 1) != 0;
            crc = (crc << 1) & 0xFFFF;
            // Bits go in most significant first: the polynomial is folded in when the bit leaving
            // the register differs from the incoming data bit, which is the same as shifting in
            // their XOR.
            if (top != in) crc ^= 0x1021;
        }
    }
    return static_cast<std::uint16_t>(crc);
}

// False when openssl cannot start, runs past 10 seconds, crashes or exits non-zero; callers then
// leave the key invalid or throw.
bool RunOpenSsl(const QStringList& args) {
    QProcess p;
    p.start("openssl", args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

Bytes ReadAll(const QString& path) {
    QFile f(path);
    // An unreadable file reads as empty, which callers treat as failure: no point is taken, and a
    // signature under 8 bytes throws.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = f.readAll();
    return Bytes(data.begin(), data.end());
}

void WriteAll(const QString& path, const Bytes& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write fixture file");
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// One INTEGER of a DER ECDSA signature, as a 32-byte big-endian number.
bool TakeInteger(const Bytes& der, std::size_t& pos, Bytes& out) {
    // Reads only a one-byte DER length, and appends to out, so two calls in a row give r then s.
    if (pos + 2 > der.size() || der[pos] != 0x02) return false;
    std::size_t length = der[pos + 1];
    pos += 2;
    if (pos + length > der.size()) return false;
    std::size_t start = pos;
    while (length > 32 && der[start] == 0) ++start, --length;
    if (length > 32) return false;
    // DER puts a zero in front when the top bit is set, so a 33-byte 00xx… integer loses it above;
    // a 31-byte one gets a zero byte here to make 32.
    out.insert(out.end(), 32 - length, 0);
    out.insert(out.end(), der.begin() + static_cast<long>(start),
               der.begin() + static_cast<long>(start + length));
    // pos moves past this integer so the next call reads s.
    pos = start + length;
    return true;
}

Bytes SignedPart(const Bytes& section, std::size_t signatureOffset) {
    // From byte 0 through the item's 16-byte head, up to where r begins; bytes 8 and 9 are zeroed,
    // so whatever is written there after signing does not change the signed data.
    Bytes part(section.begin(), section.begin() + static_cast<long>(signatureOffset + 16));
    part[8] = part[9] = 0;
    return part;
}

}  // namespace

OpenSslKey::OpenSslKey() {
    const QString key = dir_.filePath("key.pem");
    const QString pub = dir_.filePath("pub.der");
    if (!RunOpenSsl({"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", key}) ||
        !RunOpenSsl({"ec", "-in", key, "-pubout", "-outform", "DER", "-out", pub})) {
        return;
    }
    const Bytes spki = ReadAll(pub);
    // A P-256 DER public key ends in the 65-byte uncompressed point, so its last 65 bytes are
    // kept; on any failure point_ stays empty and valid() is false.
    if (spki.size() >= 65) point_.assign(spki.end() - 65, spki.end());
}

Bytes OpenSslKey::SignSha256(const Bytes& message) const {
    const QString msg = dir_.filePath("msg.bin");
    const QString sig = dir_.filePath("sig.der");
    WriteAll(msg, message);
    if (!RunOpenSsl({"dgst", "-sha256", "-sign", dir_.filePath("key.pem"), "-out", sig, msg})) {
        throw std::runtime_error("openssl dgst -sign failed");
    }
    const Bytes der = ReadAll(sig);
    if (der.size() < 8 || der[0] != 0x30) throw std::runtime_error("unexpected signature");
    // Skips the SEQUENCE tag and its one-byte length, which is enough for P-256 signatures.
    std::size_t pos = 2;
    Bytes rs;
    if (!TakeInteger(der, pos, rs) || !TakeInteger(der, pos, rs)) {
        throw std::runtime_error("unexpected signature integers");
    }
    return rs;
}

void PutU16(Bytes& b, std::size_t offset, unsigned value) {
    // Little-endian: 0x1234 is stored as 34 12.
    b[offset] = static_cast<std::uint8_t>(value & 0xFF);
    b[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

Bytes MakeItem(std::uint8_t type, std::uint8_t sub, const Bytes& value) {
    // Value plus 4-byte head plus 2-byte CRC, rounded up to 4: a 12-byte value gives 18, rounded
    // to 20.
    const std::size_t length = (value.size() + 6 + 3) / 4 * 4;
    Bytes item(length, 0);
    item[0] = type;
    item[1] = sub;
    PutU16(item, 2, static_cast<unsigned>(length));
    std::copy(value.begin(), value.end(), item.begin() + 4);
    // The CRC covers every earlier byte of the item, padding included, and sits in its last two
    // bytes.
    PutU16(item, length - 2, Crc16({item.data(), length - 2}));
    return item;
}

Bytes TextValue(const std::string& text) {
    Bytes value(text.begin(), text.end());
    value.push_back(0);
    return value;
}

void ResealPackage(Bytes& s) {
    const std::size_t end = s.size();
    // Header CRC first, because the whole-section CRC at E-10 covers bytes 6 and 7; the trailer
    // CRC at E-2 covers the six bytes from E-8.
    PutU16(s, 6, Crc16({s.data(), 6}));
    PutU16(s, end - 2, Crc16({s.data() + end - 8, 6}));
    PutU16(s, end - 10, Crc16({s.data(), end - 10}));
}

void ResealFirmware(Bytes& s) {
    // A set low nibble in byte 13 starts the CRC at 10, otherwise at 16: 0x01 gives 10, while 0x10
    // and 0xF0 give 16. It runs to the end, so it covers the signature.
    const std::size_t from = (s[13] & 0x0F) != 0 ? 10 : 16;
    PutU16(s, 8, Crc16({s.data() + from, s.size() - from}));
}

namespace {

// A signature item whose head is real and whose r and s are filled in later.
void PlaceSignatureItem(Bytes& s, std::size_t at, std::uint8_t sub, std::size_t length) {
    s[at] = 0x40;
    s[at + 1] = sub;
    PutU16(s, at + 2, static_cast<unsigned>(length));
    // Filler in head bytes 4 to 15, which the signature covers; r and s follow at 16 and 48.
    for (std::size_t i = 4; i < 16; ++i) s[at + i] = static_cast<std::uint8_t>(0x60 + i);
}

void Sign(Bytes& s, std::size_t at, const OpenSslKey& key) {
    const Bytes rs = key.SignSha256(SignedPart(s, at));
    // r and s fill at+16 through at+79.
    std::copy(rs.begin(), rs.end(), s.begin() + static_cast<long>(at + 16));
}

}  // namespace

BuiltSection BuildPackage(const PackageSpec& spec, const OpenSslKey* key) {
    BuiltSection out;
    Bytes& s = out.bytes;
    s.assign(spec.units * 1024, 0);
    const std::size_t end = s.size();
    std::copy_n("qFkS", 4, s.begin());
    PutU16(s, 4, spec.units);
    s[8] = spec.bytes8and9[0];
    s[9] = spec.bytes8and9[1];
    std::size_t pos = 16;
    if (spec.withInfo) {
        const Bytes item = MakeItem(66, 3, TextValue(spec.info));
        std::copy(item.begin(), item.end(), s.begin() + 16);
        pos += item.size();
    }
    // Non-zero filler from 8 bytes past the items up to the last 64 bytes.
    for (std::size_t i = pos + 8; i + 64 < end; ++i) s[i] = static_cast<std::uint8_t>(i * 7);
    // Items stop before the body: an item of length 0 right after the last one.
    s[pos] = s[pos + 1] = s[pos + 2] = s[pos + 3] = 0;
    // One unit with areaUnits 7 gives 1024 - 112 = 912. An area larger than the section wraps,
    // which is why the fill below is guarded.
    const std::size_t areaStart = end - std::size_t{spec.areaUnits} * 16;
    if (spec.areaUnits * 16 <= end) std::fill(s.begin() + static_cast<long>(areaStart), s.end(), 0);
    // Only the low 8 bits of the count fit.
    s[end - 12] = static_cast<std::uint8_t>(spec.areaUnits);
    std::copy_n("qFkS", 4, s.begin() + static_cast<long>(end - 8));
    PutU16(s, 6, Crc16({s.data(), 6}));  // signed, so set before signing
    if (spec.signatureItem) {
        out.signatureOffset = areaStart;
        PlaceSignatureItem(s, areaStart, 5, spec.signatureItemLength);
        if (key) Sign(s, areaStart, *key);
    }
    // Sealed after signing, since the whole-section CRC covers r and s.
    ResealPackage(s);
    return out;
}

BuiltSection BuildFirmware(const FirmwareSpec& spec, const OpenSslKey* key) {
    BuiltSection out;
    Bytes& s = out.bytes;
    // A header even when it claims no length, so that a test can offer one.
    s.assign(std::max(16u, (spec.bodyUnits + spec.areaUnits) * 16), 0);
    std::copy_n(spec.tag.begin(), 4, s.begin());
    PutU16(s, 4, spec.bodyUnits);
    PutU16(s, 6, 0x5A5A);
    PutU16(s, 10, spec.areaUnits);
    s[12] = 0x77;
    s[13] = spec.byte13;
    for (std::size_t i = 16; i < spec.bodyUnits * 16; ++i) s[i] = static_cast<std::uint8_t>(i * 13);
    if (spec.signatureItem) {
        // The trailing area starts right after the body: 8 body units put the item at 128 and r at
        // 144.
        out.signatureOffset = spec.bodyUnits * 16;
        PlaceSignatureItem(s, out.signatureOffset, 4, spec.signatureItemLength);
        if (key) Sign(s, out.signatureOffset, *key);
    }
    // Sealed last: this CRC covers the signed bytes, while its own field at 8 is zeroed in the
    // signed data.
    ResealFirmware(s);
    return out;
}

}  // namespace fixture
