// Writes the sample cross-promotion set of the loopback backend's folder:
//
//   promo_sample_tool --folder DIR
//
// DIR/cross-promotion.json answers "cross-promotion" with a location for each place ("Boot",
// "Interstitial", "Banner", "Ambient") and their ads; DIR/crosspromo/ holds the ads' videos
// (painted here, MPEG-4 with a sound track) and still images (PNG). The videos' addresses start
// with "${BACKEND}", which the loopback backend replaces with its own address; the images'
// paths are relative to the image base address (the backend's, when the game is started with
// --backend).
#include "core/JSON.h"
#include "core/JsonValue.h"
#include "platform/ImageEncoding.h"
#include "platform/Texture.h"
#include "platform/VideoEncoder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{

// Components are meant for 0 to 1; Channel clamps whatever the painting pushes beyond that.
struct Rgb
{
    float r, g, b;
};

// A promotion's look: a background that drifts between two colours, bars that rise past like
// the rings of a column, and a ball bouncing down through them.
struct Promo
{
    // Also the stem of the .mp4 and .png files, so the file names passed to Ad in main must match
    // it.
    std::string name;
    int width;
    int height;
    int frames;
    // The background starts and ends the clip in this colour and reaches the other one halfway
    // through.
    Rgb from;
    Rgb to;
    Rgb ball;
};

// Clamps before scaling, so an overshoot cannot wrap round to a dark value. The result is rounded:
// 0.5 gives 127.5 and so 128.
uint8_t Channel(float value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Paints one frame with row 0 at the top. The buffer must already hold width * height * 4 bytes,
// as it is not resized here. Every pixel is written in full, background first, then bar, then
// ball, so old contents do not matter and the ball covers the bars.
void Paint(const Promo& promo, int frame, std::vector<uint8_t>& rgba)
{
    // Runs from 0 in the first frame to 1 in the last. The max keeps a single-frame promotion from
    // dividing by zero.
    const float t = static_cast<float>(frame) / static_cast<float>(std::max(1, promo.frames - 1));
    // Goes 0, 1, 0 over the clip, so the last frame's background meets the first one's when the
    // video loops.
    const float blend = 0.5f - 0.5f * std::cos(t * 6.2831853f);
    const float w = static_cast<float>(promo.width);
    const float h = static_cast<float>(promo.height);
    const float side = std::min(w, h);
    const float radius = side * 0.12f;
    const float ballX = w * 0.5f + std::sin(t * 6.2831853f) * w * 0.2f;
    // The absolute sine makes four bounces per clip, between 25% and 65% of the height: rows 160
    // to 416 when the height is 640.
    const float ballY = h * 0.25f + std::fabs(std::sin(t * 12.566f)) * h * 0.4f;
    // Five bars to the height, but never closer than 24 pixels: 640 gives a step of 128, and 120
    // gives 24.
    const float barStep = std::max(h / 5.0f, 24.0f);
    // The offset grows by three pixels a frame. As it is added to the row, a bar meets the same
    // phase at a smaller y each time and so moves up; fmod brings the next bar in as one leaves.
    const float barOffset = std::fmod(static_cast<float>(frame) * 3.0f, barStep);
    for (int y = 0; y < promo.height; ++y)
    {
        const float fy = static_cast<float>(y);
        const float shade = 0.85f + 0.15f * (fy / h);
        const float barPhase = std::fmod(fy + barOffset, barStep);
        const bool bar = barPhase < barStep * 0.18f;
        for (int x = 0; x < promo.width; ++x)
        {
            const float fx = static_cast<float>(x);
            float r = (promo.from.r + (promo.to.r - promo.from.r) * blend) * shade;
            float g = (promo.from.g + (promo.to.g - promo.from.g) * blend) * shade;
            float b = (promo.from.b + (promo.to.b - promo.from.b) * blend) * shade;
            // Each bar leaves a gap the ball falls through.
            const float gapCentre = w * (0.5f + 0.3f * std::sin((fy + barOffset) / barStep));
            // The gap reaches 18% of the shorter side each way from its centre, against a ball
            // radius of 12%. With a side of 360 that is 64.8 pixels against 43.2, so the opening
            // is wider than the ball.
            if (bar && std::fabs(fx - gapCentre) > side * 0.18f)
            {
                // Lightens the background instead of replacing it, so the drift of colour shows
                // through. Values from 0 to 1 end between 0.4 and 0.95.
                r = r * 0.55f + 0.4f;
                g = g * 0.55f + 0.4f;
                b = b * 0.55f + 0.4f;
            }
            const float dx = fx - ballX;
            const float dy = fy - ballY;
            if (dx * dx + dy * dy <= radius * radius)
            {
                // Full brightness at the centre, falling to 0.65 at the edge, which makes the disc
                // look round.
                const float light = 1.0f - 0.35f * std::sqrt(dx * dx + dy * dy) / radius;
                r = promo.ball.r * light;
                g = promo.ball.g * light;
                b = promo.ball.b * light;
            }
            uint8_t* pixel = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(promo.width) + static_cast<size_t>(x)) * 4];
            pixel[0] = Channel(r);
            pixel[1] = Channel(g);
            pixel[2] = Channel(b);
            pixel[3] = 255;
        }
    }
}

