// The certificate store against the simulated device, which checks every block it is given.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/pem.h>

#include <cstring>

#include "tests/certs/openssl_cli.h"
#include "tests/certs/secret_session.h"
#include "vexorlib/certs/cert_make.h"
#include "vexorlib/certs/cert_store.h"
#include "vexorlib/certs/cert_text.h"
#include "vexorlib/certs/pem_input.h"

namespace testsupport {
namespace {

using vexor::CertRole;
using vexor::CommandKey;

// Command keys whose sent counts show whether the credential block or the certificate block was
// written.
const CommandKey kWriteCreds{4, 2, 2};
const CommandKey kWriteCerts{4, 2, 4};

// Expected item 7 contents for each curve, compared after trimming the item to the table's own
// length.
const Bytes kP256Oid = {0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
const Bytes kP384Oid = {0x06, 0x05, 0x2B, 0x81, 0x04, 0x00, 0x22};
const Bytes kP521Oid = {0x06, 0x05, 0x2B, 0x81, 0x04, 0x00, 0x23};

// The stored value without the pad bytes a store item may carry.
Bytes Item(const Bytes& block, std::uint8_t sub, std::size_t length) {
    // Items may carry pad bytes after the value, so the value is cut to the given length. A
    // missing item gives an empty result.
    auto v = devsim::StoreItemValue(block, sub);
    if (!v) return {};
    v->resize(std::min(v->size(), length));
    return *v;
}
bool Has(const Bytes& block, std::uint8_t sub) {
    return devsim::StoreItemValue(block, sub).has_value();
}

// A v3 host request with a few subject entries and key identifier extensions. Every other field
// stays zero, including the serial, which the make calls fill in.
CertRequest HostRequest() {
    CertRequest r{};
    r.version = 2;
    r.days = 7305;
    std::strcpy(r.C, "KR");
    std::strcpy(r.O, "Vexor Test");
    std::strcpy(r.CN, "vx200.local");
    std::strcpy(r.basicConstraints, "CA:FALSE");
    std::strcpy(r.subjectKeyIdentifier, "hash");
    std::strcpy(r.authorityKeyIdentifier, "keyid:always");
    return r;
}

// Parses the DER and writes it back out as PEM for the openssl program. DER that does not parse
// gives an empty result.
QByteArray PemOfDer(const Bytes& der) {
    const unsigned char* p = der.data();
    vexor::X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!cert) return {};
    vexor::BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert.get());
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<int>(n));
}

// Writes an unencrypted PEM private key through a memory BIO, the same way as the certificate
// helper.
QByteArray KeyPem(EVP_PKEY* key) {
    vexor::BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<int>(n));
}

class CertStore : public SecretSession {
  protected:
    // Each test gets its own P-256 CA with CA:TRUE, made by the openssl program in a fresh
    // temporary directory.
    void SetUp() override {
        SecretSession::SetUp();
        ASSERT_TRUE(dir.isValid());
        ca = MakePemPair(dir, "ca", "ec", "/CN=Vexor Test CA",
                         {"-pkeyopt", "ec_paramgen_curve:P-256", "-addext",
                          "basicConstraints=critical,CA:TRUE"});
        ASSERT_FALSE(ca.cert.isEmpty());
    }
    // True while neither block-write command has been sent.
    bool NothingWritten() const {
        return CommandsSent(kWriteCreds) == 0 && CommandsSent(kWriteCerts) == 0;
    }
    // Stores a PEM certificate and key as the host pair.
    bool SetHost(const PemPair& pair) {
        return vexor::SetCertification(session, CertRole::Host, pair.cert.constData(),
                                       pair.cert.size(), pair.key.constData(), pair.key.size());
    }

    QTemporaryDir dir;
    PemPair ca;
};

