#!/usr/bin/env python3
"""Checks the packaged content sources under content/.

Loads every server document under documents/ and the ring-model layout under
templates/, checks the document envelopes and the key names and kinds of every
document, checks that the levels, their order, the chunk pools and the palettes
fit together and are playable, and that the levels get harder in play order.
Prints one line per level and exits with status 1 when anything is wrong.

Standard library only:  python3 content/check_content.py [content folder]
"""

import json
import math
import re
import sys
from pathlib import Path

# ---------------------------------------------------------------------------
# Limits of playable content

RING_SPACING = 0.3          # vertical distance between two rings
REFERENCE_TURN = 3.0        # seconds per turn that weighs 1 in the difficulty measure
MIN_TURN = 1.5              # fastest ring turn the ball can be timed against (seconds per turn)
MAX_TURN = 6.0              # slowest ring turn that still reads as turning
MIN_BREAKABLE_WINDOW = 0.35  # seconds the breakable arc of a ring takes to pass under the ball
MIN_POOL_SIZE = 6           # chunks per pool, for variety
MIN_LEVELS = 30
MIN_PALETTES = 6            # besides the colour-blind palette
MIN_COLOUR_CONTRAST = 1.5   # contrast ratio between the breakable and the solid colour
LEVEL_CATEGORY = "spiral"
PATTERN_CATEGORY = "pattern"
COLOR_BLIND_CLIENT_ID = "ColorBlind"
SETTINGS_ID = "settings"
DIFFICULTY_NAMES = {0: "easy", 1: "medium", 2: "hard"}

INT32_MIN, INT32_MAX = -2 ** 31, 2 ** 31 - 1
INT64_MIN, INT64_MAX = -2 ** 63, 2 ** 63 - 1
HEX_COLOUR = re.compile(r"^[0-9a-fA-F]{6}$")

# ---------------------------------------------------------------------------
# Document shapes: key -> kind. Kinds: "string", "bool", "int" (32-bit),
# "int64", "float", Arr(kind), Obj({...}, optional keys).


class Arr:
    def __init__(self, item):
        self.item = item


class Obj:
    def __init__(self, fields, optional=()):
        self.fields = fields
        self.optional = set(optional)


ENVELOPE = {
    "object_id": "string",
    "object_type": "string",
    "deleted_on": "int64",
    "created_on": "int64",
    "updated_on": "int64",
}


def document(fields, optional=()):
    merged = dict(ENVELOPE)
    merged.update(fields)
    return Obj(merged, optional)


AD_SETTINGS = Obj({
    "bannerCountUpTime": "int64",
    "interstitialGlobalCoolDown": "int64",
    "rewardAdInterstitialCooldown": "int64",
    "firstTimeInterstitialStartDelay": "int64",
    "interstitialStartDelay": "int64",
    "interstitialLocationSettings": Arr(Obj({"location": "string", "canShow": "bool", "cooldown": "int64"})),
})

UA_RULE = Obj({"Y": "int", "X": "int"})
ASPECT = Obj({"orthographicSize": "float", "projection": "float"})

SETTINGS = document({
    "gameID": "string",
    "abGroup": "string",
    "pushNotificationInfos": Arr(Obj({"timeInMilliSeconds": "int64", "title": "string", "message": "string"})),
    "inProgressPushNotificationInfos": Arr(Obj({"timeInMilliSeconds": "int64", "title": "string", "message": "string"})),
    "crossPromotionGlobalSettings": Obj({
        "maxAdDownloadTime": "int64", "imageBackupDisplayTime": "int64", "videoCacheExpireTime": "int64",
        "noAdsGivesBootAds": "bool"}),
    "links": Obj({
        "appstoreAmazonURL": "string", "appstoreIOSURL": "string", "appstoreAndroidURL": "string",
        "appstoreURL": "string", "shareLink": "string"}),
    "ratingsSettings": Obj({
        "ratingReviewThreshold": "int", "ratingSessionSinceUpdate": "int", "ratingSessionsSinceNotNow": "int",
        "ratingTimesHighScoreBeaten": "int", "ratingChallenges": "int", "nativeRating": "bool",
        "tryShowNativeReviewFirst": "bool"}),
    "xpSystemSettings": Obj({
        "customiseSettings": Arr(Obj({"customiseCategories": "string", "customiseCategoriesLocalisationName": "string"})),
        "xpLevelSettings": Arr(Obj({
            "levelNumber": "int", "xpToComplete": "int", "unlockClientIDOverride": "string",
            "categoryChance": Arr(Obj({"category": "string", "percentage": "int"})),
            "currencyUnlocks": Obj({"values": Arr("int")})})),
        "xpBarMaxWaitTime": "float",
        "xpSystemOn": "bool",
        "xpBarValueToGivePerFrame": "float",
        "xpDoubleButtonShowPercentage": "float",
        "xpModifier": "float",
        "delayLaterButtonForXLevels": "int",
        "forceFTUEAfterXLevels": "int",
        "xpGiveAways": Obj({"rateUs": "string", "giveAwayID": "string"}),
        "twoStageUnlockReroll": "bool",
        "watchVideoToEquip": "bool",
        "groupIDsToExcludeFromRewardSequence": Arr("string"),
        "groupIDsToExcludeFromCustomisationScreen": Arr("string"),
        "videoForLevelUpXPRange": "int",
        "giveXpForever": "bool",
        "giveRemainingXpAfterLevelUp": "bool"}),
    "mutationHistorySettings": Obj({"defaultTimeOut": "int", "defaultPositiveMutationsCount": "int"}),
    "slowDeviceCheckSettings": Obj({"slowDeviceFrameThreshold": "int", "slowDeviceFrameCountTest": "int"}),
    "analyticsSampling": Obj({
        "grovikMandatoryEvents": Arr("string"),
        "samplingLists": Arr(Obj({"isWhiteList": "bool", "providers": Arr("string"), "events": Arr("string")}))}),
    "userAdquisitionEventsSettings": Obj({
        "YAdsClickedInXMilliseconds": UA_RULE, "YRewardAdsWatchedInXMilliseconds": UA_RULE,
        "YPlayableAdsWatchedInXMilliseconds": UA_RULE, "YInterAdsWatchedInXMilliseconds": UA_RULE,
        "YAdsWatchedInXMilliseconds": UA_RULE, "YTimeSpentInXMilliseconds": UA_RULE,
        "YSessionsInXMilliseconds": UA_RULE}),
    "gdpr": Obj({
        "enabled": "bool", "allowNoConsent": "bool", "euCountries": Arr("string"), "useAltText": "bool",
        "nativeRating": "bool", "useOneTapGDPRPopUp": "bool", "showGDPRReminderEveryX": "int",
        "isReminderLocationTopOfScreen": "bool", "isReminderLocationMiddleOfScreen": "bool",
        "isGDPRReminderAutoClose": "bool", "gdprAutoCloseTimer": "float",
        "interstitialGlobalCoolDownNoConsentMultiplier": "float", "privacyPolicyLink": "string"}),
    "saveDataManagerSettings": Obj({"sendDataToServer": "bool"}),
    "questSettings": Obj({"shouldQuestsBeRandom": "bool"}),
    "imageCacheTimeout": "int64",
    "adsPlacementProviders": Obj({"interstitial": "string", "playable": "string", "reward": "string",
                                  "banner": "string"}),
    "serverProcessingWaitTime": "int64",
    "adSettings": AD_SETTINGS,
    "adSettingsAndroid": AD_SETTINGS,
    "onboardingLevelSkipSettings": Obj({
        "startLevelNumber": "int", "finishLevelNumber": "int",
        "skipSettings": Arr(Obj({"failCount": "int", "levelsToSkip": "int"}))}),
    "paletteGameSettings": Obj({"changePaletteEveryXLevels": "int"}),
    "levelSettings": Obj({
        "numberOfOneLastChancePerLevel": "int", "excessLevelsNumHoops": "int", "excessLevelsNumHoopsSpiral": "int"}),
    "gameplaySettings": Obj({
        "ringSettings": Obj({"firstRingFullySmashable": "bool", "firstRingRotateDuration": "float"}),
        "shieldSettings": Obj({"disappearDelay": "int", "appearDelay": "int", "shieldBreaksRing": "bool",
                               "shieldButtonAlwaysOn": "bool"}),
        "scoreSettings": Obj({"levelMultiplier": "float"}),
        "shieldPersists": "bool",
        "oneLastChanceText": "string",
        "ballFacePersists": "bool",
        "firstShieldFree": "bool",
        "tryShowFreeTrialOnOneLastChance": "bool",
        "showCameraFaceButton": "bool",
        "levelsCompleteBeforeCameraButtonFTUE": "int",
        "autoShieldTimes": Obj({"fillTime": "int64", "emptyTime": "int64", "emptyDelay": "int64",
                                "invisibleTime": "int64"}),
        "ballSmashSpeed": "float",
        "ballSameColorAsSmashable": "bool",
        "godHandDelay": "int64"}),
    "cameraSettings": Obj({
        "cameraOffsetZ": "float", "cameraOffsetY": "float", "orthographic": "bool", "polePosY": "float",
        "cameraAngle": "float", "wideScreen": ASPECT, "standardScreen": ASPECT, "longScreen": ASPECT}),
}, optional=("adsPlacementProviders",))  # the ads manager has its own provider choice without this block

