#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{

class AudioMixer;

// One group of a mixer: sources routed to it are heard at its gain (see AudioMixer).
struct AudioMixerGroupDef
{
    std::string name;
    // Index of the group it feeds into, which must come before it; -1 only for the first group
    // (the master, which feeds the listener).
    int parent = -1;
};

// A stored setting of every group's volume, switched to at once.
struct AudioMixerSnapshotDef
{
    std::string name;
    // Linear volumes (0..1), one per group in group order; groups past the end are at 1.
    std::vector<float> volumes;
};

struct AudioMixerDef
{
    std::string name = "Mixer";
    std::vector<AudioMixerGroupDef> groups;
    std::vector<AudioMixerSnapshotDef> snapshots;
    // The snapshot in force when the mixer is made.
    size_t startSnapshot = 0;
};

// A mixer with only its master group and one snapshot at full volume.
AudioMixerDef DefaultAudioMixerDef();

// A group of a mixer, as sources and callers hold it. An empty handle (no mixer) is valid and
// means "straight to the listener".
struct AudioMixerGroup
{
    std::shared_ptr<AudioMixer> mixer;
    size_t index = 0;

    bool IsValid() const;
    // Empty for an empty handle.
    const std::string& Name() const;
    // The group's gain (see AudioMixer::GroupGain); 1 for an empty handle.
    float Gain() const;
    bool operator==(const AudioMixerGroup& other) const { return mixer == other.mixer && index == other.index; }
};

// A snapshot of a mixer, as callers hold it.
struct AudioMixerSnapshot
{
    std::shared_ptr<AudioMixer> mixer;
    size_t index = 0;

    bool IsValid() const;
    const std::string& Name() const;
    // Puts the mixer in this snapshot at once; nothing for an empty handle.
    void TransitionTo() const;
};

// A tree of groups with snapshots of their volumes. A source routed to a group is heard at the
// product of the volumes of that group and of every group above it up to the master, in the
// mixer's current snapshot; the output then applies the listener volume (AudioOutput).
// Changes take effect in the next block the output mixes, ramped over a few milliseconds so
// they do not click.
//
// Main thread only.
class AudioMixer : public std::enable_shared_from_this<AudioMixer>
{
public:
    // Throws std::invalid_argument, naming the fault, on a def without groups or snapshots, a
    // first group with a parent, a parent that does not come before its group, two groups or
    // two snapshots of one name, a snapshot with more volumes than groups, and a start
    // snapshot out of range. Volumes are clamped to 0..1.
    static std::shared_ptr<AudioMixer> Create(const AudioMixerDef& def);

    const std::string& Name() const { return m_name; }

    size_t GroupCount() const { return m_groups.size(); }
    // Every group, the master first, then in the order of the def.
    std::vector<AudioMixerGroup> Groups();
    // The group of that name, or an empty handle.
    AudioMixerGroup FindGroup(const std::string& name);
    const std::string& GroupName(size_t group) const;
    int GroupParent(size_t group) const;

    size_t SnapshotCount() const { return m_snapshots.size(); }
    // The snapshot of that name, or an empty handle.
    AudioMixerSnapshot FindSnapshot(const std::string& name);
    const std::string& SnapshotName(size_t snapshot) const;
    // Out-of-range indices are ignored.
    void TransitionTo(size_t snapshot);
    size_t CurrentSnapshot() const { return m_current; }

    // The group's own volume in the current snapshot times those of the groups above it; 0
    // for an index out of range.
    float GroupGain(size_t group) const;

private:
    AudioMixer() = default;

    struct Snapshot
    {
        std::string name;
        std::vector<float> volumes;
        std::vector<float> gains; // products up to the master, per group
    };

    std::string m_name;
    std::vector<AudioMixerGroupDef> m_groups;
    std::vector<Snapshot> m_snapshots;
    size_t m_current = 0;
};

} // namespace Platform
