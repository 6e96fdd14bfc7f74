#include "services/ServiceTemplates.h"

#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "services/AudioClipGroup.h"
#include "services/AudioManager.h"
#include "services/PopupShareMoment.h"

void RegisterServiceTemplates()
{
    Platform::Templates::Register(Core::Audio::AudioManager::PREFAB_NAME,
                                  [](Platform::SceneObject& root)
                                  {
                                      auto* manager = root.AddComponent<Core::Audio::AudioManager>();
                                      manager->SetMixerGroups({"Master", "Music", "SFX", "Bounce", "Smash"});
                                      manager->SetAudioClips(std::make_shared<Core::Audio::AudioClipGroup>());
                                  });
    PopupShareMoment::RegisterTemplates();
}