// A soft two-note jingle.
float Jingle(int64_t index)
{
    // Counts 44100 samples to the second. The encoder settings in WritePromo name no rate, so
    // pitch and tempo hold only while their default is the same.
    const double seconds = static_cast<double>(index) / 44100.0;
    // The note changes every quarter second, and the envelope starts afresh at the same moments,
    // falling from 1 to about 0.22 before the next note.
    const double note = std::fmod(seconds, 0.5) < 0.25 ? 523.25 : 659.25;
    const double envelope = std::exp(-6.0 * std::fmod(seconds, 0.25));
    return static_cast<float>(0.25 * envelope * std::sin(2.0 * 3.14159265358979 * note * seconds));
}

// Writes the video and the still into a folder that must already exist. A video failure is printed
// here; a failed still is reported only through the result.
bool WritePromo(const std::filesystem::path& folder, const Promo& promo)
{
    Platform::VideoEncoderDef def = Platform::DefaultVideoEncoderDef();
    def.width = promo.width;
    def.height = promo.height;
    def.frameCount = promo.frames;
    def.withAudio = true;
    std::string error;
    if (!Platform::VideoEncoder::Write(folder / (promo.name + ".mp4"), def,
                                       [&promo](int frame, std::vector<uint8_t>& rgba) { Paint(promo, frame, rgba); },
                                       Jingle, &error))
    {
        std::cerr << "promo_sample_tool: " << promo.name << ": " << error << "\n";
        return false;
    }
    // The still image: the promotion's middle frame, turned bottom row first for the texture.
    std::vector<uint8_t> rgba(static_cast<size_t>(promo.width) * static_cast<size_t>(promo.height) * 4);
    // The middle frame has almost wholly reached the second background colour: of 100 frames it is
    // frame 50, where t is about 0.505.
    Paint(promo, promo.frames / 2, rgba);
    Platform::Texture2D still(promo.width, promo.height);
    for (int y = 0; y < promo.height; ++y)
    {
        for (int x = 0; x < promo.width; ++x)
        {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(promo.width) + static_cast<size_t>(x)) * 4];
            // Paint's top row goes to the texture's last row: with a height of 640, row 0 lands in
            // row 639.
            still.SetPixel(x, promo.height - 1 - y, Platform::Color32{p[0], p[1], p[2], p[3]});
        }
    }
    const std::vector<uint8_t> png = Platform::ImageEncoding::EncodePng(still);
    std::ofstream out(folder / (promo.name + ".png"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

// The fields that locations and ads have in common. The times are constants rather than the clock,
// so they are the same in every run.
JsonTable Envelope(const std::string& id, const std::string& type)
{
    JsonTable document;
    document.Set("object_id", JsonValue(id));
    document.Set("object_type", JsonValue(type));
    document.Set("created_on", JsonValue(int64_t{1798329600000}));
    document.Set("updated_on", JsonValue(int64_t{1798329600000}));
    document.Set("deleted_on", JsonValue(int64_t{0}));
    return document;
}

// Takes the rules by value so that they can be moved into the document.
JsonTable Location(const std::string& id, const std::string& name, bool mute, JsonTable rules)
{
    JsonTable document = Envelope(id, "cross_promotion_location");
    document.Set("name", JsonValue(name));
    document.Set("mute", JsonValue(mute));
    document.Set("show_ads", JsonValue(true));
    document.Set("daily_reset", JsonValue(false));
    document.Set("custom_settings", JsonValue(std::move(rules)));
    return document;
}

// An empty video or image name gives an empty address, not a bare folder prefix. The gap flag
// changes only the status; the caller also leaves out the media and sets a timer.
JsonTable Ad(const std::string& id, const std::string& location, const std::string& name, const std::string& video,
             int loops, const std::string& image, int64_t timer, bool gap = false)
{
    JsonTable document = Envelope(id, "cross_promotion_ad");
    document.Set("location_id", JsonValue(location));
    document.Set("name", JsonValue(name));
    document.Set("ad_index", JsonValue(0));
    document.Set("video_url", JsonValue(video.empty() ? std::string() : "${BACKEND}crosspromo/" + video));
    document.Set("loop_count", JsonValue(loops));
    document.Set("status", JsonValue(std::string(gap ? "empty" : "active")));
    document.Set("actioned_url", JsonValue(std::string("https://games.zorblit.example/") + name));
    document.Set("backup_image_url", JsonValue(image.empty() ? std::string() : "crosspromo/" + image));
    document.Set("timer_ms", JsonValue(timer));
    return document;
}

JsonTable Rules(std::initializer_list<std::pair<const char*, int>> rules)
{
    JsonTable table;
    for (const auto& [key, value] : rules)
    {
        table.Set(key, JsonValue(value));
    }
    return table;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path folder;
    // Stops one short of the last argument, so argv[i + 1] is always there. A trailing "--folder"
    // is therefore never seen and ends in the usage message; other arguments are ignored, and the
    // last folder given wins.
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::string(argv[i]) == "--folder")
        {
            folder = argv[i + 1];
        }
    }
    if (folder.empty())
    {
        std::cerr << "usage: promo_sample_tool --folder DIR\n";
        return 2;
    }
    const std::filesystem::path media = folder / "crosspromo";
    // Creates the target folder too, as the parent of the media folder; the writers below rely on
    // both.
    std::filesystem::create_directories(media);

    // The shapes scale with the size: twist_bar, 750 by 120, gets a ball radius of 14.4 pixels and
    // bars 24 apart. Its ad uses only the still, though a video is written as well.
    const std::vector<Promo> promos = {
        {"stack_jump", 360, 640, 100, {0.95f, 0.45f, 0.2f}, {0.9f, 0.2f, 0.45f}, {1.0f, 1.0f, 1.0f}},
        {"color_road", 360, 640, 100, {0.2f, 0.55f, 0.95f}, {0.45f, 0.25f, 0.9f}, {1.0f, 0.85f, 0.2f}},
        {"tile_drop", 240, 240, 90, {0.15f, 0.75f, 0.65f}, {0.2f, 0.5f, 0.85f}, {1.0f, 0.95f, 0.9f}},
        {"spin_rush", 240, 240, 90, {0.95f, 0.75f, 0.15f}, {0.95f, 0.4f, 0.2f}, {0.2f, 0.2f, 0.3f}},
        {"twist_bar", 750, 120, 75, {0.35f, 0.2f, 0.6f}, {0.2f, 0.5f, 0.7f}, {1.0f, 1.0f, 1.0f}},
    };
    for (const Promo& promo : promos)
    {
        // Stops before the list is written, so no new list refers to media that failed.
        if (!WritePromo(media, promo))
        {
            return 1;
        }
    }

    JsonTable hits;
    JsonList order;
    // Files an ad under its own id and notes its place in the order list.
    auto add = [&hits, &order](JsonTable ad) {
        // The id is copied out first, because the ad is moved from two lines below.
        const std::string id = ad.Find("object_id")->AsString();
        order.push_back(JsonValue(id));
        hits.Set(id, JsonValue(std::move(ad)));
    };
    add(Ad("cp_ad_boot", "cp_loc_boot", "stack_jump", "stack_jump.mp4", 0, "stack_jump.png", 0));
    add(Ad("cp_ad_inter_1", "cp_loc_inter", "color_road", "color_road.mp4", 0, "color_road.png", 0));
    add(Ad("cp_ad_inter_2", "cp_loc_inter", "stack_jump", "stack_jump.mp4", 0, "stack_jump.png", 0));
    // Has no video, so it carries a time of its own in timer_ms, as the other entries without one
    // do.
    add(Ad("cp_ad_banner", "cp_loc_banner", "twist_bar", "", 0, "twist_bar.png", 8000));
    add(Ad("cp_ad_ambient_1", "cp_loc_ambient", "tile_drop", "tile_drop.mp4", 1, "tile_drop.png", 0));
    // A pause between two ambient ads: no media, the status "empty" and 1500 ms.
    add(Ad("cp_ad_ambient_gap", "cp_loc_ambient", "gap", "", 0, "", 1500, true));
    add(Ad("cp_ad_ambient_2", "cp_loc_ambient", "spin_rush", "spin_rush.mp4", 0, "spin_rush.png", 0));
    add(Ad("cp_ad_ambient_3", "cp_loc_ambient", "spin_rush", "", 0, "spin_rush.png", 3000));

    // The locations are keyed by the ids that the ads give as their location_id. A misspelt id
    // would leave an ad pointing at no location.
    JsonTable helpers;
    helpers.Set("cp_loc_boot", JsonValue(Location("cp_loc_boot", "Boot", false, Rules({{"bootsBeforeFirst", 0}, {"bootsBetween", 0}}))));
    helpers.Set("cp_loc_inter",
                JsonValue(Location("cp_loc_inter", "Interstitial", false,
                                   Rules({{"adsBeforeFirst", 1}, {"adsBetween", 1}, {"minimumAdsBeforePerSession", 0}, {"coolDown", 60000}}))));
    helpers.Set("cp_loc_banner", JsonValue(Location("cp_loc_banner", "Banner", true, Rules({{"adsBeforeFirst", 1}, {"adsBetween", 2}}))));
    helpers.Set("cp_loc_ambient",
                JsonValue(Location("cp_loc_ambient", "Ambient", true,
                                   Rules({{"timeBefore", 0}, {"bootsBeforeFirst", 0}, {"bootsBetween", 0}}))));

    // The ads, their order and the locations are moved into one object, so the three containers
    // are spent after this.
    JsonTable resources;
    resources.Set("hits", JsonValue(std::move(hits)));
    resources.Set("order", JsonValue(std::move(order)));
    resources.Set("helper_objects", JsonValue(std::move(helpers)));
    std::ofstream out(folder / "cross-promotion.json");
    out << JSON::JsonEncode(JsonValue(std::move(resources))).value_or("{}") << "\n";
    if (!out)
    {
        std::cerr << "promo_sample_tool: cannot write " << (folder / "cross-promotion.json") << "\n";
        return 1;
    }
    std::cout << "promo_sample_tool: wrote the cross-promotion set into " << folder << "\n";
    return 0;
}
