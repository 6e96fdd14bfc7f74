// Makes sample postcards for the loopback backend's folder (tests/support/test_backend_main.cpp):
//
//   postcard_bundle_tool --folder DIR [--now EPOCH_MS]
//
// It writes DIR/postcards.json (the "/postcards" reply's resources: two postcards shown from a
// day before --now, default the current time, for thirty days: "welcome" at start-up and
// "season" after a game) and their bundles below DIR/bundles/. Serve the folder with
// test_backend and point the postcard address at "<backend address>bundles/". Exits with 1 and
// a message when the folder cannot be written.

#include "core/JSON.h"
#include "core/JsonValue.h"

#include "platform/AssetBundleWriter.h"
#include "platform/AtomicFile.h"
#include "platform/Texture.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// 24 * 60 * 60 * 1000. It is 64 bits wide because thirty days, 2592000000 ms, do not fit a signed
// 32-bit integer.
constexpr int64_t DAY_MS = 86400000;

// One postcard: its entry in the list and the look of its bundle. The file is a path below
// bundles/, used both for writing the bundle and as the address in the list, so the two always
// agree.
struct Sample
{
    std::string id;
    std::string file;
    std::string location;
    std::string title;
    Platform::Color32 top;
    Platform::Color32 bottom;
};

// A vertical gradient with a light disc in the middle: the postcard's picture.
std::unique_ptr<Platform::Texture2D> Picture(const Sample& sample)
{
    constexpr int SIDE = 256;
    auto picture = std::make_unique<Platform::Texture2D>(SIDE, SIDE);
    for (int y = 0; y < SIDE; ++y)
    {
        // Dividing by SIDE - 1 makes t reach exactly 1 in the last row. Row 0 gets the bottom
        // colour and row 255 the top colour.
        const float t = static_cast<float>(y) / static_cast<float>(SIDE - 1);
        for (int x = 0; x < SIDE; ++x)
        {
            // The bytes are promoted to int, so b - a may be negative without wrapping. From 60 to
            // 40 at t = 0.2 (row 51) the result is 60 - 4 = 56; a fraction is cut off.
            const auto mix = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * t); };
            Platform::Color32 pixel{mix(sample.bottom.r, sample.top.r), mix(sample.bottom.g, sample.top.g),
                                    mix(sample.bottom.b, sample.top.b), 255};
            const int dx = x - SIDE / 2;
            const int dy = y - SIDE / 2;
            // The integer division 256 / 5 gives a radius of 51, so pixels with a squared distance
            // below 2601 from (128, 128) belong to the disc.
            if (dx * dx + dy * dy < (SIDE / 5) * (SIDE / 5))
            {
                pixel = {250, 245, 230, 255};
            }
            picture->SetPixel(x, y, pixel);
        }
    }
    return picture;
}

// Returns the text with its quotes and escapes, ready to be spliced into a JSON literal. If
// encoding fails, an empty JSON string keeps the surrounding document well formed.
std::string Quoted(const std::string& text)
{
    return JSON::JsonEncode(JsonValue(text)).value_or("\"\"");
}

// Builds the bundle in memory. The image names given to the writer are the ones the layout refers
// to, and SetMain names the object that holds the layout, so a rename has to be made in both
// places.
std::string Bundle(const Sample& sample)
{
    Platform::AssetBundleWriter writer;
    writer.AddImage("picture", *Picture(sample));
    // One flat colour, so four pixels are enough however far the button is stretched.
    Platform::Texture2D button(2, 2);
    button.Fill({60, 190, 90, 255});
    writer.AddImage("button", button);
    writer.AddObject("Main", R"({"kind": "image", "name": "Postcard", "image": "picture", "size": [600, 800],
      "tag": {"component": "Postcard", "asset_type": "DEFAULT"},
      "children": [
        {"kind": "text", "name": "Title", "text": )" + Quoted(sample.title) + R"(, "position": [0, 300], "size": [560, 90],
         "font_size": 44, "alignment": "middle_center", "color": [1, 1, 1, 1]},
        {"kind": "button", "name": "Continue", "id": "CONTINUE", "image": "button", "position": [0, -320], "size": [260, 90],
         "children": [{"kind": "text", "name": "Label", "text": "OK", "font_size": 40, "size": [240, 80]}]}
      ]})");
    writer.SetMain("Main");
    return writer.File();
}

