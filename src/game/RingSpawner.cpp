/*
 * Builds each level as a stack of spinning rings, spawns the ball and tracks the rings still in
 * play. CreateLevel spawns the ball, then follows the level's own chunk list or draws random
 * chunks; both paths feed PlaceHoops, which turns hoops into rings, and the finish ring closes the
 * stack. m_totalRings counts the rings built and also gives the next slot, so a build must start
 * with it at zero. Build failures travel as exceptions to CreateLevel, which keeps what was
 * placed. The smash event later takes rings off the list, from which top ring, count and progress
 * are read.
 */
#include "game/RingSpawner.h"

#include "core/Date.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameEvents.h"
#include "game/LevelManager.h"
#include "game/PlayerBall.h"
#include "game/Ring.h"
#include "game/RingFinish.h"
#include "game/RingTemplates.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/level/Level.h"
#include "game/palette/ColourLocation.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "game/level/LevelChunk.h"
#include "game/settings/ZorblitGameSettings.h"
#include "meta/BallThemeAccessor.h"
#include "meta/ZorblitThemeUtils.h"
#include "ui/FTUE.h"
#include "ui/UIEvents.h"

#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{

// Where a ball starts in the game scene, relative to the spawner: over the middle of the ring
// band on the camera's side, a little above the first ring.
constexpr glm::vec3 PLAYER_SPAWN_LOCAL{0.0f, 0.0f, -0.675f};

// A failure while building: the building ends where it happened.
class BuildError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The settings document in force (null while none is held: the blocks read as their defaults).
std::shared_ptr<ZorblitGameSettings> CurrentSettings()
{
    return ZorblitGameSettingsManager::GetCurrentGameSettings();
}

// Brings a server number into 0..MAX_RING_TARGET: 25000 becomes 10000 with a warning, -3 becomes 0
// silently. The comparison is made in 64 bits, before the cast, so a huge value cannot wrap into a
// small one.
int ClampTarget(int64_t target, const char* what)
{
    if (target > RingSpawner::MAX_RING_TARGET)
    {
        Platform::Log::Warning(std::string("RingSpawner: ") + what + " of " + std::to_string(target) +
                               " rings is cut to " + std::to_string(RingSpawner::MAX_RING_TARGET));
        return RingSpawner::MAX_RING_TARGET;
    }
    return target < 0 ? 0 : static_cast<int>(target);
}

} // namespace

// State of one build, living on CreateLevel's stack and passed by reference so that successive
// chunks share it.
struct RingSpawner::BuildContext
{
    // Points into m_ringGroups, so the groups must not be replaced while a build runs.
    const RingGroup* group = nullptr;
    // At 0 or less, or when not finite, the hoops get neither spin nor spiral offset.
    float ballSmashSpeed = 0.0f;
    // The fully breakable first ring, until the first hoop gives it its spin and angle.
    Platform::Ref<Ring> fullSmashRing;
    // Separate from fullSmashRing, which stays set after the first hoop because the spiral
    // numbering and the random level's target still test it.
    bool fullSmashPending = false;
    // The first chunk numbers its hoops from 1 when the full-smash ring was built.
    bool firstChunk = true;
};

// Should Init run after this, it finds the groups filled and leaves them alone, so no second spawn
// point is made.
RingSpawner* RingSpawner::CreateForGameScene(Platform::SceneObject* parent)
{
    Platform::SceneObject* object = Platform::SceneObject::Create("RingSpawner", parent);
    // Inactive while the designer values go in, so the creation hook sees them.
    object->SetActive(false);
    RingSpawner* spawner = object->AddComponent<RingSpawner>();
    spawner->ApplyGameSceneValues();
    object->SetActive(true);
    return spawner;
}

// Both values must be empty for the defaults to apply: a spawner given only groups, or only a
// finish ring, keeps exactly what it was given.
void RingSpawner::Init()
{
    if (m_ringGroups.empty() && m_finishRing.empty())
    {
        ApplyGameSceneValues();
    }
}