LEVEL = document({
    "max_hoops": "int",
    "weight_easy": "float",
    "weight_medium": "float",
    "weight_hard": "float",
    "seed": "int",
    "chunkOverride": "bool",
    "override_client_ids": Arr("string"),
    "chance_pattern": "float",
    "category_id": "string",
})

HOOP = Obj({"smashable_area_size": "int", "rotation_interval": "float", "clockwise": "bool"})

LEVEL_CHUNK = document({
    "hoops": Arr(HOOP),
    "difficulty": "int",
    "name": "string",
    "category_id": "string",
    "level_category_id": "string",
})

LEVEL_ORDER = document({"ordered_level_ids": Arr("string"), "category_id": "string"})

PALETTE = document({
    "palette_type": "string",
    "client_id": "string",
    "background": "string",
    "pole": "string",
    "smashable": "string",
    "solid": "string",
})

PALETTE_ORDER = document({"ordered_palette_ids": Arr("string")})

# Economy documents. Keys a document may leave out keep the client's default.
PURCHASE_RULE = Obj({"product_code": "string", "multiplier": "int", "quantity": "int"})

CURRENCY = document({
    "purchase_rules": Arr(PURCHASE_RULE),
    "name": "string",
    "plural": "string",
    "code": "string",
    "gifted_at_registration": "int",
    "image_url": "string",
}, optional=("purchase_rules", "image_url"))

INVENTORY_CATEGORY = document({"name": "string", "code": "string"})

INVENTORY_GROUP = document({"name": "string", "description": "string", "code": "string", "image_url": "string"},
                           optional=("image_url",))

ITEM_RARITY = document({"name": "string", "description": "string", "code": "string", "weight": "float",
                        "payback": "int"})

INVENTORY_ITEM = document({
    "name": "string",
    "description": "string",
    "consumable": "bool",
    "client_id": "string",
    "item_category_id": "string",
    "inventory_group_id": "string",
    "image_url": "string",
    "code": "string",
    "purchase_rules": Arr(PURCHASE_RULE),
    "max_quantity": "int",
    "item_rarity_id": "string",
}, optional=("description", "image_url", "purchase_rules", "max_quantity"))

PRODUCT_CATEGORY = document({"name": "string", "code": "string"})

PRODUCT = document({
    "client_id": "string",
    "requires_store_receipt": "bool",
    "consumable": "bool",
    "active": "bool",
    "code": "string",
    "name": "string",
    "image_url": "string",
    "currencyCode": "string",
    "priceCountry": "string",
    "description": "string",
    "description_2": "string",
    "description_3": "string",
    "category_id": "string",
    "sub_category": "string",
    "product_type": "string",
    "order": "int",
    "costs": Arr(Obj({"value": "int", "related_object_type": "string", "related_code": "string", "id": "string"},
                     optional=("id",))),
    "side_effects": Arr(Obj({"quantity": "int", "related_object_type": "string", "related_code": "string",
                             "related_object_id": "string"}, optional=("related_object_id",))),
    "extra_data": Obj({
        "cost_url": "string", "cost_facebook_share": "bool", "cost_facebook_invite": "bool",
        "cost_facebook_like": "bool", "cost_twitter_follow": "bool", "cost_challenge_count": "int",
        "cost_point_count": "int", "cost_star_count": "int", "rewardVideoRequirement": "int",
        "levelUnlockRequirement": "int"},
        optional=("cost_url", "cost_facebook_share", "cost_facebook_invite", "cost_facebook_like",
                  "cost_twitter_follow", "cost_challenge_count", "cost_point_count", "cost_star_count",
                  "rewardVideoRequirement", "levelUnlockRequirement")),
    "descriptions": Obj({
        "description_1": "string", "description_2": "string", "description_3": "string", "description_4": "string",
        "banner_text_1": "string", "banner_text_2": "string", "rosette_text_1": "string", "rosette_text_2": "string"},
        optional=("description_1", "description_2", "description_3", "description_4", "banner_text_1",
                  "banner_text_2", "rosette_text_1", "rosette_text_2")),
    "show_in_shop": "bool",
}, optional=("image_url", "currencyCode", "priceCountry", "description", "description_2", "description_3",
             "sub_category", "product_type", "extra_data", "descriptions"))

