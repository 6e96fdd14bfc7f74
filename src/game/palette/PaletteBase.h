#pragma once

#include "backend/objects/ServerObjectDocument.h"

namespace GrovikObjects
{

// Base of the palette documents: the palette family and its client id.
class PaletteBase : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* COLOR_BLIND_CLIENT_ID = "ColorBlind";

    Grovik::ServerString palette_type;
    // "ColorBlind" marks the colour-blind palette.
    Grovik::ServerString clientID;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
