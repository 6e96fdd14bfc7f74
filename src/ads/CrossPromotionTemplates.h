#pragma once

// Registers the packaged templates of the cross-promotion popup, banner and ambient tile
// (again: registering twice replaces them).
void RegisterCrossPromotionTemplates();
