/*
 * Links the type names found in backend documents to the classes that represent them. The two
 * methods register separate sets of names, and ZorblitServer calls the framework set before the
 * game set.
 */
#include "game/ZorblitServerObjects.h"

#include "backend/objects/ServerObjectFactory.h"
#include "game/level/Level.h"
#include "game/level/LevelChunk.h"
#include "game/level/LevelOrder.h"
#include "game/palette/Palette.h"
#include "game/palette/PaletteOrder.h"
#include "game/settings/ZorblitGameSettings.h"

using Grovik::ServerObjectFactory;

void ZorblitServerObjects::RegisterFrameworkContentTypes()
{
    ServerObjectFactory::RegisterType<GrovikObjects::LevelOrder>("level_order");
    ServerObjectFactory::RegisterType<GrovikObjects::PaletteOrder>("palette_order");
}

void ZorblitServerObjects::RegisterGameTypes()
{
    // The created object is discarded; making it is what builds the table.
    Grovik::MakeServerObject<Grovik::ServerObjectDocument>();
    // Each name must equal the document's "object_type" text, such as "zorblit_level" for Level.
    ServerObjectFactory::RegisterType<ZorblitGameSettings>("game");
    ServerObjectFactory::RegisterType<LevelChunk>("zorblit_level_chunk");
    ServerObjectFactory::RegisterType<Level>("zorblit_level");
    ServerObjectFactory::RegisterType<ZorblitServerObject::Palette>("palette");
}
