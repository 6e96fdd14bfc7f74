#pragma once

// The economy's document classes in the backend client's type registry.
class EconomyServerObjects
{
public:
    EconomyServerObjects() = delete;

    // Registers every economy document under its "object_type" (a type already taken keeps its
    // class). Runs while the backend client initialises, before the cache snapshot is read, so
    // packaged and cached economy documents are typed.
    static void RegisterTypes();
};
