/*
 * Fixes the exact texts under which events are reported, so that senders share one spelling. A
 * sender hands a constant to Dispatcher, where it becomes a std::string and travels unchanged
 * through Handler to the providers; only parameter values are filtered. The same text is what
 * GrovikProvider looks up in its mandatory list and writes as "event_type". Changing a text
 * therefore changes the event for whoever receives it, while renaming a constant affects only the
 * code.
 */
#pragma once

namespace Core::Analytics
{

// The analytics event names of the framework; each sender names the events it sends.
class Events
{
public:
    // No object is needed because the members are static; being constexpr they are also implicitly
    // inline, so the header can be included in many files without a separate definition.
    Events() = delete;

    // The text, not the constant's name, is what a list has to hold: here "forced_upgrade_popup".
    // These are plain character pointers, so compare them as std::string; == between two pointers
    // compares addresses.
    static constexpr const char* FORCE_UPGRADE_SHOWN = "forced_upgrade_popup";
    static constexpr const char* PUSH_NOTIFICATIONS_ACCEPTED_IOS = "push_notifications_accepted_ios";
    static constexpr const char* NEW_GAME_INSTALLATION = "new_game_installation";
    static constexpr const char* SESSION_LENGTH = "session_length";
    // Sent by Dispatcher::SendScreenEvent with the screen in the parameter "screen_name", so one
    // event name covers all screens and a list accepts or refuses them together.
    static constexpr const char* UI_SCREEN = "uiscreen";
    // Sent by Dispatcher::SendButtonEvent with the parameter "button_name". A mandatory list must
    // say "uiselect"; "uibutton" would not match.
    static constexpr const char* UI_BUTTON = "uiselect";
    // Mixed case is part of the name. The mandatory list is compared case-sensitively, so
    // "imageoversizelimit" would not match.
    static constexpr const char* IMAGE_OVER_SIZE_LIMIT = "imageOverSizeLimit";
    // For the ad names the route matters: through SendAdEvent an event carries no parameters,
    // FacebookProvider forwards its name and GrovikProvider keeps nothing; through SendEvent it
    // can carry parameters and GrovikProvider can record it too.
    static constexpr const char* AD_INTERSTITIAL_DISPLAYED = "ad_interstitial_displayed";
    static constexpr const char* AD_INTERSTITIAL_SHOW_FAILED = "ad_interstitial_show_failed";
    static constexpr const char* AD_INTERSTITIAL_NOT_LOADED = "ad_interstitial_not_loaded";
    static constexpr const char* AD_REWARD_DISPLAYED = "ad_reward_displayed";
    static constexpr const char* AD_INTERSTITIAL_CLOSED = "ad_interstitial_closed";
    static constexpr const char* AD_INTERSTITIAL_CLICKED = "ad_interstitial_clicked";
    static constexpr const char* AD_REWARD_CLOSED = "ad_reward_closed";
    static constexpr const char* AD_REWARD_REWARDED = "ad_reward_rewarded";
    static constexpr const char* AD_REWARD_SKIPPED = "ad_reward_skipped";
    static constexpr const char* AD_REWARD_FAILED = "ad_reward_failed";
    static constexpr const char* AD_BANNER_CLICKED = "ad_banner_clicked";
    static constexpr const char* AD_VIDEO_CONTINUE = "ad_video_continue";
    static constexpr const char* AD_PLAYABLE_REWARDED = "ad_playable_rewarded";
    static constexpr const char* AD_PLAYABLE_FAILED = "ad_playable_failed";
    static constexpr const char* AD_PLAYABLE_CLOSED = "ad_playable_closed";
    static constexpr const char* AD_PLAYABLE_DISPLAYED = "ad_playable_displayed";
    // This text is the beginning of the next one, but the mandatory list compares whole names: an
    // entry "adAttribution" does not cover "adAttributionAnonPlayer", so each needs its own entry.
    static constexpr const char* AD_ATTRIBUTION = "adAttribution";
    static constexpr const char* AD_ATTRIBUTION_ANON_PLAYER = "adAttributionAnonPlayer";
    static constexpr const char* TUTORIAL_PLAYED = "tutorial_played";
    static constexpr const char* PURCHASED_PRODUCT = "purchased_product";
    static constexpr const char* REPLAY_MOMENT_CLICKED = "replay_moment_clicked";
    static constexpr const char* REPLAY_MOMENT_SHARED = "replay_moment_shared";
    static constexpr const char* GAME_OVER = "game_over";
    static constexpr const char* ADVENTURE_RETRY = "adventure_retry";
    static constexpr const char* ADVENTURE_HOME = "adventure_home";
    static constexpr const char* ADVENTURE_NEXT = "adventure_next";
    static constexpr const char* LEVEL_SKIPPED = "level_skipped";
    static constexpr const char* ADVENTURE_PRESSED = "adventure_pressed";
    static constexpr const char* FACEBOOK_LOGIN_SUCCESS = "facebook_login_success";
    static constexpr const char* FACEBOOK_LOGIN_FAIL = "facebook_login_fail";
    static constexpr const char* MOMENT_SHARED = "moment_shared";
    static constexpr const char* AMBIENT_VIDEO_CLICK = "ambient_video_clicked";
    // A different event from AD_BANNER_CLICKED, whose text is "ad_banner_clicked"; the two are
    // counted apart and a list has to name each.
    static constexpr const char* BANNER_ADD_CLICK = "zembra_banner_clicked";
    // The three texts from here on share one spelling, which has to be repeated letter for letter
    // in a mandatory list to match.
    static constexpr const char* ZEMBRA_INTERSITIAL_DISPLAYED = "zembra_intersitial_displayed";
    static constexpr const char* ZEMBRA_INTERSITIAL_CLICKED = "zembra_intersitial_clicked";
    static constexpr const char* ZEMBRA_INTERSITIAL_CLOSED = "zembra_intersitial_closed";
    static constexpr const char* NATIVE_RATEAPP_SHOW = "native_rateapp_show";
    static constexpr const char* RATE_US_PRESSED = "rate_us_pressed";
    static constexpr const char* COMPETITION_ACKNOWLEDGED = "competition_acknowledged";
    static constexpr const char* COMPETITION_PICKED_TEAM = "competition_picked_team";
    static constexpr const char* COMPETITION_STATS_PRESSED = "competition_stats_pressed";
    static constexpr const char* COMPETITION_PRIZE_CLAIMED = "competition_prize_claimed";
    static constexpr const char* COMPETITION_PERSONAL_GOAL_ACHIEVED = "competition_personal_goal_achieved";
    // Shown and accepted are two events, so a list that holds just one of them loses the other
    // half of the comparison. The same goes for the offered and accepted pair of the level-up
    // video below.
    static constexpr const char* DOUBLE_XP_DISPLAYED = "double_xp_displayed";
    static constexpr const char* DOUBLE_XP_ACCEPTED = "double_xp_accepted";
    static constexpr const char* PRIZE_AWARDED = "prize_awarded";
    static constexpr const char* PRIZE_REROLL = "prize_reroll";
    static constexpr const char* COSMETICS_PRESSED = "cosmetics_pressed";
    static constexpr const char* COSMETICS_CHANGED = "costmetics_changed";
    static constexpr const char* VIDEO_TO_LEVEL_UP_OFFERED = "video_to_level_up_offered";
    static constexpr const char* VIDEO_TO_LEVEL_UP_ACCEPTED = "video_to_level_up_accepted";
    static constexpr const char* FREE_PRIZE_COLLECTED = "free_prize_collected";
    static constexpr const char* ITEM_EQUIPPED = "item_equipped";
    static constexpr const char* EMAIL_FEEDBACK_CLICKED = "email_feedback_clicked";
    static constexpr const char* FACEBOOK_CLICKED = "facebook_clicked";
    static constexpr const char* TWITTER_CLICKED = "twitter_clicked";
    // One name serves for both directions of the switch, so the name alone does not tell whether
    // sound is now on or off; a sender that needs this has to add it as a parameter. The three
    // toggles that follow work alike.
    static constexpr const char* SOUND_TOGGLED = "sound_toggled";
    static constexpr const char* HAPTIC_TOGGLED = "haptic_toggled";
    static constexpr const char* MUSIC_TOGGLED = "music_toggled";
    static constexpr const char* SFX_TOGGLED = "sfx_toggled";
    static constexpr const char* GDPR_POPUP_SHOWN = "gdpr_popup_shown";
    static constexpr const char* GDPR_LINK_PRESSED = "gdpr_link_pressed";
    static constexpr const char* GDPR_NO_THANKS_PRESSED = "gdpr_no_thanks_pressed";
    // The capital "I" belongs to the text, unlike in the lower-case names around it, and counts in
    // the case-sensitive comparison.
    static constexpr const char* GDPR_I_AGREE_OK_PRESSED = "gdpr_I_agree_ok_pressed";
    static constexpr const char* GDPR_COMPLETE = "gdpr_complete";
    static constexpr const char* GDPR_LEARN_MORE = "gdpr_learn_more";
    static constexpr const char* GDPR_AWESOME = "gdpr_awesome";
    // The consent names come in pairs, with and without "_changed". Each is a full name of its
    // own, so listing the shorter one does not include the longer one.
    static constexpr const char* GDPR_CONSENT_GENERIC = "gdpr_consent_generic";
    static constexpr const char* GDPR_CONSENT_GENERIC_CHANGED = "gdpr_consent_generic_changed";
    static constexpr const char* GDPR_CONSENT_SETTINGS = "gdpr_consent_settings";
    static constexpr const char* GDPR_CONSENT_SETTINGS_CHANGED = "gdpr_consent_settings_changed";
    static constexpr const char* GDPR_INTERRUPTING_POPUP = "gdpr_interrupting_popup";
    static constexpr const char* MISSION_SWAP = "mission_swap";
    static constexpr const char* MISSION_COMPLETE = "mission_complete";
    // Separate from PRIZE_AWARDED: "prize_awarded" occurs inside this text, but a whole-name
    // comparison does not match it.
    static constexpr const char* MULTI_PRIZE_AWARDED = "multi_prize_awarded";
    static constexpr const char* TRAVEL_TO_WORLD = "travel_to_world";
    static constexpr const char* AR_GAME_OVER_STATS = "ar_game_over_stats";
    static constexpr const char* AR_GAME_STARTED = "ar_game_started";
    static constexpr const char* AR_PRESSED = "ar_pressed";
    static constexpr const char* AR_NEXT_OPTION = "ar_next_option";
    static constexpr const char* AR_LOST_CONNECTION = "ar_lost_connection";
    static constexpr const char* USERNAME_CHANGED = "username_changed";
    static constexpr const char* SETTINGS_PRESSED = "settings_pressed";
    static constexpr const char* VIDEO_FOR_COINS = "video_for_coins";
    static constexpr const char* GATCHA_SPIN = "gatcha_spin";
    static constexpr const char* GATCHA_RESPIN = "gatcha_respin";
};

} // namespace Core::Analytics
