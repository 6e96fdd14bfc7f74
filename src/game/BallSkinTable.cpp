/*
 * Turns the skin table's JSON text into checked Skin values and a skin's pattern into solid
 * shapes. Parse decodes the text and hands each row to ReadSkin, which collects the members
 * through a RowReader and then checks the values against each other. Packaged does this once for
 * the compiled text and keeps the result. PatternParts relies on the count range that ReadSkin
 * enforces and does not check it again, so a Skin built by other means must respect the same
 * limits.
 */
#include "game/BallSkinTable.h"

#include "core/JSON.h"
#include "game/palette/PaletteManager.h"
#include "platform/Log.h"

#include <cmath>
#include <set>
#include <utility>

namespace
{

// content/templates/ball_skins.json, as the build found it.
constexpr const char* PACKAGED_TABLE =
#include "BallSkinTableText.inc"
    ;

constexpr double PI = 3.14159265358979323846;

struct PatternName
{
    const char* name;
    BallSkinTable::Pattern pattern;
};

// The spellings the table may use. A new pattern needs an entry here as well as a case in
// PatternParts and, if it uses a count, a range in ReadSkin.
constexpr PatternName PATTERN_NAMES[] = {
    {"plain", BallSkinTable::Pattern::PLAIN}, {"cap", BallSkinTable::Pattern::CAP},
    {"band", BallSkinTable::Pattern::BAND},   {"stripes", BallSkinTable::Pattern::STRIPES},
    {"spots", BallSkinTable::Pattern::SPOTS}, {"ring", BallSkinTable::Pattern::RING},
};

// Reads one row's members; the first problem found stops the row.
class RowReader
{
public:
    explicit RowReader(const JsonTable& row) : m_row(row) {}

    // Empty as long as every read has succeeded, so a caller can read all members first and test
    // once at the end.
    const std::string& Problem() const { return m_problem; }

    std::string Text(const char* key)
    {
        const JsonValue& value = m_row.Get(key);
        if (!value.IsString())
        {
            Fail(std::string("\"") + key + "\" is not a text");
            return {};
        }
        return value.AsString();
    }

    bool Bool(const char* key)
    {
        const JsonValue& value = m_row.Get(key);
        if (!value.IsBool())
        {
            // Reading goes on after a failure; the value returned then does not matter, because
            // ReadSkin discards the row once a problem is noted.
            Fail(std::string("\"") + key + "\" is not true or false");
        }
        return value.AsBool();
    }

    float Number(const char* key)
    {
        const JsonValue& value = m_row.Get(key);
        const float number = value.AsFloat();
        // A number that is not finite as a float is refused too, which keeps infinities out of the
        // preview scale, speed and axis.
        if (!value.IsNumber() || !std::isfinite(number))
        {
            Fail(std::string("\"") + key + "\" is not a number");
            return 0.0f;
        }
        return number;
    }

    int Int(const char* key)
    {
        const JsonValue& value = m_row.Get(key);
        if (!value.IsInt())
        {
            Fail(std::string("\"") + key + "\" is not a whole number");
        }
        return value.AsInt();
    }

    glm::vec3 Vector(const char* key)
    {
        const JsonList* list = m_row.Get(key).TryList();
        glm::vec3 vector(0.0f);
        if (list == nullptr || list->size() != 3)
        {
            Fail(std::string("\"") + key + "\" is not a list of three numbers");
            return vector;
        }
        for (int i = 0; i < 3; ++i)
        {
            const JsonValue& element = (*list)[static_cast<size_t>(i)];
            vector[i] = element.AsFloat();
            if (!element.IsNumber() || !std::isfinite(vector[i]))
            {
                Fail(std::string("\"") + key + "\" is not a list of three numbers");
            }
        }
        return vector;
    }

    glm::vec4 Colour(const char* key)
    {
        const std::string text = Text(key);
        glm::vec4 colour(1.0f);
        // The length is tested before the "#" is added, so exactly six characters are required
        // whatever other forms the parser accepts. After an earlier problem the parse is skipped
        // and opaque white is returned.
        if (m_problem.empty() && (text.size() != 6 || !Grovik::PaletteColours::TryParseHtml("#" + text, colour)))
        {
            Fail(std::string("\"") + key + "\" is not six hexadecimal digits");
        }
        return colour;
    }