void RingSpawner::ApplyGameSceneValues()
{
    // The finish ring stands for the whole packaged set, because RegisterRingTemplates registers
    // it together with the ring models and effects.
    if (!Platform::Templates::Exists(RingTemplates::FINISH_RING))
    {
        RegisterRingTemplates();
    }
    std::vector<RingGroup> groups;
    for (int group = 0; group < RingTemplates::GROUP_COUNT; ++group)
    {
        RingGroup ringGroup;
        for (int model = 0; model < RingTemplates::MODEL_COUNT; ++model)
        {
            // The order matters: PlaceHoops picks the template for a hoop of size k at position k
            // - 1.
            ringGroup.m_prefabRings.push_back(RingTemplates::RingPath(group, model));
        }
        groups.push_back(std::move(ringGroup));
    }
    SetRingGroups(std::move(groups));
    SetFinishRing(RingTemplates::FINISH_RING);
    SetContinueYDistanceAboveTopRing(DEFAULT_CONTINUE_Y_DISTANCE);

    // A child of the spawner, so its local offset follows wherever the spawner stands. Each call
    // of this method creates another such child.
    Platform::SceneObject* spawnPoint = Platform::SceneObject::Create("PlayerSpawnPoint", Object());
    spawnPoint->GetTransform().SetLocalPosition(PLAYER_SPAWN_LOCAL);
    SetPlayerSpawnPoint(spawnPoint);
}

void RingSpawner::OnCreate()
{
    MonoSingleton<RingSpawner>::OnCreate();
    // The base hook can leave this component destroyed; it must then not subscribe to anything.
    if (IsDestroyed())
    {
        return;
    }
    if (Platform::SceneObject* spawnPoint = GetPlayerSpawnPoint())
    {
        // Read once in world space. Moving the spawner or the spawn point afterwards does not move
        // the place where balls start.
        m_playerStartPos = spawnPoint->GetTransform().Position();
    }
    else
    {
        m_playerStartPos = Object()->GetTransform().Position();
    }
    m_ringSmashedSubscription = GameEvents::RingSmashed.Subscribe(this, &RingSpawner::HandleRingSmashed);
    m_itemEquippedSubscription = UIEvents::ItemEquipped.Subscribe(this, &RingSpawner::HandleItemEquipped);
}

// Both handlers are bound to this object, so the subscriptions have to end before it goes away.
void RingSpawner::OnDestroy()
{
    GameEvents::RingSmashed.Unsubscribe(m_ringSmashedSubscription);
    UIEvents::ItemEquipped.Unsubscribe(m_itemEquippedSubscription);
    m_ringSmashedSubscription = Core::Events::NO_SUBSCRIPTION;
    m_itemEquippedSubscription = Core::Events::NO_SUBSCRIPTION;
    MonoSingleton<RingSpawner>::OnDestroy();
}

// Keeps the id and not the pointer, so a spawn point destroyed elsewhere is looked up anew and not
// followed blindly. Null clears the id but leaves the last start position in force.
void RingSpawner::SetPlayerSpawnPoint(Platform::SceneObject* spawnPoint)
{
    m_playerSpawnPointId = spawnPoint != nullptr ? spawnPoint->Id() : -1;
    if (spawnPoint != nullptr)
    {
        m_playerStartPos = spawnPoint->GetTransform().Position();
    }
}

Platform::SceneObject* RingSpawner::GetPlayerSpawnPoint() const
{
    return m_playerSpawnPointId >= 0 ? Platform::Engine::Get().FindObjectById(m_playerSpawnPointId) : nullptr;
}

// Example: index 2, rotateTime 3 and speed 6 give 0.6 / 6 = 0.1 seconds of fall, a thirtieth of a
// turn, so 12 degrees. The 0.3 is the size of RING_SPACING; if one changes, the other must follow
// or the spiral no longer lines up.
float RingSpawner::SpiralOffset(int index, float rotateTime, float ballSmashSpeed)
{
    if (!std::isfinite(ballSmashSpeed) || ballSmashSpeed <= 0.0f || !std::isfinite(rotateTime) || rotateTime == 0.0f)
    {
        return 0.0f;
    }
    // Single precision, in this order: the fall time over i spacings, as a part of one turn.
    float offset = ((static_cast<float>(index) * 0.3f) / ballSmashSpeed) / rotateTime * 360.0f;
    return std::isfinite(offset) ? offset : 0.0f;
}

// Seed 7 at level 3 gives 307. The sum cannot overflow in 64 bits; masking then wraps it, so
// 2147483647 at level 1 becomes -2147483549 without signed 32-bit overflow.
int32_t RingSpawner::LevelSeed(int32_t seed, int levelNum)
{
    int64_t wide = static_cast<int64_t>(seed) + static_cast<int64_t>(levelNum) * 100;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide) & 0xFFFFFFFFu));
}

