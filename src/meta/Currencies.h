#pragma once

// The codes of the game's currencies.
class Currencies
{
public:
    Currencies() = delete;

    // The game's soft currency.
    static constexpr const char* CURRENCY_COINS = "coin";
};