VALUE_OBJECTIVE = Obj({"description": "string", "generated_id": "string", "objective": "string",
                       "comparator": "string", "value": "int", "accumulates": "bool"})
QUEST_REWARD = Obj({"bonus": "int", "value": "int", "resource_code": "string", "resource_object_type": "string"})
QUEST = document({
    "description": "string",
    "category_id": "string",
    "quest_type": "string",
    "client_id": "string",
    "status": "string",
    "sub_quests": Arr(Obj({"description": "string", "generated_id": "string",
                           "value_objectives": Arr(VALUE_OBJECTIVE)})),
    "rewards": Arr(QUEST_REWARD),
    "unique_id": "string",
}, optional=("category_id", "quest_type", "client_id", "status", "rewards"))
QUEST_ORDER = document({"ordered_quest_ids": Arr("string")})

SHAPES = {
    "game": SETTINGS,
    "currency": CURRENCY,
    "inventory_item_category": INVENTORY_CATEGORY,
    "inventory_group": INVENTORY_GROUP,
    "item_rarity": ITEM_RARITY,
    "inventory_item": INVENTORY_ITEM,
    "product_category": PRODUCT_CATEGORY,
    "product": PRODUCT,
    "zorblit_level": LEVEL,
    "zorblit_level_chunk": LEVEL_CHUNK,
    "level_order": LEVEL_ORDER,
    "palette": PALETTE,
    "palette_order": PALETTE_ORDER,
    "quest": QUEST,
    "quest_order": QUEST_ORDER,
}


# ---------------------------------------------------------------------------

class Report:
    def __init__(self):
        self.errors = []
        self.notes = []

    def error(self, where, message):
        self.errors.append("%s: %s" % (where, message))


def strict_json(text):
    """Decodes JSON as the game's reader types it; rejects what it would read otherwise."""
    def pairs(items):
        table = {}
        for key, value in items:
            if key in table:
                raise ValueError("duplicate key %r" % key)
            table[key] = value
        return table

    def number_with_point(token):
        if "e" in token or "E" in token:
            raise ValueError("number %s has an exponent; write it out with a decimal point" % token)
        return float(token)

    def no_constant(token):
        raise ValueError("%s is not JSON" % token)

    return json.loads(text, object_pairs_hook=pairs, parse_float=number_with_point, parse_constant=no_constant)


def check_kind(report, kind, value, where):
    """Checks one value against its kind, recursively."""
    if value is None:
        report.error(where, "null keeps the client default; write the value")
        return
    if isinstance(kind, Obj):
        if not isinstance(value, dict):
            report.error(where, "expected an object, found %s" % type(value).__name__)
            return
        for key in value:
            if key not in kind.fields:
                report.error(where, "unknown key %r" % key)
        for key, sub in kind.fields.items():
            if key in value:
                check_kind(report, sub, value[key], "%s.%s" % (where, key))
            elif key not in kind.optional:
                report.error(where, "missing key %r" % key)
        return
    if isinstance(kind, Arr):
        if not isinstance(value, list):
            report.error(where, "expected an array, found %s" % type(value).__name__)
            return
        for i, item in enumerate(value):
            check_kind(report, kind.item, item, "%s[%d]" % (where, i))
        return
    is_int = isinstance(value, int) and not isinstance(value, bool)
    if kind == "string":
        ok = isinstance(value, str)
    elif kind == "bool":
        ok = isinstance(value, bool)
    elif kind == "int":
        ok = is_int and INT32_MIN <= value <= INT32_MAX
    elif kind == "int64":
        ok = is_int and INT64_MIN <= value <= INT64_MAX
    elif kind == "float":
        # an integer beyond 32 bits arrives as a 64-bit integer, which a float member drops
        ok = (is_int and INT32_MIN <= value <= INT32_MAX) or (isinstance(value, float) and math.isfinite(value))
    else:
        raise AssertionError(kind)
    if not ok:
        report.error(where, "expected %s, found %r" % (kind, value))


def load_documents(report, docs_dir):
    documents = []
    files = sorted(docs_dir.glob("*.json"))
    if not files:
        report.error(str(docs_dir), "no document files")
    for path in files:
        try:
            content = strict_json(path.read_text(encoding="utf-8"))
        except (ValueError, UnicodeDecodeError) as failure:
            report.error(path.name, "unreadable: %s" % failure)
            continue
        if not isinstance(content, list):
            report.error(path.name, "a document file holds one JSON array of documents")
            continue
        for i, doc in enumerate(content):
            where = "%s[%d]" % (path.name, i)
            if not isinstance(doc, dict):
                report.error(where, "a document is a JSON object")
                continue
            documents.append((where, doc))
    return documents


def check_envelopes(report, documents):
    """Envelope and shape of every document; answers the documents by id."""
    by_id = {}
    for where, doc in documents:
        oid = doc.get("object_id")
        if isinstance(oid, str) and oid:
            where = "%s %s" % (where, oid)
        otype = doc.get("object_type")
        shape = SHAPES.get(otype)
        if shape is None:
            report.error(where, "object_type %r is not one this content authors" % (otype,))
            continue
        check_kind(report, shape, doc, where)
        if not isinstance(oid, str) or not oid or oid != oid.strip():
            report.error(where, "object_id must be a non-empty text without surrounding spaces")
            continue
        if oid in by_id:
            report.error(where, "object_id already used by %s" % by_id[oid][0])
            continue
        created, updated, deleted = doc.get("created_on"), doc.get("updated_on"), doc.get("deleted_on")
        if isinstance(created, int) and isinstance(updated, int):
            if created <= 0:
                report.error(where, "created_on must be an epoch time in milliseconds")
            if updated < created:
                report.error(where, "updated_on is before created_on")
            if created < 10 ** 12:
                report.error(where, "created_on looks like seconds, times are milliseconds")
        if deleted != 0:
            report.error(where, "a packaged document is live: deleted_on must be 0")
        by_id[oid] = (where, doc)
    return by_id


def of_type(by_id, otype):
    return [(where, doc) for where, doc in by_id.values() if doc.get("object_type") == otype]


# ---------------------------------------------------------------------------
# Ring models