// Keeps the low 32 bits: 4294967301 gives 5, and 2147483648 gives -2147483648.
int32_t RingSpawner::ClockSeed(int64_t epochSeconds)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(epochSeconds) & 0xFFFFFFFFu));
}

// Falls back to group 0 when the saved index is outside the list, and writes the 0 back so the
// save agrees with what is built. With no groups at all it throws, which leaves CreateLevel with
// only the finish ring to place.
const RingSpawner::RingGroup& RingSpawner::CurrentGroup()
{
    using Core::Utils::SaveDataManager;
    if (m_ringGroups.empty())
    {
        throw BuildError("no ring-shape groups");
    }
    int index = SaveDataManager::GetInt(CURRENT_RING_SHAPE_INDEX, 0);
    if (index < 0 || index >= static_cast<int>(m_ringGroups.size()))
    {
        index = 0;
        SaveDataManager::SetInt(CURRENT_RING_SHAPE_INDEX, 0);
    }
    return m_ringGroups[static_cast<size_t>(index)];
}

bool RingSpawner::WantsFullSmashRing() const
{
    // The local shared pointer holds the settings document while the reference below is in use.
    const std::shared_ptr<ZorblitGameSettings> settings = CurrentSettings();
    const auto& gameplay = ZorblitGameSettings::GetGameplaySettings(settings.get());
    return FTUE::GetDone() && gameplay.GetRingSettings().firstRingFullySmashable;
}

// Creates one ring at height slot x -0.3 below the spawner: slot 1 is at -0.3, slot 3 at -0.9.
// Only the object is placed here; spin, start angle, the in-play list and the count are left to
// the caller.
Ring* RingSpawner::PlaceRing(const std::string& templatePath, int slot)
{
    Platform::SceneObject* object = Platform::Templates::Instantiate(templatePath, Object());
    if (object == nullptr)
    {
        throw BuildError("no ring template \"" + templatePath + "\"");
    }
    Ring* ring = object->GetComponent<Ring>();
    if (ring == nullptr)
    {
        // The instance already exists in the scene, so it is removed before the throw; otherwise
        // an untracked object would stay in the column.
        Platform::SceneObject::Destroy(object);
        throw BuildError("the template \"" + templatePath + "\" holds no ring");
    }
    object->GetTransform().SetLocalPosition(glm::vec3(0.0f, 1.0f, 0.0f) * (RING_SPACING * static_cast<float>(slot)));
    return ring;
}

// Puts the extra first ring in slot 1, which is right only while m_totalRings is 0; both builders
// reset it just before calling. The ring is counted in m_totalRings like a hoop, so the first hoop
// lands in slot 2.
void RingSpawner::PlaceFullSmashRing(BuildContext& context)
{
    if (!WantsFullSmashRing())
    {
        return;
    }
    if (context.group->m_prefabRings.empty())
    {
        throw BuildError("the ring-shape group has no templates");
    }
    Ring* ring = PlaceRing(context.group->m_prefabRings[0], 1);
    const std::shared_ptr<ZorblitGameSettings> settings = CurrentSettings();
    const auto& gameplay = ZorblitGameSettings::GetGameplaySettings(settings.get());
    // Provisional: the first hoop placed afterwards overwrites this spin time, so it lasts only if
    // the build ends before any hoop.
    ring->SetSpinTime(gameplay.GetRingSettings().firstRingRotateDuration);
    m_ringsInPlay.emplace_back(ring);
    ++m_totalRings;
    context.fullSmashRing = ring;
    context.fullSmashPending = true;
}

