/*
 * Answers requests for the advertising identifier, either through an installed source or through a
 * built-in routine. The built-in path waits one frame, checks for a set failure, then reads or
 * creates the stored id and passes it on with the tracking flag. Source, flag and failure text
 * share one static state, which the setters change and a reset replaces whole.
 */
#include "platform/AdvertisingIdentifier.h"

#include "platform/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Routine.h"

#include <cstdio>
#include <random>
#include <utility>

namespace Platform
{

namespace
{

struct SourceState
{
    AdvertisingIdentifier::Source source;
    bool trackingEnabled = true;
    std::string failure;
};

SourceState& State()
{
    // Built on the first call, so the state is ready whenever a setter or request first needs it.
    static SourceState state;
    return state;
}

// A version-4 UUID from the system's random source, as devices write theirs.
std::string NewIdentifier()
{
    std::random_device device;
    std::uniform_int_distribution<unsigned> byte(0, 255);
    unsigned char bytes[16];
    for (unsigned char& b : bytes)
    {
        b = static_cast<unsigned char>(byte(device));
    }
    // The high half of byte 6 becomes the version, 4: 0xAB turns into 0x4B. Byte 8 gets the
    // variant bits 10 at its top, so 0xFF turns into 0xBF and 0x00 into 0x80.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // Room for 32 hex digits, 4 hyphens and the closing null.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// The install's identifier, made and kept on first use; empty with the reason in error.
std::string InstallIdentifier(std::string& error)
{
    if (!CredentialStore::IsSharedOpen())
    {
        error = "no credential store for the advertising identifier";
        return {};
    }
    try
    {
        CredentialStore& store = CredentialStore::Shared();
        std::string id = store.GetString(AdvertisingIdentifier::STORE_KEY);
        if (id.empty())
        {
            id = NewIdentifier();
            // If storing throws, the new id is dropped and the caller gets the error instead, so
            // an id that could not be kept is not handed out.
            store.SetString(AdvertisingIdentifier::STORE_KEY, id);
        }
        return id;
    }
    catch (const std::exception& e)
    {
        error = std::string("advertising identifier not stored: ") + e.what();
        return {};
    }
}

// The answer is taken by value so that the coroutine owns it across the wait.
Routine AnswerNextFrame(AdvertisingIdentifier::Answer answer)
{
    co_await NextFrame{};
    // Read after the wait, so a failure set or cleared in the meantime still counts for this
    // request.
    std::string error = State().failure;
    std::string id;
    if (error.empty())
    {
        id = InstallIdentifier(error);
    }
    if (!error.empty())
    {
        Log::Warning(error);
        answer(std::string(), false, error);
        co_return;
    }
    answer(id, State().trackingEnabled, std::string());
}

} // namespace

void AdvertisingIdentifier::Request(Answer answer)
{
    if (!answer)
    {
        return;
    }
    // An installed source takes over the whole request; the failure text and tracking flag kept
    // here are not applied to it.
    if (State().source)
    {
        State().source(std::move(answer));
        return;
    }
    Engine::Get().Routines().Start(AnswerNextFrame(std::move(answer)), nullptr, "AdvertisingIdentifier");
}

void AdvertisingIdentifier::SetSource(Source source)
{
    State().source = std::move(source);
}

void AdvertisingIdentifier::SetTrackingEnabled(bool enabled)
{
    State().trackingEnabled = enabled;
}

bool AdvertisingIdentifier::TrackingEnabled()
{
    return State().trackingEnabled;
}

void AdvertisingIdentifier::SetFailure(std::string error)
{
    State().failure = std::move(error);
}

void AdvertisingIdentifier::ResetForTesting()
{
    State() = SourceState();
}

} // namespace Platform
