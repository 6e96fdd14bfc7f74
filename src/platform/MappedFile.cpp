/*
 * Maps a regular file read-only and hands it out as a shared object whose destructor unmaps it.
 * Open closes the descriptor on every path and builds the object only once the mapping has
 * succeeded.
 */
#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Platform
{

std::shared_ptr<const MappedFile> MappedFile::Open(const std::filesystem::path& file, std::string& error)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat status = {};
    // A directory can also be opened for reading, so the type needs its own check.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    {
        error = file.string() + " is not a regular file";
        ::close(descriptor);
        return nullptr;
    }
    const size_t size = static_cast<size_t>(status.st_size);
    void* data = nullptr;
    // mmap refuses a length of 0, so an empty file keeps a null pointer and the destructor skips
    // munmap.
    if (size > 0)
    {
        data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (data == MAP_FAILED)
        {
            error = "cannot map " + file.string() + ": " + std::strerror(errno);
            ::close(descriptor);
            return nullptr;
        }
    }
    // The mapping keeps the file's pages; the descriptor is no longer needed.
    ::close(descriptor);
    // make_shared could not reach the private constructor.
    return std::shared_ptr<const MappedFile>(new MappedFile(static_cast<const uint8_t*>(data), size));
}

MappedFile::~MappedFile()
{
    if (m_size > 0)
    {
        ::munmap(const_cast<uint8_t*>(m_data), m_size);
    }
}

} // namespace Platform