// Adds one ring per hoop, all sharing the chunk's base angle. A target of 0 or more stops the work
// in mid-chunk once that many rings exist, dropping the remaining hoops; a negative target means
// no limit. A bad hoop throws, but the rings placed before it stay.
void RingSpawner::PlaceHoops(BuildContext& context, const LevelChunk& chunk, float base, int target)
{
    if (!chunk.hoops.has_value())
    {
        throw BuildError("the chunk \"" + chunk.objectID.value_or("") + "\" has no hoop list");
    }
    // The full-smash ring takes spiral index 0, so the first chunk's hoops move on by one. Later
    // chunks start at 0 again, each with its own base.
    int index = (context.firstChunk && context.fullSmashRing) ? 1 : 0;
    context.firstChunk = false;
    const std::vector<std::string>& templates = context.group->m_prefabRings;
    for (const std::shared_ptr<LevelChunk::Hoop>& hoop : *chunk.hoops)
    {
        if (target >= 0 && m_totalRings >= target)
        {
            return;
        }
        if (hoop == nullptr)
        {
            throw BuildError("the chunk \"" + chunk.objectID.value_or("") + "\" has an empty hoop");
        }
        // Sizes count from 1, so with 5 templates sizes 1 to 5 are valid and 0 or 6 ends the
        // build.
        if (hoop->size < 1 || hoop->size > static_cast<int>(templates.size()))
        {
            throw BuildError("no ring template for hoop size " + std::to_string(hoop->size));
        }
        const float dir = hoop->clockwise ? 1.0f : -1.0f;
        const float rotateTime = hoop->rotateTime;
        // The same conditions under which SpiralOffset returns 0. Testing them here also stops the
        // ring itself, so a ring never gets a spin time that is zero-divided or not finite.
        const bool turns = std::isfinite(rotateTime) && rotateTime != 0.0f && std::isfinite(context.ballSmashSpeed) &&
                           context.ballSmashSpeed > 0.0f;
        const float spinTime = turns ? rotateTime * dir : 0.0f;
        const float offset = turns ? SpiralOffset(index, rotateTime, context.ballSmashSpeed) : 0.0f;
        // Starts the ring behind the base by as much as it turns while the ball falls to it. With
        // base 90 and offset 12, a clockwise hoop starts at 78 and the other direction at 102.
        float start = base - dir * offset;
        if (!std::isfinite(start))
        {
            start = 0.0f;
        }

        // m_totalRings is the number already placed, so the new ring goes one slot further down.
        Ring* ring = PlaceRing(templates[static_cast<size_t>(hoop->size - 1)], m_totalRings + 1);
        ring->SetSpinTime(spinTime);
        ring->SetStartRotation(start);
        // Appending in slot order is what keeps the list top first, as GetTopRing needs.
        m_ringsInPlay.emplace_back(ring);
        ++m_totalRings;

        if (context.fullSmashPending)
        {
            // The full-smash ring is index 0 of the first chunk's spiral.
            context.fullSmashPending = false;
            if (Ring* first = context.fullSmashRing.Get())
            {
                // It copies the first hoop's spin and starts at the plain base, since the offset
                // at index 0 is 0. The two rings therefore line up when the ball reaches the
                // second one.
                first->SetSpinTime(spinTime);
                first->SetStartRotation(std::isfinite(base) ? base : 0.0f);
            }
        }
        ++index;
    }
}

// Places the listed chunks in order and in full, with no ring target. The caller has checked that
// the chunk list is present and not empty. An unknown id throws, ending the level at the chunks
// before it.
void RingSpawner::BuildOverrideLevel(BuildContext& context, const Level& level, int levelNum)
{
    m_totalRings = 0;
    Platform::Random::Shared().InitState(LevelSeed(level.seed, levelNum));
    PlaceFullSmashRing(context);
    LevelManager* manager = LevelManager::Instance();
    for (const Grovik::ServerString& id : *level.chunks)
    {
        if (!id.has_value())
        {
            throw BuildError("a chunk id of the level is empty");
        }
        std::shared_ptr<LevelChunk> chunk = manager != nullptr ? manager->FindChunk(*id) : nullptr;
        if (chunk == nullptr)
        {
            throw BuildError("no chunk \"" + *id + "\"");
        }
        // One draw per chunk. The seed reproduces the angles only while the number and order of
        // draws from the shared generator stay the same, so an added draw changes every later
        // chunk.
        float base = Platform::Random::Shared().Value() * 360.0f;
        PlaceHoops(context, *chunk, base, -1);
    }
}

