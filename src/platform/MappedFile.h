#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace Platform
{

// A whole file's bytes mapped read-only into memory: a page is read (from the disk or the
// system's file cache) only when it is first touched, and the bytes stay readable while the
// mapping lives, from any thread. Meant for packaged files that are replaced, never rewritten
// in place: cutting short a mapped file while it is mapped makes a read past its new end fault.
class MappedFile
{
public:
    // The mapping of `file`; null, with the reason in error, when it cannot be opened, is no
    // regular file or cannot be mapped. An empty file gives a mapping of no bytes.
    static std::shared_ptr<const MappedFile> Open(const std::filesystem::path& file, std::string& error);

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const uint8_t> Bytes() const { return {m_data, m_size}; }

private:
    MappedFile(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    const uint8_t* m_data;
    size_t m_size;
};

} // namespace Platform
