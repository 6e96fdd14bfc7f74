#pragma once

#include "support/TestHttpsServer.h"

#include <cstddef>
#include <string>
#include <vector>

namespace TestSupport
{

// Replies around a byte cap of CAP, announced and chunked, for the tests of every cap on a
// reply body.
struct SizeCapCase
{
    std::string name;
    size_t size;
    bool announceLength;
    bool accepted;

    static constexpr size_t CAP = 4096;

    // A reply of `size` patterned bytes, sent in 1000-byte pieces.
    TestReply Reply(const std::string& contentType) const
    {
        std::string body(size, '\0');
        for (size_t i = 0; i < size; ++i)
        {
            body[i] = static_cast<char>((i * 7919) % 251);
        }
        TestReply reply = TestReply::Text(200, std::move(body), contentType);
        reply.chunkSize = 1000;
        reply.announceLength = announceLength;
        return reply;
    }
};

inline std::vector<SizeCapCase> SizeCapCases()
{
    return {
        {"announced length over the cap", 10000, true, false},
        {"chunked body growing over the cap", 10000, false, false},
        {"one byte over the cap", SizeCapCase::CAP + 1, true, false},
        {"exactly at the cap", SizeCapCase::CAP, true, true},
        {"chunked, exactly at the cap", SizeCapCase::CAP, false, true},
    };
}

} // namespace TestSupport
