/*
 * Builds a gtest fixture around a CWndMain session, a simulated link and a SecretStore that holds
 * two blocks read from fixture files. SetUp fills the store, installs it on the link's device, and
 * then sets the session's fields directly instead of running identify. Tests then drive the
 * session. CredentialCopy and CertificateCopy read back what the session holds at that moment.
 * CommandsSent counts the command frames the session has written to the link.
 */
#pragma once
// A session identified with the simulated VX-200 whose credential and certificate blocks come
// from the fixtures, as identify would leave it: copies read, user 2 ("operator") logged in.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/devsim/secret_blocks.h"
#include "tests/support/simulated_device.h"
#include "vexorlib/session/wnd_main.h"

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// Reads the whole file as bytes from the VEXOR_FIXTURE_DIR directory. A missing file gives an
// empty vector, which the size assertions in SetUp then reject.
inline Bytes Fixture(const std::string& name) {
    std::ifstream in(std::string(VEXOR_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A fixed ID, so every test's session starts with the same MCU ID.
inline constexpr std::array<std::uint8_t, 20> kMcuId = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                        11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
inline constexpr std::uint8_t kCreds = devsim::SecretStore::kCredentialArea;
inline constexpr std::uint8_t kCerts = devsim::SecretStore::kCertificateArea;

class SecretSession : public ::testing::Test {
  protected:
    void SetUp() override {
        store.SetBlock(kCreds, Fixture("creds_vx200.bin"));
        store.SetBlock(kCerts, Fixture("certs_vx200.bin"));
        // An ASSERT in SetUp ends the test before its body runs, so a missing or truncated fixture
        // fails here rather than deep inside the session code.
        ASSERT_GT(store.block(kCreds).size(), 16u);
        ASSERT_GT(store.block(kCerts).size(), 16u);
        store.Install(link.device);
        session.setConnectType(CONNECT_WSS);
        session.setMcuId(kMcuId);
        session.SetLoginUser(2, "operator");
        session.SetCredentialCopy(store.block(kCreds));
        session.SetCertificateCopy(store.block(kCerts));
        session.setReady(true);
    }

    // Returns only the first credentialLength() bytes of the session's copy, so tests compare just
    // the part the session counts as valid.
    Bytes CredentialCopy() const {
        const auto c = session.credentialCopy().first(session.credentialLength());
        return Bytes(c.begin(), c.end());
    }
    Bytes CertificateCopy() const {
        const auto c = session.certificateCopy().first(session.certificateLength());
        return Bytes(c.begin(), c.end());
    }
    // Walks every frame recorded as sent on the link and counts those that the view reads as a
    // command with this key. Replies and other frames are not counted.
    std::size_t CommandsSent(vexor::CommandKey key) const {
        std::size_t n = 0;
        for (const auto& f : link.sent) {
            const vexor::FrameView view(f);
            if (view.IsCommand() && view.key() == key) ++n;
        }
        return n;
    }

    // link is constructed from session, and members are built in declaration order, so session has
    // to be declared before link.
    vexor::CWndMain session;
    SimulatedDevice link{session, vexor::FrameAssembler::Mode::Messages};
    devsim::SecretStore store;
};

}  // namespace testsupport
