// Package and firmware section checks, with signatures made by the openssl command line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QTemporaryFile>

#include "tests/firmware/package_fixture.h"
#include "vexorlib/blocks/crc16.h"
#include "vexorlib/firmware/section_checks.h"
#include "vexorlib/firmware/signing_keys.h"

namespace {

using fixture::Bytes;
using vexor::firmware::CheckFirmwareSection;
using vexor::firmware::CheckPackageSection;
using vexor::firmware::SameProduct;
using vexor::firmware::SectionCheck;

// Two key pairs are made once per suite: sections are signed with signer_, and stranger_'s valid
// point serves as the wrong key. key() is the point the checks are given.
class SectionChecks : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        signer_ = new fixture::OpenSslKey;
        stranger_ = new fixture::OpenSslKey;
        ASSERT_TRUE(signer_->valid() && stranger_->valid()) << "openssl could not make keys";
    }
    static void TearDownTestSuite() {
        delete signer_;
        delete stranger_;
    }
    static const Bytes& key() { return signer_->point(); }

    static fixture::PackageSpec SignedPackageSpec() {
        fixture::PackageSpec spec;
        // With one 1024-byte unit the area is 112 bytes from offset 912: the 84-byte signature
        // item, then the 12-byte trailer from E-12.
        spec.areaUnits = 7;  // the signature item and the trailer
        spec.signatureItem = true;
        return spec;
    }
    static fixture::FirmwareSpec SignedFirmwareSpec() {
        fixture::FirmwareSpec spec;
        // 8 body units plus 6 area units give 224 bytes, with the signature item at 128.
        spec.areaUnits = 6;
        spec.signatureItem = true;
        return spec;
    }

    static inline fixture::OpenSslKey* signer_ = nullptr;
    static inline fixture::OpenSslKey* stranger_ = nullptr;
};

// Its product abc matches the fixture's default info ABC,1.0.2,x, because products compare without
// regard to case.
constexpr const char* kDevice = "abc,1.0.0,other fields";