// Draws chunks until the ring target is met, cutting the last chunk to fit. A null level means the
// endless one: its target comes from the settings and its chunks are hard ones.
void RingSpawner::BuildRandomLevel(BuildContext& context, const Level* level, int levelNum)
{
    int target = 0;
    if (level != nullptr)
    {
        Platform::Random::Shared().InitState(LevelSeed(level->seed, levelNum));
        target = ClampTarget(level->numHoops, "a level");
    }
    else
    {
        const std::shared_ptr<ZorblitGameSettings> settings = CurrentSettings();
        const auto& levelSettings = ZorblitGameSettings::GetLevelSettings(settings.get());
        target = ClampTarget(levelSettings.excessLevelsNumHoopsSpiral, "the endless level");
        Platform::Random::Shared().InitState(ClockSeed(Core::Utils::Date::GetEpochTimeSeconds()));
    }
    m_totalRings = 0;
    PlaceFullSmashRing(context);
    if (context.fullSmashRing)
    {
        // The full-smash ring already counts in m_totalRings, so the target grows by one to keep
        // the number of hoops: 20 hoops make 21 rings.
        ++target;
    }

    LevelManager* manager = LevelManager::Instance();
    const int64_t maxPicks = 4 * static_cast<int64_t>(target) + 10;
    int64_t picks = 0;
    while (m_totalRings < target)
    {
        if (picks >= maxPicks)
        {
            Platform::Log::Warning("RingSpawner: the level stops after " + std::to_string(picks) + " chunk picks with " +
                                   std::to_string(m_totalRings) + " of " + std::to_string(target) + " rings");
            return;
        }
        ++picks;
        std::shared_ptr<LevelChunk> chunk;
        if (level != nullptr && manager != nullptr)
        {
            const float easy = level->easySegmentChance;
            const float medium = level->mediumSegmentChance;
            const float hard = level->hardSegmentChance;
            // The chances are weights and need not add up to 1. With easy 2, medium 1 and hard 1
            // the draw spans 0 to 4: below 2 is easy, 2.5 is medium, 3.5 is hard.
            const float x = Platform::Random::Shared().Range(0.0f, easy + medium + hard);
            if (x < easy)
            {
                chunk = manager->GetRandomEasyChunk(level->patternChance);
            }
            else if (x < easy + medium)
            {
                chunk = manager->GetRandomMediumChunk(level->patternChance);
            }
            else
            {
                chunk = manager->GetRandomHardChunk(level->patternChance);
            }
        }
        // Reached for the endless level, and also when the drawn difficulty yielded no chunk.
        if (chunk == nullptr && manager != nullptr)
        {
            chunk = manager->GetRandomHardChunk(1.0f);
        }
        if (chunk == nullptr)
        {
            throw BuildError("no chunk to draw");
        }
        float base = Platform::Random::Shared().Value() * 360.0f;
        const int before = m_totalRings;
        PlaceHoops(context, *chunk, base, target);
        // A chunk with an empty hoop list makes no progress, so the level ends here instead of
        // drawing on.
        if (m_totalRings == before)
        {
            Platform::Log::Warning("RingSpawner: the chunk \"" + chunk->objectID.value_or("") +
                                   "\" adds no ring; the level stops with " + std::to_string(m_totalRings) + " rings");
            return;
        }
    }
}

// The ball comes first and the finish ring last, both outside the try block, so a failed build
// still leaves a playable column. The level data is fetched before the ball is spawned.
void RingSpawner::CreateLevel(int levelNum)
{
    LevelManager* manager = LevelManager::Instance();
    std::shared_ptr<Level> level = manager != nullptr ? manager->GetLevelDataForCurrentLevel() : nullptr;

    SpawnPlayerBall(nullptr);

    // Cleared ahead of the builders, because CurrentGroup can throw first and the warning and the
    // finish ring's slot both read this count.
    m_totalRings = 0;
    try
    {
        BuildContext context;
        context.group = &CurrentGroup();
        const std::shared_ptr<ZorblitGameSettings> settings = CurrentSettings();
        context.ballSmashSpeed = ZorblitGameSettings::GetGameplaySettings(settings.get()).ballSmashSpeed;
        if (level != nullptr && level->chunks.has_value() && !level->chunks->empty())
        {
            BuildOverrideLevel(context, *level, levelNum);
        }
        else
        {
            BuildRandomLevel(context, level.get(), levelNum);
        }
    }
    catch (const std::exception& error)
    {
        Platform::Log::Warning(std::string("RingSpawner: level ") + std::to_string(levelNum) +
                               " stops after " + std::to_string(m_totalRings) + " rings: " + error.what());
    }
    PlaceFinishRing();
}

