#pragma once

#include "platform/Collider.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The packaged ball skins: the table content/templates/ball_skins.json, compiled into the game.
// One row per skin gives its descriptor values (client id, text key, picture, default flag,
// ball template and the skin screen's preview spin) and its look: a base colour and a pattern
// in a second colour. The look is built twice from the same parts: as meshes on the ball
// template (BallTemplates) and as the skin's icon, drawn at build time (tools/ball_icon_tool).
//
// Patterns, on a ball of radius R around its model's origin:
//   plain    nothing
//   cap      the faces turned up by more than 60 degrees (the renderer's top colour)
//   band     one belt around the equator
//   stripes  `count` belts spread over the ball, 1 to 4
//   spots    `count` round dots spread evenly over the ball, 4 to 24
//   ring     a flat ring around the ball, tilted, like a planet's
class BallSkinTable
{
public:
    enum class Pattern
    {
        PLAIN,
        CAP,
        BAND,
        STRIPES,
        SPOTS,
        RING,
    };

    struct Skin
    {
        std::string clientID;
        std::string localisationKey;
        std::string description;
        bool isDefault = false;
        // Resource paths of the ball template and of the icon.
        std::string ballTemplate;
        std::string displayImage;
        glm::vec4 colour{1.0f};
        Pattern pattern = Pattern::PLAIN;
        glm::vec4 patternColour{1.0f};
        int patternCount = 0;
        glm::vec3 previewScale{1.0f};
        float previewSpinSpeed = 0.0f;
        glm::vec3 previewSpinAxis{0.0f, 1.0f, 0.0f};
        // +1 clockwise, -1 anticlockwise.
        int previewSpinDirection = 1;
    };

    // One shape of a skin's pattern, in the ball model's frame: a sphere or a round slab, solids
    // that the renderer draws and the geometry queries trace alike.
    struct Part
    {
        Platform::ColliderShape shape;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };

    struct Table
    {
        std::string category;
        std::string categoryLocalisationKey;
        std::vector<Skin> skins;
    };

    static constexpr int MAX_STRIPES = 4;
    static constexpr int MIN_SPOTS = 4;
    static constexpr int MAX_SPOTS = 24;

    // The compiled table; an unreadable one is logged once and gives no skins (the game then
    // shows no ball rather than stopping).
    static const Table& Packaged();
    // Reads a table text. Nothing, with `problem` saying which row and why, when the text is not
    // the table: every row needs its keys of the right kind, colours as six hex digits, a known
    // pattern with a count in its range, and a client id of its own.
    static std::optional<Table> Parse(std::string_view text, std::string& problem);

    // The pattern's shapes for a ball of that radius (none for plain and cap: the cap is the
    // ball's own top colour).
    static std::vector<Part> PatternParts(const Skin& skin, float radius);

    static std::optional<Pattern> PatternFromName(std::string_view name);
};