    void Fail(const std::string& problem)
    {
        // Keeps the first problem, so the order of the reads in ReadSkin decides which of several
        // faults is reported.
        if (m_problem.empty())
        {
            m_problem = problem;
        }
    }

private:
    const JsonTable& m_row;
    std::string m_problem;
};

std::optional<BallSkinTable::Skin> ReadSkin(const JsonTable& row, std::string& problem)
{
    RowReader read(row);
    BallSkinTable::Skin skin;
    skin.clientID = read.Text("clientID");
    skin.localisationKey = read.Text("localisationKey");
    skin.description = read.Text("description");
    skin.isDefault = read.Bool("isDefault");
    skin.ballTemplate = read.Text("m_ball");
    skin.displayImage = read.Text("displayImage");
    skin.colour = read.Colour("colour");
    skin.patternColour = read.Colour("patternColour");
    const std::string patternName = read.Text("pattern");
    skin.patternCount = read.Int("patternCount");
    skin.previewScale = read.Vector("m_customiseScreenScale");
    skin.previewSpinSpeed = read.Number("m_customiseRotationSpeed");
    skin.previewSpinAxis = read.Vector("m_rotationVector");
    const std::string direction = read.Text("m_directionOfRotation");
    // Checked before the values are compared with each other, so that a missing pattern text is
    // reported as such and not as an unknown pattern name.
    if (!read.Problem().empty())
    {
        problem = read.Problem();
        return std::nullopt;
    }
    if (skin.clientID.empty() || skin.ballTemplate.empty())
    {
        problem = "the client id and the ball template must not be empty";
        return std::nullopt;
    }
    const std::optional<BallSkinTable::Pattern> pattern = BallSkinTable::PatternFromName(patternName);
    if (!pattern)
    {
        problem = "no pattern \"" + patternName + "\"";
        return std::nullopt;
    }
    skin.pattern = *pattern;
    // The count matters for stripes and spots alone: 5 stripes or 3 spots are refused, while a
    // band passes with any whole number. PatternParts divides by the count, and the lower limit
    // for spots also keeps each dot smaller than the ball.
    const bool countFits =
        (skin.pattern == BallSkinTable::Pattern::STRIPES && skin.patternCount >= 1 &&
         skin.patternCount <= BallSkinTable::MAX_STRIPES) ||
        (skin.pattern == BallSkinTable::Pattern::SPOTS && skin.patternCount >= BallSkinTable::MIN_SPOTS &&
         skin.patternCount <= BallSkinTable::MAX_SPOTS) ||
        (skin.pattern != BallSkinTable::Pattern::STRIPES && skin.pattern != BallSkinTable::Pattern::SPOTS);
    if (!countFits)
    {
        problem = "\"patternCount\" " + std::to_string(skin.patternCount) + " is out of the pattern's range";
        return std::nullopt;
    }
    if (direction == "CLOCKWISE" || direction == "ANTICLOCKWISE")
    {
        skin.previewSpinDirection = direction == "CLOCKWISE" ? 1 : -1;
    }
    else
    {
        problem = "\"m_directionOfRotation\" is neither CLOCKWISE nor ANTICLOCKWISE";
        return std::nullopt;
    }
    return skin;
}

// A round column from bottom to top around the local Y axis.
Platform::SectorSlabShape Column(float radius, float bottom, float top)
{
    return Platform::SectorSlabShape{0.0f, radius, 0.0f, 360.0f, bottom, top};
}

// A belt around the ball between two heights: a stack of thin columns, each just wider than the
// ball within its own heights, so the belt follows the ball's curve in small steps.
void AddBelt(std::vector<BallSkinTable::Part>& parts, float radius, float centre, float halfHeight)
{
    constexpr int STEPS = 6;
    const float step = 2.0f * halfHeight / STEPS;
    for (int i = 0; i < STEPS; ++i)
    {
        const float bottom = centre - halfHeight + step * static_cast<float>(i);
        const float top = bottom + step;
        // The height within this slice that lies closest to the equator, where the ball is widest;
        // 0 for a slice that spans the equator. For radius 1 and a slice from -0.16 to -0.107 it
        // is 0.107, the ball is 0.994 wide there, and the column gets radius 1.006.
        const float nearest = bottom > 0.0f ? bottom : (top < 0.0f ? -top : 0.0f);
        // The clamp keeps a slice lying wholly beyond a pole from taking the root of a negative
        // number; it gets radius 0.
        const float widest = std::sqrt(std::max(0.0f, radius * radius - nearest * nearest));
        BallSkinTable::Part part;
        // The extra 1.2% lifts the belt off the ball's surface; at equal radius the two surfaces
        // would touch at the slice's widest height.
        part.shape = Column(widest * 1.012f, bottom, top);
        parts.push_back(part);
    }
}

} // namespace