TEST_F(SectionChecks, PackageSectionCases) {
    struct Case {
        const char* name;
        fixture::PackageSpec spec;
        bool sign;
        std::function<void(Bytes&)> damage;  // applied after building; CRCs not resealed
        SectionCheck expected;
    };
    // Starts from the default spec and applies one change.
    auto with = [](auto change) {
        fixture::PackageSpec s;
        change(s);
        return s;
    };
    const auto signedSpec = SignedPackageSpec();
    // With no area count the whole-section CRC is skipped, so byte 500 may change; an area of one
    // unit turns that check on. Changing E-8 also breaks the trailer CRC, so the tag is reported
    // first. Growing a one-unit section to 2048 bytes moves the trailer and still gives
    // kBadLength, so the length is checked before it. An empty info text holds only its terminator
    // and counts as no info.
    const Case cases[] = {
        {"plain, no trailing area", {}, false, nullptr, SectionCheck::kOk},
        {"no trailing area: whole-section CRC not checked",
         {},
         false,
         [](Bytes& s) { s[500] ^= 1; },
         SectionCheck::kOk},
        {"area of one unit: whole-section CRC checked", with([](auto& s) { s.areaUnits = 1; }),
         false, [](Bytes& s) { s[500] ^= 1; }, SectionCheck::kSectionCrc},
        {"area of one unit: an unsigned signature item before it is not searched", signedSpec,
         false,
         [](Bytes& s) {
             // An area of one unit is only the last 16 bytes, so the item at 912 lies outside it
             // and is not looked at; resealing keeps every CRC right.
             s[s.size() - 12] = 1;
             fixture::ResealPackage(s);
         },
         SectionCheck::kOk},
        {"unsigned with an area", with([](auto& s) { s.areaUnits = 7; }), false, nullptr,
         SectionCheck::kOk},
        {"signed", signedSpec, true, nullptr, SectionCheck::kOk},
        {"signed, two units", with([&](auto& s) {
             // Copies the signed spec and doubles its size, which moves the item to 2048 - 112 =
             // 1936.
             s = signedSpec;
             s.units = 2;
         }),
         true, nullptr, SectionCheck::kOk},
        {"signature item never signed", signedSpec, false, nullptr, SectionCheck::kSignature},
        {"signature item shorter than r and s", with([&](auto& s) {
             s = signedSpec;
             // Too short to hold r and s after the 16-byte head.
             s.signatureItemLength = 40;
         }),
         false, nullptr, SectionCheck::kSignatureItem},
        {"area longer than the section", with([](auto& s) { s.areaUnits = 255; }), false, nullptr,
         SectionCheck::kAreaLength},
        {"header CRC", {}, false, [](Bytes& s) { s[6] ^= 1; }, SectionCheck::kHeaderCrc},
        {"trailer tag",
         {},
         false,
         [](Bytes& s) { s[s.size() - 8] = 'x'; },
         SectionCheck::kTrailerTag},
        {"trailer CRC",
         {},
         false,
         [](Bytes& s) { s[s.size() - 1] ^= 1; },
         SectionCheck::kTrailerCrc},
        {"length field differs from the bytes given",
         {},
         false,
         [](Bytes& s) { s.resize(2048); },
         SectionCheck::kBadLength},
        {"no package information", with([](auto& s) { s.withInfo = false; }), false, nullptr,
         SectionCheck::kNoPackageInfo},
        {"empty package information", with([](auto& s) { s.info = ""; }), false, nullptr,
         SectionCheck::kNoPackageInfo},
        {"another product", with([](auto& s) { s.info = "ABD,1.0.0"; }), false, nullptr,
         SectionCheck::kProductMismatch},
    };
    for (const auto& c : cases) {
        // Unsigned builds leave r and s as zeros, which the never-signed case relies on.
        Bytes section = fixture::BuildPackage(c.spec, c.sign ? signer_ : nullptr).bytes;
        // The damage lands on sealed bytes and is not resealed unless the lambda does so itself.
        if (c.damage) c.damage(section);
        EXPECT_EQ(CheckPackageSection(section, kDevice, key()), c.expected) << c.name;
    }
}

TEST_F(SectionChecks, PackageSignatureCoversEverythingBeforeRButBytes8And9) {
    const auto built = fixture::BuildPackage(SignedPackageSpec(), signer_);
    // r begins after the item's 16-byte head, and s ends at r + 64.
    const std::size_t r = built.signatureOffset + 16;
    struct Change {
        std::size_t offset;
        SectionCheck expected;
    };
    const Change changes[] = {
        {8, SectionCheck::kOk},           {9, SectionCheck::kOk},
        {0x12, SectionCheck::kSignature},  // inside the package information item
        {300, SectionCheck::kSignature},  {r - 1, SectionCheck::kSignature},
        {r, SectionCheck::kSignature},    {r + 63, SectionCheck::kSignature},
        {r + 64, SectionCheck::kOk},  // after s: only the CRCs cover it
    };
    for (const auto& c : changes) {
        Bytes s = built.bytes;
        // Each change is resealed, so every CRC is right and only the signature can catch it;
        // bytes 8 and 9 are left out of the signed data.
        s[c.offset] ^= 0x5A;
        fixture::ResealPackage(s);
        EXPECT_EQ(CheckPackageSection(s, kDevice, key()), c.expected) << "offset " << c.offset;
    }
}

TEST_F(SectionChecks, PackageSignatureNeedsTheRightKey) {
    const Bytes s = fixture::BuildPackage(SignedPackageSpec(), signer_).bytes;
    // A foreign key, an empty key, a wrong prefix byte and a point off the curve all report
    // kSignature rather than an error of their own.
    EXPECT_EQ(CheckPackageSection(s, kDevice, stranger_->point()), SectionCheck::kSignature);
    EXPECT_EQ(CheckPackageSection(s, kDevice, {}), SectionCheck::kSignature);
    Bytes notAPoint = key();
    notAPoint[0] = 0x02;
    EXPECT_EQ(CheckPackageSection(s, kDevice, notAPoint), SectionCheck::kSignature);
    notAPoint = key();
    notAPoint[40] ^= 1;  // off the curve
    EXPECT_EQ(CheckPackageSection(s, kDevice, notAPoint), SectionCheck::kSignature);
}

