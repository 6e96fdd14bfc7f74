#include "services/AudioClips.h"

#include "services/AudioManager.h"

namespace Core::Audio
{

namespace
{

struct Table
{
    bool filled = false;
    AudioClipReference smash;
    AudioClipReference bgm;
};

Table& Storage()
{
    static Table table;
    return table;
}

Table& Clips()
{
    Table& table = Storage();
    if (!table.filled)
    {
        AudioManager* manager = AudioManager::Instance();
        if (manager != nullptr)
        {
            table.smash = manager->GetClipAtIndex(AudioClips::SMASH_INDEX);
            table.bgm = manager->GetClipAtIndex(AudioClips::BGM_INDEX);
            table.filled = true;
        }
    }
    return table;
}

} // namespace

const AudioClipReference& AudioClips::SMASH()
{
    return Clips().smash;
}

const AudioClipReference& AudioClips::BGM()
{
    return Clips().bgm;
}

void AudioClips::ResetForTesting()
{
    Storage() = Table();
}

} // namespace Core::Audio
