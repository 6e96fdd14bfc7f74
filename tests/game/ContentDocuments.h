#pragma once

#include "backend/CacheSnapshotBuilder.h"
#include "core/JSON.h"
#include "platform/Assets.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The packaged content documents of content/documents, as the JSON reader decodes them.
inline JsonList ReadContentDocuments(const std::string& fileName)
{
    const std::string path = std::string(ZORBLIT_SOURCE_DIR) + "/content/documents/" + fileName;
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << "cannot open " << path;
    std::stringstream text;
    text << file.rdbuf();
    bool success = false;
    JsonValue decoded = JSON::JsonDecode(text.str(), success);
    EXPECT_TRUE(success) << path << " is not valid JSON";
    EXPECT_TRUE(decoded.IsList()) << path << " does not hold a list of documents";
    return decoded.AsList();
}

// The packaged first-start snapshot as the build makes it from content/documents (files in
// name order), with the documents of `extra` (source name, JSON array text) added after them.
inline std::string BuildPackagedSnapshot(const std::vector<std::pair<std::string, std::string>>& extra = {})
{
    std::vector<std::filesystem::path> sources;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(ZORBLIT_SOURCE_DIR) / "content" / "documents"))
    {
        if (entry.path().extension() == ".json")
        {
            sources.push_back(entry.path());
        }
    }
    std::sort(sources.begin(), sources.end());
    Grovik::CacheSnapshotBuilder builder;
    for (const auto& source : sources)
    {
        std::ifstream file(source, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        builder.AddDocuments(text.str(), source.filename().string());
    }
    for (const auto& [name, text] : extra)
    {
        builder.AddDocuments(text, name);
    }
    return builder.Build();
}

// Points the packaged assets at the build's first-start snapshot (made from content/documents
// into a temporary folder when the assets were not built) for its lifetime.
class PackagedSnapshotAssets
{
public:
    PackagedSnapshotAssets() : m_previous(Platform::Assets::Root())
    {
        const std::filesystem::path built = std::filesystem::path(ZORBLIT_BINARY_DIR) / "assets";
        if (std::filesystem::exists(built / "Configs" / "grovik_cache_serialized"))
        {
            Platform::Assets::SetRoot(built);
            return;
        }
        m_made = std::make_unique<TempDir>("zorblit-assets");
        const std::filesystem::path output = m_made->Path() / "Configs" / "grovik_cache_serialized";
        std::filesystem::create_directories(output.parent_path());
        std::ofstream(output, std::ios::binary) << BuildPackagedSnapshot();
        Platform::Assets::SetRoot(m_made->Path());
    }
    ~PackagedSnapshotAssets() { Platform::Assets::SetRoot(m_previous); }
    PackagedSnapshotAssets(const PackagedSnapshotAssets&) = delete;
    PackagedSnapshotAssets& operator=(const PackagedSnapshotAssets&) = delete;

private:
    std::filesystem::path m_previous;
    std::unique_ptr<TempDir> m_made;
};

inline JsonValue DecodeOrFail(const std::string& text)
{
    bool success = false;
    JsonValue decoded = JSON::JsonDecode(text, success);
    EXPECT_TRUE(success) << text;
    return decoded;
}

// Compares two decoded JSON values member by member and answers the path of the first
// difference (empty when they agree). Integers compare by value whatever their width, so a
// 64-bit member written back from a small JSON integer still matches it; an integer never
// matches a float. With emptyListIsNull an empty list on the left matches null on the right
// (the object model leaves an empty JSON array absent), and a key missing on the left matches
// null or an empty table on the right (how a member the source did not send is written back).
inline std::string FirstDifference(const JsonValue& expected, const JsonValue& actual, bool emptyListIsNull,
                                   const std::string& path = "$")
{
    if (expected.IsInteger() && actual.IsInteger())
    {
        return expected.AsLong() == actual.AsLong() ? std::string() : path;
    }
    if ((expected.IsFloat() || expected.IsDouble()) && (actual.IsFloat() || actual.IsDouble()))
    {
        return expected.AsFloat() == actual.AsFloat() ? std::string() : path;
    }
    if (emptyListIsNull && expected.IsList() && expected.AsList().empty() && actual.IsNull())
    {
        return {};
    }
    if (expected.GetKind() != actual.GetKind())
    {
        return path + " (kind)";
    }
    if (expected.IsList())
    {
        const JsonList& left = expected.AsList();
        const JsonList& right = actual.AsList();
        if (left.size() != right.size())
        {
            return path + " (length)";
        }
        for (size_t i = 0; i < left.size(); ++i)
        {
            std::string difference =
                FirstDifference(left[i], right[i], emptyListIsNull, path + "[" + std::to_string(i) + "]");
            if (!difference.empty())
            {
                return difference;
            }
        }
        return {};
    }
    if (expected.IsTable())
    {
        const JsonTable& left = expected.AsTable();
        const JsonTable& right = actual.AsTable();
        for (const auto& [key, value] : left)
        {
            const JsonValue* other = right.Find(key);
            if (other == nullptr)
            {
                return path + "." + key + " (missing)";
            }
            std::string difference = FirstDifference(value, *other, emptyListIsNull, path + "." + key);
            if (!difference.empty())
            {
                return difference;
            }
        }
        for (const auto& [key, value] : right)
        {
            const bool absent = value.IsNull() || (value.IsTable() && value.AsTable().Empty());
            if (!left.Contains(key) && !(emptyListIsNull && absent))
            {
                return path + "." + key + " (unexpected)";
            }
        }
        return {};
    }
    return expected == actual ? std::string() : path;
}
