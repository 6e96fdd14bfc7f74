#pragma once

#include "platform/ui/Graphic.h"

// A touch target that draws nothing: requests to rebuild its look or its triangles are
// ignored and its mesh stays empty, while it still takes touches as a raycast target.
class NonDrawingGraphic : public Platform::Graphic
{
public:
    void SetVerticesDirty() override {}
    void SetMaterialDirty() override {}
    void PopulateMesh(Platform::UIMesh& mesh, const Platform::UIRect& rect) const override
    {
        (void)rect;
        mesh.Clear();
    }
    std::shared_ptr<Platform::Component> Clone() const override { return CloneOf(*this); }
};