def load_models(report, path):
    """Answers {size: breakable fraction} from the ring-model layout."""
    try:
        layout = strict_json(path.read_text(encoding="utf-8"))
    except (OSError, ValueError) as failure:
        report.error(path.name, "unreadable: %s" % failure)
        return {}
    segments = layout.get("segments") if isinstance(layout, dict) else None
    models = layout.get("models") if isinstance(layout, dict) else None
    if not isinstance(segments, int) or segments < 2 or not isinstance(models, list) or not models:
        report.error(path.name, "needs 'segments' (2 or more) and a non-empty 'models' list")
        return {}
    fractions = {}
    for i, model in enumerate(models):
        where = "%s models[%d]" % (path.name, i)
        size = model.get("smashable_area_size") if isinstance(model, dict) else None
        breakable = model.get("breakable") if isinstance(model, dict) else None
        if size != i + 1:
            report.error(where, "models are listed by size 1, 2, 3, ... without gaps")
            continue
        if not isinstance(breakable, int) or not 1 <= breakable <= segments:
            report.error(where, "a ring needs 1 to %d breakable segments" % segments)
            continue
        fractions[size] = breakable / segments
    if fractions and fractions.get(1) != 1.0:
        report.error(path.name, "size 1 (template 0) also serves as the fully breakable first ring")
    previous = None
    for size in sorted(fractions):
        if previous is not None and fractions[size] > previous:
            report.error(path.name, "size %d opens more than size %d; sizes go from wide to narrow" % (size, size - 1))
        previous = fractions[size]
    return fractions


# ---------------------------------------------------------------------------
# Chunks, difficulty measure

def ring_score(fractions, hoop):
    return (1.0 - fractions[hoop["smashable_area_size"]]) * REFERENCE_TURN / hoop["rotation_interval"]


def spin(hoop):
    return hoop["rotation_interval"] if hoop["clockwise"] else -hoop["rotation_interval"]


def spiral_runs(hoops):
    """Lengths of the runs of consecutive hoops that share one spin time (one spiral each)."""
    runs = []
    for i, hoop in enumerate(hoops):
        if i > 0 and spin(hoop) == spin(hoops[i - 1]):
            runs[-1] += 1
        else:
            runs.append(1)
    return runs


def chunk_score(fractions, hoops):
    """Sum of the ring scores; the first ring of every spiral run counts twice, because the
    ball meets it at an angle that no earlier ring lined up."""
    total = 0.0
    for i, hoop in enumerate(hoops):
        score = ring_score(fractions, hoop)
        total += score
        if i == 0 or spin(hoop) != spin(hoops[i - 1]):
            total += score
    return total


def check_chunks(report, chunks, fractions):
    """Answers the good chunks by id and the six pools {(difficulty, patterned): [chunk]}."""
    good = {}
    names = {}
    for where, chunk in chunks:
        ok = True
        name = chunk.get("name")
        if not isinstance(name, str) or not name:
            report.error(where, "a chunk needs a name: the pools are sorted by it")
            ok = False
        elif name in names:
            report.error(where, "name %r also names %s: equal names have no defined pool order, so one seed "
                         "could build two different levels" % (name, names[name]))
            ok = False
        else:
            names[name] = where
        if chunk.get("level_category_id") != LEVEL_CATEGORY:
            report.error(where, "level_category_id must be %r or the level request never finds it" % LEVEL_CATEGORY)
            ok = False
        if chunk.get("difficulty") not in DIFFICULTY_NAMES:
            report.error(where, "difficulty must be 0, 1 or 2; other values put the chunk in no pool")
            ok = False
        patterned = chunk.get("category_id") == PATTERN_CATEGORY
        if not patterned and chunk.get("category_id") != "random":
            report.error(where, "category_id is %r (patterned) or 'random'" % PATTERN_CATEGORY)
            ok = False
        hoops = chunk.get("hoops")
        if not isinstance(hoops, list) or not hoops:
            report.error(where, "a chunk without hoops stops the level builder")
            continue
        for i, hoop in enumerate(hoops):
            hw = "%s hoops[%d]" % (where, i)
            if not isinstance(hoop, dict):
                ok = False
                continue
            size, turn = hoop.get("smashable_area_size"), hoop.get("rotation_interval")
            if not isinstance(turn, (int, float)) or isinstance(turn, bool) or not isinstance(hoop.get("clockwise"), bool):
                ok = False
                continue
            if size not in fractions:
                report.error(hw, "smashable_area_size %r has no ring model (1 to %d)" % (size, len(fractions)))
                ok = False
                continue
            if not MIN_TURN <= turn <= MAX_TURN:
                report.error(hw, "rotation_interval %s s is outside %s to %s s per turn" % (turn, MIN_TURN, MAX_TURN))
                ok = False
                continue
            window = fractions[size] * turn
            if window < MIN_BREAKABLE_WINDOW:
                report.error(hw, "the breakable arc passes under the ball in %.2f s, below %.2f s"
                             % (window, MIN_BREAKABLE_WINDOW))
                ok = False
        if not ok:
            continue
        runs = spiral_runs(hoops)
        if patterned and len(runs) != 1:
            report.error(where, "a patterned chunk is one spiral: every hoop needs the same turn and direction")
            continue
        if min(runs) < 2:
            report.error(where, "every spiral run needs 2 or more rings; runs are %s" % runs)
            continue
        good[chunk["object_id"]] = chunk
    pools = {(d, p): [] for d in DIFFICULTY_NAMES for p in (False, True)}
    for chunk in sorted(good.values(), key=lambda c: c["name"]):
        pools[(chunk["difficulty"], chunk["category_id"] == PATTERN_CATEGORY)].append(chunk)
    for (difficulty, patterned), pool in sorted(pools.items()):
        label = "%s %s pool" % (DIFFICULTY_NAMES[difficulty], "patterned" if patterned else "random")
        if len(pool) < MIN_POOL_SIZE:
            report.error(label, "%d chunks, needs %d or more for variety" % (len(pool), MIN_POOL_SIZE))
    return good, pools


def pick_chances(pools, difficulty, pattern_chance):
    """Chance of every chunk for one pick of the given difficulty, as the level manager picks."""
    patterned, rand = pools[(difficulty, True)], pools[(difficulty, False)]
    chances = {}
    missing = 0.0
    p_pattern = min(max(pattern_chance, 0.0), 1.0)
    first = patterned if patterned else rand
    for chunk in first:
        chances[chunk["object_id"]] = chances.get(chunk["object_id"], 0.0) + p_pattern / len(first)
    if not first:
        missing += p_pattern
    for chunk in rand:
        chances[chunk["object_id"]] = chances.get(chunk["object_id"], 0.0) + (1.0 - p_pattern) / len(rand)
    if not rand:
        missing += 1.0 - p_pattern
    return chances, missing


def random_level_chances(pools, weights, pattern_chance):
    """Chance of every chunk for one pick of a random level, with the level builder's fall-back to
    a hard chunk (pattern chance 1) when the pick yields nothing."""
    total = sum(weights)
    shares = [w / total for w in weights] if total > 0 else [0.0, 0.0, 1.0]
    chances = {}
    missing = 0.0
    for difficulty, share in enumerate(shares):
        if share <= 0:
            continue
        picked, lost = pick_chances(pools, difficulty, pattern_chance)
        for cid, p in picked.items():
            chances[cid] = chances.get(cid, 0.0) + share * p
        missing += share * lost
    if missing > 0:
        fallback, _ = pick_chances(pools, 2, 1.0)
        for cid, p in fallback.items():
            chances[cid] = chances.get(cid, 0.0) + missing * p
    return chances


