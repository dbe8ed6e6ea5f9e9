/*
 * Drives the patcher screen from the window's document callbacks. Creating the data model binds
 * the five stat texts, the percentage and seven button callbacks. Loading the document finds the
 * progress bar, attaches the drag listener, shows the document and starts the update engine. On
 * each pass, Update reads the engine into a snapshot, and Apply pushes only the changed values
 * into the model and the bar. The document and progress-bar pointers are cleared on unloading and
 * replaced on reload, and every use checks them for null first.
 */
#include "patcher/PatcherManager.h"

#include "core/Program.h"
#include "core/Running.h"
#include "patcher/PatcherLinks.h"
#include "platform/Platform.h"
#include "ui/window/WindowContext.h"
#include "update/UpdateManager.h"

#include <RmlUi/Core/Context.h>
#include <RmlUi/Core/DataModelConstructor.h>
#include <RmlUi/Core/ElementDocument.h>
#include <RmlUi/Core/ElementProgress.h>
#include <RmlUi/Core/Log.h>
#include <fmt/format.h>

std::unique_ptr<PatcherManager> g_patcherManager;

namespace
{
constexpr const char* kModelName = "patcher";
constexpr const char* kPercentageVariable = "download_percentage";

void AttachDragListener(Rml::ElementDocument* document, EventListener* listener)
{
    // The true flag registers in the capture phase, so the listener gets the mouse events before
    // the elements under the cursor.
    document->AddEventListener("mousedown", listener, true);
    document->AddEventListener("mousemove", listener, true);
    document->AddEventListener("mouseup", listener, true);
}

Rml::ElementProgress* FindProgressBar(Rml::ElementDocument* document)
{
    // dynamic_cast yields null when the element is missing or is not a progress element, and every
    // caller checks for that.
    return dynamic_cast<Rml::ElementProgress*>(document->GetElementById("progressbar"));
}
} // namespace

PatcherManager::~PatcherManager()
{
    if (document != nullptr)
    {
        Rml::Context* context = document->GetContext();
        // The document is held in a local and the members are cleared before Close, so no member
        // still points at it once the close is asked for.
        Rml::ElementDocument* held = document;
        progressBar = nullptr;
        document = nullptr;
        held->Close();
        // The model is removed from the context the document belonged to. A document with no
        // context only has the handle reset.
        if (context != nullptr)
            context->RemoveDataModel(kModelName);
        modelHandle = Rml::DataModelHandle();
    }
    // The listener is released after the document is closed, because the document registered its
    // raw pointer.
    dragListener.reset();
}

void PatcherManager::OnCreateDataModel(const std::string&, Rml::Context* context)
{
    Rml::DataModelConstructor constructor = context->CreateDataModel(kModelName);
    // A failed constructor leaves modelHandle empty, and Apply checks that before it dirties any
    // variable.
    if (!constructor)
    {
        Rml::Log::Message(Rml::Log::LT_ERROR, "failed to create data binding for patcher-stats");
        return;
    }
    for (const PatcherStatsField& field : kPatcherStatsFields)
        constructor.Bind(field.name, &(stats.*field.text));
    constructor.Bind(kPercentageVariable, &download_percentage);

    constructor.BindEventCallback("homepage", &PatcherManager::OnHomepage, this);
    constructor.BindEventCallback("register", &PatcherManager::OnRegister, this);
    constructor.BindEventCallback("discord", &PatcherManager::OnDiscord, this);
    constructor.BindEventCallback("settings", &PatcherManager::OnSettings, this);
    constructor.BindEventCallback("start", &PatcherManager::OnStart, this);
    constructor.BindEventCallback("minimize", &PatcherManager::OnMinimize, this);
    constructor.BindEventCallback("close", &PatcherManager::OnClose, this);

    // The handle is kept so that Apply can mark single variables dirty later.
    modelHandle = constructor.GetModelHandle();
}

void PatcherManager::OnDocumentLoaded(const std::string&, Rml::ElementDocument* loaded)
{
    document = loaded;
    progressBar = FindProgressBar(loaded);
    if (progressBar != nullptr)
        progressBar->SetValue(0.0f);

    // The new listener takes over before the old one goes.
    std::unique_ptr<EventListener> previous = std::move(dragListener);
    dragListener = std::make_unique<EventListener>();
    previous.reset();
    AttachDragListener(loaded, dragListener.get());

    loaded->Show(Rml::ModalFlag::None, Rml::FocusFlag::Auto);

    // Start is called on every load of the document, not only the first one.
    if (g_updateManager)
        g_updateManager->Start();
}

void PatcherManager::OnDocumentUnloading(const std::string&, Rml::ElementDocument*)
{
    // Only the pointers are dropped. The stats, the percentage and the model stay, so a later load
    // shows the same figures.
    progressBar = nullptr;
    document = nullptr;
}