std::optional<BallSkinTable::Pattern> BallSkinTable::PatternFromName(std::string_view name)
{
    for (const PatternName& entry : PATTERN_NAMES)
    {
        // The match is exact, including case: "Band" finds nothing.
        if (name == entry.name)
        {
            return entry.pattern;
        }
    }
    return std::nullopt;
}

std::optional<BallSkinTable::Table> BallSkinTable::Parse(std::string_view text, std::string& problem)
{
    bool parsed = false;
    const JsonValue value = JSON::JsonDecode(text, parsed);
    const JsonTable* document = value.TryTable();
    if (!parsed || document == nullptr)
    {
        problem = "the table is not a JSON object";
        return std::nullopt;
    }
    Table table;
    const JsonValue& category = document->Get("category");
    const JsonValue& categoryKey = document->Get("categoryLocalisationKey");
    const JsonList* rows = document->Get("skins").TryList();
    if (!category.IsString() || !categoryKey.IsString() || rows == nullptr)
    {
        problem = "the table needs the texts \"category\" and \"categoryLocalisationKey\" and the list \"skins\"";
        return std::nullopt;
    }
    table.category = category.AsString();
    table.categoryLocalisationKey = categoryKey.AsString();
    std::set<std::string> ids;
    for (size_t i = 0; i < rows->size(); ++i)
    {
        const JsonTable* row = (*rows)[i].TryTable();
        // Stands for the case where the entry is no object and ReadSkin is not called; otherwise
        // ReadSkin overwrites it when it fails.
        std::string rowProblem = "it is not an object";
        std::optional<Skin> skin = row != nullptr ? ReadSkin(*row, rowProblem) : std::nullopt;
        // The insert both tests and records the id. If the second row repeats the first one's id,
        // the message reads "skin 1: its client id is already taken", as rows count from 0.
        if (skin && !ids.insert(skin->clientID).second)
        {
            skin.reset();
            rowProblem = "its client id is already taken";
        }
        // One bad row rejects the whole table, so callers never get a partial list of skins.
        if (!skin)
        {
            problem = "skin " + std::to_string(i) + ": " + rowProblem;
            return std::nullopt;
        }
        table.skins.push_back(std::move(*skin));
    }
    return table;
}

const BallSkinTable::Table& BallSkinTable::Packaged()
{
    // Initialised on the first call, even when several threads arrive together, and kept until the
    // program ends, so references into it stay valid. A failed parse is kept as an empty table and
    // not tried again.
    static const Table table = []
    {
        std::string problem;
        std::optional<Table> parsed = Parse(PACKAGED_TABLE, problem);
        if (!parsed)
        {
            Platform::Log::Error("Ball skins: the packaged table is unreadable: " + problem);
            return Table{};
        }
        return std::move(*parsed);
    }();
    return table;
}