def expected_score_per_ring(chances, chunks, fractions):
    score = sum(p * chunk_score(fractions, chunks[cid]["hoops"]) for cid, p in chances.items())
    rings = sum(p * len(chunks[cid]["hoops"]) for cid, p in chances.items())
    return score / rings if rings else 0.0


# ---------------------------------------------------------------------------
# Settings

def game_block(settings, *path):
    block = settings
    for key in path:
        block = block.get(key) if isinstance(block, dict) else None
    return block


def check_settings(report, by_id, fractions):
    entry = by_id.get(SETTINGS_ID)
    if entry is None:
        report.error("settings", "no document with object_id %r" % SETTINGS_ID)
        return None
    where, settings = entry
    if settings.get("object_type") != "game":
        report.error(where, "the settings document is built as object_type 'game'")
        return None
    if len(of_type(by_id, "game")) != 1:
        report.error(where, "exactly one settings document")

    def number(*path):
        value = game_block(settings, *path)
        return value if isinstance(value, (int, float)) and not isinstance(value, bool) else None

    speed = number("gameplaySettings", "ballSmashSpeed")
    if speed is None or speed <= 0:
        report.error(where, "gameplaySettings.ballSmashSpeed must be above 0: the spiral angles divide by it")
    delay = number("gameplaySettings", "godHandDelay")
    if delay is not None and delay < 0:
        report.error(where, "gameplaySettings.godHandDelay is a wait in milliseconds, 0 or more")
    if game_block(settings, "gameplaySettings", "ringSettings", "firstRingFullySmashable") is True:
        turn = number("gameplaySettings", "ringSettings", "firstRingRotateDuration")
        if turn is None or not MIN_TURN <= turn <= MAX_TURN:
            report.error(where, "ringSettings.firstRingRotateDuration must be %s to %s s per turn" % (MIN_TURN, MAX_TURN))
        if fractions and fractions.get(1) != 1.0:
            report.error(where, "the fully breakable first ring needs a fully breakable size-1 model")
    endless = number("levelSettings", "excessLevelsNumHoopsSpiral")
    if endless is None or endless < 1:
        report.error(where, "levelSettings.excessLevelsNumHoopsSpiral must be 1 or more")
    every = number("paletteGameSettings", "changePaletteEveryXLevels")
    if every is None or every < 1:
        report.error(where, "paletteGameSettings.changePaletteEveryXLevels must be 1 or more")
    for aspect in ("wideScreen", "standardScreen", "longScreen"):
        size = number("cameraSettings", aspect, "orthographicSize")
        if size is None or size <= 0:
            report.error(where, "cameraSettings.%s.orthographicSize must be above 0" % aspect)
    for i, info in enumerate(game_block(settings, "pushNotificationInfos") or []):
        if isinstance(info, dict) and not (isinstance(info.get("timeInMilliSeconds"), int) and info["timeInMilliSeconds"] > 0):
            report.error(where, "pushNotificationInfos[%d].timeInMilliSeconds must be a delay above 0" % i)
    for code in game_block(settings, "gdpr", "euCountries") or []:
        if not (isinstance(code, str) and re.fullmatch(r"[A-Z]{2}", code)):
            report.error(where, "gdpr.euCountries holds two-letter upper-case country codes, not %r" % (code,))
    return settings


# ---------------------------------------------------------------------------
# Levels

def check_levels(report, by_id, chunks, pools, fractions):
    """Checks the levels and their order; answers [(index, level, kind, rings, difficulty, detail)]."""
    levels = {doc["object_id"]: (where, doc) for where, doc in of_type(by_id, "zorblit_level")}
    orders = [(w, d) for w, d in of_type(by_id, "level_order") if d.get("category_id") == LEVEL_CATEGORY]
    if len(orders) != 1:
        report.error("level order", "exactly one level_order of category %r, found %d" % (LEVEL_CATEGORY, len(orders)))
        return []
    order_where, order = orders[0]
    ids = order.get("ordered_level_ids") or []
    if len(ids) != len(set(ids)):
        report.error(order_where, "a level id is listed twice")
    missing = [i for i in ids if i not in levels]
    if missing:
        report.error(order_where, "lists ids that are no level: %s" % ", ".join(missing))
    unlisted = sorted(set(levels) - set(ids))
    if unlisted:
        report.error(order_where, "leaves out levels: %s" % ", ".join(unlisted))
    if len(ids) != len(levels):
        report.error(order_where, "the level list has one entry per level hit: %d ids for %d levels"
                     % (len(ids), len(levels)))
    if len(levels) < MIN_LEVELS:
        report.error(order_where, "%d levels, needs %d or more" % (len(levels), MIN_LEVELS))

    rows = []
    for index, oid in enumerate(ids):
        if oid not in levels:
            continue
        where, level = levels[oid]
        if level.get("category_id") != LEVEL_CATEGORY:
            report.error(where, "category_id must be %r or the level request never finds it" % LEVEL_CATEGORY)
            continue
        override = level.get("override_client_ids") or []
        if level.get("chunkOverride") is not bool(override):
            report.error(where, "chunkOverride says %s but the level %s a chunk list"
                         % (level.get("chunkOverride"), "has" if override else "has no"))
        hoops = level.get("max_hoops")
        if override:
            absent = [c for c in override if c not in by_id]
            unusable = [c for c in override if c in by_id and c not in chunks]
            if absent:
                report.error(where, "chunks that do not exist: %s" % ", ".join(absent))
            if unusable:
                report.error(where, "chunks that failed their checks: %s" % ", ".join(unusable))
            if absent or unusable:
                continue
            rings = sum(len(chunks[c]["hoops"]) for c in override)
            if hoops != rings:
                report.error(where, "max_hoops %s should say the %d rings its chunks hold" % (hoops, rings))
            difficulty = sum(chunk_score(fractions, chunks[c]["hoops"]) for c in override)
            all_hoops = [h for c in override for h in chunks[c]["hoops"]]
            sizes = [h["smashable_area_size"] for h in all_hoops]
            turns = [h["rotation_interval"] for h in all_hoops]
            detail = "chunks %2d  sizes %d-%d  turns %.1f-%.1f s" % (len(override), min(sizes), max(sizes),
                                                                  min(turns), max(turns))
            rows.append((index, oid, "override", rings, difficulty, detail))
        else:
            weights = [level.get(k) for k in ("weight_easy", "weight_medium", "weight_hard")]
            chance = level.get("chance_pattern")
            if not all(isinstance(w, (int, float)) and not isinstance(w, bool) for w in weights) \
                    or not isinstance(chance, (int, float)) or isinstance(chance, bool):
                continue
            if any(w < 0 for w in weights):
                report.error(where, "chunk weights are 0 or more")
                continue
            if not 0 <= chance <= 1:
                report.error(where, "chance_pattern is a probability from 0 to 1")
                continue
            if not isinstance(hoops, int) or hoops < 1:
                report.error(where, "a random level needs max_hoops of 1 or more")
                continue
            for difficulty_level, weight in enumerate(weights):
                if weight > 0 and not (pools[(difficulty_level, True)] or pools[(difficulty_level, False)]):
                    report.error(where, "draws %s chunks but that pool is empty" % DIFFICULTY_NAMES[difficulty_level])
            chances = random_level_chances(pools, weights, chance)
            difficulty = hoops * expected_score_per_ring(chances, chunks, fractions)
            detail = "weights e%.2f m%.2f h%.2f  pattern %.2f" % (weights[0], weights[1], weights[2], chance)
            rows.append((index, oid, "random", hoops, difficulty, detail))
    return rows


