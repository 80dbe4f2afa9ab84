// The section walk and GetPkgwareInfoFromFile over whole files.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/firmware/package_fixture.h"
#include "vexorlib.h"
#include "vexorlib/firmware/package_sections.h"

namespace {

using fixture::Bytes;
using vexor::firmware::SectionKind;
using vexor::firmware::WalkPackageFile;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Unsigned, with the fixture's other defaults and every CRC sealed.
Bytes Package(const std::string& info, unsigned units = 1) {
    fixture::PackageSpec spec;
    spec.info = info;
    spec.units = units;
    return fixture::BuildPackage(spec, nullptr).bytes;
}

Bytes Firmware(const std::string& tag, unsigned body, unsigned area = 0) {
    fixture::FirmwareSpec spec;
    spec.tag = tag;
    spec.bodyUnits = body;
    spec.areaUnits = area;
    return fixture::BuildFirmware(spec, nullptr).bytes;
}

// Lengths follow the headers: (4 + 2) x 16 = 96, 2 x 1024 = 2048 and 60 x 16 = 960; each offset is
// the sum of the lengths before it.
TEST(PackageWalk, YieldsSectionsInFileOrderWithTheirLengths) {
    const Bytes file = Concat({Firmware("fPs3", 4, 2), Package("P,1", 2), Firmware("f1sP", 60)});
    const auto sections = WalkPackageFile(file);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].kind, SectionKind::kFirmware);
    EXPECT_EQ(sections[0].bytes.size(), 96u);
    EXPECT_EQ(sections[1].kind, SectionKind::kPackage);
    EXPECT_EQ(sections[1].offset, 96u);
    EXPECT_EQ(sections[1].bytes.size(), 2048u);
    EXPECT_EQ(sections[2].offset, 96u + 2048u);
    EXPECT_EQ(sections[2].bytes.size(), 960u);
}

TEST(PackageWalk, EveryFirmwareTagIsKnown) {
    for (const char* tag : {"fPs1", "fPs3", "fPs4", "fPs5", "f4sP", "f1sP"}) {
        const auto sections = WalkPackageFile(Firmware(tag, 2));
        ASSERT_EQ(sections.size(), 1u) << tag;
        EXPECT_EQ(sections[0].kind, SectionKind::kFirmware) << tag;
    }
    // fPs2 is not among the known tags, so the walk finds nothing.
    EXPECT_TRUE(WalkPackageFile(Firmware("fPs2", 2)).empty());
}

TEST(PackageWalk, StopsWhereTheFileStopsMakingSense) {
    const Bytes fw = Firmware("fPs1", 4);
    struct Case {
        const char* name;
        Bytes file;
        std::size_t sections;
    };
    const Bytes zeroLength = Firmware("fPs1", 0);
    const Bytes bigPackage = Package("A,1", 2);
    // Each count is the number of sections before the first one that does not fit: a section cut
    // one byte short, a 16-byte header claiming length 0, an unknown tag, or 1500 of 2048 package
    // bytes. Fifteen trailing bytes are too few for another header and are left alone.
    const Case cases[] = {
        {"empty", {}, 0},
        {"shorter than a header", Bytes(fw.begin(), fw.begin() + 15), 0},
        {"truncated second section", Concat({fw, Bytes(fw.begin(), fw.end() - 1)}), 1},
        {"zero-length section", Concat({fw, zeroLength, fw}), 1},
        {"unknown tag", Concat({fw, Bytes(16, 'x'), fw}), 1},
        {"trailing bytes after the last section", Concat({fw, Bytes(15, 0)}), 1},
        {"package longer than the file", Bytes(bigPackage.begin(), bigPackage.begin() + 1500), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WalkPackageFile(c.file).size(), c.sections) << c.name;
    }
}

TEST(PkgwareInfoFromFile, TakesTheFirstPackageSectionsText) {
    const Bytes file =
        Concat({Firmware("fPs1", 4), Package("VX-100,2.1.0,build"), Package("OTHER,9")});
    char out[64];
    std::memset(out, 'z', sizeof out);
    // 18 is the length of the text; the 'z' fill shows that the terminator is written.
    EXPECT_EQ(GetPkgwareInfoFromFile(file.data(), static_cast<int>(file.size()), out), 18);
    EXPECT_STREQ(out, "VX-100,2.1.0,build");
}

TEST(PkgwareInfoFromFile, AnswersEmptyWithoutAPackageText) {
    fixture::PackageSpec noInfo;
    noInfo.withInfo = false;
    // No bytes, firmware only, an unknown tag ahead of the package so that the walk stops before
    // it, and a package without the info item.
    const Bytes cases[] = {
        {},
        Firmware("fPs1", 4),
        Concat({Bytes(16, 'u'), Package("A,1")}),
        fixture::BuildPackage(noInfo, nullptr).bytes,
    };
    for (const auto& file : cases) {
        char out[64] = "previous";
        EXPECT_EQ(GetPkgwareInfoFromFile(file.data(), static_cast<int>(file.size()), out), 0);
        // The output is cleared even when nothing is found.
        EXPECT_STREQ(out, "");
    }
    // Null pointers and a negative size also give 0; when an output is given it is still cleared.
    EXPECT_EQ(GetPkgwareInfoFromFile(nullptr, 100, nullptr), 0);
    char out[64] = "x";
    EXPECT_EQ(GetPkgwareInfoFromFile(Package("A,1").data(), -5, out), 0);
    EXPECT_STREQ(out, "");
}

TEST(PkgwareInfoFromFile, CutsALongTextTo63Characters) {
    const std::string info = "LONGPRODUCT," + std::string(100, '7');
    const Bytes file = Package(info);
    char out[80];
    std::memset(out, 'z', sizeof out);
    // The text is 112 characters; 63 of them plus the terminator fill the 64 bytes.
    EXPECT_EQ(GetPkgwareInfoFromFile(file.data(), static_cast<int>(file.size()), out), 63);
    EXPECT_EQ(std::string(out), info.substr(0, 63));
    EXPECT_EQ(out[64], 'z');  // nothing past the 64 bytes the caller provides
}

TEST(PkgwareInfoFromFile, ItemLengthsThatLeaveTheSectionAreNotFollowed) {
    Bytes file = Package("A,1");
    fixture::PutU16(file, 16 + 2, 60000);  // the info item claims more than the section holds
    char out[64];
    EXPECT_EQ(GetPkgwareInfoFromFile(file.data(), static_cast<int>(file.size()), out), 0);
    fixture::PutU16(file, 16 + 2, 3);  // shorter than an item can be
    EXPECT_EQ(GetPkgwareInfoFromFile(file.data(), static_cast<int>(file.size()), out), 0);
}

}  // namespace
