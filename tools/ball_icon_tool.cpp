// Draws the icon of every packaged ball skin (BallSkinTable): the skin's ball with its pattern,
// seen from above and in front as the game's camera sees it, lit from the upper left, with a
// darker outline and a soft shadow below, on a transparent square:
//
//   ball_icon_tool ASSETS_FOLDER
//
// writes ASSETS_FOLDER/<displayImage>.png (SIZE x SIZE pixels, RGBA) for each skin. The ball and
// its pattern are ray-traced from the same shapes the ball template is built from, so an icon
// shows what the player gets. The same table always gives the same bytes. Exits with 1 and a
// message when the table is unreadable or a file cannot be written.

#include "game/BallSkinTable.h"
#include "platform/Geometry.h"
#include "platform/ImageEncoding.h"
#include "platform/Texture.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Platform::Geometry::PosedShape;

constexpr int SIZE = 256;
// Samples per pixel along each axis.
constexpr int SAMPLES = 4;
// Half the square's side, in ball radii: room for the ring pattern and the shadow.
constexpr double HALF_VIEW = 1.62;
constexpr double OUTLINE = 1.045;
// Points of the pattern nearer the centre than this lie on the ball's skin.
constexpr double PAINTED = 1.06;
constexpr double PI = 3.14159265358979323846;

struct Sample
{
    glm::dvec3 colour{0.0};
    double alpha = 0.0;
};

// The ball and its pattern as solids, with the camera that looks at them.
class Scene
{
public:
    explicit Scene(const BallSkinTable::Skin& skin) : m_skin(skin)
    {
        m_ball = PosedShape::Make(Platform::SphereShape{1.0f}, Platform::Pose{});
        m_outline = PosedShape::Make(Platform::SphereShape{static_cast<float>(OUTLINE)}, Platform::Pose{});
        for (const BallSkinTable::Part& part : BallSkinTable::PatternParts(skin, 1.0f))
        {
            m_parts.push_back(PosedShape::Make(part.shape, Platform::Pose{part.position, part.rotation, glm::vec3(1.0f)}));
        }
        // The game's camera looks down at 26 degrees from behind the ball (-Z).
        const double pitch = 26.0 * PI / 180.0;
        m_forward = glm::dvec3(0.0, -std::sin(pitch), std::cos(pitch));
        m_right = glm::normalize(glm::cross(m_forward, glm::dvec3(0.0, 1.0, 0.0)));
        m_up = glm::cross(m_right, m_forward);
        m_light = glm::normalize(-0.55 * m_right + 0.85 * m_up - 0.45 * m_forward);
    }

    // The colour at a point of the view, (x, y) in ball radii from the centre.
    Sample At(double x, double y) const
    {
        const glm::dvec3 start = m_right * x + m_up * y - m_forward * 10.0;
        const glm::dvec3 motion = m_forward * 20.0;
        std::optional<Platform::Geometry::SweepHit> nearest = m_ball.Sweep(start, motion, 0.0);
        bool onBall = nearest.has_value();
        for (const PosedShape& part : m_parts)
        {
            const auto hit = part.Sweep(start, motion, 0.0);
            if (hit && (!nearest || hit->t < nearest->t))
            {
                nearest = hit;
                onBall = false;
            }
        }
        if (nearest)
        {
            glm::dvec3 albedo = Colour(m_skin.colour);
            if (!onBall || (m_skin.pattern == BallSkinTable::Pattern::CAP && nearest->normal.y > 0.5))
            {
                albedo = Colour(m_skin.patternColour);
            }
            // Shapes that hug the ball (belts, dots) are shaded as paint on it; the ring as itself.
            const bool painted = glm::length(nearest->point) < PAINTED;
            const glm::dvec3 normal = painted ? glm::normalize(nearest->point) : glm::normalize(nearest->normal);
            return Sample{Shade(albedo, normal), 1.0};
        }
        if (m_outline.Sweep(start, motion, 0.0))
        {
            return Sample{Colour(m_skin.colour) * 0.45, 1.0};
        }
        // The shadow on the ground below, an ellipse fading out from its middle.
        const double sx = x / 0.85;
        const double sy = (y + 1.22) / 0.2;
        const double d = sx * sx + sy * sy;
        return d < 1.0 ? Sample{glm::dvec3(0.0), 0.22 * (1.0 - d) * (1.0 - d)} : Sample{};
    }

private:
    static glm::dvec3 Colour(const glm::vec4& colour) { return glm::dvec3(colour.r, colour.g, colour.b); }

