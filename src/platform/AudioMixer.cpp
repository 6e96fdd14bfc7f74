/*
 * Turns a mixer definition into a checked tree of volume groups whose gains are worked out once,
 * when the mixer is made. Create validates the whole definition before it builds anything, then
 * stores the product of volumes down the tree for each snapshot. Changing the snapshot therefore
 * only moves m_current, and a gain query is a table lookup. Group and snapshot handles pair a
 * shared pointer with an index, so a held handle keeps its mixer alive.
 */
#include "platform/AudioMixer.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace Platform
{

namespace
{

// The name getters return references, so the fallback must outlive the call; a static string does.
const std::string& EmptyName()
{
    static const std::string empty;
    return empty;
}

[[noreturn]] void Reject(const std::string& mixer, const std::string& why)
{
    throw std::invalid_argument("audio mixer '" + mixer + "': " + why);
}

} // namespace

AudioMixerDef DefaultAudioMixerDef()
{
    AudioMixerDef def;
    def.groups.push_back({"Master", -1});
    def.snapshots.push_back({"Snapshot", {1.0f}});
    return def;
}

bool AudioMixerGroup::IsValid() const
{
    return mixer != nullptr && index < mixer->GroupCount();
}

const std::string& AudioMixerGroup::Name() const
{
    return IsValid() ? mixer->GroupName(index) : EmptyName();
}

// Only the null case is handled here. An index past the last group goes on to GroupGain and gives
// 0, so such a handle is silent while an empty one plays at 1.
float AudioMixerGroup::Gain() const
{
    return mixer != nullptr ? mixer->GroupGain(index) : 1.0f;
}

bool AudioMixerSnapshot::IsValid() const
{
    return mixer != nullptr && index < mixer->SnapshotCount();
}

const std::string& AudioMixerSnapshot::Name() const
{
    return IsValid() ? mixer->SnapshotName(index) : EmptyName();
}

void AudioMixerSnapshot::TransitionTo() const
{
    if (IsValid())
    {
        mixer->TransitionTo(index);
    }
}

std::shared_ptr<AudioMixer> AudioMixer::Create(const AudioMixerDef& def)
{
    if (def.groups.empty())
    {
        Reject(def.name, "it has no group");
    }
    if (def.snapshots.empty())
    {
        Reject(def.name, "it has no snapshot");
    }
    std::set<std::string> names;
    for (size_t i = 0; i < def.groups.size(); ++i)
    {
        const AudioMixerGroupDef& group = def.groups[i];
        if (i == 0 && group.parent != -1)
        {
            Reject(def.name, "its first group '" + group.name + "' is the master and feeds no other group");
        }
        // Group 2 may feed 0 or 1, but not 2 or 3. This rules out cycles and lets the gains below
        // be computed in a single forward pass.
        if (i > 0 && (group.parent < 0 || static_cast<size_t>(group.parent) >= i))
        {
            Reject(def.name, "group '" + group.name + "' must feed a group that comes before it");
        }
        // FindGroup returns the first match, so a second group of the same name could not be found
        // by name.
        if (!names.insert(group.name).second)
        {
            Reject(def.name, "two groups are named '" + group.name + "'");
        }
    }
    // The set is reused, so a snapshot may share its name with a group.
    names.clear();
    for (const AudioMixerSnapshotDef& snapshot : def.snapshots)
    {
        if (!names.insert(snapshot.name).second)
        {
            Reject(def.name, "two snapshots are named '" + snapshot.name + "'");
        }
        if (snapshot.volumes.size() > def.groups.size())
        {
            Reject(def.name, "snapshot '" + snapshot.name + "' has more volumes than there are groups");
        }
    }
    // GroupGain indexes m_snapshots with m_current unchecked; this test and the one in
    // TransitionTo keep that index in range.
    if (def.startSnapshot >= def.snapshots.size())
    {
        Reject(def.name, "its start snapshot is out of range");
    }

    // The constructor is private, which rules out std::make_shared. The object must be owned by a
    // shared_ptr before shared_from_this is used.
    std::shared_ptr<AudioMixer> mixer(new AudioMixer());
    mixer->m_name = def.name;
    mixer->m_groups = def.groups;
    for (const AudioMixerSnapshotDef& source : def.snapshots)
    {
        Snapshot snapshot;
        snapshot.name = source.name;
        snapshot.volumes.assign(def.groups.size(), 1.0f);
        for (size_t i = 0; i < source.volumes.size(); ++i)
        {
            // NaN falls to 0 too: a broken volume is silence, never noise.
            const float volume = source.volumes[i];
            snapshot.volumes[i] = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
        }
        // Parents come first, so one pass gives every product.
        snapshot.gains.resize(def.groups.size());
        // With volumes 0.5, 0.8 and 0.5 in a chain from the master down, the gains become 0.5, 0.4
        // and 0.2.
        for (size_t i = 0; i < def.groups.size(); ++i)
        {
            const int parent = def.groups[i].parent;
            snapshot.gains[i] = snapshot.volumes[i] * (parent >= 0 ? snapshot.gains[static_cast<size_t>(parent)] : 1.0f);
        }
        mixer->m_snapshots.push_back(std::move(snapshot));
    }
    mixer->m_current = def.startSnapshot;
    return mixer;
}

std::vector<AudioMixerGroup> AudioMixer::Groups()
{
    std::vector<AudioMixerGroup> groups;
    for (size_t i = 0; i < m_groups.size(); ++i)
    {
        groups.push_back({shared_from_this(), i});
    }
    return groups;
}

AudioMixerGroup AudioMixer::FindGroup(const std::string& name)
{
    for (size_t i = 0; i < m_groups.size(); ++i)
    {
        if (m_groups[i].name == name)
        {
            return {shared_from_this(), i};
        }
    }
    return {};
}

const std::string& AudioMixer::GroupName(size_t group) const
{
    return group < m_groups.size() ? m_groups[group].name : EmptyName();
}

int AudioMixer::GroupParent(size_t group) const
{
    return group < m_groups.size() ? m_groups[group].parent : -1;
}

AudioMixerSnapshot AudioMixer::FindSnapshot(const std::string& name)
{
    for (size_t i = 0; i < m_snapshots.size(); ++i)
    {
        if (m_snapshots[i].name == name)
        {
            return {shared_from_this(), i};
        }
    }
    return {};
}

const std::string& AudioMixer::SnapshotName(size_t snapshot) const
{
    return snapshot < m_snapshots.size() ? m_snapshots[snapshot].name : EmptyName();
}

// The new gains are visible to the next GroupGain call; smoothing the jump is left to the output's
// ramp.
void AudioMixer::TransitionTo(size_t snapshot)
{
    if (snapshot < m_snapshots.size())
    {
        m_current = snapshot;
    }
}

float AudioMixer::GroupGain(size_t group) const
{
    const std::vector<float>& gains = m_snapshots[m_current].gains;
    return group < gains.size() ? gains[group] : 0.0f;
}

} // namespace Platform
