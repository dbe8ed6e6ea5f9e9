/*
 * Drags the window with the left mouse button: ProcessEvent routes mousedown, mousemove and
 * mouseup to BeginDrag, UpdateDrag and EndDrag, which feed cursor positions and the window's start
 * position to the WindowDrag member. Cursor position and button state are read from GLFW through
 * the WindowContext singleton, not from the event.
 */
#include "patcher/EventListener.h"

#include "ui/window/WindowContext.h"

#include <GLFW/glfw3.h>
#include <RmlUi/Core/Event.h>

std::optional<ScreenPoint> GetCursorPosition()
{
    WindowContext* context = WindowContext::instance;
    if (context == nullptr || !context->windowData || context->windowData->window == nullptr)
        return std::nullopt;
    int wx = 0, wy = 0;
    double cx = 0.0, cy = 0.0;
    glfwGetWindowPos(context->windowData->window, &wx, &wy);
    glfwGetCursorPos(context->windowData->window, &cx, &cy);
    // Window at (100, 50) and cursor at (10.5, 20) inside it give (110.5, 70).
    return ScreenPoint{static_cast<float>(wx + cx), static_cast<float>(wy + cy)};
}

bool LeftButtonHeld()
{
    WindowContext* context = WindowContext::instance;
    if (context == nullptr || !context->windowData || context->windowData->window == nullptr)
        return false;
    // The window sees every release of a press it got, also outside it (the press grabs the pointer).
    return glfwGetMouseButton(context->windowData->window, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS;
}

void EventListener::ProcessEvent(Rml::Event& event)
{
    switch (event.GetId())
    {
    case Rml::EventId::Mousedown:
        BeginDrag(event);
        break;
    case Rml::EventId::Mousemove:
        UpdateDrag(event);
        break;
    case Rml::EventId::Mouseup:
        EndDrag(event);
        break;
    default:
        break;
    }
}

void EventListener::BeginDrag(Rml::Event& event)
{
    const int button = event.GetParameter<int>("button", -1);
    // Only button 0 starts a drag; other buttons and a missing parameter (-1) are ignored.
    if (button != 0)
        return;
    const std::optional<ScreenPoint> cursor = GetCursorPosition();
    if (!cursor)
        return;
    WindowSpot window;
    // instance is non-null here, since GetCursorPosition returned a point.
    WindowContext::instance->GetWindowPosition(&window.x, &window.y);
    drag.Begin(button, cursor, window);
}

void EventListener::UpdateDrag(Rml::Event&)
{
    if (!drag.dragging)
        return;
    // Passes the live button state along with the cursor; the window moves only when Move returns
    // a spot.
    if (const std::optional<WindowSpot> to = drag.Move(GetCursorPosition(), LeftButtonHeld()))
        WindowContext::instance->SetWindowPosition(to->x, to->y);
}

void EventListener::EndDrag(Rml::Event& event)
{
    // A missing button parameter is passed as -1.
    drag.End(event.GetParameter<int>("button", -1));
}
