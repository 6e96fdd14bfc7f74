/*
 * Plays the part of an ad network without one: loads, shows, clicks and closes become callbacks
 * queued against a clock of its own. MediationReceiver drives it, calling Update each frame to
 * advance the clock and fire what is due, so listeners hear results from there and not from inside
 * the call that caused them. Init has to accept the app key before any ad unit loads or shows. A
 * show turns its profile's script into queued steps under one tag, which lets an early close
 * cancel those still to come, while m_show describes the ad on screen from its start to its Closed
 * step.
 */
#include "platform/SimulatedMediationSdk.h"

#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Platform
{

// Delivers the network's callbacks from its object's per-frame hook, on the main thread, and
// takes the back key while a full-screen ad is up.
class MediationReceiver : public Component
{
public:
    // Null once the network is gone or another receiver has taken over; OnFrame then does nothing.
    SimulatedMediationSdk* sdk = nullptr;

    void OnFrame() override
    {
        if (sdk == nullptr)
        {
            return;
        }
        // Handled before Update, so the Closed step that CloseAd queues can fire in this same
        // frame.
        if (sdk->IsAdOnScreen() && Input::GetKeyDown(Key::Escape))
        {
            sdk->CloseAd();
        }
        sdk->Update(Time::UnscaledDeltaTime());
    }
};

namespace
{

using Step = MediationAdStep;

const char* KindName(bool interstitial)
{
    return interstitial ? "interstitial" : "rewarded video";
}

// One decimal is enough for the log: 3.2 seconds gives "3.2".
std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

} // namespace

MediationProfile DefaultMediationProfile()
{
    MediationProfile profile;
    // Each delay counts from the step before it, not from the start of the show: these steps come
    // at 0.2, 0.2 and 3.2 seconds.
    profile.interstitialScript = {{Step::Opened, 0.2f}, {Step::ShowSucceeded, 0.0f}, {Step::Closed, 3.0f}};
    // Adds up to 0.2, 0.3, 8.3, 8.4 and 8.7 seconds, so the reward is paid while the video is
    // still on screen.
    profile.rewardedScript = {{Step::Opened, 0.2f},
                              {Step::Started, 0.1f},
                              {Step::Ended, 8.0f},
                              {Step::Rewarded, 0.1f},
                              {Step::Closed, 0.3f}};
    return profile;
}

// Each named profile starts from the default and changes only what sets it apart. An unknown name
// gives nothing instead of the default, so the caller can report it. A name added here belongs in
// MediationProfileNames too.
std::optional<MediationProfile> NamedMediationProfile(const std::string& name)
{
    MediationProfile profile = DefaultMediationProfile();
    profile.name = name;
    if (name == "default")
    {
        return profile;
    }
    if (name == "nofill")
    {
        profile.fillRate = 0.0f;
        return profile;
    }
    if (name == "slow")
    {
        profile.interstitialLoadSeconds = 8.0f;
        profile.rewardedLoadSeconds = 8.0f;
        profile.bannerLoadSeconds = 8.0f;
        profile.rewardedRetrySeconds = 20.0f;
        profile.interstitialScript = {{Step::Opened, 1.0f}, {Step::ShowSucceeded, 0.0f}, {Step::Closed, 8.0f}};
        // Adds up to 1, 1.5, 31.5, 32 and 32.5 seconds.
        profile.rewardedScript = {{Step::Opened, 1.0f},
                                  {Step::Started, 0.5f},
                                  {Step::Ended, 30.0f},
                                  {Step::Rewarded, 0.5f},
                                  {Step::Closed, 0.5f}};
        return profile;
    }
    if (name == "flaky")
    {
        profile.fillRate = 0.5f;
        profile.showFailureRate = 0.25f;
        profile.rewardedRetrySeconds = 5.0f;
        // The reward comes after the close, as some networks send it.
        profile.rewardedScript = {{Step::Opened, 0.2f},
                                  {Step::Started, 0.1f},
                                  {Step::Ended, 8.0f},
                                  {Step::Closed, 0.2f},
                                  {Step::Rewarded, 0.8f}};
        // A fixed seed repeats the same run of fills and failures, as long as the calls come in
        // the same order.
        profile.seed = 7;
        return profile;
    }
    return std::nullopt;
}

std::vector<std::string> MediationProfileNames()
{
    return {"default", "nofill", "slow", "flaky"};
}

// The generator is seeded from the member, because the parameter has been moved from by then;
// m_profile must therefore be initialised before m_random.
SimulatedMediationSdk::SimulatedMediationSdk(MediationProfile profile, MediationAdStyle style)
    : m_profile(std::move(profile)), m_style(style), m_random(m_profile.seed)
{
}

SimulatedMediationSdk::~SimulatedMediationSdk()
{
    // The views call back into this object: they go with it.
    if (MediationReceiver* receiver = m_receiver.Get())
    {
        // The receiver belongs to a scene object and may outlive the network, so it is cut loose
        // rather than left with a dangling pointer.
        receiver->sdk = nullptr;
    }
    ClosePanel();
    RemoveBanner();
}

bool SimulatedMediationSdk::IsValidAppKey(const std::string& appKey)
{
    return appKey.size() == 8 &&
           std::all_of(appKey.begin(), appKey.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The public calls count themselves under their own names, and the helpers they share do not:
// LoadBanner clears the old banner through RemoveBanner, which leaves the count of DestroyBanner
// alone.
void SimulatedMediationSdk::Count(const char* call)
{
    ++m_calls[call];
}

int SimulatedMediationSdk::CallCount(const std::string& call) const
{
    // Looks the name up without inserting it, so asking about a call never made answers 0 and
    // leaves the map as it was.
    auto it = m_calls.find(call);
    return it != m_calls.end() ? it->second : 0;
}

bool SimulatedMediationSdk::HasReceiver() const
{
    return m_receiver.Get() != nullptr;
}

// Queues a callback for the first Update at which the clock has reached its due time; nothing runs
// here. The order number grows with each call and settles ties, so callbacks due at the same
// moment fire as they were queued. The tag names a group that Cancel can drop together.
uint64_t SimulatedMediationSdk::Schedule(double delay, std::function<void()> fire, uint64_t tag)
{
    Pending pending;
    // A negative delay counts as zero, and so does NaN, because std::max keeps its first argument
    // when the comparison is false.
    pending.due = m_clock + std::max(0.0, delay);
    pending.order = m_nextOrder++;
    pending.tag = tag;
    pending.fire = std::move(fire);
    m_pending.push_back(std::move(pending));
    return m_pending.back().order;
}

void SimulatedMediationSdk::Cancel(uint64_t tag)
{
    // Tag 0 means no group. RemoveBanner passes it whenever no banner is loading, and without this
    // test it would drop every callback queued under 0.
    if (tag != 0)
    {
        std::erase_if(m_pending, [tag](const Pending& pending) { return pending.tag == tag; });
    }
}

void SimulatedMediationSdk::Update(double seconds)
{
    // While paused the clock stands still and nothing fires, so an ad with 2 seconds left still
    // has 2 seconds after the pause.
    if (m_paused)
    {
        return;
    }
    // A negative, infinite or NaN step is ignored, since the clock must not run backwards or lose
    // its value; callbacks already due still fire.
    if (std::isfinite(seconds) && seconds > 0.0)
    {
        m_clock += seconds;
    }
    // What a callback queues waits for the next frame, so a listener that asks again at once
    // (a show of nothing, failing again) cannot keep this frame busy.
    const uint64_t limit = m_nextOrder;
    // Each turn searches the whole list again for the earliest due entry, lowest order first,
    // because a callback may queue or cancel others and so invalidate iterators. After a long
    // frame everything that came due still fires in its proper order.
    for (;;)
    {
        auto due = m_pending.end();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        {
            if (it->due <= m_clock && it->order < limit &&
                (due == m_pending.end() || it->due < due->due || (it->due == due->due && it->order < due->order)))
            {
                due = it;
            }
        }
        if (due == m_pending.end())
        {
            break;
        }
        // Moved out and erased before it runs: the callback may change m_pending, and the function
        // must not be destroyed while it is running.
        std::function<void()> fire = std::move(due->fire);
        m_pending.erase(due);
        Engine::Guard(nullptr, "ad network callback", fire);
    }
    // Comes after the callbacks, so the panel's text shows the state they left behind.
    RefreshCountdown();
}

bool SimulatedMediationSdk::Online() const
{
    return App::Reachability() != NetworkReachability::NotReachable;
}

bool SimulatedMediationSdk::Fills()
{
    // Rates of 1 and above, or 0 and below, are settled without drawing a number, so only rates in
    // between use up the random sequence.
    if (m_profile.fillRate >= 1.0f)
    {
        return true;
    }
    return m_profile.fillRate > 0.0f && m_random.Value() < m_profile.fillRate;
}

// False for every unit until Init has accepted a key, which makes this the one test for "not
// started" as well.
bool SimulatedMediationSdk::HasUnit(MediationAdUnit unit) const
{
    return m_initialised && std::find(m_adUnits.begin(), m_adUnits.end(), unit) != m_adUnits.end();
}

// An empty name stands for the default placement. Caps and show times are looked up by the
// resolved name, so both ways of asking share one count.
std::string SimulatedMediationSdk::PlacementOf(Kind kind, const std::string& name) const
{
    if (!name.empty())
    {
        return name;
    }
    return kind == Kind::Interstitial ? DEFAULT_INTERSTITIAL_PLACEMENT : DEFAULT_REWARDED_PLACEMENT;
}

bool SimulatedMediationSdk::Capped(const std::string& placement) const
{
    auto cap = m_profile.caps.find(placement);
    if (cap == m_profile.caps.end())
    {
        return false;
    }
    auto shows = m_shows.find(placement);
    // With no show yet, only a limit of zero or less caps the placement.
    if (shows == m_shows.end())
    {
        return cap->second.maxShows <= 0;
    }
    const float period = cap->second.periodSeconds;
    // Counts shows within the sliding period; a period of zero or less counts all of them. With 2
    // shows allowed per 60 seconds, shows at 10 and 50 and the clock at 75, only the one after 15
    // counts, so a further show is allowed.
    const auto recent = std::count_if(shows->second.begin(), shows->second.end(), [&](double at) {
        return period <= 0.0f || at > m_clock - static_cast<double>(period);
    });
    return recent >= cap->second.maxShows;
}

void SimulatedMediationSdk::SetUserId(const std::string& userId)
{
    Count("SetUserId");
    m_userId = userId;
}

void SimulatedMediationSdk::AttachReceiver(SceneObject& parent)
{
    Count("AttachReceiver");
    if (MediationReceiver* old = m_receiver.Get())
    {
        // The old receiver is silenced at once, whenever its destruction takes effect; two of them
        // calling Update would run the clock at double speed.
        old->sdk = nullptr;
        Engine::Get().Destroy(old);
    }
    auto* receiver = parent.AddComponent<MediationReceiver>();
    receiver->sdk = this;
    m_receiver = receiver;
}

void SimulatedMediationSdk::Init(const std::string& appKey, const std::vector<MediationAdUnit>& adUnits)
{
    Count("Init");
    if (m_initialised)
    {
        Log::Warning("Ad network: started already, the second start is ignored");
        return;
    }
    m_appKey = appKey;
    // A refused key leaves m_initialised false, so a later Init with a valid key can still start
    // the network.
    if (!IsValidAppKey(appKey))
    {
        Log::Error("Ad network: the app key of the build is not 8 lower-case hexadecimal digits; no ads");
        return;
    }
    m_initialised = true;
    m_adUnits = adUnits;
    std::string units;
    for (MediationAdUnit unit : adUnits)
    {
        units += units.empty() ? "" : ", ";
        units += unit == MediationAdUnit::Interstitial ? "interstitial"
                 : unit == MediationAdUnit::RewardedVideo ? "rewarded video"
                                                          : "banner";
    }
    Log::Info("Ad network: started with the profile '" + m_profile.name + "' for " +
              (units.empty() ? std::string("no ad unit") : units));
    // Rewarded videos load on their own from here on, while interstitials and banners wait for
    // their load calls. The units must be set by now, because HasUnit reads them.
    if (HasUnit(MediationAdUnit::RewardedVideo))
    {
        StartRewardedLoad(m_profile.rewardedLoadSeconds);
    }
}

// Every load that is accepted ends in one callback, ready or failed. A failed load is not tried
// again here, unlike a rewarded video's: the caller has to ask once more.
void SimulatedMediationSdk::LoadInterstitial()
{
    Count("LoadInterstitial");
    if (!HasUnit(MediationAdUnit::Interstitial))
    {
        Schedule(0.0, [this] {
            Callbacks().interstitialLoadFailed.Invoke(MediationError{ERROR_NOT_INITIALISED, "Interstitials are not started"});
        });
        return;
    }
    // One load at a time, and one ad kept until it is shown.
    if (m_interstitialLoading || m_interstitialReady)
    {
        return;
    }
    m_interstitialLoading = true;
    Schedule(m_profile.interstitialLoadSeconds, [this] {
        // Cleared before any callback, so a listener told of a failure can call LoadInterstitial
        // again from inside it.
        m_interstitialLoading = false;
        // The connection is tested when the load ends, not when it was asked for.
        if (!Online())
        {
            Callbacks().interstitialLoadFailed.Invoke(MediationError{ERROR_NO_INTERNET, "No internet connection"});
        }
        else if (Fills())
        {
            // Set before the callback, so a listener may show the ad straight away.
            m_interstitialReady = true;
            Log::Debug("Ad network: interstitial loaded");
            Callbacks().interstitialReady.Invoke();
        }
        else
        {
            Log::Debug("Ad network: no interstitial to load");
            Callbacks().interstitialLoadFailed.Invoke(MediationError{ERROR_NO_FILL, "No ads to show"});
        }
    });
}

bool SimulatedMediationSdk::IsInterstitialReady()
{
    Count("IsInterstitialReady");
    return m_interstitialReady;
}

bool SimulatedMediationSdk::IsInterstitialPlacementCapped(const std::string& placementName)
{
    Count("IsInterstitialPlacementCapped");
    return Capped(PlacementOf(Kind::Interstitial, placementName));
}

bool SimulatedMediationSdk::IsRewardedVideoAvailable()
{
    Count("IsRewardedVideoAvailable");
    return m_rewardedAvailable;
}

bool SimulatedMediationSdk::IsRewardedVideoPlacementCapped(const std::string& placementName)
{
    Count("IsRewardedVideoPlacementCapped");
    return Capped(PlacementOf(Kind::Rewarded, placementName));
}

// Answers why a show cannot start, or nothing when it can. The first four refusals leave a loaded
// ad and a failure set by FailNextShow untouched for a later show; only a show that passes them
// can fail for real and use its ad up.
std::optional<MediationError> SimulatedMediationSdk::ShowRefusal(Kind kind, const std::string& placement, bool ready)
{
    const MediationAdUnit unit = kind == Kind::Interstitial ? MediationAdUnit::Interstitial : MediationAdUnit::RewardedVideo;
    if (!HasUnit(unit))
    {
        return MediationError{ERROR_NOT_INITIALISED, "The ad unit is not started"};
    }
    if (m_show)
    {
        return MediationError{ERROR_AD_ON_SCREEN, "Another ad is on screen"};
    }
    if (!ready)
    {
        return Online() ? MediationError{ERROR_NO_FILL, "No ads to show"}
                        : MediationError{ERROR_NO_INTERNET, "No internet connection"};
    }
    if (Capped(placement))
    {
        return MediationError{ERROR_CAPPED, "Placement " + placement + " has reached its capping limit"};
    }
    std::optional<MediationError> failure = std::move(m_nextShowFailure);
    // An optional that was moved from still holds a value, so without the reset every later show
    // would fail as well.
    m_nextShowFailure.reset();
    // No number is drawn when a failure was set beforehand or the rate is zero.
    if (!failure && m_profile.showFailureRate > 0.0f && m_random.Value() < m_profile.showFailureRate)
    {
        failure = MediationError{ERROR_SHOW_FAILED, "The ad could not be shown"};
    }
    if (failure)
    {
        // A show that failed used its ad up.
        if (kind == Kind::Interstitial)
        {
            m_interstitialReady = false;
        }
        else
        {
            // Queues the availability change before BeginShow queues the show failure, so
            // listeners hear of them in that order. With no show up it also starts the wait for
            // the next video.
            SetRewardedVideoAvailable(false);
        }
    }
    return failure;
}

void SimulatedMediationSdk::ShowInterstitial(const std::string& placementName)
{
    Count("ShowInterstitial");
    BeginShow(Kind::Interstitial, placementName);
}

void SimulatedMediationSdk::ShowRewardedVideo(const std::string& placementName)
{
    Count("ShowRewardedVideo");
    BeginShow(Kind::Rewarded, placementName);
}

// Both kinds of show go through here. A refusal is logged at once, but its callback waits in the
// queue, so a caller is not called back before its own call has returned.
void SimulatedMediationSdk::BeginShow(Kind kind, const std::string& placementName)
{
    const bool interstitial = kind == Kind::Interstitial;
    const std::string placement = PlacementOf(kind, placementName);
    std::optional<MediationError> refusal =
        ShowRefusal(kind, placement, interstitial ? m_interstitialReady : m_rewardedAvailable);
    if (!refusal)
    {
        StartShow(kind, placement);
        return;
    }
    Log::Info(std::string("Ad network: ") + KindName(kind == Kind::Interstitial) + " at placement " + placement +
              " not shown: " + refusal->description + " (" + std::to_string(refusal->code) + ")");
    Schedule(0.0, [this, interstitial, error = *refusal] {
        (interstitial ? Callbacks().interstitialShowFailed : Callbacks().rewardedVideoShowFailed).Invoke(error);
    });
}

// Uses the ad up, records the show for capping and queues the whole script in advance. The steps
// run only from Update, so none of them can come before m_show is set at the end.
void SimulatedMediationSdk::StartShow(Kind kind, const std::string& placement)
{
    Show show;
    show.kind = kind;
    // The id is also the tag of the queued steps; CloseAd cancels by it.
    show.id = m_nextTag++;
    show.placement = MediationPlacement{placement, m_profile.rewardName, m_profile.rewardAmount};
    if (kind == Kind::Interstitial)
    {
        m_interstitialReady = false;
    }
    else
    {
        // Reported as a change once the video is open.
        m_rewardedAvailable = false;
    }
    // Only shows that start are recorded, so refused and failed ones do not count towards a cap.
    m_shows[placement].push_back(m_clock);

    const auto& script = kind == Kind::Interstitial ? m_profile.interstitialScript : m_profile.rewardedScript;
    double at = 0.0;
    bool closes = false;
    for (const MediationScriptStep& step : script)
    {
        // Turns the delays between steps into times from the start; a negative or non-finite delay
        // adds nothing.
        at += std::isfinite(step.delay) ? std::max(0.0, static_cast<double>(step.delay)) : 0.0;
        // The countdown aims at whichever comes first, the end of the video or the reward: 8.3
        // seconds in the default script.
        if (kind == Kind::Rewarded && !show.rewardAt && (step.step == Step::Ended || step.step == Step::Rewarded))
        {
            show.rewardAt = m_clock + at;
        }
        if (step.step == Step::Closed)
        {
            // A second Closed is dropped, though its delay still pushes back the steps after it.
            // Steps that follow the first Closed stay queued, which is how a reward can come after
            // the close.
            if (closes)
            {
                continue; // one close per show
            }
            closes = true;
            show.endsAt = m_clock + at;
        }
        // The step takes its own copy of the placement, because m_show may be empty, or hold
        // another ad, by the time it fires.
        Schedule(at, [this, kind, s = step.step, record = show.placement] { RunStep(kind, s, record); }, show.id);
    }
    // A script without a Closed would leave m_show set and block every later show, so one is added
    // at the time of the last step and, being queued later, fires after it.
    if (!closes)
    {
        show.endsAt = m_clock + at;
        Schedule(at, [this, kind, record = show.placement] { RunStep(kind, Step::Closed, record); }, show.id);
    }
    Log::Info(std::string("Ad network: ") + KindName(kind == Kind::Interstitial) +
              " on screen at placement " + placement + " (" + Seconds(show.endsAt - m_clock) + " s)");
    m_show = show;
}

// Carries out one step: first the network's own state and views, then the listeners. Steps that
// have no meaning for the kind of ad, such as Started for an interstitial, are passed over in
// silence.
void SimulatedMediationSdk::RunStep(Kind kind, MediationAdStep step, const MediationPlacement& placement)
{
    MediationCallbacks& callbacks = Callbacks();
    const bool interstitial = kind == Kind::Interstitial;
    switch (step)
    {
    case Step::Opened:
        if (m_show)
        {
            // From here on the ad can be clicked and closed; ClickAd and CloseAd do nothing before
            // it.
            m_show->opened = true;
        }
        OpenPanel();
        if (interstitial)
        {
            callbacks.interstitialOpened.Invoke();
        }
        else
        {
            // The change that StartShow made quietly is reported here, ahead of the opening
            // itself.
            callbacks.rewardedVideoAvailabilityChanged.Invoke(false);
            callbacks.rewardedVideoOpened.Invoke();
        }
        return;
    case Step::ShowSucceeded:
        if (interstitial)
        {
            callbacks.interstitialShowSucceeded.Invoke();
        }
        return;
    case Step::Started:
        if (!interstitial)
        {
            callbacks.rewardedVideoStarted.Invoke();
        }
        return;
    case Step::Ended:
        if (!interstitial)
        {
            callbacks.rewardedVideoEnded.Invoke();
        }
        return;
    case Step::Rewarded:
        if (!interstitial)
        {
            Log::Info("Ad network: rewarded video at placement " + placement.placementName + " paid " +
                      std::to_string(placement.rewardAmount) + " " + placement.rewardName);
            callbacks.rewardedVideoRewarded.Invoke(placement);
        }
        return;
    case Step::Clicked:
        if (interstitial)
        {
            callbacks.interstitialClicked.Invoke();
        }
        else
        {
            callbacks.rewardedVideoClicked.Invoke(placement);
        }
        return;
    case Step::Closed:
        ClosePanel();
        // Cleared before the listeners hear of the close, so that one of them can start another
        // show from inside the callback instead of being told that an ad is on screen.
        m_show.reset();
        Log::Info(std::string("Ad network: ") + KindName(interstitial) + " at placement " +
                  placement.placementName + " closed");
        if (interstitial)
        {
            callbacks.interstitialClosed.Invoke();
        }
        else
        {
            callbacks.rewardedVideoClosed.Invoke();
            // The next video starts loading only now, after the close; this holds for an early
            // close too.
            StartRewardedLoad(m_profile.rewardedLoadSeconds);
        }
        return;
    }
}

void SimulatedMediationSdk::OpenPanel()
{
    // Keeps it to one panel at a time, even when a script holds more than one Opened.
    ClosePanel();
    if (!m_show)
    {
        return;
    }
    MediationAdPanel::Def def;
    def.kind = m_show->kind == Kind::Interstitial ? "Interstitial" : "Rewarded video";
    def.placement = m_show->placement.placementName;
    def.style = m_style;
    def.onClick = [this] { ClickAd(); };
    def.onClose = [this] { CloseAd(); };
    m_panel = MediationAdPanel::Create(def);
    // Gives the new panel its text at once.
    RefreshCountdown();
}

void SimulatedMediationSdk::ClosePanel()
{
    // The panel may already be gone with its scene object, hence the test before removing it.
    if (MediationAdPanel* panel = m_panel.Get())
    {
        panel->Remove();
    }
    m_panel.Reset();
}

void SimulatedMediationSdk::RefreshCountdown()
{
    MediationAdPanel* panel = m_panel.Get();
    if (panel == nullptr || !m_show)
    {
        return;
    }
    // Rounds up, so 2.1 seconds left reads 3 and 0 appears only when the time is reached.
    const auto whole = [this](double until) { return std::to_string(static_cast<long long>(std::ceil(std::max(0.0, until - m_clock)))); };
    std::string text;
    // The order of the cases matters: an ad being closed says so whatever time is left, and the
    // reward text gives way once rewardAt has passed.
    if (m_show->closing)
    {
        text = "Closing";
    }
    else if (m_show->kind == Kind::Interstitial)
    {
        text = "Closes in " + whole(m_show->endsAt) + " s";
    }
    else if (m_show->rewardAt && m_clock < *m_show->rewardAt)
    {
        text = "Reward in " + whole(*m_show->rewardAt) + " s";
    }
    else if (m_show->rewardAt)
    {
        text = "Reward earned";
    }
    else
    {
        // Reached by a rewarded script with neither Ended nor Rewarded, which has no reward to
        // count down to.
        text = "Ends in " + whole(m_show->endsAt) + " s";
    }
    panel->SetCountdown(text);
}

std::string SimulatedMediationSdk::AdOnScreenPlacement() const
{
    return m_show ? m_show->placement.placementName : std::string();
}

double SimulatedMediationSdk::SecondsLeft() const
{
    return m_show ? std::max(0.0, m_show->endsAt - m_clock) : 0.0;
}

// Clicks count only between the Opened step and the start of a close.
void SimulatedMediationSdk::ClickAd()
{
    if (!m_show || !m_show->opened || m_show->closing)
    {
        return;
    }
    // A click already made stays made, even when the ad is closed in the same frame.
    Schedule(0.0, [this, kind = m_show->kind, record = m_show->placement] { RunStep(kind, Step::Clicked, record); });
}

// Ends the ad before its script does. The close goes through the same Closed step as a natural
// one, so the panel, the callbacks and the next load follow the usual path.
void SimulatedMediationSdk::CloseAd()
{
    if (!m_show || !m_show->opened || m_show->closing)
    {
        return;
    }
    // Makes a second call in the same frame return early, so that only one Closed is queued.
    m_show->closing = true;
    // The steps still to come never happen: a video closed before its reward pays nothing.
    Cancel(m_show->id);
    Log::Info(std::string("Ad network: ") + KindName(m_show->kind == Kind::Interstitial) +
              " at placement " + m_show->placement.placementName + " closed early by the viewer");
    // Queued without the show's tag and after any click already waiting, so listeners hear the
    // click first.
    Schedule(0.0, [this, kind = m_show->kind, record = m_show->placement] { RunStep(kind, Step::Closed, record); });
    RefreshCountdown();
}

// Kept until a show gets past the other refusals, so a show refused for want of an ad does not use
// it up. A second call replaces the first.
void SimulatedMediationSdk::FailNextShow(MediationError error)
{
    m_nextShowFailure = std::move(error);
}

void SimulatedMediationSdk::SetRewardedVideoAvailable(bool available)
{
    if (available == m_rewardedAvailable)
    {
        return;
    }
    m_rewardedAvailable = available;
    Schedule(0.0, [this, available] { Callbacks().rewardedVideoAvailabilityChanged.Invoke(available); });
    // While an ad is on screen no load is started here: the Closed step of a rewarded video does
    // that.
    if (!available && !m_show)
    {
        StartRewardedLoad(m_profile.rewardedRetrySeconds);
    }
}

// Loads one video after the delay and keeps trying every rewardedRetrySeconds until one fills.
// Listeners hear only of success, since availability simply stays false after a miss. The guard
// allows one load at a time and none while a video waits.
void SimulatedMediationSdk::StartRewardedLoad(double delay)
{
    if (!HasUnit(MediationAdUnit::RewardedVideo) || m_rewardedLoading || m_rewardedAvailable)
    {
        return;
    }
    m_rewardedLoading = true;
    Schedule(delay, [this] {
        // Has to be cleared first, or the guard would turn the retry below away and loading would
        // stop for good.
        m_rewardedLoading = false;
        // SetRewardedVideoAvailable may have provided a video meanwhile; it has reported that
        // itself, so nothing is said twice.
        if (m_rewardedAvailable)
        {
            return;
        }
        if (!Online() || !Fills())
        {
            StartRewardedLoad(m_profile.rewardedRetrySeconds);
            return;
        }
        m_rewardedAvailable = true;
        Log::Debug("Ad network: rewarded video loaded");
        Callbacks().rewardedVideoAvailabilityChanged.Invoke(true);
    });
}

void SimulatedMediationSdk::LoadBanner(MediationBannerSize size, MediationBannerPosition position)
{
    Count("LoadBanner");
    if (!HasUnit(MediationAdUnit::Banner))
    {
        Schedule(0.0, [this] {
            Callbacks().bannerLoadFailed.Invoke(MediationError{ERROR_NOT_INITIALISED, "Banners are not started"});
        });
        return;
    }
    // Never two banners: the one up, or still loading, gives way to this one.
    RemoveBanner();
    // A fresh tag for this load, so RemoveBanner can cancel it; a load given up that way reports
    // neither success nor failure.
    m_bannerLoad = m_nextTag++;
    Schedule(
        m_profile.bannerLoadSeconds,
        [this, size, position] {
            // The load is over, so a later RemoveBanner has nothing to cancel and only takes the
            // strip down.
            m_bannerLoad = 0;
            if (!Online())
            {
                Callbacks().bannerLoadFailed.Invoke(MediationError{ERROR_NO_INTERNET, "No internet connection"});
                return;
            }
            if (!Fills())
            {
                Log::Debug("Ad network: no banner to load");
                Callbacks().bannerLoadFailed.Invoke(MediationError{ERROR_NO_FILL, "No ads to show"});
                return;
            }
            MediationBannerStrip::Def def;
            def.size = size;
            def.position = position;
            def.style = m_style;
            def.onClick = [this] { ClickBanner(); };
            // Stored before the callback, so a listener that removes the banner there finds it.
            m_banner = MediationBannerStrip::Create(def);
            Log::Info(std::string("Ad network: banner up at the ") +
                      (position == MediationBannerPosition::Top ? "top" : "bottom"));
            Callbacks().bannerLoaded.Invoke();
        },
        m_bannerLoad);
}

void SimulatedMediationSdk::DestroyBanner()
{
    Count("DestroyBanner");
    if (IsBannerShowing())
    {
        Log::Info("Ad network: banner removed");
    }
    RemoveBanner();
}

// Takes away the banner whether it is up or still loading, and does nothing when there is neither.
void SimulatedMediationSdk::RemoveBanner()
{
    Cancel(m_bannerLoad);
    m_bannerLoad = 0;
    if (MediationBannerStrip* banner = m_banner.Get())
    {
        banner->Remove();
    }
    m_banner.Reset();
}

void SimulatedMediationSdk::ClickBanner()
{
    if (!IsBannerShowing())
    {
        return;
    }
    Log::Info("Ad network: banner clicked");
    Schedule(0.0, [this] {
        Callbacks().bannerClicked.Invoke();
        Callbacks().bannerScreenPresented.Invoke();
    });
    // The landing page closes after its time even if the banner is removed meanwhile, because this
    // callback is not queued under the banner's tag. Queued last, it follows the presentation even
    // with a landing time of zero.
    Schedule(m_profile.bannerLandingSeconds, [this] { Callbacks().bannerScreenDismissed.Invoke(); });
}

// Only sets the flag that Update reads. Calls made during the pause are still accepted, and their
// callbacks wait in the queue until it ends.
void SimulatedMediationSdk::OnApplicationPause(bool paused)
{
    Count("OnApplicationPause");
    m_paused = paused;
}

void SimulatedMediationSdk::SetConsent(bool consented)
{
    Count("SetConsent");
    m_consent = consented;
}

} // namespace Platform
