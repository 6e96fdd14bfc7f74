/*
 * Builds typed catalogue objects from packaged JSON files through the server object factory and
 * hands the four resulting lists to the inventory manager in one call, so tests can run against
 * the packaged content.
 */
#pragma once

#include "backend/objects/ServerObjectFactory.h"
#include "game/ContentDocuments.h"
#include "meta/InventoryItemManager.h"
#include "meta/objects/EconomyServerObjects.h"
#include "meta/objects/InventoryCategory.h"
#include "meta/objects/InventoryGroup.h"
#include "meta/objects/InventoryItem.h"
#include "meta/objects/ItemRarity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The packaged documents of one file, built as a reply builds them.
template <class T>
std::vector<std::shared_ptr<T>> PackagedDocuments(const std::string& fileName)
{
    // The factory is asked for each object by the type name in its document, so the types are
    // registered before the first request. Calling this every time lets each use stand alone.
    EconomyServerObjects::RegisterTypes();
    std::vector<std::shared_ptr<T>> documents;
    for (const JsonValue& source : ReadContentDocuments(fileName))
    {
        auto document = std::dynamic_pointer_cast<T>(Grovik::ServerObjectFactory::CreateInstanceFor(source["object_type"]));
        // A type that is unknown or does not match T fails the test but does not end the loop, so
        // one run names every bad document. The returned list then lacks those entries.
        EXPECT_NE(document, nullptr) << fileName << " " << source["object_id"].AsString();
        if (document != nullptr)
        {
            document->ParseResponse(source, true);
            documents.push_back(document);
        }
    }
    return documents;
}

// Hands the inventory manager the packaged catalogue, as its cached first-start answer does.
inline void HandPackagedCatalogue()
{
    InventoryItemManager::Instance()->SetInventoryItems(
        PackagedDocuments<GrovikObjects::InventoryItem>("inventory_items.json"),
        PackagedDocuments<GrovikObjects::InventoryGroup>("inventory_groups.json"),
        PackagedDocuments<GrovikObjects::InventoryCategory>("inventory_categories.json"),
        PackagedDocuments<GrovikObjects::ItemRarity>("item_rarities.json"));
}
