/*
 * Ties the score fields to their server keys, after adding the base document's mappings so that
 * inherited keys stay mapped.
 */
#include "backend/HighScoreObject.h"

namespace Grovik
{

void HighScoreObject::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("facebook_id", &HighScoreObject::facebookId);
    AddMapping("game_id", &HighScoreObject::gameId);
    AddMapping("player_id", &HighScoreObject::playerId);
    AddMapping("code", &HighScoreObject::code);
    AddMapping("score", &HighScoreObject::score);
}

} // namespace Grovik
