// The credential and certificate functions through the shared library, without a device.
#include <gtest/gtest.h>

#include <cstring>

#include "vexorlib.h"

namespace {

// With no open session, each of these calls returns 0, and the two make calls return CONNECT_NONE.
// Root index 8 is refused the same way as index 0.
TEST(CertExports, AllResolveAndRefuseWithoutASession) {
    char text[CERT_TEXT_SIZE] = {};
    char name[CERT_COMMON_NAME_SIZE] = {};
    EXPECT_EQ(SetPassword("pw"), 0);
    EXPECT_EQ(SetIDPassword("id", "pw"), 0);
    EXPECT_EQ(SetPSK("phrase"), 0);
    EXPECT_EQ(GetHostCertification(text), 0);
    EXPECT_EQ(GetClientCertification(text, name), 0);
    EXPECT_EQ(GetRootCertification(text, 0), 0);
    EXPECT_EQ(GetRootCertification(text, 8), 0);
    EXPECT_EQ(GetCertification(text, text, name, text), 0);
    CertRequest request{};
    EXPECT_EQ(MakeHostCertification(&request, nullptr, 0, nullptr, 0), CONNECT_NONE);
    EXPECT_EQ(MakeClientCertification(&request, nullptr, 0, nullptr, 0), CONNECT_NONE);
    EXPECT_EQ(SetHostCertification("x", 1, "y", 1), 0);
    EXPECT_EQ(SetClientCertification("x", 1, "y", 1), 0);
    EXPECT_EQ(SetRootCertification("x", 1, 0), 0);
    EXPECT_EQ(DeleteHostCertification(), 0);
    EXPECT_EQ(DeleteClientCertification(), 0);
    EXPECT_EQ(DeleteRootCertification(0), 0);
    // No refused call writes into the shared output text.
    EXPECT_STREQ(text, "");
    uint8_t digest[32] = {};
    const uint8_t salt[20] = {};
    // SetSSHPassword is the only call here that returns 1 without a device. It writes into the
    // caller's 32-byte digest.
    EXPECT_EQ(SetSSHPassword(digest, "root", "pw", salt), 1);
}

}  // namespace
