// Password digests, the SSH digest and the pre-shared-key record against the simulated device,
// which checks every block it is given. Expected keys come from Python's hashlib.pbkdf2_hmac.
#include <gtest/gtest.h>

#include "tests/certs/secret_session.h"
#include "vexorlib.h"
#include "vexorlib/certs/cert_store.h"
#include "vexorlib/session/credentials.h"

namespace testsupport {
namespace {

using vexor::CommandKey;

// PBKDF2-HMAC-SHA1("n3w-Pass", "<user>@0102...14", 4096, 32).
const Bytes kOperatorKey = {0x16, 0xFA, 0x8C, 0x78, 0x66, 0x5B, 0xA0, 0x85, 0x22, 0x65, 0x14,
                            0xF4, 0xAE, 0x98, 0x51, 0x8B, 0xD8, 0xAB, 0xE6, 0x46, 0xB3, 0xF8,
                            0x46, 0xCE, 0x45, 0x0D, 0xF4, 0x6B, 0xB6, 0x72, 0x75, 0xA4};
// Derived like kOperatorKey but salted with the user name "svc"; StoreUserPassword uses it when
// given an explicit id.
const Bytes kSvcKey = {0xA7, 0xCB, 0xF3, 0x0F, 0x4D, 0xDC, 0xBE, 0x82, 0x20, 0x39, 0xFC,
                       0x00, 0xF7, 0x39, 0xBD, 0xD8, 0x92, 0x43, 0x1C, 0x6A, 0x16, 0x26,
                       0x25, 0xA0, 0x84, 0xCB, 0xB4, 0xBC, 0xF3, 0xBA, 0x12, 0x7C};

// Walks the records that follow the block's 16-byte header. Each record starts with a type byte, a
// sub byte and a little-endian 16-bit length covering the whole record. Type-11 records report
// their sub byte and any other type reports 0xFF. For example, length bytes 0x34 0x01 give 308.
std::vector<std::uint8_t> StoreSubs(const Bytes& block) {
    std::vector<std::uint8_t> subs;
    for (std::size_t at = 16; at + 4 <= block.size();) {
        const std::size_t length = block[at + 2] | block[at + 3] << 8;
        // A length below 6 ends the walk, which also keeps a zero length from looping forever.
        if (length < 6) break;
        subs.push_back(block[at] == 11 ? block[at + 1] : 0xFF);
        at += length;
    }
    return subs;
}

using Credentials = SecretSession;

// Each case resets the fixture block and logs in another user index. User 2's item is already
// last, so the order stays. User 0's item moves behind 0x22, and user 3, which has no item, gets
// one inserted before the trailer.
TEST_F(Credentials, LoggedInUserGetsItsItemReplacedAndMovedLast) {
    const struct {
        int user;
        const char* name;
        std::vector<std::uint8_t> order;  // store subs, 0xFF for the trailer
    } cases[] = {
        {2, "operator", {0x20, 0x21, 0x22, 0xFF}},
        {0, "operator", {0x21, 0x22, 0x20, 0xFF}},
        {3, "operator", {0x20, 0x21, 0x22, 0x23, 0xFF}},  // appended before the trailer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        store.SetBlock(kCreds, Fixture("creds_vx200.bin"));
        session.SetLoginUser(c.user, c.name);
        ASSERT_TRUE(vexor::StoreUserPassword(session, nullptr, "n3w-Pass"));
        // The expected key is the same in every case because the salt uses the name "operator",
        // not the user index.
        EXPECT_EQ(store.PasswordKey(c.user), kOperatorKey);
        EXPECT_EQ(StoreSubs(store.block(kCreds)), c.order);
        // The session's copy is the block just written, for later certificate operations.
        EXPECT_EQ(CredentialCopy(), store.block(kCreds));
        EXPECT_TRUE(session.transferData().empty());  // no digest left behind
    }
    EXPECT_EQ(store.refused_writes(), 0);
}

TEST_F(Credentials, TheNextLoginMustUseTheNewPassword) {
    std::uint8_t challenge[16];
    for (int i = 0; i < 16; ++i) challenge[i] = static_cast<std::uint8_t>(0x30 + i);
    // Python: SHA-1 of the challenge and the "n3w-Pass" key of "operator".
    const std::uint8_t response[20] = {0x3F, 0x8B, 0xA4, 0x8B, 0x68, 0x30, 0xF4, 0x9C, 0xCE, 0x07,
                                       0x1D, 0xC6, 0x61, 0x5F, 0x92, 0x17, 0x4C, 0xEA, 0x4B, 0x5B};
    // The challenge bytes are 0x30 to 0x3F. Before the change, user 2's stored key does not
    // produce this response; afterwards it does, and user 1's untouched key still does not.
    EXPECT_FALSE(store.LoginResponseMatches(2, challenge, response));
    ASSERT_TRUE(vexor::StoreUserPassword(session, nullptr, "n3w-Pass"));
    EXPECT_TRUE(store.LoginResponseMatches(2, challenge, response));
    EXPECT_FALSE(store.LoginResponseMatches(1, challenge, response));
}

TEST_F(Credentials, GivenIdSaltsTheKeyButTheItemStaysTheLoggedInUsers) {
    const Bytes before = store.block(kCreds);
    ASSERT_TRUE(vexor::StoreUserPassword(session, "svc", "n3w-Pass"));
    EXPECT_EQ(store.PasswordKey(2), kSvcKey);
    EXPECT_EQ(store.PasswordKey(3), std::nullopt);
    // User 0's key is read from bytes 20 to 51 of the untouched block and must survive the write
    // unchanged.
    EXPECT_EQ(store.PasswordKey(0), Bytes(before.begin() + 20, before.begin() + 52));
}

TEST_F(Credentials, ReservedHeaderBytesAreWrittenZero) {
    Bytes block = Fixture("creds_vx200.bin");
    // Nonzero bytes are put into header bytes 8 to 15 so the test can show that the writer zeroes
    // them rather than copying them through.
    for (std::size_t i = 8; i < 16; ++i) block[i] = static_cast<std::uint8_t>(0xA0 + i);
    store.SetBlock(kCreds, block);
    ASSERT_TRUE(vexor::StoreUserPassword(session, nullptr, "n3w-Pass"));
    const Bytes& written = store.block(kCreds);
    EXPECT_EQ(Bytes(written.begin() + 8, written.begin() + 16), Bytes(8, 0));
    EXPECT_EQ(devsim::CheckSecretBlock(written, "eVnC"), devsim::BlockCheck::kOk);
}

TEST_F(Credentials, EveryFailureLeavesTheDeviceBlockAsItWas) {
    const Bytes fixture = store.block(kCreds);
    Bytes damaged = fixture;
    // Flipping one bit at offset 26, inside the first item, breaks that item's CRC.
    damaged[16 + 10] ^= 0x01;  // inside the first item: its CRC no longer matches
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"nobody logged in", [&] { session.SetLoginUser(-1, ""); }},
        {"not identified", [&] { session.setReady(false); }},
        {"read fails", [&] { link.device.faults.final_total_offset = -1; }},
        {"no block", [&] { link.device.SetArea(2, kCreds, {}); }},
        {"certificate block", [&] { link.device.SetArea(2, kCreds, store.block(kCerts)); }},
        {"damaged item", [&] { link.device.SetArea(2, kCreds, damaged); }},
        {"write refused", [&] { link.device.SetWriteCapacity(64); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const Bytes copyBefore = CredentialCopy();
        EXPECT_FALSE(vexor::StoreUserPassword(session, nullptr, "n3w-Pass"));
        EXPECT_EQ(store.block(kCreds), fixture);
        EXPECT_EQ(CredentialCopy(), copyBefore);
        // Back to a sound device for the next case.
        session.SetLoginUser(2, "operator");
        session.setReady(true);
        link.device.faults.final_total_offset = 0;
        link.device.SetWriteCapacity(devsim::Device::kDefaultWriteCapacity);
        store.SetBlock(kCreds, fixture);
    }
}

TEST_F(Credentials, PskRecordAsTheDeviceTakesIt) {
    // Python: PBKDF2-HMAC-SHA1("psk-phrase", MCU ID bytes, 4096, 32) with both CRC-16s.
    const Bytes set = {0x01, 0x00, 0x24, 0x95, 0xAD, 0x30, 0x8B, 0x20, 0xE7, 0x34, 0xD7, 0x07, 0x63,
                       0xA9, 0xD8, 0xA6, 0xC3, 0x2A, 0x25, 0x81, 0x36, 0x59, 0x89, 0xDD, 0x85, 0x36,
                       0x89, 0x70, 0x84, 0x0B, 0xAA, 0xEB, 0x88, 0x84, 0x88, 0x2C, 0x82, 0xAD};
    // The cleared record is all zeros except its last two bytes.
    Bytes cleared(38, 0);
    cleared[36] = 0x5F;
    cleared[37] = 0x4E;
    const struct {
        const char* passphrase;
        const Bytes& record;
    } cases[] = {{"psk-phrase", set}, {"", cleared}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passphrase);
        link.sent.clear();
        ASSERT_TRUE(vexor::SendPskRecord(session, c.passphrase));
        ASSERT_EQ(link.sent.size(), 1u);
        const vexor::FrameView frame(link.sent[0]);
        // The record is sent as command key {5, 2, 4}, with 200 as its first parameter and the
        // binary record as its second.
        EXPECT_EQ(frame.key(), (CommandKey{5, 2, 4}));
        EXPECT_EQ(frame.Parameter(0)->AsInt32(), 200);
        const auto record = frame.Parameter(1);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->type, vexor::ValueType::Binary);
        EXPECT_EQ(Bytes(record->value.begin(), record->value.end()), c.record);
        ASSERT_TRUE(store.psk());
        // The store marks a key as set only for a non-empty passphrase.
        EXPECT_EQ(store.psk()->set, c.passphrase[0] != '\0');
    }
    EXPECT_EQ(store.refused_psk(), 0);
}