TEST_F(SectionChecks, ProductMatching) {
    struct Case {
        const char* file;
        const char* device;
        bool same;
    };
    // No comma on either side: neither text names a product, so they match.
    // clang-format off
    const Case cases[] = {
        {"ABC,1.0", "abc,2.5,x,y", true},
        {"ABC", "abc", true},
        {"ABC", "ABC,1", false},
        {"ABC,1", "ABCD,1", false},
        {",1", ",2", true},
        {"Vx-9,1", "vX-9,", true},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Only the text before the first comma is compared, without case and as a whole: ABC does
        // not match ABCD, and a text with a comma does not match one without.
        EXPECT_EQ(SameProduct(c.file, c.device), c.same) << c.file << " / " << c.device;
    }
    fixture::PackageSpec spec;
    spec.info = "ABC,1";
    const Bytes s = fixture::BuildPackage(spec, nullptr).bytes;
    // An empty device text does not match a file naming ABC; mixed-case aBc does.
    EXPECT_EQ(CheckPackageSection(s, "", key()), SectionCheck::kProductMismatch);
    EXPECT_EQ(CheckPackageSection(s, "aBc,7", key()), SectionCheck::kOk);
}

TEST_F(SectionChecks, FirmwareSectionCases) {
    struct Case {
        const char* name;
        fixture::FirmwareSpec spec;
        bool sign;
        std::function<void(Bytes&)> damage;
        SectionCheck expected;
    };
    auto with = [](auto change) {
        fixture::FirmwareSpec s;
        change(s);
        return s;
    };
    const auto signedSpec = SignedFirmwareSpec();
    // CRC over the other start than byte 13 names.
    auto crcFrom = [](std::size_t from) {
        // Overwrites the sealed CRC at 8 with one the library computes from the given offset to
        // the end.
        return [from](Bytes& s) {
            fixture::PutU16(s, 8, vexor::Crc16({s.data() + from, s.size() - from}));
        };
    };
    // Byte 13 0x01 selects offset 10 and 0x10 selects 16, so a CRC from the other start fails.
    // Cutting the last byte leaves the header's 8 x 16 = 128 bytes unmet, and 12 bytes are fewer
    // than a 16-byte header.
    const Case cases[] = {
        {"byte 13 0x01: CRC from offset 10", {}, false, nullptr, SectionCheck::kOk},
        {"byte 13 0x10: CRC from offset 16", with([](auto& s) { s.byte13 = 0x10; }), false, nullptr,
         SectionCheck::kOk},
        {"byte 13 0x01 with a CRC from 16", {}, false, crcFrom(16), SectionCheck::kSectionCrc},
        {"byte 13 0x10 with a CRC from 10", with([](auto& s) { s.byte13 = 0x10; }), false,
         crcFrom(10), SectionCheck::kSectionCrc},
        {"body byte changed", {}, false, [](Bytes& s) { s[40] ^= 1; }, SectionCheck::kSectionCrc},
        {"unsigned with an area", with([](auto& s) { s.areaUnits = 6; }), false, nullptr,
         SectionCheck::kOk},
        {"signed", signedSpec, true, nullptr, SectionCheck::kOk},
        {"signed, CRC from 16", with([&](auto& s) {
             s = signedSpec;
             // Low nibble zero, so the CRC starts at 16.
             s.byte13 = 0xF0;
         }),
         true, nullptr, SectionCheck::kOk},
        {"signature item never signed", signedSpec, false, nullptr, SectionCheck::kSignature},
        {"signature item shorter than r and s", with([&](auto& s) {
             s = signedSpec;
             // Less than the 80 bytes that the head, r and s take.
             s.signatureItemLength = 76;
         }),
         false, nullptr, SectionCheck::kSignatureItem},
        {"shorter than the header gives",
         {},
         false,
         [](Bytes& s) { s.pop_back(); },
         SectionCheck::kBadLength},
        {"shorter than a header",
         {},
         false,
         [](Bytes& s) { s.resize(12); },
         SectionCheck::kBadLength},
    };
    for (const auto& c : cases) {
        Bytes section = fixture::BuildFirmware(c.spec, c.sign ? signer_ : nullptr).bytes;
        if (c.damage) c.damage(section);
        EXPECT_EQ(CheckFirmwareSection(section, key()), c.expected) << c.name;
    }
}

