#include "game/BallTemplates.h"

#include "core/components/AutoKill.h"
#include "core/utils/StringExtensions.h"
#include "game/BallSkinTable.h"
#include "game/KillMe.h"
#include "game/PlayerBall.h"
#include "game/PlayerShard.h"
#include "game/PlayerShield.h"
#include "game/RingShard.h"
#include "game/RingTemplates.h"
#include "ui/UIAnimator.h"

#include "platform/AnimatorController.h"
#include "platform/Colliders.h"
#include "platform/MeshRenderer.h"
#include "platform/RigidBody.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

#include <cmath>
#include <cstdio>
#include <variant>

namespace
{

constexpr glm::vec4 BALL_COLOUR{0.96f, 0.96f, 0.96f, 1.0f};
constexpr glm::vec4 SHIELD_COLOUR{0.45f, 0.85f, 1.0f, 0.45f};

// The model's squash and stretch. The squash keeps the bottom of the ball on the ring it
// bounced on (the model sinks by what its height lost); the stretch pulls it long as it drops.
std::shared_ptr<const Platform::AnimatorController> BallController()
{
    using Platform::CurveEase;
    using Platform::VectorKey;
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        const float r = BallTemplates::BALL_RADIUS;
        made->AddState(BallTemplates::ANIM_IDLE, Platform::AnimationClip(0.0f).SetScale({{0.0f, glm::vec3(1.0f)}}));

        Platform::AnimationClip squash(0.32f);
        squash.SetScale({{0.0f, {1.0f, 1.0f, 1.0f}, CurveEase::EaseOut},
                         {0.07f, {1.3f, 0.66f, 1.3f}, CurveEase::EaseInOut},
                         {0.18f, {0.92f, 1.1f, 0.92f}, CurveEase::EaseInOut},
                         {0.32f, {1.0f, 1.0f, 1.0f}}});
        squash.SetPosition({{0.0f, {0.0f, 0.0f, 0.0f}, CurveEase::EaseOut},
                            {0.07f, {0.0f, -0.34f * r, 0.0f}, CurveEase::EaseInOut},
                            {0.18f, {0.0f, 0.1f * r, 0.0f}, CurveEase::EaseInOut},
                            {0.32f, {0.0f, 0.0f, 0.0f}}});
        made->AddState(PlayerBall::ANIM_BALL_SQUASH, std::move(squash));

        Platform::AnimationClip stretch(0.4f);
        stretch.SetScale({{0.0f, {1.0f, 1.0f, 1.0f}, CurveEase::EaseOut},
                          {0.12f, {0.8f, 1.32f, 0.8f}, CurveEase::EaseInOut},
                          {0.4f, {1.0f, 1.0f, 1.0f}}});
        made->AddState(PlayerBall::ANIM_BALL_STRETCH, std::move(stretch));
        return made;
    }();
    return controller;
}

void BuildBall(Platform::SceneObject& root)
{
    Platform::SceneObject* model = Platform::SceneObject::Create("Model", &root);
    auto* renderer = model->AddComponent<Platform::MeshRenderer>(Platform::SphereShape{BallTemplates::BALL_RADIUS});
    renderer->GetMaterial().SetColor(BALL_COLOUR);
    // Only drawn (the collider is the root's): it squashes and stretches with its scale.
    renderer->SetScaling(Platform::MeshRenderer::Scaling::PerAxis);
    UIAnimator::AddTo(*model, BallController());

    root.AddComponent<Platform::RigidBody>(BallTemplates::BALL_MASS);
    root.AddComponent<Platform::SphereCollider>(BallTemplates::BALL_RADIUS);
    auto* ball = root.AddComponent<PlayerBall>();
    ball->SetSmashedState(BallTemplates::SMASHED_STATE);
    ball->SetPaintSplat(BallTemplates::PAINT_SPLAT);
    ball->SetShieldModel(BallTemplates::SHIELD);
    ball->SetObjectModel(model);
    ball->SetSmashableLayer(RingTemplates::SEGMENT_LAYER_MASK);
}

void BuildSmashedState(Platform::SceneObject& root)
{
    root.AddComponent<Core::AutoKill>(BallTemplates::SMASHED_LIFETIME);
    const float radius = BallTemplates::BALL_RADIUS * 0.5f;
    for (int i = 0; i < BallTemplates::SHARD_COUNT; ++i)
    {
        float radians = glm::radians((static_cast<float>(i) + 0.5f) * (360.0f / BallTemplates::SHARD_COUNT));
        Platform::SceneObject* piece =
            Platform::SceneObject::Create("Piece" + Core::Utils::StringExtensions::TwoDigits(i), &root);
        piece->GetTransform().SetLocalPosition(glm::vec3(std::cos(radians) * radius, 0.0f, -std::sin(radians) * radius));
        Platform::SceneObject* mesh = Platform::SceneObject::Create("Mesh", piece);
        mesh->AddComponent<Platform::MeshRenderer>(Platform::SphereShape{BallTemplates::BALL_RADIUS * 0.5f})
            ->GetMaterial()
            .SetColor(BALL_COLOUR);
        // No collider and no gravity: the pieces drift apart round the spot where the ball
        // broke, heavy enough for the one-step push to leave them in view while the rings
        // stand still, through the second before the game over and beyond.
        auto* body = piece->AddComponent<Platform::RigidBody>(BallTemplates::SMASHED_PIECE_MASS);
        body->SetUseGravity(false);
        // Pushed along their place in the ball: outward all round, a little upward.
        piece->AddComponent<RingShard>(false, false);
        piece->AddComponent<PlayerShard>();
    }
}