TEST_F(Credentials, PskNeedsAnIdentifiedSessionAndReportsTheSend) {
    session.setReady(false);
    EXPECT_FALSE(vexor::SendPskRecord(session, "psk-phrase"));
    EXPECT_TRUE(link.sent.empty());
    session.setReady(true);
    // A send hook that returns 0 makes the send fail, and SendPskRecord must report that failure.
    session.SetSendHook([](std::span<const std::uint8_t>) { return 0; },
                        vexor::FrameAssembler::Mode::Messages);
    EXPECT_FALSE(vexor::SendPskRecord(session, "psk-phrase"));
}

TEST_F(Credentials, CertificateWorkAfterAPasswordChangeKeepsTheNewDigest) {
    ASSERT_TRUE(vexor::StoreUserPassword(session, nullptr, "n3w-Pass"));
    // DeleteCertification rewrites from the session's copy of the credential block, so this checks
    // that the copy already holds the new digest rather than the old one.
    ASSERT_TRUE(vexor::DeleteCertification(session, vexor::CertRole::Host));
    EXPECT_EQ(store.PasswordKey(2), kOperatorKey);
}

TEST(SshPassword, DigestOfUserPasswordAndSalt) {
    std::uint8_t salt[20];
    for (int i = 0; i < 20; ++i) salt[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Python: PBKDF2-HMAC-SHA1("ssh-secret", "root@a0a1...b3", 4096, 32).
    const Bytes expected = {0xDF, 0x9A, 0xD2, 0x2E, 0x8C, 0x1D, 0x42, 0xA2, 0x97, 0xBA, 0xCA,
                            0x16, 0x40, 0xDB, 0xD1, 0x6B, 0x94, 0x61, 0x95, 0x6F, 0xDE, 0x07,
                            0x0E, 0x0B, 0x14, 0x19, 0x69, 0x51, 0x0F, 0xA0, 0x8A, 0x15};
    // Two rounds with the same inputs must give the same digest, so nothing carries over between
    // calls; a null output pointer returns 0.
    for (int round = 0; round < 2; ++round) {
        Bytes out(32, 0);
        ASSERT_EQ(SetSSHPassword(out.data(), "root", "ssh-secret", salt), 1);
        EXPECT_EQ(out, expected);
    }
    EXPECT_EQ(SetSSHPassword(nullptr, "root", "ssh-secret", salt), 0);
}

}  // namespace
}  // namespace testsupport