TEST_F(CertStore, CaSignedHostCertificateStoresEveryItem) {
    CertRequest r = HostRequest();
    const auto before = std::time(nullptr);
    // With a CA certificate and key given, the host certificate is CA-signed, and the zero serial
    // in r is filled in and left in r.
    ASSERT_EQ(vexor::MakeCertification(session, CertRole::Host, &r, ca.cert.constData(),
                                       ca.cert.size(), ca.key.constData(), ca.key.size()),
              vexor::kMakeDone);
    // Serial: MCU ID bytes 8-11, then the time, least significant byte first.
    EXPECT_EQ(Bytes(r.serial, r.serial + 4), (Bytes{9, 10, 11, 12}));
    // Serial bytes 4-7 read as a little-endian time, which cannot be earlier than the time taken
    // before the call.
    const std::uint32_t t = r.serial[4] | r.serial[5] << 8 | r.serial[6] << 16 |
                            static_cast<std::uint32_t>(r.serial[7]) << 24;
    EXPECT_LE(static_cast<std::uint32_t>(before), t);

    const Bytes& certs = store.block(kCerts);
    const Bytes& creds = store.block(kCreds);
    // Item 7 holds the curve identifier in both blocks, and item 8 holds the same private scalar
    // in both.
    EXPECT_EQ(Item(certs, 7, 10), kP256Oid);
    EXPECT_EQ(Item(creds, 7, 10), kP256Oid);
    EXPECT_EQ(Item(certs, 8, 40), Item(creds, 8, 40));
    EXPECT_TRUE(Has(certs, 3));
    EXPECT_TRUE(Has(certs, 64));  // the root certificate stays
    const Bytes fixture = Fixture("creds_vx200.bin");
    // Password key 0 must still equal bytes 20-52 of the credential fixture, so storing the host
    // pair leaves it alone.
    EXPECT_EQ(store.PasswordKey(0), Bytes(fixture.begin() + 20, fixture.begin() + 52));
    // The session's copies of both blocks match what the device now holds.
    EXPECT_EQ(CredentialCopy(), creds);
    EXPECT_EQ(CertificateCopy(), certs);
    EXPECT_TRUE(session.transferData().empty());  // the keys left the transfer buffer

    // Item 2 is the host certificate and item 3 the CA certificate, both as DER. openssl verify
    // checks one against the other.
    WriteFile(dir.filePath("host.pem"), PemOfDer(*devsim::StoreItemValue(certs, 2)));
    WriteFile(dir.filePath("stored-ca.pem"), PemOfDer(*devsim::StoreItemValue(certs, 3)));
    const auto verify =
        RunOpenssl({"verify", "-CAfile", dir.filePath("stored-ca.pem"), dir.filePath("host.pem")});
    EXPECT_EQ(verify.exitCode, 0) << verify.out;
    const auto text = RunOpenssl({"x509", "-in", dir.filePath("host.pem"), "-noout", "-text",
                                  "-serial", "-enddate", "-startdate"});
    ASSERT_EQ(text.exitCode, 0) << text.out;
    char serialHex[17];
    // Hex of the 8 serial bytes in order, as openssl prints them after "serial=".
    for (int i = 0; i < 8; ++i) std::snprintf(serialHex + 2 * i, 3, "%02X", r.serial[i]);
    EXPECT_NE(text.out.find(std::string("serial=") + serialHex), std::string::npos) << text.out;
    // A P-256 scalar of 32 bytes (33 with a leading zero) and its pad bytes.
    EXPECT_EQ(devsim::StoreItemValue(creds, 8)->size(), 34u);
}

TEST_F(CertStore, CaKeyThatDoesNotBelongIsRefused) {
    const auto other =
        MakePemPair(dir, "other", "ec", "/CN=Other", {"-pkeyopt", "ec_paramgen_curve:P-256"});
    CertRequest r = HostRequest();
    // A key that is not the CA certificate's, or text that is not a key at all, fails the make
    // before any write.
    EXPECT_EQ(vexor::MakeCertification(session, CertRole::Host, &r, ca.cert.constData(),
                                       ca.cert.size(), other.key.constData(), other.key.size()),
              vexor::kMakeFailed);
    EXPECT_EQ(vexor::MakeCertification(session, CertRole::Host, &r, ca.cert.constData(),
                                       ca.cert.size(), "junk", 4),
              vexor::kMakeFailed);
    EXPECT_TRUE(NothingWritten());
}

TEST_F(CertStore, ClientOperationsNeverWriteTheCredentialBlock) {
    CertRequest r = HostRequest();
    // Without a CA, a client make writes items 0x37 (curve), 0x38 and 0x32 but no 0x33.
    ASSERT_EQ(vexor::MakeCertification(session, CertRole::Client, &r, nullptr, 0, nullptr, 0),
              vexor::kMakeDone);
    const Bytes& certs = store.block(kCerts);
    EXPECT_EQ(Item(certs, 0x37, 10), kP256Oid);
    EXPECT_TRUE(Has(certs, 0x38));
    EXPECT_TRUE(Has(certs, 0x32));
    EXPECT_FALSE(Has(certs, 0x33));
    const auto client =
        MakePemPair(dir, "client", "ec", "/CN=client", {"-pkeyopt", "ec_paramgen_curve:P-256"});
    EXPECT_TRUE(vexor::SetCertification(session, CertRole::Client, client.cert.constData(),
                                        client.cert.size(), client.key.constData(),
                                        client.key.size()));
    EXPECT_TRUE(vexor::DeleteCertification(session, CertRole::Client));
    EXPECT_FALSE(Has(store.block(kCerts), 0x32));
    // Make, set and delete each wrote the certificate block once, and none of them wrote the
    // credential block.
    EXPECT_EQ(CommandsSent(kWriteCreds), 0u);
    EXPECT_EQ(CommandsSent(kWriteCerts), 3u);
}

