#pragma once

#include "core/BaseBehaviour.h"

namespace Platform
{
class SceneObject;
}

// The customise tutorial's overlay: a copy of the highlighted button above the shade, where the
// button stands, with the pointing hand on it.
class CustomiseFTUE : public Core::BaseBehaviour
{
public:
    void SetParts(Platform::SceneObject* buttonHolder, Platform::SceneObject* hand);

    // Copies buttonObject under the holder at its place and size and puts the hand on it;
    // answers the copy, whose customise button the caller gives ftueObject as its tutorial
    // overlay. Null without a holder or a button.
    Platform::SceneObject* Init(Platform::SceneObject* buttonObject, Platform::SceneObject* ftueObject);

private:
    // Children of the overlay: they live as long as it does.
    Platform::SceneObject* m_buttonHolder = nullptr;
    Platform::SceneObject* m_hand = nullptr;
};