    glm::dvec3 Shade(const glm::dvec3& albedo, const glm::dvec3& normal) const
    {
        const glm::dvec3 toViewer = -m_forward;
        const double diffuse = std::max(0.0, glm::dot(normal, m_light));
        const glm::dvec3 half = glm::normalize(m_light + toViewer);
        const double specular = 0.32 * std::pow(std::max(0.0, glm::dot(normal, half)), 40.0);
        // Softly darker towards the silhouette, so the ball reads as round.
        const double rim = 0.82 + 0.18 * std::max(0.0, glm::dot(normal, toViewer));
        return glm::clamp(albedo * (0.5 + 0.55 * diffuse) * rim + glm::dvec3(specular), 0.0, 1.0);
    }

    const BallSkinTable::Skin& m_skin;
    PosedShape m_ball;
    PosedShape m_outline;
    std::vector<PosedShape> m_parts;
    glm::dvec3 m_forward{0.0, 0.0, 1.0};
    glm::dvec3 m_right{1.0, 0.0, 0.0};
    glm::dvec3 m_up{0.0, 1.0, 0.0};
    glm::dvec3 m_light{0.0, 1.0, 0.0};
};

std::unique_ptr<Platform::Texture2D> DrawIcon(const BallSkinTable::Skin& skin)
{
    const Scene scene(skin);
    auto icon = std::make_unique<Platform::Texture2D>(SIZE, SIZE);
    for (int py = 0; py < SIZE; ++py)
    {
        for (int px = 0; px < SIZE; ++px)
        {
            // Averaged with premultiplied alpha, so the edges blend into any background.
            glm::dvec3 colour(0.0);
            double alpha = 0.0;
            for (int sy = 0; sy < SAMPLES; ++sy)
            {
                for (int sx = 0; sx < SAMPLES; ++sx)
                {
                    const double u = (px + (sx + 0.5) / SAMPLES) / SIZE * 2.0 - 1.0;
                    const double v = (py + (sy + 0.5) / SAMPLES) / SIZE * 2.0 - 1.0;
                    const Sample sample = scene.At(u * HALF_VIEW, v * HALF_VIEW);
                    colour += sample.colour * sample.alpha;
                    alpha += sample.alpha;
                }
            }
            colour /= SAMPLES * SAMPLES;
            alpha /= SAMPLES * SAMPLES;
            const glm::dvec3 straight = alpha > 0.0 ? colour / alpha : glm::dvec3(0.0);
            icon->SetPixel(px, py,
                          Platform::Color32::FromColor(glm::vec4(glm::vec3(straight), static_cast<float>(alpha))));
        }
    }
    icon->Apply();
    return icon;
}

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    const std::filesystem::path partial = path.string() + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file)
        {
            throw std::runtime_error("cannot write " + partial.string());
        }
    }
    std::filesystem::rename(partial, path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ball_icon_tool ASSETS_FOLDER\n";
        return 1;
    }
    try
    {
        const BallSkinTable::Table& table = BallSkinTable::Packaged();
        if (table.skins.empty())
        {
            std::cerr << "ball_icon_tool: the packaged skin table holds no skin\n";
            return 1;
        }
        const std::filesystem::path assets(argv[1]);
        for (const BallSkinTable::Skin& skin : table.skins)
        {
            const std::vector<uint8_t> png = Platform::ImageEncoding::EncodePng(*DrawIcon(skin));
            if (png.empty())
            {
                throw std::runtime_error("the icon of " + skin.clientID + " did not encode");
            }
            Write(assets / (skin.displayImage + ".png"), png);
        }
    }
    catch (const std::exception& failure)
    {
        std::cerr << "ball_icon_tool: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