// Puts the finish ring one slot below the last ring built: after 21 rings it is in slot 22, at
// -6.6. A missing or unsuitable template is logged, not thrown, since this runs outside
// CreateLevel's try block.
void RingSpawner::PlaceFinishRing()
{
    // An earlier finish ring is taken off the list before its object is destroyed, so the list
    // cannot hold two.
    if (RingFinish* previous = m_finish.Get())
    {
        m_ringsInPlay.erase(std::remove_if(m_ringsInPlay.begin(), m_ringsInPlay.end(),
                                           [previous](const Platform::Ref<Ring>& ring) { return ring.Get() == previous; }),
                            m_ringsInPlay.end());
        Platform::SceneObject::Destroy(previous->Object());
    }
    m_finish.Reset();
    Platform::SceneObject* object = Platform::Templates::Instantiate(m_finishRing, Object());
    if (object == nullptr)
    {
        Platform::Log::Error("RingSpawner: no finish ring template \"" + m_finishRing + "\"");
        return;
    }
    RingFinish* finish = object->GetComponent<RingFinish>();
    if (finish == nullptr)
    {
        Platform::Log::Error("RingSpawner: the template \"" + m_finishRing + "\" holds no finish ring");
        Platform::SceneObject::Destroy(object);
        return;
    }
    object->GetTransform().SetLocalPosition(glm::vec3(0.0f, 1.0f, 0.0f) *
                                            (RING_SPACING * static_cast<float>(m_totalRings + 1)));
    m_finish = finish;
    // Listed like any other ring, so GetRingCount includes it although m_totalRings does not.
    m_ringsInPlay.emplace_back(finish);
}

void RingSpawner::DestroyRings()
{
    for (const Platform::Ref<Ring>& ref : m_ringsInPlay)
    {
        if (Ring* ring = ref.Get())
        {
            Platform::SceneObject::Destroy(ring->Object());
        }
    }
    // Handled through its own reference, so the finish ring goes even when the list no longer
    // holds it.
    if (RingFinish* finish = m_finish.Get())
    {
        Platform::SceneObject::Destroy(finish->Object());
    }
    m_finish.Reset();
    m_ringsInPlay.clear();
    // Until the next build, GetPercentComplete reads 1 because of this zero.
    m_totalRings = 0;
}

// With the top ring at -1.5 and a distance of 1, the new ball is put at -0.5. Without a ring in
// play it stays at the start position where it was spawned.
void RingSpawner::ContinueFromOneLastChance()
{
    SpawnPlayerBall(nullptr);
    Platform::SceneObject* ball = GetPlayerBallObject();
    Ring* top = GetTopRing();
    if (ball == nullptr || top == nullptr || top->Object() == nullptr)
    {
        return;
    }
    glm::vec3 position = ball->GetTransform().Position();
    position.y = top->Object()->GetTransform().Position().y + m_continueYDistanceAboveTopRing;
    ball->GetTransform().SetPosition(position);
}

// Drops entries whose ring was destroyed without a smash event. It can be const because the list
// is mutable, and remove_if keeps the order of the rest, so the list stays top first.
void RingSpawner::PruneRings() const
{
    m_ringsInPlay.erase(std::remove_if(m_ringsInPlay.begin(), m_ringsInPlay.end(),
                                       [](const Platform::Ref<Ring>& ring) { return ring.Get() == nullptr; }),
                        m_ringsInPlay.end());
}

Ring* RingSpawner::GetTopRing() const
{
    PruneRings();
    return m_ringsInPlay.empty() ? nullptr : m_ringsInPlay.front().Get();
}

int RingSpawner::GetRingCount() const
{
    PruneRings();
    return static_cast<int>(m_ringsInPlay.size());
}

float RingSpawner::GetPercentComplete() const
{
    if (m_totalRings <= 0)
    {
        return 1.0f;
    }
    // The 1 taken off is the finish ring. With 20 rings built, 21 in play give 0, and after 5
    // smashes 16 in play give 1 - 15 / 20 = 0.25. An empty list would give more than 1, hence the
    // clamp.
    const float done = 1.0f - static_cast<float>(GetRingCount() - 1) / static_cast<float>(m_totalRings);
    return std::clamp(done, 0.0f, 1.0f);
}

// Returns a separate list, so smashes during the caller's loop do not disturb its iteration; the
// pointers last only as long as their rings.
std::vector<Ring*> RingSpawner::GetRingsInPlay() const
{
    PruneRings();
    std::vector<Ring*> rings;
    rings.reserve(m_ringsInPlay.size());
    for (const Platform::Ref<Ring>& ring : m_ringsInPlay)
    {
        rings.push_back(ring.Get());
    }
    return rings;
}