TEST_F(CertStore, MakeNeedsAnIdentifiedUsbOrSecureSession) {
    CertRequest r = HostRequest();
    session.setConnectType(CONNECT_WS);
    // The refusal code is the connect type itself: a WS session, or a USB session not yet ready,
    // returns CONNECT_WS or CONNECT_USB instead of kMakeDone.
    EXPECT_EQ(vexor::MakeCertification(session, CertRole::Host, &r, nullptr, 0, nullptr, 0),
              CONNECT_WS);
    session.setConnectType(CONNECT_USB);
    session.setReady(false);
    EXPECT_EQ(vexor::MakeCertification(session, CertRole::Host, &r, nullptr, 0, nullptr, 0),
              CONNECT_USB);
    EXPECT_TRUE(NothingWritten());
}

TEST_F(CertStore, RsaKeysUpTo2048Bits) {
    const auto rsa2048 = MakePemPair(dir, "rsa2048", "rsa:2048", "/CN=rsa2048");
    ASSERT_TRUE(SetHost(rsa2048));
    const auto key = vexor::ReadPrivateKeyPem(rsa2048.key.constData(), rsa2048.key.size());
    BIGNUM* p = nullptr;
    BIGNUM* q = nullptr;
    ASSERT_EQ(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, &p), 1);
    ASSERT_EQ(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, &q), 1);
    // Expected item 0 is the prime factors p and q, each left-padded to 128 bytes and placed back
    // to back.
    Bytes expected(256);
    BN_bn2binpad(p, expected.data(), 128);
    BN_bn2binpad(q, expected.data() + 128, 128);
    BN_clear_free(p);
    BN_clear_free(q);
    // The same 256 bytes go into item 0 of both blocks.
    EXPECT_EQ(Item(store.block(kCreds), 0, 256), expected);
    EXPECT_EQ(Item(store.block(kCerts), 0, 256), expected);
    EXPECT_TRUE(Has(store.block(kCerts), 2));

    // Clears the recorded commands before the 4096-bit attempt.
    link.sent.clear();
    const Bytes credsBefore = store.block(kCreds), certsBefore = store.block(kCerts);
    const auto rsa4096 = MakePemPair(dir, "rsa4096", "rsa:4096", "/CN=rsa4096");
    // A 4096-bit key is refused, nothing is written, and both blocks keep their bytes.
    EXPECT_FALSE(SetHost(rsa4096));
    EXPECT_TRUE(NothingWritten());
    EXPECT_EQ(store.block(kCreds), credsBefore);
    EXPECT_EQ(store.block(kCerts), certsBefore);
}

TEST_F(CertStore, EcScalarsWithTheirTopBitSetKeepALeadingZero) {
    const struct {
        const char* curve;
        const Bytes& oid;
        std::size_t bytes;  // of the scalar with a set top bit
    } cases[] = {{"secp384r1", kP384Oid, 48}, {"secp521r1", kP521Oid, 65}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve);
        vexor::EvpKeyPtr key;
        // Draws keys until the scalar fills its whole byte length with the top bit set: 384 bits
        // for P-384, 520 bits (65 bytes) for P-521. The 200 tries bound the loop.
        for (int tries = 0; tries < 200 && !key; ++tries) {
            vexor::EvpKeyPtr k(EVP_EC_gen(c.curve));
            BIGNUM* d = nullptr;
            EVP_PKEY_get_bn_param(k.get(), OSSL_PKEY_PARAM_PRIV_KEY, &d);
            if (BN_num_bits(d) == static_cast<int>(c.bytes * 8)) key = std::move(k);
            BN_clear_free(d);
        }
        ASSERT_TRUE(key);
        CertRequest r = HostRequest();
        const auto cert = vexor::MakeSelfSignedCert(key.get(), r, std::time(nullptr));
        // The certificate goes to DER and then through the same PEM helper the other tests use.
        const QByteArray certPem = PemOfDer([&] {
            Bytes der(static_cast<std::size_t>(i2d_X509(cert.get(), nullptr)));
            unsigned char* out = der.data();
            i2d_X509(cert.get(), &out);
            return der;
        }());
        ASSERT_TRUE(SetHost({certPem, KeyPem(key.get())}));
        const Bytes scalar = *devsim::StoreItemValue(store.block(kCreds), 8);
        // Item overhead is 6 bytes, and item length rounds up to a multiple of 4. P-384 gives
        // (48+1+6+3)/4*4-6 = 50, and P-521 gives (65+1+6+3)/4*4-6 = 66.
        EXPECT_EQ(scalar.size(), (c.bytes + 1 + 6 + 3) / 4 * 4 - 6);  // with pad bytes
        // A leading zero comes first, then the scalar's top byte, which is at least 0x80.
        EXPECT_EQ(scalar[0], 0);
        EXPECT_GE(scalar[1], 0x80);
        EXPECT_EQ(Item(store.block(kCreds), 7, c.oid.size()), c.oid);
    }
}