def check_progression(report, rows):
    for previous, current in zip(rows, rows[1:]):
        if current[4] <= previous[4]:
            report.error("level %d %s" % (current[0] + 1, current[1]),
                         "difficulty %.2f does not rise above level %d's %.2f"
                         % (current[4], previous[0] + 1, previous[4]))


# ---------------------------------------------------------------------------
# Palettes

def luminance(hex_colour):
    def channel(c):
        c = c / 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def check_palettes(report, by_id):
    palettes = {doc["object_id"]: (where, doc) for where, doc in of_type(by_id, "palette")}
    orders = of_type(by_id, "palette_order")
    good = 0
    for oid, (where, palette) in palettes.items():
        colours = [palette.get(k) for k in ("background", "pole", "smashable", "solid")]
        if not all(isinstance(c, str) and HEX_COLOUR.match(c) for c in colours):
            report.error(where, "colours are six hexadecimal digits without '#'")
            continue
        ratio = contrast(palette["smashable"], palette["solid"])
        if ratio < MIN_COLOUR_CONTRAST:
            report.error(where, "breakable and solid colours are too alike (contrast %.2f, needs %.2f)"
                         % (ratio, MIN_COLOUR_CONTRAST))
            continue
        if palette.get("client_id") != COLOR_BLIND_CLIENT_ID:
            good += 1
    if good < MIN_PALETTES:
        report.error("palettes", "%d palettes besides the colour-blind one, needs %d or more" % (good, MIN_PALETTES))
    blind = [oid for oid, (_, p) in palettes.items() if p.get("client_id") == COLOR_BLIND_CLIENT_ID]
    if len(blind) != 1:
        report.error("palettes", "exactly one palette with client_id %r, found %d" % (COLOR_BLIND_CLIENT_ID, len(blind)))
    if len(orders) != 1:
        report.error("palette order", "exactly one palette_order, found %d" % len(orders))
        return len(palettes)
    where, order = orders[0]
    ids = order.get("ordered_palette_ids") or []
    if len(ids) != len(set(ids)):
        report.error(where, "a palette id is listed twice")
    if [i for i in ids if i not in palettes]:
        report.error(where, "lists ids that are no palette: %s" % ", ".join(i for i in ids if i not in palettes))
    if set(palettes) - set(ids):
        # the palette manager takes only the palettes the order lists, the colour-blind one included
        report.error(where, "leaves out palettes: %s" % ", ".join(sorted(set(palettes) - set(ids))))
    return len(palettes)


# ---------------------------------------------------------------------------

COIN = "coin"
BALLS = "balls"


def check_economy(report, by_id):
    """Codes are unique per kind, the game's currency and categories exist, rarities can be
    drawn, and items and products name documents that exist. Answers a summary line."""
    def codes(otype):
        found = {}
        for where, doc in of_type(by_id, otype):
            code = doc.get("code")
            if not isinstance(code, str) or not code:
                report.error(where, "needs a non-empty code")
            elif code in found:
                report.error(where, "code %r already used by %s" % (code, found[code]))
            else:
                found[code] = where
        return found

    currencies = codes("currency")
    categories = codes("inventory_item_category")
    codes("inventory_group")
    rarities = codes("item_rarity")
    items = codes("inventory_item")
    codes("product")
    product_categories = codes("product_category")
    if COIN not in currencies:
        report.error("currencies", "the game's soft currency %r is missing" % COIN)
    if BALLS not in categories:
        report.error("inventory categories", "the ball category %r is missing" % BALLS)
    if BALLS not in product_categories:
        report.error("product categories", "the ball category %r is missing" % BALLS)
    weights = [doc.get("weight") for _, doc in of_type(by_id, "item_rarity")]
    for where, doc in of_type(by_id, "item_rarity"):
        weight = doc.get("weight")
        if isinstance(weight, (int, float)) and weight <= 0:
            report.error(where, "a rarity's weight must be above 0 to be drawn")
    if not weights:
        report.error("rarities", "no rarity: the reward draw has nothing to weigh")

    def names(where, doc, key, otype):
        oid = doc.get(key)
        if isinstance(oid, str) and (oid not in by_id or by_id[oid][1].get("object_type") != otype):
            report.error(where, "%s %r names no %s" % (key, oid, otype))

    for where, doc in of_type(by_id, "inventory_item"):
        names(where, doc, "item_category_id", "inventory_item_category")
        names(where, doc, "inventory_group_id", "inventory_group")
        names(where, doc, "item_rarity_id", "item_rarity")
    for where, doc in of_type(by_id, "product"):
        names(where, doc, "category_id", "product_category")
        costs = doc.get("costs") or []
        # A ball skin is unlocked by rewarded videos or a mission, or is the default ball.
        is_skin = doc.get("category_id") in by_id and by_id[doc["category_id"]][1].get("code") == BALLS
        if not costs and not doc.get("requires_store_receipt") and not is_skin:
            report.error(where, "a soft-currency product needs a cost")
        for cost in costs:
            if isinstance(cost, dict) and cost.get("related_code") not in currencies:
                report.error(where, "a cost in %r, which is no currency" % (cost.get("related_code"),))
            if isinstance(cost, dict) and isinstance(cost.get("value"), int) and cost["value"] < 0:
                report.error(where, "a cost below 0")
        for effect in doc.get("side_effects") or []:
            if isinstance(effect, dict) and effect.get("related_code") not in items:
                report.error(where, "a side effect grants %r, which is no item" % (effect.get("related_code"),))
    return "%d currencies, %d item categories, %d rarities, %d items, %d products" % (
        len(currencies), len(categories), len(rarities), len(items), len(of_type(by_id, "product")))


# ---------------------------------------------------------------------------
# Quests

