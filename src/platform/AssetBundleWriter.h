#pragma once

#include <string>
#include <vector>

namespace Platform
{

class Texture;

// Writes asset bundle files (the format AssetBundle reads), for the tools that make content
// and for tests. It checks nothing: a bundle written from bad parts is refused when read.
class AssetBundleWriter
{
public:
    // Names the main asset (otherwise the first one is).
    void SetMain(const std::string& name) { m_main = name; }
    // An image asset holding the texture as PNG.
    void AddImage(const std::string& name, const Texture& image);
    // An image asset holding these bytes as its file.
    void AddImageFile(const std::string& name, const std::string& fileBytes);
    // An object asset whose root node is this JSON text (see UINodeDescription).
    void AddObject(const std::string& name, const std::string& rootJson);
    // Any asset entry, as JSON text of its object.
    void AddRawAsset(const std::string& entryJson) { m_entries.push_back(entryJson); }

    // The document and the bundle file holding it.
    std::string Json() const;
    std::string File() const;

private:
    std::string m_main;
    std::vector<std::string> m_entries;
};

} // namespace Platform