TEST_F(CertStore, EncryptedKeyIsRefusedWithoutAPrompt) {
    const auto plain =
        MakePemPair(dir, "enc", "ec", "/CN=enc", {"-pkeyopt", "ec_paramgen_curve:P-256"});
    // The openssl program re-encrypts the key with a passphrase. The store must refuse it rather
    // than ask for one.
    const auto enc = RunOpenssl({"pkey", "-in", dir.filePath("enc.key"), "-aes256", "-passout",
                                 "pass:secret", "-out", dir.filePath("enc-locked.key")});
    ASSERT_EQ(enc.exitCode, 0) << enc.out;
    const QByteArray locked = ReadFile(dir.filePath("enc-locked.key"));
    ASSERT_TRUE(locked.contains("ENCRYPTED"));
    EXPECT_FALSE(SetHost({plain.cert, locked}));
    CertRequest r = HostRequest();
    EXPECT_EQ(vexor::MakeCertification(session, CertRole::Host, &r, ca.cert.constData(),
                                       ca.cert.size(), locked.constData(), locked.size()),
              vexor::kMakeFailed);
    EXPECT_TRUE(NothingWritten());
}

TEST_F(CertStore, KeyThatDoesNotBelongToTheCertificateIsRefused) {
    const auto a = MakePemPair(dir, "a", "ec", "/CN=a", {"-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto b = MakePemPair(dir, "b", "ec", "/CN=b", {"-pkeyopt", "ec_paramgen_curve:P-256"});
    // The certificate of pair a with the key of pair b is refused before any write.
    EXPECT_FALSE(SetHost({a.cert, b.key}));
    EXPECT_TRUE(NothingWritten());
}

TEST_F(CertStore, RootIndexesOutsideZeroToSeven) {
    char text[vexor::kCertTextCapacity] = {};
    EXPECT_FALSE(vexor::GetRootCertificationText(session, 8, text));
    // Indexes -1 and 8 fail for set and delete, and 8 already fails for get.
    for (int index : {-1, 8}) {
        EXPECT_FALSE(
            vexor::SetRootCertification(session, ca.cert.constData(), ca.cert.size(), index));
        EXPECT_FALSE(vexor::DeleteRootCertification(session, index));
    }
    EXPECT_TRUE(link.sent.empty());  // not even a read
    ASSERT_TRUE(vexor::SetRootCertification(session, ca.cert.constData(), ca.cert.size(), 7));
    // Root index n lives in item 64 + n, so index 7 is item 71 and index 0 is item 64.
    EXPECT_TRUE(Has(store.block(kCerts), 64 + 7));
    ASSERT_TRUE(vexor::DeleteRootCertification(session, 0));
    EXPECT_FALSE(Has(store.block(kCerts), 64));
}

TEST_F(CertStore, GetCertificationWithOnlyRootZero) {
    // The device here holds only root certificate 0, so host and client come back empty.
    std::vector<char> host(8192, 0), client(8192, 0), root(8192, 0);
    char name[32] = "unchanged";
    ASSERT_TRUE(
        vexor::GetAllCertificationTexts(session, host.data(), client.data(), name, root.data()));
    EXPECT_STREQ(host.data(), "");
    EXPECT_STREQ(client.data(), "");
    // With no client certificate, the name buffer is not written.
    EXPECT_STREQ(name, "unchanged");
    const Bytes der = Fixture("root0.der");
    // The root text must equal the store's own text rendering of the DER fixture.
    EXPECT_EQ(std::string(root.data()), vexor::CertText(der.data(), der.size()));
    EXPECT_FALSE(vexor::GetCertificationText(session, vexor::kCertSub, host.data(), nullptr));

    CertRequest r = HostRequest();
    ASSERT_EQ(vexor::MakeCertification(session, CertRole::Client, &r, nullptr, 0, nullptr, 0),
              vexor::kMakeDone);
    // After a client make, item 0x32 gives the certificate text and the request's common name.
    ASSERT_TRUE(vexor::GetCertificationText(session, 0x32, client.data(), name));
    EXPECT_STREQ(name, "vx200.local");
    EXPECT_NE(std::string(client.data()).find("Subject :\r\n"), std::string::npos);
}

TEST_F(CertStore, BlockCopiesIdentifyCouldNotReadAreNeverWritten) {
    session.Reset();  // copies cleared and not read
    session.setReady(true);
    session.setMcuId(kMcuId);
    CertRequest r = HostRequest();
    // With neither block copy read, host make, root set and host delete are all refused.
    EXPECT_EQ(vexor::MakeCertification(session, CertRole::Host, &r, nullptr, 0, nullptr, 0),
              vexor::kMakeFailed);
    EXPECT_FALSE(vexor::SetRootCertification(session, ca.cert.constData(), ca.cert.size(), 1));
    EXPECT_FALSE(vexor::DeleteCertification(session, CertRole::Host));
    // Only the certificate copy read: host work (which edits both) is still refused.
    session.SetCertificateCopy(store.block(kCerts));
    EXPECT_FALSE(vexor::DeleteCertification(session, CertRole::Host));
    EXPECT_TRUE(NothingWritten());
    // Client delete edits only the certificate block, so the certificate copy alone is enough.
    EXPECT_TRUE(vexor::DeleteCertification(session, CertRole::Client));
}

TEST_F(CertStore, RefusedCertificateWriteTakesTheCredentialWriteBack) {
    const Bytes credsBefore = store.block(kCreds), certsBefore = store.block(kCerts);
    const Bytes copyBefore = CredentialCopy();
    auto accept = link.device.accept_write;
    // The device refuses every write to the certificate block and passes all other writes to its
    // usual check.
    link.device.accept_write = [accept](std::uint8_t sub, std::uint8_t sub2, const Bytes& b) {
        return sub2 != kCerts && accept(sub, sub2, b);
    };
    CertRequest r = HostRequest();
    EXPECT_EQ(vexor::MakeCertification(session, CertRole::Host, &r, nullptr, 0, nullptr, 0),
              vexor::kMakeFailed);
    EXPECT_EQ(CommandsSent(kWriteCreds), 2u);  // the new block, then the old one again
    EXPECT_EQ(store.block(kCreds), credsBefore);
    EXPECT_EQ(store.block(kCerts), certsBefore);
    EXPECT_EQ(CredentialCopy(), copyBefore);
    // Host delete also has to write the certificate block, so it fails too, and the credential
    // block stays as it was.
    EXPECT_FALSE(vexor::DeleteCertification(session, CertRole::Host));
    EXPECT_EQ(store.block(kCreds), credsBefore);
}

TEST_F(CertStore, DamagedCopyIsNeitherEditedNorWritten) {
    Bytes damaged = store.block(kCerts);
    // Flips one byte in the session's certificate copy. Edits based on this copy are then refused
    // and nothing is sent.
    damaged[20] ^= 0xFF;
    session.SetCertificateCopy(damaged);
    EXPECT_FALSE(vexor::SetRootCertification(session, ca.cert.constData(), ca.cert.size(), 1));
    EXPECT_FALSE(vexor::DeleteRootCertification(session, 0));
    EXPECT_TRUE(NothingWritten());
}

TEST_F(CertStore, DeleteHostRemovesItsItemsFromBothBlocks) {
    CertRequest r = HostRequest();
    ASSERT_EQ(vexor::MakeCertification(session, CertRole::Host, &r, ca.cert.constData(),
                                       ca.cert.size(), ca.key.constData(), ca.key.size()),
              vexor::kMakeDone);
    ASSERT_TRUE(vexor::DeleteCertification(session, CertRole::Host));
    // Host items 0-3, 7 and 8 are gone from both blocks.
    for (std::uint8_t sub : {0, 1, 2, 3, 7, 8}) {
        EXPECT_FALSE(Has(store.block(kCerts), sub)) << int{sub};
        EXPECT_FALSE(Has(store.block(kCreds), sub)) << int{sub};
    }
    // Root certificate 0 and password key 2 (fixture bytes 100-132) are untouched, and the device
    // refused no write.
    EXPECT_TRUE(Has(store.block(kCerts), 64));
    const Bytes fixture = Fixture("creds_vx200.bin");
    EXPECT_EQ(store.PasswordKey(2), Bytes(fixture.begin() + 100, fixture.begin() + 132));
    EXPECT_EQ(store.refused_writes(), 0);
}

}  // namespace
}  // namespace testsupport
