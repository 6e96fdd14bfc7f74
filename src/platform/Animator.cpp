/*
 * Plays the states of a controller and writes their curves into an object and the objects below
 * it. A play request only waits in m_pending; the next Tick takes it through Enter, or else moves
 * the current state through Advance, which runs events and then looks for a transition, and
 * WritePose applies the curves last. EvaluateAll ticks the animators that enabling put into the
 * shared live list, while Update ticks one by hand. Events and activation run outside code that
 * may replay, disable or destroy the animator midway, so m_playSerial, m_registered and
 * m_boundState are tested again before the evaluation goes on.
 */
#include "platform/Animator.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Platform
{

namespace
{

// Clip lengths up to this count as zero, which keeps Advance from dividing by them.
constexpr float ZERO_LENGTH = std::numeric_limits<float>::epsilon();
// Passes of a looping state whose events run in one evaluation; a longer stall skips the
// older passes rather than calling them by the thousand.
constexpr int64_t MAX_EVENT_PASSES = 16;

// Holds plain pointers without owning them, so an animator has to leave through Unregister before
// its memory goes.
std::vector<Animator*>& LiveAnimators()
{
    static std::vector<Animator*> live;
    return live;
}

// Relies on the X, Y and Z enumerators of a group being consecutive and in that order. The axis is
// written even when the answer is false, so it means something only after true.
bool IsPart(AnimatedProperty property, AnimatedProperty first, int& axis)
{
    axis = static_cast<int>(property) - static_cast<int>(first);
    return axis >= 0 && axis < 3;
}

} // namespace

bool AnimatorStateInfo::IsName(std::string_view name) const
{
    // A hash of 0 marks the empty info, which therefore matches no name.
    return shortNameHash != 0 && shortNameHash == AnimatorController::StringToHash(name);
}

// ---- settings ----

void Animator::SetController(std::shared_ptr<const AnimatorController> controller)
{
    m_controller = std::move(controller);
    // Indexes, bindings and a waiting play all refer to the old controller's states, so they go
    // together. Triggers that are set stay set.
    m_current = -1;
    m_time = 0.0f;
    m_pending.reset();
    m_boundState = -1;
    m_bindings.clear();
    // Tells a RunEvents that is still on the stack, when an event made this call, to stop.
    ++m_playSerial;
    // While inactive nothing is started here; OnEnable does the same later.
    if (m_controller && IsActiveAndEnabled() && m_controller->DefaultState() >= 0)
    {
        m_pending = Pending{m_controller->DefaultState(), 0.0f};
        WritePose(m_controller->DefaultState(), 0.0f);
    }
}

bool Animator::HasState(int layer, int32_t hash) const
{
    return (layer == BASE_LAYER || layer == ANY_LAYER) && m_controller && m_controller->FindState(hash) >= 0;
}

void Animator::Play(const std::string& name, int layer, float normalizedTime)
{
    // An index of -1 stands for a missing controller as well as an unknown state; PlayIndex tells
    // the two apart for its message.
    const int index = m_controller ? m_controller->FindState(StringToHash(name)) : -1;
    PlayIndex(index, layer, normalizedTime, "\"" + name + "\"");
}

void Animator::Play(int32_t hash, int layer, float normalizedTime)
{
    const int index = m_controller ? m_controller->FindState(hash) : -1;
    PlayIndex(index, layer, normalizedTime, "of hash " + std::to_string(hash));
}

void Animator::PlayIndex(int index, int layer, float normalizedTime, const std::string& what)
{
    if (layer != BASE_LAYER && layer != ANY_LAYER)
    {
        Log::Error(Where() + ": no layer " + std::to_string(layer) + " to play the state " + what + " on");
        return;
    }
    if (index < 0)
    {
        Log::Error(Where() + (m_controller ? ": no state " : ": no controller to play the state ") + what +
                   (m_controller ? " to play" : ""));
        return;
    }
    // Only the lower side is corrected. A start above 1 is kept: 2.25 puts a looping state a
    // quarter into its third pass.
    if (!std::isfinite(normalizedTime) || normalizedTime < 0.0f)
    {
        Log::Warning(Where() + ": the state " + what + " is played from normalised time " +
                     std::to_string(normalizedTime) + " as from 0");
        normalizedTime = 0.0f;
    }
    // The current state is left alone until the next Tick, so CurrentState goes on reporting the
    // old one. The new serial makes a running RunEvents drop its remaining events.
    m_pending = Pending{index, normalizedTime};
    ++m_playSerial;
}

// A play that is still waiting does not show here; the answer comes from m_current and m_time
// alone.
AnimatorStateInfo Animator::CurrentState(int layer) const
{
    AnimatorStateInfo info;
    if ((layer != BASE_LAYER && layer != ANY_LAYER) || !m_controller || m_current < 0)
    {
        return info;
    }
    const AnimatorState& state = m_controller->States()[static_cast<size_t>(m_current)];
    info.shortNameHash = state.hash;
    info.normalizedTime = m_time;
    info.length = state.clip.Length();
    info.speed = state.speed;
    info.loop = state.clip.Loop();
    return info;
}

float Animator::CurrentClipLength(int layer) const
{
    return CurrentState(layer).length;
}

void Animator::SetSpeed(float speed)
{
    if (!std::isfinite(speed) || speed < 0.0f)
    {
        Log::Warning(Where() + ": speed " + std::to_string(speed) + " counts as 0");
        // At speed 0 Advance leaves early, so events and transitions stand still too, and a
        // trigger set meanwhile waits.
        speed = 0.0f;
    }
    m_speed = speed;
}

void Animator::SetTrigger(const std::string& name)
{
    m_triggers.insert(StringToHash(name));
}

void Animator::ResetTrigger(const std::string& name)
{
    m_triggers.erase(StringToHash(name));
}

bool Animator::IsTriggerSet(const std::string& name) const
{
    return m_triggers.count(StringToHash(name)) != 0;
}

uint8_t Animator::PositionWrittenThisFrame() const
{
    // The frame stamp makes a mask from an earlier frame read as 0, even if no evaluation has
    // cleared it since.
    return m_positionFrame == Time::FrameCount() ? m_positionWritten : 0;
}

std::string Animator::Where() const
{
    return "Animator on " + (Object() != nullptr ? Object()->Name() : std::string("<no object>"));
}

// ---- the loop ----

void Animator::Register()
{
    // A static initialiser runs once per process, so the engine gets EvaluateAll a single time
    // however many animators register.
    static const bool attached = [] {
        Engine::Get().AddAnimationSystem(&Animator::EvaluateAll);
        return true;
    }();
    (void)attached;
    // The flag keeps an animator from entering the list twice, which would evaluate it twice a
    // frame.
    if (!m_registered)
    {
        m_registered = true;
        LiveAnimators().push_back(this);
    }
}

void Animator::Unregister()
{
    if (m_registered)
    {
        m_registered = false;
        auto& live = LiveAnimators();
        // Removing this way keeps the others in the order they were enabled.
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
}

void Animator::EvaluateAll()
{
    // A snapshot: events may enable, disable or destroy animators (their memory stays until
    // the end of the frame, so the pointers hold).
    const std::vector<Animator*> animators = LiveAnimators();
    const float scaled = Time::DeltaTime();
    const float unscaled = Time::UnscaledDeltaTime();
    for (Animator* animator : animators)
    {
        // An animator earlier in the snapshot may have disabled or destroyed this one. One enabled
        // during the loop is not in the snapshot and waits for the next frame.
        if (!animator->m_registered || animator->IsDestroyed())
        {
            continue;
        }
        const float delta = animator->m_updateMode == UpdateMode::UnscaledTime ? unscaled : scaled;
        Engine::Guard(animator, "animation", [&] { animator->Tick(delta, false); });
    }
}

size_t Animator::LiveCount()
{
    return LiveAnimators().size();
}

void Animator::Update(float deltaSeconds)
{
    Tick(deltaSeconds, true);
}

void Animator::OnEnable()
{
    Register();
    // A waiting play wins over the default state. Otherwise the default's first pose is written
    // now, while m_current changes only when the next Tick enters it.
    if (m_controller && !m_pending && m_controller->DefaultState() >= 0)
    {
        m_pending = Pending{m_controller->DefaultState(), 0.0f};
        WritePose(m_controller->DefaultState(), 0.0f);
    }
}

void Animator::OnDisable()
{
    Unregister();
}

void Animator::OnDestroy()
{
    Unregister();
}

void Animator::OnHierarchyChanged()
{
    // Only the index is dropped, because WritePose may be in the middle of m_bindings. It notices
    // the changed index after activating an object, and the next pose binds afresh.
    m_boundState = -1;
}

// Shares the controller and copies the settings, but no current state, waiting play or triggers,
// so the copy begins with the default state when it is enabled.
std::shared_ptr<Component> Animator::Clone() const
{
    auto copy = std::make_shared<Animator>(m_controller);
    copy->m_updateMode = m_updateMode;
    copy->m_speed = m_speed;
    return copy;
}

void Animator::Tick(float deltaSeconds, bool advanceAfterPlay)
{
    if (!m_controller || IsDestroyed() || Object() == nullptr)
    {
        return;
    }
    // Cleared once a frame, at its first evaluation, so several evaluations in one frame add up
    // their bits.
    if (m_positionFrame != Time::FrameCount())
    {
        m_positionFrame = Time::FrameCount();
        m_positionWritten = 0;
    }
    if (m_pending)
    {
        // Taken out before anything runs: an event raised further down may ask for another play,
        // and clearing m_pending afterwards would lose it.
        const Pending pending = *m_pending;
        m_pending.reset();
        Enter(pending.state, pending.normalizedTime);
        // The frame loop shows the requested time exactly and starts to advance a frame later;
        // Update goes on and advances at once.
        if (!advanceAfterPlay)
        {
            WritePose(m_current, m_time);
            return;
        }
    }
    if (m_current < 0)
    {
        return;
    }
    if (!std::isfinite(deltaSeconds) || deltaSeconds < 0.0f)
    {
        deltaSeconds = 0.0f;
    }
    Advance(deltaSeconds);
    // An event may have destroyed the animator or replaced its controller, which sets m_current to
    // -1. After a mere Play the old state's pose is still written, and after a transition it is
    // the new state's first pose.
    if (!IsDestroyed() && m_current >= 0)
    {
        WritePose(m_current, m_time);
    }
}

void Animator::Enter(int state, float normalizedTime)
{
    m_current = state;
    m_time = normalizedTime;
    // Lets an event that lies exactly on the start time run at the first real advance.
    m_eventsFromStart = true;
    // Found again on every start: the objects and graphics of the paths may have changed.
    m_boundState = -1;
}

// Moves the time first, then runs the events in the interval just covered, and looks for a
// transition only if none of them interrupted.
bool Animator::Advance(float deltaSeconds)
{
    const AnimatorState& state = m_controller->States()[static_cast<size_t>(m_current)];
    const float step = deltaSeconds * m_speed * state.speed;
    // Written as a negation so that NaN leaves here too. m_eventsFromStart is untouched, so a
    // pause right after the start does not lose an event at the start time.
    if (!(step > 0.0f))
    {
        return true;
    }
    const float length = state.clip.Length();
    const float previous = m_time;
    // Seconds become parts of the clip: a step of 0.5 in a clip of 2 seconds adds 0.25. A
    // zero-length state goes to at least 1 and stays there, so an exit time of 1 is met and its
    // events do not repeat.
    m_time = length <= ZERO_LENGTH ? std::max(m_time, 1.0f) : m_time + step / length;
    const bool inclusive = m_eventsFromStart;
    m_eventsFromStart = false;
    // The controller is shared and immutable, so the state stays valid through its events.
    if (!RunEvents(state, previous, m_time, inclusive))
    {
        return false;
    }
    TakeTransition(state);
    return true;
}

// A changed serial means a Play or a new controller; the other two tests catch an event that
// destroyed or disabled the animator.
bool Animator::Interrupted(uint64_t serial) const
{
    return serial != m_playSerial || IsDestroyed() || !m_registered;
}

bool Animator::RunEvents(const AnimatorState& state, float from, float to, bool inclusive)
{
    const std::vector<AnimationEvent>& events = state.clip.Events();
    if (events.empty())
    {
        return true;
    }
    const uint64_t serial = m_playSerial;
    // The interval leaves out its start and includes its end, so an event on the border of two
    // advances runs once. Going from 0.2 to 0.5 runs an event at 0.5, and the next advance from
    // 0.5 skips it.
    auto passed = [&](float at) { return (inclusive ? at >= from : at > from) && at <= to; };
    // Without passes the event times compare directly with the state's time. A looping clip of
    // zero length belongs here as well, since its time does not grow.
    if (!state.clip.Loop() || state.clip.Length() <= ZERO_LENGTH)
    {
        for (const AnimationEvent& event : events)
        {
            if (passed(event.normalizedTime))
            {
                Dispatch(state, event);
                if (Interrupted(serial))
                {
                    return false;
                }
            }
        }
        return true;
    }
    // The integer part of the time is the pass. From 0.9 to 2.1 the passes are 0 to 2: an event at
    // 0.5 runs once, at 1.5, and one at 0.05 runs at 1.05 and 2.05. From 0 to 100.5 the cap starts
    // at pass 85, which leaves 16.
    const int64_t last = static_cast<int64_t>(std::floor(to));
    const int64_t first = std::max(static_cast<int64_t>(std::floor(from)), last - MAX_EVENT_PASSES + 1);
    for (int64_t pass = first; pass <= last; ++pass)
    {
        for (const AnimationEvent& event : events)
        {
            if (passed(static_cast<float>(pass) + event.normalizedTime))
            {
                Dispatch(state, event);
                if (Interrupted(serial))
                {
                    return false;
                }
            }
        }
    }
    return true;
}

// Offers the event to every receiver on the object, even after one has taken it or asked for a
// play; interruption is tested only once Dispatch returns.
void Animator::Dispatch(const AnimatorState& state, const AnimationEvent& event)
{
    bool handled = false;
    // A copy: a receiver may add or remove components.
    const std::vector<std::shared_ptr<Component>> components = Object()->Components();
    for (const auto& component : components)
    {
        // A receiver called earlier in this loop may have destroyed the component, while the
        // copied list still holds it.
        auto* receiver = component->IsDestroyed() ? nullptr : dynamic_cast<AnimationEventReceiver*>(component.get());
        if (receiver == nullptr)
        {
            continue;
        }
        Engine::Guard(component.get(), "animation event " + event.method, [&] {
            // The call stands before the || so that a receiver is still called when an earlier one
            // has handled the event.
            handled = receiver->ReceiveAnimationEvent(event) || handled;
        });
    }
    if (!handled && m_loggedMethods.insert(event.method).second)
    {
        Log::Warning(Where() + ": no component takes the event " + event.method + " of the state " + state.name);
    }
}

// The first transition that fits, in the order they were added, wins, and at most one is taken per
// advance.
void Animator::TakeTransition(const AnimatorState& state)
{
    for (const AnimatorState::Transition& transition : state.transitions)
    {
        // Compared with the whole time, not the time within the pass: with an exit time of 0.9, a
        // looping state at 2.3 may leave at any point of its pass.
        if (transition.exitTime && m_time < *transition.exitTime)
        {
            continue;
        }
        if (transition.trigger && m_triggers.count(*transition.trigger) == 0)
        {
            continue;
        }
        const int to = m_controller->FindState(transition.to);
        if (to < 0)
        {
            continue;
        }
        // Used up only by the transition that is taken. One still held back by its exit time
        // leaves the trigger set for a later advance.
        if (transition.trigger)
        {
            m_triggers.erase(*transition.trigger);
        }
        // Time beyond the exit is dropped: leaving at 1.1 with an exit time of 1 still starts the
        // next state at 0.
        Enter(to, 0.0f);
        return;
    }
}

// ---- writing the curves ----

void Animator::Bind(int state)
{
    m_boundState = state;
    // Clearing before the resize makes every entry empty instead of keeping old ones. Entry i
    // belongs to track i, and Resolve fills it when the pose is written.
    m_bindings.clear();
    const AnimationClip& clip = m_controller->States()[static_cast<size_t>(state)].clip;
    m_bindings.resize(clip.Tracks().size());
}

// Returns the object at the path, from the binding while that still holds, or else by walking down
// from the animator's own object.
SceneObject* Animator::Resolve(Binding& binding, const std::string& path)
{
    // The weak pointer is tested before the raw one is followed, since the object may be gone. An
    // empty path means the animator's own object and skips that test.
    if (binding.object != nullptr && (path.empty() || !binding.weak.expired()) && !binding.object->IsDestroyed())
    {
        return binding.object;
    }
    binding = Binding{};
    SceneObject* object = Object();
    size_t start = 0;
    // Takes one name per round: "Body/Arm" looks up "Body", then "Arm" below it. An empty path
    // never enters the loop and gives the own object.
    while (object != nullptr && start < path.size())
    {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        object = object->FindChild(path.substr(start, end - start));
        start = end + 1;
    }
    if (object == nullptr || object->IsDestroyed())
    {
        // The binding stays empty, so the path is tried again at each pose and an object that
        // appears later is picked up; only the warning is limited to one per path.
        if (m_loggedPaths.insert(path).second)
        {
            Log::Warning(Where() + ": no object at the animated path \"" + path + "\"");
        }
        return nullptr;
    }
    binding.object = object;
    binding.weak = object->weak_from_this();
    // Looked up once per binding. A component added later is noticed after the next rebind, which
    // a state start or a hierarchy change brings.
    binding.graphic = object->GetComponent<Graphic>();
    binding.group = object->GetComponent<CanvasGroup>();
    return object;
}

void Animator::WritePose(int stateIndex, float normalizedTime)
{
    const AnimatorState& state = m_controller->States()[static_cast<size_t>(stateIndex)];
    const AnimationClip& clip = state.clip;
    if (m_boundState != stateIndex)
    {
        Bind(stateIndex);
    }
    const float length = clip.Length();
    float fraction = std::max(normalizedTime, 0.0f);
    // At 2.25 a looping clip is sampled at 0.25 and any other at its end, 1. A looping clip at
    // exactly 1 shows its start.
    fraction = clip.Loop() ? fraction - std::floor(fraction) : std::min(fraction, 1.0f);
    const float time = length <= ZERO_LENGTH ? 0.0f : fraction * length;

    const std::vector<AnimationClip::Track>& tracks = clip.Tracks();
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const AnimationClip::Track& track = tracks[i];
        SceneObject* target = Resolve(m_bindings[i], track.path);
        if (target == nullptr)
        {
            continue;
        }
        glm::vec3 position(0.0f);
        glm::vec3 scale(0.0f);
        glm::vec3 euler(0.0f);
        glm::vec4 color(0.0f);
        // One bit per axis or channel records which curves exist, so an animated value of 0
        // differs from a property without a curve.
        uint8_t positionMask = 0;
        uint8_t scaleMask = 0;
        uint8_t rotationMask = 0;
        uint8_t colorMask = 0;
        std::optional<float> alpha;
        std::optional<bool> active;
        for (const auto& [property, curve] : track.curves)
        {
            const float value = curve.Evaluate(time);
            int axis = 0;
            if (IsPart(property, AnimatedProperty::PositionX, axis))
            {
                position[axis] = value;
                positionMask |= static_cast<uint8_t>(1u << axis);
            }
            else if (IsPart(property, AnimatedProperty::ScaleX, axis))
            {
                scale[axis] = value;
                scaleMask |= static_cast<uint8_t>(1u << axis);
            }
            else if (IsPart(property, AnimatedProperty::RotationX, axis))
            {
                euler[axis] = value;
                rotationMask |= static_cast<uint8_t>(1u << axis);
            }
            else if (property == AnimatedProperty::Alpha)
            {
                alpha = value;
            }
            else if (property == AnimatedProperty::Active)
            {
                // The curve is a number, so one half is the border: 0.5 is on, 0.49 is off.
                active = value >= 0.5f;
            }
            else
            {
                // Whatever is left is taken as a colour channel, counted from ColorR. A new kind
                // of property needs its own branch above, or it would index past the four
                // channels.
                const int channel = static_cast<int>(property) - static_cast<int>(AnimatedProperty::ColorR);
                color[channel] = value;
                colorMask |= static_cast<uint8_t>(1u << channel);
            }
        }
        Transform& transform = target->GetTransform();
        // Curves may cover only some axes: mask 5 takes x and z from the animation and keeps the
        // current y.
        auto merge = [](glm::vec3 current, const glm::vec3& animated, uint8_t mask) {
            for (int axis = 0; axis < 3; ++axis)
            {
                if ((mask & (1u << axis)) != 0)
                {
                    current[axis] = animated[axis];
                }
            }
            return current;
        };
        if (positionMask != 0)
        {
            transform.SetLocalPosition(merge(transform.LocalPosition(), position, positionMask));
            // Only the animator's own object counts for PositionWrittenThisFrame, not the objects
            // below it.
            if (target == Object())
            {
                m_positionWritten |= positionMask;
            }
        }
        if (scaleMask != 0)
        {
            transform.SetLocalScale(merge(transform.LocalScale(), scale, scaleMask));
        }
        if (rotationMask != 0)
        {
            // With all three axes animated, mask 7, the current angles need not be read back.
            transform.SetLocalEulerAngles(rotationMask == 7 ? euler : merge(transform.LocalEulerAngles(), euler, rotationMask));
        }
        Graphic* graphic = m_bindings[i].graphic.Get();
        if (colorMask != 0 && graphic != nullptr)
        {
            glm::vec4 drawn = graphic->Color();
            for (int channel = 0; channel < 4; ++channel)
            {
                if ((colorMask & (1u << channel)) != 0)
                {
                    drawn[channel] = color[channel];
                }
            }
            // Sets the colour only when it changed, so a steady curve does not touch the graphic
            // each frame.
            if (drawn != graphic->Color())
            {
                graphic->SetColor(drawn);
            }
        }
        if (alpha)
        {
            // A CanvasGroup takes the alpha in preference to the graphic. Without one, this comes
            // after the colour, so an Alpha curve overrides the alpha channel written above.
            if (CanvasGroup* group = m_bindings[i].group.Get())
            {
                group->SetAlpha(*alpha);
            }
            else if (graphic != nullptr && graphic->Color().a != *alpha)
            {
                graphic->SetAlpha(*alpha);
            }
        }
        // Left until the track's other values are in place, because switching an object may run
        // code that reaches back into this animator.
        if (active && target->ActiveSelf() != *active)
        {
            target->SetActive(*active);
            // A different m_boundState means m_bindings may no longer match these tracks, so the
            // rest are not written.
            if (IsDestroyed() || !m_registered || m_boundState != stateIndex)
            {
                return; // it switched this animator off, or changed what it plays
            }
        }
    }
}

} // namespace Platform
