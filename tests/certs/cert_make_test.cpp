// New keys and certificates, judged by the openssl program.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstring>

#include "tests/certs/openssl_cli.h"
#include "vexorlib/certs/cert_make.h"
#include "vexorlib/certs/pem_input.h"

namespace testsupport {
namespace {

// Fills every subject entry and every extension text. Version 2 is the X.509 v3 encoding, and the
// extension strings use openssl's configuration syntax.
CertRequest FullRequest() {
    CertRequest r{};
    r.version = 2;
    // The validity check below expects exactly 7305 * 86400 seconds.
    r.days = 7305;
    const std::uint8_t serial[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    std::memcpy(r.serial, serial, 8);
    std::strcpy(r.C, "KR");
    std::strcpy(r.ST, "Seoul");
    std::strcpy(r.L, "Gangnam");
    std::strcpy(r.O, "Vexor Test");
    std::strcpy(r.OU, "Lab");
    std::strcpy(r.CN, "vx200.local");
    std::strcpy(r.emailAddress, "lab@example.com");
    std::strcpy(r.subjectKeyIdentifier, "hash");
    std::strcpy(r.basicConstraints, "critical,CA:FALSE");
    std::strcpy(r.keyUsage, "critical,digitalSignature,keyAgreement");
    std::strcpy(r.authorityKeyIdentifier, "keyid:always");
    std::strcpy(r.extendedKeyUsage, "serverAuth,clientAuth");
    std::strcpy(r.subjectAltName, "DNS:vx200.local,IP:192.168.0.10");
    std::strcpy(r.certificatePolicies, "2.5.29.32.0");
    return r;
}

// Writes the certificate as PEM into a memory BIO and copies the bytes out, since the BIO owns
// them and is freed on return.
QByteArray Pem(X509* cert) {
    vexor::BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<int>(n));
}

// The span from notBefore to notAfter in seconds, combining the day and second parts
// ASN1_TIME_diff reports.
long ValiditySeconds(X509* cert) {
    int days = 0, seconds = 0;
    ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(cert), X509_get0_notAfter(cert));
    return days * 86400L + seconds;
}

TEST(CertMake, SelfSignedWithEveryEntryAndExtension) {
    const auto key = vexor::GenerateP256Key();
    ASSERT_TRUE(key);
    EXPECT_EQ(EVP_PKEY_get_bits(key.get()), 256);
    const CertRequest r = FullRequest();
    const auto cert = vexor::MakeSelfSignedCert(key.get(), r, std::time(nullptr));
    ASSERT_TRUE(cert);
    // Validity must span exactly the requested days, with no extra seconds.
    EXPECT_EQ(ValiditySeconds(cert.get()), 7305L * 86400);

    QTemporaryDir dir;
    WriteFile(dir.filePath("c.pem"), Pem(cert.get()));
    // Each expected string is searched for in openssl's text dump, so the subject order and
    // extension wording are the ones openssl prints.
    const auto text = RunOpenssl({"x509", "-in", dir.filePath("c.pem"), "-noout", "-text"});
    ASSERT_EQ(text.exitCode, 0) << text.out;
    for (const char* expected :
         {"Version: 3 (0x2)", "Signature Algorithm: ecdsa-with-SHA256", "ASN1 OID: prime256v1",
          "Subject: C = KR, ST = Seoul, L = Gangnam, O = Vexor Test, OU = Lab, "
          "emailAddress = lab@example.com, CN = vx200.local",
          "X509v3 Subject Key Identifier", "X509v3 Authority Key Identifier",
          "X509v3 Basic Constraints: critical", "CA:FALSE", "X509v3 Key Usage: critical",
          "Digital Signature, Key Agreement", "TLS Web Server Authentication",
          "DNS:vx200.local, IP Address:192.168.0.10", "Policy: X509v3 Any Policy"}) {
        EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;
    }
    const auto serial = RunOpenssl({"x509", "-in", dir.filePath("c.pem"), "-noout", "-serial"});
    // The 8 serial bytes come out in order as a single hex number.
    EXPECT_EQ(serial.out, "serial=123456789ABCDEF0\n");
    // Issuer is the subject, and the signature is the key's own.
    EXPECT_EQ(X509_verify(cert.get(), key.get()), 1);
    EXPECT_EQ(X509_NAME_cmp(X509_get_issuer_name(cert.get()), X509_get_subject_name(cert.get())),
              0);
}

TEST(CertMake, VersionZeroWithoutExtensionTexts) {
    const auto key = vexor::GenerateP256Key();
    CertRequest r{};
    r.days = 1;
    std::strcpy(r.CN, "v1");
    const auto cert = vexor::MakeSelfSignedCert(key.get(), r, std::time(nullptr));
    ASSERT_TRUE(cert);
    // Version 0 in the request gives a v1 certificate, and empty extension texts add no extensions
    // at all.
    EXPECT_EQ(X509_get_version(cert.get()), 0);
    EXPECT_EQ(X509_get_ext_count(cert.get()), 0);
    QTemporaryDir dir;
    WriteFile(dir.filePath("c.pem"), Pem(cert.get()));
    const auto text = RunOpenssl({"x509", "-in", dir.filePath("c.pem"), "-noout", "-text"});
    EXPECT_NE(text.out.find("Version: 1 (0x0)"), std::string::npos) << text.out;
}

TEST(CertMake, ExtensionTextThatDoesNotBuildIsLeftOut) {
    const auto key = vexor::GenerateP256Key();
    CertRequest r = FullRequest();
    // An extension text that cannot be built is dropped on its own. The certificate is still made
    // and keeps its other extensions, such as basic constraints.
    std::strcpy(r.keyUsage, "noSuchUsage");
    const auto cert = vexor::MakeSelfSignedCert(key.get(), r, std::time(nullptr));
    ASSERT_TRUE(cert);
    EXPECT_LT(X509_get_ext_by_NID(cert.get(), NID_key_usage, -1), 0);
    EXPECT_GE(X509_get_ext_by_NID(cert.get(), NID_basic_constraints, -1), 0);
}

TEST(CertMake, SubjectTextsOpensslRefusesFailTheCertificate) {
    const auto key = vexor::GenerateP256Key();
    CertRequest r = FullRequest();
    std::strcpy(r.C, "KOR");  // a country code has two letters
    // Unlike a bad extension, a subject entry that openssl refuses makes the whole call return no
    // certificate.
    EXPECT_FALSE(vexor::MakeSelfSignedCert(key.get(), r, std::time(nullptr)));
}

// Subject texts come from the program in UTF-8: with bytes above 0x7F they are UTF-8 strings,
// pure ASCII keeps its single-byte string types, and bytes that are not UTF-8 are still taken.
TEST(CertMake, SubjectTextsInUtf8ArriveAsTyped) {
    const auto key = vexor::GenerateP256Key();
    CertRequest r{};
    r.days = 1;
    std::strcpy(r.C, "KR");
    std::strcpy(r.ST, "\xEC\x84\x9C\xEC\x9A\xB8");  // Seoul in Hangul
    std::strcpy(r.O,
                "\xEC\xBD\x94\xEB\xB0\x98 \xEC\x8B\x9C\xEC\x8A\xA4\xED\x85\x9C");  // Korvan Systems
    std::strcpy(r.L, "Caf\xE9");  // a Latin-1 byte that does not start a UTF-8 character
    std::strcpy(r.CN, "device.local");
    const auto cert = vexor::MakeSelfSignedCert(key.get(), r, std::time(nullptr));
    ASSERT_TRUE(cert);

    QTemporaryDir dir;
    WriteFile(dir.filePath("c.pem"), Pem(cert.get()));
    const auto subject = RunOpenssl(
        {"x509", "-in", dir.filePath("c.pem"), "-noout", "-subject", "-nameopt", "utf8"});
    ASSERT_EQ(subject.exitCode, 0) << subject.out;
    EXPECT_EQ(
        subject.out,
        "subject=C=KR, ST=\xEC\x84\x9C\xEC\x9A\xB8, L=Caf\xC3\xA9, "
        "O=\xEC\xBD\x94\xEB\xB0\x98 \xEC\x8B\x9C\xEC\x8A\xA4\xED\x85\x9C, CN=device.local\n");

    // ASCII entries keep the types the single-byte reading gives them.
    CertRequest ascii{};
    ascii.days = 1;
    std::strcpy(ascii.C, "KR");
    std::strcpy(ascii.CN, "device.local");
    // An all-ASCII request made with the same key serves as the reference for the string types
    // ASCII entries should get.
    const auto plain = vexor::MakeSelfSignedCert(key.get(), ascii, std::time(nullptr));
    ASSERT_TRUE(plain);
    X509_NAME* names[] = {X509_get_subject_name(cert.get()), X509_get_subject_name(plain.get())};
    // C and CN must have the same ASN.1 string type in both certificates.
    for (const int nid : {NID_countryName, NID_commonName}) {
        const ASN1_STRING* typed = X509_NAME_ENTRY_get_data(
            X509_NAME_get_entry(names[0], X509_NAME_get_index_by_NID(names[0], nid, -1)));
        const ASN1_STRING* reference = X509_NAME_ENTRY_get_data(
            X509_NAME_get_entry(names[1], X509_NAME_get_index_by_NID(names[1], nid, -1)));
        EXPECT_EQ(ASN1_STRING_type(typed), ASN1_STRING_type(reference)) << nid;
    }
    const ASN1_STRING* organisation = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(
        names[0], X509_NAME_get_index_by_NID(names[0], NID_organizationName, -1)));
    // The organisation entry has bytes above 0x7F, so it becomes a UTF8String.
    EXPECT_EQ(ASN1_STRING_type(organisation), V_ASN1_UTF8STRING);
}

