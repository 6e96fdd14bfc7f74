#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport
{

// A throw-away certificate authority and one server certificate signed by it, made at run time
// and written as PEM files into a fresh temporary folder (removed again on destruction).
// Clients trust the CA by its file; every instance is a different CA, so the certificate of
// one instance is untrusted by a client that trusts another.
class TestCertificates
{
public:
    // `hostNames` become the server certificate's subject alternative names: IP addresses as
    // IP entries, everything else as DNS entries. Throws std::runtime_error on failure.
    explicit TestCertificates(const std::string& caName = "Zorblit Test CA",
                              const std::vector<std::string>& hostNames = {"127.0.0.1", "localhost"});
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }
    const std::filesystem::path& CaFile() const { return m_caFile; }
    const std::filesystem::path& ServerCertificateFile() const { return m_serverCertificateFile; }
    const std::filesystem::path& ServerKeyFile() const { return m_serverKeyFile; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_caFile;
    std::filesystem::path m_serverCertificateFile;
    std::filesystem::path m_serverKeyFile;
};

} // namespace TestSupport
