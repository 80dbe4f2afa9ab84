// Identify and the login against the simulated device, whose login check is its own OpenSSL
// computation: every way a login can go, and what each reports.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/core/wait_clock.h"
#include "tests/identify/identified_device.h"

namespace {

using devsim::IdentityProfile;
using testsupport::IdentifiedDevice;
using testsupport::StandardProfile;
using testsupport::StatusLog;

// One identify run: the transport, a change to the standard profile, and the password to pass. It
// also holds whether the session must end ready, the exact status codes reported, and lastError
// when it does not.
struct LoginCase {
    const char* name;
    int connectType;
    std::function<void(IdentityProfile&)> tweak;
    const char* password;
    bool ready;
    std::vector<int> statuses;
    int lastError;
};

void PrintTo(const LoginCase& c, std::ostream* os) {
    *os << c.name;
}

class LoginTable : public ::testing::TestWithParam<LoginCase> {};

// Every case logs in as "admin"; only the password and the profile tweak vary. The whole status
// list is compared, so an extra status fails the case too.
TEST_P(LoginTable, EndsAsExpected) {
    const LoginCase& c = GetParam();
    IdentityProfile profile = StandardProfile();
    c.tweak(profile);
    IdentifiedDevice dev(profile);
    EXPECT_EQ(dev.Identify(c.connectType, "admin", c.password), c.ready);
    EXPECT_EQ(StatusLog::codes(), c.statuses);
    if (c.ready) {
        // On success the connect type stays the one identify was started with.
        EXPECT_EQ(dev.session.connectType(), c.connectType);
    } else {
        // A failed identify closes the transport; nothing more is reported.
        EXPECT_EQ(dev.session.connectType(), CONNECT_NONE);
        EXPECT_EQ(dev.session.lastError(), c.lastError);
    }
}

// Shared tweak for the cases that need nothing beyond a login demand.
void LoginRequired(IdentityProfile& p) {
    p.loginRequired = true;
}

// The status lists are exact: a ready session reports one code, a failed one at most one. The
// newer-protocol case reports none before it ends with LIBERR_PROTOCOL.
INSTANTIATE_TEST_SUITE_P(
    Identify, LoginTable,
    ::testing::Values(
        LoginCase{"NoLoginOverWS", CONNECT_WS, [](IdentityProfile&) {}, "secret", true, {170}, 0},
        LoginCase{"NoLoginOverWSS", CONNECT_WSS, [](IdentityProfile&) {}, "secret", true, {200}, 0},
        LoginCase{"TextSaltAccepted", CONNECT_WSS, LoginRequired, "secret", true, {200}, 0},
        LoginCase{"RawSaltAcceptedAfterRefusal",
                  CONNECT_WSS,
                  [](IdentityProfile& p) {
                      p.loginRequired = true;
                      p.acceptedSalt = IdentityProfile::Salt::kRaw;
                  },
                  "secret",
                  true,
                  {200},
                  0},
        LoginCase{"RefusedTwice", CONNECT_WSS, LoginRequired, "wrong", false, {102}, LIBERR_LOGIN},
        LoginCase{"ChallengeRefused",
                  CONNECT_WSS,
                  [](IdentityProfile& p) {
                      p.loginRequired = true;
                      p.refuseChallenge = true;
                  },
                  "secret",
                  false,
                  {102},
                  LIBERR_CHALLENGE},
        LoginCase{"AccessDenied",
                  CONNECT_WSS,
                  [](IdentityProfile& p) { p.accessDenied = true; },
                  "secret",
                  false,
                  {101},
                  LIBERR_ACCESS},
        LoginCase{"MissingPassword", CONNECT_WSS, LoginRequired, "", false, {100}, LIBERR_LOGIN},
        // A plain WebSocket has no credentials to give.
        LoginCase{
            "LoginOverPlainWS", CONNECT_WS, LoginRequired, "secret", false, {100}, LIBERR_LOGIN},
        LoginCase{"NewerProtocolClosesSilently",
                  CONNECT_WS,
                  [](IdentityProfile& p) {
                      // With this protocol version, identify ends with LIBERR_PROTOCOL and reports
                      // no status at all.
                      p.protocolVersion = {1, 4, 0, 0};
                  },
                  "secret",
                  false,
                  {},
                  LIBERR_PROTOCOL},
        LoginCase{"DeviceThatKeepsAskingIsRefused",
                  CONNECT_WSS,
                  [](IdentityProfile& p) {
                      p.loginRequired = true;
                      // forgetLogin makes the device keep asking for a login; the case expects the
                      // same status and LIBERR_LOGIN as a refused password.
                      p.forgetLogin = true;
                  },
                  "secret",
                  false,
                  {102},
                  LIBERR_LOGIN}),
    [](const auto& p) { return std::string(p.param.name); });

// After a successful login identify runs its query sequence again, so the device accepts exactly
// one login.
TEST(Identify, LoginRunsTheSequenceAgainWithTheDeviceOpen) {
    IdentityProfile profile = StandardProfile();
    profile.loginRequired = true;
    profile.acceptedSalt = IdentityProfile::Salt::kRaw;
    IdentifiedDevice dev(profile);
    ASSERT_TRUE(dev.Identify(CONNECT_WSS));
    EXPECT_EQ(dev.profile.loginsAccepted, 1);
    // The 1/2/5 before the login and the one after it.
    int accessQueries = 0;
    for (const auto& frame : dev.link.sent) {
        const vexor::FrameView view(frame);
        // Frames that are not commands are skipped, so only the library's queries with key 1/2/5
        // are counted.
        if (view.IsCommand() && view.key() == vexor::CommandKey{1, 2, 5}) ++accessQueries;
    }
    EXPECT_EQ(accessQueries, 2);
}

// A device that keeps asking receives exactly three logins before identify gives up.
TEST(Identify, DeviceThatKeepsAskingGetsABoundedNumberOfLogins) {
    IdentityProfile profile = StandardProfile();
    profile.loginRequired = true;
    profile.forgetLogin = true;
    IdentifiedDevice dev(profile);
    EXPECT_FALSE(dev.Identify(CONNECT_WSS));
    EXPECT_EQ(dev.profile.loginsAccepted, 3);
}

// A plain session copies neither block. A secure session copies the 300-byte credential block byte
// for byte and leaves the oversized certificate block unread.
TEST(Identify, CredentialAndCertificateBlocksAreCopiedOnSecureSessionsOnly) {
    const std::vector<std::uint8_t> credentials(300, 0x43);
    const std::vector<std::uint8_t> certificates(70000, 0x4D);  // more than a copy holds
    for (const int type : {CONNECT_WS, CONNECT_WSS}) {
        SCOPED_TRACE(type);
        IdentifiedDevice dev;
        dev.link.device.SetArea(2, 2, credentials);
        dev.link.device.SetArea(2, 4, certificates);
        ASSERT_TRUE(dev.Identify(type));
        if (type == CONNECT_WS) {
            EXPECT_FALSE(dev.session.credentialCopyRead());
            EXPECT_FALSE(dev.session.certificateCopyRead());
            continue;
        }
        // Only the first credentialLength bytes of the copy are compared.
        const auto copy = dev.session.credentialCopy().first(dev.session.credentialLength());
        EXPECT_EQ(std::vector<std::uint8_t>(copy.begin(), copy.end()), credentials);
        // A block larger than any block can be is not taken: nothing will be written back.
        EXPECT_FALSE(dev.session.certificateCopyRead());
        EXPECT_EQ(dev.session.certificateLength(), 0u);
    }
}

TEST(Identify, MissingBlocksDoNotFailIdentify) {
    IdentifiedDevice dev;
    // Both areas are removed, and identify must still succeed.
    dev.link.device.RemoveArea(2, 2);
    dev.link.device.RemoveArea(2, 4);
    EXPECT_TRUE(dev.Identify(CONNECT_WSS));
    // An absent block reads as empty: read, and of length 0.
    EXPECT_TRUE(dev.session.credentialCopyRead());
    EXPECT_EQ(dev.session.credentialLength(), 0u);
}

// The handler for 1/7/3 never replies, so identify must fail with LIBERR_TIMEOUT and report no
// status.
TEST(Identify, UnansweredQueryEndsIdentifyByTimeout) {
    platform::SteppedWaitClock clock;  // the time limit in steps
    IdentifiedDevice dev;
    dev.session.callbacks().deviceStatus = StatusLog::Record;
    dev.link.device.SetHandler(1, 7, 3, [](const devsim::Command&) { return std::nullopt; });
    EXPECT_FALSE(dev.Identify(CONNECT_WS));
    EXPECT_EQ(dev.session.lastError(), LIBERR_TIMEOUT);
    EXPECT_TRUE(StatusLog::codes().empty());
}

}  // namespace

namespace {

// Fills the ID and password with the same credentials the other login tests pass to Identify.
void FillLogin(char* id, char* password) {
    std::strcpy(id, "admin");
    std::strcpy(password, "secret");
}

// The USB session's login: the program's callback fills the ID and password (the serial
// transport itself is tested with the USB port).
TEST(Identify, UsbLoginAsksTheProgram) {
    // Identify gets empty credentials, so they can only come from the login callback; with none
    // registered, identify fails and reports DEVSTAT_NO_CREDENTIALS.
    for (const bool registered : {true, false}) {
        SCOPED_TRACE(registered);
        IdentityProfile profile = StandardProfile();
        profile.loginRequired = true;
        IdentifiedDevice dev(profile);
        dev.session.callbacks().login = registered ? FillLogin : nullptr;
        EXPECT_EQ(dev.Identify(CONNECT_USB, "", ""), registered);
        EXPECT_EQ(StatusLog::codes(),
                  std::vector<int>{registered ? DEVSTAT_USB_READY : DEVSTAT_NO_CREDENTIALS});
    }
}

}  // namespace
