#pragma once

// The document classes of the economy and the quests in the backend client's type registry.
class EconomyServerObjects
{
public:
    EconomyServerObjects() = delete;

    // Registers every economy and quest document under its "object_type" (a type already taken
    // keeps its class). Runs while the backend client initialises, before the cache snapshot is
    // read, so packaged and cached documents are typed.
    static void RegisterTypes();
};