// Turns a failed write into an exception carrying the reason, which main reports before exiting
// with 1.
void Write(const std::filesystem::path& file, const std::string& bytes)
{
    // Needed for names with a folder in them: "season/summer.bundle" requires bundles/season to
    // exist.
    std::filesystem::create_directories(file.parent_path());
    std::string error;
    if (!Platform::AtomicFile::Write(file, bytes, &error))
    {
        throw std::runtime_error(error);
    }
}

} // namespace

// Returns 2 for a bad command line and 1 when writing fails.
int main(int argc, char** argv)
{
    std::filesystem::path folder;
    int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option counts only when a value follows it, so a trailing "--now" falls through to
        // the usage message.
        if ((arg == "--folder" || arg == "--now") && i + 1 < argc)
        {
            // Steps over the value, so that it is not read as an option in the next round.
            const std::string value = argv[++i];
            if (arg == "--folder")
            {
                folder = value;
            }
            else
            {
                try
                {
                    // std::stoll throws when the text does not begin with a number or the number
                    // is out of range. It is caught here because the later try block does not
                    // cover the arguments.
                    now = std::stoll(value);
                }
                catch (const std::exception&)
                {
                    std::cerr << "postcard_bundle_tool: --now takes epoch milliseconds\n";
                    return 2;
                }
            }
            continue;
        }
        std::cerr << "usage: " << argv[0] << " --folder DIR [--now EPOCH_MS]\n";
        return 2;
    }
    if (folder.empty())
    {
        std::cerr << "usage: " << argv[0] << " --folder DIR [--now EPOCH_MS]\n";
        return 2;
    }
    const std::vector<Sample> samples = {
        {"postcard-welcome", "welcome.bundle", "BOOT", "Welcome to Zorblit", {40, 90, 200, 255}, {10, 20, 60, 255}},
        {"postcard-season", "season/summer.bundle", "AFTER_PLAY", "Summer rings are here", {250, 160, 40, 255}, {180, 40, 60, 255}},
    };
    try
    {
        JsonTable hits;
        JsonList order;
        for (const Sample& sample : samples)
        {
            // The bundles are written before the list, so a failure here ends the run before a
            // list naming an absent bundle is written.
            Write(folder / "bundles" / sample.file, Bundle(sample));
            // The id is the key here, the object_id inside and the entry in the order list; all
            // three must match. The dates span 31 days, one before now and thirty after, so the
            // postcard is already running at now.
            hits.Set(sample.id, JsonValue(JsonTable{{"object_type", JsonValue("postcard")},
                                                    {"object_id", JsonValue(sample.id)},
                                                    {"updated_on", JsonValue(now)},
                                                    {"name", JsonValue(sample.title)},
                                                    {"start", JsonValue(now - DAY_MS)},
                                                    {"end", JsonValue(now + 30 * DAY_MS)},
                                                    {"location", JsonValue(sample.location)},
                                                    {"unity_asset_bundle_url", JsonValue(sample.file)},
                                                    {"unity_asset_bundle_version", JsonValue(1)}}));
            order.push_back(JsonValue(sample.id));
        }
        // Both containers are moved from and must not be used after this.
        const std::optional<std::string> reply =
            JSON::JsonEncode(JsonValue(JsonTable{{"hits", JsonValue(std::move(hits))}, {"order", JsonValue(std::move(order))}}));
        Write(folder / "postcards.json", reply.value_or("{}"));
        std::cout << "postcards: " << samples.size() << " bundles in " << (folder / "bundles").string() << ", list in "
                  << (folder / "postcards.json").string() << "\n";
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << "postcard_bundle_tool: " << error.what() << "\n";
        return 1;
    }
}