# The objective events the game reports, each with an int value.
OBJECTIVE_EVENTS = {
    "BreakXHoops", "BreakXHoopsAtOnce", "ScoreX", "FinishWithNoCombos", "CompleteWithXTaps",
    "CompleteXLevelsOneRun", "CompleteXLevels", "UseXShields", "PlayXGames", "GetXGameOverInALevel",
    "UseXRevives", "PlayXDays", "PlayWithXSkins", "UnlockXSkins",
}
COMPARATORS = {">=", "<=", ">", "<", "=="}
ITEM_REWARD = "inventory_item"


def check_quests(report, by_id):
    """One quest order lists every quest once; unique ids are unique; each quest has sub-quests
    of value objectives over events the game reports; the keys its progress is stored under (quest
    id followed directly by a sub-quest or objective id) meet no other's; names carry "{0}" for
    the target; item rewards name catalogue items. Answers a summary line."""
    quests = of_type(by_id, "quest")
    orders = of_type(by_id, "quest_order")
    if not quests:
        return "no quests"
    if len(orders) != 1:
        report.error("quest orders", "want exactly one quest order, found %d" % len(orders))
    listed = orders[0][1].get("ordered_quest_ids") or [] if orders else []
    for oid in listed:
        if oid not in by_id or by_id[oid][1].get("object_type") != "quest":
            report.error("quest order", "%r names no quest" % (oid,))
    if len(set(listed)) != len(listed):
        report.error("quest order", "lists a quest more than once")
    items = {doc.get("code") for _, doc in of_type(by_id, "inventory_item")}
    unique_ids = {}
    stored_keys = {}
    rewarded = []
    for where, doc in quests:
        oid = doc.get("object_id")
        if oid not in listed:
            report.error(where, "the quest order does not list it, so it is never built")
        uid = doc.get("unique_id")
        if not isinstance(uid, str) or not uid:
            report.error(where, "needs a unique_id")
            continue
        if uid in unique_ids:
            report.error(where, "unique_id %r already used by %s" % (uid, unique_ids[uid]))
        unique_ids[uid] = where
        name = doc.get("description")
        if not isinstance(name, str) or "{0}" not in name:
            report.error(where, "the name shows the first target through \"{0}\"")
        sub_quests = doc.get("sub_quests") or []
        if not sub_quests:
            report.error(where, "a quest without sub-quests is not built")
        for sub in sub_quests:
            objectives = sub.get("value_objectives") or [] if isinstance(sub, dict) else []
            if not objectives:
                report.error(where, "a sub-quest without value objectives is left out")
            ids = [sub.get("generated_id") if isinstance(sub, dict) else None]
            for objective in objectives:
                if not isinstance(objective, dict):
                    continue
                ids.append(objective.get("generated_id"))
                if objective.get("objective") not in OBJECTIVE_EVENTS:
                    report.error(where, "objective %r is no event the game reports" % (objective.get("objective"),))
                if objective.get("comparator") not in COMPARATORS:
                    report.error(where, "comparator %r is none of %s" % (objective.get("comparator"),
                                                                         ", ".join(sorted(COMPARATORS))))
            for element_id in ids:
                if not isinstance(element_id, str) or not element_id:
                    report.error(where, "every sub-quest and objective needs a generated_id")
                    continue
                key = uid + element_id
                if key in stored_keys:
                    report.error(where, "progress key %r is also %s's" % (key, stored_keys[key]))
                stored_keys[key] = where
        for reward in doc.get("rewards") or []:
            if not isinstance(reward, dict) or reward.get("resource_object_type") != ITEM_REWARD:
                report.error(where, "the game pays only %r rewards" % ITEM_REWARD)
                continue
            code = reward.get("resource_code")
            rewarded.append(code)
            if items and code not in items:
                report.error(where, "reward %r is no catalogue item" % (code,))
    if len(set(rewarded)) != len(rewarded):
        report.error("quests", "an item is the reward of more than one quest")
    summary = "%d quests, %d paying an item" % (len(quests), len(rewarded))
    if not items:
        summary += " (not checked: no catalogue items packaged)"
    return summary
# Ball skins: the table the game compiles in (its descriptors, ball templates and icons)

DEFAULT_BALL = "Character"
SKIN_PATTERNS = {"plain": None, "cap": None, "band": None, "stripes": (1, 4), "spots": (4, 24), "ring": None}
MIN_PATTERN_CONTRAST = 1.3  # a pattern in a colour too near the ball's would not show
MIN_SKINS = 8

SKIN_ROW = Obj({
    "clientID": "string", "localisationKey": "string", "description": "string", "isDefault": "bool",
    "m_ball": "string", "displayImage": "string", "colour": "string", "pattern": "string",
    "patternColour": "string", "patternCount": "int", "m_customiseScreenScale": Arr("float"),
    "m_customiseRotationSpeed": "float", "m_rotationVector": Arr("float"), "m_directionOfRotation": "string",
})
SKIN_TABLE = Obj({"category": "string", "categoryLocalisationKey": "string", "skins": Arr(SKIN_ROW)})
RELATIVE_PATH = re.compile(r"^[A-Za-z0-9_]+(/[A-Za-z0-9_]+)*$")


def load_texts(report, path):
    """The text keys of a language file ("Group.Key"), or None when it cannot be read."""
    try:
        content = strict_json(path.read_text(encoding="utf-8"))
    except (OSError, ValueError, UnicodeDecodeError) as failure:
        report.error(path.name, "unreadable: %s" % failure)
        return None
    keys = set()
    for group, texts in (content.get("text") or {}).items():
        if isinstance(texts, dict):
            keys.update("%s.%s" % (group, key) for key in texts)
    return keys


