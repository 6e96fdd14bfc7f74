/*
 * Builds the bundle document directly as JSON text. Each added asset becomes one finished object
 * string in m_entries, and Json joins those strings in the order they were added, behind the
 * format header. File encodes that same text, and neither call changes the entries, so more assets
 * can be added afterwards.
 */
#include "platform/AssetBundleWriter.h"

#include "platform/AssetBundle.h"
#include "platform/Base64.h"
#include "platform/ImageEncoding.h"
#include "platform/JsonNode.h"

namespace Platform
{

void AssetBundleWriter::AddImage(const std::string& name, const Texture& image)
{
    const std::vector<uint8_t> png = ImageEncoding::EncodePng(image);
    AddImageFile(name, std::string(png.begin(), png.end()));
}

void AssetBundleWriter::AddImageFile(const std::string& name, const std::string& fileBytes)
{
    // Base64 because PNG bytes cannot stand in a JSON string; its alphabet needs no escaping,
    // unlike the name.
    m_entries.push_back("{\"name\": " + JsonNode::Quoted(name) + ", \"kind\": \"image\", \"png\": \"" +
                        Base64::Encode(fileBytes) + "\"}");
}

void AssetBundleWriter::AddObject(const std::string& name, const std::string& rootJson)
{
    // The root goes in unquoted, so it must be one complete JSON value.
    m_entries.push_back("{\"name\": " + JsonNode::Quoted(name) + ", \"kind\": \"object\", \"root\": " + rootJson + "}");
}

std::string AssetBundleWriter::Json() const
{
    std::string json = "{\"format\": " + JsonNode::Quoted(AssetBundle::FORMAT) +
                       ", \"version\": " + std::to_string(AssetBundle::FORMAT_VERSION);
    if (!m_main.empty())
    {
        json += ", \"main\": " + JsonNode::Quoted(m_main);
    }
    json += ", \"assets\": [";
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        // Two entries give "[a, b]", none gives "[]".
        json += (i == 0 ? "" : ", ") + m_entries[i];
    }
    return json + "]}";
}

std::string AssetBundleWriter::File() const
{
    return AssetBundle::EncodeFile(Json());
}

} // namespace Platform