void BuildPaintSplat(Platform::SceneObject& root)
{
    // A round mark lying flat: a thin disc (the ball scales it to the ring) whose base is the
    // splat's origin. The ball paints it in its own colour.
    Platform::SectorSlabShape disc;
    disc.innerRadius = 0.0f;
    disc.outerRadius = BallTemplates::SPLAT_RADIUS;
    disc.startAngle = 0.0f;
    disc.endAngle = 360.0f;
    disc.bottom = 0.0f;
    disc.top = BallTemplates::SPLAT_THICKNESS;
    auto* renderer = root.AddComponent<Platform::MeshRenderer>(Platform::MeshShape(disc));
    renderer->SetSortingOrder(1);
    root.AddComponent<KillMe>(renderer);
}

void BuildShield(Platform::SceneObject& root)
{
    Platform::SceneObject* mesh = Platform::SceneObject::Create("Mesh", &root);
    auto* renderer = mesh->AddComponent<Platform::MeshRenderer>(Platform::SphereShape{BallTemplates::BALL_RADIUS * 1.4f});
    renderer->GetMaterial().SetColor(SHIELD_COLOUR);
    renderer->SetSortingOrder(2);
    Platform::SceneObject* sprite = Platform::SceneObject::Create("Sprite", &root);
    Platform::SceneObject* effect = Platform::SceneObject::Create("BreakEffect", &root);
    effect->SetActive(false);
    root.AddComponent<PlayerShield>()->SetParts(effect, renderer, sprite);
}

// A skin's ball: the default ball in the skin's colours, its pattern's shapes on the model, and
// its own broken state and splat.
void BuildSkinBall(Platform::SceneObject& root, const BallSkinTable::Skin& skin)
{
    BuildBall(root);
    if (auto* ball = root.GetComponent<PlayerBall>())
    {
        ball->SetSmashedState(BallTemplates::SmashedStateOf(skin.ballTemplate));
        ball->SetPaintSplat(BallTemplates::PaintSplatOf(skin.ballTemplate));
    }
    Platform::SceneObject* model = root.FindChild("Model");
    auto* renderer = model != nullptr ? model->GetComponent<Platform::MeshRenderer>() : nullptr;
    if (renderer == nullptr)
    {
        return;
    }
    Platform::Material& material = renderer->GetMaterial();
    material.SetColor(skin.colour);
    if (skin.pattern == BallSkinTable::Pattern::CAP)
    {
        material.SetColor(Platform::Material::TOP_COLOR, skin.patternColour);
    }
    int index = 0;
    for (const BallSkinTable::Part& part : BallSkinTable::PatternParts(skin, BallTemplates::BALL_RADIUS))
    {
        Platform::SceneObject* shape =
            Platform::SceneObject::Create("Pattern" + Core::Utils::StringExtensions::TwoDigits(index++), model);
        shape->GetTransform().SetLocalPosition(part.position);
        shape->GetTransform().SetLocalRotation(part.rotation);
        const Platform::MeshShape mesh = std::visit([](const auto& solid) -> Platform::MeshShape { return solid; }, part.shape);
        // The pattern squashes and stretches with the ball it lies on.
        auto* patternRenderer = shape->AddComponent<Platform::MeshRenderer>(mesh);
        patternRenderer->SetScaling(Platform::MeshRenderer::Scaling::PerAxis);
        patternRenderer->GetMaterial().SetColor(skin.patternColour);
    }
}

// The broken ball in the skin's colours: a patterned skin breaks into pieces of both.
void BuildSkinSmashedState(Platform::SceneObject& root, const BallSkinTable::Skin& skin)
{
    BuildSmashedState(root);
    const bool patterned = skin.pattern != BallSkinTable::Pattern::PLAIN;
    int index = 0;
    for (Platform::SceneObject* piece : root.Children())
    {
        auto* renderer = piece->GetComponentInChildren<Platform::MeshRenderer>(true);
        if (renderer != nullptr)
        {
            renderer->GetMaterial().SetColor(patterned && index % 2 == 1 ? skin.patternColour : skin.colour);
        }
        ++index;
    }
}

void BuildSkinPaintSplat(Platform::SceneObject& root, const BallSkinTable::Skin& skin)
{
    BuildPaintSplat(root);
    if (auto* renderer = root.GetComponent<Platform::MeshRenderer>())
    {
        renderer->GetMaterial().SetColor(skin.colour);
    }
}

// The ball, broken state and splat of every packaged skin but the default ball, whose
// templates are the ones above.
void RegisterBallSkinTemplates()
{
    for (const BallSkinTable::Skin& skin : BallSkinTable::Packaged().skins)
    {
        if (skin.ballTemplate == BallTemplates::DEFAULT_BALL)
        {
            continue;
        }
        Platform::Templates::Register(skin.ballTemplate,
                                      [skin](Platform::SceneObject& root) { BuildSkinBall(root, skin); });
        Platform::Templates::Register(BallTemplates::SmashedStateOf(skin.ballTemplate),
                                      [skin](Platform::SceneObject& root) { BuildSkinSmashedState(root, skin); }, false);
        Platform::Templates::Register(BallTemplates::PaintSplatOf(skin.ballTemplate),
                                      [skin](Platform::SceneObject& root) { BuildSkinPaintSplat(root, skin); });
    }
}

} // namespace

void RegisterBallTemplates()
{
    Platform::Templates::Register(BallTemplates::DEFAULT_BALL, BuildBall);
    // Inactive, so that the ball places it before its pieces launch.
    Platform::Templates::Register(BallTemplates::SMASHED_STATE, BuildSmashedState, false);
    Platform::Templates::Register(BallTemplates::PAINT_SPLAT, BuildPaintSplat);
    Platform::Templates::Register(BallTemplates::SHIELD, BuildShield);
    RegisterBallSkinTemplates();
}