def check_skins(report, path, by_id, settings, texts):
    """The skin table fits the catalogue and the shop: one "balls" item per skin and one shop
    product granting it; the default ball exists; looks are readable. Answers a summary line."""
    where = "templates/" + path.name
    try:
        table = strict_json(path.read_text(encoding="utf-8"))
    except (OSError, ValueError, UnicodeDecodeError) as failure:
        report.error(where, "unreadable: %s" % failure)
        return "no ball skins"
    before = len(report.errors)
    check_kind(report, SKIN_TABLE, table, where)
    if len(report.errors) > before:
        return "no ball skins"
    if table["category"] != BALLS:
        report.error(where, "the skins' category is %r" % BALLS)
    if texts is not None and table["categoryLocalisationKey"] not in texts:
        report.error(where, "no English text for %r" % table["categoryLocalisationKey"])

    items = {doc.get("client_id"): (w, doc) for w, doc in of_type(by_id, "inventory_item")}
    ball_category = [oid for oid, (_, doc) in by_id.items()
                     if doc.get("object_type") == "inventory_item_category" and doc.get("code") == BALLS]
    ball_products = [(w, doc) for w, doc in of_type(by_id, "product")
                     if doc.get("category_id") in by_id and by_id[doc["category_id"]][1].get("code") == BALLS]
    seen = {}
    defaults = []
    video, mission = [], []
    for i, skin in enumerate(table["skins"]):
        row = "%s skin %d %s" % (where, i, skin["clientID"])
        cid = skin["clientID"]
        for key in ("clientID", "m_ball", "displayImage"):
            if (key, skin[key]) in seen:
                report.error(row, "%s %r is used by %s too" % (key, skin[key], seen[(key, skin[key])]))
            seen[(key, skin[key])] = row
        for key in ("m_ball", "displayImage"):
            if not RELATIVE_PATH.match(skin[key]):
                report.error(row, "%s must be a relative resource path without extension" % key)
        if skin["isDefault"]:
            defaults.append(cid)
        if texts is not None and skin["localisationKey"] not in texts:
            report.error(row, "no English text for %r" % skin["localisationKey"])
        colours = [skin["colour"], skin["patternColour"]]
        if not all(HEX_COLOUR.match(c) for c in colours):
            report.error(row, "colours are six hexadecimal digits without '#'")
        elif skin["pattern"] != "plain" and contrast(*colours) < MIN_PATTERN_CONTRAST:
            report.error(row, "the pattern colour is too near the ball's (contrast %.2f, needs %.2f)"
                         % (contrast(*colours), MIN_PATTERN_CONTRAST))
        if skin["pattern"] not in SKIN_PATTERNS:
            report.error(row, "no pattern %r (known: %s)" % (skin["pattern"], ", ".join(SKIN_PATTERNS)))
        elif SKIN_PATTERNS[skin["pattern"]]:
            low, high = SKIN_PATTERNS[skin["pattern"]]
            if not low <= skin["patternCount"] <= high:
                report.error(row, "a %s pattern needs a patternCount of %d to %d" % (skin["pattern"], low, high))
        if skin["m_directionOfRotation"] not in ("CLOCKWISE", "ANTICLOCKWISE"):
            report.error(row, "m_directionOfRotation is CLOCKWISE or ANTICLOCKWISE")
        for key in ("m_customiseScreenScale", "m_rotationVector"):
            if len(skin[key]) != 3:
                report.error(row, "%s holds three numbers" % key)
        if any(v <= 0 for v in skin["m_customiseScreenScale"]):
            report.error(row, "the preview scale must be above 0 on every axis")
        if not any(skin["m_rotationVector"]):
            report.error(row, "the preview spins about no axis")

        # The catalogue item and the shop product that sells it.
        if cid not in items:
            report.error(row, "no inventory_item with client_id %r" % cid)
            continue
        item_where, item = items[cid]
        if item.get("item_category_id") not in ball_category:
            report.error(item_where, "the item of skin %r is not in the category %r" % (cid, BALLS))
        granting = [(w, p) for w, p in ball_products
                    if any(e.get("related_code") == item.get("code") for e in p.get("side_effects") or [])]
        if len(granting) != 1:
            report.error(row, "%d %r products grant its item %r; the skin screen shows exactly one"
                         % (len(granting), BALLS, item.get("code")))
            continue
        product_where, product = granting[0]
        if not (product.get("show_in_shop") and product.get("active")):
            report.error(product_where, "a skin's product is an active shop product, or the skin screen leaves it out")
        videos = (product.get("extra_data") or {}).get("rewardVideoRequirement", 0)
        if videos < 0:
            report.error(product_where, "rewardVideoRequirement is 0 (a mission unlock) or more")
        elif skin["isDefault"]:
            if videos:
                report.error(product_where, "the default ball is owned from the start; it needs no videos")
        elif videos:
            video.append("%s %d" % (cid, videos))
        else:
            mission.append("%s (%s)" % (cid, item.get("code")))
    if defaults != [DEFAULT_BALL]:
        report.error(where, "exactly one default skin, %r; found %s" % (DEFAULT_BALL, defaults or "none"))
    skin_ids = {skin["clientID"] for skin in table["skins"]}
    for item_where, item in of_type(by_id, "inventory_item"):
        if item.get("item_category_id") in ball_category and item.get("client_id") not in skin_ids:
            report.error(item_where, "a %r item without a skin in the table" % BALLS)
    orders = [p.get("order") for _, p in ball_products]
    if len(orders) != len(set(orders)):
        report.error("products", "two %r products share an order; the skin screen's order would be left to chance"
                     % BALLS)
    if len(table["skins"]) < MIN_SKINS:
        report.error(where, "%d skins, needs %d or more" % (len(table["skins"]), MIN_SKINS))
    customise = game_block(settings, "xpSystemSettings", "customiseSettings") if settings else None
    if not any(isinstance(c, dict) and c.get("customiseCategories") == BALLS for c in customise or []):
        report.error("settings", "xpSystemSettings.customiseSettings does not list %r" % BALLS)
    report.notes.append("ball skins %d  by videos: %s  by missions: %s"
                        % (len(table["skins"]), ", ".join(video) or "none", ", ".join(mission) or "none"))
    return "%d ball skins" % len(table["skins"])


def main(argv):
    root = Path(argv[1]).resolve() if len(argv) > 1 else Path(__file__).resolve().parent
    report = Report()
    documents = load_documents(report, root / "documents")
    by_id = check_envelopes(report, documents)
    fractions = load_models(report, root / "templates" / "ring_models.json")
    settings = check_settings(report, by_id, fractions)
    chunks, pools = check_chunks(report, of_type(by_id, "zorblit_level_chunk"), fractions) if fractions else ({}, {})
    rows = check_levels(report, by_id, chunks, pools, fractions) if pools else []
    check_progression(report, rows)
    palette_count = check_palettes(report, by_id)
    economy = check_economy(report, by_id)
    quests = check_quests(report, by_id)
    texts = load_texts(report, root.parent / "assets" / "Configs" / "Localisation" / "Localisation_en.json")
    skins = check_skins(report, root / "templates" / "ball_skins.json", by_id, settings, texts)

    for index, oid, kind, rings, difficulty, detail in rows:
        print("level %2d  %-14s %-8s rings %2d  difficulty %6.2f  %s" % (index + 1, oid, kind, rings, difficulty, detail))
    if pools and settings is not None:
        endless = game_block(settings, "levelSettings", "excessLevelsNumHoopsSpiral")
        if isinstance(endless, int) and endless > 0:
            chances = random_level_chances(pools, [0, 0, 1], 1.0)
            print("endless   (past the order) random   rings %2d  difficulty %6.2f  hard chunks, pattern 1.00"
                  % (endless, endless * expected_score_per_ring(chances, chunks, fractions)))

    for line in report.notes:
        print(line)
    for line in report.errors:
        print("ERROR " + line)
    if report.errors:
        print("FAILED: %d problem(s)" % len(report.errors))
        return 1
    print("OK: %d documents, %d levels, %d chunks in %d pools, %d palettes; %s; %s; %s"
          % (len(by_id), len(rows), len(chunks), len(pools), palette_count, economy, quests, skins))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
