#include "game/ZorblitBootstrap.h"

#include "core/native/NativeShare.h"
#include "game/ZorblitSaveManager.h"
#include "game/ZorblitServer.h"
#include "services/GDPRData.h"
#include "services/ServiceTemplates.h"

#include "platform/SceneObject.h"

namespace
{

// The designer-set consent asset of the first scene.
GDPRData& SceneConsentData()
{
    static GDPRData data = [] {
        GDPRData d;
        d.titleKey = "GDPR.Title";
        d.footerKey = "GDPR.Footer";
        d.acceptButton = "GDPR.Accept";
        d.version = "1";
        d.privacyPolicyVersion = "1";
        return d;
    }();
    return data;
}

} // namespace

ZorblitBootstrap* ZorblitBootstrap::CreateFirstScene()
{
    RegisterServiceTemplates();
    // Share pictures of earlier runs that are older than ten minutes go at start.
    Core::Native::NativeShare::DeleteOldSharedImages();

    Platform::SceneObject* canvas = Platform::SceneObject::Create("Canvas");
    canvas->SetPersistent(true);

    // Built inactive so the designer-set references are in place before its creation hook runs.
    Platform::SceneObject* driverObject = Platform::SceneObject::Create("Bootstrap");
    driverObject->SetActive(false);
    auto* driver = driverObject->AddComponent<ZorblitBootstrap>();
    driver->SetCanvas(canvas);
    driver->SetGDPRData(&SceneConsentData());
    driverObject->SetActive(true);
    return driver;
}

void ZorblitBootstrap::InitServer()
{
    if (ZorblitServer* server = ZorblitServer::Instance())
    {
        server->Touch();
    }
}

void ZorblitBootstrap::InitSaveDataManager()
{
    if (ZorblitSaveManager* store = ZorblitSaveManager::Instance())
    {
        store->Touch();
    }
}