RingFinish* RingSpawner::GetFinish() const
{
    return m_finish.Get();
}

// Removes the ring at the event itself, whichever place it has in the column, without waiting for
// its object to be destroyed. Dead entries go in the same pass.
void RingSpawner::HandleRingSmashed(Ring* ring, bool awardPoints)
{
    (void)awardPoints;
    m_ringsInPlay.erase(std::remove_if(m_ringsInPlay.begin(), m_ringsInPlay.end(),
                                       [ring](const Platform::Ref<Ring>& entry)
                                       { return entry.Get() == ring || entry.Get() == nullptr; }),
                        m_ringsInPlay.end());
}

void RingSpawner::HandleItemEquipped(const InventoryItemAccessor& item)
{
    if (item.category != ZorblitThemeUtils::BALL_CATEGORY_ID)
    {
        return;
    }
    // A ball item without a ball descriptor or a packaged template is a data fault: the equipped
    // ball (else the category's default) shows instead.
    const auto* ball = dynamic_cast<const BallThemeAccessor*>(&item);
    if (ball == nullptr || !Platform::Templates::Exists(ball->m_ball))
    {
        Platform::Log::Warning("RingSpawner: '" + item.clientID + "' names no packaged ball; the equipped ball shows");
        ball = nullptr;
    }
    SpawnPlayerBall(ball);
}

Platform::SceneObject* RingSpawner::GetPlayerBallObject() const
{
    return m_playerBallId >= 0 ? Platform::Engine::Get().FindObjectById(m_playerBallId) : nullptr;
}

PlayerBall* RingSpawner::GetPlayerBall() const
{
    Platform::SceneObject* ball = GetPlayerBallObject();
    return ball != nullptr ? ball->GetComponentInChildren<PlayerBall>(true) : nullptr;
}

void RingSpawner::SpawnPlayerBall(const BallThemeAccessor* descriptor)
{
    const BallThemeAccessor* skin = descriptor;
    if (skin == nullptr)
    {
        // The skin service's first use equips the default ball and announces it, which spawns a
        // ball from inside this call: the ball in play is only looked up after that, so the one
        // spawned meanwhile is replaced too and never left standing beside the new one.
        ZorblitThemeUtils* themes = ZorblitThemeUtils::Instance();
        skin = themes != nullptr ? themes->GetCurrentlyEquippedBall() : nullptr;
    }
    if (Platform::SceneObject* current = GetPlayerBallObject())
    {
        Platform::SceneObject::Destroy(current);
    }
    // Cleared before the early returns below, so that a missing skin or template reads as no ball.
    m_playerBallId = -1;

    if (skin == nullptr || skin->m_ball.empty())
    {
        return;
    }
    Platform::SceneObject* ball = Platform::Templates::Instantiate(skin->m_ball, GetPlayerSpawnPoint());
    if (ball == nullptr)
    {
        return;
    }
    // Set in world space after parenting, so the ball starts at the stored position even if the
    // spawn point has moved since.
    ball->GetTransform().SetPosition(m_playerStartPos);
    m_playerBallId = ball->Id();
    const std::shared_ptr<ZorblitGameSettings> settings = CurrentSettings();
    if (ZorblitGameSettings::GetGameplaySettings(settings.get()).ballSameColorAsSmashable)
    {
        ColourBall(*ball);
    }
}

// Gives the first mesh found in the ball the breakable rings' side colour. Without a mesh or a
// current palette colour the ball keeps its own look.
void RingSpawner::ColourBall(Platform::SceneObject& ball) const
{
    Platform::MeshRenderer* renderer = ball.GetComponentInChildren<Platform::MeshRenderer>(true);
    glm::vec4 colour(1.0f);
    if (renderer == nullptr || !ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::SMASHABLE_SIDE, colour))
    {
        return;
    }
    // The renderer's material is its own copy.
    Platform::Material& material = renderer->GetMaterial();
    material.SetColor(Platform::Material::COLOR, colour);
    // Only a material that already has a top colour gets a new one; the others are not given a
    // property they lacked.
    if (material.GetColor(Platform::Material::TOP_COLOR).has_value())
    {
        material.SetColor(Platform::Material::TOP_COLOR, colour);
    }
}