TEST(CertMake, SerialFromMcuIdAndTimeOnlyWhenZero) {
    std::uint8_t mcu[20];
    // MCU ID bytes run 0x40 to 0x53, so ID bytes 8-11 are 0x48 to 0x4B.
    for (int i = 0; i < 20; ++i) mcu[i] = static_cast<std::uint8_t>(0x40 + i);
    CertRequest r{};
    // The serial is ID bytes 8-11 followed by the time's low four bytes, least significant first:
    // a time ending in 55667788 gives 88 77 66 55.
    vexor::FillSerial(r, mcu, static_cast<std::time_t>(0x1122334455667788LL));
    const std::uint8_t expected[8] = {0x48, 0x49, 0x4A, 0x4B, 0x88, 0x77, 0x66, 0x55};
    EXPECT_EQ(std::memcmp(r.serial, expected, 8), 0);
    vexor::FillSerial(r, mcu, 0);  // already set: kept
    EXPECT_EQ(std::memcmp(r.serial, expected, 8), 0);
}

TEST(CertMake, CaSignedVerifiesWithTheOpensslProgram) {
    QTemporaryDir dir;
    // The openssl program makes a P-256 CA key and certificate in the temporary directory. The
    // verify step below reads ca.crt from there.
    const auto ca = MakePemPair(
        dir, "ca", "ec", "/CN=Vexor Test CA",
        {"-pkeyopt", "ec_paramgen_curve:P-256", "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=keyCertSign,cRLSign"});
    ASSERT_FALSE(ca.cert.isEmpty());
    const auto caCert = vexor::ReadCertificatePem(ca.cert.constData(), ca.cert.size());
    const auto caKey = vexor::ReadPrivateKeyPem(ca.key.constData(), ca.key.size());
    ASSERT_TRUE(caCert && caKey);
    const auto key = vexor::GenerateP256Key();
    // The full request signed with the CA key. The issuer must then be the CA's subject.
    const auto cert = vexor::MakeCASignedCert(key.get(), FullRequest(), caCert.get(), caKey.get(),
                                              std::time(nullptr));
    ASSERT_TRUE(cert);
    WriteFile(dir.filePath("host.pem"), Pem(cert.get()));
    // openssl verify exits 0 only when the certificate checks against the CA file.
    const auto verify =
        RunOpenssl({"verify", "-CAfile", dir.filePath("ca.crt"), dir.filePath("host.pem")});
    EXPECT_EQ(verify.exitCode, 0) << verify.out;
    EXPECT_EQ(X509_NAME_cmp(X509_get_issuer_name(cert.get()), X509_get_subject_name(caCert.get())),
              0);
}

}  // namespace
}  // namespace testsupport
