#pragma once

#include "core/Application.h"
#include "core/JSON.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SaveDataTesting
{

using namespace Core::Utils;

// The store as the running game builds it: the backend's three buckets first, then the
// framework's, then the game's two.
class GameSaveStore : public SaveDataManager
{
public:
    static GameSaveStore* Instance() { return GetTypedInstance<GameSaveStore>(); }

protected:
    void CreateBuckets() override
    {
        AddBucket(std::make_shared<BucketCrossPromotion>(), false);
        AddBucket(std::make_shared<BucketAnalyticsUAEvents>(), false);
        AddBucket(std::make_shared<BucketClientAB>(), false);
        SaveDataManager::CreateBuckets();
        AddBucket(std::make_shared<BucketProgress>(), false);
        AddBucket(std::make_shared<BucketGameplay>(), false);
    }
};

// Base64 decoding through the crypto library, not the project's decoder.
inline std::optional<std::string> IndependentBase64Decode(const std::string& text)
{
    if (text.size() % 4 != 0)
    {
        return std::nullopt;
    }
    std::string out(text.size() / 4 * 3, '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                 reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0)
    {
        return std::nullopt;
    }
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
    {
        ++padding;
    }
    out.resize(static_cast<size_t>(length) - padding);
    return out;
}

// gzip decoding straight through zlib's inflate.
inline std::optional<std::string> IndependentGunzip(const std::string& member)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
    {
        return std::nullopt;
    }
    std::string out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
    stream.avail_in = static_cast<uInt>(member.size());
    int rc = Z_OK;
    while (rc == Z_OK)
    {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        rc = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof(buffer) - stream.avail_out);
    }
    bool whole = rc == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole)
    {
        return std::nullopt;
    }
    return out;
}

// A gzip member made by zlib itself (deflateInit2), for tests that build records by hand.
inline std::string IndependentGzip(const std::string& bytes)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::string IndependentBase64Encode(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                 reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

// A compressed record text built without the project's encoders.
inline std::string HandMadeRecord(const std::string& tableJson)
{
    return "{\"version\": \"0.0.1\", \"compressed\": true, \"data\": \"" +
           IndependentBase64Encode(IndependentGzip(tableJson)) + "\"}";
}

// Collects the log lines written while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        m_handle = Platform::Log::AddListener(
            [this](Platform::LogLevel level, const std::string& text) { m_lines.push_back({level, text}); });
    }
    ~LogCapture() { Platform::Log::RemoveListener(m_handle); }

    bool Contains(const std::string& part, Platform::LogLevel atLeast = Platform::LogLevel::Debug) const
    {
        for (const auto& [level, text] : m_lines)
        {
            if (level >= atLeast && text.find(part) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

private:
    uint64_t m_handle = 0;
    std::vector<std::pair<Platform::LogLevel, std::string>> m_lines;
};

// A fresh preferences store in a temporary data folder and an empty scene per test.
class SaveDataFixture : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        BucketUseStats::SetNewVersionQueryForTesting(nullptr);
        SaveDataManager::SetMigrationStepHookForTesting(nullptr);
        Platform::Preferences::OpenShared(m_dir.Path());
    }

    void TearDown() override
    {
        KernelFixture::TearDown();
        BucketUseStats::SetNewVersionQueryForTesting(nullptr);
        SaveDataManager::SetMigrationStepHookForTesting(nullptr);
        if (Platform::Preferences::IsSharedOpen())
        {
            Platform::Preferences::CloseShared();
        }
    }

    Platform::Preferences& Prefs() { return Platform::Preferences::Shared(); }
    std::filesystem::path PrefsFile() const { return m_dir.Path() / Platform::Preferences::FILE_NAME; }

    GameSaveStore* Start()
    {
        GameSaveStore* store = GameSaveStore::Instance();
        EXPECT_NE(store, nullptr);
        return store;
    }

    // The app ends (the preferences store saves what is pending, as the platform does when it
    // closes) and starts again in the same data folder, with a new scene.
    GameSaveStore* Restart()
    {
        Platform::Engine::Get().Reset();
        Platform::App::ResetForTesting();
        Platform::Preferences::CloseShared();
        Platform::Preferences::OpenShared(m_dir.Path());
        return Start();
    }

    // The stored record of a bucket as it is in the file right now, read by a connection of
    // its own.
    std::string RecordOnDisk(const std::string& bucketName) const
    {
        Platform::Preferences onDisk(PrefsFile());
        return onDisk.GetString(bucketName);
    }

    // Decodes a stored record without the project's Base64 and gzip code, checking its form.
    JsonTable DecodeRecord(const std::string& recordText)
    {
        bool success = false;
        JsonValue record = JSON::JsonDecode(recordText, success);
        EXPECT_TRUE(success && record.IsTable()) << recordText;
        const JsonTable& members = record.AsTable();
        EXPECT_EQ(members.Size(), 3u) << recordText;
        EXPECT_EQ(members.Get("version").AsString(), Application::GetApplicationVersion());
        EXPECT_TRUE(members.Get("compressed").IsBool() && members.Get("compressed").AsBool());
        const std::string& data = members.Get("data").AsString();
        EXPECT_EQ(data.rfind("H4sI", 0), 0u) << "gzip magic and deflate method";
        EXPECT_EQ(data.find_first_of("\r\n "), std::string::npos);
        std::optional<std::string> member = IndependentBase64Decode(data);
        EXPECT_TRUE(member.has_value());
        std::optional<std::string> text = member ? IndependentGunzip(*member) : std::nullopt;
        EXPECT_TRUE(text.has_value());
        if (!text)
        {
            return {};
        }
        for (unsigned char c : *text)
        {
            EXPECT_TRUE(c >= 32 && c < 127) << "the table's JSON is plain ASCII";
        }
        JsonValue table = JSON::JsonDecode(*text, success);
        EXPECT_TRUE(success && table.IsTable()) << *text;
        return table.AsTable();
    }

    TempDir m_dir{"zorblit-savedata"};
};

} // namespace SaveDataTesting