void PatcherManager::OnDestroyDataModel(const std::string&, Rml::Context* context)
{
    if (context != nullptr)
        context->RemoveDataModel(kModelName);
    // Emptying the handle makes Apply stop dirtying a model that no longer exists.
    modelHandle = Rml::DataModelHandle();
}

void PatcherManager::OnDocumentReloaded(const std::string&, Rml::ElementDocument* reloaded)
{
    Rml::ElementProgress* old = progressBar;
    progressBar = nullptr;
    if (Rml::ElementProgress* bar = FindProgressBar(reloaded))
    {
        // The new bar takes the old bar's value, so a reload during a download does not set the
        // bar back to 0.
        bar->SetValue(old != nullptr ? old->GetValue() : 0.0f);
        progressBar = bar;
    }
    document = reloaded;
    // The same listener object is added to the reloaded document.
    if (dragListener)
        AttachDragListener(reloaded, dragListener.get());
}

bool PatcherManager::Update()
{
    UpdateSnapshot snapshot;
    if (g_updateManager)
    {
        const UpdateManager& engine = *g_updateManager;
        snapshot.state = static_cast<UpdateState>(engine.GetState());
        // The first pass after the end reads the figures once more: the last download pass may
        // have seen them short of their final values.
        snapshot.finalFigures = snapshot.state == UpdateState::Finished && !finalFiguresShown;
        // Figures are read only while downloading and once at the finish. In other states the
        // snapshot keeps its zeros, and ApplyUpdateSnapshot does not use them.
        if (snapshot.state == UpdateState::DownloadingFiles || snapshot.finalFigures)
        {
            snapshot.progress = engine.GetProgress();
            snapshot.speed = engine.GetDownloadSpeed();
            snapshot.timeRemaining = static_cast<int64_t>(engine.GetTimeRemaining());
            snapshot.totalSize = engine.GetTotalSize();
            snapshot.downloadedSize = engine.GetDownloadedSize();
        }
        // This latches to true, so the finish's figures are read only once for each manager.
        finalFiguresShown = finalFiguresShown || snapshot.finalFigures;
    }
    // Without an engine, the default Idle snapshot is applied, and it changes nothing.
    Apply(snapshot);
    return true;
}

void PatcherManager::Apply(const UpdateSnapshot& snapshot)
{
    // These copies are taken before the change so each text can be compared afterwards.
    const PatcherStats before = stats;
    const uint8_t percentageBefore = download_percentage;
    const ScreenChanges changes = ApplyUpdateSnapshot(stats, download_percentage, snapshot);
    // Only the variables whose value changed: an unchanged screen makes no layout and no geometry.
    if (modelHandle)
    {
        for (const PatcherStatsField& field : kPatcherStatsFields)
            if (before.*field.text != stats.*field.text)
                modelHandle.DirtyVariable(field.name);
        if (percentageBefore != download_percentage)
            modelHandle.DirtyVariable(kPercentageVariable);
    }
    // Example: while downloading at 42.5, SetValue runs only if the bar does not already hold
    // 42.5.
    if (changes.progressBarValue && progressBar != nullptr &&
        progressBar->GetValue() != *changes.progressBarValue)
        progressBar->SetValue(*changes.progressBarValue);
    // This runs on every pass after the finish, because each Finished snapshot sets
    // enableStartButton. Setting the same classes again leaves them as they are.
    if (changes.enableStartButton && document != nullptr)
    {
        if (Rml::Element* start = document->GetElementById("start"))
        {
            start->SetClass("start_disabled", false);
            start->SetClass("start", true);
        }
    }
}

void PatcherManager::OnHomepage(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&)
{
    platform::OpenUrl(kHomepageAddress);
}

void PatcherManager::OnRegister(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&)
{
    platform::OpenUrl(kRegisterAddress);
}

void PatcherManager::OnDiscord(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&)
{
    platform::OpenUrl(kDiscordAddress);
}

void PatcherManager::OnSettings(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&)
{
    RunProgram(kSettingsProgram);
}

void PatcherManager::OnStart(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&)
{
    // The game is started only in the Finished state. Clicks before then do nothing.
    if (g_updateManager && static_cast<UpdateState>(g_updateManager->GetState()) == UpdateState::Finished)
        RunProgram(fmt::format("./{}", kGameProgramName));
}

void PatcherManager::OnMinimize(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&)
{
    if (WindowContext::instance != nullptr)
        WindowContext::instance->Minimize();
}

void PatcherManager::OnClose(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&)
{
    // This only clears the shared running flag. The main loop ends at its next check, and no
    // window is closed here.
    isRunning.exchange(0);
}
