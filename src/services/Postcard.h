#pragma once

#include "services/DownloadedAsset.h"

#include "platform/ui/ButtonId.h"

#include <functional>
#include <memory>
#include <string>

namespace UI
{

// The component on a shown postcard (its bundle's root names it as its tag, "Postcard"). Its
// buttons report their ids here (ButtonId): "CONTINUE" closes the postcard, every button tells
// the closed callback which one was pressed.
class Postcard : public Core::AssetDownload::DownloadedAsset, public Platform::ButtonIdHandler
{
public:
    static constexpr const char* CONTINUE_BUTTON_ID = "CONTINUE";
    static constexpr const char* TAG_COMPONENT = "Postcard";

    // The bundle address and the pressed button's id (empty for OnContinuePressed).
    using ClosedCallback = std::function<void(const std::string& url, const std::string& buttonId)>;

    void Init(const std::string& url, ClosedCallback closedCallback);
    void SetClosedCallback(ClosedCallback closedCallback) { m_closedCallback = std::move(closedCallback); }
    void SetURL(const std::string& url) { m_url = url; }
    const std::string& URL() const { return m_url; }

    // Destroys the postcard, then tells the callback with no button id.
    void OnContinuePressed();
    // Destroys the postcard for "CONTINUE" only; tells the callback in every case.
    void OnButtonPressed(const std::string& buttonId);
    void OnButtonId(const std::string& id) override { OnButtonPressed(id); }

    std::shared_ptr<Platform::Component> Clone() const override;

    // Makes "Postcard" known as a tag component of downloaded objects.
    static void RegisterTag();

private:
    void Closed(const std::string& buttonId);

    ClosedCallback m_closedCallback;
    std::string m_url;
};

} // namespace UI
