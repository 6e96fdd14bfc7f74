/*
 * Builds a throw-away certificate authority and a server certificate signed by it with OpenSSL,
 * and stores them as PEM files in a fresh temporary folder. The constructor makes the CA key and
 * certificate first, since the server certificate takes its issuer name, key identifier and
 * signature from them. Only the CA certificate, the server certificate and the server key reach
 * the disk; the CA key is gone once the constructor ends. A failing OpenSSL step that is checked
 * goes through Fail, which throws.
 */
#include "support/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace TestSupport
{

namespace
{

// Deleters for unique_ptr, so that keys and certificates are released even when Fail throws
// halfway through a build.
struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertificatePtr = std::unique_ptr<X509, CertificateFree>;

[[noreturn]] void Fail(const std::string& what)
{
    std::string text = "test certificates: " + what;
    // ERR_get_error takes the oldest entry off the thread's queue, usually the root cause. The
    // rest is cleared below, so that a later failure does not report a stale error.
    const unsigned long code = ERR_get_error();
    if (code != 0)
    {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof(buffer));
        text += " (" + std::string(buffer) + ")";
    }
    ERR_clear_error();
    throw std::runtime_error(text);
}

KeyPtr MakeKey()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key)
    {
        Fail("cannot make a key");
    }
    return key;
}

bool IsIpAddress(const std::string& host)
{
    // Sixteen bytes hold an IPv6 address, the larger of the two results; only the return value
    // matters here.
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

void AddExtension(X509* certificate, X509V3_CTX& context, int nid, const std::string& value)
{
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr || X509_add_ext(certificate, extension, -1) != 1)
    {
        X509_EXTENSION_free(extension);
        Fail("cannot add the extension " + value);
    }
    // X509_add_ext stores a duplicate, so the extension made here is freed on success as well as
    // on failure.
    X509_EXTENSION_free(extension);
}

// A certificate for `subjectName` holding `key`, signed by `issuerKey`; a null issuer makes it
// self-signed.
CertificatePtr MakeCertificate(const std::string& subjectName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                               bool isCa, const std::vector<std::string>& hostNames)
{
    CertificatePtr certificate(X509_new());
    if (!certificate)
    {
        Fail("cannot make a certificate");
    }
    X509* cert = certificate.get();
    uint64_t serial = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof(serial)) != 1)
    {
        Fail("no random serial");
    }
    serial >>= 1; // keep it positive
    // Versions are encoded from zero, so 2 means X.509 v3, the version that allows the extensions
    // added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert), serial);
    // Valid from one hour ago, which tolerates a clock slightly behind, until 172800 seconds (two
    // days) from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 2L * 24 * 3600);
    X509_set_pubkey(cert, key);

    // This pointer belongs to the certificate, so the entries added through it change the subject
    // in place. The subject must be complete before it is copied as the issuer name of a
    // self-signed certificate.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Zorblit tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(subjectName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : name);

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer != nullptr ? issuer : cert, cert, nullptr, nullptr, 0);
    if (isCa)
    {
        AddExtension(cert, context, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, context, NID_key_usage, "critical,keyCertSign,cRLSign");
        // "hash" derives the identifier from the public key, so the key has to be set before this
        // point.
        AddExtension(cert, context, NID_subject_key_identifier, "hash");
    }
    else
    {
        AddExtension(cert, context, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert, context, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        AddExtension(cert, context, NID_ext_key_usage, "serverAuth");
        AddExtension(cert, context, NID_subject_key_identifier, "hash");
        // Copies the issuer's subject key identifier; "always" makes this fail if the issuer has
        // none, which is why the CA branch adds one.
        AddExtension(cert, context, NID_authority_key_identifier, "keyid:always");
        std::string names;
        for (const std::string& host : hostNames)
        {
            names += (names.empty() ? "" : ",") + std::string(IsIpAddress(host) ? "IP:" : "DNS:") + host;
        }
        if (!names.empty())
        {
            AddExtension(cert, context, NID_subject_alt_name, names);
        }
    }
    // Signing comes last because the signature covers all the fields and extensions set above.
    if (X509_sign(cert, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) == 0)
    {
        Fail("cannot sign the certificate for " + subjectName);
    }
    return certificate;
}

// Writes the certificate if there is one, otherwise the key, which goes out unencrypted so that a
// server can load it without a passphrase.
void WritePem(const std::filesystem::path& path, X509* certificate, EVP_PKEY* key)
{
    BIO* file = BIO_new_file(path.c_str(), "w");
    if (file == nullptr)
    {
        Fail("cannot write " + path.string());
    }
    const int written = certificate != nullptr
                            ? PEM_write_bio_X509(file, certificate)
                            : PEM_write_bio_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    BIO_free(file);
    if (written != 1)
    {
        Fail("cannot write " + path.string());
    }
}

std::filesystem::path MakeTemporaryFolder()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string, which then
    // holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "zorblit-certs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        throw std::system_error(errno, std::generic_category(), "test certificates: cannot make a temporary folder");
    }
    return pattern;
}

} // namespace

TestCertificates::TestCertificates(const std::string& caName, const std::vector<std::string>& hostNames)
{
    // Outside the try block: if this throws, there is no folder to remove.
    m_folder = MakeTemporaryFolder();
    try
    {
        KeyPtr caKey = MakeKey();
        CertificatePtr ca = MakeCertificate(caName, caKey.get(), nullptr, nullptr, true, {});
        KeyPtr serverKey = MakeKey();
        const std::string serverName = hostNames.empty() ? std::string("server") : hostNames.front();
        CertificatePtr server = MakeCertificate(serverName, serverKey.get(), ca.get(), caKey.get(), false, hostNames);

        m_caFile = m_folder / "ca.pem";
        m_serverCertificateFile = m_folder / "server.pem";
        m_serverKeyFile = m_folder / "server.key";
        WritePem(m_caFile, ca.get(), nullptr);
        WritePem(m_serverCertificateFile, server.get(), nullptr);
        WritePem(m_serverKeyFile, nullptr, serverKey.get());
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor threw, so the folder is
        // removed here. The error_code overload keeps a failed removal from replacing the original
        // exception.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        throw;
    }
}

TestCertificates::~TestCertificates()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

} // namespace TestSupport
