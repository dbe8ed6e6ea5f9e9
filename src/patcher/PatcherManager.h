#pragma once

// The patcher screen: the manager of "assets/main.rml". It binds the data model "patcher", keeps
// the progress bar and the start button in step with the update engine, and answers the buttons.

#include "patcher/EventListener.h"
#include "patcher/PatcherStats.h"
#include "ui/window/DocumentManagerInterface.h"

#include <RmlUi/Core/DataModelHandle.h>
#include <RmlUi/Core/Types.h>
#include <cstdint>
#include <memory>

namespace Rml
{
class ElementProgress;
class Event;
} // namespace Rml

class PatcherManager : public DocumentManagerInterface
{
public:
    PatcherManager() = default;
    ~PatcherManager() override;

    void OnCreateDataModel(const std::string& path, Rml::Context* context) override;
    void OnDocumentLoaded(const std::string& path, Rml::ElementDocument* document) override;
    void OnDocumentUnloading(const std::string& url, Rml::ElementDocument* document) override;
    void OnDestroyDataModel(const std::string& url, Rml::Context* context) override;
    void OnDocumentReloaded(const std::string& unused, Rml::ElementDocument* document) override;

    // Once per pass: the update engine's figures into the model; always true.
    bool Update();
    // The same step from a given reading.
    void Apply(const UpdateSnapshot& snapshot);

    // The data model's event callbacks.
    void OnHomepage(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&);
    void OnRegister(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&);
    void OnDiscord(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&);
    void OnSettings(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&);
    void OnStart(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&);
    void OnMinimize(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&);
    void OnClose(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&);

    const PatcherStats& Stats() const { return stats; }
    uint8_t DownloadPercentage() const { return download_percentage; }
    Rml::ElementDocument* Document() const { return document; }
    Rml::ElementProgress* ProgressBar() const { return progressBar; }

private:
    PatcherStats stats;
    uint8_t download_percentage = 0;
    Rml::DataModelHandle modelHandle;
    Rml::ElementDocument* document = nullptr;
    Rml::ElementProgress* progressBar = nullptr;
    std::unique_ptr<EventListener> dragListener;
    // The end of the update has been read with its final figures.
    bool finalFiguresShown = false;
};

// The one instance, created by the entry point.
extern std::unique_ptr<PatcherManager> g_patcherManager;