TEST_F(SectionChecks, FirmwareSignatureCoversTheHeaderAndBody) {
    const auto built = fixture::BuildFirmware(SignedFirmwareSpec(), signer_);
    // The offsets hit the tag, the high byte of the body length, byte 12, a body byte and a filler
    // byte in the item head; changing byte 5 alters the length as well, so only a refusal is
    // required, not which one.
    for (const std::size_t offset : {std::size_t{0}, std::size_t{5}, std::size_t{12},
                                     std::size_t{100}, built.signatureOffset + 10}) {
        Bytes s = built.bytes;
        s[offset] ^= 0x01;
        // Resealed, so the CRC alone cannot catch the change.
        fixture::ResealFirmware(s);
        const auto result = CheckFirmwareSection(s, key());
        EXPECT_NE(result, SectionCheck::kOk) << "offset " << offset;
    }
    // The untouched section fails under the wrong key.
    EXPECT_EQ(CheckFirmwareSection(built.bytes, stranger_->point()), SectionCheck::kSignature);
}

// The checks only read: a section in read-only memory is checked like any other.
TEST_F(SectionChecks, ChecksReadOnlyMappedSections) {
    // Signed package and firmware placed back to back in one file.
    const Bytes package = fixture::BuildPackage(SignedPackageSpec(), signer_).bytes;
    const Bytes firmware = fixture::BuildFirmware(SignedFirmwareSpec(), signer_).bytes;
    Bytes both = package;
    both.insert(both.end(), firmware.begin(), firmware.end());
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(reinterpret_cast<const char*>(both.data()), static_cast<qint64>(both.size()));
    // Written out before the file is opened again for mapping.
    file.flush();
    const int fd = ::open(file.fileName().toLocal8Bit().constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // With PROT_READ, any write by either check would fault; closing the descriptor afterwards
    // leaves the mapping in place.
    void* map = ::mmap(nullptr, both.size(), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(map, MAP_FAILED);
    const auto* bytes = static_cast<const std::uint8_t*>(map);
    // Each check gets a span inside the mapping, with the firmware starting right after the
    // package.
    EXPECT_EQ(CheckPackageSection({bytes, package.size()}, kDevice, key()), SectionCheck::kOk);
    EXPECT_EQ(CheckFirmwareSection({bytes + package.size(), firmware.size()}, key()),
              SectionCheck::kOk);
    ::munmap(map, both.size());
}

TEST(SigningKeys, ParsesOnlyWholeUncompressedPoints) {
    // 04 followed by 128 hex digits gives 65 bytes.
    const std::string good = "04" + std::string(128, 'a');
    EXPECT_EQ(vexor::firmware::ParsePointHex(good.c_str()).size(), 65u);
    // Empty input, a missing 04 prefix, a non-hex digit or null each give an empty result.
    EXPECT_TRUE(vexor::firmware::ParsePointHex("").empty());
    EXPECT_TRUE(vexor::firmware::ParsePointHex(good.substr(2).c_str()).empty());
    EXPECT_TRUE(vexor::firmware::ParsePointHex(("0g" + good.substr(2)).c_str()).empty());
    EXPECT_TRUE(vexor::firmware::ParsePointHex(nullptr).empty());
}

}  // namespace