std::vector<BallSkinTable::Part> BallSkinTable::PatternParts(const Skin& skin, float radius)
{
    std::vector<Part> parts;
    switch (skin.pattern)
    {
    case Pattern::PLAIN:
    case Pattern::CAP:
        break;
    case Pattern::BAND:
        AddBelt(parts, radius, 0.0f, radius * 0.16f);
        break;
    case Pattern::STRIPES:
    {
        // Spread over the middle 70% of the ball's height, thinner the more there are.
        const int count = skin.patternCount;
        // Half the height of one belt: 0.32 of the radius for a single stripe, 0.095 for four.
        const float halfHeight = radius * (0.3f / static_cast<float>(count) + 0.02f);
        for (int i = 0; i < count; ++i)
        {
            // Centres lie in the middle of equal shares of the range from -0.7 to 0.7 of the
            // radius. Four stripes sit at -0.525, -0.175, 0.175 and 0.525; being 0.19 high each,
            // they leave gaps of 0.16.
            const float centre =
                count == 1 ? 0.0f : radius * 0.7f * ((2.0f * static_cast<float>(i) + 1.0f) / static_cast<float>(count) - 1.0f);
            AddBelt(parts, radius, centre, halfHeight);
        }
        break;
    }
    case Pattern::SPOTS:
    {
        // Dots covering about a fifth of the surface, spread evenly (a golden-angle spiral from
        // pole to pole). Each is the part of a sphere of twice the dot's radius that rises a few
        // hundredths of the radius above the ball: a round, barely raised dot lit like the ball.
        const int count = skin.patternCount;
        // A flat dot covers pi * dot^2 of the ball's 4 * pi * radius^2, so with 0.8 under the root
        // all dots together make 0.8 / 4, a fifth. On a ball of radius 1, 4 dots get radius 0.447
        // and 24 get 0.183.
        const float dot = radius * std::sqrt(0.8f / static_cast<float>(count));
        const float bulge = 2.0f * dot;
        // Distances from the ball's centre: of the circle where both spheres meet, and of the
        // bulge's centre, which lies inside the ball.
        const float meet = std::sqrt(radius * radius - dot * dot);
        // Both spheres share the circle of radius `dot`, so Pythagoras gives its distance from
        // either centre, and the difference places the bulge. With 24 dots on radius 1 that is
        // 0.983 - 0.316 = 0.667; adding the bulge radius 0.365 puts the dot's top at 1.032.
        const float inside = meet - std::sqrt(bulge * bulge - dot * dot);
        // About 2.4 radians or 137.5 degrees; turning by it from dot to dot keeps neighbours from
        // lining up in columns.
        const double goldenAngle = PI * (3.0 - std::sqrt(5.0));
        for (int i = 0; i < count; ++i)
        {
            // The middle of equal height steps, for 4 dots 0.75, 0.25, -0.25 and -0.75. Equal
            // heights cut equal areas from a sphere, which makes the spread even, and no dot lands
            // exactly on a pole.
            const double y = 1.0 - (2.0 * i + 1.0) / count;
            // Radius of the unit sphere's circle at height y, so that the direction below has
            // length 1 and scaling it by `inside` gives the true distance.
            const double around = std::sqrt(std::max(0.0, 1.0 - y * y));
            const double angle = goldenAngle * i;
            const glm::vec3 direction(static_cast<float>(std::cos(angle) * around), static_cast<float>(y),
                                      static_cast<float>(std::sin(angle) * around));
            Part part;
            part.shape = Platform::SphereShape{bulge};
            part.position = direction * inside;
            parts.push_back(part);
        }
        break;
    }
    case Pattern::RING:
    {
        Part part;
        // The ring starts a quarter radius outside the ball's surface, is 0.3 of the radius wide
        // and 0.06 thick, centred on the equator plane before the tilt.
        part.shape = Platform::SectorSlabShape{radius * 1.25f, radius * 1.55f, 0.0f, 360.0f, -radius * 0.03f, radius * 0.03f};
        // The right-hand rotation acts first: -15 degrees around X, then 25 degrees around Z.
        // Swapping the factors would tilt the ring differently.
        part.rotation = glm::angleAxis(glm::radians(25.0f), glm::vec3(0.0f, 0.0f, 1.0f)) *
                        glm::angleAxis(glm::radians(-15.0f), glm::vec3(1.0f, 0.0f, 0.0f));
        parts.push_back(part);
        break;
    }
    }
    return parts;
}
