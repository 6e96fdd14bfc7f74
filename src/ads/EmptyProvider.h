#pragma once

#include "ads/Provider.h"

#include <optional>
#include <string>

namespace Core::Analytics
{

// A provider that takes every event and does nothing with it.
class EmptyProvider : public Provider
{
public:
    explicit EmptyProvider(std::optional<std::string> providerName = std::nullopt) : Provider(std::move(providerName)) {}

    void StartSession() override {}
    void FlushSession() override {}
    void LogAdEventInternal(const std::string&) override {}
    void LogEventInternal(const std::string&, const JsonTable*) override {}
    void LogErrorEventInternal(const std::string&, const std::string&) override {}
    void StartTimedEventInternal(const std::string&, const JsonTable*) override {}
    void StopTimedEventInternal(const std::string&) override {}
};

// Registered first by the handler; no name, so no sampling list reaches it.
class FirehoseProvider : public EmptyProvider
{
};

// The empty places of destinations this build does not report to; nothing registers them.
class AppsFlyerProvider : public EmptyProvider
{
};

class ApteligentProvider : public EmptyProvider
{
public:
    ApteligentProvider() : EmptyProvider(std::string("Apteligent")) {}
};

class DeltaDNAProvider : public EmptyProvider
{
public:
    DeltaDNAProvider() : EmptyProvider(std::string("DeltaDNA")) {}
};

class TenjinProvider : public EmptyProvider
{
public:
    TenjinProvider() : EmptyProvider(std::string("Tenjin")) {}
};

} // namespace Core::Analytics
