#pragma once

// Brings up and tears down GLFW and the document library, opens the one borderless window with
// its context "main", and keeps the registry from document path to the document's manager.

#include "core/Singleton.h"
#include "ui/window/WindowData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class DefaultSystemInterface;
class VirtualFileInterface;
class ImageInterpolationInstancer;
class DocumentManagerInterface;

namespace Rml
{
class ElementDocument;
}

class WindowContext : public tavlib::singleton<WindowContext>
{
public:
    // Throws std::runtime_error when GLFW ("failed to init glfw: N") or the document library
    // ("failed to init rml") cannot be initialised.
    WindowContext();
    ~WindowContext() override;

    bool OpenWindow(int width, int height, const std::string& title, bool transparent);
    void LoadLocalization(const std::string& path);
    void LoadDocument(const std::string& path);
    void CloseDocument(Rml::ElementDocument* document);
    void CloseDocumentById(const std::string& id);

    // Polls events; false once the window has been asked to close.
    bool PollAndUpdate();
    // Draws a frame when the picture can differ from the one shown (the document changed, or the
    // window asked to be drawn again); otherwise submits and swaps nothing. Always true.
    bool Render();
    // Frames Render has drawn so far.
    uint64_t FramesDrawn() const { return framesDrawn; }

    void Show();
    void Hide();
    void Minimize();
    void GetWindowPosition(int* x, int* y);
    void SetWindowPosition(int x, int y);
    // The X11 window and display: the renderer's native window and display handles.
    void* GetNativeWindow();
    void* GetDeviceContext();

    void RegisterDecorators();

    std::unique_ptr<WindowData> windowData;
    std::unique_ptr<DefaultSystemInterface> systemInterface;
    std::unique_ptr<VirtualFileInterface> fileInterface;
    std::unique_ptr<ImageInterpolationInstancer> interpolationInstancer;
    // Document path (byte for byte) to its manager; not owned. A null entry counts as none.
    std::unordered_map<std::string, DocumentManagerInterface*> documentManagers;

private:
    DocumentManagerInterface* ManagerFor(const std::string& path) const;

    uint64_t framesDrawn = 0;
};

// GLFW's error callback: errors are not reported.
void GlfwErrorCallback(int code, const char* description);
