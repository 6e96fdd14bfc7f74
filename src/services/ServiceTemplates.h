#pragma once

// Registers the packaged object templates of the app services ("Prefabs/AudioManager" and the
// share card's); the app start-up calls it once before the start-up driver runs.
void RegisterServiceTemplates();
